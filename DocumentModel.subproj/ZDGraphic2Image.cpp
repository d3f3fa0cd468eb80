#include "DocumentModel.subproj/ZDGraphic2Image.h"

#include "DravelShapes/ZDTemporaryDisplay.h"

#include <cmath>
#include <cstring>

#include "DocumentModel.subproj/RenderingView.h"
#include "DocumentModel.subproj/ZDBandedBitmap.h"
#include "DocumentModel.subproj/ZDPDFFixup.h"
#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/GridDrawing.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDRenderSnapshot.h"
#include "foundation/MainThreadCalls.h"
#include "ZorvBase/ZBAssertions.h"
#include "draw/Context.h"
#include "draw/ImageEncoders.h"
#include "draw/Targets.h"
#include "foundation/Log.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"

namespace {

// The user's JPEG quality (0..1); unset keeps the encoder's default.
std::optional<double> jpegQuality() {
    // The object is looked up first because a plain double cannot tell an unset key from a stored
    // 0. A stored 1.5 is cut to 1.
    fnd::Value v = fnd::UserDefaults::standardUserDefaults().objectForKey("JPEGCompression");
    if (v.isNull()) return std::nullopt;
    const double q = fnd::UserDefaults::standardUserDefaults().doubleForKey("JPEGCompression");
    return std::clamp(q, 0.0, 1.0);
}

// The bitmap choices of the user defaults: PNG written interlaced, GIF
// colours dithered into the palette.
bool interlacePNG() { return fnd::UserDefaults::standardUserDefaults().boolForKey("InterlacePNG"); }
bool ditherGIF() { return fnd::UserDefaults::standardUserDefaults().boolForKey("DitherGIFS"); }

// The EPS preview the user asks for: 1 a DOS binary file with a TIFF preview.
int epsPreview() {
    // The default may be stored as a name or as a number. A string other than the three names
    // counts as 0, no preview; epsData acts only on 1.
    fnd::Value v = fnd::UserDefaults::standardUserDefaults().objectForKey("EPSPreview");
    if (v.isString()) {
        const std::string s = v.stringValue();
        return s == "DOS_TIFF" ? 1 : s == "DOS_WMF" ? 2 : s == "EPSI" ? 3 : 0;
    }
    return v.isNull() ? 0 : static_cast<int>(fnd::UserDefaults::standardUserDefaults().integerForKey("EPSPreview"));
}

// The number of graphics above which an export's snapshot keeps nothing
// built: twice the canvas of ten thousand graphics whose built set (the
// graphics, their layouts and outlines, about four times the model) is
// kept for take-over.
constexpr std::size_t StreamedExportAbove = 20000;

// The pixels of a band a PNG of a streamed snapshot is drawn in (16 MB:
// the graphics a band's edge cuts, drawn in both bands, are about 1 % more
// at 100,000 graphics of 1920 x 10800 points; bands of 8 MB 3 %), and the
// most pixels of a PNG of another snapshot drawn whole (64 MB).
constexpr int PNGBandPixels = 1 << 22;
constexpr std::int64_t WholePNGPixels = std::int64_t(1) << 24;

}  // namespace

ZDBandReach ZDBandReach::ofGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    ZDBandReach reach;
    for (const auto& g : graphics)
        if (g) reach.note(*g);
    return reach;
}

void ZDBandReach::note(const Graphic& g) {
    if (auto shadow = g.shadowStyle(); shadow && shadow->draws() && shadow->shadowType() != 0) {
        const draw::Point v = shadow->shadowVector();
        shadowReach_ = std::max(shadowReach_, std::hypot(v.x, v.y) + 1.5 * std::max(0.0, shadow->fuzziness()));
    }
    if (auto fill = g.fillStyle(); fill && fill->filterMode() != FillStyleElement::FilterNone) {
        // The filter reads the box of its outline as drawn (turned with the
        // graphic): within half the diagonal of the graphic's box around its
        // middle, and within its drawing bounds.
        const draw::Rect drawn = g.drawingBounds(), box = g.bounds();
        const double half = std::max(std::hypot(box.size.width, box.size.height),
                                     std::hypot(drawn.size.width, drawn.size.height)) / 2;
        const double amount = fill->filterMode() == FillStyleElement::FilterBlur       ? fill->blurRadius()
                              : fill->filterMode() == FillStyleElement::FilterPixelate ? fill->pixelateWidth()
                                                                                       : fill->magnificationLevel();
        if (std::isfinite(half) && std::isfinite(amount))
            filters_.push_back({std::min(drawn.minY(), drawn.midY() - half), std::max(drawn.maxY(), drawn.midY() + half),
                                fill->filterMode(), amount});
    }
    if (g.isGroup())
        for (const auto& inside : static_cast<const Group&>(g).graphics())
            if (inside) note(*inside);
}

// A shadow's offset and blur in device rows at scale, the farthest reach of
// the filtering fills whose areas and reaches overlap, added up, and a few
// rows more, at most the picture's.
int ZDBandReach::marginRows(double scale, int height) const {
    // Each filter's rows and its reach beyond them, in device rows.
    struct Span {
        double from, to, reach;
    };
    std::vector<Span> spans;
    spans.reserve(filters_.size());
    for (const Filter& f : filters_) {
        double reach = 0;
        switch (f.mode) {
        // The blur's padding of the pixels it reads (three times its sigma, half the radius, and 2).
        case FillStyleElement::FilterBlur: reach = std::ceil(1.5 * std::max(0.0, f.amount) * scale) + 3; break;
        // The squares line up with the area's box: one reaches a square's side past a row.
        case FillStyleElement::FilterPixelate: reach = std::ceil(std::max(0.0, f.amount) * scale) + 2; break;
        // A magnified row shows one between it and the centre, nearer the
        // centre by the magnification: at most half the area's height from
        // the centre, moved by all but its magnified part.
        default:
            reach = f.amount > 1 ? std::ceil((f.bottom - f.top) / 2 * scale * (1 - 1 / f.amount)) + 2 : 0;
            break;
        }
        spans.push_back({f.top * scale - reach, f.bottom * scale + reach, reach});
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.from < b.from; });
    double farthest = 0;
    for (std::size_t i = 0; i < spans.size();) {
        double to = spans[i].to, sum = 0;
        std::size_t j = i;
        for (; j < spans.size() && spans[j].from <= to; ++j) {
            to = std::max(to, spans[j].to);
            sum += spans[j].reach;
        }
        farthest = std::max(farthest, sum);
        i = j;
    }
    return static_cast<int>(std::ceil(std::min(shadowReach_ * scale + farthest, double(height)))) + 4;
}

// For display the area is worked out from the graphics at once; for export it is left to be set
// before rendering. The model is used later through a plain pointer, so it must outlive the
// renderer.
ZDGraphic2Image::ZDGraphic2Image(std::vector<std::shared_ptr<Graphic>> graphics, ZDModel* model, bool forExport)
    : graphics_(std::move(graphics)), model_(model), forExport_(forExport) {
    if (model_) backgroundColor_ = model_->backgroundColor();
    if (!forExport_) bounds_ = ZDModel::integralDrawingBoundsForGraphics(graphics_);
}

ZDGraphic2Image::~ZDGraphic2Image() = default;

// Settings given to this renderer win over the portfolio's, and a shared default set stands in
// when neither exists, so the result is never null.
std::shared_ptr<const ZDExportSettings> ZDGraphic2Image::exportSettings() const {
    if (settings_) return settings_;
    if (model_ && model_->portfolio() && model_->portfolio()->exportSettings()) return model_->portfolio()->exportSettings();
    static const auto defaults = std::make_shared<const ZDExportSettings>();
    return defaults;
}

bool ZDGraphic2Image::layerIsDrawn(const Graphic& g) const {
    const ZDLayer* layer = g.layer();
    if (!layer || givenWhole_) return true;
    // Hidden and artboard layers never print or export.
    if (!layer->isVisible() || layer->isArtboardLayer()) return false;
    return layer->isPrintable() || ignorePrintable_;
}

namespace {
// The graphics belong to the main thread: a renderer on a worker has the
// main thread take their picture and waits for it.
void takeSnapshotOnTheMainThread(ZDGraphic2Image& renderer) {
    if (fnd::RunLoop::isMainThread()) renderer.takeSnapshot();
    else fnd::callOnMainThreadAndWait([&renderer] { renderer.takeSnapshot(); });
}
}  // namespace

void ZDGraphic2Image::takeSnapshot() { takeSnapshot(!live_); }

void ZDGraphic2Image::takeSnapshot(bool ofGraphics) {
    snapshot_.reset();
    backgroundSnapshot_.reset();
    // A renderer that draws the graphics themselves takes no picture of them.
    if (ofGraphics) {
        // Back to front: the list is frontmost first.
        std::vector<std::shared_ptr<Graphic>> order;
        for (auto it = graphics_.rbegin(); it != graphics_.rend(); ++it)
            if (*it && layerIsDrawn(**it)) order.push_back(*it);
        // An export of many graphics builds them as it draws them and lets
        // them go, so that its memory follows the picture; one of fewer
        // keeps its built graphics for the next export to take over warm.
        streamed_ = forExport_ && order.size() > StreamedExportAbove;
        snapshot_ = streamed_ ? ZDRenderSnapshot::snapshotOfGraphicsForExport(order)
                              : ZDRenderSnapshot::snapshotOfGraphics(order);
        if (background_) backgroundSnapshot_ = ZDRenderSnapshot::snapshotOfGraphics({background_});
    }
    bandReach_ = ZDBandReach();
    for (const auto& g : graphics_)
        if (g && layerIsDrawn(*g)) bandReach_.note(*g);
    if (background_) bandReach_.note(*background_);
    clipPath_.reset();
    if (clipping_) clipPath_ = clipping_->solidPath();
    // The links and notes a PDF's fix-up adds are those of the graphics
    // as pictured now, whatever is asked for later.
    takeFixup();
}

void ZDGraphic2Image::takeFixup() {
    fixup_.reset();
    fixupRestricted_ = false;
    if (!model_) return;
    // Only the graphics with links or notes are copied (few of a canvas);
    // the renderer's own list, which the fix-up is restricted to, is set
    // when a PDF is made.
    fixup_ = std::make_unique<ZDPDFFixup>(fnd::Bytes{}, std::vector<const ZDModel*>{model_});
    fixup_->setExportNotes(exportSettings()->exportNotes());
    if (auto meta = ZDPDFFixup::metadataFor(model_->portfolio())) fixup_->setMetadata(*meta);
}

double ZDGraphic2Image::wholePixels(double side) {
    const double whole = std::round(side);
    // Resolutions and scales may have been kept in single precision: within
    // a few of its steps of a whole number a side is that number.
    if (std::abs(side - whole) <= 1e-6 * std::max(1.0, std::abs(side))) return whole;
    return std::floor(side);
}

std::optional<std::pair<int, int>> ZDGraphic2Image::pixelSize() const {
    const double w = bounds_.size.width, h = bounds_.size.height;
    if (!(w > 0) || !(h > 0) || std::isnan(bounds_.origin.x) || std::isnan(bounds_.origin.y)) return std::nullopt;
    const double s = backingScale_ * scale_;
    const double pw = wholePixels(s * w), ph = wholePixels(s * h);
    if (!std::isfinite(pw) || !std::isfinite(ph) || pw > 1e9 || ph > 1e9) return std::nullopt;
    return std::make_pair(std::max(1, static_cast<int>(pw)), std::max(1, static_cast<int>(ph)));
}

void ZDGraphic2Image::drawContent(draw::Context& context, double pixelsPerPoint, bool whiteFirst) const {
    context.saveGState();
    context.translate(-bounds_.origin.x, -bounds_.origin.y);
    ZDDrawingViewProperties properties;
    properties.isScreen = false;
    properties.isPrinting = forExport_;
    properties.pixelsPerPoint = pixelsPerPoint;
    properties.backingScale = backingScale_;
    properties.defuzz = defuzz_ && !forExport_;
    properties.thinnestPossibleLine = thinnest_;
    properties.isExporting = forExport_;
    properties.toCache = true;
    properties.drawBackground = drawBackground_;
    // Shadows are left out of small pictures.
    properties.drawShadows = scale_ >= 0.25;
    properties.isRenderingVectorGraphics = properties.isRenderingPDF = vector_;
    properties.isEPS = vector_ && eps_;
    if (drawBackground_) {
        if (whiteFirst) context.fillRect(bounds_, draw::Color::calibratedRGB(1, 1, 1, 1));
        if (!background_ && backgroundColor_) context.fillRect(bounds_, *backgroundColor_);
    }
    if (drawBackground_ && backgroundSnapshot_) {
        backgroundSnapshot_->draw(context, properties, bounds_);
    } else if (drawBackground_ && live_ && background_ && draw::intersectsRect(background_->drawingBounds(), bounds_)) {
        // As its snapshot draws it: its level-2 shadow first.
        if (properties.drawShadows) background_->drawShadowAtLevel(context, properties, 2);
        background_->drawWithViewSettings(context, properties);
    }
    if (clipPath_) context.clip(*clipPath_);
    auto grid = [&](bool front) {
        if (!grid_ || !grid_->showsGrid || grid_->gridAbove != front || !model_) return;
        // Lines closer than 4 device pixels are left out of bitmaps; vector
        // pages show them all, as the rendering view draws them.
        const double p = 1.0 / std::max(1e-9, pixelsPerPoint);
        const double least = vector_ ? 0 : 4;
        if (grid_->gridSpacing / p < least) return;
        ZDGridSettings settings;
        settings.gridSpacing = grid_->gridSpacing;
        settings.majorEvery = grid_->majorGridSpacing;
        settings.drawMajorGrid = grid_->drawMajorGrid && grid_->majorGridSpacing > 0 &&
                                 grid_->majorGridSpacing * grid_->gridSpacing / p >= least;
        settings.gridColor = grid_->gridColor;
        settings.majorGridColor = grid_->majorGridColor;
        settings.origin = rulerOrigin_;
        settings.pixelsPerPoint = pixelsPerPoint;
        settings.lineWidth = std::min(1.0, p);
        DrawGridWithSettingsInRect(context, settings, bounds_);
    };
    grid(false);
    if (live_) {
        const draw::Rect area = draw::intersectionRect(bounds_, draw::insetRect(context.clipBoundingBox(), -1, -1));
        auto drawn = [&](const std::shared_ptr<Graphic>& g) {
            return g && layerIsDrawn(*g) && draw::intersectsRect(g->drawingBounds(), area);
        };
        // Level-2 shadows lie beneath all the graphics.
        if (properties.drawShadows)
            for (auto it = graphics_.rbegin(); it != graphics_.rend(); ++it)
                if (drawn(*it)) (*it)->drawShadowAtLevel(context, properties, 2);
        for (auto it = graphics_.rbegin(); it != graphics_.rend(); ++it)
            if (drawn(*it)) (*it)->drawWithViewSettings(context, properties);
    } else if (snapshot_) {
        // A band draws the graphics that reach its rows alone (cairo clips
        // the others' pixels away in any case); a streamed snapshot builds
        // only those.
        const draw::Rect band = draw::insetRect(context.clipBoundingBox(), -1, -1);
        snapshot_->draw(context, properties, draw::intersectionRect(bounds_, band));
    }
    grid(true);
    context.restoreGState();
}

void ZDGraphic2Image::drawBorder(draw::Context& context, int width, int height) const {
    if (border_ == NoBorder) return;
    context.saveGState();
    // Raw pixels, y up from the bottom left.
    context.setTransform(draw::AffineTransform());
    const double s = backingScale_ * scale_;
    // Cancels the scale from points to pixels, so one unit below is one pixel whatever the scale.
    context.scale(1.0 / s, 1.0 / s);
    context.translate(0, height);
    context.scale(1, -1);
    context.setLineWidth(1.0);
    context.setStrokeColor(draw::Color::calibratedRGB(0.5, 0.5, 0.5, 1));
    if (border_ == DashedBorder || border_ == DoubleDashedBorder) context.setLineDash({2, 3}, 0);
    // The half-pixel inset centres a line one pixel wide on the outermost pixels: for a width of
    // 100 it runs from 0.5 to 99.5.
    const draw::Rect r{0.5, 0.5, width - 1.0, height - 1.0};
    if (border_ == DoubleSolidBorder || border_ == DoubleDashedBorder) {
        // Two frames set off by 2 pixels, both inside the picture. At width 100 the first spans
        // 0.5 to 97.5 and the second 2.5 to 99.5; y is up, so the first sits higher and to the
        // left.
        context.strokeRect({r.origin.x, r.origin.y + 2, r.size.width - 2, r.size.height - 2});
        context.strokeRect({r.origin.x + 2, r.origin.y, r.size.width - 2, r.size.height - 2});
    } else {
        context.strokeRect(r);
    }
    context.restoreGState();
}

std::unique_ptr<draw::BitmapTarget> ZDGraphic2Image::drawnBitmap() {
    auto size = pixelSize();
    if (!size) return nullptr;
    if (!snapshot_ && !live_) takeSnapshotOnTheMainThread(*this);
    const double s = backingScale_ * scale_;
    draw::BitmapOptions options;
    options.scale = s;
    options.flipped = true;
    auto bitmap = draw::BitmapTarget::createWithPixels(size->first, size->second, options);
    if (!bitmap) {
        fnd::logf("Could not create bitmap context for image sized %d x %d", size->first, size->second);
        return nullptr;
    }
    drawContent((*bitmap)->context(), s, forExport_);
    drawBorder((*bitmap)->context(), size->first, size->second);
    return std::move(*bitmap);
}

draw::Image::Ptr ZDGraphic2Image::image() {
    auto bitmap = drawnBitmap();
    if (!bitmap) return nullptr;
    // The view refers to the bitmap's pixels, so the bitmap must stay alive until the image is
    // made. At backing scale 2 the resolution is set to 144 dpi, so 200 pixels measure 100 points.
    draw::BitmapView pixels = bitmap->pixels();
    // The point size is the pixel size at the backing scale.
    pixels.dpiX = pixels.dpiY = 72.0 * backingScale_;
    auto made = draw::Image::fromBitmap(pixels);
    if (!made) {
        fnd::logf("Unable to create an image %d by %d pixels", pixels.width, pixels.height);
        return nullptr;
    }
    return *made;
}

draw::Image::Ptr ZDGraphic2Image::screenImage(double devicePixelRatio) {
    // Rounds up to a whole scale of at least 1: a ratio of 1.5 gives 2. The small subtraction
    // keeps a ratio a hair over 2 from becoming 3. The new backing scale stays set afterwards.
    setBackingScale(std::max(1.0, std::ceil(devicePixelRatio - 1e-9)));
    return image();
}

std::optional<fnd::Bytes> ZDGraphic2Image::dataRepresentationOfType(int exportType,
                                                                    std::vector<std::shared_ptr<Graphic>> graphics,
                                                                    const draw::Rect& bounds,
                                                                    std::shared_ptr<Graphic> backgroundGraphic) {
    graphics_ = std::move(graphics);
    bounds_ = bounds;
    background_ = std::move(backgroundGraphic);
    forExport_ = true;
    snapshot_.reset();
    backgroundSnapshot_.reset();
    livePrepared_ = false;
    return dataRepresentationOfType(exportType, 1.0);
}

std::optional<fnd::Bytes> ZDGraphic2Image::dataRepresentationOfType(int exportType, double scale) {
    if (exportType < ExportTypePNG || exportType > ExportTypeSVG || exportType == ExportTypePSD ||
        exportType == ExportTypeTessary || exportType == ExportTypeDravel || exportType == ExportTypeHTML) {
        NOTREACHED();
        return std::nullopt;
    }
    prepareForExport(exportType, scale);
    if (!pixelSize()) return std::nullopt;
    // PDF and EPS pages asked for on a worker without a picture of the
    // graphics are drawn by the main thread instead.
    const bool vector = exportType == ExportTypePDF || exportType == ExportTypeEPS;
    if (live_) {
        // The clipping path and the PDF's fix-up, once.
        if (!livePrepared_) takeSnapshot();
        livePrepared_ = true;
    } else if (!snapshot_ && vector && fnd::RunLoop::isMainThread()) {
        // The rendering view draws the page from the graphics themselves:
        // only the clipping path and the fix-up are taken.
        takeSnapshot(false);
    } else if (!snapshot_ && !vector) {
        takeSnapshotOnTheMainThread(*this);
    }
    switch (exportType) {
    case ExportTypePDF: return pdfData();
    case ExportTypeEPS: return epsData();
    case ExportTypeSVG: return svgData();
    default: return bitmapData(exportType);
    }
}

std::unique_ptr<ZDGraphic2Image> ZDGraphic2Image::rendererForSpecifier(
    const ExportImageSpecifier& specifier, std::shared_ptr<const ZDExportSettings> settings) {
    ZDModel* model = specifier.model.get();
    std::shared_ptr<const ZDExportSettings> chosen = settings;
    if (!chosen && model && model->portfolio()) chosen = model->portfolio()->exportSettings();
    if (!chosen) chosen = ZDExportSettings::defaultExportSettings();
    std::vector<std::shared_ptr<Graphic>> graphics;
    // All of a canvas: its shared layers' graphics too.
    if (specifier.graphics) graphics = *specifier.graphics;
    else if (model) graphics = ZDGraphicsForDisplay(*model, chosen->exportNonPrintingLayers());
    auto renderer = std::make_unique<ZDGraphic2Image>(std::move(graphics), model, true);
    if (settings) renderer->setExportSettings(settings);
    if (model) renderer->temporaryDisplay_ = std::make_unique<ZDSharedLayerTemporaryDisplay>(*model);
    const auto used = renderer->exportSettings();
    renderer->setIgnorePrintableSetting(used->exportNonPrintingLayers());
    renderer->setDrawsGivenGraphicsWhole(specifier.givenSelection && specifier.graphics);
    if (model) {
        renderer->setRulerOrigin(model->rulerOrigin());
        renderer->setBackgroundGraphic(model->canvasBackgroundGraphic());
    }
    draw::Rect bounds = specifier.clippingBounds;
    if (bounds == draw::Rect{} && model) {
        // No bounds given: the settings' export region (its border included).
        bounds = used->exportRegionForGraphics(renderer->graphics_, *model);
    } else if (used->borderSpace()) {
        const double b = static_cast<float>(used->borderAmount());
        bounds = {bounds.origin.x - b, bounds.origin.y - b, bounds.size.width + 2 * b, bounds.size.height + 2 * b};
    }
    renderer->setBounds(bounds);
    renderer->setClippingGraphic(specifier.clippingGraphic);
    renderer->setScale(specifier.scale);
    return renderer;
}

// Does nothing for a display renderer, which keeps its own scale and background choice even when
// asked for encoded data.
void ZDGraphic2Image::prepareForExport(int exportType, double scale) {
    if (!forExport_) return;
    setScale(scale);
    // JPEG and BMP get the background because they are written without alpha. Every other type,
    // the vector ones included, follows the TIFF background setting.
    drawBackground_ =
        exportType == ExportTypeJPEG || exportType == ExportTypeBMP || exportSettings()->drawTIFFBackground();
}

void ZDGraphic2Image::drawPage(draw::Context& context) {
    if (!snapshot_) takeSnapshotOnTheMainThread(*this);
    context.saveGState();
    context.scale(scale_, scale_);
    drawContent(context, scale_, forExport_);
    context.restoreGState();
}

std::optional<fnd::Bytes> ZDGraphic2Image::bitmapData(int exportType) {
    const auto settings = exportSettings();
    double ppp = settings->pixelsPerPointForFileType(exportType);
    if (!(ppp > 0)) ppp = 1.0;
    // The resolution is folded into the scale and the backing scale for this
    // picture only: a renderer asked again (a preview, then the file) must not
    // multiply the resolution in a second time.
    struct Restore {
        ZDGraphic2Image& r;
        double scale, backing;
        ~Restore() { r.scale_ = scale, r.backingScale_ = backing; }
    } restore{*this, scale_, backingScale_};
    if (forExport_) scale_ *= ppp;
    const auto size = pixelSize();
    if (!size) return std::nullopt;
    if (ZDBitmapNeedsBands(size->first, size->second)) {
        // Too large for one image: drawn in bands into the encoder.
        if (forExport_) backingScale_ = ppp;
        const double s = (forExport_ ? 1.0 : backingScale_) * scale_;
        ZDBandOptions options;
        options.dpi = backingScale_ * 72.0;
        options.opaque = drawBackground_ && forExport_;
        options.jpegQuality = jpegQuality().value_or(0.75);
        options.interlaced = exportType == ExportTypePNG && interlacePNG();
        options.dither = exportType == ExportTypeGIF && ditherGIF();
        options.cancelled = cancelled_;
        // Each band is drawn with the rows around it that its shadows and
        // filtering fills read, as a PNG's bands are (pngInBands).
        options.marginRows = bandReach_.marginRows(s, size->second);
        const ZDBandFormat format = exportType == ExportTypeJPEG  ? ZDBandFormat::JPEG
                                    : exportType == ExportTypeTIFF ? ZDBandFormat::TIFF
                                    : exportType == ExportTypeBMP  ? ZDBandFormat::BMP
                                    : exportType == ExportTypeGIF  ? ZDBandFormat::GIF
                                                                   : ZDBandFormat::PNG;
        return ZDEncodeInBands(size->first, size->second, s, format, options, [&](draw::Context& context, int) {
            drawContent(context, s, forExport_);
            drawBorder(context, size->first, size->second);
        });
    }
    if (exportType == ExportTypePNG && !interlacePNG()) {
        // A large PNG is drawn a band of rows at a time into the encoder,
        // which deflates each band's rows as the next is drawn: the picture
        // is never held whole (an interlaced one takes its rows in seven
        // passes over the whole picture).
        if (!snapshot_ && !live_) takeSnapshotOnTheMainThread(*this);
        // Graphics a band's edge cuts are drawn in both bands: a picture of
        // a snapshot that keeps its built graphics (a few times the model's
        // size) is drawn whole unless the picture itself is large.
        const std::int64_t pixels = std::int64_t(size->first) * size->second;
        const bool banded = pngBandRows_ > 0 || streamed_ || pixels > WholePNGPixels;
        // A band is at least twice as tall as the rows drawn around it (far
        // reaching shadows or filtering fills would otherwise have each
        // band draw several bands' rows); a picture whose band and rows
        // around it come to more than half its height is drawn whole, once
        // (bands would save less than half its pixels for up to twice the
        // drawing).
        const int margin = bandReach_.marginRows(backingScale_ * scale_, size->second);
        const int rows = pngBandRows_ > 0 ? pngBandRows_ : std::max({1, PNGBandPixels / size->first, 2 * margin});
        const bool worthIt = pngBandRows_ > 0 || 2 * (rows + 2 * std::int64_t(margin)) <= size->second;
        if (banded && rows < size->second && worthIt) return pngInBands(size->first, size->second, rows, ppp);
    }
    // Encoded straight from the drawn pixels (no image copy of them).
    auto picture = drawnBitmap();
    if (!picture) return std::nullopt;
    if (forExport_) backingScale_ = ppp;
    static constexpr draw::ImageFormat formats[] = {draw::ImageFormat::PNG, draw::ImageFormat::JPEG,
                                                    draw::ImageFormat::GIF, draw::ImageFormat::BMP,
                                                    draw::ImageFormat::TIFF};
    draw::ImageEncodeProperties properties;
    properties.lossyCompressionQuality = jpegQuality();
    properties.tiffCompression = draw::TIFFCompression::LZW;
    properties.dpiX = properties.dpiY = backingScale_ * 72.0;
    if (drawBackground_ && forExport_) properties.hasAlpha = false;
    if (exportType == ExportTypePNG) properties.interlaced = interlacePNG();
    if (exportType == ExportTypeGIF) properties.dither = ditherGIF();
    auto bytes = draw::encodeImage(picture->pixels(), formats[exportType], properties);
    if (!bytes) {
        fnd::logf("Unable to encode an image: %s", bytes.error().localizedDescription.c_str());
        return std::nullopt;
    }
    return std::move(*bytes);
}

std::optional<fnd::Bytes> ZDGraphic2Image::pngInBands(int width, int height, int rows, double ppp) {
    if (!snapshot_ && !live_) takeSnapshotOnTheMainThread(*this);
    // As drawnBitmap draws the whole picture, and as bitmapData encodes it.
    const double s = backingScale_ * scale_;
    if (forExport_) backingScale_ = ppp;
    draw::PNGOptions options;
    options.dpiX = options.dpiY = backingScale_ * 72.0;
    options.opaque = drawBackground_ && forExport_;
    draw::PNGRowWriter writer(width, height, options);
    // Each band is drawn with the rows around it that its shadows and
    // filtering fills read (ZDBandReach).
    const int margin = bandReach_.marginRows(s, height);
    // One bitmap for every band: as tall as a band and its rows around.
    const int tallest = std::min(height, rows + 2 * margin);
    draw::BitmapOptions bitmapOptions;
    bitmapOptions.scale = s;
    bitmapOptions.flipped = true;
    auto band = draw::BitmapTarget::createWithPixels(width, tallest, bitmapOptions);
    if (!band) {
        fnd::logf("Could not create bitmap context for image sized %d x %d", width, tallest);
        return std::nullopt;
    }
    for (int top = 0; top < height; top += rows) {
        if (cancelled_ && cancelled_()) return std::nullopt;
        const int n = std::min(rows, height - top);
        // The band's first row drawn: as far above it as the margin goes,
        // and no lower than a whole bitmap's rows from the picture's end.
        const int from = std::max(0, std::min(top - margin, height - tallest));
        (*band)->startBand(from);
        drawContent((*band)->context(), s, forExport_);
        drawBorder((*band)->context(), width, height);
        draw::BitmapView drawn = (*band)->pixels();
        drawn.data += static_cast<std::size_t>(top - from) * drawn.stride;
        drawn.height = n;
        if (!writer.write(drawn)) break;
    }
    auto bytes = writer.finish();
    if (!bytes) {
        fnd::logf("Unable to encode an image: %s", bytes.error().localizedDescription.c_str());
        return std::nullopt;
    }
    return std::move(*bytes);
}

void ZDGraphic2Image::configureRenderingView(RenderingView& view) const {
    view.setBounds(bounds_);
    view.setUseChitImages(false);
    view.setUseDownscaledImages(false);
    view.setUseOldGradients(false);
    std::shared_ptr<Graphic> background = background_;
    // A canvas that grows with its graphics: its background graphic covers the area drawn.
    if (background && model_ && model_->autosizingBehavior() != 0 && drawBackground_ &&
        background->geometricBounds() != bounds_) {
        background = background->copy();
        background->disallowNotifications();
        background->setBounds(bounds_, nullptr);
    }
    view.setBackgroundGraphic(std::move(background));
    view.setBackgroundColor(backgroundColor_);
    view.setDrawBackground(drawBackground_);
    view.setThinnestPossibleLine(thinnest_);
    view.setRulerOrigin(rulerOrigin_);
    if (grid_) view.setGrid(grid_);
    view.setIgnoreVisibility(ignoreVisibility_);
    view.setIgnorePrintableSetting(ignorePrintable_);
    view.setIsExporting(forExport_);
    view.setBackingScale(backingScale_);
    view.setClippingGraphic(clipping_);
    view.setFillVoidSpaceWithWhite(drawBackground_ && forExport_);
    view.setDisplayModel(model_);
    if (forExport_) view.setExportScale(backingScale_ * scale_);
}

std::unique_ptr<RenderingView> ZDGraphic2Image::pdfRenderingView() const {
    draw::Size size = clipping_ ? clipping_->frame().size : bounds_.size;
    if (scale_ != 1) size = {size.width * scale_, size.height * scale_};
    auto view = std::make_unique<RenderingView>(draw::Rect({0, 0}, size), graphics_);
    configureRenderingView(*view);
    return view;
}

void ZDGraphic2Image::drawVectorPage(draw::Context& context, bool eps) {
    if (!fnd::RunLoop::isMainThread() && snapshot_) {
        // The picture taken of the graphics, drawn by the rendering view's rules for vector pages.
        vector_ = true;
        eps_ = eps;
        drawPage(context);
        vector_ = eps_ = false;
        return;
    }
    auto drawWithRenderingView = [this, &context, eps] {
        std::unique_ptr<RenderingView> view = pdfRenderingView();
        view->setIsRenderingVectorGraphics(true);
        view->setIsEPS(eps);
        // The page holds the bounds' area at the scale, its origin at the top left.
        context.saveGState();
        context.scale(scale_, scale_);
        context.translate(-bounds_.origin.x, -bounds_.origin.y);
        view->drawRect(bounds_, context);
        context.restoreGState();
    };
    // The rendering view draws on the main thread; a worker waits for the page
    // (the main thread's own waits for workers run it too).
    if (fnd::RunLoop::isMainThread()) drawWithRenderingView();
    else fnd::callOnMainThreadAndWait(drawWithRenderingView);
}

std::optional<fnd::Bytes> ZDGraphic2Image::pdfData() {
    const draw::Size size{bounds_.size.width * scale_, bounds_.size.height * scale_};
    auto pdf = draw::PDFTarget::create(draw::OutputDestination::memory(), {}, true);
    if (!pdf) return std::nullopt;
    drawVectorPage((*pdf)->beginPage(size), false);
    (*pdf)->endPage();
    if (!(*pdf)->finish()) return std::nullopt;
    fnd::Bytes data = (*pdf)->data();
    if (fixup_) {
        if (!fixupRestricted_) fixup_->restrictToGraphics(graphics_);
        fixupRestricted_ = true;
        fixup_->setPDF(data);
        fixup_->setScale(scale_);
        fixup_->setExportRegion(bounds_);
        // Unprocessed data stands when the fix-up fails.
        if (fixup_->fixup())
            if (auto fixed = fixup_->fixedPDF()) return fixed;
    }
    return data;
}

// Gives the text an EPSF first line and boxes for the full area. When the expected version line is
// there, a high-resolution box is added after it and the existing bounding box is replaced;
// otherwise a new header takes the place of the first line.
std::string ZDGraphic2Image::rewriteEPSHeader(std::string eps, double width, double height) {
    static const std::string version = "%!PS-Adobe-3.0 EPSF-3.0";
    char hires[128];
    std::snprintf(hires, sizeof hires, "%%%%HiResBoundingBox: 0.000000 0.000000 %f %f", width, height);
    if (eps.compare(0, version.size(), version) == 0) {
        eps.replace(0, version.size(), version + "\n" + hires);
    } else {
        char header[256];
        std::snprintf(header, sizeof header, "%s\n%%%%BoundingBox: 0 0 %ld %ld\n%s\n", version.c_str(),
                      static_cast<long>(width), static_cast<long>(height), hires);
        const auto eol = eps.find('\n');
        eps.replace(0, eol == std::string::npos ? eps.size() : eol + 1, header);
        return eps;
    }
    // The writer's own bounding box is its ink; the file covers the whole area.
    const auto end = eps.find("%%EndComments");
    // The leading newline keeps the search from matching the HiRes line just added. A box after
    // the end of the header comments belongs to the body and is left alone.
    const auto at = eps.find("\n%%BoundingBox:");
    if (at != std::string::npos && (end == std::string::npos || at < end)) {
        const auto eol = eps.find('\n', at + 1);
        char box[96];
        // Whole points rounded up so that the box covers the area: 100.2 gives 101. The small
        // subtraction keeps rounding noise on 100 from giving 101.
        std::snprintf(box, sizeof box, "\n%%%%BoundingBox: 0 0 %ld %ld", static_cast<long>(std::ceil(width - 1e-9)),
                      static_cast<long>(std::ceil(height - 1e-9)));
        eps.replace(at, (eol == std::string::npos ? eps.size() : eol) - at, box);
    }
    return eps;
}

// Subset fonts carry a tag before a plus sign, as in ABCDEF+Helvetica. Each marker line supplies
// one such name, and the bare name then replaces it throughout the text, so definitions and uses
// still agree.
std::string ZDGraphic2Image::stripFontSubsetPrefixes(std::string eps) {
    static const std::string marker = "%RBIBeginFontSubset: ";
    std::size_t from = 0;
    while (true) {
        const auto hit = eps.find(marker, from);
        if (hit == std::string::npos) break;
        const std::size_t start = hit + marker.size();
        const auto eol = eps.find('\n', start);
        if (eol == std::string::npos) break;
        const std::string name = eps.substr(start, eol - start);
        if (const auto plus = name.find('+'); plus != std::string::npos && !name.empty()) {
            const std::string bare = name.substr(plus + 1);
            // The search goes on after the inserted name, so replaced text is not scanned again
            // and the loop ends.
            for (std::size_t at = eps.find(name); at != std::string::npos; at = eps.find(name, at + bare.size()))
                eps.replace(at, name.size(), bare);
        }
        from = start;
    }
    return eps;
}

std::optional<fnd::Bytes> ZDGraphic2Image::previewTIFF(const draw::BitmapView& bitmap) {
    if (!bitmap.isValid()) return std::nullopt;
    draw::TIFFOptions options;
    // Grey and uncompressed, for use as the preview inside a DOS EPS file.
    options.grayscale = true;
    options.compression = draw::TIFFCompression::None;
    auto data = draw::encodeTIFF(bitmap, options);
    if (!data) return std::nullopt;
    return std::move(*data);
}

// Puts a 32-byte binary header before the PostScript, then the WMF, then the TIFF. Each part is
// described by an offset and a length, low byte first; both are 0 for a missing part.
fnd::Bytes ZDGraphic2Image::addDOSPreviewToEPS(const fnd::Bytes& eps, const fnd::Bytes* wmf, const fnd::Bytes* tiff) {
    std::uint8_t header[32] = {0xC5, 0xD0, 0xD3, 0xC6};
    auto put32 = [&](int at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) header[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    const std::uint32_t psLength = static_cast<std::uint32_t>(eps.size());
    const std::uint32_t wmfLength = wmf ? static_cast<std::uint32_t>(wmf->size()) : 0;
    put32(4, 32);
    put32(8, psLength);
    put32(12, wmf ? 32 + psLength : 0);
    put32(16, wmfLength);
    // With 1000 bytes of PostScript and no WMF the TIFF starts at 1032. The offsets rely on the
    // parts being appended below in this same order.
    put32(20, tiff ? 32 + psLength + wmfLength : 0);
    put32(24, tiff ? static_cast<std::uint32_t>(tiff->size()) : 0);
    std::uint16_t sum = 0;
    // XOR of the 14 words before the checksum, so every offset and length must be in place first.
    for (int at = 0; at < 28; at += 2) sum ^= static_cast<std::uint16_t>(header[at] | (header[at + 1] << 8));
    header[28] = static_cast<std::uint8_t>(sum & 0xff);
    header[29] = static_cast<std::uint8_t>(sum >> 8);
    fnd::Bytes out;
    out.reserve(32 + eps.size() + (wmf ? wmf->size() : 0) + (tiff ? tiff->size() : 0));
    for (std::uint8_t b : header) out.push_back(b);
    out.insert(out.end(), eps.begin(), eps.end());
    if (wmf) out.insert(out.end(), wmf->begin(), wmf->end());
    if (tiff) out.insert(out.end(), tiff->begin(), tiff->end());
    return out;
}

std::optional<fnd::Bytes> ZDGraphic2Image::epsData() {
    const draw::Size size{bounds_.size.width * scale_, bounds_.size.height * scale_};
    auto eps = draw::PostScriptTarget::create(draw::OutputDestination::memory(), true, true);
    if (!eps) return std::nullopt;
    drawVectorPage((*eps)->beginPage(size), true);
    (*eps)->endPage();
    if (!(*eps)->finish()) return std::nullopt;
    const fnd::Bytes& raw = (*eps)->data();
    std::string text(raw.begin(), raw.end());
    text = stripFontSubsetPrefixes(rewriteEPSHeader(std::move(text), size.width, size.height));
    fnd::Bytes result(text.begin(), text.end());
    if (epsPreview() != 1) return result;
    // The preview is the bitmap of the same area, in grey.
    std::optional<fnd::Bytes> tiff;
    if (draw::Image::Ptr picture = image()) tiff = previewTIFF(picture->bitmap());
    if (!tiff) fnd::logf("Unable to create an image at %f by %f pixels", size.width, size.height);
    return addDOSPreviewToEPS(result, nullptr, tiff ? &*tiff : nullptr);
}

std::optional<fnd::Bytes> ZDGraphic2Image::svgData() {
    const draw::Size size{bounds_.size.width * scale_, bounds_.size.height * scale_};
    // An SVG has one page, so the size goes in at creation and there is no begin or end of a page.
    auto svg = draw::SVGTarget::create(draw::OutputDestination::memory(), size, true);
    if (!svg) return std::nullopt;
    drawPage((*svg)->context());
    if (!(*svg)->finish()) return std::nullopt;
    return (*svg)->data();
}
