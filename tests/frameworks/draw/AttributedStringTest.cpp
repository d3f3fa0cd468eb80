/*
 * Checks the mapping between UTF-16 indexes and UTF-8 byte offsets, and the attributed text whose
 * positions count UTF-16 units. Text goes in and comes out as UTF-8, so the expected numbers
 * differ from byte counts wherever a character is not ASCII. The editing tests build a text,
 * change a range and compare the resulting runs, which shows where runs split, merge or get
 * clipped. The last test applies a table of edits to texts that share their content and compares
 * the others with a freshly built one.
 */
#include "draw/AttributedString.h"

#include <gtest/gtest.h>

#include <functional>

#include "draw/Utf16.h"

using namespace draw;

namespace {

// Sets the colour and leaves the font unset, while bold() does the reverse, so a test can combine
// the two and see which field an edit touched.
TextAttributes withColor(const Color& c) {
    TextAttributes a;
    a.foregroundColor = c;
    return a;
}

TextAttributes bold() {
    TextAttributes a;
    a.font = Font::withFamily("Helvetica", 12, FontWeightBold);
    return a;
}

// A Range is a start and a length, not an end: {2, 3} covers units 2 to 4.
std::vector<Range> runRanges(const AttributedString& s) {
    std::vector<Range> out;
    for (const auto& r : s.runs()) out.push_back(r.range);
    return out;
}

}  // namespace

// "a", U+1F600 (two UTF-16 units, four UTF-8 bytes), "e" + U+0301 combining
// acute (two bytes), "b".
TEST(Utf16ByteMap, MapsUtf16IndexesToPangoBytesAcrossSurrogatesAndCombiningMarks) {
    std::u16string text = u"a\U0001F600e\u0301b";
    ASSERT_EQ(text.size(), 6u);
    utf16::ByteMap map(text);
    // The literal is split before "e" and "b" because a hex escape takes in every hex digit that
    // follows it, and both letters are hex digits.
    EXPECT_EQ(map.utf8(), "a\xF0\x9F\x98\x80" "e\xCC\x81" "b");
    // One entry for each index and one for the end: "a" takes 1 byte, the emoji 4 (to 5), "e" 1
    // (to 6), the accent 2 (to 8), "b" 1 (to 9). Index 2 is the low surrogate and gives 1, the
    // start of its pair.
    const std::size_t expectedBytes[] = {0, 1, 1, 5, 6, 8, 9};
    for (std::size_t i = 0; i <= text.size(); ++i) EXPECT_EQ(map.byteOffset(i), expectedBytes[i]) << "index " << i;
    // Back: every byte inside a character maps to the character's first unit.
    const std::size_t expectedIndexes[] = {0, 1, 1, 1, 1, 3, 4, 4, 5, 6};
    for (std::size_t b = 0; b <= map.utf8().size(); ++b) EXPECT_EQ(map.utf16Index(b), expectedIndexes[b]) << "byte " << b;
    // An index past the end gives the total byte length.
    EXPECT_EQ(map.byteOffset(100), 9u);
}

TEST(Utf16ByteMap, UnpairedSurrogatesBecomeReplacementCharacters) {
    std::u16string text = u"x";
    text += char16_t(0xD800);  // high surrogate without its partner
    text += u"y";
    text += char16_t(0xDC00);  // low surrogate alone
    utf16::ByteMap map(text);
    EXPECT_EQ(map.utf8(), "x\xEF\xBF\xBDy\xEF\xBF\xBD");
    // "y" is unit 2, after 1 byte of "x" and 3 of the replacement character, hence byte 4; the
    // next line maps it back.
    EXPECT_EQ(map.byteOffset(2), 4u);
    EXPECT_EQ(map.utf16Index(4), 2u);
    // Invalid UTF-8 in, replacement characters out, never a crash.
    EXPECT_EQ(utf16::fromUtf8("a\xFF\xC3"), u"a\uFFFD\uFFFD");
    EXPECT_EQ(utf16::toUtf8(utf16::fromUtf8("\xF0\x9F\x98\x80")), "\xF0\x9F\x98\x80");
}

// Byte offsets are the UTF-8 length of the text before the index, for
// ASCII text (mapped without a table) as for any other.
TEST(Utf16ByteMap, ByteOffsetsAreTheUtf8LengthOfWhatComesBefore) {
    const std::u16string texts[] = {u"", u"a", u"Item 1234", u"Step 3\tOwner: finance~", u"caf\u00e9 au lait",
                                    u"\u00e9", u"x\U0001F600y", u"\u05e9\u05dc\u05d5\u05dd ab"};
    for (const std::u16string& text : texts) {
        SCOPED_TRACE(utf16::toUtf8(text));
        utf16::ByteMap map(text);
        EXPECT_EQ(map.utf8(), utf16::toUtf8(text));
        EXPECT_EQ(map.utf16Length(), text.size());
        for (std::size_t i = 0; i <= text.size(); ++i) {
            // An index inside a surrogate pair maps to the pair's start.
            std::size_t start = i;
            // For "x", U+1F600, "y" at i = 2, start becomes 1. Without the step back, substr would
            // cut the pair and leave a lone half, which has no UTF-8 form of its own, and the
            // expected length would be wrong.
            if (i > 0 && i < text.size() && utf16::isLowSurrogate(text[i]) && utf16::isHighSurrogate(text[i - 1])) --start;
            EXPECT_EQ(map.byteOffset(i), utf16::toUtf8(text.substr(0, start)).size()) << "index " << i;
            // Both units of a pair share one byte offset, so the way back gives start and not i.
            EXPECT_EQ(map.utf16Index(map.byteOffset(i)), start) << "index " << i;
        }
        EXPECT_EQ(map.byteOffset(text.size() + 5), map.utf8().size());
        EXPECT_EQ(map.utf16Index(map.utf8().size() + 5), text.size());
    }
}

TEST(AttributedString, LengthsCountUtf16Units) {
    AttributedString s("a\xF0\x9F\x98\x80" "e\xCC\x81");  // a, grinning face, e + combining acute
    EXPECT_EQ(s.length(), 5u);
    EXPECT_EQ(s.string(), "a\xF0\x9F\x98\x80" "e\xCC\x81");
    // Any index inside a composed character gives the whole of it; the index at the end of the
    // text gives an empty range there.
    EXPECT_EQ(s.composedCharacterRange(0), (Range{0, 1}));
    EXPECT_EQ(s.composedCharacterRange(1), (Range{1, 2}));
    EXPECT_EQ(s.composedCharacterRange(2), (Range{1, 2}));
    EXPECT_EQ(s.composedCharacterRange(3), (Range{3, 2}));
    EXPECT_EQ(s.composedCharacterRange(4), (Range{3, 2}));
    EXPECT_EQ(s.composedCharacterRange(5), (Range{5, 0}));
    // A flag is two regional indicators, four units, one character.
    AttributedString flag("x\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7");
    // Index 3 begins the second indicator, so the lookup must step back over the whole first one,
    // units 1 and 2.
    EXPECT_EQ(flag.composedCharacterRange(3), (Range{1, 4}));
}

TEST(AttributedString, SettingAttributesSplitsRunsAndEqualNeighboursMerge) {
    AttributedString s("Hello world", withColor(Color::blackColor()));
    s.setAttributes(withColor(Color::redColor()), {2, 3});
    EXPECT_EQ(runRanges(s), (std::vector<Range>{{0, 2}, {2, 3}, {5, 6}}));
    Range effective;
    EXPECT_EQ(s.attributesAtIndex(4, &effective).foregroundColor, Color::redColor());
    EXPECT_EQ(effective, (Range{2, 3}));

    // Making the middle black again leaves one run.
    s.setAttributes(withColor(Color::blackColor()), {1, 5});
    // Range {1, 5} covers the red run and one black unit on either side. setAttributes replaces
    // the whole set, so nothing of the red is left to keep the runs apart.
    EXPECT_EQ(runRanges(s), (std::vector<Range>{{0, 11}}));

    // addAttributes keeps the fields it does not set.
    s.addAttributes(bold(), {6, 5});
    // Read a before the next edit: it may refer into the runs that removeAttribute changes.
    const auto& a = s.attributesAtIndex(8);
    EXPECT_EQ(a.foregroundColor, Color::blackColor());
    ASSERT_TRUE(a.font);
    EXPECT_TRUE(a.font->isBold());
    s.removeAttribute(AttributeKey::Font, {0, 11});
    // The runs {0, 6} and {6, 5} differed by the font alone, so they merge once it is gone. Units
    // 0 to 5 had none, which the removal accepts.
    EXPECT_EQ(runRanges(s), (std::vector<Range>{{0, 11}}));
    EXPECT_FALSE(s.attributesAtIndex(8).font);
}

TEST(AttributedString, LongestEffectiveRangeLooksAtOneAttribute) {
    AttributedString s("abcdef", bold());
    s.addAttributes(withColor(Color::redColor()), {2, 2});
    Range full;
    s.attributesAtIndex(0, &full);
    // The effective range ends where any attribute changes, here at the red; asking for the font
    // alone looks past that to the whole text.
    EXPECT_EQ(full, (Range{0, 2}));
    EXPECT_EQ(s.longestEffectiveRange(AttributeKey::Font, 0), (Range{0, 6}));
    EXPECT_EQ(s.longestEffectiveRange(AttributeKey::ForegroundColor, 3), (Range{2, 2}));
    // Having no colour counts as a value too, but the range must be unbroken: units 0 and 1 also
    // lack one and are cut off by the red.
    EXPECT_EQ(s.longestEffectiveRange(AttributeKey::ForegroundColor, 5), (Range{4, 2}));
}

TEST(AttributedString, ReplacedAndInsertedTextTakesNeighbouringAttributes) {
    // "plain" + "BOLD" + "red"
    AttributedString s("plain");
    // The runs become {0, 5} without attributes, {5, 4} bold and {9, 3} red, and the cases below
    // pick their ranges against these.
    s.append(AttributedString("BOLD", bold()));
    s.append(AttributedString("red", withColor(Color::redColor())));

    struct Case {
        Range range;
        const char* text;
        std::size_t probe;  // index of the first new character
        TextAttributes expected;
    };
    const Case cases[] = {
        {{7, 0}, "xx", 7, bold()},                          // inside a run
        {{9, 0}, "xx", 9, bold()},                          // at a boundary: the character before
        {{0, 0}, "xx", 0, TextAttributes{}},                // at the start: the first character
        {{5, 2}, "Q", 5, bold()},                           // replacement: the first replaced character
        {{4, 3}, "Q", 4, TextAttributes{}},                 // replacement across runs: the first one
        {{12, 0}, "!", 12, withColor(Color::redColor())},   // at the end: the last character
    };
    for (const Case& c : cases) {
        AttributedString t = s;
        t.replaceCharacters(c.range, c.text);
        EXPECT_EQ(t.attributesAtIndex(c.probe), c.expected) << "range " << c.range.location << "," << c.range.length;
        // The neighbours keep theirs.
        std::size_t after = c.probe + std::string_view(c.text).size();
        // The new text is ASCII, so its byte count equals its units. For {5, 2} and "Q", index 6
        // of the result is compared with index 7 of the old text. The case at the end is skipped:
        // 12 + 1 is the new length.
        if (after < t.length()) {
            std::size_t old = c.range.end();
            EXPECT_EQ(t.attributesAtIndex(after), s.attributesAtIndex(old));
        }
        if (c.range.location > 0) {
            EXPECT_EQ(t.attributesAtIndex(c.range.location - 1), s.attributesAtIndex(c.range.location - 1));
        }
    }

    AttributedString t = s;
    t.replaceCharacters({5, 4}, "");
    EXPECT_EQ(t.string(), "plainred");
    // Deleting the whole bold run leaves no empty run behind, and the two neighbours stay apart
    // because their attributes differ.
    EXPECT_EQ(runRanges(t), (std::vector<Range>{{0, 5}, {5, 3}}));

    // An attributed replacement keeps its own attributes.
    t.replaceCharacters({5, 0}, AttributedString("B", bold()));
    EXPECT_EQ(runRanges(t), (std::vector<Range>{{0, 5}, {5, 1}, {6, 3}}));
    // Replacing with itself (aliasing) is safe.
    t.replaceCharacters({0, 0}, t);
    EXPECT_EQ(t.string(), "plainBredplainBred");
    // Three runs inserted before the same three: at the seam "red" meets "plain", whose attributes
    // differ, so nothing merges.
    EXPECT_EQ(t.runs().size(), 6u);
}

TEST(AttributedString, OutOfRangeEditsAreClampedNotFatal) {
    AttributedString s("abc", bold());
    s.setAttributes(withColor(Color::redColor()), {2, 100});
    EXPECT_EQ(runRanges(s), (std::vector<Range>{{0, 2}, {2, 1}}));
    // A start past the end moves to the end with nothing to replace, so this appends.
    s.replaceCharacters({10, 5}, "d");
    EXPECT_EQ(s.string(), "abcd");
    // Starts with a value that is not the expected one, so the check below proves that the range
    // is written for an index past the end too.
    Range effective{1, 1};
    EXPECT_TRUE(s.attributesAtIndex(99, &effective).empty());
    EXPECT_EQ(effective, (Range{4, 0}));
    EXPECT_EQ(s.substring({3, 50}).string(), "d");
    s.deleteCharacters({0, Range::NotFound});
    EXPECT_TRUE(s.empty());
    EXPECT_TRUE(s.runs().empty());
}

TEST(AttributedString, SubstringKeepsRunsRelativeToItsStart) {
    AttributedString s("one two three");
    s.addAttributes(bold(), {4, 3});
    AttributedString sub = s.substring({2, 7});  // "e two t"
    EXPECT_EQ(sub.string(), "e two t");
    // The bold {4, 3} moves by the substring's start, 2, to {2, 3}.
    EXPECT_EQ(runRanges(sub), (std::vector<Range>{{0, 2}, {2, 3}, {5, 2}}));
    EXPECT_TRUE(sub.attributesAtIndex(3).font);
    std::vector<Range> seen;
    s.enumerateRuns({5, 4}, [&](const TextAttributes&, Range r) { seen.push_back(r); });
    // enumerateRuns clips the runs to the range asked for but keeps positions of the full text:
    // {4, 3} becomes {5, 2}, and {7, 6} becomes {7, 2}.
    EXPECT_EQ(seen, (std::vector<Range>{{5, 2}, {7, 2}}));
}

TEST(AttributedString, ParagraphRanges) {
    // The paragraphs are {0, 3}, {3, 4}, {7, 3} and {10, 2}, separators included. An index on a
    // separator belongs to the paragraph it ends, and \r\n is one separator, so 6 lies in {3, 4}.
    // A range that touches two paragraphs gives both: {1, 3} reaches "c" at 3 and yields {0, 7}.
    AttributedString s("ab\ncd\r\nef\xE2\x80\xA9gh");  // \n, \r\n, U+2029
    struct Case {
        Range in, out;
    } cases[] = {
        {{0, 0}, {0, 3}},  {{2, 0}, {0, 3}},  {{3, 0}, {3, 4}},  {{6, 0}, {3, 4}},
        {{1, 3}, {0, 7}},  {{7, 1}, {7, 3}},  {{10, 0}, {10, 2}}, {{12, 0}, {10, 2}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s.paragraphRange(c.in), c.out) << c.in.location << "," << c.in.length;
}

TEST(AttributedString, PlainTextAndEquality) {
    AttributedString plain = AttributedString::fromPlainText("Text <%Page%> tag");
    EXPECT_EQ(plain.string(), "Text <%Page%> tag");
    EXPECT_EQ(plain.runs().size(), 1u);
    EXPECT_EQ(plain.attributesAtIndex(0), AttributedString::defaultAttributes());
    EXPECT_EQ(plain.attributesAtIndex(0).fontOrDefault().familyName(), "Helvetica");

    AttributedString a("x", bold()), b("x", bold()), c("x");
    // The two fonts come from separate calls of bold(), so equality goes by value; a differing
    // font or a differing text alone makes the strings unequal.
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(a, AttributedString("y", bold()));
}

// Copies of a text share their runs until one changes: every edit of a copy
// leaves the text it was copied from as it was, and the reverse, whichever
// of them is edited and however many hold the runs.
TEST(AttributedString, AnEditOfACopyLeavesItsOriginalAsItWasAndTheReverse) {
    // Builds the text anew on every call, so a sample shares nothing with the copies under test
    // and stays a sound reference.
    auto sample = [] {
        AttributedString s("Three runs of text\nand a second paragraph");
        s.setAttributes(bold(), {0, 5});
        s.addAttributes(withColor(Color::deviceRGB(1, 0, 0)), {3, 9});
        return s;
    };
    // One of the edits captures this by reference, so it must outlive the table.
    ParagraphStyle centred;
    centred.alignment = TextAlignment::Center;
    struct Case {
        const char* name;
        std::function<void(AttributedString&)> edit;
    };
    const Case cases[] = {
        {"setAttributes", [](AttributedString& s) { s.setAttributes(withColor(Color::deviceRGB(0, 0, 1)), {2, 6}); }},
        {"setAttributes over all", [](AttributedString& s) { s.setAttributes({}, {0, 100}); }},
        {"addAttributes", [](AttributedString& s) { s.addAttributes(bold(), {8, 4}); }},
        {"removeAttribute", [](AttributedString& s) { s.removeAttribute(AttributeKey::Font, {0, 3}); }},
        {"setFont", [](AttributedString& s) { s.setFont(Font::withFamily("Times", 20), {1, 2}); }},
        {"setForegroundColor", [](AttributedString& s) { s.setForegroundColor(Color::deviceRGB(0, 1, 0), {10, 10}); }},
        {"setParagraphStyle", [&](AttributedString& s) { s.setParagraphStyle(centred, {0, 1}); }},
        {"replaceCharacters (plain)", [](AttributedString& s) { s.replaceCharacters({4, 3}, "XYZW"); }},
        {"replaceCharacters (attributed)",
         [](AttributedString& s) { s.replaceCharacters({0, 2}, AttributedString("ab", withColor(Color::deviceRGB(0, 0, 1)))); }},
        {"insert", [](AttributedString& s) { s.insert(6, AttributedString("new", bold())); }},
        {"deleteCharacters", [](AttributedString& s) { s.deleteCharacters({2, 12}); }},
        {"delete everything", [](AttributedString& s) { s.deleteCharacters({0, 1000}); }},
        {"append (attributed)", [](AttributedString& s) { s.append(AttributedString(" end", bold())); }},
        {"append (plain)", [](AttributedString& s) { s.append(" end"); }},
        {"append itself", [](AttributedString& s) { s.append(AttributedString(s)); }},
        {"replace with itself", [](AttributedString& s) { s.replaceCharacters({3, 4}, s); }},
        {"assigned another", [](AttributedString& s) { s = AttributedString("other", bold()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same edit on a text that nobody shares gives the result that the edits of shared
        // texts must match.
        AttributedString expected = sample();
        c.edit(expected);
        // The copy edited.
        {
            const AttributedString original = sample();
            AttributedString copy = original;
            // A third holder, made from the copy and not from the original, must keep its content
            // as well.
            AttributedString second = copy;
            c.edit(copy);
            EXPECT_EQ(original, sample());
            EXPECT_EQ(second, sample());
            EXPECT_EQ(runRanges(original), runRanges(sample()));
            EXPECT_EQ(copy, expected);
            EXPECT_EQ(runRanges(copy), runRanges(expected));
        }
        // The original edited, and a copy made by assignment.
        {
            AttributedString original = sample();
            const AttributedString copy = original;
            // Starts with content of its own, so the assignment has to replace something, unlike
            // the copy construction above.
            AttributedString assigned("before");
            assigned = original;
            c.edit(original);
            EXPECT_EQ(copy, sample());
            EXPECT_EQ(assigned, sample());
            EXPECT_EQ(original, expected);
            // Edited back, the two are equal again by their values.
            original = sample();
            // The new sample has runs of its own, so this equality cannot come from sharing.
            EXPECT_EQ(original, copy);
        }
    }
}
