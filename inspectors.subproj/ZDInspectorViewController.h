#pragma once
// ZDInspectorViewController: the inspector sidebar of a document window, the
// right pane of its split view. Its tabbed inspector shows the objects the
// window hands it (inspectSet) under the selected tabs.

#include <memory>
#include <string>
#include <vector>

#include "control.subproj/ZDPaneController.h"
#include "foundation/Value.h"

class Graphic;
class ZDIAllStencils;

// The sidebar's tabbed inspector: tab identifiers and the inspected objects.
// The inspector sidebar's shows the stencil browser in place of its tabs on
// request (openStencilBrowser), until a tab is selected again.
class ZDTabbedInspector {
public:
    // The sidebar's tabs: Style, Properties, Canvas, Document.
    ZDTabbedInspector();
    explicit ZDTabbedInspector(std::vector<std::string> tabIdentifiers);
    static const std::vector<std::string>& defaultTabIdentifiers();
    const std::vector<std::string>& tabIdentifiers() const { return tabs_; }
    const std::vector<std::string>& selectedTabIdentifiers() const { return selected_; }
    const std::vector<std::string>& pinnedTabIdentifiers() const { return pinned_; }
    void setSelectedTabIdentifiers(std::vector<std::string> selected, std::vector<std::string> pinned);
    void selectTabAtIndex(std::size_t index);
    // The objects the tabs show, in the order given.
    void inspectSet(std::vector<std::shared_ptr<Graphic>> objects);
    // Nothing to inspect (no inspection set at all).
    void inspectNothing();
    bool hasInspectionSet() const { return hasSet_; }
    const std::vector<std::shared_ptr<Graphic>>& inspectedObjects() const { return inspected_; }
    std::size_t inspectCount() const { return inspectCount_; }
    void loadConfiguration(const fnd::Value& configuration, bool updateSelection);
    const fnd::Value& configuration() const { return configuration_; }
    bool isShowingStencilBrowser() const { return showingStencils_; }
    void openStencilBrowser() { showingStencils_ = true; ++stencilBrowserOpens_; }
    // How often the stencil browser was asked to show.
    int stencilBrowserOpenCount() const { return stencilBrowserOpens_; }
    void invalidate() { invalid_ = true; }
    bool isInvalid() const { return invalid_; }

private:
    std::vector<std::string> tabs_, selected_, pinned_;
    std::vector<std::shared_ptr<Graphic>> inspected_;
    std::size_t inspectCount_ = 0;
    fnd::Value configuration_;
    bool showingStencils_ = false;
    bool invalid_ = false;
    bool hasSet_ = false;
    int stencilBrowserOpens_ = 0;
};

class ZDInspectorViewController : public ZDPaneController {
public:
    ZDInspectorViewController();
    ~ZDInspectorViewController() override;

    ZDTabbedInspector* loadedTabbedInspector() const { return tabbed_.get(); }
    std::vector<std::string> selectedTabIdentifiers() const;
    // Selects the tabs (no pinned ones); an empty list changes nothing.
    void setSelectedTabIdentifiers(const std::vector<std::string>& identifiers);
    void toggleStatusBar() { statusBarShown_ = !statusBarShown_; }
    bool isShowingStatusBar() const { return statusBarShown_; }
    void updateStyleMatrix() { ++styleMatrixUpdates_; }
    int styleMatrixUpdateCount() const { return styleMatrixUpdates_; }
    // Shows the stencil browser in place of the tabs (made on first use).
    void openStencilBrowser();
    // Brings the view in step with the tabbed inspector (tabs or stencils).
    void refresh();
    ZDIAllStencils* stencilBrowser() const { return stencils_.get(); }
    void invalidate() override;
    bool isInvalid() const { return invalid_; }

protected:
    std::unique_ptr<kit::View> loadView() override;

private:
    std::unique_ptr<ZDTabbedInspector> tabbed_;
    std::shared_ptr<ZDIAllStencils> stencils_;
    kit::View* stencilView_ = nullptr;  // owned by the sidebar's view while shown
    std::unique_ptr<kit::View> hiddenStencilView_;
    bool statusBarShown_ = true;
    bool invalid_ = false;
    int styleMatrixUpdates_ = 0;
};
