#pragma once
// kit::TextField and kit::SearchField: one line of editable text over a
// QLineEdit.
//
// Editing. The field edits when it becomes first responder (a click into it
// makes it so). Typed text arrives through keyDown -> interpretKeyEvents ->
// insertText / doCommandBySelector (synthetic key events in tests), or from
// the QLineEdit's own typing in the application; both paths post on the
// default centre, with the field as object:
//   ControlTextDidBeginEditingNotification  at the first change of a session
//   ControlTextDidChangeNotification        at every change
//   ControlTextDidEndEditingNotification    when the session ends; userInfo
//                                           "TextMovement" says how (TextMovement)
// The command selectors insertNewline:, insertTab:, insertBacktab: and
// cancelOperation: go to the delegate's controlTextViewDoCommandBySelector
// first; answering true means it handled them. Otherwise Return ends the
// session and sends the action (when nobody performs it, Return goes on to
// the window's default button), Tab and Back-tab end it (sending the action
// when sendsActionOnEndEditing and the text changed, unless the field is
// continuous and sent it with every change) and select the next or previous
// key view; a click elsewhere ends it the same way, and so does the window
// leaving the front (another window or program made active), closing or
// hiding, or the field leaving its window (commitEditing). Escape drops the session's typing (the
// value's text comes back selected, nothing is sent, the field keeps the
// focus) and passes cancelOperation: on along the chain (a sheet cancels);
// a panel closes only at an Escape with no typing to drop. Escape clears a
// search field (an empty one passes it on). Keys a field has no use for (Command keys,
// F-keys) go on along the chain.
//
// A continuous field (a search field unless it sends whole strings) sends
// its action after every change as well.
//
// A session ends only when the text is valid: with a formatter the text must
// read as a value; when it does not, the delegate's
// controlDidFailToFormatString decides (true keeps the text as a string
// value), otherwise the field beeps and keeps editing. A text refused (by
// the formatter or controlTextShouldEndEditing) is offered once per user
// action: commitEditing in the same action (the window losing the focus or
// the activation to the alert the delegate raised) refuses it again without
// asking, and so does any end of the session while the delegate is being
// asked. Only Return offers the same text again: leaving the field later
// with the refused text unchanged (a click elsewhere, Tab, the window
// leaving the front or closing) ends the session without asking, the text
// going back to the value; a corrected text is offered as any other.

#include <optional>
#include <string>
#include <vector>

#include "draw/Color.h"
#include "kit/Control.h"
#include "kit/TextMovement.h"

namespace kit {

inline constexpr const char* ControlTextDidBeginEditingNotification = "ControlTextDidBeginEditingNotification";
inline constexpr const char* ControlTextDidChangeNotification = "ControlTextDidChangeNotification";
inline constexpr const char* ControlTextDidEndEditingNotification = "ControlTextDidEndEditingNotification";

// How an editing session ended ("TextMovement" of the end notification):
// kit/TextMovement.h.

class TextField;

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool controlTextShouldBeginEditing(Control&, Responder* /*fieldEditor*/) { return true; }
    virtual bool controlTextShouldEndEditing(Control&, Responder* /*fieldEditor*/) { return true; }
    // The command selectors of the field editor; true when handled here.
    virtual bool controlTextViewDoCommandBySelector(Control&, Responder* /*textView*/, Selector) { return false; }
    // The formatter refused string; true accepts it as it stands.
    virtual bool controlDidFailToFormatString(Control&, const std::string& /*string*/,
                                              const std::string& /*errorDescription*/) {
        return false;
    }
    virtual void controlTextDidBeginEditing(TextField&) {}
    virtual void controlTextDidChange(TextField&) {}
    virtual void controlTextDidEndEditing(TextField&, int /*textMovement*/) {}
};

class TextField : public Control {
public:
    explicit TextField(const draw::Rect& frame = {}, std::string text = {});
    // A label: not editable, not selectable, no bezel; at least as wide as
    // its text needs (wider when frame is).
    static std::unique_ptr<TextField> labelWithString(const draw::Rect& frame, std::string text);
    ~TextField() override;

    TextFieldDelegate* delegate() const { return delegate_; }
    void setDelegate(TextFieldDelegate* d) { delegate_ = d; }  // non-owning

    bool isEditable() const { return editable_; }
    void setEditable(bool on);
    bool isSelectable() const { return selectable_ || editable_; }
    void setSelectable(bool on) { selectable_ = on; }
    bool isBezeled() const { return bezeled_; }
    void setBezeled(bool on);
    const std::string& placeholderString() const { return placeholder_; }
    void setPlaceholderString(std::string s);
    // The colour the text is drawn in while the field is enabled; none (the
    // default) draws it in the palette's text colour, which follows the
    // appearance.
    const std::optional<draw::Color>& textColor() const { return textColor_; }
    void setTextColor(std::optional<draw::Color> color);
    bool sendsActionOnEndEditing() const { return actionOnEnd_; }
    void setSendsActionOnEndEditing(bool on) { actionOnEnd_ = on; }

    // The size the text needs as the widget draws it (its font, margins and
    // border). sizeToFit takes its width, keeps the frame's origin and grows
    // the height only when the text needs more.
    draw::Size fittingSize() const;
    void sizeToFit();

    // ---- editing
    bool isEditing() const { return editing_; }
    // The text shown (the edited text while editing).
    std::string stringValue() const override;
    fnd::Value objectValue() const override { return value_; }
    // Starts editing (as when made first responder); false when refused.
    bool beginEditing();
    // Ends the session with movement; false (still editing) when the text is refused.
    bool endEditing(int movement = TextMovement::Other);
    // Aborts the session: the text goes back to the value.
    void abortEditing();
    // Ends the session as a click elsewhere would (the text is committed and
    // the action sent as the field is set to), the field staying first
    // responder: its window left the front, closes, or the field leaves it.
    // False (still editing) when the text is refused.
    bool commitEditing();
    // Replaces the edited text as typing would (tests; the Qt line edit).
    void replaceEditedText(const std::string& text);
    // Begins editing with the whole text selected, so that typing replaces
    // it (as when Tab or Shift-Tab moves into the field).
    void selectText(Object* sender = nullptr);
    bool isWholeTextSelected() const { return editing_ && wholeSelected_; }

    // ---- responder
    bool acceptsFirstResponder() const override { return isEnabled() && isSelectable(); }
    bool acceptsFirstResponderOnMouseDown() const override { return acceptsFirstResponder(); }
    // The line edit shows its own focus.
    draw::Rect focusRingMaskBounds() const override { return {}; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void keyDown(const Event& e) override;
    void insertText(const std::string& text) override;
    void doCommandBySelector(Selector sel) override;
    void mouseDown(const Event& e) override;

    // The text field's handling of the command selectors after its delegate.
    virtual void performCommand(Selector sel);

    // ---- the Edit menu's text commands, the same in every field: Cut, Copy,
    // Paste (and Paste as Plain Text), Delete and Select All act on the
    // field's text (through the general pasteboard) and are off when they
    // have nothing to act on, so they never reach the document behind the
    // field; a field that hides its text copies and cuts nothing. The field
    // answers Undo and Redo only while it holds typing of its own not yet
    // committed (as the keys do); otherwise they go on to the window's undo
    // manager. The canvas's own pastes are the field's too while it is
    // first responder: Paste in Place pastes the text as Paste does, Paste as
    // Outline is off (neither reaches the canvas behind).
    void cut(Object* sender);
    void copy(Object* sender);
    void paste(Object* sender);
    void ignorePaste(Object* sender);
    void deleteSelection(Object* sender);
    void selectAll(Object* sender);
    void undo(Object* sender);
    void redo(Object* sender);
    // Commands of the other views of a window (a canvas's: Duplicate, Copy
    // Style, Bold) that have no meaning for a line of text. While a field is
    // the first responder it answers them itself, always off, so they act
    // neither on the field nor on the view behind it. Set once by the
    // application with the commands of its menus.
    static void setCommandsKeptFromTheViewsBehind(std::vector<Selector> commands);
    static bool keepsFromTheViewsBehind(Selector sel);
    const ActionTable& actionTable() const override;
    bool respondsTo(Selector sel) const override;
    bool validateMenuItem(MenuItem& item) override;
    bool validateUserInterfaceItem(const UserInterfaceItem& item) override;
    // The selected part of the edited text (empty without a selection).
    std::string selectedText() const;

    // ---- accessibility: a label (not selectable) is static text named by
    // its text; a field is named by its label, tool tip or placeholder.
    AccessibilityRole accessibilityRole() const override;
    std::string accessibilityLabel() const override;
    std::string accessibilityValue() const override;
    void accessibilityState(AccessibilityState& state) const override;
    unsigned accessibilityActions() const override;
    bool accessibilityPerformAction(unsigned action) override;

protected:
    void valueChanged() override;
    bool retellsHeldValue() const override { return editing_; }
    void textDidChange();
    virtual void didEndEditing(int /*movement*/) {}
    // True when leaving the field this way (Tab, Back-tab, or Other for a
    // click elsewhere) drops the edit instead of committing it: the text
    // goes back to the value and no action is sent.
    virtual bool abandonsEditOnLeaving(int /*movement*/) const { return false; }

private:
    friend struct TextFieldQt;
    void refreshEditor();
    // Whether the formatter lets typing leave the edited text as text
    // (text becomes its proposal when it makes one); a refusal beeps.
    bool acceptsPartialText(std::string& text) const;
    bool sendsOnEnd(bool changed) const;
    // Editing the text last refused, unchanged since.
    bool holdsRefusedText() const;
    // Ends the session as leaving the field does; newRequest: not the same
    // user action as the refusal, whatever the count says.
    bool leave(bool newRequest);
    TextFieldDelegate* delegate_ = nullptr;
    bool editable_ = true, selectable_ = true, bezeled_ = true, actionOnEnd_ = false;
    bool editing_ = false, began_ = false, updatingEditor_ = false;
    bool wholeSelected_ = false;  // typing replaces the edited text
    bool askingDelegate_ = false;  // whether the session may end
    // The text last refused and the user action that offered it.
    bool refused_ = false;
    unsigned long long refusedAction_ = 0;
    std::string refusedText_;
    std::string placeholder_;
    std::optional<draw::Color> textColor_;
    std::string edited_;
    void* filter_ = nullptr;  // the QObject event filter of the line edit
};

class SearchField : public TextField {
public:
    explicit SearchField(const draw::Rect& frame = {});
    // With this on the action is sent only for Return (and clearing); off
    // (default) it is sent after every change too.
    bool sendsWholeSearchString() const { return wholeString_; }
    void setSendsWholeSearchString(bool on) {
        wholeString_ = on;
        setContinuous(!on);
    }
    void performCommand(Selector sel) override;

private:
    bool wholeString_ = false;
};

}  // namespace kit
