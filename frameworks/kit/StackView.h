#pragma once
// kit::StackView: lays its arranged subviews out in a row (horizontal) or a
// column (vertical, top to bottom) with spacing and edge insets. Each
// arranged view keeps its own length along the stack (its frame's width or
// height) and is stretched across it (alignment Fill) or centred. Hidden
// arranged views take no room (detachesHiddenViews).

#include <memory>
#include <vector>

#include "kit/View.h"

namespace kit {

enum class UserInterfaceLayoutOrientation { Horizontal = 0, Vertical = 1 };
enum class StackViewAlignment { Fill = 0, Center = 1, Leading = 2, Trailing = 3 };

struct EdgeInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
};

class StackView : public View {
public:
    explicit StackView(const draw::Rect& frame = {},
                       UserInterfaceLayoutOrientation orientation = UserInterfaceLayoutOrientation::Horizontal);

    UserInterfaceLayoutOrientation orientation() const { return orientation_; }
    void setOrientation(UserInterfaceLayoutOrientation o) { orientation_ = o; layout(); }
    double spacing() const { return spacing_; }
    void setSpacing(double s) { spacing_ = s; layout(); }
    StackViewAlignment alignment() const { return alignment_; }
    void setAlignment(StackViewAlignment a) { alignment_ = a; layout(); }
    EdgeInsets edgeInsets() const { return insets_; }
    void setEdgeInsets(EdgeInsets e) { insets_ = e; layout(); }
    bool detachesHiddenViews() const { return detachesHidden_; }
    void setDetachesHiddenViews(bool on) { detachesHidden_ = on; layout(); }

    const std::vector<View*>& arrangedSubviews() const { return arranged_; }
    View* addArrangedSubview(std::unique_ptr<View> view);
    View* insertArrangedSubview(std::unique_ptr<View> view, std::size_t index);
    // Stops arranging view (it stays a subview).
    void removeArrangedSubview(View* view);
    // Lays the arranged views out now (also on every frame change).
    void layout();
    // The size the arranged views need (insets and spacing included).
    draw::Size fittingSize() const;

    void setFrame(const draw::Rect& frame) override;
    bool isFlipped() const override { return true; }

protected:
    void willRemoveSubview(View* v) override;

private:
    UserInterfaceLayoutOrientation orientation_;
    double spacing_ = 8;
    StackViewAlignment alignment_ = StackViewAlignment::Fill;
    EdgeInsets insets_;
    bool detachesHidden_ = true;
    std::vector<View*> arranged_;
};

}  // namespace kit
