#pragma once

#include <functional>
// ZDToolPaletteView: shows a window's tool palette (its mode controller's
// StickyMatrix) in the toolbar item "DrawingMode": one segment per button,
// 28 points wide, whose picture is the button's background by state (drawn
// here) under the tool picture tinted LightToolColor or DarkToolColor for
// the light or dark palette. A press goes to the matrix at once, at its
// point in the button; a press in a tool's pop-up arrow opens the menu the
// tool fills, and so does holding the press on its segment.

#include <memory>

#include "foundation/ObserverToken.h"
#include "kit/SegmentedControl.h"

namespace draw {
class Image;
}
class StickyMatrix;
class StickyButton;

class ZDToolPaletteView : public kit::SegmentedControl {
public:
    // Shows the palette while it lives (the view may outlive it).
    explicit ZDToolPaletteView(std::shared_ptr<StickyMatrix> matrix);
    ~ZDToolPaletteView() override;

    const kit::ActionTable& actionTable() const override;
    // Re-reads the buttons: segments, pictures, tool tips, menus.
    void reload();
    void detach();
    // Told of the palette's size whenever a reload changes it (the divider
    // expands or collapses the row): whoever places the view keeps it at
    // that size.
    void setSizeChangedHandler(std::function<void(draw::Size)> handler) { sizeChanged_ = std::move(handler); }

    // The tool colour's name for a button state in the light or dark palette.
    static const char* toolColorName(kit::ControlState state, bool dark);
    // A button's picture: background by state, the tinted tool picture
    // centred, the pop-up arrow; null when nothing could be drawn.
    static std::shared_ptr<const draw::Image> buttonImage(const StickyButton& button, double scale, bool dark);

    // The press on a button, as the matrix's click rule says (in the tool bar
    // and in a window alike).
    bool pressSegment(int segment, draw::Point inSegment) override;
    void mouseDown(const kit::Event& e) override;

private:
    void segmentClicked(kit::Object* sender);
    // The tool's pop-up menu, made anew and filled by the tool, shown at the
    // button's arrow.
    void showPopUp(StickyButton& button);
    std::weak_ptr<StickyMatrix> matrix_;
    fnd::ObserverToken colorsObserver_;
    std::function<void(draw::Size)> sizeChanged_;  // light and dark pictures follow the palette
};
