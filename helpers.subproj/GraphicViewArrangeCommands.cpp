// Group and ungroup, lock and unlock, and the stacking-order commands, in
// their selection forms, their target forms (the graphic a context menu was
// opened on) and the toolbar's combined forms.
#include <algorithm>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/Subgraph.h"
#include "DravelShapes/ZDSubgraphGrouping.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "helpers.subproj/GraphicViewCommandSupport.h"
#include "kit/Menu.h"

namespace canvascommands {

namespace {

// Registers the arranging actions on GraphicView by name. The handlers collect graphics from the
// selection or from the view's context-menu graphic and hand them to the helpers above the
// registration. Changes run inside asOneStep and answer whether something changed, so a command
// without effect records no undo step. The order helpers expect lists that run front to back, and
// the direction in which they walk a list decides the stacking that results. A target list is
// empty when no menu graphic is set or when that graphic has left the canvas.
Graphics targetList(GraphicView& view) {
    auto target = view.contextMenuGraphic();
    return target ? onCanvas(view, {target}) : Graphics{};
}

// A null sender fails both casts and gives 0. The combined commands read 1 as ungroup or unlock
// and any other tag as group or lock, so a sender without a tag groups or locks.
long senderTag(kit::Object* sender) {
    if (auto* item = dynamic_cast<kit::MenuItem*>(sender)) return item->tag();
    if (auto* ui = dynamic_cast<kit::UserInterfaceItem*>(sender)) return ui->tag();
    return 0;
}

// ---- grouping

void group(GraphicView& view) {
    ZDSelection* sel = view.selection();
    if (!sel) return;
    Graphics graphics = selectedGraphics(view);
    bool made = asOneStep(view, "Group", [&] {
        // The bracket makes replacing the selection one change. The end call is also reached when
        // no group was made, so an early return between the two would leave the bracket open.
        sel->beginSelectionChange();
        auto g = Group::groupGraphics(graphics, view.undoManager());
        if (g) sel->clearAndSelectGraphic(g);
        sel->endSelectionChange();
        return g != nullptr;
    });
    if (!made) beep();
}

// Ungroups the selected groups of the list, the members becoming the selection.
bool ungroupGraphics(GraphicView& view, const Graphics& graphics) {
    ZDSelection* sel = view.selection();
    if (!sel) return false;
    // Collected across all groups first, because selecting the members of one group at once would
    // deselect the groups still to come, and the selected test below would then skip them.
    Graphics members;
    sel->beginSelectionChange();
    for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) {
        auto* g = dynamic_cast<Group*>(it->get());
        // The selected test also holds for the target form: a menu graphic outside the selection
        // is left grouped. Locked groups are passed over without stopping the rest.
        if (!g || !sel->graphicIsSelected(g) || g->isLocked()) continue;
        auto former = g->ungroupWithUndoManager(view.undoManager());
        // Both walks are reversed. With groups G1 and G2 in the list, returning a, b and c, d,
        // members becomes d, c, b, a.
        members.insert(members.end(), former.rbegin(), former.rend());
    }
    // When nothing was ungrouped the selection stays as it was, and the false answer keeps the
    // undo step from being recorded.
    if (!members.empty()) sel->clearAndSelectGraphics(members);
    sel->endSelectionChange();
    return !members.empty();
}

// ---- locking

bool setLocked(GraphicView& view, const Graphics& graphics, bool on) {
    // Only graphics in the other state are touched, so locking a list that is already locked
    // answers false and records no step.
    bool changed = false;
    for (auto it = graphics.rbegin(); it != graphics.rend(); ++it)
        if ((*it)->isLocked() != on) {
            (*it)->setIsLocked(on, view.undoManager());
            changed = true;
        }
    return changed;
}

void lockGraphics(GraphicView& view, const Graphics& graphics, bool on) {
    if (graphics.empty()) return;
    asOneStep(view, on ? "Lock" : "Unlock", [&] { return setLocked(view, graphics, on); });
    // Posted even when no lock state changed. The set of selected graphics is the same, but
    // observers need to hear that their lock state may differ.
    if (ZDSelection* sel = view.selection()) sel->postSelectionChange();
}

// ---- order

Graphics unlocked(const Graphics& graphics) {
    // Keeps the graphics that can be reordered within a layer's range. Members of a group are
    // dropped, and the layer test lets order() use layer() without checking it again.
    Graphics out;
    for (const auto& g : graphics)
        if (!g->isLocked() && g->layer() && !g->group()) out.push_back(g);
    return out;
}

// The graphic's place within its layer's range, or -1.
long positionInLayer(const Graphic& g) {
    ZDLayer* layer = g.layer();
    if (!layer) return -1;
    // The range indexes the model-wide list, so the result is relative to its start: with a range
    // starting at 3, the graphic at list index 4 has position 1. Position 0 is the front of the
    // layer.
    auto range = layer->graphicRange();
    const auto& list = layer->modelGraphics();
    for (std::size_t i = range.location; i < range.location + range.length && i < list.size(); ++i)
        if (list[i].get() == &g) return long(i - range.location);
    return -1;
}

// Front means the start of the layer's range and back its end.
enum class Order { ToFront, Forward, ToBack, Backward };

bool order(GraphicView& view, const Graphics& given, Order how) {
    Graphics list = unlocked(given);
    if (list.empty()) return false;
    fnd::UndoManager* um = view.undoManager();
    bool moved = false;
    // Success is judged by comparing the position before and after, not by having called
    // moveGraphic. Bringing the frontmost graphic to the front therefore counts as no change.
    auto move = [&](Graphic& g, std::size_t to) {
        ZDLayer* layer = g.layer();
        ZDModel* model = layer ? layer->model() : nullptr;
        if (!model) return;
        long before = positionInLayer(g);
        model->moveGraphic(g, to, layer, um);
        if (positionInLayer(g) != before) moved = true;
    };
    switch (how) {
        case Order::ToFront:
            // Walked from the back, since each graphic lands ahead of the one before. With a, b,
            // c, d and b, d chosen, d moves first and then b, giving b, d, a, c, so b stays in
            // front of d.
            for (auto it = list.rbegin(); it != list.rend(); ++it) move(**it, (*it)->layer()->graphicIndex());
            break;
        case Order::Forward:
            // Walked from the front, so that each graphic steps into room the previous one made.
            // With a, b, c, d and b, c chosen, b goes to 0 and c to 1, giving b, c, a, d. The
            // other direction would swap b and c twice and end where it began.
            for (const auto& g : list) {
                long k = positionInLayer(*g);
                if (k > 0) move(*g, g->layer()->graphicIndex() + std::size_t(k) - 1);
            }
            break;
        case Order::ToBack:
            // The destination is one past the last position of the range. Walking from the front
            // keeps the order: a and c out of a, b, c, d end as b, d, a, c.
            for (const auto& g : list) move(*g, g->layer()->graphicIndex() + g->layer()->graphicCount());
            break;
        case Order::Backward:
            for (auto it = list.rbegin(); it != list.rend(); ++it) {
                long k = positionInLayer(**it);
                ZDLayer* layer = (*it)->layer();
                // The destination is counted with the graphic still in its place, so one step back
                // is k + 2: k + 1 is the gap right behind the graphic itself. The last graphic of
                // the layer has no step left and is skipped.
                if (k >= 0 && std::size_t(k) + 1 < layer->graphicCount())
                    move(**it, layer->graphicIndex() + std::size_t(k) + 2);
            }
            break;
    }
    return moved;
}

const char* orderName(Order how) {
    switch (how) {
        case Order::ToFront: return "Bring To Front";
        case Order::Forward: return "Bring Forward";
        case Order::ToBack: return "Send To Back";
        case Order::Backward: return "Send Backward";
    }
    return "";
}

void orderCommand(GraphicView& view, const Graphics& graphics, Order how) {
    asOneStep(view, orderName(how), [&] { return order(view, graphics, how); });
    if (ZDSelection* sel = view.selection()) sel->postSelectionChange();
}

// Takes the selection's ordered list, because the walks in order() depend on front-to-back order.
Graphics orderedSelection(GraphicView& view) {
    ZDSelection* sel = view.selection();
    return sel ? onCanvas(view, sel->orderedSelectedGraphics()) : Graphics{};
}

}  // namespace

void registerArrangeCommands() {
    auto reg = [](const char* action, GraphicView::Command command) {
        GraphicView::registerCommand(action, std::move(command));
    };
    reg("groupAsSubgraph:", [](GraphicView& v, kit::Object*) {
        ZDSelection* sel = v.selection();
        if (!sel) return;
        Graphics graphics = selectedGraphics(v);
        // Declared outside the step so that text editing starts only after the undo step has been
        // closed.
        std::shared_ptr<Subgraph> made;
        asOneStep(v, "Group as Subgraph", [&] {
            sel->beginSelectionChange();
            made = groupGraphicsAsSubgraph(graphics, v.undoManager());
            if (made) sel->clearAndSelectGraphic(made);
            sel->endSelectionChange();
            return made != nullptr;
        });
        // The label of the subgraph is typed at once.
        if (made)
            if (auto* background = dynamic_cast<SolidGraphic*>(made->backgroundGraphic()); background && background->textArea())
                v.editTextArea(background->textArea());
    });
    for (bool collapse : {true, false})
        reg(collapse ? "collapseSubgraph:" : "expandSubgraph:", [collapse](GraphicView& v, kit::Object*) {
            Graphics graphics = selectedGraphics(v);
            // A subgraph without a background has no box to collapse into:
            // when none changed, the beep says so.
            const bool changed = asOneStep(v, collapse ? "Collapse" : "Expand", [&] {
                bool any = false;
                for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) {
                    auto* s = dynamic_cast<Subgraph*>(it->get());
                    // Subgraphs already in the wanted state are skipped, so a mixed selection ends
                    // uniform.
                    if (!s || s->isCollapsed() != !collapse) continue;
                    if (collapse) s->collapseWithUndoManager(v.undoManager());
                    else s->expandWithUndoManager(v.undoManager());
                    // The state is read again after the call, since a subgraph may stay as it was;
                    // only one that reached the wanted state counts as a change.
                    any = any || s->isCollapsed() == collapse;
                }
                return any;
            });
            if (!changed) beep();
        });
    reg("makeArtboardForSelectedGraphics:", [](GraphicView& v, kit::Object*) {
        ZDModel* m = v.graphModel();
        ZDSelection* sel = v.selection();
        Graphics graphics = selectedGraphics(v);
        if (!m || !sel || graphics.empty()) return;
        asOneStep(v, "New Artboard Under Selection", [&] {
            auto board = makeArtboardUnderGraphics(*m, graphics, v.undoManager());
            if (board) sel->clearAndSelectGraphic(board);
            return board != nullptr;
        });
    });
    reg("group:", [](GraphicView& v, kit::Object*) { group(v); });
    auto ungroup = [](GraphicView& v, kit::Object*) {
        Graphics list;
        for (const auto& g : selectedGraphics(v))
            if (!g->isLocked()) list.push_back(g);
        asOneStep(v, "Ungroup", [&] { return ungroupGraphics(v, list); });
    };
    reg("ungroup:", ungroup);
    reg("ungroupTarget:", [](GraphicView& v, kit::Object*) {
        Graphics list = targetList(v);
        asOneStep(v, "Ungroup", [&] { return ungroupGraphics(v, list); });
    });
    // Three action names share this handler, and the sender's tag alone decides which way it goes.
    auto smartGroup = [ungroup](GraphicView& v, kit::Object* sender) {
        if (senderTag(sender) == 1) ungroup(v, sender);
        else group(v);
    };
    reg("smartGroupUngroup:", smartGroup);
    reg("smartGroup:", smartGroup);
    reg("smartUngroup:", smartGroup);

    reg("lock:", [](GraphicView& v, kit::Object*) {
        lockGraphics(v, selectedGraphics(v), true);
        // Knobs selected for editing are dropped once the graphics are locked. The target form
        // leaves them alone.
        if (ZDSelection* sel = v.selection()) sel->clearKnobSelection();
    });
    reg("unlock:", [](GraphicView& v, kit::Object*) { lockGraphics(v, selectedGraphics(v), false); });
    reg("lockTarget:", [](GraphicView& v, kit::Object*) { lockGraphics(v, targetList(v), true); });
    reg("unlockTarget:", [](GraphicView& v, kit::Object*) { lockGraphics(v, targetList(v), false); });
    auto smartLock = [](GraphicView& v, kit::Object* sender) {
        lockGraphics(v, selectedGraphics(v), senderTag(sender) != 1);
    };
    reg("smartLockUnlock:", smartLock);
    reg("smartLock:", smartLock);
    reg("smartUnlock:", smartLock);

    struct OrderAction {
        const char* selection;
        const char* target;
        Order how;
    };
    for (OrderAction a : {OrderAction{"bringToFront:", "bringTargetToFront:", Order::ToFront},
                          OrderAction{"bringForward:", "bringTargetForward:", Order::Forward},
                          OrderAction{"sendToBack:", "sendTargetToBack:", Order::ToBack},
                          OrderAction{"sendBackward:", "sendTargetBackward:", Order::Backward}}) {
        // Copied out of the loop variable, because the commands outlive this loop and capture the
        // order by value.
        Order how = a.how;
        reg(a.selection, [how](GraphicView& v, kit::Object*) { orderCommand(v, orderedSelection(v), how); });
        reg(a.target, [how](GraphicView& v, kit::Object*) { orderCommand(v, targetList(v), how); });
    }
}

}  // namespace canvascommands
