// The painter of the Visio helper: libvisio's drawing calls written as Visio
// 2003 XML. Every page (for a stencil every master) with its shapes as local
// cells: outlines as geometry rows (cubic curves as NURBSTo rows with two
// control points), fills, lines, arrows, text with its character and
// paragraph rows, and pictures.

#include "VisioConversion.h"

#include <libvisio/libvisio.h>
#include <librevenge-stream/librevenge-stream.h>
#include <librevenge/librevenge.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using librevenge::RVNGPropertyList;
using librevenge::RVNGPropertyListVector;

// Escapes both quote kinds because names go into attributes in single quotes as well as into
// element text.
std::string xmlEscaped(const std::string& s) {
    std::string out;
    // Read as unsigned so that UTF-8 bytes from 0x80 up stay above the control range; as signed
    // chars they would compare below 0x20 and be dropped.
    for (unsigned char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default:
                if (c < 0x20 && c != '\n' && c != '\t' && c != '\r') break;  // not allowed in XML
                out += static_cast<char>(c);
        }
    }
    return out;
}

// Ten significant digits, with NaN and infinity written as 0 so that no cell holds a word instead
// of a number. The decimal sign is the C locale's, so the process has to stay in a locale that
// writes a dot.
std::string num(double v) {
    if (!std::isfinite(v)) v = 0;
    // Ample room: the longest results, such as -1.234567891e-308, take 17 characters.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

// A length in inches (points and twips converted), or a plain number.
double number(const RVNGPropertyList& p, const char* key, double fallback = 0) {
    // A missing key gives the fallback, but a property that is present with the value 0 gives 0;
    // callers that cannot use 0 have to test for it themselves, as startPage does.
    const librevenge::RVNGProperty* v = p[key];
    if (!v) return fallback;
    double d = v->getDouble();
    const std::string s = v->getStr().cstr();
    // The unit is only visible in the text form, the number comes without it: "36pt" arrives as 36
    // and becomes 0.5. Text with neither suffix, inches or a bare number, is passed on unchanged.
    if (s.size() > 2 && s.compare(s.size() - 2, 2, "pt") == 0) d /= 72;
    else if (s.size() > 4 && s.compare(s.size() - 4, 4, "twip") == 0) d /= 1440;
    return std::isfinite(d) ? d : fallback;
}

// A missing key and an empty value look alike to callers, which test the result with empty().
std::string text(const RVNGPropertyList& p, const char* key) {
    const librevenge::RVNGProperty* v = p[key];
    return v ? std::string(v->getStr().cstr()) : std::string();
}

// The Visio fill pattern that libvisio hands on as a hatch of this line
// style, angle (degrees) and spacing (inches). libvisio draws several
// patterns alike (the fine triple hatches, for one); the first of them
// stands for them all.
int fillPatternForHatch(const std::string& style, double rotation, double distance) {
    // Brings the angle into 0 to 359 so that the cases below match negative angles too: -45 stays
    // -45 after the first remainder, then becomes 315.
    const long angle = ((std::lround(rotation) % 360) + 360) % 360;
    const bool wide = distance > 0.075;  // 0.1 inch against 0.05
    // For crossed lines the angle matters only at the wide spacing; the fine ones are 23 at any
    // angle.
    if (style == "double") return wide ? (angle == 45 ? 4 : 3) : 23;
    if (style == "triple") return 8;
    switch (angle) {
    case 45: return wide ? 2 : 16;
    case 90: return wide ? 7 : 14;
    case 315: return wide ? 5 : 15;
    // Takes angle 0 and also every angle without a case of its own, so an unexpected hatch still
    // gets a pattern.
    default: return wide ? 6 : 13;
    }
}

// In inches, either from the top left as the drawing calls give it or from the bottom left as the
// XML needs it. The type does not tell which; local() turns the first into the second and must be
// applied once.
struct Point {
    double x, y;
};

// Each drawing call is turned into finished XML at once and appended to body_, and document()
// wraps the result. Calls must come inside a page, since the flip of y needs that page's height,
// and setStyle must come before the shapes it applies to. Groups and layers leave no trace: their
// shapes are written directly under the page, already in page coordinates.
class Painter final : public librevenge::RVNGDrawingInterface {
public:
    explicit Painter(bool stencil) : stencil_(stencil) {}

    // To be called after the last drawing call: the font faces are collected while spans are
    // written, yet their table has to stand before the pages that refer to it.
    std::string document() const {
        std::string out = "<?xml version='1.0' encoding='utf-8'?>\n<VisioDocument version='11.0'>\n";
        if (!faces_.empty()) {
            out += "<FaceNames>";
            // The map runs in order of name, not of number; that does no harm, as each entry
            // carries its own ID.
            for (const auto& [name, id] : faces_)
                out += "<FaceName ID='" + std::to_string(id) + "' Name='" + xmlEscaped(name) + "'/>";
            out += "</FaceNames>\n";
        }
        out += stencil_ ? "<Masters>\n" + body_ + "</Masters>\n" : "<Pages>\n" + body_ + "</Pages>\n";
        return out + "</VisioDocument>\n";
    }
    // Counts masters too. With shapes(), it lets convertVisioDocument tell an empty result from a
    // drawn one.
    int pages() const { return pageCount_; }
    int shapes() const { return shapeTotal_; }

    void startDocument(const RVNGPropertyList&) override {}
    void endDocument() override {}
    void setDocumentMetaData(const RVNGPropertyList&) override {}
    void defineEmbeddedFont(const RVNGPropertyList&) override {}

    void startPage(const RVNGPropertyList& p) override {
        // Raised before it is used, so IDs and the fallback names start at 1: "Page 1", "Master
        // 1".
        ++pageCount_;
        width_ = number(p, "svg:width", 8.5);
        height_ = number(p, "svg:height", 11);
        // The fallback in number() covers only missing or non-finite values. A size of zero or
        // less is replaced here, before local() measures from the height.
        if (width_ <= 0) width_ = 8.5;
        if (height_ <= 0) height_ = 11;
        std::string name = text(p, "draw:name");
        if (name.empty()) name = (stencil_ ? "Master " : "Page ") + std::to_string(pageCount_);
        const std::string tag = stencil_ ? "Master" : "Page";
        body_ += "<" + tag + " ID='" + std::to_string(pageCount_) + "' NameU='" + xmlEscaped(name) + "' Name='" +
                 xmlEscaped(name) + "'><PageSheet><PageProps><PageWidth>" + num(width_) + "</PageWidth><PageHeight>" +
                 num(height_) + "</PageHeight></PageProps></PageSheet><Shapes>\n";
        // Shape IDs start again on each page, while shapeTotal_ keeps running over the whole
        // document.
        shapeID_ = 0;
    }
    // Has to close the same tag that startPage opened; both choose it by stencil_, which does not
    // change during a run.
    void endPage() override { body_ += std::string("</Shapes></") + (stencil_ ? "Master" : "Page") + ">\n"; }
    // Written as a page in its own right, with the next page number, and counted by pages().
    void startMasterPage(const RVNGPropertyList& p) override { startPage(p); }
    void endMasterPage() override { endPage(); }
    // Replaces the whole style rather than merging, so nothing lingers from the style before. It
    // holds for all following outlines until the next call.
    void setStyle(const RVNGPropertyList& p) override { style_ = p; }
    void startLayer(const RVNGPropertyList&) override {}
    void endLayer() override {}
    void startEmbeddedGraphics(const RVNGPropertyList&) override {}
    void endEmbeddedGraphics() override {}
    void openGroup(const RVNGPropertyList&) override {}
    void closeGroup() override {}

    void drawRectangle(const RVNGPropertyList& p) override {
        const double x = number(p, "svg:x"), y = number(p, "svg:y"), w = number(p, "svg:width"), h = number(p, "svg:height");
        // The extent must be set before shape() writes it as Width and Height. Two opposite
        // corners are enough, and a negative width or height still gives a positive size.
        extentOf({{x, y}, {x + w, y + h}});
        std::string rows = moveTo({x, y}) + lineTo({x + w, y}) + lineTo({x + w, y + h}) + lineTo({x, y + h}) + lineTo({x, y});
        shape(rows, true);
    }
    void drawEllipse(const RVNGPropertyList& p) override {
        const double cx = number(p, "svg:cx"), cy = number(p, "svg:cy"), rx = number(p, "svg:rx"), ry = number(p, "svg:ry");
        extentOf({{cx - rx, cy - ry}, {cx + rx, cy + ry}});
        const Point c = local({cx, cy});
        // The row holds the centre, then one point at the end of each half axis. On a page 11
        // high, centre (2, 3) with radii 1 and 0.5 gives centre (2, 8), axis points (3, 8) and (2,
        // 8.5). It is the only row, so its IX is fixed and row_ is not touched.
        shape("<Ellipse IX='1'><X>" + num(c.x) + "</X><Y>" + num(c.y) + "</Y><A>" + num(c.x + rx) + "</A><B>" + num(c.y) +
                  "</B><C>" + num(c.x) + "</C><D>" + num(c.y + ry) + "</D></Ellipse>",
              true);
    }
    void drawPolygon(const RVNGPropertyList& p) override { polyline(p, true); }
    void drawPolyline(const RVNGPropertyList& p) override { polyline(p, false); }
    void drawPath(const RVNGPropertyList& p) override {
        const RVNGPropertyListVector* d = p.child("svg:d");
        // Without path data no shape is written, and no shape ID is used up.
        if (!d) return;
        // A first pass gathers the points, because curveTo divides by the shape's size and so
        // needs it before the first row is written. Control points count as well; an arc adds just
        // its end point. The size may therefore differ from that of the visible outline, which is
        // harmless for the curves, as the reader multiplies by the same Width and Height.
        std::vector<Point> all;
        for (unsigned long i = 0; i < d->count(); ++i) {
            const RVNGPropertyList& e = (*d)[i];
            if (e["svg:x"] || e["svg:y"]) all.push_back({number(e, "svg:x"), number(e, "svg:y")});
            if (e["svg:x1"]) all.push_back({number(e, "svg:x1"), number(e, "svg:y1")});
            if (e["svg:x2"]) all.push_back({number(e, "svg:x2"), number(e, "svg:y2")});
        }
        extentOf(all);
        std::string rows;
        // start is the point of the last M, to which Z returns; current is where the next segment
        // begins, needed by H, V, Q and A.
        Point current{0, 0}, start{0, 0};
        bool closed = false;
        for (unsigned long i = 0; i < d->count(); ++i) {
            const RVNGPropertyList& e = (*d)[i];
            const std::string action = text(e, "librevenge:path-action");
            const Point end{number(e, "svg:x"), number(e, "svg:y")};
            if (action == "M") {
                rows += moveTo(end);
                start = current = end;
            } else if (action == "L") {
                rows += lineTo(end);
                current = end;
            } else if (action == "H") {
                // An H element gives only x. The y has to come from the current point, since end
                // would hold the fallback 0 there; V works the same way with x.
                current.x = number(e, "svg:x");
                rows += lineTo(current);
            } else if (action == "V") {
                current.y = number(e, "svg:y");
                rows += lineTo(current);
            } else if (action == "C") {
                rows += curveTo({number(e, "svg:x1"), number(e, "svg:y1")}, {number(e, "svg:x2"), number(e, "svg:y2")}, end);
                current = end;
            } else if (action == "Q") {
                // A quadratic curve raised to a cubic: each control point lies two thirds of the
                // way from its end towards q. Along one axis, from 0 to 6 with q at 3, the control
                // points are 2 and 4.
                const Point q{number(e, "svg:x1"), number(e, "svg:y1")};
                rows += curveTo({current.x + 2.0 / 3 * (q.x - current.x), current.y + 2.0 / 3 * (q.y - current.y)},
                                {end.x + 2.0 / 3 * (q.x - end.x), end.y + 2.0 / 3 * (q.y - end.y)}, end);
                current = end;
            } else if (action == "A") {
                // An arc without a sweep flag sweeps the positive way, as librevenge's own SVG writes it.
                rows += arcTo(current, end, number(e, "svg:rx"), number(e, "svg:ry"), number(e, "librevenge:rotate"),
                              number(e, "librevenge:large-arc") != 0, number(e, "librevenge:sweep", 1) != 0);
                current = end;
            } else if (action == "Z") {
                // The closing edge is written as a line of its own, so the outline ends exactly on
                // its first point.
                rows += lineTo(start);
                current = start;
                // One closed subpath is enough to let the whole shape be filled, open subpaths
                // included.
                closed = true;
            }
        }
        shape(rows, closed);
    }
    void drawGraphicObject(const RVNGPropertyList& p) override {
        const std::string mime = text(p, "librevenge:mime-type");
        const double x = number(p, "svg:x"), y = number(p, "svg:y"), w = number(p, "svg:width"), h = number(p, "svg:height");
        // librevenge gives binary data as Base64 text, which needs no escaping. A picture without
        // data still becomes a shape, with empty ForeignData.
        const librevenge::RVNGProperty* data = p["office:binary-data"];
        // Pictures are pinned at their centre, unlike the outlines from shape(), and their
        // geometry runs from 0 to w and h. A picture at (1, 2), 4 wide and 2 high, on a page 11
        // high gets its pin at (3, 8).
        const Point c = local({x + w / 2, y + h / 2});
        // Image types other than the four metafile names are bitmaps. Of the rest, those with
        // "wmf" in the name are MetaFile; anything else, a missing type included, is taken for an
        // enhanced metafile.
        std::string type = mime.rfind("image/", 0) == 0 && mime != "image/emf" && mime != "image/wmf" &&
                                   mime != "image/x-emf" && mime != "image/x-wmf"
                               ? "Bitmap"
                               : (mime.find("wmf") != std::string::npos ? "MetaFile" : "EnhMetaFile");
        ++shapeTotal_;
        // The line is switched off twice, by LinePattern 0 and by NoLine in the geometry, so that
        // the rectangle around the picture does not show as a frame.
        body_ += "<Shape ID='" + std::to_string(++shapeID_) + "' Type='Foreign'><XForm><PinX>" + num(c.x) + "</PinX><PinY>" +
                 num(c.y) + "</PinY><Width>" + num(w) + "</Width><Height>" + num(h) + "</Height><LocPinX>" + num(w / 2) +
                 "</LocPinX><LocPinY>" + num(h / 2) + "</LocPinY></XForm><Line><LinePattern>0</LinePattern></Line>" +
                 "<ForeignData ForeignType='" + type + "'>" + (data ? std::string(data->getStr().cstr()) : "") +
                 "</ForeignData><Geom IX='0'><NoLine>1</NoLine><MoveTo IX='1'><X>0</X><Y>0</Y></MoveTo><LineTo IX='2'><X>" +
                 num(w) + "</X><Y>0</Y></LineTo><LineTo IX='3'><X>" + num(w) + "</X><Y>" + num(h) +
                 "</Y></LineTo><LineTo IX='4'><X>0</X><Y>" + num(h) + "</Y></LineTo><LineTo IX='5'><X>0</X><Y>0</Y></LineTo>" +
                 "</Geom></Shape>\n";
    }
    void drawConnector(const RVNGPropertyList& p) override { drawPath(p); }

    void startTextObject(const RVNGPropertyList& p) override {
        // Kept until endTextObject, as the paragraphs and spans arrive in between.
        textBox_ = {number(p, "svg:x"), number(p, "svg:y"), number(p, "svg:width"), number(p, "svg:height")};
        // Degrees, turning as Visio's own Angle does, about the box's centre.
        textAngle_ = number(p, "librevenge:rotate") * M_PI / 180;
        // Everything belonging to one text box is reset here. faces_ is left alone, because its
        // numbers hold for the whole document.
        textBackground_.clear();
        chars_.clear();
        paras_.clear();
        text_.clear();
        inText_ = true;
    }
    void endTextObject() override {
        inText_ = false;
        while (!text_.empty() && text_.back() == '\n') text_.pop_back();
        // A box in which no paragraph, span or character arrived writes no shape and uses no ID.
        if (text_.empty()) return;
        const double w = textBox_[2], h = textBox_[3];
        // Pin and local pin both lie at the centre of the box; that is what makes Angle turn it
        // about its centre.
        const Point c = local({textBox_[0] + w / 2, textBox_[1] + h / 2});
        std::string rows;
        // IX is the position in chars_, the same number that openSpan put into the cp marks of the
        // text; the order must not change in between. The same goes for paras_ and the pp marks.
        for (std::size_t i = 0; i < chars_.size(); ++i) rows += "<Char IX='" + std::to_string(i) + "'>" + chars_[i] + "</Char>";
        for (std::size_t i = 0; i < paras_.size(); ++i) rows += "<Para IX='" + std::to_string(i) + "'>" + paras_[i] + "</Para>";
        ++shapeTotal_;
        body_ += "<Shape ID='" + std::to_string(++shapeID_) + "' Type='Shape'><XForm><PinX>" + num(c.x) + "</PinX><PinY>" +
                 num(c.y) + "</PinY><Width>" + num(w) + "</Width><Height>" + num(h) + "</Height><LocPinX>" + num(w / 2) +
                 "</LocPinX><LocPinY>" + num(h / 2) + "</LocPinY>" + (textAngle_ != 0 ? "<Angle>" + num(textAngle_) + "</Angle>" : "") +
                 "</XForm>" +
                 (textBackground_.empty() ? "" : "<TextBlock><TextBkgnd>" + xmlEscaped(textBackground_) + "</TextBkgnd></TextBlock>") +
                 rows + "<Text>" + text_ + "</Text></Shape>\n";
    }
    void openParagraph(const RVNGPropertyList& p) override {
        const std::string align = text(p, "fo:text-align");
        // Left is 0, centre 1, right 2 and justified 3. A missing or unknown alignment is centred.
        const int h = align == "left" || align == "start" ? 0 : align == "right" || align == "end" ? 2 : align == "justify" ? 3 : 1;
        const std::string row = "<HorzAlign>" + std::to_string(h) + "</HorzAlign>";
        // Equal rows are shared: paragraphs aligned left, centre, left give two rows and the marks
        // 0, 1, 0.
        std::size_t ix = 0;
        for (; ix < paras_.size() && paras_[ix] != row; ++ix) {
        }
        if (ix == paras_.size()) paras_.push_back(row);
        text_ += "<pp IX='" + std::to_string(ix) + "'/>";
    }
    void closeParagraph() override { text_ += "\n"; }
    void openSpan(const RVNGPropertyList& p) override {
        std::string row;
        const std::string face = text(p, "style:font-name");
        if (!face.empty()) {
            auto it = faces_.find(face);
            // The number is worked out before the entry goes in, so the first face gets 1 and
            // later ones follow without gaps. A known face keeps its number on every page.
            if (it == faces_.end()) it = faces_.emplace(face, static_cast<int>(faces_.size()) + 1).first;
            row += "<Font>" + std::to_string(it->second) + "</Font>";
        }
        std::string color = text(p, "fo:color");
        if (!color.empty() && color[0] == '#') row += "<Color>" + xmlEscaped(color) + "</Color>";
        // libvisio gives the text block's background with every span (no
        // transparency): it becomes the text shape's background.
        const std::string background = text(p, "fo:background-color");
        // The first span with a background colour decides for the whole box; those of later spans
        // are ignored.
        if (textBackground_.empty() && background.size() > 1 && background[0] == '#') textBackground_ = background;
        // number() turns points into inches, so 12pt is written as 0.1666666667.
        if (p["fo:font-size"]) row += "<Size>" + num(number(p, "fo:font-size") ) + "</Size>";
        // The styles are added up as bits: 1 bold, 2 italic, 4 underlined, so bold and underlined
        // gives 5. The cell is written even when it is 0.
        int style = 0;
        if (text(p, "fo:font-weight") == "bold") style |= 1;
        if (text(p, "fo:font-style") == "italic") style |= 2;
        if (!text(p, "style:text-underline-type").empty() && text(p, "style:text-underline-type") != "none") style |= 4;
        row += "<Style>" + std::to_string(style) + "</Style>";
        // Looks for an equal row as openParagraph does, so spans that look alike share one Char
        // row.
        std::size_t ix = 0;
        for (; ix < chars_.size() && chars_[ix] != row; ++ix) {
        }
        if (ix == chars_.size()) chars_.push_back(row);
        text_ += "<cp IX='" + std::to_string(ix) + "'/>";
    }
    void closeSpan() override {}
    void insertTab() override { text_ += "\t"; }
    void insertSpace() override { text_ += " "; }
    // Escaped here and not at the end, since text_ also holds the pp and cp tags, which have to
    // stay markup.
    void insertText(const librevenge::RVNGString& t) override { text_ += xmlEscaped(t.cstr()); }
    void insertLineBreak() override { text_ += "\n"; }
    void insertField(const RVNGPropertyList&) override {}

    void startTableObject(const RVNGPropertyList&) override {}
    void openTableRow(const RVNGPropertyList&) override {}
    void closeTableRow() override {}
    void openTableCell(const RVNGPropertyList&) override {}
    void closeTableCell() override {}
    void insertCoveredTableCell(const RVNGPropertyList&) override {}
    void endTableObject() override {}
    void openOrderedListLevel(const RVNGPropertyList&) override {}
    void openUnorderedListLevel(const RVNGPropertyList&) override {}
    void closeOrderedListLevel() override {}
    void closeUnorderedListLevel() override {}
    // A list item is written as an ordinary paragraph; list levels, and with them bullets and
    // numbers, are not written.
    void openListElement(const RVNGPropertyList& p) override { openParagraph(p); }
    void closeListElement() override { closeParagraph(); }
    void defineParagraphStyle(const RVNGPropertyList&) override {}
    void defineCharacterStyle(const RVNGPropertyList&) override {}
    void openLink(const RVNGPropertyList&) override {}
    void closeLink() override {}

private:
    // librevenge measures from the top left, Visio from the bottom left.
    Point local(Point p) const { return {p.x, height_ - p.y}; }
    // Flips y itself, so callers pass points as librevenge gave them. IX comes from row_, raised
    // before use, so the first row of a shape is 1.
    std::string moveTo(Point p) {
        const Point q = local(p);
        return "<MoveTo IX='" + std::to_string(++row_) + "'><X>" + num(q.x) + "</X><Y>" + num(q.y) + "</Y></MoveTo>";
    }
    std::string lineTo(Point p) {
        const Point q = local(p);
        return "<LineTo IX='" + std::to_string(++row_) + "'><X>" + num(q.x) + "</X><Y>" + num(q.y) + "</Y></LineTo>";
    }
    // The size of the shape being written: the extent of its points.
    void extentOf(const std::vector<Point>& points) {
        // Starts inside out, so the first point replaces all four bounds. An empty list leaves
        // them so, and the tests below then give size 0.
        double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
        for (const Point& p : points) {
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
        shapeW_ = x1 > x0 ? x1 - x0 : 0;
        shapeH_ = y1 > y0 ? y1 - y0 : 0;
    }
    // A cubic as a NURBS row with two control points, which the reader draws
    // back as that cubic: in fractions of the shape's size, or in points
    // along an axis where the shape has no extent.
    std::string curveTo(Point c1, Point c2, Point end) {
        const Point a = local(c1), b = local(c2), e = local(end);
        // The points stay in page coordinates, so a fraction is the position divided by the size
        // and may well exceed 1: x = 6 in a shape 2 wide gives 3, and the reader gets 6 back from
        // 3 times the Width.
        auto coord = [](double v, double size) { return num(size > 0 ? v / size : v * 72); };
        // The third and fourth arguments say for x and y how to read the coordinates: 0 for
        // fractions of the size, 1 for plain values. They must agree with what coord() chose. Then
        // come x, y, knot and weight for each control point.
        return "<NURBSTo IX='" + std::to_string(++row_) + "'><X>" + num(e.x) + "</X><Y>" + num(e.y) + "</Y><E>NURBS(1,3," +
               (shapeW_ > 0 ? "0," : "1,") + (shapeH_ > 0 ? "0," : "1,") + coord(a.x, shapeW_) + "," + coord(a.y, shapeH_) +
               ",0,1," + coord(b.x, shapeW_) + "," + coord(b.y, shapeH_) + ",0,1)</E></NURBSTo>";
    }
    // An SVG arc as cubic curves (endpoint to centre parametrisation).
    std::string arcTo(Point from, Point to, double rx, double ry, double rotateDegrees, bool large, bool sweep) {
        rx = std::fabs(rx);
        ry = std::fabs(ry);
        // An ellipse without a radius has no arc; as in SVG, a straight line takes its place. It
        // also keeps the divisions below from dividing by zero.
        if (rx < 1e-12 || ry < 1e-12) return lineTo(to);
        const double phi = rotateDegrees * M_PI / 180, cp = std::cos(phi), sp = std::sin(phi);
        // Half the chord, then turned into the ellipse's own axes, where the rotation drops out of
        // the equations.
        const double dx = (from.x - to.x) / 2, dy = (from.y - to.y) / 2;
        const double x1 = cp * dx + sp * dy, y1 = -sp * dx + cp * dy;
        double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
        // Radii too small to span the chord are enlarged just enough, as SVG prescribes. With a
        // chord of 4 and both radii 1, lambda is 4 and the radii become 2, giving a half circle.
        if (lambda > 1) {
            rx *= std::sqrt(lambda);
            ry *= std::sqrt(lambda);
        }
        const double num2 = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
        const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
        // After such enlarging num2 should be exactly 0; rounding can leave it slightly negative,
        // and the maximum keeps the root from becoming NaN.
        double coef = den > 0 ? std::sqrt(std::max(0.0, num2 / den)) : 0;
        // Two ellipses pass through both ends, with centres on opposite sides of the chord; the
        // two flags together select one of them.
        if (large == sweep) coef = -coef;
        const double cxp = coef * rx * y1 / ry, cyp = -coef * ry * x1 / rx;
        // Turns the centre back into page axes and moves it by the middle of the chord.
        const double cx = cp * cxp - sp * cyp + (from.x + to.x) / 2, cy = sp * cxp + cp * cyp + (from.y + to.y) / 2;
        auto angle = [](double ux, double uy, double vx, double vy) {
            return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
        };
        const double t1 = angle(1, 0, (x1 - cxp) / rx, (y1 - cyp) / ry);
        double dt = angle((x1 - cxp) / rx, (y1 - cyp) / ry, (-x1 - cxp) / rx, (-y1 - cyp) / ry);
        // angle() gives the shorter way round, between -180 and 180 degrees. The flag then forces
        // the direction: a turn of +90 against the sweep becomes -270.
        if (!sweep && dt > 0) dt -= 2 * M_PI;
        if (sweep && dt < 0) dt += 2 * M_PI;
        // At most a quarter turn per cubic keeps the error small: 180 degrees take two curves, 200
        // take three. The tiny deduction stops rounding from adding a curve to an exact multiple.
        const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(dt) / (M_PI / 2) - 1e-9)));
        // Length of the control arms relative to the derivative, about 0.5523 for a quarter turn.
        // It takes the sign of step, so arcs turning backwards need no case of their own.
        const double step = dt / n, k = 4.0 / 3 * std::tan(step / 4);
        std::string rows;
        auto at = [&](double t) {
            return Point{cx + rx * std::cos(t) * cp - ry * std::sin(t) * sp, cy + rx * std::cos(t) * sp + ry * std::sin(t) * cp};
        };
        // The derivative of at(), which gives the direction of the control arms at both ends of a
        // piece.
        auto d = [&](double t) {
            return Point{-rx * std::sin(t) * cp - ry * std::cos(t) * sp, -rx * std::sin(t) * sp + ry * std::cos(t) * cp};
        };
        for (int i = 0; i < n; ++i) {
            const double a = t1 + i * step, b = a + step;
            // The last piece ends on the given end point and not on the computed one, so rounding
            // leaves no gap before the next segment.
            const Point p0 = at(a), p3 = i == n - 1 ? to : at(b), d0 = d(a), d3 = d(b);
            rows += curveTo({p0.x + k * d0.x, p0.y + k * d0.y}, {p3.x - k * d3.x, p3.y - k * d3.y}, p3);
        }
        return rows;
    }
    void polyline(const RVNGPropertyList& p, bool closed) {
        const RVNGPropertyListVector* points = p.child("svg:points");
        if (!points || points->count() == 0) return;
        std::vector<Point> all;
        for (unsigned long i = 0; i < points->count(); ++i) all.push_back({number((*points)[i], "svg:x"), number((*points)[i], "svg:y")});
        // Before shape(), which writes this size.
        extentOf(all);
        std::string rows;
        Point first{number((*points)[0], "svg:x"), number((*points)[0], "svg:y")};
        rows += moveTo(first);
        for (unsigned long i = 1; i < points->count(); ++i)
            rows += lineTo({number((*points)[i], "svg:x"), number((*points)[i], "svg:y")});
        // A polygon repeats its first point, as drawPath does for Z.
        if (closed) rows += lineTo(first);
        shape(rows, closed);
    }
    // One shape drawn in page coordinates: its pin and local pin at the
    // origin, its size the extent of its points.
    void shape(const std::string& rows, bool closed) {
        // The rows handed in are already numbered, so the counter can go back to 0 here for the
        // next shape. Code that builds rows therefore has to finish with a call to shape().
        row_ = 0;
        std::string cells = "<XForm><PinX>0</PinX><PinY>0</PinY><Width>" + num(shapeW_) + "</Width><Height>" + num(shapeH_) +
                            "</Height><LocPinX>0</LocPinX><LocPinY>0</LocPinY></XForm>";
        const std::string stroke = text(style_, "draw:stroke");
        std::string line = "<Line>";
        // 0 is no line, 2 dashed, 1 solid; a missing stroke or any other kind counts as solid.
        line += "<LinePattern>" + std::string(stroke == "none" ? "0" : stroke == "dash" ? "2" : "1") + "</LinePattern>";
        if (style_["svg:stroke-width"]) line += "<LineWeight>" + num(number(style_, "svg:stroke-width")) + "</LineWeight>";
        const std::string lineColor = text(style_, "svg:stroke-color");
        if (!lineColor.empty()) line += "<LineColor>" + xmlEscaped(lineColor) + "</LineColor>";
        // The marker's own outline is not looked at: whatever its form, it becomes arrow 13.
        if (style_["draw:marker-start-path"]) line += "<BeginArrow>13</BeginArrow>";
        if (style_["draw:marker-end-path"]) line += "<EndArrow>13</EndArrow>";
        line += "</Line>";
        const std::string fillKind = text(style_, "draw:fill");
        std::string fill = "<Fill>";
        // An open outline is not filled even when the style names a fill, and a style without a
        // fill kind counts as unfilled.
        const bool noFill = !closed || fillKind == "none" || fillKind.empty();
        if (!noFill && fillKind == "hatch") {
            // The pattern in its line colour over the background, clear unless solid.
            const int pattern = fillPatternForHatch(text(style_, "draw:style"), number(style_, "draw:rotation"),
                                                    number(style_, "draw:distance"));
            fill += "<FillPattern>" + std::to_string(pattern) + "</FillPattern>";
            const std::string lines = text(style_, "draw:color");
            if (!lines.empty()) fill += "<FillForegnd>" + xmlEscaped(lines) + "</FillForegnd>";
            const std::string background = text(style_, "draw:fill-color");
            if (text(style_, "draw:fill-hatch-solid") == "true" && !background.empty())
                fill += "<FillBkgnd>" + xmlEscaped(background) + "</FillBkgnd>";
            else
                fill += "<FillBkgnd>#FFFFFF</FillBkgnd><FillBkgndTrans>1</FillBkgndTrans>";
        } else {
            fill += "<FillPattern>" + std::string(noFill ? "0" : "1") + "</FillPattern>";
            std::string fillColor = text(style_, "draw:fill-color");
            // A gradient is reduced to one plain colour: the fill colour if there is one, else the
            // colour it starts with.
            if (fillKind == "gradient" && fillColor.empty()) fillColor = text(style_, "draw:start-color");
            if (!fillColor.empty()) fill += "<FillForegnd>" + xmlEscaped(fillColor) + "</FillForegnd>";
        }
        fill += "</Fill>";
        ++shapeTotal_;
        body_ += "<Shape ID='" + std::to_string(++shapeID_) + "' Type='Shape'>" + cells + line + fill + "<Geom IX='0'>" +
                 (noFill ? "<NoFill>1</NoFill>" : "") + rows + "</Geom></Shape>\n";
    }

    bool stencil_;
    std::string body_;
    // The four differ in how long they count: pageCount_ and shapeTotal_ over the document,
    // shapeID_ within a page, row_ within a shape.
    int pageCount_ = 0, shapeID_ = 0, row_ = 0, shapeTotal_ = 0;
    double width_ = 8.5, height_ = 11;
    // Set by extentOf and read by curveTo and shape, hence the order extent, rows, shape in the
    // drawing methods.
    double shapeW_ = 0, shapeH_ = 0;
    RVNGPropertyList style_;
    bool inText_ = false;
    // x, y, width and height, with the corner measured from the top left of the page.
    std::array<double, 4> textBox_{};
    double textAngle_ = 0;
    std::string textBackground_;  // "#rrggbb", or empty for none
    // Rows without their IX, so that equal ones can be found by comparing strings.
    std::vector<std::string> chars_, paras_;
    std::string text_;
    std::map<std::string, int> faces_;
};

}  // namespace

bool convertVisioDocument(librevenge::RVNGInputStream& input, bool stencil, std::string& xml, std::string& reason) {
    if (!libvisio::VisioDocument::isSupported(&input)) {
        reason = "not a Visio document libvisio can read";
        return false;
    }
    // The painter and the choice of parser have to get the same flag, or masters would be written
    // as pages. xml is assigned only at the very end, so a failure leaves the caller's string as
    // it was.
    Painter painter(stencil);
    const bool parsed = stencil ? libvisio::VisioDocument::parseStencils(&input, &painter)
                                : libvisio::VisioDocument::parse(&input, &painter);
    if (!parsed) {
        reason = "libvisio could not parse the document";
        return false;
    }
    // A file libvisio reads into nothing (parts that refer to one another in a
    // cycle, say) is refused rather than opened blank.
    if (painter.pages() == 0 || painter.shapes() == 0) {
        reason = "libvisio found nothing to draw in the document";
        return false;
    }
    xml = painter.document();
    return true;
}

std::string visioXMLForDrawingCalls(bool stencil, const std::function<void(librevenge::RVNGDrawingInterface&)>& calls) {
    // Skips libvisio and the checks of convertVisioDocument: a function that draws nothing, or an
    // empty one, still gives a complete document with an empty list of pages or masters.
    Painter painter(stencil);
    if (calls) calls(painter);
    return painter.document();
}
