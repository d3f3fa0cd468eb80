#pragma once
// Pieces shared by the property-list codecs (not part of the public API).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Error.h"
#include "foundation/Result.h"
#include "foundation/Value.h"

namespace fnd::plist {

// Containers may nest this deep in any encoding; deeper input is refused so
// that neither the readers nor a Value's destructor can exhaust the stack.
inline constexpr int kMaxDepth = 512;

// Exact equality, as written: the same keys, integers with their
// signedness, reals and dates bit for bit (0 and -0 write differently).
bool identicalValues(const Value& a, const Value& b);

// PropertyListReadCorruptError. where is "line 12" or "offset 0x1f" (may be
// empty); what says what is wrong.
Error corrupt(std::string_view format, std::string_view where, std::string_view what);
Error corruptAtLine(std::string_view format, long line, std::string_view what);
Error corruptAtOffset(std::string_view format, std::uint64_t offset, std::string_view what);
Error invalidForWriting(std::string_view format, std::string_view keyPath, std::string_view what);

// Where a writer has got to inside the value it writes, so that the error it
// reports names the key path of the value that could not be written. Only
// the first failure is kept.
class WriteTrail {
public:
    explicit WriteTrail(std::string_view format) : format_(format) {}

    // Around the elements of a container, with atIndex or atKey before each.
    void enter() {
        keys_.push_back(nullptr);
        indices_.push_back(0);
    }
    void atIndex(std::size_t index) { indices_.back() = index; }
    void atKey(const std::string& key) { keys_.back() = &key; }  // key outlives the element
    void leave() {
        keys_.pop_back();
        indices_.pop_back();
    }

    // Records an invalid-for-writing error at the current key path unless one
    // is recorded already; answers false for the writer to return.
    bool fail(std::string_view what);
    const Error& error() const { return error_; }

private:
    std::string_view format_;
    std::vector<const std::string*> keys_;  // null for an array's element
    std::vector<std::size_t> indices_;
    bool failed_ = false;
    Error error_;
};

// Appends a key path component: "" + "a" = "a", "a" + "b" = "a.b", "a" + [3] = "a[3]".
std::string joinKeyPath(std::string_view path, std::string_view key);
std::string joinKeyPath(std::string_view path, std::size_t index);

// 1 + the number of newlines before offset.
long lineAt(std::string_view text, std::size_t offset);

// Base64 with the standard alphabet. decode skips white space and answers
// false on any other non-alphabet byte or on bad padding.
void appendBase64(std::string& out, const std::uint8_t* data, std::size_t n);
bool decodeBase64(std::string_view in, Bytes& out);

// UTF-8 <-> code points.
void appendUTF8(std::string& out, char32_t c);
// Decodes one code point at s[i], advancing i; answers U+FFFD (and advances
// one byte) for an invalid sequence and sets *valid to false.
char32_t nextUTF8(std::string_view s, std::size_t& i, bool* valid = nullptr);
bool isValidUTF8(std::string_view s);

// Integers as written in XML and text: optional sign, decimal or 0x hex,
// white space around. Answers false for anything else or out of range.
bool parseInteger(std::string_view s, std::int64_t& out);
// An integer above the signed 64-bit range that fits 64 unsigned bits (other
// programs write them).
bool parseUnsignedBeyondSigned(std::string_view s, std::uint64_t& out);
// Reals: decimal or exponent forms, "nan", "inf", "+infinity", "-infinity".
bool parseReal(std::string_view s, double& out);
void appendInteger(std::string& out, std::int64_t v);
// An integer value as written in XML and text: exact, also above INT64_MAX.
void appendInteger(std::string& out, const Value& v);
void appendReal(std::string& out, double d);

// The XML reader's two ways. The quick one reads the usual property lists
// (UTF-8, no internal DTD subset, no processing instructions, no attributes
// but <plist version>): true with the value, false when it leaves the
// document to libxml2, which reads every document and reports what is wrong.
// readXMLPropertyList tries the first, then the second.
bool readXMLQuickly(std::string_view bytes, Value& out);
Result<Value> readXMLWithLibxml2(std::string_view bytes);

// Trims ASCII white space.
std::string_view trim(std::string_view s);

}  // namespace fnd::plist
