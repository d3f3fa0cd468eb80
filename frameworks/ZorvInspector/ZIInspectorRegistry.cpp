/*
 * Owns the groups and the workspace, and shares ownership of the controllers. Groups hold plain
 * pointers to controllers and controllers point back, so removing either one unlinks the two
 * first. Loading and saving go through sharedWorkspace, which makes the workspace on first use,
 * and a load is framed by a will-change and a did-change notification.
 */
#include "ZorvInspector/ZIInspectorRegistry.h"

#include <algorithm>

#include "foundation/NotificationCenter.h"

ZIInspectorRegistry::ZIInspectorRegistry() = default;

ZIInspectorRegistry::~ZIInspectorRegistry() {
    // groups_ is destroyed before controllers_, and a controller's destructor calls its group, so
    // the links are cut while both still exist. The inner loop walks a copy because
    // removeController erases from the group's own list.
    for (auto& g : groups_)
        for (auto* c : std::vector<ZIInspectorController*>(g->controllers())) g->removeController(c);
}

ZIWorkspace& ZIInspectorRegistry::sharedWorkspace() {
    if (!workspace_) {
        // The workspace starts with an empty name; loadFrom gives it one when a named layout is
        // loaded.
        workspace_ = ZIWorkspace::makeWorkspace({});
        workspace_->loadWithDefaultKey();
    }
    return *workspace_;
}

void ZIInspectorRegistry::registerInspectorController(std::shared_ptr<ZIInspectorController> controller) {
    if (controller) controllers_.push_back(std::move(controller));
}

void ZIInspectorRegistry::removeInspectorController(ZIInspectorController* controller) {
    auto it = std::find_if(controllers_.begin(), controllers_.end(), [&](auto& c) { return c.get() == controller; });
    if (it == controllers_.end()) return;
    // The list may hold the last reference; this copy keeps the controller alive for the calls
    // after the erase.
    std::shared_ptr<ZIInspectorController> keep = *it;
    controllers_.erase(it);
    keep->orderOut();
    if (keep->group()) keep->group()->removeController(keep.get());
}

ZIInspectorGroup* ZIInspectorRegistry::addExistingGroup(std::unique_ptr<ZIInspectorGroup> group) {
    if (!group) return nullptr;
    group->setInspectorRegistry(this);
    groups_.push_back(std::move(group));
    return groups_.back().get();
}

void ZIInspectorRegistry::removeExistingGroup(ZIInspectorGroup* group) {
    auto it = std::find_if(groups_.begin(), groups_.end(), [&](auto& g) { return g.get() == group; });
    if (it == groups_.end()) return;
    // Walks a copy, since each removeController shortens the group's list.
    for (auto* c : std::vector<ZIInspectorController*>((*it)->controllers())) (*it)->removeController(c);
    groups_.erase(it);
}

void ZIInspectorRegistry::clearAllGroups() {
    while (!groups_.empty()) removeExistingGroup(groups_.back().get());
}

bool ZIInspectorRegistry::isAnyFloatingInspectorVisible() const {
    return std::any_of(controllers_.begin(), controllers_.end(), [](auto& c) { return c->isVisible(); });
}

void ZIInspectorRegistry::showAllInspectors() {
    for (auto& c : controllers_) c->orderFront();
}

void ZIInspectorRegistry::hideAllInspectors() {
    for (auto& c : controllers_) c->orderOut();
}

void ZIInspectorRegistry::switchToWorkspace(const std::string& name) { loadWorkspace(name); }

void ZIInspectorRegistry::loadWorkspace(const std::string& name) {
    postWorkspaceWillChange();
    // When nothing usable is stored under the name, the workspace stays as it was, and the
    // did-change notification is still posted.
    sharedWorkspace().loadFrom(name);
    postWorkspaceDidChange();
}

bool ZIInspectorRegistry::saveWorkspaceAs(const std::string& name) {
    if (name.empty()) return false;
    const auto names = workspaceNames();
    // The built-in rows come first in the list. With two of them and the names A, B, C, saving as
    // A or B is refused, while C is overwritten.
    for (std::size_t i = 0; i < numberOfDefaultWorkspaces() && i < names.size(); ++i)
        if (names[i] == name) return false;
    sharedWorkspace().saveAs(name);
    return true;
}

void ZIInspectorRegistry::saveExistingGroups() { sharedWorkspace().save(); }

void ZIInspectorRegistry::postWorkspaceWillChange() {
    fnd::NotificationCenter::defaultCenter().post(ZIWorkspaceWillChangeNotification, this);
}

void ZIInspectorRegistry::postWorkspaceDidChange() {
    fnd::NotificationCenter::defaultCenter().post(ZIWorkspaceDidChangeNotification, this);
}
