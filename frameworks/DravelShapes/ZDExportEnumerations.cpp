/*
 * Converts the export enumerations between their stored values, file extensions and export type
 * codes. Stored values that match no enumerator give nullopt, leaving the choice of a default to
 * the caller.
 */
#include "DravelShapes/ZDExportEnumerations.h"

#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDExportTypes.h"

std::optional<ResolutionUnits> resolutionUnitsFromRawValue(int raw) {
    if (raw == 0) return ResolutionUnits::PixelsPerInch;
    if (raw == 1) return ResolutionUnits::PixelsPerCentimeter;
    return std::nullopt;
}

double pointsPerUnit(ResolutionUnits units) { return units == ResolutionUnits::PixelsPerCentimeter ? 72.0 / 2.54 : 72.0; }

namespace {
// Indexed by the enumerator's value, so the order must follow DravelFileExtension, and the bound 4
// in both functions below must grow with the list.
const char* const fileExtensions[] = {"dravel", "dvstencil", "template", "diagramstyle"};
}

std::string rawValue(DravelFileExtension kind) {
    const int i = static_cast<int>(kind);
    return i >= 0 && i < 4 ? fileExtensions[i] : fileExtensions[0];
}

std::string fileExtension(DravelFileExtension kind) {
    return kind == DravelFileExtension::Template ? std::string("dvtemplate") : rawValue(kind);
}

// Matches stored values only: "template" is found, while the written extension "dvtemplate" gives
// nullopt.
std::optional<DravelFileExtension> dravelFileExtensionFromRawValue(const std::string& raw) {
    for (int i = 0; i < 4; ++i)
        if (raw == fileExtensions[i]) return static_cast<DravelFileExtension>(i);
    return std::nullopt;
}

std::optional<HTMLImageMapImageType> htmlImageMapImageTypeFromRawValue(int raw) {
    if (raw >= 0 && raw <= 2) return static_cast<HTMLImageMapImageType>(raw);
    return std::nullopt;
}

// The two numberings differ, so a cast would not do: JPEG is 0 here but 1 as an ExportType.
int exportType(HTMLImageMapImageType type) {
    switch (type) {
        case HTMLImageMapImageType::JPEG: return ExportTypeJPEG;
        case HTMLImageMapImageType::TIFF: return ExportTypeTIFF;
        case HTMLImageMapImageType::PNG: break;
    }
    return ExportTypePNG;
}

std::optional<std::string> preferredFileExtension(HTMLImageMapImageType type) {
    return exportTypePreferredFileExtension(exportType(type));
}
