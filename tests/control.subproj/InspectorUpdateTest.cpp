#include "ControlTestSupport.h"
#include "ZorvFoundation/ZFScheduler.h"
#include "inspectors.subproj/ZDInspectorViewController.h"

using namespace controltest;

namespace {

using InspectorUpdateTest = ControlTest;

TEST_F(InspectorUpdateTest, ChangesCoalesceIntoOneUpdatePerWindowBeforeTheNextDisplay) {
    DravelWindowController* wc = open(1);
    display();
    int base = wc->inspectorUpdateCount();
    auto g = addBox(doc->canvas(0), 0, 0);
    auto h = addBox(doc->canvas(0), 100, 0);
    wc->viewModel()->currentSelection()->selectGraphic(g);
    wc->viewModel()->currentSelection()->selectGraphic(h);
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
    clock->advance(0.15);
    wc->updateInspectorSidebar();  // aborts the first, waits again
    EXPECT_FALSE(wc->enqueuedInspectorUpdate());
    display();
    clock->advance(0.15);
    app->processEvents();
    EXPECT_EQ(wc->inspectorUpdateCount(), base);
    clock->advance(0.06);
    app->processEvents();
    EXPECT_EQ(wc->inspectorUpdateCount(), base + 1);
    DravelWindowController::setScriptCommandRunning(false);
}

TEST_F(InspectorUpdateTest, DetachingCancelsThePendingUpdate) {
    DravelWindowController* wc = open(1);
    display();
    DravelWindowController::setScriptCommandRunning(true);
    wc->updateInspectorSidebar();
    int before = wc->inspectorUpdateCount();
    wc->setDocument(nullptr);
    clock->advance(1);
    app->processEvents();
    display();
    EXPECT_EQ(wc->inspectorUpdateCount(), before);  // the delayed update never ran
    DravelWindowController::setScriptCommandRunning(false);
}

}  // namespace
