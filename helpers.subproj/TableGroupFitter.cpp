/*
 * Clusters graphics into rows and columns, scores the combinations, and replaces the graphics on
 * their layer with a table built from the lowest-scoring one. The constructor fixes the sorted
 * graphics and a snapshot of their extents; bins, trials and grids then refer to graphics by index
 * into that order. fit() must come first: it makes a series of trials per axis and stores each
 * accepted row and column pairing, which bestFit() chooses from. A stored fit names its trials by
 * index, so it can only be turned into a table while the trials of that same fit() call are in
 * place. Nothing on the layer changes until buildTable runs.
 */
#include "helpers.subproj/TableGroupFitter.h"

#include <algorithm>
#include <cmath>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "foundation/UndoManager.h"

// ---- bins

int TableGroupFitBin::addGraphic(std::size_t graphic, double low, double high, double width) {
    // A NaN begin marks an empty bin; its first graphic sets the range.
    if (std::isnan(begin)) {
        begin = low;
        end = high;
        maxWidth = width;
        contents.push_back(graphic);
        return 1;
    }
    // Touching ends count as meeting: a range 10 to 20 takes a graphic at 20 to 30.
    if (begin > high || low > end) return 0;
    contents.push_back(graphic);
    maxWidth = std::max(maxWidth, width);
    return high > end || begin > low ? 3 : 1;
}

bool TableGroupFitBin::add(const TableGroupFitBin& other) {
    if (std::isnan(other.begin) || begin > other.end || other.begin > end) return false;
    begin = std::min(begin, other.begin);
    end = std::max(end, other.end);
    maxWidth = std::max(maxWidth, other.maxWidth);
    contents.insert(contents.end(), other.contents.begin(), other.contents.end());
    return true;
}

std::vector<double> TableGroupFitTrial::binWidths() const {
    std::vector<double> widths;
    widths.reserve(bins.size());
    for (const auto& b : bins) widths.push_back(b.maxWidth);
    return widths;
}

// ---- the fitter

TableGroupFitter::TableGroupFitter(const Graphics& graphics) {
    // Null entries are dropped here, so the indices used later need not match positions in the
    // caller's list.
    for (const auto& g : graphics)
        if (g) graphics_.push_back(g);
    auto size = [](const Graphic& g) {
        const draw::Rect r = g.geometricBounds().standardized();
        return r.size.width + r.size.height;
    };
    // Larger graphics come first and so open bins before smaller ones try to join. The stable sort
    // keeps the caller's order among equals, which makes the result repeatable.
    std::stable_sort(graphics_.begin(), graphics_.end(), [&](const auto& a, const auto& b) { return size(*a) > size(*b); });
    // Both extent lists are filled in the order of graphics_, so one index serves all three.
    for (const auto& g : graphics_) {
        const draw::Rect r = g->geometricBounds().standardized();
        bounds_[0].push_back({r.minY(), r.maxY()});
        bounds_[1].push_back({r.minX(), r.maxX()});
    }
}

// Sums how far each graphic must grow to the bin's widest extent, as a ratio less one. In a bin 50
// wide, a graphic of 20 adds 50 / 20 - 1 = 1.5 and one of 50 adds 0. A graphic over 100 times too
// small adds a flat 100, as does one of no extent, which also avoids dividing by zero.
double TableGroupFitter::stretchBadnessOfBin(const TableGroupFitBin& bin, int axis) const {
    double badness = 0;
    for (std::size_t i : bin.contents) {
        const Extent& x = bounds_[axis][i];
        const double e = x.end - x.begin, w = bin.maxWidth;
        if (!(e > 0)) badness += w > 0 ? 100 : 0;
        else badness += w > e * 100 ? 100 : w / e - 1;
    }
    return badness;
}

// Sums the distances of the graphics' middles from their median, and stores the median in the bin
// for trial() to read. Middles 10, 14 and 30 give the median 14 and a badness of 4 + 0 + 16 = 20.
// With an even count the upper of the two central middles is taken.
double TableGroupFitter::slideBadnessOfBin(TableGroupFitBin& bin, int axis) const {
    std::vector<double> middles;
    for (std::size_t i : bin.contents) middles.push_back((bounds_[axis][i].begin + bounds_[axis][i].end) * 0.5);
    // A bin of one graphic sits at its middle (read by the overlap penalty).
    if (middles.size() == 1) bin.slidToPosition = middles.front();
    if (middles.size() < 2) return 0;
    std::sort(middles.begin(), middles.end());
    const double median = middles[middles.size() / 2];
    double badness = 0;
    for (double m : middles) badness += std::fabs(m - median);
    bin.slidToPosition = median;
    return badness;
}

// Puts each graphic into the first bin that takes it, or into a new one, so every graphic ends in
// exactly one bin. maxDepth is only ever raised, so the caller must start it at 0.
std::vector<TableGroupFitBin> TableGroupFitter::binsOnAxis(int axis, double inset, std::size_t& maxDepth) const {
    std::vector<TableGroupFitBin> bins;
    for (std::size_t i = 0; i < graphics_.size(); ++i) {
        const Extent& x = bounds_[axis][i];
        const double e = x.end - x.begin;
        double low = (x.begin + x.end) * 0.5, high = low;
        // The inset shortens a graphic's range from both ends, and one too small for that shrinks
        // to its middle. At inset 15, an extent of 0 to 40 becomes 15 to 25, while 0 to 20 becomes
        // the point 10. A negative inset widens the range instead, which lets separate graphics
        // meet.
        if (e > 2 * inset) {
            low = x.begin + inset;
            high = x.end - inset;
        }
        std::size_t at = bins.size();
        int result = 0;
        for (std::size_t b = 0; b < bins.size() && !result; ++b)
            if ((result = bins[b].addGraphic(i, low, high, e))) at = b;
        if (!result) {
            bins.emplace_back();
            result = bins.back().addGraphic(i, low, high, e);
        }
        maxDepth = std::max(maxDepth, bins[at].count());
        if (result == 3)
            for (std::size_t k = at + 1; k < bins.size();) {
                if (bins[at].add(bins[k])) {
                    bins.erase(bins.begin() + long(k));
                    maxDepth = std::max(maxDepth, bins[at].count());
                } else {
                    ++k;
                }
            }
    }
    // trial() compares neighbouring bins, and bin order becomes the row or column order of the
    // table, so the bins must run by position.
    std::stable_sort(bins.begin(), bins.end(), [](const auto& a, const auto& b) { return a.begin < b.begin; });
    for (auto it = bins.rbegin(); it != bins.rend(); ++it) {
        it->stretchBadness = stretchBadnessOfBin(*it, axis);
        it->slideBadness = slideBadnessOfBin(*it, axis);
    }
    return bins;
}

TableGroupFitTrial TableGroupFitter::trial(int axis, double inset) const {
    TableGroupFitTrial t;
    t.minInset = t.maxInset = inset;
    t.bins = binsOnAxis(axis, inset, t.maxDepth);
    // With fewer than two bins there is no gap left to close. The badness totals stay 0 in that
    // case.
    if (t.bins.size() < 2) {
        t.minInset = -std::numeric_limits<double>::infinity();
        return t;
    }
    for (const auto& b : t.bins) {
        t.stretchBadness += b.stretchBadness;
        t.slideBadness += b.slideBadness;
    }
    double closest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 1; i < t.bins.size(); ++i) {
        const auto &a = t.bins[i - 1], &b = t.bins[i];
        // Measures the space between neighbours once each bin is as wide as its widest graphic and
        // centred on its median. With a at 10 and 12 wide, and b at 20 and 16 wide, the gap is 12
        // - 16 = -4; if they hold three graphics together, the penalty is 3 * 2 = 6.
        const double gap = (b.slidToPosition - b.maxWidth * 0.5) - (a.slidToPosition + a.maxWidth * 0.5);
        if (gap < 0) t.slideBadness += double(a.count() + b.count()) * (-gap * 0.5);
        closest = std::min(closest, b.begin - a.end);
    }
    // Lowering the inset moves both facing ends, so half the smallest gap is enough to make those
    // ranges touch.
    if (closest > 0) t.minInset = inset - closest * 0.5;
    return t;
}

std::vector<TableGroupFitTrial> TableGroupFitter::trialsOnAxis(int axis) const {
    std::vector<TableGroupFitTrial> trials;
    // Starting at half the largest extent reduces every graphic to its middle, so the first trial
    // only joins graphics whose middles coincide.
    double inset = 0;
    for (const Extent& x : bounds_[axis]) inset = std::max(inset, (x.end - x.begin) * 0.5);
    // Each trial brings the two closest bins together, so a trial of one bin
    // comes within one trial per graphic; the bound guards against the rest.
    const std::size_t most = graphics_.size() * 4 + 8;
    while (trials.size() < most) {
        trials.push_back(trial(axis, inset));
        const TableGroupFitTrial& t = trials.back();
        if (t.binCount() < 2) break;
        // Steps slightly past the touching point. Extents 0 to 20 and 20 to 40 start at inset 10
        // with middles 20 apart, so minInset is 0 and the next inset, about -0.01, makes them
        // overlap.
        double next = t.minInset - 0.009999999776482582;
        // At very large coordinates the small step can be lost in rounding; the next lower double
        // still makes the inset fall.
        if (next == t.minInset) next = std::nextafter(t.minInset, -std::numeric_limits<double>::infinity());
        inset = next;
    }
    return trials;
}

bool TableGroupFitter::fitWithTrials(std::size_t r, std::size_t c) {
    const TableGroupFitTrial& rows = trials_[0][r];
    const TableGroupFitTrial& columns = trials_[1][c];
    const double stretch = rows.stretchBadness + columns.stretchBadness;
    const double slide = rows.slideBadness + columns.slideBadness;
    // A pairing is dropped here only when it is worse on both measures than the least values
    // accepted so far; a tie on either goes on.
    if (stretch > leastStretchBadnessSoFar_ && slide > leastSlideBadnessSoFar_) return false;
    std::vector<std::size_t> columnOf(graphics_.size(), 0);
    for (std::size_t b = 0; b < columns.bins.size(); ++b)
        for (std::size_t g : columns.bins[b].contents) columnOf[g] = b;
    // In an accepted fit this equals the number of row bins: a column holding more graphics than
    // there are rows must put two in one cell, which is refused below. The same holds for the
    // columns.
    const std::size_t rowCount = std::max(rows.binCount(), columns.maxDepth);
    const std::size_t stride = std::max(columns.binCount(), rows.maxDepth);
    std::vector<std::int64_t> grid(rowCount * stride, TableGroupFit::Empty);
    for (std::size_t rb = 0; rb < rows.bins.size(); ++rb)
        for (std::size_t g : rows.bins[rb].contents) {
            std::int64_t& cell = grid[rb * stride + columnOf[g]];
            // Two graphics in one cell refuse the pairing before the least values are updated, so
            // it cannot affect later pairings.
            if (cell != TableGroupFit::Empty) return false;
            cell = std::int64_t(g);
        }
    fits_.push_back({r, c, rowCount, stride, stretch, slide, std::move(grid)});
    leastStretchBadnessSoFar_ = std::min(leastStretchBadnessSoFar_, stretch);
    leastSlideBadnessSoFar_ = std::min(leastSlideBadnessSoFar_, slide);
    return true;
}

bool TableGroupFitter::fit() {
    trials_[0] = trialsOnAxis(0);
    trials_[1] = trialsOnAxis(1);
    fits_.clear();
    leastStretchBadnessSoFar_ = leastSlideBadnessSoFar_ = std::numeric_limits<double>::max();
    // Pairings with fewer cells than graphics are skipped, since two graphics would have to share
    // a cell.
    for (std::size_t r = 0; r < trials_[0].size(); ++r)
        for (std::size_t c = 0; c < trials_[1].size(); ++c)
            if (trials_[0][r].binCount() * trials_[1][c].binCount() >= graphics_.size()) fitWithTrials(r, c);
    return !fits_.empty();
}

// The pointer refers into fits_, so the next fit() invalidates it.
const TableGroupFit* TableGroupFitter::bestFit() const {
    const TableGroupFit* best = nullptr;
    for (const auto& f : fits_)
        if (!best || f.stretchBadness + f.slideBadness < best->stretchBadness + best->slideBadness) best = &f;
    return best;
}

std::shared_ptr<TableGroup> TableGroupFitter::bestFitWithUndoManager(fnd::UndoManager* undoManager) {
    const TableGroupFit* best = bestFit();
    return best ? makeTableWithFit(*best, undoManager) : nullptr;
}

namespace {

// The cells (row by row) as a table in the place of the front-most of the
// given graphics on their layer, each cell resized to its place first.
std::shared_ptr<TableGroup> buildTable(const TableGroupFitter::Graphics& placed, std::vector<std::shared_ptr<Graphic>> cells,
                                       int rows, const std::vector<double>& heights, int columns,
                                       const std::vector<double>& widths, fnd::UndoManager* um) {
    // placed must not be empty. All its graphics must lie directly on one layer, not inside
    // another owner; otherwise the answer is null with nothing changed.
    ZDLayer* layer = placed.front()->layer();
    if (!layer) return nullptr;
    for (const auto& g : placed)
        if (g->layer() != layer || g->owner() != static_cast<GraphicOwner*>(layer)) return nullptr;
    draw::Point origin{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    long front = -1;
    for (const auto& g : placed) {
        const draw::Rect r = g->geometricBounds().standardized();
        origin = {std::min(origin.x, r.minX()), std::min(origin.y, r.minY())};
        long at = layer->indexOfGraphic(g.get());
        // The lowest index found is the front-most; a negative index is passed over once a valid
        // one is known.
        if (front < 0 || (at >= 0 && at < front)) front = at;
    }
    double y = origin.y, totalWidth = 0, totalHeight = 0;
    for (double w : widths) totalWidth += w;
    for (double h : heights) totalHeight += h;
    // Each graphic takes its cell's place and size with undo (the table does it again without).
    for (int r = 0; r < rows; ++r) {
        double x = origin.x;
        for (int c = 0; c < columns; ++c) {
            const auto& g = cells[std::size_t(r * columns + c)];
            const draw::Rect to{x, y, widths[std::size_t(c)], heights[std::size_t(r)]};
            // Cells on no layer, such as blank fillers, and graphics already in place record no
            // change.
            if (g->layer() && !(g->geometricBounds() == to)) g->setBounds(to, um);
            x += widths[std::size_t(c)];
        }
        y += heights[std::size_t(r)];
    }
    for (const auto& g : placed) layer->takeOutGraphic(*g, um);
    auto table = TableGroup::tableWithGraphics(cells, {origin.x, origin.y, totalWidth, totalHeight}, rows, heights,
                                               columns, widths);
    if (!table) return nullptr;
    // Adopted again with undo, so that redoing gives the table its cells back.
    auto members = table->graphics();
    // members is a copy, so it survives emptying the table.
    table->setGraphics({}, nullptr);
    table->setGraphics(members, um);
    table->setGrid(rows, columns);
    // The index was taken before the removals but still holds, as no removed graphic lay in front
    // of it. For graphics at 2, 5 and 7 the table goes in at 2.
    layer->insertGraphic(table, std::size_t(std::max(front, 0L)), um);
    return table;
}

}  // namespace

std::shared_ptr<TableGroup> TableGroupFitter::makeTableWithFit(const TableGroupFit& fit, fnd::UndoManager* um) {
    // Without graphics, fit() still accepts an empty grid, so this case can be reached.
    if (graphics_.empty()) return nullptr;
    const auto& rowTrial = trials_[0][fit.rowTrial];
    const auto& columnTrial = trials_[1][fit.columnTrial];
    const int rows = int(fit.rows), columns = int(fit.columns);
    std::vector<double> heights = rowTrial.binWidths(), widths = columnTrial.binWidths();
    heights.resize(fit.rows, heights.empty() ? 18 : heights.back());
    widths.resize(fit.columns, widths.empty() ? 18 : widths.back());
    // An empty cell gets a blank copy of a graphic of its row.
    std::vector<std::shared_ptr<Graphic>> cells(fit.rows * fit.columns);
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (fit.assignments[i] != TableGroupFit::Empty) cells[i] = graphics_[std::size_t(fit.assignments[i])];
    // Runs left to right, so a filler may itself be copied: in a row of empty, A, empty, the first
    // cell copies A and the third copies that filler.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (cells[i]) continue;
        std::shared_ptr<Graphic> like;
        const std::size_t row = i / fit.columns;
        for (std::size_t c = 0; c < fit.columns && !like; ++c) like = cells[row * fit.columns + c];
        // For a row with no graphic at all, the largest graphic serves as the model.
        if (!like) like = graphics_.front();
        cells[i] = like->copy();
        if (!cells[i]) return nullptr;
        if (TextArea* text = cells[i]->textArea()) text->setTextContents("", nullptr);
        cells[i]->setNotes(std::nullopt, nullptr);
    }
    // Only the original graphics are passed as placed, because the fillers are not on the layer
    // and need no taking out.
    return buildTable(graphics_, std::move(cells), rows, heights, columns, widths, um);
}

std::shared_ptr<TableGroup> TableGroupFitter::tableWithGraphic(const std::shared_ptr<Graphic>& graphic,
                                                               fnd::UndoManager* um) {
    if (!graphic) return nullptr;
    // The standardized size gives the row height and column width, so neither is negative.
    const draw::Rect r = graphic->geometricBounds().standardized();
    return buildTable({graphic}, {graphic}, 1, {r.size.height}, 1, {r.size.width}, um);
}
