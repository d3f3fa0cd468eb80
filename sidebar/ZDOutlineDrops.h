#pragma once
// Outliner items dropped in the Outline view.

#include <string>

class ZDModel;

inline constexpr const char* ZDTessaryImportBundleIdentifier = "com.zorvworks.ZorvDravel.TessaryImport";

// Builds the outliner items' outline as graphics of the canvas through the
// outliner import plug-in. False when the data holds no readable outline;
// true, with nothing added, when the plug-in is not installed.
bool addGraphicsFromTessaryXML(const std::string& data, ZDModel& model);
