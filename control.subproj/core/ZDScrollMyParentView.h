#pragma once
// ZDScrollMyParentView: a scroll view inside another scroll view that hands
// vertical scrolling on to the enclosing scroll view once it has reached its
// own top or bottom. Horizontal-only scrolling is dropped.

#include "kit/ScrollView.h"

class ZDScrollMyParentView : public kit::ScrollView {
public:
    using kit::ScrollView::ScrollView;
    void scrollWheel(const kit::Event& e) override;
};
