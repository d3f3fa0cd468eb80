// A step put first in the outermost open group runs last on undo; a group
// of view settings with it still changes no document.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/UndoManager.h"

using namespace fnd;

namespace {

struct UndoFirstInGroup : ::testing::Test {
    RunLoop loop{std::make_shared<ManualClock>()};
    NotificationCenter center;
    UndoManager um{&loop, &center};
    std::vector<std::string> ran;
    // With grouping by event off, a group exists only between explicit begin and end calls, so
    // each test decides exactly what is open.
    UndoFirstInGroup() { um.setGroupsByEvent(false); }
};

TEST_F(UndoFirstInGroup, RunsLastOnUndoAndLeavesAnEmptyGroupEmpty) {
    um.beginUndoGrouping();
    um.registerUndoFirstInGroup(this, [&] { ran.push_back("first"); });  // nothing in the group yet
    EXPECT_TRUE(um.openGroupHasContent());
    um.endUndoGrouping();
    ASSERT_EQ(um.undoStackDepth(), 1u);
    // Clears the first scenario so that the second starts with an empty stack.
    um.removeAllActions();
    um.beginUndoGrouping();
    EXPECT_FALSE(um.openGroupHasContent());
    um.registerUndo(this, [&] { ran.push_back("a"); });
    um.beginUndoGrouping();
    um.registerUndo(this, [&] { ran.push_back("nested"); });
    // Undo runs actions in reverse, so the front of the outermost group comes last: "nested", "a",
    // "first". Placed in the nested group instead, it would run before "a".
    um.registerUndoFirstInGroup(this, [&] { ran.push_back("first"); });  // into the outermost group
    um.endUndoGrouping();
    um.endUndoGrouping();
    um.undo();
    EXPECT_EQ(ran, (std::vector<std::string>{"nested", "a", "first"}));
}

TEST_F(UndoFirstInGroup, IgnoredWithNoGroupOpenOrRegistrationDisabled) {
    // With no group open the call is dropped; it doesn't open one for itself.
    um.registerUndoFirstInGroup(this, [&] { ran.push_back("x"); });
    EXPECT_EQ(um.undoStackDepth(), 0u);
    um.beginUndoGrouping();
    um.disableUndoRegistration();
    um.registerUndoFirstInGroup(this, [&] { ran.push_back("x"); });
    um.enableUndoRegistration();
    EXPECT_FALSE(um.openGroupHasContent());
    um.endUndoGrouping();
    // Closing a group that stayed empty adds no entry to the undo stack.
    EXPECT_EQ(um.undoStackDepth(), 0u);
}

TEST_F(UndoFirstInGroup, AViewSettingStepKeepsAGroupOfViewSettingsFromChangingTheDocument) {
    um.beginUndoGrouping();
    um.registerViewStateUndo(this, [] {});
    // The `true` marks the step as a view setting. Without it, as in the second group, the step
    // counts as a document change, and one such step is enough for the whole group.
    um.registerUndoFirstInGroup(this, [] {}, true);
    um.endUndoGrouping();
    EXPECT_FALSE(um.undoGroupChangesDocument());
    um.beginUndoGrouping();
    um.registerViewStateUndo(this, [] {});
    um.registerUndoFirstInGroup(this, [] {});
    um.endUndoGrouping();
    // The answer concerns the newest group, so it flips although the first group is still below
    // it.
    EXPECT_TRUE(um.undoGroupChangesDocument());
}

}  // namespace
