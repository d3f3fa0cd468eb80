#pragma once
// kit::Stepper: up and down arrows that step a value by increment between
// minValue and maxValue (wrapping around when valueWraps).
//
// A press on the upper half steps up, on the lower half down, and sends the
// action with the press current. With autorepeat (the default) the step
// repeats while the button is held inside the same half (periodic events of
// the tracking loop: after 0.5 s, then every 0.1 s), each repeat sending the
// action; the whole press is one undo group.

#include "kit/Control.h"

namespace kit {

class Stepper : public Control {
public:
    explicit Stepper(const draw::Rect& frame = {});

    double minValue() const { return min_; }
    void setMinValue(double v) { min_ = v; rangeChanged(); }
    double maxValue() const { return max_; }
    void setMaxValue(double v) { max_ = v; rangeChanged(); }
    double increment() const { return increment_; }
    void setIncrement(double v) { increment_ = v; }
    bool valueWraps() const { return wraps_; }
    void setValueWraps(bool on) { wraps_ = on; }
    bool autorepeat() const { return autorepeat_; }
    void setAutorepeat(bool on) { autorepeat_ = on; }

    // One step up (+1) or down (-1) without sending the action.
    void step(int direction);
    void setObjectValue(const fnd::Value& v) override;
    void mouseDown(const Event& e) override;

    AccessibilityRole accessibilityRole() const override;
    std::string accessibilityValue() const override;
    bool accessibilityNumber(AccessibilityNumber& number) const override;
    unsigned accessibilityActions() const override;
    bool accessibilityPerformAction(unsigned action) override;

private:
    // The value clamped to the new range, told again though it may stay.
    void rangeChanged();
    double clamped(const fnd::Value& v) const;
    double min_ = 0, max_ = 59, increment_ = 1;
    bool wraps_ = false, autorepeat_ = true;
};

}  // namespace kit
