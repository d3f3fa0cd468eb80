#include "kit/SpellChecker.h"

#include <enchant.h>

#include <QChar>

#include "foundation/PropertyListSupport.h"

#include <mutex>
#include <set>

namespace kit {

struct SpellChecker::Impl {
    EnchantBroker* broker = nullptr;
    EnchantDict* dict = nullptr;
    std::string language;
    std::set<std::string> ignored;
    // Mutable because const methods lock it too. It is not recursive, so a method holding it must
    // not call another that locks it; checkSpellingOfString therefore leaves locking to
    // isWordCorrect.
    mutable std::mutex mutex;
};

SpellChecker& SpellChecker::shared() {
    static SpellChecker checker;
    return checker;
}

SpellChecker::SpellChecker() : d_(std::make_unique<Impl>()) {
    d_->broker = enchant_broker_init();
    setLanguage("en_US");
}

SpellChecker::~SpellChecker() {
    // Dictionaries belong to the broker, so they are released before it.
    if (d_->dict) enchant_broker_free_dict(d_->broker, d_->dict);
    if (d_->broker) enchant_broker_free(d_->broker);
}

const std::string& SpellChecker::language() const { return d_->language; }

bool SpellChecker::setLanguage(const std::string& language) {
    std::lock_guard lock(d_->mutex);
    if (!d_->broker) return false;
    // The new dictionary is requested before the old one is released, so a failed request leaves
    // the current language working.
    EnchantDict* dict = enchant_broker_request_dict(d_->broker, language.c_str());
    if (!dict) return false;
    if (d_->dict) enchant_broker_free_dict(d_->broker, d_->dict);
    d_->dict = dict;
    d_->language = language;
    return true;
}

bool SpellChecker::isAvailable() const { return d_->dict != nullptr; }

namespace {

constexpr std::string_view kTypographicApostrophe = "\u2019";

// word with each typographic apostrophe made straight, as dictionaries
// spell them.
std::string withStraightApostrophes(std::string_view word) {
    std::string out;
    out.reserve(word.size());
    for (std::size_t i = 0; i < word.size();) {
        if (word.substr(i, kTypographicApostrophe.size()) == kTypographicApostrophe) {
            out += '\'';
            i += kTypographicApostrophe.size();
        } else {
            out += word[i++];
        }
    }
    return out;
}

}  // namespace

bool SpellChecker::isWordCorrect(std::string_view word) const {
    std::lock_guard lock(d_->mutex);
    if (!d_->dict || word.empty()) return true;
    const std::string w = withStraightApostrophes(word);
    if (d_->ignored.count(w)) return true;
    return enchant_dict_check(d_->dict, w.data(), static_cast<ssize_t>(w.size())) == 0;
}

namespace {

// Words are made of letters in any script, with the combining marks that
// follow them; a run holding digits is not a word to check. Punctuation,
// symbols and spaces, ASCII or not (quotes, dashes, no-break spaces), end a
// word. An apostrophe, straight or typographic, between letters joins them.
bool isLetter(char32_t c) { return QChar::isLetter(c); }
bool isMark(char32_t c) { return QChar::isMark(c); }
bool isDigit(char32_t c) { return QChar::isDigit(c); }
bool isApostrophe(char32_t c) { return c == U'\'' || c == U'\u2019'; }

// The code point at i, and in next the offset after it.
char32_t at(std::string_view text, std::size_t i, std::size_t& next) {
    next = i;
    return fnd::plist::nextUTF8(text, next);
}

// Calls fn(location, length) for each checkable word that starts in
// [start, startLimit) until fn answers true; words run on to their end, and
// a word that starts before start is left out whole.
template <class Fn>
bool forEachWord(std::string_view text, std::size_t start, std::size_t startLimit, Fn fn) {
    const std::size_t end = text.size();
    std::size_t i = 0;
    while (i < end) {
        const std::size_t b = i;
        const char32_t first = at(text, b, i);
        if (!isLetter(first) && !isDigit(first)) continue;
        if (b >= startLimit) break;
        bool digits = isDigit(first);
        while (i < end) {
            std::size_t next;
            const char32_t c = at(text, i, next);
            if (isLetter(c) || isMark(c)) {
                i = next;
            } else if (isDigit(c)) {
                digits = true;
                i = next;
            } else if (isApostrophe(c) && next < end) {
                std::size_t after;
                if (!isLetter(at(text, next, after))) break;
                i = after;
            } else {
                break;
            }
        }
        if (b >= start && !digits && fn(b, i - b)) return true;
    }
    return false;
}

}  // namespace

SpellChecker::Range SpellChecker::checkSpellingOfString(std::string_view text, std::size_t start, bool wrap) const {
    Range found;
    if (!isAvailable()) return found;
    start = std::min(start, text.size());
    auto check = [&](std::size_t b, std::size_t n) {
        if (isWordCorrect(text.substr(b, n))) return false;
        found = {b, n};
        return true;
    };
    if (forEachWord(text, start, text.size(), check)) return found;
    // The answer can be dropped, since check has already stored any hit in found.
    if (wrap) forEachWord(text, 0, start, check);
    return found;
}

std::vector<SpellChecker::Range> SpellChecker::misspelledRanges(std::string_view text) const {
    std::vector<Range> out;
    if (!isAvailable()) return out;
    forEachWord(text, 0, text.size(), [&](std::size_t b, std::size_t n) {
        if (!isWordCorrect(text.substr(b, n))) out.push_back({b, n});
        return false;
    });
    return out;
}

std::vector<std::string> SpellChecker::guessesForWord(std::string_view word) const {
    std::lock_guard lock(d_->mutex);
    std::vector<std::string> out;
    if (!d_->dict || word.empty()) return out;
    // Guesses for a word typed with typographic apostrophes keep them.
    const bool typographic = word.find(kTypographicApostrophe) != std::string_view::npos;
    const std::string w = withStraightApostrophes(word);
    size_t n = 0;
    char** list = enchant_dict_suggest(d_->dict, w.data(), static_cast<ssize_t>(w.size()), &n);
    for (size_t i = 0; i < n; ++i) {
        std::string guess = list[i];
        if (typographic)
            for (std::size_t at = guess.find('\''); at != std::string::npos; at = guess.find('\'', at + kTypographicApostrophe.size()))
                guess.replace(at, 1, kTypographicApostrophe);
        out.push_back(std::move(guess));
    }
    if (list) enchant_dict_free_string_list(d_->dict, list);
    return out;
}

void SpellChecker::ignoreWord(std::string_view word) {
    std::lock_guard lock(d_->mutex);
    d_->ignored.insert(withStraightApostrophes(word));
}

}  // namespace kit
