// Window information stored in the document.
#include <algorithm>
#include <cmath>

#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "canvas/GraphicView.h"
#include "control.subproj/core/DravelViewModel.h"
#include "control.subproj/DravelWindowController.h"
#include "control.subproj/ZDWindowPresentation.h"
#include "control.subproj/DravelWindowControllerImpl.h"
#include "control.subproj/GraphicViewController.h"
#include "control.subproj/core/ZDWindowDocument.h"
#include "foundation/NotificationCenter.h"
#include "foundation/PropertyList.h"
#include "foundation/UserDefaults.h"
#include "gadgets.subproj/ZDModeController.h"
#include "inspectors.subproj/ZDInspectorViewController.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"

draw::Rect ZDRectFromString(std::string_view text) {
    fnd::RectValue r;
    // Failure is not reported separately, so a caller cannot tell bad text from a stored zero
    // rectangle and carries on with zeros.
    if (!fnd::rectFromString(text, r)) return {};
    return {r.origin.x, r.origin.y, r.size.width, r.size.height};
}

// Writes the form ZDRectFromString reads: origin 10, 20 and size 300 by 200 give "{{10, 20}, {300,
// 200}}". The two must change together, or stored frames no longer read back.
std::string ZDStringFromRect(const draw::Rect& r) {
    return fnd::stringFromRect({{r.origin.x, r.origin.y}, {r.size.width, r.size.height}});
}

// Anything but a dictionary becomes an empty one, so the later steps can look up keys without
// checking and fall back to their defaults. Call it before applyStoredSidebarState,
// placeWindowFromStoredInfo and applyStoredInspectorState, which all read initialInfo_.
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
    // A window without a document counts as an ordinary one here; only a palette window leaves its
    // visible region out.
    if (!(wd && wd->windowIsPalette()))
        if (GraphicView* gv = graphicView()) info.set("VisibleRegion", ZDStringFromRect(gv->visibleRect()));
    auto* cc = canvasController();
    info.set("Sidebar_Tab", static_cast<long long>(cc ? cc->viewType() : 0));
    // The sidebar's expanded rows come back on reopening.
    if (cc && cc->isViewLoaded()) {
        fnd::Array expanded;
        for (auto& key : cc->expansionKeys()) expanded.emplace_back(key);
        info.set("Sidebar_Expanded", fnd::Value(std::move(expanded)));
    }
    // A hidden or collapsed sidebar has no width on screen: its pane keeps the
    // width it will come back at, which is the one to store.
    double sidebarWidth = cc && cc->isViewLoaded() ? cc->view()->frame().size.width : 0;
    // For example, a collapsed pane with a frame width of 0 and a thickness of 220 stores 220,
    // while an open one 180.6 wide keeps its frame width and stores 180 after truncation.
    if (auto* sv = splitView())
        if (const ZDSplitViewItem* item = sv->splitViewItemForViewController(cc); item && (item->collapsed || sidebarWidth < 1))
            sidebarWidth = item->thickness;
    info.set("SidebarWidth", static_cast<long long>(std::trunc(sidebarWidth)));
    // During a presentation the three flags come from what the presentation helper noted, so
    // saving in the middle of one does not store the presentation's own arrangement as the user's.
    bool presenting = graphicView() && graphicView()->presentationMode();
    bool sidebar = presenting ? presentation_->wasShowingSidebar() : isShowingOutlineSidebar();
    bool inspector = presenting ? presentation_->wasShowingInspectorSidebar() : isShowingInspectorSidebar();
    bool rulers = presenting ? presentation_->wasShowingRulers() : (viewModel_ && viewModel_->rulersVisible());
    // Written even when false, as is "ShowInfo": on reading, a missing key means shown, so leaving
    // out false would bring a hidden sidebar back.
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

// Run this before placeWindowFromStoredInfo, which adds extraWidth_ to the stored frame. Each run
// that finds no sidebar keys adds to that width again, so it belongs once in a window's setup.
void DravelWindowController::applyStoredSidebarState() {
    const fnd::Value& info = initialInfo_;
    auto* cc = canvasController();
    if (!cc) return;
    long width = static_cast<long>(info["SidebarWidth"].integerValue(static_cast<long long>(DefaultSidebarWidth)));
    // A width under the minimum is replaced by the default, not raised to the minimum.
    if (width < MinimumSidebarWidth) width = static_cast<long>(DefaultSidebarWidth);
    if (auto* sv = splitView()) sv->setItemThickness(0, static_cast<double>(width));

    bool shown;
    // The drawer keys win over the sidebar keys: with "DrawerOpen" true but no "DrawerTab" the
    // sidebar stays hidden, whatever "Sidebar" says.
    if (info.contains("DrawerOpen")) {
        shown = info["DrawerOpen"].boolValue(false) && info.contains("DrawerTab");
    } else if (info.contains("RightSidebar") || info.contains("Sidebar")) {
        // Either key can show the sidebar, and a missing "Sidebar" counts as true: "RightSidebar"
        // false on its own still shows it, while "Sidebar" false on its own hides it.
        shown = info["Sidebar"].boolValue(true) || info["RightSidebar"].boolValue(false);
    } else {
        shown = true;
        extraWidth_ += MinimumSidebarWidth;
    }
    setIsShowingOutlineSidebar(shown);

    long tab = static_cast<long>(info["Sidebar_Tab"].integerValue(0));
    // Tab 4 is kept only while the preference is 3; otherwise the sidebar opens on tab 0.
    if (tab == 4 && fnd::UserDefaults::standardUserDefaults().integerForKey("StencilBrowserDisplayPreference") != 3)
        tab = 0;
    cc->setViewType(static_cast<int>(tab));
    // Without the key the rows are left as they are, whereas a stored empty array is still passed
    // on as an empty list.
    if (info["Sidebar_Expanded"].isArray()) {
        std::vector<std::string> keys;
        for (const fnd::Value& key : info["Sidebar_Expanded"].arrayValue())
            if (key.isString()) keys.push_back(key.stringValue());
        cc->restoreExpansionKeys(keys);
    }
}

void DravelWindowController::placeWindowFromStoredInfo() {
    kit::Window* w = window();
    if (!initialInfo_.contains("Frame")) {
        w->setFrame(defaultWindowFrame(), false);
        ZDRememberPlacedWindowFrame(*w, w->frame());
        return;
    }
    draw::Rect r = ZDRectFromString(initialInfo_["Frame"].stringValue());
    r.size.width += extraWidth_;
    // The top-left corner is tested, and y grows upwards: a frame at 100, 200 that is 600 high is
    // checked at 100, 800. If that is off every screen, only the origin is replaced and the stored
    // size stays.
    if (!ZDPointOnSomeScreen({r.origin.x, r.origin.y + r.size.height})) r.origin = defaultWindowFrame().origin;
    // A frame stored on a larger screen is no larger than this one's visible
    // area; it is fitted before it is cascaded, so that fitting cannot move a
    // cascaded window back onto the one it was cascaded from.
    r = ZDFrameFittedToScreen(r);
    if (initialInfo_["CascadeFrame"].boolValue(false)) {
        r = cascadedFrameAvoidingInspectors(r);
        // The cascade request is used up once followed, so placing the window again from the same
        // information does not shift it a second time.
        fnd::Value copy = initialInfo_;
        copy.remove("CascadeFrame");
        initialInfo_ = copy;
    }
    w->setFrame(r, false);
    ZDRememberPlacedWindowFrame(*w, w->frame());
}

void DravelWindowController::applyStoredInspectorState() {
    bool show = initialInfo_["ShowInfo"].boolValue(true);
    auto* ivc = inspectorViewController();
    // The order of these tests matters, since each guards the next from a null pointer. With no
    // tabs to show, the sidebar stays closed even if "ShowInfo" is true.
    if (!ivc || !ivc->loadedTabbedInspector() || ivc->loadedTabbedInspector()->tabIdentifiers().empty()) show = false;
    // A workspace without a sidebar (Floating, Palettes) shows its inspectors
    // in windows of their own: a window opened in it follows it, whatever
    // the document stored.
    if (!ZDInspectorRegistry::inspectorRegistryForMainWindow()->hasEmbeddedInspectors()) show = false;
    setIsShowingInspectorSidebar(show);
    if (show && ivc) {
        std::vector<std::string> tabs;
        for (auto& v : initialInfo_[WindowInfo_InspectorTab].arrayValue())
            if (v.isString()) tabs.push_back(v.stringValue());
        // Tabs are selected only once the sidebar is shown. Entries that are not strings have been
        // skipped, so the list may be empty.
        ivc->setSelectedTabIdentifiers(tabs);
    }
}
