// The Guides view's provider: guides dropped onto canvases are copied.
#include <algorithm>

#include "DravelShapes/ZDGuide.h"
#include "DravelShapes/ZDModel.h"
#include "kit/Pasteboard.h"
#include "sidebar/SidebarLogicProvider.h"
#include "sidebar/ZDCanvasController.h"
#include "sidebar/ZDSidebarDragAndDrop.h"

// Lists the guides of each canvas as outline children and copies dropped guides onto canvases.
// validateDrop steers a drop to a canvas row, so acceptDrop takes canvas rows only and hands the
// guides to copyGuides. Both the child count and the test for guides already present use one
// combined list, vertical guides first, then horizontal ones. A drop is offered as a copy and
// leaves the dragged guides where they are.
std::vector<ZDManualGuide*> GuidesSidebarLogicProvider::allGuidesForModel(const ZDModel& canvas) {
    std::vector<ZDManualGuide*> out;
    for (const auto& g : canvas.verticalGuides()) out.push_back(g.get());
    for (const auto& g : canvas.horizontalGuides()) out.push_back(g.get());
    return out;
}

long GuidesSidebarLogicProvider::numberOfChildrenOfItem(ZDCanvasOutlineView& outline, kit::OutlineItem item) {
    if (!item) return static_cast<long>(models().size());
    if (outline.kindOfItem(item) != ZDSidebarItemKind::Canvas) return 0;
    // A canvas without guides still reports one child: 0 guides give 1, 3 guides give 3. Child 0
    // is therefore no proof that a guide exists.
    return std::max<long>(1, static_cast<long>(allGuidesForModel(*kit::itemAs<ZDModel>(item)).size()));
}

kit::DragOperation GuidesSidebarLogicProvider::validateDrop(ZDCanvasOutlineView& outline, kit::DraggingInfo& info,
                                                            kit::OutlineItem item, long, ZDPortfolio*) {
    if (!item) return kit::DragOperationNone;
    kit::Pasteboard* pb = info.draggingPasteboard();
    auto dragged = pb ? SidebarDragHelper::readItems(*pb) : std::nullopt;
    if (!dragged || dragged->type != SidebarDragType::guide) return kit::DragOperationNone;
    if (outline.kindOfItem(item) == ZDSidebarItemKind::Canvas) {
        outline.setDropItem(item, -1);
        return kit::DragOperationCopy;
    }
    // A row below a canvas stands for its parent; index -1 drops on the parent as a whole, not
    // between its children.
    kit::OutlineItem parent = outline.parentForItem(item);
    if (!parent) return kit::DragOperationNone;
    outline.setDropItem(parent, -1);
    return kit::DragOperationCopy;
}

bool GuidesSidebarLogicProvider::acceptDrop(ZDCanvasOutlineView& outline, kit::DraggingInfo& info,
                                            kit::OutlineItem item, long, ZDPortfolio*) {
    if (!item || outline.kindOfItem(item) != ZDSidebarItemKind::Canvas) return false;
    kit::Pasteboard* pb = info.draggingPasteboard();
    auto dragged = pb ? SidebarDragHelper::readItems(*pb) : std::nullopt;
    if (!dragged || dragged->type != SidebarDragType::guide || dragged->guides.empty()) return false;
    return copyGuides(outline, dragged->guides, *kit::itemAs<ZDModel>(item));
}

bool GuidesSidebarLogicProvider::copyGuides(ZDCanvasOutlineView& outline,
                                            const std::vector<std::shared_ptr<ZDManualGuide>>& guides,
                                            ZDModel& target) {
    std::vector<ZDModel*> destinations = outline.selectedCanvases();
    // With canvases A and B selected, a drop on A reaches both, while a drop on C reaches C alone.
    if (std::find(destinations.begin(), destinations.end(), &target) == destinations.end()) destinations = {&target};
    for (ZDModel* canvas : destinations) {
        for (const auto& dropped : guides) {
            // Read again for each dropped guide, so that guides added earlier in this drop are
            // compared too.
            const auto present = allGuidesForModel(*canvas);
            if (std::any_of(present.begin(), present.end(),
                            [&](ZDManualGuide* g) { return dropped->isSimilarToGuide(*g); }))
                continue;
            auto copy = dropped->copy();
            if (!copy) return false;
            if (dropped->isVertical()) canvas->addVerticalGuide(copy, canvas->undoManager());
            else canvas->addHorizontalGuide(copy, canvas->undoManager());
        }
    }
    // Also reached when each guide was skipped because a similar one was present.
    return true;
}
