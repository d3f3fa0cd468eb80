/*
 * Lays a data source's views out in one row and turns clicks on that row into selections.
 * reloadData rebuilds the row with one subview per item, so a subview's position is its item
 * index, which itemViewAtIndex relies on. A click runs from the row to selectItemAtIndex and on to
 * the delegate. The maker for scrubber controllers is kept here too, one for the whole process.
 */
#include "helpers.subproj/TouchBarScrubber.h"

#include <vector>

#include "kit/Event.h"

namespace {

// The row inside the scroll view: hands clicks on its items to the scrubber.
class ScrubberRow : public kit::View {
public:
    ScrubberRow(const draw::Rect& frame, TouchBarScrubber* scrubber) : kit::View(frame), scrubber_(scrubber) {}
    bool isFlipped() const override { return true; }
    void mouseDown(const kit::Event& e) override {
        const draw::Point p = convertPointFromView(e.locationInWindow, nullptr);
        const double step = TouchBarScrubber::ItemSize + TouchBarScrubber::ItemSpacing;
        // x = 45 gives index 1 at offset 14, a hit; x = 61.5 gives index 1 at offset 30.5, in the
        // gap, and is ignored. Negative x is tested first because the cast turns -0.5 into 0,
        // which would hit item 0.
        const long index = p.x < 0 ? -1 : long(p.x / step);
        if (index >= 0 && index < scrubber_->numberOfItems() && p.x - double(index) * step <= TouchBarScrubber::ItemSize)
            scrubber_->selectItemAtIndex(index);
    }

private:
    TouchBarScrubber* scrubber_;
};

}  // namespace

namespace {
TouchBarScrubberController::Maker& controllerMaker() {
    static TouchBarScrubberController::Maker maker;
    return maker;
}
}  // namespace

void TouchBarScrubberController::setMaker(Maker maker) { controllerMaker() = std::move(maker); }
const TouchBarScrubberController::Maker& TouchBarScrubberController::maker() { return controllerMaker(); }

TouchBarScrubber::TouchBarScrubber(const draw::Rect& frame) : kit::ScrollView(frame) {
    setHasHorizontalScroller(true);
    setHasVerticalScroller(false);
    setDocumentView(std::make_unique<ScrubberRow>(draw::Rect{0, 0, 0, ItemSize}, this));
}

TouchBarScrubber::~TouchBarScrubber() = default;

void TouchBarScrubber::reloadData() {
    ++reloads_;
    kit::View* row = documentView();
    std::vector<kit::View*> old;
    // Collected first, because removing a view changes the list being walked.
    for (const auto& v : row->subviews()) old.push_back(v.get());
    for (kit::View* v : old) v->removeFromSuperview();
    count_ = dataSource_ ? std::max(0L, dataSource_->numberOfItemsForScrubber(*this)) : 0;
    for (long i = 0; i < count_; ++i) {
        std::unique_ptr<kit::View> item = dataSource_->scrubberViewForItemAtIndex(*this, i);
        // A blank view stands in for a missing one, so later items keep their index.
        if (!item) item = std::make_unique<kit::View>(draw::Rect{});
        item->setFrame({double(i) * (ItemSize + ItemSpacing), 0, ItemSize, ItemSize});
        row->addSubview(std::move(item));
    }
    // No gap follows the last item: 3 items give 3 * 31 - 1 = 92, and none gives 0 instead of -1.
    row->setFrame({0, 0, count_ ? double(count_) * (ItemSize + ItemSpacing) - ItemSpacing : 0, ItemSize});
    if (selected_ >= count_) selected_ = -1;
}

kit::View* TouchBarScrubber::itemViewAtIndex(long index) const {
    kit::View* row = documentView();
    if (index < 0 || index >= long(row->subviews().size())) return nullptr;
    return row->subviews()[std::size_t(index)].get();
}

// Tells no delegate, unlike selectItemAtIndex, and an index out of range clears the selection
// instead of leaving it.
void TouchBarScrubber::setSelectedIndex(long index) { selected_ = index >= 0 && index < count_ ? index : -1; }

void TouchBarScrubber::selectItemAtIndex(long index) {
    if (index < 0 || index >= count_) return;
    selected_ = index;
    if (delegate_) delegate_->scrubberDidSelectItemAtIndex(*this, index);
}
