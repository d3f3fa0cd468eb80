/*
 * A press becomes either a selection or a call to growAtPoint, which collects the anchors, has the
 * sidebar controller add a topic, then places, joins and selects the result. The tool stores
 * nothing between events: the modifier flags are mapped anew for the action and for the cursor,
 * and the view's selection supplies the topic to grow from. As the new graphic ends up selected,
 * the next click grows from it. Outline changes go through ZDCanvasSidebar and ZDOutlineEditing.
 */
#include "gadgets.subproj/ZDDiagramTool.h"

#include <cmath>

#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDMagneticGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDModelOutlining.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelShapes/layout/ZDOutlineEditing.h"
#include "DravelShapes/layout/ZDOutlineNode.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "control.subproj/core/ZDCanvasSidebar.h"
#include "control.subproj/core/ZDDocumentWindow.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/ScrollView.h"

namespace {

namespace F = kit::EventModifierFlags;

// A layer new topics may be read from: the canvas's own, unlocked and shown.
bool isAvailableForOutlining(const ZDLayer* layer) {
    // A null layer answers false, so a graphic's layer() can be passed in unchecked.
    return layer && !layer->isLayerClone() && !layer->isLocked() && layer->isVisible();
}

// Does nothing when the view has no enclosing scroll view, since the cursor is set there and not
// on the view.
void setDocumentCursor(GraphicView& view, const kit::Cursor& cursor) {
    if (kit::ScrollView* s = view.enclosingScrollView()) s->setDocumentCursor(cursor);
}

}  // namespace

std::string ZDDiagramTool::toolTip() const {
    static const char* format = "Diagram%@: Create connected graphics in the current Diagram Style";
    std::string tip = fnd::localizedString(format, "ToolTips", nullptr, format);
    // The hot key is put in by hand after the lookup, so a translation may place %@ anywhere; one
    // without it is shown as it stands.
    if (auto at = tip.find("%@"); at != std::string::npos) tip.replace(at, 2, parentheticalHotKeyString());
    return tip;
}

kit::Cursor ZDDiagramTool::diagramSoloCursor() { return kit::Cursor::named("DiagramSolo", {8, 8}, {16, 16}); }
kit::Cursor ZDDiagramTool::diagramChildCursor() { return kit::Cursor::named("DiagramChild", {8, 8}, {16, 16}); }
kit::Cursor ZDDiagramTool::diagramParentCursor() { return kit::Cursor::named("DiagramParent", {8, 8}, {16, 16}); }
kit::Cursor ZDDiagramTool::diagramSiblingCursor() { return kit::Cursor::named("DiagramSibling", {8, 8}, {16, 16}); }

// Both keys together must be tested first, or Option with Shift would end as Parent. Command
// matters only to Option alone: Option gives Sibling, Option with Command gives Child, and Shift
// with Command is still Parent.
ZDDiagramTool::Relation ZDDiagramTool::relationForFlags(unsigned f) {
    const bool option = f & F::Option, shift = f & F::Shift;
    if (option && shift) return Relation::Spouse;
    if (shift) return Relation::Parent;
    // Option with Command adds a child: Command turns siblings off.
    if (option && !(f & F::Command)) return Relation::Sibling;
    return Relation::Child;
}

// Solo stands for growth from the outline's root, which is why Command and an empty selection
// share it. There is no kind for a spouse: Option with Shift shows the sibling cursor.
ZDDiagramTool::CursorKind ZDDiagramTool::cursorKindForFlags(unsigned f, bool hasSelection) {
    if (!hasSelection || (f & F::Command)) return CursorKind::Solo;
    if (f & F::Option) return CursorKind::Sibling;
    if (f & F::Shift) return CursorKind::Parent;
    return CursorKind::Child;
}

kit::Cursor ZDDiagramTool::cursorForGraphicView(GraphicView& view) const {
    const kit::Event* e = kit::Application::shared().currentEvent();
    const bool selected = view.selection() && !view.selection()->selectedGraphics().empty();
    // Without a current event no modifiers are assumed, which gives Child or, with nothing
    // selected, Solo.
    switch (cursorKindForFlags(e ? e->modifierFlags : 0, selected)) {
    case CursorKind::Solo: return diagramSoloCursor();
    case CursorKind::Child: return diagramChildCursor();
    case CursorKind::Parent: return diagramParentCursor();
    case CursorKind::Sibling: return diagramSiblingCursor();
    }
    return diagramSoloCursor();
}

void ZDDiagramTool::mouseMoved(const kit::Event& e, GraphicView& view) {
    const draw::Point p = view.convertPointFromView(e.locationInWindow, nullptr);
    // The arrow over a graphic tells that a click there selects instead of growing.
    setDocumentCursor(view, view.graphicUnderPoint(p, 0) ? kit::Cursor::arrow() : cursorForGraphicView(view));
}

void ZDDiagramTool::flagsChanged(const kit::Event&, GraphicView& view) {
    // Pressing or releasing a modifier changes the relation a click would add, so the cursor is
    // renewed without waiting for the pointer to move.
    setDocumentCursor(view, cursorForGraphicView(view));
}

ZDCanvasSidebar* ZDDiagramTool::canvasControllerForGraphicView(GraphicView& view) {
    if (!view.window()) return nullptr;
    ZDDocumentWindow* window = view.documentWindow();
    return window ? window->canvasController() : nullptr;
}

// The order of the selection is kept because growAtPoint grows from the first anchor and only
// draws lines to the others. No active layer, canvas or selection gives an empty list, which
// growAtPoint takes as growing from the root.
std::vector<std::shared_ptr<Graphic>> ZDDiagramTool::anchorsForGraphicView(GraphicView& view) {
    std::vector<std::shared_ptr<Graphic>> anchors;
    ZDLayer* active = view.activeLayer();
    ZDModel* canvas = active ? active->model() : nullptr;
    ZDSelection* sel = view.selection();
    if (!canvas || !sel) return anchors;
    for (const auto& g : sel->selectedGraphics())
        if (g && !g->isLocked() && dynamic_cast<ZDMagneticGraphic*>(g.get()) && g->model() == canvas &&
            isAvailableForOutlining(g->layer()))
            anchors.push_back(g);
    return anchors;
}

std::shared_ptr<Graphic> ZDDiagramTool::growAtPoint(draw::Point p, unsigned flags, GraphicView& view) {
    ZDCanvasSidebar* cc = canvasControllerForGraphicView(view);
    ZDModel* canvas = view.graphModel();
    // Without the sidebar's controller no topic can be added: nothing to place.
    if (!cc || !canvas || view.isReadOnly()) return nullptr;
    fnd::UndoManager* undo = view.undoManager();
    // Opened only after the early return above; from here on no path returns before
    // endUndoGrouping, and a new return in between would leave the group open.
    if (undo) undo->beginUndoGrouping();
    // This comes before the anchors are gathered, because they are filtered by the state of their
    // layers and by the active layer's canvas. It runs inside the group so that what it registers
    // belongs to the same undo step.
    if (ZDLayer* active = view.activeLayer(); active && active->model())
        ensureActiveLayerIsAvailableForOutlining(*active->model(), undo);
    const std::vector<std::shared_ptr<Graphic>> anchors = anchorsForGraphicView(view);
    const bool command = flags & F::Command;
    // The topic to grow from, in the outline the sidebar edits (its rows'
    // nodes are the ones its operations work on).
    std::shared_ptr<ZDOutlineTree> tree = cc->outlineTreeForModel(*canvas);
    ZDOutlineNode* node = tree ? tree->rootNode().get() : nullptr;
    // When the first anchor has no node in the outline, node stays at the root and the topic is
    // added there.
    if (node && !command && !anchors.empty())
        if (ZDOutlineNode* found = node->descendantNodeForGraphic(anchors.front().get())) node = found;
    const Relation relation = relationForFlags(flags);
    std::shared_ptr<Graphic> made;
    if (node) {
        // The cast hands over the enumerator's number, so the values of Relation must not be
        // renumbered on their own. Only the first graphic of the answer is placed and selected.
        auto result = cc->addRelationship(static_cast<int>(relation), {node});
        if (!result.empty()) made = result.front();
    }
    if (made) {
        const draw::Size size = made->geometricBounds().size;
        // The click becomes the centre, rounded down to whole units before snapping: a click at
        // (100, 80) with a 51 by 30 graphic gives the origin (74, 65). The size is left as the
        // sidebar made it.
        const draw::Point origin =
            view.nearestInterestingPoint({std::floor(p.x - size.width / 2), std::floor(p.y - size.height / 2)});
        made->setBounds({origin.x, origin.y, size.width, size.height}, nullptr);
        if (!command && (relation == Relation::Child || relation == Relation::Parent)) {
            const Graphic* related = node->graphic().get();
            for (const auto& a : anchors) {
                // The graphic of the node grown from was related to the new one by
                // addRelationship, so a line here would be a second one.
                if (a.get() == related) continue;
                // The parent's side is passed first in both cases: the anchor for a new child, the
                // new graphic for a new parent.
                if (relation == Relation::Child) ZDOutlineEditing::addNewLine(*canvas, *a, *made, nullptr, undo);
                else ZDOutlineEditing::addNewLine(*canvas, *made, *a, nullptr, undo);
            }
        }
    }
    if (undo) {
        // The step is named only when something was made, but the group is closed either way.
        if (made) undo->setActionName(fnd::localizedString("Create", "UndoStrings", nullptr, "Create"));
        undo->endUndoGrouping();
    }
    // Selecting has to happen before the return, as mouseDown goes on to move whatever is
    // selected.
    if (made)
        if (ZDSelection* sel = view.selection()) sel->clearAndSelectGraphic(made);
    return made;
}

bool ZDDiagramTool::mouseDown(const kit::Event& e, GraphicView& view) {
    const draw::Point p = view.convertPointFromView(e.locationInWindow, nullptr);
    // A locked graphic found here fails the second test, so a press on it grows a topic at that
    // point, as on empty canvas.
    if (auto hit = view.graphicUnderPoint(p, GraphicView::HitLockedGraphics); hit && !hit->isLocked()) {
        if (ZDSelection* sel = view.selection()) sel->clearAndSelectGraphic(hit);
        return true;
    }
    // The new graphic follows the pointer until the button is released.
    if (auto made = growAtPoint(p, e.modifierFlags, view))
        view.directEditing().moveSelectedGraphicsWithCurrentEvent(e, e, made.get());
    return true;
}
