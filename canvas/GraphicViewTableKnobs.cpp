// The edge knobs of a table add or remove whole rows and columns so that
// the dragged edge follows the pointer while the opposite edge stays (the
// rows and columns on that side keep their place); dragged past the
// opposite edge the drag goes on from there in the other direction. Corner
// knobs resize the table as a group, kept against the opposite edge when
// the pointer crosses it.

#include <cmath>

#include "DravelShapes/TableGroup.h"
#include "DravelShapes/ZDKnob.h"
#include "canvas/GraphicViewInteraction.h"

namespace canvasinteraction {

namespace {

// Grows or shrinks the near side (column or row 0) so that the near edge
// comes nearest to `extent`, keeping the far edge; answers whether it changed.
bool extendNearSide(TableGroup& t, int axis, double extent, fnd::UndoManager* undo) {
    bool changed = false;
    for (int guard = 0; guard < TableGroup::MaximumRowsOrColumns * 2; ++guard) {
        const draw::Rect b = t.geometricBounds();
        const auto sizes = axis == 1 ? t.columnWidths() : t.rowHeights();
        if (sizes.empty() || sizes.front() <= 0) break;
        const double nearEdge = axis == 1 ? b.minX() : b.minY();
        const double farEdge = axis == 1 ? b.maxX() : b.maxY();
        const double first = sizes.front();
        if (extent <= nearEdge - first / 2 && static_cast<int>(sizes.size()) < TableGroup::MaximumRowsOrColumns) {
            axis == 1 ? t.duplicateColumn(0, undo) : t.duplicateRow(0, undo);
        } else if (extent > nearEdge + first / 2 && sizes.size() > 1) {
            axis == 1 ? t.removeColumn(0, undo) : t.removeRow(0, undo);
        } else {
            break;
        }
        // The far edge stays where it was.
        const draw::Rect now = t.geometricBounds();
        const double shift = farEdge - (axis == 1 ? now.maxX() : now.maxY());
        if (shift != 0) t.moveBy(axis == 1 ? shift : 0, axis == 1 ? 0 : shift, undo);
        changed = true;
    }
    return changed;
}

}  // namespace

namespace {

// A corner resizes the table as a graphic; when the pointer crossed the
// opposite edge the table is put back against that edge (the cells' layout
// may have left it a different size than asked), and the rows or columns
// on that side are the fixed ones.
void trackTableCornerKnob(TableGroup& table, ZDKnobTrackingState& state, draw::Point p, fnd::UndoManager* undo) {
    const draw::Rect b0 = table.geometricBounds();
    const int k0 = state.knob();
    const int kx0 = (k0 == 1 || k0 == 3) ? -1 : 1, ky0 = (k0 == 1 || k0 == 7) ? -1 : 1;
    table.updateGraphicByTrackingKnob(state, p, undo);
    const int k1 = state.knob();
    const int kx1 = (k1 == 1 || k1 == 3) ? -1 : 1, ky1 = (k1 == 1 || k1 == 7) ? -1 : 1;
    const draw::Rect b1 = table.geometricBounds();
    double x = b1.x(), y = b1.y();
    if (kx0 == 1 && kx1 == -1) {
        x = b0.x() - b1.width();
        state.setFixedColumn(table.columns());
    } else if (kx0 == -1 && kx1 == 1) {
        x = b0.maxX();
        state.setFixedColumn(0);
    }
    if (ky0 == 1 && ky1 == -1) {
        y = b0.y() - b1.height();
        state.setFixedRow(table.rows());
    } else if (ky0 == -1 && ky1 == 1) {
        y = b0.maxY();
        state.setFixedRow(0);
    }
    if (x != b1.x() || y != b1.y()) table.moveBy(x - b1.x(), y - b1.y(), undo);
}

}  // namespace

bool trackTableEdgeKnob(TableGroup& table, ZDKnobTrackingState& state, draw::Point p, fnd::UndoManager* undo) {
    const int k = state.knob();
    if (table.rotation() != 0 || table.rows() <= 0 || table.columns() <= 0) return false;
    int kx = 0, ky = 0;
    switch (k) {
    case 2: kx = -1; break;
    case 6: kx = 1; break;
    case 4: ky = 1; break;
    case 8: ky = -1; break;
    case 1: case 3: case 5: case 7:
        trackTableCornerKnob(table, state, p, undo);
        return true;
    default: return false;
    }
    const draw::Rect b = table.geometricBounds();
    bool changed = false;
    // Past the opposite edge: the table starts again from that edge, on the other side.
    if (kx == -1 && p.x > b.maxX()) {
        table.moveBy(b.maxX() - b.minX(), 0, undo);
        kx = 1;
    } else if (kx == 1 && p.x < b.minX()) {
        table.moveBy(b.minX() - b.maxX(), 0, undo);
        kx = -1;
    } else if (ky == -1 && p.y > b.maxY()) {
        table.moveBy(0, b.maxY() - b.minY(), undo);
        ky = 1;
    } else if (ky == 1 && p.y < b.minY()) {
        table.moveBy(0, b.minY() - b.maxY(), undo);
        ky = -1;
    }
    // The rows or columns away from the dragged edge stay: the last ones
    // for the near edge, the first ones for the far edge.
    if (kx == -1) state.setFixedColumn(table.columns());
    if (kx == 1) state.setFixedColumn(0);
    if (ky == -1) state.setFixedRow(table.rows());
    if (ky == 1) state.setFixedRow(0);
    if (kx != 0) {
        changed = state.fixedColumn() == 0 ? table._extendAxis(1, p.x, undo) : extendNearSide(table, 1, p.x, undo);
    } else {
        changed = state.fixedRow() == 0 ? table._extendAxis(0, p.y, undo) : extendNearSide(table, 0, p.y, undo);
    }
    if (changed) table.resetConnectionsWithUndoManager(undo);
    state.setKnob(kx == -1 ? 2 : kx == 1 ? 6 : ky == 1 ? 4 : 8);
    return true;
}

}  // namespace canvasinteraction
