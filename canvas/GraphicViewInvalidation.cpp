// The canvas view's part of redisplay: the area of a graphic while it turns.

#include <algorithm>
#include <cmath>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "canvas/OverlayView.h"
#include "control.subproj/DravelWindowController.h"
#include "foundation/NotificationCenter.h"
#include "kit/Document.h"
#include "kit/Window.h"

draw::Rect GraphicView::rotatingInvalidationRect(const draw::Rect& r) {
    // A square of the rect's diagonal, centred on it: the graphic fits it at
    // every angle; the margin takes its handles and rotation knob.
    const double d = static_cast<float>(std::hypot(static_cast<float>(r.width()), static_cast<float>(r.height())));
    return draw::insetRect(r, -48 - (d - r.width()) / 2, -48 - (d - r.height()) / 2);
}

void GraphicView::invalidateRotatingGraphic(const Graphic& graphic) {
    const Graphic& shown = graphic.group() ? *graphic.group() : graphic;
    invalidateRect(rotatingInvalidationRect(invalidationRectForGraphic(shown)));
}
