// The action (link) and note badges the canvas draws over its graphics.
// They keep their screen size at every zoom: 24 by 24 window units, the
// action badge centred on the graphic's top-right corner, the note badge
// just left of it (or in its place when actions are hidden).

#include <cmath>
#include <functional>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "canvas/OverlayView.h"
#include "draw/Context.h"

namespace {
constexpr double kBadgeSize = 24;
}

draw::Point GraphicView::linkDrawingCenter(const Graphic& graphic) {
    const draw::Rect f = graphic.frame();
    return {f.maxX(), f.minY()};
}

draw::Rect GraphicView::linkDrawingBoundsInView(const Graphic& graphic) const {
    const draw::Size s = convertSizeFromView({kBadgeSize, kBadgeSize}, nullptr);
    const draw::Point c = linkDrawingCenter(graphic);
    draw::Rect r{{c.x - s.width / 2, c.y - s.height / 2}, s};
    // Whole window pixels, so the badge stays crisp at every zoom.
    draw::Rect w = convertRectToView(r, nullptr);
    w.origin = {std::floor(w.origin.x), std::floor(w.origin.y)};
    return convertRectFromView(w, nullptr);
}

draw::Rect GraphicView::noteIndicatorBoundsInView(const Graphic& graphic) const {
    draw::Rect r = linkDrawingBoundsInView(graphic);
    if (graphic.link() && areLinksVisible()) r.origin.x -= r.size.width + 1.0;
    return r;
}

bool GraphicView::areLinksVisible() const {
    ZDModel* m = graphModel();
    return m && m->portfolio() && m->portfolio()->linksVisible();
}

bool GraphicView::areNotesVisible() const {
    ZDModel* m = graphModel();
    return m && m->portfolio() && m->portfolio()->notesVisible();
}

void GraphicView::setHoverTargetGraphic(Graphic* target) {
    Graphic* old = hoverTarget_.lock().get();
    if (old == target) return;
    // The old target's badge goes, the new one's comes.
    if (old && old->link()) setNeedsDisplayInRect(linkDrawingBoundsInView(*old));
    hoverTarget_ = target ? target->weak_from_this() : std::weak_ptr<Graphic>();
    if (target && target->link()) setNeedsDisplayInRect(linkDrawingBoundsInView(*target));
}

draw::Rect GraphicView::rawInvalidationRectForGraphic(const Graphic& graphic) const {
    draw::Rect r = graphic.invalidationBounds();
    if (graphic.link() && (areLinksVisible() || targetGraphic() == &graphic))
        r = draw::unionRect(r, linkDrawingBoundsInView(graphic));
    if (areNotesVisible() && !graphic.notesString().empty()) r = draw::unionRect(r, noteIndicatorBoundsInView(graphic));
    // The point knobs of a single selected shape (or the one being made),
    // and the control points of a Bézier line, a fixed size on screen.
    for (const draw::Rect& square : shapePointSquares(graphic)) r = draw::unionRect(r, square);
    if (auto* line = dynamic_cast<const LineGraphic*>(&graphic); line && line->lineType() == StrokeStyleElement::BezierLine) {
        ZDSelection* sel = selection();
        const bool onlySelected = sel && sel->count() == 1 && sel->graphicIsSelected(&graphic);
        if (onlySelected || creatingGraphic() == &graphic)
            r = draw::unionRect(r, draw::insetRect(line->bezierPath().controlPointBounds(), -6, -6));
    }
    // The connection target shows the giant magnet at one of its magnets:
    // half the magnet image, in window points, beyond each edge.
    if (lineTarget() == &graphic) {
        const double side = 2 * OverlayView::GiantMagnetRadius;
        const draw::Size s = convertSizeToView({side, side}, nullptr);
        r = draw::insetRect(r, -std::fabs(s.width) / 2, -std::fabs(s.height) / 2);
    }
    return r;
}

void GraphicView::drawLinkBadge(const Graphic& graphic, draw::Context& context) const {
    const draw::Rect r = linkDrawingBoundsInView(graphic);
    const double u = r.size.width / kBadgeSize;
    draw::BezierPath disc = draw::BezierPath::oval(draw::insetRect(r, 2 * u, 2 * u));
    // Darker while the badge is held down.
    const bool pressed = linkPressedGraphic() == &graphic;
    context.fill(disc, pressed ? draw::Color::calibratedRGB(0.05, 0.22, 0.55, 1) : draw::Color::calibratedRGB(0.15, 0.45, 0.95, 1));
    disc.setLineWidth(1.5 * u);
    context.stroke(disc, draw::Color::whiteColor());
    // An arrow pointing up and right.
    const draw::Point c = r.center();
    draw::BezierPath arrow;
    arrow.moveTo({c.x - 4 * u, c.y + 4 * u});
    arrow.lineTo({c.x + 4 * u, c.y - 4 * u});
    arrow.moveTo({c.x - 1 * u, c.y - 4 * u});
    arrow.lineTo({c.x + 4 * u, c.y - 4 * u});
    arrow.lineTo({c.x + 4 * u, c.y + 1 * u});
    arrow.setLineWidth(2 * u);
    context.stroke(arrow, draw::Color::whiteColor());
}

void GraphicView::drawNoteBadge(const Graphic& graphic, draw::Context& context) const {
    const draw::Rect r = noteIndicatorBoundsInView(graphic);
    const double u = r.size.width / kBadgeSize;
    draw::BezierPath note = draw::BezierPath::roundedRect(draw::insetRect(r, 4 * u, 4 * u), 2 * u, 2 * u);
    context.fill(note, draw::Color::calibratedRGB(1.0, 0.86, 0.3, 1));
    note.setLineWidth(1 * u);
    context.stroke(note, draw::Color::calibratedRGB(0.6, 0.45, 0.05, 1));
    draw::BezierPath lines;
    for (int i = 0; i < 3; ++i) {
        const double y = r.minY() + (9 + 3 * i) * u;
        lines.moveTo({r.minX() + 8 * u, y});
        lines.lineTo({r.maxX() - 8 * u, y});
    }
    lines.setLineWidth(1 * u);
    context.stroke(lines, draw::Color::calibratedRGB(0.6, 0.45, 0.05, 1));
}

void GraphicView::drawActionBadges(const draw::Rect& r, draw::Context& context) {
    ZDModel* m = graphModel();
    // None while graphics slide: badges would stay where the graphics were.
    if (!m || !animatingGraphics_.empty()) return;
    const bool links = areLinksVisible(), notes = areNotesVisible() && !presentationMode();
    if (links || notes) {
        // Badges reach beyond the graphics' bounds: look a badge's size around r.
        const draw::Size s = convertSizeFromView({kBadgeSize, kBadgeSize}, nullptr);
        // A group's own badges, then its members', however deep.
        std::function<void(const Graphic&)> badges = [&](const Graphic& g) {
            if (links && g.link() && draw::intersectsRect(linkDrawingBoundsInView(g), r)) drawLinkBadge(g, context);
            if (notes && !g.notesString().empty() && draw::intersectsRect(noteIndicatorBoundsInView(g), r))
                drawNoteBadge(g, context);
            if (g.isGroup())
                for (const auto& member : static_cast<const Group&>(g).graphics())
                    if (member) badges(*member);
        };
        for (const auto& g : m->visibleGraphicsInRect(draw::insetRect(r, -s.width * 2, -s.height), true)) badges(*g);
    } else if (Graphic* target = targetGraphic(); target && target->link() && (targetHighlightMode() & ZDTargetHighlightBadge) &&
               draw::intersectsRect(target->drawingBounds(), r)) {
        drawLinkBadge(*target, context);
    }
}
