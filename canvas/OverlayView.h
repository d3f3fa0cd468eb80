#pragma once
// OverlayView: a transparent view over the canvas inside its zooming scroll
// view, on the window's overlay plane, so what it shows repaints without the
// canvas. It takes no mouse event. It draws the smart guides shown while
// graphics are dragged, and holds layers for the feedback of the current
// target graphic (an outline that pulses) and for graphics sliding from one
// frame to another (a snapshot that moves and fades out); layers animate on
// the run loop's clock and need no drawing of the canvas or of the overlay.
//
// The overlay finds the canvas view as its scroll view's document view;
// without one every request does nothing. Its coordinates are flipped, as
// the canvas view's are.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "draw/Geometry.h"
#include "kit/View.h"

class Graphic;
class GraphicView;
class ZDGuide;
namespace draw {
class Color;
class Image;
}
namespace kit {
class Layer;
}

class OverlayView : public kit::View {
public:
    explicit OverlayView(const draw::Rect& frame);
    ~OverlayView() override;

    bool isFlipped() const override { return true; }
    // Every click passes through to the canvas.
    kit::View* hitTest(draw::Point) override { return nullptr; }
    // The canvas view below (the scroll view's document view), or none.
    GraphicView* graphicView() const;

    // ---- canvas to overlay
    struct Mapping {
        draw::AffineTransform transform;  // canvas coordinates to the overlay's
        double lineWidth = 1;             // one overlay point in canvas units
        draw::Rect canvasVisibleRect;     // the canvas view's visible rectangle
    };
    Mapping canvasToOverlayMapping() const;

    // ---- smart guides
    // Appends the guide and redraws the area it covers.
    void addGuide(std::shared_ptr<ZDGuide> guide);
    // Empties the list and redraws the visible area; nothing without guides.
    void clearGuides();
    const std::vector<std::shared_ptr<ZDGuide>>& guides() const { return guides_; }
    // Replaces the list without redrawing.
    void setGuides(std::vector<std::shared_ptr<ZDGuide>> guides) { guides_ = std::move(guides); }
    // The colour of guides without their own; installed by the application
    // (the user's smart-guides colour), black while none is.
    static void setSmartGuidesColorSource(std::function<draw::Color()> source);
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;

    // ---- target feedback
    static constexpr double TargetStartingOpacity = static_cast<double>(0.6f);
    static constexpr double PulseDuration = 1.0;   // to transparent, then back
    static constexpr double PulseRepeatCount = 1000;
    // Replaces all feedback by a pulsing outline of the target graphic in
    // its highlight colour; none clears the feedback.
    void animateTargetGraphic(const Graphic* target);
    // The outline layer of a graphic (null without a canvas view or path).
    std::shared_ptr<kit::Layer> targetOutlineLayer(const Graphic& graphic) const;

    // ---- drop feedback
    // Where dragged graphics would land (canvas coordinates), outlined, with
    // their picture drawn in it; none clears it. Redraws the old and new area.
    void setDropFeedback(const std::optional<draw::Rect>& rect, std::shared_ptr<const draw::Image> image);
    const std::optional<draw::Rect>& dropFeedbackRect() const { return dropRect_; }

    // ---- move animations
    static constexpr double MoveDuration = 0.25;
    // Slides a snapshot of the graphic from start to end (overlay
    // coordinates) while it fades out; when it stops (run out or cleared)
    // the handler hears of the graphic.
    void animate(const std::shared_ptr<Graphic>& graphic, const draw::Rect& start, const draw::Rect& end);
    using FinishedAnimatingHandler = std::function<void(Graphic&)>;
    void setFinishedAnimatingHandler(FinishedAnimatingHandler handler) { finished_ = std::move(handler); }
    // Removes every feedback layer and snapshot (stopping their animations).
    void clearAnimations();
    // The layers shown now (feedback and snapshots).
    std::size_t animationLayerCount() const;

    // Marks each graphic's area (its invalidation rectangle) for redisplay.
    void invalidateWithGraphics(const std::vector<const Graphic*>& graphics);

private:
    std::vector<std::shared_ptr<ZDGuide>> guides_;
    std::optional<draw::Rect> dropRect_;
    std::shared_ptr<const draw::Image> dropImage_;
    void drawDropFeedback(draw::Context& context, const Mapping& mapping) const;
    FinishedAnimatingHandler finished_;
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};
