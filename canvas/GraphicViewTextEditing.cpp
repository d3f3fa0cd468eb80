// Opening text for editing from the keyboard: Return or Enter on the canvas
// edits the text of the selection (the keys arrive in GraphicViewMouse.cpp).

#include "DravelShapes/TextArea.h"
#include "canvas/GraphTextView.h"
#include "canvas/GraphicView.h"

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
