/*
 * Turns a stencil file dropped on the tab buttons of a tabbed inspector into a pane, in a new tab
 * or in an existing group. The pane's own state is the filter string and selected paths held by
 * its detail controller, which it reads from and writes to a configuration dictionary.
 * installDropTarget registers the pane class and then routes drags through the pasteboard reader,
 * the column test and addStencil. Registration has to come before the first drop, because
 * addStencil creates the pane by way of the inspector registry.
 */
#include "stencils/ZDStencilTab.h"

#include <algorithm>
#include <filesystem>

#include "ZorvInspector/ZIMatrix.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/framework/ZDTabbedInspector.h"
#include "inspectors.subproj/framework/ZDTabbedInspectorView.h"
#include "kit/DragAndDrop.h"
#include "kit/Pasteboard.h"
#include "stencils/ZDIStencil.h"
#include "stencils/ZDStencilDetailController.h"
#include "stencils/ZDStencilDetailView.h"

ZDIStencilInspector::ZDIStencilInspector(const fnd::Value& dictionary)
    : ZDDisclosableInspector(dictionary), detail_(std::make_unique<ZDStencilDetailController>()) {
    setInspectorType(0);
    setGraphicInspectorFilter(0);
    detail_->setFilterString(dictionary["filterString"].stringValue());
    detail_->selectStencils(ZDIStencil::stencilsOfConfiguration(dictionary));
}

ZDIStencilInspector::~ZDIStencilInspector() = default;

std::vector<std::string> ZDIStencilInspector::stencils() const { return detail_->selectedStencils(); }

// With several stencils the first one names the pane, less its folder and last extension:
// "/s/Arrows.ext" shows as "Arrows". With none, the base class's name stands.
std::string ZDIStencilInspector::displayName() const {
    const auto& paths = detail_->selectedStencils();
    if (paths.empty()) return ZDDisclosableInspector::displayName();
    return std::filesystem::path(paths.front()).stem().string();
}

void ZDIStencilInspector::addToConfiguration(fnd::Value& configuration) const {
    // Built only to get these two values in their stored form. Any other entry of this temporary
    // dictionary is left out, so it cannot overwrite what the configuration already says about the
    // pane.
    const fnd::Value own = ZDIStencil::configurationForStencils(stencils(), {}, detail_->filterString());
    configuration.set("filterString", own["filterString"]);
    configuration.set("zdistencilurls", own["zdistencilurls"]);
}

void ZDIStencilInspector::configurationLoaded(const fnd::Value& configuration) {
    // Anything but a dictionary leaves the current filter and stencils untouched.
    if (!configuration.isDictionary()) return;
    detail_->setFilterString(configuration["filterString"].stringValue());
    detail_->selectStencils(ZDIStencil::stencilsOfConfiguration(configuration));
}

namespace ZDStencilTab {

// Callers may call this as often as they like; the flag makes every call after the first do
// nothing.
void registerStencilInspector() {
    static bool done = false;
    if (done) return;
    done = true;
    ZDDisclosableInspector::registerNib("ZDIStencil", [](ZDDisclosableInspector& owner) -> std::unique_ptr<kit::View> {
        // The cast is unchecked, so the name "ZDIStencil" may only be used by owners that really
        // are ZDIStencilInspector objects.
        auto& pane = static_cast<ZDIStencilInspector&>(owner);
        return std::make_unique<ZDStencilDetailPane>(
            draw::Rect{0, 0, ZDDisclosableInspector::minSize().width, ZDIStencilInspector::BodyHeight},
            pane.detailController());
    });
    ZIInspector::registerInspectorClass(
        "ZDIStencil", [](const fnd::Value& d) { return std::make_shared<ZDIStencilInspector>(d); });
}

std::string stencilPathOnPasteboard(kit::Pasteboard& pasteboard) {
    std::optional<std::string> data = pasteboard.dataForType(ZDIStencil::StencilInspectorDragType);
    if (!data) return {};
    std::string path = *data;
    while (!path.empty() && (path.back() == '\0' || path.back() == '\n' || path.back() == '\r')) path.pop_back();
    static const std::string scheme = "file://";
    if (path.compare(0, scheme.size(), scheme) == 0) path.erase(0, scheme.size());
    // Only an absolute path of one line names a stencil file.
    if (path.empty() || path.front() != '/' || path.find_first_of(std::string("\n\r\0", 3)) != std::string::npos)
        return {};
    return path;
}

// A column equal to the number of tabs stands for the free place after the last one and means a
// new tab: with three tabs, 0 to 2 name existing tabs and 3 adds one. An existing tab takes the
// pane only if it has a group and is not the stencil inspector's own.
bool acceptsStencilAt(ZDTabbedInspector& strip, int column) {
    const auto& tabs = strip.tabIdentifiers();
    if (column < 0 || std::size_t(column) > tabs.size()) return false;
    if (std::size_t(column) == tabs.size()) return true;
    return tabs[std::size_t(column)] != StencilInspectorGroupIdentifier &&
           strip.groupWithIdentifier(tabs[std::size_t(column)]) != nullptr;
}

bool addStencil(ZDTabbedInspector& strip, const std::string& path, int column) {
    if (path.empty() || !acceptsStencilAt(strip, column)) return false;
    // Identifiers in use in the strip: its tabs' and their panes'.
    std::vector<std::string> inUse = strip.tabIdentifiers();
    for (const auto& g : strip.groups())
        for (const auto& p : g->inspectors()) inUse.push_back(p->identifier());
    // The identifiers in use go along so that the new pane's identifier can be kept apart from
    // them.
    auto pane = ZIInspector::inspectorWithDictionary(ZDIStencil::configurationForStencils({path}, inUse));
    if (!pane) return false;
    std::string tab;
    if (std::size_t(column) == strip.tabIdentifiers().size()) {
        tab = strip.addTabWithInspector(std::move(pane));
        if (tab.empty()) return false;
    } else {
        tab = strip.tabIdentifiers()[std::size_t(column)];
        // Not null here: acceptsStencilAt has already found a group for this column, and the strip
        // has not been changed since.
        ZDContainingInspector* group = strip.groupWithIdentifier(tab);
        group->addInspector(std::move(pane));
        group->layoutInspectorViews();
        group->configurationChanged();
    }
    // Shows the tab that received the stencil as the only selected one, while the pinned tabs stay
    // pinned.
    strip.setSelectedTabIdentifiers({tab}, strip.pinnedTabIdentifiers());
    return true;
}

// The handlers keep a reference to stripView, so it must live as long as the buttons can call
// them. They ask it for its inspector at each event instead of storing one, since there may be
// none at that moment.
void installDropTarget(ZIMatrix& buttons, ZDTabbedInspectorView& stripView) {
    registerStencilInspector();
    ZIMatrix::DropHandler handler;
    handler.accepts = [&stripView](kit::DraggingInfo& info, int column) {
        ZDTabbedInspector* strip = stripView.tabbedInspector();
        kit::Pasteboard* pb = info.draggingPasteboard();
        return strip && pb && acceptsStencilAt(*strip, column) && !stencilPathOnPasteboard(*pb).empty();
    };
    handler.drop = [&stripView](kit::DraggingInfo& info, int column) {
        ZDTabbedInspector* strip = stripView.tabbedInspector();
        kit::Pasteboard* pb = info.draggingPasteboard();
        // The path is read again at the drop; if it is now empty, addStencil refuses it and the
        // drop reports failure.
        return strip && pb && addStencil(*strip, stencilPathOnPasteboard(*pb), column);
    };
    handler.dragging = [&stripView](bool over) {
        if (ZDTabbedInspector* strip = stripView.tabbedInspector()) strip->setActiveDrag(over);
    };
    buttons.setDropHandler({ZDIStencil::StencilInspectorDragType}, std::move(handler));
}

}  // namespace ZDStencilTab
