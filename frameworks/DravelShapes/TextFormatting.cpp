/*
 * Changes text attributes one run at a time. The callers supply a small function that edits one
 * run's attributes, and changeText applies it either to the live editing storage or to the stored
 * contents. Graphics are first broken down by eachSolid, which goes through nested groups; for
 * each solid graphic the font style is changed first, then the runs of its text. New text is
 * written back just when it differs from the old, so repeating a change leaves text and undo
 * alone.
 */
#include "DravelShapes/TextFormatting.h"

#include <cmath>
#include <functional>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "draw/AttributedString.h"
#include "draw/Font.h"

namespace {

using RunChange = std::function<void(draw::TextAttributes&)>;

// The loop reads the runs of the untouched original and writes into a copy, so setting attributes
// can't disturb the runs being walked. Each run gets its whole attribute set back, with everything
// the change left alone.
draw::AttributedString changedRuns(const draw::AttributedString& text, const RunChange& change) {
    draw::AttributedString changed = text;
    for (const auto& run : text.runs()) {
        draw::TextAttributes a = run.attributes;
        change(a);
        changed.setAttributes(a, run.range);
    }
    return changed;
}

// Every run of the text; the storage while it is being edited.
void changeText(TextArea& text, fnd::UndoManager* um, const RunChange& change) {
    // The undo manager isn't used on this branch. A text area that is editing but has no storage
    // falls through to the contents below.
    if (TextStorage* storage = text.isEditing() ? text.textStorage() : nullptr) {
        if (storage->length() == 0) return;
        const draw::AttributedString changed = changedRuns(storage->attributedString(), change);
        if (changed == storage->attributedString()) return;
        storage->edit([&](draw::AttributedString& s) { s = changed; });
        return;
    }
    const draw::AttributedString contents = text.editableContents();
    if (contents.empty()) return;
    const draw::AttributedString changed = changedRuns(contents, change);
    if (changed != contents) text.setContents(changed, um);
}

// Each solid graphic among the graphic and its group's members.
void eachSolid(Graphic& graphic, const std::function<void(SolidGraphic&)>& fn) {
    // A group is never passed to fn itself; the recursion reaches solids at any depth and skips
    // null members.
    if (auto* group = dynamic_cast<Group*>(&graphic)) {
        for (const auto& member : group->graphics())
            if (member) eachSolid(*member, fn);
        return;
    }
    if (auto* solid = dynamic_cast<SolidGraphic*>(&graphic)) fn(*solid);
}

void convertFonts(Graphic& graphic, fnd::UndoManager* um, const std::function<draw::Font(const draw::Font&)>& convert) {
    eachSolid(graphic, [&](SolidGraphic& solid) {
        // A graphic without a font style starts from the default one, and gets a style of its own
        // just when the conversion alters that font.
        auto style = solid.fontStyle() ? solid.fontStyle() : FontStyleElement::defaultFontStyle();
        const draw::Font converted = convert(style->font());
        if (converted != style->font()) solid.setFontStyle(style->styleWithFont(converted), um);
        // Runs without a font of their own draw in the font style's: they get the converted one.
        if (TextArea* text = solid.textArea())
            changeText(*text, um, [&](draw::TextAttributes& a) { a.font = a.font ? convert(*a.font) : converted; });
    });
}

}  // namespace

namespace TextFormatting {

void convertContainedFontsToFontFamily(Graphic& graphic, const std::string& family, fnd::UndoManager* um) {
    if (family.empty()) return;
    convertFonts(graphic, um, [&](const draw::Font& f) {
        // Handing back the same font keeps the later comparisons equal, so nothing is set for it.
        return f.familyName() == family ? f : f.withFamilyName(family);
    });
}

void convertContainedFontsToFontFace(Graphic& graphic, const std::string& postScriptName, fnd::UndoManager* um) {
    if (postScriptName.empty()) return;
    convertFonts(graphic, um, [&](const draw::Font& f) {
        return f.postScriptName() == postScriptName ? f : f.withFace(postScriptName);
    });
}

void convertContainedFontsToFontSize(Graphic& graphic, double pointSize, fnd::UndoManager* um) {
    // Written as a negation so that NaN, which fails every comparison, is refused too; infinity is
    // left to isfinite.
    if (!(pointSize > 0) || !std::isfinite(pointSize)) return;
    convertFonts(graphic, um, [&](const draw::Font& f) {
        return f.pointSize() == pointSize ? f : f.withSize(pointSize);
    });
}

void changeTextColor(Graphic& graphic, const draw::Color& color, fnd::UndoManager* um) {
    eachSolid(graphic, [&](SolidGraphic& solid) {
        auto style = solid.fontStyle() ? solid.fontStyle() : FontStyleElement::defaultFontStyle();
        // The style and the runs are tested apart, because runs can carry other colours even when
        // the style already has this one.
        if (!(style->textColor() == color)) solid.setFontStyle(style->styleWithTextColor(color), um);
        if (TextArea* text = solid.textArea())
            changeText(*text, um, [&](draw::TextAttributes& a) { a.foregroundColor = color; });
    });
}

void useStandardKerning(TextArea& text, fnd::UndoManager* um) {
    // Removes the attribute, whereas a stored 0 is an explicit value; the two compare as different
    // attributes.
    changeText(text, um, [](draw::TextAttributes& a) { a.kerning.reset(); });
}

void turnOffKerning(TextArea& text, fnd::UndoManager* um) {
    changeText(text, um, [](draw::TextAttributes& a) { a.kerning = 0.0; });
}

void setTracking(TextArea& text, double points, fnd::UndoManager* um) {
    if (!std::isfinite(points)) return;
    changeText(text, um, [points](draw::TextAttributes& a) { a.kerning = points; });
}

void setInterLineSpacing(TextArea& text, double points, fnd::UndoManager* um) {
    // Checked before the clamp below, which would let NaN through: NaN < 0 is false. A spacing of
    // -3 becomes 0.
    if (!std::isfinite(points)) return;
    const double spacing = points < 0 ? 0.0 : points;
    changeText(text, um, [spacing](draw::TextAttributes& a) {
        // Starting from the run's own paragraph style keeps its other settings, such as alignment,
        // as they were.
        draw::ParagraphStyle p = a.paragraphStyleOrDefault();
        p.lineSpacing = spacing;
        a.paragraphStyle = p;
    });
}

}  // namespace TextFormatting
