#pragma once
// ZDStyleTool, the style brush: Option-click picks up the style of the
// graphic under the pointer; a click brushes the picked style onto a
// graphic (one undo step). The picked style is kept on the named pasteboard
// "ZD6StyleBrushPasteboard" in the style pasteboard format, so it lasts
// across windows.
//
// The style pasteboard format: the style dictionary as a binary property
// list under GraphicStyleType.

#include <memory>
#include <optional>

#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDStyleKinds.h"
#include "foundation/Value.h"
#include "gadgets.subproj/ZDTool.h"
#include "kit/Cursor.h"

namespace draw {
class Image;
}
namespace kit {
class Menu;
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

// The kinds of style (ZDStyleKind bits) a style dictionary keeps: the fill,
// stroke, shadow, font and text position elements of those kinds; the
// others are left out.
StyleDictionary ZDStylesOfKinds(const StyleDictionary& style, long kinds);

class ZDDocumentWindow;
class ZDToolMenuTarget;

class ZDStyleTool : public ZDTool {
public:
    static constexpr const char* PasteboardName = "ZD6StyleBrushPasteboard";
    // The user default of the kinds the brush picks up (all by default).
    static constexpr const char* AllowedStylesKey = "Style Brush Styles";
    static constexpr long AllStyles = ZDStyleKind::All;
    ZDStyleTool();
    ~ZDStyleTool() override;
    std::string baseImageName() const override { return "StyleBrush"; }
    std::string toolTip() const override;
    // The plain brush while the current event holds Option or the brush is
    // empty (a click picks up); otherwise the loaded brush (a click applies).
    kit::Cursor cursorForGraphicView(GraphicView&) const override;
    void flagsChanged(const kit::Event& e, GraphicView& view) override;
    // The unloaded brush, 16 by 16 points: bristles, handle and the arrows
    // of picking up; its cursor's hot spot is the bristles' tip (4, 14).
    static std::shared_ptr<const draw::Image> plainBrushImage();
    static kit::Cursor plainBrushCursor();
    // The loaded brush, 18 by 18 points: a daub of the loaded style under the
    // bristles and handle, redrawn whenever the brush changes; its cursor has
    // the same hot spot.
    std::shared_ptr<const draw::Image> brushImage() const;
    kit::Cursor brushCursor() const;
    // The daub of the brush image: a polygon with the loaded style, or none
    // while the brush is empty.
    std::shared_ptr<Graphic> polygonWithStyleFromBrushPasteboard() const;
    bool allowsGraphicSelectionChanges() const override { return true; }
    bool mouseDown(const kit::Event& e, GraphicView& view) override;
    bool acceptsMouseMovedEvents() const override { return true; }
    // Follows the graphic a click would brush.
    // Outlines the graphic a click would brush or pick up from.
    void mouseMoved(const kit::Event& e, GraphicView& view) override;
    // The outline goes with the tool and when the pointer leaves the canvas.
    void resignActiveToolInView(GraphicView& view) override;
    void mouseExited(const kit::Event&, GraphicView& view) override { resignActiveToolInView(view); }
    Graphic* hoverGraphic() const { return hover_.lock().get(); }
    // The graphic a click at the canvas point brushes: the front graphic hit
    // on a visible, unlocked layer (locked graphics too: the click refuses
    // them), the member hit when that is a group.
    static std::shared_ptr<Graphic> graphicToBrushAtPoint(draw::Point p, GraphicView& view);
    // The picked style (empty before one was picked).
    StyleDictionary pickedStyle() const;
    void pickStyleFromGraphic(const Graphic& graphic);
    // A click on a stencil's shape, offered to the window the caller hands:
    // when a style brush is that window's current tool it always picks up
    // (loaded or not, Option or not). False when no brush is current there.
    static bool pickUpFromStencilShape(const Graphic& shape, ZDDocumentWindow& window);
    // Brushes the picked style onto the graphic; false when nothing applied.
    bool brushGraphic(Graphic& graphic, fnd::UndoManager* undo);
    // Whether a style is loaded (the brush's pasteboard holds one).
    bool isLoaded() const;

    // ---- the kinds it picks up, from the palette button's menu
    long allowedStyles() const;
    void setAllowedStyles(long kinds);
    // Toggles one kind (the item's tag); switching off the last kind beeps.
    void toggleStyleKind(long kind);
    void selectAllStyles();
    void selectNoStyles();
    // Empties the brush: the next click picks up again.
    void clearContents();
    bool hasPopup() const override { return true; }
    // The nine kinds with their states, then All Styles, No Styles and
    // Clear Contents where they change something; rebuilt each time it opens.
    void popupMenu(kit::Menu& menu) override;

private:
    static void selectAlone(const std::shared_ptr<Graphic>& graphic, GraphicView& view);
    // The brush changed: its image and cursor are drawn anew, the palette told.
    void redrawTheStyleBrush();
    kit::Cursor cursorWithOption(bool option) const;
    mutable std::shared_ptr<const draw::Image> brushImage_;
    mutable std::optional<kit::Cursor> brushCursor_;
    std::unique_ptr<ZDToolMenuTarget> menuTarget_;
    std::weak_ptr<Graphic> hover_;
};
