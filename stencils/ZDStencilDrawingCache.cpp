/*
 * Renders a graphic's picture once and hands the same image back while that graphic lives and its
 * drawing bounds stay equal. The map finds entries by graphic address, side and backing scale, and
 * the list holds the same keys in order of use. Each entry keeps an iterator to its list node, so
 * map and list must change together.
 */
#include "stencils/ZDStencilDrawingCache.h"

#include <algorithm>
#include <cmath>

#include "DocumentModel.subproj/ZDGraphic2Image.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/ZDModel.h"

double ZDStencilDrawingCache::fittingScale(draw::Size b, double side, double backingScale) {
    // Negated comparisons send NaN sizes here too.
    if (!(b.width > 0) || !(b.height > 0)) return 1.0;
    const double t = side * backingScale;
    // With side 70 at backing scale 2, a 200 x 100 drawing gives min(140 / 200, 140 / 100, 1) =
    // 0.7.
    return std::min({t / b.width, t / b.height, 1.0});
}

draw::Image::Ptr ZDStencilDrawingCache::imageForGraphic(const std::shared_ptr<Graphic>& graphic, double side,
                                                        double backingScale) {
    if (!graphic) return nullptr;
    if (!(backingScale > 0)) backingScale = 1;
    const Key key{graphic.get(), side, backingScale};
    const draw::Rect bounds = ZDModel::integralDrawingBoundsForGraphics({graphic}, true);
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        // A later graphic may reuse a dead one's address, so the key alone proves nothing.
        if (it->second.graphic.lock() == graphic && it->second.bounds == bounds) {
            uses_.splice(uses_.begin(), uses_, it->second.use);
            return it->second.image;
        }
        uses_.erase(it->second.use);
        entries_.erase(it);
    }
    if (bounds.isEmpty()) return nullptr;
    // Rendered in backing pixels at no more than 1:1, then shown at the
    // pixel size divided by the backing scale.
    ZDGraphic2Image renderer({graphic}, nullptr);
    renderer.setDrawsLiveGraphics(true);
    renderer.setBackgroundColor(draw::Color::clearColor());
    renderer.setDrawBackground(false);
    renderer.setIgnoreVisibility(true);
    renderer.setIgnorePrintableSetting(true);
    const double scale = fittingScale(bounds.size, side, backingScale);
    renderer.setScale(scale / backingScale);
    renderer.setBackingScale(backingScale);
    draw::Image::Ptr image = renderer.screenImage(backingScale);
    ++renders_;
    uses_.push_front(key);
    entries_[key] = Entry{graphic, bounds, image, uses_.begin()};
    while (entries_.size() > Capacity) {
        // Erase from the map first: the key is read from the list node that pop_back destroys.
        entries_.erase(uses_.back());
        uses_.pop_back();
    }
    return image;
}

void ZDStencilDrawingCache::removeAllObjects() {
    entries_.clear();
    uses_.clear();
}
