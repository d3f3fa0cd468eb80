#include "canvas/OverlayView.h"

#include <algorithm>
#include <cmath>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDGuide.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "canvas/GraphicView.h"
#include "draw/BezierPath.h"
#include "draw/Color.h"
#include "draw/Context.h"
#include "draw/Targets.h"
#include "kit/Layer.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"

namespace {

std::function<draw::Color()>& smartGuidesColorSource() {
    static std::function<draw::Color()> source;
    return source;
}

// Layers added by the overlay carry their kind, so clearing can tell a
// move's snapshot (whose graphic must be told) from feedback.
class SnapshotLayer : public kit::ImageLayer {
public:
    std::shared_ptr<Graphic> graphic;
};

}  // namespace

OverlayView::OverlayView(const draw::Rect& frame) : kit::View(frame) {
    setDrawsInOverlay(true);
    setWantsLayer(true);
}

OverlayView::~OverlayView() {
    // Snapshots still sliding report their graphics no more.
    finished_ = nullptr;
    clearAnimations();
}

void OverlayView::setSmartGuidesColorSource(std::function<draw::Color()> source) {
    smartGuidesColorSource() = std::move(source);
}

GraphicView* OverlayView::graphicView() const {
    auto* scroll = dynamic_cast<kit::ScrollView*>(superview());
    return scroll ? dynamic_cast<GraphicView*>(scroll->documentView()) : nullptr;
}

OverlayView::Mapping OverlayView::canvasToOverlayMapping() const {
    Mapping m;
    GraphicView* gv = graphicView();
    if (!gv) return m;
    const draw::Rect v = visibleRect();
    const draw::Rect r = convertRectToView(v, gv);
    if (r.width() <= 0 || r.height() <= 0) return m;
    const double sx = v.width() / r.width(), sy = v.height() / r.height();
    m.transform = draw::AffineTransform::translation(-r.x(), -r.y());
    m.transform.append(draw::AffineTransform::scaling(sx, sy));
    m.transform.append(draw::AffineTransform::translation(v.x(), v.y()));
    m.lineWidth = 1 / sx;
    m.canvasVisibleRect = gv->visibleRect();
    return m;
}

// ---- guides

void OverlayView::addGuide(std::shared_ptr<ZDGuide> guide) {
    if (!guide) return;
    guides_.push_back(guide);
    if (GraphicView* gv = graphicView())
        setNeedsDisplayInRect(convertRectFromView(guide->drawingBoundsWithLineWidth(1.0, gv->visibleRect()), gv));
}

void OverlayView::clearGuides() {
    if (guides_.empty()) return;
    GraphicView* gv = graphicView();
    if (!gv) return;
    guides_.clear();
    setNeedsDisplayInRect(convertRectFromView(gv->visibleRect(), gv));
}

void OverlayView::drawRect(const draw::Rect&, draw::Context& context) {
    // The window clears the overlay plane before it draws there, so an
    // overlay without guides costs nothing (a scroll repaints it whole).
    GraphicView* gv = graphicView();
    if (!gv || (guides_.empty() && !dropRect_)) return;
    const Mapping m = canvasToOverlayMapping();
    if (dropRect_) drawDropFeedback(context, m);
    if (guides_.empty()) return;
    context.saveGState();
    context.concat(m.transform);
    const draw::Color color = smartGuidesColorSource() ? smartGuidesColorSource()() : draw::Color::blackColor();
    // One-pixel lines sit on pixel centres on ordinary screens; a
    // high-density screen draws them as they fall.
    const bool defuzz = !window() || window()->backingScaleFactor() <= 1.0;
    for (const auto& guide : guides_) guide->drawWithLineWidth(context, m.lineWidth, m.canvasVisibleRect, color, defuzz);
    context.restoreGState();
}

// ---- target feedback

std::shared_ptr<kit::Layer> OverlayView::targetOutlineLayer(const Graphic& g) const {
    GraphicView* gv = graphicView();
    if (!gv) return nullptr;
    const draw::Rect r = convertRectFromView(gv->invalidationRectForGraphic(g), gv);
    auto layer = std::make_shared<kit::ShapeLayer>();
    ZDModel* model = g.model();
    const ZDLayer* graphicLayer = g.layer();
    const draw::Color color = model && model->isMasterModel()                      ? gv->selectionMasterHighlightColor()
                              : graphicLayer && graphicLayer->isArtboardLayer() ? gv->artboardsHighlightColor()
                                                                                : gv->selectionHighlightColor();
    layer->setStrokeColor(color.withAlpha(1));
    layer->setFillColor(std::nullopt);
    layer->setBounds(r);
    layer->setPosition(r.origin);
    layer->setOpacity(TargetStartingOpacity);
    draw::BezierPath path = g.selectionHighlightPath();
    if (!path.isEmpty()) {
        path.transform(canvasToOverlayMapping().transform);
        layer->setPath(std::make_shared<draw::BezierPath>(std::move(path)));
    }
    const auto stroke = g.strokeStyle();
    const double w = stroke && stroke->draws() ? stroke->lineWidth() + 3.0 : 4.0;
    layer->setLineWidth(std::fabs(convertSizeFromView({w, w}, gv).width));
    return layer;
}

void OverlayView::animateTargetGraphic(const Graphic* target) {
    clearAnimations();
    if (!target) return;
    auto outline = targetOutlineLayer(*target);
    if (!outline || !layer()) return;
    layer()->addSublayer(outline);
    kit::Animation pulse;
    pulse.property = kit::Animation::Property::Opacity;
    pulse.fromOpacity = TargetStartingOpacity;
    pulse.toOpacity = 0;
    pulse.duration = PulseDuration;
    pulse.autoreverses = true;
    pulse.repeatCount = PulseRepeatCount;
    std::weak_ptr<kit::Layer> weak = outline;
    pulse.didStop = [weak](bool) {
        if (auto l = weak.lock()) l->removeFromSuperlayer();
    };
    outline->addAnimation(pulse, "opacity");
}

// ---- move animations

void OverlayView::animate(const std::shared_ptr<Graphic>& graphic, const draw::Rect& start, const draw::Rect& end) {
    if (!graphic || !layer() || start.isEmpty()) return;
    // A snapshot of the graphic alone, at the size it starts at.
    const draw::Rect d = graphic->drawingBounds();
    if (d.width() <= 0 || d.height() <= 0) return;
    const double scale = std::min(start.height() / d.height(), start.width() / d.width());
    draw::BitmapOptions options;
    options.flipped = true;
    options.scale = std::max(scale, 0.01) * (window() ? window()->backingScaleFactor() : 1.0);
    auto target = draw::BitmapTarget::create(d.size, options);
    if (!target.ok()) return;
    draw::Context& ctx = target.value()->context();
    ctx.translate(-d.x(), -d.y());
    graphic->drawWithViewSettings(ctx, ZDDrawingViewProperties{});
    auto image = target.value()->makeImage();
    if (!image.ok()) return;

    auto snapshot = std::make_shared<SnapshotLayer>();
    snapshot->graphic = graphic;
    snapshot->setImage(image.value());
    snapshot->setBounds({{0, 0}, start.size});
    snapshot->setPosition(end.origin);
    layer()->addSublayer(snapshot);

    kit::Animation slide;
    slide.property = kit::Animation::Property::Position;
    slide.fromPosition = start.origin;
    slide.toPosition = end.origin;
    slide.duration = MoveDuration;
    std::weak_ptr<char> alive = alive_;
    std::weak_ptr<SnapshotLayer> weak = snapshot;
    slide.didStop = [this, alive, weak](bool) {
        auto l = weak.lock();
        if (!l || alive.expired()) return;
        std::shared_ptr<Graphic> g = std::move(l->graphic);
        if (g && finished_) finished_(*g);
    };
    snapshot->addAnimation(slide, "position");
    kit::Animation fade;
    fade.property = kit::Animation::Property::Opacity;
    fade.fromOpacity = 1;
    fade.toOpacity = 0;
    fade.duration = MoveDuration;
    fade.didStop = [weak](bool) {
        if (auto l = weak.lock()) l->removeFromSuperlayer();
    };
    snapshot->addAnimation(fade, "opacity");
}

void OverlayView::clearAnimations() {
    kit::Layer* root = layer();
    if (!root) return;
    // Copies: stopping an animation removes its layer from the list.
    const std::vector<std::shared_ptr<kit::Layer>> layers = root->sublayers();
    for (const auto& l : layers) {
        l->removeAllAnimations();
        l->removeFromSuperlayer();
    }
}

std::size_t OverlayView::animationLayerCount() const { return layer() ? layer()->sublayers().size() : 0; }

void OverlayView::invalidateWithGraphics(const std::vector<const Graphic*>& graphics) {
    GraphicView* gv = graphicView();
    if (!gv) return;
    for (const Graphic* g : graphics)
        if (g) setNeedsDisplayInRect(convertRectFromView(gv->invalidationRectForGraphic(*g), gv));
}
