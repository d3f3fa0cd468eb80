// Extending a diagram without drawing: a copy of each selected graphic
// beside it in a direction (0 left, 1 above, 2 right, 3 below), optionally
// joined to it by a new line, and a child, sibling or parent of a graphic
// placed where the canvas's layout settings put related graphics.
#include <cmath>

#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDLineAdding.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelShapes/layout/ZDOutlineEditing.h"
#include "canvas/GraphicView.h"
#include "gadgets.subproj/ZDGraphicTools.h"
#include "gadgets.subproj/ZDToolManager.h"
#include "helpers.subproj/GraphicViewCommandSupport.h"

namespace canvascommands {

// The direction the outline places a new child or sibling in (without a
// canvas: below a parent, to the right of a sibling).
int offsetDirection(const ZDModel* model, const Graphic* parent, const Graphic* sibling) {
    if (!model) return parent && !sibling ? 2 : 3;
    return ZDOutlineEditing::offsetDirection(*model, parent, sibling);
}

// Adds up one move from two parts: the shift that brings the graphic's frame origin onto that of
// from, then the extent of from plus the model's gap along the direction. With from at (100, 50),
// 80 wide, and a row gap of 20, direction 2 puts the origin at (200, 50) wherever the graphic
// stood before. A code outside 0 to 3 only aligns the origins, and a from without a model gives
// gaps of 0.
void offsetGraphic(Graphic& graphic, const Graphic& from, int direction, fnd::UndoManager* undoManager) {
    const ZDModel* model = from.model();
    const double hGap = model ? model->spaceBetweenObjectsInRow() : 0;
    const double vGap = model ? model->spaceBetweenObjectsInColumn() : 0;
    const draw::Rect f = from.frame(), g = graphic.frame();
    double dx = f.origin.x - g.origin.x, dy = f.origin.y - g.origin.y;
    // Magnitudes, so that a negative extent cannot turn the direction round.
    const double w = std::fabs(from.geometricBounds().size.width), h = std::fabs(from.geometricBounds().size.height);
    switch (direction) {
        case 0: dx -= hGap + w; break;
        case 1: dy -= vGap + h; break;
        case 2: dx += hGap + w; break;
        case 3: dy += vGap + h; break;
        default: break;
    }
    if (dx != 0 || dy != 0) graphic.moveBy(dx, dy, undoManager);
}

namespace {

std::vector<TextArea*> textsOf(const Graphic& g) {
    std::vector<TextArea*> texts;
    g.addEditableText(texts);
    return texts;
}

// A copy of the graphic beside it, selected; none for what cannot be copied.
std::shared_ptr<Graphic> addGraphicInDirection(GraphicView& view, int direction, const std::shared_ptr<Graphic>& old) {
    // The layer is required because the copy may be added to it further down. A null result means
    // that this graphic is skipped; the callers go on with the next one.
    if (!old || !(old->isSolidGraphic() || old->isGroup() || old->isLineGraphic()) || !old->layer()) return nullptr;
    ZDSelection* sel = view.selection();
    auto copy = old->copy();
    if (!copy || !sel) return nullptr;
    copy->setNotes(std::nullopt, nullptr);
    // Typing goes on in the matching text of the copy.
    TextArea* continueIn = nullptr;
    // The text being edited is matched by its position: when the second text of the original has
    // the editor, the second text of the copy gets it. This relies on both listing their texts in
    // the same order, and the bounds check leaves continueIn null if the copy has fewer.
    if (GraphTextView* editor = view.editorView(); editor && old->isSolidGraphic()) {
        auto texts = textsOf(*old);
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (texts[i] == editor->delegate()) {
                auto copied = textsOf(*copy);
                if (i < copied.size()) continueIn = copied[i];
            }
    }
    // No undo manager here, since the copy is not on any layer yet and its move is no change to
    // the document.
    offsetGraphic(*copy, *old, direction, nullptr);
    // A shared layer's appearance active: the copy stays with the original
    // unless the original lies on that shared layer's own.
    ZDLayer* master = nullptr;
    if (auto* clone = dynamic_cast<ZDLayerClone*>(view.activeLayer()); clone && clone->masterModel()) {
        auto own = clone->masterModel()->layers();
        master = own.empty() ? nullptr : own.front().get();
    }
    if (old->model() == view.graphModel() && !(master && old->layer() != master)) view.addGraphic(copy);
    else old->layer()->addGraphic(copy, view.undoManager());
    // Each call replaces the selection with its one copy. A caller with several graphics must
    // therefore take its list beforehand and select all the results itself. Editing starts only
    // after this, once the copy is on its layer and selected.
    sel->clearAndSelectGraphic(copy);
    if (continueIn) view.editTextArea(continueIn);
    return copy;
}

// The new line takes the style of the tail's last outgoing line, else the
// line tool's current style.
std::shared_ptr<Graphic> addLine(Graphic* tail, Graphic* head, fnd::UndoManager* undoManager) {
    const LineGraphic* fallback = nullptr;
    if (auto* tool = ZDToolManager::sharedToolManager().firstToolOfClass<ZDLineTool>())
        fallback = dynamic_cast<const LineGraphic*>(tool->prototype().get());
    return addNewLineFromTail(tail, head, fallback, undoManager);
}

std::shared_ptr<Graphic> addConnectedGraphicInDirection(GraphicView& view, int direction,
                                                        const std::shared_ptr<Graphic>& old) {
    auto copy = addGraphicInDirection(view, direction, old);
    if (copy) addLine(old.get(), copy.get(), view.undoManager());
    return copy;
}

void addInDirection(GraphicView& view, int direction, bool connected) {
    ZDSelection* sel = view.selection();
    if (!sel) return;
    // Taken before the loop, because every copy made in it changes the selection this list comes
    // from.
    Graphics from = onCanvas(view, sel->orderedSelectedGraphics());
    Graphics copies;
    asOneStep(view, connected ? "New Connected Graphic" : "New Graphic", [&] {
        for (const auto& g : from)
            if (auto c = connected ? addConnectedGraphicInDirection(view, direction, g)
                                   : addGraphicInDirection(view, direction, g))
                copies.push_back(c);
        // Tells asOneStep whether the step made anything.
        return !copies.empty();
    });
    if (copies.empty()) {
        beep();
        return;
    }
    // With one copy, editing may already have moved on into its matching text; only when it has
    // not is the copy's first text opened. A copy without text is just scrolled into view. Several
    // copies are never opened for editing here, only selected together, as the loop left the last
    // one selected alone.
    if (copies.size() == 1 && !view.editingGraphic()) {
        if (auto texts = textsOf(*copies.front()); !texts.empty()) view.editTextArea(texts.front());
        else view.scrollSelectionToVisible(nullptr);
    } else if (copies.size() > 1) {
        sel->selectGraphics(copies);
    }
}

LineGraphic* asLine(Graphic* g) { return dynamic_cast<LineGraphic*>(g); }

std::shared_ptr<Graphic> addSibling(GraphicView& view, const std::shared_ptr<Graphic>& g) {
    // The lines that arrive at the graphic from another one, gathered before the sibling exists. A
    // graphic with two parents gets a sibling joined to both; one without parents gets a sibling
    // with no line. Loops from the graphic to itself are left out.
    std::vector<LineGraphic*> parentLinks;
    for (Graphic* l : g->connectedLinelikeGraphics())
        if (LineGraphic* line = asLine(l); line && line->headGraphic() == g.get() && line->tailGraphic() &&
                                           line->tailGraphic() != g.get())
            parentLinks.push_back(line);
    auto sibling = addGraphicInDirection(view, offsetDirection(view.graphModel(), nullptr, g.get()), g);
    if (!sibling) return nullptr;
    for (LineGraphic* link : parentLinks) {
        auto copy = std::dynamic_pointer_cast<LineGraphic>(link->copy());
        Graphic* parent = link->tailGraphic();
        if (!copy || !parent) continue;
        // The line is laid from centre to centre while it is still loose, then added to the
        // canvas, and only then attached at both ends, so that the attachments go through the undo
        // manager.
        copy->setPoints({parent->center(), sibling->center()}, nullptr);
        view.addGraphic(copy);
        copy->setTail(parent, view.undoManager());
        copy->setHead(sibling.get(), view.undoManager());
    }
    return sibling;
}

std::shared_ptr<Graphic> addParent(GraphicView& view, const std::shared_ptr<Graphic>& g) {
    auto lines = g->connectedLinelikeGraphics();
    // Walks backwards, so the last incoming line decides. If it has a tail, the new parent is a
    // copy of that existing parent, placed as its sibling and joined to the graphic. If its tail
    // is free, the search ends and the graphic is treated as having no parent.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        LineGraphic* line = asLine(*it);
        if (!line || line->headGraphic() != g.get()) continue;
        if (Graphic* p = line->tailGraphic()) {
            auto parent = p->shared_from_this();
            auto copy = addGraphicInDirection(view, offsetDirection(view.graphModel(), nullptr, p), parent);
            if (copy) addLine(copy.get(), g.get(), view.undoManager());
            return copy;
        }
        break;
    }
    const int d = offsetDirection(view.graphModel(), g.get(), nullptr);
    // A first parent goes on the side facing away from the children: where children are placed
    // below (3), the parent goes above (1), and where they go right (2), it goes left (0).
    const int opposite = d == 0 ? 2 : d == 2 ? 0 : d == 1 ? 3 : 1;
    auto copy = addGraphicInDirection(view, opposite, g);
    if (copy) addLine(copy.get(), g.get(), view.undoManager());
    return copy;
}

std::shared_ptr<Graphic> addChild(GraphicView& view, const std::shared_ptr<Graphic>& g) {
    Graphic* existing = nullptr;
    auto lines = g->connectedLinelikeGraphics();
    // Finds the head of the last outgoing line that has one; lines with a free head are passed
    // over. It must be looked up before the new child is connected, or the new line could be found
    // instead.
    for (auto it = lines.rbegin(); it != lines.rend() && !existing; ++it)
        if (LineGraphic* line = asLine(*it); line && line->tailGraphic() == g.get()) existing = line->headGraphic();
    auto child = addConnectedGraphicInDirection(view, offsetDirection(view.graphModel(), g.get(), nullptr), g);
    // The child was first placed beside its parent. With an earlier child present it is moved next
    // to that one instead, so that children form a row or column. It is already on the canvas,
    // hence the undo manager.
    if (child && existing) offsetGraphic(*child, *existing, offsetDirection(view.graphModel(), nullptr, existing), view.undoManager());
    return child;
}

}  // namespace

void registerDiagramCommands() {
    struct Direction {
        const char* plain;
        const char* connected;
        int code;
    };
    for (Direction d : {Direction{"newGraphicLeft:", "newConnectedGraphicLeft:", 0},
                        Direction{"newGraphicAbove:", "newConnectedGraphicAbove:", 1},
                        Direction{"newGraphicRight:", "newConnectedGraphicRight:", 2},
                        Direction{"newGraphicBelow:", "newConnectedGraphicBelow:", 3}}) {
        // The direction is captured by value, as the loop variable is gone by the time the command
        // runs.
        GraphicView::registerCommand(d.plain, [d](GraphicView& v, kit::Object*) { addInDirection(v, d.code, false); });
        GraphicView::registerCommand(d.connected, [d](GraphicView& v, kit::Object*) { addInDirection(v, d.code, true); });
    }
    using Relation = std::shared_ptr<Graphic> (*)(GraphicView&, const std::shared_ptr<Graphic>&);
    struct Related {
        const char* action;
        const char* undoName;
        Relation add;
    };
    for (Related r : {Related{"addChild:", "Add Child", addChild}, Related{"addSibling:", "Add Sibling", addSibling},
                      Related{"addParent:", "Add Parent", addParent}})
        GraphicView::registerCommand(r.action, [r](GraphicView& v, kit::Object*) {
            ZDSelection* sel = v.selection();
            if (!sel) return;
            Graphics from;
            // Locked graphics and lines get no relatives. If nothing else is selected the list is
            // empty, nothing is made and the command beeps.
            for (const auto& g : onCanvas(v, sel->orderedSelectedGraphics()))
                if (!g->isLocked() && !g->isConsideredALine()) from.push_back(g);
            Graphics made;
            asOneStep(v, r.undoName, [&] {
                for (const auto& g : from)
                    if (auto n = r.add(v, g)) made.push_back(n);
                return !made.empty();
            });
            if (made.empty()) beep();
            else sel->clearAndSelectGraphics(made);
        });
}

}  // namespace canvascommands
