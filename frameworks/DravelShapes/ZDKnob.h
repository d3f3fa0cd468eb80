#pragma once
// Knobs (handles) of a graphic and the state of one knob drag.
//
// A knob is a number and a type. Type 0 are the eight resize knobs,
// numbered 1 top-left, 2 left, 3 bottom-left, 4 bottom, 5 bottom-right,
// 6 right, 7 top-right, 8 top. Other types are handles of the graphic
// itself, numbered from 11 on shapes (line points are numbered from 1):
//   1  a point (a line point, a Bézier on-curve point)
//   2  the first (incoming) control point of the point with that number
//   3  the second (outgoing) control point
//   4  an adjust handle (star, wedge, arrow)
//   100, 101, 102  the bar knobs of an orthogonal line
//   103  a resize knob that never offers rotation
//   104  the move handle

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "draw/Geometry.h"

class ZDGuideCache;

struct ZDKnob {
    enum : int {
        ResizeKnob = 0,
        PointKnob = 1,
        FirstControlKnob = 2,
        SecondControlKnob = 3,
        AdjustKnob = 4,
        OrthogonalBarKnob = 100,
        OrthogonalBarStartKnob = 101,
        OrthogonalBarEndKnob = 102,
        FixedResizeKnob = 103,
        MoveKnob = 104,
    };
    int knobNumber = 0;
    int knobType = ResizeKnob;
    // The movement handle: a disc of this radius (screen points) in the
    // middle of what is selected, while the document shows movement handles.
    static constexpr double MovementHandleRadius = 5;

    static ZDKnob knobWithNumber(int number, int type) { return {number, type}; }
    bool operator==(const ZDKnob&) const = default;
};

// One drag of a knob: made when the drag begins and handed to every resize
// step. The step replaces `knob` when the graphic flips.
// Each point knob's point looked up by knob number (the first point knob of
// that number). A sorted list: a shape of thousands of points draws its
// handles at every step of a drag, and a list is one allocation where a hash
// table is one per point.
class ZDPointKnobIndex {
public:
    ZDPointKnobIndex() = default;
    explicit ZDPointKnobIndex(const std::vector<std::pair<ZDKnob, draw::Point>>& handles) {
        points_.reserve(handles.size());
        for (const auto& [knob, p] : handles)
            if (knob.knobType == ZDKnob::PointKnob) points_.emplace_back(knob.knobNumber, p);
        // Shapes list their points in knob order; the stable sort keeps the
        // first of a number first for any that do not.
        auto byNumber = [](const auto& a, const auto& b) { return a.first < b.first; };
        if (!std::is_sorted(points_.begin(), points_.end(), byNumber))
            std::stable_sort(points_.begin(), points_.end(), byNumber);
    }
    const draw::Point* find(int number) const {
        auto it = std::lower_bound(points_.begin(), points_.end(), number,
                                   [](const std::pair<int, draw::Point>& e, int n) { return e.first < n; });
        return it != points_.end() && it->first == number ? &it->second : nullptr;
    }

private:
    std::vector<std::pair<int, draw::Point>> points_;
};

class ZDKnobTrackingState {
public:
    int knob() const { return knob_; }
    void setKnob(int k) { knob_ = k; }
    draw::Size originalSize() const { return originalSize_; }
    void setOriginalSize(draw::Size s) { originalSize_ = s; }
    draw::Size mouseTipSize() const { return mouseTipSize_; }
    void setMouseTipSize(draw::Size s) { mouseTipSize_ = s; }
    bool creating() const { return creating_; }
    void setCreating(bool on) { creating_ = on; }
    double pixelsPerPoint() const { return pixelsPerPoint_; }
    void setPixelsPerPoint(double p) { pixelsPerPoint_ = p > 0 ? p : 1.0; }
    bool shouldCenter() const { return shouldCenter_; }
    void setShouldCenter(bool on) { shouldCenter_ = on; }
    draw::Point centerPoint() const { return centerPoint_; }
    void setCenterPoint(draw::Point p) { centerPoint_ = p; }
    bool maintainAspectRatio() const { return maintainAspectRatio_; }
    void setMaintainAspectRatio(bool on) { maintainAspectRatio_ = on; }
    // Non-owning: the guide cache of the drag, or null for no smart guides.
    ZDGuideCache* guideCache() const { return guideCache_; }
    void setGuideCache(ZDGuideCache* cache) { guideCache_ = cache; }
    // A table's resize: the row and the column that stay in place while it
    // grows or shrinks (0 the first; the row or column count for the last
    // side); -1 while none is fixed.
    int fixedRow() const { return fixedRow_; }
    int fixedColumn() const { return fixedColumn_; }
    void setFixedRow(int row) { fixedRow_ = row; }
    void setFixedColumn(int column) { fixedColumn_ = column; }

private:
    int knob_ = 0;
    draw::Size originalSize_;
    draw::Size mouseTipSize_;
    bool creating_ = false;
    double pixelsPerPoint_ = 1.0;
    bool shouldCenter_ = false;
    draw::Point centerPoint_;
    bool maintainAspectRatio_ = false;
    ZDGuideCache* guideCache_ = nullptr;
    int fixedRow_ = -1;
    int fixedColumn_ = -1;
};
