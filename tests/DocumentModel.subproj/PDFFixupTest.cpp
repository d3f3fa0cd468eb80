// The PDF fix-up: page boxes, links, jumps, notes, outline and metadata,
// read back with libqpdf and checked with qpdf and pdfinfo where installed.

// qpdf's new shared-pointer interface only.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <thread>

#include "DocumentModel.subproj/ZDGraphic2Image.h"
#include "DocumentModel.subproj/ZDPDFFixup.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "draw/AttributedString.h"
#include "draw/Targets.h"
#include "support/ExternalTools.h"

namespace {

// Makes an in-memory PDF with one page per size and a small black square on each. It adds no
// links, notes or outline, so those found after a fix-up come from the fix-up.
fnd::Bytes blankPDF(const std::vector<draw::Size>& pages) {
    auto pdf = draw::PDFTarget::create(draw::OutputDestination::memory(), {}, true);
    // EXPECT is used because a failing ASSERT returns without a value, which compiles only in
    // functions returning void.
    EXPECT_TRUE(pdf.ok());
    for (const draw::Size& size : pages) {
        (*pdf)->beginPage(size).fillRect({0, 0, 10, 10}, draw::Color::calibratedRGB(0, 0, 0));
        (*pdf)->endPage();
    }
    // The data is taken after finish(), since a PDF's cross-reference table and trailer can be
    // written only once the pages are known.
    EXPECT_TRUE((*pdf)->finish().ok());
    return (*pdf)->data();
}

// Holds its own copy of the data, so a temporary such as *fixup.fixedPDF() can be passed in. QPDF
// keeps pointing into that buffer, so bytes must stay declared before pdf.
struct Read {
    explicit Read(const fnd::Bytes& data) : bytes(data) {
        pdf.processMemoryFile("t.pdf", reinterpret_cast<const char*>(bytes.data()), bytes.size());
        pages = QPDFPageDocumentHelper(pdf).getAllPages();
    }
    // Gives the page's annotations of one subtype in file order. A page without an /Annots array
    // gives an empty list, so tests can count links or notes without checking for the array first.
    std::vector<QPDFObjectHandle> annots(std::size_t page, const std::string& subtype) {
        std::vector<QPDFObjectHandle> out;
        QPDFObjectHandle list = pages[page].getObjectHandle().getKey("/Annots");
        if (!list.isArray()) return out;
        for (auto& a : list.aitems())
            if (a.getKey("/Subtype").getName() == subtype) out.push_back(a);
        return out;
    }
    // Compares object and generation numbers, since a destination holds a reference to the page
    // and not its number. -1 means that the target is none of this file's pages.
    int pageIndexOf(QPDFObjectHandle ref) {
        for (std::size_t i = 0; i < pages.size(); ++i)
            if (pages[i].getObjectHandle().getObjGen() == ref.getObjGen()) return static_cast<int>(i);
        return -1;
    }
    // A missing entry and an empty one both read as "", so a test that must tell them apart has to
    // ask /Info with hasKey.
    std::string info(const std::string& key) {
        QPDFObjectHandle v = pdf.getTrailer().getKey("/Info").getKey(key);
        return v.isString() ? v.getUTF8Value() : "";
    }
    fnd::Bytes bytes;
    QPDF pdf;
    std::vector<QPDFPageObjectHelper> pages;
};

// The graphic is returned after it has been added, so tests set links and notes on a graphic that
// is already part of the canvas.
std::shared_ptr<Graphic> box(ZDModel& canvas, draw::Rect r) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", r);
    canvas.addGraphic(g, nullptr);
    return g;
}

// Two canvases of 300 by 200 and 400 by 500, with their sizes given directly and not in pages. The
// different heights make a y flipped against the wrong page visible.
class PDFFixupTest : public ::testing::Test {
protected:
    void SetUp() override {
        portfolio = std::make_shared<ZDPortfolio>();
        while (portfolio->models().size() < 2) portfolio->addModelWithUndoManager(nullptr);
        a = portfolio->models()[0];
        b = portfolio->models()[1];
        for (auto& m : portfolio->models()) m->setCanvasSizeIsMeasuredInPages(false, nullptr);
        a->setCanvasSize({300, 200}, nullptr);
        b->setCanvasSize({400, 500}, nullptr);
    }
    // These are plain pointers that keep nothing alive; the canvases are held by the portfolio and
    // by the two members below.
    std::vector<const ZDModel*> both() const { return {a.get(), b.get()}; }
    std::shared_ptr<ZDPortfolio> portfolio;
    // A second hold on each canvas beside the portfolio's. A test that wants a canvas gone has to
    // reset the member as well as the portfolio.
    std::shared_ptr<ZDModel> a, b;
};

}  // namespace

TEST(PDFFixupRules, JumpTargetsWrapAroundAndNeedAnExportedCanvas) {
    // The columns are jump type, source page, target page, page count and expected page. From page
    // 2 of 3 the next is (2 + 1) % 3 = 0, and from page 0 the previous is 2; with a single page
    // both lead back to it. The result is -1 for a relative jump with no source page, for a target
    // of -1 or one past the end (5 of 3), and for an unknown type such as 7, even when its target
    // is valid.
    struct Case {
        int type, source, target, count, page;
    } cases[] = {
        {DocumentJump::NextModelJump, 2, -1, 3, 0},     {DocumentJump::NextModelJump, 0, -1, 3, 1},
        {DocumentJump::PreviousModelJump, 0, -1, 3, 2}, {DocumentJump::PreviousModelJump, 1, -1, 3, 0},
        {DocumentJump::NextModelJump, 0, -1, 1, 0},     {DocumentJump::PreviousModelJump, 0, -1, 1, 0},
        {DocumentJump::NextModelJump, -1, -1, 3, -1},   {DocumentJump::ModelJump, 0, 1, 3, 1},
        {DocumentJump::ModelJump, 0, -1, 3, -1},        {DocumentJump::GraphicJump, 0, 2, 3, 2},
        {DocumentJump::PointJump, 0, 5, 3, -1},         {7, 0, 1, 3, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZDPDFFixup::jumpTargetPage(c.type, c.source, c.target, c.count), c.page)
            << c.type << " " << c.source << " " << c.target;
}

TEST(PDFFixupRules, CanvasPointsMapToPageSpace) {
    // The top-left corner of a canvas the size of its page is the page's top left.
    const draw::Point p = ZDPDFFixup::pagePoint({0, 0}, {0, 0, 300, 200}, {0, 0, 300, 200});
    EXPECT_DOUBLE_EQ(p.x, 0);
    EXPECT_DOUBLE_EQ(p.y, 200);
    const draw::Point q = ZDPDFFixup::pagePoint({30, 50}, {0, 0, 300, 200}, {0, 0, 300, 200});
    // With both rectangles equal nothing is scaled or shifted, so x stays 30 and y becomes 200 -
    // 50 = 150.
    EXPECT_DOUBLE_EQ(q.x, 30);
    EXPECT_DOUBLE_EQ(q.y, 150);
    // Annotation bounds: y flips within the region; the scale applies to all four.
    const draw::Rect r = ZDPDFFixup::annotationBounds({110, 20, 30, 10}, {100, 0, 200, 100}, 2);
    // x is (110 - 100) * 2 = 20. y is measured from the region's bottom to the box's lower edge,
    // (100 - (20 + 10)) * 2 = 140. The size doubles to 60 by 20.
    EXPECT_EQ(r, (draw::Rect{20, 140, 60, 20}));
    // Partly outside the region: the bounds reach beyond the page.
    const draw::Rect out = ZDPDFFixup::annotationBounds({-20, 0, 40, 10}, {0, 0, 200, 100}, 1);
    // The negative x is kept and the width stays 40, so the bounds are not clipped here; y is 100
    // - (0 + 10) = 90.
    EXPECT_EQ(out, (draw::Rect{-20, 90, 40, 10}));
}

TEST(PDFFixupRules, DatesAreWrittenInPDFDateForm) {
    EXPECT_EQ(ZDPDFFixup::pdfDate(fnd::Date::fromUnixTime(0)), "D:19700101000000Z");
    // The time is written in UTC, as the closing Z says: 1798367696 leaves 38096 seconds after its
    // last full day, which is 10:34:56.
    EXPECT_EQ(ZDPDFFixup::pdfDate(fnd::Date::fromUnixTime(1798367696)), "D:20261227103456Z");
}

TEST_F(PDFFixupTest, LinksJumpsNotesOutlineAndMetadataAreAdded) {
    auto web = box(*a, {10, 10, 50, 20});
    // The raw space is there to be escaped; the link in the PDF must carry %20.
    web->setLink(Link::linkWithURLString("https://example.org/a b"), nullptr);
    auto file = box(*a, {100, 10, 50, 20});
    // Covers three kinds of character in a path: the ampersand stays as it is, the space becomes
    // %20, and é becomes its two UTF-8 bytes, %C3%A9.
    file->setLink(Link::linkWithFileReference(ZDFileReference("/tmp/R&D é.txt")), nullptr);
    auto next = box(*b, {10, 10, 50, 20});
    next->setLink(Link::linkWithDocumentJump(DocumentJump::nextModelJump()), nullptr);
    auto toGraphic = box(*b, {100, 100, 50, 20});
    // Points from the second canvas to a graphic on the first, so the target page and the position
    // on it both have to be worked out from another canvas.
    toGraphic->setLink(Link::linkWithDocumentJump(DocumentJump::jumpWithSelectedGraphic(web.get(), a.get())), nullptr);
    auto script = box(*b, {200, 100, 50, 20});
    script->setLink(Link::linkWithScriptSource("beep"), nullptr);
    auto noted = box(*a, {10, 100, 50, 20});
    noted->setNotes(draw::AttributedString(std::string_view("  remember  ")), nullptr);
    auto blank = box(*a, {100, 100, 50, 20});
    // Nothing but white space, so this must not become a note, while the text above keeps the
    // spaces around its word.
    blank->setNotes(draw::AttributedString(std::string_view(" \n\t ")), nullptr);

    // The blank pages have the same order and sizes as the canvases handed over, because a canvas
    // is matched to its page by position.
    ZDPDFFixup fixup(blankPDF({{300, 200}, {400, 500}}), both());
    fixup.setExportNotes(true);
    ZDPDFFixup::Metadata meta;
    // Creator and last modifier differ, so both have to appear in /Author. The application is a
    // third, separate string, so a mix-up between the fields would show.
    meta.creator = "ZorvDravel 1";
    meta.lastModifier = "ZorvDravel 2";
    meta.creationDate = fnd::Date::fromUnixTime(1798367696);
    meta.title = "Plan";
    meta.application = "ZorvDravel 9.9";
    fixup.setMetadata(meta);
    fixup.setOutlineTitles({"First", "Second é"});
    // The switches, metadata and titles are set before this call, which does the work; the result
    // is fetched afterwards.
    ASSERT_TRUE(fixup.fixup());
    auto out = fixup.fixedPDF();
    ASSERT_TRUE(out);

    Read pdf(*out);
    ASSERT_EQ(pdf.pages.size(), 2u);
    auto links0 = pdf.annots(0, "/Link");
    ASSERT_EQ(links0.size(), 2u);
    // Keyed by address so that the checks do not depend on the order in which the links were
    // written.
    std::map<std::string, QPDFObjectHandle> byURI;
    for (auto& l : links0) byURI[l.getKey("/A").getKey("/URI").getStringValue()] = l;
    // These two checks must come before the map is indexed below, since operator[] would insert an
    // empty handle for a missing address.
    ASSERT_TRUE(byURI.count("https://example.org/a%20b"));
    ASSERT_TRUE(byURI.count("file:///tmp/R&D%20%C3%A9.txt"));
    // y flips: the web box at canvas y 10..30 on a 200-point page.
    auto rect = byURI["https://example.org/a%20b"].getKey("/Rect").getArrayAsRectangle();
    EXPECT_DOUBLE_EQ(rect.llx, 10);
    // The box covers canvas y 10 to 30, so on the page it runs from 200 - 30 = 170 up to 200 - 10
    // = 190.
    EXPECT_DOUBLE_EQ(rect.lly, 170);
    EXPECT_DOUBLE_EQ(rect.urx, 60);
    EXPECT_DOUBLE_EQ(rect.ury, 190);

    // Only real notes become notes; their text keeps its white space.
    auto notes = pdf.annots(0, "/Text");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].getKey("/Contents").getUTF8Value(), "  remember  ");
    EXPECT_EQ(notes[0].getKey("/Name").getName(), "/Note");

    // The next-canvas jump from the last page goes to the first; the graphic
    // jump lands at the web box's top left on page 0; the script gets nothing.
    auto links1 = pdf.annots(1, "/Link");
    // Three graphics on this canvas have links; the script one is the one that leaves no
    // annotation.
    ASSERT_EQ(links1.size(), 2u);
    std::vector<int> targets;
    for (auto& l : links1) {
        QPDFObjectHandle dest = l.getKey("/Dest");
        ASSERT_TRUE(dest.isArray());
        targets.push_back(pdf.pageIndexOf(dest.getArrayItem(0)));
        // The left edge tells the two links apart: the graphic jump's own box starts at x 100, the
        // next-canvas one at 10.
        if (l.getKey("/Rect").getArrayAsRectangle().llx == 100) {
            EXPECT_DOUBLE_EQ(dest.getArrayItem(2).getNumericValue(), 10);
            // The destination's y is flipped with the height of the target page, 200 - 10 = 190.
            // Using the 500-point page that holds the link would give 490.
            EXPECT_DOUBLE_EQ(dest.getArrayItem(3).getNumericValue(), 190);
        }
    }
    // Both jumps end on page 0, so this comparison holds in whichever order the links were
    // written.
    EXPECT_EQ(targets, (std::vector<int>{0, 0}));

    // Two canvases: each page gets its canvas's size.
    auto box1 = pdf.pages[1].getMediaBox().getArrayAsRectangle();
    EXPECT_DOUBLE_EQ(box1.urx, 400);
    EXPECT_DOUBLE_EQ(box1.ury, 500);

    // Creator first, then last modifier, separated by a line break.
    EXPECT_EQ(pdf.info("/Author"), "ZorvDravel 1\nZorvDravel 2");
    EXPECT_EQ(pdf.info("/Title"), "Plan");
    // PDF's /Creator names the program that made the document, so it takes the application and not
    // the metadata's creator, who goes into /Author.
    EXPECT_EQ(pdf.info("/Creator"), "ZorvDravel 9.9");
    EXPECT_EQ(pdf.info("/CreationDate"), "D:20261227103456Z");

    QPDFObjectHandle outlines = pdf.pdf.getRoot().getKey("/Outlines");
    ASSERT_TRUE(outlines.isDictionary());
    EXPECT_EQ(outlines.getKey("/First").getKey("/Title").getUTF8Value(), "First");
    EXPECT_EQ(outlines.getKey("/Last").getKey("/Title").getUTF8Value(), "Second é");
    EXPECT_EQ(pdf.pageIndexOf(outlines.getKey("/Last").getKey("/Dest").getArrayItem(0)), 1);

    // Real readers take the file.
    const std::string path = ::testing::TempDir() + "fixup.pdf";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the programs below open the file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out->data()), long(out->size()));
    if (zdtest::haveProgram("qpdf")) {
        // Error output is merged in, so that the text searched holds whatever the program reports
        // on either stream.
        EXPECT_NE(zdtest::runCommand("qpdf --check '" + path + "' 2>&1").find("No syntax or stream encoding errors"), std::string::npos);
    }
    if (zdtest::haveProgram("pdfinfo")) {
        const std::string info = zdtest::runCommand("pdfinfo '" + path + "' 2>&1");
        // pdfinfo pads its labels to a fixed column, so the run of spaces is part of the text
        // being matched.
        EXPECT_NE(info.find("Title:           Plan"), std::string::npos) << info;
        EXPECT_NE(info.find("Creator:         ZorvDravel 9.9"), std::string::npos) << info;
        EXPECT_NE(info.find("CreationDate:"), std::string::npos) << info;
    }
}

TEST_F(PDFFixupTest, OneCanvasKeepsItsBoxAndTheRestrictionReachesIntoGroups) {
    auto inside = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 20, 20});
    auto other = ShapedGraphic::graphicWithShapeName("Rectangle", {40, 10, 20, 20});
    inside->setLink(Link::linkWithURLString("https://in.example"), nullptr);
    other->setLink(Link::linkWithURLString("https://out.example"), nullptr);
    // Both members sit inside the group, and the group has a link of its own, which gives three
    // candidates in one place for the restriction to choose from.
    auto group = Group::groupWithGraphics({inside, other});
    group->setLink(Link::linkWithURLString("https://group.example"), nullptr);
    // Only the group is added to the canvas, so its members can be found only by going down into
    // it.
    a->addGraphic(group, nullptr);
    auto far = box(*a, {250, 150, 20, 20});
    far->setLink(Link::linkWithURLString("https://far.example"), nullptr);
    auto noted = box(*a, {10, 100, 50, 20});
    noted->setNotes(draw::AttributedString(std::string_view("hidden")), nullptr);

    // The group is not in the set, its first member is; the region leaves out the far box.
    ZDPDFFixup fixup(blankPDF({{123, 45}}), {a.get()});
    // The set names graphics, not canvases. The group and its second member are absent from it, so
    // their links must go, while the first member must still be found although its parent is not
    // named.
    fixup.restrictToGraphics({inside, far, noted});
    // The far box starts at x 250, past the region's width of 200, so it is dropped although the
    // set names it. The noted box at y 100 to 120 lies inside, so its missing note can only be due
    // to notes being off.
    fixup.setExportRegion({0, 0, 200, 140});
    ASSERT_TRUE(fixup.fixup());
    Read pdf(*fixup.fixedPDF());
    auto links = pdf.annots(0, "/Link");
    // Four graphics carry links and one is left: the group and its second member fail the
    // restriction, the far box fails the region.
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].getKey("/A").getKey("/URI").getStringValue(), "https://in.example");
    // Notes stay out unless the settings ask for them.
    EXPECT_TRUE(pdf.annots(0, "/Text").empty());
    auto media = pdf.pages[0].getMediaBox().getArrayAsRectangle();
    // With a single canvas the page keeps the 123 by 45 it came with. Neither the canvas's 300 by
    // 200 nor the region's 200 by 140 is written over it.
    EXPECT_DOUBLE_EQ(media.urx, 123);
    EXPECT_DOUBLE_EQ(media.ury, 45);
}

TEST_F(PDFFixupTest, RunsOnAWorkerAfterTheGraphicsAreGone) {
    auto web = box(*a, {10, 10, 50, 20});
    web->setLink(Link::linkWithURLString("https://example.org"), nullptr);
    ZDPDFFixup fixup(blankPDF({{300, 200}}), {a.get()});
    // The last call that may look at the graphic. Whatever fixup() needs has to be gathered by
    // now, because the lines below take the graphic and its canvas away.
    fixup.restrictToGraphics({web});
    web.reset();
    a->removeGraphics(a->allGraphics(), nullptr);
    // The canvas has two holders in this fixture, the member and the portfolio, and both are let
    // go so that the fix-up cannot lean on either.
    a.reset();
    portfolio.reset();
    bool ok = false;
    // The worker only stores its result; join() makes that write visible to the main thread, where
    // the ASSERT can end the test.
    std::thread worker([&] { ok = fixup.fixup(); });
    worker.join();
    ASSERT_TRUE(ok);
    Read pdf(*fixup.fixedPDF());
    EXPECT_EQ(pdf.annots(0, "/Link").size(), 1u);
}

// A renderer asked for a PDF before or after a bitmap, its snapshot taken
// first or by the request, links its PDF, once however often it is asked.
TEST_F(PDFFixupTest, ARendererPreparedForABitmapStillLinksItsPDF) {
    auto web = box(*a, {10, 10, 50, 20});
    web->setLink(Link::linkWithURLString("https://example.org/linked"), nullptr);
    // The four combinations cover a snapshot taken explicitly, by the bitmap request, or by the
    // PDF request itself when both flags are false.
    struct Case {
        bool snapshotFirst, bitmapFirst;
    };
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        SCOPED_TRACE(testing::Message() << c.snapshotFirst << c.bitmapFirst);
        ExportImageSpecifier picture;
        picture.model = a;
        picture.clippingBounds = {0, 0, 300, 200};
        // A new renderer with new settings for each case, so that no snapshot or finished PDF
        // carries over from the case before.
        auto renderer = ZDGraphic2Image::rendererForSpecifier(picture, std::make_shared<ZDExportSettings>());
        if (c.snapshotFirst) renderer->takeSnapshot();
        if (c.bitmapFirst) {
            ASSERT_TRUE(renderer->dataRepresentationOfType(ExportTypePNG, 1.0));
        }
        // The second request uses the same renderer; if it added its link on top of the first
        // one's, the count below would be 2.
        for (int pass = 0; pass < 2; ++pass) {
            auto data = renderer->dataRepresentationOfType(ExportTypePDF, 1.0);
            ASSERT_TRUE(data);
            Read pdf(*data);
            auto links = pdf.annots(0, "/Link");
            ASSERT_EQ(links.size(), 1u) << "PDF " << pass + 1;
            EXPECT_EQ(links[0].getKey("/A").getKey("/URI").getStringValue(), "https://example.org/linked");
        }
    }
}

// The links and notes of a PDF are those of the graphics its picture shows:
// a canvas changed after the renderer's snapshot (taken first, or by a
// bitmap asked before the PDF) leaves the PDF's link where the snapshot had
// it, and a link or note added since stays out.
TEST_F(PDFFixupTest, APDFLinksWhatItsSnapshotPictures) {
    // change names what happens to the canvas after the snapshot. snapshotFirst says whether the
    // snapshot is asked for directly or left to the bitmap request.
    struct Case {
        const char* change;
        bool snapshotFirst;
    };
    for (const Case c : {Case{"link removed", false}, Case{"link removed", true}, Case{"moved", false},
                         Case{"link replaced", false}, Case{"another linked", true}}) {
        SCOPED_TRACE(testing::Message() << c.change << (c.snapshotFirst ? ", snapshot first" : ""));
        // The canvas belongs to the fixture and is shared by the cases, so the graphics changed in
        // the previous turn are cleared out first.
        a->removeGraphics(a->allGraphics(), nullptr);
        auto web = box(*a, {10, 10, 50, 20});
        web->setLink(Link::linkWithURLString("https://example.org/pictured"), nullptr);
        // Present but without a link or note when the snapshot is taken; one case gives it both
        // afterwards.
        auto plain = box(*a, {100, 100, 30, 30});
        ExportImageSpecifier picture;
        picture.model = a;
        picture.clippingBounds = {0, 0, 300, 200};
        auto settings = std::make_shared<ZDExportSettings>();
        // Notes are switched on so that the check for no notes at the end tests the snapshot and
        // not the setting.
        settings->setExportNotes(true);
        auto renderer = ZDGraphic2Image::rendererForSpecifier(picture, settings);
        if (c.snapshotFirst) renderer->takeSnapshot();
        // The bitmap is asked for in both kinds of case, so a snapshot exists before the change
        // below even when none was requested directly.
        ASSERT_TRUE(renderer->dataRepresentationOfType(ExportTypePNG, 1.0));
        // As a std::string the label is compared by its characters; == between two plain char
        // pointers would compare addresses.
        const std::string change = c.change;
        if (change == "link removed") web->setLink(nullptr, nullptr);
        // Were the moved box used, its link would span x 160 to 210 and y 70 to 90 on the page,
        // and not the 10 to 60 and 170 to 190 expected below.
        if (change == "moved") web->moveBy(150, 100, nullptr);
        if (change == "link replaced") web->setLink(Link::linkWithURLString("https://example.org/later"), nullptr);
        if (change == "another linked") {
            plain->setLink(Link::linkWithURLString("https://example.org/later"), nullptr);
            plain->setNotes(draw::AttributedString(std::string_view("later")), nullptr);
        }
        auto data = renderer->dataRepresentationOfType(ExportTypePDF, 1.0);
        ASSERT_TRUE(data);
        Read pdf(*data);
        auto links = pdf.annots(0, "/Link");
        EXPECT_EQ(links.size(), 1u);
        // Skips the checks that index the first link when there is none to index or too many, but
        // lets the remaining cases run, which an ASSERT would not.
        if (links.size() != 1) continue;
        EXPECT_EQ(links[0].getKey("/A").getKey("/URI").getStringValue(), "https://example.org/pictured");
        const auto r = links[0].getKey("/Rect").getArrayAsRectangle();
        EXPECT_DOUBLE_EQ(r.llx, 10);
        EXPECT_DOUBLE_EQ(r.lly, 170);
        EXPECT_DOUBLE_EQ(r.urx, 60);
        EXPECT_DOUBLE_EQ(r.ury, 190);
        // In the last case the plain box has a note by now, but it had none when the snapshot was
        // taken.
        EXPECT_TRUE(pdf.annots(0, "/Text").empty());
    }
}
TEST(PDFFixupFailure, DataThatIsNoPDFGivesNothing) {
    // Construction accepts any bytes; the failure is reported by fixup() returning false, and the
    // result stays empty afterwards.
    ZDPDFFixup fixup(fnd::Bytes{'n', 'o', 'p', 'e'}, {});
    EXPECT_FALSE(fixup.fixup());
    EXPECT_FALSE(fixup.fixedPDF());
}

TEST_F(PDFFixupTest, TheAuthorNamesTheCreatorOnceAndOnlyGivenFieldsAreWritten) {
    // The same name given twice is written once, a single name stands without a line break
    // whichever field it came from, and two different names are joined by one. With neither, no
    // author is written.
    struct Case {
        std::string creator, modifier, title;
        std::string author;
    } cases[] = {
        {"Ann", "Ann", "", "Ann"},
        {"Ann", "", "Plan", "Ann"},
        {"", "Bob", "", "Bob"},
        {"Ann", "Bob", "", "Ann\nBob"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        ZDPDFFixup fixup(blankPDF({{300, 200}}), {a.get()});
        ZDPDFFixup::Metadata meta;
        meta.creator = c.creator;
        meta.lastModifier = c.modifier;
        meta.title = c.title;
        fixup.setMetadata(meta);
        // Having no metadata to write is not a failure: the last case must succeed as well.
        ASSERT_TRUE(fixup.fixup()) << c.creator << "/" << c.modifier;
        auto out = fixup.fixedPDF();
        ASSERT_TRUE(out);
        Read pdf(*out);
        QPDFObjectHandle info = pdf.pdf.getTrailer().getKey("/Info");
        EXPECT_EQ(pdf.info("/Author"), c.author) << c.creator << "/" << c.modifier;
        // The text comparison above cannot tell a missing author from an empty one, so the key
        // itself is checked: it must be absent when there is no name.
        EXPECT_EQ(info.hasKey("/Author"), !c.author.empty()) << c.creator << "/" << c.modifier;
        // A document never saved has no title to give.
        EXPECT_EQ(info.hasKey("/Title"), !c.title.empty()) << c.title;
        EXPECT_EQ(pdf.info("/Title"), c.title);
    }
}
