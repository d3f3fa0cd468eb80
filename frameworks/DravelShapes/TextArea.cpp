#include "DravelShapes/TextArea.h"

#include "DravelShapes/ReadOnce.h"
#include "foundation/PropertyListSupport.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/GraphicTextTransform.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextFitting.h"
#include "draw/Context.h"
#include "DravelShapes/TextLayoutsShared.h"
#include "DravelShapes/TextTag.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSpatialIndex.h"
#include "foundation/NotificationCenter.h"
#include "foundation/PropertyList.h"
#include "foundation/Prefetch.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"

namespace {
std::atomic<std::size_t> areasWithOpener{0};
}

TextArea::TextArea(SolidGraphic* graphic) : graphic_(graphic) {}
TextArea::~TextArea() {
    if (holdsOpener_) areasWithOpener.fetch_sub(1, std::memory_order_relaxed);
}

std::size_t TextArea::areasHoldingTagOpener() { return areasWithOpener.load(std::memory_order_relaxed); }

void TextArea::countOpener() {
    const bool holds = contents_.utf16().find(u"<%") != std::u16string::npos;
    // A tag begins with its opener: without one the text holds none.
    if (!holds) hasTags_ = 0;
    if (holds == holdsOpener_) return;
    holdsOpener_ = holds;
    if (holds) areasWithOpener.fetch_add(1, std::memory_order_relaxed);
    else areasWithOpener.fetch_sub(1, std::memory_order_relaxed);
}

bool TextArea::isEmpty() const { return contents_.empty(); }

namespace {

// Whether the graphic's bounds follow its text: it fits its text (text flow
// 2), or its autosizing asks for it (1 in width and height, 2 in height at
// its width).
bool boundsFollowText(const SolidGraphic& g) {
    return g.sizesToFitText() || (g.autosizing() != 0 && g.fitToTextIsPossible());
}

// The bounds made to hold the text, keeping the top-left.
void fitBoundsToText(SolidGraphic& g, const TextArea& text, fnd::UndoManager* undoManager) {
    if (g.sizesToFitText()) {
        g.sizeToFitText(undoManager);
        return;
    }
    const auto& position = g.textPositionStyle();
    // An emptied text keeps its box, so that it stays there to be clicked.
    if (g.autosizing() == 0 || !position || !g.fitToTextIsPossible() || text.contents().empty()) return;
    const draw::Rect b = g.geometricBounds();
    // Width and height: the text unwrapped; height only: wrapped where it is.
    const draw::Size s = g.autosizing() == 1
                             ? TextArea::sizeRequiredToFit(text.layout(), draw::TextLayout::UnboundedWidth)
                             : text.sizeToFit();
    const draw::Size held = boundsSizeHoldingText(g, s);
    double w = held.width;
    const double h = held.height;
    if (g.autosizing() == 2) w = b.width();
    if (!std::isfinite(w) || !std::isfinite(h)) return;
    const draw::Rect fitted{b.x(), b.y(), w, h};
    if (fitted != b) g.setBounds(fitted, undoManager);
}

}  // namespace

void TextArea::setContentsNoUndo(const draw::AttributedString& text) {
    invalidateLayout();
    contents_ = text;
    hasTags_ = -1;
    resolved_.reset();
    countOpener();
}

void TextArea::setCopiedContentsNoUndo(draw::AttributedString&& text, const TextArea& original) {
    invalidateLayout();
    contents_ = std::move(text);
    resolved_.reset();
    countOpener();
    // Whether a text holds tags follows from its characters alone.
    hasTags_ = contents_.utf16() == original.contents_.utf16() ? (original.holdsTags() ? 1 : 0) : -1;
}

// Posts only for a graphic that has an owner and allows notifications, so building or loading a
// loose graphic stays silent.
void TextArea::postTextDidChange() {
    SolidGraphic* g = graphic_;
    if (g && g->notificationsAllowed() && g->owner())
        fnd::NotificationCenter::defaultCenter().post(TextAreaTextDidChangeNotification, g);
}

void TextArea::setContents(const draw::AttributedString& text, fnd::UndoManager* undoManager) {
    if (session_) {
        // A change from outside the editor: what was typed before it becomes
        // its own undo step. Undo and redo replace the text being edited.
        const bool replaying = undoManager && (undoManager->isUndoing() || undoManager->isRedoing());
        if (undoManager && !replaying) commitEditing(undoManager);
        if (text != contents_) {
            auto session = std::move(session_);
            setContents(text, undoManager);
            session_ = std::move(session);
        }
        session_->original = contents_;
        if (session_->originalBounds && graphic_) session_->originalBounds = graphic_->bounds();
        return;
    }
    if (text == contents_) return;
    draw::AttributedString old = contents_;
    SolidGraphic* g = graphic_;
    if (undoManager && g) {
        // The graphic keeps the area alive; the undo holds the graphic.
        auto self = g->weak_from_this().lock();
        undoManager->registerUndo(g, [self, g, old, undoManager] {
            if (TextArea* t = g->textArea()) t->setContents(old, undoManager);
            (void)self;
        });
    }
    if (g) g->willChange();
    setContentsNoUndo(text);
    if (g) {
        g->didChange(GraphicChangeText);
        postTextDidChange();
        // Undo and redo put back the recorded size themselves, exactly.
        const bool replaying = undoManager && (undoManager->isUndoing() || undoManager->isRedoing());
        if (!replaying && boundsFollowText(*g)) fitBoundsToText(*g, *this, undoManager);
    }
}

// The first character speaks for the whole text; empty text has no answer.
std::optional<double> TextArea::interLineSpacing() const {
    if (contents_.empty()) return std::nullopt;
    return contents_.attributesAtIndex(0).paragraphStyleOrDefault().lineSpacing;
}

bool TextArea::fitToTextIsPossible() const { return graphic_ && graphic_->fitToTextIsPossible(); }

// ---- editing -----------------------------------------------------------------------

const draw::AttributedString& TextStorage::attributedString() const { return area_->contents_; }

// Cuts a range to the text without overflow: with length 5, {3, 10} becomes {3, 2} and {9, 2}
// becomes {5, 0}. Taking the minimum for the start first keeps length - from from going below
// zero.
static draw::Range clampedRange(draw::Range r, std::size_t length) {
    std::size_t from = std::min(r.location, length);
    return {from, std::min(r.length, length - from)};
}

void TextStorage::replaceCharacters(draw::Range range, const draw::AttributedString& replacement) {
    edit([&](draw::AttributedString& text) { text.replaceCharacters(clampedRange(range, text.length()), replacement); });
}

// Plain characters take the look of the character at the start of the range, or of the last
// character when inserting at the end. Inserting at 3 in a text of three characters copies
// character 2; an empty text gives the typing attributes.
void TextStorage::replaceCharacters(draw::Range range, std::string_view utf8) {
    const draw::AttributedString& text = attributedString();
    range = clampedRange(range, text.length());
    draw::TextAttributes attributes = range.location < text.length() ? text.attributesAtIndex(range.location)
                                      : text.length() > 0           ? text.attributesAtIndex(text.length() - 1)
                                                                    : area_->typingAttributes();
    replaceCharacters(range, draw::AttributedString(utf8, attributes));
}

void TextStorage::setAttributes(const draw::TextAttributes& attributes, draw::Range range) {
    edit([&](draw::AttributedString& text) { text.setAttributes(attributes, clampedRange(range, text.length())); });
}

// Every storage change comes through here. It is made on a copy, so that a change with no effect
// is noticed and dropped before anything is announced.
void TextStorage::edit(const std::function<void(draw::AttributedString&)>& change) {
    if (!change) return;
    draw::AttributedString text = area_->contents_;
    change(text);
    if (text == area_->contents_) return;
    // Sent only for the first real change since the last announcement. pending_ then holds it back
    // until changed() sends the matching didChange, so a batch of edits gives one pair of notices.
    if (!pending_ && area_->graphic_) area_->graphic_->willChange();
    pending_ = true;
    area_->setContentsNoUndo(text);
    changed();
}

// Batches nest: after two beginEditing calls, only the second endEditing announces the changes.
void TextStorage::beginEditing() { ++batch_; }

// A surplus call leaves the count at 0 and merely announces whatever is pending.
void TextStorage::endEditing() {
    if (batch_ > 0) --batch_;
    changed();
}

// pending_ is cleared before the area is told, so an edit made in answer to the notice starts a
// pair of its own.
void TextStorage::changed() {
    if (batch_ > 0 || !pending_) return;
    pending_ = false;
    area_->storageDidChange();
}

void TextArea::storageDidChange() {
    SolidGraphic* g = graphic_;
    if (!g) return;
    g->didChange(GraphicChangeText);
    postTextDidChange();
    // Grows with the text as it is typed; the commit records the size.
    if (boundsFollowText(*g)) fitBoundsToText(*g, *this, nullptr);
}

void TextArea::beginEditing() {
    if (session_) return;
    session_ = std::make_unique<Session>(this);
    session_->original = contents_;
    if (graphic_ && boundsFollowText(*graphic_)) session_->originalBounds = graphic_->bounds();
    // Tags show as written while editing.
    if (resolved_) {
        if (graphic_) graphic_->willChange();
        invalidateLayout();
        if (graphic_) graphic_->didChange(GraphicChangeText);
    }
}

// Records what was typed since the last baseline as one undo step and leaves the session open, so
// it may be called many times during one session.
void TextArea::commitEditing(fnd::UndoManager* undoManager) {
    if (!session_) return;
    if (session_->storage.batch_ > 0) return;  // not in the middle of a change
    if (contents_ != session_->original && undoManager) {
        draw::AttributedString edited = contents_;
        // With the session out of the way, setContents below takes its recorded path rather than
        // calling back here.
        auto session = std::move(session_);
        // Back to where the session began, unrecorded, then the whole edit as
        // one recorded change (with the resize it brings).
        setContentsNoUndo(session->original);
        // The old bounds must be back before setContents resizes the graphic, or the undo would
        // record the grown bounds as the old ones and bring back only the text.
        if (graphic_ && session->originalBounds && graphic_->bounds() != *session->originalBounds)
            graphic_->setBounds(*session->originalBounds, nullptr);
        // The group makes the text change and the resize undo together under one name.
        undoManager->beginUndoGrouping();
        setContents(edited, undoManager);
        undoManager->setActionName(fnd::localizedString("Typing", "UndoStrings"));
        undoManager->endUndoGrouping();
        session_ = std::move(session);
    }
    // Reached also when nothing was typed or there is no undo manager; in the latter case the
    // typed text is simply accepted without a record.
    session_->original = contents_;
    if (session_->originalBounds && graphic_) session_->originalBounds = graphic_->bounds();
}

bool TextArea::hasUncommittedEdits() const { return session_ && contents_ != session_->original; }

// The order matters: an open batch is closed first, because commitEditing refuses to run inside
// one, and the session ends last, because the commit needs its baseline.
void TextArea::endEditing(fnd::UndoManager* undoManager) {
    if (!session_) return;
    // A change left open is announced first.
    session_->storage.batch_ = 0;
    // Sends didChange only if an edit is still pending, so that its willChange is not left
    // unanswered.
    session_->storage.changed();
    commitEditing(undoManager);
    session_.reset();
    // The session's layout shows the tags as written. Dropping it now that session_ is empty lets
    // the next layout() put their values in.
    if (holdsTags()) {
        if (graphic_) graphic_->willChange();
        invalidateLayout();
        if (graphic_) graphic_->didChange(GraphicChangeText);
    }
}

// Goes back to the last baseline, which is the text at beginEditing or at the latest commit or
// outside change. Nothing is recorded for undo, as the typing being dropped was not recorded
// either.
void TextArea::cancelEditing() {
    if (!session_) return;
    session_->storage.batch_ = 0;
    session_->storage.changed();
    auto session = std::move(session_);
    SolidGraphic* g = graphic_;
    // Text and bounds are both as they were, so no notices are sent; only a layout made with raw
    // tags has to go.
    if (contents_ == session->original && (!g || !session->originalBounds || g->bounds() == *session->originalBounds)) {
        if (holdsTags()) invalidateLayout();
        return;
    }
    if (g) g->willChange();
    setContentsNoUndo(session->original);
    if (g) {
        g->didChange(GraphicChangeText);
        postTextDidChange();
        // Follows the text, so that any layout made for the new bounds already uses the restored
        // words.
        if (session->originalBounds && g->bounds() != *session->originalBounds) g->setBounds(*session->originalBounds, nullptr);
    }
}

// ---- text tags ---------------------------------------------------------------------

namespace {

// Guards the slot below. Being local statics, both are made at first use, whatever order the
// program's other static objects start in.
std::mutex& resolverMutex() {
    static std::mutex m;
    return m;
}

// Callers must hold resolverMutex() while they use the reference.
std::shared_ptr<const TextArea::TagResolver>& resolverSlot() {
    static std::shared_ptr<const TextArea::TagResolver> slot;
    return slot;
}

// Hands out a shared copy, so the resolver is called outside the lock and stays alive even if
// setTagResolver replaces it during the call.
std::shared_ptr<const TextArea::TagResolver> currentResolver() {
    std::lock_guard lock(resolverMutex());
    return resolverSlot();
}

}  // namespace

// An empty function removes the resolver, after which tags get their values from
// TextTag::modelValue alone.
void TextArea::setTagResolver(TagResolver resolver) {
    auto r = resolver ? std::make_shared<const TagResolver>(std::move(resolver)) : nullptr;
    std::lock_guard lock(resolverMutex());
    resolverSlot() = std::move(r);
}

bool TextArea::hasTagResolver() { return currentResolver() != nullptr; }

// hasTags_ has three states: -1 not yet looked, 0 none, 1 some. The text is therefore scanned once
// after each replacement and not at every layout or drawing.
bool TextArea::holdsTags() const {
    if (hasTags_ < 0) hasTags_ = !TextTag::tagsInString(contents_.utf16()).empty();
    return hasTags_ > 0;
}

// Returns a copy with the tags replaced and leaves contents_ alone, so saving and editing still
// see the tags as written.
draw::AttributedString TextArea::contentsWithTagsResolved() const {
    if (!holdsTags()) return contents_;
    auto resolver = currentResolver();
    return TextTag::replacingTags(contents_, [&](const std::string& name, std::string& value) {
        // The installed resolver has the first say; a tag it declines by answering false is looked
        // up in the model.
        if (resolver && (*resolver)(*this, name, value)) return true;
        return TextTag::modelValue(*this, name, value);
    });
}

// The text that layout() works on. While a session is open it is contents_, so that indexes in the
// layout match those of the text being edited.
const draw::AttributedString& TextArea::displayedContents() const {
    if (session_ || !resolved_) return contents_;
    return *resolved_;
}

// Works the tag values out anew and answers whether the text shown has changed. When it has, the
// layout is forgotten before resolved_ is touched, because it may borrow that string.
bool TextArea::refreshTags() const {
    if (session_ || !holdsTags()) return false;
    draw::AttributedString text = contentsWithTagsResolved();
    // Values that read exactly like the raw text need no second copy; resolved_ stays empty and
    // contents_ is shown.
    if (text == contents_) {
        if (!resolved_) return false;
        forgetLayout();
        resolved_.reset();
        return true;
    }
    // The same values as last time keep the present layout, which makes calling this at every
    // drawing cheap in layout work.
    if (resolved_ && *resolved_ == text) return false;
    forgetLayout();
    resolved_ = std::make_unique<draw::AttributedString>(std::move(text));
    return true;
}

// ---- sizes for callers -----------------------------------------------------------------

draw::Size TextArea::sizeRequiredToFit(const draw::TextLayout& layout, double maxWidth) {
    // Zero, negative and non-finite widths all mean no limit.
    if (!std::isfinite(maxWidth) || maxWidth <= 0) maxWidth = draw::TextLayout::UnboundedWidth;
    if (layout.width() == maxWidth) return layout.usedSize();
    // The caller's layout stays as it is; only the copy is laid out at the other width.
    draw::TextLayout l = layout;
    l.setWidth(maxWidth);
    return l.usedSize();
}

draw::TextLayout TextArea::layoutIntendedForTokensResolved(bool tokensResolved) const {
    // Constructed outright rather than with borrowing(), because the resolved text is a temporary
    // that is gone when the statement ends.
    return draw::TextLayout(tokensResolved ? contentsWithTagsResolved() : contents_);
}

// New text looks like the first character of the present text. An empty area falls back on the
// graphic's font style, if it has one, and on centred paragraphs.
draw::TextAttributes TextArea::typingAttributes() const {
    if (!contents_.empty()) return contents_.attributesAtIndex(0);
    draw::TextAttributes a = draw::AttributedString::defaultAttributes();
    if (graphic_ && graphic_->fontStyle()) {
        a.font = graphic_->fontStyle()->font();
        a.foregroundColor = graphic_->fontStyle()->textColor();
    }
    draw::ParagraphStyle ps;
    ps.alignment = draw::TextAlignment::Center;
    a.paragraphStyle = ps;
    return a;
}

// The attributes are read before the old text is replaced, so the new text keeps the look of the
// old first character throughout.
void TextArea::setTextContents(std::string_view utf8, fnd::UndoManager* undoManager) {
    setContents(draw::AttributedString(utf8, typingAttributes()), undoManager);
}

void TextArea::setFont(const draw::Font& font, fnd::UndoManager* undoManager) {
    draw::AttributedString s = contents_;
    s.setFont(font, {0, s.length()});
    setContents(s, undoManager);
}

void TextArea::setTextColor(const draw::Color& color, fnd::UndoManager* undoManager) {
    draw::AttributedString s = contents_;
    s.setForegroundColor(color, {0, s.length()});
    setContents(s, undoManager);
}

// Changes the alignment run by run, so that differing line spacing, indents and other paragraph
// settings survive.
void TextArea::setHorizontalAlignment(draw::TextAlignment alignment, fnd::UndoManager* undoManager) {
    draw::AttributedString s = contents_;
    // The new styles are gathered first and applied after the walk, since setting them during it
    // would alter the runs being walked.
    std::vector<std::pair<draw::Range, draw::ParagraphStyle>> styles;
    s.enumerateRuns({0, s.length()}, [&](const draw::TextAttributes& a, draw::Range r) {
        draw::ParagraphStyle ps = a.paragraphStyleOrDefault();
        ps.alignment = alignment;
        styles.push_back({r, ps});
    });
    for (auto& [r, ps] : styles) s.setParagraphStyle(ps, r);
    setContents(s, undoManager);
}

// True only when every run has a factor above 0; one run without it, or an empty text, gives
// false.
bool TextArea::allowsHyphenation() const {
    if (contents_.empty()) return false;
    bool all = true;
    contents_.enumerateRuns({0, contents_.length()}, [&](const draw::TextAttributes& a, draw::Range) {
        if (!(a.paragraphStyleOrDefault().hyphenationFactor > 0)) all = false;
    });
    return all;
}

void TextArea::setAllowsHyphenation(bool on, fnd::UndoManager* undoManager) {
    if (contents_.empty()) return;
    draw::AttributedString s = contents_;
    std::vector<std::pair<draw::Range, draw::ParagraphStyle>> styles;
    s.enumerateRuns({0, s.length()}, [&](const draw::TextAttributes& a, draw::Range r) {
        draw::ParagraphStyle ps = a.paragraphStyleOrDefault();
        ps.hyphenationFactor = on ? 1.0 : 0.0;
        styles.push_back({r, ps});
    });
    for (auto& [r, ps] : styles) s.setParagraphStyle(ps, r);
    // Stops before setContents, which with a session open would commit the typing even for an
    // equal text.
    if (s == contents_) return;
    setContents(s, undoManager);
}

// Multiplies each run's font size and keeps their proportions: a factor of 1.5 turns runs of 12
// and 18 points into 18 and 27. Kerning, indents and line spacing stay as they are. Factors that
// are not finite, not positive or exactly 1 do nothing.
void TextArea::scaleText(double factor, fnd::UndoManager* undoManager) {
    if (!std::isfinite(factor) || factor <= 0 || factor == 1 || contents_.empty()) return;
    draw::AttributedString s = contents_;
    std::vector<std::pair<draw::Range, draw::Font>> fonts;
    s.enumerateRuns({0, s.length()}, [&](const draw::TextAttributes& a, draw::Range r) {
        // A run without a font of its own is given the default one at the scaled size, so that it
        // grows with the rest.
        draw::Font f = a.fontOrDefault();
        fonts.push_back({r, f.withSize(f.pointSize() * factor)});
    });
    for (auto& [r, f] : fonts) s.setFont(f, r);
    setContents(s, undoManager);
}

// ---- layout ----------------------------------------------------------------------------

static double textScaleOf(const SolidGraphic* g) {
    // Graphics without a text position style draw their text unscaled.
    return g && g->textPositionStyle() ? g->textPositionStyle()->textScale() : 1.0;
}

// The room for the text in the graphic's own coordinates, before its rotation: the placed text
// rectangle less the style's paddings.
draw::Rect TextArea::textContainerRect() const {
    if (!graphic_) return {};
    draw::Rect r = graphic_->placedTextRect();
    if (const auto& style = graphic_->textPositionStyle()) {
        const TextPaddings& p = style->paddings();
        r = {r.x() + p.left, r.y() + p.top, r.width() - p.left - p.right, r.height() - p.top - p.bottom};
    }
    // Paddings wider than the rectangle leave no width rather than a negative one: width 30 with
    // 20 on each side gives -10, taken as 0. baseWrapWidth then treats the text as unwrapped.
    if (r.width() < 0) r.size.width = 0;
    if (r.height() < 0) r.size.height = 0;
    return r;
}

namespace {

bool isSpace(char16_t c) {
    // The no-break space U+00A0 is not listed, so words joined by it count as one.
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029 || c == 0x3000 ||
           (c >= 0x2000 && c <= 0x200B);
}

// The attributes' font, or the default one, without copying it.
const draw::Font& fontOf(const draw::TextAttributes& a) {
    static const draw::Font defaultFont;
    return a.font ? *a.font : defaultFont;
}

// Scripts written without spaces break between any two characters: each
// character is a word of its own.
bool breaksAnywhere(char16_t c) {
    // The ranges test single UTF-16 units. Surrogates lie outside them, so characters beyond
    // U+FFFF join the word around them.
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}

}  // namespace

namespace {

// Calls fn(start, end) for each word of the text: a run of characters
// between spaces, ending after a hyphen (a line may break there), or one
// character of a script written without spaces.
template <class Fn>
void forEachWord(const std::u16string& text, Fn&& fn) {
    // For "well-known fact" the calls are (0, 5), (5, 10) and (11, 15): the hyphen closes the
    // first word and belongs to it.
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isSpace(text[i])) ++i;
        std::size_t start = i;
        if (i < text.size() && breaksAnywhere(text[i])) {
            ++i;
        } else {
            while (i < text.size() && !isSpace(text[i]) && !breaksAnywhere(text[i])) {
                // The index moves past the character before the test, which puts the hyphen inside
                // the word and guarantees progress.
                if (text[i++] == u'-') break;
            }
        }
        // Spaces at the end of the text leave start at the end with no word behind it; nothing is
        // reported for them.
        if (i > start) fn(start, i);
    }
}

// Whether a word of the text may be wider than width, judged from the
// advances of its characters (a little generously: kerning and shaping
// between them are left out).
bool mayHoldWordWiderThan(const draw::AttributedString& text, double width) {
    bool wide = false;
    const std::u16string& s = text.utf16();
    forEachWord(s, [&](std::size_t start, std::size_t end) {
        if (wide) return;
        const draw::TextAttributes& a = text.attributesAtIndex(start);
        double estimate = fontOf(a).estimatedWidthOfCharacters(std::u16string_view(s).substr(start, end - start));
        if (a.kerning && *a.kerning > 0) estimate += *a.kerning * double(end - start);
        wide = estimate > width * 0.97;
    });
    return wide;
}

// Widths of words as a layout of their whole text on one line measures
// them, remembered per thread: a text whose words were all met before (in
// the same font, between the same characters) needs no such layout to find
// its widest. Every font map measures alike (unhinted, a pixel a point), so
// one table serves them all.
class MeasuredWords {
public:
    static MeasuredWords& forThisThread() {
        thread_local MeasuredWords words;
        return words;
    }

    // The word [start, end) as remembered, keyed with the characters either
    // side (kerning against them changes its width); null when its
    // characters are not all in one font with nothing else that spaces them.
    std::unordered_map<std::u16string, double>* tableFor(const draw::AttributedString& text, std::size_t start,
                                                         std::size_t end, std::u16string& key) {
        draw::Range run;
        const draw::TextAttributes& a = text.attributesAtIndex(start, &run);
        if (run.end() < end || a.kerning) return nullptr;
        const std::u16string& s = text.utf16();
        key.clear();
        key += start > 0 ? s[start - 1] : u'\0';
        key.append(s, start, end - start);
        key += end < s.size() ? s[end] : u'\0';
        const draw::Font& font = fontOf(a);
        if (last_ < tables_.size() && tables_[last_].font == font) return &tables_[last_].widths;
        for (std::size_t i = 0; i < tables_.size(); ++i)
            if (tables_[i].font == font) return &tables_[last_ = i].widths;
        if (tables_.size() >= 32) forget();
        tables_.push_back({font, {}});
        last_ = tables_.size() - 1;
        return &tables_.back().widths;
    }
    void remember(std::unordered_map<std::u16string, double>& table, std::u16string&& key, double width) {
        if (count_ >= MaximumWords) {
            forget();
            return;
        }
        if (table.emplace(std::move(key), width).second) ++count_;
    }
    void forget() {
        tables_.clear();
        last_ = 0;
        count_ = 0;
    }

private:
    static constexpr std::size_t MaximumWords = 50000;
    struct Table {
        draw::Font font;
        std::unordered_map<std::u16string, double> widths;
    };
    std::vector<Table> tables_;
    std::size_t last_ = 0;
    std::size_t count_ = 0;
};

// Whether a word of basic Latin, Greek or Cyrillic letters estimated at
// estimate cannot be wider than width: kerning never widens such a word by
// a tenth.
bool cannotBeWiderThan(std::u16string_view word, double estimate, double width) {
    if (estimate > width * 0.9) return false;
    for (char16_t c : word)
        if (c >= 0x0300 && !(c >= 0x0370 && c < 0x0483) && !(c >= 0x048A && c < 0x0530)) return false;
    return true;
}

// The widest of the words of text that may be wider than width, from the
// widths remembered on this thread; false when some of those were not met
// yet: widest is then the widest of those met, and unmet spans the ones not
// met (from the first one's start to the last one's end).
bool rememberedWidestWord(const draw::AttributedString& text, double width, double& widest, draw::Range& unmet) {
    MeasuredWords& words = MeasuredWords::forThisThread();
    const std::u16string& s = text.utf16();
    std::u16string key;
    bool known = true;
    widest = 0;
    forEachWord(s, [&](std::size_t start, std::size_t end) {
        std::u16string_view word = std::u16string_view(s).substr(start, end - start);
        const draw::TextAttributes& a = text.attributesAtIndex(start);
        if (!a.kerning && cannotBeWiderThan(word, fontOf(a).estimatedWidthOfCharacters(word), width)) return;
        auto* table = words.tableFor(text, start, end, key);
        auto found = table ? table->find(key) : decltype(table->end()){};
        if (!table || found == table->end()) {
            unmet = known ? draw::Range{start, end - start} : draw::Range{unmet.location, end - unmet.location};
            known = false;
            return;
        }
        widest = std::max(widest, found->second);
    });
    return known;
}

bool isTerminator(char16_t c) { return c == u'\n' || c == u'\r' || c == 0x2029; }

// The whole paragraphs of text that range touches, without the last one's
// terminator.
draw::Range paragraphsOf(const draw::AttributedString& text, draw::Range range) {
    draw::Range r = text.paragraphRange(range);
    const std::u16string& s = text.utf16();
    std::size_t end = r.end();
    if (end > r.location && isTerminator(s[end - 1])) {
        --end;
        if (s[end] == u'\n' && end > r.location && s[end - 1] == u'\r') --end;
    }
    return {r.location, end - r.location};
}

// The widest word of probe, a layout without wrapping of the paragraphs of
// text that start at offset; their widths are remembered as words of text.
double widestWordOfParagraphs(const draw::TextLayout& probe, const draw::AttributedString& text, std::size_t offset) {
    MeasuredWords& words = MeasuredWords::forThisThread();
    std::u16string key;
    double widest = 0;
    forEachWord(probe.attributedString().utf16(), [&](std::size_t start, std::size_t end) {
        const double w = probe.widthOfRange({start, end - start});
        widest = std::max(widest, w);
        if (auto* table = words.tableFor(text, offset + start, offset + end, key)) words.remember(*table, std::move(key), w);
    });
    return widest;
}

// The width of the widest word of text when it is wider than base (else a
// width no wider than base), measured unbroken: words met before on this
// thread need no measuring again; only the paragraphs with words not met are
// laid out (a paragraph is laid out as it would be alone), or the whole text.
double widestWordBeyond(const draw::AttributedString& text, double base) {
    double word = 0;
    draw::Range unmet;
    if (rememberedWidestWord(text, base, word, unmet)) return word;
    if (const draw::Range part = paragraphsOf(text, unmet); part.length < text.length()) {
        const draw::AttributedString paragraphs = text.substring(part);
        return std::max(word, widestWordOfParagraphs(draw::TextLayout::borrowing(paragraphs), text, part.location));
    }
    return widestWordOfParagraphs(draw::TextLayout::borrowing(text), text, 0);
}

// The width wrapped text is laid out at when its widest word (widestWordBeyond) is word.
double widthForWord(double base, double word, double room) {
    // Whole points, so that rounding in the layout never breaks the word again.
    return word > base ? std::max(base, std::min(std::ceil(word), room)) : base;
}

}  // namespace

void TextArea::forgetMeasuredWords() { MeasuredWords::forThisThread().forget(); }

double TextArea::longestWordWidth(const draw::TextLayout& layout, bool unbroken) const {
    if (longestWord_ >= 0) return longestWord_;
    longestWord_ = 0;
    // Measured in the layout at hand: a word broken across lines counts
    // both of its parts, so no word needs a layout of its own. Words
    // measured on one line are remembered for the texts that follow.
    MeasuredWords& words = MeasuredWords::forThisThread();
    const draw::AttributedString& text = layout.attributedString();
    std::u16string key;
    forEachWord(text.utf16(), [&](std::size_t start, std::size_t end) {
        double w = layout.widthOfRange({start, end - start});
        longestWord_ = std::max(longestWord_, w);
        if (!unbroken) return;
        if (auto* table = words.tableFor(text, start, end, key)) words.remember(*table, std::move(key), w);
    });
    return longestWord_;
}

// The width at which lines should wrap, in layout units. The layout is drawn enlarged by the text
// scale, so a container 200 wide at scale 2 wraps at 100.
double TextArea::baseWrapWidth(const draw::Rect& c) const {
    bool wraps = !graphic_ || !graphic_->textPositionStyle() || graphic_->textPositionStyle()->autoWrap();
    if (!wraps || c.width() <= 0) return draw::TextLayout::UnboundedWidth;
    return c.width() / textScaleOf(graphic_);
}

// Whether a line of the layout ends inside a word.
bool TextArea::breaksInsideWord(const draw::TextLayout& layout) const {
    const std::u16string& text = layout.attributedString().utf16();
    const auto& lines = layout.lines();
    // The last line is left out, as it ends with the text and not with a break.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        std::size_t end = lines[i].range.location + lines[i].range.length;
        if (end == 0 || end >= text.size()) continue;
        char16_t before = text[end - 1], after = text[end];
        // A break beside a space, after a hyphen or next to a character that breaks anywhere is an
        // ordinary one, not a broken word.
        if (isSpace(before) || isSpace(after) || before == u'-' || breaksAnywhere(before) || breaksAnywhere(after))
            continue;
        return true;
    }
    return false;
}

// The width really used, which exceeds the container's when layout() widened it for a long word.
double TextArea::wrapWidth() const {
    const draw::TextLayout& l = layout();
    return l.wraps() ? l.width() : draw::TextLayout::UnboundedWidth;
}

namespace {

// Where the outline crosses the horizontal line at y: the crossing x's with
// the direction of each crossing edge, sorted by x. The crossings are those
// of the outline flattened within its flatness (BezierPath::flattened), but
// only the curves that reach across the line are flattened: a curve whose
// control points, and the point before it, all lie on one side of the line
// flattens to points on that side (each is a mean of its control points),
// which cross nothing.
std::vector<std::pair<double, int>> crossingsAt(const draw::BezierPath& path, double y) {
    std::vector<std::pair<double, int>> out;
    auto edge = [&](draw::Point a, draw::Point b) {
        if ((a.y <= y && b.y > y) || (b.y <= y && a.y > y))
            out.push_back({a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y), b.y > a.y ? 1 : -1});
    };
    // The flattened outline's elements as BezierPath makes them (a line
    // after a closed subpath starts a new one at that subpath's start), and
    // the edges between them.
    bool any = false, openPath = false;  // the flattened outline's state
    draw::Point subpathStart;
    draw::Point start, last;  // the edges' subpath start and last point
    bool open = false;
    auto moveTo = [&](draw::Point p) {
        subpathStart = p;
        any = openPath = true;
        if (open) edge(last, start);
        start = last = p;
        open = true;
    };
    auto ensureCurrentPoint = [&](draw::Point p) {
        if (!any) moveTo(p);
        else if (!openPath) moveTo(subpathStart);
    };
    auto lineTo = [&](draw::Point p) {
        ensureCurrentPoint(p);
        edge(last, p);
        last = p;
    };
    auto above = [&](const draw::Point& p) { return p.y > y; };
    draw::Point cur;
    for (const draw::PathElement& e : path.elements()) {
        switch (e.type) {
            case draw::PathElementType::MoveTo: moveTo(e.points[0]); break;
            case draw::PathElementType::LineTo: lineTo(e.points[0]); break;
            case draw::PathElementType::CurveTo: {
                if (any) {
                    ensureCurrentPoint(cur);
                    const bool side = above(last);
                    if (above(cur) == side && above(e.points[0]) == side && above(e.points[1]) == side &&
                        above(e.points[2]) == side) {
                        lineTo(e.points[2]);
                        break;
                    }
                }
                draw::BezierPath curve;
                curve.moveTo(cur);
                curve.curveTo(e.points[2], e.points[0], e.points[1]);
                const draw::BezierPath flat = curve.flattened(path.flatness());
                for (const draw::PathElement& f : flat.elements())
                    if (f.type == draw::PathElementType::LineTo) lineTo(f.points[0]);
                break;
            }
            case draw::PathElementType::ClosePath:
                if (!any || !openPath) break;
                openPath = false;
                edge(last, start);
                last = start;
                open = false;
                break;
        }
        cur = e.endPoint();
    }
    if (open) edge(last, start);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

namespace {

// Taken relative to the graphic's origin, a container gives the same rectangle wherever the
// graphic is moved.
draw::Rect relativeTo(const draw::Rect& r, const draw::Rect& bounds) {
    return {r.x() - bounds.x(), r.y() - bounds.y(), r.width(), r.height()};
}

// Equal but for rounding: a container moved with its graphic and taken
// back to the graphic's origin may differ in the last bits.
bool nearlyEqual(double a, double b, double magnitude) {
    // The allowance grows with the coordinates the difference was taken from: 1e-9 near the
    // origin, 0.001 at a magnitude of 1000000.
    return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(magnitude), std::fabs(a), std::fabs(b)});
}

}  // namespace

bool TextArea::roomIsFor(const draw::Rect& c) const {
    if (roomChangeCount_ != graphic_->drawingChangeCount() && !graphic_->onlyTranslatedSince(roomChangeCount_))
        return false;
    const draw::Rect& b = graphic_->bounds();
    draw::Rect r = relativeTo(c, b);
    double m = std::max(std::fabs(b.x()), std::fabs(b.y()));
    return nearlyEqual(r.x(), roomContainer_.x(), m) && nearlyEqual(r.y(), roomContainer_.y(), m) &&
           r.width() == roomContainer_.width() && r.height() == roomContainer_.height();
}

bool TextArea::graphicOnlyTranslatedSince(unsigned long changeCount) const {
    return graphic_ && graphic_->onlyTranslatedSince(changeCount);
}

double TextArea::roomAcross(const draw::Rect& c) const {
    if (room_ >= 0 && roomIsFor(c)) return room_;
    const TextPositionStyle* style = graphic_->textPositionStyle().get();
    double pad = style ? style->padding() : 0;
    draw::Rect b = graphic_->bounds();
    double center = c.x() + c.width() / 2;
    double left = b.x(), right = b.maxX();
    if (!style || style->textFlow() == TextPositionStyle::FlowClip) {
        // Drawn clipped to the shape: the shape's extent along the text's
        // middle line, the inside stretch of that line around the centre.
        draw::BezierPath path = graphic_->untransformedPath();
        double y = std::clamp(c.y() + c.height() / 2, b.y(), b.maxY());
        left = right = center;
        const bool evenOdd = path.windingRule() == draw::WindingRule::EvenOdd;
        int winding = 0;
        double from = -std::numeric_limits<double>::infinity();
        for (const auto& [x, direction] : crossingsAt(path, y)) {
            bool wasInside = evenOdd ? (winding & 1) != 0 : winding != 0;
            winding += direction;
            bool inside = evenOdd ? (winding & 1) != 0 : winding != 0;
            if (!wasInside && inside) from = x;
            if (wasInside && !inside) {
                if (from <= center && center <= x) {
                    left = std::max(from, b.x());
                    right = std::min(x, b.maxX());
                    break;
                }
            }
        }
    }
    room_ = std::max(0.0, 2 * (std::min(center - left, right - center) - pad));
    roomChangeCount_ = graphic_->drawingChangeCount();
    roomContainer_ = relativeTo(c, b);
    return room_;
}

namespace {

// The canvas's index placed the graphic without this text's lines (it lays
// no text out): now it can take them in.
thread_local bool indexHearsOfLayouts = true;

void tellIndexOfLayout(SolidGraphic* g) {
    if (!g || !g->owner() || !indexHearsOfLayouts) return;
    if (ZDModel* m = g->owner()->ownerModel()) m->spatialIndex().textLaidOut(*g->greatestAncestor());
}

// A text without a layout: the layouts its canvas waits to share are
// shared first (one may be this text's), unless the canvas's index is
// placing a graphic on this thread now (it would not hear of them).
void takeWaitingShare(const SolidGraphic* g) {
    if (!g || !textlayouts::anyWaitToBeShared() || !g->owner() || textlayouts::indexPlacesOnThisThread()) return;
    if (const ZDModel* m = g->owner()->ownerModel()) textlayouts::shareWaiting(*m);
}

}  // namespace

const draw::TextLayout& TextArea::layout() const {
    if (graphic_) graphic_->assertOnDocumentThread();
    draw::Rect c = textContainerRect();
    double base = baseWrapWidth(c);
    if (!layout_) takeWaitingShare(graphic_);
    bool current = layout_ && layoutWidth_ == base;
    // A layout that broke a word depends on the room the graphic has too.
    if (current && layoutBrokeWord_)
        current = roomIsFor(c);
    if (current) return *layout_;
    if (!layout_ && offered_ && takeOffered(c, base)) return *layout_;
    offered_.reset();
    if (!resolved_ && !session_ && holdsTags()) refreshTags();
    const draw::AttributedString& text = displayedContents();
    layoutText_.reset();
    layoutWidth_ = base;
    layoutBrokeWord_ = false;
    if (graphic_ && std::isfinite(base) && mayHoldWordWiderThan(text, base)) {
        // Words are measured unbroken first: laying out text whose words
        // break costs about twice as much as laying it out where they fit.
        const double word = widestWordBeyond(text, base);
        double width = base;
        if (word > base) {
            longestWord_ = word;  // the widest: no word left out is wider than base
            layoutBrokeWord_ = true;
            width = widthForWord(base, word, roomAcross(c) / textScaleOf(graphic_));
        }
        layout_ = std::make_shared<draw::TextLayout>(draw::TextLayout::borrowing(text, width));
        tellIndexOfLayout(graphic_);
        return *layout_;
    }
    settleLayout(c, base, std::make_shared<draw::TextLayout>(draw::TextLayout::borrowing(text, base)));
    return *layout_;
}

void TextArea::settleLayout(const draw::Rect& c, double base, std::shared_ptr<draw::TextLayout> layout) const {
    layout_ = std::move(layout);
    if (graphic_ && std::isfinite(base) && breaksInsideWord(*layout_)) {
        layoutBrokeWord_ = true;
        double room = roomAcross(c) / textScaleOf(graphic_);
        double word = longestWordWidth(*layout_, false);
        double widened = std::min(std::ceil(word), room);
        if (widened > base) layout_->setWidth(widened);
    }
    tellIndexOfLayout(graphic_);
}

namespace {
std::atomic<bool> sharesTexts{true};
}  // namespace

void TextArea::setSharesTexts(bool on) { sharesTexts.store(on, std::memory_order_relaxed); }

std::shared_ptr<const TextArea::SharedText> TextArea::sharedText() const {
    if (!sharesTexts.load(std::memory_order_relaxed) || !layout_ || session_ || holdsTags()) return nullptr;
    const draw::Rect c = textContainerRect();
    if (layoutWidth_ != baseWrapWidth(c) || (layoutBrokeWord_ && (longestWord_ < 0 || !roomIsFor(c)))) return nullptr;
    auto laidOut = layout_->laidOutText();
    if (!laidOut) return nullptr;
    auto shared = std::make_shared<SharedText>();
    shared->laidOut = std::move(laidOut);
    shared->base = layoutWidth_;
    shared->brokeWord = layoutBrokeWord_;
    shared->longestWord = longestWord_;
    return shared;
}

void TextArea::offerSharedText(std::shared_ptr<const SharedText> shared) {
    offered_ = layout_ || !shared || !shared->laidOut ? nullptr : std::move(shared);
}

bool TextArea::takeOffered(const draw::Rect& c, double base) const {
    const std::shared_ptr<const SharedText> o = std::move(offered_);
    if (!graphic_ || session_ || holdsTags() || o->base != base) return false;
    const draw::LaidOutText& laidOut = *o->laidOut;
    if (o->brokeWord) {
        // Widened for its widest word within the room the graphic gave it,
        // which this graphic must give it too.
        if (o->longestWord < 0 || !std::isfinite(base)) return false;
        const double room = roomAcross(c) / textScaleOf(graphic_);
        if (std::max(base, std::min(std::ceil(o->longestWord), room)) != laidOut.width()) return false;
    } else if (laidOut.width() != base) {
        return false;
    }
    const draw::AttributedString& text = displayedContents();
    if (!(laidOut.text() == text)) return false;
    layout_ = std::make_shared<draw::TextLayout>(draw::TextLayout::borrowing(text, o->laidOut));
    layoutText_.reset();
    layoutWidth_ = base;
    layoutBrokeWord_ = o->brokeWord;
    longestWord_ = o->longestWord;
    tellIndexOfLayout(graphic_);
    return true;
}

TextArea::LayoutRequest TextArea::layoutRequest() const {
    if (graphic_) graphic_->assertOnDocumentThread();
    if (!layout_) takeWaitingShare(graphic_);
    if (layout_ || session_ || contents_.empty() || holdsTags()) return {};
    const draw::Rect c = textContainerRect();
    LayoutRequest request;
    request.width = baseWrapWidth(c);
    if (graphic_ && std::isfinite(request.width) && mayHoldWordWiderThan(contents_, request.width))
        request.room = roomAcross(c) / textScaleOf(graphic_);
    request.text = std::make_shared<const draw::AttributedString>(contents_);
    return request;
}

bool TextArea::wouldAskFor(const LayoutRequest& request) const {
    if (graphic_) graphic_->assertOnDocumentThread();
    if (!request.text || layout_ || session_ || contents_.empty() || holdsTags()) return false;
    const draw::Rect c = textContainerRect();
    const double width = baseWrapWidth(c);
    if (width != request.width) return false;
    const double room = graphic_ && std::isfinite(width) && mayHoldWordWiderThan(contents_, width)
                            ? roomAcross(c) / textScaleOf(graphic_)
                            : -1;
    return room == request.room && *request.text == contents_;
}

TextArea::LaidOut TextArea::layOut(const LayoutRequest& request) {
    LaidOut out;
    double width = request.width;
    if (request.room >= 0) {
        out.widestWord = widestWordBeyond(*request.text, request.width);
        width = widthForWord(request.width, out.widestWord, request.room);
    }
    out.layout = std::make_shared<draw::TextLayout>(request.text, width);
    (void)out.layout->lines();
    return out;
}

bool TextArea::takeLayoutMadeFor(const LayoutRequest& request, LaidOut laidOut) {
    if (graphic_) graphic_->assertOnDocumentThread();
    std::shared_ptr<draw::TextLayout>& made = laidOut.layout;
    if (!made || !request.text || layout_ || session_ || contents_.empty() || holdsTags()) return false;
    const draw::Rect c = textContainerRect();
    const double base = baseWrapWidth(c);
    // The same text and width decide alike (whether a word may not fit, how
    // wide the widest is); the room the graphic has must be the same too.
    if (base != request.width || !(made->attributedString() == contents_)) return false;
    const bool wide = request.room >= 0;
    const bool broke = wide && laidOut.widestWord > base;
    if (broke && made->width() != widthForWord(base, laidOut.widestWord, roomAcross(c) / textScaleOf(graphic_)))
        return false;
    made->rebindEqualText(contents_);
    layoutText_.reset();
    layoutWidth_ = base;
    layoutBrokeWord_ = broke;
    if (!wide) {
        settleLayout(c, base, std::move(made));
        return true;
    }
    if (broke) longestWord_ = laidOut.widestWord;
    layout_ = std::move(made);
    tellIndexOfLayout(graphic_);
    return true;
}

namespace {

// Whether the text of a finds the room across its graphic that the text of
// b finds: the room follows from the outline in the bounds and the text
// position's padding and flow, alike for two shapes of one outline in the
// same bounds (a copy not yet moved from its original).
bool sameRoomAcross(const SolidGraphic& a, const SolidGraphic& b) {
    const auto* sa = dynamic_cast<const ShapedGraphic*>(&a);
    const auto* sb = dynamic_cast<const ShapedGraphic*>(&b);
    if (!sa || !sb || std::string_view(a.className()) != "ShapedGraphic" ||
        std::string_view(b.className()) != "ShapedGraphic" || sa->shape() != sb->shape() || !(a.bounds() == b.bounds()))
        return false;
    const TextPositionStyle* pa = a.textPositionStyle().get();
    const TextPositionStyle* pb = b.textPositionStyle().get();
    auto clips = [](const TextPositionStyle* p) { return !p || p->textFlow() == TextPositionStyle::FlowClip; };
    return (pa ? pa->padding() : 0.0) == (pb ? pb->padding() : 0.0) && clips(pa) == clips(pb);
}

}  // namespace

bool TextArea::fitsLayoutOf(const TextArea& other, const draw::AttributedString& text, double base) const {
    // Tagged text is laid out with the values its tags had.
    if (&other == this || !other.layout_ || session_ || other.session_) return false;
    if (holdsTags() || other.holdsTags()) return false;
    if (other.layoutWidth_ != base) return false;
    if (!(other.layout_->attributedString() == text)) return false;
    // Whether a word breaks follows from the text and the width alone; a
    // layout widened for its longest word took the room its graphic had,
    // which this graphic must give it too.
    if (other.layoutBrokeWord_) {
        if (!graphic_ || other.longestWord_ < 0 || !std::isfinite(base)) return false;
        const draw::Rect c = textContainerRect();
        if (!(room_ >= 0 && roomIsFor(c)) && other.room_ >= 0 && other.graphic_ &&
            sameRoomAcross(*graphic_, *other.graphic_) && other.roomIsFor(other.textContainerRect())) {
            // Found for the other graphic as it is: this one's, where the
            // containers lie alike against the bounds (else found afresh).
            room_ = other.room_;
            roomChangeCount_ = graphic_->drawingChangeCount();
            roomContainer_ = other.roomContainer_;
        }
        const double room = roomAcross(c) / textScaleOf(graphic_);
        if (std::max(base, std::min(std::ceil(other.longestWord_), room)) != other.layout_->width()) return false;
    }
    return true;
}

bool TextArea::takeLayoutFrom(TextArea& other) {
    const double base = baseWrapWidth(textContainerRect());
    const draw::AttributedString& text = displayedContents();
    if (!fitsLayoutOf(other, text, base)) return false;
    layout_ = std::move(other.layout_);
    offered_.reset();
    ink_ = std::move(other.ink_);
    // A layout other shares keeps the text it was given; one of its own
    // reads this area's text from now on.
    layoutText_ = std::move(other.layoutText_);
    if (!layoutText_) layout_->rebindEqualText(text);
    layoutWidth_ = base;
    layoutBrokeWord_ = other.layoutBrokeWord_;
    longestWord_ = other.longestWord_;
    other.forgetLayout();
    tellIndexOfLayout(graphic_);
    return true;
}

void TextArea::prefetchForSharing(int step) const {
    if (step == 0) {
        fnd::prefetch(this, 1);
        fnd::prefetch(&layout_, 1);
    } else if (step == 1) {
        fnd::prefetch(contents_.utf16().data(), 1);
        fnd::prefetch(layout_.get(), 1);
    } else if (layout_) {
        layout_->prefetchText(step - 2);
    }
}

bool TextArea::shareLayoutOf(TextArea& other) {
    if (graphic_) graphic_->assertOnDocumentThread();
    const double base = baseWrapWidth(textContainerRect());
    if (!fitsLayoutOf(other, displayedContents(), base)) return false;
    // The shared layout reads a text of its own, which neither area's
    // later edits change.
    if (!other.layoutText_) {
        other.layoutText_ = std::make_shared<const draw::AttributedString>(other.layout_->attributedString());
        other.layout_->rebindEqualText(*other.layoutText_);
    }
    layout_ = other.layout_;
    offered_.reset();
    layoutText_ = other.layoutText_;
    ink_ = other.ink_;
    layoutWidth_ = base;
    layoutBrokeWord_ = other.layoutBrokeWord_;
    longestWord_ = other.longestWord_;
    tellIndexOfLayout(graphic_);
    return true;
}

namespace textlayouts {

void shareWithCopies(const std::vector<std::shared_ptr<Graphic>>& copies,
                     const std::vector<std::shared_ptr<Graphic>>& originals, bool tellIndex) {
    if (copies.size() != originals.size()) return;
    struct Telling {
        bool was = indexHearsOfLayouts;
        explicit Telling(bool on) { indexHearsOfLayouts = on; }
        ~Telling() { indexHearsOfLayouts = was; }
    } telling(tellIndex);
    // The texts paired first; the originals' layouts, reached through a
    // chain of objects out of the caches for thousands of them, are then
    // asked for a few pairs ahead, a link of the chain a step.
    std::vector<std::pair<TextArea*, TextArea*>> pairs;  // the copy's, its original's
    std::vector<TextArea*> from, to;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        if (!copies[i] || !originals[i]) continue;
        from.clear();
        to.clear();
        originals[i]->addEditableText(from);
        copies[i]->addEditableText(to);
        if (from.size() != to.size()) continue;
        for (std::size_t k = 0; k < to.size(); ++k)
            if (from[k] && to[k]) pairs.emplace_back(to[k], from[k]);
    }
    constexpr std::size_t kSteps = 5, kApart = 2;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        for (std::size_t step = 0; step < kSteps; ++step) {
            const std::size_t ahead = i + (kSteps - step) * kApart;
            if (ahead >= pairs.size()) continue;
            pairs[ahead].second->prefetchForSharing(static_cast<int>(step));
            if (step < 2) pairs[ahead].first->prefetchForSharing(static_cast<int>(step));
        }
        auto [copy, original] = pairs[i];
        if (original->hasLayout() && !copy->hasLayout()) copy->shareLayoutOf(*original);
    }
}

namespace {

struct Waiting {
    const ZDModel* canvas;
    std::vector<std::shared_ptr<Graphic>> copies, originals;
};
// Few canvases at a time: most often none, or the one just duplicated on.
std::mutex waitingLock;
std::vector<Waiting> waiting;
std::atomic<int> waitingCount{0};

std::optional<Waiting> takeWaiting(const ZDModel& canvas) {
    std::lock_guard<std::mutex> hold(waitingLock);
    for (auto it = waiting.begin(); it != waiting.end(); ++it)
        if (it->canvas == &canvas) {
            Waiting w = std::move(*it);
            waiting.erase(it);
            waitingCount.store(static_cast<int>(waiting.size()), std::memory_order_relaxed);
            return w;
        }
    return std::nullopt;
}

}  // namespace

void shareLater(const ZDModel& canvas, std::vector<std::shared_ptr<Graphic>> copies,
                std::vector<std::shared_ptr<Graphic>> originals) {
    shareWaiting(canvas);
    if (copies.empty() || copies.size() != originals.size()) return;
    std::lock_guard<std::mutex> hold(waitingLock);
    waiting.push_back({&canvas, std::move(copies), std::move(originals)});
    waitingCount.store(static_cast<int>(waiting.size()), std::memory_order_relaxed);
}

namespace {
std::atomic<bool> sharesLaterFlag{true};
}  // namespace

void setSharesLater(bool on) { sharesLaterFlag.store(on, std::memory_order_relaxed); }
bool sharesLater() { return sharesLaterFlag.load(std::memory_order_relaxed); }

bool anyWaitToBeShared() { return waitingCount.load(std::memory_order_relaxed) > 0; }

bool waitToBeShared(const ZDModel& canvas) {
    if (!anyWaitToBeShared()) return false;
    std::lock_guard<std::mutex> hold(waitingLock);
    for (const Waiting& w : waiting)
        if (w.canvas == &canvas) return true;
    return false;
}

void shareWaiting(const ZDModel& canvas) {
    if (!anyWaitToBeShared()) return;
    // Taken off first: what the sharing asks of the copies finds none waiting.
    std::optional<Waiting> w = takeWaiting(canvas);
    if (!w) return;
    // Copies the index still waits to add it places from their originals
    // once their texts are laid out: it need not hear of each text.
    const bool tellIndex = !canvas.spatialIndex().hasWaitingGraphics();
    shareWithCopies(w->copies, w->originals, tellIndex);
}

void forget(const ZDModel& canvas) {
    if (!anyWaitToBeShared()) return;
    std::optional<Waiting> w = takeWaiting(canvas);
}

}  // namespace textlayouts

void TextArea::invalidateLayout() { forgetLayout(); }

void TextArea::forgetLayout() const {
    layout_.reset();
    layoutText_.reset();
    ink_.reset();
    layoutWidth_ = -1;
    longestWord_ = -1;
    room_ = -1;
}

// In layout units, before the text scale.
draw::Size TextArea::sizeToFit() const { return layout().usedSize(); }

// The top-left of the laid-out text block and the scale it is drawn at.
static draw::Point textOrigin(const TextArea& t, const SolidGraphic* g, double& scale) {
    draw::Rect c = t.textContainerRect();
    scale = textScaleOf(g);
    draw::Size used = t.layout().usedSize();
    // For a container at y 10 with height 100 and a block of 20 at scale 2, h is 40: the middle
    // placement starts at 40, the bottom one at 70. A block taller than the container overflows
    // equally at both ends in the middle placement.
    double h = used.height * scale;
    int placement = g && g->textPositionStyle() ? g->textPositionStyle()->textPlacement() : TextPositionStyle::PlacementMiddle;
    double y = c.y();
    if (placement == TextPositionStyle::PlacementMiddle) y = c.y() + (c.height() - h) / 2;
    else if (placement == TextPositionStyle::PlacementBottom) y = c.maxY() - h;
    double x = c.x();
    // Unwrapped text is centred on the container by its own alignment box;
    // wrapped text widened for a long word by the width it was laid out at.
    if (!t.layout().wraps()) x = c.x() + (c.width() - used.width * scale) / 2;
    else if (t.layout().width() * scale > c.width()) x = c.x() + (c.width() - t.layout().width() * scale) / 2;
    return {x, y};
}

// The box of the text in the graphic's coordinates, with neither the text's own rotation nor the
// graphic's applied.
draw::Rect TextArea::usedTextRect() const {
    if (contents_.empty()) return {};
    double scale = 1;
    draw::Point o = textOrigin(*this, graphic_, scale);
    draw::Rect u = layout().usedRect();
    return {o.x + u.x() * scale, o.y + u.y() * scale, u.width() * scale, u.height() * scale};
}

// Turns about the graphic's centre and leaves flips out, so text placed with it is not mirrored.
draw::AffineTransform textTransformOfGraphic(const Graphic& g) {
    const draw::Point c = g.center();
    draw::AffineTransform t = draw::AffineTransform::translation(c.x, c.y);
    if (g.rotation() != 0) t.rotateDegrees(g.rotation());
    t.translate(-c.x, -c.y);
    return t;
}

// Mirrors about the centre: with the centre at x 50, a horizontal flip takes x 30 to 70. An
// unflipped graphic gets the identity.
draw::AffineTransform flipTransformOfGraphic(const Graphic& g) {
    if (!g.flippedHorizontally() && !g.flippedVertically()) return {};
    const draw::Point c = g.center();
    draw::AffineTransform t = draw::AffineTransform::translation(c.x, c.y);
    t.scale(g.flippedHorizontally() ? -1 : 1, g.flippedVertically() ? -1 : 1);
    t.translate(-c.x, -c.y);
    return t;
}

// Takes layout coordinates to the canvas. The steps apply in the order appended: text rotation,
// scale, move to the origin, rotation of the graphic. Without rotations, scale 2 and origin (10,
// 20) take (5, 5) to (20, 30). Carets, selections and hit tests rely on this matching what draw()
// does.
draw::AffineTransform TextArea::textTransform() const {
    double scale = 1;
    draw::Point o = textOrigin(*this, graphic_, scale);
    draw::AffineTransform m;
    double rotation = graphic_ && graphic_->textPositionStyle() ? graphic_->effectiveTextRotation() : 0;
    if (rotation != 0) {
        // As drawn: turned about the middle of the text block.
        draw::Size s = layout().usedSize();
        m = draw::AffineTransform::translation(-s.width / 2, -s.height / 2);
        m.append(draw::AffineTransform::rotationDegrees(rotation));
        m.append(draw::AffineTransform::translation(s.width / 2, s.height / 2));
    }
    m.append(draw::AffineTransform::scaling(scale, scale));
    m.append(draw::AffineTransform::translation(o.x, o.y));
    if (graphic_) m.append(textTransformOfGraphic(*graphic_));
    return m;
}

// Maps the corners one by one, because a rectangle under rotation is no longer one with level
// sides.
static void appendMappedRect(draw::BezierPath& path, const draw::Rect& r, const draw::AffineTransform& m) {
    path.moveTo(m.transformPoint({r.minX(), r.minY()}));
    path.lineTo(m.transformPoint({r.maxX(), r.minY()}));
    path.lineTo(m.transformPoint({r.maxX(), r.maxY()}));
    path.lineTo(m.transformPoint({r.minX(), r.maxY()}));
    path.closePath();
}

draw::BezierPath TextArea::caretPath(std::size_t index) const {
    draw::BezierPath path;
    // An index past the end gives the caret at the end. The limit is the length of the text laid
    // out, which differs from that of contents_ once tags are resolved.
    draw::Rect caret = layout().caretRect(std::min(index, layout().attributedString().length()));
    appendMappedRect(path, caret, textTransform());
    return path;
}

draw::BezierPath TextArea::selectionPath(draw::Range range) const {
    draw::BezierPath path;
    const draw::AffineTransform m = textTransform();
    for (const draw::Rect& r : layout().selectionRects(range)) appendMappedRect(path, r, m);
    return path;
}

draw::Rect TextArea::caretBounds(std::size_t index) const { return caretPath(index).bounds(); }

std::size_t TextArea::characterIndexForPoint(draw::Point canvasPoint) const {
    auto inverse = textTransform().inverted();
    // A transform that cannot be inverted gives no position in the text, so the start is answered.
    if (!inverse) return 0;
    return layout().characterIndexForPoint(inverse->transformPoint(canvasPoint));
}

// The loose test: anywhere in the text's box or within 2 points of it, gaps between words
// included. It applies no rotation to the point, unlike textReallyHitAtPoint.
bool TextArea::textHitAtPoint(draw::Point p) const {
    if (contents_.empty()) return false;
    return draw::pointInRect(p, draw::insetRect(usedTextRect(), -2, -2));
}

namespace {

// Characters that lay out as empty room rather than glyphs.
bool isBlank(char16_t c) {
    // Wider than isSpace: control characters and the no-break spaces count too, since a click on
    // them touches no glyph.
    return c <= 0x20 || c == 0x7F || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

}  // namespace

// The strict test: the point is taken back into the layout and must fall on the box of a character
// that is not blank.
bool TextArea::textReallyHitAtPoint(draw::Point canvasPoint) const {
    if (contents_.empty()) return false;
    auto inverse = textTransform().inverted();
    if (!inverse) return false;
    const draw::Point q = inverse->transformPoint(canvasPoint);
    if (!std::isfinite(q.x) || !std::isfinite(q.y)) return false;
    const draw::TextLayout& l = layout();
    const draw::AttributedString& text = l.attributedString();
    for (const draw::LineFragment& line : l.lines()) {
        if (q.y < line.baseline - line.ascent || q.y > line.baseline + line.descent) continue;
        if (q.x < line.usedRect.minX() || q.x > line.usedRect.maxX()) continue;
        // The caret nearest the point lies before or after the character under it.
        const std::size_t caret = l.characterIndexForPoint({q.x, line.baseline});
        // Tries the characters on both sides of the caret, so caret 4 checks 4 and 3. At caret 0
        // the subtraction wraps to a huge index, which the length test below rejects.
        for (std::size_t i : {caret, caret - 1}) {
            if (i >= text.length() || !line.range.contains(i)) continue;
            std::size_t at = i, n = 1;
            const char16_t c = text.characterAtIndex(i);
            // A character beyond U+FFFF takes two units. Stepping back to the first and measuring
            // both gives the box of the whole glyph; the step never leaves the line.
            if (c >= 0xDC00 && c <= 0xDFFF && at > line.range.location) --at;  // the pair's second half
            if (const char16_t h = text.characterAtIndex(at); h >= 0xD800 && h <= 0xDBFF) n = 2;
            if (isBlank(text.characterAtIndex(at))) continue;
            const draw::Rect box = l.boundingRectForRange({at, n});
            if (q.x >= box.minX() && q.x <= box.maxX()) return true;
        }
    }
    return false;
}

namespace {

// Glyphs under a device pixel high leave a faint smear along their line:
// on average this share of the band from the baseline up to InkHeight of
// the line's height, over the line's advance (measured against cairo's own
// glyph drawing at such sizes: a canvas of short labels comes out as dark
// on the whole, its texture smoother).
constexpr double InkHeight = 0.75;
constexpr double InkCoverage = 0.26;
constexpr double BoldInkCoverage = 0.26 * 1.4;

// Smaller glyphs leave less than their share: the ink of a line whose em is
// that many device pixels, against one of half a pixel.
double inkAtEm(double em) {
    static constexpr std::pair<double, double> measured[] = {{0, 0},      {0.18, 0.32}, {0.24, 0.44}, {0.30, 0.67},
                                                             {0.36, 0.89}, {0.54, 1.0}, {0.72, 1.02}, {0.96, 1.08}};
    if (!(em > 0)) return 0;
    for (std::size_t i = 1; i < std::size(measured); ++i)
        if (em <= measured[i].first) {
            const auto [e0, k0] = measured[i - 1];
            const auto [e1, k1] = measured[i];
            return k0 + (k1 - k0) * (em - e0) / (e1 - e0);
        }
    return measured[std::size(measured) - 1].second;
}

// The ink of a text whose lines are all under a device pixel high at that
// device scale, a bar a line in its one colour (bars, ink; bars empty when
// it leaves none); false for any other text: taller lines, several colours,
// patterns, or runs that draw more than their glyphs (backgrounds,
// underlines, strike-throughs, outlines, shadows).
bool inkOfLayout(const draw::TextLayout& layout, double deviceScale, draw::BezierPath& bars, draw::Color& ink) {
    const draw::AttributedString& text = layout.attributedString();
    std::optional<draw::Color> colour;
    std::optional<bool> bold;
    double em = 0;
    for (const auto& run : text.runs()) {
        const draw::TextAttributes& a = run.attributes;
        if (a.backgroundColor || a.underlineStyle || a.strikethroughStyle || (a.strokeWidth && *a.strokeWidth != 0) ||
            a.shadow)
            return false;
        const draw::Color c = a.foregroundColorOrDefault();
        if (c.isPattern() || (colour && !(*colour == c))) return false;
        colour = c;
        const draw::Font font = a.font ? *a.font : a.fontOrDefault();
        em = std::max(em, font.pointSize() * deviceScale);
        const bool b = font.isBold();
        if (bold && *bold != b) return false;
        bold = b;
    }
    if (!colour) {
        colour = draw::TextAttributes{}.foregroundColorOrDefault();
        em = draw::TextAttributes{}.fontOrDefault().pointSize() * deviceScale;
    }
    const auto& lines = layout.lines();
    for (const draw::LineFragment& line : lines)
        if (!((line.ascent + line.descent) * deviceScale < 1)) return false;
    double r = 0, g = 0, b = 0, alpha = 1;
    colour->getRGBA(r, g, b, alpha);
    ink = colour->withAlpha(alpha * (bold.value_or(false) ? BoldInkCoverage : InkCoverage) * inkAtEm(em));
    // One fill for all the lines, which lie one under the other.
    const std::u16string& chars = text.utf16();
    for (const draw::LineFragment& line : lines) {
        if (!(line.usedRect.width() > 0)) continue;
        // A line of blanks leaves no ink (a wrapped line's used part ends
        // before its blanks).
        const std::size_t from = line.range.location, to = std::min(from + line.range.length, chars.size());
        if (std::all_of(chars.begin() + std::ptrdiff_t(from), chars.begin() + std::ptrdiff_t(to), isBlank)) continue;
        const double h = (line.ascent + line.descent) * InkHeight;
        bars.appendRect({line.usedRect.minX(), line.baseline - h, line.usedRect.width(), h});
    }
    return true;
}

}  // namespace

bool TextArea::estimatedInk(double deviceScale, draw::Rect& bar, draw::Color& colour) const {
    bar = {};
    if (contents_.empty()) return true;
    if (!(deviceScale > 0) || holdsTags()) return false;
    if (graphic_ && graphic_->textPositionStyle() && graphic_->effectiveTextRotation() != 0) return false;
    const draw::AttributedString& text = contents_;
    std::optional<draw::Color> c;
    std::optional<bool> bold;
    double size = 0;
    for (const auto& run : text.runs()) {
        const draw::TextAttributes& a = run.attributes;
        if (a.backgroundColor || a.underlineStyle || a.strikethroughStyle || (a.strokeWidth && *a.strokeWidth != 0) ||
            a.shadow)
            return false;
        const draw::Color fg = a.foregroundColorOrDefault();
        if (fg.isPattern() || (c && !(*c == fg))) return false;
        c = fg;
        const draw::Font font = a.font ? *a.font : a.fontOrDefault();
        size = std::max(size, font.pointSize());
        const bool b = font.isBold();
        if (bold && *bold != b) return false;
        bold = b;
    }
    if (!c) {
        c = draw::TextAttributes{}.foregroundColorOrDefault();
        size = draw::TextAttributes{}.fontOrDefault().pointSize();
    }
    const double scale = textScaleOf(graphic_);
    const double em = size * scale * deviceScale;
    // A line is about 1.2 em high.
    if (!(em * 1.2 < 1)) return false;
    double r = 0, g = 0, b = 0, alpha = 1;
    c->getRGBA(r, g, b, alpha);
    colour = c->withAlpha(alpha * (bold.value_or(false) ? BoldInkCoverage : InkCoverage) * inkAtEm(em));
    const std::u16string& chars = text.utf16();
    if (std::all_of(chars.begin(), chars.end(), isBlank)) return true;
    // Never read from a layout the text may hold: which texts hold one
    // follows what the window has shown and laid out, so the same canvas
    // would leave other ink after a scroll, an open or an edit. Words of
    // about half an em a character, wrapped at the container's width, lines
    // of 1.2 em centred on the container.
    const draw::Rect container = textContainerRect();
    const double advance = 0.5 * size * scale, lineHeight = 1.2 * size * scale;
    const double room = container.width() > 0 ? container.width() : std::numeric_limits<double>::infinity();
    double widest = 0, line = 0;
    int lines = 0;
    std::size_t k = 0;
    while (k < chars.size()) {
        if (chars[k] == u'\n' || chars[k] == 0x2028 || chars[k] == 0x2029) {
            widest = std::max(widest, line);
            line = 0;
            ++lines;
            ++k;
            continue;
        }
        if (isBlank(chars[k])) {
            ++k;
            continue;
        }
        std::size_t end = k;
        while (end < chars.size() && !isBlank(chars[end])) ++end;
        const double word = advance * double(end - k);
        if (line > 0 && line + advance + word > room) {
            widest = std::max(widest, line);
            line = word;
            ++lines;
        } else {
            line += (line > 0 ? advance : 0) + word;
        }
        k = end;
    }
    widest = std::max(widest, line);
    ++lines;
    const double height = lines * lineHeight;
    int placement = graphic_ && graphic_->textPositionStyle() ? graphic_->textPositionStyle()->textPlacement()
                                                              : TextPositionStyle::PlacementMiddle;
    double y = container.y();
    if (placement == TextPositionStyle::PlacementMiddle) y = container.y() + (container.height() - height) / 2;
    else if (placement == TextPositionStyle::PlacementBottom) y = container.maxY() - height;
    const double h = lineHeight * InkHeight;
    // Each line's bar lies at its foot.
    bar = {container.x() + (container.width() - widest) / 2, y + lineHeight - h, widest, height - lineHeight + h};
    // The reckoning's words come out longer than laid out ones, and wrap
    // where those overflow: about 0.6 of its ink is what the layout leaves
    // (measured on short labels in small shapes).
    colour = colour.withAlpha(0.6 * colour.alpha() * (lines * h) / (height - lineHeight + h));
    return true;
}

struct TextArea::Ink {
    // The layout it is of (compared while it lives, never followed).
    std::weak_ptr<draw::TextLayout> layout;
    double deviceScale = 0;
    bool asInk = false;
    draw::BezierPath bars;
    draw::Color colour;
};

bool TextArea::drawInk(draw::Context& context) const {
    const draw::TextLayout& l = layout();
    const double deviceScale = context.userToDeviceScale();
    if (!ink_ || ink_->deviceScale != deviceScale || ink_->layout.lock() != layout_) {
        auto made = std::make_shared<Ink>();
        made->layout = layout_;
        made->deviceScale = deviceScale;
        made->asInk = inkOfLayout(l, deviceScale, made->bars, made->colour);
        ink_ = std::move(made);
    }
    if (!ink_->asInk) return false;
    if (ink_->bars.isEmpty()) return true;
    // The layout's lines run down from its top, as drawTextLayout lays them.
    const bool flip = !context.isFlipped();
    if (flip) {
        context.saveGState();
        context.scale(1, -1);
    }
    context.fill(ink_->bars, ink_->colour);
    if (flip) context.restoreGState();
    return true;
}

void TextArea::draw(draw::Context& context, const ZDDrawingViewProperties& view) const {
    if (contents_.empty()) return;
    refreshTags();
    double scale = 1;
    draw::Point o = textOrigin(*this, graphic_, scale);
    context.saveGState();
    context.translate(o.x, o.y);
    if (scale != 1) context.scale(scale, scale);
    if (graphic_ && graphic_->textPositionStyle() && graphic_->effectiveTextRotation() != 0) {
        draw::Size s = layout().usedSize();
        context.translate(s.width / 2, s.height / 2);
        context.rotateDegrees(graphic_->effectiveTextRotation());
        context.translate(-s.width / 2, -s.height / 2);
    }
    if (!view.textsUnderAPixelAsInk || !drawInk(context)) context.drawTextLayout(layout(), {0, 0});
    context.restoreGState();
}

// ---- property lists ------------------------------------------------------------------------

#include "DravelShapes/StyleElements.h"

// Alignment and line break are stored as enum numbers, so reordering those enums would change what
// saved files mean. Zero values are left out, and paragraphFrom() reads a missing one as 0.
static fnd::Value paragraphPlist(const draw::ParagraphStyle& p) {
    fnd::Value v = fnd::dict({{"Alignment", static_cast<int>(p.alignment)}, {"LineBreak", static_cast<int>(p.lineBreakMode)}});
    auto put = [&](const char* k, double d) { if (d != 0) v.set(k, d); };
    put("LineSpacing", p.lineSpacing);
    put("LineHeightMultiple", p.lineHeightMultiple);
    put("MinimumLineHeight", p.minimumLineHeight);
    put("MaximumLineHeight", p.maximumLineHeight);
    put("ParagraphSpacing", p.paragraphSpacing);
    put("ParagraphSpacingBefore", p.paragraphSpacingBefore);
    put("HeadIndent", p.headIndent);
    put("TailIndent", p.tailIndent);
    put("FirstLineHeadIndent", p.firstLineHeadIndent);
    put("HyphenationFactor", p.hyphenationFactor);
    return v;
}

// Accepts whatever a file holds: enum numbers out of range become natural alignment and word
// wrapping.
static draw::ParagraphStyle paragraphFrom(const fnd::Value& v) {
    draw::ParagraphStyle p;
    int al = v["Alignment"].intValue(4), lb = v["LineBreak"].intValue(0);
    p.alignment = al >= 0 && al <= 4 ? static_cast<draw::TextAlignment>(al) : draw::TextAlignment::Natural;
    p.lineBreakMode = lb >= 0 && lb <= 5 ? static_cast<draw::LineBreakMode>(lb) : draw::LineBreakMode::WordWrapping;
    // Non-finite numbers read as 0, which also keeps NaN away from the clamp of the hyphenation
    // factor.
    auto get = [&](const char* k) { double d = v[k].realValue(0); return std::isfinite(d) ? d : 0.0; };
    p.lineSpacing = get("LineSpacing");
    p.lineHeightMultiple = get("LineHeightMultiple");
    p.minimumLineHeight = get("MinimumLineHeight");
    p.maximumLineHeight = get("MaximumLineHeight");
    p.paragraphSpacing = get("ParagraphSpacing");
    p.paragraphSpacingBefore = get("ParagraphSpacingBefore");
    p.headIndent = get("HeadIndent");
    p.tailIndent = get("TailIndent");
    p.firstLineHeadIndent = get("FirstLineHeadIndent");
    p.hyphenationFactor = std::clamp(get("HyphenationFactor"), 0.0, 1.0);
    return p;
}

// ---- fonts looked up once while kept ---------------------------------------------------------------

struct TextArea::FontLookupsKept::Kept {
    // By the look-up and its arguments: a letter, the size's and the
    // weight's bits, the slant, then the name.
    std::unordered_map<std::string, std::optional<draw::Font>> fonts;
    static std::string key(char kind, std::string_view name, double size, int weight = 0, bool italic = false) {
        std::string k(1 + sizeof size + sizeof weight + 1, '\0');
        k[0] = kind;
        std::memcpy(k.data() + 1, &size, sizeof size);
        std::memcpy(k.data() + 1 + sizeof size, &weight, sizeof weight);
        k[1 + sizeof size + sizeof weight] = italic ? 1 : 0;
        k.append(name);
        return k;
    }
};

namespace {
thread_local TextArea::FontLookupsKept* fontLookupsKept = nullptr;
}

TextArea::FontLookupsKept::FontLookupsKept() : outer_(fontLookupsKept), kept_(std::make_unique<Kept>()) {
    fontLookupsKept = this;
}

TextArea::FontLookupsKept::~FontLookupsKept() { fontLookupsKept = outer_; }

template <class Look>
std::optional<draw::Font> TextArea::FontLookupsKept::lookUp(char kind, std::string_view name, double size, int weight,
                                                            bool italic, Look&& look) {
    if (!fontLookupsKept) return look();
    auto& fonts = fontLookupsKept->kept_->fonts;
    std::string key = Kept::key(kind, name, size, weight, italic);
    if (auto it = fonts.find(key); it != fonts.end()) return it->second;
    return fonts.emplace(std::move(key), look()).first->second;
}

std::optional<draw::Font> TextArea::FontLookupsKept::withName(std::string_view name, double pointSize) {
    return lookUp('n', name, pointSize, 0, false, [&] { return draw::Font::withName(name, pointSize); });
}

draw::Font TextArea::FontLookupsKept::withNameOrFallback(std::string_view name, double pointSize) {
    return *lookUp('f', name, pointSize, 0, false,
                       [&] { return std::optional<draw::Font>(draw::Font::withNameOrFallback(name, pointSize)); });
}

draw::Font TextArea::FontLookupsKept::withFamily(std::string_view family, double pointSize, int weight, bool italic) {
    return *lookUp('w', family, pointSize, weight, italic, [&] {
        return std::optional<draw::Font>(draw::Font::withFamily(family, pointSize, weight, italic));
    });
}

// A run's shadow. What is missing or not a number reads as no offset, no
// blur and a third of black.
static draw::TextShadow textShadowFrom(const fnd::Value& v) {
    draw::TextShadow s;
    s.color = colorFromPropertyList(v["Color"], draw::Color::blackColor().withAlpha(1.0 / 3.0));
    fnd::SizeValue offset;
    if (const fnd::Value& o = v["Offset"]; o.isString() && fnd::sizeFromString(o.stringValue(), offset) &&
                                            std::isfinite(offset.width) && std::isfinite(offset.height))
        s.offset = {offset.width, offset.height};
    const double blur = v["BlurRadius"].realValue(0);
    s.blurRadius = std::isfinite(blur) && blur > 0 ? blur : 0;
    return s;
}

fnd::Value TextArea::attributedStringPropertyList(const draw::AttributedString& text) {
    fnd::Array runs;
    for (const auto& run : text.runs()) {
        const auto& a = run.attributes;
        fnd::Value r = fnd::dict({{"Location", static_cast<long long>(run.range.location)},
                                  {"Length", static_cast<long long>(run.range.length)}});
        if (a.font) {
            const std::string name = a.font->postScriptName().empty() ? a.font->familyName() : a.font->postScriptName();
            r.set("Font", name);
            r.set("Size", a.font->pointSize());
            // A font not installed here keeps its family name for the next reader.
            if (!FontLookupsKept::withName(name, a.font->pointSize())) r.set("FontFamily", a.font->familyName());
        }
        if (a.foregroundColor) r.set("Color", colorPropertyList(*a.foregroundColor));
        if (a.backgroundColor) r.set("BackgroundColor", colorPropertyList(*a.backgroundColor));
        if (a.underlineStyle) r.set("Underline", static_cast<int>(*a.underlineStyle));
        if (a.underlineColor) r.set("UnderlineColor", colorPropertyList(*a.underlineColor));
        if (a.strikethroughStyle) r.set("Strikethrough", static_cast<int>(*a.strikethroughStyle));
        if (a.strikethroughColor) r.set("StrikethroughColor", colorPropertyList(*a.strikethroughColor));
        if (a.superscript) r.set("Superscript", *a.superscript);
        if (a.baselineOffset) r.set("BaselineOffset", *a.baselineOffset);
        if (a.kerning) r.set("Kerning", *a.kerning);
        if (a.strokeWidth) r.set("StrokeWidth", *a.strokeWidth);
        if (a.strokeColor) r.set("StrokeColor", colorPropertyList(*a.strokeColor));
        if (a.shadow)
            r.set("Shadow", fnd::dict({{"Color", colorPropertyList(a.shadow->color)},
                                       {"Offset", fnd::stringFromSize({a.shadow->offset.width, a.shadow->offset.height})},
                                       {"BlurRadius", a.shadow->blurRadius}}));
        if (a.link) r.set("Link", *a.link);
        if (a.textTag) r.set("TextTag", *a.textTag);
        if (a.paragraphStyle) r.set("Paragraph", paragraphPlist(*a.paragraphStyle));
        runs.push_back(std::move(r));
    }
    return fnd::dict({{"String", text.string()}, {"Runs", fnd::Value(std::move(runs))}});
}

// A run's attributes, from its list (its place aside).
static draw::TextAttributes runAttributesFrom(const fnd::Value& r) {
    draw::TextAttributes a;
    if (const fnd::Value* font = r.find("Font")) {
        double size = r["Size"].realValue(12);
        if (!std::isfinite(size) || size <= 0) size = 12;
        a.font = TextArea::FontLookupsKept::withNameOrFallback(font->stringValue("Helvetica"), size);
        if (const fnd::Value& family = r["FontFamily"]; family.isString() && !family.stringValue().empty() &&
                                                         a.font->familyName() != family.stringValue())
            a.font = TextArea::FontLookupsKept::withFamily(family.stringValue(), size, a.font->weight(), a.font->isItalic());
    }
    if (const fnd::Value* v = r.find("Color")) a.foregroundColor = colorFromPropertyList(*v);
    if (const fnd::Value* v = r.find("BackgroundColor")) a.backgroundColor = colorFromPropertyList(*v);
    if (const fnd::Value* v = r.find("Underline")) a.underlineStyle = static_cast<draw::UnderlineStyle>(v->intValue());
    if (const fnd::Value* v = r.find("UnderlineColor")) a.underlineColor = colorFromPropertyList(*v);
    if (const fnd::Value* v = r.find("Strikethrough")) a.strikethroughStyle = static_cast<draw::UnderlineStyle>(v->intValue());
    if (const fnd::Value* v = r.find("StrikethroughColor")) a.strikethroughColor = colorFromPropertyList(*v);
    if (const fnd::Value* v = r.find("Superscript")) a.superscript = v->intValue();
    if (const fnd::Value* v = r.find("BaselineOffset")) a.baselineOffset = v->realValue();
    if (const fnd::Value* v = r.find("Kerning")) a.kerning = v->realValue();
    if (const fnd::Value* v = r.find("StrokeWidth"); v && std::isfinite(v->realValue())) a.strokeWidth = v->realValue();
    if (const fnd::Value* v = r.find("StrokeColor")) a.strokeColor = colorFromPropertyList(*v);
    if (const fnd::Value* v = r.find("Shadow"); v && v->isDictionary()) a.shadow = textShadowFrom(*v);
    if (const fnd::Value* v = r.find("Link")) a.link = v->stringValue();
    if (const fnd::Value* v = r.find("TextTag")) a.textTag = v->stringValue();
    if (const fnd::Value* v = r.find("Paragraph")) a.paragraphStyle = paragraphFrom(*v);
    return a;
}

// ---- text runs read once ----------------------------------------------------

namespace {
constexpr std::size_t kMostRunsKept = 32;
thread_local TextRunsReadOnce::Kept* runsReadOnce = nullptr;

// Two runs' lists alike but for their places in their texts.
bool sameRunLists(const fnd::Value& a, const fnd::Value& b) {
    const fnd::Dictionary& x = a.dictionaryValue();
    const fnd::Dictionary& y = b.dictionaryValue();
    auto placeKey = [](const std::string& key) { return key == "Location" || key == "Length"; };
    auto i = x.begin(), j = y.begin();
    for (;;) {
        while (i != x.end() && placeKey(i->first)) ++i;
        while (j != y.end() && placeKey(j->first)) ++j;
        if (i == x.end() || j == y.end()) return i == x.end() && j == y.end();
        if (i->first != j->first || !fnd::plist::identicalValues(i->second, j->second)) return false;
        ++i;
        ++j;
    }
}
}  // namespace

struct TextRunsReadOnce::Kept {
    struct Read {
        fnd::Value run;
        draw::TextAttributes attributes;
    };
    std::vector<Read> runs;
};

TextRunsReadOnce::TextRunsReadOnce() : outer_(runsReadOnce), kept_(std::make_unique<Kept>()) { runsReadOnce = kept_.get(); }

TextRunsReadOnce::~TextRunsReadOnce() { runsReadOnce = outer_; }

// A run's attributes, read once for its list while a TextRunsReadOnce lives.
static draw::TextAttributes runAttributes(const fnd::Value& r) {
    if (!runsReadOnce || !r.isDictionary()) return runAttributesFrom(r);
    for (const auto& read : runsReadOnce->runs)
        if (sameRunLists(read.run, r)) return read.attributes;
    draw::TextAttributes a = runAttributesFrom(r);
    if (runsReadOnce->runs.size() < kMostRunsKept) runsReadOnce->runs.push_back({r, a});
    return a;
}

draw::AttributedString TextArea::attributedStringFromPropertyList(const fnd::Value& plist) {
    if (plist.isString()) return draw::AttributedString::fromPlainText(plist.stringValue());
    draw::AttributedString s(plist["String"].stringValue());
    std::size_t len = s.length();
    for (const auto& r : plist["Runs"].arrayValue()) {
        long long loc = r["Location"].integerValue(-1), n = r["Length"].integerValue(-1);
        if (loc < 0 || n <= 0 || static_cast<std::size_t>(loc) >= len) continue;
        s.setAttributes(runAttributes(r), {static_cast<std::size_t>(loc), static_cast<std::size_t>(n)});
    }
    return s;
}

// Saves the tags as written, not the values shown for them.
fnd::Value TextArea::propertyListRepresentation() const { return attributedStringPropertyList(contents_); }

// Neither recorded nor announced; tags and layout are worked out when first needed.
void TextArea::loadPropertyListRepresentation(const fnd::Value& plist) {
    setContentsNoUndo(attributedStringFromPropertyList(plist));
}
