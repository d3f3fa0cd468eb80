/*
 * Plays keystrokes into a window as Qt key events, delivered synchronously, so each key has been
 * handled when the call returns. Named keys pass through sendKey, while typed text, function keys
 * and command letters work out their own key and text; both routes end in send. No state is kept
 * between calls, and keys for a window without a native window are dropped silently. The remaining
 * functions read or set Qt's own focus, text, selection and default state.
 */
#include "kit/KeyboardTesting.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "kit/Button.h"
#include "kit/QtBridge.h"
#include "kit/TextField.h"
#include "kit/Window.h"

namespace kit::keyboard::testing {

namespace {

QWidget* contentOf(Window& w) {
    return w.nativeWindow() ? static_cast<QWidget*>(qtbridge::contentWidget(w.nativeWindow())) : nullptr;
}

// The widget a key typed into the window goes to.
QWidget* receiver(Window& w) {
    QWidget* content = contentOf(w);
    if (!content) return nullptr;
    QWidget* f = content->window()->focusWidget();
    // Qt remembers a window's focus widget while the window is inactive, so no activation is
    // needed; focus outside the content falls back on the content.
    return f && (f == content || content->isAncestorOf(f)) ? f : content;
}

void send(Window& w, int key, Qt::KeyboardModifiers mods, const QString& text) {
    for (QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QWidget* to = receiver(w);  // a press may move the focus
        if (!to) return;
        QKeyEvent e(t, key, mods, text);
        // sendEvent does not take ownership, so the event can live on the stack.
        QApplication::sendEvent(to, &e);
    }
}

}  // namespace

namespace {
void sendKey(Window& w, Key key, Qt::KeyboardModifiers mods) {
    const bool shift = mods & Qt::ShiftModifier;
    switch (key) {
    case Key::Return: send(w, Qt::Key_Return, mods, "\r"); break;
    case Key::Enter: send(w, Qt::Key_Enter, mods | Qt::KeypadModifier, "\r"); break;
    // Qt reports Shift-Tab as Key_Backtab, not as Key_Tab with Shift.
    case Key::Tab: send(w, shift ? Qt::Key_Backtab : Qt::Key_Tab, mods, "\t"); break;
    case Key::Backtab: send(w, Qt::Key_Backtab, mods | Qt::ShiftModifier, QString()); break;
    case Key::Escape: send(w, Qt::Key_Escape, mods, QString(QChar(27))); break;
    case Key::Space: send(w, Qt::Key_Space, mods, " "); break;
    case Key::Backspace: send(w, Qt::Key_Backspace, mods, QString(QChar(8))); break;
    case Key::Left: send(w, Qt::Key_Left, mods, QString()); break;
    case Key::Right: send(w, Qt::Key_Right, mods, QString()); break;
    case Key::Up: send(w, Qt::Key_Up, mods, QString()); break;
    case Key::Down: send(w, Qt::Key_Down, mods, QString()); break;
    }
}
}  // namespace

void typeKey(Window& w, Key key, bool shift) { sendKey(w, key, shift ? Qt::ShiftModifier : Qt::NoModifier); }

void typeCommandKey(Window& w, Key key) { sendKey(w, key, Qt::ControlModifier); }

void typeText(Window& w, const std::string& text) {
    for (char c : text) {
        // Each byte is one key: 'a' sends key 65 plain, 'A' key 65 with Shift.
        const QChar q = QChar::fromLatin1(c);
        int key = q.toUpper().unicode();  // Qt's key codes of ASCII keys are their upper-case characters
        const bool shift = q.isUpper();
        send(w, key, shift ? Qt::ShiftModifier : Qt::NoModifier, QString(q));
    }
}

void typeFunctionKey(Window& w, int n) {
    if (n < 1 || n > 35) return;
    // Qt numbers F1 to F35 consecutively: n = 5 gives Key_F1 + 4, F5.
    send(w, Qt::Key_F1 + (n - 1), Qt::NoModifier, QString());
}

void typeCommandKey(Window& w, char letter, bool shift) {
    // The control code below counts from 'A', so letter must be A to Z in either case: 'c' becomes
    // 67, and 67 - 65 + 1 = 3.
    const QChar q = QChar::fromLatin1(letter).toUpper();
    Qt::KeyboardModifiers mods = Qt::ControlModifier;
    if (shift) mods |= Qt::ShiftModifier;
    // Control gives a control code as the key's text, as a real keyboard does.
    send(w, q.unicode(), mods, QString(QChar(q.unicode() - 'A' + 1)));
}

bool hasQtFocus(Window& w, View* view) {
    QWidget* content = contentOf(w);
    if (!content) return false;
    // A null view, or one without a native widget, expects the focus on the content widget.
    QWidget* target = view && view->nativeWidget() ? static_cast<QWidget*>(view->nativeWidget()) : content;
    return content->window()->focusWidget() == target;
}

void giveQtFocus(View& view) {
    // With the mouse reason a line edit does not select all its text, as it would on Tab.
    if (auto* w = static_cast<QWidget*>(view.nativeWidget())) w->setFocus(Qt::MouseFocusReason);
}

std::string lineEditText(TextField& field) {
    // The cast is unchecked: the native widget must be a QLineEdit or null.
    auto* e = static_cast<QLineEdit*>(field.nativeWidget());
    return e ? e->text().toStdString() : std::string();
}

void selectInLineEdit(TextField& field, int start, int length) {
    if (auto* e = static_cast<QLineEdit*>(field.nativeWidget())) e->setSelection(start, length);
}

bool isDrawnAsDefault(Button& button) {
    auto* p = qobject_cast<QPushButton*>(static_cast<QWidget*>(button.nativeWidget()));
    return p && p->isDefault();
}

}  // namespace kit::keyboard::testing
