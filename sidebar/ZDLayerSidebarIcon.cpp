/*
 * Builds a layer's sidebar picture in stages that pass plain values and keep no state between
 * them. Graphics that meet the canvas are chosen and written to a property list; graphics read
 * back from such a list, or others the caller supplies, go to a renderer that adds background and
 * border. Each stage looks up the layer's canvas for itself, and choosing and drawing share one
 * scale function, so they agree on what fits. Writer and reader also share the list key.
 */
#include "sidebar/ZDLayerSidebarIcon.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "DocumentModel.subproj/ZDGraphic2Image.h"
#include "DravelShapes/DuplicationContext.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/PropertyListContext.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "canvas/ZDAbstractDrawingView.h"

namespace {

constexpr const char* GraphicsListKey = "GraphicsList";
// A canvas drawn smaller than this, either way, shows nothing worth drawing.
constexpr double SmallestDrawnCanvas = 5.0;

// The layer's graphics model wins over its plain model. The result is null when both are, so
// callers test it.
ZDModel* canvasOf(const ZDLayer& layer) { return layer.graphicsModel() ? layer.graphicsModel() : layer.model(); }

draw::Size canvasSize(const ZDLayer& layer) {
    ZDModel* m = canvasOf(layer);
    return m ? m->finiteCanvasRect().size : draw::Size();
}

// A side without length gives infinity, so the smaller-of-two choice falls to the other side.
double ratio(double icon, double canvas) {
    return canvas > 0 ? icon / canvas : std::numeric_limits<double>::infinity();
}

// Holds the document's notifications while the layer is read.
class HeldNotifications {
public:
    explicit HeldNotifications(ZDPortfolio* p) : p_(p) {
        if (p_) p_->disallowNotifications();
    }
    ~HeldNotifications() {
        if (p_) p_->allowNotifications();
    }
    // A copy would allow notifications a second time for a single disallow.
    HeldNotifications(const HeldNotifications&) = delete;
    HeldNotifications& operator=(const HeldNotifications&) = delete;

private:
    ZDPortfolio* p_;
};

}  // namespace

double ZDLayerIconScale(draw::Size canvas, draw::Size icon) {
    const double s = std::min(ratio(icon.width, canvas.width), ratio(icon.height, canvas.height));
    // An 800 by 600 canvas in a 40 by 40 icon has ratios 0.05 and about 0.067, so 0.05 is used. An
    // empty canvas has two infinite ratios, which the cap turns into 1. The NaN test is needed
    // because std::min would hand a NaN first argument back.
    return std::isnan(s) ? 1.0 : std::min(s, 1.0);
}

bool ZDLayerIconCanvasTooSmall(draw::Size canvas, draw::Size icon) {
    const double s = ZDLayerIconScale(canvas, icon);
    // A 1000 by 100 canvas in a 40 by 40 icon has scale 0.04 and would be 4 high, which is too
    // small.
    return canvas.width * s < SmallestDrawnCanvas || canvas.height * s < SmallestDrawnCanvas;
}

std::vector<std::shared_ptr<Graphic>> ZDLayerIconGraphics(const ZDLayer& layer, draw::Size icon) {
    ZDModel* m = canvasOf(layer);
    std::vector<std::shared_ptr<Graphic>> chosen;
    const draw::Size canvas = canvasSize(layer);
    if (!m || ZDLayerIconCanvasTooSmall(canvas, icon)) return chosen;
    // The layer lists its graphics front first; they are drawn back first.
    const std::vector<std::shared_ptr<Graphic>> all = layer.tempArrayOfLayerGraphics();
    const std::vector<std::shared_ptr<Graphic>> candidates(all.rbegin(), all.rend());
    // However small: on a dense layer together they are what its icon shows.
    const draw::Rect area = m->finiteCanvasRect();
    // Null entries are dropped here, which lets the snapshot code use each result without a test.
    for (const auto& g : candidates)
        if (g && draw::intersectsRect(g->drawingBounds(), area)) chosen.push_back(g);
    return chosen;
}

fnd::Value ZDLayerGraphicsDictionaryForIconDrawing(const ZDLayer& layer, draw::Size icon) {
    ZDModel* m = canvasOf(layer);
    // Declared before the export context, so notifications return last, after the context is gone.
    HeldNotifications held(m ? m->portfolio() : nullptr);
    PropertyListExportContext context(m, false, false);
    fnd::Array list;
    for (const auto& g : ZDLayerIconGraphics(layer, icon)) list.push_back(g->propertyListRepresentation(&context));
    fnd::Dictionary d;
    d[GraphicsListKey] = fnd::Value(std::move(list));
    return fnd::Value(std::move(d));
}

std::vector<std::shared_ptr<Graphic>> ZDLayerRestoreGraphicsFromDictionary(const ZDLayer& layer,
                                                                           const fnd::Value& dictionary) {
    ZDModel* m = canvasOf(layer);
    DuplicationContext context(m);
    PropertyListImportContext& import = context.importContext();
    // The copies show the document's own images.
    if (m && m->portfolio())
        for (const auto& ref : m->portfolio()->imageReferences())
            if (ref && ref->identifier()) import.setImageReference(ref, ref->identifier());
    std::vector<std::shared_ptr<Graphic>> out;
    const fnd::Value* list = dictionary.isDictionary() ? dictionary.find(GraphicsListKey) : nullptr;
    if (!list || !list->isArray()) return out;
    for (const fnd::Value& entry : list->arrayValue())
        if (auto g = Graphic::graphicWithPropertyListRepresentation(entry, &import, false)) out.push_back(std::move(g));
    // Runs once on the whole batch, when every graphic that could be made exists.
    context.finish(out);
    return out;
}

// The clone test comes first, so a layer that is both clone and artboard gets the master colour.
draw::Color ZDLayerIconBackground(const ZDLayer& layer) {
    if (layer.isLayerClone()) return ZDAbstractDrawingView::masterLayerColor().withAlpha(0.3);
    if (layer.isArtboardLayer()) return ZDAbstractDrawingView::artboardLayerColor().withAlpha(0.3);
    return draw::Color::whiteColor().withAlpha(0.3);
}

int ZDLayerIconBorderType(const ZDLayer& layer) {
    if (layer.isLayerClone())
        return layer.isArtboardLayer() ? ZDGraphic2Image::DoubleDashedBorder : ZDGraphic2Image::DoubleSolidBorder;
    return layer.isArtboardLayer() ? ZDGraphic2Image::DashedBorder : ZDGraphic2Image::SolidBorder;
}

draw::Image::Ptr ZDLayerDrawCanvasSidebarIcon(const ZDLayer& layer, draw::Size icon,
                                              const std::vector<std::shared_ptr<Graphic>>& graphics,
                                              double devicePixelRatio) {
    ZDModel* m = canvasOf(layer);
    const draw::Rect canvas = m ? m->finiteCanvasRect() : draw::Rect();
    ZDGraphic2Image renderer(graphics, m);
    renderer.setDrawsLiveGraphics(true);
    renderer.setDrawBackground(true);
    renderer.setBackgroundColor(ZDLayerIconBackground(layer));
    renderer.setBorderType(ZDLayerIconBorderType(layer));
    renderer.setScale(ZDLayerIconScale(canvas.size, icon));
    // The bounds are the whole canvas, not the extent of the graphics, so empty margins keep their
    // place. The scale comes from the same rectangle: 800 by 600 at 0.05 fills 40 by 30.
    renderer.setBounds(canvas);
    renderer.setThinnestPossibleLine(0.4);
    renderer.setIgnoreVisibility(true);
    return renderer.screenImage(devicePixelRatio);
}
