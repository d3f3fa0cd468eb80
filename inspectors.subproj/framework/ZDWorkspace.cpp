/*
 * Adds two visibility flags and the stencil browser's layout to the base workspace's reset, load
 * and save. Each override calls the base version, and load and save must use the same keys.
 */
#include "inspectors.subproj/framework/ZDWorkspace.h"

ZDWorkspace::ZDWorkspace(std::string name) : ZIWorkspace(std::move(name)) {}

bool ZDWorkspace::hasEmbeddedInspectors() const { return !sidebarInspectorConfiguration().empty(); }

void ZDWorkspace::performReset() {
    ZIWorkspace::performReset();
    toolbarVisible_ = statusbarVisible_ = true;
    browser_ = fnd::Value();
}

bool ZDWorkspace::performLoadWithDefaultKey(const std::string& key) {
    const fnd::Value d = storedDictionary(key.empty() ? inspectorPreference() : key);
    // Nothing here changes unless both the dictionary exists and the base load succeeds. The flags
    // default to true when their keys are absent.
    if (d.isNull() || !ZIWorkspace::performLoadWithDefaultKey(key)) return false;
    toolbarVisible_ = d["_ToolbarVisible"].boolValue(true);
    statusbarVisible_ = d["_StatusbarVisible"].boolValue(true);
    if (d["_floatingStencilBrowserConfiguration"].isDictionary()) browser_ = d["_floatingStencilBrowserConfiguration"];
    return true;
}

fnd::Value ZDWorkspace::workspaceDictionaryToSave() const {
    fnd::Value d = ZIWorkspace::workspaceDictionaryToSave();
    d.set("_ToolbarVisible", toolbarVisible_);
    d.set("_StatusbarVisible", statusbarVisible_);
    // Without a browser layout the key is left out.
    if (browser_.isDictionary()) d.set("_floatingStencilBrowserConfiguration", browser_);
    return d;
}
