#include "DravelShapes/ZDRenderSnapshot.h"

#include <algorithm>
#include <mutex>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/GridDrawing.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/PropertyListContext.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/TextTag.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDDocumentThread.h"
#include "DravelShapes/ZDModel.h"
#include "draw/Context.h"
#include "draw/FontMap.h"
#include "foundation/Value.h"

struct ZDRenderSnapshot::Impl {
    // Declared first so it goes last: the graphics' layouts were made with it.
    draw::FontMap fontMap;

    bool ofModel = false;
    draw::Rect canvasRect;
    draw::Rect area;
    draw::Rect bounds;
    std::size_t count = 0;
    std::optional<draw::Color> backgroundColor;
    std::optional<ZDGridSettings> grid;
    bool gridAbove = false;
    std::optional<draw::Size> pageBreaks;

    // Taken on the main thread; consumed by the first drawing. Each list's
    // source: 0 for the canvas's own graphics, k for the k-th master canvas
    // met (identifiers may repeat across canvases, so each source is read
    // with a context of its own).
    fnd::Array lists;
    std::vector<std::size_t> sources;
    // Text tags resolve against the document (canvas, layer, file), which
    // the copies do not have: their texts as resolved when taken, by the
    // index of the text area among the graphic's (addEditableText).
    std::vector<std::vector<std::pair<std::size_t, fnd::Value>>> texts;
    std::size_t sourceCount = 1;
    fnd::Value backgroundList;
    std::vector<std::pair<long, std::shared_ptr<ImageReference>>> images;

    // Everything below belongs to whichever thread holds the mutex.
    std::mutex mutex;
    bool built = false;
    std::vector<std::shared_ptr<Graphic>> graphics;
    std::shared_ptr<Graphic> background;

    void take(const Graphic& g, PropertyListExportContext& context, std::size_t source = 0) {
        lists.push_back(g.propertyListRepresentation(&context));
        sources.push_back(source);
        std::vector<TextArea*> areas;
        g.addEditableText(areas);
        std::vector<std::pair<std::size_t, fnd::Value>> resolved;
        for (std::size_t k = 0; k < areas.size(); ++k)
            if (areas[k] && !TextTag::tagsInString(areas[k]->contents().utf16()).empty())
                resolved.emplace_back(k, TextArea::attributedStringPropertyList(areas[k]->contentsWithTagsResolved()));
        texts.push_back(std::move(resolved));
        bounds = count++ == 0 ? g.drawingBounds() : draw::unionRect(bounds, g.drawingBounds());
    }

    // Copies of the references the lists name: their bytes and decoded
    // images are immutable and shared; nothing else of the live ones is.
    void takeImages(const PropertyListExportContext& context) {
        for (const auto& ref : context.imageReferences()) {
            if (!ref) continue;
            auto copy = std::make_shared<ImageReference>();
            copy->setOriginalData(ref->originalData(), ref->extension(), ref->image());
            copy->setIdentifier(ref->identifier());
            copy->setStoredSize(ref->storedSize());
            images.emplace_back(ref->identifier(), std::move(copy));
        }
    }

    void build() {
        built = true;
        std::vector<PropertyListImportContext> in(sourceCount);
        for (auto& context : in)
            for (const auto& [id, ref] : images) context.setImageReference(ref, id);
        graphics.reserve(lists.size());
        std::vector<std::size_t> of;
        of.reserve(lists.size());
        for (std::size_t i = 0; i < lists.size(); ++i)
            if (auto g = Graphic::graphicWithPropertyListRepresentation(lists[i], &in[sources[i]], true)) {
                if (!texts[i].empty()) {
                    std::vector<TextArea*> areas;
                    g->addEditableText(areas);
                    for (const auto& [k, text] : texts[i])
                        if (k < areas.size() && areas[k]) areas[k]->loadPropertyListRepresentation(text);
                }
                graphics.push_back(std::move(g));
                of.push_back(sources[i]);
            }
        if (backgroundList.isDictionary()) {
            background = Graphic::graphicWithPropertyListRepresentation(backgroundList, &in[0], true);
            if (background) background->setIsCanvasBackgroundGraphic(true);
        }
        for (std::size_t i = 0; i < graphics.size(); ++i) graphics[i]->restoreFromArchiveWithContext(&in[of[i]]);
        if (background) background->restoreFromArchiveWithContext(&in[0]);
        for (auto& context : in) context.finishModelImport();
        lists.clear();
        lists.shrink_to_fit();
        sources.clear();
        sources.shrink_to_fit();
        texts.clear();
        texts.shrink_to_fit();
        backgroundList = fnd::Value();
        images.clear();
    }
};

ZDRenderSnapshot::ZDRenderSnapshot(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ZDRenderSnapshot::~ZDRenderSnapshot() = default;

std::shared_ptr<const ZDRenderSnapshot> ZDRenderSnapshot::snapshotOfModel(const ZDModel& model,
                                                                          const ZDModelDrawingOptions& options) {
    ZDAssertDocumentThread(model.portfolio(), "canvas");
    auto d = std::make_unique<Impl>();
    d->ofModel = true;
    d->canvasRect = model.finiteCanvasRect();
    d->area = model.drawingRectWithPageSize(model.pageSize(), false);
    PropertyListExportContext context(const_cast<ZDModel*>(&model), false, false);
    if (options.drawBackground) {
        d->backgroundColor = model.backgroundColor();
        if (const auto& bg = model.canvasBackgroundGraphic()) d->backgroundList = bg->propertyListRepresentation(&context);
    }
    const GridInfo& g = model.gridInfo();
    if (options.drawGrid && !options.printing && g.showsGrid) {
        d->grid = ZDGridSettingsOfModel(model);
        d->gridAbove = g.gridAbove;
    }
    if (options.drawPageBreaks && !options.printing && model.canvasSizeIsMeasuredInPages()) d->pageBreaks = model.pageSize();
    // Back to front, as drawModel draws.
    std::vector<const ZDModel*> masters;
    const auto& layers = model.combinedLayers();
    for (std::size_t i = layers.size(); i-- > 0;) {
        const ZDLayer& layer = *layers[i];
        if (!layer.isVisible()) continue;
        if (layer.isLayerClone() && !options.includeMasters) continue;
        if (options.printing && !layer.isPrintable() && !options.includeNonPrintingLayers) continue;
        std::size_t source = 0;
        if (layer.isLayerClone()) {
            const ZDModel* master = static_cast<const ZDLayerClone&>(layer).masterModel().get();
            auto it = std::find(masters.begin(), masters.end(), master);
            source = static_cast<std::size_t>(it - masters.begin()) + 1;
            if (it == masters.end()) masters.push_back(master);
        }
        const auto& graphics = layer.graphics();
        for (std::size_t k = graphics.size(); k-- > 0;) d->take(*graphics[k], context, source);
    }
    d->sourceCount = masters.size() + 1;
    d->takeImages(context);
    return std::shared_ptr<const ZDRenderSnapshot>(new ZDRenderSnapshot(std::move(d)));
}

std::shared_ptr<const ZDRenderSnapshot> ZDRenderSnapshot::snapshotOfGraphics(
    const std::vector<std::shared_ptr<Graphic>>& graphicsInDrawingOrder) {
    // Each graphic checks that this thread owns its document as it is archived.
    auto d = std::make_unique<Impl>();
    PropertyListExportContext context;
    for (const auto& g : graphicsInDrawingOrder)
        if (g) d->take(*g, context);
    d->takeImages(context);
    return std::shared_ptr<const ZDRenderSnapshot>(new ZDRenderSnapshot(std::move(d)));
}

bool ZDRenderSnapshot::isOfModel() const { return impl_->ofModel; }
std::size_t ZDRenderSnapshot::graphicCount() const { return impl_->count; }
draw::Rect ZDRenderSnapshot::drawingBounds() const { return impl_->bounds; }
draw::Rect ZDRenderSnapshot::canvasRect() const { return impl_->canvasRect; }
draw::Rect ZDRenderSnapshot::drawingArea() const { return impl_->area; }

std::size_t ZDRenderSnapshot::draw(draw::Context& context, const ZDDrawingViewProperties& properties,
                                   const std::optional<draw::Rect>& dirtyRect) const {
    Impl& d = *impl_;
    std::lock_guard<std::mutex> lock(d.mutex);
    draw::FontMap::Use use(d.fontMap);
    if (!d.built) d.build();

    ZDDrawingViewProperties p = properties;
    p.drawSelection = false;
    p.selection = nullptr;
    p.isSelected = nullptr;
    p.highlightGraphic = nullptr;

    draw::Rect area = dirtyRect ? *dirtyRect : d.area;
    auto drawGrid = [&] {
        ZDGridSettings s = *d.grid;
        s.pixelsPerPoint = p.pixelsPerPoint;
        DrawGridWithSettingsInRect(context, s, draw::intersectionRect(d.canvasRect, area));
    };
    if (d.ofModel) {
        if (d.backgroundColor) context.fillRect(draw::intersectionRect(d.canvasRect, area), *d.backgroundColor);
        if (d.background) d.background->drawWithViewSettings(context, p);
        if (d.grid && !d.gridAbove) drawGrid();
    }
    std::size_t drawn = 0;
    for (const auto& g : d.graphics) {
        if (dirtyRect && !draw::intersectsRect(g->drawingBounds(), *dirtyRect)) continue;
        g->drawWithViewSettings(context, p);
        ++drawn;
    }
    if (d.ofModel) {
        if (d.grid && d.gridAbove) drawGrid();
        if (d.pageBreaks) DrawPageBreaks(context, d.canvasRect, *d.pageBreaks, p.pixelsPerPoint);
    }
    return drawn;
}
