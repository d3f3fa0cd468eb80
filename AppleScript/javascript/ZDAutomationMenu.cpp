/*
 * Builds the Automation menu and refills its plug-in part from ZDJavaScriptPlugIns whenever the
 * menu asks to be updated. ZDMakeAutomationMenu makes the fixed items once; a shared delegate then
 * calls ZDUpdateAutomationMenu, which finds its own earlier items by tag. Stored shortcuts travel
 * from the user defaults to the installed setter, which puts them on the items. A rebuild shows
 * shortcuts only if the setter was installed before it.
 */
#include "AppleScript/javascript/ZDAutomationMenu.h"

#include <utility>

#include "AppleScript/javascript/ZDJavaScriptPlugIns.h"
#include "foundation/Strings.h"
#include "foundation/UserDefaults.h"
#include "kit/Event.h"
#include "kit/Menu.h"

namespace {

std::string L(const char* key) { return fnd::localizedString(key, {}, nullptr, key); }

class AutomationMenuDelegate : public kit::MenuDelegate {
public:
    void menuNeedsUpdate(kit::Menu& menu) override { ZDUpdateAutomationMenu(menu); }
};

// Allocated once and not deleted, so the pointer given to setDelegate() stays valid even while
// statics are destroyed at exit.
AutomationMenuDelegate& delegate() {
    static auto* d = new AutomationMenuDelegate;
    return *d;
}

constexpr long PlugInItemTag = 0x4a53;  // marks the items rebuilt on each opening

ZDPlugInActionKeyEquivalentSetter& keyEquivalentSetter() {
    static ZDPlugInActionKeyEquivalentSetter setter;
    return setter;
}

}  // namespace

void ZDSetPlugInActionKeyEquivalentSetter(ZDPlugInActionKeyEquivalentSetter setter) {
    keyEquivalentSetter() = std::move(setter);
}

std::optional<ZDStoredPlugInActionShortcut> ZDPlugInActionShortcut(const fnd::UserDefaults& defaults,
                                                                   const std::string& plugIn,
                                                                   const std::string& action) {
    const fnd::Value entry = fnd::Value(defaults.dictionaryForKey(ZDPlugInActionShortcutsKey))[plugIn][action];
    // Anything but a dictionary holding two numbers counts as no shortcut, so a damaged entry is
    // ignored.
    if (!entry.isDictionary()) return std::nullopt;
    const fnd::Value code = entry["keyCode"], flags = entry["modifierFlags"];
    if (!code.isNumber() || !flags.isNumber()) return std::nullopt;
    const std::int64_t c = code.integerValue();
    // The range is tested before narrowing: 65536 would otherwise turn into key code 0.
    if (c < 0 || c > 0xFFFF) return std::nullopt;
    return ZDStoredPlugInActionShortcut{std::uint16_t(c), unsigned(flags.unsignedIntegerValue())};
}

void ZDSetPlugInActionShortcut(fnd::UserDefaults& defaults, const std::string& plugIn, const std::string& action,
                               std::optional<ZDStoredPlugInActionShortcut> shortcut) {
    // One entry is changed inside the whole nested dictionary, which is then written back, so the
    // other plug-ins' shortcuts must be read first.
    fnd::Dictionary all = defaults.dictionaryForKey(ZDPlugInActionShortcutsKey);
    fnd::Dictionary forPlugIn = fnd::Value(all)[plugIn].dictionaryValue();
    if (shortcut) {
        fnd::Dictionary entry;
        entry["keyCode"] = fnd::Value(static_cast<long long>(shortcut->code));
        entry["modifierFlags"] = fnd::Value(static_cast<long long>(shortcut->flags));
        forPlugIn[action] = fnd::Value(entry);
    } else {
        forPlugIn.erase(action);
    }
    // Empty levels are pruned: removing a plug-in's last action drops the plug-in, and removing
    // the last plug-in drops the defaults key.
    if (forPlugIn.empty()) all.erase(plugIn);
    else all[plugIn] = fnd::Value(forPlugIn);
    if (all.empty()) defaults.removeObjectForKey(ZDPlugInActionShortcutsKey);
    else defaults.setObject(ZDPlugInActionShortcutsKey, fnd::Value(all));
}

std::shared_ptr<kit::Menu> ZDMakeAutomationMenu(const std::string& title) {
    auto menu = std::make_shared<kit::Menu>(title);
    kit::MenuItem* console = menu->addItem(L("Show Console"), kit::Selector("showScriptConsole:"), "j");
    console->setKeyEquivalentModifierMask(kit::EventModifierFlags::Command | kit::EventModifierFlags::Option);
    // The console's Stop (Ctrl+.), enabled while its entry runs.
    menu->addItem(L("Stop Script"), kit::Selector("stopScriptConsoleEntry:"), ".");
    // Enabled while a plug-in is installed (the application controller answers it).
    menu->addItem(L("Plug-In Action Shortcuts\u2026"), kit::Selector("showPlugInActionShortcuts:"));
    menu->setDelegate(&delegate());
    // Filled at once too, so the plug-in items exist before the first opening.
    ZDUpdateAutomationMenu(*menu);
    return menu;
}

void ZDUpdateAutomationMenu(kit::Menu& menu, fnd::UserDefaults* defaults) {
    if (!defaults) defaults = &fnd::UserDefaults::standardUserDefaults();
    // Keep Show Console and Stop Script; rebuild the rest.
    std::vector<std::shared_ptr<kit::MenuItem>> keep;
    // The shared pointers in keep hold the fixed items alive while the menu is emptied, and keep
    // their order.
    for (const auto& item : menu.items())
        if (item->tag() != PlugInItemTag) keep.push_back(item);
    menu.removeAllItems();
    for (const auto& item : keep) menu.addItem(item);
    const ZDJavaScriptPlugIns& plugIns = ZDJavaScriptPlugIns::shared();
    const auto ids = plugIns.plugInIdentifiers();
    // Without plug-ins the separator is left out as well.
    if (ids.empty()) return;
    menu.addSeparator()->setTag(PlugInItemTag);
    for (const auto& id : ids) {
        auto sub = std::make_shared<kit::Menu>(plugIns.plugInTitle(id));
        for (const auto& action : plugIns.actionIdentifiers(id)) {
            kit::MenuItem* item =
                sub->addItem(plugIns.actionTitle(id, action), kit::Selector("performAutomationPlugInAction:"));
            // Identifiers travel with the item rather than titles, which come from manifests and
            // may repeat.
            item->setRepresentedObject(std::make_pair(id, action));
            if (keyEquivalentSetter())
                if (auto shortcut = ZDPlugInActionShortcut(*defaults, id, action)) keyEquivalentSetter()(*item, *shortcut);
        }
        kit::MenuItem* parent = menu.addItem(plugIns.plugInTitle(id), {});
        parent->setSubmenu(sub);
        // Tagging the top-level item is enough: its submenu goes with it on the next rebuild.
        parent->setTag(PlugInItemTag);
    }
}
