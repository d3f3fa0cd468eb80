#pragma once
// What the canvas command families share: the view's selection and canvas,
// one undo step per command, and each family's registration.

#include <any>
#include <functional>
#include <memory>
#include <vector>

class Graphic;
class GraphicView;
class ZDModel;
namespace fnd {
class UndoManager;
}
namespace kit {
struct Event;
class Menu;
class MenuItem;
class Responder;
class Selector;
class UserInterfaceItem;
}

namespace canvascommands {

using Graphics = std::vector<std::shared_ptr<Graphic>>;

// The selected graphics of the view (front-to-back order is the selection's).
Graphics selectedGraphics(GraphicView& view);
// Graphics the command may still act on: those still on the view's canvas
// (a script may have removed some meanwhile).
Graphics onCanvas(GraphicView& view, const Graphics& graphics);
// Runs change as one undo step named from "UndoStrings" when it answers
// that it changed something; a change of nothing records no step and leaves
// the previous step's name.
bool asOneStep(GraphicView& view, const char* undoName, const std::function<bool()>& change);
void beep();

// The nearest solid graphic in a direction (0 left, 1 above, 2 right, 3 below).
std::shared_ptr<Graphic> graphicInDirection(GraphicView& view, int direction);
// 0 disabled, 1 enabled, 2 not decided here; a menu item gets its state and title.
unsigned validateSelector(GraphicView& view, kit::Selector action, kit::UserInterfaceItem* item);
std::shared_ptr<kit::Menu> contextMenuForEvent(GraphicView& view, const kit::Event& event);
// Appends an item for the action to the menu when the first responder from
// the view upwards that answers it (its target) accepts it now; null when not.
kit::MenuItem* addItemWithTitle(GraphicView& view, kit::Menu& menu, const char* title, const char* action,
                                std::any object = {});
// Whether a menu for the graphic offers "This Object Only": it is one of
// two or more selected graphics.
bool offersTargetForms(GraphicView& view, const Graphic& graphic);
// That submenu: the commands on the view's menu graphic alone, those the
// view accepts now, each sent to target (the view when null).
std::shared_ptr<kit::Menu> targetFormsMenu(GraphicView& view, kit::Responder* target);
bool makeSameWidthHeight(GraphicView& view, bool width, bool height);
// Whether the graphic shows an image with a size of its own.
bool hasImageSize(const Graphic& graphic);
// Whether the graphic has a natural size to be brought back to: the size of
// the image it shows.
bool hasNaturalSize(const Graphic& graphic);
// Where a graphic related to a parent or a sibling goes (a direction code).
int offsetDirection(const ZDModel* model, const Graphic* parent, const Graphic* sibling);
// Moves graphic beside from in the direction, the canvas's gap between them.
void offsetGraphic(Graphic& graphic, const Graphic& from, int direction, fnd::UndoManager* undoManager);

// Hyphenation of the texts the toggle acts on: -1 no text, 1 it turns
// hyphenation on (some text has it off), 0 off; apply changes them.
int allowHyphenation(GraphicView& view, bool apply);
// Whether the canvas has a diagram style to restyle from.
bool hasOutlineStyle(const ZDModel& model);
// Restyles the selected unlocked graphics from the canvas's diagram style
// ("Restyle Selection"); false when there is nothing to restyle.
bool synchronizeStyle(GraphicView& view);
// Merged drawing (type 1-3) of a selected group or of the selection grouped
// first; 0 ungroups the selected merged groups. False when nothing changed.
bool mergeShapes(GraphicView& view, int type);
// The selected point knobs (indexes, ascending) of the one selected line.
std::vector<std::size_t> selectedLinePoints(GraphicView& view, class LineGraphic** line);
// The selected graphics moved onto a new front layer ("New Layer from Selection").
bool newLayerFromSelection(GraphicView& view);
void zoomToSelection(GraphicView& view);

void registerAlignCommands();
void registerArrangeCommands();
void registerSizeCommands();
void registerShapeCommands();
void registerSelectionCommands();
void registerGuideCommands();
void registerDiagramCommands();
void registerTableCommands();
void registerTextCommands();
void registerContextCommands();
void installValidation();
void installContextMenu();

// A graphic's own context-menu entries, by kind of graphic: add is called
// for an unlocked graphic that applies accepts, with the menu and the click
// point on the canvas; registrations add in the order they were made.
using GraphicContextEntries = std::function<void(GraphicView&, Graphic&, kit::Menu&, draw::Point)>;
void registerGraphicContextEntries(std::function<bool(const Graphic&)> applies, GraphicContextEntries add);
void addGraphicContextEntries(GraphicView& view, Graphic& graphic, kit::Menu& menu, draw::Point point);
void installGraphicContextEntries();
// A line label's Center on Current Segment entry (added to its position
// submenu) and a linked image's entries (GraphicViewShapeEntries.cpp).
void addCenterOnSegmentEntry(GraphicView& view, Graphic& graphic, kit::Menu& positionMenu);
void installShapeContextEntries();

}  // namespace canvascommands
