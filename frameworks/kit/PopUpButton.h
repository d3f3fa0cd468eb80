#pragma once
// kit::PopUpButton: a button that shows a menu; a pop-up button selects one
// of the items, a pull-down button shows a fixed title (its first item) and
// performs the chosen item.
//
// A press (a kit event) validates the menu and shows it; the choice selects
// the item (pop-up), sends the item's own action when it has one, then the
// button's action. In tests the choice comes from setChoiceHandler.

#include <functional>
#include <memory>
#include <string>

#include "kit/Accessibility.h"
#include "kit/Control.h"

namespace kit {

class PopUpButton : public Control, public AccessibleView {
public:
    explicit PopUpButton(const draw::Rect& frame = {}, bool pullsDown = false);
    ~PopUpButton() override;

    bool pullsDown() const { return pullsDown_; }
    void setPullsDown(bool on);
    // Whether the selected item is marked On and the others Off (the
    // default); off, the items keep the states their owner gives them
    // (the mixed marks of an inspector over differing values).
    bool marksSelectedItem() const { return marksSelected_; }
    void setMarksSelectedItem(bool on) { marksSelected_ = on; }
    Menu* menu() const { return menu_.get(); }
    void setMenu(std::shared_ptr<Menu> menu);

    void addItemWithTitle(const std::string& title);
    void addItemsWithTitles(const std::vector<std::string>& titles);
    void removeAllItems();
    std::size_t numberOfItems() const;
    MenuItem* itemAtIndex(long index) const;
    MenuItem* lastItem() const;

    MenuItem* selectedItem() const;
    long indexOfSelectedItem() const { return selected_; }
    void selectItem(MenuItem* item);
    void selectItemAtIndex(long index);
    bool selectItemWithTag(long tag);
    void selectItemWithTitle(const std::string& title);
    std::string titleOfSelectedItem() const;
    long indexOfItemWithTag(long tag) const;
    long indexOfItemWithRepresentedObject(const fnd::Value& v) const;
    // The title shown: the selected item's (pop-up) or the first item's (pull-down).
    std::string title() const;

    // The size the items' images show at, on the button and in the menu
    // (none: the platform's small icon size, a square); wide pictures such
    // as dash patterns keep their proportions at their own size.
    draw::Size imageSize() const { return imageSize_; }
    void setImageSize(draw::Size size);

    // As when the user chooses the item at index from the open menu.
    virtual void chooseItemAtIndex(long index);
    // Tests: answers the index chosen from the menu shown (-1 dismisses).
    static void setChoiceHandler(std::function<long(PopUpButton&)> handler);

    void mouseDown(const Event& e) override;
    // With full keyboard access a pop-up takes the focus; Space and the
    // up and down arrows show its menu.
    bool acceptsFirstResponder() const override { return takesKeyboardFocus(); }
    void keyDown(const Event& e) override;
    fnd::Value objectValue() const override { return fnd::Value(static_cast<long long>(selected_)); }
    void setObjectValue(const fnd::Value& v) override { selectItemAtIndex(v.isNumber() ? long(v.integerValue()) : -1); }

    // The desktop sees the items as the pop-up's children; pressing one chooses it.
    AccessibilityRole accessibilityRole() const override;
    std::string accessibilityValue() const override;
    unsigned accessibilityActions() const override;
    bool accessibilityPerformAction(unsigned action) override;
    std::vector<AccessibilityElementRef> accessibilityChildElements() const override;

protected:
    void valueChanged() override;
    std::string accessibilityShownTitle() const override;

private:
    void rebuild();
    // Shows the menu over the button (as the platform does) and answers the chosen index or -1.
    long popUpMenuOverButton(const Event& e);
    // Validates and shows the menu for the press or key e, then takes the choice.
    void showMenu(const Event& e);
    std::shared_ptr<Menu> menu_;
    long selected_ = -1;
    bool pullsDown_ = false;
    bool syncing_ = false;
    bool marksSelected_ = true;
    long statesSelected_ = -2;
    std::size_t itemsMarked_ = 0;
    draw::Size imageSize_{};
};

}  // namespace kit
