#pragma once
// ZDStencilTab: a stencil as a tab of the inspector area. A stencil file
// dragged from the stencil browser onto a tab strip's buttons joins the tab
// under the pointer, or beside the buttons makes a tab of its own, selected
// (the stencils tab takes none). The tab's pane, ZDIStencilInspector (class
// "ZDIStencil"), shows the stencil in a detail pane; its configuration names
// the stencils and the filter, so the arrangement comes back at the next launch.

#include <memory>
#include <string>
#include <vector>

#include "inspectors.subproj/framework/ZDDisclosableInspector.h"
#include "inspectors.subproj/framework/ZDStencilTabs.h"

class ZDStencilDetailController;
class ZDTabbedInspector;
class ZDTabbedInspectorView;
class ZIMatrix;
namespace kit {
class Pasteboard;
}

class ZDIStencilInspector : public ZDDisclosableInspector {
public:
    explicit ZDIStencilInspector(const fnd::Value& dictionary);
    ~ZDIStencilInspector() override;
    std::string nibName() const override { return "ZDIStencil"; }
    // The tab follows no selection.
    void update() override {}
    std::string className() const override { return "ZDIStencil"; }
    // The first stencil's file name without its extension.
    std::string displayName() const override;
    void addToConfiguration(fnd::Value& configuration) const override;
    void configurationLoaded(const fnd::Value& configuration) override;
    std::vector<std::string> stencils() const;
    ZDStencilDetailController& detailController() const { return *detail_; }

    static constexpr double BodyHeight = 420;

private:
    std::unique_ptr<ZDStencilDetailController> detail_;
};

namespace ZDStencilTab {

// Registers the pane class and its body (once).
void registerStencilInspector();
// The stencil file a drag carries: the first item's data for the stencil
// type, a path or a file URL; empty when it names no file path.
std::string stencilPathOnPasteboard(kit::Pasteboard& pasteboard);
// Whether a stencil dropped at column (the number of tabs: beside them) is taken.
bool acceptsStencilAt(ZDTabbedInspector& strip, int column);
// Adds the stencil's pane to the tab at column, or to a new tab beside the
// tabs; that tab is selected. The pane's identifier, when in use in the
// strip, gets ".2", ".3" ... Answers false when nothing was added.
bool addStencil(ZDTabbedInspector& strip, const std::string& path, int column);
// The strip's buttons take stencil drags.
void installDropTarget(ZIMatrix& buttons, ZDTabbedInspectorView& stripView);

}  // namespace ZDStencilTab

// The stencil tabs as the application hands them to the inspector registry.
class ZDStencilTabDrops : public ZDStencilTabs {
public:
    void installDropTarget(ZIMatrix& buttons, ZDTabbedInspectorView& stripView) override {
        ZDStencilTab::installDropTarget(buttons, stripView);
    }
};
