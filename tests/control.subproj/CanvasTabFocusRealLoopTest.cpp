// The Canvas tab on the real event loop: it shows and edits the window's
// current canvas whatever holds the focus in the window (the sidebar's
// stencil list after a click there) and whatever tool is chosen (a drawing
// tool, whose prototype the object panes show, in a window just opened on
// the document). An alarm bounds a run that stalls.
#include <string>

#include "ControlTestSupport.h"
#include "DravelScale/ZDScale.h"
#include "canvas/GraphicView.h"
#include "gadgets.subproj/ZDModeController.h"
#include "gadgets.subproj/ZDTool.h"
#include "inspectors.subproj/ZDInspectorPanes.h"
#include "inspectors.subproj/ZDInspectorViewController.h"
#include "inspectors.subproj/canvas/ZDIRulerUnits.h"
#include "inspectors.subproj/controls/UnitTextField.h"
#include "inspectors.subproj/controls/ZDPopUpButton.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/framework/ZDTabbedInspector.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/PopUpButton.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"
#include "stencils/ZDIAllStencils.h"
#include "stencils/ZDStencilSourceListView.h"
#include "support/RealLoopSteps.h"

namespace {

// Both tests work the same way: each step runs inside the event loop and copies what it sees into
// locals, and the checks on those locals come after the loop has ended. Step order matters, since
// the pane is read once before the focus or tool changes and once after, and typed into only after
// the second reading.
class CanvasTabFocusRealLoopTest : public controltest::RealLoopControlTest {
protected:
    // A Canvas tab holding the ruler units pane, in the window's sidebar.
    static ZDIRulerUnits* loadCanvasTab(DravelWindowController* wc) {
        ZDTabbedInspector* tabbed = wc->inspectorViewController()->loadedTabbedInspector();
        if (!tabbed) return nullptr;
        // The dictionary names its classes by string, so both tests call
        // registerCanvasInspectorPanes before they come here. It builds one tab with one group
        // holding one pane.
        tabbed->loadConfiguration(
            fnd::dict({{"class", "ZDTabbedInspector"},
                       {"tabs", fnd::Array{fnd::dict(
                                    {{"class", "ZDContainingInspector"},
                                     {"identifier", "Canvas"},
                                     {"subInspectors", fnd::Array{fnd::dict(
                                                           {{"class", "ZDIRulerUnits"},
                                                            {"identifier",
                                                             "com.zorvworks.ZorvDravel.RulerUnitsInspector"}})}}})}}}),
            true);
        // The group is found by the identifier given above, and its front inspector is the only
        // one configured. A missing group, an empty one or a pane of another class gives nullptr,
        // which the callers assert on.
        ZDContainingInspector* group = tabbed->groupWithIdentifier("Canvas");
        return group && !group->inspectors().empty() ? dynamic_cast<ZDIRulerUnits*>(group->inspectors().front().get())
                                                     : nullptr;
    }
    // What the pane shows of the canvas: its controls enabled, the canvas's
    // origin and its scale (not the stand-in of no canvas).
    struct Shown {
        // The values are copies, not references to the controls, so a reading from one step can
        // still be compared after a later step has changed the pane.
        bool originEnabled = false;
        std::string originX;
        std::string scaleTitle;
    };
    // Reads the live controls, so it has to be called within the step whose state is wanted.
    static Shown shown(ZDIRulerUnits* pane) {
        Shown s;
        s.originEnabled = pane->canvasOriginXTextField->isEnabled();
        s.originX = pane->canvasOriginXTextField->stringValue();
        // The scale pop-up is reached through the view that holds the origin field. Only direct
        // subviews are searched, and if several pop-ups have a selected item the last one wins.
        // With none the title stays empty and fails the comparison with the canvas's scale.
        kit::View* body = pane->canvasOriginXTextField->superview();
        for (const auto& v : body->subviews())
            if (auto* p = dynamic_cast<ZDPopUpButton*>(v.get()); p && p->selectedItem())
                s.scaleTitle = p->selectedItem()->title();
        return s;
    }
    // The pane edits the canvas: an origin typed and sent.
    static void typeOriginX(ZDIRulerUnits* pane, const std::string& text) {
        // Setting the text only fills the field; the pane's action, called with the field as
        // sender, is what changes the canvas. No key events are sent, so the edit does not depend
        // on the field having the focus.
        pane->canvasOriginXTextField->setStringValue(text);
        pane->setCanvasOrigin(pane->canvasOriginXTextField);
    }
};

TEST_F(CanvasTabFocusRealLoopTest, TheStencilListFocusedLeavesTheCanvasTabShowingAndEditingTheCanvas) {
    // A finished run leaves the application terminated for the rest of the process, so the steps
    // could not be run a second time.
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    registerCanvasInspectorPanes();
    DravelWindowController* wc = open(1);
    wc->showWindow(nullptr);
    ZDIRulerUnits* pane = loadCanvasTab(wc);
    ASSERT_NE(pane, nullptr);
    kit::Window* w = wc->window();
    ZDModel* canvas = doc->canvas(0);
    const std::string scale = canvas->displayScale()->enabledScaleString();
    // The canvas's scale must differ from that of a default ZDScale. If they were equal, a pane
    // that had lost the canvas could show the same title and the scale checks below would prove
    // nothing.
    ASSERT_NE(scale, ZDScale().scaleString());

    bool focused = false;
    Shown before, inList;
    double originAfterEdit = 0;
    // The work is split into steps so that the loop can handle what one step causes, such as
    // activation or a click, before the next step reads the result.
    testsupport::runRealLoopSteps(
        app, {
                 [&] {
                     kit::testing::activateFromWindowSystem(*w);
                     wc->showStencilsInOutlineSidebar();
                     // The focus starts in the canvas view, so the first reading is the ordinary
                     // case that the later one is held against.
                     w->makeFirstResponder(wc->graphicView());
                 },
                 [&] {
                     before = shown(pane);
                     // The user clicks in the stencil list.
                     kit::View* list = wc->canvasController()->stencilBrowser()->sourceListView();
                     const draw::Rect b = list->bounds();
                     // The click goes to the window, so the point, 20 across and 8 down from the
                     // origin of the list's bounds, is converted out of the list's coordinates
                     // first.
                     kit::testing::sendWindowSystemClick(
                         *w, list->convertPointToView({b.origin.x + 20, b.origin.y + 8}, nullptr));
                 },
                 [&] {
                     // The focus is read before the edit, so typing the origin cannot influence
                     // the answer.
                     focused = wc->canvasController()->stencilBrowserHasFocus();
                     inList = shown(pane);
                     typeOriginX(pane, "2 in");
                     // Measured from the corner of the canvas rectangle, so the result does not
                     // depend on where that rectangle starts.
                     originAfterEdit = canvas->rulerOrigin().x - canvas->finiteCanvasRect().origin.x;
                 },
             });
    ASSERT_TRUE(app->hasTerminated());
    EXPECT_TRUE(before.originEnabled);
    EXPECT_EQ(before.scaleTitle, scale);
    // Without the focus in the list the remaining checks would only repeat the first reading.
    ASSERT_TRUE(focused) << "the click gives the stencil list the focus";
    EXPECT_TRUE(inList.originEnabled);
    EXPECT_EQ(inList.originX, before.originX);
    EXPECT_EQ(inList.scaleTitle, scale);
    // 2 inches at 72 points each make 144.
    EXPECT_DOUBLE_EQ(originAfterEdit, 144);
}

TEST_F(CanvasTabFocusRealLoopTest, ADrawingToolInANewWindowLeavesTheCanvasTabShowingTheCanvas) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    registerCanvasInspectorPanes();
    DravelWindowController* first = open(1);
    first->showWindow(nullptr);
    ZDModel* canvas = doc->canvas(0);
    const std::string scale = canvas->displayScale()->enabledScaleString();

    DravelWindowController* second = nullptr;
    ZDIRulerUnits* pane = nullptr;
    bool inspecting = false;
    Shown withSelection, withShapeTool;
    double originAfterEdit = 0;
    testsupport::runRealLoopSteps(
        app, {
                 [&] { kit::testing::activateFromWindowSystem(*first->window()); },
                 [&] { first->newEditorWindow(nullptr); },
                 [&] {
                     // The new window is found by elimination: the document then has two
                     // controllers, and the one that is not first is taken.
                     for (const auto& c : doc->windowControllers())
                         if (c.get() != first) second = DravelWindowController::fromWindowController(c.get());
                     ASSERT_NE(second, nullptr);
                     kit::testing::activateFromWindowSystem(*second->window());
                     pane = loadCanvasTab(second);
                     ASSERT_NE(pane, nullptr);
                     // The pane has only just been put in, so the sidebar is updated before the
                     // next step reads it.
                     second->updateInspectorSidebar();
                 },
                 [&] {
                     withSelection = shown(pane);
                     ZDTool* shape = second->modeController()->toolWithLabel("Shape");
                     ASSERT_NE(shape, nullptr);
                     second->modeController()->setCurrentTool(shape);
                 },
                 [&] {
                     // Confirms the premise of the test: the tool chosen in the step before is one
                     // that shows its own prototype.
                     inspecting = second->modeController()->currentTool()->isInspecting();
                     withShapeTool = shown(pane);
                     typeOriginX(pane, "1 in");
                     // The edit is made in the second window's pane but read from the document's
                     // canvas, so it must have reached the model.
                     originAfterEdit = canvas->rulerOrigin().x - canvas->finiteCanvasRect().origin.x;
                     second->modeController()->setCurrentTool(second->modeController()->toolWithLabel("Selection"));
                 },
             });
    ASSERT_TRUE(app->hasTerminated());
    // An ASSERT inside a step returns from that step alone, so the pane is checked again here.
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(withSelection.originEnabled);
    EXPECT_EQ(withSelection.scaleTitle, scale);
    ASSERT_TRUE(inspecting) << "the shape tool shows its prototype in the object panes";
    EXPECT_TRUE(withShapeTool.originEnabled);
    EXPECT_EQ(withShapeTool.scaleTitle, scale);
    // 1 inch is 72 points.
    EXPECT_DOUBLE_EQ(originAfterEdit, 72);
}

}  // namespace
