#pragma once
// kit::ComboBox: a text field with a list of values to pick from. The field
// takes typed text (through its formatter, like any text field); the arrow
// at its end opens the list, and picking an entry sets the value and sends
// the action as Return would.
//
// In the application the list is a Qt menu under the field; in tests the
// choice handler answers the index picked (-1: nothing).

#include <functional>
#include <vector>

#include "kit/TextField.h"

namespace kit {

class ComboBox : public TextField {
public:
    explicit ComboBox(const draw::Rect& frame = {});
    ~ComboBox() override;

    void addItemWithObjectValue(const fnd::Value& value);
    void addItemsWithObjectValues(const std::vector<fnd::Value>& values);
    void removeAllItems();
    std::size_t numberOfItems() const { return items_.size(); }
    const fnd::Value& itemObjectValueAtIndex(std::size_t index) const { return items_.at(index); }
    // The text an entry shows in the list (the formatter's string for it).
    std::string itemTitleAtIndex(std::size_t index) const;
    // How many entries the list shows before it scrolls.
    long numberOfVisibleItems() const { return visibleItems_; }
    void setNumberOfVisibleItems(long n) { visibleItems_ = n < 1 ? 1 : n; }
    // The entry equal to the value, or -1.
    long indexOfSelectedItem() const;
    // As when the user picks the entry: the value becomes it, the action is sent.
    void selectItemAtIndex(long index);
    // Opens the list (the arrow's click); answers the index picked or -1.
    long popUpList();
    static void setChoiceHandler(std::function<long(ComboBox&)> handler);

    AccessibilityRole accessibilityRole() const override;
    unsigned accessibilityActions() const override;
    bool accessibilityPerformAction(unsigned action) override;

private:
    std::vector<fnd::Value> items_;
    long visibleItems_ = 10;
};

}  // namespace kit
