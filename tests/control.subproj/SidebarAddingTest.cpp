// Canvases and layers added while the sidebar shows: the new rows open into
// place and are selected (and with "RenameCanvasAndLayerUponCreation"
// renamed) only once they have opened, a later addition taking the place of
// one still waiting; layers shown only, or not at all, where the sidebar
// must leave the selection alone; and "Use Small Icons" remembered for the
// windows opened later.
#include <algorithm>

#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "control.subproj/ControlTestSupport.h"
#include "control.subproj/core/DravelViewModel.h"
#include "foundation/UserDefaults.h"
#include "gadgets.subproj/ZDModeController.h"
#include "helpers.subproj/CanvasCommands.h"
#include "inspectors.subproj/ZDInspectorViewController.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/framework/ZDTabbedInspector.h"
#include "gadgets.subproj/ZDTool.h"
#include "kit/Menu.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"
#include "ZorvAppKit/ZAOutlineViewExtensions.h"

using namespace controltest;

namespace {

constexpr const char* RenameKey = "RenameCanvasAndLayerUponCreation";

class SidebarAddingTest : public ControlTest {
protected:
    void TearDown() override {
        auto& defaults = fnd::UserDefaults::standardUserDefaults();
        defaults.removeObjectForKey(RenameKey);
        defaults.removeObjectForKey("ZDAlwaysUseSmallIcons");
        ControlTest::TearDown();
    }
    void turn() {
        for (int i = 0; i < 3; ++i) fnd::RunLoop::main().processPending();
    }
    // The window's inspector with one empty group: what its canvas panes would inspect.
    static ZDContainingInspector* inspectorGroup(DravelWindowController* wc) {
        auto* tabbed = wc->inspectorViewController()->loadedTabbedInspector();
        tabbed->loadConfiguration(
            fnd::dict({{"class", "ZDTabbedInspector"},
                       {"tabs", fnd::Array{fnd::dict({{"class", "ZDContainingInspector"},
                                                      {"identifier", "Canvas"},
                                                      {"subInspectors", fnd::Array{}}})}}}),
            true);
        return tabbed->groupWithIdentifier("Canvas");
    }
    // The rows open, are laid out, and what waited for them runs.
    void afterTheRowsOpened(DravelWindowController* wc) {
        turn();  // the reload pass the change asked for
        wc->window()->display();
        clock->advance(kit::OutlineView::InsertionAnimationDuration + 0.05);
        turn();
    }
};

TEST_F(SidebarAddingTest, OfTwoLayersAddedInQuickSuccessionOnlyTheSecondIsSelectedAndRenamed) {
    fnd::UserDefaults::standardUserDefaults().setBool(RenameKey, true);
    DravelWindowController* wc = open(1);
    wc->window()->display();
    ZDCanvasOutlineView* o = wc->canvasController()->canvasOutlineView();
    ZDModel* canvas = doc->canvas(0);
    wc->newLayer(nullptr);
    ZDLayer* first = canvas->activeLayer();
    wc->newLayer(nullptr);
    ZDLayer* second = canvas->activeLayer();
    ASSERT_NE(first, second);
    EXPECT_FALSE(o->isEditingTitle()) << "not before the rows opened";
    afterTheRowsOpened(wc);
    ASSERT_TRUE(o->isEditingTitle());
    EXPECT_EQ(kit::itemAs<ZDLayer>(o->editedItem()), second);
    EXPECT_EQ(o->selectedLayers(), std::vector<ZDLayer*>{second});
    EXPECT_TRUE(o->isItemExpanded(second));
    o->endTitleEditing(false);
    // Nothing else waits: the first one's edit was cancelled.
    afterTheRowsOpened(wc);
    EXPECT_FALSE(o->isEditingTitle());
}

TEST_F(SidebarAddingTest, ALayerTheSidebarOnlyShowsOrLeavesAloneSelectsAndRenamesNothing) {
    fnd::UserDefaults::standardUserDefaults().setBool(RenameKey, true);
    struct Case {
        const char* name;
        int viewType;
        // Adds a layer to the canvas as the user would; answers it.
        std::function<ZDLayer*(DravelWindowController*)> add;
        bool rowShown;
        // The canvas view's selection stays as the addition left it.
        bool keepsCanvasSelection = false;
        int canvases = 1;
    };
    const Case cases[] = {
        {"in the Guides view", 1,
         [](DravelWindowController* wc) {
             wc->newLayer(nullptr);
             return wc->currentModel()->activeLayer();
         },
         false},
        {"while a tool is held down", 0,
         [](DravelWindowController* wc) {
             ZDModeController* mc = wc->modeController();
             mc->switchToTemporaryTool(mc->toolWithLabel("Shape"));
             EXPECT_TRUE(wc->viewModel()->currentTool()->isTemporary());
             wc->newLayer(nullptr);
             return wc->currentModel()->activeLayer();
         },
         true},
        {"made by the canvas view for its selection", 0,
         [](DravelWindowController* wc) {
             installCanvasCommands();
             GraphicView* gv = wc->graphicView();
             auto box = addBox(wc->currentModel(), 0, 0);
             gv->selection()->clearAndSelectGraphic(box);
             kit::MenuItem item("New Layer from Selection", "newLayerFromSelection:");
             gv->perform(kit::Selector("newLayerFromSelection:"), &item);
             EXPECT_EQ(wc->currentModel()->layers().size(), 2u);
             return box->layer();
         },
         true, true},
        {"shared by three canvases", 0,
         [](DravelWindowController* wc) -> ZDLayer* {
             kit::MenuItem item("New Shared Layer", "newSharedLayer:");
             std::vector<ZDModel*> all;
             for (const auto& m : wc->currentModel()->portfolio()->models()) all.push_back(m.get());
             item.setRepresentedObject(all);
             wc->newSharedLayer(&item);
             auto clones = wc->currentModel()->sharedLayers();
             return clones.empty() ? nullptr : clones.front().get();
         },
         true, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DravelWindowController* wc = open(c.canvases);
        ZDCanvasController* cc = wc->canvasController();
        cc->setViewType(c.viewType);
        wc->window()->display();
        ZDCanvasOutlineView* o = cc->canvasOutlineView();
        ZDLayer* layer = c.add(wc);
        ASSERT_NE(layer, nullptr);
        const bool opening = o->isAnimatingInsertion();
        afterTheRowsOpened(wc);
        EXPECT_FALSE(o->isEditingTitle());
        EXPECT_EQ(o->rowForItem(layer) >= 0, c.rowShown);
        if (c.viewType != 0) {
            EXPECT_FALSE(opening) << "no row opens";
        } else if (c.keepsCanvasSelection) {
            // The rows show the canvas's selection, its graphic on the new layer.
            ASSERT_EQ(wc->graphicView()->selection()->selectedGraphics().size(), 1u);
            EXPECT_EQ(wc->graphicView()->selection()->selectedGraphics().front()->layer(), layer);
        } else if (c.rowShown) {
            // Under every canvas showing it.
            int shown = 0;
            for (ZDModel* m : o->canvases())
                for (const auto& l : m->combinedLayers()) {
                    auto* clone = dynamic_cast<ZDLayerClone*>(l.get());
                    if (l.get() != layer && !(clone && clone->masterModel() && layer->isLayerClone() &&
                                              clone->masterModel() == static_cast<ZDLayerClone*>(layer)->masterModel()))
                        continue;
                    ASSERT_GE(o->rowForItem(l.get()), 0) << m->sheetTitle();
                    EXPECT_TRUE(o->isItemExpanded(l.get())) << m->sheetTitle();
                    EXPECT_FALSE(o->isRowSelected(o->rowForItem(l.get()))) << m->sheetTitle();
                    ++shown;
                }
            EXPECT_EQ(shown, c.canvases);
        }
        if (ZDModeController* mc = wc->modeController()) mc->switchToSelectionMode();
        doc->close();
        doc.reset();
    }
}

TEST_F(SidebarAddingTest, PastedCanvasesSelectTheFirstAndTheNextEditRequestOnlyLowersTheFlag) {
    DravelWindowController* wc = open(1);
    wc->window()->display();
    ZDCanvasController* cc = wc->canvasController();
    ZDCanvasOutlineView* o = cc->canvasOutlineView();
    cc->willAddModel();
    auto b = doc->portfolio.addModelAtIndex(1, nullptr);
    auto c = doc->portfolio.addModelAtIndex(2, nullptr);
    cc->didAddModels({b.get(), c.get()});
    EXPECT_TRUE(o->isAnimatingInsertion());
    EXPECT_NE(o->selectedCanvases(), std::vector<ZDModel*>{b.get()});
    afterTheRowsOpened(wc);
    EXPECT_EQ(o->selectedCanvases(), std::vector<ZDModel*>{b.get()});
    EXPECT_TRUE(cc->justAddedLayerOrCanvas());
    // Without the rename preference the next request to edit a row (Escape
    // in the Outline view) only lowers the flag; the one after it renames.
    const long row = o->rowForItem(c.get());
    cc->delayedEdit(row);
    EXPECT_FALSE(o->isEditingTitle());
    EXPECT_FALSE(cc->justAddedLayerOrCanvas());
    EXPECT_EQ(o->selectedCanvases(), std::vector<ZDModel*>{c.get()});
    cc->delayedEdit(row);
    EXPECT_TRUE(o->isEditingTitle());
    o->endTitleEditing(false);
    // Rows that are not there are ignored.
    cc->delayedEdit(-1);
    cc->delayedEdit(o->numberOfRows());
    EXPECT_FALSE(o->isEditingTitle());
}

// While a new row opens the rows selected before it stand for nothing: the
// canvas panes act on the new canvas alone, before and after its row is
// selected, and a layer added meanwhile goes beside the newest layer.
TEST_F(SidebarAddingTest, WhileANewRowOpensThePanesAndCommandsTakeTheNewCanvasAndLayer) {
    DravelWindowController* wc = open(1);
    ZDContainingInspector* group = inspectorGroup(wc);
    ASSERT_NE(group, nullptr);
    wc->window()->display();
    ZDCanvasOutlineView* o = wc->canvasController()->canvasOutlineView();
    ZDModel* first = doc->canvas(0);
    wc->window()->makeFirstResponder(o);
    o->selectItems({first}, {});
    wc->updateInspectorSidebar();
    turn();
    ASSERT_EQ(group->selectedModels(), std::vector<ZDModel*>{first});
    wc->newWorksheet(nullptr);
    ZDModel* added = wc->currentModel();
    ASSERT_NE(added, first);
    turn();
    EXPECT_EQ(group->selectedModels(), std::vector<ZDModel*>{added}) << "while its row opens";
    afterTheRowsOpened(wc);
    EXPECT_EQ(o->selectedCanvases(), std::vector<ZDModel*>{added});
    EXPECT_EQ(group->selectedModels(), std::vector<ZDModel*>{added}) << "once its row is selected";

    // Two New Layers in quick succession from a selected layer row: each goes
    // beside the one made before it.
    ZDLayer* old = added->layers().front().get();
    o->selectItems({}, {old});
    wc->newLayer(nullptr);
    ZDLayer* a = added->activeLayer();
    wc->newLayer(nullptr);
    ZDLayer* b = added->activeLayer();
    ASSERT_TRUE(a != old && b != a && b != old);
    const long io = added->indexOfLayer(old), ia = added->indexOfLayer(a), ib = added->indexOfLayer(b);
    EXPECT_GT((ia - io) * (ib - ia), 0) << "order " << io << " " << ia << " " << ib;
    EXPECT_EQ(std::abs(ib - ia), 1);
    afterTheRowsOpened(wc);
    EXPECT_EQ(o->selectedLayers(), std::vector<ZDLayer*>{b});
}

// A second canvas's row added to the selection (Ctrl-click) changes nothing
// on the canvas, and the canvas panes then show and edit both canvases.
TEST_F(SidebarAddingTest, TheCanvasPanesTakeEveryCanvasWhoseRowIsSelected) {
    DravelWindowController* wc = open(2);
    ZDContainingInspector* group = inspectorGroup(wc);
    ASSERT_NE(group, nullptr);
    wc->window()->display();
    turn();
    ZDCanvasOutlineView* o = wc->canvasController()->canvasOutlineView();
    ZDModel* current = wc->currentModel();
    ZDModel* other = doc->canvas(0) == current ? doc->canvas(1) : doc->canvas(0);
    o->selectRowIndexes({o->rowForItem(current)}, false);
    turn();
    ASSERT_EQ(group->selectedModels(), std::vector<ZDModel*>{current});
    o->selectRowIndexes({o->rowForItem(other)}, true);
    turn();
    EXPECT_EQ(wc->currentModel(), current) << "the canvas shown stays";
    std::vector<ZDModel*> both = group->selectedModels();
    std::sort(both.begin(), both.end());
    std::vector<ZDModel*> expected{current, other};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(both, expected);
    // Back to the shown canvas's row alone: the panes let the other go.
    o->selectRowIndexes({o->rowForItem(current)}, false);
    turn();
    EXPECT_EQ(group->selectedModels(), std::vector<ZDModel*>{current});
}

TEST_F(SidebarAddingTest, UseSmallIconsKeepsTheSelectedRowsAndIsRememberedForWindowsOpenedLater) {
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    DravelWindowController* wc = open(1);
    ZDCanvasController* cc = wc->canvasController();
    ZDCanvasOutlineView* o = cc->canvasOutlineView();
    ZDLayer* layer = doc->canvas(0)->layers().front().get();
    o->selectItems({}, {layer});
    ASSERT_FALSE(cc->useSmallIcons());
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        // The item shows the mode the sidebar is in.
        kit::MenuItem item("Use Small Icons", "toggleUseSmallIcons:");
        ASSERT_TRUE(cc->validateMenuItem(item));
        EXPECT_EQ(item.state(), on ? kit::ControlState::Off : kit::ControlState::On);
        cc->toggleUseSmallIcons(&item);
        EXPECT_EQ(cc->useSmallIcons(), on);
        EXPECT_EQ(defaults.boolForKey("ZDAlwaysUseSmallIcons"), on);
        EXPECT_EQ(o->selectedLayers(), std::vector<ZDLayer*>{layer});
        EXPECT_EQ(::selectedItems(*o), std::vector<kit::OutlineItem>{layer});
        // A window opened now starts in that mode.
        DravelWindowController* later = attach();
        EXPECT_EQ(later->canvasController()->useSmallIcons(), on);
    }
}

}  // namespace
