#pragma once
// ZAFlippedView: a plain view whose coordinates grow downwards.

#include "kit/View.h"

class ZAFlippedView : public kit::View {
public:
    using kit::View::View;
    bool isFlipped() const override { return true; }
};
