/*
 * Holds the values of the fill, stroke, shadow, font and text position styles and converts them to
 * and from property lists. Elements are handed out as pointers to const, so a change goes through
 * a styleWith method, which copies the element and alters the copy. Most lists are written without
 * the keys that equal a default element's, and fromPropertyList fills those in again, so the
 * defaults on both sides have to agree. Process-wide state is limited to the pattern colour hooks
 * and the default font, which a mutex guards; the list-keeping switches belong to one thread each.
 */
#include "DravelShapes/StyleElements.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "DravelShapes/LineEnd.h"
#include "DravelShapes/PatternColors.h"
#include "DravelShapes/TextArea.h"
#include "draw/Image.h"
#include "draw/ImageEncoders.h"
#include "foundation/PropertyListSupport.h"
#include "DravelShapes/ModelNotifications.h"

// ---- colours ------------------------------------------------------------------

namespace {
// Holds the hook that explains a pattern colour as a row and two colours. It may be empty, so
// callers test it first. No lock guards it: it has to be installed before other threads write or
// describe colours.
std::function<fnd::Value(const draw::Color&)>& patternDescriber() {
    static std::function<fnd::Value(const draw::Color&)> describer;
    return describer;
}

// A pattern colour keeps its tile as PNG data; a palette's description adds
// its row and colours. Readers that know no patterns see the row's first colour.
fnd::Value patternPropertyList(const draw::Color& color) {
    // Starts as opaque black, which is what is returned when the colour has no tile or the tile
    // cannot be encoded.
    fnd::Value out = fnd::dict({{"w", 0.0}, {"a", 1.0}});
    const auto& image = color.patternImage();
    if (!image) return out;
    auto png = draw::encodePNG(image->bitmap());
    if (!png.ok()) return out;
    out.set("pattern", fnd::Value(std::move(png.value())));
    if (patternDescriber()) {
        const fnd::Value d = patternDescriber()(color);
        // Only these three keys are taken over, so whatever else the describer returns stays out
        // of documents.
        for (const char* key : {"row", "foreground", "background"})
            if (d.contains(key)) out.set(key, d[key]);
        const fnd::Value& fg = d["foreground"];
        // The foreground's components are repeated at the top level, where a plain colour has
        // them. colorFromPropertyList uses them too when the tile cannot be decoded.
        if (fg.isDictionary())
            for (const char* key : {"r", "g", "b", "w", "a"})
                if (fg.contains(key)) out.set(key, fg[key]);
        // The starting w of 0 belongs to a gray. A foreground of r, g, b, a makes the list an RGB
        // one, so w goes; a gray foreground has already overwritten w with its own value.
        if (fg.contains("r")) out.remove("w");
    }
    return out;
}
}  // namespace

// Replaces the hook for the whole process; an empty function turns descriptions off, after which
// pattern colours are written with their tile alone.
void setPatternColorDescriber(std::function<fnd::Value(const draw::Color&)> describer) {
    patternDescriber() = std::move(describer);
}

namespace {
// The opposite hook to patternDescriber: from a row, a foreground and a background it makes the
// pattern colour, or none. The same rule holds, to install it before other threads ask for
// patterns.
std::function<std::optional<draw::Color>(long, const draw::Color&, const draw::Color&)>& patternMaker() {
    static std::function<std::optional<draw::Color>(long, const draw::Color&, const draw::Color&)> maker;
    return maker;
}
}  // namespace

void setPatternColorMaker(std::function<std::optional<draw::Color>(long, const draw::Color&, const draw::Color&)> maker) {
    patternMaker() = std::move(maker);
}

// Gives a description only when it is complete: a numeric row and two colour dictionaries. A
// partial answer from the describer counts as none, so callers need not check the fields.
std::optional<PatternColorDescription> describePatternColor(const draw::Color& color) {
    if (!color.isPattern() || !patternDescriber()) return std::nullopt;
    const fnd::Value d = patternDescriber()(color);
    if (!d.isDictionary() || !d["row"].isNumber() || !d["foreground"].isDictionary() || !d["background"].isDictionary())
        return std::nullopt;
    PatternColorDescription out;
    // Rows count from 1 and fractions are cut off: 2.7 reads as row 2, while 0.9 becomes 0 and is
    // refused on the next line.
    out.row = long(d["row"].realValue());
    if (out.row < 1) return std::nullopt;
    out.foreground = colorFromPropertyList(d["foreground"]);
    out.background = colorFromPropertyList(d["background"]);
    return out;
}

// Undoes describePatternColor: the row and colours it gives can be passed in here. None comes back
// for a row below 1 or when no maker is installed.
std::optional<draw::Color> patternColorForRow(long row, const draw::Color& foreground, const draw::Color& background) {
    if (row < 1 || !patternMaker()) return std::nullopt;
    std::optional<draw::Color> c = patternMaker()(row, foreground, background);
    // A maker that answers with a plain colour is treated as having failed, so a result from here
    // can be relied on to be a pattern.
    if (c && !c->isPattern()) return std::nullopt;
    return c;
}

// Picks the form by the kind of colour: a pattern with its tile, a gray as w and a, the rest as r,
// g, b and a. The pattern test has to come first, since a pattern has no components of its own to
// write. A colour that cannot be converted to RGB is written as opaque black.
fnd::Value colorPropertyList(const draw::Color& color) {
    if (color.isPattern()) return patternPropertyList(color);
    if (color.isGray()) return fnd::dict({{"w", color.white()}, {"a", color.alpha()}});
    auto rgb = color.usingRGB();
    if (!rgb) return fnd::dict({{"w", 0.0}, {"a", 1.0}});
    return fnd::dict({{"r", rgb->red()}, {"g", rgb->green()}, {"b", rgb->blue()}, {"a", rgb->alpha()}});
}

// Limits a value to 0 to 1. What is not finite becomes 0, infinity included: 1.7 gives 1, but
// infinity gives 0.
static double clamp01(double v) { return std::isfinite(v) ? std::fmin(1.0, std::fmax(0.0, v)) : 0.0; }

// Reads what colorPropertyList writes, trying the tile, then RGB, then gray. The fallback is used
// only when the value is no dictionary or holds none of these, so a damaged component does not
// bring it in.
draw::Color colorFromPropertyList(const fnd::Value& value, const draw::Color& fallback) {
    if (!value.isDictionary()) return fallback;
    if (const fnd::Value* pattern = value.find("pattern"); pattern && pattern->isData() && !pattern->dataValue().empty()) {
        auto image = draw::Image::fromData(pattern->dataValue());
        // A tile that does not decode, or has no width, is passed over, and the plain components
        // beside it give the colour instead.
        if (image.ok() && image.value()->pixelWidth() > 0) return draw::Color::patternWithImage(image.value());
    }
    // A missing alpha means opaque, while a missing colour component means 0.
    double a = clamp01(value["a"].realValue(1.0));
    const fnd::Value *r = value.find("r"), *g = value.find("g"), *b = value.find("b");
    auto component = [](const fnd::Value* c) { return clamp01(c ? c->realValue() : 0); };
    // One of the three is enough to make it RGB: a list with only r = 1 is read as opaque red. RGB
    // also wins over w when both are there.
    if (r || g || b) return draw::Color::calibratedRGB(component(r), component(g), component(b), a);
    if (const fnd::Value* w = value.find("w")) return draw::Color::calibratedGray(clamp01(w->realValue()), a);
    return fallback;
}

static fnd::Value pointValue(draw::Point p) { return fnd::array({p.x, p.y}); }
static draw::Point pointFrom(const fnd::Value& v, draw::Point def) {
    // A point is taken whole or not at all: with one coordinate infinite, the other is dropped too
    // and the default is used.
    if (!v.isArray() || v.size() != 2) return def;
    double x = v[0].realValue(def.x), y = v[1].realValue(def.y);
    if (!std::isfinite(x) || !std::isfinite(y)) return def;
    return {x, y};
}
static double finiteOr(double v, double def) { return std::isfinite(v) ? v : def; }

// ---- base and dictionaries --------------------------------------------------------

StyleElement::~StyleElement() = default;

// The element's own name is the key, so a dictionary holds at most one style of a kind and a later
// one replaces the earlier. None is skipped, which lets callers pass styles a graphic does not
// have.
void addStyle(const std::shared_ptr<const StyleElement>& style, StyleDictionary& dictionary) {
    if (style) dictionary[style->elementName()] = style;
}

// Uses the kept lists, so a style shared by many graphics is turned into a list once and not for
// each of them.
fnd::Value styleDictionaryPropertyList(const StyleDictionary& dictionary) {
    fnd::Value out{fnd::Dictionary{}};
    for (const auto& [name, style] : dictionary)
        if (style) out.set(name, style->keptPropertyListRepresentation());
    return out;
}

namespace {
// Set while a NoNewKeptLists lives on this thread; other threads go on keeping lists.
thread_local bool noNewKeptLists = false;
}

// The former value is remembered and put back by the destructor, so an inner scope that ends does
// not switch keeping on again for the outer one.
StyleElement::NoNewKeptLists::NoNewKeptLists() : was_(noNewKeptLists) { noNewKeptLists = true; }
StyleElement::NoNewKeptLists::~NoNewKeptLists() { noNewKeptLists = was_; }

// Makes the list on the first call and returns the kept one afterwards. The mutex is held while
// propertyListRepresentation runs, and it is not recursive, so no override of that method may ask
// the same element for its kept list.
fnd::Value StyleElement::keptPropertyListRepresentation() const {
    std::lock_guard<std::mutex> lock(kept_.mutex);
    if (!kept_.value) {
        // The list is made for this caller alone and not stored. A list that was kept earlier is
        // still used, even inside such a scope.
        if (noNewKeptLists) return propertyListRepresentation();
        kept_.value = std::make_shared<const fnd::Value>(propertyListRepresentation());
    }
    return *kept_.value;
}

// Returns a reference, so the list has to be stored even under NoNewKeptLists: there would be
// nothing for the reference to point to otherwise. The caller must keep the element alive for as
// long as it uses the reference.
const fnd::Value& StyleElement::keptPropertyList() const {
    std::lock_guard<std::mutex> lock(kept_.mutex);
    if (!kept_.value) kept_.value = std::make_shared<const fnd::Value>(propertyListRepresentation());
    return *kept_.value;
}

// ---- elements read once -----------------------------------------------------

namespace {
// The kinds are the numbers that each fromPropertyList passes to read: 0 fill, 1 stroke, 2 shadow,
// 3 font, 4 text position. A new element kind needs its own number and a higher count here; a
// number outside the range is ignored and its lists are simply read each time.
constexpr int kElementKinds = 5;
// Lookups compare the lists one after another, so this bounds the cost of a list that is not
// found.
constexpr std::size_t kMostListsOfAKind = 32;
// The innermost StyleElementsReadOnce alive on this thread, or null outside such a scope, when
// nothing is looked up or kept.
thread_local StyleElementsReadOnce* elementsReadOnce = nullptr;
}  // namespace

// The lists read during one scope, each with the element made from it, in a separate row per kind.
// Because a kind has its own row, an element found there is of the type the reader expects.
struct StyleElementsReadOnce::Kept {
    struct Read {
        fnd::Value list;
        std::shared_ptr<const StyleElement> element;
    };
    std::vector<Read> kinds[kElementKinds];
};

// Makes this the thread's current scope. It starts empty and does not look into the outer one.
StyleElementsReadOnce::StyleElementsReadOnce() : outer_(elementsReadOnce), kept_(std::make_unique<Kept>()) {
    elementsReadOnce = this;
}

// Puts the outer scope back. Scopes therefore have to end in the reverse of the order they began,
// on the thread that made them.
StyleElementsReadOnce::~StyleElementsReadOnce() { elementsReadOnce = outer_; }

// Finds the element made from an identical list, or null. The pointer leads into the row's vector,
// so the caller has to copy the shared pointer before the next keep of that kind, which may move
// the vector's storage.
const std::shared_ptr<const StyleElement>* StyleElementsReadOnce::readBefore(int kind, const fnd::Value& p) {
    if (!elementsReadOnce || kind < 0 || kind >= kElementKinds) return nullptr;
    for (const auto& read : elementsReadOnce->kept_->kinds[kind])
        if (fnd::plist::identicalValues(read.list, p)) return &read.element;
    return nullptr;
}

// Remembers an element for its list. Once the row is full, further lists are left out and not
// exchanged for older ones; they are still read correctly, only without sharing.
void StyleElementsReadOnce::keep(int kind, const fnd::Value& p, std::shared_ptr<const StyleElement> element) {
    if (!elementsReadOnce || !element || kind < 0 || kind >= kElementKinds) return;
    auto& kept = elementsReadOnce->kept_->kinds[kind];
    if (kept.size() < kMostListsOfAKind) kept.push_back({p, std::move(element)});
}

// Keeps an entry only when its key is the name of the element its list describes. A stroke's list
// filed under the shadow's key is dropped, as is one of an unknown element, so each value found
// under a name has the type that name promises.
StyleDictionary styleDictionaryFromPropertyList(const fnd::Value& plist) {
    StyleDictionary out;
    for (const auto& [name, v] : plist.dictionaryValue()) {
        auto style = styleElementFromPropertyList(v);
        if (style && name == style->elementName()) out[name] = style;
    }
    return out;
}

// Chooses the reader by the Element key, which is why that key is written even when all others are
// left out. An unknown name gives null.
std::shared_ptr<const StyleElement> styleElementFromPropertyList(const fnd::Value& plist) {
    const std::string& e = plist["Element"].stringValue();
    if (e == FillElementName) return FillStyleElement::fromPropertyList(plist);
    if (e == StrokeElementName) return StrokeStyleElement::fromPropertyList(plist);
    if (e == ShadowElementName) return ShadowStyleElement::fromPropertyList(plist);
    if (e == FontElementName) return FontStyleElement::fromPropertyList(plist);
    if (e == TextPositionElementName) return TextPositionStyle::fromPropertyList(plist);
    return nullptr;
}

// Two missing styles count as equal and a missing one differs from a present one, so neither
// pointer is followed when null.
bool stylesEqual(const std::shared_ptr<const StyleElement>& a, const std::shared_ptr<const StyleElement>& b) {
    if (!a || !b) return !a && !b;
    return a->isEqualToStyle(*b);
}

// Keys equal to those of a default element are left out (readers take the
// defaults), which keeps documents of many graphics small.
static fnd::Value withoutDefaults(fnd::Value full, const fnd::Value& defaults) {
    // Goes through the defaults and not the full list: a key that only the full list has is kept.
    // The full list is taken by value, so the caller's is untouched. Element has to stay because
    // styleElementFromPropertyList chooses the reader by it.
    for (const auto& [k, v] : defaults.dictionaryValue())
        if (k != "Element" && full[k] == v) full.remove(k);
    return full;
}

// The base of the styleWith methods. The copy can still be written to while f runs; from then on
// it is known only as const, so graphics can share it without seeing it change.
template <class T, class F>
static std::shared_ptr<const T> changed(const T& self, F f) {
    auto copy = std::make_shared<T>(self);
    f(*copy);
    return copy;
}

// ---- fill ------------------------------------------------------------------------

FillStyleElement::FillStyleElement() = default;

// Sets the colour alone; everything else is as in a default fill.
std::shared_ptr<const FillStyleElement> FillStyleElement::fillWithColor(const draw::Color& color) {
    auto f = std::make_shared<FillStyleElement>();
    f->color_ = color;
    return f;
}

// One white fill shared by the whole process, which works because nobody can alter it.
std::shared_ptr<const FillStyleElement> FillStyleElement::defaultFill() {
    static auto fill = fillWithColor(draw::Color::whiteColor());
    return fill;
}

const char* FillStyleElement::elementName() const { return FillElementName; }

// Defines a setter that stores its argument as given. Where a field has to keep to a range, the
// setter is written out with a limiting function, so do not use this macro for such a field.
#define WITH(Type, Name, Arg, Field) \
    std::shared_ptr<const Type> Type::Name(Arg v) const { return changed(*this, [&](Type& c) { c.Field = v; }); }

// The last of this list, styleWithPlasticHighlightColor, sets gradientColor_: a fill has one value
// for the plastic highlight and for the second gradient colour, so changing either changes both.
WITH(FillStyleElement, styleWithDraws, bool, draws_)
WITH(FillStyleElement, styleWithFillType, int, fillType_)
WITH(FillStyleElement, styleWithColor, const draw::Color&, color_)
WITH(FillStyleElement, styleWithGradientColor, const draw::Color&, gradientColor_)
WITH(FillStyleElement, styleWithMiddleColor, const draw::Color&, middleColor_)
WITH(FillStyleElement, styleWithTripleBlend, bool, tripleBlend_)
WITH(FillStyleElement, styleWithMiddleFraction, double, middleFraction_)
WITH(FillStyleElement, styleWithGradientAngle, double, gradientAngle_)
WITH(FillStyleElement, styleWithGradientCenter, draw::Point, gradientCenter_)
WITH(FillStyleElement, styleWithPlasticCurve, double, plasticCurve_)
WITH(FillStyleElement, styleWithPlasticHighlightAngle, double, plasticHighlightAngle_)
WITH(FillStyleElement, styleWithStippleDensity, double, stippleDensity_)
WITH(FillStyleElement, styleWithStippleWidth, double, stippleWidth_)
WITH(FillStyleElement, styleWithSquiggleWidth, double, squiggleWidth_)
WITH(FillStyleElement, styleWithSquiggleSpacing, double, squiggleSpacing_)
WITH(FillStyleElement, styleWithMarkerWidth, double, markerWidth_)
WITH(FillStyleElement, styleWithMarkerOverlap, double, markerOverlap_)
WITH(FillStyleElement, styleWithCrossHatchSize, double, crossHatchSize_)
WITH(FillStyleElement, styleWithPlasticHighlightColor, const draw::Color&, gradientColor_)

static int blurIn(long long r) { return static_cast<int>(std::clamp<long long>(r, 0, FillStyleElement::MaximumBlurRadius)); }
// Takes a long long so that a huge number from a document is limited before it is narrowed to int;
// the other way round it could turn into any value.
static int pixelateIn(long long w) {
    return static_cast<int>(std::clamp<long long>(w, FillStyleElement::MinimumPixelateWidth, 1000000000));
}
// A finite value is moved into 1 to 1e9, so 0.5 gives 1, but one that is not finite gives the
// default of 2.
static double magnificationIn(double m) { return std::isfinite(m) ? std::clamp(m, 1.0, 1e9) : 2.0; }
// Modes are names and not amounts, so an unknown one becomes 0 and not the nearest. The bound is a
// count here and therefore excluded; for filters it is the last mode and therefore included.
static int blendIn(long long b) { return b >= 0 && b < FillStyleElement::NumberOfBlendModes ? static_cast<int>(b) : 0; }
static int filterIn(long long f) { return f >= 0 && f <= FillStyleElement::FilterMagnify ? static_cast<int>(f) : 0; }

// This setter and the four after it use the same limiting functions as fromPropertyList, so a
// value set in the program and the same value read from a document end up equal.
std::shared_ptr<const FillStyleElement> FillStyleElement::styleWithBlurRadius(int r) const {
    return changed(*this, [&](FillStyleElement& c) { c.blurRadius_ = blurIn(r); });
}
std::shared_ptr<const FillStyleElement> FillStyleElement::styleWithPixelateWidth(int w) const {
    return changed(*this, [&](FillStyleElement& c) { c.pixelateWidth_ = pixelateIn(w); });
}
std::shared_ptr<const FillStyleElement> FillStyleElement::styleWithMagnificationLevel(double m) const {
    return changed(*this, [&](FillStyleElement& c) { c.magnificationLevel_ = magnificationIn(m); });
}
std::shared_ptr<const FillStyleElement> FillStyleElement::styleWithBlendMode(int b) const {
    return changed(*this, [&](FillStyleElement& c) { c.blendMode_ = blendIn(b); });
}
std::shared_ptr<const FillStyleElement> FillStyleElement::styleWithFilterMode(int f) const {
    return changed(*this, [&](FillStyleElement& c) { c.filterMode_ = filterIn(f); });
}

// Returns two or three stops from color_ to gradientColor_. With the triple blend the middle stop
// is middleColor_; without it a middle stop is needed only when the fraction is not 0.5, since an
// even blend is halfway there already.
draw::Gradient FillStyleElement::gradient() const {
    if (tripleBlend_)
        return draw::Gradient({{0, color_}, {clamp01(middleFraction_), middleColor_}, {1, gradientColor_}});
    // A two-colour blend reaches its halfway colour at the middle fraction.
    if (middleFraction_ != 0.5) {
        // Averages the two colours, alpha included. Black to white with a middle fraction of 0.25
        // gives the stops 0 black, 0.25 mid gray and 1 white, so the light part takes three
        // quarters of the length.
        double r1, g1, b1, a1, r2, g2, b2, a2;
        color_.getRGBA(r1, g1, b1, a1);
        gradientColor_.getRGBA(r2, g2, b2, a2);
        const draw::Color half = draw::Color::calibratedRGB((r1 + r2) / 2, (g1 + g2) / 2, (b1 + b2) / 2, (a1 + a2) / 2);
        return draw::Gradient({{0, color_}, {clamp01(middleFraction_), half}, {1, gradientColor_}});
    }
    return draw::Gradient(color_, gradientColor_);
}

// For the two gradients each colour that takes part must have full alpha, the middle one only in a
// triple blend. Other fill types are judged by color_ alone.
bool FillStyleElement::isOpaque() const {
    if (!draws_) return false;
    if (fillType_ == LinearGradient || fillType_ == RadialGradient)
        return color_.alpha() >= 1 && gradientColor_.alpha() >= 1 && (!tripleBlend_ || middleColor_.alpha() >= 1);
    return color_.alpha() >= 1;
}

fnd::Value FillStyleElement::propertyListRepresentation() const {
    // Built once, from a default element's full list; it has to be the full one, as calling
    // propertyListRepresentation here would come back to this same static while it is being made.
    static const fnd::Value defaults = FillStyleElement().fullPropertyList();
    return withoutDefaults(fullPropertyList(), defaults);
}

// Writes all keys that matter for this fill, defaults included; propertyListRepresentation thins
// the result out.
fnd::Value FillStyleElement::fullPropertyList() const {
    fnd::Value v = fnd::dict({{"Element", FillElementName},
                              {"Draws", draws_},
                              {"FillType", fillType_},
                              {"Color", colorPropertyList(color_)},
                              {"GradientColor", colorPropertyList(gradientColor_)},
                              {"GradientAngle", gradientAngle_},
                              {"GradientCenter", pointValue(gradientCenter_)}});
    // The middle colour is written only when the triple blend uses it, the fraction also for plain
    // gradients, since gradient() places the halfway colour by it.
    if (tripleBlend_) {
        v.set("TripleBlend", true);
        v.set("MiddleColor", colorPropertyList(middleColor_));
        v.set("MiddleFraction", middleFraction_);
    } else if (fillType_ == LinearGradient || fillType_ == RadialGradient) {
        v.set("MiddleFraction", middleFraction_);
    }
    // The curve is written for plastic fills only. A solid fill that carries a changed curve loses
    // it when written and read back.
    if (fillType_ == Plastic) v.set("PlasticCurve", plasticCurve_);
    v.set("PlasticHighlightAngle", plasticHighlightAngle_);
    v.set("StippleDensity", stippleDensity_);
    v.set("StippleWidth", stippleWidth_);
    v.set("SquiggleWidth", squiggleWidth_);
    v.set("SquiggleSpacing", squiggleSpacing_);
    v.set("MarkerWidth", markerWidth_);
    v.set("MarkerOverlap", markerOverlap_);
    v.set("CrossHatchSize", crossHatchSize_);
    v.set("BlurRadius", blurRadius_);
    v.set("PixelateWidth", pixelateWidth_);
    v.set("MagnificationLevel", magnificationLevel_);
    v.set("BlendMode", blendMode_);
    v.set("FilterMode", filterMode_);
    return v;
}

// Null for anything but a dictionary; otherwise each key is optional and a bad value is replaced
// by itself, without refusing the whole fill. The defaults given here stand for keys that
// withoutDefaults left out, so they must match those of a default element: changing only one side
// would alter existing documents.
std::shared_ptr<const FillStyleElement> FillStyleElement::fromPropertyList(const fnd::Value& p) {
    if (!p.isDictionary()) return nullptr;
    return StyleElementsReadOnce::read<FillStyleElement>(0, p, [&] {
        auto f = std::make_shared<FillStyleElement>();
        f->draws_ = p["Draws"].boolValue(true);
        f->fillType_ = p["FillType"].intValue(Solid);
        f->color_ = colorFromPropertyList(p["Color"], draw::Color::whiteColor());
        f->gradientColor_ = colorFromPropertyList(p["GradientColor"], draw::Color::blackColor());
        f->gradientAngle_ = finiteOr(p["GradientAngle"].realValue(90), 90);
        f->gradientCenter_ = pointFrom(p["GradientCenter"], {0, 0});
        f->tripleBlend_ = p["TripleBlend"].boolValue(false);
        f->middleColor_ = colorFromPropertyList(p["MiddleColor"], draw::Color::grayColor());
        f->middleFraction_ = clamp01(p["MiddleFraction"].realValue(0.5));
        f->plasticCurve_ = finiteOr(p["PlasticCurve"].realValue(0.5), 0.5);
        f->plasticHighlightAngle_ = finiteOr(p["PlasticHighlightAngle"].realValue(135), 135);
        f->stippleDensity_ = finiteOr(p["StippleDensity"].realValue(0.5), 0.5);
        f->stippleWidth_ = finiteOr(p["StippleWidth"].realValue(0.5), 0.5);
        f->squiggleWidth_ = finiteOr(p["SquiggleWidth"].realValue(1), 1);
        f->squiggleSpacing_ = finiteOr(p["SquiggleSpacing"].realValue(0.5), 0.5);
        f->markerWidth_ = finiteOr(p["MarkerWidth"].realValue(4), 4);
        f->markerOverlap_ = finiteOr(p["MarkerOverlap"].realValue(1), 1);
        f->crossHatchSize_ = finiteOr(p["CrossHatchSize"].realValue(0), 0);
        // These five go through the limiting functions, so later code may count on their ranges
        // whatever the document says.
        f->blurRadius_ = blurIn(p["BlurRadius"].integerValue(10));
        f->pixelateWidth_ = pixelateIn(p["PixelateWidth"].integerValue(10));
        f->magnificationLevel_ = magnificationIn(p["MagnificationLevel"].realValue(2));
        f->blendMode_ = blendIn(p["BlendMode"].integerValue(0));
        f->filterMode_ = filterIn(p["FilterMode"].integerValue(0));
        return f;
    });
}

// Compares what would be written, so values that the fill does not use do not count. Two solid
// fills that differ only in plasticCurve_ are equal here.
bool FillStyleElement::isEqualToStyle(const StyleElement& other) const {
    auto* o = dynamic_cast<const FillStyleElement*>(&other);
    return o && propertyListRepresentation() == o->propertyListRepresentation();
}

// Stricter than isEqualToStyle: each field counts, used or not, so the two solid fills with
// different curves are not the same here. A new field has to be added to this comparison, or fills
// that differ in it will be taken for the same.
bool FillStyleElement::holdsTheValuesOf(const FillStyleElement& o) const {
    return draws_ == o.draws_ && fillType_ == o.fillType_ && color_ == o.color_ && gradientColor_ == o.gradientColor_ &&
           middleColor_ == o.middleColor_ && tripleBlend_ == o.tripleBlend_ && middleFraction_ == o.middleFraction_ &&
           gradientAngle_ == o.gradientAngle_ && gradientCenter_.x == o.gradientCenter_.x &&
           gradientCenter_.y == o.gradientCenter_.y && plasticCurve_ == o.plasticCurve_ &&
           plasticHighlightAngle_ == o.plasticHighlightAngle_ && stippleDensity_ == o.stippleDensity_ &&
           stippleWidth_ == o.stippleWidth_ && squiggleWidth_ == o.squiggleWidth_ &&
           squiggleSpacing_ == o.squiggleSpacing_ && markerWidth_ == o.markerWidth_ &&
           markerOverlap_ == o.markerOverlap_ && crossHatchSize_ == o.crossHatchSize_ &&
           blurRadius_ == o.blurRadius_ && pixelateWidth_ == o.pixelateWidth_ &&
           magnificationLevel_ == o.magnificationLevel_ && blendMode_ == o.blendMode_ && filterMode_ == o.filterMode_;
}

// ---- stroke ------------------------------------------------------------------------

StrokeStyleElement::StrokeStyleElement() = default;

std::shared_ptr<const StrokeStyleElement> StrokeStyleElement::defaultStroke() {
    static auto s = std::make_shared<const StrokeStyleElement>();
    return s;
}

const char* StrokeStyleElement::elementName() const { return StrokeElementName; }

// These store what they are given. That includes linePattern_, where an unknown code is harmless
// because dashPatternForCode answers it with a solid line.
WITH(StrokeStyleElement, styleWithDraws, bool, draws_)
WITH(StrokeStyleElement, styleWithColor, const draw::Color&, color_)
WITH(StrokeStyleElement, styleWithLinePattern, int, linePattern_)
WITH(StrokeStyleElement, styleWithLineCap, draw::LineCapStyle, lineCap_)
WITH(StrokeStyleElement, styleWithLineJoin, draw::LineJoinStyle, lineJoin_)
WITH(StrokeStyleElement, styleWithHeadArrow, std::shared_ptr<const LineEnd>, headArrow_)
WITH(StrokeStyleElement, styleWithTailArrow, std::shared_ptr<const LineEnd>, tailArrow_)
WITH(StrokeStyleElement, styleWithLineType, int, lineType_)
WITH(StrokeStyleElement, styleWithGapColor, const draw::Color&, gapColor_)
WITH(StrokeStyleElement, styleWithFreeHand, bool, freeHand_)
WITH(StrokeStyleElement, styleWithPlastic, bool, plastic_)
WITH(StrokeStyleElement, styleWithPlasticHighlightColor, const draw::Color&, plasticHighlightColor_)
WITH(StrokeStyleElement, styleWithNeverThinnerThanOnePoint, bool, neverThinnerThanOnePoint_)

double StrokeStyleElement::drawnLineWidth() const {
    // With the flag set, 0.25 and 0 are both drawn as 1, and 3 stays 3. The test is written as not
    // at least 1, so that a width that is not a number becomes 1 as well.
    return neverThinnerThanOnePoint_ && !(lineWidth_ >= 1) ? 1.0 : lineWidth_;
}

std::shared_ptr<const StrokeStyleElement> StrokeStyleElement::styleWithHopType(int type) const {
    return changed(*this, [&](StrokeStyleElement& c) { c.hopType_ = isValidHopType(type) ? type : 0; });
}
// The gap is a share of the line width from 0 to 1. It also decides the kind: 0 means there is no
// gap, which strokeKind reports as a single line.
std::shared_ptr<const StrokeStyleElement> StrokeStyleElement::styleWithGapWidth(double f) const {
    return changed(*this, [&](StrokeStyleElement& c) { c.gapWidth_ = std::isfinite(f) ? std::clamp(f, 0.0, 1.0) : 0; });
}
std::shared_ptr<const StrokeStyleElement> StrokeStyleElement::styleWithPlasticCurve(double curve) const {
    return changed(*this, [&](StrokeStyleElement& c) { c.plasticCurve_ = finiteOr(curve, 0.5); });
}
std::shared_ptr<const StrokeStyleElement> StrokeStyleElement::styleWithPlasticHighlightAngle(double a) const {
    return changed(*this, [&](StrokeStyleElement& c) { c.plasticHighlightAngle_ = finiteOr(a, 135); });
}
// Accepts inside and outside; anything else becomes 0.
static int outlinePositionIn(long long t) {
    return t == StrokeStyleElement::StrokeInside || t == StrokeStyleElement::StrokeOutside ? static_cast<int>(t) : 0;
}
std::shared_ptr<const StrokeStyleElement> StrokeStyleElement::styleWithOutlinePosition(int type) const {
    return changed(*this, [&](StrokeStyleElement& c) { c.strokeType_ = outlinePositionIn(type); });
}

// The kind is not stored but worked out from several fields, and the order of the tests settles
// conflicts. A stroke that is free-hand and also has a gap of 0.5 is free-hand, and an inside or
// outside position hides the free-hand, plastic and double looks.
int StrokeStyleElement::strokeKind() const {
    if (!draws_) return KindNone;
    if (strokeType_ == StrokeInside) return KindInside;
    if (strokeType_ == StrokeOutside) return KindOutside;
    if (freeHand_) return KindFreeHand;
    if (plastic_) return KindPlastic;
    return gapWidth_ == 0 ? KindSingle : KindDouble;
}

// Sets the fields so that strokeKind then answers with this kind. All of them have to be set,
// since one left over from the former kind could win there.
std::shared_ptr<const StrokeStyleElement> StrokeStyleElement::styleWithStrokeType(int kind) const {
    // An unknown kind gives an unchanged copy, so the caller still gets a style and not null.
    if (kind < KindNone || kind > KindOutside) return changed(*this, [](StrokeStyleElement&) {});
    return changed(*this, [&](StrokeStyleElement& c) {
        c.draws_ = kind != KindNone;
        // Turning the stroke off leaves the other fields alone, so turning draws_ on again brings
        // the former look back.
        if (kind == KindNone) return;
        c.strokeType_ = kind == KindInside ? StrokeInside : kind == KindOutside ? StrokeOutside : StrokeCentered;
        c.freeHand_ = kind == KindFreeHand;
        c.plastic_ = kind == KindPlastic;
        // A double line needs a gap, or strokeKind would call it single. A gap of 0.3 that is
        // already there is kept. The next line clears the gap for other kinds, so going from
        // double to single and back gives 0.5 and not the former gap.
        if (kind == KindDouble && c.gapWidth_ == 0) c.gapWidth_ = 0.5;
        if (kind != KindDouble) c.gapWidth_ = 0;
    });
}

// A negative width, or one that is not finite, becomes 0 here, whereas fromPropertyList reads such
// a width as 1.
std::shared_ptr<const StrokeStyleElement> StrokeStyleElement::styleWithLineWidth(double w) const {
    return changed(*this, [&](StrokeStyleElement& c) { c.lineWidth_ = std::isfinite(w) && w >= 0 ? w : 0; });
}
std::shared_ptr<const StrokeStyleElement> StrokeStyleElement::styleWithCornerRadius(double r) const {
    return changed(*this, [&](StrokeStyleElement& c) { c.cornerRadius_ = std::isfinite(r) && r >= 0 ? r : 0; });
}
// A scale has to be above 0, so 0 and negative values become 1, the natural size.
std::shared_ptr<const StrokeStyleElement> StrokeStyleElement::styleWithHeadScale(double s) const {
    return changed(*this, [&](StrokeStyleElement& c) { c.headScale_ = std::isfinite(s) && s > 0 ? s : 1; });
}
std::shared_ptr<const StrokeStyleElement> StrokeStyleElement::styleWithTailScale(double s) const {
    return changed(*this, [&](StrokeStyleElement& c) { c.tailScale_ = std::isfinite(s) && s > 0 ? s : 1; });
}

// Dash patterns in multiples of the line width (at least one point per unit).
static const std::vector<std::vector<double>>& dashTable() {
    // The position in the table is the pattern code that documents store under Pattern. Add new
    // patterns at the end: inserting or reordering would change the dashes of existing drawings.
    // Each entry alternates drawn and skipped lengths.
    static const std::vector<std::vector<double>> table = {
        {},                      // 0 solid
        {1, 1},                  // 1 dotted
        {2, 2},                  // 2
        {3, 3},                  // 3
        {4, 4},                  // 4 dashed
        {6, 3},                  // 5
        {8, 4},                  // 6 long dash
        {12, 6},                 // 7
        {4, 2, 1, 2},            // 8 dash-dot
        {8, 3, 1, 3},            // 9
        {8, 3, 1, 3, 1, 3},      // 10 dash-dot-dot
        {1, 3},                  // 11 sparse dots
        {2, 6},                  // 12
        {6, 2},                  // 13
        {12, 3, 3, 3},           // 14
        {16, 4},                 // 15
        {1, 6},                  // 16
        {3, 1},                  // 17
        {10, 2, 2, 2, 2, 2},     // 18
        {5, 5, 1, 5},            // 19
        {20, 5},                 // 20
        {2, 1},                  // 21
        {7, 2, 2, 2},            // 22
        {24, 6, 6, 6},           // 23
        {1, 2},                  // 24
    };
    return table;
}

int StrokeStyleElement::numberOfLinePatterns() { return static_cast<int>(dashTable().size()); }

// Gives the lengths in points, or an empty list, meaning solid, for code 0 and for codes outside
// the table. Code 5, {6, 3}, becomes {12, 6} at width 2. At width 0.5 the unit stays 1, giving {6,
// 3}, so that hairlines do not get dashes too fine to see.
std::vector<double> StrokeStyleElement::dashPatternForCode(int pattern, double lineWidth) {
    const auto& t = dashTable();
    if (pattern <= 0 || pattern >= static_cast<int>(t.size())) return {};
    double unit = std::fmax(1.0, lineWidth);
    std::vector<double> out;
    for (double d : t[static_cast<std::size_t>(pattern)]) out.push_back(d * unit);
    return out;
}

// Uses the width as drawn, the one applyToPath also sets. With lineWidth_ instead, dashes and line
// would be scaled differently wherever the two widths differ.
std::vector<double> StrokeStyleElement::dashPattern() const { return dashPatternForCode(linePattern_, drawnLineWidth()); }

// Puts the width, cap, join and dashes on the path, which is where drawStyledStroke expects the
// width. Colours and the kind are not part of a path and stay with the style.
void StrokeStyleElement::applyToPath(draw::BezierPath& path) const {
    path.setLineWidth(drawnLineWidth());
    path.setLineCapStyle(lineCap_);
    path.setLineJoinStyle(lineJoin_);
    path.setLineDash(dashPattern(), 0);
}

fnd::Value StrokeStyleElement::propertyListRepresentation() const {
    static const fnd::Value defaults = StrokeStyleElement().fullPropertyList();
    return withoutDefaults(fullPropertyList(), defaults);
}

// The full list from which propertyListRepresentation removes defaults. The line end names, scales
// and hop type appear only when they are set to something.
fnd::Value StrokeStyleElement::fullPropertyList() const {
    fnd::Value v = fnd::dict({{"Element", StrokeElementName},
                              {"Draws", draws_},
                              {"Color", colorPropertyList(color_)},
                              {"Width", lineWidth_},
                              {"Pattern", linePattern_},
                              {"CornerRadius", cornerRadius_},
                              {"Cap", static_cast<int>(lineCap_)},
                              {"Join", static_cast<int>(lineJoin_)},
                              {"LineType", lineType_}});
    // Line ends are stored by name and looked up again on reading, so renaming one would lose it
    // in existing documents.
    if (headArrow_) v.set("HeadArrow", headArrow_->lineEndName());
    if (tailArrow_) v.set("TailArrow", tailArrow_->lineEndName());
    if (headScale_ != 1) v.set("HeadScale", headScale_);
    if (tailScale_ != 1) v.set("TailScale", tailScale_);
    if (hopType_ != 0) v.set("HopType", hopType_);
    v.set("GapWidth", gapWidth_);
    v.set("GapColor", colorPropertyList(gapColor_));
    v.set("FreeHand", freeHand_);
    v.set("Plastic", plastic_);
    v.set("PlasticCurve", plasticCurve_);
    v.set("PlasticHighlightAngle", plasticHighlightAngle_);
    v.set("PlasticHighlightColor", colorPropertyList(plasticHighlightColor_));
    v.set("StrokeType", strokeType_);
    v.set("NeverThinnerThanOnePoint", neverThinnerThanOnePoint_);
    return v;
}

// As for fills, each default here stands for a key that was left out on writing and has to match a
// default stroke's. The kind number is 1.
std::shared_ptr<const StrokeStyleElement> StrokeStyleElement::fromPropertyList(const fnd::Value& p) {
    if (!p.isDictionary()) return nullptr;
    return StyleElementsReadOnce::read<StrokeStyleElement>(1, p, [&] {
        auto s = std::make_shared<StrokeStyleElement>();
        s->draws_ = p["Draws"].boolValue(true);
        s->color_ = colorFromPropertyList(p["Color"], draw::Color::blackColor());
        double w = p["Width"].realValue(1);
        // Covers a width that is present but unusable; the corner radius below falls back to 0 in
        // the same case.
        s->lineWidth_ = std::isfinite(w) && w >= 0 ? w : 1;
        s->linePattern_ = p["Pattern"].intValue(0);
        double r = p["CornerRadius"].realValue(0);
        s->cornerRadius_ = std::isfinite(r) && r >= 0 ? r : 0;
        int cap = p["Cap"].intValue(0), join = p["Join"].intValue(0);
        // The numbers are tested before the cast, so no value that the enumeration lacks can reach
        // the drawing code.
        s->lineCap_ = cap >= 0 && cap <= 2 ? static_cast<draw::LineCapStyle>(cap) : draw::LineCapStyle::Butt;
        s->lineJoin_ = join >= 0 && join <= 2 ? static_cast<draw::LineJoinStyle>(join) : draw::LineJoinStyle::Miter;
        s->lineType_ = p["LineType"].intValue(0);
        s->headArrow_ = LineEnd::lineEndWithName(p["HeadArrow"].stringValue());
        s->tailArrow_ = LineEnd::lineEndWithName(p["TailArrow"].stringValue());
        double hs = p["HeadScale"].realValue(1), ts = p["TailScale"].realValue(1);
        s->headScale_ = std::isfinite(hs) && hs > 0 ? hs : 1;
        s->tailScale_ = std::isfinite(ts) && ts > 0 ? ts : 1;
        int hop = static_cast<int>(p["HopType"].integerValue(0));
        s->hopType_ = isValidHopType(hop) ? hop : 0;
        double gap = p["GapWidth"].realValue(0);
        // Limited as in styleWithGapWidth; a gap outside 0 to 1 would make the inner line of a
        // double stroke wider than the stroke itself.
        s->gapWidth_ = std::isfinite(gap) ? std::clamp(gap, 0.0, 1.0) : 0;
        s->gapColor_ = colorFromPropertyList(p["GapColor"], draw::Color::whiteColor());
        s->freeHand_ = p["FreeHand"].boolValue(false);
        s->plastic_ = p["Plastic"].boolValue(false);
        s->plasticCurve_ = finiteOr(p["PlasticCurve"].realValue(0.5), 0.5);
        s->plasticHighlightAngle_ = finiteOr(p["PlasticHighlightAngle"].realValue(135), 135);
        s->plasticHighlightColor_ = colorFromPropertyList(p["PlasticHighlightColor"], draw::Color::whiteColor());
        s->strokeType_ = outlinePositionIn(p["StrokeType"].integerValue(0));
        s->neverThinnerThanOnePoint_ = p["NeverThinnerThanOnePoint"].boolValue(false);
        return s;
    });
}

// Compares the written lists, in which the line ends appear by name.
bool StrokeStyleElement::isEqualToStyle(const StyleElement& other) const {
    auto* o = dynamic_cast<const StrokeStyleElement*>(&other);
    return o && propertyListRepresentation() == o->propertyListRepresentation();
}

// Compares field by field and the line ends by pointer, so two separate line end objects of one
// name count as different here though isEqualToStyle takes them as equal.
bool StrokeStyleElement::holdsTheValuesOf(const StrokeStyleElement& o) const {
    return draws_ == o.draws_ && color_ == o.color_ && lineWidth_ == o.lineWidth_ && linePattern_ == o.linePattern_ &&
           cornerRadius_ == o.cornerRadius_ && lineCap_ == o.lineCap_ && lineJoin_ == o.lineJoin_ &&
           headArrow_ == o.headArrow_ && tailArrow_ == o.tailArrow_ && headScale_ == o.headScale_ &&
           tailScale_ == o.tailScale_ && lineType_ == o.lineType_ && hopType_ == o.hopType_ &&
           gapWidth_ == o.gapWidth_ && gapColor_ == o.gapColor_ && freeHand_ == o.freeHand_ && plastic_ == o.plastic_ &&
           plasticCurve_ == o.plasticCurve_ && plasticHighlightAngle_ == o.plasticHighlightAngle_ &&
           plasticHighlightColor_ == o.plasticHighlightColor_ && strokeType_ == o.strokeType_ &&
           neverThinnerThanOnePoint_ == o.neverThinnerThanOnePoint_;
}

// ---- shadow -------------------------------------------------------------------------

ShadowStyleElement::ShadowStyleElement() = default;

std::shared_ptr<const ShadowStyleElement> ShadowStyleElement::defaultShadow() {
    static auto s = std::make_shared<const ShadowStyleElement>();
    return s;
}

const char* ShadowStyleElement::elementName() const { return ShadowElementName; }

WITH(ShadowStyleElement, styleWithDraws, bool, draws_)
std::shared_ptr<const ShadowStyleElement> ShadowStyleElement::styleWithShadowType(int t) const {
    // An unknown level becomes 1, beneath the graphic, as in shadowLevelFrom.
    return changed(*this, [&](ShadowStyleElement& c) { c.shadowType_ = t >= 0 && t <= InsideLevel ? t : 1; });
}
WITH(ShadowStyleElement, styleWithColor, const draw::Color&, color_)
WITH(ShadowStyleElement, styleWithShadowVector, draw::Point, shadowVector_)

std::shared_ptr<const ShadowStyleElement> ShadowStyleElement::styleWithFuzziness(double f) const {
    return changed(*this, [&](ShadowStyleElement& c) { c.fuzziness_ = std::isfinite(f) && f >= 0 ? f : 0; });
}

// The area a shadow of r may touch: r moved by the vector, then widened on each side by the
// fuzziness and one point more. A box at 0, 0 of 100 by 50 with vector (0, 2) and fuzziness 3
// gives -4, -2 and 108 by 58. A shadow that is off, or an empty box, gives an empty rectangle, so
// it adds nothing to a union of bounds.
draw::Rect ShadowStyleElement::shadowBoundsForRect(const draw::Rect& r) const {
    if (!draws_ || r.isEmpty()) return {};
    draw::Rect s = draw::offsetRect(r, shadowVector_.x, shadowVector_.y);
    return draw::insetRect(s, -fuzziness_ - 1, -fuzziness_ - 1);
}

fnd::Value ShadowStyleElement::propertyListRepresentation() const {
    static const fnd::Value defaults = ShadowStyleElement().fullPropertyList();
    fnd::Value v = withoutDefaults(fullPropertyList(), defaults);
    // Always written: without it a list is read as an older one (ShadowType).
    v.set("ShadowLevel", shadowType_);
    return v;
}

// Levels: ShadowLevel 0 none, 1 beneath the graphic, 2 beneath the layer.
// Older lists hold ShadowType: 1 beneath the layer, 2 beneath the group,
// 3 with the graphic (both of which are now level 1).
static int shadowLevelFrom(const fnd::Value& p) {
    // The newer key decides by its mere presence, even if its value is unusable and becomes 1;
    // ShadowType is then not looked at.
    if (p.contains("ShadowLevel")) {
        long long l = p["ShadowLevel"].integerValue(1);
        return l >= 0 && l <= ShadowStyleElement::InsideLevel ? static_cast<int>(l) : 1;
    }
    // With neither key the missing ShadowType counts as 1 and gives level 2. That is why the level
    // is written even when it equals the default.
    switch (p["ShadowType"].integerValue(1)) {
    case 0: return 0;
    case 1: return 2;
    default: return 1;
    }
}

fnd::Value ShadowStyleElement::fullPropertyList() const {
    return fnd::dict({{"Element", ShadowElementName},
                      {"Draws", draws_},
                      {"ShadowLevel", shadowType_},
                      {"Color", colorPropertyList(color_)},
                      {"Vector", pointValue(shadowVector_)},
                      {"Fuzziness", fuzziness_}});
}

// An absent colour is black at one third alpha, an absent vector (0, 2) and an absent fuzziness 3.
// A fuzziness that is present but negative becomes 0 and not 3.
std::shared_ptr<const ShadowStyleElement> ShadowStyleElement::fromPropertyList(const fnd::Value& p) {
    if (!p.isDictionary()) return nullptr;
    return StyleElementsReadOnce::read<ShadowStyleElement>(2, p, [&] {
        auto s = std::make_shared<ShadowStyleElement>();
        s->draws_ = p["Draws"].boolValue(true);
        s->shadowType_ = shadowLevelFrom(p);
        s->color_ = colorFromPropertyList(p["Color"], draw::Color::blackColor().withAlpha(1.0 / 3.0));
        s->shadowVector_ = pointFrom(p["Vector"], {0, 2});
        double f = p["Fuzziness"].realValue(3);
        s->fuzziness_ = std::isfinite(f) && f >= 0 ? f : 0;
        return s;
    });
}

// The level always takes part in this comparison, since it is in each written list.
bool ShadowStyleElement::isEqualToStyle(const StyleElement& other) const {
    auto* o = dynamic_cast<const ShadowStyleElement*>(&other);
    return o && propertyListRepresentation() == o->propertyListRepresentation();
}

bool ShadowStyleElement::holdsTheValuesOf(const ShadowStyleElement& o) const {
    return draws_ == o.draws_ && shadowType_ == o.shadowType_ && color_ == o.color_ &&
           shadowVector_.x == o.shadowVector_.x && shadowVector_.y == o.shadowVector_.y && fuzziness_ == o.fuzziness_;
}

// ---- font -----------------------------------------------------------------------------

namespace {
// Never destroyed: drawing workers may still make graphics while the program exits.
// Shared by readers: every graphic made asks for the default font style, on
// as many threads as build a drawing at once.
std::shared_mutex& fontInfoMutex() {
    static std::shared_mutex& m = *new std::shared_mutex;
    return m;
}
// The default font info itself. Callers must hold fontInfoMutex while they use the reference:
// shared for reading, exclusive for changing.
fnd::Value& fontInfoStorage() {
    static fnd::Value& info = *new fnd::Value(fnd::dict({{DravelFontNameKey, "Helvetica"},
                                                       {DravelFontSizeKey, 12.0},
                                                       {DravelFontColorKey, colorPropertyList(draw::Color::blackColor())}}));
    return info;
}
}  // namespace

// Returns a copy made under the lock, so the caller can read it at leisure while another thread
// sets new info.
fnd::Value defaultFontInfo() {
    std::shared_lock lock(fontInfoMutex());
    return fontInfoStorage();
}

namespace {
// The default font style made from the current default font info, shared by
// every new graphic until the info changes (the style is immutable, and the
// font a name and size give stays the same for the process).
std::shared_ptr<const FontStyleElement>& defaultFontStyleStorage() {
    // Guarded by fontInfoMutex like the info it is made from; null means that it has yet to be
    // made.
    static auto& style = *new std::shared_ptr<const FontStyleElement>;
    return style;
}
}  // namespace

// Replaces the info and drops the style made from it under one exclusive lock, so no thread can
// get a style of the old font after the new info is in place. Graphics that already hold the old
// style keep it. A value that is no dictionary is ignored.
void setDefaultFontInfo(const fnd::Value& info) {
    if (!info.isDictionary()) return;
    std::unique_lock lock(fontInfoMutex());
    fontInfoStorage() = info;
    defaultFontStyleStorage().reset();
}

// Always ends with a usable size and a name: a size of 0, a negative one or one that is not finite
// becomes 12, and a missing or empty name becomes Helvetica.
draw::Font fontFromFontInfo(const fnd::Value& info) {
    double size = info[DravelFontSizeKey].realValue(12);
    if (!std::isfinite(size) || size <= 0) size = 12;
    std::string name = info[DravelFontNameKey].stringValue("Helvetica");
    if (name.empty()) name = "Helvetica";
    return TextArea::FontLookupsKept::withNameOrFallback(name, size);
}

draw::Color colorFromFontInfo(const fnd::Value& info) {
    return colorFromPropertyList(info[DravelFontColorKey], draw::Color::blackColor());
}

// Takes the default font as it is at this moment; a later setDefaultFontInfo does not reach the
// element. Since defaultFontInfo locks, this constructor must not be used while fontInfoMutex is
// held.
FontStyleElement::FontStyleElement() : font_(fontFromFontInfo(defaultFontInfo())), color_(colorFromFontInfo(defaultFontInfo())) {}
FontStyleElement::FontStyleElement(draw::Font font, draw::Color color) : font_(std::move(font)), color_(color) {}

std::shared_ptr<const FontStyleElement> FontStyleElement::defaultFontStyle() {
    {
        // The usual case: the style exists, and any number of threads can fetch it at once under
        // the shared lock.
        std::shared_lock lock(fontInfoMutex());
        if (const auto& style = defaultFontStyleStorage()) return style;
    }
    std::unique_lock lock(fontInfoMutex());
    auto& style = defaultFontStyleStorage();
    // Tested again because another thread may have made the style between the release of the
    // shared lock and the taking of this one.
    if (!style) {
        // Reads the storage directly: defaultFontInfo would lock the mutex this thread already
        // holds, which std::shared_mutex does not allow. For the same reason the font and colour
        // are passed in and the default constructor is avoided.
        const fnd::Value& info = fontInfoStorage();
        style = std::make_shared<const FontStyleElement>(fontFromFontInfo(info), colorFromFontInfo(info));
    }
    return style;
}

const char* FontStyleElement::elementName() const { return FontElementName; }
WITH(FontStyleElement, styleWithFont, const draw::Font&, font_)
WITH(FontStyleElement, styleWithTextColor, const draw::Color&, color_)

fnd::Value FontStyleElement::propertyListRepresentation() const {
    // Written in full, without leaving out defaults. A default font element follows
    // setDefaultFontInfo, but a reader takes Helvetica at 12 in black for missing keys, so a key
    // dropped for being the default could come back as another font.
    return fnd::dict({{"Element", FontElementName},
                      {"Draws", draws_},
                      {DravelFontNameKey, font_.postScriptName().empty() ? font_.familyName() : font_.postScriptName()},
                      {DravelFontSizeKey, font_.pointSize()},
                      {DravelFontColorKey, colorPropertyList(color_)}});
}

// The font keys lie directly in the style's list, so the list itself serves as the font info.
std::shared_ptr<const FontStyleElement> FontStyleElement::fromPropertyList(const fnd::Value& p) {
    if (!p.isDictionary()) return nullptr;
    return StyleElementsReadOnce::read<FontStyleElement>(3, p, [&] {
        auto f = std::make_shared<FontStyleElement>(fontFromFontInfo(p), colorFromFontInfo(p));
        f->draws_ = p["Draws"].boolValue(true);
        return f;
    });
}

// Colours match within 1e-9, so rounding on the way through a document does not make two fonts
// differ. holdsTheValuesOf below asks for exactly equal colours.
bool FontStyleElement::isEqualToStyle(const StyleElement& other) const {
    auto* o = dynamic_cast<const FontStyleElement*>(&other);
    return o && font_ == o->font_ && color_.isSimilarTo(o->color_, 1e-9) && draws_ == o->draws_;
}

bool FontStyleElement::holdsTheValuesOf(const FontStyleElement& o) const {
    return draws_ == o.draws_ && font_ == o.font_ && color_ == o.color_;
}

// ---- text position -----------------------------------------------------------------------

TextPositionStyle::TextPositionStyle() = default;

std::shared_ptr<const TextPositionStyle> TextPositionStyle::defaultTextPosition() {
    static auto s = std::make_shared<const TextPositionStyle>();
    return s;
}

const char* TextPositionStyle::elementName() const { return TextPositionElementName; }

std::shared_ptr<const TextPositionStyle> TextPositionStyle::styleWithTextPlacement(int p) const {
    // An unknown placement falls back to the middle.
    return changed(*this, [&](TextPositionStyle& c) { c.placement_ = p >= 0 && p <= 2 ? p : PlacementMiddle; });
}
// Padding only moves text inwards: a negative value, or one that is not finite, counts as 0.
static double paddingIn(double p) { return std::isfinite(p) && p >= 0 ? p : 0; }
std::shared_ptr<const TextPositionStyle> TextPositionStyle::styleWithPadding(double p) const {
    p = paddingIn(p);
    return changed(*this, [&](TextPositionStyle& c) { c.paddings_ = {p, p, p, p}; });
}
std::shared_ptr<const TextPositionStyle> TextPositionStyle::styleWithPaddings(const TextPaddings& p) const {
    return changed(*this, [&](TextPositionStyle& c) {
        c.paddings_ = {paddingIn(p.left), paddingIn(p.top), paddingIn(p.right), paddingIn(p.bottom)};
    });
}
std::shared_ptr<const TextPositionStyle> TextPositionStyle::styleWithHorizontalAlignment(int a) const {
    // An unknown alignment is centred, as is text from a list that names none.
    return changed(*this, [&](TextPositionStyle& c) { c.alignment_ = a >= AlignLeft && a <= AlignJustified ? a : AlignCenter; });
}
WITH(TextPositionStyle, styleWithUseDefaultScale, bool, useDefaultScale_)
WITH(TextPositionStyle, styleWithRelativeRotation, bool, relativeRotation_)
std::shared_ptr<const TextPositionStyle> TextPositionStyle::styleWithOffsetFromCenter(draw::Point o) const {
    return changed(*this, [&](TextPositionStyle& c) {
        // Each coordinate is limited to -1 to 1 on its own: an x of 1.5 becomes 1, and a y that is
        // not a number becomes 0 without affecting x.
        c.offset_ = {std::isfinite(o.x) ? std::clamp(o.x, -1.0, 1.0) : 0, std::isfinite(o.y) ? std::clamp(o.y, -1.0, 1.0) : 0};
    });
}
std::shared_ptr<const TextPositionStyle> TextPositionStyle::styleWithScaleFactor(draw::Size s) const {
    // Width and height are held between 0.2 and 2, so the text rectangle cannot vanish: 0 gives
    // 0.2 and 5 gives 2. What is not finite gives 1, the graphic's own size.
    auto in = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.2, 2.0) : 1.0; };
    return changed(*this, [&](TextPositionStyle& c) { c.scaleFactor_ = {in(s.width), in(s.height)}; });
}
std::shared_ptr<const TextPositionStyle> TextPositionStyle::styleWithTextScale(double s) const {
    // The multiplier of the text size, separate from scaleFactor_, has no upper limit but must be
    // above 0; anything else is 1.
    return changed(*this, [&](TextPositionStyle& c) { c.scale_ = std::isfinite(s) && s > 0 ? s : 1; });
}
WITH(TextPositionStyle, styleWithAutoWrap, bool, autoWrap_)
std::shared_ptr<const TextPositionStyle> TextPositionStyle::styleWithTextFlow(int f) const {
    // A flow outside the known range becomes clipping, also the default for lists without one.
    return changed(*this, [&](TextPositionStyle& c) { c.flow_ = f >= FlowOverflow && f <= FlowWrapToShape ? f : FlowClip; });
}
std::shared_ptr<const TextPositionStyle> TextPositionStyle::styleWithTextRotation(double d) const {
    return changed(*this, [&](TextPositionStyle& c) { c.rotation_ = std::isfinite(d) ? d : 0; });
}

fnd::Value TextPositionStyle::propertyListRepresentation() const {
    static const fnd::Value defaults = TextPositionStyle().fullPropertyList();
    return withoutDefaults(fullPropertyList(), defaults);
}

// Holds each key of a text position; draws_ is not among them, so it does not survive being
// written and read.
fnd::Value TextPositionStyle::fullPropertyList() const {
    fnd::Value v = fnd::dict({{"Element", TextPositionElementName},
                              {"Placement", placement_},
                              {"Scale", scale_},
                              {"Wrap", autoWrap_},
                              {"Flow", flow_},
                              {"Rotation", rotation_},
                              {"Alignment", alignment_},
                              {"UseDefaultScale", useDefaultScale_},
                              {"Offset", pointValue(offset_)},
                              {"ScaleFactor", fnd::array({scaleFactor_.width, scaleFactor_.height})},
                              {"RelativeRotation", relativeRotation_}});
    // Equal sides are one Padding (as older lists have it); else all four.
    const TextPaddings& p = paddings_;
    // Paddings of 5 all round are written as Padding 5, while 5, 2, 5, 2 are written as four
    // numbers in the order left, top, right, bottom, the order in which fromPropertyList takes
    // them.
    if (p.left == p.top && p.left == p.right && p.left == p.bottom)
        v.set("Padding", p.left);
    else
        v.set("Paddings", fnd::array({p.left, p.top, p.right, p.bottom}));
    return v;
}

// Builds the element through the styleWith methods, so values from a document pass the same limits
// as those set in the program. The copies made on the way are dropped and the last one is kept.
std::shared_ptr<const TextPositionStyle> TextPositionStyle::fromPropertyList(const fnd::Value& p) {
    if (!p.isDictionary()) return nullptr;
    return StyleElementsReadOnce::read<TextPositionStyle>(4, p, [&] {
        TextPositionStyle base;
        auto s = base.styleWithTextPlacement(p["Placement"].intValue(PlacementMiddle))
                     ->styleWithPadding(p["Padding"].realValue(5))
                     ->styleWithTextScale(p["Scale"].realValue(1))
                     ->styleWithAutoWrap(p["Wrap"].boolValue(true))
                     ->styleWithTextFlow(p["Flow"].intValue(FlowClip))
                     ->styleWithTextRotation(p["Rotation"].realValue(0))
                     ->styleWithHorizontalAlignment(static_cast<int>(p["Alignment"].integerValue(AlignCenter)))
                     ->styleWithUseDefaultScale(p["UseDefaultScale"].boolValue(true))
                     ->styleWithOffsetFromCenter(pointFrom(p["Offset"], {0, 0}))
                     ->styleWithRelativeRotation(p["RelativeRotation"].boolValue(true));
        const fnd::Value& sf = p["ScaleFactor"];
        // An array of another length is ignored and the scale of a default element stays.
        if (sf.isArray() && sf.size() == 2) s = s->styleWithScaleFactor({sf[0].realValue(1), sf[1].realValue(1)});
        const fnd::Value& ps = p["Paddings"];
        // Comes after Padding, so the four separate values win. Without this key the single
        // Padding, or 5 when that is missing too, stands for all sides.
        if (ps.isArray() && ps.size() == 4)
            s = s->styleWithPaddings({ps[0].realValue(5), ps[1].realValue(5), ps[2].realValue(5), ps[3].realValue(5)});
        return s;
    });
}

bool TextPositionStyle::isEqualToStyle(const StyleElement& other) const {
    // Value by value, as their property lists compare (reals equal when ==
    // or both not a number; equal paddings are equal either way they are written).
    auto* o = dynamic_cast<const TextPositionStyle*>(&other);
    // A style of another kind is simply not equal.
    if (!o) return false;
    auto same = [](double a, double b) { return a == b || (a != a && b != b); };
    const TextPaddings &p = paddings_, &q = o->paddings_;
    return placement_ == o->placement_ && alignment_ == o->alignment_ && flow_ == o->flow_ &&
           useDefaultScale_ == o->useDefaultScale_ && relativeRotation_ == o->relativeRotation_ &&
           autoWrap_ == o->autoWrap_ && same(scale_, o->scale_) && same(rotation_, o->rotation_) &&
           same(offset_.x, o->offset_.x) && same(offset_.y, o->offset_.y) &&
           same(scaleFactor_.width, o->scaleFactor_.width) && same(scaleFactor_.height, o->scaleFactor_.height) &&
           same(p.left, q.left) && same(p.top, q.top) && same(p.right, q.right) && same(p.bottom, q.bottom);
}

// Also compares draws_, which isEqualToStyle leaves out as the written list does not have it. Here
// a value that is not a number is unequal even to itself, so such styles are treated as different.
bool TextPositionStyle::holdsTheValuesOf(const TextPositionStyle& o) const {
    return placement_ == o.placement_ && paddings_ == o.paddings_ && alignment_ == o.alignment_ &&
           useDefaultScale_ == o.useDefaultScale_ && offset_.x == o.offset_.x && offset_.y == o.offset_.y &&
           scaleFactor_.width == o.scaleFactor_.width && scaleFactor_.height == o.scaleFactor_.height &&
           relativeRotation_ == o.relativeRotation_ && scale_ == o.scale_ && autoWrap_ == o.autoWrap_ &&
           flow_ == o.flow_ && rotation_ == o.rotation_ && draws_ == o.draws_;
}
