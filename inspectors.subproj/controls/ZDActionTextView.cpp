/*
 * Gives typed text an 11-point fixed-pitch font, handles two variants of the Return key itself and
 * passes every other key press to the base text view.
 */
#include "inspectors.subproj/controls/ZDActionTextView.h"

#include "draw/Font.h"
#include "kit/Application.h"
#include "kit/Event.h"

ZDActionTextView::ZDActionTextView(const draw::Rect& frame) : kit::TextView(frame) {
    draw::TextAttributes attrs = typingAttributes();
    attrs.font = draw::Font::userFixedPitchFont(11);
    setTypingAttributes(attrs);
}

ZDActionTextView::~ZDActionTextView() = default;

void ZDActionTextView::keyDown(const kit::Event& e) {
    const std::string& c = e.characters;
    if (!c.empty()) {
        // The keypad key may arrive as character 0x03 or as a carriage return flagged NumericPad;
        // a plain Return matches neither and goes on.
        const bool keypadEnter = c == "\x03" || (c == "\r" && (e.modifiers() & kit::EventModifierFlags::NumericPad));
        if (keypadEnter) {
            kit::Application::shared().sendAction(kit::Selector("checkScript:"), checkTarget_, this);
            return;
        }
        // Option-Return breaks a long line with the continuation mark.
        const bool optionReturn = (c == "\r" || c == "\n") && (e.modifiers() & kit::EventModifierFlags::Option);
        // A view that is not editable inserts nothing here.
        if (optionReturn && isEditable()) {
            insertText("\u00AC\n");
            return;
        }
    }
    kit::TextView::keyDown(e);
}
