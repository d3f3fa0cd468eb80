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
#include "kit/PopUpButton.h"
#include "kit/Window.h"
#include "support/RealLoopSteps.h"

namespace {

class FloatingInspectorsMainWindowRealLoopTest : public controltest::ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        registerInspectorPanes();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
        registry->setFloatingInspectorGroups(ZDInspectorRegistry::defaultFloatingInspectorGroups());
        ::alarm(30);
    }
    void TearDown() override {
        ::alarm(0);
        registry->removeAllFloatingWindows();
        if (other) other->close();
        other.reset();
        ControlTest::TearDown();
    }
    ZDInspectorRegistry* registry = nullptr;
    std::shared_ptr<controltest::TestDocument> other;
};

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
    auto pane = [](const char* cls, const char* id) { return fnd::dict({{"class", cls}, {"identifier", id}}); };
    strip->loadConfiguration(
        fnd::dict({{"class", "ZDTabbedInspector"},
                   {"tabs", fnd::Array{fnd::dict({{"class", "ZDContainingInspector"},
                                                  {"identifier", "Object"},
                                                  {"subInspectors",
                                                   fnd::Array{pane("ZDIStroke", "com.zorvworks.ZorvDravel.StrokeInspector"),
                                                              pane("ZDIFill", "com.zorvworks.ZorvDravel.FillInspector")}}})}}}),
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

}  // namespace
