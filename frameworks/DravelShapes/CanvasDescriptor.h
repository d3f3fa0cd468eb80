#pragma once
// CanvasDescriptor: what an export needs to know of each canvas of a
// document: whether it is one of the selected canvases, whether it has
// artboards, the graphics selected on it and how many graphics it holds.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class Graphic;
class ZDModel;
class ZDPortfolio;
class ZDSelection;

struct CanvasDescriptor {
    ZDModel* model = nullptr;  // not owned
    bool selected = false;
    // 0: no artboards, 1: one, 2: several.
    int artboardPlurality = 0;
    std::vector<std::shared_ptr<Graphic>> selectedGraphics;
    std::size_t objectCount = 0;
};

// One descriptor per canvas of the portfolio, in its order; the selected
// canvases carry the selection's graphics that lie on them.
std::vector<CanvasDescriptor> exportDescriptorWithSelectedModels(const ZDPortfolio& portfolio,
                                                                 const std::vector<ZDModel*>& selectedModels,
                                                                 const ZDSelection* selection);
// The index of the first selected descriptor, or the list's size when none is.
std::size_t firstSelectedDescriptorIndex(const std::vector<CanvasDescriptor>& descriptors);

// An artboard exported as a picture of its own: one of the canvas's, or one
// of a shared layer shown on the canvas.
struct ExportArtboard {
    std::shared_ptr<Graphic> board;
    bool onSharedLayer = false;
};
// The visible artboards of a canvas, each layer back to front, the canvas's own first.
std::vector<ExportArtboard> exportArtboardsOfCanvas(const ZDModel& canvas);
// The file name of an artboard's picture: its name ("Artboard" without one),
// after the canvas title and "-" when it lies on a shared layer, "/" as ":".
std::string exportArtboardName(const ZDModel& canvas, const ExportArtboard& artboard);
