#pragma once
// ZDGraphic2Image: renders graphics of one canvas to a bitmap image or to
// image-file data of an export type code (0-4 the bitmaps PNG, JPEG, GIF,
// BMP, TIFF; 8 PDF; 9 EPS; 11 SVG). Make one renderer for one canvas and one
// list of graphics (in the canvas's order, frontmost first), set what is to
// be drawn, and ask for one result.
//
// The renderer also supplies image types left out of a pasteboard: declared
// with pasteboardOwner() as their owner, the PNG, TIFF and PDF data are
// rendered, when first asked for, from the graphics of the pasteboard's
// graphics type.

#include <memory>
#include <optional>
#include <vector>

#include "draw/Color.h"
#include "draw/Geometry.h"
#include "draw/Image.h"
#include "foundation/Value.h"

class Graphic;
class ZDModel;

namespace draw {
class Context;
}
namespace kit {
class PasteboardOwner;
}

class ZDGraphic2Image {
public:
    // model is not owned and may be null.
    ZDGraphic2Image(std::vector<std::shared_ptr<Graphic>> graphics, ZDModel* model);
    ~ZDGraphic2Image();

    void setBackgroundGraphic(std::shared_ptr<Graphic> graphic) { background_ = std::move(graphic); }
    void setDrawBackground(bool on) { drawBackground_ = on; }
    void setBackgroundColor(std::optional<draw::Color> color) { backgroundColor_ = std::move(color); }
    // Device pixels per point of bitmaps (1 unless set).
    void setScale(double scale) { scale_ = scale > 0 ? scale : 1.0; }
    // The area drawn, in canvas points (the graphics' drawing bounds unless set).
    void setBounds(const draw::Rect& bounds) {
        bounds_ = bounds;
        boundsGiven_ = true;
    }
    // Layers not set to print are drawn too.
    void setIgnorePrintableSetting(bool on) { ignorePrintable_ = on; }

    // A bitmap image of the graphics within the bounds at the scale; null
    // (logging "Unable to create an image W by H pixels") when it cannot be made.
    draw::Image::Ptr image();

    // Stores graphics, bounds and background graphic and answers the data of
    // the export type; none when it cannot be made.
    std::optional<fnd::Bytes> dataRepresentationOfType(int exportType,
                                                       std::vector<std::shared_ptr<Graphic>> graphics,
                                                       const draw::Rect& bounds,
                                                       std::shared_ptr<Graphic> backgroundGraphic);
    std::optional<fnd::Bytes> dataRepresentationOfType(int exportType);

    // The owner that renders left-out PNG, TIFF and PDF data of a pasteboard.
    static kit::PasteboardOwner* pasteboardOwner();

private:
    draw::Rect area() const;
    void drawInto(draw::Context& context) const;

    std::vector<std::shared_ptr<Graphic>> graphics_;
    ZDModel* model_;
    std::shared_ptr<Graphic> background_;
    bool drawBackground_ = false;
    std::optional<draw::Color> backgroundColor_;
    double scale_ = 1.0;
    draw::Rect bounds_;
    bool boundsGiven_ = false;
    bool ignorePrintable_ = false;
};
