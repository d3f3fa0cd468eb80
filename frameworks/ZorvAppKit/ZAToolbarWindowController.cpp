/*
 * Builds a window's toolbar from a named dictionary and answers the toolbar's questions from that
 * same dictionary. When the window has loaded, the dictionary is looked up in a process-wide
 * table, then in the main bundle, and kept in configuration_; the toolbar is then made, given this
 * controller as delegate and attached. Later requests for identifiers or items read
 * configuration_, so registering another dictionary under the name afterwards does not alter a
 * toolbar already built. Registration therefore has to come before the window loads.
 */
#include "ZorvAppKit/ZAToolbarWindowController.h"

#include <algorithm>
#include <map>

#include "ZorvAppKit/ZAToolbarItem.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/PropertyList.h"
#include "kit/Window.h"

namespace {
// Made on first use, so a registration during static initialization of another source file finds
// it constructed.
std::map<std::string, fnd::Value>& configurations() {
    static std::map<std::string, fnd::Value> c;
    return c;
}
}  // namespace

ZAToolbarWindowController::ZAToolbarWindowController() = default;

// The toolbar is shared with the window and may outlive this controller, so its pointer back here
// is cleared before it is taken off the window.
ZAToolbarWindowController::~ZAToolbarWindowController() {
    if (toolbar_) {
        toolbar_->setDelegate(nullptr);
        if (isWindowLoaded() && window()) kit::setWindowToolbar(*window(), nullptr);
    }
}

ZAToolbarWindowController::ToolbarItemFactory ZAToolbarWindowController::toolbarItemClass() const {
    return [](const std::string& identifier) { return std::make_shared<ZAToolbarItem>(identifier); };
}

void ZAToolbarWindowController::registerToolbarConfiguration(const std::string& name, fnd::Value configuration) {
    configurations()[name] = std::move(configuration);
}

fnd::Value ZAToolbarWindowController::toolbarConfigurationNamed(const std::string& name) {
    if (auto it = configurations().find(name); it != configurations().end()) return it->second;
    auto bundle = fnd::Bundle::mainBundle();
    if (!bundle) return {};
    std::string path = bundle->pathForResource(name + ".toolbar", "plist");
    if (path.empty()) return {};
    auto plist = fnd::readPropertyListFile(path);
    if (!plist || !plist->isDictionary()) {
        fnd::logLine("ZorvAppKit: the toolbar configuration " + path + " cannot be read");
        return {};
    }
    // Keeps the file's content so that it is read once; failures are not kept, so a missing or
    // unreadable file is tried again on the next call.
    configurations()[name] = *plist;
    return *plist;
}

void ZAToolbarWindowController::windowDidLoad() {
    kit::WindowController::windowDidLoad();
    std::string name = toolbarConfigurationName();
    if (name.empty()) return;
    configuration_ = toolbarConfigurationNamed(name);
    // Without a dictionary toolbar_ stays null, which the destructor and setDocument both check
    // for.
    if (!configuration_.isDictionary()) return;
    toolbar_ = std::make_shared<kit::Toolbar>(toolbarIdentifier());
    const std::string mode = configuration_["displayMode"].stringValue();
    if (mode == "iconOnly") toolbar_->setDisplayMode(kit::ToolbarDisplayMode::IconOnly);
    else if (mode == "labelOnly") toolbar_->setDisplayMode(kit::ToolbarDisplayMode::LabelOnly);
    else if (mode == "iconAndLabel") toolbar_->setDisplayMode(kit::ToolbarDisplayMode::IconAndLabel);
    toolbar_->setAllowsUserCustomization(configuration_["allowsUserCustomization"].boolValue(false));
    toolbar_->setAutosavesConfiguration(configuration_["autosavesConfiguration"].boolValue(false));
    // The delegate is set before the toolbar is attached, so that item requests made on attaching
    // find it.
    toolbar_->setDelegate(this);
    if (kit::Window* w = window()) kit::setWindowToolbar(*w, toolbar_);
}

std::vector<std::string> ZAToolbarWindowController::identifiers(const char* key) const {
    std::vector<std::string> out;
    for (auto& v : configuration_[key].arrayValue())
        if (v.isString()) out.push_back(v.stringValue());
    return out;
}

std::vector<std::string> ZAToolbarWindowController::toolbarAllowedItemIdentifiers(kit::Toolbar& tb) {
    if (!configuration_["allowedItemIdentifiers"].isArray()) return toolbarDefaultItemIdentifiers(tb);
    return identifiers("allowedItemIdentifiers");
}
std::vector<std::string> ZAToolbarWindowController::toolbarDefaultItemIdentifiers(kit::Toolbar&) {
    return identifiers("defaultItemIdentifiers");
}
std::vector<std::string> ZAToolbarWindowController::toolbarSelectableItemIdentifiers(kit::Toolbar&) {
    return identifiers("selectableItemIdentifiers");
}

std::shared_ptr<kit::ToolbarItem> ZAToolbarWindowController::toolbarItemForItemIdentifier(kit::Toolbar& tb,
                                                                                         const std::string& identifier,
                                                                                         bool) {
    auto allowed = toolbarAllowedItemIdentifiers(tb);
    // An identifier must be both allowed and described by a dictionary under "items"; one that is
    // only listed yields null.
    if (std::find(allowed.begin(), allowed.end(), identifier) == allowed.end()) return nullptr;
    const fnd::Value& config = configuration_["items"][identifier];
    if (!config.isDictionary()) return nullptr;
    auto item = toolbarItemClass()(identifier);
    if (!item) return nullptr;
    item->setConfiguration(config);
    return item;
}

void ZAToolbarWindowController::setDocument(kit::Document* document) {
    kit::WindowController::setDocument(document);
    if (toolbar_) toolbar_->validateVisibleItems();
}

