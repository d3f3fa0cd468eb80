// The canvas view's drawing pass: the view draws the graphics exactly as the
// model draws them, artboard layers on top, the grid by its thresholds, the
// ruler origin on screen units, the rubber band, and a graphic that cannot
// draw leaves the rest drawn. Redisplay covers only what changed.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "DravelShapes/ZDPreferredHandleSize.h"
#include "DravelShapes/DocumentReader.h"
#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDModelDrawing.h"
#include "DravelShapes/ZDPortfolio.h"
#include "canvas/GraphicView.h"
#include "tests/canvas/ViewBitmapSupport.h"
#include "draw/Context.h"
#include "draw/Targets.h"
#include "foundation/UserDefaults.h"
#include "kit/Application.h"
#include "kit/BusyInput.h"
#include "kit/SystemColors.h"
#include "support/CanvasHost.h"

namespace {

// Adjacent string literals are joined by the compiler, so ZD_SOURCE_DIR has to expand to a string
// literal, not to a variable.
const char* kSamplePath = ZD_SOURCE_DIR "/resources/samples/AllGraphics.dravel";

using canvastest::drawView;
using canvastest::whiteBitmap;

// Counts the pixels where at least one channel, alpha included, is off by more than the tolerance.
// A size mismatch is reported but doesn't stop the count, which then runs over the area both
// bitmaps share, so no pixel is read outside either one.
int differingPixels(const draw::BitmapTarget& a, const draw::BitmapTarget& b, int tolerance) {
    EXPECT_EQ(a.pixelWidth(), b.pixelWidth());
    EXPECT_EQ(a.pixelHeight(), b.pixelHeight());
    int n = 0;
    for (int y = 0; y < std::min(a.pixelHeight(), b.pixelHeight()); ++y)
        for (int x = 0; x < std::min(a.pixelWidth(), b.pixelWidth()); ++x) {
            draw::Rgba8 p = a.pixelAt(x, y), q = b.pixelAt(x, y);
            if (std::abs(p.r - q.r) > tolerance || std::abs(p.g - q.g) > tolerance || std::abs(p.b - q.b) > tolerance ||
                std::abs(p.a - q.a) > tolerance)
                ++n;
        }
    return n;
}

// Takes channels from 0 to 255 and allows 8 either way, so a green of 0.5, expected as 128, passes
// from 120 to 136. Alpha is not looked at.
bool isColour(draw::Rgba8 p, int r, int g, int b) {
    return std::abs(p.r - r) <= 8 && std::abs(p.g - g) <= 8 && std::abs(p.b - b) <= 8;
}

// The colour is given in components from 0 to 1, while isColour expects 0 to 255. The box is
// already in the layer when it is returned, so later changes to it act on a graphic of the model.
std::shared_ptr<Graphic> filledBox(ZDLayer& layer, const draw::Rect& frame, const draw::Color& colour) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", frame);
    g->setFillStyle(FillStyleElement::fillWithColor(colour), nullptr);
    layer.addGraphic(g, nullptr);
    return g;
}

TEST(GraphicViewDrawing, TheViewDrawsEveryKindOfGraphicAsTheModelDoes) {
    auto reader = DocumentReader::readDocumentAtPath(kSamplePath);
    ASSERT_TRUE(reader) << reader.error().message();
    // The model is reached through the portfolio of the reader's result, so that result has to
    // stay in scope as long as the reference is used.
    ZDModel& m = *(*reader)->portfolio()->models()[0];
    // The grid settings are changed in a copy and count only once they are set back. With the grid
    // off, no grid line of the view enters the pixel comparison.
    GridInfo grid = m.gridInfo();
    grid.showsGrid = false;
    m.setGridInfo(grid, nullptr);
    const draw::Rect canvas = m.finiteCanvasRect();
    // An empty canvas would leave no pixels to compare, and the count of zero differences would
    // then prove nothing.
    ASSERT_FALSE(canvas.isEmpty());
    for (double zoom : {1.0, 2.0, 0.5}) {
        SCOPED_TRACE(zoom);
        GraphicView view;
        view.setGraphModel(&m);
        view.setZoom(zoom);
        auto byView = drawView(view, canvas, zoom);
        // Two blank bitmaps would match as well, so the pass must first show that it drew at least
        // 28 graphics.
        EXPECT_GT(view.graphicsDrawnInLastPass(), 27u);

        auto byModel = whiteBitmap(canvas.size, zoom);
        draw::Context& cx = byModel->context();
        // Brings the canvas origin to the bitmap's corner. A canvas starting at x = -50 would
        // otherwise lose its first 50 points off the left edge.
        cx.translate(-canvas.origin.x, -canvas.origin.y);
        // Taken from the view after its zoom is set, so both drawings work from the same
        // properties and a difference can come only from the drawing itself.
        ZDDrawingViewProperties props = view.drawingProperties();
        drawModel(m, cx, props);
        // A channel may be off by one step for rounding, but not a single pixel may differ by
        // more.
        EXPECT_EQ(differingPixels(*byView, *byModel, 1), 0);
    }
}

TEST(GraphicViewDrawing, ArtboardLayersDrawAboveOrdinaryLayersWhateverTheirPlace) {
    auto mp = ZDModel::makeModel();
    ZDModel& m = *mp;
    auto front = m.layers().front();
    auto back = m.addLayerAtCombinedIndex(1, nullptr);  // behind the first
    filledBox(*front, {20, 20, 60, 60}, draw::Color::deviceRGB(0, 0, 1));
    // The boxes overlap from 40 to 80 in both directions, and the probe at (50, 50) lies in that
    // square, so its colour tells which layer was drawn last.
    filledBox(*back, {40, 40, 60, 60}, draw::Color::deviceRGB(1, 0, 0));
    GraphicView view;
    view.setGraphModel(&m);
    const draw::Rect r{0, 0, 120, 120};
    // Ordinary layers: the front layer's blue covers the overlap.
    EXPECT_TRUE(isColour(drawView(view, r, 1)->pixelAt(50, 50), 0, 0, 255));
    // The back layer made an artboard lies above it.
    m.convertLayerToArtboard(back.get(), true, nullptr);
    // The same view draws again without being given the model anew, so the changed layer order has
    // to be picked up on the next pass.
    EXPECT_TRUE(isColour(drawView(view, r, 1)->pixelAt(50, 50), 255, 0, 0));
}

TEST(GraphicViewDrawing, AGraphicWithAMissingImageLeavesTheRestDrawn) {
    auto mp = ZDModel::makeModel();
    ZDModel& m = *mp;
    auto& layer = *m.layers().front();
    auto broken = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 40, 40});
    // The image reference is default-constructed and given no image, which makes this the graphic
    // that cannot draw fully. It is added first, ahead of the two boxes that must still appear.
    std::static_pointer_cast<SolidGraphic>(broken)->setImageReference(std::make_shared<ImageReference>(), nullptr);
    layer.addGraphic(broken, nullptr);
    filledBox(layer, {60, 10, 40, 40}, draw::Color::deviceRGB(0, 0.5, 0));
    filledBox(layer, {10, 60, 40, 40}, draw::Color::deviceRGB(0, 0, 1));
    GraphicView view;
    view.setGraphModel(&m);
    auto out = drawView(view, {0, 0, 120, 120}, 1);
    // The probes are the centres of the two plain boxes: (80, 30) for the one at (60, 10) and (30,
    // 80) for the one at (10, 60), each 40 points wide and high.
    EXPECT_TRUE(isColour(out->pixelAt(80, 30), 0, 128, 0));
    EXPECT_TRUE(isColour(out->pixelAt(30, 80), 0, 0, 255));
    // The count takes in the graphic with the missing image: three were added and three are
    // counted.
    EXPECT_EQ(view.graphicsDrawnInLastPass(), 3u);
}

TEST(GraphicViewDrawing, GridThresholds) {
    struct Case {
        double spacing;
        // How many grid spacings lie between major lines. With a spacing of 10 and a value of 5
        // they are 50 points apart, or 12.5 pixels at zoom 0.25; 0 means there are none.
        int major;
        double zoom;
        bool minor, majorLines;
        // In points, the smaller of 1 and 1 / zoom: 0.25 at zoom 4, while at zoom 0.5 the 2 points
        // that make one pixel are cut to 1.
        double lineWidth;
    };
    // Device pixels apart: minor lines need 4, major lines likewise on their
    // own; lines are one device pixel but never wider than a point.
    const Case cases[] = {
        {10, 5, 1.0, true, true, 1.0},    // 10 px apart
        {10, 5, 0.25, false, true, 1.0},  // 2.5 px: only the major lines (12.5 px)
        {10, 5, 0.5, true, true, 1.0},    // width 1.0, not 2.0
        {10, 5, 4.0, true, true, 0.25},
        {10, 0, 0.25, false, false, 1.0}, // no major lines asked for
        {1, 3, 1.0, false, false, 1.0},   // 1 px and 3 px apart
        {4, 2, 1.0, true, true, 1.0},     // exactly 4 px
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.spacing << " x" << c.major << " at " << c.zoom);
        auto mp = ZDModel::makeModel();
        ZDModel& m = *mp;
        GridInfo g = m.gridInfo();
        g.showsGrid = true;
        g.gridSpacing = c.spacing;
        g.majorGridSpacing = c.major;
        m.setGridInfo(g, nullptr);
        GraphicView view;
        view.setGraphModel(&m);
        view.setZoom(c.zoom);
        // The decision can be asked for without drawing. It depends on both the model's spacing
        // and the view's zoom, so both are set before this call.
        GraphicView::GridLines lines = view.gridLines();
        EXPECT_EQ(lines.minor, c.minor);
        EXPECT_EQ(lines.major, c.majorLines);
        EXPECT_DOUBLE_EQ(lines.lineWidth, c.lineWidth);
    }
}

TEST(GraphicViewDrawing, GridLinesShowOnlyWhenTheCanvasShowsTheGridAndNotInPresentation) {
    auto mp = ZDModel::makeModel();
    ZDModel& m = *mp;
    GridInfo g = m.gridInfo();
    g.gridSpacing = 10;
    // With no major lines, a red pixel can only come from the ordinary lines, which lie 10 points
    // apart.
    g.majorGridSpacing = 0;
    g.gridColor = draw::Color::deviceRGB(1, 0, 0);
    m.setGridInfo(g, nullptr);
    GraphicView view;
    view.setGraphModel(&m);
    // The probes use row 25, halfway between the horizontal lines at 20 and 30, so what they hit
    // is a vertical line or nothing.
    const draw::Rect r{0, 0, 100, 100};
    // The line at x = 50 covers device column 50.
    EXPECT_TRUE(isColour(drawView(view, r, 1)->pixelAt(50, 25), 255, 255, 255));
    // Until here showsGrid has kept the value of a new model, and the white pixel above relies on
    // that being off.
    g.showsGrid = true;
    m.setGridInfo(g, nullptr);
    EXPECT_TRUE(isColour(drawView(view, r, 1)->pixelAt(50, 25), 255, 0, 0));
    // Column 55 lies midway between the lines at 50 and 60 and must stay white, which rules out a
    // filled area passing for a grid line.
    EXPECT_TRUE(isColour(drawView(view, r, 1)->pixelAt(55, 25), 255, 255, 255));
    // The model still asks for its grid; the view's presentation mode alone has to suppress it.
    view.setPresentationMode(true);
    EXPECT_TRUE(isColour(drawView(view, r, 1)->pixelAt(50, 25), 255, 255, 255));
}

TEST(GraphicViewDrawing, TheRulerOriginCrossHairSitsOnScreenUnits) {
    // At 200 % a screen unit is half a point: (10.3, 4.1) is drawn through (10.5, 4.0).
    ZDPortfolio portfolio;
    // The model is made inside a portfolio because showing the origin is a setting of the
    // portfolio, while the origin's position belongs to the model.
    auto m = portfolio.addModelAtIndex(0, nullptr);
    // At zoom 2 this is (20.6, 8.2) in device pixels, which rounds to (21, 8), that is (10.5, 4.0)
    // in points.
    m->setRulerOrigin({10.3, 4.1}, nullptr);
    portfolio.setOriginVisible(true, nullptr);
    GraphicView view;
    view.setGraphModel(m.get());
    view.setZoom(2);
    auto out = drawView(view, {0, 0, 40, 40}, 2);
    // The vertical line covers the one device column at x = 21, solid blue;
    // the horizontal line the row at y = 8.
    for (int x = 17; x < 26; ++x) EXPECT_EQ(isColour(out->pixelAt(x, 60), 0, 0, 255), x == 21) << x;
    // The neighbours are checked too: a line left at 8.2 would spill into row 9, and one two
    // pixels wide would colour a second row. Column 60 is well clear of the vertical line at 21.
    for (int y = 4; y < 12; ++y) EXPECT_EQ(isColour(out->pixelAt(60, y), 0, 0, 255), y == 8) << y;
    // Not shown, not drawn.
    portfolio.setOriginVisible(false, nullptr);
    auto none = drawView(view, {0, 0, 40, 40}, 2);
    // Column 20 is checked along with 21, so a line drawn at the unrounded 20.6 would be noticed
    // as well.
    EXPECT_TRUE(isColour(none->pixelAt(20, 60), 255, 255, 255));
    EXPECT_TRUE(isColour(none->pixelAt(21, 60), 255, 255, 255));
}

TEST(GraphicViewDrawing, BadgesShowWhereTheDocumentShowsThemAtTheirScreenSize) {
    ZDPortfolio portfolio;
    auto m = portfolio.addModelAtIndex(0, nullptr);
    auto linked = filledBox(*m->layers().front(), {40, 40, 60, 40}, draw::Color::whiteColor());
    linked->setLink(Link::linkWithURLString("https://example.org"), nullptr);
    // One box has both a link and a note, so the two settings alone decide which badges show. The
    // second box has neither and must stay bare under all settings.
    linked->setNotesString("a note", nullptr);
    auto plain = filledBox(*m->layers().front(), {40, 140, 60, 40}, draw::Color::whiteColor());
    GraphicView view;
    view.setGraphModel(m.get());
    struct Case {
        bool links, notes;
        double zoom;
    };
    const Case cases[] = {{false, false, 1}, {true, false, 1}, {false, true, 1}, {true, true, 1}, {true, true, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "links " << c.links << " notes " << c.notes << " zoom " << c.zoom);
        portfolio.setLinksVisible(c.links, nullptr);
        portfolio.setNotesVisible(c.notes, nullptr);
        view.setZoom(c.zoom);
        // In view units the badge shrinks as the zoom grows: 24 points wide at zoom 1, 6 at zoom
        // 4.
        const draw::Rect link = view.linkDrawingBoundsInView(*linked);
        // 24 window units at every zoom, about the top-right corner.
        EXPECT_NEAR(link.size.width * c.zoom, 24, 1e-9);
        // The right edge of the box is at 40 + 60 = 100. The tolerance of one window pixel leaves
        // room for placing the badge on whole pixels.
        EXPECT_NEAR(link.center().x, 100, 1 / c.zoom);
        const draw::Rect note = view.noteIndicatorBoundsInView(*linked);
        // Left of the action badge when both show, else in its place.
        EXPECT_DOUBLE_EQ(note.origin.x, c.links ? link.origin.x - link.size.width - 1 : link.origin.x);
        // What is drawn: the badge's blue only with links shown; nothing for the plain box.
        const draw::Rect area{20, 20, 120, 180};
        auto out = drawView(view, area, c.zoom);
        // Turns a view point into a bitmap pixel by taking off the area's origin before scaling.
        // At zoom 4 the corner (100, 40) becomes (320, 80).
        auto at = [&](draw::Point p) { return out->pixelAt(int((p.x - area.origin.x) * c.zoom), int((p.y - area.origin.y) * c.zoom)); };
        // A fifth of the way down on the badge's middle line, where the badge shows its blue
        // ground.
        const draw::Point badgeEdge{link.center().x, link.minY() + link.size.height * 0.2};
        // With only notes shown the note badge covers this same spot, so the blue also tells the
        // two badges apart.
        EXPECT_EQ(isColour(at(badgeEdge), 38, 115, 242), c.links);
        // Three window units left of the plain box's top-right corner and five above it: outside
        // the box, but inside the place a badge would take. At zoom 4 that is (99.25, 138.75).
        const draw::Point plainCorner{100 - 3 / c.zoom, 140 - 5 / c.zoom};
        EXPECT_TRUE(isColour(at(plainCorner), 255, 255, 255));
        // The invalidation rectangle takes the shown badges in.
        const draw::Rect raw = view.rawInvalidationRectForGraphic(*linked);
        EXPECT_EQ(draw::containsRect(raw, link), c.links || c.notes);  // a lone note badge takes its place
        if (c.notes) {
            EXPECT_TRUE(draw::containsRect(raw, note));
        }
        if (!c.links && !c.notes) {
            // With no badge shown the view adds nothing, so the rectangle equals the graphic's own
            // bounds exactly.
            EXPECT_EQ(raw, linked->invalidationBounds());
        }
    }
}

TEST(GraphicViewDrawing, ABadgeIsAPictureAtWholeWindowPixelsAndTheFlaggedActionShowsTheAlternateOne) {
    ZDPortfolio portfolio;
    auto m = portfolio.addModelAtIndex(0, nullptr);
    portfolio.setLinksVisible(true, nullptr);
    auto linked = filledBox(*m->layers().front(), {40, 40, 60, 40}, draw::Color::whiteColor());
    linked->setLink(Link::linkWithURLString("https://example.org"), nullptr);
    GraphicView view;
    view.setGraphModel(m.get());
    const double zoom = 4;
    view.setZoom(zoom);
    // The middle of the badge, 10 by 10 device pixels from its whole-pixel corner.
    auto middle = [&](double dx, unsigned flags) {
        linked->setFlags(flags);
        linked->setBounds({40 + dx, 40, 60, 40}, nullptr);
        const draw::Rect area{90, 30, 20, 20};
        auto out = drawView(view, area, zoom);
        // The badge is 24 pixels wide and centred on the box's corner, hence the 12. For dx = 0
        // the corner is 10 * 4 - 12 = 28; for dx = 0.2 it is 28.8, which floor brings back to 28.
        const double cornerX = std::floor(((100 + dx) - area.origin.x) * zoom - 12);
        const double cornerY = std::floor((40 - area.origin.y) * zoom - 12);
        std::vector<draw::Rgba8> block;
        // Pixels 7 to 16 of the 24 are read, so the badge's rim, where it blends with the box and
        // the paper, stays out of the block.
        for (int y = 7; y < 17; ++y)
            for (int x = 7; x < 17; ++x) block.push_back(out->pixelAt(int(cornerX) + x, int(cornerY) + y));
        return block;
    };
    // Compares exactly, without a tolerance. The length is taken from the first block, so both
    // must have the same size; here each holds 100 pixels.
    auto same = [](const std::vector<draw::Rgba8>& a, const std::vector<draw::Rgba8>& b) {
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b || a[i].a != b[i].a) return false;
        return true;
    };
    const auto atWhole = middle(0, 0);
    // Moved by a fraction of a window pixel, the badge lands on the same pixels.
    for (double dx : {0.05, 0.1, 0.2}) EXPECT_TRUE(same(middle(dx, 0), atWhole)) << dx;
    // The flagged graphic's badge is the alternate picture: white where the plain one is blue.
    const auto alternate = middle(0, 0x8);
    EXPECT_FALSE(same(alternate, atWhole));
    // The front of the block is pixel (7, 7) of the badge, compared at the same spot in both
    // pictures.
    EXPECT_TRUE(isColour(atWhole.front(), 38, 115, 242));
    EXPECT_TRUE(isColour(alternate.front(), 255, 255, 255));
}

// Adds two things to the shared canvas host: a switch the tests use to pretend that a script
// command is running, and a measure of how much of the view is waiting to be redrawn.
class GraphicViewRedisplayTest : public canvashost::CanvasHostTest {
protected:
    void SetUp() override {
        CanvasHostTest::SetUp();
        // The window tells whether a script command runs now.
        GraphicView::WindowServices services = gv->windowServices();
        // Only this service is replaced; the others are kept because the set is read, changed and
        // put back. The flag is read at each call, so a test can switch it at any time.
        services.scriptCommandRunning = [this] { return scriptCommandRunning; };
        gv->setWindowServices(services);
    }
    bool scriptCommandRunning = false;
    // Adds up the rectangles one by one, so overlapping parts count twice. The sum can be larger
    // than the area really covered but never smaller, which suits the upper limits it is tested
    // against.
    double dirtyArea() const {
        double a = 0;
        for (const auto& r : gv->dirtyRects()) a += r.size.width * r.size.height;
        return a;
    }
};

TEST_F(GraphicViewRedisplayTest, OneChangedGraphicRedrawsItsOldAndNewPlacesOnly) {
    ZDModel* m = canvas;
    std::vector<std::shared_ptr<Graphic>> boxes;
    // Six columns 80 apart and five rows 70 apart, so a redraw that spreads beyond one box has
    // many neighbours to run into.
    for (int i = 0; i < 30; ++i) boxes.push_back(canvashost::addBox(m, 20 + (i % 6) * 80, 20 + (i / 6) * 70));
    struct Case {
        const char* what;
        std::function<void(Graphic&)> change;
        std::size_t maxRects;
    };
    const Case cases[] = {
        {"fill", [](Graphic& g) { g.setFillStyle(FillStyleElement::fillWithColor(draw::Color::redColor()), nullptr); }, 2},
        {"move", [](Graphic& g) { g.moveBy(200, 0, nullptr); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what earlier changes left, so that the rectangles read below stem from this case
        // alone.
        gv->setNeedsDisplay(false);
        // Box 7 is in the second column and second row, at (100, 90).
        Graphic& g = *boxes[7];
        // Has to be asked before the change, since a moved graphic no longer knows its old place.
        const draw::Rect before = gv->invalidationRectForGraphic(g);
        c.change(g);
        const draw::Rect after = gv->invalidationRectForGraphic(g);
        ASSERT_TRUE(gv->needsDisplay());
        EXPECT_LE(gv->dirtyRects().size(), c.maxRects);
        // Nothing like the whole view: at most the two places (with margin).
        EXPECT_LE(dirtyArea(), 2.2 * (before.size.width * before.size.height + after.size.width * after.size.height));
        // The limit above would also hold for very large rectangles, so the dirty area is held
        // under a fifth of the view as well.
        EXPECT_LT(dirtyArea(), 0.2 * gv->bounds().size.width * gv->bounds().size.height);
    }
}

TEST_F(GraphicViewRedisplayTest, AnArrayChangedInOneAccumulationRedrawsItsUnion) {
    ZDModel* m = canvas;
    std::vector<std::shared_ptr<Graphic>> boxes;
    for (int i = 0; i < 4; ++i) boxes.push_back(canvashost::addBox(m, 20 + i * 60, 20));
    auto far = canvashost::addBox(m, 500, 500);
    gv->setNeedsDisplay(false);
    portfolio.setIsAccumulatingGraphicChanges(true);
    for (auto& b : boxes) b->setFillStyle(FillStyleElement::fillWithColor(draw::Color::blueColor()), nullptr);
    // The dirty rectangles are examined only after the accumulation has ended. Two at most are
    // allowed for four changed boxes, so they have to be joined rather than reported one by one.
    portfolio.setIsAccumulatingGraphicChanges(false);
    ASSERT_TRUE(gv->needsDisplay());
    EXPECT_LE(gv->dirtyRects().size(), 2u);
    std::vector<Graphic*> raw;
    for (auto& b : boxes) raw.push_back(b.get());
    const draw::Rect all = gv->invalidationRectForGraphics(raw);
    // A negative inset enlarges: the dirty rectangles may pass the union by one point on each
    // side, for rounding, and no more.
    for (const auto& r : gv->dirtyRects()) EXPECT_TRUE(draw::containsRect(draw::insetRect(all, -1, -1), r));
    for (const auto& r : gv->dirtyRects()) EXPECT_FALSE(draw::intersectsRect(r, far->frame()));
}

TEST_F(GraphicViewRedisplayTest, ASelectionChangeRedrawsTheOldAndNewHighlightsOnly) {
    ZDModel* m = canvas;
    auto a = canvashost::addBox(m, 20, 20);
    auto b = canvashost::addBox(m, 400, 300);
    auto c = canvashost::addBox(m, 200, 500);
    ZDSelection* sel = gv->selection();
    ASSERT_NE(sel, nullptr);
    // The strict test for what must be redrawn: a single dirty rectangle has to hold the graphic's
    // whole invalidation bounds.
    auto covered = [&](const Graphic& g) {
        for (const auto& d : gv->dirtyRects())
            if (draw::containsRect(d, g.invalidationBounds())) return true;
        return false;
    };
    // The strict test for what must be left alone: the slightest overlap with the frame counts.
    auto touched = [&](const Graphic& g) {
        for (const auto& d : gv->dirtyRects())
            if (draw::intersectsRect(d, g.frame())) return true;
        return false;
    };
    sel->clearAndSelectGraphic(a);
    // Cleared after the first selection, so what is dirty afterwards comes from the change from
    // one graphic to the other.
    gv->setNeedsDisplay(false);
    sel->clearAndSelectGraphic(b);
    EXPECT_TRUE(covered(*a));
    EXPECT_TRUE(covered(*b));
    EXPECT_FALSE(touched(*c));
    gv->setNeedsDisplay(false);
    sel->clearSelection();
    EXPECT_TRUE(covered(*b));
    // This graphic lost its highlight in the step before, so clearing the selection gives no
    // reason to redraw it.
    EXPECT_FALSE(touched(*a));
    EXPECT_FALSE(touched(*c));
}

TEST_F(GraphicViewRedisplayTest, AScriptThatGivesTheInterfaceTurnsIsFollowedInEachTurn) {
    ZDModel* m = canvas;
    auto box = canvashost::addBox(m, 40, 40);
    window()->makeKeyAndOrderFront(nullptr);
    // Lets a first display of the window happen now, so it isn't counted among the passes below.
    app->processEvents();
    scriptCommandRunning = true;
    {
        // Lives until the end of the inner block, so the busy state is over before the flag is
        // switched back.
        kit::BusyWork turns;
        const std::size_t start = gv->drawingPasses();
        box->moveBy(1, 0, nullptr);
        // The turn draws the canvas at once, with no timer to wait for.
        kit::processInputWhileBusy(nullptr, {});
        // The clock is never advanced in this test, so a redraw that waited for a timer would
        // leave the count unchanged.
        EXPECT_EQ(gv->drawingPasses(), start + 1);
        box->moveBy(1, 0, nullptr);
        kit::processInputWhileBusy(nullptr, {});
        EXPECT_EQ(gv->drawingPasses(), start + 2);
    }
    scriptCommandRunning = false;
}

TEST_F(GraphicViewRedisplayTest, RequestsDuringAScriptCommandGiveOneRedrawAfterTheLast) {
    ZDModel* m = canvas;
    auto box = canvashost::addBox(m, 40, 40);
    window()->makeKeyAndOrderFront(nullptr);
    app->processEvents();
    const std::size_t before = gv->drawingPasses();
    box->moveBy(1, 0, nullptr);
    app->processEvents();
    // Proves that an ordinary move reaches the screen. Otherwise the later checks for no drawing
    // would pass in a window that never draws at all.
    ASSERT_GT(gv->drawingPasses(), before) << "the window does not display";
    scriptCommandRunning = true;
    const std::size_t start = gv->drawingPasses();
    // Fifty requests of every kind, 1 ms apart.
    for (int i = 0; i < 50; ++i) {
        // Odd turns move the box and even ones ask for the whole view, so the two kinds of request
        // alternate.
        if (i % 2) box->moveBy(1, 0, nullptr);
        else gv->setNeedsDisplay(true);
        clock->advance(0.001);
        app->processEvents();
    }
    EXPECT_EQ(gv->drawingPasses(), start);
    // The last request was made 1 ms before the loop ended, so this reaches 99 ms after it and 148
    // ms after the first. Still nothing is drawn, so the wait counts from the last request.
    clock->advance(0.098);
    app->processEvents();
    EXPECT_EQ(gv->drawingPasses(), start);
    // Now 102 ms have passed since the last request, and the one held redraw is due.
    clock->advance(0.003);
    app->processEvents();
    EXPECT_EQ(gv->drawingPasses(), start + 1);
    // Half of the requests were for the whole view, so the single pass has to cover all that is
    // visible and not just the box moved last.
    EXPECT_TRUE(draw::containsRect(gv->lastDrawnRect(), gv->visibleRect()));
    // Once only.
    clock->advance(1);
    app->processEvents();
    EXPECT_EQ(gv->drawingPasses(), start + 1);
    // With no command running requests go through at once.
    scriptCommandRunning = false;
    box->moveBy(1, 0, nullptr);
    app->processEvents();
    EXPECT_GT(gv->drawingPasses(), start + 1);
}

TEST_F(GraphicViewRedisplayTest, PresentingASelectedArtboardShowsOnlyItAndItsContents) {
    ZDModel* m = canvas;
    auto ordinary = m->layers().front();
    auto boards = m->addLayerAtCombinedIndex(1, nullptr);
    m->convertLayerToArtboard(boards.get(), true, nullptr);
    auto a = filledBox(*boards, {0, 0, 100, 100}, draw::Color::deviceRGB(1, 1, 0));
    auto b = filledBox(*boards, {200, 0, 100, 100}, draw::Color::deviceRGB(0, 1, 1));
    // Artboards lie above the other layers: unfilled, they frame what is on them.
    a->setFillStyleDraws(false, nullptr);
    b->setFillStyleDraws(false, nullptr);
    // The small boxes are in the ordinary layer. They belong to an artboard by position alone: x =
    // 20 lies within the first one, 220 within the second, which runs from 200 to 300.
    filledBox(*ordinary, {20, 20, 20, 20}, draw::Color::deviceRGB(1, 0, 0));
    filledBox(*ordinary, {220, 20, 20, 20}, draw::Color::deviceRGB(0, 0, 1));
    const draw::Rect r{0, 0, 320, 120};
    struct Case {
        const char* what;
        bool presenting;
        std::shared_ptr<Graphic> selected;
        // Whether the contents of each artboard are expected to be visible, judged by the small
        // box on it.
        bool showsA, showsB;
    };
    const Case cases[] = {{"editing", false, a, true, true},
                          {"presenting, nothing selected", true, nullptr, true, true},
                          {"presenting A", true, a, true, false},
                          {"presenting B", true, b, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gv->setPresentationMode(c.presenting);
        if (c.selected) gv->selection()->clearAndSelectGraphic(c.selected);
        else gv->selection()->clearSelection();
        auto out = drawView(*gv, r, 1);
        // The probes are the centres of the red and the blue box. With one artboard presented, the
        // box on the other one has to vanish although its layer is still shown.
        EXPECT_EQ(isColour(out->pixelAt(30, 30), 255, 0, 0), c.showsA);
        EXPECT_EQ(isColour(out->pixelAt(230, 30), 0, 0, 255), c.showsB);
    }
    gv->setPresentationMode(false);
}

TEST_F(GraphicViewRedisplayTest, TheRubberBandRedrawsItsOldAndNewPlaces) {
    auto holds = [&](const draw::Rect& r) {
        for (const auto& d : gv->dirtyRects())
            if (draw::containsRect(d, r)) return true;
        return false;
    };
    // Two window units expressed in view units, the margin by which a redraw has to reach beyond
    // the band.
    const draw::Size m = gv->convertSizeFromView({2, 2}, nullptr);
    struct Step {
        draw::Rect band, highlight;
    };
    // The band appears, grows and gains a secondary rectangle, then both vanish. An empty
    // rectangle stands for none.
    const Step steps[] = {{{40, 40, 100, 60}, {}}, {{40, 40, 150, 90}, {60, 60, 20, 20}}, {{}, {}}};
    draw::Rect oldBand, oldHighlight;
    for (const Step& s : steps) {
        gv->setNeedsDisplay(false);
        gv->setRubberbandRect(s.band, s.highlight);
        for (const draw::Rect& r : {oldBand, oldHighlight, s.band, s.highlight})
            if (!r.isEmpty()) {
                // Enlarges the rectangle by the margin less 0.01, so that rounding in the
                // conversion can't fail the test.
                EXPECT_TRUE(holds(draw::insetRect(r, -m.width + 0.01, -m.height + 0.01)));
            }
        // In the last step the new band is empty, yet a redraw is needed to remove the old one.
        EXPECT_EQ(gv->needsDisplay(), !oldBand.isEmpty() || !s.band.isEmpty());
        oldBand = s.band;
        oldHighlight = s.highlight;
    }
}

TEST(GraphicViewRubberBand, TheBandIsStrokedAndTheSecondaryBandFilled) {
    auto mp = ZDModel::makeModel();
    GraphicView view;
    view.setGraphModel(mp.get());
    auto empty = whiteBitmap({100, 100}, 1);
    // With no band set there is nothing to draw, which the return value reports.
    EXPECT_FALSE(view.drawRubberBand(empty->context()));
    view.setRubberbandRect({10, 10, 60, 40}, {30, 60, 30, 30});
    auto out = drawView(view, {0, 0, 100, 100}, 1);
    // The outline is dark grey, the inside of the band untouched, the secondary band tinted.
    EXPECT_LT(out->pixelAt(10, 30).r, 140);
    EXPECT_TRUE(isColour(out->pixelAt(40, 30), 255, 255, 255));
    // The secondary rectangle spans x 30 to 60 and y 60 to 90, wholly below the band, so the
    // colour here comes from its fill alone.
    draw::Rgba8 tint = out->pixelAt(45, 80);
    EXPECT_FALSE(isColour(tint, 255, 255, 255));
    EXPECT_GT(tint.r, 150);
    auto band = whiteBitmap({100, 100}, 1);
    EXPECT_TRUE(view.drawRubberBand(band->context()));
}

TEST(GraphicViewHighlight, PresentationHighlightModes) {
    struct Case {
        long behaviour;
        bool badge;
        std::uint64_t mode;
    };
    // The mode starts from 0x1; behaviour 0 adds 0x80 and behaviour 1 adds 0x100. The badge adds
    // 0x8, so 1 with a badge gives 0x109. Behaviour 2 ignores the badge, while 7, like 2 in adding
    // no behaviour flag, still takes it.
    const Case cases[] = {{0, false, 0x81}, {0, true, 0x89}, {1, false, 0x101}, {1, true, 0x109},
                          {2, false, 0x1},  {2, true, 0x1},  {7, false, 0x1},   {7, true, 0x9}};
    auto& d = fnd::UserDefaults::standardUserDefaults();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.behaviour << " badge " << c.badge);
        d.setInteger("PresentationHighlightBehavior", c.behaviour);
        d.setBool("PresentationHighlightBadge", c.badge);
        EXPECT_EQ(ZDAbstractDrawingView::presentationHighlightMode(), c.mode);
    }
    // The defaults are shared by the whole process, so the keys are removed again. The checks
    // above don't end the test when they fail, so this is reached in that case too.
    d.removeObjectForKey("PresentationHighlightBehavior");
    d.removeObjectForKey("PresentationHighlightBadge");
}

TEST(GraphicViewHighlight, TheInvalidationMarginFollowsThePresentationWidth) {
    auto& d = fnd::UserDefaults::standardUserDefaults();
    auto mp = ZDModel::makeModel();
    ZDModel& m = *mp;
    auto g = filledBox(*m.layers().front(), {100, 100, 50, 40}, draw::Color::redColor());
    GraphicView view;
    view.setGraphModel(&m);
    // The rectangle without the highlight margin, against which the margins below are measured.
    const draw::Rect raw = view.rawInvalidationRectForGraphic(*g);
    struct Case {
        double width;
        std::uint64_t mode;
        double margin;
    };
    // The presentation width counts only with the behaviour flags, never below 7.
    const Case cases[] = {{12, 0x101, 12}, {12, 0x81, 12}, {3, 0x101, 7}, {12, 0x1, 7}, {12, 0, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " mode " << c.mode);
        d.setDouble("PresentationHighlightWidth", c.width);
        view.setTargetHighlightMode(c.mode);
        const draw::Rect r = view.invalidationRectForGraphic(*g);
        // Together the two checks allow the edge to be rounded outward by less than one point. For
        // a margin of 12 it lies from 12 up to, but not including, 13 points outside.
        EXPECT_LE(r.minX(), raw.minX() - c.margin);
        EXPECT_GT(r.minX(), raw.minX() - c.margin - 1);
        // An array always takes 7.
        const draw::Rect a = view.invalidationRectForGraphics({g.get()});
        // This holds in the cases with a width of 12 too: the edge stays less than 8 points
        // outside, whatever the mode.
        EXPECT_GT(a.minX(), raw.minX() - 8);
    }
    d.removeObjectForKey("PresentationHighlightWidth");
    // With the key gone the width falls back to 1, which is below the least margin of 7 used for
    // redrawing.
    EXPECT_DOUBLE_EQ(ZDAbstractDrawingView::presentationHighlightWidth(), 1.0);
    EXPECT_TRUE(ZDAbstractDrawingView::presentationHighlightColor() == draw::Color::redColor());
}

}  // namespace

namespace {

TEST(GraphicViewDrawing, TheSheetIsWhitePaperUnlessTheCanvasColoursIt) {
    struct Case {
        const char* name;
        int sizingMode;
        // No value means the canvas has no colour of its own, and the sheet must then come out
        // white.
        std::optional<draw::Color> colour;
        int r, g, b;
    } cases[] = {
        {"a new canvas", 0, std::nullopt, 255, 255, 255},
        {"an unbounded canvas", 2, std::nullopt, 255, 255, 255},
        {"a coloured canvas", 0, draw::Color::deviceRGB(0, 0, 1), 0, 0, 255},
    };
    for (const auto& c : cases) {
        auto mp = ZDModel::makeModel();
        mp->setCanvasSizingMode(c.sizingMode, nullptr);
        mp->setBackgroundColor(c.colour, nullptr);
        GraphicView view;
        view.setGraphModel(mp.get());
        // Inside the sheet, on a bitmap that starts red: nothing of it shows.
        const draw::Rect r{40, 40, 50, 50};
        ASSERT_TRUE(draw::containsRect(mp->finiteCanvasRect(), r)) << c.name;
        draw::BitmapOptions options;
        options.flipped = true;
        // Where the view failed to paint the sheet, the pixel would stay red, which matches none
        // of the three expected colours.
        options.background = draw::Color::deviceRGB(1, 0, 0);
        auto target = draw::BitmapTarget::create(r.size, options);
        ASSERT_TRUE(target);
        draw::Context& cx = (*target)->context();
        // Puts the point (40, 40) at the bitmap's corner, so the pixel (25, 25) read below is the
        // point (65, 65), the middle of the area drawn.
        cx.translate(-r.origin.x, -r.origin.y);
        view.drawRect(r, cx);
        EXPECT_TRUE(isColour((*target)->pixelAt(25, 25), c.r, c.g, c.b)) << c.name;
    }
}

// Around an opaque sheet the surround is the document background; in the
// light appearance the sheet casts a shadow onto it, in the dark one none.
TEST(GraphicViewDrawing, TheSheetCastsAShadowInTheLightAppearanceOnly) {
    kit::Application::shared();
    auto mp = ZDModel::makeModel();
    GraphicView view;
    view.setGraphModel(mp.get());
    const draw::Rect sheet = view.shownSheetRect();
    ASSERT_FALSE(sheet.isEmpty());
    // Below the sheet's bottom edge: the first row under it, and well away.
    const draw::Rect r{sheet.midX() - 20, sheet.maxY() - 10, 40, 40};
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        kit::setDarkAppearance(dark);
        auto out = drawView(view, r, 1);
        const draw::Rgba8 under = out->pixelAt(20, 10), away = out->pixelAt(20, 36);
        // The differences of the three channels are added up. Comparing two places in one picture
        // avoids relying on the actual background colour, which may differ between the
        // appearances.
        const int d = std::abs(under.r - away.r) + std::abs(under.g - away.g) + std::abs(under.b - away.b);
        if (dark) { EXPECT_LE(d, 3) << "no shadow"; }
        else EXPECT_GT(d, 6) << "a shadow under the sheet";
    }
    // The appearance is set for the application and not for this view, so it is put back for the
    // tests that follow.
    kit::setDarkAppearance(false);
}

}  // namespace

namespace {

// The appearance preferences reach the canvas: the handle size, the guides'
// and the control handles' colours, each redrawing the view when changed.
TEST(GraphicViewAppearance, HandleSizeAndGuideColoursFollowThePreferencesAndRedraw) {
    auto& d = fnd::UserDefaults::standardUserDefaults();
    GraphicView view;
    // Gives the view an area, without which there would be nothing to mark for redrawing.
    view.setFrame({0, 0, 200, 200});
    const struct {
        long setting;
        double knobSize;
    } sizes[] = {{0, 5}, {1, 7}, {2, 9}, {7, 9}, {-3, 5}};
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.setting);
        view.setNeedsDisplay(false);
        d.setInteger("ControlPointSize", c.setting);
        // Checked right after the preference is written, with no events processed in between, so
        // the view has to be told of the change at once.
        EXPECT_TRUE(view.needsDisplay());
        EXPECT_EQ(view.drawingProperties().knobSize, c.knobSize);
    }
    // None chosen, or no number: the medium size, the preferred handle size
    // the appearance preferences show.
    view.setNeedsDisplay(false);
    d.removeObjectForKey("ControlPointSize");
    EXPECT_TRUE(view.needsDisplay());
    EXPECT_EQ(view.drawingProperties().knobSize, 7);
    EXPECT_EQ(preferredHandleSize(), 1);
    // A number stored as text counts as that number, while the array below is no number and gives
    // the medium size.
    d.setObject("ControlPointSize", fnd::Value(std::string("2")));
    EXPECT_EQ(view.drawingProperties().knobSize, 9);
    d.setObject("ControlPointSize", fnd::Value(fnd::Array{}));
    EXPECT_EQ(view.drawingProperties().knobSize, 7);
    d.removeObjectForKey("ControlPointSize");

    const draw::Color red = draw::Color::calibratedRGB(1, 0, 0, 1), green = draw::Color::calibratedRGB(0, 1, 0, 1);
    // Both sources capture local colours by reference and are set for the class as a whole, not
    // for this view. They must be taken away before the test returns, or later calls would read
    // colours that no longer exist.
    GraphicView::setGuideColorSources([&] { return red; }, [&]() -> std::optional<draw::Color> { return green; });
    EXPECT_TRUE(GraphicView::guidesColor() == red);
    ASSERT_TRUE(view.drawingProperties().controlHandlesColor.has_value());
    EXPECT_TRUE(*view.drawingProperties().controlHandlesColor == green);
    for (const char* key : {"GuidesColor", "BezierControlHandlesColor"}) {
        SCOPED_TRACE(key);
        view.setNeedsDisplay(false);
        // What is tested here is the redraw on a change of the key; the colours themselves were
        // checked above through the sources.
        d.setString(key, "#00ff00");
        EXPECT_TRUE(view.needsDisplay());
        d.removeObjectForKey(key);
    }
    GraphicView::setGuideColorSources({}, {});
    // Without a source there is no colour for the control handles at all, rather than some default
    // one.
    EXPECT_FALSE(view.drawingProperties().controlHandlesColor.has_value());
}

}  // namespace
