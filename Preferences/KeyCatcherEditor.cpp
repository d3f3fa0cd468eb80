/*
 * Lets the user record a plug-in action's shortcut in place, and puts stored shortcuts on menu
 * items. One shared editor type is held for the whole process; it makes a separate editor object
 * for each recording. That object places a recorder in the caller's container, copies each value
 * the recorder reports, and hands the last one to the completion when recording ends. Ending runs
 * through the recorder's delegate call, whether it was started by endEditing or by the recorder
 * itself.
 */
#include "Preferences/KeyCatcherEditor.h"

#include "AppleScript/javascript/ZDAutomationMenu.h"
#include "Preferences/KeyboardShortcutText.h"
#include "kit/KeyboardLayout.h"
#include "kit/Menu.h"
#include "kit/View.h"
#include "kit/Window.h"

namespace {
std::shared_ptr<const ZDPlugInActionShortcutEditor>& installed() {
    // Being local to the function, the holder is built on first use, so a caller during static
    // initialisation still finds it ready.
    static std::shared_ptr<const ZDPlugInActionShortcutEditor> editor;
    return editor;
}
}  // namespace

void ZDPlugInActionShortcutEditor::setImplementation(std::shared_ptr<const ZDPlugInActionShortcutEditor> editor) {
    installed() = std::move(editor);
}
// The pointer is borrowed: it can dangle once setImplementation installs another editor. It is
// null until the first installation.
const ZDPlugInActionShortcutEditor* ZDPlugInActionShortcutEditor::implementation() { return installed().get(); }

void KeyCatcherEditor::setupShortcutEditor() {
    // The cast gives null both when nothing is installed and when another type is, so either case
    // installs this one; a repeated call keeps the existing object.
    if (!dynamic_cast<const Type*>(ZDPlugInActionShortcutEditor::implementation()))
        ZDPlugInActionShortcutEditor::setImplementation(std::make_shared<Type>());
    // The Automation menu puts stored shortcuts on its action items through the editor.
    ZDSetPlugInActionKeyEquivalentSetter([](kit::MenuItem& item, ZDStoredPlugInActionShortcut s) {
        if (const ZDPlugInActionShortcutEditor* editor = ZDPlugInActionShortcutEditor::implementation())
            editor->setKeyEquivalent(item, PlugInActionShortcut{s.code, s.flags});
    });
}

// ---- the type -------------------------------------------------------------------------------

draw::AttributedString KeyCatcherEditor::Type::label(std::optional<PlugInActionShortcut> shortcut) const {
    if (!shortcut) {
        draw::TextAttributes grey;
        grey.foregroundColor = draw::Color::deviceGray(0.5);
        return draw::AttributedString(ZDShortcutString("assign shortcut"), grey);
    }
    std::string text = kit::shortcutLabel(shortcut->code, shortcut->flags);
    if (text.empty()) text = "??";
    return draw::AttributedString(text);
}

void KeyCatcherEditor::Type::setKeyEquivalent(kit::MenuItem& item, PlugInActionShortcut shortcut) const {
    auto [key, mask] = kit::menuKeyEquivalent(shortcut.code, shortcut.flags);
    item.setKeyEquivalent(key);
    item.setKeyEquivalentModifierMask(mask);
}

std::unique_ptr<ZDPlugInActionShortcutEditing> KeyCatcherEditor::Type::beginEditing(
    std::optional<PlugInActionShortcut> shortcut, kit::View& container, Completion onEndEditing) const {
    auto editor = std::make_unique<KeyCatcherEditor>(shortcut, std::move(onEndEditing));
    editor->attach(container);
    return editor;
}

// ---- one editing ----------------------------------------------------------------------------

KeyCatcherEditor::KeyCatcherEditor(std::optional<PlugInActionShortcut> shortcut, Completion onEndEditing)
    : onEndEditing_(std::move(onEndEditing)) {
    if (shortcut) {
        value_.keyCode = shortcut->code;
        value_.modifierFlags = shortcut->flags;
    }
}

KeyCatcherEditor::~KeyCatcherEditor() {
    if (recorder_) {
        recorder_->setDelegate(nullptr);
        recorder_->setValueHandler(nullptr);
        recorder_->removeFromSuperview();
    }
}

void KeyCatcherEditor::attach(kit::View& container) {
    auto recorder = std::make_unique<kit::ShortcutRecorder>(container.bounds());
    recorder->setAutoresizingMask(kit::View::WidthSizable | kit::View::HeightSizable);
    recorder->setValue(value_);
    recorder->setDelegate(this);
    // The handler captures this, so it has to be cleared before the editor goes, as the destructor
    // and the end of recording both do.
    recorder->setValueHandler([this](const kit::ShortcutRecorderValue& v) { value_ = v; });
    recorder_ = container.addSubview(std::move(recorder));
    if (container.window()) recorder_->beginRecording();
}

bool KeyCatcherEditor::shortcutRecorderAllowsAnyFlags(kit::ShortcutRecorder&, int code, unsigned) {
    using namespace kit::KeyCode;
    // F5 with no modifiers gives true here, while a letter key gives false and stays under the
    // recorder's own rules.
    for (int f : {F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13, F14, F15, F16, F17, F18, F19})
        if (code == f) return true;
    return false;
}

void KeyCatcherEditor::endEditing() {
    if (!recorder_) return;
    kit::Window* w = recorder_->window();
    if (!w) {
        recorder_->endRecording();
        return;
    }
    // Offers the focus to the nearest ancestor that takes it, climbing on when one refuses.
    for (kit::View* v = recorder_->superview(); v; v = v->superview()) {
        if (v->acceptsFirstResponder() && w->makeFirstResponder(v)) return;
    }
    w->makeFirstResponder(nullptr);
    // Giving up focus may already have ended the recording and cleared recorder_, hence the second
    // null check.
    if (recorder_ && recorder_->isRecording()) recorder_->endRecording();
}

void KeyCatcherEditor::shortcutRecorderDidEndRecording(kit::ShortcutRecorder& recorder) {
    if (&recorder != recorder_) return;
    // Detached before the removal, so that losing its place in the view tree cannot call back into
    // this editor.
    recorder.setDelegate(nullptr);
    recorder.setValueHandler(nullptr);
    // The recorder is still on the call stack: keep it until the editor goes.
    removedRecorder_ = recorder.removeFromSuperview();
    recorder_ = nullptr;
    Completion done = std::move(onEndEditing_);
    onEndEditing_ = nullptr;
    std::optional<PlugInActionShortcut> result;
    // A negative key code means no shortcut: -1 gives an empty result, while 0 is a real key and
    // is passed on.
    if (value_.keyCode >= 0) result = PlugInActionShortcut{std::uint16_t(value_.keyCode), value_.modifierFlags};
    if (done) done(result);
}
