#pragma once
// ZDPaneBodyView: the flipped view the panes' bodies are laid out in.

#include "kit/View.h"

// A pane body laid out from the top down.
class ZDPaneBodyView : public kit::View {
public:
    using kit::View::View;
    bool isFlipped() const override { return true; }
};
