// Deselect All and the directional selection: the nearest solid graphic in
// the 90-degree wedge that opens from the last selected graphic's centre
// (0 left, 1 above, 2 right, 3 below).
#include <cmath>

#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/ZDGraphRelations.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "helpers.subproj/GraphicViewCommandSupport.h"

namespace canvascommands {

// Measures each candidate from the centre of the last selected graphic, or of the graphic being
// edited when nothing is selected, and returns the nearest one inside the wedge. Locked graphics
// and those on a missing, hidden or locked layer are passed over. Null means there was no model,
// no reference or no candidate.
std::shared_ptr<Graphic> graphicInDirection(GraphicView& view, int direction) {
    ZDModel* model = view.graphModel();
    ZDSelection* sel = view.selection();
    if (!model) return nullptr;
    Graphic* reference = sel && !sel->isEmpty() ? sel->selectedGraphics().back().get() : view.editingGraphic();
    if (!reference) return nullptr;
    const draw::Point r = reference->center();
    const draw::Rect area = model->finiteCanvasRect();
    // The squared diagonal of the canvas is the first limit, so a graphic farther away than that
    // is not found. Distances stay squared and need no root: a 300 by 400 canvas starts at 250000.
    double best = area.size.width * area.size.width + area.size.height * area.size.height;
    std::shared_ptr<Graphic> found;
    for (const auto& g : model->graphics()) {
        if (!g->isSolidGraphic() || g->isLocked()) continue;
        ZDLayer* layer = g->layer();
        if (!layer || !layer->isVisible() || layer->isLocked()) continue;
        const draw::Point c = g->center();
        // The differences run from the candidate to the reference, so a positive dx puts the
        // candidate to the left and a positive dy puts it above. With the reference at (100, 100)
        // and a candidate at (40, 80), dx is 60 and dy is 20: it lies to the left, at squared
        // distance 4000.
        const double dx = r.x - c.x, dy = r.y - c.y;
        bool kept = false;
        switch (direction) {
            // The strict comparisons leave out a candidate lying exactly on a diagonal, and also
            // the reference itself, whose dx and dy are both 0.
            case 0: kept = dx > 0 && std::fabs(dx) > std::fabs(dy); break;
            case 1: kept = dy > 0 && std::fabs(dy) > std::fabs(dx); break;
            case 2: kept = dx < 0 && std::fabs(dx) > std::fabs(dy); break;
            case 3: kept = dy < 0 && std::fabs(dy) > std::fabs(dx); break;
            default: break;
        }
        if (!kept) continue;
        const double d = dx * dx + dy * dy;
        // At equal distance the graphic later in the model's order wins, because equality also
        // replaces the earlier find.
        if (d <= best) {
            best = d;
            found = g;
        }
    }
    return found;
}

namespace {

using Query = Graphics (*)(GraphicView& view, const Graphics& graphics);

Graphics similar(GraphicView& view, const Graphics& graphics) {
    ZDModel* model = view.graphModel();
    return model ? similarGraphics(*model, graphics) : Graphics{};
}
Graphics related(GraphicView&, const Graphics& graphics) { return relatedGraphics(graphics); }
Graphics ancestors(GraphicView&, const Graphics& graphics) { return ancestorGraphics(graphics); }
Graphics descendents(GraphicView&, const Graphics& graphics) { return descendentGraphics(graphics); }

// The query runs to its end before the selection is touched. An empty starting set leaves the
// selection as it was, while a query that finds nothing still replaces it.
void selectFound(GraphicView& view, const Graphics& from, Query query) {
    ZDSelection* sel = view.selection();
    if (!sel || from.empty()) return;
    Graphics found = onCanvas(view, query(view, from));
    sel->clearAndSelectGraphics(found);
}

}  // namespace

void registerSelectionCommands() {
    struct Relation {
        const char* action;
        const char* targetAction;
        Query query;
    };
    for (Relation r : {Relation{"selectSimilar:", "selectSimilarGraphicsToTarget:", similar},
                       Relation{"selectRelated:", "selectRelatedGraphicsToTarget:", related},
                       Relation{"selectAncestors:", "selectAncestorGraphicsToTarget:", ancestors},
                       Relation{"selectDescendents:", "selectDescendentGraphicsToTarget:", descendents},
                       Relation{nullptr, "selectNeighborGraphicsToTarget:", descendents}}) {
        // The row without an action gets only its context menu form. The lambda copies the row,
        // since the loop variable is gone by the time the command runs.
        if (r.action)
            GraphicView::registerCommand(r.action, [r](GraphicView& v, kit::Object*) {
                Graphics from = selectedGraphics(v);
                // Comparing the function pointers singles out the selectRelated: row. For the
                // other queries an empty selection ends in the early return of selectFound.
                if (from.empty() && r.query == related) {
                    // Nothing selected: every connected graphic of the usable layers.
                    if (ZDModel* m = v.graphModel())
                        for (const auto& g : m->graphics())
                            if (g->layer() && g->layer()->isVisible() && !g->layer()->isLocked() &&
                                !g->connectedLinelikeGraphics().empty())
                                from.push_back(g);
                }
                selectFound(v, from, r.query);
            });
        GraphicView::registerCommand(r.targetAction, [r](GraphicView& v, kit::Object*) {
            auto target = v.contextMenuGraphic();
            // The context menu's graphic is the starting point here whether or not it is selected.
            // Without one the command does nothing.
            if (target) selectFound(v, onCanvas(v, {target}), r.query);
        });
    }

    GraphicView::registerCommand("deselectAll:", [](GraphicView& v, kit::Object*) {
        if (ZDSelection* sel = v.selection()) sel->clearSelection();
    });
    struct Direction {
        const char* action;
        int code;
    };
    // The codes must agree with the switch in graphicInDirection; any other code would keep no
    // candidate and end in a beep.
    for (Direction d : {Direction{"selectGraphicLeft:", 0}, Direction{"selectGraphicAbove:", 1},
                        Direction{"selectGraphicRight:", 2}, Direction{"selectGraphicBelow:", 3}})
        GraphicView::registerCommand(d.action, [d](GraphicView& v, kit::Object*) {
            if (v.presentationMode()) return;
            auto g = graphicInDirection(v, d.code);
            ZDSelection* sel = v.selection();
            if (!g || !sel) {
                beep();
                return;
            }
            // Read before the selection changes, so that it tells whether text was being edited
            // when the command arrived. Editing then moves on to the graphic found, if that has a
            // text area.
            bool editing = v.editorView() != nullptr;
            sel->clearAndSelectGraphic(g);
            if (editing && g->textArea()) v.editTextArea(g->textArea());
            else v.scrollSelectionToVisible(nullptr);
        });
}

}  // namespace canvascommands
