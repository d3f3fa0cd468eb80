#pragma once
// Installs the canvas view's pasteboard commands and the renderer that makes
// images of copied graphics (done at start-up by a load action).
void installPasteboardServices();

#include "helpers.subproj/GraphicViewPasteboard.h"

// The data of one image type of copied graphics. What was copied is drawn
// whatever its layer's printing setting: the user picked it on the canvas.
std::optional<std::string> renderPasteboardImage(const GraphicViewPasteboard::RenderRequest& request);
