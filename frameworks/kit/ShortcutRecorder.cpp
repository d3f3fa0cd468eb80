// The shortcut recorder control and the key-code texts of shortcuts.

#include "kit/ShortcutRecorder.h"

#include <QString>

#include "draw/BezierPath.h"
#include "draw/Context.h"
#include "draw/TextLayout.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/KeyboardLayout.h"
#include "kit/SystemColors.h"
#include "kit/Window.h"

namespace kit {

namespace {

// Case is changed through QString because the strings are UTF-8: a bytewise toupper would miss or
// damage letters such as "é".
std::string upper(const std::string& s) { return QString::fromStdString(s).toUpper().toStdString(); }
std::string lower(const std::string& s) { return QString::fromStdString(s).toLower().toStdString(); }

// Flags outside these four are masked off, so lock states or other bits in an event do not make
// two equal shortcuts differ.
constexpr unsigned kRelevantFlags = EventModifierFlags::Shift | EventModifierFlags::Control |
                                    EventModifierFlags::Option | EventModifierFlags::Command;

}  // namespace

std::string keyCodeString(int code, bool shift) {
    // Space is kept out of the glyph branch even if the table counts it as special, so its text is
    // what the layout types for it.
    if (code != KeyCode::Space && isSpecialKeyCode(code)) return specialKeyGlyph(code);
    return upper(KeyboardLayout::current()->charactersForKeyCode(code, shift));
}

std::string plainKeyCodeString(int code, bool shift) {
    if (code != KeyCode::Space && isSpecialKeyCode(code)) return specialKeyPlainName(code);
    return KeyboardLayout::current()->charactersForKeyCode(code, shift);
}

std::pair<std::string, unsigned> menuKeyEquivalent(int code, unsigned flags) {
    flags &= kRelevantFlags;
    // Without a key the masked flags are still returned; callers tell the case by the empty
    // string.
    if (code < 0) return {{}, flags};
    if (char32_t c = specialKeyCharacter(code)) return {utf8FromCodePoint(c), flags};
    // What the key types with the Shift the shortcut holds: kit's key events
    // carry that, so Ctrl+Shift+5 matches "%" on a US layout.
    const std::string typed =
        KeyboardLayout::current()->charactersForKeyCode(code, (flags & EventModifierFlags::Shift) != 0);
    // Shift stays in the flags while the letter goes to lower case: Shift+S gives "s" with Shift,
    // and Shift+5 on a US layout gives "%" with Shift.
    return {lower(typed), flags};
}

std::string shortcutLabel(int code, unsigned flags) {
    if (code < 0) return {};
    std::string key;
    // The key is looked up without Shift, since the modifier text already names it: the label
    // reads Shift+5, not Shift+%.
    if (isSpecialKeyCode(code)) key = specialKeyPlainName(code);
    else key = upper(KeyboardLayout::current()->charactersForKeyCode(code, false));
    // A code that types nothing on this layout gives no label at all, rather than modifiers with
    // nothing after them.
    if (key.empty()) return {};
    return desktopModifierText(flags) + key;
}

// Goes from the surest source to the weakest: the physical key code, then a special key's
// character, then Space, and last a search of the current layout for a key that types the event's
// characters.
int keyCodeOfEvent(const Event& e) {
    if (int c = KeyboardLayout::keyCodeForX11KeyCode(e.keyCode); c >= 0) return c;
    const char32_t first = e.firstCharacterIgnoringModifiers();
    if (int c = specialKeyCodeForCharacter(first); c >= 0) return c;
    if (first == U' ') return KeyCode::Space;
    const std::string chars = lower(e.charactersIgnoringModifiers);
    if (chars.empty()) return -1;
    auto layout = KeyboardLayout::current();
    // The unshifted pass covers the whole table before the shifted one starts, so a character that
    // one key types plainly and another with Shift resolves to the plain key. "S" is found here as
    // "s"; "%" on a US layout is found in the second pass, which compares the characters as they
    // came.
    for (int code = 0; code < KeyCode::Count; ++code)
        if (layout->charactersForKeyCode(code, false) == chars) return code;
    for (int code = 0; code < KeyCode::Count; ++code)
        if (layout->charactersForKeyCode(code, true) == e.charactersIgnoringModifiers) return code;
    return -1;
}

// ---- the control ------------------------------------------------------------------------

ShortcutRecorder::ShortcutRecorder(draw::Rect frame) : Control(frame) {}
ShortcutRecorder::~ShortcutRecorder() = default;

// Stores and redraws only; the value handler and the action are left to recordKey, so setting a
// value from code does not report back.
void ShortcutRecorder::setValue(ShortcutRecorderValue v) {
    if (v == value_) return;
    value_ = std::move(v);
    setNeedsDisplay();
}

std::string ShortcutRecorder::displayedText() const {
    if (recording_) return "Type shortcut";
    return shortcutLabel(value_.keyCode, value_.modifierFlags);
}

bool ShortcutRecorder::beginRecording() {
    if (!isEnabled()) return false;
    // A view outside a window skips the focus step and records at once. In a window, a refused
    // focus change leaves the control as it was.
    if (Window* w = window(); w && w->firstResponder() != this && !w->makeFirstResponder(this)) return false;
    recording_ = true;
    setNeedsDisplay();
    return true;
}

void ShortcutRecorder::endRecording() {
    if (!recording_) return;
    // Cleared before the delegate is told, so if the delegate moves the focus, the nested call
    // from resignFirstResponder returns at the check above and the delegate hears once per
    // recording.
    recording_ = false;
    setNeedsDisplay();
    if (delegate_) delegate_->shortcutRecorderDidEndRecording(*this);
}

bool ShortcutRecorder::resignFirstResponder() {
    endRecording();
    return true;
}

void ShortcutRecorder::mouseDown(const Event&) {
    if (!recording_) beginRecording();
}

// Answers true on every path, so while recording even refused and unknown keys are consumed and do
// not reach the menus.
bool ShortcutRecorder::recordKey(const Event& e) {
    const unsigned flags = e.modifierFlags & kRelevantFlags;
    const char32_t first = e.firstCharacterIgnoringModifiers();
    // Escape cancels only when bare; with a modifier held it goes on to be recorded like another
    // key.
    if (flags == 0 && first == 27) {  // Escape cancels
        endRecording();
        return true;
    }
    if (flags == 0 && (first == 127 || first == 8 || first == FunctionKey::Delete)) {  // clears
        ShortcutRecorderValue cleared;
        setValue(cleared);
        if (valueHandler_) valueHandler_(value_);
        sendAction();
        endRecording();
        return true;
    }
    const int code = keyCodeOfEvent(e);
    if (code < 0) return true;  // a key the table does not know: keep waiting
    // Shift alone does not count as a modifier here: Shift+A is refused, Ctrl+A passes, and so
    // does a special key on its own.
    const bool needsModifier = !(flags & (EventModifierFlags::Command | EventModifierFlags::Option |
                                          EventModifierFlags::Control)) &&
                               !isSpecialKeyCode(code);
    if (needsModifier && !(delegate_ && delegate_->shortcutRecorderAllowsAnyFlags(*this, code, flags))) {
        // Recording stays on after the beep, so the user can try another combination at once.
        Application::shared().beep();
        return true;
    }
    ShortcutRecorderValue v;
    v.keyCode = code;
    v.modifierFlags = flags;
    v.charactersIgnoringModifiers = lower(e.charactersIgnoringModifiers);
    // The stored text leaves Shift out, as the flags hold it: Ctrl+Shift+5 on a US layout stores
    // "5". Special keys store their plain name.
    if (isSpecialKeyCode(code) || v.charactersIgnoringModifiers.empty()) v.charactersIgnoringModifiers = plainKeyCodeString(code);
    else v.charactersIgnoringModifiers = KeyboardLayout::current()->charactersForKeyCode(code, false);
    setValue(v);
    // The value is already in place when the handler and the action run, so both can read it
    // through value(); isRecording() is still true for them because recording ends last.
    if (valueHandler_) valueHandler_(value_);
    sendAction();
    endRecording();
    return true;
}

void ShortcutRecorder::keyDown(const Event& e) {
    if (recording_) recordKey(e);
    else if (e.firstCharacterIgnoringModifiers() == U' ') beginRecording();
    else Control::keyDown(e);
}

bool ShortcutRecorder::performKeyEquivalent(const Event& e) {
    // While recording, shortcuts of the menus are recorded, not performed.
    if (recording_ && window() && window()->firstResponder() == this) return recordKey(e);
    return Control::performKeyEquivalent(e);
}

void ShortcutRecorder::drawRect(const draw::Rect&, draw::Context& ctx) {
    // A stroke is centred on its path, so half a point of inset keeps the one-point border inside
    // the bounds.
    const draw::Rect b = draw::insetRect(bounds(), 0.5, 0.5);
    // Half the height gives fully round ends on a low control, and 6 is the limit: an inset height
    // of 8 gives 4, one of 21 gives 6.
    const double radius = std::min(b.height() / 2, 6.0);
    draw::BezierPath shape = draw::BezierPath::roundedRect(b, radius, radius);
    // The field's ground and ink follow the appearance (a text field's colours).
    const bool dark = isDarkAppearance();
    const draw::Color ground = dark ? draw::Color::textBackgroundColor() : draw::Color::whiteColor();
    ctx.setFillColor(recording_ ? (dark ? draw::Color::selectedTextBackgroundColor() : draw::Color::deviceRGB(0.85, 0.91, 1.0))
                                : ground);
    ctx.fill(shape);
    ctx.setStrokeColor(recording_ ? draw::Color::deviceRGB(0.2, 0.45, 0.9) : draw::Color::deviceGray(dark ? 0.45 : 0.65));
    ctx.setLineWidth(1);
    ctx.stroke(shape, draw::LineStyleSource::Context);
    std::string text = displayedText();
    const bool placeholder = text.empty();
    if (placeholder) text = "Click to record";
    draw::TextAttributes attrs;
    attrs.font = draw::Font::systemFont(12);
    attrs.foregroundColor = (placeholder || recording_ || !isEnabled()) ? draw::Color::deviceGray(0.5)
                                                                         : (dark ? draw::Color::textColor() : draw::Color::blackColor());
    draw::TextLayout layout(draw::AttributedString(text, attrs));
    const draw::Rect used = layout.usedRect();
    const double x = b.midX() - used.width() / 2;
    // The layout is drawn from its top edge, which lies above the middle: a smaller y in a flipped
    // view, a larger one otherwise.
    const double top = isFlipped() ? b.midY() - used.height() / 2 : b.midY() + used.height() / 2;
    layout.draw(ctx, draw::Point(x, top));
}

}  // namespace kit
