/*
 * Keeps a number within a range and shows it through a QSlider, while presses, keys and commands
 * are handled here. Pointer positions become values in valueForPoint, and values pass through
 * constrain, which clamps them and snaps them to a tick mark where that is required. valueChanged
 * then carries the value, the orientation and the tick settings over to the Qt widget. Changes of
 * the range or the ticks send the current value along the same route.
 */
#include "kit/Slider.h"

#include <QSlider>

#include <algorithm>
#include <cmath>

#include "kit/ControlSupport.h"
#include "kit/Event.h"

namespace kit {

using namespace controls;

namespace {
constexpr int kSteps = 10000;  // resolution of the Qt slider that shows the value
constexpr double kKnob = 10;   // knob length: the track is inset by half of it at each end
}  // namespace

// A maxValue below minValue is raised to it, since std::clamp in constrain needs min_ <= max_.
Slider::Slider(const draw::Rect& frame, double value, double minValue, double maxValue)
    : Control(frame), min_(minValue), max_(std::max(minValue, maxValue)) {
    setContinuous(true);
    ensureQt();
    auto* w = new QSlider(isVertical() ? Qt::Vertical : Qt::Horizontal);
    // Set before the first value: a new QSlider runs from 0 to 99 and would cut off a position
    // such as 2500.
    w->setRange(0, kSteps);
    letMouseThrough(w);
    setNativeWidget(w);
    setObjectValue(fnd::Value(value));
}

// NaN and both infinities become min_, as std::clamp would let NaN through. Snapping comes after
// clamping and cannot leave the range, because the tick values lie within it.
double Slider::constrain(double v) const {
    if (!std::isfinite(v)) v = min_;
    v = std::clamp(v, min_, max_);
    if (tickValuesOnly_ && ticks_ > 0) v = closestTickMarkValueToValue(v);
    return v;
}

// Pushes max_ along when the new minimum passes it: with a range of 0 to 1, setting 5 gives 5 to
// 5. setMaxValue does the same downwards.
void Slider::setMinValue(double v) {
    min_ = v;
    max_ = std::max(max_, min_);
    rangeChanged();
}
void Slider::setMaxValue(double v) {
    max_ = v;
    min_ = std::min(min_, max_);
    rangeChanged();
}
void Slider::setNumberOfTickMarks(int n) {
    ticks_ = std::max(0, n);
    rangeChanged();
}
void Slider::setAllowsTickMarkValuesOnly(bool on) {
    tickValuesOnly_ = on;
    rangeChanged();
}

// The knob's place follows the range and the tick marks: it is shown again
// though the value may stay.
void Slider::rangeChanged() { takeObjectValue(fnd::Value(constrain(doubleValue()))); }

double Slider::tickMarkValueAtIndex(int index) const {
    if (ticks_ <= 0) return min_;
    // A lone tick mark stands in the middle of the range; the formula below would divide by zero
    // for it.
    if (ticks_ == 1) return (min_ + max_) / 2;
    index = std::clamp(index, 0, ticks_ - 1);
    return min_ + (max_ - min_) * index / (ticks_ - 1);
}

// With a range of 0 to 1 and five ticks, 0.3 gives t = 1.2, which rounds to index 1 and so to
// 0.25. An empty range is answered before the division by its length.
double Slider::closestTickMarkValueToValue(double value) const {
    if (ticks_ <= 0) return value;
    if (ticks_ == 1 || max_ == min_) return tickMarkValueAtIndex(0);
    double t = (value - min_) / (max_ - min_) * (ticks_ - 1);
    return tickMarkValueAtIndex(int(std::lround(std::clamp(t, 0.0, double(ticks_ - 1)))));
}

int Slider::indexOfTickMarkAtPoint(draw::Point p) const {
    if (ticks_ <= 0) return -1;
    double v = std::clamp(valueForPoint(p), min_, max_);
    if (ticks_ == 1 || max_ == min_) return 0;
    return int(std::lround((v - min_) / (max_ - min_) * (ticks_ - 1)));
}

// Measures along the path of the knob's centre. In a horizontal slider 110 wide, len is 100, and a
// point 30 from the left edge gives (30 - 5) / 100 = 0.25 of the range.
double Slider::valueForPoint(draw::Point p) const {
    const draw::Rect& b = bounds();
    double fraction;
    if (isVertical()) {
        double len = std::max(1.0, b.size.height - kKnob);
        double y = p.y - b.origin.y - kKnob / 2;
        // The minimum lies at the bottom either way; in a flipped view y grows downwards, so the
        // fraction is reversed.
        fraction = isFlipped() ? 1 - y / len : y / len;
    } else {
        double len = std::max(1.0, b.size.width - kKnob);
        fraction = (p.x - b.origin.x - kKnob / 2) / len;
    }
    fraction = std::clamp(fraction, 0.0, 1.0);
    return constrain(min_ + fraction * (max_ - min_));
}

void Slider::setObjectValue(const fnd::Value& v) {
    // Text that does not start with a number reads as 0 and is then constrained; a value that is
    // neither number nor text gives min_.
    double d = v.isNumber() ? v.realValue() : v.isString() ? std::strtod(v.stringValue().c_str(), nullptr) : min_;
    Control::setObjectValue(fnd::Value(constrain(d)));
}

void Slider::valueChanged() {
    auto* w = static_cast<QSlider*>(nativeWidget());
    if (!w) return;
    w->setOrientation(isVertical() ? Qt::Vertical : Qt::Horizontal);
    w->setTickPosition(ticks_ <= 0 ? QSlider::NoTicks
                       : tickPosition_ == TickMarkPosition::Above ? QSlider::TicksAbove
                                                                  : QSlider::TicksBelow);
    if (ticks_ > 1) w->setTickInterval(std::max(1, kSteps / (ticks_ - 1)));
    // The value's share of the range, 0 when the range is empty. For example 0.25 in 0 to 1 puts
    // the widget at 2500 of kSteps.
    double f = max_ > min_ ? (value_.realValue() - min_) / (max_ - min_) : 0;
    w->setValue(int(std::lround(f * kSteps)));
}

void Slider::mouseDown(const Event& down) {
    if (!isEnabled()) return;
    setHighlighted(true);
    startTrackingAt(down);
    setDoubleValue(valueForPoint(locationOf(down)));
    if (isContinuous()) sendAction();
    trackPress(down, [&](const Event& e, bool) {
        // Read before continueTracking, so a value changed by a subclass there counts as a change
        // too.
        double old = doubleValue();
        if (e.type != EventType::LeftMouseUp) continueTracking(e);
        setDoubleValue(valueForPoint(locationOf(e)));
        // A continuous slider reports each move and the release; a drag that
        // did not change the value is not reported.
        if (isContinuous() && (e.type == EventType::LeftMouseUp || doubleValue() != old)) sendAction();
        return true;
    });
    setHighlighted(false);
    if (!isContinuous()) sendAction();
}

void Slider::keyDown(const Event& e) {
    const char32_t c = e.firstCharacterIgnoringModifiers();
    // Shift is not tested, so Shift with an arrow key still moves the knob.
    const bool plain = !e.has(EventModifierFlags::Command) && !e.has(EventModifierFlags::Option) &&
                       !e.has(EventModifierFlags::Control);
    if (plain && isEnabled() && (c == FunctionKey::RightArrow || c == FunctionKey::UpArrow)) moveRight(this);
    else if (plain && isEnabled() && (c == FunctionKey::LeftArrow || c == FunctionKey::DownArrow)) moveLeft(this);
    else Control::keyDown(e);
}

void Slider::doCommandBySelector(Selector sel) {
    if (sel == Selector("moveRight:") || sel == Selector("moveUp:")) moveRight(this);
    else if (sel == Selector("moveLeft:") || sel == Selector("moveDown:")) moveLeft(this);
    else Control::doCommandBySelector(sel);
}

void Slider::moveRight(Object*) {
    // A positive altIncrement_ wins over the tick spacing. Without it, a range of 0 to 1 steps by
    // 0.25 with five ticks and tick values only, else by 0.01. moveLeft must use the same step.
    double step = altIncrement_ > 0 ? altIncrement_ : (tickValuesOnly_ && ticks_ > 1) ? (max_ - min_) / (ticks_ - 1) : (max_ - min_) / 100;
    setDoubleValue(doubleValue() + step);
    sendAction();
}
void Slider::moveLeft(Object*) {
    double step = altIncrement_ > 0 ? altIncrement_ : (tickValuesOnly_ && ticks_ > 1) ? (max_ - min_) / (ticks_ - 1) : (max_ - min_) / 100;
    setDoubleValue(doubleValue() - step);
    sendAction();
}

}  // namespace kit
