// Visio shapes as graphics: groups, lines, library shapes, polygons and
// custom shapes, with their line, fill, picture, text, magnets and notes;
// and the Connect rows that attach line ends.

#include <algorithm>
#include <limits>
#include <bit>
#include <cstdio>
#include <cmath>

#include "DPVisioXMLImporter.h"
#include "DravelShapes/ConnectedGraphic.h"
#include "DravelShapes/Connection.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/LineEnd.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/PropertyListContext.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDMagneticGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "VisioCells.h"
#include "draw/AttributedString.h"
#include "foundation/PropertyListSupport.h"
#include "draw/Image.h"

using namespace visio;
using draw::BezierPath;
using draw::Point;
using draw::Rect;

namespace {

// A style made from the graphic's own by changing only values that differed
// is known to differ from it: clearing the old style first spares the
// setter its comparison of the two whole styles (through their property lists).
void replaceStyle(Graphic& graphic, std::shared_ptr<const StrokeStyleElement> stroke) {
    graphic.setStrokeStyle(nullptr, nullptr);
    graphic.setStrokeStyle(std::move(stroke), nullptr);
}
void replaceStyle(Graphic& graphic, std::shared_ptr<const FillStyleElement> fill) {
    graphic.setFillStyle(nullptr, nullptr);
    graphic.setFillStyle(std::move(fill), nullptr);
}

// The path's bounds: for one of straight lines only its points' (as
// BezierPath::bounds finds them, without making its segments).
Rect boundsOf(const BezierPath& path) {
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0;
    double x1 = -std::numeric_limits<double>::infinity(), y1 = x1;
    for (const draw::PathElement& e : path.elements()) {
        if (e.type == draw::PathElementType::CurveTo) return path.bounds();
        const Point p = e.points[0];
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    return x0 > x1 ? Rect{} : Rect{x0, y0, x1 - x0, y1 - y0};
}

Rect unionOfBounds(const BezierPath* stroke, const BezierPath* fill) {
    Rect r;
    bool have = false;
    for (const BezierPath* p : {stroke, fill}) {
        if (!p || p->isEmpty()) continue;
        Rect b = boundsOf(*p);
        if (have) {
            const double x0 = std::min(r.minX(), b.minX()), y0 = std::min(r.minY(), b.minY());
            const double x1 = std::max(r.maxX(), b.maxX()), y1 = std::max(r.maxY(), b.maxY());
            b = {x0, y0, x1 - x0, y1 - y0};
        }
        r = b;
        have = true;
    }
    return r;
}

// Whether scaling by 1 leaves every point of the path as it stands: it
// turns a negative zero positive, and a coordinate beside one that is not
// finite into not-a-number.
bool unchangedByUnitScaling(const BezierPath& path) {
    auto plain = [](double v) { return std::isfinite(v) && !(v == 0 && std::signbit(v)); };
    for (const draw::PathElement& e : path.elements()) {
        const int count = e.type == draw::PathElementType::CurveTo ? 3 : 1;
        for (int k = 0; k < count; ++k)
            if (!plain(e.points[k].x) || !plain(e.points[k].y)) return false;
    }
    return true;
}

// A path as its elements ("moveto 0 0 lineto 1 0 ... closepath"), the first
// hundred of them, for the diagnostics.
std::string pathDescription(const BezierPath& path) {
    std::string out;
    char number[32];
    auto add = [&](Point p) {
        // %g writes at most 13 characters, as in -1.23457e-308, so two numbers with their spaces
        // and the terminator need 29 of the 32 bytes. A longer format needs a larger buffer.
        std::snprintf(number, sizeof number, " %g %g", p.x, p.y);
        out += number;
    };
    const std::size_t n = std::min<std::size_t>(path.elementCount(), 100);
    for (std::size_t i = 0; i < n; ++i) {
        const draw::PathElement& e = path.elementAt(i);
        if (!out.empty()) out += ' ';
        switch (e.type) {
            case draw::PathElementType::MoveTo: out += "moveto"; add(e.points[0]); break;
            case draw::PathElementType::LineTo: out += "lineto"; add(e.points[0]); break;
            case draw::PathElementType::CurveTo:
                out += "curveto";
                for (const Point& p : e.points) add(p);
                break;
            case draw::PathElementType::ClosePath: out += "closepath"; break;
        }
    }
    if (path.elementCount() > n) out += " ...";
    return out.empty() ? "empty" : out;
}

// Radians to degrees, brought into 0 up to 360 and then negated, because y runs down in the model.
// The inner fmod keeps the sign of its argument, so 360 is added before the outer one. A quarter
// turn gives -90, and minus a quarter turn goes -90, 270, -270. No rotation comes out as -0.0,
// which still compares equal to 0.
double graphicRotation(double angle) {
    return -std::fmod(std::fmod(angle * 360 / (2 * M_PI), 360) + 360, 360);
}

// Visio LinePattern -> the model's line-pattern code (0 solid).
int linePatternCode(std::int64_t pattern) {
    // Patterns 2 to 8 become 4 to 10, 9 becomes 1, and 10 to 23 become 11 to 24. Pattern 0 also
    // gives the solid code here; that such a line is not drawn at all is settled separately, by
    // the draws flag in importShapeLine.
    if (pattern <= 1 || pattern > 23) return 0;
    if (pattern <= 8) return static_cast<int>(pattern) + 2;
    if (pattern == 9) return 1;
    return static_cast<int>(pattern) + 1;
}

// The library name of a Visio arrowhead. Several Visio heads share one name, since the model has
// fewer of them. Null covers both "no arrow" and the indexes without a counterpart, and
// importShapeLine then leaves that end of the stroke style as it was.
const char* arrowName(std::int64_t index) {
    switch (index) {
        case 1: case 3: case 7: case 12: return "StickArrow";
        case 2: case 4: case 6: case 13: return "FilledArrow";
        case 5: case 8: return "SharpArrow";
        case 9: return "HalfStickArrow";
        case 10: case 42: return "FilledBall";
        case 11: return "FilledBox";
        case 14: return "UMLInheritance";
        case 15: case 16: case 17: case 18: case 19: return "Arrow";
        case 20: case 41: return "Ball";
        case 21: return "Box";
        case 22: return "Diamond";
        case 24: return "Bar";
        case 25: return "DoubleBar";
        case 27: return "CrowsFeet";
        case 28: return "CrowBar";
        case 29: return "CrowBall";
        case 30: return "BarBall";
        case 39: return "FilledDoubleArrow";
        case 40: return "DoubleArrow";
        case 43: return "DoubleStickArrow";
        default: return nullptr;
    }
}

// The arrow scale of a Visio arrow size (0 very small .. 6 colossal) on a
// line of width w: the size's base plus the width, a quarter of that in arrow
// units of a fresh end of that width. Other sizes keep scale 1.
double arrowScaleFor(double sizeIndex, double w) {
    static const double sizes[] = {1.0, 2.0, 2.5, 3.5, 4.5, 11.0, 23.0};
    // The comparison is written negated so that NaN is turned away too, before the value is used
    // as an index. Fractions are cut off: size 2.7 reads entry 2. On a line of width 1 that entry
    // gives (2.5 + 1) * 0.25 = 0.875, divided by the scale of the fresh end.
    if (!(sizeIndex >= 0) || sizeIndex >= 7) return 1.0;
    LineEnd fresh("", 0, draw::BezierPath(), false, 0);
    fresh.setLineWidth(w, 0);
    fresh.setArrowScale(1.0);
    return static_cast<float>((sizes[static_cast<int>(sizeIndex)] + w) * 0.25 / fresh.scale());
}

draw::TextAlignment alignmentFor(std::int64_t horzAlign) {
    switch (horzAlign) {
        case 1: return draw::TextAlignment::Center;
        case 2: return draw::TextAlignment::Right;
        case 3: case 4: return draw::TextAlignment::Justified;
        default: return draw::TextAlignment::Left;
    }
}

// Decodes UTF-8 so that case, symbol and bullet changes can work on whole characters. A byte that
// starts no valid sequence yields U+FFFD and the loop moves on by that one byte only, so decoding
// picks up again at the next good lead byte instead of swallowing text after the damage.
std::u32string utf32Of(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte tells how many bytes follow, and -1 marks a byte that cannot lead. For E2
        // 82 AC, extra is 2 and v starts as 2; the next bytes make it 0x82 and then 0x20AC.
        const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        char32_t v = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        // The last byte of the sequence has to lie inside the string, so text cut off in the
        // middle of a character is caught here and not read past its end.
        bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((d & 0xC0) != 0x80) ok = false;
            else v = (v << 6) | (d & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(v);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

std::string utf8Of(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) fnd::plist::appendUTF8(out, c);
    return out;
}

// Bullets by the paragraph row's Bullet value; other values take the plain bullet.
char32_t bulletCharacter(std::int64_t bullet) {
    static const char32_t table[] = {0, 0x2219, 0x25C6, 0x25AA, 0x2751, 0x2756, 0x27A2, 0x2713};
    // Zero means no bullet at all, and appendRun tests for it before it calls addBullets.
    if (bullet == 0) return 0;
    if (bullet < 0 || bullet > 7) return 0x2022;
    return table[bullet];
}

bool isLineBreak(char32_t c) { return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029 || c == 0x85; }
// ASCII letters and digits, and everything from U+00C0 upwards except the multiplication and
// division signs, so letters of other scripts count without a table. Both addBullets and applyCase
// depend on it: the one to see whether text follows a break, the other to find where a word
// starts.
bool isAlphanumeric(char32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

// The bullet and a space at the start, and after each line break (two
// breaks in a row counting as one) that some letter or digit follows.
void addBullets(std::u32string& run, char32_t b) {
    const std::u32string prefix{b, U' '};
    std::u32string out = prefix;
    for (std::size_t i = 0; i < run.size(); ++i) {
        out += run[i];
        if (!isLineBreak(run[i])) continue;
        if (i + 1 < run.size() && isLineBreak(run[i + 1])) out += run[++i];
        bool more = false;
        for (std::size_t k = i + 1; k < run.size() && !more; ++k) more = isAlphanumeric(run[k]);
        if (more) out += prefix;
    }
    run = std::move(out);
}

// Within ASCII and Latin-1 the two cases lie 0x20 apart, so U+00E9 becomes U+00C9. The division
// sign sits among the small letters and is left out, as the multiplication sign is in lower().
// Characters beyond Latin-1 are returned unchanged.
char32_t upper(char32_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
    return c;
}
char32_t lower(char32_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    return c;
}

// Case 1 upper case, 2 initial capitals.
void applyCase(std::u32string& run, std::uint64_t charCase) {
    if (charCase == 1) {
        for (char32_t& c : run) c = upper(c);
    } else if (charCase == 2) {
        bool start = true;
        for (char32_t& c : run) {
            c = start ? upper(c) : lower(c);
            // Whatever is not a letter or digit makes the next character a capital, and the rest
            // are lowered: "new YORK" becomes "New York", and "a-b" becomes "A-B".
            start = !isAlphanumeric(c);
        }
    }
}

// Compares without regard to case and accepts the name anywhere in the family, so numbered
// variants of the font are mapped as well.
bool isSymbolFont(const std::string& family) {
    std::string l = family;
    for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return l.find("wingdings") != std::string::npos;
}

// The symbol font's character codes as Unicode.
void mapSymbolFont(std::u32string& run) {
    static const std::pair<char32_t, char32_t> table[] = {
        {0x20, 0x0020}, {0x21, 0x270F}, {0x22, 0x2702}, {0x23, 0x2701}, {0x28, 0x260E}, {0x29, 0x2706}, {0x2A, 0x2709},
        {0x36, 0x231B}, {0x37, 0x2328}, {0x3E, 0x2707}, {0x3F, 0x270D}, {0x41, 0x270C}, {0x45, 0x261C}, {0x46, 0x261E},
        {0x47, 0x261D}, {0x48, 0x261F}, {0x4A, 0x263A}, {0x4C, 0x2639}, {0x4E, 0x2620}, {0x4F, 0x2690}, {0x51, 0x2708},
        {0x52, 0x263C}, {0x54, 0x2744}, {0x56, 0x271E}, {0x58, 0x2720}, {0x59, 0x2621}, {0x5A, 0x262A}, {0x5B, 0x262F},
        {0x5C, 0x0950}, {0x5D, 0x2638}, {0x5E, 0x2648}, {0x5F, 0x2649}, {0x60, 0x264A}, {0x61, 0x264B}, {0x62, 0x264C},
        {0x63, 0x264D}, {0x64, 0x264E}, {0x65, 0x264F}, {0x66, 0x2650}, {0x67, 0x2651}, {0x68, 0x2652}, {0x69, 0x2653},
        {0x6A, 0x0026}, {0x6B, 0x0026}, {0x6C, 0x25CF}, {0x6D, 0x274D}, {0x6E, 0x25A0}, {0x6F, 0x25A1}, {0x71, 0x2751},
        {0x72, 0x2752}, {0x74, 0x2666}, {0x75, 0x25C6}, {0x76, 0x2756}, {0x78, 0x2327}, {0x79, 0x2353}, {0x7A, 0x2318},
        {0x7B, 0x2740}, {0x7C, 0x273F}, {0x7D, 0x275D}, {0x7E, 0x275E}, {0x7F, 0x25AF}, {0x80, 0x24EA}, {0x81, 0x2460},
        {0x82, 0x2461}, {0x83, 0x2462}, {0x84, 0x2463}, {0x85, 0x2464}, {0x86, 0x2465}, {0x87, 0x2466}, {0x88, 0x2467},
        {0x89, 0x2468}, {0x8A, 0x2469}, {0x8B, 0x24FF}, {0x8C, 0x2776}, {0x8D, 0x2777}, {0x8E, 0x2778}, {0x8F, 0x2779},
        {0x90, 0x277A}, {0x91, 0x277B}, {0x92, 0x277C}, {0x93, 0x277D}, {0x94, 0x277E}, {0x95, 0x277F}, {0x9E, 0x00B7},
        {0x9F, 0x2022}, {0xA0, 0x25AA}, {0xA1, 0x25CB}, {0xA4, 0x25C9}, {0xA5, 0x25CE}, {0xA7, 0x25AA}, {0xA8, 0x25FB},
        {0xAA, 0x2726}, {0xAB, 0x2605}, {0xAC, 0x2736}, {0xAD, 0x2734}, {0xAE, 0x2739}, {0xAF, 0x2735}, {0xB1, 0x2316},
        {0xB2, 0x2727}, {0xB3, 0x2311}, {0xB5, 0x272A}, {0xB6, 0x2730}, {0xD5, 0x232B}, {0xD6, 0x2326}, {0xD8, 0x27A2},
        {0xDC, 0x27B2}, {0xE8, 0x2794}, {0xEF, 0x21E6}, {0xF0, 0x21E8}, {0xF1, 0x21E7}, {0xF2, 0x21E9}, {0xF3, 0x2B04},
        {0xF4, 0x21F3}, {0xF5, 0x2B00}, {0xF6, 0x2B01}, {0xF7, 0x2B03}, {0xF8, 0x2B02}, {0xF9, 0x25AD}, {0xFA, 0x25AB},
        {0xFB, 0x2717}, {0xFC, 0x2713}, {0xFD, 0x2612}, {0xFE, 0x2611}};
    // Codes without an entry pass through as they are. The break matters because c is changed in
    // place: going on would compare the new character with the remaining entries.
    for (char32_t& c : run)
        for (const auto& [from, to] : table)
            if (c == from) {
                c = to;
                break;
            }
}

draw::TabStopType tabTypeFor(std::uint64_t alignment) {
    switch (alignment) {
        case 1: return draw::TabStopType::Center;
        case 2: return draw::TabStopType::Right;
        case 3: return draw::TabStopType::Decimal;
        default: return draw::TabStopType::Left;
    }
}


// The fill patterns 2 to 24 as 8 by 8 bit masks, a row a byte, the top row
// first and the leftmost pixel the highest bit: set bits show the
// foreground, clear ones the background. The hatches run as LibreOffice Draw
// draws the same numbers (2 to 7 wide, every 8 points; the rest every 4):
// rising lines (/) are its 45 degrees, falling ones (\) its 315.
const std::uint8_t FillPatterns[23][8] = {
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // 2 rising lines
    {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},  // 3 grid
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // 4 diagonal grid
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // 5 falling lines
    {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // 6 horizontal lines
    {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},  // 7 vertical lines
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},  // 8 half tone
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // 9 quarter tone
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},  // 10 eighth tone
    {0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xDD, 0xFF},  // 11 three-quarter tone
    {0xFF, 0xAA, 0xCC, 0x88, 0xFF, 0xAA, 0xCC, 0x88},  // 12 fine triple hatch
    {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // 13 fine horizontal lines
    {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88},  // 14 fine vertical lines
    {0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11},  // 15 fine falling lines
    {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88},  // 16 fine rising lines
    {0x88, 0x54, 0x22, 0x45, 0x88, 0x15, 0x22, 0x51},  // 17 weave
    {0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0xAA, 0x00},  // 18 dots
    {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // 19 fine horizontal lines
    {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88},  // 20 fine vertical lines
    {0x88, 0x44, 0x22, 0x11, 0x88, 0x44, 0x22, 0x11},  // 21 fine falling lines
    {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88},  // 22 fine rising lines
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // 23 fine grid
    {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F},  // 24 checks
};

// Premultiplied ARGB32 of a colour, in memory order (B, G, R, A).
void putPixel(std::uint8_t* at, const draw::Color& c) {
    // Colour channels are multiplied by alpha before they are stored, and clamped before rounding
    // so that a byte cannot wrap. Red at half alpha is stored as 0, 0, 128, 128. The starting
    // values stand for opaque black.
    double r = 0, g = 0, b = 0, a = 1;
    c.getRGBA(r, g, b, a);
    auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    at[0] = byte(b * a);
    at[1] = byte(g * a);
    at[2] = byte(r * a);
    at[3] = byte(a);
}

}  // namespace

// Pattern p (2 to 24) in the foreground and background colours, as a tiled
// pattern colour; made once per pattern and colour pair in an import.
std::optional<draw::Color> DPVisioXMLImporter::patternColor(std::int64_t p, const std::optional<draw::Color>& foreground,
                                                            const std::optional<draw::Color>& background) {
    if (p < 2 || p > lastVisioPatternIndex) return std::nullopt;
    const draw::Color f = foreground.value_or(draw::Color::blackColor());
    const draw::Color b = background.value_or(draw::Color::whiteColor());
    const std::string key = std::to_string(p) + " " + f.hexString() + " " + std::to_string(f.alpha()) + " " +
                            b.hexString() + " " + std::to_string(b.alpha());
    if (auto it = patternColors_.find(key); it != patternColors_.end()) return it->second;
    std::uint8_t pixels[8 * 8 * 4];
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            putPixel(pixels + (y * 8 + x) * 4, (FillPatterns[p - 2][y] >> (7 - x)) & 1 ? f : b);
    auto image = draw::Image::fromBitmap(8, 8, 32, pixels);
    if (!image.ok()) return std::nullopt;
    const draw::Color c = draw::Color::patternWithImage(image.value());
    patternColors_.emplace(key, c);
    return c;
}

// Font, colour, superscript and underline of a character row.
draw::TextAttributes DPVisioXMLImporter::characterAttributes(const DPVisioXMLChar& ch) const {
    // Texts in a row mostly share their character rows' values: the last made is kept.
    if (lastCharacter_) {
        const DPVisioXMLChar& last = lastCharacter_->first;
        if (last.font == ch.font && last.size == ch.size && last.pos == ch.pos && last.style == ch.style &&
            last.color == ch.color && last.colorTrans == ch.colorTrans)
            return lastCharacter_->second;
    }
    draw::TextAttributes a;
    std::string family = "Helvetica";
    int weight = draw::FontWeightRegular;
    if (ch.font) {
        auto it = fontTable_.find(*ch.font);
        family = it != fontTable_.end() ? it->second : *ch.font;
        if (!family.empty() && std::isdigit(static_cast<unsigned char>(family[0]))) family = "Helvetica";
        if (auto w = fontWeights_.find(*ch.font); w != fontWeights_.end()) weight = w->second;
    }
    double size = ch.size > 0 && ch.size < 2000 ? ch.size : 12;
    if (ch.pos == 1 || ch.pos == 2) {
        size = static_cast<float>(size / 1.5);
        a.superscript = ch.pos == 1 ? 1 : -1;
    }
    // A drawing's texts use a few fonts: each is looked up once.
    const int w = (ch.style & 1) ? std::max(weight, draw::FontWeightBold) : weight;
    const bool italic = (ch.style & 2) != 0;
    auto key = std::make_tuple(std::move(family), size, w, italic);
    auto font = fonts_.find(key);
    if (font == fonts_.end())
        font = fonts_.emplace(key, draw::Font::withFamily(std::get<0>(key), size, w, italic)).first;
    a.font = font->second;
    if (auto c = colorForCell(ch.color, ch.colorTrans)) a.foregroundColor = *c;
    else a.foregroundColor = draw::Color::blackColor();
    if (ch.style & 4) a.underlineStyle = draw::UnderlineStyle::Single;
    lastCharacter_.emplace(ch, a);
    return a;
}

// The tab stops of a tab row, found like the other rows; none when it is missing or empty.
std::optional<std::vector<draw::TabStop>> DPVisioXMLImporter::tabStops(const std::string& ix,
                                                                      const DPVisioXMLShape& shape) const {
    // The shape's own row, its text style's, its master shape's own, then
    // row "0" of style sheet "0" (none when that is missing too).
    const std::vector<DPVisioXMLTab>* found = nullptr;
    // The style sheet is dereferenced without a test, so a shape has to have one before its text
    // is imported.
    const DPVisioXMLStyleSheet& s = *shape.styleSheet;
    if (auto it = s.ixToTab.find(ix); it != s.ixToTab.end()) found = &it->second;
    else if (s.textStyle)
        if (auto named = styleSheets_.find(*s.textStyle); named != styleSheets_.end() && named->second)
            if (auto it = named->second->ixToTab.find(ix); it != named->second->ixToTab.end()) found = &it->second;
    if (!found)
        if (const DPVisioXMLShape* master = masterShapeFor(shape); master && master->styleSheet)
            if (auto it = master->styleSheet->ixToTab.find(ix); it != master->styleSheet->ixToTab.end())
                found = &it->second;
    if (!found)
        if (auto base = styleSheets_.find("0"); base != styleSheets_.end() && base->second)
            if (auto it = base->second->ixToTab.find("0"); it != base->second->ixToTab.end()) found = &it->second;
    // A row that exists but is empty counts as found: it ends the search above and means no tab
    // stops, without falling back to the master or the base sheet.
    if (!found || found->empty()) return std::nullopt;
    std::vector<draw::TabStop> stops;
    for (const DPVisioXMLTab& t : *found)
        if (std::isfinite(t.position)) stops.push_back({tabTypeFor(t.alignment), t.position});
    return stops;
}

namespace {

// The same elements with the same coordinates, bit for bit (0 and -0 apart).
bool sameOutline(const BezierPath& a, const BezierPath& b) {
    const auto& x = a.elements();
    const auto& y = b.elements();
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i].type != y[i].type) return false;
        for (std::size_t k = 0; k < 3; ++k)
            if (std::bit_cast<std::uint64_t>(x[i].points[k].x) != std::bit_cast<std::uint64_t>(y[i].points[k].x) ||
                std::bit_cast<std::uint64_t>(x[i].points[k].y) != std::bit_cast<std::uint64_t>(y[i].points[k].y))
                return false;
    }
    return true;
}

}  // namespace

std::shared_ptr<const ZDEncodedSegmentSet> DPVisioXMLImporter::segmentSetFor(const BezierPath& unitPath) {
    // Drawings repeat a few outlines many times over: the latest ones are kept.
    for (const auto& [path, set] : segmentSets_)
        if (sameOutline(path, unitPath)) return set;
    auto set = std::make_shared<const ZDEncodedSegmentSet>(countedSetOfEncodedStrokeSegments(unitPath));
    if (segmentSets_.size() >= 32) segmentSets_.erase(segmentSets_.begin());
    segmentSets_.emplace_back(unitPath, set);
    return set;
}

// Takes an outline already brought into the unit square, so shapes that differ only in size can
// share one library shape. The caller supplies the real size through the bounds it sets with the
// shape.
std::shared_ptr<const Shape> DPVisioXMLImporter::customShapeForOutline(const BezierPath& unitPath) {
    // Equal outlines share one shape; the counter advances for every attempt
    // and skips names the library already has.
    std::string name;
    do {
        name = "visioImport-" + std::to_string(++customShapeCounter_);
    } while (Shape::shapeWithShapeName(name) && customShapeCounter_ < 1000000);
    // The comparison goes through the outlines made so far one by one, with a tolerance of 1e-5 of
    // the shape's size, which absorbs the rounding of the normalizing transform.
    for (const auto& [path, shape] : newLoadableShapes_)
        if (pathsAreEqualWithinTolerance(path, unitPath, 1e-5)) return shape;
    auto shape = std::make_shared<LoadableShape>(name, unitPath, -1.0, std::string());
    // Registering makes the name known to the lookup in the loop above, and the list keeps the
    // outline itself for later comparisons. Both are needed for each new shape.
    Shape::registerShape(shape);
    newLoadableShapes_.push_back({unitPath, shape});
    return shape;
}

std::vector<std::shared_ptr<Graphic>> DPVisioXMLImporter::importShape(DPVisioXMLShape& shape, DPVisioXMLShape* group,
                                                                      ZDModel& model) {
    const double s = currentDrawingScale_ != 0 ? currentDrawingScale_ : 1;
    const double H = currentPageHeight_;
    if (std::fabs(shape.pinX) > 1e15 || std::fabs(shape.pinY) > 1e15 || !std::isfinite(shape.width) ||
        !std::isfinite(shape.height))
        return {};

    // Layers: imported when any listed layer is unknown or visible.
    if (shape.layerMember && !shape.layerMember->empty()) {
        bool visible = false;
        std::size_t start = 0;
        const std::string& list = *shape.layerMember;
        while (!visible && start <= list.size()) {
            std::size_t semi = list.find(';', start);
            const std::string ix = list.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
            auto it = layers_.find(ix);
            if (it == layers_.end()) visible = true;
            else {
                const std::string v = cellText(it->second.get(), "Visible");
                if (v.empty() || leadingInteger(v) != 0) visible = true;
            }
            if (semi == std::string::npos) break;
            start = semi + 1;
        }
        if (!visible) return {};
    }

    const bool isGroup = shape.type && *shape.type == "Group";
    const bool isGroupDrawing = shape.type && *shape.type == "DPVisioXMLGroupDrawingShapeType";
    std::optional<BezierPath> stroke = shape.strokePath(), fill = shape.fillPath();
    if (const DPVisioXMLShape* d = drawingShapeForShape(shape); d && d != &shape) {
        stroke = d->strokePath();
        fill = d->fillPath();
        // A master's geometry is drawn for the master's size: stretch it to the instance's.
        if (d->width != 0 && d->height != 0 && shape.width != 0 && shape.height != 0 &&
            (d->width != shape.width || d->height != shape.height)) {
            const auto t = draw::AffineTransform::scaling(shape.width / d->width, shape.height / d->height);
            if (stroke) stroke->transform(t);
            if (fill) fill->transform(t);
        }
        shape.geometryCount = d->geometryCount;
        shape.cannotBeRepresentedAsLine = d->cannotBeRepresentedAsLine;
        shape.lineIsCurvy = d->lineIsCurvy;
    }
    const bool strokeEmpty = !stroke || stroke->isEmpty();
    const bool fillEmpty = !fill || fill->isEmpty();

    std::shared_ptr<Graphic> g;
    if (isGroup) g = std::make_shared<Group>();
    else g = std::make_shared<ShapedGraphic>();
    // A new shape's outline, line, fill, picture, notes and magnets are set
    // within one change: the graphic's drawing is worked out once, after
    // them and before its text (it is on no canvas yet, and nothing reads
    // its drawing in between). A line made instead is set up as it comes.
    Graphic* const bracketed = isGroup ? nullptr : g.get();
    if (bracketed) bracketed->willChange();

    // At a scale of 1 the paths are taken as they are when scaling would change no point.
    const auto scaleDown = draw::AffineTransform::scaling(1 / s, 1 / s);
    auto scaledDown = [&](std::optional<BezierPath>& path) {
        if (!path) return BezierPath();
        if (s == 1 && unchangedByUnitScaling(*path)) return std::move(*path);
        return path->transformed(scaleDown);
    };
    BezierPath strokeS = scaledDown(stroke);
    BezierPath fillS = scaledDown(fill);

    Rect r = unionOfBounds(strokeEmpty ? nullptr : &strokeS, fillEmpty ? nullptr : &fillS);
    if (strokeEmpty && fillEmpty) r = {0, 0, 0, 0};
    if (r.size.width == 0) r.size.width = std::fabs(shape.width / s);
    if (r.size.height == 0) r.size.height = std::fabs(shape.height / s);
    if (strokeEmpty && fillEmpty) r.origin = {0, 0};
    const draw::AffineTransform T = shape.visioToDravelTransform(s, true, true, H);
    const Point c{r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2};
    const Point tc = T.transformPoint(c);
    const Rect placed{tc.x - r.size.width / 2, tc.y - r.size.height / 2, r.size.width, r.size.height};
    const double rotation = graphicRotation(shape.angle);
    const bool noDrawing = shape.geometryCount == 0 || (strokeEmpty && fillEmpty);

    if (!isGroup) {
        auto sg = std::static_pointer_cast<ShapedGraphic>(g);
        if (noDrawing) {
            if (ZDVisioLogLevel >= 1) log_.push_back("Creating a non-drawing basic rectangle to hold some unadorned text");
            sg->setShape(Shape::rectangle(), placed, nullptr);
        } else {
            // The outline in the unit square, y down like the library's shapes.
            const double sx = r.size.width > 1e-14 ? 1 / r.size.width : 1;
            const double sy = r.size.height > 1e-14 ? 1 / r.size.height : 1;
            draw::AffineTransform unit(sx, 0, 0, -sy, -r.origin.x * sx, 1 + r.origin.y * sy);
            BezierPath nStroke = strokeS.transformed(unit), nFill = fillS.transformed(unit);
            if (ZDVisioLogLevel >= 3) log_.push_back("normalized stroke path is " + pathDescription(nStroke));
            const auto strokeSets = segmentSetFor(nStroke), fillSets = segmentSetFor(nFill);
            const ZDEncodedSegmentSet& strokeSet = *strokeSets;
            const ZDEncodedSegmentSet& fillSet = *fillSets;
            std::shared_ptr<const Shape> builtIn;
            for (const auto& [name, sets] : builtInShapes_)
                if (!strokeSet.empty() && sets.first == strokeSet && (fillEmpty || sets.second == fillSet)) {
                    builtIn = Shape::shapeWithShapeName(name);
                    break;
                }
            if (builtIn) {
                sg->setShape(builtIn, placed, nullptr);
            } else {
                bool closed = false;
                if (!shape.lineIsCurvy) {
                    closed = strokeS.isEmpty() ||
                             strokeS.elementAt(strokeS.elementCount() - 1).endPoint() == strokeS.elementAt(0).endPoint();
                }
                const std::int64_t pattern = sectionStyleSheet(shape, Section::Line).linePattern;
                const bool custom = (!shape.shapeWasOriginallyALineInVisio && shape.lineIsCurvy) ||
                                    shape.cannotBeRepresentedAsLine || (pattern == 0 && !closed) ||
                                    shape.geometryCount > 1 ||
                                    (!fillEmpty && !pathsAreEqualWithinTolerance(fillS, strokeS, 1e-5));
                if (custom || isGroupDrawing) {
                    const BezierPath& outline = strokeEmpty ? nFill : nStroke;
                    sg->setShape(customShapeForOutline(outline), placed, nullptr);
                } else if (closed) {
                    // A polygon: the outline's corners, unrotated on the canvas, turned after.
                    const draw::AffineTransform T0 = shape.visioToDravelTransform(s, false, true, H);
                    std::vector<Point> points;
                    bool moved = false;
                    for (const draw::PathElement& e : strokeS.elements()) {
                        if (e.type == draw::PathElementType::LineTo) points.push_back(T0.transformPoint(e.points[0]));
                        else if (e.type == draw::PathElementType::MoveTo && !moved) {
                            points.push_back(T0.transformPoint(e.points[0]));
                            moved = true;
                        }
                    }
                    if (points.size() >= 2) points.pop_back();
                    BezierPath polygon = BezierPath::polygon(points, true);
                    // Centred where the rotated shape's centre lands.
                    const Rect pb = polygon.bounds();
                    polygon.transform(draw::AffineTransform::translation(tc.x - (pb.origin.x + pb.size.width / 2),
                                                                        tc.y - (pb.origin.y + pb.size.height / 2)));
                    if (polygon.isEmpty() || pb.size.width <= 0 || pb.size.height <= 0) {
                        sg->setShape(customShapeForOutline(nStroke), placed, nullptr);
                    } else {
                        sg->setShape(BezierShape::shapeWithPath(polygon, polygon.bounds()), polygon.bounds(), nullptr);
                    }
                } else {
                    g = makeLine(shape, strokeS, T);
                }
            }
        }
    }

    const Rect localBounds = r;
    if (!isGroup) {
        importShapeLine(shape, *g);
        importShapeFill(shape, *g, fillEmpty || (g->isLineGraphic()));
        importShapeImage(shape, *g);
        if (noDrawing) {
            if (g->strokeStyle() && g->strokeStyle()->draws()) g->setStrokeStyleDraws(false, nullptr);
            if (g->fillStyle() && g->fillStyle()->draws()) g->setFillStyleDraws(false, nullptr);
        }
    } else {
        std::vector<std::shared_ptr<Graphic>> members;
        for (auto& child : shape.shapes) {
            for (auto& m : importShape(*child, &shape, model)) {
                if (m->isGroup() && static_cast<Group&>(*m).graphics().empty()) continue;
                members.insert(members.begin(), m);
            }
        }
        if (shape.geometryCount != 0 && (!strokeEmpty || !fillEmpty) && shape.displayMode != 0) {
            auto own = shape.copy();
            own->type = "DPVisioXMLGroupDrawingShapeType";
            own->parent = shape.parent;
            auto drawn = importShape(*own, group, model);
            if (shape.displayMode == 2) members.insert(members.begin(), drawn.begin(), drawn.end());
            else members.insert(members.end(), drawn.begin(), drawn.end());
        }
        // Front first: later members (drawn over earlier ones in Visio) lead.
        auto grp = Group::groupWithGraphics(members);
        if (!grp) grp = std::make_shared<Group>();
        g = grp;
    }

    if (!isGroupDrawing) {
        importShapeNotesAndCustomData(shape, *g);
        importShapeConnections(shape, *g, localBounds);
        if (shape.shapeID) setGraphic(g, *shape.shapeID);
    }

    if (bracketed == g.get())
        bracketed->didChange(GraphicChangeGeometry | GraphicChangeStyle | GraphicChangeContent | GraphicChangeConnections);
    std::shared_ptr<Graphic> label = importShapeText(shape, *g, group);
    std::vector<std::shared_ptr<Graphic>> answer{g};
    if (label && label != g) {
        if (g->isLineGraphic()) {
            answer.push_back(label);  // the line's label, after it
        } else {
            // The text shape over the graphic, joined with it into a new group that takes its place.
            auto joined = Group::groupWithGraphics({label, g});
            if (joined) answer = {joined};
            else answer.push_back(label);
        }
    }
    if (!g->isGroup() && !g->isLineGraphic()) {
        auto* sg = static_cast<ShapedGraphic*>(g.get());
        if (dynamic_cast<const BezierShape*>(sg->shape().get())) {
            // A polygon's corners already carry every flip; its own turn and
            // each enclosing group's (mirrored by a flip of one axis between) remain.
            double turn = rotation;
            for (const DPVisioXMLShape* a = group; a; a = a->parent) {
                if ((a->flipX != 0) != (a->flipY != 0)) turn = -turn;
                turn += graphicRotation(a->angle);
            }
            if (std::isfinite(turn) && std::fmod(turn, 360) != 0) g->setRotation(turn, nullptr);
        } else {
            // The shape's own flips and turn, then those of each enclosing
            // group, innermost first, about the graphic's own centre (its
            // position already comes from the groups' transforms).
            if (shape.flipX) g->flipHorizontallyWithUndoManager(nullptr);
            if (shape.flipY) g->flipVerticallyWithUndoManager(nullptr);
            if (rotation != 0) g->setRotation(rotation, nullptr);
            for (const DPVisioXMLShape* a = group; a; a = a->parent) {
                if (a->flipX) g->flipHorizontallyWithUndoManager(nullptr);
                if (a->flipY) g->flipVerticallyWithUndoManager(nullptr);
                if (const double r = graphicRotation(a->angle); r != 0 && std::isfinite(r))
                    g->setRotation(g->rotation() + r, nullptr);
            }
        }
    }

    if (noDrawing && !isGroup) {
        TextArea* text = g->textArea();
        if ((!text || text->isEmpty()) && !g->imageFill()) {
            if (shape.shapeID) graphicsTable_.erase(*shape.shapeID);
            return {};
        }
    }
    return answer;
}

std::shared_ptr<Graphic> DPVisioXMLImporter::makeLine(const DPVisioXMLShape& shape, const BezierPath& strokeS,
                                                      const draw::AffineTransform& T) {
    auto line = std::make_shared<LineGraphic>();
    const DPVisioXMLStyleSheet& sheet = *shape.styleSheet;
    const DPVisioXMLStyleSheet& def = defaultStyleSheet();
    ConnectorProperties props;
    bool hopsOn = false;
    if (sheet.lookForHops) {
        std::int64_t code = sheet.conLineJumpCode ? sheet.conLineJumpCode
                            : def.conLineJumpCode ? def.conLineJumpCode
                                                  : static_cast<std::int64_t>(currentDefaultJumpCode_);
        std::int64_t style = sheet.conLineJumpStyle ? sheet.conLineJumpStyle
                             : def.conLineJumpStyle ? def.conLineJumpStyle
                                                    : static_cast<std::int64_t>(currentDefaultJumpStyle_);
        props.conLineJumpCode = code;
        props.conLineJumpStyle = style;
        hopsOn = code != 1 && code != 4;
    }
    int lineType = 0;
    if (sheet.objType == 2) {
        props.shapeRouteStyle =
            sheet.shapeRouteStyle ? sheet.shapeRouteStyle : static_cast<std::int64_t>(currentDefaultRouteStyle_);
        props.conLineRouteExt =
            sheet.conLineRouteExt ? sheet.conLineRouteExt : static_cast<std::int64_t>(currentDefaultConRouteStyle_);
    } else if (shape.lineIsCurvy) {
        lineType = 1;
        props.shapeRouteStyle = 0;
        props.conLineRouteExt = 2;
    } else {
        props.shapeRouteStyle = 2;
        props.conLineRouteExt = 0;
    }
    const BezierPath path = strokeS.transformed(T);
    std::vector<Point> points;
    bool sawLine = false, sawHop = false, inHop = false, moved = false;
    auto addCurvePoints = [&](std::size_t i) {
        for (int k = 1; k <= 7; ++k) points.push_back(pointOfPathElementAtParameter(path, i, k / 8.0));
        points.push_back(path.elementAt(i).endPoint());
    };
    for (std::size_t i = 0; i < path.elementCount(); ++i) {
        const draw::PathElement& e = path.elementAt(i);
        switch (e.type) {
            case draw::PathElementType::MoveTo:
                if (!moved) points.push_back(e.points[0]);
                moved = true;
                break;
            case draw::PathElementType::LineTo:
                inHop = false;
                points.push_back(e.points[0]);
                sawLine = true;
                break;
            case draw::PathElementType::CurveTo:
                if (sawLine && hopsOn) {
                    sawHop = true;
                    if (!inHop && !points.empty()) points.pop_back();
                    inHop = true;
                } else {
                    addCurvePoints(i);
                    hopsOn = false;
                }
                break;
            case draw::PathElementType::ClosePath: break;
        }
    }
    int hopType = -1;
    if (!sawHop) {
        hopType = 0;
        props.conLineJumpCode = 1;
    } else if (inHop && points.size() <= 1) {
        for (std::size_t i = 0; i < path.elementCount(); ++i) {
            const draw::PathElement& e = path.elementAt(i);
            if (e.type == draw::PathElementType::CurveTo) addCurvePoints(i);
            else if (e.type != draw::PathElementType::ClosePath) points.push_back(e.points[0]);
        }
    }
    if (points.size() < 2) {
        const Point p = points.empty() ? T.transformPoint({0, 0}) : points.front();
        points = {p, p};
    }
    line->setPoints(points, nullptr);
    // The line's stroke is set once, with its other values (importShapeLine).
    pendingLineType_ = lineType;
    pendingHopType_ = hopType;
    if (shape.shapeID) connectorProperties_[*shape.shapeID] = props;
    return line;
}

void DPVisioXMLImporter::importShapeLine(const DPVisioXMLShape& shape, Graphic& graphic) {
    const DPVisioXMLStyleSheet& sheet = sectionStyleSheet(shape, Section::Line);
    const auto current = graphic.strokeStyle() ? graphic.strokeStyle() : StrokeStyleElement::defaultStroke();
    const auto color = colorForCell(sheet.lineColor, sheet.lineColorTrans);
    double weight = sheet.lineWeight;
    if (!std::isfinite(weight) || weight < 0) weight = 0;
    weight = std::min(weight, 1000.0);
    // The rounding is a length on the drawing: at the page's scale, like the outline.
    const double s = currentDrawingScale_ != 0 && std::isfinite(currentDrawingScale_) ? currentDrawingScale_ : 1;
    const double radius = std::min(static_cast<double>(static_cast<float>(sheet.rounding / s)), 1000.0);
    const bool isLine = graphic.isLineGraphic();
    const bool rounds = isLine || dynamic_cast<ShapedGraphic*>(&graphic);
    if (isLine)
        for (const std::int64_t index : {sheet.beginArrow, sheet.endArrow})
            if (index > 45) log_.push_back("Bogus number: " + std::to_string(index));
    // Shapes in a row mostly draw the same line: the style made for the last
    // one is taken again when everything it was made from is the same.
    LineStyleInputs inputs{current, color, weight, sheet.linePattern, sheet.lineCap, radius, rounds, isLine,
                           isLine ? sheet.beginArrow : 0, isLine ? sheet.beginArrowSize : 0,
                           isLine ? sheet.endArrow : 0, isLine ? sheet.endArrowSize : 0,
                           isLine ? pendingLineType_ : 0, isLine ? pendingHopType_ : -1};
    if (isLine) {
        pendingLineType_ = 0;
        pendingHopType_ = -1;
    }
    if (!lastLine_ || !(lastLine_->first == inputs)) lastLine_.emplace(inputs, lineStyleFor(inputs));
    if (lastLine_->second != current) replaceStyle(graphic, lastLine_->second);
}

std::shared_ptr<const StrokeStyleElement> DPVisioXMLImporter::lineStyleFor(const LineStyleInputs& in) const {
    // Each value is changed only where it differs, and the style set only when
    // one did: setting a style compares it with the old one, which is costly.
    auto st = in.current;
    // Visio's thinnest weights draw as hairlines there: never thinner than a point here.
    if (!st->neverThinnerThanOnePoint()) st = st->styleWithNeverThinnerThanOnePoint(true);
    if (in.color && !(*in.color == st->color())) st = st->styleWithColor(*in.color);
    if (in.weight != st->lineWidth()) st = st->styleWithLineWidth(in.weight);
    if (const int pattern = linePatternCode(in.linePattern); pattern != st->linePattern())
        st = st->styleWithLinePattern(pattern);
    if (const bool draws = in.linePattern != 0; draws != st->draws()) st = st->styleWithDraws(draws);
    // Visio's round cap (0) rounds the joins too; every other cap is butt with mitred joins.
    const bool round = in.lineCap == 0;
    const auto cap = round ? draw::LineCapStyle::Round : draw::LineCapStyle::Butt;
    const auto join = round ? draw::LineJoinStyle::Round : draw::LineJoinStyle::Miter;
    if (cap != st->lineCap()) st = st->styleWithLineCap(cap);
    if (join != st->lineJoin()) st = st->styleWithLineJoin(join);
    if (in.radius > 0 && std::isfinite(in.radius) && in.rounds && in.radius != st->cornerRadius())
        st = st->styleWithCornerRadius(in.radius);
    if (in.isLine) {
        // Visio's begin is the line's tail, its end the head; an end that
        // shows no arrowhead keeps the stroke's scale too.
        if (const char* n = arrowName(in.beginArrow)) {
            if (auto end = LineEnd::lineEndWithName(n)) {
                if (end != st->tailArrow()) st = st->styleWithTailArrow(end);
                if (const double scale = arrowScaleFor(in.beginArrowSize, in.weight); scale != st->tailScale())
                    st = st->styleWithTailScale(scale);
            }
        }
        if (const char* n = arrowName(in.endArrow)) {
            if (auto end = LineEnd::lineEndWithName(n)) {
                if (end != st->headArrow()) st = st->styleWithHeadArrow(end);
                if (const double scale = arrowScaleFor(in.endArrowSize, in.weight); scale != st->headScale())
                    st = st->styleWithHeadScale(scale);
            }
        }
        if (in.lineType && in.lineType != st->lineType()) st = st->styleWithLineType(in.lineType);
        if (in.hopType >= 0 && in.hopType != st->hopType()) st = st->styleWithHopType(in.hopType);
    }
    return st;
}

void DPVisioXMLImporter::importShapeFill(const DPVisioXMLShape& shape, Graphic& graphic, bool fillPathIsEmpty) {
    if (graphic.isLineGraphic()) return;
    const DPVisioXMLStyleSheet& sheet = sectionStyleSheet(shape, Section::Fill);
    const auto current = graphic.fillStyle() ? graphic.fillStyle() : FillStyleElement::defaultFill();
    // As with lines, the fill made last is taken again when it was made from the same.
    FillStyleInputs inputs{current, colorForCell(sheet.fillForegnd, sheet.fillForegndTrans),
                           colorForCell(sheet.fillBkgnd, sheet.fillBkgndTrans), sheet.fillPattern, fillPathIsEmpty};
    if (!lastFill_ || !(lastFill_->first == inputs)) lastFill_.emplace(inputs, fillStyleFor(inputs));
    if (lastFill_->second != current) replaceStyle(graphic, lastFill_->second);
    importShapeShadow(sheet, graphic);
}

std::shared_ptr<const FillStyleElement> DPVisioXMLImporter::fillStyleFor(const FillStyleInputs& in) {
    auto fill = in.current;
    const auto& fg = in.foreground;
    const auto& bg = in.background;
    const std::int64_t p = in.pattern;
    const bool fillPathIsEmpty = in.fillPathIsEmpty;
    if (auto pattern = patternColor(p, fg, bg)) fill = fill->styleWithColor(*pattern);
    else if (fg && !(*fg == fill->color())) fill = fill->styleWithColor(*fg);
    bool draws = p != 0 && !fillPathIsEmpty;
    if ((p < 0 || p > lastVisioPatternIndex) && bg) fill = fill->styleWithGradientColor(*bg);
    if (p >= 25 && p <= 30) {
        // Linear gradients, 26 and 29 blending from the background through the foreground.
        static const double angles[] = {0, 0, 180, 90, 90, 270};
        fill = fill->styleWithFillType(FillStyleElement::LinearGradient)->styleWithGradientAngle(angles[p - 25]);
        if ((p == 26 || p == 29) && bg && fg)
            fill = fill->styleWithTripleBlend(true)->styleWithMiddleColor(*fg)->styleWithColor(*bg);
    } else if (p >= 31 && p <= 40) {
        // Radial gradients from a corner or the centre.
        static const Point centres[] = {{-0.5, -0.5}, {0.5, -0.5}, {-0.5, 0.5}, {0.5, 0.5}, {0, 0}};
        fill = fill->styleWithFillType(FillStyleElement::RadialGradient)->styleWithGradientCenter(centres[(p - 31) % 5]);
    }
    if (draws != fill->draws()) fill = fill->styleWithDraws(draws);
    return fill;
}

void DPVisioXMLImporter::importShapeShadow(const DPVisioXMLStyleSheet& sheet, Graphic& graphic) {
    // A graphic without a shadow style has none drawn: a shadow pattern
    // gives it the model's default shadow to change.
    const auto shadowNow = graphic.shadowStyle();
    if (sheet.shdwPattern == 0) {
        if (shadowNow && shadowNow->draws()) graphic.setShadowStyle(shadowNow->styleWithDraws(false), nullptr);
        return;
    }
    auto shadow = shadowNow ? shadowNow : ShadowStyleElement::defaultShadow();
    // A shadow takes its pattern like a fill, but no gradient: a shadow is no fill.
    const auto shadowFg = colorForCell(sheet.shdwForegnd, sheet.shdwForegndTrans);
    if (auto pattern = patternColor(sheet.shdwPattern, shadowFg,
                                    colorForCell(sheet.shdwBkgnd, sheet.shdwBkgndTrans)))
        shadow = shadow->styleWithColor(*pattern);
    else if (shadowFg)
        shadow = shadow->styleWithColor(*shadowFg);
    Point v = currentPageShadowVector_;
    if (sheet.shapeShdwType == 2) log_.push_back("Unsupported oblique shadow type, converting to simple.");
    if (sheet.shapeShdwType != 0) {
        if (sheet.shapeShdwOffsetX != 0) v.x = sheet.shapeShdwOffsetX;
        if (sheet.shapeShdwOffsetY != 0) v.y = sheet.shapeShdwOffsetY;
    }
    graphic.setShadowStyle(shadow->styleWithShadowVector(v)->styleWithDraws(true), nullptr);
}

void DPVisioXMLImporter::importShapeImage(const DPVisioXMLShape& shape, Graphic& graphic) {
    if (shape.imageReadFailed) imageReadError_ = true;
    auto* solid = dynamic_cast<SolidGraphic*>(&graphic);
    if (!solid) return;
    // The shape's own picture, else its master shape's.
    const DPVisioXMLShape* source = &shape;
    if (!shape.image && !shape.imageReadFailed)
        if (const DPVisioXMLShape* master = masterShapeFor(shape); master && (master->image || master->imageReadFailed))
            source = master;
    if (!source->image) {
        if (source->imageReadFailed) {
            // The picture could not be read: a grey stand-in shows where it was.
            imageReadError_ = true;
            solid->setFillStyle(FillStyleElement::fillWithColor(draw::Color::fromRGB255(128, 128, 128)), nullptr);
        }
        return;
    }
    auto reference = portfolio_->addImageReference(ImageReference::referenceWithImage(source->image));
    solid->setImageReference(reference, nullptr);
}

void DPVisioXMLImporter::importShapeNotesAndCustomData(const DPVisioXMLShape& shape, Graphic& graphic) {
    if (shape.name) graphic.setGraphicName(*shape.name, nullptr);
    if (shape.comments && !shape.comments->empty()) graphic.setNotesString(*shape.comments, nullptr);
    if (shape.properties && !shape.properties->empty()) {
        fnd::Dictionary data;
        for (const auto& [k, v] : *shape.properties) data[k] = fnd::Value(v);
        graphic.setUserData(fnd::Value(std::move(data)), nullptr);
    }
}

// Sets the places where lines can attach. local is the box of the outline in unrotated shape
// coordinates, already divided by the drawing scale. Groups are not magnetic graphics and return
// at once.
void DPVisioXMLImporter::importShapeConnections(const DPVisioXMLShape& shape, Graphic& graphic, const Rect& local) {
    auto* magnetic = dynamic_cast<ZDMagneticGraphic*>(&graphic);
    if (!magnetic) return;
    const double s = currentDrawingScale_ != 0 ? currentDrawingScale_ : 1;
    // An instance that lists no connection points has its master shape's,
    // placed relative to the master's own outline.
    const DPVisioXMLShape* source = &shape;
    Rect bounds = local;
    // Goes from shape to master shape until one lists connection points. The number of steps is
    // limited by the number of masters, so masters that refer to each other in a circle cannot
    // keep the loop running.
    for (std::size_t hops = 0; source && (!source->magnetPoints || source->magnetPoints->empty()) &&
                               hops <= masters_.size();
         ++hops) {
        source = masterShapeFor(*source);
        if (!source) return;
        auto stroke = source->strokePath();
        const auto& fill = source->fillPath();
        bounds = unionOfBounds(stroke ? &*stroke : nullptr, fill ? &*fill : nullptr);
        if (bounds.size.width == 0) bounds.size.width = std::fabs(source->width);
        if (bounds.size.height == 0) bounds.size.height = std::fabs(source->height);
        // Master bounds are measured in undivided units, so they are scaled here to agree with
        // local and with the points below.
        bounds = {bounds.origin.x / s, bounds.origin.y / s, bounds.size.width / s, bounds.size.height / s};
    }
    if (!source || !source->magnetPoints || source->magnetPoints->empty()) return;
    std::vector<Point> magnets;
    for (const Point& p : *source->magnetPoints) {
        if (!(bounds.size.width > 0) || !(bounds.size.height > 0)) continue;  // zero-sized: no magnets
        // Magnets are fractions of the size measured from the centre, with y down. In a box {0, 0,
        // 4, 2} at scale 1 the point (4, 2) becomes (0.5, -0.5), and the middle (2, 1) becomes (0,
        // 0). The order of the points is kept, because importConnect uses the part number as an
        // index into the magnets.
        const double x = (p.x / s - bounds.origin.x) / bounds.size.width - 0.5;
        const double y = 0.5 - (p.y / s - bounds.origin.y) / bounds.size.height;
        if (std::isfinite(x) && std::isfinite(y)) magnets.push_back({x, y});
    }
    if (!magnets.empty()) magnetic->setMagnetPositions(std::move(magnets), nullptr);
}

// Swaps a plain shape for a connected graphic that looks the same, for shapes glued to other
// shapes. It goes through the property list: export, change the class, read back. After that every
// holder of the old graphic has to be moved over: attached line ends, its group or layer, and
// graphicsTable_. Null means the ID names no shaped graphic or the new one could not be read, and
// then nothing has been changed.
std::shared_ptr<ConnectedGraphic> DPVisioXMLImporter::connectedGraphicReplacing(const std::string& sheet) {
    auto it = graphicsTable_.find(sheet);
    if (it == graphicsTable_.end() || !dynamic_cast<ShapedGraphic*>(it->second.get())) return nullptr;
    // This pointer keeps the old graphic alive while it is taken out of its group or layer and its
    // table entry is overwritten.
    std::shared_ptr<Graphic> old = it->second;
    // The same shape, styles, text and magnets, read back as a connected graphic.
    PropertyListExportContext out;
    fnd::Value plist = old->propertyListRepresentation(&out);
    plist.set("Class", fnd::Value("ConnectedGraphic"));
    PropertyListImportContext in;
    // The images collected during the export are handed to the import context by identifier before
    // the graphic is read, so that the new graphic finds the same pictures.
    for (const auto& ref : out.imageReferences()) in.setImageReference(ref, ref ? ref->identifier() : 0);
    auto made = std::dynamic_pointer_cast<ConnectedGraphic>(Graphic::graphicWithPropertyListRepresentation(plist, &in, false));
    if (!made) return nullptr;
    in.finishModelImport();
    made->restoreFromArchiveWithContext(&in);
    // Ends glued to the shape by earlier Connect rows move to its replacement.
    for (const std::shared_ptr<Connection>& c : old->connections()) {
        Graphic* dependent = c ? c->dependent() : nullptr;
        if (!dependent) continue;
        // The target info is carried over, so an end that sat on a certain magnet sits on the same
        // magnet of the replacement.
        auto moved = std::make_shared<Connection>(made, c->targetInfo());
        if (auto* l = dynamic_cast<LineGraphic*>(dependent)) {
            if (l->head() == c) l->setHead(moved, nullptr);
            else if (l->tail() == c) l->setTail(moved, nullptr);
        } else if (auto* cg = dynamic_cast<ConnectedGraphic*>(dependent)) {
            if (cg->head() == c) cg->setHead(moved, nullptr);
            else if (cg->tail() == c) cg->setTail(moved, nullptr);
        }
    }
    // It takes the shape's place: in its group, else on its canvas's layer.
    if (Group* group = old->group()) {
        std::vector<std::shared_ptr<Graphic>> members = group->graphics();
        // Replacing within the list keeps the shape's place in the stacking order of the group.
        std::replace(members.begin(), members.end(), old, std::shared_ptr<Graphic>(made));
        group->setGraphics(std::move(members), nullptr);
    } else if (ZDLayer* layer = old->layer()) {
        const long index = layer->indexOfGraphic(old.get());
        ZDModel* canvas = old->model();
        // The new graphic goes in at the old one's index before the old one is removed, so it ends
        // up at the same depth. A graphic that its layer does not find is replaced at index 0.
        layer->insertGraphic(made, index >= 0 ? static_cast<std::size_t>(index) : 0, nullptr);
        if (canvas) canvas->removeGraphics({old.get()}, nullptr);
        else layer->removeGraphics({old.get()}, nullptr);
    } else if (!portfolio_->models().empty()) {
        portfolio_->models().front()->addGraphic(made, 0, nullptr);
    }
    it->second = made;
    return made;
}

void DPVisioXMLImporter::importConnect(const VisioXMLElement& connect) {
    // The sheets' values where they stand (most connections glue two known sheets).
    static const std::string none;
    const std::string* fromValue = connect.attributeNamed("FromSheet");
    const std::string* toValue = connect.attributeNamed("ToSheet");
    const std::string& from = fromValue ? *fromValue : none;
    const std::string& to = toValue ? *toValue : none;
    if (from.empty() || to.empty()) return;
    auto fromIt = graphicsTable_.find(from), toIt = graphicsTable_.find(to);
    if (fromIt == graphicsTable_.end() || toIt == graphicsTable_.end()) return;
    // The line is the FromSheet's graphic, or else the ToSheet's (the glue
    // written the other way round); two shapes glued to each other make the
    // FromSheet's shape a connected graphic.
    // (Only a line graphic says it is one, and only a group that it is one:
    // the casts follow the answers without a search of the class tree.)
    LineGraphic* line = fromIt->second->isLineGraphic() ? static_cast<LineGraphic*>(fromIt->second.get()) : nullptr;
    ConnectedGraphic* connected = nullptr;
    std::shared_ptr<Graphic> target = toIt->second;
    std::string lineID = from, cell = connect.attribute("FromCell");
    std::int64_t part = leadingInteger(connect.attribute("ToPart"));
    std::int64_t endPart = leadingInteger(connect.attribute("FromPart"));
    bool routed = true;
    if (!line && toIt->second->isLineGraphic()) {
        line = static_cast<LineGraphic*>(toIt->second.get());
        target = fromIt->second;
        lineID = to;
        cell = connect.attribute("ToCell");
        std::swap(part, endPart);
    } else if (!line) {
        if (fromIt->second->isGroup() || target->isLineGraphic()) return;
        routed = false;
        connected = dynamic_cast<ConnectedGraphic*>(fromIt->second.get());
        if (!connected && target != fromIt->second && (dynamic_cast<ZDMagneticGraphic*>(target.get()) || target->isGroup()) &&
            part != 0)
            connected = connectedGraphicReplacing(from).get();
        if (!connected) return;
    }
    Graphic* glued = line ? static_cast<Graphic*>(line) : connected;
    if (!glued || !target || target.get() == glued || target->isLineGraphic()) return;
    // A group takes no magnets: the line meets the group itself (not its members).
    auto* magnetic = dynamic_cast<ZDMagneticGraphic*>(target.get());
    auto* group = target->isGroup() ? static_cast<Group*>(target.get()) : nullptr;
    if ((!magnetic && !group) || part == 0 || (line && line->points().empty())) return;
    if (group && !group->onlyConnectToTheGroup()) group->setOnlyConnectToTheGroup(true, nullptr);
    const std::shared_ptr<Connection>& currentHead = line ? line->head() : connected->head();
    const int headInfo = currentHead && magnetic ? currentHead->targetInfo() : Connection::NoMagnet;
    // The magnet under the line's end point, else under its start point (-1 when none).
    const Point s0 = line ? line->points().front() : connected->tailPoint();
    const Point e0 = line ? line->points().back() : connected->headPoint();
    constexpr double reach = 3;  // points
    // The magnets' places, asked for once: nothing moves them before the last look.
    std::optional<std::vector<Point>> magnetPlaces;
    auto magnetUnder = [&](Point p) {
        if (!magnetic) return -1;
        if (!magnetPlaces) magnetPlaces = magnetic->magnetLocations();
        const std::vector<Point>& locations = *magnetPlaces;
        for (std::size_t i = 0; i < locations.size(); ++i) {
            const double dx = locations[i].x - p.x, dy = locations[i].y - p.y;
            // Farther than the reach across or down is farther than it (the distance is at least either).
            if (std::fabs(dx) > reach || std::fabs(dy) > reach) continue;
            if (std::hypot(dx, dy) <= reach) return static_cast<int>(i);
        }
        return -1;
    };
    int under = magnetUnder(e0);
    if (under < 0) under = magnetUnder(s0);
    // Part 3 is the whole shape, with the target info of the line's current
    // head; 100 + n connection point n, else the magnet under an end, else the
    // head's target info; other parts glue at a magnet under an end, or at a
    // new one where the outline meets the way to the nearer end.
    int info = Connection::NoMagnet;
    if (part == 3) {
        info = headInfo;
    } else if (part >= 100) {
        if (magnetic && part < 100 + 100000 && static_cast<std::size_t>(part - 100) < magnetic->magnets().size())
            info = static_cast<int>(part - 100) + 1;
        else if (under >= 0) info = under + 1;
        else info = headInfo;
    } else {
        if (under >= 0) {
            info = under + 1;
        } else if (magnetic) {
            const Point c = target->bounds().center();
            const bool startNearer = std::hypot(s0.x - c.x, s0.y - c.y) < std::hypot(e0.x - c.x, e0.y - c.y);
            const Point where = target->Graphic::connectionPointForOutsidePoint(startNearer ? s0 : e0, nullptr);
            if (std::isfinite(where.x) && std::isfinite(where.y)) {
                // An equal magnet already there is used again.
                int index = magnetUnder(where);
                if (index < 0) index = magnetic->createMagnetAtViewLocation(where, nullptr);
                if (index >= 0) info = index + 1;
            }
        }
    }
    auto connection = std::make_shared<Connection>(target, info);
    // Which end: the cell (BeginX, EndX), else the part (9 begin, 12 end), else the end nearer the target.
    bool tail = false;
    if (cell == "BeginX" || (cell.empty() && endPart == 9)) {
        tail = true;
    } else if (cell == "EndX" || (cell.empty() && endPart == 12)) {
        tail = false;
    } else {
        const Point c = target->bounds().center(), s = s0, e = e0;
        const float ds = static_cast<float>((s.x - c.x) * (s.x - c.x) + (s.y - c.y) * (s.y - c.y));
        const float de = static_cast<float>((e.x - c.x) * (e.x - c.x) + (e.y - c.y) * (e.y - c.y));
        tail = ds < de;
    }
    if (connected) {
        if (tail) connected->setTail(connection, nullptr);
        else connected->setHead(connection, nullptr);
        return;
    }
    if (tail) line->setTail(connection, nullptr);
    else line->setHead(connection, nullptr);

    // Routing and line jumps of the connector's shape.
    auto props = connectorProperties_.find(lineID);
    if (!routed || props == connectorProperties_.end() || !line->strokeStyle()) return;
    const ConnectorProperties& value = props->second;
    const auto before = line->strokeStyle();
    auto st = before;
    if (st->lineType() != StrokeStyleElement::BezierLine) {
        const std::int64_t route = value.shapeRouteStyle;
        int type = (route == 2 || route == 7 || route == 8 || route == 14 || route == 15 || route == 16)
                       ? StrokeStyleElement::StraightLine
                       : StrokeStyleElement::OrthogonalLine;
        if (value.conLineRouteExt == 2) type = StrokeStyleElement::CurvedLine;
        if (type != st->lineType()) st = st->styleWithLineType(type);
    }
    const std::int64_t code = value.conLineJumpCode, style = value.conLineJumpStyle;
    const int hop = code == 4   ? 100
                    : code == 1 ? 0
                    : style <= 1 ? 1
                    : style == 2 ? 101
                    : style == 3 ? 2
                    : style == 4 ? 3
                                 : 4;
    if (hop != st->hopType()) st = st->styleWithHopType(hop);
    if (st != before) replaceStyle(*line, st);
}

std::shared_ptr<Graphic> DPVisioXMLImporter::importShapeText(const DPVisioXMLShape& shape, Graphic& graphic,
                                                             const DPVisioXMLShape* group) {
    // The copy that draws a group's own outline shows no text: the group does.
    if (shape.type && *shape.type == "DPVisioXMLGroupDrawingShapeType") return nullptr;
    const DPVisioXMLShape* source = textShapeForShape(shape);
    if (!source || !source->textElement) return nullptr;
    const DPVisioXMLStyleSheet& own = *shape.styleSheet;
    if (own.hideText || (source->styleSheet && source->styleSheet->hideText)) return nullptr;

    // Runs of text with the character row (cp), paragraph row (pp) and tab
    // row (tp) in force; fields (fld) show the shape's field text.
    draw::AttributedString text;
    const DPVisioXMLStyleSheet& block = sectionStyleSheet(shape, Section::TextBlock);
    const double marginL = block.leftMargin, marginR = block.rightMargin, margin = std::min(marginL, marginR);
    std::string cp = "0";
    // The character row in force, its attributes and its case, read once each time it changes.
    const DPVisioXMLChar* character = &charStyle(cp, shape);
    draw::TextAttributes attributes = characterAttributes(*character);
    std::int64_t bullet = 0;
    std::optional<std::vector<draw::TabStop>> tabs;
    auto paragraphFor = [&](const std::string& ix) {
        const DPVisioXMLPara& para = paragraphStyle(ix, shape);
        // Each run sets its tab stops (appendRun): the style starts with none.
        static const draw::ParagraphStyle withoutStops = [] {
            draw::ParagraphStyle style;
            style.tabStops.clear();
            return style;
        }();
        draw::ParagraphStyle ps = withoutStops;
        const double indent = static_cast<float>(para.indLeft * 72);
        ps.headIndent = (marginL - margin) + indent;
        ps.firstLineHeadIndent = static_cast<float>(para.indFirst * 72) + indent + (marginL - margin);
        ps.tailIndent = -(static_cast<float>(para.indRight * 72) + (marginR - margin));
        ps.paragraphSpacingBefore = para.spBefore;
        ps.paragraphSpacing = para.spAfter;
        const double scaled = static_cast<float>(para.spLineScaled);
        if (scaled > 0) ps.lineSpacing = std::max(0.0, (scaled - (attributes.font ? attributes.font->pointSize() : 0)) / 1.2);
        else if (para.spLine < 0) ps.lineHeightMultiple = static_cast<float>(para.spLine / -1.2);
        ps.alignment = alignmentFor(para.horzAlign);
        if (block.defaultTabStops > 0 && std::isfinite(block.defaultTabStops)) ps.defaultTabInterval = block.defaultTabStops;
        bullet = para.bullet;
        return ps;
    };
    draw::ParagraphStyle paragraph = paragraphFor("0");
    auto appendRun = [&](std::string_view utf8, bool fromField) {
        if (utf8.empty()) return;
        draw::TextAttributes a = attributes;
        a.paragraphStyle = paragraph;
        if (tabs) a.paragraphStyle->tabStops = *tabs;
        else a.paragraphStyle->tabStops.clear();
        const std::uint64_t charCase = character->charCase;
        const bool symbols = a.font && isSymbolFont(a.font->familyName());
        const char32_t b = bulletCharacter(bullet);
        // Plain ASCII that no case, symbol font or bullet changes is the run's text as it stands.
        const bool plain = charCase == 0 && !symbols && b == 0 &&
                           std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        std::string changed;
        if (!plain) {
            std::u32string run = utf32Of(utf8);
            if (!fromField)
                for (char32_t& c : run) {
                    if (c == 0xE00A || c == 0xE00E) c = U'\n';
                    else if (c == 0xE009) c = U'\t';
                }
            applyCase(run, charCase);
            if (symbols) mapSymbolFont(run);
            if (b) addBullets(run, b);
            changed = utf8Of(run);
        }
        draw::AttributedString piece(plain ? utf8 : std::string_view(changed), std::move(a));
        // The first run is the whole text so far: taken as it stands.
        if (text.length() == 0) text = std::move(piece);
        else text.append(piece);
    };
    if (ZDVisioLogLevel >= 3)
        for (const VisioXMLNode& c : source->textElement->children())
            log_.push_back("Type " + (c.isElement() ? c.element->name() : std::string("text")) + ", " +
                           (c.isElement() ? VisioCharacterData(c.element) : c.text));
    // Depth first, in document order: the next node to read at each level.
    std::vector<const VisioXMLNode*> stack{
        source->textElement->children().empty() ? nullptr : &source->textElement->children().front()};
    while (!stack.empty()) {
        const VisioXMLNode* next = stack.back();
        if (!next) {
            stack.pop_back();
            continue;
        }
        stack.back() = next->next;
        const VisioXMLNode& childNode = *next;
        if (childNode.isElement()) {
            const VisioXMLElement& e = *childNode.element;
            const std::string_view n = e.name();
            if (n == "cp") {
                cp = e.attribute("IX", "0");
                character = &charStyle(cp, shape);
                attributes = characterAttributes(*character);
            } else if (n == "pp") {
                paragraph = paragraphFor(e.attribute("IX", "0"));
            } else if (n == "tp") {
                tabs = tabStops(e.attribute("IX", "0"), shape);
            } else if (n == "fld") {
                const auto& fields = shape.ixToFields ? shape.ixToFields : source->ixToFields;
                if (fields)
                    if (auto it = fields->find(e.attribute("IX", "0")); it != fields->end())
                        appendRun(it->second, true);
            }
            continue;
        }
        appendRun(childNode.text, false);
    }
    // Visio 11 and later end the text with a line break of their own: it goes
    // (a CR LF or LF CR pair together). A document without a version is current.
    const double version = documentVersion_.empty() ? 11 : leadingDouble(documentVersion_);
    if (version >= 11 && text.length() > 0) {
        // Line breaks are single units in UTF-16 as in UTF-8.
        const std::u16string& plain = text.utf16();
        const std::size_t n = plain.size();
        auto isBreak = [](char16_t c) { return c == u'\n' || c == u'\r'; };
        if (n >= 2 && ((plain[n - 2] == u'\n' && plain[n - 1] == u'\r') || (plain[n - 2] == u'\r' && plain[n - 1] == u'\n')))
            text.deleteCharacters({text.length() - 2, 2});
        else if (isBreak(plain[n - 1]))
            text.deleteCharacters({text.length() - 1, 1});
    }
    if (text.length() == 0) return nullptr;

    return placeText(shape, graphic, text, group);
}

std::shared_ptr<Graphic> DPVisioXMLImporter::placeText(const DPVisioXMLShape& shape, Graphic& graphic,
                                                       const draw::AttributedString& text, const DPVisioXMLShape* group) {
    const double s = currentDrawingScale_ != 0 ? currentDrawingScale_ : 1;
    const DPVisioXMLStyleSheet& xf = sectionStyleSheet(shape, Section::TextXForm);
    const DPVisioXMLStyleSheet& block = sectionStyleSheet(shape, Section::TextBlock);
    double tw = xf.txtWidth / s, th = xf.txtHeight / s;
    if (tw == 0) tw = std::fabs(shape.width / s);
    if (th == 0) th = std::fabs(shape.height / s);
    // The text block's transform: the shape's, then the block's pin, angle and local pin.
    auto blockTransform = [&](bool rotation) {
        draw::AffineTransform t = shape.visioToDravelTransform(s, rotation, true, currentPageHeight_);
        t.translate(xf.txtPinX / s, xf.txtPinY / s);
        if (rotation) t.rotateRadians(xf.txtAngle);
        t.translate(-xf.txtLocPinX / s, -xf.txtLocPinY / s);
        return t;
    };
    // The text background: "0" none, else the colour of the index below it.
    std::optional<draw::Color> background;
    if (block.textBkgnd && !block.textBkgnd->empty()) {
        if ((*block.textBkgnd)[0] == '#') {
            background = colorForCell(block.textBkgnd, block.textBkgndTrans);
        } else if (const std::int64_t ix = leadingInteger(*block.textBkgnd); ix > 0) {
            background = colorForCell(std::to_string(ix - 1), block.textBkgndTrans);
        }
    }
    const int placement = block.verticalAlign == 0 ? 0 : block.verticalAlign == 2 ? 2 : 1;
    const double padding = std::max(0.0, std::min(block.leftMargin, block.rightMargin));
    const Rect b = graphic.bounds();
    const bool bothMargins = block.topMargin != 0 && block.bottomMargin != 0;

    // The vertical margins: both set, the one on the aligned side (the smaller
    // when centred) as whole points of vertical padding; at most one set, no
    // vertical padding, and the text moved off the aligned edge by that margin
    // (a fraction of H, the height of the graphic the text came with).
    auto withVerticalMargins = [&](std::shared_ptr<const TextPositionStyle> position, double H) {
        TextPaddings pads = position->paddings();
        if (bothMargins) {
            const double v = block.verticalAlign == 2   ? block.bottomMargin
                             : block.verticalAlign == 0 ? block.topMargin
                                                        : std::min(block.topMargin, block.bottomMargin);
            const double whole = std::trunc(static_cast<float>(v));
            if (std::isfinite(whole) && whole >= 0 && (pads.top != whole || pads.bottom != whole)) {
                pads.top = pads.bottom = whole;
                position = position->styleWithPaddings(pads);
            }
            return position;
        }
        if (pads.top != 0 || pads.bottom != 0) {
            pads.top = pads.bottom = 0;
            position = position->styleWithPaddings(pads);
        }
        Point o = position->offsetFromCenter();
        const draw::Size k = position->scaleFactor();
        bool moved = false;
        if (H > 0 && block.topMargin != 0 && (block.verticalAlign == 0 || block.verticalAlign == 1)) {
            o.y = (k.height - 1) * -0.5 + static_cast<float>(block.topMargin / H);
            moved = true;
        } else if (H > 0 && block.bottomMargin != 0 && (block.verticalAlign == 1 || block.verticalAlign == 2)) {
            o.y = (k.height - 1) * 0.5 + static_cast<float>(block.bottomMargin / H);
            moved = true;
        }
        if (moved && std::isfinite(o.y))
            position = position->styleWithUseDefaultScale(false)->styleWithOffsetFromCenter(o)->styleWithScaleFactor(k);
        return position;
    };

    auto* solid = dynamic_cast<SolidGraphic*>(&graphic);
    const bool plain = solid && (b.size.width != 0 || b.size.height != 0) && !background && !graphic.isLineGraphic() &&
                       xf.txtAngle == 0 && !graphic.isGroup();
    if (plain) {
        // The text position's values are gathered into one style, set once
        // and only when it changed: each set compares the whole style.
        const auto before = solid->textPositionStyle() ? solid->textPositionStyle()
                                                       : TextPositionStyle::defaultTextPosition();
        const bool fills = std::fabs(tw - b.size.width) <= 0.001 && std::fabs(th - b.size.height) <= 0.001 &&
                           xf.txtPinX == xf.txtLocPinX && xf.txtPinY == xf.txtLocPinY;
        const bool offCentre = !fills && b.size.width > 0 && b.size.height > 0;
        // A block that fills its shape takes the position made for the last
        // such text from the same style and values.
        const LastTextPosition key{before, nullptr, placement, padding, bothMargins, block.verticalAlign,
                                   block.topMargin, block.bottomMargin, b.size.height};
        if (!offCentre && lastTextPosition_ && lastTextPosition_->sameInputs(key)) {
            solid->textArea()->setContents(text, nullptr);
            if (lastTextPosition_->made != before) solid->setTextPositionStyle(lastTextPosition_->made, nullptr);
            return std::shared_ptr<Graphic>();
        }
        auto position = before;
        if (placement != position->textPlacement()) position = position->styleWithTextPlacement(placement);
        if (position->textFlow() != TextPositionStyle::FlowOverflow)
            position = position->styleWithTextFlow(TextPositionStyle::FlowOverflow);
        if (!position->autoWrap()) position = position->styleWithAutoWrap(true);
        TextPaddings pads = position->paddings();
        pads.left = pads.right = padding;
        if (!(pads == position->paddings())) position = position->styleWithPaddings(pads);
        if (offCentre) {
            // The block's centre and size as the text's offset from the centre and scale.
            const Point c = blockTransform(false).transformPoint({tw / 2, th / 2});
            position = position->styleWithUseDefaultScale(false)
                           ->styleWithOffsetFromCenter(
                               {(c.x - b.center().x) / (b.size.width / 2), (c.y - b.center().y) / (b.size.height / 2)})
                           ->styleWithScaleFactor(draw::Size{tw / b.size.width, th / b.size.height});
        }
        position = withVerticalMargins(position, b.size.height);
        if (!offCentre) {
            lastTextPosition_ = key;
            lastTextPosition_->made = position;
        }
        solid->textArea()->setContents(text, nullptr);
        if (position != before) solid->setTextPositionStyle(position, nullptr);
        return std::shared_ptr<Graphic>();
    }

    // A text-holding shape over the text block: the graphic itself when it
    // draws nothing, else a new one (a line's label, a group's caption).
    std::shared_ptr<ShapedGraphic> holder;
    if (ZDVisioLogLevel >= 2) log_.push_back("We are creating a text-holding shape for this text " + text.string() + ".");
    const bool reuse = solid && !b.isEmpty() && !graphic.isLineGraphic() && !graphic.isGroup() &&
                       !graphicWillDrawAnything(graphic);
    if (reuse && ZDVisioLogLevel >= 1)
        log_.push_back("Heck, we're going to re-use the containing shape, because it doesn't draw anyways.");
    if (!reuse) holder = std::make_shared<ShapedGraphic>();
    ShapedGraphic& h = reuse ? static_cast<ShapedGraphic&>(graphic) : *holder;
    if (h.strokeStyle() && h.strokeStyle()->draws()) h.setStrokeStyleDraws(false, nullptr);
    if (background) h.setFillStyle(FillStyleElement::fillWithColor(*background), nullptr);
    else if (h.fillStyle() && h.fillStyle()->draws()) h.setFillStyleDraws(false, nullptr);
    if (auto shadow = h.shadowStyle(); shadow && shadow->draws()) h.setShadowStyle(shadow->styleWithDraws(false), nullptr);
    // As in Visio, the text is not cut at the holder's edges, and it wraps;
    // the padding across is the block's, none up and down.
    {
        auto position = h.textPositionStyle() ? h.textPositionStyle() : TextPositionStyle::defaultTextPosition();
        const auto before = position;
        if (position->textFlow() != TextPositionStyle::FlowOverflow)
            position = position->styleWithTextFlow(TextPositionStyle::FlowOverflow);
        if (!position->autoWrap()) position = position->styleWithAutoWrap(true);
        TextPaddings pads = position->paddings();
        pads.left = pads.right = padding;
        pads.top = pads.bottom = 0;
        if (!(pads == position->paddings())) position = position->styleWithPaddings(pads);
        if (position != before) h.setTextPositionStyle(position, nullptr);
    }
    h.textArea()->setContents(text, nullptr);
    if (DPVisioXMLStyleSheet::isEmptyTextStyleSheet(xf) && !graphic.isLineGraphic() && !b.isEmpty()) {
        h.setShape(Shape::rectangle(), b, nullptr);
        h.setTextPlacement(placement, nullptr);
    } else {
        // Centred on the block's centre, and grown (about it) to the room its
        // text needs when the block is smaller: the text wraps at the
        // block's width, and a block without height (a line's) gets the text's.
        double w = tw > 0 ? tw : 144, hh = th;
        // The widest word sets the least width: the text is laid out again
        // with a word a line, then wrapped at the block's width or that.
        draw::AttributedString words;
        for (const auto& run : text.runs()) {
            std::u16string piece = text.utf16().substr(run.range.location, run.range.length);
            std::replace(piece.begin(), piece.end(), u' ', u'\n');
            words.append(draw::AttributedString(std::move(piece), run.attributes));
        }
        const double widest = TextArea::sizeRequiredToFit(draw::TextLayout(words), 0).width;
        const double inner = std::max({1.0, w - 2 * padding, std::isfinite(widest) ? std::ceil(widest) : 0.0});
        const draw::Size need = TextArea::sizeRequiredToFit(h.textArea()->layoutIntendedForTokensResolved(false), inner);
        const double needW = std::ceil(std::max(need.width, std::isfinite(widest) ? widest : 0.0)) + 2 * padding;
        const double needH = need.height / 1.2;
        if (std::isfinite(needW) && std::isfinite(needH) && (w - needW < 0 || hh - needH < 0)) {
            w = std::max(w, needW);
            hh = std::max(hh, needH);
        }
        if (!(hh > 0)) hh = 18;
        Point c = blockTransform(true).transformPoint({tw / 2, th / 2});
        if (!std::isfinite(c.x) || !std::isfinite(c.y)) c = b.center();
        h.setShape(Shape::rectangle(), Rect{c.x - w / 2, c.y - hh / 2, w, hh}, nullptr);
    }
    // The block's own angle, then the shape's and its group's: a group's
    // flip across turns the text half round, one up and down mirrors the turn.
    double a = group ? group->angle : 0;
    if (group && !(shape.type && *shape.type == "Group")) {
        if (group->flipX) a += M_PI;
        if (group->flipY) a = -a;
    }
    a += shape.angle;
    if (const double r = graphicRotation(xf.txtAngle) + graphicRotation(a); r != 0 && std::isfinite(r))
        h.setRotation(r, nullptr);
    else if (reuse)
        h.setRotation(0, nullptr);
    if (auto position = withVerticalMargins(h.textPositionStyle(), b.size.height); position != h.textPositionStyle())
        h.setTextPositionStyle(position, nullptr);
    if (reuse) return std::shared_ptr<Graphic>();

    if (graphic.isLineGraphic()) {
        // The line's label, where the block is: at the point of the line
        // nearest the block's centre, as far off the line as the centre is.
        // A block that placing would move more than ten points (one beyond
        // the line's ends) stays free.
        auto line = std::static_pointer_cast<LineGraphic>(graphic.shared_from_this());
        const Rect free = h.bounds();
        const Point c0 = free.center();
        auto connection = std::make_shared<Connection>(line, 0);
        const double position = line->getPositionForPoint(c0);
        const Point on = line->getPointForPosition(position, 0), across = line->getPointForPosition(position, 1) - on;
        const double offset = (c0.x - on.x) * across.x + (c0.y - on.y) * across.y;
        connection->setPosition(position);
        connection->setOffset(std::isfinite(offset) ? offset : 0);
        if (h.rotation() != 0) connection->setRotationType(Connection::RotationByHand);
        h.setLabelConnection(connection, nullptr);
        const Point p = h.bounds().origin;
        const Point c1{p.x + h.bounds().size.width / 2, p.y + h.bounds().size.height / 2};
        if (!(std::fabs(c0.x - c1.x) + std::fabs(c0.y - c1.y) <= 10)) {
            h.setLabelConnection(nullptr, nullptr);
            h.setBounds(free, nullptr);
        }
    }
    return holder;
}
