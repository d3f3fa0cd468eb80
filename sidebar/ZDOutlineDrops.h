#pragma once
// The drag of topic rows of the Outline view: valid only inside the running
// program, it names the topics of the last such drag written.

#include <memory>
#include <string>
#include <vector>

#include "sidebar/ZDSidebarDragAndDrop.h"

class Graphic;
namespace kit {
class Pasteboard;
}

inline constexpr const char* ZDPrivateOutlineDragType = "com.zorvworks.ZorvDravel.ZD6PrivateOutlineDrag";
inline constexpr const char* ZDTessaryImportBundleIdentifier = "com.zorvworks.ZorvDravel.TessaryImport";

class ZDModel;
// Builds the outliner items' outline as graphics of the canvas through the
// outliner import plug-in. False when the data holds no readable outline;
// true, with nothing added, when the plug-in is not installed.
bool addGraphicsFromTessaryXML(const std::string& data, ZDModel& model);

struct ZDOutlineDrag {
    // Puts the topics' graphics on the pasteboard (false for none).
    static bool write(const std::vector<std::shared_ptr<Graphic>>& graphics, kit::Pasteboard& pasteboard);
    // The graphics of the pasteboard's outline drag still on a canvas; empty
    // when it holds none, or data that is not this process's last drag.
    static std::vector<std::shared_ptr<Graphic>> read(kit::Pasteboard& pasteboard);
    // Forgets the last drag (after its drop).
    static void cleanup();
};
