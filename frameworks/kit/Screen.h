#pragma once
// kit::Screen: a screen of the desktop, read when asked (a value: it does not
// follow later changes). Frames are in screen coordinates: origin at the
// bottom left of the primary screen, y up.

#include <string>
#include <vector>

#include "draw/Geometry.h"

namespace kit {

class Screen {
public:
    // The screens in the desktop's order; the primary screen comes first.
    static std::vector<Screen> screens();
    // The primary screen.
    static Screen mainScreen();
    // The screen holding most of r (screen coordinates); the primary one when none does.
    static Screen screenForRect(const draw::Rect& r);

    const std::string& name() const { return name_; }
    draw::Rect frame() const { return frame_; }
    draw::Rect visibleFrame() const { return visibleFrame_; }
    // Device pixels per point on this screen (2 on a 2x screen, 1.5 at 150%).
    double backingScaleFactor() const { return scale_; }
    // The screen's physical width as the desktop reports it (0 when unknown).
    double widthInMillimeters() const { return widthMM_; }
    void setWidthInMillimeters(double mm) { widthMM_ = mm; }

    // The primary screen's frame and its visible frame (without panels and docks).
    static draw::Rect mainScreenFrame();
    static draw::Rect mainScreenVisibleFrame();
    // False where the desktop places every window itself and ignores the
    // position a program asks for (Wayland): only window sizes can be set.
    static bool canPositionWindows();

    Screen() = default;
    Screen(std::string name, const draw::Rect& frame, const draw::Rect& visibleFrame, double scale)
        : name_(std::move(name)), frame_(frame), visibleFrame_(visibleFrame), scale_(scale) {}

private:
    std::string name_;
    draw::Rect frame_;
    draw::Rect visibleFrame_;
    double scale_ = 1;
    double widthMM_ = 0;
};

}  // namespace kit
