#include "kit/Popover.h"

#include <QWidget>

#include <algorithm>
#include <set>

#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/QtBridge.h"
#include "kit/View.h"
#include "kit/ViewController.h"
#include "kit/Window.h"

namespace kit {

namespace {

constexpr double kGap = 4;  // between the positioning rectangle and the popover

std::set<Popover*>& shownPopovers() {
    static std::set<Popover*> s;
    return s;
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

// Every turn of the main run loop looks at the event kit dispatched last; a
// click that the shown popovers have not seen yet is offered to them.
void ensureWatcher() {
    static bool made = false;
    if (made) return;
    made = true;
    static SeenEvent seen;
    static fnd::ObserverToken turn = fnd::RunLoop::main().addTurnObserver(
        fnd::TurnPhase::TurnEnd,
        [](std::string_view) {
            if (shownPopovers().empty() || !Application::exists()) return;
            const Event* e = Application::shared().currentEvent();
            if (!e || seen.same(*e)) return;
            seen = {e->type, e->timestamp, e->locationInWindow, e->window};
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

Popover::Popover() = default;

Popover::~Popover() {
    if (shown_) close();
    shownPopovers().erase(this);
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
    draw::Size s = contentSize();
    auto place = [&](draw::RectEdge e) {
        switch (e) {
        case draw::RectEdge::MaxY: return draw::Rect(anchor.midX() - s.width / 2, anchor.maxY() + kGap, s.width, s.height);
        case draw::RectEdge::MinY:
            return draw::Rect(anchor.midX() - s.width / 2, anchor.minY() - kGap - s.height, s.width, s.height);
        case draw::RectEdge::MinX:
            return draw::Rect(anchor.minX() - kGap - s.width, anchor.midY() - s.height / 2, s.width, s.height);
        case draw::RectEdge::MaxX: break;
        }
        return draw::Rect(anchor.maxX() + kGap, anchor.midY() - s.height / 2, s.width, s.height);
    };
    auto opposite = [](draw::RectEdge e) {
        switch (e) {
        case draw::RectEdge::MinX: return draw::RectEdge::MaxX;
        case draw::RectEdge::MaxX: return draw::RectEdge::MinX;
        case draw::RectEdge::MinY: return draw::RectEdge::MaxY;
        case draw::RectEdge::MaxY: break;
        }
        return draw::RectEdge::MinY;
    };
    draw::Rect g = qtbridge::primaryScreenGeometry();
    draw::Rect screen(0, 0, g.size.width, g.size.height);
    draw::Rect frame = place(edge);
    if (!draw::containsRect(screen, frame) && draw::containsRect(screen, place(opposite(edge)))) {
        edge = opposite(edge);
        frame = place(edge);
    }

    if (delegate_) delegate_->popoverWillShow(*this);
    post(PopoverWillShowNotification, this);
    window_ = std::make_unique<Window>(frame, WindowStyle::Borderless);
    window_->setLevel(WindowLevel::PopUpMenu);
    if (auto content = controller_->takeView()) {
        View* v = window_->contentView()->addSubview(std::move(content));
        v->setFrame(draw::Rect(0, 0, s.width, s.height));
    }
    window_->orderFront();
    if (auto* w = static_cast<QWidget*>(window_->nativeWindow())) {
        w->setWindowFlags(w->windowFlags() | Qt::FramelessWindowHint | Qt::Tool);
        w->show();
    }
    positioningView_ = ofView;
    positioningWindow_ = host;
    positioningRect_ = r;
    shownEdge_ = edge;
    shown_ = true;
    shownPopovers().insert(this);
    if (delegate_) delegate_->popoverDidShow(*this);
    post(PopoverDidShowNotification, this);
}

void Popover::performClose(Object*) {
    if (!shown_) return;
    if (delegate_ && !delegate_->popoverShouldClose(*this)) return;
    close();
}

void Popover::close() {
    if (!shown_) return;
    if (delegate_) delegate_->popoverWillClose(*this);
    post(PopoverWillCloseNotification, this);
    shown_ = false;
    shownPopovers().erase(this);
    if (window_) {
        View* content = controller_ ? controller_->view() : nullptr;
        if (content && content->superview() == window_->contentView()) controller_->setView(content->removeFromSuperview());
        window_->orderOut();
        // The window goes after this turn: the click that closed it may still be on its way.
        std::shared_ptr<Window> gone(window_.release());
        fnd::RunLoop::main().performOnNextTurn([gone] {});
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

const ActionTable& Popover::actionTable() const {
    static const ActionTable t = ActionTable::of<Popover>(Responder::actionTable(), {{"performClose:", &Popover::performClose}});
    return t;
}

}  // namespace kit
