#include "DocumentModel.subproj/ZDGraphic2Image.h"

#include <cmath>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "draw/Context.h"
#include "draw/ImageEncoders.h"
#include "draw/Targets.h"
#include "foundation/Log.h"
#include "helpers.subproj/PasteboardHelper.h"
#include "kit/Pasteboard.h"

ZDGraphic2Image::ZDGraphic2Image(std::vector<std::shared_ptr<Graphic>> graphics, ZDModel* model)
    : graphics_(std::move(graphics)), model_(model) {}
ZDGraphic2Image::~ZDGraphic2Image() = default;

draw::Rect ZDGraphic2Image::area() const {
    if (boundsGiven_) return bounds_;
    return ZDModel::integralDrawingBoundsForGraphics(graphics_);
}

void ZDGraphic2Image::drawInto(draw::Context& context) const {
    const draw::Rect r = area();
    context.saveGState();
    context.translate(-r.origin.x, -r.origin.y);
    if (backgroundColor_) context.fillRect(r, *backgroundColor_);
    ZDDrawingViewProperties properties;
    properties.isScreen = false;
    properties.isPrinting = true;
    if (drawBackground_ && background_) background_->drawWithViewSettings(context, properties);
    // Back to front: the list is frontmost first.
    for (auto it = graphics_.rbegin(); it != graphics_.rend(); ++it) {
        const Graphic* g = it->get();
        if (!g) continue;
        if (const ZDLayer* layer = g->layer()) {
            if (!layer->isVisible()) continue;
            if (!layer->isPrintable() && !ignorePrintable_) continue;
        }
        g->drawWithViewSettings(context, properties);
    }
    context.restoreGState();
}

draw::Image::Ptr ZDGraphic2Image::image() {
    const draw::Rect r = area();
    draw::BitmapOptions options;
    options.scale = scale_;
    options.flipped = true;
    auto bitmap = r.size.width > 0 && r.size.height > 0 ? draw::BitmapTarget::create(r.size, options)
                                                        : fnd::Result<std::unique_ptr<draw::BitmapTarget>>(
                                                              fnd::Error(fnd::PlatformErrorDomain, 1, "empty"));
    if (!bitmap) {
        fnd::logf("Unable to create an image %d by %d pixels", static_cast<int>(std::floor(r.size.width * scale_)),
                  static_cast<int>(std::floor(r.size.height * scale_)));
        return nullptr;
    }
    drawInto((*bitmap)->context());
    auto made = (*bitmap)->makeImage();
    return made ? *made : nullptr;
}

std::optional<fnd::Bytes> ZDGraphic2Image::dataRepresentationOfType(int exportType,
                                                                    std::vector<std::shared_ptr<Graphic>> graphics,
                                                                    const draw::Rect& bounds,
                                                                    std::shared_ptr<Graphic> backgroundGraphic) {
    graphics_ = std::move(graphics);
    setBounds(bounds);
    background_ = std::move(backgroundGraphic);
    return dataRepresentationOfType(exportType);
}

std::optional<fnd::Bytes> ZDGraphic2Image::dataRepresentationOfType(int exportType) {
    const draw::Rect r = area();
    if (!(r.size.width > 0 && r.size.height > 0)) return std::nullopt;
    switch (exportType) {
    case ExportTypePNG:
    case ExportTypeJPEG:
    case ExportTypeGIF:
    case ExportTypeBMP:
    case ExportTypeTIFF: {
        static constexpr draw::ImageFormat formats[] = {draw::ImageFormat::PNG, draw::ImageFormat::JPEG,
                                                        draw::ImageFormat::GIF, draw::ImageFormat::BMP,
                                                        draw::ImageFormat::TIFF};
        draw::BitmapOptions options;
        options.scale = scale_;
        options.flipped = true;
        // JPEG and BMP keep no transparency: they get white behind the drawing.
        if (exportType == ExportTypeJPEG || exportType == ExportTypeBMP)
            options.background = draw::Color::calibratedRGB(1, 1, 1, 1);
        auto bitmap = draw::BitmapTarget::create(r.size, options);
        if (!bitmap) {
            fnd::logf("Unable to create an image %d by %d pixels", static_cast<int>(std::floor(r.size.width * scale_)),
                      static_cast<int>(std::floor(r.size.height * scale_)));
            return std::nullopt;
        }
        drawInto((*bitmap)->context());
        auto bytes = draw::encodeImage((*bitmap)->pixels(), formats[exportType]);
        if (!bytes) return std::nullopt;
        return std::move(*bytes);
    }
    case ExportTypePDF: {
        auto pdf = draw::PDFTarget::create(draw::OutputDestination::memory(), {}, true);
        if (!pdf) return std::nullopt;
        drawInto((*pdf)->beginPage(r.size));
        (*pdf)->endPage();
        if (!(*pdf)->finish()) return std::nullopt;
        return (*pdf)->data();
    }
    case ExportTypeEPS: {
        auto eps = draw::PostScriptTarget::create(draw::OutputDestination::memory(), true, true);
        if (!eps) return std::nullopt;
        drawInto((*eps)->beginPage(r.size));
        (*eps)->endPage();
        if (!(*eps)->finish()) return std::nullopt;
        return (*eps)->data();
    }
    case ExportTypeSVG: {
        auto svg = draw::SVGTarget::create(draw::OutputDestination::memory(), r.size, true);
        if (!svg) return std::nullopt;
        drawInto((*svg)->context());
        if (!(*svg)->finish()) return std::nullopt;
        return (*svg)->data();
    }
    default:
        return std::nullopt;
    }
}

namespace {

// Renders a pasteboard's left-out image types from its graphics.
class PasteboardRenderer : public kit::PasteboardOwner {
public:
    void provideDataForType(kit::Pasteboard& pasteboard, const std::string& type) override {
        int exportType;
        if (type == kit::PasteboardTypePNG) exportType = ExportTypePNG;
        else if (type == kit::PasteboardTypeTIFF) exportType = ExportTypeTIFF;
        else if (type == kit::PasteboardTypePDF) exportType = ExportTypePDF;
        else return;
        fnd::Value plist = pasteboard.propertyListForType(GraphicsPasteboardType);
        if (plist.isNull()) return;
        auto canvas = ZDModel::makeModel();
        auto helper = PasteboardHelper::pasteboardHelper();
        helper->unloadFromPropertyList(plist, nullptr, canvas.get(), false, false, false);
        if (helper->graphics().empty()) return;
        ZDGraphic2Image renderer(helper->graphics(), canvas.get());
        if (auto data = renderer.dataRepresentationOfType(exportType))
            pasteboard.setData(std::string(data->begin(), data->end()), type);
    }
};

}  // namespace

kit::PasteboardOwner* ZDGraphic2Image::pasteboardOwner() {
    static PasteboardRenderer renderer;
    return &renderer;
}
