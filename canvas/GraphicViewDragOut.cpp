// Dragging the selection out of the canvas view: to another window, another
// program or back into this view. The data of the drag comes from the writer
// the pasteboard commands install.

#include <algorithm>

#include <cairo.h>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDragging.h"
#include "ZorvAppKit/ZAFlagsChangedNotification.h"
#include "foundation/NotificationCenter.h"
#include "kit/Application.h"
#include "kit/DraggingSession.h"
#include "kit/Event.h"
#include "draw/Image.h"

namespace {

GraphicViewDragging::DragDataWriter& dragDataWriter() {
    static GraphicViewDragging::DragDataWriter writer;
    return writer;
}

// Graphics leave as copies: into other programs and other windows, and back here.
class CopyingSource : public kit::DraggingSource {
public:
    kit::DragOperation sourceOperationMaskForDraggingContext(kit::DraggingSession&, kit::DraggingContext) override {
        return kit::DragOperationCopy;
    }
    // The keys may have changed while the drag held the pointer: whoever
    // shows something by the modifiers looks at them again.
    void draggingSessionEnded(kit::DraggingSession&, draw::Point, kit::DragOperation) override {
        fnd::NotificationCenter::defaultCenter().post(ZAFlagsChangedNotificationName,
                                                      kit::Application::shared().currentEvent());
    }
};

}  // namespace

void GraphicViewDragging::setDragDataWriter(DragDataWriter writer) { dragDataWriter() = std::move(writer); }

std::vector<std::pair<std::string, std::string>> GraphicViewDragging::dragDataForGraphics(
    const std::vector<std::shared_ptr<Graphic>>& graphics) {
    if (graphics.empty() || !dragDataWriter()) return {};
    return dragDataWriter()(view_, graphics);
}

std::vector<std::pair<std::string, std::string>> GraphicView::dragDataForGraphics(
    const std::vector<std::shared_ptr<Graphic>>& graphics) {
    return dragging_->dragDataForGraphics(graphics);
}

bool GraphicViewDragging::beginDraggingSelection(const kit::Event& event) {
    ZDSelection* sel = view_.selection();
    if (!sel || sel->isEmpty()) return false;
    return beginDraggingGraphics(sel->orderedSelectedGraphics(), event);
}

bool GraphicViewDragging::beginDraggingGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics,
                                                const kit::Event& event) {
    ZDModel* model = view_.graphModel();
    if (graphics.empty() || !model || !dragDataWriter()) return false;
    kit::DraggingItem item;
    item.pasteboardData = dragDataWriter()(view_, graphics);
    if (item.pasteboardData.empty()) return false;
    // The picture covers what is drawn, strokes and shadows included.
    item.draggingFrame = ZDModel::integralDrawingBoundsForGraphics(graphics);
    item.image = dragImageForGraphics(graphics);
    static CopyingSource source;
    draggingGraphics_ = graphics;
    auto session = kit::beginDraggingSession(view_, {std::move(item)}, event, &source);
    if (session && session->hasEnded()) draggingGraphics_.clear();
    else if (session) session->setEndedHandler([this](kit::DragOperation) { draggingGraphics_.clear(); });
    return session != nullptr;
}

std::shared_ptr<const draw::Image> GraphicViewDragging::dragImageForGraphics(
    const std::vector<std::shared_ptr<Graphic>>& graphics) {
    auto& renderer = dragImageRenderer();
    if (!renderer) return nullptr;
    auto rendered = renderer(view_, graphics);
    if (!rendered) return nullptr;
    auto bitmap = rendered->rasterize(rendered->dpiX() / 72.0);
    if (!bitmap || !*bitmap) return rendered;
    // The picture that follows the pointer shows the graphics half transparent.
    const draw::Image& b = **bitmap;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, b.pixelWidth(), b.pixelHeight());
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_surface(cr, b.cairoSurface(), 0, 0);
    cairo_paint_with_alpha(cr, 0.5);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    auto faded = draw::Image::fromCairoSurface(surface, b.dpiX(), b.dpiY());
    cairo_surface_destroy(surface);
    return faded ? *faded : rendered;
}

GraphicViewDragging::DragImageRenderer& GraphicViewDragging::dragImageRenderer() {
    static DragImageRenderer renderer;
    return renderer;
}
