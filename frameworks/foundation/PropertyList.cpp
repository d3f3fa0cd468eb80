// Format detection, dispatch, file reading and atomic file writing, and the
// small helpers the codecs share.

#include "foundation/PropertyList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include "foundation/PropertyListSupport.h"

namespace fnd {
namespace plist {

// Detects which encoding a property list uses, hands the bytes to the matching codec, and moves
// whole files in and out with errors that carry the path. A file read collects the bytes and
// passes them to readPropertyList, which looks at the first bytes, converts UTF-16 text and picks
// a reader; a file write encodes through writePropertyList before it touches the disk, then goes
// through a temporary file and a rename. The plist helpers serve the codecs with error building,
// key paths, Base64, UTF-8 and number text. The only shared state is the constant Base64 tables.
Error corrupt(std::string_view format, std::string_view where, std::string_view what) {
    // An empty format names no kind: "The property list couldn’t be read".
    std::string d = "The ";
    if (!format.empty()) {
        d += format;
        d += ' ';
    }
    d += "property list couldn’t be read";
    if (!where.empty()) {
        d += " (";
        d += where;
        d += ")";
    }
    d += ": ";
    d += what;
    d += ".";
    return Error(PlatformErrorDomain, PropertyListReadCorruptError, std::move(d),
                 "The data isn’t in the correct format.");
}

// A line of zero or less means the position is unknown: the message then names no line and
// userInfo gets no "Line" entry.
Error corruptAtLine(std::string_view format, long line, std::string_view what) {
    Error e = corrupt(format, line > 0 ? "line " + std::to_string(line) : std::string(), what);
    if (line > 0) e.userInfo["Line"] = Value(static_cast<long long>(line));
    return e;
}

Error corruptAtOffset(std::string_view format, std::uint64_t offset, std::string_view what) {
    // The longest text is "offset " plus 20 digits and the terminator, 28 bytes, so 40 never
    // truncates.
    char where[40];
    std::snprintf(where, sizeof where, "offset %llu", static_cast<unsigned long long>(offset));
    Error e = corrupt(format, where, what);
    e.userInfo["Offset"] = Value(static_cast<long long>(offset));
    return e;
}

Error invalidForWriting(std::string_view format, std::string_view keyPath, std::string_view what) {
    std::string d = "The value";
    if (!keyPath.empty()) {
        d += " at “";
        d += keyPath;
        d += "”";
    }
    d += " can’t be written as a ";
    d += format;
    d += " property list: ";
    d += what;
    d += ".";
    Error e(PlatformErrorDomain, PropertyListWriteInvalidError, std::move(d));
    if (!keyPath.empty()) e.userInfo["KeyPath"] = Value(std::string(keyPath));
    return e;
}

// Only the first failure is kept, so callers that return false all the way up cannot replace the
// precise error with a vaguer one. The path is built here and not while walking, which keeps
// successful writes cheap. It always answers false so that callers can return it directly.
bool WriteTrail::fail(std::string_view what) {
    if (failed_) return false;
    failed_ = true;
    std::string path;
    // A non-null key marks a dictionary step and a null one an array step. Key "a", index 2, key
    // "b" gives "a", then "a[2]", then "a[2].b".
    for (std::size_t i = 0; i < keys_.size(); ++i)
        path = keys_[i] ? joinKeyPath(path, *keys_[i]) : joinKeyPath(path, indices_[i]);
    error_ = invalidForWriting(format_, path, what);
    return false;
}

std::string joinKeyPath(std::string_view path, std::string_view key) {
    std::string s(path);
    if (!s.empty()) s += '.';
    s += key;
    return s;
}

std::string joinKeyPath(std::string_view path, std::size_t index) {
    std::string s(path);
    s += '[';
    s += std::to_string(index);
    s += ']';
    return s;
}

long lineAt(std::string_view text, std::size_t offset) {
    if (offset > text.size()) offset = text.size();
    long line = 1;
    for (std::size_t i = 0; i < offset; ++i)
        if (text[i] == '\n') ++line;
    return line;
}

namespace {
const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Maps each byte to its 6-bit value 0 to 63, or to a negative class: -1 is not allowed, -2 is
// padding and -3 is white space to skip. decodeBase64 depends on these exact codes.
struct Base64Table {
    std::int8_t v[256];
    Base64Table() {
        std::memset(v, -1, sizeof v);
        for (int i = 0; i < 64; ++i) v[static_cast<unsigned char>(kBase64[i])] = static_cast<std::int8_t>(i);
        v[static_cast<unsigned char>('=')] = -2;
        for (unsigned char c : {' ', '\t', '\n', '\r', '\f', '\v'}) v[c] = -3;
    }
};
const Base64Table kBase64Table;
}  // namespace

// Appends to out without clearing it. The final size is known beforehand, four characters for each
// started group of three bytes (4 bytes give 8 characters), so the loop writes through a pointer
// without growing the string.
void appendBase64(std::string& out, const std::uint8_t* p, std::size_t n) {
    std::size_t start = out.size();
    out.resize(start + (n + 2) / 3 * 4);
    char* o = out.data() + start;
    std::size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        std::uint32_t t = (std::uint32_t(p[i]) << 16) | (std::uint32_t(p[i + 1]) << 8) | p[i + 2];
        *o++ = kBase64[t >> 18];
        *o++ = kBase64[(t >> 12) & 63];
        *o++ = kBase64[(t >> 6) & 63];
        *o++ = kBase64[t & 63];
    }
    // One leftover byte gives two characters and "==", two give three characters and "=". The
    // single byte 0x66 becomes 0x660000, whose top sextets are 25 and 32, so the output is "Zg==".
    if (i < n) {
        std::uint32_t t = std::uint32_t(p[i]) << 16;
        if (i + 1 < n) t |= std::uint32_t(p[i + 1]) << 8;
        *o++ = kBase64[t >> 18];
        *o++ = kBase64[(t >> 12) & 63];
        *o++ = i + 1 < n ? kBase64[(t >> 6) & 63] : '=';
        *o++ = '=';
    }
}

// Skips white space anywhere and takes input without padding, but padding that is present must
// fit. When the answer is false, out may already hold the bytes decoded so far.
bool decodeBase64(std::string_view in, Bytes& out) {
    out.clear();
    out.reserve(in.size() / 4 * 3);
    std::uint32_t acc = 0;
    int bits = 0, pad = 0;
    for (unsigned char c : in) {
        int v = kBase64Table.v[c];
        if (v == -3) continue;
        if (v == -1) return false;
        if (v == -2) {
            ++pad;
            continue;
        }
        if (pad) return false;  // data after padding
        // Older bits may shift out at the top of acc; at most 12 bits are pending here, so nothing
        // still needed is lost. For "Zg==" acc reaches 0x660 with 12 bits, giving the byte 0x66
        // and leaving 4 bits.
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>(acc >> bits));
        }
    }
    // 6 leftover bits cannot come from whole bytes; padding, when present, must complete the group.
    if (bits == 6) return false;
    // Two characters in the last group leave 4 bits and need "==", three leave 2 bits and need
    // "=". With no bits left the group is already complete, so any padding is an error.
    if (pad && (pad > 2 || (bits == 4 && pad != 2) || (bits == 2 && pad != 1) || bits == 0)) return false;
    return true;
}

// Writes one to four bytes; U+20AC becomes E2 82 AC. Surrogates and values above 0x10FFFF are
// written as U+FFFD, so the bytes appended are valid UTF-8 for any input, and the UTF-16 and
// Latin-1 decoders need no check of their own.
void appendUTF8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c <= 0x10FFFF) {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        appendUTF8(out, 0xFFFD);
    }
}

// Decodes one character at i and moves i past it. The caller must make sure that i < s.size().
// valid is only ever set to false, so it has to start out true.
char32_t nextUTF8(std::string_view s, std::size_t& i, bool* valid) {
    auto bad = [&]() -> char32_t {
        // Only one byte is skipped after an error, so decoding can pick up again at the next byte,
        // and a loop over the string always moves forward.
        ++i;
        if (valid) *valid = false;
        return 0xFFFD;
    };
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    int n;
    char32_t cp;
    if ((c & 0xE0) == 0xC0) { n = 1; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { n = 2; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { n = 3; cp = c & 0x07; }
    else return bad();
    // The last continuation byte sits at i + n and must be inside the string: a three-byte lead at
    // 0 in a two-byte string gives 0 + 2 >= 2 and is refused before s is read beyond its end.
    if (i + static_cast<std::size_t>(n) >= s.size()) return bad();
    for (int k = 1; k <= n; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) return bad();
        cp = (cp << 6) | (d & 0x3F);
    }
    static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, which spell a character in more bytes than it needs: C0 80 decodes
    // to 0, below the two-byte minimum of 0x80. Encoded surrogates and values beyond Unicode are
    // refused too.
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return bad();
    i += n + 1;
    return cp;
}

bool isValidUTF8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        // Fast path over ASCII.
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        bool ok = true;
        nextUTF8(s, i, &ok);
        if (!ok) return false;
    }
    return true;
}

std::string_view trim(std::string_view s) {
    auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && ws(s.front())) s.remove_prefix(1);
    while (!s.empty() && ws(s.back())) s.remove_suffix(1);
    return s;
}

namespace {

// An integer's sign and magnitude: optional sign, decimal or 0x hex digits,
// the magnitude within 64 unsigned bits.
bool parseSignAndMagnitude(std::string_view s, bool& negative, std::uint64_t& magnitude) {
    s = trim(s);
    negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    // At least one digit must follow the prefix. A bare "0x" stays decimal, where parsing stops at
    // the "x" and the check for a fully used string fails.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty()) return false;
    // from_chars takes no sign for an unsigned type, so a second sign such as "--5" fails here.
    // The return below also refuses trailing characters and magnitudes beyond 64 bits.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
    return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

bool parseInteger(std::string_view s, std::int64_t& out) {
    bool negative = false;
    std::uint64_t mag = 0;
    if (!parseSignAndMagnitude(s, negative, mag)) return false;
    if (negative) {
        // The negative side reaches one further than the positive: a magnitude of
        // 9223372036854775808 is allowed only with a minus sign.
        if (mag > std::uint64_t(INT64_MAX) + 1) return false;
        // The subtraction is done unsigned, where wrapping is defined; negating the smallest
        // 64-bit integer as a signed value would overflow.
        out = static_cast<std::int64_t>(0 - mag);
    } else {
        if (mag > std::uint64_t(INT64_MAX)) return false;
        out = static_cast<std::int64_t>(mag);
    }
    return true;
}

// Accepts just the range that parseInteger refuses as too large, from 9223372036854775808 to
// 18446744073709551615. The two never both accept the same text, so a caller can try one after the
// other. Any minus sign is refused.
bool parseUnsignedBeyondSigned(std::string_view s, std::uint64_t& out) {
    bool negative = false;
    std::uint64_t mag = 0;
    if (!parseSignAndMagnitude(s, negative, mag) || negative || mag <= std::uint64_t(INT64_MAX)) return false;
    out = mag;
    return true;
}

// out may be written even when the answer is false: "1.5x" stores 1.5 before the leftover "x" is
// noticed.
bool parseReal(std::string_view s, double& out) {
    s = trim(s);
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    // from_chars accepts a leading "-" but not "+", so the sign is handled above and a second one
    // is refused here; otherwise "+-5" would read as -5.
    if (s.empty() || s[0] == '+' || s[0] == '-') return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // On a range error from_chars still points past the whole number, so "1e999" passes this check
    // and reaches the strtod branch, while "1e999x" fails.
    if (p != s.data() + s.size()) return false;
    if (ec == std::errc::result_out_of_range) {
        // Overflow reads as infinity and underflow as zero, as strtod does.
        out = std::strtod(std::string(s).c_str(), nullptr);
    } else if (ec != std::errc()) {
        return false;
    }
    if (negative) out = -out;
    return true;
}

void appendInteger(std::string& out, std::int64_t v) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// Values above the signed 64-bit maximum must be fetched through the unsigned accessor; all others
// go to the signed overload.
void appendInteger(std::string& out, const Value& v) {
    if (!v.isUnsignedInteger()) return appendInteger(out, v.integerValue());
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v.unsignedIntegerValue());
    out.append(buf, r.ptr);
}

// The spellings for NaN and the infinities are ones that parseReal reads back. Finite values use
// the shortest digits that restore the same double, at most 24 characters, so the buffer of 32
// cannot run short.
void appendReal(std::string& out, double d) {
    if (std::isnan(d)) {
        out += "nan";
        return;
    }
    if (std::isinf(d)) {
        out += d > 0 ? "+infinity" : "-infinity";
        return;
    }
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    out.append(buf, r.ptr);
}

}  // namespace plist

namespace {

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// UTF-16 with a byte order mark, converted to UTF-8 (text property lists and
// string tables are often stored that way).
bool decodeUTF16WithBOM(std::string_view in, std::string& out) {
    if (in.size() < 2) return false;
    bool big;
    auto b0 = static_cast<unsigned char>(in[0]), b1 = static_cast<unsigned char>(in[1]);
    if (b0 == 0xFE && b1 == 0xFF) big = true;
    else if (b0 == 0xFF && b1 == 0xFE) big = false;
    else return false;
    out.clear();
    out.reserve(in.size());
    // The division drops an odd last byte, so unit never reads past the input.
    std::size_t n = (in.size() - 2) / 2;
    auto unit = [&](std::size_t k) -> char16_t {
        auto a = static_cast<unsigned char>(in[2 + 2 * k]), b = static_cast<unsigned char>(in[3 + 2 * k]);
        return big ? char16_t((a << 8) | b) : char16_t((b << 8) | a);
    };
    for (std::size_t k = 0; k < n; ++k) {
        char32_t c = unit(k);
        if (c >= 0xD800 && c <= 0xDBFF && k + 1 < n) {
            char32_t lo = unit(k + 1);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                // Joins two halves of ten bits each: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
                // 0x1F600. A surrogate without its partner falls through and appendUTF8 turns it
                // into U+FFFD.
                c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
                ++k;
            }
        }
        plist::appendUTF8(out, c);
    }
    return true;
}

std::string_view skipLeading(std::string_view s) {
    if (startsWith(s, "\xEF\xBB\xBF")) s.remove_prefix(3);
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    return s.substr(i);
}

// "<" starts XML unless it is old-style data: hex digits and white space up to ">".
bool looksLikeXML(std::string_view s) {
    // "<0fbe>" reaches ">" with hex digits only and counts as data; "<plist" stops at the "p" and
    // counts as XML. Without any ">" or other character the answer is XML.
    if (s.empty() || s[0] != '<') return false;
    for (std::size_t i = 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == '>') return false;
        if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return true;
    }
    return true;
}

}  // namespace

bool isValidUTF8(std::string_view s) { return plist::isValidUTF8(s); }

Result<Value> readPropertyList(std::string_view bytes, PropertyListFormat* detected) {
    // Only "bplist" is compared, without the version digits. The binary reader then demands
    // "bplist00", so another version gets a binary error and is not parsed as text.
    if (startsWith(bytes, "bplist")) {
        if (detected) *detected = PropertyListFormat::Binary;
        return readBinaryPropertyList(bytes);
    }
    // text may become a view of this string, so it has to live until the reader returns.
    std::string converted;
    std::string_view text = bytes;
    if (decodeUTF16WithBOM(bytes, converted)) text = converted;
    std::string_view lead = skipLeading(text);
    // Blank input must stop here, because the old-style reader accepts input without a value as an
    // empty table. As on the other paths, detected is set even though the result is an error.
    if (lead.empty()) {
        if (detected) *detected = PropertyListFormat::OpenStep;
        return plist::corrupt({}, {}, "there is no content");
    }
    if (looksLikeXML(lead)) {
        if (detected) *detected = PropertyListFormat::XML;
        // libxml2 reads the encoding (and a UTF-16 byte order mark) itself.
        return readXMLPropertyList(bytes);
    }
    if (detected) *detected = PropertyListFormat::OpenStep;
    // The parser gets text and not lead, so leading white space and a UTF-8 byte order mark are
    // still in it.
    return readOpenStepPropertyList(text);
}

namespace {

// err must be the errno of the failed call, taken before any other call can change it. The system
// error stays attached as the underlying error, so codes without a case of their own, such as
// EISDIR, can still be told apart.
Error readError(int err, const std::string& path) {
    long code = FileReadUnknownError;
    std::string what = "The file “" + path + "” couldn’t be opened.";
    if (err == ENOENT || err == ENOTDIR) {
        code = FileReadNoSuchFileError;
        what = "The file “" + path + "” couldn’t be opened because there is no such file.";
    } else if (err == EACCES || err == EPERM) {
        code = FileReadNoPermissionError;
        what = "The file “" + path + "” couldn’t be opened because you don’t have permission to view it.";
    }
    Error e(PlatformErrorDomain, code, what);
    e.userInfo["FilePath"] = Value(path);
    e.withUnderlying(Error::posix(err, path));
    return e;
}

Error writeError(int err, const std::string& path) {
    long code = FileWriteUnknownError;
    std::string what = "The file “" + path + "” couldn’t be saved.";
    if (err == EACCES || err == EPERM) {
        code = FileWriteNoPermissionError;
        what = "The file “" + path + "” couldn’t be saved because you don’t have permission.";
    } else if (err == ENOSPC || err == EDQUOT) {
        code = FileWriteOutOfSpaceError;
        what = "The file “" + path + "” couldn’t be saved because there isn’t enough space.";
    } else if (err == EROFS) {
        code = FileWriteVolumeReadOnlyError;
        what = "The file “" + path + "” couldn’t be saved because the volume is read only.";
    } else if (err == ENOENT || err == ENOTDIR) {
        code = FileWriteInvalidFileNameError;
        what = "The file “" + path + "” couldn’t be saved because the folder doesn’t exist.";
    }
    Error e(PlatformErrorDomain, code, what);
    e.userInfo["FilePath"] = Value(path);
    e.withUnderlying(Error::posix(err, path));
    return e;
}

// write may take only part of the buffer or be interrupted by a signal, so the loop goes on from
// where it stopped. On false, errno still holds the cause for the caller.
bool writeAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

}  // namespace

Result<Value> readPropertyListFile(const std::string& path, PropertyListFormat* detected) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return readError(errno, path);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // errno is saved first because close may overwrite it.
        int err = errno;
        ::close(fd);
        return readError(err, path);
    }
    // A directory can be opened read-only, so it is turned away explicitly.
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return readError(EISDIR, path);
    }
    // The codecs see only bytes and cannot know the file, so the path is added to their errors
    // here.
    auto finish = [&](Result<Value> result) -> Result<Value> {
        if (result.ok()) return result;
        Error e = result.error();
        e.userInfo["FilePath"] = Value(path);
        return e;
    };
    // Read, not mapped: a file that shrinks while it is read must give an error, not a bus error.
    std::string bytes;
    // The size is only a hint for the allocation. The loop below reads until the end of the file,
    // so files that report size 0 or grow meanwhile are handled.
    if (S_ISREG(st.st_mode) && st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buf[1 << 16];
    for (;;) {
        ssize_t r = ::read(fd, buf, sizeof buf);
        if (r < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            return readError(err, path);
        }
        if (r == 0) break;
        bytes.append(buf, static_cast<std::size_t>(r));
    }
    ::close(fd);
    return finish(readPropertyList(bytes, detected));
}

Result<std::string> writePropertyList(const Value& v, PropertyListFormat format) {
    switch (format) {
    case PropertyListFormat::XML: return writeXMLPropertyList(v);
    case PropertyListFormat::Binary: return writeBinaryPropertyList(v);
    case PropertyListFormat::OpenStep: return writeOpenStepPropertyList(v);
    }
    // Reached only when format holds a number that is not one of the enumerators.
    return Error(PlatformErrorDomain, PropertyListWriteInvalidError, "Unknown property list format.");
}

Status writePropertyListFile(const Value& v, const std::string& path, PropertyListFormat format) {
    // Encoding comes first, so a value that cannot be written fails before any file is created.
    auto bytes = writePropertyList(v, format);
    if (!bytes.ok()) return bytes.error();

    // The temporary file must be in the target's own directory, as rename cannot move a file
    // between file systems. "a.plist" gives "." and "a.plist"; "/a.plist" gives "/" and "a.plist".
    std::string dir = ".";
    std::string name = path;
    if (auto slash = path.rfind('/'); slash != std::string::npos) {
        dir = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }

    // The temporary file is created with the umask applied (mode 0666), then
    // given the mode of the file it replaces, if any.
    std::random_device rd;
    std::mt19937_64 rng((std::uint64_t(rd()) << 32) ^ rd() ^ std::uint64_t(::getpid()));
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%016llx~", static_cast<unsigned long long>(rng()));
        temp = (dir == "/" ? std::string("/") : dir + "/") + "." + name + suffix;
        // O_EXCL makes the open fail if the name is taken, so no existing file is overwritten.
        // Only that case is tried again with a new name; any other error ends the write.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return writeError(errno, path);
    }
    if (fd < 0) return writeError(EEXIST, path);

    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        return writeError(err, path);
    };
    struct stat old {};
    // fchmod is not subject to the umask, so the old permissions carry over exactly. Its result is
    // ignored: failing to copy the mode does not stop the save.
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
    if (!writeAll(fd, bytes->data(), bytes->size())) return fail(errno);
    // The data must be on disk before the rename; otherwise a crash could leave the final name
    // pointing at an incomplete file.
    if (::fsync(fd) != 0) return fail(errno);
    // close can report a late write error. It is not sent through fail, which would close the
    // descriptor a second time.
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return writeError(err, path);
    }
    // Up to this point path still shows the previous file; the rename replaces it in one step, so
    // other processes see either the old or the new content.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return writeError(err, path);
    }
    // Make the rename itself durable.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place, so failing to open or sync the directory is not reported
    // as an error.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

}  // namespace fnd
