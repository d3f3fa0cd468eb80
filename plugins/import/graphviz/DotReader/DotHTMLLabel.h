#pragma once
// Graphviz's HTML-like labels read as rich text: the text of every element,
// <BR/> as a line break, <FONT COLOR FACE POINT-SIZE>, <B>, <I>, <U>, <S>,
// <SUB> and <SUP> as text attributes, and the cells of tables in row order,
// one per line. Entities (&amp; &lt; &gt; &quot; &apos; &nbsp; and numeric
// ones) are resolved. Nothing is loaded: images and unknown elements keep
// only their text. Nesting deeper than the limit is ignored (its text kept).

#include <string_view>

#include "draw/AttributedString.h"

namespace dotimport {

draw::AttributedString attributedStringFromHTMLLabel(std::string_view html, const draw::TextAttributes& base);
// The plain text the label shows (what the rich text holds).
std::string plainTextOfHTMLLabel(std::string_view html);

}  // namespace dotimport
