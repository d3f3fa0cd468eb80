/*
 * Steps and checks a number that is held as the field's text. There is no separate numeric value:
 * each operation parses the text, computes, and writes text back. Stepper actions go through step,
 * which clamps at the limits, while the arrow keys go through handleCommand, which refuses a step
 * past them. textShouldEndEditing checks typed text before the field lets go of it.
 */
#include "inspectors.subproj/controls/ZDTextField.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "kit/Application.h"
#include "kit/Formatter.h"

ZDTextField::ZDTextField(const draw::Rect& frame) : ZDAbstractTextField(frame) {}

// Text that does not start with a number reads as 0.
float ZDTextField::floatValue() const { return std::strtof(stringValue().c_str(), nullptr); }

void ZDTextField::setFloatValue(float v) {
    char buf[64];
    // Six significant digits at most, without trailing zeros: 2.50 is written as 2.5.
    std::snprintf(buf, sizeof buf, "%g", double(v));
    setStringValue(buf);
}

void ZDTextField::checkMinMax() {
    const float v = floatValue();
    // Both ends are reported each time, true or false, so a button disabled at a limit comes back
    // once the value leaves it.
    maxValueReached(v >= max_);
    minValueReached(min_ >= v);
}

void ZDTextField::step(kit::Object* sender, double sign) {
    if (isInspectingMultipleValues()) return kit::Application::shared().beep();
    const double s = isBigStep(sender) ? 10 * inc_ : inc_;
    // Clamped at the end being stepped towards: from 95 with a step of 10 and a maximum of 100 the
    // result is 100. The text is set before checkMinMax, which reads it back.
    const double v = sign > 0 ? std::min<double>(floatValue() + s, max_) : std::max<double>(floatValue() - s, min_);
    setFloatValue(float(v));
    checkMinMax();
    sendAction();
}

void ZDTextField::incrementAction(kit::Object* sender) { step(sender, 1); }
void ZDTextField::decrementAction(kit::Object* sender) { step(sender, -1); }

bool ZDTextField::handleCommand(kit::Selector sel) {
    const std::string& n = sel.name();
    double delta;
    if (n == "moveUp:") delta = inc_;
    else if (n == "moveUpAndModifySelection:") delta = 10 * inc_;
    else if (n == "moveDown:") delta = -inc_;
    else if (n == "moveDownAndModifySelection:") delta = -10 * inc_;
    else return false;
    const float v = floatValue() + float(delta);
    // A key step that would leave the range is refused whole: from 95, ten steps of 1 with a
    // maximum of 100 give a beep and 95 stays. The command counts as handled either way.
    if (!isInspectingMultipleValues() && v >= min_ && v <= max_) {
        setFloatValue(v);
        sendAction();
    } else {
        kit::Application::shared().beep();
    }
    return true;
}

bool ZDTextField::textShouldEndEditing() {
    const std::string text = stringValue();
    double number = std::atof(text.c_str());
    if (kit::Formatter* f = formatter()) {
        fnd::Value parsed;
        if (f->getObjectValue(parsed, text, nullptr) && parsed.isNumber()) number = parsed.realValue();
    }
    // Unreadable text also parses as 0, so a zero is accepted only when the text starts with "0"
    // or ".": "0.0" passes, "abc" beeps and editing goes on.
    const bool leadingZero = !text.empty() && (text[0] == '0' || text[0] == '.');
    if (number >= min_ && number <= max_ && !text.empty() && (number != 0 || leadingZero)) {
        checkMinMax();
        return true;
    }
    kit::Application::shared().beep();
    return false;
}
