// Small pictures of the canvas's editing (see GraphicViewKnobImages.h).

#include "canvas/GraphicViewKnobImages.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/ZDKnob.h"
#include "DravelShapes/ZDMagneticGraphic.h"
#include "DravelShapes/ZDSelection.h"
#include "draw/BezierPath.h"
#include "draw/Context.h"
#include "draw/Targets.h"

namespace canvasinteraction {

namespace {

// A picture of `size` points drawn at 2 pixels a point, y down.
template <class Draw>
draw::Image::Ptr picture(draw::Size size, double scale, Draw&& drawInto) {
    draw::BitmapOptions options;
    // A zero, negative or NaN scale fails this comparison and falls back to one pixel a point.
    options.scale = scale > 0 ? scale : 1;
    options.flipped = true;
    auto target = draw::BitmapTarget::create(size, options);
    // Either step may fail, here or in making the image, and the caller then gets null, so a
    // result has to be tested before it is drawn.
    if (!target.ok()) return nullptr;
    drawInto((*target)->context());
    auto image = (*target)->makeImage();
    return image.ok() ? *image : nullptr;
}

}  // namespace

// Drawn on the first call and shared by later ones. The inset of 1 puts the oval's edge at 1 to 6,
// so its stroke reaches 0.5 to 6.5 and is not cut off by the 7 point picture.
draw::Image::Ptr smallMagnetImage() {
    static const draw::Image::Ptr image = picture({7, 7}, 2, [](draw::Context& cx) {
        draw::BezierPath oval = draw::BezierPath::oval(draw::insetRect({0, 0, 7, 7}, 1, 1));
        cx.fill(oval, draw::Color::calibratedRGB(1, 1, 1, 0.75));
        oval.setLineWidth(1);
        cx.stroke(oval, draw::Color::magentaColor());
    });
    return image;
}

// With no target and a target number of 0, no mark is singled out for animation, so every mark
// found is drawn, whatever `showsMagnets` says.
void drawMagnets(draw::Context& context, const Graphic& graphic, const ZDDrawingViewProperties& properties) {
    drawMagnets(context, graphic, properties, nullptr, 0, nullptr);
}

// `targetInfo` counts from one: 3 singles out `locations[2]`, and 0 or less singles out nothing.
// `magnetsShown` matters only for the target itself, whose other magnets are left out when it is
// false; graphics that are not the target list all of theirs. A number beyond the last magnet
// matches none.
std::vector<MagnetMark> magnetMarks(const Graphic& graphic, const Graphic* target, int targetInfo, bool magnetsShown) {
    std::vector<MagnetMark> out;
    // Lines may not connect to it: no magnet of its own or of its members is shown.
    if (!graphic.allowConnections()) return out;
    if (const auto* group = dynamic_cast<const Group*>(&graphic)) {
        if (group->onlyConnectToTheGroup()) return out;  // a group has no magnets of its own
        for (const auto& member : group->graphics()) {
            if (!member) continue;
            // The target is passed down unchanged, so a member at any depth can be it. The marks
            // keep pointing at the member, and `drawMagnets` later sizes each by that member, not
            // by the group.
            std::vector<MagnetMark> inner = magnetMarks(*member, target, targetInfo, magnetsShown);
            out.insert(out.end(), inner.begin(), inner.end());
        }
        return out;
    }
    const auto* magnetic = dynamic_cast<const ZDMagneticGraphic*>(&graphic);
    if (!magnetic) return out;
    const int t = target == &graphic ? targetInfo : 0;
    const std::vector<draw::Point> locations = magnetic->magnetLocations();
    for (std::size_t i = 0; i < locations.size(); ++i) {
        if (t > 0 && i == static_cast<std::size_t>(t - 1)) {
            out.push_back({&graphic, i, locations[i], true});
        } else if (t > 0 && !magnetsShown) {
            continue;
        } else {
            out.push_back({&graphic, i, locations[i], false});
        }
    }
    return out;
}

// Gives the largest index from 0 to 3 whose side, times `knobScale`, is strictly less than the
// gap, or -1 when none is. A 40 by 20 graphic at scale 1 has a gap of 10: sides 7 and 9 fit, 11
// does not, so the answer is 1.
int largestNonOverlappingKnobSize(const Graphic& graphic, double knobScale) {
    // Neighbouring resize knobs lie half the shorter side apart.
    const draw::Size s = graphic.geometricBounds().size;
    const double gap = std::fmin(std::fabs(s.width), std::fabs(s.height)) / 2;
    // Written as a negation so that a NaN scale is turned away too.
    if (!(knobScale > 0) || !std::isfinite(gap)) return -1;
    int best = -1;
    for (int k = 0; k <= 3; ++k)
        if (handleImageSide(k) * knobScale < gap) best = k;
    return best;
}

// Sizes are multiplied by `u` so that marks keep their size on screen at any zoom: with 4 pixels a
// point and a backing scale of 2, `u` is 0.5 and a side of 7 becomes 3.5 canvas units. The lower
// bounds keep both divisors above zero and `u` at 100 or less.
void drawMagnets(draw::Context& context, const Graphic& graphic, const ZDDrawingViewProperties& properties,
                 const Graphic* target, int targetInfo, const std::function<void(const MagnetMark&)>& animate) {
    const std::vector<MagnetMark> marks = magnetMarks(graphic, target, targetInfo, properties.showsMagnets);
    if (marks.empty()) return;
    // One screen point in canvas units.
    const double u = 1 / std::fmax(properties.pixelsPerPoint / std::fmax(properties.backingScale, 1e-9), 0.01);
    for (const MagnetMark& m : marks) {
        // A mark singled out for animation is handed to the callback and not drawn here; without a
        // callback it is skipped.
        if (m.animate) {
            if (animate) animate(m);
            continue;
        }
        // Index 2 must fit, though the large mark is drawn with the side of index 1, which leaves
        // some room around it.
        const bool large = largestNonOverlappingKnobSize(*m.graphic, u) >= 2;
        const double side = (large ? handleImageSide(1) : 7) * u;
        const draw::Rect box{m.location.x - side / 2, m.location.y - side / 2, side, side};
        draw::BezierPath oval = draw::BezierPath::oval(draw::insetRect(box, u, u));
        context.fill(oval, draw::Color::calibratedRGB(1, 1, 1, 0.75));
        oval.setLineWidth((large ? 1.5 : 1) * u);
        context.stroke(oval, draw::Color::magentaColor());
        if (large) {
            const double r = 1.25 * u;
            context.fill(draw::BezierPath::oval({m.location.x - r, m.location.y - r, 2 * r, 2 * r}), draw::Color::magentaColor());
        }
    }
}

// Indexes 0 to 3 give 7, 9, 11 and 13. A negative index counts as 0, so the -1 for "nothing fits"
// still gives a usable side.
double handleImageSide(int sizeIndex) { return 7 + 2 * std::max(0, sizeIndex); }

draw::Image::Ptr tableHandleImage(int sizeIndex, bool pressed) {
    static std::array<draw::Image::Ptr, 8> cache;
    const bool cached = sizeIndex >= 0 && sizeIndex <= 3;
    // Each size has two neighbouring slots, plain then pressed: size 3 pressed is slot 7. The
    // clamp only keeps the index inside the array, as other sizes never touch the cache and are
    // drawn at each call.
    const std::size_t slot = static_cast<std::size_t>(std::clamp(sizeIndex, 0, 3) * 2 + (pressed ? 1 : 0));
    if (cached && cache[slot]) return cache[slot];
    const double side = handleImageSide(sizeIndex);
    draw::Image::Ptr image = picture({side, side}, 2, [&](draw::Context& cx) {
        const draw::Color ink = pressed ? draw::Color::cyanColor() : draw::Color::blackColor();
        const draw::Rect r{0, 0, side, side};
        cx.fill(draw::BezierPath::rect(r), draw::Color::calibratedRGB(1, 1, 1, 0.75));
        draw::BezierPath frame = draw::BezierPath::rect(draw::insetRect(r, 0.5, 0.5));
        frame.setLineWidth(1);
        cx.stroke(frame, ink);
        // The sides are odd, so lines at every second point continue the frame's rhythm: at side 7
        // the frame covers 0 to 1 and 6 to 7, and the lines start at 2 and 4.
        for (double x = 2; x < side - 1; x += 2) {
            cx.fill(draw::BezierPath::rect({x, 0, 1, side}), ink);
            cx.fill(draw::BezierPath::rect({0, x, side, 1}), ink);
        }
    });
    if (cached) cache[slot] = image;
    return image;
}

int tableEdgeHandleSize(const TableGroup& table, double knobScale, int preferredSize) {
    const int fits = largestNonOverlappingKnobSize(table, knobScale);
    // The preference is a ceiling that a small table lowers: preferring 2 where only 1 fits gives
    // 1. When nothing fits, -1 is raised to 0, so the handles are still drawn at the smallest
    // size.
    return std::clamp(std::min(fits, std::clamp(preferredSize, 0, 2)), 0, 3);
}

void drawTableEdgeHandles(draw::Context& context, const TableGroup& table, const ZDDrawingViewProperties& properties,
                          const ZDSelection* selection) {
    if (table.isLocked()) return;
    const double ppp = std::fmax(properties.pixelsPerPoint, 0.01);
    // The knob size the preference chose (5, 7 or 9 points) names its segment.
    const int preferred = static_cast<int>(std::lround((properties.knobSize - 5) / 2));
    const int size = tableEdgeHandleSize(table, 1 / ppp, preferred);
    const double side = handleImageSide(size) / ppp;
    const ZDKnobRef* pressed = selection && selection->graphicIsSelected(&table) ? selection->pressedKnob() : nullptr;
    const std::vector<draw::Point> points = table.resizeKnobPoints();
    // The knob number is also the index into `points`, so only the even knobs 2, 4, 6 and 8 get a
    // handle, and a shorter list ends the loop early.
    for (int k = 2; k <= 8 && k < static_cast<int>(points.size()); k += 2) {
        const draw::Image::Ptr image =
            tableHandleImage(size, pressed && pressed->number == k && pressed->type == ZDKnob::ResizeKnob);
        if (!image) continue;
        const draw::Point p = points[static_cast<std::size_t>(k)];
        context.drawImage(*image, {p.x - side / 2, p.y - side / 2, side, side});
    }
}

// The 2 added to each side leaves a margin and keeps the divisors above zero for a graphic without
// extent. The smaller ratio is used for both axes, so proportions hold: bounds of 98 by 48 in a 50
// by 50 picture give ratios 0.5 and 1, and the scale is 0.5.
draw::AffineTransform toolbarImageTransform(const Graphic& graphic, draw::Size size) {
    const draw::Rect b = graphic.geometricBounds();
    double w = b.width() + 2, h = b.height() + 2;
    if (auto* shaped = dynamic_cast<const ShapedGraphic*>(&graphic);
        shaped && shaped->shape() && dynamic_cast<const BezierShape*>(shaped->shape().get())) {
        w += 4;
        h += 4;
    }
    // The vertical offset stays 1, so this extra height is left free beyond the graphic's larger y
    // edge.
    if (auto shadow = graphic.shadowStyle(); shadow && shadow->draws()) h += 4;
    const double s = std::min(size.width / w, size.height / h);
    const double tx = std::max(1.0, size.width - w * s);
    // The graphic's own corner goes to the origin first, so that a prototype
    // anywhere on its canvas fits alike.
    draw::AffineTransform t = draw::AffineTransform::scaling(s, s);
    t.translate(tx - b.x(), 1 - b.y());
    return t;
}

draw::Image::Ptr toolbarImage(const Graphic& graphic, draw::Size size, bool outline,
                              std::optional<draw::Color> background, double scale) {
    if (!(size.width > 0) || !(size.height > 0)) return nullptr;
    return picture(size, scale, [&](draw::Context& cx) {
        draw::Size content = size;
        if (outline) {
            const draw::Rect r{0, 0, size.width, size.height};
            // The clip comes before the fill so that the corners outside the rounding stay
            // unpainted; it also holds for the graphic drawn later.
            cx.clip(draw::BezierPath::roundedRect(r, 6, 6));
            cx.fill(draw::BezierPath::rect(r), background.value_or(draw::Color::whiteColor()));
            draw::BezierPath border = draw::BezierPath::roundedRect(draw::insetRect(r, 1, 1), 6, 6);
            border.setLineWidth(1);
            cx.stroke(border, draw::Color::calibratedRGB(0.75, 0.75, 0.75, 1));
            // The graphic gets what remains inside 8 points on each side: 40 by 32 leaves 24 by
            // 16. Clamping at zero keeps a small picture from giving a negative scale, which would
            // mirror the graphic.
            content = {std::max(0.0, size.width - 16), std::max(0.0, size.height - 16)};
            cx.translate(8, 8);
        }
        // Applied after the background and border, which are measured in the picture's own points
        // and would otherwise be scaled with the graphic.
        cx.concat(toolbarImageTransform(graphic, content));
        ZDDrawingViewProperties properties;
        properties.isScreen = false;
        properties.drawSelection = false;
        properties.pixelsPerPoint = scale;
        properties.backingScale = scale;
        cx.setImageInterpolation(draw::InterpolationQuality::High);
        graphic.drawWithViewSettings(cx, properties);
    });
}

}  // namespace canvasinteraction
