#pragma once
// ZDPaneActions: the target of a pane's controls. Panes are not responders,
// so each keeps one of these and adds its actions as closures.
// ZDPaneBodyView: the flipped view the panes' bodies are laid out in.

#include <functional>

#include "kit/Responder.h"
#include "kit/View.h"

class ZDPaneActions : public kit::Responder {
public:
    ZDPaneActions() : table_(&kit::Responder::actionTable(), {}) {}
    void add(kit::Selector action, std::function<void(kit::Object* sender)> handler) {
        table_.add(action, [handler = std::move(handler)](kit::Responder&, kit::Object* sender) { handler(sender); });
    }
    const kit::ActionTable& actionTable() const override { return table_; }

private:
    kit::ActionTable table_;
};

// A pane body laid out from the top down.
class ZDPaneBodyView : public kit::View {
public:
    using kit::View::View;
    bool isFlipped() const override { return true; }
};
