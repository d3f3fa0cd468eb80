#pragma once
// Thumbnails of canvases and layers and chits of graphics for the sidebar
// rows. The snapshot of what to draw is taken on the main thread; the
// drawing runs on a worker (the snapshot builds its own graphics with its
// own font map) and the image comes back on the main thread, never after
// cancel. Images are drawn at a whole device-pixel factor (1, 2 or 3).

#include <functional>
#include <limits>
#include <map>
#include <memory>

#include "draw/Geometry.h"
#include "draw/Image.h"

class Graphic;
class ZDLayer;
class ZDModel;
class ZDRenderSnapshot;
namespace fnd {
class OperationQueue;
class Operation;
}

// The device pixel ratio rounded up to 1, 2 or 3.
int ZDWholeImageScale(double devicePixelRatio);
// The stroke width a chit draws for a graphic's stroke width (0: no stroke).
double ZDChitStrokeWidth(double lineWidth);
// The chit of a graphic is drawn at this size (points).
inline constexpr double ZDChitSize = 18;
// The fixed image that stands for a group's chit: "OutlineTableChit" for a
// table, "OutlineSubgraphChit" for a subgraph, "OutlineGroupChit" for any
// other group; null for graphics that are not groups (their chits are drawn).
const char* ZDGroupChitImageName(const Graphic& graphic);
// The copy of a graphic its chit draws: in the chit's square, stroke thinned,
// text shown as an "A" at 10 points.
std::shared_ptr<Graphic> ZDChitPrototype(const Graphic& graphic);
// A line's chit: the style chit of all its styles, in the compact form of
// sidebar chits, 18 points square.
draw::Image::Ptr ZDLineChitImage(const Graphic& line);

class ZDSidebarImageRenderer {
public:
    using Ready = std::function<void()>;
    ZDSidebarImageRenderer();
    ~ZDSidebarImageRenderer();

    // The image of key at this generation, size and scale when it is ready;
    // otherwise null, and (once per key and generation) a snapshot is taken
    // now and drawn on the worker; ready runs on the main thread when it is
    // in. An image of an older generation is answered meanwhile (stale
    // pictures beat empty ones); while a drawing is under way a newer
    // generation waits for it (ready runs, and asking again draws it, once
    // it settled as below: a caller that asks again without a callback
    // stays waiting and is told then).
    // generation: the caller's count of the canvas's changes. A newer
    // generation of a picture already shown at this size is drawn once the
    // generations have stopped changing for the settle delay, or for twice
    // the time the last picture of the key took when that is longer (edits
    // that come faster than a picture is drawn, a held arrow key or a drag,
    // make one drawing after they stop); an edit that comes after that long
    // without edits or pictures waits the settle delay alone. ready runs
    // when the delay is over (asking again then draws) and again when that
    // picture is in.
    draw::Image::Ptr canvasIcon(ZDModel& canvas, unsigned long generation, draw::Size size, int scale, Ready ready);
    // A layer's graphics in its canvas's rectangle, never enlarged; nothing
    // but the background when the canvas would be drawn under 5 points.
    draw::Image::Ptr layerIcon(ZDLayer& layer, unsigned long generation, draw::Size size, int scale, Ready ready);
    draw::Image::Ptr chit(const Graphic& graphic, int scale, Ready ready);
    // Stops the drawings not yet in; their images never arrive.
    void cancelAll();
    // Drops what is kept of key (its object went away).
    void forget(const void* key);
    // Blocks until the worker is idle (completions arrive with the next turn).
    void waitUntilIdle();
    long drawingsStarted() const { return started_; }
    // Seconds a newer generation waits for the next one (0: drawn at once).
    void setSettleDelay(double seconds) { settleDelay_ = seconds; }
    double settleDelay() const { return settleDelay_; }
    // The delay a new renderer starts with.
    static constexpr double DefaultSettleDelay = 0.3;
    // How long a settled picture waits at most for the events that keep
    // coming before its snapshot is taken anyway.
    static constexpr double MaxInputWait = 0.5;
    // The gap between two settled pictures' snapshots.
    static constexpr double SnapshotGap = 0.01;
    long imagesDelivered() const { return delivered_; }

private:
    struct Entry;
    draw::Image::Ptr request(const void* key, unsigned long generation, draw::Size size, int scale,
                             const std::function<std::shared_ptr<const ZDRenderSnapshot>()>& snapshot,
                             draw::Rect fitInto, Ready ready, const draw::Rect* source = nullptr,
                             bool neverEnlarge = false, double thinnestLine = 0, bool shadows = false);
    std::unique_ptr<fnd::OperationQueue> queue_;
    std::map<const void*, std::shared_ptr<Entry>> entries_;
    void settleLater(const std::shared_ptr<Entry>& entry, double at);
    void settled(const std::shared_ptr<Entry>& entry);
    // Tells the callers waiting for entry's picture; see the definition.
    void tell(const std::shared_ptr<Entry>& entry);
    // When the last settled picture's snapshot ended (the main run loop's clock).
    double lastTakenAt_ = -std::numeric_limits<double>::infinity();
    std::shared_ptr<bool> alive_;
    long started_ = 0, delivered_ = 0;
    double settleDelay_ = DefaultSettleDelay;
};
