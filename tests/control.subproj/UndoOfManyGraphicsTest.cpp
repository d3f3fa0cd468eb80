// Undoing a step that took many selected graphics out one by one (a
// Duplicate's copies, each put in front of its original) announces the
// selection's change once, not once for each graphic: every announcement
// makes the canvas refit its selection frame over the whole selection.
// A Duplicate puts each layer's copies in at once, so it, its undo and its
// redo announce one change per layer, not one per copy.
#include "ControlTestSupport.h"
#include "DravelShapes/ModelNotifications.h"
#include "canvas/GraphicView.h"
#include "helpers.subproj/GraphicViewPasteboard.h"

using namespace controltest;

namespace {

class UndoOfManyGraphicsTest : public ControlTest {};

TEST_F(UndoOfManyGraphicsTest, UndoingADuplicateOfManyGraphicsAnnouncesTheSelectionOnce) {
    DravelWindowController* wc = open(1);
    ZDModel* canvas = doc->canvas(0);
    std::vector<std::shared_ptr<Graphic>> originals;
    for (int i = 0; i < 200; ++i) originals.push_back(addBox(canvas, 60.0 * (i % 20), 50.0 * (i / 20)));
    GraphicView* gv = wc->graphicView();
    ASSERT_NE(gv, nullptr);
    ZDSelection* sel = wc->viewModel()->currentSelection().get();
    sel->selectGraphics(originals);
    const auto made = GraphicViewPasteboard::duplicate(*gv);
    ASSERT_EQ(made.size(), 200u);
    display();
    ASSERT_EQ(canvas->graphics().size(), 400u);
    const std::vector<std::shared_ptr<Graphic>> copies = sel->selectedGraphics();
    ASSERT_EQ(copies.size(), 200u);

    for (bool undo : {true, false}) {
        SCOPED_TRACE(undo ? "undo" : "redo");
        NotificationCounter changes(GraphicSelectionDidChangeNotification, sel);
        const std::size_t refits = gv->virtualGroupRefits();
        if (undo) doc->undoManager()->undo();
        else doc->undoManager()->redo();
        display();
        EXPECT_EQ(canvas->graphics().size(), undo ? 200u : 400u);
        EXPECT_LE(changes.count, 1);
        EXPECT_LE(gv->virtualGroupRefits() - refits, 4u) << "a few refits, not one for each graphic";
        if (undo) {
            // No copy is left selected, and no original was let go.
            for (const auto& g : sel->selectedGraphics()) EXPECT_NE(g->layer(), nullptr);
            for (const auto& c : copies) EXPECT_FALSE(sel->graphicIsSelected(c.get()));
            // The selection announces its changes again once the replay is over.
            sel->clearSelection();
            NotificationCounter after(GraphicSelectionDidChangeNotification, sel);
            sel->selectGraphic(originals.front());
            sel->clearSelection();
            EXPECT_EQ(after.count, 2);
        }
    }
}

// Each layer's graphics, front first.
std::vector<std::vector<Graphic*>> layerLists(ZDModel* canvas) {
    std::vector<std::vector<Graphic*>> out;
    for (const auto& layer : canvas->layers()) {
        out.emplace_back();
        for (const auto& g : layer->graphics()) out.back().push_back(g.get());
    }
    return out;
}

TEST_F(UndoOfManyGraphicsTest, ADuplicateAndItsUndoAndRedoAnnounceOneChangePerLayer) {
    // Per case: the layers the originals are dealt to in turn.
    for (int layers : {1, 2}) {
        SCOPED_TRACE(layers);
        DravelWindowController* wc = open(1);
        ZDModel* canvas = doc->canvas(0);
        while (static_cast<int>(canvas->layers().size()) < layers) canvas->addLayerAtCombinedIndex(0, nullptr);
        std::vector<std::shared_ptr<Graphic>> originals;
        for (int i = 0; i < 200; ++i) {
            auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {60.0 * (i % 20), 50.0 * (i / 20), 50, 40});
            canvas->addGraphic(g, static_cast<std::size_t>(i % layers), nullptr);
            originals.push_back(g);
        }
        const auto before = layerLists(canvas);
        GraphicView* gv = wc->graphicView();
        ASSERT_NE(gv, nullptr);
        ZDSelection* sel = wc->viewModel()->currentSelection().get();
        sel->selectGraphics(originals);
        // The copies come in the canvas's order of their originals.
        std::vector<Graphic*> ordered = canvas->allGraphics();

        NotificationCounter added(GraphicsDidChangeNotification, &doc->portfolio);
        const auto copies = GraphicViewPasteboard::duplicate(*gv);
        ASSERT_EQ(copies.size(), ordered.size());
        EXPECT_LE(added.count, layers) << "one announcement per layer, not one per copy";
        EXPECT_EQ(doc->undoManager()->undoActionName(), "Duplicate");
        // Each layer: its originals' copies in their order at its front, then the originals.
        auto expected = before;
        for (auto& list : expected) {
            std::vector<Graphic*> front;
            for (std::size_t i = 0; i < ordered.size(); ++i)
                if (std::find(list.begin(), list.end(), ordered[i]) != list.end()) front.push_back(copies[i].get());
            list.insert(list.begin(), front.begin(), front.end());
        }
        const auto after = layerLists(canvas);
        EXPECT_EQ(after, expected);
        // Every copy is its original offset by one vector; identifiers are
        // given from the backmost original's copy forwards.
        const draw::Point d{copies[0]->frame().origin.x - ordered[0]->frame().origin.x,
                            copies[0]->frame().origin.y - ordered[0]->frame().origin.y};
        EXPECT_NE(d.x, 0.0);
        for (std::size_t i = 0; i < copies.size(); ++i) {
            EXPECT_EQ(copies[i]->frame(), draw::offsetRect(ordered[i]->frame(), d.x, d.y)) << i;
            if (i > 0) {
                EXPECT_LT(copies[i]->uniqueID(), copies[i - 1]->uniqueID()) << i;
            }
        }
        EXPECT_EQ(sel->selectedGraphics().size(), copies.size());
        display();

        for (bool undo : {true, false}) {
            SCOPED_TRACE(undo ? "undo" : "redo");
            NotificationCounter removed(ModelRemovedGraphicsNotification, canvas);
            NotificationCounter changed(GraphicsDidChangeNotification, &doc->portfolio);
            if (undo) doc->undoManager()->undo();
            else doc->undoManager()->redo();
            display();
            EXPECT_EQ(layerLists(canvas), undo ? before : after);
            EXPECT_LE(removed.count, undo ? layers : 0);
            EXPECT_LE(changed.count, layers);
        }
        EXPECT_EQ(doc->undoManager()->undoActionName(), "Duplicate");
        doc->close();
        doc.reset();
    }
}

}  // namespace
