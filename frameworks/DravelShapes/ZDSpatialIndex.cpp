#include "DravelShapes/ZDSpatialIndex.h"
#include "DravelShapes/TextLayoutsShared.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_set>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/GraphicNoticeArea.h"
#include "DravelShapes/GraphicTextTransform.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "foundation/Prefetch.h"

namespace {

// Beyond this distance from the origin a box is not gridded (cell numbers
// stay well inside 32 bits).
constexpr double kGridLimit = 1e11;
// A box touching more cells than this is met by every query instead.
constexpr double kMaxCellsPerGraphic = 4096;

std::atomic<bool> usesIndexFlag{true};
std::atomic<bool> defersAdditionsFlag{true};

std::int64_t cellOf(double v) { return static_cast<std::int64_t>(std::floor(v / ZDSpatialIndex::CellSize)); }

std::uint64_t cellKey(std::int64_t x, std::int64_t y) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(x))) << 32) |
           static_cast<std::uint32_t>(static_cast<std::int32_t>(y));
}

bool gridded(double v) { return std::isfinite(v) && std::fabs(v) < kGridLimit; }

// The box moved by an offset, widened by far more than the rounding of the
// graphic's own geometry moved by the same offset can take it, its cells
// worked out; false when it leaves the grid or covers too many cells.
template <typename Box>
bool offsetBox(const Box& from, double dx, double dy, Box& moved) {
    auto hair = [](double v) { return 1e-9 * (1 + std::fabs(v)); };
    moved = from;
    moved.x0 = from.x0 + dx - hair(from.x0 + dx);
    moved.y0 = from.y0 + dy - hair(from.y0 + dy);
    moved.x1 = from.x1 + dx + hair(from.x1 + dx);
    moved.y1 = from.y1 + dy + hair(from.y1 + dy);
    for (double v : {moved.x0, moved.y0, moved.x1, moved.y1})
        if (!gridded(v)) return false;
    moved.cx0 = cellOf(moved.x0);
    moved.cy0 = cellOf(moved.y0);
    moved.cx1 = cellOf(moved.x1);
    moved.cy1 = cellOf(moved.y1);
    const double cells = static_cast<double>(moved.cx1 - moved.cx0 + 1) * static_cast<double>(moved.cy1 - moved.cy0 + 1);
    return cells <= kMaxCellsPerGraphic;
}

// Text is hit up to 2 points around the rectangle its lines use, which may
// reach past the shape (text that does not fit): the box takes it in, for
// the graphic and every member of a group. A text not laid out yet counts
// with its container (pending is set): laying out every text of a canvas
// would cost its first display more than drawing what it shows.
// Widens box (min x, min y, max x, max y) by the texts' rectangles, the
// graphic's own and then its members', in that order.
void addTextRects(const Graphic& g, double* box, bool& pending) {
    if (const TextArea* t = g.textArea(); t && !t->isEmpty()) {
        draw::Rect used;
        if (t->hasLayout()) {
            used = t->usedTextRect();
        } else {
            used = t->textContainerRect();
            pending = true;
        }
        if (!used.isEmpty()) {
            const draw::Rect r = textTransformOfGraphic(g).transformRect(draw::insetRect(used, -2, -2));
            box[0] = std::min(box[0], r.minX());
            box[1] = std::min(box[1], r.minY());
            box[2] = std::max(box[2], r.maxX());
            box[3] = std::max(box[3], r.maxY());
        }
    }
    if (g.isGroup())
        for (const auto& member : static_cast<const Group&>(g).graphics()) addTextRects(*member, box, pending);
}

// Whether every text of the graphic (and of a group's members) that shows
// anything is laid out.
bool textsLaidOut(const Graphic& g) {
    if (const TextArea* t = g.textArea(); t && !t->isEmpty() && !t->hasLayout()) return false;
    if (g.isGroup())
        for (const auto& member : static_cast<const Group&>(g).graphics())
            if (!textsLaidOut(*member)) return false;
    return true;
}

// Set while this thread places an entry: a text laid out meanwhile (a stale
// layout made again) is read by that placing.
thread_local bool placing = false;

}  // namespace

bool textlayouts::indexPlacesOnThisThread() { return placing; }

namespace {

// Whether the closed box (x0, y0)-(x1, y1) is not disjoint from the query's
// (a box with NaN edges meets everything).
bool boxMeets(double x0, double y0, double x1, double y1, double qx0, double qy0, double qx1, double qy1) {
    return !(x1 < qx0 || qx1 < x0 || y1 < qy0 || qy1 < y0);
}

}  // namespace

// Where a graphic lies: its box and the cells the box touches.
struct ZDSpatialIndex::Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool everywhere = false;
    bool textPending = false;  // placed with a text not laid out
    std::int64_t cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;

    bool meets(double qx0, double qy0, double qx1, double qy1) const { return boxMeets(x0, y0, x1, y1, qx0, qy0, qx1, qy1); }
    bool sameCells(const Box& o) const {
        return everywhere == o.everywhere &&
               (everywhere || (cx0 == o.cx0 && cy0 == o.cy0 && cx1 == o.cx1 && cy1 == o.cy1));
    }
};

struct ZDSpatialIndex::Entry : ZDSpatialIndex::Box {
    const ZDSpatialIndex* index = nullptr;  // the index holding it (a graphic's slot may name another's)
    std::weak_ptr<Graphic> graphic;  // tells a new graphic at a reused address from the old one
    Graphic* raw = nullptr;
    bool translated = false;   // moved by an offset, to be placed exactly
    bool listed = false;       // in the cells (or the list every query meets)
    std::uint32_t position = 0;
    std::uint32_t syncStamp = 0;
    std::uint32_t queryStamp = 0;

    bool isOf(const std::weak_ptr<const Graphic>& g) const { return !graphic.owner_before(g) && !g.owner_before(graphic); }
};

namespace {
// With stale positions, up to this many candidates are ordered by finding
// them in their layers' lists; more renumber the whole list.
constexpr std::size_t kOrderByScanLimit = 32;
}  // namespace

ZDSpatialIndex::ZDSpatialIndex(const ZDModel& model) : model_(model) {}
ZDSpatialIndex::~ZDSpatialIndex() { forgetEntries(); }

// Every entry freed while its graphic lives first clears the graphic's slot
// when it names the entry, so a slot names a live entry or nothing.
void ZDSpatialIndex::release(Entry& e) {
    if (e.graphic.expired()) return;
    if (e.raw->spatialIndexEntry_ == &e) e.raw->spatialIndexEntry_ = nullptr;
}

void ZDSpatialIndex::forgetEntries() {
    for (auto& [raw, entry] : entries_) release(*entry);
    entries_.clear();
}

bool ZDSpatialIndex::usesIndex() { return usesIndexFlag.load(std::memory_order_relaxed); }
void ZDSpatialIndex::setUsesIndex(bool on) { usesIndexFlag.store(on, std::memory_order_relaxed); }
bool ZDSpatialIndex::defersAdditions() { return defersAdditionsFlag.load(std::memory_order_relaxed); }
void ZDSpatialIndex::setDefersAdditions(bool on) { defersAdditionsFlag.store(on, std::memory_order_relaxed); }

draw::Rect ZDSpatialIndex::rectAroundPoint(draw::Point p, double padding) {
    const double r = std::max(padding, 0.0) + 3;
    return {p.x - r, p.y - r, 2 * r, 2 * r};
}

// ---- keeping current ------------------------------------------------------------------------

void ZDSpatialIndex::place(Box& e, const Graphic& g) {
    // The drawing bounds may lay a text out too (text along a path).
    struct Placing {
        Placing() { placing = true; }
        ~Placing() { placing = false; }
    } guard;
    placeMeasured(e, g, g.drawingBounds(), g.frame());
}

void ZDSpatialIndex::placeMeasured(Box& e, const Graphic& g, const draw::Rect& d, const draw::Rect& frame) {
    // Magnets off the box are shown where they are: a redraw there finds the graphic.
    draw::Rect f = frame;
    if (g.isMagneticGraphic() || g.isGroup())
        if (const std::optional<draw::Rect> far = magnetsOffTheBox(g)) f = draw::unionRect(f, *far);
    double v[8] = {d.minX(), d.minY(), d.maxX(), d.maxY(), f.minX(), f.minY(), f.maxX(), f.maxY()};
    bool pending = false;
    addTextRects(g, v + 4, pending);
    e.textPending = pending;
    bool finite = true;
    for (double x : v) finite = finite && gridded(x);
    if (!finite) {
        // Not on the grid: met by every query.
        e.x0 = e.y0 = -HUGE_VAL;
        e.x1 = e.y1 = HUGE_VAL;
        e.everywhere = true;
        return;
    }
    e.x0 = std::min(v[0], v[4]);
    e.y0 = std::min(v[1], v[5]);
    e.x1 = std::max(v[2], v[6]);
    e.y1 = std::max(v[3], v[7]);
    e.cx0 = cellOf(e.x0);
    e.cy0 = cellOf(e.y0);
    e.cx1 = cellOf(e.x1);
    e.cy1 = cellOf(e.y1);
    const double cells = static_cast<double>(e.cx1 - e.cx0 + 1) * static_cast<double>(e.cy1 - e.cy0 + 1);
    e.everywhere = cells > kMaxCellsPerGraphic;
}

void ZDSpatialIndex::insert(Entry& e) {
    e.listed = true;
    if (e.everywhere) {
        everywhere_.push_back(&e);
        return;
    }
    for (std::int64_t x = e.cx0; x <= e.cx1; ++x)
        for (std::int64_t y = e.cy0; y <= e.cy1; ++y) cells_[cellKey(x, y)].push_back(&e);
}

void ZDSpatialIndex::remove(Entry& e) {
    if (!e.listed) return;
    e.listed = false;
    auto drop = [&e](std::vector<Entry*>& list) {
        auto it = std::find(list.begin(), list.end(), &e);
        if (it == list.end()) return;
        *it = list.back();
        list.pop_back();
    };
    if (e.everywhere) {
        drop(everywhere_);
        return;
    }
    for (std::int64_t x = e.cx0; x <= e.cx1; ++x)
        for (std::int64_t y = e.cy0; y <= e.cy1; ++y) {
            auto it = cells_.find(cellKey(x, y));
            if (it == cells_.end()) continue;
            drop(it->second);
            if (it->second.empty()) cells_.erase(it);
        }
}

ZDSpatialIndex::Entry* ZDSpatialIndex::entryFor(const Graphic& g) {
    // The graphic's own slot: the entry of this index that holds it (a new
    // graphic at a removed one's address starts with none).
    if (auto* e = static_cast<Entry*>(g.spatialIndexEntry_); e && e->index == this) return e;
    auto it = entries_.find(&g);
    if (it == entries_.end()) return nullptr;
    // While the entry's graphic lives, no other graphic has its address:
    // the entry is this one's, found without taking a reference to it.
    Entry* e = it->second.get();
    if (e->graphic.expired()) {
        // Another graphic made where a removed one was: not this entry's.
        if (!e->isOf(g.weak_from_this())) return nullptr;
    }
    g.spatialIndexEntry_ = e;
    return e;
}

void ZDSpatialIndex::makeRoomForEntries(std::size_t count) {
    // Re-linking the entries into more buckets walks every one of them, out
    // of the caches when there are thousands: room is made for twice the
    // count, so that as many again (a Duplicate of everything) go in
    // without it and growing by steps re-links each entry a bounded number
    // of times.
    if (static_cast<double>(count) <= entries_.max_load_factor() * static_cast<double>(entries_.bucket_count())) return;
    entries_.reserve(2 * count);
}

ZDSpatialIndex::Entry& ZDSpatialIndex::add(const std::shared_ptr<Graphic>& g, const Graphic* original) {
    return addIn(entries_[g.get()], g, original);
}

ZDSpatialIndex::Entry& ZDSpatialIndex::addIn(std::unique_ptr<Entry>& slot, const std::shared_ptr<Graphic>& g,
                                             const Graphic* original) {
    if (slot) {
        // A removed graphic's address, now another's.
        release(*slot);
        remove(*slot);
    }
    slot = std::make_unique<Entry>();
    slot->index = this;
    slot->graphic = g;
    slot->raw = g.get();
    if (!original || !placeAsCopy(*slot, *g, *original)) place(*slot, *g);
    insert(*slot);
    g->spatialIndexEntry_ = slot.get();
    return *slot;
}

void ZDSpatialIndex::drop(Entry& e) {
    remove(e);
    release(e);
    entries_.erase(e.raw);
}

const ZDLayer* ZDSpatialIndex::ownLayerOf(const Entry& e) const {
    if (e.graphic.expired()) return nullptr;
    GraphicOwner* owner = e.raw->owner();
    ZDLayer* layer = owner ? owner->ownerLayer() : nullptr;
    if (!layer || static_cast<GraphicOwner*>(layer) != owner || layer->isLayerClone() || layer->model() != &model_)
        return nullptr;
    return layer;
}

void ZDSpatialIndex::graphicChanged(const Graphic& g) {
    std::lock_guard<std::mutex> lock(mutex_);
    addWaiting();
    if (!built_) return;
    if (Entry* e = entryFor(g)) replace(*e, g);
}

void ZDSpatialIndex::graphicTranslated(const Graphic& g, double dx, double dy) {
    std::lock_guard<std::mutex> lock(mutex_);
    addWaiting();
    if (!built_) return;
    Entry* e = entryFor(g);
    if (!e) return;
    if (translating_ == 0 || e->everywhere || !gridded(dx) || !gridded(dy)) {
        replace(*e, g);
        return;
    }
    Box moved;
    if (!offsetBox(static_cast<const Box&>(*e), dx, dy, moved)) {
        replace(*e, g);
        return;
    }
    if (!e->translated) {
        e->translated = true;
        translated_.push_back(e->raw);
    }
    if (!e->listed || moved.sameCells(*e)) {
        static_cast<Box&>(*e) = moved;
        return;
    }
    remove(*e);
    static_cast<Box&>(*e) = moved;
    insert(*e);
}

void ZDSpatialIndex::beginTranslatingGraphics() {
    std::lock_guard<std::mutex> lock(mutex_);
    addWaiting();
    ++translating_;
}

void ZDSpatialIndex::endTranslatingGraphics() {
    std::lock_guard<std::mutex> lock(mutex_);
    addWaiting();
    if (translating_ == 0 || --translating_ > 0) return;
    placeTranslated();
}

void ZDSpatialIndex::endTranslatingGraphicsPlacingLater() {
    std::lock_guard<std::mutex> lock(mutex_);
    addWaiting();
    if (translating_ > 0) --translating_;
}

void ZDSpatialIndex::placeTranslatedGraphics() {
    std::lock_guard<std::mutex> lock(mutex_);
    addWaiting();
    if (translating_ == 0) placeTranslated();
}

void ZDSpatialIndex::placeTranslated() {
    std::vector<const Graphic*> moved;
    moved.swap(translated_);
    for (const Graphic* raw : moved) {
        auto it = entries_.find(raw);
        if (it == entries_.end() || !it->second->translated) continue;
        Entry& e = *it->second;
        e.translated = false;
        if (auto g = e.graphic.lock()) replace(e, *g);
    }
}

std::optional<draw::Rect> ZDSpatialIndex::boxOf(const Graphic& g) {
    std::lock_guard<std::mutex> lock(mutex_);
    addWaiting();
    if (!built_) return std::nullopt;
    const Entry* e = entryFor(g);
    if (!e) return std::nullopt;
    return draw::Rect{e->x0, e->y0, e->x1 - e->x0, e->y1 - e->y0};
}

void ZDSpatialIndex::textLaidOut(const Graphic& g) {
    if (placing) return;
    std::lock_guard<std::mutex> lock(mutex_);
    addWaiting();
    if (!built_) {
        if (!made_.empty()) laidOutSinceMade_.push_back(&g);
        return;
    }
    if (Entry* e = entryFor(g); e && e->textPending) replace(*e, g);
}

// Places the entry again, moving it between cells only when its cells change.
void ZDSpatialIndex::replace(Entry& e, const Graphic& g) {
    Box moved = e;
    place(moved, g);
    if (!e.listed || moved.sameCells(e)) {
        static_cast<Box&>(e) = moved;  // same cells: only the box changes
        return;
    }
    remove(e);
    static_cast<Box&>(e) = moved;
    insert(e);
}

void ZDSpatialIndex::expectCopies(std::vector<CopyOf> copies, draw::Point offset) {
    std::lock_guard<std::mutex> lock(mutex_);
    expected_ = std::move(copies);
    expectedOffset_ = offset;
}

bool ZDSpatialIndex::placeAsCopy(Entry& e, const Graphic& copy, const Graphic& original) {
    const double dx = expectedOffset_.x, dy = expectedOffset_.y;
    if (!gridded(dx) || !gridded(dy)) return false;
    const Entry* from = entryFor(original);
    if (!from || from->everywhere || from->translated || from->textPending || !textsLaidOut(copy)) return false;
    // Widened as a translated box is.
    Box moved;
    if (!offsetBox(static_cast<const Box&>(*from), dx, dy, moved)) return false;
    static_cast<Box&>(e) = moved;
    return true;
}

void ZDSpatialIndex::deferNextAddition() {
    std::lock_guard<std::mutex> lock(mutex_);
    deferNext_ = defersAdditions();
}

bool ZDSpatialIndex::hasWaitingGraphics() {
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_.has_value();
}

void ZDSpatialIndex::addWaitingGraphics() {
    std::lock_guard<std::mutex> lock(mutex_);
    addWaiting();
}

void ZDSpatialIndex::addWaiting() {
    if (!waiting_) return;
    Waiting w = std::move(*waiting_);
    waiting_.reset();
    if (!built_) return;  // built again from the canvas's list, which holds them
    std::vector<std::shared_ptr<Graphic>> held;
    std::vector<Graphic*> graphics;
    held.reserve(w.graphics.size());
    graphics.reserve(w.graphics.size());
    for (const auto& weak : w.graphics) {
        held.push_back(weak.lock());
        graphics.push_back(held.back().get());
    }
    // The list changed without adding them first: an original named may
    // be gone, so each copy is placed from itself.
    if (w.generation != model_.structureGeneration()) w.expected.clear();
    const draw::Point offset = expectedOffset_;
    expectedOffset_ = w.offset;
    addGraphics(graphics, std::move(w.expected));
    expectedOffset_ = offset;
}

void ZDSpatialIndex::graphicsAdded(const std::vector<Graphic*>& graphics) {
    std::lock_guard<std::mutex> lock(mutex_);
    addWaiting();
    std::vector<CopyOf> expected;
    expected.swap(expected_);
    const bool defer = deferNext_;
    deferNext_ = false;
    if (!built_) return;
    if (defer && !graphics.empty()) {
        Waiting w;
        w.graphics.reserve(graphics.size());
        for (Graphic* g : graphics) w.graphics.push_back(g ? g->weak_from_this() : std::weak_ptr<Graphic>());
        w.expected = std::move(expected);
        w.offset = expectedOffset_;
        w.generation = model_.structureGeneration();
        waiting_ = std::move(w);
        return;
    }
    addGraphics(graphics, std::move(expected));
}

void ZDSpatialIndex::addGraphics(const std::vector<Graphic*>& graphics, std::vector<CopyOf> expected) {
    if (graphics.size() > 1) makeRoomForEntries(entries_.size() + graphics.size());
    // A walk over thousands of graphics (a Duplicate's copies and their
    // originals) finds most of them out of the caches: the slots of those a
    // few steps on are asked for ahead, and an original's entry once its
    // slot has come in.
    constexpr std::size_t kAhead = 8, kEntryAhead = 4;
    auto slotOf = [](const Graphic* g) { return g ? static_cast<const void*>(&g->spatialIndexEntry_) : nullptr; };
    std::size_t next = 0;
    for (std::size_t i = 0; i < graphics.size(); ++i) {
        if (i + kAhead < graphics.size()) {
            fnd::prefetch(slotOf(graphics[i + kAhead]), 1);
            if (next + kAhead < expected.size()) fnd::prefetch(slotOf(expected[next + kAhead].original), 1);
        }
        if (next + kEntryAhead < expected.size())
            if (const Graphic* o = expected[next + kEntryAhead].original) fnd::prefetch(o->spatialIndexEntry_, 1);
        Graphic* g = graphics[i];
        if (!g) continue;
        const Graphic* original = nullptr;
        if (next < expected.size() && expected[next].copy == g) original = expected[next++].original;
        auto self = g->weak_from_this().lock();
        if (!self) continue;
        // The graphic's own slot, else its address in the list of entries
        // (looked up once, for finding it and for adding it alike).
        Entry* e = static_cast<Entry*>(g->spatialIndexEntry_);
        std::unique_ptr<Entry>* slot = nullptr;
        if (!e || e->index != this) {
            e = nullptr;
            slot = &entries_[g];
            // While an entry's graphic lives, no other graphic has its
            // address; one whose graphic is gone may still be this one's.
            if (*slot && (!(*slot)->graphic.expired() || (*slot)->isOf(self))) {
                e = slot->get();
                g->spatialIndexEntry_ = e;
            }
        }
        if (e) {
            // Back again (undo, a move between layers): it may have changed
            // while it was away and unheard.
            remove(*e);
            place(*e, *g);
            insert(*e);
        } else {
            addIn(*slot, self, original);
        }
    }
}

void ZDSpatialIndex::graphicsRemoved(const std::vector<Graphic*>& graphics) {
    std::lock_guard<std::mutex> lock(mutex_);
    addWaiting();
    if (!built_ || graphics.empty()) return;
    bool emptied = true;
    for (const auto& layer : model_.combinedLayers())
        if (!layer->isLayerClone() && layer->graphicCount() > 0) {
            emptied = false;
            break;
        }
    if (emptied) {
        // Nothing left on the canvas: every list goes at once. The entries
        // stay (unlisted) for graphics that come back; the next renumber
        // lets go of the others. The listed entries are those the lists
        // hold (not every entry kept, which holds those of graphics gone
        // before): each is told from its lists.
        for (auto& [key, list] : cells_)
            for (Entry* e : list) e->listed = false;
        for (Entry* e : everywhere_) e->listed = false;
        cells_.clear();
        everywhere_.clear();
        return;
    }
    // The leaving entries marked, then each cell they touch sifted once.
    const std::uint32_t mark = ++queryStamp_;
    std::vector<Entry*> leaving;
    leaving.reserve(graphics.size());
    bool anywhere = false;
    for (Graphic* g : graphics) {
        if (!g) continue;
        Entry* e = entryFor(*g);
        if (!e || !e->listed) continue;
        e->queryStamp = mark;
        e->listed = false;
        anywhere = anywhere || e->everywhere;
        leaving.push_back(e);
    }
    auto marked = [mark](const Entry* e) { return e->queryStamp == mark; };
    if (anywhere) std::erase_if(everywhere_, marked);
    for (Entry* e : leaving) {
        if (e->everywhere) continue;
        for (std::int64_t x = e->cx0; x <= e->cx1; ++x)
            for (std::int64_t y = e->cy0; y <= e->cy1; ++y) {
                auto it = cells_.find(cellKey(x, y));
                if (it == cells_.end()) continue;
                std::erase_if(it->second, marked);
                if (it->second.empty()) cells_.erase(it);
            }
    }
}

void ZDSpatialIndex::invalidateMembership() {
    std::lock_guard<std::mutex> lock(mutex_);
    addWaiting();
    membershipKnown_ = false;
}

void ZDSpatialIndex::invalidate() {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_.reset();
    deferNext_ = false;
    built_ = false;
    unbuiltScans_ = 0;
    forgetMadeBoxes();
    translated_.clear();
    forgetEntries();
    cells_.clear();
    everywhere_.clear();
    byPosition_.clear();
}

void ZDSpatialIndex::rebuild() {
    waiting_.reset();
    forgetMadeBoxes();
    forgetEntries();
    cells_.clear();
    everywhere_.clear();
    byPosition_.clear();
    built_ = true;
    renumber();
}

void ZDSpatialIndex::renumber() {
    const auto& list = model_.graphics();
    ++syncStamp_;
    byPosition_.clear();
    byPosition_.reserve(list.size());
    if (entries_.empty()) makeRoomForEntries(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& g = list[i];
        auto it = entries_.find(g.get());
        Entry* e = it != entries_.end() && it->second->isOf(g) ? it->second.get() : &add(g);
        if (e->syncStamp == syncStamp_) continue;  // listed twice: the first place counts
        if (!e->listed) {
            // Back unannounced (a layer put back): it may have changed while away.
            place(*e, *g);
            insert(*e);
        }
        e->position = static_cast<std::uint32_t>(i);
        e->syncStamp = syncStamp_;
        byPosition_.push_back(e);
    }
    if (entries_.size() != byPosition_.size()) {
        // The graphics that left the canvas.
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (it->second->syncStamp != syncStamp_) {
                remove(*it->second);
                release(*it->second);
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
    }
    membershipKnown_ = true;
    generation_ = model_.structureGeneration();
}

void ZDSpatialIndex::bringUpToDate() {
    if (!built_)
        rebuild();
    else if (!membershipKnown_)
        renumber();
}

std::size_t ZDSpatialIndex::count() {
    std::lock_guard<std::mutex> lock(mutex_);
    addWaiting();
    bringUpToDate();
    if (generation_ != model_.structureGeneration()) renumber();
    return byPosition_.size();
}

// ---- queries ---------------------------------------------------------------------------------

void ZDSpatialIndex::collect(double qx0, double qy0, double qx1, double qy1, std::vector<Entry*>& out) {
    auto clampCell = [](double v) { return cellOf(std::clamp(v, -kGridLimit, kGridLimit)); };
    const std::int64_t cx0 = clampCell(qx0), cy0 = clampCell(qy0), cx1 = clampCell(qx1), cy1 = clampCell(qy1);
    const std::uint32_t stamp = ++queryStamp_;
    auto take = [&](Entry* e) {
        if (e->queryStamp == stamp) return;
        e->queryStamp = stamp;
        if (e->meets(qx0, qy0, qx1, qy1)) out.push_back(e);
    };
    for (std::int64_t x = cx0; x <= cx1; ++x)
        for (std::int64_t y = cy0; y <= cy1; ++y) {
            auto it = cells_.find(cellKey(x, y));
            if (it == cells_.end()) continue;
            for (Entry* e : it->second) take(e);
        }
    for (Entry* e : everywhere_) take(e);
}

// Orders candidates met while the positions are stale; false when there are
// too many and the list was renumbered instead.
bool ZDSpatialIndex::orderStale(std::vector<Entry*>& found, std::vector<Candidate>& out) {
    struct Met {
        Entry* entry;
        const ZDLayer* layer;
        std::size_t layerOrder = 0, index = 0;
    };
    std::vector<Met> met;
    std::vector<Entry*> gone;
    for (Entry* e : found) {
        if (const ZDLayer* layer = ownLayerOf(*e))
            met.push_back({e, layer});
        else
            gone.push_back(e);
    }
    for (Entry* e : gone) drop(*e);
    if (met.size() > kOrderByScanLimit) {
        renumber();
        return false;
    }
    std::size_t layerOrder = 0;
    std::size_t placed = 0;
    for (const auto& layer : model_.combinedLayers()) {
        ++layerOrder;
        std::vector<Met*> here;
        for (Met& m : met)
            if (m.layer == layer.get()) here.push_back(&m);
        if (here.empty()) continue;
        // Find them in the layer's list, stopping when all are found.
        const auto& list = layer->graphics();
        std::size_t left = here.size();
        for (std::size_t i = 0; i < list.size() && left > 0; ++i)
            for (Met* m : here)
                if (list[i].get() == m->entry->raw && m->layerOrder == 0) {
                    m->layerOrder = layerOrder;
                    m->index = i;
                    --left;
                    ++placed;
                }
    }
    if (placed != met.size()) {
        renumber();  // not where its owner says: trust only a full pass
        return false;
    }
    std::sort(met.begin(), met.end(), [](const Met& a, const Met& b) {
        return a.layerOrder != b.layerOrder ? a.layerOrder < b.layerOrder : a.index < b.index;
    });
    for (const Met& m : met) out.push_back({m.entry->raw, m.layer});
    return true;
}

// ---- boxes made by the canvas's own walk ----------------------------------------------------

bool ZDSpatialIndex::wantsMadeBoxes() {
    std::lock_guard<std::mutex> lock(mutex_);
    addWaiting();
    return !built_ && usesIndex() && unbuiltScans_ < kScansBeforeBuilding;
}

void ZDSpatialIndex::makeBox(const Graphic& g, const draw::Rect& drawn, const draw::Rect& frame, MadeBox& made) {
    struct Placing {
        Placing() { placing = true; }
        ~Placing() { placing = false; }
    } guard;
    Box box;
    placeMeasured(box, g, drawn, frame);
    made.graphic = &g;
    made.x0 = box.x0, made.y0 = box.y0, made.x1 = box.x1, made.y1 = box.y1;
    made.textPending = box.textPending;
}

void ZDSpatialIndex::keepMadeBoxes(std::vector<MadeBox> boxes, unsigned long stamp) {
    std::lock_guard<std::mutex> lock(mutex_);
    addWaiting();
    if (built_ || unbuiltScans_ >= kScansBeforeBuilding) return;
    made_ = std::move(boxes);
    madeStamp_ = stamp;
    madeGeneration_ = model_.structureGeneration();
    laidOutSinceMade_.clear();
}

bool ZDSpatialIndex::holdsMadeBoxes() {
    std::lock_guard<std::mutex> lock(mutex_);
    addWaiting();
    return !made_.empty();
}

void ZDSpatialIndex::forgetMadeBoxes() {
    std::vector<MadeBox>().swap(made_);
    std::vector<const Graphic*>().swap(laidOutSinceMade_);
}

// The scan of an unbuilt index from the boxes the canvas's walk made; false
// (nothing answered) when they no longer hold for the canvas.
bool ZDSpatialIndex::scanMadeBoxes(const draw::Rect& rect, std::vector<Candidate>& out) {
    if (made_.empty()) return false;
    if (madeStamp_ != ZDModel::changeStamp() || madeGeneration_ != model_.structureGeneration()) {
        forgetMadeBoxes();
        return false;
    }
    const double qx0 = rect.minX(), qy0 = rect.minY(), qx1 = rect.maxX(), qy1 = rect.maxY();
    std::unordered_set<const Graphic*> laidOut(laidOutSinceMade_.begin(), laidOutSinceMade_.end());
    std::size_t k = 0;
    for (const auto& layer : model_.combinedLayers()) {
        if (layer->isLayerClone()) continue;
        for (const auto& g : layer->graphics()) {
            // The same list as the walk's, graphic by graphic, or nothing is read.
            if (k >= made_.size() || made_[k].graphic != g.get()) {
                out.clear();
                forgetMadeBoxes();
                return false;
            }
            const MadeBox& m = made_[k++];
            if (!g) continue;
            bool meets = boxMeets(m.x0, m.y0, m.x1, m.y1, qx0, qy0, qx1, qy1);
            if (m.textPending && !laidOut.empty() && laidOut.count(g.get())) {
                // Its text laid out since: where its lines reach now.
                Box box;
                place(box, *g);
                meets = box.meets(qx0, qy0, qx1, qy1);
            }
            if (meets) out.push_back({g.get(), layer.get()});
        }
    }
    if (k != made_.size()) {
        out.clear();
        forgetMadeBoxes();
        return false;
    }
    return true;
}

void ZDSpatialIndex::scanUnbuilt(const draw::Rect& rect, std::vector<Candidate>& out) {
    const double qx0 = rect.minX(), qy0 = rect.minY(), qx1 = rect.maxX(), qy1 = rect.maxY();
    // A rectangle with a NaN edge meets every graphic, as in the index.
    const bool all = std::isnan(qx0) || std::isnan(qy0) || std::isnan(qx1) || std::isnan(qy1);
    if (all || !scanMadeBoxes(rect, out)) scanGraphics(rect, all, out);
    // A graphic listed twice counts at its first place, as in the index.
    if (out.size() < 2) return;
    std::vector<const Graphic*> met;
    met.reserve(out.size());
    for (const Candidate& c : out) met.push_back(c.graphic);
    std::sort(met.begin(), met.end());
    if (std::adjacent_find(met.begin(), met.end()) == met.end()) return;
    std::unordered_set<const Graphic*> taken;
    std::vector<Candidate> once;
    for (const Candidate& c : out)
        if (taken.insert(c.graphic).second) once.push_back(c);
    out = std::move(once);
}

// The scan of an unbuilt index over the graphics themselves.
void ZDSpatialIndex::scanGraphics(const draw::Rect& rect, bool all, std::vector<Candidate>& out) {
    const double qx0 = rect.minX(), qy0 = rect.minY(), qx1 = rect.maxX(), qy1 = rect.maxY();
    Box box;  // each graphic boxed as an entry of the index would be, and not kept
    for (const auto& layer : model_.combinedLayers()) {
        if (layer->isLayerClone()) continue;
        // The graphics further on asked of memory meanwhile (after a read
        // most are out of this thread's caches): a graphic sixteen places
        // on, the text of the one eight places on (by then in the caches).
        const auto& graphics = layer->graphics();
        constexpr std::size_t kAhead = 16, kTextAhead = 8, kLines = 8, kTextLines = 4;
        for (std::size_t i = 0; i < graphics.size(); ++i) {
            if (!all && i + kAhead < graphics.size()) fnd::prefetch(graphics[i + kAhead].get(), kLines);
            if (!all && i + kTextAhead < graphics.size())
                if (const Graphic* next = graphics[i + kTextAhead].get()) fnd::prefetch(next->textArea(), kTextLines);
            const auto& g = graphics[i];
            if (!g) continue;
            if (!all) place(box, *g);
            if (all || box.meets(qx0, qy0, qx1, qy1)) out.push_back({g.get(), layer.get()});
        }
    }
}

void ZDSpatialIndex::graphicsMeetingRect(const draw::Rect& rect, std::vector<Candidate>& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    addWaiting();
    out.clear();
    if (!built_ && usesIndex() && unbuiltScans_ < kScansBeforeBuilding) {
        // The first queries of an index not built (a drawing's first display
        // after its read) pass over the canvas once each, boxing every
        // graphic as the index would without keeping it: a third of what
        // building costs, which then comes with a later query.
        ++unbuiltScans_;
        scanUnbuilt(rect, out);
        if (unbuiltScans_ >= kScansBeforeBuilding) forgetMadeBoxes();
        return;
    }
    bringUpToDate();
    const double qx0 = rect.minX(), qy0 = rect.minY(), qx1 = rect.maxX(), qy1 = rect.maxY();
    const bool anyNaN = std::isnan(qx0) || std::isnan(qy0) || std::isnan(qx1) || std::isnan(qy1);
    auto clampCell = [](double v) { return cellOf(std::clamp(v, -kGridLimit, kGridLimit)); };
    const double cells = anyNaN ? HUGE_VAL
                                : static_cast<double>(clampCell(qx1) - clampCell(qx0) + 1) *
                                      static_cast<double>(clampCell(qy1) - clampCell(qy0) + 1);
    const bool wide = !usesIndex() || anyNaN || (cells > 16 && cells * 4 > static_cast<double>(entries_.size()));
    std::vector<Entry*> found;
    if (!wide) {
        collect(qx0, qy0, qx1, qy1, found);
        if (generation_ != model_.structureGeneration()) {
            if (orderStale(found, out)) return;
            found.clear();
            collect(qx0, qy0, qx1, qy1, found);  // renumbered: positions hold again
        }
        std::sort(found.begin(), found.end(), [](const Entry* a, const Entry* b) { return a->position < b->position; });
    } else {
        // Everything, or a rectangle over much of the canvas: one pass in order.
        if (generation_ != model_.structureGeneration()) renumber();
        const bool all = !usesIndex() || anyNaN;
        found.reserve(all ? byPosition_.size() : 0);
        for (Entry* e : byPosition_)
            if (all || e->meets(qx0, qy0, qx1, qy1)) found.push_back(e);
    }
    // The own layers' ranges of the list give each its layer.
    std::size_t start = 0, next = 0;
    const auto& layers = model_.combinedLayers();
    std::size_t li = 0;
    const ZDLayer* current = nullptr;
    out.reserve(found.size());
    for (Entry* e : found) {
        while (e->position >= next && li < layers.size()) {
            const ZDLayer& l = *layers[li++];
            if (l.isLayerClone()) continue;
            start = next;
            next = start + l.graphicCount();
            current = &l;
        }
        out.push_back({e->raw, current});
    }
}

std::vector<ZDSpatialIndex::LayerCandidates> ZDSpatialIndex::candidatesInRect(const ZDModel& model, const draw::Rect& rect,
                                                                                const std::function<bool(const ZDLayer&)>& want) {
    std::vector<LayerCandidates> out;
    std::vector<Candidate> own, shared;
    bool ownWanted = false;
    for (const auto& layer : model.combinedLayers())
        ownWanted = ownWanted || (!layer->isLayerClone() && (!want || want(*layer)));
    if (ownWanted) model.spatialIndex().graphicsMeetingRect(rect, own);
    std::size_t k = 0;  // the next of `own`: they come in the layers' order, a run per layer
    for (const auto& layer : model.combinedLayers()) {
        if (layer->isLayerClone()) {
            if (want && !want(*layer)) continue;
            const ZDModel* master = layer->graphicsModel();
            if (!master) continue;
            master->spatialIndex().graphicsMeetingRect(rect, shared);
            LayerCandidates c{layer.get(), {}};
            c.graphics.reserve(shared.size());
            for (const Candidate& m : shared) c.graphics.push_back(m.graphic);
            out.push_back(std::move(c));
            continue;
        }
        const std::size_t first = k;
        while (k < own.size() && own[k].layer == layer.get()) ++k;
        if (want && !want(*layer)) continue;
        LayerCandidates c{layer.get(), {}};
        c.graphics.reserve(k - first);
        for (std::size_t i = first; i < k; ++i) c.graphics.push_back(own[i].graphic);
        out.push_back(std::move(c));
    }
    return out;
}
