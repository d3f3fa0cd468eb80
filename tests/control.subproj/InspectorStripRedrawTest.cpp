// The sidebar's strip after its panes read a change: the window shows what
// drawing it whole shows, and a change that leaves the stacked panes where
// they are redraws the controls it changes, not the whole strip.
#include <functional>
#include <string>

#include "ControlTestSupport.h"
#include "DravelShapes/StyleElements.h"
#include "canvas/GraphicView.h"
#include "control.subproj/ZDWindowInspectorCoordinator.h"
#include "inspectors.subproj/ZDInspectorPanes.h"
#include "inspectors.subproj/ZDInspectorViewController.h"
#include "inspectors.subproj/controls/UnitTextField.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/framework/ZDTabbedInspector.h"
#include "inspectors.subproj/object/ZDIStroke.h"
#include "kit/Window.h"
#include "kit/WindowPixelsTesting.h"

namespace {

using InspectorStripRedrawTest = controltest::ControlTest;

TEST_F(InspectorStripRedrawTest, APaneChangeRedrawsWhatChangedAndShowsWhatAWholeDrawingShows) {
    registerStyleInspectorPanes();
    registerGeometryInspectorPanes();
    DravelWindowController* wc = open(1);
    wc->showWindow(nullptr);
    ZDInspectorViewController* ivc = wc->inspectorViewController();
    ZDTabbedInspector* tabbed = ivc->loadedTabbedInspector();
    ASSERT_NE(tabbed, nullptr);
    tabbed->loadConfiguration(
        controltest::objectTabConfiguration({{"ZDIFill", "com.zorvworks.ZorvDravel.FillInspector"},
                                             {"ZDIStroke", "com.zorvworks.ZorvDravel.StrokeInspector"},
                                             {"ZDIGeometry", "com.zorvworks.ZorvDravel.GeometryInspector"}}),
        true);
    ZDContainingInspector* group = tabbed->groupWithIdentifier("Object");
    ASSERT_NE(group, nullptr);
    auto* stroke = dynamic_cast<ZDIStroke*>(group->inspectorWithIdentifier("com.zorvworks.ZorvDravel.StrokeInspector").get());
    ASSERT_NE(stroke, nullptr);
    stroke->view();
    kit::Window& window = *wc->window();
    auto box = controltest::addBox(doc->canvas(0), 40, 40);
    auto other = controltest::addBox(doc->canvas(0), 200, 40);
    ZDSelection* sel = wc->viewModel()->currentSelection().get();
    sel->selectGraphic(box);
    auto settle = [&] {
        for (int i = 0; i < 4; ++i) {
            app->processEvents();
            display();
            window.displayIfNeeded();
        }
    };
    settle();
    const draw::Rect strip = ivc->view()->convertRectToView(ivc->view()->bounds(), nullptr);
    ASSERT_GT(strip.size.width * strip.size.height, 0);

    struct Case {
        const char* what;
        std::function<void()> change;
        bool samePanes;  // the stacked panes stay where they are
        std::string width;  // the stroke pane's width field after it
    };
    const Case cases[] = {
        {"the stroke's width", [&] { box->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(3), nullptr); },
         true, "3 pt"},
        {"the shape moved", [&] { box->moveBy(7, 5, nullptr); }, true, "3 pt"},
        {"the panes asked again, nothing changed", [&] { wc->inspectorCoordinator().updateInspectorSidebar(); }, true, "3 pt"},
        {"another shape selected", [&] { sel->clearAndSelectGraphic(other); }, true, "1 pt"},
        {"nothing selected", [&] { sel->clearSelection(); }, false, ""},
        {"a shape selected again", [&] { sel->selectGraphic(box); }, false, "3 pt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kit::testing::DisplayLog log(window);
        c.change();
        settle();
        EXPECT_EQ(stroke->lineWidthTextField->stringValue(), c.width) << "the panes read the change";
        EXPECT_EQ(kit::testing::planePixelsDifferingFromFreshDrawing(window, false), 0);
        if (!c.samePanes) continue;
        // No pass draws the strip whole (or most of it).
        for (const auto& pass : log.take())
            for (const draw::Rect& r : pass) {
                const draw::Rect in = draw::intersectionRect(r, strip);
                EXPECT_LT(in.size.width * in.size.height, 0.5 * strip.size.width * strip.size.height)
                    << "a pass drew " << in.size.width << " x " << in.size.height << " of the strip";
            }
    }
}

}  // namespace
