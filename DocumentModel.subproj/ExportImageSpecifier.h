#pragma once
// ExportImageSpecifier: one picture of an export: the canvas, its graphics
// (none: all of the canvas), the area (the zero rectangle: the renderer's
// own bounds), the shape the picture is clipped to, and the scale.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw/Geometry.h"

class Graphic;
class ZDModel;

struct ExportImageSpecifier {
    std::string filename;
    std::shared_ptr<ZDModel> model;
    std::optional<std::vector<std::shared_ptr<Graphic>>> graphics;
    draw::Rect clippingBounds;
    std::shared_ptr<Graphic> clippingGraphic;
    double scale = 1.0;
    // The graphics are a selection the user gave: drawn whatever their
    // layers (a layer that does not print included).
    bool givenSelection = false;
};
