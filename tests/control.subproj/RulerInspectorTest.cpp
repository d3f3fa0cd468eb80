// The ruler inspector: the horizontal group of panes the rulers' accessory
// view shows, made from the registry's ruler configuration, kept through new
// canvas views and never reached through an accessory view that is gone.
#include "ControlTestSupport.h"

#include <set>

#include "canvas/GraphicView.h"
#include "control.subproj/GraphicViewController.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/framework/ZDDisclosableInspector.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "kit/RulerView.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"

using namespace controltest;

namespace {

// A pane with a ruler form, showing how many graphics it was given.
class RulerTestPane : public ZDDisclosableInspector {
public:
    using ZDDisclosableInspector::ZDDisclosableInspector;
    // The two names differ so that a test can tell the forms apart, and both have to match the
    // names SetUp registers and TearDown unregisters.
    std::string nibName() const override { return "RulerTestPane"; }
    std::string horizontalNibName() const override { return "RulerTestPane-Ruler"; }
    // The count is a snapshot from the last update, not a live value. Tests that change the
    // selection run display() before they read it.
    void update() override { shown = inspectedGraphics().size(); }
    std::size_t shown = 0;
};

// The class value must equal the name SetUp registers with ZIInspector, because that name leads to
// the factory that makes a RulerTestPane. The identifier tells panes of the same class apart.
fnd::Value pane(const std::string& identifier) {
    return fnd::dict({{"class", "ZDIRulerTestPane"}, {"identifier", identifier}});
}

// The panes keep the order of the array, which the tests compare with the order of the inspectors
// made. The array is taken by value and moved in.
fnd::Value group(fnd::Array panes) {
    return fnd::dict({{"class", "ZDContainingInspector"},
                      {"identifier", "com.zorvworks.ZorvDravel.inspectorGroup.ruler"},
                      {"subInspectors", std::move(panes)}});
}

// The registry is reached through a shared accessor, so its ruler configuration outlives a single
// test. The fixture therefore saves the configuration, installs its own, and puts the saved one
// back.
class RulerInspectorTest : public ControlTest {
protected:
    // The class and both nibs are registered before the configuration that names them is set, so
    // whatever is made from it can find them.
    void SetUp() override {
        ControlTest::SetUp();
        ZIInspector::registerInspectorClass("ZDIRulerTestPane",
                                            [](const fnd::Value& d) { return std::make_shared<RulerTestPane>(d); });
        for (const char* nib : {"RulerTestPane", "RulerTestPane-Ruler"})
            ZDDisclosableInspector::registerNib(nib, [](ZDDisclosableInspector&) {
                // The 120 point width is what the width test divides the ruler's width by.
                // Changing it here changes how many panes that test must expect.
                return std::make_unique<kit::View>(draw::Rect{0, 0, 120, 20});
            });
        registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
        // This has to be read before the test configuration is set. Otherwise TearDown would put
        // back the test's own panes.
        previous = registry->workspace().rulerConfiguration();
        // As shipped: the group inside a one-tab strip.
        registry->setRulerConfiguration(fnd::dict(
            {{"class", "ZDTabbedInspector"}, {"tabs", fnd::Array{group({pane("com.zorvworks.ZorvDravel.RulerA")})}}}));
    }
    // The window is ordered out while the base fixture still keeps its objects. The old
    // configuration returns before the pane class is unregistered, so the registry does not hold a
    // configuration naming a class that is gone. A test that opened nothing leaves wc null.
    void TearDown() override {
        if (wc && wc->isWindowLoaded()) wc->window()->orderOut();
        ControlTest::TearDown();
        registry->setRulerConfiguration(previous);
        for (const char* nib : {"RulerTestPane", "RulerTestPane-Ruler"}) ZDDisclosableInspector::unregisterNib(nib);
        ZIInspector::unregisterInspectorClass("ZDIRulerTestPane");
    }
    // A test that needs another configuration sets it before calling this, so the window is made
    // from it. The closing display() lets layout and pane updates happen before the first check.
    void openWithRulers() {
        wc = open(1);
        wc->window()->makeKeyAndOrderFront();
        wc->setRulersShouldBeVisible(true);
        display();
    }
    // Gives null both without an enclosing scroll view and when that scroll view has no horizontal
    // ruler.
    kit::RulerView* horizontalRuler() const {
        kit::ScrollView* sv = wc->graphicView()->enclosingScrollView();
        return sv ? sv->horizontalRulerView() : nullptr;
    }
    // Gives null when there is no ruler inspector, when it has no panes, or when the first one is
    // of another class. The pointer is borrowed from the group, so ask again after the
    // configuration or the view model changes.
    RulerTestPane* firstPane() const {
        ZDContainingInspector* ruler = wc->rulerInspector();
        return ruler && !ruler->inspectors().empty() ? dynamic_cast<RulerTestPane*>(ruler->inspectors().front().get())
                                                     : nullptr;
    }

    ZDInspectorRegistry* registry = nullptr;
    fnd::Value previous;
    // Borrowed, and null until openWithRulers runs. The helpers above use it without a check.
    DravelWindowController* wc = nullptr;
};

// SetUp puts the group inside a tabbed inspector, so a ruler inspector here also shows that the
// group is found within the strip and not just at the top level.
TEST_F(RulerInspectorTest, TheRulersShowTheConfiguredPanesWhichFollowTheSelection) {
    openWithRulers();
    ZDContainingInspector* ruler = wc->rulerInspector();
    ASSERT_NE(ruler, nullptr);
    EXPECT_TRUE(ruler->isHorizontal());
    ASSERT_NE(firstPane(), nullptr);
    EXPECT_TRUE(firstPane()->isHorizontal()) << "the pane takes its ruler form";

    // The group sits in the accessory view the ruler shows, in the window.
    kit::View* accessory = wc->rulerAccessoryView();
    ASSERT_NE(accessory, nullptr);
    EXPECT_TRUE(accessory->isFlipped());
    EXPECT_EQ(horizontalRuler()->accessoryView(), accessory);
    EXPECT_EQ(ruler->view()->superview(), accessory);
    EXPECT_NE(ruler->view()->window(), nullptr);
    EXPECT_TRUE(wc->isRulerInspectorShown());

    auto a = addBox(doc->canvas(0), 0, 0);
    auto b = addBox(doc->canvas(0), 100, 0);
    wc->viewModel()->currentSelection()->selectGraphics({a, b});
    display();
    EXPECT_EQ(firstPane()->shown, 2u);
    wc->viewModel()->currentSelection()->clearSelection();
    display();
    EXPECT_EQ(firstPane()->shown, 0u);
}

// The pane still exists while the rulers are hidden, so its update count can be compared. The
// count is read after a display(), which keeps updates caused by the hiding itself out of the
// comparison.
TEST_F(RulerInspectorTest, HiddenRulersGetNoUpdates) {
    openWithRulers();
    wc->setRulersShouldBeVisible(false);
    display();
    ASSERT_NE(firstPane(), nullptr);
    EXPECT_FALSE(wc->isRulerInspectorShown());
    const int before = firstPane()->updateCount();
    auto a = addBox(doc->canvas(0), 0, 0);
    wc->viewModel()->currentSelection()->selectGraphic(a);
    display();
    EXPECT_EQ(firstPane()->updateCount(), before);
}

// No display() follows the change, so the new panes must be there when the inspector is next asked
// for. The configuration is a bare group this time, and RulerB comes before RulerA to show that
// the array's order counts, not the identifiers'.
TEST_F(RulerInspectorTest, AChangedRulerConfigurationReachesOpenWindows) {
    openWithRulers();
    ASSERT_NE(wc->rulerInspector(), nullptr);
    ASSERT_EQ(wc->rulerInspector()->inspectors().size(), 1u);
    registry->setRulerConfiguration(
        group({pane("com.zorvworks.ZorvDravel.RulerB"), pane("com.zorvworks.ZorvDravel.RulerA")}));
    // Fetched after the change, because a pointer taken earlier could belong to the replaced
    // group.
    ZDContainingInspector* ruler = wc->rulerInspector();
    ASSERT_EQ(ruler->inspectors().size(), 2u);
    EXPECT_EQ(ruler->inspectors()[0]->identifier(), "com.zorvworks.ZorvDravel.RulerB");
    EXPECT_EQ(ruler->inspectors()[1]->identifier(), "com.zorvworks.ZorvDravel.RulerA");
    EXPECT_EQ(ruler->view()->superview(), wc->rulerAccessoryView());
}

TEST_F(RulerInspectorTest, ANewCanvasViewShowsTheRulerInspectorAgain) {
    openWithRulers();
    // Kept as an address to compare with. It is not dereferenced after the view model goes.
    GraphicView* before = wc->graphicView();
    // New contents make a new view model, and with it a new canvas view.
    wc->setViewModel(nullptr);
    wc->setViewModel(wc->viewModelForDocument(doc.get()));
    wc->setupWindowAfterDocumentIsLoaded();
    wc->setRulersShouldBeVisible(true);
    display();
    ASSERT_NE(wc->graphicView(), before);
    ASSERT_NE(wc->rulerAccessoryView(), nullptr);
    EXPECT_EQ(horizontalRuler()->accessoryView(), wc->rulerAccessoryView());
    EXPECT_EQ(wc->rulerInspector()->view()->superview(), wc->rulerAccessoryView());
    EXPECT_TRUE(wc->isRulerInspectorShown());

    auto a = addBox(doc->canvas(0), 0, 0);
    wc->viewModel()->currentSelection()->selectGraphic(a);
    display();
    EXPECT_EQ(firstPane()->shown, 1u);
}

TEST_F(RulerInspectorTest, ARulerThatGoesTakesTheAccessoryViewAlong) {
    openWithRulers();
    // Makes sure there is an accessory view to lose, or the null check below would prove nothing.
    ASSERT_NE(wc->graphicView()->rulerAccessoryView(), nullptr);
    // The canvas area drops its rulers (as when the document goes).
    wc->graphicView()->enclosingScrollView()->setHorizontalRulerView(nullptr);
    EXPECT_EQ(wc->graphicView()->rulerAccessoryView(), nullptr) << "no view that went with the ruler";
    EXPECT_FALSE(wc->isRulerInspectorShown());
    // The next inspector update must not reach for it.
    auto a = addBox(doc->canvas(0), 0, 0);
    wc->viewModel()->currentSelection()->selectGraphic(a);
    display();
    // The group lost its view with the accessory and makes a new one when asked.
    ASSERT_NE(wc->rulerInspector(), nullptr);
    EXPECT_NE(wc->rulerInspector()->view(), nullptr);
}

TEST_F(RulerInspectorTest, WithoutARulerGroupNoRulerInspectorIsMade) {
    // Set before the window opens, so the window never sees the group from SetUp.
    registry->setRulerConfiguration(fnd::Value(fnd::Dictionary{}));
    openWithRulers();
    EXPECT_EQ(wc->rulerInspector(), nullptr);
    EXPECT_NE(wc->rulerAccessoryView(), nullptr) << "the accessory view is there, empty";
    EXPECT_FALSE(wc->isRulerInspectorShown());
}

}  // namespace

namespace {

// The bar is as wide as the ruler: the panes that fit its width show, and
// as the ruler's width changes with the sidebars and the window, panes that
// no longer fit are hidden and those that fit again show.
TEST_F(RulerInspectorTest, TheRulerBarSpansTheRulerAndFollowsItsWidth) {
    // Six panes of 120 points need 720 points in all, so a narrower ruler has to hide some of
    // them.
    fnd::Array panes;
    for (const char* name : {"RulerA", "RulerB", "RulerC", "RulerD", "RulerE", "RulerF"})
        panes.push_back(pane(std::string("com.zorvworks.ZorvDravel.") + name));
    registry->setRulerConfiguration(group(std::move(panes)));
    openWithRulers();
    ZDContainingInspector* ruler = wc->rulerInspector();
    ASSERT_NE(ruler, nullptr);
    ASSERT_EQ(ruler->inspectors().size(), 6u);
    // Asks each pane's own view whether it is hidden, so it counts the panes the bar left showing.
    auto shownPanes = [&] {
        std::size_t n = 0;
        for (const auto& p : ruler->inspectors())
            if (!p->view()->isHidden()) ++n;
        return n;
    };
    kit::Window* w = wc->window();
    // The steps derive their widths from this one frame. Reading the frame anew in each step would
    // carry the 200 points taken off in one step into the next.
    const draw::Rect frame = w->frame();
    struct Step {
        const char* name;
        bool outline, inspectors;
        double windowWidth;
    };
    // The last step repeats the first, so panes hidden on the way have to show again and not just
    // stay hidden.
    const Step steps[] = {
        {"both sidebars", true, true, frame.size.width},
        {"no inspector sidebar", true, false, frame.size.width},
        {"no sidebar", false, false, frame.size.width},
        {"no sidebar, a narrower window", false, false, frame.size.width - 200},
        {"both sidebars again", true, true, frame.size.width},
    };
    // A set drops repeated widths. The first and last steps use the same settings, so the check
    // after the loop asks for three different widths out of five steps.
    std::set<double> widths;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The frame and both sidebars are set before the single display(), so the widths below are
        // those of the finished layout.
        w->setFrame({frame.origin, {step.windowWidth, frame.size.height}}, true);
        wc->setIsShowingOutlineSidebar(step.outline);
        wc->setIsShowingInspectorSidebar(step.inspectors);
        display();
        kit::View* accessory = wc->rulerAccessoryView();
        ASSERT_NE(accessory, nullptr);
        // The cast below cuts off the fraction: a ruler of 500 points gives 500 / 120 = 4.17 and
        // so 4 panes, while one of 800 gives 6.67 and so all 6, which is also the upper limit.
        const double rulerWidth = horizontalRuler()->bounds().size.width;
        widths.insert(rulerWidth);
        EXPECT_DOUBLE_EQ(accessory->frame().size.width, rulerWidth) << "the accessory spans the ruler";
        EXPECT_DOUBLE_EQ(ruler->view()->frame().size.width, rulerWidth) << "and the bar spans the accessory";
        // The panes are 120 points wide: as many as fit the ruler show.
        EXPECT_EQ(shownPanes(), std::min<std::size_t>(6, std::size_t(rulerWidth / 120)));
    }
    EXPECT_GE(widths.size(), 3u) << "the ruler's width changed from step to step";
}

}  // namespace
