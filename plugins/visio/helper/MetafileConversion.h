#pragma once
// Metafile pictures to PDF, in the helper: enhanced metafiles (EMF) through
// libemf2svg, Windows metafiles (WMF) through libwmf's SVG device; librsvg
// draws the SVG onto a cairo PDF surface, so the picture stays vector graphics.

#include <string>

// Whether the bytes start like an enhanced metafile (header record, " EMF" signature).
bool isEnhancedMetafile(const std::string& bytes);
// Whether the bytes start like a Windows metafile (placeable or plain header).
bool isWindowsMetafile(const std::string& bytes);

// Each writes the PDF to outputPath and answers true, or answers false with the reason.
bool convertEnhancedMetafile(const std::string& emf, const std::string& outputPath, std::string& reason);
bool convertWindowsMetafile(const std::string& wmf, const std::string& outputPath, std::string& reason);
// Either kind, told apart by its header.
bool convertMetafile(const std::string& bytes, const std::string& outputPath, std::string& reason);
