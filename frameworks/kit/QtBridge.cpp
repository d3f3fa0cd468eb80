// The Qt side of kit: the application object, window widgets painting the
// cairo backing store, input translated into kit events, menus.

#include "kit/QtBridge.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDialog>
#include <QFont>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGestureEvent>
#include <QWindow>
#include <QImage>
#include <QKeyEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <cairo.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <utility>

#include "foundation/RunLoop.h"
#include "kit/AccessibilityBridge.h"
#include "kit/Application.h"
#include "kit/ControlSupport.h"
#include "kit/CursorQt.h"
#include "kit/DragQt.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/TextViewQt.h"
#include "kit/UserActions.h"
#include "kit/View.h"
#include "kit/Window.h"
#include "kit/WindowImpl.h"
#include "kit/WindowPlacementX11.h"

namespace kit {
cairo_surface_t* windowBackingSurface(Window& w);
cairo_surface_t* windowOverlaySurface(Window& w);
}

namespace kit::qtbridge {

// QtBackingStore.cpp: paints the backing surface pixel for pixel; tells
// which events may change a widget's device pixel ratio.
void paintBackingStore(QWidget* widget, const QRegion& region, cairo_surface_t* surface, cairo_surface_t* overlay);
bool isBackingScaleChange(const QEvent* e);

namespace {

bool settingGeometry = false;  // resizes made by kit itself are not reported back
int qtArgc = 1;
char qtArg0[] = "zorvdravel";
char* qtArgv[] = {qtArg0, nullptr};

unsigned modifierFlags(Qt::KeyboardModifiers m) { return eventModifierFlags(int(m)); }

Qt::CursorShape cursorShape(Cursor c) {
    switch (c.kind()) {
    case Cursor::Kind::IBeam: return Qt::IBeamCursor;
    case Cursor::Kind::Crosshair: return Qt::CrossCursor;
    case Cursor::Kind::OpenHand: return Qt::OpenHandCursor;
    case Cursor::Kind::ClosedHand: return Qt::ClosedHandCursor;
    case Cursor::Kind::PointingHand: return Qt::PointingHandCursor;
    case Cursor::Kind::ResizeLeft: case Cursor::Kind::ResizeRight: case Cursor::Kind::ResizeLeftRight:
        return Qt::SizeHorCursor;
    case Cursor::Kind::ResizeUp: case Cursor::Kind::ResizeDown: case Cursor::Kind::ResizeUpDown:
        return Qt::SizeVerCursor;
    case Cursor::Kind::OperationNotAllowed: return Qt::ForbiddenCursor;
    case Cursor::Kind::DragCopy: return Qt::DragCopyCursor;
    case Cursor::Kind::DragLink: return Qt::DragLinkCursor;
    case Cursor::Kind::Wait: return Qt::WaitCursor;
    case Cursor::Kind::Hidden: return Qt::BlankCursor;
    default: return Qt::ArrowCursor;
    }
}

// The content area: paints the window's cairo backing store and turns Qt
// input into kit events.
class ContentWidget : public QWidget {
public:
    ContentWidget(Window* w, QWidget* parent) : QWidget(parent), window_(w) {
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAcceptDrops(true);  // drops go to the views that registered their types
        grabGesture(Qt::PinchGesture);  // touch-screen pinches become magnify and rotate events
    }
    Window* window_;
    int clickCount_ = 0;
    qint64 lastClick_ = 0;
    QPoint lastClickPos_;
    Qt::MouseButtons buttons_;
    // The touchpad gesture in progress (between Qt's begin and end): its kit
    // type once known, so its events carry Began, Changed and Ended phases.
    bool inGesture_ = false;
    bool magnifying_ = false, rotating_ = false;  // a pinch may do both at once
    bool momentum_ = false;  // the wheel's last event was a momentum one

protected:
    void paintEvent(QPaintEvent* ev) override {
        // A ratio change whose notice has not come yet is caught here, before painting.
        window_->impl().updateBackingScale();
        cairo_surface_t* s = windowBackingSurface(*window_);
        if (!s) return;
        paintBackingStore(this, ev->region(), s, windowOverlaySurface(*window_));
        window_->impl().contentPainted();
    }

    draw::Point toWindow(QPointF p) const { return {p.x(), height() - p.y()}; }

    void postMouse(EventType t, QMouseEvent* e, int clicks) {
        Event ev = Event::mouse(t, toWindow(e->position()), window_, modifierFlags(e->modifiers()), clicks);
        if (e->button() == Qt::MiddleButton || (e->buttons() & Qt::MiddleButton)) ev.buttonNumber = 2;
        if (e->button() == Qt::BackButton) ev.buttonNumber = 3;
        if (e->button() == Qt::ForwardButton) ev.buttonNumber = 4;
        if (!internal::takeWindowSystemMouseEvent(ev)) return;
        Application::shared().postEvent(ev);
    }

public:
    // Counts a press at pos (widget coordinates) towards the next one's click count.
    void countPress(QPoint pos) {
        qint64 now = QDateTime::currentMSecsSinceEpoch();
        int interval = QApplication::doubleClickInterval();
        if (now - lastClick_ <= interval && (pos - lastClickPos_).manhattanLength() <= 4) ++clickCount_;
        else clickCount_ = 1;
        lastClick_ = now;
        lastClickPos_ = pos;
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        countPress(e->pos());
        EventType t = e->button() == Qt::LeftButton ? EventType::LeftMouseDown
                      : e->button() == Qt::RightButton ? EventType::RightMouseDown
                                                       : EventType::OtherMouseDown;
        postMouse(t, e, clickCount_);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        EventType t = e->button() == Qt::LeftButton ? EventType::LeftMouseUp
                      : e->button() == Qt::RightButton ? EventType::RightMouseUp
                                                       : EventType::OtherMouseUp;
        postMouse(t, e, clickCount_);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override { mousePressEvent(e); }
    void mouseMoveEvent(QMouseEvent* e) override {
        EventType t = (e->buttons() & Qt::LeftButton)    ? EventType::LeftMouseDragged
                      : (e->buttons() & Qt::RightButton) ? EventType::RightMouseDragged
                      : e->buttons()                     ? EventType::OtherMouseDragged
                                                         : EventType::MouseMoved;
        postMouse(t, e, t == EventType::MouseMoved ? 0 : clickCount_);
    }
    // The pointer left the content and the widgets on it (for another
    // window, the desktop, the menu bar): the tracking areas it was in hear
    // of it, as they do when it moves out of them inside the window.
    void leaveEvent(QEvent* e) override {
        QWidget::leaveEvent(e);
        const QPoint at = mapFromGlobal(QCursor::pos());
        Event ev = Event::mouse(EventType::MouseExited, toWindow(QPointF(at)), window_, 0, 0);
        Application::shared().postEvent(ev);
    }
    // Coming back: the areas under it hear it at once (a move to where the
    // pointer last was brings no move event).
    void enterEvent(QEnterEvent* e) override {
        QWidget::enterEvent(e);
        Event ev = Event::mouse(EventType::MouseEntered, toWindow(e->position()), window_, 0, 0);
        Application::shared().postEvent(ev);
    }
    void wheelEvent(QWheelEvent* e) override {
        Event ev = Event::mouse(EventType::ScrollWheel, toWindow(e->position()), window_, modifierFlags(e->modifiers()), 0);
        QPoint px = e->pixelDelta();
        QPoint deg = e->angleDelta();
        ev.deltaX = deg.x() / 120.0;
        ev.deltaY = deg.y() / 120.0;
        ev.hasPreciseScrollingDeltas = !px.isNull();
        ev.scrollingDeltaX = px.isNull() ? ev.deltaX : px.x();
        ev.scrollingDeltaY = px.isNull() ? ev.deltaY : px.y();
        // Qt marks the gliding after the fingers lift as momentum events and
        // ends them with a ScrollEnd: those are the momentum phases.
        switch (e->phase()) {
        case Qt::ScrollBegin: ev.phase = EventPhase::Began; momentum_ = false; break;
        case Qt::ScrollUpdate: ev.phase = EventPhase::Changed; break;
        case Qt::ScrollEnd:
            if (momentum_) ev.momentumPhase = EventPhase::Ended;
            else ev.phase = EventPhase::Ended;
            momentum_ = false;
            break;
        case Qt::ScrollMomentum:
            ev.momentumPhase = momentum_ ? EventPhase::Changed : EventPhase::Began;
            momentum_ = true;
            break;
        default: break;
        }
        Application::shared().postEvent(ev);
    }
    void postGesture(EventType t, QPointF pos, Qt::KeyboardModifiers mods, unsigned phase, double value) {
        Event ev = Event::mouse(t, toWindow(pos), window_, modifierFlags(mods), 0);
        ev.phase = phase;
        if (t == EventType::Magnify) ev.magnification = value;
        if (t == EventType::Rotate) ev.rotation = value;
        Application::shared().postEvent(ev);
    }
    // Touchpad gestures: zoom is the change in scale, rotation Qt's clockwise
    // degrees (counter-clockwise positive here), a swipe its direction.
    void nativeGesture(QNativeGestureEvent* e) {
        const QPointF pos = e->position();
        switch (e->gestureType()) {
        case Qt::BeginNativeGesture:
            inGesture_ = true;
            magnifying_ = rotating_ = false;
            postGesture(EventType::BeginGesture, pos, e->modifiers(), EventPhase::Began, 0);
            break;
        case Qt::EndNativeGesture:
            if (magnifying_) postGesture(EventType::Magnify, pos, e->modifiers(), EventPhase::Ended, 0);
            if (rotating_) postGesture(EventType::Rotate, pos, e->modifiers(), EventPhase::Ended, 0);
            postGesture(EventType::EndGesture, pos, e->modifiers(), EventPhase::Ended, 0);
            inGesture_ = magnifying_ = rotating_ = false;
            break;
        case Qt::ZoomNativeGesture:
        case Qt::RotateNativeGesture: {
            const bool zoom = e->gestureType() == Qt::ZoomNativeGesture;
            bool& started = zoom ? magnifying_ : rotating_;
            unsigned phase = !inGesture_ ? EventPhase::None : started ? EventPhase::Changed : EventPhase::Began;
            if (inGesture_) started = true;
            postGesture(zoom ? EventType::Magnify : EventType::Rotate, pos, e->modifiers(), phase,
                        zoom ? e->value() : -e->value());
            break;
        }
        case Qt::SwipeNativeGesture: {
            Event ev = Event::mouse(EventType::Swipe, toWindow(pos), window_, modifierFlags(e->modifiers()), 0);
            // Qt gives the direction as an angle (0, 90, 180, 270); the deltas
            // are -1 or 1 on one axis: 0 degrees is deltaX -1, 90 deltaY 1,
            // 180 deltaX 1, 270 deltaY -1.
            const double a = std::fmod(std::fmod(e->value(), 360.0) + 360.0, 360.0);
            const int quadrant = int(std::lround(a / 90.0)) % 4;
            static const int dx[] = {-1, 0, 1, 0}, dy[] = {0, 1, 0, -1};
            ev.deltaX = dx[quadrant];
            ev.deltaY = dy[quadrant];
            Application::shared().postEvent(ev);
            break;
        }
        default:
            break;  // panning arrives as wheel events; smart zoom has no event here
        }
    }
    // Touch-screen pinches: scale and rotation relative to the last update.
    void pinchGesture(QGestureEvent* e) {
        auto* pinch = static_cast<QPinchGesture*>(e->gesture(Qt::PinchGesture));
        if (!pinch) return;
        e->accept(pinch);
        const QPointF pos = mapFromGlobal(pinch->centerPoint());
        unsigned phase = pinch->state() == Qt::GestureStarted    ? EventPhase::Began
                         : pinch->state() == Qt::GestureFinished ? EventPhase::Ended
                         : pinch->state() == Qt::GestureCanceled ? EventPhase::Cancelled
                                                                 : EventPhase::Changed;
        const auto changed = pinch->changeFlags();
        if ((changed & QPinchGesture::ScaleFactorChanged) || phase != EventPhase::Changed)
            postGesture(EventType::Magnify, pos, QApplication::keyboardModifiers(), phase, pinch->scaleFactor() - 1);
        if (changed & QPinchGesture::RotationAngleChanged)
            postGesture(EventType::Rotate, pos, QApplication::keyboardModifiers(), phase,
                        -(pinch->rotationAngle() - pinch->lastRotationAngle()));
    }
    void keyEvent(QKeyEvent* e) { postKeyEventFromQt(e, window_); }
    void keyPressEvent(QKeyEvent* e) override { keyEvent(e); }
    void keyReleaseEvent(QKeyEvent* e) override { keyEvent(e); }
    // Tab and Shift-Tab are kit's: they walk the window's key-view loop.
    bool focusNextPrevChild(bool) override { return false; }
    bool event(QEvent* e) override {
        if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove || e->type() == QEvent::DragLeave ||
            e->type() == QEvent::Drop)
            return dragqt::handleEvent(*window_, e, height());
        if (e->type() == QEvent::InputMethod || e->type() == QEvent::InputMethodQuery)
            if (textinput::handleEvent(*window_, e)) return true;  // to the first responder's text view
        if (e->type() == QEvent::NativeGesture) {
            nativeGesture(static_cast<QNativeGestureEvent*>(e));
            return true;
        }
        if (e->type() == QEvent::Gesture) {
            pinchGesture(static_cast<QGestureEvent*>(e));
            return true;
        }
        if (e->type() == QEvent::ToolTip) {
            auto* he = static_cast<QHelpEvent*>(e);
            draw::Point p = toWindow(QPointF(he->pos()));
            if (View* content = window_->contentView())
                if (View* v = content->hitTest(p)) {
                    std::string tip = v->toolTipAtPoint(v->convertPointFromView(p, nullptr));
                    if (!tip.empty()) QToolTip::showText(he->globalPos(), QString::fromStdString(tip), this);
                    else QToolTip::hideText();
                }
            return true;
        }
        if (isBackingScaleChange(e)) window_->impl().updateBackingScale();
        if (e->type() == QEvent::Resize && !settingGeometry) {
            QSize s = static_cast<QResizeEvent*>(e)->size();
            window_->impl().qtResized(s.width(), s.height());
        }
        return QWidget::event(e);
    }

public:
    // Dragging on the title bar etc. is the window manager's; focus tells key state.
    void focusInEvent(QFocusEvent* e) override;
};

class TopWidget : public QMainWindow {
public:
    explicit TopWidget(Window* w) : window_(w) {
        content_ = new ContentWidget(w, this);
        setCentralWidget(content_);
    }
    Window* window_;
    ContentWidget* content_;
    QSize chrome_{0, 0};  // what lies around the content (a menu bar), as last laid out
    // The borders the window manager said it would draw, asked before the
    // window was shown (null when not asked or not told).
    QMargins anticipatedFrame_;
    bool closingFromKit_ = false;
    bool settingFullScreen_ = false;
    // Full-screen states the window system has yet to confirm, oldest first:
    // its confirmations arrive later, as spontaneous state changes, and must
    // not be taken for the user's own.
    std::deque<bool> unconfirmedFullScreen_;

    // The native window was destroyed by someone else. The widget gives it
    // up (a later show makes a new one) and kit hears a close request; a
    // window kit keeps open (its document asks whether to save) comes back.
    void nativeWindowDestroyed() {
        QPointer<TopWidget> self(this);
        hide();
        destroy(true, true);
        window_->impl().qtCloseRequested();
        if (self && !self->closingFromKit_ && self->window_->isVisible() && !self->window_->isMiniaturized())
            self->show();
    }

    void setFullScreenFromKit(bool on, bool maximized) {
        expectConfirmation(on);
        settingFullScreen_ = true;
        if (on) showFullScreen();
        else if (maximized) showMaximized();
        else showNormal();
        settingFullScreen_ = false;
    }
    void expectConfirmation(bool on) {
        unconfirmedFullScreen_.push_back(on);
        // A window system that confirms nothing must not hold back later changes for long.
        while (unconfirmedFullScreen_.size() > 16) unconfirmedFullScreen_.pop_front();
    }
    void fullScreenStateChanged(bool spontaneous) {
        const bool on = isFullScreen();
        if (settingFullScreen_) return;  // kit's own request, already in kit's state
        if (!spontaneous) {
            // Set on the widget directly, as the window manager's own keys do.
            expectConfirmation(on);
            window_->impl().qtFullScreenChanged(on);
            return;
        }
        auto it = std::find(unconfirmedFullScreen_.begin(), unconfirmedFullScreen_.end(), on);
        if (it != unconfirmedFullScreen_.end()) {
            unconfirmedFullScreen_.erase(unconfirmedFullScreen_.begin(), it + 1);
            return;
        }
        unconfirmedFullScreen_.clear();
        window_->impl().qtFullScreenChanged(on);
    }

protected:
    // The layout sets the window's minimum anew when its bars change: held
    // inside the screen again afterwards.
    bool event(QEvent* e) override {
        const bool done = QMainWindow::event(e);
        if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Show) holdMinimumInsideScreen();
        return done;
    }
    void holdMinimumInsideScreen();
    void closeEvent(QCloseEvent* e) override {
        if (closingFromKit_) return;
        e->ignore();
        window_->impl().qtCloseRequested();
    }
    void moveEvent(QMoveEvent*) override {
        if (settingGeometry) return;
        QPoint g = content_->mapToGlobal(QPoint(0, 0));
        window_->impl().qtMoved(g.x(), g.y());
    }
public:
    // Activation. kit asks the window system once when it makes a window key;
    // the notices of that activation (a window manager may send one for
    // mapping the window and one for the request, late, after kit asked for
    // another window) are echoes of kit's own request and are not reported
    // back. An activation kit did not ask for (a click, the window manager)
    // is reported, and kit records the key window without asking again:
    // requests and notices never feed each other, so two windows cannot hand
    // the key state back and forth.
    void activateFromKit(bool evenIfActive = false) {
        // A window under an alert shown as a sheet (the desktop's dialog,
        // modal to it): the alert takes the keys, as the window manager
        // would give it them, or the keys go to a window that refuses them.
        if (activateWindowModalDialogOf(this)) return;
        if (isActiveWindow() && !evenIfActive) return;  // already active: no notice will come
        askedToActivate_ = true;
        askedAt_.start();
        activateWindow();
    }
    void activationChanged() {
        const bool active = isActiveWindow();
        if (active == reportedActive_) return;  // focus moving inside the window
        reportedActive_ = active;
        if (!active) {
            window_->impl().qtActivated(false);
            return;
        }
        // Echoes come within moments; a request unanswered that long was refused.
        if (askedToActivate_ && askedAt_.elapsed() < EchoMilliseconds) return;
        askedToActivate_ = false;
        // The desktop moved the focus itself: what kit asked for before is over.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* t = dynamic_cast<TopWidget*>(w)) t->askedToActivate_ = false;
        window_->impl().qtActivated(true);
    }
    static constexpr qint64 EchoMilliseconds = 1000;

private:
    bool askedToActivate_ = false, reportedActive_ = false;
    QElapsedTimer askedAt_;

protected:
    void changeEvent(QEvent* e) override {
        if (e->type() == QEvent::ActivationChange) activationChanged();
        if (e->type() == QEvent::WindowStateChange) {
            // Full screen shows the content alone: the menu bar hides, as the
            // desktop's own menu bar does elsewhere. Key equivalents go through
            // kit's menus, so the menu's keys keep working.
            if (QWidget* bar = menuWidget()) bar->setVisible(!isFullScreen());
            fullScreenStateChanged(e->spontaneous());
            // Brought back from the task bar by the desktop.
            if (!isMinimized()) window_->impl().qtDeminiaturized();
            // Sent there by the desktop (the title bar's button, a key of its own).
            else window_->impl().qtMiniaturized();
        }
        QMainWindow::changeEvent(e);
    }
};

TopWidget* top(void* w) { return static_cast<TopWidget*>(w); }

void ContentWidget::focusInEvent(QFocusEvent* e) {
    if (auto* t = dynamic_cast<TopWidget*>(window())) t->activationChanged();
    QWidget::focusInEvent(e);
}

std::map<int, QPointer<QTimer>>& timers() {
    static std::map<int, QPointer<QTimer>> t;
    return t;
}

void fillQMenu(QMenu* qm, Menu& menu);

// The modifiers of the last key or button event a menu received: an item
// is chosen inside the handling of such an event (Return, a release over
// the item), and its action runs a turn later.
class MenuInput : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
                modifiers = static_cast<QInputEvent*>(e)->modifiers();
                seen = true;
                break;
            default: break;
        }
        return false;
    }
    Qt::KeyboardModifiers modifiers;
    bool seen = false;
};

MenuInput& menuInput() {
    static MenuInput* filter = new MenuInput;  // lives for the process, with the menus
    return *filter;
}

unsigned menuChoiceModifiers() {
    MenuInput& in = menuInput();
    // Chosen otherwise (the accessibility bridge, a script): the keys held now.
    const Qt::KeyboardModifiers m = in.seen ? in.modifiers : QGuiApplication::keyboardModifiers();
    in.seen = false;
    return modifierFlags(m);
}

// An item's image where the mark goes (a mixed state's dash takes its place).
void showMenuItemImage(QAction* a, const MenuItem& item) {
    if (!item.image() || item.state() == ControlState::Mixed) return;
    a->setIcon(controls::toQIcon(item.image()));
    a->setIconVisibleInMenu(true);
}

QAction* makeAction(QMenu* parent, Menu& menu, std::size_t index) {
    MenuItem* item = menu.itemAt(index);
    if (item->isSeparatorItem()) return parent->addSeparator();
    QString title = QString::fromStdString(item->title());
    title.replace("&", "&&");
    if (item->indentationLevel() > 0) title = QString(item->indentationLevel() * 2, ' ') + title;
    QAction* a = parent->addAction(title);
    a->setVisible(!item->isHidden());
    a->setEnabled(item->isEnabled());
    // Shown for disabled items too: it may say why the item is off.
    if (!item->toolTip().empty()) a->setToolTip(QString::fromStdString(item->toolTip()));
    controls::showMenuItemState(a, item->state());
    showMenuItemImage(a, *item);
    if (!item->keyEquivalent().empty()) {
        QString seq = QString::fromStdString(keyEquivalentText(item->keyEquivalent(), item->keyEquivalentModifierMask()));
        // Shown only: key equivalents are dispatched through kit's own event queue.
        a->setShortcut(QKeySequence(seq));
        a->setShortcutContext(Qt::WidgetShortcut);
    }
    if (Menu* sub = item->submenu()) {
        auto* qsub = new QMenu(title, parent);
        fillQMenu(qsub, *sub);
        a->setMenu(qsub);
    } else {
        Menu* mp = &menu;
        QObject::connect(a, &QAction::triggered, [mp, index] {
            auto self = mp->shared_from_this();
            const unsigned flags = menuChoiceModifiers();
            fnd::RunLoop::main().performOnNextTurn([self, index, flags] {
                internal::performMenuChoice(flags, [&] { self->performActionForItemAt(index); });
            });
        });
    }
    return a;
}

void fillQMenu(QMenu* qm, Menu& menu) {
    qm->installEventFilter(&menuInput());
    qm->clear();
    qm->setToolTipsVisible(true);  // only items with a tool tip of their own show one
    for (std::size_t i = 0; i < menu.numberOfItems(); ++i) makeAction(qm, menu, i);
    Menu* mp = &menu;
    QObject::connect(qm, &QMenu::aboutToShow, qm, [qm, mp] {
        menuInput().seen = false;
        // A menu opened during a click-by-click interaction ends it first.
        Application::shared().interruptTracking();
        if (mp->delegate()) mp->delegate()->menuWillOpen(*mp);
        mp->update();
        // Rebuild with the validated state.
        qm->clear();
        for (std::size_t i = 0; i < mp->numberOfItems(); ++i) makeAction(qm, *mp, i);
    });
}

}  // namespace

// The X window a top-level widget shows now. Qt may give the widget's
// window a new native one of its own (a window's surface made anew as it is
// shown): the widget's own id then still names the old one, which X reports
// destroyed, and that window is not gone.
static WId currentNativeWindow(QWidget* w) {
    QWindow* handle = w->windowHandle();
    // Asked only of a window that has its native one (asking makes one).
    return handle && handle->handle() ? handle->winId() : WId(0);
}

// The top-level widget whose window shows on the X window ID now. The
// widget's own id is asked first (it is the one of every window Qt has not
// made anew); a window given a new native one is found among kit's windows.
static TopWidget* topWidgetShowing(WId id) {
    if (auto* t = dynamic_cast<TopWidget*>(QWidget::find(id)); t && currentNativeWindow(t) == id) return t;
    if (!Application::exists()) return nullptr;
    for (Window* w : Application::shared().windows()) {
        auto* t = w ? dynamic_cast<TopWidget*>(static_cast<QWidget*>(w->nativeWindow())) : nullptr;
        if (t && currentNativeWindow(t) == id) return t;
    }
    return nullptr;
}

void ensureQtApplication() {
    if (QCoreApplication::instance()) return;
    if (isHeadless() && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    new QApplication(qtArgc, qtArgv);  // lives for the process
    // The desktop turning to another program and back: the application
    // resigns active and becomes active again. Followed once it runs
    // (finishing launching makes it active itself).
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, qApp, [](Qt::ApplicationState state) {
        if (!Application::exists() || !Application::shared().isRunning()) return;
        if (state == Qt::ApplicationActive) Application::shared().activate();
        else Application::shared().deactivate();
    });
    // The window manager frames a window some time after it is shown: only
    // then is the whole frame, its borders included, kept on screen.
    // Called for every map, expose, configure and frame-extents event: the
    // window is looked up by its id, not searched for among all widgets.
    x11::watchFraming([](unsigned long id) {
        TopWidget* t = topWidgetShowing(WId(id));
        if (!t) return;
        // After Qt has read the event itself (the frame's extents among it).
        QPointer<TopWidget> framed(t);
        callSoon([framed] {
            if (framed && !framed->closingFromKit_) framed->window_->impl().keepOnScreenOnceFramed();
        });
    });
    // Keys typed right after the answer of a dialog, sent by the server to
    // the dialog (or to its completion list) before it went: to the key window.
    sendKeysOfHiddenWindowsToKeyWindow();
    x11::sendKeysOfGoneWindowsTo([]() -> unsigned long {
        if (!Application::exists()) return 0;
        Window* key = Application::shared().keyWindow();
        auto* widget = key ? static_cast<QWidget*>(key->nativeWindow()) : nullptr;
        if (WId id = widget ? currentNativeWindow(widget) : WId(0)) return id;
        QWindow* focus = QGuiApplication::focusWindow();
        return focus && focus->handle() ? focus->winId() : 0;
    });
    // A window destroyed from outside (not closed through the window
    // manager's request, which comes as a close event): the program takes
    // it as closed, so that it does not count a window nobody can see.
    x11::watchDestroyedWindows([](unsigned long id) {
        // Looked up after Qt has read the notice: the widget may have made
        // a new native window of its own meanwhile, and then it is not this one.
        callSoon([id] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* t = dynamic_cast<TopWidget*>(w);
                if (t && !t->closingFromKit_ && currentNativeWindow(t) == WId(id)) {
                    t->nativeWindowDestroyed();
                    return;
                }
            }
        });
    });
    // Lets the desktop match the windows to the launcher entry (icon, name).
    QGuiApplication::setDesktopFileName(QStringLiteral("com.zorvworks.zorvdravel"));
    // After Qt's own factories (the last installed is asked first), before
    // any widget is asked for its accessible interface.
    accessibility::installQtBridge();
}

bool isHeadless() {
    if (std::getenv("ZD_RUNNING_TESTS")) return true;
    const char* p = std::getenv("QT_QPA_PLATFORM");
    if (p && std::strcmp(p, "offscreen") == 0) return true;
    return QGuiApplication::platformName() == "offscreen";
}

draw::Rect primaryScreenGeometry() {
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        QRect g = s->geometry();
        return {double(g.x()), double(g.y()), double(g.width()), double(g.height())};
    }
    return {0, 0, 1920, 1080};
}

void processQtEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void countPressTakenByPopup(double globalX, double globalY) {
    const QPoint global(int(std::lround(globalX)), int(std::lround(globalY)));
    if (auto* content = dynamic_cast<ContentWidget*>(QApplication::widgetAt(global)))
        content->countPress(content->mapFromGlobal(global));
}

namespace {

// Holds back the user's input while busy work gives the interface a turn:
// only mouse and key events to one content widget pass (kit translates them
// into its queue); the menu bars, native text fields, other windows and the
// window manager's close requests get nothing.
class InputHold : public QObject {
public:
    explicit InputHold(QObject* allowed) : allowed_(allowed) {}
    bool eventFilter(QObject* receiver, QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
                // Widgets only: a window hands them on to its widgets, which
                // come here again.
                if (!receiver->isWidgetType()) return false;
                return receiver != allowed_;
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
            case QEvent::ContextMenu:
            case QEvent::Close:
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::NativeGesture:
            case QEvent::Gesture:
            case QEvent::TabletPress:
            case QEvent::TabletRelease:
            case QEvent::TabletMove:
                if (e->type() == QEvent::Close) {
                    // A close request refused: the window stays open.
                    if (!receiver->isWidgetType()) return false;
                    e->ignore();
                }
                return true;
            default: return false;
        }
    }

private:
    QObject* allowed_;
};

}  // namespace

void processQtEventsHoldingInput(void* allowedWindowWidget) {
    QObject* allowed = allowedWindowWidget ? static_cast<QObject*>(contentWidget(allowedWindowWidget)) : nullptr;
    InputHold hold(allowed);
    QCoreApplication::instance()->installEventFilter(&hold);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::instance()->removeEventFilter(&hold);
}

namespace {
// Whole milliseconds, rounded up: a Qt timer never ends before the delay.
int timerMilliseconds(double seconds) {
    if (!(seconds > 0)) return 0;
    return int(std::min(std::ceil(seconds * 1000.0), 24.0 * 3600 * 1000));
}
}  // namespace

void waitForQtEvents(double seconds) {
    // processEvents with a time limit never waits; the timer bounds a real wait.
    QTimer limit;
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer);
    limit.start(timerMilliseconds(seconds));
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void callSoon(std::function<void()> fn) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

void scheduleTimer(int slot, double seconds, std::function<void()> fn) {
    auto& t = timers()[slot];
    if (!t) {
        t = new QTimer(QCoreApplication::instance());
        t->setSingleShot(true);
        // A coarse timer may end up to 5% early, before anything is due.
        t->setTimerType(Qt::PreciseTimer);
    }
    QObject::disconnect(t, nullptr, nullptr, nullptr);
    QObject::connect(t, &QTimer::timeout, std::move(fn));
    t->start(timerMilliseconds(seconds));
}

int execQt() { return QApplication::exec(); }
// exit, not quit: Qt's quit first asks every window to close, and a kit
// window answers a close request by asking kit (which already decided to
// terminate), so the quit would be cancelled and the program go on.
void quitQt() { QCoreApplication::exit(0); }

static const char* const kHeldWeakly = "zdHeldWeakly";
void noteWidgetHeldWeakly(void* widget) {
    if (widget) static_cast<QObject*>(widget)->setProperty(kHeldWeakly, true);
}
bool isWidgetHeldWeakly(const void* widget) {
    return widget && static_cast<const QObject*>(widget)->property(kHeldWeakly).toBool();
}
void beep() {
    if (!isHeadless()) QApplication::beep();
}

void* createWindowWidget(Window* window) {
    auto* w = new TopWidget(window);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    if (!(window->styleMask() & WindowStyle::Titled) && !window->isSheet()) {
        // Borderless windows (tips, pop-ups) get no frame from the window
        // manager and never take the focus from the window they serve.
        w->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
        w->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    return w;
}
void* createEmbeddedWindowWidget(Window* window, int width, int height) {
    auto* w = new TopWidget(window);
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    // Keys stay with the window the widget is shown in.
    w->setFocusPolicy(Qt::NoFocus);
    w->content_->setFocusPolicy(Qt::NoFocus);
    w->setFixedSize(width, height);
    return w;
}
bool embeddedWidgetScreenOrigin(void* widget, int& x, int& y) {
    TopWidget* t = top(widget);
    if (!t->isVisible()) return false;
    const QPoint g = t->content_->mapToGlobal(QPoint(0, 0));
    x = g.x();
    y = g.y();
    return true;
}
void destroyWindowWidget(void* widget) {
    if (desktopGone("a window")) return;
    TopWidget* t = top(widget);
    t->closingFromKit_ = true;
    // A dialog shown over the window (a file panel, a page set-up panel)
    // belongs to whoever opened it: a panel that deletes it once its modal
    // run returns, or a call still running on the stack. The window gives
    // it up and closes it instead of deleting it with itself, which would
    // free it twice, or free a dialog its own modal run still uses.
    for (QDialog* dialog : t->findChildren<QDialog*>()) {
        QWidget* over = dialog->parentWidget();
        if (!over || over->window() != t) continue;  // a dialog over another dialog goes with that one
        // Asked before it is taken off: a widget given a new parent is hidden,
        // and a window being closed hides its dialogs with itself.
        const bool open = !dialog->isHidden();
        dialog->setParent(nullptr, dialog->windowFlags());
        if (open) dialog->reject();
    }
    delete t;
}
static void holdTopMinimumInsideScreen(TopWidget* t);
static void hangSheetFromItsWindow(TopWidget* t);
void setWidgetVisible(void* widget, bool visible) {
    TopWidget* t = top(widget);
    if (visible) holdTopMinimumInsideScreen(t);
    t->setVisible(visible);
    if (visible) {
        hangSheetFromItsWindow(t);
        // The window manager maps the window while its first pass is drawn:
        // the request would otherwise wait in Qt's buffer until that pass
        // ends, and the window's first pixels for the map after it.
        x11::sendRequests();
    }
}
void setWidgetMinimized(void* widget, bool minimized) {
    TopWidget* t = top(widget);
    const Qt::WindowStates state = t->windowState();
    if (minimized == bool(state & Qt::WindowMinimized)) return;
    t->setWindowState(minimized ? (state | Qt::WindowMinimized) : (state & ~Qt::WindowMinimized));
}
bool startWidgetSystemMove(void* widget) {
    TopWidget* t = top(widget);
    QWindow* handle = t->windowHandle();
    return handle && handle->startSystemMove();
}
bool pointerLocationOnScreen(draw::Point& location) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    const QPoint p = QCursor::pos();
    location = {double(p.x()), primaryScreenGeometry().size.height - p.y()};
    return true;
}
// The window manager reads the limits of the top-level window, not of its
// content: the window is held to the content's limit plus what lies around
// the content (a menu bar), as measured when the geometry was last laid out.
static void holdTopToContentMaximum(TopWidget* t) {
    const QSize content = t->content_->maximumSize();
    t->setMaximumSize(content.width() >= QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX : content.width() + t->chrome_.width(),
                      content.height() >= QWIDGETSIZE_MAX ? QWIDGETSIZE_MAX : content.height() + t->chrome_.height());
}
void setWidgetGeometry(void* widget, int x, int y, int width, int height) {
    TopWidget* t = top(widget);
    // The kit frame is the content area: the menu bar adds its height above it.
    settingGeometry = true;
    // The window's own limit goes while the chrome is measured.
    t->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The chrome as laid out now, so that a shown window is asked for its
    // final geometry at once: the window system answers every request later,
    // in turn, and the answer to a passing one (the content's size alone)
    // would come after kit's frame was set and be taken for a change the
    // window manager made.
    if (t->layout()) t->layout()->activate();
    auto chrome = [t] { return QSize(t->width() - t->content_->width(), t->height() - t->content_->height()); };
    QSize around = chrome();
    for (int pass = 0; pass < 2; ++pass) {
        t->setGeometry(x, y - around.height(), width + around.width(), height + around.height());
        if (t->layout()) t->layout()->activate();
        // Measured again: not laid out before, a menu bar that wraps at the
        // new width, or a window that was held below its content's minimum
        // (its chrome then measured short), which would leave the content
        // lower than asked and the window's bottom below the screen.
        const QSize now = chrome();
        if (t->content_->size() == QSize(width, height) && now == around) break;
        around = now;
    }
    if (t->content_->width() == width && t->content_->height() == height)
        t->chrome_ = QSize(std::max(0, around.width()), std::max(0, around.height()));
    holdTopToContentMaximum(t);
    settingGeometry = false;
}
void setWidgetTitle(void* widget, const std::string& title, bool edited) {
    top(widget)->setWindowTitle(QString::fromStdString(title) + "[*]");
    top(widget)->setWindowModified(edited);
}
// A window that cannot change its size offers no maximize: the window
// manager draws no maximize button for it (Qt writes the flags into the
// Motif hints). A window that can grow again gets the usual buttons back.
static const char* const NoMaximizeProperty = "kitNoMaximize";
static void offerMaximizeOnlyWhenItCanGrow(TopWidget* t) {
    const Qt::WindowFlags now = t->windowFlags();
    if ((now & Qt::WindowType_Mask) != Qt::Window) return;
    const QSize min = t->content_->minimumSize(), max = t->content_->maximumSize();
    const bool fixed = max.width() < QWIDGETSIZE_MAX && max.height() < QWIDGETSIZE_MAX && min == max;
    const bool held = t->property(NoMaximizeProperty).toBool();
    if (fixed == held) return;
    const Qt::WindowFlags buttons = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                    Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    const Qt::WindowFlags next = fixed ? ((now | buttons) & ~Qt::WindowFlags(Qt::WindowMaximizeButtonHint))
                                       : (now & ~buttons);
    t->setProperty(NoMaximizeProperty, fixed);
    if (next == now) return;
    // New flags hide a shown window: it is shown again.
    const bool shown = t->isVisible();
    t->setWindowFlags(next);
    if (shown) t->show();
}
// What lies around the content (menu bar, tool bar) adds to the window's
// minimum: on a small screen, or at a large scale factor, that sum may
// exceed the work area, and the window manager then puts the title bar
// above the top of the screen. The window's minimum is held to what fits
// inside the work area with the window manager's frame (a usual title bar
// before it was framed); the content gives way there.
static const char* const HeldMinimumProperty = "kitHeldMinimum";
// The window manager's frame around a shown window (none before it is
// framed), as the window system tells it now. The widget's own frame
// geometry is not asked: it keeps the frame it had at its last move or
// resize, which for a window given a new native window can be the none of
// the moment before the window manager framed it.
static QMargins windowManagerFrame(TopWidget* t) {
    if (!t->isVisible()) return {};
    QWindow* handle = t->windowHandle();
    return handle && handle->handle() ? handle->frameMargins() : QMargins();
}
// The frame as framed, else as the window manager said it would frame the window.
static QMargins expectedWindowManagerFrame(TopWidget* t) {
    const QMargins frame = windowManagerFrame(t);
    return frame.isNull() ? t->anticipatedFrame_ : frame;
}
static void holdTopMinimumInsideScreen(TopWidget* t) {
    QLayout* layout = t->layout();
    if (!layout) return;
    QScreen* screen = t->screen() ? t->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    int above = 0, below = 0, left = 0, right = 0;
    if (const QMargins frame = expectedWindowManagerFrame(t); !frame.isNull()) {
        above = frame.top();
        below = frame.bottom();
        left = frame.left();
        right = frame.right();
    } else if (!isHeadless()) {
        above = 28;
    }
    const QSize room(std::max(1, area.width() - left - right), std::max(1, area.height() - above - below));
    const bool held = t->property(HeldMinimumProperty).toBool();
    const QSize wanted = layout->totalMinimumSize();
    if (wanted.width() <= room.width() && wanted.height() <= room.height()) {
        if (held) {
            // No minimum of its own: the layout keeps the window's from here.
            t->setProperty(HeldMinimumProperty, false);
            t->setMinimumSize(0, 0);
            layout->activate();
        }
        return;
    }
    t->setProperty(HeldMinimumProperty, true);
    t->setMinimumSize(wanted.boundedTo(room));
}
void TopWidget::holdMinimumInsideScreen() { holdTopMinimumInsideScreen(this); }
void setWidgetMinimumSize(void* widget, int width, int height) {
    TopWidget* t = top(widget);
    if (t->content_->minimumSize() != QSize(width, height)) {
        t->content_->setMinimumSize(width, height);
        // The window's own minimum follows at once (a smaller frame set next
        // would otherwise be held to the old one).
        if (t->layout()) t->layout()->activate();
        offerMaximizeOnlyWhenItCanGrow(t);
    }
    holdTopMinimumInsideScreen(t);
}
void setWidgetMaximumSize(void* widget, int width, int height) {
    TopWidget* t = top(widget);
    t->content_->setMaximumSize(width > 0 ? width : QWIDGETSIZE_MAX, height > 0 ? height : QWIDGETSIZE_MAX);
    holdTopToContentMaximum(t);
    offerMaximizeOnlyWhenItCanGrow(t);
}
void setWidgetSizeLimits(void* widget, int minWidth, int minHeight, int maxWidth, int maxHeight) {
    TopWidget* t = top(widget);
    const QSize min(minWidth, minHeight);
    const QSize max(maxWidth > 0 ? maxWidth : QWIDGETSIZE_MAX, maxHeight > 0 ? maxHeight : QWIDGETSIZE_MAX);
    if (t->content_->minimumSize() != min || t->content_->maximumSize() != max) {
        // Both limits move together: the old maximum never holds the new
        // minimum back, and the window never passes through a size it may
        // grow from (which would give it a maximize button for a moment).
        // The content takes its new size when its frame is set next.
        const bool was = std::exchange(settingGeometry, true);
        t->content_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        t->content_->setMinimumSize(min);
        t->content_->setMaximumSize(max);
        if (t->layout()) t->layout()->activate();
        holdTopToContentMaximum(t);
        settingGeometry = was;
        offerMaximizeOnlyWhenItCanGrow(t);
    }
    holdTopMinimumInsideScreen(t);
}
void setWidgetFloating(void* widget, bool floating) {
    TopWidget* t = top(widget);
    const Qt::WindowFlags now = t->windowFlags();
    const Qt::WindowFlags next =
        floating ? (now | Qt::Tool | Qt::WindowStaysOnTopHint) : (now & ~Qt::WindowFlags(Qt::WindowStaysOnTopHint));
    if (next == now) return;
    // New flags hide a shown window: it is shown again.
    const bool shown = t->isVisible();
    t->setWindowFlags(next);
    if (shown) t->show();
}
static const char* const SheetParentProperty = "kitSheetParent";
// Qt sets a window's transient parent from its parent widget when it shows
// it: a sheet (a window of its own) gets its window's once shown.
static void hangSheetFromItsWindow(TopWidget* t) {
    auto* p = qobject_cast<QWidget*>(t->property(SheetParentProperty).value<QObject*>());
    QWindow* w = t->windowHandle();
    if (w && p && p->windowHandle() && w->transientParent() != p->windowHandle())
        w->setTransientParent(p->windowHandle());
}
void setWidgetSheetOf(void* sheet, void* parent) {
    TopWidget* t = top(sheet);
    if (t->isVisible()) return;
    const Qt::WindowFlags flags = t->windowFlags();
    if (!parent) {
        if (t->property(SheetParentProperty).isNull()) return;
        t->setProperty(SheetParentProperty, QVariant());
        t->setWindowModality(Qt::NonModal);
        if ((flags & Qt::WindowType_Mask) == Qt::Dialog) t->setWindowFlags((flags & ~Qt::WindowType_Mask) | Qt::Window);
        if (QWindow* w = t->windowHandle()) w->setTransientParent(nullptr);
        return;
    }
    TopWidget* p = top(parent);
    t->setProperty(SheetParentProperty, QVariant::fromValue<QObject*>(p));
    // A dialog of its window for the window manager, which keeps it above
    // that window (only such windows carry the window they belong to).
    if ((flags & Qt::WindowType_Mask) == Qt::Window) t->setWindowFlags((flags & ~Qt::WindowType_Mask) | Qt::Dialog);
    t->setWindowModality(Qt::WindowModal);
    t->winId();  // the native window, to hang from its window's
    p->winId();
    hangSheetFromItsWindow(t);
}
void updateWidget(void* widget, int x, int y, int width, int height) { top(widget)->content_->update(x, y, width, height); }
// Qt posts a widget's update request at low priority: it waits for every
// other event posted meanwhile, kit's next turns among them.
void sendWidgetUpdates(void* widget) {
    if (!widget) return;
    QWidget* t = top(widget);
    // A window not on the screen (yet, or hidden) keeps its request for Qt's own turn.
    if (!t->isVisible() || !t->windowHandle() || !t->windowHandle()->isExposed()) return;
    QCoreApplication::sendPostedEvents(t, QEvent::UpdateRequest);
}
void raiseWidget(void* widget) {
    if (!isHeadless()) top(widget)->raise();
}
void setWidgetFullScreen(void* widget, bool on, bool maximized) { top(widget)->setFullScreenFromKit(on, maximized); }
bool widgetIsMaximized(void* widget) { return top(widget)->isMaximized(); }
void setWidgetCursor(void* widget, Cursor cursor) {
    QWidget* content = top(widget)->content_;
    QCursor image;
    if (cursors::toQCursor(cursor, content->devicePixelRatioF(), image)) content->setCursor(image);
    else content->setCursor(cursorShape(cursor));
}
void activateWidget(void* widget) { top(widget)->activateFromKit(); }
void activateWidgetAlways(void* widget, std::function<bool()> stillWanted) {
    // After the pop-up's grab is over: the window system ignores a request made during it.
    QPointer<TopWidget> t(top(widget));
    QTimer::singleShot(100, [t, stillWanted = std::move(stillWanted)] {
        if (t && t->isVisible() && (!stillWanted || stillWanted())) {
            t->activateFromKit(true);
            t->raise();
        }
    });
}

namespace {
// The visible dialogs modal to owner alone: a dialog with owner as its parent
// widget, or a sheet hung from owner's native window.
bool isWindowModalDialogOf(QWidget* w, QWidget* owner) {
    if (w == owner || !w->isVisible() || w->windowModality() != Qt::WindowModal) return false;
    if (w->parentWidget() && w->parentWidget()->window() == owner) return true;
    QWindow* h = w->windowHandle();
    return h && owner->windowHandle() && h->transientParent() == owner->windowHandle();
}
std::vector<QWidget*> windowModalDialogsOf(QWidget* owner) {
    std::vector<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (isWindowModalDialogOf(w, owner)) out.push_back(w);
    return out;
}
// The dialog that takes owner's keys: the one Qt's modality leaves
// unblocked, at the end of the chain of dialogs modal to one another (an
// alert over a sheet). Among dialogs side by side Qt lets the one shown last
// take the input: that one when it is the last modal window shown, else the
// first found (kit shows one at a time).
QWidget* frontWindowModalDialogOf(QWidget* owner) {
    QWidget* front = nullptr;
    for (std::vector<QWidget*> level = windowModalDialogsOf(owner); !level.empty();
         level = windowModalDialogsOf(front)) {
        front = level.front();
        QWindow* lastShown = QGuiApplication::modalWindow();
        for (QWidget* w : level)
            if (w->windowHandle() && w->windowHandle() == lastShown) front = w;
    }
    return front;
}
}  // namespace

bool activateWindowModalDialogOf(void* widget) {
    QWidget* owner = top(widget);
    QWidget* front = frontWindowModalDialogOf(owner);
    if (!front) return false;
    // One of the window's dialogs has the focus already (the user's click,
    // or Qt handing a blocked window's focus to the dialog over it): asking
    // for another would take it away, and that one's activation would ask
    // again.
    QWidget* active = QApplication::activeWindow();
    std::vector<QWidget*> level = windowModalDialogsOf(owner);
    while (!level.empty()) {
        std::vector<QWidget*> next;
        for (QWidget* w : level) {
            if (w == active) return true;
            for (QWidget* c : windowModalDialogsOf(w)) next.push_back(c);
        }
        level = std::move(next);
    }
    front->raise();
    front->activateWindow();
    return true;
}

void* windowModalDialogShownOn(void* widget) {
    if (!widget) return nullptr;
    auto* owner = static_cast<QWidget*>(widget);
    std::vector<QWidget*> dialogs = windowModalDialogsOf(owner->window());
    return dialogs.empty() ? nullptr : dialogs.front();
}

void testing::activateAsTheDesktop(void* widget) { top(widget)->activateWindow(); }

int chromeHeightAbove(void* widget) {
    TopWidget* t = top(widget);
    if (t->layout()) t->layout()->activate();
    // Menu bar and tool bars inside the window, then the window manager's
    // title bar (known once the window was framed; a usual height before).
    int inside = std::max(0, t->content_->mapTo(t, QPoint(0, 0)).y());
    const QMargins framed = windowManagerFrame(t);
    const bool anticipated = framed.isNull() && !t->anticipatedFrame_.isNull();
    int titleBar = anticipated ? t->anticipatedFrame_.top() : framed.top();
    // Until the window manager has framed the window (it tells Qt its
    // border some time after the window is mapped) a usual height stands
    // in, unless it said what it would draw.
    if (titleBar <= 0 && !anticipated && !isHeadless()) titleBar = 28;
    return inside + std::max(0, titleBar);
}

int chromeHeightBelow(void* widget) {
    TopWidget* t = top(widget);
    // The window manager's border under the content (known once framed, or as anticipated).
    return std::max(0, expectedWindowManagerFrame(t).bottom());
}

void anticipateFraming(void* widget) {
    TopWidget* t = top(widget);
    if (t->isVisible() || isHeadless() || !x11::isAvailable()) return;
    // Asked once: the window manager draws the same borders around each
    // such window. One that lists the request and does not answer in time
    // costs the first window the wait and no other.
    static bool asked = false;
    static QMargins pixels;
    if (!asked) {
        asked = true;
        constexpr double WaitSeconds = 0.1;  // openbox answers within a millisecond or two
        int left = 0, right = 0, above = 0, below = 0;
        if (x11::frameExtentsOfNormalWindow(WaitSeconds, left, right, above, below) == x11::FrameExtents::Known)
            pixels = QMargins(left, above, right, below);
    }
    // The window manager counts device pixels, Qt's frame margins points.
    const qreal scale = t->devicePixelRatioF() > 0 ? t->devicePixelRatioF() : 1.0;
    t->anticipatedFrame_ = QMargins(qRound(pixels.left() / scale), qRound(pixels.top() / scale),
                                    qRound(pixels.right() / scale), qRound(pixels.bottom() / scale));
}

void windowManagerBorders(void* widget, int& above, int& below, int& left, int& right) {
    const QMargins frame = windowManagerFrame(top(widget));
    above = std::max(0, frame.top());
    below = std::max(0, frame.bottom());
    left = std::max(0, frame.left());
    right = std::max(0, frame.right());
}

void chromeWidthsBeside(void* widget, int& left, int& right) {
    TopWidget* t = top(widget);
    const QMargins frame = expectedWindowManagerFrame(t);
    left = std::max(0, frame.left());
    right = std::max(0, frame.right());
}

bool isFramed(void* widget) {
    TopWidget* t = top(widget);
    return !windowManagerFrame(t).isNull();
}

bool isPlaced(void* widget) {
    TopWidget* t = top(widget);
    if (!t->isVisible()) return false;
    int x = 0, y = 0, width = 0, height = 0;
    if (!x11::viewableGeometry(currentNativeWindow(t), x, y, width, height))
        return QGuiApplication::platformName() != QLatin1String("xcb");  // Qt's record is all there is
    // Qt catches up with the window system's notices in steps; in between
    // its record of the window may hold a size the window never had.
    // The window system counts device pixels, Qt points: at a scale factor
    // other than 1 the two are compared in device pixels, give or take the
    // rounding of a fractional scale.
    const qreal scale = t->devicePixelRatioF() > 0 ? t->devicePixelRatioF() : 1.0;
    const QRect g = t->geometry();
    const int slack = scale == 1.0 ? 0 : int(std::ceil(scale));
    const auto near = [slack](double points, int pixels) { return std::abs(points - pixels) <= slack; };
    if (!near(g.x() * scale, x) || !near(g.y() * scale, y) || !near(g.width() * scale, width) ||
        !near(g.height() * scale, height))
        return false;
    // And the content, whose size is kit's frame, fills the window below
    // its menu bar and tool bars only once the window's layout has caught
    // up with its new size: until then kit's frame holds a passing size.
    return t->content_->geometry().bottom() == t->rect().bottom() && t->content_->width() == t->width();
}

double menuBarHeight(Menu* menu) {
    if (!menu || !qApp) return 0;
    QMenuBar bar;
    for (std::size_t i = 0; i < menu->numberOfItems(); ++i)
        if (Menu* sub = menu->itemAt(i)->submenu())
            bar.addMenu(QString::fromStdString(sub->title().empty() ? menu->itemAt(i)->title() : sub->title()));
    return bar.actions().isEmpty() ? 0 : double(bar.sizeHint().height());
}

// Tells the window of a press on its menu bar (which kit's views never see).
class MenuBarPresses : public QObject {
public:
    MenuBarPresses(QObject* parent, Window* window) : QObject(parent), window_(window) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress) window_->impl().qtMenuBarPressed();
        return false;
    }

private:
    Window* window_;
};

void setWidgetMenuBar(void* widget, Menu* menu) {
    QMenuBar* bar = top(widget)->menuBar();
    tellModifierKeysOf(bar, top(widget)->window_);
    if (!bar->property("kitHearsPresses").toBool()) {
        bar->setProperty("kitHearsPresses", true);
        bar->installEventFilter(new MenuBarPresses(bar, top(widget)->window_));
    }
    bar->clear();
    if (!menu) return;
    QPointer<TopWidget> owner(top(widget));
    for (std::size_t i = 0; i < menu->numberOfItems(); ++i) {
        MenuItem* item = menu->itemAt(i);
        if (Menu* sub = item->submenu()) {
            QMenu* qm = bar->addMenu(QString::fromStdString(sub->title().empty() ? item->title() : sub->title()));
            fillQMenu(qm, *sub);
            // Moving to the next menu of the bar hides this one first: the
            // menus are over only when none shows a turn later.
            QObject::connect(qm, &QMenu::aboutToHide, qm, [owner] {
                QTimer::singleShot(0, [owner] {
                    if (owner && !QApplication::activePopupWidget()) owner->window_->impl().qtMenusClosed();
                });
            });
        }
    }
}

void fillNativeMenu(void* qmenu, Menu& menu) { fillQMenu(static_cast<QMenu*>(qmenu), menu); }

void* contentWidget(void* widget) { return widget ? top(widget)->content_ : nullptr; }

Window* windowOfWindowWidget(const void* object) {
    auto* t = dynamic_cast<const TopWidget*>(static_cast<const QObject*>(object));
    return t ? t->window_ : nullptr;
}

Window* windowOfContentWidget(const void* object) {
    auto* c = dynamic_cast<const ContentWidget*>(static_cast<const QObject*>(object));
    return c ? c->window_ : nullptr;
}

void placeNativeWidget(void* window, void* control, int x, int y, int width, int height, bool visible, int clipX,
                       int clipY, int clipWidth, int clipHeight) {
    auto* w = static_cast<QWidget*>(control);
    if (w->parentWidget() != top(window)->content_) w->setParent(top(window)->content_);
    if (w->geometry() != QRect(x, y, width, height)) w->setGeometry(x, y, width, height);
    // A widget partly scrolled out of its clip view shows only its visible part.
    const QRect clip(clipX, clipY, clipWidth, clipHeight);
    if (!visible || clip.contains(QRect(0, 0, width, height))) {
        if (!w->mask().isEmpty()) w->clearMask();
    } else if (w->mask() != QRegion(clip)) {
        w->setMask(QRegion(clip));
    }
    w->setVisible(visible);
}

bool holdsNativeWidget(void* window, void* control) {
    return static_cast<QWidget*>(control)->parentWidget() == top(window)->content_;
}

void releaseNativeWidget(void* window, void* control) {
    auto* w = static_cast<QWidget*>(control);
    if (!window || w->parentWidget() != top(window)->content_) return;
    w->hide();
    w->setParent(nullptr);
}

unsigned menuChoiceModifierFlags() { return menuChoiceModifiers(); }

unsigned heldMouseButtons() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 0;
    const Qt::MouseButtons held = QGuiApplication::mouseButtons();
    unsigned bits = 0;
    const std::pair<Qt::MouseButton, unsigned> map[] = {
        {Qt::LeftButton, 1}, {Qt::RightButton, 2}, {Qt::MiddleButton, 4}, {Qt::BackButton, 8}, {Qt::ForwardButton, 16}};
    for (const auto& [button, bit] : map)
        if (held & button) bits |= bit;
    return bits;
}

namespace {

// Runs a Qt menu of the kit menu's items at a global point, with one of
// them (or none) placed there; answers the chosen index or -1.
long execMenu(Menu& menu, QPoint global, long positioned);

struct NextMenuPlace {
    QPointer<QWidget> widget;
    QPoint at;
    long index = -1;
};
NextMenuPlace& nextMenuPlace() {
    static NextMenuPlace place;
    return place;
}

}  // namespace

void placeNextPopUpMenu(void* widget, double x, double yDown, long index) {
    nextMenuPlace() = {static_cast<QWidget*>(widget), QPoint(int(std::lround(x)), int(std::lround(yDown))), index};
}

long popUpMenu(Menu& menu, Window* window, draw::Point p) {
    const NextMenuPlace place = std::exchange(nextMenuPlace(), NextMenuPlace{});
    if (isHeadless()) return -1;  // tests choose through the pop-up handler
    if (place.widget && place.widget->isVisible())
        return execMenu(menu, place.widget->mapToGlobal(place.at), std::max(place.index, 0L));
    QPoint global = QCursor::pos();
    if (window && window->nativeWindow()) {
        auto* c = top(window->nativeWindow())->content_;
        global = c->mapToGlobal(QPoint(int(p.x), int(c->height() - p.y)));
    }
    return execMenu(menu, global, -1);
}

namespace {

long execMenu(Menu& menu, QPoint global, long positioned) {
    QMenu qm;
    qm.installEventFilter(&menuInput());
    menuInput().seen = false;
    qm.setToolTipsVisible(true);
    std::vector<QAction*> actions;
    for (std::size_t i = 0; i < menu.numberOfItems(); ++i) {
        MenuItem* item = menu.itemAt(i);
        if (item->isSeparatorItem()) {
            actions.push_back(qm.addSeparator());
            continue;
        }
        QAction* a = qm.addAction(QString::fromStdString(item->title()));
        a->setEnabled(item->isEnabled());
        a->setVisible(!item->isHidden());
        if (!item->toolTip().empty()) a->setToolTip(QString::fromStdString(item->toolTip()));
        if (!item->fontFamily().empty()) {
            QFont f = qm.font();
            f.setFamily(QString::fromStdString(item->fontFamily()));
            a->setFont(f);
        }
        controls::showMenuItemState(a, item->state());
        showMenuItemImage(a, *item);
        if (Menu* sub = item->submenu()) {
            auto* qsub = new QMenu(&qm);
            fillQMenu(qsub, *sub);
            a->setMenu(qsub);
        }
        actions.push_back(a);
    }
    QAction* at = positioned >= 0 && std::size_t(positioned) < actions.size() ? actions[std::size_t(positioned)] : nullptr;
    QAction* chosen = qm.exec(global, at);
    for (std::size_t i = 0; i < actions.size(); ++i)
        if (actions[i] == chosen) return long(i);
    return -1;
}

}  // namespace

}  // namespace kit::qtbridge
