#pragma once
// The body view of the geometry, alignment, shape and line panes: laid out
// top down (flipped), as their layout factories place the controls.
#include "kit/View.h"

class ZDPaneBody : public kit::View {
public:
    using kit::View::View;
    bool isFlipped() const override { return true; }
};
