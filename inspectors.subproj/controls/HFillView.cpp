/*
 * Lays out subviews side by side from left to right, sharing the spare width among the flexible
 * ones and hiding optional ones when room is short. Changes to the subviews or the optional list
 * queue one tile on the run loop through setNeedsTile, while a resize tiles at once. tileQueued_
 * keeps several changes in one turn down to a single pass.
 */
#include "inspectors.subproj/controls/HFillView.h"

#include <algorithm>
#include <cmath>

#include "foundation/RunLoop.h"
#include "kit/Window.h"

HFillView::HFillView(const draw::Rect& frame) : kit::View(frame) { setAutoresizesSubviews(true); }

HFillView::~HFillView() {
    // Set first so that nothing queues a tile during teardown; the queued closure holds this and
    // has to be cancelled.
    deallocating_ = true;
    optional_.clear();
    fnd::RunLoop::main().cancelPreviousPerformRequests(this);
}

void HFillView::setOptionalSubviews(std::vector<kit::View*> views) {
    if (views == optional_) return;
    optional_ = std::move(views);
    if (!optional_.empty()) setNeedsTile();
}

void HFillView::awakeFromNib() {
    // The subviews in row order: by their horizontal centres.
    std::vector<kit::View*> order;
    for (const auto& v : subviews()) order.push_back(v.get());
    std::stable_sort(order.begin(), order.end(), [](kit::View* a, kit::View* b) {
        return a->frame().origin.x + a->frame().size.width / 2 < b->frame().origin.x + b->frame().size.width / 2;
    });
    // Until this is filled, tile uses the order of subviews(). Afterwards added views join at the
    // right end. Equal centres keep their subview order.
    rowOrder_ = std::move(order);
    setNeedsTile();
}

void HFillView::setNeedsTile() {
    if (deallocating_ || tileQueued_) return;
    tileQueued_ = true;
    fnd::RunLoop::main().perform(this, "tile", nullptr, 0, [this] {
        tileQueued_ = false;
        tile();
    });
}

void HFillView::resizeSubviewsWithOldSize(draw::Size) { tile(); }

void HFillView::didAddSubview(kit::View* view) {
    if (!rowOrder_.empty()) rowOrder_.push_back(view);
    setNeedsTile();
}

void HFillView::willRemoveSubview(kit::View* view) {
    if (deallocating_) return;
    optional_.erase(std::remove(optional_.begin(), optional_.end(), view), optional_.end());
    rowOrder_.erase(std::remove(rowOrder_.begin(), rowOrder_.end(), view), rowOrder_.end());
    setNeedsTile();
}

void HFillView::tile() {
    if (subviews().empty()) return;
    auto takesPart = [&](kit::View* v) {
        // Only views with a horizontal margin flag belong to the row. Hidden optional views are
        // included so that they can come back when there is room.
        const bool margin = v->autoresizingMask() & (MinXMargin | MaxXMargin);
        const bool optional = std::find(optional_.begin(), optional_.end(), v) != optional_.end();
        return margin && (!v->isHidden() || optional);
    };
    std::vector<kit::View*> order = rowOrder_;
    if (order.empty())
        for (const auto& v : subviews()) order.push_back(v.get());
    std::vector<kit::View*> row;
    int flexible = 0;
    double fixed = 0;
    for (kit::View* v : order)
        if (takesPart(v)) {
            row.push_back(v);
            if (v->autoresizingMask() & WidthSizable) ++flexible;
            else fixed += v->frame().size.width;
        }
    const draw::Rect b = bounds();
    for (kit::View* v : optional_) {
        auto it = std::find(row.begin(), row.end(), v);
        if (it == row.end()) continue;
        // Each flexible view counts as 1 point here, its least width. Views are tried in list
        // order, so the first are hidden first: with 230 fixed points in 200, hiding one of 50
        // leaves 180, and the next optional view stays.
        if (flexible + fixed > b.size.width) {
            v->setHidden(true);
            if (v->autoresizingMask() & WidthSizable) --flexible;
            else fixed -= v->frame().size.width;
            row.erase(it);
        } else {
            v->setHidden(false);
        }
    }
    // Avoids a division by zero when no flexible view is left.
    flexible = std::max(flexible, 1);
    const double scale = window() ? std::max(1.0, window()->backingScaleFactor()) : 1.0;
    auto align = [scale](double x) { return std::round(x * scale) / scale; };
    double x = b.origin.x, total = 0, given = 0;
    bool changed = false;
    for (kit::View* v : row) {
        draw::Rect f = v->frame();
        double width = f.size.width;
        if (v->autoresizingMask() & WidthSizable) {
            total += (b.size.width - fixed) / flexible;
            // Widths come from running totals, so a view held at the minimum of 1 takes its excess
            // from the next flexible view.
            width = std::max(1.0, total - given);
            given += width;
        }
        // Both edges are aligned from the exact positions, so the row still ends at its width.
        const double left = align(x), right = align(x + width);
        // Differences under 0.05 are ignored, which spares needless frame changes; the next view
        // then starts at the actual right edge.
        if (std::fabs(left - f.origin.x) >= 0.05 || std::fabs(right - (f.origin.x + f.size.width)) >= 0.05) {
            v->setFrame({left, f.origin.y, right - left, f.size.height});
            changed = true;
            x += width;
        } else {
            x = f.origin.x + f.size.width;
        }
    }
    // This pass has done the work of a queued one, so that one is dropped.
    fnd::RunLoop::main().cancelPreviousPerformRequests(this, "tile", nullptr);
    tileQueued_ = false;
    if (changed) setNeedsDisplay(true);
}
