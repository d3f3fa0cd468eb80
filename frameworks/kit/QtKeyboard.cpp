// The keyboard on Qt: Qt's key events translated into kit events, Qt's focus
// kept on the key view, and how menus show key equivalents.

#include <QApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <optional>

#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/HeldKeys.h"
#include "kit/Menu.h"
#include "kit/MenuKeyLabel.h"
#include "kit/QtBridge.h"
#include "kit/View.h"
#include "kit/Window.h"
#include "kit/WindowPlacementX11.h"
#include "foundation/RunLoop.h"

namespace kit::qtbridge {

namespace {

char32_t functionKey(int key) {
    switch (key) {
    case Qt::Key_Up: return FunctionKey::UpArrow;
    case Qt::Key_Down: return FunctionKey::DownArrow;
    case Qt::Key_Left: return FunctionKey::LeftArrow;
    case Qt::Key_Right: return FunctionKey::RightArrow;
    case Qt::Key_Delete: return FunctionKey::Delete;
    case Qt::Key_Home: return FunctionKey::Home;
    case Qt::Key_End: return FunctionKey::End;
    case Qt::Key_PageUp: return FunctionKey::PageUp;
    case Qt::Key_PageDown: return FunctionKey::PageDown;
    case Qt::Key_Insert: return FunctionKey::Insert;
    case Qt::Key_Help: return FunctionKey::Help;
    default:
        if (key >= Qt::Key_F1 && key <= Qt::Key_F35) return FunctionKey::F1 + char32_t(key - Qt::Key_F1);
        return 0;
    }
}

bool isModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_CapsLock || key == Qt::Key_Super_L || key == Qt::Key_Super_R;
}

// The flag a modifier key stands for (Caps Lock locks rather than holds).
unsigned modifierKeyFlag(int key) {
    switch (key) {
    case Qt::Key_Shift: return EventModifierFlags::Shift;
    case Qt::Key_Control: return EventModifierFlags::Command;  // Ctrl is Command
    case Qt::Key_Alt: return EventModifierFlags::Option;       // Alt is Option
    case Qt::Key_Meta: case Qt::Key_Super_L: case Qt::Key_Super_R: return EventModifierFlags::Control;
    default: return 0;
    }
}

// Keys of a native control widget that has Qt's focus go to kit's queue, as
// the content widget's do, so the control's keyDown handles them (Space
// clicks a button, arrows move a slider) and Tab walks kit's key-view loop.
class KeyForwarder : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (ev->type() != QEvent::KeyPress && ev->type() != QEvent::KeyRelease) return QObject::eventFilter(obj, ev);
        auto* w = static_cast<QWidget*>(obj);
        Window* window = nullptr;
        for (QWidget* p = w->parentWidget(); p && !window; p = p->parentWidget()) window = windowOfContentWidget(p);
        if (!window) return QObject::eventFilter(obj, ev);
        postKeyEventFromQt(ev, window);
        return true;
    }
};

// Qt's menu bar answers a lone Alt by taking the keyboard for its menus,
// and it takes Qt's focus as the Alt's release arrives, so the release goes
// to the bar and not to the window: kit would keep Option held until the
// next modifier key. The bar keeps every key (the menus stay reachable from
// the keyboard); kit hears of its modifier keys as well.
class MenuBarModifierKeys : public QObject {
public:
    MenuBarModifierKeys(QObject* bar, Window* window) : QObject(bar), window_(window) {}
    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (ev->type() == QEvent::KeyPress || ev->type() == QEvent::KeyRelease)
            if (auto* k = static_cast<QKeyEvent*>(ev); isModifierKey(k->key())) {
                openedByMouse_ = false;
                postKeyEventFromQt(k, window_);
            }
        // A menu opened with the mouse and closed with Escape leaves the bar
        // taking the keyboard, with nothing shown: the bar lets it go at once,
        // so the next key reaches the window as it would after a click away.
        if (ev->type() == QEvent::MouseButtonPress) openedByMouse_ = true;
        if (ev->type() == QEvent::FocusIn && static_cast<QFocusEvent*>(ev)->reason() == Qt::MenuBarFocusReason &&
            openedByMouse_) {
            openedByMouse_ = false;
            QCoreApplication::postEvent(obj, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        }
        return QObject::eventFilter(obj, ev);
    }

private:
    Window* window_;
    bool openedByMouse_ = false;
};

// The kit window shown on a Qt window, if any.
Window* kitWindowShownOn(const QWindow* qtWindow) {
    for (Window* w : Application::shared().windows()) {
        auto* widget = w ? static_cast<QWidget*>(w->nativeWindow()) : nullptr;
        if (widget && widget->windowHandle() == qtWindow) return w;
    }
    return nullptr;
}

// Keys Qt reads for a window that has gone from the screen since the server
// sent them: the keys typed right after Return in a dialog, which the
// dialog (or the completion list over its name field, holding the keyboard)
// was still given, are read once the dialog has answered. There they would
// change the answer (a letter typed into the name field, an Escape that
// cancels) or reach nobody; once no dialog shows they are the key window's,
// after what came before them. So is a key for a kit window with nothing in
// it focused for Qt (the window the answer opened, shown but not yet active
// when the key is read): it would reach the top-level widget, which takes
// no keys.
class StrayKeys : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (ev->type() != QEvent::KeyPress && ev->type() != QEvent::KeyRelease) return false;
        // Qt gives a key to the window first, then to its focus widget.
        auto* window = qobject_cast<QWindow*>(obj);
        if (!window || !Application::exists()) return false;
        // A popup holds the keyboard: its keys are Qt's to give it (Escape
        // closes a transient popover and lets the keyboard go; taken here,
        // the popover would stay up holding it, and the window manager
        // would get no key, Alt+F4 included).
        if (QApplication::activePopupWidget()) return false;
        if (Window* kitWindow = kitWindowShownOn(window)) {
            // Shown or not (a closed window's keys are dropped in kit's queue).
            if (window->focusObject() != static_cast<QObject*>(kitWindow->nativeWindow())) return false;
            postKeyEventFromQt(ev, kitWindow);
            return true;
        }
        // While a dialog or a popup shows, Qt takes a hidden window's keys
        // to it (a completion list hidden while the name is typed gives its
        // keys to the name field).
        if (window->isVisible() || QApplication::activeModalWidget()) return false;
        postKeyEventFromQt(ev, nullptr);  // no window: the key window's when it is taken
        return true;
    }
};

// The window a window that goes from the screen returns the keyboard to:
// the one it stands over (a dialog's or a sheet's document window), else
// the key window. None that is not shown.
QWindow* windowReturnedTo(QWindow& going) {
    QWindow* to = going.transientParent();
    const auto takesKeys = [&going](const QWindow* w) {
        return w && w != &going && w->isVisible() && w->handle() && !(w->windowStates() & Qt::WindowMinimized);
    };
    if (takesKeys(to)) return to;
    Window* key = Application::exists() ? Application::shared().keyWindow() : nullptr;
    auto* widget = key ? static_cast<QWidget*>(key->nativeWindow()) : nullptr;
    to = widget ? widget->windowHandle() : nullptr;
    return takesKeys(to) ? to : nullptr;
}

// A window that has the keyboard hands it back as it goes from the screen
// (told before it is unmapped). The keys typed after it went, while the
// work its answer starts holds the main thread, then wait for the program
// in the window it returns to: left with the window gone, the server would
// send them to the desktop until the window manager, or the program once
// that work is done, gives the keyboard to another window.
class KeyboardGoesBack : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (ev->type() != QEvent::Show) return false;
        auto* window = qobject_cast<QWindow*>(obj);
        // A popup holds the keyboard by a grab, not as the focus.
        if (!window || window->parent() || window->type() == Qt::Popup || window->type() == Qt::ToolTip) return false;
        static const char* const kWatched = "kitReturnsKeyboard";
        if (window->property(kWatched).toBool()) return false;
        window->setProperty(kWatched, true);
        QObject::connect(window, &QWindow::visibleChanged, window, [window](bool visible) {
            if (visible || !window->handle()) return;
            if (QWindow* to = windowReturnedTo(*window)) x11::handKeyboardOn(window->winId(), to->winId());
        });
        return false;
    }
};

void forwardKeysOf(QWidget* w) {
    static const char* const kForwarding = "kitForwardsKeys";
    if (w->property(kForwarding).toBool()) return;
    w->setProperty(kForwarding, true);
    w->installEventFilter(new KeyForwarder(w));
}

}  // namespace

void sendKeysOfHiddenWindowsToKeyWindow() {
    static StrayKeys* filter = nullptr;  // lives for the process, as the application
    if (filter || !qApp) return;
    filter = new StrayKeys(qApp);
    qApp->installEventFilter(filter);
    if (x11::isAvailable()) qApp->installEventFilter(new KeyboardGoesBack(qApp));
}

unsigned eventModifierFlags(int qtModifiers) {
    const auto m = Qt::KeyboardModifiers(qtModifiers);
    unsigned f = 0;
    if (m & Qt::ShiftModifier) f |= EventModifierFlags::Shift;
    if (m & Qt::ControlModifier) f |= EventModifierFlags::Command;  // Ctrl is Command
    if (m & Qt::AltModifier) f |= EventModifierFlags::Option;       // Alt is Option
    if (m & Qt::MetaModifier) f |= EventModifierFlags::Control;     // Super is Control
    if (m & Qt::KeypadModifier) f |= EventModifierFlags::NumericPad;
    return f;
}

Event keyEventFromQt(const void* qtKeyEvent, Window* window) {
    const auto* e = static_cast<const QKeyEvent*>(qtKeyEvent);
    const EventType t = e->type() == QEvent::KeyRelease ? EventType::KeyUp : EventType::KeyDown;
    if (isModifierKey(e->key())) {
        // The state reported with a modifier key's own event may still be
        // the one before it (X11 reports the key as held at its release):
        // the key's own flag follows the press or release itself.
        unsigned flags = eventModifierFlags(int(e->modifiers()));
        if (const unsigned own = modifierKeyFlag(e->key())) {
            if (t == EventType::KeyDown) flags |= own;
            else flags &= ~own;
        }
        Event ev = Event::other(EventType::FlagsChanged, 0, 0, 0, window);
        ev.modifierFlags = flags;
        ev.keyCode = static_cast<unsigned short>(e->nativeScanCode());
        return ev;
    }
    unsigned flags = eventModifierFlags(int(e->modifiers()));
    std::string chars, ignoring;
    if (char32_t fk = functionKey(e->key())) {
        chars = ignoring = utf8FromCodePoint(fk);
        flags |= EventModifierFlags::Function;
    } else {
        switch (e->key()) {
        case Qt::Key_Return: case Qt::Key_Enter: chars = ignoring = "\r"; break;
        case Qt::Key_Tab: chars = ignoring = "\t"; break;
        case Qt::Key_Backtab: chars = ignoring = std::string(1, char(25)); break;
        case Qt::Key_Escape: chars = ignoring = std::string(1, char(27)); break;
        case Qt::Key_Backspace: chars = ignoring = std::string(1, char(127)); break;
        default: {
            chars = e->text().toStdString();
            QString base = QKeySequence(e->key()).toString();
            ignoring = (base.size() == 1) ? base.toLower().toStdString() : chars;
            if (flags & EventModifierFlags::Shift && base.size() == 1) ignoring = base.toUpper().toStdString();
            if (flags & EventModifierFlags::Command) chars = ignoring;  // Ctrl gives control codes in text()
        }
        }
    }
    return Event::key(t, chars, ignoring, flags, static_cast<unsigned short>(e->nativeScanCode()), e->isAutoRepeat(),
                      window);
}

void tellModifierKeysOf(void* menuBar, Window* window) {
    static const char* const kTelling = "kitHearsModifierKeys";
    auto* bar = static_cast<QWidget*>(menuBar);
    if (!bar || bar->property(kTelling).toBool()) return;
    bar->setProperty(kTelling, true);
    bar->installEventFilter(new MenuBarModifierKeys(bar, window));
}

void focusKeyView(Window& window, View* view) {
    void* top = window.nativeWindow();
    auto* content = top ? static_cast<QWidget*>(contentWidget(top)) : nullptr;
    if (!content) return;
    QWidget* target = content;
    if (auto* w = view ? static_cast<QWidget*>(view->nativeWidget()) : nullptr;
        w && content->isAncestorOf(w) && !w->isHidden()) {
        // Controls that kit tracks take no focus of their own in Qt: their
        // keys are forwarded. A line edit types itself.
        if (w->focusPolicy() == Qt::NoFocus) forwardKeysOf(w);
        target = w;
    }
    if (!target->hasFocus()) target->setFocus(Qt::OtherFocusReason);
}

std::string keyEquivalentText(const std::string& key, unsigned m) {
    QString seq;
    if (m & EventModifierFlags::Command) seq += "Ctrl+";
    if (m & EventModifierFlags::Option) seq += "Alt+";
    if (m & EventModifierFlags::Control) seq += "Meta+";
    if ((m & EventModifierFlags::Shift) || (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z')) seq += "Shift+";
    Event probe;
    probe.charactersIgnoringModifiers = key;
    const char32_t c = probe.firstCharacterIgnoringModifiers();
    QString name;
    if (c >= FunctionKey::F1 && c < FunctionKey::F1 + 35) name = QString("F%1").arg(int(c - FunctionKey::F1) + 1);
    else switch (c) {
        case FunctionKey::UpArrow: name = "Up"; break;
        case FunctionKey::DownArrow: name = "Down"; break;
        case FunctionKey::LeftArrow: name = "Left"; break;
        case FunctionKey::RightArrow: name = "Right"; break;
        case FunctionKey::Delete: name = "Del"; break;
        case FunctionKey::Home: name = "Home"; break;
        case FunctionKey::End: name = "End"; break;
        case FunctionKey::PageUp: name = "PgUp"; break;
        case FunctionKey::PageDown: name = "PgDown"; break;
        case FunctionKey::Insert: name = "Ins"; break;
        case FunctionKey::Help: name = "Help"; break;
        case 127: case 8: name = "Backspace"; break;
        case 13: case 3: name = "Return"; break;
        case 9: name = "Tab"; break;
        case 27: name = "Esc"; break;
        case ' ': name = "Space"; break;
        default: name = QString::fromStdString(key).toUpper();
        }
    return (seq + name).toStdString();
}

// ---- key repeat
// X repeats a held key as a release and a press with the same time. Qt marks
// such a pair as a repeat only when it finds the press already queued behind
// the release, which a busy program often misses: a release is held back
// for a moment, and a press of the same key at the same time makes both
// repeats, so a held key never reads as let go and pressed again.

namespace {

constexpr double ReleaseHoldTime = 0.03;  // seconds: the pair arrives together

struct HeldRelease {
    Event event;
    int key = 0;
    quint32 scanCode = 0;
    quint64 time = 0;
    std::shared_ptr<fnd::Timer> timer;
};
std::optional<HeldRelease>& heldRelease() {
    static std::optional<HeldRelease> held;
    return held;
}

}  // namespace

bool holdsKeyRelease() { return heldRelease().has_value(); }

void postHeldKeyRelease() {
    auto& held = heldRelease();
    if (!held) return;
    HeldRelease h = std::move(*held);
    held.reset();
    if (h.timer) h.timer->invalidate();
    Application::shared().postEvent(h.event);
}

void postKeyEventFromQt(const void* qtKeyEvent, Window* window) {
    const auto* k = static_cast<const QKeyEvent*>(qtKeyEvent);
    Event e = keyEventFromQt(qtKeyEvent, window);
    auto& held = heldRelease();
    if (held && e.type == EventType::KeyDown && k->key() == held->key && k->nativeScanCode() == held->scanCode &&
        (k->isAutoRepeat() || k->timestamp() == held->time)) {
        held->event.isARepeat = true;
        e.isARepeat = true;
    }
    postHeldKeyRelease();
    // A key without the server's time was made up here, not repeated by X.
    if (e.type == EventType::KeyUp && !e.isARepeat && k->timestamp() != 0) {
        HeldRelease h{e, k->key(), k->nativeScanCode(), k->timestamp(), nullptr};
        h.timer = fnd::RunLoop::main().scheduleTimer(ReleaseHoldTime, false, [](fnd::Timer&) { postHeldKeyRelease(); },
                                                     fnd::CommonModes);
        held = std::move(h);
        return;
    }
    Application::shared().postEvent(e);
}

}  // namespace kit::qtbridge

namespace kit {

std::string keyEquivalentLabel(const MenuItem& item) {
    if (item.keyEquivalent().empty()) return {};
    // The sequence the menu item is given, in the desktop's words, as the menu shows it.
    const QString sequence =
        QString::fromStdString(qtbridge::keyEquivalentText(item.keyEquivalent(), item.keyEquivalentModifierMask()));
    return QKeySequence(sequence).toString(QKeySequence::NativeText).toStdString();
}

unsigned heldModifierFlags() {
    if (!QGuiApplication::instance()) return 0;
    return qtbridge::eventModifierFlags(int(QGuiApplication::queryKeyboardModifiers()));
}

}  // namespace kit
