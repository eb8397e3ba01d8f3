// The document window's editing menus: commands that travel the responder chain to the window, which
// hands them to the canvas of the page on show.
#include "app/AppWindowController.h"

#include "platform/kit/Services.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace {

// Titles are looked up under the "AppWindowController" translation context, the same context any
// translations for these menus are filed under.
QString tr(const char* text)
{
    return QCoreApplication::translate("AppWindowController", text);
}

// One menu entry as data: an action selector string, an untranslated title and a shortcut. An
// entry whose action is null stands for a separator.
struct ChainCommand {
    const char* action;
    const char* title;
    QKeySequence keys;
};

} // namespace

// Stores a pf::MenuItem for the action in chainItems_ and adds a command whose trigger looks that
// item up again each time it fires. The item decides whether anything happens. With no item, or
// one that is not enabled at that moment, the trigger beeps. With sendsItself the item performs
// itself, so the receiver gets it as sender and can read its tag. Otherwise the bare action goes
// down the chain.
QAction* AppWindowController::addChainCommand(QMenu* menu, const QString& action, const QString& title,
                                              const QKeySequence& keys, std::int64_t tag, bool sendsItself)
{
    pf::MenuItem item(title, action);
    item.setTag(tag);
    // Keyed by action name, so adding the same action twice replaces the item. Every trigger for
    // that action then finds the newer one.
    chainItems_[action] = item;
    // The trigger captures the action string, not a copy of the item. Later changes to the stored
    // item, such as the target set below, take effect when it fires.
    return addCommand(menu, action, title, keys, [this, action, sendsItself] {
        const auto it = chainItems_.find(action);
        // Checked at the moment of triggering, so a shortcut pressed while no receiver can take
        // the action beeps.
        if (it == chainItems_.end() || !it->second.isEnabledNow())
            pf::beep();
        else if (sendsItself)
            it->second.perform(); // a command may read the item's tag
        else
            pf::sendAction(action); // no sender: a tab command then takes the selected tab
    });
}

// Appends editing commands to the Edit and View menus passed in, and adds Arrange (with Align,
// Move and Select Nearest submenus), Shape and Page menus to the bar. Almost every entry is a
// chain command. The zoom and page-size items are aimed at this controller, and Full Screen calls
// it directly.
void AppWindowController::buildEditingMenus(QMenu* edit, QMenu* view)
{
    // Walks the list in order. Each entry becomes either a separator or a chain command with a
    // translated title and addChainCommand's remaining parameters left at their defaults.
    const auto addAll = [this](QMenu* menu, std::initializer_list<ChainCommand> commands) {
        for (const ChainCommand& c : commands) {
            // Only the action is tested, so an entry with a null action is a separator whatever
            // its title or keys.
            if (!c.action)
                menu->addSeparator();
            else
                addChainCommand(menu, QString::fromLatin1(c.action), tr(c.title), c.keys);
        }
    };
    // Null action and title, no keys: the marker addAll turns into a separator.
    const ChainCommand separator{nullptr, nullptr, {}};

    // Keeps these commands apart from the items the Edit menu already holds.
    edit->addSeparator();
    addAll(edit, {
                     {"searchLibrary:", "Search Library", QKeySequence(QKeySequence::Find)},
                     separator,
                     {"duplicate:", "Duplicate", QKeySequence(Qt::CTRL | Qt::Key_D)},
                     {"selectNone:", "Select None", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)},
                     separator,
                     {"copyStyle:", "Copy Style", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C)},
                     {"pasteStyle:", "Paste Style", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_V)},
                     separator,
                     {"editText:", "Edit Text", QKeySequence()},
                     {"resizeCanvasToFitSelection:", "Fit Page to Selection", QKeySequence()},
                     {"clearGuides:", "Clear Guides", QKeySequence()},
                 });

    // The order of the addMenu calls here sets the order on the bar after the existing menus:
    // Arrange, Shape, then Page.
    QMenu* arrange = menuBar_->addMenu(tr("&Arrange"));
    addAll(arrange, {
                        {"bringToFront:", "Bring to Front", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)},
                        {"sendToBack:", "Send to Back", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B)},
                        separator,
                        {"group:", "Group", QKeySequence(Qt::CTRL | Qt::Key_G)},
                        {"ungroup:", "Ungroup", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G)},
                        separator,
                        {"lock:", "Lock", QKeySequence(Qt::CTRL | Qt::Key_L)},
                        {"unlock:", "Unlock", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L)},
                        {"hide:", "Hide", QKeySequence()},
                        {"unhide:", "Unhide", QKeySequence()},
                    });
    QMenu* align = arrange->addMenu(tr("Align"));
    addAll(align, {
                      {"alignShapesLeft:", "Left Edges", QKeySequence()},
                      {"alignShapesCenterVertical:", "Centres on a Vertical Line", QKeySequence()},
                      {"alignShapesRight:", "Right Edges", QKeySequence()},
                      separator,
                      {"alignShapesTop:", "Top Edges", QKeySequence()},
                      {"alignShapesCenterHorizontal:", "Centres on a Horizontal Line", QKeySequence()},
                      {"alignShapesBottom:", "Bottom Edges", QKeySequence()},
                      separator,
                      {"evenlyDistributeShapesHorizontal:", "Distribute Horizontally", QKeySequence()},
                      {"evenlyDistributeShapesVertical:", "Distribute Vertically", QKeySequence()},
                      separator,
                      {"alignShapesToGrid:", "To Grid", QKeySequence()},
                  });
    QMenu* move = arrange->addMenu(tr("Move"));
    addAll(move, {
                     {"nudgeUp:", "Up", QKeySequence()},
                     {"nudgeDown:", "Down", QKeySequence()},
                     {"nudgeLeft:", "Left", QKeySequence()},
                     {"nudgeRight:", "Right", QKeySequence()},
                     separator,
                     {"jumpUp:", "Far Up", QKeySequence()},
                     {"jumpDown:", "Far Down", QKeySequence()},
                     {"jumpLeft:", "Far Left", QKeySequence()},
                     {"jumpRight:", "Far Right", QKeySequence()},
                 });
    QMenu* select = arrange->addMenu(tr("Select Nearest"));
    addAll(select, {
                       {"selectShapeUp:", "Above", QKeySequence()},
                       {"selectShapeDown:", "Below", QKeySequence()},
                       {"selectShapeLeft:", "To the Left", QKeySequence()},
                       {"selectShapeRight:", "To the Right", QKeySequence()},
                   });

    // These entries have no shortcuts and are reached only through the menu or the chain.
    QMenu* shape = menuBar_->addMenu(tr("&Shape"));
    addAll(shape, {
                      {"union:", "Union", QKeySequence()},
                      {"intersection:", "Intersection", QKeySequence()},
                      {"difference:", "Difference", QKeySequence()},
                      {"exclusion:", "Exclusion", QKeySequence()},
                      {"invert:", "Invert", QKeySequence()},
                      separator,
                      {"flipHorizontal:", "Flip Horizontally", QKeySequence()},
                      {"flipVertical:", "Flip Vertically", QKeySequence()},
                      separator,
                      {"combineShapes:", "Combine Shapes", QKeySequence()},
                      {"closePath:", "Close Path", QKeySequence()},
                      {"reversePath:", "Reverse Path", QKeySequence()},
                      {"convertToBezier:", "Convert to Bezier", QKeySequence()},
                      separator,
                      {"sizeToFitText:", "Size to Fit Text", QKeySequence()},
                      separator,
                      // Titled for the pictures selected while the menu shows.
                      {"removeImages:", "Remove Image", QKeySequence()},
                  });

    // The pages of the window, its tabs: the tab strip's commands, and the usual keys to step through them.
    QMenu* pages = menuBar_->addMenu(tr("&Page"));
    // The tab strip's own commands, with default tag and sending.
    addAll(pages, {
                      {"newTab:", "New Page", QKeySequence()},
                      {"newBackgroundTab:", "New Page in Background", QKeySequence()},
                      {"duplicateTab:", "Duplicate Page", QKeySequence()},
                  });
    // What the strip's context menu offers for a tab, here for the selected page (sent without an item,
    // whose tag would name the first page), so that the keyboard alone renames and removes pages.
    addChainCommand(pages, QStringLiteral("takeTabIndexToEditTitleFrom:"), tr("Edit Title"), QKeySequence(), 0, false);
    addChainCommand(pages, QStringLiteral("takeTabIndexToCloseFrom:"), tr("Remove Page"), QKeySequence(), 0, false);
    addAll(pages, {
                      separator,
                      {"selectNextTab:", "Next Page", QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
                      {"selectPreviousTab:", "Previous Page", QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
                      separator,
                      {"closeOtherTabs:", "Close Other Pages", QKeySequence()},
                  });
    // Like Edit Title and Remove Page, this is sent without an item, so the tab command acts on
    // the selected page rather than on the page a tag would name.
    addChainCommand(pages, QStringLiteral("takeTabIndexToMoveToNewWindowFrom:"), tr("Move Page to New Window"),
                    QKeySequence(), 0, false);

    // The page's zoom and size are this window's own commands.
    view->addSeparator();
    // A loop rather than addAll, because each item must also get this controller as its target
    // once it exists.
    for (const ChainCommand& c : {ChainCommand{"zoomCanvasIn:", "Zoom In", QKeySequence(QKeySequence::ZoomIn)},
                                  ChainCommand{"zoomCanvasOut:", "Zoom Out", QKeySequence(QKeySequence::ZoomOut)},
                                  ChainCommand{"zoomCanvasToActualSize:", "Actual Size", QKeySequence(Qt::CTRL | Qt::Key_0)},
                                  ChainCommand{"zoomCanvasToFit:", "Zoom to Fit", QKeySequence()},
                                  ChainCommand{"editMetrics:", "Page Size…", QKeySequence()}}) {
        addChainCommand(view, QString::fromLatin1(c.action), tr(c.title), c.keys);
        // This must follow addChainCommand. Run earlier, operator[] would create a blank item that
        // addChainCommand then replaces, dropping the target.
        chainItems_[QString::fromLatin1(c.action)].setTarget(this);
    }

    view->addSeparator();
    // No target is set here, so the action travels the chain like the Edit commands.
    addChainCommand(view, QStringLiteral("toggleToolbarShown:"), tr("Show or Hide Toolbar"),
                    QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T));
    // A plain command with no chain item: it is never checked by isEnabledNow and never beeps.
    addCommand(view, "toggleFullScreen", tr("Full Screen"), QKeySequence(Qt::Key_F11), [this] { toggleFullScreen(); });

    // Only the three menus built here are registered. The Edit and View menus passed in are not
    // registered by this method.
    for (QMenu* menu : {arrange, shape, pages})
        validateWhileShown(menu);
}
