#pragma once
// ZAMouseTipWindow: a small borderless window near the mouse showing a
// short text, a line for each of its lines (a tool tip that follows a drag:
// sizes, angles, positions).
// showText places it below and to the right of the pointer (kept on the
// screen); updateText changes the text (and follows the pointer); hide
// orders it out. One shared window serves the whole application.

#include <memory>
#include <string>

#include "draw/Geometry.h"

namespace draw {
class AttributedString;
class Image;
}
namespace kit {
class Window;
class View;
}  // namespace kit

class ZAMouseTipWindow {
public:
    static ZAMouseTipWindow& sharedMouseTipWindow();
    // The user's "ZADisplayMouseTips" (on until turned off): while it is
    // off, nothing shows the tip.
    static bool mouseTipsAreOn();

    // At the pointer (screen coordinates) or at the given screen point.
    void showText(const std::string& text);
    void showTextAtPoint(const std::string& text, draw::Point screenPoint);
    void updateText(const std::string& text);
    void hide();
    bool isVisible() const;
    const std::string& text() const { return text_; }
    // The window's frame in screen coordinates while shown.
    draw::Rect frame() const;
    // The tip as it is drawn, one pixel per point.
    std::shared_ptr<const draw::Image> snapshot() const;

    int style() const { return style_; }
    void setStyle(int style);
    // Shows title centred along edge of activeRect (screen coordinates),
    // inside the rectangle; maxWidth 0 is no limit. A positive delay waits
    // on the run loop's clock before showing.
    void showMouseTipWithTitle(const std::string& title, const draw::Rect& activeRect, double maxWidth,
                               draw::RectEdge edge, double delay);
    // Where the last titled tip was asked to go.
    const draw::Rect& activeRect() const { return activeRect_; }
    draw::RectEdge edge() const { return edge_; }
    // The frame of a tip of the given size at edge of activeRect.
    static draw::Rect frameForTip(draw::Size size, const draw::Rect& activeRect, draw::RectEdge edge);
    const void* owner() const { return owner_; }
    void setOwner(const void* owner) { owner_ = owner; }
    // Hides the tip when owner shows it; another owner's tip stays.
    void hideMouseTipForOwner(const void* owner);

    // Shows attributed text (several lines, wrapped within maxWidth; 0 is
    // no limit) outside activeRect on its edge (below it for MinY), kept on
    // the screen. A positive delay waits on the run loop's clock.
    // (ZAMouseTipWindowAttributed.cpp)
    void showMouseTipWithAttributedTitle(const draw::AttributedString& title, const draw::Rect& activeRect,
                                         double maxWidth, draw::RectEdge edge, double delay);
    // The text of the last attributed tip and the number of lines it was laid out on.
    const draw::AttributedString& attributedTitle() const;
    std::size_t attributedTitleLineCount() const;

private:
    ZAMouseTipWindow();
    void place(draw::Point screenPoint);
    void setPlainText(const std::string& text);
    std::unique_ptr<kit::Window> window_;
    kit::View* label_ = nullptr;  // the plain tip
    kit::View* titleView_ = nullptr;
    kit::View* attributedView_ = nullptr;  // the attributed tip, over the others while it shows
    std::string text_;
    int style_ = -1;
    draw::Rect activeRect_{};
    draw::RectEdge edge_ = draw::RectEdge::MinY;
    const void* owner_ = nullptr;
    unsigned long showGeneration_ = 0;
};
