#pragma once
// kit::Menu and kit::MenuItem: menus built from code, the main menu bar
// (shown through a Qt menu bar on each window), context menus, validation
// and key equivalents.
//
// Validation runs every time a menu opens and on Menu::update(): the
// delegate's menuNeedsUpdate and menuWillOpen first, then for each item with
// an action the target is found (the explicit target, or the responder chain
// when the target is null); the item is enabled only when that target
// responds, and then only when the target's validateMenuItem agrees.
// Items without an action keep their enabled flag (a submenu's item is
// enabled). Menus with autoenablesItems off are not validated.

#include <algorithm>
#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kit/Responder.h"

namespace draw {
class Image;
}

namespace kit {

struct Event;
class Menu;
class View;

enum class ControlState { Off = 0, On = 1, Mixed = -1 };

class MenuItem : public Object, public UserInterfaceItem {
public:
    MenuItem(std::string title = {}, Selector action = {}, std::string keyEquivalent = {});
    static std::shared_ptr<MenuItem> separatorItem();

    const std::string& title() const { return title_; }
    void setTitle(std::string t);
    // The title in the development language (English), the same in every
    // localization; the title itself when none was set.
    const std::string& untranslatedTitle() const { return untranslatedTitle_.empty() ? title_ : untranslatedTitle_; }
    void setUntranslatedTitle(std::string t) { untranslatedTitle_ = std::move(t); }
    Selector action() const override { return action_; }
    void setAction(Selector a) { action_ = a; }
    // Non-owning; null sends the action along the responder chain.
    Responder* target() const { return target_; }
    void setTarget(Responder* t) { target_ = t; }
    long tag() const override { return tag_; }
    void setTag(long t) { tag_ = t; }
    // A key equivalent is one character ("s", "S" implies Shift); the mask holds
    // the EventModifierFlags (Command by default).
    const std::string& keyEquivalent() const { return keyEquivalent_; }
    void setKeyEquivalent(std::string k) { keyEquivalent_ = std::move(k); changed(); }
    unsigned keyEquivalentModifierMask() const { return keyMask_; }
    void setKeyEquivalentModifierMask(unsigned m) { keyMask_ = m; changed(); }
    ControlState state() const { return state_; }
    void setState(ControlState s);
    int indentationLevel() const { return indentation_; }
    void setIndentationLevel(int l) { indentation_ = std::clamp(l, 0, 15); changed(); }
    std::shared_ptr<const draw::Image> image() const { return image_; }
    void setImage(std::shared_ptr<const draw::Image> i) { image_ = std::move(i); changed(); }
    const std::any& representedObject() const { return represented_; }
    void setRepresentedObject(std::any o) { represented_ = std::move(o); }
    bool isHidden() const { return hidden_; }
    void setHidden(bool h) { hidden_ = h; changed(); }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e);
    bool isSeparatorItem() const { return separator_; }
    bool isAlternate() const { return alternate_; }
    void setAlternate(bool a) { alternate_ = a; }
    const std::string& toolTip() const { return toolTip_; }
    void setToolTip(std::string t) { toolTip_ = std::move(t); }
    // The font family the item's title is shown in (empty: the menu's font).
    const std::string& fontFamily() const { return fontFamily_; }
    void setFontFamily(std::string f) { fontFamily_ = std::move(f); }

    Menu* submenu() const { return submenu_.get(); }
    void setSubmenu(std::shared_ptr<Menu> m);
    bool hasSubmenu() const { return static_cast<bool>(submenu_); }
    Menu* menu() const { return menu_; }  // the menu holding this item (non-owning)

    // Sends the action as a click on the item would (validating first).
    bool performAction();

private:
    friend class Menu;
    void changed();
    std::string title_;
    std::string untranslatedTitle_;
    Selector action_;
    Responder* target_ = nullptr;
    long tag_ = 0;
    std::string keyEquivalent_;
    unsigned keyMask_;
    ControlState state_ = ControlState::Off;
    int indentation_ = 0;
    std::shared_ptr<const draw::Image> image_;
    std::any represented_;
    bool hidden_ = false;
    bool enabled_ = true;
    bool separator_ = false;
    bool alternate_ = false;
    std::string toolTip_, fontFamily_;
    std::shared_ptr<Menu> submenu_;
    Menu* menu_ = nullptr;
};

class MenuDelegate {
public:
    virtual ~MenuDelegate() = default;
    virtual void menuNeedsUpdate(Menu&) {}
    virtual void menuWillOpen(Menu&) {}
    virtual void menuDidClose(Menu&) {}
};

class Menu : public std::enable_shared_from_this<Menu> {
public:
    explicit Menu(std::string title = {});
    ~Menu();

    const std::string& title() const { return title_; }
    void setTitle(std::string t);
    const std::vector<std::shared_ptr<MenuItem>>& items() const { return items_; }
    std::size_t numberOfItems() const { return items_.size(); }
    MenuItem* addItem(std::shared_ptr<MenuItem> item);
    MenuItem* addItem(std::string title, Selector action, std::string keyEquivalent = {});
    MenuItem* insertItem(std::shared_ptr<MenuItem> item, std::size_t index);
    MenuItem* addSeparator();
    void removeItem(MenuItem* item);
    void removeItemAt(std::size_t index);
    void removeAllItems();
    MenuItem* itemAt(std::size_t index) const;
    MenuItem* itemWithTag(long tag) const;
    MenuItem* itemWithTitle(std::string_view title) const;
    // The item (in this menu or its submenus) a key down would choose, or null.
    MenuItem* itemForKeyEquivalent(const Event& e) const;
    long indexOfItem(const MenuItem* item) const;  // -1 when absent
    long indexOfItemWithTag(long tag) const;
    // The item whose submenu is this menu (non-owning), or null.
    MenuItem* supermenuItem() const { return superItem_; }
    Menu* supermenu() const;

    MenuDelegate* delegate() const { return delegate_; }
    void setDelegate(MenuDelegate* d) { delegate_ = d; }  // non-owning
    bool autoenablesItems() const { return autoenables_; }
    void setAutoenablesItems(bool on) { autoenables_ = on; }

    // Validation as when the menu opens: delegate, then every item.
    void update();
    // Validates one item (finds its target, asks it); answers the new enabled flag.
    static bool validateItem(MenuItem& item);
    // The first item (searching submenus) whose key equivalent matches a
    // Command-key event: validated and, when enabled, performed. True when performed.
    bool performKeyEquivalent(const Event& e);
    // Runs the item's action as a click would.
    void performActionForItemAt(std::size_t index);

    // Context menus: validated, shown at the event's location (Qt popup in
    // the application; in tests the pop-up hook picks an item, if set).
    static void popUpContextMenu(Menu& menu, const Event& e, View* view);
    // Called with a menu about to pop up; answers the index of the chosen
    // item or -1. Used instead of a Qt pop-up when set (tests).
    static void setPopUpHandler(std::function<long(Menu&)> handler);

    // Observers of changes (the Qt menu bridge).
    void setChangeHandler(std::function<void()> h) { changeHandler_ = std::move(h); }
    void notifyChanged();

private:
    friend class MenuItem;
    std::string title_;
    std::vector<std::shared_ptr<MenuItem>> items_;
    MenuItem* superItem_ = nullptr;
    MenuDelegate* delegate_ = nullptr;
    bool autoenables_ = true;
    std::function<void()> changeHandler_;
};

}  // namespace kit
