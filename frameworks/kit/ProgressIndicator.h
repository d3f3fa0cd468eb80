/*
 * Holds the range, value and animation state of a progress view, with the Qt widget kept behind an
 * opaque struct so that users of the header need no Qt. Changes that affect the display go through
 * refresh().
 */
#pragma once
// kit::ProgressIndicator: a bar (or spinner) of determinate progress between
// minValue and maxValue, or indeterminate activity between startAnimation
// and stopAnimation. Over a QProgressBar.

#include "kit/View.h"

namespace kit {

enum class ProgressIndicatorStyle { Bar = 0, Spinning = 1 };

class ProgressIndicator : public View {
public:
    explicit ProgressIndicator(const draw::Rect& frame = {});
    ~ProgressIndicator() override;

    bool isIndeterminate() const { return indeterminate_; }
    void setIndeterminate(bool on);
    ProgressIndicatorStyle style() const { return style_; }
    void setStyle(ProgressIndicatorStyle s) { style_ = s; refresh(); }
    double minValue() const { return min_; }
    void setMinValue(double v);
    double maxValue() const { return max_; }
    void setMaxValue(double v);
    double doubleValue() const { return value_; }
    void setDoubleValue(double v);
    // Clamped like a direct set: 95 plus 10 stops at 100 in the default range, and a negative
    // delta moves back.
    void incrementBy(double delta) { setDoubleValue(value_ + delta); }
    bool isAnimating() const { return animating_; }
    void startAnimation(Object* sender = nullptr);
    void stopAnimation(Object* sender = nullptr);
    bool isDisplayedWhenStopped() const { return displayedWhenStopped_; }
    void setDisplayedWhenStopped(bool on) { displayedWhenStopped_ = on; refresh(); }

    void* nativeWidget() const override;
    AccessibilityRole accessibilityRole() const override;
    std::string accessibilityValue() const override;
    bool accessibilityNumber(AccessibilityNumber& number) const override;

private:
    void refresh();
    struct Native;
    // Native is incomplete here, so the destructor must be defined where the struct is complete.
    std::unique_ptr<Native> native_;
    // Starts indeterminate: a value set now is stored but shows only after
    // setIndeterminate(false).
    bool indeterminate_ = true, animating_ = false, displayedWhenStopped_ = true;
    ProgressIndicatorStyle style_ = ProgressIndicatorStyle::Bar;
    // The setters keep min_ <= value_ <= max_ for finite bounds.
    double min_ = 0, max_ = 100, value_ = 0;
};

}  // namespace kit
