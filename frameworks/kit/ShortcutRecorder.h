#pragma once
// kit::ShortcutRecorder: the control that records a keyboard shortcut, its
// value, and the key-code texts shortcuts are shown and stored with.
//
// Key codes are those of kit::KeyboardLayout's fixed table. The value of a
// recording is the key code, the modifier flags held (EventModifierFlags) and
// the characters the key typed without modifiers.

#include <functional>
#include <string>
#include <utility>

#include "kit/Control.h"

namespace kit {

struct ShortcutRecorderValue {
    int keyCode = -1;                          // -1: no key
    unsigned modifierFlags = 0;
    std::string charactersIgnoringModifiers;
    bool fromShortcut = false;                 // the value came from the shortcut itself (not a recording)
    bool hasKey() const { return keyCode >= 0; }
    bool operator==(const ShortcutRecorderValue&) const = default;
};

// The key's text as shown: the glyph of a special key ("↩", "F5"), otherwise
// what the key types (with Shift when asked) in upper case.
std::string keyCodeString(int code, bool shift = false);
// The plain text: a special key's name ("Return", "F5"; the space bar " "),
// otherwise what the key types (with Shift when asked), unchanged.
std::string plainKeyCodeString(int code, bool shift = false);
// A menu item's key equivalent and modifier mask for a key code and flags;
// an empty key for a code without a key.
std::pair<std::string, unsigned> menuKeyEquivalent(int code, unsigned flags);
// The desktop's label of a shortcut: "Ctrl+Shift+S", "F5", "Alt+Space".
std::string shortcutLabel(int code, unsigned flags);
// The key code of a key event: its X11 key code through the table, else
// found from its characters on the current layout; -1 when none.
struct Event;
int keyCodeOfEvent(const Event& e);

// The control: click it (or editShortcut) to record; the next key pressed
// with its modifiers becomes the value, Escape cancels, Backspace or Delete
// with no modifiers clears. A key without Command, Option or Control is
// refused unless it is a special key or the delegate allows it; Escape or
// losing the focus ends recording. The action is sent when the value
// changes; the delegate hears when recording ends.
class ShortcutRecorder;
class ShortcutRecorderDelegate {
public:
    virtual ~ShortcutRecorderDelegate() = default;
    // Whether the flags of code are accepted whatever they are (F-keys alone).
    virtual bool shortcutRecorderAllowsAnyFlags(ShortcutRecorder&, int code, unsigned flags) {
        (void)code;
        (void)flags;
        return false;
    }
    virtual void shortcutRecorderDidEndRecording(ShortcutRecorder&) {}
};

class ShortcutRecorder : public Control {
public:
    explicit ShortcutRecorder(draw::Rect frame = {});
    ~ShortcutRecorder() override;

    const ShortcutRecorderValue& value() const { return value_; }
    void setValue(ShortcutRecorderValue v);
    // Called with each recorded value (the binding to a shortcut).
    void setValueHandler(std::function<void(const ShortcutRecorderValue&)> h) { valueHandler_ = std::move(h); }

    ShortcutRecorderDelegate* delegate() const { return delegate_; }
    void setDelegate(ShortcutRecorderDelegate* d) { delegate_ = d; }  // non-owning

    bool isRecording() const { return recording_; }
    // Makes the control first responder of its window (when in one) and records.
    bool beginRecording();
    void endRecording();

    // What the control shows: the value's label, "Type shortcut" while recording.
    std::string displayedText() const;

    // View
    void drawRect(const draw::Rect& dirty, draw::Context& ctx) override;
    void mouseDown(const Event& e) override;
    void keyDown(const Event& e) override;
    bool performKeyEquivalent(const Event& e) override;
    bool acceptsFirstResponder() const override { return true; }
    bool resignFirstResponder() override;

    AccessibilityRole accessibilityRole() const override;
    std::string accessibilityValue() const override;
    unsigned accessibilityActions() const override;
    bool accessibilityPerformAction(unsigned action) override;

private:
    bool recordKey(const Event& e);
    ShortcutRecorderValue value_;
    std::function<void(const ShortcutRecorderValue&)> valueHandler_;
    ShortcutRecorderDelegate* delegate_ = nullptr;
    bool recording_ = false;
};

}  // namespace kit
