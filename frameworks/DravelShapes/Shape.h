#pragma once
// Shapes: the outline of a shaped graphic as a path in the unit square
// (0,0)-(1,1), y down, stretched to the graphic's bounds. Shapes are
// immutable values shared as std::shared_ptr<const Shape>; the standard
// library of named shapes is built in, further named shapes come from shape
// files (LoadableShape, FORMAT.md "Shape files").

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "draw/BezierPath.h"
#include "draw/Geometry.h"
#include "foundation/Result.h"
#include "foundation/Value.h"

class Graphic;

class Shape {
public:
    virtual ~Shape();

    // The shape of a name ("Rectangle", "Circle", ...); none for an unknown name.
    static std::shared_ptr<const Shape> shapeWithShapeName(std::string_view name);
    // Every name shapeWithShapeName knows, built-in first, in a stable order.
    static std::vector<std::string> allShapeNames();
    static std::shared_ptr<const Shape> rectangle();
    // Adds a named shape to the library (loaded shapes); replaces one of the same name.
    static void registerShape(std::shared_ptr<const Shape> shape);
    // Leaves only the built-in shapes in the library (as at start-up).
    static void resetShapeLibraryToBuiltInShapes();

    // Keeps the library as it is when made and puts it back when destroyed:
    // shapes registered in between (by a test, or a shape file read for a
    // preview) are forgotten and replaced ones come back.
    class LibraryScope {
    public:
        LibraryScope();
        ~LibraryScope();
        LibraryScope(const LibraryScope&) = delete;
        LibraryScope& operator=(const LibraryScope&) = delete;

    private:
        struct Saved;
        std::unique_ptr<Saved> saved_;
    };

    virtual const std::string& shapeName() const = 0;
    // The outline in the unit square (y down).
    virtual draw::BezierPath unitPath() const = 0;
    // Where the shape sorts among the shapes of the inspector.
    virtual double inspectorPosition() const { return 50; }
    // The rectangle of the unit square that holds the text.
    virtual draw::Rect unitTextRect() const { return {0, 0, 1, 1}; }
    // Whether a rectangle fully describes the shape (lets a corner radius round it).
    virtual bool isRectangle() const { return false; }
    // Parameters of adjustable shapes (empty for the rest), and a copy with others.
    virtual fnd::Value shapeData() const { return {}; }
    virtual std::shared_ptr<const Shape> shapeWithShapeData(const fnd::Value&) const;

    // The outline for a box of `size` at the origin.
    draw::BezierPath fillPathForSize(draw::Size size) const;
    draw::BezierPath strokePathForSize(draw::Size size) const;
    // The outline stretched into `rect`.
    draw::BezierPath pathInRect(const draw::Rect& rect) const;

    virtual fnd::Value propertyListRepresentation() const;
    // A shape from its property list: a named shape by "Name", a Bézier shape
    // by its "Path"; none when neither.
    static std::shared_ptr<const Shape> shapeFromPropertyList(const fnd::Value& plist);
    virtual bool isEqualToShape(const Shape& other) const;
};

// A shape of the built-in library: a name and a function making its path.
class StandardShape : public Shape {
public:
    StandardShape(std::string name, draw::BezierPath unitPath, double inspectorPosition,
                  draw::Rect textRect = {0, 0, 1, 1}, bool isRect = false);
    const std::string& shapeName() const override { return name_; }
    draw::BezierPath unitPath() const override { return path_; }
    double inspectorPosition() const override { return position_; }
    draw::Rect unitTextRect() const override { return textRect_; }
    bool isRectangle() const override { return isRect_; }

private:
    std::string name_;
    draw::BezierPath path_;
    double position_;
    draw::Rect textRect_;
    bool isRect_;
};

// A shape with a path of its own, given in unit coordinates, and a name of
// its own (user-defined, or from a shape file).
class CustomShape : public Shape {
public:
    CustomShape(std::string name, draw::BezierPath unitPath);
    const std::string& shapeName() const override { return name_; }
    draw::BezierPath unitPath() const override { return path_; }
    fnd::Value propertyListRepresentation() const override;
    // Equal when their property lists would be, compared without building them.
    bool isEqualToShape(const Shape& other) const override;

protected:
    std::string name_;
    draw::BezierPath path_;
};

// The points of one subpath of a Bézier shape, in runs of three per
// on-curve point: the point, the control point after it, and the control
// point before the next on-curve point; the last two control points belong
// to the segment that closes the subpath back to its first point (unused
// when the subpath is open).
using ZDSubpathPoints = std::vector<draw::Point>;

// The free-form shape the pen tool and "convert to Bézier" make; its name is
// "Bezier" and its path is stored with the graphic. Its elements (every
// on-curve and control point, counted through the subpaths in order) are
// the knobs of its graphic: element e is knob e + 11, of type 1 for an
// on-curve point; a point's outgoing control point is knob type 2 and its
// incoming one type 3, both numbered as the point.
class BezierShape final : public CustomShape {
public:
    explicit BezierShape(draw::BezierPath unitPath);
    BezierShape(std::vector<ZDSubpathPoints> unitSubpaths, std::vector<bool> closed);
    // The same, its path that of `edited` with the points put in place where
    // `edited` was made of runs and has runs of the same lengths whose
    // segments keep their kinds (straight or curved): the path the runs make.
    BezierShape(std::vector<ZDSubpathPoints> unitSubpaths, std::vector<bool> closed, const BezierShape& edited);
    // The path of `canvasPath` (canvas points) mapped into the unit square of
    // `bounds`.
    static std::shared_ptr<const BezierShape> shapeWithPath(const draw::BezierPath& canvasPath, const draw::Rect& bounds);
    double inspectorPosition() const override { return 100; }

    const std::vector<ZDSubpathPoints>& unitPointSubpaths() const { return subpaths_; }
    const std::vector<bool>& closedSubpaths() const { return closed_; }
    std::size_t elementCount() const;
    draw::Point unitPointAtIndex(std::size_t element) const;
    // The elements in canvas coordinates (through the graphic's bounds and transform).
    std::vector<ZDSubpathPoints> pointSubpathsByApplyingGraphicTransform(const Graphic& graphic) const;
    draw::Point pointAtIndex(std::size_t element, const Graphic& graphic) const;
    // 0 for an on-curve point, 1 the control point after one, 2 the one before
    // the next; -1 for an index beyond the elements.
    int elementKind(std::size_t element) const;
    // Element indexes of an on-curve point's outgoing and incoming control
    // points, of the other control point of the same on-curve point, and of
    // the on-curve point a control point belongs to (-1 when none).
    long firstControlPointIndex(std::size_t point) const;
    long secondControlPointIndex(std::size_t point) const;
    long alternateControlPoint(std::size_t controlPoint) const;
    long centerKnobPoint(std::size_t controlPoint) const;

    // A copy with the elements of the knobs (numbers e + 11) moved by a
    // canvas delta; a moved on-curve point takes its control points along.
    // resultingBounds receives the graphic's new bounds, placed so that the
    // unmoved points stay where they are on the screen.
    std::shared_ptr<const BezierShape> bezierShapeByMovingKnobs(const std::vector<int>& knobs, draw::Point by,
                                                                const Graphic& forGraphic,
                                                                draw::Rect* resultingBounds) const;
    // A copy with a new on-curve point where the canvas point lies on the
    // outline (within padding), splitting that segment without changing
    // its course; its knob number goes to newKnob. Null when off the outline.
    std::shared_ptr<const BezierShape> bezierShapeByInsertingKnobAtPoint(draw::Point point, double padding,
                                                                         const Graphic& forGraphic,
                                                                         draw::Rect* resultingBounds, int* newKnob) const;

    // A copy without the on-curve points of the knobs (numbers e + 11; a
    // knob of a control point deletes nothing): the two segments beside a
    // deleted point become one, leaving the point before it with its own
    // outgoing handle and the point after it with its incoming one. A
    // subpath whose every point is named goes as a whole. Null when no knob
    // names a point, when a subpath would keep one point, or when no
    // subpath would stay.
    std::shared_ptr<const BezierShape> bezierShapeByDeletingKnobs(const std::vector<int>& knobs, const Graphic& forGraphic,
                                                                  draw::Rect* resultingBounds) const;

private:
    static draw::BezierPath pathFromSubpaths(const std::vector<ZDSubpathPoints>& subpaths, const std::vector<bool>& closed);
    // Puts into out the path of subpaths made from `edited`'s path, as
    // pathFromSubpaths makes it; false when its runs or its segments' kinds differ.
    static bool pathFromSubpathsLike(const BezierShape& edited, const std::vector<ZDSubpathPoints>& subpaths,
                                     const std::vector<bool>& closed, draw::BezierPath& out);
    // Subpath and position within it of an element.
    bool locate(std::size_t element, std::size_t& subpath, std::size_t& position) const;
    std::vector<ZDSubpathPoints> subpaths_;
    std::vector<bool> closed_;
    bool pathFromRuns_ = false;  // path_ is the one pathFromSubpaths makes of the runs
};

// A shape read from a shape file.
class LoadableShape final : public CustomShape {
public:
    LoadableShape(std::string name, draw::BezierPath unitPath, double inspectorPosition, std::string sourceFile);
    double inspectorPosition() const override { return position_; }
    const std::string& sourceFile() const { return source_; }

    // Reads a shape file (a property list, extension "dravelshapes") and
    // registers its shapes and line ends; answers the shapes' names, or an
    // error naming the file and the fault.
    static fnd::Result<std::vector<std::string>> loadShapeFile(const std::string& path);
    static fnd::Result<std::vector<std::string>> loadShapesFromPropertyList(const fnd::Value& plist, const std::string& sourceName);

private:
    double position_;
    std::string source_;
};

// Path elements in property lists: an array of arrays, each an element code
// ("M" move, "L" line, "C" curve, "Z" close) followed by the coordinates.
fnd::Value pathPropertyList(const draw::BezierPath& path);
// False (and an empty path) for malformed input.
bool pathFromPropertyList(const fnd::Value& plist, draw::BezierPath& out);
