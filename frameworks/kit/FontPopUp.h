#pragma once
// kit::FontPopUp: a pop-up button of the installed font families (through
// fontconfig), each shown in its own face when the list is short enough to
// draw that way (MaxFamiliesInOwnFace).
//
// Choosing a family selects it and sets it: the shared FontManager sends
// changeFont: along the responder chain with the family as the change (the
// receiver converts its fonts), then the pop-up's own action, if any, is
// sent. Before its menu opens the pop-up shows the family of the font
// manager's selected font.

#include <string>
#include <vector>

#include "kit/PopUpButton.h"

namespace kit {

class FontPopUp : public PopUpButton {
public:
    static constexpr std::size_t MaxFamiliesInOwnFace = 400;

    explicit FontPopUp(const draw::Rect& frame = {});

    // The families listed (the installed ones, sorted); reloadFamilies asks
    // fontconfig again (fonts installed meanwhile).
    const std::vector<std::string>& families() const { return families_; }
    void reloadFamilies();
    // Tells the font manager when a family is chosen (on by default).
    bool setsFontManagerFamily() const { return setsFontManager_; }
    void setSetsFontManagerFamily(bool on) { setsFontManager_ = on; }

    std::string selectedFamily() const { return titleOfSelectedItem(); }
    // Selects the family's item; false (selection kept) when it is not listed.
    bool selectFamily(const std::string& family);
    // Shows the family of the font manager's selected font.
    void takeFamilyFromFontManager();

    // Chooses the family at index as the user does from the open menu.
    void chooseItemAtIndex(long index) override;
    void mouseDown(const Event& e) override;

private:
    std::vector<std::string> families_;
    bool setsFontManager_ = true;
};

}  // namespace kit
