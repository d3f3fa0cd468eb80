/*
 * Turns typed text such as "3 ft 6 in" or "2*(1/4 in)" into a value and a unit. The text is first
 * cut into tokens, then a recursive-descent parser evaluates them directly, with no syntax tree:
 * sums call products, products call signed values, and those call numbers with their units. While
 * parsing, distances are held in points and plain numbers stay unscaled; only the last step
 * converts back, to the first unit named or else the default. The first error ends the parse and
 * is handed up through every level unchanged.
 */
#include "DravelScale/ZDDistanceParse.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "DravelScale/ZDScale.h"
#include "DravelScale/ZDScaleUnits.h"

double ZDDistance::points() const { return value * ZDScaleUnits::pointsPerUnit(units); }

namespace {

enum class Tok { Number, Word, Plus, Minus, Times, Divide, Open, Close, Percent, Feet, Inches, End };

// A view of the text is not kept: each token owns a copy of its piece, so error messages can quote
// it later.
struct Token {
    Tok kind;
    double number = 0;
    std::string text;  // as typed, for messages
};

fnd::Error parseError(int code, std::string description) {
    return fnd::Error(ZDScaleErrorDomain, code, std::move(description));
}

std::string quoted(std::string_view s) { return "\u201c" + std::string(s) + "\u201d"; }

// Tests the character range directly, so the result does not depend on the locale.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
// Takes an unsigned char because std::isalpha is undefined for negative values, which plain char
// can give for bytes of UTF-8 letters. Bytes from 0x80 up count as letters, so a multi-byte word
// stays in one piece.
bool isWordChar(unsigned char c) { return std::isalpha(c) || c >= 0x80; }

// Multi-byte symbols that mean operators or the foot and inch marks.
struct Symbol {
    const char* utf8;
    Tok kind;
};
// Curly quotes are listed beside the true prime marks, so 3’6” reads the same as 3'6".
const Symbol kSymbols[] = {
    {"\u00d7", Tok::Times}, {"\u00f7", Tok::Divide}, {"\u2212", Tok::Minus},
    {"\u2032", Tok::Feet},  {"\u2033", Tok::Inches}, {"\u2019", Tok::Feet},  {"\u201d", Tok::Inches},
};

// Makes one pass over the bytes. The order of the tests matters: numbers, then the symbols of
// kSymbols, then words, then single ASCII characters. The list ends with an End token on success,
// which the parser relies on to stop.
fnd::Result<std::vector<Token>> tokenize(std::string_view s) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (isSpace(c)) {
            ++i;
            continue;
        }
        // A point starts a number only when a digit follows, so ".5" is a number while a lone "."
        // is refused as not allowed.
        if (isDigit(c) || (c == '.' && i + 1 < s.size() && isDigit(s[i + 1]))) {
            // Digits, with groups of three after commas ("1,250.5"), and a fraction.
            std::string digits;
            std::size_t j = i;
            // A comma is skipped only before exactly three digits and not after a decimal point:
            // "1,250.5" collects "1250.5". In "1,25" or "1,2345" the number ends at the comma,
            // which is then refused as a character. No exponent is read, so the "e" in "5e3"
            // starts a word.
            while (j < s.size()) {
                if (isDigit(s[j])) {
                    digits += s[j++];
                } else if (s[j] == ',' && !digits.empty() && digits.find('.') == std::string::npos &&
                           j + 3 < s.size() && isDigit(s[j + 1]) && isDigit(s[j + 2]) && isDigit(s[j + 3]) &&
                           (j + 4 >= s.size() || !isDigit(s[j + 4]))) {
                    ++j;
                } else if (s[j] == '.' && digits.find('.') == std::string::npos) {
                    digits += s[j++];
                } else {
                    break;
                }
            }
            double v = 0;
            // from_chars ignores the locale, so the point is the decimal sign everywhere.
            auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
            if (r.ec == std::errc::result_out_of_range || !std::isfinite(v))
                return parseError(ZDScaleNumberTooLargeError, "The number " + quoted(digits) + " is too large.");
            if (r.ec != std::errc())
                return parseError(ZDScaleSyntaxError, "The number " + quoted(digits) + " cannot be read.");
            // The text is taken from the input, not from digits, so a message shows the commas as
            // typed.
            out.push_back({Tok::Number, v, std::string(s.substr(i, j - i))});
            i = j;
            continue;
        }
        bool matched = false;
        // Must run before the word test: these symbols begin with bytes from 0x80 up, which also
        // count as word characters, and "×" would otherwise be looked up as a unit. The substr
        // call clamps at the end of the text, so a short tail just fails to match.
        for (const Symbol& sym : kSymbols) {
            std::string_view u(sym.utf8);
            if (s.substr(i, u.size()) == u) {
                out.push_back({sym.kind, 0, std::string(u)});
                i += u.size();
                matched = true;
                break;
            }
        }
        if (matched) continue;
        if (isWordChar(static_cast<unsigned char>(c))) {
            std::size_t j = i;
            while (j < s.size() && isWordChar(static_cast<unsigned char>(s[j]))) ++j;
            out.push_back({Tok::Word, 0, std::string(s.substr(i, j - i))});
            i = j;
            continue;
        }
        Tok kind;
        switch (c) {
            case '+': kind = Tok::Plus; break;
            case '-': kind = Tok::Minus; break;
            case '*': kind = Tok::Times; break;
            case '/': kind = Tok::Divide; break;
            case '(': kind = Tok::Open; break;
            case ')': kind = Tok::Close; break;
            case '%': kind = Tok::Percent; break;
            case '\'': kind = Tok::Feet; break;
            case '"': kind = Tok::Inches; break;
            // Only ASCII can arrive here, since higher bytes were taken as words, so quoting one
            // byte gives a whole character.
            default:
                return parseError(ZDScaleSyntaxError, quoted(std::string(1, c)) + " is not allowed in a distance.");
        }
        out.push_back({kind, 0, std::string(1, c)});
        ++i;
    }
    out.push_back({Tok::End, 0, {}});
    return out;
}

// A value while parsing: a distance in points or a plain number.
struct Quantity {
    double v = 0;
    bool isLength = false;
    int firstUnits = 0;  // the first unit named inside, 0 when none
    double typed = 0;    // for a plain number with its unit ("4 in"): the number
    // Set for a number literal and kept when a unit follows it; operators and parentheses clear
    // it. With typed it lets term() move the unit of "4 in" onto the whole fraction "1/4".
    bool simple = false;
};

class Parser {
public:
    // Keeps references only, so the tokens and options must outlive the parser. The token list
    // must not be empty and must end with End.
    Parser(const std::vector<Token>& tokens, const ZDDistanceParseOptions& options)
        : toks_(tokens), opts_(options) {}

    // The grammar stops at the first token it cannot use, so anything but End here is left-over
    // input: "2 3 ft" fails on "3" with "Unexpected".
    fnd::Result<Quantity> parseAll() {
        auto q = expression();
        if (!q) return q;
        if (peek().kind == Tok::Close)
            return parseError(ZDScaleUnbalancedParenthesesError, "\u201c)\u201d has no opening parenthesis.");
        if (peek().kind != Tok::End)
            return parseError(ZDScaleSyntaxError, "Unexpected " + quoted(peek().text) + ".");
        return q;
    }

private:
    const Token& peek() const { return toks_[pos_]; }
    // Never moves past the last token, so peek() stays in range however often this is called at
    // the end.
    const Token& next() { return toks_[pos_ < toks_.size() - 1 ? pos_++ : pos_]; }

    double defaultPoints() const { return ZDScaleUnits::pointsPerUnit(opts_.defaultUnits); }

    // A plain number met next to a distance counts in the default unit.
    Quantity asLength(Quantity q) const {
        if (!q.isLength) {
            q.v *= defaultPoints();
            q.isLength = true;
        }
        return q;
    }

    static int firstOf(const Quantity& a, const Quantity& b) { return a.firstUnits ? a.firstUnits : b.firstUnits; }

    // Arithmetic on finite numbers can still overflow. Stopping at infinity or NaN here reports
    // the overflow rather than letting it run on into later steps.
    fnd::Result<Quantity> checked(Quantity q) {
        if (!std::isfinite(q.v)) return parseError(ZDScaleNumberTooLargeError, "The result is too large.");
        return q;
    }

    // Adds and subtracts from left to right. With centimetres as the default, "5 + 2 in" first
    // makes 5 into 5 cm in points, then adds 2 in; the result is shown in inches, the only unit
    // named. If neither side is a distance, the sum stays a plain number and can still meet a
    // distance later.
    fnd::Result<Quantity> expression() {
        auto left = term();
        if (!left) return left;
        Quantity a = *left;
        while (peek().kind == Tok::Plus || peek().kind == Tok::Minus) {
            bool minus = next().kind == Tok::Minus;
            auto right = term();
            if (!right) return right;
            Quantity b = *right;
            if (a.isLength || b.isLength) {
                a = asLength(a);
                b = asLength(b);
            }
            a.v = minus ? a.v - b.v : a.v + b.v;
            a.simple = false;
            a.firstUnits = firstOf(a, b);
            auto ok = checked(a);
            if (!ok) return ok;
        }
        return a;
    }

    // Multiplies and divides from left to right and checks the dimensions: number times distance
    // is a distance, distance over distance is a number.
    fnd::Result<Quantity> term() {
        auto left = unary();
        if (!left) return left;
        Quantity a = *left;
        while (peek().kind == Tok::Times || peek().kind == Tok::Divide) {
            bool divide = next().kind == Tok::Divide;
            auto right = unary();
            if (!right) return right;
            Quantity b = *right;
            a.simple = false;
            if (divide) {
                if (b.v == 0) return parseError(ZDScaleDivisionByZeroError, "Division by zero.");
                // For "1/4 in", b arrives as 4 inches in points with typed 4, so a becomes 1 / 4
                // times the points of an inch. Parentheses clear simple, so "1/(4 in)" falls
                // through to the mismatch error below.
                if (b.isLength && !a.isLength && b.simple) {
                    // "1/4 in" is a quarter inch: the unit takes the whole fraction.
                    if (b.typed == 0) return parseError(ZDScaleDivisionByZeroError, "Division by zero.");
                    a.v = a.v / b.typed * ZDScaleUnits::pointsPerUnit(b.firstUnits);
                    a.isLength = true;
                    a.firstUnits = b.firstUnits;
                    auto ok = checked(a);
                    if (!ok) return ok;
                    continue;
                }
                if (b.isLength && !a.isLength)
                    return parseError(ZDScaleUnitMismatchError, "A number cannot be divided by a distance.");
                a.isLength = a.isLength && !b.isLength;  // a distance over a distance is a plain ratio
                a.v /= b.v;
                // A ratio such as "6 in / 2 in" is the plain number 3, and must forget its unit or
                // a later result would be shown in inches.
                if (!a.isLength) a.firstUnits = 0;
            } else {
                if (a.isLength && b.isLength)
                    return parseError(ZDScaleUnitMismatchError, "Two distances cannot be multiplied.");
                a.v *= b.v;
                a.isLength = a.isLength || b.isLength;
                a.firstUnits = firstOf(a, b);
            }
            auto ok = checked(a);
            if (!ok) return ok;
        }
        return a;
    }

    // A sign covers the whole compound distance after it: "-3 ft 6 in" is minus three and a half
    // feet.
    fnd::Result<Quantity> unary() {
        if (peek().kind == Tok::Plus || peek().kind == Tok::Minus) {
            bool minus = next().kind == Tok::Minus;
            // Each sign recurses, so a long run of them counts against the same depth limit as
            // parentheses, to bound the stack. The early return can leave depth_ raised because an
            // error ends the parse.
            if (++depth_ > ZDDistanceParseMaxDepth)
                return parseError(ZDScaleTooComplexError, "The expression is nested too deeply.");
            auto q = unary();
            --depth_;
            if (!q) return q;
            Quantity r = *q;
            if (minus) r.v = -r.v;
            return r;
        }
        return measured();
    }

    // A primary with its unit, percentage or feet-and-inches, and following
    // parts of a compound distance ("3 ft 6 in", "3'6\"").
    fnd::Result<Quantity> measured() {
        auto first = withUnit();
        if (!first) return first;
        Quantity q = *first;
        int lastUnits = q.firstUnits;
        // For "3'6", q holds 3 feet, then 6 has no unit and is added as inches; lastUnits becomes
        // 0, which ends the loop, so a further number is left for parseAll() to refuse. Since
        // q.firstUnits is not touched, the result is still shown in feet.
        while (q.isLength && lastUnits != 0 && peek().kind == Tok::Number) {
            auto part = withUnit();
            if (!part) return part;
            Quantity p = *part;
            if (!p.isLength) {
                // A bare number after feet counts as inches (3'6).
                if (lastUnits != ZDScaleUnits::Feet)
                    return parseError(ZDScaleSyntaxError, "A unit or an operator is missing before the last number.");
                p.v *= ZDScaleUnits::pointsPerUnit(ZDScaleUnits::Inches);
                p.isLength = true;
            }
            q.v += p.v;
            lastUnits = p.firstUnits;
        }
        return q;
    }

    // Reads one primary and the unit or percent sign after it, if there is one, and turns the
    // value into points. Without either, the primary is returned as it is, and the caller decides
    // what a bare number means.
    fnd::Result<Quantity> withUnit() {
        auto prim = primary();
        if (!prim) return prim;
        Quantity q = *prim;
        // The reference stays good after next(), which moves only the position and leaves the
        // token list alone.
        const Token& t = peek();
        int units = 0;
        if (t.kind == Tok::Word) {
            auto u = ZDScaleUnits::unitForWord(t.text);
            if (!u) return parseError(ZDScaleUnknownUnitError, quoted(t.text) + " is not a unit.");
            units = *u;
        } else if (t.kind == Tok::Feet) {
            units = ZDScaleUnits::Feet;
        } else if (t.kind == Tok::Inches) {
            units = ZDScaleUnits::Inches;
        } else if (t.kind == Tok::Percent) {
            next();
            if (!opts_.percentageBase)
                return parseError(ZDScalePercentageNotAllowedError, "A percentage is not allowed here.");
            if (q.isLength)
                return parseError(ZDScaleUnitMismatchError, "A percentage cannot have a unit.");
            // The base is in points: with a base of 200, "25%" gives 50 points. No unit is
            // recorded, so the result uses another unit named in the text or the default.
            q.v = q.v / 100.0 * *opts_.percentageBase;
            q.isLength = true;
            return checked(q);
        } else {
            return q;
        }
        next();
        if (q.isLength)
            return parseError(ZDScaleUnitMismatchError, "The unit " + quoted(t.text) + " follows a distance that has one.");
        q.simple = prim->simple;
        // Must be saved before the scaling below, as term() needs the number as typed.
        q.typed = q.v;
        q.v *= ZDScaleUnits::pointsPerUnit(units);
        q.isLength = true;
        q.firstUnits = units;
        return checked(q);
    }

    // Takes a number or a parenthesised expression; every other token is an error, worded to suit
    // what was found.
    fnd::Result<Quantity> primary() {
        const Token& t = next();
        switch (t.kind) {
            case Tok::Number:
                return Quantity{t.number, false, 0, 0, true};
            case Tok::Open: {
                if (++depth_ > ZDDistanceParseMaxDepth)
                    return parseError(ZDScaleTooComplexError, "The expression is nested too deeply.");
                auto q = expression();
                --depth_;
                if (!q) return q;
                if (peek().kind != Tok::Close)
                    return parseError(ZDScaleUnbalancedParenthesesError, "A parenthesis is not closed.");
                next();
                Quantity inner = *q;
                inner.simple = false;
                return inner;
            }
            case Tok::End:
                return parseError(ZDScaleSyntaxError, "A number is missing at the end.");
            case Tok::Close:
                return parseError(ZDScaleUnbalancedParenthesesError,
                                  "\u201c)\u201d has no opening parenthesis or comes too early.");
            case Tok::Word:
                // Separates "ft 3", where a known unit lacks its number, from a word that means
                // nothing here.
                if (ZDScaleUnits::unitForWord(t.text))
                    return parseError(ZDScaleSyntaxError, "A number is missing before " + quoted(t.text) + ".");
                return parseError(ZDScaleUnknownUnitError, quoted(t.text) + " is not a number or a unit.");
            default:
                return parseError(ZDScaleSyntaxError, "A number is missing before " + quoted(t.text) + ".");
        }
    }

    const std::vector<Token>& toks_;
    const ZDDistanceParseOptions& opts_;
    std::size_t pos_ = 0;
    int depth_ = 0;
};

// True for empty text too, which then gets the same "Type a distance." message.
bool allSpace(std::string_view s) {
    for (char c : s)
        if (!isSpace(c)) return false;
    return true;
}

}  // namespace

// Checks the length before tokenizing, which bounds the work. The result is in the first unit
// named: "1 ft + 6 in" comes back as 1.5 feet.
fnd::Result<ZDDistance> ZDDistanceParseExpression(std::string_view text, const ZDDistanceParseOptions& options) {
    if (allSpace(text)) return parseError(ZDScaleEmptyStringError, "Type a distance.");
    if (text.size() > ZDDistanceParseMaxLength)
        return parseError(ZDScaleTooComplexError, "The text is too long to be a distance.");
    auto tokens = tokenize(text);
    if (!tokens) return tokens.error();
    Parser parser(*tokens, options);
    auto q = parser.parseAll();
    if (!q) return q.error();
    ZDDistance d;
    if (q->isLength) {
        d.units = q->firstUnits ? q->firstUnits : options.defaultUnits;
        d.value = q->v / ZDScaleUnits::pointsPerUnit(d.units);
    } else {
        // No unit was met, so the number already counts in the default unit and needs no
        // conversion.
        d.units = options.defaultUnits;
        d.value = q->v;
    }
    if (!std::isfinite(d.value)) return parseError(ZDScaleNumberTooLargeError, "The result is too large.");
    // Negative zero equals zero, so this test catches the result of "-0" and stores a positive
    // zero, which prints without a sign.
    if (d.value == 0) d.value = 0;  // no negative zero
    return d;
}

// On entry *units is the default unit; on success it is the unit *value is given in, so the two
// belong together. Either pointer may be null, and without units the default is points. On failure
// neither is written, so the caller keeps its old values.
bool ZDDistanceParse(double* value, int* units, std::string_view text) {
    ZDDistanceParseOptions options;
    options.defaultUnits = units ? *units : ZDScaleUnits::Points;
    auto r = ZDDistanceParseExpression(text, options);
    if (!r) return false;
    if (value) *value = r->value;
    if (units) *units = r->units;
    return true;
}
