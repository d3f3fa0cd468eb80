#pragma once
// ZDStencilWellView: one stencil canvas as a well of equal cells, each
// graphic a thumbnail fitted into its cell, thin grid lines between the
// cells. Clicks select (Shift or Command toggles, the toggled graphic going
// first), a double click on one graphic shows its notes and custom data, and
// dragging moves the selection out as graphics. It shows the graphics the
// search leaves that are unlocked on visible, unlocked layers.

#include <memory>
#include <vector>

#include "draw/Image.h"
#include "kit/DraggingSession.h"
#include "kit/View.h"
#include "stencils/ZDAbstractStencilView.h"
#include "stencils/ZDStencilDrawingCache.h"

class ZDStencilWellView : public kit::View, public ZDAbstractStencilView, public kit::DraggingSource {
public:
    static constexpr double WellHeight = 70;      // a cell's height, the row pitch
    static constexpr double NominalCellWidth = 77;
    static constexpr double GridLineWidth = 0.5;
    static constexpr int DragImageColumns = 4;

    explicit ZDStencilWellView(const draw::Rect& frame);
    bool isFlipped() const override { return true; }
    bool acceptsFirstMouse(const kit::Event*) const override { return true; }
    bool acceptsFirstResponder() const override { return true; }

    void setModel(ZDModel* model) override;
    std::vector<std::shared_ptr<Graphic>> filteredGraphics() const;
    // Lays the well out for the width; answers its height (at least 1).
    double heightForWidth(double width);
    long numberOfRows() const { return rows_; }
    long numberOfColumns() const { return columns_; }
    double wellWidth() const;
    draw::Rect cellFrameAtIndex(long index) const;
    draw::Rect imageFrameForCellFrame(const draw::Rect& cell) const;
    double cellPadding() const { return padding_; }
    void setCellPadding(double p) { padding_ = p; }
    // The grid lines for the shown graphics (vertical, then horizontal).
    std::vector<draw::Rect> gridLineRects() const;

    const std::vector<std::shared_ptr<Graphic>>& selection() const { return selection_; }
    // The selection as shown (while searching, only the shown ones).
    std::vector<std::shared_ptr<Graphic>> selectedGraphics() const;
    // Posts StencilSelectionDidChangeNotification when it changed.
    void setSelectedGraphics(std::vector<std::shared_ptr<Graphic>> graphics);
    std::shared_ptr<Graphic> graphicUnderPoint(draw::Point p) const;
    draw::Rect frameForGraphic(const Graphic& graphic) const;
    // The cell of the first selected graphic (zero when none is shown).
    draw::Rect firstSelectedGraphicFrame() const;
    // The drag image's size for n graphics: at most 4 columns of 77 by 70.
    static draw::Size dragImageSize(std::size_t count);
    // The drag image: the graphics' thumbnails in rows of at most 4 cells.
    draw::Image::Ptr dragImageForGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics);

    // Whether the well fills selected cells itself (off: the row around it
    // draws the selection behind the first selected cell).
    bool drawSelectionWithCellBackground() const { return cellBackground_; }
    void setDrawSelectionWithCellBackground(bool on) {
        cellBackground_ = on;
        setNeedsDisplay(true);
    }
    // Graphics were added to the canvas: rows are added when the cells are
    // too few, and the canvas's cells are redisplayed.
    void updateForAddedGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics);
    // Redisplays the cells of those of the graphics that are shown.
    void updateDisplayForGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics);

    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
    void mouseDown(const kit::Event& e) override;
    void mouseDragged(const kit::Event& e) override;
    void mouseUp(const kit::Event& e) override;
    bool dragFromEvent(const kit::Event& e);
    kit::DragOperation sourceOperationMaskForDraggingContext(kit::DraggingSession&, kit::DraggingContext) override {
        return kit::DragOperationCopy;
    }
    // How many times a drag started (tests).
    int dragCount() const { return drags_; }

private:
    long rows_ = 0, columns_ = 0;
    double padding_ = 2.0;
    bool cellBackground_ = false;
    std::vector<std::shared_ptr<Graphic>> selection_;
    ZDStencilDrawingCache cache_;
    bool pendingDrag_ = false;
    int drags_ = 0;
};
