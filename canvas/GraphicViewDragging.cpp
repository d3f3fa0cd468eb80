// The canvas view's paste and duplicate state.

#include "canvas/GraphicViewDragging.h"

#include "DravelShapes/ZDModel.h"
#include "canvas/GraphicView.h"
#include "draw/Image.h"

GraphicViewDragging::GraphicViewDragging(GraphicView& view) : view_(view) {}

GraphicViewDragging::~GraphicViewDragging() = default;

void GraphicViewDragging::resetDuplicateCascade() {
    // Without a model the step falls back to 18; with a grid spacing of 10 the delta becomes (10,
    // 10).
    const double s = view_.graphModel() ? view_.graphModel()->gridInfo().gridSpacing : 18;
    pasteState_.duplicateCascadeDelta = {s, s};
    pasteState_.duplicateChangeCount = 0;
}

void GraphicViewDragging::saveMouseClickPoint(draw::Point point) {
    pasteState_.lastMouseClickLocation = point;
    // The flag goes up with the point, and each later click overwrites the location, so only the
    // latest counts.
    pasteState_.maybeUseLastMouseClickForPaste = true;
}
