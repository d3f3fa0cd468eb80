/*
 * Draws and handles input for a pane's header and for the line marking where a dragged pane would
 * land. A press on the header either runs a ZDPaneDrag or toggles the pane; the triangle reaches
 * the same toggleExpand() through its onClick callback. Pane and group are held by raw pointers
 * that may be null, so they are tested before use, and each view's destructor tells its pane or
 * group to forget it.
 */
#include "inspectors.subproj/framework/ZDInspectorViews.h"

#include <algorithm>
#include <cmath>

#include "draw/BezierPath.h"
#include "draw/Color.h"
#include "draw/Context.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/framework/ZDDisclosableInspector.h"
#include "inspectors.subproj/framework/ZDPaneDrag.h"
#include "foundation/Strings.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/InProgramDrag.h"
#include "kit/PaletteColors.h"
#include "draw/AttributedString.h"
#include "kit/Accessibility.h"
#include "draw/Font.h"
#include "draw/TextLayout.h"

// ---- ZDDisclosureTriangle

ZDDisclosureTriangle::ZDDisclosureTriangle(const draw::Rect& frame) : kit::Control(frame) {}

void ZDDisclosureTriangle::setOpen(bool on) {
    if (open_ == on) return;
    open_ = on;
    setNeedsDisplay(true);
}

void ZDDisclosureTriangle::mouseDown(const kit::Event& e) {
    if (isEnabled() && onClick) onClick(e.modifierFlags);
}

kit::AccessibilityRole ZDDisclosureTriangle::accessibilityRole() const {
    return kit::AccessibilityRole::DisclosureTriangle;
}

// An explicitly set accessibility title wins; otherwise the name comes from the enclosing pane
// view. With any other superview, or none, the label is empty.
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

unsigned ZDDisclosureTriangle::accessibilityActions() const {
    return isEnabled() && onClick ? kit::AccessibilityAction::Press : 0u;
}

// The action is compared whole, so a mask combining Press with another bit is refused. A press
// from here carries no modifiers and acts as a plain click.
bool ZDDisclosureTriangle::accessibilityPerformAction(unsigned action) {
    if (action != kit::AccessibilityAction::Press || !isEnabled() || !onClick) return false;
    onClick(0);
    return true;
}

void ZDDisclosureTriangle::drawRect(const draw::Rect&, draw::Context& context) {
    const draw::Rect b = bounds();
    // The points are offsets from the centre: in a 16 by 16 frame that is (8, 8), so the open
    // triangle runs (3.5, 5.5), (12.5, 5.5), (8, 11).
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
    expandedSize_ = frame.size;
    auto triangle = std::make_unique<ZDDisclosureTriangle>(
        draw::Rect{8, (ZDDisclosableInspector::HeaderHeight - TriangleSize) / 2, TriangleSize, TriangleSize});
    // The callback reads pane_ at click time, so the pane can be attached after construction or
    // detached later.
    triangle->onClick = [this](unsigned modifiers) {
        if (pane_) pane_->toggleExpand(modifiers);
    };
    // The subview list owns the triangle; triangle_ merely points at it.
    triangle_ = addSubview(std::move(triangle));
}

ZDDisclosableView::~ZDDisclosableView() {
    if (pane_) pane_->forgetView();
}

void ZDDisclosableView::setTitle(const std::string& title) {
    if (title_ == title) return;
    title_ = title;
    setNeedsDisplayInRect({0, 0, bounds().size.width, ZDDisclosableInspector::HeaderHeight});
}

void ZDDisclosableView::setShowsSeparator(bool on) {
    if (separator_ == on) return;
    separator_ = on;
    setNeedsDisplay(true);
}

void ZDDisclosableView::setActiveHit(bool on) {
    activeHit_ = on;
    // While the flag is set the triangle ignores clicks and is drawn faded.
    if (triangle_) triangle_->setEnabled(!on);
}

void ZDDisclosableView::setHasHeader(bool on) {
    hasHeader_ = on;
    if (triangle_) triangle_->setHidden(!on);
    setNeedsDisplay(true);
}

void ZDDisclosableView::mouseDown(const kit::Event& e) {
    // The view is flipped, so y counts down from the top edge: with a 32-point header, a press at
    // y 20 is on it and one at y 40 is in the body and ignored.
    const draw::Point p = convertPointFromView(e.locationInWindow, nullptr);
    if (!hasHeader_ || p.y > ZDDisclosableInspector::HeaderHeight || !pane_) return;
    // A drag from the header moves the pane; a click toggles it.
    if (pane_->containingInspector() && kit::InProgramDragSession::waitForDrag(e)) {
        ZDPaneDrag drag(*pane_);
        // The outcome needs no check here: run() itself puts the pane back when it was neither
        // dropped nor torn off.
        drag.run(e.locationInWindow);
        return;  // the view may have moved to another group or window meanwhile
    }
    setActiveHit(true);
    pane_->toggleExpand(e.modifierFlags);
    setActiveHit(false);
}

void ZDDisclosableView::mouseUp(const kit::Event&) {
    if (activeHit_) setActiveHit(false);
}

kit::Menu* ZDDisclosableView::menuForEvent(const kit::Event& e) {
    const draw::Point p = convertPointFromView(e.locationInWindow, nullptr);
    if (!hasHeader_ || p.y > ZDDisclosableInspector::HeaderHeight || !pane_ || !pane_->containingInspector()) return nullptr;
    // The caller gets a bare pointer, so menu_ keeps the menu alive until the next request
    // replaces it.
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

const kit::ActionTable& ZDDisclosableView::actionTable() const {
    // These names must match the action strings given to the items in menuForEvent(), or the items
    // find no method. The superclass's table is passed in as the base.
    static const kit::ActionTable table = kit::ActionTable::of<ZDDisclosableView>(
        kit::View::actionTable(), {{"showOnlyThisPane:", &ZDDisclosableView::showOnlyThisPane},
                                   {"expandAllPanes:", &ZDDisclosableView::expandAllPanes},
                                   {"collapseAllPanes:", &ZDDisclosableView::collapseAllPanes}});
    return table;
}

void ZDDisclosableView::drawRect(const draw::Rect&, draw::Context& context) {
    // Drawn before the header test, so a pane without a header can still show its separator.
    if (separator_) context.fillRect(draw::Rect{0, 0, bounds().size.width, 1}, kit::paletteColor(kit::PaletteRole::Mid));
    if (title_.empty() || !hasHeader_) return;
    draw::TextAttributes attrs = draw::AttributedString::defaultAttributes();
    attrs.font = draw::Font::boldSystemFont(12);
    attrs.foregroundColor = kit::paletteColor(kit::PaletteRole::WindowText);
    // The title starts at 8 + 16 + 4 = 28; in a view 296 wide it gets 296 - 28 - 8 = 260, and
    // below 36 the width stays at 0.
    const double x = 8 + TriangleSize + 4;
    draw::TextLayout text(draw::AttributedString(title_, attrs), std::max(0.0, bounds().size.width - x - 8));
    const draw::Size s = text.usedSize();
    context.saveGState();
    // The clip keeps a title that is too tall or wide out of the body; the saved state is restored
    // so that it affects no later drawing.
    context.clipToRect({x, 0, std::max(0.0, bounds().size.width - x - 8), ZDDisclosableInspector::HeaderHeight});
    context.drawTextLayout(text, {x, std::floor((ZDDisclosableInspector::HeaderHeight - s.height) / 2)});
    context.restoreGState();
}

// ---- ZDContainingInspectorView

ZDContainingInspectorView::~ZDContainingInspectorView() {
    // Destroyed by a superview: the group no longer has a view.
    if (group_) group_->forgetView();
}

void ZDContainingInspectorView::setInsertionLine(double y) {
    // Stored as given, before the clamping below, so insertionLine() can differ from the bar's
    // actual position.
    insertionY_ = y;
    if (y < 0) {
        if (mark_) mark_->setHidden(true);
        return;
    }
    // The bar is made on first use and afterwards hidden, not removed. It sits among the pane
    // views, so code that counts panes by subview has to skip it, as ZDPaneDrag does.
    if (!mark_) mark_ = addSubview(std::make_unique<ZDInsertionMarkView>(draw::Rect{0, 0, 0, 0}));
    // Last among the subviews: drawn over the panes.
    else if (subviews().back().get() != mark_) {
        // Removing the bar hands back its ownership, and adding it again puts it last. If nothing
        // is handed back, mark_ is cleared so that it can't dangle.
        auto owned = mark_->removeFromSuperview();
        mark_ = owned ? addSubview(std::move(owned)) : nullptr;
        if (!mark_) return;
    }
    const double t = ZDInsertionMarkView::Thickness;
    // Centred on y but kept wholly inside the view: at height 200, y 50 gives a top of 49, y 0
    // gives 0 and y 200 gives 198.
    mark_->setFrame({4, std::max(0.0, std::min(y - t / 2, bounds().size.height - t)), std::max(0.0, bounds().size.width - 8), t});
    mark_->setHidden(false);
}

void ZDInsertionMarkView::drawRect(const draw::Rect&, draw::Context& context) {
    context.fillRect(bounds(), kit::paletteColor(kit::PaletteRole::Highlight));
}
