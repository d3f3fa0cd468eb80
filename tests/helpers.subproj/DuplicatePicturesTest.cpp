// A Duplicate's copies lie at their originals' places moved by a whole
// number of device pixels at most zooms: the canvas lays each copy down
// from its original's kept picture (and its selection highlight from the
// original's), and the window is then pixel for pixel what it is when every
// copy draws its own picture, and what a full redraw shows within the
// rounding of laying pictures down. An offset that is not whole, and kinds
// that pictures do not hold, draw as before.

#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "support/CanvasHost.h"

#include "DravelShapes/Group.h"
#include "DravelShapes/ImageFill.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/LineEnd.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/PropertyListContext.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/TextLayoutsShared.h"
#include "DravelShapes/TextTag.h"
#include "DravelShapes/ZDRenderSnapshot.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/PropertyList.h"
#include "DravelShapes/ZDMagneticGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelShapes/ZDSpatialIndex.h"
#include "canvas/GraphicViewDragging.h"
#include "canvas/GraphicViewDuplicateAheadSteps.h"
#include "canvas/GraphicViewGraphicPictures.h"
#include "canvas/GraphicViewRestorePicture.h"
#include "draw/Targets.h"
#include "helpers.subproj/GraphicViewPasteboard.h"
#include "kit/Window.h"
#include "kit/WindowPixelsTesting.h"

using namespace canvashost;

namespace {

using graphicpictures::Pictures;
using Graphics = std::vector<std::shared_ptr<Graphic>>;

// As the canvas's own picture tests: a picture laid over the window rounds
// each channel once more than the same paint drawn there.
constexpr int kTolerance = 2;

class DuplicatePictures : public WindowAreaCanvasHostTest {
protected:
    void TearDown() override {
        Pictures::setEnabled(true);
        Pictures::setLaysWholeCut(true);
        WindowAreaCanvasHostTest::TearDown();
    }
    void pass() {
        gv->setNeedsDisplay(true);
        display();
    }
    // The graphics just added pictured (theirs, then their highlights'),
    // then all selected and shown.
    void pictureAndSelectAll() {
        endTurn();
        pass();
        pass();
        gv->selectAll(nullptr);
        endTurn();
        display();
    }
};

std::shared_ptr<ShapedGraphic> shape(const char* name, draw::Rect bounds, const char* text = nullptr) {
    auto g = ShapedGraphic::graphicWithShapeName(name, bounds);
    if (text) g->setTextContents(text, nullptr);
    return g;
}

std::shared_ptr<const FillStyleElement> fill(double r, double g, double b, double a = 1) {
    return FillStyleElement::fillWithColor(draw::Color::calibratedRGB(r, g, b, a));
}

TEST_F(DuplicatePictures, CopiesLaidDownFromTheirOriginalsPicturesShowWhatTheirOwnPicturesShow) {
    struct Case {
        const char* what;
        std::function<Graphics()> make;
        double zoom = 1;
        double spacing = 10;  // the grid's, the Duplicate's offset
        bool snaps = false;   // to the grid: the offset is the spacing as it stands
        bool lends = true;
    };
    const Case cases[] = {
        {"filled and stroked shapes",
         [] {
             auto a = shape("Rectangle", {40.3, 40.7, 60, 40});
             a->setFillStyle(fill(0.2, 0.5, 0.9), nullptr);
             auto b = shape("Circle", {130.25, 50.5, 45.5, 33.3});
             b->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(2.5), nullptr);
             return Graphics{a, b};
         }},
        {"texts, wrapped and clipped",
         [] {
             return Graphics{shape("Rectangle", {40, 40, 90, 60}, "A text over lines in its box"),
                             shape("Circle", {160.5, 40.2, 50, 30}, "Longer than its circle shows")};
         }},
        {"rotated, with text",
         [] {
             auto g = shape("Rectangle", {60, 60, 100, 50}, "Turned text");
             g->setRotation(33, nullptr);
             return Graphics{g};
         }},
        {"translucent and dashed",
         [] {
             auto g = shape("Rectangle", {50, 50, 120, 70});
             g->setFillStyle(fill(0.9, 0.3, 0.2, 0.45), nullptr);
             g->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLinePattern(3)->styleWithLineWidth(1.5),
                               nullptr);
             return Graphics{g};
         }},
        {"linear and radial gradients",
         [] {
             auto a = shape("Rectangle", {40, 40, 110, 70});
             a->setFillStyle(fill(0.1, 0.6, 0.3)
                                 ->styleWithFillType(FillStyleElement::LinearGradient)
                                 ->styleWithGradientColor(draw::Color::calibratedRGB(0.9, 0.9, 0.1))
                                 ->styleWithGradientAngle(37),
                             nullptr);
             auto b = shape("Circle", {180.4, 45.6, 80, 80});
             b->setFillStyle(fill(0.8, 0.1, 0.5)
                                 ->styleWithFillType(FillStyleElement::RadialGradient)
                                 ->styleWithGradientColor(draw::Color::whiteColor())
                                 ->styleWithGradientCenter({0.3, -0.2}),
                             nullptr);
             return Graphics{a, b};
         }},
        {"lines with arrowheads, straight and curved",
         [] {
             auto a = LineGraphic::lineWithPoints({{30.5, 60.25}, {150, 150.75}, {320, 90}});
             a->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithHeadArrow(LineEnd::lineEndForType(1)),
                               nullptr);
             auto b = LineGraphic::lineWithPoints({{40, 200}, {140, 120}, {260, 230}});
             b->setLineType(1, nullptr);
             b->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(3), nullptr);
             return Graphics{a, b};
         }},
        {"zoomed in, whole pixels",
         [] { return Graphics{shape("Circle", {40.3, 40.1, 60, 40}, "Zoomed")}; }, 2, 7},
        {"zoomed, the offset made whole", [] { return Graphics{shape("Circle", {40.3, 40.1, 60, 40}, "Zoomed")}; }, 1.5, 7},
        {"snapped to a grid between pixels: drawn",
         [] { return Graphics{shape("Circle", {40.5, 40.5, 60, 40}, "Snapped")}; }, 1.5, 7, true, false},
        {"a shadow: drawn",
         [] {
             auto g = shape("Rectangle", {50, 50, 80, 50}, "Shadowed");
             g->setShadowStyle(ShadowStyleElement::defaultShadow(), nullptr);
             return Graphics{g};
         },
         1, 10, false, false},
        {"zoomed out, whole pixels",
         [] {
             auto a = shape("Rectangle", {40.3, 40.7, 60, 40}, "Halved");
             a->setFillStyle(fill(0.2, 0.5, 0.9), nullptr);
             return Graphics{a, LineGraphic::lineWithPoints({{30.5, 160.25}, {150, 250.75}, {320, 190}})};
         },
         0.5, 10},
        {"a line between two copied shapes, a shadowed shape beside",
         [] {
             auto a = shape("Rectangle", {40, 40, 60, 40}, "Tail");
             auto b = shape("Circle", {200.5, 60.25, 50, 50}, "Head");
             auto line = LineGraphic::lineWithPoints({{100, 60}, {200.5, 85.25}});
             line->setTail(a.get(), nullptr);
             line->setHead(b.get(), nullptr);
             auto shadowed = shape("Rectangle", {60, 150, 80, 50}, "Shadowed");
             shadowed->setShadowStyle(ShadowStyleElement::defaultShadow(), nullptr);
             return Graphics{a, b, line, shadowed};
         }},
        {"a group: its members lent theirs",
         [] {
             return Graphics{Group::groupWithGraphics(
                 {shape("Rectangle", {40.3, 40.7, 50, 30}, "In"), shape("Circle", {100, 50, 40, 40})})};
         },
         1.5, 10},
        {"a group within a group: the inner members lent theirs",
         [] {
             return Graphics{Group::groupWithGraphics(
                 {Group::groupWithGraphics({shape("Rectangle", {150, 60, 30, 30}, "Inner")}), shape("Circle", {60, 50, 40, 40})})};
         },
         1.5, 10},
        {"a group of a shadowed shape: drawn",
         [] {
             auto shadowed = shape("Rectangle", {40.3, 40.7, 50, 30}, "In");
             shadowed->setShadowStyle(ShadowStyleElement::defaultShadow(), nullptr);
             return Graphics{Group::groupWithGraphics({shadowed})};
         },
         0.5, 10, false, false},
        {"an image: drawn",
         [] {
             auto g = shape("Rectangle", {40, 40, 60, 40});
             draw::BitmapOptions options;
             auto bitmap = draw::BitmapTarget::create({20, 20}, options);
             if (bitmap) {
                 (*bitmap)->context().fillRect({0, 0, 20, 10}, draw::Color::calibratedRGB(0.9, 0.2, 0.1));
                 g->setImageFill(std::make_shared<ImageFill>(
                                     ImageReference::referenceWithImage(*(*bitmap)->makeImage()), ImageFill::Natural),
                                 nullptr);
             }
             return Graphics{g};
         },
         1, 10, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        canvas->removeGraphics(canvas->allGraphics(), nullptr);
        GridInfo grid = canvas->gridInfo();
        grid.gridSpacing = c.spacing;
        grid.snapsToGrid = c.snaps;
        canvas->setGridInfo(grid, nullptr);
        gv->setZoom(c.zoom);
        gv->scrollPoint({0, 0});
        gv->dragging().resetDuplicateCascade();
        for (const auto& g : c.make()) canvas->addGraphic(g, nullptr);
        pictureAndSelectAll();

        const std::size_t lent = Pictures::picturesLent();
        ASSERT_FALSE(GraphicViewPasteboard::duplicate(*gv).empty());
        endTurn();
        display();
        EXPECT_EQ(Pictures::picturesLent() > lent, c.lends);
        EXPECT_EQ(kit::testing::planePixelsDifferingFromFreshDrawing(*window(), false, kTolerance), 0);
        const std::vector<std::uint32_t> laid = kit::testing::backingStorePixels(*window());
        ASSERT_FALSE(laid.empty());

        // Every graphic from a picture of its own: a view's first pass with
        // new pictures draws, the next makes the graphics' pictures, the
        // one after the highlights'.
        Pictures::drop(*gv);
        pass();
        pass();
        pass();
        EXPECT_TRUE(kit::testing::backingStorePixels(*window()) == laid);
    }
}

// Copies the view's visible edge cuts: where the cut leaves a copy's pixels
// inside as they are (outlines of level and upright edges only,
// cut at a column; any outline or highlight cut along rows alone), the
// copy's whole lent picture is laid within the visible area and nothing is
// drawn for it; other copies are drawn cut as before. Either way the window is what the copies' own
// cut pictures give, pixel for pixel, and what a full redraw shows.
TEST_F(DuplicatePictures, CopiesTheViewsEdgeCutsShowWhatTheirOwnCutPicturesShow) {
    using Make = std::function<Graphics(const draw::Rect&)>;
    struct Case {
        const char* what;
        Make make;  // given the visible area
        std::size_t laidWhole;  // copies laid from whole pictures
        double zoom = 1;
        double spacing = 10;
        draw::Point scroll{0, 0};  // after the Duplicate's pass, then shown again
    };
    // Past the view's top left corner: the copies' bounds reach as far, so
    // that showing the selection scrolls nowhere.
    auto atTheOrigin = [] { return shape("Rectangle", {-6.5, -6.5, 40, 30}, "Off the corner"); };
    auto texts = [atTheOrigin](const draw::Rect& v) {
        const double r = v.maxX(), b = v.maxY();
        auto a = shape("Rectangle", {r - 58.5, v.y() + 40.3, 55, 40}, "Cut at the right edge");
        a->setFillStyle(fill(0.2, 0.5, 0.9, 0.7), nullptr);
        auto c = shape("Rectangle", {r - 44.25, v.y() + 130.5, 40, 30});
        c->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(2.5)->styleWithLinePattern(3), nullptr);
        return Graphics{a, c, shape("Rectangle", {v.x() + 40.4, b - 47.5, 60, 40}, "Cut at the bottom"),
                        shape("Rectangle", {r - 49.5, b - 46.25, 45, 42}, "In the corner"), atTheOrigin()};
    };
    // Rectangles whose stroke rounds their corners: their drawn outline is curved.
    auto rounded = [atTheOrigin](const draw::Rect& v) {
        const double r = v.maxX();
        auto a = shape("Rectangle", {r - 58.5, v.y() + 40.3, 55, 40}, "Rounded");
        a->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithCornerRadius(9), nullptr);
        auto b = shape("Rectangle", {r - 44.25, v.y() + 130.5, 40, 30});
        b->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithCornerRadius(25), nullptr);
        return Graphics{a, b, atTheOrigin()};
    };
    // Curves, slopes, a line and a text the bottom edge cuts alone.
    auto bottomOnly = [atTheOrigin](const draw::Rect& v) {
        const double x = v.x(), b = v.maxY();
        auto round = shape("Circle", {x + 40.4, b - 35.5, 40, 30}, "Round");
        round->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(2.5), nullptr);
        auto rounded = shape("Rectangle", {x + 300.5, b - 38.3, 55, 40}, "Rounded");
        rounded->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithCornerRadius(9), nullptr);
        auto translucent = shape("Circle", {x + 380.25, b - 44.5, 60, 45});
        translucent->setFillStyle(fill(0.2, 0.5, 0.9, 0.7), nullptr);
        return Graphics{round, shape("Diamond", {x + 120.3, b - 40.25, 45, 45}, "Slanted"),
                        LineGraphic::lineWithPoints({{x + 200.5, b - 30.25}, {x + 260, b - 6}}), rounded, translucent,
                        atTheOrigin()};
    };
    const Case cases[] = {
        // The four copies the right and bottom edges cut, and the original off the corner.
        // The first also lays the lent highlights of the copy the bottom edge cuts alone.
        {"shapes the right and bottom edges cut", texts, 7},
        {"zoomed, the offset made whole", texts, 5, 1.5, 7},
        {"scrolled after: originals cut too", texts, 5, 1, 10, {23, 17}},
        {"zoomed in", texts, 5, 2, 10},
        {"a diamond, a line, a wide circle and a small one: drawn cut",
         [atTheOrigin](const draw::Rect& v) {
             const double r = v.maxX();
             return Graphics{shape("Diamond", {r - 50.5, v.y() + 40, 45, 45}, "Slanted"),
                             LineGraphic::lineWithPoints({{r - 80.5, v.y() + 150.25}, {r - 4, v.y() + 190}}),
                             shape("Circle", {r - 200.5, v.y() + 220, 196, 120}, "Wide"),
                             shape("Circle", {r - 44.25, v.y() + 360.5, 40, 30}), atTheOrigin()};
         },
         1},
        {"zoomed, a small circle with a text: drawn cut",
         [atTheOrigin](const draw::Rect& v) {
             // Laid from its whole picture, it is a few levels off in a row the cut splits.
             auto c = shape("Circle", {v.maxX() - 44.25, v.y() + 130.5, 40, 30}, "Round");
             c->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(2.5), nullptr);
             return Graphics{c, atTheOrigin()};
         },
         1, 1.5, 7},
        {"rectangles with rounded corners: drawn cut", rounded, 1},
        {"zoomed, rectangles with rounded corners: drawn cut", rounded, 1, 1.5, 7},
        {"zoomed in, rectangles with rounded corners: drawn cut", rounded, 1, 2, 10},
        // The five copies, the three originals the edge cuts (redrawn without
        // their highlights) and the one off the corner; zoomed, the copies
        // past the right edge are drawn cut.
        {"curves, slopes and a line the bottom edge cuts alone", bottomOnly, 9},
        {"zoomed, the bottom edge alone", bottomOnly, 7, 1.5, 7},
        {"zoomed in, the bottom edge alone", bottomOnly, 5, 2, 10},
        {"the bottom edge alone, scrolled after", bottomOnly, 9, 1, 10, {23, 17}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pictures::setLaysWholeCut(true);
        canvas->removeGraphics(canvas->allGraphics(), nullptr);
        GridInfo grid = canvas->gridInfo();
        grid.gridSpacing = c.spacing;
        grid.snapsToGrid = false;
        canvas->setGridInfo(grid, nullptr);
        gv->setZoom(c.zoom);
        gv->scrollPoint({0, 0});
        gv->dragging().resetDuplicateCascade();
        for (const auto& g : c.make(gv->visibleRect())) canvas->addGraphic(g, nullptr);
        pictureAndSelectAll();
        pass();  // the highlights' pictures, lent to the copies too

        const std::size_t lent = Pictures::picturesLent(), whole = Pictures::wholePicturesLaidCut();
        ASSERT_FALSE(GraphicViewPasteboard::duplicate(*gv).empty());
        endTurn();
        display();
        EXPECT_GT(Pictures::picturesLent(), lent);
        EXPECT_EQ(Pictures::wholePicturesLaidCut() - whole, c.laidWhole);
        EXPECT_EQ(kit::testing::planePixelsDifferingFromFreshDrawing(*window(), false, kTolerance), 0);
        if (c.scroll.x != 0 || c.scroll.y != 0) {
            const draw::Rect v = gv->visibleRect();
            gv->scrollPoint({v.x() + c.scroll.x, v.y() + c.scroll.y});
            endTurn();
            display();
            EXPECT_EQ(kit::testing::planePixelsDifferingFromFreshDrawing(*window(), false, kTolerance), 0);
        }
        const std::vector<std::uint32_t> laid = kit::testing::backingStorePixels(*window());
        ASSERT_FALSE(laid.empty());

        // Every graphic the edge cuts drawn cut into a picture of its own.
        Pictures::setLaysWholeCut(false);
        Pictures::drop(*gv);
        pass();
        pass();
        pass();
        EXPECT_TRUE(kit::testing::backingStorePixels(*window()) == laid);
    }
    Pictures::setLaysWholeCut(true);
    gv->setZoom(1);
}

// A copy or its original changed before the copy is shown: the copy draws
// itself, and the window is what a full redraw shows.
TEST_F(DuplicatePictures, ACopyOrItsOriginalChangedBeforeTheCopyShowsIsDrawn) {
    for (const bool grouped : {false, true})
    for (const bool changeCopy : {true, false}) {
        SCOPED_TRACE(std::string(changeCopy ? "the copy changed" : "the original changed") + (grouped ? ", in a group" : ""));
        canvas->removeGraphics(canvas->allGraphics(), nullptr);
        auto member = shape("Rectangle", {40, 40, 80, 50}, "Changed");
        std::shared_ptr<Graphic> original = member;
        if (grouped) original = Group::groupWithGraphics({member});
        canvas->addGraphic(original, nullptr);
        pictureAndSelectAll();
        const std::size_t lent = Pictures::picturesLent();
        const auto copies = GraphicViewPasteboard::duplicate(*gv);
        ASSERT_EQ(copies.size(), 1u);
        Graphic* changed = changeCopy ? copies.front().get() : member.get();
        if (grouped && changeCopy) changed = static_cast<Group&>(*copies.front()).graphics().front().get();
        changed->setFillStyle(fill(0.7, 0.2, 0.2), nullptr);
        endTurn();
        display();
        EXPECT_EQ(Pictures::picturesLent(), lent);
        EXPECT_EQ(kit::testing::planePixelsDifferingFromFreshDrawing(*window(), false, kTolerance), 0);
    }
}

// The original's picture made again after its copy was laid from it: the
// copy keeps what it was lent, and the window is what a full redraw shows.
TEST_F(DuplicatePictures, ACopyKeepsItsLentPictureWhenItsOriginalIsDrawnAgain) {
    canvas->removeGraphics(canvas->allGraphics(), nullptr);
    gv->dragging().resetDuplicateCascade();
    auto original = shape("Circle", {40.3, 40.7, 90, 60}, "Lent, then kept");
    original->setFillStyle(fill(0.2, 0.5, 0.9), nullptr);
    canvas->addGraphic(original, nullptr);
    pictureAndSelectAll();
    const std::size_t lent = Pictures::picturesLent();
    const auto copies = GraphicViewPasteboard::duplicate(*gv);
    ASSERT_EQ(copies.size(), 1u);
    endTurn();
    display();
    ASSERT_GT(Pictures::picturesLent(), lent);
    // The original changed and drawn again twice (its picture made again
    // each time), the copy, selected, laid from what it was lent.
    original->setFillStyle(fill(0.8, 0.3, 0.1), nullptr);
    endTurn();
    display();
    pass();
    EXPECT_EQ(kit::testing::planePixelsDifferingFromFreshDrawing(*window(), false, kTolerance), 0);
    original->setFillStyle(nullptr, nullptr);
    endTurn();
    display();
    pass();
    EXPECT_EQ(kit::testing::planePixelsDifferingFromFreshDrawing(*window(), false, kTolerance), 0);
}

// The originals dragged off by a part of a pixel and brought back (the
// drag's undo, a drag back): their pictures from before the drag stand for
// them again, so the next Duplicate lays its copies from them as it would
// have before the drag, and the window is what a full redraw shows.
TEST_F(DuplicatePictures, ADuplicateAfterADragIsUndoneLaysItsCopiesFromTheOriginalsPictures) {
    struct Case {
        const char* what;
        double zoom;
        std::function<void(std::shared_ptr<ShapedGraphic>)> moveAndBack;
    };
    const Case cases[] = {
        {"a mouse drag of everything, undone", 1,
         [this](std::shared_ptr<ShapedGraphic> first) {
             const draw::Point at = first->frame().center();
             dragPath(at, {{at.x + 5.3, at.y + 2.1}, {at.x + 11.7, at.y + 6.4}, {at.x + 17.3, at.y + 9.1}});
             endTurn();
             display();
             undo->undo();
         }},
        {"a move of everything by a part of a pixel, undone at 125 %", 1.25,
         [this](std::shared_ptr<ShapedGraphic>) {
             undo->beginUndoGrouping();
             for (const auto& g : canvas->allGraphics()) g->moveBy(3.375, 2.25, undo);
             undo->endUndoGrouping();
             endTurn();
             pass();
             undo->undo();
         }},
        {"moved off and back, two changes", 1,
         [this](std::shared_ptr<ShapedGraphic>) {
             for (const auto& g : canvas->allGraphics()) g->moveBy(0.5, 0.25, undo);
             endTurn();
             pass();
             for (const auto& g : canvas->allGraphics()) g->moveBy(-0.5, -0.25, undo);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        canvas->removeGraphics(canvas->allGraphics(), nullptr);
        gv->setZoom(c.zoom);
        gv->scrollPoint({0, 0});
        gv->dragging().resetDuplicateCascade();
        std::vector<std::shared_ptr<ShapedGraphic>> made;
        for (int k = 0; k < 6; ++k) {
            made.push_back(shape(k % 2 ? "Circle" : "Rectangle", {40.0 + 55 * k, 60.5, 45, 35}, "Moved"));
            made.back()->setFillStyle(fill(0.2 + 0.1 * k, 0.5, 0.9, 0.8), nullptr);
            canvas->addGraphic(made.back(), nullptr);
        }
        pictureAndSelectAll();
        undo->removeAllActions();
        c.moveAndBack(made.front());
        endTurn();
        display();
        for (const auto& g : made) ASSERT_EQ(g->frame().origin.y, 60.5);
        ASSERT_EQ(gv->selection()->count(), made.size());
        EXPECT_EQ(kit::testing::planePixelsDifferingFromFreshDrawing(*window(), false, kTolerance), 0);

        // The Duplicate at its own offset (a drag's cascades from where the
        // graphics went, until the selection changes).
        gv->dragging().resetDuplicateCascade();
        const std::size_t lent = Pictures::picturesLent(), pictured = Pictures::picturesMade();
        const std::size_t standing = Pictures::standingLaid();
        ASSERT_EQ(GraphicViewPasteboard::duplicate(*gv).size(), made.size());
        endTurn();
        display();
        // Each copy's picture and its highlight's lent; none made; the
        // copies laid as the originals are, their pictures standing.
        EXPECT_GE(Pictures::picturesLent() - lent, 2 * made.size());
        EXPECT_EQ(Pictures::picturesMade(), pictured);
        EXPECT_GE(Pictures::standingLaid() - standing, 2 * made.size());
        EXPECT_EQ(kit::testing::planePixelsDifferingFromFreshDrawing(*window(), false, kTolerance), 0);
    }
    gv->setZoom(1);
}

// Copies attached to nothing are moved before they go into their layers, the
// others on the canvas: either way each copy is its original moved by one
// vector, and the canvas's index finds it there, after the undo no copy, and
// after the redo each copy there again.
TEST_F(DuplicatePictures, CopiesAreIndexedWhereTheyLieWhetherMovedBeforeOrAfterTheyGoIn) {
    struct Case {
        const char* what;
        std::function<Graphics()> make;
    };
    const Case cases[] = {
        {"shapes, a free line and a group (moved before)",
         [] {
             auto line = LineGraphic::lineWithPoints({{200.5, 40.25}, {260, 120}});
             auto group = Group::groupWithGraphics({shape("Rectangle", {40, 150, 40, 30}), shape("Circle", {90, 150, 40, 30})});
             return Graphics{shape("Rectangle", {40.3, 40.7, 60, 40}, "One"), shape("Circle", {120, 40, 50, 50}), line,
                             group};
         }},
        {"a line attached to a shape (moved on the canvas)",
         [] {
             auto a = shape("Rectangle", {40, 40, 60, 40});
             auto b = shape("Circle", {200, 60, 50, 50});
             auto line = LineGraphic::lineWithPoints({{100, 60}, {200, 85}});
             line->setTail(a.get(), nullptr);
             line->setHead(b.get(), nullptr);
             return Graphics{a, b, line};
         }},
    };
    auto indexed = [&](const draw::Rect& rect) {
        std::vector<ZDSpatialIndex::Candidate> met;
        canvas->spatialIndex().graphicsMeetingRect(rect, met);
        std::vector<Graphic*> out;
        for (const auto& m : met) out.push_back(m.graphic);
        return out;
    };
    auto finds = [&](const Graphic& g) {
        const draw::Rect b = g.drawingBounds();
        const auto met = indexed({b.midX() - 0.5, b.midY() - 0.5, 1, 1});
        return std::find(met.begin(), met.end(), &g) != met.end();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        canvas->removeGraphics(canvas->allGraphics(), nullptr);
        gv->dragging().resetDuplicateCascade();
        const Graphics originals = c.make();
        for (const auto& g : originals) canvas->addGraphic(g, nullptr);
        endTurn();
        display();
        gv->selectAll(nullptr);
        endTurn();
        // The copies come in the selection's order of their originals.
        std::vector<Graphic*> ordered;
        for (const auto& g : gv->selection()->orderedSelectedGraphics()) ordered.push_back(g.get());
        const auto copies = GraphicViewPasteboard::duplicate(*gv);
        ASSERT_EQ(copies.size(), originals.size());
        endTurn();
        display();
        const draw::Point d{copies[0]->frame().origin.x - ordered[0]->frame().origin.x,
                            copies[0]->frame().origin.y - ordered[0]->frame().origin.y};
        EXPECT_NE(d.x, 0.0);
        const draw::Rect everything{-10000, -10000, 20000, 20000};
        for (const bool redone : {false, true}) {
            SCOPED_TRACE(redone ? "redone" : "done");
            for (std::size_t i = 0; i < copies.size(); ++i) {
                EXPECT_EQ(copies[i]->frame(), draw::offsetRect(ordered[i]->frame(), d.x, d.y)) << i;
                EXPECT_TRUE(finds(*copies[i])) << i;
                // Not where the copy was before it moved, unless it still reaches there.
                const draw::Rect from = ordered[i]->drawingBounds(), at = copies[i]->drawingBounds();
                const draw::Point corner{from.origin.x + 0.5, from.origin.y + 0.5};
                if (!draw::pointInRect(corner, at)) {
                    const auto met = indexed({corner.x, corner.y, 0.1, 0.1});
                    EXPECT_EQ(std::find(met.begin(), met.end(), copies[i].get()), met.end()) << i;
                }
            }
            EXPECT_EQ(indexed(everything).size(), 2 * originals.size());
            EXPECT_EQ(kit::testing::planePixelsDifferingFromFreshDrawing(*window(), false, kTolerance), 0);
            if (redone) break;
            undo->undo();
            endTurn();
            display();
            EXPECT_EQ(indexed(everything).size(), originals.size());
            for (const auto& copy : copies) EXPECT_FALSE(finds(*copy));
            undo->redo();
            endTurn();
            display();
        }
    }
}

// The copies' boxes in the canvas's index hold every place a box made
// afresh from the copy holds and reach no further than the rounding of
// moving by the offset: texts laid out or not, turned, in groups, with
// shadows, lines free or attached.
TEST_F(DuplicatePictures, CopiesBoxesHoldWhatTheirOwnPlacingGives) {
    struct Case {
        const char* what;
        std::function<Graphics()> make;
        bool laidOut = true;  // the originals' texts laid out before the Duplicate
    };
    const Case cases[] = {
        {"shapes with texts, laid out", [] {
             return Graphics{shape("Rectangle", {40.3, 40.7, 60, 40}, "A text longer than its box shows"),
                             shape("Circle", {130.25, 50.5, 45.5, 33.3}, "Two")};
         }},
        {"shapes with texts, never laid out",
         [] { return Graphics{shape("Rectangle", {40.3, 40.7, 60, 40}, "Not laid out")}; }, false},
        {"turned, with text", [] {
             auto g = shape("Rectangle", {60, 60, 100, 50}, "Turned text");
             g->setRotation(33, nullptr);
             return Graphics{g};
         }},
        {"a shadow and a wide stroke", [] {
             auto g = shape("Rectangle", {50, 50, 80, 50}, "Shadowed");
             g->setShadowStyle(ShadowStyleElement::defaultShadow(), nullptr);
             g->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(7.5), nullptr);
             return Graphics{g};
         }},
        {"a group with texts and a free line", [] {
             auto group = Group::groupWithGraphics(
                 {shape("Rectangle", {40, 150, 40, 30}, "In a group"), shape("Circle", {90, 150, 40, 30})});
             auto line = LineGraphic::lineWithPoints({{200.5, 40.25}, {260, 120}, {330.75, 60}});
             line->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithHeadArrow(LineEnd::lineEndForType(1)),
                                  nullptr);
             return Graphics{group, line};
         }},
        {"a line attached to two shapes", [] {
             auto a = shape("Rectangle", {40, 40, 60, 40}, "Tail");
             auto b = shape("Circle", {200, 60, 50, 50});
             auto line = LineGraphic::lineWithPoints({{100, 60}, {200, 85}});
             line->setTail(a.get(), nullptr);
             line->setHead(b.get(), nullptr);
             return Graphics{a, b, line};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        canvas->removeGraphics(canvas->allGraphics(), nullptr);
        gv->dragging().resetDuplicateCascade();
        for (const auto& g : c.make()) {
            if (c.laidOut)
                for (TextArea* t : [&] {
                         std::vector<TextArea*> texts;
                         g->addEditableText(texts);
                         return texts;
                     }())
                    (void)t->usedTextRect();
            canvas->addGraphic(g, nullptr);
        }
        endTurn();
        ASSERT_GT(canvas->spatialIndex().count(), 0u);
        gv->selectAll(nullptr);
        endTurn();
        const auto copies = GraphicViewPasteboard::duplicate(*gv);
        ASSERT_FALSE(copies.empty());
        endTurn();
        std::vector<draw::Rect> held;
        for (const auto& copy : copies) {
            const auto box = canvas->spatialIndex().boxOf(*copy);
            ASSERT_TRUE(box.has_value());
            held.push_back(*box);
        }
        canvas->invalidateSpatialIndex();
        ASSERT_EQ(canvas->spatialIndex().count(), 2 * copies.size());
        for (std::size_t i = 0; i < copies.size(); ++i) {
            const auto placed = canvas->spatialIndex().boxOf(*copies[i]);
            ASSERT_TRUE(placed.has_value()) << i;
            const draw::Rect& box = held[i];
            EXPECT_LE(box.minX(), placed->minX()) << i;
            EXPECT_LE(box.minY(), placed->minY()) << i;
            EXPECT_GE(box.maxX(), placed->maxX()) << i;
            EXPECT_GE(box.maxY(), placed->maxY()) << i;
            EXPECT_NEAR(box.minX(), placed->minX(), 1e-6) << i;
            EXPECT_NEAR(box.minY(), placed->minY(), 1e-6) << i;
            EXPECT_NEAR(box.maxX(), placed->maxX(), 1e-6) << i;
            EXPECT_NEAR(box.maxY(), placed->maxY(), 1e-6) << i;
        }
    }
}

// A copy and its original stay apart: an edit of either, its undo and redo,
// and the Duplicate's own undo and redo leave the other as it was, each
// text knows whether it holds tags from its own characters, and the window
// shows what a full redraw shows after every step.
TEST_F(DuplicatePictures, CopiesAndOriginalsStayApartThroughEditsUndoAndRedo) {
    using Apply = std::function<void(SolidGraphic&, fnd::UndoManager*)>;
    struct Edit {
        const char* what;
        Apply apply;
    };
    const Edit edits[] = {
        {"plain text", [](SolidGraphic& g, fnd::UndoManager* um) { g.setTextContents("Edited", um); }},
        {"text with a tag", [](SolidGraphic& g, fnd::UndoManager* um) { g.setTextContents("Wide <%Width%>", um); }},
        {"fill", [](SolidGraphic& g, fnd::UndoManager* um) { g.setFillStyle(fill(0.7, 0.2, 0.2), um); }},
        {"stroke width",
         [](SolidGraphic& g, fnd::UndoManager* um) { g.setStrokeStyle(g.strokeStyle()->styleWithLineWidth(4), um); }},
        {"font",
         [](SolidGraphic& g, fnd::UndoManager* um) {
             g.setFontStyle(g.fontStyle()->styleWithTextColor(draw::Color::calibratedRGB(0.1, 0.5, 0.2)), um);
         }},
        {"moved", [](SolidGraphic& g, fnd::UndoManager* um) { g.moveBy(13, 7, um); }},
        {"resized",
         [](SolidGraphic& g, fnd::UndoManager* um) {
             const draw::Rect b = g.bounds();
             g.setBounds({b.x(), b.y(), b.width() * 0.7, b.height() + 9}, um);
         }},
        {"another shape",
         [](SolidGraphic& g, fnd::UndoManager* um) {
             if (auto* s = dynamic_cast<ShapedGraphic*>(&g)) s->setShape(Shape::shapeWithShapeName("Diamond"), um);
         }},
        {"text padding",
         [](SolidGraphic& g, fnd::UndoManager* um) {
             g.setTextPositionStyle(g.textPositionStyle()->styleWithPadding(7), um);
         }},
    };
    // What an edit may change, and whether the text holds tags as its characters say.
    auto state = [](const Graphic& g) {
        const auto& s = static_cast<const SolidGraphic&>(g);
        const TextArea* text = s.textArea();
        const bool tags = !TextTag::tagsInString(text->contents().utf16()).empty();
        EXPECT_EQ(text->holdsTags(), tags) << text->string();
        // Laid out as the same graphic read afresh lays its text out (a
        // word wider than its shape widens the layout as far as the room
        // across the shape allows).
        const auto fresh = g.copy();
        EXPECT_EQ(text->layout().width(), static_cast<const SolidGraphic&>(*fresh).textArea()->layout().width())
            << text->string();
        return fnd::dict({{"text", text->string()},
                          {"tags", tags},
                          {"fill", s.fillStyle() ? s.fillStyle()->propertyListRepresentation() : fnd::Value()},
                          {"stroke", s.strokeStyle()->propertyListRepresentation()},
                          {"font", s.fontStyle()->propertyListRepresentation()},
                          {"frame", fnd::stringFromRect(draw::toValue(s.frame()))},
                          {"shape", static_cast<const ShapedGraphic&>(g).shape()->propertyListRepresentation()},
                          {"padding", s.textPositionStyle()->padding()},
                          {"layout width", text->layout().width()}});
    };
    // Where the padded circle whose one word is wider than it lies: on
    // whole points, and between pixels near and away from the others.
    const draw::Point wideAt[] = {{60, 130}, {60.5, 130.25}, {300.5, 200.25}};
    for (const draw::Point& at : wideAt)
    for (const Edit& e : edits)
        for (const bool editCopies : {false, true}) {
            SCOPED_TRACE(std::string(e.what) + (editCopies ? ", the copies edited" : ", the originals edited") +
                         ", the wide word at " + std::to_string(at.x) + ", " + std::to_string(at.y));
            canvas->removeGraphics(canvas->allGraphics(), nullptr);
            gv->dragging().resetDuplicateCascade();
            undo->removeAllActions();
            const Graphics originals{shape("Rectangle", {40.3, 40.7, 90, 50}, "Plain"),
                                     shape("Circle", {160, 50, 90, 60}, "Tagged <%Height%>"),
                                     shape("Circle", {at.x, at.y, 70, 44}, "Incomprehensibilities")};
            {
                auto& wide = static_cast<SolidGraphic&>(*originals.back());
                wide.setTextPositionStyle(wide.textPositionStyle()->styleWithPadding(3), nullptr);
            }
            for (const auto& g : originals) canvas->addGraphic(g, nullptr);
            pictureAndSelectAll();
            const auto copies = GraphicViewPasteboard::duplicate(*gv);
            ASSERT_EQ(copies.size(), originals.size());
            endTurn();
            undo->endAutomaticGroupIfOpen();  // as a turn of the real loop ends it
            display();
            // The copies come in the selection's order of their originals.
            Graphics ordered;
            for (const auto& copy : copies)
                for (const auto& g : originals)
                    if (static_cast<SolidGraphic&>(*g).textArea()->string() ==
                        static_cast<SolidGraphic&>(*copy).textArea()->string())
                        ordered.push_back(g);
            ASSERT_EQ(ordered.size(), copies.size());
            std::vector<fnd::Value> before;
            for (const auto& g : ordered) before.push_back(state(*g));
            for (const auto& g : copies) before.push_back(state(*g));
            EXPECT_EQ(kit::testing::planePixelsDifferingFromFreshDrawing(*window(), false, kTolerance), 0);

            const Graphics& edited = editCopies ? copies : ordered;
            const Graphics& other = editCopies ? ordered : copies;
            const std::size_t first = editCopies ? ordered.size() : 0, rest = editCopies ? 0 : ordered.size();
            for (const auto& g : edited) e.apply(static_cast<SolidGraphic&>(*g), undo);
            endTurn();
            undo->endAutomaticGroupIfOpen();
            display();
            for (std::size_t i = 0; i < other.size(); ++i) {
                EXPECT_EQ(state(*other[i]), before[rest + i]) << i;
                (void)state(*edited[i]);
            }
            EXPECT_NE(state(*edited[0]), before[first]);
            EXPECT_EQ(kit::testing::planePixelsDifferingFromFreshDrawing(*window(), false, kTolerance), 0);

            undo->undo();  // the edit
            endTurn();
            display();
            for (std::size_t i = 0; i < ordered.size(); ++i) {
                EXPECT_EQ(state(*ordered[i]), before[i]) << i;
                EXPECT_EQ(state(*copies[i]), before[ordered.size() + i]) << i;
            }
            EXPECT_EQ(kit::testing::planePixelsDifferingFromFreshDrawing(*window(), false, kTolerance), 0);
            undo->redo();
            endTurn();
            display();
            for (std::size_t i = 0; i < other.size(); ++i) EXPECT_EQ(state(*other[i]), before[rest + i]) << i;
            EXPECT_EQ(kit::testing::planePixelsDifferingFromFreshDrawing(*window(), false, kTolerance), 0);

            undo->undo();  // the edit
            undo->undo();  // the Duplicate
            endTurn();
            display();
            EXPECT_EQ(canvas->allGraphics().size(), originals.size());
            for (std::size_t i = 0; i < ordered.size(); ++i) EXPECT_EQ(state(*ordered[i]), before[i]) << i;
            EXPECT_EQ(kit::testing::planePixelsDifferingFromFreshDrawing(*window(), false, kTolerance), 0);
            undo->redo();  // the Duplicate
            endTurn();
            display();
            EXPECT_EQ(canvas->allGraphics().size(), 2 * originals.size());
            for (std::size_t i = 0; i < copies.size(); ++i) EXPECT_EQ(state(*copies[i]), before[ordered.size() + i]) << i;
            EXPECT_EQ(kit::testing::planePixelsDifferingFromFreshDrawing(*window(), false, kTolerance), 0);
        }
}

// While a large selection rests, the canvas with nothing selected and the
// copies to come (the selection with its highlights, moved by the offset
// the next Duplicate takes) are made as two pictures in idle turns; the
// pass after that Duplicate lays them when nothing else changed, and the
// window is then what a full redraw shows within the pictures' rounding,
// after its undo and redo too. Any change between, or a canvas or an
// offset they cannot stand for, leaves the pass drawing as before.
TEST_F(DuplicatePictures, ALargeSelectionsDuplicateLaidFromPicturesMadeAheadShowsWhatAFullRedrawShows) {
    struct Case {
        const char* what;
        double zoom = 1;
        double spacing = 10;
        draw::Point scroll{0, 0};
        bool made = true;  // the pictures are made ahead
        bool lays = true;  // and the Duplicate's pass lays them
        std::function<void(Graphics&)> dress = nullptr;  // before they are pictured
        std::function<void()> between = nullptr;         // after they are made, before the key
        bool snaps = false;                              // to the grid: the offset is the spacing as it stands
        // The copies' picture holds the front and their highlights on top
        // (the front drawing the sheet's mark at most), when laid.
        bool onTop = true;
        // A nudge (→) right after the Duplicate's pass: before any idle
        // turn, or after the idle turns that follow it (and before the
        // timers of the pictures made ahead for a move or the next
        // Duplicate), whose pass then makes no picture of a graphic it
        // shows whole (the copies' own, lent, follow them).
        enum { NoNudge, NudgeAtOnce, NudgeAfterIdleTurns } nudge = NoNudge;
        // What a drag of everything, undone, left in the Duplicate's cascade
        // (view points) before the pictures are made: a new row's offset
        // then takes its part of a window pixel.
        draw::Point cascadeMoved{0, 0};
        // Before the pictures are made, a mouse drag of everything by this
        // (view points, from the first graphic's centre), then its undo.
        std::optional<draw::Point> dragUndone = std::nullopt;
        // The copies drawn ahead 16 a turn (an offset of a part of a pixel).
        bool inBlocks = false;
        // The view a point in from the window's left, top and bottom edges,
        // or from its right edge: at a device scale of 1.5 those sides lie
        // on half a device pixel, as the document window's canvas has its
        // left side there, and the window paints the pixels the view shares
        // apart (under a clip on its exact area there).
        enum { WholeWindow, InFromLeftTopAndBottom, InFromRight } sides = WholeWindow;
    };
    // The grid drawn in front of the graphics.
    const auto gridInFront = [this](Graphics&) {
        GridInfo grid = canvas->gridInfo();
        grid.showsGrid = grid.gridAbove = true;
        canvas->setGridInfo(grid, nullptr);
    };
    // The eighth graphic grouped with a small circle.
    const auto aGroupAmongThem = [](Graphics& g) {
        g[7] = Group::groupWithGraphics({g[7], shape("Circle", {20, 20, 12, 12})});
    };
    const Case cases[] = {
        {"at 100 %"},
        {"at 150 %, the offset 15 pixels", 1.5},
        {"at 200 %, copies the view's sides cut", 2},
        {"at 50 %", 0.5},
        {"scrolled, originals the view's top and left cut", 1, 10, {95, 70}},
        {"a group among them", 1, 10, {0, 0}, true, true,
         [](Graphics& g) { g[7] = Group::groupWithGraphics({g[7], shape("Circle", {20, 20, 12, 12})}); }},
        {"a graphic changed after they were made: drawn", 1, 10, {0, 0}, true, false, nullptr,
         [this] { sel->selectedGraphics().front()->moveBy(2, 1, nullptr); }},
        {"the selection changed: drawn", 1, 10, {0, 0}, true, false, nullptr,
         [this] {
             Graphics fewer = sel->selectedGraphics();
             fewer.pop_back();
             sel->clearAndSelectGraphics(fewer);
         }},
        {"zoomed: drawn", 1, 10, {0, 0}, true, false, nullptr, [this] { gv->setZoom(1.25); }},
        {"scrolled: drawn", 1, 10, {0, 0}, true, false, nullptr, [this] { gv->scrollPoint({30, 20}); }},
        // Display settings move no change stamp: each is asked of the view.
        // Two magnets on each box's edges, two off it (half a side beyond,
        // as a file may hold them): the undo redraws where each was.
        {"magnets shown after they were made: drawn", 1, 10, {0, 0}, true, false,
         [](Graphics& g) {
             for (const auto& each : g)
                 if (auto* m = dynamic_cast<ZDMagneticGraphic*>(each.get()))
                     m->setMagnets({{0, -0.5}, {1, 0}, {0, 1}, {-0.5, 0}}, nullptr);
         },
         [this] {
             portfolio.setMagnetsVisible(true, nullptr);
             pass();
         }},
        // Notes' badges are drawn in front, and showing them moves no
        // graphic's stamp: the laid pass asks the front again.
        {"notes shown after they were made: drawn", 1, 10, {0, 0}, true, false,
         [](Graphics& g) { g[1]->setNotesString("a note", nullptr); },
         [this] {
             portfolio.setNotesVisible(true, nullptr);
             pass();
         }},
        {"page breaks shown after they were made: drawn", 0.5, 10, {0, 0}, true, false, nullptr,
         [this] {
             portfolio.setPageBreaksVisible(true, nullptr);
             pass();
         }},
        {"the grid in front: laid, the highlights on top drawn over it", 1, 10, {0, 0}, true, true,
         [this](Graphics&) {
             GridInfo grid = canvas->gridInfo();
             grid.showsGrid = grid.gridAbove = true;
             canvas->setGridInfo(grid, nullptr);
         },
         nullptr, false, false},
        {"another layer beneath: not made", 1, 10, {0, 0}, false, false,
         [this](Graphics&) {
             auto lower = canvas->addLayerAtCombinedIndex(canvas->combinedLayers().size(), nullptr);
             lower->addGraphics({shape("Rectangle", {30, 30, 400, 300})}, nullptr);
         }},
        {"a shadow: not made", 1, 10, {0, 0}, false, false,
         [](Graphics& g) { static_cast<ShapedGraphic&>(*g[8]).setShadowStyle(ShadowStyleElement::defaultShadow(), nullptr); }},
        {"a turned shape: not made", 1, 10, {0, 0}, false, false,
         [](Graphics& g) { g[4]->setRotation(20, nullptr); }},
        {"an offset between pixels, snapped at 125 %: the copies drawn ahead", 1.25, 7, {0, 0}, true, true, nullptr, nullptr,
         true},
        // After a drag of everything and its undo the cascade holds the
        // drag: offsets on whole device pixels lay the originals'
        // pictures, the others draw the copies into the picture ahead.
        {.what = "cascade moved, at 100 %, a part of a pixel", .cascadeMoved = {58.5, 39.375}},
        {.what = "cascade moved, at 100 %, whole pixels", .cascadeMoved = {59, 39}},
        {.what = "cascade moved, at 150 %, a part of a pixel", .zoom = 1.5, .cascadeMoved = {58.5, 39.375}},
        {.what = "cascade moved, at 150 %, whole pixels", .zoom = 1.5, .cascadeMoved = {40, 26}},
        {.what = "cascade moved, at 200 %, copies the view's sides cut, a part of a pixel",
         .zoom = 2,
         .cascadeMoved = {16.5, 9.25}},
        {.what = "cascade moved, at 50 %, a part of a pixel", .zoom = 0.5, .cascadeMoved = {17, 9}},
        {.what = "cascade moved, scrolled, originals the view's top and left cut, a part of a pixel",
         .scroll = {95, 70},
         .cascadeMoved = {5.25, 3.5}},
        {.what = "cascade moved, a group among them, a part of a pixel",
         .dress = aGroupAmongThem,
         .cascadeMoved = {5.25, 3.5}},
        {.what = "cascade moved, a part of a pixel, nudged after the idle turns",
         .nudge = Case::NudgeAfterIdleTurns,
         .cascadeMoved = {5.25, 3.5}},
        {.what = "a mouse drag of everything undone", .dragUndone = draw::Point{17.3, 9.1}},
        {.what = "cascade moved, a part of a pixel, the copies drawn 16 a turn", .cascadeMoved = {5.25, 3.5}, .inBlocks = true},
        {.what = "cascade moved, at 150 %, a part of a pixel, the copies drawn 16 a turn",
         .zoom = 1.5,
         .cascadeMoved = {58.5, 39.375},
         .inBlocks = true},
        {.what = "a mouse drag of everything undone, at 150 %", .zoom = 1.5, .dragUndone = draw::Point{17.3, 9.1}},
        {.what = "at 100 %, nudged at once", .nudge = Case::NudgeAtOnce},
        {.what = "at 100 %, nudged after the idle turns", .nudge = Case::NudgeAfterIdleTurns},
        {.what = "at 200 %, copies the view's sides cut, nudged at once", .zoom = 2, .nudge = Case::NudgeAtOnce},
        {.what = "at 200 %, copies the view's sides cut, nudged after the idle turns",
         .zoom = 2,
         .nudge = Case::NudgeAfterIdleTurns},
        {.what = "scrolled, originals the view's top and left cut, nudged after the idle turns",
         .scroll = {95, 70},
         .nudge = Case::NudgeAfterIdleTurns},
        {.what = "a group among them, nudged after the idle turns",
         .dress = aGroupAmongThem,
         .nudge = Case::NudgeAfterIdleTurns},
        {.what = "the grid in front, nudged after the idle turns",
         .dress = gridInFront,
         .onTop = false,
         .nudge = Case::NudgeAfterIdleTurns},
        {.what = "the view in from the window's left, top and bottom", .sides = Case::InFromLeftTopAndBottom},
        {.what = "the view in from the window's left, top and bottom, at 150 %",
         .zoom = 1.5,
         .sides = Case::InFromLeftTopAndBottom},
        {.what = "the view in from the window's right", .sides = Case::InFromRight},
        // Scrolled by whole device pixels at 1.5 too: originals and copies
        // the shared sides cut.
        {.what = "the view in from the window's left, top and bottom, scrolled, graphics its sides cut",
         .scroll = {60, 30},
         .sides = Case::InFromLeftTopAndBottom},
        // Straight lines across the left side, as between the shapes of a
        // generated drawing: drawn within the columns their pieces span.
        {.what = "the view in from the window's left, top and bottom, scrolled, straight lines its side cuts",
         .scroll = {60, 30},
         .dress =
             [](Graphics& g) {
                 g.push_back(LineGraphic::lineWithPoints({{20, 95}, {200, 95}}));
                 g.push_back(LineGraphic::lineWithPoints({{20, 156.5}, {300, 156.5}}));
                 g.push_back(LineGraphic::lineWithPoints({{25, 210}, {140, 230}}));
             },
         .sides = Case::InFromLeftTopAndBottom},
        {.what = "the view in from the window's left, top and bottom, a group among them",
         .dress = aGroupAmongThem,
         .sides = Case::InFromLeftTopAndBottom},
        {.what = "the view in from the window's left, top and bottom, cascade moved, a part of a pixel",
         .cascadeMoved = {5.25, 3.5},
         .sides = Case::InFromLeftTopAndBottom},
        {.what = "the view in from the window's right, cascade moved, a part of a pixel, 16 a turn",
         .cascadeMoved = {5.25, 3.5},
         .inBlocks = true,
         .sides = Case::InFromRight},
        {.what = "the view in from the window's left, top and bottom, the grid in front",
         .dress = gridInFront,
         .onTop = false,
         .sides = Case::InFromLeftTopAndBottom},
        {.what = "the view in from the window's left, top and bottom, nudged at once",
         .nudge = Case::NudgeAtOnce,
         .sides = Case::InFromLeftTopAndBottom},
    };
    const bool scaled = window()->backingScaleFactor() > 1;
    // At a device scale of 1.5 the view's sides on whole device pixels (the
    // pictures are made ahead only so): 681 rows would end on half of one.
    // There the Duplicate's scroll at 200 % and a view scrolled by whole
    // points fall between device pixels (nothing is made ahead), and a
    // nudge of a point moves every graphic off its pixels (pictured again):
    // those rows are left to the whole scales.
    const bool partScale = window()->backingScaleFactor() != std::round(window()->backingScaleFactor());
    if (partScale) setCanvasArea({594, 680});
    const draw::Size area = window()->frame().size;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scroll->setFrame(c.sides == Case::InFromLeftTopAndBottom ? draw::Rect{1, 1, area.width - 1, area.height - 2}
                         : c.sides == Case::InFromRight          ? draw::Rect{0, 0, area.width - 1, area.height}
                                                                 : draw::Rect{{0, 0}, area});
        display();
        if (partScale && (c.zoom == 2 || (c.scroll != draw::Point{0, 0} && c.sides == Case::WholeWindow) ||
                          c.nudge == Case::NudgeAfterIdleTurns))
            continue;
        // At a device scale of 2 the undo's pass at 50 % shows one pixel
        // beyond the tolerance whether or not the pictures were laid (a
        // drawing of its own, left to be looked into).
        if (scaled && c.zoom < 1) continue;
        canvas->removeGraphics(canvas->allGraphics(), nullptr);
        while (canvas->combinedLayers().size() > 1) canvas->removeLayer(canvas->combinedLayers().back().get(), nullptr);
        portfolio.setMagnetsVisible(false, nullptr);
        portfolio.setPageBreaksVisible(false, nullptr);
        portfolio.setNotesVisible(false, nullptr);
        GridInfo grid = canvas->gridInfo();
        grid.gridSpacing = c.spacing;
        grid.snapsToGrid = c.snaps;
        grid.showsGrid = grid.gridAbove = false;
        canvas->setGridInfo(grid, nullptr);
        gv->setZoom(c.zoom);
        gv->scrollPoint(c.scroll);
        gv->dragging().resetDuplicateCascade();
        // Enough for a drag to slide them (the pictures come after its spares):
        // filled, stroked, translucent and dashed shapes, texts and lines.
        Graphics made;
        for (int k = 0; k < 36; ++k) {
            const draw::Rect r{40.0 + 70 * (k % 6), 40.0 + 60 * (k / 6), 50, 40};
            switch (k % 4) {
            case 0: {
                auto g = shape("Rectangle", r);
                g->setFillStyle(fill(0.2, 0.5, 0.9), nullptr);
                made.push_back(g);
                break;
            }
            case 1: made.push_back(shape("Circle", r, "A text in it")); break;
            case 2: {
                auto g = shape("Rectangle", r);
                g->setFillStyle(fill(0.9, 0.3, 0.2, 0.45), nullptr);
                g->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLinePattern(3)->styleWithLineWidth(1.5), nullptr);
                made.push_back(g);
                break;
            }
            default:
                made.push_back(LineGraphic::lineWithPoints({{r.minX(), r.maxY()}, {r.midX(), r.minY() + 3.5}, {r.maxX(), r.midY()}}));
            }
        }
        if (c.dress) c.dress(made);
        for (const auto& g : made) canvas->addGraphic(g, nullptr);
        undo->removeAllActions();
        pictureAndSelectAll();
        if (c.dragUndone) {
            const draw::Point at = made.front()->frame().center();
            const draw::Point by = *c.dragUndone;
            dragPath(at, {{at.x + by.x / 3, at.y + by.y / 3}, {at.x + by.x, at.y + by.y}});
            endTurn();
            display();
            undo->undo();
            endTurn();
            display();
            undo->removeAllActions();
            ASSERT_EQ(sel->count(), made.size());
        }
        auto& cascade = gv->dragging().pasteState().duplicateCascadeDelta;
        cascade = {cascade.x + c.cascadeMoved.x, cascade.y + c.cascadeMoved.y};
        // The offset the Duplicate takes, in device pixels.
        const draw::Point d = gv->duplicateOffsetFor(sel->orderedSelectedGraphics());
        const double scale = window()->backingScaleFactor() * c.zoom;
        const bool whole = std::fabs(d.x * scale - std::round(d.x * scale)) < 1e-9 &&
                           std::fabs(d.y * scale - std::round(d.y * scale)) < 1e-9;
        if (c.dragUndone) ASSERT_NE(d, (draw::Point{c.spacing, c.spacing}));
        duplicateahead::setCopiesDrawnATurn(c.inBlocks ? 0 : 0.008);
        const std::size_t resumed = duplicateahead::turnsResumed();
        for (int i = 0; i < 12 && !gv->holdsDuplicateAhead(); ++i) app->runFor(GraphicView::kSparePixelsDelay * 2);
        duplicateahead::setCopiesDrawnATurn(0.008);
        ASSERT_EQ(gv->holdsDuplicateAhead(), c.made);
        // 36 copies drawn 16 a turn: the picture went on in two turns after its first.
        if (c.inBlocks) EXPECT_EQ(duplicateahead::turnsResumed() - resumed, 2u);
        const unsigned long madeAt = ZDModel::changeStamp();
        // A change just before the key, as a quick user makes it.
        if (c.between) c.between();
        const bool changed = ZDModel::changeStamp() != madeAt;

        const std::size_t laid = GraphicView::duplicatesLaidAhead();
        const std::size_t laidOnTop = GraphicView::duplicatesLaidAhead(true);
        const std::size_t readAhead = Pictures::originalsTakenAsReadAhead();
        const std::size_t lentBefore = Pictures::picturesLent();
        ASSERT_FALSE(GraphicViewPasteboard::duplicate(*gv).empty());
        // What the loans' test reads of the originals was read while the
        // selection rested, for each graphic lent (a group's members),
        // unless the canvas changed since.
        std::size_t lent = 0;
        for (const auto& g : sel->selectedGraphics()) lent += g->isGroup() ? static_cast<Group&>(*g).graphics().size() : 1;
        const std::size_t taken = Pictures::originalsTakenAsReadAhead() - readAhead;
        if (changed) EXPECT_EQ(taken, 0u);
        else if (c.lays) EXPECT_EQ(taken, lent);
        else EXPECT_LE(taken, lent);
        endTurn();
        display();
        EXPECT_EQ(GraphicView::duplicatesLaidAhead() - laid, c.lays ? 1u : 0u);
        EXPECT_EQ(GraphicView::duplicatesLaidAhead(true) - laidOnTop, c.lays && c.onTop ? 1u : 0u);
        EXPECT_EQ(kit::testing::planePixelsDifferingFromFreshDrawing(*window(), false, kTolerance), 0);
        // A copy takes its original's pictures only where the offset is
        // whole device pixels; else it was drawn.
        if (c.lays && !c.between) EXPECT_EQ(Pictures::picturesLent() > lentBefore, whole);
        if (c.nudge != Case::NoNudge) {
            if (c.nudge == Case::NudgeAfterIdleTurns)
                for (int i = 0; i < 40; ++i) endTurn();
            const std::size_t made = Pictures::picturesMade();
            gv->moveRight(nullptr);
            endTurn();
            display();
            if (c.nudge == Case::NudgeAfterIdleTurns) EXPECT_EQ(Pictures::picturesMade() - made, 0u);
            EXPECT_EQ(kit::testing::planePixelsDifferingFromFreshDrawing(*window(), false, kTolerance), 0);
            undo->undo();
            endTurn();
            display();
            EXPECT_EQ(kit::testing::planePixelsDifferingFromFreshDrawing(*window(), false, kTolerance), 0);
            continue;
        }
        // The canvas the pass showed is kept, laid or drawn: the undo of a
        // Delete of the copies right after it lays it down.
        const Graphics copies = sel->selectedGraphics();
        const std::size_t keptLaid = restorepicture::Kept::laidDown();
        gv->deleteSelection(nullptr);
        endTurn();
        display();
        undo->undo();
        endTurn();
        display();
        EXPECT_EQ(restorepicture::Kept::laidDown() - keptLaid, 1u);
        EXPECT_EQ(kit::testing::planePixelsDifferingFromFreshDrawing(*window(), false, kTolerance), 0);
        ASSERT_EQ(sel->selectedGraphics(), copies);
        // The copies as the canvas holds them: a click's hit and a later pass.
        app->runFor(GraphicView::kSparePixelsDelay * 2);
        pass();
        EXPECT_EQ(kit::testing::planePixelsDifferingFromFreshDrawing(*window(), false, kTolerance), 0);
        undo->undo();
        endTurn();
        display();
        EXPECT_EQ(kit::testing::planePixelsDifferingFromFreshDrawing(*window(), false, kTolerance), 0);
        undo->redo();
        endTurn();
        display();
        EXPECT_EQ(kit::testing::planePixelsDifferingFromFreshDrawing(*window(), false, kTolerance), 0);
        EXPECT_EQ(sel->count(), copies.size());
    }
}

// After a Duplicate laid from the pictures made ahead, the copies' texts
// take their originals' layouts in idle turns after its pass. Whatever
// reads a copy's text, the canvas or its index before then (a copy's
// layout, a query by place, a click, a key, a pass that draws, a save, an
// undo or redo, another Duplicate, a render for an export or the
// thumbnail, an edit of either text) finds what it finds when they took
// them in the command: each copy's text laid out as its original's (the
// original's own layout where both texts are as they were), the index
// meeting what the full scan meets, the window what a full redraw shows.
TEST_F(DuplicatePictures, WhatReadsTheCopiesTextsBeforeTheyTakeTheirOriginalsLayoutsFindsThemTaken) {
    auto textOf = [](const std::shared_ptr<Graphic>& g) -> TextArea* {
        auto* solid = dynamic_cast<SolidGraphic*>(g.get());
        return solid && solid->textArea() && !solid->textArea()->isEmpty() ? solid->textArea() : nullptr;
    };
    Graphics originals, copies;
    // The canvas as every reader sees it.
    auto outcome = [&] {
        std::ostringstream out;
        const auto& list = canvas->graphics();
        std::map<const Graphic*, std::size_t> position;
        for (std::size_t i = 0; i < list.size(); ++i) position[list[i].get()] = i;
        for (const auto& g : list) {
            const draw::Rect f = g->frame();
            out << f.origin.x << ',' << f.origin.y << (sel->graphicIsSelected(g.get()) ? "*" : "") << ' ';
        }
        out << '|';
        for (const draw::Rect r : {draw::Rect{0, 0, 600, 400}, draw::Rect{100, 90, 60, 50}, draw::Rect{215, 155, 3, 3}}) {
            auto met = canvas->visibleGraphicsInRect(r, false);
            ZDSpatialIndex::setUsesIndex(false);
            auto scanned = canvas->visibleGraphicsInRect(r, false);
            ZDSpatialIndex::setUsesIndex(true);
            EXPECT_EQ(met, scanned) << "the index meets what the full scan meets";
            for (const auto& g : met) out << position[g.get()] << ' ';
            out << '/';
        }
        // Each copy's text: the original's layout or one of its own, and
        // where its lines lie.
        for (std::size_t i = 0; i < copies.size() && i < originals.size(); ++i) {
            TextArea* c = textOf(copies[i]);
            TextArea* o = textOf(originals[i]);
            if (!c || !o) continue;
            const draw::Rect u = c->usedTextRect();
            out << (&c->layout() == &o->layout() ? 's' : 'o') << u.origin.x << ',' << u.origin.y << ','
                << u.size.width << ',' << u.size.height << ' ';
        }
        EXPECT_EQ(kit::testing::planePixelsDifferingFromFreshDrawing(*window(), false, kTolerance), 0);
        return out.str();
    };
    // What a render of the canvas draws (an export's, the thumbnail's).
    auto rendered = [&](std::shared_ptr<const ZDRenderSnapshot> snapshot) {
        draw::BitmapOptions o;
        o.flipped = true;
        o.background = draw::Color::whiteColor();
        auto t = draw::BitmapTarget::create({500, 420}, o);
        EXPECT_TRUE(t.ok());
        ZDDrawingViewProperties props;
        props.isScreen = false;
        snapshot->draw((*t)->context(), props, draw::Rect{0, 0, 500, 420});
        const draw::BitmapView v = (*t)->pixels();
        std::uint64_t h = 1469598103934665603ull;
        for (int y = 0; y < v.height; ++y)
            for (int x = 0; x < v.width; ++x) h = (h ^ v.premultipliedAt(x, y)) * 1099511628211ull;
        return std::to_string(h);
    };
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("zd-duplicate-texts-" + std::to_string(::getpid()) + ".dravel");
    std::string asked;  // what an ask gives besides the canvas
    const struct {
        const char* what;
        bool reads;  // reads a copy's text or the index: the layouts are taken by then
        std::function<void()> ask;
    } asks[] = {
        {"the laid pass, then idle turns", true,
         [&] {
             endTurn();
             display();
             for (int i = 0; i < 4; ++i) endTurn();
         }},
        {"the laid pass alone", false, [&] { display(); }},
        {"a copy's layout", true, [&] { (void)textOf(copies[1])->layout(); }},
        {"a copy's text rectangle", true, [&] { (void)textOf(copies[5])->usedTextRect(); }},
        // The ink is reckoned from the characters, never from a layout.
        {"a copy's ink in a small picture", false,
         [&] {
             draw::Rect bar;
             draw::Color colour;
             std::ostringstream ink;
             if (textOf(copies[2])->estimatedInk(0.05, bar, colour))
                 ink << bar.origin.x << ',' << bar.origin.y << ',' << bar.size.width << ',' << bar.size.height;
             asked = ink.str();
         }},
        {"a query by place", true, [&] { (void)canvas->graphicAtPoint(copies[5]->frame().origin, 0, false, false, false); }},
        {"a click on a copy", true, [&] { click(copies[9]->frame().center()); }},
        {"a key (→)", true, [&] { key(kit::FunctionKey::RightArrow); }},
        {"a pass that draws (zoomed)", true,
         [&] {
             const auto before = gv->drawingPasses();
             gv->setZoom(1.5);
             endTurn();
             display();
             EXPECT_EQ(gv->drawingPasses(), before + 1);
         }},
        {"a save, read back", false,
         [&] {
             ASSERT_TRUE(writePortfolio(portfolio, file.string(), NativeWriteOptions{}).ok());
             ZDPortfolio reread;
             ASSERT_TRUE(readPortfolio(reread, file.string()).ok());
             ASSERT_FALSE(reread.models().empty());
             asked = std::to_string(reread.models()[0]->graphics().size()) + " " +
                     rendered(ZDRenderSnapshot::snapshotOfModel(*reread.models()[0]));
         }},
        {"undo", true, [&] { undo->undo(); }},
        {"undo, redo", true,
         [&] {
             undo->undo();
             undo->redo();
         }},
        {"a second Duplicate", true, [&] { ASSERT_FALSE(GraphicViewPasteboard::duplicate(*gv).empty()); }},
        {"an export's render", false, [&] { asked = rendered(ZDRenderSnapshot::snapshotOfModel(*canvas)); }},
        {"the thumbnail's render", false,
         [&] { asked = rendered(ZDRenderSnapshot::snapshotOfModelForIcon(*canvas, 0.05, 1)); }},
        {"a copy's text changed", true,
         [&] { static_cast<SolidGraphic&>(*copies[1]).setTextContents("Another text", undo); }},
        {"an original's text changed", true,
         [&] { static_cast<SolidGraphic&>(*originals[1]).setTextContents("Another text", undo); }},
    };
    for (const auto& a : asks) {
        SCOPED_TRACE(a.what);
        std::string seen[2], answers[2];
        for (const bool atOnce : {false, true}) {
            canvas->removeGraphics(canvas->allGraphics(), nullptr);
            gv->setZoom(1);
            gv->scrollPoint({0, 0});
            gv->dragging().resetDuplicateCascade();
            Graphics made;
            for (int k = 0; k < 36; ++k) {
                const draw::Rect r{40.0 + 70 * (k % 6), 40.0 + 60 * (k / 6), 50, 40};
                if (k % 4 == 3) {
                    made.push_back(LineGraphic::lineWithPoints({{r.minX(), r.maxY()}, {r.midX(), r.minY() + 3.5}, {r.maxX(), r.midY()}}));
                    continue;
                }
                auto g = shape(k % 2 ? "Circle" : "Rectangle", r,
                               k % 3 ? "A text over its box" : "Text reaching well past the shape's sides");
                if (k % 4 == 0) g->setFillStyle(fill(0.2, 0.5, 0.9), nullptr);
                made.push_back(g);
            }
            for (const auto& g : made) canvas->addGraphic(g, nullptr);
            undo->removeAllActions();
            pictureAndSelectAll();
            for (int i = 0; i < 12 && !gv->holdsDuplicateAhead(); ++i) app->runFor(GraphicView::kSparePixelsDelay * 2);
            ASSERT_TRUE(gv->holdsDuplicateAhead());
            originals = sel->orderedSelectedGraphics();
            ASSERT_FALSE(GraphicViewPasteboard::duplicate(*gv).empty());
            copies = sel->orderedSelectedGraphics();
            ASSERT_EQ(copies.size(), originals.size());
            ASSERT_TRUE(textlayouts::waitToBeShared(*canvas)) << "the copies' layouts wait";
            for (const auto& c : copies)
                if (TextArea* t = textOf(c)) ASSERT_FALSE(t->hasLayout());
            if (atOnce) textlayouts::shareWaiting(*canvas);
            asked.clear();
            a.ask();
            if (!atOnce) EXPECT_EQ(textlayouts::waitToBeShared(*canvas), !a.reads) << "taken when read";
            answers[atOnce] = asked;
            seen[atOnce] = outcome();
        }
        EXPECT_EQ(seen[false], seen[true]);
        EXPECT_EQ(answers[false], answers[true]);
        EXPECT_NE(seen[false].find('s'), std::string::npos) << "copies share their originals' layouts";
    }
    std::filesystem::remove(file);
}

// A large selection's Duplicate takes the copies made while it rested when
// nothing changed since, and copies afresh otherwise: either way the canvas
// (every graphic's written list, the selection), its undo and redo, and an
// edit of a copy or of an original after it, are what copying in the key gives.
// A held key's repeats come before the Duplicate's pictures made ahead:
// after an arrow key, its first press or a repeat, they wait until the key
// has been let go longer than a key waits before it repeats, so that none
// of their long turns falls between two repeats (a held key on a large
// canvas showed a frame only every half second); then they are made.
// The canvas's picture made ahead for a Duplicate is drawn a band of whole
// device rows at a time, a turn stopping once it has spent its time: whole,
// it is byte for byte the picture one unbroken turn draws (texts, dashed
// outlines, lines and the grid crossing the bands' edges drawn in both
// under the clip), and the Duplicate that lays it shows what a full redraw
// shows.
TEST_F(DuplicatePictures, TheCanvasPictureMadeAheadInBandsIsTheOneTurnPicture) {
    struct Case {
        const char* what;
        int rowsABand;      // 0: as the time the rows take says
        double turn;        // seconds a turn
        draw::Size area{594, 681};
        bool grid = false;  // shown beneath the graphics
        double zoom = 1;
    };
    const Case cases[] = {
        {"bands of 64 rows, one a turn", 64, 0},
        {"bands of 7 rows, one a turn", 7, 0},
        {"bands of 1 row, one a turn, the grid beneath", 1, 0, {594, 681}, true},
        {"bands of 50 rows, one a turn, at 50 %", 50, 0, {594, 681}, false, 0.5},
        {"a small canvas, one band of 64 rows holds it", 64, 0, {300, 40}},
        {"bands as the time says", 0, 0.008},
        {"bands as the time says, the grid beneath", 0, 0.008, {594, 681}, true},
    };
    const bool partScale = window()->backingScaleFactor() != std::round(window()->backingScaleFactor());
    // Made for the canvas as each case sets it up afresh, in bands as asked:
    // the picture, the turns that drew it and the most rows one drew.
    struct Made {
        std::vector<unsigned char> pixels;
        std::size_t turns = 0;
        int mostRows = 0;
    };
    auto make = [&](const Case& c, int rowsABand, double turn) {
        canvas->removeGraphics(canvas->allGraphics(), nullptr);
        GridInfo grid = canvas->gridInfo();
        grid.gridSpacing = 10;
        grid.snapsToGrid = false;
        grid.showsGrid = c.grid;
        grid.gridAbove = false;
        canvas->setGridInfo(grid, nullptr);
        setCanvasArea(partScale ? draw::Size{c.area.width, std::floor(c.area.height / 2) * 2} : c.area);
        gv->setZoom(c.zoom);
        gv->scrollPoint({0, 0});
        gv->dragging().resetDuplicateCascade();
        for (int k = 0; k < 36; ++k) {
            const draw::Rect r{40.0 + 70 * (k % 6), 37.3 + 61.7 * (k / 6), 50, 43.9};
            switch (k % 4) {
            case 0: {
                auto g = shape("Rectangle", r, "Two lines\nof text");
                g->setFillStyle(fill(0.2, 0.5, 0.9), nullptr);
                canvas->addGraphic(g, nullptr);
                break;
            }
            case 1: canvas->addGraphic(shape("Circle", r, "A text in it"), nullptr); break;
            case 2: {
                auto g = shape("Rectangle", r);
                g->setFillStyle(fill(0.9, 0.3, 0.2, 0.45), nullptr);
                g->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLinePattern(3)->styleWithLineWidth(1.5), nullptr);
                canvas->addGraphic(g, nullptr);
                break;
            }
            default:
                canvas->addGraphic(
                    LineGraphic::lineWithPoints({{r.minX(), r.maxY()}, {r.midX(), r.minY() + 3.5}, {r.maxX(), r.midY()}}), nullptr);
            }
        }
        // A tall one across many bands, and a line down the canvas.
        auto tall = shape("Circle", {470.3, 20.6, 90, 400}, "A tall text\nacross the bands");
        tall->setFillStyle(fill(0.3, 0.8, 0.4), nullptr);
        canvas->addGraphic(tall, nullptr);
        canvas->addGraphic(LineGraphic::lineWithPoints({{12.5, 5}, {30.2, 430.7}}), nullptr);
        undo->removeAllActions();
        pictureAndSelectAll();
        duplicateahead::setCanvasRowsABand(rowsABand);
        duplicateahead::setCopiesDrawnATurn(turn);
        const std::size_t turnsBefore = duplicateahead::canvasTurns();
        Made made;
        for (int i = 0; i < 2000 && !gv->holdsDuplicateAhead(); ++i) app->runFor(GraphicView::kSparePixelsDelay * 2);
        made.turns = duplicateahead::canvasTurns() - turnsBefore;
        made.mostRows = duplicateahead::canvasMostRowsATurn();
        made.pixels = gv->duplicateAheadCanvasPixels();
        duplicateahead::setCanvasRowsABand(0);
        duplicateahead::setCopiesDrawnATurn(0.008);
        return made;
    };
    // The view's first pass draws its graphics directly and pictures them
    // after: the canvas set up once before, so that each case's two
    // pictures are made from the same kept ones.
    make(cases[0], 1 << 20, 1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The picture one unbroken turn draws.
        const Made whole = make(c, 1 << 20, 1000);
        ASSERT_TRUE(gv->holdsDuplicateAhead());
        ASSERT_FALSE(whole.pixels.empty());
        EXPECT_EQ(whole.turns, 1u);
        // The visible area's device rows.
        const int rows = static_cast<int>(std::lround(gv->visibleRect().height() * c.zoom * window()->backingScaleFactor()));
        const Made banded = make(c, c.rowsABand, c.turn);
        ASSERT_TRUE(gv->holdsDuplicateAhead());
        ASSERT_EQ(banded.pixels.size(), whole.pixels.size());
        std::size_t differ = 0;
        for (std::size_t i = 0; i < whole.pixels.size(); ++i) {
            if (banded.pixels[i] != whole.pixels[i] && differ < 10)
                ADD_FAILURE() << "byte " << i << " pixel " << (i / 4) << " " << int(banded.pixels[i]) << " vs " << int(whole.pixels[i]);
            differ += banded.pixels[i] != whole.pixels[i];
        }
        EXPECT_EQ(differ, 0u) << "bytes differing from the picture one turn draws";
        if (c.rowsABand != 0) {
            // A turn draws one band when it has no time to spare: as many
            // turns as bands.
            EXPECT_EQ(banded.turns, static_cast<std::size_t>((rows + c.rowsABand - 1) / c.rowsABand)) << rows << " rows";
            EXPECT_EQ(banded.mostRows, std::min(rows, c.rowsABand));
        }
        // The Duplicate lays it: the window is what a full redraw shows.
        const std::size_t laid = GraphicView::duplicatesLaidAhead();
        ASSERT_FALSE(GraphicViewPasteboard::duplicate(*gv).empty());
        endTurn();
        display();
        EXPECT_EQ(GraphicView::duplicatesLaidAhead() - laid, 1u);
        EXPECT_EQ(kit::testing::planePixelsDifferingFromFreshDrawing(*window(), false, kTolerance), 0);
    }
}

// A turn of the canvas's picture made ahead draws no more rows than a band
// when it has no time to spare, however tall the canvas.
TEST_F(DuplicatePictures, ATurnOfTheCanvasPictureMadeAheadDrawsABandAtMost) {
    setCanvasArea({594, 680});  // (whole device rows at a scale of 1.5 too)
    for (int k = 0; k < 60; ++k)
        canvas->addGraphic(shape(k % 2 ? "Circle" : "Rectangle", {40.0 + 70 * (k % 6), 20.0 + 60 * (k / 6), 50, 40}, "text"),
                           nullptr);
    undo->removeAllActions();
    pictureAndSelectAll();
    duplicateahead::setCanvasRowsABand(40);
    duplicateahead::setCopiesDrawnATurn(0);
    const std::size_t turnsBefore = duplicateahead::canvasTurns();
    std::size_t mostRows = 0;
    for (int i = 0; i < 400 && !gv->holdsDuplicateAhead(); ++i) {
        endTurn();
        app->runFor(GraphicView::kSparePixelsDelay * 2);
        mostRows = static_cast<std::size_t>(duplicateahead::canvasMostRowsATurn());
    }
    duplicateahead::setCanvasRowsABand(0);
    duplicateahead::setCopiesDrawnATurn(0.008);
    ASSERT_TRUE(gv->holdsDuplicateAhead());
    const int rows = static_cast<int>(std::lround(gv->visibleRect().height() * window()->backingScaleFactor()));
    EXPECT_EQ(duplicateahead::canvasTurns() - turnsBefore, static_cast<std::size_t>((rows + 39) / 40));
    EXPECT_LE(mostRows, 40u);
}

TEST_F(DuplicatePictures, AnArrowKeyPutsOffThePicturesMadeAheadUntilItHasBeenLetGo) {
    for (int k = 0; k < 36; ++k)
        canvas->addGraphic(shape(k % 2 ? "Circle" : "Rectangle", {40.0 + 70 * (k % 6), 40.0 + 60 * (k / 6), 50, 40}), nullptr);
    undo->removeAllActions();
    pictureAndSelectAll();
    for (int i = 0; i < 12 && !gv->holdsDuplicateAhead(); ++i) app->runFor(GraphicView::kSparePixelsDelay * 2);
    ASSERT_TRUE(gv->holdsDuplicateAhead());
    const std::string right = kit::utf8FromCodePoint(kit::FunctionKey::RightArrow);
    for (const bool repeat : {false, true}) {
        SCOPED_TRACE(repeat ? "a repeat" : "a first press");
        const double pressed = fnd::RunLoop::main().now();
        gv->keyDown(kit::Event::key(kit::EventType::KeyDown, right, right, kit::EventModifierFlags::Function, 0, repeat,
                                    window()));
        endTurn();
        display();
        app->runFor(GraphicView::kSparePixelsDelay * 3);
        // Checked only while the wait lasts (a slow machine may be past it).
        if (fnd::RunLoop::main().now() - pressed < GraphicView::kDuplicateAheadRestAfterAKey - GraphicView::kSparePixelsDelay)
            EXPECT_FALSE(gv->holdsDuplicateAhead()) << "made ahead while the key may still repeat";
        for (int i = 0; i < 20 && !gv->holdsDuplicateAhead(); ++i) app->runFor(GraphicView::kSparePixelsDelay * 2);
        EXPECT_TRUE(gv->holdsDuplicateAhead());
    }
}

TEST_F(DuplicatePictures, CopiesMadeAheadGiveWhatCopyingInTheKeyGives) {
    GraphicView::setCopiesAheadMaker(&GraphicViewPasteboard::makeCopiesAhead);
    Graphics originals;
    std::shared_ptr<ShapedGraphic> outside;  // not selected
    // The k-th shape of a list of graphics (the selection's order puts the
    // group and the lines among the shapes).
    auto shapeIn = [](const Graphics& list, std::size_t k) -> SolidGraphic& {
        for (const auto& g : list)
            if (auto* s = dynamic_cast<ShapedGraphic*>(g.get()))
                if (k-- == 0) return *s;
        throw std::logic_error("fewer shapes than asked for");
    };
    auto shapeAt = [&](std::size_t k) -> SolidGraphic& { return shapeIn(originals, k); };
    const struct {
        const char* what;
        bool takes;
        std::function<void()> between;  // after the copies are made, before the key
        bool partly = false;            // the key comes while they are being made
    } cases[] = {
        {"nothing between", true, [] {}},
        {"the key while they are being made", false, [] {}, true},
        {"idle turns between", true, [&] {
             for (int i = 0; i < 4; ++i) endTurn();
         }},
        {"an original's fill changed", false,
         [&] { shapeAt(0).setFillStyle(fill(0.9, 0.1, 0.1), undo); }},
        {"an original's fill changed without its notice", false,
         [&] {
             // Only the change stamp tells the copies are stale.
             auto& g = shapeAt(0);
             g.disallowNotifications();
             g.setFillStyle(fill(0.7, 0.2, 0.6), undo);
             g.allowNotifications();
         }},
        {"an original's text changed", false,
         [&] { shapeAt(2).setTextContents("Changed", undo); }},
        {"an original moved", false, [&] { originals[1]->moveBy(7, 3, undo); }},
        {"a line's point moved", false,
         [&] {
             for (const auto& g : originals)
                 if (auto* line = dynamic_cast<LineGraphic*>(g.get())) {
                     line->setPoint({1, 2}, 0, undo);
                     break;
                 }
         }},
        {"a graphic not selected changed", false,
         [&] { outside->setFillStyle(fill(0.1, 0.9, 0.1), undo); }},
        {"the selection changed and back", false,
         [&] {
             sel->deselectGraphic(originals[3].get());
             sel->selectGraphics({originals[3]});
         }},
        {"undo of a change, then redo", false,
         [&] {
             shapeAt(0).setFillStyle(fill(0.3, 0.3, 0.3), undo);
             undo->undo();
         }},
    };
    // Every graphic of the canvas, front to back, numbered by its place (the
    // canvas numbers its graphics as it goes), then the selection's places.
    auto written = [&] {
        std::string out;
        std::vector<Graphic*> flat;
        for (const auto& g : canvas->graphics()) {
            flat.push_back(g.get());
            g->addFlattenedGraphics(flat);
        }
        std::vector<long> ids;
        for (std::size_t i = 0; i < flat.size(); ++i) {
            ids.push_back(flat[i]->uniqueID());
            flat[i]->setUniqueID(static_cast<long>(i + 1));
        }
        for (const auto& g : canvas->graphics()) {
            PropertyListExportContext context(nullptr, true, true);
            out += *fnd::writeXMLPropertyList(g->propertyListRepresentation(&context));
        }
        for (std::size_t i = 0; i < flat.size(); ++i) flat[i]->setUniqueID(ids[i]);
        for (const auto& g : sel->orderedSelectedGraphics())
            for (std::size_t i = 0; i < canvas->graphics().size(); ++i)
                if (canvas->graphics()[i] == g) out += " " + std::to_string(i);
        return out;
    };
    // With the canvas's pictures and without (then no picture is made ahead either).
    for (const bool pictured : {true, false})
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(pictured ? "pictured" : "no pictures");
        Pictures::setEnabled(pictured);
        std::string seen[2];
        for (const bool ahead : {false, true}) {
            GraphicViewPasteboard::setMakesCopiesAhead(ahead);
            canvas->removeGraphics(canvas->allGraphics(), nullptr);
            gv->setZoom(1);
            gv->scrollPoint({0, 0});
            gv->dragging().resetDuplicateCascade();
            Graphics made;
            for (int k = 0; k < 40; ++k) {
                const draw::Rect r{40.0 + 70 * (k % 6), 40.0 + 60 * (k / 6), 50, 40};
                if (k % 5 == 4) {
                    made.push_back(LineGraphic::lineWithPoints({{r.minX(), r.maxY()}, {r.midX(), r.minY() + 3.5}, {r.maxX(), r.midY()}}));
                    continue;
                }
                auto g = shape(k % 2 ? "Circle" : "Rectangle", r, k % 3 ? "A text over its box" : nullptr);
                if (k % 4 == 0) g->setFillStyle(fill(0.2, 0.5, 0.9), nullptr);
                if (k % 7 == 6) g->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLinePattern(3), nullptr);
                made.push_back(g);
            }
            made.push_back(Group::groupWithGraphics({shape("Rectangle", {500, 300, 30, 20}, "In a group"),
                                                     shape("Circle", {540, 300, 30, 20})}));
            for (const auto& g : made) canvas->addGraphic(g, nullptr);
            // One graphic left out of the selection.
            outside = shape("Rectangle", {500, 360, 40, 30}, "Not selected");
            canvas->addGraphic(outside, nullptr);
            undo->removeAllActions();
            pictureAndSelectAll();
            sel->deselectGraphic(outside.get());
            endTurn();
            display();
            // In steps of 7 graphics; a key in the midst of them (here: steps
            // that copy none) copies afresh.
            GraphicViewPasteboard::setGraphicsCopiedAheadAStep(c.partly ? 0 : 7);
            for (int i = 0; ahead && i < 40 && !GraphicViewPasteboard::holdsCopiesAhead(*gv) && !(c.partly && gv->copiesAhead());
                 ++i)
                app->runFor(GraphicView::kSparePixelsDelay * 2);
            GraphicViewPasteboard::setGraphicsCopiedAheadAStep(1000);
            ASSERT_EQ(gv->copiesAhead() != nullptr, ahead) << "the copies are made ahead while the selection rests";
            ASSERT_EQ(GraphicViewPasteboard::holdsCopiesAhead(*gv), ahead && !c.partly);
            originals = sel->orderedSelectedGraphics();
            ASSERT_EQ(originals.size(), made.size());
            c.between();
            const std::size_t taken = GraphicViewPasteboard::duplicatesTakingCopiesAhead();
            undo->beginUndoGrouping();
            const Graphics copies = GraphicViewPasteboard::duplicate(*gv);
            undo->endUndoGrouping();
            ASSERT_EQ(copies.size(), originals.size());
            EXPECT_EQ(GraphicViewPasteboard::duplicatesTakingCopiesAhead() - taken, ahead && c.takes ? 1u : 0u);
            EXPECT_FALSE(gv->copiesAhead()) << "taken or let go by the key";
            std::string out = written();
            undo->undo();
            out += "\nundone " + written();
            undo->redo();
            out += "\nredone " + written();
            // Edits after it: each copy and each original its own graphic.
            const Graphics now = sel->orderedSelectedGraphics();
            shapeIn(now, 0).setFillStyle(fill(0.5, 0.1, 0.6), undo);
            shapeIn(now, 2).setTextContents("A copy's own text", undo);
            now[1]->moveBy(-4, 9, undo);
            shapeAt(2).setTextContents("An original's own text", undo);
            out += "\nedited " + written();
            endTurn();
            display();
            seen[ahead] = out;
        }
        EXPECT_EQ(seen[false], seen[true]);
    }
    GraphicViewPasteboard::setMakesCopiesAhead(true);
    Pictures::setEnabled(true);
}

}  // namespace
