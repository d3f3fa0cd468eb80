/*
 * Builds the tree of views and does its geometry, hit testing and repaint bookkeeping. A view owns
 * its subviews through unique pointers, while superview_ and window_ are plain back pointers that
 * addSubview, removeFromSuperview and setWindowRecursive keep in step. Changes of frame, bounds or
 * visibility update the fields first, then mark dirty rectangles and have the window's impl place
 * native widgets again. Conversions, visibleRect and hitTest are all built on
 * transformToSuperview, so flipping and scaling are worked out in one place. Hooks run in the
 * middle of tree changes and may rearrange views, hence the order of steps there.
 */
#include "kit/View.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "kit/AccessibilityBridge.h"
#include "kit/DirtyRects.h"
#include "kit/DragAndDrop.h"
#include "kit/Event.h"
#include "kit/Layer.h"
#include "kit/Menu.h"
#include "kit/ScrollView.h"
#include "kit/SubviewWalk.h"
#include "kit/ViewMarks.h"
#include "kit/Window.h"
#include "kit/WindowImpl.h"

namespace kit {

using draw::AffineTransform;
using draw::Point;
using draw::Rect;
using draw::Size;

View::View() = default;

// Bounds start at origin zero with the frame's size, so one unit inside the view is one unit of
// its superview until setBounds picks another size.
View::View(const Rect& frame) : frame_(frame), bounds_(0, 0, frame.size.width, frame.size.height) {}

namespace {
// The views whose marks for display are counted (few: those that asked).
std::unordered_map<const View*, unsigned long>& countedMarks() {
    static std::unordered_map<const View*, unsigned long> counted;
    return counted;
}
// Marks made before anyone asks about a view are not counted: only timesMarkedForDisplay creates
// an entry, and while the map is empty this costs one check.
void countMark(const View* view) {
    auto& counted = countedMarks();
    if (counted.empty()) return;
    if (auto it = counted.find(view); it != counted.end()) ++it->second;
}
}  // namespace

// The first call for a view inserts a zero and so starts its counting; two setNeedsDisplay(true)
// calls later it answers 2. A mark counts even when it adds no dirty area, and a list given to
// setNeedsDisplayInRects counts once.
unsigned long timesMarkedForDisplay(const View& view) { return countedMarks()[&view]; }

Point constrainedClipOrigin(Point p, const Rect& f, Size s) {
    // Where the clip is larger than f the upper limit falls back to the lower one, which
    // std::clamp needs (low must not exceed high). With f from 0 to 100, a clip 30 wide may go up
    // to 70, so 90 becomes 70; a clip 150 wide stays at 0.
    const double maxX = std::max(f.minX(), f.maxX() - s.width), maxY = std::max(f.minY(), f.maxY() - s.height);
    return Point(std::clamp(p.x, f.minX(), maxX), std::clamp(p.y, f.minY(), maxY));
}

View::~View() {
    // Without this a later view at the same address would inherit the count.
    countedMarks().erase(this);
    accessibility::forgetView(this);
    unlinkKeyViews();
    // Runs in the body, while subviews_ is still alive, so the whole subtree leaves the window
    // before the subviews are destroyed.
    setWindowRecursive(nullptr);
}

// Takes ownership and answers the plain pointer, or null for null. The will-move hook runs before
// the view is linked; the did-move hooks run once it has its superview and window.
View* View::addSubview(std::unique_ptr<View> view) {
    if (!view) return nullptr;
    View* v = view.get();
    // The old superview also holds a unique pointer to this view. The caller's pointer is
    // released, not reset, before it takes over the old superview's one; otherwise the assignment
    // would delete the view being added.
    if (v->superview_) {
        auto owned = v->removeFromSuperview();
        view.release();
        view = std::move(owned);
    }
    v->viewWillMoveToWindow(window_);
    v->superview_ = this;
    subviews_.push_back(std::move(view));
    v->setWindowRecursive(window_);
    v->viewDidMoveToSuperview();
    didAddSubview(v);
    // Comes after the window is set, so the window hears of the mark at once.
    v->setNeedsDisplay(true);
    return v;
}

// Hands ownership to the caller, so dropping the result destroys the view. A view without a
// superview answers null.
std::unique_ptr<View> View::removeFromSuperview() {
    // A field being edited inside commits first; its action may move views.
    if (window_ && superview_) window_->impl().commitFieldEditing(this);
    // Read only after the commit, whose action may already have taken this view out; then there is
    // nothing left to do.
    View* sup = superview_;
    if (!sup) return nullptr;
    setNeedsDisplay(true);  // the area it leaves must be repainted
    if (window_) window_->impl().keyViewWillLeave(this);
    sup->willRemoveSubview(this);
    // Searched after the hooks, as a change to the sibling list would invalidate an earlier
    // iterator. The hooks must leave this view in the list, since the result is used unchecked.
    auto it = std::find_if(sup->subviews_.begin(), sup->subviews_.end(),
                           [this](const std::unique_ptr<View>& p) { return p.get() == this; });
    // Moved out before the erase, which would otherwise delete the view.
    std::unique_ptr<View> owned = std::move(*it);
    sup->subviews_.erase(it);
    viewWillMoveToWindow(nullptr);
    superview_ = nullptr;
    setWindowRecursive(nullptr);
    viewDidMoveToSuperview();
    return owned;
}

void View::setWindowRecursive(Window* w) {
    // Even with the window unchanged the walk goes down, so descendants that differ are brought in
    // line; this view's own hook does not run again.
    if (window_ == w) {
        forEachSubviewWhileHooksRun(this, [w](View* s) { s->setWindowRecursive(w); });
        return;
    }
    Window* old = window_;
    // The old window drops its references while window_ still points to it.
    if (old) {
        old->impl().forgetView(this);
        old->impl().releaseNativeWidget(this);  // a view out of its window shows no widget
    }
    window_ = w;
    // Subviews go first, so viewDidMoveToWindow runs from the leaves up and finds the subtree
    // already moved.
    forEachSubviewWhileHooksRun(this, [w](View* s) { s->setWindowRecursive(w); });
    viewDidMoveToWindow();
    // Rectangles marked outside a window reached no window, so they are marked again now. The list
    // is copied because marking changes it, and emptied because a rectangle that adds nothing
    // would not be reported.
    if (w && !dirty_.empty()) {
        auto pending = dirty_;
        dirty_.clear();
        for (auto& r : pending) setNeedsDisplayInRect(r);
    }
    if (w && nativeWidget()) w->impl().placeNativeWidgetsOf(this);
}

// A view counts as its own descendant, which setHidden relies on when the hidden view itself has
// the focus. Null answers false.
bool View::isDescendantOf(const View* other) const {
    for (const View* v = this; v; v = v->superview_)
        if (v == other) return true;
    return false;
}

ScrollView* View::enclosingScrollView() const {
    for (View* v = superview_; v; v = v->superview_)
        if (auto* s = dynamic_cast<ScrollView*>(v)) return s;
    return nullptr;
}

void View::frameChanged(const Rect& old) {
    // Subview frames are relative to this view, so a mere move leaves them alone. The new frame
    // must already be stored, as the resizing reads it.
    if (old.size != frame_.size && autoresizesSubviews_) resizeSubviewsWithOldSize(old.size);
    if (window_) {
        window_->impl().placeNativeWidgetsOf(this);
        window_->impl().invalidateTracking();
    }
}

void View::setFrame(const Rect& frame) {
    if (frame == frame_) return;
    // The old area is marked before frame_ changes; the new one is marked below, once the bounds
    // it is clipped to are current.
    if (superview_) superview_->setNeedsDisplayInRect(superview_->convertRectFromView(frame_, superview_));
    Rect old = frame_;
    frame_ = frame;
    // A bounds size chosen by setBounds survives a resize and the scale changes instead: with
    // bounds 50 wide, a frame going from 100 to 200 wide goes from 2x to 4x.
    if (!boundsScaled_) bounds_.size = frame.size;
    setNeedsDisplay(true);
    frameChanged(old);
}

void View::setFrameOrigin(Point p) { setFrame(Rect(p, frame_.size)); }
void View::setFrameSize(Size s) { setFrame(Rect(frame_.origin, s)); }

void View::setBounds(const Rect& bounds) {
    if (bounds == bounds_) return;
    setBoundsWithoutDisplay(bounds);
    setNeedsDisplay(true);
}

// Leaves the repaint to the caller, but native widgets and tracking still follow the new bounds.
void View::setBoundsWithoutDisplay(const Rect& bounds) {
    if (bounds == bounds_) return;
    bounds_ = bounds;
    // Only the size decides this; bounds given the frame's size again follow the frame once more,
    // whatever their origin.
    boundsScaled_ = bounds.size != frame_.size;
    if (window_) {
        window_->impl().placeNativeWidgetsOf(this);
        window_->impl().invalidateTracking();
    }
}
void View::setBoundsOrigin(Point p) { setBounds(Rect(p, bounds_.size)); }
void View::setBoundsSize(Size s) { setBounds(Rect(bounds_.origin, s)); }

// Each sizable subview takes the full change, not a share: when this view grows from 100 to 130
// wide, a width-sizable subview of 40 becomes 70. Origins stay, and mask bits other than the two
// sizable ones have no effect here.
void View::resizeSubviewsWithOldSize(Size oldSize) {
    const double dw = frame_.size.width - oldSize.width, dh = frame_.size.height - oldSize.height;
    // A subview's setFrame may rearrange its siblings.
    forEachSubviewWhileHooksRun(this, [&](View* s) {
        unsigned m = s->autoresizingMask_;
        if (!m) return;
        Rect f = s->frame_;
        if (m & WidthSizable) f.size.width += dw;
        if (m & HeightSizable) {
            f.size.height += dh;
        }
        s->setFrame(f);
    });
}

void View::setHidden(bool hidden) {
    if (hidden_ == hidden) return;
    if (hidden && superview_) superview_->setNeedsDisplayInRect(frame_);
    hidden_ = hidden;
    if (!hidden) setNeedsDisplay(true);
    if (window_) {
        window_->impl().placeNativeWidgetsOf(this);
        // Keys must not go on to something unseen, so a first responder at or below this view is
        // dropped. The dynamic_cast is needed because a first responder need not be a view.
        if (hidden && window_->firstResponder() && dynamic_cast<View*>(window_->firstResponder()) &&
            static_cast<View*>(window_->firstResponder())->isDescendantOf(this))
            window_->makeFirstResponder(nullptr);
    }
}

bool View::isHiddenOrHasHiddenAncestor() const {
    for (const View* v = this; v; v = v->superview_)
        if (v->hidden_) return true;
    return false;
}

// ---- coordinates ------------------------------------------------------------

AffineTransform View::transformToSuperview() const {
    // view -> frame-local (y up, origin at the frame's bottom left)
    const double sx = bounds_.size.width != 0 ? frame_.size.width / bounds_.size.width : 1;
    // An empty bounds side uses scale 1, which avoids a division by zero.
    const double sy = bounds_.size.height != 0 ? frame_.size.height / bounds_.size.height : 1;
    // Maps the bounds origin to the frame's corner. With a frame 100 high and bounds 50 high from
    // y 10, the scale is 2, so y 10 goes to 0 and y 60 to 100.
    AffineTransform t(sx, 0, 0, sy, -bounds_.origin.x * sx, -bounds_.origin.y * sy);
    // Flipped, the same y 10 goes to 100 (the top) and y 60 to 0.
    if (isFlipped()) t = AffineTransform(sx, 0, 0, -sy, -bounds_.origin.x * sx, frame_.size.height + bounds_.origin.y * sy);
    // frame-local -> superview
    const bool superFlipped = superview_ && superview_->isFlipped();
    // In a flipped superview the frame's origin is its top edge: with origin y 20 and height 100,
    // local y 100 lands on 20 and local y 0 on 120.
    AffineTransform place = superFlipped
                                ? AffineTransform(1, 0, 0, -1, frame_.origin.x, frame_.origin.y + frame_.size.height)
                                : AffineTransform(1, 0, 0, 1, frame_.origin.x, frame_.origin.y);
    return draw::concat(t, place);
}

AffineTransform View::transformToWindow() const {
    AffineTransform t = transformToSuperview();
    for (const View* v = superview_; v; v = v->superview_) t = draw::concat(t, v->transformToSuperview());
    return t;
}

// The transform from a view up to one of its ancestors (null: the window).
static AffineTransform transformUpTo(const View* view, const View* ancestor) {
    // Stays the identity when view is null or is the ancestor itself, which is why a null view in
    // the conversions means window coordinates.
    AffineTransform t;
    for (const View* v = view; v && v != ancestor; v = v->superview()) t = draw::concat(t, v->transformToSuperview());
    return t;
}

static AffineTransform fromTo(const View* from, const View* to) {
    // Both sides only up to their nearest common ancestor: what lies above
    // it cancels out.
    const View* common = nullptr;
    if (from && to)
        for (const View* a = from; a && !common; a = a->superview())
            for (const View* b = to; b; b = b->superview())
                if (a == b) {
                    // The outer loop climbs from the start view, so the first match is the nearest
                    // common ancestor. Without one, both sides go up to their roots.
                    common = a;
                    break;
                }
    AffineTransform a = transformUpTo(from, common);
    AffineTransform b = transformUpTo(to, common);
    // A view scaled to nothing has no inverse; the result then stays in the common ancestor's
    // coordinates.
    auto inv = b.inverted();
    return draw::concat(a, inv ? *inv : AffineTransform());
}

Point View::convertPointFromView(Point p, const View* view) const { return fromTo(view, this).transformPoint(p); }
Point View::convertPointToView(Point p, const View* view) const { return fromTo(this, view).transformPoint(p); }
Rect View::convertRectFromView(const Rect& r, const View* view) const { return fromTo(view, this).transformRect(r); }
Rect View::convertRectToView(const Rect& r, const View* view) const { return fromTo(this, view).transformRect(r); }
Size View::convertSizeFromView(Size s, const View* view) const {
    Size r = fromTo(view, this).transformSize(s);
    // A flip between the two views turns a height of 20 into -20; sizes are answered without sign.
    return {std::fabs(r.width), std::fabs(r.height)};
}
Size View::convertSizeToView(Size s, const View* view) const {
    Size r = fromTo(this, view).transformSize(s);
    return {std::fabs(r.width), std::fabs(r.height)};
}

Rect View::visibleRect() const {
    if (isHiddenOrHasHiddenAncestor()) return {};
    // Intersect the bounds of every ancestor (each in window space), then map
    // back. The chain's window transforms are made once, from the top down.
    AffineTransform chain[32];
    const View* views[32];
    std::size_t n = 0;
    // views[0] is this view and views[n-1] the root. A full array may mean the chain was cut
    // short, so 32 or more levels take the slower path.
    for (const View* v = this; v && n < 32; v = v->superview_) views[n++] = v;
    if (n == 32) {
        // Deeper than any real window: the plain way.
        Rect vis = transformToWindow().transformRect(bounds_);
        for (const View* v = superview_; v; v = v->superview_)
            vis = draw::intersectionRect(vis, v->transformToWindow().transformRect(v->bounds_));
        if (vis.isEmpty()) return {};
        auto inv = transformToWindow().inverted();
        if (!inv) return {};
        return draw::intersectionRect(inv->transformRect(vis), bounds_);
    }
    // Goes from the root down, so chain[i + 1] is ready when chain[i] needs it.
    for (std::size_t i = n; i-- > 0;)
        chain[i] = i + 1 < n ? draw::concat(views[i]->transformToSuperview(), chain[i + 1]) : views[i]->transformToSuperview();
    Rect vis = chain[0].transformRect(bounds_);
    for (std::size_t i = 1; i < n; ++i) vis = draw::intersectionRect(vis, chain[i].transformRect(views[i]->bounds_));
    if (vis.isEmpty()) return {};
    auto inv = chain[0].inverted();
    if (!inv) return {};
    return draw::intersectionRect(inv->transformRect(vis), bounds_);
}

namespace {
// The enclosing clip view's bounds origin that shows r (view's coordinates),
// unconstrained; none without a clip view.
std::optional<std::pair<ClipView*, Point>> originShowing(const View& view, View* superview, const Rect& r) {
    for (View* v = superview; v; v = v->superview())
        if (auto* clip = dynamic_cast<ClipView*>(v)) {
            Rect inClip = clip->convertRectFromView(r, &view);
            Rect b = clip->bounds();
            Point o = b.origin;
            // The far edge is handled first and the near edge last, so the near edge wins when r
            // does not fit. With a clip showing 0 to 100, r from 130 to 150 gives 50; r from 50 to
            // 200 gives 100, then 50.
            if (inClip.maxX() > b.maxX()) o.x += inClip.maxX() - b.maxX();
            if (inClip.minX() < o.x) o.x = inClip.minX();
            if (inClip.maxY() > o.y + b.size.height) o.y += inClip.maxY() - (o.y + b.size.height);
            if (inClip.minY() < o.y) o.y = inClip.minY();
            return std::make_pair(clip, o);
        }
    return std::nullopt;
}
}  // namespace

// Answers false without an enclosing clip view or when r already shows. The comparison comes
// before constraining, so true means a scroll was requested, not how far it went.
bool View::scrollRectToVisible(const Rect& r) {
    const auto shows = originShowing(*this, superview_, r);
    if (!shows || shows->second == shows->first->bounds().origin) return false;
    shows->first->scrollToPoint(shows->first->constrainBoundsOrigin(shows->second));
    return true;
}

Point View::scrollForRectToVisible(const Rect& r) const {
    const auto shows = originShowing(*this, superview_, r);
    if (!shows || shows->second == shows->first->bounds().origin) return {0, 0};
    ClipView* clip = shows->first;
    const Rect b = clip->bounds();
    // Foretells scrollRectToVisible without scrolling: the clip's bounds are converted at both
    // origins and subtracted, giving the shift in this view's units. At 2x, a clip move of 50
    // answers 25.
    const Rect now = convertRectFromView(b, clip);
    const Rect then = convertRectFromView({clip->constrainBoundsOrigin(shows->second), b.size}, clip);
    return {then.origin.x - now.origin.x, then.origin.y - now.origin.y};
}

void View::scrollPoint(Point p) {
    for (View* v = superview_; v; v = v->superview_)
        if (auto* clip = dynamic_cast<ClipView*>(v)) {
            // Brings p to the clip's bounds origin as far as the constraint allows; only the
            // nearest clip view scrolls.
            clip->scrollToPoint(clip->constrainBoundsOrigin(clip->convertPointFromView(p, this)));
            return;
        }
}

View* View::hitTest(Point pointInSuperview) {
    if (hidden_) return nullptr;
    auto inv = transformToSuperview().inverted();
    if (!inv) return nullptr;
    Point p = inv->transformPoint(pointInSuperview);
    // A subview reaching outside these bounds cannot be hit there, as the search ends here.
    if (!mouseInRect(p, bounds_)) return nullptr;
    // Goes backwards so that of overlapping subviews the last in the list wins; the view itself
    // answers only when none does.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it)
        if (View* hit = (*it)->hitTest(p)) return hit;
    return this;
}

bool View::mouseInRect(Point p, const Rect& r) const { return draw::mouseInRect(p, r, isFlipped()); }

// ---- drawing ------------------------------------------------------------------

void View::drawRect(const Rect&, draw::Context&) {}

void View::setNeedsDisplay(bool flag) {
    if (!flag) {
        // Drops only this view's own marks; subviews keep theirs.
        dirty_.clear();
        return;
    }
    setNeedsDisplayInRect(bounds_);
}

void View::setNeedsDisplayInRect(const Rect& r) {
    countMark(this);
    Rect rr = draw::intersectionRect(r, bounds_);
    if (!addDirtyRect(dirty_, rr, dirtyLimit_)) return;  // adds nothing
    if (window_) window_->impl().viewBecameDirty(this);
}

void View::setNeedsDisplayInRects(const std::vector<Rect>& rects) {
    countMark(this);
    bool added = false;
    // The call stands left of the || on purpose: the other way round, the first success would skip
    // the remaining rectangles. The window is told once for the whole list.
    for (const Rect& r : rects) added = addDirtyRect(dirty_, draw::intersectionRect(r, bounds_), dirtyLimit_) || added;
    if (added && window_) window_->impl().viewBecameDirty(this);
}

const std::vector<Rect>& View::rectsBeingDrawn() const { return beingDrawn_; }

bool View::needsToDrawRect(const Rect& r) const {
    // Outside a drawing pass there is no list to test against, so nothing is ruled out.
    if (!drawing_) return true;
    for (const Rect& d : beingDrawn_)
        if (draw::intersectsRect(d, r)) return true;
    return false;
}

void View::setDrawsInOverlay(bool on) {
    if (drawsInOverlay_ == on) return;
    // The view leaves one plane and joins the other: both repaint where it is.
    if (superview_) superview_->setNeedsDisplayInRect(superview_->convertRectFromView(frame_, superview_));
    drawsInOverlay_ = on;
    setNeedsDisplay(true);
}

bool View::isInOverlayPlane() const {
    for (const View* v = this; v; v = v->superview_)
        if (v->drawsInOverlay_) return true;
    return false;
}

void View::displayIfNeeded() {
    if (window_) window_->displayIfNeeded();
}

// ---- responder ----------------------------------------------------------------

Responder* View::nextResponder() const {
    // A responder set explicitly goes before the superview; the window comes last, for a view
    // without a superview.
    if (Responder* r = Responder::nextResponder()) return r;
    if (superview_) return superview_;
    return window_;
}

Menu* View::menuForEvent(const Event&) { return menu_.get(); }

void View::rightMouseDown(const Event& e) {
    if (Menu* m = menuForEvent(e)) {
        Menu::popUpContextMenu(*m, e, this);
        return;
    }
    Responder::rightMouseDown(e);
}

// ---- tracking, cursors, tool tips -------------------------------------------------

long View::addTrackingArea(TrackingArea area) {
    area.number = nextTrackingNumber_++;
    // An area without an owner reports to this view.
    if (!area.owner) area.owner = this;
    trackingAreas_.push_back(area);
    if (window_) window_->impl().invalidateTracking();
    return area.number;
}

void View::removeTrackingArea(long number) {
    trackingAreas_.erase(std::remove_if(trackingAreas_.begin(), trackingAreas_.end(),
                                        [&](const TrackingArea& a) { return a.number == number; }),
                         trackingAreas_.end());
    if (window_) window_->impl().invalidateTracking();
}

void View::addCursorRect(const Rect& r, Cursor cursor) { cursorRects_.emplace_back(r, cursor); }
void View::discardCursorRects() { cursorRects_.clear(); }

long View::addToolTipRect(const Rect& r, std::string tip) {
    long n = nextToolTip_++;
    toolTipRects_.push_back({n, {r, std::move(tip)}});
    return n;
}
void View::removeAllToolTips() {
    toolTipRects_.clear();
    toolTip_.clear();
}
// Looks at the newest rectangle first, so later ones win where they overlap; the view's general
// tip is the fallback.
std::string View::toolTipAtPoint(Point p) const {
    for (auto it = toolTipRects_.rbegin(); it != toolTipRects_.rend(); ++it)
        if (mouseInRect(p, it->second.first)) return it->second.second;
    return toolTip_;
}

// ---- layers --------------------------------------------------------------------

void View::setWantsLayer(bool on) {
    if (on && !layer_) {
        layer_ = std::make_shared<Layer>();
        layer_->setBounds(bounds_);
        layer_->attachToView(this);
    } else if (!on && layer_) {
        // The layer is shared and may outlive this reference, so its link to the view is cut
        // first.
        layer_->attachToView(nullptr);
        layer_.reset();
        setNeedsDisplay(true);
    }
}

// Unlike setWantsLayer, this leaves the layer's bounds as they were given; null removes the layer.
void View::setLayer(std::shared_ptr<Layer> layer) {
    if (layer_) layer_->attachToView(nullptr);
    layer_ = std::move(layer);
    if (layer_) layer_->attachToView(this);
    setNeedsDisplay(true);
}

// ---- drag destination ---------------------------------------------------------------

void View::registerForDraggedTypes(std::vector<std::string> types) { draggedTypes_ = std::move(types); }
void View::unregisterDraggedTypes() { draggedTypes_.clear(); }
DragOperation View::draggingEntered(DraggingInfo&) { return DragOperationNone; }
// Repeats the answer of draggingEntered, so a subclass that overrides only that one keeps its
// operation during the drag.
DragOperation View::draggingUpdated(DraggingInfo& info) { return draggingEntered(info); }
void View::draggingExited(DraggingInfo*) {}
bool View::prepareForDragOperation(DraggingInfo&) { return true; }
bool View::performDragOperation(DraggingInfo&) { return false; }
void View::concludeDragOperation(DraggingInfo*) {}

void View::nativeWidgetPlaced(int, int, int, int) {}

}  // namespace kit
