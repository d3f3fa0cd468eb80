// The diagramming tool's modifier table: the relation a click adds and the
// cursor shown. (Its clicks in a whole window, through the real sidebar, are
// tested with the window in tests/control.subproj.)

#include <gtest/gtest.h>

#include "gadgets.subproj/ZDDiagramTool.h"
#include "kit/Event.h"

namespace {

namespace F = kit::EventModifierFlags;
using R = ZDDiagramTool::Relation;
using C = ZDDiagramTool::CursorKind;

TEST(DiagramTool, ModifierKeysChooseTheRelationAndTheCursor) {
    struct Case {
        unsigned flags;
        R relation;
        C cursorSelected;
    };
    // The rows cover all eight combinations of Shift, Option and Command. Command does more than
    // change the cursor: Command-Option gives Child where Option alone gives Sibling, yet adding
    // Shift to the pair brings Spouse back.
    const Case cases[] = {
        {0, R::Child, C::Child},
        {F::Shift, R::Parent, C::Parent},
        {F::Option, R::Sibling, C::Sibling},
        {F::Option | F::Shift, R::Spouse, C::Sibling},
        {F::Command, R::Child, C::Solo},
        {F::Command | F::Shift, R::Parent, C::Solo},
        {F::Command | F::Option, R::Child, C::Solo},
        {F::Command | F::Option | F::Shift, R::Spouse, C::Solo},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZDDiagramTool::relationForFlags(c.flags), c.relation) << c.flags;
        EXPECT_EQ(ZDDiagramTool::cursorKindForFlags(c.flags, true), c.cursorSelected) << c.flags;
        // With nothing selected there is no topic to relate to, so the cursor is Solo whatever
        // keys are held.
        EXPECT_EQ(ZDDiagramTool::cursorKindForFlags(c.flags, false), C::Solo) << c.flags;
    }
}

}  // namespace
