#pragma once
// The style panes' single-precision constants, widened to double as the
// panes compute with them (0.1f is 0.10000000149011612, not 0.1).

namespace ZDStylePaneConstants {
// The grey of a colour pop-up with nothing to show (white level, opaque).
inline constexpr double LightGreyWhite = double(0.9f);
// Plastic curve buttons.
inline constexpr double PlasticCurveStep = double(0.1f);
// Stipple and squiggle-spacing steps: this fraction of the slider's range.
inline constexpr double SliderRangeStepFraction = double(0.1f);
// Marker overlap and crosshatch steps and limits.
inline constexpr double MarkerOverlapStep = double(0.05f);
inline constexpr double MarkerOverlapMaximum = 1.3;
inline constexpr double MarkerOverlapMinimum = 0.7;
inline constexpr double CrosshatchStep = double(0.05f);
inline constexpr double CrosshatchMinimum = 0.18;
// The filter field's magnification: increment and minimum.
inline constexpr double MagnificationIncrement = double(0.01f);
inline constexpr double MagnificationMinimum = double(1.0f);
// The lightest shadow colour offered (black at this alpha).
inline constexpr double ShadowAlphaLightest = double(0.1f);
// Typed squiggle, marker and stroke widths above this beep and are limited to it.
inline constexpr double MaximumTypedWidth = 1000;
// Typed shadow offsets beyond this (either sign) beep and change nothing.
inline constexpr double MaximumShadowOffset = 10000;
}  // namespace ZDStylePaneConstants
