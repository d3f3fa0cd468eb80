// The canvas kept as shown before a change of many graphics, laid down again
// when an undo or redo brings it back (see GraphicViewRestorePicture.h).
//
// What tells that the canvas is back: the model's change stamp, which counts
// every change of a graphic on a canvas, a layer or a canvas's lists and
// settings in every document, and the drawing change count of each graphic
// that showed (which counts its changes off a canvas too, after a Delete).
// The change (or replay) records them when it is done; the replay that goes
// back finds them unchanged when it begins (nothing else was changed
// between) and records them again when it ends; a pass finds them unchanged
// since. The undo of a change puts back what the change changed, so the
// canvas is then what it was when kept; the pass checks besides that every
// graphic in view is the one kept, at its bounds then, on a layer shown as
// then, and that the selection, the transform, the visible area, the sheet
// and the settings the drawing reads are those of then.

#include "canvas/GraphicViewRestorePicture.h"

#include <algorithm>

#include <cairo.h>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/DevicePixels.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "canvas/GraphicViewNudgePicture.h"
#include "foundation/UndoManager.h"
#include "kit/SystemColors.h"

namespace restorepicture {

namespace {

bool keeps = true;
std::size_t laidSoFar = 0;

// Nothing drawn but the canvas as it stands: no editing, creating, cropping,
// dragging, animation, rubber band or marks that come and go.
bool steady(const GraphicView& view) {
    const GraphicViewDirectEditing& d = view.directEditing();
    return !d.cropEditingGraphic() && !d.creatingGraphic() && !d.lineTarget() && !view.presentationMode() &&
           !view.editorView() && view.openGroup() == nullptr && view.rubberbandRect().isEmpty() &&
           view.secondaryRubberbandRect().isEmpty() && !view.drawsTemporaryOrigin();
}

std::vector<Graphic*> meetingVisible(const GraphicView& view, ZDModel& m) {
    return nudgepicture::graphicsMeeting(m, view.visibleRect());
}

}  // namespace

struct Place {
    const Graphic* key = nullptr;  // the graphic's address when kept
    std::weak_ptr<Graphic> graphic;
    draw::Rect bounds;
    bool shown = false;  // its layer visible
    // Its drawing change count when the change (or the replay) was done: a
    // graphic changed off the canvas moves no stamp.
    unsigned long count = 0;
};

struct Shown {
    cairo_surface_t* pixels = nullptr;
    cairo_region_t* region = nullptr;  // device pixels it holds: what the view showed
    canvasdraw::WindowPass drawnWith;
    nudgepicture::HighlightState highlights;
    std::optional<std::vector<draw::Rect>> stillMarks;
    Settings settings;
    // Those meeting the visible area, sorted by address (kept in one block:
    // thousands of them are kept for every change of many graphics).
    std::vector<Place> graphics;
    // The selection, sorted by address (a selection of thousands kept without a map).
    std::vector<std::pair<const Graphic*, std::weak_ptr<Graphic>>> selected;
    std::optional<unsigned long> after;   // the stamp when what it was kept before was done
    std::optional<unsigned long> expect;  // brought back: the stamp the replay left
    Shown() = default;
    Shown(const Shown&) = delete;
    Shown& operator=(const Shown&) = delete;
    ~Shown() {
        if (pixels) cairo_surface_destroy(pixels);
        if (region) cairo_region_destroy(region);
    }
};

// A change's (or a replay's) two steps: the canvas kept before it, whether
// the replay that began may bring it back, and what the replay keeps for
// the replay after it.
struct Link {
    std::weak_ptr<Shown> shown;
    bool armed = false;
    std::shared_ptr<Link> next;
};

namespace {

// Each graphic's change count now; false when one is gone.
bool takeCounts(Shown& s) {
    for (Place& place : s.graphics) {
        auto g = place.graphic.lock();
        if (!g) return false;
        place.count = g->drawingChangeCount();
    }
    return true;
}

// Whether no graphic changed since its count was taken.
bool countsAsTaken(const Shown& s) {
    for (const Place& place : s.graphics) {
        auto g = place.graphic.lock();
        if (!g || g->drawingChangeCount() != place.count) return false;
    }
    return true;
}

// The canvas as the window shows it now, or none. Unless whenEmpty, none
// when no graphic meets what shows: the pass that would lay it down draws
// the sheet alone, no slower than laying a window's pixels (the undo of a
// Delete of everything, kept for its redo).
std::shared_ptr<Shown> keepShown(GraphicView& view, bool whenEmpty = true) {
    ZDModel* m = view.graphModel();
    ZDSelection* sel = view.selection();
    nudgepicture::Picture* canvas = nudgepicture::Picture::existing(view);
    if (!keeps || !m || !sel || !canvas || view.needsDisplay() || !steady(view)) return nullptr;
    const std::vector<Graphic*> meeting = meetingVisible(view, *m);
    if (meeting.empty() && !whenEmpty) return nullptr;
    cairo_surface_t* pixels = canvas->copyOfShown(meeting, *sel);
    if (!pixels) return nullptr;
    auto s = std::make_shared<Shown>();
    s->pixels = pixels;
    s->region = cairo_region_copy(canvas->shownRegion());
    s->drawnWith = canvas->drawnWith();
    s->highlights = canvas->highlights();
    s->stillMarks = nudgepicture::Picture::stillFrontMarks(view);
    s->settings = settingsOf(view);
    s->graphics.reserve(meeting.size());
    for (Graphic* g : meeting)
        s->graphics.push_back(Place{g, g->shared_from_this(), g->drawingBounds(), g->layer() && g->layer()->isVisible()});
    std::sort(s->graphics.begin(), s->graphics.end(), [](const Place& a, const Place& b) { return a.key < b.key; });
    // A graphic met twice counts once.
    s->graphics.erase(std::unique(s->graphics.begin(), s->graphics.end(),
                                  [](const Place& a, const Place& b) { return a.key == b.key; }),
                      s->graphics.end());
    s->selected.reserve(sel->selectedGraphics().size());
    for (const auto& g : sel->selectedGraphics()) s->selected.emplace_back(g.get(), g);
    std::sort(s->selected.begin(), s->selected.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return s;
}

bool sameShape(const canvasdraw::WindowPass& a, const canvasdraw::WindowPass& b) {
    return a.format == b.format && a.width == b.width && a.height == b.height && a.scaleX == b.scaleX &&
           a.scaleY == b.scaleY && canvasdraw::sameMatrix(a.matrix, b.matrix);
}

// Whether s shows the canvas as the view would draw it now, the document
// and the view as they are (the stamp checked by the caller).
bool standsFor(const Shown& s, GraphicView& view, ZDModel& m, const nudgepicture::Target& t,
               const nudgepicture::HighlightState& highlights, const std::optional<std::vector<draw::Rect>>& stillMarks) {
    if (!s.pixels || !sameShape(s.drawnWith, t) || !(s.highlights == highlights) || !steady(view)) return false;
    if (s.stillMarks.has_value() != stillMarks.has_value() || (stillMarks && *s.stillMarks != *stillMarks)) return false;
    if (!(s.settings == settingsOf(view))) return false;
    // The pass draws only where the kept canvas holds pixels.
    cairo_region_t* outside = cairo_region_copy(t.needed);
    cairo_region_subtract(outside, s.region);
    const bool within = cairo_region_is_empty(outside);
    cairo_region_destroy(outside);
    if (!within) return false;
    ZDSelection* sel = view.selection();
    if (!sel || sel->selectedGraphics().size() != s.selected.size()) return false;
    for (const auto& g : sel->selectedGraphics()) {
        auto it = std::lower_bound(s.selected.begin(), s.selected.end(), g.get(),
                                   [](const auto& entry, const Graphic* key) { return entry.first < key; });
        if (it == s.selected.end() || it->first != g.get() || it->second.lock() != g) return false;
    }
    const std::vector<Graphic*> meeting = meetingVisible(view, m);
    if (meeting.size() != s.graphics.size()) return false;
    for (Graphic* g : meeting) {
        auto it = std::lower_bound(s.graphics.begin(), s.graphics.end(), g,
                                   [](const Place& place, const Graphic* key) { return place.key < key; });
        if (it == s.graphics.end() || it->key != g || it->graphic.lock().get() != g || g->drawingChangeCount() != it->count ||
            !(g->drawingBounds() == it->bounds) || (g->layer() && g->layer()->isVisible()) != it->shown)
            return false;
    }
    return true;
}

}  // namespace

Settings settingsOf(GraphicView& view) {
    Settings s;
    s.model = view.graphModel();
    const ZDDrawingViewProperties p = view.drawingProperties();
    s.pixelsPerPoint = p.pixelsPerPoint;
    s.backingScale = p.backingScale;
    s.thinnest = p.thinnestPossibleLine;
    s.knobSize = p.knobSize;
    s.defuzz = p.defuzz;
    s.showsMagnets = p.showsMagnets;
    s.drawShadows = p.drawShadows;
    s.drawBackground = p.drawBackground;
    s.highlightGraphic = p.highlightGraphic;
    s.highlightColor = p.highlightColor;
    s.selectionColor = p.selectionColor;
    s.controlHandlesColor = p.controlHandlesColor;
    s.dark = kit::appearanceIsDark();
    if (ZDPortfolio* portfolio = s.model ? s.model->portfolio() : nullptr) {
        s.pageBreaks = portfolio->pageBreaksVisible();
        s.guides = portfolio->showGuides();
        s.origin = portfolio->originVisible();
    }
    s.visible = view.visibleRect();
    s.sheet = view.shownSheetRect();
    return s;
}

Kept::~Kept() = default;

void Kept::setEnabled(bool on) { keeps = on; }

bool Kept::enabled() { return keeps; }

std::size_t Kept::laidDown() { return laidSoFar; }

Kept* Kept::existing(GraphicView& view) { return view.restorePicture_.get(); }

Kept& Kept::of(GraphicView& view) {
    if (!view.restorePicture_) view.restorePicture_.reset(new Kept);
    return *view.restorePicture_;
}

std::shared_ptr<Link> Kept::keepBeforeChange(GraphicView& view, const fnd::UndoManager* undo) {
    auto link = std::make_shared<Link>();
    if (!undo) return link;
    if (std::shared_ptr<Shown> s = keepShown(view)) {
        link->shown = s;
        of(view).kept_ = std::move(s);
    }
    return link;
}

cairo_surface_t* Kept::pixelsKeptFor(const std::shared_ptr<Link>& link, const cairo_region_t** region,
                                     std::vector<const Graphic*>* meeting) {
    const std::shared_ptr<Shown> s = link ? link->shown.lock() : nullptr;
    if (!s || !s->pixels || !s->region) return nullptr;
    if (region) *region = s->region;
    if (meeting) {
        meeting->clear();
        meeting->reserve(s->graphics.size());
        for (const Place& place : s->graphics) meeting->push_back(place.key);
    }
    return cairo_surface_reference(s->pixels);
}

void Kept::forget(GraphicView& view, const std::shared_ptr<Link>& link) {
    Kept* k = existing(view);
    if (k && link && k->kept_ && k->kept_ == link->shown.lock()) k->kept_.reset();
}

void Kept::registerBefore(GraphicView& view, fnd::UndoManager* undo, const std::shared_ptr<Link>& link) {
    if (undo && link) registerLast(view, view.lifetime(), undo, link);
}

void Kept::registerAfter(GraphicView& view, fnd::UndoManager* undo, const std::shared_ptr<Link>& link) {
    if (!undo || !link) {
        forget(view, link);
        return;
    }
    if (auto s = link->shown.lock()) {
        if (takeCounts(*s)) s->after = ZDModel::changeStamp();
        else s->after.reset();
    }
    registerFirst(view, view.lifetime(), undo, link);
}

// Runs first in a replay: the canvas kept before the change (or the replay)
// it undoes may come back when nothing changed since that was done; the
// canvas as shown now is kept for the replay that will go back.
void Kept::registerFirst(GraphicView& view, std::weak_ptr<const bool> alive, fnd::UndoManager* undo,
                         const std::shared_ptr<Link>& link) {
    undo->registerViewStateUndo(&view, [&view, alive, undo, link]() {
        auto next = std::make_shared<Link>();
        if (alive.lock()) {
            std::shared_ptr<Shown> s = link->shown.lock();
            link->armed = s && s->after && *s->after == ZDModel::changeStamp() && countsAsTaken(*s);
            Kept& k = of(view);
            k.pending_ = link->armed ? s : nullptr;
            if (std::shared_ptr<Shown> now = keepShown(view, false)) {
                next->shown = now;
                k.kept_ = std::move(now);
            }
        }
        link->next = next;
        registerLast(view, alive, undo, next);
    });
}

// Runs last in a replay: what it brought back is laid down while the
// document stays as the replay left it.
void Kept::registerLast(GraphicView& view, std::weak_ptr<const bool> alive, fnd::UndoManager* undo,
                        const std::shared_ptr<Link>& link) {
    undo->registerViewStateUndo(&view, [&view, alive, undo, link]() {
        std::shared_ptr<Link> next = link->next ? link->next : std::make_shared<Link>();
        if (alive.lock()) {
            const unsigned long stamp = ZDModel::changeStamp();
            Kept& k = of(view);
            std::shared_ptr<Shown> s = link->shown.lock();
            if (link->armed && s && k.pending_ == s && takeCounts(*s)) s->expect = stamp;
            else k.pending_.reset();
            if (auto n = next->shown.lock()) {
                if (takeCounts(*n)) n->after = stamp;
                else n->after.reset();
            }
        }
        link->armed = false;
        link->next.reset();
        registerFirst(view, alive, undo, next);
    });
}

bool Kept::layDown(GraphicView& view, const nudgepicture::Target& t, nudgepicture::Picture& canvas,
                   const nudgepicture::HighlightState& highlights, const std::optional<std::vector<draw::Rect>>& stillMarks) {
    Kept* k = existing(view);
    if (!k) return false;
    if (!keeps) {
        view.restorePicture_.reset();
        return false;
    }
    const unsigned long stamp = ZDModel::changeStamp();
    // What can no longer come back goes.
    if (k->kept_ && k->kept_->after && *k->kept_->after != stamp) k->kept_.reset();
    if (!k->pending_) return false;
    if (!k->pending_->expect || *k->pending_->expect != stamp) {
        k->pending_.reset();
        return false;
    }
    ZDModel* m = view.graphModel();
    const Shown& s = *k->pending_;
    if (!m || !standsFor(s, view, *m, t, highlights, stillMarks)) return false;
    cairo_t* cr = t.cr;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    canvasdraw::clipToRegion(cr, t.needed, t.scaleX, t.scaleY);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, s.pixels, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    // The view's kept canvas holds these graphics as they are, and all that
    // shows: outside what the pass draws the window shows the canvas as it is.
    canvas.holdShown(s.pixels, s.region);
    ZDSelection* sel = view.selection();
    for (const Place& place : s.graphics)
        if (place.shown)
            if (auto g = place.graphic.lock()) canvas.noteDrawn(g, sel && sel->graphicIsSelected(place.key));
    ++laidSoFar;
    return true;
}

}  // namespace restorepicture

void GraphicView::RestorePictureDeleter::operator()(restorepicture::Kept* kept) const { delete kept; }
