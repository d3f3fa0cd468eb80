#pragma once
// kit::Layer: a tree of overlay layers composited above a view's drawing
// (selection marquees, drop highlights, transient feedback).
//
// A layer has bounds, a position (of its bounds' origin, in the parent
// layer's or the view's coordinates), an opacity and sublayers. A shape layer
// fills and strokes a path; an image layer draws an image into its bounds.
// Animations of opacity and position run on the main run loop's clock (so
// tests advance them with the manual clock): each has a duration, may
// reverse at the end, repeats repeatCount times (0 means once), and calls
// its did-stop callback with `finished` true when it ran out, false when
// removed early.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw/BezierPath.h"
#include "draw/Color.h"
#include "draw/Geometry.h"

typedef struct _cairo cairo_t;

namespace draw {
class Image;
class BezierPath;
}

namespace kit {

class View;

struct Animation {
    enum class Property { Opacity, Position };
    Property property = Property::Opacity;
    double fromOpacity = 0, toOpacity = 1;
    draw::Point fromPosition, toPosition;
    double duration = 0.25;
    bool autoreverses = false;
    double repeatCount = 0;       // 0: once
    std::function<void(bool finished)> didStop;
    double beginTime = -1;        // run loop clock; set when added (now)
};

class Layer : public std::enable_shared_from_this<Layer> {
public:
    Layer();
    virtual ~Layer();

    draw::Rect bounds() const { return bounds_; }
    void setBounds(const draw::Rect& r);
    draw::Point position() const { return position_; }
    void setPosition(draw::Point p);
    double opacity() const { return opacity_; }
    void setOpacity(double o);
    bool isHidden() const { return hidden_; }
    void setHidden(bool h);
    // Device pixels per point that the layer's contents are made at: the
    // backing scale of the window showing it unless set (0 follows the window).
    double contentsScale() const;
    void setContentsScale(double scale);

    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
    void addSublayer(std::shared_ptr<Layer> layer);
    void removeFromSuperlayer();
    Layer* superlayer() const { return superlayer_; }

    // Animations by key; adding one under a used key replaces (stops) the old one.
    void addAnimation(Animation animation, const std::string& key);
    void removeAnimation(const std::string& key);
    void removeAllAnimations();
    bool hasAnimations() const;
    std::vector<std::string> animationKeys() const;
    // Values as shown now (the animations applied at the clock's time).
    double presentationOpacity(double now) const;
    draw::Point presentationPosition(double now) const;
    // Ends the animations whose time is over (calls did-stop); true when any are left.
    bool advanceAnimations(double now);

    // Draws the layer and its sublayers; cr's user space is the parent's coordinates.
    void render(cairo_t* cr, double now, double parentOpacity = 1) const;
    void setNeedsDisplay();

    // Internal: the view whose overlay this is (root layers only).
    void attachToView(View* view);
    View* hostView() const;

protected:
    virtual void drawContents(cairo_t* cr) const;

private:
    draw::Rect bounds_;
    draw::Point position_;
    double opacity_ = 1;
    bool hidden_ = false;
    double contentsScale_ = 0;
    std::vector<std::shared_ptr<Layer>> sublayers_;
    Layer* superlayer_ = nullptr;
    View* view_ = nullptr;
    std::vector<std::pair<std::string, Animation>> animations_;
};

class ShapeLayer : public Layer {
public:
    // The path in the layer's coordinates (shared, not copied).
    std::shared_ptr<const draw::BezierPath> path() const { return path_; }
    void setPath(std::shared_ptr<const draw::BezierPath> p);
    std::optional<draw::Color> fillColor() const { return fill_; }
    void setFillColor(std::optional<draw::Color> c);
    std::optional<draw::Color> strokeColor() const { return stroke_; }
    void setStrokeColor(std::optional<draw::Color> c);
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double w);
    std::vector<double> lineDashPattern() const { return dash_; }
    void setLineDashPattern(std::vector<double> d);
    // How the stroke ends and turns corners (butt and miter at first).
    draw::LineCapStyle lineCap() const { return cap_; }
    void setLineCap(draw::LineCapStyle cap);
    draw::LineJoinStyle lineJoin() const { return join_; }
    void setLineJoin(draw::LineJoinStyle join);

protected:
    void drawContents(cairo_t* cr) const override;

private:
    std::shared_ptr<const draw::BezierPath> path_;
    std::optional<draw::Color> fill_;
    std::optional<draw::Color> stroke_;
    double lineWidth_ = 1;
    std::vector<double> dash_;
    draw::LineCapStyle cap_ = draw::LineCapStyle::Butt;
    draw::LineJoinStyle join_ = draw::LineJoinStyle::Miter;
};

// A vector image (a PDF page) is drawn from a bitmap of it made at the
// contents scale times the zoom it is shown at, kept until that changes, so
// an animated layer does not replay the page on every frame.
class ImageLayer : public Layer {
public:
    std::shared_ptr<const draw::Image> image() const { return image_; }
    void setImage(std::shared_ptr<const draw::Image> image);
    // The bitmap the vector image was last drawn from (null for bitmaps or before drawing).
    std::shared_ptr<const draw::Image> cachedRaster() const { return raster_; }

protected:
    void drawContents(cairo_t* cr) const override;

private:
    std::shared_ptr<const draw::Image> image_;
    mutable std::shared_ptr<const draw::Image> raster_;
    mutable double rasterScale_ = 0;
};

}  // namespace kit
