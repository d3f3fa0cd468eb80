#pragma once
// RenderingView: an offscreen view that draws a list of graphics of one
// canvas (frontmost first) without selection, editing or interaction, for
// vector output and printing. It paints the background, clips to a
// clipping graphic, draws the grid behind or in front of the graphics and
// decides which layers take part: while printing or exporting, visible
// printing layers only (non-printing ones too with ignorePrintableSetting),
// never an artboard layer; otherwise visible layers (hidden ones too with
// ignoreVisibility). Graphics on no layer are always drawn. Main thread
// only: it draws the live graphics.
//
// drawRect asks for the graphics, the background, the clipping graphic and
// the drawing properties through its own virtual queries, so that a
// subclass can supply them page by page.
//
// The canvas view's drawing base lies above this folder, so the view draws
// each graphic's shadows and the graphic itself here.

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/ZDModel.h"
#include "draw/Color.h"
#include "draw/Geometry.h"
#include "kit/View.h"

class Graphic;
class ZDLayer;

class RenderingView : public kit::View {
public:
    RenderingView(const draw::Rect& frame, std::vector<std::shared_ptr<Graphic>> graphics);

    // ---- what is drawn
    virtual std::vector<std::shared_ptr<Graphic>> graphics() const { return graphics_; }
    virtual std::shared_ptr<Graphic> backgroundGraphic() const { return backgroundGraphic_; }
    void setBackgroundGraphic(std::shared_ptr<Graphic> graphic) { backgroundGraphic_ = std::move(graphic); }
    // The fill behind the graphics when there is no background graphic.
    virtual std::optional<draw::Color> backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<draw::Color> color) { backgroundColor_ = std::move(color); }
    std::optional<draw::Color> canvasColor() const { return backgroundColor(); }
    bool drawBackground() const { return drawBackground_; }
    void setDrawBackground(bool on) { drawBackground_ = on; }
    // White is painted first, under the background.
    virtual bool fillVoidSpaceWithWhite() const { return fillVoidSpaceWithWhite_; }
    void setFillVoidSpaceWithWhite(bool on) { fillVoidSpaceWithWhite_ = on; }
    // Drawing is clipped to this graphic's outline.
    virtual std::shared_ptr<Graphic> clippingGraphic() const { return clippingGraphic_; }
    void setClippingGraphic(std::shared_ptr<Graphic> graphic) { clippingGraphic_ = std::move(graphic); }
    // The canvas whose settings the graphics draw with (not owned).
    ZDModel* displayModel() const { return displayModel_; }
    void setDisplayModel(ZDModel* model) { displayModel_ = model; }

    // ---- the grid
    const std::optional<GridInfo>& grid() const { return grid_; }
    void setGrid(std::optional<GridInfo> grid) { grid_ = std::move(grid); }
    draw::Point rulerOrigin() const;
    void setRulerOrigin(draw::Point origin);
    // The grid's lines within rect, when the grid shows.
    void drawGrid(const draw::Rect& rect, draw::Context& context) const;

    // ---- output
    bool isPrinting() const { return isPrinting_; }
    void setIsPrinting(bool on) { isPrinting_ = on; }
    bool isExporting() const { return isExporting_; }
    void setIsExporting(bool on) { isExporting_ = on; }
    bool isRenderingVectorGraphics() const { return isRenderingVectorGraphics_; }
    void setIsRenderingVectorGraphics(bool on) { isRenderingVectorGraphics_ = on; }
    bool isEPS() const { return isEPS_; }
    void setIsEPS(bool on) { isEPS_ = on; }
    bool ignoreVisibility() const { return ignoreVisibility_; }
    void setIgnoreVisibility(bool on) { ignoreVisibility_ = on; }
    bool ignorePrintableSetting() const { return ignorePrintable_; }
    void setIgnorePrintableSetting(bool on) { ignorePrintable_ = on; }
    bool useChitImages() const { return useChitImages_; }
    void setUseChitImages(bool on) { useChitImages_ = on; }
    bool useDownscaledImages() const { return useDownscaledImages_; }
    void setUseDownscaledImages(bool on) { useDownscaledImages_ = on; }
    bool useOldGradients() const { return useOldGradients_; }
    void setUseOldGradients(bool on) { useOldGradients_ = on; }
    double thinnestPossibleLine() const { return thinnest_; }
    void setThinnestPossibleLine(double width) { thinnest_ = width; }
    // Device pixels per point; the scale of the drawing properties.
    double backingScale() const { return backingScale_; }
    void setBackingScale(double scale) { backingScale_ = scale; }
    // Pixels per point while exporting; 0: the view's own.
    double exportScale() const { return exportScale_; }
    void setExportScale(double scale) { exportScale_ = scale; }
    // The export scale while exporting with one, else the view's points per
    // point of its window's base coordinates.
    double pixelsPerPoint() const;

    // What the graphics are told as they draw.
    virtual ZDDrawingViewProperties drawingProperties() const;
    // Whether the graphics of a layer (none: graphics on no layer) are drawn.
    bool drawsGraphicsOfLayer(const ZDLayer* layer) const;

    bool isFlipped() const override { return true; }
    bool isOpaque() const override { return true; }
    void drawRect(const draw::Rect& rect, draw::Context& context) override;

protected:
    // The type-2 shadows, then the graphics, of an index range of a front-first list, back first.
    void drawShadows(const std::vector<std::shared_ptr<Graphic>>& graphics, const draw::Rect& rect, std::size_t location,
                     std::size_t length, draw::Context& context, const ZDDrawingViewProperties& properties) const;
    void drawGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics, const draw::Rect& rect, std::size_t location,
                      std::size_t length, draw::Context& context, const ZDDrawingViewProperties& properties) const;
    // One graphic: its type-1 shadow, then the graphic.
    void drawGraphicWithAdornments(const Graphic& graphic, draw::Context& context,
                                   const ZDDrawingViewProperties& properties) const;

private:
    std::vector<std::shared_ptr<Graphic>> graphics_;
    std::shared_ptr<Graphic> backgroundGraphic_;
    std::optional<draw::Color> backgroundColor_;
    std::shared_ptr<Graphic> clippingGraphic_;
    ZDModel* displayModel_ = nullptr;
    std::optional<GridInfo> grid_;
    mutable std::mutex rulerOriginLock_;  // the origin is read and written from any thread
    draw::Point rulerOrigin_{0, 0};
    bool drawBackground_ = false;
    bool fillVoidSpaceWithWhite_ = false;
    bool isPrinting_ = false;
    bool isExporting_ = false;
    bool isRenderingVectorGraphics_ = false;
    bool isEPS_ = false;
    bool ignoreVisibility_ = false;
    bool ignorePrintable_ = false;
    bool useChitImages_ = false;
    bool useDownscaledImages_ = false;
    bool useOldGradients_ = false;
    double thinnest_ = 0;
    double backingScale_ = 1.0;
    double exportScale_ = 0;
};
