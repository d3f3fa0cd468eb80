// Canvas settings that come from the application: the smart guides' colour,
// the colours of manual guides and Bezier control handles.

#include "ZorvBase/ZBLoadAction.h"
#include "app/DravelAppDelegate.h"
#include "canvas/GraphicView.h"
#include "canvas/OverlayView.h"
// Smart guides take the colour the preferences give them.
ZB_LOAD_ACTION("installSmartGuidesColor") {
    OverlayView::setSmartGuidesColorSource([] {
        DravelAppDelegate* d = DravelAppDelegate::sharedController();
        return d ? d->smartGuidesColor() : draw::Color::calibratedRGB(1.0, 0.2, 0.6, 1);
    });
}

// Manual guides and Bezier control handles take the preferences' colours.
ZB_LOAD_ACTION("installGuideColors") {
    GraphicView::setGuideColorSources(
        [] {
            DravelAppDelegate* d = DravelAppDelegate::sharedController();
            return d ? d->guidesColor() : draw::Color::calibratedRGB(0.2, 0.5, 1.0, 1);
        },
        []() -> std::optional<draw::Color> {
            DravelAppDelegate* d = DravelAppDelegate::sharedController();
            if (!d) return std::nullopt;
            return d->bezierControlHandlesColor();
        });
}
