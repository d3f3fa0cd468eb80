#include "app/ZDModelImages.h"

#include <algorithm>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/DuplicationContext.h"
#include "DravelShapes/PropertyListContext.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "draw/Color.h"
#include "draw/Context.h"
#include "draw/Targets.h"

namespace {

fnd::Result<draw::Image::Ptr> render(const std::vector<std::shared_ptr<Graphic>>& graphics, const Graphic* background,
                                     draw::Rect bounds, double scale) {
    bounds.size.width = std::max(bounds.size.width, 1.0);
    bounds.size.height = std::max(bounds.size.height, 1.0);
    draw::BitmapOptions options;
    options.flipped = true;
    options.scale = scale;
    auto target = draw::BitmapTarget::create(bounds.size, options);
    if (!target) return target.error();
    draw::Context& context = (*target)->context();
    context.translate(-bounds.origin.x, -bounds.origin.y);
    ZDDrawingViewProperties properties;
    properties.isScreen = false;
    if (background) background->drawWithViewSettings(context, properties);
    for (const auto& g : graphics)
        if (g) g->drawWithViewSettings(context, properties);
    return (*target)->makeImage();
}

}  // namespace

fnd::Result<draw::Image::Ptr> ZDModelGenerateImage(const ZDModel& model, draw::Size size, bool capScale,
                                                   bool background) {
    std::vector<std::shared_ptr<Graphic>> graphics(model.graphics().begin(), model.graphics().end());
    const auto& back = model.canvasBackgroundGraphic();
    draw::Rect bounds;
    if (back && back->strokeStyle() && back->strokeStyle()->draws()) {
        bounds = back->geometricBounds();
    } else {
        bounds = ZDModel::integralDrawingBoundsForGraphics(graphics);
        bounds = {bounds.origin.x - 8, bounds.origin.y - 8, bounds.size.width + 16, bounds.size.height + 16};
    }
    bounds.size.width = std::max(bounds.size.width, 1.0);
    bounds.size.height = std::max(bounds.size.height, 1.0);
    double scale = std::min(size.width / bounds.size.width, size.height / bounds.size.height);
    if (capScale) scale = std::min(scale, 1.0);
    return render(graphics, background ? back.get() : nullptr, bounds, scale);
}

fnd::Result<draw::Image::Ptr> ZDModelCanvasSidebarIcon(const ZDModel& model, draw::Size size,
                                                       const std::vector<std::shared_ptr<Graphic>>& graphics) {
    draw::Rect bounds = model.finiteCanvasRect();
    bounds.size.width = std::max(bounds.size.width, 1.0);
    bounds.size.height = std::max(bounds.size.height, 1.0);
    const double scale = std::min({size.width / bounds.size.width, size.height / bounds.size.height, 1.0});
    return render(graphics, model.canvasBackgroundGraphic().get(), bounds, scale);
}

fnd::Result<std::shared_ptr<ZDModel>> ZDModelStyleModelForURL(const std::string& path) {
    ZDPortfolio portfolio;
    portfolio.disallowNotifications();
    auto read = readPortfolio(portfolio, path);
    if (!read) return read.error();
    if (portfolio.models().empty())
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadCorruptFileError, "The document has no canvas.");
    // A fresh canvas loaded from the first canvas's list, owned by nobody else.
    std::shared_ptr<ZDModel> first = portfolio.models().front();
    std::shared_ptr<ZDModel> copy = portfolio.duplicateModel(first.get(), portfolio.models().size(), nullptr);
    if (!copy) return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadCorruptFileError, "The canvas could not be read.");
    portfolio.deleteModels({copy.get()}, {}, nullptr);
    copy->setPortfolio(nullptr);
    return copy;
}

fnd::Value ZDModelGraphicsDictionaryForIconDrawing(ZDModel& model, draw::Size size) {
    ZDPortfolio* portfolio = model.portfolio();
    if (portfolio) portfolio->disallowNotifications();
    draw::Rect bounds = model.finiteCanvasRect();
    const double width = std::max(bounds.size.width, 1.0), height = std::max(bounds.size.height, 1.0);
    const double scale = std::min({size.width / width, size.height / height, 1.0});
    fnd::Array list;
    if (bounds.size.width * scale >= 5 && bounds.size.height * scale >= 5) {
        PropertyListExportContext context(&model, false, false);
        for (const auto& g : model.graphics()) {
            const ZDLayer* layer = g ? g->layer() : nullptr;
            if (!g || (layer && !layer->isVisible())) continue;
            list.push_back(g->propertyListRepresentation(&context));
        }
    }
    if (portfolio) portfolio->allowNotifications();
    fnd::Value dictionary;
    dictionary.set("GraphicsList", fnd::Value(std::move(list)));
    return dictionary;
}

std::vector<std::shared_ptr<Graphic>> ZDModelRestoreGraphicsFromDictionary(ZDModel& model, const fnd::Value& dictionary) {
    DuplicationContext context(&model);
    std::vector<std::shared_ptr<Graphic>> graphics;
    for (const fnd::Value& plist : dictionary["GraphicsList"].arrayValue())
        if (auto g = Graphic::graphicWithPropertyListRepresentation(plist, &context.importContext(), false))
            graphics.push_back(std::move(g));
    for (const auto& g : graphics) g->restoreFromArchiveWithContext(&context.importContext());
    return graphics;
}
