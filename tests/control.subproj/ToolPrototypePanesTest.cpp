// The panes while a drawing tool shows its prototype (nothing selected, the
// tool current): what the text and shape panes let the user change.

#include "ControlTestSupport.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "gadgets.subproj/ZDGraphicTools.h"
#include "gadgets.subproj/ZDModeController.h"
#include "gadgets.subproj/ZDPenTool.h"
#include "inspectors.subproj/ZDInspectorPanes.h"
#include "inspectors.subproj/ZDInspectorViewController.h"
#include "inspectors.subproj/controls/ZDShapeWindowButton.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/framework/ZDTabbedInspector.h"
#include "inspectors.subproj/object/ZDIShape.h"
#include "inspectors.subproj/object/ZDTypeInspectors.h"
#include "kit/Button.h"
#include "kit/SegmentedControl.h"

using namespace controltest;

namespace {

class ToolPrototypePanesTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        registerTypeInspectorPanes();
        registerGeometryInspectorPanes();
        wc = open(1);
        // The main window's panes follow the tools.
        wc->showWindow(nullptr);
        wc->window()->makeKeyAndOrderFront();
        tabbed()->loadConfiguration(
            controltest::objectTabConfiguration({{"ZDITypeText", "com.zorvworks.ZorvDravel.TypeTextInspector"},
                                                 {"ZDIShape", "com.zorvworks.ZorvDravel.ShapeInspector"}}),
            true);
        const auto& panes = tabbed()->groupWithIdentifier("Object")->inspectors();
        ASSERT_EQ(panes.size(), 2u);
        text = dynamic_cast<ZDITypeText*>(panes[0].get());
        shape = dynamic_cast<ZDIShape*>(panes[1].get());
        ASSERT_TRUE(text && shape);
    }
    void TearDown() override {
        if (wc) choose("Selection");
        ControlTest::TearDown();
    }
    ZDTabbedInspector* tabbed() { return wc->inspectorViewController()->loadedTabbedInspector(); }
    ZDTool* choose(const char* label) {
        ZDTool* tool = wc->modeController()->toolWithLabel(label);
        EXPECT_NE(tool, nullptr) << label;
        wc->modeController()->setCurrentTool(tool);
        display();
        return tool;
    }

    DravelWindowController* wc = nullptr;
    ZDITypeText* text = nullptr;
    ZDIShape* shape = nullptr;
};

// The text tool's prototype fits itself to its text: the flow shows "Fit"
// and cannot be changed, and wrapping is off and unavailable.
TEST_F(ToolPrototypePanesTest, TheTextToolsPrototypeShowsAFixedFit) {
    ZDTool* tool = choose("Text");
    ASSERT_TRUE(dynamic_cast<ZDTextTool*>(tool));
    ASSERT_TRUE(tool->isInspecting());
    EXPECT_FALSE(text->textFlowMatrix->isEnabled());
    EXPECT_EQ(text->textFlowMatrix->selectedSegment(), 3);
    EXPECT_FALSE(text->textWrapButton->isEnabled());
    EXPECT_EQ(text->textWrapButton->state(), kit::ControlState::Off);
    EXPECT_FALSE(text->textWrapButton->allowsMixedState());

    // A text shape selected on the canvas keeps its own choice.
    auto box = addBox(doc->canvas(0), 0, 0, "Hello");
    choose("Selection");
    wc->viewModel()->currentSelection()->clearAndSelectGraphic(box);
    display();
    EXPECT_TRUE(text->textFlowMatrix->isEnabled());
    EXPECT_TRUE(text->textWrapButton->isEnabled());
}

// The shape tool's prototype takes a shape from the pane like any shape;
// the pen's prototype has none to pick.
TEST_F(ToolPrototypePanesTest, TheShapeToolsShapeIsPickedInThePaneButNotThePens) {
    struct Case {
        const char* tool;
        bool enabled;
        std::string represented;
    } cases[] = {{"Shape", true, "Rectangle"}, {"Pen", false, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        ZDTool* tool = choose(c.tool);
        ASSERT_TRUE(tool->isInspecting());
        EXPECT_EQ(shape->shapeButton->isEnabled(), c.enabled);
        if (c.enabled) {
            EXPECT_EQ(shape->shapeButton->representedShape(), c.represented);
        }
    }
    EXPECT_TRUE(dynamic_cast<ZDPenTool*>(wc->modeController()->currentTool()));

    // Choosing a shape in the pane gives the shape tool's prototype that shape.
    auto* shapeTool = dynamic_cast<ZDShapeTool*>(choose("Shape"));
    ASSERT_NE(shapeTool, nullptr);
    auto* prototype = dynamic_cast<ShapedGraphic*>(shapeTool->prototype().get());
    ASSERT_NE(prototype, nullptr);
    ASSERT_TRUE(prototype->shape());
    const std::shared_ptr<const Shape> before = prototype->shape();
    auto circle = ShapedGraphic::graphicWithShapeName("Circle", {0, 0, 10, 10});
    shape->setShape(circle->shape());
    display();
    ASSERT_TRUE(prototype->shape());
    EXPECT_EQ(prototype->shape()->shapeName(), "Circle");
    EXPECT_EQ(shape->shapeButton->representedShape(), "Circle");
    EXPECT_FALSE(doc->undoManager()->canUndo()) << "a tool's prototype is not part of the document";
    // The tools are shared by every window: the tool gets its shape back.
    shape->setShape(before);
    display();
    EXPECT_EQ(prototype->shape()->shapeName(), before->shapeName());
}

}  // namespace
