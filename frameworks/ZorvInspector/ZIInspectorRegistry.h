#pragma once
// ZIInspectorRegistry: the inspector controllers (one per floating window),
// their groups and the shared workspace. Subclasses say where layouts come
// from (controllerStartedRunning, loadWorkspace) and how many rows of the
// workspace list are built in.

#include <memory>
#include <string>
#include <vector>

#include "ZorvInspector/ZIInspectorController.h"
#include "ZorvInspector/ZIWorkspace.h"

class ZIInspectorRegistry {
public:
    ZIInspectorRegistry();
    virtual ~ZIInspectorRegistry();
    ZIInspectorRegistry(const ZIInspectorRegistry&) = delete;
    ZIInspectorRegistry& operator=(const ZIInspectorRegistry&) = delete;

    // The workspace being shown (made on first use and read from the user defaults).
    ZIWorkspace& sharedWorkspace();

    // ---- controllers and groups
    const std::vector<std::shared_ptr<ZIInspectorController>>& controllers() const { return controllers_; }
    void registerInspectorController(std::shared_ptr<ZIInspectorController> controller);
    // Orders the window out and forgets the controller.
    void removeInspectorController(ZIInspectorController* controller);
    const std::vector<std::unique_ptr<ZIInspectorGroup>>& existingGroups() const { return groups_; }
    ZIInspectorGroup* addExistingGroup(std::unique_ptr<ZIInspectorGroup> group);
    void removeExistingGroup(ZIInspectorGroup* group);
    void clearAllGroups();
    bool isAnyFloatingInspectorVisible() const;
    void showAllInspectors();
    void hideAllInspectors();

    // ---- workspaces
    // Sends loadWorkspace; the workspace items of the Inspectors menu call it.
    void switchToWorkspace(const std::string& name);
    virtual void loadWorkspace(const std::string& name);
    virtual std::size_t numberOfDefaultWorkspaces() const { return 0; }
    // The workspace list as the registry shows it (built-in rows first).
    virtual std::vector<std::string> workspaceNames() const { return ZIWorkspace::sharedWorkspaces(); }
    // Saves the current layout under the name (a built-in row's name is
    // refused); answers whether it was saved.
    bool saveWorkspaceAs(const std::string& name);
    // Stores the shared workspace as the current one.
    void saveExistingGroups();
    // Called when the application runs its first turn (and again by tests).
    virtual void controllerStartedRunning() {}

    void postWorkspaceWillChange();
    void postWorkspaceDidChange();

protected:
    std::unique_ptr<ZIWorkspace> workspace_;
    std::vector<std::shared_ptr<ZIInspectorController>> controllers_;
    std::vector<std::unique_ptr<ZIInspectorGroup>> groups_;
};
