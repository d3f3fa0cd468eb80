#pragma once
// The toolbar of one document window, owned by its controller: the items
// the window makes its own (the tool inspector button, the combine button,
// the tool palette, the search field, the Style Tray), the delegate that
// validates the command items, the tool inspector popover and the
// shape-combination menu.

#include <memory>
#include <string>
#include <vector>

#include "foundation/Value.h"
#include "kit/Selector.h"

class DravelWindowController;
class ZDStyleWidgetController;
namespace kit {
class Menu;
class Object;
class Popover;
class SearchField;
class Toolbar;
class ToolbarItem;
class ToolbarItemValidation;
}

class ZDWindowToolbar {
public:
    explicit ZDWindowToolbar(DravelWindowController& window);
    ~ZDWindowToolbar();

    // The built-in configuration "ZorvDravelKelm" (used unless one is registered or shipped).
    static fnd::Value defaultToolbarConfiguration();
    // The actions whose toolbar items the window controller validates as
    // their delegate (whatever the item's identifier).
    static const std::vector<kit::Selector>& toolbarDelegateActions();

    // Makes the configuration's item the window's own: its image, its view
    // and, for the command items, the window's validation (they start
    // disabled until validated).
    void prepareItem(const std::shared_ptr<kit::ToolbarItem>& item, kit::Toolbar& toolbar,
                     const std::string& identifier, bool willBeInserted);

    bool isToolbarShown() const;
    void setToolbarShown(bool on);

    // Opens the tool inspector popover under the sending button when the
    // current tool creates graphics and no popover is open.
    void inspectCurrentTool(kit::Object* sender);
    void closePopover();
    kit::Popover* toolInspectorPopover() const { return toolInspectorPopover_.get(); }
    // The shape-combination menu of the toolbar: its title item, Unite,
    // Intersect, Subtract, a separator and Uncombine (made on first use).
    kit::Menu& combineShapesMenu();
    // Pops the combination menu up over the sending view.
    void combineShapesToolbarAction(kit::Object* sender);

    // The style widget of the toolbar's "StyleTray" item, made with the
    // first such item; none while no item shows it.
    ZDStyleWidgetController* toolbarStyleWidget() const { return toolbarStyleWidget_.get(); }
    // The widget shows what the window's view model has selected.
    void setToolbarStyleWidgetViewModel();
    // The toolbar's search field, once the toolbar made it (non-owning).
    kit::SearchField* searchField() const { return searchField_; }

private:
    class ItemDelegate;

    DravelWindowController& w_;
    std::unique_ptr<ZDStyleWidgetController> toolbarStyleWidget_;
    kit::SearchField* searchField_ = nullptr;
    std::shared_ptr<kit::Menu> combineMenu_;
    std::shared_ptr<kit::ToolbarItemValidation> toolbarItemDelegate_;
    std::shared_ptr<kit::Popover> toolInspectorPopover_;
};
