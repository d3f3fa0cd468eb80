/*
 * Converts a style element's colours to calibrated RGB and puts them back, and gathers styles from
 * graphics. The reading functions wrap one colour of an element in a ZDColorStorage, whose
 * constructor runs colorInRGB; the writing functions hand the stored colour to the element's own
 * copying method and return what that gives. Fill and stroke share some function names, so the
 * element's type picks the overload. The two collectors walk groups recursively and append to a
 * list the caller supplies.
 */
#include "DravelShapes/ZDColorStorage.h"

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/StyleElements.h"

draw::Color colorInRGB(const draw::Color& color) {
    // Patterns leave before the components are read, since a tile cannot be expressed as one red,
    // green, blue and alpha value.
    if (color.isPattern()) return color;
    double r, g, b, a;
    color.getRGBA(r, g, b, a);
    return draw::Color::calibratedRGB(r, g, b, a);
}

namespace ZDStorages {

ZDColorStorage firstSwatchStorage(const FillStyleElement& f) { return ZDColorStorage(f.color()); }
ZDColorStorage middleSwatchStorage(const FillStyleElement& f) { return ZDColorStorage(f.middleColor()); }
ZDColorStorage lastSwatchStorage(const FillStyleElement& f) { return ZDColorStorage(f.gradientColor()); }

std::shared_ptr<const FillStyleElement> styleWithColorStorage(const FillStyleElement& f, const ZDColorStorage& s) {
    return f.styleWithColor(s.color());
}
std::shared_ptr<const FillStyleElement> styleWithFirstSwatchColorStorage(const FillStyleElement& f,
                                                                         const ZDColorStorage& s) {
    // The first swatch is the fill's main colour, so this gives the same result as
    // styleWithColorStorage.
    return f.styleWithColor(s.color());
}
std::shared_ptr<const FillStyleElement> styleWithMiddleSwatchColorStorage(const FillStyleElement& f,
                                                                          const ZDColorStorage& s) {
    return f.styleWithMiddleColor(s.color());
}
std::shared_ptr<const FillStyleElement> styleWithLastSwatchColorStorage(const FillStyleElement& f,
                                                                        const ZDColorStorage& s) {
    return f.styleWithGradientColor(s.color());
}
std::shared_ptr<const FillStyleElement> styleWithPlasticHighlightStorage(const FillStyleElement& f,
                                                                         const ZDColorStorage& s) {
    return f.styleWithPlasticHighlightColor(s.color());
}

ZDColorStorage colorStorage(const StrokeStyleElement& st) { return ZDColorStorage(st.color()); }
ZDColorStorage gapColorStorage(const StrokeStyleElement& st) { return ZDColorStorage(st.gapColor()); }
ZDColorStorage plasticHighlightStorage(const StrokeStyleElement& st) {
    return ZDColorStorage(st.plasticHighlightColor());
}
std::shared_ptr<const StrokeStyleElement> styleWithColorStorage(const StrokeStyleElement& st, const ZDColorStorage& s) {
    return st.styleWithColor(s.color());
}
std::shared_ptr<const StrokeStyleElement> styleWithGapColorStorage(const StrokeStyleElement& st,
                                                                   const ZDColorStorage& s) {
    return st.styleWithGapColor(s.color());
}
std::shared_ptr<const StrokeStyleElement> styleWithPlasticHighlightStorage(const StrokeStyleElement& st,
                                                                           const ZDColorStorage& s) {
    return st.styleWithPlasticHighlightColor(s.color());
}

}  // namespace ZDStorages

// Appends without clearing, so one list can gather from several graphics in turn. The stored
// Graphic pointer does not own its graphic, which must outlive the list.
void addFillStyles(const Graphic& graphic, OwnedStyles<FillStyleElement>& out) {
    if (graphic.isGroup()) {
        for (const auto& m : static_cast<const Group&>(graphic).graphics()) addFillStyles(*m, out);
        // A group's own fill is not consulted; nested groups unfold through the recursion.
        return;
    }
    // A graphic without a fill adds no entry, so the list can be shorter than the number of
    // graphics visited.
    if (auto f = graphic.fillStyle()) out.emplace_back(std::move(f), &graphic);
}

void addStrokeStyles(const Graphic& graphic, OwnedStyles<StrokeStyleElement>& out) {
    if (graphic.isGroup()) {
        for (const auto& m : static_cast<const Group&>(graphic).graphics()) addStrokeStyles(*m, out);
        return;
    }
    // An element shared by two graphics is listed twice, once with each owner.
    if (auto s = graphic.strokeStyle()) out.emplace_back(std::move(s), &graphic);
}
