/*
 * Places a list of child views one after another along one axis and writes the result into their
 * frames. The base View owns the children; arranged_ holds only raw pointers in display order, so
 * a pointer has to leave it before its view goes away. Inserting a view, unarranging one or
 * changing the frame runs layout(), which takes each view's length from its current frame.
 */
#include "kit/StackView.h"

#include <algorithm>

namespace kit {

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
    // Flipped: y grows downwards, so a vertical stack runs from the top.
    const draw::Rect& b = bounds();
    bool horizontal = orientation_ == UserInterfaceLayoutOrientation::Horizontal;
    double pos = horizontal ? b.minX() + insets_.left : b.minY() + insets_.top;
    double acrossStart = horizontal ? b.minY() + insets_.top : b.minX() + insets_.left;
    // Insets larger than the stack would make this negative, so it stops at 0.
    double acrossLength = std::max(0.0, horizontal ? b.size.height - insets_.top - insets_.bottom
                                                   : b.size.width - insets_.left - insets_.right);
    for (View* v : arranged_) {
        if (detachesHidden_ && v->isHidden()) continue;
        draw::Size s = v->frame().size;
        double len = horizontal ? s.width : s.height;
        double own = horizontal ? s.height : s.width;
        double across = alignment_ == StackViewAlignment::Fill ? acrossLength : std::min(own, acrossLength);
        double offset = 0;
        // With 100 across, a view of 40 is offset by 30 when centred and 60 when trailing; Fill
        // and Leading stay at 0.
        if (alignment_ == StackViewAlignment::Center) offset = (acrossLength - across) / 2;
        else if (alignment_ == StackViewAlignment::Trailing) offset = acrossLength - across;
        if (horizontal) v->setFrame(draw::Rect(pos, acrossStart + offset, len, across));
        else v->setFrame(draw::Rect(acrossStart + offset, pos, across, len));
        pos += len + spacing_;
    }
}

}  // namespace kit
