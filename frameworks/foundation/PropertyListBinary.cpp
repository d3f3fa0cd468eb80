// Binary property lists ("bplist00"): a header, the objects, a table of their
// offsets and a 32-byte trailer that says where the table is and how wide its
// entries and the object references are.
//
// The reader checks every offset, count and reference against the data before
// it uses it, detects cycles, and decodes an object referenced from several
// places once (the Values share it), so a small file cannot expand into an
// enormous value.

#include <bit>
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "foundation/PropertyList.h"
#include "foundation/PropertyListSupport.h"

namespace fnd {

namespace {

// Decodes and encodes the binary form, in which objects refer to each other by number through an
// offset table. Reading starts at the trailer: run checks its sizes and counts, then object and
// decode call each other recursively from the top object, while per-object state finds cycles and
// shared objects and a budget limits the expanded tree. Writing takes two passes: add numbers the
// values and records their child references, then run emits the objects in that order, followed by
// the table and the trailer. Both sides keep their first error and pass false up. A reader or
// writer instance serves one call.
constexpr const char* kFormat = "binary";
constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kTrailerSize = 32;

// Objects may be shared, so a small file can name a vast tree. Each reference
// costs at least one byte, so a file without shared containers decodes to at
// most about one object per byte; sharing may multiply that by 16 (and any
// file may reach the floor) before the data counts as too many objects.
constexpr std::uint64_t kObjectsPerByte = 16;
// The floor lets small files share freely: 100 bytes would allow 1600 objects and get 4096, while
// 1000 bytes get 16000.
constexpr std::uint64_t kMinObjectBudget = 4096;

// Big-endian, for n up to 8; the bytes 01 2C give 300. There is no bounds check, so callers must
// have checked the range.
std::uint64_t readBE(const unsigned char* p, unsigned n) {
    std::uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

// Holds a view of the bytes, not a copy, so the data must outlive the reader. The checks in run
// come first: the other methods rely on the sizes and counts it has validated.
class BinaryReader {
public:
    explicit BinaryReader(std::string_view bytes)
        : data_(reinterpret_cast<const unsigned char*>(bytes.data())), size_(bytes.size()) {}

    Result<Value> run();

private:
    // An object goes from Unvisited through InProgress to Seen on its first decoding, and through
    // InProgress again to Done on its second. Only Done objects are in cache_.
    enum : std::uint8_t { Unvisited, InProgress, Seen, Done };

    // The first error wins, as it is the most exact one; callers further up may call fail again
    // with a broader message that has no effect.
    bool fail(std::uint64_t offset, std::string what) {
        if (!failed_) {
            failed_ = true;
            error_ = plist::corruptAtOffset(kFormat, offset, what);
        }
        return false;
    }
    bool objectOffset(std::uint64_t ref, std::uint64_t& off);
    // Reads the count of a container, string or data object whose marker is at off.
    bool count(std::uint64_t off, unsigned nibble, std::uint64_t& n, std::uint64_t& start);
    bool ref(std::uint64_t at, std::uint64_t& out);
    bool object(std::uint64_t ref, int depth, Value& out);
    // A dictionary key straight into a string: keys are read far more often than any other object.
    bool key(std::uint64_t ref, std::string& out);
    bool decode(std::uint64_t ref, std::uint64_t off, int depth, Value& out);
    // Counts n more objects of the expanded tree against the budget.
    bool spend(std::uint64_t n, std::uint64_t off);

    const unsigned char* data_;
    std::size_t size_;
    unsigned offsetSize_ = 0, refSize_ = 0;
    std::uint64_t numObjects_ = 0, tableOffset_ = 0;
    std::vector<std::uint8_t> state_;
    std::vector<Value> cache_;
    std::vector<std::uint64_t> weight_;  // objects in the expanded tree of each decoded object
    std::uint64_t spent_ = 0, budget_ = 0;
    bool failed_ = false;
    Error error_;
};

// ref must already be below numObjects_, which run checks for the top object and ref() for all
// others; the table read itself is then in range. The offset found must point between the header
// and the table.
bool BinaryReader::objectOffset(std::uint64_t ref, std::uint64_t& off) {
    off = readBE(data_ + tableOffset_ + ref * offsetSize_, offsetSize_);
    if (off < kHeaderSize || off >= tableOffset_)
        return fail(tableOffset_ + ref * offsetSize_, "object " + std::to_string(ref) + " lies outside the object area");
    return true;
}

// A low nibble below 15 is the count itself. 15 means that an integer object follows and holds it:
// 5F 10 14 is a string of 20 bytes whose content starts at off + 3. The count is not yet compared
// with the data; callers do that.
bool BinaryReader::count(std::uint64_t off, unsigned nibble, std::uint64_t& n, std::uint64_t& start) {
    start = off + 1;
    if (nibble != 0xF) {
        n = nibble;
        return true;
    }
    if (start >= tableOffset_) return fail(off, "the object is truncated");
    unsigned char m = data_[start];
    // Only integer markers 0x10 to 0x13 are accepted, that is counts of 1, 2, 4 or 8 bytes.
    if ((m & 0xF0) != 0x10 || (m & 0x0F) > 3) return fail(start, "bad count of an object");
    unsigned w = 1u << (m & 0x0F);
    if (start + 1 + w > tableOffset_) return fail(start, "the count of an object is truncated");
    n = readBE(data_ + start + 1, w);
    start += 1 + w;
    return true;
}

// The caller must have checked that the reference's bytes lie in the object area. After this call
// the number is a valid index into state_, cache_ and weight_.
bool BinaryReader::ref(std::uint64_t at, std::uint64_t& out) {
    out = readBE(data_ + at, refSize_);
    if (out >= numObjects_) return fail(at, "object reference " + std::to_string(out) + " is out of range");
    return true;
}

bool BinaryReader::spend(std::uint64_t n, std::uint64_t off) {
    // spent_ never exceeds budget_, so the subtraction cannot wrap, whereas adding n to spent_
    // first could.
    if (n > budget_ - spent_)
        return fail(off, "too many objects (more than " + std::to_string(budget_) + " from " + std::to_string(size_) +
                             " bytes)");
    spent_ += n;
    return true;
}

// Decodes object r, or copies it from the cache, and charges the budget either way. r must be
// below numObjects_.
bool BinaryReader::object(std::uint64_t r, int depth, Value& out) {
    const std::uint8_t st = state_[r];
    if (st == Done) {
        // A shared object costs its whole tree each time it is referred to:
        // that is what anything walking the result will meet.
        if (!spend(weight_[r], tableOffset_ + r * offsetSize_)) return false;
        out = cache_[r];
        return true;
    }
    std::uint64_t off;
    if (!objectOffset(r, off)) return false;
    // Meeting an object whose decoding has not finished means that it is its own ancestor, and
    // following it would never end.
    if (st == InProgress) return fail(off, "object " + std::to_string(r) + " contains itself");
    if (depth > plist::kMaxDepth) return fail(off, "containers nest too deeply");
    const std::uint64_t before = spent_;
    if (!spend(1, off)) return false;
    // Must be set before decode, as its recursion is what would meet the object again. It stays
    // set on failure, which is harmless because the whole read is then given up.
    state_[r] = InProgress;
    if (!decode(r, off, depth, out)) return false;
    // What was spent since before is the object's own tree: 4 for an array of three strings. Later
    // references to the cached object are charged this amount at once.
    weight_[r] = spent_ - before;
    // An object met the second time is kept, and later references share it:
    // a file whose objects refer many times to the same ones cannot make the
    // reader decode an exponential number of objects, and objects referred to
    // once (most of them) cost no copy.
    if (st == Seen) {
        cache_[r] = out;
        state_[r] = Done;
    } else {
        state_[r] = Seen;
    }
    return true;
}

bool BinaryReader::key(std::uint64_t r, std::string& out) {
    std::uint64_t off;
    if (!objectOffset(r, off)) return false;
    const unsigned char marker = data_[off];
    // Fast path for ASCII strings. It builds no Value and leaves state_ and cache_ alone, so a key
    // that is used often is simply copied each time.
    if ((marker >> 4) == 0x5) {
        std::uint64_t n, start;
        if (!count(off, marker & 0x0F, n, start)) return false;
        // A bad range is not reported here; it falls through to the general path, whose own check
        // produces the error.
        if (n <= tableOffset_ && start <= tableOffset_ - n) {
            const char* p = reinterpret_cast<const char*>(data_ + start);
            bool ascii = true;
            for (std::uint64_t i = 0; i < n && ascii; ++i) ascii = static_cast<unsigned char>(p[i]) < 0x80;
            if (ascii) {
                // Keys count as objects too, so a dictionary with one pair of plain values has a
                // weight of 3.
                if (!spend(1, off)) return false;
                out.assign(p, n);
                return true;
            }
        }
    }
    // Anything else (UTF-16, Latin-1, errors, non-strings) takes the general path.
    Value k;
    if (!object(r, 1, k)) return false;
    if (!k.isString()) return fail(off, "a dictionary key is not a string");
    out = k.stringValue();
    return true;
}

bool BinaryReader::decode(std::uint64_t r, std::uint64_t off, int depth, Value& out) {
    const unsigned char marker = data_[off];
    const unsigned hi = marker >> 4, lo = marker & 0x0F;
    const std::uint64_t end = tableOffset_;
    auto need = [&](std::uint64_t from, std::uint64_t n) {
        // Testing n against end first keeps end - n from wrapping, so even a count near 2^64 is
        // refused correctly.
        if (n > end || from > end - n) return fail(off, "the object is truncated");
        return true;
    };
    switch (hi) {
    case 0x0:
        if (lo == 0x8 || lo == 0x9) {
            out = Value(lo == 0x9);
            return true;
        }
        if (lo == 0x0) return fail(off, "null objects have no value form");
        return fail(off, "unknown object type");
    case 0x1: {
        // The low nibble is the power of two of the width: 0 to 4 mean 1, 2, 4, 8 and 16 bytes.
        if (lo > 4) return fail(off, "bad integer size");
        unsigned w = 1u << lo;
        if (!need(off + 1, w)) return false;
        const unsigned char* p = data_ + off + 1;
        if (w == 16) {
            // 128-bit: an integer when the value fits 64 signed bits, or is an
            // unsigned 64-bit value above that (this and other writers store
            // those so).
            std::uint64_t high = readBE(p, 8), low = readBE(p + 8, 8);
            if (high == 0) {
                out = Value::unsignedInteger(low);
                return true;
            }
            // The high half is all ones and the low half has its top bit set exactly when a
            // negative number fits 64 signed bits, so the low half alone then carries the value.
            if (high == ~0ull && (low >> 63) == 1) {
                out = Value(static_cast<long long>(low));
                return true;
            }
            return fail(off, "the integer is too large");
        }
        std::uint64_t v = readBE(p, w);
        // 1, 2 and 4 bytes are unsigned; 8 bytes are signed.
        out = Value(static_cast<long long>(v));
        return true;
    }
    case 0x2: {
        if (lo != 2 && lo != 3) return fail(off, "bad real size");
        unsigned w = 1u << lo;
        if (!need(off + 1, w)) return false;
        // The bits are read as an integer and then reinterpreted, which keeps the result
        // independent of the machine's byte order. A 4-byte float widens to double without loss.
        std::uint64_t bits = readBE(data_ + off + 1, w);
        out = w == 4 ? Value(static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(bits))))
                     : Value(std::bit_cast<double>(bits));
        return true;
    }
    case 0x3: {
        if (lo != 3) return fail(off, "bad date size");
        if (!need(off + 1, 8)) return false;
        out = Value(Date{std::bit_cast<double>(readBE(data_ + off + 1, 8))});
        return true;
    }
    case 0x4: {
        std::uint64_t n, start;
        if (!count(off, lo, n, start) || !need(start, n)) return false;
        out = Value::data(data_ + start, n);
        return true;
    }
    case 0x5: {
        std::uint64_t n, start;
        if (!count(off, lo, n, start) || !need(start, n)) return false;
        const char* p = reinterpret_cast<const char*>(data_ + start);
        std::string s;
        bool ascii = true;
        for (std::uint64_t i = 0; i < n; ++i)
            if (static_cast<unsigned char>(p[i]) >= 0x80) {
                ascii = false;
                break;
            }
        if (ascii) {
            s.assign(p, n);
        } else {
            // Bytes above 127 in an 8-bit string read as Latin-1.
            s.reserve(n * 2);
            for (std::uint64_t i = 0; i < n; ++i) plist::appendUTF8(s, static_cast<unsigned char>(p[i]));
        }
        out = Value(std::move(s));
        return true;
    }
    case 0x6: {
        std::uint64_t n, start;
        if (!count(off, lo, n, start)) return false;
        // n counts 16-bit units. Comparing it with end / 2 first makes sure that n * 2 cannot
        // overflow.
        if (n > end / 2 || !need(start, n * 2)) return fail(off, "the string is truncated");
        const unsigned char* p = data_ + start;
        std::string s;
        s.reserve(n * 3 / 2 + 4);
        for (std::uint64_t i = 0; i < n; ++i) {
            char32_t c = char32_t((p[2 * i] << 8) | p[2 * i + 1]);
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n) {
                char32_t lo2 = char32_t((p[2 * i + 2] << 8) | p[2 * i + 3]);
                if (lo2 >= 0xDC00 && lo2 <= 0xDFFF) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (lo2 - 0xDC00);
                    ++i;
                }
            }
            plist::appendUTF8(s, c);  // a lone surrogate becomes U+FFFD
        }
        out = Value(std::move(s));
        return true;
    }
    // The low nibble holds the width minus one. A Value has no uid type, so the number becomes a
    // dictionary with the single key CF$UID; written back, it comes out as an ordinary dictionary.
    case 0x8: {
        unsigned w = lo + 1;
        if (w > 8) return fail(off, "bad uid size");
        if (!need(off + 1, w)) return false;
        std::uint64_t v = readBE(data_ + off + 1, w);
        Dictionary d;
        d.emplace("CF$UID", Value(static_cast<long long>(v)));
        out = Value(std::move(d));
        return true;
    }
    case 0xA:
    case 0xC: {  // arrays, and sets read as arrays
        std::uint64_t n, start;
        if (!count(off, lo, n, start)) return false;
        // The division comes first so that n * refSize_ cannot overflow. It also limits the
        // reserve below: each element needs a reference in the data, so a false count cannot ask
        // for arbitrary memory.
        if (n > end / refSize_ || !need(start, n * refSize_)) return fail(off, "the array count is out of range");
        Array a;
        a.reserve(n);
        for (std::uint64_t i = 0; i < n; ++i) {
            std::uint64_t child;
            if (!ref(start + i * refSize_, child)) return false;
            Value v;
            if (!object(child, depth + 1, v)) return false;
            a.push_back(std::move(v));
        }
        out = Value(std::move(a));
        return true;
    }
    case 0xD: {
        std::uint64_t n, start;
        if (!count(off, lo, n, start)) return false;
        if (n > end / (2 * refSize_) || !need(start, 2 * n * refSize_))
            return fail(off, "the dictionary count is out of range");
        Dictionary d;
        for (std::uint64_t i = 0; i < n; ++i) {
            std::uint64_t kr, vr;
            // All n key references come first, then the n value references. With two pairs,
            // references 0 and 2 form the first pair, 1 and 3 the second.
            if (!ref(start + i * refSize_, kr) || !ref(start + (n + i) * refSize_, vr)) return false;
            std::string k;
            Value v;
            if (!key(kr, k) || !object(vr, depth + 1, v)) return false;
            // When a key appears twice, the later value replaces the earlier one.
            d.insert_or_assign(d.end(), std::move(k), std::move(v));
        }
        out = Value(std::move(d));
        return true;
    }
    default: break;
    }
    (void)r;
    return fail(off, "unknown object type");
}

Result<Value> BinaryReader::run() {
    if (size_ < kHeaderSize || std::memcmp(data_, "bplist00", kHeaderSize) != 0)
        return plist::corruptAtOffset(kFormat, 0, "the data does not start with “bplist00”");
    // The smallest possible data is 41 bytes: the header, one byte of objects or table, and the
    // trailer. The check also keeps the trailer pointer below inside the data.
    if (size_ < kHeaderSize + 1 + kTrailerSize) return plist::corruptAtOffset(kFormat, size_, "the data is truncated");
    const unsigned char* t = data_ + size_ - kTrailerSize;
    const std::uint64_t trailerAt = size_ - kTrailerSize;
    offsetSize_ = t[6];
    refSize_ = t[7];
    numObjects_ = readBE(t + 8, 8);
    std::uint64_t top = readBE(t + 16, 8);
    tableOffset_ = readBE(t + 24, 8);
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8)
        return plist::corruptAtOffset(kFormat, trailerAt, "bad offset or reference size in the trailer");
    if (numObjects_ < 1) return plist::corruptAtOffset(kFormat, trailerAt, "the data holds no objects");
    if (top >= numObjects_) return plist::corruptAtOffset(kFormat, trailerAt, "the top object is out of range");
    // Dividing the space between table and trailer by the entry size avoids an overflow of
    // numObjects_ * offsetSize_. From here on, each table entry can be read without a further
    // check.
    if (tableOffset_ < kHeaderSize + 1 || tableOffset_ > trailerAt ||
        numObjects_ > (trailerAt - tableOffset_) / offsetSize_)
        return plist::corruptAtOffset(kFormat, trailerAt, "the offset table lies outside the data");
    // One-byte references can name 256 objects. The test is skipped for 8 bytes, where shifting by
    // 64 would be undefined.
    if (refSize_ < 8 && numObjects_ > (std::uint64_t(1) << (8 * refSize_)))
        return plist::corruptAtOffset(kFormat, trailerAt, "more objects than references can name");

    // These tables are allocated only after numObjects_ has been checked against the data, so
    // their size is limited by the length of the file and not by what the trailer claims.
    state_.assign(numObjects_, Unvisited);
    cache_.resize(numObjects_);
    weight_.assign(numObjects_, 0);
    budget_ = std::max<std::uint64_t>(kMinObjectBudget, kObjectsPerByte * size_);
    Value v;
    if (!object(top, 0, v)) return error_;
    return v;
}

// ---------------------------------------------------------------------------
// Writing

unsigned bytesFor(std::uint64_t v) {
    if (v <= 0xFF) return 1;
    if (v <= 0xFFFF) return 2;
    if (v <= 0xFFFFFFFFull) return 4;
    return 8;
}

// Entries point into the value being written and do not copy it, so the root must stay unchanged
// and alive until run returns.
class BinaryWriter {
public:
    bool run(const Value& root, std::string& out);
    const Error& error() const { return trail_.error(); }

private:
    // An object's number is its index in entries_. When key is set, the entry is a string and run
    // does not look at value, which is null for dictionary keys. refs has a meaning for containers
    // only.
    struct Entry {
        const Value* value;
        const std::string* key;  // for dictionary keys
        std::size_t refs = 0;    // first child reference in refs_
    };

    bool add(const Value& v, int depth, std::uint64_t& id);
    std::uint64_t addString(const std::string& s, const Value* v);
    bool fail(std::string_view what) { return trail_.fail(what); }
    void putBE(std::uint64_t v, unsigned n) {
        for (unsigned i = n; i-- > 0;) out_->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    // Counts up to 14 fit in the marker. From 15 on, the nibble is 0xF and an integer object
    // follows: 300 needs 2 bytes, so after the marker come 11 01 2C. count in the reader undoes
    // this.
    void marker(unsigned type, std::uint64_t n) {
        if (n < 15) {
            out_->push_back(static_cast<char>((type << 4) | n));
        } else {
            out_->push_back(static_cast<char>((type << 4) | 0xF));
            unsigned w = bytesFor(n);
            out_->push_back(static_cast<char>(0x10 | std::countr_zero(w)));
            putBE(n, w);
        }
    }
    bool writeString(std::string_view s);

    std::vector<Entry> entries_;
    std::vector<std::uint64_t> refs_;
    // The views point at strings inside the root value, so looking for duplicates copies no text.
    std::unordered_map<std::string_view, std::uint64_t> strings_;
    std::unordered_map<std::int64_t, std::uint64_t> integers_;
    // Separate maps are needed because a real and a date can have the same 64 bits and must still
    // become different objects.
    std::unordered_map<std::uint64_t, std::uint64_t> unsignedIntegers_, reals_, dates_;
    // All ones means that no object exists yet for false (index 0) or true (index 1).
    std::uint64_t bools_[2] = {~0ull, ~0ull};
    plist::WriteTrail trail_{kFormat};
    std::string* out_ = nullptr;
};

// Keys and string values share one map, so a text that occurs as both is stored once. v is null
// when the string is a key.
std::uint64_t BinaryWriter::addString(const std::string& s, const Value* v) {
    auto [it, inserted] = strings_.try_emplace(std::string_view(s), entries_.size());
    if (inserted) entries_.push_back({v, &s});
    return it->second;
}

// Gives v an object number in id and, for containers, does the same for all children. Equal
// scalars share one object, but data and containers get a new one each time.
bool BinaryWriter::add(const Value& v, int depth, std::uint64_t& id) {
    if (depth > plist::kMaxDepth) return fail("containers nest too deeply");
    // A new key is mapped to the next free number, and the entry is pushed right after to take
    // that index; nothing may be added to entries_ in between.
    auto unique = [&](auto& map, auto key) {
        auto [it, inserted] = map.try_emplace(key, entries_.size());
        if (inserted) entries_.push_back({&v, nullptr});
        id = it->second;
        return true;
    };
    switch (v.type()) {
    case ValueType::Null: return fail("null has no property list form");
    case ValueType::Boolean: {
        auto& slot = bools_[v.boolValue() ? 1 : 0];
        if (slot == ~0ull) {
            slot = entries_.size();
            entries_.push_back({&v, nullptr});
        }
        id = slot;
        return true;
    }
    case ValueType::Integer:
        if (v.isUnsignedInteger()) return unique(unsignedIntegers_, v.unsignedIntegerValue());
        return unique(integers_, v.integerValue());
    // Comparing bit patterns keeps 0.0 and -0.0 apart and lets equal NaNs share an object, which
    // comparing as doubles would not do.
    case ValueType::Real: return unique(reals_, std::bit_cast<std::uint64_t>(v.realValue()));
    case ValueType::Date: return unique(dates_, std::bit_cast<std::uint64_t>(v.dateValue().secondsSinceReferenceDate));
    case ValueType::String: id = addString(v.stringValue(), &v); return true;
    case ValueType::Data:
        id = entries_.size();
        entries_.push_back({&v, nullptr});
        return true;
    case ValueType::Array: {
        id = entries_.size();
        const Array& a = v.arrayValue();
        std::size_t first = refs_.size();
        entries_.push_back({&v, nullptr, first});
        // The slots are reserved before the children are added, so that this array's references
        // stay together while nested containers append theirs behind them. They are filled by
        // index, as refs_ may be reallocated during the recursion.
        refs_.resize(first + a.size());
        trail_.enter();
        for (std::size_t i = 0; i < a.size(); ++i) {
            trail_.atIndex(i);
            std::uint64_t child;
            if (!add(a[i], depth + 1, child)) return false;
            refs_[first + i] = child;
        }
        trail_.leave();
        return true;
    }
    case ValueType::Dictionary: {
        id = entries_.size();
        const Dictionary& d = v.dictionaryValue();
        std::size_t first = refs_.size();
        entries_.push_back({&v, nullptr, first});
        refs_.resize(first + 2 * d.size());
        std::size_t i = 0;
        // The first half of the slots takes the keys and the second half the values, in the same
        // iteration order, which is the layout that the reader expects.
        for (const auto& [k, e] : d) refs_[first + i++] = addString(k, nullptr);
        trail_.enter();
        i = 0;
        for (const auto& [k, e] : d) {
            trail_.atKey(k);
            std::uint64_t child;
            if (!add(e, depth + 1, child)) return false;
            refs_[first + d.size() + i++] = child;
        }
        trail_.leave();
        return true;
    }
    }
    return fail("unknown value type");
}

// ASCII text takes one byte per character, anything else is written as UTF-16. Invalid UTF-8 is
// only found here, in the second pass, so output may already have been produced when the write
// fails.
bool BinaryWriter::writeString(std::string_view s) {
    bool ascii = true;
    for (unsigned char c : s)
        if (c >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        marker(0x5, s.size());
        out_->append(s);
        return true;
    }
    std::vector<char16_t> units;
    units.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        bool ok = true;
        char32_t c = plist::nextUTF8(s, i, &ok);
        if (!ok) return fail("a string is not valid UTF-8");
        if (c >= 0x10000) {
            // Splits the 20 bits above 0x10000 into two halves: U+1F600 leaves 0xF600, giving D83D
            // and DE00.
            c -= 0x10000;
            units.push_back(char16_t(0xD800 + (c >> 10)));
            units.push_back(char16_t(0xDC00 + (c & 0x3FF)));
        } else {
            units.push_back(char16_t(c));
        }
    }
    // The count is in 16-bit units, not characters, so a character above U+FFFF counts twice.
    marker(0x6, units.size());
    for (char16_t u : units) putBE(u, 2);
    return true;
}

// out must be empty on entry, because the offsets recorded are positions in it. On false it may
// hold a partial file, which the caller must discard.
bool BinaryWriter::run(const Value& root, std::string& out) {
    out_ = &out;
    std::uint64_t top;
    if (!add(root, 0, top)) return false;
    const std::uint64_t n = entries_.size();
    // The largest number in use is n - 1, so 256 objects still fit one-byte references. n is at
    // least 1 because add has numbered the root.
    const unsigned refSize = bytesFor(n - 1);
    std::vector<std::uint64_t> offsets(n);
    out.reserve(out.size() + n * 8 + refs_.size() * refSize + 64);
    out.append("bplist00", 8);
    for (std::uint64_t id = 0; id < n; ++id) {
        offsets[id] = out.size();
        const Entry& e = entries_[id];
        if (e.key) {
            if (!writeString(*e.key)) return false;
            continue;
        }
        const Value& v = *e.value;
        switch (v.type()) {
        case ValueType::Boolean: out.push_back(v.boolValue() ? '\x09' : '\x08'); break;
        case ValueType::Integer: {
            if (v.isUnsignedInteger()) {
                // Beyond the signed 8-byte form: a 16-byte integer, high half zero.
                out.push_back('\x14');
                putBE(0, 8);
                putBE(v.unsignedIntegerValue(), 8);
                break;
            }
            std::int64_t i = v.integerValue();
            // Negative values always take 8 bytes, as shorter integers are read as unsigned: -1 in
            // one byte would come back as 255. 200 is written as 10 C8.
            unsigned w = i < 0 ? 8 : bytesFor(static_cast<std::uint64_t>(i));
            out.push_back(static_cast<char>(0x10 | std::countr_zero(w)));
            putBE(static_cast<std::uint64_t>(i), w);
            break;
        }
        case ValueType::Real:
            out.push_back('\x23');
            putBE(std::bit_cast<std::uint64_t>(v.realValue()), 8);
            break;
        case ValueType::Date:
            out.push_back('\x33');
            putBE(std::bit_cast<std::uint64_t>(v.dateValue().secondsSinceReferenceDate), 8);
            break;
        case ValueType::String:
            if (!writeString(v.stringValue())) return false;
            break;
        case ValueType::Data: {
            const Bytes& b = v.dataValue();
            marker(0x4, b.size());
            out.append(reinterpret_cast<const char*>(b.data()), b.size());
            break;
        }
        case ValueType::Array:
        case ValueType::Dictionary: {
            std::size_t count = v.size();
            std::size_t nrefs = v.isArray() ? count : 2 * count;
            marker(v.isArray() ? 0xA : 0xD, count);
            for (std::size_t k = 0; k < nrefs; ++k) putBE(refs_[e.refs + k], refSize);
            break;
        }
        case ValueType::Null: return fail("null has no property list form");
        }
    }
    const std::uint64_t tableOffset = out.size();
    // The table comes after all objects, so a width that holds its own offset holds every object's
    // offset as well.
    const unsigned offsetSize = bytesFor(tableOffset);
    for (std::uint64_t off : offsets) putBE(off, offsetSize);
    // Six zero bytes put the two sizes at positions 6 and 7 of the trailer, where the reader
    // looks. With three 8-byte numbers after them the trailer is 32 bytes long.
    out.append(6, '\0');
    out.push_back(static_cast<char>(offsetSize));
    out.push_back(static_cast<char>(refSize));
    putBE(n, 8);
    putBE(top, 8);
    putBE(tableOffset, 8);
    return true;
}

}  // namespace

Result<Value> readBinaryPropertyList(std::string_view bytes) {
    BinaryReader reader(bytes);
    return reader.run();
}

Result<std::string> writeBinaryPropertyList(const Value& v) {
    BinaryWriter w;
    std::string out;
    // On failure the partial output is dropped and only the error is returned.
    if (!w.run(v, out)) return w.error();
    return out;
}

}  // namespace fnd
