#pragma once
// ZDFloatingInspectorController: one floating inspector window (an inspector
// group of the workspace): a tabbed inspector of its own in a floating
// utility window, listed in the Inspectors menu under its menu name. The
// window is made when the group is first shown; hiding only orders it out.

#include <memory>
#include <string>
#include <vector>

namespace kit {
class Window;
}
class ZDTabbedInspector;

class ZDFloatingInspectorController {
public:
    ZDFloatingInspectorController(std::string menuName, std::vector<std::string> tabIdentifiers);
    ~ZDFloatingInspectorController();
    ZDFloatingInspectorController(const ZDFloatingInspectorController&) = delete;
    ZDFloatingInspectorController& operator=(const ZDFloatingInspectorController&) = delete;

    const std::string& menuName() const { return menuName_; }
    ZDTabbedInspector* inspector() const { return inspector_.get(); }

    kit::Window* window();
    bool isWindowLoaded() const { return window_ != nullptr; }
    bool isVisible() const;
    void showGroup();
    void hideGroup();

    // The inspector is marked for an update (its window is redrawn).
    void setNeedsUpdate();
    int updateCount() const { return updates_; }

    static constexpr double Width = 260;
    static constexpr double Height = 360;

private:
    std::string menuName_;
    std::unique_ptr<ZDTabbedInspector> inspector_;
    std::unique_ptr<kit::Window> window_;
    int updates_ = 0;
};
