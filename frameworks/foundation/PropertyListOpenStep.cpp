// Old-style text property lists: { key = value; }, ( a, b ), <0fbe>, quoted
// and unquoted strings, // and /* */ comments, and the string-table form
// (key = value; pairs without the outer braces).

#include <cmath>
#include <vector>

#include "foundation/PropertyList.h"
#include "foundation/PropertyListSupport.h"

namespace fnd {

namespace {

// Reads and writes the text form of property lists. The reader is a recursive descent over a
// single cursor: value() picks the form by its first character and calls itself for nested
// containers, and skip() runs between tokens. Each step returns false on failure, and the first
// error recorded is the one run() returns. The writer walks a value tree depth first and appends
// to one string. The text carries no types for scalars, so numbers, booleans and dates come back
// from the reader as strings.
constexpr const char* kFormat = "text";

// Reader and writer share this set, so a word written bare is read back whole. A space or "+" is
// not in it and forces quotes.
bool isUnquotedChar(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '/' || c == ':' || c == '.' || c == '-';
}

int hexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Every parsing step leaves i_ just past what it consumed. value(), string(), quoted() and data()
// expect the cursor on their first character, so callers skip white space and test for the end
// before calling them.
class TextReader {
public:
    explicit TextReader(std::string_view s) : s_(s) {}
    Result<Value> run();

private:
    // Keeps only the first failure and ignores later ones. It returns false so that a caller can
    // record the error and leave in one statement.
    bool fail(std::size_t at, std::string what) {
        if (!failed_) {
            failed_ = true;
            error_ = plist::corruptAtLine(kFormat, plist::lineAt(s_, at), what);
        }
        return false;
    }
    // Skips white space and comments; false on an unterminated comment.
    bool skip();
    bool atEnd() const { return i_ >= s_.size(); }
    // Does no bounds check: test atEnd() first.
    char peek() const { return s_[i_]; }
    bool value(Value& out, int depth);
    bool string(std::string& out);
    bool quoted(std::string& out);
    bool data(Value& out);
    bool dictionaryBody(Dictionary& d, int depth, bool braced);

    std::string_view s_;
    std::size_t i_ = 0;
    bool failed_ = false;
    Error error_;
};

bool TextReader::skip() {
    while (i_ < s_.size()) {
        char c = s_[i_];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            ++i_;
        } else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '/') {
            while (i_ < s_.size() && s_[i_] != '\n') ++i_;
        } else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '*') {
            std::size_t start = i_;
            auto end = s_.find("*/", i_ + 2);
            if (end == std::string_view::npos) return fail(start, "a /* comment is not closed");
            i_ = end + 2;
        } else {
            break;
        }
    }
    return true;
}

bool TextReader::quoted(std::string& out) {
    const char q = s_[i_];
    // The opening position is kept so that an unclosed string is reported at the line where it
    // starts, not at the end of the input.
    const std::size_t start = i_++;
    out.clear();
    for (;;) {
        if (i_ >= s_.size()) return fail(start, "a quoted string is not closed");
        // Plain text is copied in whole runs up to the next quote or backslash. The other kind of
        // quote is ordinary text here.
        std::size_t run = i_;
        while (i_ < s_.size() && s_[i_] != q && s_[i_] != '\\') ++i_;
        out.append(s_.data() + run, i_ - run);
        if (i_ >= s_.size()) return fail(start, "a quoted string is not closed");
        if (s_[i_] == q) {
            ++i_;
            break;
        }
        // Escape.
        std::size_t esc = i_++;
        if (i_ >= s_.size()) return fail(start, "a quoted string is not closed");
        char c = s_[i_++];
        switch (c) {
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'v': out += '\v'; break;
        case 'U':
        case 'u': {
            // Takes one to four hex digits and stops at the first other character, which stays in
            // the input as text.
            auto hex4 = [&](char32_t& v) {
                v = 0;
                int k = 0;
                for (; k < 4 && i_ < s_.size(); ++k) {
                    int h = hexValue(static_cast<unsigned char>(s_[i_]));
                    if (h < 0) break;
                    v = (v << 4) | static_cast<char32_t>(h);
                    ++i_;
                }
                return k > 0;
            };
            char32_t v;
            if (!hex4(v)) return fail(esc, "a \\U escape has no hex digits");
            // A high surrogate directly followed by an escaped low one forms a single character:
            // D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            if (v >= 0xD800 && v <= 0xDBFF && i_ + 1 < s_.size() && s_[i_] == '\\' &&
                (s_[i_ + 1] == 'U' || s_[i_ + 1] == 'u')) {
                // If the second escape is not a low surrogate, the cursor returns to its backslash
                // and the main loop reads it as an escape of its own.
                std::size_t save = i_;
                i_ += 2;
                char32_t lo;
                if (hex4(lo) && lo >= 0xDC00 && lo <= 0xDFFF) v = 0x10000 + ((v - 0xD800) << 10) + (lo - 0xDC00);
                else i_ = save;
            }
            plist::appendUTF8(out, v);  // a lone surrogate becomes U+FFFD
            break;
        }
        default:
            // An octal escape has one to three digits: \101 is 65, "A". Three digits can reach
            // 511, so the value is cut to eight bits and \777 gives 255.
            if (c >= '0' && c <= '7') {
                unsigned v = static_cast<unsigned>(c - '0');
                for (int k = 0; k < 2 && i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '7'; ++k)
                    v = v * 8 + static_cast<unsigned>(s_[i_++] - '0');
                plist::appendUTF8(out, static_cast<char32_t>(v & 0xFF));
            } else {
                out += c;  // \" \' \\ and any other character stand for themselves
            }
        }
    }
    return true;
}

bool TextReader::string(std::string& out) {
    char c = peek();
    if (c == '"' || c == '\'') return quoted(out);
    std::size_t start = i_;
    while (i_ < s_.size() && isUnquotedChar(static_cast<unsigned char>(s_[i_]))) ++i_;
    // No word character means no progress. Failing here keeps stray punctuation from passing as an
    // empty string, which has to be written with quotes.
    if (i_ == start) {
        std::string shown(1, c);
        if (static_cast<unsigned char>(c) < 0x20) shown = "a control character";
        return fail(start, "unexpected “" + shown + "”");
    }
    out.assign(s_.data() + start, i_ - start);
    return true;
}

bool TextReader::data(Value& out) {
    const std::size_t start = i_++;
    Bytes b;
    // Holds the first digit of a byte until its partner arrives; -1 means none is waiting. Digits
    // pair up across white space and comments, so "<0 f>" is the single byte 0x0F.
    int high = -1;
    for (;;) {
        if (!skip()) return false;
        if (i_ >= s_.size()) return fail(start, "data is not closed with “>”");
        unsigned char c = static_cast<unsigned char>(s_[i_]);
        if (c == '>') {
            ++i_;
            break;
        }
        int h = hexValue(c);
        if (h < 0) return fail(i_, "data holds a character that is not a hex digit");
        ++i_;
        if (high < 0) {
            high = h;
        } else {
            b.push_back(static_cast<std::uint8_t>(high << 4 | h));
            high = -1;
        }
    }
    if (high >= 0) return fail(start, "data has an odd number of hex digits");
    out = Value(std::move(b));
    return true;
}

// Reads pairs up to the closing brace, or up to the end of the input for a string table. The
// caller has already consumed the opening brace.
bool TextReader::dictionaryBody(Dictionary& d, int depth, bool braced) {
    for (;;) {
        if (!skip()) return false;
        if (atEnd()) {
            if (braced) return fail(s_.size(), "a dictionary is not closed with “}”");
            return true;
        }
        if (braced && peek() == '}') {
            ++i_;
            return true;
        }
        // Kept for the error below: when the input ends right after a key, the message points at
        // the key's line.
        std::size_t keyAt = i_;
        std::string key;
        if (!string(key)) return false;
        if (!skip()) return false;
        Value v;
        // Only string tables take this short form; inside braces "a;" fails for want of "=".
        if (!braced && !atEnd() && peek() == ';') {
            // String tables allow "key"; for key = key.
            v = Value(key);
        } else {
            if (atEnd() || peek() != '=') return fail(atEnd() ? keyAt : i_, "expected “=” after the key “" + key + "”");
            ++i_;
            if (!skip()) return false;
            if (atEnd()) return fail(s_.size(), "the value of “" + key + "” is missing");
            if (!value(v, depth + 1)) return false;
            if (!skip()) return false;
        }
        // A repeated key replaces the earlier value. The key is moved from here, so messages that
        // quote it must come before this line.
        d.insert_or_assign(std::move(key), std::move(v));
        // After the last pair a closing brace is left in place, and the next pass of the loop
        // consumes it. A string table has no such way out and needs the semicolon after its last
        // pair too.
        if (!atEnd() && peek() == ';') {
            ++i_;
        } else if (braced && !atEnd() && peek() == '}') {
            // Tolerate a missing “;” after the last pair.
        } else {
            return fail(atEnd() ? s_.size() : i_, "expected “;” after a value");
        }
    }
}

bool TextReader::value(Value& out, int depth) {
    // Bounds the recursion, so deeply nested input gives an error instead of exhausting the stack.
    // The top value has depth 0 and each container adds one.
    if (depth > plist::kMaxDepth) return fail(i_, "containers nest too deeply");
    char c = peek();
    if (c == '{') {
        ++i_;
        Dictionary d;
        if (!dictionaryBody(d, depth, true)) return false;
        out = Value(std::move(d));
        return true;
    }
    if (c == '(') {
        const std::size_t start = i_++;
        Array a;
        for (;;) {
            if (!skip()) return false;
            if (atEnd()) return fail(start, "an array is not closed with “)”");
            // This test also runs after a comma, so "(a, )" is an array of one element and "()" an
            // empty one.
            if (peek() == ')') {
                ++i_;
                break;
            }
            Value v;
            if (!value(v, depth + 1)) return false;
            a.push_back(std::move(v));
            if (!skip()) return false;
            if (atEnd()) return fail(start, "an array is not closed with “)”");
            if (peek() == ',') {
                ++i_;
            } else if (peek() != ')') {
                return fail(i_, "expected “,” or “)” in an array");
            }
        }
        out = Value(std::move(a));
        return true;
    }
    if (c == '<') return data(out);
    std::string s;
    if (!string(s)) return false;
    // An unquoted 5 becomes the string "5"; nothing here turns words into numbers.
    out = Value(std::move(s));
    return true;
}

// Reads one value, and if that turns out to be the first key of a string table, starts over and
// reads the whole input as pairs.
Result<Value> TextReader::run() {
    // Steps over a UTF-8 byte order mark, which skip() would not treat as white space.
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") i_ = 3;
    if (!skip()) return error_;
    if (atEnd()) return Value(Dictionary{});  // an empty string table
    std::size_t start = i_;
    // Must be noted before value() moves the cursor. Only a string can be a table's first key, so
    // "(a) = b;" stays an error.
    bool quotedOrWord = peek() != '{' && peek() != '(' && peek() != '<';
    Value v;
    if (!value(v, 0)) return error_;
    if (!skip()) return error_;
    if (atEnd()) return v;
    // In "a = 1;" the first read takes just "a" and stops at "=". The cursor then goes back so
    // that dictionaryBody sees that key again.
    if (quotedOrWord && (peek() == '=' || peek() == ';')) {
        // A string table: key = value; pairs at the top level.
        i_ = start;
        Dictionary d;
        if (!dictionaryBody(d, 0, false)) return error_;
        return Value(std::move(d));
    }
    fail(i_, "unexpected text after the value");
    return error_;
}

// ---------------------------------------------------------------------------
// Writing

class TextWriter {
public:
    std::string out;
    // Appends to out as it goes, so a false return leaves partial text there that must not be
    // used. depth serves both as the nesting limit and as the number of tabs.
    bool write(const Value& v, int depth);
    const Error& error() const { return trail_.error(); }

private:
    void indent(int depth) { out.append(static_cast<std::size_t>(depth), '\t'); }
    void string(std::string_view s);
    bool fail(std::string_view what) { return trail_.fail(what); }
    // Follows the path to the current element. enter() and leave() must pair up around a
    // container's elements; a failed write returns without leave(), and error() is read from the
    // trail as it then stands.
    plist::WriteTrail trail_{kFormat};
};

void TextWriter::string(std::string_view s) {
    // An empty string needs its quotes, because the reader refuses an empty word.
    bool bare = !s.empty();
    for (unsigned char c : s)
        if (!isUnquotedChar(c)) {
            bare = false;
            break;
        }
    // A bare word holding "//" or "/*" would read back as the start of a comment.
    if (bare && (s.find("//") != std::string_view::npos || s.find("/*") != std::string_view::npos)) bare = false;
    if (bare) {
        out += s;
        return;
    }
    out += '"';
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char buf[8];
                // Always four digits, because the reader takes up to four: byte 1 followed by "a"
                // is written \U0001a, and a shorter escape would swallow the "a". Bytes of 0x80
                // and above are copied as they are.
                std::snprintf(buf, sizeof buf, "\\U%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

bool TextWriter::write(const Value& v, int depth) {
    if (depth > plist::kMaxDepth) return fail("containers nest too deeply");
    switch (v.type()) {
    case ValueType::Null: return fail("null has no property list form");
    case ValueType::Boolean: out += v.boolValue() ? "1" : "0"; return true;
    case ValueType::Integer: plist::appendInteger(out, v); return true;
    // Goes through string() because the shortest form may need quotes: 1e+20 holds a "+".
    case ValueType::Real: string(formatReal(v.realValue())); return true;
    case ValueType::Date: {
        // "2001-01-01 00:00:00 +0000"
        std::string s = xmlDateString(v.dateValue());
        s[10] = ' ';
        s.pop_back();
        s += " +0000";
        string(s);
        return true;
    }
    case ValueType::String:
        // Checked before anything is appended, since string() copies high bytes without looking at
        // them.
        if (!plist::isValidUTF8(v.stringValue())) return fail("a string is not valid UTF-8");
        string(v.stringValue());
        return true;
    case ValueType::Data: {
        static const char kHex[] = "0123456789abcdef";
        out += '<';
        const Bytes& b = v.dataValue();
        for (std::size_t i = 0; i < b.size(); ++i) {
            // A space after every four bytes, as in <00010203 04>; the reader skips it.
            if (i && i % 4 == 0) out += ' ';
            out += kHex[b[i] >> 4];
            out += kHex[b[i] & 15];
        }
        out += '>';
        return true;
    }
    case ValueType::Array: {
        const Array& a = v.arrayValue();
        if (a.empty()) {
            out += "()";
            return true;
        }
        out += "(\n";
        trail_.enter();
        for (std::size_t i = 0; i < a.size(); ++i) {
            trail_.atIndex(i);
            indent(depth + 1);
            if (!write(a[i], depth + 1)) return false;
            out += i + 1 < a.size() ? ",\n" : "\n";
        }
        trail_.leave();
        indent(depth);
        out += ')';
        return true;
    }
    case ValueType::Dictionary: {
        const Dictionary& d = v.dictionaryValue();
        if (d.empty()) {
            out += "{}";
            return true;
        }
        out += "{\n";
        trail_.enter();
        for (const auto& [k, e] : d) {
            // Set before the key itself is checked, so that a bad key is also reported with the
            // trail at this entry.
            trail_.atKey(k);
            indent(depth + 1);
            if (!plist::isValidUTF8(k)) return fail("a key is not valid UTF-8");
            string(k);
            out += " = ";
            if (!write(e, depth + 1)) return false;
            out += ";\n";
        }
        trail_.leave();
        indent(depth);
        out += '}';
        return true;
    }
    }
    // Every case above returns, so only a type outside the list gets here.
    return fail("unknown value type");
}

}  // namespace

Result<Value> readOpenStepPropertyList(std::string_view bytes) {
    TextReader r(bytes);
    return r.run();
}

Result<std::string> writeOpenStepPropertyList(const Value& v) {
    TextWriter w;
    if (!w.write(v, 0)) return w.error();
    w.out += '\n';
    // A member of a local object is not moved implicitly on return, so without std::move the text
    // would be copied.
    return std::move(w.out);
}

}  // namespace fnd
