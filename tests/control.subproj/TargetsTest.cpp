/*
 * Drives the window controller through the actions that menus and the search field reach, and
 * checks the state they leave behind. Validating a menu item also fills its menu with the layers
 * or canvases, so those tests call validateMenuItem for its effect on the menu. The search tests
 * set the outline's selection first, because it decides which canvases startSearch covers, and
 * then read the matches back from each canvas's own selection. The last test checks where the
 * focus returns.
 */
#include "ControlTestSupport.h"
#include "canvas/GraphicView.h"
#include "kit/Menu.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"
#include "control.subproj/ZDWindowFind.h"

using namespace controltest;

namespace {

using TargetsTest = ControlTest;

TEST_F(TargetsTest, LayerListIsRebuiltWithoutDuplicates) {
    DravelWindowController* wc = open(1);
    kit::Menu menu("Layers");
    kit::MenuItem* newLayer = menu.addItem("New Layer", "newLayer:", "");
    wc->validateMenuItem(*newLayer);
    EXPECT_EQ(menu.numberOfItems(), 1u);  // one layer: unchanged

    ZDModel* a = doc->canvas(0);
    a->addLayerAtCombinedIndex(0, nullptr);
    a->addLayerAtCombinedIndex(0, nullptr);
    // The second pass validates a menu that is already filled. Appending without first clearing
    // the old entries would leave 11 items instead of 6.
    for (int pass = 0; pass < 2; ++pass) {
        wc->validateMenuItem(*menu.items()[0]);
        ASSERT_EQ(menu.numberOfItems(), 6u);  // New Layer, separator, Active Layer, three layers
        EXPECT_TRUE(menu.items()[1]->isSeparatorItem());
        EXPECT_EQ(menu.items()[2]->title(), "Active Layer");
        EXPECT_FALSE(menu.items()[2]->isEnabled());
        int on = 0;
        for (std::size_t i = 3; i < 6; ++i) {
            EXPECT_EQ(menu.items()[i]->indentationLevel(), 2);
            if (menu.items()[i]->state() == kit::ControlState::On) ++on;
        }
        // Exactly one of the three layers carries the mark, on both passes.
        EXPECT_EQ(on, 1);
    }
}

TEST_F(TargetsTest, CanvasListMarksTheCurrentCanvas) {
    DravelWindowController* wc = open(3);
    wc->displayModel(doc->canvas(1));
    kit::Menu menu("Canvases");
    kit::MenuItem* previous = menu.addItem("Previous", "previousWorksheet:", "");
    EXPECT_TRUE(wc->validateMenuItem(*previous));
    ASSERT_EQ(menu.numberOfItems(), 5u);
    // Titles count from 1 and canvases from 0, so canvas(1) is "Canvas 2". The canvases fill slots
    // 2 to 4, which makes slot 4 canvas(2) below.
    EXPECT_EQ(menu.items()[3]->title(), "Canvas 2");
    EXPECT_EQ(menu.items()[3]->state(), kit::ControlState::On);
    wc->validateMenuItem(*menu.items()[0]);
    EXPECT_EQ(menu.numberOfItems(), 5u);
    // Choosing an item shows its canvas.
    wc->moveToCanvas(menu.items()[4].get());
    EXPECT_EQ(wc->currentModel(), doc->canvas(2));
}

TEST_F(TargetsTest, SearchSelectsMatchesByTheFlagsAndShowsACanvasWithMatches) {
    DravelWindowController* wc = open(3);
    // Each shape matches through a different field: name, notes or text. Their spellings differ in
    // case, so the counts below also show that case is ignored.
    auto named = addBox(doc->canvas(1), 0, 0, "plain");
    named->setGraphicName("Router", nullptr);
    auto noted = addBox(doc->canvas(1), 60, 0);
    noted->setNotesString("the router notes", nullptr);
    auto texted = addBox(doc->canvas(2), 0, 0, "ROUTER text");
    // The first canvas is searched but holds no match, so the window has to move past it to
    // canvas(1).
    wc->canvasController()->canvasOutlineView()->selectItems({doc->canvas(0), doc->canvas(1), doc->canvas(2)}, {});
    wc->startSearch("router");
    EXPECT_EQ(wc->viewModel()->selectionForModel(doc->canvas(1))->count(), 2u);
    EXPECT_EQ(wc->viewModel()->selectionForModel(doc->canvas(2))->count(), 1u);
    EXPECT_EQ(wc->currentModel(), doc->canvas(1));  // the first selected canvas with a match

    // Only names: the text and notes matches go.
    wc->finder().setSearchFlag(2, false);
    wc->finder().setSearchFlag(3, false);
    wc->finder().setSearchFlag(4, false);
    wc->startSearch("router");
    EXPECT_EQ(wc->viewModel()->selectionForModel(doc->canvas(1))->selectedGraphics(), std::vector<std::shared_ptr<Graphic>>{named});
    EXPECT_TRUE(wc->viewModel()->selectionForModel(doc->canvas(2))->isEmpty());

    // An empty query clears every searched canvas.
    wc->startSearch("");
    // The name match was still selected after the search before, so an empty selection here shows
    // real clearing.
    EXPECT_TRUE(wc->viewModel()->selectionForModel(doc->canvas(1))->isEmpty());
    (void)noted;
    (void)texted;
}

TEST_F(TargetsTest, WithTheSidebarHiddenTheSearchCoversTheCurrentCanvasOnly) {
    DravelWindowController* wc = open(2);
    addBox(doc->canvas(0), 0, 0, "alpha");
    auto other = addBox(doc->canvas(1), 0, 0, "alpha");
    wc->canvasController()->canvasOutlineView()->selectItems({doc->canvas(0), doc->canvas(1)}, {});
    // Both canvases stay selected in the outline and both hold a match, so only the hidden sidebar
    // can keep the second one out of the search.
    wc->setIsShowingOutlineSidebar(false);
    wc->startSearch("alpha");
    EXPECT_EQ(wc->viewModel()->selectionForModel(doc->canvas(0))->count(), 1u);
    EXPECT_TRUE(wc->viewModel()->selectionForModel(doc->canvas(1))->isEmpty());
    (void)other;
}

TEST_F(TargetsTest, FocusGoesBackToTheCanvasView) {
    DravelWindowController* wc = open(1);
    // With no remembered view, the reset must both record the canvas view and make it first
    // responder.
    wc->setLastKeyView(nullptr);
    wc->resetLastKeyView();
    EXPECT_EQ(wc->lastKeyView(), wc->graphicView());
    EXPECT_EQ(wc->window()->firstResponder(), wc->graphicView());
    // A view that is not in the window is replaced by the canvas view.
    kit::View stray;
    wc->setLastKeyView(&stray);
    wc->resetLastKeyView();
    EXPECT_EQ(wc->lastKeyView(), wc->graphicView());
}

}  // namespace
