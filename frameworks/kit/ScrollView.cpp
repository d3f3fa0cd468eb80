#include "kit/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "foundation/NotificationCenter.h"
#include "kit/Event.h"
#include "kit/RulerView.h"

namespace kit {

using draw::Point;
using draw::Rect;
using draw::Size;

View* ClipView::documentView() const { return subviews().empty() ? nullptr : subviews().front().get(); }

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
    Rect f = doc->frame();
    Size s = bounds().size;
    double maxX = std::max(f.minX(), f.maxX() - s.width), maxY = std::max(f.minY(), f.maxY() - s.height);
    return Point(std::clamp(p.x, f.minX(), maxX), std::clamp(p.y, f.minY(), maxY));
}

void ClipView::scrollToPoint(Point o) {
    if (o == bounds().origin) return;
    setBoundsOrigin(o);
}

void ClipView::setBounds(const Rect& b) {
    if (b == bounds()) return;
    View::setBounds(b);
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

void ScrollView::setDocumentView(std::unique_ptr<View> view) {
    clip_->setDocumentView(std::move(view));
    reflectScrolledClipView(clip_);  // the rulers measure the new document
}

Size ScrollView::contentSize() const { return bounds().size; }

void ScrollView::tile() {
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
    clip_->setFrame(f);
    clip_->setBounds(Rect(clip_->bounds().origin, Size(f.size.width / m, f.size.height / m)));
    clip_->scrollToPoint(clip_->constrainBoundsOrigin(clip_->bounds().origin));
}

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

void ScrollView::reflectScrolledClipView(ClipView* clip) {
    if (clip != clip_) return;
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

void ScrollView::setMagnification(double m) {
    Rect b = clip_->bounds();
    setMagnification(m, clip_->documentView() ? clip_->documentView()->convertPointFromView(b.center(), clip_) : b.center());
}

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
    double dx = e.hasPreciseScrollingDeltas ? e.scrollingDeltaX : e.deltaX * lineScroll_;
    double dy = e.hasPreciseScrollingDeltas ? e.scrollingDeltaY : e.deltaY * lineScroll_;
    double m = magnification();
    Point o = clip_->bounds().origin;
    // Positive deltaY scrolls towards the top of the document.
    o.x -= dx / m;
    o.y += (clip_->isFlipped() ? -dy : dy) / m;
    clip_->scrollToPoint(clip_->constrainBoundsOrigin(o));
    nc.post(ScrollViewDidLiveScrollNotification, this);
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
    setMagnification(magnification() * (1 + e.magnification), p);
}

}  // namespace kit
