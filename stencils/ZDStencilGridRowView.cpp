/*
 * Computes the grid's layout from a width and keeps one row's selection inside it. The static
 * methods need no row object; the others combine the cell count set by tileImageViewsWithWidth
 * with the graphics held, as a row may have more cells than graphics.
 */
#include "stencils/ZDStencilGridRowView.h"

#include <cmath>

long ZDStencilGridRowView::numberGraphicsInRowWithWidth(double width) {
    if (!std::isfinite(width)) return 1;
    // A width of 400 gives floor(384 / 76) = 5 cells.
    const double n = std::floor((width - 2 * StencilGridRowViewHorizontalGapToContainer) /
                                StencilGridRowViewItemBounds().size.width);
    return n < 1 ? 1 : static_cast<long>(n);
}

long ZDStencilGridRowView::numberRowsWithGraphics(std::size_t count, double width) {
    const long n = numberGraphicsInRowWithWidth(width);
    // Division rounded up: 11 graphics at 5 a row give (11 + 4) / 5 = 3 rows.
    return static_cast<long>((count + static_cast<std::size_t>(n) - 1) / static_cast<std::size_t>(n));
}

bool ZDStencilGridRowView::tileImageViewsWithWidth(double width) {
    const long n = numberGraphicsInRowWithWidth(width);
    if (n == cells_) return false;
    cells_ = n;
    return true;
}

draw::Rect ZDStencilGridRowView::frameOfCell(long i) {
    const draw::Rect b = StencilGridRowViewItemBounds();
    // The y origin is (70 - 76) / 2 = -3, so a cell reaches 3 points beyond the row above and
    // below.
    return {StencilGridRowViewHorizontalGapToContainer + static_cast<double>(i) * b.size.width,
            (StencilGridRowViewItemSize - b.size.height) / 2, b.size.width, b.size.height};
}

long ZDStencilGridRowView::cellAtPoint(draw::Point p) const {
    for (long i = 0; i < cells_ && i < static_cast<long>(graphics_.size()); ++i)
        if (draw::pointInRect(p, frameOfCell(i))) return i;
    return -1;
}

bool ZDStencilGridRowView::validGraphicSelectionWithIndex(long index) const {
    return index >= 0 && index < cells_ && index < static_cast<long>(graphics_.size());
}

bool ZDStencilGridRowView::selectNextGraphic() {
    // With nothing selected (-1), the step leads to cell 0.
    if (cells_ == 0 || selected_ >= cells_ - 1) return false;
    if (!validGraphicSelectionWithIndex(selected_ + 1)) return false;
    ++selected_;
    return true;
}

bool ZDStencilGridRowView::selectPreviousGraphic() {
    if (cells_ == 0 || selected_ < 1) return false;
    --selected_;
    return true;
}

std::vector<std::shared_ptr<Graphic>> ZDStencilGridRowView::selectedGraphics() const {
    // The setter stores an index unchecked, so the range is tested here before indexing.
    if (selected_ < 0 || selected_ >= static_cast<long>(graphics_.size())) return {};
    return {graphics_[static_cast<std::size_t>(selected_)]};
}
