#pragma once
// ZDStyleKind: the kinds of style a graphic carries, as bits of one mask.
// Style chits show them, the style brush picks them up, and style
// property lists and the brush's user default keep the mask as a number,
// so the bits never change.

namespace ZDStyleKind {
inline constexpr unsigned Fill = 1;
inline constexpr unsigned Stroke = 2;
inline constexpr unsigned Shadow = 4;
inline constexpr unsigned Font = 8;
inline constexpr unsigned Image = 16;
inline constexpr unsigned Shape = 32;
inline constexpr unsigned LineType = 64;
inline constexpr unsigned Arrows = 128;
inline constexpr unsigned TextPlacement = 256;
inline constexpr unsigned All = 0xffffff;
inline constexpr unsigned AllButTextPlacement = 0xfffeff;
}  // namespace ZDStyleKind
