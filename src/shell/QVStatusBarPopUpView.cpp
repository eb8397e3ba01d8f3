/*
 * Draws a status-bar control on the bar's gradient: a label, the selected value and a pair of
 * small arrows, with a vertical border line at each end, and pops up the menu of a hidden pop-up
 * button when pressed. The label, value and arrow rects are chained left to right from text sizes
 * cached when the texts change. Each press builds a fresh QMenu from the button's menu and places
 * it so the selected item sits over the value. Choosing an item is passed to the button by
 * position. When the menu hides, updateValue rereads the button's selection on a later turn and
 * refreshes the value text. Text and checkbox colours follow whether the window is main.
 */
#include "shell/QVStatusBarPopUpView.h"

#include "geometry/QVColor.h"
#include "model/Metrics.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/graphics/Path.h"
#include "platform/kit/PopUpButton.h"
#include "platform/text/AttributedString.h"
#include "platform/text/StringDrawing.h"

#include <QAction>
#include <QMenu>
#include <QPalette>

#include <cmath>

namespace {

// One size serves the text font, the arrows' height (9) and width (round(5.94) = 6), and the
// menu's pixel size.
constexpr double fontSize = 9;

// Main attributes use alpha 1 and non-main ones 0.6; the text is centred and clipped rather than
// wrapped.
pf::TextAttributes statusBarTextAttributes(double alpha)
{
    pf::TextAttributes a;
    a.font = pf::Font::systemFont(fontSize);
    a.foregroundColor = pf::Color(0, 0, 0, alpha);
    pf::ParagraphStyle paragraph;
    paragraph.alignment = pf::TextAlignment::Center;
    paragraph.lineBreakMode = pf::LineBreakMode::Clipping;
    a.paragraphStyle = paragraph;
    return a;
}

pf::Size measure(const QString& text, const pf::TextAttributes& attributes)
{
    // Empty text measures as zero size, so an empty label gets a zero-width rect.
    return text.isEmpty() ? pf::Size() : pf::sizeOfAttributedString(pf::AttributedString(text, attributes));
}

// The rects of the status bar's controls are centred on the bar and start on whole points plus a half.
double centredY(const pf::Rect& bounds, double height)
{
    // Example: bounds y 0 and height 22 with text height 11 gives 11 - 5.5 = 5.5, std::round makes
    // 6, and the result is 6.5.
    return std::round(bounds.y() + bounds.height() / 2 - height / 2) + 0.5;
}

} // namespace

// Each attribute set is built once, on first use; the label and value sets are built alike.
const pf::TextAttributes& QVStatusBarPopUpView::defaultLabelTextAttributes()
{
    static const pf::TextAttributes a = statusBarTextAttributes(1);
    return a;
}

const pf::TextAttributes& QVStatusBarPopUpView::defaultValueTextAttributes()
{
    static const pf::TextAttributes a = statusBarTextAttributes(1);
    return a;
}

const pf::TextAttributes& QVStatusBarPopUpView::defaultNonMainLabelTextAttributes()
{
    static const pf::TextAttributes a = statusBarTextAttributes(0.6);
    return a;
}

const pf::TextAttributes& QVStatusBarPopUpView::defaultNonMainValueTextAttributes()
{
    static const pf::TextAttributes a = statusBarTextAttributes(0.6);
    return a;
}

// Bevels are set to none on both the main and the non-main side; the non-main gradient has equal
// ends, so it is a flat fill.
void QVStatusBarPopUpView::applyStatusBarColors(QVBar& bar)
{
    bar.setMainTopBorderColor(QVHexColor(0x9E9E9E));
    bar.setMainTopBevelColor(std::nullopt);
    bar.setMainBgGradient(pf::Gradient(QVHexColor(0xDDDDDD), QVHexColor(0xBBBBBB)));
    bar.setMainBottomBevelColor(std::nullopt);
    bar.setHiBgGradient(pf::Gradient(QVHexColor(0xD0D0D0), QVHexColor(0xB0B0B0)));
    bar.setNonMainTopBorderColor(QVHexColor(0xBBBBBB));
    bar.setNonMainTopBevelColor(std::nullopt);
    bar.setNonMainBgGradient(pf::Gradient(QVHexColor(0xF4F4F4), QVHexColor(0xF4F4F4)));
    bar.setNonMainBottomBevelColor(std::nullopt);
}

QVStatusBarPopUpView::QVStatusBarPopUpView(const pf::Rect& frame, QWidget* parent) : QVBar(frame, parent)
{
    setUpSubviews();
}

// Cancelling the pending delayed calls and disconnecting the menu keeps lambdas that capture this
// from running after the view is gone.
QVStatusBarPopUpView::~QVStatusBarPopUpView()
{
    calls_.cancelPreviousPerformRequests();
    if (menu_) {
        menu_->disconnect();
        menu_->hide();
    }
}

// Loaded views get the same colours and hidden button as constructed ones, and their value is read
// from the button.
void QVStatusBarPopUpView::awakeFromNib()
{
    QVBar::awakeFromNib();
    setUpSubviews();
    updateValue();
}

void QVStatusBarPopUpView::setUpSubviews()
{
    applyStatusBarColors(*this);
    // The button is never shown: the bar draws its face itself and uses only the button's menu and
    // selection.
    if (popUpButton_)
        popUpButton_->hide();
    setNeedsDisplay();
}

void QVStatusBarPopUpView::setPopUpButton(pf::PopUpButton* button)
{
    if (popUpButton_ == button)
        return;
    // The button is added at the pop-up rect and hidden at once; setting the same button again
    // does nothing.
    popUpButton_ = button;
    if (button) {
        addSubview(button, popUpButtonRectForBounds(bounds()));
        button->hide();
    }
}

void QVStatusBarPopUpView::setCheckbox(QWidget* checkbox)
{
    checkbox_ = checkbox;
    updateCheckboxTextColor();
}

void QVStatusBarPopUpView::viewDidMoveToWindow()
{
    QVBar::viewDidMoveToWindow();
    updateCheckboxTextColor();
}

void QVStatusBarPopUpView::windowDidBecomeMain()
{
    QVBar::windowDidBecomeMain();
    updateCheckboxTextColor();
}

void QVStatusBarPopUpView::updateCheckboxTextColor()
{
    if (!checkbox_)
        return;
    // The checkbox's text takes the label colour: alpha 1 in the main window, 0.6 otherwise.
    const pf::TextAttributes& attributes =
        isInMainWindow() ? defaultLabelTextAttributes() : defaultNonMainLabelTextAttributes();
    const QColor color = attributes.colorOrDefault().toQt();
    QPalette palette = checkbox_->palette();
    // A disabled checkbox keeps the style's own dimming.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(group, role, color);
    checkbox_->setPalette(palette);
}

void QVStatusBarPopUpView::setMenuVisible(bool visible)
{
    // Unchanged state causes no redisplay.
    if (menuVisible_ == visible)
        return;
    menuVisible_ = visible;
    setNeedsDisplay();
}

void QVStatusBarPopUpView::setLabelText(const QString& text)
{
    // Unchanged text is neither measured again nor redisplayed; the cached size feeds the rects.
    if (text == labelText_)
        return;
    labelText_ = text;
    labelTextSize_ = measure(text, defaultLabelTextAttributes());
    setNeedsDisplay();
}

void QVStatusBarPopUpView::setValueText(const QString& text)
{
    if (text == valueText_)
        return;
    valueText_ = text;
    valueTextSize_ = measure(text, defaultValueTextAttributes());
    setNeedsDisplay();
}

void QVStatusBarPopUpView::updateValue()
{
    // An empty delay runs the block on a later turn, after the menu's chosen item has reached the
    // button. With no selected item the value becomes empty, and drawRect then draws neither the
    // value nor the arrows.
    calls_.performAfterDelay(
        [this] {
            if (popUpButton_) {
                popUpButton_->synchronizeTitleAndSelectedItem();
                const pf::MenuItem* item = popUpButton_->selectedItem();
                setValueText(item ? valueForSelectedTitle(item->title()) : QString());
            }
            setMenuVisible(false);
        },
        {});
}

void QVStatusBarPopUpView::menuDidClose()
{
    updateValue();
}

// ---- rects ----
// The layout is worked out as the bar is drawn upright (y up) and turned over into the view's points.

pf::Rect QVStatusBarPopUpView::labelTextRectForBounds(const pf::Rect& b) const
{
    // Example: label width 30.4 rounds to 30 and becomes 30.5 wide, starting at x 8.
    return {8, centredY(b, labelTextSize_.height), std::round(labelTextSize_.width) + 0.5, labelTextSize_.height};
}

pf::Rect QVStatusBarPopUpView::valueTextRectForBounds(const pf::Rect& b) const
{
    const pf::Rect label = labelTextRectForBounds(b);
    // The 3-point gap is kept only when a label is drawn.
    const double gap = labelText_.isEmpty() ? 0 : 3;
    // Example: a label at 8 that is 30.5 wide ends at 38.5; adding 3 gives 41.5, which rounds to
    // 42, so the value starts at 42.5.
    return {std::round(label.maxX() + gap) + 0.5, centredY(b, valueTextSize_.height),
            std::round(valueTextSize_.width) + 0.5, valueTextSize_.height};
}

pf::Rect QVStatusBarPopUpView::arrowsRectForBounds(const pf::Rect& b) const
{
    const pf::Rect value = valueTextRectForBounds(b);
    // The arrows are as tall as the font size and 66% as wide, and they start 3 points after the
    // value.
    const double height = fontSize;
    // Upright, the arrows stand one point above the value's lower edge.
    return {std::round(value.maxX() + 3) + 0.5, value.maxY() - 1 - height, std::round(0.66 * fontSize), height};
}

pf::Rect QVStatusBarPopUpView::popUpButtonRectForBounds(const pf::Rect& b) const
{
    const double height = popUpButton_ ? popUpButton_->frame().height() : 0;
    // The button spans the bounds less 3 points on each side; its height is its own frame's, or 0
    // without a button.
    return {3, centredY(b, height), std::round(b.width() - 6) + 0.5, height};
}

pf::Point QVStatusBarPopUpView::menuLocationForMenuWidth(double menuWidth) const
{
    // The menu is centred on the value. Example: value midX 60 and menu width 100 give floor(10) -
    // 0.5 = 9.5.
    const pf::Rect value = valueTextRectForBounds(bounds());
    // The item's top goes one point below the value's top edge.
    return {std::floor(value.midX() - menuWidth / 2) - 0.5, value.minY() + 1};
}

void QVStatusBarPopUpView::layoutSubviews()
{
    // The hidden button's frame is kept in step with the bounds.
    if (popUpButton_)
        popUpButton_->setFrame(popUpButtonRectForBounds(bounds()));
}

// ---- drawing ----

void QVStatusBarPopUpView::drawRect(pf::GraphicsContext& context, const pf::Rect& dirtyRect)
{
    // The bar's own background is drawn first; text, arrows and borders go over it.
    QVBar::drawRect(context, dirtyRect);
    const pf::Rect b = bounds();
    const bool main = isInMainWindow();
    if (!labelText_.isEmpty())
        pf::drawAttributedString(
            context,
            pf::AttributedString(labelText_, main ? defaultLabelTextAttributes() : defaultNonMainLabelTextAttributes()),
            labelTextRectForBounds(b), pf::UsesLineFragmentOrigin);
    if (!valueText_.isEmpty()) {
        pf::drawAttributedString(
            context,
            pf::AttributedString(valueText_, main ? defaultValueTextAttributes() : defaultNonMainValueTextAttributes()),
            valueTextRectForBounds(b), pf::UsesLineFragmentOrigin);
        // The arrows are drawn only when there is a value.
        const pf::Rect arrows = arrowsRectForBounds(b);
        const double hw = arrows.width() / 2, hh = arrows.height() / 2;
        context.saveGState();
        context.setFillColor(pf::Color(0.2, 0.2, 0.2, 1));
        context.translate(arrows.midX(), arrows.midY());
        // Upright: the upper triangle points up.
        context.scale(1, -1);
        // Each side draws a triangle whose base lies 1 point from the centre and whose apex lies
        // at side × half the height. Example: width 6 gives a base from -2.5 to 3.5 and an apex at
        // ±4.5, with a 2-point gap between the two bases.
        for (double side : {1.0, -1.0}) {
            pf::Path triangle;
            triangle.moveTo(pf::Point(std::floor(-hw) + 0.5, side));
            triangle.lineTo(pf::Point(std::floor(hw) + 0.5, side));
            triangle.lineTo(pf::Point(0.5, side * hh));
            triangle.close();
            context.fillPath(triangle);
        }
        context.restoreGState();
    }
    // The end lines sit on half points so that a 1-point stroke fills whole pixels. Example:
    // bounds from 0 to 120 give x 0.5 and 119.5.
    const pf::OptionalColor& border = main ? mainTopBorderColor() : nonMainTopBorderColor();
    if (border) {
        context.saveGState();
        context.setLineWidth(1);
        context.setStrokeColor(*border);
        for (double x : {std::round(b.minX()) + 0.5, std::round(b.maxX()) - 0.5}) {
            pf::Path line;
            line.moveTo(pf::Point(x, b.minY()));
            line.lineTo(pf::Point(x, b.maxY()));
            context.strokePath(line);
        }
        context.restoreGState();
    }
}

// ---- the menu ----

void QVStatusBarPopUpView::mouseDown(const pf::Event&)
{
    // A press without a button or without items does nothing. Otherwise the menu is presented on a
    // later turn, after this event returns.
    if (!popUpButton_ || popUpButton_->numberOfItems() == 0)
        return;
    setMenuVisible(true);
    calls_.performAfterDelay([this] { popUpMenu(); }, {});
}

void QVStatusBarPopUpView::popUpMenu()
{
    if (!popUpButton_ || !popUpButton_->menu())
        return;
    // A new QMenu is made on each press, so its items always match the button's menu at that
    // moment.
    menu_ = pf::MenuPresenter::makeQMenu(popUpButton_->menu());
    // The value's font, a point to a pixel as everywhere in the window.
    QFont font = defaultValueTextAttributes().font->layoutFont();
    font.setPixelSize(int(fontSize));
    menu_->setFont(font);
    QMenu* menu = menu_.get();
    // The items have no actions of their own: choosing one is the pop-up's business.
    const QList<QAction*> items = menu->actions();
    // Enabled states are copied by position, up to the shorter of the two item counts, and
    // separators are always disabled.
    for (int i = 0; i < items.size() && i < popUpButton_->numberOfItems(); ++i)
        items[i]->setEnabled(!items[i]->isSeparator() && popUpButton_->menu()->itemAt(i).isEnabled());
    // The chosen action's position in the menu is passed to the button as the item index. The menu
    // is the connection's context, so the connection dies with the menu.
    QObject::connect(menu, &QMenu::triggered, menu, [this, menu](QAction* action) {
        if (popUpButton_)
            popUpButton_->chooseItemAtIndex(int(menu->actions().indexOf(action)));
    });
    // Qt hides the menu before it runs the chosen action (so the menu goes later), and the value is read
    // a turn later.
    QObject::connect(menu, &QMenu::aboutToHide, menu, [this] {
        if (menu_)
            menu_.release()->deleteLater();
        menuDidClose();
    });

    // Subtracting the selected item's offset inside the menu puts that item, not the menu's top,
    // at the location. Example: an item at (0, 44) and a location of (200, 300) pop the menu at
    // (200, 256).
    const int selected = popUpButton_->indexOfSelectedItem();
    const QPoint itemOffset =
        selected >= 0 && selected < items.size() ? menu->actionGeometry(items[selected]).topLeft() : QPoint();
    const pf::Point location = menuLocationForMenuWidth(menu->sizeHint().width());
    const QPoint global = mapToGlobal(QPoint(int(std::lround(location.x)), int(std::lround(location.y))));
    menu->popup(global - itemOffset);
}

QString GridStatusBarPopupView::valueForSelectedTitle(const QString& title) const
{
    // A title equal to the long unit name of unit type 1 or 2 shows as that type's short name; any
    // other title shows unchanged.
    for (unsigned unit : {1u, 2u})
        if (title == Metrics::unitNameForUnitType(unit))
            return Metrics::shortUnitNameForUnitType(unit);
    return title;
}
