/*
 * Turns live menus and tools into editable shortcuts, and writes the key each shortcut holds back
 * to its target. The two builders, shortcutsForMenu and shortcutsForTools, walk the menu tree or
 * tool list, tie each shortcut to its target and context, and then set its factory key inside a
 * block. After that, save() and revert() let the base class settle the state first and then apply
 * it, so the target gets the resulting key. Menu shortcuts hold their item weakly and do nothing
 * to it once it is gone.
 */
#include "Preferences/MenuKeyboardShortcut.h"

#include "Preferences/KeyboardShortcutContext.h"
#include "Preferences/KeyboardShortcutText.h"
#include "foundation/NotificationCenter.h"
#include "gadgets.subproj/ZDTool.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Menu.h"

namespace {
// Shift is left out on purpose: Shift+K still counts as having no modifier in localizedWarning().
constexpr unsigned kCommandKeys =
    kit::EventModifierFlags::Control | kit::EventModifierFlags::Option | kit::EventModifierFlags::Command;
}

// ---- menus ------------------------------------------------------------------------------

KeyboardShortcutTree MenuKeyboardShortcut::shortcutsForMenu(kit::Menu& menu, KeyboardShortcutContext* context) {
    menu.update();
    KeyboardShortcutTree nodes;
    for (const auto& itemPtr : menu.items()) {
        kit::MenuItem& item = *itemPtr;
        if (item.isSeparatorItem()) continue;
        if (kit::Menu* sub = item.submenu()) {
            KeyboardShortcutTree children = shortcutsForMenu(*sub, context);
            // A group node has children and a null shortcut, a leaf the reverse. A submenu that
            // yields no shortcuts gets no group.
            if (!children.empty()) nodes.push_back({item.title(), std::move(children), nullptr});
            continue;
        }
        if (!item.action()) continue;
        if (item.representedObject().has_value()) continue;
        auto shortcut = std::make_shared<MenuKeyboardShortcut>();
        shortcut->setName(item.title());
        shortcut->setMenuItem(itemPtr);
        shortcut->setShortcutContext(context);
        shortcut->loadFactorySettingsUsingBlock([&] {
            const std::string& key = item.keyEquivalent();
            if (key.empty()) return;
            unsigned flags = item.keyEquivalentModifierMask();
            // An uppercase key equivalent implies Shift, and the uppercasing below would lose
            // that. "S" with Command becomes "S" with Command+Shift, while "s" stays Command only.
            if (key != ZDLowercaseString(key)) flags |= kit::EventModifierFlags::Shift;
            shortcut->setCharacters(ZDUppercaseString(key));
            shortcut->setKeyFlags(flags);
        });
        nodes.push_back({shortcut->name(), {}, shortcut});
    }
    return nodes;
}

// Builds the path from the item upwards out of untranslated titles, so it does not depend on the
// interface language. The loop stops at the menu without a supermenu, whose title is left out:
// Save in the File menu gives "File", PathSeparator, "Save".
std::string MenuKeyboardShortcut::archiveIdentifierForItem(const kit::MenuItem* item) {
    if (!item) return {};
    std::string id = item->untranslatedTitle();
    for (const kit::Menu* m = item->menu(); m && m->supermenu(); m = m->supermenu()) {
        const kit::MenuItem* above = m->supermenuItem();
        id = (above ? above->untranslatedTitle() : m->title()) + PathSeparator + id;
    }
    return id;
}

void MenuKeyboardShortcut::setMenuItem(const std::shared_ptr<kit::MenuItem>& item) {
    // Read before the item is replaced, because archiveIdentifierChanged() needs the previous
    // identifier.
    const std::string old = archiveIdentifier();
    menuItem_ = item;
    archiveIdentifierChanged(old);
}

std::string MenuKeyboardShortcut::localizedWarning() const {
    const std::string base = KeyboardShortcut::localizedWarning();
    if (!characters().empty() && !(keyFlags() & kCommandKeys) && !isSpecial()) {
        std::string w = ZDShortcutString(
            "\u26A0\uFE0F This menu shortcut does not have any modifier keys, so it may not always be available.");
        if (!base.empty()) w += "\n\n" + base;
        return w;
    }
    return base;
}

bool MenuKeyboardShortcut::isAvailable() const {
    const auto item = menuItem_.lock();
    if (!item) return false;
    const kit::MenuItem* top = item.get();
    // One hidden ancestor makes the item unavailable. The climb leaves top at the outermost item,
    // which must sit directly in the main menu, so items of detached or other menus fail.
    for (const kit::MenuItem* i = item.get(); i; i = i->menu() ? i->menu()->supermenuItem() : nullptr) {
        if (i->isHidden()) return false;
        top = i;
    }
    return top->menu() && top->menu() == kit::Application::shared().mainMenu();
}

void MenuKeyboardShortcut::save() {
    KeyboardShortcut::save();
    applyToMenuItem();
}

void MenuKeyboardShortcut::revert() {
    KeyboardShortcut::revert();
    applyToMenuItem();
}

void MenuKeyboardShortcut::applyToMenuItem() {
    const auto item = menuItem_.lock();
    if (!item) return;
    const kit::ShortcutRecorderValue v = shortcutRecorderSettings();
    auto [key, mask] = kit::menuKeyEquivalent(v.keyCode, v.modifierFlags);
    if (key.empty() && !characters().empty()) {
        // A key the current layout does not have: keep its characters.
        key = ZDLowercaseString(characters());
        // The lowercase key no longer implies Shift, so the mask has to carry it.
        mask = keyFlags();
    }
    item->setKeyEquivalent(key);
    item->setKeyEquivalentModifierMask(mask);
    if (kit::Menu* m = item->menu()) m->notifyChanged();
}

// ---- tools ------------------------------------------------------------------------------

std::string ToolKeyboardShortcut::factoryKeyForToolLabel(const std::string& label) {
    static const std::pair<const char*, const char*> table[] = {
        {"Artboard", "A"}, {"Browse", "B"},       {"Diagramming", "D"}, {"Hand", " "},
        {"Line", "C"},     {"Magnet", "M"},       {"Pen", "E"},         {"Point Editor", "F"},
        {"Rubber Stamp", "R"}, {"Selection", "V"}, {"Shape", "S"},      {"Style Brush", "W"},
        {"Text", "T"},     {"Zoom", "Z"},
    };
    // Labels must match exactly, including case. Any other tool starts with no factory key.
    for (const auto& [l, k] : table)
        if (label == l) return k;
    return {};
}

std::vector<std::shared_ptr<ToolKeyboardShortcut>> ToolKeyboardShortcut::shortcutsForTools(
    const std::vector<std::shared_ptr<ZDTool>>& tools, KeyboardShortcutContext* context) {
    std::vector<std::shared_ptr<ToolKeyboardShortcut>> out;
    for (const auto& tool : tools) {
        if (!tool || tool->isDivider()) continue;  // the palette's divider selects nothing
        auto s = std::make_shared<ToolKeyboardShortcut>();
        s->setIdentifier(tool->label());
        s->setName(tool->localizedLabel());
        s->setShortcutContext(context);
        s->setTool(tool);
        s->loadFactorySettingsUsingBlock([&] {
            s->setCharacters(factoryKeyForToolLabel(tool->label()));
            // This save() already sets the tool's hot key and posts the change notification, so
            // setTool() has to come before the block.
            s->save();
        });
        out.push_back(std::move(s));
    }
    return out;
}

void ToolKeyboardShortcut::setIdentifier(std::string identifier) {
    const std::string old = archiveIdentifier();
    identifier_ = std::move(identifier);
    archiveIdentifierChanged(old);
}

void ToolKeyboardShortcut::save() {
    KeyboardShortcut::save();
    applyToTool();
    // Posted after the hot key is set, so observers that read the tool find the new key.
    fnd::NotificationCenter::defaultCenter().post(KeyboardShortcutsChangedNotification, this);
}

void ToolKeyboardShortcut::revert() {
    KeyboardShortcut::revert();
    applyToTool();
    fnd::NotificationCenter::defaultCenter().post(KeyboardShortcutsChangedNotification, this);
}

void ToolKeyboardShortcut::applyToTool() {
    if (!tool_) return;
    // No characters clears the hot key to 0. Otherwise only the first code point counts, in
    // lowercase: "V" gives 'v'.
    tool_->setHotKey(characters().empty() ? 0 : ZDFirstCodePoint(ZDLowercaseString(characters())));
}
