#pragma once
// ZDInspectorController: one floating inspector window of the workspace: a
// tab strip of its own (ZDTabbedInspector) in a kit utility panel, listed in
// the Inspectors menu under its menu name. The window is made when first
// shown; hiding only orders it out.

#include <memory>
#include <string>
#include <vector>

#include "ZorvInspector/ZIInspectorController.h"
#include "foundation/ObserverToken.h"

class ZDTabbedInspector;
class ZDTabbedInspectorView;

class ZDInspectorController : public ZIInspectorController {
public:
    explicit ZDInspectorController(std::unique_ptr<ZDTabbedInspector> inspector);
    // A window of the given tabs under the menu name.
    ZDInspectorController(std::string menuName, std::vector<std::string> tabIdentifiers);
    ~ZDInspectorController() override;

    // The name the workspace gives the window (its "MenuName" or "label"),
    // listed in place of the strip's own; empty for a window of the user's making.
    const std::string& workspaceMenuName() const { return workspaceMenuName_; }
    void setWorkspaceMenuName(std::string name);

    ZDTabbedInspector* inspector() const { return inspector_.get(); }
    ZDTabbedInspectorView* tabView() const { return tabView_; }
    std::string inspectorIdentifier() const override;
    // The strip's title (its name, then the tab under the pointer or the tabs shown).
    std::string windowTitle() const override;
    // The tab strip's configuration with the window's visibility, height and frame.
    fnd::Value configuration() const override;

    void showGroup() { orderFront(); }
    void hideGroup() { orderOut(); }

    // The inspector is marked for an update (its window is redrawn).
    void setNeedsUpdate();
    void updateInspector() { setNeedsUpdate(); }
    int updateCount() const { return updates_; }

    static constexpr double Width = DefaultWidth;
    static constexpr double Height = DefaultHeight;
    // After the window is moved or resized, once it has kept still this long,
    // the registry is told (through the strip's floating configuration
    // notice) to store the floating windows' frames.
    static constexpr double FrameSettleDelay = 0.3;

protected:
    std::unique_ptr<kit::View> makeContentView(const draw::Rect& bounds) override;

private:
    std::string workspaceMenuName_;
    std::unique_ptr<ZDTabbedInspector> inspector_;
    ZDTabbedInspectorView* tabView_ = nullptr;  // the window's content view
    int updates_ = 0;
    fnd::ObserverToken resizeToken_, moveToken_, keyToken_, resignToken_;
};
