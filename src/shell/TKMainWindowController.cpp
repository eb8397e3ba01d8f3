/*
 * Keeps a window's tabs as an ordered list of shared models, with the selected index and model
 * beside them, and a tab strip that reads them back through the delegate methods at the end. Every
 * change to the list goes through addTabModel, removeTabModelAtIndex or swapTabModelsAtIndex,
 * which call the will/did hooks around the change and then reset the selection through
 * setSelectedTabIndex. Menu actions are bound by name at construction and turn a sender into an
 * index through indexFromSender before they call those methods. A static registry maps each
 * controller's identifier to the controller until its window closes or it is destroyed.
 */
#include "shell/TKMainWindowController.h"

#include "platform/docs/DocumentController.h"
#include "platform/foundation/KeyValue.h"
#include "platform/foundation/NotFound.h"
#include "platform/foundation/UndoManager.h"
#include "platform/kit/Menu.h"
#include "platform/kit/Services.h"
#include "platform/kit/View.h"
#include "platform/kit/Window.h"
#include "shell/IDEMainWindow.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace {

std::map<QString, TKMainWindowController*>& registry()
{
    // A function-local static, so the map is built on first use and shared by every controller in
    // the process.
    static std::map<QString, TKMainWindowController*> controllers;
    return controllers;
}

std::int64_t& identifierCounter()
{
    // Pre-incremented by the constructor, so the first controller gets "1", the next "2", and so
    // on; identifiers are not reused.
    static std::int64_t counter = 0;
    return counter;
}

QString tr(const char* text)
{
    // Strings are translated under this class's context name.
    return QCoreApplication::translate("TKMainWindowController", text);
}

} // namespace

TKMainWindowController::TKMainWindowController(QString windowNibName)
    : IDEMainWindowController(std::move(windowNibName)), selectedTabIndex_(pf::NotFound)
{
    // The identifier must be set before addWindowController, which ignores a controller whose
    // identifier is empty.
    identifier_ = QString::number(++identifierCounter());
    addWindowController(this);
    registerActions();
}

TKMainWindowController::~TKMainWindowController()
{
    // removeWindowController only erases the entry that still points at this controller, so this
    // second removal after windowWillClose does nothing.
    removeWindowController(this);
    // An empty identifier makes setSelectedTabIndex return at once, so no selection change runs
    // from here on.
    identifier_.clear();
    // The strip is destroyed after this body runs; from here on it holds no pointer back to this
    // controller.
    if (tabsList_)
        tabsList_->setDelegate(nullptr);
}

void TKMainWindowController::registerActions()
{
    // Each selector name is bound to a member function; a menu item or button that names one of
    // these actions calls the method through setAction.
    const std::pair<const char*, void (TKMainWindowController::*)(const pf::MenuItem*)> actions[] = {
        {"newTab:", &TKMainWindowController::newTab},
        {"newBackgroundTab:", &TKMainWindowController::newBackgroundTab},
        {"duplicateTab:", &TKMainWindowController::duplicateTab},
        {"closeTab:", &TKMainWindowController::closeTab},
        {"closeOtherTabs:", &TKMainWindowController::closeOtherTabs},
        {"selectPreviousTab:", &TKMainWindowController::selectPreviousTab},
        {"selectNextTab:", &TKMainWindowController::selectNextTab},
        {"takeTabIndexToCloseFrom:", &TKMainWindowController::takeTabIndexToCloseFrom},
        {"takeTabIndexToDuplicateFrom:", &TKMainWindowController::takeTabIndexToDuplicateFrom},
        {"takeTabIndexToEditTitleFrom:", &TKMainWindowController::takeTabIndexToEditTitleFrom},
        {"takeTabIndexToMoveToNewWindowFrom:", &TKMainWindowController::takeTabIndexToMoveToNewWindowFrom},
        {"orderOutConfirmTabCloseSheet:", &TKMainWindowController::orderOutConfirmTabCloseSheet},
    };
    for (const auto& [name, method] : actions)
        setAction(QString::fromLatin1(name), [this, method](const pf::MenuItem* sender) { (this->*method)(sender); });
}

// ---- the registry ----

TKMainWindowController* TKMainWindowController::windowControllerForIdentifier(const QString& identifier)
{
    const auto found = registry().find(identifier);
    // An identifier that was never registered, or was already removed, gives null.
    return found == registry().end() ? nullptr : found->second;
}

void TKMainWindowController::addWindowController(TKMainWindowController* controller)
{
    // A null controller or an empty identifier is ignored; a second controller under the same
    // identifier would replace the first.
    if (controller && !controller->identifier_.isEmpty())
        registry()[controller->identifier_] = controller;
}

void TKMainWindowController::removeWindowController(TKMainWindowController* controller)
{
    if (!controller)
        return;
    const auto found = registry().find(controller->identifier_);
    // Checking the value as well as the key leaves a different controller registered under the
    // same identifier in place.
    if (found != registry().end() && found->second == controller)
        registry().erase(found);
}

QString TKMainWindowController::description() const
{
    int status = 0;
    // The demangled name is allocated with malloc and freed just below; if demangling fails, the
    // raw type name is used instead.
    char* demangled = abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status);
    const QString className = QString::fromLatin1(status == 0 && demangled ? demangled : typeid(*this).name());
    std::free(demangled);
    // Gives, for example, "<TKMainWindowController 0x… 3>" for the third controller made; the
    // address is printed in hexadecimal.
    return QStringLiteral("<%1 0x%2 %3>")
        .arg(className)
        .arg(reinterpret_cast<quintptr>(this), 0, 16)
        .arg(identifier_);
}

void TKMainWindowController::windowWillClose()
{
    // What was typed and not committed before the close was decided is not written after it.
    if (tabsList_)
        tabsList_->stopEditing(true);
    IDEMainWindowController::windowWillClose();
    // After this the registry no longer finds the controller, but the identifier stays set, so
    // selection still works while the window closes.
    removeWindowController(this);
}

void TKMainWindowController::commitEditing()
{
    if (!tabsList_)
        return;
    // False commits the title being typed, where windowWillClose passes true.
    tabsList_->stopEditing(false);
    // The rename is a step of its own now, not at the end of the turn: the document counts it as a change
    // before it decides whether to save.
    if (pf::UndoManager* undo = windowUndoManager())
        undo->closeAutomaticGroup();
}

void TKMainWindowController::windowDidLoad()
{
    IDEMainWindowController::windowDidLoad();
    // The strip is made after the base class has loaded the window, so that it has a window to
    // live in.
    _setUpTabsListView();
}

void TKMainWindowController::_setUpTabsListView()
{
    if (tabsList_)
        return;
    // Without a factory there is no strip, but the models are still added again below.
    tabsList_ = TKTabsList::factory() ? TKTabsList::factory()() : nullptr;
    if (tabsList_)
        tabsList_->setDelegate(this);
    // Tabs added before the strip existed are taken out and added again one by one, so each passes
    // through the add hooks and the strip sees it.
    const auto held = std::move(models_);
    models_.clear();
    if (held.empty()) {
        hasSetUpTabsList_ = true;
        return;
    }
    // With three held tabs and the third selected (index 2), the loop adds them at 0, 1 and 2,
    // selecting each in turn, and then reselects index 2; NotFound falls back to the first tab.
    const std::size_t remembered = selectedTabIndex_ == pf::NotFound ? 0 : selectedTabIndex_;
    for (const auto& model : held)
        addTabModel(model);
    setSelectedTabIndex(remembered);
    hasSetUpTabsList_ = true;
}

// ---- tabs ----

std::shared_ptr<TKTabModel> TKMainWindowController::tabModelAtIndex(std::size_t index) const
{
    return isValidIndex(index) ? models_[index] : nullptr;
}

std::size_t TKMainWindowController::indexOfTabModel(const TKTabModel* model) const
{
    for (std::size_t i = 0; i < models_.size(); ++i)
        if (models_[i].get() == model)
            return i;
    return pf::NotFound;
}

std::size_t TKMainWindowController::indexOfTabModelWithRepresentedObject(const pf::Object* object) const
{
    // Pointer identity, not equality: only the tab holding that very object matches, and a null
    // object matches none.
    for (std::size_t i = 0; i < models_.size(); ++i)
        if (object && models_[i]->representedObject().get() == object)
            return i;
    return pf::NotFound;
}

void TKMainWindowController::addTabModel(const std::shared_ptr<TKTabModel>& model)
{
    addTabModel(model, models_.size());
}

void TKMainWindowController::addTabModel(const std::shared_ptr<TKTabModel>& model, std::size_t index)
{
    // Index may equal the count, which appends; anything beyond the count, or a null model, only
    // beeps.
    if (!model || index > models_.size()) {
        pf::beep();
        return;
    }
    willAddTabModelAtIndex(index);
    // The model's own index is set to its slot here; the other models' stored indexes are not
    // changed by this method.
    model->setIndex(index);
    models_.insert(models_.begin() + std::ptrdiff_t(index), model);
    // A new tab is always selected, including when it comes from newBackgroundTab.
    setSelectedTabIndex(index);
    didAddTabModelAtIndex(index);
}

void TKMainWindowController::removeTabModelAtIndex(std::size_t index)
{
    if (!isValidIndex(index)) {
        pf::beep();
        return;
    }
    willRemoveTabModelAtIndex(index);
    const std::size_t count = models_.size();
    // The tab that moves into the place, or the one before when the last went.
    const std::size_t next = count == 1 ? pf::NotFound : index == count - 1 ? index - 1 : index;
    models_.erase(models_.begin() + std::ptrdiff_t(index));
    if (next == pf::NotFound)
        clearSelection();
    else
        setSelectedTabIndex(next);
    didRemoveTabModel();
}

void TKMainWindowController::removeTabModel(const std::shared_ptr<TKTabModel>& model)
{
    removeTabModelAtIndex(indexOfTabModel(model.get()));
}

void TKMainWindowController::swapTabModelsAtIndex(std::size_t first, std::size_t second)
{
    if (!isValidIndex(first) || !isValidIndex(second)) {
        pf::beep();
        return;
    }
    willSwapTabModelsAtIndex(first, second);
    models_[first]->setIndex(second);
    models_[second]->setIndex(first);
    std::swap(models_[first], models_[second]);
    // The selection stays at the same index, so it follows the slot rather than the model: after
    // swapping the selected tab at 0 with 2, the tab now at 0 is selected.
    setSelectedTabIndex(selectedTabIndex_);
    didSwapTabModelsAtIndex(first, second);
}

void TKMainWindowController::duplicateTabModelAtIndex(std::size_t index)
{
    if (!isValidIndex(index)) {
        pf::beep();
        return;
    }
    // A reference into models_; the copy is made and titled before addTabModel inserts into the
    // vector and may move its elements.
    const auto& source = models_[index];
    auto copy = source->copy();
    // The last tab's copy is titled by the hook for the next index (3 for three tabs), which gives
    // an empty title here; any other copy of "Page" is titled "Page (copy)" and is inserted right
    // after it.
    if (index == models_.size() - 1)
        copy->setTitle(newTitleForRepresentedObjectAtIndex(models_.size()));
    else
        copy->setTitle(tr("%1 (copy)").arg(source->title()));
    // The copy belongs to this window's document like its source (scripts reach it through it).
    copy->setDocument(document());
    addTabModel(copy, index + 1);
}

void TKMainWindowController::addTabModelAtIndex(std::size_t index)
{
    if (index > models_.size()) {
        pf::beep();
        return;
    }
    QString error;
    // A null URL string asks for a new, empty page of the default type.
    auto model = newTabModelWithContentsOfURLString(QString(), defaultType(), &error);
    if (!model) {
        pf::beep();
        pf::logMessage(error);
        return;
    }
    addTabModel(model, index);
}

std::shared_ptr<TKTabModel> TKMainWindowController::addTabWithRepresentedObject(std::shared_ptr<pf::Object> object,
                                                                                const QString& type, QString* error)
{
    // A null type means the default type; an empty but non-null type is passed on as it is.
    auto model = newTabModelWithRepresentedObject(std::move(object), type.isNull() ? defaultType() : type, error);
    if (model)
        addTabModel(model);
    return model;
}

bool TKMainWindowController::addTabWithContentsOfURLString(const QString& URLString, const QString& type,
                                                           QString* error)
{
    QString local;
    // The caller's error string is written to when one is given, else a local one; it is cleared
    // first, so a stale message cannot make the call look failed.
    QString* place = error ? error : &local;
    place->clear();
    if (auto model = newTabModelWithContentsOfURLString(URLString, type.isNull() ? defaultType() : type, place))
        addTabModel(model);
    // Success means no message was set: a model made with a null represented object and no problem
    // counts as success, and so does one where no model is made and no reason is given.
    return place->isEmpty();
}

std::shared_ptr<TKTabModel> TKMainWindowController::makeTabModelOfType(const QString& type, QString* error) const
{
    auto model = makeTabModel();
    if (!model) {
        // An earlier message already in error is kept rather than overwritten.
        if (error && error->isEmpty())
            *error = tr("This window cannot make tabs of the type \"%1\".").arg(type);
        return nullptr;
    }
    model->setType(type);
    // Every model made here belongs to this window's document from the start.
    model->setDocument(document());
    return model;
}

std::shared_ptr<TKTabModel> TKMainWindowController::newTabModelWithContentsOfURLString(const QString& URLString,
                                                                                       const QString& type,
                                                                                       QString* error)
{
    auto model = makeTabModelOfType(type, error);
    if (!model)
        return nullptr;
    model->setURLString(URLString);
    QString problem;
    auto object = newRepresentedObjectWithContentsOfURLString(URLString, type, &problem);
    // A null object with no problem reported still gives a tab, with an empty page; only a
    // reported problem stops the tab from being made.
    if (!object && !problem.isEmpty()) {
        // A tab that would show nothing is not made.
        if (error)
            *error = problem;
        return nullptr;
    }
    model->setRepresentedObject(std::move(object));
    return model;
}

std::shared_ptr<TKTabModel> TKMainWindowController::newTabModelWithRepresentedObject(std::shared_ptr<pf::Object> object,
                                                                                     const QString& type,
                                                                                     QString* error)
{
    auto model = makeTabModelOfType(type, error);
    if (!model)
        return nullptr;
    model->setRepresentedObject(std::move(object));
    return model;
}

std::shared_ptr<pf::Object> TKMainWindowController::newRepresentedObjectWithContentsOfURLString(const QString&,
                                                                                                const QString&,
                                                                                                QString*)
{
    // Makes no object here; the tab is then made without one, since no problem is reported.
    return nullptr;
}

QString TKMainWindowController::newTitleForRepresentedObjectAtIndex(std::size_t) const
{
    return {};
}

QString TKMainWindowController::localizedDisplayNameForTab() const
{
    return tr("Tab");
}

QString TKMainWindowController::localizedDisplayNameForTabPlural() const
{
    return tr("Tabs");
}

std::shared_ptr<pf::Menu> TKMainWindowController::contextMenuForTabModelAtIndex(std::size_t index)
{
    if (!isValidIndex(index))
        return nullptr;
    auto menu = std::make_shared<pf::Menu>();
    // The item carries both the tab's page and its index, so indexFromSender can find the tab
    // again if the tabs move while the menu is open.
    pf::MenuItem& item = menu->addItem(tr("Close"), QStringLiteral("takeTabIndexToCloseFrom:"), this);
    item.setRepresentedObject(pf::Variant(models_[index]->representedObject()));
    item.setState(pf::MenuItemState::Off);
    item.setTag(std::int64_t(index));
    return menu;
}

// ---- selection ----

void TKMainWindowController::setSelectedTabIndex(std::size_t index)
{
    // A window without tabs, or a controller whose identifier was cleared in its destructor,
    // ignores the call.
    if (identifier_.isEmpty() || models_.empty())
        return;
    // An index out of range, NotFound included, selects the first tab.
    if (index >= models_.size())
        index = 0;
    // The notice brackets the whole change, so observers see one change of "selectedTabIndex"
    // however many steps follow.
    pf::ChangeNotice notice(*this, QStringLiteral("selectedTabIndex"));
    if (selectedTabIndex_ != pf::NotFound)
        selectedTabIndexWillChange();
    if (selectedTabModel_)
        selectedTabModel_->setSelected(false);
    selectedTabIndex_ = index;
    selectedTabModel_ = models_[index];
    selectedTabModel_->setSelected(true);
    selectedTabIndexDidChange();
    if (tabsList_) {
        tabsList_->updateAllTabModels();
        // The first tab scrolls to a small rect at the origin, so the strip goes back to its very
        // start rather than to the tab's frame.
        tabsList_->scrollRectToVisible(index == 0 ? pf::Rect{{0, 0}, {10, 10}} : tabsList_->frameForItemAtIndex(index));
    }
}

void TKMainWindowController::clearSelection()
{
    // The last tab went: no page stays selected that no tab holds.
    pf::ChangeNotice notice(*this, QStringLiteral("selectedTabIndex"));
    // The will hook runs only when a tab was selected, the same rule as in setSelectedTabIndex.
    if (selectedTabIndex_ != pf::NotFound)
        selectedTabIndexWillChange();
    if (selectedTabModel_)
        selectedTabModel_->setSelected(false);
    selectedTabIndex_ = pf::NotFound;
    selectedTabModel_.reset();
    selectedTabIndexDidChange();
    if (tabsList_)
        tabsList_->updateAllTabModels();
}

// ---- actions ----

std::size_t TKMainWindowController::indexFromSender(const pf::MenuItem* sender) const
{
    // No sender means the selected tab, for example from the keyboard or from
    // tabsViewControllerWantsNewTab.
    if (!sender)
        return selectedTabIndex_;
    // An item made for a tab carries its page: the tabs may have moved while the menu was open (a script
    // removed one), so the page is looked up where it is now, and a page that went names no tab at all.
    if (const auto object = sender->representedObject().toObject())
        return indexOfTabModelWithRepresentedObject(object.get());
    // Only items without a page fall back to their tag; a negative tag gives NotFound, which the
    // caller's range check turns into a beep.
    return sender->tag() < 0 ? pf::NotFound : std::size_t(sender->tag());
}

void TKMainWindowController::newTab(const pf::MenuItem*)
{
    // Appends a new, empty tab at the end; addTabModel selects it.
    addTabModelAtIndex(models_.size());
}

void TKMainWindowController::newBackgroundTab(const pf::MenuItem*)
{
    // Does the same as newTab: the new tab is appended and selected.
    addTabModelAtIndex(models_.size());
}

void TKMainWindowController::duplicateTab(const pf::MenuItem*)
{
    duplicateTabModelAtIndex(selectedTabIndex_);
}

void TKMainWindowController::closeTab(const pf::MenuItem*)
{
    // Only when this window is key is the selected tab closed here; otherwise the request goes to
    // the shared document controller.
    pf::Window* own = window();
    if (own && own->isKeyWindow())
        closeTabAtIndex(selectedTabIndex_);
    else if (auto* controller = pf::DocumentController::shared())
        controller->closeTab();
}

bool TKMainWindowController::validateMenuItem(const pf::MenuItem& item) const
{
    static const QStringList needOthers = {QStringLiteral("selectNextTab:"), QStringLiteral("selectPreviousTab:"),
                                           QStringLiteral("closeOtherTabs:"),
                                           QStringLiteral("takeTabIndexToMoveToNewWindowFrom:")};
    // With one tab or none, these four actions are disabled; every other action is always enabled.
    return models_.size() > 1 || !needOthers.contains(item.action());
}

void TKMainWindowController::closeOtherTabs(const pf::MenuItem*)
{
    // The selected model is held by value, since each removal below changes selectedTabModel_.
    const auto keep = selectedTabModel_;
    if (!keep)
        return;
    // Runs from the end down so the indexes still to visit do not shift; the size check guards
    // against hooks that removed more than one tab. With [A, B, K] and K kept, B and then A go,
    // and K ends up selected at 0.
    for (std::size_t i = models_.size(); i-- > 0;)
        if (i < models_.size() && models_[i] != keep)
            removeTabModelAtIndex(i);
}

void TKMainWindowController::selectPreviousTab(const pf::MenuItem*)
{
    if (models_.empty())
        return;
    const std::size_t at = selectedTabIndex_;
    // Wraps around: with three tabs, index 0 goes to 2, and a NotFound selection also goes to the
    // last tab.
    setSelectedTabIndex(at == 0 || at >= models_.size() ? models_.size() - 1 : at - 1);
}

void TKMainWindowController::selectNextTab(const pf::MenuItem*)
{
    if (models_.empty())
        return;
    const std::size_t at = selectedTabIndex_;
    // With three tabs, index 2 goes to 0; a NotFound selection goes to the first tab.
    setSelectedTabIndex(at >= models_.size() ? 0 : (at + 1) % models_.size());
}

void TKMainWindowController::takeTabIndexToCloseFrom(const pf::MenuItem* sender)
{
    closeTabAtIndex(indexFromSender(sender));
}

void TKMainWindowController::takeTabIndexToDuplicateFrom(const pf::MenuItem* sender)
{
    duplicateTabModelAtIndex(indexFromSender(sender));
}

void TKMainWindowController::takeTabIndexToEditTitleFrom(const pf::MenuItem* sender)
{
    const std::size_t index = indexFromSender(sender);
    if (!isValidIndex(index)) {
        pf::beep();
        return;
    }
    if (!tabsList_)
        return;
    const QString keyPath = tabsList_->defaultEditableKeyPath();
    if (keyPath.isEmpty())
        return;
    if (!showTabsList()) {
        // A strip that is already shown begins the edit right away.
        tabsList_->beginEditingListItemAtIndex(index, keyPath);
        return;
    }
    // A strip just opened takes its size on the next turn, and a resize of the strip ends an edit: the edit
    // begins once the strip has its size, on the page asked for wherever its tab is then.
    const std::weak_ptr<pf::Object> page = models_[index]->representedObject();
    // Only the latest request runs; one made earlier that has not run yet is dropped.
    editTitleCalls_.cancelPreviousPerformRequests();
    editTitleCalls_.performAfterDelay(
        [this, page, keyPath] {
            const auto object = page.lock();
            const std::size_t at = object ? indexOfTabModelWithRepresentedObject(object.get()) : pf::NotFound;
            if (at != pf::NotFound && tabsList_)
                tabsList_->beginEditingListItemAtIndex(at, keyPath);
        },
        pf::Nanoseconds(0));
}

void TKMainWindowController::takeTabIndexToMoveToNewWindowFrom(const pf::MenuItem* sender)
{
    const std::size_t index = indexFromSender(sender);
    // A window keeps at least one tab: its only one does not move.
    if (!isValidIndex(index) || models_.size() < 2) {
        pf::beep();
        return;
    }
    auto* documents = pf::DocumentController::shared();
    if (!documents) {
        pf::beep();
        return;
    }
    // What is being typed (a text on the page, a title) is written first and goes with the page.
    commitEditing();
    QString error;
    const auto newDocument = documents->newDocument(&error);
    if (!newDocument) {
        pf::beep();
        if (!error.isEmpty())
            pf::logMessage(error);
        return;
    }
    auto* owner = dynamic_cast<TabHostOwner*>(newDocument.get());
    // Goes on only when the new document hosts a tabbed window of this class that is not this one;
    // otherwise the document stays made but nothing moves.
    auto* front = owner ? dynamic_cast<TKMainWindowController*>(owner->firstTabHost()) : nullptr;
    if (!front || front == this)
        return;

    // The new window gets a copy: the page and its pictures then belong to the new document alone, and
    // nothing there can be undone back; this window loses its tab as an ordinary (undoable) removal.
    const auto source = models_[index];
    auto moved = source->copy();
    // The title again, now that the copied content is there to take it.
    moved->setTitle(source->title());
    moved->setDocument(newDocument.get());
    // The new document takes over the page from this window's document before the tab is added to
    // its window.
    owner->adoptRepresentedObjectFromDocument(moved->representedObject(), document());
    pf::UndoManager* frontUndo = front->windowUndoManager();
    // With undo registration off, adding the moved tab and removing the blank tab cannot be undone
    // in the new window.
    if (frontUndo)
        frontUndo->disableUndoRegistration();
    // The new document's window starts with a tab of its own; it is removed once the moved tab is
    // there, so that the window never has no tabs.
    const auto blank = front->selectedTabModel();
    front->addTabModel(moved, front->numberOfTabs());
    if (blank)
        front->removeTabModel(blank);
    front->setSelectedTabIndex(front->indexOfTabModel(moved.get()));
    if (frontUndo)
        frontUndo->enableUndoRegistration();
    // Removed last, after the copy is in place, and with undo left on in this window.
    removeTabModelAtIndex(index);
}

void TKMainWindowController::closeTabAtIndex(std::size_t index)
{
    if (!isValidIndex(index)) {
        pf::beep();
        return;
    }
    if (userMustConfirmTabClose_) {
        // Selecting the tab first matters: the sheet is run without a sender, so its end handler
        // closes the selected tab.
        setSelectedTabIndex(index);
        runConfirmTabCloseSheet(nullptr);
        return;
    }
    removeTabOrCloseWindow(index);
}

void TKMainWindowController::removeTabOrCloseWindow(std::size_t index)
{
    if (!isValidIndex(index)) {
        pf::beep();
        return;
    }
    if (models_.size() > 1) {
        removeTabModelAtIndex(index);
        return;
    }
    // Closing the window may close the document, which releases this controller: it stays for the call.
    const auto keep = weak_from_this().lock();
    // performClose closes the window rather than removing the last tab.
    performClose();
}

// ---- the confirmation sheet ----

QDialog* TKMainWindowController::ensureConfirmTabCloseSheet()
{
    // The sheet is made only once; with no window widget there is nowhere to show it and null is
    // returned. Because the pointer is a QPointer, a sheet that was destroyed reads null and is
    // made again.
    if (confirmTabCloseSheet_ || !windowWidget())
        return confirmTabCloseSheet_;
    // The window's interface file gave none: a plain question with the same answers (0 keeps, 1 closes).
    auto* sheet = new QDialog(windowWidget());
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(new QLabel(tr("Do you want to close this tab?"), sheet));
    auto* buttons = new QDialogButtonBox(sheet);
    QPushButton* close = buttons->addButton(tr("Close"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    close->setDefault(true);
    layout->addWidget(buttons);
    // Each button ends the sheet with the code confirmTabCloseSheetDidEnd expects, so a custom
    // sheet from the interface file and this one are handled alike.
    QObject::connect(close, &QPushButton::clicked, sheet, [this, sheet] { endSheet(sheet, 1); });
    QObject::connect(cancel, &QPushButton::clicked, sheet, [this, sheet] { endSheet(sheet, 0); });
    confirmTabCloseSheet_ = sheet;
    return sheet;
}

void TKMainWindowController::runConfirmTabCloseSheet(const pf::MenuItem* sender)
{
    QDialog* sheet = ensureConfirmTabCloseSheet();
    if (!sheet)
        return;
    std::optional<std::int64_t> context;
    // A sender's tag names the tab to close; without a sender the tab selected when the sheet ends
    // is closed.
    if (sender)
        context = sender->tag();
    beginSheet(sheet, [this, context](int code) { confirmTabCloseSheetDidEnd(code, context); });
}

void TKMainWindowController::orderOutConfirmTabCloseSheet(const pf::MenuItem* sender)
{
    // A sender without a tag source ends the sheet with 0, which keeps the tab.
    endSheet(confirmTabCloseSheet_, sender ? int(sender->tag()) : 0);
}

void TKMainWindowController::confirmTabCloseSheetDidEnd(int returnCode, std::optional<std::int64_t> contextTag)
{
    // Only code 1 closes; 0 and any other code keep the tab.
    if (returnCode != 1)
        return;
    // A negative tag gives NotFound, which removeTabOrCloseWindow answers with a beep.
    const std::size_t index = contextTag ? (*contextTag < 0 ? pf::NotFound : std::size_t(*contextTag)) : selectedTabIndex_;
    removeTabOrCloseWindow(index);
}

// ---- the tab strip ----

void TKMainWindowController::reloadTabs()
{
    if (tabsList_)
        tabsList_->updateAllTabModels();
}

std::size_t TKMainWindowController::numberOfTabsInTabsViewController(TKTabsList&)
{
    return models_.size();
}

std::shared_ptr<TKTabModel> TKMainWindowController::tabsViewControllerTabModelAtIndex(TKTabsList&, std::size_t index)
{
    return tabModelAtIndex(index);
}

std::shared_ptr<pf::Menu> TKMainWindowController::tabsViewControllerContextMenuForTabModelAtIndex(TKTabsList&,
                                                                                                  std::size_t index)
{
    return contextMenuForTabModelAtIndex(index);
}

void TKMainWindowController::tabsViewControllerDidSelectTabModelAtIndex(TKTabsList&, std::size_t index)
{
    setSelectedTabIndex(index);
}

void TKMainWindowController::tabsViewControllerDidCloseTabModelAtIndex(TKTabsList&, std::size_t index)
{
    // The strip's close button goes straight to removal and does not run the confirmation sheet.
    removeTabOrCloseWindow(index);
}

void TKMainWindowController::tabsViewControllerWantsNewTab(TKTabsList&)
{
    // Passes no sender, so this acts as the menu command does.
    newTab();
}

void TKMainWindowController::synchronizeWindowTitleWithDocumentName()
{
    IDEMainWindowController::synchronizeWindowTitleWithDocumentName();
}

QWidget* TKMainWindowController::makeWindowWidget()
{
    return new TKMainWindow(*this);
}
