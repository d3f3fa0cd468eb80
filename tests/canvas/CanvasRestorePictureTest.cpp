// The undo of a drag or a Delete of many graphics shows the canvas as it was
// before, laid down from what the window showed then instead of drawing every
// graphic again, when the undo brings back exactly that canvas, seen as then;
// whatever else happened between, the pass draws. Either way the window
// shows what a full redraw shows, level for level.

#include <functional>

#include "support/CanvasHost.h"

#include "DravelShapes/GraphicTextTransform.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicViewGraphicPictures.h"
#include "canvas/GraphicViewNudgePicture.h"
#include "canvas/GraphicViewRestorePicture.h"
#include "kit/Event.h"
#include "kit/Window.h"
#include "kit/WindowPixelsTesting.h"

using namespace canvashost;

namespace {

using kit::testing::planePixelsDifferingFromFreshDrawing;

class RestorePicture : public WindowAreaCanvasHostTest {
protected:
    // The graphics drawn, not laid down from their own kept pictures (whose
    // rounding differs from a fresh drawing by a level here and there).
    void SetUp() override {
        graphicpictures::Pictures::setEnabled(false);
        WindowAreaCanvasHostTest::SetUp();
    }
    void TearDown() override {
        WindowAreaCanvasHostTest::TearDown();
        graphicpictures::Pictures::setEnabled(true);
    }
    // Shapes with texts and shadows, overlapping; a line and a group.
    void makeScene() {
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 9; ++c) {
                auto g = ShapedGraphic::graphicWithShapeName((r + c) % 3 ? "Rectangle" : "Circle",
                                                             {40 + 38.0 * c, 40 + 32.0 * r, 46, 30});
                g->setFillStyle(FillStyleElement::fillWithColor(
                                    draw::Color::calibratedRGB(0.3 + 0.07 * c, 0.9 - 0.08 * r, 0.6, 0.8)),
                                nullptr);
                g->setTextContents("Item " + std::to_string(r * 9 + c), nullptr);
                if ((r * 9 + c) % 7 == 3) g->setShadowStyle(ShadowStyleElement::defaultShadow(), nullptr);
                canvas->addGraphic(g, nullptr);
                shapes.push_back(g);
            }
        canvas->addGraphic(LineGraphic::lineWithPoints({{40, 290}, {160, 302}, {240, 280}}), nullptr);
        std::vector<std::shared_ptr<Graphic>> members;
        for (int k = 0; k < 3; ++k)
            members.push_back(ShapedGraphic::graphicWithShapeName("Rectangle", {280 + 9.0 * k, 276 + 6.0 * k, 14, 14}));
        canvas->addGraphic(Group::groupWithGraphics(members), nullptr);
        endTurn();
    }
    void clear() {
        undo->removeAllActions();
        sel->clearSelection();
        canvas->removeGraphics(canvas->allGraphics(), nullptr);
        shapes.clear();
        gv->setZoom(1);
        gv->scrollPoint({0, 0});
        endTurn();
        display();
    }
    // Everything selected, and the window drawn whole, as a full redraw draws it.
    void selectAll() {
        std::vector<std::shared_ptr<Graphic>> all;
        for (Graphic* g : canvas->allGraphics())
            if (!g->group()) all.push_back(g->shared_from_this());
        sel->clearAndSelectGraphics(all);
        endTurn();
        display();
        gv->setNeedsDisplay(true);
        display();
        window()->displayIfNeeded();
    }
    void show() {
        endTurn();
        display();
        window()->displayIfNeeded();
    }
    // A free drag of the selection by a few pixels.
    void drag(double dx, double dy) {
        const draw::Point from = win(shapes[10]->center());
        auto at = [&](double x, double y) { return gv->convertPointFromView({from.x + x, from.y + y}, nullptr); };
        dragPath(at(0, 0), {at(dx / 4, dy / 3), at(dx / 2, dy / 2), at(dx, dy)});
        show();
    }
    std::vector<draw::Rect> frames() const {
        std::vector<draw::Rect> out;
        for (Graphic* g : canvas->allGraphics()) out.push_back(g->frame());
        return out;
    }
    // An undo or redo and its pass: whether the pass laid the kept canvas
    // down (and drew no graphic), and the pixels differing from a full redraw.
    struct Replay {
        bool laid = false;
        std::size_t drawn = 0;
        int differing = -1;
    };
    Replay replay(bool back, const std::function<void()>& beforePass = {}) {
        const std::size_t before = restorepicture::Kept::laidDown();
        if (back) undo->undo();
        else undo->redo();
        if (beforePass) beforePass();
        show();
        return {restorepicture::Kept::laidDown() > before, gv->graphicsDrawnInLastPass(),
                planePixelsDifferingFromFreshDrawing(*window(), false, 0)};
    }

    std::vector<std::shared_ptr<ShapedGraphic>> shapes;
};

TEST_F(RestorePicture, TheUndoOfADragOrADeleteShowsWhatAFullRedrawShowsAndDrawsNoGraphicWhenNothingElseChanged) {
    // change: the drag or Delete of everything; between: what happens after
    // it, before the replays; replays: undo (true) or redo (false), each
    // with whether its pass lays the kept canvas down.
    struct Step {
        bool back;
        bool laid;
        std::function<void()> beforePass;  // after the replay, before its pass
    };
    struct Case {
        const char* what;
        bool del;
        std::function<void()> between;
        std::vector<Step> replays;
        double zoom = 1;
    };
    const auto none = std::function<void()>{};
    const Case cases[] = {
        {"a drag, then its undo and redo, twice", false, none,
         {{true, true, none}, {false, true, none}, {true, true, none}, {false, true, none}}},
        {"Delete of everything, then its undo", true, none, {{true, true, none}, {false, false, none}, {true, true, none}}},
        {"a drag at 150 %, then its undo and redo", false, none, {{true, true, none}, {false, true, none}}, 1.5},
        {"Delete at 150 %, then its undo", true, none, {{true, true, none}}, 1.5},
        {"a graphic filled anew after the drag, no undo kept of it", false,
         [this] {
             shapes[4]->setFillStyle(FillStyleElement::fillWithColor(draw::Color::redColor()), nullptr);
             show();
         },
         {{true, false, none}}},
        {"another edit after the drag, then two undos and a redo", false,
         [this] {
             shapes[4]->setFillStyle(FillStyleElement::fillWithColor(draw::Color::redColor()), undo);
             show();
         },
         {{true, false, none}, {true, false, none}, {false, true, none}}},
        {"a second drag, then two undos", false, [this] { drag(7, 5); }, {{true, true, none}, {true, false, none}}},
        {"a group on no canvas moved and restyled after the drag (as a render snapshot moves its copies)", false,
         [this] {
             auto copy = Group::groupWithGraphics({ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 14, 14}),
                                                   ShapedGraphic::graphicWithShapeName("Circle", {30, 10, 14, 14})});
             copy->moveBy(5, 3, nullptr);
             copy->graphics().front()->setFillStyle(FillStyleElement::fillWithColor(draw::Color::redColor()), nullptr);
             show();
         },
         {{true, true, none}, {false, true, none}}},
        {"zoomed in after the drag", false,
         [this] {
             gv->setZoom(1.5);
             show();
         },
         {{true, false, none}}},
        {"zoomed in and out again after the drag", false,
         [this] {
             gv->setZoom(1.5);
             show();
             gv->setZoom(1);
             show();
         },
         {{true, true, none}}},
        {"scrolled after the drag", false,
         [this] {
             gv->scrollPoint({0, 30});
             show();
         },
         {{true, false, none}}},
        {"a graphic deselected after the drag: the undo selects it again", false,
         [this] {
             sel->deselectGraphic(shapes[12].get());
             show();
         },
         {{true, true, none}}},
        {"a graphic deselected after the undo, before its pass", false, none,
         {{true, false, [this] { sel->deselectGraphic(shapes[12].get()); }}}},
        {"a graphic moved after the undo, before its pass, no undo kept of it", false, none,
         {{true, false, [this] { shapes[30]->moveBy(3, 0, nullptr); }}}},
        {"Delete, then a graphic filled anew, then the undo", true,
         [this] {
             shapes[4]->setFillStyle(FillStyleElement::fillWithColor(draw::Color::redColor()), nullptr);
             show();
         },
         {{true, false, none}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        makeScene();
        gv->setZoom(c.zoom);
        gv->scrollPoint({0, 0});
        selectAll();
        ASSERT_EQ(planePixelsDifferingFromFreshDrawing(*window(), false, 0), 0);
        const std::vector<draw::Rect> home = frames();
        if (c.del) {
            gv->deleteSelection(nullptr);
            show();
            ASSERT_TRUE(canvas->allGraphics().empty());
        } else {
            drag(13, 9);
            ASSERT_NE(frames(), home);
        }
        if (c.between) c.between();
        EXPECT_EQ(planePixelsDifferingFromFreshDrawing(*window(), false, 0), 0);
        for (std::size_t i = 0; i < c.replays.size(); ++i) {
            const Step& step = c.replays[i];
            SCOPED_TRACE(std::string(step.back ? "undo " : "redo ") + std::to_string(i + 1));
            const Replay r = replay(step.back, step.beforePass);
            EXPECT_EQ(r.differing, 0);
            EXPECT_EQ(r.laid, step.laid);
            if (step.laid) {
                EXPECT_EQ(r.drawn, 0u);
            } else if (!canvas->allGraphics().empty()) {
                EXPECT_GT(r.drawn, 0u);
            }
        }
    }
}

TEST_F(RestorePicture, AfterTheKeptCanvasIsLaidDownTheNextUndoLaysItDownAgainAndTheKeysSlideIt) {
    // What the view keeps for its nudges holds the laid-down canvas and
    // just the graphics in it: the undo of the next drag lays down the
    // canvas kept before that drag, and an arrow key then slides it. A
    // graphic just off the left edge comes into view with each drag and
    // goes out of it with the undo (drawn at the one place, not the other).
    makeScene();
    const double left = gv->visibleRect().minX();
    auto edge = ShapedGraphic::graphicWithShapeName("Rectangle", {left - 11, 100, 8, 8});
    canvas->addGraphic(edge, nullptr);
    selectAll();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round ? "the second drag" : "the first drag");
        drag(13, 9);
        ASSERT_TRUE(draw::intersectsRect(edge->drawingBounds(), gv->visibleRect()));
        const std::size_t laid = restorepicture::Kept::laidDown();
        undo->undo();
        show();
        ASSERT_FALSE(draw::intersectsRect(edge->drawingBounds(), gv->visibleRect()));
        EXPECT_GT(restorepicture::Kept::laidDown(), laid);
        EXPECT_EQ(planePixelsDifferingFromFreshDrawing(*window(), false, 0), 0);
    }
    const std::size_t slides = nudgepicture::Picture::slidesMade();
    key(kit::FunctionKey::RightArrow);
    show();
    EXPECT_GT(nudgepicture::Picture::slidesMade(), slides);
    EXPECT_EQ(planePixelsDifferingFromFreshDrawing(*window(), false, 0), 0);
}

TEST_F(RestorePicture, TextsOverflowingFromJustOffTheViewLeaveTheKeptCanvasWhole) {
    // Shapes just beyond the bottom edge whose laid-out texts are taller
    // than they are, drawn clipped to them: the canvas's index places them
    // by their whole texts, which reach into the view,
    // while they draw nothing in it. The canvas is kept before the drag all
    // the same, and the undo lays it down.
    makeScene();
    const draw::Rect visible = gv->visibleRect();
    std::vector<std::shared_ptr<ShapedGraphic>> beyond;
    for (const draw::Rect& r : {draw::Rect{60, visible.maxY() + 5, 17, 17}, draw::Rect{200, visible.maxY() + 8, 17, 17}}) {
        auto g = ShapedGraphic::graphicWithShapeName("Rectangle", r);
        g->setTextContents("Item 4711\nItem 4712\nItem 4713\nItem 4714", nullptr);
        canvas->addGraphic(g, nullptr);
        beyond.push_back(g);
    }
    selectAll();
    for (const auto& g : beyond) {
        ASSERT_FALSE(draw::intersectsRect(g->drawingBounds(), visible));
        const draw::Rect used = textTransformOfGraphic(*g).transformRect(g->textArea()->usedTextRect());
        ASSERT_TRUE(draw::intersectsRect(used, visible)) << "the text reaches into the view";
    }
    drag(-13, -9);
    const std::size_t laid = restorepicture::Kept::laidDown();
    undo->undo();
    show();
    EXPECT_GT(restorepicture::Kept::laidDown(), laid);
    EXPECT_EQ(planePixelsDifferingFromFreshDrawing(*window(), false, 0), 0);
}

TEST_F(RestorePicture, TheUndoAndRedoOfADragPutEveryGraphicBackExactly) {
    // Two layers, a group, lines between moved graphics, from a moved one
    // to a still one (it stretches at every step) and between still ones;
    // each drag's undo gives every graphic its geometry from before to the
    // bit, its redo the geometry the drag left, and the window shows what a
    // full redraw shows after each.
    struct Case {
        const char* what;
        std::vector<int> selected;  // indexes into the graphics below; empty: everything
        int pressed;                // the box the drag starts on
        double zoom = 1;
    };
    const Case cases[] = {
        {"everything", {}, 5},
        {"everything at 150 %", {}, 5, 1.5},
        {"boxes on both layers, a line from them to a still box", {0, 1, 4, 5}, 4},
        {"the group and a box, a line from a member", {8, 2}, 6},
        {"a lone box with a line to a still box", {1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        while (canvas->layers().size() > 1) canvas->removeLayer(canvas->layers().back().get(), nullptr);
        ZDLayer* back = canvas->layers()[0].get();
        ZDLayer* front = canvas->addLayerAtCombinedIndex(1, nullptr).get();
        ASSERT_TRUE(back && front);
        std::vector<std::shared_ptr<Graphic>> g;
        auto boxOn = [&](ZDLayer* layer, double x, double y) {
            auto box = ShapedGraphic::graphicWithShapeName("Rectangle", {x, y, 46.5, 31.25});
            box->setTextContents("Box " + std::to_string(g.size()), nullptr);
            layer->addGraphic(box, nullptr);
            g.push_back(box);
        };
        for (int i = 0; i < 4; ++i) boxOn(back, 40.0 + 90 * i, 50.5);   // 0 .. 3
        for (int i = 0; i < 4; ++i) boxOn(front, 40.0 + 90 * i, 160.5);  // 4 .. 7
        auto group = Group::groupGraphics({g[6], g[7]}, nullptr);
        ASSERT_TRUE(group);
        g.push_back(group);  // 8
        auto lineOn = [&](ZDLayer* layer, Graphic* from, Graphic* to) {
            auto l = LineGraphic::lineWithPoints({from->center(), {from->center().x + 7, to->center().y}, to->center()});
            layer->addGraphic(l, nullptr);
            l->setTail(from, nullptr);
            l->setHead(to, nullptr);
        };
        lineOn(back, g[0].get(), g[4].get());   // across the layers
        lineOn(back, g[1].get(), g[3].get());   // to a box that stays unless everything moves
        lineOn(front, g[6].get(), g[2].get());  // from a group's member
        lineOn(front, g[3].get(), g[7].get());  // between boxes that stay unless everything moves
        gv->setZoom(c.zoom);
        gv->scrollPoint({0, 0});
        endTurn();
        undo->removeAllActions();
        if (c.selected.empty()) {
            selectAll();
        } else {
            std::vector<std::shared_ptr<Graphic>> chosen;
            for (int i : c.selected) chosen.push_back(g[static_cast<std::size_t>(i)]);
            sel->clearAndSelectGraphics(chosen);
            show();
        }
        // Every graphic's geometry: its bounds and turn, a line's points too.
        using Geometry = std::vector<std::pair<draw::Rect, std::vector<draw::Point>>>;
        auto geometry = [&] {
            Geometry out;
            for (Graphic* each : canvas->allGraphics()) {
                std::vector<draw::Point> points;
                if (each->isLineGraphic()) points = static_cast<LineGraphic*>(each)->points();
                points.push_back({each->rotation(), 0});
                out.emplace_back(each->geometricBounds(), std::move(points));
            }
            return out;
        };
        const Geometry before = geometry();
        // The drag one step at a time, each step shown before the next is
        // taken: the window against a full redraw at every step.
        kit::Window& w = *window();
        const draw::Point from = win(g[static_cast<std::size_t>(c.pressed)]->frame().center());
        const std::vector<draw::Point> steps = {{3, 2}, {7.5, 4.5}, {13, 9}, {21, 4}};
        std::size_t next = 1;
        std::vector<int> differing;
        app->setIdleHandler([&] {
            w.displayIfNeeded();
            differing.push_back(planePixelsDifferingFromFreshDrawing(w, false, 2));
            const draw::Point d = steps[std::min(next, steps.size() - 1)];
            app->postEvent(kit::Event::mouse(next < steps.size() ? kit::EventType::LeftMouseDragged : kit::EventType::LeftMouseUp,
                                             {from.x + d.x, from.y + d.y}, &w));
            ++next;
            return true;
        });
        gv->directEditing().moveSelectedGraphicsWithCurrentEvent(
            kit::Event::mouse(kit::EventType::LeftMouseDragged, {from.x + steps[0].x, from.y + steps[0].y}, &w),
            kit::Event::mouse(kit::EventType::LeftMouseDown, from, &w), g[static_cast<std::size_t>(c.pressed)].get());
        app->setIdleHandler(nullptr);
        show();
        EXPECT_EQ(differing, std::vector<int>(steps.size(), 0));
        const Geometry after = geometry();
        ASSERT_NE(after, before);
        EXPECT_EQ(planePixelsDifferingFromFreshDrawing(*window(), false, 0), 0);
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round ? "the second undo and redo" : "the first undo and redo");
            undo->undo();
            show();
            EXPECT_EQ(geometry(), before);
            EXPECT_EQ(planePixelsDifferingFromFreshDrawing(*window(), false, 0), 0);
            undo->redo();
            show();
            EXPECT_EQ(geometry(), after);
            EXPECT_EQ(planePixelsDifferingFromFreshDrawing(*window(), false, 0), 0);
        }
    }
}

}  // namespace
