#pragma once
// The pattern palette's colours and the colour wheel's disc, shared by the
// pattern colour picker and by the writers that recognise its patterns:
// 23 two-colour patterns of 8 by 8 pixels (rows 1 to 23; row 0 is a plain
// colour), the colour of a row, the row of a colour, and the hue and
// saturation disc at a brightness.

#include <memory>
#include <optional>

#include "draw/Color.h"
#include "draw/Image.h"

class ZAPatternColors {
public:
    static constexpr int NumberOfRows = 24;
    static constexpr long NotInPalette = -1;

    // The colour of a row (none below 0 or past 23; row 0 the foreground
    // itself). Colours that cannot be converted to RGB draw as white
    // (foreground) and black (background).
    static std::optional<draw::Color> patternColorAtIndex(long index, const draw::Color& foreground,
                                                          const draw::Color& background);
    // The row of a colour: 0 for a plain or one-colour one (its colour as
    // foreground), 1 to 23 for a palette pattern (with both colours), -1 for
    // any other pattern (its two colours still given).
    static long indexOfPattern(const draw::Color& color, std::optional<draw::Color>* foreground,
                               std::optional<draw::Color>* background);
    // Whether two pattern bitmaps (at least 8 by 8; 16 wide and over sampled
    // every second pixel) show the same 8 by 8 pixels.
    static bool isPatternSimilarToPattern(const draw::Image& a, const draw::Image& b);
    // The template of row i (1 to 23): alpha 0 where the foreground goes.
    static std::shared_ptr<const draw::Image> templateImage(long row);

    // The hue and saturation disc at a scale (device pixels per point): N by
    // N pixels for a size of min(width, height) - 4 scaled, hue counter-
    // clockwise from red, a one-pixel soft rim; none when it has no pixels.
    static std::shared_ptr<const draw::Image> colorWheelImage(double widthPoints, double heightPoints, double scale,
                                                              double brightness);
};
