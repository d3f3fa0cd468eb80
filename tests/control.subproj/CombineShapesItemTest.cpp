// The combine button of the document window's tool bar.
#include "ControlTestSupport.h"
#include "gadgets.subproj/ZDToolbarShapeButton.h"
#include "kit/Toolbar.h"
#include "kit/Window.h"

using namespace controltest;

namespace {

class CombineShapesItemTest : public ControlTest {};

TEST_F(CombineShapesItemTest, TheDefaultBarHasTheCombineButtonEnabledForTwoShapes) {
    DravelWindowController* wc = open(1);
    kit::Toolbar* toolbar = kit::windowToolbar(*wc->window());
    ASSERT_NE(toolbar, nullptr);
    kit::ToolbarItem* item = nullptr;
    // The item is looked up by identifier because its place in the bar is not part of the test; if
    // none matches, item stays null and the assertion stops the test.
    for (const auto& i : toolbar->items())
        if (i->itemIdentifier() == "CombineShapes") item = i.get();
    ASSERT_NE(item, nullptr);
    auto* button = dynamic_cast<ZDToolbarShapeButton*>(item->view());
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->image());
    // The test validates the item itself after each change of selection, so the checks do not
    // depend on a tool bar update pass.
    item->validate();
    EXPECT_FALSE(button->isEnabled());
    ZDModel* canvas = wc->currentModel();
    // Each box is 50 wide, so those at x 0 and 60 leave a gap of 10: two shapes need not overlap
    // for the button to be on.
    auto a = addBox(canvas, 0, 0), b = addBox(canvas, 60, 0);
    wc->viewModel()->currentSelection()->selectGraphic(a);
    wc->viewModel()->currentSelection()->selectGraphic(b);
    item->validate();
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(item->isEnabled());
}

}  // namespace
