#include "kit/StackView.h"

#include <algorithm>

#include "kit/ListWalk.h"

namespace kit {

namespace {

// One pass over the arranged views as they stood when it began.
void layoutPass(StackView& stack) {
    const bool detachesHidden = stack.detachesHiddenViews();
    const StackViewAlignment alignment = stack.alignment();
    const EdgeInsets insets = stack.edgeInsets();
    const double spacing = stack.spacing();
    // Flipped: y grows downwards, so a vertical stack runs from the top.
    const draw::Rect b = stack.bounds();
    bool horizontal = stack.orientation() == UserInterfaceLayoutOrientation::Horizontal;
    double pos = horizontal ? b.minX() + insets.left : b.minY() + insets.top;
    double acrossStart = horizontal ? b.minY() + insets.top : b.minX() + insets.left;
    double acrossLength = std::max(0.0, horizontal ? b.size.height - insets.top - insets.bottom
                                                   : b.size.width - insets.left - insets.right);
    forEachWhileHooksRun(stack.arrangedSubviews(), [&](View* v) {
        if (detachesHidden && v->isHidden()) return;
        draw::Size s = v->frame().size;
        double len = horizontal ? s.width : s.height;
        double own = horizontal ? s.height : s.width;
        double across = alignment == StackViewAlignment::Fill ? acrossLength : std::min(own, acrossLength);
        double offset = 0;
        if (alignment == StackViewAlignment::Center) offset = (acrossLength - across) / 2;
        else if (alignment == StackViewAlignment::Trailing) offset = acrossLength - across;
        if (horizontal) v->setFrame(draw::Rect(pos, acrossStart + offset, len, across));
        else v->setFrame(draw::Rect(acrossStart + offset, pos, across, len));
        pos += len + spacing;
    });
}

}  // namespace

StackView::StackView(const draw::Rect& frame, UserInterfaceLayoutOrientation orientation)
    : View(frame), orientation_(orientation) {}

View* StackView::addArrangedSubview(std::unique_ptr<View> view) {
    return insertArrangedSubview(std::move(view), arranged_.size());
}

View* StackView::insertArrangedSubview(std::unique_ptr<View> view, std::size_t index) {
    View* v = addSubview(std::move(view));
    // An index past the end is clamped, so 9 with three views arranged inserts at 3. This order is
    // separate from the subview order.
    arranged_.insert(arranged_.begin() + long(std::min(index, arranged_.size())), v);
    layout();
    return v;
}

void StackView::removeArrangedSubview(View* view) {
    arranged_.erase(std::remove(arranged_.begin(), arranged_.end(), view), arranged_.end());
    layout();
}

void StackView::willRemoveSubview(View* v) {
    // No layout runs here, so the remaining views keep their frames until the next layout().
    arranged_.erase(std::remove(arranged_.begin(), arranged_.end(), v), arranged_.end());
}

void StackView::setFrame(const draw::Rect& frame) {
    // The base takes the new frame first because layout() reads bounds().
    View::setFrame(frame);
    layout();
}

draw::Size StackView::fittingSize() const {
    bool horizontal = orientation_ == UserInterfaceLayoutOrientation::Horizontal;
    double along = 0, across = 0;
    int n = 0;
    for (View* v : arranged_) {
        if (detachesHidden_ && v->isHidden()) continue;
        draw::Size s = v->frame().size;
        along += horizontal ? s.width : s.height;
        across = std::max(across, horizontal ? s.height : s.width);
        ++n;
    }
    // Gaps lie only between counted views: widths 20, 30 and 40 with spacing 8 give 90 + 16 = 106
    // before insets.
    if (n > 1) along += spacing_ * (n - 1);
    if (horizontal) return {along + insets_.left + insets_.right, across + insets_.top + insets_.bottom};
    return {across + insets_.left + insets_.right, along + insets_.top + insets_.bottom};
}

void StackView::layout() {
    // An arranged view's setFrame may change the arranged views (remove
    // itself or a sibling, add some): the pass walks the list as it stood,
    // skips a view that left it (it may be freed) and, when the list changed,
    // lays out again so that every view ends where the new list puts it.
    for (int pass = 0; pass < 4; ++pass) {
        const std::vector<View*> before = arranged_;
        layoutPass(*this);
        if (arranged_ == before) return;
    }
}

}  // namespace kit
