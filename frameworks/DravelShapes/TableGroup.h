#pragma once
// TableGroup: a group whose members form a grid of rows and columns (the
// table editing comes with the group code). Here: a group that knows its row
// and column counts, finds the member at a cell, and archives the grid.

#include "DravelShapes/Group.h"

class TableGroup : public Group {
public:
    const char* className() const override { return "TableGroup"; }
    int rows() const { return rows_; }
    int columns() const { return columns_; }
    // Members are kept row by row (row 0 first); graphics() must hold rows * columns.
    void setGrid(int rows, int columns) { rows_ = rows; columns_ = columns; }
    Graphic* graphicAtRow(int row, int column) const;

    fnd::Value propertyListRepresentation(PropertyListExportContext* context) const override;
    void loadPropertyListRepresentation(const fnd::Value& plist, PropertyListImportContext* context,
                                        bool preserveUniqueID) override;

protected:
    int rows_ = 0;
    int columns_ = 0;
};
