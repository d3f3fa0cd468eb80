// The handles of a graphic whose points a drag moves, laid from one picture
// of them kept in the overlay plane's pixels.
//
// Each handle (a point's square, a control point's dot with its arm) is
// listed at every pass with what decides its pixels: for a knob laid on
// whole pixels its pixel box (its kind, size and colours being the same for
// all of its kind), for an arm its two ends. The first pass of a drag draws
// the handles one by one and keeps the list; the second makes the picture:
// the handles drawn in order into a transparent surface of the plane's size
// and device transform, without those that moved between the two passes and
// without arms (an antialiased line's edge pixels follow the clip it is drawn
// under, and a pass's clip is its own). A pass then draws afresh, as the
// handles are always drawn and under its own clip, the places of the handles
// left out, of every handle whose entry differs from the picture's (where it
// was and where it is) and of the frame knobs, the rotation knob and the
// movement handle; everywhere else the handles lying there are the ones the
// picture holds, drawn the same in the same order, so its pixels are theirs.
// Under the point editor the places drawn afresh are drawn from the list:
// the handles whose boxes reach them, in order (the others leave no pixel
// there), without asking each of the shape's handles of each place.

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/KnobDrawing.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "canvas/OverlayView.h"
#include "draw/BezierPath.h"
#include "draw/Context.h"

namespace {

bool keepsHandlesPictures = true;

using PixelBox = knobdrawing::KnobPen::PixelBox;

// One handle: what decides its pixels, and the pixels it may cover.
struct Mark {
    std::array<double, 10> key{};
    PixelBox box;
    // How it is drawn: its kind (key[0]), point, and the point its arm comes from.
    draw::Point point, from;
    bool arm = false;
};

PixelBox grown(PixelBox b, int d) { return {b.x0 - d, b.y0 - d, b.x1 + d, b.y1 + d}; }

PixelBox united(PixelBox a, PixelBox b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

void putBox(std::array<double, 10>& key, std::size_t at, PixelBox b) {
    key[at] = b.x0;
    key[at + 1] = b.y0;
    key[at + 2] = b.x1;
    key[at + 3] = b.y1;
}

// A knob's mark: its kind and pixel box as its key, drawn at p.
Mark markAt(double kind, PixelBox box, draw::Point p) {
    Mark mark;
    mark.key[0] = kind;
    putBox(mark.key, 1, box);
    mark.box = box;
    mark.point = p;
    return mark;
}

// Canvas points to the device pixels of the surface drawn into.
struct PixelMap {
    cairo_matrix_t m{};
    double sx = 1, sy = 1, ox = 0, oy = 0;
    draw::Point operator()(draw::Point p) const {
        double x = p.x, y = p.y;
        cairo_matrix_transform_point(&m, &x, &y);
        return {sx * x + ox, sy * y + oy};
    }
    // The pixels round the points, margin pixels beyond them.
    PixelBox around(std::initializer_list<draw::Point> points, double margin) const {
        double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        for (draw::Point p : points) {
            const draw::Point d = (*this)(p);
            x0 = std::min(x0, d.x);
            y0 = std::min(y0, d.y);
            x1 = std::max(x1, d.x);
            y1 = std::max(y1, d.y);
        }
        return {static_cast<int>(std::floor(x0 - margin)), static_cast<int>(std::floor(y0 - margin)),
                static_cast<int>(std::ceil(x1 + margin)), static_cast<int>(std::ceil(y1 + margin))};
    }
    // The matrix that makes the user space the surface's device pixels.
    cairo_matrix_t pixelSpace() const {
        cairo_matrix_t p;
        cairo_matrix_init(&p, 1 / sx, 0, 0, 1 / sy, -ox / sx, -oy / sy);
        return p;
    }
};

// The handles of the shape in the order they are drawn, with the selection
// tool (Graphic::drawHandleKnobs) or the point editor
// (ShapedGraphic::drawPointEditorHandles). False where a handle is not laid
// on whole pixels.
bool collectMarks(draw::Context& context, const ShapedGraphic& g, const BezierShape& bez,
                  const ZDDrawingViewProperties& vs, bool pointEditing, const PixelMap& map, std::vector<Mark>& marks) {
    const double ppp = std::fmax(vs.pixelsPerPoint, 0.01), size = vs.knobSize / ppp;
    const knobdrawing::KnobPen pen(context, ppp);
    if (!pen.placesOnPixels()) return false;
    // An arm is a line one screen point wide: a pixel either side and its antialiasing.
    const double armMargin = 3 + std::fabs(map.m.xx * map.sx) / ppp;
    auto control = [&](double kind, draw::Point q, const draw::Point* own, double diameter, bool ringed) {
        const auto dot = pen.dotPixels(q, diameter, ringed);
        if (!dot) return false;
        Mark mark = markAt(kind, *dot, q);
        if (own && !(*own == q)) {
            mark.arm = true;
            mark.from = *own;
            mark.key[5] = 1;
            mark.key[6] = own->x;
            mark.key[7] = own->y;
            mark.key[8] = q.x;
            mark.key[9] = q.y;
            mark.box = united(mark.box, map.around({*own, q}, armMargin));
        }
        marks.push_back(mark);
        return true;
    };
    auto square = [&](double kind, draw::Point p) {
        const auto box = pen.squarePixels(p, size);
        if (!box) return false;
        marks.push_back(markAt(kind, *box, p));
        return true;
    };
    marks.clear();
    const std::size_t n = bez.elementCount();
    if (!pointEditing) {
        const auto handles = g.handleKnobs();
        marks.reserve(handles.size());
        const ZDPointKnobIndex pointKnobs(handles);
        auto pointOfKnob = [&](int number) { return pointKnobs.find(number); };
        for (const auto& [knob, p] : handles) {
            switch (knob.knobType) {
            case ZDKnob::FirstControlKnob:
            case ZDKnob::SecondControlKnob:
                if (!control(1, p, pointOfKnob(knob.knobNumber), size * 0.7, false)) return false;
                break;
            case ZDKnob::AdjustKnob:
                return false;
            default:
                if (!square(0, p)) return false;
                break;
            }
        }
        return true;
    }
    const ZDSelection* sel = vs.selection;
    marks.reserve(n);
    for (std::size_t e = 0; e < n; ++e) {
        if (bez.elementKind(e) != 0) continue;
        const draw::Point anchor = bez.pointAtIndex(e, g);
        for (long c : {bez.firstControlPointIndex(e), bez.secondControlPointIndex(e)}) {
            if (c < 0) continue;
            if (!control(2, bez.pointAtIndex(static_cast<std::size_t>(c), g), &anchor, size * 0.8, true)) return false;
        }
    }
    for (std::size_t e = 0; e < n; ++e) {
        if (bez.elementKind(e) != 0) continue;
        const bool selected = sel && sel->isKnobSelected({static_cast<int>(e) + 11, ZDKnob::PointKnob});
        if (!square(selected ? 4 : 3, bez.pointAtIndex(e, g))) return false;
    }
    return true;
}

// Draws the marks not left out, in order, as the handles' own drawing draws them.
void drawMarks(draw::Context& context, const std::vector<Mark>& marks, const std::vector<bool>& leftOut,
               const ZDDrawingViewProperties& vs) {
    const double ppp = std::fmax(vs.pixelsPerPoint, 0.01), size = vs.knobSize / ppp;
    const knobdrawing::KnobPen pen(context, ppp);
    const draw::Color color = vs.selectionColor, white = draw::Color::whiteColor();
    const draw::Color handleColor = vs.controlHandlesColor.value_or(color);
    for (std::size_t i = 0; i < marks.size(); ++i) {
        if (leftOut[i]) continue;
        const Mark& m = marks[i];
        const int kind = static_cast<int>(m.key[0]);
        if (m.arm) {
            draw::BezierPath arm = draw::BezierPath::line(m.from, m.point);
            arm.setLineWidth(1 / ppp);
            context.stroke(arm, kind == 1 ? color : handleColor);
        }
        switch (kind) {
        case 0:
        case 4: pen.square(m.point, size, color, white); break;
        case 3: pen.square(m.point, size, white, color); break;
        case 1: pen.dot(m.point, size * 0.7, color); break;
        default: pen.dot(m.point, size * 0.8, handleColor, white); break;
        }
    }
}

// The tiles of the picture (square, kInkTile pixels a side, over the
// marks drawn into it) that hold a pixel with any alpha, runs of them along
// a row of tiles as one rectangle. A mark paints within its box and a pixel
// round it (the places drawn afresh rely on that too). Null when the region
// cannot be made: the picture is then laid wherever asked.
constexpr int kInkTile = 16;

cairo_region_t* inkedTiles(cairo_surface_t* picture, const std::vector<Mark>& marks, const std::vector<bool>& leftOut) {
    const int width = cairo_image_surface_get_width(picture), height = cairo_image_surface_get_height(picture);
    const int stride = cairo_image_surface_get_stride(picture) / 4;
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(picture));
    if (!pixels || width <= 0 || height <= 0) return nullptr;
    // Where the drawn marks are, a pixel more.
    int x0 = width, y0 = height, x1 = 0, y1 = 0;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        if (leftOut[i]) continue;
        const PixelBox b = grown(marks[i].box, 2);
        x0 = std::min(x0, b.x0);
        y0 = std::min(y0, b.y0);
        x1 = std::max(x1, b.x1);
        y1 = std::max(y1, b.y1);
    }
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width);
    y1 = std::min(y1, height);
    if (x0 >= x1 || y0 >= y1) return cairo_region_create();
    x0 = x0 / kInkTile * kInkTile;
    y0 = y0 / kInkTile * kInkTile;
    const int columns = (x1 - x0 + kInkTile - 1) / kInkTile;
    std::vector<cairo_rectangle_int_t> runs;
    std::vector<char> inked(static_cast<std::size_t>(columns));
    for (int ty = y0; ty < y1; ty += kInkTile) {
        std::fill(inked.begin(), inked.end(), 0);
        const int rowEnd = std::min(ty + kInkTile, height);
        for (int y = ty; y < rowEnd; ++y) {
            const std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
            for (int c = 0; c < columns; ++c) {
                if (inked[static_cast<std::size_t>(c)]) continue;
                const int a = x0 + c * kInkTile, b = std::min(a + kInkTile, width);
                std::uint32_t any = 0;
                for (int x = a; x < b; ++x) any |= row[x];
                inked[static_cast<std::size_t>(c)] = any != 0;
            }
        }
        for (int c = 0; c < columns;) {
            if (!inked[static_cast<std::size_t>(c)]) {
                ++c;
                continue;
            }
            const int first = c;
            while (c < columns && inked[static_cast<std::size_t>(c)]) ++c;
            const int a = x0 + first * kInkTile, b = std::min(x0 + c * kInkTile, width);
            runs.push_back({a, ty, b - a, rowEnd - ty});
        }
    }
    cairo_region_t* region = cairo_region_create_rectangles(runs.data(), static_cast<int>(runs.size()));
    if (cairo_region_status(region) != CAIRO_STATUS_SUCCESS) {
        cairo_region_destroy(region);
        return nullptr;
    }
    return region;
}

// The tiles of a surface (kMetTile pixels a side) that a region meets:
// a box none of whose tiles is met lies outside the region. A box whose
// tiles are met may still miss it; a handle drawn for it anyway leaves its
// pixels outside the places copied.
constexpr int kMetTile = 8;

class TilesMet {
public:
    TilesMet(cairo_region_t* region, int width, int height)
        : width_(width), height_(height), columns_((width + kMetTile - 1) / kMetTile),
          met_(static_cast<std::size_t>(columns_) * static_cast<std::size_t>((height + kMetTile - 1) / kMetTile)) {
        for (int i = 0, n = cairo_region_num_rectangles(region); i < n; ++i) {
            cairo_rectangle_int_t r;
            cairo_region_get_rectangle(region, i, &r);
            forTiles({r.x, r.y, r.x + r.width, r.y + r.height}, [&](std::size_t t) {
                met_[t] = 1;
                return false;
            });
        }
    }
    bool meets(PixelBox b) const {
        return forTiles(b, [&](std::size_t t) { return met_[t] != 0; });
    }

private:
    // Calls f on each tile of b within the surface until it answers true.
    template <typename F>
    bool forTiles(PixelBox b, F f) const {
        const int x0 = std::max(b.x0, 0), y0 = std::max(b.y0, 0);
        const int x1 = std::min(b.x1, width_), y1 = std::min(b.y1, height_);
        if (x0 >= x1 || y0 >= y1) return false;
        for (int ty = y0 / kMetTile; ty <= (y1 - 1) / kMetTile; ++ty)
            for (int tx = x0 / kMetTile; tx <= (x1 - 1) / kMetTile; ++tx)
                if (f(static_cast<std::size_t>(ty) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(tx)))
                    return true;
        return false;
    }
    int width_, height_, columns_;
    std::vector<char> met_;
};

}  // namespace

struct OverlayView::KeptHandles {
    const Graphic* graphic = nullptr;
    cairo_matrix_t viewMatrix{};
    bool noted = false;
    // The picture, the surface it was made for and what it was made with.
    cairo_surface_t* picture = nullptr;
    cairo_surface_t* target = nullptr;
    // Where the handles drawn afresh are drawn first.
    cairo_surface_t* scratch = nullptr;
    std::vector<double> made;
    // The picture's tiles that hold a pixel not wholly transparent: laying
    // it anywhere else changes nothing.
    cairo_region_t* inked = nullptr;
    std::vector<Mark> marks;
    // Handles that moved between the last two passes before the picture
    // was made: it is made without them, and they are drawn afresh.
    std::vector<bool> leftOut;
    // The handles of the last pass, while there is no picture.
    std::vector<Mark> last;
    std::vector<double> lastMade;

    void release() {
        if (picture) cairo_surface_destroy(picture);
        if (target) cairo_surface_destroy(target);
        if (scratch) cairo_surface_destroy(scratch);
        if (inked) cairo_region_destroy(inked);
        picture = target = scratch = nullptr;
        inked = nullptr;
        marks.clear();
        leftOut.clear();
        made.clear();
    }
    ~KeptHandles() { release(); }
};

void OverlayView::KeptHandlesDeleter::operator()(KeptHandles* kept) const { delete kept; }

void OverlayView::setKeepsHandlesPictures(bool flag) { keepsHandlesPictures = flag; }

void OverlayView::beginKeepingHandlesOf(const Graphic& graphic) {
    keptHandles_.reset(new KeptHandles);
    keptHandles_->graphic = &graphic;
}

void OverlayView::endKeepingHandles() { keptHandles_.reset(); }

void OverlayView::noteKeptHandlesViewMatrix(draw::Context& context) {
    cairo_get_matrix(context.cairo(), &keptHandles_->viewMatrix);
    keptHandles_->noted = true;
}

bool OverlayView::drawHandlesFromKeptPicture(draw::Context& context, const Mapping& mapping, ZDSelection* selection,
                                            double knobScale) {
    KeptHandles& kept = *keptHandles_;
    const bool noted = kept.noted;
    kept.noted = false;
    GraphicView* gv = graphicView();
    if (!keepsHandlesPictures || !noted || !gv || !selection) return false;
    // One shape of points, its handles alone in the plane.
    const std::vector<std::shared_ptr<Graphic>>& selected = selection->selectedGraphics();
    if (selected.size() != 1 || selected.front().get() != kept.graphic || !guides_.empty() || dropRect_ ||
        gv->directEditing().creatingGraphic() || gv->directEditing().lineTarget())
        return false;
    const auto* shaped = dynamic_cast<const ShapedGraphic*>(kept.graphic);
    const auto bez = shaped ? std::dynamic_pointer_cast<const BezierShape>(shaped->shape()) : nullptr;
    if (!bez || shaped->isLocked() || shaped->isLineLabel()) return false;
    const bool pointEditing = isPointEditing(), highlights = gv->shouldDrawSelectionHighlights();
    if (!pointEditing && (!highlights || gv->editingGraphic())) return false;
    if (context.alpha() < 1 || context.compositingOperation() != draw::CompositingOperation::SourceOver ||
        context.shadow() || context.transparencyLayerDepth() != 0)
        return false;
    cairo_t* cr = context.cairo();
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (!target || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32)
        return false;
    if (kept.picture && kept.target != target) return false;  // another surface: drawn one by one
    PixelMap map;
    cairo_get_matrix(cr, &map.m);
    cairo_surface_get_device_scale(target, &map.sx, &map.sy);
    cairo_surface_get_device_offset(target, &map.ox, &map.oy);
    if (map.m.xy != 0 || map.m.yx != 0 || !(map.sx > 0) || !(map.sy > 0)) return false;
    const int width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);

    // The pass's own pixels: its clip, on whole device pixels.
    const cairo_matrix_t pixels = map.pixelSpace();
    std::vector<cairo_rectangle_int_t> clipBoxes;
    {
        cairo_save(cr);
        cairo_set_matrix(cr, &pixels);
        cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
        cairo_restore(cr);
        bool whole = clip->status == CAIRO_STATUS_SUCCESS;
        for (int i = 0; whole && i < clip->num_rectangles; ++i) {
            const cairo_rectangle_t& r = clip->rectangles[i];
            const double v[4] = {r.x, r.y, r.x + r.width, r.y + r.height};
            for (double e : v) whole = whole && std::fabs(e - std::round(e)) <= 1e-6;
            const int x0 = std::max(0, static_cast<int>(std::round(v[0]))), y0 = std::max(0, static_cast<int>(std::round(v[1])));
            const int x1 = std::min(width, static_cast<int>(std::round(v[2]))), y1 = std::min(height, static_cast<int>(std::round(v[3])));
            if (x0 < x1 && y0 < y1) clipBoxes.push_back({x0, y0, x1 - x0, y1 - y0});
        }
        cairo_rectangle_list_destroy(clip);
        if (!whole) return false;
    }

    // The properties the handles are drawn with, as drawHandlesForSelectedGraphics makes them.
    ZDDrawingViewProperties vs = gv->drawingProperties();
    vs.selection = selection;
    vs.presentationMode = false;
    vs.selectionColor = ZDDrawingViewProperties{}.selectionColor;
    std::vector<Mark> marks;
    if (!collectMarks(context, *shaped, *bez, vs, pointEditing, map, marks)) return false;
    // What is drawn afresh at every pass: the frame knobs, the rotation knob
    // and the movement handle.
    std::vector<PixelBox> extras;
    const double ppp = std::fmax(vs.pixelsPerPoint, 0.01);
    const double pixelsPerScreenPoint = std::fabs(map.m.xx * map.sx) / ppp;
    bool rotation = false, movement = false;
    if (!pointEditing) {
        const knobdrawing::KnobPen pen(context, ppp);
        const std::vector<draw::Point> resize = shaped->resizeKnobPoints();
        for (std::size_t i = 1; i < resize.size(); ++i)
            if (const auto box = pen.squarePixels(resize[i], vs.knobSize / ppp)) extras.push_back(grown(*box, 1));
            else return false;
        rotation = !gv->isReadOnly() && showsRotationKnob(*shaped);
        if (rotation)
            if (const auto c = rotationKnobCenter(*shaped, knobScale); c && resize.size() > 8)
                extras.push_back(map.around({resize[8], *c}, (RotationKnobRadius + 2) * pixelsPerScreenPoint + 3));
        const ZDModel* canvas = gv->graphModel();
        const ZDPortfolio* portfolio = canvas ? canvas->portfolio() : nullptr;
        movement = portfolio && portfolio->movementHandleVisible();
        if (movement)
            extras.push_back(map.around({shaped->frame().center()}, (MovementHandleRadius + 3) * pixelsPerScreenPoint + 3));
    }
    const draw::Color handleColor = vs.controlHandlesColor.value_or(vs.selectionColor);
    const std::vector<double> made = {double(reinterpret_cast<std::uintptr_t>(target)), double(width), double(height),
                                      map.m.xx, map.m.yx, map.m.xy, map.m.yy, map.m.x0, map.m.y0, map.sx, map.sy, map.ox,
                                      map.oy, ppp, vs.knobSize, double(pointEditing), double(rotation), double(movement),
                                      vs.selectionColor.red(), vs.selectionColor.green(), vs.selectionColor.blue(),
                                      vs.selectionColor.alpha(), handleColor.red(), handleColor.green(), handleColor.blue(),
                                      handleColor.alpha(), double(draw::Color::darkSystemColors()),
                                      double(knobdrawing::usesPreparedImages()), double(marks.size())};

    if (kept.picture && kept.made != made) kept.release();
    if (!kept.picture) {
        // The picture is made at the second pass of the drag, without the
        // handles that moved since the first; the first is drawn one by one.
        const bool second = kept.lastMade == made && kept.last.size() == marks.size();
        if (!second) {
            kept.last = std::move(marks);
            kept.lastMade = made;
            return false;
        }
        std::vector<bool> leftOut(marks.size(), false);
        // An arm is a line whose edge pixels follow the clip a pass draws
        // under: arms are drawn afresh by every pass, never laid.
        for (std::size_t i = 0; i < marks.size(); ++i) leftOut[i] = marks[i].arm || marks[i].key != kept.last[i].key;
        cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_surface_set_device_scale(picture, map.sx, map.sy);
        cairo_surface_set_device_offset(picture, map.ox, map.oy);
        cairo_t* pcr = cairo_create(picture);
        cairo_set_matrix(pcr, &kept.viewMatrix);
        {
            draw::Context pictureContext(pcr);
            pictureContext.saveGState();
            pictureContext.concat(mapping.transform);
            drawMarks(pictureContext, marks, leftOut, vs);
            pictureContext.restoreGState();
        }
        const bool failed = cairo_status(pcr) != CAIRO_STATUS_SUCCESS;
        cairo_destroy(pcr);
        cairo_surface_flush(picture);
        kept.last.clear();
        kept.lastMade.clear();
        if (failed || cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(picture);
            return false;
        }
        kept.picture = picture;
        kept.inked = inkedTiles(picture, marks, leftOut);
        kept.target = cairo_surface_reference(target);
        kept.made = made;
        kept.marks = marks;
        kept.leftOut = std::move(leftOut);
    }

    // Drawn afresh: the handles the picture leaves out where they are, those
    // whose pixels may differ from the picture's where they were and are,
    // and what else the handles draw.
    std::vector<cairo_rectangle_int_t> fresh;
    auto addFresh = [&](PixelBox b) {
        b = grown(b, 1);
        if (b.x0 < b.x1 && b.y0 < b.y1) fresh.push_back({b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0});
    };
    std::size_t differing = 0;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        if (kept.leftOut[i] || marks[i].arm) {
            if (!kept.leftOut[i]) addFresh(kept.marks[i].box);
            addFresh(marks[i].box);
        } else if (marks[i].key != kept.marks[i].key) {
            ++differing;
            addFresh(kept.marks[i].box);
            addFresh(marks[i].box);
        }
    }
    // Most of the picture no longer stands: made again over the next two passes.
    if (differing > marks.size() / 3) {
        kept.release();
        kept.last = std::move(marks);
        kept.lastMade = made;
        return false;
    }
    for (const PixelBox& b : extras) addFresh(b);

    // The clip split into the picture's part and the part drawn afresh.
    cairo_region_t* laid = cairo_region_create_rectangles(clipBoxes.data(), static_cast<int>(clipBoxes.size()));
    cairo_region_t* drawn = cairo_region_create_rectangles(fresh.data(), static_cast<int>(fresh.size()));
    cairo_region_intersect(drawn, laid);
    cairo_region_subtract(laid, drawn);
    auto addRegion = [](cairo_t* into, cairo_region_t* region) {
        for (int i = 0, n = cairo_region_num_rectangles(region); i < n; ++i) {
            cairo_rectangle_int_t r;
            cairo_region_get_rectangle(region, i, &r);
            cairo_rectangle(into, r.x, r.y, r.width, r.height);
        }
    };
    // One of the kept surfaces laid into the pass, pixel for pixel, within region.
    auto layPixels = [&](cairo_surface_t* surface, cairo_region_t* region, cairo_operator_t op) {
        cairo_surface_t* source =
            cairo_image_surface_create_for_data(cairo_image_surface_get_data(surface), CAIRO_FORMAT_ARGB32, width,
                                                height, cairo_image_surface_get_stride(surface));
        cairo_save(cr);
        cairo_set_matrix(cr, &pixels);
        cairo_new_path(cr);
        addRegion(cr, region);
        cairo_clip(cr);
        cairo_set_source_surface(cr, source, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_set_operator(cr, op);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(source);
    };
    cairo_matrix_t canvasMatrix;
    cairo_get_matrix(cr, &canvasMatrix);
    if (kept.inked) cairo_region_intersect(laid, kept.inked);
    if (!cairo_region_is_empty(laid)) layPixels(kept.picture, laid, CAIRO_OPERATOR_OVER);
    if (!cairo_region_is_empty(drawn)) {
        // Canvas rectangles of the places drawn afresh, for the handles' tests.
        cairo_matrix_t toCanvas = canvasMatrix;
        std::vector<draw::Rect> canvasRects;
        if (!pointEditing && cairo_matrix_invert(&toCanvas) == CAIRO_STATUS_SUCCESS) {
            for (int i = 0, n = cairo_region_num_rectangles(drawn); i < n; ++i) {
                cairo_rectangle_int_t r;
                cairo_region_get_rectangle(drawn, i, &r);
                double x0 = (r.x - map.ox) / map.sx, y0 = (r.y - map.oy) / map.sy;
                double x1 = (r.x + r.width - map.ox) / map.sx, y1 = (r.y + r.height - map.oy) / map.sy;
                cairo_matrix_transform_point(&toCanvas, &x0, &y0);
                cairo_matrix_transform_point(&toCanvas, &x1, &y1);
                canvasRects.push_back({std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0)});
            }
        }
        // Drawn under the pass's own clip, as a pass draws them (an
        // antialiased line's edge pixels follow the clip's boxes), into a
        // surface of the plane's size, then copied where they are drawn afresh.
        if (!kept.scratch) {
            kept.scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
            cairo_surface_set_device_scale(kept.scratch, map.sx, map.sy);
            cairo_surface_set_device_offset(kept.scratch, map.ox, map.oy);
        }
        cairo_t* scr = cairo_create(kept.scratch);
        cairo_set_matrix(scr, &pixels);
        cairo_new_path(scr);
        addRegion(scr, drawn);
        cairo_set_operator(scr, CAIRO_OPERATOR_CLEAR);
        cairo_fill(scr);
        cairo_set_operator(scr, CAIRO_OPERATOR_OVER);
        for (const cairo_rectangle_int_t& r : clipBoxes) cairo_rectangle(scr, r.x, r.y, r.width, r.height);
        cairo_clip(scr);
        cairo_set_matrix(scr, &kept.viewMatrix);
        {
            draw::Context scratchContext(scr);
            scratchContext.saveGState();
            scratchContext.concat(mapping.transform);
            // The shape's handles whose pixels reach a place drawn afresh,
            // in their order: the others leave no pixel there.
            const TilesMet met(drawn, width, height);
            std::vector<bool> away(marks.size());
            for (std::size_t i = 0; i < marks.size(); ++i) away[i] = !met.meets(grown(marks[i].box, 2));
            if (pointEditing) {
                // The point editor draws the shape's handles alone.
                drawMarks(scratchContext, marks, away, vs);
            } else {
                // The selection tool's knobs as it draws them, the shape's
                // own handles among them from the list.
                const std::function<void(draw::Context&)> fromList = [&](draw::Context& c) {
                    drawMarks(c, marks, away, vs);
                };
                drawnCanvasRects_ = canvasRects.empty() ? nullptr : &canvasRects;
                handleKnobsFromList_ = &fromList;
                drawHandlesForSelectedGraphics(scratchContext, selected, nullptr, nullptr, selection, knobScale);
                handleKnobsFromList_ = nullptr;
                drawnCanvasRects_ = nullptr;
            }
            scratchContext.restoreGState();
        }
        cairo_destroy(scr);
        cairo_surface_flush(kept.scratch);
        layPixels(kept.scratch, drawn, CAIRO_OPERATOR_SOURCE);
    }
    cairo_region_destroy(laid);
    cairo_region_destroy(drawn);
    ++passesFromKeptHandles_;
    return true;
}
