/*
 * Requires Option, a named alternate action and an enabled button; otherwise the inherited press
 * handling runs.
 */
#include "inspectors.subproj/controls/ZDPopUpButton.h"

#include "kit/Event.h"

void ZDPopUpButton::mouseDown(const kit::Event& e) {
    if ((e.modifiers() & kit::EventModifierFlags::Option) && !alternate_.name().empty() && isEnabled()) {
        sendAction(alternate_, target());
        return;
    }
    kit::PopUpButton::mouseDown(e);
}
