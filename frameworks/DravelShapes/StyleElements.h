#pragma once
// Style elements: immutable values describing how a graphic is filled,
// stroked, shadowed and how its text is set and placed. Graphics hold them as
// std::shared_ptr<const ...>; every styleWith...() answers a new element that
// differs from the receiver in that one property. Each element writes and
// reads its own property list (FORMAT.md, "Styles").

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "draw/BezierPath.h"
#include "draw/Color.h"
#include "draw/Font.h"
#include <functional>

#include "draw/Gradient.h"
#include "draw/Geometry.h"
#include "foundation/Value.h"

class LineEnd;

// Colours in property lists: {"r","g","b","a"} (calibrated RGB) or {"w","a"}
// (grey); a pattern colour adds "pattern", its tile as PNG data (and, when the
// describer knows it, "row", "foreground" and "background"). Unreadable
// values give the fallback.
fnd::Value colorPropertyList(const draw::Color& color);
// Who describes pattern colours of a palette ({"row", "foreground", "background"}, or null).
void setPatternColorDescriber(std::function<fnd::Value(const draw::Color&)> describer);
draw::Color colorFromPropertyList(const fnd::Value& value, const draw::Color& fallback = draw::Color::blackColor());

class StyleElement {
public:
    virtual ~StyleElement();
    // The key of the element in style dictionaries (FillElementName, ...).
    virtual const char* elementName() const = 0;
    virtual fnd::Value propertyListRepresentation() const = 0;
    // The same list, made on the first call and kept (an element does not
    // change once shared); archiving many graphics asks for it again and again.
    fnd::Value keptPropertyListRepresentation() const;
    // The kept list itself, made on the first call (lives as long as the element).
    const fnd::Value& keptPropertyList() const;
    // While one lives on a thread, keptPropertyListRepresentation there
    // makes a list that is not kept yet for its caller alone (an export
    // archiving a whole canvas once leaves the elements as they were).
    class NoNewKeptLists {
    public:
        NoNewKeptLists();
        ~NoNewKeptLists();
        NoNewKeptLists(const NoNewKeptLists&) = delete;
        NoNewKeptLists& operator=(const NoNewKeptLists&) = delete;

    private:
        bool was_;
    };
    virtual bool isEqualToStyle(const StyleElement& other) const = 0;
    bool draws() const { return draws_; }

protected:
    bool draws_ = true;

private:
    // A copy of an element (the start of a changed one) starts without it.
    struct KeptList {
        KeptList() = default;
        KeptList(const KeptList&) {}
        KeptList& operator=(const KeptList&) { return *this; }
        std::mutex mutex;
        std::shared_ptr<const fnd::Value> value;
    };
    mutable KeptList kept_;
};

// While one of these lives on a thread, an element read there from a list
// identical to one read before (the same keys and values, reals bit for
// bit) is the element read then, at most 32 different lists of each kind
// kept: a drawing's graphics name the same few styles over and over, and an
// element does not change once made. Without one, every read makes its own.
class StyleElementsReadOnce {
public:
    StyleElementsReadOnce();
    ~StyleElementsReadOnce();
    StyleElementsReadOnce(const StyleElementsReadOnce&) = delete;
    StyleElementsReadOnce& operator=(const StyleElementsReadOnce&) = delete;
    // The element read before from a list identical to p, or the one make
    // answers (kept when there is room). kind tells the kinds apart.
    template <class T, class Make>
    static std::shared_ptr<const T> read(int kind, const fnd::Value& p, Make&& make) {
        if (const auto* met = readBefore(kind, p)) return std::static_pointer_cast<const T>(*met);
        std::shared_ptr<const T> made = make();
        keep(kind, p, made);
        return made;
    }

private:
    struct Kept;
    static const std::shared_ptr<const StyleElement>* readBefore(int kind, const fnd::Value& p);
    static void keep(int kind, const fnd::Value& p, std::shared_ptr<const StyleElement> element);
    StyleElementsReadOnce* outer_;
    std::unique_ptr<Kept> kept_;
};

// A style dictionary: element name -> element.
using StyleDictionary = std::map<std::string, std::shared_ptr<const StyleElement>, std::less<>>;
// Puts the element into the dictionary under its name (a null element does nothing).
void addStyle(const std::shared_ptr<const StyleElement>& style, StyleDictionary& dictionary);
fnd::Value styleDictionaryPropertyList(const StyleDictionary& dictionary);
StyleDictionary styleDictionaryFromPropertyList(const fnd::Value& plist);

// ---- fill -------------------------------------------------------------------

// Fill types: 1 solid, 2 linear gradient, 3 radial gradient, 4 stipple,
// 5 squiggle, 6 plastic, 7 marker. Gradients run from color() to
// gradientColor(), through middleColor() at middleFraction() when
// tripleBlend() is set. Types 4 to 7 are textures of color() over the
// background gradientColor(): stipple a grid of dots (stippleDensity() and
// stippleWidth(), 0..1), squiggle wavy strokes (squiggleWidth() in points,
// squiggleSpacing() 0..1 and more), marker straight strokes (markerWidth() in
// points, markerOverlap() around 1, crossHatchSize() > 0 adds crossing
// strokes of that fraction of the width); squiggles and markers run at
// gradientAngle(). Plastic is color() lit by a radial highlight of
// gradientColor() towards plasticHighlightAngle() (degrees, as gradientAngle),
// spreading wider as plasticCurve() (0..1) grows.
//
// Every kind of fill may also filter what lies beneath it (filterMode: 0 none,
// 1 blur by blurRadius() points, 2 pixelate in squares of pixelateWidth()
// points, 3 magnify by magnificationLevel() about the centre) and combine
// with it by blendMode() (0 normal, 1 multiply, 2 screen, 3 overlay,
// 4 darken, 5 lighten, 6 colour dodge, 7 colour burn, 8 soft light, 9 hard
// light, 10 difference, 11 exclusion, 12 hue, 13 saturation, 14 colour,
// 15 luminosity).
class FillStyleElement final : public StyleElement {
public:
    enum : int { Solid = 1, LinearGradient = 2, RadialGradient = 3, Stipple = 4, Squiggle = 5, Plastic = 6, Marker = 7 };
    enum : int { FilterNone = 0, FilterBlur = 1, FilterPixelate = 2, FilterMagnify = 3 };
    static constexpr int NumberOfBlendModes = 16;
    static constexpr int MaximumBlurRadius = 500;
    static constexpr int MinimumPixelateWidth = 2;

    FillStyleElement();
    static std::shared_ptr<const FillStyleElement> fillWithColor(const draw::Color& color);
    static std::shared_ptr<const FillStyleElement> defaultFill();  // white, solid, drawn

    const char* elementName() const override;
    int fillType() const { return fillType_; }
    const draw::Color& color() const { return color_; }
    const draw::Color& gradientColor() const { return gradientColor_; }
    const draw::Color& middleColor() const { return middleColor_; }
    bool tripleBlend() const { return tripleBlend_; }
    double middleFraction() const { return middleFraction_; }
    double gradientAngle() const { return gradientAngle_; }  // degrees
    // Radial centre relative to the bounds: (0,0) the middle, (1,1) the max corner.
    draw::Point gradientCenter() const { return gradientCenter_; }
    double plasticCurve() const { return plasticCurve_; }
    double plasticHighlightAngle() const { return plasticHighlightAngle_; }
    double stippleDensity() const { return stippleDensity_; }
    double stippleWidth() const { return stippleWidth_; }
    double squiggleWidth() const { return squiggleWidth_; }
    double squiggleSpacing() const { return squiggleSpacing_; }
    double markerWidth() const { return markerWidth_; }
    double markerOverlap() const { return markerOverlap_; }
    double crossHatchSize() const { return crossHatchSize_; }
    int blurRadius() const { return blurRadius_; }
    int pixelateWidth() const { return pixelateWidth_; }
    double magnificationLevel() const { return magnificationLevel_; }
    int blendMode() const { return blendMode_; }
    int filterMode() const { return filterMode_; }
    // The plastic look of fills: a plastic fill's highlight is its gradient colour.
    bool plastic() const { return fillType_ == Plastic; }
    const draw::Color& plasticHighlightColor() const { return gradientColor_; }

    std::shared_ptr<const FillStyleElement> styleWithDraws(bool draws) const;
    std::shared_ptr<const FillStyleElement> styleWithFillType(int type) const;
    std::shared_ptr<const FillStyleElement> styleWithColor(const draw::Color& c) const;
    std::shared_ptr<const FillStyleElement> styleWithGradientColor(const draw::Color& c) const;
    std::shared_ptr<const FillStyleElement> styleWithMiddleColor(const draw::Color& c) const;
    std::shared_ptr<const FillStyleElement> styleWithTripleBlend(bool on) const;
    std::shared_ptr<const FillStyleElement> styleWithMiddleFraction(double f) const;
    std::shared_ptr<const FillStyleElement> styleWithGradientAngle(double degrees) const;
    std::shared_ptr<const FillStyleElement> styleWithGradientCenter(draw::Point center) const;
    std::shared_ptr<const FillStyleElement> styleWithPlasticCurve(double curve) const;
    std::shared_ptr<const FillStyleElement> styleWithPlasticHighlightAngle(double degrees) const;
    std::shared_ptr<const FillStyleElement> styleWithStippleDensity(double density) const;
    std::shared_ptr<const FillStyleElement> styleWithStippleWidth(double width) const;
    std::shared_ptr<const FillStyleElement> styleWithSquiggleWidth(double width) const;
    std::shared_ptr<const FillStyleElement> styleWithSquiggleSpacing(double spacing) const;
    std::shared_ptr<const FillStyleElement> styleWithMarkerWidth(double width) const;
    std::shared_ptr<const FillStyleElement> styleWithMarkerOverlap(double overlap) const;
    std::shared_ptr<const FillStyleElement> styleWithCrossHatchSize(double size) const;
    // Values out of range are held in it (blur 0..500, pixel size 2 and
    // more, magnification 1 and more); unknown blend or filter codes give 0.
    std::shared_ptr<const FillStyleElement> styleWithBlurRadius(int radius) const;
    std::shared_ptr<const FillStyleElement> styleWithPixelateWidth(int width) const;
    std::shared_ptr<const FillStyleElement> styleWithMagnificationLevel(double level) const;
    std::shared_ptr<const FillStyleElement> styleWithBlendMode(int mode) const;
    std::shared_ptr<const FillStyleElement> styleWithFilterMode(int mode) const;
    std::shared_ptr<const FillStyleElement> styleWithPlasticHighlightColor(const draw::Color& c) const;

    // The gradient of a gradient fill (two or three stops).
    draw::Gradient gradient() const;
    bool isOpaque() const;  // draws an opaque solid colour

    fnd::Value propertyListRepresentation() const override;
    static std::shared_ptr<const FillStyleElement> fromPropertyList(const fnd::Value& plist);
    bool isEqualToStyle(const StyleElement& other) const override;
    // Whether every value its list is made from is exactly other's: then
    // the two lists are equal. A false answer says nothing of the lists.
    bool holdsTheValuesOf(const FillStyleElement& other) const;

private:
    fnd::Value fullPropertyList() const;
    int fillType_ = Solid;
    draw::Color color_ = draw::Color::whiteColor();
    draw::Color gradientColor_ = draw::Color::blackColor();
    draw::Color middleColor_ = draw::Color::grayColor();
    bool tripleBlend_ = false;
    double middleFraction_ = 0.5;
    double gradientAngle_ = 90;
    draw::Point gradientCenter_{0, 0};
    double plasticCurve_ = 0.5;
    double plasticHighlightAngle_ = 135;
    double stippleDensity_ = 0.5;
    double stippleWidth_ = 0.5;
    double squiggleWidth_ = 1;
    double squiggleSpacing_ = 0.5;
    double markerWidth_ = 4;
    double markerOverlap_ = 1;
    double crossHatchSize_ = 0;
    int blurRadius_ = 10;
    int pixelateWidth_ = 10;
    double magnificationLevel_ = 2;
    int blendMode_ = 0;
    int filterMode_ = FilterNone;
};

// ---- stroke -----------------------------------------------------------------

// The outline of a shape or the line of a line graphic. linePattern 0 is
// solid; other codes are dash patterns scaled by the width (dashPattern()).
// Line types (lines): 0 straight, 1 curved, 2 orthogonal, 3 Bézier.
// Hop types: where a line crosses another line it hops over it. 0 none;
// over the lines beneath it: 1 round, 2 square, 3 a gap, 4 pointed; over
// every line it crosses, front or back: 100 round, 101 square, 102 a gap,
// 103 pointed; over the lines beneath it, on the other side of the line
// (left of its direction): 104 round, 105 square, 106 pointed.
//
// How the stroke is drawn: single; double (gapWidth() > 0: a line of
// gapColor() and of gapWidth() times the width runs along its middle);
// free-hand (a slightly wavering hand-drawn line); plastic (lit from
// plasticHighlightAngle() with plasticHighlightColor(), the light's
// spread plasticCurve()). strokeType() places a shape's outline: 0 on the
// outline, 5 inside it, 6 outside it (closed outlines only).
class StrokeStyleElement final : public StyleElement {
public:
    enum : int { StraightLine = 0, CurvedLine = 1, OrthogonalLine = 2, BezierLine = 3 };
    enum : int { StrokeCentered = 0, StrokeInside = 5, StrokeOutside = 6 };
    // The kinds of stroke by one code: 0 not drawn, 1 single, 2 double,
    // 3 free-hand, 4 plastic, 5 inside, 6 outside.
    enum : int { KindNone = 0, KindSingle = 1, KindDouble = 2, KindFreeHand = 3, KindPlastic = 4, KindInside = 5, KindOutside = 6 };
    static bool isValidHopType(int type) { return (type >= 0 && type <= 4) || (type >= 100 && type <= 106); }

    StrokeStyleElement();
    static std::shared_ptr<const StrokeStyleElement> defaultStroke();  // black, 1 pt, drawn

    const char* elementName() const override;
    const draw::Color& color() const { return color_; }
    double lineWidth() const { return lineWidth_; }
    int linePattern() const { return linePattern_; }
    double cornerRadius() const { return cornerRadius_; }
    draw::LineCapStyle lineCap() const { return lineCap_; }
    draw::LineJoinStyle lineJoin() const { return lineJoin_; }
    const std::shared_ptr<const LineEnd>& headArrow() const { return headArrow_; }
    const std::shared_ptr<const LineEnd>& tailArrow() const { return tailArrow_; }
    double headScale() const { return headScale_; }
    double tailScale() const { return tailScale_; }
    int lineType() const { return lineType_; }
    int hopType() const { return hopType_; }
    double gapWidth() const { return gapWidth_; }  // fraction of the width
    const draw::Color& gapColor() const { return gapColor_; }
    bool freeHand() const { return freeHand_; }
    bool plastic() const { return plastic_; }
    double plasticCurve() const { return plasticCurve_; }
    double plasticHighlightAngle() const { return plasticHighlightAngle_; }
    const draw::Color& plasticHighlightColor() const { return plasticHighlightColor_; }
    int strokeType() const { return strokeType_; }
    // Whether the stroke is never drawn thinner than one point (imported
    // hairlines stay visible); lineWidth() keeps the stored width.
    bool neverThinnerThanOnePoint() const { return neverThinnerThanOnePoint_; }
    // The width the stroke is drawn with.
    double drawnLineWidth() const;
    // The kind code (see above).
    int strokeKind() const;

    std::shared_ptr<const StrokeStyleElement> styleWithDraws(bool draws) const;
    std::shared_ptr<const StrokeStyleElement> styleWithColor(const draw::Color& c) const;
    std::shared_ptr<const StrokeStyleElement> styleWithLineWidth(double w) const;
    std::shared_ptr<const StrokeStyleElement> styleWithLinePattern(int pattern) const;
    std::shared_ptr<const StrokeStyleElement> styleWithCornerRadius(double r) const;
    std::shared_ptr<const StrokeStyleElement> styleWithLineCap(draw::LineCapStyle cap) const;
    std::shared_ptr<const StrokeStyleElement> styleWithLineJoin(draw::LineJoinStyle join) const;
    std::shared_ptr<const StrokeStyleElement> styleWithHeadArrow(std::shared_ptr<const LineEnd> end) const;
    std::shared_ptr<const StrokeStyleElement> styleWithTailArrow(std::shared_ptr<const LineEnd> end) const;
    std::shared_ptr<const StrokeStyleElement> styleWithHeadScale(double s) const;
    std::shared_ptr<const StrokeStyleElement> styleWithTailScale(double s) const;
    std::shared_ptr<const StrokeStyleElement> styleWithLineType(int type) const;
    std::shared_ptr<const StrokeStyleElement> styleWithHopType(int type) const;  // unknown types give 0
    std::shared_ptr<const StrokeStyleElement> styleWithGapWidth(double fraction) const;  // held in 0..1
    std::shared_ptr<const StrokeStyleElement> styleWithGapColor(const draw::Color& c) const;
    std::shared_ptr<const StrokeStyleElement> styleWithFreeHand(bool on) const;
    std::shared_ptr<const StrokeStyleElement> styleWithPlastic(bool on) const;
    std::shared_ptr<const StrokeStyleElement> styleWithPlasticCurve(double curve) const;
    std::shared_ptr<const StrokeStyleElement> styleWithPlasticHighlightAngle(double degrees) const;
    std::shared_ptr<const StrokeStyleElement> styleWithPlasticHighlightColor(const draw::Color& c) const;
    std::shared_ptr<const StrokeStyleElement> styleWithNeverThinnerThanOnePoint(bool on) const;
    // 0, 5 or 6 (others give 0).
    std::shared_ptr<const StrokeStyleElement> styleWithOutlinePosition(int type) const;
    // Makes the stroke of that kind (0 to 6; others leave it as it is): the
    // other kinds' switches are turned off, a double stroke gets a gap of
    // half the width when it had none.
    std::shared_ptr<const StrokeStyleElement> styleWithStrokeType(int kind) const;

    // Dash lengths for linePattern at lineWidth; empty for solid.
    std::vector<double> dashPattern() const;
    static std::vector<double> dashPatternForCode(int pattern, double lineWidth);
    static int numberOfLinePatterns();
    // Sets the drawn width, caps, joins and dashes on a path.
    void applyToPath(draw::BezierPath& path) const;

    fnd::Value propertyListRepresentation() const override;
    static std::shared_ptr<const StrokeStyleElement> fromPropertyList(const fnd::Value& plist);
    bool isEqualToStyle(const StyleElement& other) const override;
    // Whether every value its list is made from is exactly other's (the
    // same arrowhead objects): then the two lists are equal. A false answer
    // says nothing of the lists.
    bool holdsTheValuesOf(const StrokeStyleElement& other) const;

private:
    fnd::Value fullPropertyList() const;
    draw::Color color_ = draw::Color::blackColor();
    double lineWidth_ = 1.0;
    int linePattern_ = 0;
    double cornerRadius_ = 0;
    draw::LineCapStyle lineCap_ = draw::LineCapStyle::Butt;
    draw::LineJoinStyle lineJoin_ = draw::LineJoinStyle::Miter;
    std::shared_ptr<const LineEnd> headArrow_;
    std::shared_ptr<const LineEnd> tailArrow_;
    double headScale_ = 1.0;
    double tailScale_ = 1.0;
    int lineType_ = StraightLine;
    int hopType_ = 0;
    double gapWidth_ = 0;
    draw::Color gapColor_ = draw::Color::whiteColor();
    bool freeHand_ = false;
    bool plastic_ = false;
    double plasticCurve_ = 0.5;
    double plasticHighlightAngle_ = 135;
    draw::Color plasticHighlightColor_ = draw::Color::whiteColor();
    int strokeType_ = StrokeCentered;
    bool neverThinnerThanOnePoint_ = false;
};

// ---- shadow -----------------------------------------------------------------

// shadowType: the level the shadow is drawn at: 0 none, 1 beneath its own
// graphic (a table's cells: beneath the whole table), 2 beneath every
// graphic of the layer, 3 inside its own graphic's outline, over its fill
// (as if the shape were cut into the page; shaped graphics).
// shadowVector is in canvas points (y down).
class ShadowStyleElement final : public StyleElement {
public:
    static constexpr int InsideLevel = 3;
    ShadowStyleElement();
    static std::shared_ptr<const ShadowStyleElement> defaultShadow();  // (0, 2), fuzziness 3, black 1/3, drawn, type 1

    const char* elementName() const override;
    int shadowType() const { return shadowType_; }
    const draw::Color& color() const { return color_; }
    draw::Point shadowVector() const { return shadowVector_; }
    double fuzziness() const { return fuzziness_; }

    std::shared_ptr<const ShadowStyleElement> styleWithDraws(bool draws) const;
    std::shared_ptr<const ShadowStyleElement> styleWithShadowType(int type) const;
    std::shared_ptr<const ShadowStyleElement> styleWithColor(const draw::Color& c) const;
    std::shared_ptr<const ShadowStyleElement> styleWithShadowVector(draw::Point v) const;
    std::shared_ptr<const ShadowStyleElement> styleWithFuzziness(double f) const;

    // How far the shadow reaches beyond the graphic's drawing on each side.
    draw::Rect shadowBoundsForRect(const draw::Rect& r) const;

    fnd::Value propertyListRepresentation() const override;
    static std::shared_ptr<const ShadowStyleElement> fromPropertyList(const fnd::Value& plist);
    bool isEqualToStyle(const StyleElement& other) const override;
    // Whether every value its list is made from is exactly other's: then
    // the two lists are equal. A false answer says nothing of the lists.
    bool holdsTheValuesOf(const ShadowStyleElement& other) const;

private:
    fnd::Value fullPropertyList() const;
    int shadowType_ = 1;
    draw::Color color_ = draw::Color::blackColor().withAlpha(1.0 / 3.0);
    draw::Point shadowVector_{0, 2};
    double fuzziness_ = 3;
};

// ---- font and text colour -------------------------------------------------------

class FontStyleElement final : public StyleElement {
public:
    FontStyleElement();
    FontStyleElement(draw::Font font, draw::Color color);
    static std::shared_ptr<const FontStyleElement> defaultFontStyle();  // from defaultFontInfo()

    const char* elementName() const override;
    const draw::Font& font() const { return font_; }
    const draw::Color& textColor() const { return color_; }
    std::shared_ptr<const FontStyleElement> styleWithFont(const draw::Font& f) const;
    std::shared_ptr<const FontStyleElement> styleWithTextColor(const draw::Color& c) const;

    fnd::Value propertyListRepresentation() const override;
    static std::shared_ptr<const FontStyleElement> fromPropertyList(const fnd::Value& plist);
    bool isEqualToStyle(const StyleElement& other) const override;
    // Whether every value its list is made from is exactly other's: then
    // the two lists are equal. A false answer says nothing of the lists.
    bool holdsTheValuesOf(const FontStyleElement& other) const;

private:
    draw::Font font_;
    draw::Color color_ = draw::Color::blackColor();
};

// The font new text gets: a dictionary with DravelFontName (PostScript name),
// DravelFontSize (points) and DravelFontColor (colour property list).
fnd::Value defaultFontInfo();
// Replaces the process-wide default (the application sets it from its preferences).
void setDefaultFontInfo(const fnd::Value& info);
draw::Font fontFromFontInfo(const fnd::Value& info);
draw::Color colorFromFontInfo(const fnd::Value& info);

// ---- text placement -----------------------------------------------------------

// Space between the text and its rectangle, per side, in points.
struct TextPaddings {
    double left = 5, top = 5, right = 5, bottom = 5;
    bool operator==(const TextPaddings&) const = default;
};

// Where a solid graphic's text sits: textPlacement 0 top, 1 middle, 2 bottom;
// padding (points, each side) inside the text rectangle; textScale
// multiplies the text's size when drawn; autoWrap wraps lines at the text
// rectangle's width. textFlow: 0 overflowing the shape, 1 clipped to it,
// 2 the shape grows to fit the text, 3 text set along the outline, 4 text
// wrapped to the inside of the outline (each line as wide as the shape is
// at its height).
//
// The text rectangle: with useDefaultScale() the graphic's own; otherwise
// scaleFactor() of the graphic's size (0.2..2 each way) with its centre
// offsetFromCenter() away from the graphic's centre (-1..1 of the half size
// each way). Paddings are per side (left, top, right, bottom).
// horizontalAlignment: 0 left, 1 centred, 2 right, 3 justified (the
// alignment new text gets). relativeRotation: the text turns with the
// graphic (else textRotation() is measured from the page).
class TextPositionStyle final : public StyleElement {
public:
    enum : int { PlacementTop = 0, PlacementMiddle = 1, PlacementBottom = 2 };
    enum : int { FlowOverflow = 0, FlowClip = 1, FlowResizeToFit = 2, FlowOnCurve = 3, FlowWrapToShape = 4 };
    enum : int { AlignLeft = 0, AlignCenter = 1, AlignRight = 2, AlignJustified = 3 };

    TextPositionStyle();
    static std::shared_ptr<const TextPositionStyle> defaultTextPosition();

    const char* elementName() const override;
    int textPlacement() const { return placement_; }
    // The side padding (the left one).
    double padding() const { return paddings_.left; }
    const TextPaddings& paddings() const { return paddings_; }
    int horizontalAlignment() const { return alignment_; }
    bool useDefaultScale() const { return useDefaultScale_; }
    draw::Point offsetFromCenter() const { return offset_; }
    draw::Size scaleFactor() const { return scaleFactor_; }
    bool relativeRotation() const { return relativeRotation_; }
    double textScale() const { return scale_; }
    bool autoWrap() const { return autoWrap_; }
    int textFlow() const { return flow_; }
    double textRotation() const { return rotation_; }  // degrees, relative to the graphic

    std::shared_ptr<const TextPositionStyle> styleWithTextPlacement(int p) const;
    // All four sides.
    std::shared_ptr<const TextPositionStyle> styleWithPadding(double p) const;
    std::shared_ptr<const TextPositionStyle> styleWithPaddings(const TextPaddings& p) const;
    std::shared_ptr<const TextPositionStyle> styleWithHorizontalAlignment(int alignment) const;
    std::shared_ptr<const TextPositionStyle> styleWithUseDefaultScale(bool on) const;
    std::shared_ptr<const TextPositionStyle> styleWithOffsetFromCenter(draw::Point offset) const;
    std::shared_ptr<const TextPositionStyle> styleWithScaleFactor(draw::Size scale) const;
    std::shared_ptr<const TextPositionStyle> styleWithRelativeRotation(bool on) const;
    std::shared_ptr<const TextPositionStyle> styleWithTextScale(double s) const;
    std::shared_ptr<const TextPositionStyle> styleWithAutoWrap(bool on) const;
    std::shared_ptr<const TextPositionStyle> styleWithTextFlow(int flow) const;
    std::shared_ptr<const TextPositionStyle> styleWithTextRotation(double degrees) const;

    fnd::Value propertyListRepresentation() const override;
    static std::shared_ptr<const TextPositionStyle> fromPropertyList(const fnd::Value& plist);
    bool isEqualToStyle(const StyleElement& other) const override;
    // Whether every value its list is made from is exactly other's: then
    // the two lists are equal. A false answer says nothing of the lists.
    bool holdsTheValuesOf(const TextPositionStyle& other) const;

private:
    fnd::Value fullPropertyList() const;
    int placement_ = PlacementMiddle;
    TextPaddings paddings_{5, 5, 5, 5};
    int alignment_ = AlignCenter;
    bool useDefaultScale_ = true;
    draw::Point offset_{0, 0};
    draw::Size scaleFactor_{1, 1};
    bool relativeRotation_ = true;
    double scale_ = 1;
    bool autoWrap_ = true;
    int flow_ = FlowClip;
    double rotation_ = 0;
};

// Reads any element from its property list (by its "Element" key).
std::shared_ptr<const StyleElement> styleElementFromPropertyList(const fnd::Value& plist);
bool stylesEqual(const std::shared_ptr<const StyleElement>& a, const std::shared_ptr<const StyleElement>& b);
