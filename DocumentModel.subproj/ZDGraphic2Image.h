#pragma once
// ZDGraphic2Image: renders graphics of one canvas to a bitmap image or to
// image-file data of an export type code (0-4 the bitmaps PNG, JPEG, GIF,
// BMP, TIFF; 8 PDF; 9 EPS; 11 SVG; every other code gives nothing). Make one
// renderer for one canvas and one list of graphics (in the canvas's order,
// frontmost first), set what is to be drawn, and ask for one result: asking
// changes the renderer (an export sets its scale and background), so a
// second picture needs a new renderer.
//
// Threads: the renderer reads the live graphics only in takeSnapshot(), on
// the thread that owns the document; every picture after that draws the
// snapshot, so it may be asked for on a worker while the document changes.
// A picture asked for without a snapshot takes one first.

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "DocumentModel.subproj/ExportImageSpecifier.h"
#include "DravelShapes/ZDModel.h"
#include "draw/BezierPath.h"
#include "draw/Color.h"
#include "draw/Geometry.h"
#include "draw/Image.h"
#include "foundation/Value.h"

class Graphic;
class RenderingView;
class ZDExportSettings;
class ZDPDFFixup;
class ZDSharedLayerTemporaryDisplay;
class ZDRenderSnapshot;

namespace draw {
class BitmapTarget;
class Context;
}

// What a picture drawn in bands of rows must draw around each band so that
// the band's rows are those of the picture drawn whole: the rows from which
// a shadow falls into it (a transparency layer's shadow is made from the
// layer's pixels, which a band holds only within its rows), and the rows a
// fill that filters what lies beneath it reads around the rows it changes
// (a blur's spread, a pixelation's square, a magnifier's distance to its
// centre); fills whose reaches overlap read what the others changed, so
// their reaches add up.
class ZDBandReach {
public:
    // Of the graphics (groups' members included).
    static ZDBandReach ofGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics);
    void note(const Graphic& graphic);
    // The rows drawn above and below a band at scale device pixels per
    // point, in a picture of height rows.
    int marginRows(double scale, int height) const;

private:
    // The farthest a shadow falls from what casts it (points).
    double shadowReach_ = 0;
    // A fill that filters what lies beneath it: the rows of the canvas its
    // area may cover (points), its filter and the filter's amount.
    struct Filter {
        double top, bottom;
        int mode;
        double amount;
    };
    std::vector<Filter> filters_;
};

class ZDGraphic2Image {
public:
    // Frames drawn around a bitmap: none, one solid, one dashed, two solid
    // and two dashed rectangles 2 pixels apart.
    enum BorderType : int { NoBorder = 0, SolidBorder = 1, DashedBorder = 2, DoubleSolidBorder = 3, DoubleDashedBorder = 4 };

    // model is not owned and may be null. For export the bounds start empty
    // (the caller sets the area); otherwise they are the graphics' drawing
    // bounds rounded out to whole points.
    ZDGraphic2Image(std::vector<std::shared_ptr<Graphic>> graphics, ZDModel* model, bool forExport = false);
    ~ZDGraphic2Image();
    ZDGraphic2Image(const ZDGraphic2Image&) = delete;
    ZDGraphic2Image& operator=(const ZDGraphic2Image&) = delete;

    bool isForExport() const { return forExport_; }
    void setBackgroundGraphic(std::shared_ptr<Graphic> graphic) { background_ = std::move(graphic); }
    // Whether any background (the export's white, the background graphic or colour) is painted.
    bool drawBackground() const { return drawBackground_; }
    void setDrawBackground(bool on) { drawBackground_ = on; }
    // The fill behind the graphics when no background graphic is set (the canvas's colour unless set).
    void setBackgroundColor(std::optional<draw::Color> color) { backgroundColor_ = std::move(color); }
    // Output points per canvas point.
    double scale() const { return scale_; }
    void setScale(double scale) { scale_ = scale > 0 ? scale : 1.0; }
    // Device pixels per output point (any whole or fractional factor above 0).
    double backingScale() const { return backingScale_; }
    void setBackingScale(double scale) { backingScale_ = scale > 0 ? scale : 1.0; }
    // The area drawn, in canvas points.
    const draw::Rect& bounds() const { return bounds_; }
    void setBounds(const draw::Rect& bounds) { bounds_ = bounds; }
    // The grid drawn with the graphics (none unless set).
    void setGrid(std::optional<GridInfo> grid) { grid_ = std::move(grid); }
    void setRulerOrigin(draw::Point origin) { rulerOrigin_ = origin; }
    // The narrowest stroke drawn, in output points (0: strokes as they are).
    void setThinnestPossibleLine(double width) { thinnest_ = width; }
    // Drawing is clipped to this graphic's outline.
    void setClippingGraphic(std::shared_ptr<Graphic> graphic) { clipping_ = std::move(graphic); }
    int borderType() const { return border_; }
    void setBorderType(int type) { border_ = type; }
    bool shouldDefuzz() const { return defuzz_; }
    void setShouldDefuzz(bool on) { defuzz_ = on; }
    // Layers that are hidden are drawn too (never for print or export).
    void setIgnoreVisibility(bool on) { ignoreVisibility_ = on; }
    // Layers not set to print are drawn too.
    bool ignorePrintableSetting() const { return ignorePrintable_; }
    void setIgnorePrintableSetting(bool on) { ignorePrintable_ = on; }
    // A selection the user gave is drawn whole, whatever its layers.
    void setDrawsGivenGraphicsWhole(bool on) { givenWhole_ = on; }
    // The export settings the data follow (the canvas's document's unless set).
    void setExportSettings(std::shared_ptr<const ZDExportSettings> settings) { settings_ = std::move(settings); }

    // Main thread (the document's): reads the graphics into a snapshot,
    // with the links and notes of the graphics a PDF's fix-up adds (a
    // renderer drawing live graphics only takes its clipping path and those).
    void takeSnapshot();
    // Draws the graphics themselves rather than a snapshot of them: for
    // pictures made and used at once on the graphics' own thread (style
    // chits, an export drawn where it was asked for), where copying the
    // graphics would cost more than drawing them. The pixels are the same.
    bool drawsLiveGraphics() const { return live_; }
    void setDrawsLiveGraphics(bool on) { live_ = on; }
    // Asked between the bands of a picture drawn in bands: true gives it up.
    void setCancellationCheck(std::function<bool()> check) { cancelled_ = std::move(check); }
    // The rows of each band a PNG is drawn in (0: as many as make about 4
    // million pixels, for a PNG of more than 20,000 graphics or of more
    // than 16 million pixels; a picture of no more rows is drawn whole).
    void setPNGBandRows(int rows) { pngBandRows_ = std::max(0, rows); }

    // The pixel size of a bitmap of the bounds at backing scale x scale:
    // floor of each side, at least 1; none for empty or not-a-number bounds.
    std::optional<std::pair<int, int>> pixelSize() const;
    // The whole pixels of a side: its floor, except that a side a rounding
    // error short of a whole number (612 points at 300/72 pixels per point)
    // is that number.
    static double wholePixels(double side);
    // A bitmap image of the graphics within the bounds; its point size is its
    // pixel size. Null (logging why) when it cannot be made.
    draw::Image::Ptr image();
    // An image for a screen of the device pixel ratio (rounded up to a whole
    // factor), its point size the pixel size divided by that factor.
    draw::Image::Ptr screenImage(double devicePixelRatio);

    // The data of the export type at the scale; none when it cannot be made.
    std::optional<fnd::Bytes> dataRepresentationOfType(int exportType, double scale);
    std::optional<fnd::Bytes> dataRepresentationOfType(int exportType) { return dataRepresentationOfType(exportType, 1.0); }
    // Replaces graphics, bounds and background graphic, marks the renderer
    // for export and answers the data at scale 1.
    std::optional<fnd::Bytes> dataRepresentationOfType(int exportType,
                                                       std::vector<std::shared_ptr<Graphic>> graphics,
                                                       const draw::Rect& bounds,
                                                       std::shared_ptr<Graphic> backgroundGraphic);

    // A renderer for export of one picture of an export: the specifier's
    // graphics (all of the canvas when none) over its clipping bounds (the
    // canvas rectangle when zero; grown by the border space the settings
    // ask for), clipped to its graphic, at its scale, with the canvas's
    // background graphic and ruler origin and the settings' layer choice.
    static std::unique_ptr<ZDGraphic2Image> rendererForSpecifier(const ExportImageSpecifier& specifier,
                                                                 std::shared_ptr<const ZDExportSettings> settings);
    // The export's set-up of the renderer for the type at the scale (what
    // dataRepresentationOfType does before it draws): the scale, and the
    // background the type and the settings ask for.
    void prepareForExport(int exportType, double scale);
    // The page size of a vector picture (bounds times scale), and the
    // drawing of it into a context whose origin is the page's top left.
    draw::Size outputSize() const { return {bounds_.size.width * scale_, bounds_.size.height * scale_}; }
    void drawPage(draw::Context& context);

    // Hands the renderer's settings to a rendering view: its bounds (the
    // renderer's area), images and gradients, background, grid and ruler
    // origin, layer choice, export scale and clipping graphic.
    void configureRenderingView(RenderingView& view) const;
    // The view that draws a PDF or EPS page on the main thread: the clipping
    // graphic's frame size when one is set, else the bounds' size, times the
    // scale; configured as above.
    std::unique_ptr<RenderingView> pdfRenderingView() const;

    // EPS pieces, public for their tests. The header rewrite of cairo's EPS
    // text for an area of width x height points; the font clean-up; the grey
    // preview of a bitmap as uncompressed TIFF; the DOS EPS binary file.
    static std::string rewriteEPSHeader(std::string eps, double width, double height);
    static std::string stripFontSubsetPrefixes(std::string eps);
    static std::optional<fnd::Bytes> previewTIFF(const draw::BitmapView& bitmap);
    static fnd::Bytes addDOSPreviewToEPS(const fnd::Bytes& eps, const fnd::Bytes* wmf, const fnd::Bytes* tiff);

private:
    // ofGraphics false: the clipping path and the fix-up alone.
    void takeSnapshot(bool ofGraphics);
    // Main thread, with the snapshot: the links and notes of the graphics
    // the PDF's fix-up adds.
    void takeFixup();
    // The graphics drawn into a bitmap of the pixel size (none, logging why).
    std::unique_ptr<draw::BitmapTarget> drawnBitmap();
    std::shared_ptr<const ZDExportSettings> exportSettings() const;
    bool layerIsDrawn(const Graphic& g) const;
    // Draws background, grid and graphics with the bounds' origin at the
    // context's origin (canvas units, y down).
    void drawContent(draw::Context& context, double pixelsPerPoint, bool whiteFirst) const;
    void drawBorder(draw::Context& context, int width, int height) const;
    std::optional<fnd::Bytes> bitmapData(int exportType);
    // A PNG drawn in bands of rows, each handed to the encoder once drawn.
    std::optional<fnd::Bytes> pngInBands(int width, int height, int rows, double ppp);
    std::optional<fnd::Bytes> pdfData();
    // A vector page: through the rendering view on the main thread, from the
    // snapshot on a worker (an export's queue may not wait for the main thread).
    void drawVectorPage(draw::Context& context, bool eps);
    std::optional<fnd::Bytes> epsData();
    std::optional<fnd::Bytes> svgData();

    std::vector<std::shared_ptr<Graphic>> graphics_;
    ZDModel* model_;
    bool forExport_;
    std::shared_ptr<Graphic> background_;
    bool drawBackground_ = true;
    std::optional<draw::Color> backgroundColor_;
    double scale_ = 1.0;
    double backingScale_ = 1.0;
    draw::Rect bounds_;
    std::optional<GridInfo> grid_;
    draw::Point rulerOrigin_;
    double thinnest_ = 0;
    std::shared_ptr<Graphic> clipping_;
    int border_ = NoBorder;
    bool defuzz_ = true;
    bool ignoreVisibility_ = false;
    bool ignorePrintable_ = false;
    bool givenWhole_ = false;
    bool live_ = false;
    bool livePrepared_ = false;
    // A vector page (PDF, EPS) drawn from the snapshot is being drawn.
    bool vector_ = false;
    bool eps_ = false;
    std::function<bool()> cancelled_;
    int pngBandRows_ = 0;
    // Of the graphics drawn, as taken with the snapshot: the rows a band
    // is drawn with around it.
    ZDBandReach bandReach_;
    std::shared_ptr<const ZDExportSettings> settings_;

    // What the snapshot holds.
    std::shared_ptr<const ZDRenderSnapshot> snapshot_;
    // The snapshot builds each graphic as it draws it.
    bool streamed_ = false;
    std::shared_ptr<const ZDRenderSnapshot> backgroundSnapshot_;
    std::optional<draw::BezierPath> clipPath_;
    std::unique_ptr<ZDPDFFixup> fixup_;
    // The fix-up is restricted to the renderer's graphics.
    bool fixupRestricted_ = false;
    // The canvas's shared layers shown as its own while the renderer lives.
    std::unique_ptr<ZDSharedLayerTemporaryDisplay> temporaryDisplay_;
};
