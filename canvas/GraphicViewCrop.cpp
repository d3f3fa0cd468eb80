// Editing the crop of an image: while an image graphic's crop is edited, a
// press on its image (but not on its outline) slides the image inside the
// shape (Shift keeps to one axis), one of the eight knobs of an image drawn
// at its natural size or tiled resizes the image's box (Shift keeps its
// proportions, Option its centre), and the shape's own knobs resize the crop. Edit Crop
// turns it on for the only selected image (or the canvas background's);
// Return, Edit Crop again or a selection it no longer fits ends it.

#include <cmath>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ImageFill.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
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

// A canvas point in the graphic's own axes (its rotation and flips undone),
// the space its image is laid out in.
draw::Point unrotated(const Graphic& g, draw::Point p) { return g.inverseTransform().transformPoint(p); }

// How far the image's centre may travel from the bounds' centre per unit of
// fractional offset.
double travel(double image, double bounds, bool tiled) { return tiled ? bounds / 2 - image / 2 : (image + bounds) / 2; }

// A new fractional offset coordinate after an edge of the image's box moved
// (sigma +1 for the left or bottom edge, -1 for the right or top edge).
double offsetAfterResize(double o0, double g, double w0, double w1, double sigma, bool tiled) {
    const double t0 = tiled ? g - w0 / 2 : g + w0 / 2, t1 = tiled ? g - w1 / 2 : g + w1 / 2;
    if (t1 == 0) return o0;  // a tiled image as wide as the graphic: nothing to travel over
    return (o0 * t0 + sigma * (w0 - w1) / 2) / t1;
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

draw::Point fractionalOffsetOfRect(const draw::Rect& image, const draw::Rect& bounds, bool tiled) {
    const double tx = travel(image.width(), bounds.width(), tiled), ty = travel(image.height(), bounds.height(), tiled);
    const double cx = image.midX() - bounds.midX(), cy = image.midY() - bounds.midY();
    auto clamp = [](double v) { return std::isfinite(v) ? std::fmin(1, std::fmax(-1, v)) : 0.0; };
    return {tx != 0 ? clamp(cx / tx) : 0, ty != 0 ? clamp(-cy / ty) : 0};
}

draw::Point imageMoveOffset(const draw::Rect& image, const draw::Rect& bounds, bool tiled, draw::Point from,
                            draw::Point to, bool shift, ImageMoveBias& bias) {
    if (shift) {
        const double ax = bias.x + std::fabs(to.x - from.x), ay = bias.y + std::fabs(to.y - from.y);
        if (ax > ay) {
            to.y = from.y;
            bias = {50, 0};
        } else {
            to.x = from.x;
            bias = {0, 50};
        }
    }
    return fractionalOffsetOfRect(draw::offsetRect(image, to.x - from.x, to.y - from.y), bounds, tiled);
}

int imageFrameKnob(int knob) {
    static const int mirrored[9] = {0, 3, 2, 1, 8, 7, 6, 5, 4};
    return knob >= 0 && knob <= 8 ? mirrored[knob] : 0;
}

ImageResizeStep imageResizeStep(const ImageResizeStart& st, draw::Point delta, bool shift, bool option) {
    const int k = st.knob;
    const double W = st.natural.width * st.scale.width, H = st.natural.height * st.scale.height;
    ImageResizeStep out{st.offset, st.scale};
    if (W <= 0 || H <= 0 || k < 1 || k > 8) return out;
    static const double ux[9] = {0, 0, 0, 0, 0.5, 1, 1, 1, 0.5}, uy[9] = {0, 0, 0.5, 1, 1, 1, 0.5, 0, 0};
    draw::Point q{ux[k] * W + delta.x, uy[k] * H + delta.y};
    if (shift && (k == 1 || k == 5)) q.x = W * q.y / H;
    if (shift && (k == 3 || k == 7)) q.x = W * (H - q.y) / H;
    const bool left = k <= 3, right = k >= 5 && k <= 7, bottom = k == 1 || k == 7 || k == 8, top = k >= 3 && k <= 5;
    // With Option the box may shrink through its centre: it stays at least 1 point.
    auto newSize = [&](double size, double along, bool lowEdge) {
        if (lowEdge) {
            const double m = std::fmin(along, size - 1);
            return option ? std::fmax(1, size - 2 * m) : size - m;
        }
        const double far = std::fmax(1, along);
        return option ? std::fmax(1, 2 * far - size) : far;
    };
    if (left || right) {
        const double W1 = newSize(W, q.x, left);
        out.scale.width = st.scale.width * W1 / W;
        if (!option) out.offset.x = offsetAfterResize(st.offset.x, st.bounds.width() / 2, W, W1, left ? 1 : -1, st.tiled);
    }
    if (bottom || top) {
        const double H1 = newSize(H, q.y, bottom);
        out.scale.height = st.scale.height * H1 / H;
        if (!option) out.offset.y = offsetAfterResize(st.offset.y, st.bounds.height() / 2, H, H1, bottom ? 1 : -1, st.tiled);
    }
    if (shift) {
        if (k == 4 || k == 8) out.scale.width = st.scale.width * out.scale.height / st.scale.height;
        else out.scale.height = st.scale.height * out.scale.width / st.scale.width;
    }
    auto clamp = [](double v) { return std::isfinite(v) ? std::fmin(1, std::fmax(-1, v)) : 0.0; };
    out.offset = {clamp(out.offset.x), clamp(out.offset.y)};
    return out;
}

}  // namespace canvasinteraction

SolidGraphic* GraphicViewDirectEditing::cropEditingGraphic() const {
    auto g = cropEditing_.lock();
    return g ? static_cast<SolidGraphic*>(g.get()) : nullptr;
}

void GraphicViewDirectEditing::setCropEditingGraphic(SolidGraphic* graphic) {
    if (graphic == cropEditingGraphic()) return;
    cropEditing_ = graphic ? graphic->weak_from_this() : std::weak_ptr<Graphic>();
    view_.setNeedsDisplay(true);
    fnd::NotificationCenter::defaultCenter().post(CropEditingStateChangedNotification, nullptr);
}

bool GraphicViewDirectEditing::canEditCrop() const {
    ZDSelection* sel = view_.selection();
    ZDModel* m = view_.graphModel();
    if (!sel || !m || view_.isReadOnly()) return false;
    const auto& selected = sel->selectedGraphics();
    if (selected.empty()) return imageGraphic(m->canvasBackgroundGraphic().get()) != nullptr;
    return selected.size() == 1 && imageGraphic(selected.front().get()) && !selected.front()->isLocked();
}

void GraphicViewDirectEditing::editCropping() {
    if (cropEditingGraphic()) {
        setCropEditingGraphic(nullptr);
        return;
    }
    if (!canEditCrop()) return;
    ZDSelection* sel = view_.selection();
    Graphic* target =
        sel->isEmpty() ? view_.graphModel()->canvasBackgroundGraphic().get() : sel->selectedGraphics().back().get();
    setCropEditingGraphic(imageGraphic(target));
}

void GraphicViewDirectEditing::endCropEditing() {
    if (cropEditingGraphic()) setCropEditingGraphic(nullptr);
}

void GraphicView::editCropping(kit::Object*) { directEditing_->editCropping(); }

void GraphicView::endCropEditing(kit::Object*) { directEditing_->endCropEditing(); }

bool GraphicViewDirectEditing::validateCropItem(kit::MenuItem& item) {
    item.setState(cropEditingGraphic() ? kit::ControlState::On : kit::ControlState::Off);
    return cropEditingGraphic() != nullptr || canEditCrop();
}

void GraphicViewDirectEditing::endCropEditingUnlessSelectionFits() {
    SolidGraphic* c = cropEditingGraphic();
    if (!c) return;
    ZDSelection* sel = view_.selection();
    ZDModel* m = view_.graphModel();
    const bool background = m && c == m->canvasBackgroundGraphic().get();
    const bool fits = c->layer() || background;
    if (!fits || !sel || (background ? !sel->isEmpty() : !(sel->count() == 1 && sel->graphicIsSelected(c))))
        setCropEditingGraphic(nullptr);
}

bool GraphicViewDirectEditing::trackCropEditingPress(const kit::Event& e, draw::Point P) {
    SolidGraphic* C = cropEditingGraphic();
    ZDModel* m = view_.graphModel();
    if (!C || !m || !view_.window()) return false;
    const auto keep = C->shared_from_this();
    auto alive = [&] { return C->layer() || C == m->canvasBackgroundGraphic().get(); };
    const double knobScale = 1 / std::max(view_.pixelsPerPoint(), 1e-9);
    const draw::Rect bounds = C->geometricBounds();
    const draw::Point local = unrotated(*C, P);
    std::shared_ptr<const ImageFill> fill = C->imageFill();
    if (!fill) return false;
    const draw::Rect image = fill->imageRectInBounds(bounds);
    const bool tiled = fill->imageSizing() == ImageFill::Tile;
    const bool boxed = tiled || fill->imageSizing() == ImageFill::Natural;
    const int corner = boxed ? canvasinteraction::knobOfRect(image, local, knobScale) : 0;
    const bool onImage = draw::pointInRect(local, image);
    const bool onStroke = C->solidPath().isStrokeHitByPoint(P, view_.hitPadding());
    if (!corner && (!onImage || onStroke)) return false;  // the ordinary press: knobs, moves
    // Slide the image (or resize its box by a knob) until the release.
    kit::Application& app = kit::Application::shared();
    const std::shared_ptr<const ImageFill> start = fill;
    const draw::Point from = local;
    canvasinteraction::ImageMoveBias bias;
    canvasinteraction::ImageResizeStart resize;
    resize.knob = canvasinteraction::imageFrameKnob(corner);
    resize.natural = fill->imageReference() ? fill->imageReference()->size() : draw::Size{};
    resize.scale = fill->computedScalePair();
    resize.offset = fill->hasFractionalOffset() ? fill->fractionalOffset()
                                                : canvasinteraction::fractionalOffsetOfRect(image, bounds, tiled);
    resize.bounds = bounds;
    resize.tiled = tiled;
    canvasinteraction::PeriodicRestart periodic(0.1, 0.1);
    draw::Point lastWindow = e.locationInWindow;
    unsigned flags = e.modifierFlags;
    for (;;) {
        auto next = app.nextEventMatchingMask(kit::EventMasks::LeftMouseUp | kit::EventMasks::LeftMouseDragged |
                                                  kit::EventMasks::FlagsChanged | kit::EventMasks::Periodic,
                                              std::nullopt, fnd::EventTrackingRunLoopMode, true);
        if (!next || !view_.window() || !alive() || cropEditingGraphic() != C) break;
        if (next->type != kit::EventType::Periodic) {
            flags = next->modifierFlags;
            if (next->type != kit::EventType::FlagsChanged) lastWindow = next->locationInWindow;
        }
        const bool shift = (flags & kit::EventModifierFlags::Shift) != 0;
        const bool option = (flags & kit::EventModifierFlags::Option) != 0;
        const draw::Point p = unrotated(*C, view_.convertPointFromView(lastWindow, nullptr));
        // The image's box reaches past the shape: its old place and its knobs go too.
        const double margin = 8 * knobScale;
        view_.setNeedsDisplayInRect(draw::insetRect(cropImageBounds(), -margin, -margin));
        if (corner) {
            // The pointer's travel in the image's frame (y up).
            const auto step = canvasinteraction::imageResizeStep(resize, {p.x - from.x, from.y - p.y}, shift, option);
            C->setFractionalImageOffset(step.offset, nullptr);
            C->setComputedScale(step.scale.width, step.scale.height, nullptr);
        } else {
            C->setFractionalImageOffset(canvasinteraction::imageMoveOffset(image, bounds, tiled, from, p, shift, bias), nullptr);
        }
        view_.setNeedsDisplayInRect(C->drawingBounds());
        view_.setNeedsDisplayInRect(draw::insetRect(cropImageBounds(), -margin, -margin));
        if (next->type == kit::EventType::LeftMouseUp) break;
    }
    periodic.stop();
    fnd::UndoManager* undo = view_.undoManager();
    std::shared_ptr<const ImageFill> end = C->imageFill();
    if (alive() && end && draw::nearlyEqual(end->imageRectInBounds(bounds), image, 1e-9)) {
        // The image is where it was: keep the fill as it was, no step.
        C->setImageFill(start, nullptr);
        end = start;
    }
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
