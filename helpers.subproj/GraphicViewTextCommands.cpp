// Text and style commands of the canvas view: the hyphenation toggle and
// restyling the selection from the canvas's diagram style, and text turned
// into shapes of its glyphs.
#include <set>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelShapes/ZDTextConversion.h"
#include "DravelShapes/layout/OutlineStyler.h"
#include "DravelShapes/layout/ZDOutlineEditing.h"
#include "DravelShapes/layout/ZDOutlineNode.h"
#include "canvas/GraphicView.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"
#include "DravelShapes/ZDApplicationServices.h"
#include "helpers.subproj/GraphicViewCommandSupport.h"

namespace canvascommands {

namespace {

// The texts the toggle acts on: those of the graphic being edited, else
// those of the selected graphics in selection order; empty texts hold no
// setting and are left out.
std::vector<TextArea*> hyphenationTexts(GraphicView& view) {
    std::vector<TextArea*> all, texts;
    if (Graphic* editing = view.editingGraphic()) editing->addEditableText(all);
    else
        for (const auto& g : selectedGraphics(view)) g->addEditableText(all);
    for (TextArea* t : all)
        if (t && !t->contents().empty()) texts.push_back(t);
    return texts;
}

}  // namespace

int allowHyphenation(GraphicView& view, bool apply) {
    std::vector<TextArea*> texts = hyphenationTexts(view);
    if (texts.empty()) return -1;
    bool on = false;
    for (TextArea* t : texts)
        if (!t->allowsHyphenation()) on = true;
    if (apply)
        for (TextArea* t : texts) t->setAllowsHyphenation(on, view.undoManager());
    return on ? 1 : 0;
}

bool hasOutlineStyle(const ZDModel& model) { return ZDApplicationServices::shared().canvasHasDiagramStyle(model); }

bool synchronizeStyle(GraphicView& view) {
    ZDModel* model = view.graphModel();
    if (!model || !hasOutlineStyle(*model)) return false;
    Graphics selected = selectedGraphics(view);
    std::set<Graphic*> touching;
    for (const auto& g : selected)
        if (!g->isLocked()) touching.insert(g.get());
    if (touching.empty()) return false;
    ZDOutlineTree& tree = ZDOutlineEditing::outlineForModel(*model);
    if (!tree.rootNode()) return false;
    fnd::UndoManager* um = model->undoManager();
    ZDPortfolio* portfolio = model->portfolio();
    if (um) um->beginUndoGrouping();
    if (portfolio) portfolio->setIsAccumulatingGraphicChanges(true);
    // Each graphic its own prototype: the style's look replaces the user's.
    for (Graphic* g : touching) OutlineStyler::setPrototype(*g, g->shared_from_this());
    OutlineStyler::applyAutoStyleToTreeRootedAt(*tree.rootNode(), tree, *model, &touching, false, false, um);
    if (portfolio) portfolio->setIsAccumulatingGraphicChanges(false);
    if (um) {
        um->endUndoGrouping();
        um->setActionName(fnd::localizedString("Restyle Selection", "UndoStrings"));
    }
    return true;
}

void registerTextCommands() {
    GraphicView::registerCommand("toggleHyphenation:", [](GraphicView& v, kit::Object*) {
        asOneStep(v, "Hyphenation", [&] { return allowHyphenation(v, true) >= 0; });
    });
    // The selected graphics' text becomes shapes in front of them, selected.
    GraphicView::registerCommand("convertTextToPaths:", [](GraphicView& v, kit::Object*) {
        if (v.editingGraphic()) v.endEditing();
        Graphics graphics = selectedGraphics(v), made;
        asOneStep(v, "Convert Text to Shapes", [&] {
            made = convertTextToShapes(graphics, v.undoManager());
            return !made.empty();
        });
        if (made.empty()) beep();
        else if (ZDSelection* sel = v.selection()) sel->clearAndSelectGraphics(made);
    });
    GraphicView::registerCommand("synchronizeStyle:", [](GraphicView& v, kit::Object*) {
        if (!synchronizeStyle(v)) beep();
    });
}

}  // namespace canvascommands
