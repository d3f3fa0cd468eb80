/*
 * Shows a movable, zoomable part of a document view, with optional scrollers, rulers and a corner
 * view. Position and zoom have no fields of their own: both are read from the clip view, the
 * position as its bounds origin, the zoom as its frame width over its bounds width. Wheel events,
 * knob drags and page clicks work out a new origin, constrain it to the document and pass it to
 * the clip view. ClipView::setBounds reports changes through reflectScrolledClipView, which
 * refreshes knobs and rulers; tile divides the area again after the frame or a part changes.
 */
#include "kit/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "foundation/NotificationCenter.h"
#include "kit/Event.h"
#include "kit/RulerView.h"
#include "kit/Scroller.h"
#include "kit/ViewMarks.h"
#include "kit/Window.h"
#include "kit/WindowImpl.h"

namespace kit {

using draw::Point;
using draw::Rect;
using draw::Size;

View* ClipView::documentView() const { return subviews().empty() ? nullptr : subviews().front().get(); }

// The document is the front subview, so the old subviews go before the new one is added. The
// scroll position is kept as far as the new document's frame allows; a null view leaves the clip
// view empty.
void ClipView::setDocumentView(std::unique_ptr<View> view) {
    while (!subviews().empty()) subviews().front()->removeFromSuperview();
    if (view) addSubview(std::move(view));
    scrollToPoint(constrainBoundsOrigin(bounds().origin));
}

bool ClipView::isFlipped() const {
    View* doc = documentView();
    return doc && doc->isFlipped();
}

Point ClipView::constrainBoundsOrigin(Point p) const {
    View* doc = documentView();
    if (!doc) return p;
    return constrainedClipOrigin(p, doc->frame(), bounds().size);
}

void ClipView::scrollToPoint(Point o) {
    if (o == bounds().origin) return;
    setBoundsOrigin(o);
}

// Equal bounds return at once, so tile can set them each time without a repaint or a notification
// when nothing changed.
void ClipView::setBounds(const Rect& b) {
    if (b == bounds()) return;
    // A scroll moves the drawn pixels; a zoom (or a window that cannot) repaints.
    const bool scroll = b.size == bounds().size && window();
    // Has to be taken before the bounds change: copyOnScroll is given the old mapping to the
    // window, and read any later it would already be the new one.
    const draw::AffineTransform before = transformToWindow();
    if (scroll) {
        setBoundsWithoutDisplay(b);
        if (!window()->impl().copyOnScroll(this, before)) setNeedsDisplay(true);
    } else {
        View::setBounds(b);
    }
    // Knobs and rulers are updated before the notification goes out, so its observers find them in
    // step with the new bounds. Outside a ScrollView the cast gives null and only the notification
    // is sent.
    if (auto* scroll = dynamic_cast<ScrollView*>(superview())) scroll->reflectScrolledClipView(this);
    fnd::NotificationCenter::defaultCenter().post(ViewBoundsDidChangeNotification, this);
}

Rect ClipView::documentVisibleRect() const {
    View* doc = documentView();
    if (!doc) return bounds();
    return doc->convertRectFromView(bounds(), this);
}

ScrollView::ScrollView(const Rect& frame) : View(frame) {
    clip_ = addSubview(std::make_unique<ClipView>(Rect(0, 0, frame.size.width, frame.size.height)));
}

// The reflect call is made in any case, because scrollToPoint does nothing when the origin stays
// the same, though a document of another size still needs other knobs.
void ScrollView::setDocumentView(std::unique_ptr<View> view) {
    clip_->setDocumentView(std::move(view));
    reflectScrolledClipView(clip_);  // the rulers measure the new document
}

Size ScrollView::contentSize() const { return bounds().size; }

// Rulers take their strips first, then the scrollers are placed in what is left. For bounds of 500
// x 400, two rulers 20 thick and both scrollers (11 thick), f is (20, 0, 480, 380), the horizontal
// scroller (20, 0, 469, 11) and the vertical one (489, 11, 11, 369). Overlay style gives the clip
// view all of f, legacy style only (20, 11, 469, 369).
void ScrollView::tile() {
    // Read before the clip view gets its new frame, since the zoom is derived from that frame. The
    // bounds are then resized to match: at zoom 2, a frame widened from 400 to 600 takes its
    // bounds from 200 to 300.
    double m = magnification();
    const double W = bounds().size.width, H = bounds().size.height;
    const bool showH = hRuler_ && hasHRuler_ && rulersVisible_, showV = vRuler_ && hasVRuler_ && rulersVisible_;
    const double ht = showH ? std::min(H, hRuler_->requiredThickness()) : 0;
    const double vt = showV ? std::min(W, vRuler_->requiredThickness()) : 0;
    if (hRuler_) {
        hRuler_->setHidden(!showH);
        if (showH) hRuler_->setFrame(Rect(vt, H - ht, W - vt, ht));
    }
    if (vRuler_) {
        vRuler_->setHidden(!showV);
        if (showV) vRuler_->setFrame(Rect(0, 0, vt, H - ht));
    }
    Rect f(vt, 0, W - vt, H - ht);
    // Overlay scrollers lie over the clip view's bottom and right edges.
    const double T = Scroller::Thickness;
    if (hScroller_) hScroller_->setFrame(Rect(f.minX(), f.minY(), std::max(0.0, f.size.width - (vScroller_ ? T : 0)), T));
    if (vScroller_)
        vScroller_->setFrame(Rect(f.maxX() - T, f.minY() + (hScroller_ ? T : 0), T,
                                  std::max(0.0, f.size.height - (hScroller_ ? T : 0))));
    if (corner_) {
        corner_->setHidden(!(showH && showV));
        if (showH && showV) corner_->setFrame(Rect(0, H - ht, vt, ht));
    }
    // Legacy scrollers take their strips from the clip view.
    if (scrollerStyle_ == ScrollerStyleLegacy) {
        const double bottom = hScroller_ ? T : 0, right = vScroller_ ? T : 0;
        f = Rect(f.minX(), f.minY() + bottom, std::max(0.0, f.size.width - right), std::max(0.0, f.size.height - bottom));
    }
    clip_->setFrame(f);
    clip_->setBounds(Rect(clip_->bounds().origin, Size(f.size.width / m, f.size.height / m)));
    // A larger visible area can reach past the document's edge at the old origin, so the origin is
    // constrained again.
    clip_->scrollToPoint(clip_->constrainBoundsOrigin(clip_->bounds().origin));
}

void ScrollView::setCornerView(std::unique_ptr<View> view) {
    if (corner_) corner_->removeFromSuperview();  // destroyed here
    corner_ = view ? addSubview(std::move(view)) : nullptr;
    tile();
}

void ScrollView::setDocumentCursor(std::optional<Cursor> cursor) {
    if (cursor == documentCursor_) return;
    documentCursor_ = cursor;
    if (Window* w = window()) w->invalidateCursorRectsForView(this);
}

void ScrollView::resetCursorRects() {
    if (documentCursor_) addCursorRect(clip_->frame(), *documentCursor_);
}

// Turning a ruler off only hides it, so turning it on again shows the same one. Each branch lays
// out once, as the setter calls tile itself.
void ScrollView::setHasHorizontalRuler(bool on) {
    hasHRuler_ = on;
    if (on && !hRuler_) setHorizontalRulerView(std::make_unique<RulerView>(this, RulerOrientation::Horizontal));
    else tile();
}

void ScrollView::setHasVerticalRuler(bool on) {
    hasVRuler_ = on;
    if (on && !vRuler_) setVerticalRulerView(std::make_unique<RulerView>(this, RulerOrientation::Vertical));
    else tile();
}

// Leaves hasHRuler_ alone: a ruler set here stays hidden until that flag and rulersVisible_ are
// both on.
void ScrollView::setHorizontalRulerView(std::unique_ptr<RulerView> ruler) {
    if (hRuler_) hRuler_->removeFromSuperview();  // destroyed here
    hRuler_ = nullptr;
    if (ruler) {
        ruler->setScrollView(this);
        ruler->setOrientation(RulerOrientation::Horizontal);
        hRuler_ = addSubview(std::move(ruler));
    }
    tile();
}

void ScrollView::setVerticalRulerView(std::unique_ptr<RulerView> ruler) {
    if (vRuler_) vRuler_->removeFromSuperview();
    vRuler_ = nullptr;
    if (ruler) {
        ruler->setScrollView(this);
        ruler->setOrientation(RulerOrientation::Vertical);
        vRuler_ = addSubview(std::move(ruler));
    }
    tile();
}

void ScrollView::setRulersVisible(bool on) {
    if (on == rulersVisible_) return;
    rulersVisible_ = on;
    tile();
}

// Unlike a ruler, a scroller that is turned off is removed, and a new one is made the next time.
void ScrollView::setHasHorizontalScroller(bool on) {
    hasH_ = on;
    if (on && !hScroller_) {
        hScroller_ = addSubview(std::make_unique<Scroller>(this, ScrollerOrientation::Horizontal));
        hScroller_->setStaysShown(scrollerStyle_ == ScrollerStyleLegacy);
    } else if (!on && hScroller_) {
        hScroller_->removeFromSuperview();
        hScroller_ = nullptr;
    }
    tile();
    // An overlay scroller takes no room, so tile may leave the clip view's bounds unchanged and
    // report nothing; a new scroller gets its knob values from this call.
    updateScrollers();
}

void ScrollView::setHasVerticalScroller(bool on) {
    hasV_ = on;
    if (on && !vScroller_) {
        vScroller_ = addSubview(std::make_unique<Scroller>(this, ScrollerOrientation::Vertical));
        vScroller_->setStaysShown(scrollerStyle_ == ScrollerStyleLegacy);
    } else if (!on && vScroller_) {
        vScroller_->removeFromSuperview();
        vScroller_ = nullptr;
    }
    tile();
    updateScrollers();
}

// Any value other than ScrollerStyleLegacy counts as overlay.
void ScrollView::setScrollerStyle(long style) {
    style = style == ScrollerStyleLegacy ? ScrollerStyleLegacy : ScrollerStyleOverlay;
    if (style == scrollerStyle_) return;
    scrollerStyle_ = style;
    for (Scroller* s : {hScroller_, vScroller_})
        if (s) s->setStaysShown(style == ScrollerStyleLegacy);
    tile();
    updateScrollers();
}

void ScrollView::flashScrollers() {
    for (Scroller* s : {hScroller_, vScroller_})
        if (s) s->flash();
}

// Derives the knobs from the clip view. In an unflipped document 1000 high starting at 0, with 250
// visible, the proportion is 0.25; origin y 750 gives value 0 (top) and origin y 0 gives 750 / 750
// = 1 (bottom). A document that fits has no range, and its value is 0.
void ScrollView::updateScrollers() {
    View* doc = documentView();
    if (!doc) {
        for (Scroller* s : {hScroller_, vScroller_})
            if (s) s->setKnobProportion(1);
        return;
    }
    const Rect f = doc->frame(), b = clip_->bounds();
    if (hScroller_) {
        const double range = f.size.width - b.size.width;
        hScroller_->setKnobProportion(f.size.width > 0 ? b.size.width / f.size.width : 1);
        hScroller_->setDoubleValue(range > 0 ? (b.origin.x - f.minX()) / range : 0);
    }
    if (vScroller_) {
        const double range = f.size.height - b.size.height;
        // The knob's value counts from the top: the bounds' origin in a flipped clip view.
        const double fromTop = clip_->isFlipped() ? b.origin.y - f.minY() : f.maxY() - b.maxY();
        vScroller_->setKnobProportion(f.size.height > 0 ? b.size.height / f.size.height : 1);
        vScroller_->setDoubleValue(range > 0 ? fromTop / range : 0);
    }
}

// The inverse of updateScrollers, so both must treat flipping alike. With the same 1000 high
// document and 250 visible, value 0.5 is 375 from the top, and the origin y becomes 1000 - 250 -
// 375 = 375.
void ScrollView::scrollToScrollerValue(ScrollerOrientation orientation, double value) {
    View* doc = documentView();
    if (!doc) return;
    value = std::clamp(value, 0.0, 1.0);
    const Rect f = doc->frame(), b = clip_->bounds();
    Point o = b.origin;
    if (orientation == ScrollerOrientation::Horizontal) {
        o.x = f.minX() + value * std::max(0.0, f.size.width - b.size.width);
    } else {
        const double fromTop = value * std::max(0.0, f.size.height - b.size.height);
        o.y = clip_->isFlipped() ? f.minY() + fromTop : f.maxY() - b.size.height - fromTop;
    }
    clip_->scrollToPoint(clip_->constrainBoundsOrigin(o));
    if (liveScrolling_) fnd::NotificationCenter::defaultCenter().post(ScrollViewDidLiveScrollNotification, this);
}

void ScrollView::scrollPageFromScroller(ScrollerOrientation orientation, int direction) {
    const Rect b = clip_->bounds();
    Point o = b.origin;
    if (orientation == ScrollerOrientation::Horizontal) {
        // A page keeps pageScroll_ points of the old one in view: 250 visible less 10 moves by
        // 240. The minimum of 1 keeps the step from reaching zero or changing direction in a very
        // small clip view.
        o.x += direction * std::max(1.0, b.size.width - pageScroll_);
    } else {
        // Towards the top is towards larger y unless the clip view is flipped.
        const double step = direction * std::max(1.0, b.size.height - pageScroll_);
        o.y += clip_->isFlipped() ? step : -step;
    }
    clip_->scrollToPoint(clip_->constrainBoundsOrigin(o));
}

// Shares liveScrolling_ with scrollWheel, so a drag that starts during a wheel scroll posts no
// second start notification.
void ScrollView::beginScrollerTracking() {
    if (liveScrolling_) return;
    liveScrolling_ = true;
    fnd::NotificationCenter::defaultCenter().post(ScrollViewWillStartLiveScrollNotification, this);
}

void ScrollView::endScrollerTracking() {
    if (!liveScrolling_) return;
    liveScrolling_ = false;
    fnd::NotificationCenter::defaultCenter().post(ScrollViewDidEndLiveScrollNotification, this);
}

void ScrollView::reflectScrolledClipView(ClipView* clip) {
    if (clip != clip_) return;
    updateScrollers();
    for (RulerView* r : {hRuler_, vRuler_})
        if (r && !r->isHidden()) r->invalidateHashMarks();
}

void ScrollView::setFrame(const Rect& frame) {
    View::setFrame(frame);
    if (clip_) tile();
}

double ScrollView::magnification() const {
    double bw = clip_->bounds().size.width;
    return bw > 0 ? clip_->frame().size.width / bw : 1;
}

// The two-argument form expects document coordinates, so the middle of the visible area is
// converted first.
void ScrollView::setMagnification(double m) {
    Rect b = clip_->bounds();
    setMagnification(m, clip_->documentView() ? clip_->documentView()->convertPointFromView(b.center(), clip_) : b.center());
}

// For a frame 400 wide showing 0 to 400 at zoom 1, with the center at x 100, fx is 0.25. Zoom 2
// makes the width 200 and the origin 100 - 0.25 * 200 = 50, so the point is still a quarter of the
// way across.
void ScrollView::setMagnification(double m, Point center) {
    m = std::clamp(m, minMag_, maxMag_);
    View* doc = clip_->documentView();
    Point inClip = doc ? clip_->convertPointFromView(center, doc) : center;
    Rect b = clip_->bounds();
    // Keep the center point at the same fraction of the visible area.
    double fx = b.size.width > 0 ? (inClip.x - b.origin.x) / b.size.width : 0.5;
    double fy = b.size.height > 0 ? (inClip.y - b.origin.y) / b.size.height : 0.5;
    Size ns(clip_->frame().size.width / m, clip_->frame().size.height / m);
    Point no(inClip.x - fx * ns.width, inClip.y - fy * ns.height);
    clip_->setBounds(Rect(no, ns));
    // The document's edges win over the center point: near them the point may shift on screen.
    clip_->scrollToPoint(clip_->constrainBoundsOrigin(clip_->bounds().origin));
}

void ScrollView::scrollWheel(const Event& e) {
    auto& nc = fnd::NotificationCenter::defaultCenter();
    if (e.phase == EventPhase::MayBegin) return;  // fingers down, nothing moved yet
    // A live scroll lasts from the fingers' first event to their end, and
    // again through the momentum that may follow, until it ends; an event
    // without phases is a live scroll of its own (a mouse wheel notch).
    const unsigned finish = EventPhase::Ended | EventPhase::Cancelled;
    const bool ended = (e.phase & finish) || (e.momentumPhase & finish);
    if (!liveScrolling_) {
        liveScrolling_ = true;
        nc.post(ScrollViewWillStartLiveScrollNotification, this);
    }
    flashScrollers();
    // Deltas that are not precise count lines, so 3 becomes 30 points with the default
    // lineScroll_. The origin is in bounds units, hence the division by the zoom below: at zoom 2
    // those 30 points move it by 15.
    double dx = e.hasPreciseScrollingDeltas ? e.scrollingDeltaX : e.deltaX * lineScroll_;
    double dy = e.hasPreciseScrollingDeltas ? e.scrollingDeltaY : e.deltaY * lineScroll_;
    double m = magnification();
    Point o = clip_->bounds().origin;
    // Positive deltaY scrolls towards the top of the document.
    o.x -= dx / m;
    o.y += (clip_->isFlipped() ? -dy : dy) / m;
    clip_->scrollToPoint(clip_->constrainBoundsOrigin(o));
    nc.post(ScrollViewDidLiveScrollNotification, this);
    // A wheel notch without phases posts start, scroll and end within this one call.
    if (ended || (e.phase == EventPhase::None && e.momentumPhase == EventPhase::None)) {
        liveScrolling_ = false;
        nc.post(ScrollViewDidEndLiveScrollNotification, this);
    }
}

void ScrollView::magnify(const Event& e) {
    if (!allowsMag_) {
        View::magnify(e);
        return;
    }
    View* doc = documentView();
    Point p = doc ? doc->convertPointFromView(e.locationInWindow, nullptr) : e.locationInWindow;
    // The event carries a relative change: 0.1 at zoom 2 asks for 2.2, which setMagnification then
    // clamps to the limits.
    setMagnification(magnification() * (1 + e.magnification), p);
}

}  // namespace kit
