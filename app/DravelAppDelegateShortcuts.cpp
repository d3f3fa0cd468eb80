// The preference panes, and keyboard shortcuts: the shared controller made once the menus and the
// tools exist, the Keyboard Shortcuts window, and shortcut set files opened
// through File ▸ Open.

#include "Preferences/KeyCatcherEditor.h"
#include "Preferences/KeyboardShortcutsController.h"
#include "Preferences/KeyboardShortcutsWindowController.h"
#include "Preferences/PreferencesController.h"
#include "Preferences/ZDPlugInActionShortcutsWindowController.h"
#include "Preferences/ZDPreferencePanes.h"
#include "app/DravelAppDelegate.h"
#include "app/ZDDocumentController.h"
#include "kit/Application.h"
#include "kit/Window.h"

void DravelAppDelegate::setupKeyboardShortcuts() {
    KeyboardShortcutsController::sharedController();
    // Script actions' shortcuts are shown and recorded by the application's editor.
    KeyCatcherEditor::setupShortcutEditor();
    ZDDocumentController::setShortcutImporter([this](const std::vector<std::string>& paths) {
        editKeyboardShortcuts(nullptr);
        if (shortcutsWindow_) shortcutsWindow_->importShortcutsFromURLs(paths);
    });
}

void DravelAppDelegate::editKeyboardShortcuts(kit::Object*) {
    if (!shortcutsWindow_) shortcutsWindow_ = std::make_unique<KeyboardShortcutsWindowController>();
    shortcutsWindow_->showWindow(nullptr);
    if (kit::Window* w = shortcutsWindow_->window()) w->makeKeyAndOrderFront(nullptr);
}

void DravelAppDelegate::showPlugInActionShortcuts(kit::Object*) {
    if (!plugInShortcutsWindow_) plugInShortcutsWindow_ = std::make_unique<ZDPlugInActionShortcutsWindowController>();
    else plugInShortcutsWindow_->reloadRows();
    plugInShortcutsWindow_->showWindow(nullptr);
    if (kit::Window* w = plugInShortcutsWindow_->window()) w->makeKeyAndOrderFront(nullptr);
}

void DravelAppDelegate::setupPreferencePanes() {
    PreferencesController::install();
    ZDGeneralPreferences::setResourceManagerProvider([]() -> ZUIResourceManager* {
        DravelAppDelegate* d = DravelAppDelegate::sharedController();
        return d ? &d->resourceManager() : nullptr;
    });
}
