/*
 * Answers a canvas view's questions about the graphics it shows, through the model and selection
 * that subclasses supply; without a model the lists and sets are empty. It strokes the highlight
 * beneath selected graphics and works out how far that highlight reaches, so that redrawing a
 * rectangle also takes in graphics whose highlight alone meets it. It also keeps the two rubber
 * band rectangles, marking their old and new places for redrawing, and finds the graphic whose
 * link badge lies under a point.
 */
#include "canvas/DravelView.h"

#include <algorithm>
#include <cmath>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "draw/BezierPath.h"
#include "draw/Context.h"

std::optional<draw::Color> DravelView::canvasColor() const {
    ZDModel* m = graphModel();
    return m ? m->backgroundColor() : std::nullopt;
}

std::vector<std::shared_ptr<Graphic>> DravelView::graphics() const {
    ZDModel* m = graphModel();
    return m ? m->visibleGraphics(false) : std::vector<std::shared_ptr<Graphic>>{};
}

void DravelView::drawSelectionHighlightIfNeeded(const Graphic& graphic, draw::Context& context,
                                                const ZDDrawingViewProperties& properties) {
    ZDSelection* sel = selection();
    if (!sel || !shouldDrawSelectionHighlights() || !sel->graphicIsSelected(&graphic)) return;
    draw::BezierPath h = graphic.selectionHighlightPath();
    h.setLineWidth(beneathHighlightWidth(properties));
    context.stroke(h, properties.selectionColor);
}

double DravelView::beneathHighlightWidth(const ZDDrawingViewProperties& properties) const {
    // A thickness of 4 at half a pixel per point gives 8 points. The floor of 0.01 avoids dividing
    // by zero and holds the width to 100 times the thickness.
    return selectionHighlightThickness() / std::max(properties.pixelsPerPoint, 0.01);
}

draw::Rect DravelView::beneathHighlightBounds(const Graphic& graphic, double width) {
    const draw::BezierPath h = graphic.selectionHighlightPath();
    // A rectangle's corners are right angles (a mitre reaches half the
    // width times the square root of two out); a line's joins may be as
    // sharp as the mitre limit lets them.
    double k = 1;
    if (h.lineJoinStyle() == draw::LineJoinStyle::Miter)
        k = graphic.isLineGraphic() ? std::max(h.miterLimit(), 1.0) : std::sqrt(2.0);
    // With width 4 a mitred rectangle reaches about 2.83 out, and a line whose mitre limit is 10
    // reaches 20.
    const double out = width / 2 * k;
    return draw::insetRect(h.bounds(), -out, -out);
}

double DravelView::beneathHighlightReach(double width) {
    // Needs no graphic, so it takes the default mitre limit where beneathHighlightBounds reads the
    // path's own.
    return width / 2 * std::max(draw::BezierPath::DefaultMiterLimit, std::sqrt(2.0));
}

bool DravelView::graphicMayPaintRect(const Graphic& graphic, const draw::Rect& rect,
                                     const ZDDrawingViewProperties& properties) const {
    // The plain bounds go first: the highlight path is built only for a selected graphic that
    // fails this test.
    if (draw::intersectsRect(graphic.drawingBounds(), rect)) return true;
    ZDSelection* sel = selection();
    return sel && shouldDrawSelectionHighlights() && sel->graphicIsSelected(&graphic) &&
           draw::intersectsRect(beneathHighlightBounds(graphic, beneathHighlightWidth(properties)), rect);
}

// ---- rubber band

void DravelView::setRubberbandRect(const draw::Rect& band, const draw::Rect& highlight) {
    const draw::Size m = convertSizeFromView({2, 2}, nullptr);
    auto mark = [&](const draw::Rect& r) { setNeedsDisplayInRect(draw::insetRect(r, -m.width, -m.height)); };
    const draw::Rect zero;
    // Compared with the zero rectangle rather than tested for emptiness, so a band that has a
    // place but no width or height yet is still redrawn.
    if (!(rubberband_ == zero)) mark(rubberband_);
    if (!secondaryRubberband_.isEmpty()) mark(secondaryRubberband_);
    rubberband_ = band;
    secondaryRubberband_ = highlight;
    if (!(rubberband_ == zero)) mark(rubberband_);
    if (!secondaryRubberband_.isEmpty()) mark(secondaryRubberband_);
}

bool DravelView::drawRubberBand(draw::Context& context) {
    if (!secondaryRubberband_.isEmpty())
        context.fillRect(secondaryRubberband_, draw::Color::selectedTextBackgroundColor().withAlpha(0.25));
    // The secondary fill above does not count in the result.
    if (rubberband_.isEmpty()) return false;
    // One screen pixel, never more than one point.
    const double width = std::min(1.0, convertSizeFromView({1, 1}, nullptr).width);
    // Inset by half the line width, so the stroke stays within the band and the area
    // setRubberbandRect marks.
    draw::BezierPath p = draw::BezierPath::rect(draw::insetRect(rubberband_, width / 2, width / 2));
    p.setLineWidth(width);
    context.stroke(p, draw::Color::darkGrayColor());
    return true;
}

std::set<Graphic*> DravelView::graphicsEnclosedByRect(const draw::Rect& r) const {
    // The set holds plain pointers and keeps no graphic alive.
    std::set<Graphic*> out;
    if (ZDModel* m = graphModel()) m->addGraphicsInRect(r, ZDRectOptionIntersecting | ZDRectOptionEnclosed, out);
    return out;
}

std::set<Graphic*> DravelView::graphicsIntersectingRect(const draw::Rect& r) const {
    std::set<Graphic*> out;
    if (ZDModel* m = graphModel()) m->addGraphicsInRect(r, ZDRectOptionIntersecting, out);
    return out;
}

std::vector<std::shared_ptr<Graphic>> DravelView::filterLockedGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    // Entries must not be null here, unlike in the link search below, which skips null ones.
    if (std::none_of(graphics.begin(), graphics.end(), [](const auto& g) { return g->isLocked(); })) return graphics;
    std::vector<std::shared_ptr<Graphic>> out;
    for (const auto& g : graphics)
        if (!g->isLocked()) out.push_back(g);
    return out;
}

// ---- link badges

Graphic* DravelView::graphicWithLinkUnderPoint(draw::Point p) const {
    ZDModel* m = graphModel();
    if (!m || !areLinksVisible()) return nullptr;
    for (const auto& layer : m->combinedLayers())
        if (layer && layer->isVisible())
            if (Graphic* g = graphicWithLinkUnderPoint(p, layer->graphics())) return g;
    return nullptr;
}

Graphic* DravelView::graphicWithLinkUnderPoint(draw::Point p, const std::vector<std::shared_ptr<Graphic>>& graphics) const {
    if (!areLinksVisible()) return nullptr;
    for (const auto& g : graphics) {
        if (!g) continue;
        // Asked again although the caller above passes visible layers, since this overload takes
        // any list.
        if (const ZDLayer* layer = g->layer(); layer && !layer->isVisible()) continue;
        if (g->link() && draw::pointInRect(p, linkDrawingBoundsInView(*g))) return g.get();
        // A member's badge shows inside its group, linked or not.
        if (auto* group = dynamic_cast<Group*>(g.get()))
            if (Graphic* member = graphicWithLinkUnderPoint(p, group->graphics())) return member;
    }
    return nullptr;
}
