// The window's canvas commands: artboard steps within and across canvases,
// canvases added at the end, and deleting canvases from a menu item.
#include "ControlTestSupport.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "sidebar/ZDCanvasController.h"

using namespace controltest;

namespace {

class CanvasCommandsTest : public ControlTest {
protected:
    // An artboard layer on the canvas holding boards of the given count, first board first.
    std::vector<std::shared_ptr<Graphic>> addBoards(ZDModel* canvas, int count) {
        ZDLayer* layer = canvas->addLayerAtCombinedIndex(0, nullptr).get();
        canvas->convertLayerToArtboard(layer, true, nullptr);
        std::vector<std::shared_ptr<Graphic>> boards;
        for (int i = 0; i < count; ++i)
            boards.push_back(ShapedGraphic::graphicWithShapeName("Rectangle", {300.0 * i, 0, 200, 100}));
        layer->addGraphics(boards, nullptr);
        return boards;
    }
    const Graphic* selected(DravelWindowController* wc) const {
        auto& list = wc->viewModel()->currentSelection()->selectedGraphics();
        return list.size() == 1 ? list.front().get() : nullptr;
    }
};

TEST_F(CanvasCommandsTest, ArtboardsAreSteppedInOrderAndAcrossCanvasesWithoutBoards) {
    DravelWindowController* wc = open(4);
    auto plain = addBox(doc->canvas(3), 0, 300);
    auto plainFirst = addBox(doc->canvas(0), 0, 300);
    auto abc = addBoards(doc->canvas(0), 3);
    auto xy = addBoards(doc->canvas(3), 2);
    ASSERT_FALSE(plain->layer()->isArtboardLayer());
    ZDSelection* sel = wc->viewModel()->currentSelection().get();

    sel->clearAndSelectGraphic(abc[1]);
    wc->nextArtboard();
    EXPECT_EQ(selected(wc), abc[2].get());
    wc->nextArtboard();  // canvases 2 and 3 have no boards
    EXPECT_EQ(wc->currentModel(), doc->canvas(3));
    EXPECT_EQ(selected(wc), xy[0].get());
    wc->nextArtboard();
    EXPECT_EQ(selected(wc), xy[1].get());
    wc->nextArtboard();  // the last board of the last canvas: nothing further
    EXPECT_EQ(wc->currentModel(), doc->canvas(3));
    EXPECT_EQ(selected(wc), xy[1].get());

    // Backwards from a graphic that is no board: the nearest earlier canvas's last board.
    wc->viewModel()->currentSelection()->clearAndSelectGraphic(plain);
    wc->previousArtboard();
    EXPECT_EQ(wc->currentModel(), doc->canvas(0));
    EXPECT_EQ(selected(wc), abc[2].get());

    // The first board, or no board, with no earlier canvas that has boards: nothing.
    for (const auto& start : {abc[0], plainFirst}) {
        wc->viewModel()->currentSelection()->clearAndSelectGraphic(start);
        wc->previousArtboard();
        EXPECT_EQ(wc->currentModel(), doc->canvas(0));
        EXPECT_EQ(selected(wc), start.get());
    }

    // Forwards from a graphic that is no board: the canvas's own first board.
    wc->viewModel()->currentSelection()->clearAndSelectGraphic(plainFirst);
    wc->nextArtboard();
    EXPECT_EQ(wc->currentModel(), doc->canvas(0));
    EXPECT_EQ(selected(wc), abc[0].get());
}

TEST_F(CanvasCommandsTest, ShiftPutsNewAndDuplicatedCanvasesLast) {
    DravelWindowController* wc = open(3);
    kit::MenuItem item("New Canvas", "newWorksheet:");
    item.setRepresentedObject(doc->canvas(0));
    DravelWindowController::setModifierFlagsForTesting(kit::EventModifierFlags::Shift);
    wc->newWorksheet(&item);
    ZDModel* made = doc->canvas(3);
    EXPECT_EQ(wc->currentModel(), made);
    addBox(doc->canvas(1), 0, 0);
    kit::MenuItem dup("Duplicate", "duplicateWorksheet:");
    dup.setRepresentedObject(doc->canvas(1));
    wc->duplicateWorksheet(&dup);
    DravelWindowController::setModifierFlagsForTesting(std::nullopt);
    ASSERT_EQ(doc->portfolio.models().size(), 5u);
    EXPECT_EQ(doc->canvas(3), made);
    EXPECT_EQ(doc->canvas(4)->graphics().size(), 1u);  // the copy of canvas 2, last
    EXPECT_EQ(wc->currentModel(), doc->canvas(4));
    EXPECT_EQ(doc->undoManager()->undoActionName(), "Duplicate Canvas");

    // Without Shift the copy goes right after its source.
    wc->duplicateWorksheet(&dup);
    EXPECT_EQ(doc->canvas(2)->graphics().size(), 1u);
}

TEST_F(CanvasCommandsTest, DeletingCanvasesFromAMenuItemKeepsAShownCanvas) {
    DravelWindowController* wc = open(3);
    ZDModel* keep = doc->canvas(2);
    kit::MenuItem item("Delete", "removeCanvasesAction:");
    item.setRepresentedObject(std::vector<ZDModel*>{doc->canvas(0), doc->canvas(1)});
    ASSERT_EQ(wc->currentModel(), doc->canvas(0));
    wc->removeCanvasesAction(&item);
    ASSERT_EQ(doc->portfolio.models().size(), 1u);
    EXPECT_EQ(wc->currentModel(), keep);
    EXPECT_EQ(doc->undoManager()->undoActionName(), "Delete Canvas");
    doc->undoManager()->undo();
    EXPECT_EQ(doc->portfolio.models().size(), 3u);

    // A represented object that is no list of canvases, or an empty list: nothing.
    kit::MenuItem wrong("Delete", "removeCanvasesAction:");
    wrong.setRepresentedObject(doc->canvas(0));
    wc->removeCanvasesAction(&wrong);
    wrong.setRepresentedObject(std::vector<ZDModel*>{});
    wc->removeCanvasesAction(&wrong);
    EXPECT_EQ(doc->portfolio.models().size(), 3u);
}

}  // namespace
