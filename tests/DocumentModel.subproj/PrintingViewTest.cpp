// The printing view's pages: how canvases are laid out on paper, which
// canvases print, and which layers are drawn.

#include <cairo.h>
#include <poppler.h>

#include <gtest/gtest.h>

#include "DocumentModel.subproj/PrintingView.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "kit/PrintOperation.h"

namespace {

// Owns the Poppler document for as long as the object lives. Data that is not a PDF leaves `doc`
// null and pages() gives -1, so a page count check fails cleanly; size() and hasInk() need a
// document that opened.
struct PDF {
    explicit PDF(const fnd::Bytes& data) {
        // g_bytes_new copies the data, so a PDF can be made from a temporary such as the result of
        // print() and read after that is gone.
        GBytes* bytes = g_bytes_new(data.data(), data.size());
        doc = poppler_document_new_from_bytes(bytes, nullptr, nullptr);
        g_bytes_unref(bytes);
    }
    ~PDF() {
        if (doc) g_object_unref(doc);
    }
    int pages() const { return doc ? poppler_document_get_n_pages(doc) : -1; }
    draw::Size size(int page) const {
        PopplerPage* p = poppler_document_get_page(doc, page);
        double w = 0, h = 0;
        poppler_page_get_size(p, &w, &h);
        g_object_unref(p);
        return {w, h};
    }
    // Whether anything but white was drawn on the page.
    bool hasInk(int page) const {
        PopplerPage* p = poppler_document_get_page(doc, page);
        double w = 0, h = 0;
        poppler_page_get_size(p, &w, &h);
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(w), int(h));
        cairo_t* cr = cairo_create(s);
        // A new RGB24 surface is all zeros, which is black. Without this white ground every page
        // would count as having ink.
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        poppler_page_render_for_printing(p, cr);
        cairo_destroy(cr);
        cairo_surface_flush(s);
        bool ink = false;
        const unsigned char* px = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < int(h) && !ink; ++y)
            for (int x = 0; x < int(w) && !ink; ++x) {
                // An RGB24 pixel takes four bytes, and rows lie `stride` bytes apart, which can be
                // more than four times the width.
                const auto* q = px + y * stride + x * 4;
                // A pixel counts when one of its channels is below half, so a pale edge such as
                // grey 200 is not ink. The three colour bytes are treated alike, so their order in
                // memory does not matter.
                ink = q[0] < 128 || q[1] < 128 || q[2] < 128;
            }
        cairo_surface_destroy(s);
        g_object_unref(p);
        return ink;
    }
    PopplerDocument* doc = nullptr;
};

class PrintingViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        portfolio = std::make_shared<ZDPortfolio>();
        if (portfolio->models().empty()) portfolio->addModelWithUndoManager(nullptr);
    }
    // Adds canvases until index i exists. canvas(2) on a portfolio with one canvas therefore makes
    // the second one too, and that one can add pages of its own to what is printed.
    std::shared_ptr<ZDModel> canvas(std::size_t i) {
        while (portfolio->models().size() <= i) portfolio->addModelWithUndoManager(nullptr);
        return portfolio->models()[i];
    }
    // Prints with the fixture's `info`, so paper, margins and scale must be set before the call. A
    // failure is recorded with EXPECT because ASSERT cannot be used in a function that returns a
    // value; the empty bytes then make PDF report -1 pages.
    fnd::Bytes print(const std::shared_ptr<PrintingView>& view) {
        kit::PrintOperation op(view, info);
        auto data = op.pdfData();
        EXPECT_TRUE(data.ok());
        return data.ok() ? *data : fnd::Bytes{};
    }
    std::shared_ptr<ZDPortfolio> portfolio;
    kit::PrintInfo info;
};

TEST_F(PrintingViewTest, CanvasesAreLaidOutOnPagesOfThePaper) {
    info.setPaperSize({612, 792});
    auto paged = canvas(0);
    paged->setCanvasSizeIsMeasuredInPages(true, nullptr);
    paged->setPageSize({612, 792}, nullptr);
    paged->setHorizontalPages(3, 2, nullptr);
    auto small = canvas(1);
    small->setCanvasSizeIsMeasuredInPages(false, nullptr);
    small->setCanvasSize({300, 200}, nullptr);
    auto large = canvas(2);
    large->setCanvasSizeIsMeasuredInPages(false, nullptr);
    large->setCanvasSize({1224, 792}, nullptr);

    auto view = std::make_shared<PrintingView>(portfolio);
    const auto pages = view->pages(info);
    ASSERT_EQ(pages.size(), 8u);  // 3 x 2 pages, then one page each
    // Pages run along a row before going down. With three across, indices 0 to 2 are the first row
    // and 3 to 5 the second, so index 4 is the second column of the second row: one page width and
    // one page height from the canvas's origin.
    EXPECT_EQ(pages[4].source.origin, draw::Point(paged->finiteCanvasRect().minX() + 612,
                                                  paged->finiteCanvasRect().minY() + 792));
    EXPECT_DOUBLE_EQ(pages[0].scale, 1.0);
    EXPECT_DOUBLE_EQ(pages[6].scale, 1.0);  // smaller than the paper: not enlarged
    EXPECT_DOUBLE_EQ(pages[7].scale, 0.5);  // twice the paper's width: halved

    PDF pdf(print(view));
    ASSERT_EQ(pdf.pages(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(pdf.size(i), draw::Size(612, 792)) << i;

    info.setOrientation(kit::PrintOrientation::Landscape);
    // The selection narrows the print to one canvas, so the eight pages become one. The same 612 x
    // 792 paper turned to landscape gives a page of 792 x 612.
    view->setSelectedCanvases({small});
    PDF landscape(print(view));
    ASSERT_EQ(landscape.pages(), 1);
    EXPECT_EQ(landscape.size(0), draw::Size(792, 612));
}

TEST_F(PrintingViewTest, LayersThatDoNotPrintAreLeftOutUnlessIgnored) {
    auto c = canvas(0);
    c->setCanvasSizeIsMeasuredInPages(false, nullptr);
    c->setCanvasSize({400, 400}, nullptr);
    // The shape is placed relative to the canvas's own origin, so the test does not depend on the
    // canvas starting at (0, 0).
    const draw::Point o = c->finiteCanvasRect().origin;
    c->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {o.x + 50, o.y + 50, 200, 200}), nullptr);
    auto view = std::make_shared<PrintingView>(portfolio);
    view->setIsPrinting(true);
    EXPECT_TRUE(PDF(print(view)).hasInk(0));

    // The same view is printed three times. Between the prints only the layers' setting and then
    // the ignore flag change, so a difference in ink can come from nothing else.
    for (const auto& layer : c->combinedLayers()) layer->setIsPrintable(false, nullptr);
    EXPECT_FALSE(PDF(print(view)).hasInk(0));
    view->setIgnorePrintableSetting(true);
    EXPECT_TRUE(PDF(print(view)).hasInk(0));
}

}  // namespace

TEST_F(PrintingViewTest, ThePageSetupScaleMultipliesEveryPagesScale) {
    auto paged = canvas(0);
    paged->setCanvasSizeIsMeasuredInPages(true, nullptr);
    paged->setPageSize({612, 792}, nullptr);
    paged->setHorizontalPages(1, 1, nullptr);
    auto large = canvas(1);
    large->setCanvasSizeIsMeasuredInPages(false, nullptr);
    large->setCanvasSize({1224, 792}, nullptr);
    info.setPaperSize({612, 792});
    info.setScale(0.5);
    auto view = std::make_shared<PrintingView>(portfolio);
    const auto pages = view->pages(info);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_DOUBLE_EQ(pages[0].scale, 0.5);
    EXPECT_DOUBLE_EQ(pages[1].scale, 0.25);  // fitted to the paper, then halved
}

TEST_F(PrintingViewTest, CanvasesWithNothingToPrintHaveNoPagesUnlessIgnored) {
    for (std::size_t i = 0; i < 3; ++i) {
        canvas(i)->setCanvasSizeIsMeasuredInPages(true, nullptr);
        canvas(i)->setPageSize({612, 792}, nullptr);
    }
    canvas(0)->setHorizontalPages(2, 1, nullptr);
    canvas(1)->setHorizontalPages(1, 1, nullptr);
    canvas(2)->setHorizontalPages(3, 1, nullptr);
    for (const auto& layer : canvas(1)->combinedLayers()) layer->setIsPrintable(false, nullptr);
    info.setPaperSize({612, 792});
    auto view = std::make_shared<PrintingView>(portfolio);
    auto pages = view->pages(info);
    // The canvases have 2, 1 and 3 pages. The middle one has no printable layer and drops out,
    // leaving 2 + 3 = 5, and index 2 is the third canvas's first page. With the setting ignored
    // all 6 return and index 2 belongs to the middle canvas.
    ASSERT_EQ(pages.size(), 5u);
    EXPECT_EQ(pages[2].canvas, canvas(2));  // page 3 is the third canvas's first
    view->setIgnorePrintableSetting(true);
    pages = view->pages(info);
    ASSERT_EQ(pages.size(), 6u);
    EXPECT_EQ(pages[2].canvas, canvas(1));
}

TEST_F(PrintingViewTest, PagesSitAtTheMarginsOrCentredAndStayOnThePaper) {
    info.setPaperSize({612, 792});
    info.setMargins(36, 18, 36, 18);
    // The pages carry no canvas: placement() is asked to work from the source rectangle, the scale
    // and the turn alone.
    PrintingView::Page small{nullptr, {0, 0, 100, 50}, 1.0, false};
    PrintingView::Page full{nullptr, {0, 0, 612, 792}, 1.0, false};
    PrintingView::Page turned{nullptr, {0, 0, 100, 50}, 2.0, true};  // 100 x 200 on paper
    // Uncentred, the small page sits at the left margin 18 and top margin 36. Centred it is at
    // (612 - 100) / 2 = 256 and (792 - 50) / 2 = 371. The full page would run off the paper if
    // moved in by the margins, so it stays at the corner. The turned one is 50 * 2 = 100 wide and
    // 100 * 2 = 200 high, hence (792 - 200) / 2 = 296.
    struct Case {
        const PrintingView::Page* page;
        bool centred;
        draw::Point at;
    } cases[] = {
        {&small, false, {18, 36}}, {&small, true, {256, 371}}, {&full, false, {0, 0}},
        {&full, true, {0, 0}},     {&turned, true, {256, 296}},
    };
    // `info` is shared by the cases, so each one sets both keys, also when false; otherwise the
    // choice of the case before would carry over.
    for (const Case& c : cases) {
        info.dictionary().set(kit::PrintInfo::HorizontallyCenteredKey, fnd::Value(c.centred));
        info.dictionary().set(kit::PrintInfo::VerticallyCenteredKey, fnd::Value(c.centred));
        EXPECT_EQ(PrintingView::placement(*c.page, info), c.at) << c.centred;
    }
}

TEST_F(PrintingViewTest, ACanvasTurnedAgainstThePaperIsDrawnAQuarterRound) {
    auto c = canvas(0);
    c->setCanvasSizeIsMeasuredInPages(false, nullptr);
    c->setCanvasSize({400, 200}, nullptr);
    c->setPageOrientation(1, nullptr);
    const draw::Point o = c->finiteCanvasRect().origin;
    // A box at the canvas's left end.
    c->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {o.x, o.y, 100, 200}), nullptr);
    info.setPaperSize({612, 792});
    info.setMargins(0, 0, 0, 0);
    auto view = std::make_shared<PrintingView>(portfolio);
    auto pages = view->pages(info);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0].rotated);
    // Turned, the canvas's left end lies at the bottom of its 200 x 400 area.
    auto pdf = print(view);
    PDF read(pdf);
    PopplerPage* p = poppler_document_get_page(read.doc, 0);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 612, 792);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    poppler_page_render_for_printing(p, cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    // Stricter than hasInk(): anything below 250 counts, so the faint pixels at the edge of a thin
    // outline are found too.
    auto inked = [&](int x, int y) {
        const unsigned char* q = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + x * 4;
        return q[0] < 250 || q[1] < 250 || q[2] < 250;
    };
    // The box's right edge (canvas x 100) becomes a line across at y 300.
    int bottom = 0, top = 0;
    // A canvas x lands at paper y 400 - x, so the box from 0 to 100 covers y 300 to 400. Column
    // 100 is the middle of the 200 point wide area. Turned the other way, the box would lie at y 0
    // to 100 and its edge would show up in the second scan, which must find nothing.
    for (int y = 295; y <= 305; ++y) bottom += inked(100, y);
    for (int y = 10; y < 290; ++y) top += inked(100, y);
    EXPECT_GT(bottom, 0);
    EXPECT_EQ(top, 0);
    cairo_surface_destroy(s);
    g_object_unref(p);
}

TEST_F(PrintingViewTest, PrintToFileWritesEveryPageWithoutAPanel) {
    canvas(0)->setCanvasSizeIsMeasuredInPages(true, nullptr);
    canvas(0)->setPageSize({612, 792}, nullptr);
    canvas(0)->setHorizontalPages(2, 1, nullptr);
    auto view = std::make_shared<PrintingView>(portfolio);
    const std::string path = ::testing::TempDir() + "printed.pdf";
    // Removes what an earlier run may have left, so that an old file cannot pass for this run's
    // output.
    std::remove(path.c_str());
    ASSERT_TRUE(PrintingView::printViewToFile(view, path, {612, 792}).ok());
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_TRUE(f);
    fnd::Bytes data;
    // An int, not a char, so that the byte 0xFF in the PDF is not taken for EOF.
    int ch;
    while ((ch = std::fgetc(f)) != EOF) data.push_back(static_cast<std::uint8_t>(ch));
    std::fclose(f);
    EXPECT_EQ(PDF(data).pages(), 2);
    EXPECT_FALSE(PrintingView::printViewToFile(view, "", {612, 792}).ok());
}
