// The key-view loop: links between views, the automatic loop in geometric
// order, Tab and Shift-Tab, the focus ring, and the keys no view took.

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "kit/Application.h"
#include "kit/Menu.h"
#include "kit/QtBridge.h"
#include "kit/TextField.h"
#include "kit/View.h"
#include "kit/Window.h"
#include "kit/WindowImpl.h"

namespace kit {

using draw::Rect;

namespace {

bool fullKeyboardAccess = true;

// How far the ring reaches outside the area it surrounds.
constexpr double kRingOutset = 3.5;

Rect outset(const Rect& r, double d) {
    return Rect(r.origin.x - d, r.origin.y - d, r.size.width + 2 * d, r.size.height + 2 * d);
}

// Sibling views in reading order: rows from the top down (window coordinates
// grow upwards), a view joining the row whose first view's height spans its
// middle, left to right in a row.
std::vector<View*> readingOrder(const std::vector<View*>& views) {
    struct Placed {
        View* view;
        Rect r;
    };
    std::vector<Placed> placed;
    for (View* v : views) placed.push_back({v, v->transformToWindow().transformRect(v->bounds())});
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.r.maxY() > b.r.maxY(); });
    std::vector<std::vector<Placed>> rows;
    for (const Placed& p : placed) {
        const double mid = p.r.origin.y + p.r.size.height / 2;
        if (!rows.empty()) {
            const Rect& first = rows.back().front().r;
            if (mid >= first.origin.y && mid <= first.maxY()) {
                rows.back().push_back(p);
                continue;
            }
        }
        rows.push_back({p});
    }
    std::vector<View*> out;
    for (auto& row : rows) {
        std::stable_sort(row.begin(), row.end(), [](const Placed& a, const Placed& b) { return a.r.origin.x < b.r.origin.x; });
        for (auto& p : row) out.push_back(p.view);
    }
    return out;
}

// A view's key views: itself, then its subviews' in reading order among
// siblings, so the views of one box follow each other before the next box's
// (a tall neighbour such as the canvas beside a panel of fields does not
// interleave the panel's rows by their x alone).
void collectKeyViews(View* v, bool isRoot, std::vector<View*>& out) {
    if (v->isHidden()) return;
    if (!isRoot && v->canBecomeKeyView()) out.push_back(v);
    std::vector<View*> children;
    for (auto& s : v->subviews())
        if (!s->isHidden()) children.push_back(s.get());
    for (View* c : readingOrder(children)) collectKeyViews(c, false, out);
}

bool anyLinked(const View* v) {
    if (v->nextKeyView()) return true;
    for (auto& s : v->subviews())
        if (anyLinked(s.get())) return true;
    return false;
}

// Whether the window walks its automatic loop rather than the views' links.
bool usesAutomaticLoop(const Window& w) {
    return w.autorecalculatesKeyViewLoop() || !w.contentView() || !anyLinked(w.contentView());
}

// The view after (step 1) or before (step -1) from in the automatic loop,
// wrapping around; from outside the loop starts at its first (last) view.
View* automaticNeighbour(const Window& w, const View* from, int step) {
    std::vector<View*> loop = w.automaticKeyViewLoop();
    if (loop.empty()) return nullptr;
    auto it = std::find(loop.begin(), loop.end(), from);
    if (it == loop.end()) return step > 0 ? loop.front() : loop.back();
    const long n = long(loop.size()), i = long(it - loop.begin());
    View* v = loop[std::size_t(((i + step) % n + n) % n)];
    return v == from ? nullptr : v;
}

// Moving into a text field from the keyboard selects its text.
void focusFromKeyboard(Window& w, View* v) {
    if (!w.makeFirstResponder(v)) return;
    if (auto* field = dynamic_cast<TextField*>(v); field && field->isEditable()) field->selectText();
}

}  // namespace

// ---- View --------------------------------------------------------------------------------

void View::setNextKeyView(View* next) {
    if (next == nextKeyView_) return;
    if (nextKeyView_) {
        auto& back = nextKeyView_->previousKeyViews_;
        back.erase(std::remove(back.begin(), back.end(), this), back.end());
    }
    nextKeyView_ = next;
    if (next) next->previousKeyViews_.push_back(this);
}

View* View::previousKeyView() const { return previousKeyViews_.empty() ? nullptr : previousKeyViews_.back(); }

void View::unlinkKeyViews() {
    setNextKeyView(nullptr);
    for (View* p : previousKeyViews_) p->nextKeyView_ = nullptr;
    previousKeyViews_.clear();
}

bool View::canBecomeKeyView() const {
    return window_ && acceptsFirstResponder() && !isHiddenOrHasHiddenAncestor();
}

View* View::nextValidKeyView() const {
    if (!nextKeyView_) return window_ ? automaticNeighbour(*window_, this, 1) : nullptr;
    std::set<const View*> seen{this};
    for (View* v = nextKeyView_; v && seen.insert(v).second; v = v->nextKeyView_)
        if (v->canBecomeKeyView()) return v;
    return nullptr;
}

View* View::previousValidKeyView() const {
    if (previousKeyViews_.empty()) return window_ ? automaticNeighbour(*window_, this, -1) : nullptr;
    std::set<const View*> seen{this};
    for (View* v = previousKeyView(); v && seen.insert(v).second; v = v->previousKeyView())
        if (v->canBecomeKeyView()) return v;
    return nullptr;
}

void View::noteFocusRingMaskChanged() {
    if (!window_ || window_->firstResponder() != this) return;
    window_->viewNeedsDisplay(outset(transformToWindow().transformRect(bounds()), kRingOutset + 1));
}

// ---- Window ------------------------------------------------------------------------------

std::vector<View*> Window::automaticKeyViewLoop() const {
    std::vector<View*> views;
    if (View* content = contentView()) collectKeyViews(content, true, views);
    return views;
}

void Window::recalculateKeyViewLoop() {
    std::vector<View*> loop = automaticKeyViewLoop();
    for (std::size_t i = 0; i < loop.size(); ++i) loop[i]->setNextKeyView(loop[(i + 1) % loop.size()]);
}

bool Window::autorecalculatesKeyViewLoop() const { return d_->autorecalculatesKeyViewLoop; }
void Window::setAutorecalculatesKeyViewLoop(bool on) { d_->autorecalculatesKeyViewLoop = on; }

void Window::selectKeyViewFollowingView(View* view) {
    View* next = nullptr;
    if (usesAutomaticLoop(*this)) next = automaticNeighbour(*this, view, 1);
    else if (view) next = view->nextValidKeyView();
    // A view outside the links (or a loop of views that all refuse) falls
    // back on the automatic loop.
    if (!next) next = automaticNeighbour(*this, view, 1);
    if (next) focusFromKeyboard(*this, next);
}

void Window::selectKeyViewPrecedingView(View* view) {
    View* previous = nullptr;
    if (usesAutomaticLoop(*this)) previous = automaticNeighbour(*this, view, -1);
    else if (view) previous = view->previousValidKeyView();
    if (!previous) previous = automaticNeighbour(*this, view, -1);
    if (previous) focusFromKeyboard(*this, previous);
}

void Window::selectNextKeyView(Object*) {
    auto* current = dynamic_cast<View*>(firstResponder());
    if (current && current->window() == this) {
        selectKeyViewFollowingView(current);
        return;
    }
    // Nothing focused yet: the initial first responder, else the loop's first view.
    if (auto* initial = dynamic_cast<View*>(initialFirstResponder()); initial && initial->canBecomeKeyView()) {
        focusFromKeyboard(*this, initial);
        return;
    }
    selectKeyViewFollowingView(nullptr);
}

void Window::selectPreviousKeyView(Object*) {
    auto* current = dynamic_cast<View*>(firstResponder());
    selectKeyViewPrecedingView(current && current->window() == this ? current : nullptr);
}

const ActionTable& Window::actionTable() const {
    static const ActionTable table = ActionTable::of<Window>(
        Responder::actionTable(),
        {{"selectNextKeyView:", &Window::selectNextKeyView},
         {"selectPreviousKeyView:", &Window::selectPreviousKeyView},
         {"performClose:", &Window::performClose},
         {"performMiniaturize:", &Window::performMiniaturize},
         {"performZoom:", &Window::performZoom},
         {"undo:", &Window::undo},
         {"redo:", &Window::redo}});
    return table;
}

// ---- Window::Impl ----------------------------------------------------------------------------

void Window::Impl::keyViewChanged(Responder* old) {
    for (Responder* r : {old, firstResponder}) {
        auto* v = dynamic_cast<View*>(r);
        if (!v || v->window() != self) continue;
        const Rect mask = v->focusRingMaskBounds();
        if (!mask.isEmpty()) dirty.push_back(outset(v->transformToWindow().transformRect(mask), kRingOutset + 1));
    }
    // Qt's focus follows a change of the first responder, in an inactive
    // window too (Qt gives it when the window is activated). Becoming key
    // leaves it alone: a click into a line edit of an inactive window has
    // put Qt's focus there, and the edit's focus event makes it first responder.
    if (widget && old != firstResponder) qtbridge::focusKeyView(*self, dynamic_cast<View*>(firstResponder));
}

void Window::Impl::keyViewWillLeave(View* leaving) {
    auto* v = dynamic_cast<View*>(firstResponder);
    if (!v || v->window() != self || !v->isDescendantOf(leaving)) return;
    const Rect mask = v->focusRingMaskBounds();
    if (!mask.isEmpty()) dirty.push_back(outset(v->transformToWindow().transformRect(mask), kRingOutset + 1));
}

void Window::Impl::drawFocusRing(cairo_t* cr, const Rect& clip, double height) {
    auto* v = dynamic_cast<View*>(firstResponder);
    if (!key || !v || v->window() != self || v->isHiddenOrHasHiddenAncestor()) return;
    const Rect mask = v->focusRingMaskBounds();
    if (mask.isEmpty()) return;
    const draw::AffineTransform toWindow = v->transformToWindow();
    const Rect r = outset(toWindow.transformRect(mask), kRingOutset / 2);
    // Within what the view's scroll views show of it (plus the ring).
    const Rect area = draw::intersectionRect(clip, outset(toWindow.transformRect(v->visibleRect()), kRingOutset));
    if (area.isEmpty()) return;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, area.origin.x, height - area.maxY(), area.size.width, area.size.height);
    cairo_clip(cr);
    const double x = r.origin.x, y = height - r.maxY(), w = r.size.width, h = r.size.height;
    const double radius = std::min(4.0, std::min(w, h) / 2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 0.23, 0.51, 0.96, 0.85);
    cairo_set_line_width(cr, kRingOutset);
    cairo_stroke(cr);
    cairo_restore(cr);
}

bool Window::Impl::handleUnconsumedKey(const Event& e) {
    if (e.type != EventType::KeyDown) return false;
    // Command-key events were offered as key equivalents before any view saw them.
    if (!e.has(EventModifierFlags::Command)) {
        if (self->performKeyEquivalent(e)) return true;  // the default button, a Cancel button
        if (Menu* menu = Application::shared().mainMenu(); menu && menu->performKeyEquivalent(e)) return true;
    }
    const char32_t c = e.firstCharacterIgnoringModifiers();
    // Escape closes a sheet, cancels an operation: cancelOperation: along the chain.
    if (c == 27) return self->tryToPerform("cancelOperation:", self);
    if (e.has(EventModifierFlags::Command) || e.has(EventModifierFlags::Option) || e.has(EventModifierFlags::Control))
        return false;
    if (c == 9 && !e.has(EventModifierFlags::Shift)) {
        self->selectNextKeyView(self);
        return true;
    }
    if (c == 25 || c == 9) {
        self->selectPreviousKeyView(self);
        return true;
    }
    return false;
}

// ---- Application ----------------------------------------------------------------------------

bool Application::isFullKeyboardAccessEnabled() const { return fullKeyboardAccess; }
void Application::setFullKeyboardAccessEnabled(bool on) { fullKeyboardAccess = on; }

}  // namespace kit
