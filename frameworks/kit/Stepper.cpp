/*
 * Builds a two-button spinner from Qt widgets that serve for looks: mouse events pass through
 * them, and mouseDown does the stepping itself. Values set through setObjectValue go through
 * clamped and so land between min_ and max_. A press steps once and sends the action, then
 * trackPress repeats both while the pointer stays on the starting half.
 */
#include "kit/Stepper.h"

#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "kit/ControlSupport.h"
#include "kit/Event.h"

namespace kit {

using namespace controls;

Stepper::Stepper(const draw::Rect& frame) : Control(frame) {
    setContinuous(true);
    ensureQt();
    auto* w = new QWidget();
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (auto arrow : {Qt::UpArrow, Qt::DownArrow}) {
        auto* b = new QToolButton(w);
        b->setArrowType(arrow);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        letMouseThrough(b);
        layout->addWidget(b);
    }
    letMouseThrough(w);
    setNativeWidget(w);
    setObjectValue(fnd::Value(0.0));
}

// A value that is no number, or is infinite or NaN, becomes min_. When max_ lies below min_ the
// upper bound is raised to min_, because std::clamp needs its bounds in order.
double Stepper::clamped(const fnd::Value& v) const {
    double d = v.isNumber() ? v.realValue() : min_;
    if (!std::isfinite(d)) d = min_;
    return std::clamp(d, min_, std::max(min_, max_));
}

void Stepper::setObjectValue(const fnd::Value& v) { Control::setObjectValue(fnd::Value(clamped(v))); }

void Stepper::rangeChanged() { takeObjectValue(fnd::Value(clamped(value_))); }

void Stepper::step(int direction) {
    double v = doubleValue() + direction * increment_;
    // Small tolerance so that 0.1 steps reach the ends exactly.
    double eps = std::abs(increment_) * 1e-9;
    // Wrapping jumps to the other end and drops the overshoot: with range 0 to 59 and step 5, 58
    // gives 63 and then 0.
    if (v > max_ + eps) v = wraps_ ? min_ : max_;
    else if (v < min_ - eps) v = wraps_ ? max_ : min_;
    setDoubleValue(v);
}

void Stepper::mouseDown(const Event& down) {
    if (!isEnabled()) return;
    auto directionAt = [this](const Event& e) {
        draw::Point p = locationOf(e);
        bool upper = isFlipped() ? p.y < bounds().midY() : p.y >= bounds().midY();
        return upper ? 1 : -1;
    };
    const int direction = directionAt(down);
    setHighlighted(true);
    step(direction);
    sendAction();
    trackPress(
        down,
        [&](const Event& e, bool inside) {
            bool sameHalf = inside && directionAt(e) == direction;
            setHighlighted(sameHalf);
            if (e.type == EventType::Periodic && sameHalf) {
                step(direction);
                sendAction();
            }
            return true;
        },
        autorepeat_, 0.5, 0.1);
    setHighlighted(false);
}

}  // namespace kit
