/*
 * Reads and writes the attributes of graphics, layers, models and portfolios by string key. A key
 * leads to a descriptor with a getter, a setter that answers false for a value it refuses and, for
 * some keys, a test of whether the key applies. Tables for graphic classes live in one shared
 * registry, where a class starts from a copy of its parent's table, so a parent has to be
 * registered first. A key for which a group has no descriptor goes on to its members, and reads
 * over several graphics merge into one value or a mixed state. Writes to graphics run inside
 * brackets opened on their portfolios, and a write to a list also forms one undo group.
 */
#include "DravelShapes/ZDPropertyTable.h"
#include "DravelShapes/ZDPropertyTableParts.h"
#include "DravelShapes/ZDPropertyValueSupport.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "DravelShapes/Connection.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineEnd.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "foundation/PropertyList.h"
#include "foundation/UndoManager.h"

namespace K = ZDPropertyKey;
using Desc = ZDGraphicPropertyDescriptor;
using fnd::ValueType;

namespace {

using namespace zdprops;

// ---- style helpers ----------------------------------------------------------------------------

const LineGraphic& line(const Graphic& g) { return static_cast<const LineGraphic&>(g); }
// The cast is unchecked, so this may be used only on graphics known to be lines, as the
// descriptors registered for LineGraphic do.
LineGraphic& line(Graphic& g) { return static_cast<LineGraphic&>(g); }

// As the applies test of the text keys, this is what lets their getters and setters use textArea()
// without a null check: descriptorFor runs it before it hands out the descriptor.
bool hasText(const Graphic& g) { return g.textArea() != nullptr; }
// Guards the label keys in the same way: their getters use labelConnection() unchecked.
bool hasLabelConnection(const Graphic& g) { return g.labelConnection() != nullptr; }

// Needs a text area. Callers either test hasNonEmptyText first or sit behind a descriptor whose
// applies test has done so.
draw::TextAttributes typing(const Graphic& g) { return g.textArea()->typingAttributes(); }

// The default stands in for a missing style, so callers can read from the result or derive a
// changed style from it without a null check.
std::shared_ptr<const FontStyleElement> fontStyleOf(const Graphic& g) {
    auto f = solid(g).fontStyle();
    return f ? f : FontStyleElement::defaultFontStyle();
}

// The text's font (its first character's), or for no text the font new text gets.
draw::Font fontOf(const Graphic& g) {
    // Text whose typing attributes carry no font falls through to the font style below, just as
    // missing text does.
    if (hasNonEmptyText(g))
        if (auto a = typing(g); a.font) return *a.font;
    return fontStyleOf(g)->font();
}

// Sets the font of the text there is and of the text to come.
void setFont(Graphic& g, const draw::Font& font, fnd::UndoManager* um) {
    solid(g).setFontStyle(fontStyleOf(g)->styleWithFont(font), um);
    if (hasNonEmptyText(g)) g.textArea()->setFont(font, um);
}

// No line end is written as an empty string, and lineEndFrom reads an empty string back as no line
// end, so a value that was read can be written again.
fnd::Value lineEndName(const std::shared_ptr<const LineEnd>& end) {
    return fnd::Value(end ? end->lineEndName() : std::string());
}
bool lineEndFrom(const fnd::Value& v, std::shared_ptr<const LineEnd>& out) {
    if (!v.isString()) return false;
    if (v.stringValue().empty()) {
        out = nullptr;
        return true;
    }
    // An unknown name gives null here, which is reported as a failure. Only the empty string above
    // removes a line end, so a misspelt name leaves the arrow as it was.
    out = LineEnd::lineEndWithName(v.stringValue());
    return out != nullptr;
}

// A label's placement on its line: a change of the label that its line
// takes part in, so both are named in the notices; undo and redo go the
// same way.
enum class LabelPart { Position, Offset, RotationType };

double labelPart(const Connection& c, LabelPart part) {
    switch (part) {
    case LabelPart::Position: return c.position();
    case LabelPart::Offset: return c.offset();
    case LabelPart::RotationType: return c.rotationType();
    }
    // Reached only for a value outside the enumeration, since each enumerator returns above.
    return 0;
}

// Returns false when the graphic is no label, or the value is not finite or not a valid rotation
// type. A value equal to the present one counts as success but registers no undo and sends no
// notices.
bool setLabelPart(Graphic& label, LabelPart part, double value, fnd::UndoManager* um) {
    const auto& c = label.labelConnection();
    if (!c || !std::isfinite(value)) return false;
    // A position out of range is pulled in rather than refused: 1.4 becomes 1.0. This comes before
    // the comparison with the old value, so writing 1.4 to a label already at 1.0 changes nothing.
    if (part == LabelPart::Position) value = std::clamp(value, 0.0, 1.0);
    // The cast drops a fraction, so validity alone would let 1.5 through as 1 if 1 is a valid
    // type. The floor test refuses it, since floor(1.5) is 1 and not 1.5.
    if (part == LabelPart::RotationType && (!Connection::isValidRotationType(static_cast<int>(value)) || std::floor(value) != value))
        return false;
    double old = labelPart(*c, part);
    if (old == value) return true;
    // Registered while old still describes the state to return to. The undo calls this function
    // again, which registers the opposite step and so gives redo. The captured shared pointer
    // keeps the label alive as long as the undo step is held.
    if (um)
        um->registerUndo(&label, [self = label.shared_from_this(), part, old, um] { setLabelPart(*self, part, old, um); });
    // The line may be missing, in which case only the label is announced. Both willChange calls
    // have to come before the connection is altered, and both didChange calls after the label is
    // placed.
    Graphic* onLine = c->targetGraphic();
    if (onLine) onLine->willChange();
    label.willChange();
    switch (part) {
    case LabelPart::Position: c->setPosition(value); break;
    case LabelPart::Offset: c->setOffset(value); break;
    case LabelPart::RotationType: c->setRotationType(static_cast<int>(value)); break;
    }
    // Position, offset and rotation type decide where the label sits, so it is placed again before
    // didChange; whoever is notified then finds the finished geometry. Undo needs no saved bounds,
    // as it comes through here too and places the label from the old value.
    label.placeOnLabelConnection(nullptr);
    label.didChange(GraphicChangeConnections | GraphicChangeGeometry);
    if (onLine) onLine->didChange(GraphicChangeConnections);
    return true;
}

// ---- the tables -----------------------------------------------------------------------------------

// Every graphic: geometry, content, connections.
std::vector<Desc> graphicDescriptors() {
    // An entry gives, in order, the key, the value type, the getter, the setter, the kind of
    // change, a name that several keys may share, and optionally the applies test. Leaving out the
    // last makes the key apply to every graphic whose class table holds it.
    return {
        {K::Bounds, ValueType::String, [](const Graphic& g) { return rectValue(g.geometricBounds()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             draw::Rect r;
             // The pattern of the setters in these tables: convert into a local, return false
             // before the object is touched if that fails, and only then call the object's own
             // setter with the undo manager. Keep that order in new entries, so a refused value
             // leaves no trace.
             if (!rectFrom(v, r)) return false;
             g.setBounds(r, um);
             return true;
         },
         GraphicChangeGeometry, "Bounds"},
        {K::Rotation, ValueType::Real, [](const Graphic& g) { return fnd::Value(g.rotation()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             double d;
             if (!realFrom(v, d)) return false;
             g.setRotation(d, um);
             return true;
         },
         GraphicChangeGeometry, "Rotation", [](const Graphic& g) { return g.canRotate(); }},
        {K::FlippedHorizontally, ValueType::Boolean, [](const Graphic& g) { return fnd::Value(g.flippedHorizontally()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             bool b;
             if (!boolFrom(v, b)) return false;
             g.setFlippedHorizontally(b, um);
             return true;
         },
         GraphicChangeGeometry, "FlippedHorizontally"},
        {K::FlippedVertically, ValueType::Boolean, [](const Graphic& g) { return fnd::Value(g.flippedVertically()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             bool b;
             if (!boolFrom(v, b)) return false;
             g.setFlippedVertically(b, um);
             return true;
         },
         GraphicChangeGeometry, "FlippedVertically"},
        {K::Link, ValueType::Dictionary,
         [](const Graphic& g) { return g.link() ? g.link()->propertyListRepresentation(nullptr) : fnd::Value(); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             // Null removes the link. A dictionary that does not make a link is refused below
             // instead, so bad data cannot wipe out the link that is there.
             if (v.isNull()) {
                 g.setLink(nullptr, um);
                 return true;
             }
             if (!v.isDictionary()) return false;
             auto link = Link::fromPropertyList(v);
             if (!link) return false;
             g.setLink(std::move(link), um);
             return true;
         },
         GraphicChangeContent, "Link"},
        {K::Notes, ValueType::String, [](const Graphic& g) { return fnd::Value(g.notesString()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             // Null clears the notes through nullopt, whereas an empty string is still a string
             // and goes to setNotesString.
             if (v.isNull()) {
                 g.setNotes(std::nullopt, um);
                 return true;
             }
             if (!v.isString()) return false;
             g.setNotesString(v.stringValue(), um);
             return true;
         },
         GraphicChangeContent, "Notes"},
        {K::UserData, ValueType::Dictionary, [](const Graphic& g) { return g.userData(); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             if (!v.isNull() && !v.isDictionary()) return false;
             g.setUserData(v, um);
             return true;
         },
         GraphicChangeContent, "UserData"},
        {K::Name, ValueType::String, [](const Graphic& g) { return fnd::Value(g.graphicName()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             // Null is refused here, unlike for the notes: a name can be replaced by another
             // string but not removed through this key.
             if (!v.isString()) return false;
             g.setGraphicName(v.stringValue(), um);
             return true;
         },
         GraphicChangeContent, "Name"},
        {K::Locked, ValueType::Boolean, [](const Graphic& g) { return fnd::Value(g.isLocked()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             bool b;
             if (!boolFrom(v, b)) return false;
             g.setIsLocked(b, um);
             return true;
         },
         GraphicChangeContent, "Locked"},
        {K::MaintainAspectRatio, ValueType::Boolean, [](const Graphic& g) { return fnd::Value(g.maintainAspectRatio()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             bool b;
             if (!boolFrom(v, b)) return false;
             g.setMaintainAspectRatio(b, um);
             return true;
         },
         GraphicChangeContent, "MaintainAspectRatio"},
        {K::ScalingOptions, ValueType::Integer, [](const Graphic& g) { return fnd::Value(g.scalingOptions()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             int i;
             // Five options, 0 to 4, are accepted; -1 and 5 are refused. The short circuit matters
             // too, because i has no value when the conversion fails.
             if (!intFrom(v, i) || i < 0 || i > 4) return false;
             g.setScalingOptions(i, um);
             return true;
         },
         GraphicChangeContent, "ScalingOptions"},
        {K::AllowsConnections, ValueType::Boolean, [](const Graphic& g) { return fnd::Value(g.allowConnections()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             bool b;
             if (!boolFrom(v, b)) return false;
             g.setAllowConnections(b, um);
             return true;
         },
         GraphicChangeConnections, "AllowConnections"},
        {K::AllowsConnectionsToBeMade, ValueType::Boolean,
         [](const Graphic& g) { return fnd::Value(g.allowConnectionsToBeMade()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             bool b;
             if (!boolFrom(v, b)) return false;
             g.setAllowConnectionsToBeMade(b, um);
             return true;
         },
         GraphicChangeConnections, "AllowConnectionsToBeMade"},
        {K::LabelPosition, ValueType::Real,
         [](const Graphic& g) { return fnd::Value(g.labelConnection()->position()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             double d;
             // When the conversion fails, the && keeps the unset d from being passed on. Otherwise
             // the answer is that of setLabelPart, so a non-finite number is reported as refused.
             return realFrom(v, d) && setLabelPart(g, LabelPart::Position, d, um);
         },
         GraphicChangeConnections, "LabelConnection", hasLabelConnection},
        {K::LabelOffset, ValueType::Real, [](const Graphic& g) { return fnd::Value(g.labelConnection()->offset()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             double d;
             return realFrom(v, d) && setLabelPart(g, LabelPart::Offset, d, um);
         },
         GraphicChangeConnections, "LabelConnection", hasLabelConnection},
        {K::LabelRotationType, ValueType::Integer,
         [](const Graphic& g) { return fnd::Value(g.labelConnection()->rotationType()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             int i;
             // The integer travels as a double so that all three label keys share one function. A
             // 32-bit integer fits a double exactly, so the test for a fraction never refuses it.
             return intFrom(v, i) && setLabelPart(g, LabelPart::RotationType, i, um);
         },
         GraphicChangeConnections, "LabelConnection", hasLabelConnection},
    };
}

// Graphics that draw a stroke of their own (not groups).
std::vector<Desc> strokeDescriptors() {
    // Most of these setters derive a changed style from the present stroke and set that as a
    // whole, so a write of the width carries the color and pattern along. A new stroke key should
    // start from strokeOf(g) too, or it would reset the others.
    return {
        {K::StrokeColor, ValueType::Dictionary, [](const Graphic& g) { return colorPropertyList(strokeOf(g)->color()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             draw::Color c;
             if (!colorFrom(v, c)) return false;
             g.setStrokeStyle(strokeOf(g)->styleWithColor(c), um);
             return true;
         },
         GraphicChangeStyle, "Style"},
        {K::StrokeWidth, ValueType::Real, [](const Graphic& g) { return fnd::Value(strokeOf(g)->lineWidth()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             double d;
             // Zero is an accepted width; only negative ones are refused.
             if (!realFrom(v, d) || d < 0) return false;
             g.setStrokeStyle(strokeOf(g)->styleWithLineWidth(d), um);
             return true;
         },
         GraphicChangeStyle, "Style"},
        {K::StrokePattern, ValueType::Integer, [](const Graphic& g) { return fnd::Value(strokeOf(g)->linePattern()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             int i;
             // The upper bound is exclusive, as it is a count: with 10 patterns the valid numbers
             // would be 0 to 9.
             if (!intFrom(v, i) || i < 0 || i >= StrokeStyleElement::numberOfLinePatterns()) return false;
             g.setStrokeStyle(strokeOf(g)->styleWithLinePattern(i), um);
             return true;
         },
         GraphicChangeStyle, "Style"},
        {K::DrawsStroke, ValueType::Boolean, [](const Graphic& g) { return fnd::Value(strokeOf(g)->draws()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             bool b;
             if (!boolFrom(v, b)) return false;
             g.setStrokeStyleDraws(b, um);
             return true;
         },
         GraphicChangeStyle, "Style"},
        {K::LineJoin, ValueType::Integer, [](const Graphic& g) { return fnd::Value(static_cast<int>(strokeOf(g)->lineJoin())); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             int i;
             // The range is checked on the integer, before the cast, so that no number outside 0
             // to 2 is turned into a join style. The cap below does the same.
             if (!intFrom(v, i) || i < 0 || i > 2) return false;
             g.setStrokeStyle(strokeOf(g)->styleWithLineJoin(static_cast<draw::LineJoinStyle>(i)), um);
             return true;
         },
         GraphicChangeStyle, "Style"},
        {K::LineCap, ValueType::Integer, [](const Graphic& g) { return fnd::Value(static_cast<int>(strokeOf(g)->lineCap())); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             int i;
             if (!intFrom(v, i) || i < 0 || i > 2) return false;
             g.setStrokeStyle(strokeOf(g)->styleWithLineCap(static_cast<draw::LineCapStyle>(i)), um);
             return true;
         },
         GraphicChangeStyle, "Style"},
        {K::CornerRadius, ValueType::Real, [](const Graphic& g) { return fnd::Value(strokeOf(g)->cornerRadius()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             double d;
             if (!realFrom(v, d) || d < 0) return false;
             g.setStrokeStyle(strokeOf(g)->styleWithCornerRadius(d), um);
             // A line rounds its bends: its path is built again.
             if (g.isLineGraphic()) g.resetPath();
             return true;
         },
         GraphicChangeStyle, "Style"},
    };
}

// Solid graphics: fill, shadow, text.
std::vector<Desc> solidDescriptors() {
    return {
        {K::FillColor, ValueType::Dictionary, [](const Graphic& g) { return colorPropertyList(fillOf(g)->color()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             draw::Color c;
             if (!colorFrom(v, c)) return false;
             g.setFillStyle(fillOf(g)->styleWithColor(c), um);
             return true;
         },
         GraphicChangeStyle, "Style"},
        {K::DrawsFill, ValueType::Boolean, [](const Graphic& g) { return fnd::Value(g.fillStyle() && g.fillStyle()->draws()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             // The getter answers false for a graphic with no fill style at all, so "no style" and
             // "a style that does not draw" read the same. The shadow key further down works
             // alike.
             bool b;
             if (!boolFrom(v, b)) return false;
             g.setFillStyleDraws(b, um);
             return true;
         },
         GraphicChangeStyle, "Style"},
        {K::FillType, ValueType::Integer, [](const Graphic& g) { return fnd::Value(fillOf(g)->fillType()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             int i;
             // Both ends are named constants and both are included, so a fill type added after
             // Marker stays refused until this bound is moved.
             if (!intFrom(v, i) || i < FillStyleElement::Solid || i > FillStyleElement::Marker) return false;
             g.setFillStyle(fillOf(g)->styleWithFillType(i), um);
             return true;
         },
         GraphicChangeStyle, "Style"},
        {K::GradientColor, ValueType::Dictionary,
         [](const Graphic& g) { return colorPropertyList(fillOf(g)->gradientColor()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             draw::Color c;
             if (!colorFrom(v, c)) return false;
             g.setFillStyle(fillOf(g)->styleWithGradientColor(c), um);
             return true;
         },
         GraphicChangeStyle, "Style"},
        {K::GradientAngle, ValueType::Real, [](const Graphic& g) { return fnd::Value(fillOf(g)->gradientAngle()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             double d;
             if (!realFrom(v, d)) return false;
             g.setFillStyle(fillOf(g)->styleWithGradientAngle(d), um);
             return true;
         },
         GraphicChangeStyle, "Style"},
        {K::DrawsShadow, ValueType::Boolean,
         [](const Graphic& g) { return fnd::Value(g.shadowStyle() && g.shadowStyle()->draws()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             bool b;
             if (!boolFrom(v, b)) return false;
             g.setShadowStyleDraws(b, um);
             return true;
         },
         GraphicChangeStyle, "Style"},
        {K::ShadowColor, ValueType::Dictionary, [](const Graphic& g) { return colorPropertyList(shadowOf(g)->color()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             draw::Color c;
             if (!colorFrom(v, c)) return false;
             g.setShadowStyle(shadowOf(g)->styleWithColor(c), um);
             return true;
         },
         GraphicChangeStyle, "Style"},
        {K::ShadowOffset, ValueType::String, [](const Graphic& g) { return pointValue(shadowOf(g)->shadowVector()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             draw::Point p;
             if (!pointFrom(v, p)) return false;
             g.setShadowStyle(shadowOf(g)->styleWithShadowVector(p), um);
             return true;
         },
         GraphicChangeStyle, "Style"},
        {K::ShadowRadius, ValueType::Real, [](const Graphic& g) { return fnd::Value(shadowOf(g)->fuzziness()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             double d;
             if (!realFrom(v, d) || d < 0) return false;
             g.setShadowStyle(shadowOf(g)->styleWithFuzziness(d), um);
             return true;
         },
         GraphicChangeStyle, "Style"},
        {K::Text, ValueType::String, [](const Graphic& g) { return fnd::Value(g.textArea()->string()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             if (!v.isString()) return false;
             // Safe to call without a null check only because of the hasText test at the end of
             // this entry. Without it, a graphic with no text area would crash here.
             g.textArea()->setTextContents(v.stringValue(), um);
             return true;
         },
         GraphicChangeText, "Text", hasText},
        {K::FontName, ValueType::String, [](const Graphic& g) { return fnd::Value(fontOf(g).fontName()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             if (!v.isString() || v.stringValue().empty()) return false;
             // The name changes and the size stays: text at 14 points is given the new font at 14
             // points. A name that yields no font is refused before setFont, so neither the text
             // nor the style changes.
             auto font = draw::Font::withName(v.stringValue(), fontOf(g).pointSize());
             if (!font) return false;
             setFont(g, *font, um);
             return true;
         },
         GraphicChangeText, "Text", hasText},
        {K::FontSize, ValueType::Real, [](const Graphic& g) { return fnd::Value(fontOf(g).pointSize()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             double d;
             // Zero is refused as well, unlike for widths and radii.
             if (!realFrom(v, d) || d <= 0) return false;
             setFont(g, fontOf(g).withSize(d), um);
             return true;
         },
         GraphicChangeText, "Text", hasText},
        {K::TextColor, ValueType::Dictionary,
         [](const Graphic& g) {
             // Follows the same order as fontOf: the color of the text that is there comes first,
             // then the color in the font style.
             if (hasNonEmptyText(g))
                 if (auto a = typing(g); a.foregroundColor) return colorPropertyList(*a.foregroundColor);
             return colorPropertyList(fontStyleOf(g)->textColor());
         },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             draw::Color c;
             if (!colorFrom(v, c)) return false;
             // The style is changed even when there is no text yet, so that text typed later gets
             // this color. Text that is already there carries its own color attribute and has to
             // be set as well, or the getter would go on answering the old one.
             solid(g).setFontStyle(fontStyleOf(g)->styleWithTextColor(c), um);
             if (hasNonEmptyText(g)) g.textArea()->setTextColor(c, um);
             return true;
         },
         GraphicChangeText, "Text", hasText},
        {K::TextAlignment, ValueType::Integer,
         [](const Graphic& g) {
             // Text without a paragraph style reads as Natural. The entry applies only to
             // non-empty text, so a shape with an empty text area has no alignment to read or
             // write, though its font keys still apply.
             auto a = typing(g);
             return fnd::Value(static_cast<int>(a.paragraphStyle ? a.paragraphStyle->alignment : draw::TextAlignment::Natural));
         },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             int i;
             // The accepted range ends at Natural, so this relies on no usable alignment being
             // numbered above it.
             if (!intFrom(v, i) || i < 0 || i > static_cast<int>(draw::TextAlignment::Natural)) return false;
             g.textArea()->setHorizontalAlignment(static_cast<draw::TextAlignment>(i), um);
             return true;
         },
         GraphicChangeText, "Text", hasNonEmptyText},
        {K::TextPlacement, ValueType::Integer,
         [](const Graphic& g) {
             // A missing position style reads as the default one, so this key has a value for
             // solid graphics with no text as well, and it needs no applies test.
             auto s = solid(g).textPositionStyle();
             return fnd::Value((s ? s : TextPositionStyle::defaultTextPosition())->textPlacement());
         },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             int i;
             if (!intFrom(v, i) || i < TextPositionStyle::PlacementTop || i > TextPositionStyle::PlacementBottom)
                 return false;
             solid(g).setTextPlacement(i, um);
             return true;
         },
         GraphicChangeStyle, "Style"},
    };
}

// Most values are read from the stroke style, but the writes go through the line's own setters
// rather than through a derived stroke as in strokeDescriptors. The casts in line() make these
// entries fit only for LineGraphic and classes that inherit its table.
std::vector<Desc> lineDescriptors() {
    return {
        {K::LineType, ValueType::Integer, [](const Graphic& g) { return fnd::Value(strokeOf(g)->lineType()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             int i;
             // The line types form an unbroken range from StraightLine to BezierLine, both
             // included.
             if (!intFrom(v, i) || i < StrokeStyleElement::StraightLine || i > StrokeStyleElement::BezierLine) return false;
             line(g).setLineType(i, um);
             return true;
         },
         GraphicChangeStyle, "Style"},
        {K::HeadArrow, ValueType::String, [](const Graphic& g) { return lineEndName(strokeOf(g)->headArrow()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             std::shared_ptr<const LineEnd> e;
             // On success e may still be null, which stands for no arrow and is passed on as such.
             if (!lineEndFrom(v, e)) return false;
             line(g).setHeadArrow(std::move(e), um);
             return true;
         },
         GraphicChangeStyle, "Style"},
        {K::TailArrow, ValueType::String, [](const Graphic& g) { return lineEndName(strokeOf(g)->tailArrow()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             std::shared_ptr<const LineEnd> e;
             if (!lineEndFrom(v, e)) return false;
             line(g).setTailArrow(std::move(e), um);
             return true;
         },
         GraphicChangeStyle, "Style"},
        {K::HeadScale, ValueType::Real, [](const Graphic& g) { return fnd::Value(strokeOf(g)->headScale()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             double d;
             // A scale of zero is refused, so an arrow is taken away with an empty name in the
             // arrow key and not by shrinking it to nothing.
             if (!realFrom(v, d) || d <= 0) return false;
             line(g).setHeadScale(d, um);
             return true;
         },
         GraphicChangeStyle, "Style"},
        {K::TailScale, ValueType::Real, [](const Graphic& g) { return fnd::Value(strokeOf(g)->tailScale()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             double d;
             if (!realFrom(v, d) || d <= 0) return false;
             line(g).setTailScale(d, um);
             return true;
         },
         GraphicChangeStyle, "Style"},
        {K::HopType, ValueType::Integer, [](const Graphic& g) { return fnd::Value(strokeOf(g)->hopType()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             int i;
             // Asks the style class instead of comparing with bounds, so the valid types are kept
             // in one place.
             if (!intFrom(v, i) || !StrokeStyleElement::isValidHopType(i)) return false;
             line(g).setHopType(i, um);
             return true;
         },
         GraphicChangeStyle, "Style"},
        {K::LabelsClipDrawing, ValueType::Boolean, [](const Graphic& g) { return fnd::Value(line(g).labelsClipDrawing()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             bool b;
             if (!boolFrom(v, b)) return false;
             line(g).setLabelsClipDrawing(b, um);
             return true;
         },
         GraphicChangeStyle, "LabelsClipDrawing"},
        {K::AllowsShapesToBecomeLabels, ValueType::Boolean,
         [](const Graphic& g) { return fnd::Value(line(g).allowShapesToBecomeLabels()); },
         [](Graphic& g, const fnd::Value& v, fnd::UndoManager* um) {
             bool b;
             if (!boolFrom(v, b)) return false;
             line(g).setAllowShapesToBecomeLabels(b, um);
             return true;
         },
         GraphicChangeConnections, "AllowLabels"},
    };
}

// The elements of an initializer list are const, so the descriptors are copied and not moved. The
// order of the parts is kept and counts in add: if two parts hold the same key, the later one
// wins.
std::vector<Desc> concat(std::initializer_list<std::vector<Desc>> parts) {
    std::vector<Desc> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Together with equal_to<>, the is_transparent mark lets the maps be searched with a string_view
// without building a std::string each time. Both are needed for that. Strings and views hash alike
// because each is hashed as a view.
struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

}  // namespace

// ---- registry ------------------------------------------------------------------------------------

struct ZDPropertyRegistry {
    // The index gives each key's position in the table's descriptors. The two are built together
    // in add and must stay in step: a descriptor moved or erased without rebuilding the index
    // would make descriptorFor return the wrong one.
    struct Entry {
        ZDGraphicPropertyTable table;
        std::unordered_map<std::string, std::size_t, StringHash, std::equal_to<>> index;
    };
    // Each entry is held by pointer, so it stays where it is when the map grows, and the cache
    // below can point at it. Registering a name again replaces its entry, so a table reference
    // taken earlier lasts only until then.
    std::unordered_map<std::string, std::unique_ptr<Entry>, StringHash, std::equal_to<>> classes;
    // Graphic classes by the address of their class name (className()
    // answers one literal per class): the per-graphic lookup of a write
    // over many graphics stays a pointer hash.
    std::unordered_map<const char*, const Entry*> byNamePointer;

    // The built-in classes are registered once, on the first use of any kind. A call to
    // registerClass therefore finds them already in place and can name them as parents.
    static ZDPropertyRegistry& shared() {
        static ZDPropertyRegistry r = [] {
            ZDPropertyRegistry reg;
            auto stroke = strokeDescriptors();
            // The order of these calls counts. Each add copies the parent's table as it stands at
            // that moment: SolidGraphic needs Graphic, and ShapedGraphic needs SolidGraphic. A
            // child registered before its parent would hold its own keys only.
            reg.add("Graphic", "", concat({graphicDescriptors(), stroke, strokeKindDescriptors()}));
            reg.add("SolidGraphic", "Graphic",
                    concat({solidDescriptors(), fillAndShadowStyleDescriptors(), textPlacementDescriptors(), imageFillDescriptors()}));
            reg.add("ShapedGraphic", "SolidGraphic", shapeDescriptors());
            // An empty list still makes an entry of its own, with the same keys as the parent. The
            // class is then found by its name and does not need the fallback in entryFor.
            reg.add("ConnectedGraphic", "ShapedGraphic", {});
            reg.add("LineGraphic", "Graphic", lineDescriptors());
            // Groups answer their own geometry and content; style, text
            // and rotation keys go to their members.
            // A group has no rotation of its own either (its members do).
            auto forGroups = graphicDescriptors();
            // Leaving a key out is what sends it to the members: descriptorFor finds nothing for
            // the group, so reads and writes go on to its graphics. If Rotation stayed in, the
            // group would answer for itself and the members would not be asked.
            forGroups.erase(std::remove_if(forGroups.begin(), forGroups.end(),
                                           [](const Desc& d) { return std::string_view(d.key) == K::Rotation; }),
                            forGroups.end());
            auto groupOwn = groupStructureDescriptors();
            forGroups.insert(forGroups.end(), groupOwn.begin(), groupOwn.end());
            reg.add("Group", "", std::move(forGroups));
            reg.add("Subgraph", "Group", subgraphDescriptors());
            reg.add("TableGroup", "Group", {});
            return reg;
        }();
        return r;
    }

    // Builds the table from the parent's descriptors and then lays the class's own over them. If
    // the parent has A, B, C and the class brings B and D, the result is A, the new B, C, D, with
    // D at index 3.
    void add(const std::string& name, const std::string& parent, std::vector<Desc> own) {
        auto e = std::make_unique<Entry>();
        e->table.className_ = name;
        // An unknown parent is no error: the table then holds only the class's own descriptors.
        if (auto it = classes.find(parent); it != classes.end()) e->table.descriptors_ = it->second->table.descriptors_;
        for (auto& d : own) {
            // Keys are compared as text, not as pointers, so equal keys from different places
            // match. The search also covers what this loop has already added, so a key given twice
            // in one list ends up once, with the later descriptor.
            auto same = std::find_if(e->table.descriptors_.begin(), e->table.descriptors_.end(),
                                     [&](const Desc& x) { return std::string_view(x.key) == d.key; });
            if (same != e->table.descriptors_.end())
                *same = d;
            else
                e->table.descriptors_.push_back(d);
        }
        // Done last, when no more descriptors are added or replaced.
        for (std::size_t i = 0; i < e->table.descriptors_.size(); ++i) e->index[e->table.descriptors_[i].key] = i;
        classes[name] = std::move(e);
        // A cached pointer may lead to the entry just replaced, or to a base class for a class
        // that has only now got a table of its own. Dropping the whole cache makes entryFor look
        // each class up again.
        byNamePointer.clear();
    }

    // Tries the cache, then the class name, then the nearest base, so it never returns null. The
    // result is stored in the cache, which is why even a read may change the registry.
    const Entry* entryFor(const Graphic& g) {
        const char* name = g.className();
        // The key is the address of the name, not its text. This works only while className()
        // returns a lasting pointer; a name built in a temporary buffer could later share its
        // address with another class's name.
        if (auto it = byNamePointer.find(name); it != byNamePointer.end()) return it->second;
        const Entry* e = nullptr;
        if (auto it = classes.find(std::string_view(name)); it != classes.end()) {
            e = it->second.get();
        } else {
            // A class without a table of its own: its nearest built-in base.
            const char* base = g.isGroup()           ? "Group"
                               : g.isLineGraphic()   ? "LineGraphic"
                               : g.isShapedGraphic() ? "ShapedGraphic"
                               : g.isSolidGraphic()  ? "SolidGraphic"
                                                     : "Graphic";
            // The result is used without a check, because all five base names are registered in
            // shared() and entries are never erased. The more specific kinds are asked first
            // above, so a shaped graphic gets the shape keys and not just those of SolidGraphic.
            e = classes.find(std::string_view(base))->second.get();
        }
        // A fallback is cached too, under the class's own name, so the base is worked out once per
        // class until the next add.
        byNamePointer[name] = e;
        return e;
    }
};

// Gives null for an unknown key. It does not run the applies test, so a descriptor found here may
// still not suit a given graphic; a caller who uses its getter directly has to test that first.
const ZDGraphicPropertyDescriptor* ZDGraphicPropertyTable::descriptorForKey(std::string_view key) const {
    for (const auto& d : descriptors_)
        if (key == d.key) return &d;
    return nullptr;
}

// Gives a table for any graphic, since entryFor falls back to a base class.
const ZDGraphicPropertyTable& ZDGraphicPropertyTable::tableForGraphic(const Graphic& graphic) {
    return ZDPropertyRegistry::shared().entryFor(graphic)->table;
}

// Has no such fallback: a name that is not registered gives null, even if graphics of that class
// get a base table through tableForGraphic.
const ZDGraphicPropertyTable* ZDGraphicPropertyTable::tableForClassName(std::string_view className) {
    auto& r = ZDPropertyRegistry::shared();
    auto it = r.classes.find(className);
    return it == r.classes.end() ? nullptr : &it->second->table;
}

// Registering a name again replaces its table. Classes registered earlier as its children keep the
// copy they took and do not see the change, so they have to be registered again as well.
void ZDGraphicPropertyTable::registerClass(const std::string& className, const std::string& parentClassName,
                                           std::vector<ZDGraphicPropertyDescriptor> own) {
    ZDPropertyRegistry::shared().add(className, parentClassName, std::move(own));
}

// ---- reading and writing ---------------------------------------------------------------------------

namespace {

// Null means either that the class has no such key or that the key does not apply to this graphic
// now. Callers treat both alike, and for a group both lead on to its members.
const Desc* descriptorFor(const Graphic& g, std::string_view key) {
    const auto* e = ZDPropertyRegistry::shared().entryFor(g);
    auto it = e->index.find(key);
    if (it == e->index.end()) return nullptr;
    const Desc* d = &e->table.descriptors()[it->second];
    // The condition reads as (no test, or test passed), then the descriptor, else null; the ||
    // binds before the ?:.
    return !d->applies || d->applies(g) ? d : nullptr;
}

// The first applicable value stays the first one, mixed or not.
void combine(ZDPropertyValue& into, const ZDPropertyValue& v) {
    // Values that do not apply are skipped, so a line without text does not make the font of the
    // other graphics mixed. Once mixed, the result is final.
    if (!v.isApplicable() || into.isMixed()) return;
    if (!into.isApplicable()) {
        into = v;
    } else if (v.isMixed() || into.value != v.value) {
        // Only the state and the value are changed, and the member first is left alone. Line
        // widths of 2 and then 3 give a mixed state with an empty value, while first still says 2.
        into.state = ZDPropertyValue::State::Mixed;
        into.value = fnd::Value();
    }
}

// Here v is copied into value and then moved into first, so both hold the same. The move has to
// come second.
ZDPropertyValue valueOf(fnd::Value v) {
    ZDPropertyValue out{ZDPropertyValue::State::Value, v, {}};
    out.first = std::move(v);
    return out;
}

// Without the bracket that names the key in the notices.
bool setValueUnbracketed(Graphic& g, const fnd::Value& value, std::string_view key, fnd::UndoManager* um) {
    // A group's own descriptor ends the matter, even if it refuses the value: the members are
    // tried only when the group has no applicable descriptor.
    if (const Desc* d = descriptorFor(g, key)) return d->set(g, value, um);
    if (!g.isGroup()) return false;
    bool any = false;
    // The call stands before "|| any" on purpose. Turned round, the short circuit would stop
    // writing after the first member that accepts the value, and the rest would keep the old one.
    for (const auto& m : static_cast<Group&>(g).graphics()) any = setValueUnbracketed(*m, value, key, um) || any;
    return any;
}

// A graphic that is in no model has no portfolio. WriteBracket::add ignores the null, so such a
// graphic can be written without notices being bracketed.
ZDPortfolio* portfolioOf(const Graphic& g) {
    ZDModel* m = g.model();
    return m ? m->portfolio() : nullptr;
}

// Opens, for each portfolio met, the key's bracket and (unless one is open)
// an accumulation bracket, and closes them in reverse.
class WriteBracket {
public:
    // Only a view of the key is kept, so the key's characters have to outlive the bracket. Here it
    // is a local in the function that was given the key.
    explicit WriteBracket(std::string_view key) : key_(key) {}
    void add(ZDPortfolio* p) {
        // A portfolio already in the list is passed over, so its bracket is opened and closed
        // exactly once, however many of its graphics are written.
        if (!p || std::find_if(open_.begin(), open_.end(), [p](const auto& o) { return o.first == p; }) != open_.end())
            return;
        // Remembers whether this bracket turned accumulation on. If an outer caller had already
        // done so, the destructor leaves it on for that caller to end.
        bool accumulate = !p->isAccumulatingGraphicChanges();
        if (accumulate) p->setIsAccumulatingGraphicChanges(true);
        p->beginPropertyChange(key_);
        open_.emplace_back(p, accumulate);
    }
    // Undoes the steps of add in reverse: the key's bracket closes while changes are still being
    // accumulated, and accumulation ends after it. As a destructor it runs on every way out, so no
    // portfolio is left with an open bracket.
    ~WriteBracket() {
        for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
            it->first->endPropertyChange();
            if (it->second) it->first->setIsAccumulatingGraphicChanges(false);
        }
    }

private:
    std::string_view key_;
    std::vector<std::pair<ZDPortfolio*, bool>> open_;
};

}  // namespace

namespace ZDPropertyValues {
// The zdprops:: prefix is needed in these wrappers: inside this namespace the plain name means the
// wrapper itself, which would then call itself without end.
bool realFrom(const fnd::Value& v, double& out) { return zdprops::realFrom(v, out); }
bool intFrom(const fnd::Value& v, int& out) { return zdprops::intFrom(v, out); }
bool boolFrom(const fnd::Value& v, bool& out) { return zdprops::boolFrom(v, out); }
bool colorFrom(const fnd::Value& v, draw::Color& out) { return zdprops::colorFrom(v, out); }
bool pointFrom(const fnd::Value& v, draw::Point& out) { return zdprops::pointFrom(v, out); }
bool sizeFrom(const fnd::Value& v, draw::Size& out) { return zdprops::sizeFrom(v, out); }
bool rectFrom(const fnd::Value& v, draw::Rect& out) { return zdprops::rectFrom(v, out); }
fnd::Value colorValue(const draw::Color& c) { return colorPropertyList(c); }
fnd::Value pointValue(draw::Point p) { return zdprops::pointValue(p); }
fnd::Value sizeValue(draw::Size s) { return zdprops::sizeValue(s); }
}  // namespace ZDPropertyValues

// The graphic's own descriptor comes first. Only a group without one is read through its members,
// whose values are merged, nested groups included. An empty group gives the same result as an
// unknown key.
ZDPropertyValue valueForKey(const Graphic& graphic, std::string_view key) {
    if (const Desc* d = descriptorFor(graphic, key)) return valueOf(d->get(graphic));
    ZDPropertyValue out;
    if (graphic.isGroup())
        for (const auto& m : static_cast<const Group&>(graphic).graphics()) combine(out, valueForKey(*m, key));
    return out;
}

bool setValueForKey(Graphic& graphic, const fnd::Value& value, std::string_view key, fnd::UndoManager* undoManager) {
    // A group's members change one by one: one notice for them all.
    WriteBracket bracket(key);
    bracket.add(portfolioOf(graphic));
    // True means that the graphic, or at least one member of a group, accepted the value. No undo
    // group is opened here, so a write to a group registers the members' steps one by one unless
    // the caller groups them.
    return setValueUnbracketed(graphic, value, key, undoManager);
}

ZDPropertyValue valueForKey(const std::vector<std::shared_ptr<Graphic>>& graphics, std::string_view key) {
    ZDPropertyValue out;
    for (const auto& g : graphics) {
        combine(out, valueForKey(*g, key));
        // A mixed result cannot change any more, so the remaining graphics need not be read.
        if (out.isMixed()) break;
    }
    return out;
}

std::size_t setValueForKey(const std::vector<std::shared_ptr<Graphic>>& graphics, const fnd::Value& value,
                           std::string_view key, fnd::UndoManager* undoManager, std::string_view actionName) {
    // Leaves before anything is opened, so an empty list makes neither notices nor an empty undo
    // group.
    if (graphics.empty()) return 0;
    WriteBracket bracket(key);
    // Neighbours in the list tend to share a portfolio, and comparing with the last one saves the
    // search in add. It is only a shortcut: add itself drops null and repeated portfolios.
    ZDPortfolio* last = nullptr;
    for (const auto& g : graphics)
        if (ZDPortfolio* p = portfolioOf(*g); p != last) {
            bracket.add(p);
            last = p;
        }
    // All portfolios are bracketed before the first write, and the brackets close after the undo
    // group has ended, when the function returns.
    if (undoManager) undoManager->beginUndoGrouping();
    std::size_t count = 0;
    for (const auto& g : graphics)
        if (setValueUnbracketed(*g, value, key, undoManager)) ++count;
    if (undoManager) {
        // The name is set while the group is still open, and only if some graphic accepted the
        // value, so a refused write does not put its name on an undo step.
        if (count && !actionName.empty()) undoManager->setActionName(actionName);
        undoManager->endUndoGrouping();
    }
    return count;
}

ZDPropertyValue valueForKey(const ZDSelection& selection, std::string_view key) {
    return valueForKey(selection.selectedGraphics(), key);
}

std::size_t setValueForKey(const ZDSelection& selection, const fnd::Value& value, std::string_view key,
                           fnd::UndoManager* undoManager, std::string_view actionName) {
    // A copy: a write may change the selection's list.
    auto graphics = selection.selectedGraphics();
    return setValueForKey(graphics, value, key, undoManager, actionName);
}

// ---- layers and portfolio -------------------------------------------------------------------------

const std::vector<ZDPropertyDescriptor<ZDLayer>>& layerPropertyDescriptors() {
    using L = ZDPropertyDescriptor<ZDLayer>;
    // Built on the first call and shared from then on. The change kind is 0, as the GraphicChange
    // flags used further up describe changes of graphics. These entries have no applies test, and
    // valueForKey for layers does not look for one.
    static const std::vector<L> table = {
        {K::Name, ValueType::String, [](const ZDLayer& l) { return fnd::Value(l.name()); },
         [](ZDLayer& l, const fnd::Value& v, fnd::UndoManager* um) {
             if (!v.isString()) return false;
             l.setName(v.stringValue(), um);
             return true;
         },
         0, ZDLayer::NameKey},
        {K::Visible, ValueType::Boolean, [](const ZDLayer& l) { return fnd::Value(l.isVisible()); },
         [](ZDLayer& l, const fnd::Value& v, fnd::UndoManager* um) {
             bool b;
             if (!boolFrom(v, b)) return false;
             l.setIsVisible(b, um);
             return true;
         },
         0, ZDLayer::VisibleKey},
        {K::Printable, ValueType::Boolean, [](const ZDLayer& l) { return fnd::Value(l.isPrintable()); },
         [](ZDLayer& l, const fnd::Value& v, fnd::UndoManager* um) {
             bool b;
             if (!boolFrom(v, b)) return false;
             l.setIsPrintable(b, um);
             return true;
         },
         0, ZDLayer::PrintableKey},
        {K::Locked, ValueType::Boolean, [](const ZDLayer& l) { return fnd::Value(l.isLocked()); },
         [](ZDLayer& l, const fnd::Value& v, fnd::UndoManager* um) {
             bool b;
             if (!boolFrom(v, b)) return false;
             l.setIsLocked(b, um);
             return true;
         },
         0, ZDLayer::LockedKey},
    };
    return table;
}

const std::vector<ZDPropertyDescriptor<ZDModel>>& modelPropertyDescriptors() {
    using M = ZDPropertyDescriptor<ZDModel>;
    static const std::vector<M> table = {
        {K::Title, ValueType::String, [](const ZDModel& m) { return fnd::Value(m.sheetTitle()); },
         [](ZDModel& m, const fnd::Value& v, fnd::UndoManager* um) {
             // An empty title is refused, so a sheet cannot lose its title through this key.
             if (!v.isString() || v.stringValue().empty()) return false;
             m.setSheetTitle(v.stringValue(), um);
             return true;
         },
         0, SheetTitleKey},
        {K::BackgroundColor, ValueType::Dictionary,
         [](const ZDModel& m) { return m.backgroundColor() ? colorPropertyList(*m.backgroundColor()) : fnd::Value(); },
         [](ZDModel& m, const fnd::Value& v, fnd::UndoManager* um) {
             // Null takes the background color away, and the getter answers null for a model
             // without one, so reading and writing back also works for "none".
             if (v.isNull()) {
                 m.setBackgroundColor(std::nullopt, um);
                 return true;
             }
             draw::Color c;
             if (!colorFrom(v, c)) return false;
             m.setBackgroundColor(c, um);
             return true;
         },
         0, "BackgroundColor"},
        {K::CanvasSizingMode, ValueType::Integer, [](const ZDModel& m) { return fnd::Value(m.canvasSizingMode()); },
         [](ZDModel& m, const fnd::Value& v, fnd::UndoManager* um) {
             int i;
             if (!intFrom(v, i) || i < 0 || i > 2) return false;
             m.setCanvasSizingMode(i, um);
             return true;
         },
         0, "CanvasSizingMode"},
        {K::AutoLayout, ValueType::Integer, [](const ZDModel& m) { return fnd::Value(m.layoutInfo().autoLayout()); },
         [](ZDModel& m, const fnd::Value& v, fnd::UndoManager* um) {
             int i;
             if (!intFrom(v, i) || i < 0) return false;
             // The layout settings are set as a whole, so the present ones are copied, one field
             // is changed and the copy is handed back. Starting from a fresh LayoutInfo would
             // reset the other settings.
             LayoutInfo info = m.layoutInfo();
             info.setAutoLayout(i);
             m.setLayoutInfo(info, um);
             return true;
         },
         0, "LayoutInfo"},
        {K::UserData, ValueType::Dictionary, [](const ZDModel& m) { return m.userData(); },
         [](ZDModel& m, const fnd::Value& v, fnd::UndoManager* um) {
             if (!v.isNull() && !v.isDictionary()) return false;
             m.setUserData(v, um);
             return true;
         },
         0, "UserData"},
    };
    return table;
}

const std::vector<ZDPropertyDescriptor<ZDPortfolio>>& portfolioPropertyDescriptors() {
    using P = ZDPropertyDescriptor<ZDPortfolio>;
    // The three visibility keys name the same DisplaySettingsKey, so that name alone does not tell
    // which of them changed.
    static const std::vector<P> table = {
        {K::MagnetsVisible, ValueType::Boolean, [](const ZDPortfolio& p) { return fnd::Value(p.magnetsVisible()); },
         [](ZDPortfolio& p, const fnd::Value& v, fnd::UndoManager* um) {
             bool b;
             if (!boolFrom(v, b)) return false;
             p.setMagnetsVisible(b, um);
             return true;
         },
         0, ZDPortfolio::DisplaySettingsKey},
        {K::LinksVisible, ValueType::Boolean, [](const ZDPortfolio& p) { return fnd::Value(p.linksVisible()); },
         [](ZDPortfolio& p, const fnd::Value& v, fnd::UndoManager* um) {
             bool b;
             if (!boolFrom(v, b)) return false;
             p.setLinksVisible(b, um);
             return true;
         },
         0, ZDPortfolio::DisplaySettingsKey},
        {K::NotesVisible, ValueType::Boolean, [](const ZDPortfolio& p) { return fnd::Value(p.notesVisible()); },
         [](ZDPortfolio& p, const fnd::Value& v, fnd::UndoManager* um) {
             bool b;
             if (!boolFrom(v, b)) return false;
             p.setNotesVisible(b, um);
             return true;
         },
         0, ZDPortfolio::DisplaySettingsKey},
        {K::UserData, ValueType::Dictionary, [](const ZDPortfolio& p) { return p.userData(); },
         [](ZDPortfolio& p, const fnd::Value& v, fnd::UndoManager* um) {
             if (!v.isNull() && !v.isDictionary()) return false;
             p.setUserData(v, um);
             return true;
         },
         0, ZDPortfolio::UserDataKey},
    };
    return table;
}

namespace {
// One linear search serves the layer, model and portfolio tables. With four or five entries each,
// they need no index like the one for graphic classes.
template <class Object>
const ZDPropertyDescriptor<Object>* find(const std::vector<ZDPropertyDescriptor<Object>>& table, std::string_view key) {
    for (const auto& d : table)
        if (key == d.key) return &d;
    return nullptr;
}
}  // namespace

ZDPropertyValue valueForKey(const ZDLayer& layer, std::string_view key) {
    if (const auto* d = find(layerPropertyDescriptors(), key)) return valueOf(d->get(layer));
    return {};
}

bool setValueForKey(ZDLayer& layer, const fnd::Value& value, std::string_view key, fnd::UndoManager* undoManager) {
    const auto* d = find(layerPropertyDescriptors(), key);
    // An unknown key gives false without calling anything. Unlike writes to graphics, this opens
    // no bracket and no undo group: the layer's own setter is left to register the undo.
    return d && d->set(layer, value, undoManager);
}

ZDPropertyValue valueForKey(const ZDModel& model, std::string_view key) {
    if (const auto* d = find(modelPropertyDescriptors(), key)) return valueOf(d->get(model));
    return {};
}

bool setValueForKey(ZDModel& model, const fnd::Value& value, std::string_view key, fnd::UndoManager* undoManager) {
    const auto* d = find(modelPropertyDescriptors(), key);
    return d && d->set(model, value, undoManager);
}

ZDPropertyValue valueForKey(const ZDPortfolio& portfolio, std::string_view key) {
    if (const auto* d = find(portfolioPropertyDescriptors(), key)) return valueOf(d->get(portfolio));
    return {};
}

bool setValueForKey(ZDPortfolio& portfolio, const fnd::Value& value, std::string_view key,
                    fnd::UndoManager* undoManager) {
    const auto* d = find(portfolioPropertyDescriptors(), key);
    // As for layers and models, false covers both an unknown key and a refused value, so a caller
    // who must tell them apart has to look into the descriptor table.
    return d && d->set(portfolio, value, undoManager);
}
