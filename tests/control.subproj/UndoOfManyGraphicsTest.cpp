// Undoing a step that took many selected graphics out one by one (a
// Duplicate's copies, each put in front of its original) announces the
// selection's change once, not once for each graphic: every announcement
// makes the canvas refit its selection frame over the whole selection.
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

}  // namespace
