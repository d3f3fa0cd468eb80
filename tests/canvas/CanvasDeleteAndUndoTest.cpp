// Delete, and the undo and redo of a move of many selected graphics, leave
// the canvas, the selection and the window as they should: what is deleted
// and what stays, the order undo puts back, the lines that lose an end, and
// a window that shows what a full redraw shows, whether the changes go out
// together at the end of a turn or one by one outside any turn.

#include <algorithm>
#include <string>

#include "support/CanvasHost.h"

#include "DravelShapes/Connection.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicViewRestorePicture.h"
#include "foundation/RunLoop.h"
#include "foundation/UndoManager.h"
#include "kit/Window.h"
#include "kit/WindowPixelsTesting.h"


namespace {

using kit::testing::pixelsDifferingFromFreshRender;

class DeleteAndUndo : public canvashost::CanvasHostTest {
protected:
    // Eight boxes in two rows, a line from the first to the second.
    void build() {
        for (int i = 0; i < 8; ++i) boxes.push_back(canvashost::addBox(canvas, 40.0 + 90 * (i % 4), 60.0 + 100 * (i / 4)));
        line = LineGraphic::lineWithPoints({boxes[0]->center(), boxes[1]->center()});
        canvas->addGraphic(line, nullptr);
        line->setTail(boxes[0].get(), nullptr);
        line->setHead(boxes[1].get(), nullptr);
        endTurn();
        undo->removeAllActions();
    }
    std::vector<const Graphic*> shown() const {
        std::vector<const Graphic*> out;
        for (const auto& g : canvas->graphics()) out.push_back(g.get());
        return out;
    }
    std::vector<const Graphic*> selected() const {
        std::vector<const Graphic*> out;
        for (const auto& g : sel->selectedGraphics()) out.push_back(g.get());
        std::sort(out.begin(), out.end());
        return out;
    }
    // The window once the run loop has had its turn to display it.
    int stalePixels() {
        endTurn();
        window()->displayIfNeeded();
        return pixelsDifferingFromFreshRender(*window());
    }
    std::vector<std::shared_ptr<Graphic>> boxes;
    std::shared_ptr<LineGraphic> line;
};

// Delete takes the unlocked selected graphics in one step named "Delete":
// locked ones stay and stay selected, a line that loses an end stays; undo
// puts everything back in its place in the stacking order, attached as
// before, with the selection as it was, and redo deletes the same again.
TEST_F(DeleteAndUndo, DeleteTakesTheUnlockedSelectionAndUndoAndRedoPutItBackAndTakeItAgain) {
    build();
    struct Case {
        const char* name;
        std::vector<int> selectedBoxes;
        bool lineSelected;
        std::vector<int> lockedBoxes;
        std::vector<int> groupedBoxes = {};  // grouped first; the group is selected
    };
    const Case cases[] = {
        {"everything", {0, 1, 2, 3, 4, 5, 6, 7}, true, {}},
        {"every other box, the line's tail among them", {0, 2, 4, 6}, false, {}},
        {"both ends of the line, not the line", {0, 1}, false, {}},
        {"the line alone", {}, true, {}},
        {"locked boxes among the selection", {0, 1, 2, 3, 4, 5, 6, 7}, true, {1, 5}},
        {"a group and a box, the line's ends kept", {6}, false, {}, {2, 3}},
        {"everything, a group among it", {0, 1, 4, 5, 6, 7}, true, {}, {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i : c.lockedBoxes) boxes[static_cast<std::size_t>(i)]->setIsLocked(true, nullptr);
        std::vector<std::shared_ptr<Graphic>> chosen;
        std::shared_ptr<Group> group;
        if (!c.groupedBoxes.empty()) {
            std::vector<std::shared_ptr<Graphic>> members;
            for (int i : c.groupedBoxes) members.push_back(boxes[static_cast<std::size_t>(i)]);
            group = Group::groupGraphics(members, nullptr);
            ASSERT_TRUE(group);
            chosen.push_back(group);
        }
        for (int i : c.selectedBoxes) chosen.push_back(boxes[static_cast<std::size_t>(i)]);
        if (c.lineSelected) chosen.push_back(line);
        sel->clearAndSelectGraphics(chosen);
        endTurn();
        undo->removeAllActions();
        const std::vector<const Graphic*> before = shown(), selectedBefore = selected();
        std::vector<const Graphic*> remaining, selectedAfter;
        for (const Graphic* g : before) {
            const bool isChosen = sel->graphicIsSelected(g);
            if (!isChosen || g->isLocked()) remaining.push_back(g);
            if (isChosen && g->isLocked()) selectedAfter.push_back(g);
        }
        std::sort(selectedAfter.begin(), selectedAfter.end());
        const bool lineStays = std::find(remaining.begin(), remaining.end(), line.get()) != remaining.end();
        const bool tailGoes = std::find(remaining.begin(), remaining.end(), boxes[0].get()) == remaining.end();

        key(0x7F);  // Delete
        EXPECT_EQ(shown(), remaining);
        EXPECT_EQ(selected(), selectedAfter);
        EXPECT_EQ(undo->undoStackDepth(), 1u);
        EXPECT_EQ(undo->undoActionName(), "Delete");
        if (lineStays && tailGoes) {
            EXPECT_EQ(line->tail(), nullptr) << "the line lets go of the deleted end";
        }
        EXPECT_EQ(stalePixels(), 0);

        undo->undo();
        endTurn();
        EXPECT_EQ(shown(), before);
        EXPECT_EQ(selected(), selectedBefore);
        ASSERT_NE(line->tail(), nullptr);
        ASSERT_NE(line->head(), nullptr);
        EXPECT_EQ(line->tail()->targetGraphic(), boxes[0].get());
        EXPECT_EQ(line->head()->targetGraphic(), boxes[1].get());
        EXPECT_EQ(stalePixels(), 0);

        undo->redo();
        endTurn();
        EXPECT_EQ(shown(), remaining);
        EXPECT_EQ(stalePixels(), 0);
        // What a save writes holds what stays, no more.
        {
            ZDPortfolio other;
            auto reread = other.addModelAtIndex(0, nullptr);
            ASSERT_TRUE(reread->loadPropertyListRepresentation(canvas->propertyListRepresentation(nullptr), nullptr, true).ok());
            EXPECT_EQ(reread->graphics().size(), remaining.size());
        }
        // A click on each selected box finds nothing deleted, and a kept box itself.
        for (int i : c.selectedBoxes) {
            const Graphic* box = boxes[static_cast<std::size_t>(i)].get();
            const bool stays = std::find(remaining.begin(), remaining.end(), box) != remaining.end();
            const auto hit = canvas->graphicAtPoint(box->center(), 0, false, true, false);
            if (stays) EXPECT_EQ(hit.get(), box) << i;
            else EXPECT_TRUE(!hit || std::find(remaining.begin(), remaining.end(), hit.get()) != remaining.end()) << i;
        }
        undo->undo();
        endTurn();
        ASSERT_EQ(shown(), before);
        for (int i : c.lockedBoxes) boxes[static_cast<std::size_t>(i)]->setIsLocked(false, nullptr);
        if (group) {
            group->ungroupWithUndoManager(nullptr);
            endTurn();
        }
    }
}

// Select All then Delete over several layers, one of them locked, with
// lines attached across them and a group, then sequences of undo and redo:
// after each undo every layer holds what it held in the same order, the
// group its members, each line its ends, the selection what it was, and
// the window what a full redraw shows; after each redo the canvas is what
// the Delete left (the locked layer untouched, no line attached to a
// graphic off the canvas).
TEST_F(DeleteAndUndo, DeleteOfEverythingAcrossLayersAndItsUndoAndRedoPutBackExactlyWhatWasThere) {
    // Layers from the back: the canvas's own, a second, a locked third.
    ZDLayer* back = canvas->layers()[0].get();
    ZDLayer* middle = canvas->addLayerAtCombinedIndex(1, nullptr).get();
    ZDLayer* locked = canvas->addLayerAtCombinedIndex(2, nullptr).get();
    ASSERT_TRUE(back && middle && locked);
    auto boxOn = [&](ZDLayer* layer, double x, double y) {
        auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {x, y, 50, 40});
        layer->addGraphic(g, nullptr);
        return std::shared_ptr<Graphic>(g);
    };
    std::vector<std::shared_ptr<Graphic>> b;  // boxes
    for (int i = 0; i < 4; ++i) b.push_back(boxOn(back, 30.0 + 80 * i, 40));
    for (int i = 0; i < 4; ++i) b.push_back(boxOn(middle, 30.0 + 80 * i, 140));
    for (int i = 0; i < 2; ++i) b.push_back(boxOn(locked, 30.0 + 80 * i, 260));
    auto group = Group::groupGraphics({b[6], b[7]}, nullptr);
    ASSERT_TRUE(group);
    std::vector<std::shared_ptr<LineGraphic>> lines;
    auto lineOn = [&](ZDLayer* layer, Graphic* from, Graphic* to) {
        auto l = LineGraphic::lineWithPoints({from->center(), to->center()});
        layer->addGraphic(l, nullptr);
        l->setTail(from, nullptr);
        l->setHead(to, nullptr);
        lines.push_back(l);
    };
    lineOn(back, b[0].get(), b[4].get());    // both ends deleted, across layers
    lineOn(back, b[1].get(), b[8].get());    // to a box of the locked layer, which stays
    lineOn(locked, b[9].get(), b[2].get());  // on the locked layer, its head deleted
    lineOn(middle, b[6].get(), b[3].get());  // from a group's member
    locked->setIsLocked(true, nullptr);
    endTurn();
    undo->removeAllActions();

    struct State {
        std::vector<std::vector<const Graphic*>> layers;
        std::vector<const Graphic*> members;
        std::vector<std::pair<const Graphic*, const Graphic*>> ends;
        std::vector<const Graphic*> selected;
        bool operator==(const State&) const = default;
    };
    auto state = [&] {
        State st;
        for (const auto& layer : canvas->layers()) {
            st.layers.emplace_back();
            for (const auto& g : layer->graphics()) st.layers.back().push_back(g.get());
        }
        for (const auto& g : group->graphics()) st.members.push_back(g.get());
        for (const auto& l : lines)
            st.ends.emplace_back(l->tail() ? l->tail()->targetGraphic() : nullptr,
                                 l->head() ? l->head()->targetGraphic() : nullptr);
        st.selected = selected();
        return st;
    };
    // Every line on the canvas holds ends on the canvas only.
    auto endsOnCanvas = [&] {
        for (const auto& l : lines) {
            if (l->model() != canvas) continue;
            for (const Graphic* end : {l->tail() ? l->tail()->targetGraphic() : nullptr,
                                       l->head() ? l->head()->targetGraphic() : nullptr})
                if (end) {
                    EXPECT_EQ(end->model(), canvas) << "a line kept an end on a deleted graphic";
                }
        }
    };

    struct Case {
        const char* name;
        const char* steps;  // u: undo, r: redo
    };
    const Case cases[] = {
        {"undo", "u"},
        {"undo, redo, undo", "uru"},
        {"undo, redo, undo, redo, undo", "uru, ru"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gv->selectAll(nullptr);
        endTurn();
        ASSERT_EQ(stalePixels(), 0);
        const State before = state();
        const std::size_t laidBefore = restorepicture::Kept::laidDown();
        ASSERT_EQ(before.selected.size(), before.layers[0].size() + before.layers[1].size())
            << "everything but the locked layer's graphics is selected";

        key(0x7F);  // Delete
        ASSERT_EQ(undo->undoActionName(), "Delete");
        const State deleted = state();
        ASSERT_EQ(deleted.layers.size(), 3u);
        EXPECT_TRUE(deleted.layers[0].empty());
        EXPECT_TRUE(deleted.layers[1].empty());
        EXPECT_EQ(deleted.layers[2], before.layers[2]) << "the locked layer keeps what it holds";
        EXPECT_TRUE(deleted.selected.empty());
        endsOnCanvas();
        EXPECT_EQ(stalePixels(), 0);

        for (const char* step = c.steps; *step; ++step) {
            if (*step != 'u' && *step != 'r') continue;
            SCOPED_TRACE(std::string(1, *step));
            if (*step == 'u') undo->undo();
            else undo->redo();
            endTurn();
            const State now = state();
            if (*step == 'u') {
                EXPECT_EQ(now.layers, before.layers);
                EXPECT_EQ(now.members, before.members);
                EXPECT_EQ(now.ends, before.ends);
                EXPECT_EQ(now.selected, before.selected);
            } else {
                EXPECT_EQ(now, deleted);
                endsOnCanvas();
            }
            EXPECT_EQ(stalePixels(), 0);
        }
        ASSERT_EQ(state().layers, before.layers);
        // The undos laid the canvas kept before the Delete (the path the
        // window's comparisons above look at), not only drew it again.
        EXPECT_GT(restorepicture::Kept::laidDown(), laidBefore);
        sel->clearSelection();
        endTurn();
        undo->removeAllActions();
    }
}

// Undo and redo of a move of a large selection, run in a turn of the main
// loop (the changes go out together when it ends) and called directly
// outside any turn (each graphic's change goes out at once): the graphics
// land where they should, stay selected, and the window, handles included,
// shows what a full redraw shows.
TEST_F(DeleteAndUndo, UndoAndRedoOfAMoveLeaveTheWindowAsAFullRedrawInAndOutsideATurn) {
    std::vector<std::shared_ptr<Graphic>> all;
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 8; ++c) {
            all.push_back(ShapedGraphic::graphicWithShapeName((r + c) % 2 ? "Rectangle" : "Circle",
                                                              {30.0 + 60 * c, 30.0 + 50 * r, 30, 24}));
            canvas->addGraphic(all.back(), nullptr);
        }
    auto link = LineGraphic::lineWithPoints({all[0]->center(), all[9]->center()});
    canvas->addGraphic(link, nullptr);
    link->setTail(all[0].get(), nullptr);
    link->setHead(all[9].get(), nullptr);
    all.push_back(link);
    sel->clearAndSelectGraphics(all);
    endTurn();
    ASSERT_EQ(stalePixels(), 0);
    std::vector<draw::Point> home;
    for (auto& g : all) home.push_back(g->frame().origin);

    struct Case {
        const char* name;
        bool inTurn;
    };
    for (const Case& c : {Case{"in a turn", true}, Case{"outside any turn", false}}) {
        SCOPED_TRACE(c.name);
        undo->removeAllActions();
        undo->beginUndoGrouping();
        for (auto& g : all) g->moveBy(45, 35, undo);
        undo->setActionName("Move");
        undo->endUndoGrouping();
        endTurn();
        ASSERT_EQ(stalePixels(), 0);
        auto run = [&](bool undoing) {
            if (c.inTurn) {
                fnd::RunLoop::main().postToMain([&] {
                    if (undoing) undo->undo();
                    else undo->redo();
                });
                endTurn();
            } else {
                ASSERT_FALSE(canvas->portfolio()->isAccumulatingGraphicChanges());
                if (undoing) undo->undo();
                else undo->redo();
            }
        };
        run(true);
        for (std::size_t i = 0; i + 1 < all.size(); ++i) EXPECT_EQ(all[i]->frame().origin, home[i]) << i;
        EXPECT_EQ(sel->selectedGraphics().size(), all.size());
        EXPECT_EQ(stalePixels(), 0) << "after the undo";
        run(false);
        for (std::size_t i = 0; i + 1 < all.size(); ++i)
            EXPECT_EQ(all[i]->frame().origin, (draw::Point{home[i].x + 45, home[i].y + 35})) << i;
        EXPECT_EQ(sel->selectedGraphics().size(), all.size());
        EXPECT_EQ(stalePixels(), 0) << "after the redo";
        // Back home for the next case.
        undo->undo();
        endTurn();
        ASSERT_EQ(all[0]->frame().origin, home[0]);
    }
}

}  // namespace
