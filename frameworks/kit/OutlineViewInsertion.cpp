// Rows inserted into an outline, opening from no height on the run loop's clock.

#include <algorithm>

#include "foundation/RunLoop.h"
#include "kit/OutlineView.h"

namespace kit {

// The indexes count the children as they stand after the insertion, so the reload comes first.
// Under a collapsed parent the new items have no rows to open; the null root is let through
// without that test.
void OutlineView::insertItems(const IndexSet& indexes, OutlineItem parent, bool animate) {
    reloadItem(parent, true);
    if (!animate || (parent && !isItemExpanded(parent))) return;
    const std::vector<OutlineItem> kids = childrenOfItem(parent);
    const double now = fnd::RunLoop::main().clock()->now();
    IndexSet rows;
    for (long i : indexes) {
        if (i < 0 || i >= static_cast<long>(kids.size())) continue;
        OutlineItem item = kids[static_cast<std::size_t>(i)];
        opening_[item] = now;
        if (const long row = rowForItem(item); row >= 0) rows.insert(row);
    }
    if (opening_.empty()) return;
    noteHeightOfRowsWithIndexesChanged(rows);
    // A running timer serves later insertions too, since each item keeps its own start time.
    if (!openingTimer_ || !openingTimer_->isValid()) {
        openingTimer_ = fnd::Timer::create(1.0 / 60, true, [this](fnd::Timer&) { stepInsertionAnimation(); });
        fnd::RunLoop::main().addTimer(openingTimer_);
    }
}

double OutlineView::openingHeight(OutlineItem item, double fullHeight) const {
    auto it = opening_.find(item);
    if (it == opening_.end()) return fullHeight;
    const double full = fullHeight > 0 ? fullHeight : rowHeight();
    const double t = (fnd::RunLoop::main().clock()->now() - it->second) / InsertionAnimationDuration;
    // With a full height of 20, 0.05 s after the start t is 0.25 and the height 5; at 0.005 s the
    // fraction gives 0.5, which is raised to 1.
    return t >= 1 - 1e-9 ? full : std::max(1.0, full * std::max(0.0, t));
}

void OutlineView::stepInsertionAnimation() {
    const double now = fnd::RunLoop::main().clock()->now();
    IndexSet rows;
    std::vector<OutlineItem> done;
    for (auto& [item, start] : opening_) {
        if (const long row = rowForItem(item); row >= 0) rows.insert(row);
        // Items that have lost their row, as after a collapse, are dropped too. They are only
        // collected here, because erasing inside the loop would invalidate its iterator.
        if (now - start >= InsertionAnimationDuration - 1e-9 || rowForItem(item) < 0) done.push_back(item);
    }
    noteHeightOfRowsWithIndexesChanged(rows);
    // Erased before the second measuring, so that openingHeight finds no entry and returns the
    // full height.
    for (OutlineItem item : done) opening_.erase(item);
    // The finished rows are measured once more at their full height.
    if (!done.empty()) {
        IndexSet finished;
        for (OutlineItem item : done)
            if (const long row = rowForItem(item); row >= 0) finished.insert(row);
        noteHeightOfRowsWithIndexesChanged(finished);
    }
    setNeedsDisplay(true);
    if (opening_.empty() && openingTimer_) {
        openingTimer_->invalidate();
        openingTimer_.reset();
    }
}

}  // namespace kit
