#pragma once
// Presentation mode of one document window, owned by its controller: the
// steps that hide the window's chrome and the floating panels and bring
// them back, the zoom given back to the canvas afterwards, and the
// inspector pane held out of the split view meanwhile.

#include <optional>
#include <vector>

#include "control.subproj/core/ZDPaneController.h"
#include "draw/Geometry.h"

class DravelWindowController;
class ZDModel;
namespace kit {
class Window;
}

class ZDWindowPresentation {
public:
    explicit ZDWindowPresentation(DravelWindowController& window) : w_(window) {}

    // The Present command: starts presenting, or ends it, with or without
    // the full-screen transition.
    void showPresentation();
    void prepareForPresentationMode();
    void didStartPresentation();
    void willExitPresentation();
    void didExitPresentation();
    // Gives the canvas shown before presenting its zoom and visible part back.
    void restoreZoomAfterPresentation();

    // What the window showed when presentation began.
    bool wasShowingStatusBar() const { return wasShowingStatusBar_; }
    bool wasShowingSidebar() const { return wasShowingSidebar_; }
    bool wasShowingInspectorSidebar() const { return wasShowingInspectorSidebar_; }
    bool wasShowingToolbar() const { return wasShowingToolbar_; }
    bool wasShowingRulers() const { return wasShowingRulers_; }
    bool wasInFullScreen() const { return wasInFullScreen_; }
    bool wasShowingFloatingInspector() const { return wasShowingFloatingInspector_; }
    bool wasShowingColorPicker() const { return wasShowingColorPicker_; }

    // The shared colour panel hides while presenting and comes back after.
    void hideColorPanelForPresentation();
    void restoreColorPanelAfterPresentation();

    // The inspector sidebar's pane while presentation has taken it out of the
    // split view (owned here until it goes back); none otherwise.
    ZDSplitViewItem* heldInspectorItem() { return inspectorSplitViewItem_ ? &*inspectorSplitViewItem_ : nullptr; }

private:
    DravelWindowController& w_;
    bool wasShowingStatusBar_ = false, wasShowingSidebar_ = false, wasShowingInspectorSidebar_ = false,
         wasShowingToolbar_ = false, wasShowingRulers_ = false, wasInFullScreen_ = false,
         wasShowingFloatingInspector_ = false, wasShowingColorPicker_ = false;
    // The canvas shown when presentation began, with its zoom and visible
    // part there, given back to it when presentation ends.
    ZDModel* modelBeforePresentation_ = nullptr;
    double zoomBeforePresentation_ = 0;
    draw::Rect visibleBeforePresentation_{};
    std::optional<ZDSplitViewItem> inspectorSplitViewItem_;
    // The floating panels presentation hid (the Style Tray, a stencil
    // browser...), shown again when it ends; not owned.
    std::vector<kit::Window*> panelsHiddenForPresentation_;
};
