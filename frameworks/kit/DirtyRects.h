#pragma once
// Dirty-rectangle lists: the areas a view or a window must repaint.
//
// A list keeps few rectangles. A rectangle inside one already listed adds
// nothing; one that holds listed rectangles replaces them. Past the limit,
// the pair whose union paints the least area that neither covered is merged,
// and again until the list fits, so two far-apart small areas stay apart
// while neighbours join.

#include <cstddef>
#include <vector>

#include "draw/Geometry.h"

namespace kit {

// The area the union of a and b paints beyond what a and b cover.
double dirtyUnionGrowth(const draw::Rect& a, const draw::Rect& b);

// Adds r (ignored when empty) and merges until at most limit rectangles are
// left. Past kPairwiseLimit, a rectangle that overflows the list joins the
// listed one whose union with it paints least, a search as long as the list.
// False when r adds nothing (empty, or inside a listed rectangle).
inline constexpr std::size_t kPairwiseLimit = 16;
bool addDirtyRect(std::vector<draw::Rect>& rects, const draw::Rect& r, std::size_t limit);

// The parts of r outside cut: up to four rectangles that do not overlap.
std::vector<draw::Rect> subtractRect(const draw::Rect& r, const draw::Rect& cut);

// The total area of the rectangles (overlaps counted once each time they occur).
double totalArea(const std::vector<draw::Rect>& rects);

}  // namespace kit
