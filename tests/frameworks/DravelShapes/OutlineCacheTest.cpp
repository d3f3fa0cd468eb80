#include "ModelTestSupport.h"

#include <functional>
#include <string>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/ZDAdjustableShapes.h"
#include "draw/Targets.h"

namespace {

// Leaves room around the graphic, which starts at (30, 20) and ends at (110, 80); whatever falls
// outside the bitmap is not compared.
constexpr int Width = 160, Height = 120;

std::unique_ptr<draw::BitmapTarget> bitmap() {
    draw::BitmapOptions o;
    o.scale = 1;
    o.flipped = true;
    o.background = draw::Color::whiteColor();
    auto t = draw::BitmapTarget::create({Width, Height}, o);
    EXPECT_TRUE(t.ok());
    return std::move(*t);
}

std::unique_ptr<draw::BitmapTarget> drawn(const Graphic& g) {
    auto t = bitmap();
    ZDDrawingViewProperties props;
    props.pixelsPerPoint = 1;
    g.drawWithViewSettings(t->context(), props);
    return t;
}

// Pixels differing by more than a level or two.
int differingPixels(const draw::BitmapTarget& a, const draw::BitmapTarget& b) {
    int n = 0;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            draw::Rgba8 p = a.pixelAt(x, y), q = b.pixelAt(x, y);
            // One channel that is off by 3 or more is enough, and a pixel counts once however many
            // of its channels differ.
            if (std::abs(p.r - q.r) > 2 || std::abs(p.g - q.g) > 2 || std::abs(p.b - q.b) > 2 ||
                std::abs(p.a - q.a) > 2)
                ++n;
        }
    return n;
}

std::shared_ptr<ShapedGraphic> makeGraphic(const std::string& shapeName) {
    auto g = ShapedGraphic::graphicWithShapeName(shapeName, {30, 20, 80, 60});
    g->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(1, 0.5, 0)), nullptr);
    g->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(3), nullptr);
    g->setTextContents("Wide label", nullptr);
    return g;
}

struct OutlineChange {
    const char* name;
    const char* shape;
    // Runs once on the drawn graphic and once on the fresh one, so it must give the same result
    // both times.
    std::function<void(ShapedGraphic&)> change;
};

}  // namespace

class OutlineCacheChange : public ::testing::TestWithParam<OutlineChange> {};

// A graphic drawn (so its outlines and text layout are kept), then changed,
// draws as a graphic made with that change from the start.
TEST_P(OutlineCacheChange, DrawsAsAFreshGraphic) {
    const OutlineChange& c = GetParam();
    auto used = makeGraphic(c.shape);
    // This draw fills what the graphic keeps; without it the next draw would be its first and
    // could not show anything stale.
    auto before = drawn(*used);
    c.change(*used);
    auto after = drawn(*used);
    auto fresh = makeGraphic(c.shape);
    c.change(*fresh);
    auto expected = drawn(*fresh);
    EXPECT_EQ(differingPixels(*after, *expected), 0) << c.name;
    // Guards against a change that leaves the picture as it was, for which the equality above
    // would prove nothing.
    EXPECT_GT(differingPixels(*before, *expected), 0) << c.name << ": the change shows";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, OutlineCacheChange,
    ::testing::Values(
        OutlineChange{"move", "Rectangle", [](ShapedGraphic& g) { g.moveBy(7, 5, nullptr); }},
        OutlineChange{"move by a fraction", "Circle", [](ShapedGraphic& g) { g.moveBy(0.5, -3.25, nullptr); }},
        OutlineChange{"resize", "Rectangle", [](ShapedGraphic& g) { g.setBounds({30, 20, 60, 70}, nullptr); }},
        OutlineChange{"rotation", "Rectangle", [](ShapedGraphic& g) { g.setRotation(30, nullptr); }},
        OutlineChange{"quarter turn", "RightTriangle", [](ShapedGraphic& g) { g.setRotation(90, nullptr); }},
        OutlineChange{"flip", "RightTriangle", [](ShapedGraphic& g) { g.setFlippedHorizontally(true, nullptr); }},
        OutlineChange{"shape", "Rectangle",
                      [](ShapedGraphic& g) { g.setShape(Shape::shapeWithShapeName("Circle"), g.bounds(), nullptr); }},
        OutlineChange{"corner radius", "Rectangle",
                      [](ShapedGraphic& g) { g.setStrokeStyle(g.strokeStyle()->styleWithCornerRadius(15), nullptr); }},
        OutlineChange{"line width", "Rectangle",
                      [](ShapedGraphic& g) { g.setStrokeStyle(g.strokeStyle()->styleWithLineWidth(8), nullptr); }},
        OutlineChange{"dashed stroke", "Circle",
                      [](ShapedGraphic& g) { g.setStrokeStyle(g.strokeStyle()->styleWithLinePattern(2), nullptr); }},
        OutlineChange{"adjust handle", "AdjustableStar",
                      [](ShapedGraphic& g) {
                          ASSERT_TRUE(g.moveAdjustableKnob(12, g.bounds().center() + draw::Point{0, -10}, nullptr));
                      }},
        OutlineChange{"move, then resize back", "Rectangle",
                      [](ShapedGraphic& g) {
                          g.moveBy(10, 0, nullptr);
                          g.setBounds({40, 20, 50, 60}, nullptr);
                      }},
        OutlineChange{"moves in a row, none drawn between", "Circle",
                      [](ShapedGraphic& g) {
                          g.moveBy(3, 2, nullptr);
                          g.moveBy(0.5, 0.25, nullptr);
                          g.moveBy(-1, 4, nullptr);
                      }},
        OutlineChange{"a move, a resize, a move", "Rectangle",
                      [](ShapedGraphic& g) {
                          g.moveBy(3, 2, nullptr);
                          g.setBounds({33, 22, 60, 70}, nullptr);
                          g.moveBy(2, 1, nullptr);
                      }},
        OutlineChange{"undo of a move", "Rectangle",
                      [](ShapedGraphic& g) {
                          fnd::UndoManager um;
                          g.moveBy(4, 4, &um);
                          um.undo();
                          g.setBounds({30, 20, 70, 60}, nullptr);
                      }}),
    [](const ::testing::TestParamInfo<OutlineChange>& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(OutlineCache, MoveKeepsTheTextLayoutAndResizeMakesItAgain) {
    auto g = makeGraphic("Rectangle");
    const draw::TextLayout* laidOut = &g->textArea()->layout();
    // Copied now, because the layout behind the pointer may be gone once the graphic is resized
    // below.
    draw::Size used = laidOut->usedSize();
    g->moveBy(25, -4, nullptr);
    EXPECT_EQ(&g->textArea()->layout(), laidOut) << "a move keeps the layout";
    g->setBounds(draw::offsetRect(g->bounds(), 1, 1), nullptr);
    EXPECT_EQ(&g->textArea()->layout(), laidOut) << "new bounds of the same size keep it";
    g->setBounds({30, 20, 30, 60}, nullptr);
    const draw::TextLayout& narrow = g->textArea()->layout();
    EXPECT_LT(narrow.width(), used.width + 1e-9) << "a narrower graphic lays the text out at its width";
    EXPECT_GT(narrow.usedSize().height, used.height) << "the label wraps in the narrower graphic";
}

namespace {

// A shape that counts the outlines it makes and lets the kept one be read.
struct CountingShape : ShapedGraphic {
    mutable int outlinesMade = 0;
    mutable int madeFromAMemo = 0;  // outlines made from what the snap kept of the last
    draw::BezierPath pathOfTypeOnPixels(int type, double lineWidth, const draw::PixelGrid* grid, double cornerRadius,
                                        bool defuzz, std::vector<std::size_t>* keptPlain = nullptr,
                                        SnappedOutlineMemo* memo = nullptr) const override {
        ++outlinesMade;
        if (memo && memo->valid) ++madeFromAMemo;
        return ShapedGraphic::pathOfTypeOnPixels(type, lineWidth, grid, cornerRadius, defuzz, keptPlain, memo);
    }
    using SolidGraphic::cachedPathOfType;
    using SolidGraphic::keepsSnappedOutlineMemo;
};

std::shared_ptr<CountingShape> countingShape(const std::string& shapeName, const draw::Rect& bounds, double rotation,
                                             double cornerRadius) {
    auto g = std::make_shared<CountingShape>();
    g->setShape(Shape::shapeWithShapeName(shapeName), bounds, nullptr);
    g->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(3)->styleWithCornerRadius(cornerRadius),
                      nullptr);
    if (rotation != 0) g->setRotation(rotation, nullptr);
    return g;
}

// The three outlines a draw asks for: the fill in canvas and in unrotated
// space, the stroke.
struct Outlines {
    draw::BezierPath fill, unrotatedFill, stroke;
};

Outlines outlinesOf(const CountingShape& g, const draw::Context& cx, bool defuzz, double radius) {
    const draw::PixelGrid grid = cx.pixelGrid();
    return {g.cachedPathOfType(1, 3, grid, 1, radius, defuzz), g.cachedPathOfType(1, 3, grid, 1, radius, defuzz, true),
            g.cachedPathOfType(2, 3, grid, 1, radius, defuzz)};
}

}  // namespace

// A long outline keeps what the snap made of it only from a move of some of
// its points in place (a point drag's step) until any other change: one only
// zoomed there and back, scrolled, refilled, stretched or moved whole, and a
// short one, keep nothing (a drawing of many long outlines would hold a copy
// of each after a zoom or an edit of them all); the undo or redo of a drag,
// a change of its stroke or of the grid drop what the drag kept. Every
// outline drawn is the one made afresh.
struct OutlineMemoChanges : UndoFixture {};

TEST_F(OutlineMemoChanges, ALongOutlineKeepsItsSnapOnlyThroughAPointMoveInPlace) {
    auto gridAt = [](double scale, double dx) {
        draw::PixelGrid grid;
        grid.toPixels = draw::AffineTransform::scaling(scale, scale);
        grid.toPixels.tx = dx;
        grid.pixelScale = scale;
        grid.deviceScale = scale;
        return grid;
    };
    const draw::PixelGrid one = gridAt(1, 0), two = gridAt(2, 0), scrolled = gridAt(1, 7);
    // d, z, s: drawn at 1, at 2, at 1 scrolled; f: its fill switched; b: its
    // frame stretched; m: a point moved in place (a drag's step); u, r: undo
    // and redo of the last change; w: its stroke widened; t: moved whole;
    // n: its notes changed (nothing of its outline: a memo goes at the next).
    struct Case {
        const char* name;
        const char* steps;
        int fromAMemo;  // outlines made from a memo, when long
        bool keeps;     // a memo held at the end, when long
        int made;       // outlines the draws made (-1: not counted)
    };
    const Case cases[] = {
        {"zoomed there and back, scrolled", "dzdsd", 0, false, 5},
        {"refilled and stretched, twice", "dfdbdfdbd", 0, false, -1},
        {"a point moved once", "dmd", 0, true, -1},
        {"a drag of two steps", "dmdmd", 1, true, -1},
        {"a drag of four steps", "dmdmdmdmd", 3, true, -1},
        {"a drag undone", "dmdmdud", 1, false, -1},
        {"a drag undone and redone", "dmdmdudrd", 1, false, -1},
        {"a drag's stroke widened", "dmdmdwd", 1, false, -1},
        {"a drag's stroke widened, then dragged on", "dmdmdwdmdmd", 2, true, -1},
        {"a drag zoomed", "dmdmdzd", 1, false, -1},
        {"a drag zoomed and dragged on", "dmdmzmzmz", 1, true, -1},
        {"a drag moved whole", "dmdmdtd", 1, false, -1},
        {"a drag refilled", "dmdmdfd", 1, false, -1},
        {"a drag's notes changed", "dmdmdnd", 1, false, -1},
        {"a drag's notes changed, then dragged on", "dmdmdndmdmd", 2, true, -1},
    };
    for (const int points : {200, 100, 20}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << points << " points, " << c.name);
            draw::BezierPath path;
            for (int i = 0; i < points; ++i) {
                const draw::Point p{100 + i * 6.3, 200 + (i % 2 ? 40.0 : 0.0)};
                if (i == 0) path.moveTo(p);
                else path.lineTo(p);
            }
            auto g = std::make_shared<CountingShape>();
            g->setShape(BezierShape::shapeWithPath(path, path.bounds()), path.bounds(), nullptr);
            g->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(3), nullptr);
            int drags = 0, made = 0;
            for (const char* step = c.steps; *step; ++step) {
                const draw::PixelGrid* grid = nullptr;
                switch (*step) {
                case 'd': grid = &one; break;
                case 'z': grid = &two; break;
                case 's': grid = &scrolled; break;
                case 'f':
                    g->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0.05 * double(step - c.steps), 0.5, 0.9)), &um);
                    break;
                case 'b': {
                    const draw::Rect b = g->bounds();
                    g->setBounds({b.x(), b.y(), b.width() * 1.01, b.height()}, &um);
                    break;
                }
                case 'm':
                    g->moveBezierKnobs({11 + 3 * (points / 2 + drags % 3)}, {1.5, 2.5 - drags}, &um);
                    ++drags;
                    break;
                case 'u': um.undo(); break;
                case 'r': um.redo(); break;
                case 'w': g->setStrokeStyle(g->strokeStyle()->styleWithLineWidth(g->strokeStyle()->lineWidth() + 1.5), &um); break;
                case 't': g->moveBy(3.25, -1, &um); break;
                case 'n': g->setNotesString("a note " + std::to_string(step - c.steps), &um); break;
                default: FAIL() << "no step " << *step;
                }
                if (!grid) {
                    endEvent();
                    if (*step != 'm' && *step != 'n') {
                        EXPECT_FALSE(g->keepsSnappedOutlineMemo()) << "dropped at step " << step - c.steps;
                    }
                    continue;
                }
                const double width = g->strokeStyle()->lineWidth();
                const int before = g->outlinesMade;
                const draw::BezierPath drawn = g->cachedPathOfType(1, width, *grid, grid->deviceScale, 0, true);
                made += g->outlinesMade - before;
                std::vector<std::size_t> keptPlain;
                const draw::BezierPath fresh = g->pathOfTypeOnPixels(1, width, grid, 0, true, &keptPlain);
                EXPECT_TRUE(drawn.elements() == fresh.elements()) << "drawn at step " << step - c.steps;
            }
            const bool long_ = points >= 64;
            EXPECT_EQ(g->madeFromAMemo, long_ ? c.fromAMemo : 0);
            EXPECT_EQ(g->keepsSnappedOutlineMemo(), long_ && c.keeps);
            if (c.made >= 0) EXPECT_EQ(made, c.made);
        }
    }
}

// The stroke's outline lent by a fill's outline snapped for the same width
// is, element for element and in its attributes, the outline made for the
// stroke: mitred and other joins, widths
// odd and even in device pixels, device scales 1, 1.5 and 2, and outlines
// whose sharp corners the snap turns.
TEST(OutlineCache, TheStrokesOutlineTakenFromTheFillsIsTheOneMadeForIt) {
    const char* kinds[] = {"Diamond", "Hexagon", "AdjustableStar", "Rectangle", "VerticalTriangle"};
    const draw::Rect places[] = {{30.3, 20.7, 17, 17}, {10.45, 5.2, 90.6, 70.35}};
    const double widths[] = {1, 3, 4.5};
    const double scales[] = {1, 1.5, 2};
    for (const char* kind : kinds)
        for (const draw::Rect& place : places)
            for (double width : widths)
                for (double scale : scales)
                    for (draw::LineJoinStyle join : {draw::LineJoinStyle::Miter, draw::LineJoinStyle::Round}) {
                        SCOPED_TRACE(::testing::Message() << kind << " at " << place.x() << "," << place.y() << ", width "
                                                          << width << ", scale " << scale << ", mitred "
                                                          << (join == draw::LineJoinStyle::Miter));
                        auto target = bitmap();
                        draw::Context& cx = target->context();
                        cx.scale(scale, scale);
                        const draw::PixelGrid grid = cx.pixelGrid();
                        auto g = countingShape(kind, place, 0, 0);
                        g->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithLineWidth(width)->styleWithLineJoin(join),
                                          nullptr);
                        g->cachedPathOfType(1, width, grid, scale, 0, true);
                        const int made = g->outlinesMade;
                        const draw::BezierPath stroke = g->cachedPathOfType(2, width, grid, scale, 0, true);
                        EXPECT_EQ(g->outlinesMade, made) << "the fill's outline, snapped, lent to the stroke";
                        std::vector<std::size_t> keptPlain;
                        const draw::BezierPath own = g->pathOfTypeOnPixels(2, width, &grid, 0, true, &keptPlain);
                        EXPECT_TRUE(stroke == own);
                        EXPECT_EQ(stroke.lineWidth(), own.lineWidth());
                        EXPECT_TRUE(stroke.lineJoinStyle() == own.lineJoinStyle());
                    }
}

// Outlines kept through moves are, element for element, the outlines made
// afresh where the graphic now lies: every kind, rotation, snapping and move,
// whether the kept one is moved or made again.
TEST(OutlineCache, AMovedOutlineIsTheOutlineMadeAtTheNewPlace) {
    const char* kinds[] = {"Rectangle", "Circle", "RoundedRectangle", "Diamond", "Hexagon", "Cloud", "AdjustableStar"};
    const draw::Rect places[] = {{30.3, 20.7, 17, 17}, {0, 0, 17.25, 9}, {1900.1, 1075.9, 80.7, 60.3}};
    const std::vector<draw::Point> moves[] = {
        {{1, 0}},        {{0, -1}},        {{0.5, -3.25}},   {{0.1, 0.2}},      {{1e-7, 3}},
        {{2.5, 0}},      {{1000.125, 0}},  {{-30.3, -20.7}}, {{1, 0}, {1, 0}}, {{0.1, 0}, {0.2, 0}, {-0.3, 1}},
        {{1, 1}, {-1, -1}}};
    const double rotations[] = {0, 30, 90};
    const double radii[] = {0, 4};
    auto target = bitmap();
    draw::Context& cx = target->context();
    cx.scale(0.046, 0.046);
    for (const char* kind : kinds)
        for (const draw::Rect& place : places)
            for (const auto& run : moves)
                for (double rotation : rotations)
                    for (double radius : radii)
                        for (bool defuzz : {true, false}) {
                            SCOPED_TRACE(::testing::Message() << kind << " at " << place.x() << "," << place.y()
                                                              << ", first move " << run[0].x << "," << run[0].y
                                                              << " of " << run.size() << ", rotation " << rotation
                                                              << ", radius " << radius << ", defuzz " << defuzz);
                            auto g = countingShape(kind, place, rotation, radius);
                            outlinesOf(*g, cx, defuzz, radius);
                            for (const draw::Point& d : run) g->moveBy(d.x, d.y, nullptr);
                            const Outlines kept = outlinesOf(*g, cx, defuzz, radius);
                            auto fresh = countingShape(kind, g->bounds(), rotation, radius);
                            ASSERT_TRUE(fresh->bounds() == g->bounds());
                            const Outlines made = outlinesOf(*fresh, cx, defuzz, radius);
                            EXPECT_TRUE(kept.fill == made.fill);
                            EXPECT_TRUE(kept.unrotatedFill == made.unrotatedFill);
                            EXPECT_TRUE(kept.stroke == made.stroke);
                        }
}

// A move of an unturned curved shape at an ordinary place moves its kept
// outlines instead of making them again; any other change still makes them.
TEST(OutlineCache, AMoveKeepsTheOutlinesOfCurvedShapes) {
    auto target = bitmap();
    draw::Context& cx = target->context();
    cx.scale(0.046, 0.046);
    struct Case {
        const char* kind;
        draw::Point move;
    };
    const Case cases[] = {{"Circle", {1, 0}}, {"Cloud", {0, 1}}, {"RoundedRectangle", {0.5, -3.25}},
                          {"Circle", {-1, -1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Its coordinates stay between 32 and 64 before and after the move.
        auto g = countingShape(c.kind, {40.3, 36.7, 17, 17}, 0, 0);
        outlinesOf(*g, cx, true, 0);
        const int made = g->outlinesMade;
        g->moveBy(c.move.x, c.move.y, nullptr);
        outlinesOf(*g, cx, true, 0);
        EXPECT_EQ(g->outlinesMade, made) << "moved, not made again";
        g->setBounds({g->bounds().x(), g->bounds().y(), 20, 17}, nullptr);
        outlinesOf(*g, cx, true, 0);
        EXPECT_EQ(g->outlinesMade, made + 2) << "a new size makes both again";
    }
}
