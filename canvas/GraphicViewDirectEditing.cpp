// The canvas view's state of the press, nudges, creation, rotation, gestures
// and crop under way, and the view's questions about it.

#include "canvas/GraphicViewDirectEditing.h"

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "canvas/GraphicView.h"
#include "foundation/RunLoop.h"

GraphicViewDirectEditing::GraphicViewDirectEditing(GraphicView& view) : view_(view) {}

GraphicViewDirectEditing::~GraphicViewDirectEditing() = default;

bool GraphicView::isMouseDown() const { return directEditing_->isMouseDown_; }

void GraphicView::clearResponderFlag() { directEditing_->becomingFirstResponder_ = false; }

bool GraphicView::isBecomingFirstResponder() const { return directEditing_->becomingFirstResponder_; }

bool GraphicView::isNudging() const { return directEditing_->nudgeGroupOpen_; }

const ZDGuideArray& GraphicView::activeGuides() const { return directEditing_->activeGuides_; }

Graphic* GraphicView::creatingGraphic() const { return directEditing_->creatingGraphic_; }

bool GraphicView::creationCancelled() const { return directEditing_->creationCancelled_; }

Graphic* GraphicView::lineTarget() const { return directEditing_->lineTarget_.lock().get(); }

Graphic* GraphicView::targetGraphic() const { return directEditing_->hoverTarget_.lock().get(); }

int GraphicView::lineTargetInfo() const { return lineTarget() ? directEditing_->lineTargetInfo_ : 0; }

Graphic* GraphicView::linkPressedGraphic() const { return directEditing_->linkPressed_.lock().get(); }

bool GraphicView::isRotating() const { return directEditing_->isRotating_; }

void GraphicView::startRotating() { directEditing_->startRotationWithGraphics(unlockedSelectedGraphics()); }

void GraphicView::updateRotationWithAbsoluteAngleInDegrees(double degrees) {
    directEditing_->updateRotationWithAbsoluteAngle(degrees);
}

void GraphicView::endRotationWithGraphics() {
    if (directEditing_->isRotating_) directEditing_->endRotation();
}

Group* GraphicView::temporaryActionGroup() const { return directEditing_->temporaryActionGroup_.get(); }
