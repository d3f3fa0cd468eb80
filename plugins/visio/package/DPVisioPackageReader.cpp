/*
 * Turns a zipped Visio package held in memory into one Visio 2003 XML text. The entry point at the
 * end opens the archive and hands it to a Transform, which follows relationships from the package
 * to its document, theme, masters and pages, parses each part into a tree and writes the trees out
 * as one string. Package sheets hold loose cells and named sections; writing gathers the cells
 * into section elements and fills in what a shape takes from its master shape and style sheets.
 * Order matters: style sheets and masters are indexed before the pages that look them up, and the
 * body is written before the font table it fills. Indexes point into the parsed trees, which the
 * Transform keeps alive until it is done. A part that is missing, damaged or over a limit ends the
 * conversion with an error, except for the theme, which may fail.
 */
#include "DPVisioPackageReader.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "ZorvFoundation/ZFXMLParser.h"
#include "foundation/PropertyListSupport.h"

namespace vsdx {
namespace {

// The errors made here share code 1, so the text alone tells one from another.
fnd::Error packageError(const std::string& text) { return fnd::Error(PackageErrorDomain, 1, text); }

// ---- part names ------------------------------------------------------------------------------

std::string folderOf(const std::string& part) {
    // The slash stays on, so a name can be appended directly: visio/pages/page1.xml gives
    // visio/pages/, and a part at the archive's root gives an empty folder.
    const std::size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// A relationship's target, relative to the source part's folder, as an archive member name.
std::string resolvePart(const std::string& folder, const std::string& target) {
    // A target with a leading slash counts from the archive's root and ignores the folder; the
    // slash itself goes, as member names have none.
    const std::string joined = !target.empty() && target[0] == '/' ? target.substr(1) : folder + target;
    std::vector<std::string> parts;
    std::size_t start = 0;
    // From the folder visio/pages/, the target ../media/image1.png runs through the pieces visio,
    // pages, .., media and image1.png and ends as visio/media/image1.png. Empty pieces and single
    // dots are dropped, so doubled slashes do no harm.
    while (start <= joined.size()) {
        std::size_t end = joined.find('/', start);
        if (end == std::string::npos) end = joined.size();
        const std::string piece = joined.substr(start, end - start);
        if (piece == "..") {
            // A step up from the root is ignored, so a name cannot climb out of the archive.
            if (!parts.empty()) parts.pop_back();
        } else if (!piece.empty() && piece != ".") {
            parts.push_back(piece);
        }
        start = end + 1;
    }
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

// The part visio/document.xml has its relationships in visio/_rels/document.xml.rels. An empty
// part name gives _rels/.rels, the relationships of the package itself, which is how run() starts.
std::string relationshipsPartFor(const std::string& part) {
    const std::string folder = folderOf(part);
    return folder + "_rels/" + part.substr(folder.size()) + ".rels";
}

// The length is tested first, because the subtraction would wrap for a string shorter than the
// suffix. Relationship types are compared by their ends only, so the front of the type's URI may
// differ.
bool endsWith(const std::string& s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Element and cell names are written as element names: only plain ones pass.
bool isPlainName(std::string_view name) {
    // The casts matter here and below: the character tests are undefined for negative values,
    // which bytes above 127 can be where char is signed.
    if (name.empty() || name.size() > 64 || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        return false;
    // Colons, dots, hyphens and non-ASCII bytes fail, so a name that passes can be written into a
    // tag without escaping.
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// ---- writing ---------------------------------------------------------------------------------

void escapeInto(std::string& out, std::string_view text, bool attribute) {
    // Quotes and line breaks are escaped in attributes only: a quote would end the value, and an
    // XML reader turns a bare line break in an attribute into a space. In text both stay as they
    // are.
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"':
                if (attribute) out += "&quot;";
                else out += c;
                break;
            case '\n':
                if (attribute) out += "&#10;";
                else out += c;
                break;
            default: out += c;
        }
    }
}

// Seventeen significant digits bring a double back exactly when it is read again, at the price of
// 0.1 being written as 0.10000000000000001. Infinities and NaN become 0, and 40 bytes hold the
// longest result.
std::string num(double v) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", std::isfinite(v) ? v : 0.0);
    return buffer;
}

// Null, text that does not start with a number, and infinite or NaN values all give 0. What
// follows the number is ignored, so 2.5in reads as 2.5.
double numberOf(const std::string* text) {
    if (!text) return 0;
    char* end = nullptr;
    const double v = std::strtod(text->c_str(), &end);
    return end == text->c_str() || !std::isfinite(v) ? 0 : v;
}

// The tag name is written unchecked: a name that comes from a part must pass isPlainName first, as
// copyElement and writeGeometry see to. Attributes are checked here, and those that fail are left
// out without an error.
void openTag(std::string& out, std::string_view name, const ZFXMLAttributes& attributes) {
    out += '<';
    out += name;
    for (const auto& [k, v] : attributes) {
        if (!isPlainName(k) || k == "space") continue;
        out += ' ';
        out += k;
        out += "=\"";
        escapeInto(out, v, true);
        out += '"';
    }
    out += '>';
}

void closeTag(std::string& out, std::string_view name) {
    out += "</";
    out += name;
    out += '>';
}

// A copy of the element as it is (text runs, connections, colours); iterative.
void copyElement(std::string& out, const ZFXMLElement& root) {
    // A root that is not plainly named writes nothing at all, and further down a child of that
    // kind is left out with everything below it.
    if (!isPlainName(root.name())) return;
    struct Frame {
        const ZFXMLElement* element;
        std::size_t next;
    };
    // Each frame holds an open element and the index of its next child. Nesting uses this vector
    // rather than the call stack, so a deeply nested text cannot exhaust the latter.
    std::vector<Frame> stack{{&root, 0}};
    openTag(out, root.name(), root.attributes());
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next == f.element->children().size()) {
            closeTag(out, f.element->name());
            stack.pop_back();
            continue;
        }
        // The index moves on before the child is pushed, since growing the vector may move the
        // frames and leave f dangling. Nothing may use f after the push.
        const ZFXMLNode& node = f.element->children()[f.next++];
        if (!node.isElement()) {
            escapeInto(out, node.text, false);
        } else if (isPlainName(node.element->name())) {
            openTag(out, node.element->name(), node.element->attributes());
            stack.push_back({node.element.get(), 0});
        }
    }
}

// ---- cells to sections -----------------------------------------------------------------------

// The Visio 2003 XML section each single cell of a sheet belongs to.
const std::unordered_map<std::string, std::string>& sectionOfCell() {
    // Built once, on the first call. A cell whose name is not listed here is dropped by
    // writeSheet, so supporting another single cell starts with an entry in this table. Were a
    // name listed twice, emplace would keep the first section.
    static const std::unordered_map<std::string, std::string> table = [] {
        std::unordered_map<std::string, std::string> t;
        auto add = [&t](const char* section, std::initializer_list<const char*> cells) {
            for (const char* c : cells) t.emplace(c, section);
        };
        add("XForm", {"PinX", "PinY", "Width", "Height", "LocPinX", "LocPinY", "Angle", "FlipX", "FlipY", "ResizeMode"});
        add("XForm1D", {"BeginX", "BeginY", "EndX", "EndY"});
        // The names Line, Fill and TextBlock are also spelled out in writeSheet, which completes
        // those sections from style sheets; both places must agree.
        add("Line", {"LineWeight", "LineColor", "LinePattern", "Rounding", "EndArrowSize", "BeginArrow", "EndArrow",
                     "LineCap", "BeginArrowSize", "LineColorTrans", "CompoundType"});
        add("Fill", {"FillForegnd", "FillBkgnd", "FillPattern", "ShdwForegnd", "ShdwBkgnd", "ShdwPattern",
                     "FillForegndTrans", "FillBkgndTrans", "ShdwForegndTrans", "ShdwBkgndTrans", "ShapeShdwType",
                     "ShapeShdwOffsetX", "ShapeShdwOffsetY", "ShapeShdwObliqueAngle", "ShapeShdwScaleFactor"});
        add("TextBlock", {"LeftMargin", "RightMargin", "TopMargin", "BottomMargin", "VerticalAlign", "TextBkgnd",
                          "DefaultTabStop", "TextDirection", "TextBkgndTrans"});
        add("TextXForm", {"TxtPinX", "TxtPinY", "TxtWidth", "TxtHeight", "TxtLocPinX", "TxtLocPinY", "TxtAngle"});
        add("Protection", {"LockWidth", "LockHeight", "LockMoveX", "LockMoveY", "LockAspect", "LockDelete",
                           "LockBegin", "LockEnd", "LockRotate", "LockCrop", "LockVtxEdit", "LockTextEdit",
                           "LockFormat", "LockGroup", "LockCalcWH", "LockSelect", "LockCustProp"});
        add("Misc", {"NoObjHandles", "NonPrinting", "NoCtlHandles", "NoAlignBox", "UpdateAlignBox", "HideText",
                     "DynFeedback", "GlueType", "WalkPreference", "BegTrigger", "EndTrigger", "ObjType", "Comment",
                     "IsDropSource", "NoLiveDynamics", "LocalizeMerge", "Calendar", "LangID", "ShapeKeywords",
                     "DropOnPageScale"});
        add("Layout", {"ShapePermeableX", "ShapePermeableY", "ShapePermeablePlace", "ShapeFixedCode",
                       "ShapePlowCode", "ShapeRouteStyle", "ConFixedCode", "ConLineJumpCode", "ConLineJumpStyle",
                       "ConLineJumpDirX", "ConLineJumpDirY", "ShapePlaceFlip", "ConLineRouteExt", "ShapeSplit",
                       "ShapeSplittable"});
        add("PageProps", {"PageWidth", "PageHeight", "ShdwOffsetX", "ShdwOffsetY", "PageScale", "DrawingScale",
                          "DrawingSizeType", "DrawingScaleType", "InhibitSnap", "PageLockReplace",
                          "PageLockDuplicate", "UIVisibility", "ShdwType", "ShdwObliqueAngle", "ShdwScaleFactor"});
        add("PageLayout", {"ResizePage", "EnableGrid", "DynamicsOff", "CtrlAsInput", "PlaceStyle", "RouteStyle",
                           "PlaceDepth", "PlowCode", "LineJumpCode", "LineJumpStyle", "PageLineJumpDirX",
                           "PageLineJumpDirY", "LineToNodeX", "LineToNodeY", "BlockSizeX", "BlockSizeY",
                           "AvenueSizeX", "AvenueSizeY", "LineToLineX", "LineToLineY", "LineJumpFactorX",
                           "LineJumpFactorY", "LineAdjustFrom", "LineAdjustTo", "PlaceFlip", "LineRouteExt",
                           "PageShapeSplit"});
        add("PrintProps", {"PageLeftMargin", "PageRightMargin", "PageTopMargin", "PageBottomMargin", "ScaleX",
                           "ScaleY", "PagesX", "PagesY", "CenterX", "CenterY", "OnPage", "PrintGrid",
                           "PrintPageOrientation", "PaperKind", "PaperSource"});
        add("RulerGrid", {"XRulerDensity", "YRulerDensity", "XRulerOrigin", "YRulerOrigin", "XGridDensity",
                          "YGridDensity", "XGridSpacing", "YGridSpacing", "XGridOrigin", "YGridOrigin"});
        add("Image", {"Gamma", "Contrast", "Brightness", "Sharpen", "Blur", "Denoise", "Transparency"});
        add("Foreign", {"ImgOffsetX", "ImgOffsetY", "ImgWidth", "ImgHeight"});
        add("Group", {"SelectMode", "DisplayMode", "IsDropTarget", "IsSnapTarget", "IsTextEditTarget",
                      "DontMoveChildren"});
        add("Event", {"EventDblClick", "EventXFMod", "EventDrop", "TheData", "TheText"});
        add("LayerMem", {"LayerMember"});
        add("StyleProp", {"EnableLineProps", "EnableFillProps", "EnableTextProps", "HideForApply"});
        return t;
    }();
    return table;
}

// The row element each multi-row section's rows become.
const char* rowNameOfSection(const std::string& section) {
    // The left name is the package's section, the right one the row element written for it.
    // Geometry is not listed because writeGeometry handles it; for other unlisted sections the
    // null result makes the callers skip the section.
    static const std::pair<const char*, const char*> table[] = {
        {"Character", "Char"},   {"Paragraph", "Para"},   {"Tabs", "Tabs"},          {"Connection", "Connection"},
        {"Property", "Prop"},    {"User", "User"},        {"Layer", "Layer"},        {"Field", "Field"},
        {"Hyperlink", "Hyperlink"}, {"Scratch", "Scratch"}, {"Actions", "Act"},      {"Control", "Control"},
        {"ConnectionABCD", "Connection"}};
    for (const auto& [from, to] : table)
        if (section == from) return to;
    return nullptr;
}

// A cell's value; "Themed" and other values a theme resolves count as absent.
const std::string* cellValue(const ZFXMLElement& cell) {
    const std::string* v = cell.attributeNamed("V");
    if (!v || *v == "Themed") return nullptr;
    return v;
}

// Writes nothing when there is no value, so the cell is absent from the output rather than empty.
// A PinX cell with V 2, F Width*0.5 and U IN becomes a PinX element with the text 2 and the
// attributes F and Unit.
void writeCell(std::string& out, const std::string& name, const ZFXMLElement& cell, const std::string* valueOverride) {
    // The override replaces the value alone; formula and unit still come from the cell. It serves
    // font IDs and theme colours, which the cell itself does not hold as such.
    const std::string* value = valueOverride ? valueOverride : cellValue(cell);
    if (!value || !isPlainName(name)) return;
    out += '<';
    out += name;
    if (const std::string* f = cell.attributeNamed("F")) {
        out += " F=\"";
        escapeInto(out, *f, true);
        out += '"';
    }
    if (const std::string* u = cell.attributeNamed("U")) {
        out += " Unit=\"";
        escapeInto(out, *u, true);
        out += '"';
    }
    out += '>';
    escapeInto(out, *value, false);
    closeTag(out, name);
}

// ---- the package -----------------------------------------------------------------------------

struct Relationship {
    // The type is kept as the package writes it; the target is already resolved to an archive
    // member name and can go straight to readPart.
    std::string type, target;
};
using Relationships = std::map<std::string, Relationship>;

// The pointers lead into a master's parsed contents, which keep_ owns.
struct MasterIndex {
    std::map<std::string, const ZFXMLElement*> shapes;  // ID -> shape element
    const ZFXMLElement* top = nullptr;                  // the first top-level shape
};

// Converts one package, once: run() gathers state in the members and moves the output away at its
// end. The writing methods append to out_ and return a failed status to stop everything, so each
// caller must pass a failure up.
class Transform {
public:
    Transform(zip_t* z, std::size_t archiveSize, const Limits& limits)
        : z_(z), archiveSize_(archiveSize), limits_(limits) {}

    fnd::Result<std::string> run();

private:
    fnd::Result<std::string> readPart(const std::string& name);
    fnd::Result<std::shared_ptr<ZFXMLElement>> parsePart(const std::string& name);
    fnd::Result<Relationships> relationshipsOf(const std::string& part);
    // The content part a page or master names through its Rel child, parsed; read once only.
    fnd::Result<std::shared_ptr<ZFXMLElement>> contentsOf(const ZFXMLElement& entry, const std::string& listPart,
                                                          const Relationships& rels, const char* rootName);
    // Writes what stands inside a sheet's element, for style sheets, page sheets and shapes alike;
    // the caller writes the tags around it. The size is needed for geometry in fractions only, so
    // sheets without shapes pass 0.
    fnd::Status writeSheet(const ZFXMLElement& sheet, const ZFXMLElement* masterShape, double width, double height,
                           const std::string& part, const Relationships& rels);
    // The master is the one the enclosing shape follows, or null at the top of a page or master.
    fnd::Status writeShapes(const ZFXMLElement& shapes, const std::string& part, const Relationships& rels,
                            const MasterIndex* master);
    fnd::Status writeForeignData(const ZFXMLElement& data, const std::string& part, const Relationships& rels);
    void writeGeometry(const ZFXMLElement& section, double width, double height);
    void writeRows(const ZFXMLElement& section, const char* rowName);
    void readTheme(const ZFXMLElement& theme);
    // The colours a theme gives the sheet's "Themed" colour cells, from the
    // quick-style colour indices of the sheet, its master shape or its style sheets.
    std::map<std::string, std::string> themedColorsOf(const ZFXMLElement& sheet, const ZFXMLElement* masterShape) const;
    // The theme colour of a "Themed" colour cell of the sheet being written, or null.
    const std::string* themedValue(const ZFXMLElement& cell, const std::string& name) const;
    std::string fontID(const std::string& value);
    // Looks at what has already been appended, so the output can pass the limit by what was
    // written since the last check. Calls belong after each piece that can grow large.
    fnd::Status checkOutput() const {
        if (out_.size() > limits_.maxTotalSize) return packageError("the drawing is larger than an import reads");
        return {};
    }

    // Borrowed: the archive is opened and discarded by visioXMLFromPackage.
    zip_t* z_;
    std::size_t archiveSize_;
    // Held by reference, so the caller's limits must outlive this object.
    const Limits& limits_;
    // Unpacked bytes of all parts read so far, held against maxTotalSize.
    std::size_t readTotal_ = 0;
    // Parts already taken as document, theme, list or page and master contents. A failed insert
    // means a second use, which is how a package that loops back on itself is caught.
    std::set<std::string> contentParts_;
    // Owns every tree parsePart returns. masters_ and styleSheets_ hold bare pointers into these
    // trees, so none may be dropped before the output is done.
    std::vector<std::shared_ptr<ZFXMLElement>> keep_;
    std::map<std::string, MasterIndex> masters_;
    std::map<std::string, const ZFXMLElement*> styleSheets_;  // ID -> the document's style sheet
    std::map<std::string, std::string> fonts_;  // face name -> ID
    std::map<std::string, std::string> pictures_;  // media part -> Base64
    // The theme's colours: dk1, lt1, accent1-6 and the background (quick-style
    // colour indices 0 to 8), and its variation schemes' seven colours each
    // (indices 100 to 106, of the page's variation).
    std::vector<std::string> themeColors_;
    // Every scheme holds exactly seven entries, empty ones where no colour was found, so an index
    // from 0 to 6 is in range.
    std::vector<std::vector<std::string>> variationColors_;
    std::size_t variation_ = 0;
    // The theme colours of the sheet being written, by cell name.
    std::map<std::string, std::string> themed_;
    std::string out_;
};

// Unpacks a part only after its header has passed the limits, then checks that the real length is
// the claimed one. The size in the header is a claim, so both steps are needed.
fnd::Result<std::string> Transform::readPart(const std::string& name) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(z_, name.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return packageError("the part " + name + " is missing");
    const auto tooLarge = [&] { return packageError("the part " + name + " is larger than an import reads"); };
    // The part's own limit is tested first, so a huge claim stops there before it is added to the
    // running total.
    if (st.size > limits_.maxPartSize || st.size + readTotal_ > limits_.maxTotalSize) return tooLarge();
    if (st.valid & ZIP_STAT_COMP_SIZE) {
        // A member cannot take more room than the whole archive, so such a header is refused.
        if (st.comp_size > archiveSize_) return tooLarge();
        // Bounds how far a compressed member may expand: with a maxRatio of 100, 10 packed bytes
        // may claim at most 1000. Stored members are exempt, as they do not expand, and a packed
        // size of 0 counts as 1 to keep the bound above zero.
        if ((st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method != ZIP_CM_STORE &&
            st.size > std::max<std::uint64_t>(st.comp_size, 1) * limits_.maxRatio)
            return tooLarge();
    }
    zip_file_t* f = zip_fopen(z_, name.c_str(), 0);
    if (!f) return packageError("the part " + name + " cannot be read");
    const std::size_t claimed = static_cast<std::size_t>(st.size);
    std::string data;
    bool ok = true;
    // One byte past the claim tells a member longer than its header says.
    while (data.size() <= claimed) {
        const std::size_t at = data.size();
        // Reading in steps of at most 64 KiB makes the buffer grow with the bytes that arrive, not
        // with the claim. For a claim of 10 the first read asks for 11: 10 bytes arrive, then a
        // read for 1 gives 0 and the loop ends. If 11 arrive, the loop ends with one byte too
        // many.
        const std::size_t want = std::min<std::size_t>(1u << 16, claimed + 1 - at);
        data.resize(at + want);
        const zip_int64_t got = zip_fread(f, data.data() + at, want);
        if (got < 0) {
            ok = false;
            break;
        }
        // Cut back to what arrived before the end is tested, so the padding from the resize above
        // never counts as data.
        data.resize(at + static_cast<std::size_t>(got));
        if (got == 0) break;
    }
    zip_fclose(f);
    // Too long, too short and failed reads all end here, after the member has been closed.
    if (!ok || data.size() != claimed) return packageError("the part " + name + " is damaged");
    readTotal_ += data.size();
    return data;
}

fnd::Result<std::shared_ptr<ZFXMLElement>> Transform::parsePart(const std::string& name) {
    auto data = readPart(name);
    if (!data) return data.error();
    // White space between elements is layout and is dropped, but inside Text it belongs to what
    // the shape says and has to survive.
    ZFXMLWhitespaceBehavior whitespace(ZFXMLWhitespaceBehavior::Drop);
    whitespace.setBehaviorForElementName("Text", ZFXMLWhitespaceBehavior::Keep);
    auto root = ZFXMLParser::parseElementTree(*data, whitespace);
    if (!root) return packageError("the part " + name + " is not well-formed XML: " + root.error().localizedDescription);
    // Must happen before the tree is handed out, since callers store pointers to its elements
    // without holding the tree.
    keep_.push_back(root.value());
    return root.value();
}

fnd::Result<Relationships> Transform::relationshipsOf(const std::string& part) {
    Relationships rels;
    const std::string name = relationshipsPartFor(part);
    zip_stat_t st;
    // A part without relationships is normal and gives an empty map; a relationships part that
    // exists but cannot be read is an error.
    if (zip_stat(z_, name.c_str(), 0, &st) != 0) return rels;
    auto root = parsePart(name);
    if (!root) return root.error();
    // Targets are relative to the folder of the part itself, not to the _rels folder the
    // relationships are stored in.
    const std::string folder = folderOf(part);
    for (const ZFXMLElement* r : root.value()->childElementsNamed("Relationship")) {
        // External targets lie outside the archive, so a reference to one later finds no
        // relationship.
        if (r->attribute("TargetMode") == "External") continue;
        const std::string id = r->attribute("Id");
        // If an Id is repeated, the last entry wins.
        if (!id.empty()) rels[id] = {r->attribute("Type"), resolvePart(folder, r->attribute("Target"))};
    }
    return rels;
}

fnd::Result<std::shared_ptr<ZFXMLElement>> Transform::contentsOf(const ZFXMLElement& entry, const std::string& listPart,
                                                                 const Relationships& rels, const char* rootName) {
    const ZFXMLElement* rel = entry.firstChildNamed("Rel");
    // A null tree is a success, not a failure: the entry has no contents part, and run() tests the
    // pointer before it uses it.
    if (!rel) return std::shared_ptr<ZFXMLElement>();
    auto it = rels.find(rel->attribute("id"));
    if (it == rels.end()) return packageError(listPart + " names a part it has no relationship to");
    const std::string& part = it->second.target;
    // Each content part is read once: a part named twice, or a list naming
    // itself, would otherwise repeat or loop.
    if (part == listPart || !contentParts_.insert(part).second)
        return packageError("the part " + part + " is named more than once (the package refers to itself)");
    auto root = parsePart(part);
    if (!root) return root.error();
    // The root's name is the check that the relationship led to the right kind of part, such as
    // PageContents for a page.
    if (root.value()->name() != rootName) return packageError("the part " + part + " is not a " + rootName + " part");
    return root.value();
}

// Gives the ID a font is written with. Digits alone are taken as an ID already; a face name gets
// the next number the first time it is met and the same one afterwards. The first name gets
// 100000, the second 100001, and as fonts_ never shrinks, no number is given twice.
std::string Transform::fontID(const std::string& value) {
    if (!value.empty() && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return value;
    auto it = fonts_.find(value);
    if (it != fonts_.end()) return it->second;
    // Numbered apart from any numeric font a file writes itself.
    const std::string id = std::to_string(100000 + fonts_.size());
    fonts_.emplace(value, id);
    return id;
}

// Writes a section's rows one after another, with no element around them. Theme colours are looked
// up in themed_, so writeSheet must have set it for the sheet the rows belong to.
void Transform::writeRows(const ZFXMLElement& section, const char* rowName) {
    const bool tabs = std::string_view(rowName) == "Tabs";
    const bool chars = std::string_view(rowName) == "Char";
    for (const ZFXMLElement* row : section.childElementsNamed("Row")) {
        ZFXMLAttributes attributes;
        if (const std::string* ix = row->attributeNamed("IX")) attributes.emplace_back("IX", *ix);
        // A row's name in the package is its N attribute; the output carries it as NameU.
        if (const std::string* n = row->attributeNamed("N")) attributes.emplace_back("NameU", *n);
        if (const std::string* del = row->attributeNamed("Del")) attributes.emplace_back("Del", *del);
        openTag(out_, rowName, attributes);
        if (tabs) {
            // Tab stops are numbered cells (Position1, Alignment1, ...): one Tab row each.
            std::map<long, std::vector<std::pair<std::string, const ZFXMLElement*>>> stops;
            for (const ZFXMLElement* cell : row->childElementsNamed("Cell")) {
                const std::string n = cell->attribute("N");
                // The trailing digits are split off as the stop's number: Position12 is the cell
                // Position of stop 12. A name without digits counts as stop 1.
                std::size_t digits = n.size();
                while (digits > 0 && std::isdigit(static_cast<unsigned char>(n[digits - 1]))) --digits;
                const long index = digits < n.size() ? std::strtol(n.c_str() + digits, nullptr, 10) : 1;
                // Numbers too large for strtol come back as the largest or smallest long, so they
                // are turned away by this range too.
                if (index < 1 || index > 1000) continue;
                stops[index].push_back({n.substr(0, digits), cell});
            }
            for (const auto& [index, cells] : stops) {
                // The cells count from 1 and the Tab rows from 0, so Position1 and Alignment1 end
                // up together in the Tab with IX 0.
                openTag(out_, "Tab", {{"IX", std::to_string(index - 1)}});
                for (const auto& [name, cell] : cells) writeCell(out_, name, *cell, nullptr);
                closeTag(out_, "Tab");
            }
        } else {
            for (const ZFXMLElement* cell : row->childElementsNamed("Cell")) {
                const std::string n = cell->attribute("N");
                // Here the value may be a face name, while the output refers to fonts by ID.
                // Calling fontID also enters the name in fonts_, from which run() writes the
                // face-name table.
                if (chars && n == "Font") {
                    if (const std::string* v = cellValue(*cell)) {
                        const std::string id = fontID(*v);
                        writeCell(out_, n, *cell, &id);
                    }
                    continue;
                }
                writeCell(out_, n, *cell, themedValue(*cell, n));
            }
        }
        closeTag(out_, rowName);
    }
}

namespace {

// "#RRGGBB" from a DrawingML colour element's child (srgbClr val, sysClr lastClr).
std::string drawingColor(const ZFXMLElement* holder) {
    // Gives an empty string for a null holder or when no child has a usable colour; callers treat
    // that as unknown. For sysClr the lastClr attribute is read, because val names a system colour
    // instead of giving digits.
    if (!holder) return {};
    for (const ZFXMLElement* c : holder->childElements()) {
        const std::string* v = c->name() == "srgbClr" ? c->attributeNamed("val")
                               : c->name() == "sysClr" ? c->attributeNamed("lastClr")
                                                       : nullptr;
        if (v && v->size() == 6 &&
            std::all_of(v->begin(), v->end(), [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)); }))
            return "#" + *v;
    }
    return {};
}

// The first element of that name among the descendants (breadth first, bounded).
const ZFXMLElement* descendantNamed(const ZFXMLElement& root, std::string_view name) {
    std::vector<const ZFXMLElement*> level{&root};
    // Looks at up to eight levels below the root and never at the root itself. The bound keeps the
    // search short in a deeply nested theme; an element lower down counts as missing.
    for (int depth = 0; depth < 8 && !level.empty(); ++depth) {
        std::vector<const ZFXMLElement*> next;
        for (const ZFXMLElement* e : level)
            for (const ZFXMLElement* c : e->childElements()) {
                if (c->name() == name) return c;
                next.push_back(c);
            }
        level.swap(next);
    }
    return nullptr;
}

// The quick-style cell each colour cell takes its theme colour from.
const char* quickStyleCellFor(std::string_view cell) {
    // Both fill colours follow one cell. The result is compared as a string in themedColorsOf,
    // where null would not do, so a colour cell added to the table there needs a line here as
    // well.
    if (cell == "FillForegnd" || cell == "FillBkgnd") return "QuickStyleFillColor";
    if (cell == "LineColor") return "QuickStyleLineColor";
    if (cell == "ShdwForegnd") return "QuickStyleShadowColor";
    if (cell == "Color") return "QuickStyleFontColor";
    return nullptr;
}

}  // namespace

void Transform::readTheme(const ZFXMLElement& theme) {
    // Without a colour scheme themeColors_ stays empty, which themedColorsOf takes as having no
    // theme.
    const ZFXMLElement* scheme = descendantNamed(theme, "clrScheme");
    if (!scheme) return;
    themeColors_.assign(9, std::string());
    static const char* const names[] = {"dk1", "lt1", "accent1", "accent2", "accent3", "accent4", "accent5", "accent6"};
    // The order of the names fixes the indices: 0 is dk1, 1 is lt1, and 2 to 7 are accent1 to
    // accent6. A colour that is missing leaves its place empty instead of moving the others up.
    for (std::size_t i = 0; i < 8; ++i) themeColors_[i] = drawingColor(scheme->firstChildNamed(names[i]));
    const ZFXMLElement* background = descendantNamed(*scheme, "bkgnd");
    // A theme without a background element uses lt1 for index 8.
    themeColors_[8] = background ? drawingColor(background) : themeColors_[1];
    if (const ZFXMLElement* list = descendantNamed(*scheme, "variationClrSchemeLst"))
        for (const ZFXMLElement* variation : list->childElementsNamed("variationClrScheme")) {
            // Sixteen schemes suffice, as run() accepts variation indices below 16 only.
            if (variationColors_.size() >= 16) break;
            std::vector<std::string> colors;
            // A missing colour still adds an empty string, so varColor4 is at place 3 in every
            // scheme.
            for (int i = 1; i <= 7; ++i)
                colors.push_back(drawingColor(variation->firstChildNamed("varColor" + std::to_string(i))));
            variationColors_.push_back(std::move(colors));
        }
}

// Works out the colours for one sheet ahead of writing it, keyed by cell name. Each colour cell
// leads to a quick-style cell that holds an index, and the index picks from the theme's or the
// variation's colours.
std::map<std::string, std::string> Transform::themedColorsOf(const ZFXMLElement& sheet,
                                                             const ZFXMLElement* masterShape) const {
    std::map<std::string, std::string> colors;
    if (themeColors_.empty()) return colors;
    // The index: the sheet's own cell, its master shape's, else its style sheets'.
    auto indexOf = [&](const char* quickStyle, const char* styleAttribute) -> const std::string* {
        // The first cell of that name decides. When its value is Themed this gives null, as if the
        // cell were missing, and the search goes on to the next source.
        auto own = [&](const ZFXMLElement& from) -> const std::string* {
            for (const ZFXMLElement* cell : from.childElementsNamed("Cell"))
                if (cell->attribute("N") == quickStyle) return cellValue(*cell);
            return nullptr;
        };
        if (const std::string* v = own(sheet)) return v;
        if (masterShape)
            if (const std::string* v = own(*masterShape)) return v;
        const std::string* id = sheet.attributeNamed(styleAttribute);
        // The master shape's style counts only when the sheet names none itself.
        if (!id && masterShape) id = masterShape->attributeNamed(styleAttribute);
        // Style sheets can follow one another. The hop count ends a chain that runs in a circle:
        // with 3 style sheets at most 4 lookups are made.
        for (std::size_t hops = 0; id && hops <= styleSheets_.size(); ++hops) {
            auto it = styleSheets_.find(*id);
            if (it == styleSheets_.end()) break;
            if (const std::string* v = own(*it->second)) return v;
            id = it->second->attributeNamed(styleAttribute);
        }
        return nullptr;
    };
    static const std::pair<const char*, const char*> cells[] = {{"FillForegnd", "FillStyle"}, {"FillBkgnd", "FillStyle"},
                                                                {"LineColor", "LineStyle"}, {"ShdwForegnd", "FillStyle"},
                                                                {"Color", "TextStyle"}};
    for (const auto& [cell, styleAttribute] : cells) {
        const std::string* index = indexOf(quickStyleCellFor(cell), styleAttribute);
        if (!index) continue;
        const double i = numberOf(index);
        std::string color;
        // The comparison with the truncated value lets whole numbers only pass. An index of 2
        // gives accent1.
        if (i >= 0 && i <= 8 && i == static_cast<int>(i)) {
            color = themeColors_[static_cast<std::size_t>(i)];
        } else if (((i >= 100 && i <= 106) || (i >= 200 && i <= 206)) && i == static_cast<int>(i) &&
                   !variationColors_.empty()) {
            // 100 to 106 and 200 to 206 both name the variation's seven colours.
            const auto& variation = variationColors_[variation_ < variationColors_.size() ? variation_ : 0];
            // The remainder drops the hundreds: both 103 and 203 give place 3, the scheme's
            // varColor4. A variation the theme does not have falls back to the first one.
            color = variation[static_cast<std::size_t>(i) % 100];
        }
        // Unknown colours are left out of the map, so a Themed cell that needs one is not written
        // at all.
        if (!color.empty()) colors[cell] = color;
    }
    return colors;
}

// Null for a cell with a value of its own, which makes writeCell use that value. The pointer leads
// into themed_ and is good only until writeSheet fills the map for the next sheet.
const std::string* Transform::themedValue(const ZFXMLElement& cell, const std::string& name) const {
    const std::string* v = cell.attributeNamed("V");
    if (!v || *v != "Themed") return nullptr;
    auto it = themed_.find(name);
    return it == themed_.end() ? nullptr : &it->second;
}

namespace {

bool isDeleted(const ZFXMLElement& e) { return e.attribute("Del") == "1"; }

// A row's place in its section: its IX, else its name (named rows), else its position.
std::string rowKey(const ZFXMLElement& row, std::size_t position) {
    // The prefixes keep the three kinds of key apart: a row with IX 1 has the key IX1, and a row
    // named IX1 has NIX1. Keys by position match only where both sections list their rows in the
    // same order.
    if (const std::string* ix = row.attributeNamed("IX")) return "IX" + *ix;
    if (const std::string* n = row.attributeNamed("N")) return "N" + *n;
    return "#" + std::to_string(position);
}

double rowIndex(const ZFXMLElement& row) {
    const std::string* ix = row.attributeNamed("IX");
    // Rows without a usable IX get a huge number, so they sort behind the others; the stable sorts
    // keep them in the order they came in. Geometry sections are sorted by this too.
    if (!ix) return 1e300;
    char* end = nullptr;
    const double v = std::strtod(ix->c_str(), &end);
    return end != ix->c_str() && std::isfinite(v) ? v : 1e300;
}

// Cells of both, by name: the master's replaced by the instance's, the
// instance's others after them.
void appendMergedCells(ZFXMLElement& into, const ZFXMLElement* master, const ZFXMLElement& own) {
    // The own names are collected first, so that a master's cell is skipped even when the
    // instance's comes late in its list. Cells are deep copied because the source trees must stay
    // as they are for other instances.
    std::set<std::string> owned;
    for (const ZFXMLElement* c : own.childElementsNamed("Cell")) owned.insert(c->attribute("N"));
    if (master)
        for (const ZFXMLElement* c : master->childElementsNamed("Cell"))
            if (!owned.count(c->attribute("N"))) into.appendChild(c->deepCopy());
    for (const ZFXMLElement* c : own.childElementsNamed("Cell")) into.appendChild(c->deepCopy());
}

// The instance's section over its master shape's, as a whole section: rows
// merged by IX (or name) and written in IX order, the instance's cells
// replacing the master's of the same name and its row type winning, rows it
// deletes left out and rows only it has kept.
std::shared_ptr<ZFXMLElement> mergedSection(const ZFXMLElement& own, const ZFXMLElement& master) {
    // With master rows 1, 2 and 3, and an instance that changes row 2, deletes row 3 and adds row
    // 4, the result holds rows 1, 2 and 4, row 2 carrying the instance's cells over the master's.
    ZFXMLAttributes attributes;
    // The section's attributes come from the instance alone. Del is dropped here and on the rows
    // because the result is already whole.
    for (const auto& a : own.attributes())
        if (a.first != "Del") attributes.push_back(a);
    auto merged = std::make_shared<ZFXMLElement>(own.name(), attributes);
    appendMergedCells(*merged, &master, own);
    std::map<std::string, const ZFXMLElement*> ownRows;
    const auto ownList = own.childElementsNamed("Row");
    for (std::size_t i = 0; i < ownList.size(); ++i) ownRows.emplace(rowKey(*ownList[i], i), ownList[i]);
    std::vector<std::shared_ptr<ZFXMLElement>> rows;
    std::set<std::string> used;
    const auto masterList = master.childElementsNamed("Row");
    for (std::size_t i = 0; i < masterList.size(); ++i) {
        const ZFXMLElement& m = *masterList[i];
        const std::string key = rowKey(m, i);
        auto it = ownRows.find(key);
        if (it == ownRows.end()) {
            // A row the master itself marks as deleted is left out as well.
            if (!isDeleted(m)) rows.push_back(m.deepCopy());
            continue;
        }
        // Marks the row as dealt with, so the loop over the instance's own rows below does not add
        // it a second time.
        used.insert(key);
        const ZFXMLElement& o = *it->second;
        if (isDeleted(o)) continue;
        ZFXMLAttributes rowAttributes;
        // An instance's row may list just its IX and a changed cell. The master's T attribute then
        // carries over, without which writeGeometry would skip the row for having no type.
        for (const auto& a : m.attributes())
            if (a.first != "Del" && !o.attributeNamed(a.first)) rowAttributes.push_back(a);
        for (const auto& a : o.attributes())
            if (a.first != "Del") rowAttributes.push_back(a);
        auto row = std::make_shared<ZFXMLElement>("Row", rowAttributes);
        appendMergedCells(*row, &m, o);
        rows.push_back(row);
    }
    for (std::size_t i = 0; i < ownList.size(); ++i)
        if (!used.count(rowKey(*ownList[i], i)) && !isDeleted(*ownList[i])) rows.push_back(ownList[i]->deepCopy());
    // Rows only the instance has were appended last, so a new row 2 between the master's 1 and 3
    // reaches its place here; geometry is a path and depends on this order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return rowIndex(*a) < rowIndex(*b); });
    for (auto& r : rows) merged->appendChild(std::move(r));
    return merged;
}

// The master shape's section that the instance's section overrides: the same
// name, and for geometry the same IX.
const ZFXMLElement* masterSectionFor(const ZFXMLElement& own, const ZFXMLElement* masterShape) {
    // Without a master shape, or when it has no such section, the null result tells the caller to
    // write the instance's section alone.
    if (!masterShape) return nullptr;
    const std::string n = own.attribute("N");
    const std::string* ix = own.attributeNamed("IX");
    for (const ZFXMLElement* m : masterShape->childElementsNamed("Section")) {
        if (m->attribute("N") != n) continue;
        if (n != "Geometry") return m;
        const std::string* mix = m->attributeNamed("IX");
        if ((ix && mix && *ix == *mix) || (!ix && !mix)) return m;
    }
    return nullptr;
}

}  // namespace

// Writes one Geom element, scaling rows given in fractions and passing others on. Width and height
// are the shape's size in inches, as found by writeShapes.
void Transform::writeGeometry(const ZFXMLElement& section, double width, double height) {
    ZFXMLAttributes attributes;
    if (const std::string* ix = section.attributeNamed("IX")) attributes.emplace_back("IX", *ix);
    if (const std::string* del = section.attributeNamed("Del")) attributes.emplace_back("Del", *del);
    openTag(out_, "Geom", attributes);
    for (const ZFXMLElement* cell : section.childElementsNamed("Cell")) writeCell(out_, cell->attribute("N"), *cell, nullptr);
    // Rows in fractions of the shape's size become rows in inches; the last
    // point, in those fractions, places a quadratic's control points.
    double lastX = 0, lastY = 0;
    for (const ZFXMLElement* row : section.childElementsNamed("Row")) {
        const std::string type = row->attribute("T");
        if (!isPlainName(type)) continue;  // a row only overriding a master's cells: the reader cannot use it
        // Keyed by name for the lookups below, so the last of two equal cells wins and the cells
        // of passed-on rows come out in name order.
        std::map<std::string, const ZFXMLElement*> cells;
        for (const ZFXMLElement* cell : row->childElementsNamed("Cell")) cells[cell->attribute("N")] = cell;
        // A cell that is missing or has no usable number counts as 0.
        auto value = [&](const char* n) {
            auto it = cells.find(n);
            return it == cells.end() ? 0.0 : numberOf(cellValue(*it->second));
        };
        ZFXMLAttributes rowAttributes;
        if (const std::string* ix = row->attributeNamed("IX")) rowAttributes.emplace_back("IX", *ix);
        if (const std::string* del = row->attributeNamed("Del")) rowAttributes.emplace_back("Del", *del);
        // Writes computed numbers without formulas or units, since the cells' own describe the
        // unscaled values.
        auto plain = [&](const char* name, std::initializer_list<std::pair<const char*, double>> values) {
            openTag(out_, name, rowAttributes);
            for (const auto& [n, v] : values) {
                out_ += '<' + std::string(n) + '>' + num(v) + "</" + n + '>';
            }
            closeTag(out_, name);
        };
        // A cubic Bézier curve written as a NURBS of degree 3. The end point is scaled to inches,
        // while the two inner control points stay fractions inside the formula. The start is not
        // listed, being the end of the row before.
        auto cubic = [&](double x, double y, double ax, double ay, double bx, double by) {
            openTag(out_, "NURBSTo", rowAttributes);
            out_ += "<X>" + num(x * width) + "</X><Y>" + num(y * height) + "</Y><E>NURBS(1,3,0,0," + num(ax) + "," +
                    num(ay) + ",0,1," + num(bx) + "," + num(by) + ",0,1)</E>";
            closeTag(out_, "NURBSTo");
        };
        const double x = value("X"), y = value("Y");
        if (type == "RelMoveTo") {
            plain("MoveTo", {{"X", x * width}, {"Y", y * height}});
        } else if (type == "RelLineTo") {
            plain("LineTo", {{"X", x * width}, {"Y", y * height}});
        } else if (type == "RelCubBezTo") {
            cubic(x, y, value("A"), value("B"), value("C"), value("D"));
        } else if (type == "RelQuadBezTo") {
            // The quadratic's control point as the cubic's two.
            const double qx = value("A"), qy = value("B");
            // Each cubic control point lies two thirds of the way from an end to the quadratic's.
            // From 0, 0 to 1, 0 with the control point 0.5, 1 they are about 0.333, 0.667 and
            // 0.667, 0.667. This is the one place that needs lastX and lastY.
            cubic(x, y, lastX + 2 * (qx - lastX) / 3, lastY + 2 * (qy - lastY) / 3, x + 2 * (qx - x) / 3,
                  y + 2 * (qy - y) / 3);
        } else if (type == "RelEllipticalArcTo") {
            // A and B are a point and scale like one, and C passes unchanged. D is a ratio of
            // axes, so it is stretched with the shape: at width 2 and height 1 a D of 1 becomes 2.
            // A height of 0 leaves it alone, avoiding the division.
            plain("EllipticalArcTo", {{"X", x * width},
                                      {"Y", y * height},
                                      {"A", value("A") * width},
                                      {"B", value("B") * height},
                                      {"C", value("C")},
                                      {"D", height > 0 ? value("D") * width / height : value("D")}});
        } else {
            openTag(out_, type, rowAttributes);
            for (const auto& [n, cell] : cells) writeCell(out_, n, *cell, nullptr);
            closeTag(out_, type);
            // These rows are in inches, so the point is divided back into fractions: X 1 in a
            // shape 2 wide gives 0.5. With no size, or without both coordinates, the previous
            // point stands.
            if (width > 0 && height > 0 && cells.count("X") && cells.count("Y")) {
                lastX = x / width;
                lastY = y / height;
            }
            continue;
        }
        // For the scaled rows x and y are fractions already, which is why the branch above has to
        // skip these lines.
        lastX = x;
        lastY = y;
    }
    closeTag(out_, "Geom");
}

// Puts a picture into the output as Base64 text inside its element. With no Rel child, or with an
// id that has no relationship, the element is written empty; a picture part that cannot be read
// fails the conversion.
fnd::Status Transform::writeForeignData(const ZFXMLElement& data, const std::string& part, const Relationships& rels) {
    openTag(out_, "ForeignData", data.attributes());
    if (const ZFXMLElement* rel = data.firstChildNamed("Rel")) {
        auto it = rels.find(rel->attribute("id"));
        if (it != rels.end()) {
            // Reading once per part counts a shared picture once against the read total. Its text
            // is still appended at each use, so the check at the end is what bounds a picture used
            // many times.
            auto cached = pictures_.find(it->second.target);
            if (cached == pictures_.end()) {
                auto bytes = readPart(it->second.target);
                if (!bytes) return bytes.error();
                std::string text;
                fnd::plist::appendBase64(text, reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
                cached = pictures_.emplace(it->second.target, std::move(text)).first;
            }
            out_ += cached->second;
        }
    } else {
        (void)part;
    }
    closeTag(out_, "ForeignData");
    return checkOutput();
}

// Works in a fixed order: gather the single cells into sections, complete them from the style
// sheets, work out the theme colours, write the cell sections, then the row sections, geometry,
// text and pictures, and last the row sections only the master shape has.
fnd::Status Transform::writeSheet(const ZFXMLElement& sheet, const ZFXMLElement* masterShape, double width,
                                  double height, const std::string& part, const Relationships& rels) {
    // Single cells gathered into their sections; a master shape's cells the
    // shape does not set itself are its values too.
    std::vector<std::string> order;
    // The map finds a section by name, while order remembers when each was first met and decides
    // the order of writing.
    std::map<std::string, std::vector<const ZFXMLElement*>> sections;
    std::set<std::string> local;
    auto gather = [&](const ZFXMLElement& from, bool isLocal) {
        for (const ZFXMLElement* cell : from.childElementsNamed("Cell")) {
            const std::string n = cell->attribute("N");
            // The sheet is gathered before its master shape, so local is complete by then and the
            // sheet's own value wins.
            if (!isLocal && local.count(n)) continue;
            if (isLocal) local.insert(n);
            auto it = sectionOfCell().find(n);
            if (it == sectionOfCell().end()) continue;
            if (!sections.count(it->second)) order.push_back(it->second);
            sections[it->second].push_back(cell);
        }
    };
    gather(sheet, true);
    if (masterShape) gather(*masterShape, false);
    // A section the sheet sets only in part takes its other cells from the
    // style sheets it follows (Visio 2003 XML writes whole sections).
    static const std::pair<const char*, const char*> inherited[] = {
        {"Line", "LineStyle"}, {"Fill", "FillStyle"}, {"TextBlock", "TextStyle"}};
    for (const auto& [section, attribute] : inherited) {
        // A section of which neither the sheet nor its master shape sets a cell is not filled in;
        // it stays out of the output.
        if (!sections.count(section)) continue;
        const std::string* id = sheet.attributeNamed(attribute);
        if (!id && masterShape) id = masterShape->attributeNamed(attribute);
        std::set<std::string> have;
        for (const ZFXMLElement* c : sections[section]) have.insert(c->attribute("N"));
        for (std::size_t hops = 0; id && hops <= styleSheets_.size(); ++hops) {
            auto it = styleSheets_.find(*id);
            // A style sheet whose chain leads back to itself stops here; other circles are ended
            // by the hop count.
            if (it == styleSheets_.end() || it->second == &sheet) break;
            for (const ZFXMLElement* cell : it->second->childElementsNamed("Cell")) {
                const std::string n = cell->attribute("N");
                auto owner = sectionOfCell().find(n);
                // The insert succeeds only for a name not yet present, so the nearest source wins.
                // If the sheet sets LineWeight and its style sets LineWeight and LineColor, just
                // LineColor is taken over.
                if (owner == sectionOfCell().end() || owner->second != section || !have.insert(n).second) continue;
                sections[section].push_back(cell);
            }
            id = it->second->attributeNamed(attribute);
        }
    }
    // Has to come before anything is written: the sections, and the character rows further down,
    // both read it through themedValue. Sub-shapes replace it, which is fine as they are written
    // after this sheet is done.
    themed_ = themedColorsOf(sheet, masterShape);
    for (const std::string& section : order) {
        const auto& cells = sections[section];
        // Leaves out a section in which no cell has a value, as it would be an empty element.
        if (std::none_of(cells.begin(), cells.end(),
                         [&](const ZFXMLElement* c) { return cellValue(*c) || themedValue(*c, c->attribute("N")); }))
            continue;
        out_ += '<' + section + '>';
        for (const ZFXMLElement* cell : cells) {
            const std::string n = cell->attribute("N");
            writeCell(out_, n, *cell, themedValue(*cell, n));
        }
        closeTag(out_, section);
    }
    // A shape that lists geometry of its own gets whole sections, its
    // master shape's filling in what it does not list; one that lists none
    // is written as it stands (the reader takes the master shape's).
    std::vector<std::shared_ptr<ZFXMLElement>> geometry;
    bool geometryWritten = false;
    if (masterShape) {
        std::set<std::string> listed;
        bool deletedAny = false;
        for (const ZFXMLElement* own : sheet.childElementsNamed("Section")) {
            if (own->attribute("N") != "Geometry") continue;
            // Deleted sections are listed too, which keeps the master shape's section of that IX
            // from coming back below. The dash stands for a section without an IX.
            listed.insert(own->attribute("IX", "-"));
            if (isDeleted(*own)) {
                deletedAny = true;
                continue;
            }
            const ZFXMLElement* m = masterSectionFor(*own, masterShape);
            // If the master shape has geometry 0, 1 and 2, and the shape changes 0 and deletes 1,
            // then the merged 0 and the master's 2 are written.
            geometry.push_back(m ? mergedSection(*own, *m) : own->deepCopy());
        }
        if (!listed.empty())
            for (const ZFXMLElement* m : masterShape->childElementsNamed("Section"))
                if (m->attribute("N") == "Geometry" && !listed.count(m->attribute("IX", "-")) && !isDeleted(*m))
                    geometry.push_back(m->deepCopy());
        // The master's unlisted sections were added at the end, so sorting by IX puts them back
        // between the shape's own.
        std::stable_sort(geometry.begin(), geometry.end(),
                         [](const auto& a, const auto& b) { return rowIndex(*a) < rowIndex(*b); });
        // Everything deleted: the deleted sections as they stand, so the
        // reader does not fall back on the master shape's.
        if (geometry.empty() && deletedAny)
            for (const ZFXMLElement* own : sheet.childElementsNamed("Section"))
                if (own->attribute("N") == "Geometry") geometry.push_back(own->deepCopy());
    }
    // Walks the children in the sheet's order, so text, pictures and sections keep their places
    // among each other. The single cells were written above and match no branch here.
    for (const ZFXMLElement* child : sheet.childElements()) {
        const std::string& name = child->name();
        if (name == "Section") {
            const std::string n = child->attribute("N");
            if (n == "Geometry") {
                // Style sheets, page sheets and shapes without a master have nothing to merge, so
                // each section is written as it comes.
                if (!masterShape) {
                    writeGeometry(*child, width, height);
                } else if (!geometryWritten) {
                    // The first Geometry section met writes the whole merged list and later ones
                    // write nothing, or the geometry would appear once for each section.
                    for (const auto& g : geometry) writeGeometry(*g, width, height);
                    geometryWritten = true;
                }
            } else if (const char* rowName = rowNameOfSection(n)) {
                // A deleted section is not merged, as that would bring the master's rows back.
                const ZFXMLElement* m = isDeleted(*child) ? nullptr : masterSectionFor(*child, masterShape);
                if (m) writeRows(*mergedSection(*child, *m), rowName);
                else writeRows(*child, rowName);
            }
        } else if (name == "Text") {
            copyElement(out_, *child);
        } else if (name == "ForeignData") {
            if (fnd::Status s = writeForeignData(*child, part, rels); !s) return s;
        }
    }
    // The master shape's other row sections the shape does not list are its
    // own too (its custom properties, connection points, character rows ...).
    if (masterShape) {
        // Names are enough here, as geometry was settled above. Deleted sections count as listed,
        // so the master's version stays out.
        std::set<std::string> listed;
        for (const ZFXMLElement* own : sheet.childElementsNamed("Section")) listed.insert(own->attribute("N"));
        for (const ZFXMLElement* m : masterShape->childElementsNamed("Section")) {
            const std::string n = m->attribute("N");
            if (n == "Geometry" || listed.count(n) || isDeleted(*m)) continue;
            if (const char* rowName = rowNameOfSection(n)) writeRows(*m, rowName);
        }
    }
    return checkOutput();
}

// Calls itself for the shapes inside a group. What a group follows is handed down, so a sub-shape
// that names only a MasterShape is looked up in the right master.
fnd::Status Transform::writeShapes(const ZFXMLElement& shapes, const std::string& part, const Relationships& rels,
                                   const MasterIndex* master) {
    out_ += "<Shapes>";
    for (const ZFXMLElement* shape : shapes.childElementsNamed("Shape")) {
        // The master this shape and its sub-shapes follow, and its own master shape.
        const MasterIndex* shapeMaster = master;
        const ZFXMLElement* masterShape = nullptr;
        if (const std::string* m = shape->attributeNamed("Master")) {
            auto it = masters_.find(*m);
            // A Master attribute replaces what was handed down, even when its master is unknown;
            // the shape is then written from its own cells alone.
            shapeMaster = it == masters_.end() ? nullptr : &it->second;
            // An instance that names a master but no shape within it follows the master's first
            // top-level shape.
            if (shapeMaster && !shape->attributeNamed("MasterShape")) masterShape = shapeMaster->top;
        }
        if (shapeMaster)
            if (const std::string* ms = shape->attributeNamed("MasterShape"))
                if (auto it = shapeMaster->shapes.find(*ms); it != shapeMaster->shapes.end()) masterShape = it->second;
        // A shape must not be merged with itself, which could happen to a shape in a master that
        // names that same master.
        if (masterShape == shape) masterShape = nullptr;
        // The shape's own value is preferred to the master shape's, and 0 means neither has one.
        // An instance without a Width, of a master shape 2 wide, has its geometry scaled by 2.
        auto size = [&](const char* n) {
            for (const ZFXMLElement* from : {shape, masterShape}) {
                if (!from) continue;
                for (const ZFXMLElement* cell : from->childElementsNamed("Cell"))
                    if (cell->attribute("N") == n)
                        if (const std::string* v = cellValue(*cell)) return numberOf(v);
            }
            return 0.0;
        };
        openTag(out_, "Shape", shape->attributes());
        if (fnd::Status s = writeSheet(*shape, masterShape, size("Width"), size("Height"), part, rels); !s) return s;
        // Sub-shapes are nested inside the parent's element, after its sheet.
        if (const ZFXMLElement* children = shape->firstChildNamed("Shapes"))
            if (fnd::Status s = writeShapes(*children, part, rels, shapeMaster); !s) return s;
        closeTag(out_, "Shape");
    }
    out_ += "</Shapes>";
    return checkOutput();
}

// Drives the conversion and builds the final text. It is meant to be called once, as the indexes
// fill up and the output is moved out.
fnd::Result<std::string> Transform::run() {
    // A negative count is an error from the library and is refused along with too many entries.
    const zip_int64_t entries = zip_get_num_entries(z_, 0);
    if (entries < 0 || static_cast<std::uint64_t>(entries) > limits_.maxEntries)
        return packageError("the package holds more parts than an import reads");

    auto packageRels = relationshipsOf("");
    if (!packageRels) return packageRels.error();
    std::string documentPart;
    for (const auto& [id, rel] : *packageRels)
        if (endsWith(rel.type, "/visio/2010/relationships/document")) documentPart = rel.target;
    if (documentPart.empty()) return packageError("the package holds no Visio document part");
    // Reserved at once, so that no page, master or list can name the document part as its own.
    contentParts_.insert(documentPart);
    auto document = parsePart(documentPart);
    if (!document) return document.error();
    if (document.value()->name() != "VisioDocument") return packageError("the document part is not a Visio document");
    auto documentRels = relationshipsOf(documentPart);
    if (!documentRels) return documentRels.error();
    std::string pagesPart, mastersPart, themePart;
    // If several relationships have the pages or masters type, the last by ID wins; of several
    // themes the first is kept.
    for (const auto& [id, rel] : *documentRels) {
        if (endsWith(rel.type, "/relationships/pages")) pagesPart = rel.target;
        else if (endsWith(rel.type, "/relationships/masters")) mastersPart = rel.target;
        else if (endsWith(rel.type, "/relationships/theme") && themePart.empty()) themePart = rel.target;
    }
    // The theme's colours; a theme that cannot be read leaves themed cells to the defaults.
    if (!themePart.empty() && contentParts_.insert(themePart).second)
        if (auto theme = parsePart(themePart)) readTheme(*theme.value());

    // The body first: the font names it meets become the face-name table.
    std::string body;
    out_.swap(body);
    if (const ZFXMLElement* sheets = document.value()->firstChildNamed("StyleSheets")) {
        // All style sheets are indexed before the first is written, since one may follow another
        // that stands later in the list.
        for (const ZFXMLElement* sheet : sheets->childElementsNamed("StyleSheet"))
            styleSheets_.emplace(sheet->attribute("ID"), sheet);
        out_ += "<StyleSheets>";
        for (const ZFXMLElement* sheet : sheets->childElementsNamed("StyleSheet")) {
            openTag(out_, "StyleSheet", sheet->attributes());
            if (fnd::Status s = writeSheet(*sheet, nullptr, 0, 0, documentPart, {}); !s) return s.error();
            closeTag(out_, "StyleSheet");
        }
        out_ += "</StyleSheets>";
    }
    // Masters come first because writing a page's shapes looks them up in masters_.
    for (const auto& [listPart, kind] : {std::pair{mastersPart, 0}, std::pair{pagesPart, 1}}) {
        if (listPart.empty()) continue;
        if (!contentParts_.insert(listPart).second)
            return packageError("the part " + listPart + " is named more than once (the package refers to itself)");
        auto list = parsePart(listPart);
        if (!list) return list.error();
        auto listRels = relationshipsOf(listPart);
        if (!listRels) return listRels.error();
        const char* entryName = kind == 0 ? "Master" : "Page";
        out_ += kind == 0 ? "<Masters>" : "<Pages>";
        for (const ZFXMLElement* entry : list.value()->childElementsNamed(entryName)) {
            auto contents = contentsOf(*entry, listPart, *listRels, kind == 0 ? "MasterContents" : "PageContents");
            if (!contents) return contents.error();
            std::string contentPart;
            if (const ZFXMLElement* rel = entry->firstChildNamed("Rel"))
                if (auto it = listRels->find(rel->attribute("id")); it != listRels->end()) contentPart = it->second.target;
            // The test for an empty name is needed: relationshipsOf would read the package's own
            // relationships for it.
            auto contentRels = contentPart.empty() ? fnd::Result<Relationships>(Relationships())
                                                   : relationshipsOf(contentPart);
            if (!contentRels) return contentRels.error();
            const ZFXMLElement* shapes = contents.value() ? contents.value()->firstChildNamed("Shapes") : nullptr;
            // Indexed before this master's shapes are written. The list of groups still to visit
            // reaches shapes at any depth, and for a repeated ID the first one found is kept.
            if (kind == 0 && shapes) {
                // The master's shapes by ID, for the instances that follow it.
                MasterIndex& index = masters_[entry->attribute("ID")];
                std::vector<const ZFXMLElement*> todo{shapes};
                index.top = shapes->firstChildNamed("Shape");
                while (!todo.empty()) {
                    const ZFXMLElement* list = todo.back();
                    todo.pop_back();
                    for (const ZFXMLElement* s : list->childElementsNamed("Shape")) {
                        index.shapes.emplace(s->attribute("ID"), s);
                        if (const ZFXMLElement* sub = s->firstChildNamed("Shapes")) todo.push_back(sub);
                    }
                }
            }
            openTag(out_, entryName, entry->attributes());
            // A page's shapes take the colours of its theme variation.
            variation_ = 0;
            // Reset for every entry, so one page's variation does not carry over to the next.
            // Indices below 0 or from 16 up leave it at 0, and a fraction is cut off.
            if (const ZFXMLElement* sheet = entry->firstChildNamed("PageSheet"))
                for (const ZFXMLElement* cell : sheet->childElementsNamed("Cell"))
                    if (cell->attribute("N") == "VariationColorIndex")
                        if (const std::string* v = cellValue(*cell); v && numberOf(v) >= 0 && numberOf(v) < 16)
                            variation_ = static_cast<std::size_t>(numberOf(v));
            // Comes after the variation is known, because the page's own sheet is coloured by it
            // as well.
            if (const ZFXMLElement* sheet = entry->firstChildNamed("PageSheet")) {
                openTag(out_, "PageSheet", sheet->attributes());
                if (fnd::Status s = writeSheet(*sheet, nullptr, 0, 0, listPart, *listRels); !s) return s.error();
                closeTag(out_, "PageSheet");
            }
            if (shapes)
                if (fnd::Status s = writeShapes(*shapes, contentPart, *contentRels, nullptr); !s) return s.error();
            if (const ZFXMLElement* connects = contents.value() ? contents.value()->firstChildNamed("Connects") : nullptr)
                copyElement(out_, *connects);
            closeTag(out_, entryName);
            // Checked after every entry, so text copied since the last shape, such as the
            // connections, is counted too.
            if (fnd::Status s = checkOutput(); !s) return s.error();
        }
        out_ += kind == 0 ? "</Masters>" : "</Pages>";
    }
    // The finished body moves aside and out_ is empty again for the head of the document.
    out_.swap(body);

    out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VisioDocument>";
    if (const ZFXMLElement* colors = document.value()->firstChildNamed("Colors")) copyElement(out_, *colors);
    out_ += "<FaceNames>";
    // The document's own font list goes through the same table, so a name the body has used keeps
    // its ID and the others get new ones. NameU is preferred to Name.
    if (const ZFXMLElement* faces = document.value()->firstChildNamed("FaceNames"))
        for (const ZFXMLElement* face : faces->childElementsNamed("FaceName")) {
            const std::string* name = face->attributeNamed("NameU");
            if (!name) name = face->attributeNamed("Name");
            if (name) fontID(*name);
        }
    // By now the table is complete; adding fonts after this loop would leave IDs in the body
    // without a face name.
    for (const auto& [name, id] : fonts_) {
        out_ += "<FaceName ID=\"" + id + "\" Name=\"";
        escapeInto(out_, name, true);
        out_ += "\"/>";
    }
    out_ += "</FaceNames>";
    out_ += body;
    out_ += "</VisioDocument>\n";
    if (fnd::Status s = checkOutput(); !s) return s.error();
    // The move is spelled out because a member is not moved on return by itself; without it the
    // whole text would be copied.
    return std::move(out_);
}

}  // namespace

// Gives the XML text, or an error when the bytes are not a readable archive or the conversion
// fails.
fnd::Result<std::string> visioXMLFromPackage(std::string_view bytes, const Limits& limits) {
    zip_error_t err;
    zip_error_init(&err);
    // The 0 tells the library not to free the buffer. It does not copy it either, so the bytes
    // must stay valid until the archive is discarded.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
    if (!source) {
        zip_error_fini(&err);
        return packageError("the package cannot be read");
    }
    // Opened read-only and with the library's stricter consistency checks, so an archive whose
    // headers disagree is refused at once.
    zip_t* z = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &err);
    zip_error_fini(&err);
    if (!z) {
        // After a failed open the source still belongs to this function; after a successful one
        // the archive owns it and it must not be freed here.
        zip_source_free(source);
        return packageError("the file is not a zip package, or its archive is damaged");
    }
    // Discards the archive on every way out, writing nothing back.
    struct Closer {
        zip_t* z;
        ~Closer() { zip_discard(z); }
    } closer{z};
    // Declared after the closer, so it is destroyed first and the archive stays open as long as it
    // is in use.
    Transform transform(z, bytes.size(), limits);
    return transform.run();
}

}  // namespace vsdx
