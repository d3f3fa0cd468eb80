#pragma once
// TableGroup: a group whose members form a grid of rows and columns, kept
// row by row (row 0 first). Each column is as wide as its widest cell and
// each row as tall as its tallest; cells sit edge to edge from the table's
// origin. Rows and columns are duplicated and removed undoably; dragging
// the right or bottom edge knob grows or shrinks the table by whole
// columns or rows.

#include "DravelShapes/Group.h"

class TableGroup : public Group {
public:
    // The most rows (and columns) the edge knobs grow a table to.
    static constexpr int MaximumRowsOrColumns = 500;
    const char* className() const override { return "TableGroup"; }
    // The cells' own shadows all lie beneath the whole table.
    void drawWithViewSettingsAndNoShadow(draw::Context& context, const ZDDrawingViewProperties& properties) const override;
    // A table of rows x columns of the graphics (row by row) in cells of the
    // given widths and heights starting at the origin of bounds. Null when
    // the counts do not match.
    static std::shared_ptr<TableGroup> tableWithGraphics(std::vector<std::shared_ptr<Graphic>> graphics,
                                                         const draw::Rect& bounds, int rows,
                                                         const std::vector<double>& rowHeights, int columns,
                                                         const std::vector<double>& columnWidths);
    int rows() const { return rows_; }
    int columns() const { return columns_; }
    int numberOfRows() const { return rows_; }
    int numberOfColumns() const { return columns_; }
    // Bracket a change of some cells made from outside (a virtual group of
    // cells resized or rotated): the cells' sizes pass to their rows and
    // columns and the grid is laid out again once, at the end, recorded as
    // one step with the table's undo manager.
    void startManipulationOfContainedGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics, bool rotating);
    void endManipulationOfContainedGraphics();
    // Members are kept row by row (row 0 first); graphics() must hold rows * columns.
    void setGrid(int rows, int columns) { rows_ = rows; columns_ = columns; }
    Graphic* graphicAtRow(int row, int column) const;
    // The cell of a member (row, column); false when it is not one.
    bool rowAndColumnOfGraphic(const Graphic* graphic, int& row, int& column) const;
    // The cell rectangle a member occupies in the grid.
    draw::Rect tableBoundsOfGraphic(const Graphic* graphic) const;
    std::vector<double> columnWidths() const;
    std::vector<double> rowHeights() const;

    // Copies of the row (column) inserted after it; removal keeps at least one.
    void duplicateRow(int row, fnd::UndoManager* undoManager);
    void duplicateColumn(int column, fnd::UndoManager* undoManager);
    void removeRow(int row, fnd::UndoManager* undoManager);
    void removeColumn(int column, fnd::UndoManager* undoManager);
    // Lays the cells out edge to edge (after a cell changed size).
    void _fixupAllCells(fnd::UndoManager* undoManager);
    // Grows or shrinks along an axis (1 columns, 0 rows) by whole cells so
    // that the far edge comes nearest to `extent` (a coordinate); answers
    // whether the grid changed. Grows to MaximumRowsOrColumns at most.
    bool _extendAxis(int axis, double extent, fnd::UndoManager* undoManager);

    // A cell that changes size gives its width to its column and its height
    // to its row, and the cells are laid out again.
    void graphicDidChange(Graphic& member, int changeCode, const draw::Rect& oldDrawingBounds) override;

    // The right (6) and bottom (4) knobs add and remove columns and rows;
    // the other knobs resize the table as a group.
    void updateGraphicByTrackingKnob(ZDKnobTrackingState& state, draw::Point point, fnd::UndoManager* undoManager) override;

    fnd::Value propertyListRepresentation(PropertyListExportContext* context) const override;
    void loadPropertyListRepresentation(const fnd::Value& plist, PropertyListImportContext* context,
                                        bool preserveUniqueID) override;

protected:
    void setCells(std::vector<std::shared_ptr<Graphic>> cells, int rows, int columns, fnd::UndoManager* undoManager);
    // Row and column changes are undone as one action that puts back the
    // cells, their frames and the grid together: undoing the cells' moves one
    // by one would lay the table out again after each of them.
    void recordStructureForUndo(fnd::UndoManager* undoManager);
    void restoreStructure(std::vector<std::shared_ptr<Graphic>> cells, std::vector<draw::Rect> frames, int rows,
                          int columns, fnd::UndoManager* undoManager);
    void layOutCellsFrom(draw::Point origin, fnd::UndoManager* undoManager);
    // Gives the cell's size to the others of its row and column.
    void spreadCellSize(const Graphic& cell, fnd::UndoManager* undoManager);
    std::vector<std::shared_ptr<Graphic>> manipulated_;
    bool manipulating_ = false;
    draw::Point manipulationOrigin_;
    int rows_ = 0;
    int columns_ = 0;
};
