/*
 * Builds a line between two graphics by copying an existing line's style, then puts it on a layer
 * and attaches its ends; connecting a graphic to itself is refused.
 */
#include "DravelShapes/ZDLineAdding.h"

#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"

std::shared_ptr<LineGraphic> addNewLineFromTail(Graphic* tail, Graphic* head, const LineGraphic* fallbackPrototype,
                                                fnd::UndoManager* undoManager) {
    if (!tail || !head || tail == head || !tail->model() || !head->model()) return nullptr;
    ZDLayer* layer = tail->layer() ? tail->layer() : head->layer();
    if (!layer) return nullptr;
    // The style: the tail's last outgoing line, else the prototype.
    const LineGraphic* model = fallbackPrototype;
    std::vector<Graphic*> outgoing;
    tail->addConnectedLinesToSet(outgoing, true);
    for (auto it = outgoing.rbegin(); it != outgoing.rend(); ++it)
        if (auto* line = dynamic_cast<LineGraphic*>(*it)) {
            model = line;
            break;
        }
    std::shared_ptr<LineGraphic> line;
    if (model) {
        line = std::dynamic_pointer_cast<LineGraphic>(model->copy());
        if (line) {
            // The copy may still carry its model's label link and ends, so these are cleared
            // before it gets its new points. No undo is needed, as the copy is on no layer yet.
            line->setLabelConnection(nullptr, nullptr);
            line->setHead(static_cast<Graphic*>(nullptr), nullptr);
            line->setTail(static_cast<Graphic*>(nullptr), nullptr);
            line->setPoints({tail->center(), head->center()}, nullptr);
        }
    }
    // Also reached when there was a style to copy but the copy is not a line.
    if (!line) line = LineGraphic::lineWithPoints({tail->center(), head->center()});
    layer->addGraphic(line, undoManager);
    line->setTail(tail, undoManager);
    line->setHead(head, undoManager);
    return line;
}
