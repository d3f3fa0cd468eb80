// The canvas view's state of the press, nudges, creation, rotation, gestures
// and crop under way, and the view's questions about it.

#include "canvas/GraphicViewDirectEditing.h"

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "canvas/GraphicView.h"
#include "foundation/RunLoop.h"

GraphicViewDirectEditing::GraphicViewDirectEditing(GraphicView& view) : view_(view) {}

GraphicViewDirectEditing::~GraphicViewDirectEditing() = default;

bool GraphicView::isNudging() const { return directEditing_->nudgeGroupOpen_; }

Graphic* GraphicViewDirectEditing::lineTarget() const { return lineTarget_.lock().get(); }

Graphic* GraphicView::targetGraphic() const { return directEditing_->hoverTarget_.lock().get(); }

int GraphicViewDirectEditing::lineTargetInfo() const { return lineTarget() ? lineTargetInfo_ : 0; }

Graphic* GraphicViewDirectEditing::linkPressedGraphic() const { return linkPressed_.lock().get(); }

void GraphicViewDirectEditing::startRotating() { startRotationWithGraphics(view_.unlockedSelectedGraphics()); }

void GraphicViewDirectEditing::updateRotationWithAbsoluteAngleInDegrees(double degrees) {
    updateRotationWithAbsoluteAngle(degrees);
}

void GraphicViewDirectEditing::endRotationWithGraphics() {
    if (isRotating_) endRotation();
}

Group* GraphicViewDirectEditing::temporaryActionGroup() const { return temporaryActionGroup_.get(); }

void GraphicViewDirectEditing::insertCreatedGraphic() { insertCreatedGraphicToLayer(nullptr, view_.undoManager()); }
