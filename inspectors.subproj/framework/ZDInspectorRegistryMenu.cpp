// The Inspectors menu and the containers the user makes by dragging panes out.
#include <algorithm>
#include <map>

#include "control.subproj/core/ZDDocumentWindow.h"
#include "foundation/Log.h"
#include "foundation/RunLoop.h"
#include "foundation/Strings.h"
#include "inspectors.subproj/framework/ZDInspectorConfiguration.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "inspectors.subproj/framework/ZDWorkspaceSheet.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/Window.h"

namespace cfg = ZDInspectorConfiguration;

namespace {

// Encodes the character always as three UTF-8 bytes, so c has to lie between U+0800 and U+FFFF.
// For U+2026 the shifts give 0xE2, 0x80 and 0xA6.
std::string utf8(char32_t c) {
    std::string s;
    s += char(0xE0 | (c >> 12));
    s += char(0x80 | ((c >> 6) & 0x3F));
    s += char(0x80 | (c & 0x3F));
    return s;
}

// The sidebar tab strip the menu lists for a document window.
const ZDTabbedInspector* sidebarTabs(ZDDocumentWindow* window) { return window ? window->loadedTabbedInspector() : nullptr; }

}  // namespace

// The workspace items' target.
ZDWorkspaceMenuTarget::ZDWorkspaceMenuTarget(ZDInspectorRegistry& registry) : registry_(registry) {}

// The table is built once, on the first call, and chained to the responder's own. The names here
// have to match the action strings that updateInspectorMainMenuForWindowController gives its
// items, or a chosen item finds no method.
const kit::ActionTable& ZDWorkspaceMenuTarget::actionTable() const {
    static const kit::ActionTable table = kit::ActionTable::of<ZDWorkspaceMenuTarget>(
        kit::Responder::actionTable(), {{"switchToWorkspace:", &ZDWorkspaceMenuTarget::switchToWorkspace},
                                        {"saveWorkspace:", &ZDWorkspaceMenuTarget::saveWorkspace},
                                        {"editWorkspaces:", &ZDWorkspaceMenuTarget::editWorkspaces}});
    return table;
}

// The workspace name travels in the item's represented object. The pointer form of any_cast gives
// null for any other type, so a sender that is no menu item, or an item that holds no std::string,
// is ignored.
void ZDWorkspaceMenuTarget::switchToWorkspace(kit::Object* sender) {
    auto* item = dynamic_cast<kit::MenuItem*>(sender);
    const std::string* name = item ? std::any_cast<std::string>(&item->representedObject()) : nullptr;
    if (!name) return;
    const std::string chosen = *name;  // the switch rebuilds the menu
    registry_.switchToWorkspace(chosen);
}

void ZDWorkspaceMenuTarget::saveWorkspace(kit::Object*) { ZDWorkspaceSheet::runSaveAlert(registry_); }

void ZDWorkspaceMenuTarget::editWorkspaces(kit::Object*) { ZDWorkspaceSheet::showSheet(registry_); }

// Made on first use and owned by the registry; callers borrow the pointer.
ZDWorkspaceMenuTarget* ZDInspectorRegistry::workspaceMenuTarget() {
    if (!menuTarget_) menuTarget_ = std::make_unique<ZDWorkspaceMenuTarget>(*this);
    return menuTarget_.get();
}

// ---- display names

std::vector<std::string> ZDInspectorRegistry::uniqueDisplayNames(std::vector<std::string> names) {
    // All names are counted before any is changed, so the first of several equal names gets a
    // number too: "Color", "Text", "Color" become "Color 1", "Text", "Color 2". A name that occurs
    // once stays as it is.
    std::map<std::string, int> seen, counter;
    for (const auto& n : names) ++seen[n];
    for (auto& n : names)
        if (seen[n] > 1) n = n + " " + std::to_string(++counter[n]);
    return names;
}

// Lists the sidebar's tabs first, then the floating windows in the order of controllers(). A
// window with fewer than two tabs gives one name, a larger one gives a name for each tab. The menu
// code takes these names by position, so a change of order or count here has to be made there as
// well.
std::vector<std::string> ZDInspectorRegistry::uniqueInspectorDisplayNamesForWindowController(ZDDocumentWindow* window) {
    std::vector<std::string> names;
    if (hasEmbeddedInspectors()) {
        if (const ZDTabbedInspector* tabs = sidebarTabs(window)) {
            for (const auto& t : tabs->tabIdentifiers()) names.push_back(tabs->displayNameForTab(t));
        } else {
            // Without a loaded sidebar, as with a null window, the names come from a strip made
            // from the stored configuration just for this. If that can't be made, the default
            // identifiers are localized instead.
            std::string error;
            if (auto made = ZDTabbedInspector::makeWithDictionary(sidebarInspectorConfiguration(), &error))
                for (const auto& t : made->tabIdentifiers()) names.push_back(made->displayNameForTab(t));
            else
                for (const auto& t : ZDTabbedInspector::defaultTabIdentifiers()) names.push_back(fnd::localizedString(t));
        }
    }
    for (const auto& c : controllers()) {
        const ZDTabbedInspector* t = c->inspector();
        // The workspace's name for the window, else the strip's own name as it
        // stands now (the menu name of a window torn off was taken before its
        // panes were in it).
        if (t->tabIdentifiers().size() < 2)
            names.push_back(c->workspaceMenuName().empty() ? t->displayName() : c->workspaceMenuName());
        else
            for (const auto& id : t->tabIdentifiers()) names.push_back(t->displayNameForTab(id));
    }
    // Sidebar and floating names are numbered together, so a pane name that occurs in both places
    // gets a number in each.
    return uniqueDisplayNames(std::move(names));
}

// ---- the menu

void ZDInspectorRegistry::setInspectorMainMenu(const std::shared_ptr<kit::MenuItem>& item) {
    // Held weakly: the registry doesn't keep the item alive, and each update does nothing once the
    // item is gone.
    inspectorMenuItem_ = item;
    updateInspectorMainMenu();
}

// Looks for the document window whose kit window is the application's main one. With no match it
// passes null, and the sidebar part of the menu is then built from the configuration.
void ZDInspectorRegistry::updateInspectorMainMenu() {
    ZDDocumentWindow* main = nullptr;
    if (kit::Window* window = kit::Application::shared().mainWindow())
        for (const ZDShownWindow& w : documentWindows())
            if (w.documentWindow()->window() == window) main = w.documentWindow();
    updateInspectorMainMenuForWindowController(main);
}

// Rebuilds the whole submenu from scratch: commands, sidebar tabs, floating windows, workspaces.
// Nothing is kept from the earlier items, so state set on an item from outside is lost at the next
// update.
void ZDInspectorRegistry::updateInspectorMainMenuForWindowController(ZDDocumentWindow* window) {
    std::shared_ptr<kit::MenuItem> item = inspectorMenuItem_.lock();
    if (!item) return;
    // Called for its side effect: menuTarget_ has to exist before its pointer is given to the
    // items below.
    workspaceMenuTarget();
    const std::vector<std::string> names = uniqueInspectorDisplayNamesForWindowController(window);
    if (!item->submenu()) item->setSubmenu(std::make_shared<kit::Menu>(item->title()));
    kit::Menu& menu = *item->submenu();
    // The item being chosen may be the one that asked for this rebuild: the
    // old items live until the next turn.
    if (retiredItems_.empty())
        fnd::RunLoop::main().perform(this, "retireMenuItems", nullptr, 0, [this] { retiredItems_.clear(); });
    // Added to the list, not assigned, so that a second rebuild in the same turn keeps the items
    // of both. The one clear that is already scheduled then drops them together.
    retiredItems_.insert(retiredItems_.end(), menu.items().begin(), menu.items().end());
    menu.removeAllItems();
    const std::vector<std::string> workspaces = sharedWorkspaces();

    kit::MenuItem* hide = menu.addItem(fnd::localizedString("Hide Inspectors"), "toggleInspectorVisibility:", "I");
    hide->setKeyEquivalentModifierMask(kit::EventModifierFlags::Command);
    kit::MenuItem* reset = menu.addItem(fnd::localizedString("Reset to Default"), "switchToWorkspace:");
    reset->setTarget(menuTarget_.get());
    // The first shared workspace serves as the default. The list has to hold at least one name,
    // since front() on an empty vector is undefined.
    reset->setRepresentedObject(workspaces.front());
    menu.addSeparator();

    // Two separate counters: number hands out the digit keys across sidebar and floating items
    // alike, while next is the position in names.
    std::size_t number = 0, next = 0;
    auto numbered = [&](kit::MenuItem* mi) {
        // Ctrl+1 to Ctrl+9; the tenth item and later have no key.
        if (++number <= 9) {
            mi->setKeyEquivalent(std::to_string(number));
            mi->setKeyEquivalentModifierMask(kit::EventModifierFlags::Command);
        }
    };
    auto header = [&](const std::string& title) { menu.addItem(title, {})->setEnabled(false); };

    // These fallbacks have to follow the same path as those in
    // uniqueInspectorDisplayNamesForWindowController; otherwise names and identifiers would no
    // longer line up.
    std::vector<std::string> sidebarIds;
    if (hasEmbeddedInspectors()) {
        if (const ZDTabbedInspector* tabs = sidebarTabs(window)) sidebarIds = tabs->tabIdentifiers();
        else if (auto made = ZDTabbedInspector::makeWithDictionary(sidebarInspectorConfiguration(), nullptr))
            sidebarIds = made->tabIdentifiers();
        else
            sidebarIds = ZDTabbedInspector::defaultTabIdentifiers();
    }
    const auto floating = controllers();
    // Nothing to list: the two commands only.
    if (sidebarIds.empty() && floating.empty()) return;
    if (!sidebarIds.empty()) {
        header(sidebarDefaultWorkspaceName());
        for (const auto& id : sidebarIds) {
            // The shown name comes from the list and the identifier is what the action receives.
            // Should the names run out, the raw identifier is shown.
            kit::MenuItem* mi = menu.addItem(next < names.size() ? names[next++] : id, "switchToZDInspector:");
            mi->setRepresentedObject(id);
            mi->setIndentationLevel(2);
            numbered(mi);
        }
    }
    if (!floating.empty()) {
        if (sidebarIds.size() >= 2) menu.addSeparator();
        header(fnd::localizedString("Floating"));
        if (floating.size() == 1) {
            const auto& c = floating.front();
            // The window takes the name of its first tab without moving next on, because that same
            // name is used again for the tab's own item.
            if (next < names.size()) c->setMenuName(names[next]);
            const auto& tabs = c->inspector()->tabIdentifiers();
            for (const auto& id : tabs) {
                kit::MenuItem* mi = menu.addItem(next < names.size() ? names[next++] : id, "switchToZDInspector:");
                mi->setRepresentedObject(id);
                mi->setIndentationLevel(2);
                numbered(mi);
            }
        } else {
            // Windows get an item each, with their tabs indented below. With no sidebar, a window
            // with tabs A and B and another with only C give the items A, A, B, C, which take the
            // digits 1 to 4.
            for (const auto& c : floating) {
                if (next >= names.size()) break;
                c->setMenuName(names[next]);
                kit::MenuItem* mi = menu.addItem(names[next], "toggleFloatingInspector:");
                mi->setRepresentedObject(c);
                mi->setIndentationLevel(2);
                numbered(mi);
                const auto& tabs = c->inspector()->tabIdentifiers();
                // A window with one tab or none has used up exactly one name and needs no items
                // below it, so next moves on here instead of in the tab loop.
                if (tabs.size() < 2) {
                    ++next;
                    continue;
                }
                for (const auto& id : tabs) {
                    kit::MenuItem* tab = menu.addItem(next < names.size() ? names[next++] : id, "switchToZDInspector:");
                    tab->setRepresentedObject(id);
                    tab->setIndentationLevel(4);
                    numbered(tab);
                }
            }
        }
    }

    menu.addSeparator();
    header(fnd::localizedString("Workspaces"));
    for (std::size_t i = 0; i < workspaces.size(); ++i) {
        kit::MenuItem* mi = menu.addItem(workspaces[i], "switchToWorkspace:");
        mi->setTarget(menuTarget_.get());
        mi->setRepresentedObject(workspaces[i]);
        mi->setIndentationLevel(2);
        // Index 0 gives F2 and index 6 gives F8, pressed without a modifier. The eighth workspace
        // and later ones are listed without a key.
        if (i < 7) {
            mi->setKeyEquivalent(utf8(kit::FunctionKey::F1 + char32_t(i + 1)));  // F2 to F8
            mi->setKeyEquivalentModifierMask(0);
        }
    }
    menu.addSeparator();
    menu.addItem(fnd::localizedString("Save Workspace…"), "saveWorkspace:")->setTarget(menuTarget_.get());
    menu.addItem(fnd::localizedString("Edit Workspaces…"), "editWorkspaces:")->setTarget(menuTarget_.get());
}

// ---- user-made containers

std::optional<std::string> ZDInspectorRegistry::unusedTabIdentifier(const ZDTabbedInspector* tabbed) const {
    // Gives the lowest free number: if the strip holds groups 1 and 3, the result ends in 2. A
    // null strip has nothing in use, so number 1 is returned at once.
    for (int i = 1; i <= MaximumCustomGroups; ++i) {
        std::string id = CustomGroupIdentifierPrefix + std::to_string(i);
        if (!tabbed) return id;
        const auto& tabs = tabbed->tabIdentifiers();
        if (std::find(tabs.begin(), tabs.end(), id) == tabs.end()) return id;
    }
    return std::nullopt;
}

// Checks against the registered controllers only, so an identifier counts as taken from
// registration on, and a number freed by removing a window is given out again.
std::optional<std::string> ZDInspectorRegistry::unusedMainIdentifier() const {
    for (int i = 1; i <= MaximumCustomWindows; ++i) {
        std::string id = CustomWindowIdentifierPrefix + std::to_string(i);
        if (std::none_of(controllers_.begin(), controllers_.end(),
                         [&](auto& c) { return c->inspectorIdentifier() == id; }))
            return id;
    }
    return std::nullopt;
}

// Describes a window with one tab, which holds one group with the pane inside, as nested
// dictionaries and lets the strip build itself from them. Gives null when no identifier is free or
// the strip can't be made. The result is a borrowed pointer, good only as long as a shared owner
// keeps the controller.
ZDInspectorController* ZDInspectorRegistry::addANewTabbedInspectorWithInspector(const fnd::Value& pane) {
    const std::optional<std::string> tabId = unusedTabIdentifier(nullptr);
    const std::optional<std::string> windowId = unusedMainIdentifier();
    if (!tabId || !windowId) {
        kit::Application::shared().beep();
        fnd::logf("No new inspector window: all %d window identifiers are in use", MaximumCustomWindows);
        return nullptr;
    }
    fnd::Value tab{fnd::Dictionary{}};
    tab.set("bundle", "mainBundle");
    if (pane["image"].isString()) tab.set("image", pane["image"]);
    if (pane["tabImage"].isString()) tab.set("tabImage", pane["tabImage"]);
    tab.set("visible", "YES");
    tab.set("class", "ZDContainingInspector");
    tab.set("identifier", *tabId);
    // A value that is no dictionary leaves this key out, and the tab is described without any
    // pane.
    if (pane.isDictionary()) tab.set("subInspectors", fnd::Value(fnd::Array{pane}));
    fnd::Value window{fnd::Dictionary{}};
    window.set("tabs", fnd::Value(fnd::Array{tab}));
    window.set("identifier", *windowId);
    window.set("visible", "YES");
    window.set("class", "ZDTabbedInspector");
    window.set("bundle", "mainBundle");
    window.set("auto-selection", "YES");
    std::string error;
    std::unique_ptr<ZDTabbedInspector> tabbed = ZDTabbedInspector::makeWithDictionary(window, &error);
    // Nothing has been registered yet at this point, so a failure leaves the registry as it was
    // and the window identifier free.
    if (!tabbed) {
        fnd::logf("Exception raised while creating inspector from plist %s: %s", "ZDTabbedInspector", error.c_str());
        return nullptr;
    }
    auto controller = std::make_shared<ZDInspectorController>(std::move(tabbed));
    registerInspectorController(controller);
    // The menu learns of the window half a second later, once it is placed.
    fnd::RunLoop::main().cancelPreviousPerformRequests(this, "updateInspectorMainMenu", nullptr);
    // Since the waiting request is cancelled first, two windows made within half a second lead to
    // one rebuild, timed from the second.
    fnd::RunLoop::main().perform(this, "updateInspectorMainMenu", nullptr, 0.5, [this] { updateInspectorMainMenu(); });
    return controller.get();
}

void ZDInspectorRegistry::removeTabbedInspector(ZDTabbedInspector* tabbed) {
    for (auto& c : controllers())
        if (c->inspector() == tabbed) {
            // Read before the removal, because the group is needed afterwards to see whether its
            // last controller has gone.
            ZIInspectorGroup* group = c->group();
            removeInspectorController(c.get());
            if (group && group->controllers().empty()) removeExistingGroup(group);
            // The workspace no longer lists the window.
            storeFloatingConfiguration();
            break;
        }
    // Runs even if no controller had this strip.
    updateInspectorMainMenu();
}

// Only takes the controllers out. Unlike removeTabbedInspector it doesn't drop an emptied group,
// store the configuration or rebuild the menu.
void ZDInspectorRegistry::removeEmptyTabs() {
    for (auto& c : controllers())
        if (c->inspector()->tabIdentifiers().empty()) removeInspectorController(c.get());
}
