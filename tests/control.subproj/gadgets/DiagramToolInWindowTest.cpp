// The diagramming tool in a document window: a click off a graphic grows a
// child, a sibling with Option, each one undo step. The graphics and their
// lines are the window's canvas sidebar's, so this needs a whole window.

#include "tests/control.subproj/canvas/CanvasInteractionSupport.h"

#include <cmath>

#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "foundation/UndoManager.h"
#include "gadgets.subproj/ZDDiagramTool.h"

using namespace controltest;
using namespace interactiontest;

namespace {

namespace F = kit::EventModifierFlags;

using Tools = InteractionTest;

TEST_F(Tools, TheDiagrammingToolGrowsChildrenParentsAndSiblingsAsOneStepEach) {
    auto root = addBox(canvas, 100, 100);
    modes()->switchToTool(modes()->toolWithLabel("Diagramming"), true);
    click({120, 120});  // a click on a graphic only selects it
    ASSERT_TRUE(sel->graphicIsSelected(root.get()));
    const std::size_t before = canvas->allGraphics().size();
    undo->removeAllActions();
    click({125, 300});
    ASSERT_EQ(canvas->allGraphics().size(), before + 2);  // the child and its line
    auto child = sel->selectedGraphics().front();
    // Centred on the click, its origin rounded down to whole units and snapped.
    const draw::Rect cb = child->geometricBounds();
    EXPECT_EQ(cb.origin,
              gv->nearestInterestingPoint({std::floor(125 - cb.width() / 2), std::floor(300 - cb.height() / 2)}));
    LineGraphic* line = nullptr;
    for (Graphic* g : canvas->allGraphics())
        if (auto* l = dynamic_cast<LineGraphic*>(g)) line = l;
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->tailGraphic(), root.get());
    EXPECT_EQ(line->headGraphic(), child.get());
    EXPECT_EQ(undo->undoActionName(), "Create");
    // A sibling hangs from the same parent.
    click({300, 300}, F::Option);
    auto sibling = sel->selectedGraphics().front();
    bool fromRoot = false;
    for (Graphic* g : canvas->allGraphics())
        if (auto* l = dynamic_cast<LineGraphic*>(g); l && l->headGraphic() == sibling.get()) fromRoot = l->tailGraphic() == root.get();
    EXPECT_TRUE(fromRoot);
    undo->undo();
    undo->undo();
    EXPECT_EQ(canvas->allGraphics().size(), before);
    EXPECT_EQ(ZDDiagramTool::cursorKindForFlags(F::Shift, true), ZDDiagramTool::CursorKind::Parent);
    EXPECT_EQ(ZDDiagramTool::cursorKindForFlags(F::Shift | F::Option, true), ZDDiagramTool::CursorKind::Sibling);
    EXPECT_EQ(ZDDiagramTool::cursorKindForFlags(F::Command, true), ZDDiagramTool::CursorKind::Solo);
    EXPECT_EQ(ZDDiagramTool::cursorKindForFlags(0, false), ZDDiagramTool::CursorKind::Solo);
}

}  // namespace
