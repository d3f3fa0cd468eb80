// What the window's tool modes offer the inspectors: an inspecting current
// tool's prototypes, nothing otherwise; the view model shows them while
// nothing is selected.

#include "tests/control.subproj/canvas/CanvasInteractionSupport.h"

#include "DravelShapes/ZDSelection.h"
#include "control.subproj/core/ZDShownObjectSet.h"
#include "gadgets.subproj/ZDModeController.h"
#include "gadgets.subproj/ZDTool.h"

using namespace interactiontest;

namespace {

using ModeInspectedObjects = InteractionTest;

TEST_F(ModeInspectedObjects, OnlyAnInspectingCurrentToolOffersItsGraphics) {
    ZDTool* shape = modes()->toolWithLabel("Shape");
    ASSERT_NE(shape, nullptr);
    const bool wasInspecting = shape->isInspecting();
    modes()->setCurrentTool(shape, true);

    shape->setInspectTool(false);
    ZDShownObjectSet none;
    modes()->addInspectedObjects(none);
    EXPECT_EQ(none.count(), 0u);

    shape->setInspectTool(true);
    ZDShownObjectSet offered;
    modes()->addInspectedObjects(offered);
    ASSERT_FALSE(shape->inspectableGraphics().empty());
    EXPECT_EQ(offered.graphics(), shape->inspectableGraphics());
    sel->clearSelection();
    EXPECT_EQ(wc->viewModel()->inspectableGraphics(), shape->inspectableGraphics());

    // Another tool current: the shape tool's prototypes are no longer offered.
    modes()->switchToSelectionMode();
    ZDShownObjectSet afterwards;
    modes()->addInspectedObjects(afterwards);
    ASSERT_FALSE(modes()->currentTool()->isInspecting());
    EXPECT_EQ(afterwards.count(), 0u);
    shape->setInspectTool(wasInspecting);
}

}  // namespace
