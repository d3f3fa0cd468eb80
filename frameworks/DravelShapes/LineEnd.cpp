/*
 * Keeps the list of line ends and turns their outlines into placed, scaled paths. The built-in
 * list is made on first use, and registerLineEnd appends to it; an end's type is its position plus
 * one, which lookup by type relies on. For drawing, arrowUnit turns line width and arrow scale
 * into one size factor, shared by the path, the line's inset and the bounds so that they agree.
 * imageForArrowType shows the intended use: shorten the line by the inset, then fill or stroke the
 * end at the tip.
 */
#include "DravelShapes/LineEnd.h"

#include <cmath>
#include <mutex>

#include "draw/Context.h"
#include "draw/Targets.h"

namespace {

using draw::BezierPath;
using draw::Point;

BezierPath poly(std::initializer_list<Point> pts, bool closed) { return BezierPath::polygon(std::vector<Point>(pts), closed); }

BezierPath circle(Point c, double r) { return BezierPath::oval({c.x - r, c.y - r, 2 * r, 2 * r}); }

// Gathers the parts as subpaths of one path, so an end made of several pieces is transformed and
// drawn in a single call.
BezierPath join(std::initializer_list<BezierPath> parts) {
    BezierPath out;
    for (const auto& p : parts) out.append(p);
    return out;
}

// Three strokes fan out from (-5, 0) and are widest at x = 0, the line's end point.
BezierPath crowsFeet() {
    return join({poly({{-5, 0}, {0, -2.5}}, false), poly({{-5, 0}, {0, 0}}, false), poly({{-5, 0}, {0, 2.5}}, false)});
}
BezierPath bar(double x) { return poly({{x, -3}, {x, 3}}, false); }

struct Library {
    std::mutex mutex;
    std::vector<std::shared_ptr<const LineEnd>> ends;
};

Library& library() {
    // Initialised once, even with several threads, and deliberately not deleted, so ends stay
    // usable while other statics are destroyed at exit.
    static Library* lib = [] {
        auto* l = new Library;
        struct Def {
            const char* name;
            BezierPath path;
            bool filled;
            double inset;
        };
        // The order here fixes the type numbers, so moving or inserting an entry renumbers those
        // after it. The last value is the inset in arrow units: the hollow Arrow uses its full
        // length, 5, to keep the line out of its interior, FilledArrow uses 4 so the line ends
        // hidden inside the body, and StickArrow uses 0 so the line reaches the tip.
        std::vector<Def> defs = {
            {"FilledArrow", poly({{0, 0}, {-5, -2.5}, {-5, 2.5}}, true), true, 4},
            {"Arrow", poly({{0, 0}, {-5, -2.5}, {-5, 2.5}}, true), false, 5},
            {"FilledBall", circle({-2.5, 0}, 2.5), true, 2.5},
            {"Ball", circle({-2.5, 0}, 2.5), false, 5},
            {"DoubleArrow", join({poly({{0, 0}, {-5, -2.5}, {-5, 2.5}}, true), poly({{-5, 0}, {-10, -2.5}, {-10, 2.5}}, true)}), false, 10},
            {"StickArrow", poly({{-5, -2.5}, {0, 0}, {-5, 2.5}}, false), false, 0},
            {"FilledBox", poly({{0, -2.5}, {-5, -2.5}, {-5, 2.5}, {0, 2.5}}, true), true, 2.5},
            {"Box", poly({{0, -2.5}, {-5, -2.5}, {-5, 2.5}, {0, 2.5}}, true), false, 5},
            {"FilledDiamond", poly({{0, 0}, {-3, -2.5}, {-6, 0}, {-3, 2.5}}, true), true, 3},
            {"Diamond", poly({{0, 0}, {-3, -2.5}, {-6, 0}, {-3, 2.5}}, true), false, 6},
            {"CrowsFeet", crowsFeet(), false, 0},
            {"SharpArrow", poly({{0, 0}, {-6, -2.5}, {-4.5, 0}, {-6, 2.5}}, true), true, 4},
            {"HalfStickArrow", poly({{0, 0}, {-5, -2.5}}, false), false, 0},
            {"DoubleStickArrow", join({poly({{-5, -2.5}, {0, 0}, {-5, 2.5}}, false), poly({{-8, -2.5}, {-3, 0}, {-8, 2.5}}, false)}), false, 0},
            {"FilledDoubleArrow", join({poly({{0, 0}, {-5, -2.5}, {-5, 2.5}}, true), poly({{-5, 0}, {-10, -2.5}, {-10, 2.5}}, true)}), true, 9},
            {"Bar", bar(-1), false, 0},
            {"DoubleBar", join({bar(-1), bar(-3)}), false, 0},
            {"CrowBar", join({crowsFeet(), bar(-6.5)}), false, 0},
            {"CrowBall", join({crowsFeet(), circle({-7.5, 0}, 2)}), false, 0},
            {"BarBall", join({bar(-1), circle({-5, 0}, 2)}), false, 0},
            {"UMLInheritance", poly({{0, 0}, {-6, -3.5}, {-6, 3.5}}, true), false, 6},
        };
        int type = 1;
        for (auto& d : defs) l->ends.push_back(std::make_shared<const LineEnd>(d.name, type++, d.path, d.filled, d.inset));
        return l;
    }();
    return *lib;
}

}  // namespace

LineEnd::LineEnd(std::string name, int type, draw::BezierPath outline, bool filled, double inset)
    : name_(std::move(name)), type_(type), outline_(std::move(outline)), filled_(filled), inset_(inset) {}

LineEnd::~LineEnd() = default;

// The reference is to the live list, so iterators into it must not be kept across registerLineEnd,
// whose push_back may move the entries.
const std::vector<std::shared_ptr<const LineEnd>>& LineEnd::allLineEnds() {
    // The list only grows, and only on the main thread (loading shape files).
    return library().ends;
}

std::shared_ptr<const LineEnd> LineEnd::lineEndForType(int type) {
    const auto& all = allLineEnds();
    if (type <= 0 || type > static_cast<int>(all.size())) return nullptr;
    return all[static_cast<std::size_t>(type - 1)];
}

std::shared_ptr<const LineEnd> LineEnd::lineEndWithName(std::string_view name) {
    if (name.empty()) return nullptr;
    for (const auto& e : allLineEnds())
        if (e->lineEndName() == name) return e;
    return nullptr;
}

// Answers 0 for a null or unnamed end. If the name is taken, the existing type is returned and the
// given end is neither added nor changed.
int LineEnd::registerLineEnd(std::shared_ptr<LineEnd> end) {
    if (!end || end->name_.empty()) return 0;
    if (auto existing = lineEndWithName(end->name_)) return existing->type();
    auto& lib = library();
    std::lock_guard<std::mutex> lock(lib.mutex);
    // Set before the append, while size() is still the new entry's index: after the 21 built-in
    // ends, the first added one gets type 22.
    end->type_ = static_cast<int>(lib.ends.size()) + 1;
    lib.ends.push_back(end);
    return end->type_;
}

std::string LineEnd::defaultLocalizedLineEndName() { return "None"; }

std::string LineEnd::localizedLineEndName() const {
    // Split the camel-case name into words: "FilledArrow" -> "Filled Arrow".
    std::string out;
    for (std::size_t i = 0; i < name_.size(); ++i) {
        char c = name_[i];
        // A space goes only before a capital that follows a non-capital, so runs of capitals stay
        // together and "UMLInheritance" comes out unchanged.
        if (i > 0 && c >= 'A' && c <= 'Z' && !(name_[i - 1] >= 'A' && name_[i - 1] <= 'Z')) out += ' ';
        out += c;
    }
    return out;
}

// These widths feed scale() only; pathAtPoint and the inset take theirs as arguments. Negative or
// non-finite values become 1 for the line and 0 for the gap.
void LineEnd::setLineWidth(double lineWidth, double gapWidth) {
    lineWidth_ = std::isfinite(lineWidth) && lineWidth >= 0 ? lineWidth : 1;
    gapWidth_ = std::isfinite(gapWidth) && gapWidth >= 0 ? gapWidth : 0;
}

// Adding 1 to the width keeps ends visible on very thin lines: width 0 at scale 1 gives 1, width 3
// at scale 0.5 gives 2. A width that is not finite and positive counts as 0, such a scale as 1.
static double arrowUnit(double lineWidth, double arrowScale) {
    double w = std::isfinite(lineWidth) && lineWidth > 0 ? lineWidth : 0;
    double s = std::isfinite(arrowScale) && arrowScale > 0 ? arrowScale : 1;
    return (1.0 + w) * s;
}

double LineEnd::scale() const { return arrowUnit(lineWidth_ + gapWidth_, arrowScale_); }

// The copy keeps the name and type, so it needs a new name before registerLineEnd will add it. The
// result is a plain LineEnd even when called on a subclass.
std::shared_ptr<LineEnd> LineEnd::copy() const { return std::make_shared<LineEnd>(*this); }

draw::BezierPath LineEnd::pathAtPoint(draw::Point tip, draw::Point from, double lineWidth, double arrowScale) const {
    double dx = tip.x - from.x, dy = tip.y - from.y;
    // Only the direction of from matters, not its distance; if both points coincide the end points
    // along +x.
    double angle = (dx == 0 && dy == 0) ? 0 : std::atan2(dy, dx);
    double u = arrowUnit(lineWidth, arrowScale);
    // Scaling and turning must act about the outline's origin, which then lands on the tip. With
    // tip (10, 0), from (0, 0), width 1 and scale 1 the unit is 2, so FilledArrow's back corners
    // (-5, ±2.5) land at (0, ±5).
    draw::AffineTransform t = draw::AffineTransform::translation(tip.x, tip.y);
    t.rotateRadians(angle);
    t.scale(u);
    draw::BezierPath p = outline_.transformed(t);
    // The floor of 0.5 affects only the stroke, so the end of a zero-width line still shows; its
    // size used the width as given.
    p.setLineWidth(std::fmax(lineWidth, 0.5));
    p.setLineJoinStyle(draw::LineJoinStyle::Miter);
    return p;
}

// FilledArrow at width 1 and scale 1 gives 4 * 2 = 8.
double LineEnd::lineInsetForWidth(double lineWidth, double arrowScale) const {
    return inset_ * arrowUnit(lineWidth, arrowScale);
}

draw::Rect LineEnd::boundsAtPoint(draw::Point tip, draw::Point from, double lineWidth, double arrowScale) const {
    draw::Rect r = pathAtPoint(tip, from, lineWidth, arrowScale).controlPointBounds();
    // Control point bounds leave out the stroke, so each side grows by twice the width, and by at
    // least 2: width 3 adds 6.
    double o = std::fmax(lineWidth, 1) * 2;  // mitred corners of the stroke
    return draw::insetRect(r, -o, -o);
}

draw::Image::Ptr LineEnd::imageForArrowType(const std::shared_ptr<const LineEnd>& end, bool reversed) {
    draw::BitmapOptions options;
    options.scale = 2;
    options.flipped = true;
    auto target = draw::BitmapTarget::create({48, 14}, options);
    if (!target) return nullptr;
    draw::Context& cx = (*target)->context();
    draw::Point a{4, 7}, b{44, 7};
    // Swapping the ends is enough to mirror the picture, since direction, inset and path all
    // follow from a and b. They lie 40 apart, so the division by len is sound.
    if (reversed) std::swap(a, b);
    double inset = end ? end->lineInsetForWidth(1, 1) : 0;
    double len = distance(a, b);
    draw::Point dir{(b.x - a.x) / len, (b.y - a.y) / len};
    // DoubleArrow has an inset of 10 * 2 = 20, so its line stops at x = 24, halfway along.
    draw::BezierPath line = draw::BezierPath::line(a, b - dir * inset);
    line.setLineWidth(1);
    cx.stroke(line, draw::Color::blackColor());
    if (end) {
        draw::BezierPath p = end->pathAtPoint(b, a, 1, 1);
        if (end->isFilled()) {
            cx.fill(p, draw::Color::blackColor());
        } else {
            cx.stroke(p, draw::Color::blackColor());
        }
    }
    auto image = (*target)->makeImage();
    return image ? *image : nullptr;
}

// Hides the base's static of the same name; the qualified call keeps this one from calling itself.
std::shared_ptr<const LineEnd> LoadableLineEnd::lineEndWithName(std::string_view name) {
    return LineEnd::lineEndWithName(name);
}
