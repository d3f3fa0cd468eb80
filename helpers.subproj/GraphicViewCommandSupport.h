#pragma once
// What the canvas command families share: the view's selection and canvas,
// one undo step per command, and each family's registration.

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
bool makeSameWidthHeight(GraphicView& view, bool width, bool height);
// Whether the graphic shows an image with a size of its own.
bool hasImageSize(const Graphic& graphic);
// Where a graphic related to a parent or a sibling goes (a direction code).
int offsetDirection(const ZDModel* model, const Graphic* parent, const Graphic* sibling);
// Moves graphic beside from in the direction, the canvas's gap between them.
void offsetGraphic(Graphic& graphic, const Graphic& from, int direction, fnd::UndoManager* undoManager);

void registerAlignCommands();
void registerArrangeCommands();
void registerSizeCommands();
void registerShapeCommands();
void registerSelectionCommands();
void registerGuideCommands();
void registerDiagramCommands();
void registerTableCommands();
void installValidation();
void installContextMenu();

}  // namespace canvascommands
