/*
 * Implements a value that holds one of nine types. Scalars sit inside the object, while strings,
 * data, arrays and dictionaries live in a heap block with a reference count. Copying such a value
 * only raises the count; the mutators first go through detach(), which clones a block other values
 * still hold, so a change never shows in earlier copies. Readers don't fail on a type mismatch:
 * they return the caller's default, zero, a null pointer or a reference to a constant empty
 * object.
 */
#include "foundation/Value.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <sstream>
#include <variant>

namespace fnd {

struct Value::Shared {
    // Starts at one for the value that creates the block, so constructors don't retain it again.
    std::atomic<long> refs{1};
    std::variant<std::string, Bytes, Array, Dictionary> payload;
    template <class T>
    explicit Shared(T&& v) : payload(std::forward<T>(v)) {}
};

namespace {
// The accessors return references, so their fallbacks need storage that outlives the call.
const std::string kEmptyString;
const Bytes kEmptyBytes;
const Array kEmptyArray;
const Dictionary kEmptyDictionary;
const Value kNull;

// Tells whether p_ is the live payload. It has to agree with the constructors that allocate a
// Shared: a type missing here would leak its block, and a scalar listed here would have its bits
// used as a pointer.
bool isShared(ValueType t) {
    return t == ValueType::String || t == ValueType::Data || t == ValueType::Array || t == ValueType::Dictionary;
}
}  // namespace

const char* valueTypeName(ValueType t) {
    switch (t) {
    case ValueType::Null: return "null";
    case ValueType::Boolean: return "boolean";
    case ValueType::Integer: return "integer";
    case ValueType::Real: return "real";
    case ValueType::String: return "string";
    case ValueType::Date: return "date";
    case ValueType::Data: return "data";
    case ValueType::Array: return "array";
    case ValueType::Dictionary: return "dictionary";
    }
    return "?";
}

Date Date::now() {
    using namespace std::chrono;
    double t = duration_cast<duration<double>>(system_clock::now().time_since_epoch()).count();
    return fromUnixTime(t);
}

Value::Value() noexcept : type_(ValueType::Null), i_(0) {}
// i_ is zeroed before b_ is set because copies and moves carry the payload through i_.
Value::Value(bool b) noexcept : type_(ValueType::Boolean), i_(0) { b_ = b; }
Value::Value(long long i) noexcept : type_(ValueType::Integer), i_(i) {}
Value::Value(double d) noexcept : type_(ValueType::Real), d_(d) {}
// A null pointer gives an empty String, not a Null value.
Value::Value(const char* s) : Value(std::string(s ? s : "")) {}
Value::Value(std::string s) : type_(ValueType::String), p_(new Shared(std::move(s))) {}
Value::Value(std::string_view s) : Value(std::string(s)) {}
Value::Value(Date d) noexcept : type_(ValueType::Date), d_(d.secondsSinceReferenceDate) {}
Value::Value(Bytes data) : type_(ValueType::Data), p_(new Shared(std::move(data))) {}
Value::Value(Array a) : type_(ValueType::Array), p_(new Shared(std::move(a))) {}
Value::Value(Dictionary d) : type_(ValueType::Dictionary), p_(new Shared(std::move(d))) {}

// Numbers up to INT64_MAX become ordinary integers, so unsigned_ marks only larger ones and each
// number has a single representation. UINT64_MAX is kept as i_ == -1 with unsigned_ set.
Value Value::unsignedInteger(std::uint64_t i) noexcept {
    if (i <= static_cast<std::uint64_t>(INT64_MAX)) return Value(static_cast<long long>(i));
    Value v(static_cast<long long>(i));
    v.unsigned_ = true;
    return v;
}

Value Value::data(const void* bytes, std::size_t n) {
    auto b = static_cast<const std::uint8_t*>(bytes);
    return Value(Bytes(b, b + n));
}

Value::Value(const Value& o) noexcept : type_(o.type_), unsigned_(o.unsigned_), i_(o.i_) {
    // Relaxed order is enough: the source already holds a reference, so the block can't vanish
    // during the increment.
    if (isShared(type_)) p_->refs.fetch_add(1, std::memory_order_relaxed);
}
Value::Value(Value&& o) noexcept : type_(o.type_), unsigned_(o.unsigned_), i_(o.i_) {
    // The reference moves over without touching the count; the source must become Null or its
    // destructor would release the block too.
    o.type_ = ValueType::Null;
    o.unsigned_ = false;
    o.i_ = 0;
}
Value& Value::operator=(const Value& o) noexcept {
    if (this != &o) {
        // The temporary takes its reference before the old payload is released. In v =
        // v.arrayValue()[0], the element would otherwise be destroyed with its array before it was
        // copied.
        Value tmp(o);
        *this = std::move(tmp);
    }
    return *this;
}
Value& Value::operator=(Value&& o) noexcept {
    if (this != &o) {
        release();
        type_ = o.type_;
        unsigned_ = o.unsigned_;
        i_ = o.i_;
        o.type_ = ValueType::Null;
        o.unsigned_ = false;
        o.i_ = 0;
    }
    return *this;
}
Value::~Value() { release(); }

// Leaves type_ and p_ as they were, so the caller must overwrite them or be in the destructor.
// Acquire-release order makes other owners' earlier use of the block finish before the delete.
void Value::release() noexcept {
    if (isShared(type_) && p_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete p_;
}

// Must run before any write to the payload. The clone is one level deep: nested values share their
// blocks with the original until they are changed themselves.
void Value::detach() {
    if (isShared(type_) && p_->refs.load(std::memory_order_acquire) > 1) {
        Shared* copy = std::visit([](const auto& v) { return new Shared(v); }, p_->payload);
        release();
        p_ = copy;
    }
}

bool Value::boolValue(bool def) const noexcept {
    switch (type_) {
    case ValueType::Boolean: return b_;
    case ValueType::Integer: return i_ != 0;
    case ValueType::Real: return d_ != 0;
    // Strings are not parsed here; like the other non-numeric types they give the default.
    default: return def;
    }
}
std::int64_t Value::integerValue(std::int64_t def) const noexcept {
    switch (type_) {
    case ValueType::Boolean: return b_ ? 1 : 0;
    // The flag means the number exceeds INT64_MAX, so it is clamped.
    case ValueType::Integer: return unsigned_ ? INT64_MAX : i_;
    case ValueType::Real:
        // NaN gives the default. The bounds are ±2^63, tested first because casting a double
        // outside the integer's range is undefined. Within them the cast truncates toward zero:
        // -2.9 gives -2.
        if (d_ != d_) return def;
        if (d_ >= 9.2233720368547758e18) return INT64_MAX;
        if (d_ <= -9.2233720368547758e18) return INT64_MIN;
        return static_cast<std::int64_t>(d_);
    default: return def;
    }
}
std::uint64_t Value::unsignedIntegerValue(std::uint64_t def) const noexcept {
    switch (type_) {
    case ValueType::Boolean: return b_ ? 1 : 0;
    // Negative integers clamp to 0, but a negative i_ with unsigned_ set is a large number and
    // keeps its bits.
    case ValueType::Integer: return unsigned_ || i_ >= 0 ? static_cast<std::uint64_t>(i_) : 0;
    case ValueType::Real:
        if (d_ != d_) return def;
        if (d_ >= 1.8446744073709552e19) return UINT64_MAX;
        if (d_ <= 0) return 0;
        return static_cast<std::uint64_t>(d_);
    default: return def;
    }
}
double Value::realValue(double def) const noexcept {
    switch (type_) {
    case ValueType::Boolean: return b_ ? 1 : 0;
    // Without the unsigned cast, UINT64_MAX would read as -1.0.
    case ValueType::Integer: return unsigned_ ? static_cast<double>(static_cast<std::uint64_t>(i_)) : static_cast<double>(i_);
    case ValueType::Real: return d_;
    default: return def;
    }
}
const std::string& Value::stringValue() const noexcept {
    return type_ == ValueType::String ? std::get<std::string>(p_->payload) : kEmptyString;
}
std::string Value::stringValue(std::string_view def) const {
    return type_ == ValueType::String ? std::get<std::string>(p_->payload) : std::string(def);
}
Date Value::dateValue(Date def) const noexcept { return type_ == ValueType::Date ? Date{d_} : def; }
const Bytes& Value::dataValue() const noexcept {
    return type_ == ValueType::Data ? std::get<Bytes>(p_->payload) : kEmptyBytes;
}
const Array& Value::arrayValue() const noexcept {
    return type_ == ValueType::Array ? std::get<Array>(p_->payload) : kEmptyArray;
}
const Dictionary& Value::dictionaryValue() const noexcept {
    return type_ == ValueType::Dictionary ? std::get<Dictionary>(p_->payload) : kEmptyDictionary;
}

// Returns a pointer into the shared block, good only until the dictionary changes or is released.
// Unlike operator[], it tells an absent key from one stored with a null value.
const Value* Value::find(std::string_view key) const noexcept {
    if (type_ != ValueType::Dictionary) return nullptr;
    const auto& d = std::get<Dictionary>(p_->payload);
    auto it = d.find(key);
    return it == d.end() ? nullptr : &it->second;
}
const Value& Value::operator[](std::string_view key) const noexcept {
    const Value* v = find(key);
    return v ? *v : kNull;
}
const Value& Value::operator[](std::size_t index) const noexcept {
    if (type_ != ValueType::Array) return kNull;
    const auto& a = std::get<Array>(p_->payload);
    return index < a.size() ? a[index] : kNull;
}
std::size_t Value::size() const noexcept {
    switch (type_) {
    case ValueType::Array: return std::get<Array>(p_->payload).size();
    case ValueType::Dictionary: return std::get<Dictionary>(p_->payload).size();
    case ValueType::Data: return std::get<Bytes>(p_->payload).size();
    // Strings also report 0.
    default: return 0;
    }
}

// Any other type is discarded and replaced by an empty dictionary. Don't copy this value while
// keeping the returned reference: the copy shares the block, and later writes through the
// reference would show in both.
Dictionary& Value::mutableDictionary() {
    if (type_ != ValueType::Dictionary) *this = Value(Dictionary{});
    detach();
    return std::get<Dictionary>(p_->payload);
}
Array& Value::mutableArray() {
    if (type_ != ValueType::Array) *this = Value(Array{});
    detach();
    return std::get<Array>(p_->payload);
}
// v arrives by value, so inserting a dictionary into itself makes no cycle: the argument holds a
// second reference, and detach() gives this value its own block first.
Value& Value::set(std::string key, Value v) {
    mutableDictionary().insert_or_assign(std::move(key), std::move(v));
    return *this;
}
bool Value::remove(std::string_view key) {
    if (type_ != ValueType::Dictionary) return false;
    // Detaching comes before the lookup, since the iterator must belong to the block that erase()
    // changes.
    auto& d = mutableDictionary();
    auto it = d.find(key);
    if (it == d.end()) return false;
    d.erase(it);
    return true;
}
Value& Value::append(Value v) {
    mutableArray().push_back(std::move(v));
    return *this;
}

bool Value::operator==(const Value& o) const noexcept {
    // No conversion between types: integer 1 differs from real 1.0 and from true.
    if (type_ != o.type_) return false;
    switch (type_) {
    case ValueType::Null: return true;
    case ValueType::Boolean: return b_ == o.b_;
    // The flag matters: -1 and UINT64_MAX have the same bits in i_.
    case ValueType::Integer: return i_ == o.i_ && unsigned_ == o.unsigned_;
    case ValueType::Real:
    // NaN equals NaN here, so a value containing one still equals its copy.
    case ValueType::Date: return d_ == o.d_ || (d_ != d_ && o.d_ != o.d_);
    // Values sharing a block are equal without walking the contents.
    default: return p_ == o.p_ || p_->payload == o.p_->payload;
    }
}

const Value& Value::null() noexcept { return kNull; }

namespace {
// Recursive; an array of 1 and "a" prints as (1, "a"). Strings are not escaped and reals use the
// stream's default six digits, so the text can't be read back reliably.
void describe(const Value& v, std::ostringstream& out, int depth) {
    switch (v.type()) {
    case ValueType::Null: out << "null"; break;
    case ValueType::Boolean: out << (v.boolValue() ? "true" : "false"); break;
    case ValueType::Integer:
        if (v.isUnsignedInteger()) out << v.unsignedIntegerValue();
        else out << v.integerValue();
        break;
    case ValueType::Real: out << v.realValue(); break;
    case ValueType::String: out << '"' << v.stringValue() << '"'; break;
    case ValueType::Date: out << "<date " << v.dateValue().secondsSinceReferenceDate << ">"; break;
    case ValueType::Data: out << "<" << v.size() << " bytes>"; break;
    case ValueType::Array: {
        out << "(";
        bool first = true;
        for (const auto& e : v.arrayValue()) {
            if (!first) out << ", ";
            first = false;
            // The outermost container has depth 0, so a non-empty one at depth 7 prints as (...).
            // The break leaves only the loop, and the closing bracket is still written.
            if (depth > 6) { out << "..."; break; }
            describe(e, out, depth + 1);
        }
        out << ")";
        break;
    }
    case ValueType::Dictionary: {
        out << "{";
        bool first = true;
        for (const auto& [k, e] : v.dictionaryValue()) {
            if (!first) out << "; ";
            first = false;
            if (depth > 6) { out << "..."; break; }
            out << k << " = ";
            describe(e, out, depth + 1);
        }
        out << "}";
        break;
    }
    }
}
}  // namespace

std::string Value::debugDescription() const {
    std::ostringstream out;
    describe(*this, out, 0);
    return out.str();
}

}  // namespace fnd
