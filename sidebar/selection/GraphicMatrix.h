#pragma once
// The grid of the sidebar's Selection view.
//
// GraphicCell: one cell of the grid, showing one bin of like graphics: a
// picture of the bin's sample in an image well, a badge "selected/all" under
// it, and a rounded background in the selection colour while any member is
// selected (the focus colour while the grid has the key window's focus). The
// cell is on when every member is selected; turning it on or off selects or
// deselects the whole bin on its canvases.
//
// GraphicMatrix: the grid of cells, row by row, cell i showing bin i. A
// plain click selects a bin (and, dragged, every bin of the block between the
// pressed cell and the one under the mouse), Shift extends from the first
// cell that is on, Command toggles one bin, Option drags the bin's sample out;
// the Delete keys delete the selected members of every bin; a graphic style
// dropped on a cell's image well is applied to the bin's unlocked graphics
// as one undo step "Set Style". The grid takes the keyboard focus only on a
// double click, a click on a cell that is already on, or when it was the
// window's last key view.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "draw/Color.h"
#include "draw/Geometry.h"
#include "kit/DraggingSession.h"
#include "kit/View.h"

class DravelViewModel;
class ZDDocumentWindow;
class Graphic;
class LineGraphic;
class ShapedGraphic;
class ZDModel;
class ZDSelection;
class ZDSelectionSlabBin;
class GraphicMatrix;
namespace draw {
class Image;
}

// What the grid asks of its controller.
class SelectionController {
public:
    virtual ~SelectionController() = default;
    // After the user changed the selection from the grid.
    virtual void switchModelsIfNeeded() = 0;
    // The canvases the grid covers.
    virtual std::vector<ZDModel*> modelsForSelectionMatrix() = 0;
};

class GraphicCell {
public:
    explicit GraphicCell(GraphicMatrix* controlView);
    ~GraphicCell();

    void setBin(const std::shared_ptr<ZDSelectionSlabBin>& bin);
    std::shared_ptr<ZDSelectionSlabBin> bin() const { return bin_.lock(); }
    std::uint64_t selectedCount() const;

    // 0 off, 1 on.
    int state() const { return state_; }
    // Off, without touching the selection.
    void resetZeroState() { state_ = 0; }
    // From the bin, without touching the selection: on when every member is selected.
    void resetState();
    // Selects (on) or deselects (off) the bin's graphics, then keeps the state.
    void setState(int state);
    // The selection the window keeps for the graphic's canvas (a shared
    // layer's canvas: the current canvas's).
    std::shared_ptr<ZDSelection> selectionForGraphic(const Graphic& graphic) const;
    // Deletes the selected members (nothing in a read-only document).
    void deleteSelectedGraphics();

    static draw::Size cellSize() { return {50, 70}; }
    // The frame less the badge strip, inset by 2 points.
    static draw::Rect imageWellFrameForCellFrame(const draw::Rect& frame);
    // The picture's rectangle: the image well inset by a further 4 points.
    static draw::Rect pictureFrameForCellFrame(const draw::Rect& frame);
    // The badge's text ("3/12", or "12/\n120" from 6 characters on) and
    // whether it uses the small font.
    std::string badgeText(bool* small = nullptr) const;
    // The three points of the line picture in a picture of size (w, h).
    static std::vector<draw::Point> linePicturePoints(draw::Size size, int lineType);
    // The scale of the picture of any other graphic of bounds b in rectangle r.
    static double groupPictureScale(const draw::Rect& b, const draw::Rect& r);
    // The size "Aa" is drawn at for a sample font of pointSize.
    static double letterSize(double pointSize) { return pointSize > 14 ? 14 : pointSize; }

    bool needNewCache() const;
    // Redraws the cached picture at size (points) and scale (device pixels per point).
    void drawCacheImage(draw::Size size, double scale);
    const std::shared_ptr<const draw::Image>& cachedImage() const { return graphicImage_; }
    long cacheRedraws() const { return cacheRedraws_; }

    bool hasFocus() const;
    void drawInteriorWithFrame(const draw::Rect& frame, draw::Context& context);
    void drawWithFrame(const draw::Rect& frame, draw::Context& context);
    // The background colour now (clear when nothing of the bin is selected).
    draw::Color backgroundColor() const;

    ZDDocumentWindow* documentWindow() const;

private:
    void drawShapeInRect(draw::Context& context, const draw::Rect& r);
    void drawLineInRect(draw::Context& context, const draw::Rect& r);
    void drawGroupInRect(draw::Context& context, const draw::Rect& r);

    GraphicMatrix* controlView_;
    std::shared_ptr<LineGraphic> protoLine_;
    std::shared_ptr<ShapedGraphic> protoShape_;
    std::shared_ptr<const draw::Image> graphicImage_;
    draw::Size imageSize_{};
    double imageScale_ = 0;
    long long cacheDrawingCount_ = -1;
    long cacheRedraws_ = 0;
    std::weak_ptr<ZDSelectionSlabBin> bin_;
    int state_ = 0;
};

class GraphicMatrix : public kit::View, public kit::DraggingSource {
public:
    explicit GraphicMatrix(const draw::Rect& frame = {});
    ~GraphicMatrix() override;

    // ---- cells (row by row)
    int numberOfRows() const { return rows_; }
    int numberOfColumns() const { return columns_; }
    // Makes the grid rows x columns, keeping the cells that still fit.
    void renewRows(int rows, int columns);
    GraphicCell* cellAtRow(int row, int column) const;
    std::vector<GraphicCell*> cells() const;
    draw::Size cellSize() const { return cellSize_; }
    void setCellSize(draw::Size s);
    draw::Rect cellFrameAtRow(int row, int column) const;
    void sizeToCells();
    bool getRow(int& row, int& column, const GraphicCell* cell) const;
    // The column and row under a point: ceil(x / width) - 1, capped at the
    // last one (a point at or before the leading edge gives -1 or less).
    int columnUnderPoint(draw::Point p) const;
    int rowUnderPoint(draw::Point p) const;
    void setState(int state, int row, int column);
    // The first cell that is on.
    GraphicCell* selectedCell() const;
    void deselectAllCells();
    void deselectAllGraphics();

    // ---- owner
    SelectionController* selectionInspector() const { return selectionInspector_; }
    void setSelectionInspector(SelectionController* c) { selectionInspector_ = c; }  // non-owning
    ZDDocumentWindow* documentWindow() const;
    void setDocumentWindow(ZDDocumentWindow* window) { documentWindow_ = window; }  // non-owning
    DravelViewModel* viewModel() const;
    std::vector<ZDModel*> models() const;

    // ---- focus
    bool acceptsFirstResponder() const override { return okayToAcceptFirstResponder_; }
    void forceFirstResponder();
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isFirstResponder() const;

    // ---- events
    void mouseDown(const kit::Event& e) override;
    void keyDown(const kit::Event& e) override;
    bool acceptsFirstMouse(const kit::Event*) const override { return true; }
    bool isFlipped() const override { return true; }
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;

    // ---- dragging a bin's sample out
    bool dragFromEvent(const kit::Event& e);
    kit::DragOperation sourceOperationMaskForDraggingContext(kit::DraggingSession&, kit::DraggingContext) override;
    // ---- dropping a style on a cell's image well
    kit::DragOperation dragOperationForDraggingInfo(kit::DraggingInfo& info);
    kit::DragOperation draggingEntered(kit::DraggingInfo& info) override { return dragOperationForDraggingInfo(info); }
    kit::DragOperation draggingUpdated(kit::DraggingInfo& info) override { return dragOperationForDraggingInfo(info); }
    void draggingExited(kit::DraggingInfo*) override {}
    bool prepareForDragOperation(kit::DraggingInfo&) override { return true; }
    bool performDragOperation(kit::DraggingInfo&) override { return true; }
    void concludeDragOperation(kit::DraggingInfo* info) override;

private:
    GraphicCell* cellUnder(draw::Point p, int* row = nullptr, int* column = nullptr) const;
    void setAllBinCountsToZero();

    std::vector<std::unique_ptr<GraphicCell>> cells_;
    int rows_ = 0, columns_ = 0;
    draw::Size cellSize_ = GraphicCell::cellSize();
    bool okayToAcceptFirstResponder_ = false;
    SelectionController* selectionInspector_ = nullptr;
    ZDDocumentWindow* documentWindow_ = nullptr;
};
