/*
 * Keeps two stacks of steps, each a named list of actions to run. record either pushes an action
 * straight onto the undo stack as a step of its own, or adds it to building_, the one step that
 * all open groups fill; closeOutermost moves that step onto buildingFor_ once the outermost group
 * closes. The first record of a turn opens an automatic group, and endOfTurn closes it from a
 * zero-delay call. perform pops a step and runs it while running_ is set, with a group of its own
 * gathering the inverse for the other stack. lastClosedOn_ marks the step that setActionName may
 * still rename.
 */
#include "platform/foundation/UndoManager.h"

#include "platform/foundation/Localized.h"

#include <QDebug>

#include <algorithm>

namespace pf {

UndoManager::UndoManager() = default;
UndoManager::~UndoManager() = default;

void UndoManager::registerUndo(std::function<void()> action)
{
    if (!isUndoRegistrationEnabled())
        return;
    record(Action{nullptr, std::move(action)});
}

void UndoManager::record(Action action)
{
    // During an undo the inverse goes to the redo stack, and during a redo the steps still waiting
    // there must stay, so only a change made outside both clears it.
    if (running_ == Running::None)
        redoStack_.clear(); // a new change makes the undone ones unreachable
    if (open_.empty()) {
        if (!groupsByEvent_) {
            undoStack_.push_back(Step{{}, {}});
            undoStack_.back().actions.push_back(std::move(action));
            lastClosedOn_ = &undoStack_;
            if (running_ == Running::None)
                notify(Change::Done);
            return;
        }
        // Sets building_ fresh, aims it at the undo stack and schedules the end of the turn.
        openGroup(true);
    }
    building_.actions.push_back(std::move(action));
    // A step held only by the automatic group reports Done when the turn ends, not each change.
    if (running_ == Running::None && hasExplicitGroup())
        notify(Change::Pending);
}

void UndoManager::setActionName(const QString& name)
{
    if (!isUndoRegistrationEnabled())
        return;
    // An undo or redo builds its inverse under the name of the step the user took: the edits it replays
    // would otherwise name it after themselves ("Redo Remove Arc" for a drawn connector).
    if (running_ != Running::None)
        return;
    // lastClosedOn_ is null after a group that left no step, so such a group renames nothing.
    if (!open_.empty())
        building_.name = name;
    else if (lastClosedOn_ && !lastClosedOn_->empty())
        lastClosedOn_->back().name = name;
}

void UndoManager::openGroup(bool automatic)
{
    // Only the outermost group starts a step; nested groups add to the same one.
    if (open_.empty()) {
        building_ = Step{};
        buildingFor_ = &undoStack_;
    }
    // Ids start at 1 and only grow, so a default token (id 0) never matches an open group.
    open_.push_back(OpenGroup{nextGroupId_++, automatic});
    if (automatic)
        scheduleEndOfTurn();
}

void UndoManager::closeOutermost()
{
    open_.clear();
    Step step = std::move(building_);
    building_ = Step{};
    lastClosedOn_ = nullptr;
    // Worked out before the push. perform's Finish clears running_ only after this call, so an
    // inverse that lands on either stack reports no Done; undo and redo send Undone or Redone
    // instead.
    const bool done = !step.actions.empty() && buildingFor_ == &undoStack_ && running_ == Running::None;
    if (!step.actions.empty() && buildingFor_) {
        buildingFor_->push_back(std::move(step));
        lastClosedOn_ = buildingFor_;
    }
    buildingFor_ = nullptr;
    if (done)
        notify(Change::Done);
}

void UndoManager::scheduleEndOfTurn()
{
    // At most one call per turn, however many automatic groups open in it.
    if (endOfTurnPending_)
        return;
    endOfTurnPending_ = true;
    endOfTurn_.performAfterDelay([this] { endOfTurn(); }, Nanoseconds(0));
}

void UndoManager::endOfTurn()
{
    // Reset first, so a group opened later in this call can schedule again.
    endOfTurnPending_ = false;
    // With an explicit group still open (a drag across events) the automatic group waits for it.
    if (onlyAutomaticGroupOpen())
        closeOutermost();
}

UndoGroupToken UndoManager::beginUndoGrouping()
{
    // The explicit group nests inside the turn's automatic group.
    if (open_.empty() && groupsByEvent_ && running_ == Running::None)
        openGroup(true);
    openGroup(false);
    return UndoGroupToken(open_.back().id);
}

bool UndoManager::endUndoGrouping(UndoGroupToken token)
{
    // Refused unless the token belongs to the innermost group and that group is explicit. Example:
    // tokens 2 then 3 are open and 2 is ended; 3 is at the back, any_of still finds 2, and the
    // warning names a later group.
    if (open_.empty() || open_.back().automatic || open_.back().id != token.id_ || !token.isValid()) {
        const bool isOpen = std::any_of(open_.begin(), open_.end(), [&](const OpenGroup& g) { return g.id == token.id_; });
        qWarning("Undo: endUndoGrouping refused: %s", isOpen ? "a group opened later is still open" : "the group is not open");
        return false;
    }
    open_.pop_back();
    if (open_.empty())
        closeOutermost();
    else if (onlyAutomaticGroupOpen())
        scheduleEndOfTurn();
    return true;
}

void UndoManager::closeAutomaticGroup()
{
    if (running_ == Running::None && onlyAutomaticGroupOpen())
        closeOutermost();
}

void UndoManager::enableUndoRegistration()
{
    // The count never goes below zero; an extra enable is dropped.
    if (disableCount_ == 0) {
        qWarning("Undo: enableUndoRegistration without a matching disable; ignored");
        return;
    }
    --disableCount_;
}

bool UndoManager::closeAutomaticGroupForUndo(const char* what)
{
    if (running_ != Running::None) {
        qWarning("Undo: %s refused while an undo or redo runs", what);
        return false;
    }
    if (open_.empty())
        return true;
    if (!onlyAutomaticGroupOpen()) {
        qWarning("Undo: %s refused while an explicit undo group is open", what);
        return false;
    }
    // What the automatic group holds becomes the top step, which the undo or redo that follows
    // takes.
    closeOutermost();
    return true;
}

bool UndoManager::perform(std::vector<Step>& from, std::vector<Step>& to, Running mode)
{
    if (from.empty())
        return false;
    Step step = std::move(from.back());
    from.pop_back();
    lastClosedOn_ = nullptr;

    // The inverse's registrations form one step on the other stack, named after this one.
    running_ = mode;
    // Pushed directly rather than through openGroup, so no end of turn is scheduled and the
    // inverse goes to `to`.
    open_.push_back(OpenGroup{nextGroupId_++, false});
    building_ = Step{step.name, {}};
    buildingFor_ = &to;
    // The destructor runs even when an action throws. It closes whatever the actions left open,
    // because closeOutermost clears every level.
    struct Finish {
        UndoManager& m;
        ~Finish()
        {
            if (m.open_.size() != 1)
                qWarning("Undo: an undo action left %d group(s) open; closed", static_cast<int>(m.open_.size()) - 1);
            m.closeOutermost();
            m.running_ = Running::None;
        }
    } finish{*this};
    // Last registered, first undone.
    for (auto it = step.actions.rbegin(); it != step.actions.rend(); ++it)
        it->run();
    // A call may ask for another.
    for (std::size_t i = 0; i < atEndOfStep_.size(); ++i) {
        const std::function<void()> call = std::move(atEndOfStep_[i]);
        call();
    }
    atEndOfStep_.clear();
    return true;
}

void UndoManager::performAtEndOfStep(std::function<void()> call)
{
    if (running_ == Running::None)
        call();
    else
        atEndOfStep_.push_back(std::move(call));
}

bool UndoManager::canUndo() const
{
    if (running_ != Running::None)
        return false;
    if (open_.empty())
        return !undoStack_.empty();
    // An undo would close the automatic group first, so the changes it holds count.
    return onlyAutomaticGroupOpen() && (!building_.actions.empty() || !undoStack_.empty());
}

bool UndoManager::canRedo() const
{
    if (running_ != Running::None || !(open_.empty() || onlyAutomaticGroupOpen()))
        return false;
    return !redoStack_.empty();
}

bool UndoManager::undo()
{
    if (!closeAutomaticGroupForUndo("undo"))
        return false;
    if (!perform(undoStack_, redoStack_, Running::Undo))
        return false;
    notify(Change::Undone);
    return true;
}

bool UndoManager::redo()
{
    if (!closeAutomaticGroupForUndo("redo"))
        return false;
    if (!perform(redoStack_, undoStack_, Running::Redo))
        return false;
    notify(Change::Redone);
    return true;
}

QString UndoManager::undoActionName() const
{
    // A step still being built that has changed something is the one Undo takes back (the window ends an
    // explicit group, a kept tool's, before it undoes).
    if (!open_.empty() && !building_.actions.empty())
        return building_.name;
    return undoStack_.empty() ? QString() : undoStack_.back().name;
}

QString UndoManager::redoActionName() const
{
    return redoStack_.empty() ? QString() : redoStack_.back().name;
}

namespace {

QString menuTitle(const QString& plainKey, const QString& formatKey, const QString& name)
{
    if (name.isEmpty())
        return localized(plainKey);
    QString title = localized(formatKey);
    // With the name "Move", the localised "Undo %@" gets "Move" in place of "%@".
    title.replace(QStringLiteral("%@"), name);
    return title;
}

} // namespace

QString UndoManager::undoMenuItemTitle() const
{
    return menuTitle(QStringLiteral("Undo"), QStringLiteral("Undo %@"), undoActionName());
}

QString UndoManager::redoMenuItemTitle() const
{
    return menuTitle(QStringLiteral("Redo"), QStringLiteral("Redo %@"), redoActionName());
}

void UndoManager::removeAllActions()
{
    undoStack_.clear();
    redoStack_.clear();
    // Only the actions are cleared; building_ keeps its name and the open groups stay open.
    building_.actions.clear();
    lastClosedOn_ = nullptr;
    notify(Change::Cleared);
}

void UndoManager::removeActionsOf(const void* target)
{
    // Untargeted actions have a null target, so a null here would match all of them.
    if (!target)
        return;
    const auto ofTarget = [target](const Action& a) { return a.target == target; };
    for (std::vector<Step>* stack : {&undoStack_, &redoStack_}) {
        for (Step& step : *stack)
            std::erase_if(step.actions, ofTarget);
        // A step whose actions were all removed is dropped from its stack.
        std::erase_if(*stack, [](const Step& s) { return s.actions.empty(); });
    }
    std::erase_if(building_.actions, ofTarget);
    lastClosedOn_ = nullptr; // its step may be gone
}

} // namespace pf
