#pragma once
// DravelView: a drawing view that shows one canvas of the model, with its
// selection: the selection highlights, the rubber band and its display, the
// graphics a rectangle encloses or meets. Its coordinates are flipped.

#include <memory>
#include <set>
#include <vector>

#include "canvas/ZDAbstractDrawingView.h"

class ZDModel;
class ZDSelection;

class DravelView : public ZDAbstractDrawingView {
public:
    explicit DravelView(const draw::Rect& frame) : ZDAbstractDrawingView(frame) {}

    bool isFlipped() const override { return true; }

    // The canvas shown and its selection (none here).
    virtual ZDModel* graphModel() const { return nullptr; }
    virtual ZDSelection* selection() const { return nullptr; }

    bool presentationMode() const { return presentationMode_; }
    virtual void setPresentationMode(bool on) { presentationMode_ = on; }

    std::optional<draw::Color> canvasColor() const override;
    std::vector<std::shared_ptr<Graphic>> graphics() const override;
    bool shouldDrawSelectionHighlights() const override { return !presentationMode_ && selection(); }
    // A selected graphic draws its selection highlight.
    void drawSelectionHighlightIfNeeded(const Graphic& graphic, draw::Context& context,
                                        const ZDDrawingViewProperties& properties) override;
    // The width of the highlight beneath a selected graphic (a few screen
    // pixels: many points when zoomed out).
    double beneathHighlightWidth(const ZDDrawingViewProperties& properties) const;
    // What the highlight beneath graphic may paint: its path's bounds with
    // half the width round them, further at a mitred corner. It reaches
    // beyond the graphic's drawing bounds.
    static draw::Rect beneathHighlightBounds(const Graphic& graphic, double width);
    // How far beyond a graphic's drawing bounds that highlight may reach.
    static double beneathHighlightReach(double width);
    // The drawing bounds, or the highlight beneath a selected graphic.
    bool graphicMayPaintRect(const Graphic& graphic, const draw::Rect& rect,
                             const ZDDrawingViewProperties& properties) const override;

    // ---- rubber band (view coordinates; the zero rectangle when none)
    const draw::Rect& rubberbandRect() const { return rubberband_; }
    const draw::Rect& secondaryRubberbandRect() const { return secondaryRubberband_; }
    // Redraws the old bands and the new ones, each outset by two window units.
    void setRubberbandRect(const draw::Rect& band, const draw::Rect& highlight = {});
    // Fills the secondary band, strokes the band; whether a band was stroked.
    bool drawRubberBand(draw::Context& context);

    // The graphics of the shown canvas the rectangle encloses, or meets.
    std::set<Graphic*> graphicsEnclosedByRect(const draw::Rect& r) const;
    std::set<Graphic*> graphicsIntersectingRect(const draw::Rect& r) const;
    // The rectangle of a graphic's link badge (view coordinates); none here.
    virtual draw::Rect linkDrawingBoundsInView(const Graphic&) const { return {}; }
    // While links are shown: the graphic whose link badge is under the
    // point, searched front to back on the visible layers (a group's members
    // after the group's own badge); else none.
    Graphic* graphicWithLinkUnderPoint(draw::Point p) const;
    Graphic* graphicWithLinkUnderPoint(draw::Point p, const std::vector<std::shared_ptr<Graphic>>& graphics) const;
    // The unlocked graphics of the list, in their order (the list itself when none is locked).
    static std::vector<std::shared_ptr<Graphic>> filterLockedGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics);

private:
    bool presentationMode_ = false;
    draw::Rect rubberband_;
    draw::Rect secondaryRubberband_;
};
