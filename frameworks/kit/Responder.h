#pragma once
// kit::Responder: an object in the responder chain, with a per-class table of
// the actions it answers.
//
// Actions are members `void T::action(kit::Object* sender)` listed in a static
// table per class. A class that adds actions overrides actionTable() and
// chains its base's table:
//
//   const kit::ActionTable& MyView::actionTable() const {
//       static const kit::ActionTable table = kit::ActionTable::of<MyView>(
//           kit::View::actionTable(), {{"copy:", &MyView::copy}, {"delete:", &MyView::deleteSelection}});
//       return table;
//   }
//
// respondsTo(sel) answers whether the class (or a base) lists sel;
// tryToPerform(sel, sender) performs it here or asks the next responder.
// validateMenuItem / validateUserInterfaceItem are asked on the object that
// would receive an action before a menu item or control is enabled.

#include <functional>
#include <initializer_list>
#include <unordered_map>
#include <utility>

#include "kit/Object.h"
#include "kit/Selector.h"

namespace kit {

struct Event;
class MenuItem;
class Responder;

// A menu item, toolbar item or control that sends an action: what validation sees.
class UserInterfaceItem {
public:
    virtual ~UserInterfaceItem() = default;
    virtual Selector action() const = 0;
    virtual long tag() const = 0;
};

class ActionTable {
public:
    using Handler = std::function<void(Responder& receiver, Object* sender)>;

    ActionTable() = default;
    ActionTable(const ActionTable* parent, std::initializer_list<std::pair<const Selector, Handler>> entries)
        : parent_(parent), entries_(entries) {}

    // A table for class T over its base class's table.
    template <class T>
    static ActionTable of(const ActionTable& parent,
                          std::initializer_list<std::pair<Selector, void (T::*)(Object*)>> members) {
        ActionTable t;
        t.parent_ = &parent;
        for (auto& [sel, m] : members) {
            auto member = m;
            t.entries_.emplace(sel, [member](Responder& r, Object* sender) {
                (static_cast<T&>(r).*member)(sender);
            });
        }
        return t;
    }

    // The handler of sel here or in a parent table; null when none.
    const Handler* find(Selector sel) const;
    void add(Selector sel, Handler h) { entries_[sel] = std::move(h); }

private:
    const ActionTable* parent_ = nullptr;
    std::unordered_map<Selector, Handler> entries_;
};

class Responder : public Object {
public:
    Responder() = default;
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;
    ~Responder() override = default;

    // Non-owning link to the next responder of the chain.
    virtual Responder* nextResponder() const { return next_; }
    virtual void setNextResponder(Responder* r) { next_ = r; }

    virtual const ActionTable& actionTable() const;
    virtual bool respondsTo(Selector sel) const;
    // Performs sel with sender on this object; false when it does not respond.
    bool perform(Selector sel, Object* sender);
    // Performs sel here or along the next responders; false when none responds.
    virtual bool tryToPerform(Selector sel, Object* sender);

    // Validation of the item whose action would come here. The default
    // validateMenuItem asks validateUserInterfaceItem, which answers true.
    virtual bool validateMenuItem(MenuItem& item);
    virtual bool validateUserInterfaceItem(const UserInterfaceItem& item);

    // First responder status.
    virtual bool acceptsFirstResponder() const { return false; }
    virtual bool becomeFirstResponder() { return true; }
    virtual bool resignFirstResponder() { return true; }

    // Event handlers: the default passes the event to the next responder
    // (and beeps at the end of the chain for keys).
    virtual void mouseDown(const Event& e);
    virtual void mouseDragged(const Event& e);
    virtual void mouseUp(const Event& e);
    virtual void rightMouseDown(const Event& e);
    virtual void rightMouseDragged(const Event& e);
    virtual void rightMouseUp(const Event& e);
    virtual void otherMouseDown(const Event& e);
    virtual void otherMouseDragged(const Event& e);
    virtual void otherMouseUp(const Event& e);
    virtual void mouseMoved(const Event& e);
    virtual void mouseEntered(const Event& e);
    virtual void mouseExited(const Event& e);
    virtual void keyDown(const Event& e);
    virtual void keyUp(const Event& e);
    virtual void flagsChanged(const Event& e);
    virtual void scrollWheel(const Event& e);
    virtual void magnify(const Event& e);
    virtual void rotate(const Event& e);
    virtual void swipe(const Event& e);
    virtual void beginGesture(const Event& e);
    virtual void endGesture(const Event& e);
    virtual void cursorUpdate(const Event& e);
    // Key equivalents (Command-key events) offered before keyDown; true when handled.
    virtual bool performKeyEquivalent(const Event& e);

    // Key bindings: keyDown's default turns the arrow keys, Return, Tab,
    // Back-tab, Escape and Delete into these selectors sent with doCommandBySelector.
    void interpretKeyEvents(const Event& e);
    virtual void doCommandBySelector(Selector sel);
    // Text typed while no command applied (the default beeps).
    virtual void insertText(const std::string& text);

    // The events of the chain that nobody handled end here.
    virtual void noResponderFor(Selector eventSelector);

private:
    Responder* next_ = nullptr;
};

}  // namespace kit
