#pragma once
// The tools menu (View > Tools): refilled from the shared tool list each
// time it opens, one item per tool with its palette picture and its hot key
// in the title; choosing one makes that tool current and sticky in the key
// window (the canvas view's chooseToolFromMenu:).

#include "kit/Menu.h"

class ZDToolsMenuDelegate : public kit::MenuDelegate {
public:
    static ZDToolsMenuDelegate& shared();
    void menuNeedsUpdate(kit::Menu& menu) override;
    // Fills the menu from the tool list.
    static void fillMenu(kit::Menu& menu);
};
