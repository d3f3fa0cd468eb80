// Descriptor rows of the fill filters, stroke kinds, shadow level, text
// placement and spacing, merged groups and subgraphs.

#include <algorithm>
#include <cmath>
#include <functional>

#include "DravelShapes/Connection.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/Subgraph.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDPropertyTableParts.h"

#include "DravelShapes/ImageFill.h"
#include "DravelShapes/ZDPropertyValueSupport.h"
#include "foundation/PropertyList.h"

namespace K = ZDPropertyKey;
using Desc = ZDGraphicPropertyDescriptor;
using fnd::ValueType;

namespace {

using namespace zdprops;

// Reads fall back to the shared default style when the graphic has no text position of its own, so
// a getter has a value to report either way. The result is a reference into a style object, not a
// copy. The setters below therefore build their new style from it before they replace the
// graphic's.
const TextPositionStyle& position(const Graphic& g) {
    auto p = solid(g).textPositionStyle();
    return p ? *p : *TextPositionStyle::defaultTextPosition();
}
// Takes the style by value and moves it on, so a freshly built style is handed over without an
// extra reference count. The style is const: a change means building a new one with a styleWith...
// method and storing it here.
void setPosition(Graphic& g, std::shared_ptr<const TextPositionStyle> p, fnd::UndoManager* um) {
    solid(g).setTextPositionStyle(std::move(p), um);
}

// Changes the attributes of every run of the text (one undoable change).
void changeEveryRun(Graphic& g, const std::function<void(draw::TextAttributes&)>& change, fnd::UndoManager* um) {
    // The graphic must have a text area, since the pointer is used unchecked. The rows that call
    // this carry hasNonEmptyText as their last field, which is true only where a non-empty text
    // area exists.
    TextArea* t = g.textArea();
    // Edits go into this local string. The text area sees none of them until setContents at the
    // end, which is what makes the whole pass a single undo step.
    draw::AttributedString s = t->editableContents();
    // The changed attributes are collected first and applied after the enumeration, so the
    // string's runs are not altered while they are being walked.
    std::vector<std::pair<draw::Range, draw::TextAttributes>> runs;
    s.enumerateRuns({0, s.length()}, [&](const draw::TextAttributes& a, draw::Range r) {
        // The callback gets the attributes as const, so a copy is changed. Whatever the change
        // leaves alone, such as the font when only kerning is set, is carried over to the new run.
        draw::TextAttributes c = a;
        change(c);
        runs.emplace_back(r, c);
    });
    // The collected ranges stay valid here because only attributes change and the text keeps its
    // length.
    for (const auto& [r, a] : runs) s.setAttributes(a, r);
    t->setContents(s, um);
}

// Getters report the typing attributes for the whole text, while the setters write every run. A
// text with mixed kerning thus reads as one value, and writing that value back makes all runs
// equal.
draw::TextAttributes firstAttributes(const Graphic& g) { return g.textArea()->typingAttributes(); }

// Sets one real parameter of the fill, refusing values outside [low, high]
// (an open end where `open` says so).
using FillWith = std::shared_ptr<const FillStyleElement> (FillStyleElement::*)(double) const;
// The new fill is derived from the current one, or from the default fill when the graphic has
// none, so the other parameters are kept. `with` is a const member that returns a new element, so
// a fill shared with other graphics is not altered. Both ends of the range are included unless
// openLow is set.
bool setFillReal(Graphic& g, const fnd::Value& v, fnd::UndoManager* um, FillWith with, double low, double high,
                 bool openLow = false) {
    double d;
    // realFrom must come first: it fills d and refuses NaN, which would slip through the
    // comparisons, as they are all false for NaN. With low 0, a value of 0 is accepted normally
    // but refused when openLow is true.
    if (!realFrom(v, d) || d < low || d > high || (openLow && d == low)) return false;
    // The member pointer is applied to the dereferenced element, since unary * binds tighter than
    // .*. The pointer returned by fillOf lives until the end of the statement, so the element
    // outlasts the call.
    g.setFillStyle((*fillOf(g).*with)(d), um);
    return true;
}
// Stands in for "no limit" in the range checks, yet it is still a bound: 2e9 is finite and passes
// realFrom, but is refused by a row that uses this as its high end.
constexpr double Unbounded = 1e9;

}  // namespace

// Each row pairs a key and value type with a getter and a setter, followed by the kind of change
// and a name string. A setter checks everything before it touches the graphic, so false means
// nothing was changed. Getters go through fillOf and shadowOf, so a graphic without its own style
// reports the default's values, and the first successful set gives it a style of its own.
std::vector<Desc> fillAndShadowStyleDescriptors() {
    return {
        {K::BlurRadius, ValueType::Integer, [](const Graphic& g) { return fnd::Value(fillOf(g)->blurRadius()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             int i;
             // 0 and MaximumBlurRadius are both accepted. intFrom also takes a real without a
             // fraction, so 5.0 counts as 5 while 5.5 is refused.
             if (!intFrom(v, i) || i < 0 || i > FillStyleElement::MaximumBlurRadius) return false;
             g.setFillStyle(fillOf(g)->styleWithBlurRadius(i), um);
             return true;
         },
         GraphicChangeStyle, "Style"},
        {K::PixelateWidth, ValueType::Integer, [](const Graphic& g) { return fnd::Value(fillOf(g)->pixelateWidth()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             int i;
             // Only the low end is checked here; the high end is the 1e9 limit that intFrom
             // applies to every integer.
             if (!intFrom(v, i) || i < FillStyleElement::MinimumPixelateWidth) return false;
             g.setFillStyle(fillOf(g)->styleWithPixelateWidth(i), um);
             return true;
         },
         GraphicChangeStyle, "Style"},
        {K::MagnificationLevel, ValueType::Real, [](const Graphic& g) { return fnd::Value(fillOf(g)->magnificationLevel()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             double d;
             // A level of 1 is the smallest accepted, so this key cannot make the image smaller:
             // 0.5 is refused.
             if (!realFrom(v, d) || d < 1 || d > 1e9) return false;
             g.setFillStyle(fillOf(g)->styleWithMagnificationLevel(d), um);
             return true;
         },
         GraphicChangeStyle, "Style"},
        {K::BlendMode, ValueType::Integer, [](const Graphic& g) { return fnd::Value(fillOf(g)->blendMode()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             int i;
             // NumberOfBlendModes is a count, not the last mode, hence >= here where the blur
             // radius uses >. The highest mode accepted is one below it.
             if (!intFrom(v, i) || i < 0 || i >= FillStyleElement::NumberOfBlendModes) return false;
             g.setFillStyle(fillOf(g)->styleWithBlendMode(i), um);
             return true;
         },
         GraphicChangeStyle, "Style"},
        {K::FilterMode, ValueType::Integer, [](const Graphic& g) { return fnd::Value(fillOf(g)->filterMode()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             int i;
             // The check is on the two end constants only, so every integer between them counts as
             // a mode. A filter added after FilterMagnify is refused until this bound is moved.
             if (!intFrom(v, i) || i < FillStyleElement::FilterNone || i > FillStyleElement::FilterMagnify) return false;
             g.setFillStyle(fillOf(g)->styleWithFilterMode(i), um);
             return true;
         },
         GraphicChangeStyle, "Style"},
        {K::MiddleColor, ValueType::Dictionary, [](const Graphic& g) { return colorPropertyList(fillOf(g)->middleColor()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             draw::Color c;
             // A dictionary without any colour component is refused, so an empty one leaves the
             // middle colour as it was.
             if (!colorFrom(v, c)) return false;
             g.setFillStyle(fillOf(g)->styleWithMiddleColor(c), um);
             return true;
         },
         GraphicChangeStyle, "Style"},
        {K::TripleBlend, ValueType::Boolean, [](const Graphic& g) { return fnd::Value(fillOf(g)->tripleBlend()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             bool b;
             if (!boolFrom(v, b)) return false;
             g.setFillStyle(fillOf(g)->styleWithTripleBlend(b), um);
             return true;
         },
         GraphicChangeStyle, "Style"},
        {K::GradientCenter, ValueType::String, [](const Graphic& g) { return pointValue(fillOf(g)->gradientCenter()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             draw::Point p;
             // Each coordinate is limited to -1 through 1 by itself, ends included. The corner (1,
             // -1) is therefore accepted although it lies farther than 1 from the origin, while
             // (1.2, 0) is refused.
             if (!pointFrom(v, p) || std::fabs(p.x) > 1 || std::fabs(p.y) > 1) return false;
             g.setFillStyle(fillOf(g)->styleWithGradientCenter(p), um);
             return true;
         },
         GraphicChangeStyle, "Style"},
        {K::GradientMiddleFraction, ValueType::Real, [](const Graphic& g) { return fnd::Value(fillOf(g)->middleFraction()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             // A fraction from 0 to 1 with both ends allowed; 50 for a half is refused, not
             // scaled.
             return setFillReal(g, v, um, &FillStyleElement::styleWithMiddleFraction, 0, 1);
         },
         GraphicChangeStyle, "Style"},
        {K::StippleWidth, ValueType::Real, [](const Graphic& g) { return fnd::Value(fillOf(g)->stippleWidth()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             return setFillReal(g, v, um, &FillStyleElement::styleWithStippleWidth, 0, 1);
         },
         GraphicChangeStyle, "Style"},
        {K::StippleDensity, ValueType::Real, [](const Graphic& g) { return fnd::Value(fillOf(g)->stippleDensity()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             return setFillReal(g, v, um, &FillStyleElement::styleWithStippleDensity, 0, 1);
         },
         GraphicChangeStyle, "Style"},
        {K::SquiggleWidth, ValueType::Real, [](const Graphic& g) { return fnd::Value(fillOf(g)->squiggleWidth()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             return setFillReal(g, v, um, &FillStyleElement::styleWithSquiggleWidth, 0, Unbounded);
         },
         GraphicChangeStyle, "Style"},
        // No squiggle can be drawn at a spacing of 0 or below.
        {K::SquiggleSpacing, ValueType::Real, [](const Graphic& g) { return fnd::Value(fillOf(g)->squiggleSpacing()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             // The final true leaves out 0 itself. Any positive spacing passes, however small:
             // 0.001 is accepted.
             return setFillReal(g, v, um, &FillStyleElement::styleWithSquiggleSpacing, 0, Unbounded, true);
         },
         GraphicChangeStyle, "Style"},
        {K::MarkerWidth, ValueType::Real, [](const Graphic& g) { return fnd::Value(fillOf(g)->markerWidth()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             return setFillReal(g, v, um, &FillStyleElement::styleWithMarkerWidth, 0, Unbounded);
         },
         GraphicChangeStyle, "Style"},
        {K::MarkerOverlap, ValueType::Real, [](const Graphic& g) { return fnd::Value(fillOf(g)->markerOverlap()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             // 0 is refused here as for the squiggle spacing, while the marker width above may be
             // 0.
             return setFillReal(g, v, um, &FillStyleElement::styleWithMarkerOverlap, 0, Unbounded, true);
         },
         GraphicChangeStyle, "Style"},
        {K::CrossHatchSize, ValueType::Real, [](const Graphic& g) { return fnd::Value(fillOf(g)->crossHatchSize()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             return setFillReal(g, v, um, &FillStyleElement::styleWithCrossHatchSize, 0, Unbounded);
         },
         GraphicChangeStyle, "Style"},
        {K::FillPlasticCurve, ValueType::Real, [](const Graphic& g) { return fnd::Value(fillOf(g)->plasticCurve()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             // The curve may be negative, so the range runs the same distance to both sides of 0.
             return setFillReal(g, v, um, &FillStyleElement::styleWithPlasticCurve, -Unbounded, Unbounded);
         },
         GraphicChangeStyle, "Style"},
        {K::FillPlasticHighlightAngle, ValueType::Real,
         [](const Graphic& g) { return fnd::Value(fillOf(g)->plasticHighlightAngle()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             // The angle is stored as given: 370 is accepted and not reduced to one turn here.
             return setFillReal(g, v, um, &FillStyleElement::styleWithPlasticHighlightAngle, -Unbounded, Unbounded);
         },
         GraphicChangeStyle, "Style"},
        {K::ShadowType, ValueType::Integer, [](const Graphic& g) { return fnd::Value(shadowOf(g)->shadowType()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             int i;
             // InsideLevel is the last level, so it serves as the upper bound as well as the
             // special case tested next.
             if (!intFrom(v, i) || i < 0 || i > ShadowStyleElement::InsideLevel) return false;
             // A shadow inside the outline needs a shape.
             if (i == ShadowStyleElement::InsideLevel && !g.isShapedGraphic()) return false;
             // Built from the current shadow, so only the type changes and the other shadow
             // settings stay.
             g.setShadowStyle(shadowOf(g)->styleWithShadowType(i), um);
             return true;
         },
         GraphicChangeStyle, "Style"},
    };
}

// These rows need nothing from the solid graphic class: they use strokeOf and Graphic's own
// methods, so lines can have them too. The one place where lines differ is the stroke type.
std::vector<Desc> strokeKindDescriptors() {
    return {
        {K::StrokeType, ValueType::Integer, [](const Graphic& g) { return fnd::Value(strokeOf(g)->strokeKind()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             int i;
             // The range test runs before the line test below, which can then treat everything
             // from KindInside upwards as inside or outside. That relies on those two kinds
             // staying at the end of the constants.
             if (!intFrom(v, i) || i < StrokeStyleElement::KindNone || i > StrokeStyleElement::KindOutside) return false;
             // Inside and outside need a closed outline.
             if (i >= StrokeStyleElement::KindInside && g.isLineGraphic()) return false;
             g.setStrokeStyle(strokeOf(g)->styleWithStrokeType(i), um);
             return true;
         },
         GraphicChangeStyle, "Style"},
        {K::StrokeGapColor, ValueType::Dictionary, [](const Graphic& g) { return colorPropertyList(strokeOf(g)->gapColor()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             draw::Color c;
             if (!colorFrom(v, c)) return false;
             g.setStrokeStyle(strokeOf(g)->styleWithGapColor(c), um);
             return true;
         },
         GraphicChangeStyle, "Style"},
        {K::StrokeGapWidth, ValueType::Real, [](const Graphic& g) { return fnd::Value(strokeOf(g)->gapWidth()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             double d;
             // The gap width is a share from 0 to 1, ends included, not a length: 2 is refused.
             if (!realFrom(v, d) || d < 0 || d > 1) return false;
             g.setStrokeStyle(strokeOf(g)->styleWithGapWidth(d), um);
             return true;
         },
         GraphicChangeStyle, "Style"},
        {K::StrokeFreeHand, ValueType::Boolean, [](const Graphic& g) { return fnd::Value(strokeOf(g)->freeHand()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             bool b;
             if (!boolFrom(v, b)) return false;
             g.setStrokeStyle(strokeOf(g)->styleWithFreeHand(b), um);
             return true;
         },
         GraphicChangeStyle, "Style"},
        {K::StrokePlastic, ValueType::Boolean, [](const Graphic& g) { return fnd::Value(strokeOf(g)->plastic()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             bool b;
             if (!boolFrom(v, b)) return false;
             g.setStrokeStyle(strokeOf(g)->styleWithPlastic(b), um);
             return true;
         },
         GraphicChangeStyle, "Style"},
        {K::StrokePlasticCurve, ValueType::Real, [](const Graphic& g) { return fnd::Value(strokeOf(g)->plasticCurve()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             double d;
             // Any finite value is taken, without the 1e9 limit the fill's plastic curve has. A
             // value of 2e9 is accepted here and refused there.
             if (!realFrom(v, d)) return false;
             g.setStrokeStyle(strokeOf(g)->styleWithPlasticCurve(d), um);
             return true;
         },
         GraphicChangeStyle, "Style"},
        {K::StrokePlasticHighlightAngle, ValueType::Real,
         [](const Graphic& g) { return fnd::Value(strokeOf(g)->plasticHighlightAngle()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             double d;
             // The same holds for the angle: finite is enough, and it is not reduced to one turn
             // here.
             if (!realFrom(v, d)) return false;
             g.setStrokeStyle(strokeOf(g)->styleWithPlasticHighlightAngle(d), um);
             return true;
         },
         GraphicChangeStyle, "Style"},
        {K::StrokePlasticHighlightColor, ValueType::Dictionary,
         [](const Graphic& g) { return colorPropertyList(strokeOf(g)->plasticHighlightColor()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             draw::Color c;
             if (!colorFrom(v, c)) return false;
             g.setStrokeStyle(strokeOf(g)->styleWithPlasticHighlightColor(c), um);
             return true;
         },
         GraphicChangeStyle, "Style"},
    };
}

namespace {

// One side of the paddings.
template <double TextPaddings::*Side>
Desc paddingDescriptor(const char* key) {
    // The side is a template argument, so the lambdas need no captures and one body serves all
    // four rows.
    return {key, ValueType::Real, [](const Graphic& g) { return fnd::Value(position(g).paddings().*Side); },
            [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
                double d;
                if (!realFrom(v, d) || d < 0) return false;
                // The paddings are copied whole and one side replaced, so the other three survive.
                // With left 4 and top 2, setting right to 8 stores left 4, top 2, right 8 and the
                // old bottom.
                TextPaddings p = position(g).paddings();
                p.*Side = d;
                setPosition(g, position(g).styleWithPaddings(p), um);
                return true;
            },
            GraphicChangeText, "Style"};
}

}  // namespace

// The rows cast the graphic to SolidGraphic without a check, so they may be used for solid
// graphics only. Most values are read from the text position style and set through SolidGraphic's
// own setters. The kerning, tracking and line spacing rows work on the text's attributes instead
// and need a non-empty text.
std::vector<Desc> textPlacementDescriptors() {
    return {
        {K::HorizontalAlignment, ValueType::Integer, [](const Graphic& g) { return fnd::Value(solid(g).horizontalAlignment()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             int i;
             if (!intFrom(v, i) || i < TextPositionStyle::AlignLeft || i > TextPositionStyle::AlignJustified) return false;
             solid(g).setHorizontalAlignment(i, um);
             return true;
         },
         GraphicChangeText, "Style"},
        {K::TextFlow, ValueType::Integer, [](const Graphic& g) { return fnd::Value(position(g).textFlow()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             int i;
             if (!intFrom(v, i) || i < TextPositionStyle::FlowOverflow || i > TextPositionStyle::FlowWrapToShape) return false;
             // Resizing to fit depends on the graphic as well as on the number, so the same value
             // can be accepted by one graphic and refused by another. FitToTextIsPossible at the
             // end of this table lets a caller ask beforehand.
             if (i == TextPositionStyle::FlowResizeToFit && !solid(g).fitToTextIsPossible()) return false;
             solid(g).setTextFlow(i, um);
             return true;
         },
         GraphicChangeText, "Style"},
        {K::AutoWrap, ValueType::Boolean, [](const Graphic& g) { return fnd::Value(position(g).autoWrap()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             bool b;
             if (!boolFrom(v, b)) return false;
             solid(g).setAutoWrap(b, um);
             return true;
         },
         GraphicChangeText, "Style"},
        paddingDescriptor<&TextPaddings::left>(K::TextPaddingLeft),
        paddingDescriptor<&TextPaddings::top>(K::TextPaddingTop),
        paddingDescriptor<&TextPaddings::right>(K::TextPaddingRight),
        paddingDescriptor<&TextPaddings::bottom>(K::TextPaddingBottom),
        {K::TextUseDefaultScale, ValueType::Boolean, [](const Graphic& g) { return fnd::Value(position(g).useDefaultScale()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             bool b;
             if (!boolFrom(v, b)) return false;
             solid(g).setTextUseDefaultTextScaleAndOffset(b, um);
             return true;
         },
         GraphicChangeText, "Style"},
        {K::TextOffset, ValueType::String, [](const Graphic& g) { return pointValue(position(g).offsetFromCenter()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             draw::Point p;
             // The offset is in proportion to the graphic, not in points, with each coordinate
             // from -1 to 1. A point such as (20, 0) is refused.
             if (!pointFrom(v, p) || std::fabs(p.x) > 1 || std::fabs(p.y) > 1) return false;
             solid(g).setTextOffsetProportionalToGraphicCenter(p, um);
             return true;
         },
         GraphicChangeText, "Style"},
        {K::TextScaleFactor, ValueType::String, [](const Graphic& g) { return sizeValue(position(g).scaleFactor()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             draw::Size s;
             // Width and height are checked separately, and one bad side refuses the pair: 1 by
             // 2.5 changes nothing. The sides may differ, so text can be stretched in one
             // direction.
             if (!sizeFrom(v, s) || s.width < 0.2 || s.width > 2 || s.height < 0.2 || s.height > 2) return false;
             solid(g).setTextScaleFactor(s, um);
             return true;
         },
         GraphicChangeText, "Style"},
        {K::TextRotation, ValueType::Real, [](const Graphic& g) { return fnd::Value(position(g).textRotation()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             double d;
             // Any finite angle passes, negative ones and those beyond a full turn included.
             if (!realFrom(v, d)) return false;
             solid(g).setTextRotation(d, um);
             return true;
         },
         GraphicChangeText, "Style"},
        {K::TextUseRelativeRotation, ValueType::Boolean,
         [](const Graphic& g) { return fnd::Value(position(g).relativeRotation()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             bool b;
             if (!boolFrom(v, b)) return false;
             solid(g).setTextUseRelativeRotation(b, um);
             return true;
         },
         GraphicChangeText, "Style"},
        {K::TextKerning, ValueType::Real,
         [](const Graphic& g) { return fnd::Value(firstAttributes(g).kerning.value_or(0)); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             double d;
             // Negative kerning is allowed and the limit applies to the size of the value, so
             // -1000 and 1000 both pass. The same amount goes to every run whatever its font size,
             // unlike tracking below.
             if (!realFrom(v, d) || std::fabs(d) > 1000) return false;
             changeEveryRun(g, [d](draw::TextAttributes& a) { a.kerning = d; }, um);
             return true;
         },
         GraphicChangeText, "Text", hasNonEmptyText},
        {K::TextTracking, ValueType::Real,
         [](const Graphic& g) {
             auto a = firstAttributes(g);
             // Tracking is kerning in thousandths of the font size: a kerning of 0.6 at size 12
             // reads as 0.6 / 12 * 1000 = 50. The size is tested before dividing, and a size of 0
             // reads as 0.
             double size = a.fontOrDefault().pointSize();
             return fnd::Value(size > 0 ? a.kerning.value_or(0) / size * 1000 : 0.0);
         },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             double d;
             // 10000 thousandths is ten times the font size, the largest spacing allowed either
             // way.
             if (!realFrom(v, d) || std::fabs(d) > 10000) return false;
             // Each run by its own size: the same share of an em everywhere.
             changeEveryRun(g, [d](draw::TextAttributes& a) { a.kerning = a.fontOrDefault().pointSize() * d / 1000; }, um);
             return true;
         },
         GraphicChangeText, "Text", hasNonEmptyText},
        {K::TextLineSpacing, ValueType::Real,
         [](const Graphic& g) { return fnd::Value(firstAttributes(g).paragraphStyleOrDefault().lineSpacing); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             double d;
             if (!realFrom(v, d) || d < 0 || d > 10000) return false;
             changeEveryRun(g, [d](draw::TextAttributes& a) {
                 // The style is copied so that alignment and the other paragraph settings of the
                 // run stay. A run without a style starts from the default and carries an explicit
                 // one afterwards.
                 draw::ParagraphStyle p = a.paragraphStyleOrDefault();
                 p.lineSpacing = d;
                 a.paragraphStyle = p;
             }, um);
             return true;
         },
         GraphicChangeText, "Text", hasNonEmptyText},
        // Derived: whether text flow 2 can be chosen; it cannot be set.
        {K::FitToTextIsPossible, ValueType::Boolean, [](const Graphic& g) { return fnd::Value(solid(g).fitToTextIsPossible()); },
         [](Graphic&, const fnd::Value&, fnd::UndoManager*) { return false; }, 0, ""},
    };
}

// The getters use imageFill() unchecked, so they need a graphic that has an image.
std::vector<Desc> imageFillDescriptors() {
    // Put last in each row as the condition for the key. It captures nothing, so the copies in the
    // rows do not depend on this function's locals after it returns.
    auto shows = [](const Graphic& g) { return g.imageFill() != nullptr; };
    return {
        {K::ImageSizing, ValueType::Integer, [](const Graphic& g) { return fnd::Value(g.imageFill()->imageSizing()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             int i;
             if (!intFrom(v, i) || i < ImageFill::Stretch || i > ImageFill::Fit) return false;
             solid(g).setImageSizing(i, um);
             return true;
         },
         GraphicChangeStyle, "ImageFill", shows},
        {K::ImageOpacity, ValueType::Real, [](const Graphic& g) { return fnd::Value(g.imageFill()->imageOpacity()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             double d;
             // 0 is a valid opacity; percentages such as 50 are refused.
             if (!realFrom(v, d) || d < 0 || d > 1) return false;
             solid(g).setImageOpacity(d, um);
             return true;
         },
         GraphicChangeStyle, "ImageFill", shows},
        {K::ImageOffset, ValueType::String, [](const Graphic& g) { return pointValue(g.imageFill()->imageOffset()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             draw::Point p;
             // There is no range for the offset: any two finite numbers will do.
             if (!pointFrom(v, p)) return false;
             solid(g).setImageOffset(p, um);
             return true;
         },
         GraphicChangeStyle, "ImageFill", shows},
        {K::ImageScale, ValueType::String, [](const Graphic& g) { return sizeValue(g.imageFill()->computedScalePair()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             draw::Size sc;
             // Both factors must be above 0, so a zero or a mirrored scale is refused. The two may
             // differ.
             if (!sizeFrom(v, sc) || !(sc.width > 0) || !(sc.height > 0)) return false;
             solid(g).setComputedScale(sc.width, sc.height, um);
             return true;
         },
         GraphicChangeStyle, "ImageFill", shows},
    };
}

// The casts to Group are unchecked, so these rows must be offered for groups only.
std::vector<Desc> groupStructureDescriptors() {
    return {
        {K::DrawMerged, ValueType::Boolean, [](const Graphic& g) { return fnd::Value(static_cast<const Group&>(g).drawMerged()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             bool b;
             if (!boolFrom(v, b)) return false;
             static_cast<Group&>(g).setDrawMerged(b, um);
             return true;
         },
         GraphicChangeStyle, "DrawMerged"},
        {K::DrawMergedType, ValueType::Integer,
         [](const Graphic& g) { return fnd::Value(static_cast<const Group&>(g).drawMergedType()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             int i;
             // The four types 0 to 3 are given as plain numbers here, so a further type needs this
             // bound raised.
             if (!intFrom(v, i) || i < 0 || i > 3) return false;
             static_cast<Group&>(g).setDrawMergedType(i, um);
             return true;
         },
         GraphicChangeStyle, "DrawMergedType"},
    };
}

// The casts to Subgraph are unchecked, so these rows are for subgraphs only.
std::vector<Desc> subgraphDescriptors() {
    return {
        {K::Collapsed, ValueType::Boolean, [](const Graphic& g) { return fnd::Value(static_cast<const Subgraph&>(g).isCollapsed()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             bool b;
             auto& s = static_cast<Subgraph&>(g);
             // Collapsing needs a background graphic, while expanding does not: without one, true
             // is refused and false still goes through. The value is read first because b has no
             // meaning until boolFrom succeeds.
             if (!boolFrom(v, b) || (b && !s.backgroundGraphic())) return false;
             // The state changes through the collapse and expand operations, which take the undo
             // manager, rather than by setting a flag.
             if (b) s.collapseWithUndoManager(um);
             else s.expandWithUndoManager(um);
             return true;
         },
         GraphicChangeGeometry, "Collapsed"},
        {K::CollapsedSize, ValueType::String,
         [](const Graphic& g) { return sizeValue(static_cast<const Subgraph&>(g).collapsedSize()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             draw::Size s;
             // Both sides must be above 0; a size of 100 by 0 is refused.
             if (!sizeFrom(v, s) || !(s.width > 0) || !(s.height > 0)) return false;
             static_cast<Subgraph&>(g).setCollapsedSize(s, um);
             return true;
         },
         GraphicChangeGeometry, "CollapsedSize"},
    };
}
