// The action (link) and note badges the canvas draws over its graphics:
// pictures that keep their screen size at every zoom, 24 by 24 window
// units at whole window pixels, the action badge centred on the graphic's
// top-right corner, the note badge just left of it (or in its place when
// actions are hidden).

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "canvas/OverlayView.h"
#include "draw/Context.h"
#include "draw/Targets.h"
#include "kit/Window.h"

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
    Graphic* old = directEditing_->hoverTarget_.lock().get();
    if (old == target) return;
    // The old target's badge goes, the new one's comes.
    if (old && old->link()) setNeedsDisplayInRect(linkDrawingBoundsInView(*old));
    directEditing_->hoverTarget_ = target ? target->weak_from_this() : std::weak_ptr<Graphic>();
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
        if (onlySelected || directEditing_->creatingGraphic() == &graphic)
            r = draw::unionRect(r, draw::insetRect(line->bezierPath().controlPointBounds(), -6, -6));
    }
    // The connection target shows the giant magnet at one of its magnets:
    // half the magnet image, in window points, beyond each edge.
    if (directEditing_->lineTarget() == &graphic) {
        const double side = 2 * OverlayView::GiantMagnetRadius;
        const draw::Size s = convertSizeToView({side, side}, nullptr);
        r = draw::insetRect(r, -std::fabs(s.width) / 2, -std::fabs(s.height) / 2);
    }
    return r;
}

namespace {

enum class Badge { Action, AlternateAction, PressedAction, Note };

// A badge picture of 24 by 24 points at `scale` pixels a point, made once
// for each scale a window shows it at.
draw::Image::Ptr badgeImage(Badge badge, double scale) {
    static std::map<std::pair<int, int>, draw::Image::Ptr> cache;
    const int pixels = std::clamp(static_cast<int>(std::lround(scale)), 1, 4);
    const auto key = std::make_pair(static_cast<int>(badge), pixels);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    draw::BitmapOptions options;
    options.scale = pixels;
    options.flipped = true;
    auto target = draw::BitmapTarget::create({kBadgeSize, kBadgeSize}, options);
    if (!target.ok()) return nullptr;
    draw::Context& cx = (*target)->context();
    const draw::Rect r{0, 0, kBadgeSize, kBadgeSize};
    const draw::Color blue = draw::Color::calibratedRGB(0.15, 0.45, 0.95, 1);
    if (badge == Badge::Note) {
        const draw::Color ink = draw::Color::calibratedRGB(0.6, 0.45, 0.05, 1);
        draw::BezierPath note = draw::BezierPath::roundedRect(draw::insetRect(r, 4, 4), 2, 2);
        cx.fill(note, draw::Color::calibratedRGB(1.0, 0.86, 0.3, 1));
        note.setLineWidth(1);
        cx.stroke(note, ink);
        draw::BezierPath lines;
        for (int i = 0; i < 3; ++i) {
            const double y = 9 + 3 * i;
            lines.moveTo({8, y});
            lines.lineTo({kBadgeSize - 8, y});
        }
        lines.setLineWidth(1);
        cx.stroke(lines, ink);
    } else {
        // A disc with an arrow pointing up and right; the alternate one is
        // the disc's colours swapped, the held one darker.
        const bool alternate = badge == Badge::AlternateAction;
        const draw::Color disc = badge == Badge::PressedAction ? draw::Color::calibratedRGB(0.05, 0.22, 0.55, 1)
                                 : alternate                   ? draw::Color::whiteColor()
                                                               : blue;
        const draw::Color mark = alternate ? blue : draw::Color::whiteColor();
        draw::BezierPath oval = draw::BezierPath::oval(draw::insetRect(r, 2, 2));
        cx.fill(oval, disc);
        oval.setLineWidth(1.5);
        cx.stroke(oval, mark);
        const draw::Point c = r.center();
        draw::BezierPath arrow;
        arrow.moveTo({c.x - 4, c.y + 4});
        arrow.lineTo({c.x + 4, c.y - 4});
        arrow.moveTo({c.x - 1, c.y - 4});
        arrow.lineTo({c.x + 4, c.y - 4});
        arrow.lineTo({c.x + 4, c.y + 1});
        arrow.setLineWidth(2);
        cx.stroke(arrow, mark);
    }
    auto image = (*target)->makeImage();
    if (!image.ok()) return nullptr;
    cache[key] = *image;
    return *image;
}

}  // namespace

void GraphicView::drawTinyImage(const draw::Image& image, draw::Point center, draw::Context& context) const {
    // Its size on the screen, at whole window pixels.
    const draw::Size s = convertSizeFromView(image.size(), nullptr);
    draw::Point o = convertPointToView({center.x - s.width / 2, center.y - s.height / 2}, nullptr);
    o = convertPointFromView({std::floor(o.x), std::floor(o.y)}, nullptr);
    draw::ImageDrawing how;
    how.interpolation = draw::InterpolationQuality::None;
    how.operation = draw::CompositingOperation::SourceOver;
    context.drawImage(image, {o, s}, how);
}

void GraphicView::drawLinkBadge(const Graphic& graphic, draw::Context& context) const {
    const double scale = window() ? window()->backingScaleFactor() : 1.0;
    // Darker while the badge is held down; the graphic's flag 0x8 asks for the alternate picture.
    const Badge badge = directEditing_->linkPressedGraphic() == &graphic ? Badge::PressedAction
                        : (graphic.flags() & 0x8)                        ? Badge::AlternateAction
                                                                         : Badge::Action;
    if (draw::Image::Ptr image = badgeImage(badge, scale)) drawTinyImage(*image, linkDrawingCenter(graphic), context);
}

void GraphicView::drawNoteBadge(const Graphic& graphic, draw::Context& context) const {
    const double scale = window() ? window()->backingScaleFactor() : 1.0;
    if (draw::Image::Ptr image = badgeImage(Badge::Note, scale))
        drawTinyImage(*image, noteIndicatorBoundsInView(graphic).center(), context);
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
