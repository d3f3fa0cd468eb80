#pragma once
// ZDStencilGridRowView: one row of square cells in the grid mode of the
// stencil detail pane, one graphic per cell. The row keeps the arithmetic of
// the grid (cells per row for a width, rows for a number of graphics), its
// cell count, the graphics it shows and at most one selected cell. The pane
// (ZDStencilDetailView) draws the rows and moves the selection between them.

#include <memory>
#include <vector>

#include "draw/Geometry.h"

class Graphic;

class ZDStencilGridRowView {
public:
    // The side of the square a graphic's picture is fitted into, and the height of a row.
    static constexpr double StencilGridRowViewItemSize = 70.0;
    // Margin between a cell's edge and its picture.
    static constexpr double StencilGridRowViewItemGap = 3.0;
    // Space kept free at each end of a row.
    static constexpr double StencilGridRowViewHorizontalGapToContainer = 8.0;
    // A cell: 76 x 76 points.
    static draw::Rect StencilGridRowViewItemBounds() {
        const double side = StencilGridRowViewItemSize + 2 * StencilGridRowViewItemGap;
        return {0, 0, side, side};
    }

    // Cells that fit a row of the width: floor((width - 16) / 76), and never
    // fewer than one, so a narrow pane still shows its graphics one a row.
    static long numberGraphicsInRowWithWidth(double width);
    // Rows needed for count graphics at the width (0 for none).
    static long numberRowsWithGraphics(std::size_t count, double width);

    // The cell count follows the width; answers whether it changed.
    bool tileImageViewsWithWidth(double width);
    long numberGraphicImageViews() const { return cells_; }
    // The frame of cell i in the row's coordinates (flipped, top left origin):
    // cells start 8 points in and sit side by side.
    static draw::Rect frameOfCell(long i);
    // The cell under a point of the row, -1 when none holds a graphic there.
    long cellAtPoint(draw::Point p) const;

    const std::vector<std::shared_ptr<Graphic>>& graphics() const { return graphics_; }
    void setGraphics(std::vector<std::shared_ptr<Graphic>> graphics) { graphics_ = std::move(graphics); }

    // -1: none.
    long selectedGraphicIndex() const { return selected_; }
    void setSelectedGraphicIndex(long index) { selected_ = index; }
    bool validGraphicSelectionWithIndex(long index) const;
    // Move the selection one cell within the row; false (selection kept) at an end.
    bool selectNextGraphic();
    bool selectPreviousGraphic();
    // The selected graphic alone, or nothing.
    std::vector<std::shared_ptr<Graphic>> selectedGraphics() const;

private:
    long cells_ = 0;
    long selected_ = -1;
    std::vector<std::shared_ptr<Graphic>> graphics_;
};
