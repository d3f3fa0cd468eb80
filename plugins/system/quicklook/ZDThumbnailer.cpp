/*
 * Renders canvases off screen, to PNG bytes or to a PDF file. For a thumbnail, the first canvas's
 * size gives a scale, and ZDCanvasPNG draws at that scale into a white bitmap and encodes it. The
 * preview instead opens one PDF target and gives each canvas a page. Both paths draw through
 * drawCanvas, and both return an error when the document has no canvas.
 */
#include "ZDThumbnailer.h"

#include <algorithm>
#include <cmath>

#include "DravelShapes/DocumentReader.h"
#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDModelDrawing.h"
#include "DravelShapes/ZDPortfolio.h"
#include "draw/Context.h"
#include "draw/ImageEncoders.h"
#include "draw/Targets.h"

namespace {

ZDDrawingViewProperties previewProperties(double pixelsPerPoint) {
    ZDDrawingViewProperties p;
    p.isScreen = false;
    p.pixelsPerPoint = pixelsPerPoint;
    return p;
}

void drawCanvas(const ZDModel& canvas, draw::Context& ctx, double pixelsPerPoint) {
    const draw::Rect r = canvas.finiteCanvasRect();
    ctx.saveGState();
    // The canvas rectangle need not start at zero: an origin of (-50, 20) is shifted by (50, -20)
    // to land on the target's corner.
    ctx.translate(-r.origin.x, -r.origin.y);
    drawModel(canvas, ctx, previewProperties(pixelsPerPoint));
    ctx.restoreGState();
}

}  // namespace

double ZDThumbnailScale(double width, double height, int size) {
    // An 800 x 400 canvas at size 256 gives 256 / 800 = 0.32, hence 256 x 128 pixels. The floor of
    // 1 prevents a division by zero.
    const double longest = std::max({width, height, 1.0});
    return double(std::max(size, 1)) / longest;
}

fnd::Result<fnd::Bytes> ZDCanvasPNG(const ZDModel& canvas, double scale) {
    const draw::Rect r = canvas.finiteCanvasRect();
    // A very thin canvas can round to no pixels at all: 1 point at 0.256 gives 0, which is raised
    // to 1.
    const int pw = std::max(1, int(std::lround(r.size.width * scale)));
    const int ph = std::max(1, int(std::lround(r.size.height * scale)));
    draw::BitmapOptions options;
    options.flipped = true;  // canvas coordinates: y down
    options.background = draw::Color::whiteColor();
    auto target = draw::BitmapTarget::createWithPixels(pw, ph, options);
    if (!target.ok()) return target.error();
    draw::Context& ctx = target.value()->context();
    // Scaling comes before drawCanvas's translation, which is therefore in canvas units.
    ctx.scale(scale, scale);
    drawCanvas(canvas, ctx, scale);
    return draw::encodePNG(target.value()->pixels());
}

fnd::Result<fnd::Bytes> ZDThumbnailPNG(const DocumentReader& document, int size) {
    const auto& models = document.portfolio()->models();
    if (models.empty()) return fnd::Error("DravelErrorDomain", 1, "the document has no canvas");
    const ZDModel& first = *models.front();
    const draw::Rect r = first.finiteCanvasRect();
    return ZDCanvasPNG(first, ZDThumbnailScale(r.size.width, r.size.height, size));
}

fnd::Status ZDWritePreviewPDF(const DocumentReader& document, const std::string& path) {
    const auto& models = document.portfolio()->models();
    if (models.empty()) return fnd::Error("DravelErrorDomain", 1, "the document has no canvas");
    draw::PDFDocumentInfo info;
    info.creator = "ZorvDravel";
    auto pdf = draw::PDFTarget::create(draw::OutputDestination::file(path), info, true);
    if (!pdf.ok()) return pdf.error();
    for (const auto& canvas : models) {
        draw::Context& ctx = pdf.value()->beginPage(canvas->finiteCanvasRect().size);
        drawCanvas(*canvas, ctx, 1);
        pdf.value()->endPage();
    }
    return pdf.value()->finish();
}
