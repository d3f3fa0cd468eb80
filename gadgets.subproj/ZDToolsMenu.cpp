/*
 * Rebuilds the tools menu from the shared manager's list whenever the menu asks for an update, so
 * its items follow reloads and changed hot keys.
 */
#include "gadgets.subproj/ZDToolsMenu.h"

#include "gadgets.subproj/ZDTool.h"
#include "gadgets.subproj/ZDToolManager.h"
#include "kit/ImageRegistry.h"

ZDToolsMenuDelegate& ZDToolsMenuDelegate::shared() {
    static ZDToolsMenuDelegate delegate;
    return delegate;
}

void ZDToolsMenuDelegate::menuNeedsUpdate(kit::Menu& menu) { fillMenu(menu); }

void ZDToolsMenuDelegate::fillMenu(kit::Menu& menu) {
    menu.removeAllItems();
    // Counts only the tools listed here, so after a divider a tag is lower than the tool's index
    // in allTools().
    long tag = 0;
    for (ZDTool* tool : ZDToolManager::sharedToolManager().floatingTools()) {
        kit::MenuItem* item =
            menu.addItem(tool->localizedLabel() + tool->parentheticalHotKeyString(), kit::Selector("chooseToolFromMenu:"));
        item->setTag(tag++);
        item->setRepresentedObject(tool->label());
        item->setImage(kit::ImageRegistry::shared().render(tool->imageName(), {16, 16}, 2.0));
    }
}
