// The ruler inspector: the horizontal group of panes the rulers' accessory
// view shows, made from the registry's ruler configuration, kept through new
// canvas views and never reached through an accessory view that is gone.
#include "ControlTestSupport.h"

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
    std::string nibName() const override { return "RulerTestPane"; }
    // A name of its own for the ruler form; SetUp registers a view under both names, so the pane
    // can load in either form.
    std::string horizontalNibName() const override { return "RulerTestPane-Ruler"; }
    // Keeps the count from the latest update only, so a test can see both that the pane was
    // updated and with how many graphics.
    void update() override { shown = inspectedGraphics().size(); }
    std::size_t shown = 0;
};

// The class string must match the name SetUp registers, since that is how a configuration entry
// becomes a RulerTestPane.
fnd::Value pane(const std::string& identifier) {
    return fnd::dict({{"class", "ZDIRulerTestPane"}, {"identifier", identifier}});
}

// Takes the panes by value and moves them into the dictionary; their order becomes the order of
// the group's inspectors.
fnd::Value group(fnd::Array panes) {
    return fnd::dict({{"class", "ZDContainingInspector"},
                      {"identifier", "com.zorvworks.ZorvDravel.inspectorGroup.ruler"},
                      {"subInspectors", std::move(panes)}});
}

// The pane class, its nibs and the ruler configuration are registered outside the fixture and
// would outlast a test, so SetUp saves or adds them and TearDown undoes each one.
class RulerInspectorTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // The class and its nibs are registered before the configuration that names them is set,
        // so they can be found whenever the group is built.
        ZIInspector::registerInspectorClass("ZDIRulerTestPane",
                                            [](const fnd::Value& d) { return std::make_shared<RulerTestPane>(d); });
        for (const char* nib : {"RulerTestPane", "RulerTestPane-Ruler"})
            ZDDisclosableInspector::registerNib(nib, [](ZDDisclosableInspector&) {
                return std::make_unique<kit::View>(draw::Rect{0, 0, 120, 20});
            });
        registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
        // Saved before it is overwritten, since TearDown puts this value back for the tests that
        // follow.
        previous = registry->workspace().rulerConfiguration();
        // As shipped: the group inside a one-tab strip.
        registry->setRulerConfiguration(fnd::dict(
            {{"class", "ZDTabbedInspector"}, {"tabs", fnd::Array{group({pane("com.zorvworks.ZorvDravel.RulerA")})}}}));
    }
    void TearDown() override {
        // wc is used before the base class tears down, and its window is asked for only if it has
        // been loaded. A test that opened none leaves wc null.
        if (wc && wc->isWindowLoaded()) wc->window()->orderOut();
        ControlTest::TearDown();
        // The old configuration goes back while the test pane's class is still known; the nibs and
        // the class are unregistered last.
        registry->setRulerConfiguration(previous);
        for (const char* nib : {"RulerTestPane", "RulerTestPane-Ruler"}) ZDDisclosableInspector::unregisterNib(nib);
        ZIInspector::unregisterInspectorClass("ZDIRulerTestPane");
    }
    // The test pane is updated only while the rulers are shown, so the window is brought up and
    // its rulers turned on before display lets the first layout and update happen.
    void openWithRulers() {
        wc = open(1);
        wc->window()->makeKeyAndOrderFront();
        wc->setRulersShouldBeVisible(true);
        display();
    }
    // Looked up afresh on each call, because a new canvas view can bring another scroll view. Null
    // when the canvas is in no scroll view.
    kit::RulerView* horizontalRuler() const {
        kit::ScrollView* sv = wc->graphicView()->enclosingScrollView();
        return sv ? sv->horizontalRulerView() : nullptr;
    }
    // Null when there is no ruler inspector, when its group is empty or when the first pane is of
    // another class, so tests assert on it before reading the count.
    RulerTestPane* firstPane() const {
        ZDContainingInspector* ruler = wc->rulerInspector();
        return ruler && !ruler->inspectors().empty() ? dynamic_cast<RulerTestPane*>(ruler->inspectors().front().get())
                                                     : nullptr;
    }

    ZDInspectorRegistry* registry = nullptr;
    fnd::Value previous;
    DravelWindowController* wc = nullptr;
};

TEST_F(RulerInspectorTest, TheRulersShowTheConfiguredPanesWhichFollowTheSelection) {
    openWithRulers();
    // The configuration wraps the group in a tab strip, but rulerInspector returns the group
    // itself, and its first inspector is the test pane.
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
    // The pane learns of both graphics at the next display, and of the cleared selection in the
    // same way below.
    EXPECT_EQ(firstPane()->shown, 2u);
    wc->viewModel()->currentSelection()->clearSelection();
    display();
    EXPECT_EQ(firstPane()->shown, 0u);
}

TEST_F(RulerInspectorTest, HiddenRulersGetNoUpdates) {
    openWithRulers();
    wc->setRulersShouldBeVisible(false);
    display();
    ASSERT_NE(firstPane(), nullptr);
    EXPECT_FALSE(wc->isRulerInspectorShown());
    // Read after the rulers are hidden and the window has displayed, so updates still due from
    // opening are already counted. The comparison then isolates what the selection change causes.
    const int before = firstPane()->updateCount();
    auto a = addBox(doc->canvas(0), 0, 0);
    wc->viewModel()->currentSelection()->selectGraphic(a);
    display();
    EXPECT_EQ(firstPane()->updateCount(), before);
}

TEST_F(RulerInspectorTest, AChangedRulerConfigurationReachesOpenWindows) {
    openWithRulers();
    ASSERT_NE(wc->rulerInspector(), nullptr);
    ASSERT_EQ(wc->rulerInspector()->inspectors().size(), 1u);
    // This configuration is a plain group without a tab strip, which is accepted too. The window
    // is already open, so its group must change from one pane to two without being reopened.
    registry->setRulerConfiguration(
        group({pane("com.zorvworks.ZorvDravel.RulerB"), pane("com.zorvworks.ZorvDravel.RulerA")}));
    // Fetched again because a changed configuration may replace the group; a pointer from before
    // the change must not be used here.
    ZDContainingInspector* ruler = wc->rulerInspector();
    ASSERT_EQ(ruler->inspectors().size(), 2u);
    EXPECT_EQ(ruler->inspectors()[0]->identifier(), "com.zorvworks.ZorvDravel.RulerB");
    EXPECT_EQ(ruler->inspectors()[1]->identifier(), "com.zorvworks.ZorvDravel.RulerA");
    EXPECT_EQ(ruler->view()->superview(), wc->rulerAccessoryView());
}

TEST_F(RulerInspectorTest, ANewCanvasViewShowsTheRulerInspectorAgain) {
    openWithRulers();
    // Kept only to be compared with the new view's address; it is not followed after the view
    // model goes.
    GraphicView* before = wc->graphicView();
    // New contents make a new view model, and with it a new canvas view.
    wc->setViewModel(nullptr);
    wc->setViewModel(wc->viewModelForDocument(doc.get()));
    wc->setupWindowAfterDocumentIsLoaded();
    // The rulers are turned on again because the new view model need not carry over the setting of
    // the one it replaces.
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
    // The count shows that the group is connected to the new view model's selection and not merely
    // placed in the new view.
    EXPECT_EQ(firstPane()->shown, 1u);
}

TEST_F(RulerInspectorTest, ARulerThatGoesTakesTheAccessoryViewAlong) {
    openWithRulers();
    ASSERT_NE(wc->graphicView()->rulerAccessoryView(), nullptr);
    // The canvas area drops its rulers (as when the document goes).
    wc->graphicView()->enclosingScrollView()->setHorizontalRulerView(nullptr);
    EXPECT_EQ(wc->graphicView()->rulerAccessoryView(), nullptr) << "no view that went with the ruler";
    EXPECT_FALSE(wc->isRulerInspectorShown());
    // The next inspector update must not reach for it.
    auto a = addBox(doc->canvas(0), 0, 0);
    // The selection change triggers the inspector update that would follow a stale accessory
    // pointer if the window still held one.
    wc->viewModel()->currentSelection()->selectGraphic(a);
    display();
    // The group lost its view with the accessory and makes a new one when asked.
    ASSERT_NE(wc->rulerInspector(), nullptr);
    EXPECT_NE(wc->rulerInspector()->view(), nullptr);
}

TEST_F(RulerInspectorTest, WithoutARulerGroupNoRulerInspectorIsMade) {
    // Set before the window opens, so this window never has a group. TearDown brings the saved
    // configuration back.
    registry->setRulerConfiguration(fnd::Value(fnd::Dictionary{}));
    openWithRulers();
    EXPECT_EQ(wc->rulerInspector(), nullptr);
    EXPECT_NE(wc->rulerAccessoryView(), nullptr) << "the accessory view is there, empty";
    EXPECT_FALSE(wc->isRulerInspectorShown());
}

}  // namespace
