// Drawing targets: bitmaps by their pixels, PDF read back with poppler, EPS
// by its header, SVG parsed as XML, recordings replayed.

#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <poppler.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "draw/BackdropFilter.h"
#include "draw/BezierPath.h"
#include "draw/Color.h"
#include "draw/Context.h"
#include "draw/Targets.h"

namespace draw {
namespace {

// Pure primaries give exact 8-bit pixels, red reads back as 255, 0, 0, so tests can compare
// without a tolerance.
const Color Red = Color::calibratedRGB(1, 0, 0);
const Color Blue = Color::calibratedRGB(0, 0, 1);

// ---- bitmaps ----------------------------------------------------------------

TEST(BitmapTarget, PixelSizeScaleDpiAndBackground) {
    BitmapOptions o;
    o.scale = 2;
    o.background = Color::whiteColor();
    auto r = BitmapTarget::create({100.7, 50.2}, o);
    ASSERT_TRUE(r.ok());
    BitmapTarget& t = **r;
    // 100.7 * 2 = 201.4 and 50.2 * 2 = 100.4, so both sizes are cut down to whole pixels, 201 by
    // 100.
    EXPECT_EQ(t.pixelWidth(), 201);  // floor(points * scale)
    EXPECT_EQ(t.pixelHeight(), 100);
    // With no explicit dpi the value follows the scale: 72 points per inch times 2 is 144.
    EXPECT_DOUBLE_EQ(t.dpi(), 144);
    // The point size is worked back from the whole pixels, 201 / 2 = 100.5, so it can be smaller
    // than the 100.7 that was asked for.
    EXPECT_DOUBLE_EQ(t.size().width, 100.5);
    EXPECT_EQ(t.pixelAt(0, 0), (Rgba8{255, 255, 255, 255}));
    // The last pixel is at (200, 99). One column further, a read gives a default Rgba8 instead of
    // touching memory past the row.
    EXPECT_EQ(t.pixelAt(200, 99), (Rgba8{255, 255, 255, 255}));
    EXPECT_EQ(t.pixelAt(201, 0), (Rgba8{}));  // outside

    // A size in points that comes out below one pixel, even a negative one, is raised to one
    // pixel. A zero given directly in pixels is refused instead, as the next test shows.
    auto tiny = BitmapTarget::create({0.2, -3});
    ASSERT_TRUE(tiny.ok());
    EXPECT_EQ((*tiny)->pixelWidth(), 1);
    EXPECT_EQ((*tiny)->pixelHeight(), 1);

    BitmapOptions d;
    // An explicit dpi replaces the one derived from the scale.
    d.dpi = 300;
    auto withDpi = BitmapTarget::createWithPixels(30, 20, d);
    ASSERT_TRUE(withDpi.ok());
    EXPECT_DOUBLE_EQ((*withDpi)->dpi(), 300);
    // Cairo needs the rows of an image surface to start on four-byte boundaries, so callers must
    // step by the stride and not by a width of their own.
    EXPECT_EQ((*withDpi)->pixels().stride % 4, 0);
}

// A band of a flipped bitmap (its first row a row of a taller picture) has
// the rows of the whole picture drawn alike: slanted edges, curves, a soft
// shadow cut by the band's edges, a translucent transparency layer, a clip,
// at whole and fractional scales. (A layer's own shadow is made from the
// layer's pixels, which a band holds only within its rows: a picture drawn
// in bands draws each with the rows around it that cast shadows into it.)
TEST(BitmapTarget, ABandHasTheRowsOfTheWholePicture) {
    auto draw = [](Context& cx) {
        cx.fillRect({0, 0, 90, 70}, Color::whiteColor());
        BezierPath slanted;
        slanted.moveTo({5, 3});
        slanted.lineTo({60, 47});
        slanted.curveTo({70, 60}, {20, 66}, {8, 40});
        slanted.closePath();
        cx.saveGState();
        cx.setShadow({{2.5, 3}, 4, Color::blackColor().withAlpha(0.6)});
        cx.fill(slanted, Red);
        cx.restoreGState();
        cx.saveGState();
        cx.setAlpha(0.6);
        cx.beginTransparencyLayer();
        cx.fill(BezierPath::oval({40, 20, 35, 27}), Blue.withAlpha(0.7));
        cx.stroke(BezierPath::oval({45, 25, 20, 30}), Red);
        cx.endTransparencyLayer();
        cx.restoreGState();
        cx.saveGState();
        cx.clipToRect({10, 30, 50, 21.3});
        cx.setLineWidth(1.7);
        cx.strokeLine({0, 70}, {90, 10});
        cx.restoreGState();
    };
    for (double scale : {1.0, 2.0, 300.0 / 72}) {
        BitmapOptions o;
        o.scale = scale;
        o.flipped = true;
        auto whole = BitmapTarget::create({90, 70}, o);
        ASSERT_TRUE(whole.ok());
        draw((*whole)->context());
        const BitmapView all = (*whole)->pixels();
        for (int rows : {1, 7, 16, 61})
            for (bool reused : {false, true}) {
                SCOPED_TRACE(testing::Message() << scale << " px/pt, bands of " << rows << " rows"
                                                << (reused ? ", one bitmap started again for each" : ""));
                int differ = 0;
                o.firstRow = 0;
                auto one = BitmapTarget::createWithPixels(all.width, rows, o);
                ASSERT_TRUE(one.ok());
                // The last band's rows end the picture: it starts higher when reused.
                for (int top = 0; top < all.height; top += rows) {
                    const int from = reused ? std::min(top, all.height - rows) : top;
                    o.firstRow = from;
                    std::unique_ptr<BitmapTarget> made;
                    if (!reused) {
                        auto created = BitmapTarget::createWithPixels(all.width, std::min(rows, all.height - top), o);
                        ASSERT_TRUE(created.ok());
                        made = std::move(*created);
                    }
                    if (reused) (*one)->startBand(from);
                    BitmapTarget& band = reused ? **one : *made;
                    draw(band.context());
                    const BitmapView got = band.pixels();
                    for (int y = 0; y < got.height; ++y)
                        for (int x = 0; x < got.width; ++x)
                            differ += got.premultipliedAt(x, y) != all.premultipliedAt(x, from + y);
                }
                EXPECT_EQ(differ, 0);
            }
    }
}

// A band deep in a tall picture holds only its own rows (the rows above it
// are no memory of it: 128 MB of them here). Fills that blur or pixelate
// what lies beneath them from the picture's top to past the band read the
// band's rows alone, and the band's rows beyond the filters' reach of its
// edge are those of a band drawn with rows above it.
TEST(BitmapTarget, AFilterInABandReadsOnlyTheBandsRows) {
    constexpr int width = 1000, firstRow = 32000, rows = 30;
    auto draw = [](Context& cx) {
        for (int y = 31800; y < 32100; y += 5) cx.fillRect({0, double(y), 1000, 3}, y % 2 ? Red : Blue);
        cx.fillRect({0, 31950, 1000, 200}, Color::calibratedRGB(0, 1, 0, 0.3));
        EXPECT_TRUE(filterBackdrop(cx, BezierPath::rect({10, 0, 480, 32100}), BackdropFilter::Blur, 4, {}));
        EXPECT_TRUE(filterBackdrop(cx, BezierPath::rect({510, 0, 480, 32100}), BackdropFilter::Pixelate, 8, {}));
    };
    BitmapOptions o;
    o.flipped = true;
    o.firstRow = firstRow;
    auto band = BitmapTarget::createWithPixels(width, rows, o);
    ASSERT_TRUE(band.ok());
    draw((*band)->context());
    constexpr int above = 40;
    o.firstRow = firstRow - above;
    auto taller = BitmapTarget::createWithPixels(width, rows + above, o);
    ASSERT_TRUE(taller.ok());
    draw((*taller)->context());
    const BitmapView got = (*band)->pixels(), all = (*taller)->pixels();
    int differ = 0, changed = 0;
    // The blur reads 8 rows around each (three times its sigma of 2, and 2).
    for (int y = 8; y < rows; ++y)
        for (int x = 0; x < width; ++x) {
            differ += got.premultipliedAt(x, y) != all.premultipliedAt(x, above + y);
            changed += got.premultipliedAt(x, y) != got.premultipliedAt(x, y - 1);
        }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(changed, 0);
}

TEST(BitmapTarget, RefusesImpossibleSizesAndScales) {
    // One side of a million pixels is beyond cairo's limit of 32767 per side, although the total
    // of ten million pixels would be moderate.
    EXPECT_FALSE(BitmapTarget::create({1e6, 10}).ok());
    // Here each side is within cairo's limit, but 900 million pixels of four bytes would take
    // about 3.6 GB, so the product has to be checked too.
    EXPECT_FALSE(BitmapTarget::createWithPixels(30000, 30000).ok());  // too many pixels
    BitmapOptions bad;
    bad.scale = 0;
    EXPECT_FALSE(BitmapTarget::create({10, 10}, bad).ok());
    // NaN compares false with every number, so a check written only as "scale <= 0" would let it
    // through. It needs its own case.
    bad.scale = std::nan("");
    EXPECT_FALSE(BitmapTarget::create({10, 10}, bad).ok());
    EXPECT_FALSE(BitmapTarget::createWithPixels(0, 5).ok());
}

TEST(BitmapTarget, SnapshotImageHasThePixelsAndPointSize) {
    BitmapOptions o;
    o.scale = 2;
    auto t = std::move(BitmapTarget::create({20, 10}, o)).value();
    // At scale 2 the 10 points of red cover pixel columns 0 to 19. No background is set, so
    // columns 20 to 39 stay fully transparent.
    t->context().fillRect({0, 0, 10, 10}, Red);  // left half
    auto image = t->makeImage();
    ASSERT_TRUE(image.ok());
    EXPECT_EQ((*image)->pixelWidth(), 40);
    // The image carries its size in points, 40 pixels / 2 = 20, so it draws at the size of the
    // target and not at twice that.
    EXPECT_NEAR((*image)->size().width, 20, 1e-9);
    EXPECT_EQ((*image)->colorAt(5, 5), (Rgba8{255, 0, 0, 255}));
    EXPECT_EQ((*image)->colorAt(35, 5).a, 0);
    // Later drawing does not change the snapshot.
    t->context().fillRect({0, 0, 20, 10}, Blue);
    // The blue fill covered this pixel in the target. An image that shared the target's pixels
    // would now read blue here.
    EXPECT_EQ((*image)->colorAt(5, 5), (Rgba8{255, 0, 0, 255}));
}

// ---- PDF ----------------------------------------------------------------------

struct PdfDoc {
    // Stays null when poppler cannot parse the data, so each test asserts on it before use. The
    // destructor drops the one reference held here.
    PopplerDocument* doc = nullptr;
    explicit PdfDoc(const fnd::Bytes& data) {
        // g_bytes_new copies the data, and the document keeps what it needs, so the local
        // reference can be dropped right after the call.
        GBytes* bytes = g_bytes_new(data.data(), data.size());
        GError* error = nullptr;
        doc = poppler_document_new_from_bytes(bytes, nullptr, &error);
        g_bytes_unref(bytes);
        if (error) {
            // ADD_FAILURE records the error and goes on. The ASSERT macros return from the
            // function, which a constructor does not allow.
            ADD_FAILURE() << error->message;
            g_error_free(error);
        }
    }
    ~PdfDoc() {
        if (doc) g_object_unref(doc);
    }
};

// Holds plain copies of what poppler reports, so a link can still be examined after poppler's own
// list has been freed.
struct LinkInfo {
    double x1, y1, x2, y2;
    PopplerActionType type;
    std::string uri;
    std::string dest;
};

// Collects the links of one page, counted from 0, in the order in which poppler lists them.
std::vector<LinkInfo> linksOf(PopplerDocument* doc, int page) {
    std::vector<LinkInfo> out;
    PopplerPage* p = poppler_document_get_page(doc, page);
    GList* list = poppler_page_get_link_mapping(p);
    for (GList* l = list; l; l = l->next) {
        auto* m = static_cast<PopplerLinkMapping*>(l->data);
        LinkInfo info{m->area.x1, m->area.y1, m->area.x2, m->area.y2, m->action->type, {}, {}};
        // PopplerAction is a union, so the type has to be checked before a member such as uri or
        // goto_dest is read.
        if (m->action->type == POPPLER_ACTION_URI && m->action->uri.uri) info.uri = m->action->uri.uri;
        if (m->action->type == POPPLER_ACTION_GOTO_DEST && m->action->goto_dest.dest &&
            m->action->goto_dest.dest->type == POPPLER_DEST_NAMED)
            info.dest = m->action->goto_dest.dest->named_dest;
        out.push_back(info);
    }
    // This frees the mappings together with their actions and strings, so everything wanted from
    // them must have been copied by now.
    poppler_page_free_link_mapping(list);
    g_object_unref(p);
    return out;
}

TEST(PDFTarget, PagesOfTheirOwnSizesWithMetadata) {
    PDFDocumentInfo info;
    info.title = "Zoo Plan";
    info.author = "Ada";
    info.subject = "Cages";
    info.creator = "ZorvDravel";
    // A fixed whole second can be compared exactly. A time zone slip while writing or reading the
    // PDF date would show as a difference of hours.
    info.creationDate = std::chrono::system_clock::from_time_t(1700000000);
    auto t = std::move(PDFTarget::create(OutputDestination::memory(), info)).value();
    t->beginPage({200, 100}).fillRect({10, 10, 20, 20}, Red);
    t->endPage();
    // This page is left open on purpose, to show that the next beginPage closes it without losing
    // it or merging the two.
    t->beginPage({300, 400});
    t->beginPage({50, 60});  // ends the previous page
    EXPECT_EQ(t->pageCount(), 3);
    // finish also closes the third page, which has no endPage of its own, and afterwards there is
    // no context left to draw into.
    ASSERT_TRUE(t->finish().ok());
    EXPECT_EQ(t->currentContext(), nullptr);

    PdfDoc pdf(t->data());
    ASSERT_NE(pdf.doc, nullptr);
    ASSERT_EQ(poppler_document_get_n_pages(pdf.doc), 3);
    const double sizes[3][2] = {{200, 100}, {300, 400}, {50, 60}};
    // Poppler counts pages from 0 here, so the table is in drawing order. The size belongs to each
    // page and not to the document.
    for (int i = 0; i < 3; ++i) {
        PopplerPage* p = poppler_document_get_page(pdf.doc, i);
        double w = 0, h = 0;
        poppler_page_get_size(p, &w, &h);
        EXPECT_NEAR(w, sizes[i][0], 0.01);
        EXPECT_NEAR(h, sizes[i][1], 0.01);
        g_object_unref(p);
    }
    // Poppler hands over an allocated string, or null if the entry is absent. The helper copies
    // it, frees it and turns null into an empty string.
    auto str = [](gchar* s) {
        std::string v = s ? s : "";
        g_free(s);
        return v;
    };
    EXPECT_EQ(str(poppler_document_get_title(pdf.doc)), "Zoo Plan");
    EXPECT_EQ(str(poppler_document_get_author(pdf.doc)), "Ada");
    EXPECT_EQ(str(poppler_document_get_subject(pdf.doc)), "Cages");
    EXPECT_EQ(str(poppler_document_get_creator(pdf.doc)), "ZorvDravel");
    EXPECT_EQ(poppler_document_get_creation_date(pdf.doc), 1700000000);
}

TEST(PDFTarget, LinksAndDestinationsLandWhereTheyWereDrawn) {
    auto t = std::move(PDFTarget::create(OutputDestination::memory())).value();
    Context& c1 = t->beginPage({200, 100});
    EXPECT_TRUE(c1.info().supportsLinks);
    // Quotes, parentheses and backslashes in a URL can neither add link
    // attributes nor end the PDF string early: the link keeps its one URI,
    // with the characters a PDF string cannot hold percent-encoded.
    const std::string url = "https://example.com/a'b\\c) /S /Launch (x dest='y'";
    c1.translate(10, 0);  // links follow the current transform
    c1.addLinkToURL({10, 20, 30, 40}, url);
    // The link names a destination that does not exist yet. It is only defined on the next page,
    // so references forward have to work.
    c1.addLinkToDestination({100, 10, 20, 10}, "Second (Canvas");
    t->endPage();
    Context& c2 = t->beginPage({300, 400});
    // Drawing space has y up, so y = 400 is the top edge of this 400 point high page.
    c2.addDestination("Second (Canvas", {0, 400});
    ASSERT_TRUE(t->finish().ok());
    ASSERT_FALSE(t->data().empty());

    PdfDoc pdf(t->data());
    ASSERT_NE(pdf.doc, nullptr);
    auto links = linksOf(pdf.doc, 0);
    ASSERT_EQ(links.size(), 2u);
    const LinkInfo* uri = nullptr;
    const LinkInfo* go = nullptr;
    // The order of the links is not relied on. If both had the same type, one pointer would stay
    // null and the assertion below would fail.
    for (const auto& l : links) (l.type == POPPLER_ACTION_URI ? uri : go) = &l;
    ASSERT_TRUE(uri && go);
    EXPECT_EQ(uri->uri, "https://example.com/a'b%5Cc%29%20/S%20/Launch%20%28x%20dest='y'");
    // poppler reports link areas in PDF page space: bottom-left origin, y up.
    EXPECT_NEAR(uri->x1, 20, 0.01);
    // Page drawing is y up like PDF space, so y stays 20 to 60, while the translation moves x from
    // 10..40 to 20..50.
    EXPECT_NEAR(uri->y1, 20, 0.01);
    EXPECT_NEAR(uri->x2, 50, 0.01);
    EXPECT_NEAR(uri->y2, 60, 0.01);
    EXPECT_EQ(go->type, POPPLER_ACTION_GOTO_DEST);
    EXPECT_EQ(go->dest, pdfDestinationKey("Second (Canvas"));
    // The parenthesis is escaped and the space is kept. Link and destination must go through the
    // same key function, or the names would no longer match.
    EXPECT_EQ(pdfDestinationKey("Second (Canvas"), "Second %28Canvas");
    EXPECT_NEAR(go->x1, 110, 0.01);

    PopplerDest* dest = poppler_document_find_dest(pdf.doc, pdfDestinationKey("Second (Canvas").c_str());
    ASSERT_NE(dest, nullptr);
    // A destination counts pages from 1, whereas poppler_document_get_page counts from 0, so 2 is
    // the second page drawn.
    EXPECT_EQ(dest->page_num, 2);
    EXPECT_NEAR(dest->top, 400, 0.01);
    poppler_dest_free(dest);
}

TEST(PDFTarget, OutlineEntriesNestAndLeadToTheirPages) {
    auto t = std::move(PDFTarget::create(OutputDestination::memory())).value();
    // Entries can be added before any page exists. The page is a zero-based index with a point on
    // it, and the returned number serves as the parent for nested entries.
    const int top = t->addOutlineEntry(PDFTarget::OutlineRoot, "Canvas 1", 0, {0, 100});
    // This entry points to a name instead of a page. The name is defined only later, while the
    // first page is drawn.
    t->addOutlineEntry(top, "Detail", "detail");
    t->addOutlineEntry(PDFTarget::OutlineRoot, "Canvas 2", 1, {0, 300});  // a page drawn later
    t->beginPage({200, 100}).addDestination("detail", {50, 50});
    t->beginPage({200, 300});
    ASSERT_TRUE(t->finish().ok());

    PdfDoc pdf(t->data());
    ASSERT_NE(pdf.doc, nullptr);
    // Poppler returns null for a document without an outline, so a valid iterator already stands
    // on an entry, which is why the loop tests at its end.
    PopplerIndexIter* it = poppler_index_iter_new(pdf.doc);
    ASSERT_NE(it, nullptr);
    std::vector<std::string> titles;
    std::vector<int> pages;
    std::vector<double> tops;
    do {
        PopplerAction* a = poppler_index_iter_get_action(it);
        titles.push_back(a->any.title ? a->any.title : "");
        if (a->type == POPPLER_ACTION_GOTO_DEST && a->goto_dest.dest) {
            pages.push_back(a->goto_dest.dest->page_num);
            tops.push_back(a->goto_dest.dest->top);
        }
        // The iterator moves among siblings only, so nested entries have to be fetched through
        // get_child. Only the first entry has one.
        if (titles.size() == 1) {
            PopplerIndexIter* child = poppler_index_iter_get_child(it);
            ASSERT_NE(child, nullptr);
            PopplerAction* ca = poppler_index_iter_get_action(child);
            EXPECT_STREQ(ca->any.title, "Detail");
            poppler_action_free(ca);
            poppler_index_iter_free(child);
        }
        poppler_action_free(a);
    } while (poppler_index_iter_next(it));
    poppler_index_iter_free(it);
    EXPECT_EQ(titles, (std::vector<std::string>{"Canvas 1", "Canvas 2"}));
    // Indexes 0 and 1 come back as 1 and 2 because destinations count from 1.
    EXPECT_EQ(pages, (std::vector<int>{1, 2}));
    // The entries lead to the tops of their pages (PDF space, y up).
    ASSERT_EQ(tops.size(), 2u);
    EXPECT_NEAR(tops[0], 100, 0.01);
    EXPECT_NEAR(tops[1], 300, 0.01);
}

TEST(PDFTarget, ShadowsAreDrawnAtTheirOffsetInVectorOutput) {
    auto t = std::move(PDFTarget::create(OutputDestination::memory())).value();
    Context& c = t->beginPage({100, 100});
    // With y up, an offset of -20 moves the shadow down: 50..80 becomes 30..60, and x 20..50
    // becomes 40..70.
    c.setShadow({Size(20, -20), 2, Color::blackColor()});
    c.fillRect({20, 50, 30, 30}, Red);  // shadow at 40..70 x 30..60
    ASSERT_TRUE(t->finish().ok());

    PdfDoc pdf(t->data());
    ASSERT_NE(pdf.doc, nullptr);
    PopplerPage* page = poppler_document_get_page(pdf.doc, 0);
    // At scale 1 one point is one pixel, and the opaque white background makes uncovered places
    // read as white rather than transparent.
    auto bitmap = std::move(BitmapTarget::create({100, 100}, BitmapOptions{1, 0, true, Color::whiteColor()})).value();
    poppler_page_render(page, bitmap->context().cairo());
    g_object_unref(page);
    // The bitmap is flipped (top-left origin) like the PDF page rendering.
    const Rgba8 shape = bitmap->colorAtPoint({35, 100 - 65});
    // (60, 40) lies in the shadow but to the right of the shape, which ends at x = 50, so the
    // shape cannot hide it. The loose limits leave room for the blur.
    const Rgba8 shadow = bitmap->colorAtPoint({60, 100 - 40});
    const Rgba8 clear = bitmap->colorAtPoint({10, 100 - 10});
    EXPECT_GT(shape.r, 200);
    EXPECT_LT(shape.g, 60);
    EXPECT_LT(shadow.r, 60);
    EXPECT_LT(shadow.g, 60);
    EXPECT_GT(clear.g, 240);
}

TEST(PDFTarget, WritesToAFileAndReportsAnUnwritablePath) {
    // The process id keeps test processes that run at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("zd-targets-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "out.pdf").string();
    {
        auto t = std::move(PDFTarget::create(OutputDestination::file(path))).value();
        t->beginPage({100, 100}).fillRect({0, 0, 50, 50}, Blue);
        EXPECT_TRUE(t->finish().ok());
        // With a file as destination the bytes go to disk, and data() stays empty even after a
        // successful finish.
        EXPECT_TRUE(t->data().empty());
    }
    std::ifstream in(path, std::ios::binary);
    // The buffer starts as zero bytes, so a missing or too short file fails the comparison below.
    std::string head(5, '\0');
    in.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");

    // The directory "missing" is never created, so opening the file fails. The error has to come
    // from create, before anything is drawn.
    auto bad = PDFTarget::create(OutputDestination::file((dir / "missing" / "x.pdf").string()));
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().domain, fnd::PosixErrorDomain);
    std::filesystem::remove_all(dir);
}

// ---- PostScript, EPS and SVG ---------------------------------------------------------

std::string text(const fnd::Bytes& b) { return std::string(b.begin(), b.end()); }

TEST(PostScriptTarget, EPSHasTheVersionLineAndThePageAsBoundingBox) {
    auto t = std::move(PostScriptTarget::create(OutputDestination::memory(), true)).value();
    EXPECT_TRUE(t->isEPS());
    // The ink covers only 50..60 by 20..30. A box cropped to the ink would read 50 20 60 30
    // instead of the whole page.
    t->beginPage({200, 100}).fillRect({50, 20, 10, 10}, Red);  // ink covers only a part
    ASSERT_TRUE(t->finish().ok());
    const std::string ps = text(t->data());
    // rfind with position 0 can match only at the very start, which makes it a prefix test.
    EXPECT_EQ(ps.rfind("%!PS-Adobe-3.0 EPSF-3.0", 0), 0u);
    EXPECT_NE(ps.find("%%BoundingBox: 0 0 200 100"), std::string::npos) << ps.substr(0, 400);
}

TEST(PostScriptTarget, PostScriptKeepsEveryPage) {
    auto t = std::move(PostScriptTarget::create(OutputDestination::memory(), false)).value();
    t->beginPage({200, 100}).fillRect({0, 0, 10, 10}, Red);
    t->beginPage({100, 200}).fillRect({0, 0, 10, 10}, Blue);
    ASSERT_TRUE(t->finish().ok());
    const std::string ps = text(t->data());
    EXPECT_EQ(ps.rfind("%!PS-Adobe-3.0", 0), 0u);
    EXPECT_EQ(ps.find("EPSF"), std::string::npos);
    EXPECT_NE(ps.find("%%Pages: 2"), std::string::npos);
}

TEST(SVGTarget, OutputIsAnSvgDocumentOfTheGivenSize) {
    auto t = std::move(SVGTarget::create(OutputDestination::memory(), {200, 100})).value();
    t->context().fillRect({10, 10, 20, 20}, Red);
    ASSERT_TRUE(t->finish().ok());
    const fnd::Bytes& data = t->data();
    // NONET keeps the parser from fetching anything over the network, and NOERROR silences its
    // messages, so a null document is the sign of malformed XML.
    xmlDocPtr doc = xmlReadMemory(reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size()),
                                  "out.svg", nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR);
    ASSERT_NE(doc, nullptr);
    xmlNodePtr root = xmlDocGetRootElement(doc);
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(root->name), "svg");
    // xmlGetProp returns a copy the caller must free, or null. A missing attribute becomes an
    // empty string, which atof reads as 0, so the size checks fail.
    auto attr = [&](const char* name) {
        xmlChar* v = xmlGetProp(root, reinterpret_cast<const xmlChar*>(name));
        std::string s = v ? reinterpret_cast<const char*>(v) : "";
        xmlFree(v);
        return s;
    };
    // atof stops at the first character that is not part of the number, so a unit after the 200
    // does no harm here and is checked separately.
    EXPECT_DOUBLE_EQ(std::atof(attr("width").c_str()), 200);
    EXPECT_DOUBLE_EQ(std::atof(attr("height").c_str()), 100);
    EXPECT_NE(attr("width").find("pt"), std::string::npos);
    xmlFreeDoc(doc);
}

// A transparency layer and a translucent fill are composed as groups, which
// the SVG document keeps as drawings of their own (not pictures); under the
// sanitizer build this also shows that writing them loses no memory.
TEST(SVGTarget, TranslucentDrawingAndLayersStayVectorGroups) {
    auto t = std::move(SVGTarget::create(OutputDestination::memory(), {200, 100})).value();
    Context& c = t->context();
    c.saveGState();
    c.setAlpha(0.5);
    c.beginTransparencyLayer();
    c.fillRect({10, 10, 40, 40}, Red);
    c.fillRect({30, 30, 40, 40}, Blue);
    c.endTransparencyLayer();
    c.restoreGState();
    ASSERT_TRUE(t->finish().ok());
    const std::string svg = text(t->data());
    // The layer is one group of both paths, drawn through a mask of the alpha.
    EXPECT_NE(svg.find("<use xlink:href=\"#surface"), std::string::npos) << svg;
    EXPECT_NE(svg.find("fill-opacity:0.5"), std::string::npos) << svg;
    EXPECT_NE(svg.find("fill:rgb(100%,0%,0%)"), std::string::npos) << svg;
    EXPECT_NE(svg.find("fill:rgb(0%,0%,100%)"), std::string::npos) << svg;
    EXPECT_EQ(svg.find("<image"), std::string::npos) << svg;
}

// SVG readers take a clip's rule from its clip path, not from the group it
// cuts: an even-odd clip (the outside of an outline) carries its rule there,
// a clip by the default rule nothing, in memory and in a file alike.
TEST(SVGTarget, AnEvenOddClipCarriesItsRuleOnItsClipPath) {
    const auto dir = std::filesystem::temp_directory_path() / ("zd-svg-clips-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "clips.svg").string();
    for (const bool toFile : {false, true}) {
        SCOPED_TRACE(toFile ? "file" : "memory");
        auto t = std::move(SVGTarget::create(toFile ? OutputDestination::file(path) : OutputDestination::memory(),
                                             {200, 100}))
                     .value();
        Context& c = t->context();
        BezierPath outside = BezierPath::rect({0, 0, 100, 100});
        outside.append(BezierPath::oval({20, 20, 60, 60}));
        c.saveGState();
        c.clip(outside, WindingRule::EvenOdd);
        c.fillRect({0, 0, 100, 100}, Red);
        c.restoreGState();
        c.saveGState();
        c.clip(BezierPath::oval({120, 20, 60, 60}), WindingRule::NonZero);
        c.fillRect({100, 0, 100, 100}, Blue);
        c.restoreGState();
        ASSERT_TRUE(t->finish().ok());
        std::string svg = text(t->data());
        if (toFile) {
            std::ifstream in(path, std::ios::binary);
            svg.assign(std::istreambuf_iterator<char>(in), {});
        }
        // Each clip path and the rule of the group that uses it.
        int evenOdd = 0, nonZero = 0;
        const std::string use = "<g clip-path=\"url(#";
        for (std::size_t at = svg.find(use); at != std::string::npos; at = svg.find(use, at + 1)) {
            const std::size_t from = at + use.size(), to = svg.find(')', from);
            const std::string id = svg.substr(from, to - from);
            const bool odd = svg.compare(to, 22, ")\" clip-rule=\"evenodd\"") == 0;
            (odd ? evenOdd : nonZero)++;
            const std::size_t def = svg.find("<clipPath id=\"" + id + "\"");
            ASSERT_NE(def, std::string::npos) << id;
            const std::string tag = svg.substr(def, svg.find('>', def) - def);
            EXPECT_EQ(tag.find("clip-rule=\"evenodd\"") != std::string::npos, odd) << tag;
        }
        EXPECT_GE(evenOdd, 1) << svg;
        EXPECT_GE(nonZero, 1) << svg;
    }
    std::filesystem::remove_all(dir);
}

// ---- recording ------------------------------------------------------------------------

void drawScene(Context& c) {
    c.fillRect({10, 10, 40, 30}, Red);
    c.saveGState();
    c.setShadow({Size(4, -4), 3, Color::blackColor()});
    c.fill(BezierPath::oval({40, 30, 40, 50}), Blue);
    c.restoreGState();
    BezierPath p = BezierPath::line({5, 90}, {95, 60});
    p.setLineWidth(3);
    c.stroke(p, Color::calibratedRGB(0, 0.5, 0));
}

TEST(RecordingTarget, ReplayGivesTheSamePixelsAsDirectDrawing) {
    auto direct = std::move(BitmapTarget::create({100, 100})).value();
    drawScene(direct->context());

    RecordingTarget rec;
    drawScene(rec.context());
    auto replayed = std::move(BitmapTarget::create({100, 100})).value();
    rec.replay(replayed->context());

    // Keeps the largest difference of any channel over all 10,000 pixels. An average would hide a
    // few badly wrong ones.
    int worst = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const Rgba8 a = direct->pixelAt(x, y), b = replayed->pixelAt(x, y);
            worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b),
                              std::abs(a.a - b.a)});
        }
    // The shadow is kept in the recording as a bitmap at twice the
    // resolution, so its blurred edge may differ by a few levels.
    EXPECT_LE(worst, 8);
    EXPECT_GT(direct->colorAtPoint({20, 20}).a, 0);  // something was drawn
}

TEST(RecordingTarget, InkBoundsAndReplayAtATransform) {
    RecordingTarget rec;
    rec.context().fillRect({10, 20, 30, 40}, Red);
    const Rect ink = rec.inkBounds();
    // The rectangle spans 10 to 40 and 20 to 60. One unit of tolerance allows for bounds that are
    // not tight to the edge.
    EXPECT_NEAR(ink.x(), 10, 1);
    EXPECT_NEAR(ink.y(), 20, 1);
    EXPECT_NEAR(ink.maxX(), 40, 1);
    EXPECT_NEAR(ink.maxY(), 60, 1);
    EXPECT_TRUE(RecordingTarget().inkBounds().isEmpty());

    auto t = std::move(BitmapTarget::create({100, 100})).value();
    // The transform applies to this replay only: x 10..40 lands at 60..90, so 25 is now empty and
    // 75 is red. The recording itself can be replayed again below.
    rec.replay(t->context(), AffineTransform::translation(50, 0));
    EXPECT_EQ(t->colorAtPoint({25, 40}).a, 0);
    EXPECT_EQ(t->colorAtPoint({75, 40}), (Rgba8{255, 0, 0, 255}));

    // Replayed into a PDF it stays vector drawing of the right place.
    auto pdf = std::move(PDFTarget::create(OutputDestination::memory())).value();
    rec.replay(pdf->beginPage({100, 100}));
    ASSERT_TRUE(pdf->finish().ok());
    PdfDoc doc(pdf->data());
    ASSERT_NE(doc.doc, nullptr);
    EXPECT_EQ(poppler_document_get_n_pages(doc.doc), 1);
}

}  // namespace
}  // namespace draw
