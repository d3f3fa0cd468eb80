/*
 * Keeps a control's value, state and enablement in step with its Qt widget, the display and
 * accessibility, and carries clicks to the application as actions. Setters store the new value
 * first and then call the valueChanged or appearanceChanged hook, because the hooks read the
 * stored fields. Number and text setters end in setObjectValue, which drops a value that would
 * look the same, while takeObjectValue skips that test. Presses are followed by trackPress, which
 * runs a nested event loop until the release.
 */
#include "kit/Control.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/RunLoop.h"
#include "kit/AccessibilityBridge.h"
#include "kit/Application.h"
#include "kit/ControlSupport.h"
#include "kit/Formatter.h"
#include "kit/QtBridge.h"

namespace kit {

void controls::ensureQt() { qtbridge::ensureQtApplication(); }

struct Control::Native {
    // Becomes null by itself when Qt deletes the widget along with its parent, so each use tests
    // it first and nothing is deleted twice.
    QPointer<QWidget> widget;
};

Control::Control(const draw::Rect& frame) : View(frame), native_(std::make_unique<Native>()) {}

Control::~Control() {
    // Once the desktop has ended the widget is left undeleted, since Qt's application object may
    // be gone; with exit checks on, desktopGone aborts with a stack trace instead of returning.
    if (native_->widget && qtbridge::desktopGone("a control's widget")) return;
    accessibility::noteNativeWidget(this, nullptr);
    if (native_->widget) delete native_->widget.data();
}

void* Control::nativeWidget() const { return native_->widget.data(); }

void Control::setNativeWidget(void* widget) {
    accessibility::noteNativeWidget(this, nullptr);
    // The old widget dies before the new one is stored, so the caller must not pass the widget
    // already held.
    if (native_->widget) delete native_->widget.data();
    native_->widget = static_cast<QWidget*>(widget);
    qtbridge::noteWidgetHeldWeakly(widget);
    // The desktop sees the widget as this control.
    accessibility::noteNativeWidget(this, widget);
    // A fresh widget knows nothing of an earlier setEnabled(false), so the enabled state is
    // applied to it here.
    appearanceChanged();
}

void Control::appearanceChanged() {
    if (native_->widget) native_->widget->setEnabled(enabled_);
}

bool Control::sendAction(Selector action, Responder* target) {
    if (!action || !enabled_) return false;
    return Application::shared().sendAction(action, target, this);
}

void Control::performClick(Object*) {
    if (!enabled_) return;
    sendAction();
}

void Control::setFrame(const draw::Rect& frame) {
    // Noted on both sides of the move, so that the ring's old place and its new one are both
    // covered.
    noteFocusRingMaskChanged();
    View::setFrame(frame);
    noteFocusRingMaskChanged();
}

bool Control::takesKeyboardFocus() const {
    return enabled_ && !refusesFirstResponder_ && Application::shared().isFullKeyboardAccessEnabled();
}

bool Control::isSpaceKey(const Event& e) {
    // Shift is not in the mask, so Shift with Space still counts as the key.
    const unsigned mods = EventModifierFlags::Command | EventModifierFlags::Option | EventModifierFlags::Control;
    return e.type == EventType::KeyDown && e.charactersIgnoringModifiers == " " && !(e.modifierFlags & mods);
}

void Control::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    appearanceChanged();
    setNeedsDisplay(true);
}

void Control::setState(ControlState s) {
    if (state_ == s) return;
    state_ = s;
    valueChanged();
    setNeedsDisplay(true);
    accessibilityPostValueChanged();
}

void Control::setHighlighted(bool on) {
    if (highlighted_ == on) return;
    highlighted_ = on;
    appearanceChanged();
    setNeedsDisplay(true);
}

namespace {
// The same value in every way its showing can tell: of the same type, a
// real's sign and bits alike. Containers are never taken for the same.
bool sameShownValue(const fnd::Value& a, const fnd::Value& b) {
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case fnd::ValueType::Null:
    case fnd::ValueType::Boolean:
    case fnd::ValueType::Integer:
    case fnd::ValueType::String: return a == b;
    case fnd::ValueType::Real: {
        const double x = a.realValue(), y = b.realValue();
        // Comparing bits tells 0.0 from -0.0, which == calls equal, and takes a NaN as the same as
        // its identical copy, which == never does.
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    default: return false;
    }
}
}  // namespace

// A value set again as it is held changes nothing shown: the widget, the
// display and the desktop are left alone.
void Control::setObjectValue(const fnd::Value& v) {
    if (!retellsHeldValue() && sameShownValue(v, value_)) return;
    takeObjectValue(v);
}

void Control::takeObjectValue(const fnd::Value& v) {
    value_ = v;
    valueChanged();
    setNeedsDisplay(true);
    accessibilityPostValueChanged();
}

std::string Control::stringValue() const {
    fnd::Value v = objectValue();
    if (formatter_) return formatter_->stringForObjectValue(v);
    if (v.isString()) return v.stringValue();
    if (v.isInteger() || v.isBoolean()) return std::to_string(v.integerValue());
    if (v.isReal()) return formatShortestDouble(v.realValue());
    return {};
}

void Control::setStringValue(const std::string& s) {
    if (formatter_) {
        fnd::Value v;
        std::string error;
        // Text the formatter rejects is not lost: it falls through and is stored as a plain
        // string, and the error message is dropped.
        if (formatter_->getObjectValue(v, s, &error)) {
            setObjectValue(v);
            return;
        }
    }
    setObjectValue(fnd::Value(s));
}

double Control::doubleValue() const {
    fnd::Value v = objectValue();
    if (v.isNumber()) return v.realValue();
    // Reads a leading number and ignores the rest: "12.5 cm" gives 12.5, "abc" gives 0.
    if (v.isString()) return std::strtod(v.stringValue().c_str(), nullptr);
    return 0;
}

int Control::intValue() const {
    fnd::Value v = objectValue();
    // Numbers round half away from zero, so 2.5 gives 3, but a string is cut at the first
    // non-digit, so "2.7" gives 2.
    if (v.isNumber()) return int(std::lround(v.realValue()));
    if (v.isString()) return std::atoi(v.stringValue().c_str());
    return 0;
}

void Control::setFormatter(std::shared_ptr<Formatter> f) {
    formatter_ = std::move(f);
    valueChanged();
}

bool Control::trackPress(const Event& down, const std::function<bool(const Event&, bool inside)>& step,
                         bool periodic, double periodicDelay, double periodicInterval) {
    Application& app = Application::shared();
    EventMask mask = EventMasks::LeftMouseDragged | EventMasks::LeftMouseUp;
    if (periodic) {
        mask |= EventMasks::Periodic;
        app.startPeriodicEvents(periodicDelay, periodicInterval);
    }
    draw::Point last = down.locationInWindow;
    bool insideAtEnd = false;
    for (;;) {
        auto e = app.nextEventMatchingMask(mask, std::nullopt, fnd::EventTrackingRunLoopMode, true);
        if (!e) break;  // nothing could end the wait (reported by the application)
        Event ev = *e;
        // A periodic event takes the pointer's last known place, so inside stays right while the
        // mouse is held still.
        if (ev.type == EventType::Periodic) ev.locationInWindow = last;
        last = ev.locationInWindow;
        bool inside = mouseInRect(locationOf(ev), bounds());
        // Runs before the release test, so step sees the release too; its answer then no longer
        // matters.
        bool go = step(ev, inside);
        if (ev.type == EventType::LeftMouseUp) {
            insideAtEnd = inside;
            break;
        }
        // Stopping early leaves insideAtEnd false, so the caller sees no release inside.
        if (!go) break;
    }
    if (periodic) app.stopPeriodicEvents();
    return insideAtEnd;
}

}  // namespace kit
