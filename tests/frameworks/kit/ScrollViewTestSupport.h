#pragma once
// The fixture of the scroll view tests: a 400 x 300 window filled by a scroll
// view, and a document view whose flipping the test chooses (the test puts it
// into the scroll view its own way).

#include <memory>

#include "KitTestEnvironment.h"
#include "kit/ScrollView.h"
#include "kit/View.h"
#include "kit/Window.h"

namespace kittest {

class FlippableDocument : public kit::View {
public:
    using kit::View::View;
    bool flipped = false;
    bool isFlipped() const override { return flipped; }
};

class ScrollViewTest : public KitTest {
protected:
    using Doc = FlippableDocument;
    void SetUp() override {
        KitTest::SetUp();
        window = std::make_unique<kit::Window>(draw::Rect(100, 100, 400, 300));
        scroll = window->contentView()->addSubview(std::make_unique<kit::ScrollView>(draw::Rect(0, 0, 400, 300)));
    }
    std::unique_ptr<kit::Window> window;
    kit::ScrollView* scroll = nullptr;
    Doc* doc = nullptr;
};

}  // namespace kittest
