#pragma once
// Conversions between property-list values and the model's typed values, and
// the style lookups the descriptor rows share (internal to the framework).

#include <memory>

#include "draw/Color.h"
#include "draw/Geometry.h"
#include "foundation/Value.h"

class Graphic;
class SolidGraphic;
class FillStyleElement;
class StrokeStyleElement;
class ShadowStyleElement;

namespace zdprops {

// Each answers false, leaving `out` alone, for a value of the wrong type or
// one out of range (non-finite reals, integers beyond ±1e9, negative sizes).
bool realFrom(const fnd::Value& v, double& out);
bool intFrom(const fnd::Value& v, int& out);
bool boolFrom(const fnd::Value& v, bool& out);
bool colorFrom(const fnd::Value& v, draw::Color& out);
bool pointFrom(const fnd::Value& v, draw::Point& out);
bool sizeFrom(const fnd::Value& v, draw::Size& out);
bool rectFrom(const fnd::Value& v, draw::Rect& out);

fnd::Value pointValue(draw::Point p);
fnd::Value sizeValue(draw::Size s);
fnd::Value rectValue(const draw::Rect& r);

// The graphic's own style element, or the default one when it has none.
std::shared_ptr<const FillStyleElement> fillOf(const Graphic& g);
std::shared_ptr<const StrokeStyleElement> strokeOf(const Graphic& g);
std::shared_ptr<const ShadowStyleElement> shadowOf(const Graphic& g);

const SolidGraphic& solid(const Graphic& g);
SolidGraphic& solid(Graphic& g);
bool hasNonEmptyText(const Graphic& g);

}  // namespace zdprops
