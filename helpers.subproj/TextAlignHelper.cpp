/*
 * Applies horizontal alignment and vertical placement to the text of a list of graphics. Alignment
 * gathers the text areas into a flat list and sets each one, while placement walks the graphics
 * and goes down into groups by recursion. Both bracket their work in an undo group if a manager is
 * given, and name the action after closing it.
 */
#include "helpers.subproj/TextAlignHelper.h"

#include "DravelShapes/Group.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "draw/AttributedString.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"

namespace {

std::vector<TextArea*> editableTexts(const TextAlignHelper::Graphics& graphics) {
    std::vector<TextArea*> texts;
    for (const auto& g : graphics)
        if (g) g->addEditableText(texts);
    return texts;
}

draw::TextAlignment textAlignment(int alignment) {
    switch (alignment) {
        case 1: return draw::TextAlignment::Center;
        case 2: return draw::TextAlignment::Right;
        case 3: return draw::TextAlignment::Justified;
        // 0 and numbers outside 1 to 3 fall back to left, so 7 also aligns left.
        default: return draw::TextAlignment::Left;
    }
}

bool placeIn(int placement, const TextAlignHelper::Graphics& graphics, fnd::UndoManager* um) {
    bool changed = false;
    for (const auto& g : graphics) {
        // A locked group is skipped with its members, since the recursion is not reached.
        if (!g || g->isLocked()) continue;
        if (auto* solid = dynamic_cast<SolidGraphic*>(g.get())) {
            auto style = solid->textPositionStyle();
            // Text already at this placement is left alone and does not count as a change.
            if (style && style->textPlacement() == placement) continue;
            solid->setTextPlacement(placement, um);
            changed = true;
        } else if (auto* group = dynamic_cast<Group*>(g.get())) {
            // The recursive call stands left of the || so that it runs even when changed is
            // already true; the other way round, later groups would be skipped.
            changed = placeIn(placement, group->graphics(), um) || changed;
        }
    }
    return changed;
}

void name(fnd::UndoManager* um) {
    if (um) um->setActionName(fnd::localizedString("Alignment", "UndoStrings"));
}

}  // namespace

bool TextAlignHelper::align(int alignment, const Graphics& graphics, fnd::UndoManager* um) {
    auto texts = editableTexts(graphics);
    if (texts.empty()) return false;
    if (um) um->beginUndoGrouping();
    for (TextArea* text : texts) text->setHorizontalAlignment(textAlignment(alignment), um);
    if (um) um->endUndoGrouping();
    name(um);
    return true;
}

bool TextAlignHelper::place(int placement, const Graphics& graphics, fnd::UndoManager* um) {
    if (um) um->beginUndoGrouping();
    bool changed = placeIn(placement, graphics, um);
    if (um) um->endUndoGrouping();
    if (changed) name(um);
    return changed;
}

bool TextAlignHelper::canAlignGraphics(const Graphics& graphics) { return !editableTexts(graphics).empty(); }

bool TextAlignHelper::canPlaceGraphics(const Graphics& graphics) {
    for (const auto& g : graphics) {
        if (!g || g->isLocked()) continue;
        if (g->isSolidGraphic()) return true;
        if (auto* group = dynamic_cast<Group*>(g.get()); group && canPlaceGraphics(group->graphics())) return true;
    }
    return false;
}
