#pragma once
// The sidebar's drag types and their pasteboard contents. Rows travel as
// identifiers (canvas identifiers, layer names, graphic identifiers) that are
// resolved against the canvases of the last drag written in this running
// program; guides travel whole, as property lists.

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kit/OutlineView.h"

class Graphic;
class ZDCanvasOutlineView;
class ZDGuide;
class ZDLayer;
class ZDManualGuide;
class ZDModel;
class ZDOutlineNode;
struct SharedLayerGraphic;
namespace kit {
class Pasteboard;
}

inline constexpr const char* ZDLayerOrderPboardType = "ZDLayerOrderPboardType";
inline constexpr const char* ZDMasterLayerOrderPboardType = "ZDMasterLayerOrderPboardType";
inline constexpr const char* ZDPageOrderPboardType = "ZDPageOrderPboardType";
inline constexpr const char* ZDGraphicOrderPboardType = "ZDGraphicOrderPboardType";
inline constexpr const char* ZDGuidePboardType = "com.zorvworks.ZorvDravel.ZDGuidePboardType";
inline constexpr const char* ZDPrivateOutlineDragPboardType = "com.zorvworks.ZorvDravel.ZD6PrivateOutlineDrag";
inline constexpr const char* ZDOutlinerItemsPboardType = "com.zorvworks.tessary.pboard.items-v3";

// What a sidebar drag holds.
enum class SidebarDragType { layer, masterLayer, model, graphic, guide, node, outlinerXML };
const char* pasteboardTypeOfDragType(SidebarDragType type);
std::optional<SidebarDragType> sidebarDragTypeForPasteboardType(const std::string& pasteboardType);
// Every sidebar drag type's pasteboard type, in declaration order.
std::vector<std::string> sidebarDragPasteboardTypes();

// One dragged row.
using SidebarDragRow = std::variant<std::monostate, ZDModel*, ZDLayer*, Graphic*, const SharedLayerGraphic*, ZDGuide*,
                                    ZDOutlineNode*>;

// What a drag resolves to: the objects of its type (graphics for graphic
// and node drags; guides are new guides made from the dragged ones).
struct SidebarDragItems {
    SidebarDragType type = SidebarDragType::model;
    std::vector<ZDModel*> canvases;
    std::vector<ZDLayer*> layers;
    std::vector<Graphic*> graphics;
    std::vector<std::shared_ptr<ZDManualGuide>> guides;
    bool empty() const { return canvases.empty() && layers.empty() && graphics.empty() && guides.empty(); }
};

class SidebarDragHelper {
public:
    // Empties the dragged-canvas list (the sidebar has handled a drop).
    static void cleanup();
    // The drag source entry: the outline's rows as dragged rows, written.
    static bool outlineView(ZDCanvasOutlineView& outline, const std::vector<kit::OutlineItem>& items,
                            kit::Pasteboard& pasteboard);
    // Writes the rows under their type's pasteboard type; false (and no
    // data) when they are of no one kind or leave nothing to write.
    static bool writeItems(const std::vector<SidebarDragRow>& rows, kit::Pasteboard& pasteboard);
    // Reads a drag back; nothing when the pasteboard holds no sidebar drag
    // of the expected shape, or names a canvas not among the dragged ones.
    static std::optional<SidebarDragItems> readItems(kit::Pasteboard& pasteboard);
    static std::optional<SidebarDragType> dragType(const std::vector<SidebarDragRow>& rows);
    // The canvases of the last drag written that are still in an open document.
    static std::vector<ZDModel*> draggedCanvases();
    // The identifier string of a canvas.
    static std::string identifierOf(const ZDModel& canvas);
};
