#pragma once
// fnd::Value: the property-list value of the whole system.
//
// A Value is null ("none"), a boolean, an integer, a real, a string (UTF-8),
// a date, data (bytes), an array or a dictionary. Copies are cheap: strings,
// data, arrays and dictionaries are shared and copied on the first write.
// Typed accessors take a default that is answered when the value has another
// type, so reading a stored document never throws.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fnd {

class Value;
using Array = std::vector<Value>;
// Keys are kept sorted: written property lists are stable byte for byte.
using Dictionary = std::map<std::string, Value, std::less<>>;
using Bytes = std::vector<std::uint8_t>;

enum class ValueType : std::uint8_t { Null, Boolean, Integer, Real, String, Date, Data, Array, Dictionary };

const char* valueTypeName(ValueType t);

// A point in time: seconds since 2001-01-01 00:00:00 UTC (the reference date of
// property lists; binary property lists store exactly this number).
struct Date {
    double secondsSinceReferenceDate = 0;
    static constexpr double kReferenceToUnix = 978307200.0;
    static Date fromUnixTime(double t) { return {t - kReferenceToUnix}; }
    static Date now();
    double unixTime() const { return secondsSinceReferenceDate + kReferenceToUnix; }
    bool operator==(const Date&) const = default;
    auto operator<=>(const Date&) const = default;
};

class Value {
public:
    Value() noexcept;
    Value(std::nullptr_t) noexcept : Value() {}
    Value(bool b) noexcept;
    Value(int i) noexcept : Value(static_cast<long long>(i)) {}
    Value(unsigned i) noexcept : Value(static_cast<long long>(i)) {}
    Value(long i) noexcept : Value(static_cast<long long>(i)) {}
    Value(long long i) noexcept;
    // Unsigned arguments are taken as signed 64 bits (the largest wrap to
    // negative numbers); unsignedInteger() keeps any unsigned value exact.
    Value(unsigned long i) noexcept : Value(static_cast<long long>(i)) {}
    Value(unsigned long long i) noexcept : Value(static_cast<long long>(i)) {}
    Value(double d) noexcept;
    Value(float f) noexcept : Value(static_cast<double>(f)) {}
    Value(const char* s);
    Value(std::string s);
    Value(std::string_view s);
    Value(Date d) noexcept;
    Value(Bytes data);
    Value(Array a);
    Value(Dictionary d);
    static Value data(const void* bytes, std::size_t n);
    // An integer of 0 to 2^64 - 1, exact: above INT64_MAX it is held as
    // unsigned 64 bits (property lists of other writers store such values).
    static Value unsignedInteger(std::uint64_t i) noexcept;

    Value(const Value&) noexcept;
    Value(Value&&) noexcept;
    Value& operator=(const Value&) noexcept;
    Value& operator=(Value&&) noexcept;
    ~Value();

    ValueType type() const noexcept { return type_; }
    bool isNull() const noexcept { return type_ == ValueType::Null; }
    bool isBoolean() const noexcept { return type_ == ValueType::Boolean; }
    bool isInteger() const noexcept { return type_ == ValueType::Integer; }
    // An integer above INT64_MAX (see unsignedInteger()).
    bool isUnsignedInteger() const noexcept { return type_ == ValueType::Integer && unsigned_; }
    bool isReal() const noexcept { return type_ == ValueType::Real; }
    bool isNumber() const noexcept { return isInteger() || isReal() || isBoolean(); }
    bool isString() const noexcept { return type_ == ValueType::String; }
    bool isDate() const noexcept { return type_ == ValueType::Date; }
    bool isData() const noexcept { return type_ == ValueType::Data; }
    bool isArray() const noexcept { return type_ == ValueType::Array; }
    bool isDictionary() const noexcept { return type_ == ValueType::Dictionary; }

    // Typed reads. Numbers convert among themselves (a real read as integer
    // truncates toward zero; true reads as 1; what lies beyond the type's
    // range reads as its nearest end); a string never converts.
    bool boolValue(bool def = false) const noexcept;
    std::int64_t integerValue(std::int64_t def = 0) const noexcept;
    // Exact for every integer from 0 to 2^64 - 1; negative numbers read as 0.
    std::uint64_t unsignedIntegerValue(std::uint64_t def = 0) const noexcept;
    int intValue(int def = 0) const noexcept { return static_cast<int>(integerValue(def)); }
    double realValue(double def = 0) const noexcept;
    // The string, or def for any other type.
    const std::string& stringValue() const noexcept;  // empty string unless a string
    std::string stringValue(std::string_view def) const;
    Date dateValue(Date def = {}) const noexcept;
    const Bytes& dataValue() const noexcept;           // empty unless data
    const Array& arrayValue() const noexcept;           // empty unless an array
    const Dictionary& dictionaryValue() const noexcept; // empty unless a dictionary

    // Dictionary access: the value under key, or null when missing or when this
    // is not a dictionary.
    const Value& operator[](std::string_view key) const noexcept;
    const Value* find(std::string_view key) const noexcept;
    bool contains(std::string_view key) const noexcept { return find(key) != nullptr; }
    // Array access: the element, or null when out of range or not an array.
    const Value& operator[](std::size_t index) const noexcept;
    const Value& at(std::size_t index) const noexcept { return (*this)[index]; }
    // Number of elements of an array or dictionary, bytes of data, 0 otherwise.
    std::size_t size() const noexcept;
    bool empty() const noexcept { return size() == 0; }

    // Writes (copy on write). set() on a non-dictionary turns it into an empty
    // dictionary first; append() likewise with arrays.
    Value& set(std::string key, Value v);
    bool remove(std::string_view key);
    Value& append(Value v);
    Dictionary& mutableDictionary();
    Array& mutableArray();

    // Deep equality; an integer never equals a real (as in property lists).
    bool operator==(const Value& o) const noexcept;
    bool operator!=(const Value& o) const noexcept { return !(*this == o); }

    // Short human-readable form for diagnostics and test failures.
    std::string debugDescription() const;

    static const Value& null() noexcept;

private:
    struct Shared;
    void release() noexcept;
    void detach();

    ValueType type_;
    bool unsigned_ = false;  // an Integer whose i_ holds unsigned 64 bits above INT64_MAX
    union {
        bool b_;
        std::int64_t i_;
        double d_;
        Shared* p_;  // String, Data, Array, Dictionary: shared, reference counted
    };
};

// Builds dictionaries inline: dict({{"a", 1}, {"b", "x"}}).
inline Value dict(std::initializer_list<std::pair<const std::string, Value>> items) { return Value(Dictionary(items)); }
inline Value array(std::initializer_list<Value> items) { return Value(Array(items)); }

}  // namespace fnd
