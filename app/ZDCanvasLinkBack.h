#pragma once
// Connects the canvas view's Edit command for embedded images to the
// document that holds the canvas (ZDDravelDocument::editLinkBackForImageReference).
// Runs at start-up as a load action; calling it again changes nothing.

void installCanvasLinkBackEditor();
