/*
 * Searches a canvas: given a term, it returns the graphics that match it. The visible set is
 * worked out anew on each call from the model and the stored search string; nothing is cached. An
 * empty search bypasses the matching and yields the whole canvas, while a non-empty one goes
 * through the static filter, which a caller with its own list and string can use without a view.
 */
#include "stencils/ZDAbstractStencilView.h"

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDGraphicDescriptions.h"
#include "DravelShapes/ZDModel.h"
#include "stencils/ZDStencilText.h"

namespace {

// Numbers are searched in their std::to_string form: the real 1.5 becomes 1.500000, which a search
// for 1.5 still finds. Value types not tested here give an empty text.
std::string valueText(const fnd::Value& v) {
    if (v.isString()) return v.stringValue();
    if (v.isInteger()) return std::to_string(v.integerValue());
    if (v.isReal()) return std::to_string(v.realValue());
    if (v.isBoolean()) return v.boolValue() ? "1" : "0";
    return {};
}

bool graphicMatches(const Graphic& g, const std::string& term) {
    using zdstencil::containsIgnoringCase;
    if (auto* shaped = dynamic_cast<const ShapedGraphic*>(&g))
        if (shaped->shape() && containsIgnoringCase(shaped->shape()->shapeName(), term)) return true;
    const std::string label = g.graphicName().empty() ? shortHumanReadableDescription(g) : g.graphicName();
    if (containsIgnoringCase(label, term)) return true;
    std::vector<TextArea*> texts;
    g.addEditableText(texts);
    for (TextArea* t : texts)
        if (t && containsIgnoringCase(t->editableContents().string(), term)) return true;
    if (auto* solid = dynamic_cast<const SolidGraphic*>(&g))
        if (solid->textArea() && !solid->textArea()->isEmpty() &&
            containsIgnoringCase(solid->textArea()->editableContents().string(), term))
            return true;
    if (g.notes() && containsIgnoringCase(g.notes()->string(), term)) return true;
    if (g.userData().isDictionary() && !g.userData().dictionaryValue().empty()) {
        // Keys and values are collected apart, so size=3 followed by tone=red is searched as "size
        // tone 3 red", and a term may run across neighbouring words.
        std::string keys, values;
        for (const auto& [k, v] : g.userData().dictionaryValue()) {
            if (!keys.empty()) keys += ' ';
            if (!values.empty()) values += ' ';
            keys += k;
            values += valueText(v);
        }
        if (containsIgnoringCase(keys + " " + values, term)) return true;
    }
    return false;
}

}  // namespace

std::vector<std::shared_ptr<Graphic>> ZDAbstractStencilView::filterGraphics(
    const std::vector<std::shared_ptr<Graphic>>& graphics, const std::string& searchString, const ZDModel* model) {
    if (model && zdstencil::containsIgnoringCase(model->sheetTitle(), searchString)) return graphics;
    std::vector<std::shared_ptr<Graphic>> out;
    if (searchString.empty()) return out;
    for (const auto& g : graphics)
        if (g && graphicMatches(*g, searchString)) out.push_back(g);
    // Null entries of the input have been dropped, so the result holds no null pointers on this
    // path.
    return out;
}

std::vector<std::shared_ptr<Graphic>> ZDAbstractStencilView::visibleGraphics() const {
    if (!model_) return {};
    if (search_.empty()) return model_->graphics();
    return filterGraphics(model_->graphics(), search_, model_);
}
