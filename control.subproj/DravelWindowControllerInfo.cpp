// Window information stored in the document, window frames and window events.
#include <algorithm>
#include <cmath>

#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "canvas/GraphicView.h"
#include "control.subproj/DravelViewModel.h"
#include "control.subproj/DravelWindowController.h"
#include "control.subproj/DravelWindowControllerImpl.h"
#include "control.subproj/GraphicViewController.h"
#include "control.subproj/ZDWindowDocument.h"
#include "foundation/NotificationCenter.h"
#include "foundation/PropertyList.h"
#include "foundation/UserDefaults.h"
#include "gadgets.subproj/ZDModeController.h"
#include "inspectors.subproj/ZDInspectorViewController.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"

draw::Rect ZDRectFromString(std::string_view text) {
    fnd::RectValue r;
    if (!fnd::rectFromString(text, r)) return {};
    return {r.origin.x, r.origin.y, r.size.width, r.size.height};
}

std::string ZDStringFromRect(const draw::Rect& r) {
    return fnd::stringFromRect({{r.origin.x, r.origin.y}, {r.size.width, r.size.height}});
}

namespace {

std::vector<draw::Rect>& screenFrames() {
    static std::vector<draw::Rect> frames;
    return frames;
}

// Offset between cascaded windows; the desktop may place windows itself, so
// cascading only keeps two document windows from covering each other exactly.
constexpr double CascadeOffset = 22;
// What the zoom-button frame adds for the window's own chrome (points).
constexpr double StandardFrameWidthAdjustment = -3.0;
constexpr double StandardFrameHeightAdjustment = 31.0;

bool pointOnSomeScreen(draw::Point p) {
    auto& frames = screenFrames();
    if (frames.empty()) return true;  // the desktop does not tell: any place is allowed
    for (auto& f : frames)
        if (p.x >= f.origin.x && p.x < f.origin.x + f.size.width && p.y > f.origin.y &&
            p.y <= f.origin.y + f.size.height)
            return true;
    return false;
}

}  // namespace

void DravelWindowController::setScreenFramesForTesting(std::vector<draw::Rect> frames) {
    screenFrames() = std::move(frames);
}

void DravelWindowController::setInitialPropertyListRepresentation(const fnd::Value& info) {
    initialInfo_ = info.isDictionary() ? info : fnd::Value(fnd::Dictionary{});
}

fnd::Value DravelWindowController::propertyListRepresentation() const {
    if (!isWindowLoaded()) return {};
    fnd::Value info{fnd::Dictionary{}};
    auto* gvc = graphicViewController();
    info.set("ZoomValues", gvc ? gvc->zoomPropertyList() : fnd::Value(fnd::Array{}));
    info.set("Frame", ZDStringFromRect(currentWindowFrame_));
    ZDWindowDocument* wd = dravelDocument();
    if (!(wd && wd->windowIsPalette()))
        if (GraphicView* gv = graphicView()) info.set("VisibleRegion", ZDStringFromRect(gv->visibleRect()));
    auto* cc = canvasController();
    info.set("Sidebar_Tab", static_cast<long long>(cc ? cc->viewType() : 0));
    info.set("SidebarWidth", static_cast<long long>(cc && cc->isViewLoaded() ? std::trunc(cc->view()->frame().size.width) : 0));
    bool presenting = graphicView() && graphicView()->presentationMode();
    bool sidebar = presenting ? wasShowingSidebar_ : isShowingOutlineSidebar();
    bool inspector = presenting ? wasShowingInspectorSidebar_ : isShowingInspectorSidebar();
    bool rulers = presenting ? wasShowingRulers_ : (viewModel_ && viewModel_->rulersVisible());
    info.set("Sidebar", sidebar);
    info.set("ShowInfo", inspector);
    if (rulers) info.set("ShowRuler", true);  // the defaulted setter leaves out the default (false)
    if (auto* ivc = inspectorViewController()) {
        auto tabs = ivc->selectedTabIdentifiers();
        if (!tabs.empty()) {
            fnd::Array list;
            for (auto& t : tabs) list.emplace_back(t);
            info.set(WindowInfo_InspectorTab, fnd::Value(std::move(list)));
        }
    }
    return info;
}

void DravelWindowController::applyStoredSidebarState() {
    const fnd::Value& info = initialInfo_;
    auto* cc = canvasController();
    if (!cc) return;
    long width = static_cast<long>(info["SidebarWidth"].integerValue(static_cast<long long>(DefaultSidebarWidth)));
    if (width < MinimumSidebarWidth) width = static_cast<long>(DefaultSidebarWidth);
    if (auto* sv = splitView()) sv->setItemThickness(0, static_cast<double>(width));

    bool shown;
    if (info.contains("DrawerOpen")) {
        shown = info["DrawerOpen"].boolValue(false) && info.contains("DrawerTab");
    } else if (info.contains("RightSidebar") || info.contains("Sidebar")) {
        shown = info["Sidebar"].boolValue(true) || info["RightSidebar"].boolValue(false);
    } else {
        shown = true;
        extraWidth_ += MinimumSidebarWidth;
    }
    setIsShowingOutlineSidebar(shown);

    long tab = static_cast<long>(info["Sidebar_Tab"].integerValue(0));
    if (tab == 4 && fnd::UserDefaults::standardUserDefaults().integerForKey("StencilBrowserDisplayPreference") != 3)
        tab = 0;
    cc->setViewType(static_cast<int>(tab));
}

void DravelWindowController::placeWindowFromStoredInfo() {
    kit::Window* w = window();
    if (!initialInfo_.contains("Frame")) {
        w->setFrame(defaultWindowFrame(), false);
        return;
    }
    draw::Rect r = ZDRectFromString(initialInfo_["Frame"].stringValue());
    r.size.width += extraWidth_;
    if (initialInfo_["CascadeFrame"].boolValue(false)) {
        r = cascadedFrameAvoidingInspectors(r);
        fnd::Value copy = initialInfo_;
        copy.remove("CascadeFrame");
        initialInfo_ = copy;
    }
    if (!pointOnSomeScreen({r.origin.x, r.origin.y + r.size.height})) r.origin = defaultWindowFrame().origin;
    w->setFrame(r, false);
}

void DravelWindowController::applyStoredInspectorState() {
    bool show = initialInfo_["ShowInfo"].boolValue(true);
    auto* ivc = inspectorViewController();
    if (!ivc || !ivc->loadedTabbedInspector() || ivc->loadedTabbedInspector()->tabIdentifiers().empty()) show = false;
    setIsShowingInspectorSidebar(show);
    if (show && ivc) {
        std::vector<std::string> tabs;
        for (auto& v : initialInfo_[WindowInfo_InspectorTab].arrayValue())
            if (v.isString()) tabs.push_back(v.stringValue());
        ivc->setSelectedTabIdentifiers(tabs);
    }
}

// ---- frames

draw::Rect DravelWindowController::defaultWindowFrame() const {
    bool hasScreen = !screenFrames().empty();
    draw::Rect v = hasScreen ? screenFrames().front() : draw::Rect{0, 0, 1024, 768};
    auto* self = const_cast<DravelWindowController*>(this);
    draw::Rect r = self->isWindowLoaded() ? self->windowWillUseStandardFrame(*self->window(), {v.origin, {400, 400}})
                                          : draw::Rect{v.origin, {1024, 700}};
    // Where the desktop does not tell its screens, the 1024 by 768 area
    // stands for the screen, so a new window never starts taller than that.
    (void)hasScreen;
    double h = std::min(v.size.height, r.size.height);
    double w = std::min(r.size.width, v.size.width);
    draw::Rect out{std::floor(v.origin.x + v.size.width / 2 - w / 2), std::ceil(v.origin.y + v.size.height - h),
                   std::floor(w), std::floor(h)};
    return cascadedFrameAvoidingInspectors(out);
}

draw::Rect DravelWindowController::cascadedFrameAvoidingInspectors(const draw::Rect& frame) const {
    // Moves the frame down and right while another window sits exactly there.
    draw::Rect r = frame;
    auto& app = kit::Application::shared();
    for (int guard = 0; guard < 64; ++guard) {
        bool covered = false;
        for (kit::Window* w : app.windows()) {
            if (!w->isVisible() || (isWindowLoaded() && w == const_cast<DravelWindowController*>(this)->window()))
                continue;
            draw::Rect f = w->frame();
            if (std::abs(f.origin.x - r.origin.x) < 1 &&
                std::abs(f.origin.y + f.size.height - (r.origin.y + r.size.height)) < 1) {
                covered = true;
                break;
            }
        }
        if (!covered) break;
        r.origin.x += CascadeOffset;
        r.origin.y -= CascadeOffset;
    }
    return r;
}

draw::Rect DravelWindowController::windowWillUseStandardFrame(kit::Window& w, const draw::Rect& proposed) {
    GraphicView* gv = graphicView();
    draw::Size s = gv ? gv->drawingBounds().size : draw::Size{0, 0};
    ZDModel* m = currentModel();
    if (m && m->autosizingBehavior() != 0 && !m->canvasSizeIsMeasuredInPages()) {
        draw::Rect v = screenFrames().empty() ? draw::Rect{0, 0, 1024, 768} : screenFrames().front();
        s = {v.size.width * 0.8, v.size.height * 0.8};
        if (isShowingOutlineSidebar() && canvasController()) s.width -= canvasController()->view()->frame().size.width;
        if (isShowingInspectorSidebar() && inspectorViewController())
            s.width -= inspectorViewController()->view()->frame().size.width;
    }
    if (gv && !(viewModel_ && viewModel_->fitInWindow())) s = gv->convertSizeToView(s, nullptr);
    if (gv && gv->rulersVisible()) {
        s.width += 16;
        s.height += 32;
    }
    // The height the toolbar takes above the content.
    if (isToolbarShown()) s.height += w.frame().size.height - w.frameRectForContentRect(w.contentRect()).size.height;
    if (auto* ivc = inspectorViewController(); ivc && isShowingInspectorSidebar() && ivc->view()->frame().size.width > 1.0)
        s.width += ivc->view()->frame().size.width + ZDSplitView::DividerThickness;
    if (auto* cc = canvasController(); cc && isShowingOutlineSidebar())
        s.width += cc->view()->frame().size.width + ZDSplitView::DividerThickness;
    s.width += StandardFrameWidthAdjustment;
    s.height += StandardFrameHeightAdjustment;
    // Keep the top edge where it is.
    draw::Rect f = w.frame();
    (void)proposed;
    return {f.origin.x, f.origin.y + f.size.height - s.height, s.width, s.height};
}

void DravelWindowController::windowDidResize(kit::Window& w) {
    if (isClosing_ || (graphicView() && graphicView()->presentationMode())) return;
    if (auto* gvc = graphicViewController()) gvc->updateForResize();
    currentWindowFrame_ = w.frame();
}

void DravelWindowController::windowDidMove(kit::Window& w) { currentWindowFrame_ = w.frame(); }

void DravelWindowController::mouseMoved(const kit::Event& event) {
    fnd::NotificationCenter::defaultCenter().post(ZDMouseMovedNotfication, &event);
    if (modeController_) modeController_->mouseMoved(event);
}
