#pragma once
// The export sheet's own preferences, kept in the standard user defaults:
// the JPEG compression factor ("JPEGCompression", 0..1) and the EPS preview
// ("EPSPreview", stored by name). The Preferences window reads and writes
// them through these too.

#include <optional>

namespace ExportPreferences {

float compressionFactor();
// The factor when the user has set one (the encoder's own default otherwise).
std::optional<float> storedCompressionFactor();
void setCompressionFactor(float f);

// "none" 0, "DOS_TIFF" 1, "DOS_WMF" 2, "EPSI" 3; a stored number in that
// range is read too, anything else reads as 0.
int epsPreview();
// A value outside 0...3 leaves the preference as it was.
void setEPSPreview(int value);

}  // namespace ExportPreferences
