/*
 * Builds short localized phrases for graphics, their styles and shape names. The style summary of
 * a graphic joins the phrases that the two shortHumanReadableDescription overloads give for its
 * kind, fill, stroke and shadow, as chosen by a bit mask. An empty phrase means there is nothing
 * to say and is skipped when joining.
 */
#include "DravelShapes/ZDGraphicDescriptions.h"

#include <cstdio>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "foundation/Strings.h"

std::string shortHumanReadableDescription(const Graphic& graphic) {
    // Kinds from the most specific class down; a shape is named by its shape.
    const std::string_view cls = graphic.className();
    if (cls == "TableGroup") return fnd::localizedString("Table");
    if (cls == "Subgraph") return fnd::localizedString("Subgraph");
    if (graphic.isGroup()) return fnd::localizedString("Group");
    if (graphic.isLineGraphic()) return fnd::localizedString("Line");
    if (auto* shaped = dynamic_cast<const ShapedGraphic*>(&graphic))
        if (shaped->shape() && !shaped->shape()->shapeName().empty()) return shaped->shape()->shapeName();
    return fnd::localizedString("Shape");
}

std::string shortHumanReadableDescription(const StyleElement& style, unsigned kinds) {
    // Only a mask of zero matters here; otherwise the class of the style decides the wording,
    // whichever bits are set.
    if (kinds == 0) return {};
    if (const auto* fill = dynamic_cast<const FillStyleElement*>(&style)) {
        if (!fill->draws()) return fnd::localizedString("No Fill");
        switch (fill->fillType()) {
            case FillStyleElement::LinearGradient: return fnd::localizedString("Gradient Fill");
            case FillStyleElement::RadialGradient: return fnd::localizedString("Radial Fill");
            default: return fill->color().isPattern() ? fnd::localizedString("Pattern Fill") : fnd::localizedString("Fill");
        }
    }
    if (const auto* stroke = dynamic_cast<const StrokeStyleElement*>(&style)) {
        if (!stroke->draws()) return fnd::localizedString("No Line");
        char width[32];
        // The %g format drops trailing zeros, so 2.0 gives "2 pt " and 1.5 gives "1.5 pt ". The
        // trailing space separates the width from the localized word added below.
        std::snprintf(width, sizeof width, "%g pt ", stroke->lineWidth());
        return width + fnd::localizedString(stroke->linePattern() == 0 ? "Line" : "Dashed Line");
    }
    if (dynamic_cast<const ShadowStyleElement*>(&style))
        return fnd::localizedString(style.draws() ? "Shadow" : "No Shadow");
    return {};
}

std::string shortHumanReadableStyleDescription(const Graphic& graphic, unsigned kinds) {
    std::string out;
    auto add = [&](const std::string& part) {
        if (part.empty()) return;
        if (!out.empty()) out += ", ";
        out += part;
    };
    if (kinds & 32) add(shortHumanReadableDescription(graphic));
    if ((kinds & 1) && graphic.fillStyle()) add(shortHumanReadableDescription(*graphic.fillStyle(), 1));
    if ((kinds & 2) && graphic.strokeStyle()) add(shortHumanReadableDescription(*graphic.strokeStyle(), 2));
    // A shadow that is not drawn is left out, whereas an undrawn fill or stroke is still named.
    // With kinds 7, no fill, a solid 1 point stroke and no shadow, the result is "No Fill, 1 pt
    // Line".
    if ((kinds & 4) && graphic.shadowStyle() && graphic.shadowStyle()->draws())
        add(shortHumanReadableDescription(*graphic.shadowStyle(), 4));
    // With no part to show, the graphic's kind stands in, so a mask of zero still gives a
    // description.
    return out.empty() ? shortHumanReadableDescription(graphic) : out;
}

std::string shortHumanReadableDescriptionForShapeName(std::string_view name) {
    if (name.empty()) return fnd::localizedString("Shape");
    if (name == "Bezier") return fnd::localizedString("Drawn Shape");
    std::string words;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == '_' || c == '-') {
            // Leading separators vanish and runs collapse into one space: "_a__b" becomes "a b".
            if (!words.empty() && words.back() != ' ') words += ' ';
            continue;
        }
        const bool upper = c >= 'A' && c <= 'Z';
        const bool digit = c >= '0' && c <= '9';
        const char prev = i > 0 ? name[i - 1] : ' ';
        const bool prevLower = prev >= 'a' && prev <= 'z';
        const bool prevDigit = prev >= '0' && prev <= '9';
        // A space goes before a capital that follows a lower-case letter or digit, and before a
        // digit that follows a lower-case letter. "RoundedRectangle2" becomes "Rounded Rectangle
        // 2", while the capitals in "XMLShape" keep it whole. The call to back() is reached only
        // when the previous character was a letter or digit already appended, so words is not
        // empty there.
        if (i > 0 && ((upper && (prevLower || prevDigit)) || (digit && prevLower)) && words.back() != ' ') words += ' ';
        words += c;
    }
    // The split words are the lookup key, so changing how names are split also changes which
    // translations are found.
    return fnd::localizedString(words);
}
