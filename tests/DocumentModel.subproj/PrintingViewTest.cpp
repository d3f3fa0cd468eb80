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

struct PDF {
    explicit PDF(const fnd::Bytes& data) {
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
                const auto* q = px + y * stride + x * 4;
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
    std::shared_ptr<ZDModel> canvas(std::size_t i) {
        while (portfolio->models().size() <= i) portfolio->addModelWithUndoManager(nullptr);
        return portfolio->models()[i];
    }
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
    EXPECT_EQ(pages[4].source.origin, draw::Point(paged->finiteCanvasRect().minX() + 612,
                                                  paged->finiteCanvasRect().minY() + 792));
    EXPECT_DOUBLE_EQ(pages[0].scale, 1.0);
    EXPECT_DOUBLE_EQ(pages[6].scale, 1.0);  // smaller than the paper: not enlarged
    EXPECT_DOUBLE_EQ(pages[7].scale, 0.5);  // twice the paper's width: halved

    PDF pdf(print(view));
    ASSERT_EQ(pdf.pages(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(pdf.size(i), draw::Size(612, 792)) << i;

    info.setOrientation(kit::PrintOrientation::Landscape);
    view->setSelectedCanvases({small});
    PDF landscape(print(view));
    ASSERT_EQ(landscape.pages(), 1);
    EXPECT_EQ(landscape.size(0), draw::Size(792, 612));
}

TEST_F(PrintingViewTest, LayersThatDoNotPrintAreLeftOutUnlessIgnored) {
    auto c = canvas(0);
    c->setCanvasSizeIsMeasuredInPages(false, nullptr);
    c->setCanvasSize({400, 400}, nullptr);
    const draw::Point o = c->finiteCanvasRect().origin;
    c->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {o.x + 50, o.y + 50, 200, 200}), nullptr);
    auto view = std::make_shared<PrintingView>(portfolio);
    view->setIsPrinting(true);
    EXPECT_TRUE(PDF(print(view)).hasInk(0));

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
