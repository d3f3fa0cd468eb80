#pragma once
// ZDSpatialIndex: where the top-level graphics of one canvas lie, so that
// drawing a dirty rectangle, hit testing a point and selecting with a
// rectangle cost what the rectangle meets, not what the canvas holds.
//
// A uniform grid of square cells over each graphic's box: its drawing bounds
// joined with its frame and with where its text is hit (for a group, that of
// its members at any depth), so every rectangle and point test of drawing,
// hit testing and selection lies inside it. The index lays no text out: a
// text not laid out yet counts with its container's rectangle (where text
// that fits lies), and its graphic takes in the rectangle its lines use
// once the text is laid out (drawn, hit, measured), so building the index
// costs no text layout and a first display lays out only what it shows.
// A graphic is listed in every cell its box touches; boxes that would touch
// very many cells, or that are not finite, go in one list that every query
// meets. The index answers candidates: callers still apply their exact test,
// so results equal a full scan. Order comes from the canvas's list of
// graphics: every candidate carries its index in ZDModel::graphics(), and
// answers are sorted by it (front first).
//
// Kept current by the canvas: a graphic's change notice updates its box; a
// graphic put on a layer is added. Between beginTranslatingGraphics and
// endTranslatingGraphics (a drag of many graphics, step by step) a graphic
// that only translates has its box moved by the same offset and widened by
// a hair for the rounding (so it still holds every place the graphic
// reaches), and each such box is placed exactly again at the end, as the
// steps one by one would have left it (or later, when the bracket ends
// placing later). Graphics taken off the canvas are told together
// (graphicsRemoved): they leave the cells in one sift of each cell they
// touch, or all cells at once when the canvas is emptied. Graphics that
// leave any other way are met still: a candidate whose
// graphic is gone, or no longer on an own layer of the canvas, is dropped
// when a query meets it. Any change of the list makes the
// positions stale; a query with few candidates then orders them by finding
// them in their layers' lists (pointer comparisons, stopping when all are
// found), and a query with many renumbers the whole list in one pass, which
// also adds what was not told (a layer put back with its graphics marks the
// membership unknown) and drops what left. After a read the canvas drops
// the index whole and it is built again at a later query: the first queries
// of an unbuilt index (a drawing's first display) answer by one pass over
// the canvas each, boxing every graphic alike without keeping the boxes.
// Shared layers use the index of their master canvas.
//
// setUsesIndex(false) makes every query answer every graphic (the full scan),
// process-wide: the baseline for tests and benchmarks.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "draw/Geometry.h"

class Graphic;
class ZDLayer;
class ZDModel;

class ZDSpatialIndex {
public:
    explicit ZDSpatialIndex(const ZDModel& model);
    ~ZDSpatialIndex();
    ZDSpatialIndex(const ZDSpatialIndex&) = delete;
    ZDSpatialIndex& operator=(const ZDSpatialIndex&) = delete;

    // A graphic met by a query and the own layer it lies on.
    struct Candidate {
        Graphic* graphic = nullptr;
        const ZDLayer* layer = nullptr;
    };
    // The top-level graphics of the canvas's own layers whose box meets rect
    // (touching edges count), in the order of ZDModel::graphics() (front first).
    void graphicsMeetingRect(const draw::Rect& rect, std::vector<Candidate>& out);

    // Change notices of the canvas.
    void graphicChanged(const Graphic& graphic);
    // The top-level graphic changed by moving (dx, dy) and nothing else.
    void graphicTranslated(const Graphic& graphic, double dx, double dy);
    // Brackets (nested) within which translations move boxes by their offset.
    void beginTranslatingGraphics();
    void endTranslatingGraphics();
    // Ends a bracket leaving the moved boxes at their offset (each still holds
    // every place its graphic reaches, so every answer stays the same): they
    // are placed exactly by placeTranslatedGraphics or at the end of the next
    // outermost endTranslatingGraphics. A nudge's move, its held repeats and
    // its undo move thousands of graphics each and place them once after.
    void endTranslatingGraphicsPlacingLater();
    void placeTranslatedGraphics();
    // A text of the graphic (a member's, for a group) was laid out: an entry
    // placed while that text was not takes in where it now lies.
    void textLaidOut(const Graphic& graphic);
    void graphicsAdded(const std::vector<Graphic*>& graphics);
    // Top-level graphics left the canvas: queries no longer meet them (their
    // entries stay for a return, as an undo brings, until a renumber).
    void graphicsRemoved(const std::vector<Graphic*>& graphics);
    // Copies the next graphicsAdded adds, with their originals: each copy is
    // its original moved by offset and alike in all else, its texts sharing
    // the original's layouts. A copy whose original's box is placed exactly
    // with its texts laid out, and whose own texts are laid out, takes that
    // box moved by the offset and widened by a hair for the rounding (so it
    // still holds every place the copy reaches) instead of being placed.
    struct CopyOf {
        const Graphic* copy = nullptr;
        const Graphic* original = nullptr;
    };
    void expectCopies(std::vector<CopyOf> copies, draw::Point offset);
    // The next graphicsAdded only notes its graphics (a Duplicate of
    // thousands, whose first pass asks the index nothing): they go in, all
    // of them, at the first call that reads or changes the index (any query,
    // notice or count, on any thread), when the canvas's list of graphics
    // next changes, or at addWaitingGraphics, which idle turns call. Every
    // answer is the one the addition made at once would give.
    void deferNextAddition();
    bool hasWaitingGraphics();
    void addWaitingGraphics();
    // Graphics came unannounced (a layer put back with its graphics): the
    // next query renumbers.
    void invalidateMembership();
    // Forget everything; built again at the next query.
    void invalidate();

    // Boxes made by a walk the canvas makes over its graphics anyway (its
    // extent, which a window asks for before its first pass): the first scans
    // of the unbuilt index read them instead of boxing every graphic again.
    // Each is the box the index would give its graphic; they hold while the
    // change stamp they were made at and the canvas's list of graphics hold,
    // and a text laid out since is boxed again where its graphic is met.
    struct MadeBox {
        const Graphic* graphic = nullptr;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool textPending = false;
    };
    // Whether boxes made now would be read (the index is not built and scans
    // are to come).
    bool wantsMadeBoxes();
    // The box of one graphic, as the index would box it, given its drawing
    // bounds and frame.
    void makeBox(const Graphic& graphic, const draw::Rect& drawn, const draw::Rect& frame, MadeBox& box);
    // The boxes of ZDModel::graphics(), in its order, made at stamp.
    void keepMadeBoxes(std::vector<MadeBox> boxes, unsigned long stamp);
    // Whether made boxes are held (for tests).
    bool holdsMadeBoxes();

    // The number of graphics indexed (after bringing the index up to date).
    std::size_t count();
    // The box held for the top-level graphic (nothing when the index is not
    // built or does not hold it); for tests.
    std::optional<draw::Rect> boxOf(const Graphic& graphic);
    // Cell edge in canvas points.
    static constexpr double CellSize = 128;
    // How many queries an unbuilt index answers by a scan before the next
    // builds it.
    static constexpr unsigned kScansBeforeBuilding = 2;

    // The rectangle to ask about for a hit within padding of point: hit tests
    // reach a little past the drawing bounds (thin lines are hit 1.5 points
    // either side, padding is added), so the square reaches further.
    static draw::Rect rectAroundPoint(draw::Point point, double padding);

    static bool usesIndex();
    static void setUsesIndex(bool on);
    // Off: deferNextAddition is not heeded (every addition goes in with its
    // command), process-wide: the baseline for benchmarks.
    static bool defersAdditions();
    static void setDefersAdditions(bool on);

    // The graphics shown on one layer that may meet a rectangle, front first.
    struct LayerCandidates {
        const ZDLayer* layer = nullptr;
        std::vector<Graphic*> graphics;
    };
    // For every layer of the canvas that `want` accepts (all when empty), in
    // combined order (front first): its graphics whose box meets rect. Own
    // layers are answered from the canvas's index, shared layers from their
    // master canvas's.
    static std::vector<LayerCandidates> candidatesInRect(const ZDModel& model, const draw::Rect& rect,
                                                         const std::function<bool(const ZDLayer&)>& want = {});

private:
    struct Box;
    struct Entry;
    void bringUpToDate();
    void placeTranslated();
    void rebuild();
    void renumber();
    void insert(Entry& entry);
    void remove(Entry& entry);
    void place(Box& box, const Graphic& graphic);
    void placeMeasured(Box& box, const Graphic& graphic, const draw::Rect& drawn, const draw::Rect& frame);
    void release(Entry& entry);
    void forgetEntries();
    void makeRoomForEntries(std::size_t count);
    void replace(Entry& entry, const Graphic& graphic);
    Entry* entryFor(const Graphic& graphic);
    const ZDLayer* ownLayerOf(const Entry& entry) const;
    Entry& add(const std::shared_ptr<Graphic>& graphic, const Graphic* original = nullptr);
    // add into the graphic's place in the list of entries (empty, or a
    // removed graphic's at the same address).
    Entry& addIn(std::unique_ptr<Entry>& slot, const std::shared_ptr<Graphic>& graphic, const Graphic* original);
    void drop(Entry& entry);
    void collect(double x0, double y0, double x1, double y1, std::vector<Entry*>& out);
    bool orderStale(std::vector<Entry*>& found, std::vector<Candidate>& out);
    void scanUnbuilt(const draw::Rect& rect, std::vector<Candidate>& out);
    void scanGraphics(const draw::Rect& rect, bool all, std::vector<Candidate>& out);
    bool scanMadeBoxes(const draw::Rect& rect, std::vector<Candidate>& out);
    void forgetMadeBoxes();

    const ZDModel& model_;
    std::mutex mutex_;
    bool built_ = false;
    unsigned unbuiltScans_ = 0;
    bool membershipKnown_ = true;
    unsigned long generation_ = 0;
    std::uint32_t syncStamp_ = 0;
    std::uint32_t queryStamp_ = 0;
    std::unordered_map<const Graphic*, std::unique_ptr<Entry>> entries_;
    std::unordered_map<std::uint64_t, std::vector<Entry*>> cells_;
    std::vector<Entry*> everywhere_;
    std::vector<Entry*> byPosition_;
    // keepMadeBoxes's, with what they hold for, and the graphics whose texts
    // were laid out since.
    std::vector<MadeBox> made_;
    unsigned long madeStamp_ = 0, madeGeneration_ = 0;
    std::vector<const Graphic*> laidOutSinceMade_;
    int translating_ = 0;
    // Graphics whose boxes were moved by an offset within the bracket.
    std::vector<const Graphic*> translated_;
    // expectCopies, in the order the copies come.
    std::vector<CopyOf> expected_;
    draw::Point expectedOffset_;
    bool placeAsCopy(Entry& entry, const Graphic& copy, const Graphic& original);
    void addGraphics(const std::vector<Graphic*>& graphics, std::vector<CopyOf> expected);
    // deferNextAddition's: the graphics noted (each held weakly, so a graphic
    // freed meanwhile is passed over), their expected originals, the offset,
    // and the canvas's list generation they were noted at (the originals
    // named are on the canvas while it holds: every change of the list
    // adds the waiting graphics first).
    bool deferNext_ = false;
    struct Waiting {
        std::vector<std::weak_ptr<Graphic>> graphics;
        std::vector<CopyOf> expected;
        draw::Point offset;
        unsigned long generation = 0;
    };
    std::optional<Waiting> waiting_;
    void addWaiting();
};
