/*
 * Replaces text with filled Bézier shapes of its glyph outlines. The texts are first collected
 * through groups, then each visible outline becomes a shape on the layer and its source text is
 * emptied. The query runs the same collection and outline test without changing anything.
 */
#include "DravelShapes/ZDTextConversion.h"

#include <algorithm>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "draw/BezierPath.h"
#include "draw/TextLayout.h"
#include "foundation/UndoManager.h"

namespace {

// The texts of a graphic that show something, members of groups included.
void collectTexts(const Graphic& graphic, std::vector<TextArea*>& out) {
    // A locked group ends the walk here, so its members are skipped even when they are not locked
    // themselves.
    if (graphic.isLocked()) return;
    if (auto* group = dynamic_cast<const Group*>(&graphic)) {
        for (const auto& member : group->graphics()) collectTexts(*member, out);
        return;
    }
    std::vector<TextArea*> texts;
    graphic.addEditableText(texts);
    for (TextArea* t : texts)
        if (t && !t->displayedContents().empty()) out.push_back(t);
}

// The glyphs' outlines in canvas coordinates.
draw::BezierPath outlineOf(const TextArea& text) {
    // The layout gives outlines in the text's own space; textTransform() carries them to where the
    // text stands on the canvas.
    return text.layout().glyphOutlines({0, 0}).transformed(text.textTransform());
}

}  // namespace

bool graphicsHaveConvertibleText(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    std::vector<TextArea*> texts;
    for (const auto& g : graphics)
        if (g) collectTexts(*g, texts);
    // Text can have characters but no outline, such as spaces alone, so the outlines decide, not
    // the length.
    return std::any_of(texts.begin(), texts.end(), [](TextArea* t) { return !outlineOf(*t).isEmpty(); });
}

std::vector<std::shared_ptr<Graphic>> convertTextToShapes(const std::vector<std::shared_ptr<Graphic>>& graphics,
                                                          fnd::UndoManager* undoManager) {
    // Collected in full before any change, so inserting shapes cannot disturb the walk through the
    // graphics.
    std::vector<TextArea*> texts;
    for (const auto& g : graphics)
        if (g) collectTexts(*g, texts);
    std::vector<std::shared_ptr<Graphic>> made;
    // One group makes the whole conversion a single undo step. The loop skips with continue, not
    // return, so the group is always closed below.
    if (undoManager) undoManager->beginUndoGrouping();
    for (TextArea* text : texts) {
        Graphic* owner = text->graphic();
        // The shape goes where the graphic's top-level ancestor stands on its layer.
        Graphic* top = owner;
        while (top && top->group()) top = top->group();
        ZDLayer* layer = top ? top->layer() : nullptr;
        if (!layer) continue;
        draw::BezierPath outline = outlineOf(*text);
        // Leaves the text in place when there is nothing to draw in its stead.
        if (outline.isEmpty()) continue;
        // The first character's colour fills the whole shape, even when later characters differ.
        // collectTexts has dropped empty texts, so index 0 exists.
        draw::Color color = text->displayedContents().attributesAtIndex(0).foregroundColorOrDefault();
        auto shape = ShapedGraphic::graphicWithShapeName("Rectangle", outline.bounds());
        // The shape is not in the document yet, so its set-up is not registered for undo; undoing
        // the insertion below removes it whole.
        shape->convertToBezierShapeWithUndoManager(nullptr);
        shape->setBezierPath(outline, nullptr);
        shape->setFillStyle(FillStyleElement::fillWithColor(color), nullptr);
        shape->setStrokeStyleDraws(false, nullptr);
        shape->setShadowStyleDraws(false, nullptr);
        // Taking the ancestor's index pushes the ancestor back by one: with it at 3, the shape
        // gets 3 and the ancestor 4. For a grouped graphic the shape lands in front of the
        // outermost group, not inside it.
        const long at = std::max(layer->indexOfGraphic(top), 0L);
        layer->insertGraphic(shape, std::size_t(at), undoManager);
        text->setContents(draw::AttributedString(), undoManager);
        made.push_back(shape);
    }
    if (undoManager) undoManager->endUndoGrouping();
    return made;
}
