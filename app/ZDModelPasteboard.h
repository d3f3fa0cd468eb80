#pragma once
// Graphics of a canvas to and from the graphics property list and the
// pasteboard, for the rest of the program and the plug-ins that build shapes.
// Each call uses a fresh pasteboard helper.

#include <memory>
#include <vector>

#include "foundation/Value.h"

class Graphic;
class ZDModel;
namespace kit {
class Pasteboard;
}

// The graphics property list of graphics of the canvas.
fnd::Value ZDModelPropertyListForGraphics(ZDModel& model, const std::vector<std::shared_ptr<Graphic>>& graphics);
// New graphics for the canvas from a graphics property list (its scale and
// ruler origin are not taken over), placed on its active layer without undo.
std::vector<std::shared_ptr<Graphic>> ZDModelUnloadFromPropertyList(ZDModel& model, const fnd::Value& plist);
// Puts the graphics on the pasteboard as model graphics only (no owner, no
// background colour, 1 pixel per point).
void ZDModelLoadGraphicsOntoPasteboard(const std::vector<std::shared_ptr<Graphic>>& graphics, kit::Pasteboard& pasteboard);
// New graphics for the canvas from the pasteboard's model graphics, placed as above.
std::vector<std::shared_ptr<Graphic>> ZDModelUnloadGraphicsFromPasteboard(ZDModel& model, kit::Pasteboard& pasteboard);
