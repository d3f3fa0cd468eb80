/*
 * Lets the title of a pop-up's selected item be edited in a text field laid over the button.
 * beginEditingTitle adds the field to the superview, and controlTextDidEndEditing stores the text,
 * resizes the button and sends the action. editor_ is non-null only while an edit is running, and
 * it guards both ends.
 */
#include "inspectors.subproj/controls/EditableTitlePopUpButton.h"

#include <cmath>

#include "draw/AttributedString.h"
#include "draw/Font.h"
#include "draw/TextLayout.h"
#include "foundation/RunLoop.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/Window.h"

EditableTitlePopUpButton::EditableTitlePopUpButton(const draw::Rect& frame) : kit::PopUpButton(frame) {}

EditableTitlePopUpButton::~EditableTitlePopUpButton() {
    // The field belongs to the superview and can outlive the button, so it must not keep a pointer
    // to it.
    if (editor_) editor_->setDelegate(nullptr);
}

void EditableTitlePopUpButton::mouseDown(const kit::Event& e) {
    if (!(e.modifiers() & kit::EventModifierFlags::Option)) return kit::PopUpButton::mouseDown(e);
    beginEditingTitle();
}

void EditableTitlePopUpButton::beginEditingTitle() {
    if (editor_ || !superview() || !selectedItem()) return;
    // Ends any edit running elsewhere in the window before the new field takes the keyboard.
    if (kit::Window* w = window()) w->makeFirstResponder(nullptr);
    // Over the title, 2 points to the left, growing to the right as typed.
    const draw::Rect f = frame();
    draw::Rect r{f.origin.x - 2, f.origin.y, std::max(40.0, f.size.width - 20), f.size.height};
    auto field = std::make_unique<kit::TextField>(r, selectedItem()->title());
    field->setDelegate(this);
    editor_ = superview()->addSubview(std::move(field));
    lastEditorFrame_ = r;
    if (kit::Window* w = window()) w->makeFirstResponder(editor_);
    editor_->selectText();
}

void EditableTitlePopUpButton::controlTextDidEndEditing(kit::TextField& field, int) {
    if (&field != editor_) return;
    const std::string title = field.stringValue();
    kit::TextField* done = editor_;
    // Cleared before the field is hidden, so a second end notice from it fails the test above.
    editor_ = nullptr;
    // An empty entry keeps the old title.
    if (kit::MenuItem* item = selectedItem(); item && !title.empty()) item->setTitle(title);
    // Selects the same item again to pick up the new title and fit the width to it.
    selectItemAtIndex(indexOfSelectedItem());
    done->setDelegate(nullptr);
    done->setHidden(true);
    // Removed after this turn: the field is still finishing its edit.
    fnd::RunLoop::main().performOnNextTurn([done] { done->removeFromSuperview(); });
    sendAction(kit::Selector("popUpDidChangeTitle:"), target());
}

void EditableTitlePopUpButton::selectItemAtIndex(long index) {
    kit::PopUpButton::selectItemAtIndex(index);
    resetSizeBasedOnTitle();
}

void EditableTitlePopUpButton::resetSizeBasedOnTitle() {
    draw::TextAttributes attrs = draw::AttributedString::defaultAttributes();
    attrs.font = draw::Font::systemFont(13);
    const double width = draw::TextLayout::sizeToFit(draw::AttributedString(title(), attrs)).width;
    draw::Rect f = frame();
    // A title 72.3 points wide gives 73 + 55 = 128.
    f.size.width = std::ceil(width) + TitlePadding;
    setFrame(f);
}
