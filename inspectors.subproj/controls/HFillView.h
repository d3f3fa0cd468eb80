#pragma once
// HFillView: lays its subviews out in one row that fills its width. Subviews
// with a flexible left or right margin take part; those with a flexible
// width share what the fixed ones leave. Optional subviews are hidden, in
// the order given, while the row is too narrow for them. Requests to tile
// are coalesced into the next turn of the run loop; a resize tiles at once.

#include <vector>

#include "kit/View.h"

class HFillView : public kit::View {
public:
    // The margin bits of the autoresizing mask, as the platform numbers them.
    static constexpr unsigned MinXMargin = 1, MaxXMargin = 4;

    explicit HFillView(const draw::Rect& frame);
    ~HFillView() override;

    const std::vector<kit::View*>& optionalViews() const { return optional_; }
    void setOptionalSubviews(std::vector<kit::View*> views);
    // Sorts the subviews by their horizontal centres and tiles (after building).
    void awakeFromNib();
    void setNeedsTile();
    void tile();

    void resizeSubviewsWithOldSize(draw::Size oldSize) override;
    void didAddSubview(kit::View* view) override;
    void willRemoveSubview(kit::View* view) override;

private:
    std::vector<kit::View*> optional_;
    std::vector<kit::View*> rowOrder_;  // the subviews by their centres, once sorted
    bool deallocating_ = false;
    bool tileQueued_ = false;
};
