#pragma once
// The editor of plug-in action shortcuts: how the automation framework shows
// a script action's shortcut, puts it on a menu item and lets the user
// record a new one in place.
//
// ZDPlugInActionShortcutEditor is the editor type the automation framework
// asks for (installed once at start-up with setImplementation);
// KeyCatcherEditor is the application's: it wraps the shortcut recorder.
// F1 to F19 may be recorded with any modifiers or none; other keys follow
// the recorder's own rules.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "draw/AttributedString.h"
#include "kit/ShortcutRecorder.h"

namespace kit {
class MenuItem;
class View;
}

// One plug-in action shortcut: a key code of kit's key table and modifier flags.
struct PlugInActionShortcut {
    std::uint16_t code = 0;
    unsigned flags = 0;
    bool operator==(const PlugInActionShortcut&) const = default;
};

class ZDPlugInActionShortcutEditing {
public:
    virtual ~ZDPlugInActionShortcutEditing() = default;
    // Ends recording by moving the keyboard focus away from the recorder.
    virtual void endEditing() = 0;
};

class ZDPlugInActionShortcutEditor {
public:
    using Completion = std::function<void(std::optional<PlugInActionShortcut>)>;
    virtual ~ZDPlugInActionShortcutEditor() = default;
    virtual draw::AttributedString label(std::optional<PlugInActionShortcut> shortcut) const = 0;
    virtual void setKeyEquivalent(kit::MenuItem& item, PlugInActionShortcut shortcut) const = 0;
    // A new editor, already recording, inside container.
    virtual std::unique_ptr<ZDPlugInActionShortcutEditing> beginEditing(std::optional<PlugInActionShortcut> shortcut,
                                                                         kit::View& container,
                                                                         Completion onEndEditing) const = 0;

    static void setImplementation(std::shared_ptr<const ZDPlugInActionShortcutEditor> editor);
    static const ZDPlugInActionShortcutEditor* implementation();
};

class KeyCatcherEditor : public ZDPlugInActionShortcutEditing, public kit::ShortcutRecorderDelegate {
public:
    using Completion = ZDPlugInActionShortcutEditor::Completion;
    // The editor type (stateless).
    class Type : public ZDPlugInActionShortcutEditor {
    public:
        draw::AttributedString label(std::optional<PlugInActionShortcut> shortcut) const override;
        void setKeyEquivalent(kit::MenuItem& item, PlugInActionShortcut shortcut) const override;
        std::unique_ptr<ZDPlugInActionShortcutEditing> beginEditing(std::optional<PlugInActionShortcut> shortcut,
                                                                     kit::View& container,
                                                                     Completion onEndEditing) const override;
    };

    // Installs the type as the automation framework's editor (once, at start-up).
    static void setupShortcutEditor();

    KeyCatcherEditor(std::optional<PlugInActionShortcut> shortcut, Completion onEndEditing);
    ~KeyCatcherEditor() override;
    KeyCatcherEditor(const KeyCatcherEditor&) = delete;
    KeyCatcherEditor& operator=(const KeyCatcherEditor&) = delete;

    void endEditing() override;
    const kit::ShortcutRecorderValue& shortcut() const { return value_; }
    kit::ShortcutRecorder* recorder() const { return recorder_; }

    // recorder delegate
    bool shortcutRecorderAllowsAnyFlags(kit::ShortcutRecorder&, int code, unsigned flags) override;
    void shortcutRecorderDidEndRecording(kit::ShortcutRecorder&) override;

private:
    friend class Type;
    void attach(kit::View& container);
    kit::ShortcutRecorderValue value_;
    Completion onEndEditing_;
    kit::ShortcutRecorder* recorder_ = nullptr;       // in the container while recording
    std::unique_ptr<kit::View> removedRecorder_;       // kept until the editor goes
};
