/*
 * Turns the Menu and MenuItem model into Qt menus, and decides which responder carries out each
 * item's action. fill walks a model's items recursively and makes a separator, a submenu or a
 * QAction for each one. Each QAction's triggered signal calls back into the model item by its
 * index. Checked and enabled states are worked out once, when the menu is built. An item reaches
 * its responder through an explicit, weakly held target, or else through targetForAction along the
 * chain. popUpContextMenu defers building and running to performOnMainThread, and the run itself
 * goes through the replaceable Runner from sinkOf.
 */
#include "platform/kit/Menu.h"

#include "platform/foundation/Dispatch.h"

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>

namespace pf {

template <>
MenuPresenter::Runner& sinkOf<MenuPresenter::Runner>()
{
    // The default runner blocks in QMenu::exec at the given screen point. It is a function-local
    // static, so a runner assigned through the returned reference stays in place for every later
    // popup.
    static MenuPresenter::Runner run = [](QMenu& menu, Point at) { menu.exec(at.toQt().toPoint()); };
    return run;
}

namespace {

// The application's style, but menus scroll rather than grow columns.
class ScrollingMenuStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override
    {
        // Returning 1 for this hint makes QMenu scroll instead of adding columns; every other hint
        // comes from the application's own style.
        if (hint == QStyle::SH_Menu_Scrollable)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

QStyle* scrollingMenuStyle()
{
    // One style is shared by all scrolling menus and parented to qApp, so Qt deletes it with the
    // application. The QPointer then reads null, and the next call builds a fresh style.
    static QPointer<QStyle> style;
    if (!style) {
        style = new ScrollingMenuStyle;
        style->setParent(qApp);
    }
    return style;
}

void fill(QMenu& qmenu, const std::shared_ptr<const Menu>& menu)
{
    // The style is set per Qt menu, and fill recurses with each submenu's own model, so a submenu
    // scrolls only if its own flag is set.
    if (menu->scrollsWhenTall())
        qmenu.setStyle(scrollingMenuStyle());
    for (std::size_t i = 0; i < menu->items().size(); ++i) {
        const MenuItem& item = menu->items()[i];
        if (item.isSeparator()) {
            qmenu.addSeparator();
            continue;
        }
        QAction* action = nullptr;
        if (item.submenu()) {
            // addMenu gives the submenu to qmenu as its owner. No triggered handler is connected
            // here; the submenu's menuAction carries the icon, tag, check and enabled state
            // instead.
            QMenu* sub = qmenu.addMenu(item.title());
            fill(*sub, item.submenu());
            action = sub->menuAction();
        } else {
            action = qmenu.addAction(item.title());
            // The menu is captured, not the item: the Qt menu then keeps the whole model alive.
            QObject::connect(action, &QAction::triggered, action, [menu, i] { menu->items()[i].perform(); });
        }
        if (!item.image().isNull())
            action->setIcon(MenuPresenter::iconForItem(item));
        action->setData(QVariant::fromValue<qint64>(item.tag()));
        // Qt actions have no mixed state, so both On and Mixed (-1) show as a checked, checkable
        // action.
        if (item.state() != MenuItemState::Off) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        // Validation runs only now, so a responder's answer is not asked again while the menu is
        // open.
        action->setEnabled(item.isEnabledNow());
    }
}

} // namespace

MenuItem MenuItem::separator()
{
    MenuItem item;
    item.separator_ = true;
    return item;
}

MenuItem::MenuItem(QString title, QString action, Responder* target) : title_(std::move(title)), action_(std::move(action))
{
    setTarget(target);
}

Responder* MenuItem::target() const
{
    // target_ is the responder's weakReference; once the responder is gone, lock yields an empty
    // handle and the item reports no target.
    const auto handle = target_.lock();
    return handle ? *handle : nullptr;
}

void MenuItem::setTarget(Responder* target)
{
    // hasTarget_ stays true after the target dies. resolvedTarget then returns null instead of
    // falling back to the responder chain.
    hasTarget_ = target != nullptr;
    target_ = target ? target->weakReference() : std::weak_ptr<Responder*>();
}

Responder* MenuItem::resolvedTarget() const
{
    if (action_.isEmpty())
        return nullptr;
    // An explicit target counts only if it still exists and accepts the action. For example, a
    // live target that does not respond to the item's action gives null; the chain is not tried.
    if (hasTarget_) {
        Responder* t = target();
        return t && t->respondsToAction(action_) ? t : nullptr;
    }
    return targetForAction(action_);
}

bool MenuItem::isEnabledNow() const
{
    // Separators and items switched off are never enabled, and a submenu is enabled even though it
    // has no responder.
    if (!enabled_ || separator_)
        return false;
    if (submenu_)
        return true;
    const Responder* responder = resolvedTarget();
    return responder && responder->validateMenuItem(*this);
}

bool MenuItem::perform() const
{
    // Without a target the item sends its action as any control does: the application routes it first.
    if (!hasTarget_ && !action_.isEmpty() && routeAction(action_, this))
        return true;
    // Reached with an explicit target, or when routing found no taker; an empty action resolves to
    // no responder and gives false.
    Responder* responder = resolvedTarget();
    return responder && responder->tryToPerform(action_, this);
}

const MenuItem* Menu::itemWithTag(std::int64_t tag) const
{
    // Separators are skipped, so their default tag of 0 never answers a lookup for tag 0.
    for (const MenuItem& item : items_)
        if (!item.isSeparator() && item.tag() == tag)
            return &item;
    return nullptr;
}

MenuItem& Menu::addItem(MenuItem item)
{
    // The returned reference points into items_, and a later addItem may reallocate the vector and
    // leave it dangling.
    items_.push_back(std::move(item));
    return items_.back();
}

MenuItem& Menu::addItem(const QString& title, const QString& action, Responder* target)
{
    return addItem(MenuItem(title, action, target));
}

QIcon MenuPresenter::iconForItem(const MenuItem& item)
{
    const Image& image = item.image();
    if (!image.isValid())
        return {};
    QIcon icon;
    // With no bitmaps, the image is rendered once at scale 1. Otherwise each bitmap is added with
    // its own scale as its device pixel ratio, so Qt can pick the one that suits the screen's
    // density.
    if (image.bitmapCount() == 0) {
        icon.addPixmap(QPixmap::fromImage(image.rendered(1)));
        return icon;
    }
    for (int i = 0; i < image.bitmapCount(); ++i) {
        QImage bitmap = image.bitmap(i);
        bitmap.setDevicePixelRatio(image.bitmapScale(i));
        icon.addPixmap(QPixmap::fromImage(bitmap));
    }
    return icon;
}

std::unique_ptr<QMenu> MenuPresenter::makeQMenu(std::shared_ptr<const Menu> menu, QWidget* parent)
{
    auto qmenu = std::make_unique<QMenu>(menu->title(), parent);
    fill(*qmenu, menu);
    return qmenu;
}

void MenuPresenter::popUpContextMenu(std::shared_ptr<Menu> menu, const Event& event, QWidget* view)
{
    // The QPointer becomes null if the view is destroyed before the deferred call runs.
    QPointer<QWidget> guard(view);
    const Point at = event.screenLocation;
    performOnMainThread([menu = std::move(menu), guard, at] {
        if (!guard)
            return;
        // No parent: the view may go while the menu runs, and the menu must not go with it.
        const std::unique_ptr<QMenu> qmenu = makeQMenu(menu);
        // qmenu is destroyed when the lambda returns, which is after the runner returns.
        sinkOf<MenuPresenter::Runner>()(*qmenu, at);
    });
}

} // namespace pf
