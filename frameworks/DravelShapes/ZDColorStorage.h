#pragma once
// Colour storages and the style collectors the inspectors use.
//
// A ZDColorStorage is the colour a style element keeps for one of its
// colour slots, converted once to calibrated RGB (a pattern keeps its tile).
// The fill's swatch slots: first (color()), middle (middleColor()) and last
// (gradientColor(), the highlight of a plastic fill). The stroke's slots:
// its colour, the gap colour of a double stroke and the highlight colour of
// a plastic one. Each styleWith...Storage answers a new element with that
// one slot changed, as the other styleWith... copies do; the colours are
// written to and read from the element's property list as before.
//
// The collectors hand out each style element with the graphic that owns it
// (elements are shared and know no graphic): a group contributes its
// members', in order.

#include <memory>
#include <utility>
#include <vector>

#include "draw/Color.h"

class Graphic;
class FillStyleElement;
class StrokeStyleElement;
class ShadowStyleElement;

// The colour in calibrated RGB (its alpha kept); patterns stay as they are.
draw::Color colorInRGB(const draw::Color& color);

class ZDColorStorage {
public:
    ZDColorStorage() = default;
    explicit ZDColorStorage(const draw::Color& color) : color_(colorInRGB(color)) {}
    const draw::Color& color() const { return color_; }
    bool operator==(const ZDColorStorage& other) const { return color_ == other.color_; }

private:
    draw::Color color_ = draw::Color::blackColor();
};

namespace ZDStorages {
// Fill slots.
ZDColorStorage firstSwatchStorage(const FillStyleElement& fill);
ZDColorStorage middleSwatchStorage(const FillStyleElement& fill);
ZDColorStorage lastSwatchStorage(const FillStyleElement& fill);
std::shared_ptr<const FillStyleElement> styleWithColorStorage(const FillStyleElement& fill, const ZDColorStorage& s);
std::shared_ptr<const FillStyleElement> styleWithFirstSwatchColorStorage(const FillStyleElement& fill,
                                                                         const ZDColorStorage& s);
std::shared_ptr<const FillStyleElement> styleWithMiddleSwatchColorStorage(const FillStyleElement& fill,
                                                                          const ZDColorStorage& s);
std::shared_ptr<const FillStyleElement> styleWithLastSwatchColorStorage(const FillStyleElement& fill,
                                                                        const ZDColorStorage& s);
// A plastic fill's highlight is its last swatch.
std::shared_ptr<const FillStyleElement> styleWithPlasticHighlightStorage(const FillStyleElement& fill,
                                                                         const ZDColorStorage& s);

// Stroke slots.
ZDColorStorage colorStorage(const StrokeStyleElement& stroke);
ZDColorStorage gapColorStorage(const StrokeStyleElement& stroke);
ZDColorStorage plasticHighlightStorage(const StrokeStyleElement& stroke);
std::shared_ptr<const StrokeStyleElement> styleWithColorStorage(const StrokeStyleElement& stroke,
                                                                const ZDColorStorage& s);
std::shared_ptr<const StrokeStyleElement> styleWithGapColorStorage(const StrokeStyleElement& stroke,
                                                                   const ZDColorStorage& s);
std::shared_ptr<const StrokeStyleElement> styleWithPlasticHighlightStorage(const StrokeStyleElement& stroke,
                                                                           const ZDColorStorage& s);
}  // namespace ZDStorages

// ---- collectors -------------------------------------------------------------------
template <class Element>
using OwnedStyles = std::vector<std::pair<std::shared_ptr<const Element>, const Graphic*>>;

void addFillStyles(const Graphic& graphic, OwnedStyles<FillStyleElement>& out);
void addStrokeStyles(const Graphic& graphic, OwnedStyles<StrokeStyleElement>& out);
