// Word splitting of the spell checker on text that is not plain ASCII:
// typographic quotes, dashes and spaces end words, letters of any script
// and typographic apostrophes do not.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/SpellChecker.h"

using kit::SpellChecker;

namespace {

using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;

// The byte ranges of words in text, each found after the one before.
Ranges rangesOf(const std::string& text, const std::vector<std::string>& words) {
    Ranges out;
    std::size_t from = 0;
    for (const std::string& w : words) {
        const std::size_t at = text.find(w, from);
        EXPECT_NE(std::string::npos, at) << w << " is not in " << text;
        out.emplace_back(at, w.size());
        from = at + w.size();
    }
    return out;
}

Ranges asPairs(const std::vector<SpellChecker::Range>& ranges) {
    Ranges out;
    for (const SpellChecker::Range& r : ranges) out.emplace_back(r.location, r.length);
    return out;
}

}  // namespace

TEST(SpellCheckerWords, QuotesDashesAndSpacesEndWordsLettersOfAnyScriptDoNot) {
    const SpellChecker& checker = SpellChecker::shared();
    ASSERT_TRUE(checker.isAvailable()) << "no English dictionary installed";
    // A word with accented letters is checked whole: it is wrong only if
    // the dictionary does not know it (some English ones spell café cafe).
    auto unlessKnown = [&](const std::string& word) {
        return checker.isWordCorrect(word) ? std::vector<std::string>{} : std::vector<std::string>{word};
    };
    struct Case {
        std::string text;
        std::vector<std::string> misspelled;
    };
    const Case cases[] = {
        {"x \u2014 \u201cfine\u201d y", {}},
        {"it\u2019s", {}},
        {"it's", {}},
        {"caf\u00e9", unlessKnown("caf\u00e9")},
        {"\u201cna\u00efve\u201d", unlessKnown("na\u00efve")},
        {"\u201chelo\u201d", {"helo"}},
        {"\u2018wrold\u2019 and \u00abhelo\u00bb", {"wrold", "helo"}},
        {"fine\u2013helo\u2026fine", {"helo"}},
        {"a\u00a0helo\u00a0b", {"helo"}},
        {"x \u2014 y", {}},
        // An apostrophe between letters joins them; one that closes a quote
        // does not.
        {"helo\u2019s", {"helo\u2019s"}},
        {"don\u2019t \u2018wrold\u2019", {"wrold"}},
        // Words of other scripts stay whole (and are not English).
        {"a \u03bb\u03cc\u03b3\u03bf\u03c2 b", {"\u03bb\u03cc\u03b3\u03bf\u03c2"}},
        {"\u201c\u0441\u043b\u043e\u0432\u043e\u201d", {"\u0441\u043b\u043e\u0432\u043e"}},
        {"abc123 fine", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Ranges expected = rangesOf(c.text, c.misspelled);
        EXPECT_EQ(expected, asPairs(checker.misspelledRanges(c.text)));
        // The spelling panel finds the first of them.
        const SpellChecker::Range first = checker.checkSpellingOfString(c.text);
        if (expected.empty())
            EXPECT_EQ(0u, first.length);
        else
            EXPECT_EQ(expected.front(), std::make_pair(first.location, first.length));
    }
}

TEST(SpellCheckerWords, TheSpellingPanelStartsAfterTheWordHoldingTheStart) {
    const SpellChecker& checker = SpellChecker::shared();
    ASSERT_TRUE(checker.isAvailable()) << "no English dictionary installed";
    const std::string text = "\u201chelo\u201d \u2014 \u201cwrold\u201d";
    const Ranges words = rangesOf(text, {"helo", "wrold"});
    struct Case {
        std::size_t start;
        bool wrap;
        std::pair<std::size_t, std::size_t> found;  // {0, 0}: none
    };
    const Case cases[] = {
        {0, false, words[0]},
        {1, false, words[0]},  // inside the opening quote's bytes
        {words[0].first + 1, false, words[1]},
        {words[1].first + 2, false, {0, 0}},
        {words[1].first + 2, true, words[0]},
        {text.size(), true, words[0]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << (c.wrap ? " wrapping" : ""));
        const SpellChecker::Range r = checker.checkSpellingOfString(text, c.start, c.wrap);
        EXPECT_EQ(c.found, std::make_pair(r.location, r.length));
    }
}

TEST(SpellCheckerWords, GuessesForAWordWithATypographicApostropheKeepIt) {
    const SpellChecker& checker = SpellChecker::shared();
    ASSERT_TRUE(checker.isAvailable()) << "no English dictionary installed";
    EXPECT_FALSE(checker.isWordCorrect("does\u2019nt"));
    const std::vector<std::string> guesses = checker.guessesForWord("does\u2019nt");
    ASSERT_FALSE(guesses.empty());
    bool found = false;
    for (const std::string& g : guesses) {
        EXPECT_EQ(std::string::npos, g.find('\'')) << g;
        found = found || g == "doesn\u2019t";
    }
    EXPECT_TRUE(found) << "no doesn\u2019t among the guesses";
}
