#pragma once
// LineEnd: an arrowhead or other decoration drawn at the head or tail of a
// line. Every end the model knows has a name (the identity stored in
// documents) and a type number (1 up, in the order of allLineEnds(); type 0
// is "no line end"). An end is drawn from an outline given in "arrow units":
// the line's end point at the origin, the line arriving along +x from the
// left (x < 0), one unit being the line width times the arrow scale.
//
// LoadableLineEnd reads further ends from shape files (FORMAT.md,
// "Shape files") and makes ends by name.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "draw/BezierPath.h"
#include "draw/Geometry.h"
#include "draw/Image.h"
#include "foundation/Value.h"

class LineEnd {
public:
    LineEnd(std::string name, int type, draw::BezierPath outline, bool filled, double inset);
    virtual ~LineEnd();

    // Every built-in and loaded end, in type order (entry i has type i + 1).
    static const std::vector<std::shared_ptr<const LineEnd>>& allLineEnds();
    // The end of a type (0 and unknown types: none).
    static std::shared_ptr<const LineEnd> lineEndForType(int type);
    // The end of a name; none for an unknown name.
    static std::shared_ptr<const LineEnd> lineEndWithName(std::string_view name);
    // Adds an end to the list (loaded ends); answers its type.
    static int registerLineEnd(std::shared_ptr<LineEnd> end);
    static std::string defaultLocalizedLineEndName();

    const std::string& lineEndName() const { return name_; }
    std::string localizedLineEndName() const;
    int type() const { return type_; }
    // The outline in arrow units (see above).
    const draw::BezierPath& outline() const { return outline_; }
    // Filled ends are filled with the stroke colour; the others are stroked
    // (with a white interior for closed outlines).
    bool isFilled() const { return filled_; }
    // How far (in arrow units) the line is cut back from its end so it does
    // not poke through the end.
    double inset() const { return inset_; }

    // A fresh end's sizing values.
    void setLineWidth(double lineWidth, double gapWidth);
    void setArrowScale(double scale) { arrowScale_ = scale; }
    double arrowScale() const { return arrowScale_; }
    // The size factor of one arrow unit for the line width set.
    double scale() const;
    std::shared_ptr<LineEnd> copy() const;

    // The end's outline placed at `tip`, the line arriving from `from`, for a
    // line of `lineWidth` and `arrowScale`.
    draw::BezierPath pathAtPoint(draw::Point tip, draw::Point from, double lineWidth, double arrowScale) const;
    // How far back from the tip the line should stop.
    double lineInsetForWidth(double lineWidth, double arrowScale) const;
    // The bounds the end occupies at the tip (for drawing bounds).
    draw::Rect boundsAtPoint(draw::Point tip, draw::Point from, double lineWidth, double arrowScale) const;

    // A small picture of a line with this end (right end = head unless
    // reversed), for menus; the end may be null (a plain line).
    static draw::Image::Ptr imageForArrowType(const std::shared_ptr<const LineEnd>& end, bool reversed);

protected:
    std::string name_;
    int type_ = 0;
    draw::BezierPath outline_;
    bool filled_ = false;
    double inset_ = 0;
    double lineWidth_ = 1;
    double gapWidth_ = 0;
    double arrowScale_ = 1;
};

class LoadableLineEnd : public LineEnd {
public:
    using LineEnd::LineEnd;
    // Same as LineEnd::lineEndWithName (loaded ends included).
    static std::shared_ptr<const LineEnd> lineEndWithName(std::string_view name);
    // Reads the "LineEnds" entries of a shape-file property list and
    // registers them; answers how many were added.
    static int loadLineEndsFromPropertyList(const fnd::Value& plist);
};
