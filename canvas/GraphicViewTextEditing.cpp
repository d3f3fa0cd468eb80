// Opening text for editing from the keyboard: Return or Enter on the canvas
// edits the text of the selection.

#include "DravelShapes/TextArea.h"
#include "canvas/GraphTextView.h"
#include "canvas/GraphicView.h"
#include "kit/Event.h"

GraphTextView* GraphicView::editTextArea(TextArea* text) {
    GraphTextView* editor = startEditingText(text);
    if (editor) editor->setSelectedRange({0, editor->string().size()});
    return editor;
}

void GraphicView::selectCurrentText() {
    if (isReadOnly() || presentationMode()) return;
    std::vector<TextArea*> texts = selectedEditableGraphics();
    if (!texts.empty()) editTextArea(texts.front());
}

void GraphicView::keyDown(const kit::Event& e) {
    const char32_t c = e.firstCharacterIgnoringModifiers();
    const bool plain = !e.has(kit::EventModifierFlags::Command) && !e.has(kit::EventModifierFlags::Option);
    if (plain && (c == 13 || c == 3) && !selectedEditableGraphics().empty() && !isReadOnly() && !presentationMode()) {
        selectCurrentText();
        return;
    }
    kit::View::keyDown(e);
}
