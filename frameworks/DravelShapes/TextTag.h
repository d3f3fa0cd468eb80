#pragma once
// Text tags: placeholders written "<%" name "%>" in a graphic's text, which
// the program replaces with a value when the text is shown (page number,
// canvas title, date ...). This file finds and makes them; the values come
// from the program's resolver (see TextArea::setTagResolver) and, for what
// the model knows itself, from modelValue.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "draw/AttributedString.h"

class TextArea;
class ZDPortfolio;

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

    // The value of a tag the model answers itself (canvas title, number and
    // count, layer and graphic name, the graphic's width and height in
    // points, date and time); false for any other.
    static bool modelValue(const TextArea& area, const std::string& name, std::string& value);

    // What tags of those kinds (TextTagType bits) show changed for the
    // portfolio: every text on its canvases and shared layers that holds
    // such a tag asks for its values again, and a graphic whose shown text
    // changed tells its canvas (a change of text), so views and rows draw it
    // anew. The document is not edited by it.
    static void notifyOfChangeToTagTypes(unsigned tagTypes, const ZDPortfolio& portfolio);

    bool operator==(const TextTag&) const = default;
};
