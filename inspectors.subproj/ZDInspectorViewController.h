#pragma once
// ZDInspectorViewController: the inspector sidebar of a document window, the
// right pane of its split view. Its tabbed inspector shows the objects the
// window hands it (inspectSet) under the selected tabs.

#include <memory>
#include <string>
#include <vector>

#include "control.subproj/core/ZDPaneController.h"
#include "foundation/Value.h"
#include "inspectors.subproj/framework/ZDTabbedInspector.h"

class ZDIAllStencils;
class ZDTabbedInspectorView;

class ZDInspectorViewController : public ZDPaneController {
public:
    ZDInspectorViewController();
    ~ZDInspectorViewController() override;

    ZDTabbedInspector* loadedTabbedInspector() const { return tabbed_.get(); }
    ZDTabbedInspectorView* tabbedInspectorView() const { return tabView_; }
    // A new layout for the strip (the registry's sidebar configuration).
    void loadTabConfiguration(const fnd::Value& configuration, bool updateSelection);
    std::vector<std::string> selectedTabIdentifiers() const;
    // Selects the tabs (no pinned ones); an empty list changes nothing.
    void setSelectedTabIdentifiers(const std::vector<std::string>& identifiers);
    void toggleStatusBar() { statusBarShown_ = !statusBarShown_; }
    bool isShowingStatusBar() const { return statusBarShown_; }
    void updateStyleMatrix() { ++styleMatrixUpdates_; }
    int styleMatrixUpdateCount() const { return styleMatrixUpdates_; }
    // Shows the stencil browser in place of the tabs' groups (made on first use).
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
    ZDTabbedInspectorView* tabView_ = nullptr;
    std::shared_ptr<ZDIAllStencils> stencils_;
    std::unique_ptr<kit::View> hiddenStencilView_;  // the browser's view while a tab shows
    bool statusBarShown_ = true;
    bool invalid_ = false;
    int styleMatrixUpdates_ = 0;
};
