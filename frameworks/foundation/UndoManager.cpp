/*
 * Keeps undo and redo as two stacks of groups, where a group is a list of closures and nested
 * groups. A registered action goes into the innermost group of Impl::open; when the outermost
 * group closes, it moves to undoStack. Undo and redo share Impl::replay, which pops one group,
 * runs it backwards and gathers whatever the actions register meanwhile as the inverse group for
 * the other stack. Without explicit grouping, the first registration opens an automatic group, and
 * a TurnEnd observer on the run loop closes it. Notifications go out in the middle of these steps,
 * so state is checked again after posting.
 */
#include "foundation/UndoManager.h"
#include "foundation/UndoManagerReplay.h"
#include "foundation/UndoManagerLiveness.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <unordered_set>

#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"

namespace fnd {

namespace {

struct Group;

// One step of a group: an action, or a nested group that closed inside it.
struct Step {
    const void* target = nullptr;
    UndoManager::Action action;
    std::unique_ptr<Group> group;
    bool viewState = false;  // restores a view setting only
};

// Steps are kept in registration order and run in reverse. Groups in the stacks hold at least one
// step: endGroup and replay discard empty ones, and removeAllActionsWithTarget drops those it
// empties.
struct Group {
    std::vector<Step> steps;
    std::string actionName;
    bool automatic = false;  // opened by the first registration of an event
    bool internal = false;   // opened by undo/redo to collect the inverse actions
    bool viewStateOnly = false;  // the inverse of a group that changed only view settings

    bool empty() const { return steps.empty(); }

    bool changesDocument() const {
        // The flag overrules the steps, because an action undoing a view setting may record its
        // inverse with plain registerUndo, which would otherwise count as a document change.
        if (viewStateOnly) return false;
        for (const auto& s : steps)
            if (s.group ? s.group->changesDocument() : !s.viewState) return true;
        return false;
    }

    // Runs the steps, last registered first.
    void perform() {
        // Later steps may depend on earlier ones, so they are reverted first. With A, B
        // registered, undo runs B then A and collects their inverses as B', A'; redo walks that
        // list backwards too, giving A', B', the original order.
        for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
            if (it->group)
                it->group->perform();
            else if (it->action)
                it->action();
        }
    }

    // Moves the target's actions and the nested groups left empty into gone.
    void removeTarget(const void* target, std::vector<Step>& gone) {
        // Steps are moved, not destroyed, while the list is being rebuilt, so no captured
        // destructor runs against a half-moved vector. The caller's gone list releases them later.
        std::vector<Step> kept;
        for (auto& s : steps) {
            if (s.group) s.group->removeTarget(target, gone);
            // The nested group was pruned on the line before, so this test sees what is left of
            // it: [T, U] without T stays as [U], while [T] alone becomes empty and is dropped
            // whole.
            const bool drop = s.group ? s.group->empty() : s.target == target;
            (drop ? gone : kept).push_back(std::move(s));
        }
        steps.swap(kept);
    }
};

using Stack = std::deque<std::unique_ptr<Group>>;

// What the manager discards, destroyed only once its lists are whole again:
// an action's captures may call back into the manager from their destructors.
struct Discarded {
    std::vector<std::unique_ptr<Group>> groups;
    std::vector<Step> steps;
    void take(Stack& s) {
        for (auto& g : s) groups.push_back(std::move(g));
        s.clear();
    }
};

}  // namespace

struct UndoManager::Impl {
    UndoManager* self;
    RunLoop* runLoop;
    NotificationCenter* center;
    ObserverToken turnObserver;
    std::vector<std::string> modes{std::string(DefaultRunLoopMode)};

    // The back is the newest group, the next to be replayed; the front is the oldest and goes
    // first when the stack is trimmed.
    Stack undoStack, redoStack;
    // Redo groups a new change dropped, freed on the next turn of the run
    // loop: what they hold (the graphics of an undone Duplicate, say) goes
    // after the change is shown, not within it.
    std::vector<std::unique_ptr<Group>> droppedRedo;
    bool droppedRedoScheduled = false;
    // Lifetime marker for the closure queued on the run loop. The closure holds a weak reference,
    // so once Impl is destroyed the lock fails and the raw this is not touched.
    std::shared_ptr<char> alive = std::make_shared<char>();
    std::vector<std::unique_ptr<Group>> open;  // open[0] is the top-level group
    bool groupsByEvent = true;
    bool undoing = false;
    bool redoing = false;
    bool lastReplayChanged = false;
    int disableCount = 0;
    int levels = 0;

    void post(const char* name) { center->post(name, self); }

    void trim(Stack& s) {
        // Zero means no limit. With levels 3 and five groups, the two oldest leave from the front;
        // they are destroyed when gone goes out of scope, after the stack has its final size.
        if (levels <= 0) return;
        Discarded gone;
        while (s.size() > static_cast<std::size_t>(levels)) {
            gone.groups.push_back(std::move(s.front()));
            s.pop_front();
        }
    }

    void dropRedoLater() {
        for (auto& g : redoStack) droppedRedo.push_back(std::move(g));
        redoStack.clear();
        // One queued call frees whatever has gathered by then, so several drops before the next
        // turn share it.
        if (droppedRedoScheduled) return;
        droppedRedoScheduled = true;
        runLoop->performOnNextTurn([this, w = std::weak_ptr<char>(alive)] {
            if (w.lock()) freeDroppedRedo();
        });
    }

    void freeDroppedRedo() {
        // Cleared before anything is destroyed: a captured destructor that registers a change can
        // then drop more redo groups and queue a fresh call for them.
        droppedRedoScheduled = false;
        Discarded gone;
        gone.groups = std::move(droppedRedo);
        droppedRedo.clear();
    }

    // Looks at each level, since a group still open is not yet a step of its parent: open[0] can
    // be empty while open[1] already holds an action.
    bool openGroupHasContent() const {
        for (const auto& g : open)
            if (!g->empty()) return true;
        return false;
    }

    void beginGroup(bool automatic) {
        auto g = std::make_unique<Group>();
        g->automatic = automatic;
        // An automatic top-level group opens without a checkpoint; explicit and nested groups
        // announce one first, while the enclosing group is still the innermost.
        if (!open.empty() || !automatic) post(UndoManagerCheckpointNotification);
        open.push_back(std::move(g));
        post(UndoManagerDidOpenUndoGroupNotification);
    }

    void endGroup() {
        // Both notifications precede the pop, so an observer that flushes a pending edit here
        // still records it in the closing group.
        post(UndoManagerCheckpointNotification);
        post(UndoManagerWillCloseUndoGroupNotification);
        if (open.empty()) return;  // an observer closed it meanwhile
        auto g = std::move(open.back());
        open.pop_back();
        // A group without steps vanishes here, so an empty begin/end pair leaves no undo step
        // behind.
        if (!g->empty()) {
            if (!open.empty()) {
                Step s;
                s.group = std::move(g);
                open.back()->steps.push_back(std::move(s));
            } else {
                undoStack.push_back(std::move(g));
                trim(undoStack);
            }
        }
        post(UndoManagerDidCloseUndoGroupNotification);
    }

    // Undoes (or redoes) the last group of from, collecting the inverse actions
    // as one group on the other stack.
    void replay(bool isUndo) {
        Stack& from = isUndo ? undoStack : redoStack;
        Stack& to = isUndo ? redoStack : undoStack;
        if (from.empty()) return;
        post(UndoManagerCheckpointNotification);
        post(isUndo ? UndoManagerWillUndoChangeNotification : UndoManagerWillRedoChangeNotification);
        // An observer may record a change first (an editor ending its
        // editing): it is a step of its own, the one undone now, and leaves
        // nothing to redo.
        if (open.size() == 1 && open[0]->automatic) endGroup();
        // Matters for redo: a change recorded by an observer went through registerStep, which
        // emptied redoStack.
        if (from.empty()) return;
        // The group is owned locally while it runs, so an action that calls removeAllActions or
        // removeAllActionsWithTarget cannot destroy the closures being executed.
        auto g = std::move(from.back());
        from.pop_back();
        lastReplayChanged = g->changesDocument();

        auto collect = std::make_unique<Group>();
        collect->internal = true;
        collect->actionName = g->actionName;
        collect->viewStateOnly = !lastReplayChanged;
        // Pushed directly rather than through beginGroup, so no open notification is posted. Being
        // the innermost group, it receives what the actions register.
        open.push_back(std::move(collect));
        (isUndo ? undoing : redoing) = true;
        g->perform();
        // Posted while undoing or redoing is still set and the collecting group is open, so a
        // registration made by an observer joins the inverse and leaves the redo stack alone.
        post(UndoManagerWillEndReplayNotification);
        (isUndo ? undoing : redoing) = false;

        // Groups the actions opened and left open are closed into the collecting group.
        while (open.size() > 1 && !open.back()->internal) endGroup();
        auto inverse = std::move(open.back());
        open.pop_back();
        inverse->internal = false;
        // If the actions registered nothing, for instance because registration is disabled, the
        // other stack gains no group and the change cannot be replayed back.
        if (!inverse->empty()) {
            to.push_back(std::move(inverse));
            trim(to);
        }
        post(isUndo ? UndoManagerDidUndoChangeNotification : UndoManagerDidRedoChangeNotification);
    }
};

namespace {
// The managers alive now: a view that kept a manager's address asks here
// before it touches it (the document that owned it may have gone first).
struct LiveManagers {
    std::mutex lock;
    std::unordered_set<const UndoManager*> set;
};
LiveManagers& liveManagers() {
    static auto* live = new LiveManagers;  // never destroyed: managers may go at exit
    return *live;
}
}  // namespace

// Looks up the address without dereferencing it, so a pointer to a destroyed manager may be
// passed. Null answers false.
bool undoManagerIsAlive(const UndoManager* manager) {
    if (!manager) return false;
    LiveManagers& live = liveManagers();
    std::lock_guard guard(live.lock);
    return live.set.count(manager) != 0;
}

UndoManager::UndoManager(RunLoop* runLoop, NotificationCenter* center) : d_(std::make_unique<Impl>()) {
    {
        LiveManagers& live = liveManagers();
        std::lock_guard guard(live.lock);
        live.set.insert(this);
    }
    d_->self = this;
    d_->runLoop = runLoop ? runLoop : &RunLoop::main();
    d_->center = center ? center : &NotificationCenter::defaultCenter();
    d_->turnObserver = d_->runLoop->addTurnObserver(
        TurnPhase::TurnEnd,
        [this](std::string_view mode) {
            // RunLoopModes expands CommonModes, so a plain string comparison would not do. With
            // the default mode list, turns in EventTrackingRunLoopMode leave the group open, and
            // changes made during a drag gather into one undo step until a default-mode turn ends.
            for (const auto& m : d_->modes)
                if (RunLoopModes(std::string_view(m)).contains(mode)) {
                    endAutomaticGroupIfOpen();
                    return;
                }
        },
        // Before the display pass observers of the desktop layer.
        -100);
}

UndoManager::~UndoManager() {
    // Done before the lock is taken: a captured destructor may call undoManagerIsAlive, which
    // locks the same non-recursive mutex and would deadlock.
    d_->freeDroppedRedo();
    LiveManagers& live = liveManagers();
    std::lock_guard guard(live.lock);
    live.set.erase(this);
}

bool UndoManager::groupsByEvent() const { return d_->groupsByEvent; }
void UndoManager::setGroupsByEvent(bool on) { d_->groupsByEvent = on; }
int UndoManager::groupingLevel() const { return static_cast<int>(d_->open.size()); }

const std::vector<std::string>& UndoManager::runLoopModes() const { return d_->modes; }
void UndoManager::setRunLoopModes(std::vector<std::string> modes) { d_->modes = std::move(modes); }

void UndoManager::beginUndoGrouping() {
    // The explicit group is nested in an automatic one, so grouping by event still holds: two
    // begin/end pairs in one turn become two nested steps of a single undo group.
    if (d_->open.empty() && d_->groupsByEvent && !d_->undoing && !d_->redoing) d_->beginGroup(true);
    d_->beginGroup(false);
}

void UndoManager::endUndoGrouping() {
    if (d_->open.empty()) {
        logf("UndoManager: endUndoGrouping without a matching beginUndoGrouping; ignored");
        return;
    }
    // The innermost group is the one replay collects inverses in. An unbalanced call from an
    // action must not close it, as replay pops it itself.
    if (d_->open.back()->internal) {
        logf("UndoManager: endUndoGrouping inside an undo or redo closes no group of its own; ignored");
        return;
    }
    d_->endGroup();
}

void UndoManager::endAutomaticGroupIfOpen() {
    // An explicit group still open makes the size 2 or more and keeps the automatic group open
    // past the turn. During a replay open[0] is the internal group, so a nested turn leaves it
    // alone.
    if (d_->open.size() == 1 && d_->open[0]->automatic) d_->endGroup();
}

void UndoManager::registerUndo(const void* target, Action action) { registerStep(target, std::move(action), false); }

void UndoManager::registerViewStateUndo(const void* target, Action action) {
    registerStep(target, std::move(action), true);
}

void UndoManager::registerStep(const void* target, Action action, bool viewState) {
    if (d_->disableCount > 0) return;
    if (d_->open.empty()) {
        if (!d_->groupsByEvent) {
            logf("UndoManager: an undo action was registered outside any undo group; ignored");
            return;
        }
        d_->beginGroup(true);
        // An observer of the open notification may have closed the new group already, and
        // open.back() below needs one.
        if (d_->open.empty()) return;
    }
    // A new change makes the redo groups obsolete, view settings included. Registrations during a
    // replay are exempt, or undoing two groups in a row would lose the first redo group.
    if (!d_->undoing && !d_->redoing && !d_->redoStack.empty()) d_->dropRedoLater();
    Step s;
    s.target = target;
    s.action = std::move(action);
    s.viewState = viewState;
    d_->open.back()->steps.push_back(std::move(s));
}

void UndoManager::registerUndoFirstInGroup(const void* target, Action action, bool viewState) {
    if (d_->disableCount > 0 || d_->open.empty() || d_->undoing || d_->redoing) return;
    Step s;
    s.target = target;
    s.action = std::move(action);
    s.viewState = viewState;
    // The front of the outermost group runs last on undo: inserting A before B, C makes undo run
    // C, B, A. It opens no group, so without one the request is dropped.
    auto& steps = d_->open.front()->steps;
    steps.insert(steps.begin(), std::move(s));
}

bool UndoManager::openGroupHasContent() const { return d_->openGroupHasContent(); }

void UndoManager::disableUndoRegistration() { ++d_->disableCount; }

void UndoManager::enableUndoRegistration() {
    if (d_->disableCount == 0) {
        logf("UndoManager: enableUndoRegistration without a matching disableUndoRegistration; ignored");
        return;
    }
    --d_->disableCount;
}

bool UndoManager::isUndoRegistrationEnabled() const { return d_->disableCount == 0; }

void UndoManager::setActionName(std::string_view name) {
    if (!d_->open.empty()) {
        // While the open group has no content the name is ignored, so it does not rename the
        // previous undo step. During a replay the name lands on the collecting group, replacing
        // the one copied from the replayed group.
        if (d_->openGroupHasContent()) d_->open[0]->actionName = std::string(name);
        return;
    }
    if (!d_->undoStack.empty()) d_->undoStack.back()->actionName = std::string(name);
}

std::string UndoManager::undoActionName() const {
    if (!d_->open.empty() && !d_->undoing && !d_->redoing && d_->openGroupHasContent()) return d_->open[0]->actionName;
    return d_->undoStack.empty() ? std::string() : d_->undoStack.back()->actionName;
}

std::string UndoManager::redoActionName() const {
    return d_->redoStack.empty() ? std::string() : d_->redoStack.back()->actionName;
}

std::string UndoManager::undoMenuTitleForUndoActionName(std::string_view name) {
    return name.empty() ? std::string("Undo") : "Undo " + std::string(name);
}

std::string UndoManager::redoMenuTitleForUndoActionName(std::string_view name) {
    return name.empty() ? std::string("Redo") : "Redo " + std::string(name);
}

std::string UndoManager::undoMenuItemTitle() const { return undoMenuTitleForUndoActionName(undoActionName()); }
std::string UndoManager::redoMenuItemTitle() const { return redoMenuTitleForUndoActionName(redoActionName()); }

bool UndoManager::canUndo() const {
    if (!d_->undoStack.empty()) return true;
    // Content in a group still open counts, because undo() closes a single open group before
    // replaying.
    return !d_->undoing && !d_->redoing && d_->openGroupHasContent();
}

bool UndoManager::canRedo() const { return !d_->redoStack.empty(); }

void UndoManager::undo() {
    if (d_->undoing || d_->redoing) {
        logf("UndoManager: undo while undoing or redoing; ignored");
        return;
    }
    // Closes a lone open group even if it was begun explicitly, whereas redo closes only an
    // automatic one. With two or more levels open nothing is closed, and undoNestedGroup logs and
    // refuses.
    if (groupingLevel() == 1) d_->endGroup();
    undoNestedGroup();
}

void UndoManager::undoNestedGroup() {
    if (d_->undoing || d_->redoing) {
        logf("UndoManager: undo while undoing or redoing; ignored");
        return;
    }
    if (!d_->open.empty()) {
        logf("UndoManager: undo with %d undo groups still open; ignored", groupingLevel());
        return;
    }
    d_->replay(true);
}

void UndoManager::redo() {
    if (d_->undoing || d_->redoing) {
        logf("UndoManager: redo while undoing or redoing; ignored");
        return;
    }
    endAutomaticGroupIfOpen();
    if (!d_->open.empty()) {
        logf("UndoManager: redo with %d undo groups still open; ignored", groupingLevel());
        return;
    }
    d_->replay(false);
}

bool UndoManager::isUndoing() const { return d_->undoing; }
bool UndoManager::isRedoing() const { return d_->redoing; }
NotificationCenter& UndoManager::notificationCenter() const { return *d_->center; }

void UndoManager::removeAllActions() {
    // Declared first so it is destroyed last: the actions are released after the stacks, the open
    // groups and the disable count have reached their final state.
    Discarded gone;
    for (auto& g : d_->droppedRedo) gone.groups.push_back(std::move(g));
    d_->droppedRedo.clear();
    gone.take(d_->undoStack);
    gone.take(d_->redoStack);
    // Open groups stay open (their callers close them) but lose their actions.
    for (auto& g : d_->open) {
        for (auto& step : g->steps) gone.steps.push_back(std::move(step));
        g->steps.clear();
    }
    // Cancels outstanding disableUndoRegistration calls; an enableUndoRegistration that was to
    // match one of them then finds zero and is logged and ignored.
    d_->disableCount = 0;
}

void UndoManager::removeAllActionsWithTarget(const void* target) {
    Discarded gone;
    for (Stack* s : {&d_->undoStack, &d_->redoStack}) {
        Stack kept;
        for (auto& g : *s) {
            g->removeTarget(target, gone.steps);
            // Emptied groups leave the stack, otherwise canUndo or canRedo would answer true for a
            // step that does nothing.
            if (g->empty()) gone.groups.push_back(std::move(g));
            else kept.push_back(std::move(g));
        }
        s->swap(kept);
    }
    for (auto& g : d_->open) g->removeTarget(target, gone.steps);
    // A target going away takes its dropped redo actions with it now.
    for (auto& g : d_->droppedRedo) g->removeTarget(target, gone.steps);
}

int UndoManager::levelsOfUndo() const { return d_->levels; }

void UndoManager::setLevelsOfUndo(int levels) {
    // Negative values become 0, no limit. Lowering the limit trims both stacks at once, and
    // raising it later does not bring groups back.
    d_->levels = std::max(0, levels);
    d_->trim(d_->undoStack);
    d_->trim(d_->redoStack);
}

bool UndoManager::undoGroupChangesDocument() const {
    return !d_->undoStack.empty() && d_->undoStack.back()->changesDocument();
}
bool UndoManager::redoGroupChangesDocument() const {
    return !d_->redoStack.empty() && d_->redoStack.back()->changesDocument();
}
// Set before the replayed actions run, so they and the observers of the did-undo and did-redo
// notifications already see the value for the current replay. False until the first one.
bool UndoManager::lastUndoOrRedoChangedDocument() const { return d_->lastReplayChanged; }

std::size_t UndoManager::undoStackDepth() const { return d_->undoStack.size(); }
std::size_t UndoManager::redoStackDepth() const { return d_->redoStack.size(); }

}  // namespace fnd
