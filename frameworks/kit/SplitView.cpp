/*
 * Arranges child views in a row or a column with dividers between them. Settings for each view
 * live in panes_, while current thicknesses are read from the frames; layout changes build a
 * vector of thicknesses, often balanced by distribute, and hand it to apply, which sets the frames
 * and tells the delegate and observers. Dragging a divider goes through mouseDown and setPosition
 * to the same apply. SplitViewItem keeps the settings of one view controller's pane and pushes
 * them down with sync, while SplitViewController, as delegate, copies the collapsed state back
 * after each layout.
 */
#include "kit/SplitView.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "draw/Context.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Window.h"

namespace kit {

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
// Thickness differences below this count as rounding noise, so distribute does not spend rounds on
// them.
constexpr double kEps = 1e-9;
constexpr double kGrab = 2;  // extra grab width on each side of a thin divider
}  // namespace

SplitView::SplitView(const draw::Rect& frame) : View(frame) {}

void SplitView::setVertical(bool on) {
    if (vertical_ == on) return;
    vertical_ = on;
    // Thicknesses are now read along the other axis. Two stacked panes 600 wide both read as 600,
    // so with a thin divider each becomes 299.5 wide.
    adjustSubviews();
}
void SplitView::setDividerStyle(SplitViewDividerStyle s) {
    style_ = s;
    adjustSubviews();
}
double SplitView::dividerThickness() const {
    switch (style_) {
    case SplitViewDividerStyle::Thick: return 9;
    case SplitViewDividerStyle::PaneSplitter: return 10;
    case SplitViewDividerStyle::Thin: break;
    }
    return 1;
}

// Creates a default record when the view has none; findPane is the lookup for const code and
// leaves panes_ unchanged.
SplitView::Pane& SplitView::pane(const View* v) { return panes_[v]; }
const SplitView::Pane* SplitView::findPane(const View* v) const {
    auto it = panes_.find(v);
    return it == panes_.end() ? nullptr : &it->second;
}

double SplitView::length() const { return vertical_ ? bounds().size.width : bounds().size.height; }
double SplitView::minOf(std::size_t i) const {
    const Pane* p = findPane(paneAt(i));
    return p ? std::max(0.0, p->min) : 0;
}
double SplitView::maxOf(std::size_t i) const {
    const Pane* p = findPane(paneAt(i));
    // A negative maximum means no limit. The minimum wins over a smaller maximum (100 and 50 give
    // 100), which keeps the range valid for std::clamp.
    return p && p->max >= 0 ? std::max(p->max, minOf(i)) : kInf;
}
bool SplitView::collapsible(std::size_t i) const {
    View* v = paneAt(i);
    const Pane* p = findPane(v);
    if (p && p->canCollapse) return true;
    // Either source is enough: the pane's own flag or the delegate's consent.
    return delegate_ && v && delegate_->splitViewCanCollapseSubview(const_cast<SplitView&>(*this), v);
}

long SplitView::indexOfPane(const View* v) const {
    for (std::size_t i = 0; i < paneCount(); ++i)
        if (paneAt(i) == v) return long(i);
    return -1;
}

double SplitView::thicknessOfPane(std::size_t i) const {
    View* v = paneAt(i);
    if (!v) return 0;
    const Pane* p = findPane(v);
    // A collapsed pane counts as 0 whatever its frame says, so its former size must be kept in
    // expandedThickness.
    if (p && p->collapsed) return 0;
    return vertical_ ? v->frame().size.width : v->frame().size.height;
}

std::vector<double> SplitView::thicknesses() const {
    std::vector<double> t(paneCount());
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = thicknessOfPane(i);
    return t;
}

// The single place where pane frames are set. t needs one entry per pane in pane order;
// movedDivider goes into the notifications when it is not negative. The collapsed flags must be up
// to date beforehand, because a collapsed pane gets thickness 0 and is hidden whatever t holds.
void SplitView::apply(const std::vector<double>& t, long movedDivider) {
    auto& nc = fnd::NotificationCenter::defaultCenter();
    fnd::Value info;
    if (movedDivider >= 0) info.set("SplitViewDividerIndex", fnd::Value(movedDivider));
    nc.post(SplitViewWillResizeSubviewsNotification, this, info);
    const draw::Rect& b = bounds();
    double pos = vertical_ ? b.minX() : b.minY();
    for (std::size_t i = 0; i < paneCount(); ++i) {
        View* v = paneAt(i);
        bool collapsed = pane(v).collapsed;
        double th = collapsed ? 0 : std::max(0.0, t[i]);
        v->setHidden(collapsed);
        if (vertical_) v->setFrame(draw::Rect(pos, b.minY(), th, b.size.height));
        else v->setFrame(draw::Rect(b.minX(), pos, b.size.width, th));
        // The divider's room is added after a collapsed pane too, which is why callers subtract
        // paneCount() - 1 dividers from the length.
        pos += th + dividerThickness();
    }
    setNeedsDisplay(true);
    // The resize cursor areas follow the dividers, so they have to be rebuilt once the panes have
    // moved.
    if (window()) window()->invalidateCursorRectsForView(this);
    // The delegate runs before the final notification, so with SplitViewController observers
    // already find the items' collapsed state updated.
    if (delegate_) delegate_->splitViewDidResizeSubviews(*this);
    nc.post(SplitViewDidResizeSubviewsNotification, this, info);
}

// Hands delta to the panes, lowest holding priority first, within their limits.
void SplitView::distribute(std::vector<double>& t, double delta, long keep) const {
    // Each round offers equal shares to the lowest-priority panes that can still move, and what
    // their limits refuse goes to the next round. With 100 to give and two equal panes of 200, the
    // first limited to 220, round one makes 220 and 250, and round two adds the remaining 30 to
    // the second, giving 280. The cap of 64 rounds guarantees an end.
    for (int round = 0; round < 64 && std::abs(delta) > kEps; ++round) {
        std::vector<std::size_t> movable;
        for (std::size_t i = 0; i < t.size(); ++i) {
            const Pane* p = findPane(paneAt(i));
            if ((p && p->collapsed) || long(i) == keep) continue;
            // A pane at its maximum can still shrink and one at its minimum can still grow, so the
            // sign of delta decides which limit counts.
            if (delta > 0 ? t[i] < maxOf(i) - kEps : t[i] > minOf(i) + kEps) movable.push_back(i);
        }
        if (movable.empty() && keep >= 0) {
            keep = -1;  // only the kept pane can still take it
            continue;
        }
        bool ignoreLimits = movable.empty();
        if (ignoreLimits) {
            // Every pane is at its limit: the panes of lowest priority still
            // follow (panes overflow rather than leave a gap).
            for (std::size_t i = 0; i < t.size(); ++i) {
                const Pane* p = findPane(paneAt(i));
                if (!(p && p->collapsed) && (delta > 0 || t[i] > kEps)) movable.push_back(i);
            }
            // With only collapsed panes, or only panes already at zero when shrinking, the rest of
            // delta is left unassigned.
            if (movable.empty()) return;
        }
        float lowest = std::numeric_limits<float>::max();
        for (auto i : movable) lowest = std::min(lowest, holdingPriorityForSubviewAtIndex(i));
        std::vector<std::size_t> group;
        for (auto i : movable)
            if (holdingPriorityForSubviewAtIndex(i) == lowest) group.push_back(i);
        double share = delta / double(group.size());
        for (auto i : group) {
            double target = t[i] + share;
            if (!ignoreLimits) target = std::clamp(target, minOf(i), maxOf(i));
            // With the limits ignored, a large negative share could otherwise make the thickness
            // negative.
            target = std::max(0.0, target);
            // Only the change really made is subtracted, which carries the refused part over; this
            // works for either sign of delta.
            delta -= target - t[i];
            t[i] = target;
        }
    }
}

// Takes ownership of the view and returns it as a raw pointer, or null when given none. An index
// past the end appends, and a negative thickness asks for the view's own size along the axis.
View* SplitView::insertPane(std::unique_ptr<View> view, std::size_t index, double thickness) {
    if (!view) return nullptr;
    std::size_t n = paneCount();
    index = std::min(index, n);
    double own = vertical_ ? view->frame().size.width : view->frame().size.height;
    // A view without a size gets an equal share: a length of 602 with two panes and thin dividers
    // gives (602 - 2) / 3 = 200.
    if (thickness < 0) thickness = own > 0 ? own : std::max(0.0, length() - dividerThickness() * double(n)) / double(n + 1);
    // Measured before the view is added, so t has n entries and the insertion at index below
    // brings it in line with the panes.
    std::vector<double> t = thicknesses();
    // Subviews are appended; move the new one into place.
    View* v = addSubview(std::move(view));
    pane(v);
    if (index < n) {
        // Re-add the panes after index so that the order is kept (with their settings).
        std::vector<std::pair<std::unique_ptr<View>, Pane>> later;
        for (std::size_t k = index; k < n; ++k) {
            // The position stays at index because each removal moves the next pane down. Putting X
            // at 1 in A B C goes from A B C X to A X, then to A X B C.
            View* raw = paneAt(index);
            // A copy is needed, as willRemoveSubview erases the record when the view leaves.
            Pane saved = findPane(raw) ? *findPane(raw) : Pane{};
            later.emplace_back(raw->removeFromSuperview(), saved);
        }
        for (auto& [l, saved] : later) {
            View* raw = addSubview(std::move(l));
            panes_[raw] = saved;
        }
    }
    t.insert(t.begin() + long(index), thickness);
    double avail = length() - dividerThickness() * double(std::max<std::size_t>(1, paneCount()) - 1);
    // The other panes make room for the new one first.
    distribute(t, avail - std::accumulate(t.begin(), t.end(), 0.0), long(index));
    apply(t);
    return v;
}

View* SplitView::addPane(std::unique_ptr<View> view, double thickness) {
    return insertPane(std::move(view), paneCount(), thickness);
}

std::unique_ptr<View> SplitView::removePane(View* view) {
    if (indexOfPane(view) < 0) return nullptr;
    auto out = view->removeFromSuperview();
    // apply hides collapsed panes, so the view is shown again before the caller gets it back.
    out->setHidden(false);
    adjustSubviews();
    return out;
}

// Records are keyed by address; one that outlived its view could be picked up by a later view at
// the same address.
void SplitView::willRemoveSubview(View* v) { panes_.erase(v); }

void SplitView::setMinimumThickness(View* p, double t) {
    pane(p).min = std::max(0.0, t);
    // The size has not changed; this call is made to bring the panes back within their limits.
    resizeSubviewsWithOldSize(frame().size);
}
double SplitView::minimumThickness(const View* p) const {
    const Pane* x = findPane(p);
    return x ? x->min : 0;
}
void SplitView::setMaximumThickness(View* p, double t) {
    pane(p).max = t;
    resizeSubviewsWithOldSize(frame().size);
}
double SplitView::maximumThickness(const View* p) const {
    const Pane* x = findPane(p);
    return x ? x->max : -1;
}
void SplitView::setHoldingPriorityForSubviewAtIndex(float priority, std::size_t index) {
    // Nothing is laid out here: the priority counts the next time distribute runs. An index
    // without a pane is ignored.
    if (View* v = paneAt(index)) pane(v).holding = priority;
}
float SplitView::holdingPriorityForSubviewAtIndex(std::size_t index) const {
    const Pane* p = findPane(paneAt(index));
    return p ? p->holding : LayoutPriority::DefaultLow;
}
void SplitView::setCanCollapse(View* p, bool on) { pane(p).canCollapse = on; }
bool SplitView::canCollapse(View* p) const {
    long i = indexOfPane(p);
    return i >= 0 && collapsible(std::size_t(i));
}

bool SplitView::isSubviewCollapsed(const View* p) const {
    const Pane* x = findPane(p);
    return x && x->collapsed;
}

// Collapsing gives the pane's whole thickness to the neighbour, and expanding takes the remembered
// thickness back as far as the neighbour's minimum allows. Panes of 200 and 400 become 0 and 600,
// then 200 and 400 again. A view that is not a pane, or is already in the wanted state, changes
// nothing.
void SplitView::setCollapsed(View* v, bool collapsed) {
    long i = indexOfPane(v);
    if (i < 0) return;
    Pane& p = pane(v);
    if (p.collapsed == collapsed) return;
    std::vector<double> t = thicknesses();
    std::size_t n = t.size();
    // The neighbour that gives or takes the room: the next pane, else the previous.
    std::size_t other = std::size_t(i) + 1 < n ? std::size_t(i) + 1 : (i > 0 ? std::size_t(i) - 1 : std::size_t(i));
    if (collapsed) {
        p.expandedThickness = t[std::size_t(i)];
        if (other != std::size_t(i)) t[other] += t[std::size_t(i)];
        t[std::size_t(i)] = 0;
        p.collapsed = true;
    } else {
        // Cleared before distribute and apply, which both treat a flagged pane as having no
        // thickness.
        p.collapsed = false;
        // A pane with no remembered thickness opens at an equal share of the length or at its
        // minimum, whichever is larger, and within its maximum.
        double want = std::clamp(p.expandedThickness > 0 ? p.expandedThickness : std::max(minOf(std::size_t(i)), length() / double(n)),
                                 minOf(std::size_t(i)), maxOf(std::size_t(i)));
        t[std::size_t(i)] = want;
        if (other != std::size_t(i)) {
            double room = std::max(0.0, t[other] - minOf(other));
            double taken = std::min(room, want);
            t[other] -= taken;
            // If the neighbour is at 600 with a minimum of 500 and 200 is wanted, only 100 is
            // taken and the pane opens at 100. A higher minimum of its own wins, and distribute
            // then settles the excess.
            t[std::size_t(i)] = std::max(taken, minOf(std::size_t(i)));
            double avail = length() - dividerThickness() * double(n - 1);
            distribute(t, avail - std::accumulate(t.begin(), t.end(), 0.0));
        }
    }
    apply(t);
}

// Gives the leading edge of the divider: thin dividers after panes of 100 and 200 stand at 100 and
// 301. For the last pane's index the result is that pane's far edge, which the callers below use
// as the end of pane i + 1.
double SplitView::positionOfDividerAtIndex(long index) const {
    double pos = vertical_ ? bounds().minX() : bounds().minY();
    for (long k = 0; k <= index && k < long(paneCount()); ++k) {
        pos += thicknessOfPane(std::size_t(k));
        if (k < index) pos += dividerThickness();
    }
    return pos;
}

double SplitView::minPossiblePositionOfDividerAtIndex(long i) const {
    if (i < 0 || i + 1 >= long(paneCount())) return 0;
    double start = positionOfDividerAtIndex(i) - thicknessOfPane(std::size_t(i));
    double endNext = positionOfDividerAtIndex(i + 1);
    // Two limits push the divider forward: the minimum of the pane before it and the maximum of
    // the pane after it. With start 0, end 601, a thin divider, a minimum of 100 and a next
    // maximum of 450, the result is max(100, 150) = 150.
    double lo = std::max(start + minOf(std::size_t(i)), endNext - dividerThickness() - maxOf(std::size_t(i) + 1));
    if (delegate_) lo = delegate_->splitViewConstrainMinCoordinate(const_cast<SplitView&>(*this), lo, i);
    return lo;
}

double SplitView::maxPossiblePositionOfDividerAtIndex(long i) const {
    if (i < 0 || i + 1 >= long(paneCount())) return 0;
    double start = positionOfDividerAtIndex(i) - thicknessOfPane(std::size_t(i));
    double endNext = positionOfDividerAtIndex(i + 1);
    // The mirror case: with the same end of 601 and a next minimum of 200, the divider may go no
    // further than 400, or less if the pane before it has a smaller maximum.
    double hi = std::min(start + maxOf(std::size_t(i)), endNext - dividerThickness() - minOf(std::size_t(i) + 1));
    if (delegate_) hi = delegate_->splitViewConstrainMaxCoordinate(const_cast<SplitView&>(*this), hi, i);
    return hi;
}

// Moves one divider by trading room between the two panes beside it; the other panes keep their
// thickness. The delegate may alter the position first, then the limits and collapsing are
// applied. An index without a pane on both sides is ignored.
void SplitView::setPosition(double position, long i) {
    if (i < 0 || i + 1 >= long(paneCount())) return;
    const std::size_t a = std::size_t(i), b = a + 1;
    const double div = dividerThickness();
    double start = positionOfDividerAtIndex(i) - thicknessOfPane(a);
    double endNext = positionOfDividerAtIndex(i + 1);
    double lo = minPossiblePositionOfDividerAtIndex(i), hi = maxPossiblePositionOfDividerAtIndex(i);
    if (delegate_) position = delegate_->splitViewConstrainSplitPosition(*this, position, i);
    Pane& pa = pane(paneAt(a));
    Pane& pb = pane(paneAt(b));
    bool collapseA = false, collapseB = false;
    if (position < lo) {
        // Past the halfway point between the pane's start and its lower limit it collapses,
        // otherwise the divider stops at the limit: with start 0 and limit 100, 40 collapses the
        // pane and 60 gives 100.
        if (collapsible(a) && position < (start + lo) / 2) collapseA = true;
        else position = lo;
    } else if (position > hi) {
        // The same rule at the far side: with an upper limit of 400 and the last possible position
        // at 600, anything beyond 500 collapses the second pane.
        if (collapsible(b) && position > (hi + endNext - div) / 2) collapseB = true;
        else position = hi;
    }
    if (collapseA) position = start;
    if (collapseB) position = endNext - div;
    // The delegate can move the limits anywhere, so this last clamp keeps both thicknesses from
    // going negative.
    position = std::clamp(position, start, std::max(start, endNext - div));
    std::vector<double> t = thicknesses();
    // The size is remembered only on the change to collapsed; during a longer drag t[a] is already
    // 0 and would overwrite it.
    if (collapseA && !pa.collapsed) pa.expandedThickness = t[a];
    if (collapseB && !pb.collapsed) pb.expandedThickness = t[b];
    // Both flags are assigned on each call, so dragging the divider back out opens a collapsed
    // pane again.
    pa.collapsed = collapseA;
    pb.collapsed = collapseB;
    t[a] = position - start;
    t[b] = endNext - div - position;
    apply(t, i);
}

draw::Rect SplitView::dividerRect(long index) const {
    if (index < 0 || index + 1 >= long(paneCount())) return {};
    double pos = positionOfDividerAtIndex(index);
    const draw::Rect& b = bounds();
    if (vertical_) return draw::Rect(pos, b.minY(), dividerThickness(), b.size.height);
    return draw::Rect(b.minX(), pos, b.size.width, dividerThickness());
}

long SplitView::dividerIndexAtPoint(draw::Point p) const {
    double grab = style_ == SplitViewDividerStyle::Thin ? kGrab : 0;
    for (long i = 0; i + 1 < long(paneCount()); ++i) {
        // A negative inset widens the area, so a thin divider of 1 can be grabbed over a width of
        // 5.
        draw::Rect r = vertical_ ? draw::insetRect(dividerRect(i), -grab, 0) : draw::insetRect(dividerRect(i), 0, -grab);
        if (draw::mouseInRect(p, r, true)) return i;
    }
    return -1;
}

View* SplitView::hitTest(draw::Point pointInSuperview) {
    if (isHidden()) return nullptr;
    draw::Point p = superview() ? convertPointFromView(pointInSuperview, superview()) : convertPointFromView(pointInSuperview, nullptr);
    // Dividers are tested before the subviews because the widened grab area overlaps the panes
    // beside it, which would otherwise take the press.
    if (draw::mouseInRect(p, bounds(), true) && dividerIndexAtPoint(p) >= 0) return this;
    return View::hitTest(pointInSuperview);
}

void SplitView::resizeSubviewsWithOldSize(draw::Size oldSize) {
    if (paneCount() == 0) return;
    // A delegate that answers true has done the layout itself, so apply is skipped and only the
    // final notification is posted.
    if (delegate_ && delegate_->splitViewResizeSubviewsWithOldSize(*this, oldSize)) {
        fnd::NotificationCenter::defaultCenter().post(SplitViewDidResizeSubviewsNotification, this);
        return;
    }
    std::vector<double> t = thicknesses();
    // Panes outside their limits (limits changed) come back within them first.
    for (std::size_t i = 0; i < t.size(); ++i)
        if (!isSubviewCollapsed(paneAt(i))) t[i] = std::clamp(t[i], minOf(i), maxOf(i));
    // The difference between the room available and the room used goes through distribute, so
    // panes with a low holding priority absorb a resize before the others.
    double avail = length() - dividerThickness() * double(paneCount() - 1);
    distribute(t, avail - std::accumulate(t.begin(), t.end(), 0.0));
    apply(t);
}

// Scales the open panes in proportion to fill the length: 100 and 300 with room for 800 become 200
// and 600. Unlike resizeSubviewsWithOldSize, it uses neither limits nor holding priorities.
void SplitView::adjustSubviews() {
    if (paneCount() == 0) return;
    std::vector<double> t = thicknesses();
    double avail = std::max(0.0, length() - dividerThickness() * double(paneCount() - 1));
    double sum = std::accumulate(t.begin(), t.end(), 0.0);
    std::size_t open = 0;
    for (std::size_t i = 0; i < t.size(); ++i)
        if (!isSubviewCollapsed(paneAt(i))) ++open;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (isSubviewCollapsed(paneAt(i))) continue;
        // When the open panes have no thickness at all there is no proportion to keep, so they
        // share the room equally.
        t[i] = sum > kEps ? t[i] * avail / sum : avail / double(std::max<std::size_t>(1, open));
    }
    apply(t);
}

void SplitView::drawRect(const draw::Rect&, draw::Context& ctx) {
    cairo_t* cr = ctx.cairo();
    cairo_set_source_rgb(cr, 0.82, 0.82, 0.82);
    for (long i = 0; i + 1 < long(paneCount()); ++i) {
        draw::Rect r = dividerRect(i);
        cairo_rectangle(cr, r.minX(), r.minY(), r.size.width, r.size.height);
    }
    cairo_fill(cr);
}

void SplitView::resetCursorRects() {
    for (long i = 0; i + 1 < long(paneCount()); ++i) {
        draw::Rect r = vertical_ ? draw::insetRect(dividerRect(i), -kGrab, 0) : draw::insetRect(dividerRect(i), 0, -kGrab);
        addCursorRect(r, vertical_ ? Cursor::resizeLeftRight() : Cursor::resizeUpDown());
    }
}

void SplitView::mouseDown(const Event& down) {
    draw::Point p = convertPointFromView(down.locationInWindow, nullptr);
    long i = dividerIndexAtPoint(p);
    if (i < 0) return;
    auto along = [this](draw::Point q) { return vertical_ ? q.x : q.y; };
    // Keeps the grabbed spot of the divider under the pointer: pressed at 202 on a divider at 200,
    // a move to 250 puts it at 248.
    const double grabOffset = along(p) - positionOfDividerAtIndex(i);
    Application& app = Application::shared();
    // Runs its own event loop until the button is released, so mouseDown returns only when the
    // drag is over. The release moves the divider too, before the loop ends.
    for (;;) {
        auto e = app.nextEventMatchingMask(EventMasks::LeftMouseDragged | EventMasks::LeftMouseUp, std::nullopt,
                                           fnd::EventTrackingRunLoopMode, true);
        if (!e) break;
        setPosition(along(convertPointFromView(e->locationInWindow, nullptr)) - grabOffset, i);
        if (e->type == EventType::LeftMouseUp) break;
    }
}

// ---- split view items ----------------------------------------------------------------------

SplitViewItem::SplitViewItem(std::shared_ptr<ViewController> viewController) : controller_(std::move(viewController)) {}

void SplitViewItem::sync() {
    // Before the item is inserted there is no pane to set, so the setters just store their values;
    // insertSplitViewItem calls sync once the pane exists.
    if (!owner_) return;
    SplitView* sv = owner_->splitView();
    View* v = view();
    sv->setCanCollapse(v, canCollapse_);
    sv->setHoldingPriorityForSubviewAtIndex(holding_, std::size_t(std::max(0L, sv->indexOfPane(v))));
    sv->setMinimumThickness(v, min_ < 0 ? 0 : min_);
    sv->setMaximumThickness(v, max_);
    sv->setCollapsed(v, collapsed_);
}

void SplitViewItem::setCanCollapse(bool on) {
    canCollapse_ = on;
    sync();
}
bool SplitViewItem::isCollapsed() const {
    // The split view is asked once there is one, because dragging a divider can collapse a pane
    // without going through the item.
    if (owner_) return const_cast<SplitViewController*>(owner_)->splitView()->isSubviewCollapsed(view());
    return collapsed_;
}
void SplitViewItem::setCollapsed(bool on) {
    // Only a collapsible item collapses.
    collapsed_ = on && canCollapse_;
    if (owner_) owner_->splitView()->setCollapsed(view(), collapsed_);
}
void SplitViewItem::setHoldingPriority(float p) {
    holding_ = p;
    sync();
}
void SplitViewItem::setMinimumThickness(double t) {
    min_ = t;
    sync();
}
void SplitViewItem::setMaximumThickness(double t) {
    max_ = t;
    sync();
}

SplitViewController::SplitViewController() = default;
SplitViewController::~SplitViewController() {
    // Items are shared and may outlive the controller; clearing owner_ keeps their setters from
    // reaching a destroyed object.
    for (auto& item : items_) item->owner_ = nullptr;
}

std::unique_ptr<View> SplitViewController::loadView() {
    auto sv = std::make_unique<SplitView>(draw::Rect(0, 0, 600, 400));
    sv->setDelegate(this);
    sv->setAutoresizingMask(View::WidthSizable | View::HeightSizable);
    return sv;
}

// The cast relies on loadView having made the view, so a subclass that replaces loadView must
// still supply a SplitView.
SplitView* SplitViewController::splitView() { return static_cast<SplitView*>(view()); }

void SplitViewController::addSplitViewItem(std::shared_ptr<SplitViewItem> item) {
    insertSplitViewItem(std::move(item), items_.size());
}

void SplitViewController::insertSplitViewItem(std::shared_ptr<SplitViewItem> item, std::size_t index) {
    if (!item || !item->controller_) return;
    index = std::min(index, items_.size());
    item->owner_ = this;
    // The view itself moves from its controller to the split view; removeSplitViewItem gives it
    // back.
    auto owned = item->controller_->takeView();
    if (owned) splitView()->insertPane(std::move(owned), index);
    // Added after insertPane, whose layout calls back into splitViewDidResizeSubviews and so
    // visits only the earlier items. Using the same index keeps the items in pane order.
    items_.insert(items_.begin() + long(index), item);
    item->sync();
}

void SplitViewController::removeSplitViewItem(SplitViewItem* item) {
    auto it = std::find_if(items_.begin(), items_.end(), [&](auto& p) { return p.get() == item; });
    if (it == items_.end()) return;
    // items_ may hold the last reference, so this copy keeps the item alive until its view has
    // been returned.
    auto keep = *it;
    // Erased before removePane, since the layout that follows calls the delegate, which walks
    // items_.
    items_.erase(it);
    keep->owner_ = nullptr;
    if (auto v = splitView()->removePane(keep->view())) keep->controller_->setView(std::move(v));
}

SplitViewItem* SplitViewController::splitViewItemForViewController(const ViewController* vc) const {
    for (auto& i : items_)
        if (i->viewController() == vc) return i.get();
    return nullptr;
}

void SplitViewController::toggleSidebar(Object*) {
    // Acts on the first collapsible item, wherever it stands, and leaves any later ones alone.
    for (auto& i : items_)
        if (i->canCollapse()) {
            i->setCollapsed(!i->isCollapsed());
            return;
        }
}

bool SplitViewController::splitViewCanCollapseSubview(SplitView&, View* subview) {
    for (auto& i : items_)
        if (i->view() == subview) return i->canCollapse();
    return false;
}

void SplitViewController::splitViewDidResizeSubviews(SplitView& sv) {
    // Brings changes made by dragging back to the items, which therefore still know their state
    // after leaving the controller.
    for (auto& i : items_) i->collapsed_ = sv.isSubviewCollapsed(i->view());
}

const ActionTable& SplitViewController::actionTable() const {
    // Built once on first use; it extends the base class table, so the inherited actions stay
    // reachable beside toggleSidebar:.
    static const ActionTable t =
        ActionTable::of<SplitViewController>(ViewController::actionTable(), {{"toggleSidebar:", &SplitViewController::toggleSidebar}});
    return t;
}

}  // namespace kit
