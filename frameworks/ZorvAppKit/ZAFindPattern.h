#pragma once
// ZAFindPattern: what the find panel looks for: a text, matched literally or
// as a whole word, case-sensitively or not, or a regular expression. It finds
// matches in a UTF-8 string and replaces them.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class ZAFindPattern {
public:
    enum class Kind { Substring, WholeWord, RegularExpression };

    ZAFindPattern(std::string findString, bool ignoreCase = true, Kind kind = Kind::Substring);
    ~ZAFindPattern();
    ZAFindPattern(const ZAFindPattern&);
    ZAFindPattern& operator=(const ZAFindPattern&);

    const std::string& findString() const { return find_; }
    bool ignoreCase() const { return ignoreCase_; }
    Kind kind() const { return kind_; }
    // False for a regular expression that does not compile (it then matches nothing).
    bool isValid() const;

    struct Match {
        std::size_t location = 0;  // byte offset
        std::size_t length = 0;
    };
    // The first match starting at or after from (forwards), or the last one
    // ending at or before from (backwards).
    std::optional<Match> findInString(std::string_view text, std::size_t from = 0, bool backwards = false) const;
    // The first (or, backwards, the last) match lying inside [location, location + length).
    std::optional<Match> findInRange(std::string_view text, std::size_t location, std::size_t length,
                                     bool backwards = false) const;
    // Every match replaced; count gets the number of replacements.
    std::string replaceAllInString(std::string_view text, std::string_view replacement, std::size_t* count = nullptr) const;

private:
    struct Regex;
    std::string find_;
    bool ignoreCase_;
    Kind kind_;
    std::shared_ptr<Regex> regex_;
};
