/*
 * Strokes a path in the look its style's kind asks for. drawStyledStroke takes the width and line
 * attributes from the path and the kind and colours from the style. Inside and outside strokes of
 * a closed outline are made first, by clipping a doubled stroke; the other kinds go through the
 * switch, where only the free-hand one replaces the path, with the one freeHandPath returns.
 */
#include "DravelShapes/StrokeDrawing.h"

#include <cmath>

#include "DravelShapes/StyleElements.h"
#include "draw/Context.h"

// Flattens the path, then puts a point about every 3 points of length and shifts it along the
// segment's normal by wobble, a pure function of the distance travelled. Nothing random enters, so
// redraws do not shimmer.
draw::BezierPath freeHandPath(const draw::BezierPath& path, double lineWidth) {
    draw::BezierPath flat = path.flattened();
    draw::BezierPath out;
    out.copyAttributesFrom(path);
    // The waver grows with the width but has a floor: width 1 gives 0.6 (0.35 is below it), width
    // 4 gives 1.4.
    const double amplitude = std::fmax(0.6, lineWidth * 0.35);
    const double step = 3.0;
    double along = 0;
    draw::Point last{}, start{};
    bool open = false;
    auto wobble = [&](double s) {
        // Two waves of unrelated lengths, so the waver does not look regular.
        return amplitude * (0.6 * std::sin(s / 11.0) + 0.4 * std::sin(s / 4.3 + 1.7));
    };
    auto addSegment = [&](draw::Point a, draw::Point b) {
        double len = draw::distance(a, b);
        // A segment of no length has no direction; going on would divide by zero.
        if (len <= 0) return;
        draw::Point dir = (b - a) / len;
        draw::Point normal{-dir.y, dir.x};
        for (double d = step; d < len; d += step) out.lineTo(a + dir * d + normal * wobble(along + d));
        // The distance runs on across corners, so the waver continues instead of starting afresh
        // at each segment.
        along += len;
        out.lineTo(b + normal * wobble(along));
    };
    for (const auto& e : flat.elements()) {
        switch (e.type) {
        case draw::PathElementType::MoveTo:
            last = start = e.points[0];
            out.moveTo(last);
            open = true;
            break;
        case draw::PathElementType::LineTo:
        case draw::PathElementType::CurveTo:
            addSegment(last, e.endPoint());
            last = e.endPoint();
            break;
        case draw::PathElementType::ClosePath:
            if (open) addSegment(last, start);
            last = start;
            break;
        default:
            break;
        }
    }
    return out;
}

void drawStyledStroke(draw::Context& cx, const draw::BezierPath& path, const StrokeStyleElement& s, bool closedOutline) {
    double w = path.lineWidth();
    if (w <= 0 || path.isEmpty()) return;
    int kind = s.strokeKind();
    if (closedOutline && (kind == StrokeStyleElement::KindInside || kind == StrokeStyleElement::KindOutside)) {
        // Twice the width on the outline, half of it clipped away.
        draw::BezierPath wide = path;
        wide.setLineWidth(2 * w);
        cx.saveGState();
        if (kind == StrokeStyleElement::KindInside) {
            cx.clip(path, draw::WindingRule::NonZero);
        } else {
            // Room for every tip the wide stroke mitres (up to the limit's
            // half widths out): the box cuts none short.
            const double reach = (path.lineJoinStyle() == draw::LineJoinStyle::Miter ? std::fmax(2.0, path.miterLimit()) : 2.0) * w + 2;
            // The even-odd rule over box and outline leaves just the area between them. Width 4
            // with a mitre limit of 10 puts the box 10 * 4 + 2 = 42 points out.
            draw::BezierPath outside = draw::BezierPath::rect(draw::insetRect(path.bounds(), -reach, -reach));
            outside.append(path);
            cx.clip(outside, draw::WindingRule::EvenOdd);
        }
        cx.stroke(wide, s.color());
        cx.restoreGState();
        return;
    }
    switch (kind) {
    case StrokeStyleElement::KindFreeHand: {
        draw::BezierPath hand = freeHandPath(path, w);
        hand.setLineCapStyle(draw::LineCapStyle::Round);
        hand.setLineJoinStyle(draw::LineJoinStyle::Round);
        cx.stroke(hand, s.color());
        return;
    }
    case StrokeStyleElement::KindDouble: {
        cx.stroke(path, s.color());
        draw::BezierPath gap = path;
        gap.setLineWidth(w * s.gapWidth());
        cx.stroke(gap, s.gapColor());
        return;
    }
    case StrokeStyleElement::KindPlastic: {
        cx.stroke(path, s.color());
        // A narrower band of the highlight colour towards the light.
        double radians = s.plasticHighlightAngle() * M_PI / 180;
        // The curve sets the band's share of the width: 0 gives 0.15, 0.5 gives 0.325 and 1 gives
        // 0.5.
        double curve = std::fmin(1.0, std::fmax(0.0, s.plasticCurve()));
        draw::BezierPath light = path;
        light.setLineWidth(w * (0.15 + 0.35 * curve));
        light.transform(draw::AffineTransform::translation(std::cos(radians) * w * 0.2, -std::sin(radians) * w * 0.2));
        cx.saveGState();
        cx.setAlpha(0.8);
        cx.stroke(light, s.plasticHighlightColor());
        cx.restoreGState();
        return;
    }
    default:
        cx.stroke(path, s.color());
        return;
    }
}
