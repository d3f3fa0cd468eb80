// Presentation mode of the document window: the Present command and the
// steps that hide and bring back the window's chrome, which the window's
// full-screen transitions run. Leaving full screen, however it happens (the
// Present command, Escape, the desktop's window manager), brings the chrome
// back; kit reports each transition once.

#include <algorithm>
#include <utility>

#include "canvas/GraphicView.h"
#include "control.subproj/core/DravelViewModel.h"
#include "control.subproj/DravelWindowController.h"
#include "control.subproj/ZDWindowPresentation.h"
#include "kit/ColorPanel.h"
#include "control.subproj/GraphicViewController.h"
#include "control.subproj/core/ZDPaneController.h"
#include "foundation/RunLoop.h"
#include "gadgets.subproj/ZDModeController.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "inspectors.subproj/ZDInspectorViewController.h"
#include "control.subproj/ZDTouchBarStrip.h"
#include "kit/Application.h"
#include "kit/Cursor.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"

namespace {

// A floating panel of the application other than the window itself: a
// titled utility window or one above the normal level, neither a sheet nor
// a modal dialog.
bool isFloatingPanel(const kit::Window& w, const kit::Window* presenting) {
    if (&w == presenting || !(w.styleMask() & kit::WindowStyle::Titled)) return false;
    if (w.isSheet() || w.sheetParent() || (w.styleMask() & kit::WindowStyle::DocModal)) return false;
    if (w.level() >= kit::WindowLevel::ModalPanel) return false;
    return w.level() >= kit::WindowLevel::Floating || (w.styleMask() & kit::WindowStyle::UtilityWindow);
}

bool isAlive(const kit::Window* w) {
    const auto& all = kit::Application::shared().windows();
    return std::find(all.begin(), all.end(), w) != all.end();
}

}  // namespace

void ZDWindowPresentation::showPresentation() {
    GraphicView* gv = w_.graphicView();
    if (!gv || !w_.isWindowLoaded()) return;
    kit::Window* w = w_.window();
    if (!gv->presentationMode()) {
        gv->setPresentationMode(true);
        if (w->isFullScreen()) {
            prepareForPresentationMode();
            didStartPresentation();
        } else {
            // The full-screen entry runs the two steps.
            w->toggleFullScreen(&w_);
        }
    } else if (wasInFullScreen_ || !w->isFullScreen()) {
        // The window stays in full screen (or has already left it).
        willExitPresentation();
        didExitPresentation();
    } else {
        // The full-screen exit ends the presentation.
        w->toggleFullScreen(&w_);
    }
}

void ZDWindowPresentation::prepareForPresentationMode() {
    // Presenting frames the canvas to fit; the zoom and the visible part the
    // user had come back afterwards.
    modelBeforePresentation_ = w_.currentModel();
    zoomBeforePresentation_ = 0;
    if (auto* gvc = w_.graphicViewController(); gvc && gvc->graphicViewContainer() && w_.graphicView()) {
        zoomBeforePresentation_ = gvc->graphicViewContainer()->currentZoom();
        visibleBeforePresentation_ = w_.graphicView()->visibleRect();
    }
    DravelViewModel* vm = w_.viewModel();
    wasShowingStatusBar_ = w_.isShowingStatusBar();
    wasShowingSidebar_ = w_.isShowingOutlineSidebar();
    wasShowingInspectorSidebar_ = w_.isShowingInspectorSidebar();
    wasShowingRulers_ = vm && vm->rulersVisible();
    // Floating inspector windows hide while presenting and come back after.
    wasShowingFloatingInspector_ = false;
    auto* registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
    if (registry) wasShowingFloatingInspector_ = registry->isAnyFloatingInspectorVisible();
    if (auto* cc = w_.canvasController()) cc->setPresentationMode(true);
    if (auto* gvc = w_.graphicViewController()) gvc->setPresentationMode(true);
    if (vm) vm->setRulersVisible(false);
    w_.setIsShowingOutlineSidebar(false);
    w_.setIsShowingInspectorSidebar(false);
    hideColorPanelForPresentation();
    if (registry) registry->hideAllInspectors();
    // The other floating panels (the Style Tray, a stencil browser, the font
    // panel) leave the screen too and come back with the inspectors.
    panelsHiddenForPresentation_.clear();
    for (kit::Window* w : kit::Application::shared().windows())
        if (w->isVisible() && isFloatingPanel(*w, w_.isWindowLoaded() ? w_.window() : nullptr)) {
            panelsHiddenForPresentation_.push_back(w);
            w->orderOut(nullptr);
        }
    // The inspector sidebar leaves the split view while presenting, so the
    // canvas area has the whole window; it comes back as the last pane at the
    // width and in the collapsed state it had.
    if (ZDSplitView* sv = w_.splitView(); sv && !inspectorSplitViewItem_)
        if (ZDSplitViewItem* item = sv->splitViewItemForViewController(w_.inspectorViewController()))
            inspectorSplitViewItem_ = sv->removeSplitViewItem(item);
    if (ZDModeController* modes = w_.modeController()) modes->switchToActionMode();
    wasShowingToolbar_ = w_.isToolbarShown();
    if (wasShowingToolbar_) w_.setToolbarShown(false);
    wasInFullScreen_ = w_.isWindowLoaded() && (w_.window()->styleMask() & kit::WindowStyle::FullScreen);
}

void ZDWindowPresentation::didStartPresentation() {
    auto* gvc = w_.graphicViewController();
    if (!gvc) return;
    gvc->setDisableZoomToolTip(true);
    gvc->showPresentationModeToolTip();
    gvc->zoomCanvasToFitOnCanvasGraphics();
    w_.setLastKeyView(w_.graphicView());
    w_.resetLastKeyView();
    w_.hideCursor();
    gvc->setDisableZoomToolTip(false);
    if (ZDTouchBarStrip* strip = ZDTouchBarStrip::of(w_)) strip->presentationModeDidChange();
}

void ZDWindowPresentation::willExitPresentation() {
    auto* gvc = w_.graphicViewController();
    if (gvc && wasShowingStatusBar_) gvc->showStatusBar();
    // The sidebars are put back as they were, shown or hidden: a stored
    // window state applied while presenting must not outlast it.
    w_.setIsShowingOutlineSidebar(wasShowingSidebar_);
    if (ZDSplitView* sv = w_.splitView(); sv && inspectorSplitViewItem_) {
        ZDSplitViewItem item = std::move(*inspectorSplitViewItem_);
        inspectorSplitViewItem_.reset();
        sv->addSplitViewItem(std::move(item));
    }
    w_.setIsShowingInspectorSidebar(wasShowingInspectorSidebar_);
    if (wasShowingFloatingInspector_)
        if (auto* registry = ZDInspectorRegistry::inspectorRegistryForMainWindow()) registry->showAllInspectors();
    restoreColorPanelAfterPresentation();
    for (kit::Window* w : std::exchange(panelsHiddenForPresentation_, {}))
        if (isAlive(w)) w->orderFront(nullptr);
    if (ZDModeController* modes = w_.modeController()) modes->switchToSelectionMode();
}

void ZDWindowPresentation::didExitPresentation() {
    if (wasShowingToolbar_) w_.setToolbarShown(true);
    if (GraphicView* gv = w_.graphicView()) gv->setPresentationMode(false);
    if (auto* cc = w_.canvasController()) cc->setPresentationMode(false);
    if (auto* gvc = w_.graphicViewController()) gvc->setPresentationMode(false);
    if (DravelViewModel* vm = w_.viewModel()) vm->setRulersVisible(wasShowingRulers_);
    if (w_.presentationModeTimer_) {
        w_.presentationModeTimer_->invalidate();
        w_.presentationModeTimer_.reset();
    }
    if (w_.isCursorHidden()) {
        // The pointer does not wait for a movement after the presentation.
        w_.cursorHidden_ = false;
        kit::Cursor::arrow().set();
    }
    if (ZDModeController* modes = w_.modeController()) modes->switchToSelectionMode();
    restoreZoomAfterPresentation();
    // The selection shows its handles again.
    if (GraphicView* gv = w_.graphicView()) gv->setNeedsDisplay(true);
    w_.setLastKeyView(w_.graphicView());
    w_.resetLastKeyView();
    if (ZDTouchBarStrip* strip = ZDTouchBarStrip::of(w_)) strip->presentationModeDidChange();
}

void ZDWindowPresentation::restoreZoomAfterPresentation() {
    // Only on the canvas that was shown: another canvas keeps the zoom it has.
    auto* gvc = w_.graphicViewController();
    GraphicView* gv = w_.graphicView();
    const bool sameCanvas = modelBeforePresentation_ && modelBeforePresentation_ == w_.currentModel();
    modelBeforePresentation_ = nullptr;
    if (!sameCanvas || !gvc || !gv || !gvc->graphicViewContainer() || zoomBeforePresentation_ <= 0) return;
    gvc->graphicViewContainer()->setZoom(zoomBeforePresentation_);
    gv->scrollPoint(visibleBeforePresentation_.origin);
}

void ZDWindowPresentation::hideColorPanelForPresentation() {
    wasShowingColorPicker_ = kit::ColorPanel::isSharedColorPanelVisible();
    if (wasShowingColorPicker_) kit::ColorPanel::shared().orderOut(nullptr);
}

void ZDWindowPresentation::restoreColorPanelAfterPresentation() {
    if (wasShowingColorPicker_) kit::ColorPanel::shared().orderFrontPanel();
}
