// The desktop's input methods for text views: Qt's input-method events
// become marked text, and Qt's queries are answered from the text view that
// is first responder of the window.

#include "kit/TextViewQt.h"

#include <QBrush>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QRect>
#include <QTextCharFormat>
#include <QWidget>

#include <algorithm>

#include "draw/TextLayout.h"
#include "kit/QtBridge.h"
#include "kit/TextView.h"
#include "kit/Window.h"

namespace kit {

namespace {

// Passes Qt input-method traffic to the text view that is first responder, and back. Input events
// become insertions, marked text and selections on the view, while queries are answered from its
// current text and selection. Both directions measure positions from the start of the paragraph
// around the caret. A separate entry point switches input methods on or off for the content widget
// as focus changes, and the testing functions send the same events through Qt by hand.
QWidget* contentOf(Window* w) {
    // Null when there is no native window or no Qt application yet; answerQuery copes with a null
    // widget, the other callers return early.
    if (!w || !w->nativeWindow() || !QCoreApplication::instance()) return nullptr;
    return static_cast<QWidget*>(qtbridge::contentWidget(w->nativeWindow()));
}

TextView* focusedTextView(Window& w) { return dynamic_cast<TextView*>(w.firstResponder()); }

QString qstring(const std::u16string& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// The caret's paragraph: what the input method sees around the caret.
draw::Range surroundingRange(const TextView& tv) {
    // answerQuery reports positions from this start and applyInputMethodEvent adds it back to
    // incoming ones, so both must use the same range.
    return tv.attributedString().paragraphRange({tv.selectionHead(), 0});
}

// One event can both commit text and start a new preedit, so the commit is applied first and the
// preedit is then marked after it. Selection attributes come last, against the resulting text.
void applyInputMethodEvent(TextView& tv, QInputMethodEvent& e) {
    const QString commit = e.commitString();
    if (!commit.isEmpty() || e.replacementLength() > 0) {
        if (e.replacementLength() > 0 && !tv.hasMarkedText()) {
            // The input method replaces text around the caret (relative to it).
            long start = static_cast<long>(tv.selectedRange().location) + e.replacementStart();
            // Signed arithmetic keeps a start before the text from wrapping: a caret at 2 with a
            // replacement start of -3 gives -1, clamped to 0.
            start = std::clamp(start, 0L, static_cast<long>(tv.attributedString().length()));
            tv.setSelectedRange({static_cast<std::size_t>(start), static_cast<std::size_t>(e.replacementLength())});
        }
        // insertText replaces the marked text, or else the selection just set. Without a commit
        // the selection is deleted here only if no preedit follows, because setMarkedText replaces
        // it otherwise.
        if (!commit.isEmpty()) tv.insertText(commit.toStdString());
        else if (e.preeditString().isEmpty()) tv.replaceCharactersInRange(tv.selectedRange(), std::string());
    }
    const QString preedit = e.preeditString();
    if (!preedit.isEmpty()) {
        // The caret within the preedit, or the clause the input method highlights.
        draw::Range sel{static_cast<std::size_t>(preedit.size()), 0};
        for (const QInputMethodEvent::Attribute& a : e.attributes()) {
            if (a.type == QInputMethodEvent::Cursor) sel = {static_cast<std::size_t>(std::max(0, a.start)), 0};
        }
        // A second pass, so that a highlighted clause wins over the cursor whatever the order of
        // the attributes.
        for (const QInputMethodEvent::Attribute& a : e.attributes()) {
            if (a.type != QInputMethodEvent::TextFormat || a.length <= 0) continue;
            QTextCharFormat f = qvariant_cast<QTextFormat>(a.value).toCharFormat();
            if (f.background().style() != Qt::NoBrush)
                sel = {static_cast<std::size_t>(std::max(0, a.start)), static_cast<std::size_t>(a.length)};
        }
        tv.setMarkedText(preedit.toStdString(), sel);
    } else if (tv.hasMarkedText() && commit.isEmpty()) {
        // Not reached after a commit, since insertText has already replaced the marked text.
        tv.setMarkedText(std::string(), {0, 0});  // the composition was abandoned
    }
    for (const QInputMethodEvent::Attribute& a : e.attributes()) {
        if (a.type != QInputMethodEvent::Selection || tv.hasMarkedText()) continue;
        // Positions are relative to the surrounding text's start.
        std::size_t base = surroundingRange(tv).location;
        // The length is negative when the selection runs backwards: start 5 with length -2 selects
        // two units from base + 3.
        std::size_t from = base + static_cast<std::size_t>(std::max(0, std::min(a.start, a.start + a.length)));
        tv.setSelectedRange({from, static_cast<std::size_t>(std::abs(a.length))});
    }
}

void answerQuery(TextView& tv, QWidget* widget, QInputMethodQueryEvent& q) {
    const Qt::InputMethodQueries queries = q.queries();
    const draw::Range para = surroundingRange(tv);
    const draw::AttributedString& text = tv.attributedString();
    // Positions outside the paragraph are pinned to its edges: for a paragraph from 10 to 15,
    // index 12 gives 2, 3 gives 0 and 20 gives 5.
    auto relative = [&](std::size_t i) { return static_cast<int>(std::clamp(i, para.location, para.end()) - para.location); };
    if (queries & Qt::ImEnabled) q.setValue(Qt::ImEnabled, tv.isEditable());
    if (queries & Qt::ImCursorRectangle) {
        draw::Rect r = tv.firstRectForCharacterRange({tv.selectionHead(), 0});
        const double h = widget ? widget->height() : 0;
        // The view's rectangle has y growing up, Qt's grows down: in a widget 400 high, a caret
        // whose top is at 120 lands at 280. The width is at least 1 so that a thin caret doesn't
        // truncate to an empty rectangle.
        q.setValue(Qt::ImCursorRectangle,
                   QRect(int(r.x()), int(h - r.maxY()), std::max(1, int(r.width())), int(r.height() + 0.5)));
    }
    if (queries & Qt::ImSurroundingText)
        q.setValue(Qt::ImSurroundingText, qstring(text.substring(para).utf16()));
    if (queries & Qt::ImCursorPosition) q.setValue(Qt::ImCursorPosition, relative(tv.selectionHead()));
    if (queries & Qt::ImAnchorPosition) q.setValue(Qt::ImAnchorPosition, relative(tv.selectionAnchor()));
    if (queries & Qt::ImCurrentSelection)
        q.setValue(Qt::ImCurrentSelection, qstring(text.substring(tv.selectedRange()).utf16()));
    if (queries & Qt::ImHints)
        q.setValue(Qt::ImHints, int(tv.isFieldEditor() ? Qt::ImhNone : Qt::ImhMultiLine));
    q.accept();
}

}  // namespace

void textViewInputMethodUpdate(TextView& tv, bool focused) {
    QWidget* c = contentOf(tv.window());
    if (!c) return;
    c->setAttribute(Qt::WA_InputMethodEnabled, focused && tv.isEditable());
    // The input method serves the widget with the focus, so it is left alone while another widget
    // has it.
    if (!c->hasFocus()) return;
    // Reset before the update, so a composition doesn't carry on after the view has lost the
    // focus.
    if (!focused) QGuiApplication::inputMethod()->reset();
    QGuiApplication::inputMethod()->update(Qt::ImQueryAll);
}

namespace textinput {

bool handleEvent(Window& window, void* qevent) {
    auto* e = static_cast<QEvent*>(qevent);
    TextView* tv = focusedTextView(window);
    // False leaves the event to the caller.
    if (!tv) return false;
    if (e->type() == QEvent::InputMethod) {
        applyInputMethodEvent(*tv, *static_cast<QInputMethodEvent*>(e));
        e->accept();
        return true;
    }
    if (e->type() == QEvent::InputMethodQuery) {
        answerQuery(*tv, contentOf(&window), *static_cast<QInputMethodQueryEvent*>(e));
        return true;
    }
    return false;
}

namespace testing {

void sendInputMethod(Window& window, const std::string& preedit, int preeditCursor, const std::string& commit) {
    QWidget* c = contentOf(&window);
    if (!c) return;
    QList<QInputMethodEvent::Attribute> attrs;
    if (!preedit.empty()) attrs.append({QInputMethodEvent::Cursor, preeditCursor, 1, QVariant()});
    QInputMethodEvent e(QString::fromStdString(preedit), attrs);
    if (!commit.empty()) e.setCommitString(QString::fromStdString(commit));
    // Delivered synchronously, so the event can live on the stack and the view has changed by the
    // time this returns.
    QCoreApplication::sendEvent(c, &e);
}

InputMethodState queryInputMethod(Window& window) {
    InputMethodState s;
    QWidget* c = contentOf(&window);
    if (!c) return s;
    QInputMethodQueryEvent q(Qt::ImEnabled | Qt::ImSurroundingText | Qt::ImCursorPosition | Qt::ImAnchorPosition |
                             Qt::ImCursorRectangle);
    QCoreApplication::sendEvent(c, &q);
    s.enabled = q.value(Qt::ImEnabled).toBool();
    s.surroundingText = q.value(Qt::ImSurroundingText).toString().toStdString();
    // An unanswered query leaves an invalid value, reported as -1 to tell it from a caret at 0.
    s.cursorPosition = q.value(Qt::ImCursorPosition).isValid() ? q.value(Qt::ImCursorPosition).toInt() : -1;
    s.anchorPosition = q.value(Qt::ImAnchorPosition).isValid() ? q.value(Qt::ImAnchorPosition).toInt() : -1;
    QRect r = q.value(Qt::ImCursorRectangle).toRect();
    s.cursorRectangle = draw::Rect(r.x(), r.y(), r.width(), r.height());
    return s;
}

}  // namespace testing
}  // namespace textinput
}  // namespace kit
