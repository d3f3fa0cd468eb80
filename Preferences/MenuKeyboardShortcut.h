#pragma once
// MenuKeyboardShortcut: the shortcut of one main-menu command; saving or
// reverting writes the setting into the item's key equivalent and mask.
// ToolKeyboardShortcut: the shortcut of one tool; saving or reverting writes
// the key into the tool's hot key (modifiers never reach tools) and posts
// KeyboardShortcutsChangedNotification.
//
// A menu shortcut is stored under the English titles from the top-level
// menu down to the item, joined with " ▸ " ("File ▸ Save As…"), the same in
// every language; a tool shortcut under the tool's fixed label.

#include <memory>
#include <string>
#include <vector>

#include "Preferences/KeyboardShortcut.h"

namespace kit {
class Menu;
class MenuItem;
}
class ZDTool;

inline constexpr const char* KeyboardShortcutsChangedNotification = "KeyboardShortcutsChanged";

// A node of the shortcut tree: a group (name and children) or a leaf shortcut.
struct KeyboardShortcutNode {
    std::string name;
    std::vector<KeyboardShortcutNode> children;
    std::shared_ptr<KeyboardShortcut> shortcut;  // set for a leaf
    bool isLeaf() const { return static_cast<bool>(shortcut); }
};
using KeyboardShortcutTree = std::vector<KeyboardShortcutNode>;

class MenuKeyboardShortcut : public KeyboardShortcut {
public:
    static constexpr const char* PathSeparator = " \u25B8 ";

    // The nodes of menu's items: groups for submenus with shortcuts, leaves for
    // items with an action and no represented object.
    static KeyboardShortcutTree shortcutsForMenu(kit::Menu& menu, KeyboardShortcutContext* context);
    // The archive identifier of an item (empty for none).
    static std::string archiveIdentifierForItem(const kit::MenuItem* item);

    // The item while its menu still holds it (menus that rebuild their items
    // when they open drop the old ones), else null.
    kit::MenuItem* menuItem() const { return menuItem_.lock().get(); }
    void setMenuItem(const std::shared_ptr<kit::MenuItem>& item);

    std::string archiveIdentifier() const override { return archiveIdentifierForItem(menuItem()); }
    std::string localizedWarning() const override;
    bool isAvailable() const override;
    void save() override;
    void revert() override;

private:
    void applyToMenuItem();
    std::weak_ptr<kit::MenuItem> menuItem_;
};

class ToolKeyboardShortcut : public KeyboardShortcut {
public:
    // The key a tool label has by default; empty for none.
    static std::string factoryKeyForToolLabel(const std::string& label);
    static std::vector<std::shared_ptr<ToolKeyboardShortcut>> shortcutsForTools(
        const std::vector<std::shared_ptr<ZDTool>>& tools, KeyboardShortcutContext* context);

    const std::string& identifier() const { return identifier_; }
    void setIdentifier(std::string identifier);
    ZDTool* tool() const { return tool_.get(); }
    void setTool(std::shared_ptr<ZDTool> tool) { tool_ = std::move(tool); }

    std::string archiveIdentifier() const override { return identifier_; }
    unsigned keyFlags() const override { return 0; }
    void save() override;
    void revert() override;

private:
    void applyToTool();
    std::string identifier_;
    std::shared_ptr<ZDTool> tool_;
};
