/*
 * Keeps a process-wide library of named outlines drawn in a unit square, and turns shapes into
 * property lists and back. The library is built on first use from code, and shape files can add to
 * it or replace entries by name. A graphic's shape list is resolved either from a path it carries
 * or by looking its name up, and the unit path is then scaled to the graphic's rectangle. Lookups
 * share one lock and changes take it alone. Shape files are checked in full before anything from
 * them is registered, shapes first and then line ends.
 */
#include "DravelShapes/Shape.h"

#include "foundation/Log.h"

#include <cmath>
#include <map>
#include <mutex>
#include <shared_mutex>

#include "DravelShapes/LineEnd.h"
#include "DravelShapes/ZDAdjustableShapes.h"
#include "foundation/Log.h"
#include "foundation/PropertyList.h"

namespace {

using draw::BezierPath;
using draw::Point;

BezierPath poly(std::vector<Point> pts) { return BezierPath::polygon(pts, true); }

// A regular polygon inscribed in the unit square, first vertex at the top.
BezierPath regular(int n, double startDegrees = -90) {
    // With y growing downwards, -90 degrees is the top. For n = 5 the angles are -90, -18, 54, 126
    // and 198, so before stretching the lowest vertices lie at y = 0.5 + 0.5 * sin 54 = 0.905 and
    // the widest at x = 0.024 and 0.976.
    std::vector<Point> pts;
    for (int i = 0; i < n; ++i) {
        double a = draw::degreesToRadians(startDegrees + 360.0 * i / n);
        pts.push_back({0.5 + 0.5 * std::cos(a), 0.5 + 0.5 * std::sin(a)});
    }
    // Stretch so the polygon touches all four sides of the square.
    double minX = 1, maxX = 0, minY = 1, maxY = 0;
    // The starting values 1 and 0 work because every point lies within 0 to 1, so the first point
    // already tightens them. For the pentagon, y = 0.905 becomes 1 and x = 0.024 becomes 0.
    for (auto p : pts) {
        minX = std::fmin(minX, p.x); maxX = std::fmax(maxX, p.x);
        minY = std::fmin(minY, p.y); maxY = std::fmax(maxY, p.y);
    }
    for (auto& p : pts) p = {(p.x - minX) / (maxX - minX), (p.y - minY) / (maxY - minY)};
    return poly(pts);
}

// Outer tips (even i) and inner corners (odd i) alternate, half a tip's spacing apart. star(5,
// 0.45) makes 10 vertices 36 degrees apart at radii 0.5 and 0.225. The stretch that follows moves
// both kinds together, so innerRatio holds exactly only before it.
BezierPath star(int points, double innerRatio) {
    std::vector<Point> pts;
    for (int i = 0; i < points * 2; ++i) {
        double r = (i % 2 == 0) ? 0.5 : 0.5 * innerRatio;
        double a = draw::degreesToRadians(-90 + 180.0 * i / points);
        pts.push_back({0.5 + r * std::cos(a), 0.5 + r * std::sin(a)});
    }
    double minX = 1, maxX = 0, minY = 1, maxY = 0;
    for (auto p : pts) {
        minX = std::fmin(minX, p.x); maxX = std::fmax(maxX, p.x);
        minY = std::fmin(minY, p.y); maxY = std::fmax(maxY, p.y);
    }
    for (auto& p : pts) p = {(p.x - minX) / (maxX - minX), (p.y - minY) / (maxY - minY)};
    return poly(pts);
}

BezierPath cylinder() {
    // Body with an elliptic bottom; the top ellipse drawn whole.
    const double e = 0.15;  // half height of the end ellipses
    BezierPath p;
    // The usual control-point factor for drawing a quarter of an ellipse with one cubic curve.
    // Each control point lies this fraction of the radius along the tangent. Here curveTo takes
    // the end point first and then the two controls.
    const double k = 0.5522847498;
    p.moveTo({0, e});
    p.lineTo({0, 1 - e});
    p.curveTo({0.5, 1}, {0, 1 - e + e * k}, {0.5 - 0.5 * k, 1});
    p.curveTo({1, 1 - e}, {0.5 + 0.5 * k, 1}, {1, 1 - e + e * k});
    p.lineTo({1, e});
    p.curveTo({0.5, 0}, {1, e - e * k}, {0.5 + 0.5 * k, 0});
    p.curveTo({0, e}, {0.5 - 0.5 * k, 0}, {0, e - e * k});
    p.closePath();
    // A second, open outline: the front edge of the top ellipse, from (0, 0.15) down through (0.5,
    // 0.3) to (1, 0.15). Its back edge is already the upper end of the body, so the two together
    // show the whole ellipse.
    p.moveTo({0, e});
    p.curveTo({0.5, 2 * e}, {0, e + e * k}, {0.5 - 0.5 * k, 2 * e});
    p.curveTo({1, e}, {0.5 + 0.5 * k, 2 * e}, {1, e + e * k});
    return p;
}

// Scales a path so its curves just fill the unit square.
BezierPath normalized(const BezierPath& p) {
    // The translation is added last but acts on the points first: the path moves to the origin and
    // is then scaled. The bounds must have a width and a height, since both are divided by.
    draw::Rect b = p.bounds();
    draw::AffineTransform t = draw::AffineTransform::scaling(1 / b.width(), 1 / b.height());
    t.translate(-b.x(), -b.y());
    return p.transformed(t);
}

// The coordinates are a sketch whose curves need not end exactly at y = 1; normalized() makes the
// outline fill the square. The text rectangle given in library() is measured in the normalized
// outline, so changing a curve here can call for a new one there.
BezierPath documentShape() {
    BezierPath p;
    p.moveTo({0, 0});
    p.lineTo({1, 0});
    p.lineTo({1, 0.88});
    p.curveTo({0.5, 0.88}, {0.8, 0.8}, {0.7, 0.8});
    p.curveTo({0, 0.9}, {0.3, 0.96}, {0.15, 1.04});
    p.closePath();
    return normalized(p);
}

BezierPath cloud() {
    BezierPath p;
    p.moveTo({0.2, 0.85});
    p.curveTo({0.12, 0.45}, {0.0, 0.85}, {-0.02, 0.5});
    p.curveTo({0.42, 0.15}, {0.08, 0.1}, {0.3, 0.02});
    p.curveTo({0.78, 0.18}, {0.52, -0.02}, {0.72, 0.0});
    p.curveTo({0.85, 0.72}, {1.04, 0.2}, {1.06, 0.62});
    p.curveTo({0.45, 0.9}, {0.8, 1.0}, {0.55, 1.02});
    p.curveTo({0.2, 0.85}, {0.38, 1.0}, {0.25, 0.98});
    p.closePath();
    return normalized(p);
}

BezierPath heart() {
    BezierPath p;
    p.moveTo({0.5, 1});
    p.curveTo({0, 0.3}, {0.2, 0.75}, {0, 0.55});
    p.curveTo({0.5, 0.2}, {0, 0.0}, {0.4, -0.05});
    p.curveTo({1, 0.3}, {0.6, -0.05}, {1, 0.0});
    p.curveTo({0.5, 1}, {1, 0.55}, {0.8, 0.75});
    p.closePath();
    return normalized(p);
}

// The tail is an outline of its own. Its top edge at y = 0.74 lies just inside a body ending at
// 0.75, so the two overlap without a gap, and its tip at y = 1 brings the whole to the bottom of
// the unit square.
BezierPath withTail(BezierPath body) {
    body.append(poly({{0.2, 0.74}, {0.12, 1.0}, {0.42, 0.74}}));
    return body;
}

// Two open segments along the top and bottom edges, with a moveTo between them so that nothing
// joins them.
BezierPath parallelLines() {
    BezierPath p;
    p.moveTo({0, 0});
    p.lineTo({1, 0});
    p.moveTo({0, 1});
    p.lineTo({1, 1});
    return p;
}

struct Library {
    // Shared by readers: every shaped graphic read looks its shape up, on as
    // many threads as build a drawing at once.
    std::shared_mutex mutex;
    // Names in the order they were first added. It holds each key of shapes exactly once, so the
    // two must change together under the lock.
    std::vector<std::string> order;
    // The transparent comparison std::less<> lets shapeWithShapeName search with a string_view
    // without building a string.
    std::map<std::string, std::shared_ptr<const Shape>, std::less<>> shapes;
    // The library as built at start-up.
    std::vector<std::string> builtInOrder;
    std::map<std::string, std::shared_ptr<const Shape>, std::less<>> builtInShapes;

    // Takes no lock: the caller holds it alone, or is still building the library. A name already
    // known keeps its place in order and only its shape is replaced. The reference n stays good
    // through the move, because the shape it points into is then owned by the map.
    void add(std::shared_ptr<const Shape> s) {
        const std::string& n = s->shapeName();
        if (!shapes.count(n)) order.push_back(n);
        shapes[n] = std::move(s);
    }
};

Library& library() {
    // Made once, on the first call from any thread, and never deleted, so a lookup made while the
    // program's statics are being destroyed still finds it.
    static Library* lib = [] {
        auto* l = new Library;
        // Each shape added through the lambda gets the next whole position: Rectangle 0, Circle 1,
        // RoundRect 2 and so on. Inserting a line shifts the positions of those after it. The
        // names are what shape lists store, so renaming one leaves lists that hold only the old
        // name unresolved.
        double pos = 0;
        auto add = [&](const char* name, BezierPath path, draw::Rect text = {0, 0, 1, 1}, bool rect = false) {
            l->add(std::make_shared<StandardShape>(name, std::move(path), pos, text, rect));
            pos += 1;
        };
        add("Rectangle", BezierPath::rect({0, 0, 1, 1}), {0, 0, 1, 1}, true);
        // The text rectangle is the square inscribed in the circle: its margin is (1 - 0.7071) / 2
        // = 0.146 and its side 0.708. The diamond's does the same, as its corner (0.25, 0.25) lies
        // on the edge from (0.5, 0) to (0, 0.5).
        add("Circle", BezierPath::oval({0, 0, 1, 1}), {0.146, 0.146, 0.708, 0.708});
        // This outline is registered under two names, so lists written with either one resolve.
        add("RoundRect", BezierPath::roundedRect({0, 0, 1, 1}, 0.15, 0.15), {0.05, 0.05, 0.9, 0.9});
        add("RoundedRectangle", BezierPath::roundedRect({0, 0, 1, 1}, 0.15, 0.15), {0.05, 0.05, 0.9, 0.9});
        add("Diamond", poly({{0.5, 0}, {1, 0.5}, {0.5, 1}, {0, 0.5}}), {0.25, 0.25, 0.5, 0.5});
        add("Pentagon", regular(5), {0.2, 0.25, 0.6, 0.6});
        add("Hexagon", poly({{0.25, 0}, {0.75, 0}, {1, 0.5}, {0.75, 1}, {0.25, 1}, {0, 0.5}}), {0.2, 0.1, 0.6, 0.8});
        add("Octagon", poly({{0.3, 0}, {0.7, 0}, {1, 0.3}, {1, 0.7}, {0.7, 1}, {0.3, 1}, {0, 0.7}, {0, 0.3}}), {0.1, 0.1, 0.8, 0.8});
        add("HorizontalTriangle", poly({{0, 0}, {1, 0.5}, {0, 1}}), {0, 0.25, 0.6, 0.5});
        add("VerticalTriangle", poly({{0.5, 0}, {1, 1}, {0, 1}}), {0.25, 0.45, 0.5, 0.55});
        add("RightTriangle", poly({{0, 0}, {1, 1}, {0, 1}}), {0, 0.5, 0.5, 0.5});
        add("Parallelogram", poly({{0.25, 0}, {1, 0}, {0.75, 1}, {0, 1}}), {0.15, 0, 0.7, 1});
        add("Trapazoid", poly({{0.2, 0}, {0.8, 0}, {1, 1}, {0, 1}}), {0.15, 0, 0.7, 1});
        add("House", poly({{0.5, 0}, {1, 0.4}, {1, 1}, {0, 1}, {0, 0.4}}), {0, 0.4, 1, 0.6});
        add("Star", star(5, 0.45), {0.3, 0.35, 0.4, 0.4});
        add("Cross", poly({{0.33, 0}, {0.67, 0}, {0.67, 0.33}, {1, 0.33}, {1, 0.67}, {0.67, 0.67}, {0.67, 1}, {0.33, 1},
                           {0.33, 0.67}, {0, 0.67}, {0, 0.33}, {0.33, 0.33}}), {0.33, 0.33, 0.34, 0.34});
        add("HorizontalArrow", poly({{0, 0.25}, {0.65, 0.25}, {0.65, 0}, {1, 0.5}, {0.65, 1}, {0.65, 0.75}, {0, 0.75}}), {0, 0.25, 0.7, 0.5});
        add("LeftArrow", poly({{1, 0.25}, {0.35, 0.25}, {0.35, 0}, {0, 0.5}, {0.35, 1}, {0.35, 0.75}, {1, 0.75}}), {0.3, 0.25, 0.7, 0.5});
        add("VerticalArrow", poly({{0.25, 1}, {0.25, 0.35}, {0, 0.35}, {0.5, 0}, {1, 0.35}, {0.75, 0.35}, {0.75, 1}}), {0.25, 0.3, 0.5, 0.7});
        add("DownArrow", poly({{0.25, 0}, {0.25, 0.65}, {0, 0.65}, {0.5, 1}, {1, 0.65}, {0.75, 0.65}, {0.75, 0}}), {0.25, 0, 0.5, 0.7});
        add("DoubleHorizontalArrow", poly({{0, 0.5}, {0.3, 0}, {0.3, 0.25}, {0.7, 0.25}, {0.7, 0}, {1, 0.5}, {0.7, 1}, {0.7, 0.75},
                                           {0.3, 0.75}, {0.3, 1}}), {0.25, 0.25, 0.5, 0.5});
        add("Cloud", cloud(), {0.15, 0.2, 0.7, 0.6});
        add("Cylinder", cylinder(), {0, 0.3, 1, 0.55});
        add("Document", documentShape(), {0, 0, 1, 0.8});
        add("Heart", heart(), {0.2, 0.15, 0.6, 0.45});
        add("SpeechBubble", withTail(BezierPath::roundedRect({0, 0, 1, 0.75}, 0.12, 0.12)), {0.03, 0.03, 0.94, 0.69});
        add("ParallelLines", parallelLines(), {0, 0, 1, 1});
        // These are added directly, so they take no position from pos.
        l->add(std::make_shared<ZDAdjustableStarShape>());
        l->add(std::make_shared<ZDAdjustableWedgeShape>());
        l->add(std::make_shared<ZDAdjustableArrowShape>());
        // The copy has to follow the last add: a shape added after it would vanish at the first
        // reset.
        l->builtInOrder = l->order;
        l->builtInShapes = l->shapes;
        return l;
    }();
    return *lib;
}

}  // namespace

// ---- Shape ------------------------------------------------------------------------

Shape::~Shape() = default;

// An unknown name gives null. The pointer is copied while the lock is held, so the caller's shape
// stays alive even if another thread replaces or resets the entry right afterwards.
std::shared_ptr<const Shape> Shape::shapeWithShapeName(std::string_view name) {
    auto& lib = library();
    std::shared_lock lock(lib.mutex);
    auto it = lib.shapes.find(name);
    return it == lib.shapes.end() ? nullptr : it->second;
}

// Answers a copy, which the caller can walk without the lock while others register shapes.
std::vector<std::string> Shape::allShapeNames() {
    auto& lib = library();
    std::shared_lock lock(lib.mutex);
    return lib.order;
}

// Looked up once and kept, so later calls take no lock. A "Rectangle" registered afterwards, a
// reset or the end of a LibraryScope does not change what this answers.
std::shared_ptr<const Shape> Shape::rectangle() {
    static auto r = shapeWithShapeName("Rectangle");
    return r;
}

// A null or nameless shape is ignored. Registering under a built-in name replaces that shape for
// later lookups until a reset; pointers handed out before keep the earlier one.
void Shape::registerShape(std::shared_ptr<const Shape> shape) {
    if (!shape || shape->shapeName().empty()) return;
    auto& lib = library();
    std::unique_lock lock(lib.mutex);
    lib.add(std::move(shape));
}

// Drops shapes registered since start-up and brings back built-in ones that were replaced. Both
// containers are put back under one lock, so no reader sees an order that doesn't match the map.
void Shape::resetShapeLibraryToBuiltInShapes() {
    auto& lib = library();
    std::unique_lock lock(lib.mutex);
    lib.order = lib.builtInOrder;
    lib.shapes = lib.builtInShapes;
}

struct Shape::LibraryScope::Saved {
    std::vector<std::string> order;
    std::map<std::string, std::shared_ptr<const Shape>, std::less<>> shapes;
};

// Copies the names and the pointers, not the shapes themselves. The library is left as it is, so
// registrations made during the scope add to what is already there.
Shape::LibraryScope::LibraryScope() : saved_(std::make_unique<Saved>()) {
    auto& lib = library();
    std::unique_lock lock(lib.mutex);
    saved_->order = lib.order;
    saved_->shapes = lib.shapes;
}

// Puts the saved state back whole, which undoes every registration or reset made meanwhile,
// including those of other threads. Nested scopes must therefore end in the reverse order of their
// making.
Shape::LibraryScope::~LibraryScope() {
    auto& lib = library();
    std::unique_lock lock(lib.mutex);
    lib.order = std::move(saved_->order);
    lib.shapes = std::move(saved_->shapes);
}

// The base has no values of its own, so it ignores the data and answers whatever the library now
// holds under its name. That may be another object, or null.
std::shared_ptr<const Shape> Shape::shapeWithShapeData(const fnd::Value&) const {
    return shapeWithShapeName(shapeName());
}

// The scaling acts on the points first and the move second. In a rectangle at (10, 20) of size 100
// by 50, the unit point (0.5, 1) becomes (50, 50) and then (60, 70).
draw::BezierPath Shape::pathInRect(const draw::Rect& rect) const {
    draw::AffineTransform t = draw::AffineTransform::translation(rect.x(), rect.y());
    t.scale(rect.width(), rect.height());
    return unitPath().transformed(t);
}

draw::BezierPath Shape::fillPathForSize(draw::Size size) const { return pathInRect({0, 0, size.width, size.height}); }
draw::BezierPath Shape::strokePathForSize(draw::Size size) const { return pathInRect({0, 0, size.width, size.height}); }

// Only the name is written, so reading it back depends on the library holding that name.
// CustomShape adds its path for that reason.
fnd::Value Shape::propertyListRepresentation() const { return fnd::dict({{"Name", shapeName()}}); }

// A plain string is taken as a library name. In a dictionary a "Path" wins over the library, even
// when a shape of the same name is registered there, and a bad path gives null instead of falling
// back to the name. Anything else, or an unknown name without a path, gives null.
std::shared_ptr<const Shape> Shape::shapeFromPropertyList(const fnd::Value& plist) {
    if (plist.isString()) return shapeWithShapeName(plist.stringValue());
    if (!plist.isDictionary()) return nullptr;
    const std::string& name = plist["Name"].stringValue();
    if (plist.contains("Path")) {
        draw::BezierPath path;
        if (!pathFromPropertyList(plist["Path"], path)) {
            fnd::logf("A shape path with a malformed or non-finite element was refused (shape \"%s\")", name.c_str());
            return nullptr;
        }
        // The name "Bezier", like an empty one, marks a free-form outline, so a custom shape can't
        // be read back under that name.
        if (name == "Bezier" || name.empty()) {
            auto bezier = std::make_shared<BezierShape>(path);
            // Each outline needs two points at least to be drawn and edited.
            bool usable = !bezier->unitPointSubpaths().empty();
            // One outline that is too short refuses the whole shape; the good outlines beside it
            // are not kept.
            for (const auto& sub : bezier->unitPointSubpaths()) usable = usable && sub.size() >= 6;
            if (!usable) {
                fnd::logf("A Bezier shape with an empty outline or a single point was refused");
                return nullptr;
            }
            return bezier;
        }
        // A custom shape carries its path, so documents keep it even where the
        // shape file is not installed.
        return std::make_shared<CustomShape>(name, path);
    }
    auto shape = shapeWithShapeName(name);
    // Parametric shapes carry their values.
    if (shape && plist.contains("Data")) return shape->shapeWithShapeData(plist["Data"]);
    return shape;
}

// Equality means writing the same list. Two shapes that write only a name are equal when their
// names match, even if they are separate objects with different outlines.
bool Shape::isEqualToShape(const Shape& other) const {
    return propertyListRepresentation() == other.propertyListRepresentation();
}

StandardShape::StandardShape(std::string name, draw::BezierPath unitPath, double inspectorPosition, draw::Rect textRect,
                             bool isRect)
    : name_(std::move(name)), path_(std::move(unitPath)), position_(inspectorPosition), textRect_(textRect), isRect_(isRect) {}

CustomShape::CustomShape(std::string name, draw::BezierPath unitPath) : name_(std::move(name)), path_(std::move(unitPath)) {}

fnd::Value CustomShape::propertyListRepresentation() const {
    return fnd::dict({{"Name", name_}, {"Path", pathPropertyList(path_)}});
}

namespace {
// Numbers as property lists compare them: NaN equals NaN.
bool sameNumber(double a, double b) { return a == b || (a != a && b != b); }
bool samePoint(draw::Point a, draw::Point b) { return sameNumber(a.x, b.x) && sameNumber(a.y, b.y); }

// Whether two paths write the same property list: the same element types
// and the points each type stores (a close stores none).
bool samePathPropertyList(const draw::BezierPath& a, const draw::BezierPath& b) {
    const auto &ea = a.elements(), &eb = b.elements();
    if (ea.size() != eb.size()) return false;
    for (std::size_t i = 0; i < ea.size(); ++i) {
        const draw::PathElement &x = ea[i], &y = eb[i];
        if (x.type != y.type) return false;
        // These counts must match what pathPropertyList writes for each type. Points an element
        // holds beyond them are never written, so a difference there must not make two paths
        // unequal.
        const int stored = x.type == draw::PathElementType::CurveTo ? 3 : x.type == draw::PathElementType::ClosePath ? 0 : 1;
        for (int k = 0; k < stored; ++k)
            if (!samePoint(x.points[k], y.points[k])) return false;
    }
    return true;
}
}  // namespace

// Gives the answer the base would give, without building two property lists. A LoadableShape
// passes the cast as well, as it derives from CustomShape, and its inspector position and source
// file play no part in this comparison.
bool CustomShape::isEqualToShape(const Shape& other) const {
    // Every custom shape writes its name and path; other kinds compare by their lists.
    const auto* o = dynamic_cast<const CustomShape*>(&other);
    if (!o) return Shape::isEqualToShape(other);
    return name_ == o->name_ && samePathPropertyList(path_, o->path_);
}

LoadableShape::LoadableShape(std::string name, draw::BezierPath unitPath, double inspectorPosition, std::string sourceFile)
    : CustomShape(std::move(name), std::move(unitPath)), position_(inspectorPosition), source_(std::move(sourceFile)) {}

// ---- paths in property lists -----------------------------------------------------------

fnd::Value pathPropertyList(const draw::BezierPath& path) {
    // Each element becomes an array of a letter and its numbers: a line to (1, 0.5) is ["L", 1,
    // 0.5]. The sizes are 3 for M and L, 7 for C and 1 for Z, and pathFromPropertyList insists on
    // exactly these, so both must change together.
    fnd::Array out;
    for (const auto& e : path.elements()) {
        switch (e.type) {
        case draw::PathElementType::MoveTo:
            out.push_back(fnd::array({"M", e.points[0].x, e.points[0].y}));
            break;
        case draw::PathElementType::LineTo:
            out.push_back(fnd::array({"L", e.points[0].x, e.points[0].y}));
            break;
        case draw::PathElementType::CurveTo:
            // The three points go out in the order the element stores them: the two controls, then
            // the end point.
            out.push_back(fnd::array({"C", e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x,
                                      e.points[2].y}));
            break;
        case draw::PathElementType::ClosePath:
            out.push_back(fnd::array({"Z"}));
            break;
        }
    }
    return fnd::Value(std::move(out));
}

// Clears out first, and leaves it empty whenever it answers false, so no half-read path gets
// through. An empty array is valid and gives true with an empty path; callers that need an outline
// check isEmpty themselves.
bool pathFromPropertyList(const fnd::Value& plist, draw::BezierPath& out) {
    out.removeAllPoints();
    if (!plist.isArray()) return false;
    auto num = [](const fnd::Value& v, double& d) {
        if (!v.isNumber()) return false;
        d = v.realValue();
        return std::isfinite(d);
    };
    // The first element must be an "M", since a line, curve or close needs a current point. The
    // flag stays set after a "Z", so drawing may go on without a new "M".
    bool started = false;
    for (const auto& el : plist.arrayValue()) {
        if (!el.isArray() || el.empty() || !el[0].isString()) { out.removeAllPoints(); return false; }
        const std::string& code = el[0].stringValue();
        // The length the element must have, its letter included; 0 stands for an unknown letter.
        std::size_t need = code == "M" || code == "L" ? 3 : code == "C" ? 7 : code == "Z" ? 1 : 0;
        if (need == 0 || el.size() != need) { out.removeAllPoints(); return false; }
        // Number i of the element lands in v[i - 1]. For ["C", 1, 2, 3, 4, 5, 6] the controls are
        // (1, 2) and (3, 4) and the end is (5, 6), which curveTo takes first.
        double v[6] = {0, 0, 0, 0, 0, 0};
        for (std::size_t i = 1; i < need; ++i)
            if (!num(el[i], v[i - 1])) { out.removeAllPoints(); return false; }
        if (code == "M") { out.moveTo({v[0], v[1]}); started = true; }
        else if (!started) { out.removeAllPoints(); return false; }
        else if (code == "L") out.lineTo({v[0], v[1]});
        else if (code == "C") out.curveTo({v[4], v[5]}, {v[0], v[1]}, {v[2], v[3]});
        else out.closePath();
    }
    return true;
}

// ---- shape files ------------------------------------------------------------------------

fnd::Result<std::vector<std::string>> LoadableShape::loadShapesFromPropertyList(const fnd::Value& plist,
                                                                                const std::string& sourceName) {
    auto fail = [&](const std::string& why) {
        return fnd::Error(fnd::PlatformErrorDomain, fnd::FileReadCorruptFileError,
                          "The shape file “" + sourceName + "” couldn't be read.", why);
    };
    // From here to the registration nothing outside this function changes, so any failure leaves
    // the library and the line ends as they were. One bad entry refuses the whole file.
    if (!plist.isDictionary()) return fail("The file does not hold a dictionary.");
    // A file without a version counts as version 1.
    if (plist["FormatVersion"].intValue(1) > 1) return fail("The file was written by a newer version.");
    const fnd::Value& shapes = plist["Shapes"];
    // A missing list is allowed, so a file may hold only line ends; a value of another kind is an
    // error.
    if (!shapes.isNull() && !shapes.isArray()) return fail("“Shapes” is not a list.");
    std::vector<std::pair<std::shared_ptr<const Shape>, std::string>> made;
    std::size_t index = 0;
    for (const auto& s : shapes.arrayValue()) {
        // Counted before use, so a nameless first entry is reported as "Shape 1".
        ++index;
        const std::string& name = s["Name"].stringValue();
        if (name.empty()) return fail("Shape " + std::to_string(index) + " has no name.");
        draw::BezierPath path;
        // The extra isEmpty test is needed because an empty path list reads successfully.
        if (!pathFromPropertyList(s["Path"], path) || path.isEmpty())
            return fail("The path of the shape “" + name + "” is malformed.");
        // A missing position and a non-finite one both end up as 60, so a NaN never reaches the
        // code that orders by position.
        double pos = s["InspectorPosition"].realValue(60);
        made.push_back({std::make_shared<LoadableShape>(name, path, std::isfinite(pos) ? pos : 60, sourceName), name});
    }
    const fnd::Value& ends = plist["LineEnds"];
    if (!ends.isNull() && !ends.isArray()) return fail("“LineEnds” is not a list.");
    // The paths read here are thrown away; loadLineEndsFromPropertyList reads them again. The
    // tests must stay at least as strict as the ones there, or an entry would be skipped silently
    // after the file was accepted.
    for (const auto& e : ends.arrayValue()) {
        draw::BezierPath path;
        if (e["Name"].stringValue().empty() || !pathFromPropertyList(e["Path"], path) || path.isEmpty())
            return fail("A line end is malformed.");
    }
    // Everything is valid: register.
    std::vector<std::string> names;
    // Each registration takes the lock by itself, so a reader on another thread may see some of a
    // file's shapes before the rest. If a file repeats a name, the later shape wins and the name
    // appears twice in the answer.
    for (auto& [shape, name] : made) {
        Shape::registerShape(shape);
        names.push_back(name);
    }
    // How many line ends were added is not reported; the answer names shapes only.
    LoadableLineEnd::loadLineEndsFromPropertyList(plist);
    return names;
}

fnd::Result<std::vector<std::string>> LoadableShape::loadShapeFile(const std::string& path) {
    // The part after the last slash, used in messages and as the source name: "a/b.plist" gives
    // "b.plist", and a path without a slash is taken whole.
    std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    auto plist = fnd::readPropertyListFile(path);
    if (!plist) {
        fnd::Error e(fnd::PlatformErrorDomain, fnd::FileReadCorruptFileError,
                     "The shape file “" + name + "” couldn't be read.", plist.error().localizedDescription);
        // The read error is kept underneath, so a caller can still tell a missing file from a
        // damaged one.
        e.withUnderlying(plist.error());
        return e;
    }
    return loadShapesFromPropertyList(*plist, name);
}

// Can also be given a list nobody has checked, so a malformed entry is skipped and the others
// still load. Answers how many were really added.
int LoadableLineEnd::loadLineEndsFromPropertyList(const fnd::Value& plist) {
    int added = 0;
    for (const auto& e : plist["LineEnds"].arrayValue()) {
        const std::string& name = e["Name"].stringValue();
        draw::BezierPath path;
        if (name.empty() || !pathFromPropertyList(e["Path"], path) || path.isEmpty()) continue;
        // The first line end of a name stays, unlike shapes, where a later one replaces it.
        // Loading the same file twice therefore adds no line ends the second time.
        if (LineEnd::lineEndWithName(name)) continue;
        double inset = e["Inset"].realValue(0);
        auto end = std::make_shared<LoadableLineEnd>(name, 0, path, e["Filled"].boolValue(false),
                                                     std::isfinite(inset) ? inset : 0);
        if (LineEnd::registerLineEnd(end) > 0) ++added;
    }
    return added;
}
