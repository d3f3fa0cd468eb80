#pragma once
// Guides: the lines graphics line up against.
//
// ZDGuide is what the canvas view shows and snaps to. A guide answers delta
// (the change of a proposed movement that lands exactly on it: its x part for
// vertical guides, its y part for horizontal ones), the graphics it aligns
// with, and the lines it draws. Kinds:
//   ZDPositionGuide    an edge or centre of the moving frame on an edge or centre of others
//                      (smart guides), or on a fixed position
//   ZDManualGuide      a canvas guide the user placed (a ZDPositionGuide with a colour)
//   ZDGenericGuide     a plain line from a start point to an end point
//   ZDRotationGuide    the rotation of a graphic matching that of others
//   ZDMeasurementGuide the distances from source frames to a target frame
// Size matches and equal-spacing matches are position guides of the kinds
// SizeMatch and Spacing; their lines show the matched sizes or gaps.
//
// Graphics are named by identity (the Graphic's address) with their frame,
// so guides stay plain values. Canvas coordinates, y down.

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "draw/Color.h"
#include "draw/Geometry.h"
#include "foundation/Value.h"

namespace draw {
class Context;
}
namespace fnd {
class UndoManager;
}

struct ZDGuideGraphic {
    const void* id = nullptr;
    draw::Rect frame;
};

struct ZDGuideSegment {
    draw::Point from, to;
};

class ZDGuide : public std::enable_shared_from_this<ZDGuide> {
public:
    enum class Kind { Position, SizeMatch, Spacing, Manual, Generic, Rotation, Measurement };

    explicit ZDGuide(Kind kind = Kind::Generic) : kind_(kind) {}
    virtual ~ZDGuide();

    Kind kind() const { return kind_; }
    bool isVertical() const { return vertical_; }
    void setIsVertical(bool vertical) { vertical_ = vertical; }
    draw::Point delta() const { return delta_; }
    void setDelta(draw::Point delta) { delta_ = delta; }
    // Size matches: the width and height the moving graphic takes.
    draw::Size guidedSize() const { return guidedSize_; }
    void setGuidedSize(draw::Size size) { guidedSize_ = size; }

    const std::vector<ZDGuideGraphic>& graphics() const { return graphics_; }
    void addGraphic(const void* id, const draw::Rect& frame);
    void addGraphic(const ZDGuideGraphic& g) { addGraphic(g.id, g.frame); }

    // The lines drawn, in canvas coordinates.
    virtual std::vector<ZDGuideSegment> lines(const draw::Rect& visibleRect) const;
    // Adjusts for the other guides found in the same step (the movement on the
    // other axis moves the lines too).
    virtual void modifyBasedOnOtherGuides(const std::vector<std::shared_ptr<ZDGuide>>& guides);
    // Same kind, orientation and place (the graphics do not count).
    virtual bool isSimilarToGuide(const ZDGuide& other) const;
    static bool isSimilarToGuides(const std::vector<std::shared_ptr<ZDGuide>>& a,
                                  const std::vector<std::shared_ptr<ZDGuide>>& b);

    draw::Rect drawingBoundsWithLineWidth(double lineWidth, const draw::Rect& visibleRect) const;
    // Strokes the lines in the colour of the guide or defaultColor; defuzz
    // puts one-pixel lines on pixel centres.
    virtual void drawWithLineWidth(draw::Context& context, double lineWidth, const draw::Rect& visibleRect,
                                   const draw::Color& defaultColor, bool defuzz) const;

    const std::optional<draw::Color>& color() const { return color_; }
    void setColor(std::optional<draw::Color> color) { color_ = std::move(color); }

protected:
    Kind kind_;
    bool vertical_ = false;
    draw::Point delta_;
    draw::Size guidedSize_;
    std::vector<ZDGuideGraphic> graphics_;
    std::optional<draw::Color> color_;
};

using ZDGuideArray = std::vector<std::shared_ptr<ZDGuide>>;

class ZDPositionGuide : public ZDGuide {
public:
    explicit ZDPositionGuide(Kind kind = Kind::Position) : ZDGuide(kind) {}

    // A y for a horizontal guide, an x for a vertical one.
    double position() const { return position_; }
    void setPosition(double position) { position_ = position; }
    // The proposed frame of the moving graphic (before delta).
    const std::optional<draw::Rect>& movingFrame() const { return movingFrame_; }
    void setMovingFrame(std::optional<draw::Rect> frame) { movingFrame_ = frame; }
    // Extra segments drawn besides the line at the position (gaps of equal
    // spacing, sizes of size matches), before delta.
    void addSegment(ZDGuideSegment s) { segments_.push_back(s); }

    std::vector<ZDGuideSegment> lines(const draw::Rect& visibleRect) const override;
    void modifyBasedOnOtherGuides(const std::vector<std::shared_ptr<ZDGuide>>& guides) override;
    bool isSimilarToGuide(const ZDGuide& other) const override;

    // The guide of the list whose position is closest to position; null for an
    // empty list. Works on lists of any position-guide class.
    template <class G>
    static std::shared_ptr<G> nearestGuideInArray(const std::vector<std::shared_ptr<G>>& guides, double position) {
        std::shared_ptr<G> best;
        double bestDistance = 0;
        for (const auto& g : guides) {
            if (!g) continue;
            double d = std::fabs(g->position() - position);
            if (!best || d < bestDistance) {
                best = g;
                bestDistance = d;
            }
        }
        return best;
    }

protected:
    double position_ = 0;
    std::optional<draw::Rect> movingFrame_;
    std::vector<ZDGuideSegment> segments_;
    draw::Point otherDelta_;  // movement on the other axis, from the other guides
};

// A guide the user placed on a canvas. Kept in the canvas's guide lists
// (ZDGuideList), which make its changes undoable.
class ZDManualGuide : public ZDPositionGuide {
public:
    ZDManualGuide() : ZDPositionGuide(Kind::Manual) {}
    ZDManualGuide(double position, bool vertical) : ZDManualGuide() {
        position_ = position;
        vertical_ = vertical;
    }

    // The colour every guide without its own colour is drawn in.
    static draw::Color guideColor();
    // The guide's own colour, none for the default.
    const std::optional<draw::Color>& ownColor() const { return color_; }
    draw::Color effectiveColor() const { return color_ ? *color_ : guideColor(); }
    void setGuideColor(std::optional<draw::Color> color, fnd::UndoManager* undoManager);

    // A full-length line across the visible rectangle.
    std::vector<ZDGuideSegment> lines(const draw::Rect& visibleRect) const override;

    std::shared_ptr<ZDManualGuide> copy() const;
    fnd::Value propertyListRepresentation() const;
    // Null when the property list is not a guide (not a dictionary, or no
    // finite position).
    static std::shared_ptr<ZDManualGuide> fromPropertyListRepresentation(const fnd::Value& plist);
};

class ZDGenericGuide : public ZDGuide {
public:
    ZDGenericGuide() : ZDGuide(Kind::Generic) {}
    ZDGenericGuide(draw::Point start, draw::Point end) : ZDGenericGuide() {
        start_ = start;
        end_ = end;
    }
    draw::Point startPoint() const { return start_; }
    draw::Point endPoint() const { return end_; }
    void setStartPoint(draw::Point p) { start_ = p; }
    void setEndPoint(draw::Point p) { end_ = p; }
    std::vector<ZDGuideSegment> lines(const draw::Rect& visibleRect) const override;
    bool isSimilarToGuide(const ZDGuide& other) const override;

private:
    draw::Point start_, end_;
};

// Shown while a graphic rotates: lines through the centres of the graphics
// whose rotation it matches, along that angle.
class ZDRotationGuide : public ZDGuide {
public:
    // The rotating graphic, by identity, frame (unrotated bounds) and centre.
    ZDRotationGuide(const void* rotatingGraphic, const draw::Rect& bounds);
    const void* rotatingGraphic() const { return rotating_.id; }
    double rotation() const { return rotation_; }
    void setRotation(double degrees) { rotation_ = degrees; }
    // The graphics whose rotation was matched (besides the rotating one).
    void removeAdditionalGraphics();
    bool hasAdditionalGraphics() const { return !graphics_.empty(); }
    std::vector<ZDGuideSegment> lines(const draw::Rect& visibleRect) const override;

private:
    ZDGuideGraphic rotating_;
    double rotation_ = 0;
};

// Distances from the source frames (the selection) to a target frame, as
// dimension lines between facing edges.
class ZDMeasurementGuide : public ZDGuide {
public:
    ZDMeasurementGuide(std::vector<ZDGuideGraphic> sources, ZDGuideGraphic target);
    struct Measurement {
        ZDGuideSegment line;
        double distance;  // in canvas points
        bool horizontal;
    };
    // The gaps between the union of the sources and the target: left, right,
    // above and below, where they do not overlap on that axis.
    std::vector<Measurement> measurements() const;
    std::vector<ZDGuideSegment> lines(const draw::Rect& visibleRect) const override;
    const ZDGuideGraphic& target() const { return target_; }

private:
    draw::Rect sourceBounds_;
    ZDGuideGraphic target_;
};
