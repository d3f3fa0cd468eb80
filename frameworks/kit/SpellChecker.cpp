#include "kit/SpellChecker.h"

#include <enchant.h>

#include <cctype>
#include <mutex>
#include <set>

namespace kit {

struct SpellChecker::Impl {
    EnchantBroker* broker = nullptr;
    EnchantDict* dict = nullptr;
    std::string language;
    std::set<std::string> ignored;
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
    if (d_->dict) enchant_broker_free_dict(d_->broker, d_->dict);
    if (d_->broker) enchant_broker_free(d_->broker);
}

const std::string& SpellChecker::language() const { return d_->language; }

bool SpellChecker::setLanguage(const std::string& language) {
    std::lock_guard lock(d_->mutex);
    if (!d_->broker) return false;
    EnchantDict* dict = enchant_broker_request_dict(d_->broker, language.c_str());
    if (!dict) return false;
    if (d_->dict) enchant_broker_free_dict(d_->broker, d_->dict);
    d_->dict = dict;
    d_->language = language;
    return true;
}

bool SpellChecker::isAvailable() const { return d_->dict != nullptr; }

bool SpellChecker::isWordCorrect(std::string_view word) const {
    std::lock_guard lock(d_->mutex);
    if (!d_->dict || word.empty()) return true;
    if (d_->ignored.count(std::string(word))) return true;
    return enchant_dict_check(d_->dict, word.data(), static_cast<ssize_t>(word.size())) == 0;
}

namespace {

bool isLetter(unsigned char c) { return std::isalpha(c) || c >= 0x80; }

// Calls fn(location, length) for each checkable word that starts in
// [start, startLimit) until fn answers true; words run on to their end.
template <class Fn>
bool forEachWord(std::string_view text, std::size_t start, std::size_t startLimit, Fn fn) {
    const std::size_t end = text.size();
    std::size_t i = start;
    // A start inside a word moves to the word's end.
    while (i > 0 && i < end && isLetter(text[i - 1]) && isLetter(text[i])) ++i;
    while (i < end) {
        while (i < end && !isLetter(text[i]) && !std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        if (i >= startLimit) break;
        std::size_t b = i;
        bool digits = false;
        while (i < end) {
            unsigned char c = text[i];
            if (isLetter(c)) {
                ++i;
            } else if (std::isdigit(c)) {
                digits = true;
                ++i;
            } else if (c == '\'' && i + 1 < end && isLetter(text[i + 1]) && i > b) {
                ++i;
            } else {
                break;
            }
        }
        if (i > b && !digits && fn(b, i - b)) return true;
        if (i == b) ++i;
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
    size_t n = 0;
    char** list = enchant_dict_suggest(d_->dict, word.data(), static_cast<ssize_t>(word.size()), &n);
    for (size_t i = 0; i < n; ++i) out.emplace_back(list[i]);
    if (list) enchant_dict_free_string_list(d_->dict, list);
    return out;
}

void SpellChecker::ignoreWord(std::string_view word) {
    std::lock_guard lock(d_->mutex);
    d_->ignored.insert(std::string(word));
}

}  // namespace kit
