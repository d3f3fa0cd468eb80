#pragma once
// kit::SpellChecker: the desktop's spell checker (Enchant with the installed
// dictionaries) and the state of the spelling panel.
//
// Words are runs of letters of any script (with their combining marks) and
// inner apostrophes, straight or typographic (U+2019); punctuation, quotes,
// dashes and spaces of any kind end a word. Runs holding digits are not
// checked. Offsets are UTF-8 byte offsets.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

class SpellChecker {
public:
    struct Range {
        std::size_t location = 0;
        std::size_t length = 0;  // 0: nothing found
    };

    static SpellChecker& shared();
    ~SpellChecker();

    // The dictionary language in use ("en_US" unless set); empty when no
    // dictionary could be opened.
    const std::string& language() const;
    bool setLanguage(const std::string& language);
    bool isAvailable() const;

    bool isWordCorrect(std::string_view word) const;
    // The first misspelled word starting at or after start; with wrap, the
    // part before start is searched afterwards. Length 0 when every word is
    // spelled right (or no dictionary is available).
    Range checkSpellingOfString(std::string_view text, std::size_t start = 0, bool wrap = false) const;
    // Every misspelled word of text, in order (none without a dictionary).
    std::vector<Range> misspelledRanges(std::string_view text) const;
    std::vector<std::string> guessesForWord(std::string_view word) const;
    // Words accepted for this session.
    void ignoreWord(std::string_view word);

    // The spelling panel (kit::SpellingPanel): the word it shows (empty:
    // none was found), shown at once when the panel is up; ordering it
    // front makes it on first use.
    void updateSpellingPanelWithMisspelledWord(std::string word);
    const std::string& spellingPanelWord() const { return panelWord_; }
    void orderFrontSpellingPanel();
    bool isSpellingPanelShown() const;

private:
    SpellChecker();
    struct Impl;
    std::unique_ptr<Impl> d_;
    std::string panelWord_;
};

}  // namespace kit
