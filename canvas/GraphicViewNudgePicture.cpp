// The canvas kept as its passes drew it beneath the front, slid by a nudge
// that moves everything shown (see GraphicViewNudgePicture.h).
//
// A slide is exact: the graphics are drawn in device space, so a graphic
// moved by a whole number of device pixels covers the same pixels, shifted,
// as long as what lies beneath it is the same everywhere (the plain sheet).
// A held key's slide by the nearest whole pixels is not: it shows each graphic
// up to half a pixel from its place until the key settles and a pass over
// everything draws the canvas as it is.

#include "canvas/GraphicViewNudgePicture.h"

#include <algorithm>
#include <cmath>

#include "DravelShapes/Graphic.h"
#include "canvas/DevicePixels.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelShapes/ZDSpatialIndex.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "draw/Context.h"
#include "kit/Window.h"

namespace nudgepicture {

namespace {

bool keepsPictures = true;
bool approximatesHeld = true;
std::size_t slidesSoFar = 0;
std::size_t keptSlidesSoFar = 0;
std::size_t approximateSlidesSoFar = 0;

bool sameMatrix(const cairo_matrix_t& a, const cairo_matrix_t& b) {
    return a.xx == b.xx && a.yx == b.yx && a.xy == b.xy && a.yy == b.yy && a.x0 == b.x0 && a.y0 == b.y0;
}

// Within a millionth of a pixel of a whole number.
bool wholePixels(double v, int& out) {
    const double r = std::round(v);
    if (std::fabs(v - r) > 1e-6 || std::fabs(r) > 1e6) return false;
    out = static_cast<int>(r);
    return true;
}

// The whole number nearest v, a half going to zero: a graphic that stays
// within half a pixel of where it shows is not slid (nor shaken to and fro
// by steps that come back).
int nearestPixels(double v) { return static_cast<int>(v > 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }

bool sameRect(const draw::Rect& a, const draw::Rect& b) {
    auto near = [](double x, double y) { return std::fabs(x - y) <= 1e-9 * std::max({1.0, std::fabs(x), std::fabs(y)}); };
    return near(a.x(), b.x()) && near(a.y(), b.y()) && near(a.width(), b.width()) && near(a.height(), b.height());
}

}  // namespace

std::vector<Graphic*> graphicsMeeting(ZDModel& model, const draw::Rect& visible) {
    std::vector<ZDSpatialIndex::Candidate> found;
    model.spatialIndex().graphicsMeetingRect(visible, found);
    std::vector<Graphic*> out;
    out.reserve(found.size());
    for (const auto& c : found)
        if (draw::intersectsRect(c.graphic->drawingBounds(), visible)) out.push_back(c.graphic);
    return out;
}

namespace {

// Copies region (in device pixels) of from into to, pixel for pixel.
void copyRegion(cairo_surface_t* to, cairo_surface_t* from, const cairo_region_t* region, double scaleX, double scaleY) {
    cairo_t* cr = cairo_create(to);
    canvasdraw::clipToRegion(cr, region, scaleX, scaleY);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, from, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
}

}  // namespace

Target::~Target() {
    if (needed) cairo_region_destroy(needed);
}

std::unique_ptr<Target> targetOf(draw::Context& context, const kit::Window* window) {
    cairo_t* cr = context.cairo();
    const std::optional<canvasdraw::WindowPass> pass = canvasdraw::windowPassOf(cr, window);
    if (!pass) return nullptr;
    auto t = std::make_unique<Target>();
    static_cast<canvasdraw::WindowPass&>(*t) = *pass;
    t->cr = cr;
    t->needed = canvasdraw::passDeviceRegion(cr, *pass);
    if (!t->needed) return nullptr;
    return t;
}

bool HighlightState::operator==(const HighlightState& o) const {
    return drawn == o.drawn && pointEditor == o.pointEditor && (!drawn || color == o.color) && front == o.front;
}

std::optional<std::vector<draw::Rect>> Picture::stillFrontMarks(const GraphicView& view) {
    // What drawFrontDecorations draws that does not follow a graphic.
    ZDModel* m = view.graphModel();
    if (!m || view.presentationMode() || view.openGroup() || view.directEditing().cropEditingGraphic()) return std::nullopt;
    if (m->gridInfo().showsGrid && m->gridInfo().gridAbove) return std::nullopt;
    ZDPortfolio* portfolio = m->portfolio();
    if (portfolio && portfolio->showGuides() && (!m->horizontalGuides().empty() || !m->verticalGuides().empty()))
        return std::nullopt;
    if (view.drawTemporaryOrigin_ || (portfolio && portfolio->originVisible())) return std::nullopt;
    if (!view.rubberbandRect().isEmpty() || !view.secondaryRubberbandRect().isEmpty()) return std::nullopt;
    std::vector<draw::Rect> marks;
    if (view.isRectOutsideCanvas(view.visibleRect())) {
        // The sheet's outline: round a background graphic, else the mark
        // round the canvas's origin, a device pixel or two.
        if (m->canvasBackgroundGraphic()) return std::nullopt;
        const double u = 2 / std::max(view.pixelsPerPoint(), 1e-9);
        marks.push_back({{-u, -u}, {2 * u, 2 * u}});
    }
    return marks;
}

Picture::~Picture() {
    if (settleTimer_) settleTimer_->invalidate();
    forgetPixels();
    if (shown_) cairo_region_destroy(shown_);
}

Picture& Picture::of(GraphicView& view) {
    if (!view.nudgePicture_) view.nudgePicture_.reset(new Picture);
    view.nudgePicture_->view_ = &view;
    return *view.nudgePicture_;
}

Picture* Picture::existing(const GraphicView& view) { return keepsPictures ? view.nudgePicture_.get() : nullptr; }

void Picture::drop(GraphicView& view) {
    Picture* p = view.nudgePicture_.get();
    if (!p || !p->approximate_) {
        if (p && p->drawn_.size() > 1000) {
            // What it noted of a large canvas is freed on the next turn, not
            // in the pass that drops it (Escape's, after everything was selected).
            if (p->settleTimer_) p->settleTimer_->invalidate();
            p->settleTimer_.reset();
            std::shared_ptr<Picture> later(view.nudgePicture_.release());
            later->view_ = nullptr;
            fnd::RunLoop::main().performOnNextTurn([later] {});
            return;
        }
        view.nudgePicture_.reset();
        return;
    }
    // Called while the view draws: it stays, without its pixels, to draw the
    // window as it is in the next turn.
    p->forgetPixels();
    p->settleAfter(0);
}

void Picture::setApproximatesHeldKeys(bool on) { approximatesHeld = on; }

bool Picture::approximatesHeldKeys() { return approximatesHeld; }

std::size_t Picture::approximateSlidesMade() { return approximateSlidesSoFar; }

draw::Point Picture::shownOffsetInView() const {
    if (error_ == draw::Point{0, 0}) return {0, 0};
    cairo_matrix_t inverse = matrix_;
    if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) return {0, 0};
    double dx = error_.x / scaleX_, dy = error_.y / scaleY_;
    cairo_matrix_transform_distance(&inverse, &dx, &dy);
    return {dx, dy};
}

void Picture::settleAfter(double seconds) {
    if (settleTimer_) settleTimer_->invalidate();
    GraphicView* view = view_;
    settleTimer_ = fnd::RunLoop::main().scheduleTimer(
        seconds, false,
        [this, view](fnd::Timer&) {
            settleTimer_.reset();
            if (view) settle(*view);
        },
        fnd::CommonModes);
}

void Picture::settle(GraphicView& view) {
    Picture* p = view.nudgePicture_.get();
    if (!p || !p->approximate_) return;
    p->approximate_ = false;
    if (p->settleTimer_) p->settleTimer_->invalidate();
    p->settleTimer_.reset();
    // What the picture holds is off by the error: none of it is slid again.
    p->forgetPixels();
    view.setNeedsDisplay(true);
}

void Picture::setEnabled(bool on) { keepsPictures = on; }

bool Picture::enabled() { return keepsPictures; }

std::size_t Picture::slidesMade() { return slidesSoFar; }

std::size_t Picture::keptSlidesMade() { return keptSlidesSoFar; }

void Picture::forgetPixels() {
    if (pixels_) cairo_surface_destroy(pixels_);
    if (valid_) cairo_region_destroy(valid_);
    pixels_ = nullptr;
    valid_ = nullptr;
    clearDrawn();
    error_ = {0, 0};
    clearSlide();
}

void Picture::clearDrawn() {
    if (drawn_.size() > 1000) {
        // The entries of a large canvas (a weak reference each) are freed on
        // the next turn, after the pass that lets them go is shown (the pass
        // after a Delete of everything, which draws the sheet alone).
        auto later = std::make_shared<std::unordered_map<const Graphic*, Drawn>>(std::move(drawn_));
        fnd::RunLoop::main().performOnNextTurn([later] {});
    }
    drawn_.clear();
    ++drawnChanges_;
    clearsDrawn_ = false;
    renaming_ = false;
}

void Picture::beginPass(const Target& t, const draw::Rect& visibleInView, const HighlightState& highlights) {
    const bool same = pixels_ && sameMatrix(t.matrix, matrix_) && t.width == width_ && t.height == height_ &&
                      t.scaleX == scaleX_ && t.scaleY == scaleY_ && t.format == format_;
    if (!same || !(highlights == highlights_)) {
        // A picture of the same pixels that no copy shares (a scroll moves
        // only what the canvas shows in them) keeps its buffer: it holds
        // nothing valid again, and what it next holds is written over it.
        cairo_surface_t* reused = pixels_ && t.width == width_ && t.height == height_ && t.scaleX == scaleX_ &&
                                          t.scaleY == scaleY_ && t.format == format_ &&
                                          cairo_surface_get_reference_count(pixels_) == 1
                                      ? cairo_surface_reference(pixels_)
                                      : nullptr;
        forgetPixels();
        pixels_ = reused ? reused : cairo_surface_create_similar_image(t.surface, t.format, t.width, t.height);
        if (!reused) cairo_surface_set_device_scale(pixels_, t.scaleX, t.scaleY);
        valid_ = cairo_region_create();
        width_ = t.width;
        height_ = t.height;
        scaleX_ = t.scaleX;
        scaleY_ = t.scaleY;
        matrix_ = t.matrix;
        format_ = t.format;
        highlights_ = highlights;
    }
    // A pass over everything that shows names every graphic in the picture.
    double x0 = visibleInView.minX(), y0 = visibleInView.minY(), x1 = visibleInView.maxX(), y1 = visibleInView.maxY();
    cairo_matrix_transform_point(&matrix_, &x0, &y0);
    cairo_matrix_transform_point(&matrix_, &x1, &y1);
    cairo_rectangle_int_t box{static_cast<int>(std::ceil(std::min(x0, x1) * scaleX_ - 1e-6)),
                              static_cast<int>(std::ceil(std::min(y0, y1) * scaleY_ - 1e-6)), 0, 0};
    box.width = static_cast<int>(std::floor(std::max(x0, x1) * scaleX_ + 1e-6)) - box.x;
    box.height = static_cast<int>(std::floor(std::max(y0, y1) * scaleY_ + 1e-6)) - box.y;
    const cairo_rectangle_int_t whole{0, 0, width_, height_};
    if (shown_) cairo_region_destroy(shown_);
    shown_ = cairo_region_create();
    if (box.width > 0 && box.height > 0) cairo_region_union_rectangle(shown_, &box);
    cairo_region_intersect_rectangle(shown_, &whole);
    // Pixels of the picture outside what shows now may be of anything.
    cairo_region_intersect(valid_, shown_);
    cairo_region_t* rest = cairo_region_copy(shown_);
    cairo_region_subtract(rest, t.needed);
    wholePass_ = cairo_region_is_empty(rest);
    if (wholePass_) clearsDrawn_ = true;
    cairo_region_destroy(rest);
    recording_ = true;
}

void Picture::noteDrawn(const std::shared_ptr<Graphic>& graphic, bool selected) {
    if (!recording_ || !graphic) return;
    if (clearsDrawn_) {
        // The pass names the graphics afresh: those named again keep their
        // entries, named anew in place, and the others' go at its end.
        clearsDrawn_ = false;
        renaming_ = true;
        ++naming_;
        ++drawnChanges_;
    }
    auto [at, added] = drawn_.try_emplace(graphic.get());
    Drawn& d = at->second;
    d.graphic = graphic;
    d.count = graphic->drawingChangeCount();
    d.selected = selected;
    d.measured = false;
    d.bounds = {};
    d.named = naming_;
    if (added) ++drawnChanges_;
}

bool Picture::canSlide(ZDModel& model, const draw::Rect& visible, const HighlightState& highlights) {
    if (!pending_ || !pixels_ || cairo_region_is_empty(valid_) || !(highlights == highlights_)) return false;
    if (matrix_.xy != 0 || matrix_.yx != 0) return false;
    // One device pixel a unit: a zoomed canvas places its texts and snapped
    // edges to the pixel each time afresh, a few levels apart from a moved copy.
    const bool unit = std::fabs(std::fabs(matrix_.xx * scaleX_) - 1) <= 1e-9 && std::fabs(std::fabs(matrix_.yy * scaleY_) - 1) <= 1e-9;
    double dx = move_.x, dy = move_.y;
    cairo_matrix_transform_distance(&matrix_, &dx, &dy);
    dx *= scaleX_;
    dy *= scaleY_;
    approximateSlide_ = false;
    nextError_ = {0, 0};
    const bool exact = unit && !approximate_ && error_ == draw::Point{0, 0} && wholePixels(dx, offsetX_) && wholePixels(dy, offsetY_);
    if (!exact) {
        // A held key's repeats: the whole pixels nearest where the graphics
        // go from where the picture shows them.
        if (!held_ || !approximatesHeld || !std::isfinite(dx) || !std::isfinite(dy) ||
            std::fabs(dx - error_.x) > 1e6 || std::fabs(dy - error_.y) > 1e6)
            return false;
        offsetX_ = nearestPixels(dx - error_.x);
        offsetY_ = nearestPixels(dy - error_.y);
        nextError_ = {error_.x + offsetX_ - dx, error_.y + offsetY_ - dy};
        approximateSlide_ = true;
    }
    // Nothing anywhere changed since the move (a graphic's drawing, its
    // layer, its place on the canvas): each stands as the move left it.
    if (ZDModel::changeStamp() != setAt_)
        for (const Moved& m : prepared_) {
            auto g = m.graphic.lock();
            if (!g || !g->layer() || !g->layer()->isVisible() || g->drawingChangeCount() != m.count) return false;
        }
    // A moved graphic the picture does not hold showed nowhere: moved by
    // the slide's offset it reaches only what comes into view, drawn anew.
    // Only a graphic the nudge did not move is measured against the view.
    std::vector<ZDSpatialIndex::Candidate> found;
    model.spatialIndex().graphicsMeetingRect(visible, found);
    for (const auto& c : found)
        if (!std::binary_search(moving_.begin(), moving_.end(), c.graphic) &&
            draw::intersectsRect(c.graphic->drawingBounds(), visible))
            return false;
    return true;
}

cairo_region_t* Picture::slide(const Target& t, const draw::Rect& plainInView, const std::vector<draw::Rect>& stillInView) {
    // The device pixels wholly inside the plain area, where nothing but the
    // graphics differs from one pixel to the next.
    const canvasdraw::DeviceExtents e = canvasdraw::deviceExtents(matrix_, scaleX_, scaleY_, plainInView);
    const auto clampInt = canvasdraw::clampedPixel;
    const int x0 = clampInt(std::ceil(e.minX - 1e-6)), x1 = clampInt(std::floor(e.maxX + 1e-6));
    const int y0 = clampInt(std::ceil(e.minY - 1e-6)), y1 = clampInt(std::floor(e.maxY + 1e-6));
    cairo_region_t* plain = cairo_region_create();
    if (x1 > x0 && y1 > y0) {
        const cairo_rectangle_int_t box{x0, y0, x1 - x0, y1 - y0};
        cairo_region_union_rectangle(plain, &box);
    }
    // The front's marks that stay put, in the picture where it holds them:
    // neither taken along nor covered.
    cairo_region_t* still = cairo_region_create();
    if (highlights_.front)
        for (const draw::Rect& r : stillInView) {
            const cairo_rectangle_int_t box = deviceBox(r);
            if (box.width > 0 && box.height > 0) cairo_region_union_rectangle(still, &box);
        }
    // The picture's pixels, moved, where they land in this pass: from the
    // plain area into the plain area.
    cairo_region_t* from = cairo_region_copy(valid_);
    cairo_region_intersect(from, plain);
    cairo_region_subtract(from, still);
    cairo_region_translate(from, offsetX_, offsetY_);
    cairo_region_intersect(from, plain);
    cairo_region_subtract(from, still);
    cairo_region_intersect(from, t.needed);
    cairo_region_destroy(plain);
    cairo_region_destroy(still);
    cairo_t* cr = t.cr;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    canvasdraw::clipToRegion(cr, from, t.scaleX, t.scaleY);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, pixels_, offsetX_ / t.scaleX, offsetY_ / t.scaleY);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_region_t* rest = cairo_region_copy(t.needed);
    cairo_region_subtract(rest, from);
    cairo_region_destroy(from);
    // What the picture holds is now the moved graphics, as they were drawn:
    // the entries the nudge found, each where the move left its graphic
    // (every entry was found, so no other stays).
    clearsDrawn_ = false;
    bool inPlace = preparedAt_ == drawnChanges_ && prepared_.size() == drawn_.size();
    for (std::size_t i = 0; inPlace && i < prepared_.size(); ++i) {
        const Moved& m = prepared_[i];
        const std::shared_ptr<Graphic> g = m.graphic.lock();
        if (!g || !m.entry) {
            inPlace = false;
            break;
        }
        const unsigned long count = g->drawingChangeCount();
        m.entry->count = count;
        m.entry->selected = m.selected;
        m.entry->measured = count == m.count;
        m.entry->bounds = m.after;
        if (count != m.count) keepable_ = false;
    }
    if (!inPlace) {
        keepable_ = false;
        clearDrawn();
        for (const Moved& m : prepared_)
            if (auto g = m.graphic.lock()) {
                const unsigned long count = g->drawingChangeCount();
                drawn_[g.get()] = Drawn{g, count, m.selected, count == m.count, m.after, naming_};
            }
    }
    ++slidesSoFar;
    if (approximateSlide_) {
        error_ = nextError_;
        approximate_ = true;
        ++approximateSlidesSoFar;
    }
    if (cairo_region_is_empty(rest)) {
        cairo_region_destroy(rest);
        return nullptr;
    }
    return rest;
}

void Picture::endPass(const Target& t, bool slid) {
    recording_ = false;
    if (clearsDrawn_) clearDrawn();
    if (renaming_) {
        renaming_ = false;
        const std::size_t before = drawn_.size();
        for (auto at = drawn_.begin(); at != drawn_.end();)
            at = at->second.named == naming_ ? std::next(at) : drawn_.erase(at);
        if (drawn_.size() != before) ++drawnChanges_;
    }
    const bool approximately = slid && approximateSlide_;
    if (slid && keepable_ && pixels_) {
        kept_ = std::move(preparing_);
        kept_.valid = true;
        kept_.changes = ZDModel::changeStamp();
        kept_.drawnAt = drawnChanges_;
        kept_.sorted = std::move(moving_);
        kept_.prepared = std::move(prepared_);
    }
    clearSlide();
    // The window shown approximately settles a moment after the last such
    // slide; anything else drawn into it ends that in the next turn.
    if (approximate_ && !slid && wholePass_) {
        // Drawn whole, as it is: exact again.
        approximate_ = false;
        if (settleTimer_) settleTimer_->invalidate();
        settleTimer_.reset();
    } else if (approximate_) {
        settleAfter(approximately ? kSettleInterval : 0);
    }
    if (!slid && wholePass_) error_ = {0, 0};
    if (!pixels_) return;
    {
        // What the pass does not draw stays, unless the pass was a slide.
        cairo_region_t* kept = slid ? cairo_region_create() : cairo_region_copy(valid_);
        cairo_region_subtract(kept, t.needed);
        ownPixels(kept);
        cairo_region_destroy(kept);
        if (!pixels_) return;
    }
    cairo_surface_flush(t.surface);
    cairo_t* pc = cairo_create(pixels_);
    canvasdraw::clipToRegion(pc, t.needed, scaleX_, scaleY_);
    cairo_set_operator(pc, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(pc, t.surface, 0, 0);
    cairo_paint(pc);
    cairo_destroy(pc);
    cairo_surface_flush(pixels_);
    // A slide leaves stale what it did not draw; any other pass adds its pixels.
    if (slid) {
        cairo_region_destroy(valid_);
        valid_ = cairo_region_copy(t.needed);
    } else {
        cairo_region_union(valid_, t.needed);
    }
}

cairo_rectangle_int_t Picture::deviceBox(const draw::Rect& r) const {
    const canvasdraw::DeviceExtents e = canvasdraw::deviceExtents(matrix_, scaleX_, scaleY_, r);
    const auto clampInt = canvasdraw::clampedPixel;
    const int x0 = clampInt(std::floor(e.minX)), x1 = clampInt(std::ceil(e.maxX));
    const int y0 = clampInt(std::floor(e.minY)), y1 = clampInt(std::ceil(e.maxY));
    return {x0, y0, x1 - x0, y1 - y0};
}

void Picture::drawRectByRect(const Target& t, const cairo_region_t* region, const draw::Rect& dirty,
                             const std::function<void(const draw::Rect&, draw::Context&)>& draw) const {
    cairo_t* cr = t.cr;
    const int n = cairo_region_num_rectangles(region);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t b;
        cairo_region_get_rectangle(region, i, &b);
        cairo_region_t* one = cairo_region_create_rectangle(&b);
        const draw::Rect area = draw::intersectionRect(viewRect(one), dirty);
        cairo_region_destroy(one);
        if (area.isEmpty()) continue;
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_rectangle(cr, b.x / t.scaleX, b.y / t.scaleY, b.width / t.scaleX, b.height / t.scaleY);
        cairo_clip(cr);
        cairo_set_matrix(cr, &t.matrix);
        {
            draw::Context part(cr);
            draw(area, part);
        }
        cairo_restore(cr);
    }
}

draw::Rect Picture::viewRect(const cairo_region_t* region) const {
    cairo_rectangle_int_t b;
    cairo_region_get_extents(region, &b);
    return canvasdraw::viewRectOfDeviceBox(matrix_, scaleX_, scaleY_, b);
}

bool Picture::prepareSlide(const std::vector<std::shared_ptr<Graphic>>& moving, const ZDSelection& selection) {
    KeptSlide kept = std::move(kept_);
    kept_.valid = false;
    clearSlide();
    if (!pixels_ || drawn_.empty()) return false;
    preparing_.selection = &selection;
    preparing_.selectionCount = selection.changeCount();
    preparing_.order.clear();
    preparing_.order.reserve(moving.size());
    for (const auto& g : moving) preparing_.order.push_back(g.get());
    if (kept.valid && kept.changes == ZDModel::changeStamp() && kept.drawnAt == drawnChanges_ &&
        kept.selection == &selection && kept.selectionCount == selection.changeCount() && kept.order == preparing_.order) {
        // The same graphics as the last slide moved, nothing changed since
        // its pass: each is where it left it.
        moving_ = std::move(kept.sorted);
        prepared_ = std::move(kept.prepared);
        for (Moved& m : prepared_) m.before = m.after;
        preparedAt_ = drawnChanges_;
        keepable_ = true;
        ++keptSlidesSoFar;
        return true;
    }
    // A selected member of a group draws its highlight inside its group:
    // only top-level graphics are followed. What is selected is kept as a
    // sorted list too: with thousands selected a search by halves touches
    // less than the selection's set.
    std::vector<const Graphic*> selected;
    selected.reserve(selection.count());
    for (const auto& g : selection.selectedGraphics()) {
        if (!g || g->group()) return false;
        selected.push_back(g.get());
    }
    // A sorted list: thousands of moving graphics cost a sort, not a node each.
    std::vector<const Graphic*>& moves = moving_;
    moves.reserve(moving.size());
    for (const auto& g : moving) {
        if (!g || g->group()) {
            clearSlide();
            return false;
        }
        moves.push_back(g.get());
    }
    std::sort(moves.begin(), moves.end());
    std::sort(selected.begin(), selected.end());
    prepared_.reserve(drawn_.size());
    for (auto& [key, d] : drawn_) {
        // A graphic the nudge moves is held by its caller: while the one
        // drawn there has not gone, it is the one at its address.
        if (!std::binary_search(moves.begin(), moves.end(), key) || d.graphic.expired() || !key->layer() ||
            key->drawingChangeCount() != d.count || std::binary_search(selected.begin(), selected.end(), key) != d.selected) {
            clearSlide();
            return false;
        }
        // Unchanged since the last slide measured it: its bounds as measured then.
        const draw::Rect before = d.measured ? d.bounds : key->drawingBounds();
        prepared_.push_back(Moved{d.graphic, before, {}, 0, d.selected, &d});
    }
    preparedAt_ = drawnChanges_;
    keepable_ = true;
    return true;
}

void Picture::setSlide(draw::Point d, bool held) {
    pending_ = false;
    held_ = held;
    if (prepared_.empty()) return;
    for (Moved& m : prepared_) {
        auto g = m.graphic.lock();
        if (!g) {
            clearSlide();
            return;
        }
        m.after = g->drawingBounds();
        if (!sameRect(m.after, draw::offsetRect(m.before, d.x, d.y))) {
            clearSlide();
            return;
        }
        m.count = g->drawingChangeCount();
    }
    move_ = d;
    pending_ = true;
    setAt_ = ZDModel::changeStamp();
}

cairo_surface_t* Picture::copyOfShown(const std::vector<Graphic*>& meetingVisible, const ZDSelection& selection) const {
    if (!pixels_ || !valid_ || !shown_ || cairo_region_is_empty(shown_) || approximate_ || pending_ ||
        error_ != draw::Point{0, 0})
        return nullptr;
    cairo_region_t* missing = cairo_region_copy(shown_);
    cairo_region_subtract(missing, valid_);
    const bool whole = cairo_region_is_empty(missing);
    cairo_region_destroy(missing);
    if (!whole) return nullptr;
    for (const auto& [key, d] : drawn_) {
        auto g = d.graphic.lock();
        if (!g || g.get() != key || !g->layer() || g->drawingChangeCount() != d.count ||
            selection.graphicIsSelected(key) != d.selected)
            return nullptr;
    }
    for (const Graphic* g : meetingVisible)
        if (!drawn_.count(g)) return nullptr;
    // Shared, not copied: the picture takes pixels of its own before it
    // next writes any (ownPixels).
    cairo_surface_flush(pixels_);
    return cairo_surface_reference(pixels_);
}

void Picture::ownPixels(const cairo_region_t* keep) {
    if (!pixels_ || cairo_surface_get_reference_count(pixels_) <= 1) return;
    cairo_surface_t* own = cairo_image_surface_create(format_, width_, height_);
    if (cairo_surface_status(own) != CAIRO_STATUS_SUCCESS) {
        // No pixels of its own: it holds none.
        cairo_surface_destroy(own);
        cairo_surface_destroy(pixels_);
        pixels_ = nullptr;
        if (valid_) cairo_region_destroy(valid_);
        valid_ = cairo_region_create();
        return;
    }
    cairo_surface_set_device_scale(own, scaleX_, scaleY_);
    if (keep && !cairo_region_is_empty(keep)) copyRegion(own, pixels_, keep, scaleX_, scaleY_);
    cairo_surface_flush(own);
    cairo_surface_destroy(pixels_);
    pixels_ = own;
}

void Picture::holdShown(cairo_surface_t* pixels, const cairo_region_t* region) {
    if (!pixels_ || !recording_ || !pixels || !region) return;
    cairo_region_t* held = cairo_region_copy(region);
    cairo_region_intersect(held, shown_);
    // Pixels it shares already hold what they are asked to.
    if (pixels != pixels_) {
        cairo_region_t* kept = cairo_region_copy(valid_);
        cairo_region_subtract(kept, held);
        ownPixels(kept);
        cairo_region_destroy(kept);
        if (!pixels_) {
            cairo_region_destroy(held);
            return;
        }
        copyRegion(pixels_, pixels, held, scaleX_, scaleY_);
        cairo_surface_flush(pixels_);
    }
    cairo_region_union(valid_, held);
    cairo_region_destroy(held);
    // What it holds of the graphics is named afresh.
    clearDrawn();
}

canvasdraw::WindowPass Picture::drawnWith() const {
    canvasdraw::WindowPass p;
    p.format = format_;
    p.width = width_;
    p.height = height_;
    p.scaleX = scaleX_;
    p.scaleY = scaleY_;
    p.matrix = matrix_;
    return p;
}

void Picture::clearSlide() {
    prepared_.clear();
    moving_.clear();
    keepable_ = false;
    pending_ = false;
    held_ = false;
    approximateSlide_ = false;
    offsetX_ = offsetY_ = 0;
}

}  // namespace nudgepicture

void GraphicView::NudgePictureDeleter::operator()(nudgepicture::Picture* picture) const { delete picture; }
