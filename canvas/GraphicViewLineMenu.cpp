// What a line adds to the canvas context menu at the click: the arrow of
// the end nearby (a submenu of every line end, pictured), and a new point
// or a label at the click (the menu form of the Alt-Double-click that a
// window manager may take for itself). Each choice is one undo step.

#include <memory>

#include "DravelShapes/LineEnd.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "kit/Menu.h"

namespace {

// What a line item acts on: the line (weak: a script may remove it while
// the menu is open), the end's name or the click.
struct LineItemObject {
    std::weak_ptr<Graphic> line;
    // Empty for the entry that takes the arrow away, and unused by the point and label items.
    std::string lineEndName;
    // The place of the click for a new point or label; the arrow items leave it at its default.
    draw::Point point;
};

std::string shapesString(const char* key, const char* english) {
    return fnd::localizedString(key, "DravelShapes", nullptr, english);
}

// Tests the box around an arrow, not its outline, so a click in an empty corner of the box counts
// too. The tip is the end point and its neighbour gives the direction: for points A, B, C the tail
// sits at A coming from B and the head at C coming from B. With fewer than two points there is no
// direction, hence no hit.
bool arrowContains(const LineGraphic& line, bool tail, draw::Point p) {
    auto style = line.lineStyle();
    const auto& points = line.points();
    if (!style || points.size() < 2) return false;
    const auto& end = tail ? style->tailArrow() : style->headArrow();
    if (!end) return false;
    const draw::Point tip = tail ? points.front() : points.back();
    const draw::Point from = tail ? points[1] : points[points.size() - 2];
    const draw::Rect r = end->boundsAtPoint(tip, from, style->lineWidth(), tail ? style->tailScale() : style->headScale());
    return draw::pointInRect(p, r);
}

// Turns the sender of a menu action back into its line, or null if the sender is no menu item,
// carries some other object, or its line is gone. The out object is written only on success. The
// strong reference ends with this function, so the raw pointer is meant for use within the action
// and not for keeping.
LineGraphic* lineOf(kit::Object* sender, LineItemObject* out) {
    auto* item = dynamic_cast<kit::MenuItem*>(sender);
    if (!item) return nullptr;
    const auto* object = std::any_cast<LineItemObject>(&item->representedObject());
    if (!object) return nullptr;
    auto line = object->line.lock();
    // A live weak pointer is not enough: a line taken off its layer may still be held elsewhere,
    // and it must not be edited. The isLineGraphic test is also what the static_cast below relies
    // on.
    if (!line || !line->layer() || !line->isLineGraphic()) return nullptr;
    if (out) *out = *object;
    return static_cast<LineGraphic*>(line.get());
}

}  // namespace

std::shared_ptr<kit::Menu> GraphicViewDirectEditing::contextualLineEndingMenu(LineGraphic& line, bool tail) {
    auto menu = std::make_shared<kit::Menu>("");
    auto style = line.lineStyle();
    const std::shared_ptr<const LineEnd> current = style ? (tail ? style->tailArrow() : style->headArrow()) : nullptr;
    const std::size_t count = LineEnd::allLineEnds().size();
    // The bound is inclusive, giving one entry more than there are line ends: with 10 ends the
    // types run from 0 to 10. A type that yields a null end becomes the "no arrow" entry, with an
    // empty name.
    for (std::size_t type = 0; type <= count; ++type) {
        std::shared_ptr<const LineEnd> end = LineEnd::lineEndForType(static_cast<int>(type));
        // The title is a blank because the picture set below identifies the entry. The selector
        // carries which end of the line is meant, so the represented object doesn't have to.
        kit::MenuItem* item = menu->addItem(" ", kit::Selector(tail ? "_contextualSetTail:" : "_contextualSetHead:"));
        item->setTarget(&view_);
        item->setRepresentedObject(LineItemObject{line.weak_from_this(), end ? end->lineEndName() : std::string(), {}});
        item->setImage(LineEnd::imageForArrowType(end, false));
        // Comparing names as well as pointers ticks the right entry even if the line holds a
        // separate LineEnd object of the same name. The null entry is ticked when the line has no
        // arrow at that end.
        const bool on = end ? (current && (current == end || current->lineEndName() == end->lineEndName())) : !current;
        item->setState(on ? kit::ControlState::On : kit::ControlState::Off);
    }
    return menu;
}

void GraphicViewDirectEditing::addContextualItemsToMenu(Graphic& graphic, kit::Menu& menu, draw::Point p) {
    if (auto* line = dynamic_cast<LineGraphic*>(&graphic)) addContextualItemsForLine(*line, menu, p);
}

// A locked line or a read-only view adds nothing to the menu.
void GraphicViewDirectEditing::addContextualItemsForLine(LineGraphic& line, kit::Menu& menu, draw::Point p) {
    if (line.isLocked() || view_.isReadOnly()) return;
    const double pos = line.getPositionForPoint(p);
    // The position runs from the tail at 0 to the head at 1: 0.05 offers the tail arrow, 0.95 the
    // head arrow and 0.5 neither, unless the click falls in an arrow's box. The tail is tested
    // first, so where both ends match, as may happen on a short line with large arrows, only the
    // tail arrow is offered.
    if (pos <= 0.1 || arrowContains(line, true, p)) {
        menu.addItem(shapesString("Tail Arrow", "tail arrow"), kit::Selector())->setSubmenu(contextualLineEndingMenu(line, true));
    } else if (pos >= 0.9 || arrowContains(line, false, p)) {
        menu.addItem(shapesString("Head Arrow", "head arrow"), kit::Selector())->setSubmenu(contextualLineEndingMenu(line, false));
    }
    kit::MenuItem* add = menu.addItem(shapesString("Add Point", "Add Point"), kit::Selector("_contextualAddPoint:"));
    add->setTarget(&view_);
    add->setRepresentedObject(LineItemObject{line.weak_from_this(), {}, p});
    kit::MenuItem* label = menu.addItem(shapesString("Add Label", "Add Label"), kit::Selector("_contextualAddLabel:"));
    label->setTarget(&view_);
    label->setRepresentedObject(LineItemObject{line.weak_from_this(), {}, p});
}

// The menu items target the view, so their actions arrive here and are handed on to the direct
// editing object, which holds the code.
void GraphicView::contextualSetTail(kit::Object* sender) { directEditing_->contextualSetArrow(sender, true); }
void GraphicView::contextualSetHead(kit::Object* sender) { directEditing_->contextualSetArrow(sender, false); }
void GraphicView::contextualAddPoint(kit::Object* sender) { directEditing_->contextualAddPoint(sender); }
void GraphicView::contextualAddLabel(kit::Object* sender) { directEditing_->contextualAddLabel(sender); }

void GraphicViewDirectEditing::contextualSetArrow(kit::Object* sender, bool tail) {
    LineItemObject object;
    LineGraphic* line = lineOf(sender, &object);
    // Read-only is tested again because the view's state may have changed while the menu was open.
    if (!line || view_.isReadOnly()) return;
    fnd::UndoManager* undo = view_.undoManager();
    // An empty name becomes a null end, which is how the "no arrow" entry removes the arrow.
    std::shared_ptr<const LineEnd> end = object.lineEndName.empty() ? nullptr : LineEnd::lineEndWithName(object.lineEndName);
    if (undo) undo->beginUndoGrouping();
    if (tail) line->setTailArrow(end, undo);
    else line->setHeadArrow(end, undo);
    if (undo) {
        const char* english = tail ? "Tail Arrow" : "Head Arrow";
        undo->setActionName(fnd::localizedString(english, "UndoStrings", nullptr, english));
        undo->endUndoGrouping();
    }
    view_.setNeedsDisplay(true);
}

void GraphicViewDirectEditing::contextualAddPoint(kit::Object* sender) {
    LineItemObject object;
    LineGraphic* line = lineOf(sender, &object);
    if (!line || view_.isReadOnly()) return;
    fnd::UndoManager* undo = view_.undoManager();
    if (undo) undo->beginUndoGrouping();
    // Unlike the double click, this neither selects the new point nor changes the line type, and
    // the index returned is not needed.
    line->insertKnobAtPoint(object.point, undo);
    if (undo) {
        undo->setActionName(fnd::localizedString("Point", "UndoStrings", nullptr, "Point"));
        undo->endUndoGrouping();
    }
    view_.setNeedsDisplay(true);
}

void GraphicViewDirectEditing::contextualAddLabel(kit::Object* sender) {
    LineItemObject object;
    LineGraphic* line = lineOf(sender, &object);
    if (!line || view_.isReadOnly()) return;
    fnd::UndoManager* undo = view_.undoManager();
    // The group gathers whatever addLabelToLine records into one undo step.
    if (undo) undo->beginUndoGrouping();
    addLabelToLine(*line, object.point);
    if (undo) undo->endUndoGrouping();
}
