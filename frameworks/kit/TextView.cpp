/*
 * Edits, lays out and draws styled text in a view, and lends one such view to a window for editing
 * a field in place. Keys become selectors, which the action table maps to TextViewCommands; typed,
 * pasted and deleted text goes through userReplace, which asks the delegate, keeps the undo
 * record, calls applyReplace, then places the caret and notifies. Shared state is the text, the
 * anchor_ and head_ pair, the marked range and a layout rebuilt on demand. applyReplace leaves the
 * selection to its caller, which sets both ends and then calls selectionChanged.
 */
#include "kit/TextView.h"

#include <algorithm>
#include <cmath>

#include "draw/Context.h"
#include "draw/RTF.h"
#include "draw/TextLayout.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "foundation/UndoManager.h"
#include "foundation/UndoManagerLiveness.h"
#include "kit/Application.h"
#include "kit/Control.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/Pasteboard.h"
#include "kit/SpellChecker.h"
#include "kit/Window.h"
#include "kit/WindowImpl.h"

namespace kit {

// Implemented in TextViewQt.cpp: tells the desktop's input method that the
// caret moved or the focus changed.
void textViewInputMethodUpdate(TextView& view, bool focused);

namespace {

using draw::AttributedString;
using draw::Point;
using draw::Range;
using draw::Rect;

// What an edit was, for coalescing undo steps.
enum EditKind { OtherEdit = 0, TypingEdit = 1, DeleteBackwardEdit = 2, DeleteForwardEdit = 3 };

// Commands of the key bindings.
enum Command {
    MoveLeft, MoveRight, MoveWordLeft, MoveWordRight, MoveUp, MoveDown,
    MoveLineStart, MoveLineEnd, MoveParagraphBackward, MoveParagraphForward,
    MoveDocumentStart, MoveDocumentEnd, MovePageUp, MovePageDown,
    DeleteBackward, DeleteForward, DeleteWordBackward, DeleteWordForward,
    InsertNewline, InsertTab, InsertBacktab, CancelOperation,
};

// Ties a selector to a caret or editing command. With extend set, a move keeps anchor_ and shifts
// just head_, so the selection grows or shrinks; without it both ends land on the new place.
struct Binding {
    const char* selector;
    Command command;
    bool extend;
};

// actionTable turns these rows into actions. A selector that keyDown sends has to be here or in
// the list inside actionTable, or it is not among this view's own actions. Several selectors may
// share a command, as moveLeft: and moveBackward: do.
const Binding kBindings[] = {
    {"moveLeft:", MoveLeft, false},
    {"moveLeftAndModifySelection:", MoveLeft, true},
    {"moveBackward:", MoveLeft, false},
    {"moveRight:", MoveRight, false},
    {"moveRightAndModifySelection:", MoveRight, true},
    {"moveForward:", MoveRight, false},
    {"moveWordLeft:", MoveWordLeft, false},
    {"moveWordLeftAndModifySelection:", MoveWordLeft, true},
    {"moveWordRight:", MoveWordRight, false},
    {"moveWordRightAndModifySelection:", MoveWordRight, true},
    {"moveUp:", MoveUp, false},
    {"moveUpAndModifySelection:", MoveUp, true},
    {"moveDown:", MoveDown, false},
    {"moveDownAndModifySelection:", MoveDown, true},
    {"moveToBeginningOfLine:", MoveLineStart, false},
    {"moveToBeginningOfLineAndModifySelection:", MoveLineStart, true},
    {"moveToEndOfLine:", MoveLineEnd, false},
    {"moveToEndOfLineAndModifySelection:", MoveLineEnd, true},
    {"moveToBeginningOfParagraph:", MoveParagraphBackward, false},
    {"moveParagraphBackwardAndModifySelection:", MoveParagraphBackward, true},
    {"moveToEndOfParagraph:", MoveParagraphForward, false},
    {"moveParagraphForwardAndModifySelection:", MoveParagraphForward, true},
    {"moveToBeginningOfDocument:", MoveDocumentStart, false},
    {"moveToBeginningOfDocumentAndModifySelection:", MoveDocumentStart, true},
    {"moveToEndOfDocument:", MoveDocumentEnd, false},
    {"moveToEndOfDocumentAndModifySelection:", MoveDocumentEnd, true},
    {"pageUp:", MovePageUp, false},
    {"pageUpAndModifySelection:", MovePageUp, true},
    {"pageDown:", MovePageDown, false},
    {"pageDownAndModifySelection:", MovePageDown, true},
    {"deleteBackward:", DeleteBackward, false},
    {"deleteForward:", DeleteForward, false},
    {"deleteWordBackward:", DeleteWordBackward, false},
    {"deleteWordForward:", DeleteWordForward, false},
    {"insertNewline:", InsertNewline, false},
    {"insertTab:", InsertTab, false},
    {"insertBacktab:", InsertBacktab, false},
    {"cancelOperation:", CancelOperation, false},
};

// The characters that end a paragraph. The line separator 0x2028 is left out because it breaks a
// line inside a paragraph; flattenLines tests for it separately.
bool isTerminator(char16_t c) { return c == u'\n' || c == u'\r' || c == 0x2029; }

// Line breaks become spaces (a field editor holds one line).
void flattenLines(AttributedString& s) {
    for (std::size_t i = 0; i < s.length(); ++i) {
        char16_t c = s.characterAtIndex(i);
        // A CR LF pair counts as one break: the LF is deleted first and the CR then becomes the
        // space, so "a\r\nb" turns into "a b" and not into a text with two spaces. The string gets
        // shorter here, which is why the loop reads length() afresh on each round.
        if (c == u'\r' && s.characterAtIndex(i + 1) == u'\n') s.deleteCharacters({i + 1, 1});
        if (isTerminator(c) || c == 0x2028) s.replaceCharacters(Range{i, 1}, std::u16string_view(u" "));
    }
}

// The dark colours come from the system palette and the light ones are fixed values; an unfocused
// view gets the quieter colour of either pair.
draw::Color selectionColor(bool focused, bool dark) {
    if (dark) return focused ? draw::Color::selectedTextBackgroundColor() : draw::Color::secondarySelectedControlColor();
    return focused ? draw::Color::deviceRGB(0.70, 0.83, 1.0) : draw::Color::deviceGray(0.86);
}

// A system colour as the appearance has it now (a named colour keeps the
// values of the appearance it was made in).
draw::Color currentColor(const draw::Color& c) {
    // Colours with fixed components pass through unchanged. A name that can no longer be looked up
    // also falls back to the colour as given.
    if (c.space() != draw::Color::Space::Named || c.name().empty()) return c;
    return draw::Color::named(c.name()).value_or(c);
}

// Maps the four corners one by one instead of mapping the rectangle as a whole, so under a
// rotating or skewing transform the result is the true slanted shape and not its upright bounding
// box.
void appendMappedRect(draw::BezierPath& path, const Rect& r, const draw::AffineTransform& m) {
    path.moveTo(m.transformPoint({r.minX(), r.minY()}));
    path.lineTo(m.transformPoint({r.maxX(), r.minY()}));
    path.lineTo(m.transformPoint({r.maxX(), r.maxY()}));
    path.lineTo(m.transformPoint({r.minX(), r.maxY()}));
    path.closePath();
}

// Compares exactly, without tolerance: a matrix that is off by a rounding error takes the general
// drawing path, which gives the same picture without the whole-point caret.
bool isTranslation(const draw::AffineTransform& m) { return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1; }

}  // namespace

// One undoable replacement: the range the edit made and the text it replaced.
struct EditRecord {
    // Counted in the text as it is after the edit. Replacing "x" at {4, 1} by "abc" gives the
    // range {4, 3} with the original "x", and putting "x" back over {4, 3} undoes it.
    Range range;
    AttributedString original;
};

// Holds what the view needs for blinking, undo, input methods and spelling. It dies with the view,
// and with it the alive token that callbacks registered elsewhere look at.
struct TextView::State {
    std::shared_ptr<fnd::Timer> blink;
    // Callbacks keep a weak pointer to this beside a raw pointer to the view. Once the view is
    // destroyed the weak pointer has expired, and they return before they touch the raw one.
    std::shared_ptr<char> alive = std::make_shared<char>(0);
    // Undo coalescing: the record later edits of the same kind extend.
    std::shared_ptr<EditRecord> record;
    // The kind of the latest edit that may still be extended. misspelledRanges reads it as well,
    // to tell whether the user is in the middle of typing a word.
    int kind = OtherEdit;
    // The manager that holds this view's steps. It is a raw pointer to an object that a window may
    // own, so it is tested with undoManagerIsAlive before steps are removed through it.
    fnd::UndoManager* undoManager = nullptr;
    std::size_t depth = 0;  // the undo stack's depth when the record was registered
    std::unique_ptr<fnd::UndoManager> own;  // outside a window
    // Input methods: what the marked text replaced.
    AttributedString markedOriginal;
    // The window this view is the shared field editor of, or null for an ordinary text view.
    // endFieldEditing hands the view back to it.
    Window* fieldEditorOwner = nullptr;
    std::size_t clickCharacter = 0;
    // Spelling while typing: the text last checked and what was found in it
    // (UTF-16 ranges); the context menu of a misspelled word.
    std::string checkedText;
    // Filled by misspelledRanges for checkedText and reused until the text differs, since drawing
    // asks for the ranges each time while spelling is on.
    std::vector<Range> misspelled;
    // menuForEvent returns a raw pointer to this menu, so it is kept here until the next spelling
    // menu replaces it.
    std::unique_ptr<Menu> spellingMenu;

    fnd::UndoManager* manager(TextView& tv) { return tv.editingUndoManager(); }
    void registerUndo(TextView& tv, fnd::UndoManager* um, std::shared_ptr<EditRecord> rec);
};

// Registers a step that swaps the record's range with its original text, then registers the
// inverse of itself, so one routine serves undo and redo. The closure shares the record with
// State::record: when userReplace extends that record, the step already registered undoes the
// longer edit without being registered again.
void TextView::State::registerUndo(TextView& tv, fnd::UndoManager* um, std::shared_ptr<EditRecord> rec) {
    std::weak_ptr<char> token = alive;
    TextView* self = &tv;
    um->registerUndo(self, [self, token, um, rec] {
        if (token.expired()) return;
        // The text about to be overwritten has to be read before applyReplace. For a record {4, 3}
        // with original "x", the current "abc" is saved, "x" goes back, and the inverse is the
        // range {4, 1} with "abc".
        AttributedString current = self->text_.substring(rec->range);
        Range restored{rec->range.location, rec->original.length()};
        self->applyReplace(rec->range, rec->original);
        auto inverse = std::make_shared<EditRecord>(EditRecord{restored, std::move(current)});
        self->state_->registerUndo(*self, um, inverse);
        self->breakUndoCoalescing();
        // What came back is shown selected. Both ends are set before textChanged, so that
        // observers find a selection that fits the new text.
        self->anchor_ = restored.location;
        self->head_ = restored.end();
        self->textChanged();
        self->selectionChanged();
    });
}

// ---- construction ---------------------------------------------------------------------

namespace {

bool gContinuousSpellChecking = false;

// The live text views, for redrawing them when spelling while typing is switched.
std::vector<TextView*>& liveTextViews() {
    static std::vector<TextView*> views;
    return views;
}

// UTF-16 units of the first `bytes` bytes of utf8.
std::size_t utf16Units(std::string_view utf8, std::size_t bytes) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < bytes && i < utf8.size(); ++i) {
        const unsigned char c = utf8[i];
        if ((c & 0xC0) == 0x80) continue;  // continuation byte
        units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

// The represented object of a spelling menu item.
struct SpellingChoice {
    Range range;
    std::string word;
};

}  // namespace

// The height given here becomes the minimum height, below which a vertically resizable view does
// not shrink when its text does.
TextView::TextView(const Rect& frame)
    : View(frame), layout_(std::make_unique<draw::TextLayout>()), state_(std::make_unique<State>()) {
    typingAttributes_ = AttributedString::defaultAttributes();
    minHeight_ = frame.height();
    liveTextViews().push_back(this);
}

// Other code holds raw pointers to this view, so they are cleared here: the list of live views,
// which the spelling switches walk, the blink timer, and the owning window's fieldEditorView. With
// that last one null, Window::fieldEditor can build a new editor.
TextView::~TextView() {
    auto& live = liveTextViews();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    stopBlink();
    if (window() && fnd::undoManagerIsAlive(state_->undoManager)) state_->undoManager->removeAllActionsWithTarget(this);
    if (Window* owner = state_->fieldEditorOwner)
        if (owner->impl().fieldEditorView == this) owner->impl().fieldEditorView = nullptr;
}

void TextView::setFieldEditorOwner(Window* owner) { state_->fieldEditorOwner = owner; }

// In a window the steps join the window's stack, next to those of other views. Outside one, a
// private manager is made on first need and kept. The answer can therefore change when the view
// moves, and edits compare it with State::undoManager.
fnd::UndoManager* TextView::editingUndoManager() {
    if (Window* w = window()) return w->undoManager();
    if (!state_->own) state_->own = std::make_unique<fnd::UndoManager>();
    return state_->own.get();
}

namespace {

// A text ink on a dark ground: the default black (or none) is the dark
// appearance's text colour, a system colour its dark value; others stay.
draw::Color darkInk(const std::optional<draw::Color>& c) {
    if (!c || *c == draw::Color::blackColor()) return draw::Color::textColor();
    return currentColor(*c);
}

}  // namespace

// ---- text --------------------------------------------------------------------------------

bool TextView::inksFollowAppearance() const {
    return drawsBackground_ && backgroundColor_.space() == draw::Color::Space::Named;
}

// The colour of the caret and of the underline below marked text. It relies on layoutDark_, which
// layout() refreshes, so it matches the appearance that the text was last laid out for.
draw::Color TextView::inkColor() const {
    const auto& fg = typingAttributes_.foregroundColor;
    if (!inksFollowAppearance()) return typingAttributes_.foregroundColorOrDefault();
    return layoutDark_ ? darkInk(fg) : fg ? currentColor(*fg) : draw::Color::textColor();
}

// Rebuilds the cached layout on demand, after layoutChanged has marked it stale or when the
// appearance has switched between light and dark. Callers hold a reference to the one layout
// object, whose contents a later call may replace after an edit, so positions taken from it before
// an edit do not describe the text after it.
const draw::TextLayout& TextView::layout() const {
    const bool dark = draw::Color::darkSystemColors() && inksFollowAppearance();
    if (!layoutValid_ || dark != layoutDark_) {
        layoutDark_ = dark;
        if (dark) {
            // On its own dark ground, text of no colour (black) and of system
            // colours takes the dark appearance's inks.
            AttributedString shown = text_;
            for (std::size_t i = 0; i < shown.length();) {
                Range run;
                const draw::TextAttributes& a = shown.attributesAtIndex(i, &run);
                // A run without length would leave i where it is and the loop would not end.
                if (run.length == 0) break;
                const std::size_t next = run.location + run.length;
                draw::TextAttributes ink;
                ink.foregroundColor = darkInk(a.foregroundColor);
                shown.addAttributes(ink, run);
                i = next;
            }
            layout_->setAttributedString(shown);
        } else {
            layout_->setAttributedString(text_);
        }
        double w = bounds().width() - 2 * inset_.width;
        // A field editor lays its text out on one unbroken line and scrolls sideways instead of
        // wrapping. A width eaten up by the insets is also treated as unbounded, so that the
        // layout is not asked for a zero or negative width.
        layout_->setWidth(fieldEditor_ || w <= 0 ? draw::TextLayout::UnboundedWidth : w);
        layoutValid_ = true;
    }
    return *layout_;
}

// Replaces the whole text from the program's side, without asking the delegate or leaving an undo
// step. The view's earlier steps are removed because their ranges refer to the old text. The caret
// goes to the end, and an empty text leaves the typing attributes as they were.
void TextView::setAttributedString(AttributedString text) {
    text_ = std::move(text);
    if (fieldEditor_) flattenLines(text_);
    marked_ = {Range::NotFound, 0};
    breakUndoCoalescing();
    if (fnd::undoManagerIsAlive(state_->undoManager)) state_->undoManager->removeAllActionsWithTarget(this);
    anchor_ = head_ = text_.length();
    if (!text_.empty()) typingAttributes_ = text_.attributesAtIndex(text_.length() - 1);
    layoutChanged();
    // Text set by the program (a pane showing what it inspects) leaves the
    // views around it where the user scrolled them; only a text view being
    // edited brings its caret into view.
    selectionChanged(false, window() && window()->firstResponder() == this);
}

void TextView::setString(const std::string& utf8) { setAttributedString(AttributedString(utf8, typingAttributes_)); }

// Has to run after any change to the text, the inset or the width. In a vertically resizable view
// it lays out at once to find the height: with 31.2 points of text, an inset height of 2 and a
// minimum of 20 it takes ceil(35.2) = 36, and with 10 points of text it stays at 20.
void TextView::layoutChanged() {
    layoutValid_ = false;
    if (verticallyResizable_ && !fieldEditor_) {
        double h = std::max(minHeight_, std::ceil(layout().usedSize().height + 2 * inset_.height));
        if (std::fabs(h - frame().height()) > 0.01) {
            double keep = minHeight_;
            // Calls the base class on purpose: this class's setFrame would record the grown height
            // as the new minimum, and the view could not shrink again when text is deleted.
            View::setFrame(Rect(frame().x(), frame().y(), frame().width(), h));
            minHeight_ = keep;
        }
    }
    setNeedsDisplay(true);
}

// A height set from outside becomes the new minimum, and it is stored before layoutChanged so that
// the resizing uses it. Line breaks depend on the width alone, so a change of height keeps the
// layout.
void TextView::setFrame(const Rect& f) {
    bool widthChanged = std::fabs(f.width() - frame().width()) > 1e-9;
    View::setFrame(f);
    minHeight_ = f.height();
    if (widthChanged) layoutChanged();
}

void TextView::setTextContainerInset(draw::Size inset) {
    inset_ = inset;
    layoutChanged();
}

void TextView::setDrawsBackground(bool on) {
    drawsBackground_ = on;
    setNeedsDisplay(true);
}

void TextView::setBackgroundColor(const draw::Color& c) {
    backgroundColor_ = c;
    setNeedsDisplay(true);
}

void TextView::setFieldEditor(bool on) {
    fieldEditor_ = on;
    if (on) {
        flattenLines(text_);
        // Flattening can shorten the text, as a CR LF pair becomes one space, so both ends of the
        // selection are pulled back inside it.
        anchor_ = std::min(anchor_, text_.length());
        head_ = std::min(head_, text_.length());
    }
    layoutChanged();
}

void TextView::setDrawsTextOutsideSelection(bool on) {
    drawsTextOutsideSelection_ = on;
    setNeedsDisplay(true);
}

// Takes over a text that was changed elsewhere. An equal text returns early and so keeps the
// selection, the composition and the undo steps. Otherwise the selection stays at its old indices,
// cut to the new length, where setAttributedString would send the caret to the end.
void TextView::takeChangedText(const AttributedString& text) {
    if (text == text_) return;
    text_ = text;
    marked_ = {Range::NotFound, 0};
    breakUndoCoalescing();
    // The view's own steps were made for the text before the change.
    if (fnd::undoManagerIsAlive(state_->undoManager)) state_->undoManager->removeAllActionsWithTarget(this);
    anchor_ = std::min(anchor_, text_.length());
    head_ = std::min(head_, text_.length());
    layoutChanged();
    selectionChanged();
}

// The height at the time of the call becomes the minimum that the text may grow from.
void TextView::setVerticallyResizable(bool on) {
    verticallyResizable_ = on;
    minHeight_ = frame().height();
    layoutChanged();
}

// ---- selection -----------------------------------------------------------------------------

Range TextView::selectedRange() const {
    std::size_t a = std::min(anchor_, head_), b = std::max(anchor_, head_);
    return {a, b - a};
}

void TextView::setSelectedRange(Range range) {
    std::size_t n = text_.length();
    // Cuts the range to the text. With a length of 5, {3, 10} selects {3, 2}. A location past the
    // end is tested before end() is computed, and such a range becomes a caret at the end.
    std::size_t a = std::min(range.location, n), b = std::min(range.location > n ? n : range.end(), n);
    anchor_ = a;
    head_ = b;
    breakUndoCoalescing();
    selectionChanged();
}

// The common last step after the selection or the text has changed; anchor_ and head_ must lie
// within the text by then. keepGoal is for vertical moves, which have to remember the column they
// started in. The delegate and the observers are told after the typing attributes are up to date,
// so they can read them.
void TextView::selectionChanged(bool keepGoal, bool scrollToCaret) {
    if (!keepGoal) goalX_.reset();
    // New text takes the attributes at the caret: those of the character before it.
    if (!text_.empty() && !hasMarkedText()) {
        Range sel = selectedRange();
        // A caret at 3 takes the attributes of character 2, a caret at 0 those of character 0, and
        // a selection those of its first character. During a composition the attributes stay put,
        // since the marked text is itself made with them.
        std::size_t i = sel.empty() ? (sel.location > 0 ? sel.location - 1 : 0) : sel.location;
        typingAttributes_ = text_.attributesAtIndex(std::min(i, text_.length() - 1));
    }
    if (scrollToCaret) scrollCaretToVisible();
    restartBlink();
    setNeedsDisplay(true);
    if (delegate_) delegate_->textViewDidChangeSelection(*this);
    fnd::NotificationCenter::defaultCenter().post(TextViewDidChangeSelectionNotification, this);
    textViewInputMethodUpdate(*this, window() && window()->firstResponder() == this);
}

void TextView::setTypingAttributes(const draw::TextAttributes& attributes) {
    if (attributes == typingAttributes_) return;
    typingAttributes_ = attributes;
    // Posts the selection notice although the selection has not moved, so that observers showing
    // the attributes at the caret hear of the change.
    fnd::NotificationCenter::defaultCenter().post(TextViewDidChangeSelectionNotification, this);
}

// Carries out the caret commands. The index is cut to the text length, and undo coalescing ends,
// so text typed after a caret move starts an undo step of its own.
void TextView::moveTo(std::size_t head, bool extend, bool keepGoal) {
    head = std::min(head, text_.length());
    if (!extend) anchor_ = head;
    head_ = head;
    breakUndoCoalescing();
    selectionChanged(keepGoal);
}

// ---- geometry ------------------------------------------------------------------------------

Point TextView::textOrigin() const { return Point(inset_.width - scrollX_, inset_.height); }

// Drawing, hit testing and the caret's geometry go through this transform. It is a plain
// translation here, but the code that uses it also copes with scaled and rotated ones.
draw::AffineTransform TextView::layoutToViewTransform() const {
    Point o = textOrigin();
    return draw::AffineTransform::translation(o.x, o.y);
}

namespace {

// The view point in layout coordinates (the origin when the transform is singular).
Point layoutPointFor(const TextView& tv, Point p) {
    auto inverse = tv.layoutToViewTransform().inverted();
    return inverse ? inverse->transformPoint(p) : Point();
}

}  // namespace

std::size_t TextView::characterIndexForPoint(Point p) const {
    return layout().characterIndexForPoint(layoutPointFor(*this, p));
}

// The caret is built in layout units and then mapped, so its width has to be divided by the scale
// first. If layout and view together double the size, scale is 2 and the width 0.5, which comes
// out as one window point. A zero or non-finite scale falls back to a width of 1.
draw::BezierPath TextView::caretPathInView() const {
    Rect r;
    if (text_.empty() && &layout() == layout_.get()) {
        // No text: a line of the typing attributes' font.
        draw::TextLayout probe(AttributedString("x", typingAttributes_));
        r = probe.caretRect(0);
    } else {
        r = layout().caretRect(std::min(head_, text_.length()));
    }
    // One window point wide whatever the view's and the layout's scale.
    const draw::AffineTransform m = layoutToViewTransform();
    const draw::Size windowUnit = convertSizeToView({1, 1}, nullptr);
    const double scale = std::sqrt(std::fabs(m.determinant())) * std::fabs(windowUnit.width);
    const double width = scale > 0 && std::isfinite(scale) ? 1 / scale : 1;
    draw::BezierPath path;
    appendMappedRect(path, Rect(r.x(), r.y(), width, r.height()), m);
    return path;
}

draw::BezierPath TextView::selectionPathInView(Range range) const {
    draw::BezierPath path;
    if (text_.empty()) return path;
    const draw::AffineTransform m = layoutToViewTransform();
    for (const Rect& r : layout().selectionRects(range)) appendMappedRect(path, r, m);
    return path;
}

Rect TextView::caretRectInView() const { return caretPathInView().bounds(); }

// Gives window coordinates, for placing things beside the text. A range over several lines yields
// the rectangle of its first line; an empty text or a range without rectangles yields the caret.
Rect TextView::firstRectForCharacterRange(Range range) const {
    Rect r;
    auto rects = layout().selectionRects(range);
    if (!rects.empty() && !text_.empty()) {
        draw::BezierPath first;
        appendMappedRect(first, rects.front(), layoutToViewTransform());
        r = first.bounds();
    } else {
        r = caretRectInView();
    }
    return convertRectToView(r, nullptr);
}

// A field editor scrolls its own text through scrollX_; an ordinary view asks the views around it
// to scroll.
void TextView::scrollCaretToVisible() {
    if (fieldEditor_) {
        double visible = bounds().width() - 2 * inset_.width;
        double x = layout().caretRect(head_).x();
        double old = scrollX_;
        if (visible > 0) {
            // With 100 points visible and the caret at 130, an unscrolled line moves by 30, which
            // puts the caret at the right edge. A caret left of the visible part becomes the left
            // edge.
            if (x - scrollX_ > visible) scrollX_ = x - visible;
            if (x - scrollX_ < 0) scrollX_ = x;
            // Pulls the line back when deletions have made it shorter, so no empty stretch stays
            // on the right. The extra point leaves room for the caret after the last character.
            scrollX_ = std::clamp(scrollX_, 0.0, std::max(0.0, layout().usedSize().width - visible + 1));
        } else {
            scrollX_ = 0;
        }
        if (old != scrollX_) setNeedsDisplay(true);
        return;
    }
    if (window()) scrollRectToVisible(caretRectInView());
}

// Finds the caret place some lines up or down. The column is remembered in goalX_ at the first
// move, so passing through a short line does not lose it; for that the caller must hand the result
// to moveTo with keepGoal set. Going above the first line gives 0, below the last one the end of
// the text.
std::size_t TextView::lineMove(std::size_t from, int lines) {
    const draw::TextLayout& l = layout();
    if (!goalX_) goalX_ = l.caretRect(from).x();
    long li = static_cast<long>(l.lineIndexForCharacter(from)) + lines;
    if (li < 0) return 0;
    if (li >= static_cast<long>(l.lineCount())) return text_.length();
    const draw::LineFragment& f = l.lines()[static_cast<std::size_t>(li)];
    return l.characterIndexForPoint(Point(*goalX_, f.rect.midY()));
}

// ---- editing --------------------------------------------------------------------------------

void TextView::applyReplace(Range range, const AttributedString& text) {
    text_.replaceCharacters(range, text);
    // An edit elsewhere (an undo from outside) leaves no composition behind.
    if (hasMarkedText() && marked_.location != range.location) marked_ = {Range::NotFound, 0};
    textDidReplaceCharacters(range, text);
    layoutChanged();
}

// Changes attributes in several ranges as one undo step. The ranges {2, 3} and {8, 2} give the
// span {2, 8}; a copy of the span is changed and put back in one replacement, with the characters
// between the ranges unchanged. It returns false, and leaves no undo step, when no range holds
// text, when the change alters nothing or when the delegate refuses.
bool TextView::changeAttributesInRanges(const std::vector<Range>& ranges,
                                        const std::function<void(draw::TextAttributes&, std::size_t rangeIndex)>& change,
                                        const char* actionName) {
    if (!change) return false;
    if (!editable_) {
        Application::shared().beep();
        return false;
    }
    const std::size_t n = text_.length();
    std::size_t lo = n, hi = 0;
    // Ranges reaching past the end are cut to the text, and those left empty are skipped here and
    // again in the loop below.
    for (Range r : ranges) {
        std::size_t a = std::min(r.location, n), b = std::min(r.location > n ? n : r.end(), n);
        if (a >= b) continue;
        lo = std::min(lo, a);
        hi = std::max(hi, b);
    }
    if (lo >= hi) return false;
    const Range span{lo, hi - lo};
    const AttributedString original = text_.substring(span);
    AttributedString changed = original;
    for (std::size_t index = 0; index < ranges.size(); ++index) {
        const Range r = ranges[index];
        std::size_t a = std::min(r.location, n), b = std::min(r.location > n ? n : r.end(), n);
        if (a >= b) continue;
        // The runs inside the range, relative to the span.
        std::vector<AttributedString::Run> runs;
        changed.enumerateRuns({a - lo, b - a}, [&](const draw::TextAttributes& at, Range run) {
            runs.push_back({run, at});
        });
        for (auto& run : runs) {
            change(run.attributes, index);
            changed.setAttributes(run.attributes, run.range);
        }
    }
    if (changed == original) return false;
    if (delegate_ && !delegate_->shouldChangeTextInRange(*this, span, original.string())) return false;
    beginEditingIfNeeded();
    fnd::UndoManager* um = state_->manager(*this);
    breakUndoCoalescing();
    auto rec = std::make_shared<EditRecord>(EditRecord{span, original});
    // When the view has come to use another manager since its last edit, the steps left in the old
    // one are removed, so that two stacks do not both hold steps for this text.
    if (state_->undoManager != um && fnd::undoManagerIsAlive(state_->undoManager)) state_->undoManager->removeAllActionsWithTarget(this);
    state_->undoManager = um;
    state_->registerUndo(*this, um, rec);
    if (actionName) um->setActionName(actionName);
    // The characters keep their places, so the selection the user had is put back after the
    // replacement.
    const std::size_t anchor = anchor_, head = head_;
    applyReplace(span, changed);
    anchor_ = anchor;
    head_ = head;
    textChanged();
    selectionChanged();
    return true;
}

// Called once the new text and selection are in place, since the receivers may read both. The
// updates of a composition in setMarkedText do not come here; its outcome is reported when it is
// committed through userReplace.
void TextView::textChanged() {
    if (delegate_) delegate_->textDidChange(*this);
    fnd::NotificationCenter::defaultCenter().post(TextDidChangeNotification, this);
    if (fieldDelegate_) fieldDelegate_->fieldEditorTextDidChange(*this);
}

void TextView::beginEditingIfNeeded() {
    if (editing_) return;
    // Set before the callbacks run, so an edit made from inside one does not announce the start of
    // editing a second time. resignFirstResponder clears it and sends the matching end notices.
    editing_ = true;
    if (delegate_) delegate_->textDidBeginEditing(*this);
    fnd::NotificationCenter::defaultCenter().post(TextDidBeginEditingNotification, this);
}

// Lets go of the record so that the next edit starts a new undo step. The step already registered
// holds the record too and stays undoable.
void TextView::breakUndoCoalescing() {
    state_->record.reset();
    state_->kind = OtherEdit;
}

// The path for text the user types, pastes or deletes, and for replacements by the program that
// should be undoable. It returns false, with the text unchanged, when the view is not editable
// (with a beep) or the delegate says no. The kind decides whether the edit may join the previous
// undo step; OtherEdit starts a step of its own.
bool TextView::userReplace(Range range, const AttributedString& replacement, int kind, const char* actionName) {
    if (!editable_) {
        Application::shared().beep();
        return false;
    }
    std::size_t n = text_.length();
    range.location = std::min(range.location, n);
    range.length = std::min(range.length, n - range.location);
    AttributedString text = replacement;
    if (fieldEditor_) flattenLines(text);
    if (delegate_ && !delegate_->shouldChangeTextInRange(*this, range, text.string())) return false;
    beginEditingIfNeeded();

    fnd::UndoManager* um = state_->manager(*this);
    State& st = *state_;
    bool coalesce = false;
    // A record is extended only while it is still the latest thing done: same kind of edit, same
    // manager, nothing waiting to be redone, and a stack no more than one deeper than noted.
    // Otherwise the edit would alter a step that other steps have followed.
    if (kind != OtherEdit && st.record && st.kind == kind && st.undoManager == um && !um->canRedo() &&
        (um->undoStackDepth() == st.depth || um->undoStackDepth() == st.depth + 1)) {
        EditRecord& r = *st.record;
        // Typing goes on where the step's text ends, or replaces the end
        // of what the step typed (a substitution of the last characters).
        if (kind == TypingEdit)
            coalesce = range.end() == r.range.end() && range.location >= r.range.location &&
                       (range.empty() || range.location + range.length <= r.range.end());
        // Backspacing goes on just where the last deletion ended. In "abcd", deleting "d" leaves
        // the record at {3, 0}; the next deletion, {2, 1}, ends at 3 and so joins it.
        if (kind == DeleteBackwardEdit) coalesce = text.empty() && r.range.empty() && range.end() == r.range.location;
        if (kind == DeleteForwardEdit) coalesce = text.empty() && r.range.empty() && range.location == r.range.location;
    }
    if (coalesce) {
        EditRecord& r = *st.record;
        // Typing "a" at 5 gives the record {5, 1}; "b" at {6, 0} makes it {5, 2}. When a
        // substitution replaces that one character by one other, 1 - 1 adds nothing and the length
        // stays right.
        if (kind == TypingEdit) r.range.length += text.length() - range.length;
        if (kind == DeleteBackwardEdit) {
            // Text removed backwards goes in front of what was removed before: "d", then "c",
            // gives "cd". The record also moves to the new start, because undo puts the text back
            // there.
            AttributedString deleted = text_.substring(range);
            deleted.append(r.original);
            r.original = std::move(deleted);
            r.range.location = range.location;
        }
        // Forward deletion removes what follows a fixed place, so the removed text is appended and
        // the location stays. This reads text_ and has to happen before applyReplace.
        if (kind == DeleteForwardEdit) r.original.append(text_.substring(range));
    } else {
        auto rec = std::make_shared<EditRecord>(EditRecord{{range.location, text.length()}, text_.substring(range)});
        if (st.undoManager != um && fnd::undoManagerIsAlive(st.undoManager)) st.undoManager->removeAllActionsWithTarget(this);
        st.undoManager = um;
        st.registerUndo(*this, um, rec);
        if (actionName) um->setActionName(actionName);
        // Read after registering, so that the depth includes this step.
        st.depth = um->undoStackDepth();
        st.record = kind == OtherEdit ? nullptr : rec;
        st.kind = kind;
    }
    applyReplace(range, text);
    // The caret goes behind the new text; for a deletion that is the place where the text was
    // removed.
    anchor_ = head_ = range.location + text.length();
    textChanged();
    selectionChanged();
    return true;
}

// Takes typed text and the final text of an input method. It replaces the selection or, during a
// composition, the text that the composition stood in for.
void TextView::insertText(const std::string& utf8) {
    if (!editable_) {
        Application::shared().beep();
        return;
    }
    Range range = selectedRange();
    if (hasMarkedText()) {
        // The composition becomes text: undo goes back to what it replaced.
        range = {marked_.location, state_->markedOriginal.length()};
        // Puts back what the composition replaced before the real edit is made. If "ab" at {4, 2}
        // was being replaced by the marked "xyz", the text holds "ab" again and the edit covers
        // {4, 2}, so one undo returns to "ab" and the preedit text does not get into the undo
        // record.
        applyReplace(marked_, state_->markedOriginal);
        marked_ = {Range::NotFound, 0};
        breakUndoCoalescing();
    }
    std::string typed = utf8;
    // Must follow the step above, because it looks at the character before the range in the text
    // as it now stands.
    if (!fieldEditor_) substituteTyping(range, typed);
    AttributedString ins(typed, typingAttributes_);
    userReplace(range, ins, TypingEdit, "Typing");
}

bool TextView::replaceCharactersInRange(Range range, const std::string& utf8) {
    return userReplace(range, AttributedString(utf8, typingAttributes_), OtherEdit, nullptr);
}

bool TextView::replaceCharactersInRange(Range range, const AttributedString& text, const char* actionName) {
    return userReplace(range, text, OtherEdit, actionName);
}

// An empty range means there was nothing to delete in that direction, such as at either end of the
// text, and gives a beep instead of an empty undo step.
void TextView::deleteRange(Range range, int kind) {
    if (range.empty()) {
        Application::shared().beep();
        return;
    }
    userReplace(range, AttributedString(), kind, "Delete");
}

// ---- input methods --------------------------------------------------------------------------

void TextView::setMarkedText(const std::string& utf8, Range selected) {
    if (!editable_) return;
    Range range = marked_;
    if (!hasMarkedText()) {
        range = selectedRange();
        state_->markedOriginal = text_.substring(range);
        beginEditingIfNeeded();
        breakUndoCoalescing();
    }
    AttributedString m(utf8, typingAttributes_);
    if (fieldEditor_) flattenLines(m);
    if (m.empty()) {
        // The composition was abandoned: what it replaced comes back.
        applyReplace(range, state_->markedOriginal);
        marked_ = {Range::NotFound, 0};
        anchor_ = range.location;
        head_ = range.location + state_->markedOriginal.length();
        state_->markedOriginal = AttributedString();
        selectionChanged();
        return;
    }
    applyReplace(range, m);
    marked_ = {range.location, m.length()};
    // With marked text at 10 of length 4, a selected range of {1, 2} puts anchor_ at 11 and head_
    // at 13. Values past the marked text are cut to its end.
    std::size_t s = std::min(selected.location, m.length());
    std::size_t e = std::min(s + selected.length, m.length());
    anchor_ = marked_.location + s;
    head_ = marked_.location + e;
    selectionChanged();
}

// Commits the composition as it stands. The composed text is read first, the original goes back,
// and userReplace then makes the change as one undoable edit. If that is refused, the original
// stays in the text and is selected.
void TextView::unmarkText() {
    if (!hasMarkedText()) return;
    AttributedString composed = text_.substring(marked_);
    Range range{marked_.location, state_->markedOriginal.length()};
    applyReplace(marked_, state_->markedOriginal);
    marked_ = {Range::NotFound, 0};
    breakUndoCoalescing();
    if (!userReplace(range, composed, TypingEdit, "Typing")) {
        anchor_ = range.location;
        head_ = range.end();
        selectionChanged();
    }
}

// ---- caret blinking -----------------------------------------------------------------------

void TextView::restartBlink() {
    stopBlink();
    if (!window() || window()->firstResponder() != this) return;
    caretOn_ = true;
    std::weak_ptr<char> token = state_->alive;
    state_->blink = fnd::RunLoop::main().scheduleTimer(
        CaretBlinkInterval, true,
        [this, token](fnd::Timer&) {
            if (token.expired()) return;
            caretOn_ = !caretOn_;
            // Redraws the caret's rectangle alone. With a selection there is no caret to show, so
            // the timer just flips the flag.
            if (window() && selectedRange().empty()) setNeedsDisplayInRect(caretRectInView());
        },
        fnd::CommonModes);
}

void TextView::stopBlink() {
    if (state_->blink) state_->blink->invalidate();
    state_->blink.reset();
    caretOn_ = false;
}

// ---- responder -------------------------------------------------------------------------------

bool TextView::becomeFirstResponder() {
    restartBlink();
    setNeedsDisplay(true);
    textViewInputMethodUpdate(*this, true);
    return true;
}

// Ends what depends on the focus, in order: the composition is committed while editing is still
// open, so the change is reported before the end of editing is. A field editing session still
// running is then closed.
bool TextView::resignFirstResponder() {
    if (hasMarkedText()) unmarkText();
    stopBlink();
    setNeedsDisplay(true);
    textViewInputMethodUpdate(*this, false);
    if (editing_) {
        editing_ = false;
        if (delegate_) delegate_->textDidEndEditing(*this);
        fnd::NotificationCenter::defaultCenter().post(TextDidEndEditingNotification, this);
    }
    // endingField_ is already set when endFieldEditing caused this call by moving the focus
    // itself; without the test the session would be ended twice.
    if (fieldClient_ && !endingField_) {
        // Losing the focus ends a field editing session; the window moves the focus itself.
        endingField_ = true;
        endFieldEditing(TextMovement::Other);
    }
    return true;
}

void TextView::viewWillMoveToWindow(Window* w) {
    if (!w) stopBlink();
}

void TextView::viewDidMoveToWindow() {
    if (window()) {
        window()->invalidateCursorRectsForView(this);
        return;
    }
    // Out of the window (alone or with an ancestor): its edits leave the
    // window's undo stack, whose manager is still there now.
    stopBlink();
    if (fnd::undoManagerIsAlive(state_->undoManager)) state_->undoManager->removeAllActionsWithTarget(this);
    state_->undoManager = nullptr;
    breakUndoCoalescing();
}

void TextView::resetCursorRects() { addCursorRect(visibleRect(), Cursor::IBeam()); }

// ---- spelling while typing -------------------------------------------------------------------

bool TextView::isContinuousSpellCheckingEnabled() { return gContinuousSpellChecking; }

// The setting is shared by all text views, so each live one is redrawn to show or drop its marks.
void TextView::setContinuousSpellCheckingEnabled(bool on) {
    if (gContinuousSpellChecking == on) return;
    gContinuousSpellChecking = on;
    for (TextView* tv : liveTextViews()) tv->setNeedsDisplay(true);
}

// Gives the words to underline. Checking is redone when the text differs from the last one
// checked; the filters below run on each call, as they depend on the caret and on words accepted
// since. Field editors and views that are not editable have no marks.
std::vector<Range> TextView::misspelledRanges() const {
    if (!gContinuousSpellChecking || !editable_ || fieldEditor_ || text_.empty()) return {};
    const std::string str = text_.string();
    if (str != state_->checkedText) {
        state_->misspelled.clear();
        for (const SpellChecker::Range& r : SpellChecker::shared().misspelledRanges(str)) {
            const std::size_t b = utf16Units(str, r.location);
            state_->misspelled.push_back({b, utf16Units(str, r.location + r.length) - b});
        }
        state_->checkedText = str;
    }
    std::vector<Range> out;
    // breakUndoCoalescing resets the kind, so a word left unmarked while it was typed gets its
    // mark as soon as the caret is moved by a key or a click.
    const bool typing = state_->kind == TypingEdit && anchor_ == head_;
    for (const Range& r : state_->misspelled) {
        if (typing && r.end() == head_) continue;  // still being typed
        // A word accepted since the text was checked.
        if (!SpellChecker::shared().isWordCorrect(text_.substring(r).string())) out.push_back(r);
    }
    return out;
}

// Offers guesses when the pointer is on a misspelled word and otherwise leaves the menu to the
// base class.
Menu* TextView::menuForEvent(const Event& e) {
    const std::vector<Range> words = misspelledRanges();
    if (!words.empty()) {
        const Point p = layoutPointFor(*this, convertPointFromView(e.locationInWindow, nullptr));
        double fraction = 0;
        std::size_t ch = layout().characterIndexForPoint(p, &fraction);
        // The layout returns the nearest caret place, which over the right half of a character is
        // the one after it. Stepping back one caret stop gives the character under the pointer.
        if (fraction >= 0.5 && ch > 0) ch = layout().previousCaretIndex(ch);
        for (const Range& r : words) {
            if (ch < r.location || ch >= r.end()) continue;
            const std::string word = text_.substring(r).string();
            auto menu = std::make_unique<Menu>("Spelling");
            std::vector<std::string> guesses = SpellChecker::shared().guessesForWord(word);
            if (guesses.size() > 8) guesses.resize(8);
            for (const std::string& guess : guesses) {
                MenuItem* item = menu->addItem(guess, Selector("replaceMisspelling:"));
                item->setTarget(this);
                item->setRepresentedObject(SpellingChoice{r, guess});
            }
            if (guesses.empty()) {
                MenuItem* none = menu->addItem("No Guesses Found", Selector("noGuessesFound:"));
                none->setTarget(this);
            }
            menu->addSeparator();
            MenuItem* ignore = menu->addItem("Ignore Spelling", Selector("ignoreSpelling:"));
            ignore->setTarget(this);
            ignore->setRepresentedObject(SpellingChoice{r, word});
            menu->addSeparator();
            for (const auto& [title, action] : {std::pair<const char*, const char*>{"Cut", "cut:"}, {"Copy", "copy:"}, {"Paste", "paste:"}})
                menu->addItem(title, Selector(action))->setTarget(this);
            state_->spellingMenu = std::move(menu);
            return state_->spellingMenu.get();
        }
    }
    return View::menuForEvent(e);
}

void TextView::replaceMisspelling(Object* sender) {
    auto* item = dynamic_cast<MenuItem*>(sender);
    const auto* choice = item ? std::any_cast<SpellingChoice>(&item->representedObject()) : nullptr;
    // The text may have changed since the menu was built, so a range that now reaches past the end
    // is dropped.
    if (!choice || choice->range.end() > text_.length()) return;
    breakUndoCoalescing();
    if (replaceCharactersInRange(choice->range, choice->word)) breakUndoCoalescing();
}

void TextView::ignoreSpelling(Object* sender) {
    auto* item = dynamic_cast<MenuItem*>(sender);
    const auto* choice = item ? std::any_cast<SpellingChoice>(&item->representedObject()) : nullptr;
    if (!choice) return;
    SpellChecker::shared().ignoreWord(choice->word);
    for (TextView* tv : liveTextViews()) tv->setNeedsDisplay(true);
}

// Takes the correction from the control that sent the action. The selection must still be the word
// the spelling panel shows, or the replacement would hit other text; if it is not, there is just a
// beep. A correction equal to the word does nothing.
void TextView::changeSpelling(Object* sender) {
    auto* field = dynamic_cast<Control*>(sender);
    const Range r = selectedRange();
    const std::string& word = SpellChecker::shared().spellingPanelWord();
    if (!field || !editable_ || r.length == 0 || word.empty() || text_.substring(r).string() != word)
        return Application::shared().beep();
    const std::string correction = field->stringValue();
    if (correction == word) return;
    breakUndoCoalescing();
    if (replaceCharactersInRange(r, correction)) breakUndoCoalescing();
}

void TextView::redisplaySpelling() {
    for (TextView* tv : liveTextViews()) tv->setNeedsDisplay(true);
}

// ---- substitutions while typing --------------------------------------------------------------

namespace {
bool gQuoteSubstitution = false, gDashSubstitution = false;
}

bool TextView::isAutomaticQuoteSubstitutionEnabled() { return gQuoteSubstitution; }
void TextView::setAutomaticQuoteSubstitutionEnabled(bool on) { gQuoteSubstitution = on; }
bool TextView::isAutomaticDashSubstitutionEnabled() { return gDashSubstitution; }
void TextView::setAutomaticDashSubstitutionEnabled(bool on) { gDashSubstitution = on; }

// Adjusts typed text before insertText uses it, for typed strings of exactly one quote or hyphen.
// It may widen the range to take in a character already in the text.
void TextView::substituteTyping(Range& range, std::string& typed) const {
    const char16_t before = range.location > 0 ? text_.characterAtIndex(range.location - 1) : 0;
    if (gQuoteSubstitution && (typed == "\"" || typed == "'")) {
        // Opening after the start, a space, an opening bracket or quote or a dash; closing otherwise.
        static const std::u16string openers = u" \t\n\r([{<\u201C\u2018\u2014\u2013-/\u00A0\u2029\u2028";
        // A zero before means the range starts the text. After "(" a double quote opens; after a
        // letter it closes, and a single quote after a letter becomes the apostrophe form.
        const bool opening = before == 0 || openers.find(before) != std::u16string::npos;
        if (typed == "\"") typed = opening ? "\u201C" : "\u201D";
        else typed = opening ? "\u2018" : "\u2019";
    } else if (gDashSubstitution && typed == "-" && range.empty() && before == u'-') {
        // Two hyphens become an em dash.
        range = {range.location - 1, range.length + 1};
        typed = "\u2014";
    }
}

// ---- drawing ---------------------------------------------------------------------------------

draw::Color TextView::selectionHighlightColor(bool focused) const {
    return selectionColor(focused, layoutDark_);
}

// Paints back to front: ground, selection, text, spelling marks, underline of marked text, caret.
// The whole view is painted whatever part is dirty.
void TextView::drawRect(const Rect& dirty, draw::Context& ctx) {
    (void)dirty;
    const bool focused = window() && window()->firstResponder() == this;
    if (drawsBackground_) ctx.fillRect(bounds(), currentColor(backgroundColor_));
    ctx.saveGState();
    ctx.clipToRect(bounds());
    // Fetched before the colours are chosen, since this call brings layoutDark_ up to date and the
    // selection colour and the ink depend on it.
    const draw::TextLayout& l = layout();
    const draw::AffineTransform m = layoutToViewTransform();
    const bool plain = isTranslation(m);
    Range sel = selectedRange();
    const bool showSelection = !sel.empty() && isSelectable() && !text_.empty();
    if (showSelection) ctx.fill(selectionPathInView(sel), selectionHighlightColor(focused && (!window() || window()->isKeyWindow())));
    if (drawsTextOutsideSelection_ || showSelection) {
        ctx.saveGState();
        // With text outside the selection switched off, the selection's shape is the clip, so just
        // the selected characters appear; with no selection no text is drawn.
        if (!drawsTextOutsideSelection_) ctx.clip(selectionPathInView(sel));
        if (plain) {
            l.draw(ctx, Point(m.tx, m.ty));
        } else {
            ctx.concat(m);
            l.draw(ctx, Point(0, 0));
        }
        ctx.restoreGState();
    }
    if (gContinuousSpellChecking) {
        // Misspelled words: a red wavy line under each, in layout units so
        // that it follows the text's scale and angle.
        draw::BezierPath waves;
        const double step = 2;
        for (const Range& word : misspelledRanges())
            for (const Rect& r : l.selectionRects(word)) {
                const double y = r.maxY() - 1.5;
                waves.moveTo(Point(r.x(), y));
                int i = 0;
                // The points alternate between two heights, 2 units apart. For a word from x 10 to
                // 16 they are 10, 12, 14 and 16, at y, y + 1.5, y and y + 1.5. The small tolerance
                // keeps the last point when the sum of steps is slightly over.
                for (double x = r.x() + step; x <= r.maxX() + 0.01; x += step, ++i) waves.lineTo(Point(x, i % 2 ? y : y + 1.5));
            }
        if (!waves.isEmpty()) {
            waves.setLineWidth(0.8);
            ctx.saveGState();
            ctx.concat(m);
            ctx.stroke(waves, draw::Color::calibratedRGB(0.9, 0.1, 0.1, 1));
            ctx.restoreGState();
        }
    }
    if (hasMarkedText()) {
        // Preedit text: underlined, the part the input method selected thicker.
        // Thicknesses are in layout units, so they follow the text's scale.
        const draw::Color ink = inkColor();
        draw::BezierPath under, thick;
        for (const Rect& r : l.selectionRects(marked_)) appendMappedRect(under, Rect(r.x(), r.maxY() - 2, r.width(), 1), m);
        if (!sel.empty())
            for (const Rect& r : l.selectionRects(sel)) appendMappedRect(thick, Rect(r.x(), r.maxY() - 2.5, r.width(), 2), m);
        if (!under.isEmpty()) ctx.fill(under, ink);
        if (!thick.isEmpty()) ctx.fill(thick, ink);
    }
    // The caret needs the focus, the key window, the on phase of the blink, an editable view and
    // an empty selection. focused already implies a window, so window() can be used here.
    if (focused && caretOn_ && sel.empty() && editable_ && window()->isKeyWindow()) {
        if (plain) {
            // On a whole point, so that the thin caret stays crisp.
            Rect c = caretRectInView();
            c.origin.x = std::floor(c.x());
            ctx.fillRect(c, inkColor());
        } else {
            ctx.fill(caretPathInView(), inkColor());
        }
    }
    ctx.restoreGState();
}

// ---- mouse ------------------------------------------------------------------------------------

namespace {
enum ClickUnit { ByCharacter = 0, ByWord = 1, ByParagraph = 2 };
}

// One click places the caret, two select a word, three or more a paragraph. The unit and the
// clicked range are remembered for mouseDragged. A composition is committed first, because that
// can change the text and the layout that the click is measured against.
void TextView::mouseDown(const Event& e) {
    if (!isSelectable()) return;
    if (hasMarkedText()) unmarkText();
    Point p = layoutPointFor(*this, convertPointFromView(e.locationInWindow, nullptr));
    double fraction = 0;
    const draw::TextLayout& l = layout();
    std::size_t caret = l.characterIndexForPoint(p, &fraction);
    // The character under the pointer, for words and paragraphs.
    std::size_t ch = caret;
    if (fraction >= 0.5 && caret > 0) ch = l.previousCaretIndex(caret);
    state_->clickCharacter = ch;
    int clicks = std::max(1, e.clickCount);
    clickUnit_ = clicks >= 3 ? ByParagraph : clicks == 2 ? ByWord : ByCharacter;
    if (e.has(EventModifierFlags::Shift) && clickUnit_ == ByCharacter) {
        // With Shift the old anchor stays and becomes an empty clicked range, so a drag that
        // follows goes on extending from the same place.
        clickRange_ = {anchor_, 0};
        head_ = caret;
    } else {
        if (clickUnit_ == ByWord) clickRange_ = l.wordRange(ch);
        else if (clickUnit_ == ByParagraph) clickRange_ = text_.paragraphRange({ch, 0});
        else clickRange_ = {caret, 0};
        anchor_ = clickRange_.location;
        head_ = clickRange_.end();
    }
    breakUndoCoalescing();
    selectionChanged();
}

// Extends by the unit of the click and keeps the clicked word or paragraph selected whichever way
// the pointer goes. After a double click on {4, 5}, dragging back to the word {0, 3} gives anchor_
// 9 and head_ 0; dragging on to {10, 4} gives anchor_ 4 and head_ 14.
void TextView::mouseDragged(const Event& e) {
    if (!isSelectable()) return;
    Point p = layoutPointFor(*this, convertPointFromView(e.locationInWindow, nullptr));
    double fraction = 0;
    const draw::TextLayout& l = layout();
    std::size_t caret = l.characterIndexForPoint(p, &fraction);
    Range r{caret, 0};
    if (clickUnit_ != ByCharacter) {
        std::size_t ch = (fraction >= 0.5 && caret > 0) ? l.previousCaretIndex(caret) : caret;
        r = clickUnit_ == ByWord ? l.wordRange(ch) : text_.paragraphRange({ch, 0});
    }
    if (r.location < clickRange_.location) {
        anchor_ = clickRange_.end();
        head_ = r.location;
    } else {
        anchor_ = clickRange_.location;
        head_ = std::max(r.end(), clickRange_.end());
    }
    selectionChanged();
}

void TextView::mouseUp(const Event&) {}

// ---- keys ---------------------------------------------------------------------------------------

void TextView::keyDown(const Event& e) {
    const char32_t c = e.firstCharacterIgnoringModifiers();
    const bool shift = e.has(EventModifierFlags::Shift);
    // The variable follows the event's Command flag; the Control flag is tested on its own further
    // down, where it keeps a character from being typed.
    const bool ctrl = e.has(EventModifierFlags::Command);
    auto pick = [shift](const char* plain, const char* extending) { return Selector(shift ? extending : plain); };
    Selector sel;
    if (ctrl) {
        switch (c) {
        case FunctionKey::LeftArrow: sel = pick("moveWordLeft:", "moveWordLeftAndModifySelection:"); break;
        case FunctionKey::RightArrow: sel = pick("moveWordRight:", "moveWordRightAndModifySelection:"); break;
        case FunctionKey::UpArrow:
            sel = pick("moveToBeginningOfParagraph:", "moveParagraphBackwardAndModifySelection:");
            break;
        case FunctionKey::DownArrow: sel = pick("moveToEndOfParagraph:", "moveParagraphForwardAndModifySelection:"); break;
        case FunctionKey::Home:
            sel = pick("moveToBeginningOfDocument:", "moveToBeginningOfDocumentAndModifySelection:");
            break;
        case FunctionKey::End: sel = pick("moveToEndOfDocument:", "moveToEndOfDocumentAndModifySelection:"); break;
        case 127: case 8: sel = "deleteWordBackward:"; break;
        case FunctionKey::Delete: sel = "deleteWordForward:"; break;
        case 'a': case 'A': sel = "selectAll:"; break;
        // Letters are matched in both cases, so that Shift with this key is found whether the
        // character arrives as small or capital.
        case 'z': case 'Z': sel = shift ? "redo:" : "undo:"; break;
        case 'c': case 'C': sel = "copy:"; break;
        case 'x': case 'X': sel = "cut:"; break;
        case 'v': case 'V': sel = shift ? "pasteAsPlainText:" : "paste:"; break;
        default: break;
        }
        if (sel) doCommandBySelector(sel);
        else View::keyDown(e);
        return;
    }
    switch (c) {
    case FunctionKey::LeftArrow: sel = pick("moveLeft:", "moveLeftAndModifySelection:"); break;
    case FunctionKey::RightArrow: sel = pick("moveRight:", "moveRightAndModifySelection:"); break;
    case FunctionKey::UpArrow: sel = pick("moveUp:", "moveUpAndModifySelection:"); break;
    case FunctionKey::DownArrow: sel = pick("moveDown:", "moveDownAndModifySelection:"); break;
    case FunctionKey::Home: sel = pick("moveToBeginningOfLine:", "moveToBeginningOfLineAndModifySelection:"); break;
    case FunctionKey::End: sel = pick("moveToEndOfLine:", "moveToEndOfLineAndModifySelection:"); break;
    case FunctionKey::PageUp: sel = pick("pageUp:", "pageUpAndModifySelection:"); break;
    case FunctionKey::PageDown: sel = pick("pageDown:", "pageDownAndModifySelection:"); break;
    case FunctionKey::Delete: sel = "deleteForward:"; break;
    case 127: case 8: sel = "deleteBackward:"; break;
    case 13: case 3: sel = "insertNewline:"; break;
    case 9: sel = shift ? "insertBacktab:" : "insertTab:"; break;
    case 25: sel = "insertBacktab:"; break;
    case 27: sel = "cancelOperation:"; break;
    default: break;
    }
    if (sel) {
        doCommandBySelector(sel);
        return;
    }
    // Codes from 0xF700 to 0xF8FF are refused although they lie above the control characters, so
    // that they do not end up in the text. The key is judged by c, but what gets inserted is the
    // event's full character string.
    const bool printable = !e.characters.empty() && c >= 0x20 && c != 127 && (c < 0xF700 || c > 0xF8FF);
    if (printable && !e.has(EventModifierFlags::Control)) insertText(e.characters);
    else View::keyDown(e);
}

// The delegate comes first, and true from it means the command is done. A selector that finds no
// taker gives a beep.
void TextView::doCommandBySelector(Selector sel) {
    if (delegate_ && delegate_->doCommandBySelector(*this, sel)) return;
    if (!tryToPerform(sel, nullptr)) Application::shared().beep();
}

namespace {

// Declared ahead because actionTable binds it before TextViewCommands is defined.
void runCommand(TextView& tv, Command cmd, bool extend);

}  // namespace

const ActionTable& TextView::actionTable() const {
    // Built once, by the first view that asks, and then shared by all text views. The entries
    // therefore must not capture that view; they act on the responder passed to them.
    static const ActionTable table = [this] {
        ActionTable t = ActionTable::of<TextView>(View::actionTable(),
                                                  {{"copy:", &TextView::copy},
                                                   {"cut:", &TextView::cut},
                                                   {"paste:", &TextView::paste},
                                                   {"pasteAsPlainText:", &TextView::pasteAsPlainText},
                                                   // A canvas's own pastes, while its text is edited:
                                                   // text at the caret, or nothing (no outline in a text).
                                                   {"pasteInPlace:", &TextView::paste},
                                                   {"pasteAsOutline:", &TextView::ignorePaste},
                                                   {"selectAll:", &TextView::selectAll},
                                                   {"delete:", &TextView::deleteSelection},
                                                   {"undo:", &TextView::undo},
                                                   {"redo:", &TextView::redo},
                                                   {"replaceMisspelling:", &TextView::replaceMisspelling},
                                                   {"ignoreSpelling:", &TextView::ignoreSpelling},
                                                   {"changeSpelling:", &TextView::changeSpelling}});
        for (const Binding& b : kBindings) {
            Command cmd = b.command;
            bool extend = b.extend;
            // The command and the flag are captured by value, as the table outlives the loop.
            t.add(b.selector, [cmd, extend](Responder& r, Object*) { runCommand(static_cast<TextView&>(r), cmd, extend); });
        }
        return t;
    }();
    return table;
}

bool TextView::validateMenuItem(MenuItem& item) {
    if (item.action() == Selector("undo:") || item.action() == Selector("redo:"))
        return Window::validateUndoItem(item, state_->manager(*this));
    return Responder::validateMenuItem(item);
}

bool TextView::validateUserInterfaceItem(const UserInterfaceItem& item) {
    const Selector a = item.action();
    const bool hasSelection = !selectedRange().empty();
    if (a == Selector("copy:")) return hasSelection;
    if (a == Selector("cut:") || a == Selector("delete:")) return hasSelection && editable_;
    // Pasting needs an editable view and a pasteboard that offers one of the two types
    // readSelectionFrom can read.
    if (a == Selector("paste:") || a == Selector("pasteAsPlainText:") || a == Selector("pasteInPlace:"))
        return editable_ && !pasteboard().availableTypeFromArray({PasteboardTypeRTF, PasteboardTypeString}).empty();
    if (a == Selector("pasteAsOutline:")) return false;
    if (a == Selector("selectAll:")) return isSelectable() && !text_.empty();
    if (a == Selector("undo:") || a == Selector("redo:")) {
        fnd::UndoManager* um = state_->manager(*this);
        return a == Selector("undo:") ? um->canUndo() : um->canRedo();
    }
    return View::validateUserInterfaceItem(item);
}

namespace {

// The end of the line's characters, before a terminator and before the
// space a wrapped line ends with (the caret after it shows on the next line).
std::size_t lineEnd(const TextView& tv, const draw::LineFragment& f, bool lastLine) {
    const AttributedString& s = tv.attributedString();
    std::size_t end = f.range.end();
    if (end > f.range.location && isTerminator(s.characterAtIndex(end - 1))) {
        --end;
        if (end > f.range.location && s.characterAtIndex(end - 1) == u'\r' && s.characterAtIndex(end) == u'\n') --end;
        return end;
    }
    if (!lastLine && end > f.range.location) return tv.layout().previousCaretIndex(end);
    return end;
}

// Gives 2 for CR LF, 1 for another terminator and 0 for a paragraph that ends with the text.
// MoveParagraphForward subtracts it to stop in front of the break.
std::size_t terminatorLength(const AttributedString& s, Range paragraph) {
    std::size_t end = paragraph.end();
    if (end == paragraph.location || !isTerminator(s.characterAtIndex(end - 1))) return 0;
    if (end - paragraph.location >= 2 && s.characterAtIndex(end - 1) == u'\n' && s.characterAtIndex(end - 2) == u'\r')
        return 2;
    return 1;
}

}  // namespace

// The key bindings' commands, with access to the view's state.
struct TextViewCommands {
    static void run(TextView& tv, Command cmd, bool extend) {
        const AttributedString& s = tv.text_;
        const draw::TextLayout& l = tv.layout();
        const Range sel = tv.selectedRange();
        const std::size_t n = s.length();
        const std::size_t head = tv.head_;
        // An extending move starts from head_, the moving end. A plain one starts from the edge of
        // the selection that lies in its direction: with {3, 4} selected, moving forward starts at
        // 7 and backward at 3.
        auto forward = [&] { return extend ? head : sel.end(); };
        auto backward = [&] { return extend ? head : sel.location; };
        if (tv.hasMarkedText()) tv.unmarkText();
        switch (cmd) {
        case MoveLeft:
            // A plain arrow key on a selection just collapses it to that side, without a further
            // step.
            if (!extend && !sel.empty()) return tv.moveTo(sel.location, false);
            return tv.moveTo(l.visualCaretIndex(head, -1), extend);
        case MoveRight:
            if (!extend && !sel.empty()) return tv.moveTo(sel.end(), false);
            return tv.moveTo(l.visualCaretIndex(head, 1), extend);
        case MoveWordLeft: return tv.moveTo(l.previousWordStart(backward()), extend);
        case MoveWordRight: return tv.moveTo(l.nextWordEnd(forward()), extend);
        case MoveUp:
        case MoveDown: {
            // A field editor holds a single line, so up and down go to its start and its end.
            if (tv.fieldEditor_) return tv.moveTo(cmd == MoveUp ? 0 : n, extend);
            std::size_t from = cmd == MoveUp ? backward() : forward();
            std::size_t to = tv.lineMove(from, cmd == MoveUp ? -1 : 1);
            return tv.moveTo(to, extend, true);
        }
        case MovePageUp:
        case MovePageDown: {
            std::size_t from = cmd == MovePageUp ? backward() : forward();
            // Set before moveTo, which is told to keep it, so repeated paging stays in one column.
            if (!tv.goalX_) tv.goalX_ = l.caretRect(from).x();
            double page = tv.visibleRect().height();
            if (page <= 0) page = tv.bounds().height();
            // A page is the visible height less the insets, and at least 1, so that a very low
            // view still moves. A target above the text gives its start and one below gives its
            // end.
            page = std::max(page - 2 * tv.inset_.height, 1.0);
            Rect caret = l.caretRect(from);
            double y = caret.midY() + (cmd == MovePageUp ? -page : page);
            std::size_t to;
            if (y < 0) to = 0;
            else if (y >= l.usedSize().height) to = n;
            else to = l.characterIndexForPoint(Point(*tv.goalX_, y));
            tv.moveTo(to, extend, true);
            return;
        }
        case MoveLineStart:
        case MoveLineEnd: {
            std::size_t from = cmd == MoveLineStart ? backward() : forward();
            if (l.lineCount() == 0) return tv.moveTo(0, extend);
            std::size_t li = l.lineIndexForCharacter(from);
            const draw::LineFragment& f = l.lines()[li];
            if (cmd == MoveLineStart) return tv.moveTo(f.range.location, extend);
            return tv.moveTo(lineEnd(tv, f, li + 1 >= l.lineCount()), extend);
        }
        case MoveParagraphBackward: {
            std::size_t from = backward();
            Range p = s.paragraphRange({from, 0});
            // Inside a paragraph the first press goes to its start; at the start it goes to the
            // start of the one before. In "ab\ncd" a caret at 4 moves to 3 and then to 0.
            if (from > p.location) return tv.moveTo(p.location, extend);
            if (from == 0) return tv.moveTo(0, extend);
            return tv.moveTo(s.paragraphRange({from - 1, 0}).location, extend);
        }
        case MoveParagraphForward: {
            std::size_t from = forward();
            Range p = s.paragraphRange({from, 0});
            std::size_t end = p.end() - terminatorLength(s, p);
            // The mirror of the move above, stopping in front of terminators: in "ab\ncd" a caret
            // at 0 moves to 2 and then to 5. max keeps the caret from moving backwards when it
            // already stands behind the end found.
            if (from < end || p.end() >= n) return tv.moveTo(std::max(from, end), extend);
            Range next = s.paragraphRange({p.end(), 0});
            return tv.moveTo(next.end() - terminatorLength(s, next), extend);
        }
        case MoveDocumentStart: return tv.moveTo(0, extend);
        case MoveDocumentEnd: return tv.moveTo(n, extend);
        case DeleteBackward:
            if (!sel.empty()) return tv.deleteRange(sel, OtherEdit);
            // The length comes from the layout's caret stops and not from a fixed 1, as a
            // character may take several UTF-16 units. The kind lets repeated presses join into
            // one undo step, whereas deleting a selection or a word is a step of its own.
            return tv.deleteRange({l.previousCaretIndex(head), head - l.previousCaretIndex(head)}, DeleteBackwardEdit);
        case DeleteForward:
            if (!sel.empty()) return tv.deleteRange(sel, OtherEdit);
            return tv.deleteRange({head, l.nextCaretIndex(head) - head}, DeleteForwardEdit);
        case DeleteWordBackward: {
            if (!sel.empty()) return tv.deleteRange(sel, OtherEdit);
            std::size_t start = l.previousWordStart(head);
            return tv.deleteRange({start, head - start}, OtherEdit);
        }
        case DeleteWordForward: {
            if (!sel.empty()) return tv.deleteRange(sel, OtherEdit);
            std::size_t end = l.nextWordEnd(head);
            return tv.deleteRange({head, end - head}, OtherEdit);
        }
        case InsertNewline:
            // In a field editor this key ends the session, with the reason telling the client how,
            // and no line break is inserted.
            if (tv.fieldEditor_) return tv.endFieldEditing(TextMovement::Return);
            return tv.insertText("\n");
        case InsertTab:
            if (tv.fieldEditor_) return tv.endFieldEditing(TextMovement::Tab);
            return tv.insertText("\t");
        case InsertBacktab:
            if (tv.fieldEditor_) return tv.endFieldEditing(TextMovement::Backtab);
            Application::shared().beep();
            return;
        case CancelOperation:
            if (tv.fieldEditor_ && tv.fieldClient_) return tv.endFieldEditing(TextMovement::Cancel);
            // With no field session to cancel, the command goes to the next responder; without a
            // taker there it has no effect and no beep.
            if (Responder* next = tv.nextResponder()) next->tryToPerform("cancelOperation:", &tv);
            return;
        }
    }
};

namespace {
void runCommand(TextView& tv, Command cmd, bool extend) { TextViewCommands::run(tv, cmd, extend); }
}  // namespace

// ---- actions -------------------------------------------------------------------------------------

Pasteboard& TextView::pasteboard() const { return pasteboard_ ? *pasteboard_ : Pasteboard::general(); }

// Plain text is written in both cases, so receivers that cannot read RTF still get the characters.
// The RTF type is offered just by views that hold rich text.
void TextView::writeSelectionTo(Pasteboard& pb) {
    AttributedString sel = text_.substring(selectedRange());
    if (richText_) {
        pb.declareTypes({PasteboardTypeRTF, PasteboardTypeString}, nullptr);
        pb.setData(draw::writeRTF(sel), PasteboardTypeRTF);
    } else {
        pb.declareTypes({PasteboardTypeString}, nullptr);
    }
    pb.setString(sel.string(), PasteboardTypeString);
}

// Prefers RTF in a rich view and falls back to plain text when there is none or it cannot be read.
// Plain text takes the typing attributes. It returns false when nothing fits or the edit is
// refused, which the paste actions answer with a beep.
bool TextView::readSelectionFrom(Pasteboard& pb, bool plainOnly) {
    std::optional<AttributedString> text;
    if (richText_ && !plainOnly)
        if (auto rtf = pb.dataForType(PasteboardTypeRTF)) {
            auto read = draw::readRTF(*rtf);
            if (read.ok()) text = std::move(read).value();
        }
    if (!text)
        if (auto plain = pb.stringForType(PasteboardTypeString)) text = AttributedString(*plain, typingAttributes_);
    if (!text) return false;
    if (hasMarkedText()) unmarkText();
    return userReplace(selectedRange(), *text, OtherEdit, "Paste");
}

void TextView::copy(Object*) {
    if (selectedRange().empty()) return Application::shared().beep();
    writeSelectionTo(pasteboard());
}

void TextView::cut(Object*) {
    if (selectedRange().empty() || !editable_) return Application::shared().beep();
    // Copied before the removal, since the removal empties the selection. If the delegate refuses
    // the edit, the text is still on the pasteboard.
    writeSelectionTo(pasteboard());
    userReplace(selectedRange(), AttributedString(), OtherEdit, "Cut");
}

void TextView::paste(Object*) {
    if (!editable_ || !readSelectionFrom(pasteboard(), false)) Application::shared().beep();
}

void TextView::ignorePaste(Object*) {}

void TextView::pasteAsPlainText(Object*) {
    if (!editable_ || !readSelectionFrom(pasteboard(), true)) Application::shared().beep();
}

void TextView::selectAll(Object*) {
    if (hasMarkedText()) unmarkText();
    anchor_ = 0;
    head_ = text_.length();
    breakUndoCoalescing();
    selectionChanged();
}

void TextView::deleteSelection(Object*) {
    if (selectedRange().empty()) return Application::shared().beep();
    userReplace(selectedRange(), AttributedString(), OtherEdit, "Delete");
}

void TextView::undo(Object*) {
    // Commits the composition first, which makes it an undo step, so this undo takes back the
    // composed text.
    if (hasMarkedText()) unmarkText();
    fnd::UndoManager* um = state_->manager(*this);
    breakUndoCoalescing();
    if (um->canUndo()) um->undo();
    else Application::shared().beep();
}

void TextView::redo(Object*) {
    fnd::UndoManager* um = state_->manager(*this);
    breakUndoCoalescing();
    if (um->canRedo()) um->redo();
    else Application::shared().beep();
}

// ---- field editing ----------------------------------------------------------------------------------

void TextView::beginFieldEditing(View* client, FieldEditorDelegate* delegate) {
    fieldClient_ = client;
    fieldDelegate_ = delegate;
    endingField_ = false;
}

// Ends the session: commits the composition, gives the focus back, returns the view to its window
// and reports the text. It is reached from a key, from resignFirstResponder or from a new session.
// In the second case the window is already moving the focus, so it is not moved again here.
void TextView::endFieldEditing(TextMovement reason) {
    if (!fieldClient_) return;
    const bool resigning = endingField_;  // called from resignFirstResponder
    // Set before makeFirstResponder, which leads to resignFirstResponder on this view; that method
    // sees the flag and does not start a second ending.
    endingField_ = true;
    if (hasMarkedText()) unmarkText();
    View* client = fieldClient_;
    FieldEditorDelegate* d = fieldDelegate_;
    Window* w = window();
    // Copied after the composition is committed, so the composed text is part of the result.
    AttributedString result = text_;
    if (!resigning && w && w->firstResponder() == this)
        w->makeFirstResponder(client->acceptsFirstResponder() ? client : nullptr);
    fieldClient_ = nullptr;
    fieldDelegate_ = nullptr;
    std::unique_ptr<View> owned = removeFromSuperview();
    // Leaving the client gives up its ownership of the view, and the window takes it back for the
    // next session.
    if (owned && state_->fieldEditorOwner) state_->fieldEditorOwner->impl().fieldEditor.reset(owned.release());
    endingField_ = false;
    // Reported last, when the session's fields are cleared and the view is back with its window,
    // so the delegate can begin another session from inside this call.
    if (d) d->fieldEditorDidEndEditing(*this, result, reason);
}

// ---- the window's field editor ---------------------------------------------------------------------

TextView* Window::fieldEditor(bool createIfNeeded, Object*) {
    Impl& im = impl();
    if (!im.fieldEditorView && createIfNeeded) {
        auto tv = std::make_unique<TextView>(Rect(0, 0, 100, 20));
        tv->setFieldEditor(true);
        tv->setVerticallyResizable(false);
        tv->setTextContainerInset({1, 1});
        tv->setFieldEditorOwner(this);
        im.fieldEditorView = tv.get();
        im.fieldEditor = std::move(tv);
    }
    return im.fieldEditorView;
}

// Moves the shared editor into the client and starts a session with the text selected. It returns
// null when the client is not in this window, when the editor is not available or when it cannot
// get the focus.
TextView* Window::editWithFieldEditor(View* client, const Rect& rect, const AttributedString& text,
                                      FieldEditorDelegate* delegate) {
    if (!client || client->window() != this) return nullptr;
    TextView* fe = fieldEditor(true);
    // The earlier session has to end first: that reports its text to its own delegate and brings
    // ownership of the view back to im.fieldEditor, from where it is released below.
    if (fe->isEditingField()) fe->endFieldEditing(TextMovement::Other);
    Impl& im = impl();
    if (!im.fieldEditor) return nullptr;  // lost while ending the last session
    std::unique_ptr<View> owned(static_cast<TextView*>(im.fieldEditor.release()));
    client->addSubview(std::move(owned));
    fe->setFrame(rect);
    // Comes before the text is set, because an empty text leaves the typing attributes alone and
    // the editor would keep those of the previous field.
    fe->setTypingAttributes(text.empty() ? AttributedString::defaultAttributes() : text.attributesAtIndex(0));
    fe->setAttributedString(text);
    fe->selectAll(nullptr);
    fe->beginFieldEditing(client, delegate);
    if (!makeFirstResponder(fe)) {
        // Ending the session takes the editor out of the client again and returns it to the
        // window; the delegate is told with the reason Other.
        fe->endFieldEditing(TextMovement::Other);
        return nullptr;
    }
    return fe;
}

}  // namespace kit
