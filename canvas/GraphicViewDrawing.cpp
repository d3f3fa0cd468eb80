// The canvas view's drawing pass.

#include <algorithm>
#include <cmath>

#include <cairo.h>

#include "DravelShapes/ZDPreferredHandleSize.h"
#include "foundation/RunLoop.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/GraphicNoticeArea.h"
#include "DravelShapes/GridDrawing.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/TextLayoutsShared.h"
#include "DravelShapes/Subgraph.h"
#include "DravelShapes/ZDGuide.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelShapes/ZDSpatialIndex.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "canvas/GraphicViewGraphicPictures.h"
#include "canvas/GraphicViewNudgePicture.h"
#include "canvas/GraphicViewRestorePicture.h"
#include "canvas/GraphicViewKnobImages.h"
#include "canvas/RowBands.h"
#include "canvas/WindowPass.h"
#include "draw/Context.h"
#include "foundation/UserDefaults.h"
#include "kit/DirtyRects.h"
#include "kit/Screen.h"
#include "kit/SystemColors.h"
#include "kit/Application.h"
#include "kit/Window.h"

namespace {
// The surround outside an opaque finite canvas.
draw::Color documentBackgroundColor() {
    // The grey stands in when no colour is defined under that name.
    return draw::Color::named("documentBackground").value_or(draw::Color::calibratedRGB(0.82, 0.82, 0.84, 1));
}
ZDPortfolio* portfolioOf(const ZDModel* m) { return m ? m->portfolio() : nullptr; }

std::function<draw::Color()>& guidesColorSource() {
    static std::function<draw::Color()> source;
    return source;
}
std::function<std::optional<draw::Color>()>& controlHandlesColorSource() {
    static std::function<std::optional<draw::Color>()> source;
    return source;
}

// Whether the graphic a layer's pass is drawing is selected, as the pass
// asked the selection for it once (the highlight beneath it asks again).
struct KnownSelection {
    const GraphicView* view = nullptr;
    const Graphic* graphic = nullptr;
    bool selected = false;
};
KnownSelection knownSelection;

std::size_t surroundsMade = 0, surroundsLaid = 0;
}  // namespace

// What the surround's picture was drawn for: the sheet, the colours, the
// appearance, and the target's grid (the transform's scale and its
// translation's fraction of a device pixel; the base the shadow's offset and
// blur are measured in). Whole device pixels of translation (a scroll) keep it.
struct GraphicView::KeptSurround {
    struct Drawn {
        draw::Rect sheet;
        draw::Color surround;
        bool dark = false;
        cairo_antialias_t antialias = CAIRO_ANTIALIAS_DEFAULT;
        double tolerance = 0;
        double xx = 0, yy = 0, baseXX = 0, baseYY = 0, baseXY = 0, baseYX = 0;
        double scaleX = 1, scaleY = 1, fractionX = 0, fractionY = 0;
        bool operator==(const Drawn&) const = default;
    };
    cairo_surface_t* pixels = nullptr;
    Drawn drawn;
    // The device pixels held, from the translation's whole pixels.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ~KeptSurround() {
        if (pixels) cairo_surface_destroy(pixels);
    }
};

void GraphicView::KeptSurroundDeleter::operator()(KeptSurround* kept) const { delete kept; }

std::size_t GraphicView::keptSurroundsMade() { return surroundsMade; }
std::size_t GraphicView::keptSurroundsLaid() { return surroundsLaid; }

bool GraphicView::drawKeptSurround(const draw::Rect& sheet, const draw::Color& surround, const draw::Rect& area,
                                   draw::Context& context,
                                   const std::function<void(draw::Context&, const draw::Rect&)>& paint) {
    cairo_t* cr = context.cairo();
    if (!cr || context.info().vectorDevice || area.isEmpty()) return false;
    cairo_surface_t* target = cairo_get_target(cr);
    if (cairo_get_group_target(cr) != target || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    if (ctm.xy != 0 || ctm.yx != 0 || ctm.xx == 0 || ctm.yy == 0) return false;
    double sx = 1, sy = 1, dx = 0, dy = 0;
    cairo_surface_get_device_scale(target, &sx, &sy);
    cairo_surface_get_device_offset(target, &dx, &dy);
    // The base the context measures the shadow in.
    cairo_matrix_t base;
    {
        const draw::AffineTransform toBase = context.getTransform();
        cairo_matrix_t t{toBase.a, toBase.b, toBase.c, toBase.d, toBase.tx, toBase.ty};
        if (cairo_matrix_invert(&t) != CAIRO_STATUS_SUCCESS) return false;
        cairo_matrix_multiply(&base, &t, &ctm);
    }
    // User space to the target's pixels.
    const double bxx = ctm.xx * sx, byy = ctm.yy * sy, bx0 = ctm.x0 * sx + dx, by0 = ctm.y0 * sy + dy;
    if (!std::isfinite(bx0) || !std::isfinite(by0) || std::fabs(bx0) > 1e9 || std::fabs(by0) > 1e9) return false;
    const double wholeX = std::floor(bx0), wholeY = std::floor(by0);
    struct Box {
        int x0, y0, x1, y1;
    };
    const int width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
    auto boxOf = [&](const draw::Rect& r) {
        const double ax = r.minX() * bxx + bx0, bx = r.maxX() * bxx + bx0;
        const double ay = r.minY() * byy + by0, by = r.maxY() * byy + by0;
        auto pixel = [](double v) { return static_cast<int>(std::clamp(v, -1e9, 1e9)); };
        return Box{std::max(0, pixel(std::floor(std::min(ax, bx) + 1e-6))), std::max(0, pixel(std::floor(std::min(ay, by) + 1e-6))),
                   std::min(width, pixel(std::ceil(std::max(ax, bx) - 1e-6))),
                   std::min(height, pixel(std::ceil(std::max(ay, by) - 1e-6)))};
    };
    const Box need = boxOf(area);
    if (need.x0 >= need.x1 || need.y0 >= need.y1) return false;
    const int ix = static_cast<int>(wholeX), iy = static_cast<int>(wholeY);
    // What the picture would be drawn for now.
    const KeptSurround::Drawn drawn{sheet,   surround, kit::appearanceIsDark(), cairo_get_antialias(cr),
                                    cairo_get_tolerance(cr), bxx, byy, base.xx, base.yy, base.xy, base.yx,
                                    sx, sy, bx0 - wholeX, by0 - wholeY};
    KeptSurround* k = keptSurround_.get();
    const bool stands = k && k->drawn == drawn && need.x0 - ix >= k->x0 && need.y0 - iy >= k->y0 &&
                        need.x1 - ix <= k->x1 && need.y1 - iy <= k->y1;
    if (!stands) {
        // Made for a pass over most of the view: a few strips (a scroll)
        // draw it as before, each as little as it needs.
        const Box visible = boxOf(visibleRect());
        const long long needed = static_cast<long long>(need.x1 - need.x0) * (need.y1 - need.y0);
        const long long shown =
            static_cast<long long>(std::max(0, visible.x1 - visible.x0)) * std::max(0, visible.y1 - visible.y0);
        if (needed * 2 < shown) return false;
        const Box box{std::min(need.x0, visible.x0), std::min(need.y0, visible.y0), std::max(need.x1, visible.x1),
                      std::max(need.y1, visible.y1)};
        const int w = box.x1 - box.x0, h = box.y1 - box.y0;
        if (w <= 0 || h <= 0) return false;
        cairo_surface_t* pixels = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        if (cairo_surface_status(pixels) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(pixels);
            return false;
        }
        // The target's grid, the box's first pixel at the picture's first.
        cairo_surface_set_device_scale(pixels, sx, sy);
        cairo_surface_set_device_offset(pixels, dx - box.x0, dy - box.y0);
        cairo_t* pc = cairo_create(pixels);
        cairo_set_antialias(pc, cairo_get_antialias(cr));
        cairo_set_tolerance(pc, cairo_get_tolerance(cr));
        // The view rectangle the box covers, a device pixel wider all round.
        const double ux0 = (box.x0 - 1 - bx0) / bxx, ux1 = (box.x1 + 1 - bx0) / bxx;
        const double uy0 = (box.y0 - 1 - by0) / byy, uy1 = (box.y1 + 1 - by0) / byy;
        const draw::Rect covered{std::min(ux0, ux1), std::min(uy0, uy1), std::fabs(ux1 - ux0), std::fabs(uy1 - uy0)};
        {
            cairo_set_matrix(pc, &base);
            draw::Context pictureContext(pc, context.info());
            cairo_set_matrix(pc, &ctm);
            paint(pictureContext, covered);
        }
        const bool failed = cairo_status(pc) != CAIRO_STATUS_SUCCESS;
        cairo_destroy(pc);
        cairo_surface_flush(pixels);
        cairo_surface_set_device_offset(pixels, 0, 0);
        if (failed) {
            cairo_surface_destroy(pixels);
            return false;
        }
        if (!keptSurround_) keptSurround_.reset(new KeptSurround);
        k = keptSurround_.get();
        if (k->pixels) cairo_surface_destroy(k->pixels);
        k->pixels = pixels;
        k->drawn = drawn;
        k->x0 = box.x0 - ix;
        k->y0 = box.y0 - iy;
        k->x1 = box.x1 - ix;
        k->y1 = box.y1 - iy;
        ++surroundsMade;
    }
    // Copied within the pixels area meets and the pass's clip. Where area
    // ends on part of a device pixel (the view's edge on a window's last
    // part-pixel row) it is laid over area itself, as the plain drawing
    // fills it, so that pixel takes the same share of it.
    auto whole = [](double v) { return std::fabs(v - std::round(v)) <= 1e-6; };
    const bool onPixels = whole(area.minX() * bxx + bx0) && whole(area.maxX() * bxx + bx0) &&
                          whole(area.minY() * byy + by0) && whole(area.maxY() * byy + by0);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, k->pixels, (k->x0 + ix - dx) / sx, (k->y0 + iy - dy) / sy);
    if (onPixels) {
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_rectangle(cr, (need.x0 - dx) / sx, (need.y0 - dy) / sy, (need.x1 - need.x0) / sx, (need.y1 - need.y0) / sy);
    } else {
        // (the picture stays on the device grid, set before the rectangle's space)
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_matrix(cr, &ctm);
        cairo_rectangle(cr, area.x(), area.y(), area.width(), area.height());
    }
    cairo_fill(cr);
    cairo_restore(cr);
    ++surroundsLaid;
    return true;
}

// Keeps the functions, not their colours: they are called again whenever a colour is needed, so a
// changed result shows at the next drawing. Setting them does not ask for a redraw.
void GraphicView::setGuideColorSources(std::function<draw::Color()> guides,
                                       std::function<std::optional<draw::Color>()> controlHandles) {
    guidesColorSource() = std::move(guides);
    controlHandlesColorSource() = std::move(controlHandles);
}

// Sizes 0, 1 and 2 give knobs of 5, 7 and 9; anything outside is clamped first, so -3 gives 5 and
// 10 gives 9.
double GraphicView::knobSizeForControlPointSize(long size) { return 5.0 + 2.0 * static_cast<double>(std::clamp(size, 0L, 2L)); }

double GraphicView::pixelsPerPoint() const { return zoom_; }

// None while graphics slide: their highlights would stay at the old places.
bool GraphicView::shouldDrawSelectionHighlights() const {
    return animatingGraphics_.empty() && !aheadHighlightsOff_ && DravelView::shouldDrawSelectionHighlights();
}

ZDDrawingViewProperties GraphicView::drawingProperties() const {
    ZDDrawingViewProperties p = DravelView::drawingProperties();
    p.presentationMode = presentationMode();
    if (ZDPortfolio* portfolio = portfolioOf(graphModel())) p.showsMagnets = portfolio->magnetsVisible() && !presentationMode();
    // Highlights and handles are drawn by the view after the graphics, so
    // the graphics themselves draw none.
    p.drawSelection = false;
    p.defuzz = shouldDefuzz();
    p.knobSize = knobSizeForControlPointSize(preferredHandleSize());
    if (controlHandlesColorSource()) p.controlHandlesColor = controlHandlesColorSource()();
    return p;
}

draw::Color GraphicView::guidesColor() {
    return guidesColorSource() ? guidesColorSource()() : draw::Color::calibratedRGB(0.25, 0.55, 1.0, 1);
}

// The unrotated bounds turned about their own centre. drawRect uses the same path to cut the open
// group out of its dimming, so the dashed outline and the hole agree.
draw::BezierPath GraphicView::groupOutlinePath(const Graphic& group) {
    const draw::Rect b = group.geometricBounds();
    draw::BezierPath p = draw::BezierPath::rect(b);
    if (group.rotation() != 0) {
        const draw::Point c = b.center();
        draw::AffineTransform t = draw::AffineTransform::translation(c.x, c.y);
        t.rotateDegrees(group.rotation());
        t.translate(-c.x, -c.y);
        p.transform(t);
    }
    return p;
}

// Decides which grid lines are far enough apart to draw, at least 4 device pixels. At zoom 0.5 on
// a screen of scale 2, d is 1: a spacing of 3 points gives 3 pixels and no minor lines, but a
// major line at every fifth gives 15 pixels and is drawn.
GraphicView::GridLines GraphicView::gridLines() const {
    GridLines out;
    ZDModel* m = graphModel();
    const double scale = window() ? window()->backingScaleFactor() : kit::Screen::mainScreen().backingScaleFactor();
    const double d = pixelsPerPoint() * scale;
    // One device pixel, but never more than one point: with d at 0.5 a pixel is 2 points wide and
    // the line stays at 1.
    out.lineWidth = std::min(1.0, 1 / d);
    if (!m) return out;
    const GridInfo& g = m->gridInfo();
    // Written as a negated test so that a spacing that is not a number is turned away along with
    // zero and negative ones.
    if (!g.showsGrid || !(g.gridSpacing > 0)) return out;
    out.minor = g.gridSpacing / (1 / d) >= 4.0;
    out.major = g.drawMajorGrid && g.majorGridSpacing > 0 && g.majorGridSpacing * g.gridSpacing * d >= 4.0;
    return out;
}

draw::Rect GraphicView::shownSheetRect() const {
    ZDModel* m = graphModel();
    if (!m) return {};
    // Until the view has been sized, the finite canvas alone.
    const draw::Rect finite = m->finiteCanvasRect();
    return sheetRect_.isEmpty() ? finite : draw::unionRect(sheetRect_, finite);
}

// A rectangle that only partly leaves the sheet counts as outside too. In sizing mode 2 the canvas
// has no edge, so nothing does.
bool GraphicView::isRectOutsideCanvas(const draw::Rect& r) const {
    ZDModel* m = graphModel();
    if (m && m->canvasSizingMode() == 2) return false;
    return !draw::containsRect(shownSheetRect(), r);
}

bool GraphicView::backgroundIsOpaque() const {
    ZDModel* m = graphModel();
    if (!m || m->canvasBackgroundGraphic()) return false;
    const draw::Color surround = documentBackgroundColor();
    if (surround.isPattern() || surround.alpha() != 1) return false;
    // The sheet's own colour, or the white paper; outside it the surround.
    const std::optional<draw::Color> fill = m->backgroundColor();
    return !fill || (!fill->isPattern() && fill->alpha() == 1);
}

void GraphicView::drawBackgroundInRect(const draw::Rect& r, draw::Context& context) {
    ZDModel* m = graphModel();
    if (!m) {
        context.fillRect(r, documentBackgroundColor());
        return;
    }
    const auto& bg = m->canvasBackgroundGraphic();
    const draw::Rect sheet = bg ? bg->geometricBounds() : shownSheetRect();
    const std::optional<draw::Color> fill = m->backgroundColor();
    const double alpha = fill ? fill->alpha() : 1.0;
    if (isRectOutsideCanvas(r) && alpha == 1) {
        const draw::Color surround = documentBackgroundColor();
        auto paint = [&](draw::Context& c, const draw::Rect& area) {
            const double u = 1 / pixelsPerPoint();
            c.fillRect(area, surround);
            c.saveGState();
            // The sheet's shadow falls downward on screen; the shadow offset is
            // in the unflipped default space. A dark surround takes none.
            if (!kit::appearanceIsDark()) {
                draw::Shadow shadow;
                shadow.blurRadius = 4 * u * pixelsPerPoint();
                shadow.offset = {0, -2};
                shadow.color = draw::Color::calibratedGray(static_cast<double>(0.5555f), 1);
                c.setShadow(shadow);
            }
            c.clipToRect(area);
            c.fillRect(sheet, draw::Color::whiteColor());
            c.restoreGState();
        };
        // The blurred shadow is kept from pass to pass while the sheet stays,
        // one picture of the view's for the window's passes and the drag's
        // pictures alike (every target of the window's grid).
        const bool forWindow = canvasdraw::windowPassOf(context.cairo(), window()).has_value();
        if (!forWindow || !drawKeptSurround(sheet, surround, r, context, paint)) paint(context, r);
    }
    // The sheet itself is the document's white paper wherever the canvas
    // gives it no colour of its own (an unbounded canvas is sheet everywhere).
    const draw::Rect sheetPart = m->canvasSizingMode() == 2 ? r : draw::intersectionRect(sheet, r);
    if (!fill && !bg && !sheetPart.isEmpty()) context.fillRect(sheetPart, draw::Color::whiteColor());
    if (fill) context.fillRect(sheetPart, *fill);
    if (bg) {
        ZDDrawingViewProperties p = drawingProperties();
        bg->drawWithViewSettingsAndNoShadow(context, p);
    }
}

void GraphicView::drawGrid(bool inFront, const draw::Rect& r, draw::Context& context) {
    ZDModel* m = graphModel();
    if (!m || presentationMode()) return;
    const GridInfo& g = m->gridInfo();
    if (inFront && !g.gridAbove) return;
    const GridLines lines = gridLines();
    const auto& bg = m->canvasBackgroundGraphic();
    const draw::Rect area = bg ? bg->geometricBounds() : shownSheetRect();
    const double scale = window() ? window()->backingScaleFactor() : kit::Screen::mainScreen().backingScaleFactor();
    ZDGridSettings s;
    s.origin = m->rulerOrigin();
    s.pixelsPerPoint = pixelsPerPoint() * scale;
    s.lineWidth = lines.lineWidth;
    const draw::Rect drawn = draw::intersectionRect(area, r);
    // Within each rectangle of the pass alone (none twice where two
    // overlap): under a clip of several rectangles cairo covers a line
    // narrower than a pixel a few levels apart from how a pass under one
    // rectangle covers it.
    std::vector<draw::Rect> parts;
    const std::vector<draw::Rect>& pieces = rectsBeingDrawn();
    if (pieces.size() > 1) {
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            std::vector<draw::Rect> own{draw::intersectionRect(pieces[i], drawn)};
            for (std::size_t j = 0; j < i && !own.empty(); ++j) {
                std::vector<draw::Rect> rest;
                for (const draw::Rect& o : own)
                    for (const draw::Rect& left : kit::subtractRect(o, pieces[j])) rest.push_back(left);
                own.swap(rest);
            }
            for (const draw::Rect& o : own)
                if (!o.isEmpty()) parts.push_back(o);
        }
    } else {
        parts.push_back(drawn);
    }
    for (const draw::Rect& part : parts) {
        if (part.isEmpty()) continue;
        if (lines.minor) {
            s.gridSpacing = g.gridSpacing;
            s.drawMajorGrid = false;
            s.majorEvery = 0;
            s.gridColor = g.gridColor;
            DrawGridWithSettingsInRect(context, s, part);
        }
        // The major lines on top, even where the minor ones are too dense to draw.
        if (lines.major) {
            s.gridSpacing = g.gridSpacing * g.majorGridSpacing;
            s.drawMajorGrid = true;
            s.majorEvery = 1;
            s.majorGridColor = g.majorGridColor;
            DrawGridWithSettingsInRect(context, s, part);
        }
    }
    ZDPortfolio* portfolio = portfolioOf(m);
    if (portfolio && portfolio->pageBreaksVisible()) {
        draw::BezierPath p = pageBreakPathForCanvas(m->finiteCanvasRect(), m->pageSize());
        if (!p.isEmpty()) {
            p.setLineWidth(1 / (pixelsPerPoint() * scale));
            context.saveGState();
            context.clipToRect(r);
            context.stroke(p, draw::Color::grayColor());
            context.restoreGState();
        }
    }
}

// The layers are listed front first, so both loops run from the end to paint the rearmost first.
// The index is tested before it is decremented, which keeps the unsigned count from wrapping and
// makes an empty list do nothing. Drawing also makes this model the portfolio's active one.
void GraphicView::drawModel(ZDModel& model, const draw::Rect& r, draw::Context& context, const ZDDrawingViewProperties& properties) {
    if (ZDPortfolio* portfolio = portfolioOf(&model)) portfolio->setActiveModel(&model);
    const auto& layers = model.combinedLayers();
    // Artboard layers lie above every other layer, whatever their place.
    for (std::size_t i = layers.size(); i-- > 0;)
        if (!layers[i]->isArtboardLayer()) drawLayer(*layers[i], r, context, properties);
    for (std::size_t i = layers.size(); i-- > 0;)
        if (layers[i]->isArtboardLayer()) drawLayer(*layers[i], r, context, properties);
}

void GraphicView::layerGraphicsToDraw(const ZDLayer& layer, const draw::Rect& r, const ZDDrawingViewProperties& properties,
                                      std::vector<std::shared_ptr<Graphic>>& list, std::vector<draw::Rect>& listBounds,
                                      std::vector<Graphic*>& shownArtboards) {
    ZDSelection* sel = selection();
    // In presentation mode with artboards selected, only they and their contents show.
    if (presentationMode() && sel && !sel->isEmpty())
        for (const auto& g : sel->selectedGraphics())
            if (g->layer() && g->layer()->isArtboardLayer()) shownArtboards.push_back(g.get());
    const double magnetMargin = properties.showsMagnets ? 4 / pixelsPerPoint() : 0;
    // The highlight beneath a selected graphic reaches beyond its drawing
    // bounds (by several points when zoomed out): a selected graphic just
    // outside the rectangle may paint inside it.
    const bool highlightsBeneath = sel && !sel->isEmpty() && shouldDrawSelectionHighlights();
    const double beneathWidth = highlightsBeneath ? beneathHighlightWidth(properties) : 0;
    const double searchMargin = std::max(magnetMargin, highlightsBeneath ? beneathHighlightReach(beneathWidth) : 0.0);
    const Graphic* crop = directEditing_->cropEditingGraphic();
    auto take = [&](const std::shared_ptr<Graphic>& g) {
        if (!shownArtboards.empty()) {
            bool inside = false;
            for (Graphic* a : shownArtboards)
                if (a == g.get() || draw::intersectsRect(a->frame(), g->frame())) inside = true;
            if (!inside) return;
        }
        // The graphic being created is drawn above its layer's others.
        if (g.get() == directEditing_->creatingGraphic_) return;
        // Against each rectangle being drawn, not only their box: scattered
        // small redraws skip what lies between them.
        const draw::Rect bounds = g->drawingBounds();
        draw::Rect test = draw::insetRect(bounds, -magnetMargin, -magnetMargin);
        // Magnets a file put off the graphic's box are drawn there too.
        draw::Rect reach = bounds;
        if (magnetMargin > 0 && (g->isMagneticGraphic() || g->isGroup()))
            if (const std::optional<draw::Rect> far = magnetsOffTheBox(*g)) {
                reach = draw::unionRect(bounds, draw::insetRect(*far, -magnetMargin, -magnetMargin));
                test = draw::unionRect(test, reach);
            }
        if ((draw::intersectsRect(test, r) && needsToDrawRect(test)) ||
            (g.get() == crop && draw::intersectsRect(directEditing_->cropImageBounds(), r))) {
            list.push_back(g);
            listBounds.push_back(reach);
        } else if (highlightsBeneath && draw::intersectsRect(draw::insetRect(bounds, -searchMargin, -searchMargin), r) &&
                   sel->graphicIsSelected(g.get())) {
            const draw::Rect beneath = beneathHighlightBounds(*g, beneathWidth);
            if (draw::intersectsRect(beneath, r) && needsToDrawRect(beneath)) {
                list.push_back(g);
                listBounds.push_back(draw::unionRect(bounds, beneath));
            }
        }
    };
    if (ZDModel* owner = layer.model(); owner && !layer.isLayerClone()) {
        // The canvas's index names the few graphics near the rectangle (front
        // first), so a small redraw does not look at every graphic's bounds.
        std::vector<ZDSpatialIndex::Candidate> found;
        owner->spatialIndex().graphicsMeetingRect(draw::insetRect(r, -searchMargin, -searchMargin), found);
        for (const auto& c : found)
            if (c.layer == &layer) take(c.graphic->shared_from_this());
        // An image being cropped may show outside its bounds.
        if (crop && crop->layer() == &layer && std::find_if(list.begin(), list.end(), [&](const auto& g) {
                                                   return g.get() == crop;
                                               }) == list.end())
            take(const_cast<Graphic*>(crop)->shared_from_this());
    } else {
        for (const auto& g : layer.graphics()) take(g);
    }
}

void GraphicView::drawLayer(const ZDLayer& layer, const draw::Rect& r, draw::Context& context,
                            const ZDDrawingViewProperties& properties) {
    if (!layer.isVisible()) return;
    ZDSelection* sel = selection();
    std::vector<Graphic*> shownArtboards;
    std::vector<std::shared_ptr<Graphic>> list;
    std::vector<draw::Rect> listBounds;  // each one's drawing bounds, as the walk measured them
    layerGraphicsToDraw(layer, r, properties, list, listBounds, shownArtboards);
    // A pass over the pictures of a drag takes its share of the layer.
    std::vector<std::shared_ptr<Graphic>> shadowsOf;
    if (movePass_ != MovePass::All && !takeMovePassShare(layer, list, shadowsOf)) return;
    std::vector<char> selectedInList;  // each one's selection, when asked for the kept canvas
    if (movePass_ == MovePass::All && drawingAhead_ && aheadDrawn_)
        for (const auto& g : list) aheadDrawn_->push_back(g.get());
    if (movePass_ == MovePass::All && !drawingAhead_)
        if (auto* picture = nudgepicture::Picture::existing(*this)) {
            selectedInList.reserve(list.size());
            for (const auto& g : list) {
                const bool selected = sel && sel->graphicIsSelected(g.get());
                selectedInList.push_back(selected);
                picture->noteDrawn(g, selected);
            }
        }
    const std::vector<std::shared_ptr<Graphic>>& shadowed = movePass_ == MovePass::All ? list : shadowsOf;
    bool clipped = false;
    if (shownArtboards.size() == 1 && sel->selectedGraphics().size() == 1) {
        context.saveGState();
        context.clip(shownArtboards.front()->solidPath());
        clipped = true;
    }
    // The list is front first: both passes run from its end.
    if (movePass_ == MovePass::All && listBounds.size() == list.size()) {
        // The graphics whose own pictures stand for them whole: each is its
        // picture laid down (with its highlight beneath when selected) and
        // casts no shadow, so neither loop takes the steps a graphic drawn
        // otherwise needs.
        using Standing = graphicpictures::Pictures::Standing;
        std::vector<Standing> standing;
        if (picturesInPass_ && inDrawingPass_ && picturesInPass_->drawsInto(context)) {
            standing.resize(list.size());
            for (std::size_t i = list.size(); i-- > 0;)
                if (draw::intersectsRect(listBounds[i], r) && !list[i]->group())
                    standing[i] = picturesInPass_->standing(*list[i], properties);
        }
        auto stands = [&](std::size_t i) { return !standing.empty() && standing[i]; };
        // As drawShadows and drawGraphics do, with the bounds the walk
        // measured. A shadow beneath the layer is blurred from what the
        // pass's clip lets into its layer: where a strip's clip cuts the
        // graphic it is drawn as the pass over the whole view draws it.
        for (std::size_t i = list.size(); i-- > 0;)
            if (draw::intersectsRect(listBounds[i], r) && !stands(i)) drawShadowBeneathLayer(*list[i], r, context, properties);
        const bool known = selectedInList.size() == list.size();
        // The standing graphics' pictures (and their highlights beneath) are
        // written in runs, while nothing else of theirs is drawn (magnets, an
        // open group's outline); what a graphic drawn otherwise meets is
        // written before it is drawn, the rest waits.
        const bool holds = !standing.empty() && !properties.showsMagnets && openGroups_.empty();
        // What a graphic drawn otherwise may paint: it, its highlight
        // beneath (a mitre reaches five widths) and what a cut at the view's
        // edge keeps round it.
        const double reach = 5 * selectionHighlightThickness() / std::max(properties.pixelsPerPoint, 0.01) +
                             4 / std::max(properties.pixelsPerPoint, 1e-9);
        auto drawnOtherwise = [&](const Graphic& g, const std::function<void()>& draw) {
            if (!holds) return draw();
            picturesInPass_->writeLaidMeeting(draw::insetRect(draw::unionRect(g.drawingBounds(), g.invalidationBounds()), -reach, -reach));
            picturesInPass_->pauseHolding(true);
            draw();
            picturesInPass_->pauseHolding(false);
        };
        if (holds) picturesInPass_->holdLaying(true);
        for (std::size_t i = list.size(); i-- > 0;)
            if (draw::intersectsRect(listBounds[i], r)) {
                if (known) knownSelection = {this, list[i].get(), selectedInList[i] != 0};
                if (!stands(i)) {
                    drawnOtherwise(*list[i], [&] { drawGraphicWithAdornments(*list[i], r, context, properties); });
                    continue;
                }
                // As drawSelectionHighlightIfNeeded draws the highlight beneath.
                const Graphic& g = *list[i];
                if (sel && shouldDrawSelectionHighlights() && (known ? selectedInList[i] != 0 : sel->graphicIsSelected(&g)) &&
                    !picturesInPass_->drawHighlightOfStanding(standing[i], g, graphicpictures::Pictures::Highlight::Beneath,
                                                              picturesInPass_->beneathHighlightWidth(),
                                                              properties.selectionColor, context))
                    drawnOtherwise(g, [&] { drawHighlightBeneathAsBefore(g, context, properties); });
                picturesInPass_->layStanding(standing[i]);
                drawGraphicAdornmentsAbove(g, context, properties);
            }
        if (holds) picturesInPass_->holdLaying(false);
        knownSelection = {};
    } else {
        drawShadows(shadowed, r, 0, shadowed.size(), context, properties);
        drawGraphics(list, r, 0, list.size(), context, properties);
    }
    if (clipped) context.restoreGState();
    drawCreatingGraphicOnLayer(layer, r, context, properties);
}

void GraphicView::drawShadowBeneathLayer(const Graphic& graphic, const draw::Rect& r, draw::Context& context,
                                         const ZDDrawingViewProperties& properties, bool withinGroup) {
    if (!properties.drawShadows) return;
    // The members whose shadows a group casts one by one: a plain group's
    // (drawShadowForGraphic walks them), a table's cells and an expanded
    // subgraph's members (the group's drawShadowAtLevel walks them), a
    // collapsed subgraph's background alone. A group drawn merged casts one
    // shadow, of its merged outline.
    const bool plainGroup = !withinGroup && drawsMembersOneByOne(graphic);
    if (plainGroup || (graphic.isGroup() && !static_cast<const Group&>(graphic).drawMerged())) {
        const bool within = withinGroup || !plainGroup;
        if (const auto* subgraph = dynamic_cast<const Subgraph*>(&graphic); subgraph && subgraph->isCollapsed()) {
            if (const Graphic* background = subgraph->backgroundGraphic())
                drawShadowBeneathLayer(*background, r, context, properties, true);
            return;
        }
        const auto& members = static_cast<const Group&>(graphic).graphics();
        for (auto it = members.rbegin(); it != members.rend(); ++it)
            if (draw::intersectsRect((*it)->drawingBounds(), r)) drawShadowBeneathLayer(**it, r, context, properties, within);
        return;
    }
    auto paint = [&] {
        if (withinGroup) graphic.drawShadowAtLevel(context, properties, 2);
        else drawShadowForGraphic(graphic, 2, r, context, properties);
    };
    const ShadowStyleElement* shadow = graphicpictures::Pictures::castShadow(graphic);
    if (!(shadow && shadow->shadowType() == 2) || !drawCutAsWholePass(graphic, context, properties, false, paint, true))
        paint();
}

bool GraphicView::drawCutAsWholePass(const Graphic& graphic, draw::Context& context, const ZDDrawingViewProperties& properties,
                                     bool picturesDrawIt, const std::function<void()>& paint, bool memberAlone) {
    if (!inDrawingPass_ || drawingComingIn_ || (graphic.group() && !memberAlone)) return false;
    // A held key's slide draws the graphics moved by what it shows them off
    // their places (shownAsSlid). Its strips draw a graphic they cut as the
    // window's pass drew the kept canvas the slide moves: a shadow blurred
    // from its graphic whole, past the surface's edges too.
    // A picture made ahead for a Duplicate draws the graphics at their
    // places whatever a slide shows (drawLayer passes over the slide then).
    const nudgepicture::Picture* slide = drawingAhead_ ? nullptr : nudgepicture::Picture::existing(*this);
    const draw::Point slid = slide ? slide->shownOffsetInView() : draw::Point{0, 0};
    return graphicpictures::Pictures::drawCut(
        graphic, context, window(), drawingPasses_,
        [this, slid] {
            // A picture made ahead for a Duplicate's copies is drawn moved by
            // the copies' offset: the visible area moved back against it.
            if (drawingAhead_) return aheadVisible_;
            // A zoom drawn ahead draws the visible area it will show.
            if (visibleAhead_) return *visibleAhead_;
            // The visible area, where the slide's drawing meets the view's pixels.
            return draw::offsetRect(visibleRect(), -slid.x, -slid.y);
        },
        // (Off the pixels a slide's strips draw within their clip, as before.)
        [this, slid] { return slid != draw::Point{0, 0} ? std::vector<draw::Rect>{} : rectsBeingDrawn(); },
        [&] {
            // The highlight's thickness follows the screen, asked once a pass.
            if (highlightThicknessPass_ != drawingPasses_ + 1) {
                highlightThicknessPass_ = drawingPasses_ + 1;
                highlightThicknessOfPass_ = selectionHighlightThickness();
            }
            const double ppp = std::max(properties.pixelsPerPoint, 1e-9);
            return highlightThicknessOfPass_ / std::max(properties.pixelsPerPoint, 0.01) + 2 / ppp;
        },
        picturesDrawIt, properties, paint);
}

namespace {
bool pointDragInBands = true;
}  // namespace

void GraphicView::setDrawsPointDragInBands(bool on) { pointDragInBands = on; }
bool GraphicView::drawsPointDragInBands() { return pointDragInBands; }

void GraphicView::drawGraphicWithAdornments(const Graphic& graphic, const draw::Rect& rect, draw::Context& context,
                                            const ZDDrawingViewProperties& properties) {
    // The shape whose points are dragged: its large fill and stroke are
    // drawn in bands of rows on the pass's band threads. Its outline and
    // whatever its drawing keeps are made here, on this thread, as before;
    // the bands only rasterise the path handed to them.
    struct Banded {
        draw::Context* context = nullptr;
        ~Banded() {
            if (context) context->setPathsInRowBands({}, 0);
        }
    } banded;
    if (&graphic == pointDragged_ && drawsPointDragInBands()) {
        banded.context = &context;
        context.setPathsInRowBands(
            [](int top, int bottom, std::size_t items, const std::function<void(int, int)>& work) {
                canvasdraw::inRowBands(canvasdraw::rowBandsFor(top, bottom, items, kBandedPathElements),
                                       [&](const canvasdraw::RowBand& band) { work(band.y0, band.y1); });
            },
            kBandedPathElements);
    }
    if (drawsMovedAsSlid(graphic)) {
        // Off its place by the slide's offset: never from a kept picture
        // (those stand for a graphic only where it is).
        graphicpictures::Pictures* const pictures = picturesInPass_;
        picturesInPass_ = nullptr;
        struct Back {
            GraphicView& view;
            graphicpictures::Pictures* pictures;
            ~Back() { view.picturesInPass_ = pictures; }
        } back{*this, pictures};
        context.saveGState();
        context.translate(movingDrawnOffset_->x, movingDrawnOffset_->y);
        DravelView::drawGraphicWithAdornments(graphic, rect, context, properties);
        drawGraphicAdornmentsAbove(graphic, context, properties);
        context.restoreGState();
        return;
    }
    // A graphic a strip's clip cuts is drawn as the pass over the whole view draws it.
    if (!drawCutAsWholePass(graphic, context, properties, picturesInPass_ != nullptr,
                            [&] { DravelView::drawGraphicWithAdornments(graphic, rect, context, properties); }))
        DravelView::drawGraphicWithAdornments(graphic, rect, context, properties);
    drawGraphicAdornmentsAbove(graphic, context, properties);
}

void GraphicView::drawHighlightBeneathAsBefore(const Graphic& graphic, draw::Context& context,
                                               const ZDDrawingViewProperties& properties) {
    // The graphic itself goes into a picture while its highlight beneath is
    // drawn (it changed this pass): where the pass's clip of several
    // rectangles cuts the highlight, cairo samples the coverage of its edges
    // that a pass over the whole view covers exactly, so it is drawn as that
    // pass draws it. Within a clip of the pass's own only: a graphic drawn cut
    // draws its highlight within the cut already.
    if (!picturesInPass_ || !picturesInPass_->drawsInto(context) ||
        !drawCutAsWholePass(graphic, context, properties, false,
                            [&] { DravelView::drawSelectionHighlightIfNeeded(graphic, context, properties); }))
        DravelView::drawSelectionHighlightIfNeeded(graphic, context, properties);
}

void GraphicView::drawGraphicAdornmentsAbove(const Graphic& graphic, draw::Context& context,
                                             const ZDDrawingViewProperties& properties) {
    ++graphicsDrawn_;
    // A group's magnets are its members' (magnetMarks walks them), drawn with
    // the group whether or not a redraw meets each member: a member drawn one
    // by one within its group leaves its magnets to the group, so each is
    // drawn once, wherever a file put it.
    const Group* inGroup = graphic.group();
    if (properties.showsMagnets && !(inGroup && drawsMembersOneByOne(*inGroup)))
        canvasinteraction::drawMagnets(context, graphic, properties, directEditing_->lineTarget(),
                                       directEditing_->lineTargetInfo(),
                                       [this](const canvasinteraction::MagnetMark& m) {
                                           directEditing_->animateTargetMagnet(m.index, *m.graphic);
                                       });
    // An open group's dashed outline.
    for (const auto& w : openGroups_)
        if (auto g = w.lock(); g.get() == &graphic) {
            const double knobScale = 1 / pixelsPerPoint();
            draw::BezierPath p = groupOutlinePath(graphic);
            p.setLineWidth(2 * knobScale);
            p.setLineDash({4 * knobScale, 4 * knobScale}, 0);
            context.stroke(p, draw::Color::alternateSelectedControlColor());
        }
}

void GraphicView::drawGraphicItself(const Graphic& graphic, draw::Context& context, const ZDDrawingViewProperties& properties) {
    // The graphic being created changes at every step: never kept.
    if (picturesInPass_ && &graphic != directEditing_->creatingGraphic_) {
        if (picturesInPass_->draw(graphic, context, properties)) return;
        // One the pictures would hold but could not: where the pass's clip
        // cuts it, drawn as a pass over the whole view draws it, as a
        // graphic of a kind they do not hold is.
        if (picturesInPass_->lastDrawnUnpictured() &&
            drawCutAsWholePass(graphic, context, properties, false,
                               [&] { DravelView::drawGraphicItself(graphic, context, properties); }))
            return;
    }
    DravelView::drawGraphicItself(graphic, context, properties);
}

void GraphicView::drawSelectionHighlightIfNeeded(const Graphic& graphic, draw::Context& context,
                                                 const ZDDrawingViewProperties& properties) {
    if (picturesInPass_) {
        ZDSelection* sel = selection();
        if (!sel || !shouldDrawSelectionHighlights()) return;
        const bool selected = knownSelection.view == this && knownSelection.graphic == &graphic
                                  ? knownSelection.selected
                                  : sel->graphicIsSelected(&graphic);
        if (!selected) return;
        if (picturesInPass_->drawHighlight(graphic, graphicpictures::Pictures::Highlight::Beneath,
                                           picturesInPass_->beneathHighlightWidth(),
                                           properties.selectionColor, context))
            return;
        drawHighlightBeneathAsBefore(graphic, context, properties);
        return;
    }
    DravelView::drawSelectionHighlightIfNeeded(graphic, context, properties);
}

// Without a portfolio there is no switch to ask, and the guides are shown.
void GraphicView::drawGuides(const draw::Rect& r, draw::Context& context) {
    ZDModel* m = graphModel();
    ZDPortfolio* portfolio = portfolioOf(m);
    if (!m || presentationMode() || (portfolio && !portfolio->showGuides())) return;
    // The width of one unit outside the view's own coordinates, measured inside them, so that
    // guides do not thicken as the canvas is zoomed in.
    const double width = convertSizeFromView({1, 1}, nullptr).width;
    const bool defuzz = shouldDefuzz();
    for (const auto& g : m->horizontalGuides()) g->drawWithLineWidth(context, width, r, guidesColor(), defuzz);
    for (const auto& g : m->verticalGuides()) g->drawWithLineWidth(context, width, r, guidesColor(), defuzz);
}

// Places the lines in two steps, first on a whole view pixel and then on the centre of a device
// pixel, so that they stay sharp. At zoom 2, u is 0.5: 3.2 snaps to 3 and 3.25 to 3.5.
void GraphicView::drawCrossHair(draw::Point p, const draw::Rect& r, draw::Context& context, const draw::Color& color) const {
    const double u = 1 / pixelsPerPoint();
    // Snap to the nearest multiple of a screen unit, a half going up.
    auto snap = [u](double v) {
        double rem = std::fmod(v, u);
        // fmod keeps the sign of v. Without this step -0.4 would snap to 0 at zoom 2; with it the
        // remainder is 0.1 and the result -0.5.
        if (rem < 0) rem += u;
        return rem < u / 2 ? v - rem : v - rem + u;
    };
    double x = snap(p.x), y = snap(p.y);
    // Defuzzed: the one-pixel lines sit on device pixel centres.
    const draw::AffineTransform toDevice = context.userToDeviceTransform();
    // A transform that cannot be inverted leaves the point where the first step put it.
    if (auto fromDevice = toDevice.inverted()) {
        const draw::Point d = toDevice.transformPoint({x, y});
        // A device position of 10.0 or 10.9 becomes 10.5, the centre of that pixel, and is then
        // taken back to canvas coordinates.
        const draw::Point c = fromDevice->transformPoint({std::floor(d.x) + 0.5, std::floor(d.y) + 0.5});
        x = c.x;
        y = c.y;
    }
    draw::BezierPath path;
    // The ends lie at least 10 points beyond the rectangle, so they never show inside it.
    path.moveTo({std::floor(r.minX()) - 10, y});
    path.lineTo({std::ceil(r.maxX()) + 10, y});
    path.moveTo({x, std::floor(r.minY()) - 10});
    path.lineTo({x, std::ceil(r.maxY()) + 10});
    path.setLineWidth(u);
    if (draw::intersectsRect(path.bounds(), r)) context.stroke(path, color);
}

void GraphicView::drawRect(const draw::Rect& dirty, draw::Context& context) {
    struct PassScope {
        GraphicView& view;
        const bool was;
        explicit PassScope(GraphicView& v) : view(v), was(v.inDrawingPass_) { view.inDrawingPass_ = true; }
        ~PassScope() { view.inDrawingPass_ = was; }
    } passScope(*this);
    // A window pass leaves the zooms drawn ahead for the view before it;
    // they are drawn again once the view rests.
    const bool forWindow = canvasdraw::windowPassOf(context.cairo(), window()).has_value();
    struct ZoomAheadScope {
        GraphicView& view;
        const bool forWindow;
        ~ZoomAheadScope() {
            if (forWindow) view.zoomAheadPassEnded();
        }
    } zoomAheadScope{*this, forWindow};
    if (forWindow) noteZoomAheadLook(context);
    graphicsDrawn_ = 0;
    ++drawingPasses_;
    lastDrawnRect_ = dirty;
    // Where the window's pixels lie under the canvas, for the outlines a
    // point drag's step makes ahead of the pass that draws them.
    if (!passScope.was && canvasdraw::windowPassOf(context.cairo(), window()))
        lastPassGrid_ = PassPixelGrid{context.pixelGrid(), pixelsPerPoint(), visibleRect()};
    if (moveCache_ && drawFromMovePictures(dirty, context)) return;
    ZDModel* m = graphModel();
    if (!m) {
        drawBackgroundInRect(dirty, context);
        return;
    }
    const ZDDrawingViewProperties props = drawingProperties();
    // The pass after a Duplicate whose pictures were made ahead.
    if (duplicateArmed_ && layDuplicateAhead(dirty, context, props)) return;
    // A pass that draws and asks the canvas's index: a Duplicate's copies
    // take their originals' layouts first, and the index places them from
    // their originals.
    textlayouts::shareWaiting(*m);
    // The canvas as the window shows it is kept, for a nudge that slides
    // it and a drag or an undo that starts from it. It goes on being kept
    // while nothing is selected, so that a selection made later (Select
    // All invalidates only what its highlights reach) finds all of it; only
    // a selection is slid or laid down.
    ZDSelection* sel = selection();
    const bool selecting = sel && !sel->isEmpty();
    std::unique_ptr<nudgepicture::Target> target;
    nudgepicture::Picture* picture = nullptr;
    if (nudgepicture::Picture::enabled() && sel) target = nudgepicture::targetOf(context, window());
    if (!sel || !nudgepicture::Picture::enabled()) nudgepicture::Picture::drop(*this);
    if (target) picture = &nudgepicture::Picture::of(*this);
    if (target && !target->standIn) noteWindowPixelsSize(target->width, target->height);
    // The kept canvas holds the whole pass where nothing the front draws
    // stays behind while the graphics move but a few known marks.
    const std::optional<std::vector<draw::Rect>> stillMarks =
        picture ? nudgepicture::Picture::stillFrontMarks(*this) : std::nullopt;
    const nudgepicture::HighlightState highlights{shouldDrawSelectionHighlights(), isPointEditorCurrent(), props.selectionColor,
                                                  stillMarks.has_value()};
    // A zoom drawn ahead while the view rested is laid, its graphics not drawn.
    const bool zoomLays = forWindow && zoomAheadFits(dirty, context);
    // Graphics drawn from their kept pictures, while nothing but the canvas
    // itself decides what they draw.
    if (!graphicpictures::Pictures::enabled()) graphicpictures::Pictures::drop(*this);
    picturesInPass_ = nullptr;
    if (graphicpictures::Pictures::enabled() && !directEditing_->cropEditingGraphic() && !editor_ &&
        !presentationMode() && animatingGraphics_.empty()) {
        graphicpictures::Pictures& pictures = graphicpictures::Pictures::of(*this);
        if (pictures.beginPass(context, window(), props, visibleRect())) {
            picturesInPass_ = &pictures;
            pictures.setBeneathHighlightWidth(selectionHighlightThickness() / std::max(props.pixelsPerPoint, 0.01));
        }
    }
    // Only the sheet's one colour lies beneath the graphics on the sheet,
    // and nothing beneath the front follows anything but the graphics.
    auto canSlide = [&] {
        if (m->canvasBackgroundGraphic() || (m->gridInfo().showsGrid && !m->gridInfo().gridAbove)) return false;
        if (const std::optional<draw::Color>& fill = m->backgroundColor(); fill && fill->alpha() != 1) return false;
        ZDPortfolio* portfolio = m->portfolio();
        if (portfolio && portfolio->pageBreaksVisible()) return false;
        return !directEditing_->cropEditingGraphic() && !directEditing_->creatingGraphic_ &&
               animatingGraphics_.empty() && !directEditing_->lineTarget() && !presentationMode() && !editor_ &&
               openGroups_.empty() && !props.showsMagnets;
    };
    cairo_region_t* rest = nullptr;
    bool slid = false;
    bool laid = false;  // the canvas kept before a change, brought back by its undo
    if (picture) {
        picture->beginPass(*target, visibleRect(), highlights);
        // The graphics meeting the view are gathered only for a slide left to try.
        if (selecting && picture->slidePending() && canSlide()) {
            if (picture->canSlide(*m, visibleRect(), highlights)) {
                // Inside the sheet only its colour lies beneath the graphics.
                rest = picture->slide(*target, m->canvasSizingMode() == 2 ? visibleRect() : shownSheetRect(),
                                      stillMarks ? *stillMarks : std::vector<draw::Rect>{});
                slid = true;
            }
        }
        if (!slid && selecting) laid = restorepicture::Kept::layDown(*this, *target, *picture, highlights, stillMarks);
    }
    if (!slid && !laid && zoomLays) {
        layZoomAhead(context);
    } else if (!slid && !laid) {
        drawBackgroundInRect(dirty, context);
        drawGrid(false, dirty, context);
        drawModel(*m, dirty, context, props);
    } else if (rest) {
        // What the picture does not give (what comes into view, the edges of
        // the sheet) is drawn, strip by strip: each meets few graphics, and
        // shows a sliver of each, drawn rather than kept whole as a picture.
        // A held key's slide shows the graphics off their places by less
        // than a pixel: the strips draw them (and their highlights) there too.
        graphicpictures::Pictures* const pictures = picturesInPass_;
        picturesInPass_ = nullptr;
        picture->drawRectByRect(*target, rest, dirty, [&](const draw::Rect& area, draw::Context& strip) {
            drawBackgroundInRect(area, strip);
            drawGrid(false, area, strip);
            shownAsSlid(picture, area, strip, [&](const draw::Rect& r) { drawModel(*m, r, strip, props); });
            if (picture->holdsFront()) {
                drawFrontDecorations(area, strip);
                shownAsSlid(picture, area, strip, [&](const draw::Rect& r) { drawSelectionHighlights(r, strip, props); });
            }
        });
        cairo_region_destroy(rest);
        picturesInPass_ = pictures;
    }
    // A slide of the whole pass gave the front and the highlights on top.
    const bool wholeFront = picture && picture->holdsFront();
    if (picture && !wholeFront) picture->endPass(*target, slid);
    if (laid && wholeFront) {
        // The kept canvas holds the front and the highlights on top.
    } else if (wholeFront && !slid && !laid && cairo_region_num_rectangles(target->needed) > 1) {
        // Kept to be slid: drawn as a pass over each rectangle alone would.
        // A highlight's picture holds it as stroked unclipped, and is laid
        // within each rectangle's clip in turn.
        picture->drawRectByRect(*target, target->needed, dirty, [&](const draw::Rect& area, draw::Context& part) {
            if (picturesInPass_) picturesInPass_->clipChanged(part.cairo());
            drawFrontDecorations(area, part);
            drawSelectionHighlights(area, part, props);
        });
        if (picturesInPass_) picturesInPass_->clipChanged(context.cairo());
    } else if (!slid || !wholeFront) {
        drawFrontDecorations(dirty, context);
        if (slid) shownAsSlid(picture, dirty, context, [&](const draw::Rect& r) { drawSelectionHighlights(r, context, props); });
        else drawSelectionHighlights(dirty, context, props);
    }
    if (wholeFront) picture->endPass(*target, slid);
    if (picturesInPass_) {
        const bool wholeView = !laid && draw::containsRect(dirty, visibleRect());
        picturesInPass_->endPass(wholeView);
        // The first pass over the whole view that kept the graphics'
        // pictures is followed, in idle turns, by their highlights', and so
        // is a pass that left highlights of a selection without pictures.
        // A pass that drew its graphics as they are at a new scale is
        // followed, in idle turns, by their pictures and their highlights'.
        // A look through the pictures the pass left waiting is taken in an
        // idle turn too.
        if (picturesInPass_->passes() >= 2) {
            const bool highlightsAhead = picturesInPass_->beginHighlightsAhead(wholeView);
            if ((highlightsAhead || picturesInPass_->drawnAheadLeft() || picturesInPass_->sweepDue()) &&
                picturesInPass_->beginSteps())
                makePicturesAheadStep(nullptr);
        } else {
            picturesInPass_->sweep();
        }
        // The first pass of a view draws every graphic as it is, keeping no
        // picture; the next pass keeps them, and would otherwise be the
        // user's first command over the whole view (a Duplicate, an undo).
        // So once the view is left idle after its first pass it is drawn
        // once more (what it shows, within the pictures' rounding).
        if (picturesInPass_->passes() == 1 && !picturesAfterFirstPassTimer_) {
            picturesAfterFirstPassTimer_ = fnd::RunLoop::main().scheduleTimer(
                kPicturesAfterFirstPassDelay, false, [this, alive = std::weak_ptr<bool>(alive_)](fnd::Timer&) {
                    if (!alive.lock()) return;
                    picturesAfterFirstPassTimer_.reset();
                    if (graphicpictures::Pictures::enabled() && graphicpictures::Pictures::of(*this).passes() == 1 &&
                        window())
                        setNeedsDisplay(true);
                });
        }
    }
    picturesInPass_ = nullptr;
    noteDuplicateAheadAfterPass();
}


namespace {
// Blocks of slots a zoom's pass forgot let go in a step (about 2 ms of
// freeing at 16 blocks of 256).
constexpr std::size_t kForgottenBlocksAStep = 16;
}  // namespace

void GraphicView::makePicturesAheadStep(const graphicpictures::Pictures* pictures) {
    // Each step in a turn of its own, after the one that asked for it.
    auto again = [this, pictures = graphicPictures_.get()] {
        fnd::RunLoop::main().performOnNextTurn(
            [this, pictures, alive = std::weak_ptr<bool>(alive_)] {
                if (alive.lock()) makePicturesAheadStep(pictures);
            },
            fnd::DefaultRunLoopMode);
    };
    if (!pictures) return again();
    if (graphicPictures_.get() != pictures) return;
    if (!graphicpictures::Pictures::enabled() || !window()) return graphicPictures_->stepsEnded();
    // Input first: a key waiting is handled before any step.
    if (kit::Application::inputIsWaiting()) return again();
    const ZDDrawingViewProperties props = drawingProperties();
    // The widths and colour the pass gives a selection's highlights.
    const double beneath = selectionHighlightThickness() / std::max(props.pixelsPerPoint, 0.01);
    const double onTop = 1 / std::fmax(props.pixelsPerPoint, 0.01);
    // The pictures of what a pass at a new scale drew first, then the
    // highlights of every graphic (once for a view).
    graphicpictures::Pictures& p = *graphicPictures_;
    // The look through the pictures the last pass left waiting, then the
    // slots a pass forgot, a few blocks a step.
    if (p.sweepDue()) {
        p.sweep();
        return again();
    }
    if (p.releaseForgotten(kForgottenBlocksAStep)) return again();
    // Highlights alone are left: they wait, as the Duplicate's pictures do,
    // until a key has been let go long enough not to repeat (and a while
    // after a Duplicate), so that no step falls between two repeats.
    if (!p.drawnAheadLeft() && p.highlightsAheadLeft() &&
        putOffWhileKeysMayFollow(highlightsAheadTimer_, 0, [this, pictures] { makePicturesAheadStep(pictures); }))
        return;
    const bool left =
        p.drawnAheadLeft()
            ? p.makeDrawnAhead(props, beneath, onTop, props.selectionColor, kHighlightsAheadStep) || p.highlightsAheadLeft()
            : p.highlightsAheadLeft() && p.makeHighlightsAhead(beneath, onTop, props.selectionColor, kHighlightsAheadStep);
    if (left) return again();
    p.stepsEnded();
}

void GraphicView::shownAsSlid(const nudgepicture::Picture* picture, const draw::Rect& dirty, draw::Context& context,
                              const std::function<void(const draw::Rect&)>& draw) {
    const draw::Point e = picture ? picture->shownOffsetInView() : draw::Point{0, 0};
    if (e == draw::Point{0, 0}) {
        draw(dirty);
        return;
    }
    // Drawn where the slid canvas shows the graphics, each drawn afresh
    // (never laid down from a picture kept of it at its place).
    graphicpictures::Pictures* const pictures = picturesInPass_;
    picturesInPass_ = nullptr;
    context.saveGState();
    context.translate(e.x, e.y);
    draw(draw::insetRect(draw::offsetRect(dirty, -e.x, -e.y), -std::fabs(e.x), -std::fabs(e.y)));
    context.restoreGState();
    picturesInPass_ = pictures;
}

void GraphicView::drawFrontDecorations(const draw::Rect& dirty, draw::Context& context) {
    ZDModel* m = graphModel();
    if (!m) return;
    drawActionBadges(dirty, context);
    drawGrid(true, dirty, context);
    drawCropImageHandles(dirty, context);
    drawRubberBand(context);
    drawGuides(dirty, context);
    if (drawTemporaryOrigin_) drawCrossHair(temporaryOrigin_, dirty, context, draw::Color::deviceRGB(0, 0, 1, 0.5));
    ZDPortfolio* portfolio = portfolioOf(m);
    if (portfolio && portfolio->originVisible() && !presentationMode())
        drawCrossHair(m->rulerOrigin(), dirty, context, draw::Color::deviceRGB(0, 0, 1, 1));
    // Everything but the open group is dimmed.
    if (Group* open = openGroup()) {
        draw::BezierPath dim = draw::BezierPath::rect(draw::insetRect(draw::unionRect(open->frame(), dirty), -1, -1));
        dim.append(groupOutlinePath(*open));
        dim.setWindingRule(draw::WindingRule::EvenOdd);
        context.fill(dim, draw::Color::lightGrayColor().withAlpha(0.5));
    }
    if (isRectOutsideCanvas(dirty)) {
        const auto& bg = m->canvasBackgroundGraphic();
        const draw::Rect b = bg ? bg->geometricBounds() : draw::Rect{};
        const double scale = window() ? window()->backingScaleFactor() : 1.0;
        const double w = 1 / pixelsPerPoint() / scale;
        const double alpha = std::min(0.25, m->backgroundColor() ? m->backgroundColor()->alpha() : 1.0);
        draw::BezierPath border = draw::BezierPath::rect(draw::insetRect(b, -w / 2, -w / 2));
        border.setLineWidth(w);
        context.stroke(border, draw::Color::darkGrayColor().withAlpha(alpha));
    }
}

void GraphicView::drawSelectionHighlights(const draw::Rect& dirty, draw::Context& context, const ZDDrawingViewProperties& props) {
    // The selection's highlights above everything; the overlay draws the
    // handles over them.
    ZDSelection* sel = selection();
    if (sel && shouldDrawSelectionHighlights()) {
        const double ppp = std::fmax(props.pixelsPerPoint, 0.01);
        const bool pointEditor = isPointEditorCurrent();
        const auto& selected = sel->selectedGraphics();
        // Within a pass each graphic is tested by its invalidation bounds as
        // the selection keeps them (measured once while neither the
        // selection nor the graphics change).
        const std::vector<draw::Rect>* const extents = inDrawingPass_ ? &selectedInvalidationBounds() : nullptr;
        const bool kept = extents && extents->size() == selected.size();
        const draw::Rect near = draw::insetRect(dirty, -20 / pixelsPerPoint(), -20 / pixelsPerPoint());
        // Asked once: a highlight stroked here leaves the context as it was.
        const bool laidHere = picturesInPass_ && picturesInPass_->drawsInto(context);
        // The highlights' pictures are written in runs, between those stroked.
        if (laidHere) picturesInPass_->holdLaying(true);
        for (std::size_t i = 0; i < selected.size(); ++i)
            if (const auto& g = selected[i]; pointEditor && isBezierShapedGraphic(*g)) continue;  // only its point handles show
            else if (draw::intersectsRect(kept ? (*extents)[i] : g->invalidationBounds(), near) &&
                     highlightPaintsWhereMovingDrawn(*g)) {
                if (laidHere && picturesInPass_->drawHighlight(*g, graphicpictures::Pictures::Highlight::OnTop, 1 / ppp,
                                                               props.selectionColor, context, true))
                    continue;
                draw::BezierPath h = g->selectionHighlightPath();
                h.setLineWidth(1 / ppp);
                // What waits beneath the stroke is written first (all of it
                // when much waits: the strokes, a group's, often come in a row).
                if (laidHere) picturesInPass_->writeLaidBefore(draw::insetRect(h.bounds(), -10 / ppp, -10 / ppp));
                context.stroke(h, props.selectionColor);
            }
        if (laidHere) picturesInPass_->holdLaying(false);
    }
}
