#include "canvas/GraphTextView.h"

#include <algorithm>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/TextArea.h"
#include "ZorvAppKit/ZAFindPattern.h"
#include "canvas/GraphicView.h"
#include "control.subproj/DravelWindowController.h"
#include "draw/Context.h"
#include "foundation/UndoManager.h"
#include "kit/Event.h"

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
                                   {"insertTextTag:", &GraphTextView::insertTextTag},
                                   {"deleteBackward:", &GraphTextView::deleteBackward},
                                   {"deleteForward:", &GraphTextView::deleteForward},
                                   {"moveLeft:", &GraphTextView::moveLeft},
                                   {"moveRight:", &GraphTextView::moveRight},
                                   {"cancelOperation:", &GraphTextView::cancelOperation},
                                   {"insertNewline:", &GraphTextView::insertNewline}});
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

// ---- typing

void GraphTextView::keyDown(const kit::Event& e) {
    // Command keys are menu shortcuts, not text.
    if (e.has(kit::EventModifierFlags::Command) || !delegate()) {
        kit::View::keyDown(e);
        return;
    }
    interpretKeyEvents(e);
}

void GraphTextView::replaceBytes(draw::Range bytes, std::string_view with) {
    TextArea* text = delegate();
    TextStorage* storage = text ? text->textStorage() : nullptr;
    if (!storage) return;
    const std::string s = string();
    const std::size_t from = utf16Offset(s, bytes.location);
    const std::size_t to = utf16Offset(s, bytes.location + bytes.length);
    redisplayCaret();
    storage->replaceCharacters({from, to - from}, with);
    selection_ = {std::min(bytes.location, s.size()) + with.size(), 0};
    redisplayCaret();
}

void GraphTextView::insertText(const std::string& typed) {
    if (!delegate() || !delegate()->isEditing()) return kit::View::insertText(typed);
    replaceBytes(selection_, typed);
}

void GraphTextView::insertNewline(kit::Object*) {
    if (delegate() && delegate()->isEditing()) replaceBytes(selection_, "\n");
}

void GraphTextView::deleteBackward(kit::Object*) {
    if (selection_.length > 0) return replaceBytes(selection_, {});
    if (selection_.location == 0) return;
    const std::string s = string();
    const std::size_t start = characterStart(s, std::min(selection_.location, s.size()) - 1);
    replaceBytes({start, selection_.location - start}, {});
}

void GraphTextView::deleteForward(kit::Object*) {
    if (selection_.length > 0) return replaceBytes(selection_, {});
    const std::string s = string();
    if (selection_.location >= s.size()) return;
    std::size_t end = selection_.location + 1;
    while (end < s.size() && isContinuationByte(static_cast<unsigned char>(s[end]))) ++end;
    replaceBytes({selection_.location, end - selection_.location}, {});
}

void GraphTextView::moveLeft(kit::Object*) {
    redisplayCaret();
    const std::string s = string();
    if (selection_.length > 0) selection_.length = 0;
    else if (selection_.location > 0) selection_.location = characterStart(s, selection_.location - 1);
    redisplayCaret();
}

void GraphTextView::moveRight(kit::Object*) {
    redisplayCaret();
    const std::string s = string();
    if (selection_.length > 0) {
        selection_ = {selection_.location + selection_.length, 0};
    } else if (selection_.location < s.size()) {
        std::size_t end = selection_.location + 1;
        while (end < s.size() && isContinuationByte(static_cast<unsigned char>(s[end]))) ++end;
        selection_.location = end;
    }
    redisplayCaret();
}

void GraphTextView::cancelOperation(kit::Object*) {
    if (canvasView_) canvasView_->endEditing();  // removes this view
}

void GraphTextView::redisplayCaret() {
    TextArea* text = delegate();
    if (!text || !canvasView_) return;
    const std::string s = string();
    const std::size_t from = utf16Offset(s, selection_.location);
    const std::size_t to = utf16Offset(s, selection_.location + selection_.length);
    draw::Rect r = to > from ? text->selectionPath({from, to - from}).bounds() : text->caretBounds(from);
    canvasView_->setNeedsDisplayInRect(draw::insetRect(r, -2, -2));
}

void GraphTextView::drawRect(const draw::Rect&, draw::Context& context) {
    TextArea* text = delegate();
    if (!text || !canvasView_) return;
    const std::string s = string();
    const std::size_t from = utf16Offset(s, selection_.location);
    const std::size_t to = utf16Offset(s, selection_.location + selection_.length);
    // Caret and selection are in canvas coordinates.
    const draw::Point origin = convertPointFromView({0, 0}, canvasView_);
    context.saveGState();
    context.translate(origin.x, origin.y);
    if (to > from) {
        context.fill(text->selectionPath({from, to - from}), draw::Color::deviceRGB(0.25, 0.5, 1.0, 0.3));
    } else {
        draw::BezierPath caret = text->caretPath(from);
        caret.setLineWidth(1);
        context.stroke(caret, draw::Color::deviceGray(0));
    }
    context.restoreGState();
}
