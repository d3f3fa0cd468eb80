#pragma once
// User-default keys that the model framework names for its clients.

// Boolean: clicks pass through the unfilled inside of shapes (only their
// outline and text take the click). Absent: off.
inline constexpr const char* ZDClickThroughUnfilledPreferenceKey = "ZDClickThroughUnfilled";
// Option of preview drawing: the preview is made for a stencil upload.
inline constexpr const char* GeneratePreviewForStencilUploadKey = "GeneratePreviewForStencilUpload";
// Boolean: selecting one graphic makes its layer the active one. Absent: off.
inline constexpr const char* ZDChangeActiveLayerOnSelectionKey = "ChangeActiveLayerOnSelection";
// Boolean: one-pixel lines and edges snap to device pixels on screens of a
// backing scale above 1 too. Absent: off.
inline constexpr const char* ShouldDefuzzOnRetinaPreferenceKey = "ShouldDefuzzOnRetinaPreference";
