#pragma once
// ZDToolMenuTarget: the target of a tool's palette pop-up menu. Tools are
// not responders, so their menu items act through this object; it also
// refills the menu each time it opens, so item states are current.

#include <functional>
#include <string>

#include "kit/Menu.h"
#include "kit/Responder.h"

class ZDToolMenuTarget : public kit::Responder, public kit::MenuDelegate {
public:
    // refill fills the menu anew (called as the menu opens).
    explicit ZDToolMenuTarget(std::function<void(kit::Menu&)> refill) : refill_(std::move(refill)) {}
    void addAction(const std::string& selector, std::function<void(kit::Object* sender)> action) {
        actions_.add(kit::Selector(selector), [action](kit::Responder&, kit::Object* sender) { action(sender); });
    }
    // Adds an enabled item that sends the selector here.
    kit::MenuItem* addItem(kit::Menu& menu, const std::string& title, const std::string& selector) {
        kit::MenuItem* item = menu.addItem(title, kit::Selector(selector), "");
        item->setTarget(this);
        item->setEnabled(true);
        return item;
    }
    const kit::ActionTable& actionTable() const override { return actions_; }
    void menuNeedsUpdate(kit::Menu& menu) override {
        if (refill_) refill_(menu);
    }

private:
    std::function<void(kit::Menu&)> refill_;
    kit::ActionTable actions_;
};
