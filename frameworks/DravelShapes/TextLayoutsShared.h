#pragma once

// The text layouts a Duplicate's copies take from their originals. A copy
// shows its original's text as it is laid out at the copy: it shares the
// layout (TextArea::shareLayoutOf) until either text changes. After a large
// Duplicate whose first pass lays the copies from their originals' pictures
// the sharing waits: it is done in an idle turn after that pass, or at once
// when anything asks first (a text of the canvas laid out or its ink
// reckoned, a change noticed on the canvas, a query by place, a pass that
// draws, another Duplicate).

#include <memory>
#include <vector>

class Graphic;
class ZDModel;

namespace textlayouts {

// Each copy's texts share the layouts of its original's (copies and
// originals paired in order, a copy's texts with its original's as
// addEditableText lists them); a copy's text laid out since stands. The
// areas' memory is asked for ahead along the walk, for thousands of them.
// tellIndex: the canvas's index hears of each text laid out (else it
// places the copies later from what they hold then).
void shareWithCopies(const std::vector<std::shared_ptr<Graphic>>& copies,
                     const std::vector<std::shared_ptr<Graphic>>& originals, bool tellIndex);

// Leaves the sharing for later (those still waiting on the canvas shared
// first). The copies wait for the canvas's index too
// (ZDSpatialIndex::deferNextAddition): it places them from their originals
// once their texts are laid out, so the layouts are shared first and the
// index does not hear of them one by one.
void shareLater(const ZDModel& canvas, std::vector<std::shared_ptr<Graphic>> copies,
                std::vector<std::shared_ptr<Graphic>> originals);
// Whether the canvas's copies wait for their layouts; whether any canvas's do
// (any thread, for a quick look).
bool waitToBeShared(const ZDModel& canvas);
bool anyWaitToBeShared();
// Shares the canvas's waiting layouts now (on its document's thread).
void shareWaiting(const ZDModel& canvas);
// The canvas goes: what waits on it is let go unshared.
void forget(const ZDModel& canvas);
// Off, a Duplicate's copies take their originals' layouts in the command
// (for the benchmarks' baseline); on unless told.
void setSharesLater(bool on);
bool sharesLater();
// Whether this thread places a graphic in a canvas's index now, holding its
// lock: a text laid out meanwhile is read by that placing, and the index
// would not hear of the layouts shared then (ZDSpatialIndex.cpp).
bool indexPlacesOnThisThread();

}  // namespace textlayouts
