// Delete and Backspace pressed in a table of a pane or panel that removes
// nothing on that key (the document's metadata lists, the colour panel's
// pattern palette) on the real event loop: the key goes no further than the
// table, so the canvas keeps its selected graphic and no step is recorded.
// An alarm bounds a run that stalls.
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "ControlTestSupport.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/Bundle.h"
#include "inspectors.subproj/ZDInspectorPanes.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "DravelShapes/ZDSelection.h"
#include "inspectors.subproj/ZDInspectorViewController.h"
#include "inspectors.subproj/canvas/ZDISpotlight.h"
#include "inspectors.subproj/controls/ZDPatternColorPicker.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/framework/ZDTabbedInspector.h"
#include "kit/ColorPanel.h"
#include "kit/Event.h"
#include "kit/TableView.h"
#include "kit/Window.h"
#include "support/RealLoopSteps.h"

namespace {

// Runs the real panes and the real colour panel against a document window. Each key press is
// posted as an event in one loop step and its effect is read in the next, so the key travels the
// full route from the queue through the focused table.
class PanelTableDeleteRealLoopTest : public controltest::RealLoopControlTest {
protected:
    void SetUp() override {
        RealLoopControlTest::SetUp();
        // The shipped inspector lists, with their panes, as the application has them.
        fnd::Bundle::setMainBundlePath(ZD_SOURCE_DIR);
        // The panes are registered before the registry starts, so that they are known when it sets
        // up its inspectors.
        registerInspectorPanes();
        ZDInspectorRegistry::inspectorRegistryForMainWindow()->controllerStartedRunning();
    }
    void TearDown() override {
        RealLoopControlTest::TearDown();
        fnd::Bundle::setMainBundlePath("");
    }
};

TEST_F(PanelTableDeleteRealLoopTest, DeleteInTheMetadataAndPatternTablesLeavesTheCanvasAlone) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    DravelWindowController* wc = open(1);
    ZDModel* canvas = doc->canvas(0);
    auto box = controltest::addBox(canvas, 40, 40);
    ZDSelection* sel = wc->viewModel()->currentSelection().get();
    sel->clearAndSelectGraphic(box);
    // Two authors in the document's metadata: the list the pane shows first.
    fnd::Value data{fnd::Dictionary{}};
    // With two entries, row 1 exists to be selected, and an author removed by the key would show
    // in the count.
    data.set("kMDItemAuthors", fnd::Value(fnd::Array{fnd::Value(std::string("Ann")), fnd::Value(std::string("Bob"))}));
    doc->portfolio.setUserData(data, nullptr);
    wc->showWindow(nullptr);
    wc->window()->makeKeyAndOrderFront(nullptr);
    // The Document tab shows the metadata pane.
    ZDISpotlight* spotlight = nullptr;
    ZDTabbedInspector* tabbed = wc->inspectorViewController()->loadedTabbedInspector();
    ASSERT_NE(tabbed, nullptr);
    tabbed->setSelectedTabIdentifiers({"Document"}, {});
    // The pane is looked up only after this update, once the Document tab has been chosen.
    wc->updateInspectorSidebar();
    if (ZDContainingInspector* g = tabbed->groupWithIdentifier("Document"))
        for (const auto& p : g->inspectors())
            if (auto* s = dynamic_cast<ZDISpotlight*>(p.get())) spotlight = s;
    ASSERT_NE(spotlight, nullptr);
    ASSERT_NE(spotlight->stringTable, nullptr);
    kit::ColorPanel& panel = kit::ColorPanel::shared();
    // The page has to be installed before the panel can be switched to its mode or offer it among
    // its pages.
    ZDPatternColorPickerPage::install(true);
    ASSERT_TRUE(panel.setCurrentMode(ZDPatternColorPicker::CurrentMode));
    ZDPatternColorPickerPage* page = nullptr;
    for (auto* p : panel.offeredPickerPages())
        if (auto* pattern = dynamic_cast<ZDPatternColorPickerPage*>(p)) page = pattern;
    ASSERT_NE(page, nullptr);

    // Table and window are functions, asked when a step runs rather than when the list is built.
    // The flags start at the values that fail the checks, so a step that never ran cannot pass.
    struct Case {
        const char* what;
        std::function<kit::TableView*()> table;
        std::function<kit::Window*()> window;
        std::string key;
        std::size_t graphics = 0;
        bool focused = false, selected = false, recorded = true, keptAuthors = false;
        int beeps = 0;
    };
    const std::string backspace = "\x7f", forwardDelete = kit::utf8FromCodePoint(kit::FunctionKey::Delete);
    auto metadata = [&] { return spotlight->stringTable; };
    auto patterns = [&] { return page->picker().patternTableView(); };
    auto docWindow = [&] { return wc->window(); };
    auto panelWindow = [&]() -> kit::Window* { return &panel; };
    std::vector<Case> cases{{"metadata list, Backspace", metadata, docWindow, backspace},
                            {"metadata list, Delete", metadata, docWindow, forwardDelete},
                            {"pattern palette, Backspace", patterns, panelWindow, backspace},
                            {"pattern palette, Delete", patterns, panelWindow, forwardDelete}};
    const std::size_t before = canvas->allGraphics().size();
    std::vector<testsupport::RealLoopSteps::Step> steps;
    // The steps hold references into the vector, so it must not grow or be reordered until they
    // have run.
    for (Case& c : cases) {
        steps.push_back([&] {
            if (c.window() == &panel) panel.orderFrontPanel();
            kit::TableView* t = c.table();
            ASSERT_NE(t, nullptr);
            t->reloadData();
            // Row 1 is selected after the reload, so the key arrives at a table with something it
            // could remove.
            t->selectRowIndexes(kit::IndexSet{1}, false);
            c.window()->makeKeyAndOrderFront(nullptr);
            c.window()->makeFirstResponder(t);
            c.focused = c.window()->firstResponder() == t && c.window()->isKeyWindow();
            // Emptied just before the key, so that canUndo afterwards speaks only of what the key
            // did.
            doc->undoManager()->removeAllActions();
            // Holds the count before the key at first; the next step turns it into the difference,
            // so 3 before and 4 after gives 1.
            c.beeps = app->beepCount();
            // postEvent only queues the events, which is why the results are read in a separate
            // step after the loop has delivered them.
            for (auto type : {kit::EventType::KeyDown, kit::EventType::KeyUp})
                app->postEvent(kit::Event::key(type, c.key, c.key, c.key == backspace ? 0 : kit::EventModifierFlags::Function,
                                               0, false, c.window()));
        });
        steps.push_back([&] {
            // Read in the step after the key, for the canvas, its selection, the undo stack and
            // the authors: a key passed on from the table would have changed at least the graphics
            // count.
            c.graphics = canvas->allGraphics().size();
            c.selected = sel->graphicIsSelected(box.get());
            c.recorded = doc->undoManager()->canUndo();
            c.keptAuthors = doc->portfolio.userData()["kMDItemAuthors"].arrayValue().size() == 2;
            c.beeps = app->beepCount() - c.beeps;
        });
    }
    const bool ran = testsupport::runRealLoopSteps(app, steps);
    // The panel is taken down before the assertion, which would leave the test early on failure.
    panel.orderOut();
    ASSERT_TRUE(ran);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(c.focused) << "the table has the keys";
        EXPECT_EQ(c.graphics, before);
        EXPECT_TRUE(c.selected);
        EXPECT_FALSE(c.recorded);
        EXPECT_TRUE(c.keptAuthors);
        // One beep for a key press and its release: the press was refused once, and the release
        // adds none.
        EXPECT_EQ(c.beeps, 1) << "the key does nothing there";
    }
}

}  // namespace
