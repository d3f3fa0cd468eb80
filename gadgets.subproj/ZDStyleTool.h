#pragma once
// ZDStyleTool, the style brush: Option-click picks up the style of the
// graphic under the pointer; a click brushes the picked style onto a
// graphic (one undo step). The picked style is kept on the named pasteboard
// "ZD6StyleBrushPasteboard" in the style pasteboard format, so it lasts
// across windows.
//
// The style pasteboard format: the style dictionary as a binary property
// list under GraphicStyleType.

#include <optional>

#include "DravelShapes/StyleElements.h"
#include "foundation/Value.h"
#include "gadgets.subproj/ZDTool.h"

namespace kit {
class Pasteboard;
}
namespace fnd {
class UndoManager;
}

// Writes a style dictionary's property list to the pasteboard.
void ZDWriteStylePropertyList(const fnd::Value& style, kit::Pasteboard& board);
// The style property list on the pasteboard; none (logged) when the data is
// not a property-list dictionary.
std::optional<fnd::Value> ZDReadStylePropertyList(kit::Pasteboard& board);

class ZDStyleTool : public ZDTool {
public:
    static constexpr const char* PasteboardName = "ZD6StyleBrushPasteboard";
    ZDStyleTool() : ZDTool("Style Brush") {}
    std::string baseImageName() const override { return "StyleBrush"; }
    std::string toolTip() const override;
    kit::Cursor cursorForGraphicView(GraphicView&) const override { return brushCursor(); }
    static kit::Cursor brushCursor();
    bool allowsGraphicSelectionChanges() const override { return true; }
    bool mouseDown(const kit::Event& e, GraphicView& view) override;
    bool acceptsMouseMovedEvents() const override { return true; }
    // Follows the graphic a click would brush.
    void mouseMoved(const kit::Event& e, GraphicView& view) override;
    Graphic* hoverGraphic() const { return hover_.lock().get(); }
    // The picked style (empty before one was picked).
    StyleDictionary pickedStyle() const;
    void pickStyleFromGraphic(const Graphic& graphic);
    // Brushes the picked style onto the graphic; false when nothing applied.
    bool brushGraphic(Graphic& graphic, fnd::UndoManager* undo);

private:
    std::weak_ptr<Graphic> hover_;
};
