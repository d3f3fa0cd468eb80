#include "kit/TextField.h"
#include "kit/DialogSupport.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <unordered_set>

#include "foundation/NotificationCenter.h"
#include "kit/Application.h"
#include "kit/ControlSupport.h"
#include "kit/Event.h"
#include "kit/Formatter.h"
#include "kit/Menu.h"
#include "kit/Pasteboard.h"
#include "kit/QtBridge.h"
#include "kit/UserActions.h"
#include "kit/Window.h"

namespace kit {

using namespace controls;

namespace {
// The fields that exist: a command key may close a field's window or sheet
// (Escape cancels an export) while the filter below runs for it.
std::unordered_set<const TextField*>& liveFields() {
    static std::unordered_set<const TextField*> fields;
    return fields;
}
}  // namespace

// Turns the line edit's focus and command keys into the field's editing
// calls, so Qt's own typing takes the same path as kit's key events.
struct TextFieldQt : QObject {
    explicit TextFieldQt(TextField* f) : field(f) {}
    TextField* field;
    bool eventFilter(QObject* obj, QEvent* ev) override {
        if (!liveFields().count(field)) return QObject::eventFilter(obj, ev);
        if (ev->type() == QEvent::FocusIn) {
            if (!field->isEditing() && field->window()) field->window()->makeFirstResponder(field);
        } else if (ev->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(ev);
            // Undo and Redo are the window's (the Edit menu's) unless the
            // field holds typing of its own not yet committed: a value
            // committed with Return is undone where it was stored, not only
            // in the line edit's text.
            if ((k->matches(QKeySequence::Undo) || k->matches(QKeySequence::Redo)) &&
                !(field->isEditing() && field->began_)) {
                if (Window* w = field->window()) qtbridge::postKeyEventFromQt(k, w);
                return true;
            }
            const char* sel = nullptr;
            switch (k->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter: sel = "insertNewline:"; break;
            case Qt::Key_Tab: sel = "insertTab:"; break;
            case Qt::Key_Backtab: sel = "insertBacktab:"; break;
            case Qt::Key_Escape: sel = "cancelOperation:"; break;
            default: break;
            }
            if (sel) {
                if (!field->isEditing()) field->beginEditing();
                // In a desktop dialog (no kit window) the key then goes on
                // to the dialog: Return presses its default button, Escape
                // cancels, Tab moves the focus.
                const bool inKitWindow = field->window() != nullptr;
                // The command may close the field's window and so destroy
                // the field, its line edit and this filter (Escape cancels
                // a sheet): nothing of them is touched afterwards.
                QPointer<TextFieldQt> alive(this);
                internal::performNativeKey(qtbridge::keyEventFromQt(k, field->window()),
                                           [&] { field->doCommandBySelector(sel); });
                if (!alive) return true;
                return inKitWindow;
            }
            // Up and Down without modifiers go to the delegate (a history, a
            // completion list); the line edit keeps them when it declines.
            if ((k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) && field->delegate() &&
                !(k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
                if (!field->isEditing()) field->beginEditing();
                if (field->delegate()->controlTextViewDoCommandBySelector(
                        *field, field, Selector(k->key() == Qt::Key_Up ? "moveUp:" : "moveDown:")))
                    return true;
            }
            // A key that edits starts the session before the line edit
            // changes its text, so the session starts from the value and
            // the key's change lands in it (the first key after Return or
            // Tab is not lost).
            if (!field->isEditing() && field->isEditable() && !(k->modifiers() & Qt::ControlModifier) &&
                (!k->text().isEmpty() || k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete))
                field->beginEditing();
        }
        return QObject::eventFilter(obj, ev);
    }
};

static void post(const char* name, TextField* f, fnd::Value info = {}) {
    fnd::NotificationCenter::defaultCenter().post(name, f, std::move(info));
}

TextField::TextField(const draw::Rect& frame, std::string text) : Control(frame) {
    ensureQt();
    liveFields().insert(this);
    auto* w = new QLineEdit();
    auto* filter = new TextFieldQt(this);
    filter->setParent(w);
    w->installEventFilter(filter);
    filter_ = filter;
    QObject::connect(w, &QLineEdit::textEdited, filter, [this, w](const QString& t) {
        if (updatingEditor_) return;
        std::string typed = ss(t);
        if (!acceptsPartialText(typed)) {
            // The text from before the change comes back, with the part the
            // change replaced selected again (a caret where it inserted).
            const QString before = qs(stringValue());
            int head = 0, tail = 0;
            while (head < before.size() && head < t.size() && before[head] == t[head]) ++head;
            while (tail < before.size() - head && tail < t.size() - head &&
                   before[before.size() - 1 - tail] == t[t.size() - 1 - tail])
                ++tail;
            refreshEditor();
            const int replaced = int(before.size()) - head - tail;
            const auto reselect = [head, replaced](QLineEdit* e) {
                if (replaced > 0) e->setSelection(head, replaced);
                else e->setCursorPosition(head);
            };
            reselect(w);
            // Input methods place the caret after their text once the change is
            // handled: the selection is put back again after that.
            qtbridge::callSoon([edit = QPointer<QLineEdit>(w), reselect, expected = w->text()] {
                if (edit && edit->text() == expected) reselect(edit);
            });
            return;
        }
        if (!editing_) {
            // Beginning shows the value's text: the change that began the
            // session is put back over it, caret and all.
            const int caret = w->cursorPosition();
            if (!beginEditing()) {
                refreshEditor();
                return;
            }
            edited_ = typed;
            refreshEditor();
            w->setCursorPosition(caret);
        }
        edited_ = typed;
        if (w->text() != qs(edited_)) refreshEditor();
        textDidChange();
    });
    setNativeWidget(w);
    value_ = fnd::Value(std::move(text));
    refreshEditor();
}

TextField::~TextField() { liveFields().erase(this); }

std::unique_ptr<TextField> TextField::labelWithString(const draw::Rect& frame, std::string text) {
    auto f = std::make_unique<TextField>(frame, std::move(text));
    f->setEditable(false);
    f->setSelectable(false);
    f->setBezeled(false);
    const draw::Size fit = f->fittingSize();
    if (fit.width > frame.size.width) f->setFrameSize({fit.width, std::max(frame.size.height, fit.height)});
    return f;
}

draw::Size TextField::fittingSize() const {
    auto* w = static_cast<QLineEdit*>(nativeWidget());
    if (!w) return frame().size;
    w->ensurePolished();  // the style sheet's font and margins
    const QFontMetrics fm(w->font());
    const QMargins text = w->textMargins(), contents = w->contentsMargins();
    // QLineEdit insets its text by two pixels a side; the border adds the frame width.
    constexpr int lineEditMargin = 2;
    int frameWidth = 0;
    if (w->hasFrame()) {
        QStyleOptionFrame opt;
        opt.initFrom(w);
        frameWidth = w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, w);
    }
    const int width = fm.horizontalAdvance(qs(stringValue())) + 2 * lineEditMargin + text.left() + text.right() +
                      contents.left() + contents.right() + 2 * frameWidth + 2;  // the caret's pixel, rounding
    const int height = fm.height() + 2 + text.top() + text.bottom() + contents.top() + contents.bottom() + 2 * frameWidth;
    return {double(width), double(height)};
}

void TextField::sizeToFit() {
    const draw::Size fit = fittingSize();
    setFrameSize({fit.width, std::max(fit.height, frame().size.height)});
}

void TextField::setEditable(bool on) {
    editable_ = on;
    refreshEditor();
}
void TextField::setBezeled(bool on) {
    bezeled_ = on;
    refreshEditor();
}
void TextField::setTextColor(std::optional<draw::Color> color) {
    if (color == textColor_) return;
    textColor_ = std::move(color);
    refreshEditor();
}
void TextField::setPlaceholderString(std::string s) {
    placeholder_ = std::move(s);
    refreshEditor();
}

std::string TextField::stringValue() const { return editing_ ? edited_ : Control::stringValue(); }

// The value's text as editing begins with it.
static std::string editingString(const TextField& f) {
    return f.formatter() ? f.formatter()->editingStringForObjectValue(f.objectValue()) : f.Control::stringValue();
}

void TextField::valueChanged() {
    if (editing_) edited_ = editingString(*this);
    refreshEditor();
}

void TextField::refreshEditor() {
    auto* w = static_cast<QLineEdit*>(nativeWidget());
    if (!w) return;
    updatingEditor_ = true;
    QString t = qs(stringValue());
    if (w->text() != t) w->setText(t);
    w->setReadOnly(!editable_);
    w->setFrame(bezeled_);
    w->setPlaceholderText(qs(placeholder_));
    // A label's ground is clear. Only that one role is the widget's own, so
    // its text and the rest follow the application's palette when it
    // changes (a style sheet would keep the colours of the palette it was
    // polished with until the widget is polished again).
    // A label takes no clicks: they reach the view under it (a table's row,
    // a button it names), and Qt's text menu is not offered for it.
    const bool label = !editable_ && !selectable_;
    w->setAttribute(Qt::WA_TransparentForMouseEvents, label);
    w->setContextMenuPolicy(label ? Qt::NoContextMenu : Qt::DefaultContextMenu);
    // A text colour of the field's own is the other role it may own.
    const bool clear = !editable_ && !bezeled_;
    const bool own = w->testAttribute(Qt::WA_SetPalette);
    const bool ownGround = own && w->palette().isBrushSet(QPalette::Active, QPalette::Base);
    const bool ownText = own && w->palette().isBrushSet(QPalette::Active, QPalette::Text);
    const QColor text = textColor_ ? toQColor(*textColor_) : QColor();
    const bool textAsWanted =
        textColor_ ? ownText && w->palette().color(QPalette::Active, QPalette::Text) == text : !ownText;
    if (clear) w->setFocusPolicy(selectable_ ? Qt::ClickFocus : Qt::NoFocus);
    if (clear != ownGround || !textAsWanted) {
        if (!clear && !textColor_) {
            w->setPalette(QPalette());
        } else {
            QPalette p = w->palette();
            p.setResolveMask(0);
            if (clear) p.setBrush(QPalette::Base, Qt::transparent);
            // The disabled look stays the palette's.
            if (textColor_)
                for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) p.setColor(g, QPalette::Text, text);
            w->setPalette(p);
        }
    }
    updatingEditor_ = false;
}

bool TextField::beginEditing() {
    if (editing_) return true;
    if (!isEnabled() || !isSelectable()) return false;
    if (delegate_ && !delegate_->controlTextShouldBeginEditing(*this, this)) return false;
    editing_ = true;
    began_ = false;
    edited_ = editingString(*this);
    refreshEditor();
    if (auto* w = static_cast<QLineEdit*>(nativeWidget()); w && !w->hasFocus() && w->isVisible()) w->setFocus();
    return true;
}

void TextField::selectText(Object*) {
    if (!editing_ && !beginEditing()) return;
    wholeSelected_ = true;
    if (auto* w = static_cast<QLineEdit*>(nativeWidget())) w->selectAll();
}

void TextField::textDidChange() {
    wholeSelected_ = false;
    if (!began_) {
        began_ = true;
        if (delegate_) delegate_->controlTextDidBeginEditing(*this);
        post(ControlTextDidBeginEditingNotification, this);
    }
    if (delegate_) delegate_->controlTextDidChange(*this);
    post(ControlTextDidChangeNotification, this);
    if (isContinuous()) sendAction();
}

bool TextField::acceptsPartialText(std::string& text) const {
    const Formatter* f = formatter();
    if (!f) return true;
    std::string proposed;
    if (f->isPartialStringValid(text, &proposed, nullptr)) return true;
    if (!proposed.empty()) {
        text = proposed;
        return true;
    }
    Application::shared().beep();
    return false;
}

void TextField::replaceEditedText(const std::string& text) {
    if (!editing_ && !beginEditing()) return;
    if (!editable_) return;
    std::string typed = text;
    if (!acceptsPartialText(typed)) return;
    edited_ = typed;
    refreshEditor();
    textDidChange();
}

bool TextField::endEditing(int movement) {
    if (!editing_) return true;
    // The delegate's answer to a text may take the focus from the field (a
    // modal alert): the commit that causes is refused without a word.
    if (askingDelegate_) return false;
    struct Asking {
        TextField& f;
        explicit Asking(TextField& field) : f(field) { f.askingDelegate_ = true; }
        ~Asking() { f.askingDelegate_ = false; }
    };
    const auto refuse = [this] {
        refusedText_ = edited_;
        refusedAction_ = internal::userActionCount();
        refused_ = true;
        return false;
    };
    if (delegate_) {
        Asking asking(*this);
        if (!delegate_->controlTextShouldEndEditing(*this, this)) return refuse();
    }
    fnd::Value v(edited_);
    if (Formatter* f = formatter()) {
        std::string error;
        fnd::Value parsed;
        if (f->getObjectValue(parsed, edited_, &error)) {
            v = parsed;
        } else {
            bool accepted = false;
            if (delegate_) {
                Asking asking(*this);
                accepted = delegate_->controlDidFailToFormatString(*this, edited_, error);
            }
            if (!accepted) {
                Application::shared().beep();
                return refuse();
            }
        }
    }
    refused_ = false;
    editing_ = false;
    wholeSelected_ = false;
    value_ = v;
    refreshEditor();
    fnd::Value info;
    info.set("TextMovement", fnd::Value(movement));
    if (delegate_) delegate_->controlTextDidEndEditing(*this, movement);
    post(ControlTextDidEndEditingNotification, this, info);
    didEndEditing(movement);
    return true;
}

void TextField::abortEditing() {
    if (!editing_) return;
    refused_ = false;
    editing_ = false;
    wholeSelected_ = false;
    refreshEditor();
}

// The end of a session sends the action when the field is set to and the
// session changed the text; a continuous field sent it with every change
// already, so the end does not send the same text again.
bool TextField::sendsOnEnd(bool changed) const { return actionOnEnd_ && changed && !isContinuous(); }

bool TextField::becomeFirstResponder() { return beginEditing(); }

bool TextField::holdsRefusedText() const { return editing_ && refused_ && refusedText_ == edited_; }

// Leaving the field is asked for (a click elsewhere, a command that moves
// the focus) and ends the session as commitEditing does; outside a key
// press or click (a command run otherwise) it is a new request in any case.
bool TextField::resignFirstResponder() { return leave(!internal::isDispatchingUserAction()); }

bool TextField::commitEditing() { return leave(false); }

bool TextField::leave(bool newRequest) {
    if (!editing_) return true;
    // A refused text is offered once per user action: the alert a delegate
    // raises about it takes the window's focus or activation, and the commit
    // that causes is no new request of the user's (offering the text again
    // would raise the next alert, and so on for ever).
    if (!newRequest && holdsRefusedText() && refusedAction_ == internal::userActionCount()) return false;
    // Left later with the refused text as it stands: the user gave up on it,
    // and the value comes back without another word. Only Return offers the
    // same text again.
    if (holdsRefusedText() || abandonsEditOnLeaving(TextMovement::Other)) {
        abortEditing();
        didEndEditing(TextMovement::Other);
        return true;
    }
    bool wasBegun = began_;
    if (!endEditing(TextMovement::Other)) return false;
    if (sendsOnEnd(wasBegun)) sendAction();
    return true;
}

void TextField::mouseDown(const Event&) {
    if (window() && window()->firstResponder() != this) window()->makeFirstResponder(this);
}

// Keys a one-line field has no use for go on along the chain (to the window,
// the default button, the main menu): Command keys, function keys other than
// the caret's, control characters without a command.
static bool fieldTakesKey(const Event& e) {
    if (e.has(EventModifierFlags::Command) || e.has(EventModifierFlags::Control)) return false;
    const char32_t c = e.firstCharacterIgnoringModifiers();
    switch (c) {
    case FunctionKey::UpArrow: case FunctionKey::DownArrow: case FunctionKey::LeftArrow: case FunctionKey::RightArrow:
    case FunctionKey::Home: case FunctionKey::End: case FunctionKey::Delete:
    case 13: case 3: case 9: case 25: case 27: case 127: case 8:
        return true;
    default:
        return c >= 0x20 && (c < 0xF700 || c > 0xF8FF) && !e.characters.empty();
    }
}

void TextField::keyDown(const Event& e) {
    if (!fieldTakesKey(e) || (!editing_ && !beginEditing())) {
        Control::keyDown(e);
        return;
    }
    interpretKeyEvents(e);
}

void TextField::insertText(const std::string& text) {
    if (!editing_ && !beginEditing()) return;
    if (!editable_) {
        Application::shared().beep();
        return;
    }
    std::string typed = wholeSelected_ ? text : edited_ + text;
    if (!acceptsPartialText(typed)) return;
    edited_ = typed;
    refreshEditor();
    textDidChange();
}

void TextField::doCommandBySelector(Selector sel) {
    if (!editing_) {
        Control::doCommandBySelector(sel);
        return;
    }
    if (delegate_ && delegate_->controlTextViewDoCommandBySelector(*this, this, sel)) return;
    performCommand(sel);
}

void TextField::performCommand(Selector sel) {
    const std::string& n = sel.name();
    if (n.rfind("move", 0) == 0) wholeSelected_ = false;  // the caret moved: typing inserts
    if (n == "insertNewline:") {
        if (endEditing(TextMovement::Return)) {
            // Still first responder: the next typing starts a new session.
            // A field whose action nobody performs leaves Return to the
            // window's default button.
            if (!sendAction() && window())
                window()->performKeyEquivalent(Event::key(EventType::KeyDown, "\r", "\r", 0, 36, false, window()));
        }
    } else if (n == "insertTab:" || n == "insertBacktab:") {
        bool wasBegun = began_;
        const bool forward = n == "insertTab:";
        const int movement = forward ? TextMovement::Tab : TextMovement::Backtab;
        bool left = true;
        if (holdsRefusedText() || abandonsEditOnLeaving(movement)) {
            abortEditing();
            didEndEditing(movement);
            wasBegun = false;
        } else {
            left = endEditing(movement);
        }
        if (left) {
            if (sendsOnEnd(wasBegun)) sendAction();
            if (window()) {
                if (forward) window()->selectKeyViewFollowingView(this);
                else window()->selectKeyViewPrecedingView(this);
            }
        }
    } else if (n == "deleteBackward:") {
        if (!editable_ || edited_.empty()) return;
        std::size_t i = edited_.size() - 1;
        while (i > 0 && (static_cast<unsigned char>(edited_[i]) & 0xC0) == 0x80) --i;  // one UTF-8 character
        edited_.erase(wholeSelected_ ? 0 : i);
        refreshEditor();
        textDidChange();
    } else if (n == "cancelOperation:") {
        // Escape drops what was typed: the value's text comes back, selected,
        // nothing is committed and the field keeps the focus. Then a sheet
        // or the window may cancel, else a sheet's or dialog's Cancel button
        // answers; a panel closes only at an Escape with nothing to drop.
        const bool dropped = editing_ && edited_ != editingString(*this);
        if (dropped) {
            abortEditing();
            didEndEditing(TextMovement::Cancel);
            selectText(nullptr);
        }
        Responder* next = nextResponder();
        if (!(next && next->tryToPerform(sel, this)) && window() && !dialogs::pressCancelButton(*window()) && !dropped)
            dialogs::closePanelForEscape(*window());
    }
}

// ---- the Edit menu's text commands ----------------------------------------------------

namespace {

QLineEdit* lineEditOf(const TextField& f) { return static_cast<QLineEdit*>(f.nativeWidget()); }

// A field that shows dots for its text gives none of it away.
bool hidesText(const TextField& f) {
    const QLineEdit* w = lineEditOf(f);
    return w && w->echoMode() != QLineEdit::Normal;
}

bool pasteboardHasText() {
    return !Pasteboard::general().availableTypeFromArray({PasteboardTypeString}).empty();
}

}  // namespace

std::string TextField::selectedText() const {
    const QLineEdit* w = lineEditOf(*this);
    if (!editing_ || !w) return {};
    if (w->hasSelectedText()) return ss(w->selectedText());
    return wholeSelected_ ? edited_ : std::string();
}

// The command edits the field: it becomes the window's first responder (a
// command may come while another view of the window shows the focus, as a
// button just clicked) and begins editing.
static bool takeForCommand(TextField& f) {
    if (Window* w = f.window(); w && w->firstResponder() != &f && !w->makeFirstResponder(&f)) return false;
    return f.isEditing() || f.beginEditing();
}

void TextField::copy(Object*) {
    const std::string text = selectedText();
    if (text.empty() || hidesText(*this)) return;
    Pasteboard& pb = Pasteboard::general();
    pb.clearContents();
    pb.setString(text);
}

void TextField::cut(Object* sender) {
    if (!editable_ || selectedText().empty() || hidesText(*this)) return;
    copy(sender);
    deleteSelection(sender);
}

void TextField::deleteSelection(Object*) {
    if (!editable_ || selectedText().empty() || !takeForCommand(*this)) return;
    QLineEdit* w = lineEditOf(*this);
    if (w && w->hasSelectedText()) w->del();  // the line edit reports the change (textEdited)
    else replaceEditedText("");               // the whole text, selected by selectText
}

void TextField::paste(Object*) {
    if (!editable_) return;
    const auto text = Pasteboard::general().stringForType();
    if (!text || text->empty() || !takeForCommand(*this)) return;
    // One line: the line's breaks become spaces, as typing cannot enter them.
    std::string line = *text;
    std::replace_if(line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    QLineEdit* w = lineEditOf(*this);
    if (!w) return;
    if (wholeSelected_ && !w->hasSelectedText()) w->selectAll();
    w->insert(qs(line));
}

void TextField::selectAll(Object*) {
    if (!isSelectable() || !takeForCommand(*this)) return;
    selectText(nullptr);
}

void TextField::ignorePaste(Object*) {}

void TextField::undo(Object*) {
    if (QLineEdit* w = lineEditOf(*this); w && editing_ && w->isUndoAvailable()) w->undo();
}

void TextField::redo(Object*) {
    if (QLineEdit* w = lineEditOf(*this); w && editing_ && w->isRedoAvailable()) w->redo();
}

const ActionTable& TextField::actionTable() const {
    static const ActionTable table = ActionTable::of<TextField>(Control::actionTable(),
                                                                {{"cut:", &TextField::cut},
                                                                 {"copy:", &TextField::copy},
                                                                 {"paste:", &TextField::paste},
                                                                 {"pasteAsPlainText:", &TextField::paste},
                                                                 // The canvas's pastes: text at the caret, or
                                                                 // nothing (an outline has no place in a line).
                                                                 {"pasteInPlace:", &TextField::paste},
                                                                 {"pasteAsOutline:", &TextField::ignorePaste},
                                                                 {"delete:", &TextField::deleteSelection},
                                                                 {"selectAll:", &TextField::selectAll},
                                                                 {"undo:", &TextField::undo},
                                                                 {"redo:", &TextField::redo}});
    return table;
}

namespace {
std::vector<Selector>& keptCommands() {
    static std::vector<Selector> commands;
    return commands;
}
}  // namespace

void TextField::setCommandsKeptFromTheViewsBehind(std::vector<Selector> commands) {
    keptCommands() = std::move(commands);
}

bool TextField::keepsFromTheViewsBehind(Selector sel) {
    const auto& k = keptCommands();
    return sel && std::find(k.begin(), k.end(), sel) != k.end();
}

bool TextField::respondsTo(Selector sel) const {
    // Undo and Redo are the window's unless the field holds typing not yet committed.
    if ((sel == Selector("undo:") || sel == Selector("redo:")) && !(editing_ && began_)) return false;
    if (Control::respondsTo(sel)) return true;
    // Answered here (off, doing nothing) only while the field takes the typing.
    return editable_ && keepsFromTheViewsBehind(sel) && window() && window()->firstResponder() == this;
}

bool TextField::validateMenuItem(MenuItem& item) {
    const Selector a = item.action();
    if (a == Selector("undo:") || a == Selector("redo:")) {
        const bool isUndo = a == Selector("undo:");
        const std::string title = isUndo ? "Undo Typing" : "Redo Typing";
        if (item.title() != title) item.setTitle(title);
    }
    return Control::validateMenuItem(item);
}

bool TextField::validateUserInterfaceItem(const UserInterfaceItem& item) {
    const Selector a = item.action();
    if (a == Selector("copy:")) return isEnabled() && !hidesText(*this) && !selectedText().empty();
    if (a == Selector("cut:")) return isEnabled() && editable_ && !hidesText(*this) && !selectedText().empty();
    if (a == Selector("delete:")) return isEnabled() && editable_ && !selectedText().empty();
    if (a == Selector("paste:") || a == Selector("pasteAsPlainText:") || a == Selector("pasteInPlace:"))
        return isEnabled() && editable_ && pasteboardHasText();
    if (a == Selector("pasteAsOutline:")) return false;
    if (a == Selector("selectAll:")) return isEnabled() && isSelectable() && !stringValue().empty();
    if (a == Selector("undo:") || a == Selector("redo:")) {
        const QLineEdit* w = lineEditOf(*this);
        return w && editing_ && (a == Selector("undo:") ? w->isUndoAvailable() : w->isRedoAvailable());
    }
    if (keepsFromTheViewsBehind(a) && !actionTable().find(a)) return false;
    return Control::validateUserInterfaceItem(item);
}

// ---- search field --------------------------------------------------------------------

SearchField::SearchField(const draw::Rect& frame) : TextField(frame) {
    setContinuous(true);
    if (auto* w = static_cast<QLineEdit*>(nativeWidget())) w->setClearButtonEnabled(true);
}

void SearchField::performCommand(Selector sel) {
    if (sel.name() == "cancelOperation:" && !stringValue().empty()) {
        // Escape clears the search; in an empty field it goes on as in
        // any text field (a panel closes).
        replaceEditedText({});
        if (!isContinuous()) sendAction();
        return;
    }
    TextField::performCommand(sel);
}

}  // namespace kit
