/*
 * A press on this view looks up the enclosing split view and its nearest divider, then either
 * toggles the pane beside that divider or tracks the mouse until the button is released. Both
 * routes end in the split view's setPosition, so the split view holds all the geometry and nothing
 * is kept here between presses. Divider positions are read from pane frames, and points are
 * converted to the split view's coordinates before they are compared.
 */
#include "control.subproj/ZDTractionBar.h"

#include <algorithm>
#include <cmath>

#include "draw/Color.h"
#include "draw/Context.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/SplitView.h"

kit::SplitView* ZDTractionBar::enclosingSplitView() const {
    for (kit::View* v = superview(); v; v = v->superview())
        if (auto* split = dynamic_cast<kit::SplitView*>(v)) return split;
    return nullptr;
}

namespace {
// Where divider i lies: the right edge of the pane before it (0 without one).
double dividerPosition(const kit::SplitView& split, long i) {
    const kit::View* pane = split.paneAt(std::size_t(i));
    return pane ? pane->frame().origin.x + pane->frame().size.width : 0;
}
}  // namespace

// The strict comparison gives a tie to the divider further left. With the grip's middle at 215 and
// dividers at 200 and 600, the distances are 15 and 385, so the result is 0.
long ZDTractionBar::nearestDivider() const {
    kit::SplitView* split = enclosingSplitView();
    if (!split || split->paneCount() < 2) return -1;
    const draw::Rect b = convertRectToView(bounds(), split);
    const double middle = b.origin.x + b.size.width * 0.5;
    long best = -1;
    // Also the search limit: a divider this far away or further is not found.
    double distance = 100000;
    for (long i = 0; i + 1 < long(split->paneCount()); ++i) {
        const double d = std::fabs(middle - dividerPosition(*split, i));
        if (d < distance) {
            distance = d;
            best = i;
        }
    }
    return best;
}

// Divider 0 acts on the pane to its left, every later divider on the pane to its right; of three
// panes, the middle one is never toggled.
void ZDTractionBar::toggleSidebarAtDivider(long divider) {
    kit::SplitView* split = enclosingSplitView();
    if (!split || divider < 0 || divider + 1 >= long(split->paneCount())) return;
    const double thickness = split->dividerThickness();
    kit::SplitViewDelegate* delegate = split->delegate();
    auto constrain = [&](double proposed) {
        return delegate ? delegate->splitViewConstrainSplitPosition(*split, proposed, divider) : proposed;
    };
    if (divider == 0) {
        // The sidebar on the left: closed when open, else opened as far as allowed.
        const kit::View* side = split->paneAt(0);
        if (side && side->frame().size.width > 1) {
            split->setPosition(0, 0);
            return;
        }
        const double edge = side ? side->frame().origin.x + side->frame().size.width : 0;
        double target = edge + thickness;
        double at = constrain(target);
        // Steps one point at a time until the delegate lets the divider clear its closed place.
        // Without a delegate, an edge of 0 and a thickness of 9 give 9, then 10, which ends the
        // loop. The guard ends it when the delegate never yields.
        for (int guard = 0; at <= edge + thickness && guard < 10000; ++guard) at = constrain(++target);
        // Not narrower than the split view lets the pane be: it would close again.
        split->setPosition(std::max(at, split->minPossiblePositionOfDividerAtIndex(0)), 0);
        return;
    }
    // The sidebar right of the divider.
    const kit::View* side = split->paneAt(std::size_t(divider + 1));
    if (side && side->frame().size.width > 1) {
        split->setPosition(split->bounds().size.width, divider);
        return;
    }
    const double edge = side ? side->frame().origin.x : split->bounds().size.width;
    double target = edge - thickness;
    double at = constrain(target);
    // The same search leftwards: from an edge of 1000 with thickness 9 and no delegate, it tries
    // 991, then settles on 990.
    for (int guard = 0; std::fabs(edge - at) <= thickness && guard < 10000; ++guard) at = constrain(--target);
    split->setPosition(std::min(at, split->maxPossiblePositionOfDividerAtIndex(divider)), divider);
}

void ZDTractionBar::mouseDown(const kit::Event& e) {
    kit::SplitView* split = enclosingSplitView();
    const long divider = nearestDivider();
    if (!split || divider < 0) return;
    if (e.clickCount == 2) {
        toggleSidebarAtDivider(divider);
        return;
    }
    // The divider follows the pointer's horizontal travel from the press.
    const double start = dividerPosition(*split, divider);
    // Measured in the split view, because the grip itself may move with the divider.
    const double pressX = split->convertPointFromView(e.locationInWindow, nullptr).x;
    kit::Application& app = kit::Application::shared();
    for (;;) {
        auto next = app.nextEventMatchingMask(kit::EventMasks::LeftMouseDragged | kit::EventMasks::LeftMouseUp,
                                              std::nullopt, fnd::EventTrackingRunLoopMode, true);
        if (!next || next->type == kit::EventType::LeftMouseUp) break;
        const double x = split->convertPointFromView(next->locationInWindow, nullptr).x;
        // Computed from the press, not from the last step, so rounding never adds up: start 200,
        // press 205 and pointer 230.6 give 225.
        split->setPosition(std::floor(x - pressX + start), divider);
    }
}

void ZDTractionBar::drawRect(const draw::Rect&, draw::Context& context) {
    // Two short grooves, the grip's look.
    const draw::Rect b = bounds();
    const double mid = b.origin.x + b.size.width / 2;
    // At most 10 points high, with 3 points free above and below in a lower view: a height of 12
    // gives 6.
    const double h = std::min(10.0, b.size.height - 6);
    const double y = b.origin.y + (b.size.height - h) / 2;
    for (double x : {std::floor(mid) - 1.0, std::floor(mid) + 1.0})
        context.fillRect({x, y, 1, h}, draw::Color::calibratedGray(0.55, 1));
}
