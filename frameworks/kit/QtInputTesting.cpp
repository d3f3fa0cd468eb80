/*
 * Plays the part of the user and the desktop for tests: it builds Qt input events and delivers
 * them to kit's windows, and reads back what toolbars, menus, dialogs and native widgets show.
 * Input takes one of two paths. QCoreApplication::sendEvent hands an event straight to a chosen
 * widget, while QWindowSystemInterface enters where the platform plugin does, so Qt itself picks
 * the receiving widget. Both deliver before the call returns; work that the handlers queue runs
 * later, which is why several functions call processEvents afterwards. Missing windows, widgets or
 * dialogs make a function do nothing or return an empty, zero or false result.
 */
#include "kit/QtInputTesting.h"

#include <QTimer>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>
#include <algorithm>
#include <cmath>

#include "kit/View.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFont>
#include <QFontMetrics>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QElapsedTimer>
#include <QCursor>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QGestureEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QWheelEvent>
#include <QWidget>

#include "kit/QtBridge.h"
#include "kit/Window.h"

namespace kit::qtinput::testing {

namespace {
// Gives the content widget, which takes the input, not the top-level one. Null while the window
// has no native window, so each caller tests it first. Functions that need the toolbar start from
// nativeWindow() instead, as the bar is sought from the top-level widget.
QWidget* widgetOf(Window& w) {
    return w.nativeWindow() ? static_cast<QWidget*>(qtbridge::contentWidget(w.nativeWindow())) : nullptr;
}
// Flips y: kit's points count up from the bottom left, Qt's down from the top left. In a widget
// 400 high, (30, 100) becomes (30, 300). The height is read at each call, so a resize between two
// events is taken into account.
QPointF local(QWidget* widget, draw::Point p) { return QPointF(p.x, widget->height() - p.y); }
// Translates the test's bit mask flag by flag, since its bits need not equal Qt's. Bits outside
// these five are dropped.
Qt::KeyboardModifiers qtModifiers(unsigned m) {
    Qt::KeyboardModifiers q;
    if (m & QtModifier::Shift) q |= Qt::ShiftModifier;
    if (m & QtModifier::Ctrl) q |= Qt::ControlModifier;
    if (m & QtModifier::Alt) q |= Qt::AltModifier;
    if (m & QtModifier::Meta) q |= Qt::MetaModifier;
    if (m & QtModifier::Keypad) q |= Qt::KeypadModifier;
    return q;
}
}  // namespace

// The point serves as both local and scene position, and the global one is derived from it. What
// value means depends on the type, such as an angle for Rotate. The delta is left at zero, so a
// Pan carries no movement of its own.
void sendNativeGesture(Window& window, NativeGesture type, draw::Point p, double value) {
    QWidget* widget = widgetOf(window);
    if (!widget) return;
    Qt::NativeGestureType t = Qt::BeginNativeGesture;
    switch (type) {
    case NativeGesture::Begin: t = Qt::BeginNativeGesture; break;
    case NativeGesture::End: t = Qt::EndNativeGesture; break;
    case NativeGesture::Zoom: t = Qt::ZoomNativeGesture; break;
    case NativeGesture::Rotate: t = Qt::RotateNativeGesture; break;
    case NativeGesture::Swipe: t = Qt::SwipeNativeGesture; break;
    case NativeGesture::Pan: t = Qt::PanNativeGesture; break;
    }
    const QPointF at = local(widget, p);
    QNativeGestureEvent e(t, QPointingDevice::primaryPointingDevice(), 2, at, at, widget->mapToGlobal(at), value,
                          QPointF());
    QCoreApplication::sendEvent(widget, &e);
}

// Only the position is flipped to Qt's direction; both deltas pass with the signs given. They are
// cut to whole numbers towards zero, so 1.9 arrives as 1 and -0.5 as 0. Angle deltas are in Qt's
// eighths of a degree, 120 for a usual wheel notch.
void sendWheel(Window& window, draw::Point p, draw::Point pixelDelta, draw::Point angleDelta, ScrollPhase phase) {
    QWidget* widget = widgetOf(window);
    if (!widget) return;
    Qt::ScrollPhase ph = Qt::NoScrollPhase;
    switch (phase) {
    case ScrollPhase::None: ph = Qt::NoScrollPhase; break;
    case ScrollPhase::Begin: ph = Qt::ScrollBegin; break;
    case ScrollPhase::Update: ph = Qt::ScrollUpdate; break;
    case ScrollPhase::End: ph = Qt::ScrollEnd; break;
    case ScrollPhase::Momentum: ph = Qt::ScrollMomentum; break;
    }
    const QPointF at = local(widget, p);
    QWheelEvent e(at, widget->mapToGlobal(at), QPoint(int(pixelDelta.x), int(pixelDelta.y)),
                  QPoint(int(angleDelta.x), int(angleDelta.y)), Qt::NoButton, Qt::NoModifier, ph, false);
    QCoreApplication::sendEvent(widget, &e);
}

// Sends one step of a pinch as a finished gesture event, without touch points for a recognizer.
// The previous scale is fixed at 1, so scaleFactor is the change of this step, while the rotation
// is given as old and new angles.
void sendPinch(Window& window, draw::Point p, double scaleFactor, double lastRotation, double rotation) {
    QWidget* widget = widgetOf(window);
    if (!widget) return;
    QPinchGesture pinch;
    // Qt keeps a pinch's centre in screen coordinates, unlike the widget positions of the other
    // events.
    pinch.setCenterPoint(widget->mapToGlobal(local(widget, p)));
    pinch.setLastScaleFactor(1);
    pinch.setScaleFactor(scaleFactor);
    pinch.setLastRotationAngle(lastRotation);
    pinch.setRotationAngle(rotation);
    // The flags must agree with the values, as a receiver may look only at what is marked changed.
    // With scale 1 and rotation from 10 to 25, the centre and the rotation are marked and the
    // scale is not.
    QPinchGesture::ChangeFlags flags = QPinchGesture::CenterPointChanged;
    if (scaleFactor != 1) flags |= QPinchGesture::ScaleFactorChanged;
    if (rotation != lastRotation) flags |= QPinchGesture::RotationAngleChanged;
    pinch.setChangeFlags(flags);
    pinch.setTotalChangeFlags(flags);
    // The event holds a pointer to the gesture on the stack. That works because sendEvent returns
    // before pinch goes out of scope; posting the event would leave it dangling.
    QGestureEvent e(QList<QGesture*>{&pinch});
    QCoreApplication::sendEvent(widget, &e);
}

namespace {
// Gives the Qt key code; letter counts only for Character.
int qtKeyCode(QtKey key, char letter) {
    int k = 0;
    switch (key) {
    case QtKey::Character:
        // Qt numbers letter keys by their capitals, so 'c' becomes Key_A + 2, which is Key_C.
        // Other characters, digits and capitals among them, stand for themselves, and a zero
        // letter gives key code 0.
        k = letter >= 'a' && letter <= 'z' ? Qt::Key_A + (letter - 'a') : letter ? int(letter) : 0;
        break;
    case QtKey::Return: k = Qt::Key_Return; break;
    case QtKey::Enter: k = Qt::Key_Enter; break;
    case QtKey::Tab: k = Qt::Key_Tab; break;
    case QtKey::Backtab: k = Qt::Key_Backtab; break;
    case QtKey::Escape: k = Qt::Key_Escape; break;
    case QtKey::Backspace: k = Qt::Key_Backspace; break;
    case QtKey::Delete: k = Qt::Key_Delete; break;
    case QtKey::Left: k = Qt::Key_Left; break;
    case QtKey::Right: k = Qt::Key_Right; break;
    case QtKey::Up: k = Qt::Key_Up; break;
    case QtKey::Down: k = Qt::Key_Down; break;
    case QtKey::Home: k = Qt::Key_Home; break;
    case QtKey::End: k = Qt::Key_End; break;
    case QtKey::PageUp: k = Qt::Key_PageUp; break;
    case QtKey::PageDown: k = Qt::Key_PageDown; break;
    case QtKey::F1: k = Qt::Key_F1; break;
    case QtKey::F12: k = Qt::Key_F12; break;
    case QtKey::Shift: k = Qt::Key_Shift; break;
    case QtKey::Control: k = Qt::Key_Control; break;
    case QtKey::Alt: k = Qt::Key_Alt; break;
    case QtKey::Meta: k = Qt::Key_Meta; break;
    }
    return k;
}
}  // namespace

// Sends one half of a keystroke, so a full one takes two calls. Nothing is derived from the key:
// the caller supplies the text it would type and any modifiers, including Keypad for the keypad's
// Enter.
void sendKey(Window& window, QtKey key, bool press, unsigned modifiers, const std::string& text, char letter,
             bool autoRepeat) {
    QWidget* widget = widgetOf(window);
    if (!widget) return;
    const int k = qtKeyCode(key, letter);
    QKeyEvent e(press ? QEvent::KeyPress : QEvent::KeyRelease, k, qtModifiers(modifiers), 38, 0, 0,
                QString::fromStdString(text), autoRepeat);
    QCoreApplication::sendEvent(widget, &e);
}

// Like sendKey without modifiers, but the caller sets the scan code and the timestamp. This allows
// sequences that differ only in time, such as a release and a press at one time, which
// postKeyEventFromQt takes for a key repeat.
void sendKeyAt(Window& window, QtKey key, bool press, const std::string& text, char letter, unsigned scanCode,
               unsigned long long time, bool autoRepeat) {
    QWidget* widget = widgetOf(window);
    if (!widget) return;
    QKeyEvent e(press ? QEvent::KeyPress : QEvent::KeyRelease, qtKeyCode(key, letter), Qt::NoModifier, scanCode, 0, 0,
                QString::fromStdString(text), autoRepeat);
    e.setTimestamp(time);
    QCoreApplication::sendEvent(widget, &e);
}

// Sends exactly the kind asked for, so a test of a double click must send DoubleClick itself:
// events sent straight to a widget bypass Qt's own click counting.
void sendMouse(Window& window, QtMouse kind, QtButton button, draw::Point p, unsigned modifiers) {
    QWidget* widget = widgetOf(window);
    if (!widget) return;
    const Qt::MouseButton b = button == QtButton::Left    ? Qt::LeftButton
                              : button == QtButton::Right ? Qt::RightButton
                              : button == QtButton::Middle ? Qt::MiddleButton
                                                           : Qt::NoButton;
    QEvent::Type t = kind == QtMouse::Press         ? QEvent::MouseButtonPress
                     : kind == QtMouse::Release     ? QEvent::MouseButtonRelease
                     : kind == QtMouse::DoubleClick ? QEvent::MouseButtonDblClick
                                                    : QEvent::MouseMove;
    // The point may lie outside the widget, as in a drag that leaves it; the event still goes to
    // the content widget.
    const QPointF at = local(widget, p);
    // A move carries the held button in buttons(); a release holds none.
    const Qt::MouseButton changed = kind == QtMouse::Move ? Qt::NoButton : b;
    const Qt::MouseButtons held = kind == QtMouse::Release ? Qt::NoButton : Qt::MouseButtons(b);
    QMouseEvent e(t, at, widget->mapToGlobal(at), changed, held, qtModifiers(modifiers));
    QCoreApplication::sendEvent(widget, &e);
}

// Enters the mouse event at the platform level, so Qt finds the widget under the point and applies
// its pop-up and grab handling. Does nothing until the top-level widget has a window handle.
// DoubleClick is sent as a plain press, since at this level Qt makes double clicks from the timing
// of presses.
void sendSystemMouse(Window& window, QtMouse kind, QtButton button, draw::Point p) {
    QWidget* widget = widgetOf(window);
    QWindow* handle = widget ? widget->window()->windowHandle() : nullptr;
    if (!handle) return;
    const Qt::MouseButton b = button == QtButton::Left    ? Qt::LeftButton
                              : button == QtButton::Right ? Qt::RightButton
                              : button == QtButton::Middle ? Qt::MiddleButton
                                                           : Qt::NoButton;
    // Shared by all calls and all windows, because the platform reports the full set of held
    // buttons with each event. Left then Right pressed gives both, and releasing Left leaves
    // Right. A press without its release therefore stays held in later calls, and a move reports
    // this set, not its button argument.
    static Qt::MouseButtons held;
    const QEvent::Type t = kind == QtMouse::Release ? QEvent::MouseButtonRelease
                           : kind == QtMouse::Move  ? QEvent::MouseMove
                                                    : QEvent::MouseButtonPress;
    if (t == QEvent::MouseButtonPress) held |= b;
    if (t == QEvent::MouseButtonRelease) held &= ~Qt::MouseButtons(b);
    const QPointF inWidget = local(widget, p);
    const QPointF global = widget->mapToGlobal(inWidget);
    // Goes through global coordinates because the content widget may sit below a menu bar or
    // toolbar, so its own coordinates are not those of the window.
    const QPointF inWindow = handle->mapFromGlobal(global.toPoint());
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::SynchronousDelivery>(
        handle, inWindow, global, held, t == QEvent::MouseMove ? Qt::NoButton : b, t);
}

// Sends a press or release meant for a point in window to the pop-up's top-level widget, as Qt
// does while a pop-up holds the mouse. The position is expressed in the pop-up's coordinates and
// may be negative or beyond its size, which is how the pop-up can tell an outside click. Kinds
// other than Release count as a press of the left button.
void sendMouseWhilePopupShows(Window& popup, Window& window, QtMouse kind, draw::Point p) {
    QWidget* under = widgetOf(window);
    auto* top = static_cast<QWidget*>(popup.nativeWindow());
    if (!under || !top) return;
    const QPointF global = under->mapToGlobal(local(under, p));
    const QPointF at = top->mapFromGlobal(global);
    const QEvent::Type t = kind == QtMouse::Release ? QEvent::MouseButtonRelease : QEvent::MouseButtonPress;
    const Qt::MouseButtons held = kind == QtMouse::Release ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent e(t, at, global, Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(top, &e);
}

// Rounds to the nearest millisecond, so 0.0004 s becomes 0 and runs at the next turn of the event
// loop; negative delays count as 0. The application object is the timer's context, so fn is
// dropped if that object goes first.
void callAfterRealDelay(double seconds, std::function<void()> fn) {
    QTimer::singleShot(std::max(0, int(std::lround(seconds * 1000))), QCoreApplication::instance(), std::move(fn));
}

// Sends a whole keystroke to the view's native widget, whether or not it has the focus. The
// QPointer turns null if the widget is destroyed, which lets the code between press and release
// notice it.
void sendKeyToNativeWidget(const View& view, QtKey key, unsigned modifiers, const std::string& text, char letter) {
    QPointer<QWidget> widget = static_cast<QWidget*>(view.nativeWidget());
    if (!widget) return;
    const int k = qtKeyCode(key, letter);
    const QString t = QString::fromStdString(text);
    QKeyEvent press(QEvent::KeyPress, k, qtModifiers(modifiers), 38, 0, 0, t);
    QCoreApplication::sendEvent(widget, &press);
    // The press may have closed what held the widget (Escape cancelling a sheet).
    if (!widget) return;
    QKeyEvent release(QEvent::KeyRelease, k, qtModifiers(modifiers), 38, 0, 0, t);
    QCoreApplication::sendEvent(widget, &release);
}

// Leaves the menu open after reading it, so chooseFromOpenPopUpMenu can pick from it or close it.
// The result is empty both without a toolbar and when no menu came up.
std::vector<std::string> openToolbarContextMenu(Window& window) {
    auto* top = static_cast<QWidget*>(window.nativeWindow());
    QToolBar* bar = top ? top->findChild<QToolBar*>() : nullptr;
    if (!bar) return {};
    // Near the right end, at half height, where toolbar items are less likely to lie under the
    // point.
    const QPoint at(bar->width() - 4, bar->height() / 2);
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, bar->mapToGlobal(at));
    QCoreApplication::sendEvent(bar, &e);
    // Lets a menu that is opened from queued work appear before the active pop-up is looked up.
    QCoreApplication::processEvents();
    std::vector<std::string> titles;
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) titles.push_back(a->text().toStdString());
    return titles;
}

bool openToolbarOverflow(Window& window) {
    auto* top = static_cast<QWidget*>(window.nativeWindow());
    QToolBar* bar = top ? top->findChild<QToolBar*>() : nullptr;
    // This is the object name Qt gives its own extension button, which shows only when the bar's
    // items do not fit.
    auto* more = bar ? bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")) : nullptr;
    if (!more || !more->isVisible()) return false;
    // The button is checkable and a click toggles it, so calling this while the overflow is open
    // folds it again.
    more->click();
    // The bar grows to its opened height in an animation.
    QElapsedTimer waited;
    // Events run until 400 ms have passed, even if the animation ends sooner, so each successful
    // call takes at least that long.
    waited.start();
    while (waited.elapsed() < 400) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return true;
}

// Here the point counts from the top left of the window widget with y down, without the flip that
// local makes.
void toolbarToldPointerLeft(Window& window, draw::Point locationInWindow) {
    auto* top = static_cast<QWidget*>(window.nativeWindow());
    QToolBar* bar = top ? top->findChild<QToolBar*>() : nullptr;
    if (!bar) return;
    // The pointer moves first, so a Leave handler that asks for the cursor's position finds the
    // new place. The Leave is then sent by hand and arrives even if that place is still over the
    // bar.
    QCursor::setPos(top->mapToGlobal(QPoint(int(locationInWindow.x), int(locationInWindow.y))));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(bar, &leave);
    QCoreApplication::processEvents();
}

double toolbarHeight(Window& window) {
    auto* top = static_cast<QWidget*>(window.nativeWindow());
    QToolBar* bar = top ? top->findChild<QToolBar*>() : nullptr;
    return bar ? bar->height() : 0;
}

// Moves the pointer while widgets hear nothing of it, as when a drag holds the mouse. Code that
// asks for the cursor's position sees the new place, but no enter, leave, hover or move event
// reaches its receiver. The point has y down from the window's top left.
void movePointerAsADragDoes(Window& window, draw::Point locationInWindow) {
    auto* top = static_cast<QWidget*>(window.nativeWindow());
    if (!top) return;
    struct Grab : QObject {
        bool eventFilter(QObject*, QEvent* e) override {
            switch (e->type()) {
            case QEvent::Enter:
            case QEvent::Leave:
            case QEvent::HoverEnter:
            case QEvent::HoverLeave:
            case QEvent::HoverMove:
            case QEvent::MouseMove: return true;
            default: return false;
            }
        }
    } grab;
    // A filter on the application object sees events before their receivers do, so one filter
    // covers every widget of this thread.
    QCoreApplication::instance()->installEventFilter(&grab);
    QCursor::setPos(top->mapToGlobal(QPoint(int(locationInWindow.x), int(locationInWindow.y))));
    // Must run while the filter is installed: the move's events arrive here and are swallowed.
    // Otherwise they would be delivered after the filter is gone.
    QCoreApplication::processEvents();
    QCoreApplication::instance()->removeEventFilter(&grab);
}

bool toolbarOverflowIsOpen(Window& window) {
    auto* top = static_cast<QWidget*>(window.nativeWindow());
    QToolBar* bar = top ? top->findChild<QToolBar*>() : nullptr;
    auto* more = bar ? bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")) : nullptr;
    return more && more->isVisible() && more->isChecked();
}

// Compares with the action's text as stored, so a mnemonic's '&' is part of the title. The menu is
// closed whether or not the title is found, so a failed choice leaves no pop-up behind for the
// next step.
bool chooseFromOpenPopUpMenu(const std::string& title) {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return false;
    for (QAction* a : menu->actions())
        if (a->text().toStdString() == title) {
            // Closed before the action runs, so its handler does not find the pop-up still active.
            menu->close();
            a->trigger();
            QCoreApplication::processEvents();
            return true;
        }
    menu->close();
    return false;
}

namespace {
// Visible dialogs only: one that was closed but not yet deleted is not found. If two with the same
// name show, Qt's widget order decides.
QDialog* shownDialog(const std::string& objectName) {
    for (QWidget* w : QApplication::allWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName().toStdString() == objectName)
            return d;
    return nullptr;
}
}  // namespace

// Finds boxes at any depth in the dialog. An empty result does not tell a missing dialog from one
// without check boxes.
std::vector<std::pair<std::string, bool>> dialogCheckBoxes(const std::string& objectName) {
    std::vector<std::pair<std::string, bool>> out;
    if (QDialog* d = shownDialog(objectName))
        for (QCheckBox* box : d->findChildren<QCheckBox*>()) out.emplace_back(box->text().toStdString(), box->isChecked());
    return out;
}

std::string dialogTitle(const std::string& objectName) {
    QDialog* d = shownDialog(objectName);
    return d ? d->windowTitle().toStdString() : std::string();
}

double dialogWidth(const std::string& objectName) {
    QDialog* d = shownDialog(objectName);
    return d ? d->width() : 0;
}

// Measures the text in the dialog's own font made bold, in the same pixels as dialogWidth, so the
// two can be compared.
double boldTextWidthInDialog(const std::string& objectName, const std::string& text) {
    QDialog* d = shownDialog(objectName);
    if (!d) return 0;
    QFont font = d->font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(QString::fromStdString(text));
}

// True means that a box with this title was found; click() has no effect on a disabled one. It
// returns at once after running events, since those may destroy the dialog and the boxes in the
// list.
bool clickDialogCheckBox(const std::string& objectName, const std::string& title) {
    QDialog* d = shownDialog(objectName);
    if (!d) return false;
    for (QCheckBox* box : d->findChildren<QCheckBox*>())
        if (box->text().toStdString() == title) {
            box->click();
            QCoreApplication::processEvents();
            return true;
        }
    return false;
}

// Rejects the dialog as Escape would by default. Pending events run even when no dialog was found.
void closeDialog(const std::string& objectName) {
    if (QDialog* d = shownDialog(objectName)) d->reject();
    QCoreApplication::processEvents();
}

// Delivers the whole text in a single key press with key code 0, as an input of several characters
// at once; typeIntoFocusedWidget sends one keystroke per character instead.
void typeIntoNativeWidget(const View& view, const std::string& text) {
    auto* widget = static_cast<QWidget*>(view.nativeWidget());
    if (!widget || text.empty()) return;
    const QString t = QString::fromStdString(text);
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, t);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, t);
    QCoreApplication::sendEvent(widget, &release);
}

// Enters the key at the platform level, so it goes to whichever window has the focus and passes
// Qt's shortcut handling first. False when no window of the program has the focus.
bool sendKeyToFocus(QtKey key, bool press, unsigned modifiers, const std::string& text, char letter) {
    QWindow* window = QGuiApplication::focusWindow();
    if (!window) return false;
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::SynchronousDelivery>(
        window, press ? QEvent::KeyPress : QEvent::KeyRelease, qtKeyCode(key, letter), qtModifiers(modifiers),
        QString::fromStdString(text));
    return true;
}

bool pressAndReleaseKeyToFocus(QtKey key, unsigned modifiers, const std::string& text, char letter) {
    // The focus window is looked up again for the release, which may thus go to another window
    // than the press. If the press left no window focused, no release is sent and the result is
    // false.
    return sendKeyToFocus(key, true, modifiers, text, letter) && sendKeyToFocus(key, false, modifiers, text, letter);
}

// Clicks the widget's centre through its window, so Qt delivers to whatever lies at that point and
// can move the focus as for a real click. The buttons held are given here directly, apart from the
// set that sendSystemMouse keeps.
bool clickNativeWidgetAsTheDesktop(const View& view) {
    auto* widget = static_cast<QWidget*>(view.nativeWidget());
    QWindow* handle = widget && widget->window() ? widget->window()->windowHandle() : nullptr;
    if (!handle) return false;
    const QPointF global = widget->mapToGlobal(QRectF(widget->rect()).center());
    const QPointF inWindow = handle->mapFromGlobal(global.toPoint());
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::SynchronousDelivery>(
        handle, inWindow, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::SynchronousDelivery>(
        handle, inWindow, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
    return true;
}

bool hasKeyboardFocus(const View& view) {
    auto* widget = static_cast<QWidget*>(view.nativeWidget());
    QWidget* focused = QApplication::focusWidget();
    // A composite widget counts as focused when the focus is in a part of it, such as its line
    // edit.
    return widget && focused && (focused == widget || widget->isAncestorOf(focused));
}

bool typeIntoFocusedWidget(const std::string& text) {
    // Looked up once: later characters still go to this widget even if an earlier one moves the
    // focus.
    QWidget* widget = QApplication::focusWidget();
    if (!widget) return false;
    for (char c : text) {
        // A carriage return becomes the Return key, while other characters carry only their text
        // and key code 0. "ab\r" makes three presses, each followed by its release.
        const bool enter = c == '\r';
        const QString t = enter ? QString(QLatin1Char('\r')) : QString(QLatin1Char(c));
        const int key = enter ? Qt::Key_Return : 0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, t);
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, t);
        QCoreApplication::sendEvent(widget, &release);
    }
    return true;
}

void requestCloseAsTheDesktop(Window& window) {
    QWidget* widget = widgetOf(window);
    if (!widget) return;
    QCloseEvent e;
    // Only asks: sending the event does not itself hide the window as QWidget::close() would, so
    // what follows is up to the handler.
    QCoreApplication::sendEvent(widget->window(), &e);
}

// The view's native widget and the rectangle of its child button number
// child (the whole widget for -1); false when there is no such widget or button.
static bool nativeTarget(const View& view, int child, QWidget*& widget, QRect& r) {
    widget = static_cast<QWidget*>(view.nativeWidget());
    if (!widget) return false;
    r = widget->rect();
    if (child >= 0) {
        // Counts direct children only, in child order, so buttons nested deeper do not shift the
        // numbers. Their geometry is already in the parent's coordinates and can serve as an event
        // position unchanged.
        const auto buttons = widget->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
        if (child >= int(buttons.size())) return false;
        r = buttons[child]->geometry();
    }
    return true;
}

// Both events go to the view's widget itself even when child names a button; only the position
// points at it. A button at (100, 0) sized 40 by 20 gives the point (120, 10).
bool clickNativeWidget(const View& view, int child) {
    QWidget* widget = nullptr;
    QRect r;
    if (!nativeTarget(view, child, widget, r)) return false;
    const QPointF at = QRectF(r).center();
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(t, at, widget->mapToGlobal(at), Qt::LeftButton,
                      t == QEvent::MouseButtonPress ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons(Qt::NoButton),
                      Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &e);
    }
    return true;
}

// Sends only one half of a click, so the state in between can be examined. inChild counts from the
// target's top left with y down: (5, 8) in a button at (100, 0) is sent as (105, 8).
bool pressNativeWidget(const View& view, int child, draw::Point inChild, bool press) {
    QWidget* widget = nullptr;
    QRect r;
    if (!nativeTarget(view, child, widget, r)) return false;
    const QPointF at(r.x() + inChild.x, r.y() + inChild.y);
    const QEvent::Type t = press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease;
    QMouseEvent e(t, at, widget->mapToGlobal(at), Qt::LeftButton,
                  press ? Qt::MouseButtons(Qt::LeftButton) : Qt::MouseButtons(Qt::NoButton), Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &e);
    return true;
}

// Sends the tool tip request to the view's widget and reads the tip Qt then shows. The text is
// empty when the handler shows none, hides the marker or leaves it standing.
std::string toolTipOverNativeWidget(const View& view, int child) {
    auto* widget = static_cast<QWidget*>(view.nativeWidget());
    if (!widget) return {};
    QRect r = widget->rect();
    if (child >= 0) {
        const auto buttons = widget->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
        if (child >= int(buttons.size())) return {};
        r = buttons[child]->geometry();
    }
    const QPoint at = r.center();
    // A tip hidden by the event lingers a moment: a marker shown before
    // tells a tip the event showed from one it left (or hid).
    const QString marker = QStringLiteral("\u2063no tip\u2063");
    QToolTip::showText(widget->mapToGlobal(at), marker, widget);
    QHelpEvent e(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QCoreApplication::sendEvent(widget, &e);
    const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
    // Takes the tip down in every case, so the marker or a found tip does not stay for the next
    // check.
    QToolTip::hideText();
    return text == marker ? std::string() : text.toStdString();
}

double nativeWidgetMinimumWidth(const View& view) {
    auto* widget = static_cast<QWidget*>(view.nativeWidget());
    // The minimum set on the widget, not the one its layout or size hint asks for; 0 if none is
    // set.
    return widget ? widget->minimumWidth() : 0;
}

void setFullScreenByDesktop(Window& window, bool fullScreen) {
    QWidget* widget = widgetOf(window);
    if (!widget) return;
    QWidget* top = widget->window();
    // Changes the full-screen bit alone and keeps the rest, so a maximized window that enters and
    // leaves full screen is maximized again.
    top->setWindowState(fullScreen ? (top->windowState() | Qt::WindowFullScreen)
                                   : (top->windowState() & ~Qt::WindowFullScreen));
}

void setMaximizedByDesktop(Window& window) {
    // Replaces the whole state, so full screen or minimized is ended as well.
    if (QWidget* widget = widgetOf(window)) widget->window()->setWindowState(Qt::WindowMaximized);
}

bool isMaximizedOnDesktop(Window& window) {
    QWidget* widget = widgetOf(window);
    return widget && widget->window()->isMaximized();
}

}  // namespace kit::qtinput::testing
