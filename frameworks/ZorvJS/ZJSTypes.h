#pragma once
// zjs::TypeInfo: the kind of value a property or argument takes, the check of
// a script value against it, and the coercions the scripting bridge shares.
//
//   point, size   [x, y] (exactly two numbers) or {x, y} (a missing one is 0)
//   colour        [r, g, b] or [r, g, b, a]: a component above 1 counts in
//                 65535ths, one below -1 as (32767 - c) / 65535; the alpha is
//                 taken as it is; or a colour name
//   enumeration   its term ("round"), its four-character code ("ZDro") or the
//                 code's number
//   record        a plain object

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZorvJS/ZJSError.h"
#include "draw/Color.h"
#include "draw/Geometry.h"
#include "kit/JavaScript.h"

namespace zjs {

struct Enumerator {
    std::string term;
    std::string code;  // four characters
    long value = 0;    // the model's value
};

struct TypeInfo {
    enum class Kind { None, Any, Boolean, Number, Integer, String, Point, Color, Record, Enumeration, Object, List };
    Kind kind = Kind::Any;
    bool optional = false;
    std::string className;                 // Object: the script class required
    std::vector<Enumerator> enumerators;   // Enumeration
    std::shared_ptr<const TypeInfo> element;  // List

    // The type's name in messages and documentation ("point", "list of Graphic").
    std::string name() const;

    static TypeInfo none() { return of(Kind::None); }
    static TypeInfo any() { return of(Kind::Any); }
    static TypeInfo boolean() { return of(Kind::Boolean); }
    static TypeInfo number() { return of(Kind::Number); }
    static TypeInfo integer() { return of(Kind::Integer); }
    static TypeInfo string() { return of(Kind::String); }
    static TypeInfo point() { return of(Kind::Point); }
    static TypeInfo color() { return of(Kind::Color); }
    static TypeInfo record() { return of(Kind::Record); }
    static TypeInfo of(Kind kind) {
        TypeInfo t;
        t.kind = kind;
        return t;
    }
    static TypeInfo enumeration(std::vector<Enumerator> enumerators);
    static TypeInfo object(std::string className);
    static TypeInfo list(TypeInfo element);
    static TypeInfo optionalOf(TypeInfo type);
};

// The four-character code as a number (big-endian bytes); 0 unless four characters.
long fourCharCode(const std::string& code);

// The kind of a script value as messages name it ("number", "list", "Graphic").
std::string valueKindName(const kit::JSValue& value);

// Checks value against type: none when it fits. A missing value (undefined or
// null) of a required type is error 5, one of the wrong kind error 6; the
// message names `name` (the property or argument).
std::optional<ScriptError> checkValue(const kit::JSValue& value, const TypeInfo& type, const std::string& name,
                                      const ErrorContext& context);

std::optional<draw::Point> pointFromValue(const kit::JSValue& value);
kit::JSValue pointValue(draw::Point p);
kit::JSValue sizeValue(draw::Size s);

// The colour, or the error ("Not correct number of color elements",
// "Can't convert into color", number 6).
std::optional<draw::Color> colorFromValue(const kit::JSValue& value, std::string& message);
// [r, g, b, a], each 0 to 1 (sRGB).
kit::JSValue colorValue(const draw::Color& color);

// The enumerator a value names, or none.
const Enumerator* enumeratorFromValue(const kit::JSValue& value, const std::vector<Enumerator>& enumerators);

}  // namespace zjs
