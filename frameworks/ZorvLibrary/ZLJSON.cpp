/*
 * Reads JSON text into fnd values with a recursive-descent parser whose cursor never moves back.
 * parseJSON hands the text to a Parser, whose value() looks at one character to choose the kind
 * and calls itself for the members of objects and arrays. The methods share the cursor i and the
 * first error. A reading method leaves i just past what it read and answers false on failure,
 * which its callers pass straight up, so the result is a whole value or an error.
 */
#include "ZorvLibrary/ZLJSON.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace zl {

namespace {

// s is a view, so the text must outlive the parser.
struct Parser {
    std::string_view s;
    std::size_t i = 0;
    std::string error;

    void ws() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    }
    // Keeps the first message, the one nearest the cause, and always answers false so that callers
    // can return its result. The offset is where the cursor stands, often just past the offending
    // character.
    bool fail(const char* what) {
        if (error.empty()) error = std::string(what) + " at offset " + std::to_string(i);
        return false;
    }
    // What follows the word is not looked at: for "truex" the word matches and the x is refused
    // afterwards, by the enclosing list or object or by parseJSON's check for trailing text.
    bool literal(std::string_view word) {
        if (s.substr(i, word.size()) != word) return fail("unexpected text");
        i += word.size();
        return true;
    }
    // Packs the code point into one to four bytes: U+20AC takes the three-byte branch and gives E2
    // 82 AC. Surrogates must be combined or refused by the caller first, as they are not tested
    // here.
    static void utf8(unsigned cp, std::string& out) {
        if (cp < 0x80) out += static_cast<char>(cp);
        else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    bool hex4(unsigned& v) {
        if (i + 4 > s.size()) return fail("short escape");
        v = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = s[i++];
            v <<= 4;
            if (c >= '0' && c <= '9') v |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') v |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') v |= static_cast<unsigned>(c - 'A' + 10);
            else return fail("bad escape");
        }
        return true;
    }
    bool string(std::string& out) {
        if (i >= s.size() || s[i] != '"') return fail("expected a string");
        ++i;
        while (i < s.size()) {
            const char c = s[i++];
            if (c == '"') return true;
            // Without the cast, a byte of a UTF-8 sequence would be negative where char is signed
            // and be refused as a control character.
            if (static_cast<unsigned char>(c) < 0x20) return fail("control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i >= s.size()) break;
            const char e = s[i++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    unsigned cp = 0;
                    if (!hex4(cp)) return false;
                    if (cp >= 0xD800 && cp < 0xDC00) {
                        unsigned lo = 0;
                        if (i + 2 > s.size() || s[i] != '\\' || s[i + 1] != 'u') return fail("lone surrogate");
                        i += 2;
                        if (!hex4(lo) || lo < 0xDC00 || lo > 0xDFFF) return fail("bad surrogate");
                        // Either half carries 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) +
                        // 0x200 = 0x1F600.
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                    } else if (cp >= 0xDC00 && cp < 0xE000) {
                        return fail("lone surrogate");
                    }
                    utf8(cp, out);
                    break;
                }
                default: return fail("bad escape");
            }
        }
        return fail("unterminated string");
    }
    bool number(fnd::Value& out) {
        const std::size_t start = i;
        if (i < s.size() && s[i] == '-') ++i;
        if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return fail("bad number");
        // A leading 0 stands alone, so for "01" the number ends after the 0 and the 1 is refused
        // by whoever reads on.
        if (s[i] == '0') ++i;
        else
            while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
        bool real = false;
        if (i < s.size() && s[i] == '.') {
            real = true;
            ++i;
            if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return fail("bad number");
            while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
        }
        if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
            real = true;
            ++i;
            if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
            if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return fail("bad number");
            while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
        }
        const std::string text(s.substr(start, i - start));
        // Whole numbers of up to 17 characters, sign included, are sure to fit a long long, so
        // strtoll needs no overflow check. Longer ones become doubles, which may round their last
        // digits.
        if (!real && text.size() < 18) out = fnd::Value(static_cast<long long>(std::strtoll(text.c_str(), nullptr, 10)));
        else out = fnd::Value(std::strtod(text.c_str(), nullptr));
        return true;
    }
    bool value(fnd::Value& out, int depth) {
        // The outermost value has depth 0, so one inside 64 containers is still read and one
        // inside 65 is refused. This bounds the recursion and the stack it takes.
        if (depth > 64) return fail("nested too deeply");
        ws();
        if (i >= s.size()) return fail("unexpected end");
        const char c = s[i];
        if (c == '{') {
            ++i;
            fnd::Dictionary d;
            ws();
            if (i < s.size() && s[i] == '}') {
                ++i;
                out = fnd::Value(d);
                return true;
            }
            for (;;) {
                ws();
                std::string key;
                if (!string(key)) return false;
                ws();
                if (i >= s.size() || s[i] != ':') return fail("expected ':'");
                ++i;
                fnd::Value v;
                if (!value(v, depth + 1)) return false;
                // A repeated key overwrites the earlier value: the last one wins.
                d[key] = std::move(v);
                ws();
                if (i < s.size() && s[i] == ',') {
                    ++i;
                    continue;
                }
                if (i < s.size() && s[i] == '}') {
                    ++i;
                    out = fnd::Value(d);
                    return true;
                }
                return fail("expected ',' or '}'");
            }
        }
        if (c == '[') {
            ++i;
            fnd::Array a;
            ws();
            if (i < s.size() && s[i] == ']') {
                ++i;
                out = fnd::Value(a);
                return true;
            }
            for (;;) {
                fnd::Value v;
                if (!value(v, depth + 1)) return false;
                a.push_back(std::move(v));
                ws();
                if (i < s.size() && s[i] == ',') {
                    ++i;
                    continue;
                }
                if (i < s.size() && s[i] == ']') {
                    ++i;
                    out = fnd::Value(a);
                    return true;
                }
                return fail("expected ',' or ']'");
            }
        }
        if (c == '"') {
            std::string str;
            if (!string(str)) return false;
            out = fnd::Value(str);
            return true;
        }
        // The comma operator makes the assignment count as true, so a matched word answers true
        // whatever value it stored.
        if (c == 't') return literal("true") && (out = fnd::Value(true), true);
        if (c == 'f') return literal("false") && (out = fnd::Value(false), true);
        if (c == 'n') return literal("null") && (out = fnd::Value(), true);
        // Whatever is left must be a number; a stray character, or a ] after a trailing comma,
        // ends up here as "bad number".
        return number(out);
    }
};

}  // namespace

fnd::Result<fnd::Value> parseJSON(std::string_view text) {
    Parser p;
    p.s = text;
    fnd::Value v;
    if (!p.value(v, 0)) return fnd::Error(fnd::PlatformErrorDomain, fnd::PropertyListReadCorruptError, "Malformed JSON: " + p.error);
    p.ws();
    // value() stops after one complete value, so "1 2" gets here with the cursor on the 2.
    if (p.i != text.size()) return fnd::Error(fnd::PlatformErrorDomain, fnd::PropertyListReadCorruptError, "Malformed JSON: text after the value");
    return v;
}

}  // namespace zl
