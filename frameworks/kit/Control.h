#pragma once
// kit::Control: a view that sends an action to a target, with a value.
//
// Target/action: target() is non-owning; a null target sends the action
// along the responder chain (Application::sendAction). The control is the
// sender. sendAction runs with the current event of the application (the
// press, a drag or the release of a tracked gesture), so the undo manager's
// automatic group of that event collects what the action registers.
//
// Native widgets: most controls are drawn by a Qt widget that the window
// places at the view's frame (View::nativeWidget). Controls whose press kit
// tracks itself (buttons, sliders, steppers, segmented controls) let the
// mouse through that widget, so the press arrives as a kit::Event from the
// application's queue and is tracked modally there (the same path as
// synthetic events in tests). Text fields take Qt's keyboard input directly.
//
// The value is an fnd::Value; with a formatter, stringValue is the
// formatter's string for it.

#include <functional>
#include <memory>
#include <string>

#include "foundation/Value.h"
#include "kit/Event.h"
#include "kit/Menu.h"  // ControlState
#include "kit/View.h"

namespace kit {

class Formatter;

// Sizes of controls.
enum class ControlSize { Regular = 0, Small = 1, Mini = 2, Large = 3 };

class Control : public View, public UserInterfaceItem {
public:
    explicit Control(const draw::Rect& frame = {});
    ~Control() override;

    // ---- target and action
    Responder* target() const { return target_; }
    void setTarget(Responder* t) { target_ = t; }  // non-owning
    Selector action() const override { return action_; }
    void setAction(Selector a) { action_ = a; }
    long tag() const override { return tag_; }
    void setTag(long t) { tag_ = t; }
    // Sends action to target (the chain when null) with this control as
    // sender; false when nobody performed it or the control is disabled.
    bool sendAction(Selector action, Responder* target);
    bool sendAction() { return sendAction(action_, target_); }
    // Continuous controls send their action while tracking, not only at the end.
    bool isContinuous() const { return continuous_; }
    void setContinuous(bool on) { continuous_ = on; }
    // Acts as a click would (buttons toggle their state first), then sends the action.
    virtual void performClick(Object* sender = nullptr);
    // A click at a point of the control (its own coordinates) where kit
    // does not track the press itself, as in a tool bar: performClick.
    virtual void clickAtPoint(draw::Point) { performClick(this); }

    // ---- state
    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool on);
    ControlState state() const { return state_; }
    virtual void setState(ControlState s);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool on);
    ControlSize controlSize() const { return size_; }
    void setControlSize(ControlSize s) { size_ = s; }
    const fnd::Value& representedObject() const { return represented_; }
    void setRepresentedObject(fnd::Value v) { represented_ = std::move(v); }

    // ---- value
    virtual fnd::Value objectValue() const { return value_; }
    virtual void setObjectValue(const fnd::Value& v);
    virtual std::string stringValue() const;
    virtual void setStringValue(const std::string& s);
    double doubleValue() const;
    void setDoubleValue(double d) { setObjectValue(fnd::Value(d)); }
    int intValue() const;
    void setIntValue(int i) { setObjectValue(fnd::Value(i)); }
    Formatter* formatter() const { return formatter_.get(); }
    void setFormatter(std::shared_ptr<Formatter> f);

    // ---- keyboard focus
    // Controls that take the focus (buttons, check boxes, pop-ups, sliders,
    // segmented controls) do so from the keyboard, with full keyboard access
    // on, unless they refuse it; a click acts without moving the focus.
    bool refusesFirstResponder() const { return refusesFirstResponder_; }
    void setRefusesFirstResponder(bool on) { refusesFirstResponder_ = on; }
    bool acceptsFirstResponderOnMouseDown() const override { return false; }
    // The focus ring surrounds the control (and moves with it).
    draw::Rect focusRingMaskBounds() const override { return bounds(); }
    void setFrame(const draw::Rect& frame) override;

    // ---- accessibility: the name is the accessibility title, else the
    // control's own title, else (buttons) its tool tip or the label beside
    // it, else (other controls) the label beside it or its tool tip.
    std::string accessibilityLabel() const override;
    void accessibilityState(AccessibilityState& state) const override;
    unsigned accessibilityActions() const override;
    bool accessibilityPerformAction(unsigned action) override;

    // ---- native widget
    void* nativeWidget() const override;

protected:
    // Hands the control its Qt widget (a QWidget*, owned by the control from
    // now on; deleted with it unless Qt deleted it first with its window).
    void setNativeWidget(void* widget);
    // The value changed from code: bring the widget up to date.
    virtual void valueChanged() {}
    // Takes v and brings the widget, the display and the desktop up to date
    // even when v is the value held: for a change to what showing the value
    // depends on (a range, tick marks).
    void takeObjectValue(const fnd::Value& v);
    // Whether setting the value held again still brings the widget up to
    // date (a field being edited shows the value set over the typing).
    virtual bool retellsHeldValue() const { return false; }
    // Enabled or highlight changed: the default enables/disables the widget.
    virtual void appearanceChanged();
    // Tracks a press modally from the application's queue: each drag and the
    // release (within the same nested loop) are handed to step with whether
    // the pointer is inside the control; periodic events too when periodic
    // is set (step gets them with the last location). Ends at the release,
    // or when step answers false. Answers whether the release was inside.
    bool trackPress(const Event& down, const std::function<bool(const Event&, bool inside)>& step,
                    bool periodic = false, double periodicDelay = 0.5, double periodicInterval = 0.1);
    // Location of e in this view's coordinates.
    draw::Point locationOf(const Event& e) const { return convertPointFromView(e.locationInWindow, nullptr); }
    // Whether a control that takes the focus from the keyboard takes it now:
    // enabled, not refusing, full keyboard access on.
    bool takesKeyboardFocus() const;
    // Space without modifiers (the key that presses a focused control).
    static bool isSpaceKey(const Event& e);

    // The title the control shows itself (a button's); empty by default.
    virtual std::string accessibilityShownTitle() const { return {}; }

    fnd::Value value_;

private:
    struct Native;
    std::unique_ptr<Native> native_;
    Responder* target_ = nullptr;
    Selector action_;
    long tag_ = 0;
    bool continuous_ = false;
    bool enabled_ = true;
    bool highlighted_ = false;
    bool refusesFirstResponder_ = false;
    ControlState state_ = ControlState::Off;
    ControlSize size_ = ControlSize::Regular;
    fnd::Value represented_;
    std::shared_ptr<Formatter> formatter_;
};

}  // namespace kit
