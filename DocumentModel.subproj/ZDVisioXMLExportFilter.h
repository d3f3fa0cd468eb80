#pragma once
// ZDVisioXMLExportFilter: a whole document as one Visio 2003 XML drawing
// (.vdx): document settings, print setup with the paper, the fonts of the
// texts, a page per canvas with its page sheet and layers, a shape per
// graphic (groups nest their members, lines are one-dimensional shapes with
// connects for their attached ends) with position, line, fill, outline
// geometry and text, and the windows. Reads the live document: run it where
// the document lives (the windows' states are handed in).

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "draw/Color.h"
#include "draw/Geometry.h"
#include "foundation/Value.h"

namespace draw {
class AttributedString;
class BezierPath;
class Font;
}
class Graphic;
class LineEnd;
class StyleElement;
class ZDLayer;
class ZDModel;
class ZDPortfolio;
class ZFXMLDocument;

class ZDVisioXMLExportFilter {
public:
    static constexpr const char* Namespace = "http://schemas.microsoft.com/visio/2003/core";

    // What the writer is told about the paper and the document's windows.
    struct PrintSetup {
        draw::Size paper{612, 792};  // as it lies: wider than high when landscape
        bool landscape = false;
        double leftMargin = 18, rightMargin = 18, topMargin = 18, bottomMargin = 18;
        bool centeredH = false, centeredV = false;
    };
    struct WindowState {
        int page = 0;
        draw::Rect visibleRect;
        double zoom = 1;
        bool zoomed = false, miniaturised = false;
        bool rulers = false, grid = false, pageBreaks = false, snaps = false;
    };
    void setPrintSetup(const PrintSetup& setup) { print_ = setup; }
    void setWindows(std::vector<WindowState> windows) { windows_ = std::move(windows); }

    // The document's bytes, or none when the XML cannot be written.
    std::optional<fnd::Bytes> dataForPortfolio(const ZDPortfolio& portfolio);

    // Shared forms, public for their tests.
    // Names as Visio escapes them (to be written verbatim).
    static std::string escapedString(const std::string& utf8);
    // "#rrggbb" of the colour in sRGB (a pattern is black).
    static std::string hexColorString(const draw::Color& color);
    // The palette position of a default colour, else its hex form; "0" for none.
    static std::string stringForColor(const std::optional<draw::Color>& color);
    // The Windows paper number of an upright paper size (points), or 0.
    static int paperSizeNumber(draw::Size upright);
    // The arrow size code (0..6) of a line end on a line of the width.
    static int arrowSizeCode(const LineEnd* end, double lineWidth, double arrowScale);

private:
    void writePage(const ZDModel& model, std::size_t index, ZFXMLDocument& xml);
    void writeShapes(const std::vector<std::shared_ptr<Graphic>>& graphics, const ZDModel& model,
                     const Graphic* parentGroup, ZFXMLDocument& xml);
    // identity: the graphic the shape stands for (connects find it by it),
    // none for a shape made only for the export.
    void writeShape(const Graphic& g, const ZDModel& model, const Graphic* parentGroup, ZFXMLDocument& xml,
                    const Graphic* identity, const ZDLayer* layer);
    void writeLayout(const Graphic& g, ZFXMLDocument& xml);
    void writeGeometry(const Graphic& g, ZFXMLDocument& xml);
    void writeGeometryForPath(const draw::BezierPath& path, const std::function<draw::Point(draw::Point)>& toLocal,
                              int& section, bool stroke, bool fill, draw::Size size, ZFXMLDocument& xml);
    void writeConnects(ZFXMLDocument& xml);
    void writeText(const draw::AttributedString& text, ZFXMLDocument& xml);
    void writeTextTransform(const Graphic& g, ZFXMLDocument& xml);
    void writeColorCells(const StyleElement* style, const std::string& prefix, ZFXMLDocument& xml);
    void writeArrow(double lineWidth, double arrowScale, const std::string& prefix, const LineEnd* end,
                    ZFXMLDocument& xml);
    // The position of the font's entry (its family and PANOSE-1 text) in
    // the document's font list, added when new.
    int fontID(const draw::Font& font);

    PrintSetup print_;
    std::vector<WindowState> windows_;
    unsigned long shapeIndex_ = 0;
    struct FontEntry {
        std::string name, panose;
        bool operator==(const FontEntry&) const = default;
    };
    std::vector<FontEntry> fonts_;
    bool paperMatched_ = false;
    std::map<const Graphic*, std::string> shapeIDs_;
    std::vector<const Graphic*> lines_;
    draw::Rect canvasRect_;
};
