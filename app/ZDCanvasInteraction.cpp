// What the canvas view's direct editing takes from the application: tool
// tips off while a press is tracked.

#include "ZorvBase/ZBLoadAction.h"
#include "app/DravelAppDelegate.h"
#include "canvas/GraphicView.h"

ZB_LOAD_ACTION("installCanvasInteraction") {
    GraphicView::setToolTipSwitch([](bool on) {
        DravelAppDelegate* delegate = DravelAppDelegate::sharedController();
        if (!delegate) return;
        if (on) delegate->enableToolTips();
        else delegate->disableToolTips();
    });
}
