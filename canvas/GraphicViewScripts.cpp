// Sub- and superscripts of the selected graphics' texts, outside text editing.

#include "DravelShapes/TextArea.h"
#include "canvas/GraphTextView.h"
#include "canvas/GraphicView.h"
#include "foundation/Strings.h"
#include "foundation/UndoManager.h"

namespace {

// Applies subscript, superscript or neither to the whole text of each selected editable graphic.
// The three commands at the end share one routine, which edits a copy of each text run by run and
// stores it back, all inside one undo group.
enum class Script { Sub, Super, None };

void scriptTexts(GraphicView& view, Script script) {
    const std::vector<TextArea*> texts = view.selectedEditableGraphics();
    fnd::UndoManager* um = view.undoManager();
    // Leaving before the group opens keeps begin and end paired.
    if (texts.empty()) return;
    if (um) um->beginUndoGrouping();
    for (TextArea* text : texts) {
        draw::AttributedString contents = text->editableContents();
        if (contents.empty()) continue;
        // Measured once, before any run changes, so every run is worked out against the same size.
        const double reference = GraphTextView::plainReferenceSize(contents);
        // Copied because setAttributes below alters the contents while the loop walks their runs.
        const std::vector<draw::AttributedString::Run> runs = contents.runs();
        for (const auto& run : runs) {
            draw::TextAttributes a = run.attributes;
            if (script == Script::None) GraphTextView::unscriptAttributes(a, reference);
            else GraphTextView::scriptAttributes(a, script == Script::Sub ? -1 : 1);
            contents.setAttributes(a, run.range);
        }
        text->setContents(contents, um);
    }
    // Without an undo manager the texts are still set, just with no group or action name.
    if (um) {
        const char* name = script == Script::Sub ? "Subscript" : script == Script::Super ? "Superscript" : "Unscript";
        um->setActionName(fnd::localizedString(name, "UndoStrings"));
        um->endUndoGrouping();
    }
}

}  // namespace

void GraphicView::subscript(kit::Object*) { scriptTexts(*this, Script::Sub); }
void GraphicView::superscript(kit::Object*) { scriptTexts(*this, Script::Super); }
void GraphicView::unscript(kit::Object*) { scriptTexts(*this, Script::None); }
