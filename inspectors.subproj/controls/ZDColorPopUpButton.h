#pragma once
// ZDColorPopUpButton: a colour pop-up (swatches, "Other…" opens the colour
// panel on its own colour well) that its owner may mark as the text colour
// control. While a colour well is active, the canvas text editor takes a
// colour change from the colour panel only when that well belongs to a
// pop-up so marked; otherwise the change is the well's alone.

#include "ZorvUI/ZUIColorWellPopUpButton.h"

namespace kit {
class ColorWell;
}

class ZDColorPopUpButton : public ZUIColorWellPopUpButton {
public:
    explicit ZDColorPopUpButton(const draw::Rect& frame = {});
    ~ZDColorPopUpButton() override;

    bool isTextColorPopUpButton() const { return isTextColorPopUpButton_; }
    void setIsTextColorPopUpButton(bool on) { isTextColorPopUpButton_ = on; }

    // The live pop-up whose colour-panel well is `well`, or null.
    static ZDColorPopUpButton* popUpOfColorWell(const kit::ColorWell* well);

private:
    bool isTextColorPopUpButton_ = false;
};
