/*
 * Places a relay of its own in the kit's delegate slot, which consults the user's delegate and the
 * field's overridable checks. The stepper arrows are subviews that target the field, and their
 * actions reach the subclass's overrides through the action table. Key commands are offered to
 * handleCommand first, then checked for a refused entry, and only then passed to the kit. Typing
 * marks the text as uncommitted, and the end of editing clears the mark.
 */
#include "inspectors.subproj/controls/ZDAbstractTextField.h"

#include <algorithm>

#include "foundation/NotificationCenter.h"
#include "foundation/Strings.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/ImageRegistry.h"
#include "kit/SystemColors.h"
#include "kit/Window.h"

namespace {
// One setting shared by all fields. It is returned by reference so that the setter can assign
// through the call.
bool& hapticSteppers() {
    static bool on = false;
    return on;
}

// A stepper arrow in the ink that shows on the current appearance's field.
std::shared_ptr<const draw::Image> stepperPicture(const char* name, double height) {
    kit::Image::RenderOptions o;
    o.size = {ZDAbstractTextField::StepperWidth, height};
    o.scale = 2.0;
    o.lightInk = kit::appearanceIsDark();
    return kit::ImageRegistry::shared().render(name, o);
}

// An arrow of the field's stepper: screen readers read what it does to which
// field ("Increase Width").
class StepperArrow : public kit::Button {
public:
    StepperArrow(const draw::Rect& frame, const char* verb, const kit::TextField& field)
        : kit::Button(frame), verb_(verb), field_(field) {}
    std::string accessibilityLabel() const override {
        // A title set on the arrow itself wins. Otherwise the field's label is read on each call,
        // so a label changed later is followed; without one the verb stands alone.
        if (!accessibilityTitle().empty()) return accessibilityTitle();
        const std::string verb = fnd::localizedString(verb_);
        const std::string field = field_.accessibilityLabel();
        return field.empty() ? verb : verb + " " + field;
    }

private:
    // Only the pointer is kept, so the string must outlive the arrow; the constructor below passes
    // literals.
    const char* verb_;
    const kit::TextField& field_;  // holds the arrow
};
}  // namespace

// The field's own delegate: validation and commands first, then the user's delegate.
struct ZDAbstractTextField::Relay : kit::TextFieldDelegate {
    explicit Relay(ZDAbstractTextField& f) : field(f) {}
    bool controlTextShouldBeginEditing(kit::Control& c, kit::Responder* editor) override {
        return !field.outer_ || field.outer_->controlTextShouldBeginEditing(c, editor);
    }
    bool controlTextShouldEndEditing(kit::Control& c, kit::Responder* editor) override {
        // The user's delegate is asked first because textShouldEndEditing may beep and replace the
        // text, which must not happen to an edit that the delegate keeps open.
        if (field.outer_ && !field.outer_->controlTextShouldEndEditing(c, editor)) return false;
        return field.textShouldEndEditing();
    }
    bool controlTextViewDoCommandBySelector(kit::Control& c, kit::Responder* view, kit::Selector sel) override {
        // A command the user's delegate claims does not reach handleCommand, so that delegate can
        // take over the arrow keys.
        if (field.outer_ && field.outer_->controlTextViewDoCommandBySelector(c, view, sel)) return true;
        return field.handleCommand(sel);
    }
    bool controlDidFailToFormatString(kit::Control& c, const std::string& s, const std::string& e) override {
        return field.outer_ && field.outer_->controlDidFailToFormatString(c, s, e);
    }
    void controlTextDidBeginEditing(kit::TextField& f) override {
        if (field.outer_) field.outer_->controlTextDidBeginEditing(f);
    }
    void controlTextDidChange(kit::TextField& f) override {
        // Set before the delegate is told, so that hasUncommittedEdits is already true when it
        // asks.
        field.uncommitted_ = true;
        if (field.outer_) field.outer_->controlTextDidChange(f);
    }
    void controlTextDidEndEditing(kit::TextField& f, int movement) override {
        if (field.outer_) field.outer_->controlTextDidEndEditing(f, movement);
    }
    ZDAbstractTextField& field;
};

ZDAbstractTextField::ZDAbstractTextField(const draw::Rect& frame, bool withStepper)
    : kit::TextField(frame), relay_(std::make_unique<Relay>(*this)) {
    setDelegate(relay_.get());
    // A value typed and left with Tab or a click elsewhere is committed as
    // with Return.
    setSendsActionOnEndEditing(true);
    // Without a stepper both button pointers stay null, which the methods below test for, and no
    // observer is added.
    if (!withStepper) return;
    // A field of 80 by 22 gets two arrows of 11 by 11 at x = 69, the lower at y = 0 and the upper
    // at y = 11.
    const double h = frame.size.height / 2;
    auto make = [&](double y, const char* image, const char* action, const char* verb) {
        auto b = std::make_unique<StepperArrow>(draw::Rect{frame.size.width - StepperWidth, y, StepperWidth, h}, verb, *this);
        b->setBordered(false);
        b->setContinuous(true);
        // A click on an arrow leaves the keyboard focus where it is, so it does not by itself end
        // an edit.
        b->setRefusesFirstResponder(true);
        b->setImage(stepperPicture(image, h));
        b->setTarget(this);
        b->setAction(kit::Selector(action));
        // The button is handed over to the view; up_ and down_ are plain pointers that do not own
        // it.
        return addSubview(std::move(b));
    };
    // Unflipped: the up button is the upper half.
    up_ = make(h, "stepperUp", "incrementAction:", "Increase");
    down_ = make(0, "stepperDown", "decrementAction:", "Decrease");
    // The arrows are bitmaps: a light/dark switch draws them anew.
    fnd::NotificationCenter::defaultCenter().addObserver(
        this, kit::SystemColorsDidChangeNotification, nullptr, [this, h](const fnd::Notification&) {
            up_->setImage(stepperPicture("stepperUp", h));
            down_->setImage(stepperPicture("stepperDown", h));
        });
}

ZDAbstractTextField::~ZDAbstractTextField() {
    // The observer's block holds this, so it must go before the field does.
    fnd::NotificationCenter::defaultCenter().removeObserver(this);
    // relay_ is destroyed before the kit::TextField part, so the slot is cleared first and the
    // base destructor does not find a dangling delegate.
    setDelegate(nullptr);
}

const kit::ActionTable& ZDAbstractTextField::actionTable() const {
    // Built once and shared. The entries are pointers to virtual methods, so a subclass's override
    // runs without a table of its own.
    static const kit::ActionTable table = kit::ActionTable::of<ZDAbstractTextField>(
        kit::TextField::actionTable(), {{"incrementAction:", &ZDAbstractTextField::incrementAction},
                                        {"decrementAction:", &ZDAbstractTextField::decrementAction}});
    return table;
}

void ZDAbstractTextField::setEnabled(bool on) {
    kit::TextField::setEnabled(on);
    // This sets both arrows whatever limit was reported before, so a limit that still holds has to
    // be reported again afterwards.
    if (up_) up_->setEnabled(on);
    if (down_) down_->setEnabled(on);
}

void ZDAbstractTextField::minValueReached(bool reached) {
    if (down_) down_->setEnabled(!reached);
}

void ZDAbstractTextField::maxValueReached(bool reached) {
    if (up_) up_->setEnabled(!reached);
}

draw::Rect ZDAbstractTextField::nativeWidgetRect() const {
    const draw::Rect b = bounds();
    return up_ ? ZDStepperTextFieldCell::innerRectForCellFrame(b) : b;
}

void ZDAbstractTextField::incrementAction(kit::Object*) {}
void ZDAbstractTextField::decrementAction(kit::Object*) {}

bool ZDAbstractTextField::isBigStep(kit::Object* sender) {
    if (hapticSteppers())
        if (auto* button = dynamic_cast<kit::Control*>(sender); button && button->intValue() == 2) return true;
    const kit::Event* e = kit::Application::shared().currentEvent();
    // With no current event, as when code calls the action directly, the step is an ordinary one.
    return e && (e->modifiers() & (kit::EventModifierFlags::Shift | kit::EventModifierFlags::Option));
}

void ZDAbstractTextField::setHapticFeedbackForSteppersEnabled(bool on) { hapticSteppers() = on; }
bool ZDAbstractTextField::isHapticFeedbackForSteppersEnabled() { return hapticSteppers(); }

bool ZDAbstractTextField::handleCommand(kit::Selector) { return false; }

void ZDAbstractTextField::performCommand(kit::Selector sel) {
    if (handleCommand(sel)) return;
    const std::string& n = sel.name();
    const bool leaving = n == "insertNewline:" || n == "insertTab:" || n == "insertBacktab:";
    // Only an edit in progress can be refused; otherwise these commands take the kit's normal
    // course at the end.
    if (leaving && isEditing() && refusesEntry()) {
        kit::Application::shared().beep();
        // The text the edit began with: the model's value as last shown.
        abortEditing();
        // Called directly, with the movement that fits the key, so that uncommitted_ is cleared on
        // this path too.
        didEndEditing(n == "insertNewline:" ? kit::TextMovement::Return
                      : n == "insertTab:"    ? kit::TextMovement::Tab
                                             : kit::TextMovement::Backtab);
        // The kit's handling of the key is skipped by the return below, so Tab and Back-tab have
        // to move the focus here. Return leaves it alone.
        if (window() && n == "insertTab:") window()->selectKeyViewFollowingView(this);
        if (window() && n == "insertBacktab:") window()->selectKeyViewPrecedingView(this);
        return;
    }
    kit::TextField::performCommand(sel);
}

void ZDAbstractTextField::didEndEditing(int) { uncommitted_ = false; }

bool ZDAbstractTextField::abandonsEditOnLeaving(int movement) const {
    // The answer rests on uncommitted_, so it must be asked for before didEndEditing clears the
    // flag. Once dontSend_ is set, typed text left with Tab gives false, and the same text left
    // with the movement Other gives true.
    return dontSend_ && (!uncommitted_ || movement == kit::TextMovement::Other);
}
