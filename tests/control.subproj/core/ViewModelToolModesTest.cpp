// The view model reaches the window's tools only through the tool modes it
// holds: the inspected graphics fall back to what the current tool offers,
// and the read-only flag reaches the tools once per change.

#include <gtest/gtest.h>

#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "control.subproj/core/DravelViewModel.h"
#include "support/FakeToolModes.h"

namespace {

class ViewModelToolModes : public ::testing::Test {
protected:
    void SetUp() override {
        portfolio.addModelAtIndex(0, nullptr);
        canvas = portfolio.models()[0];
        vm.setPortfolio(&portfolio);
        vm.setCurrentModel(canvas);
    }
    std::shared_ptr<Graphic> box(double x) {
        auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {x, 0, 50, 40});
        canvas->addGraphic(g, nullptr);
        return g;
    }
    std::shared_ptr<FakeToolModes> modes = std::make_shared<FakeToolModes>();
    ZDPortfolio portfolio;
    std::shared_ptr<ZDModel> canvas;
    DravelViewModel vm{modes};
};

TEST_F(ViewModelToolModes, TheSelectionIsInspectedBeforeWhatTheCurrentToolOffers) {
    auto prototype = ShapedGraphic::graphicWithShapeName("Circle", {0, 0, 10, 10});
    EXPECT_TRUE(vm.inspectableGraphics().empty());  // nothing selected, nothing offered
    modes->offered = {prototype};
    EXPECT_EQ(vm.inspectableGraphics(), (std::vector<std::shared_ptr<Graphic>>{prototype}));
    auto selected = box(0);
    vm.currentSelection()->selectGraphic(selected);
    EXPECT_EQ(vm.inspectableGraphics(), (std::vector<std::shared_ptr<Graphic>>{selected}));
    vm.deselectAllGraphics();
    EXPECT_EQ(vm.inspectableGraphics(), (std::vector<std::shared_ptr<Graphic>>{prototype}));
}

TEST_F(ViewModelToolModes, ReadOnlyReachesTheToolsOncePerChange) {
    vm.setReadOnly(true);
    vm.setReadOnly(true);
    vm.setReadOnly(false);
    EXPECT_EQ(modes->readOnlyChanges, (std::vector<bool>{true, false}));
    EXPECT_FALSE(vm.isReadOnly());
    DravelViewModel without;
    without.setReadOnly(true);  // no tools to tell
    EXPECT_TRUE(without.isReadOnly());
    EXPECT_EQ(without.currentTool(), nullptr);
}

}  // namespace
