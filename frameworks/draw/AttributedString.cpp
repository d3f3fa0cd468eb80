/*
 * Holds rich text as one UTF-16 string and a sorted list of attribute runs that covers it without
 * gaps; an empty string has no run list at all. An attribute edit clamps its range, splits runs at
 * both ends, changes the whole runs between and then coalesces. Text edits funnel into the
 * replaceCharacters overload taking an attributed string, which rebuilds the list. Copies share
 * the list through a shared pointer, so code that writes to runs must first obtain its own list
 * from ownRuns. Paragraph lookup scans the text alone, and character lookup asks pango for
 * boundaries within one paragraph.
 */
#include "draw/AttributedString.h"

#include <pango/pango.h>

#include <algorithm>
#include <atomic>

#include "draw/Utf16.h"

namespace draw {

// Every attribute field with its key, for the generic operations.
#define ZD_TEXT_ATTRIBUTE_FIELDS(X)                 \
    X(Font, font)                                   \
    X(ForegroundColor, foregroundColor)             \
    X(BackgroundColor, backgroundColor)             \
    X(UnderlineStyle, underlineStyle)               \
    X(UnderlineColor, underlineColor)               \
    X(StrikethroughStyle, strikethroughStyle)       \
    X(StrikethroughColor, strikethroughColor)       \
    X(Superscript, superscript)                     \
    X(BaselineOffset, baselineOffset)               \
    X(Kerning, kerning)                             \
    X(StrokeWidth, strokeWidth)                     \
    X(StrokeColor, strokeColor)                     \
    X(Shadow, shadow)                               \
    X(Link, link)                                   \
    X(TextTag, textTag)                             \
    X(ParagraphStyle, paragraphStyle)

// --- ParagraphStyle ----------------------------------------------------------

std::vector<TabStop> ParagraphStyle::defaultTabStops() {
    std::vector<TabStop> stops;
    // The first stop is at 28 and the last at 336; there is none at 0.
    for (int i = 1; i <= 12; ++i) stops.push_back({TabStopType::Left, 28.0 * i});
    return stops;
}

// Built on the first call and kept for the life of the program, which lets paragraphStyleOrDefault
// hand out a reference to it.
const ParagraphStyle& ParagraphStyle::defaultStyle() {
    static const ParagraphStyle style;
    return style;
}

// --- TextAttributes ------------------------------------------------------------

void TextAttributes::merge(const TextAttributes& other) {
// Becomes one test per listed field. A field added to TextAttributes but not to the list would be
// skipped here and in remove, has and sameValue, while the defaulted operator== would still
// compare it.
#define ZD_MERGE(Key, field) \
    if (other.field) field = other.field;
    ZD_TEXT_ATTRIBUTE_FIELDS(ZD_MERGE)
#undef ZD_MERGE
}

void TextAttributes::remove(AttributeKey key) {
    switch (key) {
#define ZD_REMOVE(Key, field)  \
    case AttributeKey::Key:    \
        field.reset();         \
        break;
        ZD_TEXT_ATTRIBUTE_FIELDS(ZD_REMOVE)
#undef ZD_REMOVE
    }
}

bool TextAttributes::has(AttributeKey key) const {
    switch (key) {
#define ZD_HAS(Key, field) \
    case AttributeKey::Key: \
        return field.has_value();
        ZD_TEXT_ATTRIBUTE_FIELDS(ZD_HAS)
#undef ZD_HAS
    }
    // Reached only for a value outside the enumerators, since the list yields a case for each key.
    return false;
}

// Compares the optionals themselves, so an absent colour and an explicit black one differ although
// both draw black.
bool TextAttributes::sameValue(const TextAttributes& other, AttributeKey key) const {
    switch (key) {
#define ZD_SAME(Key, field) \
    case AttributeKey::Key:  \
        return field == other.field;
        ZD_TEXT_ATTRIBUTE_FIELDS(ZD_SAME)
#undef ZD_SAME
    }
    return false;
}

Font TextAttributes::fontOrDefault() const { return font ? *font : Font(); }
Color TextAttributes::foregroundColorOrDefault() const { return foregroundColor ? *foregroundColor : Color::blackColor(); }
// The reference points into this object when the field is set, so it lasts only as long as that
// field does.
const ParagraphStyle& TextAttributes::paragraphStyleOrDefault() const {
    return paragraphStyle ? *paragraphStyle : ParagraphStyle::defaultStyle();
}

// --- AttributedString ----------------------------------------------------------

AttributedString::AttributedString(std::string_view utf8, TextAttributes attributes)
    : AttributedString(utf16::fromUtf8(utf8), std::move(attributes)) {}

AttributedString::AttributedString(std::u16string utf16, TextAttributes attributes) : text_(std::move(utf16)) {
    // The size comes from text_ because the parameter has already been moved from. Empty text
    // drops its attributes, which keeps empty runs out of the list.
    if (!text_.empty()) ownRuns().push_back({{0, text_.size()}, std::move(attributes)});
}

const std::vector<AttributedString::Run>& AttributedString::noRuns() {
    static const std::vector<Run> none;
    return none;
}

// Call this before any write to the runs. It may put a new vector in place, so a reference taken
// earlier from runs() can still point at the list other strings hold.
std::vector<AttributedString::Run>& AttributedString::ownRuns() {
    if (!runs_) {
        runs_ = std::make_shared<std::vector<Run>>();
    } else if (runs_.use_count() > 1) {
        runs_ = std::make_shared<std::vector<Run>>(*runs_);
    } else {
        // The last other holder may have let go on another thread: what it
        // read of the runs happened before they change here.
        std::atomic_thread_fence(std::memory_order_acquire);
    }
    return *runs_;
}

// Stores null for an empty list, so "no runs" has a single form. A sole owner reuses its vector; a
// sharer gets a new one directly, because going through ownRuns would first copy runs that are
// about to be overwritten.
void AttributedString::setRuns(std::vector<Run>&& runs) {
    if (runs.empty())
        runs_.reset();
    else if (runs_ && runs_.use_count() == 1)
        ownRuns() = std::move(runs);
    else
        runs_ = std::make_shared<std::vector<Run>>(std::move(runs));
}

// These explicit values are not equal to absent ones: fromPlainText("a") and AttributedString("a")
// compare as different.
TextAttributes AttributedString::defaultAttributes() {
    TextAttributes a;
    a.font = Font();
    a.foregroundColor = Color::blackColor();
    a.paragraphStyle = ParagraphStyle::defaultStyle();
    return a;
}

AttributedString AttributedString::fromPlainText(std::string_view utf8) {
    return AttributedString(utf8, defaultAttributes());
}

std::string AttributedString::string() const { return utf16::toUtf8(text_); }

char16_t AttributedString::characterAtIndex(std::size_t index) const {
    return index < text_.size() ? text_[index] : char16_t(0);
}

Range AttributedString::clamp(Range range) const {
    std::size_t loc = std::min(range.location, text_.size());
    // Limiting the length by what remains avoids adding location and length, which could overflow.
    // With 10 units, {8, 5} becomes {8, 2} and {12, 3} becomes {10, 0}.
    std::size_t len = std::min(range.length, text_.size() - loc);
    return {loc, len};
}

// With runs starting at 0, 5 and 9, index 7 finds the run at 9 as the first later one and returns
// 1. An index past the end gives the last run. An empty list also gives 0, so callers check for
// that first.
std::size_t AttributedString::runIndexAt(std::size_t index) const {
    // The last run starting at or before index.
    const std::vector<Run>& all = runs();
    auto it = std::upper_bound(all.begin(), all.end(), index,
                               [](std::size_t i, const Run& r) { return i < r.range.location; });
    return it == all.begin() ? 0 : static_cast<std::size_t>(it - all.begin()) - 1;
}

// Cuts {0, 10} at 4 into {0, 4} and {4, 6}. Both halves have equal attributes, which breaks the
// coalesced rule until the caller runs coalesce.
void AttributedString::splitAt(std::size_t index) {
    if (index == 0 || index >= text_.size() || runs().empty()) return;
    std::size_t i = runIndexAt(index);
    // Leaving before ownRuns spares a shared list from being copied when the boundary already
    // exists.
    if (runs()[i].range.location == index) return;
    std::vector<Run>& all = ownRuns();
    Run& run = all[i];
    // The tail is built before the run is shortened, since its length depends on the old end. The
    // insertion below may move the vector's storage, so run is not used after it.
    Run tail{{index, run.range.end() - index}, run.attributes};
    run.range.length = index - run.range.location;
    all.insert(all.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(tail));
}

// Drops empty runs, joins equal neighbours and recomputes locations from the lengths alone. Runs
// {0, 3} and {3, 2} with equal attributes followed by a different {5, 4} become {0, 5} and {5, 4}.
void AttributedString::coalesce() {
    if (!runs_) return;
    std::vector<Run> out;
    // The loop moves attributes out of this list, so it must not be one that another string still
    // reads.
    std::vector<Run>& all = ownRuns();
    out.reserve(all.size());
    std::size_t pos = 0;
    for (Run& r : all) {
        if (r.range.length == 0) continue;
        if (!out.empty() && out.back().attributes == r.attributes) {
            out.back().range.length += r.range.length;
        } else {
            out.push_back({{pos, r.range.length}, std::move(r.attributes)});
        }
        pos += r.range.length;
    }
    setRuns(std::move(out));
}

AttributedString AttributedString::substring(Range range) const {
    Range r = clamp(range);
    AttributedString out;
    out.text_ = text_.substr(r.location, r.length);
    std::vector<Run> runs;
    enumerateRuns(r, [&](const TextAttributes& a, Range sub) {
        // Shifts each piece to start from the new string's beginning: taking {4, 6} from runs {0,
        // 5} and {5, 10} gives {0, 1} and {1, 5}.
        runs.push_back({{sub.location - r.location, sub.length}, a});
    });
    out.setRuns(std::move(runs));
    out.coalesce();
    return out;
}

// The reference points into the stored runs, or to a static empty set, so copy the attributes
// before editing the string.
const TextAttributes& AttributedString::attributesAtIndex(std::size_t index, Range* effectiveRange) const {
    static const TextAttributes none;
    if (index >= text_.size() || runs().empty()) {
        if (effectiveRange) *effectiveRange = {text_.size(), 0};
        return none;
    }
    const Run& run = runs()[runIndexAt(index)];
    if (effectiveRange) *effectiveRange = run.range;
    return run.attributes;
}

// Grows outwards over neighbouring runs that agree on this key, whatever their other attributes.
// If {0, 3} is red and {3, 4} is red and underlined, the foreground colour at index 1 spans {0,
// 7}.
Range AttributedString::longestEffectiveRange(AttributeKey key, std::size_t index) const {
    const std::vector<Run>& all = runs();
    if (index >= text_.size() || all.empty()) return {text_.size(), 0};
    std::size_t i = runIndexAt(index);
    std::size_t first = i, last = i;
    const TextAttributes& a = all[i].attributes;
    while (first > 0 && all[first - 1].attributes.sameValue(a, key)) --first;
    while (last + 1 < all.size() && all[last + 1].attributes.sameValue(a, key)) ++last;
    return {all[first].range.location, all[last].range.end() - all[first].range.location};
}

namespace {
// Touches only runs lying wholly inside the range, so both ends must have been split first; a run
// crossing an end would be skipped.
template <class F>
void editRuns(std::vector<AttributedString::Run>& runs, Range r, F&& edit) {
    for (auto& run : runs)
        if (run.range.location >= r.location && run.range.end() <= r.end()) edit(run.attributes);
}
}  // namespace

void AttributedString::setAttributes(const TextAttributes& attributes, Range range) {
    Range r = clamp(range);
    if (r.empty()) return;
    splitAt(r.location);
    splitAt(r.end());
    editRuns(ownRuns(), r, [&](TextAttributes& a) { a = attributes; });
    coalesce();
}

// Absent fields leave the text's values alone, so this cannot clear an attribute; removeAttribute
// does that.
void AttributedString::addAttributes(const TextAttributes& attributes, Range range) {
    Range r = clamp(range);
    if (r.empty()) return;
    splitAt(r.location);
    splitAt(r.end());
    editRuns(ownRuns(), r, [&](TextAttributes& a) { a.merge(attributes); });
    coalesce();
}

void AttributedString::removeAttribute(AttributeKey key, Range range) {
    Range r = clamp(range);
    if (r.empty()) return;
    splitAt(r.location);
    splitAt(r.end());
    editRuns(ownRuns(), r, [&](TextAttributes& a) { a.remove(key); });
    coalesce();
}

void AttributedString::setFont(const Font& font, Range range) {
    TextAttributes a;
    a.font = font;
    addAttributes(a, range);
}

void AttributedString::setForegroundColor(const Color& color, Range range) {
    TextAttributes a;
    a.foregroundColor = color;
    addAttributes(a, range);
}

void AttributedString::setParagraphStyle(const ParagraphStyle& style, Range range) {
    TextAttributes a;
    a.paragraphStyle = style;
    addAttributes(a, range);
}

void AttributedString::replaceCharacters(Range range, std::string_view utf8) {
    // The converted temporary lives until the end of this statement, so the view stays valid
    // during the call.
    replaceCharacters(range, std::u16string_view(utf16::fromUtf8(utf8)));
}

void AttributedString::replaceCharacters(Range range, std::u16string_view text) {
    Range r = clamp(range);
    // Stays empty when the string has no text: a string that was emptied remembers no earlier
    // attributes.
    TextAttributes attributes;
    if (r.length > 0)
        attributes = attributesAtIndex(r.location);
    else if (r.location > 0)
        attributes = attributesAtIndex(r.location - 1);
    else if (!text_.empty())
        attributes = attributesAtIndex(0);
    replaceCharacters(r, AttributedString(std::u16string(text), std::move(attributes)));
}

void AttributedString::replaceCharacters(Range range, const AttributedString& replacement) {
    Range r = clamp(range);
    // Copy first: replacement may be *this.
    std::u16string newText = replacement.text_;
    std::vector<Run> newRuns = replacement.runs();

    // The splits must come before the text changes, because splitAt checks its index against the
    // current length.
    splitAt(r.location);
    splitAt(r.end());
    std::vector<Run> out;
    const std::vector<Run>& all = runs();
    out.reserve(all.size() + newRuns.size());
    for (const Run& run : all)
        if (run.range.end() <= r.location) out.push_back(run);
    for (Run& run : newRuns) {
        run.range.location += r.location;
        out.push_back(std::move(run));
    }
    // These runs keep their old locations; coalesce corrects them. Replacing {2, 3} with 7 units
    // leaves a following run {5, 5} that ends up at {9, 5}, if it joins no neighbour.
    for (const Run& run : all)
        if (run.range.location >= r.end() && run.range.length > 0) out.push_back(run);
    text_.replace(r.location, r.length, newText);
    setRuns(std::move(out));
    coalesce();
}

void AttributedString::insert(std::size_t index, const AttributedString& text) {
    replaceCharacters(Range{index, 0}, text);
}

void AttributedString::deleteCharacters(Range range) { replaceCharacters(range, AttributedString()); }

void AttributedString::append(const AttributedString& text) { insert(text_.size(), text); }

void AttributedString::append(std::string_view utf8) { replaceCharacters(Range{text_.size(), 0}, utf8); }

// The loop holds a reference to the run list, so fn must not edit this string.
void AttributedString::enumerateRuns(Range range, const std::function<void(const TextAttributes&, Range)>& fn) const {
    Range r = clamp(range);
    const std::vector<Run>& all = runs();
    if (r.empty() || all.empty()) return;
    for (std::size_t i = runIndexAt(r.location); i < all.size(); ++i) {
        const Run& run = all[i];
        if (run.range.location >= r.end()) break;
        std::size_t start = std::max(run.range.location, r.location);
        std::size_t end = std::min(run.range.end(), r.end());
        if (end > start) fn(run.attributes, Range{start, end - start});
    }
}

namespace {
bool isParagraphTerminator(char16_t c) { return c == u'\n' || c == u'\r' || c == 0x2029; }
}  // namespace

// In "ab\r\ncd", indexes 0 to 3 all give {0, 4} and index 4 gives {4, 2}. After a final terminator
// the result is an empty range at the end.
Range AttributedString::paragraphRange(Range range) const {
    Range r = clamp(range);
    const std::size_t n = text_.size();
    std::size_t start = r.location;
    while (start > 0 && !isParagraphTerminator(text_[start - 1])) --start;
    // "\r\n" is one terminator: an index between its halves belongs to it.
    if (start > 0 && start < n && text_[start - 1] == u'\r' && text_[start] == u'\n') {
        --start;
        while (start > 0 && !isParagraphTerminator(text_[start - 1])) --start;
    }
    // Searching from the last unit inside the range, not from its end, keeps a range that stops
    // just after a terminator from taking in the next paragraph.
    std::size_t q = r.length > 0 ? r.end() - 1 : r.location;
    while (q < n && !isParagraphTerminator(text_[q])) ++q;
    if (q < n) q += (text_[q] == u'\r' && q + 1 < n && text_[q + 1] == u'\n') ? 2 : 1;
    return {start, q - start};
}

Range AttributedString::composedCharacterRange(std::size_t index) const {
    if (index >= text_.size()) return {text_.size(), 0};
    // Grapheme boundaries of the paragraph around index, from pango.
    Range para = paragraphRange({index, 0});
    std::u16string_view view(text_);
    utf16::ByteMap map(view.substr(para.location, para.length));
    const std::string& utf8 = map.utf8();
    glong chars = g_utf8_strlen(utf8.data(), static_cast<gssize>(utf8.size()));
    // Pango reports on the positions between characters, including the one after the last, hence
    // one entry more than there are characters.
    std::vector<PangoLogAttr> attrs(static_cast<std::size_t>(chars) + 1);
    pango_get_log_attrs(utf8.data(), static_cast<int>(utf8.size()), -1, pango_language_get_default(), attrs.data(),
                        static_cast<int>(attrs.size()));
    // Walk the characters, noting the UTF-16 index of each cursor position.
    std::size_t local = index - para.location;
    // Three counters advance together: c in code points, p in UTF-8 bytes and u in UTF-16 units.
    // For an "e", a combining accent and an "x", cursor positions fall at units 0, 2 and 3, so
    // index 1 yields {0, 2}.
    std::size_t start = 0, end = para.length;
    std::size_t u = 0;
    const char* p = utf8.data();
    for (glong c = 0; c <= chars; ++c) {
        if (attrs[static_cast<std::size_t>(c)].is_cursor_position) {
            if (u <= local) start = u;
            if (u > local) {
                end = u;
                break;
            }
        }
        // The last pass only tests the end position; there is no character left to read at p.
        if (c == chars) break;
        gunichar ch = g_utf8_get_char(p);
        u += ch >= 0x10000 ? 2 : 1;
        p = g_utf8_next_char(p);
    }
    return {para.location + start, end - start};
}

bool AttributedString::operator==(const AttributedString& other) const {
    if (text_ != other.text_) return false;
    // Covers copies that still share a list and two strings without runs. Otherwise a pairwise
    // comparison is enough, because coalesced lists for the same attributed text have the same
    // boundaries.
    if (runs_ == other.runs_) return true;
    const std::vector<Run>& a = runs();
    const std::vector<Run>& b = other.runs();
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].range != b[i].range || !(a[i].attributes == b[i].attributes)) return false;
    return true;
}

}  // namespace draw
