#pragma once
// The export type codes (ExportType in ZDExportSettings.h) and the type
// identifiers of their files.

#include <string>

// The type identifier of an export type's file; empty for a code without one.
std::string ExportTypeTypeIdentifier(int exportType);
// The export type of a type identifier (or one that conforms to it); -1 for none.
int ExportTypeFromTypeIdentifier(const std::string& type);
