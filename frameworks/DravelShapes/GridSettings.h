#pragma once
// GridSettings: the undoable setters of a canvas's grid (GridInfo). Each
// setter changes one value through ZDModel::setGridInfo with the undo
// manager given (null records nothing); a value equal to the stored one
// records nothing. Spacings that are not positive and finite are refused.

#include "DravelShapes/ZDModel.h"

class GridSettings {
public:
    explicit GridSettings(ZDModel& model) : model_(model) {}
    const GridInfo& info() const { return model_.gridInfo(); }

    void setShowsGrid(bool on, fnd::UndoManager* undoManager);
    void setSnapsToGrid(bool on, fnd::UndoManager* undoManager);
    void setGridInFront(bool on, fnd::UndoManager* undoManager);
    void setPrintsGrid(bool on, fnd::UndoManager* undoManager);
    void setDrawMajorGrid(bool on, fnd::UndoManager* undoManager);
    void setGridColor(const draw::Color& color, fnd::UndoManager* undoManager);
    void setMajorGridColor(const draw::Color& color, fnd::UndoManager* undoManager);
    // Points between minor lines.
    void setGridSpacing(double points, fnd::UndoManager* undoManager);
    // Minor steps between major lines (at least 1).
    void setMajorGridSpacing(int steps, fnd::UndoManager* undoManager);

private:
    void change(const GridInfo& grid, fnd::UndoManager* undoManager);
    void changeFlag(bool GridInfo::*flag, bool on, fnd::UndoManager* undoManager);
    ZDModel& model_;
};
