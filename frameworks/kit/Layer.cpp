/*
 * Keeps a tree of layers with keyed animations and paints it through cairo. Setters change the
 * stored values and call setNeedsDisplay, which climbs to the root and asks the window of its view
 * for an overlay repaint; without such a view or window the change is merely stored. Animations
 * leave the stored opacity and position alone: render works out the shown values from the time it
 * is given. Separately, advanceAnimations drops what has run out and calls the did-stop callbacks.
 */
#include "kit/Layer.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>

#include "draw/Image.h"
#include "foundation/RunLoop.h"
#include "kit/View.h"
#include "kit/WindowImpl.h"

namespace kit {

Layer::Layer() = default;
Layer::~Layer() {
    // Sublayers are shared and can outlive this layer, so their raw back pointers must be cleared.
    for (auto& s : sublayers_) s->superlayer_ = nullptr;
}

void Layer::setNeedsDisplay() {
    const Layer* root = this;
    while (root->superlayer_) root = root->superlayer_;
    // Layers live in the window's overlay plane: only it repaints, never the view.
    View* v = root->view_;
    if (v && v->window()) {
        v->window()->impl().overlayNeedsDisplay(v->transformToWindow().transformRect(v->visibleRect()));
        v->window()->impl().layerNeedsDisplay();  // the next pass advances the animations
    }
}

void Layer::setBounds(const draw::Rect& r) { bounds_ = r; setNeedsDisplay(); }

double Layer::contentsScale() const {
    if (contentsScale_ > 0) return contentsScale_;
    View* v = hostView();
    return v && v->window() ? v->window()->backingScaleFactor() : 1.0;
}
void Layer::setContentsScale(double scale) {
    // NaN, infinite, zero and negative scales all become 0, which makes contentsScale follow the
    // window again.
    contentsScale_ = std::isfinite(scale) && scale > 0 ? scale : 0;
    setNeedsDisplay();
}
void Layer::setPosition(draw::Point p) { position_ = p; setNeedsDisplay(); }
void Layer::setOpacity(double o) { opacity_ = std::clamp(o, 0.0, 1.0); setNeedsDisplay(); }
void Layer::setHidden(bool h) { hidden_ = h; setNeedsDisplay(); }

void Layer::addSublayer(std::shared_ptr<Layer> layer) {
    if (!layer) return;
    // Leaving the old parent first keeps a layer in one list at a time. Adding a layer again to
    // the same parent moves it to the end, so it is drawn on top of its siblings.
    layer->removeFromSuperlayer();
    layer->superlayer_ = this;
    sublayers_.push_back(std::move(layer));
    setNeedsDisplay();
}

void Layer::removeFromSuperlayer() {
    Layer* sup = superlayer_;
    if (!sup) return;
    // Holds the layer alive while the parent's list drops what may be the last reference. The
    // layer must therefore be owned by a shared_ptr.
    auto self = shared_from_this();
    sup->sublayers_.erase(std::remove(sup->sublayers_.begin(), sup->sublayers_.end(), self), sup->sublayers_.end());
    superlayer_ = nullptr;
    sup->setNeedsDisplay();
}

void Layer::attachToView(View* view) { view_ = view; }
View* Layer::hostView() const {
    const Layer* root = this;
    while (root->superlayer_) root = root->superlayer_;
    return root->view_;
}

void Layer::addAnimation(Animation animation, const std::string& key) {
    // The replaced animation's callback runs here with false, before the new animation is stored.
    removeAnimation(key);
    if (animation.beginTime < 0) animation.beginTime = fnd::RunLoop::main().now();
    animations_.emplace_back(key, std::move(animation));
    setNeedsDisplay();
}

void Layer::removeAnimation(const std::string& key) {
    auto it = std::find_if(animations_.begin(), animations_.end(), [&](auto& a) { return a.first == key; });
    if (it == animations_.end()) return;
    // The callback is taken out and the entry erased before it runs, so it may add or remove
    // animations itself. As removeAllAnimations passes a key that lives inside the entry, key must
    // not be read after the erase.
    auto cb = std::move(it->second.didStop);
    animations_.erase(it);
    setNeedsDisplay();
    if (cb) cb(false);
}

void Layer::removeAllAnimations() {
    while (!animations_.empty()) removeAnimation(animations_.front().first);
}

bool Layer::hasAnimations() const {
    if (!animations_.empty()) return true;
    for (auto& s : sublayers_)
        if (s->hasAnimations()) return true;
    return false;
}

std::vector<std::string> Layer::animationKeys() const {
    std::vector<std::string> keys;
    for (auto& a : animations_) keys.push_back(a.first);
    return keys;
}

namespace {
// Total active time of an animation, and its progress 0..1 at time t (nullopt once over).
double totalTime(const Animation& a) {
    // A repeat count of 0 or less plays once. A duration of 0.25 with 3 repeats and autoreverse
    // lasts 0.25 * 3 * 2 = 1.5 seconds.
    double cycles = a.repeatCount > 0 ? a.repeatCount : 1;
    return a.duration * cycles * (a.autoreverses ? 2 : 1);
}
std::optional<double> progress(const Animation& a, double t) {
    double local = t - a.beginTime;
    // An animation that is yet to begin already shows its from value.
    if (local < 0) return 0.0;
    if (a.duration <= 0 || local >= totalTime(a)) return std::nullopt;
    double cycle = a.duration * (a.autoreverses ? 2 : 1);
    double in = std::fmod(local, cycle);
    double f = in / a.duration;
    // Folds the second half of a cycle back. With duration 0.5, autoreverse and 0.7 seconds
    // elapsed, in is 0.7 and f is 1.4, which becomes 0.6 on the way back.
    if (a.autoreverses && f > 1) f = 2 - f;
    return std::clamp(f, 0.0, 1.0);
}
}  // namespace

// When several opacity animations run, the one added last wins; once all are over, the stored
// opacity shows again.
double Layer::presentationOpacity(double now) const {
    double o = opacity_;
    for (auto& [k, a] : animations_)
        if (a.property == Animation::Property::Opacity)
            if (auto f = progress(a, now)) o = a.fromOpacity + (a.toOpacity - a.fromOpacity) * *f;
    return o;
}

draw::Point Layer::presentationPosition(double now) const {
    draw::Point p = position_;
    for (auto& [k, a] : animations_)
        if (a.property == Animation::Property::Position)
            if (auto f = progress(a, now))
                p = {a.fromPosition.x + (a.toPosition.x - a.fromPosition.x) * *f,
                     a.fromPosition.y + (a.toPosition.y - a.fromPosition.y) * *f};
    return p;
}

bool Layer::advanceAnimations(double now) {
    // Callbacks are collected and run after the loop, because they may change animations_ and
    // invalidate the iterator.
    std::vector<std::function<void(bool)>> finished;
    for (auto it = animations_.begin(); it != animations_.end();) {
        if (!progress(it->second, now)) {
            if (it->second.didStop) finished.push_back(std::move(it->second.didStop));
            it = animations_.erase(it);
        } else {
            ++it;
        }
    }
    if (!finished.empty()) setNeedsDisplay();
    // Iterates over a copy, since a sublayer's callbacks may add or remove layers here.
    auto subs = sublayers_;
    bool left = !animations_.empty();
    // The call stands left of || so that each sublayer advances even when left is already true.
    for (auto& s : subs) left = s->advanceAnimations(now) || left;
    for (auto& cb : finished) cb(true);
    // Checked again because a callback may have just added an animation.
    return left || !animations_.empty();
}

void Layer::render(cairo_t* cr, double now, double parentOpacity) const {
    if (hidden_) return;
    double alpha = parentOpacity * presentationOpacity(now);
    if (alpha <= 0) return;
    draw::Point pos = presentationPosition(now);
    cairo_save(cr);
    // Puts the bounds' origin at the position: with position (20, 10) and origin (5, 0) the shift
    // is (15, 10), so the point (5, 0) lands on (20, 10).
    cairo_translate(cr, pos.x - bounds_.origin.x, pos.y - bounds_.origin.y);
    // A translucent layer is composed with its sublayers as one group and faded once, so
    // overlapping parts don't show through each other. That is why the sublayers get a parent
    // opacity of 1.
    if (alpha < 1) cairo_push_group(cr);
    drawContents(cr);
    for (auto& s : sublayers_) s->render(cr, now, 1);
    if (alpha < 1) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
}

void Layer::drawContents(cairo_t*) const {}

void ShapeLayer::setPath(std::shared_ptr<const draw::BezierPath> p) { path_ = std::move(p); setNeedsDisplay(); }
void ShapeLayer::setFillColor(std::optional<draw::Color> c) { fill_ = c; setNeedsDisplay(); }
void ShapeLayer::setStrokeColor(std::optional<draw::Color> c) { stroke_ = c; setNeedsDisplay(); }
void ShapeLayer::setLineWidth(double w) { lineWidth_ = w; setNeedsDisplay(); }
void ShapeLayer::setLineDashPattern(std::vector<double> d) { dash_ = std::move(d); setNeedsDisplay(); }
void ShapeLayer::setLineCap(draw::LineCapStyle cap) {
    if (cap == cap_) return;
    cap_ = cap;
    setNeedsDisplay();
}
void ShapeLayer::setLineJoin(draw::LineJoinStyle join) {
    if (join == join_) return;
    join_ = join;
    setNeedsDisplay();
}

void ImageLayer::setImage(std::shared_ptr<const draw::Image> image) {
    image_ = std::move(image);
    // The bitmap was made from the previous image and must not be drawn for the new one.
    raster_.reset();
    rasterScale_ = 0;
    setNeedsDisplay();
}

void ImageLayer::drawContents(cairo_t* cr) const {
    if (!image_) return;
    const draw::Rect b = bounds();
    const draw::Size size = image_->size();
    // Besides sending bitmaps straight to the image, this keeps zero sizes out of the divisions
    // below.
    if (!image_->isVector() || size.width <= 0 || size.height <= 0 || b.isEmpty()) {
        image_->draw(cr, b);
        return;
    }
    // Pixels per image point: the contents scale, the zoom of the view
    // showing the layer, and the stretch of the image into the bounds.
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // The root of the determinant's magnitude gives the zoom regardless of rotation or flipping.
    const double zoom = std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx));
    // The larger stretch decides: a 100 by 50 image in 200 by 200 bounds has ratios 2 and 4, so at
    // contents scale 2 and zoom 1 the scale is 8 and the bitmap 800 by 400 pixels.
    const double scale = contentsScale() * zoom * std::max(b.size.width / size.width, b.size.height / size.height);
    const double pixels = size.width * scale * size.height * scale;
    // Written as a negation so that a NaN scale also takes this branch.
    if (!(scale > 0) || !std::isfinite(pixels) || pixels > double(draw::Image::MaxPixelCount) / 8) {
        image_->draw(cr, b);  // too large to keep: replay the page
        return;
    }
    // The relative tolerance keeps rounding noise in the matrix from remaking the bitmap on each
    // frame. After a failed rasterize raster_ stays null, so the next drawing tries again.
    if (!raster_ || std::fabs(rasterScale_ - scale) > 1e-6 * scale) {
        auto r = image_->rasterize(scale);
        raster_ = r ? r.value() : nullptr;
        rasterScale_ = scale;
    }
    if (raster_) raster_->draw(cr, b);
    else image_->draw(cr, b);
}

}  // namespace kit
