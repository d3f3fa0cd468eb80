/*
 * Edits a text area's text in place on the canvas. Typing goes into the base text view, and
 * textDidReplaceCharacters copies it into the text area's storage; changes made elsewhere return
 * by a notification to textAreaDidChange. Offsets come in two kinds: the public string methods
 * count UTF-8 bytes, the base view and attributed strings UTF-16 units. Undo uses the editor's own
 * steps first and then the document's, with commitEditing handing typing from one to the other.
 * Ending editing removes this view, so callers use none of its members after a call that may do
 * so.
 */
#include "canvas/GraphTextView.h"

#include <algorithm>
#include <cmath>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDGraphicDescriptions.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "ZorvAppKit/ZAFindPattern.h"
#include "canvas/GraphicView.h"
#include "canvas/ZDCanvasConstants.h"
#include "control.subproj/core/ZDWindowCommands.h"
#include "draw/Context.h"
#include "draw/TextLayout.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/Window.h"

namespace {

// Bytes 0x80 to 0xBF, which carry on a UTF-8 character begun by an earlier byte.
bool isContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

// The offset moved back to the start of the character it falls in.
std::size_t characterStart(std::string_view s, std::size_t offset) {
    // In a text of bytes 61 C3 A9 (an a and an accented e), offset 2 moves back to 1, while 3 is
    // the end and stays.
    offset = std::min(offset, s.size());
    while (offset > 0 && offset < s.size() && isContinuationByte(static_cast<unsigned char>(s[offset]))) --offset;
    return offset;
}

// A user default that reads as on when it is absent.
bool defaultOn(const char* key) {
    const fnd::UserDefaults& d = fnd::UserDefaults::standardUserDefaults();
    return d.objectForKey(key).isNull() ? true : d.boolForKey(key);
}

// The line separator, 0x2028, does not end a paragraph here.
bool isParagraphTerminator(char16_t c) { return c == u'\n' || c == u'\r' || c == 0x2029; }

}  // namespace

GraphTextView::GraphTextView(GraphicView* canvasView, TextArea* text, const draw::Rect& frame)
    : kit::TextView(frame), canvasView_(canvasView), text_(text), undoManager_(std::make_unique<fnd::UndoManager>()) {
    // Held weakly, so the editor does not keep the graphic alive. With no text, or a text without
    // a graphic, delegate() stays null and the editing methods do nothing.
    if (text && text->graphic()) graphic_ = text->graphic()->weak_from_this();
    // The canvas draws the text; the editor adds what editing shows.
    setVerticallyResizable(false);
    setDrawsBackground(false);
    setDrawsTextOutsideSelection(false);
    setTextContainerInset({0, 0});
    if (text) {
        darkAppearance_ = textIsOnDarkGround(*text);
        setTypingAttributes(text->typingAttributes());
        setAttributedString(text->contents());
        textObserver_ = fnd::NotificationCenter::defaultCenter().addObserver(
            TextAreaTextDidChangeNotification, text->graphic(), [this](const fnd::Notification&) { textAreaDidChange(); });
    }
}

GraphTextView::~GraphTextView() = default;

// text_ is a plain pointer, handed out only while the graphic lives and still has that same text
// area. The answer can turn null between two calls, for instance when a document undo takes the
// graphic away, so callers test it each time.
TextArea* GraphTextView::delegate() const {
    auto graphic = graphic_.lock();
    return graphic && graphic->textArea() == text_ ? text_ : nullptr;
}

const kit::ActionTable& GraphTextView::actionTable() const {
    // Built on the first call and shared by all views of the class; the base view's table is
    // passed in as the one to extend.
    static const kit::ActionTable table = kit::ActionTable::of<GraphTextView>(
        kit::TextView::actionTable(),
        {{"checkSpelling:", &GraphTextView::checkSpelling},
         {"scrollSelectionToVisible:", &GraphTextView::scrollSelectionToVisible},
         {"insertTextTag:", &GraphTextView::insertTextTag},
         {"insertNewline:", &GraphTextView::insertNewline},
         {"insertNewlineIgnoringFieldEditor:", &GraphTextView::insertNewlineIgnoringFieldEditor},
         {"insertTab:", &GraphTextView::insertTab},
         {"insertTabIgnoringFieldEditor:", &GraphTextView::insertTabIgnoringFieldEditor},
         {"cancelOperation:", &GraphTextView::cancelOperation},
         {"tightenKerning:", &GraphTextView::tightenKerning},
         {"loosenKerning:", &GraphTextView::loosenKerning},
         {"turnOffKerning:", &GraphTextView::turnOffKerning},
         {"useStandardKerning:", &GraphTextView::useStandardKerning},
         {"lineSpacingDecrement:", &GraphTextView::lineSpacingDecrement},
         {"lineSpacingIncrement:", &GraphTextView::lineSpacingIncrement},
         {"subscript:", &GraphTextView::subscript},
         {"superscript:", &GraphTextView::superscript},
         {"unscript:", &GraphTextView::unscript},
         {"changeColor:", &GraphTextView::changeColor},
         {"underline:", &GraphTextView::underline},
         {"strikeThrough:", &GraphTextView::strikeThrough},
         {"bold:", &GraphTextView::bold},
         {"italicize:", &GraphTextView::italicize},
         {"outline:", &GraphTextView::outline},
         {"increaseFontSize:", &GraphTextView::increaseFontSize},
         {"decreaseFontSize:", &GraphTextView::decreaseFontSize},
         {"changeFont:", &GraphTextView::changeFont},
         {"changeAttributes:", &GraphTextView::changeAttributes},
         {"changeFontColor:", &GraphTextView::changeFontColor},
         {"undo:", &GraphTextView::undo},
         {"redo:", &GraphTextView::redo}});
    return table;
}

// ---- offsets

std::size_t GraphTextView::utf16Offset(std::string_view utf8, std::size_t bytes) {
    std::size_t units = 0;
    bytes = std::min(bytes, utf8.size());
    for (std::size_t i = 0; i < bytes; ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (isContinuationByte(c)) continue;
        units += c >= 0xF0 ? 2 : 1;  // four-byte sequences are surrogate pairs
    }
    return units;
}

// The way back from utf16Offset, a whole character at a time. A count that falls inside a
// surrogate pair goes past it: in an a, a euro sign and an emoji, 3 units give byte 8, not 4.
std::size_t GraphTextView::utf8Offset(std::string_view utf8, std::size_t units) {
    std::size_t i = 0, counted = 0;
    while (i < utf8.size() && counted < units) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        counted += len == 4 ? 2 : 1;
        // Keeps a sequence cut short at the end of the text from stepping past it.
        i = std::min(utf8.size(), i + len);
    }
    return i;
}

std::string GraphTextView::string() const {
    TextArea* text = delegate();
    return text ? text->contents().string() : std::string();
}

draw::Range GraphTextView::selectedRange() const {
    // The units refer to the base view's own text, so they are converted against that text and not
    // against string(), which reads the text area.
    const std::string s = kit::TextView::string();
    const draw::Range units = kit::TextView::selectedRange();
    const std::size_t from = utf8Offset(s, units.location);
    return {from, utf8Offset(s, units.end()) - from};
}

void GraphTextView::setSelectedRange(draw::Range range) {
    const std::string s = kit::TextView::string();
    const std::size_t start = characterStart(s, range.location);
    // Both ends move back to a character's start, so half a character is not selected. The end is
    // held between the start and the text's size, which makes a range beyond the text an empty
    // selection at its end.
    const std::size_t end = characterStart(s, std::max(start, std::min(s.size(), range.location + range.length)));
    const std::size_t from = utf16Offset(s, start);
    kit::TextView::setSelectedRange({from, utf16Offset(s, end) - from});
}

std::string GraphTextView::selectedString() const {
    const std::string s = string();
    const draw::Range sel = selectedRange();
    // substr throws when it starts beyond the end, and here the text comes from the text area but
    // the range from the base view.
    if (sel.location >= s.size()) return {};
    return s.substr(sel.location, sel.length);
}

void GraphTextView::replaceSelectionWithString(std::string_view replacement, fnd::UndoManager* undoManager) {
    TextArea* text = delegate();
    if (!text) return;
    // Left in UTF-16 units, as replaceCharacters counts in them; the override's byte range would
    // be wrong after any non-ASCII character.
    const draw::Range sel = kit::TextView::selectedRange();
    draw::AttributedString contents = text->editableContents();
    contents.replaceCharacters(sel, replacement);
    text->setContents(contents, undoManager);  // this view takes the text from the notice
    // Does little when the notice has already brought the text, because it compares before taking
    // anything.
    textAreaDidChange();
    // Set after the text is taken, so that the caret is placed in the new text. Replacing {5, 3}
    // with two letters puts it at 7.
    const std::size_t caret = sel.location + draw::AttributedString(replacement).length();
    kit::TextView::setSelectedRange({caret, 0});
}

bool GraphTextView::replaceAllOfPattern(const ZAFindPattern& pattern, std::string_view replacement,
                                        fnd::UndoManager* undoManager) {
    TextArea* text = delegate();
    if (!text) return false;
    const std::string s = string();
    if (s.empty()) return false;
    // Matches are replaced from the last to the first, so the earlier offsets stay valid.
    std::vector<ZAFindPattern::Match> matches;
    for (std::size_t from = 0; from <= s.size();) {
        auto m = pattern.findInString(s, from);
        // An empty match would leave the search where it is and the loop would not end.
        if (!m || m->length == 0) break;
        matches.push_back(*m);
        from = m->location + m->length;
    }
    if (matches.empty()) return false;
    draw::AttributedString contents = text->editableContents();
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
        // Matches are in bytes of s, the text before any replacement, and are turned into units
        // here. This relies on editableContents having the same characters as string().
        const std::size_t from = utf16Offset(s, it->location);
        const std::size_t to = utf16Offset(s, it->location + it->length);
        contents.replaceCharacters({from, to - from}, replacement);
    }
    text->setContents(contents, undoManager);
    textAreaDidChange();
    kit::TextView::setSelectedRange({0, 0});
    return true;
}

void GraphTextView::scrollSelectionToVisible(kit::Object* sender) {
    if (canvasView_) canvasView_->scrollSelectionToVisible(sender);
    if (delegate()) scrollRectToVisible(caretRectInView());
}

void GraphTextView::checkSpelling(kit::Object* sender) {
    if (ZDWindowCommands* commands = canvasView_ ? canvasView_->windowCommands() : nullptr)
        commands->checkSpelling(sender);
}

// ---- the text area's text

void GraphTextView::textDidReplaceCharacters(draw::Range range, const draw::AttributedString& text) {
    TextArea* area = delegate();
    TextStorage* storage = area ? area->textStorage() : nullptr;
    if (storage) {
        // Changing the storage can bring the change notice back to this view; textAreaDidChange
        // returns at once while the flag is set, so the view does not take its own typing as a
        // change from elsewhere.
        mirroring_ = true;
        storage->replaceCharacters(range, text);
        mirroring_ = false;
    }
    updateFrame();
}

void GraphTextView::textAreaDidChange() {
    if (mirroring_) return;
    TextArea* text = delegate();
    if (!text) return;
    // A change made elsewhere (an inspector, a find and replace, the
    // document's undo): this view takes the text as it now is.
    if (text->contents() != attributedString()) takeChangedText(text->contents());
    // Done even when the text is the same: the frame follows the text area's layout and transform,
    // which can change without it.
    updateFrame();
}

fnd::UndoManager* GraphTextView::editingUndoManager() { return undoManager_.get(); }

// ---- keys

void GraphTextView::keyDown(const kit::Event& e) {
    // Without an edit in progress the key passes over the text view's handling to the plain
    // view's.
    if (!delegate() || !delegate()->isEditing()) {
        kit::View::keyDown(e);
        return;
    }
    const char32_t c = e.firstCharacterIgnoringModifiers();
    const bool option = e.has(kit::EventModifierFlags::Option);
    const bool command = e.has(kit::EventModifierFlags::Command);
    // Character 3 is the keypad's Enter, 13 is Return. Both flags are set before a command is
    // sent, because the commands read them: Enter for the newline choice, Shift for the size of a
    // step.
    enterKey_ = !e.characters.empty() && e.characters[0] == 3;
    shiftKey_ = e.has(kit::EventModifierFlags::Shift);
    if (!command && (c == 13 || c == 3)) {
        // May end editing, which removes this view: nothing after it.
        doCommandBySelector(option ? "insertNewlineIgnoringFieldEditor:" : "insertNewline:");
        return;
    }
    // Shift+Tab goes on to the base view below.
    if (c == 9 && !shiftKey_) {
        // Window managers take Alt+Tab for switching windows: Ctrl+Tab does
        // what Alt+Tab does where it reaches the program.
        doCommandBySelector(option || command ? "insertTabIgnoringFieldEditor:" : "insertTab:");
        return;
    }
    // Escape and others may end editing, which removes this view.
    std::weak_ptr<char> alive = alive_;
    kit::TextView::keyDown(e);
    // The flags are members, so they are cleared only if the view still exists.
    if (alive.expired()) return;
    enterKey_ = false;
    shiftKey_ = false;
}

void GraphTextView::insertText(const std::string& typed) {
    if (!delegate() || !delegate()->isEditing()) return kit::View::insertText(typed);
    kit::TextView::insertText(typed);
}

// With the default on, Return breaks the line and Enter ends editing; ignoringFieldEditor, sent
// for Option, swaps the two, so Option+Return ends editing and Option+Enter breaks the line. With
// the default off all four turn round.
bool GraphTextView::newlineInsertsLineBreak(bool enterKey, bool ignoringFieldEditor) {
    const bool returnInserts = defaultOn(ReturnInsertsNewlineKey);
    return (enterKey != ignoringFieldEditor) ? !returnInserts : returnInserts;
}

// With the default on, Tab types a tab and Option+Tab goes to the next text; off, the other way
// round.
bool GraphTextView::tabInsertsTab(bool ignoringFieldEditor) {
    const bool tabInserts = defaultOn(TabInsertsTabKey);
    return ignoringFieldEditor ? !tabInserts : tabInserts;
}

void GraphTextView::insertNewline(kit::Object*) {
    // Read before the flag is cleared, and the flag is cleared before endEditing can remove the
    // view.
    const bool enter = isEnterTheCurrentEvent();
    enterKey_ = false;
    if (!delegate() || !delegate()->isEditing()) return;
    if (newlineInsertsLineBreak(enter, false)) return kit::TextView::insertText("\n");
    if (canvasView_) canvasView_->endEditing();  // removes this view
}

void GraphTextView::insertNewlineIgnoringFieldEditor(kit::Object*) {
    const bool enter = isEnterTheCurrentEvent();
    enterKey_ = false;
    if (!delegate() || !delegate()->isEditing()) return;
    if (newlineInsertsLineBreak(enter, true)) return kit::TextView::insertText("\n");
    if (canvasView_) canvasView_->endEditing();
}

void GraphTextView::insertTab(kit::Object*) {
    if (!delegate() || !delegate()->isEditing()) return;
    if (tabInsertsTab(false)) return kit::TextView::insertText("\t");
    editNextText();
}

void GraphTextView::insertTabIgnoringFieldEditor(kit::Object*) {
    if (!delegate() || !delegate()->isEditing()) return;
    if (tabInsertsTab(true)) return kit::TextView::insertText("\t");
    editNextText();
}

void GraphTextView::editNextText() {
    // The canvas and the text are taken into locals because members cannot be read once endEditing
    // has removed this view.
    GraphicView* view = canvasView_;
    TextArea* current = delegate();
    if (!view || !current) return;
    // Editing ends here and goes on in the canvas's next text, as Tab on the
    // canvas walks them (visible layers, shared ones included).
    view->endEditing();  // removes this view
    view->selectNextText(current);
}

void GraphTextView::cancelOperation(kit::Object*) {
    if (canvasView_) canvasView_->endEditing();  // removes this view
}

// ---- undo: the editor's steps, then the document's

bool GraphTextView::resignFirstResponder() {
    const bool resigned = kit::TextView::resignFirstResponder();
    // Typing is handed over only when the focus was really given up; a refusal leaves the editor's
    // steps as they are.
    if (resigned) commitTypingToDocument();
    return resigned;
}

// True only when the document took the typing. It refuses while an undo or redo runs, started here
// or elsewhere, since the commit would then be registered in the middle of that step.
bool GraphTextView::commitTypingToDocument() {
    TextArea* text = delegate();
    fnd::UndoManager* um = canvasView_ ? canvasView_->undoManager() : nullptr;
    if (!text || !text->isEditing() || !um || documentUndoDepth_ > 0 || um->isUndoing() || um->isRedoing())
        return false;
    if (!text->hasUncommittedEdits()) return false;
    text->commitEditing(um);
    // The editor's steps are dropped only after this test; dropped earlier, typing the document
    // did not take could no longer be undone.
    if (text->hasUncommittedEdits()) return false;  // in the middle of a change
    // The document holds the typing now: the editor's own steps of it go.
    breakUndoCoalescing();
    undoManager_->removeAllActions();
    return true;
}

// Tries the editor's own steps first. When none are left, it turns typing already undone here into
// a document step, commits what else is pending, and undoes the document's last step.
void GraphTextView::undo(kit::Object* sender) {
    if (undoManager_->canUndo()) return kit::TextView::undo(sender);
    fnd::UndoManager* um = canvasView_ ? canvasView_->undoManager() : nullptr;
    TextArea* text = delegate();
    if (!um || !text) return kit::Application::shared().beep();
    auto documentUndo = [this, um] {
        // While this count is above zero commitTypingToDocument does nothing, so a change of focus
        // during the undo adds no step.
        ++documentUndoDepth_;
        um->undo();
        --documentUndoDepth_;
    };
    if (undoManager_->canRedo()) {
        // Typing taken back here would be lost with the editor: it becomes a
        // document step, at once undone, that Redo brings back after the
        // step undone now.
        const draw::AttributedString before = text->contents();
        while (undoManager_->canRedo()) kit::TextView::redo(sender);
        undoManager_->removeAllActions();
        const bool typed = text->contents() != before;
        text->commitEditing(um);
        if (typed) documentUndo();
        undoManager_->removeAllActions();
        // The undo may have taken the text area away, and text must not be used then.
        if (!delegate()) return;
    }
    text->commitEditing(um);
    // Asked after the commit, which may itself have added the step to undo.
    if (!um->canUndo()) return kit::Application::shared().beep();
    documentUndo();
    textAreaDidChange();
}

// The mirror of undo: the editor's own steps come first, then the document's, under the same count
// that holds off commits.
void GraphTextView::redo(kit::Object* sender) {
    if (undoManager_->canRedo()) return kit::TextView::redo(sender);
    fnd::UndoManager* um = canvasView_ ? canvasView_->undoManager() : nullptr;
    TextArea* text = delegate();
    if (!um || !text) return kit::Application::shared().beep();
    // Typing since the document's last undo ends what it could redo, as any
    // new step does: the typing becomes that step, and there is no redo.
    if (text->hasUncommittedEdits() && !um->isUndoing() && !um->isRedoing()) {
        text->commitEditing(um);
        // If the commit did not go through, the editor keeps its steps, as in
        // commitTypingToDocument.
        if (!text->hasUncommittedEdits()) {
            breakUndoCoalescing();
            undoManager_->removeAllActions();
        }
    }
    if (!um->canRedo() || !delegate()) return kit::Application::shared().beep();
    ++documentUndoDepth_;
    um->redo();
    --documentUndoDepth_;
    textAreaDidChange();
}

bool GraphTextView::validateMenuItem(kit::MenuItem& item) {
    const bool isUndo = item.action() == kit::Selector("undo:"), isRedo = item.action() == kit::Selector("redo:");
    if (isUndo || isRedo) {
        const bool own = isUndo ? undoManager_->canUndo() : undoManager_->canRedo();
        // Typing not yet handed to the document makes the document's redo stale.
        const bool staleRedo = isRedo && delegate() && delegate()->hasUncommittedEdits();
        // The item is checked against the manager that the action would use. For a stale redo that
        // is the editor's own, which has none to offer at this point, so the document's redo is
        // not shown as available.
        fnd::UndoManager* um = own || !canvasView_ || staleRedo ? undoManager_.get() : canvasView_->undoManager();
        return kit::Window::validateUndoItem(item, um ? um : undoManager_.get());
    }
    if (item.action() == kit::Selector("lineSpacingDecrement:") || item.action() == kit::Selector("lineSpacingIncrement:"))
        return delegate() && delegate()->isEditing();
    // An empty answer means the action has no on or off state, and the checks below go on with it.
    if (const std::optional<bool> on = fontItemState(item.action())) {
        item.setState(*on ? kit::ControlState::On : kit::ControlState::Off);
        return isEditable();
    }
    for (const char* action : {"increaseFontSize:", "decreaseFontSize:"})
        if (item.action() == kit::Selector(action)) return isEditable();
    return kit::TextView::validateMenuItem(item);
}

// ---- character spacing

std::vector<draw::Range> GraphTextView::kerningAdjustmentRanges() const {
    const draw::AttributedString& s = attributedString();
    const std::u16string& u = s.utf16();
    const draw::Range r = kit::TextView::selectedRange();
    std::vector<draw::Range> out;
    auto terminatorLength = [&](draw::Range p) -> std::size_t {
        // Two units for a carriage return with a line feed, one for a single terminator, none for
        // a last paragraph that has no terminator.
        const std::size_t end = p.end();
        if (end == p.location || !isParagraphTerminator(u[end - 1])) return 0;
        if (end - p.location >= 2 && u[end - 1] == u'\n' && u[end - 2] == u'\r') return 2;
        return 1;
    };
    if (r.empty()) {
        const draw::Range p = s.paragraphRange({r.location, 0});
        if (r.location > p.location && p.end() >= r.location + 2) out.push_back({r.location - 1, 1});
        return out;
    }
    for (std::size_t pos = r.location; pos < r.end();) {
        const draw::Range p = s.paragraphRange({pos, 0});
        // Without progress past pos the loop would not end.
        if (p.end() <= pos) break;
        const std::size_t contentsEnd = p.end() - terminatorLength(p);
        const std::size_t sFrom = std::max(pos, p.location);
        const std::size_t sTo = std::max(sFrom, std::min(contentsEnd, r.end()));
        const std::size_t eTo = std::min(p.end(), r.end());
        draw::Range sub{sFrom, sTo - sFrom};
        // A paragraph's last character keeps its spacing to what follows.
        if (eTo - sTo < 2 && sub.length > 0) --sub.length;
        if (sub.length > 0) out.push_back(sub);
        pos = p.end();
    }
    return out;
}

bool GraphTextView::isShiftHeldForStep() const {
    // keyDown sets this flag; a step that comes another way, such as from a menu, is covered by
    // the application's event and modifier state.
    if (shiftKey_) return true;
    kit::Application& app = kit::Application::shared();
    if (const kit::Event* e = app.currentEvent(); e && e->has(kit::EventModifierFlags::Shift)) return true;
    return (app.currentModifierFlags() & kit::EventModifierFlags::Shift) != 0;
}

void GraphTextView::stepCharacterSpacingBy(double step) {
    if (isShiftHeldForStep()) step *= 10;
    const std::vector<draw::Range> ranges = kerningAdjustmentRanges();
    if (ranges.empty()) return;
    std::vector<double> values;
    // Each range takes its first character's kerning plus the step, with none counting as 0, and
    // the whole range then gets that one value: a range that starts at 2 becomes 3 throughout. The
    // values are read before anything changes.
    for (draw::Range r : ranges) values.push_back(attributedString().attributesAtIndex(r.location).kerning.value_or(0) + step);
    changeAttributesInRanges(
        ranges, [&](draw::TextAttributes& a, std::size_t i) { a.kerning = values[i]; },
        fnd::localizedString(step < 0 ? "Tighten Kerning" : "Loosen Kerning", "UndoStrings").c_str());
}

void GraphTextView::setCharacterSpacing(double kerning) {
    changeAttributesInRanges(
        kerningAdjustmentRanges(), [kerning](draw::TextAttributes& a, std::size_t) { a.kerning = kerning; },
        fnd::localizedString("Kerning", "UndoStrings").c_str());
}

void GraphTextView::tightenKerning(kit::Object*) { stepCharacterSpacingBy(-1); }
void GraphTextView::loosenKerning(kit::Object*) { stepCharacterSpacingBy(1); }

// Stores an explicit zero, where useStandardKerning removes the value. stepCharacterSpacingBy
// starts from 0 after either.
void GraphTextView::turnOffKerning(kit::Object*) {
    changeAttributesInRanges(
        kerningAdjustmentRanges(), [](draw::TextAttributes& a, std::size_t) { a.kerning = 0.0; },
        fnd::localizedString("Turn Off Kerning", "UndoStrings").c_str());
}

void GraphTextView::useStandardKerning(kit::Object*) {
    changeAttributesInRanges(
        kerningAdjustmentRanges(), [](draw::TextAttributes& a, std::size_t) { a.kerning.reset(); },
        fnd::localizedString("Use Standard Kerning", "UndoStrings").c_str());
}

// ---- line spacing

std::vector<draw::Range> GraphTextView::rangesForUserParagraphAttributeChange() const {
    const draw::AttributedString& s = attributedString();
    const draw::Range r = kit::TextView::selectedRange();
    // One range over all the paragraphs the selection touches, so they all get the spacing worked
    // out from the first of them. A caret gives its own paragraph; an empty paragraph gives
    // nothing to change.
    const draw::Range p = s.paragraphRange(r);
    if (p.empty()) return {};
    return {p};
}

namespace {

void changeLineSpacing(GraphTextView& view, const std::vector<draw::Range>& ranges,
                       const std::function<double(double)>& spacing, const char* actionName) {
    if (ranges.empty()) return;
    // A range's new spacing follows from its first character's paragraph
    // style; the paragraphs keep the rest of their own styles.
    std::vector<double> values;
    for (draw::Range r : ranges)
        values.push_back(spacing(view.attributedString().attributesAtIndex(r.location).paragraphStyleOrDefault().lineSpacing));
    view.changeAttributesInRanges(
        ranges,
        [&](draw::TextAttributes& a, std::size_t i) {
            // The style is copied, changed in one field and put back, which keeps each paragraph's
            // alignment and other settings.
            draw::ParagraphStyle style = a.paragraphStyleOrDefault();
            style.lineSpacing = values[i];
            a.paragraphStyle = std::move(style);
        },
        fnd::localizedString(actionName, "UndoStrings").c_str());
}

}  // namespace

void GraphTextView::stepLineSpacingBy(double step) {
    // Shift makes a step of 1 into 10, as it does for character spacing.
    if (isShiftHeldForStep()) step *= 10;
    changeLineSpacing(*this, rangesForUserParagraphAttributeChange(), [step](double now) { return now + step; },
                      step < 0 ? "Tighten Line Spacing" : "Loosen Line Spacing");
}

void GraphTextView::setLineSpacing(double spacing) {
    changeLineSpacing(*this, rangesForUserParagraphAttributeChange(), [spacing](double) { return spacing; },
                      "Line Spacing");
}

void GraphTextView::lineSpacingDecrement(kit::Object*) { stepLineSpacingBy(-1); }
void GraphTextView::lineSpacingIncrement(kit::Object*) { stepLineSpacingBy(1); }

// ---- sub- and superscripts

void GraphTextView::scriptAttributes(draw::TextAttributes& a, int step) {
    const int level = a.superscript.value_or(0);
    // The font shrinks only on leaving the baseline. Going from level 1 to 2 keeps the size, so
    // repeated steps do not make the text ever smaller.
    if (level == 0) {
        const draw::Font f = a.fontOrDefault();
        a.font = f.withSize(zdcanvas::roundTiesToEven(f.pointSize() * ScriptSizeFactor));
    }
    // Level 0 is stored as no value. A superscript followed by a subscript ends here with the
    // attribute gone and the font size as it then is.
    if (level + step == 0) a.superscript.reset();
    else a.superscript = level + step;
}

void GraphTextView::unscriptAttributes(draw::TextAttributes& a, double reference) {
    // A reference of 0 means there is no plain text to take a size from, and the font is kept.
    // Characters that are not scripts keep their size as well.
    if (a.superscript.value_or(0) != 0 && reference > 0) a.font = a.fontOrDefault().withSize(reference);
    a.superscript.reset();
}

// The size of the first run that is neither sub- nor superscript, or 0 when there is none.
double GraphTextView::plainReferenceSize(const draw::AttributedString& text) {
    for (const auto& run : text.runs())
        if (run.attributes.superscript.value_or(0) == 0) return run.attributes.fontOrDefault().pointSize();
    return 0;
}

namespace {

void scriptBy(GraphTextView& view, int step, const char* actionName) {
    // The base class is named to get UTF-16 units; the view's own selectedRange counts bytes.
    const draw::Range sel = view.kit::TextView::selectedRange();
    if (sel.empty()) return kit::Application::shared().beep();
    view.changeAttributesInRanges(
        {sel}, [step](draw::TextAttributes& a, std::size_t) { GraphTextView::scriptAttributes(a, step); },
        fnd::localizedString(actionName, "UndoStrings").c_str());
}

}  // namespace

void GraphTextView::subscript(kit::Object*) { scriptBy(*this, -1, "Subscript"); }
void GraphTextView::superscript(kit::Object*) { scriptBy(*this, 1, "Superscript"); }

void GraphTextView::unscript(kit::Object*) {
    const draw::Range sel = kit::TextView::selectedRange();
    if (sel.empty()) return kit::Application::shared().beep();
    // Looked up in the whole text, since the selection may hold nothing but scripts, and before
    // the change starts to alter them.
    const double reference = plainReferenceSize(attributedString());
    changeAttributesInRanges(
        {sel}, [reference](draw::TextAttributes& a, std::size_t) { unscriptAttributes(a, reference); },
        fnd::localizedString("Unscript", "UndoStrings").c_str());
}

// ---- geometry

const draw::TextLayout& GraphTextView::layout() const {
    // The text area's own layout is used, so the caret and selection fall on the lines the canvas
    // draws.
    if (TextArea* text = delegate()) return text->layout();
    return kit::TextView::layout();
}

draw::AffineTransform GraphTextView::layoutToViewTransform() const {
    TextArea* text = delegate();
    if (!text) return kit::TextView::layoutToViewTransform();
    draw::AffineTransform m = text->textTransform();
    // The canvas into this view: both are flipped and of the same scale.
    m.append(draw::AffineTransform::translation(-frame().x(), -frame().y()));
    return m;
}

draw::BezierPath GraphTextView::caretPathInCanvas() const {
    // The opposite shift to layoutToViewTransform's, from this view back to the canvas.
    return caretPathInView().transformed(draw::AffineTransform::translation(frame().x(), frame().y()));
}

draw::BezierPath GraphTextView::selectionPathInCanvas() const {
    return selectionPathInView(kit::TextView::selectedRange())
        .transformed(draw::AffineTransform::translation(frame().x(), frame().y()));
}

draw::Rect GraphTextView::textBlockRect() const {
    const draw::TextLayout& l = layout();
    const draw::Size used = l.usedSize();
    // Wrapped text takes its full wrapping width even when its lines are shorter; otherwise the
    // block is as wide as the text.
    const double width = l.wraps() && std::isfinite(l.width()) ? l.width() : used.width;
    // At least as high as the caret, so that an empty text still has a frame.
    const double height = std::max(used.height, l.caretRect(0).height());
    // The union takes in lines that lie outside the block, for instance to the left of 0.
    return draw::unionRect(draw::Rect(0, 0, width, height), l.usedRect());
}

draw::BezierPath GraphTextView::textFramePathInCanvas() const {
    TextArea* text = delegate();
    if (!text) return {};
    const draw::Rect r = textBlockRect();
    const draw::AffineTransform m = text->textTransform();
    draw::BezierPath path;
    // The corners are transformed one by one, so a rotated text gets a rotated frame and not the
    // upright box round it.
    path.moveTo(m.transformPoint({r.minX(), r.minY()}));
    path.lineTo(m.transformPoint({r.maxX(), r.minY()}));
    path.lineTo(m.transformPoint({r.maxX(), r.maxY()}));
    path.lineTo(m.transformPoint({r.minX(), r.maxY()}));
    path.closePath();
    return path;
}

void GraphTextView::updateFrame() {
    if (!delegate() || !canvasView_) return;
    draw::Rect r = textFramePathInCanvas().bounds();
    // Room for the frame and the caret, a few window points whatever the zoom.
    const double zoom = canvasView_->zoom() > 0 ? canvasView_->zoom() : 1;
    r = draw::insetRect(r, -4 / zoom, -4 / zoom);
    // An unchanged frame ends here, before setFrame would make the canvas redraw.
    if (r == frame()) return;
    setFrame(r);
}

void GraphTextView::setFrame(const draw::Rect& f) {
    const draw::Rect old = frame();
    kit::TextView::setFrame(f);
    // The canvas redraws what the view left and now covers.
    if (kit::View* super = superview()) super->setNeedsDisplayInRect(draw::insetRect(draw::unionRect(old, f), -10, -10));
}

// ---- drawing

void GraphTextView::drawRect(const draw::Rect& dirty, draw::Context& context) {
    if (!delegate() || !canvasView_) return;
    // Whatever clip or transform the base drawing leaves is dropped before the frame is stroked,
    // as the frame runs round the text and not just the part being drawn.
    context.saveGState();
    kit::TextView::drawRect(dirty, context);
    context.restoreGState();
    // The frame: one window point wide at every zoom.
    draw::BezierPath frame = textFramePathInCanvas().transformed(draw::AffineTransform::translation(-this->frame().x(), -this->frame().y()));
    const draw::Size unit = convertSizeFromView({1, 1}, nullptr);
    // A conversion between views can give a negative width, which a line cannot have; zero falls
    // back to 1.
    frame.setLineWidth(std::fabs(unit.width) > 0 ? std::fabs(unit.width) : 1);
    context.stroke(frame, draw::Color::knobColor());
}

void GraphTextView::resetCursorRects() { kit::TextView::resetCursorRects(); }

std::string GraphTextView::accessibilityLabel() const {
    // A title set on the view goes before the description of the text's graphic; with neither, the
    // label is empty.
    if (!accessibilityTitle().empty()) return accessibilityTitle();
    TextArea* text = delegate();
    return text && text->graphic() ? shortHumanReadableDescription(*text->graphic()) : std::string();
}
