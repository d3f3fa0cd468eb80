#pragma once
// The text of graphics turned into shapes: each text becomes a Bézier shape
// of its glyphs' outlines, filled with the text's colour, in front of its
// graphic, which keeps no text.

#include <memory>
#include <vector>

class Graphic;
namespace fnd {
class UndoManager;
}

// Whether some unlocked graphic of the list (or a member of a group) shows
// text that can become shapes.
bool graphicsHaveConvertibleText(const std::vector<std::shared_ptr<Graphic>>& graphics);

// The new shapes (none when there was no text). Undoable.
std::vector<std::shared_ptr<Graphic>> convertTextToShapes(const std::vector<std::shared_ptr<Graphic>>& graphics,
                                                          fnd::UndoManager* undoManager);
