// Drawing while graphics follow the pointer: two kept pictures of the view's
// own pixels stand for what does not move.
//
// A full pass draws, back to front, the surround and sheet, the grid behind,
// the layers (each layer's shadows beneath it, then its graphics), the
// decorations in front and the selection highlights. With the graphics that
// move left out, a pixel the moving graphics do not reach is the same in
// every step: the still picture keeps it. Where the moving graphics are, the
// pass starts from the below picture (everything drawn before the lowest
// moving graphic, with the shadows beneath its layer) and draws the moving
// graphics and every graphic above them in order, then the decorations in
// front; the highlights go over both. Each picture is made, piece by piece,
// where a pass first needs it, from the pixels the window had drawn there
// under the view, so that both start from what a full pass starts from.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <cairo.h>

#include "DravelShapes/Graphic.h"
#include "draw/BezierPath.h"
#include "canvas/DevicePixels.h"
#include "canvas/RowBands.h"
#include "canvas/SparePixels.h"
#include "canvas/WindowPass.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDModelManipulation.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelShapes/ZDSpatialIndex.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "canvas/GraphicViewGraphicPictures.h"
#include "canvas/GraphicViewInteraction.h"
#include "canvas/GraphicViewNudgePicture.h"
#include "canvas/GraphicViewRestorePicture.h"
#include "draw/Context.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/Value.h"
#include "kit/Application.h"
#include "kit/Window.h"

namespace {

bool keepsPicturesDuringMoves = true;
bool slidesMovingGraphics = true;
bool keptPicturesInPlaces = true;
std::size_t placesFromKeptPictures = 0;  // kept pictures the places of slides laid
std::size_t picturedAsShown = 0;

std::size_t setUpAhead = 0;   // drags that took the set-up made ahead
std::size_t regionAhead = 0;  // and the region where their graphics paint

// A new window-sized picture of a drag, every pixel clear: over spare
// pixels made ahead when they are held (no page faults at the press).
cairo_surface_t* newMovePicture(sparepixels::Spares* spares, cairo_format_t format, int width, int height) {
    return spares ? spares->imageSurface(format, width, height) : cairo_image_surface_create(format, width, height);
}

struct PixelBox {
    int x0, y0, x1, y1;
};

double strokeReach(const Graphic& g);

// The fewest top-level graphics a drag moves for its first step to slide
// too: the moving graphics pictured before they move, from the pictures the
// canvas keeps of each graphic. A drag of fewer draws them exactly at its
// first step, which costs little then, and shows them where they are.
constexpr std::size_t kSlidingFromFirstStep = 200;

// Lines whose box is this wide or tall (device pixels) are asked piece by
// piece whether they paint within a slide's places about the view's sides.
constexpr int kLongLinePiece = 64;

// The tiles (device pixels a side) by which the over picture's painted pixels are known.
constexpr int kOverTile = 32;

}  // namespace

struct GraphicView::MoveCache {
    // Identities of everything that moves: the graphics, their members and
    // groups, the lines that follow them (compared, never dereferenced).
    std::unordered_set<const void*> moving;
    // The moving graphics as the layers hold them (top-level).
    std::unordered_set<const Graphic*> movingTop;
    std::vector<std::weak_ptr<Graphic>> movingKeep;
    // The top-level graphics drawn from the lowest moving one on, and those
    // of them drawn after the highest.
    std::unordered_set<const Graphic*> upper, above;
    std::unordered_map<const ZDLayer*, int> layerOrder;
    int splitLayer = 0, highLayer = 0;  // the layers of the lowest and the highest
    // The pictures are kept: no moving graphic casts a shadow, the view does
    // not keep scrolling (otherwise every pass draws whole).
    bool usable = true;
    int transformChanges = 0;
    // Steps may slide the moving graphics' pictures (the loop's graphics only translate).
    bool slides = false;
    // No still graphic is drawn between the lowest and the highest moving one
    // (a Select All): the between picture is the below one, and the moving
    // graphics' picture laid where they are is their exact drawing there.
    bool nothingStillBetween = false;
    // Otherwise the still top-level graphics drawn between them, and the
    // moving ones drawn before the last of those. A slide lays the moving
    // graphics' picture over the still ones between: where one of those
    // lower moving graphics goes under a still one drawn after it, the
    // picture would show it on top, and the pass is drawn instead.
    std::vector<std::weak_ptr<Graphic>> stillBetween, lowerMoving;
    std::vector<std::size_t> stillBetweenAt, lowerMovingAt;  // their places in the drawing order
    // Device pixels where those still ones paint, and those moving ones as
    // the moving picture holds them; the box of each.
    cairo_region_t* stillBetweenRegion = nullptr;
    cairo_region_t* lowerMovingAtPicture = nullptr;
    std::vector<cairo_rectangle_int_t> stillBetweenBoxes, lowerMovingBoxes;
    // A slide so declined: the pass draws, and the moving graphics'
    // picture, still true of them, is kept for the steps that follow.
    bool keepsMovingPicture = false;
    // For the pictures being made: passes of what does not move that would
    // draw no graphic (after a Select All none does), so that they do not
    // walk the layers.
    bool noneBelow = false, noneStillAbove = false, noneAbove = false;
    // The top-level graphics casting a drawn shadow, found as the drag
    // began, while no still graphic has changed since and every layer
    // holds as many graphics: a step's damage meets no other shadow, so
    // the index is not asked for each one's graphics.
    bool shadowsKnown = false;
    std::vector<std::weak_ptr<Graphic>> shadowed;
    std::vector<std::pair<const ZDLayer*, std::size_t>> layerSizes;
    bool layersHoldAsMany(const ZDModel& m) const {
        const auto& layers = m.combinedLayers();
        if (layers.size() != layerSizes.size()) return false;
        for (std::size_t i = 0; i < layers.size(); ++i)
            if (layers[i].get() != layerSizes[i].first || layers[i]->graphics().size() != layerSizes[i].second) return false;
        return true;
    }
    // The still top-level graphics as the drag began and their drawing
    // counts. While the move holds the notices, a change made to one between
    // two steps (a script, a timer) is found by them, wherever the graphic
    // is, and the canvas drawn again. Looked at only when the model's change
    // stamp moved since the drag's own last step.
    struct Still {
        std::weak_ptr<Graphic> graphic;
        const Graphic* key = nullptr;
        unsigned long count = 0;
    };
    std::vector<Still> stillGraphics;
    unsigned long ownChangesStamp = 0;
    bool shadowsStillKnown(const ZDModel& m) const {
        if (!shadowsKnown) return false;
        const auto& layers = m.combinedLayers();
        if (layers.size() != layerSizes.size()) return false;
        for (std::size_t i = 0; i < layers.size(); ++i)
            if (layers[i].get() != layerSizes[i].first || layers[i]->graphics().size() != layerSizes[i].second) return false;
        return true;
    }

    // The pictures, of the target's size and device scale.
    cairo_surface_t* below = nullptr;
    cairo_surface_t* still = nullptr;
    cairo_surface_t* over = nullptr;  // transparent: what lies above the highest
    cairo_surface_t* between = nullptr;  // below, then the still graphics up to the highest (slides only)
    // The tiles of the over picture that hold a painted pixel (device
    // pixels): elsewhere laying it changes nothing.
    cairo_region_t* overPainted = nullptr;
    int width = 0, height = 0;
    double scaleX = 1, scaleY = 1;
    cairo_matrix_t matrix{};  // the view's user space to the target's
    cairo_region_t* valid = nullptr;  // device pixels the pictures hold
    // The still graphics drawn into the pictures and their drawing counts.
    struct Drawn {
        std::weak_ptr<Graphic> graphic;
        unsigned long count = 0;
    };
    std::unordered_map<const Graphic*, Drawn> drawn;
    // Within a pass over the moving graphics: where they are (device pixels).
    cairo_region_t* movingRegion = nullptr;
    double magnetMargin = 0;
    // The moving graphics' pictures are being made before they move, from
    // the canvas's kept pictures of each graphic; and were so made, with
    // the transform and size of the window's last pass (matrix, width...),
    // before the drag's first pass.
    bool layingKept = false, picturedBeforeMoving = false;

    // ---- a slid drag
    // The moving graphics and their highlights as a pass last drew them
    // exactly (transparent), the device pixels they may paint within the
    // pictures, and those beyond (outside the target).
    cairo_surface_t* movingPicture = nullptr;
    cairo_surface_t* highlightPicture = nullptr;
    // Where the places about the view's sides are drawn before they are
    // laid into the window (the target's size; made at the first slide
    // that has such places).
    cairo_surface_t* sideScratch = nullptr;
    // While those places are drawn: the device pixels there, and the offset
    // (view coordinates) at which the moving graphics are drawn; only the
    // moving graphics and highlights that may paint there are drawn.
    const cairo_region_t* onlyWhere = nullptr;
    draw::Point onlyWhereOffset{0, 0};
    bool paintsOnlyWhere(const Graphic& g, double reach) const {
        if (!onlyWhere) return true;
        const draw::Rect paints = draw::unionRect(g.drawingBounds(), g.invalidationBounds());
        const PixelBox b =
            deviceBox(draw::offsetRect(draw::insetRect(paints, -reach, -reach), onlyWhereOffset.x, onlyWhereOffset.y), 1);
        const cairo_rectangle_int_t r{b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0};
        if (!(r.width > 0 && r.height > 0) || cairo_region_contains_rectangle(onlyWhere, &r) == CAIRO_REGION_OVERLAP_OUT)
            return false;
        // A long line's box meets much it does not paint: its pieces are
        // asked (a plain line; heads and hops reach further).
        if (!g.isLineGraphic() || (r.width < kLongLinePiece && r.height < kLongLinePiece)) return true;
        const auto& stroke = g.strokeStyle();
        if (!stroke || stroke->headArrow() || stroke->tailArrow() || stroke->hopType() != 0) return true;
        const double pad = (reach + strokeReach(g)) * std::max(std::hypot(matrix.xx, matrix.yx), std::hypot(matrix.xy, matrix.yy)) *
                           std::max(scaleX, scaleY) + 1;
        auto device = [&](draw::Point p) {
            double x = p.x + onlyWhereOffset.x, y = p.y + onlyWhereOffset.y;
            cairo_matrix_transform_point(&matrix, &x, &y);
            return draw::Point{x * scaleX, y * scaleY};
        };
        const int n = cairo_region_num_rectangles(onlyWhere);
        // Whether the piece from a to b, or the box round points, comes within pad of a rectangle.
        auto meets = [&](draw::Point a, draw::Point b) {
            for (int i = 0; i < n; ++i) {
                cairo_rectangle_int_t q;
                cairo_region_get_rectangle(onlyWhere, i, &q);
                const double x0 = q.x - pad, x1 = q.x + q.width + pad, y0 = q.y - pad, y1 = q.y + q.height + pad;
                // The piece within the rectangle's rows, then its columns there.
                double ta = 0, tb = 1;
                if (a.y != b.y) {
                    const double t0 = (y0 - a.y) / (b.y - a.y), t1 = (y1 - a.y) / (b.y - a.y);
                    ta = std::max(ta, std::min(t0, t1));
                    tb = std::min(tb, std::max(t0, t1));
                } else if (a.y < y0 || a.y > y1) {
                    continue;
                }
                if (ta > tb) continue;
                const double xa = a.x + (b.x - a.x) * ta, xb = a.x + (b.x - a.x) * tb;
                if (std::max(xa, xb) >= x0 && std::min(xa, xb) <= x1) return true;
            }
            return false;
        };
        // Each piece from the point before it: a straight one as it lies,
        // a curve within the box round its points.
        const draw::BezierPath& path = g.solidPath();
        draw::Point from, start;
        for (std::size_t i = 0; i < path.elementCount(); ++i) {
            const draw::PathElement& e = path.elementAt(i);
            const bool curve = e.type == draw::PathElementType::CurveTo;
            const draw::Point to = e.type == draw::PathElementType::ClosePath ? start : device(e.points[curve ? 2 : 0]);
            if (e.type == draw::PathElementType::MoveTo) start = from = to;
            if (!curve && meets(from, to)) return true;
            if (curve) {
                const draw::Point p1 = device(e.points[0]), p2 = device(e.points[1]);
                const draw::Point lo{std::min({from.x, p1.x, p2.x, to.x}), std::min({from.y, p1.y, p2.y, to.y})};
                const draw::Point hi{std::max({from.x, p1.x, p2.x, to.x}), std::max({from.y, p1.y, p2.y, to.y})};
                if (meets(lo, hi) || meets({lo.x, hi.y}, {hi.x, lo.y})) return true;
            }
            from = to;
        }
        return false;
    }
    cairo_region_t* pictured = nullptr;
    cairo_region_t* unpictured = nullptr;
    // With nothing still between them: the moving graphics as the exact
    // pass drew them over the below picture (opaque where that pass drew,
    // clear elsewhere). Their transparent picture laid over the below one
    // rounds otherwise than drawing them onto it where translucent layers
    // and antialiased edges meet (up to 3 levels a channel at zooms other
    // than 100 % and at a device scale of 2): a slide lays this one instead
    // at each pixel where the below picture is the same where they were
    // drawn and where they go.
    cairo_surface_t* overBelow = nullptr;
    // The transparent picture then is drawn only where a slide first lays
    // it (where they go over other pixels than they were drawn over): the
    // pixels it is to hold as pictured, clear till then.
    cairo_region_t* movingHeldBack = nullptr;
    // Of the unpictured, the pixels within the pictures still to be drawn
    // (beyond the view's visible area), drawn where a slide first needs them.
    cairo_region_t* toComplete = nullptr;
    struct Pictured {
        std::weak_ptr<Graphic> graphic;
        draw::Rect frame;         // where it was drawn
        unsigned long count = 0;  // after the loop's last move
    };
    std::vector<Pictured> picturedGraphics;
    bool picturedHighlights = false;
    std::size_t picturedSelection = 0;
    draw::Point moved{0, 0};            // the loop's moves so far
    draw::Point movedAtPicture{0, 0};
    bool slid = false;                  // the window shows the moving graphics slid
    draw::Point shownError{0, 0};       // device pixels, shown less true
    std::shared_ptr<fnd::Timer> settleTimer;
    std::shared_ptr<fnd::Timer> wholeRedrawTimer;
    // The moving picture is the canvas as the window showed it at the press
    // (graphics, highlights on top and front, over the background): laid
    // by itself, only where the background beneath it, where it was and
    // where it goes, is the plain pixel and nothing lies over it.
    bool movingIsShown = false;
    // For each of the few commonest pixels of the below picture (the
    // sheet's colour, the surround's), the device pixels where the below
    // picture is that pixel and the over picture paints nothing (within
    // the pixels the pictures hold).
    static constexpr int kPlainPixels = 4;
    cairo_region_t* plain[kPlainPixels] = {};
    std::uint32_t plainPixel[kPlainPixels] = {};
    int plainPixels = 0;
    bool plainKnown = false;
    // Where the background is the same where a pixel is and where it lies
    // moved by (ox, oy): owned by the caller.
    cairo_region_t* plainMovedBy(int ox, int oy) const {
        cairo_region_t* usable = cairo_region_create();
        for (int k = 0; k < plainPixels; ++k) {
            if (!plain[k]) continue;
            cairo_region_t* both = cairo_region_copy(plain[k]);
            cairo_region_t* from = cairo_region_copy(plain[k]);
            cairo_region_translate(from, ox, oy);
            cairo_region_intersect(both, from);
            cairo_region_union(usable, both);
            cairo_region_destroy(from);
            cairo_region_destroy(both);
        }
        return usable;
    }

    // ---- made ahead, while the selection rested
    // The model and its change stamp then, whether the view kept pictures
    // during moves, the selection's movables it was made from and what a
    // press moves with them (their dependents).
    const ZDModel* aheadModel = nullptr;
    unsigned long aheadStamp = 0;
    bool aheadKeeps = false;
    std::vector<const Graphic*> aheadMovables;
    std::vector<std::weak_ptr<Graphic>> aheadPrepared;
    // Where the moving graphics paint (regionWhereMovingPaint), for the
    // window's last pass as it was: its matrix and scale, the magnets'
    // margin, the pixels per point.
    cairo_region_t* aheadRegion = nullptr;
    cairo_matrix_t aheadMatrix{};
    double aheadScaleX = 0, aheadScaleY = 0, aheadMagnet = 0, aheadPixelsPerPoint = 0;
    // Where the moving graphics paint as the pictures stand now (matrix,
    // scale, magnetMargin): the region made ahead when it was made for
    // them, else made now; owned by the caller.
    cairo_region_t* regionWhereMovingPaintNow(double pixelsPerPoint) {
        cairo_region_t* ahead = aheadRegion;
        aheadRegion = nullptr;
        if (ahead && canvasdraw::sameMatrix(aheadMatrix, matrix) && aheadScaleX == scaleX && aheadScaleY == scaleY &&
            aheadMagnet == magnetMargin && aheadPixelsPerPoint == pixelsPerPoint) {
            ++regionAhead;
            return ahead;
        }
        if (ahead) cairo_region_destroy(ahead);
        return regionWhereMovingPaint(pixelsPerPoint);
    }

    ~MoveCache() {
        clearPictures();
        if (movingRegion) cairo_region_destroy(movingRegion);
        if (aheadRegion) cairo_region_destroy(aheadRegion);
        if (settleTimer) settleTimer->invalidate();
        if (wholeRedrawTimer) wholeRedrawTimer->invalidate();
    }
    void clearMovingPictures() {
        if (movingPicture) cairo_surface_destroy(movingPicture);
        if (highlightPicture) cairo_surface_destroy(highlightPicture);
        if (sideScratch) cairo_surface_destroy(sideScratch);
        if (pictured) cairo_region_destroy(pictured);
        if (unpictured) cairo_region_destroy(unpictured);
        if (toComplete) cairo_region_destroy(toComplete);
        if (lowerMovingAtPicture) cairo_region_destroy(lowerMovingAtPicture);
        if (overBelow) cairo_surface_destroy(overBelow);
        if (movingHeldBack) cairo_region_destroy(movingHeldBack);
        overBelow = nullptr;
        movingHeldBack = nullptr;
        movingPicture = highlightPicture = sideScratch = nullptr;
        pictured = unpictured = toComplete = lowerMovingAtPicture = nullptr;
        picturedGraphics.clear();
        movingIsShown = false;
    }
    void clearPictures() {
        if (below) cairo_surface_destroy(below);
        if (still) cairo_surface_destroy(still);
        if (over) cairo_surface_destroy(over);
        if (between) cairo_surface_destroy(between);
        if (valid) cairo_region_destroy(valid);
        if (overPainted) cairo_region_destroy(overPainted);
        if (stillBetweenRegion) cairo_region_destroy(stillBetweenRegion);
        stillBetweenRegion = nullptr;
        for (cairo_region_t*& r : plain) {
            if (r) cairo_region_destroy(r);
            r = nullptr;
        }
        below = still = over = between = nullptr;
        valid = overPainted = nullptr;
        plainPixels = 0;
        plainKnown = false;
        drawn.clear();
        clearMovingPictures();
    }

    // r (view coordinates) in device pixels of the target, rounded out.
    PixelBox deviceBox(const draw::Rect& r, double outset) const {
        double xs[4], ys[4];
        const draw::Point corners[4] = {{r.minX(), r.minY()}, {r.maxX(), r.minY()}, {r.minX(), r.maxY()}, {r.maxX(), r.maxY()}};
        for (int i = 0; i < 4; ++i) {
            double x = corners[i].x, y = corners[i].y;
            cairo_matrix_transform_point(&matrix, &x, &y);
            xs[i] = x * scaleX;
            ys[i] = y * scaleY;
        }
        const double x0 = *std::min_element(xs, xs + 4), x1 = *std::max_element(xs, xs + 4);
        const double y0 = *std::min_element(ys, ys + 4), y1 = *std::max_element(ys, ys + 4);
        auto clampInt = [](double v) { return static_cast<int>(std::clamp(v, -1e8, 1e8)); };
        return {clampInt(std::floor(x0 - outset)), clampInt(std::floor(y0 - outset)), clampInt(std::ceil(x1 + outset)),
                clampInt(std::ceil(y1 + outset))};
    }
    // Device pixels back to view coordinates (the box round them).
    draw::Rect viewRect(const cairo_rectangle_int_t& b) const {
        return canvasdraw::viewRectOfDeviceBox(matrix, scaleX, scaleY, b);
    }
    // Everywhere the moving graphics may paint (device pixels), with two
    // pixels of antialiasing; owned by the caller.
    cairo_region_t* regionWhereMovingPaint(double pixelsPerPoint) const {
        return regionWherePaint(movingKeep, pixelsPerPoint, {0, 0}, true);
    }
    // Everywhere graphics may paint, moved by (view coordinates): with
    // their highlights and a wide margin round mitres, or only where their
    // drawing bounds say they draw; each: the box of each (empty for one gone).
    cairo_region_t* regionWherePaint(const std::vector<std::weak_ptr<Graphic>>& graphics, double pixelsPerPoint,
                                     draw::Point by, bool withHighlights,
                                     std::vector<cairo_rectangle_int_t>* each = nullptr) const {
        // Made from all the boxes at once: one union at a time costs the
        // region's size each.
        std::vector<cairo_rectangle_int_t> boxes;
        boxes.reserve(graphics.size());
        if (each) each->assign(graphics.size(), cairo_rectangle_int_t{0, 0, 0, 0});
        for (std::size_t i = 0; i < graphics.size(); ++i)
            if (auto g = graphics[i].lock(); g && g->layer()) {
                const double reach =
                    magnetMargin + (withHighlights ? strokeReach(*g) + 2 / std::max(pixelsPerPoint, 1e-9) : 0);
                const draw::Rect drawn = g->drawingBounds();
                const draw::Rect paints =
                    draw::offsetRect(withHighlights ? draw::unionRect(drawn, g->invalidationBounds()) : drawn, by.x, by.y);
                const PixelBox b = deviceBox(draw::insetRect(paints, -reach, -reach), 1);
                const cairo_rectangle_int_t r{b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0};
                if (r.width > 0 && r.height > 0) boxes.push_back(r);
                if (each && r.width > 0 && r.height > 0) (*each)[i] = r;
            }
        return cairo_region_create_rectangles(boxes.data(), static_cast<int>(boxes.size()));
    }
    // While pictures of what does not move are made where a pass first
    // needs them: those pixels (device pixels). A graphic that paints none
    // of them is left out of the making: it would draw nothing there.
    const cairo_region_t* making = nullptr;
    bool meetsMaking(const Graphic& g, double pixelsPerPoint, const draw::Rect* beneath) const {
        const double reach = magnetMargin + strokeReach(g) + 2 / std::max(pixelsPerPoint, 1e-9);
        draw::Rect paints = draw::unionRect(g.drawingBounds(), g.invalidationBounds());
        if (beneath) paints = draw::unionRect(paints, *beneath);
        const PixelBox b = deviceBox(draw::insetRect(paints, -reach, -reach), 1);
        const cairo_rectangle_int_t r{b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0};
        return r.width > 0 && r.height > 0 && cairo_region_contains_rectangle(making, &r) != CAIRO_REGION_OVERLAP_OUT;
    }
    // Where, within meets, a moving graphic slid by (ox, oy) device pixels
    // from the moving picture goes under a still one drawn after it: the
    // device pixels both may paint, with two round them for antialiasing
    // (owned by the caller). Null when too many meet there to tell.
    cairo_region_t* whereMovingGoesUnderStill(const cairo_region_t* meets, int ox, int oy) const {
        auto in = [meets](const cairo_rectangle_int_t& r) {
            return r.width > 0 && cairo_region_contains_rectangle(meets, &r) != CAIRO_REGION_OVERLAP_OUT;
        };
        std::vector<std::pair<std::size_t, cairo_rectangle_int_t>> still, slid;
        for (std::size_t i = 0; i < stillBetweenBoxes.size(); ++i)
            if (in(stillBetweenBoxes[i])) still.emplace_back(stillBetweenAt[i], stillBetweenBoxes[i]);
        for (std::size_t i = 0; i < lowerMovingBoxes.size(); ++i) {
            cairo_rectangle_int_t r = lowerMovingBoxes[i];
            r.x += ox;
            r.y += oy;
            if (in(r)) slid.emplace_back(lowerMovingAt[i], r);
        }
        if (still.size() * slid.size() > 1'000'000) return nullptr;
        std::vector<cairo_rectangle_int_t> under;
        for (const auto& [at, s] : still)
            for (const auto& [movingAt, r] : slid) {
                const int x0 = std::max(r.x, s.x), y0 = std::max(r.y, s.y);
                const int x1 = std::min(r.x + r.width, s.x + s.width), y1 = std::min(r.y + r.height, s.y + s.height);
                if (movingAt < at && x0 < x1 && y0 < y1) under.push_back({x0 - 2, y0 - 2, x1 - x0 + 4, y1 - y0 + 4});
            }
        return cairo_region_create_rectangles(under.data(), static_cast<int>(under.size()));
    }
    bool meetsMovingRegion(const Graphic& g) const {
        if (!movingRegion) return false;
        const PixelBox b = deviceBox(draw::insetRect(g.drawingBounds(), -magnetMargin, -magnetMargin), 1);
        const cairo_rectangle_int_t r{b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0};
        return cairo_region_contains_rectangle(movingRegion, &r) != CAIRO_REGION_OVERLAP_OUT;
    }
    void record(const std::shared_ptr<Graphic>& g) {
        drawn.try_emplace(g.get(), Drawn{g, g->drawingChangeCount()});
        if (g->isGroup())
            for (const auto& member : static_cast<const Group&>(*g).graphics()) record(member);
    }
    // Which of the passes of what does not move would draw a graphic, from
    // the layers as they are: the lists only, not where the graphics lie.
    void findEmptyPasses(const ZDModel& m) {
        noneBelow = noneStillAbove = noneAbove = true;
        for (const auto& layer : m.combinedLayers()) {
            if (!layer->isVisible() || layer->graphics().empty()) continue;
            const auto at = layerOrder.find(layer.get());
            const int place = at == layerOrder.end() ? static_cast<int>(layerOrder.size()) : at->second;
            if (place > highLayer) {
                noneAbove = false;
                if (place > splitLayer) noneStillAbove = false;
                continue;
            }
            for (const auto& g : layer->graphics()) {
                const Graphic* top = g.get();
                if (movingTop.count(top)) continue;
                // As the passes share out a layer: below the lowest moving
                // graphic (its shadows too), the still ones from it on, above the highest.
                if (place <= splitLayer) noneBelow = false;
                if (place > splitLayer || upper.count(top)) noneStillAbove = false;
                if (place == highLayer && above.count(top)) noneAbove = false;
            }
        }
    }
    // Looks again at the over picture's tiles that meet region (device
    // pixels) for painted pixels.
    void notePaintedOver(const cairo_region_t* region) {
        if (!over) return;
        if (!overPainted) overPainted = cairo_region_create();
        cairo_surface_flush(over);
        const int n = cairo_region_num_rectangles(region);
        for (int i = 0; i < n; ++i) {
            cairo_rectangle_int_t box;
            cairo_region_get_rectangle(region, i, &box);
            notePaintedOverIn(box);
        }
    }
    // The tiles that meet box: painted where any channel of a pixel is not zero.
    void notePaintedOverIn(const cairo_rectangle_int_t& box) {
        const unsigned char* data = cairo_image_surface_get_data(over);
        const int stride = cairo_image_surface_get_stride(over);
        const int w = cairo_image_surface_get_width(over), h = cairo_image_surface_get_height(over);
        const int x0 = std::max(0, box.x) / kOverTile * kOverTile, y0 = std::max(0, box.y) / kOverTile * kOverTile;
        auto tileEnd = [](int v) { return (v + kOverTile - 1) / kOverTile * kOverTile; };
        const int x1 = std::min(w, tileEnd(box.x + box.width)), y1 = std::min(h, tileEnd(box.y + box.height));
        if (!data || x0 >= x1 || y0 >= y1) return;
        const cairo_rectangle_int_t scanned{x0, y0, x1 - x0, y1 - y0};
        cairo_region_subtract_rectangle(overPainted, &scanned);
        std::vector<cairo_rectangle_int_t> painted;
        for (int ty = y0; ty < y1; ty += kOverTile)
            for (int tx = x0; tx < x1; tx += kOverTile) {
                const int tw = std::min(kOverTile, w - tx), th = std::min(kOverTile, h - ty);
                bool any = false;
                for (int y = ty; y < ty + th && !any; ++y) {
                    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride) + tx;
                    std::uint32_t bits = 0;
                    for (int x = 0; x < tw; ++x) bits |= row[x];
                    any = bits != 0;
                }
                if (any) painted.push_back({tx, ty, tw, th});
            }
        if (painted.empty()) return;
        cairo_region_t* found = cairo_region_create_rectangles(painted.data(), static_cast<int>(painted.size()));
        cairo_region_union(overPainted, found);
        cairo_region_destroy(found);
    }
    // Finds the plain pixels of region (device pixels, just made): those
    // of the below picture that are one of the pixels most of the first made
    // are (the sheet's colour, the surround's), where the over picture
    // paints nothing.
    void notePlain(const cairo_region_t* region) {
        if (!below) return;
        cairo_surface_flush(below);
        const unsigned char* data = cairo_image_surface_get_data(below);
        const int stride = cairo_image_surface_get_stride(below);
        const int w = cairo_image_surface_get_width(below), h = cairo_image_surface_get_height(below);
        // An RGB24 pixel's top byte is of no channel.
        const std::uint32_t mask = cairo_image_surface_get_format(below) == CAIRO_FORMAT_RGB24 ? 0x00ffffffu : 0xffffffffu;
        if (!data) return;
        auto pixelAt = [&](int x, int y) {
            return reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride)[x] & mask;
        };
        const int n = cairo_region_num_rectangles(region);
        if (!plainKnown) {
            // The commonest of a few thousand pixels spread over it.
            std::unordered_map<std::uint32_t, int> counts;
            for (int i = 0; i < n; ++i) {
                cairo_rectangle_int_t b;
                cairo_region_get_rectangle(region, i, &b);
                const int sx = std::max(1, b.width / 48), sy = std::max(1, b.height / 48);
                for (int y = std::max(0, b.y); y < std::min(h, b.y + b.height); y += sy)
                    for (int x = std::max(0, b.x); x < std::min(w, b.x + b.width); x += sx) ++counts[pixelAt(x, y)];
            }
            std::vector<std::pair<int, std::uint32_t>> commonest;
            for (const auto& [pixel, count] : counts) commonest.emplace_back(count, pixel);
            std::sort(commonest.begin(), commonest.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
            for (const auto& [count, pixel] : commonest) {
                if (plainPixels == kPlainPixels || count < 16) break;
                plainPixel[plainPixels++] = pixel;
            }
            if (plainPixels == 0) return;
            plainKnown = true;
        }
        std::vector<cairo_rectangle_int_t> runs[kPlainPixels];
        for (int i = 0; i < n; ++i) {
            cairo_rectangle_int_t b;
            cairo_region_get_rectangle(region, i, &b);
            const int x0 = std::max(0, b.x), x1 = std::min(w, b.x + b.width);
            for (int y = std::max(0, b.y); y < std::min(h, b.y + b.height); ++y) {
                const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
                for (int x = x0; x < x1;) {
                    const std::uint32_t pixel = row[x] & mask;
                    int k = 0;
                    while (k < plainPixels && plainPixel[k] != pixel) ++k;
                    const int start = x++;
                    while (x < x1 && (row[x] & mask) == pixel) ++x;
                    if (k < plainPixels) runs[k].push_back({start, y, x - start, 1});
                }
            }
        }
        for (int k = 0; k < plainPixels; ++k) {
            if (!plain[k]) plain[k] = cairo_region_create();
            if (!runs[k].empty()) {
                cairo_region_t* found = cairo_region_create_rectangles(runs[k].data(), static_cast<int>(runs[k].size()));
                cairo_region_union(plain[k], found);
                cairo_region_destroy(found);
            }
            if (overPainted) cairo_region_subtract(plain[k], overPainted);
        }
    }
    // Lays the over picture within region (device pixels) where it holds
    // painted pixels; cr's clip and operator as the caller set them.
    void layOver(cairo_t* cr, const cairo_region_t* region) const {
        cairo_region_t* where = overPainted ? cairo_region_copy(overPainted) : nullptr;
        if (where) {
            cairo_region_intersect(where, region);
            if (!cairo_region_is_empty(where)) {
                cairo_save(cr);
                canvasdraw::clipToRegion(cr, where, scaleX, scaleY);
                cairo_set_source_surface(cr, over, 0, 0);
                cairo_paint(cr);
                cairo_restore(cr);
            }
            cairo_region_destroy(where);
        }
    }
    // In target within region (device pixels), the moving graphics as the
    // exact pass drew them over the below picture, slid by (ox, oy), at each
    // pixel where that picture holds them and the below picture is the same
    // where they were drawn and where they go.
    // Only where the transparent picture is neither clear nor opaque does
    // laying it round otherwise than drawing (over a clear pixel it lays
    // the below picture, which the exact drawing holds there too; an opaque
    // one is the top layer's own).
    void layOverBelowWhereTheSame(cairo_surface_t* target, const cairo_region_t* region, int ox, int oy) const {
        cairo_surface_flush(below);
        cairo_surface_flush(overBelow);
        cairo_surface_flush(movingPicture);
        unsigned char* out = cairo_image_surface_get_data(target);
        const unsigned char* base = cairo_image_surface_get_data(below);
        const unsigned char* drawn = cairo_image_surface_get_data(overBelow);
        const unsigned char* laid = cairo_image_surface_get_data(movingPicture);
        if (!out || !base || !drawn || !laid) return;
        const int so = cairo_image_surface_get_stride(target), sb = cairo_image_surface_get_stride(below),
                  sd = cairo_image_surface_get_stride(overBelow), sl = cairo_image_surface_get_stride(movingPicture);
        const int w = std::min({cairo_image_surface_get_width(target), cairo_image_surface_get_width(below),
                                cairo_image_surface_get_width(overBelow)});
        const int h = std::min({cairo_image_surface_get_height(target), cairo_image_surface_get_height(below),
                                cairo_image_surface_get_height(overBelow)});
        // An RGB24 pixel's top byte is of no channel.
        const std::uint32_t mask = cairo_image_surface_get_format(below) == CAIRO_FORMAT_RGB24 ? 0x00ffffffu : 0xffffffffu;
        const std::uint32_t outMask = cairo_image_surface_get_format(target) == CAIRO_FORMAT_RGB24 ? 0x00ffffffu : 0xffffffffu;
        const int n = cairo_region_num_rectangles(region);
        for (int i = 0; i < n; ++i) {
            cairo_rectangle_int_t b;
            cairo_region_get_rectangle(region, i, &b);
            // Where both the pixel and the one it comes from lie in the pictures.
            const int x0 = std::max({b.x, 0, ox}), x1 = std::min({b.x + b.width, w, w + ox});
            const int y0 = std::max({b.y, 0, oy}), y1 = std::min({b.y + b.height, h, h + oy});
            for (int y = y0; y < y1; ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(out + static_cast<std::ptrdiff_t>(y) * so);
                const auto* at = reinterpret_cast<const std::uint32_t*>(base + static_cast<std::ptrdiff_t>(y) * sb);
                const auto* from = reinterpret_cast<const std::uint32_t*>(base + static_cast<std::ptrdiff_t>(y - oy) * sb);
                const auto* pictured = reinterpret_cast<const std::uint32_t*>(drawn + static_cast<std::ptrdiff_t>(y - oy) * sd);
                const auto* transparent = reinterpret_cast<const std::uint32_t*>(laid + static_cast<std::ptrdiff_t>(y - oy) * sl);
                for (int x = x0; x < x1; ++x) {
                    const std::uint32_t a = transparent[x - ox] >> 24;
                    if (a == 0 || a == 0xff) continue;
                    const std::uint32_t p = pictured[x - ox];
                    if ((p >> 24) == 0xff && ((at[x] ^ from[x - ox]) & mask) == 0) row[x] = p & outMask;
                }
            }
        }
    }
    // Whether every still graphic drawn into the pictures is as it was.
    bool pictureGraphicsUnchanged() const {
        for (const auto& [key, d] : drawn) {
            auto g = d.graphic.lock();
            if (!g || g.get() != key || g->drawingChangeCount() != d.count || !g->layer()) return false;
        }
        return true;
    }
};

void GraphicView::MoveCacheDeleter::operator()(MoveCache* cache) const { delete cache; }

namespace {

void addIdentities(const Graphic& g, std::unordered_set<const void*>& out) {
    out.insert(&g);
    if (g.isGroup())
        for (const auto& member : static_cast<const Group&>(g).graphics()) addIdentities(*member, out);
}

// How far a graphic's stroke may paint beyond its drawing bounds: a mitre
// at a sharp corner reaches up to five widths (the limit of ten half widths).
double strokeReach(const Graphic& g) {
    double reach = 0;
    if (const auto& stroke = g.strokeStyle()) reach = 5 * stroke->lineWidth() + stroke->cornerRadius();
    if (g.isGroup())
        for (const auto& member : static_cast<const Group&>(g).graphics()) reach = std::max(reach, strokeReach(*member));
    return reach;
}

// The drawing count of a graphic and of its members: a member's change
// counts for the group it is in.
unsigned long drawingCountWithMembers(const Graphic& g) {
    unsigned long count = g.drawingChangeCount();
    if (g.isGroup())
        for (const auto& member : static_cast<const Group&>(g).graphics()) count += drawingCountWithMembers(*member);
    return count;
}

bool castsAnyShadow(const Graphic& g) {
    if (g.shadowStyle()) return true;
    if (g.isGroup())
        for (const auto& member : static_cast<const Group&>(g).graphics())
            if (castsAnyShadow(*member)) return true;
    return false;
}

// Whether the graphic, or a member, casts a shadow that is drawn.
bool castsDrawnShadow(const Graphic& g) {
    if (const auto& shadow = g.shadowStyle(); shadow && shadow->draws()) return true;
    if (g.isGroup())
        for (const auto& member : static_cast<const Group&>(g).graphics())
            if (castsDrawnShadow(*member)) return true;
    return false;
}

// Saves the state and, in device space clipped to region, lays base down as
// it is and sets OVER for what goes on it; the caller restores.
void beginOverBase(cairo_t* cr, const cairo_region_t* region, cairo_surface_t* base, double scaleX, double scaleY) {
    cairo_save(cr);
    cairo_identity_matrix(cr);
    canvasdraw::clipToRegion(cr, region, scaleX, scaleY);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, base, 0, 0);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

// Lays picture's pixels as they are within region (device pixels) of cr's
// target; cr as it was afterwards.
void layWithin(cairo_t* cr, const cairo_region_t* region, cairo_surface_t* picture, double scaleX, double scaleY) {
    beginOverBase(cr, region, picture, scaleX, scaleY);
    cairo_restore(cr);
}

// The device pixels of the view's visible area (visibleInView), as the cut
// drawing finds them.
PixelBox visibleDevicePixels(const canvasdraw::WindowPass& pass, const draw::Rect& visibleInView) {
    const canvasdraw::DeviceExtents v = canvasdraw::deviceExtents(pass.matrix, pass.scaleX, pass.scaleY, visibleInView);
    const auto clampInt = canvasdraw::clampedPixel;
    return {std::max(0, clampInt(std::floor(v.minX + 1e-6))), std::max(0, clampInt(std::floor(v.minY + 1e-6))),
            std::min(pass.width, clampInt(std::ceil(v.maxX - 1e-6))), std::min(pass.height, clampInt(std::ceil(v.maxY - 1e-6)))};
}

// Where a moving graphic, shown moved by shown device pixels, crosses a side
// of the view's visible area (visibleInView) with an edge that side splits:
// boxes of device pixels reaching that side, owned by the caller. A pass
// over everything covers the rows about the crossing as the side cuts the
// graphic where it now lies, a picture slid by ox columns as it was cut
// where it was made (its sides then as far as ox and a pixel beyond). None
// when more than kMostCrossingDrawn graphics cross: each place draws the
// moving graphics that meet it, a long line in every band of rows it
// passes, about 0.18 ms a graphic crossing on the 10,000-graphic canvas;
// those steps show the picture's rows there (a few levels apart) until the
// pointer rests.
// The graphics are the moving ones as pictured (each with its frame then),
// moved since by moved: only those whose frame comes within kNearSide device
// pixels of a side are looked at further.
constexpr std::size_t kMostCrossingDrawn = 32;
constexpr double kNearSide = 32;
constexpr double kShortCurved = 32;

template <class Pictured>
cairo_region_t* placesCutByTheViewsSides(const std::vector<Pictured>& moving, draw::Point moved,
                                         const canvasdraw::WindowPass& pass, const draw::Rect& visibleInView, int ox,
                                         draw::Point shown, double pixelsPerPoint) {
    const PixelBox visible = visibleDevicePixels(pass, visibleInView);
    const auto clampInt = canvasdraw::clampedPixel;
    if (visible.x0 >= visible.x1 || visible.y0 >= visible.y1) return nullptr;
    const double sides[2][2] = {{std::min(visible.x0, visible.x0 + ox) - 2.0, std::max(visible.x0, visible.x0 + ox) + 2.0},
                                {std::min(visible.x1, visible.x1 + ox) - 2.0, std::max(visible.x1, visible.x1 + ox) + 2.0}};
    const double devicePerPoint = std::max(std::fabs(pass.matrix.xx) * pass.scaleX, 1e-9);
    const bool finer = std::max(pass.scaleX, pass.scaleY) > 1;
    std::vector<cairo_rectangle_int_t> boxes;
    std::vector<draw::Rect> found;
    std::size_t crossing = 0;
    // A slide's transform neither turns nor shears: each frame's device
    // extents from its corners' two coordinates.
    const cairo_matrix_t& m = pass.matrix;
    auto extents = [&](const draw::Rect& r) {
        if (m.xy != 0 || m.yx != 0) return canvasdraw::deviceExtents(m, pass.scaleX, pass.scaleY, r);
        const double ax = (m.xx * r.minX() + m.x0) * pass.scaleX, bx = (m.xx * r.maxX() + m.x0) * pass.scaleX;
        const double ay = (m.yy * r.minY() + m.y0) * pass.scaleY, by = (m.yy * r.maxY() + m.y0) * pass.scaleY;
        return canvasdraw::DeviceExtents{std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
    };
    // The graphics near a side; lines first (they most often cross with a
    // sloped piece, and past a few crossing there is no need to look on).
    std::vector<std::shared_ptr<Graphic>> near;
    std::size_t lines = 0;
    for (const Pictured& p : moving) {
        const canvasdraw::DeviceExtents f = extents(draw::offsetRect(p.frame, moved.x, moved.y));
        bool meets = false;
        for (const auto& side : sides)
            meets = meets || (f.minX + shown.x - kNearSide <= side[1] && f.maxX + shown.x + kNearSide >= side[0]);
        if (!meets || f.maxY + shown.y + kNearSide < visible.y0 || f.minY + shown.y - kNearSide > visible.y1) continue;
        auto g = p.graphic.lock();
        if (!g || !g->layer()) continue;
        near.push_back(std::move(g));
        if (near.back()->isLineGraphic()) std::swap(near.back(), near[lines++]);
    }
    for (const auto& g : near) {
        const double reach = strokeReach(*g) + 2 / std::max(pixelsPerPoint, 1e-9);
        const canvasdraw::DeviceExtents e = canvasdraw::deviceExtents(
            pass.matrix, pass.scaleX, pass.scaleY,
            draw::insetRect(draw::unionRect(g->drawingBounds(), g->invalidationBounds()), -reach, -reach));
        if (e.maxY + shown.y < visible.y0 || e.minY + shown.y > visible.y1) continue;
        const double pad = reach * devicePerPoint + 4;
        const int left = clampInt(std::floor(e.minX + shown.x)), right = clampInt(std::ceil(e.maxX + shown.x));
        const std::size_t boxesBefore = boxes.size();
        for (int s = 0; s < 2; ++s) {
            const auto& side = sides[s];
            if (e.minX + shown.x > side[1] || e.maxX + shown.x < side[0]) continue;
            found.clear();
            // The curves of a graphic past kShortCurved device pixels
            // across, and every curve on a finer target than 1: the rows a
            // side cuts through them differ by up to 20 levels (a circle 60
            // pixels across), through smaller ones at a device scale of 1
            // by a level or two, as a slide's other cuts do.
            const bool curvesToo = finer || g->drawingBounds().width() * devicePerPoint > kShortCurved;
            graphicpictures::Pictures::boxesCrossingColumns(*g, pass.matrix, pass.scaleX, pass.scaleY, shown,
                                                            side[0], side[1], pad, curvesToo, found);
            for (const draw::Rect& r : found) {
                // To the side itself, so that the side is the clip's there;
                // no further than the graphic paints.
                const int x0 = std::max(left, s == 0 ? visible.x0 : std::max(visible.x0, clampInt(std::floor(r.minX()))));
                const int x1 = std::min(right, s == 1 ? visible.x1 : std::min(visible.x1, clampInt(std::ceil(r.maxX()))));
                const int y0 = std::max(visible.y0, clampInt(std::floor(r.minY())));
                const int y1 = std::min(visible.y1, clampInt(std::ceil(r.maxY())));
                if (x0 < x1 && y0 < y1) boxes.push_back({x0, y0, x1 - x0, y1 - y0});
            }
        }
        if (boxes.size() > boxesBefore && ++crossing > kMostCrossingDrawn) return nullptr;
    }
    if (boxes.empty()) return nullptr;
    return cairo_region_create_rectangles(boxes.data(), static_cast<int>(boxes.size()));
}

}  // namespace

void GraphicView::setKeepsPicturesDuringMoves(bool on) { keepsPicturesDuringMoves = on; }

std::size_t GraphicView::dragsSetUpAhead() { return setUpAhead; }
std::size_t GraphicView::dragsPaintRegionAhead() { return regionAhead; }

void GraphicView::beginDrawingMovingGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    moveCache_.reset();
    ZDModel* m = graphModel();
    std::unique_ptr<MoveCache, MoveCacheDeleter> ahead = std::move(moveSetUpAhead_);
    if (!m || graphics.empty()) return;
    // The set-up made ahead, when it was made from these graphics and
    // nothing changed since.
    bool same = ahead && ahead->aheadModel == m && ahead->aheadStamp == ZDModel::changeStamp() &&
                ahead->aheadKeeps == keepsPicturesDuringMoves && ahead->aheadPrepared.size() == graphics.size();
    for (std::size_t i = 0; same && i < graphics.size(); ++i) same = ahead->aheadPrepared[i].lock() == graphics[i];
    if (same) {
        ++setUpAhead;
        moveCache_ = std::move(ahead);
        return;
    }
    moveCache_ = makeMoveCache(*m, graphics, keepsPicturesDuringMoves);
}

std::unique_ptr<GraphicView::MoveCache, GraphicView::MoveCacheDeleter> GraphicView::makeMoveCache(
    ZDModel& model, const std::vector<std::shared_ptr<Graphic>>& graphics, bool keepsPictures) {
    ZDModel* m = &model;
    std::unique_ptr<MoveCache, MoveCacheDeleter> cache(new MoveCache);
    // Without pictures every pass draws whole; what the drag found as it
    // began still tells a still graphic changed while the notices are held.
    if (!keepsPictures) cache->usable = false;
    cache->moving.reserve(2 * graphics.size());
    cache->movingTop.reserve(graphics.size());
    cache->movingKeep.reserve(graphics.size());
    std::vector<Graphic*> followers;
    for (const auto& g : graphics) {
        if (!g) continue;
        addIdentities(*g, cache->moving);
        for (Graphic* up = g->group(); up; up = up->group()) cache->moving.insert(up);
        Graphic* top = g->greatestAncestor();
        if (!top) top = g.get();
        if (cache->movingTop.insert(top).second) cache->movingKeep.push_back(top->weak_from_this());
        g->addConnectedLinesToSet(followers, true);
        g->addConnectedLinesToSet(followers, false);
    }
    // Lines that follow what moves change with it.
    for (Graphic* line : followers) {
        addIdentities(*line, cache->moving);
        Graphic* top = line->greatestAncestor();
        if (!top) top = line;
        if (cache->movingTop.insert(top).second) cache->movingKeep.push_back(top->weak_from_this());
    }
    for (const Graphic* top : cache->movingTop)
        if (castsAnyShadow(*top)) cache->usable = false;
    // Only graphics the canvas holds by reference are followed.
    for (const auto& weak : cache->movingKeep)
        if (weak.expired()) return nullptr;
    // Drawing order, as drawModel draws: artboard layers above the others.
    const auto& layers = m->combinedLayers();
    std::vector<const ZDLayer*> order;
    for (std::size_t i = layers.size(); i-- > 0;)
        if (!layers[i]->isArtboardLayer()) order.push_back(layers[i].get());
    for (std::size_t i = layers.size(); i-- > 0;)
        if (layers[i]->isArtboardLayer()) order.push_back(layers[i].get());
    std::size_t total = 0;
    for (const ZDLayer* layer : order) total += layer->graphics().size();
    cache->upper.reserve(total);
    bool found = false;
    std::vector<const Graphic*> after;  // from the lowest moving graphic on, in order
    after.reserve(total);
    std::size_t highest = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        cache->layerOrder[order[i]] = static_cast<int>(i);
        const auto& list = order[i]->graphics();  // front first
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            const bool moves = cache->movingTop.count(it->get()) > 0;
            if (!found && moves) {
                found = true;
                cache->splitLayer = static_cast<int>(i);
            }
            if (!found) continue;
            if (moves) {
                highest = after.size();
                cache->highLayer = static_cast<int>(i);
            }
            after.push_back(it->get());
            cache->upper.insert(it->get());
        }
    }
    if (!found) return nullptr;
    for (std::size_t k = highest + 1; k < after.size(); ++k) cache->above.insert(after[k]);
    cache->stillGraphics.reserve(total);
    for (const auto& layer : layers) {
        cache->layerSizes.emplace_back(layer.get(), layer->graphics().size());
        for (const auto& g : layer->graphics()) {
            if (castsDrawnShadow(*g)) cache->shadowed.push_back(g);
            if (!cache->movingTop.count(g.get()))
                cache->stillGraphics.push_back({g, g.get(), drawingCountWithMembers(*g)});
        }
    }
    cache->ownChangesStamp = ZDModel::changeStamp();
    cache->shadowsKnown = true;
    cache->nothingStillBetween = std::all_of(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(highest + 1),
                                             [&](const Graphic* g) { return cache->movingTop.count(g) > 0; });
    if (!cache->nothingStillBetween) {
        std::size_t lastStill = 0;
        for (std::size_t k = 0; k <= highest; ++k)
            if (!cache->movingTop.count(after[k])) lastStill = k;
        // The same walk again, for references to the graphics.
        std::size_t k = 0;
        for (std::size_t i = static_cast<std::size_t>(cache->splitLayer); i < order.size() && k <= lastStill; ++i) {
            const auto& list = order[i]->graphics();
            for (auto it = list.rbegin(); it != list.rend() && k <= lastStill; ++it) {
                if (k == 0 && it->get() != after[0]) continue;
                if (cache->movingTop.count(it->get())) {
                    if (k < lastStill) {
                        cache->lowerMoving.push_back(*it);
                        cache->lowerMovingAt.push_back(k);
                    }
                } else if (order[i]->isVisible()) {
                    cache->stillBetween.push_back(*it);
                    cache->stillBetweenAt.push_back(k);
                }
                ++k;
            }
        }
    }
    return cache;
}

void GraphicView::endDrawingMovingGraphics() {
    moveCache_.reset();
    // The drag took the spares it found: new ones once the canvas rests.
    sparePicturesWanted();
}

void GraphicView::SparesDeleter::operator()(sparepixels::Spares* spares) const { delete spares; }

std::size_t GraphicView::sparePicturesHeld() const { return spares_ ? spares_->held() : 0; }

bool GraphicView::wantsSparePictures() const {
    // A selection whose drag slides, in a window, the drag's pictures on
    // and able to stand for its passes; none while a drag runs (it takes them).
    const ZDSelection* sel = selection();
    return window() && keepsPicturesDuringMoves && !moveCache_ && sel && sel->count() >= kSlidingMovingGraphics &&
           !presentationMode() && !areLinksVisible() && !areNotesVisible() && spares_ && spares_->width() > 0;
}

void GraphicView::sparePicturesWanted() {
    if (sparesTimer_) sparesTimer_->invalidate();
    sparesTimer_.reset();
    // Made for the selection and the canvas as they were.
    dropMoveSetUpAhead();
    dropDuplicateAhead();
    dropCopiesAhead();
    if (!wantsSparePictures()) {
        if (spares_ && !moveCache_) spares_->drop();
        return;
    }
    resumeSparePicturesSoon();
}

void GraphicView::makeSparePicturesStep() {
    auto again = [this] {
        fnd::RunLoop::main().performOnNextTurn(
            [this, alive = std::weak_ptr<bool>(alive_)] {
                if (alive.lock()) makeSparePicturesStep();
            },
            fnd::DefaultRunLoopMode);
    };
    if (!wantsSparePictures()) {
        sparesStepsRunning_ = false;
        if (spares_ && !moveCache_) spares_->drop();
        return;
    }
    // Input first: a key or a press waiting is handled before any spare.
    if (kit::Application::inputIsWaiting()) return again();
    if (spares_->makeOne(kSparePicturesForADrag)) return again();
    // Then, in turns of their own, the drag's set-up (each turn gives way
    // to input first, as above).
    if (makeMoveSetUpAhead()) return again();
    // Then the pictures of a Duplicate, one a turn.
    if (makeDuplicateAheadStep()) return again();
    // Then the Duplicate's copies, in a turn of their own.
    if (makeCopiesAheadStep()) return again();
    sparesStepsRunning_ = false;
}

void GraphicView::dropMoveSetUpAhead() {
    if (!moveSetUpAhead_) return;
    // Let go of in a turn of its own: its sets hold every graphic moved,
    // and the key or the notice that makes it stale is shown first.
    std::shared_ptr<MoveCache> stale(moveSetUpAhead_.release(), MoveCacheDeleter());
    fnd::RunLoop::main().performOnNextTurn([stale] {}, fnd::DefaultRunLoopMode);
}

bool GraphicView::makeMoveSetUpAhead() {
    ZDModel* m = graphModel();
    ZDSelection* sel = selection();
    if (!m || !sel) return false;
    const unsigned long stamp = ZDModel::changeStamp();
    if (moveSetUpAhead_ && moveSetUpAhead_->aheadModel == m && moveSetUpAhead_->aheadStamp == stamp &&
        moveSetUpAhead_->aheadKeeps == keepsPicturesDuringMoves) {
        // A turn of its own: where the moving graphics paint, for the
        // canvas as the window's last pass showed it.
        MoveCache& c = *moveSetUpAhead_;
        nudgepicture::Picture* canvas = nudgepicture::Picture::existing(*this);
        if (c.aheadPixelsPerPoint != 0 || !canvas) return false;
        const canvasdraw::WindowPass with = canvas->drawnWith();
        c.matrix = with.matrix;
        c.scaleX = with.scaleX;
        c.scaleY = with.scaleY;
        c.magnetMargin = drawingProperties().showsMagnets ? 4 / pixelsPerPoint() : 0;
        c.aheadRegion = c.regionWhereMovingPaint(pixelsPerPoint());
        c.aheadMatrix = c.matrix;
        c.aheadScaleX = c.scaleX;
        c.aheadScaleY = c.scaleY;
        c.aheadMagnet = c.magnetMargin;
        c.aheadPixelsPerPoint = pixelsPerPoint();
        return true;
    }
    moveSetUpAhead_.reset();
    // As a press takes them: no artboard carries anything (a press then
    // makes its own).
    std::vector<std::shared_ptr<Graphic>> movables = canvasinteraction::movableGraphics(*sel);
    if (movables.size() < kSlidingMovingGraphics || !canvasinteraction::artboardContents(*m, movables).empty())
        return false;
    const std::vector<std::shared_ptr<Graphic>> prepared = prepareToEfficientlyMoveBaseGraphics(movables);
    std::unique_ptr<MoveCache, MoveCacheDeleter> cache = makeMoveCache(*m, prepared, keepsPicturesDuringMoves);
    if (!cache) return false;
    cache->aheadModel = m;
    cache->aheadStamp = stamp;
    cache->aheadKeeps = keepsPicturesDuringMoves;
    cache->aheadMovables.reserve(movables.size());
    for (const auto& g : movables) cache->aheadMovables.push_back(g.get());
    cache->aheadPrepared.assign(prepared.begin(), prepared.end());
    moveSetUpAhead_ = std::move(cache);
    return true;
}

std::vector<std::shared_ptr<Graphic>> GraphicView::movePreparedAhead(const std::vector<std::shared_ptr<Graphic>>& movables) {
    MoveCache* ahead = moveSetUpAhead_.get();
    bool same = ahead && ahead->aheadModel == graphModel() && ahead->aheadStamp == ZDModel::changeStamp() &&
                ahead->aheadMovables.size() == movables.size();
    for (std::size_t i = 0; same && i < movables.size(); ++i) same = ahead->aheadMovables[i] == movables[i].get();
    std::vector<std::shared_ptr<Graphic>> prepared;
    if (same) {
        prepared.reserve(ahead->aheadPrepared.size());
        for (const auto& weak : ahead->aheadPrepared) {
            std::shared_ptr<Graphic> g = weak.lock();
            if (!g) {
                same = false;
                break;
            }
            prepared.push_back(std::move(g));
        }
    }
    if (same) return prepared;
    dropMoveSetUpAhead();
    return {};
}

void GraphicView::noteWindowPixelsSize(int width, int height) {
    if (!spares_) spares_.reset(new sparepixels::Spares);
    if (width == spares_->width() && height == spares_->height()) return;
    spares_->setSize(width, height);
    sparePicturesWanted();
}

void GraphicView::redrawWhereStillGraphicsChanged() {
    const bool whole = moveCache_ && moveCache_->valid && !moveCache_->pictureGraphicsUnchanged();
    redrawStillGraphicsChangedWhileNoticesAreHeld();
    takeWholeShadowedGraphicsIntoDamageBeforeDisplay();
    if (whole) setNeedsDisplay(true);
}

void GraphicView::redrawStillGraphicsChangedWhileNoticesAreHeld() {
    ZDModel* m = graphModel();
    if (!moveCache_ || !m || ZDModel::changeStamp() == moveCache_->ownChangesStamp) return;
    MoveCache& c = *moveCache_;
    // With the notices going out, theirs are the changes' damage.
    if (const ZDPortfolio* p = m->portfolio(); !p || p->notificationsAllowed()) return;
    bool changed = !c.layersHoldAsMany(*m);
    for (std::size_t i = 0; !changed && i < c.stillGraphics.size(); ++i) {
        const MoveCache::Still& s = c.stillGraphics[i];
        auto g = s.graphic.lock();
        changed = !g || !g->layer() || drawingCountWithMembers(*g) != s.count;
    }
    if (!changed) {
        c.ownChangesStamp = ZDModel::changeStamp();
        return;
    }
    // What the drawing of the drag found as it began (the order, the
    // shadows, the pictures) is found again as the canvas is now, and all
    // of it drawn again: where the graphic was and where it draws now among it.
    std::vector<std::shared_ptr<Graphic>> moving;
    moving.reserve(c.movingKeep.size());
    for (const auto& weak : c.movingKeep)
        if (auto g = weak.lock()) moving.push_back(std::move(g));
    const bool slides = c.slides;
    dropMovePictures();
    beginDrawingMovingGraphics(moving);
    if (moveCache_) moveCache_->slides = slides;
    setNeedsDisplay(true);
}

void GraphicView::takeWholeShadowedGraphicsIntoDamageBeforeDisplay() {
    // Called as a step's own changes are done.
    if (moveCache_) moveCache_->ownChangesStamp = ZDModel::changeStamp();
    if (!window()) return;
    const unsigned long request = ++wholeShadowsRequest_;
    fnd::RunLoop::main().performBeforeNextDisplay([this, alive = std::weak_ptr<bool>(alive_), request] {
        if (!alive.lock() || request != wholeShadowsRequest_) return;
        takeWholeShadowedGraphicsIntoDamage();
    });
}

void GraphicView::takeWholeShadowedGraphicsIntoDamage() {
    ZDModel* m = graphModel();
    if (!m || !needsDisplay()) return;
    const draw::Rect visible = visibleRect();
    std::vector<draw::Rect> pending;
    for (const draw::Rect& r : dirtyRects()) {
        if (draw::containsRect(r, visible)) return;  // all of it is drawn again
        pending.push_back(r);
    }
    std::unordered_set<const Graphic*> taken;
    std::vector<ZDSpatialIndex::Candidate> found;
    std::vector<const Graphic*> meeting;
    // During a drag the shadowed graphics may be known: only they are looked at.
    const bool known = moveCache_ && moveCache_->shadowsStillKnown(*m);
    if (known && moveCache_->shadowed.empty()) return;
    while (!pending.empty()) {
        const draw::Rect r = pending.back();
        pending.pop_back();
        // As drawLayer finds them: the canvas's index for its own layers,
        // the graphics of a layer from elsewhere one by one.
        meeting.clear();
        if (known) {
            for (const auto& weak : moveCache_->shadowed)
                if (auto g = weak.lock(); g && g->layer() && g->layer()->isVisible()) meeting.push_back(g.get());
        }
        for (const auto& layer : m->combinedLayers()) {
            if (known) break;
            if (!layer->isVisible()) continue;
            if (ZDModel* owner = layer->model(); owner && !layer->isLayerClone()) {
                found.clear();
                owner->spatialIndex().graphicsMeetingRect(r, found);
                for (const auto& c : found)
                    if (c.layer == layer.get()) meeting.push_back(c.graphic);
            } else {
                for (const auto& g : layer->graphics()) meeting.push_back(g.get());
            }
        }
        for (const Graphic* g : meeting) {
            if (!castsDrawnShadow(*g) || taken.count(g)) continue;
            const draw::Rect bounds = g->drawingBounds();
            if (!draw::intersectsRect(bounds, r)) continue;
            taken.insert(g);
            const draw::Rect whole = invalidationRectForGraphicRect(bounds);
            if (draw::containsRect(r, whole)) continue;
            setNeedsDisplayInRect(whole);
            pending.push_back(whole);
        }
    }
}

void GraphicView::dropMovePictures() {
    if (!moveCache_ || !moveCache_->valid) return;
    moveCache_->clearPictures();
    ++movePicturesDropped_;
}

void GraphicView::noteChangeDuringMove(const fnd::Notification& n) {
    if (!moveCache_) return;
    bool named = false, still = false;
    auto consider = [&](const fnd::Value& v) {
        if (!v.isNumber()) return;
        named = true;
        const auto* g = reinterpret_cast<const void*>(static_cast<std::intptr_t>(v.integerValue()));
        if (!moveCache_->moving.count(g)) still = true;
    };
    consider(n.info(GraphicKey));
    for (const auto& v : n.info(GraphicsKey).arrayValue()) consider(v);
    // A still graphic may cast a shadow now.
    if (!named || still) moveCache_->shadowsKnown = false;
    if (!moveCache_->valid) return;
    if (!named || still) dropMovePictures();
}

bool GraphicView::takeMovePassShare(const ZDLayer& layer, std::vector<std::shared_ptr<Graphic>>& graphics,
                                    std::vector<std::shared_ptr<Graphic>>& shadows) {
    MoveCache& c = *moveCache_;
    const bool taken = [&] {
        const auto at = c.layerOrder.find(&layer);
        // A layer that came after the drag began: above everything.
        const int place = at == c.layerOrder.end() ? static_cast<int>(c.layerOrder.size()) : at->second;
        // Each layer draws its shadows beneath all its graphics: they go with the
        // part of the drawing that begins the layer.
        const bool beforeLow = place < c.splitLayer, low = place == c.splitLayer;
        const bool beforeHigh = place < c.highLayer, high = place == c.highLayer, afterHigh = place > c.highLayer;
        auto keep = [&graphics](auto&& wanted) {
            graphics.erase(std::remove_if(graphics.begin(), graphics.end(), [&](const auto& g) { return !wanted(*g); }), graphics.end());
        };
        auto isMoving = [&c](const Graphic& g) { return c.movingTop.count(&g) > 0; };
        auto isUpper = [&c](const Graphic& g) { return c.upper.count(&g) > 0; };
        auto isAbove = [&c](const Graphic& g) { return c.above.count(&g) > 0; };
        switch (movePass_) {
        case MovePass::All:
            return true;
        case MovePass::Below:
            if (!beforeLow && !low) return false;
            if (beforeLow) {
                shadows = graphics;
            } else {
                for (const auto& g : graphics)
                    if (!isMoving(*g)) shadows.push_back(g);
                keep([&](const Graphic& g) { return !isUpper(g); });
            }
            for (const auto& g : shadows) c.record(g);
            for (const auto& g : graphics) c.record(g);
            return true;
        case MovePass::StillAbove:
            if (beforeLow) return false;
            keep([&](const Graphic& g) { return !isMoving(g) && (!low || isUpper(g)); });
            if (!low) shadows = graphics;
            for (const auto& g : graphics) c.record(g);
            return true;
        case MovePass::Middle:
            if (beforeLow || afterHigh) return false;
            keep([&](const Graphic& g) { return (!low || isUpper(g)) && !isAbove(g) && c.meetsMovingRegion(g); });
            if (!low) shadows = graphics;
            return true;
        case MovePass::Between:
            // The middle's still graphics wherever they are.
            if (beforeLow || afterHigh) return false;
            keep([&](const Graphic& g) { return !isMoving(g) && (!low || isUpper(g)) && !isAbove(g); });
            if (!low) shadows = graphics;
            for (const auto& g : graphics) c.record(g);
            return true;
        case MovePass::Moving:
            // Only the moving graphics (which cast no shadows).
            if (beforeLow || afterHigh) return false;
            if (c.onlyWhere) {
                const double reach = onlyWhereReach();
                keep([&](const Graphic& g) { return isMoving(g) && c.paintsOnlyWhere(g, reach + strokeReach(g)); });
            } else {
                keep(isMoving);
            }
            return true;
        case MovePass::Above:
            if (beforeHigh) return false;
            if (!high) shadows = graphics;
            keep([&](const Graphic& g) { return !high || isAbove(g); });
            for (const auto& g : shadows) c.record(g);
            for (const auto& g : graphics) c.record(g);
            return true;
        }
        return true;
    }();
    if (!taken) return false;
    // Making pictures where a pass first needs them: only what paints there
    // (the shadows beneath the layer go as the share gave them).
    if (c.making) {
        const ZDDrawingViewProperties props = drawingProperties();
        ZDSelection* sel = shouldDrawSelectionHighlights() ? selection() : nullptr;
        const double width = beneathHighlightWidth(props);
        graphics.erase(std::remove_if(graphics.begin(), graphics.end(),
                                      [&](const auto& g) {
                                          // A selected graphic's highlight beneath it reaches beyond it.
                                          std::optional<draw::Rect> beneath;
                                          if (sel && sel->graphicIsSelected(g.get())) beneath = beneathHighlightBounds(*g, width);
                                          return !c.meetsMaking(*g, props.pixelsPerPoint, beneath ? &*beneath : nullptr);
                                      }),
                       graphics.end());
    }
    return true;
}

bool GraphicView::drawFromMovePictures(const draw::Rect& dirty, draw::Context& context) {
    MoveCache& c = *moveCache_;
    ZDModel* m = graphModel();
    if (!m || !c.usable) return false;
    // What the pictures cannot stand for: pixels that change with the
    // selection or the pointer beyond the moving graphics.
    if (directEditing_->cropEditingGraphic() || directEditing_->creatingGraphic_ || !animatingGraphics_.empty() ||
        directEditing_->lineTarget() || areLinksVisible() || areNotesVisible() || presentationMode()) {
        dropMovePictures();
        return false;
    }
    cairo_t* cr = context.cairo();
    // The pictures are of the window's own pixels: other targets (a
    // snapshot, a print) are drawn whole.
    const std::optional<canvasdraw::WindowPass> pass = canvasdraw::windowPassOf(cr, window());
    if (!pass) return false;
    cairo_surface_t* target = pass->surface;
    const cairo_format_t format = pass->format;
    const int width = pass->width, height = pass->height;
    const double scaleX = pass->scaleX, scaleY = pass->scaleY;
    const cairo_matrix_t matrix = pass->matrix;
    const bool moved = !canvasdraw::sameMatrix(matrix, c.matrix) || width != c.width || height != c.height ||
                       scaleX != c.scaleX || scaleY != c.scaleY;
    if (c.valid && moved) {
        // A drag that scrolls the canvas under it at every step (autoscroll)
        // would make the pictures again each time: it draws whole.
        if (++c.transformChanges > 2) c.usable = false;
        if (c.slid) {
            // A scroll moved the slid pixels along with the rest and asks
            // for what comes into view only: all of it is drawn in the next turn.
            c.slid = false;
            if (c.wholeRedrawTimer) c.wholeRedrawTimer->invalidate();
            c.wholeRedrawTimer = fnd::RunLoop::main().scheduleTimer(
                0, false,
                [this, alive = std::weak_ptr<bool>(alive_), cache = &c](fnd::Timer&) {
                    if (!alive.lock() || moveCache_.get() != cache) return;
                    cache->wholeRedrawTimer.reset();
                    setNeedsDisplay(true);
                },
                fnd::CommonModes);
        }
        dropMovePictures();
        if (!c.usable) return false;
    } else if (c.valid && !c.pictureGraphicsUnchanged()) {
        dropMovePictures();
    }
    // The moving graphics pictured before they moved, for another
    // transform than this pass's (a scroll since): drawn exactly.
    if (c.picturedBeforeMoving && !c.valid && moved) c.clearMovingPictures();
    c.picturedBeforeMoving = false;
    c.matrix = matrix;
    c.width = width;
    c.height = height;
    c.scaleX = scaleX;
    c.scaleY = scaleY;

    // The device pixels this pass draws: the clip the window set.
    cairo_region_t* needed = canvasdraw::passDeviceRegion(cr, *pass);
    if (!needed) return false;

    const ZDDrawingViewProperties props = drawingProperties();
    c.magnetMargin = props.showsMagnets ? 4 / pixelsPerPoint() : 0;
    const bool slide = c.slides && slidesMovingGraphics && c.movingTop.size() >= kSlidingMovingGraphics &&
                       matrix.xy == 0 && matrix.yx == 0;
    if (!c.below) {
        c.findEmptyPasses(*m);
        c.below = newMovePicture(spares_.get(), format, width, height);
        c.still = newMovePicture(spares_.get(), format, width, height);
        c.over = newMovePicture(spares_.get(), CAIRO_FORMAT_ARGB32, width, height);
        if (slide)
            c.between = c.nothingStillBetween ? cairo_surface_reference(c.below)
                                              : newMovePicture(spares_.get(), format, width, height);
        for (cairo_surface_t* picture : {c.below, c.still, c.over, c.between})
            if (picture) cairo_surface_set_device_scale(picture, scaleX, scaleY);
        c.valid = cairo_region_create();
    }
    // Where the pictures lack pixels this pass needs, they are made now.
    cairo_region_t* missing = cairo_region_copy(needed);
    cairo_region_subtract(missing, c.valid);
    if (!cairo_region_is_empty(missing)) {
        cairo_rectangle_int_t extents;
        cairo_region_get_extents(missing, &extents);
        cairo_surface_flush(target);
        // The lacking pixels are often a thin frame round what the pictures
        // hold (the edges a drag first reaches): drawn a rectangle at a time
        // then, each asking only for the graphics near it, rather than over
        // the box round them all. Each pixel is drawn once either way.
        std::vector<cairo_region_t*> pieces;
        {
            const int n = cairo_region_num_rectangles(missing);
            long long held = 0;
            for (int i = 0; i < n; ++i) {
                cairo_rectangle_int_t r;
                cairo_region_get_rectangle(missing, i, &r);
                held += static_cast<long long>(r.width) * r.height;
            }
            if (n > 1 && n <= 64 && static_cast<long long>(extents.width) * extents.height > 4 * held) {
                for (int i = 0; i < n; ++i) {
                    cairo_rectangle_int_t r;
                    cairo_region_get_rectangle(missing, i, &r);
                    pieces.push_back(cairo_region_create_rectangle(&r));
                }
            } else {
                pieces.push_back(cairo_region_reference(missing));
            }
        }
        // The background paints each piece whole and opaque: the window's
        // pixels beneath it are not copied into the below picture first.
        bool backgroundCovers = backgroundIsOpaque();
        for (cairo_region_t* piece : pieces) {
            cairo_rectangle_int_t box;
            cairo_region_get_extents(piece, &box);
            if (!draw::containsRect(dirty, c.viewRect(box))) backgroundCovers = false;
        }
        auto make = [&](cairo_surface_t* picture, cairo_surface_t* from, MovePass pass) {
            cairo_t* pc = cairo_create(picture);
            if (!(pass == MovePass::Below && backgroundCovers)) {
                canvasdraw::clipToRegion(pc, missing, scaleX, scaleY);
                cairo_set_operator(pc, from ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_CLEAR);
                if (from) cairo_set_source_surface(pc, from, 0, 0);
                cairo_paint(pc);
                cairo_reset_clip(pc);
            }
            cairo_set_operator(pc, CAIRO_OPERATOR_OVER);
            for (cairo_region_t* piece : pieces) {
                cairo_save(pc);
                cairo_set_matrix(pc, &matrix);
                cairo_rectangle_int_t box;
                cairo_region_get_extents(piece, &box);
                const draw::Rect area = draw::intersectionRect(c.viewRect(box), dirty);
                canvasdraw::drawAsUnderOneBox(pc, piece, scaleX, scaleY, [&] {
                    // A graphic the piece's clip cuts is drawn as the pass over
                    // the whole view draws it: cut at a column, cairo samples
                    // the rows a straight edge crosses there (a wide line's by
                    // many levels), and the next piece, cut at the same column,
                    // would show the seam.
                    const canvasdraw::StandInForBackingStore standIn(picture, window());
                    draw::Context pictureContext(pc);
                    const MovePassScope passScope(*this, pass);
                    c.making = piece;
                    if (pass == MovePass::Below) {
                        drawBackgroundInRect(area, pictureContext);
                        drawGrid(false, area, pictureContext);
                        if (!c.noneBelow) drawModel(*m, area, pictureContext, props);
                    } else if (pass == MovePass::Between) {
                        drawModel(*m, area, pictureContext, props);
                    } else {
                        if (!(pass == MovePass::Above ? c.noneAbove : c.noneStillAbove))
                            drawModel(*m, area, pictureContext, props);
                        drawFrontDecorations(area, pictureContext);
                    }
                    c.making = nullptr;
                });
                cairo_restore(pc);
            }
            cairo_destroy(pc);
            cairo_surface_flush(picture);
        };
        // The window's pixels under the view, then what lies below the moving
        // graphics; the still picture goes on from there.
        make(c.below, target, MovePass::Below);
        make(c.over, nullptr, MovePass::Above);
        c.notePaintedOver(missing);
        if (c.between) {
            // What does not move is the still graphics up to the highest
            // moving one with what lies above it laid over them: the still
            // picture made from the two, not drawn a third time.
            if (c.between != c.below) make(c.between, c.below, MovePass::Between);
            cairo_t* pc = cairo_create(c.still);
            canvasdraw::clipToRegion(pc, missing, scaleX, scaleY);
            cairo_identity_matrix(pc);
            cairo_set_operator(pc, CAIRO_OPERATOR_SOURCE);
            cairo_set_source_surface(pc, c.between, 0, 0);
            cairo_paint(pc);
            // The over picture only on its tiles that hold painted pixels.
            cairo_set_operator(pc, CAIRO_OPERATOR_OVER);
            c.layOver(pc, missing);
            cairo_destroy(pc);
            cairo_surface_flush(c.still);
        } else {
            make(c.still, c.below, MovePass::StillAbove);
        }
        for (cairo_region_t* piece : pieces) cairo_region_destroy(piece);
        cairo_region_union(c.valid, missing);
        if (c.movingIsShown) c.notePlain(missing);
    }
    cairo_region_destroy(missing);

    // A slide lays the still picture where it lays nothing else.
    if (slide && c.between && slideMovingPictures(*pass, needed, cr)) {
        cairo_region_destroy(needed);
        ++movePassesFromPictures_;
        ++movePassesSlid_;
        return true;
    }
    // Drawn exactly: the moving graphics show where they are.
    c.slid = false;
    c.shownError = {0, 0};
    if (c.settleTimer) c.settleTimer->invalidate();
    c.settleTimer.reset();
    const bool keepsPicture = c.keepsMovingPicture && c.movingPicture;
    c.keepsMovingPicture = false;
    if (!keepsPicture) c.clearMovingPictures();

    // Where the moving graphics are: the below picture, then everything from
    // the lowest moving graphic up, and the decorations in front.
    if (c.movingRegion) cairo_region_destroy(c.movingRegion);
    c.movingRegion = c.regionWhereMovingPaint(pixelsPerPoint());
    cairo_region_t* everywhere = slide && c.between && !keepsPicture ? cairo_region_copy(c.movingRegion) : nullptr;
    cairo_region_intersect(c.movingRegion, needed);
    // The still picture wherever this pass draws, but where the moving
    // graphics are: the below picture is laid there next, over all of it.
    {
        cairo_save(cr);
        cairo_identity_matrix(cr);
        if (!cairo_region_is_empty(c.movingRegion)) {
            cairo_region_t* still = cairo_region_copy(needed);
            cairo_region_subtract(still, c.movingRegion);
            canvasdraw::clipToRegion(cr, still, scaleX, scaleY);
            cairo_region_destroy(still);
        }
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, c.still, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    // Only moving graphics lie between the below picture and the over one:
    // they are drawn over it into a picture of their own, laid where they
    // are and kept for the steps that follow, where they slide over the same
    // plain pixels (their transparent picture, laid over the below one,
    // rounds otherwise; it is drawn only where a slide first needs it).
    // A drag of many (Select All) keeps laying the transparent picture, as
    // its later steps slide it from the first: drawing them twice costs a
    // sixth more a step there.
    const bool keepsOverBelow = everywhere && c.nothingStillBetween && !cairo_region_is_empty(c.movingRegion) &&
                                c.movingTop.size() < kSlidingFromFirstStep;
    bool laidFromPicture = false;
    if (everywhere && c.nothingStillBetween && !keepsOverBelow && !cairo_region_is_empty(c.movingRegion)) {
        // Their picture (with their highlights'), made now for the steps
        // that follow, laid where they are instead of drawing them twice.
        pictureMovingGraphics(*pass, everywhere, needed, props);
        if (c.movingPicture) {
            beginOverBase(cr, c.movingRegion, c.below, scaleX, scaleY);
            cairo_set_source_surface(cr, c.movingPicture, 0, 0);
            cairo_paint(cr);
            c.layOver(cr, c.movingRegion);
            cairo_set_source_surface(cr, c.highlightPicture, 0, 0);
            cairo_paint(cr);
            cairo_restore(cr);
            laidFromPicture = true;
        }
    }
    if (keepsOverBelow) {
        cairo_rectangle_int_t extents;
        cairo_region_get_extents(c.movingRegion, &extents);
        const draw::Rect area = draw::intersectionRect(c.viewRect(extents), dirty);
        c.overBelow = newMovePicture(spares_.get(), CAIRO_FORMAT_ARGB32, width, height);
        cairo_surface_set_device_scale(c.overBelow, scaleX, scaleY);
        cairo_t* oc = cairo_create(c.overBelow);
        const std::size_t drawnInPass = graphicsDrawn_;
        canvasdraw::drawAsUnderOneBox(
            oc, c.movingRegion, scaleX, scaleY,
            [&] {
                cairo_set_operator(oc, CAIRO_OPERATOR_SOURCE);
                cairo_set_source_surface(oc, c.below, 0, 0);
                cairo_paint(oc);
                cairo_set_operator(oc, CAIRO_OPERATOR_OVER);
                cairo_set_matrix(oc, &matrix);
                const canvasdraw::StandInForBackingStore standIn(c.overBelow, window());
                draw::Context moving(oc);
                const MovePassScope passScope(*this, MovePass::Middle);
                drawModel(*m, area, moving, props);
            },
            canvasdraw::Outside::Clear);
        cairo_destroy(oc);
        cairo_surface_flush(c.overBelow);
        graphicsDrawn_ = drawnInPass;
        cairo_save(cr);
        cairo_identity_matrix(cr);
        canvasdraw::clipToRegion(cr, c.movingRegion, scaleX, scaleY);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, c.overBelow, 0, 0);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        // What lies above the highest moving graphic, and the decorations in front.
        c.layOver(cr, c.movingRegion);
        cairo_restore(cr);
    } else if (!laidFromPicture && !cairo_region_is_empty(c.movingRegion)) {
        cairo_rectangle_int_t extents;
        cairo_region_get_extents(c.movingRegion, &extents);
        const draw::Rect area = draw::intersectionRect(c.viewRect(extents), dirty);
        cairo_save(cr);
        cairo_identity_matrix(cr);
        canvasdraw::drawAsUnderOneBox(cr, c.movingRegion, scaleX, scaleY, [&] {
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_set_source_surface(cr, c.below, 0, 0);
            cairo_paint(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            cairo_set_matrix(cr, &matrix);
            {
                draw::Context moving(cr);
                const MovePassScope passScope(*this, MovePass::Middle);
                drawModel(*m, area, moving, props);
            }
            // What lies above the highest moving graphic, and the decorations in front.
            cairo_identity_matrix(cr);
            c.layOver(cr, c.movingRegion);
        });
        cairo_restore(cr);
    }
    cairo_region_destroy(c.movingRegion);
    c.movingRegion = nullptr;
    if (laidFromPicture) {
        cairo_region_destroy(needed);
        cairo_region_destroy(everywhere);
        ++movePassesFromPictures_;
        return true;
    }
    if (cairo_region_num_rectangles(needed) > 1) {
        // Stroked as a pass over each rectangle alone strokes them: under a
        // clip of several rectangles cairo covers a stroke's edge pixels
        // otherwise than under one (a few levels), and a pass over the whole
        // view is clipped by one.
        const int n = cairo_region_num_rectangles(needed);
        for (int i = 0; i < n; ++i) {
            cairo_rectangle_int_t b;
            cairo_region_get_rectangle(needed, i, &b);
            const draw::Rect area = draw::intersectionRect(c.viewRect(b), dirty);
            if (area.isEmpty()) continue;
            cairo_save(cr);
            cairo_identity_matrix(cr);
            cairo_rectangle(cr, b.x / scaleX, b.y / scaleY, b.width / scaleX, b.height / scaleY);
            cairo_clip(cr);
            cairo_set_matrix(cr, &matrix);
            {
                draw::Context part(cr);
                drawSelectionHighlights(area, part, props);
            }
            cairo_restore(cr);
        }
    } else {
        drawSelectionHighlights(dirty, context, props);
    }
    if (everywhere) {
        // Kept for the steps that follow: the moving graphics and their
        // highlights as this pass drew them, wherever they are.
        pictureMovingGraphics(*pass, everywhere, needed, props, keepsOverBelow);
        cairo_region_destroy(everywhere);
        if (!c.movingPicture) c.clearMovingPictures();
    }
    cairo_region_destroy(needed);
    ++movePassesFromPictures_;
    return true;
}

void GraphicView::pictureMovingGraphics(const canvasdraw::WindowPass& pass, cairo_region_t* everywhere,
                                        const cairo_region_t* needed, const ZDDrawingViewProperties& props,
                                        bool movingLater) {
    MoveCache& c = *moveCache_;
    ZDModel* m = graphModel();
    ZDSelection* sel = selection();
    if (!m || !sel) return;
    // Highlights slide with the graphics only when every selected graphic moves.
    for (const auto& g : sel->selectedGraphics()) {
        const Graphic* top = g->greatestAncestor();
        if (!c.movingTop.count(top ? top : g.get())) return;
    }
    c.pictured = cairo_region_copy(everywhere);
    const cairo_rectangle_int_t whole{0, 0, pass.width, pass.height};
    cairo_region_intersect_rectangle(c.pictured, &whole);
    // First where the view shows them (a pixel round its visible area) and
    // the pass draws; the rest of the window's pixels where a slide brings
    // them into view.
    c.toComplete = cairo_region_copy(c.pictured);
    {
        const PixelBox v = c.deviceBox(visibleRect(), 1);
        const cairo_rectangle_int_t shown{v.x0, v.y0, v.x1 - v.x0, v.y1 - v.y0};
        cairo_region_t* first = cairo_region_create_rectangle(&shown);
        cairo_region_union(first, needed);
        cairo_region_intersect(c.pictured, first);
        cairo_region_destroy(first);
    }
    cairo_region_subtract(c.toComplete, c.pictured);
    c.unpictured = cairo_region_copy(everywhere);
    cairo_region_subtract(c.unpictured, c.pictured);
    if (cairo_region_is_empty(c.pictured)) {
        c.clearMovingPictures();
        return;
    }
    cairo_rectangle_int_t extents;
    cairo_region_get_extents(c.pictured, &extents);
    const draw::Rect area = c.viewRect(extents);
    c.picturedHighlights = shouldDrawSelectionHighlights();
    c.picturedSelection = sel->count();
    auto make = [&](cairo_surface_t*& picture, const std::function<void(draw::Context&)>& draw) {
        picture = newMovePicture(spares_.get(), CAIRO_FORMAT_ARGB32, pass.width, pass.height);
        cairo_surface_set_device_scale(picture, pass.scaleX, pass.scaleY);
        cairo_t* pc = cairo_create(picture);
        cairo_set_matrix(pc, &pass.matrix);
        canvasdraw::drawAsUnderOneBox(pc, c.pictured, pass.scaleX, pass.scaleY, [&] {
            draw::Context pictureContext(pc);
            // Before the graphics move, the canvas's kept picture of each
            // graphic stands for it here as in the window.
            graphicpictures::Pictures* const was = picturesInPass_;
            picturesInPass_ = nullptr;
            if (c.layingKept && graphicPictures_ &&
                graphicPictures_->beginPassInto(pictureContext, pass, props, visibleRect())) {
                picturesInPass_ = graphicPictures_.get();
                picturesInPass_->setBeneathHighlightWidth(selectionHighlightThickness() /
                                                          std::max(props.pixelsPerPoint, 0.01));
            }
            draw(pictureContext);
            if (picturesInPass_) picturesInPass_->endPass(false);
            picturesInPass_ = was;
        });
        cairo_destroy(pc);
        cairo_surface_flush(picture);
    };
    // The highlights, as drawSelectionHighlights strokes them (every
    // selected graphic's outline in the selection's order, none laid from a
    // kept picture), in bands of rows: each band, clipped to its rows,
    // strokes the outlines that may reach them, so each pixel gets the
    // strokes one pass over everything gives it. Many are stroked on threads
    // of their own while this one draws the moving graphics' picture (the
    // outlines are read from the graphics first: the threads read nothing else).
    c.highlightPicture = newMovePicture(spares_.get(), CAIRO_FORMAT_ARGB32, pass.width, pass.height);
    cairo_surface_set_device_scale(c.highlightPicture, pass.scaleX, pass.scaleY);
    struct Outline {
        draw::BezierPath path;
        int y0, y1;  // the device rows it may paint (a mitre reaches five widths)
    };
    std::vector<Outline> outlines;
    if (c.picturedHighlights) {
        const double ppp = std::fmax(props.pixelsPerPoint, 0.01);
        const bool pointEditor = isPointEditorCurrent();
        const draw::Rect near = draw::insetRect(area, -20 / pixelsPerPoint(), -20 / pixelsPerPoint());
        for (const auto& g : sel->selectedGraphics()) {
            if (pointEditor && isBezierShapedGraphic(*g)) continue;  // only its point handles show
            if (!draw::intersectsRect(g->invalidationBounds(), near)) continue;
            draw::BezierPath h = g->selectionHighlightPath();
            h.setLineWidth(1 / ppp);
            const PixelBox b = c.deviceBox(draw::insetRect(h.bounds(), -10 / ppp, -10 / ppp), 2);
            outlines.push_back({std::move(h), b.y0, b.y1});
        }
    }
    cairo_surface_flush(c.highlightPicture);
    // The bands' pixels stay theirs until the threads are joined, whatever
    // the drawing meanwhile does with the cache's picture.
    cairo_surface_t* const banded = cairo_surface_reference(c.highlightPicture);
    unsigned char* const data = cairo_image_surface_get_data(banded);
    const int stride = cairo_image_surface_get_stride(banded);
    const draw::Color color = props.selectionColor;
    std::vector<canvasdraw::RowBand> bands = canvasdraw::rowBandsFor(extents.y, extents.y + extents.height, outlines.size());
    std::vector<cairo_region_t*> regions;  // each band's part of the pictured pixels
    for (const canvasdraw::RowBand& band : bands) {
        cairo_region_t* region = cairo_region_copy(c.pictured);
        const cairo_rectangle_int_t within{0, band.y0, pass.width, band.y1 - band.y0};
        cairo_region_intersect_rectangle(region, &within);
        regions.push_back(region);
    }
    auto strokeBand = [&](const canvasdraw::RowBand& band) {
        cairo_region_t* const region = regions[static_cast<std::size_t>(&band - bands.data())];
        if (cairo_region_is_empty(region)) return;
        // Another surface over the same pixels: each band's own.
        cairo_surface_t* rows = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, pass.width, pass.height, stride);
        cairo_surface_set_device_scale(rows, pass.scaleX, pass.scaleY);
        cairo_t* bc = cairo_create(rows);
        cairo_set_matrix(bc, &pass.matrix);
        // Under the one box round the band's pixels, as the moving graphics'
        // picture is drawn: under a clip of the region's many rectangles
        // cairo covers a highlight's edge pixels a few levels otherwise
        // (along its level edges near the region's steps) than the pass
        // over the whole view does. The picture starts clear, and is clear
        // again about the band's pixels afterwards.
        canvasdraw::drawAsUnderOneBox(
            bc, region, pass.scaleX, pass.scaleY,
            [&] {
                draw::Context bandContext(bc);
                for (const Outline& o : outlines)
                    if (o.y1 > band.y0 && o.y0 < band.y1) bandContext.stroke(o.path, color);
            },
            canvasdraw::Outside::Clear);
        cairo_destroy(bc);
        cairo_surface_flush(rows);
        cairo_surface_destroy(rows);
    };
    const std::size_t drawnInPass = graphicsDrawn_;
    canvasdraw::inRowBands(bands, strokeBand, [&] {
        if (movingLater) {
            c.movingPicture = newMovePicture(spares_.get(), CAIRO_FORMAT_ARGB32, pass.width, pass.height);
            cairo_surface_set_device_scale(c.movingPicture, pass.scaleX, pass.scaleY);
            c.movingHeldBack = cairo_region_copy(c.pictured);
            return;
        }
        make(c.movingPicture, [&](draw::Context& pc) {
            const MovePassScope passScope(*this, MovePass::Moving);
            drawModel(*m, area, pc, props);
        });
    });
    graphicsDrawn_ = drawnInPass;
    for (cairo_region_t* region : regions) cairo_region_destroy(region);
    cairo_surface_mark_dirty(banded);
    cairo_surface_destroy(banded);
    c.picturedGraphics.clear();
    c.picturedGraphics.reserve(c.movingKeep.size());
    for (const auto& weak : c.movingKeep)
        if (auto g = weak.lock()) c.picturedGraphics.push_back({g, g->frame(), g->drawingChangeCount()});
    c.movedAtPicture = c.moved;
}

void GraphicView::drawMovingPictureHeldBack() {
    MoveCache& c = *moveCache_;
    ZDModel* m = graphModel();
    if (!c.movingHeldBack || !c.movingPicture || !m) return;
    // Where the graphics were when pictured: moved back by the loop's moves
    // since, under the one box round those pixels as the picture is made
    // (the box's other pixels, drawn since where a slide brought them into
    // view, as they are).
    const draw::Point since{c.moved.x - c.movedAtPicture.x, c.moved.y - c.movedAtPicture.y};
    cairo_rectangle_int_t extents;
    cairo_region_get_extents(c.movingHeldBack, &extents);
    const draw::Rect area = draw::offsetRect(c.viewRect(extents), since.x, since.y);
    const ZDDrawingViewProperties props = drawingProperties();
    const std::size_t drawnBefore = graphicsDrawn_;
    cairo_t* pc = cairo_create(c.movingPicture);
    cairo_set_matrix(pc, &c.matrix);
    canvasdraw::drawAsUnderOneBox(
        pc, c.movingHeldBack, c.scaleX, c.scaleY,
        [&] {
            draw::Context pictureContext(pc);
            pictureContext.saveGState();
            pictureContext.translate(-since.x, -since.y);
            {
                const MovePassScope passScope(*this, MovePass::Moving);
                drawModel(*m, area, pictureContext, props);
            }
            pictureContext.restoreGState();
        });
    cairo_destroy(pc);
    cairo_surface_flush(c.movingPicture);
    graphicsDrawn_ = drawnBefore;
    cairo_region_destroy(c.movingHeldBack);
    c.movingHeldBack = nullptr;
}

void GraphicView::completeMovingPictures(const cairo_region_t* wanted, draw::Point since) {
    MoveCache& c = *moveCache_;
    ZDModel* m = graphModel();
    if (!c.toComplete || !c.movingPicture || !m) return;
    cairo_region_t* rest = cairo_region_copy(wanted);
    cairo_region_intersect(rest, c.toComplete);
    if (cairo_region_is_empty(rest)) {
        cairo_region_destroy(rest);
        return;
    }
    // Drawn where the graphics were when pictured: moved back by the loop's
    // moves since. One rectangle at a time, each drawing only what meets it.
    const ZDDrawingViewProperties props = drawingProperties();
    const std::size_t drawnBefore = graphicsDrawn_;
    const int n = cairo_region_num_rectangles(rest);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t b;
        cairo_region_get_rectangle(rest, i, &b);
        const draw::Rect area = draw::offsetRect(c.viewRect(b), since.x, since.y);
        auto draw = [&](cairo_surface_t* picture, const std::function<void(draw::Context&)>& paint) {
            cairo_t* pc = cairo_create(picture);
            cairo_rectangle(pc, b.x / c.scaleX, b.y / c.scaleY, b.width / c.scaleX, b.height / c.scaleY);
            cairo_clip(pc);
            cairo_set_matrix(pc, &c.matrix);
            {
                draw::Context pictureContext(pc);
                pictureContext.saveGState();
                pictureContext.translate(-since.x, -since.y);
                paint(pictureContext);
                pictureContext.restoreGState();
            }
            cairo_destroy(pc);
        };
        draw(c.movingPicture, [&](draw::Context& pc) {
            const MovePassScope passScope(*this, MovePass::Moving);
            drawModel(*m, area, pc, props);
        });
        draw(c.highlightPicture, [&](draw::Context& pc) { drawSelectionHighlights(area, pc, props); });
    }
    cairo_surface_flush(c.movingPicture);
    cairo_surface_flush(c.highlightPicture);
    graphicsDrawn_ = drawnBefore;
    cairo_region_union(c.pictured, rest);
    cairo_region_subtract(c.unpictured, rest);
    cairo_region_subtract(c.toComplete, rest);
    cairo_region_destroy(rest);
}

bool GraphicView::slideMovingPictures(const canvasdraw::WindowPass& pass, const cairo_region_t* needed, cairo_t* cr) {
    MoveCache& c = *moveCache_;
    ZDSelection* sel = selection();
    if (!c.movingPicture || !sel || c.picturedHighlights != shouldDrawSelectionHighlights() ||
        c.picturedSelection != sel->count())
        return false;
    // Every moving graphic as it was drawn, moved by the loop's moves since.
    const draw::Point d{c.moved.x - c.movedAtPicture.x, c.moved.y - c.movedAtPicture.y};
    auto near = [](double x, double y) { return std::fabs(x - y) <= 1e-9 * std::max({1.0, std::fabs(x), std::fabs(y)}); };
    for (const MoveCache::Pictured& p : c.picturedGraphics) {
        auto g = p.graphic.lock();
        if (!g || !g->layer() || g->drawingChangeCount() != p.count) return false;
        const draw::Rect f = g->frame();
        if (!near(f.x(), p.frame.x() + d.x) || !near(f.y(), p.frame.y() + d.y) || !near(f.width(), p.frame.width()) ||
            !near(f.height(), p.frame.height()))
            return false;
    }
    // The whole device pixels nearest the offset; a half goes to zero.
    double dx = d.x, dy = d.y;
    cairo_matrix_transform_distance(&pass.matrix, &dx, &dy);
    dx *= pass.scaleX;
    dy *= pass.scaleY;
    if (!std::isfinite(dx) || !std::isfinite(dy) || std::fabs(dx) > 1e6 || std::fabs(dy) > 1e6) return false;
    auto nearest = [](double v) { return static_cast<int>(v > 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); };
    const int ox = nearest(dx), oy = nearest(dy);
    // Where a moving graphic slid goes under a still one drawn after it:
    // drawn in order over the slide. Highlights are not counted: they lie
    // over all the graphics.
    cairo_region_t* underStill = nullptr;
    if (!c.lowerMoving.empty()) {
        if (!c.stillBetweenRegion)
            c.stillBetweenRegion =
                c.regionWherePaint(c.stillBetween, pixelsPerPoint(), {0, 0}, false, &c.stillBetweenBoxes);
        if (!c.lowerMovingAtPicture)
            c.lowerMovingAtPicture =
                c.regionWherePaint(c.lowerMoving, pixelsPerPoint(), {-d.x, -d.y}, false, &c.lowerMovingBoxes);
        cairo_region_t* meets = cairo_region_copy(c.lowerMovingAtPicture);
        cairo_region_translate(meets, ox, oy);
        cairo_region_intersect(meets, c.stillBetweenRegion);
        cairo_region_intersect(meets, needed);
        if (!cairo_region_is_empty(meets)) {
            underStill = c.whereMovingGoesUnderStill(meets, ox, oy);
            if (!underStill) {
                cairo_region_destroy(meets);
                c.keepsMovingPicture = true;
                return false;
            }
            cairo_region_intersect(underStill, needed);
        }
        cairo_region_destroy(meets);
    }
    // What the slide lays from the pictures' pixels beyond the view that are
    // not drawn yet is drawn into them now.
    if (c.toComplete) {
        cairo_region_t* wanted = cairo_region_copy(needed);
        cairo_region_translate(wanted, -ox, -oy);
        completeMovingPictures(wanted, d);
        cairo_region_destroy(wanted);
    }
    // Where moving graphics that lay beyond the pictures come into this pass,
    // they are drawn where the slide shows the others.
    cairo_region_t* beyond = cairo_region_copy(c.unpictured);
    cairo_region_translate(beyond, ox, oy);
    cairo_region_intersect(beyond, needed);
    cairo_region_t* at = cairo_region_copy(c.pictured);
    cairo_region_translate(at, ox, oy);
    cairo_region_intersect(at, needed);
    cairo_region_subtract(beyond, at);
    // About where a moving graphic crosses a side of the view, drawn as
    // the moving graphics beyond the pictures are: a side of the view is
    // the clip's there, and a graphic the clip cuts elsewhere is drawn as
    // the pass over the whole view cuts it (not in place, as what comes in
    // past the window's edges is drawn below).
    cairo_region_t* sideCuts =
        placesCutByTheViewsSides(c.picturedGraphics, d, pass, visibleRect(), ox, {ox - dx, oy - dy}, pixelsPerPoint());
    if (sideCuts) {
        cairo_region_t* moving = cairo_region_copy(at);
        cairo_region_union(moving, beyond);
        cairo_region_intersect(sideCuts, moving);
        cairo_region_union(beyond, sideCuts);
        cairo_region_subtract(at, sideCuts);
        cairo_region_destroy(moving);
    }
    // The canvas as shown stands for the moving graphics only where the
    // background is one plain pixel, the same where they were and where
    // they go, and nothing lies over them; elsewhere (the sheet's edges, a mark of the
    // front) they are drawn in place, as what comes in past the window's
    // edges is, over the box round what they reach within each piece of
    // the rest of the pass.
    std::vector<cairo_rectangle_int_t> offPlain;
    if (c.movingIsShown) {
        cairo_region_t* usable = c.plainMovedBy(ox, oy);
        cairo_region_t* rest = cairo_region_copy(at);
        cairo_region_subtract(rest, usable);
        if (!cairo_region_is_empty(rest)) {
            cairo_region_t* pieces = cairo_region_copy(needed);
            cairo_region_subtract(pieces, usable);
            const int n = cairo_region_num_rectangles(pieces);
            cairo_rectangle_int_t b;
            if (n > 32) {
                cairo_region_get_extents(rest, &b);
                offPlain.push_back(b);
            } else {
                for (int i = 0; i < n; ++i) {
                    cairo_region_get_rectangle(pieces, i, &b);
                    cairo_region_t* part = cairo_region_copy(rest);
                    cairo_region_intersect_rectangle(part, &b);
                    if (!cairo_region_is_empty(part)) {
                        cairo_region_get_extents(part, &b);
                        offPlain.push_back(b);
                    }
                    cairo_region_destroy(part);
                }
            }
            cairo_region_destroy(pieces);
        }
        cairo_region_destroy(rest);
        cairo_region_intersect(at, usable);
        cairo_region_destroy(usable);
        // The further the graphics go, the more of them lie where the
        // background differs from what lay beneath them at the press (a
        // sheet's side): past a sixty-fourth of the pixels, the moving
        // graphics are drawn exactly once and pictured as they then are.
        long long off = 0;
        for (const cairo_rectangle_int_t& b : offPlain) off += static_cast<long long>(b.width) * b.height;
        if (off > static_cast<long long>(pass.width) * pass.height / 64) {
            cairo_region_destroy(at);
            cairo_region_destroy(beyond);
            if (sideCuts) cairo_region_destroy(sideCuts);
            if (underStill) cairo_region_destroy(underStill);
            c.clearMovingPictures();
            return false;
        }
    }
    {
        // The still picture where neither the slid pictures nor the moving
        // graphics drawn beyond them go (those lay the between picture first).
        cairo_region_t* still = cairo_region_copy(needed);
        cairo_region_subtract(still, at);
        cairo_region_subtract(still, beyond);
        if (!cairo_region_is_empty(still)) layWithin(cr, still, c.still, pass.scaleX, pass.scaleY);
        cairo_region_destroy(still);
    }
    if (!cairo_region_is_empty(at) && c.movingIsShown) {
        // The canvas as shown, slid: the background beneath it the same.
        cairo_save(cr);
        cairo_identity_matrix(cr);
        canvasdraw::clipToRegion(cr, at, pass.scaleX, pass.scaleY);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, c.movingPicture, ox / pass.scaleX, oy / pass.scaleY);
        cairo_paint(cr);
        cairo_restore(cr);
    } else if (!cairo_region_is_empty(at)) {
        // The still graphics up to the highest moving one, the moving ones
        // over them; where the below picture is the same where the moving
        // graphics were drawn exactly and where they go, that drawing, slid;
        // then what lies above them, the highlights on top.
        drawMovingPictureHeldBack();
        beginOverBase(cr, at, c.between, pass.scaleX, pass.scaleY);
        cairo_set_source_surface(cr, c.movingPicture, ox / pass.scaleX, oy / pass.scaleY);
        cairo_paint(cr);
        if (c.overBelow) {
            cairo_surface_flush(pass.surface);
            c.layOverBelowWhereTheSame(pass.surface, at, ox, oy);
            cairo_surface_mark_dirty(pass.surface);
        }
        c.layOver(cr, at);
        cairo_set_source_surface(cr, c.highlightPicture, ox / pass.scaleX, oy / pass.scaleY);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    cairo_region_destroy(at);
    c.slid = true;
    c.shownError = {ox - dx, oy - dy};
    // Over moving graphics drawn where the slide shows them (moved by e,
    // view coordinates): what lies above them, then the highlights.
    auto overAndHighlights = [&](cairo_t* into, const cairo_region_t* where, draw::Point e, const draw::Rect& shifted,
                                 const ZDDrawingViewProperties& props) {
        cairo_identity_matrix(into);
        c.layOver(into, where);
        cairo_set_matrix(into, &pass.matrix);
        draw::Context highlights(into);
        highlights.saveGState();
        highlights.translate(e.x, e.y);
        drawSelectionHighlights(shifted, highlights, props);
        highlights.restoreGState();
    };
    if (!cairo_region_is_empty(beyond) || !offPlain.empty()) {
        ZDModel* m = graphModel();
        const ZDDrawingViewProperties props = drawingProperties();
        const draw::Point e = movingGraphicsShownOffset();
        // What comes in lies along the window's edges the slide moves away
        // from: a strip of columns and one of rows. Each is drawn over the
        // box round what comes in there, not piece by piece (the region of
        // many graphics' boxes is many rectangles, and every piece would
        // draw every graphic that meets it): the box's other pixels are
        // ones the moving graphics do not reach, where the pictures below
        // and above them give what the still picture gives.
        const int w = pass.width, h = pass.height;
        const int sx = std::clamp(ox, -w, w), sy = std::clamp(oy, -h, h);
        const cairo_rectangle_int_t columns = sx >= 0 ? cairo_rectangle_int_t{0, 0, sx, h}
                                                      : cairo_rectangle_int_t{w + sx, 0, -sx, h};
        const cairo_rectangle_int_t rows = sy >= 0 ? cairo_rectangle_int_t{0, 0, w, sy}
                                                   : cairo_rectangle_int_t{0, h + sy, w, -sy};
        cairo_region_t* pieces = cairo_region_create();
        cairo_region_t* across = cairo_region_create_rectangle(&rows);
        cairo_region_subtract_rectangle(across, &columns);
        cairo_region_t* down = cairo_region_create_rectangle(&columns);
        for (cairo_region_t* strip : {down, across}) {
            cairo_region_intersect(strip, beyond);
            if (cairo_region_is_empty(strip)) continue;
            cairo_rectangle_int_t box;
            cairo_region_get_extents(strip, &box);
            cairo_region_t* whole = cairo_region_create_rectangle(&box);
            cairo_region_intersect(whole, needed);
            cairo_region_union(pieces, whole);
            cairo_region_destroy(whole);
        }
        cairo_region_destroy(down);
        cairo_region_destroy(across);
        // Anything else (none is expected) piece by piece.
        cairo_region_t* rest = cairo_region_copy(beyond);
        cairo_region_subtract(rest, pieces);
        cairo_region_union(pieces, rest);
        cairo_region_destroy(rest);
        cairo_region_destroy(beyond);
        beyond = pieces;
        cairo_region_t* exact = cairo_region_create();
        if (sideCuts) {
            cairo_region_union(exact, sideCuts);
            cairo_region_intersect(exact, beyond);
            cairo_region_subtract(beyond, exact);
        }
        // The moving graphics meeting shifted where the slide shows them,
        // what lies above them and the highlights, within where.
        auto drawMovingAndOver = [&](cairo_t* into, const cairo_region_t* where, const draw::Rect& shifted) {
            cairo_set_matrix(into, &pass.matrix);
            {
                draw::Context strip(into);
                strip.saveGState();
                strip.translate(e.x, e.y);
                if (m) {
                    const MovePassScope passScope(*this, MovePass::Moving);
                    drawModel(*m, shifted, strip, props);
                }
                strip.restoreGState();
            }
            overAndHighlights(into, where, e, shifted, props);
        };
        auto inPlace = [&](const cairo_rectangle_int_t& b) {
            // One rectangle at a time: a stroke through a clip of one
            // rectangle antialiases as it does unclipped.
            const ComingInScope comingIn(*this);
            cairo_region_t* one = cairo_region_create_rectangle(&b);
            const draw::Rect area = c.viewRect(b);
            const draw::Rect shifted = draw::insetRect(draw::offsetRect(area, -e.x, -e.y), -std::fabs(e.x), -std::fabs(e.y));
            beginOverBase(cr, one, c.between, pass.scaleX, pass.scaleY);
            drawMovingAndOver(cr, one, shifted);
            cairo_restore(cr);
            cairo_region_destroy(one);
        };
        for (int i = 0, n = cairo_region_num_rectangles(beyond); i < n; ++i) {
            cairo_rectangle_int_t b;
            cairo_region_get_rectangle(beyond, i, &b);
            inPlace(b);
        }
        // The places about the view's sides, each drawn as a pass over the
        // whole view draws it, over whatever the boxes above laid there: a
        // band of rows at a time, into the scratch picture under a clip of
        // the visible area's columns over those rows (a cut along a row
        // splits no row), only the moving graphics that meet the band's
        // places, each once, and only the places laid into the window. A
        // clip reaching the places' own sides would cut the graphics across
        // them in turn.
        if (!cairo_region_is_empty(exact)) {
            if (!c.sideScratch) {
                c.sideScratch = newMovePicture(spares_.get(), pass.format, pass.width, pass.height);
                cairo_surface_set_device_scale(c.sideScratch, pass.scaleX, pass.scaleY);
            }
            const PixelBox visible = visibleDevicePixels(pass, visibleRect());
            cairo_t* sc = cairo_create(c.sideScratch);
            const int n = cairo_region_num_rectangles(exact);
            c.onlyWhereOffset = e;
            for (int i = 0; i < n;) {
                // A band: the region's rectangles of the same rows.
                cairo_rectangle_int_t first, b;
                cairo_region_get_rectangle(exact, i, &first);
                cairo_region_t* band = cairo_region_create_rectangle(&first);
                for (++i; i < n; ++i) {
                    cairo_region_get_rectangle(exact, i, &b);
                    if (b.y != first.y) break;
                    cairo_region_union_rectangle(band, &b);
                }
                cairo_rectangle_int_t box;
                cairo_region_get_extents(band, &box);
                c.onlyWhere = band;
                const draw::Rect area = c.viewRect(box);
                const draw::Rect shifted = draw::insetRect(draw::offsetRect(area, -e.x, -e.y), -std::fabs(e.x), -std::fabs(e.y));
                layWithin(sc, band, c.between, pass.scaleX, pass.scaleY);
                cairo_save(sc);
                cairo_rectangle(sc, visible.x0 / pass.scaleX, box.y / pass.scaleY, (visible.x1 - visible.x0) / pass.scaleX,
                                box.height / pass.scaleY);
                cairo_clip(sc);
                drawMovingAndOver(sc, band, shifted);
                cairo_restore(sc);
                cairo_surface_flush(c.sideScratch);
                layWithin(cr, band, c.sideScratch, pass.scaleX, pass.scaleY);
                c.onlyWhere = nullptr;
                cairo_region_destroy(band);
            }
            cairo_destroy(sc);
        }
        for (const cairo_rectangle_int_t& b : offPlain) inPlace(b);
        cairo_region_destroy(exact);
    }
    cairo_region_destroy(beyond);
    if (sideCuts) cairo_region_destroy(sideCuts);
    if (underStill && !cairo_region_is_empty(underStill)) {
        // There the pictures below, the graphics from the lowest moving one
        // up in their order (each moving one where the slide shows it),
        // what lies above them and the highlights, under the one box round
        // those places as the exact pass draws.
        ZDModel* m = graphModel();
        const ZDDrawingViewProperties props = drawingProperties();
        const draw::Point e = movingGraphicsShownOffset();
        cairo_rectangle_int_t box;
        cairo_region_get_extents(underStill, &box);
        const draw::Rect area = c.viewRect(box);
        const draw::Rect reach = draw::insetRect(area, -std::fabs(e.x), -std::fabs(e.y));
        const draw::Rect shifted = draw::offsetRect(reach, -e.x, -e.y);
        // Where the highlights' picture holds every pixel of the places
        // (moved back by the slide), it is laid there as round them.
        bool highlightsPictured = false;
        if (keptPicturesInPlaces && c.highlightPicture && c.pictured) {
            cairo_region_t* from = cairo_region_copy(underStill);
            cairo_region_translate(from, -ox, -oy);
            cairo_region_subtract(from, c.pictured);
            highlightsPictured = cairo_region_is_empty(from);
            cairo_region_destroy(from);
        }
        if (c.movingRegion) cairo_region_destroy(c.movingRegion);
        c.movingRegion = cairo_region_reference(underStill);
        cairo_save(cr);
        cairo_identity_matrix(cr);
        canvasdraw::drawAsUnderOneBox(cr, underStill, pass.scaleX, pass.scaleY, [&] {
            cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
            cairo_set_source_surface(cr, c.below, 0, 0);
            cairo_paint(cr);
            cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
            cairo_set_matrix(cr, &pass.matrix);
            if (m) {
                draw::Context inOrder(cr);
                // The still graphics there are unchanged and at their
                // places: the canvas's kept picture of each stands for it
                // here as in the window (the moving ones, off their
                // pictures' places, are drawn; see drawGraphicWithAdornments).
                graphicpictures::Pictures* const was = picturesInPass_;
                picturesInPass_ = nullptr;
                if (keptPicturesInPlaces && graphicPictures_ &&
                    graphicPictures_->beginPassInto(inOrder, pass, props, visibleRect())) {
                    picturesInPass_ = graphicPictures_.get();
                    picturesInPass_->setBeneathHighlightWidth(selectionHighlightThickness() /
                                                              std::max(props.pixelsPerPoint, 0.01));
                }
                const std::size_t usedBefore = graphicpictures::Pictures::picturesUsed();
                {
                    const MovePassScope passScope(*this, MovePass::Middle, e);
                    drawModel(*m, reach, inOrder, props);
                }
                placesFromKeptPictures += graphicpictures::Pictures::picturesUsed() - usedBefore;
                if (picturesInPass_) picturesInPass_->endPass(false);
                picturesInPass_ = was;
            }
            if (highlightsPictured) {
                // The highlights on top as the slide lays them round the
                // places: their picture, slid.
                cairo_identity_matrix(cr);
                c.layOver(cr, underStill);
                cairo_set_source_surface(cr, c.highlightPicture, ox / pass.scaleX, oy / pass.scaleY);
                cairo_paint(cr);
            } else {
                overAndHighlights(cr, underStill, e, shifted, props);
            }
        });
        cairo_restore(cr);
        cairo_region_destroy(c.movingRegion);
        c.movingRegion = nullptr;
    }
    if (underStill) cairo_region_destroy(underStill);
    // A moment after the last slide the pointer has rested: drawn exactly.
    if (c.settleTimer) c.settleTimer->invalidate();
    c.settleTimer = fnd::RunLoop::main().scheduleTimer(
        kMovingGraphicsSettleInterval, false,
        [this, alive = std::weak_ptr<bool>(alive_), cache = &c](fnd::Timer&) {
            if (!alive.lock() || moveCache_.get() != cache) return;
            cache->settleTimer.reset();
            settleMovingGraphics();
        },
        fnd::CommonModes);
    return true;
}

void GraphicView::setSlidesMovingGraphics(bool on) { slidesMovingGraphics = on; }
void GraphicView::setLaysKeptPicturesInPlaces(bool on) { keptPicturesInPlaces = on; }
std::size_t GraphicView::placesLaidFromKeptPictures() { return placesFromKeptPictures; }

GraphicView::MovePassScope::MovePassScope(GraphicView& view, MovePass pass, std::optional<draw::Point> movedBy)
    : view_(view), pass_(view.movePass_), movedBy_(view.movingDrawnOffset_) {
    view_.movePass_ = pass;
    view_.movingDrawnOffset_ = movedBy;
}

GraphicView::MovePassScope::~MovePassScope() {
    view_.movePass_ = pass_;
    view_.movingDrawnOffset_ = movedBy_;
}

double GraphicView::onlyWhereReach() const {
    // The highlight beneath a selected graphic, the magnets' margin and two
    // pixels for antialiasing.
    const double ppp = std::max(pixelsPerPoint(), 1e-9);
    return (moveCache_ ? moveCache_->magnetMargin : 0) + selectionHighlightThickness() / ppp + 2 / ppp;
}

bool GraphicView::highlightPaintsWhereMovingDrawn(const Graphic& graphic) const {
    return !moveCache_ || moveCache_->paintsOnlyWhere(graphic, onlyWhereReach());
}

bool GraphicView::drawsMovedAsSlid(const Graphic& graphic) const {
    return movingDrawnOffset_ && moveCache_ && !graphic.group() && moveCache_->movingTop.count(&graphic) > 0;
}

bool GraphicView::pictureMovingGraphicsAsShown(const std::shared_ptr<restorepicture::Link>& shownAtPress) {
    MoveCache& c = *moveCache_;
    ZDModel* m = graphModel();
    ZDSelection* sel = selection();
    nudgepicture::Picture* canvas = nudgepicture::Picture::existing(*this);
    // Only moving graphics between the background and the front, and the
    // window showing the canvas as it stands (nothing waits to be drawn).
    if (!m || !sel || !canvas || !c.nothingStillBetween || needsDisplay()) return false;
    // A plain background: no background graphic, grid beneath or page
    // breaks, an opaque colour (where else it differs, the sheet's edges
    // or the surround, the pixels tell).
    if (m->canvasBackgroundGraphic() || (m->gridInfo().showsGrid && !m->gridInfo().gridAbove)) return false;
    if (const std::optional<draw::Color>& fill = m->backgroundColor(); fill && fill->alpha() != 1) return false;
    if (ZDPortfolio* portfolio = m->portfolio(); portfolio && portfolio->pageBreaksVisible()) return false;
    // The kept canvas holds the whole pass, front and highlights on top, as
    // they would be drawn now, and every highlight moves with its graphic.
    const ZDDrawingViewProperties props = drawingProperties();
    const nudgepicture::HighlightState highlights{shouldDrawSelectionHighlights(), isPointEditorCurrent(),
                                                  props.selectionColor,
                                                  nudgepicture::Picture::stillFrontMarks(*this).has_value()};
    if (!highlights.front || !(canvas->highlights() == highlights)) return false;
    for (const auto& g : sel->selectedGraphics()) {
        const Graphic* top = g->greatestAncestor();
        if (!c.movingTop.count(top ? top : g.get())) return false;
    }
    const canvasdraw::WindowPass with = canvas->drawnWith();
    if (with.matrix.xy != 0 || with.matrix.yx != 0 || !canvas->shownRegion()) return false;
    // The canvas the press kept for the undo, taken before the drag began
    // its change (nothing has moved since), when there is one, with the
    // graphics that met the view then; otherwise the kept canvas now.
    // Nothing still in view.
    const cairo_region_t* keptRegion = nullptr;
    std::vector<const Graphic*> keptMeeting;
    cairo_surface_t* pixels = restorepicture::Kept::pixelsKeptFor(shownAtPress, &keptRegion, &keptMeeting);
    if (pixels && keptRegion && cairo_region_equal(keptRegion, canvas->shownRegion())) {
        for (const Graphic* g : keptMeeting)
            if (!c.movingTop.count(g)) {
                cairo_surface_destroy(pixels);
                return false;
            }
    } else {
        if (pixels) cairo_surface_destroy(pixels);
        const std::vector<Graphic*> meeting = nudgepicture::graphicsMeeting(*m, visibleRect());
        for (const Graphic* g : meeting)
            if (!c.movingTop.count(g)) return false;
        pixels = canvas->copyOfShown(meeting, *sel);
    }
    if (!pixels) return false;
    c.clearMovingPictures();
    c.matrix = with.matrix;
    c.width = with.width;
    c.height = with.height;
    c.scaleX = with.scaleX;
    c.scaleY = with.scaleY;
    c.magnetMargin = props.showsMagnets ? 4 / pixelsPerPoint() : 0;
    // Where the moving graphics paint within what showed; beyond it, where
    // a slide brings them in, they are drawn.
    cairo_region_t* everywhere = c.regionWhereMovingPaintNow(pixelsPerPoint());
    c.pictured = cairo_region_copy(everywhere);
    cairo_region_intersect(c.pictured, canvas->shownRegion());
    c.unpictured = everywhere;
    cairo_region_subtract(c.unpictured, c.pictured);
    c.movingPicture = pixels;
    c.movingIsShown = true;
    c.picturedHighlights = highlights.drawn;
    c.picturedSelection = sel->count();
    c.picturedGraphics.reserve(c.movingKeep.size());
    for (const auto& weak : c.movingKeep)
        if (auto g = weak.lock()) c.picturedGraphics.push_back({g, g->frame(), g->drawingChangeCount()});
    c.movedAtPicture = c.moved;
    c.picturedBeforeMoving = true;
    ++picturedAsShown;
    return true;
}

std::size_t GraphicView::dragsPicturedAsShown() { return picturedAsShown; }

void GraphicView::slideMovingGraphicsWhileTheyTranslate(const std::shared_ptr<restorepicture::Link>& shownAtPress) {
    if (!moveCache_) return;
    MoveCache& c = *moveCache_;
    c.slides = true;
    // A drag of many graphics: they are pictured now, before they move, as
    // the window shows them, from the canvas's kept picture of each (those
    // without one drawn), so that the first step slides the picture as the
    // later steps do instead of drawing them all; the pass after the
    // pointer rests draws them exactly.
    ZDModel* m = graphModel();
    if (!m || !c.usable || !slidesMovingGraphics || c.movingTop.size() < kSlidingFromFirstStep ||
        directEditing_->cropEditingGraphic() || directEditing_->creatingGraphic_ || !animatingGraphics_.empty() ||
        directEditing_->lineTarget() || areLinksVisible() || areNotesVisible() || presentationMode() || editor_)
        return;
    if (pictureMovingGraphicsAsShown(shownAtPress)) return;
    if (!graphicPictures_ ||
        !graphicpictures::Pictures::enabled() || directEditing_->cropEditingGraphic() || directEditing_->creatingGraphic_ ||
        !animatingGraphics_.empty() || directEditing_->lineTarget() || areLinksVisible() || areNotesVisible() ||
        presentationMode() || editor_)
        return;
    const std::optional<canvasdraw::WindowPass>& last = graphicPictures_->lastWindowPass();
    if (!last || last->matrix.xy != 0 || last->matrix.yx != 0) return;
    c.matrix = last->matrix;
    c.width = last->width;
    c.height = last->height;
    c.scaleX = last->scaleX;
    c.scaleY = last->scaleY;
    const ZDDrawingViewProperties props = drawingProperties();
    c.magnetMargin = props.showsMagnets ? 4 / pixelsPerPoint() : 0;
    cairo_region_t* everywhere = c.regionWhereMovingPaintNow(pixelsPerPoint());
    cairo_region_t* none = cairo_region_create();
    c.layingKept = true;
    pictureMovingGraphics(*last, everywhere, none, props);
    c.layingKept = false;
    c.picturedBeforeMoving = c.movingPicture != nullptr;
    cairo_region_destroy(none);
    cairo_region_destroy(everywhere);
}

void GraphicView::movingGraphicsMovedBy(draw::Point delta) {
    if (!moveCache_ || !moveCache_->slides) return;
    MoveCache& c = *moveCache_;
    c.moved = {c.moved.x + delta.x, c.moved.y + delta.y};
    for (MoveCache::Pictured& p : c.picturedGraphics)
        if (auto g = p.graphic.lock()) p.count = g->drawingChangeCount();
}

void GraphicView::settleMovingGraphics() {
    if (!moveCache_ || !moveCache_->slid) return;
    MoveCache& c = *moveCache_;
    c.slid = false;
    c.shownError = {0, 0};
    if (c.settleTimer) c.settleTimer->invalidate();
    c.settleTimer.reset();
    c.clearMovingPictures();
    setNeedsDisplay(true);
}

bool GraphicView::showsMovingGraphicsSlid() const { return moveCache_ && moveCache_->slid; }

draw::Point GraphicView::movingGraphicsShownOffset() const {
    if (!moveCache_ || !moveCache_->slid) return {0, 0};
    const MoveCache& c = *moveCache_;
    cairo_matrix_t inverse = c.matrix;
    if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) return {0, 0};
    double dx = c.shownError.x / c.scaleX, dy = c.shownError.y / c.scaleY;
    cairo_matrix_transform_distance(&inverse, &dx, &dy);
    return {dx, dy};
}
