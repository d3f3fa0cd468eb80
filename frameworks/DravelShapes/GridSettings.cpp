/*
 * Edits the model's grid settings one value at a time. A setter copies the current settings,
 * alters one field and hands the copy to change, which writes it to the model with the caller's
 * undo manager.
 */
#include "DravelShapes/GridSettings.h"

#include <cmath>

void GridSettings::change(const GridInfo& grid, fnd::UndoManager* um) {
    // Equal settings stop here, so setting the same value again reaches neither the model nor the
    // undo manager.
    if (grid == model_.gridInfo()) return;
    model_.setGridInfo(grid, um);
}

void GridSettings::changeFlag(bool GridInfo::*flag, bool on, fnd::UndoManager* um) {
    GridInfo g = info();
    g.*flag = on;
    change(g, um);
}

void GridSettings::setShowsGrid(bool on, fnd::UndoManager* um) { changeFlag(&GridInfo::showsGrid, on, um); }

void GridSettings::setSnapsToGrid(bool on, fnd::UndoManager* um) { changeFlag(&GridInfo::snapsToGrid, on, um); }

void GridSettings::setGridInFront(bool on, fnd::UndoManager* um) { changeFlag(&GridInfo::gridAbove, on, um); }

void GridSettings::setPrintsGrid(bool on, fnd::UndoManager* um) { changeFlag(&GridInfo::printsGrid, on, um); }

void GridSettings::setDrawMajorGrid(bool on, fnd::UndoManager* um) { changeFlag(&GridInfo::drawMajorGrid, on, um); }

void GridSettings::setGridColor(const draw::Color& color, fnd::UndoManager* um) {
    GridInfo g = info();
    g.gridColor = color;
    change(g, um);
}

void GridSettings::setMajorGridColor(const draw::Color& color, fnd::UndoManager* um) {
    GridInfo g = info();
    g.majorGridColor = color;
    change(g, um);
}

void GridSettings::setGridSpacing(double points, fnd::UndoManager* um) {
    // Zero, negative, NaN and infinite spacings are ignored, leaving the old one in place.
    if (!(points > 0) || !std::isfinite(points)) return;
    GridInfo g = info();
    g.gridSpacing = points;
    change(g, um);
}

void GridSettings::setMajorGridSpacing(int steps, fnd::UndoManager* um) {
    // Zero is not accepted as a way to hide major lines; setDrawMajorGrid switches them.
    if (steps < 1) return;
    GridInfo g = info();
    g.majorGridSpacing = steps;
    change(g, um);
}
