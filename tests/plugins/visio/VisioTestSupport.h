/*
 * Builds small Visio XML documents as strings, runs them through the importer and picks graphics,
 * texts and fill patterns out of the result. A test usually joins xform and polygonGeom into a
 * Shape element, wraps it with pageWith, passes the text to importXML and looks at the Outcome
 * through graphicsOf and textOf. Both import functions set the importer's resource folder before
 * they read, so their callers need not do it first. The hatch helpers stand apart from this path:
 * hatchLookOf names the line pattern in a tile image and describe puts that into words.
 */
#pragma once
// Shared pieces of the Visio import tests: importing XML text or a fixture,
// and finding graphics in the result.

#include <string>
#include <vector>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "foundation/FileTypes.h"
#include "draw/Image.h"
#include "iPad/Import/DPVisioXMLImporter.h"

namespace visiotest {

inline DPVisioXMLImporter::Outcome importXML(const std::string& xml,
                                             const std::string& type = fnd::TypeVisioXML) {
    DPVisioXMLImporter::setResourceFolder(ZD_VISIO_RESOURCES);
    return DPVisioXMLImporter::portfolioFromVisioXMLData(xml, type);
}

inline DPVisioXMLImporter::Outcome importFixture(const std::string& name,
                                                 const std::string& type = fnd::TypeVisioXML) {
    DPVisioXMLImporter::setResourceFolder(ZD_VISIO_RESOURCES);
    return DPVisioXMLImporter::portfolioFromVisioXMLDocumentAtPath(std::string(ZD_VISIO_TEST_DATA) + "/" + name, type);
}

// A document of one page holding the given shapes (Shape elements).
inline std::string pageWith(const std::string& shapes, const std::string& pageSheet = "") {
    // Both strings are pasted in unescaped and must be well-formed XML. The page sheet goes ahead
    // of the shapes.
    return "<VisioDocument><Pages><Page ID='0' Name='P'>" + pageSheet + "<Shapes>" + shapes +
           "</Shapes></Page></Pages></VisioDocument>";
}

// Positions and sizes are in inches. The local pin is half the size, so the pin is the shape's
// centre: xform(2, 2, 2, 1) covers x 1 to 3 and y 1.5 to 2.5. Further cells, such as Angle or
// FlipX, go in through extra.
inline std::string xform(double pinX, double pinY, double w, double h, const std::string& extra = "") {
    auto n = [](double v) { return std::to_string(v); };
    return "<XForm><PinX>" + n(pinX) + "</PinX><PinY>" + n(pinY) + "</PinY><Width>" + n(w) + "</Width><Height>" + n(h) +
           "</Height><LocPinX>" + n(w / 2) + "</LocPinX><LocPinY>" + n(h / 2) + "</LocPinY>" + extra + "</XForm>";
}

// Geometry rows of a closed polygon through the points (inches).
inline std::string polygonGeom(const std::vector<std::pair<double, double>>& points, bool close = true) {
    std::string g = "<Geom IX='0'>";
    for (std::size_t i = 0; i < points.size(); ++i)
        g += std::string(i == 0 ? "<MoveTo>" : "<LineTo>") + "<X>" + std::to_string(points[i].first) + "</X><Y>" +
             std::to_string(points[i].second) + "</Y>" + (i == 0 ? "</MoveTo>" : "</LineTo>");
    // Closing repeats the first point, so four points give one MoveTo and four LineTo rows. It
    // reads points[0], so the list must not be empty.
    if (close)
        g += "<LineTo><X>" + std::to_string(points[0].first) + "</X><Y>" + std::to_string(points[0].second) +
             "</Y></LineTo>";
    return g + "</Geom>";
}

inline std::string textOf(const Graphic& g) {
    TextArea* t = g.textArea();
    // A graphic without a text area and one with empty text give the same answer.
    return t ? t->string() : std::string();
}

inline const std::vector<std::shared_ptr<Graphic>>& graphicsOf(const DPVisioXMLImporter::Outcome& o, std::size_t page) {
    // The function returns a reference, so a missing portfolio or page needs an empty list that
    // outlives the call. Otherwise the reference is into the Outcome's portfolio, and the Outcome
    // must be kept while it is used.
    static const std::vector<std::shared_ptr<Graphic>> none;
    if (!o.portfolio || page >= o.portfolio->models().size()) return none;
    return o.portfolio->models()[page]->graphics();
}

// How a fill pattern's tile reads on screen (row 0 at the top): lines every
// `spacing` pixels running one way or two, or a shade with no such lines.
enum class Hatch { Horizontal, Vertical, Rising, Falling, Grid, DiagonalGrid, Shade };

struct HatchLook {
    Hatch hatch;
    int spacing;  // pixels between lines; 0 for a shade
    bool operator==(const HatchLook&) const = default;
};

inline const char* hatchName(Hatch h) {
    switch (h) {
    case Hatch::Horizontal: return "horizontal";
    case Hatch::Vertical: return "vertical";
    case Hatch::Rising: return "rising (/)";
    case Hatch::Falling: return "falling (\\)";
    case Hatch::Grid: return "grid";
    case Hatch::DiagonalGrid: return "diagonal grid";
    case Hatch::Shade: return "shade";
    }
    return "?";
}

inline std::string describe(const HatchLook& l) {
    return std::string(hatchName(l.hatch)) + " every " + std::to_string(l.spacing);
}

// The look of a tile whose pixels equal to `ink` are the pattern's lines.
inline HatchLook hatchLookOf(const draw::Image& tile, const draw::Rgba8& ink) {
    const int w = tile.pixelWidth(), h = tile.pixelHeight();
    auto set = [&](int x, int y) { return tile.colorAt(x, y) == ink; };
    // The % operator keeps the sign of its left side, and x - y can be negative: for v = -1 and m
    // = 4 it gives -1, which this turns into 3.
    auto mod = [](int v, int m) { return ((v % m) + m) % m; };
    for (int s : {4, 8}) {
        // Only a tile that is a whole multiple of the spacing can repeat without a seam. An 8 by 8
        // tile is tried with 4 and 8, a 4 by 4 tile with 4 alone.
        if (w % s != 0 || h % s != 0) continue;
        for (int c = 0; c < s; ++c)
            for (int d = 0; d < s; ++d) {
                // Each pixel has to agree with the rule, those between the lines as well as those
                // on them; one stray pixel rules the pattern out.
                auto matches = [&](auto rule) {
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x)
                            if (set(x, y) != rule(x, y)) return false;
                    return true;
                };
                const auto row = [&](int, int y) { return mod(y, s) == c; };
                const auto column = [&](int x, int) { return mod(x, s) == c; };
                // Row 0 is at the top, so a constant x + y climbs to the right: with s = 4 and c =
                // 3 the pixels (0, 3), (1, 2), (2, 1) and (3, 0) are set. A constant x - y falls
                // to the right.
                const auto rising = [&](int x, int y) { return mod(x + y, s) == c; };
                const auto falling = [&](int x, int y) { return mod(x - y, s) == c; };
                // Patterns running one way depend on c alone, so one pass over them for each c is
                // enough. The crossed ones need d as the offset of their second set of lines.
                if (d == 0) {
                    if (matches(row)) return {Hatch::Horizontal, s};
                    if (matches(column)) return {Hatch::Vertical, s};
                    if (matches(rising)) return {Hatch::Rising, s};
                    if (matches(falling)) return {Hatch::Falling, s};
                }
                if (matches([&](int x, int y) { return mod(x, s) == c || mod(y, s) == d; })) return {Hatch::Grid, s};
                if (matches([&](int x, int y) { return mod(x + y, s) == c || mod(x - y, s) == d; }))
                    return {Hatch::DiagonalGrid, s};
            }
    }
    // A tile that is all ink, or has none, fits no rule either and ends here.
    return {Hatch::Shade, 0};
}

}  // namespace visiotest
