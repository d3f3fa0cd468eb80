/*
 * Writes a portfolio as a Visio XML drawing, one page per canvas. dataForPortfolio writes the
 * print setup, sends the pages through writePage into a second document, and splices them in once
 * the fonts they use are known. Within a page, writeShapes walks the graphics back to front and
 * writeShape writes the cells of one graphic, recursing for groups and filling shapeIDs_ and
 * lines_. writeConnects reads both afterwards, so it must come last on the page. Model coordinates
 * are points with y down; the output is in inches with y up, measured in the frame of the parent.
 */
#include "DocumentModel.subproj/ZDVisioXMLExportFilter.h"

#include <cmath>
#include <cstdio>

#include "DravelShapes/GraphicTextTransform.h"
#include "DravelShapes/ConnectedGraphic.h"
#include "DravelShapes/Connection.h"
#include "DravelShapes/ZDGraphicDescriptions.h"
#include "DravelShapes/ZDMagneticGraphic.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/ImageFill.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineEnd.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ZorvAppKit/ZAPatternColors.h"
#include "ZorvFoundation/ZFXMLDocument.h"
#include "draw/AttributedString.h"
#include "draw/BezierPath.h"
#include "draw/Font.h"
#include "draw/ImageEncoders.h"
#include "draw/Utf16.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/PropertyList.h"
#include "foundation/Strings.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

// Up to 15 significant digits without trailing zeros, so 36 points pass through inches as 0.5.
std::string num(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}
// Lengths in points as inches.
std::string inches(double points) { return num(points / 72.0); }

// The default palette: the shipped resource, else Visio's standard colours.
const std::map<std::string, std::string>& defaultColorIndex() {
    // Built once, on first use, and shared from then on. It maps a colour string to its position
    // as text, so with the built-in list #ff0000 gives 2. The keys must be written as
    // hexColorString writes them, in lower case, or the lookup misses.
    static const std::map<std::string, std::string> index = [] {
        std::vector<std::string> colors;
        if (auto bundle = fnd::Bundle::mainBundle()) {
            const std::string path = bundle->pathForResource("VisioDefaultColors", "plist");
            if (!path.empty())
                if (auto list = fnd::readPropertyListFile(path); list && list->isArray())
                    for (const auto& v : list->arrayValue()) colors.push_back(v.stringValue());
        }
        // Used when the resource is missing, unreadable, not an array or empty.
        if (colors.empty())
            colors = {"#000000", "#ffffff", "#ff0000", "#00ff00", "#0000ff", "#ffff00", "#ff00ff", "#00ffff",
                      "#800000", "#008000", "#000080", "#808000", "#800080", "#008080", "#c0c0c0", "#e6e6e6",
                      "#cdcdcd", "#b3b3b3", "#9a9a9a", "#808080", "#666666", "#4d4d4d", "#333333", "#1a1a1a"};
        std::map<std::string, std::string> m;
        // emplace keeps an entry that is already there, so a colour listed twice keeps its lower
        // number.
        for (std::size_t i = 0; i < colors.size(); ++i) m.emplace(colors[i], std::to_string(i));
        return m;
    }();
    return index;
}

// One paper size; its position in the table below is the paper number written to the file.
struct PaperRow {
    double w, h;
};
// Windows paper numbers (inches); 0 x 0 rows are papers the table does not offer.
const PaperRow paperTable[27] = {
    {8.5, 11}, {8.5, 11}, {0, 0}, {0, 0}, {0, 0}, {8.5, 14}, {0, 0}, {0, 0},
    {float(297 / 25.4), float(420 / 25.4)}, {float(210 / 25.4), float(297 / 25.4)}, {0, 0},
    {float(148 / 25.4), float(210 / 25.4)}, {float(250 / 25.4), float(354 / 25.4)},
    {float(182 / 25.4), float(257 / 25.4)}, {8.5, 13}, {0, 0}, {0, 0}, {0, 0}, {8.5, 11}, {0, 0}, {0, 0}, {0, 0},
    {0, 0}, {0, 0}, {17, 22}, {22, 34}, {34, 44},
};

// A numeric character reference with four hex digits; the unit 0xe9 gives the digits 00e9.
std::string hex4(unsigned c) {
    char text[16];
    std::snprintf(text, sizeof text, "&#x%02x%02x;", (c >> 8) & 0xff, c & 0xff);
    return text;
}

std::string base64(const fnd::Bytes& data) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    // Three bytes become four characters, with missing bytes taken as zero and marked by equals
    // signs. The single byte 0x4D gives TQ==.
    for (std::size_t i = 0; i < data.size(); i += 3) {
        const unsigned v = unsigned(data[i]) << 16 | (i + 1 < data.size() ? unsigned(data[i + 1]) << 8 : 0) |
                           (i + 2 < data.size() ? unsigned(data[i + 2]) : 0);
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += i + 1 < data.size() ? table[(v >> 6) & 63] : '=';
        out += i + 2 < data.size() ? table[v & 63] : '=';
    }
    return out;
}

// The picture of a graphic's image fill: a metafile or a bitmap Visio
// reads as it is keeps its bytes (the whole file, as libvisio and our own
// reader take it), any other image becomes PNG; none without one. A fill
// whose image is missing is logged and left out.
struct Picture {
    fnd::Bytes data;
    const char* foreignType = "Bitmap";
    // False for data kept in its source format; writeShape then leaves out the PNG compression
    // attribute.
    bool png = true;
    double opacity = 1;
};
// Tries the cheapest faithful form first: stored metafile bytes, then stored bitmap bytes, then a
// fresh PNG encoding. An empty result makes writeShape write an ordinary shape in place of a
// Foreign one.
std::optional<Picture> pictureOf(const Graphic& g) {
    const auto fill = g.imageFill();
    if (!fill || !fill->imageReference()) return std::nullopt;
    const ImageReference& reference = *fill->imageReference();
    Picture picture;
    picture.opacity = fill->imageOpacity();
    if (reference.originalData() && (reference.isVisioEMF() || reference.isVisioWMF())) {
        picture.data = *reference.originalData();
        picture.foreignType = reference.isVisioWMF() ? "MetaFile" : "EnhMetaFile";
        picture.png = false;
        return picture;
    }
    // The foreign type stays Bitmap, its default, since a bitmap needs no other.
    if (reference.originalData() && reference.isVisioFriendlyBMP()) {
        picture.data = *reference.originalData();
        picture.png = false;
        return picture;
    }
    const draw::Image::Ptr& image = reference.image();
    // Written as a negated comparison so that a NaN width is refused along with zero.
    if (!image || !(image->size().width > 0)) {
        fnd::logf("Cannot get PNG data for image of graphic %ld; it is left out of its Visio shape", g.uniqueID());
        return std::nullopt;
    }
    auto png = draw::encodeImage(*image, draw::ImageFormat::PNG);
    if (!png) {
        fnd::logf("Cannot get PNG data for image of graphic %ld; it is left out of its Visio shape", g.uniqueID());
        return std::nullopt;
    }
    picture.data = std::move(*png);
    return picture;
}

// Visio's arrow numbers of the model's line ends.
int arrowNumber(const std::string& name) {
    static const std::map<std::string, int> table = {
        {"Arrow", 16},     {"Ball", 41},          {"Bar", 24},          {"BarBall", 30},      {"Box", 21},
        {"CrowBall", 29},  {"CrowBar", 28},       {"CrowsFeet", 27},    {"Diamond", 22},      {"DoubleArrow", 40},
        {"DoubleBar", 25}, {"DoubleStickArrow", 43}, {"FilledArrow", 4}, {"FilledBall", 42},  {"FilledBox", 11},
        {"FilledDoubleArrow", 39}, {"HalfStickArrow", 9}, {"SharpArrow", 5}, {"StickArrow", 3}, {"UMLInheritance", 14},
    };
    // An unknown name gives -1, on which writeArrow writes no cells.
    auto it = table.find(name);
    return it == table.end() ? -1 : it->second;
}

// The mean offset of the drawn shadows (y up), groups looked into.
void addShadows(const std::vector<std::shared_ptr<Graphic>>& graphics, draw::Point& sum, int& count) {
    // Adds to sum and count without resetting them, so the recursion into groups accumulates in
    // the caller's variables, which must start at zero.
    for (const auto& g : graphics) {
        if (!g) continue;
        // A group counts through its members; a shadow of its own is not added.
        if (g->isGroup()) {
            addShadows(static_cast<const Group&>(*g).graphics(), sum, count);
            continue;
        }
        if (auto shadow = g->shadowStyle(); shadow && shadow->draws()) {
            sum.x += shadow->shadowVector().x;
            sum.y += shadow->shadowVector().y;
            ++count;
        }
    }
}

// The stroke's pattern number as a Visio line pattern (solid past the table).
int linePatternNumber(int pattern) {
    // The position is the model's pattern number: 0 gives 1, 1 gives 9, 3 gives 14. Negative
    // numbers and those from 25 on give 1.
    static constexpr int table[25] = {1, 9, 3, 14, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
    return pattern >= 0 && pattern < 25 ? table[pattern] : 1;
}

}  // namespace

// Escapes text for attributes that are set raw. It works in two modes: text of nothing but white
// space is encoded wholly, other text keeps its printable ASCII, tabs and newlines. An empty
// string counts as blank and comes back empty.
std::string ZDVisioXMLExportFilter::escapedString(const std::string& utf8) {
    const std::u16string units = draw::utf16::fromUtf8(utf8);
    bool blank = true;
    for (char16_t c : units)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') blank = false;
    std::string out;
    if (blank) {
        // White space alone is kept as private-use references.
        for (char16_t c : units) {
            // A space becomes the reference e020, a tab e009 and a newline e00a. A carriage return
            // matches neither branch and disappears.
            if (c == u'\t' || c == u' ' || c == u'\n') out += hex4(0xe000 | c);
            else if (c >= 32) out += hex4(c);
        }
        return out;
    }
    bool changed = false;
    for (char16_t c : units) {
        // Outside 32 to 126 everything but tab and newline is escaped; inside it, the listed
        // punctuation is. The semicolon has no named entity here and gets the numeric form through
        // the default case.
        const bool escape = (c < 32 || c > 126) ? (c != u'\t' && c != u'\n') : std::u16string_view(u"&;<>'\"").find(c) != std::u16string_view::npos;
        if (!escape) {
            out += draw::utf16::toUtf8(std::u16string_view(&c, 1));
            continue;
        }
        changed = true;
        switch (c) {
        case u'"': out += "&quot;"; break;
        case u'&': out += "&amp;"; break;
        case u'\'': out += "&apos;"; break;
        case u'<': out += "&lt;"; break;
        case u'>': out += "&gt;"; break;
        default:
            // Control characters below 32 are dropped: XML 1.0 does not allow them even as
            // references.
            if (c >= 32) out += hex4(c);
        }
    }
    return changed ? out : utf8;
}

std::string ZDVisioXMLExportFilter::hexColorString(const draw::Color& color) {
    // Pattern colours and colours without an RGB form come out black. Alpha is not part of the
    // string; callers that need it write it in transparency cells.
    const draw::Color rgb = color.space() == draw::Color::Space::Pattern
                                ? draw::Color::calibratedRGB(0, 0, 0)
                                : color.usingRGB().value_or(draw::Color::calibratedRGB(0, 0, 0));
    char text[16];
    // Rounded to the nearest step, ties to even in the usual rounding mode: 0.5 * 255 = 127.5
    // becomes 128, hex 80.
    std::snprintf(text, sizeof text, "#%02x%02x%02x", int(std::nearbyint(rgb.red() * 255)),
                  int(std::nearbyint(rgb.green() * 255)), int(std::nearbyint(rgb.blue() * 255)));
    return text;
}

// Gives the palette number where the exact colour is listed, else the hex string. No colour gives
// 0, the first palette entry.
std::string ZDVisioXMLExportFilter::stringForColor(const std::optional<draw::Color>& color) {
    if (!color) return "0";
    const std::string hex = hexColorString(*color);
    const auto& index = defaultColorIndex();
    auto it = index.find(hex);
    return it != index.end() ? it->second : hex;
}

// Takes an upright size in points and returns 0 when no row fits, which makes the caller write the
// measurements. Both sides must agree within 0.001 inch, or 0.072 point. The search runs
// downwards, so of equal rows the highest wins: 612 x 792 points gives 18, not 1.
int ZDVisioXMLExportFilter::paperSizeNumber(draw::Size upright) {
    for (int row = 26; row >= 1; --row)
        if (std::fabs(paperTable[row].w - upright.width / 72) < 0.001 &&
            std::fabs(paperTable[row].h - upright.height / 72) < 0.001)
            return row;
    return 0;
}

// Returns the position of the family and PANOSE pair in fonts_, adding it when new. The position
// is the id written into the text rows and later into the font lists, so entries must not be moved
// or removed in between.
int ZDVisioXMLExportFilter::fontID(const draw::Font& font) {
    const FontEntry entry{font.familyName(), font.panose1String()};
    for (std::size_t i = 0; i < fonts_.size(); ++i)
        if (fonts_[i] == entry) return static_cast<int>(i);
    fonts_.push_back(entry);
    return static_cast<int>(fonts_.size() - 1);
}

std::optional<fnd::Bytes> ZDVisioXMLExportFilter::dataForPortfolio(const ZDPortfolio& portfolio) {
    ZFXMLDocument xml("VisioDocument");
    xml.setAttribute("xmlns", Namespace);
    // The marker elements count as well as Text: indentation between them would show up in the
    // shape's text.
    xml.setWhitespacePreservingElements({"Text", "cp", "pp", "tp"});
    xml.pushElement("DocumentSettings");
    xml.appendElementInteger("GlueSettings", 12);
    xml.appendElementInteger("SnapSettings", 52);
    xml.popElement();

    draw::Size upright = print_.paper;
    // The paper is given as it lies, so a landscape sheet is turned upright before it is compared
    // with the table.
    if (print_.landscape) upright = {upright.height, upright.width};
    const int paper = paperSizeNumber(upright);
    // Kept in a member because writePage needs it to decide whether a canvas has the size of the
    // paper.
    paperMatched_ = paper != 0;
    xml.pushElement("PrintSetup");
    if (paperMatched_) {
        xml.appendElementInteger("PaperSize", paper);
    } else {
        xml.appendElementFloat("PaperWidth", static_cast<float>(upright.width / 72));
        xml.appendElementFloat("PaperHeight", static_cast<float>(upright.height / 72));
    }
    xml.appendElementInteger("PrintLandscape", print_.landscape ? 1 : 0);
    xml.appendElementFloat("PageLeftMargin", static_cast<float>(print_.leftMargin / 72));
    xml.appendElementFloat("PageRightMargin", static_cast<float>(print_.rightMargin / 72));
    xml.appendElementFloat("PageTopMargin", static_cast<float>(print_.topMargin / 72));
    xml.appendElementFloat("PageBottomMargin", static_cast<float>(print_.bottomMargin / 72));
    xml.appendElementInteger("PrintCenteredH", print_.centeredH ? 1 : 0);
    xml.appendElementInteger("PrintCenteredV", print_.centeredV ? 1 : 0);
    xml.popElement();

    // The fonts are known once the texts are written: pages first, into a
    // document of their own, then everything in order. The default font is
    // always listed: readers refuse a drawing without fonts.
    fontID(draw::Font::withFamily("Helvetica", 12));
    ZFXMLDocument pagesXML("Pages");
    pagesXML.setWhitespacePreservingElements({"Text", "cp", "pp", "tp"});
    // A null canvas is skipped but its index is not reused, so page ids stay equal to positions in
    // the portfolio.
    for (std::size_t i = 0; i < portfolio.models().size(); ++i)
        if (portfolio.models()[i]) writePage(*portfolio.models()[i], i, pagesXML);

    xml.pushElement("Fonts");
    for (std::size_t k = 0; k < fonts_.size(); ++k)
        xml.appendElement("FontEntry", {{"ID", std::to_string(k)}, {"Name", fonts_[k].name}});
    xml.popElement();
    xml.pushElement("FaceNames");
    for (std::size_t k = 0; k < fonts_.size(); ++k) {
        ZFXMLDocument::Attributes face{{"ID", std::to_string(k)}, {"Name", fonts_[k].name}};
        // The Panos attribute is left out for fonts whose PANOSE string is empty.
        if (!fonts_[k].panose.empty()) face.emplace_back("Panos", fonts_[k].panose);
        xml.appendElement("FaceName", face);
    }
    xml.popElement();

    auto pages = pagesXML.xmlData();
    if (!pages) return std::nullopt;

    xml.pushElement("Windows");
    for (std::size_t n = 0; n < windows_.size(); ++n) {
        const WindowState& w = windows_[n];
        // Adding works like or-ing here because the three values share no bits; a window both
        // miniaturised and zoomed gets 0x68000010.
        const unsigned long state = 0x8000010ul + (w.miniaturised ? 0x20000000ul : 0) + (w.zoomed ? 0x40000000ul : 0);
        xml.pushElement("Window", {{"ID", std::to_string(n)},
                                   {"WindowType", "Drawing"},
                                   {"ViewScale", num(w.zoom)},
                                   {"WindowState", std::to_string(state)},
                                   {"ContainerType", "Page"},
                                   {"Page", std::to_string(w.page)},
                                   {"ViewCenterX", num((w.visibleRect.origin.x + w.visibleRect.size.width / 2) / 72)},
                                   {"ViewCenterY", num((w.visibleRect.origin.y + w.visibleRect.size.height / 2) / 72)}});
        xml.appendElementInteger("ShowRulers", w.rulers);
        xml.appendElementInteger("ShowGrid", w.grid);
        xml.appendElementInteger("ShowPageBreaks", w.pageBreaks);
        xml.appendElementInteger("ShowConnectionPoints", portfolio.magnetsVisible() ? 1 : 0);
        xml.appendElementInteger("GlueSettings", 12);
        xml.appendElementInteger("SnapSettings", w.snaps ? 54 : 52);
        xml.appendElementFloat("TabSplitterPos", 0.5f);
        xml.popElement();
    }
    xml.popElement();
    auto data = xml.xmlData();
    if (!data) return std::nullopt;

    // The pages go between the face names and the windows.
    std::string text(data->begin(), data->end());
    std::string pagesText(pages->begin(), pages->end());
    // Drops what stands before the Pages element, such as an XML declaration, which may not appear
    // in the middle of a document.
    pagesText.erase(0, pagesText.find("<Pages"));
    const auto at = text.find("<Windows");
    if (at == std::string::npos) return std::nullopt;
    // The two spaces restore the indentation of the Windows element that now follows the pages.
    text.insert(at, pagesText + "  ");
    return fnd::Bytes(text.begin(), text.end());
}

void ZDVisioXMLExportFilter::writePage(const ZDModel& model, std::size_t index, ZFXMLDocument& xml) {
    // Ids are looked up by graphic within one page, so both collections start afresh. shapeIndex_
    // is not reset, which keeps shape ids distinct across the pages of the document.
    shapeIDs_.clear();
    lines_.clear();
    xml.pushElement("Page", {{"ID", std::to_string(index)}});
    xml.setRawAttribute("NameU", escapedString(model.sheetTitle()));
    xml.pushElement("PageSheet");
    // Set before any shape is written: writeShape uses it as the parent frame of graphics outside
    // groups.
    canvasRect_ = model.finiteCanvasRect();
    // A grid of 9 points with 8 steps to a major line gives 72 points, one inch. The max treats a
    // step count of zero as one.
    const double major = model.gridInfo().gridSpacing * std::max(1, model.gridInfo().majorGridSpacing);
    xml.pushElement("RulerGrid");
    xml.appendElementFloat("XGridSpacing", static_cast<float>(major / 72));
    xml.appendElementFloat("YGridSpacing", static_cast<float>(major / 72));
    // The ruler's zero is where the canvas origin falls on the page: a canvas that starts at x =
    // -144 has it 2 inches in.
    xml.appendElementFloat("XRulerOrigin", static_cast<float>(-canvasRect_.origin.x / 72));
    xml.appendElementFloat("YRulerOrigin", static_cast<float>(-canvasRect_.origin.y / 72));
    xml.popElement();
    xml.pushElement("PageProps");
    xml.appendElementFloat("PageScale", 1);
    xml.appendElementFloat("DrawingScale", 1);
    if (model.canvasSizingMode() != 0) xml.appendElementInteger("DrawingResizeType", 1);
    xml.appendElementFloat("PageWidth", static_cast<float>(canvasRect_.size.width / 72));
    xml.appendElementFloat("PageHeight", static_cast<float>(canvasRect_.size.height / 72));
    // Compared with the paper as it lies, not with the upright size, because the canvas is not
    // turned either. It requires a paper known by number.
    const bool paperSized = paperMatched_ && std::fabs(canvasRect_.size.width - print_.paper.width) < 0.001 &&
                            std::fabs(canvasRect_.size.height - print_.paper.height) < 0.001;
    xml.appendElementInteger("DrawingSizeType", paperSized ? 0 : 3);
    draw::Point sum;
    int shadows = 0;
    addShadows(std::vector<std::shared_ptr<Graphic>>(model.graphics().begin(), model.graphics().end()), sum, shadows);
    // The division is reached only when at least one shadow was counted. Vectors (2, -4) and (4,
    // -2) sum to (6, -6) and give the mean (3, 3) once y is turned over.
    const draw::Point mean = shadows && (sum.x != 0 || sum.y != 0) ? draw::Point{sum.x / shadows, -sum.y / shadows}
                                                                  : draw::Point{};
    xml.appendElementFloat("ShdwOffsetX", static_cast<float>(mean.x / 72));
    xml.appendElementFloat("ShdwOffsetY", static_cast<float>(mean.y / 72));
    xml.popElement();
    const auto& layers = model.combinedLayers();
    for (std::size_t j = 0; j < layers.size(); ++j) {
        if (!layers[j]) continue;
        // The index is the position in combinedLayers. writeShape writes the same position as
        // LayerMember, so null layers are skipped here without renumbering the rest.
        xml.pushElement("Layer", {{"IX", std::to_string(j)}});
        xml.appendElement("Name", layers[j]->name());
        xml.appendElementInteger("Visible", layers[j]->isVisible());
        xml.appendElementInteger("Print", layers[j]->isPrintable());
        xml.appendElementInteger("Lock", layers[j]->isLocked());
        xml.popElement();
    }
    xml.popElement();
    std::vector<std::shared_ptr<Graphic>> graphics(model.graphics().begin(), model.graphics().end());
    // Fills shapeIDs_ and lines_, so it has to run before writeConnects.
    writeShapes(graphics, model, nullptr, xml);
    writeConnects(xml);
    xml.popElement();
}

// Writes one Shapes element for a canvas or for the members of a group, in which case parentGroup
// gives the frame. A graphic with a drawn fill and non-wrapping text is split in two shapes; the
// rest become one.
void ZDVisioXMLExportFilter::writeShapes(const std::vector<std::shared_ptr<Graphic>>& graphics, const ZDModel& model,
                                         const Graphic* parentGroup, ZFXMLDocument& xml) {
    xml.pushElement("Shapes");
    // Back to front: the model lists the front first.
    for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) {
        if (!*it) continue;
        const Graphic& g = **it;
        const auto* solid = dynamic_cast<const SolidGraphic*>(&g);
        const auto fill = g.fillStyle();
        // A graphic that is not solid, or has no text position style, counts as wrapping and is
        // not split.
        const bool wraps = !solid || !solid->textPositionStyle() || solid->textPositionStyle()->autoWrap();
        const TextArea* area = g.textArea();
        if (solid && !wraps && !g.isLineLabel() && fill && fill->draws() && area &&
            !area->contents().string().empty()) {
            // Text that does not wrap keeps its own extent: the graphic
            // without its text, then an unfilled shape holding the text.
            std::shared_ptr<Graphic> copy = g.copy();
            // When no copy with a text area can be made, control falls through to the plain
            // writeShape call and the graphic is written whole.
            if (copy && copy->textArea()) {
                copy->textArea()->setContents(draw::AttributedString(), nullptr);
                auto text = std::make_shared<SolidGraphic>();
                // Fill, shadow and stroke are turned off so that this second shape shows nothing
                // but its text.
                text->setFillStyleDraws(false, nullptr);
                text->setShadowStyleDraws(false, nullptr);
                text->setStrokeStyleDraws(false, nullptr);
                text->setTextPositionStyle(solid->textPositionStyle(), nullptr);
                // Tags are resolved against the original's area, since the new graphic stands
                // outside the model.
                text->textArea()->setContents(area->contentsWithTagsResolved(), nullptr);
                // At the text's place in the graphic, turned with it, its
                // padding around the text (readers lay the text out inside it).
                const draw::Rect used = area->usedTextRect();
                // The centre of the used text area is carried through the graphic's text transform
                // into canvas coordinates, so the text stays in place when the graphic is turned.
                const draw::Point centre = textTransformOfGraphic(g).transformPoint(
                    {used.origin.x + used.size.width / 2, used.origin.y + used.size.height / 2});
                // Padding counts on both sides: text of 60 x 14 points with paddings 5 and 2 gives
                // a box of 70 x 18.
                const double w = used.size.width + 2 * solid->paddingAroundTextInModelPoints();
                const double h = used.size.height + 2 * solid->verticalPadding();
                text->setBounds({centre.x - w / 2, centre.y - h / 2, w, h}, nullptr);
                if (g.rotation() != 0) text->setRotation(g.rotation(), nullptr);
                // The copy is recorded under the original graphic, which is what connections point
                // at. The text shape gets no identity, so no line can be attached to it.
                writeShape(*copy, model, parentGroup, xml, &g, g.layer());
                writeShape(*text, model, parentGroup, xml, nullptr, g.layer());
                continue;
            }
        }
        writeShape(g, model, parentGroup, xml, &g, g.layer());
    }
    xml.popElement();
}

namespace {

// The end points of a one-dimensional graphic: its tail, then its head.
std::vector<draw::Point> endPointsOf(const Graphic& g) {
    // A line returns all its points, bends included, so callers take the first and last and do not
    // assume there are two.
    if (const auto* line = dynamic_cast<const LineGraphic*>(&g)) return line->points();
    if (const auto* connected = dynamic_cast<const ConnectedGraphic*>(&g))
        return {connected->tailPoint(), connected->headPoint()};
    return {};
}

// The format must hold exactly one floating-point placeholder. With %f it gives six decimals.
std::string formula(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A vertical or horizontal line has a zero width or height; its share is then 0 and not a division
// by zero.
double ratio(double v, double of) { return of == 0 ? 0.0 : v / of; }

// The only label of a line, or none.
const Graphic* onlyLabelOf(const Graphic& line) {
    std::vector<Graphic*> labels;
    line.addLabelGraphics(labels);
    // With two or more labels the result is null, and the labels are written as shapes of their
    // own.
    return labels.size() == 1 ? labels[0] : nullptr;
}

}  // namespace

// Writes one Shape element; the order of its sections follows the calls below, and a group's
// members are nested in it. Identity is the model graphic to record the id under, which differs
// from g for a copy and is null for split-off text. Layer is passed in for the same reason.
void ZDVisioXMLExportFilter::writeShape(const Graphic& g, const ZDModel& model, const Graphic* parentGroup,
                                        ZFXMLDocument& xml, const Graphic* identity, const ZDLayer* layer) {
    // A line's only label becomes the line's text.
    if (g.isSolidGraphic() && g.isLineLabel())
        if (const Graphic* owner = g.labelConnectionLine(); owner && onlyLabelOf(*owner) == &g) return;

    // Taken after the early return, so a label folded into its line uses up no number. A group
    // gets its number before its members.
    const std::string id = std::to_string(++shapeIndex_);
    if (identity) shapeIDs_[identity] = id;
    const auto* line = dynamic_cast<const LineGraphic*>(&g);
    const auto* connected = dynamic_cast<const ConnectedGraphic*>(&g);
    const auto* shaped = dynamic_cast<const ShapedGraphic*>(&g);
    const bool magnetic = g.isMagneticGraphic();
    const bool solid = g.isSolidGraphic();
    const bool group = g.isGroup();
    const bool oneD = line || connected;
    // A graphic both shaped and one-dimensional. Its position cells carry formulas on the end
    // points, so that it follows them when they move.
    const bool connector = shaped && oneD;
    // The parent's frame: its bounds, y up, in inches.
    const draw::Rect parent = parentGroup ? parentGroup->geometricBounds() : canvasRect_;
    // Canvas points into the parent's frame: a group's rotation and flips
    // are undone first, so members sit in the group as it is unrotated.
    const draw::AffineTransform intoParent = parentGroup ? parentGroup->inverseTransform() : draw::AffineTransform();
    // local carries a canvas point into the parent, px and py measure it from the parent's bottom
    // left. On a canvas from (0, 0) and 792 high, the point (100, 50) gives y = 742 / 72, about
    // 10.31 inches.
    auto local = [&](draw::Point p) { return intoParent.transformPoint(p); };
    auto px = [&](draw::Point p) { return inches(local(p).x - parent.origin.x); };
    auto py = [&](draw::Point p) { return inches(parent.size.height - (local(p).y - parent.origin.y)); };
    const draw::Rect b = g.geometricBounds();
    const double w = b.size.width, h = b.size.height;

    // Name: the graphic's kind, with its style's when both fit.
    const std::string id1 = "." + id;
    std::string name = escapedString(shortHumanReadableDescription(g));
    const StyleElement* style = oneD ? static_cast<const StyleElement*>(g.strokeStyle().get())
                                     : static_cast<const StyleElement*>(g.fillStyle().get());
    if (style) {
        const std::string styleName = escapedString(shortHumanReadableDescription(*style, 0xffffff));
        if (!styleName.empty() && name.size() + 1 + styleName.size() + id1.size() < 32) name += " " + styleName;
    }
    if (name.size() + id1.size() >= 32) name = fnd::localizedString("Graphic");
    // Pictures are looked for on solid magnetic graphics that are neither groups nor lines. The
    // result decides the shape's type here and the Foreign sections further down.
    const std::optional<Picture> picture = group || oneD || !solid || !magnetic ? std::nullopt : pictureOf(g);
    xml.pushElement("Shape", {{"ID", id}, {"Type", group ? "Group" : picture ? "Foreign" : "Shape"}});
    xml.setRawAttribute("Name", name + id1);

    xml.pushElement("XForm");
    const double parentRotation = parentGroup ? parentGroup->rotation() : 0;
    // Single precision, as Visio keeps it (and 0 rather than -0).
    const std::string angle = num(static_cast<float>(-(g.rotation() - parentRotation) * 2 * Pi / 360) + 0.0f);
    if (connector) xml.appendElement("Angle", angle, {{"F", "ATAN2(EndY-BeginY,EndX-BeginX)"}});
    else xml.appendElement("Angle", angle);
    if (magnetic && g.flippedHorizontally()) xml.appendElementInteger("FlipX", 1);
    if (magnetic && g.flippedVertically()) xml.appendElementInteger("FlipY", 1);
    // Adds the formula for connectors alone; other shapes get the bare value.
    auto cell = [&](const char* element, const std::string& value, const char* f) {
        if (connector) xml.appendElement(element, value, {{"F", f}});
        else xml.appendElement(element, value);
    };
    // The pin is the centre within the parent, and LocPinX and LocPinY put it at half the size
    // within the shape, so the angle turns the shape about its centre.
    cell("PinX", px(g.center()), "(BeginX+EndX)/2");
    cell("PinY", py(g.center()), "(BeginY+EndY)/2");
    cell("Width", inches(w), "SQRT((EndX-BeginX)^2+(EndY-BeginY)^2)");
    xml.appendElement("Height", inches(h));
    cell("LocPinX", inches(w / 2), "Width*0.5");
    cell("LocPinY", inches(h / 2), "Height*0.5");
    xml.popElement();
    const std::vector<draw::Point> ends = endPointsOf(g);
    if (oneD && !ends.empty()) {
        // The first point is the tail and the last the head, so Begin is the tail; writeConnects
        // relies on the same order.
        xml.pushElement("XForm1D");
        xml.appendElement("BeginX", px(ends.front()));
        xml.appendElement("BeginY", py(ends.front()));
        xml.appendElement("EndX", px(ends.back()));
        xml.appendElement("EndY", py(ends.back()));
        xml.popElement();
    }
    // Shaped graphics skip this section even when they also connect others.
    if (!shaped) writeLayout(g, xml);
    writeTextTransform(g, xml);
    if (g.isLocked()) {
        static const std::pair<const char*, int> locks[] = {
            {"LockWidth", 1}, {"LockHeight", 1}, {"LockMoveX", 1}, {"LockMoveY", 1}, {"LockAspect", 0}, {"LockDelete", 1},
            {"LockBegin", 1}, {"LockEnd", 1}, {"LockRotate", 1}, {"LockCrop", 0}, {"LockVtxEdit", 0}, {"LockTextEdit", 0},
            {"LockFormat", 0}, {"LockGroup", 0}, {"LockCalcWH", 0}, {"LockSelect", 0}};
        xml.pushElement("Protection");
        for (const auto& [lockCell, value] : locks) xml.appendElementInteger(lockCell, value);
        xml.popElement();
    }
    if (g.userData().isDictionary()) {
        long i = 0;
        // Each entry of the user data becomes one row, numbered in the dictionary's order.
        for (const auto& [key, value] : g.userData().dictionaryValue()) {
            xml.pushElement("Prop", {{"ID", std::to_string(i)}, {"NameU", "Row_" + std::to_string(i)}});
            xml.appendElementInteger("Type", 0);
            // Integers are tested before other numbers so that they keep all digits and do not go
            // through the 15-digit format. Values of other types are written as their description.
            const std::string text = value.isString()    ? value.stringValue()
                                     : value.isInteger() ? std::to_string(value.integerValue())
                                     : value.isNumber()  ? num(value.realValue())
                                                         : value.debugDescription();
            xml.appendElement("Value", text, {{"Unit", "STR"}});
            xml.appendElement("Label", key);
            xml.popElement();
            ++i;
        }
    }
    xml.pushElement("Misc");
    if (connector) {
        xml.appendElementInteger("GlueType", 2);
        xml.appendElementInteger("ObjType", 4);
    } else {
        xml.appendElementInteger("ObjType", oneD ? 2 : 1);
    }
    if (const std::string notes = g.notesString(); !notes.empty()) xml.appendElement("Comment", notes);
    xml.popElement();

    // Groups and other graphics that are neither lines nor solids get no Line and Fill sections;
    // their look comes from their members.
    if (oneD || solid) {
        const auto stroke = g.strokeStyle();
        xml.pushElement("Line");
        // A stroke that is missing or does not draw gives pattern 0, while the weight below still
        // falls back to 1 point.
        xml.appendElementInteger("LinePattern", stroke && stroke->draws() ? linePatternNumber(stroke->linePattern()) : 0);
        xml.appendElementDouble("LineWeight", (stroke ? stroke->lineWidth() : 1) / 72);
        xml.appendElement("LineColor", stringForColor(stroke ? std::optional<draw::Color>(stroke->color()) : std::nullopt));
        xml.appendElementDouble("LineColorTrans", stroke ? 1 - stroke->color().alpha() : 0);
        if (stroke && (shaped || oneD)) xml.appendElementDouble("Rounding", stroke->cornerRadius() / 72);
        const bool squareEnds = stroke && (stroke->lineCap() == draw::LineCapStyle::Square ||
                                           stroke->lineJoin() == draw::LineJoinStyle::Round);
        xml.appendElementInteger("LineCap", squareEnds ? 0 : 1);
        // Arrows go to plain lines. The tail is written as Begin and the head as End, matching the
        // order of the end points.
        if (line && !solid && stroke) {
            writeArrow(stroke->lineWidth(), stroke->tailScale(), "Begin", stroke->tailArrow().get(), xml);
            writeArrow(stroke->lineWidth(), stroke->headScale(), "End", stroke->headArrow().get(), xml);
        }
        xml.popElement();
        xml.pushElement("Fill");
        writeColorCells(g.fillStyle().get(), "Fill", xml);
        const auto shadow = g.shadowStyle();
        writeColorCells(shadow.get(), "Shdw", xml);
        xml.appendElementInteger("ShapeShdwType", 1);
        // The shadow of this shape in inches. The model's vector points down, hence the division
        // by -72 for y.
        xml.appendElementDouble("ShapeShdwOffsetX", shadow ? shadow->shadowVector().x / 72 : 0);
        xml.appendElementDouble("ShapeShdwOffsetY", shadow ? shadow->shadowVector().y / -72 : 0);
        xml.popElement();
    }
    writeGeometry(g, xml);
    if (picture) {
        // Natural size (times the fill's scale) at the fill's offset; any
        // other sizing over the whole shape.
        const auto fill = g.imageFill();
        draw::Size size = b.size;
        draw::Point offset;
        if (fill && fill->imageSizing() == 1 && fill->imageReference()) {
            // Where the fill places the image in the shape's own frame (its
            // offset in points or as a fraction, its x and y scales), with
            // Visio's offset measured from the bottom left, y up.
            const draw::Rect placed = fill->imageRectInBounds({0, 0, w, h});
            size = placed.size;
            // A shape 100 points high with the image placed from y = 10 to y = 60 gives an offset
            // of 100 - 60 = 40 points from the bottom.
            offset = {placed.x(), h - placed.maxY()};
        }
        xml.pushElement("Foreign");
        // The value and the formula state the same offset, the formula as a share of the size so
        // that it scales with the shape.
        xml.appendElement("ImgOffsetX", inches(offset.x), {{"F", formula("Width*%f", ratio(offset.x, w))}});
        xml.appendElement("ImgOffsetY", inches(offset.y), {{"F", formula("Height*%f", ratio(offset.y, h))}});
        xml.appendElementDouble("ImgWidth", size.width / 72);
        xml.appendElementDouble("ImgHeight", size.height / 72);
        xml.popElement();
        ZFXMLDocument::Attributes kind{{"ForeignType", picture->foreignType}};
        // Tells the reader that the Bitmap data is PNG; metafiles and stored bitmaps go without
        // it.
        if (picture->png) kind.emplace_back("CompressionType", "PNG");
        xml.appendElement("ForeignData", base64(picture->data), kind);
        // Written only for a picture that is not fully opaque; transparency is one less the
        // opacity, so 0.75 gives 0.25.
        if (picture->opacity != 1) {
            xml.pushElement("Image");
            xml.appendElementDouble("Transparency", 1 - picture->opacity);
            xml.popElement();
        }
    }

    if (layer) {
        const auto& layers = model.combinedLayers();
        // The position must match the Layer rows of writePage. A layer that is not among the
        // combined ones adds nothing.
        for (std::size_t j = 0; j < layers.size(); ++j)
            if (layers[j].get() == layer) {
                xml.pushElement("LayerMem");
                xml.appendElement("LayerMember", std::to_string(j));
                xml.popElement();
            }
    }
    if (group) {
        // The members are written with this group as parent, so their positions are taken inside
        // its unrotated frame.
        writeShapes(static_cast<const Group&>(g).graphics(), model, &g, xml);
    } else if (const auto* magnets = dynamic_cast<const ZDMagneticGraphic*>(&g)) {
        // Connection points: the magnets in the shape's own frame (unflipped,
        // unrotated, y up from the bottom left), as shares of its size.
        const auto& positions = magnets->magnetPositions();
        for (std::size_t i = 0; i < positions.size(); ++i) {
            // Magnet positions run from the centre with y down; shifted by one half they become
            // shares from the bottom left. The magnet (0.5, 0) on a shape 144 points wide gives fx
            // = 1 and fy = 0.5, that is X = 2 inches.
            const double fx = positions[i].x + 0.5, fy = 0.5 - positions[i].y;
            // The rows are numbered from 0 in magnet order, and writeConnects names them by that
            // number.
            xml.pushElement("Connection", {{"ID", std::to_string(i)}});
            xml.appendElement("X", inches(fx * w), {{"F", formula("Width*%f", w == 0 ? 0.0 : fx)}});
            xml.appendElement("Y", inches(fy * h), {{"F", formula("Height*%f", h == 0 ? 0.0 : fy)}});
            xml.appendElementInteger("Type", 0);
            xml.popElement();
        }
    }

    // Keeps a bare pointer to the model's graphic, not to a copy, so it stays valid until
    // writeConnects reads it at the end of the page.
    if (oneD && identity) lines_.push_back(identity);
    // The text: a solid graphic's own, or a line's only label's.
    const Graphic* label = line && !solid ? onlyLabelOf(g) : nullptr;
    // Null for groups and for lines with no label or with several; no text is written for them
    // here.
    const Graphic* bearer = solid ? &g : label;
    if (bearer) {
        if (const TextArea* area = bearer->textArea(); area && !area->contents().string().empty()) {
            const auto* textSolid = dynamic_cast<const SolidGraphic*>(bearer);
            xml.pushElement("TextBlock");
            // Paddings come from the text's bearer, so a folded label brings its own margins
            // along.
            const double side = textSolid ? textSolid->paddingAroundTextInModelPoints() : 0;
            const double vertical = textSolid ? textSolid->verticalPadding() : 0;
            xml.appendElementFloat("LeftMargin", static_cast<float>(side / 72));
            xml.appendElementFloat("RightMargin", static_cast<float>(side / 72));
            xml.appendElementFloat("TopMargin", static_cast<float>(vertical / 72));
            xml.appendElementFloat("BottomMargin", static_cast<float>(vertical / 72));
            if (solid && textSolid && textSolid->textPositionStyle())
                xml.appendElementInteger("VerticalAlign", std::clamp(textSolid->textPositionStyle()->textPlacement(), 0, 2));
            // A label's fill has no shape of its own once it is folded into the line, so it is
            // kept as the text's background.
            if (label)
                if (const auto labelFill = label->fillStyle(); labelFill && labelFill->draws()) {
                    xml.appendElement("TextBkgnd", hexColorString(labelFill->color()));
                    xml.appendElementFloat("TextBkgndTrans", static_cast<float>(1 - labelFill->color().alpha()));
                }
            // 28 points, the same step writeText uses to recognise default tab stops. Changing one
            // without the other would move tabs.
            xml.appendElementFloat("DefaultTabStop", static_cast<float>(28.0 / 72));
            xml.popElement();
            writeText(area->contentsWithTagsResolved(), xml);
        }
    }
    xml.popElement();
}

// The line's jumps and routing (for graphics without an outline of their own).
void ZDVisioXMLExportFilter::writeLayout(const Graphic& g, ZFXMLDocument& xml) {
    const auto stroke = g.strokeStyle();
    const int hop = stroke ? stroke->hopType() : 0;
    const auto* line = dynamic_cast<const LineGraphic*>(&g);
    // A line knows its type; other graphics take it from the stroke, and without a stroke it is 0.
    const int lineType = line ? line->lineType() : stroke ? stroke->lineType() : 0;
    int jumpStyle = 0;
    // Two number ranges of hop types share the jump styles: 1 and 103 both give 1, 2 and 104 both
    // give 3. Unlisted types, 0 and 100 among them, keep 0.
    switch (hop) {
        case 1: case 103: jumpStyle = 1; break;
        case 101: case 102: jumpStyle = 2; break;
        case 2: case 104: jumpStyle = 3; break;
        case 3: case 105: jumpStyle = 4; break;
        case 4: case 106: jumpStyle = 5; break;
        default: break;
    }
    int routeStyle = 0, routeExt = 0;
    switch (lineType) {
        case 0: routeStyle = 2, routeExt = 1; break;
        case 1: {
            // Curved: straight routing when it runs whole-shape to whole-shape in one span.
            const std::shared_ptr<Connection>* end = nullptr;
            // The head decides when it is connected, else the tail. Without either, end stays null
            // and the test below is false before it is dereferenced.
            if (line) end = line->head() ? &line->head() : line->tail() ? &line->tail() : nullptr;
            const bool whole = end && (*end)->targetGraphic() && (*end)->targetInfo() == 0;
            // Two points mean one span. A curved line with more points, or attached to a magnet,
            // gets route style 0.
            routeStyle = line && whole && line->points().size() == 2 ? 2 : 0;
            routeExt = 2;
            break;
        }
        case 2: routeStyle = 1, routeExt = 1; break;
        case 3: routeStyle = 0, routeExt = 2; break;
        default: break;
    }
    xml.pushElement("Layout");
    // Hop types 0 and 100 give code 4; any other type gives 2, including those without a jump
    // style above.
    xml.appendElementInteger("ConLineJumpCode", hop == 0 || hop == 100 ? 4 : 2);
    xml.appendElementInteger("ConLineJumpStyle", jumpStyle);
    xml.appendElementInteger("ShapePermeableX", 1);
    xml.appendElementInteger("ShapePermeableY", 1);
    xml.appendElementInteger("ShapeRouteStyle", routeStyle);
    xml.appendElementInteger("ConFixedCode", 2);
    xml.appendElementInteger("ConLineRouteExt", routeExt);
    xml.popElement();
}

// The outline as Geom sections in the shape's own frame (unrotated,
// unflipped, y up from its bottom left): a shaped graphic's stroke outline
// and fill area (one set when they are the same), a line's path.
void ZDVisioXMLExportFilter::writeGeometry(const Graphic& g, ZFXMLDocument& xml) {
    // Other kinds of graphics, groups among them, have no outline of their own and return at once.
    const auto* shaped = dynamic_cast<const ShapedGraphic*>(&g);
    const auto* line = dynamic_cast<const LineGraphic*>(&g);
    if (!shaped && !line) return;
    const draw::Rect b = g.geometricBounds();
    // Magnetic graphics have rotation and flips undone, because the angle and flip cells of the
    // shape apply them again. Other graphics keep their points as they are.
    const draw::AffineTransform back = g.isMagneticGraphic() ? g.inverseTransform() : draw::AffineTransform();
    auto toLocal = [&](draw::Point p) {
        const draw::Point q = back.transformPoint(p);
        // Measured from the bottom left of the bounds: with the top at y = 100 and a height of 50,
        // a point at 120 lands at 150 - 120 = 30.
        return draw::Point{q.x - b.origin.x, b.origin.y + b.size.height - q.y};
    };
    // Rounding is written as its own cell: the outline is taken without it.
    std::shared_ptr<Graphic> square = g.copy();
    if (!square) return;
    // Changes the copy and not the model; leaving the radius in would round the corners twice, in
    // the path and through the Rounding cell.
    if (const auto stroke = g.strokeStyle(); stroke && stroke->cornerRadius() != 0)
        square->setStrokeStyle(stroke->styleWithCornerRadius(0), nullptr);
    int section = 0;
    if (shaped) {
        const draw::BezierPath strokePath = square->pathOfType(2, 0, nullptr, 1, 0, false);
        const draw::BezierPath fillPath = square->pathOfType(1, 0, nullptr, 1, 0, false);
        // Compared element by element. Equal outlines go out once, with line and fill; different
        // ones go out separately, the first unfilled and the second without a line.
        if (strokePath.elements() == fillPath.elements()) {
            writeGeometryForPath(strokePath, toLocal, section, true, true, b.size, xml);
        } else {
            writeGeometryForPath(strokePath, toLocal, section, true, false, b.size, xml);
            writeGeometryForPath(fillPath, toLocal, section, false, true, b.size, xml);
        }
    } else {
        // A line's path is stroked and marked as not filled, even when it bends round an area.
        writeGeometryForPath(square->pathOfType(1, 0, nullptr, 1, 0, false), toLocal, section, true, false, b.size, xml);
    }
}

// Turns one path into Geom sections, one for each closed part. Section comes in by reference, so a
// fill path written after a stroke path continues its numbering. Coordinates carry a formula
// relative to size.
void ZDVisioXMLExportFilter::writeGeometryForPath(const draw::BezierPath& path,
                                                  const std::function<draw::Point(draw::Point)>& toLocal,
                                                  int& section, bool stroke, bool fill, draw::Size size,
                                                  ZFXMLDocument& xml) {
    const auto& elements = path.elements();
    if (elements.empty()) return;
    const double w = size.width, h = size.height;
    int row = 0;
    bool open = false;
    // start is where the open part began and current the last point written; closing needs both.
    draw::Point start, current;
    auto xy = [&](draw::Point p) {
        xml.appendElement("X", inches(p.x), {{"F", formula("Width*%f", ratio(p.x, w))}});
        xml.appendElement("Y", inches(p.y), {{"F", formula("Height*%f", ratio(p.y, h))}});
    };
    auto pointRow = [&](const char* kind, draw::Point p) {
        xml.pushElement(kind, {{"IX", std::to_string(++row)}});
        xy(p);
        xml.popElement();
    };
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const draw::PathElement& e = elements[i];
        // A move at the very end draws nothing and would open a section holding a single point.
        if (e.type == draw::PathElementType::MoveTo && i + 1 == elements.size()) break;
        // Sections are opened by the first element that needs one, so nothing empty is written
        // after a closed part.
        if (!open) {
            xml.pushElement("Geom", {{"IX", std::to_string(section++)}});
            xml.appendElementInteger("NoFill", fill ? 0 : 1);
            xml.appendElementInteger("NoLine", stroke ? 0 : 1);
            open = true;
        }
        if (e.type == draw::PathElementType::MoveTo) {
            start = current = toLocal(e.points[0]);
            pointRow("MoveTo", current);
        } else if (e.type == draw::PathElementType::LineTo) {
            current = toLocal(e.points[0]);
            pointRow("LineTo", current);
        } else if (e.type == draw::PathElementType::CurveTo) {
            // A cubic Bezier as a NURBS of degree 3 with knots 0, 0, 1, 1.
            const draw::Point c1 = toLocal(e.points[0]), c2 = toLocal(e.points[1]), end = toLocal(e.points[2]);
            char nurbs[256];
            // Both control points are given as shares of the size: one at x = 36 in a shape 144
            // wide is written as 0.25. The end point is not in the string but in the X and Y
            // cells.
            std::snprintf(nurbs, sizeof nurbs, "NURBS(1, 3, 0, 0, %f,%f,0,1, %f,%f,0,1)", ratio(c1.x, w),
                          ratio(c1.y, h), ratio(c2.x, w), ratio(c2.y, h));
            xml.pushElement("NURBSTo", {{"IX", std::to_string(++row)}});
            xy(end);
            xml.appendElementDouble("A", 0);
            xml.appendElementDouble("B", 1);
            xml.appendElementDouble("C", 0);
            xml.appendElementDouble("D", 1);
            xml.appendElement("E", nurbs, {{"Unit", "NURBS"}, {"F", nurbs}});
            xml.popElement();
            current = end;
        } else {
            // Adds the closing side when the last point is not already at the start: a move, three
            // lines and a close get a fourth line. The tolerance keeps rounding noise from
            // producing a side of no length.
            if (std::fabs(current.x - start.x) > 1e-9 || std::fabs(current.y - start.y) > 1e-9) pointRow("LineTo", start);
            current = start;
            xml.popElement();
            open = false;
        }
    }
    // A path that ends without a close, as an open line does, still has its section open here.
    if (open) xml.popElement();
}

// Where the text block sits in the shape: a shaped graphic's box
// (the text's offset from the centre and its rotation), or the
// one label of a line.
void ZDVisioXMLExportFilter::writeTextTransform(const Graphic& g, ZFXMLDocument& xml) {
    // A cell's value is what its formula works out to for the shape's size:
    // readers that take the values and readers that evaluate the formulas
    // then put the text block in the same place.
    auto cellWithFormula = [&](const char* name, double points, const char* format, double factor) {
        char formula[64];
        std::snprintf(formula, sizeof formula, format, factor);
        // Factor goes into both parts: width 144 with 0.25 writes the value 0.5 and the formula
        // Width*0.250000.
        xml.appendElement(name, inches(points * factor), {{"F", formula}});
    };
    // Only written with cells: libvisio reads past an empty one to the end of the file.
    const draw::Rect G = g.geometricBounds();
    if (const auto* shaped = dynamic_cast<const ShapedGraphic*>(&g)) {
        xml.pushElement("TextXForm");
        const draw::Point offset = shaped->textOffsetProportionalToGraphicCenter();
        cellWithFormula("TxtPinX", G.size.width, "Width*%f", 0.5);
        // The pin stays at the shape's centre and the block's own pin moves the opposite way. An
        // offset of 0.25 to the right at width 144 gives a local pin of 0.5 inch against 1 inch,
        // which shifts the text half an inch right. For y the sign turns with the axis.
        cellWithFormula("TxtLocPinX", G.size.width, "Width*%f", 0.5 - offset.x);
        cellWithFormula("TxtPinY", G.size.height, "Height*%f", 0.5);
        cellWithFormula("TxtLocPinY", G.size.height, "Height*%f", 0.5 + offset.y);
        xml.appendElement("TxtWidth", inches(G.size.width), {{"F", "Width*1"}});
        xml.appendElement("TxtHeight", inches(G.size.height), {{"F", "Height*1"}});
        xml.appendElementDouble("TxtAngle", -shaped->textRotation() * 2 * Pi / 360);
        xml.popElement();
    } else if (dynamic_cast<const LineGraphic*>(&g)) {
        std::vector<Graphic*> labels;
        g.addLabelGraphics(labels);
        // The element is opened inside this test, so a line with no label or with several gets
        // none.
        if (labels.size() == 1 && labels[0]) {
            xml.pushElement("TextXForm");
            const draw::Rect L = labels[0]->geometricBounds();
            xml.appendElement("TxtPinX", inches(L.origin.x - G.origin.x + L.size.width / 2));
            // The label's centre measured from the line's bottom edge: height 80, label top 30
            // below the upper edge and 20 high gives 80 - 30 - 10 = 40 points.
            xml.appendElement("TxtPinY", inches(G.size.height - (L.origin.y - G.origin.y) - L.size.height / 2));
            xml.appendElement("TxtWidth", inches(L.size.width));
            xml.appendElement("TxtHeight", inches(L.size.height));
            const auto* solid = dynamic_cast<const SolidGraphic*>(labels[0]);
            xml.appendElementDouble("TxtAngle", solid ? -solid->textRotation() * 2 * Pi / 360 : 0);
            xml.popElement();
        }
    }
}

// The pattern and colour cells of a fill or shadow style: solid fills and
// shadows are pattern 1, gradients Visio's gradient patterns with the
// gradient colour as background, a style that does not draw pattern 0.
void ZDVisioXMLExportFilter::writeColorCells(const StyleElement* style, const std::string& prefix,
                                             ZFXMLDocument& xml) {
    std::optional<draw::Color> foreground, background;
    int pattern = 0;
    // A null style is allowed: both casts then give null, and the cells are written for pattern 0.
    const auto* fill = dynamic_cast<const FillStyleElement*>(style);
    const auto* shadow = dynamic_cast<const ShadowStyleElement*>(style);
    long row = 0;
    // Also fills in the colours, so it runs even for a style that does not draw, whose colour
    // cells are written all the same.
    if (fill || shadow) row = ZAPatternColors::indexOfPattern(fill ? fill->color() : shadow->color(), &foreground, &background);
    // The order of these tests matters: not drawing beats everything, and the palette's patterns
    // beat gradients and solid fills.
    if (!style || !style->draws()) {
        pattern = 0;
    } else if (row >= 1) {
        pattern = static_cast<int>(row) + 1;  // the palette's two-colour patterns
    } else if (row < 0) {
        pattern = 0;  // a pattern Visio has no number for
    } else if (fill) {
        // Solid and the model's own textures fill as solid colour.
        pattern = 1;
        if (fill->fillType() == FillStyleElement::LinearGradient) {
            background = fill->gradientColor();
            double angle = std::fmod(fill->gradientAngle(), 360.0);
            // fmod keeps the sign of the angle, so negative ones are brought into 0 to 360: -90
            // becomes 270.
            if (angle < 0) angle += 360;
            // Each pattern covers a quarter turn about its axis: 0 gives 25, 90 gives 28, 180
            // gives 27 and 270 gives 30. The first range wraps round zero, hence the or.
            pattern = angle > 315 || angle <= 45 ? 25 : angle <= 135 ? 28 : angle <= 225 ? 27 : 30;
        } else if (fill->fillType() == FillStyleElement::RadialGradient) {
            background = fill->gradientColor();
            // The centre is first in the list, and the strict comparison below lets it win ties:
            // (0.25, 0.25) is as far from it as from the corner and gives 40, while (0.4, 0.4)
            // gives 39.
            static const std::pair<draw::Point, int> centres[] = {
                {{0, 0}, 40}, {{-0.5, -0.5}, 36}, {{0.5, -0.5}, 37}, {{-0.5, 0.5}, 38}, {{0.5, 0.5}, 39}};
            const draw::Point c = fill->gradientCenter();
            double nearest = 10000;
            for (const auto& [point, code] : centres) {
                const double d = std::hypot(point.x - c.x, point.y - c.y);
                if (d < nearest) {
                    nearest = d;
                    pattern = code;
                }
            }
        }
    } else {
        pattern = 1;
    }
    // The prefix, Fill or Shdw, completes the cell names, so one method serves both kinds of
    // style.
    xml.appendElementInteger(prefix + "Pattern", pattern);
    xml.appendElement(prefix + "Foregnd", stringForColor(foreground));
    xml.appendElementDouble(prefix + "ForegndTrans", foreground ? 1 - foreground->alpha() : 0);
    // Background cells appear only for patterns and gradients, which have a second colour.
    if (background) {
        xml.appendElement(prefix + "Bkgnd", stringForColor(background));
        xml.appendElementDouble(prefix + "BkgndTrans", 1 - background->alpha());
    }
}

// Passes over the runs once to collect rows and markers, then writes the rows, then the Text
// element with markers pointing back at rows by index. Two runs in one paragraph style give cp 0,
// pp 0 and the first text, then cp 1 and the second.
void ZDVisioXMLExportFilter::writeText(const draw::AttributedString& text, ZFXMLDocument& xml) {
    struct Marker {
        // The element name of the marker: cp for character, pp for paragraph and tp for tab rows.
        const char* kind;
        int index;
        std::string text;  // the run's text after its markers
    };
    std::vector<Marker> markers;
    ZFXMLDocument::Attributes none;
    // Rows first (they precede the Text element), markers in text order.
    int chars = 0, paras = 0, tabs = 0;
    std::optional<draw::ParagraphStyle> previous;
    struct TabsRow {
        int index;
        std::vector<draw::TabStop> stops;
    };
    std::vector<std::pair<int, draw::TextAttributes>> charRows;
    std::vector<std::pair<int, draw::ParagraphStyle>> paraRows;
    std::vector<TabsRow> tabRows;
    for (const auto& run : text.runs()) {
        if (run.range.length == 0) continue;
        markers.push_back({"cp", chars, {}});
        // Each nonempty run gets a row of its own, even when it looks like an earlier one;
        // paragraph rows are shared by neighbouring runs instead.
        charRows.emplace_back(chars++, run.attributes);
        const draw::ParagraphStyle& style = run.attributes.paragraphStyleOrDefault();
        // A new row is made when the style differs from that of the run before; a style that
        // returns later gets another row.
        if (!previous || !(*previous == style)) {
            markers.push_back({"pp", paras, {}});
            paraRows.emplace_back(paras++, style);
            bool defaultStops = true;
            for (std::size_t i = 0; i < style.tabStops.size(); ++i)
                if (style.tabStops[i].type != draw::TabStopType::Left ||
                    std::fabs(style.tabStops[i].location - (i + 1) * 28.0) > 1e-6)
                    defaultStops = false;
            if (!style.tabStops.empty() && !defaultStops) {
                markers.push_back({"tp", tabs, {}});
                tabRows.push_back({tabs++, style.tabStops});
            }
            previous = style;
        }
        // The text hangs on the run's last marker, so that all of its markers stand in front of
        // it. There is at least the cp marker pushed above.
        markers.back().text = text.substring(run.range).string();
    }
    for (const auto& [ix, a] : charRows) {
        const draw::Font font = a.font ? *a.font : draw::Font::withFamily("Helvetica", 12);
        xml.pushElement("Char", {{"IX", std::to_string(ix)}});
        // This call may add to fonts_, which is why the texts must be written before the font
        // lists.
        xml.appendElementInteger("Font", fontID(font));
        xml.appendElement("Color", stringForColor(a.foregroundColor));
        const bool underlined = a.underlineStyle && *a.underlineStyle != draw::UnderlineStyle::None;
        // A sum of flags: bold 1, italic 2, underline 4, so bold underlined text gives 5.
        xml.appendElementInteger("Style", (font.weight() >= 600 ? 1 : 0) + (font.isItalic() ? 2 : 0) + (underlined ? 4 : 0));
        const int superscript = a.superscript.value_or(0);
        if (superscript != 0) xml.appendElementInteger("Pos", superscript > 0 ? 1 : 2);
        // Raised and lowered text is written at 1.5 times its size: 8 points become 12, or about
        // 0.167 inch.
        xml.appendElementFloat("Size", static_cast<float>(font.pointSize() * (superscript ? 1.5 : 1) / 72));
        xml.appendElementFloat("ColorTrans", a.foregroundColor ? static_cast<float>(1 - a.foregroundColor->alpha()) : 0.f);
        xml.popElement();
    }
    for (const auto& [ix, p] : paraRows) {
        static const int horizontal[] = {0, 2, 1, 3, 0};
        xml.pushElement("Para", {{"IX", std::to_string(ix)}});
        // The first line's indent is relative to the left indent here and absolute in the model:
        // 36 against 18 points gives 18, or 0.25 inch.
        xml.appendElementFloat("IndFirst", static_cast<float>((p.firstLineHeadIndent - p.headIndent) / 72));
        xml.appendElementFloat("IndLeft", static_cast<float>(p.headIndent / 72));
        // A tail indent of -36, measured back from the right edge, becomes a right indent of 0.5
        // inch.
        xml.appendElementFloat("IndRight", static_cast<float>(p.tailIndent / -72));
        // A negative value means a multiple of the text size and not a length: a multiple of 1.5
        // gives -1.8, and 0, meaning none set, gives -1.2.
        xml.appendElementFloat("SpLine", static_cast<float>(p.lineHeightMultiple == 0 ? -1.2 : -1.2 * p.lineHeightMultiple));
        xml.appendElementFloat("SpBefore", static_cast<float>(p.paragraphSpacing / 72));
        // The table swaps positions 1 and 2, which the two sides number differently. The clamp
        // keeps an unexpected alignment inside the table.
        xml.appendElementInteger("HorzAlign", horizontal[std::clamp(static_cast<int>(p.alignment), 0, 4)]);
        xml.popElement();
    }
    for (const TabsRow& row : tabRows) {
        static const int alignment[] = {0, 2, 1, 3};
        xml.pushElement("Tabs", {{"IX", std::to_string(row.index)}});
        for (std::size_t i = 0; i < row.stops.size(); ++i) {
            xml.pushElement("Tab", {{"IX", std::to_string(i)}});
            xml.appendElementFloat("Position", static_cast<float>(row.stops[i].location / 72));
            // Tab types are translated through a table in the same manner, again with a clamp
            // against values outside it.
            xml.appendElementInteger("Alignment", alignment[std::clamp(static_cast<int>(row.stops[i].type), 0, 3)]);
            xml.popElement();
        }
        xml.popElement();
    }
    (void)none;
    xml.pushElement("Text");
    for (const Marker& m : markers) {
        // An empty marker element followed by its text; the marker holds for what comes after it.
        xml.appendElement(m.kind, {{"IX", std::to_string(m.index)}});
        xml.appendString(m.text);
    }
    xml.popElement();
}

void ZDVisioXMLExportFilter::writeArrow(double lineWidth, double arrowScale, const std::string& prefix,
                                        const LineEnd* end, ZFXMLDocument& xml) {
    // A missing end and one without a Visio number both leave the cells out, so the end has no
    // arrow.
    if (!end) return;
    const int number = arrowNumber(end->lineEndName());
    if (number < 0) return;
    xml.appendElementInteger(prefix + "Arrow", number);
    xml.appendElementInteger(prefix + "ArrowSize", arrowSizeCode(end, lineWidth, arrowScale));
}

int ZDVisioXMLExportFilter::arrowSizeCode(const LineEnd* end, double lineWidth, double arrowScale) {
    // Works on a copy, since the width and scale set below must not reach the model's own line
    // end.
    auto fresh = end->copy();
    fresh->setLineWidth(lineWidth, 0);
    fresh->setArrowScale(1);
    // The arrow's size less the line's width, in classes: scale 1, factor 1 and width 1 give 4 - 1
    // = 3, which is not above the third limit and so gives 2. Anything over 17 gives 6.
    const double d = fresh->scale() * arrowScale * 4 - lineWidth;
    static const double limits[] = {1.5, 2.25, 3, 4, 7.75, 17};
    for (int i = 0; i < 6; ++i)
        if (d <= limits[i]) return i;
    return 6;
}

void ZDVisioXMLExportFilter::writeConnects(ZFXMLDocument& xml) {
    xml.pushElement("Connects");
    // Goes through the lines recorded while the shapes were written; their targets may come before
    // or after them, which is why this waits for the end of the page.
    for (const Graphic* g : lines_) {
        std::shared_ptr<Connection> tail, head;
        if (const auto* line = dynamic_cast<const LineGraphic*>(g)) tail = line->tail(), head = line->head();
        else if (const auto* connected = dynamic_cast<const ConnectedGraphic*>(g)) tail = connected->tail(), head = connected->head();
        const std::vector<draw::Point> points = endPointsOf(*g);
        // 9 marks the begin and 12 the end of the line in FromPart; below, 9 also selects the
        // first point.
        const std::pair<const std::shared_ptr<Connection>*, int> ends[] = {{&tail, 9}, {&head, 12}};
        for (const auto& [end, part] : ends) {
            if (!*end) continue;
            const Graphic* target = (*end)->targetGraphic();
            if (!target) continue;
            auto it = shapeIDs_.find(target);
            // The target was not written on this page as a shape of its own, for example a label
            // folded into its line. The end then stays loose and the export goes on.
            if (it == shapeIDs_.end()) {
                fnd::logf("Unable to create connection to graphic %lx", static_cast<unsigned long>(target->uniqueID()));
                continue;
            }
            ZFXMLDocument::Attributes a{{"FromSheet", shapeIDs_[g]}, {"FromPart", std::to_string(part)}, {"ToSheet", it->second}};
            // 0 stands for the whole shape and 1 upwards for a magnet, counted from one.
            int n = (*end)->targetInfo();
            // An end on the whole shape goes to the magnet nearest to it
            // (the later one on equal distances), when the shape has any.
            const auto* magnetic = dynamic_cast<const ZDMagneticGraphic*>(target);
            if (n == 0 && magnetic && !points.empty()) {
                // Both the end point and the magnet locations are compared unconverted, in the
                // model's coordinates.
                const draw::Point at = part == 9 ? points.front() : points.back();
                const auto locations = magnetic->magnetLocations();
                double best = 1e7;
                for (std::size_t k = locations.size(); k-- > 0;) {
                    const double d = std::hypot(locations[k].x - at.x, locations[k].y - at.y);
                    if (d < best) {
                        best = d;
                        n = static_cast<int>(k) + 1;
                    }
                }
            }
            // Magnet 3 becomes the row Connections.Row_2.X and the part 102: rows count from 0,
            // parts from 100. Without a magnet the end is attached to the shape's pin.
            if (n >= 1) {
                a.emplace_back("ToCell", "Connections.Row_" + std::to_string(n - 1) + ".X");
                a.emplace_back("ToPart", std::to_string(n + 99));
            } else {
                a.emplace_back("ToCell", "PinX");
                a.emplace_back("ToPart", "3");
            }
            xml.appendElement("Connect", a);
        }
    }
    xml.popElement();
}
