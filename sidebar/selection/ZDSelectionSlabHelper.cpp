/*
 * Sorts graphics into bins of like graphics and keeps the bins current as graphics and selections
 * change. An update edits a draft list, working_, publishes it as selectionBins_ at its end and
 * then tells the delegate. A full rebuild feeds the graphics through insertGraphic; a small update
 * groups the reported graphics by bin, takes out those that no longer fit, merges bins that became
 * alike and places the leftovers again. The three unique counters mark the bounds of the runs in
 * the draft, so whoever adds or drops a bin must adjust the matching counter.
 */
#include "sidebar/selection/ZDSelectionSlabHelper.h"

#include <algorithm>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ImageFill.h"
#include "DravelShapes/LineEnd.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "ZorvFoundation/ZFPreference.h"

// ---- similarity ------------------------------------------------------------------

namespace {

bool sameElement(const std::shared_ptr<const StyleElement>& a, const std::shared_ptr<const StyleElement>& b) {
    return stylesEqual(a, b);
}

// The stroke without what the line-type and line-end aspects decide.
std::shared_ptr<const StyleElement> bareStroke(const std::shared_ptr<const StrokeStyleElement>& s) {
    if (!s) return nullptr;
    // Two lines that differ just in an arrowhead compare equal here, so Stroke alone keeps them
    // together and LineEnds is what parts them.
    return s->styleWithLineType(0)->styleWithHeadArrow(nullptr)->styleWithTailArrow(nullptr);
}

// A missing end and an end of type 0 give the same answer, so the two count as alike.
int endType(const std::shared_ptr<const LineEnd>& end) { return end ? end->type() : 0; }

bool isLine(const Graphic& g) { return dynamic_cast<const LineGraphic*>(&g) != nullptr; }
bool isShape(const Graphic& g) { return dynamic_cast<const ShapedGraphic*>(&g) != nullptr; }
// The layer must not be null; the callers test that first.
bool isLayerVisibleAndUnlocked(const ZDLayer* layer) { return layer->isVisible() && !layer->isLocked(); }

}  // namespace

// Goes through the aspects one by one and stops at the first difference. With filter 3 (Fill and
// Stroke), two shapes of equal fill and stroke match even if their shadows differ; with filter 0
// the class name alone decides.
bool ZDGraphicIsSimilar(const Graphic& sample, const Graphic& graphic, long filter) {
    using namespace ZDSelectionFilter;
    // The static casts further down rest on this match: once sample is known to be a line or a
    // shape, graphic is cast to the same type without a test of its own.
    if (std::string_view(sample.className()) != graphic.className()) return false;
    auto* sa = dynamic_cast<const SolidGraphic*>(&sample);
    auto* sb = dynamic_cast<const SolidGraphic*>(&graphic);
    // One call decides for Fill, Stroke and Shadow together. With Shape alone (32), two groups of
    // the same class match without any look at their styles.
    if (!sa && !isLine(sample)) {
        // Groups, tables and the like: their own styles only.
        if (filter & (Fill | Stroke | Shadow)) return sample.isSimilarToGraphic(graphic, true);
        return true;
    }
    if ((filter & Fill) && !sameElement(sample.fillStyle(), graphic.fillStyle())) return false;
    if ((filter & Shadow) && !sameElement(sample.shadowStyle(), graphic.shadowStyle())) return false;
    if ((filter & Stroke) && !sameElement(bareStroke(sample.strokeStyle()), bareStroke(graphic.strokeStyle())))
        return false;
    auto strokeA = sample.strokeStyle(), strokeB = graphic.strokeStyle();
    if ((filter & LineType) && isLine(sample) &&
        static_cast<const LineGraphic&>(sample).lineType() != static_cast<const LineGraphic&>(graphic).lineType())
        return false;
    if ((filter & LineEnds) && isLine(sample)) {
        // No stroke and no arrow both give 0. Heads are compared with heads and tails with tails,
        // so a line with an arrow at its head does not match one with the same arrow at its tail.
        const int ha = strokeA ? endType(strokeA->headArrow()) : 0, hb = strokeB ? endType(strokeB->headArrow()) : 0;
        const int ta = strokeA ? endType(strokeA->tailArrow()) : 0, tb = strokeB ? endType(strokeB->tailArrow()) : 0;
        if (ha != hb || ta != tb) return false;
    }
    if (sa && sb) {
        if ((filter & Font) && !sameElement(sa->fontStyle(), sb->fontStyle())) return false;
        if (filter & Image) {
            auto ia = sa->imageFill(), ib = sb->imageFill();
            // An image against none is a difference, none against none is not. Past this line ib
            // is set whenever ia is, which the dereference below needs.
            if ((ia == nullptr) != (ib == nullptr)) return false;
            if (ia && !ia->isEqualToImageFill(*ib)) return false;
        }
        if ((filter & Text) && !sameElement(sa->textPositionStyle(), sb->textPositionStyle())) return false;
        if ((filter & ZDSelectionFilter::Shape) && isShape(sample)) {
            auto& a = static_cast<const ShapedGraphic&>(sample);
            auto& b = static_cast<const ShapedGraphic&>(graphic);
            if (a.shape() != b.shape()) return false;
        }
    }
    return true;
}

// ---- ZDSelectionSlabBin --------------------------------------------------------------

Graphic* ZDSelectionSlabBin::sampleGraphic() { return sharedSampleGraphic().get(); }

// The choice is stored, so it holds until that member leaves. removeGraphic merely clears sample_,
// and the next call here takes the front member.
std::shared_ptr<Graphic> ZDSelectionSlabBin::sharedSampleGraphic() {
    if (!sample_ && !graphics_.empty()) sample_ = graphics_.front();
    return sample_;
}

void ZDSelectionSlabBin::addGraphic(const std::shared_ptr<Graphic>& graphic, bool selected) {
    if (!graphic) return;
    // The set answers membership and the vector keeps the order, so the two must change together.
    if (members_.insert(graphic.get()).second) graphics_.push_back(graphic);
    if (!sample_) sample_ = graphic;
    if (selected) ++selectionCount_;
}

void ZDSelectionSlabBin::removeGraphic(const Graphic* graphic, bool selected) {
    // The test on erase also guards the search below: for a graphic that is no member, find_if
    // would yield end(), which must not be erased.
    if (members_.erase(graphic)) {
        graphics_.erase(std::find_if(graphics_.begin(), graphics_.end(),
                                     [&](const std::shared_ptr<Graphic>& g) { return g.get() == graphic; }));
    }
    // The count never wraps below zero when callers disagree about it.
    if (selected && selectionCount_ > 0) --selectionCount_;
    if (sample_.get() == graphic) sample_.reset();
}

void ZDSelectionSlabBin::removeAllGraphics() {
    selectionCount_ = 0;
    sample_.reset();
    graphics_.clear();
    members_.clear();
}

void ZDSelectionSlabBin::setGraphics(std::vector<std::shared_ptr<Graphic>> graphics) {
    graphics_.clear();
    members_.clear();
    for (auto& g : graphics)
        if (g && members_.insert(g.get()).second) graphics_.push_back(g);
    selectionCount_ = 0;
}

// ---- ZDSelectionSlabHelper ----------------------------------------------------------

ZDSelectionSlabHelper::ZDSelectionSlabHelper() = default;

long ZDSelectionSlabHelper::readFilter() const {
    // A provider takes precedence over the shared preference, which is then not read at all.
    if (filterProvider_) return filterProvider_();
    return static_cast<long>(
        ZFPreferenceWrapper::sharedPreferenceWrapper().preferenceForKey(SelectionFilterPreferenceKey)->integerValue());
}

// Of two selections for the same model the later one stays. The old map goes first, so canvases no
// longer covered lose their entry and their graphics count as unselected.
void ZDSelectionSlabHelper::setSelections(const std::vector<std::shared_ptr<ZDSelection>>& selections) {
    selectionsByModel_.clear();
    for (auto& s : selections)
        if (s) selectionsByModel_[s->model()] = s;
}

bool ZDSelectionSlabHelper::isGraphicSelected(const Graphic* graphic) const {
    ZDModel* model = graphic ? graphic->model() : nullptr;
    if (!model) return false;
    if (!model->isMasterModel()) {
        auto it = selectionsByModel_.find(model);
        return it != selectionsByModel_.end() && it->second->graphicIsSelected(graphic);
    }
    // A master canvas has its graphics shown by the canvases that depend on it. The first of these
    // with a stored selection settles the answer, even when that answer is false.
    for (ZDModel* dependent : model->dependentModels()) {
        auto it = selectionsByModel_.find(dependent);
        if (it != selectionsByModel_.end()) return it->second->graphicIsSelected(graphic);
    }
    return false;
}

// Finds the run a graphic belongs to: start receives the index of its first bin, and the result
// points at the run's own counter so that callers can change it. With 3 shape bins and 2 line
// bins, shapes start at 0, lines at 3 and the rest at 5.
std::uint64_t* ZDSelectionSlabHelper::cellRange(const Graphic& graphic, std::size_t& start) {
    if (isShape(graphic)) {
        start = 0;
        return &uniqueShapes_;
    }
    if (isLine(graphic)) {
        start = uniqueShapes_;
        return &uniqueLines_;
    }
    start = uniqueShapes_ + uniqueLines_;
    return &uniqueGroups_;
}

// Puts the graphic into the first bin whose sample is like it, or makes a new bin for it. Answers
// true just when a bin was made; a graphic on a hidden or locked layer is left out and gives
// false.
bool ZDSelectionSlabHelper::insertGraphic(const std::shared_ptr<Graphic>& graphic, long filter) {
    if (ZDLayer* layer = graphic->layer(); layer && !isLayerVisibleAndUnlocked(layer)) return false;
    std::size_t start = 0;
    std::uint64_t* count = cellRange(*graphic, start);
    // A new bin goes to the end of its run. With 3 shape bins and 2 line bins, a new shape bin
    // lands at index 3, ahead of the lines, and the line run moves on by one once the shape
    // counter is raised.
    const std::size_t at = std::min(working_.size(), start + *count);
    const bool selected = isGraphicSelected(graphic.get());
    for (auto& bin : working_) {
        Graphic* sample = bin->isEmpty() ? nullptr : bin->sampleGraphic();
        if (sample && ZDGraphicIsSimilar(*sample, *graphic, filter)) {
            bin->addGraphic(graphic, selected);
            return false;
        }
    }
    auto bin = std::make_shared<ZDSelectionSlabBin>();
    bin->addGraphic(graphic, selected);
    working_.insert(working_.begin() + static_cast<std::ptrdiff_t>(at), bin);
    ++*count;
    addedBins_.push_back(bin);
    return true;
}

void ZDSelectionSlabHelper::bigUpdate(const std::vector<std::shared_ptr<Graphic>>& graphics,
                                      const std::vector<std::shared_ptr<ZDSelection>>& selections) {
    if (updateUnderWay_) return;
    // Set before the filter is read, because the provider may call back into the helper: a nested
    // update then returns at once, and a nested clear() asks for cancellation.
    updateUnderWay_ = true;
    addedBins_.clear();
    removedBins_.clear();
    uniqueShapes_ = uniqueLines_ = uniqueGroups_ = 0;
    setSelections(selections);
    const long filter = readFilter();
    // Reports still waiting are covered by the full rebuild, so they are dropped along with both
    // flags.
    changedGraphics_.clear();
    changedSet_.clear();
    hasChangedInABigWay_ = false;
    selectionChanged_ = false;
    working_.clear();
    hasWorking_ = true;
    lastGraphics_.clear();
    // Takes in each graphic given, also those insertGraphic turns away for their layer, so a later
    // change to one of them is still recognised by graphicsChange.
    for (auto& g : graphics)
        if (g) lastGraphics_[g.get()] = g;
    for (auto& g : graphics) {
        if (cancelUpdate_) break;
        if (g) insertGraphic(g, filter);
    }
    finishBigUpdate();
}

// Ends a rebuild either way. A cancelled one throws the draft away, leaves selectionBins_ alone
// and does not call the delegate. The flags are reset before the delegate is called, so an update
// it starts is not refused.
void ZDSelectionSlabHelper::finishBigUpdate() {
    const bool cancelled = cancelUpdate_;
    cancelUpdate_ = false;
    updateUnderWay_ = false;
    if (cancelled) {
        working_.clear();
        hasWorking_ = false;
        return;
    }
    selectionBins_ = std::move(working_);
    working_.clear();
    hasWorking_ = false;
    if (delegate_) delegate_->selectedBinsReload();
}

// Finds the bin that holds a changed graphic, looking just in the run for its kind. Without one,
// the graphic goes on homeless if it stands outside a group on a visible, unlocked layer, and
// otherwise on deleted. A canvas background goes on neither list.
std::shared_ptr<ZDSelectionSlabBin> ZDSelectionSlabHelper::updatableBin(
    const std::shared_ptr<Graphic>& graphic, std::vector<std::shared_ptr<Graphic>>& homeless,
    std::vector<std::shared_ptr<Graphic>>& deleted) {
    if (graphic->isCanvasBackgroundGraphic()) return nullptr;
    std::size_t start = 0;
    const std::uint64_t count = *cellRange(*graphic, start);
    for (std::size_t i = start; i < start + count && i < working_.size(); ++i)
        if (working_[i]->containsGraphic(graphic.get())) return working_[i];
    ZDLayer* layer = graphic->layer();
    if (!graphic->group() && layer && isLayerVisibleAndUnlocked(layer))
        homeless.push_back(graphic);
    else
        deleted.push_back(graphic);
    return nullptr;
}

// Settles the changed members of one bin. Those now grouped or off a usable layer leave as
// deleted, those unlike the comparison graphic leave as homeless, and a bin left empty is dropped.
// Answers whether it was dropped.
bool ZDSelectionSlabHelper::updateGraphics(const std::vector<std::shared_ptr<Graphic>>& changed,
                                           const std::shared_ptr<ZDSelectionSlabBin>& bin,
                                           std::vector<std::shared_ptr<Graphic>>& homeless,
                                           std::vector<std::shared_ptr<Graphic>>& deleted, long filter) {
    std::unordered_set<const Graphic*> changedSet;
    for (auto& g : changed) changedSet.insert(g.get());
    // A member that did not change to compare with: the sample when it is one.
    std::shared_ptr<Graphic> reference;
    // An unchanged member still shows what the bin stood for. With members A, B, C and sample A, a
    // change to B is judged against A, and a change to A against B. If all three changed there is
    // no such member.
    if (changedSet.size() < bin->count()) {
        auto sample = bin->sharedSampleGraphic();
        if (sample && !changedSet.count(sample.get())) {
            reference = sample;
        } else {
            for (auto& g : bin->graphics())
                if (!changedSet.count(g.get())) {
                    reference = g;
                    break;
                }
        }
    }
    // When every member changed, the bin as a whole may now look like another one, so it is queued
    // for a merger check.
    if (!reference) possibleCellMergers_.push_back(bin);

    std::vector<std::shared_ptr<Graphic>> kept;
    for (auto& g : changed) {
        ZDLayer* layer = g->layer();
        if (g->group() || !layer || !isLayerVisibleAndUnlocked(layer)) {
            // Deleted members leave before the comparison below is chosen, so a fallback sample is
            // one that stays on the canvas.
            bin->removeGraphic(g.get(), isGraphicSelected(g.get()));
            deleted.push_back(g);
        } else {
            kept.push_back(g);
        }
    }
    if (!kept.empty()) {
        std::shared_ptr<Graphic> comparison = reference ? reference : bin->sharedSampleGraphic();
        for (auto& g : kept) {
            if (comparison && ZDGraphicIsSimilar(*comparison, *g, filter)) continue;
            bin->removeGraphic(g.get(), isGraphicSelected(g.get()));
            homeless.push_back(g);
        }
    }
    if (!bin->isEmpty()) return false;
    auto it = std::find(working_.begin(), working_.end(), bin);
    if (it == working_.end()) return false;
    const std::size_t index = static_cast<std::size_t>(it - working_.begin());
    // The index tells the run, so it has to be read before the erase. With 3 shape bins and 2 line
    // bins, index 3 is not below 3 but is below 5: a line bin.
    std::uint64_t& count = index < uniqueShapes_                  ? uniqueShapes_
                           : index < uniqueShapes_ + uniqueLines_ ? uniqueLines_
                                                                  : uniqueGroups_;
    if (count > 0) --count;
    removedBins_.push_back(bin);
    working_.erase(it);
    return true;
}

void ZDSelectionSlabHelper::dropFromWorking(const std::shared_ptr<ZDSelectionSlabBin>& bin) {
    auto it = std::find(working_.begin(), working_.end(), bin);
    if (it != working_.end()) working_.erase(it);
}

// Moves the members of bin into the first other bin of its run with a like sample. The other bin
// keeps its place in the list; bin is emptied, reported as removed and taken off the run's
// counter.
bool ZDSelectionSlabHelper::checkCellForMerger(const std::shared_ptr<ZDSelectionSlabBin>& bin, long filter) {
    std::shared_ptr<Graphic> sample = bin->sharedSampleGraphic();
    if (!sample) return false;
    std::size_t start = 0;
    std::uint64_t* count = cellRange(*sample, start);
    for (std::size_t i = start; i < start + *count && i < working_.size(); ++i) {
        auto other = working_[i];
        if (other == bin) continue;
        Graphic* otherSample = other->sampleGraphic();
        if (!otherSample || !ZDGraphicIsSimilar(*otherSample, *sample, filter)) continue;
        // Summed before bin is emptied, which sets its count to 0. The members are added as
        // unselected so that nothing is counted twice: counts of 2 and 1 end as 3.
        const std::uint64_t sum = other->selectionCount() + bin->selectionCount();
        for (auto& g : bin->graphics()) other->addGraphic(g, false);
        other->setSelectionCount(sum);
        bin->removeAllGraphics();
        removedBins_.push_back(bin);
        dropFromWorking(bin);
        if (*count > 0) --*count;
        return true;
    }
    return false;
}

void ZDSelectionSlabHelper::recalculateSelection() {
    // With a single selection it can be asked directly, without finding each graphic's canvas
    // first.
    if (selectionsByModel_.size() == 1) {
        const ZDSelection& only = *selectionsByModel_.begin()->second;
        for (auto& bin : working_) {
            std::uint64_t n = 0;
            for (auto& g : bin->graphics()) n += only.graphicIsSelected(g.get()) ? 1 : 0;
            bin->setSelectionCount(n);
        }
        return;
    }
    for (auto& bin : working_) {
        std::uint64_t n = 0;
        for (auto& g : bin->graphics()) n += isGraphicSelected(g.get()) ? 1 : 0;
        bin->setSelectionCount(n);
    }
}

void ZDSelectionSlabHelper::littleUpdate(const std::vector<std::shared_ptr<ZDSelection>>& selections) {
    if (updateUnderWay_) return;
    addedBins_.clear();
    removedBins_.clear();
    setSelections(selections);
    // Copies the list but not the bins: the draft shares them with selectionBins_, so they are
    // changed in place.
    working_ = selectionBins_;
    hasWorking_ = true;
    if (!changedGraphics_.empty()) {
        const long filter = readFilter();
        std::vector<std::pair<std::shared_ptr<ZDSelectionSlabBin>, std::vector<std::shared_ptr<Graphic>>>> byBin;
        std::vector<std::shared_ptr<Graphic>> homeless, deleted;
        // Newly added graphics become known here. Deleted ones are forgotten again further down,
        // so that one brought back later passes graphicsAdded.
        for (auto& g : changedGraphics_) lastGraphics_[g.get()] = g;
        std::shared_ptr<ZDSelectionSlabBin> last;
        // First pass: sort the changed graphics by bin without moving any. updateGraphics needs
        // the full set of a bin's changed members to tell which member did not change. Trying the
        // last bin first spares a scan of the run for neighbours that share a bin.
        for (auto& g : changedGraphics_) {
            std::shared_ptr<ZDSelectionSlabBin> bin =
                last && last->containsGraphic(g.get()) ? last : updatableBin(g, homeless, deleted);
            if (!bin) continue;
            last = bin;
            auto it = std::find_if(byBin.begin(), byBin.end(), [&](auto& e) { return e.first == bin; });
            if (it == byBin.end()) {
                byBin.push_back({bin, {}});
                it = byBin.end() - 1;
            }
            it->second.push_back(g);
        }
        for (auto& [bin, changed] : byBin) updateGraphics(changed, bin, homeless, deleted, filter);
        for (auto& g : deleted) lastGraphics_.erase(g.get());
        // Homeless graphics are placed after the mergers, once each touched bin holds just what
        // fits it; placed sooner, one could join a bin on the strength of a sample about to leave.
        auto mergers = std::move(possibleCellMergers_);
        possibleCellMergers_.clear();
        for (auto& bin : mergers)
            if (!bin->isEmpty()) checkCellForMerger(bin, filter);
        for (auto& g : homeless) insertGraphic(g, filter);
    }
    // Runs last so that the counts cover the final members. Without a selection change, the counts
    // kept by adding and removing stand.
    if (selectionChanged_) recalculateSelection();
    hasChangedInABigWay_ = false;
    selectionChanged_ = false;
    changedGraphics_.clear();
    changedSet_.clear();
    // The old list keeps the former order and number of bins, but a bin found in both lists is the
    // same object and already shows its new members.
    ZDSelectionBinList old = std::move(selectionBins_);
    selectionBins_ = std::move(working_);
    working_.clear();
    hasWorking_ = false;
    if (delegate_) delegate_->selectedBinsUpdate(selectionBins_, old, addedBins_, removedBins_);
}

bool ZDSelectionSlabHelper::graphicsChange(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    bool shares = false;
    for (auto& g : graphics)
        if (g && lastGraphics_.count(g.get())) {
            shares = true;
            break;
        }
    if (!shares) return false;
    // One known graphic is enough for the whole report to be recorded, new graphics included. The
    // set keeps a graphic reported twice from being listed twice.
    for (auto& g : graphics)
        if (g && changedSet_.insert(g.get()).second) changedGraphics_.push_back(g);
    return true;
}

bool ZDSelectionSlabHelper::graphicsAdded(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    bool any = false;
    // The insert stands last in the condition, so a graphic that is already known is not marked as
    // changed by this call.
    for (auto& g : graphics)
        if (g && !lastGraphics_.count(g.get()) && changedSet_.insert(g.get()).second) {
            changedGraphics_.push_back(g);
            any = true;
        }
    return any;
}

std::shared_ptr<Graphic> ZDSelectionSlabHelper::binnedGraphic(const void* identity) const {
    // The identity serves as a lookup key and is not dereferenced, so it may belong to a graphic
    // that no longer exists.
    auto it = lastGraphics_.find(static_cast<const Graphic*>(identity));
    return it == lastGraphics_.end() ? nullptr : it->second;
}

void ZDSelectionSlabHelper::clear() {
    // The running loop sees the flag before its next graphic, and finishBigUpdate then discards
    // the draft. The delegate is not told of a clear, so the owner has to detach its cells itself.
    if (updateUnderWay_) cancelUpdate_ = true;
    lastGraphics_.clear();
    addedBins_.clear();
    removedBins_.clear();
    selectionBins_.clear();
    uniqueShapes_ = uniqueLines_ = uniqueGroups_ = 0;
    selectionsByModel_.clear();
}
