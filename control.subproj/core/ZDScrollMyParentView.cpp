/*
 * Scrolls its own content until the edge in the wheel's direction is reached, then hands the event
 * to the nearest enclosing scroll view, if there is one.
 */
#include "control.subproj/core/ZDScrollMyParentView.h"

#include "kit/Event.h"

void ZDScrollMyParentView::scrollWheel(const kit::Event& e) {
    const double dy = e.scrollingDeltaY != 0 ? e.scrollingDeltaY : e.deltaY;
    if (dy == 0) return;
    kit::ClipView* clip = contentView();
    bool toParent;
    if (dy > 0) {
        toParent = !clip || clip->bounds().origin.y == 0;
    } else {
        double bottom = clip ? clip->bounds().origin.y + clip->bounds().size.height : 0;
        double height = documentView() ? documentView()->bounds().size.height : 0;
        // A 500-point document in a 200-point clip passes downward scrolling on from origin 300,
        // as 300 + 200 reaches 500.
        toParent = bottom >= height;
    }
    if (!toParent) {
        kit::ScrollView::scrollWheel(e);
        return;
    }
    for (kit::View* v = superview(); v; v = v->superview())
        if (auto* sv = dynamic_cast<kit::ScrollView*>(v)) {
            sv->scrollWheel(e);
            return;
        }
}
