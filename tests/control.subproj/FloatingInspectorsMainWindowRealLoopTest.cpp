// The floating inspectors and the main window on the real event loop. When
// the window system brings another document window to the front (its title
// bar, the task bar, the keyboard), with no click on its canvas, the
// floating inspectors inspect that window's selection, and an edit made in
// them changes only the document in front. An alarm bounds a run that
// stalls.
#include <unistd.h>

#include "ControlTestSupport.h"
#include "DravelShapes/StyleElements.h"
#include "inspectors.subproj/ZDInspectorPanes.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/framework/ZDInspectorController.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "inspectors.subproj/framework/ZDTabbedInspector.h"
#include "inspectors.subproj/object/ZDIFill.h"
#include "kit/DocumentController.h"
#include "kit/PopUpButton.h"
#include "kit/Window.h"
#include "support/RealLoopSteps.h"

namespace {

class FloatingInspectorsMainWindowRealLoopTest : public controltest::RealLoopControlTest {
protected:
    void SetUp() override {
        RealLoopControlTest::SetUp();
        registerInspectorPanes();
        registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
        registry->setFloatingInspectorGroups(ZDInspectorRegistry::defaultFloatingInspectorGroups());
    }
    void TearDown() override {
        registry->removeAllFloatingWindows();
        if (other) other->close();
        other.reset();
        RealLoopControlTest::TearDown();
    }
    ZDInspectorRegistry* registry = nullptr;
    std::shared_ptr<controltest::TestDocument> other;
};

// The fill pane of an inspector strip's groups, or null.
ZDIFill* fillPaneOf(ZDTabbedInspector& strip) {
    for (const auto& group : strip.groups())
        for (const auto& p : group->inspectors())
            if (auto* f = dynamic_cast<ZDIFill*>(p.get())) return f;
    return nullptr;
}

TEST_F(FloatingInspectorsMainWindowRealLoopTest, TheInspectorsFollowTheWindowTheDesktopBringsToTheFront) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    DravelWindowController* first = open(1);
    auto firstDoc = doc;
    other = std::make_shared<controltest::TestDocument>(1);
    doc = other;
    DravelWindowController* second = attach();
    doc = firstDoc;
    ASSERT_TRUE(first && second);
    auto diamond = controltest::addBox(firstDoc->canvas(0), 100, 100);
    auto box = controltest::addBox(other->canvas(0), 200, 100);
    for (DravelWindowController* wc : {first, second}) {
        wc->setIsShowingInspectorSidebar(false);
        wc->showWindow(nullptr);
    }
    first->viewModel()->currentSelection()->clearAndSelectGraphic(diamond);
    second->viewModel()->currentSelection()->clearAndSelectGraphic(box);
    ASSERT_FALSE(registry->controllers().empty());
    ZDInspectorController& floating = *registry->controllers().front();
    registry->showGroup(floating);
    ASSERT_TRUE(floating.isVisible());
    ZDTabbedInspector* strip = floating.inspector();
    // The Object tab with its fill pane, as the workspace lays it out.
    strip->loadConfiguration(
        controltest::objectTabConfiguration({{"ZDIStroke", "com.zorvworks.ZorvDravel.StrokeInspector"},
                                             {"ZDIFill", "com.zorvworks.ZorvDravel.FillInspector"}}),
        true);
    auto inspected = [&] { return strip->inspectedObjects(); };
    const int fillBefore = box->fillStyle()->fillType();
    const int diamondFillBefore = diamond->fillStyle()->fillType();
    ASSERT_NE(fillBefore, FillStyleElement::LinearGradient);
    ASSERT_NE(diamondFillBefore, FillStyleElement::LinearGradient);

    std::vector<std::shared_ptr<Graphic>> whileSecondInFront, whileFirstInFront;
    bool secondMain = false, firstMain = false;
    testsupport::runRealLoopSteps(
        app, {[&] { kit::testing::activateAsTheDesktop(*second->window()); },
              [&] {
                  secondMain = app->mainWindow() == second->window();
                  whileSecondInFront = inspected();
                  // The first document's window comes forward by the window
                  // system alone: nothing is clicked in its canvas and no
                  // selection changes.
                  kit::testing::activateAsTheDesktop(*first->window());
              },
              [&] {
                  firstMain = app->mainWindow() == first->window();
                  whileFirstInFront = inspected();
              }},
        // Each step long after the echoes of kit's own requests to activate.
        1.2);
    ASSERT_TRUE(secondMain);
    ASSERT_TRUE(firstMain);
    ASSERT_EQ(whileSecondInFront.size(), 1u);
    EXPECT_EQ(whileSecondInFront.front(), box);
    ASSERT_EQ(whileFirstInFront.size(), 1u);
    EXPECT_TRUE(whileFirstInFront.front() == diamond) << "the inspectors still show the window behind";

    // Fill > Linear Blend in the floating inspector.
    ZDContainingInspector* object = strip->groupWithIdentifier("Object");
    ASSERT_TRUE(object);
    ZDIFill* fill = nullptr;
    for (const auto& p : object->inspectors())
        if (auto* f = dynamic_cast<ZDIFill*>(p.get())) fill = f;
    ASSERT_TRUE(fill && fill->fillTypePopUp());
    ASSERT_TRUE(fill->fillTypePopUp()->selectItemWithTag(2));
    fill->fillTypeMatrixAction(fill->fillTypePopUp());
    EXPECT_EQ(diamond->fillStyle()->fillType(), FillStyleElement::LinearGradient) << "the document in front";
    EXPECT_EQ(box->fillStyle()->fillType(), fillBefore) << "the document behind";
    EXPECT_TRUE(firstDoc->undoManager()->canUndo());
    EXPECT_FALSE(other->undoManager()->canUndo());
}

// A window behind runs its own update too: when the workspace changes for
// every window at once, and when its document changes (a script, a live
// link). Only the main window feeds the floating inspectors; the one behind
// keeps them neither then nor later.
TEST_F(FloatingInspectorsMainWindowRealLoopTest, AWindowBehindNeverTakesTheFloatingInspectors) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    DravelWindowController* first = open(1);
    auto firstDoc = doc;
    other = std::make_shared<controltest::TestDocument>(1);
    doc = other;
    DravelWindowController* second = attach();
    doc = firstDoc;
    ASSERT_TRUE(first && second);
    // The workspace reaches the windows of the application's documents.
    auto& documents = kit::DocumentController::shared();
    documents.addDocument(firstDoc);
    documents.addDocument(other);
    struct Remove {
        kit::DocumentController& dc;
        kit::Document* a;
        kit::Document* b;
        ~Remove() {
            dc.removeDocument(a);
            dc.removeDocument(b);
        }
    } remove{documents, firstDoc.get(), other.get()};
    registry->switchToDefaultWorkspace();
    auto diamond = controltest::addBox(firstDoc->canvas(0), 100, 100);
    auto box = controltest::addBox(other->canvas(0), 200, 100);
    for (DravelWindowController* wc : {first, second}) {
        wc->setIsShowingInspectorSidebar(true);
        wc->showWindow(nullptr);
    }
    first->viewModel()->currentSelection()->clearAndSelectGraphic(diamond);
    second->viewModel()->currentSelection()->clearAndSelectGraphic(box);

    auto floatingStrip = [&]() -> ZDTabbedInspector* {
        for (const auto& c : registry->controllers())
            if (c->isVisible()) return c->inspector();
        return nullptr;
    };
    auto inspected = [&] {
        ZDTabbedInspector* strip = floatingStrip();
        return strip ? strip->inspectedObjects() : std::vector<std::shared_ptr<Graphic>>{};
    };
    std::shared_ptr<Graphic> added;
    std::vector<std::shared_ptr<Graphic>> afterSwitch, afterChangeBehind;
    bool firstMain = false;
    ZDTabbedInspector* strip = nullptr;
    testsupport::runRealLoopSteps(
        app, {[&] { kit::testing::activateAsTheDesktop(*first->window()); },
              [&] {
                  firstMain = app->mainWindow() == first->window();
                  // As the workspace's key does: every window hides its sidebar.
                  registry->switchToFloating();
              },
              [&] {
                  strip = floatingStrip();
                  afterSwitch = inspected();
                  // The document behind changes, its selection with it.
                  added = controltest::addBox(other->canvas(0), 300, 100);
                  second->viewModel()->currentSelection()->clearAndSelectGraphic(added);
              },
              [&] { afterChangeBehind = inspected(); }},
        1.2);
    ASSERT_TRUE(firstMain);
    ASSERT_TRUE(strip) << "the Floating workspace shows its inspectors";
    EXPECT_FALSE(first->isShowingInspectorSidebar());
    EXPECT_FALSE(second->isShowingInspectorSidebar());
    ASSERT_EQ(afterSwitch.size(), 1u);
    EXPECT_TRUE(afterSwitch.front() == diamond) << "after the switch the inspectors show the window behind";
    ASSERT_EQ(afterChangeBehind.size(), 1u);
    EXPECT_TRUE(afterChangeBehind.front() == diamond) << "a change behind took the inspectors";

    // Fill > Linear Blend in the floating inspector changes the document in front only.
    ZDIFill* fill = fillPaneOf(*strip);
    ASSERT_TRUE(fill && fill->fillTypePopUp());
    const int boxFill = box->fillStyle()->fillType(), addedFill = added->fillStyle()->fillType();
    ASSERT_NE(diamond->fillStyle()->fillType(), FillStyleElement::LinearGradient);
    other->undoManager()->removeAllActions();
    ASSERT_TRUE(fill->fillTypePopUp()->selectItemWithTag(2));
    fill->fillTypeMatrixAction(fill->fillTypePopUp());
    EXPECT_EQ(diamond->fillStyle()->fillType(), FillStyleElement::LinearGradient) << "the document in front";
    EXPECT_EQ(box->fillStyle()->fillType(), boxFill) << "the document behind";
    EXPECT_EQ(added->fillStyle()->fillType(), addedFill) << "the document behind";
    EXPECT_TRUE(firstDoc->undoManager()->canUndo());
    EXPECT_FALSE(other->undoManager()->canUndo());
}

}  // namespace
