#pragma once
// ZDTextField: a plain numeric field with a minimum, a maximum and an
// increment; the stepper and the arrow keys step it (ten increments with
// Shift or Option). "--" stands for mixed values and is never stepped.

#include <string>

#include "inspectors.subproj/controls/ZDAbstractTextField.h"

class ZDTextField : public ZDAbstractTextField {
public:
    explicit ZDTextField(const draw::Rect& frame = {0, 0, 60, 22});

    double minimumValue() const { return min_; }
    void setMinimumValue(double v) { min_ = v; }
    double maximumValue() const { return max_; }
    void setMaximumValue(double v) { max_ = v; }
    double increment() const { return inc_; }
    void setIncrement(double v) { inc_ = v; }
    bool isInspectingMultipleValues() const { return stringValue() == "--"; }

    float floatValue() const;
    void setFloatValue(float v);
    // Disables the stepper button whose end is reached.
    void checkMinMax();

    void incrementAction(kit::Object* sender) override;
    void decrementAction(kit::Object* sender) override;

protected:
    bool textShouldEndEditing() override;
    bool handleCommand(kit::Selector sel) override;

private:
    void step(kit::Object* sender, double sign);
    double min_ = -1000000000, max_ = 1000000000, inc_ = 1.0;
};
