// What the window's tool modes offer the inspectors: an inspecting current
// tool's prototypes, nothing otherwise; the view model holding the modes
// shows them while nothing is selected.

#include <gtest/gtest.h>

#include <memory>

#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "control.subproj/core/DravelViewModel.h"
#include "control.subproj/core/ZDShownObjectSet.h"
#include "gadgets.subproj/ZDModeController.h"
#include "gadgets.subproj/ZDTool.h"
#include "kit/Application.h"
#include "support/FakeDocumentWindow.h"

namespace {

TEST(ModeInspectedObjects, OnlyAnInspectingCurrentToolOffersItsGraphics) {
    kit::Application::shared();
    FakeDocumentWindow host;
    auto modes = std::make_shared<ZDModeController>(&host);
    ZDPortfolio portfolio;
    portfolio.addModelAtIndex(0, nullptr);
    DravelViewModel vm{modes};
    vm.setPortfolio(&portfolio);
    vm.setCurrentModel(portfolio.models()[0]);
    modes->setViewModel(&vm);

    ZDTool* shape = modes->toolWithLabel("Shape");
    ASSERT_NE(shape, nullptr);
    const bool wasInspecting = shape->isInspecting();
    modes->setCurrentTool(shape, true);

    shape->setInspectTool(false);
    ZDShownObjectSet none;
    modes->addInspectedObjects(none);
    EXPECT_EQ(none.count(), 0u);

    shape->setInspectTool(true);
    ZDShownObjectSet offered;
    modes->addInspectedObjects(offered);
    ASSERT_FALSE(shape->inspectableGraphics().empty());
    EXPECT_EQ(offered.graphics(), shape->inspectableGraphics());
    ASSERT_NE(vm.currentSelection(), nullptr);
    vm.currentSelection()->clearSelection();
    EXPECT_EQ(vm.inspectableGraphics(), shape->inspectableGraphics());

    // Another tool current: the shape tool's prototypes are no longer offered.
    modes->switchToSelectionMode();
    ZDShownObjectSet afterwards;
    modes->addInspectedObjects(afterwards);
    ASSERT_NE(modes->currentTool(), nullptr);
    ASSERT_FALSE(modes->currentTool()->isInspecting());
    EXPECT_EQ(afterwards.count(), 0u);
    EXPECT_TRUE(vm.inspectableGraphics().empty());
    shape->setInspectTool(wasInspecting);
    modes->setViewModel(nullptr);
}

}  // namespace
