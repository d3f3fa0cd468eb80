#include "DravelShapes/ZDSpatialIndex.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"

namespace {

// Beyond this distance from the origin a box is not gridded (cell numbers
// stay well inside 32 bits).
constexpr double kGridLimit = 1e11;
// A box touching more cells than this is met by every query instead.
constexpr double kMaxCellsPerGraphic = 4096;

std::atomic<bool> usesIndexFlag{true};

std::int64_t cellOf(double v) { return static_cast<std::int64_t>(std::floor(v / ZDSpatialIndex::CellSize)); }

std::uint64_t cellKey(std::int64_t x, std::int64_t y) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(x))) << 32) |
           static_cast<std::uint32_t>(static_cast<std::int32_t>(y));
}

bool gridded(double v) { return std::isfinite(v) && std::fabs(v) < kGridLimit; }

}  // namespace

struct ZDSpatialIndex::Entry {
    std::weak_ptr<Graphic> graphic;  // tells a new graphic at a reused address from the old one
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool everywhere = false;
    std::int64_t cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
    std::uint32_t position = 0;
    std::uint32_t syncStamp = 0;
    std::uint32_t queryStamp = 0;

    // Not disjoint from the closed box (a box with NaN edges meets everything).
    bool meets(double qx0, double qy0, double qx1, double qy1) const {
        return !(x1 < qx0 || qx1 < x0 || y1 < qy0 || qy1 < y0);
    }
};

ZDSpatialIndex::ZDSpatialIndex(const ZDModel& model) : model_(model) {}
ZDSpatialIndex::~ZDSpatialIndex() = default;

bool ZDSpatialIndex::usesIndex() { return usesIndexFlag.load(std::memory_order_relaxed); }
void ZDSpatialIndex::setUsesIndex(bool on) { usesIndexFlag.store(on, std::memory_order_relaxed); }

draw::Rect ZDSpatialIndex::rectAroundPoint(draw::Point p, double padding) {
    const double r = std::max(padding, 0.0) + 3;
    return {p.x - r, p.y - r, 2 * r, 2 * r};
}

// ---- keeping current ------------------------------------------------------------------------

void ZDSpatialIndex::place(Entry& e, const Graphic& g) {
    const draw::Rect d = g.drawingBounds(), f = g.frame();
    const double v[8] = {d.minX(), d.minY(), d.maxX(), d.maxY(), f.minX(), f.minY(), f.maxX(), f.maxY()};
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
    if (e.everywhere) {
        everywhere_.push_back(&e);
        return;
    }
    for (std::int64_t x = e.cx0; x <= e.cx1; ++x)
        for (std::int64_t y = e.cy0; y <= e.cy1; ++y) cells_[cellKey(x, y)].push_back(&e);
}

void ZDSpatialIndex::remove(Entry& e) {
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
    auto it = entries_.find(&g);
    if (it == entries_.end()) return nullptr;
    const std::weak_ptr<const Graphic> w = g.weak_from_this();
    const std::weak_ptr<Graphic>& known = it->second->graphic;
    // Another graphic made where a removed one was: not this entry's.
    if (known.owner_before(w) || w.owner_before(known)) return nullptr;
    return it->second.get();
}

void ZDSpatialIndex::graphicChanged(const Graphic& g) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!built_) return;
    Entry* e = entryFor(g);
    if (!e) return;  // a graphic the next renumbering adds
    Entry moved = *e;
    place(moved, g);
    if (moved.everywhere == e->everywhere &&
        (e->everywhere || (moved.cx0 == e->cx0 && moved.cy0 == e->cy0 && moved.cx1 == e->cx1 && moved.cy1 == e->cy1))) {
        *e = moved;  // same cells: only the box changes
        return;
    }
    remove(*e);
    *e = moved;
    insert(*e);
}

void ZDSpatialIndex::graphicsAdded(const std::vector<Graphic*>& graphics) {
    // A graphic coming back (undo, a move between layers) may have changed
    // while it was away and unheard.
    for (Graphic* g : graphics)
        if (g) graphicChanged(*g);
}

void ZDSpatialIndex::invalidate() {
    std::lock_guard<std::mutex> lock(mutex_);
    built_ = false;
    entries_.clear();
    cells_.clear();
    everywhere_.clear();
    byPosition_.clear();
}

void ZDSpatialIndex::rebuild() {
    entries_.clear();
    cells_.clear();
    everywhere_.clear();
    byPosition_.clear();
    const auto& list = model_.graphics();
    entries_.reserve(list.size());
    byPosition_.reserve(list.size());
    ++syncStamp_;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& g = list[i];
        auto& slot = entries_[g.get()];
        if (slot) continue;  // listed twice: keep the first place
        slot = std::make_unique<Entry>();
        slot->graphic = g;
        slot->position = static_cast<std::uint32_t>(i);
        slot->syncStamp = syncStamp_;
        place(*slot, *g);
        insert(*slot);
        byPosition_.push_back(slot.get());
    }
    built_ = true;
    generation_ = model_.structureGeneration();
}

void ZDSpatialIndex::renumber() {
    const auto& list = model_.graphics();
    ++syncStamp_;
    byPosition_.clear();
    byPosition_.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& g = list[i];
        auto& slot = entries_[g.get()];
        if (slot && slot->syncStamp == syncStamp_) continue;  // listed twice
        if (slot && (slot->graphic.owner_before(g) || g.owner_before(slot->graphic))) {
            remove(*slot);  // a removed graphic's address, now another's
            slot.reset();
        }
        if (!slot) {
            slot = std::make_unique<Entry>();
            slot->graphic = g;
            place(*slot, *g);
            insert(*slot);
        }
        slot->position = static_cast<std::uint32_t>(i);
        slot->syncStamp = syncStamp_;
        byPosition_.push_back(slot.get());
    }
    if (entries_.size() != byPosition_.size()) {
        // The graphics that left the canvas.
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (it->second->syncStamp != syncStamp_) {
                remove(*it->second);
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
    }
    generation_ = model_.structureGeneration();
}

void ZDSpatialIndex::bringUpToDate() {
    if (!built_)
        rebuild();
    else if (generation_ != model_.structureGeneration())
        renumber();
}

std::size_t ZDSpatialIndex::count() {
    std::lock_guard<std::mutex> lock(mutex_);
    bringUpToDate();
    return byPosition_.size();
}

// ---- queries ---------------------------------------------------------------------------------

void ZDSpatialIndex::positionsMeetingRect(const draw::Rect& rect, std::vector<std::uint32_t>& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    bringUpToDate();
    out.clear();
    const double qx0 = rect.minX(), qy0 = rect.minY(), qx1 = rect.maxX(), qy1 = rect.maxY();
    const bool anyNaN = std::isnan(qx0) || std::isnan(qy0) || std::isnan(qx1) || std::isnan(qy1);
    if (!usesIndex() || anyNaN) {
        out.reserve(byPosition_.size());
        for (Entry* e : byPosition_) out.push_back(e->position);
        return;
    }
    auto clampCell = [](double v) { return cellOf(std::clamp(v, -kGridLimit, kGridLimit)); };
    const std::int64_t cx0 = clampCell(qx0), cy0 = clampCell(qy0), cx1 = clampCell(qx1), cy1 = clampCell(qy1);
    const double cells = static_cast<double>(cx1 - cx0 + 1) * static_cast<double>(cy1 - cy0 + 1);
    if (cells > 16 && cells * 4 > static_cast<double>(byPosition_.size())) {
        // A rectangle over much of the canvas: one pass in order is cheaper.
        for (Entry* e : byPosition_)
            if (e->meets(qx0, qy0, qx1, qy1)) out.push_back(e->position);
        return;
    }
    const std::uint32_t stamp = ++queryStamp_;
    auto take = [&](Entry* e) {
        if (e->queryStamp == stamp) return;
        e->queryStamp = stamp;
        if (e->meets(qx0, qy0, qx1, qy1)) out.push_back(e->position);
    };
    for (std::int64_t x = cx0; x <= cx1; ++x)
        for (std::int64_t y = cy0; y <= cy1; ++y) {
            auto it = cells_.find(cellKey(x, y));
            if (it == cells_.end()) continue;
            for (Entry* e : it->second) take(e);
        }
    for (Entry* e : everywhere_) take(e);
    std::sort(out.begin(), out.end());
}

std::vector<ZDSpatialIndex::LayerCandidates> ZDSpatialIndex::candidatesInRect(const ZDModel& model, const draw::Rect& rect,
                                                                                const std::function<bool(const ZDLayer&)>& want) {
    std::vector<LayerCandidates> out;
    std::vector<std::uint32_t> own, shared;
    bool ownAsked = false;
    std::size_t start = 0;
    for (const auto& layer : model.combinedLayers()) {
        if (layer->isLayerClone()) {
            if (want && !want(*layer)) continue;
            const ZDModel* master = layer->graphicsModel();
            if (!master) continue;
            master->spatialIndex().positionsMeetingRect(rect, shared);
            const auto& list = master->graphics();
            LayerCandidates c{layer.get(), {}};
            c.graphics.reserve(shared.size());
            for (std::uint32_t p : shared)
                if (p < list.size()) c.graphics.push_back(list[p].get());
            out.push_back(std::move(c));
            continue;
        }
        const std::size_t first = start, end = start + layer->graphicCount();
        start = end;
        if (want && !want(*layer)) continue;
        if (!ownAsked) {
            model.spatialIndex().positionsMeetingRect(rect, own);
            ownAsked = true;
        }
        const auto& list = model.graphics();
        auto lo = std::lower_bound(own.begin(), own.end(), static_cast<std::uint32_t>(first));
        auto hi = std::lower_bound(lo, own.end(), static_cast<std::uint32_t>(end));
        LayerCandidates c{layer.get(), {}};
        c.graphics.reserve(static_cast<std::size_t>(hi - lo));
        for (auto it = lo; it != hi; ++it)
            if (*it < list.size()) c.graphics.push_back(list[*it].get());
        out.push_back(std::move(c));
    }
    return out;
}
