/*
 * Checks when a window refreshes its inspector sidebar and what sets a refresh off. Requests made
 * in one turn gather into a single update that runs before the next display; while a script runs
 * they wait on a timer that each new request starts again. The tests read inspectorUpdateCount, or
 * the count of a pane put into the sidebar for the purpose, before and after display() or a step
 * of the fixture's clock. The last test follows a change of an edited graphic to the text editor
 * on the canvas instead.
 */
#include "ControlTestSupport.h"
#include "DravelShapes/ModelNotifications.h"
#include "canvas/GraphTextView.h"
#include "canvas/GraphicView.h"
#include "ZorvFoundation/ZFScheduler.h"
#include "inspectors.subproj/ZDInspectorViewController.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/framework/ZDDisclosableInspector.h"

using namespace controltest;

namespace {

using InspectorUpdateTest = ControlTest;

TEST_F(InspectorUpdateTest, ChangesCoalesceIntoOneUpdatePerWindowBeforeTheNextDisplay) {
    DravelWindowController* wc = open(1);
    display();
    // Opening the window may already have caused updates, so the tests compare with a count taken
    // after a first display, not with zero.
    int base = wc->inspectorUpdateCount();
    auto g = addBox(doc->canvas(0), 0, 0);
    auto h = addBox(doc->canvas(0), 100, 0);
    wc->viewModel()->currentSelection()->selectGraphic(g);
    wc->viewModel()->currentSelection()->selectGraphic(h);
    // The fifth cause in a row, after two new boxes and two selections, and still only one update
    // follows.
    wc->updateInspectorSidebar();
    EXPECT_TRUE(wc->enqueuedInspectorUpdate());
    EXPECT_EQ(wc->inspectorUpdateCount(), base);  // nothing until the display
    display();
    EXPECT_EQ(wc->inspectorUpdateCount(), base + 1);
    EXPECT_FALSE(wc->enqueuedInspectorUpdate());
    auto* tabbed = wc->inspectorViewController()->loadedTabbedInspector();
    ASSERT_NE(tabbed, nullptr);
    EXPECT_EQ(tabbed->inspectedObjects().size(), 2u);
    display();
    EXPECT_EQ(wc->inspectorUpdateCount(), base + 1);  // no change, no update
}

TEST_F(InspectorUpdateTest, TwoWindowsEachUpdateOnce) {
    DravelWindowController* first = open(1);
    // A second window on the same document, so one change of the canvas has to reach both.
    DravelWindowController* second = attach();
    display();
    int a = first->inspectorUpdateCount(), b = second->inspectorUpdateCount();
    addBox(doc->canvas(0), 0, 0);
    addBox(doc->canvas(0), 10, 0);
    display();
    EXPECT_EQ(first->inspectorUpdateCount(), a + 1);
    EXPECT_EQ(second->inspectorUpdateCount(), b + 1);
}

TEST_F(InspectorUpdateTest, WhileAScriptRunsTheUpdateComesPointTwoSecondsAfterTheLastRequest) {
    DravelWindowController* wc = open(1);
    display();
    int base = wc->inspectorUpdateCount();
    DravelWindowController::setScriptCommandRunning(true);
    wc->updateInspectorSidebar();
    // The second request comes at 0.15 s and starts the wait again. At 0.30 s only 0.15 s have
    // passed since it, so nothing runs, though the first request would have been due at 0.20 s. At
    // 0.36 s the wait is 0.21 s and the update runs.
    clock->advance(0.15);
    wc->updateInspectorSidebar();  // aborts the first, waits again
    // The script path uses the delay alone: no update is queued for the next display, so the
    // display() below changes nothing.
    EXPECT_FALSE(wc->enqueuedInspectorUpdate());
    display();
    clock->advance(0.15);
    app->processEvents();
    EXPECT_EQ(wc->inspectorUpdateCount(), base);
    clock->advance(0.06);
    app->processEvents();
    EXPECT_EQ(wc->inspectorUpdateCount(), base + 1);
    // The flag belongs to the class, not to this window, so leaving it on would delay updates in
    // later tests of the same process.
    DravelWindowController::setScriptCommandRunning(false);
}

TEST_F(InspectorUpdateTest, DetachingCancelsThePendingUpdate) {
    DravelWindowController* wc = open(1);
    display();
    DravelWindowController::setScriptCommandRunning(true);
    wc->updateInspectorSidebar();
    int before = wc->inspectorUpdateCount();
    wc->setDocument(nullptr);
    // Well past the 0.2 s delay, so an update that was still pending would run in processEvents.
    clock->advance(1);
    app->processEvents();
    display();
    EXPECT_EQ(wc->inspectorUpdateCount(), before);  // the delayed update never ran
    DravelWindowController::setScriptCommandRunning(false);
}

}  // namespace

namespace {

// A pane counting its updates, in the sidebar's first tab.
class CountingPane : public ZDDisclosableInspector {
public:
    using ZDDisclosableInspector::ZDDisclosableInspector;
    std::string nibName() const override { return "CountingPane-6"; }
    // Records how many graphics the pane saw at its latest refresh, so a test can tell a refresh
    // with the right selection from one that merely happened.
    void update() override { shown = inspectedGraphics().size(); }
    std::size_t shown = 0;
};

TEST_F(InspectorUpdateTest, SelectingAndChangingTheCanvasRefreshesEachPaneOnce) {
    // Registered before loadConfiguration, which finds the class by this name in the dictionary
    // below.
    ZIInspector::registerInspectorClass("ZDICountingPane",
                                        [](const fnd::Value& d) { return std::make_shared<CountingPane>(d); });
    DravelWindowController* wc = open(2);
    auto* tabbed = wc->inspectorViewController()->loadedTabbedInspector();
    tabbed->loadConfiguration(
        fnd::dict({{"class", "ZDTabbedInspector"},
                   {"tabs", fnd::Array{fnd::dict({{"class", "ZDContainingInspector"},
                                                  {"identifier", "Object"},
                                                  {"subInspectors", fnd::Array{fnd::dict({{"class", "ZDICountingPane"},
                                                                                          {"identifier", "com.zorvworks.ZorvDravel.Count"}})}}})}}}),
        true);
    auto* pane = dynamic_cast<CountingPane*>(tabbed->groupWithIdentifier("Object")->inspectors().at(0).get());
    ASSERT_NE(pane, nullptr);
    display();
    auto g = addBox(doc->canvas(0), 0, 0);
    auto h = addBox(doc->canvas(0), 100, 0);
    // Read before any display has followed the two new boxes, so their refresh falls into the same
    // one as the selections: before + 1 covers all of it.
    const int before = pane->updateCount();
    wc->viewModel()->currentSelection()->selectGraphic(g);
    wc->viewModel()->currentSelection()->selectGraphic(h);
    wc->updateInspectorSidebar();
    display();
    EXPECT_EQ(pane->updateCount(), before + 1) << "two selection changes, one refresh";
    EXPECT_EQ(pane->shown, 2u);
    wc->viewModel()->currentSelection()->clearSelection();
    display();
    EXPECT_EQ(pane->updateCount(), before + 2);
    EXPECT_EQ(pane->shown, 0u);
    wc->setCurrentModel(doc->canvas(1));
    addBox(doc->canvas(1), 0, 0);
    display();
    EXPECT_EQ(pane->updateCount(), before + 3) << "a new canvas and a change on it, one refresh";
    // The registry outlives the test, so the class is taken out again.
    ZIInspector::unregisterInspectorClass("ZDICountingPane");
}

}  // namespace

namespace {

TEST_F(InspectorUpdateTest, AnAnnouncementWithoutASelectionChangeAsksForNoUpdate) {
    DravelWindowController* wc = open(1);
    auto g = addBox(doc->canvas(0), 0, 0);
    display();
    const int base = wc->inspectorUpdateCount();
    ZDSelection* sel = wc->viewModel()->currentSelection().get();
    // Posts the announcement while the selection holds the same graphics as before. The window has
    // to look at the contents, not just count announcements.
    sel->postSelectionChange();  // as after the selected graphics were reordered
    EXPECT_FALSE(wc->enqueuedInspectorUpdate());
    display();
    EXPECT_EQ(wc->inspectorUpdateCount(), base);
    sel->selectGraphic(g);
    EXPECT_TRUE(wc->enqueuedInspectorUpdate());
    display();
    EXPECT_EQ(wc->inspectorUpdateCount(), base + 1);
}

TEST_F(InspectorUpdateTest, WhileTextIsEditedChangesOfItsGraphicRedrawTheEditor) {
    DravelWindowController* wc = open(1);
    auto g = addBox(doc->canvas(0), 0, 0, "label");
    auto other = addBox(doc->canvas(0), 100, 0);
    GraphicView* gv = wc->graphicView();
    // The editor view exists only once editing has started, so it is fetched after this call.
    ASSERT_NE(gv->startEditingText(g->textArea()), nullptr);
    kit::View* editor = gv->editorView();
    ASSERT_NE(editor, nullptr);

    // A change the canvas gathered and applied to the edited graphic.
    editor->setNeedsDisplay(false);
    fnd::NotificationCenter::defaultCenter().post(AccumulatedGraphicChangeNotification, other.get());
    EXPECT_FALSE(editor->needsDisplay()) << "another graphic's change leaves the editor alone";
    fnd::NotificationCenter::defaultCenter().post(AccumulatedGraphicChangeNotification, g.get());
    EXPECT_TRUE(editor->needsDisplay());

    // An ordinary change of the canvas's graphics.
    editor->setNeedsDisplay(false);
    // Goes through the graphic's own setter, not a posted notification, so this covers the other
    // route by which the editor learns of a change.
    g->setFillStyleDraws(false, doc->undoManager());
    EXPECT_TRUE(editor->needsDisplay());
}

}  // namespace
