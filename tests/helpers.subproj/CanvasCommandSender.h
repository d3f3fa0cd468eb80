#pragma once
// The canvas commands sent to a canvas view as a menu item would, with
// shapes placed by rectangle on its canvas: what the canvas command tests
// share wherever the view stands.

#include <memory>

#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "canvas/GraphicView.h"
#include "foundation/UndoManager.h"
#include "kit/Menu.h"

namespace helperstest {

class CanvasCommandSender {
public:
    virtual ~CanvasCommandSender() = default;

    // What the commands go to, as the test has it now.
    virtual GraphicView* commandView() = 0;
    virtual ZDModel* commandCanvas() = 0;
    virtual fnd::UndoManager* commandUndoManager() = 0;

    std::shared_ptr<Graphic> box(double x, double y, double w = 50, double h = 40) {
        auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {x, y, w, h});
        commandCanvas()->addGraphic(g, nullptr);
        return g;
    }
    std::shared_ptr<Graphic> oval(double x, double y, double w, double h) {
        auto g = ShapedGraphic::graphicWithShapeName("Circle", {x, y, w, h});
        commandCanvas()->addGraphic(g, nullptr);
        return g;
    }
    // Sends the action to the canvas view as its menu item would; closes the event's undo group.
    void perform(const char* action, long tag = 0) {
        kit::MenuItem item(action, action);
        item.setTag(tag);
        commandView()->perform(action, &item);
        commandUndoManager()->endAutomaticGroupIfOpen();
    }
    bool enabled(const char* action) {
        kit::MenuItem item(action, action);
        return commandView()->validateMenuItem(item);
    }
    unsigned validate(const char* action) { return commandView()->validateSelector(action); }
    // Forget the steps of setting up.
    void settle() {
        commandUndoManager()->endAutomaticGroupIfOpen();
        commandUndoManager()->removeAllActions();
    }
    static draw::Point origin(const std::shared_ptr<Graphic>& g) { return g->geometricBounds().origin; }
};

}  // namespace helperstest
