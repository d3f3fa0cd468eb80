#pragma once
// PreferenceCell: a button cell that shows one graphic, for the preference
// controls whose choices are pictures (the control point sizes). The
// graphic is drawn centred in the cell's frame, its shadow beneath it.

#include <memory>
#include <vector>

#include "draw/Geometry.h"
#include "kit/Matrix.h"  // ButtonCell

class Graphic;
namespace draw {
class Context;
class Image;
}

class PreferenceCell : public kit::ButtonCell {
public:
    PreferenceCell();

    void setGraphic(std::shared_ptr<Graphic> graphic);
    const std::shared_ptr<Graphic>& graphic() const { return graphic_; }
    // The one-element list holding the graphic (empty without one).
    const std::vector<std::shared_ptr<Graphic>>& graphics() const { return graphics_; }
    // The cell paints all of its frame.
    bool isOpaque() const { return true; }

    // Where the graphic's origin goes so that the centre of its drawing
    // bounds lands on the centre of frame, on a pixel's middle.
    static draw::Point translationForFrame(const draw::Rect& frame, const draw::Rect& drawingBounds);
    // Draws the shadow and then the graphic, centred in frame.
    void drawInteriorWithFrame(const draw::Rect& frame, draw::Context& context) const;
    // The cell drawn into a picture of size points (what a segment or a
    // button shows); null without a graphic.
    std::shared_ptr<const draw::Image> renderedImage(draw::Size size, double scale) const;

private:
    std::shared_ptr<Graphic> graphic_;
    std::vector<std::shared_ptr<Graphic>> graphics_;
};
