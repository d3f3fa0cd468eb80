/*
 * Decides whether a script value fits a declared type, and converts points, sizes, colours and
 * enumerators between script values and the program's types. ProxyObject calls checkValue before a
 * setter or function body runs; it settles missing values and colours itself and leaves the other
 * kinds to fits. Both use the same converters that are open to member bodies, so a point, colour
 * or enumerator that passed the check can also be converted. Nothing here keeps state between
 * calls.
 */
#include "ZorvJS/ZJSTypes.h"

#include "ZorvJS/ZJSRuntime.h"

#include <cmath>

namespace zjs {

using kit::JSValue;

TypeInfo TypeInfo::enumeration(std::vector<Enumerator> enumerators) {
    TypeInfo t = of(Kind::Enumeration);
    t.enumerators = std::move(enumerators);
    return t;
}

TypeInfo TypeInfo::object(std::string className) {
    TypeInfo t = of(Kind::Object);
    t.className = std::move(className);
    return t;
}

TypeInfo TypeInfo::list(TypeInfo element) {
    TypeInfo t = of(Kind::List);
    t.element = std::make_shared<const TypeInfo>(std::move(element));
    return t;
}

TypeInfo TypeInfo::optionalOf(TypeInfo type) {
    type.optional = true;
    return type;
}

// Gives the wording used in error messages, recursing into list elements. An optional enumeration
// with the terms left and right reads "one of left, right or null".
std::string TypeInfo::name() const {
    std::string n;
    switch (kind) {
        case Kind::None: n = "nothing"; break;
        case Kind::Any: n = "any value"; break;
        case Kind::Boolean: n = "boolean"; break;
        case Kind::Number: n = "number"; break;
        case Kind::Integer: n = "integer"; break;
        case Kind::String: n = "text"; break;
        case Kind::Point: n = "point"; break;
        case Kind::Color: n = "colour"; break;
        case Kind::Record: n = "record"; break;
        case Kind::Enumeration: {
            n = "one of ";
            for (std::size_t i = 0; i < enumerators.size(); ++i) n += (i ? ", " : "") + enumerators[i].term;
            break;
        }
        case Kind::Object: n = className; break;
        case Kind::List: n = "list of " + (element ? element->name() : std::string("any value")); break;
    }
    return optional ? n + " or null" : n;
}

// Packs four bytes into a number, the first one highest: "abcd" becomes 0x61626364, or 1633837924.
// Any other length gives 0. Reading the bytes as unsigned keeps those above 127 from turning
// negative and spoiling the higher bits.
long fourCharCode(const std::string& code) {
    if (code.size() != 4) return 0;
    long v = 0;
    for (unsigned char c : code) v = (v << 8) | c;
    return v;
}

std::string valueKindName(const JSValue& value) {
    switch (value.type()) {
        case JSValue::Type::Undefined:
        case JSValue::Type::Null: return "missing value";
        case JSValue::Type::Boolean: return "boolean";
        case JSValue::Type::Number: return "number";
        case JSValue::Type::String: return "text";
        case JSValue::Type::Array: return "list";
        case JSValue::Type::Dictionary: return "record";
        case JSValue::Type::Object: {
            auto proxy = std::dynamic_pointer_cast<ProxyObject>(value.object());
            // A proxy is named by its declared class, not by the script name its className may
            // return.
            return proxy ? proxy->objectType() : value.object()->className();
        }
    }
    return "value";
}

namespace {

bool finiteNumber(const JSValue& v) { return v.isNumber() && std::isfinite(v.toNumber()); }

bool fits(const JSValue& value, const TypeInfo& type) {
    using K = TypeInfo::Kind;
    switch (type.kind) {
        case K::None: return false;
        case K::Any: return true;
        case K::Boolean: return value.isBoolean();
        case K::Number: return finiteNumber(value);
        // The finite test is needed because infinity equals its own floor and would pass as an
        // integer. 3.0 fits, 2.5 does not.
        case K::Integer: return finiteNumber(value) && value.toNumber() == std::floor(value.toNumber());
        case K::String: return value.isString();
        case K::Point: return pointFromValue(value).has_value();
        case K::Color: {
            std::string message;
            return colorFromValue(value, message).has_value();
        }
        case K::Record: return value.isDictionary();
        case K::Enumeration: return enumeratorFromValue(value, type.enumerators) != nullptr;
        case K::Object: {
            auto o = value.object();
            if (!o) return false;
            // An empty class name accepts any object. Otherwise the name scripts see may match
            // directly, or a proxy may match through its declared class and superclasses, so a
            // subclass is accepted where its superclass is asked for.
            if (type.className.empty() || o->className() == type.className) return true;
            auto proxy = std::dynamic_pointer_cast<ProxyObject>(o);
            return proxy && proxy->isKindOf(type.className);
        }
        case K::List: {
            if (!value.isArray()) return false;
            // A list with no element type takes any items, and an empty list fits every list type.
            // Nested lists are checked by recursion.
            if (!type.element) return true;
            for (const auto& e : value.array())
                if (!fits(e, *type.element)) return false;
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<ScriptError> checkValue(const JSValue& value, const TypeInfo& type, const std::string& name,
                                      const ErrorContext& context) {
    // Tested ahead of the missing-value rule, so undefined and null are accepted for this kind
    // even when it is not optional.
    if (type.kind == TypeInfo::Kind::Any) return std::nullopt;
    if (value.isUndefined() || value.isNull()) {
        if (type.optional) return std::nullopt;
        return ScriptError{MissingValueError, "No value provided for '" + name + "'", context};
    }
    // Handled apart from fits, which discards the converter's message; here the script gets to see
    // why the colour was refused.
    if (type.kind == TypeInfo::Kind::Color) {
        std::string message;
        if (!colorFromValue(value, message)) return ScriptError{WrongKindError, message, context};
        return std::nullopt;
    }
    if (fits(value, type)) return std::nullopt;
    // NaN and the infinities are numbers to the engine, yet no measure or
    // count can take them: say so rather than name a kind that seems to fit.
    const bool numeric = type.kind == TypeInfo::Kind::Number || type.kind == TypeInfo::Kind::Integer;
    if (numeric && value.isNumber() && !std::isfinite(value.toNumber())) {
        const double n = value.toNumber();
        const std::string shown = std::isnan(n) ? "NaN" : (n > 0 ? "Infinity" : "-Infinity");
        return ScriptError{WrongKindError,
                           "Attempted to set " + name + " to " + shown + ", which is not a valid number (must be " +
                               type.name() + ")",
                           context};
    }
    // The kind named is the value's own, so 2.5 given for an integer is reported as type number,
    // must be integer.
    return ScriptError{WrongKindError,
                       "Attempted to set " + name + " to a value of type " + valueKindName(value) + " (must be " +
                           type.name() + ")",
                       context};
}

// Accepts a list of exactly two finite numbers, or a record with x, y or both; anything else gives
// no point.
std::optional<draw::Point> pointFromValue(const JSValue& value) {
    if (value.isArray()) {
        const auto& a = value.array();
        if (a.size() != 2 || !finiteNumber(a[0]) || !finiteNumber(a[1])) return std::nullopt;
        return draw::Point{a[0].toNumber(), a[1].toNumber()};
    }
    if (value.isDictionary()) {
        const auto& d = value.dictionary();
        auto x = d.find("x"), y = d.find("y");
        // One coordinate may be left out and counts as 0, so a record with only x = 5 gives (5,
        // 0). A record with neither is refused rather than read as the origin.
        if (x == d.end() && y == d.end()) return std::nullopt;
        if ((x != d.end() && !finiteNumber(x->second)) || (y != d.end() && !finiteNumber(y->second)))
            return std::nullopt;
        return draw::Point{x != d.end() ? x->second.toNumber() : 0, y != d.end() ? y->second.toNumber() : 0};
    }
    return std::nullopt;
}

// Scripts receive points and sizes as lists of two numbers, the form pointFromValue reads back.
JSValue pointValue(draw::Point p) { return JSValue(JSValue::Array{p.x, p.y}); }
JSValue sizeValue(draw::Size s) { return JSValue(JSValue::Array{s.width, s.height}); }

// Writes message only on failure, so it has meaning only when no colour is returned.
std::optional<draw::Color> colorFromValue(const JSValue& value, std::string& message) {
    if (value.isArray()) {
        const auto& a = value.array();
        if (a.size() != 3 && a.size() != 4) {
            message = "Not correct number of color elements";
            return std::nullopt;
        }
        // The fourth entry is the alpha used when only three elements are given: fully opaque.
        double c[4] = {0, 0, 0, 1};
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!finiteNumber(a[i])) {
                message = "Can't convert into color";
                return std::nullopt;
            }
            double v = a[i].toNumber();
            if (i < 3) {
                // Components up to 1 are taken as they are, and larger ones are divided by 65535:
                // 65535 becomes 1 and 32768 about 0.5. The scale is chosen per component, so 1
                // means full intensity but 2 almost none. Alpha is never scaled.
                if (v > 1.0) v = v / 65535.0;
                else if (v < -1.0) v = (32767.0 - v) / 65535.0;
            }
            c[i] = v;
        }
        return draw::Color::calibratedRGB(c[0], c[1], c[2], c[3]);
    }
    if (value.isString()) {
        std::string name = value.toString();
        if (auto named = draw::Color::named(name)) return named;
        // Lets a script leave off the ending: if "red" is not found, "redColor" is tried.
        if (auto named = draw::Color::named(name + "Color")) return named;
    }
    message = "Can't convert into color";
    return std::nullopt;
}

// Gives four components with alpha last, the order colorFromValue expects; those between 0 and 1
// are read back unscaled.
JSValue colorValue(const draw::Color& color) {
    double r, g, b, a;
    color.getRGBA(r, g, b, a);
    return JSValue(JSValue::Array{r, g, b, a});
}

// Matches the term, the code as text, or the code as a number, so an enumerator coded "abcd" is
// also found by 1633837924. The first match in the list wins. The pointer returned leads into the
// caller's vector and must not outlive it; null means no match.
const Enumerator* enumeratorFromValue(const JSValue& value, const std::vector<Enumerator>& enumerators) {
    for (const auto& e : enumerators) {
        if (value.isString() && (value.toString() == e.term || value.toString() == e.code)) return &e;
        if (value.isNumber() && value.toNumber() == static_cast<double>(fourCharCode(e.code))) return &e;
    }
    return nullptr;
}

}  // namespace zjs
