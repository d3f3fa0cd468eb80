/*
 * Writes attributed text as RTF and reads RTF into attributed text. The Writer gathers fonts and
 * colours first, because their tables stand before the text, then writes each paragraph's
 * properties followed by a brace group for each run. The Reader walks the bytes once with a stack
 * of State copies that braces push and pop: control words change the top state through apply, and
 * characters go through text to wherever that state's destination points. Body characters with
 * equal attributes gather in pending_ until flush appends them to the result.
 */
#include "draw/RTF.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

#include "draw/Utf16.h"

namespace draw {
namespace {

// A twip is a twentieth of a point, so 12.5 points become 250. Fractions of a twip are rounded
// away.
long twips(double points) { return std::lround(points * 20.0); }

// Line words and the model's style bits they stand for: the line in the low
// bits, the pattern in 0x0700 (dot, dash, dash dot, dash dot dot), by word in
// 0x8000. The writer takes the first word of a style; the words after
// "nearest" name lines the model has no pattern for and read as the nearest.
struct LineWord {
    const char* word;
    int bits;
};
constexpr LineWord underlineWords[] = {
    {"ul", 0x0001},       {"uld", 0x0101},       {"uldash", 0x0201},    {"uldashd", 0x0301},
    {"uldashdd", 0x0401}, {"ulth", 0x0002},      {"ulthd", 0x0102},     {"ulthdash", 0x0202},
    {"ulthdashd", 0x0302}, {"ulthdashdd", 0x0402}, {"uldb", 0x0009},    {"ulw", 0x8001},
    // nearest
    {"ulldash", 0x0201},  {"ulthldash", 0x0202}, {"ulwave", 0x0001},    {"ulhwave", 0x0002},
    {"ululdbwave", 0x0009},
};
constexpr LineWord strikethroughWords[] = {
    {"strike", 0x0001}, {"strikedl", 0x0009}, {"strikethick", 0x0002},
    // nearest
    {"striked", 0x0009},
};
constexpr int kLineBits = 0x000F, kPatternBits = 0x0700;

template <std::size_t N>
const LineWord* lineWordFor(const LineWord (&words)[N], int bits) {
    // The first match wins, so the order of the tables matters: 0x0001 must find "ul" before the
    // reading-only "ulwave".
    for (const LineWord& w : words)
        if (w.bits == bits) return &w;
    return nullptr;
}

template <std::size_t N>
const LineWord* lineWord(const LineWord (&words)[N], std::string_view name) {
    for (const LineWord& w : words)
        if (name == w.word) return &w;
    return nullptr;
}

// RTF has words for some of the model's lines only; what they cannot say
// follows as the whole style in the word `full`, which other readers skip.
template <std::size_t N>
void writeLine(std::string& out, const LineWord (&words)[N], const char* full, int bits) {
    const LineWord* w = lineWordFor(words, bits);
    if (!w) w = lineWordFor(words, bits & (kLineBits | kPatternBits));
    if (!w) w = lineWordFor(words, bits & kLineBits);
    out += '\\';
    out += w ? w->word : words[0].word;
    // The full word has to follow the plain one, because the reader applies words in order and the
    // later one replaces the style.
    if (!w || w->bits != bits) {
        out += '\\';
        out += full;
        out += std::to_string(bits);
    }
}

// --- Writer -------------------------------------------------------------------

struct RGB255 {
    int r, g, b;
    auto operator<=>(const RGB255&) const = default;
};

RGB255 rgb255(const Color& c) {
    double r = 0, g = 0, b = 0, a = 1;
    // A pattern has no single colour and keeps the initial black. Alpha is read but not returned,
    // as the colour table has no place for it.
    if (!c.isPattern()) c.getRGBA(r, g, b, a);
    // Clamping comes before scaling, so components out of range cannot leave 0 to 255; 0.5 becomes
    // 127.5 and rounds to 128.
    auto q = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    return {q(r), q(g), q(b)};
}

class Writer {
public:
    // Font 0 is the default font, which runs without a font get on reading.
    explicit Writer(const AttributedString& text) : text_(text) { fonts_.push_back("Helvetica"); }

    std::string write() {
        // Must run before anything is written. The body looks its indexes up in the same vectors,
        // and an entry added after the tables are out would have no definition.
        collectTables();
        std::string out = "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\n{\\fonttbl";
        for (std::size_t i = 0; i < fonts_.size(); ++i) {
            out += "\\f" + std::to_string(i) + "\\fnil\\fcharset0 ";
            appendText(out, utf16::fromUtf8(fonts_[i]));
            out += ";";
        }
        // The lone semicolon is entry 0, the automatic colour, which is why colorIndex counts from
        // 1.
        out += "}\n{\\colortbl;";
        for (const RGB255& c : colors_)
            out += "\\red" + std::to_string(c.r) + "\\green" + std::to_string(c.g) + "\\blue" + std::to_string(c.b) + ";";
        out += "}\n";

        const std::u16string& s = text_.utf16();
        std::size_t pos = 0;
        while (pos < s.size()) {
            Range para = text_.paragraphRange({pos, 0});
            // The properties come from the paragraph's first character and are written outside the
            // run groups, so that they hold for all of its runs.
            writeParagraphProperties(out, text_.attributesAtIndex(para.location));
            text_.enumerateRuns(para, [&](const TextAttributes& a, Range r) { writeRun(out, a, r); });
            // Moves on by at least one unit, so an empty paragraph range cannot loop forever.
            pos = para.end() > pos ? para.end() : pos + 1;
        }
        out += "}";
        return out;
    }

private:
    void collectTables() {
        for (const auto& run : text_.runs()) {
            const TextAttributes& a = run.attributes;
            if (a.font) fontIndex(a.font->postScriptName());
            // Has to cover each colour that writeRun looks up; a new colour attribute needs adding
            // in both places.
            for (const auto* c : {&a.foregroundColor, &a.backgroundColor, &a.underlineColor, &a.strikethroughColor,
                                  &a.strokeColor})
                if (*c) colorIndex(**c);
            if (a.shadow) colorIndex(a.shadow->color);
        }
    }

    int fontIndex(const std::string& name) {
        auto it = std::find(fonts_.begin(), fonts_.end(), name);
        if (it != fonts_.end()) return static_cast<int>(it - fonts_.begin());
        fonts_.push_back(name);
        return static_cast<int>(fonts_.size()) - 1;
    }

    // Colour table indexes start at 1; 0 is the automatic colour.
    int colorIndex(const Color& color) {
        RGB255 c = rgb255(color);
        auto it = std::find(colors_.begin(), colors_.end(), c);
        if (it != colors_.end()) return static_cast<int>(it - colors_.begin()) + 1;
        colors_.push_back(c);
        return static_cast<int>(colors_.size());
    }

    // Writes no delimiter after the number. A backslash or brace may follow directly, but before
    // text the caller has to add a space.
    static void word(std::string& out, const char* w, long n) {
        out += '\\';
        out += w;
        out += std::to_string(n);
    }

    void writeParagraphProperties(std::string& out, const TextAttributes& a) {
        out += "\\pard";
        if (!a.paragraphStyle) {
            out += ' ';
            return;
        }
        const ParagraphStyle& p = *a.paragraphStyle;
        // The alignment word applies to the next \tx, so it is written before the position. A left
        // tab has no word.
        for (const TabStop& t : p.tabStops) {
            switch (t.type) {
                case TabStopType::Right: out += "\\tqr"; break;
                case TabStopType::Center: out += "\\tqc"; break;
                case TabStopType::Decimal: out += "\\tqdec"; break;
                default: break;
            }
            word(out, "tx", twips(t.location));
        }
        switch (p.alignment) {
            case TextAlignment::Left: out += "\\ql"; break;
            case TextAlignment::Right: out += "\\qr"; break;
            case TextAlignment::Center: out += "\\qc"; break;
            case TextAlignment::Justified: out += "\\qj"; break;
            case TextAlignment::Natural: break;
        }
        if (p.headIndent != 0) word(out, "li", twips(p.headIndent));
        // \fi is relative to \li: a head indent of 36 and a first line at 18 give \li720 and
        // \fi-360.
        if (p.firstLineHeadIndent != p.headIndent) word(out, "fi", twips(p.firstLineHeadIndent - p.headIndent));
        if (p.tailIndent < 0) word(out, "ri", twips(-p.tailIndent));
        if (p.paragraphSpacing != 0) word(out, "sa", twips(p.paragraphSpacing));
        if (p.paragraphSpacingBefore != 0) word(out, "sb", twips(p.paragraphSpacingBefore));
        // \sl has three meanings. With \slmult1 it counts 240ths of a line, so 1.5 becomes 360;
        // otherwise a negative value is an exact height and a positive one a minimum.
        if (p.lineHeightMultiple > 0) {
            word(out, "sl", std::lround(p.lineHeightMultiple * 240));
            out += "\\slmult1";
        } else if (p.minimumLineHeight > 0 && p.maximumLineHeight == p.minimumLineHeight) {
            word(out, "sl", -twips(p.minimumLineHeight));
            out += "\\slmult0";
        } else if (p.minimumLineHeight > 0) {
            word(out, "sl", twips(p.minimumLineHeight));
            out += "\\slmult0";
        }
        // Follows \sl because the reader clears the maximum when it meets that word. An equal
        // minimum and maximum were already written as an exact height.
        if (p.maximumLineHeight > 0 && p.maximumLineHeight != p.minimumLineHeight)
            word(out, "slmaximum", twips(p.maximumLineHeight));
        if (p.lineSpacing != 0) word(out, "slleading", twips(p.lineSpacing));
        if (p.lineBreakMode != LineBreakMode::WordWrapping) word(out, "linebreakmode", static_cast<int>(p.lineBreakMode));
        // This space ends the last control word and belongs to it, so the reader does not take it
        // as text.
        out += ' ';
    }

    void writeRun(std::string& out, const TextAttributes& a, Range r) {
        // The group confines the character formatting to this run, so the next run starts from a
        // clean state and nothing has to be switched off.
        out += '{';
        if (a.font) {
            word(out, "f", fontIndex(a.font->postScriptName()));
            // Font sizes are counted in half points, so 12.5 points are written as \fs25.
            word(out, "fs", std::lround(a.font->pointSize() * 2));
            if (a.font->isBold()) out += "\\b";
            if (a.font->isItalic()) out += "\\i";
        }
        if (a.foregroundColor) word(out, "cf", colorIndex(*a.foregroundColor));
        if (a.backgroundColor) word(out, "cb", colorIndex(*a.backgroundColor));
        if (a.underlineStyle) {
            if (*a.underlineStyle == UnderlineStyle::None) out += "\\ulnone";
            else writeLine(out, underlineWords, "ulstyle", static_cast<int>(*a.underlineStyle));
        }
        if (a.underlineColor) word(out, "ulc", colorIndex(*a.underlineColor));
        if (a.strikethroughStyle) {
            if (*a.strikethroughStyle == UnderlineStyle::None) out += "\\strike0";
            else writeLine(out, strikethroughWords, "strikestyle", static_cast<int>(*a.strikethroughStyle));
        }
        if (a.strikethroughColor) word(out, "strikec", colorIndex(*a.strikethroughColor));
        if (a.superscript) {
            if (*a.superscript > 0) word(out, "super", *a.superscript);
            else if (*a.superscript < 0) word(out, "sub", -*a.superscript);
            else out += "\\nosupersub";
        }
        if (a.baselineOffset) {
            long half = std::lround(*a.baselineOffset * 2);
            if (half >= 0) word(out, "up", half);
            else word(out, "dn", -half);
        }
        if (a.kerning) {
            if (*a.kerning == 0) out += "\\kerning0";
            else word(out, "expndtw", twips(*a.kerning));
        }
        if (a.strokeWidth) word(out, "strokewidth", std::lround(*a.strokeWidth * 20));
        if (a.strokeColor) word(out, "strokec", colorIndex(*a.strokeColor));
        if (a.shadow) {
            // \shad has to come first, because the reader ignores the other shadow words while
            // there is no shadow.
            out += "\\shad";
            word(out, "shadx", twips(a.shadow->offset.width));
            word(out, "shady", twips(a.shadow->offset.height));
            word(out, "shadr", twips(a.shadow->blurRadius));
            word(out, "shadc", colorIndex(a.shadow->color));
        }
        out += ' ';
        std::u16string_view chars = std::u16string_view(text_.utf16()).substr(r.location, r.length);
        if (a.link) {
            out += "{\\field{\\*\\fldinst{HYPERLINK \"";
            std::string url;
            // A quotation mark in the link would end the quoted address early when it is read, so
            // it is percent-encoded.
            for (char ch : *a.link) url += ch == '"' ? std::string("%22") : std::string(1, ch);
            appendText(out, utf16::fromUtf8(url));
            out += "\"}}{\\fldrslt ";
            appendText(out, chars);
            out += "}}";
        } else {
            appendText(out, chars);
        }
        out += '}';
    }

    static void appendText(std::string& out, std::u16string_view s) {
        for (std::size_t i = 0; i < s.size(); ++i) {
            char16_t c = s[i];
            switch (c) {
                case u'\\': out += "\\\\"; continue;
                case u'{': out += "\\{"; continue;
                case u'}': out += "\\}"; continue;
                case u'\t': out += "\\tab "; continue;
                case u'\n': case 0x2029: out += "\\par\n"; continue;
                case u'\r':
                    // A carriage return with its line feed makes one paragraph break, so the line
                    // feed is stepped over.
                    if (i + 1 < s.size() && s[i + 1] == u'\n') ++i;
                    out += "\\par\n";
                    continue;
                case 0x2028: out += "\\line "; continue;
                default: break;
            }
            if (c >= 0x20 && c < 0x7F) {
                out += static_cast<char>(c);
            } else {
                int n = c > 32767 ? int(c) - 65536 : int(c);
                out += "\\u" + std::to_string(n) + "?";
            }
        }
    }

    const AttributedString& text_;
    std::vector<std::string> fonts_;
    std::vector<RGB255> colors_;
};

// --- Reader -------------------------------------------------------------------

// Windows-1252 bytes 0x80..0x9F; the rest of the page is Latin-1.
const char16_t kCp1252[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

// Bytes outside 0x80 to 0x9F map to the same code number, and the subtraction keeps the index
// within the 32 entries.
char16_t fromCp1252(unsigned char b) { return b >= 0x80 && b < 0xA0 ? kCp1252[b - 0x80] : char16_t(b); }

enum class Destination { Text, FontTable, ColorTable, FieldInstruction, Skip };

// What a brace group inherits and gives back: an opening brace copies the top State and a closing
// brace drops the copy. Anything that must outlast a group, such as the tables, is a member of
// Reader instead.
struct State {
    Destination dest = Destination::Text;
    int uc = 1;
    // Character formatting.
    int font = -1;
    // In points; \plain and an \fs without a usable size go back to the same 12.
    double fontSize = 12;
    // Unset differs from false: unset leaves the traits of the named font alone, while false asks
    // for a font without the trait.
    std::optional<bool> bold, italic;
    TextAttributes chars;  // everything but the font
    // Paragraph formatting.
    ParagraphStyle para;
    // Stays false until a paragraph word is met, so plain text gets no paragraph style at all.
    bool paraSet = false;
    bool tabsSet = false;
    TabStopType nextTab = TabStopType::Left;
};

fnd::Error rtfError(RTFErrorCode code, const std::string& reason) {
    return fnd::Error(RTFErrorDomain, code, "The rich text could not be read.", reason);
}

class Reader {
public:
    explicit Reader(std::string_view data) : s_(data) {}

    fnd::Result<AttributedString> read() {
        std::size_t start = 0;
        while (start < s_.size() && std::isspace(static_cast<unsigned char>(s_[start]))) ++start;
        // Only the prefix is tested, so any version number after \rtf is accepted.
        if (s_.substr(start, 5) != "{\\rtf") return rtfError(RTFNotRTFError, "The data does not start with {\\rtf.");
        i_ = start;
        bool finished = false;
        while (i_ < s_.size()) {
            char c = s_[i_];
            if (finished) {
                // NUL bytes and white space are tolerated after the document, anything else is an
                // error.
                if (!std::isspace(static_cast<unsigned char>(c)) && c != '\0')
                    return rtfError(RTFUnbalancedGroupsError, "There is data after the closing brace.");
                ++i_;
                continue;
            }
            if (c == '{') {
                ++i_;
                // Fallback characters do not reach across a brace, so a count still open is
                // dropped here and at the closing brace.
                skip_ = 0;
                // Each level holds a complete State, so the limit also bounds the memory that a
                // run of opening braces can take.
                if (stack_.size() >= kMaxDepth) return rtfError(RTFTooDeeplyNestedError, "Groups are nested too deeply.");
                stack_.push_back(stack_.empty() ? State{} : stack_.back());
                // The cached attributes belong to the state that was on top, so each push or pop
                // discards them.
                current_.reset();
                ignorableNext_ = false;
            } else if (c == '}') {
                ++i_;
                skip_ = 0;
                if (stack_.empty()) return rtfError(RTFUnbalancedGroupsError, "A closing brace has no opening brace.");
                endGroup();
                current_.reset();
                if (stack_.empty()) finished = true;
            } else if (c == '\\') {
                if (auto err = controlWord()) return *err;
            } else if (c == '\r' || c == '\n') {
                // Raw line breaks only wrap the source and are not text; a paragraph break comes
                // as \par or as an escaped line break.
                ++i_;
            } else {
                ++i_;
                if (stack_.empty()) return rtfError(RTFUnbalancedGroupsError, "Text outside the document group.");
                text(fromCp1252(static_cast<unsigned char>(c)));
            }
        }
        if (!finished) return rtfError(RTFUnbalancedGroupsError, "The data ends inside a group.");
        // The last run has no change of attributes after it to push it out.
        flush();
        return std::move(out_);
    }

private:
    static constexpr std::size_t kMaxDepth = 1000;

    State& st() { return stack_.back(); }

    void endGroup() {
        // Copied before the pop, because its destination is still needed afterwards to see what
        // kind of group has ended.
        State closing = stack_.back();
        stack_.pop_back();
        // The group that began the instruction ends (not a group inside it).
        if (closing.dest == Destination::FieldInstruction && !stack_.empty() &&
            st().dest != Destination::FieldInstruction) {
            // HYPERLINK "url": the field's result text links to url.
            std::string inst = utf16::toUtf8(fieldInstruction_);
            auto pos = inst.find("HYPERLINK");
            if (pos != std::string::npos) {
                // Takes what stands between the first two quotation marks. Without a pair of them,
                // everything after the word is used, with the spaces trimmed; the 9 is the length
                // of HYPERLINK.
                auto q0 = inst.find('"', pos);
                auto q1 = q0 == std::string::npos ? q0 : inst.find('"', q0 + 1);
                std::string url;
                if (q1 != std::string::npos) {
                    url = inst.substr(q0 + 1, q1 - q0 - 1);
                } else {
                    std::size_t b = pos + 9;
                    while (b < inst.size() && inst[b] == ' ') ++b;
                    url = inst.substr(b);
                    while (!url.empty() && url.back() == ' ') url.pop_back();
                }
                if (!url.empty()) {
                    // The instruction sits in {\*\fldinst ...} inside {\field ...}:
                    // the field group is the one now on top.
                    st().chars.link = url;
                }
            }
            fieldInstruction_.clear();
        }
        // Covers a font entry whose name ends at the brace without a semicolon.
        if (closing.dest == Destination::FontTable && !fontName_.empty()) finishFontName();
    }

    void finishFontName() {
        std::string name = utf16::toUtf8(fontName_);
        while (!name.empty() && (name.back() == ' ' || name.back() == ';')) name.pop_back();
        std::size_t b = 0;
        while (b < name.size() && name[b] == ' ') ++b;
        name = name.substr(b);
        // A name is stored only once an \f has given a number and something is left after
        // trimming. A repeated number replaces the earlier name.
        if (fontNumber_ >= 0 && !name.empty()) fonts_[fontNumber_] = name;
        fontName_.clear();
    }

    // Reads a control word or symbol at i_ (which is a backslash).
    std::optional<fnd::Error> controlWord() {
        ++i_;
        if (i_ >= s_.size()) return rtfError(RTFMalformedError, "The data ends with a backslash.");
        if (stack_.empty()) return rtfError(RTFUnbalancedGroupsError, "A control word outside the document group.");
        char c = s_[i_];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++i_;
            if (c == '\'') {
                // Both digits must be present before the conversion, as std::stoi would accept a
                // single digit and throw on none.
                if (i_ + 2 > s_.size() || !std::isxdigit(static_cast<unsigned char>(s_[i_])) ||
                    !std::isxdigit(static_cast<unsigned char>(s_[i_ + 1])))
                    return rtfError(RTFMalformedError, "A \\' escape is not followed by two hexadecimal digits.");
                unsigned char b = static_cast<unsigned char>(std::stoi(std::string(s_.substr(i_, 2)), nullptr, 16));
                i_ += 2;
                text(fromCp1252(b));
                return std::nullopt;
            }
            // A control symbol counts as one fallback character, so it is dropped without taking
            // effect.
            if (skip_ > 0) {
                --skip_;
                return std::nullopt;
            }
            switch (c) {
                case '\\': case '{': case '}': text(char16_t(c)); break;
                case '~': text(0x00A0); break;
                case '_': text(0x2011); break;
                case '-': break;  // optional hyphen
                case '*': ignorableNext_ = true; break;
                case '\n': case '\r': text(u'\n'); break;  // same as \par
                case '\t': text(u'\t'); break;
                default: break;
            }
            return std::nullopt;
        }
        // Control words are case-sensitive letters only. At most 32 are taken, and letters beyond
        // that are read as text.
        std::size_t b = i_;
        while (i_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[i_])) && i_ - b < 32) ++i_;
        std::string name(s_.substr(b, i_ - b));
        bool hasParam = false;
        long long param = 0;
        bool negative = false;
        // A hyphen belongs to the number only if a digit follows; otherwise it stays where it is
        // and becomes text.
        if (i_ < s_.size() && s_[i_] == '-' && i_ + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_ + 1]))) {
            negative = true;
            ++i_;
        }
        std::size_t digits = 0;
        while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) {
            // Digits past the tenth are consumed but not counted, so param cannot overflow a long
            // long. An 11-digit run of nines gives 9999999999, which the clamp below turns into
            // INT_MAX.
            if (digits < 10) param = param * 10 + (s_[i_] - '0');
            ++digits;
            ++i_;
            hasParam = true;
        }
        if (negative) param = -param;
        param = std::clamp<long long>(param, INT_MIN, INT_MAX);
        // One space after a control word is its delimiter and is swallowed; a second one is text.
        if (i_ < s_.size() && s_[i_] == ' ') ++i_;
        apply(name, hasParam, static_cast<int>(param));
        return std::nullopt;
    }

    void text(char16_t c) {
        if (skip_ > 0) {
            --skip_;
            return;
        }
        State& s = st();
        switch (s.dest) {
            case Destination::Skip: return;
            case Destination::FieldInstruction: fieldInstruction_ += c; return;
            case Destination::FontTable:
                // The semicolon ends an entry here, so an old-style table holding several fonts in
                // one group is read as well.
                if (c == u';') finishFontName();
                else fontName_ += c;
                return;
            case Destination::ColorTable:
                if (c == u';') {
                    // An entry without any colour word is stored as no colour. The table
                    // {\colortbl;\red255;} thus gives an empty entry 0 and red at index 1.
                    colors_.push_back(colorSet_ ? std::optional<Color>(Color::fromRGB255(red_, green_, blue_)) : std::nullopt);
                    red_ = green_ = blue_ = 0;
                    colorSet_ = false;
                }
                return;
            case Destination::Text: break;
        }
        // The attributes are worked out only for the first character after a change. If they equal
        // those of the waiting text, the run simply goes on, so words with no effect do not split
        // it.
        if (!current_) {
            current_ = attributes();
            // Must come before the assignment below, since flush labels the waiting characters
            // with the old pendingAttributes_.
            if (!pending_.empty() && *current_ != pendingAttributes_) flush();
            pendingAttributes_ = *current_;
        }
        pending_ += c;
    }

    // Moves the characters read with one set of attributes into the result.
    void flush() {
        if (pending_.empty()) return;
        out_.append(AttributedString(std::move(pending_), pendingAttributes_));
        pending_.clear();
    }

    std::optional<Color> color(int index) const {
        // Index 0 is the automatic colour, and an index beyond the table names nothing; both give
        // no colour, and most callers then clear the attribute.
        if (index <= 0 || static_cast<std::size_t>(index) >= colors_.size()) return std::nullopt;
        return colors_[static_cast<std::size_t>(index)];
    }

    TextAttributes attributes() {
        State& s = st();
        TextAttributes a = s.chars;
        // A font number missing from the table falls back to Helvetica, just as a missing default
        // font does.
        auto it = fonts_.find(s.font >= 0 ? s.font : defaultFont_);
        std::string name = it != fonts_.end() ? it->second : "Helvetica";
        // The flags are stored beside their values because an unset trait and a false one can lead
        // to different fonts.
        auto key = std::make_tuple(name, s.fontSize, s.bold.value_or(false), s.bold.has_value(),
                                   s.italic.value_or(false), s.italic.has_value());
        auto cached = fontCache_.find(key);
        if (cached == fontCache_.end()) {
            Font f = Font::withNameOrFallback(name, s.fontSize);
            if (s.bold) f = f.withBold(*s.bold);
            if (s.italic) f = f.withItalic(*s.italic);
            cached = fontCache_.emplace(key, f).first;
        }
        a.font = cached->second;
        if (s.paraSet) {
            a.paragraphStyle = s.para;
            // resetParagraph empties the tab stops so that \tx can build a new list; a paragraph
            // without any \tx gets the defaults back here.
            if (!s.tabsSet) a.paragraphStyle->tabStops = ParagraphStyle::defaultTabStops();
        }
        return a;
    }

    void resetParagraph(State& s) {
        // The tabs are cleared explicitly, so that the first \tx does not add to the stops a new
        // ParagraphStyle may bring with it.
        s.para = ParagraphStyle();
        s.para.tabStops.clear();
        s.paraSet = false;
        s.tabsSet = false;
        s.nextTab = TabStopType::Left;
    }

    void apply(const std::string& w, bool hasParam, int n) {
        // Any word may change the formatting, so the cached attributes are dropped up front and
        // not in each branch.
        current_.reset();
        State& s = st();
        // Computed for each word but meaningful only for those whose number is in twips: 720 gives
        // 36 points.
        const double pts = n / 20.0;  // twips to points
        // Destinations.
        if (ignorableNext_) {
            ignorableNext_ = false;
            if (w == "fldinst") {
                s.dest = Destination::FieldInstruction;
                fieldInstruction_.clear();
            } else {
                // \* marks a group that readers may ignore if they do not know its word. Of these
                // only fldinst is used; the rest of the group, with the groups inherited from it,
                // is skipped.
                s.dest = Destination::Skip;
            }
            return;
        }
        if (w == "fonttbl") { s.dest = Destination::FontTable; return; }
        if (w == "colortbl") { s.dest = Destination::ColorTable; colors_.clear(); return; }
        // Groups whose characters are not body text. Without this list their contents, such as
        // style names or picture digits, would show up in the result.
        static const char* const skipped[] = {"stylesheet", "info", "pict", "header", "footer", "headerl", "headerr",
                                              "headerf", "footerl", "footerr", "footerf", "footnote", "object",
                                              "listtable", "listoverridetable", "revtbl", "rsidtbl", "filetbl",
                                              "xmlnstbl", "themedata", "colorschememapping", "latentstyles",
                                              "datastore", "generator", "nonshppict", "bkmkstart", "bkmkend"};
        for (const char* d : skipped)
            if (w == d) { s.dest = Destination::Skip; return; }
        if (w == "fldinst") { s.dest = Destination::FieldInstruction; fieldInstruction_.clear(); return; }

        if (s.dest == Destination::FontTable) {
            if (w == "f") {
                // The next \f starts a new entry, so a name still open is stored under the old
                // number first.
                if (!fontName_.empty()) finishFontName();
                fontNumber_ = n;
            }
            return;
        }
        if (s.dest == Destination::ColorTable) {
            if (w == "red") { red_ = std::clamp(n, 0, 255); colorSet_ = true; }
            else if (w == "green") { green_ = std::clamp(n, 0, 255); colorSet_ = true; }
            else if (w == "blue") { blue_ = std::clamp(n, 0, 255); colorSet_ = true; }
            return;
        }

        // Unicode and skip counts.
        if (w == "uc") { s.uc = std::max(0, n); return; }
        if (w == "u") {
            // Numbers above 32767 are written as negative ones: -3 stands for 65533, or 0xFFFD.
            int v = n < 0 ? n + 65536 : n;
            text(static_cast<char16_t>(std::clamp(v, 0, 0xFFFF)));
            skip_ = s.uc;
            return;
        }
        // A whole control word also counts as one fallback character.
        if (skip_ > 0) {
            --skip_;
            return;
        }

        // Special characters.
        static const std::pair<const char*, char16_t> specials[] = {
            {"par", u'\n'},      {"sect", u'\n'},     {"page", u'\n'},     {"row", u'\n'},
            {"line", 0x2028},    {"tab", u'\t'},      {"cell", u'\t'},     {"emdash", 0x2014},
            {"endash", 0x2013},  {"bullet", 0x2022},  {"lquote", 0x2018},  {"rquote", 0x2019},
            {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"emspace", 0x2003}, {"enspace", 0x2002},
        };
        // Sections, pages and table rows have no counterpart in the text and become line breaks,
        // while cells become tabs.
        for (const auto& [name, ch] : specials)
            if (w == name) { text(ch); return; }

        // Switches work without a number or with one: \b and \b1 turn bold on, \b0 turns it off.
        const bool on = !hasParam || n != 0;
        if (w == "deff") { defaultFont_ = n; }
        else if (w == "plain") {
            // \plain resets the character formatting only; the paragraph keeps its settings until
            // \pard.
            s.font = -1;
            s.fontSize = 12;
            s.bold.reset();
            s.italic.reset();
            s.chars = TextAttributes{};
        }
        else if (w == "pard") resetParagraph(s);
        else if (w == "f") s.font = n;
        else if (w == "fs") s.fontSize = hasParam && n > 0 ? n / 2.0 : 12;
        else if (w == "b") s.bold = on;
        else if (w == "i") s.italic = on;
        else if (w == "cf") { if (auto c = color(n)) s.chars.foregroundColor = c; else s.chars.foregroundColor.reset(); }
        else if (w == "cb" || w == "highlight" || w == "chcbpat") { if (auto c = color(n)) s.chars.backgroundColor = c; else s.chars.backgroundColor.reset(); }
        else if (const LineWord* l = lineWord(underlineWords, w)) {
            if (on) s.chars.underlineStyle = static_cast<UnderlineStyle>(l->bits); else s.chars.underlineStyle.reset();
        }
        else if (w == "ulstyle") {
            // Takes the complete style bits and so replaces what the plain underline word before
            // it has set.
            if (n != 0) s.chars.underlineStyle = static_cast<UnderlineStyle>(n); else s.chars.underlineStyle.reset();
        }
        else if (w == "ulnone") s.chars.underlineStyle.reset();
        else if (w == "ulc") { if (auto c = color(n)) s.chars.underlineColor = c; }
        else if (const LineWord* l = lineWord(strikethroughWords, w)) {
            if (on) s.chars.strikethroughStyle = static_cast<UnderlineStyle>(l->bits); else s.chars.strikethroughStyle.reset();
        }
        else if (w == "strikestyle") {
            if (n != 0) s.chars.strikethroughStyle = static_cast<UnderlineStyle>(n); else s.chars.strikethroughStyle.reset();
        }
        else if (w == "strikec") { if (auto c = color(n)) s.chars.strikethroughColor = c; }
        else if (w == "super") s.chars.superscript = hasParam ? std::max(1, n) : 1;
        else if (w == "sub") s.chars.superscript = hasParam ? -std::max(1, n) : -1;
        else if (w == "nosupersub") s.chars.superscript.reset();
        else if (w == "up") s.chars.baselineOffset = (hasParam ? n : 6) / 2.0;
        else if (w == "dn") s.chars.baselineOffset = -(hasParam ? n : 6) / 2.0;
        else if (w == "expndtw") { if (n != 0) s.chars.kerning = pts; else s.chars.kerning.reset(); }
        else if (w == "expnd") { if (n != 0) s.chars.kerning = n / 4.0; else s.chars.kerning.reset(); }
        else if (w == "kerning") { if (hasParam && n == 0 && !s.chars.kerning) s.chars.kerning = 0.0; }
        else if (w == "strokewidth") { if (n != 0) s.chars.strokeWidth = n / 20.0; else s.chars.strokeWidth.reset(); }
        else if (w == "strokec") { if (auto c = color(n)) s.chars.strokeColor = c; }
        else if (w == "outl") { if (on) s.chars.strokeWidth = 3.0; else s.chars.strokeWidth.reset(); }
        else if (w == "shad") {
            // An existing shadow is left as it is, so a repeated \shad does not wipe out an offset
            // or colour already read.
            if (on) { if (!s.chars.shadow) s.chars.shadow = TextShadow{Size(0, 0), 0, Color::blackColor().withAlpha(1.0 / 3.0)}; }
            else s.chars.shadow.reset();
        }
        else if (w == "shadx") { if (s.chars.shadow) s.chars.shadow->offset.width = pts; }
        else if (w == "shady") { if (s.chars.shadow) s.chars.shadow->offset.height = pts; }
        else if (w == "shadr") { if (s.chars.shadow) s.chars.shadow->blurRadius = pts; }
        else if (w == "shadc") { if (s.chars.shadow) { if (auto c = color(n)) s.chars.shadow->color = *c; } }
        // Paragraph formatting.
        else if (w == "ql") { s.para.alignment = TextAlignment::Left; s.paraSet = true; }
        else if (w == "qr") { s.para.alignment = TextAlignment::Right; s.paraSet = true; }
        else if (w == "qc") { s.para.alignment = TextAlignment::Center; s.paraSet = true; }
        else if (w == "qj") { s.para.alignment = TextAlignment::Justified; s.paraSet = true; }
        else if (w == "li") {
            // The first line keeps its distance from the head indent, so \li and \fi may come in
            // either order: \fi-360 and then \li720 gives 36 for the head and 18 for the first
            // line.
            double first = s.para.firstLineHeadIndent - s.para.headIndent;
            s.para.headIndent = pts;
            s.para.firstLineHeadIndent = pts + first;
            s.paraSet = true;
        }
        else if (w == "fi") { s.para.firstLineHeadIndent = s.para.headIndent + pts; s.paraSet = true; }
        else if (w == "ri") { s.para.tailIndent = -pts; s.paraSet = true; }
        else if (w == "sa") { s.para.paragraphSpacing = pts; s.paraSet = true; }
        else if (w == "sb") { s.para.paragraphSpacingBefore = pts; s.paraSet = true; }
        else if (w == "sl") {
            // Kept because \slmult may follow and give the same number another meaning.
            lastSl_ = n;
            s.para.lineHeightMultiple = 0;
            // A positive value is a minimum height with no upper limit, a negative one fixes both
            // limits, and zero removes them.
            if (n > 0) { s.para.minimumLineHeight = pts; s.para.maximumLineHeight = 0; }
            else if (n < 0) { s.para.minimumLineHeight = -pts; s.para.maximumLineHeight = -pts; }
            else { s.para.minimumLineHeight = 0; s.para.maximumLineHeight = 0; }
            s.paraSet = true;
        }
        else if (w == "slmult") {
            // \sl360 was first taken as a minimum of 18 points. \slmult1 now makes it 360 / 240 =
            // 1.5 lines, so the limits have to go.
            if (n == 1 && lastSl_ > 0) {
                s.para.lineHeightMultiple = lastSl_ / 240.0;
                s.para.minimumLineHeight = 0;
                s.para.maximumLineHeight = 0;
            }
        }
        else if (w == "slmaximum") { s.para.maximumLineHeight = pts; s.paraSet = true; }
        else if (w == "slleading") { s.para.lineSpacing = pts; s.paraSet = true; }
        else if (w == "linebreakmode") {
            // Checked before the cast, so that no number outside 0 to 5 becomes a LineBreakMode.
            if (n >= 0 && n <= 5) s.para.lineBreakMode = static_cast<LineBreakMode>(n);
            s.paraSet = true;
        }
        else if (w == "tqr") s.nextTab = TabStopType::Right;
        else if (w == "tqc") s.nextTab = TabStopType::Center;
        else if (w == "tqdec") s.nextTab = TabStopType::Decimal;
        else if (w == "tx") {
            s.para.tabStops.push_back({s.nextTab, pts});
            // An alignment word holds for one tab only, so the next \tx is a left tab again unless
            // told otherwise.
            s.nextTab = TabStopType::Left;
            s.tabsSet = true;
            s.paraSet = true;
        }
        // Anything else is a word this reader does not need.
    }

    // A view, not a copy: the caller's bytes must stay alive while the Reader is in use.
    std::string_view s_;
    std::size_t i_ = 0;
    std::vector<State> stack_;
    AttributedString out_;
    // Body characters not yet in out_, all sharing pendingAttributes_.
    std::u16string pending_;
    TextAttributes pendingAttributes_;
    std::optional<TextAttributes> current_;  // attributes of the current state, once computed
    // Set by \* and used up by the next control word; an opening brace clears it.
    bool ignorableNext_ = false;
    int skip_ = 0;
    int lastSl_ = 0;
    int defaultFont_ = 0;
    std::map<int, std::string> fonts_;
    int fontNumber_ = -1;
    std::u16string fontName_;
    // Indexed as in the document, with the automatic colour at 0; an entry without a value stands
    // for no explicit colour.
    std::vector<std::optional<Color>> colors_;
    int red_ = 0, green_ = 0, blue_ = 0;
    // Tells an entry given as black from one that is empty, as both leave the three components at
    // 0.
    bool colorSet_ = false;
    std::u16string fieldInstruction_;
    // Spares looking up a font again each time the attributes change, since long texts tend to
    // switch between a few fonts.
    std::map<std::tuple<std::string, double, bool, bool, bool, bool>, Font> fontCache_;
};

}  // namespace

std::string writeRTF(const AttributedString& text) { return Writer(text).write(); }

fnd::Result<AttributedString> readRTF(std::string_view rtf) {
    try {
        return Reader(rtf).read();
    } catch (const std::exception& e) {
        // Turns anything derived from std::exception that is thrown while reading into the same
        // kind of error as malformed input, so callers have one way of failure to handle.
        return rtfError(RTFMalformedError, e.what());
    }
}

}  // namespace draw
