#include "inspectors.subproj/framework/ZDPaneDrag.h"

#include <algorithm>
#include <cmath>

#include "ZorvInspector/ZIMatrix.h"
#include "foundation/RunLoop.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/framework/ZDDisclosableInspector.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "inspectors.subproj/framework/ZDInspectorViews.h"
#include "inspectors.subproj/framework/ZDTabbedInspector.h"
#include "inspectors.subproj/framework/ZDTabbedInspectorView.h"
#include "kit/Window.h"

ZDPaneDrag::ZDPaneDrag(ZDDisclosableInspector& pane) : pane_(pane), source_(pane.containingInspector()) {
    if (source_) paneRef_ = source_->inspectorWithIdentifier(pane.identifier());
}

ZDPaneDrag::~ZDPaneDrag() {
    setDropTarget(nullptr, -1);
    setInsertionMark(nullptr, -1);
    leaveDragMode();
    // A torn-off pane may have no owner left but this: it goes on the next
    // turn, not while its header is still handling the click.
    if (paneRef_) fnd::RunLoop::main().performOnNextTurn([pane = std::move(paneRef_)] {});
}

kit::InProgramDragOutcome ZDPaneDrag::run(std::optional<draw::Point> press) {
    if (!source_ || !paneRef_) return kit::InProgramDragOutcome::Refused;
    // The pane's picture, taken before its view is hidden.
    kit::InProgramDragImage image;
    if (kit::View* paneView = pane_.view(); paneView && paneView->window()) {
        const draw::Rect r = paneView->convertRectToView(paneView->bounds(), nullptr);
        const draw::Point p = press.value_or(paneView->convertPointToView(
            {paneView->bounds().size.width / 2, ZDDisclosableInspector::HeaderHeight / 2}, nullptr));
        image.image = paneView->window()->snapshot();
        image.source = r;
        image.grab = {p.x - r.origin.x, p.y - r.origin.y};
    }
    {
        const auto& panes = source_->inspectors();
        while (originalIndex_ < panes.size() && panes[originalIndex_] != paneRef_) ++originalIndex_;
    }
    ZDContainingInspectorView* view = source_->containingView();
    if (view) {
        view->setDraggedInspectorView(pane_.view());
        source_->layoutInspectorViews();
    }
    enterDragMode(source_->tabbedInspector());
    draw::Point last{};
    const kit::InProgramDragOutcome outcome = kit::InProgramDragSession::track(*this, &last, image.image ? &image : nullptr);
    setDropTarget(nullptr, -1);
    setInsertionMark(nullptr, -1);
    leaveDragMode();
    if (view) view->setDraggedInspectorView(nullptr);
    if (outcome == kit::InProgramDragOutcome::Dropped) {
        // Laid out again now that nothing is being dragged.
        if (!source_->hasInvalidated()) source_->layoutInspectorViews();
        if (target_ && target_ != source_ && !target_->hasInvalidated()) target_->layoutInspectorViews();
    }
    // Let go where nothing of the inspectors is (over no window, or over a
    // window such as a document's that takes no pane): torn off there. A
    // refusal by the inspectors themselves, and Escape, put it back.
    const bool overNothingThatTakesPanes =
        outcome == kit::InProgramDragOutcome::ReleasedOverNoWindow ||
        (outcome == kit::InProgramDragOutcome::Refused && !releasedOverInspectors_);
    if (overNothingThatTakesPanes && source_->isHorizontal() && removeFromRulerBar()) return outcome;
    if (overNothingThatTakesPanes && !source_->isHorizontal() && tearOff(last)) return outcome;
    if (outcome != kit::InProgramDragOutcome::Dropped) putBack();
    return outcome;
}

bool ZDPaneDrag::removeFromRulerBar() {
    // Dragged off the ruler bar: the bar lets it go.
    if (!source_ || source_->hasInvalidated() || !source_->removeInspectorWithIdentifier(pane_.identifier())) return false;
    source_->layoutInspectorViews();
    source_->configurationChanged();
    return true;
}

void ZDPaneDrag::putBack() {
    if (!source_ || source_->hasInvalidated()) return;
    // Back to the place it had before its place followed the pointer.
    if (source_->inspectorWithIdentifier(pane_.identifier())) source_->moveInspector(pane_.identifier(), originalIndex_);
    source_->layoutInspectorViews();
}

namespace {
template <class T>
T* enclosing(kit::View* v) {
    for (; v; v = v->superview())
        if (auto* t = dynamic_cast<T*>(v)) return t;
    return nullptr;
}

ZDTabbedInspectorView* stripViewIn(kit::View* v) {
    if (!v) return nullptr;
    if (auto* strip = dynamic_cast<ZDTabbedInspectorView*>(v)) return strip;
    for (const auto& sub : v->subviews())
        if (ZDTabbedInspectorView* strip = stripViewIn(sub.get())) return strip;
    return nullptr;
}
}  // namespace

void ZDPaneDrag::enterDragMode(ZDTabbedInspector* strip) {
    if (!strip || strip->isActiveDrag()) return;
    dragStrips_.push_back(strip);
    strip->setActiveDrag(true);
}

void ZDPaneDrag::leaveDragMode() {
    std::vector<ZDTabbedInspector*> strips;
    strips.swap(dragStrips_);
    // A drop can have closed a strip (its last tab gone).
    for (ZDTabbedInspector* strip : strips)
        if (ZDTabbedInspector::isLive(strip)) strip->setActiveDrag(false);
}

void ZDPaneDrag::setDropTarget(ZIMatrix* buttons, int column) {
    if (targetButtons_ && targetButtons_ != buttons) targetButtons_->setDropTargetColumn(-1);
    targetButtons_ = buttons;
    if (buttons) buttons->setDropTargetColumn(column);
}

namespace {

// The place among the group view's shown panes that a point (in the group
// view's flipped coordinates) falls on: before the pane whose middle is below it.
std::size_t indexAt(ZDContainingInspector& group, draw::Point p, const kit::View* dragged) {
    std::size_t index = 0;
    for (const auto& sub : group.view()->subviews()) {
        if (sub.get() == dragged || sub->isHidden() || dynamic_cast<ZDInsertionMarkView*>(sub.get())) continue;
        const draw::Rect f = sub->frame();
        if (p.y < f.origin.y + f.size.height / 2) break;
        ++index;
    }
    return index;
}

// The y where a pane dropped at index goes in (the top of the pane there, or
// the bottom of the last).
double boundaryAt(ZDContainingInspector& group, std::size_t index, const kit::View* dragged) {
    std::size_t i = 0;
    double bottom = 0;
    for (const auto& sub : group.view()->subviews()) {
        if (sub.get() == dragged || sub->isHidden() || dynamic_cast<ZDInsertionMarkView*>(sub.get())) continue;
        if (i++ == index) return sub->frame().origin.y;
        bottom = sub->frame().maxY();
    }
    return bottom;
}

// The group view under a window point: the one hit, or over a strip's
// stacked groups elsewhere (below the panes, a divider, the scroll bar) the
// first group stacked.
ZDContainingInspectorView* groupViewAt(kit::View* hit) {
    auto* groupView = enclosing<ZDContainingInspectorView>(hit);
    if (!groupView)
        if (auto* strip = enclosing<ZDTabbedInspectorView>(hit); strip && strip->contentView())
            for (const auto& sub : strip->contentView()->subviews())
                if ((groupView = dynamic_cast<ZDContainingInspectorView*>(sub.get()))) break;
    return groupView;
}

}  // namespace

void ZDPaneDrag::setInsertionMark(ZDContainingInspectorView* view, double y) {
    if (markedView_ && markedView_ != view && source_) {
        // The marked view may have gone with its group.
        markedView_->setInsertionLine(-1);
    }
    markedView_ = view;
    if (view) view->setInsertionLine(y);
}

bool ZDPaneDrag::groupAccepts(const ZDContainingInspector& group) const {
    if (!source_ || group.isHorizontal() || source_->isHorizontal()) return false;
    const ZDTabbedInspector* from = source_->tabbedInspector();
    const ZDTabbedInspector* to = group.tabbedInspector();
    return !(from && to && from->isEmbedded() && to->isEmbedded());
}

void ZDPaneDrag::reorderInSource(draw::Point p) {
    ZDContainingInspectorView* root = source_ ? source_->containingView() : nullptr;
    kit::View* moving = pane_.view();
    if (!root || !moving) return;
    const bool across = source_->isHorizontal();
    // Each step passes one neighbour; a jump of the pointer passes several.
    for (std::size_t guard = 0; guard <= source_->inspectors().size(); ++guard) {
        std::vector<kit::View*> shown;
        for (const auto& sub : root->subviews())
            if ((sub.get() == moving || !sub->isHidden()) && !dynamic_cast<ZDInsertionMarkView*>(sub.get()))
                shown.push_back(sub.get());
        const auto at = std::find(shown.begin(), shown.end(), moving);
        if (at == shown.end()) return;
        const std::size_t i = std::size_t(at - shown.begin());
        const draw::Rect f = moving->frame();
        // Along the stack: down a vertical group, across the ruler bar.
        const auto lo = [across](const draw::Rect& r) { return across ? r.origin.x : r.origin.y; };
        const auto hi = [across](const draw::Rect& r) { return across ? r.maxX() : r.maxY(); };
        const double pointer = across ? p.x : p.y;
        kit::View* neighbour = nullptr;
        if (pointer < lo(f) && i > 0) {
            kit::View* n = shown[i - 1];
            if (pointer < (lo(n->frame()) + hi(n->frame())) / 2) neighbour = n;
        } else if (pointer > hi(f) && i + 1 < shown.size()) {
            kit::View* n = shown[i + 1];
            if (pointer > (lo(n->frame()) + hi(n->frame())) / 2) neighbour = n;
        }
        auto* dv = dynamic_cast<ZDDisclosableView*>(neighbour);
        ZDDisclosableInspector* other = dv ? dv->disclosableInspector() : nullptr;
        if (!other) return;
        // The neighbour's index in the group: the pane takes it.
        const auto& panes = source_->inspectors();
        std::size_t index = 0;
        while (index < panes.size() && panes[index].get() != other) ++index;
        if (index == panes.size()) return;
        // The neighbour slides into the place the pane leaves; the pane's gap jumps.
        const double neighbourY = neighbour->frame().origin.y;
        source_->moveInspector(pane_.identifier(), index);
        if (!across) source_->slidePane(other->identifier(), neighbourY);
    }
}

void ZDPaneDrag::dragMoved(kit::Window* window, draw::Point windowPoint) {
    if (!window) {
        setDropTarget(nullptr, -1);
        setInsertionMark(nullptr, -1);
        return;
    }
    if (ZDTabbedInspectorView* strip = stripViewIn(window->contentView())) enterDragMode(strip->tabbedInspector());
    // Over a tab button: that button is ringed (the stencils tab takes no pane).
    kit::View* content = window->contentView();
    kit::View* hit = content ? content->hitTest(windowPoint) : nullptr;
    auto* matrix = enclosing<ZIMatrix>(hit);
    auto* stripView = matrix ? enclosing<ZDTabbedInspectorView>(matrix) : nullptr;
    ZDTabbedInspector* tabs = stripView ? stripView->tabbedInspector() : nullptr;
    int row = -1, column = -1;
    if (!tabs || source_->isHorizontal())
        setDropTarget(nullptr, -1);
    else if (!matrix->getRow(row, column, matrix->convertPointFromView(windowPoint, nullptr)))
        setDropTarget(matrix, matrix->numberOfColumns());  // beside the buttons: a new tab
    else if (tabs->tabIdentifiers().at(std::size_t(column)) == StencilInspectorGroupIdentifier)
        setDropTarget(nullptr, -1);
    else
        setDropTarget(matrix, column);
    // Over a group's panes: its own group makes room where the pointer is;
    // another group that takes it shows the line where it would go in.
    ZDContainingInspectorView* groupView = matrix ? nullptr : groupViewAt(hit);
    ZDContainingInspector* group = groupView ? groupView->containingInspector() : nullptr;
    if (group && group == source_ && group->isHorizontal()) {
        reorderInSource(groupView->convertPointFromView(windowPoint, nullptr));  // along the ruler bar
        setInsertionMark(nullptr, -1);
    } else if (group && group == source_) {
        reorderInSource(groupView->convertPointFromView(windowPoint, nullptr));
        setInsertionMark(groupView, pane_.view() ? pane_.view()->frame().origin.y : -1);
    } else if (group && groupAccepts(*group)) {
        const draw::Point p = groupView->convertPointFromView(windowPoint, nullptr);
        setInsertionMark(groupView, boundaryAt(*group, indexAt(*group, p, pane_.view()), pane_.view()));
    } else {
        setInsertionMark(nullptr, -1);
    }
}


bool ZDPaneDrag::dropAt(kit::Window& window, draw::Point windowPoint) {
    setDropTarget(nullptr, -1);
    setInsertionMark(nullptr, -1);
    kit::View* content = window.contentView();
    kit::View* hit = content ? content->hitTest(windowPoint) : nullptr;
    releasedOverInspectors_ = enclosing<ZDTabbedInspectorView>(hit) || enclosing<ZDContainingInspectorView>(hit);
    if (!hit) return false;
    // A tab button: the pane goes to the end of that tab's group.
    if (auto* matrix = enclosing<ZIMatrix>(hit)) {
        auto* strip = enclosing<ZDTabbedInspectorView>(matrix);
        ZDTabbedInspector* tabs = strip ? strip->tabbedInspector() : nullptr;
        int row = -1, column = -1;
        if (!tabs) return false;
        if (!matrix->getRow(row, column, matrix->convertPointFromView(windowPoint, nullptr))) return dropIntoNewTab(*tabs);
        const std::string id = tabs->tabIdentifiers().at(std::size_t(column));
        if (id == StencilInspectorGroupIdentifier) return false;
        ZDContainingInspector* group = tabs->groupWithIdentifier(id);
        if (!group) return false;
        const bool done = dropIntoGroup(*group, group->inspectors().size(), true);
        if (done) tabs->setSelectedTabIdentifiers({id}, tabs->pinnedTabIdentifiers());
        return done;
    }
    if (ZDContainingInspectorView* groupView = groupViewAt(hit)) {
        ZDContainingInspector* group = groupView->containingInspector();
        if (!group) return false;
        const draw::Point p = groupView->convertPointFromView(windowPoint, nullptr);
        if (group == source_) {
            // Its own group: it lands in the place that followed the pointer.
            reorderInSource(p);
            const auto& panes = group->inspectors();
            std::size_t index = 0;
            while (index < panes.size() && panes[index]->identifier() != pane_.identifier()) ++index;
            return dropIntoGroup(*group, index);
        }
        return dropIntoGroup(*group, indexAt(*group, p, pane_.view()));
    }
    return false;
}

bool ZDPaneDrag::dropIntoGroup(ZDContainingInspector& group, std::size_t index, bool viaTabButton) {
    if (!source_ || !paneRef_) return false;
    target_ = &group;
    const std::string id = pane_.identifier();
    if (group.isHorizontal()) {
        // The ruler bar takes a copy of panes that have a ruler layout.
        if (&group == source_) {
            group.moveInspector(id, index);
        } else {
            if (pane_.horizontalNibName().empty() || group.inspectorWithIdentifier(id)) return false;
            auto copy = ZIInspector::inspectorWithDictionary(pane_.configuration());
            if (!copy) return false;
            group.addInspector(copy);
            group.moveInspector(id, index);
        }
        group.configurationChanged();
        return true;
    }
    if (&group == source_) {
        group.moveInspector(id, index);
        group.configurationChanged();
        return true;
    }
    // Ruler-bar panes never enter tab groups; inside the sidebar panes move
    // between groups only through the tab buttons.
    if (source_->isHorizontal()) return false;
    ZDTabbedInspector* from = source_->tabbedInspector();
    ZDTabbedInspector* to = group.tabbedInspector();
    if (!viaTabButton && from && to && from->isEmbedded() && to->isEmbedded()) return false;
    const std::string fromTab = source_->identifier();
    std::shared_ptr<ZIInspector> pane = source_->removeInspectorWithIdentifier(id);
    if (!pane) return false;
    // One pane of a kind per group: the dropped one replaces the one there.
    const auto& there = group.inspectors();
    for (std::size_t i = 0; i < there.size(); ++i)
        if (there[i]->identifier() == id) {
            if (i < index) --index;
            group.removeInspectorWithIdentifier(id);
            break;
        }
    group.addInspector(pane);
    group.moveInspector(id, index);
    source_->layoutInspectorViews();
    source_->configurationChanged();
    group.configurationChanged();
    // The tab (or floating window) it leaves empty goes.
    removeEmptiedTabLater(from, fromTab, from == to ? std::string() : std::string("first"));
    return true;
}

bool ZDPaneDrag::dropIntoNewTab(ZDTabbedInspector& tabs) {
    // Ruler-bar panes never make tabs.
    if (!source_ || !paneRef_ || source_->isHorizontal()) return false;
    ZDTabbedInspector* from = source_->tabbedInspector();
    const std::string fromTab = source_->identifier();
    std::shared_ptr<ZIInspector> pane = source_->removeInspectorWithIdentifier(pane_.identifier());
    if (!pane) return false;
    source_->layoutInspectorViews();
    source_->configurationChanged();
    target_ = nullptr;
    const std::string id = tabs.addTabWithInspector(std::move(pane));
    if (id.empty()) return false;
    tabs.setSelectedTabIdentifiers({id}, tabs.pinnedTabIdentifiers());
    // The new tab is the selected one from now on, also after a relaunch.
    tabs.postConfigurationChangeNotification();
    removeEmptiedTabLater(from, fromTab, from == &tabs ? std::string() : std::string("first"));
    return true;
}

void ZDPaneDrag::removeEmptiedTabLater(ZDTabbedInspector* strip, const std::string& tab, const std::string& select) {
    if (!strip) return;
    // After the session: the group is still in use until the drag has ended.
    fnd::RunLoop::main().performOnNextTurn([strip, tab, select] {
        if (!ZDTabbedInspector::isLive(strip)) return;
        ZDContainingInspector* group = strip->groupWithIdentifier(tab);
        if (!group || !group->inspectors().empty()) return;
        // Another strip shows its first tab; the strip dropped on keeps its new selection.
        if (!select.empty() && !strip->tabIdentifiers().empty() && strip->tabIdentifiers().front() != tab)
            strip->setSelectedTabIdentifiers({strip->tabIdentifiers().front()}, {});
        strip->removeEmptyTab(tab);
    });
}

bool ZDPaneDrag::tearOff(draw::Point screenPoint) {
    if (!source_ || !paneRef_) return false;
    ZDInspectorRegistry* registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
    const fnd::Value configuration = pane_.configuration();
    ZDInspectorController* controller = registry->addANewTabbedInspectorWithInspector(configuration);
    if (!controller) return false;
    // The pane lives on in the new window; the old group lets it go, and
    // the tab it leaves empty goes.
    ZDTabbedInspector* from = source_->tabbedInspector();
    const std::string fromTab = source_->identifier();
    source_->removeInspectorWithIdentifier(pane_.identifier());
    source_->layoutInspectorViews();
    source_->configurationChanged();
    removeEmptiedTabLater(from, fromTab, "first");
    controller->setExpanded(true, {std::floor(screenPoint.x), std::floor(screenPoint.y)});
    registry->showGroup(*controller);
    // The new window shows what the pane showed where it came from.
    if (from && controller->inspector())
        controller->inspector()->inspectSetOf(*from);
    return true;
}
