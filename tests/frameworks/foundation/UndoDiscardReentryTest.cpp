// Undo actions whose captured objects call back into the manager while they
// are discarded (as a text view's destructor drops its own actions).

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/UndoManager.h"

using namespace fnd;

namespace {

// Targets are told apart by address; the values are unused.
int self, other;

// What the destructor of a captured object does to the manager.
enum class Reentry { RemovesItsOwnTarget, RemovesAnotherTarget, RegistersOne, ClearsAll };
// How the manager comes to discard the action.
enum class Discard { RemoveAll, RemoveTarget, NewChangeDropsRedo, LevelsTrim };

// `name` becomes the suffix of the generated test name, so it must be unique and made of letters,
// digits or underscores.
struct Case {
    const char* name;
    Reentry reentry;
    Discard discard;
};

// Runs `fn` when destroyed. The check for an empty function matters because calling one throws,
// and an exception leaving a destructor ends the program. It's held through a `shared_ptr`, since
// each copy of the struct would run `fn` again.
struct OnDestroy {
    std::function<void()> fn;
    ~OnDestroy() {
        if (fn) fn();
    }
};

struct Fixture : ::testing::TestWithParam<Case> {
    // The loop and the center come before `um`, which receives pointers to them, so the manager is
    // destroyed first.
    RunLoop loop{std::make_shared<ManualClock>()};
    NotificationCenter center;
    UndoManager um{&loop, &center};
    int runs = 0;

    // Running a turn ends the event and closes the group that the manager opened for it. Without
    // this, successive changes would gather in one group.
    void endEvent() { loop.processPending(DefaultRunLoopMode); }

    // One closed group per call, each with two actions on `self` and one on `other`.
    void changeWithCallbackInside(Reentry r) {
        auto hook = std::make_shared<OnDestroy>();
        hook->fn = [this, r] {
            switch (r) {
                case Reentry::RemovesItsOwnTarget: um.removeAllActionsWithTarget(&self); break;
                case Reentry::RemovesAnotherTarget: um.removeAllActionsWithTarget(&other); break;
                case Reentry::RegistersOne: um.registerUndo(&other, [this] { ++runs; }); break;
                case Reentry::ClearsAll: um.removeAllActions(); break;
            }
        };
        um.registerUndo(&self, [this, hook] { ++runs; });
        // Leaves the action's closure as the owner of the hook, so the callback runs when the
        // manager destroys that action.
        hook.reset();
        um.registerUndo(&self, [this] { ++runs; });
        um.registerUndo(&other, [this] { ++runs; });
        endEvent();
    }
};

}  // namespace

TEST_P(Fixture, ADiscardedActionMayCallBackIntoTheManagerFromItsDestructor) {
    const Case& c = GetParam();
    // With four groups, a discard has other groups around it that the callback can alter at the
    // same moment.
    for (int i = 0; i < 4; ++i) changeWithCallbackInside(c.reentry);
    switch (c.discard) {
        case Discard::RemoveAll: um.removeAllActions(); break;
        case Discard::RemoveTarget: um.removeAllActionsWithTarget(&self); break;
        case Discard::NewChangeDropsRedo:
            // Undoing takes the four groups off the undo stack. The registration that follows is
            // made outside an undo, so it counts as a new change, and `endEvent` closes its group.
            for (int i = 0; i < 4; ++i) um.undo();
            um.registerUndo(&other, [this] { ++runs; });
            endEvent();
            break;
        // A limit of 1 leaves room for one of the four groups, so the older ones have to go.
        case Discard::LevelsTrim: um.setLevelsOfUndo(1); break;
    }
    // The manager stays whole: everything left can be undone and redone.
    int groups = 0;
    // The number of groups left differs from case to case, so the loop counts up to a cap instead
    // of expecting an exact figure. The cap also ends the test if a damaged stack keeps reporting
    // something to undo.
    while (um.canUndo() && groups < 20) {
        um.undo();
        ++groups;
    }
    EXPECT_LT(groups, 20);
    // A registration made from a destructor may open a group; level 0 shows that none was left
    // open.
    EXPECT_EQ(0, um.groupingLevel());
    while (um.canRedo()) um.redo();
    EXPECT_FALSE(um.canRedo());
}

// Pairs each of the four reentry kinds with each of the four ways to discard, 16 cases in total.
// The generator at the end uses the case's own name in place of an index, so a failure names its
// combination.
INSTANTIATE_TEST_SUITE_P(
    Undo, Fixture,
    ::testing::Values(Case{"OwnTargetOnRemoveAll", Reentry::RemovesItsOwnTarget, Discard::RemoveAll},
                      Case{"OwnTargetOnRemoveTarget", Reentry::RemovesItsOwnTarget, Discard::RemoveTarget},
                      Case{"OwnTargetOnRedoDropped", Reentry::RemovesItsOwnTarget, Discard::NewChangeDropsRedo},
                      Case{"OwnTargetOnTrim", Reentry::RemovesItsOwnTarget, Discard::LevelsTrim},
                      Case{"OtherTargetOnRemoveAll", Reentry::RemovesAnotherTarget, Discard::RemoveAll},
                      Case{"OtherTargetOnRemoveTarget", Reentry::RemovesAnotherTarget, Discard::RemoveTarget},
                      Case{"OtherTargetOnRedoDropped", Reentry::RemovesAnotherTarget, Discard::NewChangeDropsRedo},
                      Case{"OtherTargetOnTrim", Reentry::RemovesAnotherTarget, Discard::LevelsTrim},
                      Case{"RegistersOnRemoveAll", Reentry::RegistersOne, Discard::RemoveAll},
                      Case{"RegistersOnRemoveTarget", Reentry::RegistersOne, Discard::RemoveTarget},
                      Case{"RegistersOnRedoDropped", Reentry::RegistersOne, Discard::NewChangeDropsRedo},
                      Case{"RegistersOnTrim", Reentry::RegistersOne, Discard::LevelsTrim},
                      Case{"ClearsAllOnRemoveAll", Reentry::ClearsAll, Discard::RemoveAll},
                      Case{"ClearsAllOnRemoveTarget", Reentry::ClearsAll, Discard::RemoveTarget},
                      Case{"ClearsAllOnRedoDropped", Reentry::ClearsAll, Discard::NewChangeDropsRedo},
                      Case{"ClearsAllOnTrim", Reentry::ClearsAll, Discard::LevelsTrim}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
