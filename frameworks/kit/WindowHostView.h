#pragma once
// kit::WindowHostView: shows a tree of kit views where only a Qt widget
// fits, such as a tool bar item. Kit views are drawn by their window, so the
// tree gets a window of its own, borderless and never key, whose surface is
// the host's native widget: it draws, takes clicks, drags and tool tips as
// any window does, while the widget sits wherever its owner puts it. The
// hosted window counts as visible while the host lives.

#include <memory>

#include "kit/View.h"

namespace kit {

class Window;

class WindowHostView : public View {
public:
    explicit WindowHostView(std::unique_ptr<View> content);
    ~WindowHostView() override;

    // The hosted tree's root (the hosted window's content view).
    View* hostedView() const;
    Window* hostedWindow() const { return window_.get(); }
    void* nativeWidget() const override;

private:
    std::unique_ptr<Window> window_;
    struct Guard;
    std::unique_ptr<Guard> guard_;
};

}  // namespace kit
