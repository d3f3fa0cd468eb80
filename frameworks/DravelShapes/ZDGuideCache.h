#pragma once
// ZDGuideCache: the smart-guide index of one drag.
//
// Built once from the graphics guides may refer to (identity and frame, in
// the order given), it keeps them sorted by each edge and centre on both
// axes and by width and height, so that every query is a binary search plus
// the matches it returns. The graphic's guide queries and the canvas view's
// snapping ask it for:
//   - position matches: an edge or the centre of a proposed frame within a
//     distance of an edge or centre of another graphic (abutment is an edge on
//     the opposite edge of a neighbour);
//   - equal spacing: the proposed frame at the same gap from its neighbour as
//     that neighbour from the next one, or centred between two neighbours;
//   - size matches: the same width or height as another graphic.
// Distances are canvas points: callers scale their pixel reach by the zoom.
//
// useSmartGuides is the document's smart-guide switch, reversed while the
// reverse modifier (Command) is held. The axis constraint locks one axis of
// the movement (1: vertical movement only, so no vertical guides; 2:
// horizontal only, so no horizontal guides).

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "DravelShapes/ZDGuide.h"
#include "draw/Geometry.h"

class Graphic;
class ZDModel;

struct ZDGuideCacheEntry {
    const void* id = nullptr;
    draw::Rect frame;
    double rotation = 0;  // degrees, for angled guides
};

// The edges and centres of a frame.
enum class ZDGuideEdge : std::uint8_t { MinX, MidX, MaxX, MinY, MidY, MaxY };
double graphicFrameEdge(const draw::Rect& frame, ZDGuideEdge edge);
inline double graphicFrameMinX(const draw::Rect& r) { return r.minX(); }
inline double graphicFrameMaxX(const draw::Rect& r) { return r.maxX(); }
inline double graphicFrameMinY(const draw::Rect& r) { return r.minY(); }
inline double graphicFrameMaxY(const draw::Rect& r) { return r.maxY(); }

class ZDGuideCache {
public:
    ZDGuideCache(std::vector<ZDGuideCacheEntry> graphics, bool smartGuidesEnabled, ZDModel* model = nullptr);
    // From the model's graphics (their frames at this moment).
    static std::unique_ptr<ZDGuideCache> withApplicableGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics,
                                                                ZDModel* model, bool smartGuidesEnabled);

    // The graphics guides may come from near a rectangle (the view's visible
    // rectangle): those of the canvas's visible layers, shared layers
    // included, whose drawing bounds meet rect, front first. The canvas's
    // spatial index finds them, so the cost follows what the rectangle meets.
    static std::vector<std::shared_ptr<Graphic>> graphicsNearRect(const ZDModel& model, const draw::Rect& rect);
    static std::unique_ptr<ZDGuideCache> withGraphicsNearRect(ZDModel* model, const draw::Rect& rect, bool smartGuidesEnabled);

    ZDModel* model() const { return model_; }
    const std::vector<ZDGuideCacheEntry>& unsortedGraphics() const { return graphics_; }
    std::size_t count() const { return graphics_.size(); }

    bool reverseModifier() const { return reverse_; }
    void setReverseModifier(bool reverse) { reverse_ = reverse; }
    bool useSmartGuides() const { return enabled_ != reverse_; }
    bool disableCanvasGuides() const { return disableCanvasGuides_; }
    void setDisableCanvasGuides(bool disable) { disableCanvasGuides_ = disable; }
    int axisConstraint() const { return axisConstraint_; }
    void setAxisConstraint(int constraint) { axisConstraint_ = constraint; }
    // How close a size must be to match (canvas points; 4 by default).
    double sizeTolerance() const { return sizeTolerance_; }
    void setSizeTolerance(double t) { sizeTolerance_ = t; }

    // The sorts are made at construction; these keep the calls of the drag code.
    void _sortBySizes() {}
    void _sortByPositions() {}
    // With a snapping grid only candidates on the grid count: positions that are
    // multiples of spacing from origin, sizes that are multiples of spacing.
    void setGrid(double spacing, draw::Point origin = {});
    void filterSizesForGridSnapWithProposedRect(const draw::Rect& rect);
    void filterPositionsForGridSnapWithProposedRect(const draw::Rect& rect);
    void clearGridFilters();

    // The graphics sorted by one edge (identities, ascending).
    std::vector<const void*> graphicsSortedBy(ZDGuideEdge edge) const;
    std::vector<const void*> graphicsByMinX() const { return graphicsSortedBy(ZDGuideEdge::MinX); }
    std::vector<const void*> graphicsByMaxX() const { return graphicsSortedBy(ZDGuideEdge::MaxX); }
    std::vector<const void*> graphicsByMinY() const { return graphicsSortedBy(ZDGuideEdge::MinY); }
    std::vector<const void*> graphicsByMaxY() const { return graphicsSortedBy(ZDGuideEdge::MaxY); }

    // The graphics whose edge `array` lies nearest to position, strictly closer
    // than closerThan; a guide (vertical as given) whose delta moves position
    // onto that edge, listing every graphic with the edge there. Null when none.
    std::shared_ptr<ZDPositionGuide> positionMatchInArray(ZDGuideEdge array, double position, bool isVertical,
                                                          double closerThan) const;
    // The size match nearest to the proposed width (height) within the size
    // tolerance: guidedSize carries the matched width (height).
    std::shared_ptr<ZDPositionGuide> findSizeMatchForProposedWidth(double width) const;
    std::shared_ptr<ZDPositionGuide> findSizeMatchForProposedHeight(double height) const;
    // The nearest left or right edge to the frame's left edge (a zero-width
    // frame stands for a line), or top or bottom edge to its top edge.
    std::shared_ptr<ZDPositionGuide> findXAbutmentForProposedFrame(const draw::Rect& frame, double closerThan) const;
    std::shared_ptr<ZDPositionGuide> findYAbutmentForProposedFrame(const draw::Rect& frame, double closerThan) const;

    // The guides of a moving frame: each edge and the centre against the
    // others' edges and centres, and equal spacing, keeping the closest; all
    // guides at that same distance are answered, the deciding one last. The
    // canvas's manual guides (while it shows them and they are not disabled)
    // compete with them, and alone take part while smart guides are off.
    // Empty when the axis is locked or nothing is close enough. Horizontal
    // guides fix y, vertical guides fix x.
    ZDGuideArray horizontalGuidesWithProposedFrame(const draw::Rect& frame, double closerThan) const;
    ZDGuideArray verticalGuidesWithProposedFrame(const draw::Rect& frame, double closerThan) const;
    // Equal-spacing matches alone (part of the queries above).
    std::shared_ptr<ZDPositionGuide> spacingMatchForProposedFrame(const draw::Rect& frame, bool isVertical,
                                                                  double closerThan) const;
    // Angled alignment: the last graphic (in the order given) rotated by the
    // same non-zero angle (degrees, modulo 180) whose centre line along that
    // angle passes closer than closerThan to point; the guide runs along that
    // line and its delta moves point onto it, only along the axes not fixed by
    // other guides nor locked by the axis constraint (none when both are).
    // Null when none.
    std::shared_ptr<ZDGenericGuide> angledGuideForPoint(draw::Point point, double angle, double closerThan,
                                                        bool fixX, bool fixY) const;

private:
    struct Key {
        double value;
        std::uint32_t index;
    };
    const std::vector<Key>& keys(ZDGuideEdge edge) const { return byEdge_[static_cast<int>(edge)]; }
    bool onGrid(double value, double origin) const;
    std::optional<std::pair<double, std::uint32_t>> nearestIn(const std::vector<Key>& keys, double position,
                                                              double closerThan, bool positionFilter,
                                                              double gridOrigin, bool sizeFilter) const;
    ZDGuideArray guidesWithProposedFrame(const draw::Rect& frame, double closerThan, bool vertical) const;
    ZDGuideArray graphicGuidesWithProposedFrame(const draw::Rect& frame, double closerThan, bool vertical) const;
    // The canvas's manual guide nearest an edge or the middle of the frame, while
    // the canvas shows its guides and they are not disabled (the canvas's own
    // edges and middle are no guides here).
    std::shared_ptr<ZDPositionGuide> canvasGuideWithProposedFrame(const draw::Rect& frame, double closerThan,
                                                                  bool vertical) const;
    std::shared_ptr<ZDPositionGuide> makeGuide(ZDGuide::Kind kind, bool vertical, double position, double delta,
                                               const draw::Rect& moving) const;

    std::vector<ZDGuideCacheEntry> graphics_;
    std::vector<Key> byEdge_[6];
    std::vector<Key> byWidth_, byHeight_;
    ZDModel* model_ = nullptr;
    bool enabled_ = true;
    bool reverse_ = false;
    bool disableCanvasGuides_ = false;
    int axisConstraint_ = 0;
    double sizeTolerance_ = 4.0;
    double gridSpacing_ = 0;
    draw::Point gridOrigin_;
    bool filterPositions_ = false;
    bool filterSizes_ = false;
};
