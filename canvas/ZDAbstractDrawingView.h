#pragma once
// ZDAbstractDrawingView: the root of every view that draws graphics of the
// model. It assembles the drawing-properties record handed to each drawing
// call from queries its subclasses override, answers the highlight colours
// and the presentation highlight settings, draws one graphic with its
// shadow, highlight and group members (or the graphics of an index range of
// a front-first array), and turns graphics into redisplay rectangles that
// cover whole window pixels.
//
// Everything that depends on a canvas, a zoom or a selection answers a
// neutral default here (no canvas colour, one pixel per point, no target,
// not printing).

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "DravelShapes/DrawingViewProperties.h"
#include "draw/Color.h"
#include "draw/Geometry.h"
#include "kit/View.h"

class Graphic;
namespace fnd {
struct Notification;
}

// Flags of the target highlight mode.
enum ZDTargetHighlightFlags : std::uint64_t {
    ZDTargetHighlightPresentation = 0x1,
    ZDTargetHighlightOutline = 0x2,
    ZDTargetHighlightConnection = 0x4,
    ZDTargetHighlightBadge = 0x8,
    ZDTargetHighlightStrokeSegment = 0x10,  // the outline segment under the pointer
    ZDTargetHighlightTextPlace = 0x10,      // the text tool: a click there adds text to the graphic
    ZDTargetHighlightText1 = 0x20,
    ZDTargetHighlightText2 = 0x40,
    ZDTargetHighlightBehavior0 = 0x80,
    ZDTargetHighlightBehavior1 = 0x100,
};

class ZDAbstractDrawingView : public kit::View {
public:
    explicit ZDAbstractDrawingView(const draw::Rect& frame) : kit::View(frame) {}

    // The redisplay margin around a graphic, in window pixels.
    static constexpr double kInvalidationMargin = 7;

    // ---- flags
    bool useChitImages() const { return useChitImages_; }
    void setUseChitImages(bool on) { useChitImages_ = on; }
    bool useDownscaledImages() const { return useDownscaledImages_; }
    void setUseDownscaledImages(bool on) { useDownscaledImages_ = on; }
    bool useOldGradients() const { return useOldGradients_; }
    void setUseOldGradients(bool on) { useOldGradients_ = on; }
    bool isExporting() const { return isExporting_; }
    void setIsExporting(bool on) { isExporting_ = on; }
    std::uint64_t targetHighlightMode() const { return targetHighlightMode_; }
    void setTargetHighlightMode(std::uint64_t mode) { targetHighlightMode_ = mode; }

    // ---- queries subclasses answer
    virtual std::optional<draw::Color> canvasColor() const { return std::nullopt; }
    virtual double thinnestPossibleLine() const { return 0; }
    virtual double pixelsPerPoint() const { return 1; }
    double zoomLevel() const { return pixelsPerPoint(); }
    virtual Graphic* targetGraphic() const { return nullptr; }
    virtual std::uint64_t targetInfo() const { return 0; }
    virtual bool isEPS() const { return false; }
    virtual bool isRenderingVectorGraphics() const { return false; }
    virtual bool isPrinting() const { return false; }
    virtual bool areLinksVisible() const { return false; }
    virtual bool shouldDrawSelectionHighlights() const { return false; }
    // The graphics the view shows, front first (none here).
    virtual std::vector<std::shared_ptr<Graphic>> graphics() const { return {}; }

    // ---- highlight colours (the view is focused when its window is key and
    // the view is its first responder)
    bool isFocused() const;
    draw::Color selectionHighlightColor() const;
    draw::Color selectionMasterHighlightColor() const;
    draw::Color artboardsHighlightColor() const;
    static draw::Color lockedHighlightColor();
    // The colours of shared layers and artboard layers.
    static draw::Color masterLayerColor();
    static draw::Color artboardLayerColor();
    // 4 units of the main screen's backing scale.
    double selectionHighlightThickness() const;

    // ---- presentation highlight settings (user defaults)
    static draw::Color presentationHighlightColor();
    static double presentationHighlightWidth();
    static std::uint64_t presentationHighlightMode();

    // A new record of the view's drawing settings.
    virtual ZDDrawingViewProperties drawingProperties() const;

    // ---- drawing
    // One shadow type of a graphic (a plain group: its members' that meet rect).
    void drawShadowForGraphic(const Graphic& graphic, int shadowType, const draw::Rect& rect, draw::Context& context,
                              const ZDDrawingViewProperties& properties);
    // Shadow type 2, then type 1.
    virtual void drawShadowForGraphic(const Graphic& graphic, const draw::Rect& rect, draw::Context& context,
                                      const ZDDrawingViewProperties& properties);
    // Shadow type 2 of the graphics of the range that meet rect, back first.
    void drawShadows(const std::vector<std::shared_ptr<Graphic>>& graphics, const draw::Rect& rect, std::size_t location,
                     std::size_t length, draw::Context& context, const ZDDrawingViewProperties& properties);
    // The graphics of the range that meet rect, back first, with adornments.
    void drawGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics, const draw::Rect& rect, std::size_t location,
                      std::size_t length, draw::Context& context, const ZDDrawingViewProperties& properties);
    virtual void drawSelectionHighlightIfNeeded(const Graphic&, draw::Context&, const ZDDrawingViewProperties&) {}
    // Whether what drawGraphicWithAdornments paints of graphic (its drawing
    // bounds, and whatever the view adds round it) may meet rect.
    virtual bool graphicMayPaintRect(const Graphic& graphic, const draw::Rect& rect,
                                     const ZDDrawingViewProperties& properties) const;
    // One graphic: its type-1 shadow, highlight beneath it, then the graphic;
    // a plain group draws its members that meet rect, then its highlight.
    virtual void drawGraphicWithAdornments(const Graphic& graphic, const draw::Rect& rect, draw::Context& context,
                                           const ZDDrawingViewProperties& properties);
    // The graphic itself, without shadow or highlight (what
    // drawWithViewSettingsAndNoShadow draws).
    virtual void drawGraphicItself(const Graphic& graphic, draw::Context& context, const ZDDrawingViewProperties& properties);

    // ---- invalidation (rectangles in view coordinates)
    // Marks r, widened to whole window pixels, for redisplay.
    void invalidateRect(const draw::Rect& r);
    virtual draw::Rect rawInvalidationRectForGraphic(const Graphic& graphic) const;
    // r outset by the margin (7 window pixels, or the presentation highlight
    // width where the target mode asks for it), made integral.
    draw::Rect invalidationRectForGraphicRect(const draw::Rect& r) const;
    draw::Rect invalidationRectForGraphic(const Graphic& graphic) const;
    draw::Rect invalidationRectForGraphics(const std::vector<Graphic*>& graphics) const;
    virtual void invalidateGraphic(const Graphic* graphic);
    // Called off the main thread it does nothing.
    virtual void invalidateGraphics(const std::vector<Graphic*>& graphics);
    // The model's graphics-invalidation notice: "graphic", "graphics", then
    // "drawingBounds" rectangles (entries that are not rectangles skipped).
    virtual void invalidateGraphicsNotification(const fnd::Notification& notification);

protected:
    // A plain group: its members drawn one by one, their shadows too (not
    // merged, not a table or subgraph that draws its members its own way).
    static bool drawsMembersOneByOne(const Graphic& graphic);
    // While one lives, the invalidation rectangles go to window coordinates
    // and back through one mapping made at its start, not through the whole
    // chain of superviews for every rectangle: a notice naming thousands of
    // graphics, or thousands of notices posted one by one, convert at the
    // cost of the rectangles. Nothing may move or resize the view or its
    // superviews while one lives.
    class WindowMappingScope {
    public:
        explicit WindowMappingScope(const ZDAbstractDrawingView& view);
        ~WindowMappingScope();
        WindowMappingScope(const WindowMappingScope&) = delete;
        WindowMappingScope& operator=(const WindowMappingScope&) = delete;

    private:
        const ZDAbstractDrawingView& view_;
        bool made_ = false;
    };
    // A rectangle in window coordinates outset by margin and made integral, back in view coordinates.
    draw::Rect outsetInWindow(const draw::Rect& r, double margin) const;
    // The notice's rectangles, each with the margin and extraMargin window units more.
    void invalidateNotificationRects(const fnd::Notification& notification, double extraMargin);

private:
    struct WindowMapping {
        draw::AffineTransform toWindow, fromWindow;
    };
    mutable std::optional<WindowMapping> windowMapping_;
    bool useChitImages_ = false;
    bool useDownscaledImages_ = false;
    bool useOldGradients_ = false;
    bool isExporting_ = false;
    std::uint64_t targetHighlightMode_ = 0;
};
