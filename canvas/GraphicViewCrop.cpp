// Editing the crop of an image: while an image graphic's crop is edited, a
// press on its image (but not on its outline) slides the image inside the
// shape, a corner of an image drawn at its natural size scales it about the
// opposite corner, and the shape's own knobs resize the crop. Edit Crop
// turns it on for the only selected image (or the canvas background's);
// Return, Edit Crop again or a selection it no longer fits ends it.

#include <cmath>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ImageFill.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewInteraction.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/Window.h"

namespace {

SolidGraphic* imageGraphic(Graphic* g) {
    if (!g || !g->isSolidGraphic() || !g->imageFill() || g->imageFill()->isEmpty()) return nullptr;
    return static_cast<SolidGraphic*>(g);
}

// A canvas point in the graphic's own axes (its rotation about its centre undone).
draw::Point unrotated(const Graphic& g, draw::Point p) {
    const double r = -g.rotation() * M_PI / 180;
    if (r == 0) return p;
    const draw::Point c = g.center();
    const double dx = p.x - c.x, dy = p.y - c.y;
    return {c.x + dx * std::cos(r) - dy * std::sin(r), c.y + dx * std::sin(r) + dy * std::cos(r)};
}

}  // namespace

namespace canvasinteraction {

int imageKnobOfRect(const draw::Rect& image, draw::Point p, double knobScale) {
    const int k = knobOfRect(image, p, knobScale);
    return k % 2 == 1 ? k : 0;  // the corners only
}

double imageScaleForCorner(const draw::Rect& image, double scale, int corner, draw::Point p) {
    // The opposite corner stays; the scale follows the larger proportion.
    const double ox = (corner == 1 || corner == 3) ? image.maxX() : image.minX();
    const double oy = (corner == 1 || corner == 7) ? image.maxY() : image.minY();
    if (image.width() <= 0 || image.height() <= 0) return scale;
    const double fx = std::fabs(p.x - ox) / image.width(), fy = std::fabs(p.y - oy) / image.height();
    const double s = scale * std::max(fx, fy);
    return std::max(s, 0.01);
}

}  // namespace canvasinteraction

SolidGraphic* GraphicView::cropEditingGraphic() const {
    auto g = cropEditing_.lock();
    return g ? static_cast<SolidGraphic*>(g.get()) : nullptr;
}

void GraphicView::setCropEditingGraphic(SolidGraphic* graphic) {
    if (graphic == cropEditingGraphic()) return;
    cropEditing_ = graphic ? graphic->weak_from_this() : std::weak_ptr<Graphic>();
    setNeedsDisplay(true);
    fnd::NotificationCenter::defaultCenter().post(CropEditingStateChangedNotification, nullptr);
}

bool GraphicView::canEditCrop() const {
    ZDSelection* sel = selection();
    ZDModel* m = graphModel();
    if (!sel || !m || isReadOnly()) return false;
    const auto& selected = sel->selectedGraphics();
    if (selected.empty()) return imageGraphic(m->canvasBackgroundGraphic().get()) != nullptr;
    return selected.size() == 1 && imageGraphic(selected.front().get()) && !selected.front()->isLocked();
}

void GraphicView::editCropping(kit::Object*) {
    if (cropEditingGraphic()) {
        setCropEditingGraphic(nullptr);
        return;
    }
    if (!canEditCrop()) return;
    ZDSelection* sel = selection();
    Graphic* target = sel->isEmpty() ? graphModel()->canvasBackgroundGraphic().get() : sel->selectedGraphics().back().get();
    setCropEditingGraphic(imageGraphic(target));
}

void GraphicView::endCropEditing(kit::Object*) {
    if (cropEditingGraphic()) setCropEditingGraphic(nullptr);
}

bool GraphicView::validateCropItem(kit::MenuItem& item) {
    item.setState(cropEditingGraphic() ? kit::ControlState::On : kit::ControlState::Off);
    return cropEditingGraphic() != nullptr || canEditCrop();
}

void GraphicView::endCropEditingUnlessSelectionFits() {
    SolidGraphic* c = cropEditingGraphic();
    if (!c) return;
    ZDSelection* sel = selection();
    ZDModel* m = graphModel();
    const bool background = m && c == m->canvasBackgroundGraphic().get();
    const bool fits = c->layer() || background;
    if (!fits || !sel || (background ? !sel->isEmpty() : !(sel->count() == 1 && sel->graphicIsSelected(c))))
        setCropEditingGraphic(nullptr);
}

bool GraphicView::trackCropEditingPress(const kit::Event& e, draw::Point P) {
    SolidGraphic* C = cropEditingGraphic();
    ZDModel* m = graphModel();
    if (!C || !m || !window()) return false;
    const auto keep = C->shared_from_this();
    auto alive = [&] { return C->layer() || C == m->canvasBackgroundGraphic().get(); };
    const double knobScale = 1 / std::max(pixelsPerPoint(), 1e-9);
    const draw::Rect bounds = C->geometricBounds();
    const draw::Point local = unrotated(*C, P);
    std::shared_ptr<const ImageFill> fill = C->imageFill();
    if (!fill) return false;
    const draw::Rect image = fill->imageRectInBounds(bounds);
    const int corner = fill->imageSizing() == ImageFill::Natural ? canvasinteraction::imageKnobOfRect(image, local, knobScale) : 0;
    const bool onImage = draw::pointInRect(local, image);
    const bool onStroke = C->solidPath().isStrokeHitByPoint(P, hitPadding());
    if (!corner && (!onImage || onStroke)) return false;  // the ordinary press: knobs, moves
    // Slide the image (or scale it by a corner) until the release.
    kit::Application& app = kit::Application::shared();
    const std::shared_ptr<const ImageFill> start = fill;
    const draw::Point from = local;
    canvasinteraction::PeriodicRestart periodic(0.1, 0.1);
    draw::Point lastWindow = e.locationInWindow;
    for (;;) {
        auto next = app.nextEventMatchingMask(kit::EventMasks::LeftMouseUp | kit::EventMasks::LeftMouseDragged |
                                                  kit::EventMasks::Periodic,
                                              std::nullopt, fnd::EventTrackingRunLoopMode, true);
        if (!next || !window() || !alive() || cropEditingGraphic() != C) break;
        if (next->type != kit::EventType::Periodic) lastWindow = next->locationInWindow;
        const draw::Point p = unrotated(*C, convertPointFromView(lastWindow, nullptr));
        std::shared_ptr<const ImageFill> now;
        if (corner) {
            const double s = canvasinteraction::imageScaleForCorner(image, start->computedScale(), corner, p);
            // The opposite corner stays where it was.
            const double w = image.width() * s / start->computedScale(), h = image.height() * s / start->computedScale();
            const double x = (corner == 1 || corner == 3) ? image.maxX() - w : image.minX();
            const double y = (corner == 1 || corner == 7) ? image.maxY() - h : image.minY();
            const draw::Point offset{x + w / 2 - bounds.midX(), y + h / 2 - bounds.midY()};
            now = start->fillWithComputedScale(s)->fillWithImageOffset(offset);
        } else {
            const draw::Point o = start->imageOffset();
            now = start->fillWithImageOffset({o.x + p.x - from.x, o.y + p.y - from.y});
        }
        C->setImageFill(now, nullptr);
        setNeedsDisplayInRect(C->drawingBounds());
        if (next->type == kit::EventType::LeftMouseUp) break;
    }
    periodic.stop();
    fnd::UndoManager* undo = undoManager();
    std::shared_ptr<const ImageFill> end = C->imageFill();
    if (alive() && end && !end->isEqualToImageFill(*start)) {
        // One step from the image of the press to the image now.
        C->setImageFill(start, nullptr);
        if (undo) undo->beginUndoGrouping();
        C->setImageFill(end, undo);
        if (undo) {
            registerSelectionRestorer(undo, pressSelection_);
            const char* english = corner ? "Scale Image" : "Move Image";
            undo->setActionName(fnd::localizedString(english, "UndoStrings", nullptr, english));
            undo->endUndoGrouping();
        }
    }
    return true;
}
