#pragma once
// A two-column table as attributed text: one line per entry of a
// dictionary (in key order), the key, then its value. Key attributes whose
// paragraph style aligns right put the keys flush against the value column;
// wrapped values stay in their column.

#include "draw/AttributedString.h"
#include "foundation/Value.h"

// The table of dict, indented by indent points; no last line break. An
// empty or non-dictionary value gives an empty text.
draw::AttributedString ZATableFromDict(const fnd::Value& dict, const draw::TextAttributes& keyAttributes,
                                       const draw::TextAttributes& valueAttributes, double indent);
// How a value is written in the table: strings as they stand, numbers and
// booleans plainly, lists joined by ", ", anything else by its description.
std::string ZATableValueString(const fnd::Value& value);
