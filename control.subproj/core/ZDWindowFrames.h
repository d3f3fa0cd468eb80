#pragma once
// The constants of the document window's frames: where a new window goes,
// how cascading steps, and what the zoom-button frame adds for the window's
// own chrome. Kept together so the frame code has one place to read them.

namespace ZDWindowFrames {

// The area a frame is computed against when no screen is known (points).
inline constexpr double NoScreenWidth = 1024;
inline constexpr double NoScreenHeight = 768;
// The frame proposed to the zoom-button computation for a new window.
inline constexpr double ProposedFrameSize = 400;
// An automatically sizing canvas takes the screen's visible frame less this
// share of its width and height on every side.
inline constexpr double AutosizingScreenInset = 0.1;
// What the zoom-button frame adds to the content it was computed from.
inline constexpr double StandardFrameWidthAdjustment = -3.0;
inline constexpr double StandardFrameHeightAdjustment = 31.0;
// Offset between windows cascaded where the desktop places windows itself.
inline constexpr double ExactOverlapCascadeOffset = 22;
// The step of the window cascade.
inline constexpr double CascadeStep = 21;
// The cursor hides this long after the last mouse movement while presenting (seconds).
inline constexpr double PresentationCursorHideDelay = 3.0;

}  // namespace ZDWindowFrames
