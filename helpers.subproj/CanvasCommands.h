#pragma once
// The canvas commands: installCanvasCommands gives the canvas view
// (GraphicView) the actions of the command families (align and distribute,
// group, lock and order, size and flip, shape booleans), their three-valued
// validation and the canvas context menu. Called once at start-up.

#include <memory>

#include "kit/Object.h"

class Graphic;

void installCanvasCommands();

// The sender of an application command about one graphic: the context menu's
// Copy Object Style hands over the graphic it copies, whatever the
// application would inspect (another window's selection, for one).
class ZDGraphicSender : public kit::Object {
public:
    explicit ZDGraphicSender(std::shared_ptr<Graphic> g) : graphic(std::move(g)) {}
    std::shared_ptr<Graphic> graphic;
};
