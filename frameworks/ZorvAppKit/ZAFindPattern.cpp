/*
 * Searches text for a literal string, a whole word or a regular expression, in either direction.
 * The constructor compiles an expression once; findInString does the searching, and findInRange
 * and replaceAllInString are built on it. Locations and lengths count bytes, and a pattern that is
 * not valid finds nothing.
 */
#include "ZorvAppKit/ZAFindPattern.h"

#include <algorithm>
#include <cctype>
#include <regex>

struct ZAFindPattern::Regex {
    std::regex re;
};

namespace {

// In UTF-8, bytes from 0x80 up belong to multi-byte characters; they count as word bytes, so "caf"
// is not a whole word in "café".
bool isWordByte(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; }

bool equalBytes(std::string_view a, std::string_view b, bool ignoreCase) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (ignoreCase) {
            x = static_cast<unsigned char>(std::tolower(x));
            y = static_cast<unsigned char>(std::tolower(y));
        }
        if (x != y) return false;
    }
    return true;
}

}  // namespace

ZAFindPattern::ZAFindPattern(std::string findString, bool ignoreCase, Kind kind)
    : find_(std::move(findString)), ignoreCase_(ignoreCase), kind_(kind) {
    if (kind_ == Kind::RegularExpression) {
        try {
            auto flags = std::regex::ECMAScript;
            if (ignoreCase_) flags |= std::regex::icase;
            regex_ = std::make_shared<Regex>(Regex{std::regex(find_, flags)});
        } catch (const std::regex_error&) {
            // A malformed expression leaves regex_ empty, which isValid() reports, so the
            // exception does not reach the caller.
            regex_.reset();
        }
    }
}

ZAFindPattern::~ZAFindPattern() = default;
ZAFindPattern::ZAFindPattern(const ZAFindPattern&) = default;
ZAFindPattern& ZAFindPattern::operator=(const ZAFindPattern&) = default;

bool ZAFindPattern::isValid() const {
    if (kind_ == Kind::RegularExpression) return static_cast<bool>(regex_);
    return !find_.empty();
}

std::optional<ZAFindPattern::Match> ZAFindPattern::findInString(std::string_view text, std::size_t from,
                                                                bool backwards) const {
    if (!isValid()) return std::nullopt;
    std::optional<Match> last;
    // Matches arrive in rising order. Backwards, the latest one ending at or before from is kept
    // until one goes past it: for "ab" in "ab ab ab" with from 5, those at 0 and 3 fit, the one at
    // 6 ends at 8 and stops the scan, and 3 is answered.
    auto accept = [&](Match m) -> bool {  // true: stop
        if (!backwards) return m.location >= from;
        if (m.location + m.length <= from) last = m;
        return m.location + m.length > from;
    };
    if (kind_ == Kind::RegularExpression) {
        std::string s(text);
        // Starts at the beginning of the text whatever from is, so assertions such as \b see the
        // characters before it.
        for (auto it = std::sregex_iterator(s.begin(), s.end(), regex_->re); it != std::sregex_iterator(); ++it) {
            if (it->length(0) == 0) continue;  // empty matches would never advance a search
            Match m{static_cast<std::size_t>(it->position(0)), static_cast<std::size_t>(it->length(0))};
            if (accept(m)) return backwards ? last : std::optional<Match>(m);
        }
        return backwards ? last : std::nullopt;
    }
    // The sum avoids the unsigned wrap that subtracting the sizes would give when the pattern is
    // longer than the text.
    for (std::size_t i = 0; i + find_.size() <= text.size(); ++i) {
        if (!equalBytes(text.substr(i, find_.size()), find_, ignoreCase_)) continue;
        if (kind_ == Kind::WholeWord) {
            bool before = i > 0 && isWordByte(text[i - 1]);
            bool after = i + find_.size() < text.size() && isWordByte(text[i + find_.size()]);
            if (before || after) continue;
        }
        Match m{i, find_.size()};
        if (accept(m)) return backwards ? last : std::optional<Match>(m);
    }
    return backwards ? last : std::nullopt;
}

std::optional<ZAFindPattern::Match> ZAFindPattern::findInRange(std::string_view text, std::size_t location,
                                                               std::size_t length, bool backwards) const {
    if (location > text.size()) return std::nullopt;
    // The check above keeps the subtraction from wrapping: with 10 bytes, location 6 and length
    // 100, the length becomes 4. A backward search then starts from the range's end.
    length = std::min(length, text.size() - location);
    auto m = findInString(text.substr(location, length), backwards ? length : 0, backwards);
    if (m) m->location += location;
    return m;
}

std::string ZAFindPattern::replaceAllInString(std::string_view text, std::string_view replacement,
                                              std::size_t* count) const {
    std::string out;
    std::size_t n = 0, pos = 0;
    // Searches the original text, not out, so a replacement that contains the find string is not
    // matched again. Replacing "aa" by "b" in "aaa" gives "ba" and a count of 1. Matches are never
    // empty, so pos always advances.
    while (auto m = findInString(text, pos)) {
        out.append(text.substr(pos, m->location - pos));
        out.append(replacement);
        pos = m->location + m->length;
        ++n;
    }
    out.append(text.substr(pos));
    if (count) *count = n;
    return out;
}
