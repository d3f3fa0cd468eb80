#pragma once
// TableGroupFitter: the best table for a loose arrangement of graphics. It
// clusters the graphics' extents along each axis into bins (rows from the
// vertical extents, columns from the horizontal ones) at a series of
// insets, combines every row clustering with every column clustering that
// has room for all graphics and puts no two in one cell, scores each by how
// much graphics would be stretched and slid, and builds the table of the
// lowest score.

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

class Graphic;
class TableGroup;
namespace fnd {
class UndoManager;
}

// One row or column: its range, the widest extent along the axis, the
// median position of its graphics and their indices.
struct TableGroupFitBin {
    double begin = std::numeric_limits<double>::quiet_NaN();
    double end = std::numeric_limits<double>::quiet_NaN();
    double maxWidth = 0;
    double slidToPosition = 0;
    double slideBadness = 0;
    double stretchBadness = 0;
    std::vector<std::size_t> contents;

    // 0: not taken; 1: taken within the bin's range; 3: taken, reaching beyond it.
    int addGraphic(std::size_t graphic, double low, double high, double width);
    // Merges the other bin when the ranges meet (ends counting).
    bool add(const TableGroupFitBin& other);
    std::size_t count() const { return contents.size(); }
};

// One clustering of one axis at one inset.
struct TableGroupFitTrial {
    double minInset = 0;
    double maxInset = 0;
    std::size_t maxDepth = 0;
    std::vector<TableGroupFitBin> bins;
    double slideBadness = 0;
    double stretchBadness = 0;

    std::size_t binCount() const { return bins.size(); }
    std::vector<double> binWidths() const;
};

// An accepted combination: the grid holds graphic indices row by row (Empty for none).
struct TableGroupFit {
    static constexpr std::int64_t Empty = std::numeric_limits<std::int64_t>::max();
    std::size_t rowTrial = 0, columnTrial = 0;
    std::size_t rows = 0, columns = 0;
    double stretchBadness = 0, slideBadness = 0;
    std::vector<std::int64_t> assignments;
};

class TableGroupFitter {
public:
    using Graphics = std::vector<std::shared_ptr<Graphic>>;

    // The graphics sorted by decreasing width + height, their extents taken now.
    explicit TableGroupFitter(const Graphics& graphics);

    // Builds the trials of both axes and the accepted fits; whether any was accepted.
    bool fit();
    // The table of the lowest stretch + slide badness (the first on ties),
    // in the place of the front-most graphic on its layer; none without fits.
    std::shared_ptr<TableGroup> bestFitWithUndoManager(fnd::UndoManager* undoManager);
    std::shared_ptr<TableGroup> makeTableWithFit(const TableGroupFit& fit, fnd::UndoManager* undoManager);

    // axis 0 vertical (rows), 1 horizontal (columns).
    std::vector<TableGroupFitBin> binsOnAxis(int axis, double inset, std::size_t& maxDepth) const;
    std::vector<TableGroupFitTrial> trialsOnAxis(int axis) const;
    TableGroupFitTrial trial(int axis, double inset) const;
    double stretchBadnessOfBin(const TableGroupFitBin& bin, int axis) const;
    double slideBadnessOfBin(TableGroupFitBin& bin, int axis) const;

    const Graphics& graphics() const { return graphics_; }
    const std::vector<TableGroupFitTrial>& axisTrials(int axis) const { return trials_[axis ? 1 : 0]; }
    const std::vector<TableGroupFit>& fits() const { return fits_; }
    const TableGroupFit* bestFit() const;

    // A one-cell table of the graphic in its place.
    static std::shared_ptr<TableGroup> tableWithGraphic(const std::shared_ptr<Graphic>& graphic,
                                                        fnd::UndoManager* undoManager);

private:
    struct Extent {
        double begin, end;
    };
    bool fitWithTrials(std::size_t rowTrial, std::size_t columnTrial);

    Graphics graphics_;
    std::vector<Extent> bounds_[2];
    std::vector<TableGroupFitTrial> trials_[2];
    std::vector<TableGroupFit> fits_;
    double leastStretchBadnessSoFar_ = std::numeric_limits<double>::max();
    double leastSlideBadnessSoFar_ = std::numeric_limits<double>::max();
};
