#pragma once
// Text tags: placeholders written "<%" name "%>" in a graphic's text, which
// the program replaces with a value when the text is shown (page number,
// canvas title, date ...). This file finds and makes them; the values are
// supplied by whoever draws (see TextArea::setTagResolver).

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "draw/AttributedString.h"

struct TextTag {
    std::string name;
    draw::Range range;  // of the whole "<%name%>", in UTF-16 units

    static constexpr std::string_view Open = "<%";
    static constexpr std::string_view Close = "%>";

    // "<%" name "%>".
    static std::string tagString(std::string_view name);
    // The tags in a text, in order. A "<%" without a closing "%>", or a name
    // holding "<%", is not a tag. Names are trimmed of spaces.
    static std::vector<TextTag> tagsInString(const std::u16string& text);
    static std::vector<TextTag> tagsInString(std::string_view utf8);
    // The name when the whole string is one tag; empty otherwise.
    static std::string tagNameOfString(std::string_view utf8);
    // The text with every tag replaced by resolve(name); a tag for which
    // resolve answers nothing (returns false) stays as written. Attributes of
    // the tag's first character carry over to its replacement.
    static draw::AttributedString replacingTags(const draw::AttributedString& text,
                                                const std::function<bool(const std::string&, std::string&)>& resolve);

    bool operator==(const TextTag&) const = default;
};
