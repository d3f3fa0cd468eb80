#pragma once
// Installs the canvas view's pasteboard commands and the renderer that makes
// images of copied graphics (done at start-up by a load action).
void installPasteboardServices();
