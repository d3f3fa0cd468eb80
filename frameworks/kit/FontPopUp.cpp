/*
 * Lists family names in a menu and keeps the selection in step with the shared font manager both
 * ways: a press takes the manager's family in before the menu opens, and a choice sends the chosen
 * family out. Item titles are the family names themselves, so finding, reading back and setting a
 * family all go by title.
 */
#include "kit/FontPopUp.h"

#include "draw/Font.h"
#include "kit/FontManager.h"
#include "kit/Menu.h"

namespace kit {

FontPopUp::FontPopUp(const draw::Rect& frame) : PopUpButton(frame, false) { reloadFamilies(); }

void FontPopUp::reloadFamilies() {
    // Kept as text because the new menu below replaces the items.
    std::string keep = selectedFamily();
    families_ = draw::Font::availableFamilies();
    auto menu = std::make_shared<Menu>();
    // Decided for the whole list: 400 families each get their own face, 401 get none.
    const bool ownFace = families_.size() <= MaxFamiliesInOwnFace;
    for (const std::string& family : families_) {
        MenuItem* item = menu->addItem(family, {});
        item->setRepresentedObject(fnd::Value(family));
        if (ownFace) item->setFontFamily(family);
    }
    setMenu(menu);
    if (!keep.empty()) selectFamily(keep);
}

bool FontPopUp::selectFamily(const std::string& family) {
    MenuItem* item = menu()->itemWithTitle(family);
    if (!item) {
        // A common name drawn by an installed substitute shows the substitute;
        // an unknown family (fontconfig's mere best match) selects nothing.
        if (!draw::Font::availableMembersOfFamily(family).empty()) {
            std::string resolved = draw::Font::resolvedFamilyFor(family);
            item = resolved.empty() ? nullptr : menu()->itemWithTitle(resolved);
        }
    }
    if (!item) return false;
    selectItem(item);
    return true;
}

void FontPopUp::takeFamilyFromFontManager() {
    const auto& font = FontManager::shared().selectedFont();
    if (font) selectFamily(font->familyName());
}

void FontPopUp::chooseItemAtIndex(long index) {
    MenuItem* item = itemAtIndex(index);
    if (!item || !item->isEnabled() || item->isSeparatorItem()) return;
    // Selected first, so that whatever the manager or the action reaches already reads the new
    // family.
    selectItemAtIndex(index);
    if (setsFontManager_) FontManager::shared().modifyFontFamily(item->title());
    if (action()) sendAction();
}

void FontPopUp::mouseDown(const Event& e) {
    if (!isEnabled()) return;
    takeFamilyFromFontManager();
    PopUpButton::mouseDown(e);
}

}  // namespace kit
