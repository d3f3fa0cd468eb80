#pragma once
// kit::TextView: a multi-line editor of attributed text, drawn by kit.
//
// The text is a draw::AttributedString laid out by draw::TextLayout (pango)
// in the view's width; the view paints the selection, the text, the marked
// (preedit) text and a blinking caret through draw::Context. The view is
// flipped: its y grows down, as the layout's does.
//
// Editing: typed text takes the typing attributes (those at the caret unless
// set); Return inserts a paragraph break, Tab a tab. The Linux key bindings
// move and extend the selection by character, word, line, paragraph, page and
// document. Consecutive typed characters are one undo step ("Typing") on the
// responder chain's undo manager; a caret move ends the step, deletes make
// their own steps, paste and cut are one step each.
//
// The clipboard carries rich text (RTF) and plain UTF-8 text; paste takes
// the rich text when there is any, else the plain text with the typing
// attributes.
//
// Input methods: marked text replaces the selection while a composition is
// in progress (setMarkedText), is drawn underlined and becomes ordinary text
// with unmarkText or insertText.
//
// A field editor (isFieldEditor) edits one line of a window's text cells in
// place: see Window::editWithFieldEditor. Return, Tab, Shift-Tab and Escape
// end editing with that movement; losing the focus ends it with Other.

#include <memory>
#include <optional>
#include <string>

#include <functional>
#include <vector>

#include "draw/AttributedString.h"
#include "draw/BezierPath.h"
#include "draw/Color.h"
#include "kit/TextMovement.h"
#include "kit/View.h"

namespace draw {
class TextLayout;
}
namespace fnd {
class UndoManager;
}

namespace kit {

class Pasteboard;
class TextView;

// Why a field editor stopped editing: kit/TextMovement.h.

// Notifications posted on the default centre with the text view as object.
inline constexpr const char* TextDidBeginEditingNotification = "TextDidBeginEditingNotification";
inline constexpr const char* TextDidChangeNotification = "TextDidChangeNotification";
inline constexpr const char* TextDidEndEditingNotification = "TextDidEndEditingNotification";
// The selection moved, or the attributes new text takes changed.
inline constexpr const char* TextViewDidChangeSelectionNotification = "TextViewDidChangeSelectionNotification";

class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    // Asked before the user's edit replaces range with replacement (UTF-8);
    // false refuses the edit.
    virtual bool shouldChangeTextInRange(TextView&, draw::Range /*range*/, const std::string& /*replacement*/) {
        return true;
    }
    virtual void textDidBeginEditing(TextView&) {}
    virtual void textDidChange(TextView&) {}
    virtual void textDidEndEditing(TextView&) {}
    // A key binding's command before the view performs it; true when the
    // delegate handled it.
    virtual bool doCommandBySelector(TextView&, Selector) { return false; }
    virtual void textViewDidChangeSelection(TextView&) {}
};

// The client of a field editor session: told the text and why editing ended.
class FieldEditorDelegate {
public:
    virtual ~FieldEditorDelegate() = default;
    virtual void fieldEditorTextDidChange(TextView&) {}
    // Called once, after the field editor left the client's view.
    virtual void fieldEditorDidEndEditing(TextView&, const draw::AttributedString& text, TextMovement reason) = 0;
};

class TextView : public View {
public:
    explicit TextView(const draw::Rect& frame = {});
    ~TextView() override;

    // ---- text
    const draw::AttributedString& attributedString() const { return text_; }
    // Replaces all the text (not undoable); the caret goes to the end.
    void setAttributedString(draw::AttributedString text);
    std::string string() const { return text_.string(); }
    void setString(const std::string& utf8);  // with the typing attributes
    // The layout the view draws (in its width, less the insets). A subclass
    // that edits text laid out elsewhere answers that layout, which must lay
    // out attributedString() (see textDidReplaceCharacters).
    virtual const draw::TextLayout& layout() const;

    // ---- selection (UTF-16 indexes; a zero length is the caret)
    draw::Range selectedRange() const;
    void setSelectedRange(draw::Range range);
    // The fixed end of the selection when it is extended (Shift + keys or click).
    std::size_t selectionAnchor() const { return anchor_; }
    // The moving end (where the caret is drawn for an empty selection).
    std::size_t selectionHead() const { return head_; }

    // ---- attributes of new text
    const draw::TextAttributes& typingAttributes() const { return typingAttributes_; }
    void setTypingAttributes(const draw::TextAttributes& attributes);

    // ---- editing (the user's edits: asked of the delegate, undoable)
    // Replaces the selection (or the marked text) with text in the typing attributes.
    void insertText(const std::string& text) override;
    // Replaces range with plain text in the typing attributes; false when
    // the delegate refused.
    bool replaceCharactersInRange(draw::Range range, const std::string& utf8);
    // Replaces range with attributed text, an undo step named actionName
    // when given.
    bool replaceCharactersInRange(draw::Range range, const draw::AttributedString& text, const char* actionName = nullptr);
    bool isEditable() const { return editable_; }
    void setEditable(bool on) { editable_ = on; }
    bool isSelectable() const { return selectable_ || editable_; }
    void setSelectable(bool on) { selectable_ = on; }
    // Off: pasted and dropped text is plain text in the typing attributes.
    bool isRichText() const { return richText_; }
    void setRichText(bool on) { richText_ = on; }

    // ---- input methods
    // Replaces the marked text (or the selection) with text, marked; the
    // selection becomes selectedRange relative to the marked text's start.
    void setMarkedText(const std::string& utf8, draw::Range selectedRange);
    void unmarkText();
    bool hasMarkedText() const { return marked_.location != draw::Range::NotFound; }
    // {NotFound, 0} when there is none.
    draw::Range markedRange() const { return marked_; }
    // The caret (or the selection's first line), in window base coordinates:
    // where an input method puts its candidates.
    draw::Rect firstRectForCharacterRange(draw::Range range) const;

    // ---- layout queries in view coordinates
    std::size_t characterIndexForPoint(draw::Point pointInView) const;
    draw::Rect caretRectInView() const;
    // Layout coordinates to view coordinates: the text's origin inside the
    // insets by default; a subclass may scale and turn the text.
    virtual draw::AffineTransform layoutToViewTransform() const;
    // The caret (one window point wide) and the selection's rectangles as
    // the view draws them, mapped into view coordinates, one closed subpath
    // per rectangle.
    draw::BezierPath caretPathInView() const;
    draw::BezierPath selectionPathInView(draw::Range range) const;

    // ---- attribute changes (the user's: asked of the delegate, one undo step)
    // Applies change to the attributes of every run inside the ranges (told
    // which range the run lies in); the
    // selection stays. False when nothing changed or the delegate refused.
    bool changeAttributesInRanges(const std::vector<draw::Range>& ranges,
                                  const std::function<void(draw::TextAttributes&, std::size_t rangeIndex)>& change, const char* actionName);

    // ---- appearance
    draw::Size textContainerInset() const { return inset_; }
    void setTextContainerInset(draw::Size inset);
    bool drawsBackground() const { return drawsBackground_; }
    void setDrawsBackground(bool on);
    const draw::Color& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const draw::Color& c);
    // One line that does not wrap; newlines typed or pasted become spaces
    // and Return ends editing.
    bool isFieldEditor() const { return fieldEditor_; }
    void setFieldEditor(bool on);
    // Whether the frame's height follows the text (on for multi-line views;
    // the frame never gets lower than its height when this was set).
    bool isVerticallyResizable() const { return verticallyResizable_; }
    void setVerticallyResizable(bool on);
    // Off: the text is drawn only inside the selection's highlight (for an
    // editor over text that its owner already draws).
    bool drawsTextOutsideSelection() const { return drawsTextOutsideSelection_; }
    void setDrawsTextOutsideSelection(bool on);

    // ---- spelling while typing
    // One switch for every text view of the process (off until set). While
    // it is on, the words of an editable view that the spell checker does
    // not know are underlined with a red wavy line, and a right-click on one
    // offers the checker's guesses, Ignore Spelling and the clipboard items.
    // The word being typed at the caret is checked once typing leaves it.
    // Field editors (one-line cells) are not checked.
    static bool isContinuousSpellCheckingEnabled();
    // Redraws every text view when the switch changes.
    static void setContinuousSpellCheckingEnabled(bool on);
    // The words underlined now (UTF-16 ranges), in text order.
    std::vector<draw::Range> misspelledRanges() const;
    // A guess's menu item (its represented object: the word's UTF-16
    // range and the guess) replaces the word as one undo step.
    void replaceMisspelling(Object* sender);
    // Accepts the item's word for the rest of the session.
    void ignoreSpelling(Object* sender);
    // The spelling panel's Change: the selection, when it is the word the
    // panel shows, becomes the sender's text (the panel's word field), one
    // undo step; otherwise nothing changes and the view beeps.
    void changeSpelling(Object* sender);
    // Redraws every text view (a word was accepted elsewhere).
    static void redisplaySpelling();
    Menu* menuForEvent(const Event& e) override;

    // ---- substitutions while typing (process-wide switches, off until set)
    // Typed straight quotes become curly ones (opening after the start of
    // the text, a space, an opening bracket or a dash; closing otherwise);
    // a hyphen typed after a hyphen turns both into an em dash. Pasted text
    // and field editors are left as they are.
    static bool isAutomaticQuoteSubstitutionEnabled();
    static void setAutomaticQuoteSubstitutionEnabled(bool on);
    static bool isAutomaticDashSubstitutionEnabled();
    static void setAutomaticDashSubstitutionEnabled(bool on);

    // ---- caret blinking on the run loop's clock
    static constexpr double CaretBlinkInterval = 0.5;
    bool isCaretVisible() const { return caretOn_; }

    // ---- delegate
    TextViewDelegate* delegate() const { return delegate_; }
    void setDelegate(TextViewDelegate* d) { delegate_ = d; }  // non-owning

    // ---- View and Responder
    bool isFlipped() const override { return true; }
    bool acceptsFirstResponder() const override { return isSelectable(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool acceptsFirstMouse(const Event*) const override { return true; }
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
    void setFrame(const draw::Rect& frame) override;
    void mouseDown(const Event& e) override;
    void mouseDragged(const Event& e) override;
    void mouseUp(const Event& e) override;
    void keyDown(const Event& e) override;
    void doCommandBySelector(Selector sel) override;
    void resetCursorRects() override;
    void viewWillMoveToWindow(Window* w) override;
    void viewDidMoveToWindow() override;
    const ActionTable& actionTable() const override;
    bool validateUserInterfaceItem(const UserInterfaceItem& item) override;
    // Undo and Redo items carry the typing's action name.
    bool validateMenuItem(MenuItem& item) override;

    // ---- accessibility: editable text (named by the label beside it, View's)
    AccessibilityRole accessibilityRole() const override;
    std::string accessibilityValue() const override;
    void accessibilityState(AccessibilityState& state) const override;
    unsigned accessibilityActions() const override;
    bool accessibilityPerformAction(unsigned action) override;

    // ---- actions (menu items and key bindings)
    void copy(Object* sender);
    void cut(Object* sender);
    void paste(Object* sender);
    void pasteAsPlainText(Object* sender);
    void ignorePaste(Object* sender);
    void selectAll(Object* sender);
    void deleteSelection(Object* sender);  // "delete:"
    void undo(Object* sender);
    void redo(Object* sender);

    // The pasteboard copy and paste use (the general one unless set).
    void setPasteboard(Pasteboard* pasteboard) { pasteboard_ = pasteboard; }

    // ---- field editor sessions (Window::editWithFieldEditor)
    void beginFieldEditing(View* client, FieldEditorDelegate* delegate);
    // Ends the session with the reason: tells the client, then leaves its view.
    void endFieldEditing(TextMovement reason);
    bool isEditingField() const { return fieldClient_ != nullptr; }
    View* fieldEditorClient() const { return fieldClient_; }
    // Internal: the window whose field editor this is.
    void setFieldEditorOwner(Window* owner);

    struct State;

protected:
    // After an edit (typing, deleting, undo, marked text) replaced range with
    // text in attributedString(): a subclass mirrors the change in the text
    // it edits.
    virtual void textDidReplaceCharacters(draw::Range /*range*/, const draw::AttributedString& /*text*/) {}
    // The undo manager of the edits: the window's, else one of the view's own.
    virtual fnd::UndoManager* editingUndoManager();
    // Takes text changed by someone else (not undoable here): the selection
    // is kept where it still fits, a composition and the typing step end.
    void takeChangedText(const draw::AttributedString& text);
    // Ends the typing step in progress, so the next edit is an undo step of its own.
    void breakUndoCoalescing();
    // The highlight behind selected text: the appearance's (the view's own
    // ground's when it draws one). A view over a ground of its own owner's
    // answers the highlight that suits that ground.
    virtual draw::Color selectionHighlightColor(bool focused) const;

private:
    friend struct TextViewCommands;
    void textChanged();
    // The substitutions for typed text replacing range (which may grow back
    // over what they replace).
    void substituteTyping(draw::Range& range, std::string& typed) const;
    void selectionChanged(bool keepGoal = false, bool scrollToCaret = true);
    void moveTo(std::size_t head, bool extend, bool keepGoal = false);
    void scrollCaretToVisible();
    void restartBlink();
    void stopBlink();
    bool userReplace(draw::Range range, const draw::AttributedString& text, int kind, const char* actionName);
    void applyReplace(draw::Range range, const draw::AttributedString& text);
    void deleteRange(draw::Range range, int kind);
    void writeSelectionTo(Pasteboard& pb);
    bool readSelectionFrom(Pasteboard& pb, bool plainOnly);
    draw::Point textOrigin() const;
    std::size_t lineMove(std::size_t from, int lines);
    Pasteboard& pasteboard() const;
    void layoutChanged();
    void beginEditingIfNeeded();

    draw::AttributedString text_;
    mutable std::unique_ptr<draw::TextLayout> layout_;
    // Whether the text's inks follow the appearance: on the view's own ground
    // of a system colour (not over a canvas), and the caret's ink there.
    bool inksFollowAppearance() const;
    draw::Color inkColor() const;
    mutable bool layoutValid_ = false;
    mutable bool layoutDark_ = false;  // the appearance the layout's inks were chosen for
    std::size_t anchor_ = 0, head_ = 0;
    std::optional<double> goalX_;
    draw::TextAttributes typingAttributes_;
    draw::Range marked_{draw::Range::NotFound, 0};
    bool editable_ = true, selectable_ = true, richText_ = true;
    bool drawsBackground_ = true;
    draw::Color backgroundColor_ = draw::Color::textBackgroundColor();
    draw::Size inset_{2, 2};
    bool fieldEditor_ = false;
    bool verticallyResizable_ = true;
    bool drawsTextOutsideSelection_ = true;
    double minHeight_ = 0;
    double scrollX_ = 0;  // field editor: how far the line is scrolled left
    bool caretOn_ = false;
    bool editing_ = false;  // between textDidBeginEditing and textDidEndEditing
    TextViewDelegate* delegate_ = nullptr;
    Pasteboard* pasteboard_ = nullptr;
    // Mouse selection: the range the click started with, by what unit.
    draw::Range clickRange_{};
    int clickUnit_ = 0;
    View* fieldClient_ = nullptr;
    FieldEditorDelegate* fieldDelegate_ = nullptr;
    bool endingField_ = false;
    std::unique_ptr<State> state_;
};

}  // namespace kit
