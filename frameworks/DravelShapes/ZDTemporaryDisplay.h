#pragma once
// Showing a shared layer's graphics as part of another canvas for a while
// (an export or a printout of that canvas): the graphics a canvas shows,
// its own layers' and its shared layers', and, while a
// ZDSharedLayerTemporaryDisplay lives, the canvas as the display canvas of
// the shared layers' graphics, so their text tags (canvas title, number)
// read as this canvas's. Several displays may overlap; the latest wins.

#include <memory>
#include <vector>

class Graphic;
class ZDModel;

// Every graphic the canvas shows, front first: its own layers' and those of
// its shared layers that are visible (and printable, unless
// includeNonPrinting), in the order of its combined layers.
std::vector<std::shared_ptr<Graphic>> ZDGraphicsForDisplay(const ZDModel& model, bool includeNonPrinting);

// The canvas a graphic is shown in: the temporary display canvas when it
// has one, else the display canvas set for it while it lives, else its own
// canvas.
ZDModel* ZDDisplayModelOfGraphic(const Graphic& graphic);
// Main thread: a shared layer's graphic is shown as part of this canvas on
// screen (the canvas looked at last); none forgets it. Held weakly.
void setDisplayModel(Graphic& graphic, ZDModel* model);

class ZDSharedLayerTemporaryDisplay {
public:
    // Main thread: the canvas's shared-layer graphics (members of groups
    // too) take the canvas as display canvas; their text is laid out again.
    explicit ZDSharedLayerTemporaryDisplay(ZDModel& model);
    // Ends the temporary display.
    ~ZDSharedLayerTemporaryDisplay();
    ZDSharedLayerTemporaryDisplay(const ZDSharedLayerTemporaryDisplay&) = delete;
    ZDSharedLayerTemporaryDisplay& operator=(const ZDSharedLayerTemporaryDisplay&) = delete;

private:
    void relayout() const;
    ZDModel* model_;
    std::vector<std::shared_ptr<Graphic>> graphics_;
};
