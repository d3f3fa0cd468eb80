#pragma once
// Linked text in a shape for the text editor's link tests: the text with a
// link, where its characters stand, and a click in the editor.

#include <cstddef>
#include <memory>
#include <string>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/TextArea.h"
#include "canvas/GraphTextView.h"
#include "canvas/GraphicView.h"
#include "draw/TextLayout.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Window.h"

namespace linkedtext {

// "Go" then "here" linked to the address, then " plain".
inline void setLinkedText(Graphic& box, const std::string& address) {
    draw::AttributedString s("Gohere plain", draw::AttributedString::defaultAttributes());
    draw::TextAttributes linked = s.attributesAtIndex(2);
    linked.link = address;
    s.setAttributes(linked, {2, 4});
    box.textArea()->setContents(s, nullptr);
}

// The canvas point in the middle of the character at index.
inline draw::Point middleOfCharacter(TextArea* text, std::size_t index) {
    const draw::Rect a = text->layout().caretRect(index), b = text->layout().caretRect(index + 1);
    return text->textTransform().transformPoint({(a.x() + b.x()) / 2, a.midY()});
}

// A click in the editor at the window point, with the modifier flags.
inline void clickEditor(GraphTextView* editor, draw::Point at, kit::Window* window, unsigned flags) {
    editor->mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, at, window, flags));
    editor->mouseUp(kit::Event::mouse(kit::EventType::LeftMouseUp, at, window, flags));
    kit::Application::shared().runFor(0.01);
}

}  // namespace linkedtext
