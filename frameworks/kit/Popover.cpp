#include "kit/Popover.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygon>
#include <QRegion>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "draw/Context.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/DialogSupport.h"
#include "kit/Event.h"
#include "kit/QtBridge.h"
#include "kit/View.h"
#include "kit/ViewController.h"
#include "kit/Window.h"
#include "kit/WindowImpl.h"

namespace kit {

namespace {

constexpr double kGap = 4;           // between the positioning rectangle and the arrow's tip
constexpr double kArrowLength = 9;   // from the bubble's edge to the tip
constexpr double kArrowHalf = 10;    // half the arrow's base
constexpr double kBorder = 1;        // the bubble's border, around the content
constexpr double kRadius = 6;        // the bubble's corners
constexpr double kShadow = 3;        // the shadow around the bubble
constexpr double kScreenMargin = 2;  // kept free at the screen's edges

// The outline of the bubble and its arrow (window base coordinates, y up):
// the points of the arrow and the bubble's rounded rectangle.
struct Shape {
    draw::Rect bubble;
    draw::Point tip, base1, base2;  // the arrow: tip and the two ends of its base
};

// The popover window's content view: paints the shadow, the bubble with
// its border and the arrow; the content view sits inside the bubble.
class PopoverFrameView : public View {
public:
    PopoverFrameView(const draw::Rect& frame, const Shape& shape) : View(frame), shape_(shape) {}
    bool isOpaque() const override { return true; }

    void drawRect(const draw::Rect&, draw::Context& ctx) override {
        cairo_t* cr = ctx.cairo();
        // The shadow: the outline widened in faint steps, a little below the bubble.
        cairo_save(cr);
        cairo_translate(cr, 0, -1);
        for (double w = kShadow; w >= 1; w -= 1) {
            outline(cr);
            cairo_set_line_width(cr, 2 * w);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_set_source_rgba(cr, 0, 0, 0, 0.07);
            cairo_stroke(cr);
        }
        cairo_restore(cr);
        outline(cr);
        cairo_set_source_rgb(cr, 0.97, 0.97, 0.97);
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, kBorder);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
        cairo_stroke(cr);
    }

private:
    // The bubble's rounded rectangle with the arrow let into the edge it sits on.
    void outline(cairo_t* cr) const {
        const draw::Rect b = draw::insetRect(shape_.bubble, 0.5, 0.5);
        const double r = kRadius;
        const double x0 = b.minX(), x1 = b.maxX(), y0 = b.minY(), y1 = b.maxY();
        const bool bottom = shape_.tip.y < y0, top = shape_.tip.y > y1;
        const bool left = shape_.tip.x < x0, right = shape_.tip.x > x1;
        auto arrow = [&](draw::Point a, draw::Point b2) {
            cairo_line_to(cr, a.x, a.y);
            cairo_line_to(cr, shape_.tip.x, shape_.tip.y);
            cairo_line_to(cr, b2.x, b2.y);
        };
        // Counter-clockwise from the bottom left corner (y up).
        cairo_new_path(cr);
        cairo_move_to(cr, x0 + r, y0);
        if (bottom) arrow(shape_.base1, shape_.base2);
        cairo_arc(cr, x1 - r, y0 + r, r, -M_PI / 2, 0);
        if (right) arrow(shape_.base1, shape_.base2);
        cairo_arc(cr, x1 - r, y1 - r, r, 0, M_PI / 2);
        if (top) arrow(shape_.base2, shape_.base1);
        cairo_arc(cr, x0 + r, y1 - r, r, M_PI / 2, M_PI);
        if (left) arrow(shape_.base2, shape_.base1);
        cairo_arc(cr, x0 + r, y0 + r, r, M_PI, 3 * M_PI / 2);
        cairo_close_path(cr);
    }
    Shape shape_;
};

// The popover's window: Escape (cancelOperation:) closes the popover.
class PopoverWindow : public Window {
public:
    PopoverWindow(const draw::Rect& frame, Popover* owner) : Window(frame, WindowStyle::Borderless), owner_(owner) {}
    void cancelOperation(Object*) { owner_->performClose(this); }
    const ActionTable& actionTable() const override {
        static const ActionTable t =
            ActionTable::of<PopoverWindow>(Window::actionTable(), {{"cancelOperation:", &PopoverWindow::cancelOperation}});
        return t;
    }

private:
    Popover* owner_;
};

std::set<Popover*>& shownPopovers() {
    static std::set<Popover*> s;
    return s;
}

// The popovers alerts are shown over, with how many alerts each.
std::map<const Popover*, int>& heldPopovers() {
    static std::map<const Popover*, int> held;
    return held;
}

// The order in which the shown popovers came up (the front one last).
std::vector<Popover*>& popoverOrder() {
    static std::vector<Popover*> order;
    return order;
}

struct SeenEvent {
    EventType type = EventType::None;
    double timestamp = -1;
    draw::Point location;
    const Window* window = nullptr;
    bool same(const Event& e) const {
        return e.type == type && e.timestamp == timestamp && e.locationInWindow == location && e.window == window;
    }
};

SeenEvent& seenEvent() {
    static SeenEvent seen;
    return seen;
}

// The click being handled now (a double click that opens a popover) is no
// click outside the popover it opens.
void markCurrentEventSeen() {
    if (!Application::exists()) return;
    if (const Event* e = Application::shared().currentEvent())
        seenEvent() = {e->type, e->timestamp, e->locationInWindow, e->window};
}

// Every turn of the main run loop looks at the event kit dispatched last; a
// click that the shown popovers have not seen yet is offered to them.
void ensureWatcher() {
    static bool made = false;
    if (made) return;
    made = true;
    static fnd::ObserverToken turn = fnd::RunLoop::main().addTurnObserver(
        fnd::TurnPhase::TurnEnd,
        [](std::string_view) {
            if (shownPopovers().empty() || !Application::exists()) return;
            const Event* e = Application::shared().currentEvent();
            if (!e || seenEvent().same(*e)) return;
            seenEvent() = {e->type, e->timestamp, e->locationInWindow, e->window};
            if (e->type != EventType::LeftMouseDown && e->type != EventType::RightMouseDown &&
                e->type != EventType::OtherMouseDown)
                return;
            Event copy = *e;
            auto shown = shownPopovers();
            for (Popover* p : shown)
                if (shownPopovers().count(p)) p->eventDispatched(copy);
        },
        50);
    static fnd::ObserverToken resign = fnd::NotificationCenter::defaultCenter().addObserver(
        ApplicationDidResignActiveNotification, nullptr, [](const fnd::Notification&) {
            auto shown = shownPopovers();
            for (Popover* p : shown)
                if (shownPopovers().count(p)) p->applicationResignedActive();
        });
    (void)turn;
    (void)resign;
}

void post(const char* name, Popover* p) { fnd::NotificationCenter::defaultCenter().post(name, p); }

}  // namespace

// The user's dismissals of the pop-up reach the popover: a press outside
// it (Qt hands the pop-up every press while it shows) and Escape when the
// pop-up itself has the keys; the popover closes when its delegate agrees.
// Qt's own reasons to close a pop-up (another window being shown) are
// refused: a transient popover closes at the user's interaction elsewhere,
// not when the program opens a window.
struct Popover::WindowCloser : QObject, WindowDelegate {
    explicit WindowCloser(Popover* p) : popover(p) {}
    bool windowShouldClose(Window&) override { return false; }
    bool eventFilter(QObject* watched, QEvent* e) override {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && e->type() == QEvent::MouseButtonPress &&
            !w->rect().contains(static_cast<QMouseEvent*>(e)->position().toPoint())) {
            const QPointF global = static_cast<QMouseEvent*>(e)->globalPosition();
            qtbridge::countPressTakenByPopup(global.x(), global.y());
            popover->performClose(popover);
            return true;
        }
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
            popover->performClose(popover);
            return true;
        }
        return QObject::eventFilter(watched, e);
    }
    Popover* popover;
};

Popover::Popover() = default;

Popover::~Popover() {
    heldPopovers().erase(this);
    if (shown_) close();
    shownPopovers().erase(this);
    std::erase(popoverOrder(), this);
}

void Popover::setContentViewController(std::shared_ptr<ViewController> vc) {
    if (shown_) close();
    controller_ = std::move(vc);
}

void Popover::setContentView(std::unique_ptr<View> view) {
    setContentViewController(std::make_shared<ViewController>(std::move(view)));
}

draw::Size Popover::contentSize() const {
    if (contentSize_.width > 0 && contentSize_.height > 0) return contentSize_;
    if (controller_) return controller_->view()->frame().size;
    return {};
}

namespace {

// The bubble, the arrow's tip and the window's frame (screen coordinates)
// for a popover on edge of anchor: the bubble is centred on the anchor and
// moved along the edge to stay on the screen; the arrow keeps pointing at
// the anchor as far as the bubble's straight edge allows.
struct Placement {
    draw::Rect bubble, frame;
    draw::Point tip;
};

Placement placeOnEdge(const draw::Rect& anchor, draw::Size content, draw::RectEdge edge, const draw::Rect& screen) {
    const double bw = content.width + 2 * kBorder, bh = content.height + 2 * kBorder;
    const bool vertical = edge == draw::RectEdge::MaxY || edge == draw::RectEdge::MinY;
    Placement p;
    switch (edge) {
    case draw::RectEdge::MaxY: p.tip = {anchor.midX(), anchor.maxY() + kGap}; break;
    case draw::RectEdge::MinY: p.tip = {anchor.midX(), anchor.minY() - kGap}; break;
    case draw::RectEdge::MinX: p.tip = {anchor.minX() - kGap, anchor.midY()}; break;
    case draw::RectEdge::MaxX: p.tip = {anchor.maxX() + kGap, anchor.midY()}; break;
    }
    auto fit = [&](double start, double length, double lo, double hi) {
        const double minStart = lo + kScreenMargin + kShadow, maxStart = hi - kScreenMargin - kShadow - length;
        return maxStart < minStart ? start : std::clamp(start, minStart, maxStart);
    };
    const double reach = kRadius + kArrowHalf;  // the arrow stays clear of the corners
    if (vertical) {
        double x = fit(p.tip.x - bw / 2, bw, screen.minX(), screen.maxX());
        double y = edge == draw::RectEdge::MaxY ? p.tip.y + kArrowLength : p.tip.y - kArrowLength - bh;
        p.bubble = {x, y, bw, bh};
        if (bw > 2 * reach) p.tip.x = std::clamp(p.tip.x, x + reach, x + bw - reach);
        else p.tip.x = x + bw / 2;
        const double frameY = edge == draw::RectEdge::MaxY ? p.tip.y : y;
        p.frame = {x - kShadow, frameY - kShadow, bw + 2 * kShadow, bh + kArrowLength + 2 * kShadow};
    } else {
        double y = fit(p.tip.y - bh / 2, bh, screen.minY(), screen.maxY());
        double x = edge == draw::RectEdge::MaxX ? p.tip.x + kArrowLength : p.tip.x - kArrowLength - bw;
        p.bubble = {x, y, bw, bh};
        if (bh > 2 * reach) p.tip.y = std::clamp(p.tip.y, y + reach, y + bh - reach);
        else p.tip.y = y + bh / 2;
        const double frameX = edge == draw::RectEdge::MaxX ? p.tip.x : x;
        p.frame = {frameX - kShadow, y - kShadow, bw + kArrowLength + 2 * kShadow, bh + 2 * kShadow};
    }
    return p;
}

// The shape in the window's base coordinates.
Shape shapeInWindow(const Placement& p, draw::RectEdge edge) {
    const draw::Point o = p.frame.origin;
    Shape s;
    s.bubble = draw::Rect(p.bubble.origin - o, p.bubble.size);
    s.tip = p.tip - o;
    const bool vertical = edge == draw::RectEdge::MaxY || edge == draw::RectEdge::MinY;
    if (vertical) {
        const double y = edge == draw::RectEdge::MaxY ? s.bubble.minY() : s.bubble.maxY();
        s.base1 = {s.tip.x - kArrowHalf, y};
        s.base2 = {s.tip.x + kArrowHalf, y};
    } else {
        const double x = edge == draw::RectEdge::MaxX ? s.bubble.minX() : s.bubble.maxX();
        s.base1 = {x, s.tip.y - kArrowHalf};
        s.base2 = {x, s.tip.y + kArrowHalf};
    }
    return s;
}

// Gives the popover's widget its pop-up nature before it is first shown: a
// frameless pop-up (transient) or tool tip window with the host's window as
// its transient parent, so the desktop places it relative to the host, and
// shaped to the bubble where the window system shapes windows.
void makePopUpWidget(Window& popover, Window& host, const Shape& shape, bool transient) {
    auto& d = popover.impl();
    if (!d.widget) d.widget = qtbridge::createWindowWidget(&popover);
    auto* w = static_cast<QWidget*>(d.widget);
    w->setWindowFlags((transient ? Qt::Popup : Qt::ToolTip) | Qt::FramelessWindowHint);
    w->setAttribute(Qt::WA_ShowWithoutActivating, !transient);
    w->winId();  // the native window, to take the transient parent
    if (auto* hostWidget = static_cast<QWidget*>(host.nativeWindow()))
        if (QWindow* handle = w->windowHandle()) handle->setTransientParent(hostWidget->windowHandle());
    // The outline and its shadow, in Qt's coordinates (y down).
    const double H = popover.frame().size.height;
    QPainterPath path;
    auto q = [&](draw::Point p) { return QPointF(p.x, H - p.y); };
    const draw::Rect& b = shape.bubble;
    path.addRoundedRect(QRectF(b.minX(), H - b.maxY(), b.size.width, b.size.height), kRadius, kRadius);
    QPainterPath arrow;
    arrow.moveTo(q(shape.base1));
    arrow.lineTo(q(shape.tip));
    arrow.lineTo(q(shape.base2));
    arrow.closeSubpath();
    path = path.united(arrow);
    QPainterPathStroker stroker;
    stroker.setWidth(2 * kShadow + 2);
    path = path.united(stroker.createStroke(path));
    if (!qtbridge::isHeadless()) w->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

}  // namespace

void Popover::showRelativeToRect(const draw::Rect& rect, View* ofView, draw::RectEdge edge) {
    if (!ofView || !ofView->window() || !controller_) return;
    if (shown_) close();
    ensureWatcher();
    Window* host = ofView->window();
    draw::Rect r = rect.isEmpty() ? ofView->bounds() : rect;
    draw::Rect anchor = host->convertRectToScreen(ofView->convertRectToView(r, nullptr));
    // A flipped view's MinY edge is its top: on screen (y up) that is MaxY.
    if (ofView->isFlipped()) {
        if (edge == draw::RectEdge::MinY) edge = draw::RectEdge::MaxY;
        else if (edge == draw::RectEdge::MaxY) edge = draw::RectEdge::MinY;
    }
    auto opposite = [](draw::RectEdge e) {
        switch (e) {
        case draw::RectEdge::MinX: return draw::RectEdge::MaxX;
        case draw::RectEdge::MaxX: return draw::RectEdge::MinX;
        case draw::RectEdge::MinY: return draw::RectEdge::MaxY;
        case draw::RectEdge::MaxY: break;
        }
        return draw::RectEdge::MinY;
    };
    const draw::Size s = contentSize();
    draw::Rect g = qtbridge::primaryScreenGeometry();
    draw::Rect screen(0, 0, g.size.width, g.size.height);
    Placement place = placeOnEdge(anchor, s, edge, screen);
    if (!draw::containsRect(screen, place.frame)) {
        Placement other = placeOnEdge(anchor, s, opposite(edge), screen);
        if (draw::containsRect(screen, other.frame)) {
            edge = opposite(edge);
            place = other;
        }
    }
    const Shape shape = shapeInWindow(place, edge);

    if (delegate_) delegate_->popoverWillShow(*this);
    post(PopoverWillShowNotification, this);
    window_ = std::make_unique<PopoverWindow>(place.frame, this);
    window_->setLevel(WindowLevel::PopUpMenu);
    if (!closer_) closer_ = std::make_unique<WindowCloser>(this);
    window_->setDelegate(closer_.get());
    makePopUpWidget(*window_, *host, shape, behavior_ == PopoverBehavior::Transient);
    if (auto* w = static_cast<QWidget*>(window_->nativeWindow())) w->installEventFilter(closer_.get());
    const draw::Rect frame(0, 0, place.frame.size.width, place.frame.size.height);
    window_->setContentView(std::make_unique<PopoverFrameView>(frame, shape));
    if (auto content = controller_->takeView()) {
        View* v = window_->contentView()->addSubview(std::move(content));
        v->setFrame(draw::Rect(shape.bubble.minX() + kBorder, shape.bubble.minY() + kBorder, s.width, s.height));
    }
    window_->orderFront();
    // Keys typed while the pop-up shows go to its content (Escape among them).
    if (auto* content = static_cast<QWidget*>(qtbridge::contentWidget(window_->nativeWindow()))) content->setFocus();
    positioningView_ = ofView;
    positioningWindow_ = host;
    positioningRect_ = r;
    shownEdge_ = edge;
    bubble_ = place.bubble;
    arrowTip_ = place.tip;
    shown_ = true;
    markCurrentEventSeen();
    shownPopovers().insert(this);
    std::erase(popoverOrder(), this);
    popoverOrder().push_back(this);
    if (delegate_) delegate_->popoverDidShow(*this);
    post(PopoverDidShowNotification, this);
}

void Popover::performClose(Object*) {
    if (!shown_) return;
    // An alert over it is answered first: it stays until then.
    if (dialogs::isHeldByAlert(*this)) return;
    if (delegate_ && !delegate_->popoverShouldClose(*this)) return;
    close();
}

void Popover::close() {
    if (!shown_) return;
    if (delegate_) delegate_->popoverWillClose(*this);
    post(PopoverWillCloseNotification, this);
    shown_ = false;
    shownPopovers().erase(this);
    std::erase(popoverOrder(), this);
    if (window_) {
        View* content = controller_ ? controller_->view() : nullptr;
        if (content && content->superview() == window_->contentView()) controller_->setView(content->removeFromSuperview());
        window_->setDelegate(nullptr);
        window_->orderOut();
        // The window goes once the events on their way now are delivered:
        // the click or key that closed it may still have its release queued.
        std::shared_ptr<Window> gone(window_.release());
        qtbridge::callSoon([gone] {});
    }
    positioningView_ = nullptr;
    positioningWindow_ = nullptr;
    if (delegate_) delegate_->popoverDidClose(*this);
    post(PopoverDidCloseNotification, this);
}

void Popover::eventDispatched(const Event& e) {
    if (!shown_ || e.window == window_.get()) return;
    if (behavior_ == PopoverBehavior::Transient ||
        (behavior_ == PopoverBehavior::Semitransient && e.window == positioningWindow_))
        performClose(this);
}

void Popover::applicationResignedActive() {
    if (behavior_ == PopoverBehavior::Transient) performClose(this);
}

// ---- alerts over popovers -------------------------------------------------------

namespace {

QWidget* widgetOf(const Popover& p) {
    Window* w = p.popoverWindow();
    return w ? static_cast<QWidget*>(w->nativeWindow()) : nullptr;
}

// The pop-up's nature (a transient popover takes the clicks and keys) or,
// while held, a frameless window over its host that the window manager
// stacks with the alert above it; in place, with the host as transient parent.
void setHeld(Popover& p, bool held) {
    QWidget* w = widgetOf(p);
    if (!w) return;
    const QRect geometry = w->geometry();
    const bool transient = p.behavior() == PopoverBehavior::Transient;
    const Qt::WindowFlags kind = held ? Qt::Tool : transient ? Qt::Popup : Qt::ToolTip;
    w->setWindowFlags(kind | Qt::FramelessWindowHint);
    w->setAttribute(Qt::WA_ShowWithoutActivating, !held && !transient);
    w->winId();
    View* anchor = p.positioningView();
    if (Window* host = anchor ? anchor->window() : nullptr)
        if (auto* hostWidget = static_cast<QWidget*>(host->nativeWindow()))
            if (QWindow* handle = w->windowHandle()) handle->setTransientParent(hostWidget->windowHandle());
    w->setGeometry(geometry);
    w->show();
    if (!held)
        if (auto* content = static_cast<QWidget*>(qtbridge::contentWidget(w))) content->setFocus();
}

}  // namespace

bool dialogs::isHeldByAlert(const Popover& popover) { return heldPopovers().count(&popover) > 0; }

dialogs::AlertOverPopovers::AlertOverPopovers(Window* parent) : parent_(parent) {
    const std::vector<Popover*> order = popoverOrder();
    for (Popover* p : order) {
        if (!p->isShown() || !p->popoverWindow()) continue;
        if (!parent || parent == p->popoverWindow() ||
            (p->positioningView() && p->positioningView()->window() == parent)) {
            parent_ = p->popoverWindow();
            over_ = true;
        }
        if (heldPopovers()[p]++ == 0) setHeld(*p, true);
        held_.push_back(p);
    }
}

dialogs::AlertOverPopovers::~AlertOverPopovers() {
    for (Popover* p : held_) {
        auto it = heldPopovers().find(p);
        if (it == heldPopovers().end()) continue;  // gone meanwhile
        if (--it->second > 0) continue;
        heldPopovers().erase(it);
        if (p->isShown()) setHeld(*p, false);
    }
}

const ActionTable& Popover::actionTable() const {
    static const ActionTable t = ActionTable::of<Popover>(Responder::actionTable(), {{"performClose:", &Popover::performClose}});
    return t;
}

}  // namespace kit
