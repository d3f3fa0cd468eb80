#pragma once
// Enhanced metafiles (EMF) to PDF, in the helper: libemf2svg turns the
// records into SVG, librsvg draws that onto a cairo PDF surface, so the
// picture stays vector graphics. Windows metafiles (WMF) are not converted.

#include <string>

// Writes the PDF to outputPath and answers true, or answers false with the reason.
bool convertEnhancedMetafile(const std::string& emf, const std::string& outputPath, std::string& reason);
