/*
 * Checks when a window's inspector sidebar refreshes, how often, and what its panes show
 * afterwards. Changes to the selection or the graphics mark the window's coordinator, and
 * display() carries the refresh out; a large selection or a running script puts it off by a delay
 * on a clock that the tests advance by hand. Most tests therefore settle the window, read a
 * counter, make changes, pass the display or the delay, and compare the counter with its earlier
 * value. Later tests load tabs of their own to follow single panes, and move the keyboard focus
 * between the canvas and the stencil browser to see the panes emptied and filled again.
 */
#include <functional>

#include "ControlTestSupport.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ModelNotifications.h"
#include "canvas/GraphTextView.h"
#include "canvas/GraphicView.h"
#include "ZorvFoundation/ZFScheduler.h"
#include "inspectors.subproj/ZDInspectorPanes.h"
#include "inspectors.subproj/ZDInspectorViewController.h"
#include "inspectors.subproj/canvas/ZDIConnections.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/framework/ZDDisclosableInspector.h"
#include "inspectors.subproj/object/ZDIFill.h"
#include "inspectors.subproj/object/ZDIStroke.h"
#include "inspectors.subproj/controls/UnitTextField.h"
#include "sidebar/ZDCanvasController.h"
#include "stencils/ZDIAllStencils.h"
#include "stencils/ZDStencilDetailView.h"
#include "ZorvUI/ZUIColorWellPopUpButton.h"
#include "kit/Button.h"
#include "kit/Event.h"
#include "kit/Window.h"
#include "stencils/ZDStencilSourceListView.h"
#include "control.subproj/ZDWindowInspectorCoordinator.h"

using namespace controltest;

namespace {

using InspectorUpdateTest = ControlTest;

// Two boxes added, two selections and one explicit request all fall between two displays, and the
// counter rises by one for the lot. The last display, with nothing changed before it, must leave
// the counter alone.
TEST_F(InspectorUpdateTest, ChangesCoalesceIntoOneUpdatePerWindowBeforeTheNextDisplay) {
    DravelWindowController* wc = open(1);
    display();
    // Read after a display, so that the updates caused by opening the window are already in it.
    int base = wc->inspectorCoordinator().inspectorUpdateCount();
    auto g = addBox(doc->canvas(0), 0, 0);
    auto h = addBox(doc->canvas(0), 100, 0);
    wc->viewModel()->currentSelection()->selectGraphic(g);
    wc->viewModel()->currentSelection()->selectGraphic(h);
    wc->updateInspectorSidebar();
    EXPECT_TRUE(wc->inspectorCoordinator().enqueuedInspectorUpdate());
    EXPECT_EQ(wc->inspectorCoordinator().inspectorUpdateCount(), base);  // nothing until the display
    display();
    EXPECT_EQ(wc->inspectorCoordinator().inspectorUpdateCount(), base + 1);
    EXPECT_FALSE(wc->inspectorCoordinator().enqueuedInspectorUpdate());
    auto* tabbed = wc->inspectorViewController()->loadedTabbedInspector();
    ASSERT_NE(tabbed, nullptr);
    EXPECT_EQ(tabbed->inspectedObjects().size(), 2u);
    display();
    EXPECT_EQ(wc->inspectorCoordinator().inspectorUpdateCount(), base + 1);  // no change, no update
}

// A large selection's change reaches the canvas in the display pass and the
// panes after it, once changes stop for the following delay; a smaller one
// updates the panes in the display pass itself.
TEST_F(InspectorUpdateTest, ALargeSelectionsPanesFollowTheDisplayOnceChangesStop) {
    using Coordinator = ZDWindowInspectorCoordinator;
    const std::size_t large = Coordinator::PanesFollowTheCanvasCount;
    // The sizes lie on both sides of the limit and on it. The limit itself belongs to the delayed
    // way: exactly PanesFollowTheCanvasCount graphics are already too many for the display pass.
    struct Case {
        std::size_t graphics;
        bool follows;
    } cases[] = {{large - 1, false}, {large, true}, {large + 1, true}};
    for (const Case& c : cases) {
        DravelWindowController* wc = open(1);
        display();
        std::vector<std::shared_ptr<Graphic>> graphics;
        // Lays the boxes out in rows of 50, ten apart: number 120 goes to column 20 of row 2, at
        // (200, 20).
        for (std::size_t i = 0; i < c.graphics; ++i) graphics.push_back(addBox(doc->canvas(0), double(i % 50) * 10, double(i / 50) * 10));
        auto another = addBox(doc->canvas(0), 0, 1000);
        // Adding graphics asks for an update too. It is displayed here, before the counter is
        // read, so that what is counted below comes from the selection alone.
        display();
        Coordinator& co = wc->inspectorCoordinator();
        auto* tabbed = wc->inspectorViewController()->loadedTabbedInspector();
        ASSERT_NE(tabbed, nullptr);
        const int base = co.inspectorUpdateCount();
        ZDSelection* sel = wc->viewModel()->currentSelection().get();
        sel->selectGraphics(graphics);
        display();
        // The small selection is finished after its display. The document is closed here as well
        // as at the end of the loop, because the next round opens another one.
        if (!c.follows) {
            EXPECT_EQ(co.inspectorUpdateCount(), base + 1) << c.graphics;
            EXPECT_EQ(tabbed->inspectedObjects().size(), c.graphics);
            EXPECT_FALSE(co.panesFollowTheCanvas());
            doc->close();
            doc.reset();
            continue;
        }
        EXPECT_EQ(co.inspectorUpdateCount(), base) << c.graphics << ": the display pass leaves the panes";
        EXPECT_TRUE(co.panesFollowTheCanvas());
        // Another change before the delay ends: it too waits for its display.
        clock->advance(Coordinator::PanesFollowingDelay / 2);
        sel->selectGraphic(another);
        app->processEvents();
        EXPECT_EQ(co.inspectorUpdateCount(), base) << c.graphics;
        display();
        // With D for the delay, the first display is at 0 and the second change is displayed at
        // 0.5 D. This step reaches 1.25 D, past the end of a delay counted from the first display
        // but only 0.75 D after the second, so nothing may have run. The next step reaches 1.75 D,
        // which is 1.25 D after the second display, and the update is there.
        clock->advance(Coordinator::PanesFollowingDelay * 0.75);
        app->processEvents();
        EXPECT_EQ(co.inspectorUpdateCount(), base) << c.graphics << ": the delay counts from the last change's display";
        clock->advance(Coordinator::PanesFollowingDelay * 0.5);
        app->processEvents();
        EXPECT_EQ(co.inspectorUpdateCount(), base + 1) << c.graphics << ": both changes in one update";
        // The second selectGraphic added to the selection, so the panes are handed one graphic
        // more than the first change selected.
        EXPECT_EQ(tabbed->inspectedObjects().size(), c.graphics + 1);
        EXPECT_FALSE(co.panesFollowTheCanvas());
        EXPECT_FALSE(co.enqueuedInspectorUpdate());
        // Later changes go through the same way again.
        sel->clearSelection();
        // An empty selection lies below the limit, so no clock is advanced here: the display alone
        // has to bring the update.
        display();
        EXPECT_EQ(co.inspectorUpdateCount(), base + 2) << "nothing selected: in the display pass";
        EXPECT_EQ(tabbed->inspectedObjects().size(), 0u);
        doc->close();
        doc.reset();
    }
}

// Once the delay after a large selection's display has passed, the
// sidebar's panes are read one a turn; a key queued meanwhile is handled
// first (here a nudge of the selection), and the panes end showing the
// graphics as the key left them.
TEST_F(InspectorUpdateTest, ALargeSelectionsPanesAreReadOneATurnAfterAKeyQueuedMeanwhile) {
    using Coordinator = ZDWindowInspectorCoordinator;
    registerStyleInspectorPanes();
    registerGeometryInspectorPanes();
    DravelWindowController* wc = open(1);
    auto* tabbed = wc->inspectorViewController()->loadedTabbedInspector();
    ASSERT_NE(tabbed, nullptr);
    tabbed->loadConfiguration(
        controltest::objectTabConfiguration({{"ZDIStroke", "com.zorvworks.ZorvDravel.StrokeInspector"},
                                             {"ZDIFill", "com.zorvworks.ZorvDravel.FillInspector"},
                                             {"ZDIGeometry", "com.zorvworks.ZorvDravel.GeometryInspector"}}),
        true);
    display();
    std::vector<std::shared_ptr<Graphic>> graphics;
    for (std::size_t i = 0; i < Coordinator::PanesFollowTheCanvasCount; ++i)
        graphics.push_back(addBox(doc->canvas(0), double(i % 50) * 10, double(i / 50) * 10));
    display();
    Coordinator& co = wc->inspectorCoordinator();
    const int base = co.inspectorUpdateCount();
    wc->viewModel()->currentSelection()->selectGraphics(graphics);
    display();
    clock->advance(Coordinator::PanesFollowingDelay * 1.5);
    // A single turn of the run loop. The sidebar's update is counted in it, while the panes inside
    // are left staged, which is the state the rest of the test needs.
    fnd::RunLoop::main().processPending();
    ASSERT_EQ(co.inspectorUpdateCount(), base + 1);
    ZDContainingInspector* group = nullptr;
    for (ZDContainingInspector* g : tabbed->shownGroups())
        if (g->hasStagedPanes()) group = g;
    ASSERT_NE(group, nullptr) << "the panes wait for their turns";
    // One number per pane that can be counted, in the order of the group, so two lists are equal
    // when no pane was read between them.
    auto paneUpdates = [&] {
        std::vector<int> n;
        for (const auto& p : group->inspectors())
            if (auto* dp = dynamic_cast<ZDDisclosableInspector*>(p.get())) n.push_back(dp->updateCount());
        return n;
    };

    // Key events go to the first responder, so the canvas has to be it for the arrow to move the
    // selected graphics.
    wc->window()->makeFirstResponder(wc->graphicView());
    const double x = graphics.front()->bounds().origin.x;
    const std::string right = kit::utf8FromCodePoint(kit::FunctionKey::RightArrow);
    // Posting puts the key in the application's queue and does not handle it. The run loop's turns
    // below leave it there; processEvents() takes it out.
    app->postEvent(kit::Event::key(kit::EventType::KeyDown, right, right, 0, 0, false, wc->window()));
    const std::vector<int> waiting = paneUpdates();
    // The group has three panes, and at one pane a turn five turns would have read them all. Equal
    // counts therefore mean that the waiting key held them back, not that the turns ran out.
    for (int i = 0; i < 5; ++i) fnd::RunLoop::main().processPending();
    EXPECT_EQ(paneUpdates(), waiting) << "no pane read while the key waits";
    app->processEvents();
    EXPECT_GT(graphics.front()->bounds().origin.x, x) << "the key moved the selection";
    // Leaves time for the delay after the nudge, which changes a large selection once more, and
    // for the panes' turns after that.
    app->runFor(Coordinator::PanesFollowingDelay * 3);
    EXPECT_FALSE(group->hasStagedPanes());
    EXPECT_FALSE(co.panesFollowTheCanvas());
    // What each pane shows is what reading them all again at once shows.
    auto shown = [&] {
        // Takes the text of every control and whether it is enabled, so a pane left half filled or
        // disabled shows up as a difference.
        std::vector<std::string> out;
        for (const auto& p : group->inspectors())
            for (kit::Control* c : ZDDisclosableInspector::subControlsForView(p->view()))
                out.push_back(c->stringValue() + (c->isEnabled() ? " on" : " off"));
        return out;
    };
    // Copied before the group is told to update, since reading the panes again writes to the same
    // controls.
    const std::vector<std::string> staged = shown();
    group->setNeedsUpdate();
    EXPECT_EQ(shown(), staged);
}

// A large selection shown empty until its panes read it, changed back to
// the one they showed before they read it: the panes read it again, though
// it is the set they were handed last.
TEST_F(InspectorUpdateTest, ALargeSelectionChangedBackBeforeThePanesReadTheOtherIsShownAgain) {
    using Coordinator = ZDWindowInspectorCoordinator;
    registerStyleInspectorPanes();
    DravelWindowController* wc = open(1);
    auto* tabbed = wc->inspectorViewController()->loadedTabbedInspector();
    ASSERT_NE(tabbed, nullptr);
    tabbed->loadConfiguration(
        controltest::objectTabConfiguration({{"ZDIStroke", "com.zorvworks.ZorvDravel.StrokeInspector"}}), true);
    display();
    auto* stroke = dynamic_cast<ZDIStroke*>(
        tabbed->groupWithIdentifier("Object")->inspectorWithIdentifier("com.zorvworks.ZorvDravel.StrokeInspector").get());
    ASSERT_NE(stroke, nullptr);
    // Asks for the pane's view, since the width field is read through lineWidthTextField below.
    stroke->view();
    // Both sets have exactly the size at which panes begin to follow the canvas, so selecting
    // either goes the delayed way. They differ in line width, 2 pt against the default 1 pt, and
    // the field shows which set was read.
    std::vector<std::shared_ptr<Graphic>> wide, thin;
    for (std::size_t i = 0; i < Coordinator::PanesFollowTheCanvasCount; ++i) {
        wide.push_back(addBox(doc->canvas(0), double(i % 50) * 10, double(i / 50) * 10));
        wide.back()->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(2), nullptr);
        thin.push_back(addBox(doc->canvas(0), double(i % 50) * 10, 1000 + double(i / 50) * 10));
    }
    display();
    ZDSelection* sel = wc->viewModel()->currentSelection().get();
    auto select = [&](const std::vector<std::shared_ptr<Graphic>>& graphics) {
        // The bracket makes clearing and selecting one change, so the empty selection between the
        // two sets is not a step of its own.
        sel->beginSelectionChange();
        sel->clearSelection();
        sel->selectGraphics(graphics);
        sel->endSelectionChange();
        // The delay counts from this display, so panesRead() has to come after select() and not
        // before it.
        display();
    };
    auto width = [&] { return stroke->lineWidthTextField->stringValue(); };
    auto panesRead = [&] {
        // The jump of 1.5 delays ends the wait; the run after it gives the panes the turns they
        // need to be read.
        clock->advance(Coordinator::PanesFollowingDelay * 1.5);
        app->runFor(Coordinator::PanesFollowingDelay * 3);
    };
    select(wide);
    panesRead();
    ASSERT_EQ(width(), "2 pt");
    // No panesRead() follows this selection, nor the next check, so the panes never read the thin
    // set. Going back to the wide one must still fill the field, although wide was the last set
    // actually read.
    select(thin);
    EXPECT_EQ(width(), "") << "another selection: shown empty until read";
    select(wide);
    EXPECT_EQ(width(), "");
    panesRead();
    EXPECT_EQ(width(), "2 pt") << "the selection before, read again";
    // Once more the ordinary way, to see that the return to the wide set has not left the panes
    // holding on to it.
    select(thin);
    panesRead();
    EXPECT_EQ(width(), "1 pt");
}

// Both windows show the same document, so the boxes added to its canvas reach both coordinators.
// Each has a counter of its own, and two changes raise each by one.
TEST_F(InspectorUpdateTest, TwoWindowsEachUpdateOnce) {
    DravelWindowController* first = open(1);
    DravelWindowController* second = attach();
    display();
    int a = first->inspectorCoordinator().inspectorUpdateCount(), b = second->inspectorCoordinator().inspectorUpdateCount();
    addBox(doc->canvas(0), 0, 0);
    addBox(doc->canvas(0), 10, 0);
    display();
    EXPECT_EQ(first->inspectorCoordinator().inspectorUpdateCount(), a + 1);
    EXPECT_EQ(second->inspectorCoordinator().inspectorUpdateCount(), b + 1);
}

TEST_F(InspectorUpdateTest, WhileAScriptRunsTheUpdateComesPointTwoSecondsAfterTheLastRequest) {
    DravelWindowController* wc = open(1);
    display();
    int base = wc->inspectorCoordinator().inspectorUpdateCount();
    DravelWindowController::setScriptCommandRunning(true);
    wc->updateInspectorSidebar();
    clock->advance(0.15);
    wc->updateInspectorSidebar();  // aborts the first, waits again
    // The waiting request is not queued for the display pass, which is why the display() that
    // follows does not carry it out.
    EXPECT_FALSE(wc->inspectorCoordinator().enqueuedInspectorUpdate());
    display();
    clock->advance(0.15);
    app->processEvents();
    EXPECT_EQ(wc->inspectorCoordinator().inspectorUpdateCount(), base);
    clock->advance(0.06);
    app->processEvents();
    EXPECT_EQ(wc->inspectorCoordinator().inspectorUpdateCount(), base + 1);
    // The flag is static and holds for every window, so it is switched off again before the next
    // test opens one.
    DravelWindowController::setScriptCommandRunning(false);
}

// The script flag puts the update on a timer, which leaves it pending while the window is detached
// from its document. The clock then moves a whole second, well past the 0.2 the timer waits, and
// the counter must not have moved.
TEST_F(InspectorUpdateTest, DetachingCancelsThePendingUpdate) {
    DravelWindowController* wc = open(1);
    display();
    DravelWindowController::setScriptCommandRunning(true);
    wc->updateInspectorSidebar();
    int before = wc->inspectorCoordinator().inspectorUpdateCount();
    wc->setDocument(nullptr);
    clock->advance(1);
    app->processEvents();
    display();
    EXPECT_EQ(wc->inspectorCoordinator().inspectorUpdateCount(), before);  // the delayed update never ran
    DravelWindowController::setScriptCommandRunning(false);
}

}  // namespace

namespace {

// A pane counting its updates, in the sidebar's first tab.
class CountingPane : public ZDDisclosableInspector {
public:
    using ZDDisclosableInspector::ZDDisclosableInspector;
    std::string nibName() const override { return "CountingPane-6"; }
    // Keeps just the number of graphics at the latest refresh. How often it ran is not counted
    // here: the tests read that from the base class through updateCount().
    void update() override { shown = inspectedGraphics().size(); }
    std::size_t shown = 0;
};

// Follows the refresh down to a single pane, where the earlier tests count at the coordinator: a
// pane read twice during one sidebar update would show here.
TEST_F(InspectorUpdateTest, SelectingAndChangingTheCanvasRefreshesEachPaneOnce) {
    ZIInspector::registerInspectorClass("ZDICountingPane",
                                        [](const fnd::Value& d) { return std::make_shared<CountingPane>(d); });
    // Two canvases, because the last step switches to the second one.
    DravelWindowController* wc = open(2);
    auto* tabbed = wc->inspectorViewController()->loadedTabbedInspector();
    tabbed->loadConfiguration(
        controltest::objectTabConfiguration({{"ZDICountingPane", "com.zorvworks.ZorvDravel.Count"}}), true);
    auto* pane = dynamic_cast<CountingPane*>(tabbed->groupWithIdentifier("Object")->inspectors().at(0).get());
    ASSERT_NE(pane, nullptr);
    display();
    auto g = addBox(doc->canvas(0), 0, 0);
    auto h = addBox(doc->canvas(0), 100, 0);
    // The boxes were added after the last display, so their changes are still waiting and join the
    // selections in the one refresh counted next.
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
    // Switching the canvas and adding to the new one are two separate reasons to refresh, made
    // without a display between them so that they have to merge.
    wc->setCurrentModel(doc->canvas(1));
    addBox(doc->canvas(1), 0, 0);
    display();
    EXPECT_EQ(pane->updateCount(), before + 3) << "a new canvas and a change on it, one refresh";
    // Classes are registered by name through static calls, outside the fixture, so the name is
    // taken out again for the tests that follow.
    ZIInspector::unregisterInspectorClass("ZDICountingPane");
}

}  // namespace

namespace {

// Posts the announcement by itself, with the selection as it was, and expects neither a queued
// update nor a count. Selecting a graphic afterwards does both, which shows that the window was
// listening all along.
TEST_F(InspectorUpdateTest, AnAnnouncementWithoutASelectionChangeAsksForNoUpdate) {
    DravelWindowController* wc = open(1);
    auto g = addBox(doc->canvas(0), 0, 0);
    display();
    const int base = wc->inspectorCoordinator().inspectorUpdateCount();
    ZDSelection* sel = wc->viewModel()->currentSelection().get();
    sel->postSelectionChange();  // as after the selected graphics were reordered
    EXPECT_FALSE(wc->inspectorCoordinator().enqueuedInspectorUpdate());
    display();
    EXPECT_EQ(wc->inspectorCoordinator().inspectorUpdateCount(), base);
    sel->selectGraphic(g);
    EXPECT_TRUE(wc->inspectorCoordinator().enqueuedInspectorUpdate());
    display();
    EXPECT_EQ(wc->inspectorCoordinator().inspectorUpdateCount(), base + 1);
}

TEST_F(InspectorUpdateTest, WhileTextIsEditedChangesOfItsGraphicRedrawTheEditor) {
    DravelWindowController* wc = open(1);
    auto g = addBox(doc->canvas(0), 0, 0, "label");
    auto other = addBox(doc->canvas(0), 100, 0);
    GraphicView* gv = wc->graphicView();
    // Editing has to be under way first: the editor view asked for on the next line belongs to the
    // text being edited.
    ASSERT_NE(gv->startEditingText(g->textArea()), nullptr);
    kit::View* editor = gv->editorView();
    ASSERT_NE(editor, nullptr);

    // A change the canvas gathered and applied to the edited graphic.
    editor->setNeedsDisplay(false);
    // The notification is posted by hand with the graphic as its object. The first post names
    // another graphic and the second the edited one, so the editor has to tell them apart by that
    // object.
    fnd::NotificationCenter::defaultCenter().post(AccumulatedGraphicChangeNotification, other.get());
    EXPECT_FALSE(editor->needsDisplay()) << "another graphic's change leaves the editor alone";
    fnd::NotificationCenter::defaultCenter().post(AccumulatedGraphicChangeNotification, g.get());
    EXPECT_TRUE(editor->needsDisplay());

    // An ordinary change of the canvas's graphics.
    editor->setNeedsDisplay(false);
    // An ordinary setter this time, without a notification posted by the test. The mark was
    // cleared just before, so a set mark can come from this change alone.
    g->setFillStyleDraws(false, doc->undoManager());
    EXPECT_TRUE(editor->needsDisplay());
}

}  // namespace

namespace {

// The style panes show nothing a move or a resize changes: with the same
// graphics inspected they are read again only for the changes they show,
// while a pane that may show anything is read again for every change.
TEST_F(InspectorUpdateTest, StylePanesAreReadAgainOnlyForChangesTheyShow) {
    registerStyleInspectorPanes();
    ZIInspector::registerInspectorClass("ZDICountingPane",
                                        [](const fnd::Value& d) { return std::make_shared<CountingPane>(d); });
    DravelWindowController* wc = open(1);
    auto* tabbed = wc->inspectorViewController()->loadedTabbedInspector();
    tabbed->loadConfiguration(
        controltest::objectTabConfiguration({{"ZDIStroke", "com.zorvworks.ZorvDravel.StrokeInspector"},
                                             {"ZDIFill", "com.zorvworks.ZorvDravel.FillInspector"},
                                             {"ZDIShadow", "com.zorvworks.ZorvDravel.ShadowInspector"},
                                             {"ZDICountingPane", "com.zorvworks.ZorvDravel.Count"}}),
        true);
    const auto& panes = tabbed->groupWithIdentifier("Object")->inspectors();
    ASSERT_EQ(panes.size(), 4u);
    // The cast is to a reference, so a pane of another kind throws here instead of giving a null
    // pointer. Indices 0 to 2 are the style panes and 3 is the counting one.
    auto count = [&](std::size_t i) { return dynamic_cast<ZDDisclosableInspector&>(*panes[i]).updateCount(); };
    auto g = addBox(doc->canvas(0), 0, 0);
    auto h = addBox(doc->canvas(0), 100, 0);
    wc->viewModel()->currentSelection()->clearAndSelectGraphics({g, h});
    display();
    struct Step {
        const char* name;
        std::function<void()> change;
        bool stylesReadAgain;
    };
    // The steps share the two boxes and the undo history: the undo needs the steps before it, so
    // their order is part of the test. The last two are no style changes at all, yet the style
    // panes must be read again, since the graphics they show may be others.
    const Step steps[] = {
        {"moved", [&] { g->moveBy(5, 3, doc->undoManager()); }, false},
        {"resized", [&] { h->setBounds({100, 0, 80, 60}, doc->undoManager()); }, false},
        {"the move undone", [&] { doc->undoManager()->undo(); }, false},
        {"filled", [&] { g->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(1, 0, 0)), nullptr); }, true},
        {"moved and filled in one turn", [&] {
             // The move alone would leave the style panes unread. Made together with a fill before
             // one display, it must not hide the fill, and the two still count as one refresh.
             h->moveBy(5, 0, nullptr);
             h->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0, 1, 0)), nullptr);
         }, true},
        {"the canvas changed", [&] { wc->inspectorCoordinator().setNeedsReloadInspectorsAndSidebars(); }, true},
        {"another selection", [&] { wc->viewModel()->currentSelection()->clearAndSelectGraphic(g); }, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // Taken anew for each step, so a step is measured by its own refresh and an earlier
        // miscount does not carry over into later steps.
        int before[4];
        for (std::size_t i = 0; i < 4; ++i) before[i] = count(i);
        // Closes the undo group the previous step may have left open. Otherwise several steps
        // could gather in one group, and the undo step would take them back together.
        doc->undoManager()->endAutomaticGroupIfOpen();
        s.change();
        display();
        // A style pane is expected to rise by one or to stay where it was; the counting pane rises
        // by one in every step, which proves that a refresh did take place.
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(count(i), before[i] + (s.stylesReadAgain ? 1 : 0)) << i;
        EXPECT_EQ(count(3), before[3] + 1) << "the pane that may show anything";
    }
    ZIInspector::unregisterInspectorClass("ZDICountingPane");
}

}  // namespace

namespace {

// While the stencil browser has the focus nothing is inspected: the panes show
// that they have nothing to show, rather than the values of the last
// selection, and show the selection again once the canvas has the focus.
TEST_F(InspectorUpdateTest, WithNothingInspectedThePanesShowNothingUntilTheCanvasIsBack) {
    registerStyleInspectorPanes();
    DravelWindowController* wc = open(1);
    wc->showWindow(nullptr);
    wc->window()->makeKeyAndOrderFront();
    auto* tabbed = wc->inspectorViewController()->loadedTabbedInspector();
    tabbed->loadConfiguration(
        controltest::objectTabConfiguration({{"ZDIFill", "com.zorvworks.ZorvDravel.FillInspector"}}), true);
    auto* fill = dynamic_cast<ZDIFill*>(tabbed->groupWithIdentifier("Object")->inspectors().at(0).get());
    ASSERT_NE(fill, nullptr);
    const draw::Color black = draw::Color::calibratedRGB(0, 0, 0), white = draw::Color::calibratedRGB(1, 1, 1);
    auto g = addBox(doc->canvas(0), 0, 0);
    g->setFillStyle(FillStyleElement::fillWithColor(black), nullptr);
    wc->viewModel()->currentSelection()->clearAndSelectGraphic(g);
    display();
    // The pop-up is dereferenced from here on, so a pane whose view was not loaded by the display
    // stops the test at this point.
    ASSERT_NE(fill->fillColorPopUp, nullptr);
    EXPECT_TRUE(fill->fillColorPopUp->isEnabled());
    EXPECT_TRUE(fill->fillColorPopUp->selectedColor().isSimilarTo(black));

    // The focus in the browser; a palette shape's double click fills the selection white.
    wc->showStencilsInOutlineSidebar();
    // Shown first and focused second: the browser's view has to exist before it can become first
    // responder, and it is the focus, not the browser being visible, that empties the panes.
    ZDIAllStencils* browser = wc->canvasController()->stencilBrowser();
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(wc->window()->makeFirstResponder(browser->view()));
    ASSERT_TRUE(wc->canvasController()->stencilBrowserHasFocus());
    // Asks for the update outright, so this test is about what the panes then show. The next test
    // leaves the call out and relies on the focus alone.
    wc->updateInspectorSidebar();
    display();
    auto nothingShown = [&] {
        EXPECT_FALSE(fill->fillColorPopUp->isEnabled());
        EXPECT_FALSE(fill->fillColorPopUp->selectedColor().isSimilarTo(black)) << "not the last selection's colour";
    };
    {
        SCOPED_TRACE("the browser focused");
        nothingShown();
    }
    // The provider is static, but this lambda refers to wc and doc of the running test, so it must
    // not stay set once the test is over.
    ZDStencilDetailView::setStyleTargetProvider([&] {
        return ZDStencilDetailView::StyleTarget{wc->viewModel()->currentSelection()->orderedSelectedGraphics(),
                                                doc->undoManager()};
    });
    struct Reset {
        // Clears the provider on every way out, an ASSERT that returns early included.
        ~Reset() { ZDStencilDetailView::setStyleTargetProvider(nullptr); }
    } reset;
    // A white box on the canvas serves as the palette's shape; applying its style directly does
    // what the double click would, without a mouse event.
    auto palette = addBox(doc->canvas(0), 200, 0);
    palette->setFillStyle(FillStyleElement::fillWithColor(white), nullptr);
    ASSERT_TRUE(ZDStencilDetailView::applyStyleOfShape(*palette));
    // The selected graphic has taken the fill although the panes show nothing: what is inspected
    // is empty, while the selection itself is kept and can still be changed.
    ASSERT_TRUE(g->fillStyle() && g->fillStyle()->color().isSimilarTo(white));
    display();
    EXPECT_EQ(wc->window()->firstResponder(), browser->view()) << "the browser keeps the focus";
    {
        SCOPED_TRACE("after the double click");
        nothingShown();
    }

    // The canvas focused again: the selection's new fill, without another change.
    ASSERT_TRUE(wc->window()->makeFirstResponder(wc->graphicView()));
    display();
    EXPECT_TRUE(fill->fillColorPopUp->isEnabled());
    EXPECT_TRUE(fill->fillColorPopUp->selectedColor().isSimilarTo(white));
}

// The focus moving into the stencil browser's source list is all it takes:
// the panes are told, and show nothing (the Fill pane, and the Connections pane loaded
// with a shape's values back as it first came, every box off), then the
// selection again after a click on the canvas.
TEST_F(InspectorUpdateTest, TheFocusMovingIntoTheStencilBrowserLeavesThePanesShowingNothing) {
    registerStyleInspectorPanes();
    registerPropertyInspectorPanes();
    DravelWindowController* wc = open(1);
    wc->showWindow(nullptr);
    wc->window()->makeKeyAndOrderFront();
    auto* tabbed = wc->inspectorViewController()->loadedTabbedInspector();
    tabbed->loadConfiguration(
        controltest::objectTabConfiguration({{"ZDIFill", "com.zorvworks.ZorvDravel.FillInspector"},
                                             {"ZDIConnections", "com.zorvworks.ZorvDravel.ConnectionsInspector"}}),
        true);
    const auto& panes = tabbed->groupWithIdentifier("Object")->inspectors();
    ASSERT_EQ(panes.size(), 2u);
    auto* fill = dynamic_cast<ZDIFill*>(panes[0].get());
    auto* connections = dynamic_cast<ZDIConnections*>(panes[1].get());
    ASSERT_TRUE(fill && connections);
    const draw::Color black = draw::Color::calibratedRGB(0, 0, 0);
    auto g = addBox(doc->canvas(0), 0, 0);
    g->setFillStyle(FillStyleElement::fillWithColor(black), nullptr);
    // Switched on so that the checkbox stands at On. The Off expected later then has to come from
    // the pane being emptied and not from the graphic.
    g->setAllowConnections(true, nullptr);
    wc->viewModel()->currentSelection()->clearAndSelectGraphic(g);
    display();
    ASSERT_NE(fill->fillColorPopUp, nullptr);
    ASSERT_NE(connections->connectionsToObjectsCheckbox(), nullptr);
    EXPECT_TRUE(fill->fillColorPopUp->selectedColor().isSimilarTo(black));
    // The pane shows the objects tab for a shape. Finding the lines tab after the focus has moved
    // is thus a second sign, besides the checkboxes, that it went back to its first state.
    EXPECT_EQ(connections->shownTab(), ZDIConnections::ObjectsTab);
    EXPECT_TRUE(connections->connectionsToObjectsCheckbox()->isEnabled());
    EXPECT_EQ(connections->connectionsToObjectsCheckbox()->state(), kit::ControlState::On);

    wc->showStencilsInOutlineSidebar();
    display();
    ZDIAllStencils* browser = wc->canvasController()->stencilBrowser();
    ASSERT_NE(browser, nullptr);
    // Showing the stencils may already move the focus. It is given to the canvas and displayed
    // first, so that the move into the list below is a real change from a known state.
    ASSERT_TRUE(wc->window()->makeFirstResponder(wc->graphicView()));
    display();
    ASSERT_FALSE(wc->canvasController()->stencilBrowserHasFocus());
    kit::View* list = browser->sourceListView();
    ASSERT_NE(list, nullptr);
    // The focus into the browser's source list, as a click there gives it,
    // and nothing else: no call asks the inspectors for an update.
    ASSERT_TRUE(wc->window()->makeFirstResponder(list));
    display();
    ASSERT_TRUE(wc->canvasController()->stencilBrowserHasFocus());
    EXPECT_FALSE(fill->fillColorPopUp->isEnabled());
    EXPECT_FALSE(fill->fillColorPopUp->selectedColor().isSimilarTo(black)) << "not the last selection's colour";
    EXPECT_EQ(connections->shownTab(), ZDIConnections::LinesTab);
    // All five boxes are checked, not just the one seen On before, so that none keeps a value or
    // stays enabled while nothing is inspected.
    for (kit::Button* b : {connections->connectionsToObjectsCheckbox(), connections->lineConnectCheckbox(),
                           connections->labelConnectCheckbox(), connections->connectionsToLinesCheckbox(),
                           connections->linePathLayoutCheckbox()}) {
        EXPECT_FALSE(b->isEnabled()) << b->title();
        EXPECT_EQ(b->state(), kit::ControlState::Off) << b->title();
    }

    // The canvas focused again: the selection's values.
    ASSERT_TRUE(wc->window()->makeFirstResponder(wc->graphicView()));
    display();
    EXPECT_TRUE(fill->fillColorPopUp->isEnabled());
    EXPECT_TRUE(fill->fillColorPopUp->selectedColor().isSimilarTo(black));
    EXPECT_EQ(connections->connectionsToObjectsCheckbox()->state(), kit::ControlState::On);
}

}  // namespace
