/*
 * Turns Visio XML into a ZDPortfolio, driven by callbacks from a streaming parser. The constructor
 * loads the default palette, style sheet 0 and outline sets, then the callbacks build small
 * element trees on elementStack_ and hand each finished root to its import method. A page's shapes
 * are usually imported one at a time as they end, so a large page need not be held as a whole
 * tree. Colours, fonts, style sheets and masters gather in tables keyed by the document's own ids,
 * and the style lookups further down walk from a shape through named sheets and masters to sheet
 * 0. The resource folder and metafile converter are process-wide and must be set before an
 * importer is made.
 */
#include "DPVisioXMLImporter.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "VisioCells.h"
#include "foundation/FileTypes.h"
#include "foundation/Log.h"
#include "foundation/PropertyList.h"

namespace fs = std::filesystem;
using namespace visio;

unsigned ZDVisioLogLevel = 0;

namespace {

// A function-local static is built on first use, so a setter called during another file's static
// initialisation still finds a live string.
std::string& resourceFolderStorage() {
    static std::string folder;
    return folder;
}

// ok tells only whether the file could be opened. A read that stops early still returns the bytes
// it got, with ok left true.
std::string readFile(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    if (!ok) return {};
    // Read straight into the text (no second copy of the file): at once when
    // the size is known, else in blocks.
    std::string text;
    in.seekg(0, std::ios::end);
    // This gives -1 for a stream that can't seek, which leaves everything to the block loop.
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size > 0 && in) {
        text.resize(static_cast<std::size_t>(size));
        in.read(text.data(), size);
        text.resize(static_cast<std::size_t>(in.gcount()));
        // Fewer bytes than announced means the end was already met, so there is nothing left for
        // the block loop.
        if (in.gcount() < size) return text;
    }
    // A failed seek or tell leaves the stream in a failed state, and reads would then deliver
    // nothing until it is cleared.
    in.clear();
    // The last, partial block makes read() fail but still has a count, so the loop tests both. For
    // 100000 bytes the counts are 65536, 34464 and then 0, which ends it.
    char block[1 << 16];
    while (in.read(block, sizeof block) || in.gcount() > 0) text.append(block, static_cast<std::size_t>(in.gcount()));
    return text;
}

// A document's bytes, read into room that is not cleared first (the read
// fills it): the import reads files of megabytes.
struct DocumentBytes {
    // While room is set it holds the contents and size counts them; otherwise text does. The two
    // are never joined, so view() can pick one. The view is valid only as long as this object
    // lives unchanged.
    std::unique_ptr<char[]> room;
    std::size_t size = 0;
    std::string text;  // when the file's size is not known beforehand
    std::string_view view() const { return room ? std::string_view(room.get(), size) : std::string_view(text); }
};

DocumentBytes readDocument(const std::string& path, bool& ok) {
    DocumentBytes bytes;
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    if (!ok) return bytes;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size > 0 && in) {
        // Plain new[] leaves the chars uninitialised, whereas make_unique would zero them all
        // first.
        bytes.room.reset(new char[static_cast<std::size_t>(size)]);
        in.read(bytes.room.get(), size);
        // The count really read is kept, not the size asked for, so that view() never shows
        // unfilled room.
        bytes.size = static_cast<std::size_t>(in.gcount());
        if (in.gcount() < size) return bytes;
    }
    // The rest in blocks (all of it when the size is not known; what a file
    // grew by since its size was asked), as readFile reads it.
    in.clear();
    char block[1 << 16];
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        // More bytes arrived than room can take. What was read moves to text first, and room is
        // dropped so that view() switches over to text.
        if (bytes.room) {
            bytes.text.assign(bytes.room.get(), bytes.size);
            bytes.room.reset();
        }
        bytes.text.append(block, static_cast<std::size_t>(in.gcount()));
    }
    return bytes;
}

// "#RRGGBB" (or "#RGB") as a colour; none for other text.
std::optional<draw::Color> colorForHexString(const std::string& text) {
    if (text.empty() || text[0] != '#') return std::nullopt;
    std::string hex = text.substr(1);
    // The short form doubles each digit: "#0F8" becomes "00FF88", which gives 0, 255, 136.
    if (hex.size() == 3) hex = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
    if (hex.size() != 6) return std::nullopt;
    // strtol would accept a sign, blanks or "0x" and stop quietly at a bad digit, so each
    // character is checked beforehand.
    for (char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    const long v = std::strtol(hex.c_str(), nullptr, 16);
    return draw::Color::fromRGB255(static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255),
                                   static_cast<int>(v & 255));
}

}  // namespace

static DPVisioXMLImporter::MetafileConverter& metafileConverterStorage() {
    static DPVisioXMLImporter::MetafileConverter converter;
    return converter;
}

void DPVisioXMLImporter::setResourceFolder(std::string folder) { resourceFolderStorage() = std::move(folder); }
void DPVisioXMLImporter::setMetafileConverter(MetafileConverter converter) {
    metafileConverterStorage() = std::move(converter);
}
const std::string& DPVisioXMLImporter::resourceFolder() { return resourceFolderStorage(); }

DPVisioXMLImporter::DPVisioXMLImporter(std::shared_ptr<ZDPortfolio> portfolio) : portfolio_(std::move(portfolio)) {
    // The converter is copied here, so setting another one later affects only importers made after
    // that.
    shapeContext_.convertMetafile = metafileConverterStorage();
    const fs::path folder = resourceFolder();
    // The default palette, one hex colour per Visio colour index.
    bool ok = false;
    // A missing or unreadable palette is passed over: colour indices then resolve only through the
    // document's own ColorEntry elements.
    const std::string colors = readFile((folder / "VisioDefaultColors.plist").string(), ok);
    if (ok) {
        auto plist = fnd::readPropertyList(colors);
        if (plist.ok()) {
            const auto& entries = plist.value().arrayValue();
            // The key is the position in the list as text, so an entry that is no colour leaves a
            // gap and does not shift the ones after it.
            for (std::size_t i = 0; i < entries.size(); ++i)
                if (auto c = colorForHexString(entries[i].stringValue())) colorTable_.emplace(std::to_string(i), *c);
        }
    }
    const std::string sheet = readFile((folder / "VisioDefaultStyleSheet.xml").string(), ok);
    if (ok) {
        auto root = ZFXMLParser::parseElementTree(sheet);
        // This is the last resort of the style lookups. A StyleSheet with ID "0" in the document
        // replaces it, and without either of them defaultStyleSheet() throws.
        if (root.ok()) styleSheets_["0"] = std::make_shared<DPVisioXMLStyleSheet>(*root.value());
    }
    // The library's shapes as outline segment sets, for matching imported outlines.
    for (const std::string& name : Shape::allShapeNames()) {
        auto shape = Shape::shapeWithShapeName(name);
        if (!shape) continue;
        // Shapes whose outline yields no segments are left out, as there would be nothing to
        // compare.
        const ZDEncodedSegmentSet set = countedSetOfEncodedStrokeSegments(shape->unitPath());
        if (!set.empty()) builtInShapes_.push_back({name, {set, set}});
    }
}

DPVisioXMLImporter::~DPVisioXMLImporter() {
    // Pictures not taken over by a shape record still have their temporary files.
    for (const std::string& path : pendingForeignFiles_) std::remove(path.c_str());
    if (!foreignFolder_.empty()) {
        // The error_code form reports a failure instead of throwing, which a destructor must not
        // do.
        std::error_code ec;
        fs::remove_all(foreignFolder_, ec);
    }
}

DPVisioXMLImporter::Outcome DPVisioXMLImporter::portfolioFromVisioXMLDocumentAtPath(const std::string& path,
                                                                                    const std::string& fileType) {
    bool ok = false;
    // The importer parses a view into these bytes, so they have to stay in scope until the call
    // below has returned.
    const DocumentBytes data = readDocument(path, ok);
    if (!ok) {
        Outcome o;
        // Only a failure to open ends up here, and the outcome then carries no portfolio. EIO
        // stands in when the stream left errno at 0.
        o.parseError = fnd::Error::posix(errno ? errno : EIO, path);
        return o;
    }
    return portfolioFromVisioXMLData(data.view(), fileType);
}

// Parses the whole document into a new portfolio. A parse error does not discard the work: the
// outcome carries the error together with the pages finished before it.
DPVisioXMLImporter::Outcome DPVisioXMLImporter::portfolioFromVisioXMLData(std::string_view data,
                                                                          const std::string& fileType) {
    Outcome outcome;
    auto portfolio = ZDPortfolio::newPortfolio();
    // The contents are silent while they are built (also when the import throws).
    struct Silence {
        ZDPortfolio& p;
        explicit Silence(ZDPortfolio& portfolio) : p(portfolio) { p.disallowNotifications(); }
        ~Silence() { p.allowNotifications(); }
    } silence(*portfolio);
    // The model a new portfolio may already contain is remembered, to be removed once imported
    // ones can take its place.
    std::shared_ptr<ZDModel> starting = portfolio->models().empty() ? nullptr : portfolio->models().front();
    // Declared after the silence guard, so the importer is destroyed first and notifications come
    // back only after its clean-up.
    DPVisioXMLImporter importer(portfolio);
    importer.fileType_ = fileType;
    importer.isStencil_ = fnd::typeConformsTo(fileType, fnd::TypeVisioXMLStencil) ||
                          fnd::typeConformsTo(fileType, fnd::TypeVisioStencil);
    fnd::Status parsed = readVisioXML(data, importer);
    if (!parsed) outcome.parseError = parsed.error();
    // A page cut short by a fault is left out, its shapes read so far too.
    if (importer.streamedCanvas_) portfolio->deleteModels({importer.streamedCanvas_.get()}, {}, nullptr);
    if (portfolio->models().size() >= 2 && starting) portfolio->deleteModels({starting.get()}, {}, nullptr);
    // The line is passed as an argument and not as the format, since text from the document may
    // contain percent signs.
    for (const std::string& line : importer.log_) fnd::logf("%s", line.c_str());
    for (const std::string& line : importer.shapeContext_.log) fnd::logf("%s", line.c_str());
    outcome.portfolio = portfolio;
    outcome.imageReadError = importer.imageReadError_;
    outcome.paperSize = importer.paperSize_;
    outcome.printSettings = importer.printSettings_;
    return outcome;
}

// ---- parser callbacks --------------------------------------------------------------------------

ZFXMLElementBehavior DPVisioXMLImporter::behaviorForElement(std::string_view name) {
    // Asked for every element: the names are told apart by length first
    // (most of a document's names, its cells, have none of these lengths).
    using namespace std::string_view_literals;
    const std::string_view n = name;
    bool skip = false;
    switch (n.size()) {
    case 4: skip = n == "Icon"sv; break;
    case 11: return n == "ForeignData"sv ? ZFXMLElementBehavior::Unparsed : ZFXMLElementBehavior::Parse;
    case 13: skip = n == "DocumentSheet"sv || n == "PageTopMargin"sv; break;
    case 14: skip = n == "PageLeftMargin"sv || n == "PreviewPicture"sv; break;
    case 15: skip = n == "PageRightMargin"sv; break;
    case 16: skip = n == "DocumentSettings"sv || n == "PageBottomMargin"sv; break;
    case 18: skip = n == "DocumentProperties"sv; break;
    default: break;
    }
    return skip ? ZFXMLElementBehavior::Skip : ZFXMLElementBehavior::Parse;
}

// Records an element if it opens one of the known roots or lies inside one; others push nothing.
// The stack is then the root, its child, the grandchild and so on, and endElement() relies on that
// depth.
void DPVisioXMLImporter::startElement(std::string_view name, ZFXMLAttributes& attributes) {
    // Called for every element: the names are compared by length first.
    using namespace std::string_view_literals;
    const std::string_view n = name;
    if (n == "VisioDocument"sv) {
        for (const auto& [k, v] : attributes)
            if (k == "version") documentVersion_ = v;
        return;
    }
    // Colour and font entries are complete in their attributes, so they go straight into the
    // tables without touching the stack.
    if (n == "ColorEntry"sv) return addColorEntry(attributes);
    if (n == "FaceName"sv) return addFaceName(attributes);
    if (!elementStack_.empty()) {
        VisioXMLElement* parent = elementStack_.back();
        // Depth 2 means the page and its streamed Shapes element are open. Deeper elements take
        // the ordinary route below and are attached to the shape.
        if (elementStack_.size() == 2 && parent == streamedShapes_) {
            // A page's shape, imported when it ends and not kept in the page's
            // tree: read into a tree of its own, used again shape after shape.
            elementStack_.push_back(VisioXMLTree::reuse(shapeTree_).newElementTaking(name, attributes, true));
            return;
        }
        VisioXMLTree& tree = treeOfOpenElement();
        VisioXMLElement* element = tree.newElementTaking(name, attributes, true);
        // Streaming needs the PageSheet to have come first. A Shapes element ahead of it, or a
        // second one in the same page, is kept in the page's tree and left for importPage().
        if (elementStack_.size() == 1 && n == "Shapes"sv && parent->name() == "Page" &&
            !parent->firstChildNamed("Shapes") && parent->firstChildNamed("PageSheet"))
            // The page's set-up is known before its shapes: they can be imported one by one.
            streamedShapes_ = element;
        tree.appendChild(*parent, *element);
        elementStack_.push_back(element);
        return;
    }
    if (n == "PrintSetup"sv || n == "PrintProps"sv || n == "StyleSheet"sv || n == "Master"sv || n == "Page"sv)
        elementStack_.push_back(VisioXMLTree::reuse(rootTree_).newElementTaking(name, attributes, true));
}

// Undoes what startElement() pushed. A streamed shape is imported at once, other inner elements
// are just popped since their parent's tree holds them, and a root goes to its import method.
// Elements outside a root find the stack empty and do nothing.
void DPVisioXMLImporter::endElement() {
    // Depth 3 under the streamed Shapes element is a complete top-level shape. It must be imported
    // now, because the next shape reuses shapeTree_.
    if (elementStack_.size() == 3 && elementStack_[1] == streamedShapes_) {
        // The canvas is made at the first shape. A page with none streamed reaches importPage()
        // with a null canvas.
        if (!streamedCanvas_) streamedCanvas_ = beginPage(*elementStack_.front());
        importPageShape(*elementStack_.back(), *streamedCanvas_);
        elementStack_.pop_back();
        return;
    }
    if (elementStack_.size() >= 2) {
        elementStack_.pop_back();
        return;
    }
    if (elementStack_.empty()) return;
    const VisioXMLElement* root = elementStack_.back();
    const std::string& n = root->name();
    if (n == "PrintSetup") importPrintSetup(*root);
    else if (n == "PrintProps") importPrintProps(*root);
    else if (n == "StyleSheet") importStyleSheet(*root);
    else if (n == "Master") importMaster(*root);
    else if (n == "Page") {
        importPage(*root, std::move(streamedCanvas_));
        // Both are cleared for the next page. The next root is read into the same rootTree_, where
        // a leftover pointer could match an unrelated element.
        streamedShapes_ = nullptr;
        streamedCanvas_ = nullptr;
    }
    // Popped only after the import, as root refers to this element throughout.
    elementStack_.pop_back();
}

// Text outside a recorded root is dropped. Inside one it is appended, so a run delivered in
// several pieces adds up.
void DPVisioXMLImporter::addString(std::string_view text) {
    if (!elementStack_.empty()) treeOfOpenElement().appendText(*elementStack_.back(), text);
}

void DPVisioXMLImporter::endUnparsedElement(std::string_view contents) {
    // ForeignData: startElement pushed it (inside a tree) or dropped it (outside one).
    if (elementStack_.empty()) return;
    VisioXMLElement* element = elementStack_.back();
    // The type picks the file extension: "EnhMetaFile" gives emf. Another type is logged, and the
    // element closes without a path.
    const std::string type = element->attribute("ForeignType");
    std::string extension;
    if (type == "Bitmap") extension = "bmp";
    else if (type == "MetaFile") extension = "wmf";
    else if (type == "EnhMetaFile") extension = "emf";
    if (extension.empty()) {
        log_.push_back(visio::UnknownForeignTypeMessage);
    } else if (std::string path = writeForeignFile(contents, extension); !path.empty()) {
        // The path of the written file becomes the element's text in place of the picture data. If
        // writing failed, the element stays without it.
        treeOfOpenElement().appendText(*element, path);
    }
    // The element is closed here by the same route as a parsed one, which keeps the stack depth
    // right.
    endElement();
}

std::string DPVisioXMLImporter::writeForeignFile(std::string_view contents, const std::string& extension) {
    // One private folder per import (mode 0700), removed with the importer.
    if (foreignFolder_.empty()) {
        std::string tmpl = (fs::temp_directory_path() / "zd-visio-XXXXXX").string();
        // mkdtemp writes the final name over the X characters in tmpl, so tmpl is the real folder
        // afterwards.
        if (!::mkdtemp(tmpl.data())) return {};
        foreignFolder_ = tmpl;
    }
    const std::string path =
        (fs::path(foreignFolder_) / ("visioimage" + std::to_string(++foreignFileCounter_) + "." + extension)).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    // Closing flushes the buffer, so the check below also catches a disk that filled up at the
    // last moment.
    out.close();
    if (!out) {
        std::remove(path.c_str());
        return {};
    }
    // Only a completely written file is listed for removal by the destructor.
    pendingForeignFiles_.push_back(path);
    return path;
}

void DPVisioXMLImporter::addColorEntry(const ZFXMLAttributes& attributes) {
    std::string ix, rgb;
    for (const auto& [k, v] : attributes) {
        if (k == "IX") ix = v;
        else if (k == "RGB") rgb = v;
    }
    if (ix.empty()) return;
    lastCharacter_.reset();
    // An RGB value that can't be read leaves the earlier colour of this index in place, such as
    // the one from the default palette.
    if (auto c = colorForHexString(rgb)) colorTable_[ix] = *c;
}

void DPVisioXMLImporter::addFaceName(const ZFXMLAttributes& attributes) {
    std::string id, name, charSets, panos;
    bool hasPanos = false;
    for (const auto& [k, v] : attributes) {
        if (k == "ID") id = v;
        else if (k == "Name") name = v;
        else if (k == "CharSets") charSets = v;
        else if (k == "Panos") panos = v, hasPanos = true;
    }
    if (id.empty()) return;
    lastCharacter_.reset();
    // A missing Panos attribute is passed as null, and missing character sets count as 0.
    const FaceName face = faceNameFor(name, std::atoll(charSets.c_str()), hasPanos ? &panos : nullptr);
    fontTable_[id] = face.family;
    fontWeights_[id] = face.weight;
}

// A face name's family: its own when installed; else a Japanese family for
// the Shift-JIS character set; else one of the classic families by its PANOSE
// numbers (family kind, serif style, weight). The weight is PANOSE's third
// number on the font manager's 0 to 15 scale, 6 without one; up to 6 is the
// family's regular face (PANOSE gives 5 or 6 for book faces).
DPVisioXMLImporter::FaceName DPVisioXMLImporter::faceNameFor(const std::string& name, long long charSets,
                                                             const std::string* panos) {
    FaceName face;
    std::vector<long long> numbers;
    if (panos) {
        std::istringstream in(*panos);
        long long n = 0;
        while (numbers.size() < 3 && in >> n) numbers.push_back(n);
    }
    // Fetched once per process, so a font installed later is not noticed until the next start.
    static const std::vector<std::string> installed = draw::Font::availableFamilies();
    if (!name.empty() && std::find(installed.begin(), installed.end(), name) != installed.end()) face.family = name;
    else if (charSets == 128) face.family = "Hiragino Kaku Gothic Pro";
    else if (!numbers.empty()) {
        // Only the first two numbers choose the family: "2 2" gives Times, "2 11" Helvetica, and a
        // lone "2" Courier. For a kind not listed the family stays as FaceName sets it up.
        switch (numbers[0]) {
            case 2:
                face.family = numbers.size() < 2 ? "Courier" : numbers[1] == 2 ? "Times" : numbers[1] == 11 ? "Helvetica" : "Courier";
                break;
            case 3: face.family = "Brush Script MT"; break;
            case 4: face.family = "Zapfino"; break;
            case 5: face.family = "Symbol"; break;
            default: break;
        }
    }
    const long long managerWeight = numbers.size() >= 3 ? numbers[2] : 6;
    static const int weights[] = {100, 100, 100, 200, 300, 400, 400, 600, 600, 700, 800, 900, 900, 900, 900, 900};
    // The clamp keeps odd numbers inside the 16 entries. For "2 11 8" the third number picks entry
    // 8, weight 600; with fewer than three numbers entry 6 gives 400.
    face.weight = weights[std::clamp<long long>(managerWeight, 0, 15)];
    return face;
}

namespace {

// Visio paper codes 0 to 26: width and height in inches, single precision
// (0 by 0: no size known for the code).
constexpr float PaperTable[27][2] = {
    {8.5f, 11}, {8.5f, 11}, {0, 0}, {0, 0}, {0, 0}, {8.5f, 14}, {0, 0}, {0, 0}, {11.692913f, 16.535433f},
    {8.267716f, 11.692913f}, {0, 0}, {5.8267717f, 8.267716f}, {9.84252f, 13.937008f}, {7.1653543f, 10.11811f},
    {8.5f, 13}, {0, 0}, {0, 0}, {0, 0}, {8.5f, 11}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {17, 22}, {22, 34},
    {34, 44}};

// The paper-table row of a code cell (missing or empty: row 0; outside the table: 0 by 0).
std::pair<double, double> paperOfCode(const VisioXMLElement& element, const char* cell) {
    const std::int64_t code = integerCell(&element, cell, 0);
    // The code comes from the document, so it is checked before it indexes the table.
    if (code < 0 || code > 26) return {0, 0};
    return {PaperTable[code][0], PaperTable[code][1]};
}

// Only the lowest eight bits count: 1 and -1 are true, 256 is false.
bool lowByteSet(std::int64_t v) { return (v & 0xff) != 0; }

}  // namespace

// Code 9 gives about 595 by 842 points, at 72 to the inch. An unknown size falls back to 612 by
// 792 whatever the orientation, since swapping two zeros changes nothing. importPrintSetup()
// writes the same two fields, so whichever element ends last decides.
void DPVisioXMLImporter::importPrintProps(const VisioXMLElement& element) {
    auto [w, h] = paperOfCode(element, "PaperKind");
    // Only orientation 3 turns the paper.
    if (integerCell(&element, "PrintPageOrientation", 0) == 3) std::swap(w, h);
    paperSize_ = (w <= 0 || h <= 0) ? draw::Size{612, 792} : draw::Size{w * 72, h * 72};
    printSettings_ = PrintSettings{paperSize_, lowByteSet(integerCell(&element, "CenterX", 1)),
                                   lowByteSet(integerCell(&element, "CenterY", 1))};
}

void DPVisioXMLImporter::importPrintSetup(const VisioXMLElement& element) {
    auto [w, h] = paperOfCode(element, "PaperSize");
    // Explicit cells override the size found by code, and a width or height that is still zero or
    // negative gets its letter-size default on its own.
    if (hasCell(&element, "PaperWidth")) w = numberCell(&element, "PaperWidth");
    if (w <= 0.0000001) w = 8.5;
    if (hasCell(&element, "PaperHeight")) h = numberCell(&element, "PaperHeight");
    if (h <= 0.0000001) h = 11;
    // Turned after the defaults are filled in, so an unknown size turns as well: 8.5 by 11 becomes
    // 792 by 612 points.
    if (lowByteSet(integerCell(&element, "PrintLandscape", 0))) std::swap(w, h);
    paperSize_ = {w * 72, h * 72};
    printSettings_ = PrintSettings{paperSize_, lowByteSet(integerCell(&element, "PrintCenteredH", 1)),
                                   lowByteSet(integerCell(&element, "PrintCenteredV", 1))};
}

void DPVisioXMLImporter::importStyleSheet(const VisioXMLElement& element) {
    const std::string* id = element.attributeNamed("ID");
    // A later sheet with the same ID replaces the earlier one, and the references handed out by
    // the style lookups point into these sheets.
    if (id) styleSheets_[*id] = std::make_shared<DPVisioXMLStyleSheet>(element);
}

// ---- style resolution ---------------------------------------------------------------------------

const DPVisioXMLStyleSheet& DPVisioXMLImporter::defaultStyleSheet() const {
    auto it = styleSheets_.find("0");
    if (it == styleSheets_.end() || !it->second) throw std::runtime_error("This file doesn't contain a style sheet 0!");
    return *it->second;
}

// The next step of the lookups below. Null ends the walk: the shape names no master, the master
// isn't known, or the shape found is the very one asked about, which would otherwise repeat.
DPVisioXMLShape* DPVisioXMLImporter::masterShapeFor(const DPVisioXMLShape& shape) const {
    if (!shape.master) return nullptr;
    auto it = masters_.find(*shape.master);
    if (it == masters_.end()) return nullptr;
    DPVisioXMLShape* found = it->second->shapeWithID(shape.masterShape);
    return found == &shape ? nullptr : found;
}

// Finds the sheet that really sets a section such as fill or line. It refers into a shape's own
// sheet or the table, so it must not outlive them.
const DPVisioXMLStyleSheet& DPVisioXMLImporter::sectionStyleSheet(const DPVisioXMLShape& shape, Section section) const {
    auto sets = [section](const DPVisioXMLStyleSheet& s) {
        switch (section) {
            case Section::Fill: return s.setsFill;
            case Section::Line: return s.setsLine;
            case Section::TextXForm: return s.setsTextXForm;
            case Section::TextBlock: return s.setsTextBlock;
        }
        return false;
    };
    auto inherited = [section](const DPVisioXMLStyleSheet& s) -> const std::optional<std::string>& {
        switch (section) {
            case Section::Fill: return s.fillStyle;
            case Section::Line: return s.lineStyle;
            default: return s.textStyle;
        }
    };
    // The shape, then its master shapes, each followed by its chain of named
    // style sheets; iterative and bounded, so a cycle of names ends at "0".
    const DPVisioXMLShape* current = &shape;
    // A chain without repeats visits at most the shape and one shape per master, so the bound cuts
    // off only circular references.
    for (std::size_t masterHops = 0; current && masterHops <= masters_.size() + 1; ++masterHops) {
        const DPVisioXMLStyleSheet* s = current->styleSheet.get();
        if (!s) break;
        if (sets(*s)) return *s;
        if (inherited(*s)) {
            std::optional<std::string> name = inherited(*s);
            for (std::size_t hops = 0; name && hops <= styleSheets_.size(); ++hops) {
                auto it = styleSheets_.find(*name);
                if (it == styleSheets_.end() || !it->second) break;
                if (sets(*it->second)) return *it->second;
                name = inherited(*it->second);
            }
            // A shape that names a style never gets to its master: when the chain of names sets
            // nothing, sheet 0 answers directly.
            return defaultStyleSheet();
        }
        current = masterShapeFor(*current);
    }
    return defaultStyleSheet();
}

// Finds character row ix for a shape. Each shape on the way needs a style sheet, as it is
// dereferenced unchecked. If neither the shapes nor their named styles have the row, the answer is
// row "0" of sheet 0, whatever ix was.
const DPVisioXMLChar& DPVisioXMLImporter::charStyle(const std::string& ix, const DPVisioXMLShape& shape) const {
    const DPVisioXMLShape* current = &shape;
    for (std::size_t hops = 0; current && hops <= masters_.size() + 1; ++hops) {
        const DPVisioXMLStyleSheet& s = *current->styleSheet;
        if (auto it = s.ixToChar.find(ix); it != s.ixToChar.end()) return it->second;
        if (s.textStyle) {
            // The first sheet along the text-style chain that has character rows.
            const DPVisioXMLStyleSheet* t = s.ixToChar.empty() ? nullptr : &s;
            std::optional<std::string> name = s.textStyle;
            for (std::size_t n = 0; !t && name && n <= styleSheets_.size(); ++n) {
                auto it = styleSheets_.find(*name);
                if (it == styleSheets_.end() || !it->second) break;
                if (!it->second->ixToChar.empty()) t = it->second.get();
                name = it->second->textStyle;
            }
            if (t)
                if (auto it = t->ixToChar.find(ix); it != t->ixToChar.end()) return it->second;
        }
        current = masterShapeFor(*current);
    }
    const DPVisioXMLStyleSheet& def = defaultStyleSheet();
    auto it = def.ixToChar.find("0");
    if (it == def.ixToChar.end()) throw std::runtime_error("This file doesn't contain a style sheet 0!");
    return it->second;
}

// Works like charStyle(), except that only the sheet named directly by the shape is asked and the
// chain behind it is not followed.
const DPVisioXMLPara& DPVisioXMLImporter::paragraphStyle(const std::string& ix, const DPVisioXMLShape& shape) const {
    const DPVisioXMLShape* current = &shape;
    for (std::size_t hops = 0; current && hops <= masters_.size() + 1; ++hops) {
        const DPVisioXMLStyleSheet& s = *current->styleSheet;
        if (auto it = s.ixToPara.find(ix); it != s.ixToPara.end()) return it->second;
        if (s.textStyle)
            if (auto named = styleSheets_.find(*s.textStyle); named != styleSheets_.end() && named->second)
                if (auto it = named->second->ixToPara.find(ix); it != named->second->ixToPara.end()) return it->second;
        current = masterShapeFor(*current);
    }
    const DPVisioXMLStyleSheet& def = defaultStyleSheet();
    auto it = def.ixToPara.find("0");
    if (it == def.ixToPara.end()) throw std::runtime_error("This file doesn't contain a style sheet 0!");
    return it->second;
}

// Gives the nearest shape with a path of its own, starting with the shape itself and going up its
// masters; null when none has geometry.
const DPVisioXMLShape* DPVisioXMLImporter::drawingShapeForShape(const DPVisioXMLShape& shape) const {
    const DPVisioXMLShape* current = &shape;
    for (std::size_t hops = 0; current && hops <= masters_.size() + 1; ++hops) {
        if (current->fillPath() || current->rawStrokePath()) return current;
        current = masterShapeFor(*current);
    }
    return nullptr;
}

// The same walk for text: a shape's own text hides its master's.
const DPVisioXMLShape* DPVisioXMLImporter::textShapeForShape(const DPVisioXMLShape& shape) const {
    const DPVisioXMLShape* current = &shape;
    for (std::size_t hops = 0; current && hops <= masters_.size() + 1; ++hops) {
        if (current->textElement) return current;
        current = masterShapeFor(*current);
    }
    return nullptr;
}

// Resolves a cell that holds either a hex colour or an index into colorTable_. An unknown index or
// unreadable colour gives none, which is different from black.
std::optional<draw::Color> DPVisioXMLImporter::colorForCell(const std::optional<std::string>& text,
                                                            double transparency) const {
    if (!text || text->empty()) return std::nullopt;
    std::optional<draw::Color> c;
    if ((*text)[0] == '#') {
        // The text is reduced to its leading integer and written out again, so that it matches the
        // plain decimal keys of the table.
        c = colorForHexString(*text);
    } else if (auto it = colorTable_.find(std::to_string(leadingInteger(*text))); it != colorTable_.end()) {
        c = it->second;
    }
    // Transparency runs opposite to alpha: 0.25 gives alpha 0.75, and 1 or more gives 0. With zero
    // or less the colour is left as it is.
    if (c && transparency > 0) c = c->withAlpha(1 - std::min(1.0, transparency));
    return c;
}

void DPVisioXMLImporter::setGraphic(std::shared_ptr<Graphic> graphic, const std::string& key) {
    // The pointer is passed as a copy, so graphic is still valid when the key is taken. The newer
    // graphic then replaces the older one and the clash is logged.
    auto [it, added] = graphicsTable_.try_emplace(key, graphic);
    if (!added) {
        log_.push_back("Duplicated graphic key " + key);
        it->second = std::move(graphic);
    }
}
