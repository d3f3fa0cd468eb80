/*
 * Describes how an image fills a shape and draws it. Fills are changed by copying: each fillWith
 * method returns a new constant fill with cleaned-up values, so one fill can be shared between
 * graphics. Drawing and opacity testing both take the image's place from imageRectInBounds, which
 * keeps what is seen and what is hit in step. Large images are drawn in squares, governed by a
 * preference and two switches shared by all fills. Reading a property list applies the same limits
 * as the fillWith methods.
 */
#include "DravelShapes/ImageFill.h"

#include <algorithm>
#include <cmath>

#include "DravelShapes/ImageReference.h"
#include "DravelShapes/PropertyListContext.h"
#include "draw/BezierPath.h"
#include "draw/Context.h"
#include "foundation/UserDefaults.h"

ImageFill::ImageFill(std::shared_ptr<ImageReference> reference, int sizing) : reference_(std::move(reference)), sizing_(sizing) {}

// Copies the fill and lets fn edit the copy before it is handed out as const, leaving the original
// as it was. The copy shares the image reference. The lambdas passed in can reach private members
// because they are written inside ImageFill's own methods.
template <class F>
static std::shared_ptr<const ImageFill> changed(const ImageFill& f, F fn) {
    auto c = std::make_shared<ImageFill>(f);
    fn(*c);
    return c;
}

std::shared_ptr<const ImageFill> ImageFill::fillWithImageReference(std::shared_ptr<ImageReference> ref) const {
    return changed(*this, [&](ImageFill& c) { c.reference_ = ref; });
}
std::shared_ptr<const ImageFill> ImageFill::fillWithImageSizing(int sizing) const {
    // The range test relies on Stretch being the lowest sizing value and Fit the highest; anything
    // outside reads as Stretch.
    return changed(*this, [&](ImageFill& c) { c.sizing_ = sizing >= Stretch && sizing <= Fit ? sizing : Stretch; });
}
// Zero, negative and non-finite scales become 1, so the image never collapses to nothing or flips.
static double validScale(double s) { return std::isfinite(s) && s > 0 ? s : 1; }
// Limits to the range -1 to 1, so 1.7 gives 1, while a non-finite value gives 0, the centred
// position.
static double unitClamp(double v) { return std::isfinite(v) ? std::fmin(1, std::fmax(-1, v)) : 0; }

std::shared_ptr<const ImageFill> ImageFill::fillWithComputedScale(double scale) const {
    return changed(*this, [&](ImageFill& c) { c.scale_ = c.scaleY_ = validScale(scale); });
}
std::shared_ptr<const ImageFill> ImageFill::fillWithComputedScale(double sx, double sy) const {
    return changed(*this, [&](ImageFill& c) {
        c.scale_ = validScale(sx);
        c.scaleY_ = validScale(sy);
    });
}
// Absolute and fractional offsets exclude each other, so setting one clears the other. One
// non-finite coordinate resets both to 0.
std::shared_ptr<const ImageFill> ImageFill::fillWithImageOffset(draw::Point offset) const {
    return changed(*this, [&](ImageFill& c) {
        c.offset_ = std::isfinite(offset.x) && std::isfinite(offset.y) ? offset : draw::Point{};
        c.fractional_ = false;
        c.fractionalOffset_ = {};
    });
}
std::shared_ptr<const ImageFill> ImageFill::fillWithFractionalOffset(draw::Point offset) const {
    return changed(*this, [&](ImageFill& c) {
        c.fractionalOffset_ = {unitClamp(offset.x), unitClamp(offset.y)};
        c.fractional_ = true;
        c.offset_ = {};
    });
}
std::shared_ptr<const ImageFill> ImageFill::fillWithImageOpacity(double opacity) const {
    return changed(*this, [&](ImageFill& c) { c.opacity_ = std::isfinite(opacity) ? std::fmin(1, std::fmax(0, opacity)) : 1; });
}

// Gives the rectangle of one image copy; for Tile that is the copy from which the pattern is
// repeated. Scale counts only for Natural and Tile. An image without a usable size takes the whole
// bounds, which also avoids dividing by 0 for Fit.
draw::Rect ImageFill::imageRectInBounds(const draw::Rect& b) const {
    draw::Size s = reference_ ? reference_->size() : draw::Size{};
    if (s.width <= 0 || s.height <= 0) return b;
    double w = b.width(), h = b.height();  // stretched
    if (sizing_ == Natural || sizing_ == Tile) {
        w = s.width * scale_;
        h = s.height * scaleY_;
    } else if (sizing_ == Fit) {
        // The smaller ratio lets the whole image fit: 400 by 200 in 100 by 100 gives 0.25, so 100
        // by 50.
        const double f = std::fmin(b.width() / s.width, b.height() / s.height);
        w = s.width * f;
        h = s.height * f;
    }
    if (fractional_) {
        // The centre travels until the image's edge meets the bounds' same
        // edge (tiled) or their far edge (one copy).
        const double tx = sizing_ == Tile ? (b.width() - w) / 2 : (w + b.width()) / 2;
        const double ty = sizing_ == Tile ? (b.height() - h) / 2 : (h + b.height()) / 2;
        return {b.midX() - w / 2 + fractionalOffset_.x * tx, b.midY() - h / 2 - fractionalOffset_.y * ty, w, h};
    }
    // Tiles start at the bounds' corner, while a single copy is centred.
    if (sizing_ == Tile) return {b.x() + offset_.x, b.y() + offset_.y, w, h};
    return {b.midX() - w / 2 + offset_.x, b.midY() - h / 2 + offset_.y, w, h};
}

// Maps image points to their place in the bounds: the image's origin goes to the rectangle's
// corner, and each axis is scaled by placed size over natural size. An axis without a size keeps a
// scale of 1.
draw::AffineTransform ImageFill::imageTransformInBounds(const draw::Rect& bounds) const {
    const draw::Size s = reference_ ? reference_->size() : draw::Size{};
    const draw::Rect r = imageRectInBounds(bounds);
    const double fx = s.width > 0 ? r.width() / s.width : 1, fy = s.height > 0 ? r.height() / s.height : 1;
    return {fx, 0, 0, fy, r.x(), r.y()};
}

namespace {
bool tileInterpolation = true;
bool tileBorders = false;

// Draws the image into dest one TileSize square of its pixels at a time,
// leaving out the squares outside visible (the clip's box).
void drawImageInTiles(draw::Context& cx, const draw::Image& image, const draw::Rect& dest, const draw::Rect& visible,
                      draw::ImageDrawing opts) {
    const int pw = image.pixelWidth(), ph = image.pixelHeight();
    const draw::Size size = image.size();
    if (pw <= 0 || ph <= 0 || size.width <= 0 || size.height <= 0) return;
    opts.interpolation = tileInterpolation ? draw::InterpolationQuality::High : draw::InterpolationQuality::None;
    // Image points per pixel, and destination units per image point.
    const double px = size.width / pw, py = size.height / ph;
    const double fx = dest.width() / size.width, fy = dest.height() / size.height;
    for (int ty = 0; ty < ph; ty += ImageFill::TileSize)
        for (int tx = 0; tx < pw; tx += ImageFill::TileSize) {
            // The minimum cuts the last square in a row or column down to the pixels that are
            // left.
            const draw::Rect source{tx * px, ty * py, std::min(ImageFill::TileSize, pw - tx) * px,
                                    std::min(ImageFill::TileSize, ph - ty) * py};
            const draw::Rect tile{dest.x() + source.x() * fx, dest.y() + source.y() * fy, source.width() * fx,
                                  source.height() * fy};
            // An empty visible box switches the test off, so every square is drawn.
            if (!visible.isEmpty() && !draw::intersectsRect(visible, tile)) continue;
            opts.sourceRect = source;
            cx.drawImage(image, tile, opts);
            if (tileBorders) {
                // Inside the tile, so neighbouring tiles' outlines stay apart.
                draw::BezierPath outline = draw::BezierPath::rect(draw::insetRect(tile, 0.5, 0.5));
                outline.setLineWidth(1);
                cx.stroke(outline, draw::Color::calibratedRGB(1, 0, 0, 0.8));
            }
        }
}
}  // namespace

bool ImageFill::isImageTilingDisabled() {
    return fnd::UserDefaults::standardUserDefaults().boolForKey(disableImageTilingPreference());
}
bool ImageFill::imageTileInterpolation() { return tileInterpolation; }
void ImageFill::toggleImageTileInterpolation() { tileInterpolation = !tileInterpolation; }
bool ImageFill::imageTileBorders() { return tileBorders; }
void ImageFill::toggleImageTileBorders() { tileBorders = !tileBorders; }
// Either side above the threshold is enough, and a side exactly at it is not. The preference is
// read on each call, so a change applies from the next drawing.
bool ImageFill::drawsInTiles(int pixelWidth, int pixelHeight) {
    return (pixelWidth > TilingThreshold || pixelHeight > TilingThreshold) && !isImageTilingDisabled();
}

// Without a reference nothing is drawn, while a reference whose image is absent gets the cross.
// Both paths after saveGState restore the state, so the clip does not leak into later drawing.
void ImageFill::draw(draw::Context& cx, const draw::Rect& bounds, const draw::BezierPath& clip) const {
    if (!reference_) return;
    const draw::Image::Ptr& image = reference_->image();
    cx.saveGState();
    cx.clip(clip);
    if (!image) {
        // A missing or unreadable image: a grey cross so it can be seen and replaced.
        draw::BezierPath x;
        x.moveTo(bounds.origin);
        x.lineTo({bounds.maxX(), bounds.maxY()});
        x.moveTo({bounds.maxX(), bounds.minY()});
        x.lineTo({bounds.minX(), bounds.maxY()});
        x.setLineWidth(1);
        cx.stroke(x, draw::Color::grayColor());
        cx.restoreGState();
        return;
    }
    draw::ImageDrawing opts;
    opts.fraction = opacity_;
    const bool tiled = drawsInTiles(image->pixelWidth(), image->pixelHeight());
    // Asked for after the clip is set, so squares outside the shape's box can be skipped.
    const draw::Rect visible = tiled ? cx.clipBoundingBox() : draw::Rect{};
    auto drawOne = [&](const draw::Rect& dest) {
        if (!tiled) {
            cx.drawImage(*image, dest, opts);
            return;
        }
        drawImageInTiles(cx, *image, dest, visible, opts);
    };
    draw::Rect r = imageRectInBounds(bounds);
    // Copies of half a unit or less in either direction are not repeated but drawn once, since
    // covering the bounds with them would take a huge number of draws.
    if (sizing_ == Tile && r.width() > 0.5 && r.height() > 0.5) {
        // Steps back by whole copies to the last start at or before the bounds' edge. With the
        // edge at 0 and a width of 40, a copy at 30 starts from -10, and one at -50 also starts
        // from -10, so the pattern keeps its phase.
        double x0 = r.x() - std::ceil((r.x() - bounds.minX()) / r.width()) * r.width();
        double y0 = r.y() - std::ceil((r.y() - bounds.minY()) / r.height()) * r.height();
        // Counts copies across all rows and stops both loops at 100000, which bounds the time
        // spent on tiny tiles in large bounds.
        long count = 0;
        for (double y = y0; y < bounds.maxY() && count < 100000; y += r.height())
            for (double x = x0; x < bounds.maxX() && count < 100000; x += r.width(), ++count)
                drawOne({x, y, r.width(), r.height()});
    } else {
        drawOne(r);
    }
    cx.restoreGState();
}

// Turns the point into a fraction of the image's rectangle and looks up that pixel. The fill's own
// opacity_ plays no part, and the shape's outline is not tested here.
bool ImageFill::isOpaqueAtPoint(const draw::Rect& bounds, draw::Point p) const {
    if (!reference_ || !reference_->image()) return false;
    const auto& image = reference_->image();
    draw::Rect r = imageRectInBounds(bounds);
    if (r.width() <= 0 || r.height() <= 0) return false;
    double fx = (p.x - r.x()) / r.width(), fy = (p.y - r.y()) / r.height();
    if (sizing_ == Tile) {
        // Wraps the point into one copy, so -0.25 becomes 0.75. In the other sizings a fraction of
        // exactly 1 counts as outside, which keeps the pixel index below the image's width and
        // height.
        fx -= std::floor(fx);
        fy -= std::floor(fy);
    } else if (fx < 0 || fx >= 1 || fy < 0 || fy >= 1) {
        return false;
    }
    if (image->isVector()) return true;
    int px = static_cast<int>(fx * image->pixelWidth()), py = static_cast<int>(fy * image->pixelHeight());
    // Nearly transparent pixels, with an alpha of 25 or less, count as see-through.
    return image->colorAt(px, py).a > 25;
}

fnd::Value ImageFill::propertyListRepresentation(PropertyListExportContext* context) const {
    fnd::Value v = fnd::dict({{"Sizing", sizing_}, {"Scale", scale_}, {"Opacity", opacity_},
                              {"Offset", fnd::array({offset_.x, offset_.y})}});
    // Left out when both scales agree; loading then uses "Scale" for both axes.
    if (scaleY_ != scale_) v.set("ScaleY", scaleY_);
    if (fractional_) v.set("FractionalOffset", fnd::array({fractionalOffset_.x, fractionalOffset_.y}));
    if (reference_) {
        // With a context, the number comes from its own numbering of references, which is the one
        // an import context looks up.
        long id = context ? context->identifierForImageReference(reference_) : reference_->identifier();
        v.set("ImageID", id);
    }
    return v;
}

// Needs a context to resolve the image, so without one the result is null. The remaining values
// are cleaned one by one, which means that one bad offset coordinate leaves the other intact.
std::shared_ptr<const ImageFill> ImageFill::fromPropertyList(const fnd::Value& plist, PropertyListImportContext* context) {
    if (!plist.isDictionary()) return nullptr;
    auto f = std::make_shared<ImageFill>();
    if (context && plist.contains("ImageID")) {
        f->reference_ = context->imageReferenceForIdentifier(plist["ImageID"].integerValue());
        if (!f->reference_) context->addError("An image fill refers to a missing image " + std::to_string(plist["ImageID"].integerValue()) + ".");
    }
    int sizing = plist["Sizing"].intValue(Stretch);
    f->sizing_ = sizing >= Stretch && sizing <= Fit ? sizing : Stretch;
    double s = plist["Scale"].realValue(1), o = plist["Opacity"].realValue(1);
    f->scale_ = validScale(s);
    f->scaleY_ = plist.contains("ScaleY") ? validScale(plist["ScaleY"].realValue(1)) : f->scale_;
    f->opacity_ = std::isfinite(o) ? std::fmin(1, std::fmax(0, o)) : 1;
    const fnd::Value& off = plist["Offset"];
    double ox = off[std::size_t(0)].realValue(0), oy = off[std::size_t(1)].realValue(0);
    f->offset_ = {std::isfinite(ox) ? ox : 0, std::isfinite(oy) ? oy : 0};
    if (plist.contains("FractionalOffset")) {
        const fnd::Value& fo = plist["FractionalOffset"];
        f->fractional_ = true;
        f->fractionalOffset_ = {unitClamp(fo[std::size_t(0)].realValue(0)), unitClamp(fo[std::size_t(1)].realValue(0))};
        // A fractional offset takes precedence over a plain one in the same list.
        f->offset_ = {};
    }
    // A fill without an image is not returned; an unresolved ID has already been reported to the
    // context by then.
    if (!f->reference_) return nullptr;
    return f;
}

// The same reference object is equal at once; otherwise both the linked path and the contents must
// match. The numbers are compared exactly, so the smallest difference in scale or offset makes two
// fills unequal.
bool ImageFill::isEqualToImageFill(const ImageFill& o) const {
    // A linked image differs from an embedded copy of the same bytes.
    bool sameRef = reference_ == o.reference_ ||
                   (reference_ && o.reference_ && reference_->linkedPath() == o.reference_->linkedPath() &&
                    reference_->isEqualToReference(*o.reference_));
    return sameRef && sizing_ == o.sizing_ && scale_ == o.scale_ && scaleY_ == o.scaleY_ && offset_ == o.offset_ &&
           fractional_ == o.fractional_ && fractionalOffset_ == o.fractionalOffset_ && opacity_ == o.opacity_;
}
