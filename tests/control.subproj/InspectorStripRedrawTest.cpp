// The sidebar's strip after its panes read a change: the window shows what
// drawing it whole shows, and a change that leaves the stacked panes where
// they are redraws the controls it changes, not the whole strip.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "canvas/GraphicView.h"
#include "control.subproj/ZDWindowInspectorCoordinator.h"
#include "inspectors.subproj/ZDInspectorPanes.h"
#include "inspectors.subproj/ZDInspectorViewController.h"
#include "inspectors.subproj/controls/UnitTextField.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/framework/ZDDisclosableInspector.h"
#include "inspectors.subproj/framework/ZDTabbedInspector.h"
#include "inspectors.subproj/framework/ZDTabbedInspectorView.h"
#include "inspectors.subproj/object/ZDIStroke.h"
#include "kit/ScrollView.h"
#include "kit/TextField.h"
#include "kit/Window.h"
#include "kit/WindowPixelsTesting.h"

namespace {

using InspectorStripRedrawTest = controltest::ControlTest;

// The cases run in order on one document and one window, and each starts from what the one before
// left. The 3 pt set in the first case is therefore still read after the move, and again when the
// box is selected at the end. Moving or inserting a case changes what the later ones expect.
TEST_F(InspectorStripRedrawTest, APaneChangeRedrawsWhatChangedAndShowsWhatAWholeDrawingShows) {
    // The configuration loaded below names its panes by class strings such as "ZDIStroke", so the
    // classes are registered before it is read.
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
    // The result is dropped: the call asks the pane for its view before any case dereferences
    // lineWidthTextField.
    stroke->view();
    kit::Window& window = *wc->window();
    auto box = controltest::addBox(doc->canvas(0), 40, 40);
    auto other = controltest::addBox(doc->canvas(0), 200, 40);
    ZDSelection* sel = wc->viewModel()->currentSelection().get();
    sel->selectGraphic(box);
    // Handles events, displays the document and then displays the window, four times over. One
    // round would not do where a display queues more work: that work is handled and drawn in the
    // round after it.
    auto settle = [&] {
        for (int i = 0; i < 4; ++i) {
            app->processEvents();
            display();
            window.displayIfNeeded();
        }
    };
    settle();
    // The strip's rectangle in the window's coordinates, the ones the logged passes are compared
    // in. It is taken once, after settling, so the cases below must leave the sidebar's size and
    // place alone.
    const draw::Rect strip = ivc->view()->convertRectToView(ivc->view()->bounds(), nullptr);
    // An empty strip would make the limit below zero, and no pass can draw less than that.
    ASSERT_GT(strip.size.width * strip.size.height, 0);

    struct Case {
        const char* what;
        std::function<void()> change;
        bool samePanes;  // the stacked panes stay where they are
        std::string width;  // the stroke pane's width field after it
    };
    // The first box carries 3 pt once the first case has run, while the other keeps the default
    // stroke and reads "1 pt", so the width field tells which of the two the pane has read. With
    // nothing selected the field is empty.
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
        // Made anew for each case and before its change, so that it holds the passes this change
        // caused and none from the case before.
        kit::testing::DisplayLog log(window);
        c.change();
        settle();
        EXPECT_EQ(stroke->lineWidthTextField->stringValue(), c.width) << "the panes read the change";
        EXPECT_EQ(kit::testing::planePixelsDifferingFromFreshDrawing(window, false), 0);
        // Selecting nothing, or something after nothing, may move the panes, and then a drawing of
        // the whole strip is allowed. The text and the pixels have been checked by here for these
        // cases too.
        if (!c.samePanes) continue;
        // No pass draws the strip whole (or most of it).
        for (const auto& pass : log.take())
            for (const draw::Rect& r : pass) {
                // A pass may also cover the canvas, so only its part inside the strip counts. For
                // a strip of 200 x 600 the limit is 60000: a rectangle of 200 x 280 (56000) passes
                // and one of 200 x 300 fails. Each rectangle is measured by itself, not the sum of
                // a pass.
                const draw::Rect in = draw::intersectionRect(r, strip);
                EXPECT_LT(in.size.width * in.size.height, 0.5 * strip.size.width * strip.size.height)
                    << "a pass drew " << in.size.width << " x " << in.size.height << " of the strip";
            }
    }
}

// A change that reaches the strip through a refresh only (the panes read
// another selection, the graphics counted while nothing is stacked) or
// through its own layout (tabs chosen or pinned, the window resized, the
// stencil browser): the strip stands as a fresh layout and drawing of it
// leave it, its panes where that layout puts them.
TEST_F(InspectorStripRedrawTest, AChangeOfWhatTheStripStacksLeavesItAsAFreshLayoutDoes) {
    registerStyleInspectorPanes();
    registerGeometryInspectorPanes();
    // Panes that do not apply leave the stack, so another selection stacks panes of other heights.
    fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
    // The user's defaults are shared by the whole process, so the value found here is kept to be
    // put back. The new value is set before the window opens, so that the sidebar is built with
    // it.
    const bool autoHide = defaults.boolForKey(AutoHideInspectorsKey);
    defaults.setBool(AutoHideInspectorsKey, true);
    struct Restore {
        fnd::UserDefaults& d;
        bool was;
        // A failed ASSERT returns from the test early; the destructor restores the default on that
        // way out too.
        ~Restore() { d.setBool(AutoHideInspectorsKey, was); }
    } restore{defaults, autoHide};
    DravelWindowController* wc = open(1);
    wc->showWindow(nullptr);
    ZDInspectorViewController* ivc = wc->inspectorViewController();
    ZDTabbedInspector* tabbed = ivc->loadedTabbedInspector();
    ASSERT_NE(tabbed, nullptr);
    auto tab = [](const char* id, std::initializer_list<std::pair<const char*, const char*>> panes) {
        fnd::Array list;
        for (const auto& [cls, pane] : panes) list.push_back(fnd::dict({{"class", cls}, {"identifier", pane}}));
        return fnd::dict({{"class", "ZDContainingInspector"}, {"identifier", id}, {"subInspectors", list}});
    };
    // "Object" stacks panes; "Count" has none, so alone it shows what is inspected.
    tabbed->loadConfiguration(
        fnd::dict({{"class", "ZDTabbedInspector"},
                   {"tabs", fnd::Array{tab("Object", {{"ZDIFill", "com.zorvworks.ZorvDravel.FillInspector"},
                                                      {"ZDIStroke", "com.zorvworks.ZorvDravel.StrokeInspector"},
                                                      {"ZDILine", "com.zorvworks.ZorvDravel.LineInspector"},
                                                      {"ZDIGeometry", "com.zorvworks.ZorvDravel.GeometryInspector"}}),
                                       tab("Count", {})}}}),
        true);
    // The order matters as well as the names: clickTab(0, ...) further down means "Object" because
    // it comes first here.
    ASSERT_EQ(tabbed->tabIdentifiers(), (std::vector<std::string>{"Object", "Count"}));
    auto* strip = dynamic_cast<ZDTabbedInspectorView*>(ivc->view());
    ASSERT_NE(strip, nullptr);
    kit::Window& window = *wc->window();
    ZDModel* canvas = doc->canvas(0);
    auto box = controltest::addBox(canvas, 40, 40);
    auto other = controltest::addBox(canvas, 200, 40);
    auto line = LineGraphic::lineWithPoints({{40, 200}, {240, 260}});
    canvas->addGraphic(line, nullptr);
    auto inner = controltest::addBox(canvas, 40, 300);
    auto group = Group::groupGraphics({inner, controltest::addBox(canvas, 120, 300)}, nullptr);
    ASSERT_NE(group, nullptr);
    ZDSelection* sel = wc->viewModel()->currentSelection().get();
    auto settle = [&] {
        for (int i = 0; i < 4; ++i) {
            app->processEvents();
            display();
            window.displayIfNeeded();
        }
    };
    // Clearing and adding are separate changes, but nothing is displayed between them. The strip
    // is looked at after settle(), when it has gone from the old selection to the whole new one.
    auto select = [&](std::vector<std::shared_ptr<Graphic>> graphics) {
        sel->clearSelection();
        for (const auto& g : graphics) sel->selectGraphic(g);
    };
    sel->selectGraphic(box);
    settle();

    // Where the strip's views stand and what its label says.
    auto arrangement = [&] {
        // Everything goes into one flat list of numbers, so that two arrangements compare with a
        // single ==. A view added or taken away changes the length, and a hidden flag counts as 0
        // or 1.
        std::vector<double> at;
        auto rect = [&](const draw::Rect& r) { at.insert(at.end(), {r.origin.x, r.origin.y, r.size.width, r.size.height}); };
        rect(strip->frame());
        rect(strip->scrollView()->frame());
        rect(strip->scrollView()->contentView()->bounds());
        rect(strip->contentView()->frame());
        at.push_back(strip->scrollView()->isHidden());
        for (const auto& v : strip->contentView()->subviews()) {
            // The view's address goes in with its frame, so another view standing at the same
            // place counts as a difference. A double holds whole numbers up to 2^53 exactly, which
            // is enough for the usual 48-bit addresses.
            at.push_back(double(reinterpret_cast<std::uintptr_t>(v.get())));
            rect(v->frame());
            at.push_back(v->isHidden());
            for (const auto& pane : v->subviews()) {
                rect(pane->frame());
                at.push_back(pane->isHidden());
            }
        }
        // Without a browser view nothing is added; with one the list grows by the four numbers of
        // its frame.
        if (kit::View* browser = strip->stencilBrowserView()) rect(browser->frame());
        return at;
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        std::string label;  // the strip's label after it
        // Checked when true only. False does not demand that the views stay where they were; it
        // leaves the question open.
        bool restacks;      // the strip's views stand elsewhere after it
    };
    // A tab of panes is named after them.
    const std::string panes = "Fill, Stroke, Line, Position";
    // A pane opened or closed by its disclosure, to the end of its animation.
    auto toggle = [&](const char* identifier) {
        auto* pane = dynamic_cast<ZDDisclosableInspector*>(
            tabbed->groupWithIdentifier("Object")->inspectorWithIdentifier(identifier).get());
        // Returns from this lambda, not from the test, so the checks of the case still run after a
        // failure here.
        ASSERT_NE(pane, nullptr);
        pane->toggleExpand(0);
        // Twenty steps of 0.05 come to one second on the test's clock. Settling after every step
        // lets the animation lay out and draw its stages in between, instead of jumping to its
        // end.
        for (int i = 0; i < 20; ++i) {
            clock->advance(0.05);
            settle();
        }
    };
    const Case cases[] = {
        {"a line selected", [&] { select({line}); }, panes, true},
        {"a group selected", [&] { select({group}); }, panes, false},
        {"a shape and a line selected", [&] { select({other, line}); }, panes, false},
        {"nothing selected", [&] { sel->clearSelection(); }, panes, true},
        {"a shape selected", [&] { select({box}); }, panes, true},
        {"the stroke pane closed", [&] { toggle("com.zorvworks.ZorvDravel.StrokeInspector"); }, panes, true},
        {"the stroke pane opened again", [&] { toggle("com.zorvworks.ZorvDravel.StrokeInspector"); }, panes, true},
        {"the pane-less tab chosen", [&] { ivc->setSelectedTabIdentifiers({"Count"}); }, "Count", true},
        {"two graphics counted", [&] { select({box, other}); }, "Count", false},
        {"one graphic counted", [&] { select({line}); }, "Count", false},
        {"none counted", [&] { sel->clearSelection(); }, "Count", false},
        {"both tabs shown", [&] {
             // The tab chosen before this case is "Count". The click on tab 0 with Shift adds
             // "Object" to it instead of replacing it, and the label then names the panes.
             sel->selectGraphic(box);
             strip->clickTab(0, kit::EventModifierFlags::Shift);
             wc->inspectorCoordinator().updateInspectorSidebar();
         }, panes, true},
        {"the panes' tab pinned under the other", [&] {
             // The first list is the chosen tabs and the second the pinned ones, so the label
             // reads "Count" while the panes of "Object" are shown as well.
             tabbed->setSelectedTabIdentifiers({"Count"}, {"Object"});
             wc->inspectorCoordinator().updateInspectorSidebar();
         }, "Count", false},
        {"a line selected with the tab pinned", [&] { select({line}); }, "Count", false},
        {"the panes' tab alone again", [&] { ivc->setSelectedTabIdentifiers({"Object"}); }, panes, false},
        {"the window made larger", [&] {
             // The frame is read when the case runs, not when the table is built. Growing by 160 x
             // 120 and then shrinking by 160 x 200 ends at the first width, 80 lower than the
             // window began.
             const draw::Rect f = window.frame();
             window.setFrame({f.origin, {f.size.width + 160, f.size.height + 120}});
         }, panes, true},
        {"the window made smaller", [&] {
             const draw::Rect f = window.frame();
             window.setFrame({f.origin, {f.size.width - 160, f.size.height - 200}});
         }, panes, true},
        {"the stencil browser shown", [&] { ivc->openStencilBrowser(); }, "Stencils", true},
        {"a shape selected under the browser", [&] { select({box}); }, "Stencils", false},
        {"a tab chosen again", [&] { ivc->setSelectedTabIdentifiers({"Object"}); }, panes, true},
    };
    // The window's pixels in the strip's columns, every row: the sidebar's
    // icons beside it are drawn by a worker and arrive when it is done.
    auto stripColumns = [&] {
        // Cuts the strip's columns out of the window's row-by-row pixels. At scale 2, a strip at x
        // 1000 and 250 wide in a window 1250 wide gives x0 = 2000 and x1 = 2500, thus 500 pixels
        // from every row of 2500.
        const std::vector<std::uint32_t> all = kit::testing::backingStorePixels(window);
        const double scale = window.backingScaleFactor();
        const auto width = std::size_t(window.contentView()->frame().size.width * scale + 0.5);
        const draw::Rect r = strip->convertRectToView(strip->bounds(), nullptr);
        // A negative double cannot be converted to an unsigned size, so the left edge is held at
        // 0; the right edge is held at the window's width below.
        const auto x0 = std::size_t(std::max(0.0, r.origin.x * scale));
        const auto x1 = std::min(width, std::size_t((r.origin.x + r.size.width) * scale + 0.5));
        std::vector<std::uint32_t> columns;
        // The test for zero comes first because the remainder divides by width. An empty result is
        // not taken for a match: the caller asserts that there are pixels.
        if (width == 0 || all.size() % width != 0 || x1 <= x0) return columns;
        for (std::size_t row = 0; row < all.size() / width; ++row)
            columns.insert(columns.end(), all.begin() + row * width + x0, all.begin() + row * width + x1);
        return columns;
    };
    std::vector<double> before = arrangement();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        settle();
        EXPECT_EQ(strip->inspectorLabel()->stringValue(), c.label);
        EXPECT_EQ(kit::testing::planePixelsDifferingFromFreshDrawing(window, false), 0) << "stale pixels";
        // Kept, like the pixels below, before the strip is laid out again, since these are the
        // values the fresh layout is measured against.
        const std::vector<double> arranged = arrangement();
        if (c.restacks) {
            EXPECT_NE(arranged, before) << "the change did not reach the strip's layout";
        }
        const std::vector<std::uint32_t> shown = stripColumns();
        ASSERT_FALSE(shown.empty());
        // The strip laid out and drawn afresh, whatever it kept from before.
        strip->layoutSelectedTabs();
        // Marks the whole strip, so that the pixels read next come from a full drawing and not
        // from parts left standing.
        strip->setNeedsDisplay(true);
        settle();
        EXPECT_EQ(arranged, arrangement()) << "the strip's views stood elsewhere than a fresh layout puts them";
        // Compared inside EXPECT_TRUE so that a mismatch prints the message and not two long lists
        // of pixels.
        EXPECT_TRUE(stripColumns() == shown) << "a fresh layout draws another strip";
        before = arranged;
    }
}

}  // namespace
