// The canvas settings the canvas-size pane edits that ZDModel.cpp leaves
// out: the zoom basis, the undoable empty-space fraction, the print-info
// notice and the page-count text.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"

// The undo block calls this same setter with the old value, so undoing takes the same path of
// clamping, registering the opposite change and posting.
void ZDModel::setVisibleVoidAsAPercentageOfViewportSize(double fraction, fnd::UndoManager* um) {
    // NaN would pass through the clamp and never equal the stored value, so it has to be refused
    // first.
    if (!std::isfinite(fraction)) return;
    fraction = std::clamp(fraction, 0.0, 10.0);
    // The comparison follows the clamp: asking for 12 when 10 is stored registers no undo and
    // posts nothing.
    if (fraction == visibleVoid_) return;
    const double old = visibleVoid_;
    visibleVoid_ = fraction;
    if (um)
        um->registerUndo(
            this, [self = shared_from_this(), old, um] { self->setVisibleVoidAsAPercentageOfViewportSize(old, um); });
    postModelChange();
}

void ZDModel::setZoomWYSIWYG(int basis, fnd::UndoManager* um) {
    basis = std::clamp(basis, 0, 2);
    if (basis == zoomWYSIWYG_) return;
    const int old = zoomWYSIWYG_;
    zoomWYSIWYG_ = basis;
    // self keeps the model alive as long as the block exists, but um is captured as a plain
    // pointer.
    if (um) um->registerUndo(this, [self = shared_from_this(), old, um] { self->setZoomWYSIWYG(old, um); });
    postModelChange();
}

void ZDModel::printInfoChanged() {
    // Only the named notification is gated; the general model change is posted either way.
    if (notificationsAllowed())
        fnd::NotificationCenter::defaultCenter().post(ModelPrintInfoDidChangeNotification, this);
    postModelChange();
}

std::string ZDModel::pageCountString(long count) {
    // Only exactly 1 takes the singular key, so 0 looks up "pages".
    const std::string word = fnd::localizedString(count == 1 ? "page" : "pages");
    return std::to_string(count) + " " + word;
}
