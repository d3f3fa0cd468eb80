/*
 * Runs the document window's canvas, layer, magnet and rank commands directly and checks the
 * model, the undo action name and, where it matters, the sidebar. A command takes its target from
 * the menu item's represented object or tag, or else from the current canvas and the selection, so
 * the tests set these up before sending it. Validation is tested along with the commands because
 * it also writes to the item: its state, title or image. Helpers that build a scene pass a null
 * undo manager in many places, and the names checked are those left by the command itself.
 */
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "ControlTestSupport.h"
#include "canvas/GraphicView.h"
#include "helpers.subproj/CanvasCommands.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDMagneticGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "foundation/NotificationCenter.h"
#include "DravelShapes/layout/LayoutManager.h"
#include "DravelShapes/layout/LayoutSettings.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"

using namespace controltest;

namespace {

class CommandsTest : public ControlTest {
protected:
    // Runs fn while the application's current event carries the modifier flags.
    void withModifiers(unsigned flags, const std::function<void()>& fn) {
        // The override is static and would reach every later command, so it is cleared as soon as
        // fn returns. An ASSERT that fails inside fn leaves only fn, and the clearing still
        // happens.
        DravelWindowController::setModifierFlagsForTesting(flags);
        fn();
        DravelWindowController::setModifierFlagsForTesting(std::nullopt);
    }
    // The name of the step that would be undone next, which is the latest command's once it has
    // registered one.
    std::string undoName() const { return doc->undoManager()->undoActionName(); }
    // Titles in the portfolio's order, so comparing them checks both which canvases exist and how
    // they are arranged.
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (auto& m : doc->portfolio.models()) out.push_back(m->sheetTitle());
        return out;
    }
};

TEST_F(CommandsTest, NewCanvasGoesAfterTheCurrentOneOrAtTheEndWithShift) {
    DravelWindowController* wc = open(3);
    wc->newCanvas(nullptr);
    doc->undoManager()->endAutomaticGroupIfOpen();  // the end of the event closes its undo group
    ASSERT_EQ(doc->portfolio.models().size(), 4u);
    EXPECT_EQ(wc->currentModel(), doc->canvas(1));  // right after canvas 1, and current
    EXPECT_EQ(undoName(), "Add Canvas");
    EXPECT_EQ(wc->canvasController()->addModelCalls(), 1);

    // Canvas 2 of the four is current here. Without Shift the new one would land at index 2; with
    // it, at index 4, the end.
    withModifiers(kit::EventModifierFlags::Shift, [&] { wc->newCanvas(nullptr); });
    doc->undoManager()->endAutomaticGroupIfOpen();
    EXPECT_EQ(wc->currentModel(), doc->canvas(4));

    // Each command's undo group was closed on its own, so one undo takes back only the second
    // canvas, from five to four.
    doc->undoManager()->undo();
    EXPECT_EQ(doc->portfolio.models().size(), 4u);
}

TEST_F(CommandsTest, OptionDuplicatesTheCurrentCanvasAndShiftPutsTheCopyLast) {
    DravelWindowController* wc = open(3);
    // The box tells a copy from a new empty canvas: the canvas at the end must hold one graphic
    // too.
    addBox(doc->canvas(0), 10, 10);
    withModifiers(kit::EventModifierFlags::Option | kit::EventModifierFlags::Shift, [&] { wc->newCanvas(nullptr); });
    ASSERT_EQ(doc->portfolio.models().size(), 4u);
    ZDModel* copy = doc->canvas(3);
    EXPECT_EQ(copy->graphics().size(), 1u);
    EXPECT_EQ(wc->currentModel(), copy);
    EXPECT_EQ(undoName(), "Duplicate Canvas");
}

TEST_F(CommandsTest, NewWorksheetFromALayerItemGoesAfterThatLayersCanvas) {
    DravelWindowController* wc = open(3);
    kit::MenuItem item("New Canvas", "newWorksheet:");
    // The item carries a layer of the second canvas while the first is current, so the result
    // shows which of the two the command follows. The front layer stands in when no layer is
    // active.
    item.setRepresentedObject(doc->canvas(1)->activeLayer() ? doc->canvas(1)->activeLayer()
                                                            : doc->canvas(1)->layers().front().get());
    ZDModel* b = doc->canvas(1);
    wc->newWorksheet(&item);
    ASSERT_EQ(doc->portfolio.models().size(), 4u);
    // The second canvas keeps index 1 and the new one takes index 2. Had the command gone by the
    // current canvas, the second would have been pushed to index 2.
    EXPECT_EQ(doc->canvas(1), b);
    EXPECT_EQ(wc->currentModel(), doc->canvas(2));
}

TEST_F(CommandsTest, NewCanvasShowsTheSameSharedLayersAtTheSamePlaces) {
    DravelWindowController* wc = open(1);
    ZDModel* a = doc->canvas(0);
    auto m1 = doc->portfolio.addMasterModelWithUndoManager(nullptr);
    auto m2 = doc->portfolio.addMasterModelWithUndoManager(nullptr);
    // Combined indexes count shared and own layers together. Index 0 puts the first master in
    // front of the own layer, and index 2 then puts the other behind it: shared, own, shared.
    a->addMasterModel(m1, 0, nullptr);
    a->addMasterModel(m2, 2, nullptr);
    ASSERT_EQ(a->combinedLayers().size(), 3u);
    wc->newCanvas(nullptr);
    ZDModel* made = doc->canvas(1);
    ASSERT_EQ(made->combinedLayers().size(), 3u);
    // Places 0 and 2 must hold clones, and the clones must refer to the same masters as on the
    // first canvas, not to copies of them.
    auto* c0 = dynamic_cast<ZDLayerClone*>(made->combinedLayers()[0].get());
    auto* c2 = dynamic_cast<ZDLayerClone*>(made->combinedLayers()[2].get());
    ASSERT_TRUE(c0 && c2);
    EXPECT_EQ(c0->masterModel(), m1);
    EXPECT_EQ(c2->masterModel(), m2);
}

TEST_F(CommandsTest, DeletingTheFirstCanvasShowsTheSecondAndUndoBringsItBack) {
    DravelWindowController* wc = open(3);
    ZDModel* second = doc->canvas(1);
    wc->deleteWorksheet(nullptr);
    EXPECT_EQ(doc->portfolio.models().size(), 2u);
    EXPECT_EQ(wc->currentModel(), second);
    EXPECT_EQ(undoName(), "Delete Canvas");
    doc->undoManager()->undo();
    // The deleted canvas comes back in first place, not at the end.
    EXPECT_EQ(titles(), (std::vector<std::string>{"Canvas 1", "Canvas 2", "Canvas 3"}));

    // A single canvas is never deleted.
    open(1);
    doc->canvas(0);
    // The controller is fetched again from the document just opened, as wc belongs to the earlier
    // one.
    DravelWindowController* one = doc->windowControllers().empty()
                                      ? nullptr
                                      : DravelWindowController::fromWindowController(doc->windowControllers().front().get());
    ASSERT_NE(one, nullptr);
    one->deleteWorksheet(nullptr);
    EXPECT_EQ(doc->portfolio.models().size(), 1u);
}

TEST_F(CommandsTest, RemovingEveryCanvasBeepsAndMastersAreNamedApart) {
    DravelWindowController* wc = open(2);
    int beeps = app->beepCount();
    // The request is refused as a whole: both canvases stay, instead of one being deleted and the
    // last one kept.
    wc->removeCanvases({doc->canvas(0), doc->canvas(1)});
    EXPECT_EQ(app->beepCount(), beeps + 1);
    EXPECT_EQ(doc->portfolio.models().size(), 2u);

    auto master = doc->portfolio.addMasterModelWithUndoManager(nullptr);
    // The rule that a canvas must remain does not hold for masters: the only one can be removed,
    // and under its own undo name.
    wc->removeCanvases({master.get()});
    EXPECT_TRUE(doc->portfolio.masterModels().empty());
    EXPECT_EQ(undoName(), "Delete Master Canvas");
}

TEST_F(CommandsTest, CanvasPagingStopsAtTheEnds) {
    DravelWindowController* wc = open(3);
    EXPECT_FALSE(wc->hasWorksheetsBeforeCurrentOne());
    wc->previousWorksheet(nullptr);
    EXPECT_EQ(wc->currentModel(), doc->canvas(0));
    // From the first of three canvases two steps reach the last, and the third step below changes
    // nothing.
    wc->nextWorksheet(nullptr);
    wc->nextWorksheet(nullptr);
    EXPECT_EQ(wc->currentModel(), doc->canvas(2));
    EXPECT_FALSE(wc->hasWorksheetsAfterCurrentOne());
    wc->nextWorksheet(nullptr);
    EXPECT_EQ(wc->currentModel(), doc->canvas(2));
    // Paging also moves the sidebar's selection, leaving just the current canvas selected.
    EXPECT_EQ(wc->canvasController()->canvasOutlineView()->selectedCanvases(), std::vector<ZDModel*>{doc->canvas(2)});
}

// New Layer from Selection tells the canvas sidebar of the layer before and
// after the graphics move (the new row is selected, and named at once when
// the user asked for that); while they move, the view says it is adding the
// layer itself.
TEST_F(CommandsTest, NewLayerFromSelectionTellsTheSidebarAndMarksTheMove) {
    // The command is sent to the canvas view by its selector, so its handlers are installed first.
    installCanvasCommands();
    DravelWindowController* wc = open(1);
    wc->showWindow(nullptr);
    GraphicView* gv = wc->graphicView();
    ASSERT_NE(gv, nullptr);
    ZDModel* a = doc->canvas(0);
    auto box = addBox(a, 0, 0);
    // This box is not selected and stays behind, so the original layer is not left empty by the
    // move.
    addBox(a, 100, 0);
    gv->selection()->clearAndSelectGraphic(box);
    ZDCanvasController* cc = wc->canvasController();
    ASSERT_NE(cc, nullptr);
    // The view reaches the sidebar through its document window, so this link has to be in place
    // before the command runs.
    ASSERT_EQ(gv->documentWindow(), static_cast<ZDDocumentWindow*>(wc));
    // The count is compared with its value before the command, so calls made while the window was
    // set up do not matter.
    const int calls = cc->addLayerCalls();
    std::vector<bool> marked;
    auto& center = fnd::NotificationCenter::defaultCenter();
    // What the model tells its observers while the command runs.
    auto onAny = center.addObserver("", nullptr, [&](const fnd::Notification&) { marked.push_back(gv->justAddedLayer()); });
    kit::MenuItem item("New Layer from Selection", "newLayerFromSelection:");
    gv->perform(kit::Selector("newLayerFromSelection:"), &item);
    // The observer writes to locals of this test, so it is dropped once the command is done and
    // records nothing from the checks below.
    onAny.reset();
    ASSERT_EQ(a->layers().size(), 2u);
    ZDLayer* made = a->layers().front().get();
    ASSERT_EQ(box->layer(), made);
    EXPECT_EQ(cc->addLayerCalls(), calls + 1);
    // One marked notification is enough; others may come before or after the move, when the mark
    // is off.
    EXPECT_NE(std::find(marked.begin(), marked.end(), true), marked.end()) << "marked while the graphics move";
    EXPECT_FALSE(gv->justAddedLayer());
    EXPECT_EQ(a->activeLayer(), made);
}

TEST_F(CommandsTest, LayerCommandsChangeTheCanvasUnderTheirUndoNames) {
    DravelWindowController* wc = open(1);
    ZDModel* a = doc->canvas(0);
    ZDLayer* first = a->layers().front().get();
    kit::MenuItem item("New Layer", "newLayer:");
    // The represented layer sets where the new one goes: directly in front of it, hence at the
    // front here.
    item.setRepresentedObject(first);
    wc->newLayer(&item);
    ASSERT_EQ(a->layers().size(), 2u);
    EXPECT_EQ(a->activeLayer(), a->layers().front().get());  // in front of the layer it came from
    EXPECT_EQ(undoName(), "New Layer");
    EXPECT_EQ(wc->canvasController()->addLayerCalls(), 1);

    addBox(a, 0, 0);  // on the active (new) layer
    // The active layer is the upper of the two, so it merges into the first one. The box must
    // survive the merge.
    wc->mergeLayerDown(nullptr);
    EXPECT_EQ(a->layers().size(), 1u);
    EXPECT_EQ(undoName(), "Merge Layer");
    EXPECT_EQ(a->graphics().size(), 1u);

    // One command makes two things: a master in the portfolio and a shared layer on this canvas
    // that shows it.
    wc->newSharedLayer(nullptr);
    EXPECT_EQ(a->sharedLayers().size(), 1u);
    EXPECT_EQ(doc->portfolio.masterModels().size(), 1u);
    EXPECT_EQ(undoName(), "Add Shared Layer");

    ZDLayer* own = a->layers().front().get();
    kit::MenuItem hide("Visible", "setLayerVisible:");
    hide.setRepresentedObject(std::vector<ZDLayer*>{own});
    // The state is the one shown before the click. On means the layer is visible now, so sending
    // the command hides it; Mixed, further down, makes the layers visible.
    hide.setState(kit::ControlState::On);
    wc->setLayerVisible(&hide);
    EXPECT_FALSE(own->isVisible());
    EXPECT_EQ(undoName(), "Layer Change");
    kit::MenuItem lock("Unlocked", "setLayerUnlocked:");
    lock.setRepresentedObject(std::vector<ZDLayer*>{own});
    // The item says Unlocked, so On stands for a layer that is not locked, and sending the command
    // locks it.
    lock.setState(kit::ControlState::On);
    wc->setLayerUnlocked(&lock);
    EXPECT_TRUE(own->isLocked());
    kit::MenuItem mixed("Visible", "setLayerVisible:");
    mixed.setRepresentedObject(std::vector<ZDLayer*>{own});
    mixed.setState(kit::ControlState::Mixed);
    wc->setLayerVisible(&mixed);
    EXPECT_TRUE(own->isVisible());
}

TEST_F(CommandsTest, DeletingTheOnlyOwnLayerBeepsAndChangesNothing) {
    DravelWindowController* wc = open(1);
    ZDModel* a = doc->canvas(0);
    int beeps = app->beepCount();
    wc->deleteLayer(nullptr);
    EXPECT_EQ(app->beepCount(), beeps + 1);
    EXPECT_EQ(a->layers().size(), 1u);

    // With a second layer the deletion is allowed. The new one goes in front, so the back one
    // selected below is the original, and the null sender leaves the choice to the sidebar's
    // selection.
    a->addLayerAtCombinedIndex(0, nullptr);
    wc->canvasController()->canvasOutlineView()->selectItems({}, {a->layers().back().get()});
    wc->deleteLayer(nullptr);
    EXPECT_EQ(a->layers().size(), 1u);
    EXPECT_EQ(undoName(), "Delete Layer");
}

TEST_F(CommandsTest, LastCopyOfASharedLayerAsksFirstAndTheRestFollows) {
    DravelWindowController* wc = open(2);
    ZDModel* a = doc->canvas(0);
    auto master = doc->portfolio.addMasterModelWithUndoManager(nullptr);
    ZDLayer* shared = a->addMasterModel(master, 0, nullptr).get();
    // The combined order is now shared, own, other. Shared layers are not counted in layers(), so
    // the size checked next is 2.
    ZDLayer* other = a->addLayerAtCombinedIndex(2, nullptr).get();
    ASSERT_EQ(a->layers().size(), 2u);

    wc->removeLayers({shared, other});
    ASSERT_NE(wc->window()->attachedSheet(), nullptr);
    // The other layer needs no question of its own but waits as well, because the layers are
    // handled in order and the shared one comes first.
    EXPECT_EQ(a->layers().size(), 2u);  // nothing removed before the answer
    // While the sheet is up every menu item is disabled.
    kit::MenuItem next("Next", "nextWorksheet:");
    EXPECT_FALSE(wc->validateMenuItem(next));
    // "Cancel" keeps the shared layer; the next layer still goes.
    wc->window()->endSheet(wc->window()->attachedSheet(), kit::AlertFirstButtonReturn + 1);
    EXPECT_EQ(a->sharedLayers().size(), 1u);
    EXPECT_EQ(a->layers().size(), 1u);
}

}  // namespace

namespace {

TEST_F(CommandsTest, MoveToLayerMovesOnTheCanvasAndCopiesIntoASharedLayersMaster) {
    DravelWindowController* wc = open(1);
    ZDModel* a = doc->canvas(0);
    ZDLayer* bottom = a->layers().front().get();
    ZDLayer* top = a->addLayerAtCombinedIndex(0, nullptr).get();
    // New graphics go to the active layer, so the bottom one is made active before the boxes are
    // added.
    a->setActiveLayer(bottom);
    auto g = addBox(a, 0, 0);
    auto locked = addBox(a, 60, 0);
    locked->setIsLocked(true, nullptr);
    // Both boxes are selected, so the locked one is passed over by the command and not for lack of
    // selection.
    wc->viewModel()->currentSelection()->selectGraphics({g, locked});
    kit::MenuItem toTop("Top", "moveToLayerAction:");
    toTop.setRepresentedObject(top);
    EXPECT_TRUE(wc->validateMenuItem(toTop));
    wc->moveToLayerAction(&toTop);
    EXPECT_EQ(g->layer(), top);
    EXPECT_EQ(locked->layer(), bottom);  // locked graphics stay
    EXPECT_EQ(undoName(), "Move to Layer");

    // To a shared layer: the graphic is copied into the master canvas and removed here.
    auto master = doc->portfolio.addMasterModelWithUndoManager(nullptr);
    ZDLayer* shared = a->addMasterModel(master, 0, nullptr).get();
    wc->viewModel()->currentSelection()->clearAndSelectGraphic(g);
    kit::MenuItem toShared("Shared", "moveToLayerAction:");
    toShared.setRepresentedObject(shared);
    wc->moveToLayerAction(&toShared);
    EXPECT_EQ(master->graphics().size(), 1u);
    // The graphic itself has left this canvas, and what the master holds is a copy. The selection
    // must not keep pointing at the removed original, so it ends up empty.
    EXPECT_EQ(std::count(a->graphics().begin(), a->graphics().end(), g), 0);
    EXPECT_TRUE(wc->viewModel()->currentSelection()->isEmpty());
}

}  // namespace

namespace {

TEST_F(CommandsTest, ArtboardLayersAreNumberedAndSharedLayersDeletedFromEveryCanvas) {
    DravelWindowController* wc = open(2);
    ZDModel* a = doc->canvas(0);
    // Two artboard layers exist before the command, so the one it makes must be number 3.
    for (int i = 0; i < 2; ++i) a->convertLayerToArtboard(a->addLayerAtCombinedIndex(0, nullptr).get(), true, nullptr);
    wc->newArtboardLayer(nullptr);
    ASSERT_EQ(a->artboardLayers().size(), 3u);
    EXPECT_EQ(a->activeLayer()->name(), "Artboard Layer 3");
    EXPECT_TRUE(a->activeLayer()->isArtboardLayer());
    EXPECT_EQ(undoName(), "New Artboard Layer");

    auto master = doc->portfolio.addMasterModelWithUndoManager(nullptr);
    master->setSheetTitle("Header", nullptr);
    ZDLayer* onA = a->addMasterModel(master, 0, nullptr).get();
    // A clone on each canvas: the item names only the one on the first, yet both have to go.
    doc->canvas(1)->addMasterModel(master, 0, nullptr);
    kit::MenuItem item("Delete", "deleteAllClones:");
    item.setRepresentedObject(onA);
    // Validation also writes the title, using the name of the master behind the represented layer,
    // so it has to run before the title is read.
    EXPECT_TRUE(wc->validateMenuItem(item));
    EXPECT_EQ(item.title(), "Delete Header from All Canvases");
    wc->deleteAllClones(&item);
    EXPECT_TRUE(a->sharedLayers().empty());
    EXPECT_TRUE(doc->canvas(1)->sharedLayers().empty());

    kit::MenuItem own("Delete", "deleteAllClones:");
    // An own layer has no master. Its item is disabled and the title falls back to the form
    // without a name.
    own.setRepresentedObject(a->layers().back().get());
    EXPECT_FALSE(wc->validateMenuItem(own));
    EXPECT_EQ(own.title(), "Delete from All Canvases");
}

TEST_F(CommandsTest, ConvertItemsAreDisabledInTheMixedState) {
    DravelWindowController* wc = open(1);
    ZDModel* a = doc->canvas(0);
    ZDLayer* own = a->layers().front().get();
    ZDLayer* boards = a->addLayerAtCombinedIndex(0, nullptr).get();
    a->convertLayerToArtboard(boards, true, nullptr);
    // One ordinary and one artboard layer are selected, so there is no single state to convert
    // from.
    wc->canvasController()->canvasOutlineView()->selectItems({}, {own, boards});
    kit::MenuItem item("Artboards", "convertLayerToArtboards:");
    EXPECT_FALSE(wc->validateMenuItem(item));
    EXPECT_EQ(item.state(), kit::ControlState::Mixed);
    // With the ordinary layer alone the selection is uniform and the same item becomes usable
    // again.
    wc->canvasController()->canvasOutlineView()->selectItems({}, {own});
    EXPECT_TRUE(wc->validateMenuItem(item));
    wc->convertLayerToArtboards(&item);
    EXPECT_TRUE(own->isArtboardLayer());
}

}  // namespace

namespace {

TEST_F(CommandsTest, MagnetPositionsFollowTheItemsTag) {
    DravelWindowController* wc = open(1);
    auto g = addBox(doc->canvas(0), 0, 0);
    kit::MenuItem none("None", "magnetPosition:");
    none.setTag(-1);
    // Nothing is selected yet, so there is no graphic to set magnets on.
    EXPECT_FALSE(wc->validateMenuItem(none));
    wc->viewModel()->currentSelection()->selectGraphic(g);
    kit::MenuItem corners("Corners", "magnetPosition:");
    corners.setTag(4);
    EXPECT_TRUE(wc->validateMenuItem(corners));
    wc->magnetPosition(&corners);
    auto* m = dynamic_cast<ZDMagneticGraphic*>(g.get());
    ASSERT_NE(m, nullptr);
    // Compared with the pattern the class itself gives for the tag, so the test does not repeat
    // the coordinates.
    EXPECT_EQ(m->magnets(), ZDMagneticGraphic::cardinalMagnetsForTag(4));
    // The check mark is set by validation, not by the command, so the item is validated again
    // before its state is read.
    EXPECT_TRUE(wc->validateMenuItem(corners));
    EXPECT_EQ(corners.state(), kit::ControlState::On);
    kit::MenuItem nine("Nine", "magnetPosition:");
    nine.setTag(9);
    wc->magnetPosition(&nine);
    EXPECT_EQ(m->magnets().size(), 1u);  // tag 9: one magnet spread round the box

    // Validation gives each pattern's item its picture; tags without a pattern get none.
    for (long tag : {0L, 1L, 2L, 3L, 4L, 5L, 8L, 9L, 10L, 11L, 12L, 13L, 6L, 7L}) {
        // A fresh item for each tag, so no picture can be left over from the tag before.
        kit::MenuItem item("Pattern", "magnetPosition:");
        item.setTag(tag);
        wc->validateMenuItem(item);
        EXPECT_EQ(item.image() != nullptr, tag != 6 && tag != 7) << tag;
    }
}

TEST_F(CommandsTest, RankItemsSetTheLayoutRankAndShowTheSharedOne) {
    DravelWindowController* wc = open(1);
    ZDModel* a = doc->canvas(0);
    auto g = addBox(a, 0, 0);
    auto h = addBox(a, 80, 0);
    // Ties a tag to its image name, which also labels failures. The tag is itself the rank value
    // the command stores, as the loop below checks by comparing the two.
    struct Item {
        long tag;
        const char* image;
        std::unique_ptr<kit::MenuItem> item;
    };
    std::vector<Item> items;
    // The order is relied on later: items[1] is minimum, items[2] maximum and items[3] default,
    // and the loop over all of them ends with default.
    for (auto [tag, image] : {std::pair<long, const char*>{0, "rankSameTemplate"}, {-2, "rankMinTemplate"},
                              {-1, "rankMaxTemplate"}, {-3, "rankDefaultTemplate"}}) {
        items.push_back({tag, image, std::make_unique<kit::MenuItem>(image, "objectRank:")});
        items.back().item->setTag(tag);
    }
    auto validateAll = [&] {
        bool any = false;
        // The call stands to the left of the ||, so every item is validated even after one has
        // returned true. Swapped round, the remaining items would keep old states and images.
        for (auto& it : items) any = wc->validateMenuItem(*it.item) || any;
        return any;
    };
    EXPECT_FALSE(validateAll());  // nothing selected
    wc->viewModel()->currentSelection()->selectGraphics({g, h});
    LayoutSettings(*a).setLayoutEngine("neato", nullptr);
    EXPECT_FALSE(validateAll());  // only the hierarchical engine has ranks
    LayoutSettings(*a).setLayoutEngine("dot", nullptr);
    ASSERT_TRUE(validateAll());
    for (auto& it : items) {
        EXPECT_NE(it.item->image(), nullptr) << it.image;
        // Neither graphic has been given a rank yet, so the default item is the one checked.
        EXPECT_EQ(it.item->state(), it.tag == LayoutInfo::AnyRank ? kit::ControlState::On : kit::ControlState::Off)
            << it.image;
    }
    for (auto& chosen : items) {
        wc->objectRank(chosen.item.get());
        // Closes the undo group after each rank, so the single undo after the loop goes back by
        // one rank only.
        doc->undoManager()->endAutomaticGroupIfOpen();
        EXPECT_EQ(LayoutSettings(*a).rankForGraphic(*g), chosen.tag) << chosen.image;
        EXPECT_EQ(LayoutSettings(*a).rankForGraphic(*h), chosen.tag) << chosen.image;
        validateAll();
        for (auto& it : items)
            EXPECT_EQ(it.item->state(), it.tag == chosen.tag ? kit::ControlState::On : kit::ControlState::Off)
                << chosen.image << " " << it.image;
    }
    // Undo gives back the rank before (Maximum, before Default).
    doc->undoManager()->undo();
    EXPECT_EQ(LayoutSettings(*a).rankForGraphic(*g), LayoutInfo::MaxRank);

    // Mixed ranks leave every check mark alone; a locked graphic keeps its rank.
    wc->viewModel()->currentSelection()->clearAndSelectGraphic(g);
    // The undo left both graphics at maximum. Only g is selected here, so h keeps that rank and
    // the two now differ.
    wc->objectRank(items[1].item.get());  // g minimum, h maximum
    wc->viewModel()->currentSelection()->selectGraphics({g, h});
    // The states are saved before validation so that mixed ranks can be shown to leave each of
    // them as it was, the old check mark included.
    std::vector<kit::ControlState> before;
    for (auto& it : items) before.push_back(it.item->state());
    ASSERT_TRUE(validateAll());
    ASSERT_EQ(LayoutSettings(*a).rankForGraphic(*g), LayoutInfo::MinRank);
    for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].item->state(), before[i]) << items[i].image;
    h->setIsLocked(true, nullptr);
    // Both graphics are still selected, but h is locked: g goes from minimum to default while h
    // stays at maximum.
    wc->objectRank(items[3].item.get());
    EXPECT_EQ(LayoutSettings(*a).rankForGraphic(*g), LayoutInfo::AnyRank);
    EXPECT_EQ(LayoutSettings(*a).rankForGraphic(*h), LayoutInfo::MaxRank);

    // With automatic layout the canvas is laid out at once.
    LayoutSettings(*a).setAutoLayout(LayoutInfo::AutoLayoutOn, nullptr);
    auto manager = LayoutManager::layoutManagerForModel(*a);
    // No layout may be running beforehand, or the check after the command could pass because of an
    // earlier one.
    ASSERT_FALSE(manager->isLayingOut());
    wc->objectRank(items[2].item.get());
    // The layout may have started already or still be waiting in the queue; either shows that the
    // command asked for it. It is then cancelled so that it does not run on past the test.
    EXPECT_TRUE(manager->isLayingOut() || LayoutManager::layoutOperationInQueue(*a));
    manager->cancel();
}

}  // namespace
