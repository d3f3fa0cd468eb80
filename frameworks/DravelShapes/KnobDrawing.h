#pragma once
// Knobs (square handles and round control dots) drawn crisp, on whole device
// pixels, and laid down from small pictures prepared once per kind, size,
// colours and device scale.
//
// A knob's place is its rectangle in device pixels with its origin rounded
// to the nearest whole pixel; its size is kept. The picture of a knob is that
// knob drawn with cairo at a whole-pixel origin, so laying the picture down
// gives the pixels drawing the placed knob gives. Where the drawing is not
// upright on a pixel surface (turned or unevenly scaled, vector output), or a
// colour is a pattern, knobs are drawn as paths where they fall, as before.
// Only the drawing is placed on pixels: hit testing uses the knobs' points.

#include <memory>
#include <optional>

#include "draw/Color.h"
#include "draw/Geometry.h"

namespace draw {
class Context;
}

namespace knobdrawing {

// Whether knobs are laid down from prepared pictures (the default) or drawn
// with cairo at the same whole-pixel places each time; both give the same
// pixels (for comparing the two, and timing them).
void setUsesPreparedImages(bool flag);
bool usesPreparedImages();

// Whether pictures are laid straight into an ARGB surface's pixels (the
// default) or composited through cairo; both give the same pixels.
void setLaysPicturesIntoPixels(bool flag);

struct PixelTarget;

// The prepared pictures kept by the calling thread.
std::size_t preparedImageCount();

class KnobPen {
public:
    // `pixelsPerPoint`: the view's scale (canvas units to screen points); the
    // knobs' edges are one screen point wide.
    KnobPen(draw::Context& context, double pixelsPerPoint);

    // A square of side `size` (canvas units) centred on p, filled, with an
    // edge of one screen point just inside it.
    void square(draw::Point p, double size, const draw::Color& fill, const draw::Color& edge) const;
    // A round dot of `diameter` centred on p, filled; stroked with a ring of
    // one screen point when `ring` is given.
    void dot(draw::Point p, double diameter, const draw::Color& fill,
             const std::optional<draw::Color>& ring = std::nullopt) const;

    // Whether this pen places knobs on whole pixels (otherwise it draws them
    // as paths where they fall).
    bool placesOnPixels() const {
        prepare();
        return onPixels_;
    }
    // Whether it lays them down from prepared pictures: not under a clip
    // that cuts pixels through, where the picture, blended once, would not
    // give what drawing the knob's fill and edge gives.
    bool laysPictures() const {
        prepare();
        return onPixels_ && pictures_ && usesPreparedImages();
    }
    // Whether it lays them straight into the surface's pixels.
    bool laysIntoPixels() const { return laysPictures() && pixels_ != nullptr; }

    // The device pixels (of the surface drawn into) a knob placed on
    // pixels covers: x0, y0 inclusive, x1, y1 exclusive; a knob's pixels
    // follow from these and its kind, size and colours alone. None when
    // the pen does not place knobs on pixels.
    struct PixelBox {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool operator==(const PixelBox&) const = default;
    };
    std::optional<PixelBox> squarePixels(draw::Point p, double size) const;
    std::optional<PixelBox> dotPixels(draw::Point p, double diameter, bool ringed) const;

private:
    void prepare() const;
    std::optional<PixelBox> placedPixels(bool square, draw::Point p, double extent, bool ringed) const;

    draw::Context& context_;
    double ppp_;
    // Filled in by prepare(), when the first knob is drawn.
    mutable bool prepared_ = false, onPixels_ = false, pictures_ = false;
    // Canvas units to device pixels: x' = scale * x + dx, y' = scaleY * y + dy
    // (scaleY is +-scale).
    mutable double scale_ = 1, scaleY_ = 1, dx_ = 0, dy_ = 0;
    // The surface's device scale and offset: device pixels = s * (cairo's
    // device space) + offset.
    mutable double surfaceScale_ = 1, offX_ = 0, offY_ = 0;
    // The surface's pixels and the clip in them, where laid straight.
    mutable std::shared_ptr<PixelTarget> pixels_;
};

}  // namespace knobdrawing
