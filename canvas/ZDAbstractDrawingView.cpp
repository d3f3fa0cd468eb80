/*
 * Draws lists of graphics with their shadows and selection highlights, and works out which part of
 * the view to redraw when graphics change. Lists are walked from the last index to the first, so
 * the graphic at index 0 ends up on top. Plain groups are opened and their members drawn one by
 * one, while other graphics are drawn as a unit. For redrawing, a rectangle is converted to window
 * coordinates, widened by a margin, rounded out to whole units and converted back; a
 * WindowMappingScope keeps the two transforms at hand while many rectangles go through this.
 */
#include "canvas/ZDAbstractDrawingView.h"
#include "canvas/NotifiedDrawingBounds.h"

#include "canvas/ZDCanvasConstants.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDLayer.h"
#include "ZorvAppKit/ZAPreferenceDefaults.h"
#include "draw/Context.h"
#include "foundation/NotificationCenter.h"
#include "foundation/PropertyList.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "foundation/Value.h"
#include "kit/Screen.h"
#include "kit/Window.h"

namespace {
// The single-precision alpha of the selection colours, widened.
using zdcanvas::kHighlightAlpha;

// A plain group: one whose members are drawn one by one (not merged, not a
// table or subgraph that draws its members its own way).
bool isPlainGroup(const Graphic& g) {
    // Comes first because the cast below is valid only for a group.
    if (!g.isGroup()) return false;
    const auto& group = static_cast<const Group&>(g);
    return std::string_view(g.className()) == "Group" && !group.drawMerged();
}
bool isTableGroup(const Graphic& g) { return g.isGroup() && std::string_view(g.className()) == "TableGroup"; }

// Only for a graphic whose isGroup() is true, as the cast is unchecked. The list is the group's
// own, not a copy, so it must not be changed while a caller walks it.
const std::vector<std::shared_ptr<Graphic>>& members(const Graphic& g) { return static_cast<const Group&>(g).graphics(); }
}  // namespace

bool ZDAbstractDrawingView::drawsMembersOneByOne(const Graphic& graphic) { return isPlainGroup(graphic); }

// ---- highlight colours

bool ZDAbstractDrawingView::isFocused() const {
    kit::Window* w = window();
    return w && w->isKeyWindow() && w->firstResponder() == this;
}

draw::Color ZDAbstractDrawingView::selectionHighlightColor() const {
    draw::Color c = isFocused() ? draw::Color::selectedControlColor() : draw::Color::secondarySelectedControlColor();
    return c.withAlpha(kHighlightAlpha);
}

// Kinds of selection differ in colour only while the view is focused; otherwise this, the plain
// and the artboard highlight share the secondary colour.
draw::Color ZDAbstractDrawingView::selectionMasterHighlightColor() const {
    draw::Color c = isFocused() ? masterLayerColor() : draw::Color::secondarySelectedControlColor();
    return c.withAlpha(kHighlightAlpha);
}

draw::Color ZDAbstractDrawingView::artboardsHighlightColor() const {
    draw::Color c = isFocused() ? artboardLayerColor() : draw::Color::secondarySelectedControlColor();
    return c.withAlpha(kHighlightAlpha);
}

// The float literals are deliberate in effect: 0.3f widened to double is about 0.300000012, not
// 0.3, so plain double literals would give slightly different components.
draw::Color ZDAbstractDrawingView::lockedHighlightColor() {
    return draw::Color::calibratedRGB(static_cast<double>(0.3f), static_cast<double>(0.3f), static_cast<double>(0.8f),
                                      static_cast<double>(0.4f));
}

draw::Color ZDAbstractDrawingView::masterLayerColor() { return draw::Color::calibratedRGB(0.55, 0.3, 0.85, 1); }

draw::Color ZDAbstractDrawingView::artboardLayerColor() { return draw::Color::calibratedRGB(0.95, 0.55, 0.1, 1); }

// Follows the main screen's scale, not that of the window's screen: 4 at scale 1, 8 at scale 2.
double ZDAbstractDrawingView::selectionHighlightThickness() const {
    return 4.0 * kit::Screen::mainScreen().backingScaleFactor();
}

// ---- presentation highlight settings

draw::Color ZDAbstractDrawingView::presentationHighlightColor() {
    return ZAColorForKey(fnd::UserDefaults::standardUserDefaults(), "PresentationHighlightColor")
        .value_or(draw::Color::redColor());
}

double ZDAbstractDrawingView::presentationHighlightWidth() {
    double w = fnd::UserDefaults::standardUserDefaults().doubleForKey("PresentationHighlightWidth");
    // A stored 0 counts as 1.0, so callers never get a zero width.
    return w == 0 ? 1.0 : w;
}

// Builds a bit mask from two settings. The badge setting adds 0x8 to the behaviour's value, as in
// 0x81 to 0x89 or 0x101 to 0x109, except for behaviour 2, which ignores it. Any number other than
// 0, 1 or 2 takes the default case.
std::uint64_t ZDAbstractDrawingView::presentationHighlightMode() {
    auto& d = fnd::UserDefaults::standardUserDefaults();
    const bool badge = d.boolForKey("PresentationHighlightBadge");
    switch (d.integerForKey("PresentationHighlightBehavior")) {
    case 0: return badge ? 0x89 : 0x81;
    case 1: return badge ? 0x109 : 0x101;
    case 2: return 0x1;
    default: return badge ? 0x9 : 0x1;
    }
}

// ---- drawing properties

ZDDrawingViewProperties ZDAbstractDrawingView::drawingProperties() const {
    ZDDrawingViewProperties p;
    p.pixelsPerPoint = pixelsPerPoint();
    p.isPrinting = isPrinting();
    p.isScreen = !isPrinting() && !isExporting() && !isRenderingVectorGraphics();
    p.selectionColor = selectionHighlightColor();
    if (kit::Window* w = window()) {
        p.backingScale = w->backingScaleFactor();
        // The result is device pixels per point: a view value of 1.5 in a window of backing scale
        // 2 gives 3. Without a window the view's own value stands.
        p.pixelsPerPoint *= p.backingScale;
    }
    return p;
}

// ---- drawing

void ZDAbstractDrawingView::drawShadowForGraphic(const Graphic& graphic, int shadowType, const draw::Rect& rect,
                                                 draw::Context& context, const ZDDrawingViewProperties& properties) {
    if (!properties.drawShadows) return;
    // Nothing on an artboard casts a shadow.
    if (graphic.isShapedGraphic())
        if (ZDLayer* layer = graphic.layer(); layer && layer->isArtboardLayer()) return;
    // A plain group casts no shadow of its own: each member that meets rect is sent through this
    // method again, so nested groups open too and the artboard test above is made for each member.
    if (isPlainGroup(graphic)) {
        const auto& list = members(graphic);
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (draw::intersectsRect((*it)->drawingBounds(), rect)) drawShadowForGraphic(**it, shadowType, rect, context, properties);
        return;
    }
    graphic.drawShadowAtLevel(context, properties, shadowType);
}

void ZDAbstractDrawingView::drawShadowForGraphic(const Graphic& graphic, const draw::Rect& rect, draw::Context& context,
                                                 const ZDDrawingViewProperties& properties) {
    // Type 2 goes first, so a type 1 shadow lies over it where they overlap.
    drawShadowForGraphic(graphic, 2, rect, context, properties);
    drawShadowForGraphic(graphic, 1, rect, context, properties);
}

// Draws type 2 shadows only; type 1 is left to drawGraphicWithAdornments, which draws it just
// before its graphic. Calling this before drawGraphics for the same range therefore puts the type
// 2 shadows beneath all of those graphics.
void ZDAbstractDrawingView::drawShadows(const std::vector<std::shared_ptr<Graphic>>& graphics, const draw::Rect& rect,
                                        std::size_t location, std::size_t length, draw::Context& context,
                                        const ZDDrawingViewProperties& properties) {
    const std::size_t end = std::min(graphics.size(), location + length);
    // The index is compared before it is lowered, so the unsigned value never passes below
    // location. With 5 graphics, location 1 and length 10, end is 5 and indices 4, 3, 2, 1 are
    // visited; a location at or past the end visits none.
    for (std::size_t i = end; i-- > location;)
        if (draw::intersectsRect(graphics[i]->drawingBounds(), rect)) drawShadowForGraphic(*graphics[i], 2, rect, context, properties);
}

void ZDAbstractDrawingView::drawGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics, const draw::Rect& rect,
                                         std::size_t location, std::size_t length, draw::Context& context,
                                         const ZDDrawingViewProperties& properties) {
    const std::size_t end = std::min(graphics.size(), location + length);
    for (std::size_t i = end; i-- > location;)
        if (graphicMayPaintRect(*graphics[i], rect, properties)) drawGraphicWithAdornments(*graphics[i], rect, context, properties);
}

bool ZDAbstractDrawingView::graphicMayPaintRect(const Graphic& graphic, const draw::Rect& rect,
                                                const ZDDrawingViewProperties&) const {
    return draw::intersectsRect(graphic.drawingBounds(), rect);
}

void ZDAbstractDrawingView::drawGraphicWithAdornments(const Graphic& graphic, const draw::Rect& rect, draw::Context& context,
                                                      const ZDDrawingViewProperties& properties) {
    if (isPlainGroup(graphic)) {
        const auto& list = members(graphic);
        // When rect holds the whole group, the members need no test of their own. The flag serves
        // this level only; a nested group works out its own.
        const bool whole = draw::containsRect(rect, graphic.drawingBounds());
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (whole || draw::intersectsRect((*it)->drawingBounds(), rect))
                drawGraphicWithAdornments(**it, rect, context, properties);
        // A group's highlight is drawn after its members and so lies over them, unlike that of a
        // single graphic, which goes beneath it.
        drawSelectionHighlightIfNeeded(graphic, context, properties);
        return;
    }
    // A single graphic (or one that draws its members its own way): shadow,
    // the highlight beneath it, then the graphic. A table draws its cells'
    // shadows and highlights itself.
    Graphic& self = const_cast<Graphic&>(graphic);
    // The two table tests differ in reach. The shadow is skipped when the outermost ancestor is a
    // table, the highlight only when the immediate group is one. A member of a plain group inside
    // a table would thus get its highlight here but no shadow.
    Graphic* top = self.greatestAncestor();
    if (!(top && isTableGroup(*top))) drawShadowForGraphic(graphic, 1, rect, context, properties);
    Group* g = graphic.group();
    if (!(g && isTableGroup(*g))) drawSelectionHighlightIfNeeded(graphic, context, properties);
    drawGraphicItself(graphic, context, properties);
}

void ZDAbstractDrawingView::drawGraphicItself(const Graphic& graphic, draw::Context& context,
                                              const ZDDrawingViewProperties& properties) {
    // A graphic that is not a group draws itself within a state of its own;
    // only its selection and highlight, drawn after, leave the context changed.
    if (!graphic.isGroup() && !properties.drawSelection && properties.highlightGraphic != &graphic) {
        graphic.drawWithViewSettingsAndNoShadow(context, properties);
        return;
    }
    context.saveGState();
    graphic.drawWithViewSettingsAndNoShadow(context, properties);
    context.restoreGState();
}

// ---- invalidation

ZDAbstractDrawingView::WindowMappingScope::WindowMappingScope(const ZDAbstractDrawingView& view) : view_(view) {
    // Leaving made_ false matters: an inner scope that ends must not clear the mapping the outer
    // one still uses. The mapping is a snapshot, so the view must not be moved, scaled or put into
    // another window while a scope lives.
    if (view_.windowMapping_) return;  // an outer scope's mapping holds
    const draw::AffineTransform toWindow = view_.transformToWindow();
    const auto fromWindow = toWindow.inverted();
    if (!fromWindow) return;  // a view squeezed to nothing converts the plain way
    view_.windowMapping_ = WindowMapping{toWindow, *fromWindow};
    made_ = true;
}

ZDAbstractDrawingView::WindowMappingScope::~WindowMappingScope() {
    if (made_) view_.windowMapping_.reset();
}

namespace {

// A rectangle's box under a transform that neither turns nor shears, as
// transformRect gives it: the same corners, without its calls per corner
// (Select All maps thousands of rectangles there and back).
draw::Rect alignedBox(const draw::AffineTransform& t, double x0, double y0, double x1, double y1) {
    // Ignores t.b and t.c, so the caller must have checked that they are 0. The swaps keep the
    // size positive under a flip: with d = -1 and ty = 100, y from 10 to 30 maps to 90 and 70,
    // giving y 70 and height 20.
    double ax = t.a * x0 + t.tx, bx = t.a * x1 + t.tx, ay = t.d * y0 + t.ty, by = t.d * y1 + t.ty;
    if (bx < ax) std::swap(ax, bx);
    if (by < ay) std::swap(ay, by);
    return {ax, ay, bx - ax, by - ay};
}

}  // namespace

// Widens r by margin in window units, so the border is equally wide on screen at any zoom, then
// rounds outwards. At scale 2 with no shift and margin 3, x from 10.2 to 20.2 becomes 20.4 to
// 40.4, then 17.4 to 43.4, then 17 to 44, and returns as 8.5 to 22.
draw::Rect ZDAbstractDrawingView::outsetInWindow(const draw::Rect& r, double margin) const {
    if (windowMapping_) {
        const draw::AffineTransform& to = windowMapping_->toWindow;
        const draw::AffineTransform& from = windowMapping_->fromWindow;
        // The short way needs both transforms free of turn and shear. Empty rectangles go the
        // general way below, so that the geometry functions' own handling of them applies.
        if (to.b == 0 && to.c == 0 && from.b == 0 && from.c == 0 && !r.isEmpty()) {
            const draw::Rect w = alignedBox(to, r.minX(), r.minY(), r.maxX(), r.maxY());
            // As insetRect by -margin, then integralRect.
            const double width = w.size.width + 2 * margin, height = w.size.height + 2 * margin;
            // A negative margin can use up the whole size; such a rectangle also falls through to
            // the general way.
            if (width > 0 && height > 0) {
                const double x0 = std::floor(w.origin.x - margin), y0 = std::floor(w.origin.y - margin);
                const double x1 = std::ceil(w.origin.x - margin + width), y1 = std::ceil(w.origin.y - margin + height);
                return alignedBox(from, x0, y0, x1, y1);
            }
        }
        const draw::Rect w = draw::insetRect(to.transformRect(r), -margin, -margin);
        return from.transformRect(draw::integralRect(w));
    }
    // Without a scope the same steps are taken, but each call converts through the view both ways.
    draw::Rect w = convertRectToView(r, nullptr);
    w = draw::insetRect(w, -margin, -margin);
    return convertRectFromView(draw::integralRect(w), nullptr);
}

void ZDAbstractDrawingView::invalidateRect(const draw::Rect& r) {
    draw::Rect w = convertRectToView(r, nullptr);
    const double x0 = std::floor(w.origin.x), y0 = std::floor(w.origin.y);
    // The size is measured from the rounded origin, not from the rectangle's own. For x 10.8 and
    // width 5, the right edge is 15.8 and ceil(15.8 - 10) = 6 reaches 16; rounding the width alone
    // would stop at 15 and leave a strip undrawn.
    const double width = std::ceil(w.origin.x + w.size.width - x0), height = std::ceil(w.origin.y + w.size.height - y0);
    setNeedsDisplayInRect(convertRectFromView({x0, y0, width, height}, nullptr));
}

draw::Rect ZDAbstractDrawingView::rawInvalidationRectForGraphic(const Graphic& graphic) const {
    return graphic.invalidationBounds();
}

draw::Rect ZDAbstractDrawingView::invalidationRectForGraphicRect(const draw::Rect& r) const {
    double margin = kInvalidationMargin;
    if (targetHighlightMode_ & (ZDTargetHighlightBehavior0 | ZDTargetHighlightBehavior1)) {
        const double width = presentationHighlightWidth();
        // The highlight's width is in view units while outsetInWindow takes window units, hence
        // the conversion: a width of 5 at zoom 2 counts as 10. The larger margin wins, so a thin
        // highlight never shrinks the usual one.
        margin = std::max(margin, convertSizeToView({width, width}, nullptr).width);
    }
    return outsetInWindow(r, margin);
}

draw::Rect ZDAbstractDrawingView::invalidationRectForGraphic(const Graphic& graphic) const {
    return invalidationRectForGraphicRect(rawInvalidationRectForGraphic(graphic));
}

// Gives one rectangle around all the graphics, including the space between them. The margin is
// added once, after the union, and null entries are skipped.
draw::Rect ZDAbstractDrawingView::invalidationRectForGraphics(const std::vector<Graphic*>& graphics) const {
    draw::Rect u;
    bool first = true;
    for (Graphic* g : graphics) {
        if (!g) continue;
        draw::Rect r = rawInvalidationRectForGraphic(*g);
        // The first rectangle replaces the default one instead of joining it, so the origin is not
        // drawn into the union.
        u = first ? r : draw::unionRect(u, r);
        first = false;
    }
    return outsetInWindow(u, kInvalidationMargin);
}

void ZDAbstractDrawingView::invalidateGraphic(const Graphic* graphic) {
    if (graphic) setNeedsDisplayInRect(invalidationRectForGraphic(*graphic));
}

void ZDAbstractDrawingView::invalidateGraphics(const std::vector<Graphic*>& graphics) {
    // A call from another thread is dropped, not passed on to the main thread.
    if (!fnd::RunLoop::isMainThread()) return;
    setNeedsDisplayInRect(invalidationRectForGraphics(graphics));
}

void ZDAbstractDrawingView::invalidateGraphicsNotification(const fnd::Notification& n) {
    // One mapping then serves every rectangle of the notification; without it each would be
    // converted through the view.
    const WindowMappingScope mapping(*this);
    invalidateNotificationRects(n, 0);
}

void ZDAbstractDrawingView::invalidateNotificationRects(const fnd::Notification& n, double extraMargin) {
    // The graphics are named by identity only, never resolved: a removed
    // graphic may already be gone. The rectangles carry the old and the new
    // bounds, so they alone are redrawn.
    const std::vector<draw::Rect> rects = notifiedDrawingBounds(n);
    for (const draw::Rect& r : rects) {
        draw::Rect d = invalidationRectForGraphicRect(r);
        // extraMargin is in window units too, and is added to a rectangle already widened and
        // rounded, so the result is rounded out a second time.
        if (extraMargin > 0) d = outsetInWindow(d, extraMargin);
        setNeedsDisplayInRect(d);
    }
    // A notice without usable rectangles: redraw everything.
    if (rects.empty()) setNeedsDisplay(true);
}
