#pragma once
// GraphTextView: the text editor of the canvas view, open over the text area
// of the graphic whose text is being edited (its delegate). It is a kit
// TextView (key bindings, mouse selection, input methods, clipboard, caret
// blinking) that edits the text area's editing session and lays out, hit
// tests and draws with the text area's own layout under the text area's
// transform (its place in the graphic, text scale and rotation, the
// graphic's rotation), so the text stays exactly where the canvas drew it
// when editing starts, at any zoom. The canvas draws the text itself; the
// editor adds the selection, the composition's underline, the caret and a
// frame in the knob colour around the text.
//
// It keeps the selection in the text, replaces it, replaces every match of
// a find pattern, reveals the selection, and passes Find Next Misspelling to
// the document window, which searches every text of the document.
//
// Undo: while the editor is open, typing runs, deletions, pastes, spacing
// changes and text tags are the editor's own undo steps; when editing ends
// the whole session becomes one step ("Typing") of the document's undo
// manager, which records nothing while typing goes on.
//
// The byte-offset selection below (selectedRange, setSelectedRange) counts
// UTF-8 bytes of the plain text, as the find patterns and the spell checker
// do; kit::TextView's own selection counts UTF-16 units.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "draw/AttributedString.h"
#include "foundation/ObserverToken.h"
#include "kit/TextView.h"

class Graphic;
class GraphicView;
class TextArea;
class ZAFindPattern;
namespace kit {
class ColorWell;
}
namespace fnd {
class UndoManager;
}

// User defaults of the Return and Tab keys (absent: both on).
inline constexpr const char* ReturnInsertsNewlineKey = "ReturnInsertsNewline";
inline constexpr const char* TabInsertsTabKey = "TabInsertsTab";

class GraphTextView : public kit::TextView {
public:
    // text: the edited text area (non-owning; its graphic owns it). The
    // frame is replaced by the text's own area.
    GraphTextView(GraphicView* canvasView, TextArea* text, const draw::Rect& frame);
    ~GraphTextView() override;

    // The edited text; none once its graphic is gone or has another text.
    TextArea* delegate() const;
    GraphicView* canvasView() const { return canvasView_; }
    bool acceptsFirstResponder() const override { return true; }
    // Another control of the window taking the focus leaves the editor open;
    // what was typed becomes a step of the document's undo manager then, so
    // the Edit menu, which that control's window answers, undoes it first.
    bool resignFirstResponder() override;
    // What was typed and not yet recorded becomes a "Typing" step of the
    // document's undo manager; the editor stays open. False when there was
    // nothing to record (or a change is under way, or an undo replays).
    bool commitTypingToDocument();
    // Screen readers name the editor by the graphic whose text it edits.
    std::string accessibilityLabel() const override;

    // The edited text as plain UTF-8.
    std::string string() const;
    // UTF-8 byte offsets (see above).
    draw::Range selectedRange() const;
    // Clamped to the text and to whole characters.
    void setSelectedRange(draw::Range range);
    std::string selectedString() const;
    // Replaces the selection with s (keeping the attributes of its first
    // character) and puts the insertion point after it; undoable in undoManager.
    void replaceSelectionWithString(std::string_view s, fnd::UndoManager* undoManager);
    // Replaces every match of the pattern in the text; false when nothing matched.
    bool replaceAllOfPattern(const ZAFindPattern& pattern, std::string_view replacement,
                             fnd::UndoManager* undoManager);

    // Asks the canvas view to scroll its selection into view, then reveals
    // the edited text.
    void scrollSelectionToVisible(kit::Object* sender);
    // Insert menu: writes the sender's text tag (a TextTagDefinition as the
    // menu item's represented object) over the selection, as one undo step.
    void insertTextTag(kit::Object* sender);
    // Text tags are offered when they apply to the edited text's graphic;
    // the kerning commands when there is something to kern.
    bool validateUserInterfaceItem(const kit::UserInterfaceItem& item) override;
    bool validateMenuItem(kit::MenuItem& item) override;
    // The find indicator last shown over a range (none before any find).
    void showFindIndicatorForRange(draw::Range range) { findIndicator_ = range; }
    const std::optional<draw::Range>& findIndicatorRange() const { return findIndicator_; }

    // Find Next Misspelling runs in the window's controller over all texts.
    void checkSpelling(kit::Object* sender);

    // ---- keys
    // Command keys are menu shortcuts; Return, Enter and Tab follow the
    // table below; everything else is kit's text view's.
    void keyDown(const kit::Event& e) override;
    void insertText(const std::string& text) override;
    // Return and Enter: with ReturnInsertsNewline on, Return starts a new
    // line and Enter ends editing; off, the other way round. With Option
    // held (…IgnoringFieldEditor), each does the other.
    void insertNewline(kit::Object* sender);
    void insertNewlineIgnoringFieldEditor(kit::Object* sender);
    // Tab: with TabInsertsTab on, a tab character; off, editing ends and the
    // next graphic's text is edited. Ctrl+Tab (or Alt+Tab, where the window
    // manager lets it through) does the other.
    void insertTab(kit::Object* sender);
    void insertTabIgnoringFieldEditor(kit::Object* sender);
    // Escape ends editing.
    void cancelOperation(kit::Object* sender);
    // What Return or Enter does now: true inserts a line break.
    static bool newlineInsertsLineBreak(bool enterKey, bool ignoringFieldEditor);
    static bool tabInsertsTab(bool ignoringFieldEditor);

    // ---- character spacing (the Format menu's Kern items)
    // The ranges whose spacing to the next character a change adjusts: each
    // paragraph of the selection without its last character, or for an
    // insertion point the character before it (none at a paragraph's start
    // or when fewer than two characters of the paragraph follow it).
    std::vector<draw::Range> kerningAdjustmentRanges() const;
    // Kerning of every kerning range: the value at the range's first
    // character plus step (Shift held: ten times the step), one undo step.
    void stepCharacterSpacingBy(double step);
    // Sets the kerning of every kerning range.
    void setCharacterSpacing(double kerning);
    void tightenKerning(kit::Object* sender);
    void loosenKerning(kit::Object* sender);
    void turnOffKerning(kit::Object* sender);
    void useStandardKerning(kit::Object* sender);

    // ---- line spacing (Format ▸ Text ▸ Line Spacing)
    // The whole paragraphs of the selection (of the insertion point's
    // paragraph); empty paragraphs are left out.
    std::vector<draw::Range> rangesForUserParagraphAttributeChange() const;
    // The line spacing of every such paragraph: its style's spacing plus
    // step (Shift held: ten times the step), with no lower or upper bound;
    // one undo step, "Tighten Line Spacing" or "Loosen Line Spacing".
    void stepLineSpacingBy(double step);
    // Sets the line spacing of every such paragraph.
    void setLineSpacing(double spacing);
    void lineSpacingDecrement(kit::Object* sender);  // -1 point
    void lineSpacingIncrement(kit::Object* sender);  // +1 point

    // ---- links
    // A plain click places the caret; a Ctrl+click on linked text opens its
    // link instead.
    void mouseDown(const kit::Event& e) override;
    // The link of the character under a window point, and that character's
    // index; none off the text or on text without a link.
    std::optional<std::string> linkAtPoint(draw::Point pointInWindow, std::size_t* characterIndex = nullptr) const;
    // A link that is a URL (it names its scheme) opens through the document
    // window's link rules; any other link does nothing.
    void clickedOnLink(const std::string& link, std::size_t characterIndex);

    // ---- appearance
    // Light or dark, after what lies under the text: the fill of the text's
    // graphic when it draws, else the fill of the canvas's background
    // graphic; a light colour (or nothing but the white sheet) gives the
    // light appearance. Chosen when editing starts.
    bool isDarkAppearance() const { return darkAppearance_; }
    static bool textIsOnDarkGround(const TextArea& text);

    // ---- sub- and superscripts (Format ▸ Font ▸ Baseline)
    // Lowering or raising plain text also makes it two thirds of its size
    // (rounded to whole points, halves to even); text already raised or
    // lowered keeps its size. Back on the baseline, text takes the size of
    // the text's first plain run. One undo step each.
    void subscript(kit::Object* sender);
    void superscript(kit::Object* sender);
    void unscript(kit::Object* sender);
    static constexpr double ScriptSizeFactor = 0.666;
    // The attribute changes of one run: raised or lowered by step levels;
    // back on the baseline at the reference size (none: size kept).
    static void scriptAttributes(draw::TextAttributes& attributes, int step);
    static void unscriptAttributes(draw::TextAttributes& attributes, double referenceSize);
    // The size of the text's first run on the baseline; 0 when there is none.
    static double plainReferenceSize(const draw::AttributedString& text);

    // Undo and redo take the editor's own steps first, then the document's.
    // What was typed and taken back here stays redoable in the document.
    void undo(kit::Object* sender);
    void redo(kit::Object* sender);
    // Inside a document undo or redo the editor sent: an end of editing it
    // causes keeps the view until the next turn, since the call goes on.
    bool isInDocumentUndoOrRedo() const { return documentUndoDepth_ > 0; }

    // ---- colour (the colour panel's changeColor:)
    // Colours the selection (an insertion point: the typing attributes) in
    // the sender's colour, one undo step. While a colour well is attached
    // to the colour panel the colour is the well's, and the text takes it
    // only when the well takes text colour (see below).
    void changeColor(kit::Object* sender);
    // Whether an active colour well edits text colour; unset, none does.
    static void setActiveColorWellTakesTextColor(std::function<bool(const kit::ColorWell&)> rule);

    // ---- the font panel and the Format menu's font items
    // Each changes the selected text as one undo step of the editor (at an
    // insertion point, the typing attributes), never the rest of the
    // graphic's text. Underline, strike-through and outline come off when
    // the selection's first character has them (at an insertion point, the
    // typing attributes), else go on; bold and italic come off when any
    // selected font has the trait. The menu's check marks say the same.
    void underline(kit::Object* sender);
    void strikeThrough(kit::Object* sender);
    void bold(kit::Object* sender);
    void italicize(kit::Object* sender);
    void outline(kit::Object* sender);
    void increaseFontSize(kit::Object* sender);  // +1 point
    void decreaseFontSize(kit::Object* sender);  // -1 point, not below 1
    // The font panel's font (sender: the font manager) and effects (sender:
    // its attribute converter), and a text colour well's colour.
    void changeFont(kit::Object* sender);
    void changeAttributes(kit::Object* sender);
    void changeFontColor(kit::Object* sender);
    // Changes the selected runs as one undo step of the editor named
    // actionName, or at an insertion point the typing attributes; beeps
    // when the text is not editable.
    void changeSelectionOrTypingAttributes(const char* actionName,
                                           const std::function<void(draw::TextAttributes&)>& change);
    // Whether the Format menu's attribute items are checked for the
    // selection; nullopt for any other action.
    std::optional<bool> fontItemState(kit::Selector action) const;

    // ---- geometry
    // Layout coordinates to this view's: the text area's transform into the
    // canvas, then the canvas into the view.
    draw::AffineTransform layoutToViewTransform() const override;
    const draw::TextLayout& layout() const override;
    // The caret and the selection as drawn, in canvas coordinates.
    draw::BezierPath caretPathInCanvas() const;
    draw::BezierPath selectionPathInCanvas() const;
    // The outline drawn around the text (canvas coordinates).
    draw::BezierPath textFramePathInCanvas() const;
    // Places the view over the text's area again (after the text or the
    // graphic changed), redrawing what it leaves and covers.
    void updateFrame();
    void setFrame(const draw::Rect& frame) override;

    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
    void resetCursorRects() override;
    const kit::ActionTable& actionTable() const override;

    // UTF-16 units of the first `bytes` bytes of utf8 (the attributed text's index).
    static std::size_t utf16Offset(std::string_view utf8, std::size_t bytes);
    // UTF-8 bytes of the first `units` UTF-16 units of utf8.
    static std::size_t utf8Offset(std::string_view utf8, std::size_t units);

protected:
    draw::Color selectionHighlightColor(bool focused) const override;
    void textDidReplaceCharacters(draw::Range range, const draw::AttributedString& text) override;
    fnd::UndoManager* editingUndoManager() override;

private:
    // Whether the key being handled is Enter (character 3).
    bool isEnterTheCurrentEvent() const { return enterKey_; }
    // Whether Shift is held for a step: in the key or the event being
    // handled, or on the keyboard (a menu item chosen with Shift held).
    bool isShiftHeldForStep() const;
    // Takes the text area's text when something other than this view changed it.
    void textAreaDidChange();
    // Ends editing, then edits the next graphic's text on the canvas.
    void editNextText();
    draw::Rect textBlockRect() const;
    GraphicView* canvasView_;
    TextArea* text_;
    std::weak_ptr<Graphic> graphic_;  // the text's owner: the text lives as long as it
    std::optional<draw::Range> findIndicator_;
    std::unique_ptr<fnd::UndoManager> undoManager_;  // the session's own steps
    fnd::ObserverToken textObserver_;
    bool enterKey_ = false;
    bool shiftKey_ = false;
    bool darkAppearance_ = false;
    bool mirroring_ = false;  // while an edit of this view goes into the text area
    int documentUndoDepth_ = 0;
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);  // expires with the view
};
