#pragma once
// Small pictures of the canvas's editing: the magnet marker, the grid handle
// of a table's edge knobs, and a graphic drawn as a tool's picture.

#include <functional>
#include <optional>
#include <vector>

#include "draw/Color.h"
#include "draw/Geometry.h"
#include "draw/Image.h"

class Graphic;
class TableGroup;
class ZDSelection;
struct ZDDrawingViewProperties;

namespace draw {
class Context;
}

namespace canvasinteraction {

// 7 by 7 points: a white oval (alpha 0.75) stroked in magenta; made once.
draw::Image::Ptr smallMagnetImage();

// Draws the small magnet at each of a magnet-bearing graphic's magnets, at
// its screen size.
void drawMagnets(draw::Context& context, const Graphic& graphic, const ZDDrawingViewProperties& properties);

// What the magnet drawing does for one magnet.
struct MagnetMark {
    const Graphic* graphic = nullptr;
    std::size_t index = 0;
    draw::Point location;
    bool animate = false;  // the targeted magnet: the overlay shows it instead
};
// The magnets a graphic draws: none when it takes no connections; a group
// passes to its members (unless lines connect only to the group, which
// carries no magnets of its own); the targeted magnet (targetInfo - 1 on
// the target) is animated, not drawn; with magnets hidden the target draws
// no others.
std::vector<MagnetMark> magnetMarks(const Graphic& graphic, const Graphic* target, int targetInfo, bool magnetsShown);
// The largest handle size index (0 to 3) whose knobs do not overlap on the
// graphic at this knob scale (canvas units per screen point); -1 when none fits.
int largestNonOverlappingKnobSize(const Graphic& graphic, double knobScale);
// Draws the marks: the small magnet (7 screen points) where knobs crowd
// (size below 2), else the larger one (9 points with a centre dot); the
// animated ones go to `animate`.
void drawMagnets(draw::Context& context, const Graphic& graphic, const ZDDrawingViewProperties& properties,
                 const Graphic* target, int targetInfo, const std::function<void(const MagnetMark&)>& animate);

// The side in points of a handle picture of size index 0 to 3 (larger
// indices go on growing).
double handleImageSide(int sizeIndex);
// The handle of a table's edge knob: white at alpha 0.75 with a frame and a
// grid of lines every 2 points, black (cyan when pressed). Sizes 0 to 3 are
// made once; others each time.
draw::Image::Ptr tableHandleImage(int sizeIndex, bool pressed);

// The handle size index of a table's edge knobs: the largest whose knobs do
// not overlap at this knob scale, no larger than the preferred knob size
// (0 to 2, the "ControlPointSize" segment), and 0 where none fits.
int tableEdgeHandleSize(const TableGroup& table, double knobScale, int preferredSize);
// Draws the grid handle over each of a table's four edge knobs (pressed
// when the selection's pressed knob is that one); a locked table keeps its
// plain locked knobs.
void drawTableEdgeHandles(draw::Context& context, const TableGroup& table, const ZDDrawingViewProperties& properties,
                          const ZDSelection* selection);

// Fits a graphic into a picture of `size`: a margin of a point (more for
// Bézier shapes and shadows), the graphic scaled to the smaller ratio and
// pushed to the right edge.
draw::AffineTransform toolbarImageTransform(const Graphic& graphic, draw::Size size);
// The graphic drawn as a tool's picture of `size` points at `scale` pixels
// a point; with `outline`, on a rounded card (the background colour, white
// when none) with an 8-point margin.
draw::Image::Ptr toolbarImage(const Graphic& graphic, draw::Size size, bool outline,
                              std::optional<draw::Color> background, double scale = 2.0);

}  // namespace canvasinteraction
