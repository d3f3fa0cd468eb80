// The strip of buttons under each document window's toolbar, and what
// feeds its stencil scrubber.
#include "ZorvBase/ZBLoadAction.h"
#include "control.subproj/GraphicViewTouchBarStrip.h"
#include "helpers.subproj/TouchBarScrubber.h"
#include "stencils/StencilPickerScrubberController.h"

static void installTouchBarServices() {
    GraphicViewTouchBarStrip::install();
    TouchBarScrubberController::setMaker([] { return std::make_unique<StencilPickerScrubberController>(); });
}

ZB_LOAD_ACTION("installTouchBarServices") { installTouchBarServices(); }
