#pragma once
// ZIWorkspace: one inspector layout. The current one is stored in the user
// defaults under inspectorPreference(); saved ones under
// defaultsKeyForWorkspaceName(name), their names listed in order under
// WorkspaceListKey. Every stored dictionary carries the defaults version;
// one of another version, or of the wrong shape, is not loaded (logged).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "draw/Geometry.h"
#include "foundation/Value.h"

namespace fnd {
class UserDefaults;
}

inline constexpr const char* ZIWorkspaceWillChangeNotification = "ZIWorkspaceWillChangeNotification";
inline constexpr const char* ZIWorkspaceDidChangeNotification = "ZIWorkspaceDidChangeNotification";

class ZIWorkspace {
public:
    explicit ZIWorkspace(std::string name = {});
    virtual ~ZIWorkspace();

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }

    // ---- process-wide settings
    static void setInspectorDefaultsVersion(std::string version);
    static const std::string& inspectorDefaultsVersion();
    static constexpr const char* VersionKey = "ZIVersion";
    static constexpr const char* WorkspaceListKey = "ZIWorkspaces";
    static std::string inspectorPreference() { return "ZIInspectorWorkspace"; }
    static std::string defaultsKeyForWorkspaceName(const std::string& name) { return "ZIWorkspace " + name; }
    // The defaults the workspaces live in (the standard ones unless set; tests set their own).
    static fnd::UserDefaults& userDefaults();
    static void setUserDefaults(fnd::UserDefaults* defaults);
    // How the framework makes workspaces (the application's subclass).
    static void setWorkspaceMaker(std::function<std::unique_ptr<ZIWorkspace>(std::string)> maker);
    static std::unique_ptr<ZIWorkspace> makeWorkspace(std::string name);

    // ---- the list of workspace names
    static std::vector<std::string> sharedWorkspaces();
    // Runs step on the list and stores the result.
    static void updateWorkspaces(const std::function<void(std::vector<std::string>&)>& step);
    // Forgets the name and its stored dictionary.
    static void removeWorkspaceWithName(const std::string& name);
    // Moves the name at row from to row to (clamped); answers whether it moved.
    static bool moveWorkspace(std::size_t from, std::size_t to);

    // ---- the layout
    const fnd::Value& rulerConfiguration() const { return ruler_; }
    void setRulerConfiguration(fnd::Value v) { ruler_ = std::move(v); }
    const fnd::Value& sidebarInspectorConfiguration() const { return sidebar_; }
    void setSidebarInspectorConfiguration(fnd::Value v) { sidebar_ = std::move(v); }
    const fnd::Value& floatingInspectorConfiguration() const { return floating_; }
    void setFloatingInspectorConfiguration(fnd::Value v) { floating_ = std::move(v); }
    const fnd::Value& floatingStencilConfiguration() const { return stencils_; }
    void setFloatingStencilConfiguration(fnd::Value v) { stencils_ = std::move(v); }
    draw::Rect colorPanelFrame() const { return colorFrame_; }
    void setColorPanelFrame(draw::Rect r) { colorFrame_ = r; }
    bool colorPanelVisible() const { return colorVisible_; }
    void setColorPanelVisible(bool on) { colorVisible_ = on; }
    draw::Rect fontPanelFrame() const { return fontFrame_; }
    void setFontPanelFrame(draw::Rect r) { fontFrame_ = r; }
    bool fontPanelVisible() const { return fontVisible_; }
    void setFontPanelVisible(bool on) { fontVisible_ = on; }

    // Back to the empty layout.
    void reset() { performReset(); }
    // Reads the dictionary stored under key (the current workspace's key
    // when empty); false, the workspace unchanged, when there is none or it
    // cannot be used.
    bool loadWithDefaultKey(const std::string& key = {}) { return performLoadWithDefaultKey(key); }
    bool loadFrom(const std::string& name);
    // Stores the layout as the current workspace.
    void save() const;
    // Stores the layout under name and lists the name (at the end when new).
    void saveAs(const std::string& name) const;
    virtual fnd::Value workspaceDictionaryToSave() const;

    // The dictionary stored under key when it is of this version and shape;
    // null otherwise (a damaged one is logged).
    static fnd::Value storedDictionary(const std::string& key);

protected:
    virtual void performReset();
    virtual bool performLoadWithDefaultKey(const std::string& key);

private:
    std::string name_;
    fnd::Value ruler_, sidebar_, floating_, stencils_;
    draw::Rect colorFrame_{}, fontFrame_{};
    bool colorVisible_ = false, fontVisible_ = false;
};
