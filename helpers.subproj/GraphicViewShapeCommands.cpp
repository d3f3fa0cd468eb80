// Unite, intersect and subtract the selected shapes.
#include <algorithm>

#include "DravelShapes/Group.h"
#include "control.subproj/core/DravelViewModel.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelShapes/ZDKnob.h"
#include "DravelShapes/ZDShapeCombining.h"
#include "canvas/GraphicView.h"
#include "foundation/UndoManager.h"
#include "helpers.subproj/GraphicViewCommandSupport.h"
#include "kit/Menu.h"

namespace canvascommands {

namespace {

// A shaped graphic whose shape() is null counts as stock too, because the cast of a null pointer
// gives null. Graphics of other kinds give false, so a false result does not mean a Bézier shape:
// callers ask isShapedGraphic() next.
bool isStockShape(const Graphic& g) {
    auto* shape = dynamic_cast<const ShapedGraphic*>(&g);
    return shape && !std::dynamic_pointer_cast<const BezierShape>(shape->shape());
}

// Zero stands both for a real tag of 0 and for a null sender or one without a tag. For
// _mergeShapes: that means such a sender runs the type 0 branch, which takes merged groups apart.
long senderTag(kit::Object* sender) {
    if (auto* ui = dynamic_cast<kit::UserInterfaceItem*>(sender)) return ui->tag();
    return 0;
}

}  // namespace

// Turns the selected point knobs of a single unlocked line into zero-based point indexes,
// ascending and without duplicates. Knobs 3, 1 and 3 on a line of four points give 0 and 2. The
// result is empty when the selection is anything but one unlocked line with selected knobs.
// lineOut may be null; it is written only once the line has passed these tests, so the caller must
// set it to null beforehand.
std::vector<std::size_t> selectedLinePoints(GraphicView& view, LineGraphic** lineOut) {
    ZDSelection* sel = view.selection();
    Graphics selected = selectedGraphics(view);
    if (!sel || selected.size() != 1 || sel->selectedKnobs().empty()) return {};
    auto* line = dynamic_cast<LineGraphic*>(selected.front().get());
    if (!line || line->isLocked()) return {};
    std::vector<std::size_t> indexes;
    // Knob numbers count from 1 and point indexes from 0. The test for at least 1 comes before the
    // cast to an unsigned type, where a negative number would turn into a huge one.
    for (const ZDKnobRef& k : sel->selectedKnobs())
        if (k.type == ZDKnob::PointKnob && k.number >= 1 && std::size_t(k.number) <= line->pointCount())
            indexes.push_back(std::size_t(k.number - 1));
    // Sorting has to come first, since std::unique drops only neighbouring duplicates. The delete:
    // command also relies on the ascending order when it removes points from the back.
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    if (lineOut) *lineOut = line;
    return indexes;
}

// Returns whether something changed, which the command turns into a beep when it did not. Type 0
// ungroups merged groups; types 1 to 3 merge, each under its own undo name.
bool mergeShapes(GraphicView& view, int type) {
    ZDSelection* sel = view.selection();
    if (!sel) return false;
    fnd::UndoManager* um = view.undoManager();
    Graphics selected = selectedGraphics(view);
    if (type == 0) {
        Graphics members;
        return asOneStep(view, "Draw Separately", [&] {
            // The selected list holds shared pointers, so a group stays alive here while it is
            // being ungrouped. Locked groups and groups not drawn merged are passed over.
            for (const auto& g : selected)
                if (auto* group = dynamic_cast<Group*>(g.get()); group && group->drawMerged() && !group->isLocked()) {
                    auto former = group->ungroupWithUndoManager(um);
                    members.insert(members.end(), former.begin(), former.end());
                }
            // The selection is replaced once, after the loop, with the members of every group
            // taken apart. Doing it inside the loop would leave just the last group's members
            // selected.
            if (!members.empty()) sel->clearAndSelectGraphics(members);
            return !members.empty();
        });
    }
    // An unknown type ends here, before a step is opened.
    const char* name = type == 1 ? "Union" : type == 2 ? "Intersection" : type == 3 ? "Subtraction" : nullptr;
    if (!name) return false;
    return asOneStep(view, name, [&] {
        std::shared_ptr<Group> group;
        // A single selected graphic has to be an unlocked group already. Anything else leaves the
        // pointer null and is refused below.
        if (selected.size() == 1) {
            group = std::dynamic_pointer_cast<Group>(selected.front());
            if (group && group->isLocked()) group.reset();
        } else {
            // Every other count comes here, zero included. Locked graphics stay out of the new
            // group, so three selected graphics with one locked hand two members on.
            Graphics members;
            for (const auto& g : selected)
                if (!g->isLocked()) members.push_back(g);
            group = Group::groupGraphics(members, um);
        }
        // A group already merged in the same way has nothing to change and reports false. One
        // merged in another way passes, for example a union (1) turned into an intersection (2):
        // the flag stays set and the type is replaced.
        if (!group || (group->drawMerged() && group->drawMergedType() == type)) return false;
        // The begin and end calls must stay paired: there is no return between them, and a new one
        // would leave the selection change open.
        sel->beginSelectionChange();
        group->setDrawMerged(true, um);
        group->setDrawMergedType(type, um);
        sel->clearAndSelectGraphic(group);
        sel->endSelectionChange();
        return true;
    });
}

// Handlers are registered under their action names and receive the view when they are called, so
// none of them holds on to a view. Most follow one pattern: gather the graphics, do the work in
// asOneStep with a lambda that says whether something changed, and beep when nothing did.
void registerShapeCommands() {
    // Merged drawing by the sender's tag: 1 union, 2 intersection, 3
    // subtraction of the members of one selected group, or of the selected
    // graphics grouped first; 0 turns merged groups back into their members.
    GraphicView::registerCommand("_mergeShapes:", [](GraphicView& v, kit::Object* sender) {
        if (!mergeShapes(v, static_cast<int>(senderTag(sender)))) beep();
    });
    GraphicView::registerCommand("reverseLine:", [](GraphicView& v, kit::Object*) {
        Graphics lines;
        // This filter is what permits the unchecked cast to LineGraphic in the step below.
        for (const auto& g : selectedGraphics(v))
            if (g->isLineGraphic() && !g->isLocked()) lines.push_back(g);
        bool changed = asOneStep(v, "Reverse Line", [&] {
            bool any = false;
            // The call stands to the left of the || on purpose: with the operands swapped, the
            // first reversed line would short-circuit the rest and leave them unreversed.
            for (const auto& g : lines) any = static_cast<LineGraphic&>(*g).reverseLine(v.undoManager()) || any;
            return any;
        });
        if (!changed) beep();
    });
    // The selected points of one line (it keeps two) or of one editable
    // shape go (each of its outlines keeps two, or goes as a whole when all
    // its points are selected and another outline stays); without selected points
    // the selected graphics are deleted.
    GraphicView::registerCommand("delete:", [](GraphicView& v, kit::Object* sender) {
        // Cut deletes what it copied: the graphics, whatever points are selected.
        auto* item = dynamic_cast<kit::UserInterfaceItem*>(sender);
        if (item && item->action() == kit::Selector("cut:")) {
            v.deleteSelection(sender);
            return;
        }
        // A read-only canvas ends the command without a beep. A view without a view model is not
        // held back here.
        if (v.viewModel() && v.viewModel()->isReadOnly()) return;
        ZDSelection* sel = v.selection();
        const Graphics selected = selectedGraphics(v);
        // One unlocked shape with selected knobs is dealt with entirely in this block, which
        // returns whether or not points went. It therefore cannot fall through to deleting the
        // whole graphic.
        if (sel && selected.size() == 1 && !sel->selectedKnobs().empty() && !selected.front()->isLocked()) {
            if (auto* shaped = dynamic_cast<ShapedGraphic*>(selected.front().get())) {
                std::vector<int> knobs;
                // Knob numbers go to deleteKnobs as they are, unlike those of lines, which
                // selectedLinePoints lowers by one.
                for (const ZDKnobRef& k : sel->selectedKnobs())
                    if (k.type == ZDKnob::PointKnob) knobs.push_back(k.number);
                // Too few points would stay, or none of the selected knobs is a point: the shape stays as it is.
                const bool deleted = asOneStep(v, "Delete Point", [&] {
                    if (!shaped->deleteKnobs(knobs, v.undoManager())) return false;
                    // Once points are gone the old knob numbers would name other points or none,
                    // so the knob selection is emptied in the same step.
                    sel->clearKnobSelection();
                    return true;
                });
                if (!deleted) beep();
                return;
            }
        }
        LineGraphic* line = nullptr;
        std::vector<std::size_t> points = selectedLinePoints(v, &line);
        // No usable points means that the command is about the graphics themselves.
        if (points.empty() || !line) {
            v.deleteSelection(sender);
            return;
        }
        // The subtraction is unsigned but cannot wrap: the indexes are distinct and below
        // pointCount(), so there are at most as many of them as points. With four points,
        // selecting two leaves 2 and goes on; selecting three leaves 1 and beeps.
        if (line->pointCount() - points.size() < 2) {
            beep();
            return;
        }
        asOneStep(v, "Delete Point", [&] {
            // The highest index goes first, so the remaining ones keep their meaning. With indexes
            // 1 and 3, removing 1 first would move the point at 3 down to 2.
            for (auto it = points.rbegin(); it != points.rend(); ++it) line->removePointAtIndex(*it, v.undoManager());
            if (ZDSelection* sel = v.selection()) sel->clearKnobSelection();
            return true;
        });
    });

    GraphicView::registerCommand("convertLineToShape:", [](GraphicView& v, kit::Object*) {
        ZDSelection* sel = v.selection();
        if (!sel) return;
        // The shapes list lives outside the lambda because the beep after the step reads it. The
        // lines list keeps shared ownership, so the raw line pointer stays valid while the
        // conversion replaces it.
        Graphics lines = selectedGraphics(v), shapes;
        asOneStep(v, "Convert to Shape", [&] {
            sel->beginSelectionChange();
            for (const auto& g : lines)
                if (auto* line = dynamic_cast<LineGraphic*>(g.get())) {
                    // A null result means that this line was not converted; it stays as it is and
                    // the loop goes on with the next.
                    if (auto shape = convertLineToShape(*line, v.undoManager())) {
                        sel->deselectGraphic(line);
                        shapes.push_back(shape);
                    }
                }
            // When at least one line was converted, the new shapes replace the whole selection,
            // including graphics that were not converted. When none was, the selection stays.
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
        // Without a selection object the context menu's graphic counts as not selected and is
        // taken alone. It goes through onCanvas first, as a one-element list.
        Graphics graphics = target && !(sel && sel->graphicIsSelected(target.get())) ? onCanvas(v, {target})
                                                                                      : selectedGraphics(v);
        asOneStep(v, "Remove Points", [&] {
            bool changed = false;
            for (auto it = graphics.rbegin(); it != graphics.rend(); ++it)
                if (auto* line = dynamic_cast<LineGraphic*>(it->get()); line && !line->isLocked()) {
                    // The effect of removeExtraPoints is read from the point count before and
                    // after, and that decides whether the step counts as a change.
                    const std::size_t before = line->pointCount();
                    line->removeExtraPoints(v.undoManager());
                    changed = changed || line->pointCount() != before;
                    // An orthogonal line's bar placed by hand goes back to its automatic place.
                    if (line->lineType() == 2 && !line->isAutomaticBarPosition()) {
                        line->setAutomaticBarPosition(true, v.undoManager());
                        changed = true;
                    }
                }
            return changed;
        });
    }, [](GraphicView& v, const kit::UserInterfaceItem&) {
        // Lines only: one unlocked graphic of another kind refuses the
        // command; a line with a bend to lose, or an orthogonal line whose
        // bar was placed by hand, allows it. Locked graphics do not count.
        bool removable = false;
        for (const auto& g : selectedGraphics(v)) {
            if (g->isLocked()) continue;
            auto* line = dynamic_cast<LineGraphic*>(g.get());
            if (!line) return false;
            // More than two points means that there may be something to remove, not that there is:
            // the command itself can still find nothing and report no change. An empty selection,
            // or one of locked graphics alone, leaves the result false.
            removable = removable || line->pointCount() > 2 || (line->lineType() == 2 && !line->isAutomaticBarPosition());
        }
        return removable;
    });
    // Stock shapes (every shape but Bézier ones, combined ones included)
    // become Bézier shapes whose points can be edited; edited Bézier shapes
    // become named custom shapes of the library; merged-drawing groups
    // become combined shapes. A mixture, or none of them, beeps.
    GraphicView::registerCommand("toggleShapePointsEditable:", [](GraphicView& v, kit::Object*) {
        Graphics stock, editable, merged;
        // The order of the tests matters: merged groups are picked out first, then stock shapes,
        // and what is still a shaped graphic has a Bézier shape. Graphics that match none of the
        // tests, such as lines, are skipped and do not make a mixture.
        for (const auto& g : selectedGraphics(v)) {
            if (g->isLocked()) continue;
            if (auto* group = dynamic_cast<Group*>(g.get()); group && group->drawMerged()) merged.push_back(g);
            else if (isStockShape(*g)) stock.push_back(g);
            else if (g->isShapedGraphic()) editable.push_back(g);
        }
        // Each list adds 1 when it holds something, however much. Five stock shapes give 1 and go
        // on; two stock shapes and one merged group give 2 and beep.
        const int kinds = !stock.empty() + !editable.empty() + !merged.empty();
        if (kinds != 1) {
            beep();
            return;
        }
        ZDSelection* sel = v.selection();
        if (!editable.empty()) {
            asOneStep(v, "Make Custom", [&] {
                bool changed = false;
                for (const auto& g : editable) {
                    auto& shape = static_cast<ShapedGraphic&>(*g);
                    // The outlines as drawn (the stroke's corner radius included)
                    // of the unturned graphic, flipped back into its box: the
                    // graphic keeps its turn and flips. The turn is taken off
                    // and put back unrecorded: it ends as it was.
                    auto stroke = shape.strokeStyle();
                    // Without a stroke style the corner radius is 0, and the outline below is
                    // asked for with line width 0.
                    const double radius = stroke ? stroke->cornerRadius() : 0;
                    const double rotation = shape.rotation();
                    if (rotation != 0) shape.setRotation(0, nullptr);
                    // Both paths have to be taken between the two setRotation calls, while the
                    // rotation is 0. Otherwise the turn would be drawn into the custom shape and
                    // then applied again by the graphic.
                    draw::BezierPath fill = shape.pathOfType(1, 0, nullptr, 1.0, radius, false);
                    draw::BezierPath outline = shape.pathOfType(2, stroke ? stroke->lineWidth() : 0, nullptr, 1.0, radius, false);
                    // Mirroring a second time undoes the first mirroring. The transform is read
                    // before the rotation is put back, so this block must stay ahead of the
                    // setRotation call below.
                    if (shape.flippedHorizontally() || shape.flippedVertically()) {
                        const draw::AffineTransform flip = shape.transform();
                        fill = fill.transformed(flip);
                        outline = outline.transformed(flip);
                    }
                    // This must run before the continue further down, or a graphic without a
                    // custom shape would lose its turn.
                    if (rotation != 0) shape.setRotation(rotation, nullptr);
                    const std::string name = customShapeNameForPaths(fill, outline, shape.geometricBounds());
                    auto custom = name.empty() ? nullptr : Shape::shapeWithShapeName(name);
                    // An empty name, or a name that yields no shape, leaves this graphic with its
                    // present shape and lets the others go on.
                    if (!custom) continue;
                    shape.setShape(custom, shape.geometricBounds(), v.undoManager());
                    changed = true;
                }
                return changed;
            });
            return;
        }
        // Exactly one kind is present at this point and it is not the editable one, so one of the
        // two loops below has nothing to do.
        asOneStep(v, "Make Editable", [&] {
            for (const auto& g : stock) static_cast<ShapedGraphic&>(*g).convertToBezierShapeWithUndoManager(v.undoManager());
            for (const auto& g : merged) {
                auto* group = static_cast<Group*>(g.get());
                // The type is read before the group is taken apart, since the members alone no
                // longer say how they were merged.
                const int type = group->drawMergedType();
                auto members = group->ungroupWithUndoManager(v.undoManager());
                // Types 2 and 3 map to intersection and subtraction; any other value is combined
                // as a union.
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
    // The selected combined shape's outline rebuilt from its operands.
    GraphicView::registerCommand("recombineShapes:", [](GraphicView& v, kit::Object*) {
        Graphics selected = selectedGraphics(v);
        auto* shape = selected.size() == 1 ? dynamic_cast<ShapedGraphic*>(selected.front().get()) : nullptr;
        // The conditions are tested from left to right, so with no single shape selected, or with
        // one inside a group, no step is opened and the command just beeps.
        const bool done =
            shape && !shape->group() && asOneStep(v, "Recombine", [&] { return recombineShape(*shape, v.undoManager()); });
        if (!done) beep();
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
                    // Empty parts mean that this shape did not come apart; it keeps its place in
                    // the selection unless another shape's components replace the selection below.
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
    // One row per command: the action it answers to, the undo name and the kind of combination.
    struct Boolean {
        const char* action;
        const char* name;
        ZDCombineType type;
    };
    // The handlers outlive this loop, so each copies its row. The names in it point to string
    // literals, which last as long as the program.
    for (Boolean b : {Boolean{"unionShapes:", "Union", ZDCombineType::Union},
                      Boolean{"intersectShapes:", "Intersection", ZDCombineType::Intersection},
                      Boolean{"subtractShapes:", "Subtraction", ZDCombineType::Subtraction}})
        GraphicView::registerCommand(b.action, [b](GraphicView& v, kit::Object*) {
            ZDSelection* sel = v.selection();
            if (!sel) return;
            // The shapes keep the order orderedSelectedGraphics gave them. For subtraction that
            // order counts, because A without B is not B without A.
            Graphics shapes;
            for (const auto& g : onCanvas(v, sel->orderedSelectedGraphics()))
                if (g->isShapedGraphic()) shapes.push_back(g);
            bool made = asOneStep(v, b.name, [&] {
                auto result = combineShapes(shapes, b.type, v.undoManager());
                // A null result leaves the selection untouched and leads to the beep below.
                if (result) sel->clearAndSelectGraphic(result);
                return result != nullptr;
            });
            if (!made) beep();
        });
}

}  // namespace canvascommands
