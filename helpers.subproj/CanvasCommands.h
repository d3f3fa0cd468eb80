#pragma once
// The canvas commands: installCanvasCommands gives the canvas view
// (GraphicView) the actions of the command families (align and distribute,
// group, lock and order, size and flip, shape booleans), their three-valued
// validation and the canvas context menu. Called once at start-up.

void installCanvasCommands();
