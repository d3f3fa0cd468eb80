// Presentation mode of the document window: the Present command, the steps
// that hide and bring back the window's chrome, and the full-screen
// transitions that run them. Leaving full screen, however it happens (the
// Present command, Escape, the desktop's window manager), brings the chrome
// back; kit reports each transition once.

#include <algorithm>
#include <utility>

#include "canvas/GraphicView.h"
#include "control.subproj/core/DravelViewModel.h"
#include "control.subproj/DravelWindowController.h"
#include "control.subproj/DravelWindowControllerImpl.h"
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

bool DravelWindowController::isPresenting() const { return graphicView() && graphicView()->presentationMode(); }

void DravelWindowController::showPresentation(kit::Object*) {
    GraphicView* gv = graphicView();
    if (!gv || !isWindowLoaded()) return;
    kit::Window* w = window();
    if (!gv->presentationMode()) {
        gv->setPresentationMode(true);
        if (w->isFullScreen()) {
            prepareForPresentationMode();
            didStartPresentation();
        } else {
            // The full-screen entry runs the two steps.
            w->toggleFullScreen(this);
        }
    } else if (wasInFullScreen_ || !w->isFullScreen()) {
        // The window stays in full screen (or has already left it).
        willExitPresentation();
        didExitPresentation();
    } else {
        // The full-screen exit ends the presentation.
        w->toggleFullScreen(this);
    }
}

void DravelWindowController::prepareForPresentationMode() {
    // Presenting frames the canvas to fit; the zoom and the visible part the
    // user had come back afterwards.
    modelBeforePresentation_ = currentModel();
    zoomBeforePresentation_ = 0;
    if (auto* gvc = graphicViewController(); gvc && gvc->graphicViewContainer() && graphicView()) {
        zoomBeforePresentation_ = gvc->graphicViewContainer()->currentZoom();
        visibleBeforePresentation_ = graphicView()->visibleRect();
    }
    wasShowingStatusBar_ = isShowingStatusBar();
    wasShowingSidebar_ = isShowingOutlineSidebar();
    wasShowingInspectorSidebar_ = isShowingInspectorSidebar();
    wasShowingRulers_ = viewModel_ && viewModel_->rulersVisible();
    // Floating inspector windows hide while presenting and come back after.
    wasShowingFloatingInspector_ = false;
    auto* registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
    if (registry) wasShowingFloatingInspector_ = registry->isAnyFloatingInspectorVisible();
    if (auto* cc = canvasController()) cc->setPresentationMode(true);
    if (auto* gvc = graphicViewController()) gvc->setPresentationMode(true);
    if (viewModel_) viewModel_->setRulersVisible(false);
    setIsShowingOutlineSidebar(false);
    setIsShowingInspectorSidebar(false);
    hideColorPanelForPresentation();
    if (registry) registry->hideAllInspectors();
    // The other floating panels (the Style Tray, a stencil browser, the font
    // panel) leave the screen too and come back with the inspectors.
    d_->panelsHiddenForPresentation.clear();
    for (kit::Window* w : kit::Application::shared().windows())
        if (w->isVisible() && isFloatingPanel(*w, isWindowLoaded() ? window() : nullptr)) {
            d_->panelsHiddenForPresentation.push_back(w);
            w->orderOut(nullptr);
        }
    // The inspector sidebar leaves the split view while presenting, so the
    // canvas area has the whole window; it comes back as the last pane at the
    // width and in the collapsed state it had.
    if (ZDSplitView* sv = splitView(); sv && !d_->inspectorSplitViewItem)
        if (ZDSplitViewItem* item = sv->splitViewItemForViewController(inspectorViewController()))
            d_->inspectorSplitViewItem = sv->removeSplitViewItem(item);
    if (modeController_) modeController_->switchToActionMode();
    wasShowingToolbar_ = isToolbarShown();
    if (wasShowingToolbar_) setToolbarShown(false);
    wasInFullScreen_ = isWindowLoaded() && (window()->styleMask() & kit::WindowStyle::FullScreen);
}

void DravelWindowController::didStartPresentation() {
    auto* gvc = graphicViewController();
    if (!gvc) return;
    gvc->setDisableZoomToolTip(true);
    gvc->showPresentationModeToolTip();
    gvc->zoomCanvasToFitOnCanvasGraphics();
    setLastKeyView(graphicView());
    resetLastKeyView();
    hideCursor();
    gvc->setDisableZoomToolTip(false);
    if (ZDTouchBarStrip* strip = ZDTouchBarStrip::of(*this)) strip->presentationModeDidChange();
}

void DravelWindowController::willExitPresentation() {
    auto* gvc = graphicViewController();
    if (gvc && wasShowingStatusBar_) gvc->showStatusBar();
    // The sidebars are put back as they were, shown or hidden: a stored
    // window state applied while presenting must not outlast it.
    setIsShowingOutlineSidebar(wasShowingSidebar_);
    if (ZDSplitView* sv = splitView(); sv && d_->inspectorSplitViewItem) {
        ZDSplitViewItem item = std::move(*d_->inspectorSplitViewItem);
        d_->inspectorSplitViewItem.reset();
        sv->addSplitViewItem(std::move(item));
    }
    setIsShowingInspectorSidebar(wasShowingInspectorSidebar_);
    if (wasShowingFloatingInspector_)
        if (auto* registry = ZDInspectorRegistry::inspectorRegistryForMainWindow()) registry->showAllInspectors();
    restoreColorPanelAfterPresentation();
    for (kit::Window* w : std::exchange(d_->panelsHiddenForPresentation, {}))
        if (isAlive(w)) w->orderFront(nullptr);
    if (modeController_) modeController_->switchToSelectionMode();
}

void DravelWindowController::didExitPresentation() {
    if (wasShowingToolbar_) setToolbarShown(true);
    if (GraphicView* gv = graphicView()) gv->setPresentationMode(false);
    if (auto* cc = canvasController()) cc->setPresentationMode(false);
    if (auto* gvc = graphicViewController()) gvc->setPresentationMode(false);
    if (viewModel_) viewModel_->setRulersVisible(wasShowingRulers_);
    if (presentationModeTimer_) {
        presentationModeTimer_->invalidate();
        presentationModeTimer_.reset();
    }
    if (isCursorHidden()) {
        // The pointer does not wait for a movement after the presentation.
        cursorHidden_ = false;
        kit::Cursor::arrow().set();
    }
    if (modeController_) modeController_->switchToSelectionMode();
    restoreZoomAfterPresentation();
    // The selection shows its handles again.
    if (GraphicView* gv = graphicView()) gv->setNeedsDisplay(true);
    setLastKeyView(graphicView());
    resetLastKeyView();
    if (ZDTouchBarStrip* strip = ZDTouchBarStrip::of(*this)) strip->presentationModeDidChange();
}

void DravelWindowController::restoreZoomAfterPresentation() {
    // Only on the canvas that was shown: another canvas keeps the zoom it has.
    auto* gvc = graphicViewController();
    GraphicView* gv = graphicView();
    const bool sameCanvas = modelBeforePresentation_ && modelBeforePresentation_ == currentModel();
    modelBeforePresentation_ = nullptr;
    if (!sameCanvas || !gvc || !gv || !gvc->graphicViewContainer() || zoomBeforePresentation_ <= 0) return;
    gvc->graphicViewContainer()->setZoom(zoomBeforePresentation_);
    gv->scrollPoint(visibleBeforePresentation_.origin);
}

// ---- full-screen transitions: each runs its step only while presenting

void DravelWindowController::windowWillEnterFullScreen(kit::Window&) {
    if (isPresenting()) prepareForPresentationMode();
}

void DravelWindowController::windowDidEnterFullScreen(kit::Window&) {
    if (isPresenting()) didStartPresentation();
}

void DravelWindowController::windowWillExitFullScreen(kit::Window&) {
    if (isPresenting()) willExitPresentation();
}

void DravelWindowController::windowDidExitFullScreen(kit::Window&) {
    if (isPresenting()) didExitPresentation();
}
