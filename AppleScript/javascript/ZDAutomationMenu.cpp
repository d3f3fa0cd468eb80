#include "AppleScript/javascript/ZDAutomationMenu.h"

#include <utility>

#include "AppleScript/javascript/ZDJavaScriptPlugIns.h"
#include "foundation/Strings.h"
#include "kit/Event.h"
#include "kit/Menu.h"

namespace {

std::string L(const char* key) { return fnd::localizedString(key, {}, nullptr, key); }

class AutomationMenuDelegate : public kit::MenuDelegate {
public:
    void menuNeedsUpdate(kit::Menu& menu) override { ZDUpdateAutomationMenu(menu); }
};

AutomationMenuDelegate& delegate() {
    static auto* d = new AutomationMenuDelegate;
    return *d;
}

constexpr long PlugInItemTag = 0x4a53;  // marks the items rebuilt on each opening

}  // namespace

std::shared_ptr<kit::Menu> ZDMakeAutomationMenu(const std::string& title) {
    auto menu = std::make_shared<kit::Menu>(title);
    kit::MenuItem* console = menu->addItem(L("Show Console"), kit::Selector("showScriptConsole:"), "j");
    console->setKeyEquivalentModifierMask(kit::EventModifierFlags::Command | kit::EventModifierFlags::Option);
    // The console's Stop (Ctrl+.), enabled while its entry runs.
    menu->addItem(L("Stop Script"), kit::Selector("stopScriptConsoleEntry:"), ".");
    menu->setDelegate(&delegate());
    ZDUpdateAutomationMenu(*menu);
    return menu;
}

void ZDUpdateAutomationMenu(kit::Menu& menu) {
    // Keep Show Console and Stop Script; rebuild the rest.
    std::vector<std::shared_ptr<kit::MenuItem>> keep;
    for (const auto& item : menu.items())
        if (item->tag() != PlugInItemTag) keep.push_back(item);
    menu.removeAllItems();
    for (const auto& item : keep) menu.addItem(item);
    const ZDJavaScriptPlugIns& plugIns = ZDJavaScriptPlugIns::shared();
    const auto ids = plugIns.plugInIdentifiers();
    if (ids.empty()) return;
    menu.addSeparator()->setTag(PlugInItemTag);
    for (const auto& id : ids) {
        auto sub = std::make_shared<kit::Menu>(plugIns.plugInTitle(id));
        for (const auto& action : plugIns.actionIdentifiers(id)) {
            kit::MenuItem* item =
                sub->addItem(plugIns.actionTitle(id, action), kit::Selector("performAutomationPlugInAction:"));
            item->setRepresentedObject(std::make_pair(id, action));
        }
        kit::MenuItem* parent = menu.addItem(plugIns.plugInTitle(id), {});
        parent->setSubmenu(sub);
        parent->setTag(PlugInItemTag);
    }
}
