#pragma once
// GraphTextView: the text editor of the canvas view, open over the text area
// of the graphic whose text is being edited (its delegate). It keeps the
// selection in the text, replaces it, replaces every match of a find
// pattern, reveals the selection, and passes Find Next Misspelling to the
// document window, which searches every text of the document.
//
// Offsets and ranges are UTF-8 byte offsets into the plain text, as the find
// patterns and the spell checker count them.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "draw/AttributedString.h"
#include "kit/View.h"

class Graphic;
class GraphicView;
class TextArea;
class ZAFindPattern;
namespace fnd {
class UndoManager;
}

class GraphTextView : public kit::View {
public:
    // text: the edited text area (non-owning; its graphic owns it).
    GraphTextView(GraphicView* canvasView, TextArea* text, const draw::Rect& frame);
    ~GraphTextView() override;

    // The edited text; none once its graphic is gone or has another text.
    TextArea* delegate() const;
    GraphicView* canvasView() const { return canvasView_; }
    bool isFlipped() const override { return true; }
    bool acceptsFirstResponder() const override { return true; }

    // The edited text as plain UTF-8.
    std::string string() const;
    draw::Range selectedRange() const { return selection_; }
    // Clamped to the text and to whole characters.
    void setSelectedRange(draw::Range range);
    std::string selectedString() const;
    // Replaces the selection with s (keeping the attributes of its first
    // character) and puts the insertion point after it; undoable.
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
    // Text tags are offered when they apply to the edited text's graphic.
    bool validateUserInterfaceItem(const kit::UserInterfaceItem& item) override;
    // The find indicator last shown over a range (none before any find).
    void showFindIndicatorForRange(draw::Range range) { findIndicator_ = range; }
    const std::optional<draw::Range>& findIndicatorRange() const { return findIndicator_; }

    // Find Next Misspelling runs in the window's controller over all texts.
    void checkSpelling(kit::Object* sender);

    // Typing: keys go through the key bindings into the text area's editing
    // session (one undo step when editing ends); Escape ends editing.
    void keyDown(const kit::Event& e) override;
    void insertText(const std::string& text) override;
    // Return and Enter start a new line.
    void insertNewline(kit::Object* sender);
    void deleteBackward(kit::Object* sender);
    void deleteForward(kit::Object* sender);
    void moveLeft(kit::Object* sender);
    void moveRight(kit::Object* sender);
    void cancelOperation(kit::Object* sender);
    // The selection (or the caret) over the text, where the graphic draws it.
    void drawRect(const draw::Rect& dirty, draw::Context& context) override;
    const kit::ActionTable& actionTable() const override;

    // UTF-16 units of the first `bytes` bytes of utf8 (the attributed text's index).
    static std::size_t utf16Offset(std::string_view utf8, std::size_t bytes);

private:
    // Replaces the UTF-8 byte range of the plain text in the editing session.
    void replaceBytes(draw::Range bytes, std::string_view with);
    void redisplayCaret();
    GraphicView* canvasView_;
    TextArea* text_;
    std::weak_ptr<Graphic> graphic_;  // the text's owner: the text lives as long as it
    draw::Range selection_;
    std::optional<draw::Range> findIndicator_;
};
