#pragma once
// kit::ActionTarget: a responder whose actions are closures. Objects that are
// not responders themselves (panes, tools, a window's helpers) keep one as
// the target of their controls and menu items. Adding a selector again
// replaces its closure; an empty closure does nothing.

#include <functional>
#include <utility>

#include "kit/Responder.h"

namespace kit {

class ActionTarget : public Responder {
public:
    using Action = std::function<void(Object* sender)>;

    // Adds the action; answers its selector.
    Selector addAction(Selector action, Action fn) {
        table_.add(action, [fn = std::move(fn)](Responder&, Object* sender) {
            if (fn) fn(sender);
        });
        return action;
    }
    const ActionTable& actionTable() const override { return table_; }

private:
    ActionTable table_{&Responder::actionTable(), {}};
};

}  // namespace kit
