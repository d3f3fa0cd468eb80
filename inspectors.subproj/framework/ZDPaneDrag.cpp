#include "inspectors.subproj/framework/ZDPaneDrag.h"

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
    ZDContainingInspectorView* view = source_->containingView();
    if (view) {
        view->setDraggedInspectorView(pane_.view());
        source_->layoutInspectorViews();
    }
    enterDragMode(source_->tabbedInspector());
    draw::Point last{};
    const kit::InProgramDragOutcome outcome = kit::InProgramDragSession::track(*this, &last, image.image ? &image : nullptr);
    setDropTarget(nullptr, -1);
    leaveDragMode();
    if (view) view->setDraggedInspectorView(nullptr);
    if (outcome == kit::InProgramDragOutcome::Dropped) {
        // Laid out again now that nothing is being dragged.
        if (!source_->hasInvalidated()) source_->layoutInspectorViews();
        if (target_ && target_ != source_ && !target_->hasInvalidated()) target_->layoutInspectorViews();
    }
    if (outcome == kit::InProgramDragOutcome::ReleasedOverNoWindow && tearOff(last))
        return outcome;
    if (outcome != kit::InProgramDragOutcome::Dropped) putBack();
    return outcome;
}

void ZDPaneDrag::putBack() {
    if (source_ && !source_->hasInvalidated()) source_->layoutInspectorViews();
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

void ZDPaneDrag::dragMoved(kit::Window* window, draw::Point windowPoint) {
    if (!window) {
        setDropTarget(nullptr, -1);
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
    if (!tabs || !matrix->getRow(row, column, matrix->convertPointFromView(windowPoint, nullptr)) ||
        tabs->tabIdentifiers().at(std::size_t(column)) == StencilInspectorGroupIdentifier)
        setDropTarget(nullptr, -1);
    else
        setDropTarget(matrix, column);
}

namespace {

// The place among the group view's shown panes that a point (in the group
// view's flipped coordinates) falls on: before the pane whose middle is below it.
std::size_t indexAt(ZDContainingInspector& group, draw::Point p, const kit::View* dragged) {
    std::size_t index = 0;
    for (const auto& sub : group.view()->subviews()) {
        if (sub.get() == dragged) continue;
        if (sub->isHidden()) continue;
        const draw::Rect f = sub->frame();
        if (p.y < f.origin.y + f.size.height / 2) break;
        ++index;
    }
    return index;
}
}  // namespace

bool ZDPaneDrag::dropAt(kit::Window& window, draw::Point windowPoint) {
    setDropTarget(nullptr, -1);
    kit::View* content = window.contentView();
    kit::View* hit = content ? content->hitTest(windowPoint) : nullptr;
    if (!hit) return false;
    // A tab button: the pane goes to the end of that tab's group.
    if (auto* matrix = enclosing<ZIMatrix>(hit)) {
        auto* strip = enclosing<ZDTabbedInspectorView>(matrix);
        ZDTabbedInspector* tabs = strip ? strip->tabbedInspector() : nullptr;
        int row = -1, column = -1;
        if (!tabs || !matrix->getRow(row, column, matrix->convertPointFromView(windowPoint, nullptr))) return false;
        const std::string& id = tabs->tabIdentifiers().at(std::size_t(column));
        if (id == StencilInspectorGroupIdentifier) return false;
        ZDContainingInspector* group = tabs->groupWithIdentifier(id);
        if (!group) return false;
        const bool done = dropIntoGroup(*group, group->inspectors().size());
        if (done) tabs->setSelectedTabIdentifiers({id}, tabs->pinnedTabIdentifiers());
        return done;
    }
    auto* groupView = enclosing<ZDContainingInspectorView>(hit);
    // Elsewhere over a strip's stacked groups (below the panes, in a divider,
    // on the scroll bar): the first group stacked takes the drop.
    if (!groupView)
        if (auto* strip = enclosing<ZDTabbedInspectorView>(hit); strip && strip->contentView())
            for (const auto& sub : strip->contentView()->subviews())
                if ((groupView = dynamic_cast<ZDContainingInspectorView*>(sub.get()))) break;
    if (groupView) {
        ZDContainingInspector* group = groupView->containingInspector();
        if (!group) return false;
        const draw::Point p = groupView->convertPointFromView(windowPoint, nullptr);
        return dropIntoGroup(*group, indexAt(*group, p, pane_.view()));
    }
    return false;
}

bool ZDPaneDrag::dropIntoGroup(ZDContainingInspector& group, std::size_t index) {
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
    if (from && to && from->isEmbedded() && to->isEmbedded()) return false;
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
    return true;
}

bool ZDPaneDrag::tearOff(draw::Point screenPoint) {
    if (!source_ || !paneRef_) return false;
    ZDInspectorRegistry* registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
    const fnd::Value configuration = pane_.configuration();
    ZDInspectorController* controller = registry->addANewTabbedInspectorWithInspector(configuration);
    if (!controller) return false;
    // The pane lives on in the new window; the old group lets it go.
    source_->removeInspectorWithIdentifier(pane_.identifier());
    source_->layoutInspectorViews();
    source_->configurationChanged();
    controller->setExpanded(true, {std::floor(screenPoint.x), std::floor(screenPoint.y)});
    registry->showGroup(*controller);
    return true;
}
