// A nudge that moves everything the canvas shows slides the canvas as it
// was drawn instead of drawing every graphic again: after every key the
// window shows exactly what a full redraw shows (not one differing level in
// any pixel), with texts, shadows, lines and groups, graphics coming into
// view, the sheet's edge in view, a zoom, a selection changed between keys
// and a still graphic left behind; and the keys that can slide do. A held
// key's repeats, which move by fractions of a pixel, slide too, showing the
// canvas within half a pixel of its place until the key settles, and then
// the window is what a full redraw shows.

#include <cmath>
#include <functional>
#include <optional>
#include <set>

#include "support/CanvasHost.h"

#include "DravelShapes/Group.h"
#include "DravelShapes/ZDGuide.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelShapes/ZDSpatialIndex.h"
#include "canvas/GraphicViewGraphicPictures.h"
#include "canvas/GraphicViewNudgePicture.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Window.h"
#include "kit/WindowPixelsTesting.h"

using namespace canvashost;

namespace {

using kit::testing::planePixelsDifferingFromFreshDrawing;

class NudgePicture : public WindowAreaCanvasHostTest {
protected:
    // The graphics drawn, not laid down from their kept pictures (whose
    // rounding differs from a fresh drawing by a level here and there): the
    // kept canvas is compared with a full redraw level for level.
    void SetUp() override {
        graphicpictures::Pictures::setEnabled(false);
        WindowAreaCanvasHostTest::SetUp();
    }
    void TearDown() override {
        WindowAreaCanvasHostTest::TearDown();
        graphicpictures::Pictures::setEnabled(true);
    }
    // Shapes with texts, tinted by their place, some overlapping, one in
    // seven with a shadow; lines and a group among them.
    void makeScene(double left, double top) {
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 9; ++c) {
                auto g = ShapedGraphic::graphicWithShapeName((r + c) % 3 ? "Rectangle" : "Circle",
                                                             {left + 38.0 * c, top + 32.0 * r, 46, 30});
                g->setFillStyle(FillStyleElement::fillWithColor(
                                    draw::Color::calibratedRGB(0.3 + 0.07 * c, 0.9 - 0.08 * r, 0.6, 0.8)),
                                nullptr);
                g->setTextContents("Item " + std::to_string(r * 9 + c), nullptr);
                if ((r * 9 + c) % 7 == 3) g->setShadowStyle(ShadowStyleElement::defaultShadow(), nullptr);
                canvas->addGraphic(g, nullptr);
                shapes.push_back(g);
            }
        canvas->addGraphic(LineGraphic::lineWithPoints({{left, top + 250}, {left + 120, top + 262}, {left + 200, top + 240}}),
                           nullptr);
        std::vector<std::shared_ptr<Graphic>> members;
        for (int k = 0; k < 3; ++k)
            members.push_back(ShapedGraphic::graphicWithShapeName("Rectangle", {left + 240 + 9.0 * k, top + 236 + 6.0 * k, 14, 14}));
        canvas->addGraphic(Group::groupWithGraphics(members), nullptr);
        endTurn();
    }
    void clear() {
        canvas->removeGraphics(canvas->allGraphics(), nullptr);
        shapes.clear();
        endTurn();
        display();
    }
    // Everything selected, then the window drawn whole: a pass over a few
    // places antialiases their edges a level or so apart from a pass over
    // all of them, so the keys start from the window a full redraw draws.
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
    // One arrow key, and the window as it draws it: the pixels differing
    // from a full redraw, and whether the pass slid the kept canvas.
    struct Key {
        int differing = -1;
        bool slid = false;
    };
    Key nudge(char32_t arrow = kit::FunctionKey::RightArrow, int tolerance = 0) {
        const std::size_t before = nudgepicture::Picture::slidesMade();
        key(arrow);
        display();
        return {planePixelsDifferingFromFreshDrawing(*window(), false, tolerance), nudgepicture::Picture::slidesMade() > before};
    }

    // n repeats of a held key waiting in the queue, served in one turn, and
    // the window drawn; whether the pass slid, and approximately.
    struct Batch {
        bool slid = false;
        bool approximately = false;
    };
    Batch held(int n, char32_t arrow = kit::FunctionKey::RightArrow) {
        const std::size_t slides = nudgepicture::Picture::slidesMade();
        const std::size_t approximate = nudgepicture::Picture::approximateSlidesMade();
        const std::string s = kit::utf8FromCodePoint(arrow);
        for (int i = 0; i < n; ++i)
            app->postEvent(kit::Event::key(kit::EventType::KeyDown, s, s, kit::EventModifierFlags::Function, 0, true, window()));
        endTurn();
        display();
        return {nudgepicture::Picture::slidesMade() > slides,
                nudgepicture::Picture::approximateSlidesMade() > approximate};
    }
    void release(char32_t arrow = kit::FunctionKey::RightArrow) {
        const std::string s = kit::utf8FromCodePoint(arrow);
        app->postEvent(kit::Event::key(kit::EventType::KeyUp, s, s, kit::EventModifierFlags::Function, 0, false, window()));
        endTurn();
    }
    // The pixels where the window differs from a fresh drawing with every
    // graphic where the kept canvas shows it (moved by the shown error for
    // the drawing, and back, no notice sent).
    int differingFromWhereShown(int tolerance) {
        const draw::Point e = nudgepicture::Picture::existing(*gv)->shownOffsetInView();
        std::vector<Graphic*> top;
        for (Graphic* g : canvas->allGraphics())
            if (!g->group()) top.push_back(g);
        canvas->portfolio()->disallowNotifications();
        for (Graphic* g : top) g->moveBy(e.x, e.y, nullptr);
        const int differing = planePixelsDifferingFromFreshDrawing(*window(), false, tolerance);
        for (Graphic* g : top) g->moveBy(-e.x, -e.y, nullptr);
        canvas->portfolio()->allowNotifications();
        return differing;
    }

    // Whether a key slides the kept canvas at the view's zoom and the
    // window's device scale: only where a point is one device pixel (else
    // texts and snapped edges are placed on the pixels afresh at every
    // place, and every key draws whole).
    bool keysSlide() const { return std::fabs(gv->zoom() * window()->backingScaleFactor() - 1) <= 1e-9; }

    std::vector<std::shared_ptr<ShapedGraphic>> shapes;
};

TEST_F(NudgePicture, EveryKeyShowsWhatAFullRedrawShows) {
    struct Case {
        const char* what;
        double zoom = 1;
        draw::Point scroll{0, 0};
        double left = 40, top = 40;  // where the scene begins
        // Levels a pixel may differ by. What comes into view is drawn strip
        // by strip, each graphic a strip cuts (shadows too) as a pass over
        // everything draws it, up to a level or two where edges meet the
        // strip. The slid pixels are exact but for a shadow the view's edge
        // cuts: slid, it is a few levels from its drawing at the new place.
        int tolerance = 0;
        // Something in front that stays put: the kept canvas holds what is
        // beneath the front, else the whole pass (highlights on top too).
        const char* still = nullptr;
        // The view's frame in the window, when not the whole window.
        std::optional<draw::Rect> frame = std::nullopt;
    };
    const Case cases[] = {
        {"everything selected, in view"},
        // Zoomed, the keys draw whole (keysSlide), but where the zoom
        // makes a point one device pixel (50 % at a device scale of 2).
        {"zoomed in", 2},
        {"zoomed out", 0.5},
        {"scrolled: graphics come into view at the edge", 1, {200, 120}, 40, 40, 2},
        // Each strip draws the highlights it meets, from bounds measured once in the pass.
        {"scrolled into the scene: strips along two edges", 1, {150, 90}, 40, 40, 4},
        {"the sheet's corner and its surround in view", 1, {0, 0}, 0, 0, 2},
        {"a guide across the graphics", 1, {0, 0}, 40, 40, 0, "guide"},
        {"the ruler's origin shown among the graphics", 1, {0, 0}, 40, 40, 0, "origin"},
        // At a device scale of 1.5 the view's right and bottom sides lie
        // half a device pixel inside the window (594 x 681 points), as a
        // document window's canvas does beside its inspector and status bar.
        {"the view's sides an odd number of points inside the window, the ruler's origin shown", 1, {0, 0}, 40, 40,
         0, "origin", draw::Rect{0, 2, 593, 679}},
        {"the view's sides an odd number of points inside the window, scrolled", 1, {150, 90}, 40, 40, 4, nullptr,
         draw::Rect{0, 2, 593, 679}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scroll->setFrame(c.frame.value_or(draw::Rect{{0, 0}, kDocumentCanvasArea}));
        clear();
        gv->setZoom(c.zoom);
        makeScene(c.left, c.top);
        const std::string still = c.still ? c.still : "";
        if (still == "guide") canvas->addHorizontalGuide(std::make_shared<ZDManualGuide>(100.5, false), nullptr);
        if (still == "origin") {
            canvas->setRulerOrigin({120, 90}, nullptr);
            canvas->portfolio()->setOriginVisible(true, nullptr);
        }
        gv->scrollPoint(c.scroll);
        endTurn();
        selectAll();
        ASSERT_EQ(planePixelsDifferingFromFreshDrawing(*window(), false, 0), 0);
        const draw::Point before = shapes.front()->frame().origin;
        for (char32_t arrow : {kit::FunctionKey::RightArrow, kit::FunctionKey::RightArrow, kit::FunctionKey::DownArrow,
                               kit::FunctionKey::LeftArrow, kit::FunctionKey::UpArrow, kit::FunctionKey::UpArrow}) {
            const Key k = nudge(arrow, c.tolerance);
            EXPECT_EQ(k.differing, 0);
            EXPECT_EQ(k.slid, keysSlide());
            if (keysSlide()) {
                EXPECT_EQ(nudgepicture::Picture::existing(*gv)->holdsFront(), !c.still);
            }
        }
        EXPECT_NE(shapes.front()->frame().origin, before);
        if (still == "guide") canvas->removeHorizontalGuide(canvas->horizontalGuides().front(), nullptr);
        if (still == "origin") canvas->portfolio()->setOriginVisible(false, nullptr);
    }
    scroll->setFrame({{0, 0}, kDocumentCanvasArea});
    gv->setZoom(1);
}

TEST_F(NudgePicture, KeysAfterScrollsShowWhatAFullRedrawShows) {
    // Each scroll shows the canvas from another place: the kept canvas holds
    // nothing of what it held before it (its pixels are of another place),
    // only what the passes after the scroll draw. Keys between the scrolls,
    // slid or drawn, show what a full redraw shows, and once the window is
    // drawn whole they slide again.
    makeScene(40, 40);
    selectAll();
    ASSERT_EQ(nudge().differing, 0);
    const draw::Point steps[] = {{10, 0}, {-10, 0}, {0, 7}, {5, 4}, {-5, -3}};
    draw::Point at{0, 0};
    for (const draw::Point& step : steps) {
        SCOPED_TRACE(step.x);
        at = {at.x + step.x, at.y + step.y};
        gv->scrollPoint(at);
        endTurn();
        display();
        ASSERT_EQ(gv->visibleRect().origin, at);
        for (char32_t arrow : {kit::FunctionKey::RightArrow, kit::FunctionKey::DownArrow})
            EXPECT_EQ(nudge(arrow, 2).differing, 0);
    }
    gv->setNeedsDisplay(true);
    display();
    for (char32_t arrow : {kit::FunctionKey::LeftArrow, kit::FunctionKey::UpArrow}) {
        const Key k = nudge(arrow, 2);
        EXPECT_EQ(k.differing, 0);
        EXPECT_EQ(k.slid, keysSlide());
    }
}

TEST_F(NudgePicture, WithGraphicsLaidDownFromPicturesTheStripsDrawTheirGraphicsAndKeepNone) {
    // A strip of the slid canvas shows a sliver of each graphic it meets:
    // those are drawn there, not made into pictures of the whole graphic.
    // The window laid down from pictures is within 2 levels of a fresh
    // drawing, and the strips within what they are anyway.
    graphicpictures::Pictures::setEnabled(true);
    struct Case {
        const char* what;
        draw::Point scroll;
        double left, top;
        int tolerance;
    };
    const Case cases[] = {
        {"scrolled: graphics come into view at the edge", {200, 120}, 40, 40, 2},
        {"the sheet's corner and its surround in view", {0, 0}, 0, 0, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        makeScene(c.left, c.top);
        gv->scrollPoint(c.scroll);
        endTurn();
        selectAll();
        gv->setNeedsDisplay(true);
        display();
        ASSERT_GT(graphicpictures::Pictures::picturesUsed(), 0u);
        const std::size_t made = graphicpictures::Pictures::picturesMade();
        for (char32_t arrow : {kit::FunctionKey::RightArrow, kit::FunctionKey::DownArrow, kit::FunctionKey::LeftArrow,
                               kit::FunctionKey::LeftArrow}) {
            const Key k = nudge(arrow, c.tolerance);
            EXPECT_EQ(k.differing, 0);
            EXPECT_EQ(k.slid, keysSlide());
        }
        const std::size_t slides = nudgepicture::Picture::slidesMade();
        undo->undo();
        endTurn();
        display();
        EXPECT_EQ(nudgepicture::Picture::slidesMade() > slides, keysSlide());
        EXPECT_EQ(planePixelsDifferingFromFreshDrawing(*window(), false, c.tolerance), 0);
        // (keys that draw whole keep pictures of the graphics where they land)
        if (keysSlide()) {
            EXPECT_EQ(graphicpictures::Pictures::picturesMade(), made);
        }
    }
}

TEST_F(NudgePicture, WhatTheKeptCanvasCannotStandForIsDrawnWhole) {
    // Between two keys something beneath the front changes besides the
    // move, or something does not move: the key draws the canvas whole.
    struct Case {
        const char* what;
        std::function<void()> change;  // after the first key's pass, before the second key
    };
    const Case cases[] = {
        {"one graphic is left out of the selection",
         [this] {
             sel->deselectGraphic(shapes[10].get());
             endTurn();
         }},
        {"a graphic left behind is deselected without a pass between",
         [this] { sel->deselectGraphic(shapes[20].get()); }},
        {"a selected graphic is filled anew", [this] {
             shapes[12]->setFillStyle(FillStyleElement::fillWithColor(draw::Color::redColor()), nullptr);
         }},
        {"a still graphic with a shadow is added under the selection", [this] {
             auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {70, 70, 60, 50});
             g->setShadowStyle(ShadowStyleElement::defaultShadow(), nullptr);
             canvas->addGraphic(g, nullptr);
         }},
        {"a selected graphic is taken away", [this] {
             canvas->removeGraphics({shapes[30].get()}, nullptr);
         }},
        {"a selected graphic's text is changed", [this] { shapes[14]->setTextContents("Changed", nullptr); }},
    };
    // After one key, and after two (the second slides from the graphics
    // the first one's slide kept, nothing having changed between them).
    for (const Case& c : cases)
        for (const int keys : {1, 2}) {
            SCOPED_TRACE(std::string(c.what) + (keys == 1 ? ", after a key" : ", after two keys"));
            clear();
            makeScene(40, 40);
            selectAll();
            for (int k = 0; k < keys; ++k) {
                const std::size_t kept = nudgepicture::Picture::keptSlidesMade();
                const Key first = nudge();
                EXPECT_EQ(first.differing, 0);
                EXPECT_EQ(first.slid, keysSlide());
                EXPECT_EQ(nudgepicture::Picture::keptSlidesMade() - kept, k == 0 || !keysSlide() ? 0u : 1u);
            }
            c.change();
            const Key second = nudge();
            EXPECT_EQ(second.differing, 0);
            EXPECT_FALSE(second.slid);
            // The next key slides again where everything shown moves with i
            const Key third = nudge();
            EXPECT_EQ(third.differing, 0);
        }
}

TEST_F(NudgePicture, AChangeBetweenAKeyAndItsPassIsDrawnAsItIs) {
    // The key has moved everything and left its slide for the pass; before
    // the pass something else changes: the pass draws the canvas as it is.
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"a selected graphic is filled anew",
         [this] { shapes[12]->setFillStyle(FillStyleElement::fillWithColor(draw::Color::redColor()), nullptr); }},
        {"a selected graphic's text is changed", [this] { shapes[14]->setTextContents("Changed", nullptr); }},
        {"a selected graphic is moved on its own", [this] { shapes[16]->moveBy(3, 2, nullptr); }},
        {"the layer is hidden", [this] { canvas->layers()[0]->setIsVisible(false, nullptr); }},
    };
    for (const Case& c : cases)
        for (const int keys : {0, 1}) {
            SCOPED_TRACE(std::string(c.what) + (keys == 0 ? ", at the first key" : ", at the second key"));
            clear();
            canvas->layers()[0]->setIsVisible(true, nullptr);
            makeScene(40, 40);
            selectAll();
            for (int k = 0; k < keys; ++k) EXPECT_EQ(nudge().slid, keysSlide());
            const std::size_t slides = nudgepicture::Picture::slidesMade();
            // In the key's turn, after the key, as the display pass begins.
            fnd::RunLoop::main().performBeforeNextDisplay(c.change);
            key(kit::FunctionKey::RightArrow);
            display();
            EXPECT_EQ(planePixelsDifferingFromFreshDrawing(*window(), false, 0), 0);
            EXPECT_EQ(nudgepicture::Picture::slidesMade(), slides);
        }
    canvas->layers()[0]->setIsVisible(true, nullptr);
}

TEST_F(NudgePicture, AnUndoAfterTheKeysShowsWhatAFullRedrawShows) {
    makeScene(40, 40);
    selectAll();
    const draw::Point home = shapes.front()->frame().origin;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(nudge().differing, 0);
    const draw::Point moved = shapes.front()->frame().origin;
    // The undo takes everything back by one vector, the redo forth again,
    // each as one step: they slide too.
    for (bool back : {true, false, true, false, true}) {
        SCOPED_TRACE(back ? "undo" : "redo");
        const std::size_t before = nudgepicture::Picture::slidesMade();
        if (back) undo->undo();
        else undo->redo();
        endTurn();
        display();
        EXPECT_EQ(shapes.front()->frame().origin, back ? home : moved);
        EXPECT_EQ(shapes.back()->frame().origin.x - shapes.front()->frame().origin.x, 38.0 * 8);
        EXPECT_EQ(planePixelsDifferingFromFreshDrawing(*window(), false, 0), 0);
        EXPECT_EQ(nudgepicture::Picture::slidesMade() > before, keysSlide());
    }
    EXPECT_EQ(nudge().differing, 0);
    // With one graphic left out of the selection the undo draws whole.
    sel->deselectGraphic(shapes[5].get());
    endTurn();
    display();
    EXPECT_EQ(nudge().differing, 0);
    const std::size_t partial = nudgepicture::Picture::slidesMade();
    undo->undo();
    endTurn();
    display();
    EXPECT_EQ(nudgepicture::Picture::slidesMade(), partial);
    EXPECT_EQ(planePixelsDifferingFromFreshDrawing(*window(), false, 0), 0);
}

TEST_F(NudgePicture, TheUndoAndRedoOfADragOfEverythingPutEveryGraphicBackAndSlideByWholePixels) {
    // The drag's undo puts each graphic back where it was and its redo where
    // the drag left it, each replay one move of everything: it slides the
    // canvas when that move is by whole pixels (the graphics snapped to a
    // grid of whole points), else draws whole; the window is what a full
    // redraw shows either way.
    struct Case {
        const char* what;
        double grid;  // 0: no snapping
        bool slides;
    };
    const Case cases[] = {{"snapped to a grid of 10 points", 10, true}, {"free, landing between pixels", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        GridInfo grid = canvas->gridInfo();
        grid.gridSpacing = c.grid ? c.grid : grid.gridSpacing;
        grid.snapsToGrid = c.grid > 0;
        canvas->setGridInfo(grid, nullptr);
        makeScene(40, 40);
        selectAll();
        auto frames = [&] {
            std::vector<draw::Rect> out;
            for (Graphic* g : canvas->allGraphics()) out.push_back(g->frame());
            return out;
        };
        const std::vector<draw::Rect> home = frames();
        const draw::Point from = win(shapes[10]->center());
        auto at = [&](double dx, double dy) { return gv->convertPointFromView({from.x + dx, from.y + dy}, nullptr); };
        dragPath(at(0, 0), {at(4, 2), at(10, 5), at(18, 9)});
        endTurn();
        display();
        window()->displayIfNeeded();
        const std::vector<draw::Rect> moved = frames();
        ASSERT_NE(moved.front(), home.front());
        EXPECT_EQ(planePixelsDifferingFromFreshDrawing(*window(), false, 0), 0);
        for (bool back : {true, false, true, false, true}) {
            SCOPED_TRACE(back ? "undo" : "redo");
            const std::size_t before = nudgepicture::Picture::slidesMade();
            if (back) undo->undo();
            else undo->redo();
            endTurn();
            display();
            EXPECT_EQ(frames(), back ? home : moved);
            EXPECT_EQ(planePixelsDifferingFromFreshDrawing(*window(), false, 0), 0);
            EXPECT_EQ(nudgepicture::Picture::slidesMade() > before, c.slides && keysSlide());
        }
        undo->removeAllActions();
    }
}

// The canvas's index after keys, their undo and redo, and the replays of a
// drag: what it answers equals a full scan at once, and once the keys have
// rested each box it holds is the one it places building itself anew.
TEST_F(NudgePicture, TheIndexAfterKeysAndReplaysAnswersAsAScanAndPlacesEachBoxOnceTheKeysRest) {
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    auto dragged = [&] {
        const draw::Point from = win(shapes[10]->center());
        auto at = [&](double dx, double dy) { return gv->convertPointFromView({from.x + dx, from.y + dy}, nullptr); };
        dragPath(at(0, 0), {at(4, 2), at(10.5, 5), at(18, 9.5)});
        endTurn();
        display();
    };
    const Case cases[] = {
        {"three keys", [&] { for (int i = 0; i < 3; ++i) nudge(); }},
        {"keys, their undo and redo", [&] {
             for (int i = 0; i < 2; ++i) nudge(kit::FunctionKey::DownArrow);
             undo->undo();
             endTurn();
             undo->redo();
             endTurn();
         }},
        {"a held key", [&] {
             held(4);
             release();
         }},
        {"a drag's undo and redo", [&] {
             dragged();
             undo->undo();
             endTurn();
             display();
             undo->redo();
             endTurn();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        makeScene(40, 40);
        selectAll();
        c.act();
        display();
        std::vector<Graphic*> top;
        for (Graphic* g : canvas->allGraphics())
            if (!g->group()) top.push_back(g);
        // Every graphic whose drawing bounds meet a rectangle, as a scan finds them.
        for (const draw::Rect& r : {draw::Rect{0, 0, 2000, 2000}, draw::Rect{60, 50, 90, 70}, draw::Rect{300, 200, 40, 300}}) {
            std::set<Graphic*> scanned, found;
            for (Graphic* g : top)
                if (draw::intersectsRect(g->drawingBounds(), r)) scanned.insert(g);
            for (const auto& layer : ZDSpatialIndex::candidatesInRect(*canvas, r))
                for (Graphic* g : layer.graphics)
                    if (draw::intersectsRect(g->drawingBounds(), r)) found.insert(g);
            EXPECT_EQ(found, scanned);
        }
        kit::Application::shared().runFor(0.4);
        std::vector<std::optional<draw::Rect>> kept;
        for (Graphic* g : top) kept.push_back(canvas->spatialIndex().boxOf(*g));
        canvas->spatialIndex().invalidate();
        ASSERT_EQ(canvas->spatialIndex().count(), top.size());
        for (std::size_t i = 0; i < top.size(); ++i) {
            const auto placed = canvas->spatialIndex().boxOf(*top[i]);
            ASSERT_TRUE(kept[i] && placed) << i;
            EXPECT_EQ(*kept[i], *placed) << i;
        }
        undo->removeAllActions();
    }
}

TEST_F(NudgePicture, AHeldKeySlidesAtEveryBatchAndSettlesToWhatAFullRedrawShows) {
    // Batches of repeats move by n x 1.125 pixels (the snapping step, 1/64
    // inch): each slides by the nearest whole pixels, the graphics shown
    // within half a pixel of their places and the window what a drawing of
    // them there shows; whatever ends the hold, the window is then what a
    // full redraw shows.
    struct Case {
        const char* what;
        std::function<void()> end;  // ends the hold
        bool endsAtOnce = true;     // else after the pass it leads to
        draw::Point scroll{0, 0};
        const char* still = nullptr;  // a guide in front: the canvas kept beneath it
        // Levels a pixel may differ by from a drawing of the graphics where shown.
        int tolerance = 0;
        double zoom = 1;
        bool pictures = false;  // graphics laid down from their kept pictures
    };
    const Case cases[] = {
        {"released", [this] { release(); }},
        {"no repeat for a moment", [this] {
             clock->advance(nudgepicture::Picture::kSettleInterval + 0.01);
             endTurn();
         }},
        {"released, scrolled so graphics come into view", [this] { release(); }, true, {200, 120}, nullptr, 2},
        {"released, a guide in front", [this] { release(); }, true, {0, 0}, "guide"},
        // Zoomed, every slide is by the nearest pixels (texts and snapped
        // edges are placed on the pixels afresh at each place: a few levels
        // apart from a drawing of them where shown).
        {"released, zoomed in", [this] { release(); }, true, {0, 0}, nullptr, 16, 2},
        {"released, zoomed out", [this] { release(); }, true, {0, 0}, nullptr, 0, 0.5},
        {"released, graphics laid down from pictures", [this] { release(); }, true, {200, 120}, nullptr, 2, 1, true},
        {"undone", [this] { undo->undo(); endTurn(); }},
        {"a click on a selected graphic", [this] { click(shapes[10]->frame().center()); }},
        {"another key pressed", [this] { key(kit::FunctionKey::DownArrow); }},
        {"scrolled", [this] {
             gv->scrollPoint({30, 20});
             endTurn();
         }, false},
        {"a graphic changed by a script", [this] {
             shapes[4]->setFillStyle(FillStyleElement::fillWithColor(draw::Color::redColor()), nullptr);
             endTurn();
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        graphicpictures::Pictures::setEnabled(c.pictures);
        clear();
        gv->setZoom(c.zoom);
        makeScene(40, 40);
        const std::string still = c.still ? c.still : "";
        if (still == "guide") canvas->addHorizontalGuide(std::make_shared<ZDManualGuide>(100.5, false), nullptr);
        gv->scrollPoint(c.scroll);
        endTurn();
        selectAll();
        // The press that begins the hold slides exactly (zoomed, draws whole).
        EXPECT_EQ(nudge(kit::FunctionKey::RightArrow, c.tolerance).differing, 0);
        nudgepicture::Picture* picture = nudgepicture::Picture::existing(*gv);
        ASSERT_NE(picture, nullptr);
        EXPECT_FALSE(picture->approximate());
        for (int n : {1, 2, 3, 5, 8, 1}) {
            SCOPED_TRACE(n);
            const draw::Point before = shapes.front()->frame().origin;
            const draw::Point errorBefore = picture->shownError();
            const Batch b = held(n);
            // (zoomed out, a repeat may snap back to where the graphics stand)
            const bool moved = shapes.front()->frame().origin != before;
            EXPECT_EQ(b.slid, moved);
            EXPECT_EQ(b.approximately, moved);
            // Along an axis the graphics did not move the canvas stays put
            // (a half pixel off is not made up one way and then the other).
            if (shapes.front()->frame().y() == before.y) {
                EXPECT_EQ(picture->shownError().y, errorBefore.y);
            }
            EXPECT_TRUE(picture->approximate());
            EXPECT_LE(std::fabs(picture->shownError().x), 0.5);
            EXPECT_LE(std::fabs(picture->shownError().y), 0.5);
            EXPECT_EQ(picture->holdsFront(), !c.still);
        }
        EXPECT_NE(picture->shownError(), (draw::Point{0, 0}));
        EXPECT_EQ(differingFromWhereShown(c.tolerance), 0);
        c.end();
        if (c.endsAtOnce) {
            EXPECT_FALSE(picture->approximate());
        } else {
            display();
            endTurn();
        }
        display();
        EXPECT_EQ(planePixelsDifferingFromFreshDrawing(*window(), false, c.pictures ? 2 : 0), 0);
        if (auto* now = nudgepicture::Picture::existing(*gv)) {
            EXPECT_FALSE(now->approximate());
        }
        // Nothing is left to draw once idle.
        clock->advance(1);
        endTurn();
        display();
        EXPECT_EQ(planePixelsDifferingFromFreshDrawing(*window(), false, c.pictures ? 2 : 0), 0);
        if (still == "guide") canvas->removeHorizontalGuide(canvas->horizontalGuides().front(), nullptr);
    }
    graphicpictures::Pictures::setEnabled(false);
    gv->setZoom(1);
}

TEST_F(NudgePicture, AHeldKeysBatchesSlideFromWhatTheLastSlideLeftAndAChangeBetweenThemSettlesAsItIs) {
    // A batch slides from the graphics as the last slide left them (their
    // entries and drawing bounds kept from it): batch after batch each
    // shows the graphics where the slides leave them; a graphic the picture
    // holds changed between two batches is drawn as it is, and once the key
    // is released the window is what a full redraw shows.
    struct Case {
        const char* what;
        std::function<void()> change;  // between the second and third batch
    };
    const Case cases[] = {
        {"nothing", [] {}},
        {"a selected graphic made larger by a script", [this] {
             const draw::Rect f = shapes[11]->frame();
             shapes[11]->setBounds({f.origin, {f.size.width + 7, f.size.height + 5}}, nullptr);
         }},
        {"a selected graphic moved alone and back", [this] {
             shapes[11]->moveBy(3, 0, nullptr);
             shapes[11]->moveBy(-3, 0, nullptr);
         }},
        {"a selected graphic filled anew", [this] {
             shapes[12]->setFillStyle(FillStyleElement::fillWithColor(draw::Color::redColor()), nullptr);
         }},
        {"a selected graphic taken away", [this] { canvas->removeGraphics({shapes[30].get()}, nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        gv->setZoom(1);
        makeScene(40, 40);
        gv->scrollPoint({0, 0});
        endTurn();
        selectAll();
        EXPECT_EQ(nudge().slid, keysSlide());
        // (a repeat may snap back to where the graphics stand)
        auto batch = [&](int n, bool check) {
            const draw::Point before = shapes.front()->frame().origin;
            SCOPED_TRACE(n);
            const Batch b = held(n);
            if (!check) return;
            EXPECT_EQ(b.approximately, shapes.front()->frame().origin != before);
        };
        for (int n : {1, 2, 3}) batch(n, true);
        const bool changes = !std::string(c.what).starts_with("nothing");
        c.change();
        for (int n : {5, 8, 1}) batch(n, !changes);
        // (the graphics moved where shown and back: none is as drawn any more)
        if (!changes) {
            EXPECT_EQ(differingFromWhereShown(0), 0);
        }
        release();
        display();
        EXPECT_EQ(planePixelsDifferingFromFreshDrawing(*window(), false, 0), 0);
        clock->advance(1);
        endTurn();
        display();
        EXPECT_EQ(planePixelsDifferingFromFreshDrawing(*window(), false, 0), 0);
    }
}

}  // namespace
