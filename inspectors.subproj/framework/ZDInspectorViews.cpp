/*
 * Shows the panes of an inspector group and turns mouse presses on them into opening, closing or
 * dragging. A press in a pane's header is followed by a small event loop of its own, which ends
 * either in the pane's toggleExpand or in a ZDPaneDrag. Groups laid out horizontally take another
 * path, for both the mouse and the drawing: they have a grip at the left edge instead of a header.
 * The views refer to their pane and group by pointer and call forgetView on them when destroyed,
 * so neither side is left with a dead pointer. The container also shows the line that marks where
 * a dragged pane would land.
 */
#include "inspectors.subproj/framework/ZDInspectorViews.h"

#include <algorithm>
#include <cmath>

#include "draw/BezierPath.h"
#include "draw/Color.h"
#include "draw/Context.h"
#include "draw/Gradient.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/framework/ZDDisclosableInspector.h"
#include "inspectors.subproj/framework/ZDPaneDrag.h"
#include "foundation/Strings.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/Application.h"
#include "kit/InProgramDrag.h"
#include "foundation/RunLoop.h"
#include "kit/PaletteColors.h"
#include "draw/AttributedString.h"
#include "kit/Accessibility.h"
#include "draw/Font.h"
#include "draw/TextLayout.h"

// ---- ZDDisclosureTriangle

ZDDisclosureTriangle::ZDDisclosureTriangle(const draw::Rect& frame) : kit::Control(frame) {}

// Changes only how the triangle looks. onClick isn't called, so the state can be set from code
// without toggling the pane again.
void ZDDisclosureTriangle::setOpen(bool on) {
    if (open_ == on) return;
    open_ = on;
    setNeedsDisplay(true);
}

// Acts on the press, not on the release, and hands on the modifier keys so that the receiver can
// tell a plain click from a modified one.
void ZDDisclosureTriangle::mouseDown(const kit::Event& e) {
    if (isEnabled() && onClick) onClick(e.modifierFlags);
}

kit::AccessibilityRole ZDDisclosureTriangle::accessibilityRole() const {
    return kit::AccessibilityRole::DisclosureTriangle;
}

// A title set for accessibility wins. Otherwise the triangle borrows the title of the pane it sits
// in, and has an empty label under any other kind of superview.
std::string ZDDisclosureTriangle::accessibilityLabel() const {
    if (!accessibilityTitle().empty()) return accessibilityTitle();
    auto* header = dynamic_cast<const ZDDisclosableView*>(superview());
    return header ? header->title() : std::string();
}

void ZDDisclosureTriangle::accessibilityState(kit::AccessibilityState& state) const {
    kit::Control::accessibilityState(state);
    state.expandable = true;
    state.expanded = open_;
}

// Offers Press under the same conditions that accessibilityPerformAction checks; keep the two in
// step, or an action is announced that then fails.
unsigned ZDDisclosureTriangle::accessibilityActions() const {
    return isEnabled() && onClick ? kit::AccessibilityAction::Press : 0u;
}

// Works like a click without modifier keys. A false result means nothing was done.
bool ZDDisclosureTriangle::accessibilityPerformAction(unsigned action) {
    if (action != kit::AccessibilityAction::Press || !isEnabled() || !onClick) return false;
    onClick(0);
    return true;
}

void ZDDisclosureTriangle::drawRect(const draw::Rect&, draw::Context& context) {
    const draw::Rect b = bounds();
    // The shape is placed around the middle of the bounds and has a fixed size. In a 16 by 16 view
    // the centre is (8, 8), and the open triangle has its corners at (3.5, 5.5), (12.5, 5.5) and
    // (8, 11).
    const double cx = b.origin.x + b.size.width / 2, cy = b.origin.y + b.size.height / 2;
    draw::BezierPath p;
    if (open_) {  // pointing down (flipped: y grows downwards)
        p.moveTo({cx - 4.5, cy - 2.5});
        p.lineTo({cx + 4.5, cy - 2.5});
        p.lineTo({cx, cy + 3});
    } else {
        p.moveTo({cx - 2.5, cy - 4.5});
        p.lineTo({cx + 3, cy});
        p.lineTo({cx - 2.5, cy + 4.5});
    }
    p.closePath();
    draw::Color c = kit::paletteColor(kit::PaletteRole::WindowText);
    context.fill(p, isEnabled() ? c : c.withAlpha(0.35));
}

// ---- ZDDisclosableView

kit::AccessibilityRole ZDDisclosableView::accessibilityRole() const { return kit::AccessibilityRole::Group; }

std::string ZDDisclosableView::accessibilityLabel() const {
    return accessibilityTitle().empty() ? title_ : accessibilityTitle();
}

namespace {
constexpr double TriangleSize = 16;
}

ZDDisclosableView::ZDDisclosableView(const draw::Rect& frame) : kit::View(frame) {
    // The size at creation counts as the expanded size to begin with.
    expandedSize_ = frame.size;
    auto triangle = std::make_unique<ZDDisclosureTriangle>(
        draw::Rect{8, (ZDDisclosableInspector::HeaderHeight - TriangleSize) / 2, TriangleSize, TriangleSize});
    // The pane is looked up at the time of the click, since the view can be without one. Capturing
    // this is sound because the triangle is a subview and goes with the view.
    triangle->onClick = [this](unsigned modifiers) {
        if (pane_) pane_->toggleExpand(modifiers);
    };
    triangle_ = addSubview(std::move(triangle));
}

// The pane has to drop its pointer to this view, which may be destroyed by its superview and not
// by the pane.
ZDDisclosableView::~ZDDisclosableView() {
    if (pane_) pane_->forgetView();
}

void ZDDisclosableView::setTitle(const std::string& title) {
    if (title_ == title) return;
    title_ = title;
    // Only the header strip shows the title, so the rest of the pane isn't redrawn.
    setNeedsDisplayInRect({0, 0, bounds().size.width, ZDDisclosableInspector::HeaderHeight});
}

void ZDDisclosableView::setShowsSeparator(bool on) {
    if (separator_ == on) return;
    separator_ = on;
    setNeedsDisplay(true);
}

// Marks the header as pressed: the drag handle is drawn fainter and the triangle is disabled, so
// it can't toggle the pane a second time while a press is being tracked.
void ZDDisclosableView::setActiveHit(bool on) {
    if (activeHit_ != on) setNeedsDisplayInRect({0, 0, bounds().size.width, ZDDisclosableInspector::HeaderHeight});
    activeHit_ = on;
    if (triangle_) triangle_->setEnabled(!on);
}

// Without a header the triangle is hidden as well, and mouseDown, menuForEvent and drawRect each
// skip their header part.
void ZDDisclosableView::setHasHeader(bool on) {
    hasHeader_ = on;
    if (triangle_) triangle_->setHidden(!on);
    setNeedsDisplay(true);
}

namespace {
constexpr kit::EventMask TrackMask = kit::EventMasks::LeftMouseDragged | kit::EventMasks::LeftMouseUp;

// The next release or drag, left queued, waited for at most a peek's time.
std::optional<kit::Event> peekAtNextMouseEvent() {
    return kit::Application::shared().nextEventMatchingMask(
        TrackMask, fnd::RunLoop::main().now() + ZDDisclosableView::PeekTime, fnd::EventTrackingRunLoopMode, false);
}

// Waits without a time limit and takes the event out of the queue, unlike the peek above.
std::optional<kit::Event> takeNextMouseEvent() {
    return kit::Application::shared().nextEventMatchingMask(TrackMask, std::nullopt, fnd::EventTrackingRunLoopMode, true);
}
}  // namespace

// Does nothing unless the view has a pane and sits directly in a container view with a group. The
// point is converted to the view's own coordinates, where y grows downwards from the header.
void ZDDisclosableView::mouseDown(const kit::Event& e) {
    auto* groupView = dynamic_cast<ZDContainingInspectorView*>(superview());
    ZDContainingInspector* group = groupView ? groupView->containingInspector() : nullptr;
    if (!pane_ || !group) return;
    const draw::Point p = convertPointFromView(e.locationInWindow, nullptr);
    const draw::Rect b = bounds();
    if (!draw::pointInRect(p, b)) return;
    if (group->isHorizontal()) {
        // The ruler bar: the grip at the left edge drags the pane, a press
        // held still included (the drag waits for the first move).
        if (p.x >= b.origin.x + RulerGripWidth) return;
        // A release within the peek time is a plain click and ends here. A move, or no event at
        // all in that time, goes on to dragInspectorView, which does its own waiting for the first
        // move.
        const std::optional<kit::Event> next = peekAtNextMouseEvent();
        if (next && next->type == kit::EventType::LeftMouseUp) return;
        groupView->dragInspectorView(*this, e);
        return;
    }
    // The left end of the header toggles, the right end drags, and the part between does nothing.
    // The left end is tested first, so it wins where the two overlap in a very narrow pane.
    const bool inHeader = hasHeader_ && p.y < b.origin.y + ZDDisclosableInspector::HeaderHeight;
    if (inHeader && p.x < b.origin.x + HeaderAreaWidth) {
        if (trackDisclosureArea(e)) return;
    } else if (inHeader && p.x >= b.maxX() - HeaderAreaWidth) {
        if (trackDragArea(e)) return;
    }
    // Elsewhere in the pane (between its controls) a press drags nothing:
    // groups hold panes only, never a group nested in them.
}

bool ZDDisclosableView::trackDisclosureArea(const kit::Event& press) {
    // Opens or closes on the release, however far the pointer went; never a drag.
    setActiveHit(true);
    for (;;) {
        const std::optional<kit::Event> e = takeNextMouseEvent();
        // No event means that tracking was cut short: the header goes back to normal and the pane
        // isn't toggled.
        if (!e) {
            setActiveHit(false);
            return false;
        }
        if (e->type == kit::EventType::LeftMouseUp) break;
    }
    setActiveHit(false);
    // The modifiers are those held at the press, so letting go of a key before the release makes
    // no difference. The pane is checked again because it may have gone during the loop.
    if (pane_) pane_->toggleExpand(press.modifierFlags);
    return true;
}

// Returns true once the press has been dealt with, by a release or a drag, and false if no event
// came. Distances are measured in screen coordinates from the press.
bool ZDDisclosableView::trackDragArea(const kit::Event& press) {
    setActiveHit(true);
    const draw::Point start = kit::InProgramDragSession::screenLocation(press);
    kit::Application& app = kit::Application::shared();
    for (;;) {
        // Looked at first: the move that starts the drag stays queued for it.
        const std::optional<kit::Event> e =
            app.nextEventMatchingMask(TrackMask, std::nullopt, fnd::EventTrackingRunLoopMode, false);
        setActiveHit(false);
        if (!e) return false;
        const draw::Point at = kit::InProgramDragSession::screenLocation(*e);
        const bool far = e->type == kit::EventType::LeftMouseDragged &&
                         std::hypot(at.x - start.x, at.y - start.y) > DragDistance;
        // The event was only looked at, so one that doesn't start the drag has to be taken out
        // here; otherwise the loop would meet the same event again and never get further.
        if (!far) (void)takeNextMouseEvent();
        // A release before the pointer went far enough: nothing.
        if (e->type == kit::EventType::LeftMouseUp) return true;
        if (far) {
            if (pane_ && pane_->containingInspector()) {
                ZDPaneDrag drag(*pane_);
                // The drag begins from the point of the press, not from where the pointer is by
                // now.
                drag.run(press.locationInWindow);
            }
            return true;  // the view may have moved to another group or window meanwhile
        }
    }
}

// Clears a pressed look that is still set when a release arrives by the normal route.
void ZDDisclosableView::mouseUp(const kit::Event&) {
    if (activeHit_) setActiveHit(false);
}

// Offers the menu only over the header of a pane that belongs to a group. The caller gets a plain
// pointer; menu_ keeps the menu alive until the next call replaces it.
kit::Menu* ZDDisclosableView::menuForEvent(const kit::Event& e) {
    const draw::Point p = convertPointFromView(e.locationInWindow, nullptr);
    if (!hasHeader_ || p.y > ZDDisclosableInspector::HeaderHeight || !pane_ || !pane_->containingInspector()) return nullptr;
    menu_ = std::make_shared<kit::Menu>();
    menu_->addItem(fnd::localizedString("Show Only This Pane"), "showOnlyThisPane:")->setTarget(this);
    menu_->addItem(fnd::localizedString("Expand All Panes"), "expandAllPanes:")->setTarget(this);
    menu_->addItem(fnd::localizedString("Collapse All Panes"), "collapseAllPanes:")->setTarget(this);
    return menu_.get();
}

void ZDDisclosableView::showOnlyThisPane(kit::Object*) {
    if (pane_) pane_->expandOnlyInspector(pane_);
}
void ZDDisclosableView::expandAllPanes(kit::Object*) {
    if (pane_) pane_->expandAll();
}
void ZDDisclosableView::collapseAllPanes(kit::Object*) {
    if (pane_) pane_->collapseAll();
}

// The names have to match the action strings used in menuForEvent, whose items have this view as
// their target.
const kit::ActionTable& ZDDisclosableView::actionTable() const {
    static const kit::ActionTable table = kit::ActionTable::of<ZDDisclosableView>(
        kit::View::actionTable(), {{"showOnlyThisPane:", &ZDDisclosableView::showOnlyThisPane},
                                   {"expandAllPanes:", &ZDDisclosableView::expandAllPanes},
                                   {"collapseAllPanes:", &ZDDisclosableView::collapseAllPanes}});
    return table;
}

void ZDDisclosableView::drawRect(const draw::Rect&, draw::Context& context) {
    if (separator_) context.fillRect(draw::Rect{0, 0, bounds().size.width, 1}, kit::paletteColor(kit::PaletteRole::Mid));
    auto* groupView = dynamic_cast<ZDContainingInspectorView*>(superview());
    ZDContainingInspector* group = groupView ? groupView->containingInspector() : nullptr;
    if (group && group->isHorizontal()) {
        // The grip at the pane's left edge: two short columns of dots.
        const double midY = std::floor(bounds().size.height / 2);
        // The dots are 2 by 2, at x 7 and 11. With a height of 24 the middle is 12 and the rows
        // start at y 7, 11 and 15.
        const draw::Color dots = kit::paletteColor(kit::PaletteRole::WindowText).withAlpha(0.3);
        for (int col = 0; col < 2; ++col)
            for (int row = -1; row <= 1; ++row)
                context.fillRect({7.0 + 4 * col, midY + 4.0 * row - 1, 2, 2}, dots);
        // The ruler bar: a line between each pane and the one left of it.
        if (frame().origin.x > 0) {
            // The clip cuts the gradient down to a line one unit wide at the left edge. It is
            // saved and restored around the drawing so that it doesn't affect what is drawn later.
            const draw::Rect b = bounds();
            context.saveGState();
            context.clipToRect({b.origin.x, b.origin.y, 1, b.size.height});
            context.drawLinearGradient(draw::Gradient(kit::paletteColor(kit::PaletteRole::Mid).withAlpha(0.35),
                                                      kit::paletteColor(kit::PaletteRole::Mid)),
                                       {b.origin.x, b.origin.y}, {b.origin.x, b.origin.y + b.size.height});
            context.restoreGState();
        }
        return;
    }
    if (hasHeader_) drawDragHandle(context);
    if (title_.empty() || !hasHeader_) return;
    draw::TextAttributes attrs = draw::AttributedString::defaultAttributes();
    attrs.font = draw::Font::boldSystemFont(12);
    attrs.foregroundColor = kit::paletteColor(kit::PaletteRole::WindowText);
    const double x = 8 + TriangleSize + 4;
    // The title starts at x 28, which is 4 past the triangle's right edge. A pane too narrow for
    // it gets a room of 0, never a negative width.
    const double room = std::max(0.0, bounds().size.width - x - 8 - DragHandleWidth - 4);  // up to the drag handle
    draw::TextLayout text(draw::AttributedString(title_, attrs), room);
    const draw::Size s = text.usedSize();
    context.saveGState();
    context.clipToRect({x, 0, room, ZDDisclosableInspector::HeaderHeight});
    context.drawTextLayout(text, {x, std::floor((ZDDisclosableInspector::HeaderHeight - s.height) / 2)});
    context.restoreGState();
}

void ZDDisclosableView::drawDragHandle(draw::Context& context) {
    // Three short lines at the header's right: where the pane is dragged from.
    const double h = ZDDisclosableInspector::HeaderHeight;
    const double x = bounds().maxX() - 8 - DragHandleWidth;
    draw::Color c = kit::paletteColor(kit::PaletteRole::WindowText).withAlpha(activeHit_ ? 0.2 : 0.45);
    // The lines are 1 high and 4 apart, the second one centred on the rounded-down middle of the
    // header.
    for (int i = -1; i <= 1; ++i) context.fillRect({x, std::floor(h / 2) + 4.0 * i - 0.5, DragHandleWidth, 1}, c);
}

// ---- ZDContainingInspectorView

ZDContainingInspectorView::~ZDContainingInspectorView() {
    // Destroyed by a superview: the group no longer has a view.
    if (group_) group_->forgetView();
}

void ZDContainingInspectorView::setFrame(const draw::Rect& frame) {
    // Read before the base class stores the new frame, since the old width is gone afterwards.
    // Only a horizontal group is laid out again, and only when the width has changed.
    const double width = this->frame().size.width;
    kit::View::setFrame(frame);
    if (group_ && group_->isHorizontal() && frame.size.width != width) group_->updateInspectors();
}

// Takes only a pane view that is a direct subview of this container. The drag object lives on the
// stack, so run has to finish the whole drag before it returns.
void ZDContainingInspectorView::dragInspectorView(ZDDisclosableView& paneView, const kit::Event& press) {
    ZDDisclosableInspector* pane = paneView.disclosableInspector();
    if (!pane || !group_ || paneView.superview() != this) return;
    // Any move makes it a drag; a release first ends it.
    if (!kit::InProgramDragSession::waitForDrag(press, 0)) return;
    ZDPaneDrag drag(*pane);
    drag.run(press.locationInWindow);
}

// A negative y hides the mark but keeps the view for the next time. The mark is made when it is
// first needed.
void ZDContainingInspectorView::setInsertionLine(double y) {
    insertionY_ = y;
    if (y < 0) {
        if (mark_) mark_->setHidden(true);
        return;
    }
    if (!mark_) mark_ = addSubview(std::make_unique<ZDInsertionMarkView>(draw::Rect{0, 0, 0, 0}));
    // Last among the subviews: drawn over the panes.
    else if (subviews().back().get() != mark_) {
        // Taking the view out hands over its ownership, and adding it again puts it last. If no
        // ownership comes back, mark_ becomes null and the next call makes a new mark.
        auto owned = mark_->removeFromSuperview();
        mark_ = owned ? addSubview(std::move(owned)) : nullptr;
        if (!mark_) return;
    }
    const double t = ZDInsertionMarkView::Thickness;
    // The line is centred on y but kept inside the bounds: y 0 puts its top at 0, and y at the
    // full height puts it at height minus t. It is inset by 4 on each side, and its width stops at
    // 0.
    mark_->setFrame({4, std::max(0.0, std::min(y - t / 2, bounds().size.height - t)), std::max(0.0, bounds().size.width - 8), t});
    mark_->setHidden(false);
}

void ZDInsertionMarkView::drawRect(const draw::Rect&, draw::Context& context) {
    context.fillRect(bounds(), kit::paletteColor(kit::PaletteRole::Highlight));
}
