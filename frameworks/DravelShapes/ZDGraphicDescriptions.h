#pragma once
// Short readable descriptions of graphics and styles, for names that other
// programs show (exported shapes, accessibility titles): a graphic's kind
// ("Line", "Group", its shape's name), a style's look ("2 pt Line",
// "Gradient Fill", "No Fill").

#include <string>
#include <string_view>

class Graphic;
class StyleElement;

std::string shortHumanReadableDescription(const Graphic& graphic);
// A shape's name as users read it: words split ("RoundedRectangle" is
// "Rounded Rectangle"), localized; "Shape" for an empty name.
std::string shortHumanReadableDescriptionForShapeName(std::string_view shapeName);
// kinds: which parts of a style to describe (bits; 0xffffff all of them).
std::string shortHumanReadableDescription(const StyleElement& style, unsigned kinds);
// The styles of a graphic that kinds names (1 fill, 2 stroke, 4 shadow,
// 32 shape), joined with commas: "Rectangle, Fill, 1 pt Line".
std::string shortHumanReadableStyleDescription(const Graphic& graphic, unsigned kinds);
