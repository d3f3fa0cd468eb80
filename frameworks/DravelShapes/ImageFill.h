#pragma once
// ImageFill: an image drawn inside a solid graphic's outline (over its fill,
// under its text). Sizing: 0 stretch to the bounds, 1 natural size times
// computedScale, 2 tiled from the bounds' top-left, 3 fitted (whole image,
// aspect kept, centred). imageOffset moves the image (points); opacity 0..1.
// Moving and scaling the image by hand sets the fractional offset instead:
// where the image's centre sits relative to the bounds' centre, as a fraction
// (-1..1, y up) of the distance it can travel; the computed scale may then
// differ between x and y. Files without those values read as before.
// An image fill is an immutable value; graphics replace it to change it.

#include <memory>

#include "draw/Geometry.h"
#include "foundation/Value.h"

class ImageReference;
class PropertyListExportContext;
class PropertyListImportContext;

namespace draw {
class Context;
class BezierPath;
}

class ImageFill {
public:
    enum : int { Stretch = 0, Natural = 1, Tile = 2, Fit = 3 };

    ImageFill() = default;
    explicit ImageFill(std::shared_ptr<ImageReference> reference, int sizing = Stretch);

    const std::shared_ptr<ImageReference>& imageReference() const { return reference_; }
    int imageSizing() const { return sizing_; }
    double computedScale() const { return scale_; }
    // The (x, y) factor from the image's natural size to its shown size.
    draw::Size computedScalePair() const { return {scale_, scaleY_}; }
    draw::Point imageOffset() const { return offset_; }
    bool hasFractionalOffset() const { return fractional_; }
    draw::Point fractionalOffset() const { return fractionalOffset_; }
    double imageOpacity() const { return opacity_; }
    bool isEmpty() const { return !reference_; }

    std::shared_ptr<const ImageFill> fillWithImageReference(std::shared_ptr<ImageReference> ref) const;
    std::shared_ptr<const ImageFill> fillWithImageSizing(int sizing) const;
    std::shared_ptr<const ImageFill> fillWithComputedScale(double scale) const;
    std::shared_ptr<const ImageFill> fillWithComputedScale(double sx, double sy) const;
    std::shared_ptr<const ImageFill> fillWithImageOffset(draw::Point offset) const;
    // Each coordinate clamped to -1..1; replaces the point offset.
    std::shared_ptr<const ImageFill> fillWithFractionalOffset(draw::Point offset) const;
    std::shared_ptr<const ImageFill> fillWithImageOpacity(double opacity) const;

    // Where the (first) image rectangle lies for bounds (canvas points, y down).
    draw::Rect imageRectInBounds(const draw::Rect& bounds) const;
    // Maps the image's natural rectangle (origin 0, 0) onto imageRectInBounds.
    draw::AffineTransform imageTransformInBounds(const draw::Rect& bounds) const;
    // Draws the image clipped to `clip`, positioned within `bounds` (both in
    // the context's current user space, which is y down).
    void draw(draw::Context& context, const draw::Rect& bounds, const draw::BezierPath& clip) const;
    // Whether the image is opaque at a canvas point (false outside the image).
    bool isOpaqueAtPoint(const draw::Rect& bounds, draw::Point p) const;

    // ---- large images (settings of the whole program) ---------------------
    // An image more than TilingThreshold pixels wide or high is drawn tile by
    // tile (TileSize pixels a side), only the tiles the clip meets, unless the
    // boolean user default named disableImageTilingPreference is set.
    static constexpr int TilingThreshold = 2048;
    static constexpr int TileSize = 512;
    static const char* disableImageTilingPreference() { return "ZDDisableImageTiling"; }
    static bool isImageTilingDisabled();
    // Tiles are drawn smoothly (the default) or pixel by pixel.
    static bool imageTileInterpolation();
    static void toggleImageTileInterpolation();
    // Each tile outlined, to see how an image is cut up.
    static bool imageTileBorders();
    static void toggleImageTileBorders();
    // Whether an image of that many pixels is drawn in tiles now.
    static bool drawsInTiles(int pixelWidth, int pixelHeight);

    // The reference is written by identifier (registered with the context).
    fnd::Value propertyListRepresentation(PropertyListExportContext* context) const;
    static std::shared_ptr<const ImageFill> fromPropertyList(const fnd::Value& plist, PropertyListImportContext* context);
    bool isEqualToImageFill(const ImageFill& other) const;

private:
    std::shared_ptr<ImageReference> reference_;
    int sizing_ = Stretch;
    double scale_ = 1.0;
    double scaleY_ = 1.0;
    draw::Point offset_;
    bool fractional_ = false;
    draw::Point fractionalOffset_;
    double opacity_ = 1.0;
};
