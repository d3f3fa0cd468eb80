#include "gadgets.subproj/ZDMagnetTool.h"

#include "DravelShapes/ZDMagneticGraphic.h"
#include "canvas/GraphicView.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "kit/Event.h"

namespace {
std::shared_ptr<Graphic> magneticGraphicAt(GraphicView& view, draw::Point p) {
    auto hit = view.graphicUnderPoint(p, GraphicView::HitDeepestInGroups);
    if (!hit || hit->isLocked() || !hit->isMagneticGraphic()) return nullptr;
    return hit;
}
}  // namespace

std::string ZDMagnetTool::toolTip() const {
    return "Magnet Tool" + parentheticalHotKeyString() + ": Add magnets; Option-click to remove them";
}

void ZDMagnetTool::mouseMoved(const kit::Event& e, GraphicView& view) {
    hover_ = magneticGraphicAt(view, view.convertPointFromView(e.locationInWindow, nullptr));
}

bool ZDMagnetTool::mouseDown(const kit::Event& e, GraphicView& view) {
    if (view.isReadOnly()) return true;
    const draw::Point p = view.convertPointFromView(e.locationInWindow, nullptr);
    auto hit = magneticGraphicAt(view, p);
    auto* magnetic = dynamic_cast<ZDMagneticGraphic*>(hit.get());
    if (!magnetic) return true;
    fnd::UndoManager* undo = view.undoManager();
    if (e.has(kit::EventModifierFlags::Option)) {
        const int index = magnetic->magnetNearestToPoint(p);
        if (index < 0) return true;
        std::vector<draw::Point> magnets = magnetic->magnetPositions();
        magnets.erase(magnets.begin() + index);
        magnetic->setMagnetPositions(std::move(magnets), undo);
        if (undo) undo->setActionName(fnd::localizedString("Remove Magnet", "UndoStrings", nullptr, "Remove Magnet"));
    } else {
        magnetic->createMagnetAtViewLocation(p, undo);
        if (undo) undo->setActionName(fnd::localizedString("Add Magnet", "UndoStrings", nullptr, "Add Magnet"));
    }
    view.setNeedsDisplay(true);
    return true;
}
