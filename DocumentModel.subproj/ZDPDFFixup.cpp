/*
 * Captures links, notes and jump targets from canvases into plain copies, then writes them into a
 * PDF through qpdf. The constructor does the capturing, building a tree of items per canvas that
 * leaves out graphics with nothing to add. fixup() parses the input, walks those trees to append
 * annotations page by page, adds the outline and metadata, and stores the rewritten bytes for
 * fixedPDF(). Canvas and page are matched by index alone, so the canvas list must be in page
 * order. Regions, scale, restriction, titles and metadata are read when fixup() runs and have to
 * be set before it.
 */
#include "DocumentModel.subproj/ZDPDFFixup.h"

// qpdf's new shared-pointer interface only.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <ctime>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/ZDModel.h"
#include "ZorvBase/ZBAssertions.h"
#include "foundation/Log.h"

// The captured copy of one graphic. An item may have neither link nor notes of its own and exist
// just to carry its children.
struct ZDPDFFixup::Item {
    // Used as an address to look up in the restriction set and not dereferenced, so the graphic
    // may change after the capture.
    const Graphic* identity = nullptr;
    draw::Rect frame;
    int linkType = -1;  // none
    std::string uri;    // web address or file URL
    // A jump: its type, whether it can be followed, the index of its canvas
    // in the page list (-1: not exported), the canvas's rectangle and the
    // rectangle or graphic frame it goes to.
    bool jumpValid = false;
    int jumpType = 0;
    int jumpTarget = -1;
    draw::Rect jumpCanvasRect;
    draw::Rect jumpRect;
    std::string notes;
    std::vector<Item> children;
};

// One entry per page, made for a null model too, where it has no items.
struct ZDPDFFixup::Canvas {
    draw::Rect rect;
    std::vector<Item> items;  // front first
};

namespace {

// Percent-encodes what a URI may not hold: bytes outside printable ASCII,
// spaces and the characters a PDF string would need escaped.
std::string uriEncoded(const std::string& text, bool path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        // A path uses a list of allowed characters, so '%', '?' and '#' in a file name are
        // encoded: "/a b#1" becomes "/a%20b%231". A web address keeps those three, as they have a
        // meaning there and an existing "%20" must not be encoded twice.
        const bool keep = path ? (std::isalnum(c) || std::string_view("-._~/!$&'*+,;=:@").find(char(c)) != std::string_view::npos)
                               : (c > 0x20 && c < 0x7f && c != '(' && c != ')' && c != '\\' && c != '"' && c != '<' &&
                                  c != '>' && c != '{' && c != '}' && c != '|' && c != '^' && c != '`');
        if (keep) {
            out += char(c);
        } else {
            out += '%';
            // The high half of the byte comes first: 0xC3 gives "%C3". The byte has to be
            // unsigned, or the shift could yield a negative index.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Both uses in this code only ask whether notes are blank; the notes themselves are written with
// their white space.
std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n\f\v");
    // Blank text has to end here, because substr would throw when given npos as its start.
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n\f\v") - first + 1);
}

// A null model must not be searched for: the list may hold null entries for pages without canvas,
// and one of them would match. For a canvas listed twice the first page wins.
int indexOf(const std::vector<const ZDModel*>& models, const ZDModel* model) {
    if (!model) return -1;
    for (std::size_t i = 0; i < models.size(); ++i)
        if (models[i] == model) return static_cast<int>(i);
    return -1;
}

// Declared ahead because capture and captureList call each other to descend into groups.
ZDPDFFixup::Item capture(const Graphic& g, const std::vector<const ZDModel*>& models);

// Only graphics that add something to the page (a link, notes, or such
// graphics inside them) are kept: a canvas of many graphics keeps few.
void captureList(const std::vector<std::shared_ptr<Graphic>>& graphics, const std::vector<const ZDModel*>& models,
                 std::vector<ZDPDFFixup::Item>& out) {
    for (const auto& g : graphics) {
        // Most graphics have neither, and are passed over unread.
        if (!g || (!g->link() && !g->notes() && !g->isGroup())) continue;
        ZDPDFFixup::Item item = capture(*g, models);
        // A group with no link or notes of its own is dropped if none of its members was kept.
        // Script, layer and plug-in links pass this test although they produce no annotation
        // later.
        if (item.linkType >= 0 || !item.children.empty() || !trimmed(item.notes).empty()) out.push_back(std::move(item));
    }
}

// Copies everything the annotations need while the model can be read, including the frames jumps
// go to, so that fixup() does not go back to the graphics.
ZDPDFFixup::Item capture(const Graphic& g, const std::vector<const ZDModel*>& models) {
    ZDPDFFixup::Item item;
    item.identity = &g;
    item.frame = g.frame();
    if (const auto& link = g.link()) {
        item.linkType = link->linkType();
        if (item.linkType == Link::URLLink) {
            item.uri = uriEncoded(link->url(), false);
        } else if (item.linkType == Link::FileLink) {
            const std::string& path = link->fileReference().path();
            if (!path.empty() && path.front() == '/') item.uri = "file://" + uriEncoded(path, true);
        } else if (item.linkType == Link::JumpLink) {
            if (const auto& jump = link->documentJump()) {
                item.jumpValid = jump->isValid();
                item.jumpType = jump->type();
                const ZDModel* target = jump->model();
                // Gives -1 for a canvas that is not among the pages. Previous and next jumps don't
                // use this index; they are worked out from the source page.
                item.jumpTarget = indexOf(models, target);
                item.jumpCanvasRect = target ? target->finiteCanvasRect() : draw::Rect{};
                if (item.jumpType == DocumentJump::ZoomRectJump) item.jumpRect = jump->zoomRect();
                if (item.jumpType == DocumentJump::GraphicJump)
                    item.jumpRect = jump->graphic() ? jump->graphic()->frame() : draw::Rect{};
            }
        }
    }
    item.notes = g.notesString();
    if (g.isGroup()) captureList(static_cast<const Group&>(g).graphics(), models, item.children);
    return item;
}

// A PDF rectangle holds two corners, not an origin and a size: origin (10, 20) with size 30 by 40
// becomes 10 20 40 60.
QPDFObjectHandle rectangle(const draw::Rect& r) {
    return QPDFObjectHandle::newFromRectangle(
        QPDFObjectHandle::Rectangle(r.minX(), r.minY(), r.minX() + r.size.width, r.minY() + r.size.height));
}

draw::Rect mediaBoxOf(QPDFPageObjectHelper& page) {
    QPDFObjectHandle box = page.getMediaBox();
    if (!box.isRectangle()) return {};
    const auto r = box.getArrayAsRectangle();
    // PDF allows the two corners in any order, so they are sorted: 612 792 0 0 reads as origin (0,
    // 0), size 612 by 792.
    return {std::min(r.llx, r.urx), std::min(r.lly, r.ury), std::fabs(r.urx - r.llx), std::fabs(r.ury - r.lly)};
}

void addAnnotation(QPDF& pdf, QPDFPageObjectHelper& page, QPDFObjectHandle annotation) {
    annotation.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
    annotation.replaceKey("/P", page.getObjectHandle());
    QPDFObjectHandle object = page.getObjectHandle();
    QPDFObjectHandle annots = object.getKey("/Annots");
    // Annotations already on the page are kept and new ones go after them. A new array can be put
    // in the page before it is filled, since qpdf handles share the object they refer to.
    if (!annots.isArray()) {
        annots = QPDFObjectHandle::newArray();
        object.replaceKey("/Annots", annots);
    }
    annots.appendItem(pdf.makeIndirectObject(annotation));
}

}  // namespace

// The whole model list goes into each capture, so a jump can find a canvas that comes later in the
// list.
ZDPDFFixup::ZDPDFFixup(fnd::Bytes pdf, const std::vector<const ZDModel*>& models) : input_(std::move(pdf)) {
    for (const ZDModel* model : models) {
        auto canvas = std::make_unique<Canvas>();
        if (model) {
            canvas->rect = model->finiteCanvasRect();
            captureList(model->graphics(), models, canvas->items);
        }
        // Added for null models as well; skipping them would shift the later canvases onto the
        // wrong pages.
        canvases_.push_back(std::move(canvas));
    }
}

// Defined here because destroying the canvases needs the full Canvas type, which the header only
// declares.
ZDPDFFixup::~ZDPDFFixup() = default;

namespace {
std::atomic<ZDPDFFixup::MetadataProvider> metadataProvider{nullptr};
}

void ZDPDFFixup::setMetadataProvider(MetadataProvider provider) { metadataProvider = provider; }

std::optional<ZDPDFFixup::Metadata> ZDPDFFixup::metadataFor(const ZDPortfolio* portfolio) {
    // Read once into a local, so the null test and the call see the same provider even if another
    // thread sets a new one in between.
    MetadataProvider provider = metadataProvider;
    if (!provider || !portfolio) return std::nullopt;
    return provider(portfolio);
}

// Calls add up. An empty list still switches the restriction on, and then no graphic gets an
// annotation.
void ZDPDFFixup::restrictToGraphics(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    restricted_ = true;
    for (const auto& g : graphics)
        if (g) only_.push_back(g.get());
    // Walk::visit looks graphics up by binary search, which needs the set sorted after each
    // addition.
    std::sort(only_.begin(), only_.end());
}

// The page's own region comes first, then the common region, then the canvas rectangle, which is
// widened to at least 1 by 1. The last case indexes the canvases unchecked, so the index must be
// below their number.
draw::Rect ZDPDFFixup::exportBoundsForPage(std::size_t index) const {
    if (index < pageRegions_.size()) return pageRegions_[index];
    // A negative width, the initial value, means that no common region was set.
    if (exportRegion_.size.width >= 0) return exportRegion_;
    const draw::Rect r = canvases_[index]->rect;
    return {r.origin.x, r.origin.y, std::max(1.0, r.size.width), std::max(1.0, r.size.height)};
}

// Turns y around, as the canvas counts down from the top and the page up from the bottom. With
// media box and canvas both at (0, 0) and 600 by 800, canvas point (100, 50) lands at x 100 and y
// -50 + 800 = 750.
draw::Point ZDPDFFixup::pagePoint(draw::Point p, const draw::Rect& b, const draw::Rect& k) {
    return {p.x + b.origin.x + (k.size.width - b.size.width) * 0.5 - k.origin.x,
            -(p.y + b.origin.y) + (k.size.height + b.size.height) * 0.5 - k.origin.y};
}

// The lower left corner on the page comes from the frame's bottom edge. For region (100, 100) 400
// by 300, frame (150, 120) 80 by 40 and scale 2, x is 50 and y is 400 - 160 = 240, giving (100,
// 480) 160 by 80. A frame reaching past the region is not clipped.
draw::Rect ZDPDFFixup::annotationBounds(const draw::Rect& f, const draw::Rect& r, double scale) {
    draw::Rect a{f.origin.x - r.origin.x, (r.origin.y + r.size.height) - (f.origin.y + f.size.height), f.size.width,
                 f.size.height};
    if (scale != 1.0) a = {a.origin.x * scale, a.origin.y * scale, a.size.width * scale, a.size.height * scale};
    return a;
}

// Previous and next wrap around: of 3 pages, previous from page 0 gives 2 and next from page 2
// gives 0. With one page both lead back to it.
int ZDPDFFixup::jumpTargetPage(int type, int source, int target, int count) {
    if (count <= 0) return -1;
    switch (type) {
    case DocumentJump::GraphicJump:
    case DocumentJump::PointJump:
    case DocumentJump::ZoomRectJump:
    case DocumentJump::ModelJump: return target >= 0 && target < count ? target : -1;
    case DocumentJump::PreviousModelJump:
        if (source < 0) return -1;
        return source == 0 ? count - 1 : source - 1;
    case DocumentJump::NextModelJump:
        if (source < 0) return -1;
        return source + 1 >= count ? 0 : source + 1;
    default: return -1;
    }
}

std::string ZDPDFFixup::pdfDate(const fnd::Date& date) {
    // Rounds down before the cast, which would cut towards zero: -0.5 has to become -1, the second
    // it falls in, not 0.
    const std::time_t t = static_cast<std::time_t>(std::floor(date.unixTime()));
    std::tm tm{};
    // The reentrant form, with its result in a local, suits a fix-up running on any thread; UTC
    // matches the Z written at the end.
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "D:%Y%m%d%H%M%SZ", &tm);
    return text;
}

namespace {

// Holds references to locals of fixup(), so it must not outlive that call.
struct Walk {
    QPDF& pdf;
    std::vector<QPDFPageObjectHelper>& pages;
    const std::vector<const Graphic*>* only;  // null: every graphic
    bool notes;
    double scale;

    void visit(const std::vector<ZDPDFFixup::Item>& items, std::size_t pageIndex, const draw::Rect& region) {
        QPDFPageObjectHelper& page = pages[pageIndex];
        // Back to front, so the frontmost graphic's annotation is added last and lies on top.
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            const ZDPDFFixup::Item& item = *it;
            // Members come before their group, so the group's own annotation lies above theirs.
            // They are visited even when the group itself fails the tests below, and each member
            // is tested on its own.
            if (!item.children.empty()) visit(item.children, pageIndex, region);
            if (only && !std::binary_search(only->begin(), only->end(), item.identity)) continue;
            if (!draw::intersectsRect(item.frame, region)) continue;
            const draw::Rect bounds = ZDPDFFixup::annotationBounds(item.frame, region, scale);
            // A graphic can get both annotations; the note is added second and lies over the link.
            if (item.linkType >= 0) link(item, page, pageIndex, bounds);
            if (notes && !trimmed(item.notes).empty()) {
                QPDFObjectHandle note = QPDFObjectHandle::newDictionary();
                note.replaceKey("/Subtype", QPDFObjectHandle::newName("/Text"));
                note.replaceKey("/Rect", rectangle(bounds));
                note.replaceKey("/Contents", QPDFObjectHandle::newUnicodeString(item.notes));
                note.replaceKey("/Name", QPDFObjectHandle::newName("/Note"));
                QPDFObjectHandle colour = QPDFObjectHandle::newArray();
                for (double c : {1.0, 1.0, 127.0 / 255.0}) colour.appendItem(QPDFObjectHandle::newReal(c, 4));
                note.replaceKey("/C", colour);
                addAnnotation(pdf, page, note);
            }
        }
    }

    void link(const ZDPDFFixup::Item& item, QPDFPageObjectHelper& page, std::size_t pageIndex,
              const draw::Rect& bounds) {
        QPDFObjectHandle annotation = QPDFObjectHandle::newDictionary();
        // Leaving by break still writes the link rectangle below, while return writes nothing for
        // this graphic.
        switch (item.linkType) {
        case Link::URLLink:
        case Link::FileLink: {
            if (item.uri.empty()) return;
            QPDFObjectHandle action = QPDFObjectHandle::newDictionary();
            action.replaceKey("/S", QPDFObjectHandle::newName("/URI"));
            action.replaceKey("/URI", QPDFObjectHandle::newString(item.uri));
            annotation.replaceKey("/A", action);
            break;
        }
        case Link::JumpLink: {
            // An unresolved jump keeps its link, without destination.
            if (!item.jumpValid) break;
            const int target = ZDPDFFixup::jumpTargetPage(item.jumpType, static_cast<int>(pageIndex), item.jumpTarget,
                                                          static_cast<int>(pages.size()));
            if (target < 0) break;
            QPDFPageObjectHelper& targetPage = pages[static_cast<std::size_t>(target)];
            draw::Rect k = item.jumpCanvasRect;
            if (scale != 1.0) k.size = {k.size.width * scale, k.size.height * scale};
            // Jumps to a whole canvas keep this point. On a 600 by 800 page matching its canvas,
            // both at (0, 0), it maps to (0, 800), the top left corner.
            draw::Point p{0, 0};
            if (item.jumpType == DocumentJump::ZoomRectJump || item.jumpType == DocumentJump::GraphicJump)
                p = {item.jumpRect.origin.x * scale, item.jumpRect.origin.y * scale};
            else if (item.jumpType == DocumentJump::PointJump)
                p = {k.size.width * 0.5, k.size.height * 0.5};
            const draw::Point at = ZDPDFFixup::pagePoint(p, mediaBoxOf(targetPage), k);
            QPDFObjectHandle dest = QPDFObjectHandle::newArray();
            dest.appendItem(targetPage.getObjectHandle());
            dest.appendItem(QPDFObjectHandle::newName("/XYZ"));
            dest.appendItem(QPDFObjectHandle::newReal(at.x, 3));
            dest.appendItem(QPDFObjectHandle::newReal(at.y, 3));
            // A null zoom in an XYZ destination leaves the reader's current zoom as it is.
            dest.appendItem(QPDFObjectHandle::newNull());
            annotation.replaceKey("/Dest", dest);
            break;
        }
        case Link::ScriptLink:
        case Link::ScriptSourceLink:
        case Link::LayersLink:
        case Link::PluginLink: return;
        default: NOTREACHED(); return;
        }
        annotation.replaceKey("/Subtype", QPDFObjectHandle::newName("/Link"));
        annotation.replaceKey("/Rect", rectangle(bounds));
        // Without this entry PDF readers draw a border one unit wide round the link.
        QPDFObjectHandle border = QPDFObjectHandle::newArray();
        for (int i = 0; i < 3; ++i) border.appendItem(QPDFObjectHandle::newInteger(0));
        annotation.replaceKey("/Border", border);
        addAnnotation(pdf, page, annotation);
    }
};

}  // namespace

// Works on a document parsed afresh from the input, which stays unchanged, so it can run again
// after a setting changes without doubling annotations.
bool ZDPDFFixup::fixup() {
    // Cleared first, so a failed run does not leave an earlier result to be returned.
    output_.reset();
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        // The name only labels qpdf's messages; no such file is opened. qpdf reads from this
        // memory without copying it, so the input must stay in place until the writer is done.
        pdf.processMemoryFile("export.pdf", reinterpret_cast<const char*>(input_.data()), input_.size());
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
        Walk walk{pdf, pages, restricted_ ? &only_ : nullptr, exportNotes_, scale_};
        // Surplus pages get no annotations, and surplus canvases are ignored.
        const std::size_t count = std::min(pages.size(), canvases_.size());
        for (std::size_t i = 0; i < count; ++i) {
            // A PDF of a single canvas keeps the boxes it was drawn with. Otherwise a 400 by 300
            // canvas at scale 2 gets the box 0 0 800 600.
            if (canvases_.size() >= 2) {
                const draw::Size size = i < pageRegions_.size() ? pageRegions_[i].size : canvases_[i]->rect.size;
                const draw::Rect box{0, 0, size.width * scale_, size.height * scale_};
                pages[i].getObjectHandle().replaceKey("/MediaBox", rectangle(box));
                pages[i].getObjectHandle().replaceKey("/CropBox", rectangle(box));
            }
            walk.visit(canvases_[i]->items, i, exportBoundsForPage(i));
        }

        // Both tests together ensure at least one entry, which front() and back() below rely on.
        if (!outline_.empty() && !pages.empty()) {
            QPDFObjectHandle root = pdf.getRoot();
            // Outline and entries refer to each other through Parent, First, Prev and Next, so
            // they have to be indirect objects.
            QPDFObjectHandle outlines = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
            outlines.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
            std::vector<QPDFObjectHandle> entries;
            // Titles past the last page are dropped, and pages past the last title get no entry.
            for (std::size_t i = 0; i < outline_.size() && i < pages.size(); ++i) {
                QPDFObjectHandle entry = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
                entry.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(outline_[i]));
                entry.replaceKey("/Parent", outlines);
                // Read after the loop above, so it sees the page boxes set there.
                const draw::Rect box = mediaBoxOf(pages[i]);
                QPDFObjectHandle dest = QPDFObjectHandle::newArray();
                dest.appendItem(pages[i].getObjectHandle());
                dest.appendItem(QPDFObjectHandle::newName("/XYZ"));
                dest.appendItem(QPDFObjectHandle::newReal(box.minX(), 3));
                dest.appendItem(QPDFObjectHandle::newReal(box.minY() + box.size.height, 3));
                dest.appendItem(QPDFObjectHandle::newNull());
                entry.replaceKey("/Dest", dest);
                // Links the entries both ways, as readers step through an outline by Prev and
                // Next.
                if (!entries.empty()) {
                    entry.replaceKey("/Prev", entries.back());
                    entries.back().replaceKey("/Next", entry);
                }
                entries.push_back(entry);
            }
            outlines.replaceKey("/First", entries.front());
            outlines.replaceKey("/Last", entries.back());
            // A positive count marks the entries as shown open.
            outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(entries.size())));
            root.replaceKey("/Outlines", outlines);
            root.replaceKey("/PageMode", QPDFObjectHandle::newName("/UseOutlines"));
        }

        if (metadata_) {
            QPDFObjectHandle trailer = pdf.getTrailer();
            QPDFObjectHandle info = trailer.getKey("/Info");
            // An existing dictionary is reused, so a field left empty in the metadata keeps
            // whatever value the PDF already had.
            if (!info.isDictionary()) {
                info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
                trailer.replaceKey("/Info", info);
            }
            const Metadata& m = *metadata_;
            // Creator "A" and last modifier "B" give two lines, "A" then "B"; if they are equal or
            // one is empty, a single name is written.
            std::string author;
            if (m.creator.empty()) author = m.lastModifier;
            else if (m.lastModifier.empty() || m.lastModifier == m.creator) author = m.creator;
            else author = m.creator + "\n" + m.lastModifier;
            if (!author.empty()) info.replaceKey("/Author", QPDFObjectHandle::newUnicodeString(author));
            if (m.creationDate) info.replaceKey("/CreationDate", QPDFObjectHandle::newString(pdfDate(*m.creationDate)));
            if (m.modificationDate)
                info.replaceKey("/ModDate", QPDFObjectHandle::newString(pdfDate(*m.modificationDate)));
            if (!m.application.empty()) info.replaceKey("/Creator", QPDFObjectHandle::newUnicodeString(m.application));
            if (!m.title.empty()) info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(m.title));
        }

        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        writer.write();
        auto buffer = writer.getBufferSharedPointer();
        // Copied out, so the result does not depend on the writer's buffer.
        output_ = fnd::Bytes(buffer->getBuffer(), buffer->getBuffer() + buffer->getSize());
        return true;
    } catch (const std::exception& e) {
        // qpdf reports damaged input by exceptions, which end here; the output stays empty because
        // it is assigned last.
        fnd::logf("The PDF could not be given its links, notes and metadata: %s", e.what());
        return false;
    }
}

// Hands out a copy; there is none before fixup(), after a failed run or once setPDF() has replaced
// the input.
std::optional<fnd::Bytes> ZDPDFFixup::fixedPDF() const { return output_; }
