#pragma once
// ZDScaleUnitsMenuOptions: the items of the units menus and pop-ups.
//
// The model layer describes the items; the desktop layer builds its menu or
// pop-up from them (menuForTarget / addItemsToPopUp), each item sending the
// caller's action with the unit code as tag.

#include <string>
#include <vector>

struct ZDScaleUnitsMenuItem {
    std::string title;  // the unit's menu string ("Inches"); empty for a separator
    int tag = 0;        // the unit code; -1 for a separator
    bool checked = false;
    bool isSeparator() const { return tag == -1; }
};

class ZDScaleUnitsMenuOptions {
public:
    // The items in menu order: imperial units, metric units, then points,
    // picas and pixels, the groups parted by separators; the item of
    // currentSelection is checked.
    static std::vector<ZDScaleUnitsMenuItem> menuItems(int currentSelection);
    // The title of a unit in the menu ("Inches"); empty for an unknown code.
    static std::string menuStringForUnit(int units);
};
