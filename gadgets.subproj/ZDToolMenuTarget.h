#pragma once
// ZDToolMenuTarget: the target of a tool's palette pop-up menu. Tools are
// not responders, so their menu items act through this object; it also
// refills the menu each time it opens, so item states are current.

#include <functional>
#include <string>

#include "kit/ActionTarget.h"
#include "kit/Menu.h"

class ZDToolMenuTarget : public kit::ActionTarget, public kit::MenuDelegate {
public:
    // refill fills the menu anew (called as the menu opens).
    explicit ZDToolMenuTarget(std::function<void(kit::Menu&)> refill) : refill_(std::move(refill)) {}
    // Adds an enabled item that sends the selector here.
    kit::MenuItem* addItem(kit::Menu& menu, const std::string& title, const std::string& selector) {
        kit::MenuItem* item = menu.addItem(title, kit::Selector(selector), "");
        item->setTarget(this);
        item->setEnabled(true);
        return item;
    }
    void menuNeedsUpdate(kit::Menu& menu) override {
        if (refill_) refill_(menu);
    }

private:
    std::function<void(kit::Menu&)> refill_;
};
