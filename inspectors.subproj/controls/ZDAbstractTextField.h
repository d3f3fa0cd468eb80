#pragma once
// ZDAbstractTextField: the base of the inspectors' numeric fields. A field
// with a stepper has an up and a down button in the 11-point strip at its
// right edge (ZDStepperTextFieldCell), sending incrementAction: and
// decrementAction: to the field. The field tracks typed text that is not
// committed yet, and lets its subclasses validate the text when editing ends
// and handle the arrow-key commands. Use setFieldDelegate for a delegate of
// one's own: the kit delegate slot is the field's.

#include <memory>

#include "kit/Button.h"
#include "kit/TextField.h"

class ZDAbstractTextField : public kit::TextField {
public:
    explicit ZDAbstractTextField(const draw::Rect& frame, bool withStepper = true);
    ~ZDAbstractTextField() override;

    const kit::ActionTable& actionTable() const override;

    kit::TextFieldDelegate* fieldDelegate() const { return outer_; }
    void setFieldDelegate(kit::TextFieldDelegate* d) { outer_ = d; }

    bool hasStepper() const { return up_ != nullptr; }
    kit::Button* upButton() const { return up_; }
    kit::Button* downButton() const { return down_; }
    void setEnabled(bool on) override;
    // Disables the down (up) button while the minimum (maximum) is reached.
    void minValueReached(bool reached);
    void maxValueReached(bool reached);

    // Whether typed text waits to be committed (the field is being edited).
    bool hasUncommittedEdits() const { return uncommitted_; }
    // From now on, leaving the field by a click elsewhere, or by Tab or
    // Back-tab without typing, drops the edit and sends nothing; Return, and
    // Tab after typing, still commit. There is no turning it off.
    void setDontSendActionAfterResigningFirstResponder() { dontSend_ = true; }

    // The stepper's actions; the base does nothing.
    virtual void incrementAction(kit::Object* sender);
    virtual void decrementAction(kit::Object* sender);

    // The step is ten times larger: Shift or Option held, or a deep press on
    // a stepper button while the haptic-stepper preference is on.
    static bool isBigStep(kit::Object* sender);
    static void setHapticFeedbackForSteppersEnabled(bool on);
    static bool isHapticFeedbackForSteppersEnabled();

    // The width of the stepper strip.
    static constexpr double StepperWidth = 11;
    // The text's editor leaves the stepper strip to the arrows.
    draw::Rect nativeWidgetRect() const override;

protected:
    // Whether editing may end with the text as it stands.
    virtual bool textShouldEndEditing() { return true; }
    // Whether the typed text is refused outright (no distance, no page
    // count). Return or Tab then beep, show the value from before the edit
    // again and send nothing: a refused entry changes nothing.
    virtual bool refusesEntry() const { return false; }
    // The arrow-key commands while editing; true when handled.
    virtual bool handleCommand(kit::Selector sel);
    void performCommand(kit::Selector sel) override;
    void didEndEditing(int movement) override;
    bool abandonsEditOnLeaving(int movement) const override;

private:
    struct Relay;
    std::unique_ptr<Relay> relay_;
    kit::TextFieldDelegate* outer_ = nullptr;
    kit::Button* up_ = nullptr;
    kit::Button* down_ = nullptr;
    bool uncommitted_ = false;
    bool dontSend_ = false;
};

// The cell geometry of a field with a stepper: the text's rectangle leaves
// the strip at the right edge free.
namespace ZDStepperTextFieldCell {
inline draw::Rect innerRectForCellFrame(const draw::Rect& frame) {
    return {frame.origin.x, frame.origin.y, std::max(0.0, frame.size.width - ZDAbstractTextField::StepperWidth),
            frame.size.height};
}
}  // namespace ZDStepperTextFieldCell
