#include "sidebar/ZDSidebarImages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <vector>

#include <cairo.h>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/ZDStyleKinds.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/Subgraph.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDRenderSnapshot.h"
#include "draw/Context.h"
#include "draw/Targets.h"
#include "foundation/OperationQueue.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/ImageRegistry.h"
#include "inspectors.subproj/controls/ZDStyleCell.h"
#include "sidebar/ZDLayerSidebarIcon.h"

int ZDWholeImageScale(double devicePixelRatio) {
    if (!(devicePixelRatio > 1)) return 1;  // NaN and fractions below 1 too
    // The small subtraction keeps a ratio a hair above a whole number from rounding up:
    // 2.0000000001 gives 2, while 1.25 gives 2 and 3.5 is capped at 3.
    return static_cast<int>(std::min(3.0, std::ceil(devicePixelRatio - 1e-9)));
}

// Works in steps: 0.5 gives 1, 8 gives 2 and 40 gives 3. Zero and negative widths give 0, which
// ZDChitPrototype turns into a stroke that is not drawn.
double ZDChitStrokeWidth(double w) {
    if (w >= 15) return 3;
    if (w >= 8) return 2;
    if (w > 0) return 1;
    return 0;
}

struct ZDSidebarImageRenderer::Entry {
    unsigned long generation = 0;
    draw::Size size;
    int scale = 0;
    draw::Image::Ptr image;           // the last image in (maybe of an older generation)
    unsigned long imageGeneration = 0;
    std::shared_ptr<fnd::Operation> pending;
    unsigned long pendingGeneration = 0;
    unsigned long ticket = 0;  // the drawing whose image is awaited; cancel moves it on
    std::vector<Ready> waiting;
    // The newest generation asked for and when it was first asked for (the
    // main run loop's clock); the timer that asks again once it settled.
    unsigned long askedGeneration = 0;
    double askedAt = 0;
    std::shared_ptr<fnd::Timer> settle;
    // When the drawing under way was started, and how long the last one
    // took from its snapshot to its arrival (the main run loop's clock).
    double startedAt = 0;
    double lastDrawing = 0;
    // When the last newer generation was first asked for or the last
    // picture came in, and whether the newest generation came after a
    // quiet spell of at least the longer wait below.
    double lastActivity = -std::numeric_limits<double>::infinity();
    bool afterQuiet = false;
    // Edits that come faster than a picture is drawn wait for one another:
    // the settle delay, or twice the last drawing's time when longer. An
    // edit after such a spell of quiet waits only the settle delay.
    double longWait(double delay) const { return std::max(delay, 2 * lastDrawing); }
    double settledAt(double delay) const { return askedAt + (afterQuiet ? delay : longWait(delay)); }
    void askedFor(unsigned long newest, double now, double delay) {
        afterQuiet = now - lastActivity >= longWait(delay);
        askedGeneration = newest;
        askedAt = now;
        lastActivity = now;
        yieldingSince = -1;  // a newer edit: its wait for events starts when it settles
    }
    // Settled, but waiting for the events queued (or for the gap after
    // another snapshot) since then (-1: not waiting).
    double yieldingSince = -1;
    void stopSettling() {
        if (settle) settle->invalidate();
        settle.reset();
        yieldingSince = -1;
    }
};

namespace {

// The pixels of image into target, which is of its size (false otherwise).
bool copyPixels(const draw::Image& image, draw::BitmapTarget& target) {
    const draw::BitmapView from = image.bitmap();
    cairo_surface_t* surface = target.cairoSurface();
    if (!from.isValid() || !surface || cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) return false;
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    unsigned char* to = cairo_image_surface_get_data(surface);
    if (!to || from.width != w || from.height != h) return false;
    for (int y = 0; y < h; ++y)
        std::memcpy(to + static_cast<std::size_t>(y) * stride, from.data + static_cast<std::size_t>(y) * from.stride,
                    static_cast<std::size_t>(w) * 4);
    cairo_surface_mark_dirty(surface);
    return true;
}

// The pixel columns and rows [x0, x1) x [y0, y1) of from copied into to
// (targets of one size).
void copyPixelRect(draw::BitmapTarget& from, draw::BitmapTarget& to, int x0, int y0, int x1, int y1) {
    cairo_surface_t* a = from.cairoSurface();
    cairo_surface_t* b = to.cairoSurface();
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const int sa = cairo_image_surface_get_stride(a), sb = cairo_image_surface_get_stride(b);
    const unsigned char* pa = cairo_image_surface_get_data(a);
    unsigned char* pb = cairo_image_surface_get_data(b);
    for (int y = y0; y < y1; ++y)
        std::memcpy(pb + static_cast<std::size_t>(y) * sb + static_cast<std::size_t>(x0) * 4,
                    pa + static_cast<std::size_t>(y) * sa + static_cast<std::size_t>(x0) * 4,
                    static_cast<std::size_t>(x1 - x0) * 4);
    cairo_surface_mark_dirty(b);
}

// The picture from an earlier one: the graphics added drawn over a copy of
// it, or the area where graphics changed drawn afresh (with every graphic
// that meets it) and laid into a copy of it. Null when that cannot be done
// (the whole picture is then drawn).
template <class NewTarget, class Finish>
draw::Image::Ptr drawnFrom(const ZDRenderSnapshot::PictureStart& start, const NewTarget& newTarget, const Finish& finish,
                           const std::shared_ptr<const ZDRenderSnapshot>& snapshot, const ZDDrawingViewProperties& props,
                           draw::Point at, double s, int scale, draw::Rect src) {
    if (!start.earlier) return nullptr;
    auto target = newTarget();
    if (!target || !copyPixels(*start.earlier, *target)) return nullptr;
    if (!start.changed) {
        if (!snapshot->drawGraphicsFrom(target->context(), props, start.drawnGraphics, start.drawnInks)) return nullptr;
        return finish(*target);
    }
    // The changed area in device pixels, rounded out, with two pixels for
    // antialiasing.
    const draw::Rect c = start.changed->standardized();
    const double k = s * scale;
    const int w = target->pixelWidth(), h = target->pixelHeight();
    const double fx0 = std::floor(((c.origin.x - src.origin.x) * s + at.x) * scale) - 2;
    const double fy0 = std::floor(((c.origin.y - src.origin.y) * s + at.y) * scale) - 2;
    const double fx1 = std::ceil(((c.origin.x + c.size.width - src.origin.x) * s + at.x) * scale) + 2;
    const double fy1 = std::ceil(((c.origin.y + c.size.height - src.origin.y) * s + at.y) * scale) + 2;
    if (!(std::isfinite(fx0) && std::isfinite(fy0) && std::isfinite(fx1) && std::isfinite(fy1)) || !(k > 0))
        return nullptr;
    const int x0 = static_cast<int>(std::clamp(fx0, 0.0, double(w))), y0 = static_cast<int>(std::clamp(fy0, 0.0, double(h)));
    const int x1 = static_cast<int>(std::clamp(fx1, 0.0, double(w))), y1 = static_cast<int>(std::clamp(fy1, 0.0, double(h)));
    if (x1 <= x0 || y1 <= y0) return finish(*target);  // nothing that shows changed
    // Drawing all of it costs about as much.
    if (double(x1 - x0) * (y1 - y0) > 0.5 * w * h) return nullptr;
    auto fresh = newTarget();
    if (!fresh) return nullptr;
    // Every graphic meeting the area and three pixels around it: within
    // the area its pixels are the whole drawing's.
    const double margin = 3 / k;
    const draw::Rect dirty{(x0 / double(scale) - at.x) / s + src.origin.x - margin,
                           (y0 / double(scale) - at.y) / s + src.origin.y - margin,
                           (x1 - x0) / k + 2 * margin, (y1 - y0) / k + 2 * margin};
    snapshot->draw(fresh->context(), props, dirty);
    copyPixelRect(*fresh, *target, x0, y0, x1, y1);
    return finish(*target);
}

}  // namespace

ZDSidebarImageRenderer::ZDSidebarImageRenderer()
    : queue_(std::make_unique<fnd::OperationQueue>("sidebar images")), alive_(std::make_shared<bool>(true)) {}

ZDSidebarImageRenderer::~ZDSidebarImageRenderer() {
    *alive_ = false;
    // Cancelling first leaves the wait below to the drawing already running, as queued work
    // returns at once when it finds itself cancelled.
    cancelAll();
    queue_.reset();  // waits for the running drawing
}

void ZDSidebarImageRenderer::cancelAll() {
    for (auto& [key, e] : entries_) {
        if (e->pending) e->pending->cancel();
        e->pending.reset();
        ++e->ticket;
        e->waiting.clear();
        e->stopSettling();
    }
}

void ZDSidebarImageRenderer::forget(const void* key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return;
    if (it->second->pending) it->second->pending->cancel();
    it->second->stopSettling();
    entries_.erase(it);
}

void ZDSidebarImageRenderer::waitUntilIdle() { queue_->waitUntilAllOperationsAreFinished(); }

void ZDSidebarImageRenderer::settleLater(const std::shared_ptr<Entry>& entry, double at) {
    fnd::RunLoop& loop = fnd::RunLoop::main();
    if (entry->settle && entry->settle->isValid()) {
        entry->settle->setFireDate(at);
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    std::weak_ptr<Entry> weak = entry;
    entry->settle = loop.scheduleTimer(std::max(0.0, at - loop.now()), false, [this, alive, weak](fnd::Timer&) {
        auto life = alive.lock();
        auto e = weak.lock();
        if (!life || !*life || !e) return;
        e->settle.reset();
        settled(e);
    });
}

void ZDSidebarImageRenderer::settled(const std::shared_ptr<Entry>& e) {
    if (e->pending) return;  // its arrival asks the callers again
    fnd::RunLoop& loop = fnd::RunLoop::main();
    const double due = e->settledAt(settleDelay_);
    if (loop.now() < due) {
        settleLater(e, due);
        return;
    }
    // The snapshot holds the main thread (tens of milliseconds on a large
    // canvas), so a key pressed while it is taken waits for it. It is taken
    // when no event waits to be handled, and a short gap after the last
    // one ended, so that the window system's events that came meanwhile
    // are read and handled first (the turn right after a snapshot would
    // run before them). Events that keep coming hold it back for at most
    // MaxInputWait.
    const double now = loop.now();
    const bool input = kit::Application::inputIsWaiting();
    const double gapEnds = lastTakenAt_ + SnapshotGap;
    if (input || now < gapEnds) {
        if (e->yieldingSince < 0) e->yieldingSince = now;
        if (now < gapEnds || now - e->yieldingSince < MaxInputWait) {
            settleLater(e, std::max(gapEnds, now + SnapshotGap));
            return;
        }
    }
    e->yieldingSince = -1;
    // The callers ask again and this time the picture is drawn; they
    // stay waiting for it (a caller that asks again without a callback
    // is told when it is in).
    const long startedBefore = started_;
    tell(e);
    if (started_ != startedBefore) lastTakenAt_ = loop.now();
}

// Each caller asks again when told. While a picture of the key is still to
// come (drawn now, or a newer generation settling: one asked for while the
// last was drawn) the callers stay waiting for it, but for those that gave
// a new callback as they asked again (that one waits instead, so a row that
// asks again with one is told once a picture, not twice as often each time).
void ZDSidebarImageRenderer::tell(const std::shared_ptr<Entry>& e) {
    std::vector<Ready> callers = std::move(e->waiting);
    e->waiting.clear();
    std::vector<Ready> staying;
    for (auto& fn : callers) {
        const std::size_t before = e->waiting.size();
        fn();
        if (e->waiting.size() <= before) staying.push_back(std::move(fn));
    }
    if (e->pending || (e->settle && e->settle->isValid()))
        e->waiting.insert(e->waiting.begin(), std::make_move_iterator(staying.begin()),
                          std::make_move_iterator(staying.end()));
    else
        e->waiting.clear();
}

draw::Image::Ptr ZDSidebarImageRenderer::request(const void* key, unsigned long generation, draw::Size size, int scale,
                                                 const std::function<std::shared_ptr<const ZDRenderSnapshot>()>& take,
                                                 draw::Rect fitInto, Ready ready, const draw::Rect* source,
                                                 bool neverEnlarge, double thinnestLine, bool shadows) {
    auto& slot = entries_[key];
    if (!slot) slot = std::make_shared<Entry>();
    std::shared_ptr<Entry> e = slot;
    const bool same = e->size == size && e->scale == scale;
    if (e->image && same && e->imageGeneration == generation) return e->image;
    if (!same) e->image.reset();
    if (ready) e->waiting.push_back(std::move(ready));
    // One drawing at a time per key: a newer generation asked for meanwhile
    // is drawn when the callers come back for it after this one arrives, so
    // a run of edits takes one snapshot per drawing, not one per edit.
    if (e->pending && same) return e->image;
    // A newer picture of one shown at this size waits until the generations
    // stop changing for the settle delay: a run of edits is drawn once.
    if (e->image && same && settleDelay_ > 0) {
        const double now = fnd::RunLoop::main().now();
        if (e->askedGeneration != generation) e->askedFor(generation, now, settleDelay_);
        if (now < e->settledAt(settleDelay_)) {
            settleLater(e, e->settledAt(settleDelay_));
            return e->image;
        }
    }
    e->stopSettling();
    e->askedGeneration = generation;
    e->startedAt = fnd::RunLoop::main().now();
    if (e->pending) e->pending->cancel();
    const unsigned long ticket = ++e->ticket;
    e->generation = generation;
    e->size = size;
    e->scale = scale;
    e->pendingGeneration = generation;

    // Main thread: what the drawing needs, sharing nothing with the document.
    std::shared_ptr<const ZDRenderSnapshot> snapshot = take();
    if (!snapshot) return e->image;
    auto result = std::make_shared<draw::Image::Ptr>();
    ++started_;
    const std::optional<draw::Rect> from = source ? std::optional<draw::Rect>(*source) : std::nullopt;
    auto work = [snapshot, size, scale, fitInto, result, from, neverEnlarge, thinnestLine,
                 shadows](const fnd::Operation& op) {
        if (op.isCancelled()) return;
        const draw::Rect src = from ? *from : snapshot->isOfModel() ? snapshot->canvasRect() : snapshot->drawingBounds();
        if (src.size.width <= 0 || src.size.height <= 0) return;
        double s = std::min(fitInto.size.width / src.size.width, fitInto.size.height / src.size.height);
        if (neverEnlarge) s = std::min(s, 1.0);
        const draw::Point at{fitInto.origin.x + (fitInto.size.width - src.size.width * s) / 2,
                             fitInto.origin.y + (fitInto.size.height - src.size.height * s) / 2};
        ZDDrawingViewProperties props;
        props.pixelsPerPoint = s * scale;
        props.backingScale = scale;
        props.isScreen = true;
        props.drawShadows = shadows;
        props.thinnestPossibleLine = thinnestLine;
        props.textsUnderAPixelAsInk = true;
        bool drawn = false;
        auto newTarget = [&]() -> std::unique_ptr<draw::BitmapTarget> {
            draw::BitmapOptions options;
            options.scale = scale;
            options.flipped = true;
            auto target = draw::BitmapTarget::create(size, options);
            if (!target) return nullptr;
            draw::Context& cx = (*target)->context();
            cx.translate(at.x, at.y);
            cx.scale(s, s);
            cx.translate(-src.origin.x, -src.origin.y);
            return std::move(*target);
        };
        auto finish = [&](draw::BitmapTarget& target) -> draw::Image::Ptr {
            if (op.isCancelled()) return nullptr;
            auto image = target.makeImage();
            return image ? *image : nullptr;
        };
        auto make = [&](const ZDRenderSnapshot::PictureStart* start) -> draw::Image::Ptr {
            drawn = true;
            if (start) {
                if (auto picture = drawnFrom(*start, newTarget, finish, snapshot, props, at, s, scale, src))
                    return picture;
                if (op.isCancelled()) return nullptr;
            }
            auto target = newTarget();
            if (!target) return nullptr;
            snapshot->draw(target->context(), props);
            return finish(*target);
        };
        // A snapshot that draws what an earlier one drew (an edit undone)
        // answers that one's picture, copied (each drawing delivers an image
        // of its own): the key is every setting of this drawing, exactly.
        char key[320];
        std::snprintf(key, sizeof key, "%a %a %d %a %a %a %a %a %d %a %d", size.width, size.height, scale, at.x, at.y,
                      s, src.origin.x, src.origin.y, int(shadows), thinnestLine, int(props.textsUnderAPixelAsInk));
        draw::Image::Ptr image =
            snapshot->picture(key, std::function<draw::Image::Ptr(const ZDRenderSnapshot::PictureStart*)>(make));
        if (image && !drawn)
            if (auto copy = draw::Image::fromBitmap(image->bitmap())) image = *copy;
        if (image) *result = image;
    };
    std::weak_ptr<bool> alive = alive_;
    std::weak_ptr<Entry> weak = e;
    auto completion = [this, alive, weak, result, generation, ticket](bool cancelled) {
        auto life = alive.lock();
        auto entry = weak.lock();
        if (!life || !*life || !entry || cancelled) return;
        if (entry->ticket != ticket || !entry->pending) return;  // cancelled, or a newer drawing replaced it
        entry->pending.reset();
        // No picture (a bitmap that could not be made): nothing is under
        // way any more, so the next request draws again; the callers are
        // told only of a picture that came.
        if (!*result) return;
        entry->lastDrawing = std::max(0.0, fnd::RunLoop::main().now() - entry->startedAt);
        entry->lastActivity = fnd::RunLoop::main().now();
        entry->image = *result;
        entry->imageGeneration = generation;
        ++delivered_;
        tell(entry);
    };
    e->pending = queue_->addOperation(work, completion);
    return e->image;
}

draw::Image::Ptr ZDSidebarImageRenderer::canvasIcon(ZDModel& canvas, unsigned long generation, draw::Size size,
                                                    int scale, Ready ready) {
    ZDModel* m = &canvas;
    const draw::Rect fit{1, 1, size.width - 2, size.height - 2};
    return request(m, generation, size, scale,
                   [m, fit, scale] {
                       // Only what can be seen at this size is copied and drawn.
                       const draw::Rect c = m->finiteCanvasRect();
                       const double s = c.isEmpty() ? 1
                                                    : std::min(fit.size.width / c.size.width,
                                                               fit.size.height / c.size.height);
                       return ZDRenderSnapshot::snapshotOfModelForIcon(*m, s, scale);
                   },
                   fit, std::move(ready));
}

draw::Image::Ptr ZDSidebarImageRenderer::layerIcon(ZDLayer& layer, unsigned long generation, draw::Size size,
                                                   int scale, Ready ready) {
    ZDLayer* l = &layer;
    ZDModel* m = layer.graphicsModel();
    const draw::Rect canvas = m ? m->finiteCanvasRect() : draw::Rect();
    const draw::Rect fit{1, 1, size.width - 2, size.height - 2};
    const draw::Rect source = canvas.isEmpty() ? draw::Rect(0, 0, 1, 1) : canvas;
    return request(l, generation, size, scale,
                   [l, fit, scale] {
                       // What the layer's icon shows at this size, taken into
                       // a render snapshot (the worker never sees the
                       // document's graphics). A snapshot of graphics rebuilt
                       // from the layer's property-list snapshot would cost
                       // the main thread several times as much.
                       ZDModel* m = l->graphicsModel();
                       const draw::Size canvas = m ? m->finiteCanvasRect().size : draw::Size();
                       return ZDRenderSnapshot::snapshotOfGraphicsForIcon(
                           ZDLayerIconGraphics(*l, fit.size), ZDLayerIconScale(canvas, fit.size) * scale);
                   },
                   // Hairlines stay visible in a page shrunk to a thumbnail.
                   fit, std::move(ready), &source, true, 0.4);
}

const char* ZDGroupChitImageName(const Graphic& g) {
    // Tables and subgraphs are groups too: they are asked for first.
    if (dynamic_cast<const TableGroup*>(&g)) return "OutlineTableChit";
    if (dynamic_cast<const Subgraph*>(&g)) return "OutlineSubgraphChit";
    if (dynamic_cast<const Group*>(&g)) return "OutlineGroupChit";
    return nullptr;
}

// The chit's picture of a solid: a copy of it in the chit's square (a solid
// without a shape of its own as a rectangle of its styles), its stroke
// thinned so a thick outline does not fill the chit. A graphic of an
// artboard layer shows as a 1-point outline: no fill, no shadow.
std::shared_ptr<Graphic> ZDChitPrototype(const Graphic& g) {
    std::shared_ptr<Graphic> p;
    const auto* solid = dynamic_cast<const SolidGraphic*>(&g);
    if (solid && !dynamic_cast<const ShapedGraphic*>(&g)) {
        auto r = ShapedGraphic::graphicWithShapeName("Rectangle", {1, 1, ZDChitSize - 2, ZDChitSize - 2});
        if (!r) return nullptr;
        r->disallowNotifications();
        r->setFillStyle(solid->fillStyle(), nullptr);
        r->setStrokeStyle(solid->strokeStyle(), nullptr);
        r->setShadowStyle(solid->shadowStyle(), nullptr);
        r->setImageFill(solid->imageFill(), nullptr);
        if (solid->textArea() && !solid->textArea()->isEmpty() && r->textArea())
            r->textArea()->setContents(solid->textArea()->contents(), nullptr);
        if (solid->rotation() != 0) r->setRotation(solid->rotation(), nullptr);
        p = r;
    } else {
        p = g.copy();
    }
    if (!p) return nullptr;
    if (const ZDLayer* layer = g.layer(); layer && layer->isArtboardLayer()) {
        if (auto fill = p->fillStyle()) p->setFillStyle(fill->styleWithDraws(false), nullptr);
        if (auto shadow = p->shadowStyle()) p->setShadowStyle(shadow->styleWithDraws(false), nullptr);
        auto stroke = p->strokeStyle() ? p->strokeStyle() : std::make_shared<const StrokeStyleElement>();
        p->setStrokeStyle(stroke->styleWithLineWidth(1)->styleWithDraws(true), nullptr);
    }
    if (auto stroke = p->strokeStyle()) {
        const double w = ZDChitStrokeWidth(stroke->lineWidth());
        auto thin = w > 0 ? stroke->styleWithLineWidth(w) : stroke->styleWithDraws(false);
        if (thin && thin->cornerRadius() > 5) thin = thin->styleWithCornerRadius(5);
        p->setStrokeStyle(thin, nullptr);
    }
    if (!g.isGroup() && !g.isLineGraphic()) {
        p->setBounds({1, 1, ZDChitSize - 2, ZDChitSize - 2}, nullptr);
        // A text stands as the letter "A" in its first font, at 10 points.
        if (TextArea* text = p->textArea(); text && !text->isEmpty()) {
            const draw::Font font = text->contents().attributesAtIndex(0).font.value_or(draw::Font::systemFont(12)).withSize(10);
            text->setTextContents("A", nullptr);
            text->setFont(font, nullptr);
        }
    }
    return p;
}

draw::Image::Ptr ZDLineChitImage(const Graphic& line) {
    // One style chit for every line, kept for the life of the process.
    static ZDStyleCell* cell = new ZDStyleCell;
    auto shown = std::const_pointer_cast<Graphic>(line.shared_from_this());
    cell->setCellStyle(ZDStyleKind::All, shown);
    draw::Image::Ptr image = cell->styleChitImage(true);
    // The cell does not keep the line (nor its document) alive.
    cell->setCellStyle(ZDStyleKind::All, nullptr);
    return image;
}

draw::Image::Ptr ZDSidebarImageRenderer::chit(const Graphic& graphic, int scale, Ready ready) {
    const Graphic* g = &graphic;
    static const draw::Rect chitSquare{0, 0, ZDChitSize, ZDChitSize};
    // Groups, tables and subgraphs show a fixed image, never a drawing.
    if (const char* name = ZDGroupChitImageName(graphic))
        return kit::ImageRegistry::shared().render(name, {ZDChitSize, ZDChitSize}, scale);
    if (graphic.isLineGraphic()) {
        // A line's chit is its style chit, drawn here and at once (the
        // style chits draw on the main thread).
        auto& slot = entries_[g];
        if (!slot) slot = std::make_shared<Entry>();
        if (slot->pending) slot->pending->cancel();
        slot->pending.reset();
        const unsigned long generation = graphic.drawingChangeCount();
        if (!slot->image || slot->imageGeneration != generation) {
            slot->image = ZDLineChitImage(graphic);
            slot->imageGeneration = generation;
            slot->generation = generation;
            slot->size = {ZDChitSize, ZDChitSize};
            slot->scale = scale;
        }
        return slot->image;
    }
    return request(g, graphic.drawingChangeCount(), {ZDChitSize, ZDChitSize}, scale,
                   [g]() -> std::shared_ptr<const ZDRenderSnapshot> {
                       auto p = ZDChitPrototype(*g);
                       return p ? ZDRenderSnapshot::snapshotOfGraphics({p}) : nullptr;
                   },
                   // The prototype stands in the chit's square as it is, its
                   // shadow with it (thumbnails leave shadows out).
                   {0, 0, ZDChitSize, ZDChitSize}, std::move(ready), &chitSquare, false, 0, true);
}
