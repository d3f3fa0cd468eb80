/*
 * Turns loosely typed property-list values into checked model values and back, and finds the style
 * a descriptor row should work on. The ...From functions parse into a local and write the output
 * only once all checks pass, so callers may test the result and their own range in one condition.
 * The style lookups put the default element in place of a missing one, which lets getters and
 * setters skip null checks.
 */
#include "DravelShapes/ZDPropertyValueSupport.h"

#include <cmath>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "foundation/PropertyList.h"

namespace zdprops {

namespace {
// Below the largest 32-bit int (2147483647), so the casts in intFrom cannot overflow.
constexpr double IntegerLimit = 1e9;
}

bool realFrom(const fnd::Value& v, double& out) {
    // Integers are accepted as reals, so 3 can be given where 3.0 is meant.
    if (!v.isInteger() && !v.isReal()) return false;
    double d = v.realValue();
    if (!std::isfinite(d)) return false;
    out = d;
    return true;
}

bool intFrom(const fnd::Value& v, int& out) {
    if (v.isInteger()) {
        long long i = v.integerValue();
        if (i < -IntegerLimit || i > IntegerLimit) return false;
        out = static_cast<int>(i);
        return true;
    }
    // A real passes only if it is whole: 3.0 gives 3, while 3.5 is refused, not rounded.
    if (v.isReal() && std::isfinite(v.realValue()) && std::floor(v.realValue()) == v.realValue() &&
        std::fabs(v.realValue()) <= IntegerLimit) {
        out = static_cast<int>(v.realValue());
        return true;
    }
    return false;
}

bool boolFrom(const fnd::Value& v, bool& out) {
    // A real is refused even when it is 0.0 or 1.0.
    if (!v.isBoolean() && !v.isInteger()) return false;
    out = v.boolValue();
    return true;
}

bool colorFrom(const fnd::Value& v, draw::Color& out) {
    // One component is enough; a dictionary with none of the four keys is refused.
    if (!v.isDictionary() || !(v.contains("r") || v.contains("g") || v.contains("b") || v.contains("w"))) return false;
    out = colorFromPropertyList(v);
    return true;
}

bool pointFrom(const fnd::Value& v, draw::Point& out) {
    fnd::PointValue p;
    if (!v.isString() || !fnd::pointFromString(v.stringValue(), p) || !std::isfinite(p.x) || !std::isfinite(p.y))
        return false;
    out = draw::pointFromValue(p);
    return true;
}

bool sizeFrom(const fnd::Value& v, draw::Size& out) {
    fnd::SizeValue s;
    // Only finiteness is checked, so callers add their own bounds.
    if (!v.isString() || !fnd::sizeFromString(v.stringValue(), s) || !std::isfinite(s.width) || !std::isfinite(s.height))
        return false;
    out = {s.width, s.height};
    return true;
}

bool rectFrom(const fnd::Value& v, draw::Rect& out) {
    fnd::RectValue r;
    if (!v.isString() || !fnd::rectFromString(v.stringValue(), r)) return false;
    draw::Rect rect = draw::rectFromValue(r);
    // Unlike sizeFrom, this refuses negative sides; 0 is allowed.
    if (!std::isfinite(rect.origin.x) || !std::isfinite(rect.origin.y) || !std::isfinite(rect.size.width) ||
        !std::isfinite(rect.size.height) || rect.size.width < 0 || rect.size.height < 0)
        return false;
    out = rect;
    return true;
}

fnd::Value pointValue(draw::Point p) { return fnd::Value(fnd::stringFromPoint(draw::toValue(p))); }
fnd::Value sizeValue(draw::Size s) { return fnd::Value(fnd::stringFromSize({s.width, s.height})); }
fnd::Value rectValue(const draw::Rect& r) { return fnd::Value(fnd::stringFromRect(draw::toValue(r))); }

std::shared_ptr<const FillStyleElement> fillOf(const Graphic& g) {
    auto f = g.fillStyle();
    return f ? f : FillStyleElement::defaultFill();
}
std::shared_ptr<const StrokeStyleElement> strokeOf(const Graphic& g) {
    auto s = g.strokeStyle();
    return s ? s : StrokeStyleElement::defaultStroke();
}
std::shared_ptr<const ShadowStyleElement> shadowOf(const Graphic& g) {
    auto s = g.shadowStyle();
    return s ? s : ShadowStyleElement::defaultShadow();
}

// The cast is unchecked: the caller must know that g is a solid graphic.
const SolidGraphic& solid(const Graphic& g) { return static_cast<const SolidGraphic&>(g); }
SolidGraphic& solid(Graphic& g) { return static_cast<SolidGraphic&>(g); }
bool hasNonEmptyText(const Graphic& g) { return g.textArea() && !g.textArea()->isEmpty(); }

}  // namespace zdprops
