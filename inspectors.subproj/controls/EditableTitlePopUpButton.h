#pragma once
// EditableTitlePopUpButton: a pop-up button whose selected item's title is
// edited in place after an Alt-click; the button is as wide as its title
// plus 55 points. When the edit ends the button sends popUpDidChangeTitle:
// to its target.

#include <memory>

#include "kit/PopUpButton.h"
#include "kit/TextField.h"

class EditableTitlePopUpButton : public kit::PopUpButton, public kit::TextFieldDelegate {
public:
    explicit EditableTitlePopUpButton(const draw::Rect& frame = {0, 0, 120, 24});
    ~EditableTitlePopUpButton() override;

    static constexpr double TitlePadding = 55;

    void mouseDown(const kit::Event& e) override;
    void selectItemAtIndex(long index);
    void resetSizeBasedOnTitle();
    // The in-place editor while the title is edited (owned by the superview), else null.
    kit::TextField* fieldEditor() const { return editor_; }
    const draw::Rect& lastFieldEditorFrame() const { return lastEditorFrame_; }
    void beginEditingTitle();

    void controlTextDidEndEditing(kit::TextField& field, int movement) override;

private:
    kit::TextField* editor_ = nullptr;
    draw::Rect lastEditorFrame_{};
};
