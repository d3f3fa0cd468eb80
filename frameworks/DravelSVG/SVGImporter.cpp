/*
 * Reads SVG text into plain items and then turns those into graphics. parse() checks size, root
 * element and amount of text, derives the starting transform from the viewBox, and lets a Walker
 * first index ids and gradients and then walk the elements, flattening transforms and inherited
 * style into each SVGItem. make() and applyStyle() build graphics from the items, and build()
 * stores them with the problems met. importData() does both steps on the calling thread, while
 * parseSVGData() parses on a detached thread and builds on the main one. Unreadable transforms,
 * path data and colours cost a noted problem rather than the whole import.
 */
#include "DravelSVG/SVGImporter.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <thread>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDModel.h"
#include "draw/BezierPath.h"
#include "draw/Color.h"
#include "draw/Font.h"
#include "foundation/RunLoop.h"

// ---- what a parse yields (no model objects: a parse may run on any thread) ---------------------------

struct SVGPaint {
    bool none = false;
    // True once a value was decided, either by Style's starting paints or by Walker::paint(); a
    // default-constructed paint has it false.
    bool set = false;
    draw::Color color = draw::Color::blackColor();
    // A gradient: its two end colours and kind (2 linear, 3 radial).
    int gradient = 0;
    // The colour of the last stop; color above then holds that of the first.
    draw::Color gradientColor = draw::Color::whiteColor();
};

// One thing to build, with its transform already applied to its positions. Which fields count
// depends on kind, as marked beside them; a Group uses only members, because style was already
// passed down to them.
struct SVGItem {
    enum Kind { Shape, Line, Text, Group } kind = Shape;
    draw::BezierPath path;        // Shape (canvas coordinates)
    std::vector<draw::Point> points;  // Line
    std::string text;             // Text
    draw::Point at;               // Text: baseline start
    double fontSize = 12;
    std::string fontFamily;
    SVGPaint fill, stroke;
    double strokeWidth = 1;
    double opacity = 1;
    std::vector<SVGItem> members;  // Group
};

struct SVGImporter::Parsed {
    std::vector<SVGItem> items;
    std::vector<std::string> problems;
    // Stays empty when the root gives neither a usable viewBox nor both a positive width and
    // height; build() then leaves the canvas size alone.
    std::optional<draw::Size> size;
    bool ok = false;
};

namespace {

// Bounds the recursion of collectDefinitions() and walk(), and so the stack they need for deeply
// nested input.
constexpr int kMaximumDepth = 64;
constexpr std::size_t kMaximumElements = 200000;

// ---- small parsers ----------------------------------------------------------------------------------

// The text of a node list as the drawing spells it: text and CDATA, and the
// text inside elements, in order. References to the drawing's own entities are
// left out, never expanded (the parser has already replaced the predefined and
// character references), so no text is longer than the drawing.
void appendOwnText(const xmlNode* n, std::string& into, bool siblings = true) {
    // With siblings false only the given node is read, for callers that step through the siblings
    // themselves.
    for (; n; n = siblings ? n->next : nullptr) {
        switch (n->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            if (n->content) into += reinterpret_cast<const char*>(n->content);
            break;
        case XML_ELEMENT_NODE:
            appendOwnText(n->children, into);
            break;
        default:
            break;
        }
    }
}

std::string ownText(const xmlNode* list) {
    std::string s;
    appendOwnText(list, s);
    return s;
}

// The attribute of that name (in any namespace, or in ns when given), as written in the element.
const xmlAttr* findAttr(const xmlNode* n, const char* name, const char* ns = nullptr) {
    // A null node simply has no attributes. Names are compared without their prefix, so of two
    // attributes such as href and xlink:href the one written first is found when no ns is given.
    for (const xmlAttr* a = n ? n->properties : nullptr; a; a = a->next)
        if (xmlStrEqual(a->name, reinterpret_cast<const xmlChar*>(name)) &&
            (!ns || (a->ns && xmlStrEqual(a->ns->href, reinterpret_cast<const xmlChar*>(ns)))))
            return a;
    return nullptr;
}

// An absent attribute and an empty one both give an empty string; where the difference matters,
// ask hasAttr().
std::string attr(xmlNode* n, const char* name) {
    const xmlAttr* a = findAttr(n, name);
    return a ? ownText(a->children) : std::string();
}

bool hasAttr(xmlNode* n, const char* name) { return findAttr(n, name) != nullptr; }

// libxml2 keeps a declared prefix apart from the name, so an element written svg:rect is also seen
// as "rect".
std::string name(xmlNode* n) { return n && n->name ? reinterpret_cast<const char*>(n->name) : ""; }

std::string trim(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(i);
}

// Reads numbers one by one from a list ("1,2 3e2-4"). It keeps its own copy
// of the list: callers hand it attribute values that are temporaries.
class NumberReader {
public:
    explicit NumberReader(std::string s) : s_(std::move(s)) {}
    void skipSeparators() {
        while (i_ < s_.size() && (std::isspace(static_cast<unsigned char>(s_[i_])) || s_[i_] == ',')) ++i_;
    }
    // Answers none at the end of the list, and also on text that is no number or on an infinite or
    // NaN value. In those failing cases the position does not move past the bad text, so a caller
    // looping on done() has to stop by itself.
    std::optional<double> next() {
        skipSeparators();
        if (i_ >= s_.size()) return std::nullopt;
        const char* begin = s_.data() + i_;
        // Only a short piece is copied for each number, so reading a long list does not copy its
        // whole rest again every time.
        std::string buffer(begin, std::min<std::size_t>(s_.size() - i_, 64));
        char* end = nullptr;
        double v = std::strtod(buffer.c_str(), &end);
        if (end == buffer.c_str() || !std::isfinite(v)) return std::nullopt;
        // Moves just past what strtod used: "3e2-4" gives 300 and then, without any separator, -4.
        i_ += static_cast<std::size_t>(end - buffer.c_str());
        return v;
    }
    // An arc flag: a single 0 or 1, possibly without separator.
    std::optional<bool> flag() {
        // Flags may run into what follows: "0110,10" reads as false, true, then 10 and 10 by
        // next(). Reading a flag with next() would swallow "0110" as one number.
        skipSeparators();
        if (i_ >= s_.size() || (s_[i_] != '0' && s_[i_] != '1')) return std::nullopt;
        return s_[i_++] == '1';
    }
    bool atCommand() {
        skipSeparators();
        // The letter e is excluded because it belongs to exponents and names no path command.
        return i_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[i_])) && s_[i_] != 'e' && s_[i_] != 'E';
    }
    // Checks no bounds: call it only right after atCommand() answered true.
    char command() { return s_[i_++]; }
    bool done() {
        skipSeparators();
        return i_ >= s_.size();
    }

private:
    std::string s_;
    std::size_t i_ = 0;
};

// A length in user units (px, pt, mm, cm, in are converted; % and em are taken as numbers).
double length(const std::string& s, double fallback = 0) {
    if (s.empty()) return fallback;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (end == s.c_str() || !std::isfinite(v)) return fallback;
    // Whatever follows the number, without surrounding spaces, must equal a unit below to be
    // converted. The factors take 90 units to the inch, so 1in, 72pt, 6pc and 25.4mm all come to
    // about 90.
    std::string unit = trim(end);
    if (unit == "pt") v *= 1.25;
    else if (unit == "mm") v *= 3.543307;
    else if (unit == "cm") v *= 35.43307;
    else if (unit == "in") v *= 90;
    else if (unit == "pc") v *= 15;
    return v;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    // Callers must test for -1 before computing with the digit.
    return -1;
}

// Understands #rgb, #rrggbb, rgb() with numbers or percentages, and the names listed below, all
// regardless of case. Anything else answers none, so the caller can choose its own replacement.
std::optional<draw::Color> parseColor(std::string s) {
    s = trim(s);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (s.size() == 4 && s[0] == '#') {
        int r = hexDigit(s[1]), g = hexDigit(s[2]), b = hexDigit(s[3]);
        if (r < 0 || g < 0 || b < 0) return std::nullopt;
        // Times 17 doubles a hex digit, as the short form asks: in #f80 the 8 becomes 0x88, which
        // is 136.
        return draw::Color::calibratedRGB(r * 17 / 255.0, g * 17 / 255.0, b * 17 / 255.0, 1);
    }
    if (s.size() == 7 && s[0] == '#') {
        int v[6];
        for (int i = 0; i < 6; ++i)
            if ((v[i] = hexDigit(s[std::size_t(i) + 1])) < 0) return std::nullopt;
        return draw::Color::calibratedRGB((v[0] * 16 + v[1]) / 255.0, (v[2] * 16 + v[3]) / 255.0,
                                          (v[4] * 16 + v[5]) / 255.0, 1);
    }
    if (s.rfind("rgb(", 0) == 0 && s.back() == ')') {
        // Drops the four characters of "rgb(" and the closing bracket: "rgb(1,2,3)" has 10
        // characters, and 5 from position 4 are "1,2,3".
        std::string inner = s.substr(4, s.size() - 5);
        double c[3];
        std::size_t from = 0;
        for (int i = 0; i < 3; ++i) {
            std::size_t comma = inner.find(',', from);
            std::string part = trim(inner.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
            if (part.empty()) return std::nullopt;
            double v = std::strtod(part.c_str(), nullptr);
            // "50%" gives 0.5 and "51" gives 0.2; the clamp then brings values such as 300 back to
            // 1.
            c[i] = part.back() == '%' ? v / 100.0 : v / 255.0;
            c[i] = std::clamp(c[i], 0.0, 1.0);
            if (comma == std::string::npos && i < 2) return std::nullopt;
            // On the last part comma may be npos and this wraps to 0, which does no harm because
            // from is not read again.
            from = comma + 1;
        }
        return draw::Color::calibratedRGB(c[0], c[1], c[2], 1);
    }
    // Being a local static, it is built once even when several parses reach it at the same time on
    // different threads.
    static const std::map<std::string, std::uint32_t> named = {
        {"black", 0x000000}, {"white", 0xffffff}, {"red", 0xff0000},    {"green", 0x008000}, {"blue", 0x0000ff},
        {"yellow", 0xffff00}, {"cyan", 0x00ffff}, {"magenta", 0xff00ff}, {"gray", 0x808080}, {"grey", 0x808080},
        {"orange", 0xffa500}, {"purple", 0x800080}, {"silver", 0xc0c0c0}, {"navy", 0x000080}, {"teal", 0x008080},
        {"maroon", 0x800000}, {"olive", 0x808000}, {"lime", 0x00ff00},   {"aqua", 0x00ffff}, {"fuchsia", 0xff00ff},
        {"brown", 0xa52a2a}, {"pink", 0xffc0cb}, {"gold", 0xffd700},     {"lightgray", 0xd3d3d3},
        {"darkgray", 0xa9a9a9}};
    if (auto it = named.find(s); it != named.end())
        return draw::Color::calibratedRGB(((it->second >> 16) & 255) / 255.0, ((it->second >> 8) & 255) / 255.0,
                                          (it->second & 255) / 255.0, 1);
    return std::nullopt;
}

// Combines a transform list into one matrix. An unknown operation, a wrong number of values for
// matrix or a missing bracket answers none, and the caller then drops the element; a blank string
// leaves t as it started.
std::optional<draw::AffineTransform> parseTransform(const std::string& s) {
    draw::AffineTransform t;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (std::isspace(static_cast<unsigned char>(s[i])) || s[i] == ',')) ++i;
        if (i >= s.size()) break;
        std::size_t open = s.find('(', i), close = s.find(')', i);
        if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
        const std::string op = trim(s.substr(i, open - i));
        NumberReader r(s.substr(open + 1, close - open - 1));
        std::vector<double> v;
        while (auto n = r.next()) v.push_back(*n);
        draw::AffineTransform m;
        if (op == "matrix" && v.size() == 6) m = {v[0], v[1], v[2], v[3], v[4], v[5]};
        else if (op == "translate" && !v.empty()) m = draw::AffineTransform::translation(v[0], v.size() > 1 ? v[1] : 0);
        else if (op == "scale" && !v.empty()) m = draw::AffineTransform::scaling(v[0], v.size() > 1 ? v[1] : v[0]);
        else if (op == "rotate" && !v.empty()) {
            m = draw::AffineTransform::rotationDegrees(v[0]);
            if (v.size() == 3) {
                // To rotate about a point, the centre is moved to the origin, the rotation applied
                // and the centre moved back. prepend() puts a step in front of those already
                // there, so the steps appear here in reverse: rotate(90 10 10) leaves the point
                // 10,10 where it is.
                draw::AffineTransform around = draw::AffineTransform::translation(v[1], v[2]);
                around.prepend(m);
                around.prepend(draw::AffineTransform::translation(-v[1], -v[2]));
                m = around;
            }
        } else if (op == "skewX" && !v.empty()) m = {1, 0, std::tan(v[0] * M_PI / 180), 1, 0, 0};
        else if (op == "skewY" && !v.empty()) m = {1, std::tan(v[0] * M_PI / 180), 0, 1, 0, 0};
        else return std::nullopt;
        // The last transform in the list acts on a point first. For "translate(10,0) scale(2)" the
        // point 1,0 is scaled to 2,0 and then moved to 12,0.
        t.prepend(m);
        i = close + 1;
    }
    return t;
}

// An elliptical arc as cubic curves (SVG implementation notes, F.6).
void appendArc(draw::BezierPath& path, draw::Point from, double rx, double ry, double angle, bool large, bool sweep,
               draw::Point to) {
    // An arc that ends where it starts draws nothing, and one with a zero radius is a straight
    // line. Settling both here also keeps the divisions by rx and ry below away from zero.
    if (from == to) return;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    if (rx == 0 || ry == 0) {
        path.lineTo(to);
        return;
    }
    const double phi = angle * M_PI / 180, cs = std::cos(phi), sn = std::sin(phi);
    const double dx = (from.x - to.x) / 2, dy = (from.y - to.y) / 2;
    // Half the chord between the end points, turned into the ellipse's own axes, where the
    // equations need no rotation.
    const double x1 = cs * dx + sn * dy, y1 = -sn * dx + cs * dy;
    double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    // The radii are too small to reach both ends and are enlarged just enough. From 0,0 to 10,0
    // with both radii 2, x1 is -5 and lambda 25/4 = 6.25, so each radius grows by 2.5 to 5, half
    // the distance.
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // After enlarging, num should be exactly zero but may round to slightly below it; max() keeps
    // the square root from giving NaN.
    double k = den == 0 ? 0 : std::sqrt(std::max(0.0, num / den));
    // Two ellipses pass through both points; the two flags together choose which centre is used.
    if (large == sweep) k = -k;
    const double cx1 = k * rx * y1 / ry, cy1 = -k * ry * x1 / rx;
    const double cx = cs * cx1 - sn * cy1 + (from.x + to.x) / 2, cy = sn * cx1 + cs * cy1 + (from.y + to.y) / 2;
    auto angleOf = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    double t1 = angleOf(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
    double dt = angleOf((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
    // atan2 gives the angle within half a turn either way, so it is moved by a full turn when its
    // sign disagrees with the sweep flag. With sweep off, +90 degrees becomes -270.
    if (!sweep && dt > 0) dt -= 2 * M_PI;
    if (sweep && dt < 0) dt += 2 * M_PI;
    // One cubic per quarter turn at most, which keeps the error small. The 1e-9 stops an exact
    // quarter that rounds slightly upwards from being cut in two.
    const int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(dt) / (M_PI / 2) - 1e-9)));
    // The length of the control handles relative to the derivative; a quarter turn gives about
    // 0.5523, the usual factor for circles.
    const double step = dt / segments, alpha = 4.0 / 3.0 * std::tan(step / 4);
    auto point = [&](double t) {
        return draw::Point{cx + rx * std::cos(t) * cs - ry * std::sin(t) * sn, cy + rx * std::cos(t) * sn + ry * std::sin(t) * cs};
    };
    auto derivative = [&](double t) {
        return draw::Point{-rx * std::sin(t) * cs - ry * std::cos(t) * sn, -rx * std::sin(t) * sn + ry * std::cos(t) * cs};
    };
    double t = t1;
    for (int i = 0; i < segments; ++i) {
        const draw::Point p0 = point(t), d0 = derivative(t);
        const draw::Point p1 = point(t + step), d1 = derivative(t + step);
        // curveTo() takes the end point first and then both controls. The last curve ends on the
        // given point itself rather than the computed one, so rounding leaves no gap before the
        // next segment.
        path.curveTo(i == segments - 1 ? to : p1, {p0.x + alpha * d0.x, p0.y + alpha * d0.y},
                     {p1.x - alpha * d1.x, p1.y - alpha * d1.y});
        t += step;
    }
}

// Path data to a path; false (and what was read so far) on an error, as SVG asks.
bool parsePathData(const std::string& d, draw::BezierPath& path) {
    NumberReader r(d);
    char cmd = 0;
    // cur is the current point, start the beginning of the subpath, and lastControl the latest
    // control point, which means something only while lastCmd is a curve of the matching kind.
    draw::Point cur, start, lastControl;
    char lastCmd = 0;
    bool started = false;
    while (!r.done()) {
        // A command letter stays in force until the next one, so "L 1 1 2 2" draws two lines.
        // Numbers before any letter are an error.
        if (r.atCommand()) cmd = r.command();
        else if (!cmd) return false;
        const bool rel = std::islower(static_cast<unsigned char>(cmd));
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(cmd)));
        // Reads the next pair (x first).
        auto next = [&]() -> std::optional<draw::Point> {
            auto x = r.next();
            if (!x) return std::nullopt;
            auto y = r.next();
            if (!y) return std::nullopt;
            // Relative pairs count from cur, so cur must not change until all the pairs of a
            // command have been read.
            return rel ? draw::Point{cur.x + *x, cur.y + *y} : draw::Point{*x, *y};
        };
        if (c == 'Z') {
            if (started) path.closePath();
            // After closing, the current point is back at the start of the subpath, and a
            // following relative command counts from there.
            cur = start;
            lastCmd = 'Z';
            cmd = 0;  // numbers after Z need a command
            continue;
        }
        // Nothing can be drawn before a first move has given a current point.
        if (!started && c != 'M') return false;
        switch (c) {
        case 'M': {
            auto p = next();
            if (!p) return false;
            path.moveTo(*p);
            cur = start = *p;
            started = true;
            // "M 0 0 10 0 10 10" therefore moves once and then draws two lines.
            cmd = rel ? 'l' : 'L';  // further pairs are lines
            break;
        }
        case 'L': {
            auto p = next();
            if (!p) return false;
            path.lineTo(*p);
            cur = *p;
            break;
        }
        case 'H': {
            auto x = r.next();
            if (!x) return false;
            cur.x = rel ? cur.x + *x : *x;
            path.lineTo(cur);
            break;
        }
        case 'V': {
            auto y = r.next();
            if (!y) return false;
            cur.y = rel ? cur.y + *y : *y;
            path.lineTo(cur);
            break;
        }
        case 'C': {
            auto c1 = next();
            auto c2 = next();
            auto p = next();
            // Checked after all three reads: once one read fails, the incomplete curve is not
            // added, and the path keeps what came before.
            if (!c1 || !c2 || !p) return false;
            path.curveTo(*p, *c1, *c2);
            lastControl = *c2;
            cur = *p;
            break;
        }
        case 'S': {
            // The first control mirrors the previous curve's second one about cur: with cur at
            // 10,0 and lastControl at 8,4 it is 12,-4. After any other command it is cur itself.
            draw::Point c1 = (lastCmd == 'C' || lastCmd == 'S') ? draw::Point{2 * cur.x - lastControl.x, 2 * cur.y - lastControl.y}
                                                                : cur;
            auto c2 = next();
            auto p = next();
            if (!c2 || !p) return false;
            path.curveTo(*p, c1, *c2);
            lastControl = *c2;
            cur = *p;
            break;
        }
        case 'Q':
        case 'T': {
            draw::Point q;
            if (c == 'Q') {
                auto qq = next();
                if (!qq) return false;
                q = *qq;
            } else {
                // T mirrors only the control of a preceding Q or T. A cubic's control would give a
                // wrong tangent, hence the test of lastCmd.
                q = (lastCmd == 'Q' || lastCmd == 'T') ? draw::Point{2 * cur.x - lastControl.x, 2 * cur.y - lastControl.y} : cur;
            }
            auto p = next();
            if (!p) return false;
            // A quadratic is written as an exact cubic by putting each control two thirds of the
            // way from an end to q. From 0,0 over 3,6 to 6,0 the controls are 2,4 and 4,4.
            path.curveTo(*p, {cur.x + 2.0 / 3 * (q.x - cur.x), cur.y + 2.0 / 3 * (q.y - cur.y)},
                         {p->x + 2.0 / 3 * (q.x - p->x), p->y + 2.0 / 3 * (q.y - p->y)});
            // Keeps the quadratic's own control rather than the cubic ones, because a following T
            // mirrors this point.
            lastControl = q;
            cur = *p;
            break;
        }
        case 'A': {
            auto rx = r.next();
            auto ry = r.next();
            auto angle = r.next();
            // Read with flag() because flags may be written without separators. Radii and angle
            // are taken as they are for a relative arc too; only the end point counts from cur.
            auto large = r.flag();
            auto sweep = r.flag();
            auto p = next();
            if (!rx || !ry || !angle || !large || !sweep || !p) return false;
            appendArc(path, cur, *rx, *ry, *angle, *large, *sweep, *p);
            cur = *p;
            break;
        }
        default:
            return false;
        }
        lastCmd = c;
    }
    return true;
}

// ---- text budget ------------------------------------------------------------------------------------

// The text and attribute values read hold at most one character per byte of
// input; drawings whose text passes 4 times their size (at least 1 MiB) are
// refused before anything reads it, whatever the parser made of them.
constexpr std::size_t kTextPerByte = 4;
// The floor lets small drawings pass whatever their ratio; four times the size exceeds it only
// above 262144 bytes.
constexpr std::size_t kMinTextBudget = std::size_t(1) << 20;

// The characters of every text node and attribute value of a tree, as
// appendOwnText reads them; any count past the limit answers limit + 1.
class TextCounter {
public:
    explicit TextCounter(std::size_t limit) : limit_(limit) {}
    bool withinLimit(const xmlNode* root) { return listSize(root) <= limit_; }

private:
    // Holding the sum at limit_ + 1 keeps it from growing without end, while still telling
    // "exactly full" from "too much".
    std::size_t add(std::size_t a, std::size_t b) const { return std::min(limit_ + 1, a + b); }

    std::size_t listSize(const xmlNode* n) {
        // The loops stop as soon as the total passes the limit, so an oversized tree is not
        // counted to its end. The node kinds must stay the same as in appendOwnText(), or text
        // could be read that was never counted.
        std::size_t total = 0;
        for (; n && total <= limit_; n = n->next) {
            switch (n->type) {
            case XML_TEXT_NODE:
            case XML_CDATA_SECTION_NODE:
                if (n->content) total = add(total, std::strlen(reinterpret_cast<const char*>(n->content)));
                break;
            case XML_ELEMENT_NODE:
                for (const xmlAttr* a = n->properties; a && total <= limit_; a = a->next)
                    total = add(total, listSize(a->children));
                total = add(total, listSize(n->children));
                break;
            default:
                break;
            }
        }
        return total;
    }

    std::size_t limit_;
};

// ---- the document walk ------------------------------------------------------------------------------

struct Style {
    // SVG's starting values: filled black and not stroked, though stroke has a colour ready. The
    // values are none, set, color, gradient and gradientColor.
    SVGPaint fill{false, true, draw::Color::blackColor(), 0, draw::Color::whiteColor()};
    SVGPaint stroke{true, true, draw::Color::blackColor(), 0, draw::Color::whiteColor()};
    double strokeWidth = 1;
    // opacity is already multiplied with that of the enclosing elements, whereas fillOpacity and
    // strokeOpacity are replaced when an element gives its own.
    double opacity = 1, fillOpacity = 1, strokeOpacity = 1;
    double fontSize = 12;
    std::string fontFamily;
    // element() returns on this before it walks the children, so a hidden group takes its whole
    // content with it.
    bool hidden = false;
};

struct Gradient {
    // Uses the numbers of SVGPaint::gradient: 2 linear, 3 radial.
    int kind = 2;
    // What a gradient without a readable stop falls back to.
    draw::Color first = draw::Color::blackColor(), last = draw::Color::whiteColor();
};

class Walker {
public:
    explicit Walker(SVGImporter::Parsed& out) : out_(out) {}

    // Has to run over the whole tree before walk(), because a fill or a use element may refer to
    // something defined further down.
    void collectDefinitions(xmlNode* n, int depth) {
        for (xmlNode* c = n; c && depth < kMaximumDepth; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            if (++elements_ > kMaximumElements) return;
            const std::string id = attr(c, "id");
            // When an id occurs twice, the later one in the document replaces the earlier.
            if (!id.empty()) ids_[id] = c;
            const std::string nm = name(c);
            if (nm == "linearGradient" || nm == "radialGradient") {
                Gradient g;
                g.kind = nm == "linearGradient" ? 2 : 3;
                std::vector<draw::Color> stops;
                for (xmlNode* s = c->children; s; s = s->next) {
                    if (s->type != XML_ELEMENT_NODE || name(s) != "stop") continue;
                    std::string color = attr(s, "stop-color");
                    const std::string style = attr(s, "style");
                    // The style attribute wins over the stop-color attribute. 11 is the length of
                    // "stop-color:": for "stop-color:red;" the semicolon is at 14, so 14 - 0 - 11
                    // = 3 characters are taken.
                    if (auto at = style.find("stop-color:"); at != std::string::npos)
                        color = trim(style.substr(at + 11, style.find(';', at) == std::string::npos
                                                               ? std::string::npos
                                                               : style.find(';', at) - at - 11));
                    if (auto col = parseColor(color)) stops.push_back(*col);
                }
                if (!stops.empty()) {
                    // Only the two end colours are kept; stops in between and all offsets are
                    // dropped. With a single stop both ends get the same colour.
                    g.first = stops.front();
                    g.last = stops.back();
                }
                if (!id.empty()) gradients_[id] = g;
            }
            collectDefinitions(c->children, depth + 1);
        }
        elements_ = 0;
    }

    // Turns a node and the siblings after it into items, added to into in document order, which is
    // back to front. ctm maps the coordinates of these nodes to the canvas.
    void walk(xmlNode* n, const Style& inherited, const draw::AffineTransform& ctm, std::vector<SVGItem>& into,
              int depth) {
        for (xmlNode* c = n; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE) continue;
            if (depth >= kMaximumDepth) {
                note("The drawing nests too deeply; its deepest parts were left out.");
                return;
            }
            // Children reached again through a use element count again, so nested use elements
            // cannot blow up a small drawing beyond this limit.
            if (++elements_ > kMaximumElements) {
                note("The drawing has too many elements; the rest were left out.");
                return;
            }
            element(c, inherited, ctm, into, depth);
        }
    }

private:
    void note(const std::string& problem) {
        // The same problem is listed once however often it occurs, which keeps the list short for
        // large drawings.
        if (std::find(out_.problems.begin(), out_.problems.end(), problem) == out_.problems.end())
            out_.problems.push_back(problem);
    }

    // Reads a fill or stroke value. An empty value or "inherit" gives the parent's paint; what
    // cannot be read gives opaque black with a note, so the shape stays visible.
    SVGPaint paint(const std::string& value, const SVGPaint& inherited) {
        std::string v = trim(value);
        if (v.empty() || v == "inherit") return inherited;
        SVGPaint p;
        p.set = true;
        if (v == "none" || v == "transparent") {
            p.none = true;
            return p;
        }
        if (v.rfind("url(", 0) == 0) {
            auto hash = v.find('#'), close = v.find(')');
            // Without both "#" and ")" the id is empty and finds no gradient, as ids are stored
            // only when not empty.
            std::string id = hash == std::string::npos || close == std::string::npos ? "" : v.substr(hash + 1, close - hash - 1);
            if (auto it = gradients_.find(id); it != gradients_.end()) {
                p.color = it->second.first;
                p.gradient = it->second.kind;
                p.gradientColor = it->second.last;
                return p;
            }
            note("A paint server other than a gradient was replaced by black.");
            return p;
        }
        if (v == "currentColor") return inherited;
        if (auto c = parseColor(v)) {
            p.color = *c;
            return p;
        }
        note("The colour \"" + v + "\" is not known; black was used.");
        return p;
    }

    Style styleOf(xmlNode* n, const Style& inherited) {
        // Everything starts as the parent's value and only the properties given here replace it.
        Style s = inherited;
        std::map<std::string, std::string> props;
        for (const char* key : {"fill", "stroke", "stroke-width", "opacity", "fill-opacity", "stroke-opacity",
                                "font-size", "font-family", "display", "visibility"})
            if (hasAttr(n, key)) props[key] = attr(n, key);
        // The style attribute wins over presentation attributes.
        const std::string style = attr(n, "style");
        std::size_t from = 0;
        while (from < style.size()) {
            std::size_t semi = style.find(';', from);
            std::string decl = style.substr(from, semi == std::string::npos ? std::string::npos : semi - from);
            // Later entries overwrite earlier ones, so this loop has to come after the attributes
            // were read, and the last of two equal declarations counts.
            if (auto colon = decl.find(':'); colon != std::string::npos) props[trim(decl.substr(0, colon))] = trim(decl.substr(colon + 1));
            if (semi == std::string::npos) break;
            from = semi + 1;
        }
        if (props.count("fill")) s.fill = paint(props["fill"], inherited.fill);
        if (props.count("stroke")) s.stroke = paint(props["stroke"], inherited.stroke);
        // The clamp keeps negative or enormous widths out of the items; an unreadable width counts
        // as 1.
        if (props.count("stroke-width")) s.strokeWidth = std::clamp(length(props["stroke-width"], 1), 0.0, 1e4);
        auto fraction = [](const std::string& v, double d) { return std::clamp(length(v, d), 0.0, 1.0); };
        // Multiplied because group items carry no opacity of their own to the built group: 0.5
        // inside 0.5 gives 0.25 for each shape in it.
        if (props.count("opacity")) s.opacity = inherited.opacity * fraction(props["opacity"], 1);
        if (props.count("fill-opacity")) s.fillOpacity = fraction(props["fill-opacity"], 1);
        if (props.count("stroke-opacity")) s.strokeOpacity = fraction(props["stroke-opacity"], 1);
        if (props.count("font-size")) s.fontSize = std::clamp(length(props["font-size"], 12), 1.0, 1000.0);
        if (props.count("font-family")) s.fontFamily = trim(props["font-family"]);
        if (props["display"] == "none" || props["visibility"] == "hidden") s.hidden = true;
        return s;
    }

    void finish(SVGItem& item, const Style& s) {
        item.fill = s.fill;
        item.stroke = s.stroke;
        // With a combined opacity of 0.25 and a fill-opacity of 0.8 the fill colour gets alpha
        // 0.2.
        item.fill.color = item.fill.color.withAlpha(s.fillOpacity * s.opacity);
        item.stroke.color = item.stroke.color.withAlpha(s.strokeOpacity * s.opacity);
        item.strokeWidth = s.strokeWidth;
        item.opacity = s.opacity;
    }

    void addPath(draw::BezierPath path, const Style& s, const draw::AffineTransform& ctm, std::vector<SVGItem>& into) {
        // Empty when, for example, path data failed before its first move; there is nothing to
        // place then.
        if (path.isEmpty()) return;
        // Transformed before the check, so that the limits apply to the place on the canvas rather
        // than to the shape's own coordinates.
        path.transform(ctm);
        const draw::Rect b = path.bounds();
        if (!std::isfinite(b.origin.x) || !std::isfinite(b.origin.y) || !std::isfinite(b.size.width) ||
            !std::isfinite(b.size.height) || std::fabs(b.origin.x) > 1e7 || std::fabs(b.origin.y) > 1e7 ||
            b.size.width > 1e7 || b.size.height > 1e7) {
            note("A shape lies too far out and was left out.");
            return;
        }
        SVGItem item;
        item.kind = SVGItem::Shape;
        item.path = std::move(path);
        finish(item, s);
        into.push_back(std::move(item));
    }

    void element(xmlNode* n, const Style& inherited, const draw::AffineTransform& parentCTM, std::vector<SVGItem>& into,
                 int depth) {
        const std::string nm = name(n);
        // Gradients were read by collectDefinitions() already, the content of defs and symbol
        // appears only through use elements, and the others are not drawn themselves.
        if (nm == "defs" || nm == "linearGradient" || nm == "radialGradient" || nm == "title" || nm == "desc" ||
            nm == "metadata" || nm == "style" || nm == "symbol" || nm == "stop")
            return;
        Style s = styleOf(n, inherited);
        if (s.hidden) return;
        draw::AffineTransform ctm = parentCTM;
        if (hasAttr(n, "transform")) {
            auto t = parseTransform(attr(n, "transform"));
            if (!t) {
                // Drawing the element without its transform would put it in the wrong place, so it
                // is left out with everything inside it.
                note("A transform could not be read; its element was left out.");
                return;
            }
            ctm.prepend(*t);
        }
        auto num = [n](const char* key, double d = 0) { return length(attr(n, key), d); };
        if (nm == "g" || nm == "svg" || nm == "a" || nm == "switch") {
            if (nm == "svg" && depth > 0) {
                ctm.prepend(draw::AffineTransform::translation(num("x"), num("y")));
            }
            SVGItem group;
            group.kind = SVGItem::Group;
            walk(n->children, s, ctm, group.members, depth + 1);
            // A group of one gives just its member, and an empty one gives nothing, so wrappers do
            // not pile up as nested groups.
            if (group.members.size() == 1) into.push_back(std::move(group.members.front()));
            else if (!group.members.empty()) into.push_back(std::move(group));
            return;
        }
        if (nm == "use") {
            std::string href = attr(n, "href");
            // attr() accepts href in any namespace, so this second look matters only when the one
            // found first is empty.
            if (href.empty())
                if (const xmlAttr* a = findAttr(n, "href", "http://www.w3.org/1999/xlink")) href = ownText(a->children);
            // Only references within the drawing, written "#id", are followed.
            auto it = href.size() > 1 && href[0] == '#' ? ids_.find(href.substr(1)) : ids_.end();
            if (it == ids_.end()) {
                note("A use element refers to nothing in the drawing.");
                return;
            }
            // Also ends circular references, such as a use element inside the very group it names.
            // useDepth_ must come down again on each way out after it was raised.
            if (useDepth_ >= 8) {
                note("Use elements refer to each other too deeply.");
                return;
            }
            // Prepended after the element's own transform, so x and y are measured in the
            // coordinates that transform sets up.
            ctm.prepend(draw::AffineTransform::translation(num("x"), num("y")));
            ++useDepth_;
            xmlNode* target = it->second;
            if (name(target) == "symbol") {
                SVGItem group;
                group.kind = SVGItem::Group;
                // The children are walked directly because element() skips symbols. The target
                // inherits the style of the use element, not that of the place where it was
                // defined.
                walk(target->children, s, ctm, group.members, depth + 1);
                if (!group.members.empty()) into.push_back(std::move(group));
            } else {
                element(target, s, ctm, into, depth + 1);
            }
            --useDepth_;
            return;
        }
        if (nm == "rect") {
            const double w = num("width"), h = num("height");
            if (w <= 0 || h <= 0) return;
            // -1 marks a radius as absent so that it can take the other one's value: rx 5 alone
            // gives 5 by 5, while both absent stay -1 and give a plain rectangle.
            double rx = num("rx", -1), ry = num("ry", -1);
            if (rx < 0) rx = ry;
            if (ry < 0) ry = rx;
            const draw::Rect r{num("x"), num("y"), w, h};
            addPath(rx > 0 ? draw::BezierPath::roundedRect(r, std::min(rx, w / 2), std::min(ry, h / 2))
                           : draw::BezierPath::rect(r),
                    s, ctm, into);
            return;
        }
        if (nm == "circle" || nm == "ellipse") {
            const double rx = nm == "circle" ? num("r") : num("rx"), ry = nm == "circle" ? num("r") : num("ry");
            if (rx <= 0 || ry <= 0) return;
            addPath(draw::BezierPath::oval({num("cx") - rx, num("cy") - ry, 2 * rx, 2 * ry}), s, ctm, into);
            return;
        }
        if (nm == "line" || nm == "polyline" || nm == "polygon") {
            std::vector<draw::Point> points;
            if (nm == "line") {
                points = {{num("x1"), num("y1")}, {num("x2"), num("y2")}};
            } else {
                NumberReader r(attr(n, "points"));
                for (;;) {
                    auto x = r.next();
                    // Reading stops at the first unreadable number, and an x without its y is
                    // dropped.
                    if (!x) break;
                    auto y = r.next();
                    if (!y) break;
                    points.push_back({*x, *y});
                }
            }
            if (points.size() < 2) return;
            if (nm == "polygon") {
                addPath(draw::BezierPath::polygon(points, true), s, ctm, into);
                return;
            }
            // A polyline with a painting fill attribute of its own becomes an open shape, since a
            // Line item is built as a line graphic; the others stay lines.
            if (nm == "polyline" && s.fill.set && !s.fill.none && inherited.fill.set && hasAttr(n, "fill")) {
                addPath(draw::BezierPath::polygon(points, false), s, ctm, into);
                return;
            }
            SVGItem line;
            line.kind = SVGItem::Line;
            // Lines do not pass through addPath(), so their points have to be transformed here.
            for (auto& p : points) line.points.push_back(ctm.transformPoint(p));
            finish(line, s);
            into.push_back(std::move(line));
            return;
        }
        if (nm == "path") {
            draw::BezierPath path;
            // The part read before an error is still added below.
            if (!parsePathData(attr(n, "d"), path)) note("Path data could not be read to its end; the rest was left out.");
            addPath(std::move(path), s, ctm, into);
            return;
        }
        if (nm == "text") {
            std::string text;
            // Where the text has no position of its own, its first positioned tspan gives it
            // (flowed text from Inkscape places only its tspans).
            std::optional<draw::Point> start;
            if (hasAttr(n, "x") || hasAttr(n, "y")) start = draw::Point{num("x"), num("y")};
            // Two tspans "One" at y 10 and "Two" at y 25 give "One" and "Two" on two lines,
            // starting at y 10 if the text has no position itself.
            for (xmlNode* c = n->children; c; c = c->next) {
                const bool line = c->type == XML_ELEMENT_NODE && name(c) == "tspan" && hasAttr(c, "y");
                if (line && !start) start = draw::Point{length(attr(c, "x"), 0), length(attr(c, "y"), 0)};
                // A tspan placed on a line of its own starts a new line.
                if (line && !trim(text).empty()) text = trim(text) + "\n";
                // A bare text node is read with siblings false because this loop visits the
                // siblings itself; otherwise later text would be added twice.
                if (c->type == XML_ELEMENT_NODE) appendOwnText(c->children, text);
                else if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) appendOwnText(c, text, false);
            }
            text = trim(text);
            if (text.empty()) return;
            SVGItem item;
            item.kind = SVGItem::Text;
            item.text = text;
            item.at = ctm.transformPoint(start.value_or(draw::Point{0, 0}));
            // The root of the determinant is the mean scale: scaling by 2 both ways gives 4, hence
            // 2, and 12 becomes 24. A rotation leaves the size alone.
            item.fontSize = s.fontSize * std::sqrt(std::fabs(ctm.determinant()));
            if (!std::isfinite(item.fontSize) || item.fontSize < 1) item.fontSize = 1;
            if (item.fontSize > 1000) item.fontSize = 1000;
            item.fontFamily = s.fontFamily;
            finish(item, s);
            into.push_back(std::move(item));
            return;
        }
        note("\"" + nm + "\" elements are not imported.");
    }

    SVGImporter::Parsed& out_;
    // Points into the libxml2 tree, so the tree must not be freed before walk() is done.
    std::map<std::string, xmlNode*> ids_;
    std::map<std::string, Gradient> gradients_;
    std::size_t elements_ = 0;
    int useDepth_ = 0;
};

// Touches neither the importer nor the model, which is what lets it run on a worker. Failures are
// reported through problems, with items left empty.
SVGImporter::Parsed parse(const std::string& data) {
    SVGImporter::Parsed out;
    // Must come before the conversion of the size to int in the call below.
    if (data.size() > SVGImporter::MaximumDataSize) {
        out.problems.push_back("The SVG drawing is too large to import.");
        return out;
    }
    // No network, no external entities, no huge-node allowance.
    xmlDocPtr doc = xmlReadMemory(data.data(), static_cast<int>(data.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) {
        out.problems.push_back("The SVG drawing is not well-formed XML.");
        return out;
    }
    xmlNode* root = xmlDocGetRootElement(doc);
    if (!root || name(root) != "svg") {
        out.problems.push_back("The data is not an SVG drawing.");
        xmlFreeDoc(doc);
        return out;
    }
    // Comes before the first attribute value is read. Each early return from here on back to the
    // root check has to free the tree.
    if (!TextCounter(std::max(kMinTextBudget, kTextPerByte * data.size())).withinLimit(root)) {
        out.problems.push_back("The SVG drawing holds far more text than its size allows; it was not imported.");
        xmlFreeDoc(doc);
        return out;
    }
    const double w = length(attr(root, "width"), 0), h = length(attr(root, "height"), 0);
    draw::AffineTransform ctm;
    NumberReader vb(attr(root, "viewBox"));
    std::vector<double> box;
    while (auto v = vb.next()) box.push_back(*v);
    // Maps the viewBox to the given width and height. With 200 by 100 and a viewBox of "10 10 100
    // 50" the scale is 2, so 10,10 lands on 0,0 and 60,35 on 100,50. A missing width or height
    // leaves that direction unscaled and takes its size from the box.
    if (box.size() == 4 && box[2] > 0 && box[3] > 0) {
        const double sw = w > 0 ? w / box[2] : 1, sh = h > 0 ? h / box[3] : 1;
        ctm.prepend(draw::AffineTransform::scaling(sw, sh));
        ctm.prepend(draw::AffineTransform::translation(-box[0], -box[1]));
        out.size = draw::Size{w > 0 ? w : box[2], h > 0 ? h : box[3]};
    } else if (w > 0 && h > 0) {
        out.size = draw::Size{w, h};
    }
    Walker walker(out);
    walker.collectDefinitions(root, 0);
    Style style;
    // Starts with the root's children, at depth 1, so attributes of the root other than size and
    // viewBox are not applied.
    walker.walk(root->children, style, ctm, out.items, 1);
    // Possible here because the items hold copies of text and values, not pointers into the tree.
    xmlFreeDoc(doc);
    out.ok = true;
    if (out.items.empty()) out.problems.push_back("The SVG drawing holds nothing that can be imported.");
    return out;
}

// ---- building ---------------------------------------------------------------------------------------

void applyStyle(Graphic& g, const SVGItem& item) {
    auto fill = FillStyleElement::defaultFill()->styleWithDraws(!item.fill.none)->styleWithColor(item.fill.color);
    // Zero means a plain colour, for which the fill type is left as the default style has it.
    if (item.fill.gradient)
        fill = fill->styleWithFillType(item.fill.gradient)->styleWithGradientColor(item.fill.gradientColor);
    g.setFillStyle(fill, nullptr);
    g.setStrokeStyle(StrokeStyleElement::defaultStroke()
                         ->styleWithDraws(!item.stroke.none && item.strokeWidth > 0)
                         ->styleWithColor(item.stroke.color)
                         ->styleWithLineWidth(std::max(item.strokeWidth, 0.0)),
                     nullptr);
    g.setShadowStyleDraws(false, nullptr);
}

// Builds the graphic for one item, recursively for groups. It may answer null, for a line that
// cannot be made or a group left empty, and callers skip those.
std::shared_ptr<Graphic> make(const SVGItem& item) {
    switch (item.kind) {
    case SVGItem::Shape: {
        // The rectangle only serves as a start: its bounds are those of the path that replaces its
        // outline on the next line.
        auto g = ShapedGraphic::graphicWithShapeName("Rectangle", item.path.bounds());
        g->setBezierPath(item.path, nullptr);
        applyStyle(*g, item);
        return g;
    }
    case SVGItem::Line: {
        auto g = LineGraphic::lineWithPoints(item.points);
        if (!g) return nullptr;
        applyStyle(*g, item);
        return g;
    }
    case SVGItem::Text: {
        // SVG places text by its baseline, a graphic by its top: a baseline at 100 with size 12
        // puts the top at 88. The width of 10 is provisional.
        auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {item.at.x, item.at.y - item.fontSize, 10, item.fontSize});
        g->setFillStyleDraws(false, nullptr);
        g->setStrokeStyleDraws(false, nullptr);
        g->setShadowStyleDraws(false, nullptr);
        g->setTextFlow(TextPositionStyle::FlowResizeToFit, nullptr);
        if (TextArea* text = g->textArea()) {
            // Text and font have to be set before the width is measured below, as it depends on
            // both.
            text->setTextContents(item.text, nullptr);
            text->setFont(item.fontFamily.empty() ? draw::Font::systemFont(item.fontSize)
                                                  : draw::Font::withNameOrFallback(item.fontFamily, item.fontSize),
                          nullptr);
            if (!item.fill.none) text->setTextColor(item.fill.color, nullptr);
            // One line as wide as the text.
            const double needed = TextArea::sizeRequiredToFit(text->layoutIntendedForTokensResolved(false), 0).width;
            // Padding on both sides and one spare point, so the text does not wrap: 50 needed with
            // a padding of 5 gives 61.
            const double pad = 2 * g->paddingAroundTextInModelPoints() + 1;
            g->setBounds({item.at.x, item.at.y - item.fontSize, std::max(needed + pad, 1.0), item.fontSize}, nullptr);
        }
        g->sizeToFitText(nullptr);
        return g;
    }
    case SVGItem::Group: {
        std::vector<std::shared_ptr<Graphic>> members;
        for (const auto& m : item.members)
            if (auto g = make(m)) members.push_back(std::move(g));
        if (members.empty()) return nullptr;
        // Members may have failed to build, so a group can shrink to one here even though the
        // parser kept it as a group.
        if (members.size() == 1) return members.front();
        // Groups list their members front first.
        std::reverse(members.begin(), members.end());
        return Group::groupWithGraphics(members);
    }
    }
    return nullptr;
}

}  // namespace

// The model is kept as a bare pointer and used in build(), so it must live until the import has
// finished, which for parseSVGData() is later than the call. Null is allowed and leaves the canvas
// size untouched.
SVGImporter::SVGImporter(ZDModel* model, bool forwardViewBox) : model_(model), forwardViewBox_(forwardViewBox) {
    // Once, before any parse on a worker.
    xmlInitParser();
}
SVGImporter::~SVGImporter() = default;

void SVGImporter::build(const Parsed& parsed) {
    // Each import replaces the result of the one before; a failed parse leaves no graphics, only
    // its problems.
    graphics_.clear();
    problems_ = parsed.problems;
    // Keeps document order, back first, unlike the member lists of groups, which make() turns
    // round.
    for (const auto& item : parsed.items)
        if (auto g = make(item)) graphics_.push_back(std::move(g));
    if (forwardViewBox_ && model_ && parsed.size) model_->setCanvasSize(*parsed.size, nullptr);
}

bool SVGImporter::importData(const std::string& data) {
    build(parse(data));
    // True when at least one graphic was built, even if problems were noted along the way.
    return !graphics_.empty();
}

void SVGImporter::parseSVGData(std::string data, std::function<void()> completion) {
    // Keeps the importer alive until the completion has run. It must therefore already be owned by
    // a shared_ptr, or shared_from_this() throws.
    auto self = shared_from_this();
    std::thread([self, data = std::move(data), completion = std::move(completion)]() mutable {
        // Held by a shared_ptr so that handing the result to the main thread does not copy the
        // items.
        auto parsed = std::make_shared<Parsed>(parse(data));
        fnd::RunLoop::main().postToMain([self, parsed, completion = std::move(completion)] {
            // Graphics and the model are touched only here, on the main thread. The completion
            // comes after, also when parsing failed, and finds the graphics and problems in place.
            self->build(*parsed);
            if (completion) completion();
        });
    }).detach();
}
