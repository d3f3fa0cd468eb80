/*
 * Turns canvases into pictures, or into property lists from which an icon can be redrawn, and
 * loads a lone canvas from a document. The picture functions choose bounds, derive one scale for
 * both axes so proportions hold, then set up a renderer and pass its image through a shared null
 * check. The icon dictionary written from one canvas is the input for restoring graphics into
 * another. No state is kept between calls, but the dictionary writer silences the portfolio's
 * notifications while it works.
 */
#include "app/ZDModelImages.h"

#include <algorithm>

#include "DravelShapes/DuplicationContext.h"
#include "DravelShapes/PropertyListContext.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDModelIconGraphics.h"
#include "DravelShapes/ZDTemporaryDisplay.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DocumentModel.subproj/ZDGraphic2Image.h"
#include "kit/Screen.h"

namespace {

// Turns a null image from the renderer into an error, so a successful result always holds a
// picture.
fnd::Result<draw::Image::Ptr> imageOrError(draw::Image::Ptr image) {
    if (!image) return fnd::Error(fnd::PlatformErrorDomain, fnd::FileWriteUnknownError, "The picture could not be made.");
    return image;
}

}  // namespace

// The smaller of the two ratios wins, so the whole bounds fit. With size 200 by 100, bounds of 400
// by 100 give min(0.5, 1) = 0.5; bounds of 50 by 50 give min(4, 2) = 2, which capScale lowers to
// 1.
fnd::Result<draw::Image::Ptr> ZDModelGenerateImage(ZDModel& model, draw::Size size, bool capScale, bool background) {
    std::vector<std::shared_ptr<Graphic>> graphics(model.graphics().begin(), model.graphics().end());
    const auto& back = model.canvasBackgroundGraphic();
    draw::Rect bounds;
    // This test ignores the background flag: a stroked background sets the bounds even when it
    // isn't drawn.
    if (back && back->strokeStyle() && back->strokeStyle()->draws()) {
        bounds = back->geometricBounds();
    } else {
        bounds = ZDModel::integralDrawingBoundsForGraphics(graphics);
        bounds = {bounds.origin.x - 8, bounds.origin.y - 8, bounds.size.width + 16, bounds.size.height + 16};
    }
    // Keeps the divisions below from meeting a zero width or height when the bounds are empty.
    bounds.size.width = std::max(bounds.size.width, 1.0);
    bounds.size.height = std::max(bounds.size.height, 1.0);
    double scale = std::min(size.width / bounds.size.width, size.height / bounds.size.height);
    if (capScale) scale = std::min(scale, 1.0);
    // The vector is moved away here, so the bounds must be computed from it earlier.
    ZDGraphic2Image renderer(std::move(graphics), &model);
    if (background) renderer.setBackgroundGraphic(back);
    renderer.setDrawBackground(background);
    renderer.setScale(scale);
    renderer.setBounds(bounds);
    renderer.setThinnestPossibleLine(0.5);
    return imageOrError(renderer.image());
}

fnd::Result<draw::Image::Ptr> ZDModelCanvasSidebarIcon(ZDModel& model, draw::Size size,
                                                       const std::vector<std::shared_ptr<Graphic>>& graphics) {
    const draw::Rect bounds = model.finiteCanvasRect();
    const double width = std::max(bounds.size.width, 1.0), height = std::max(bounds.size.height, 1.0);
    const double scale = std::min({size.width / width, size.height / height, 1.0});
    ZDGraphic2Image renderer(graphics, &model);
    renderer.setDrawBackground(true);
    renderer.setScale(scale);
    renderer.setBounds(bounds);
    renderer.setThinnestPossibleLine(0.4f);
    // A shared layer's own canvas shows where its graphics sit on the grid.
    if (model.isMasterModel()) {
        renderer.setGrid(model.gridInfo());
        renderer.setRulerOrigin(model.rulerOrigin());
    }
    renderer.setBackgroundGraphic(model.canvasBackgroundGraphic());
    renderer.setBorderType(ZDGraphic2Image::SolidBorder);
    // Rendered for the main screen's backing scale, whichever screen the icon ends up on.
    return imageOrError(renderer.screenImage(kit::Screen::mainScreen().backingScaleFactor()));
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
    // The copy is made while the portfolio is alive, since the portfolio is a local that ends with
    // this function.
    std::shared_ptr<ZDModel> copy = portfolio.duplicateModel(first.get(), portfolio.models().size(), nullptr);
    if (!copy) return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadCorruptFileError, "The canvas could not be read.");
    // The shared pointer keeps the canvas alive once the portfolio drops it. Clearing its
    // portfolio pointer next matters because that pointer would otherwise dangle after the return.
    portfolio.deleteModels({copy.get()}, {}, nullptr);
    copy->setPortfolio(nullptr);
    return copy;
}

fnd::Value ZDModelGraphicsDictionaryForIconDrawing(ZDModel& model, draw::Size size) {
    ZDPortfolio* portfolio = model.portfolio();
    // Paired with allowNotifications below; an early return added between them would leave the
    // portfolio silent.
    if (portfolio) portfolio->disallowNotifications();
    const draw::Rect bounds = model.finiteCanvasRect();
    const double width = std::max(bounds.size.width, 1.0), height = std::max(bounds.size.height, 1.0);
    const double scale = std::min({size.width / width, size.height / height, 1.0});
    std::vector<std::shared_ptr<Graphic>> chosen;
    // Tests the real size, not the clamped one, so an empty canvas gives an empty list. A 1000 by
    // 20 canvas in a 100 by 100 icon has scale 0.1 and height 2, so it is skipped too.
    if (bounds.size.width * scale >= 5 && bounds.size.height * scale >= 5) {
        const auto shown = ZDGraphicsForDisplay(model, true);
        ZDModelAddCanvasIconGraphics(model, shown, chosen, scale, shown.size());
    }
    fnd::Array list;
    {
        // Shared-layer graphics are written as this canvas shows them (their
        // text tags read this canvas's title and number).
        ZDSharedLayerTemporaryDisplay display(model);
        // The export must stay inside this block, while the temporary display exists; both end
        // before notifications resume.
        PropertyListExportContext context(&model, false, false);
        for (const auto& g : chosen) {
            const ZDLayer* layer = g->layer();
            // A graphic without a layer is kept; only one on a hidden layer is left out.
            if (layer && !layer->isVisible()) continue;
            list.push_back(g->propertyListRepresentation(&context));
        }
    }
    if (portfolio) portfolio->allowNotifications();
    fnd::Value dictionary;
    dictionary.set("GraphicsList", fnd::Value(std::move(list)));
    return dictionary;
}

// Works in two passes over one import context, so every graphic exists before the first is
// restored. Entries that yield no graphic are dropped, so the result can be shorter than the list.
std::vector<std::shared_ptr<Graphic>> ZDModelRestoreGraphicsFromDictionary(ZDModel& model, const fnd::Value& dictionary) {
    DuplicationContext context(&model);
    std::vector<std::shared_ptr<Graphic>> graphics;
    for (const fnd::Value& plist : dictionary["GraphicsList"].arrayValue())
        if (auto g = Graphic::graphicWithPropertyListRepresentation(plist, &context.importContext(), false))
            graphics.push_back(std::move(g));
    for (const auto& g : graphics) g->restoreFromArchiveWithContext(&context.importContext());
    return graphics;
}
