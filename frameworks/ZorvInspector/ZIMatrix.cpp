/*
 * Lays out the tab buttons and turns pointer, accessibility and drag events into column numbers
 * for the callbacks. Clicks change no button state here; the owner does that through setTabShown.
 * In a drag, numberOfColumns() stands for a new tab. A drag goes through draggingEntered and
 * draggingUpdated, then ends in draggingExited or performDragOperation, which both call endDrag to
 * remove the ring and finish drag mode.
 */
#include "ZorvInspector/ZIMatrix.h"

#include <algorithm>

#include "draw/AttributedString.h"
#include "draw/BezierPath.h"
#include "draw/Context.h"
#include "draw/Font.h"
#include "draw/TextLayout.h"
#include "kit/Accessibility.h"
#include "kit/Button.h"
#include "kit/DragAndDrop.h"
#include "kit/Event.h"
#include "kit/PaletteColors.h"

ZIMatrix::ZIMatrix(const draw::Rect& frame) : kit::Matrix(frame, kit::MatrixMode::Highlight, nullptr, 0, 0) {
    setIntercellSpacing({0, 0});
    setControlSize(kit::ControlSize::Small);
    // The floating window's title names the tab under the pointer.
    kit::TrackingArea area;
    area.options = kit::TrackingAreaOptions::MouseMoved | kit::TrackingAreaOptions::MouseEnteredAndExited |
                   kit::TrackingAreaOptions::InVisibleRect | kit::TrackingAreaOptions::ActiveAlways;
    addTrackingArea(area);
}

void ZIMatrix::setHoveredColumn(int column) {
    // Moves within one button stop here, so onHoverChange is not called for every mouse event.
    if (column == hovered_) return;
    hovered_ = column;
    if (onHoverChange) onHoverChange();
}

void ZIMatrix::mouseMoved(const kit::Event& e) {
    int row = -1, column = -1;
    const bool over = !isHidden() && getRow(row, column, convertPointFromView(e.locationInWindow, nullptr));
    setHoveredColumn(over ? column : -1);
}

void ZIMatrix::mouseEntered(const kit::Event& e) { mouseMoved(e); }

void ZIMatrix::mouseExited(const kit::Event&) { setHoveredColumn(-1); }

void ZIMatrix::setTabs(const std::vector<std::string>& titles, double cellWidth) {
    // The small label size, or the mini one when a title would not fit its button.
    auto widthAt = [](const std::string& t, double size) {
        draw::TextAttributes attrs;
        attrs.font = draw::Font::systemFont(size);
        return draw::TextLayout(draw::AttributedString(t, attrs)).usedSize().width;
    };
    // An earlier call may have left the mini size, so each layout starts from small.
    setControlSize(kit::ControlSize::Small);
    for (const auto& t : titles)
        if (widthAt(t, 11) > cellWidth - 10) {
            // One long title makes the whole row mini. With cells 60 wide, a title 51 wide at size
            // 11 exceeds 50, so all titles go to size 9, and those still wider than 52 get a tool
            // tip.
            setControlSize(kit::ControlSize::Mini);
            break;
        }
    const double size = controlSize() == kit::ControlSize::Mini ? 9 : 11;
    renewRows(titles.empty() ? 0 : 1, int(titles.size()));
    // Nine buttons overlap by a point, so they still fit the strip's width.
    setIntercellSpacing({titles.size() == 9 ? -1.0 : 0.0, 0});
    setCellSize({cellWidth, frame().size.height});
    // Tool tips of the former titles would otherwise stay over the new buttons.
    removeAllToolTips();
    for (std::size_t i = 0; i < titles.size(); ++i) {
        auto cell = std::make_shared<kit::ButtonCell>(titles[i], kit::ButtonType::PushOnPushOff);
        cell->setTag(long(i));
        putCell(cell, 0, int(i));
        // A title cut short with an ellipsis (past the button's 4-point
        // margins) shows whole as the button's tool tip.
        if (widthAt(titles[i], size) > cellWidth - 8) addToolTipRect(cellFrameAtRow(0, int(i)), titles[i]);
    }
    setNeedsDisplay(true);
}

void ZIMatrix::setTabShown(int column, bool on) {
    if (kit::ButtonCell* c = cellAtRow(0, column)) c->setState(on ? kit::ControlState::On : kit::ControlState::Off);
    setNeedsDisplay(true);
}

bool ZIMatrix::isTabShown(int column) const {
    const kit::ButtonCell* c = cellAtRow(0, column);
    return c && c->state() == kit::ControlState::On;
}

// The base class's handling is not called, so a press does not flip the toggle cell by itself; the
// click is only reported.
void ZIMatrix::mouseDown(const kit::Event& e) {
    int row = -1, column = -1;
    if (!isEnabled() || !getRow(row, column, convertPointFromView(e.locationInWindow, nullptr))) return;
    if (onTabClick) onTabClick(column, e.modifierFlags);
}

kit::AccessibilityRole ZIMatrix::accessibilityRole() const { return kit::AccessibilityRole::TabGroup; }

void ZIMatrix::accessibilityPressCell(int, int column) {
    if (isEnabled() && onTabClick) onTabClick(column, 0);
}

void ZIMatrix::setDropTargetColumn(int column) {
    // No upper limit is applied: a column of numberOfColumns() or more is drawn as the place of a
    // new tab.
    if (column < -1) column = -1;
    if (column == targetColumn_) return;
    targetColumn_ = column;
    setNeedsDisplay(true);
}

void ZIMatrix::drawRect(const draw::Rect& dirty, draw::Context& context) {
    kit::Matrix::drawRect(dirty, context);
    if (targetColumn_ < 0) return;
    // A ring in the accent colour around the target button, inset a little.
    const draw::Size cell = cellSize();
    // The place of a new tab is what is left right of the buttons.
    const double x = cell.width * targetColumn_;
    // With 4 columns of 60 in a frame 296 wide, target 4 gives x 240 and w 56, so a ring 52 wide.
    // The max below keeps that width from going negative when the buttons fill the frame.
    const double w = targetColumn_ >= numberOfColumns() ? frame().size.width - x : cell.width;
    const draw::Rect r{x + 2, 2, std::max(0.0, w - 4), frame().size.height - 4};
    context.saveGState();
    context.setLineWidth(2);
    context.stroke(draw::BezierPath::roundedRect(r, 4, 4), kit::paletteColor(kit::PaletteRole::Highlight),
                   draw::LineStyleSource::Context);
    context.restoreGState();
}

// ---- drops of other kinds

void ZIMatrix::setDropHandler(std::vector<std::string> types, DropHandler handler) {
    drop_ = std::move(handler);
    if (types.empty()) unregisterDraggedTypes();
    else registerForDraggedTypes(std::move(types));
}

int ZIMatrix::columnForDrag(kit::DraggingInfo& info) const {
    int row = -1, column = -1;
    // A point that hits no button counts as a new tab, wherever it lies.
    if (!getRow(row, column, convertPointFromView(info.draggingLocation(), nullptr))) return numberOfColumns();
    return column;
}

kit::DragOperation ZIMatrix::draggingEntered(kit::DraggingInfo& info) {
    if (!drop_.accepts) return kit::DragOperationNone;
    // dragging(true) is sent once per drag, to be paired with the one dragging(false) from
    // endDrag.
    if (!dragOver_) {
        dragOver_ = true;
        // Drag mode may make room for the slot of a new tab.
        if (drop_.dragging) drop_.dragging(true);
    }
    // The column is worked out after dragging(true), which may have changed the layout.
    return draggingUpdated(info);
}

kit::DragOperation ZIMatrix::draggingUpdated(kit::DraggingInfo& info) {
    if (!drop_.accepts) return kit::DragOperationNone;
    const int column = columnForDrag(info);
    if (!drop_.accepts(info, column)) {
        // The ring goes but dragOver_ stays set: the drag is still over the matrix and may yet
        // reach a column that takes it.
        setDropTargetColumn(-1);
        return kit::DragOperationNone;
    }
    setDropTargetColumn(column);
    const kit::DragOperation mask = info.draggingSourceOperationMask();
    // Copy wins when the source offers both; otherwise the answer is move, if the source offers
    // it.
    return mask & kit::DragOperationCopy ? kit::DragOperationCopy : mask & kit::DragOperationMove;
}

void ZIMatrix::endDrag() {
    setDropTargetColumn(-1);
    if (!dragOver_) return;
    dragOver_ = false;
    if (drop_.dragging) drop_.dragging(false);
}

void ZIMatrix::draggingExited(kit::DraggingInfo*) { endDrag(); }

bool ZIMatrix::prepareForDragOperation(kit::DraggingInfo& info) {
    return drop_.accepts && drop_.drop && drop_.accepts(info, columnForDrag(info));
}

bool ZIMatrix::performDragOperation(kit::DraggingInfo& info) {
    const int column = columnForDrag(info);
    // Column and answer are taken before endDrag, since dragging(false) may lay the buttons out
    // again and the same point could then give another column.
    const bool ok = drop_.drop && drop_.accepts && drop_.accepts(info, column);
    // Drag mode ends first: the new tab is laid out without the slot.
    endDrag();
    return ok && drop_.drop(info, column);
}
