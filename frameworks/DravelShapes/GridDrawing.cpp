/*
 * Turns a model's grid values into line settings, then builds and strokes the grid's hairlines and
 * the dashed lines between pages. Grid lines are gathered into a minor and a major path, each
 * stroked once in its own colour. Page-break lines are built as a separate path, which the drawing
 * function strokes. Input with no positive spacing or page size, or an empty rectangle, yields no
 * lines.
 */
#include "DravelShapes/GridDrawing.h"

#include <cmath>

#include "DravelShapes/ZDModel.h"
#include "draw/Context.h"

ZDGridSettings ZDGridSettingsOfModel(const ZDModel& model) {
    const GridInfo& g = model.gridInfo();
    ZDGridSettings s;
    s.gridSpacing = g.gridSpacing;
    s.majorEvery = g.majorGridSpacing;
    s.drawMajorGrid = g.drawMajorGrid && g.majorGridSpacing > 0;
    s.gridColor = g.gridColor;
    s.majorGridColor = g.majorGridColor;
    s.origin = model.rulerOrigin();
    return s;
}

void DrawGridWithSettingsInRect(draw::Context& cx, const ZDGridSettings& s, const draw::Rect& rect) {
    // Written as a negated comparison so that a NaN spacing is refused along with zero and
    // negative ones.
    if (!(s.gridSpacing > 0) || rect.isEmpty()) return;
    double ppp = s.pixelsPerPoint > 0 ? s.pixelsPerPoint : 1;
    // Lines closer than three device pixels would only make a grey wash: skip minor lines then.
    bool minor = s.gridSpacing * ppp >= 3;
    double hair = s.lineWidth > 0 ? s.lineWidth : 1 / ppp;
    // Lines sit on the centres of the target's own pixels (on a screen of
    // scale 2, each of its pixels, not each point) so a hairline covers one
    // whole pixel.
    draw::AffineTransform toDevice = cx.userToPixelTransform();
    // A transform that cannot be inverted leaves the lines at their unsnapped positions.
    auto fromDevice = toDevice.inverted();
    auto snapX = [&](double x) {
        if (!fromDevice) return x;
        draw::Point d = toDevice.transformPoint({x, 0});
        // With a plain scale of 2, x = 10.3 becomes pixel position 20.6, snaps to 20.5 and comes
        // back as 10.25.
        return fromDevice->transformPoint({std::floor(d.x) + 0.5, d.y}).x;
    };
    auto snapY = [&](double y) {
        if (!fromDevice) return y;
        draw::Point d = toDevice.transformPoint({0, y});
        return fromDevice->transformPoint({d.x, std::floor(d.y) + 0.5}).y;
    };
    draw::BezierPath minorPath, majorPath;
    // Lines are numbered from the origin, not from rect, so the major ones stay put whichever part
    // is redrawn. With origin 0, spacing 18 and rect from 50 to 100, the numbers run from 2 to 6.
    long first = static_cast<long>(std::floor((rect.minX() - s.origin.x) / s.gridSpacing));
    long last = static_cast<long>(std::ceil((rect.maxX() - s.origin.x) / s.gridSpacing));
    // majorEvery is tested before the remainder, which would otherwise divide by zero. Negative
    // numbers work too: -4 % 4 is 0.
    auto isMajor = [&](long i) { return s.drawMajorGrid && s.majorEvery > 0 && i % s.majorEvery == 0; };
    // The cap bounds the work when a tiny spacing meets a large rectangle.
    for (long i = first; i <= last && i - first < 100000; ++i) {
        double x = snapX(s.origin.x + i * s.gridSpacing);
        if (isMajor(i)) { majorPath.moveTo({x, rect.minY()}); majorPath.lineTo({x, rect.maxY()}); }
        else if (minor) { minorPath.moveTo({x, rect.minY()}); minorPath.lineTo({x, rect.maxY()}); }
    }
    first = static_cast<long>(std::floor((rect.minY() - s.origin.y) / s.gridSpacing));
    last = static_cast<long>(std::ceil((rect.maxY() - s.origin.y) / s.gridSpacing));
    for (long i = first; i <= last && i - first < 100000; ++i) {
        double y = snapY(s.origin.y + i * s.gridSpacing);
        if (isMajor(i)) { majorPath.moveTo({rect.minX(), y}); majorPath.lineTo({rect.maxX(), y}); }
        else if (minor) { minorPath.moveTo({rect.minX(), y}); minorPath.lineTo({rect.maxX(), y}); }
    }
    cx.saveGState();
    cx.clipToRect(rect);
    minorPath.setLineWidth(hair);
    majorPath.setLineWidth(hair);
    if (!minorPath.isEmpty()) cx.stroke(minorPath, s.gridColor);
    // Major lines go last so that they cover the minor ones where they cross.
    if (!majorPath.isEmpty()) cx.stroke(majorPath, s.majorGridColor);
    cx.restoreGState();
}

draw::BezierPath pageBreakPathForCanvas(const draw::Rect& canvas, draw::Size page) {
    draw::BezierPath p;
    if (!(page.width > 0) || !(page.height > 0) || canvas.isEmpty()) return p;
    // The tolerance keeps rounding from putting a line on the outer edge: a canvas 300 wide with
    // pages of 100 gets lines at 100 and 200.
    for (double x = canvas.minX() + page.width; x < canvas.maxX() - 1e-6; x += page.width) {
        p.moveTo({x, canvas.minY()});
        p.lineTo({x, canvas.maxY()});
    }
    for (double y = canvas.minY() + page.height; y < canvas.maxY() - 1e-6; y += page.height) {
        p.moveTo({canvas.minX(), y});
        p.lineTo({canvas.maxX(), y});
    }
    return p;
}

void DrawPageBreaks(draw::Context& cx, const draw::Rect& canvas, draw::Size page, double ppp, const draw::Color& color) {
    draw::BezierPath p = pageBreakPathForCanvas(canvas, page);
    if (p.isEmpty()) return;
    double hair = 1 / (ppp > 0 ? ppp : 1);
    p.setLineWidth(hair);
    // Dashes are measured in device pixels: at 2 pixels per point they are 2 units long.
    p.setLineDash({4 * hair, 4 * hair}, 0);
    cx.stroke(p, color);
}
