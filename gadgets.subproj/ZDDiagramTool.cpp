#include "gadgets.subproj/ZDDiagramTool.h"

#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "gadgets.subproj/ZDGraphicTools.h"
#include "gadgets.subproj/ZDToolManager.h"
#include "kit/Application.h"
#include "kit/Event.h"

namespace {
// The graphic a line ends at from the selected graphic's side.
Graphic* parentOf(const Graphic& g, ZDModel& canvas) {
    for (const auto& other : canvas.allGraphics())
        if (auto* line = dynamic_cast<LineGraphic*>(other); line && line->headGraphic() == &g && line->tailGraphic())
            return line->tailGraphic();
    return nullptr;
}
}  // namespace

std::string ZDDiagramTool::toolTip() const {
    return "Diagramming Tool" + parentheticalHotKeyString() +
           ": Click to add a child; Shift for a parent, Option for a sibling";
}

ZDDiagramTool::Relation ZDDiagramTool::relationForFlags(unsigned f, bool hasSelection) {
    if (!hasSelection || (f & kit::EventModifierFlags::Command)) return Relation::Solo;
    if (f & kit::EventModifierFlags::Option) return Relation::Sibling;
    if (f & kit::EventModifierFlags::Shift) return Relation::Parent;
    return Relation::Child;
}

kit::Cursor ZDDiagramTool::cursorForGraphicView(GraphicView& view) const {
    const kit::Event* e = kit::Application::shared().currentEvent();
    const bool selected = view.selection() && !view.selection()->isEmpty();
    switch (relationForFlags(e ? e->modifierFlags : 0, selected)) {
    case Relation::Solo: return kit::Cursor::named("DiagramSolo", {8, 8}, {16, 16});
    case Relation::Child: return kit::Cursor::named("DiagramChild", {8, 8}, {16, 16});
    case Relation::Parent: return kit::Cursor::named("DiagramParent", {8, 8}, {16, 16});
    case Relation::Sibling: return kit::Cursor::named("DiagramSibling", {8, 8}, {16, 16});
    }
    return kit::Cursor::crosshair();
}

std::shared_ptr<Graphic> ZDDiagramTool::growAtPoint(draw::Point p, Relation relation, GraphicView& view) {
    ZDModel* canvas = view.graphModel();
    ZDLayer* layer = view.layerToAddGraphics();
    if (!canvas || !layer) return nullptr;
    ZDSelection* sel = view.selection();
    std::shared_ptr<Graphic> from;
    if (sel)
        for (const auto& g : sel->selectedGraphics())
            if (!dynamic_cast<LineGraphic*>(g.get())) {
                from = g;
                break;
            }
    if (!from) relation = Relation::Solo;
    std::shared_ptr<Graphic> model = from;
    if (!model)
        if (auto* shape = ZDToolManager::sharedToolManager().firstToolOfClass<ZDShapeTool>()) model = shape->prototype();
    if (!model) model = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 72, 36});
    auto made = model->copy();
    if (!made) return nullptr;
    if (made->textArea()) made->textArea()->setTextContents("", nullptr);
    const draw::Rect b = made->geometricBounds();
    made->setBounds({p.x - b.width() / 2, p.y - b.height() / 2, b.width(), b.height()}, nullptr);

    fnd::UndoManager* undo = view.undoManager();
    if (undo) undo->beginUndoGrouping();
    layer->addGraphic(made, undo);
    Graphic* tail = nullptr;
    Graphic* head = nullptr;
    if (relation == Relation::Child) tail = from.get(), head = made.get();
    else if (relation == Relation::Parent) tail = made.get(), head = from.get();
    else if (relation == Relation::Sibling) {
        if (Graphic* parent = parentOf(*from, *canvas)) tail = parent, head = made.get();
    }
    if (tail && head) {
        std::shared_ptr<LineGraphic> line;
        for (const auto& t : ZDToolManager::sharedToolManager().allTools())
            if (auto* lt = dynamic_cast<ZDLineTool*>(t.get()); lt && !lt->isPenTool() && lt->prototype()) {
                line = std::dynamic_pointer_cast<LineGraphic>(lt->prototype()->copy());
                break;
            }
        if (!line) line = LineGraphic::lineWithPoints({tail->frame().center(), head->frame().center()});
        line->setPoints({tail->frame().center(), head->frame().center()}, nullptr);
        layer->addGraphic(line, undo);
        line->setTail(tail, undo);
        line->setHead(head, undo);
    }
    if (undo) {
        undo->setActionName(fnd::localizedString("Create", "UndoStrings", nullptr, "Create"));
        undo->endUndoGrouping();
    }
    if (sel) sel->clearAndSelectGraphic(made);
    return made;
}

bool ZDDiagramTool::mouseDown(const kit::Event& e, GraphicView& view) {
    const draw::Point p = view.convertPointFromView(e.locationInWindow, nullptr);
    if (auto hit = view.graphicUnderPoint(p, 0); hit && !hit->isLocked()) {
        if (ZDSelection* sel = view.selection()) sel->clearAndSelectGraphic(hit);
        return true;
    }
    if (view.isReadOnly()) return true;
    const bool selected = view.selection() && !view.selection()->isEmpty();
    auto made = growAtPoint(p, relationForFlags(e.modifierFlags, selected), view);
    // The new graphic follows the pointer until the button is released.
    if (made) view.moveSelectedGraphicsWithCurrentEvent(e, e, made.get());
    return true;
}
