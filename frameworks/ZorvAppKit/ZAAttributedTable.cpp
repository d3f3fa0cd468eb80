/*
 * Lays out a dictionary as tabbed text in two passes: the first measures the keys to find where
 * the value column starts, the second appends the entries. One paragraph style with matching tab
 * stops and indents is then set over the whole text, so the columns line up across the lines.
 */
#include "ZorvAppKit/ZAAttributedTable.h"

#include <algorithm>

#include "draw/TextLayout.h"

namespace {
constexpr double ColumnGap = 8;
}

// Nested lists are flattened by the recursion: 1 and the list 2, 3 read "1, 2, 3".
std::string ZATableValueString(const fnd::Value& value) {
    if (value.isString()) return value.stringValue();
    if (value.isArray()) {
        std::string out;
        for (const auto& e : value.arrayValue()) out += (out.empty() ? "" : ", ") + ZATableValueString(e);
        return out;
    }
    return value.debugDescription();
}

draw::AttributedString ZATableFromDict(const fnd::Value& dict, const draw::TextAttributes& keyAttributes,
                                       const draw::TextAttributes& valueAttributes, double indent) {
    draw::AttributedString out;
    if (!dict.isDictionary() || dict.dictionaryValue().empty()) return out;
    const bool rightAligned = keyAttributes.paragraphStyle &&
                              keyAttributes.paragraphStyle->alignment == draw::TextAlignment::Right;
    // Keys and values take the text's defaults where their attributes say nothing.
    draw::TextAttributes keys = draw::AttributedString::defaultAttributes();
    keys.merge(keyAttributes);
    // Alignment has been read above; the paragraph style is dropped here because one common style
    // is set at the end.
    keys.paragraphStyle.reset();
    draw::TextAttributes values = draw::AttributedString::defaultAttributes();
    values.merge(valueAttributes);
    values.paragraphStyle.reset();

    double keyWidth = 0;
    for (const auto& [key, value] : dict.dictionaryValue())
        keyWidth = std::max(keyWidth, draw::TextLayout::sizeToFit(draw::AttributedString(key, keys)).width);
    // With indent 10 and a widest key of 50, values start at 68, and right-aligned keys end at 60.
    const double valueColumn = indent + keyWidth + ColumnGap;

    draw::ParagraphStyle style = valueAttributes.paragraphStyle.value_or(draw::ParagraphStyle());
    style.alignment = draw::TextAlignment::Left;
    // Inherited stops could catch the tabs before the column positions do.
    style.tabStops.clear();
    if (rightAligned) style.tabStops.push_back({draw::TabStopType::Right, indent + keyWidth});
    style.tabStops.push_back({draw::TabStopType::Left, valueColumn});
    // Right-aligned keys are placed by a leading tab to the right stop, so their line starts at 0
    // and the indent is contained in that stop's position.
    style.firstLineHeadIndent = rightAligned ? 0 : indent;
    style.headIndent = valueColumn;

    bool first = true;
    for (const auto& [key, value] : dict.dictionaryValue()) {
        // The break goes before an entry rather than after it, which leaves none at the end.
        if (!first) out.append(draw::AttributedString("\n", values));
        first = false;
        if (rightAligned) out.append(draw::AttributedString("\t", keys));
        out.append(draw::AttributedString(key, keys));
        out.append(draw::AttributedString("\t", values));
        std::string text = ZATableValueString(value);
        // A line break inside a value would start a line in the key column.
        std::replace(text.begin(), text.end(), '\n', ' ');
        out.append(draw::AttributedString(text, values));
    }
    out.setParagraphStyle(style, {0, out.length()});
    return out;
}
