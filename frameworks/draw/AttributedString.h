#pragma once
// draw::AttributedString: text with runs of attributes (font, colours,
// underline, paragraph style, ...), the rich text of shapes, labels and notes.
//
// Every index, length and Range counts UTF-16 code units, as the platform's
// strings do: an emoji outside the Basic Multilingual Plane is two units, a
// letter with a combining accent is two units. Ranges that reach past the end
// are clamped to the string; nothing here throws or asserts on a bad range.
//
// Runs are kept coalesced: two neighbouring runs never have equal attributes,
// so the effective range attributesAtIndex() reports is also the longest one.
//
// Text tags, written "<%" name "%>", are ordinary characters here.

#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "draw/Color.h"
#include "draw/Font.h"
#include "draw/Geometry.h"

namespace draw {

// A span of UTF-16 code units.
struct Range {
    std::size_t location = 0;
    std::size_t length = 0;

    static constexpr std::size_t NotFound = std::numeric_limits<std::size_t>::max();

    constexpr std::size_t end() const { return location + length; }
    constexpr bool empty() const { return length == 0; }
    constexpr bool contains(std::size_t index) const { return index >= location && index < end(); }
    constexpr bool operator==(const Range&) const = default;
};

// Raw values are the platform's, so stored documents read literally.
enum class TextAlignment : int { Left = 0, Right = 1, Center = 2, Justified = 3, Natural = 4 };
enum class TabStopType : int { Left = 0, Right = 1, Center = 2, Decimal = 3 };
enum class LineBreakMode : int {
    WordWrapping = 0,
    CharWrapping = 1,
    Clipping = 2,
    TruncatingHead = 3,
    TruncatingTail = 4,
    TruncatingMiddle = 5,
};
// Underline and strikethrough styles (the platform's values; 0 is none).
enum class UnderlineStyle : int { None = 0, Single = 0x01, Thick = 0x02, Double = 0x09 };

struct TabStop {
    TabStopType type = TabStopType::Left;
    double location = 0;  // points from the text's leading edge
    bool operator==(const TabStop&) const = default;
};

// Layout of a paragraph. Lengths are points; 0 means "not set" for the line
// height limits and the multiple. A positive tailIndent is measured from the
// leading edge, a zero or negative one from the trailing edge of the width.
struct ParagraphStyle {
    TextAlignment alignment = TextAlignment::Natural;
    LineBreakMode lineBreakMode = LineBreakMode::WordWrapping;
    double lineSpacing = 0;          // extra space after each line
    double lineHeightMultiple = 0;   // natural line height times this, when > 0
    double minimumLineHeight = 0;
    double maximumLineHeight = 0;
    double paragraphSpacing = 0;        // after the paragraph
    double paragraphSpacingBefore = 0;  // before it
    double headIndent = 0;              // lines after the first
    double tailIndent = 0;
    double firstLineHeadIndent = 0;
    // Twelve left stops every 28 points, the platform's default.
    std::vector<TabStop> tabStops = defaultTabStops();
    double defaultTabInterval = 0;  // stops beyond the last one, when > 0
    // 0: words broken at a line end show no hyphen; above 0 they do (and at soft hyphens).
    double hyphenationFactor = 0;

    static std::vector<TabStop> defaultTabStops();
    static const ParagraphStyle& defaultStyle();
    bool operator==(const ParagraphStyle&) const = default;
};

struct TextShadow {
    Size offset;             // points; positive height is up on the page, in flipped drawings too
    double blurRadius = 0;
    Color color;
    bool operator==(const TextShadow&) const = default;
};

// Which attribute, for removal and per-attribute runs.
enum class AttributeKey {
    Font,
    ForegroundColor,
    BackgroundColor,
    UnderlineStyle,
    UnderlineColor,
    StrikethroughStyle,
    StrikethroughColor,
    Superscript,
    BaselineOffset,
    Kerning,
    StrokeWidth,
    StrokeColor,
    Shadow,
    Link,
    TextTag,
    ParagraphStyle,
};

// The attributes of one run. An absent field means "the default": Helvetica
// 12, black text, no background, no underline, the default paragraph style.
struct TextAttributes {
    std::optional<Font> font;
    std::optional<Color> foregroundColor;
    std::optional<Color> backgroundColor;
    std::optional<UnderlineStyle> underlineStyle;
    std::optional<Color> underlineColor;       // foreground colour when absent
    std::optional<UnderlineStyle> strikethroughStyle;
    std::optional<Color> strikethroughColor;   // foreground colour when absent
    std::optional<int> superscript;            // > 0 raised, < 0 lowered, by levels
    std::optional<double> baselineOffset;      // points, up
    std::optional<double> kerning;             // extra points after each character; 0 turns kerning off
    std::optional<double> strokeWidth;         // outlined text: percent of the point size; > 0 stroke only, < 0 fill and stroke
    std::optional<Color> strokeColor;          // foreground colour when absent
    std::optional<TextShadow> shadow;
    std::optional<std::string> link;           // URL string
    std::optional<std::string> textTag;        // name of the text tag this run shows
    std::optional<ParagraphStyle> paragraphStyle;

    bool empty() const { return *this == TextAttributes{}; }
    // Sets every field that `other` has, keeps the rest.
    void merge(const TextAttributes& other);
    void remove(AttributeKey key);
    bool has(AttributeKey key) const;
    // Whether both have the same value (or both none) for the key.
    bool sameValue(const TextAttributes& other, AttributeKey key) const;

    // Helpers that fill in the defaults.
    Font fontOrDefault() const;
    Color foregroundColorOrDefault() const;
    const ParagraphStyle& paragraphStyleOrDefault() const;

    bool operator==(const TextAttributes&) const = default;
};

class AttributedString {
public:
    // One run of attributes.
    struct Run {
        Range range;
        TextAttributes attributes;
    };

    AttributedString() = default;
    // Plain text (UTF-8 or UTF-16) with one set of attributes over all of it.
    explicit AttributedString(std::string_view utf8, TextAttributes attributes = {});
    explicit AttributedString(std::u16string utf16, TextAttributes attributes = {});
    // Plain text with the default attributes made explicit (Helvetica 12,
    // black, default paragraph style).
    static AttributedString fromPlainText(std::string_view utf8);
    static TextAttributes defaultAttributes();

    // Length in UTF-16 code units.
    std::size_t length() const { return text_.size(); }
    bool empty() const { return text_.empty(); }
    // The characters as UTF-8 (the plain text) or UTF-16.
    std::string string() const;
    const std::u16string& utf16() const { return text_; }
    char16_t characterAtIndex(std::size_t index) const;  // 0 past the end

    // The characters and attributes of the range (clamped).
    AttributedString substring(Range range) const;

    // The attributes at the index and, when asked, the range of the run
    // holding it. Past the end: no attributes and the range {length, 0}.
    const TextAttributes& attributesAtIndex(std::size_t index, Range* effectiveRange = nullptr) const;
    // The longest range around index over which the key's value is the same.
    Range longestEffectiveRange(AttributeKey key, std::size_t index) const;

    // Attribute edits over a range.
    void setAttributes(const TextAttributes& attributes, Range range);  // replaces all
    void addAttributes(const TextAttributes& attributes, Range range);  // merges the set fields
    void removeAttribute(AttributeKey key, Range range);
    // Convenience forms of addAttributes.
    void setFont(const Font& font, Range range);
    void setForegroundColor(const Color& color, Range range);
    void setParagraphStyle(const ParagraphStyle& style, Range range);

    // Replaces the characters of the range with plain text. The new
    // characters take the attributes of the first replaced character; for an
    // insertion (empty range) those of the character before it, or at the
    // start those of the first character.
    void replaceCharacters(Range range, std::string_view utf8);
    void replaceCharacters(Range range, std::u16string_view utf16);
    // Replaces the range with attributed text, which keeps its own attributes.
    void replaceCharacters(Range range, const AttributedString& replacement);
    void insert(std::size_t index, const AttributedString& text);
    void deleteCharacters(Range range);
    void append(const AttributedString& text);
    void append(std::string_view utf8);  // takes the attributes of the last character

    // The runs in order (each non-empty; empty string: no runs).
    const std::vector<Run>& runs() const { return runs_ ? *runs_ : noRuns(); }
    // Calls fn for each run intersecting the range, clipped to it.
    void enumerateRuns(Range range, const std::function<void(const TextAttributes&, Range)>& fn) const;

    // The range of the whole paragraphs (each up to and including its line
    // terminator: \n, \r, \r\n or U+2029) that the range touches.
    Range paragraphRange(Range range) const;
    // The range of the user-perceived character (a surrogate pair, a letter
    // with its combining marks, an emoji sequence) holding the index.
    Range composedCharacterRange(std::size_t index) const;

    bool operator==(const AttributedString& other) const;
    bool operator!=(const AttributedString& other) const { return !(*this == other); }
    // Whether the two hold the very same runs (one a copy of the other, or
    // of a third, neither's runs changed since): with equal characters they
    // are then equal without comparing their attributes. Strings without
    // runs share none.
    bool sharesRunsWith(const AttributedString& other) const { return runs_ && runs_ == other.runs_; }
    // The storage of the runs sharesRunsWith compares (null: no runs), to
    // look shared runs up by; valid while this string holds them.
    const void* runsStorage() const { return runs_.get(); }

private:
    Range clamp(Range range) const;
    std::size_t runIndexAt(std::size_t index) const;
    void splitAt(std::size_t index);  // makes a run boundary at index
    void coalesce();
    static const std::vector<Run>& noRuns();
    // The runs to change: this string's own, copied first when another
    // string shares them.
    std::vector<Run>& ownRuns();
    void setRuns(std::vector<Run>&& runs);

    std::u16string text_;
    // Copies of a string share its runs until one of them changes them;
    // null when there are none.
    std::shared_ptr<std::vector<Run>> runs_;
};

}  // namespace draw
