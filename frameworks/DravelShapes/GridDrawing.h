#pragma once
// Drawing of the canvas grid and the page breaks (canvas coordinates, y down).

#include <vector>

#include "draw/BezierPath.h"
#include "draw/Color.h"
#include "draw/Geometry.h"

namespace draw {
class Context;
}

struct ZDGridSettings {
    double gridSpacing = 18;      // points between minor lines
    int majorEvery = 4;           // a major line every n minor ones (0: none)
    bool drawMajorGrid = true;
    draw::Color gridColor = draw::Color::calibratedRGB(0.85, 0.88, 0.95, 1);
    draw::Color majorGridColor = draw::Color::calibratedRGB(0.7, 0.76, 0.9, 1);
    draw::Point origin;           // where lines are anchored (the ruler origin)
    double pixelsPerPoint = 1;    // hairlines stay one device pixel wide
    double lineWidth = 0;         // canvas units; 0: one device pixel

    bool operator==(const ZDGridSettings&) const = default;
};

class ZDModel;
// The grid a canvas shows: its spacings, colours and the ruler origin.
ZDGridSettings ZDGridSettingsOfModel(const ZDModel& model);

// Draws the grid lines that fall in rect.
void DrawGridWithSettingsInRect(draw::Context& context, const ZDGridSettings& settings, const draw::Rect& rect);
// The page-break lines of a canvas of `canvasRect` cut into pages of
// `pageSize` (lines between pages, not its outer edge).
draw::BezierPath pageBreakPathForCanvas(const draw::Rect& canvasRect, draw::Size pageSize);
void DrawPageBreaks(draw::Context& context, const draw::Rect& canvasRect, draw::Size pageSize, double pixelsPerPoint,
                    const draw::Color& color = draw::Color::calibratedRGB(0.5, 0.5, 0.5, 0.8));
