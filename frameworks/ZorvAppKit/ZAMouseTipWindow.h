#pragma once
// ZAMouseTipWindow: a small borderless window near the mouse showing one
// line of text (a tool tip that follows a drag: sizes, angles, positions).
// showText places it below and to the right of the pointer (kept on the
// screen); updateText changes the text (and follows the pointer); hide
// orders it out. One shared window serves the whole application.

#include <memory>
#include <string>

#include "draw/Geometry.h"

namespace kit {
class Window;
class TextField;
}  // namespace kit

class ZAMouseTipWindow {
public:
    static ZAMouseTipWindow& sharedMouseTipWindow();

    // At the pointer (screen coordinates) or at the given screen point.
    void showText(const std::string& text);
    void showTextAtPoint(const std::string& text, draw::Point screenPoint);
    void updateText(const std::string& text);
    void hide();
    bool isVisible() const;
    const std::string& text() const { return text_; }
    // The window's frame in screen coordinates while shown.
    draw::Rect frame() const;

private:
    ZAMouseTipWindow();
    void place(draw::Point screenPoint);
    std::unique_ptr<kit::Window> window_;
    kit::TextField* label_ = nullptr;
    std::string text_;
};
