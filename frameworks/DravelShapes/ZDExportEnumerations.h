#pragma once
// The small enumerations of the export settings: resolution units, the kind
// of native file, and the picture type of an HTML image map. Each keeps the
// value it is stored under in the native file.

#include <optional>
#include <string>

// The units a resolution is typed in (stored 0 and 1).
enum class ResolutionUnits : int { PixelsPerInch = 0, PixelsPerCentimeter = 1 };
// The stored value's units; an unknown value is none.
std::optional<ResolutionUnits> resolutionUnitsFromRawValue(int raw);
// Points in one unit (72 per inch, 72 / 2.54 per centimetre).
double pointsPerUnit(ResolutionUnits units);

// The kind of native file an export in the native format writes (stored
// as its file extension).
enum class DravelFileExtension : int { Dravel = 0, Stencil = 1, Template = 2, DiagramStyle = 3 };
// "dravel", "dvstencil", "template", "diagramstyle".
std::string rawValue(DravelFileExtension kind);
std::optional<DravelFileExtension> dravelFileExtensionFromRawValue(const std::string& raw);
// The extension a file of the kind is written with, the one the program
// opens it by: "dravel", "dvstencil", "dvtemplate", "diagramstyle" (a
// template's stored value is "template", its files' extension is not).
std::string fileExtension(DravelFileExtension kind);

// The picture type of an HTML image map (stored 0, 1, 2).
enum class HTMLImageMapImageType : int { JPEG = 0, PNG = 1, TIFF = 2 };
std::optional<HTMLImageMapImageType> htmlImageMapImageTypeFromRawValue(int raw);
// Its export type code (ExportType).
int exportType(HTMLImageMapImageType type);
std::optional<std::string> preferredFileExtension(HTMLImageMapImageType type);
