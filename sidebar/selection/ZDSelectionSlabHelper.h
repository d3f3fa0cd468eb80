#pragma once
// The bins of the sidebar's Selection view: the graphics of one or all
// canvases sorted into bins of like graphics.
//
// ZDSelectionSlabBin: one bin. Its members keep the order they were added in
// (the sample, when it has to be chosen anew, is the earliest member left).
//
// ZDSelectionSlabHelper: builds and maintains the ordered list of bins. A big
// update rebuilds every bin from a list of graphics; a little update looks
// again only at the graphics reported changed since the last update, moves
// them between bins, makes, drops and merges bins, and recounts the selected
// members when the selection changed. The list is cut into three runs: bins
// of shapes, then of lines, then of every other graphic; within a run bins
// stand in the order they were made. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class Graphic;
class ZDModel;
class ZDSelection;

// The style aspects that set graphics apart in the Selection view (the bits
// of the "SelectionFilter" preference).
namespace ZDSelectionFilter {
inline constexpr long Fill = 1;
inline constexpr long Stroke = 2;
inline constexpr long Shadow = 4;
inline constexpr long Font = 8;
inline constexpr long Image = 16;
inline constexpr long Shape = 32;
inline constexpr long LineType = 64;
inline constexpr long LineEnds = 128;
inline constexpr long Text = 256;
}  // namespace ZDSelectionFilter
inline constexpr const char* SelectionFilterPreferenceKey = "SelectionFilter";

// Whether graphic belongs in sample's bin under filter: the same kind of
// graphic, alike in every style aspect the filter names.
bool ZDGraphicIsSimilar(const Graphic& sample, const Graphic& graphic, long filter);

class ZDSelectionSlabBin {
public:
    ZDSelectionSlabBin() = default;

    // The members, in the order they were added.
    const std::vector<std::shared_ptr<Graphic>>& graphics() const { return graphics_; }
    std::size_t count() const { return graphics_.size(); }
    bool isEmpty() const { return graphics_.empty(); }
    bool containsGraphic(const Graphic* graphic) const { return members_.count(graphic) != 0; }
    // The member that stands for the bin: the first one added; when it left,
    // the earliest member left (kept from then on). Null for an empty bin.
    Graphic* sampleGraphic();
    std::shared_ptr<Graphic> sharedSampleGraphic();

    void addGraphic(const std::shared_ptr<Graphic>& graphic, bool selected);
    void removeGraphic(const Graphic* graphic, bool selected);
    void removeAllGraphics();
    // Replaces the members (count 0; the sample stays as it is).
    void setGraphics(std::vector<std::shared_ptr<Graphic>> graphics);

    std::uint64_t selectionCount() const { return selectionCount_; }
    void setSelectionCount(std::uint64_t n) { selectionCount_ = n; }

private:
    std::vector<std::shared_ptr<Graphic>> graphics_;
    std::unordered_set<const Graphic*> members_;
    std::shared_ptr<Graphic> sample_;
    std::uint64_t selectionCount_ = 0;
};

using ZDSelectionBinList = std::vector<std::shared_ptr<ZDSelectionSlabBin>>;

class ZDSelectionSlabHelperDelegate {
public:
    virtual ~ZDSelectionSlabHelperDelegate() = default;
    // After a little update: the new list, the one before, the bins made and
    // the bins dropped.
    virtual void selectedBinsUpdate(const ZDSelectionBinList& bins, const ZDSelectionBinList& old,
                                    const ZDSelectionBinList& added, const ZDSelectionBinList& removed) = 0;
    // After a big update.
    virtual void selectedBinsReload() = 0;
};

class ZDSelectionSlabHelper {
public:
    ZDSelectionSlabHelper();

    const ZDSelectionBinList& selectionBins() const { return selectionBins_; }
    // Forgets every bin; cancels a big update under way.
    void clear();
    // Records the graphics as changed when one of them was binned last time
    // (answers whether it was).
    bool graphicsChange(const std::vector<std::shared_ptr<Graphic>>& graphics);
    // Records graphics that are new to the covered canvases (added, or
    // brought back by an undo) as changed, so that the next little update
    // places them; answers whether any was recorded.
    bool graphicsAdded(const std::vector<std::shared_ptr<Graphic>>& graphics);
    // Whether the graphic was binned by the last update.
    bool wasBinned(const Graphic* graphic) const { return lastGraphics_.count(graphic) != 0; }
    // The binned graphic of an identity, null when none.
    std::shared_ptr<Graphic> binnedGraphic(const void* identity) const;

    void bigUpdate(const std::vector<std::shared_ptr<Graphic>>& graphics,
                   const std::vector<std::shared_ptr<ZDSelection>>& selections);
    void littleUpdate(const std::vector<std::shared_ptr<ZDSelection>>& selections);

    bool hasChangedInABigWay() const { return hasChangedInABigWay_; }
    void setHasChangedInABigWay(bool on) { hasChangedInABigWay_ = on; }
    bool selectionChanged() const { return selectionChanged_; }
    void setSelectionChanged(bool on) { selectionChanged_ = on; }
    bool updateUnderWay() const { return updateUnderWay_; }
    ZDSelectionSlabHelperDelegate* slabHelperDelegate() const { return delegate_; }
    void setSlabHelperDelegate(ZDSelectionSlabHelperDelegate* d) { delegate_ = d; }  // non-owning

    std::uint64_t uniqueShapes() const { return uniqueShapes_; }
    std::uint64_t uniqueLines() const { return uniqueLines_; }
    std::uint64_t uniqueGroups() const { return uniqueGroups_; }

    // Whether the graphic is selected in the selection stored for its canvas
    // (a shared layer's canvas: the first canvas showing it that has one).
    bool isGraphicSelected(const Graphic* graphic) const;
    // The filter an update reads (default: the "SelectionFilter" preference).
    // Tests give one of their own; also called during an update, which may
    // re-enter the helper.
    void setFilterProvider(std::function<long()> provider) { filterProvider_ = std::move(provider); }

private:
    void setSelections(const std::vector<std::shared_ptr<ZDSelection>>& selections);
    std::uint64_t* cellRange(const Graphic& graphic, std::size_t& start);
    bool insertGraphic(const std::shared_ptr<Graphic>& graphic, long filter);
    std::shared_ptr<ZDSelectionSlabBin> updatableBin(const std::shared_ptr<Graphic>& graphic,
                                                     std::vector<std::shared_ptr<Graphic>>& homeless,
                                                     std::vector<std::shared_ptr<Graphic>>& deleted);
    bool updateGraphics(const std::vector<std::shared_ptr<Graphic>>& changed,
                        const std::shared_ptr<ZDSelectionSlabBin>& bin, std::vector<std::shared_ptr<Graphic>>& homeless,
                        std::vector<std::shared_ptr<Graphic>>& deleted, long filter);
    bool checkCellForMerger(const std::shared_ptr<ZDSelectionSlabBin>& bin, long filter);
    void recalculateSelection();
    void finishBigUpdate();
    long readFilter() const;
    void dropFromWorking(const std::shared_ptr<ZDSelectionSlabBin>& bin);

    ZDSelectionBinList selectionBins_;
    ZDSelectionBinList working_;
    bool hasWorking_ = false;
    std::uint64_t uniqueShapes_ = 0, uniqueLines_ = 0, uniqueGroups_ = 0;
    std::unordered_map<const Graphic*, std::shared_ptr<Graphic>> lastGraphics_;
    // Changed graphics in report order (their order decides where homeless
    // graphics go, so it is kept).
    std::vector<std::shared_ptr<Graphic>> changedGraphics_;
    std::unordered_set<const Graphic*> changedSet_;
    std::vector<std::shared_ptr<ZDSelectionSlabBin>> possibleCellMergers_;
    ZDSelectionBinList addedBins_, removedBins_;
    std::unordered_map<const ZDModel*, std::shared_ptr<ZDSelection>> selectionsByModel_;
    bool cancelUpdate_ = false;
    bool updateUnderWay_ = false;
    bool hasChangedInABigWay_ = false;
    bool selectionChanged_ = false;
    ZDSelectionSlabHelperDelegate* delegate_ = nullptr;
    std::function<long()> filterProvider_;
};
