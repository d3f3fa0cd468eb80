#pragma once
// The export type codes (ExportType in ZDExportSettings.h), the type
// identifiers of their files, and what the export sheet shows of each.

#include <optional>
#include <string>
#include <utility>
#include <vector>

// The type identifier of an export type's file; empty for a code without one.
std::string ExportTypeTypeIdentifier(int exportType);
// The export type of a type identifier (or one that conforms to it); -1 for none.
int ExportTypeFromTypeIdentifier(const std::string& type);
// As ExportTypeFromTypeIdentifier, never failing: an unknown identifier is PNG.
int exportTypeForIdentifier(const std::string& identifier);

// The file extension of an export type (none for an unknown code).
std::optional<std::string> exportTypePreferredFileExtension(int exportType);
// The title of the type's button in the export sheet and its image's name.
std::string exportTypeToolbarTitle(int exportType);
std::string exportTypeImageName(int exportType);
// Whether a folder holding several files of the type keeps the extension.
bool exportTypeDirectoryShouldHaveFileExtension(int exportType);
// The format choices of the type: (title, extension) pairs; one pair is a
// label, several a pop-up menu.
std::vector<std::pair<std::string, std::optional<std::string>>> exportTypeFormatOptionTitles(int exportType);
// The types the export sheet offers, in its order.
const std::vector<int>& exportTypes();
