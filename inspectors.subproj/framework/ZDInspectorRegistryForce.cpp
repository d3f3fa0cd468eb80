/*
 * Brings requested inspector panes into view in the floating windows. Each pane identifier is
 * first mapped to the tab that holds it in the shipped sidebar list, searching nested panes too.
 * Each floating inspector then selects the first wanted tab it has, and its group is shown if it
 * was hidden.
 */
#include <algorithm>

#include "inspectors.subproj/framework/ZDInspectorConfiguration.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"

namespace {

bool namesPane(const fnd::Value& entry, const std::string& pane) {
    if (ZDInspectorConfiguration::canonicalPaneIdentifier(entry["identifier"].stringValue()) == pane) return true;
    for (const auto& sub : entry["subInspectors"].arrayValue())
        if (namesPane(sub, pane)) return true;
    return false;
}

}  // namespace

std::string ZDInspectorRegistry::tabIdentifierForPane(const std::string& paneIdentifier) {
    const std::string pane = ZDInspectorConfiguration::canonicalPaneIdentifier(paneIdentifier);
    for (const auto& group : ZDInspectorConfiguration::shippedConfigurations("EmbeddedInspectors"))
        for (const auto& tab : group["tabs"].arrayValue())
            if (namesPane(tab, pane)) return tab["identifier"].stringValue();
    return {};
}

std::vector<std::string> ZDInspectorRegistry::forceInspectorsVisible(const std::set<std::string>& paneIdentifiers) {
    std::vector<std::string> tabs;
    for (const auto& id : paneIdentifiers) {
        std::string tab = tabIdentifierForPane(id);
        // A pane the shipped sidebar doesn't hold stands for itself, so a floating tab with that
        // identifier can still match.
        if (tab.empty()) tab = ZDInspectorConfiguration::canonicalPaneIdentifier(id);
        if (std::find(tabs.begin(), tabs.end(), tab) == tabs.end()) tabs.push_back(tab);
    }
    for (const auto& c : controllers()) {
        auto* inspector = c->inspector();
        if (!inspector) continue;
        const auto& ids = inspector->tabIdentifiers();
        // One window can select one tab, so the first match ends the search. The returned list
        // also keeps tabs that no floating window holds.
        for (const auto& tab : tabs) {
            auto it = std::find(ids.begin(), ids.end(), tab);
            if (it == ids.end()) continue;
            inspector->selectTabAtIndex(std::size_t(it - ids.begin()));
            if (!c->isVisible()) showGroup(*c);
            break;
        }
    }
    return tabs;
}
