#pragma once
// ZDWorkspace: the application's inspector workspace: the framework's layout
// plus whether the toolbar and status bar show and the floating stencil
// browser's layout.

#include "ZorvInspector/ZIWorkspace.h"

class ZDWorkspace : public ZIWorkspace {
public:
    explicit ZDWorkspace(std::string name = {});

    bool toolbarVisible() const { return toolbarVisible_; }
    void setToolbarVisible(bool on) { toolbarVisible_ = on; }
    bool statusbarVisible() const { return statusbarVisible_; }
    void setStatusbarVisible(bool on) { statusbarVisible_ = on; }
    const fnd::Value& floatingStencilBrowserConfiguration() const { return browser_; }
    void setFloatingStencilBrowserConfiguration(fnd::Value v) { browser_ = std::move(v); }

    // Whether the sidebar configuration has at least one entry.
    bool hasEmbeddedInspectors() const;

    fnd::Value workspaceDictionaryToSave() const override;

protected:
    void performReset() override;
    bool performLoadWithDefaultKey(const std::string& key) override;

private:
    bool toolbarVisible_ = true;
    bool statusbarVisible_ = true;
    fnd::Value browser_;
};
