/*
 * Drives an undo manager by hand through a run loop with a manual clock and checks its stacks,
 * names, notifications and logged refusals. The setters of the small model types register their
 * own inverse, so replaying an action calls the setter again, and that registers the opposite
 * action on the other stack. The first registration of an event opens a group by itself, and
 * endEvent() stands for the end of the turn that closes it. Changes meant to be undone separately
 * therefore need an endEvent() between them. Where a refusal is expected, the log capture is set
 * up before the refused call.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/UndoManager.h"
#include "foundation/UndoManagerReplay.h"

using namespace fnd;

namespace {

// A value with undoable setters, the way model objects use the undo manager.
struct Counter {
    UndoManager* um;
    int value = 0;
    void set(int v) {
        // The old value is read before the assignment and captured by copy. Going from 0 to 1
        // registers set(0); undoing calls set(0), which finds 1 and registers set(1) as the redo.
        int old = value;
        um->registerUndo(this, [this, old] { set(old); });
        value = v;
    }
};

// The order of the members matters: the manager is given the addresses of the loop and the center,
// so they are built before it and destroyed after it.
struct UndoFixture : ::testing::Test {
    RunLoop loop{std::make_shared<ManualClock>()};
    NotificationCenter center;
    UndoManager um{&loop, &center};
    Counter c{&um};

    // Ends the current event: the run loop closes the automatic group.
    void endEvent() { loop.processPending(DefaultRunLoopMode); }
};

}  // namespace

TEST_F(UndoFixture, EventGroupCollectsEveryChangeOfOneEvent) {
    c.set(1);
    EXPECT_EQ(um.groupingLevel(), 1);  // opened automatically
    c.set(2);
    endEvent();
    EXPECT_EQ(um.groupingLevel(), 0);
    c.set(3);
    endEvent();
    EXPECT_EQ(um.undoStackDepth(), 2u);

    // The stack holds {back to 0, back to 1} and {back to 2}. The first undo takes 3 to 2, the
    // second runs both actions of the older group and passes through 1 to 0.
    um.undo();
    EXPECT_EQ(c.value, 2);
    um.undo();
    EXPECT_EQ(c.value, 0);
    EXPECT_FALSE(um.canUndo());
    um.redo();
    EXPECT_EQ(c.value, 2);
    um.redo();
    EXPECT_EQ(c.value, 3);
    EXPECT_FALSE(um.canRedo());
}

TEST_F(UndoFixture, UndoClosesTheOpenEventGroupFirst) {
    c.set(5);
    c.set(6);
    EXPECT_TRUE(um.canUndo());
    // No endEvent() came before this, so the group is still open. Undo has to close it itself, or
    // there would be no finished group to replay.
    um.undo();
    EXPECT_EQ(c.value, 0);
    EXPECT_EQ(um.groupingLevel(), 0);
    EXPECT_TRUE(um.canRedo());
}

TEST_F(UndoFixture, TrackingTurnsDoNotCloseTheEventGroup) {
    c.set(1);
    // Only the mode differs from endEvent(). If this pass closed the group, one drag would leave
    // several undo steps.
    loop.processPending(EventTrackingRunLoopMode);  // a drag's tracking loop
    c.set(2);
    loop.processPending(EventTrackingRunLoopMode);
    EXPECT_EQ(um.groupingLevel(), 1);
    endEvent();
    EXPECT_EQ(um.undoStackDepth(), 1u);
    um.undo();
    EXPECT_EQ(c.value, 0);
}

TEST_F(UndoFixture, ExplicitGroupsNestInsideTheEventGroup) {
    um.beginUndoGrouping();
    // Two levels after one call: the event group was opened first and the explicit group sits
    // inside it.
    EXPECT_EQ(um.groupingLevel(), 2);
    c.set(1);
    um.beginUndoGrouping();
    c.set(2);
    um.endUndoGrouping();
    um.endUndoGrouping();
    EXPECT_EQ(um.groupingLevel(), 1);
    // Both explicit groups are closed by now, so the name goes to the event group that contains
    // them, which is the one the menu titles show.
    um.setActionName("Group");
    endEvent();
    EXPECT_EQ(um.undoStackDepth(), 1u);
    EXPECT_EQ(um.undoMenuItemTitle(), "Undo Group");
    um.undo();
    EXPECT_EQ(c.value, 0);
    EXPECT_EQ(um.redoMenuItemTitle(), "Redo Group");
}

TEST_F(UndoFixture, WithoutGroupingByEventRegistrationNeedsAGroup) {
    um.setGroupsByEvent(false);
    LogCapture log;
    // The registration is refused and logged, but the setter still assigns, so the value is 1 from
    // here on. That is why the undo at the end of the test returns to 1 and not to 0.
    c.set(1);
    EXPECT_FALSE(um.canUndo());
    EXPECT_EQ(log.lines().size(), 1u);

    um.beginUndoGrouping();
    EXPECT_EQ(um.groupingLevel(), 1);
    c.set(2);
    endEvent();  // an explicit group is not the run loop's to close
    EXPECT_EQ(um.groupingLevel(), 1);
    um.endUndoGrouping();
    um.setActionName("Two");  // names the group on top of the stack
    EXPECT_EQ(um.undoActionName(), "Two");
    um.undo();
    EXPECT_EQ(c.value, 1);
}

TEST_F(UndoFixture, ActionNameIsIgnoredWhileNothingIsRegistered) {
    um.setGroupsByEvent(false);
    um.beginUndoGrouping();
    // The group is open but has no action yet, so the name is dropped instead of being kept for
    // the change that follows.
    um.setActionName("Nothing");
    c.set(1);
    EXPECT_EQ(um.undoActionName(), "");
    um.setActionName("Move");
    um.endUndoGrouping();
    EXPECT_EQ(um.undoActionName(), "Move");
    EXPECT_EQ(um.undoMenuItemTitle(), "Undo Move");

    // An empty group that stayed on the stack would hide "Move" and give the user an undo step
    // that does nothing.
    um.beginUndoGrouping();
    um.endUndoGrouping();  // empty: discarded
    EXPECT_EQ(um.undoStackDepth(), 1u);
    EXPECT_EQ(um.undoActionName(), "Move");
}

TEST_F(UndoFixture, TitlesWithoutNames) {
    EXPECT_EQ(um.undoMenuItemTitle(), "Undo");
    EXPECT_EQ(um.redoMenuItemTitle(), "Redo");
    c.set(1);
    endEvent();
    EXPECT_EQ(um.undoMenuItemTitle(), "Undo");
}

TEST_F(UndoFixture, RegistrationDuringUndoGoesToRedoAndKeepsTheName) {
    bool sawUndoing = false, sawRedoing = false;
    um.registerUndo(&c, [&] {
        sawUndoing = um.isUndoing() && !um.isRedoing();
        // Inverse registered while undoing: becomes the redo action.
        um.registerUndo(&c, [&] { sawRedoing = um.isRedoing() && !um.isUndoing(); });
    });
    // The outer action has not run yet, so the name belongs to the undo group. The replay must
    // carry it over to the redo group, as nothing sets it again.
    um.setActionName("Paste");
    endEvent();
    um.undo();
    EXPECT_TRUE(sawUndoing);
    EXPECT_FALSE(um.isUndoing());
    EXPECT_EQ(um.redoActionName(), "Paste");
    EXPECT_EQ(um.redoStackDepth(), 1u);
    um.redo();
    EXPECT_TRUE(sawRedoing);
    EXPECT_FALSE(um.isRedoing());
    EXPECT_EQ(um.undoStackDepth(), 0u);  // the redo action registered nothing
}

TEST_F(UndoFixture, ActionsOfAGroupUndoInReverseOrder) {
    std::vector<int> order;
    // The three actions share one open group. They replay from last to first because an inverse
    // expects the state that existed right after its own change.
    for (int i = 0; i < 3; ++i) um.registerUndo(&c, [&order, i] { order.push_back(i); });
    um.undo();
    EXPECT_EQ(order, (std::vector<int>{2, 1, 0}));
}

TEST_F(UndoFixture, NewChangeClearsRedo) {
    c.set(1);
    endEvent();
    um.undo();
    EXPECT_TRUE(um.canRedo());
    // The redo goes as soon as the change is registered; no endEvent() is needed for it.
    c.set(7);
    EXPECT_FALSE(um.canRedo());
}

// A redo dropped by a new change is gone at once (nothing to redo) and what
// its actions hold is freed after the turn, or sooner when its target goes,
// when everything is removed, or with the manager.
TEST(UndoDroppedRedo, IsFreedAfterTheTurnOrWhenItsTargetOrTheManagerGoes) {
    // The four ways by which a dropped redo may let go of what its actions hold.
    enum class Then { NextTurn, TargetRemoved, AllRemoved, ManagerGone };
    const struct {
        const char* name;
        Then then;
    } cases[] = {{"next turn", Then::NextTurn},
                 {"target removed", Then::TargetRemoved},
                 {"all removed", Then::AllRemoved},
                 {"manager gone", Then::ManagerGone}};
    for (const auto& c : cases) {
        RunLoop loop{std::make_shared<ManualClock>()};
        NotificationCenter center;
        // Held by pointer so that one case can destroy the manager while the loop and the center
        // live on.
        auto um = std::make_unique<UndoManager>(&loop, &center);
        // Each replay registers its inverse, holding the same object.
        struct Holder {
            UndoManager* um;
            void change(const std::shared_ptr<int>& held) {
                um->registerUndo(this, [this, held] { change(held); });
            }
        } target{um.get()};
        int other = 0;
        auto held = std::make_shared<int>(1);
        std::weak_ptr<int> watch = held;
        target.change(held);
        // From here on only registered actions own the integer, so the weak pointer expires
        // exactly when the last of them is freed.
        held.reset();
        loop.processPending(DefaultRunLoopMode);
        um->undo();
        ASSERT_FALSE(watch.expired()) << c.name;  // the redo keeps what the undo kept
        // The new change has a different target, so removing the actions of the first target must
        // leave it in place.
        um->registerUndo(&other, [] {});
        EXPECT_FALSE(um->canRedo()) << c.name;
        switch (c.then) {
            case Then::NextTurn: loop.processPending(DefaultRunLoopMode); break;
            case Then::TargetRemoved: um->removeAllActionsWithTarget(&target); break;
            case Then::AllRemoved: um->removeAllActions(); break;
            case Then::ManagerGone: um.reset(); break;
        }
        EXPECT_TRUE(watch.expired()) << c.name;
        // Two cases have no new change left to look for: one removed every action, the other has
        // no manager any more.
        if (um && c.then != Then::AllRemoved) {
            loop.processPending(DefaultRunLoopMode);
            EXPECT_TRUE(um->canUndo()) << c.name << ": the new change stays";
        }
    }
}

TEST_F(UndoFixture, DisableRegistrationNests) {
    // Disabling is counted: after two calls the first enable still leaves registration off, so the
    // change to 2 goes unrecorded like the change to 1.
    um.disableUndoRegistration();
    um.disableUndoRegistration();
    c.set(1);
    um.enableUndoRegistration();
    EXPECT_FALSE(um.isUndoRegistrationEnabled());
    c.set(2);
    um.enableUndoRegistration();
    EXPECT_TRUE(um.isUndoRegistrationEnabled());
    EXPECT_FALSE(um.canUndo());
    EXPECT_EQ(um.groupingLevel(), 0);  // nothing registered, no group opened
    LogCapture log;
    um.enableUndoRegistration();  // unbalanced: logged, stays enabled
    EXPECT_TRUE(um.isUndoRegistrationEnabled());
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(UndoFixture, LevelsLimitDropsTheOldestGroups) {
    um.setLevelsOfUndo(2);
    // The four groups would restore 0, 1, 2 and 3. With a limit of 2 those restoring 2 and 3
    // remain, so two undos go from 4 to 3 and then to 2.
    for (int v = 1; v <= 4; ++v) {
        c.set(v);
        endEvent();
    }
    EXPECT_EQ(um.undoStackDepth(), 2u);
    um.undo();
    um.undo();
    EXPECT_EQ(c.value, 2);
    EXPECT_FALSE(um.canUndo());
    // Lowering the limit also trims the redo stack, which held two groups after the undos above.
    um.setLevelsOfUndo(1);
    EXPECT_EQ(um.redoStackDepth(), 1u);
}

TEST_F(UndoFixture, RemoveActionsWithTargetDropsEmptiedGroups) {
    Counter other{&um};
    c.set(1);
    other.set(1);
    endEvent();
    other.set(2);
    endEvent();
    // The first group also holds an action of c and survives with that alone. The second held
    // nothing but actions of the removed target, so it leaves the stack instead of becoming an
    // empty undo step.
    um.removeAllActionsWithTarget(&other);
    EXPECT_EQ(um.undoStackDepth(), 1u);
    um.undo();
    EXPECT_EQ(c.value, 0);
    EXPECT_EQ(other.value, 2);

    c.set(3);
    um.removeAllActions();
    EXPECT_FALSE(um.canUndo());
    EXPECT_FALSE(um.canRedo());
}

TEST_F(UndoFixture, UndoWithAnExplicitGroupOpenIsRefused) {
    um.beginUndoGrouping();
    c.set(1);
    LogCapture log;
    // Undo closes an event group by itself but not one that a caller opened, since more changes
    // may still belong to it. Once the explicit group has ended, the same call works.
    um.undo();
    EXPECT_EQ(c.value, 1);
    EXPECT_EQ(log.lines().size(), 1u);
    um.endUndoGrouping();
    um.undo();
    EXPECT_EQ(c.value, 0);
}

TEST_F(UndoFixture, UnbalancedEndIsIgnored) {
    LogCapture log;
    um.endUndoGrouping();
    EXPECT_EQ(um.groupingLevel(), 0);
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(UndoFixture, NotificationsInOrderWithTheManagerAsObject) {
    std::vector<std::string> names;
    std::vector<int> levels;
    // The empty name matches the notifications of every name sent with this manager as object. The
    // level is noted at delivery: still 1 when the group is about to close, 0 once it has.
    auto t = center.addObserver("", &um, [&](const Notification& n) {
        names.push_back(n.name);
        levels.push_back(um.groupingLevel());
    });
    c.set(1);
    endEvent();
    EXPECT_EQ(names, (std::vector<std::string>{UndoManagerDidOpenUndoGroupNotification,
                                               UndoManagerCheckpointNotification,
                                               UndoManagerWillCloseUndoGroupNotification,
                                               UndoManagerDidCloseUndoGroupNotification}));
    EXPECT_EQ(levels, (std::vector<int>{1, 1, 1, 0}));
    names.clear();
    // The end of the replay is told while the manager still reports it.
    std::vector<bool> replaying;
    auto ending = center.addObserver(UndoManagerWillEndReplayNotification, &um, [&](const Notification&) {
        replaying.push_back(um.isUndoing() || um.isRedoing());
    });
    // The replay registers a redo action, yet no opening or closing of a group is announced; the
    // list would otherwise be longer.
    um.undo();
    EXPECT_EQ(names, (std::vector<std::string>{UndoManagerCheckpointNotification,
                                               UndoManagerWillUndoChangeNotification,
                                               UndoManagerWillEndReplayNotification,
                                               UndoManagerDidUndoChangeNotification}));
    names.clear();
    um.redo();
    EXPECT_EQ(names, (std::vector<std::string>{UndoManagerCheckpointNotification,
                                               UndoManagerWillRedoChangeNotification,
                                               UndoManagerWillEndReplayNotification,
                                               UndoManagerDidRedoChangeNotification}));
    EXPECT_EQ(replaying, (std::vector<bool>{true, true}));
}

// Observers that bracket each outermost group with their own actions (as the
// canvas view does with its selection restorers) register into that group.
TEST_F(UndoFixture, ObserversRegisterIntoTheOpeningAndClosingGroup) {
    std::vector<std::string> ran;
    auto opened = center.addObserver(UndoManagerDidOpenUndoGroupNotification, &um, [&](const Notification&) {
        // The level test limits this to the outermost group. Registering here comes before the
        // action that caused the group to open, so "initial" is recorded first and replayed last.
        if (um.groupingLevel() == 1) um.registerUndo(this, [&] { ran.push_back("initial"); });
    });
    auto closing = center.addObserver(UndoManagerWillCloseUndoGroupNotification, &um, [&](const Notification&) {
        // The group is still open at this point, so "final" becomes its last action and the first
        // to be replayed. Had it closed already, the registration would have landed in a separate
        // group.
        if (um.groupingLevel() == 1) um.registerUndo(this, [&] { ran.push_back("final"); });
    });
    um.registerUndo(&c, [&] { ran.push_back("change"); });
    endEvent();
    EXPECT_EQ(um.undoStackDepth(), 1u);
    um.undo();
    EXPECT_EQ(ran, (std::vector<std::string>{"final", "change", "initial"}));
}

TEST_F(UndoFixture, UndoNestedGroupNeedsNoOpenGroup) {
    c.set(1);
    endEvent();
    c.set(2);
    endEvent();
    um.undoNestedGroup();
    EXPECT_EQ(c.value, 1);
    // Unlike undo(), undoNestedGroup() does not close an open event group first; it refuses, logs
    // one line and leaves the value at 9.
    c.set(9);  // opens the event group
    LogCapture log;
    um.undoNestedGroup();
    EXPECT_EQ(c.value, 9);
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(UndoFixture, DestroyedManagerLeavesTheRunLoopUsable) {
    {
        UndoManager temporary(&loop, &center);
        // Opens an event group that the loop is due to close, and the manager is destroyed before
        // that happens. The next pass of the loop must no longer reach it.
        temporary.registerUndo(this, [] {});
    }
    EXPECT_NO_FATAL_FAILURE(endEvent());
}

namespace {

// A view setting (rulers shown) whose switch is undoable but edits nothing.
struct ViewSetting {
    UndoManager* um;
    bool on = false;
    void set(bool v) {
        bool old = on;
        // The replay calls set() again and so registers through this same call, which keeps the
        // redo a view change as well. A plain registerUndo() would make it count as an edit.
        um->registerViewStateUndo(this, [this, old] { set(old); });
        on = v;
    }
};

}  // namespace

TEST_F(UndoFixture, GroupsOfViewSettingsAloneDoNotChangeTheDocument) {
    ViewSetting rulers{&um};
    EXPECT_FALSE(um.undoGroupChangesDocument());  // empty stack
    rulers.set(true);
    endEvent();
    EXPECT_FALSE(um.undoGroupChangesDocument());
    // A group with a real change besides a view setting changes the document.
    rulers.set(false);
    c.set(4);
    endEvent();
    EXPECT_TRUE(um.undoGroupChangesDocument());

    // Takes back the mixed group, so the rulers are shown again and the redo counts as an edit.
    // The next undo reaches the older group, which holds the ruler switch alone.
    um.undo();
    EXPECT_TRUE(um.lastUndoOrRedoChangedDocument());
    EXPECT_TRUE(um.redoGroupChangesDocument());
    um.undo();
    EXPECT_FALSE(um.lastUndoOrRedoChangedDocument());
    EXPECT_FALSE(rulers.on);
    // The redo of a view-only group stays view-only.
    EXPECT_FALSE(um.redoGroupChangesDocument());
    um.redo();
    EXPECT_FALSE(um.lastUndoOrRedoChangedDocument());
    EXPECT_TRUE(rulers.on);
    EXPECT_FALSE(um.undoGroupChangesDocument());
}

TEST_F(UndoFixture, ANestedGroupWithARealChangeMakesItsParentChangeTheDocument) {
    ViewSetting rulers{&um};
    rulers.set(true);
    // The event group's own action is a view change and the edit lies one level down, so the
    // answer for the group on the stack has to take in its nested groups.
    um.beginUndoGrouping();
    c.set(9);
    um.endUndoGrouping();
    endEvent();
    EXPECT_TRUE(um.undoGroupChangesDocument());
}
