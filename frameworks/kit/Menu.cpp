/*
 * Builds trees of menus and items, keeps items' enabled flags current, and turns a key press or a
 * pop-up choice into an action sent through the application. A menu shares ownership of its items,
 * while the links back up (item to menu, submenu to its parent item) are plain pointers that the
 * editing methods must keep in step. Edits climb those links until a menu with a change handler is
 * found. Validation asks the responder that would receive the action, and it runs again just
 * before an action is sent, so a flag left over from an earlier update does not decide.
 */
#include "kit/Menu.h"

#include <algorithm>

#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/KeyboardLayout.h"
#include "kit/QtBridge.h"
#include "kit/UserActions.h"
#include "kit/View.h"
#include "kit/Window.h"

namespace kit {

// ---- MenuItem -------------------------------------------------------------------

MenuItem::MenuItem(std::string title, Selector action, std::string keyEquivalent)
    : title_(std::move(title)), action_(action), keyEquivalent_(std::move(keyEquivalent)),
      keyMask_(EventModifierFlags::Command) {}

// The cleared enabled flag lasts through updates, because validateItem returns early for
// separators without touching it.
std::shared_ptr<MenuItem> MenuItem::separatorItem() {
    auto item = std::make_shared<MenuItem>();
    item->separator_ = true;
    item->enabled_ = false;
    return item;
}

// An item outside a menu has nobody to tell, so its edits stay silent.
void MenuItem::changed() {
    if (menu_) menu_->notifyChanged();
}
void MenuItem::setTitle(std::string t) { title_ = std::move(t); changed(); }
// Setting the same state again sends no notification; setTitle, by contrast, notifies even when
// the text is equal.
void MenuItem::setState(ControlState s) {
    if (state_ == s) return;
    state_ = s;
    changed();
}
void MenuItem::setEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    changed();
}

// The old submenu's back link is cleared first, so its supermenu() no longer leads here. An
// untitled submenu takes the item's title by writing title_ directly, which leaves one
// notification, the one at the end.
void MenuItem::setSubmenu(std::shared_ptr<Menu> m) {
    if (submenu_) submenu_->superItem_ = nullptr;
    submenu_ = std::move(m);
    if (submenu_) {
        submenu_->superItem_ = this;
        if (submenu_->title().empty()) submenu_->title_ = title_;
    }
    changed();
}

// Validating here also refreshes the item's enabled flag. False means nothing was sent or
// sendAction itself returned false.
bool MenuItem::performAction() {
    if (separator_ || !action_) return false;
    if (!Menu::validateItem(*this)) return false;
    return Application::shared().sendAction(action_, target_, this);
}

// ---- Menu -------------------------------------------------------------------------

Menu::Menu(std::string title) : title_(std::move(title)) {}
// Items are shared and may outlive the menu; clearing their back pointers keeps a later setTitle
// or setState from calling into a destroyed menu.
Menu::~Menu() {
    for (auto& i : items_) i->menu_ = nullptr;
}

void Menu::setTitle(std::string t) { title_ = std::move(t); notifyChanged(); }

// Only the nearest menu with a handler hears of a change: a submenu's own handler, if set, hides
// the change from the menus above it.
void Menu::notifyChanged() {
    for (Menu* m = this; m; m = m->supermenu())
        if (m->changeHandler_) {
            m->changeHandler_();
            break;
        }
}

MenuItem* Menu::addItem(std::shared_ptr<MenuItem> item) { return insertItem(std::move(item), items_.size()); }

MenuItem* Menu::addItem(std::string title, Selector action, std::string keyEquivalent) {
    return addItem(std::make_shared<MenuItem>(std::move(title), action, std::move(keyEquivalent)));
}

// An item sits in one menu at a time, so it leaves its old one first; the by-value pointer keeps
// it alive meanwhile. Within the same menu the index counts after that removal: moving A to 1 in
// A, B, C gives B, A, C, and index 3 is clamped to 2, the end.
MenuItem* Menu::insertItem(std::shared_ptr<MenuItem> item, std::size_t index) {
    if (!item) return nullptr;
    if (item->menu_) item->menu_->removeItem(item.get());
    item->menu_ = this;
    MenuItem* raw = item.get();
    items_.insert(items_.begin() + std::min(index, items_.size()), std::move(item));
    notifyChanged();
    return raw;
}

MenuItem* Menu::addSeparator() { return addItem(MenuItem::separatorItem()); }

void Menu::removeItem(MenuItem* item) {
    long i = indexOfItem(item);
    if (i >= 0) removeItemAt(static_cast<std::size_t>(i));
}

void Menu::removeItemAt(std::size_t index) {
    if (index >= items_.size()) return;
    // The link is cleared before the erase, which may drop the last reference to the item.
    items_[index]->menu_ = nullptr;
    items_.erase(items_.begin() + index);
    notifyChanged();
}

void Menu::removeAllItems() {
    for (auto& i : items_) i->menu_ = nullptr;
    items_.clear();
    notifyChanged();
}

MenuItem* Menu::itemAt(std::size_t index) const { return index < items_.size() ? items_[index].get() : nullptr; }
MenuItem* Menu::itemWithTag(long tag) const {
    for (auto& i : items_)
        if (i->tag() == tag) return i.get();
    return nullptr;
}
MenuItem* Menu::itemWithTitle(std::string_view title) const {
    for (auto& i : items_)
        if (i->title() == title) return i.get();
    return nullptr;
}
long Menu::indexOfItem(const MenuItem* item) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item) return static_cast<long>(i);
    return -1;
}
// With no such tag this looks up null, and since insertItem refuses null items the answer is -1.
long Menu::indexOfItemWithTag(long tag) const { return indexOfItem(itemWithTag(tag)); }
Menu* Menu::supermenu() const { return superItem_ ? superItem_->menu() : nullptr; }

// An item without an action keeps the enabled flag its owner set. Otherwise the flag is
// overwritten: no target means disabled, else the target decides. setEnabled notifies only on a
// real change, so repeated updates stay quiet.
bool Menu::validateItem(MenuItem& item) {
    if (item.isSeparatorItem()) return false;
    if (!item.action()) return item.isEnabled();
    Responder* target = Application::shared().targetForAction(item.action(), item.target(), &item);
    bool enabled = target && target->validateMenuItem(item);
    item.setEnabled(enabled);
    return enabled;
}

void Menu::update() {
    if (delegate_) delegate_->menuNeedsUpdate(*this);
    if (!autoenables_) return;
    // The copy also holds a reference to each item, so one removed during the loop stays valid.
    auto items = items_;  // validation may change the menu
    for (auto& i : items) validateItem(*i);
}

static bool keyMatches(std::string key, unsigned mask, const Event& e) {
    if (key.empty()) return false;
    // An upper-case letter as key equivalent implies Shift.
    if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') {
        mask |= EventModifierFlags::Shift;
        key[0] = static_cast<char>(key[0] - 'A' + 'a');
    }
    const unsigned relevant = EventModifierFlags::Shift | EventModifierFlags::Control | EventModifierFlags::Option |
                              EventModifierFlags::Command;
    // The four modifiers must match exactly, other flag bits being ignored. Key "S" with Command
    // becomes "s" with Command and Shift, so Command+S without Shift does not match.
    if ((e.modifierFlags & relevant) != (mask & relevant)) return false;
    std::string chars = e.charactersIgnoringModifiers;
    if (chars.size() == 1 && chars[0] >= 'A' && chars[0] <= 'Z') chars[0] = static_cast<char>(chars[0] - 'A' + 'a');
    return chars == key;
}

static bool keyMatches(const MenuItem& item, const Event& e) {
    if (item.isHidden() || item.isSeparatorItem()) return false;
    const std::string& key = item.keyEquivalent();
    const unsigned mask = item.keyEquivalentModifierMask();
    if (keyMatches(key, mask, e)) return true;
    // Shift+digit types the digit's shifted sign (")" for Shift+0 on a US
    // keyboard): the key is known by what it types without Shift.
    if ((mask & EventModifierFlags::Shift) && (e.modifierFlags & EventModifierFlags::Shift) && key.size() == 1 &&
        key[0] >= '0' && key[0] <= '9') {
        const int code = KeyboardLayout::keyCodeForX11KeyCode(e.keyCode);
        if (code >= 0 && KeyboardLayout::current()->charactersForKeyCode(code, false) == key) {
            // For key "0" with Command and Shift, the event carries ")"; the copy carries "0"
            // instead, and the second comparison still requires the same modifiers.
            Event plain = e;
            plain.charactersIgnoringModifiers = key;
            return keyMatches(key, mask, plain);
        }
    }
    // Ctrl+= is Ctrl++ as Linux programs have it: "+" typed with Shift where
    // it needs it, without where it has a key of its own, or on the keypad.
    if (key == "=" && !(mask & EventModifierFlags::Shift))
        return keyMatches("+", mask, e) || keyMatches("+", mask | EventModifierFlags::Shift, e);
    return false;
}

// A pure lookup, depth first with a submenu searched before its own item; it neither updates nor
// validates, so the item found may be disabled.
MenuItem* Menu::itemForKeyEquivalent(const Event& e) const {
    if (e.type != EventType::KeyDown) return nullptr;
    for (const auto& i : items_) {
        if (i->submenu())
            if (MenuItem* found = i->submenu()->itemForKeyEquivalent(e)) return found;
        if (keyMatches(*i, e)) return i.get();
    }
    return nullptr;
}

bool Menu::performKeyEquivalent(const Event& e) {
    if (e.type != EventType::KeyDown) return false;
    // The delegate may fill the menu here, so the items are copied only afterwards.
    if (delegate_) delegate_->menuNeedsUpdate(*this);
    auto items = items_;
    for (auto& i : items) {
        if (i->submenu() && i->submenu()->performKeyEquivalent(e)) return true;
        if (keyMatches(*i, e)) {
            if (validateItem(*i)) {
                Application::shared().sendAction(i->action(), i->target(), i.get());
            } else {
                Application::shared().beep();
            }
            return true;  // a matching disabled item still takes the key
        }
    }
    return false;
}

void Menu::performActionForItemAt(std::size_t index) {
    if (MenuItem* i = itemAt(index)) i->performAction();
}

// Empty until setPopUpHandler is called; an empty handler selects the desktop's menu in
// popUpContextMenu.
static std::function<long(Menu&)>& popUpHandler() {
    static std::function<long(Menu&)> h;
    return h;
}
void Menu::setPopUpHandler(std::function<long(Menu&)> handler) { popUpHandler() = std::move(handler); }

void Menu::popUpContextMenu(Menu& menu, const Event& e, View* view) {
    if (menu.delegate_) menu.delegate_->menuWillOpen(menu);
    menu.update();
    long chosen = -1;
    const bool desktopMenu = !popUpHandler();
    if (!desktopMenu) {
        chosen = popUpHandler()(menu);
    } else {
        Window* w = view ? view->window() : e.window;
        chosen = qtbridge::popUpMenu(menu, w, e.locationInWindow);
    }
    // The delegate hears of the close before the action runs, and also when nothing was chosen.
    if (menu.delegate_) menu.delegate_->menuDidClose(menu);
    // A negative result means no choice and must be caught before the cast to an unsigned index.
    // An index past the end is harmless, since itemAt then gives null.
    if (chosen < 0) return;
    const auto index = static_cast<std::size_t>(chosen);
    if (desktopMenu)
        internal::performMenuChoice(qtbridge::menuChoiceModifierFlags(), [&] { menu.performActionForItemAt(index); });
    else
        menu.performActionForItemAt(index);
}

}  // namespace kit
