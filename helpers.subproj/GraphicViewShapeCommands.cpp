// Unite, intersect and subtract the selected shapes.
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelShapes/ZDShapeCombining.h"
#include "canvas/GraphicView.h"
#include "helpers.subproj/GraphicViewCommandSupport.h"

namespace canvascommands {

namespace {

bool isStockShape(const Graphic& g) {
    auto* shape = dynamic_cast<const ShapedGraphic*>(&g);
    return shape && !std::dynamic_pointer_cast<const BezierShape>(shape->shape());
}

}  // namespace

void registerShapeCommands() {
    GraphicView::registerCommand("convertLineToShape:", [](GraphicView& v, kit::Object*) {
        ZDSelection* sel = v.selection();
        if (!sel) return;
        Graphics lines = selectedGraphics(v), shapes;
        asOneStep(v, "Convert to Shape", [&] {
            sel->beginSelectionChange();
            for (const auto& g : lines)
                if (auto* line = dynamic_cast<LineGraphic*>(g.get())) {
                    if (auto shape = convertLineToShape(*line, v.undoManager())) {
                        sel->deselectGraphic(line);
                        shapes.push_back(shape);
                    }
                }
            if (!shapes.empty()) sel->clearAndSelectGraphics(shapes);
            sel->endSelectionChange();
            return !shapes.empty();
        });
        if (shapes.empty()) beep();
    });
    // Superfluous points of lines: the context menu's graphic when it is not
    // selected, else the selection. Changing nothing records no step.
    GraphicView::registerCommand("removePointsAction:", [](GraphicView& v, kit::Object*) {
        ZDSelection* sel = v.selection();
        auto target = v.contextMenuGraphic();
        Graphics graphics = target && !(sel && sel->graphicIsSelected(target.get())) ? onCanvas(v, {target})
                                                                                      : selectedGraphics(v);
        asOneStep(v, "Remove Points", [&] {
            bool changed = false;
            for (auto it = graphics.rbegin(); it != graphics.rend(); ++it)
                if (auto* line = dynamic_cast<LineGraphic*>(it->get()); line && !line->isLocked()) {
                    const std::size_t before = line->pointCount();
                    line->removeExtraPoints(v.undoManager());
                    changed = changed || line->pointCount() != before;
                }
            return changed;
        });
    });
    // Stock shapes (every shape but Bézier ones, combined ones included)
    // become Bézier shapes whose points can be edited; merged-drawing groups
    // become combined shapes. A mixture, or nothing of either, beeps.
    GraphicView::registerCommand("toggleShapePointsEditable:", [](GraphicView& v, kit::Object*) {
        Graphics stock, merged;
        bool other = false;
        for (const auto& g : selectedGraphics(v)) {
            if (g->isLocked()) continue;
            if (auto* group = dynamic_cast<Group*>(g.get()); group && group->drawMerged()) merged.push_back(g);
            else if (isStockShape(*g)) stock.push_back(g);
            else if (g->isShapedGraphic()) other = true;
        }
        if (other || stock.empty() == merged.empty()) {
            beep();
            return;
        }
        ZDSelection* sel = v.selection();
        asOneStep(v, "Make Editable", [&] {
            for (const auto& g : stock) static_cast<ShapedGraphic&>(*g).convertToBezierShapeWithUndoManager(v.undoManager());
            for (const auto& g : merged) {
                auto* group = static_cast<Group*>(g.get());
                const int type = group->drawMergedType();
                auto members = group->ungroupWithUndoManager(v.undoManager());
                auto made = combineShapes(members, type == 2   ? ZDCombineType::Intersection
                                                   : type == 3 ? ZDCombineType::Subtraction
                                                               : ZDCombineType::Union,
                                          v.undoManager());
                if (made && sel) sel->clearAndSelectGraphic(made);
                else beep();
            }
            return true;
        });
    });
    GraphicView::registerCommand("uncombineShapes:", [](GraphicView& v, kit::Object*) {
        ZDSelection* sel = v.selection();
        if (!sel) return;
        Graphics graphics = onCanvas(v, sel->orderedSelectedGraphics());
        Graphics components;
        asOneStep(v, "Uncombine", [&] {
            sel->beginSelectionChange();
            for (const auto& g : graphics)
                if (auto* shape = dynamic_cast<ShapedGraphic*>(g.get()); shape && !shape->isLocked()) {
                    auto parts = uncombineShape(*shape, v.undoManager());
                    if (parts.empty()) continue;
                    sel->deselectGraphic(shape);
                    components.insert(components.end(), parts.begin(), parts.end());
                }
            if (!components.empty()) sel->clearAndSelectGraphics(components);
            sel->endSelectionChange();
            return !components.empty();
        });
        if (components.empty()) beep();
    });
    struct Boolean {
        const char* action;
        const char* name;
        ZDCombineType type;
    };
    for (Boolean b : {Boolean{"unionShapes:", "Union", ZDCombineType::Union},
                      Boolean{"intersectShapes:", "Intersection", ZDCombineType::Intersection},
                      Boolean{"subtractShapes:", "Subtraction", ZDCombineType::Subtraction}})
        GraphicView::registerCommand(b.action, [b](GraphicView& v, kit::Object*) {
            ZDSelection* sel = v.selection();
            if (!sel) return;
            Graphics shapes;
            for (const auto& g : onCanvas(v, sel->orderedSelectedGraphics()))
                if (g->isShapedGraphic()) shapes.push_back(g);
            bool made = asOneStep(v, b.name, [&] {
                auto result = combineShapes(shapes, b.type, v.undoManager());
                if (result) sel->clearAndSelectGraphic(result);
                return result != nullptr;
            });
            if (!made) beep();
        });
}

}  // namespace canvascommands
