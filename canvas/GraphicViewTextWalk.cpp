// Tab and back-tab on the canvas: the next or previous editable text of the
// canvas (its own layers and those shown from master canvases, visible ones
// only, in drawing order) opens for editing with all of it selected; the
// walk wraps round at both ends.

#include <algorithm>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"

std::vector<TextArea*> GraphicView::editableTextsOfCanvas() const {
    std::vector<TextArea*> texts;
    ZDModel* m = graphModel();
    if (!m) return texts;
    for (const auto& layer : m->combinedLayers()) {
        if (!layer || !layer->isVisible()) continue;
        for (const auto& g : layer->graphics())
            if (g) g->addEditableText(texts);
    }
    return texts;
}

void GraphicView::selectNextText(TextArea* current) { walkText(current, true); }
void GraphicView::selectPreviousText(TextArea* current) { walkText(current, false); }

void GraphicView::walkText(TextArea* current, bool forward) {
    if (presentationMode() || isReadOnly()) return;
    const std::vector<TextArea*> texts = editableTextsOfCanvas();
    if (texts.empty()) return;
    const auto it = current ? std::find(texts.begin(), texts.end(), current) : texts.end();
    const std::size_t n = texts.size();
    std::size_t index;
    if (it == texts.end()) index = forward ? 0 : n - 1;  // a text not in the list counts as none
    else {
        const std::size_t i = static_cast<std::size_t>(it - texts.begin());
        index = forward ? (i + 1) % n : (n - 1 + i) % n;
    }
    TextArea* next = texts[index];
    if (next->graphic())
        if (ZDSelection* sel = selection()) sel->clearAndSelectGraphic(next->graphic()->shared_from_this());
    editTextArea(next);
}
