#include "canvas/GraphTextView.h"

#include <algorithm>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/TextArea.h"
#include "ZorvAppKit/ZAFindPattern.h"
#include "canvas/GraphicView.h"
#include "control.subproj/DravelWindowController.h"
#include "foundation/UndoManager.h"

namespace {

bool isContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

// The offset moved back to the start of the character it falls in.
std::size_t characterStart(std::string_view s, std::size_t offset) {
    offset = std::min(offset, s.size());
    while (offset > 0 && offset < s.size() && isContinuationByte(static_cast<unsigned char>(s[offset]))) --offset;
    return offset;
}

}  // namespace

GraphTextView::GraphTextView(GraphicView* canvasView, TextArea* text, const draw::Rect& frame)
    : kit::View(frame), canvasView_(canvasView), text_(text) {
    if (text && text->graphic()) graphic_ = text->graphic()->weak_from_this();
}

TextArea* GraphTextView::delegate() const {
    auto graphic = graphic_.lock();
    return graphic && graphic->textArea() == text_ ? text_ : nullptr;
}

GraphTextView::~GraphTextView() = default;

const kit::ActionTable& GraphTextView::actionTable() const {
    static const kit::ActionTable table = kit::ActionTable::of<GraphTextView>(
        kit::View::actionTable(), {{"checkSpelling:", &GraphTextView::checkSpelling},
                                   {"scrollSelectionToVisible:", &GraphTextView::scrollSelectionToVisible},
                                   {"insertTextTag:", &GraphTextView::insertTextTag}});
    return table;
}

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

std::string GraphTextView::string() const {
    TextArea* text = delegate();
    return text ? text->contents().string() : std::string();
}

void GraphTextView::setSelectedRange(draw::Range range) {
    const std::string s = string();
    const std::size_t start = characterStart(s, range.location);
    const std::size_t end = characterStart(s, std::max(start, std::min(s.size(), range.location + range.length)));
    selection_ = {start, end - start};
}

std::string GraphTextView::selectedString() const {
    const std::string s = string();
    if (selection_.location >= s.size()) return {};
    return s.substr(selection_.location, selection_.length);
}

void GraphTextView::replaceSelectionWithString(std::string_view replacement, fnd::UndoManager* undoManager) {
    TextArea* text = delegate();
    if (!text) return;
    const std::string s = string();
    const std::size_t from = utf16Offset(s, selection_.location);
    const std::size_t to = utf16Offset(s, selection_.location + selection_.length);
    draw::AttributedString contents = text->editableContents();
    contents.replaceCharacters({from, to - from}, replacement);
    text->setContents(contents, undoManager);
    selection_ = {selection_.location + replacement.size(), 0};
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
        if (!m || m->length == 0) break;
        matches.push_back(*m);
        from = m->location + m->length;
    }
    if (matches.empty()) return false;
    draw::AttributedString contents = text->editableContents();
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
        const std::size_t from = utf16Offset(s, it->location);
        const std::size_t to = utf16Offset(s, it->location + it->length);
        contents.replaceCharacters({from, to - from}, replacement);
    }
    text->setContents(contents, undoManager);
    selection_ = {0, 0};
    return true;
}

void GraphTextView::scrollSelectionToVisible(kit::Object* sender) {
    if (canvasView_) canvasView_->scrollSelectionToVisible(sender);
    if (delegate()) scrollRectToVisible(bounds());
}

void GraphTextView::checkSpelling(kit::Object* sender) {
    if (DravelWindowController* wc = canvasView_ ? canvasView_->dravelWindowController() : nullptr)
        wc->checkSpelling(sender);
}
