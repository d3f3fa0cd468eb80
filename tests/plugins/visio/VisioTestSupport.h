/*
 * Builds small Visio XML documents as strings, runs text or files through DPVisioXMLImporter, and
 * picks graphics and their text out of the outcome. Shape markup made with the geometry helpers
 * goes into a page, the page goes to the importer, and the result is looked up by page index. Both
 * import helpers set the importer's static resource folder before each read, so tests using them
 * need no set-up of their own.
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
    // Both arguments are pasted in unescaped, so they must already be well-formed XML.
    return "<VisioDocument><Pages><Page ID='0' Name='P'>" + pageSheet + "<Shapes>" + shapes +
           "</Shapes></Page></Pages></VisioDocument>";
}

// The local pin is half the size, which makes the pin the shape's centre: pinX 2 with width 1
// spans 1.5 to 2.5. Anything in extra lands inside the XForm element, after the standard cells.
inline std::string xform(double pinX, double pinY, double w, double h, const std::string& extra = "") {
    auto n = [](double v) { return std::to_string(v); };
    return "<XForm><PinX>" + n(pinX) + "</PinX><PinY>" + n(pinY) + "</PinY><Width>" + n(w) + "</Width><Height>" + n(h) +
           "</Height><LocPinX>" + n(w / 2) + "</LocPinX><LocPinY>" + n(h / 2) + "</LocPinY>" + extra + "</XForm>";
}

// Geometry rows of a closed polygon through the points (inches).
inline std::string polygonGeom(const std::vector<std::pair<double, double>>& points, bool close = true) {
    // Closing repeats the first point as a last LineTo, so three points give one MoveTo and three
    // LineTo rows. With close set, points must hold at least one entry.
    std::string g = "<Geom IX='0'>";
    for (std::size_t i = 0; i < points.size(); ++i)
        g += std::string(i == 0 ? "<MoveTo>" : "<LineTo>") + "<X>" + std::to_string(points[i].first) + "</X><Y>" +
             std::to_string(points[i].second) + "</Y>" + (i == 0 ? "</MoveTo>" : "</LineTo>");
    if (close)
        g += "<LineTo><X>" + std::to_string(points[0].first) + "</X><Y>" + std::to_string(points[0].second) +
             "</Y></LineTo>";
    return g + "</Geom>";
}

// A graphic without a text area gives the same empty string as one whose text is empty.
inline std::string textOf(const Graphic& g) {
    TextArea* t = g.textArea();
    return t ? t->string() : std::string();
}

inline const std::vector<std::shared_ptr<Graphic>>& graphicsOf(const DPVisioXMLImporter::Outcome& o, std::size_t page) {
    // A static empty list lets a missing portfolio or page return a reference too. Otherwise the
    // reference belongs to the model, so the outcome must be kept alive while it is used.
    static const std::vector<std::shared_ptr<Graphic>> none;
    if (!o.portfolio || page >= o.portfolio->models().size()) return none;
    return o.portfolio->models()[page]->graphics();
}

}  // namespace visiotest
