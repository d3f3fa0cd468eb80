#pragma once
// kit::Slider: a value between minValue and maxValue chosen by dragging the
// knob, with optional tick marks.
//
// A press is tracked modally from the application's queue: the value follows
// the pointer from the press to the release. A continuous slider sends its
// action on the press, on each drag and on the release, each with that event
// current, so the whole drag lands in the undo group of the press; a
// non-continuous slider sends it once, on the release. Sliders are continuous
// by default. Vertical when taller than wide.

#include "kit/Control.h"

namespace kit {

enum class TickMarkPosition { Below = 0, Above = 1, Leading = Above, Trailing = Below };

class Slider : public Control {
public:
    explicit Slider(const draw::Rect& frame = {}, double value = 0, double minValue = 0, double maxValue = 1);

    double minValue() const { return min_; }
    void setMinValue(double v);
    double maxValue() const { return max_; }
    void setMaxValue(double v);
    bool isVertical() const { return frame().size.height > frame().size.width; }

    int numberOfTickMarks() const { return ticks_; }
    void setNumberOfTickMarks(int n);
    bool allowsTickMarkValuesOnly() const { return tickValuesOnly_; }
    void setAllowsTickMarkValuesOnly(bool on);
    TickMarkPosition tickMarkPosition() const { return tickPosition_; }
    void setTickMarkPosition(TickMarkPosition p) { tickPosition_ = p; valueChanged(); }
    // The value of tick mark index (0 at minValue, the last at maxValue).
    double tickMarkValueAtIndex(int index) const;
    // The tick mark value nearest to value (value itself without tick marks).
    double closestTickMarkValueToValue(double value) const;
    // The tick mark nearest to a point in the view's coordinates (-1 without tick marks).
    int indexOfTickMarkAtPoint(draw::Point p) const;
    // Increment of the arrow keys (a tick when tick values only, else 1% of the range).
    double altIncrementValue() const { return altIncrement_; }
    void setAltIncrementValue(double v) { altIncrement_ = v; }

    void setObjectValue(const fnd::Value& v) override;
    // The value the knob shows for a point of the view (clamped, on a tick when required).
    double valueForPoint(draw::Point p) const;

    void mouseDown(const Event& e) override;
    // Tracking a press: startTrackingAt comes with the press, continueTracking
    // with each drag, each before the knob follows that event (a subclass
    // may read the event's keys there); the release follows as the last
    // drag left things. Both do nothing here.
    virtual void startTrackingAt(const Event&) {}
    virtual void continueTracking(const Event&) {}
    // With full keyboard access a slider takes the focus; the arrow keys move it.
    bool acceptsFirstResponder() const override { return takesKeyboardFocus(); }
    void keyDown(const Event& e) override;
    void moveRight(Object*);
    void moveLeft(Object*);
    void doCommandBySelector(Selector sel) override;

    AccessibilityRole accessibilityRole() const override;
    std::string accessibilityValue() const override;
    bool accessibilityNumber(AccessibilityNumber& number) const override;
    unsigned accessibilityActions() const override;
    bool accessibilityPerformAction(unsigned action) override;

protected:
    void valueChanged() override;

private:
    void rangeChanged();
    double constrain(double v) const;
    double min_, max_;
    int ticks_ = 0;
    bool tickValuesOnly_ = false;
    TickMarkPosition tickPosition_ = TickMarkPosition::Below;
    double altIncrement_ = 0;
};

}  // namespace kit
