// The joined PDF of several canvases: a page each at its area and scale,
// the outline, links fixed once, pages that cannot be drawn left out, and
// the document's settings left alone.

#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <gtest/gtest.h>

#include "DocumentModel.subproj/ZDMultiPagePDF.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"

namespace {

// Three canvases of clearly different sizes, each with one rectangle and a numbered title, so a
// page or outline entry in the wrong place shows up as a wrong number or name.
class MultiPagePDFTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The loop tops the portfolio up to three canvases, however many a new one starts with,
        // because the tests index models 0 to 2 directly.
        portfolio = std::make_shared<ZDPortfolio>();
        while (portfolio->models().size() < 3) portfolio->addModelWithUndoManager(nullptr);
        const draw::Size sizes[] = {{300, 200}, {400, 500}, {100, 100}};
        for (std::size_t i = 0; i < 3; ++i) {
            auto& m = portfolio->models()[i];
            m->setCanvasSizeIsMeasuredInPages(false, nullptr);
            m->setCanvasSize(sizes[i], nullptr);
            m->setSheetTitle("Sheet " + std::to_string(i + 1), nullptr);
            // The first test hangs its link on this rectangle through graphics().front(), so a
            // canvas without it would break that test.
            auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 50, 20});
            m->addGraphic(g, nullptr);
        }
    }
    std::shared_ptr<ZDPortfolio> portfolio;
};

// Parses a finished PDF for the checks. QPDF reads from the buffer it is given without copying it,
// so the struct keeps its own copy of the data. That copy is declared ahead of the QPDF object so
// that it is built first and destroyed last.
struct Read {
    explicit Read(const fnd::Bytes& data) : bytes(data) {
        pdf.processMemoryFile("t.pdf", reinterpret_cast<const char*>(bytes.data()), bytes.size());
        pages = QPDFPageDocumentHelper(pdf).getAllPages();
    }
    // A missing or malformed box comes back as four zeros, so a comparison fails instead of the
    // read throwing.
    QPDFObjectHandle::Rectangle box(std::size_t i, const char* key) {
        return pages[i].getObjectHandle().getKey(key).getArrayAsRectangle();
    }
    // Two handles to one page are separate objects, so they are matched by object and generation
    // number. The result is the zero-based page index, or -1 when the reference is to none of the
    // pages.
    int pageOf(QPDFObjectHandle ref) {
        for (std::size_t i = 0; i < pages.size(); ++i)
            if (pages[i].getObjectHandle().getObjGen() == ref.getObjGen()) return int(i);
        return -1;
    }
    fnd::Bytes bytes;
    QPDF pdf;
    std::vector<QPDFPageObjectHelper> pages;
};

}  // namespace

TEST_F(MultiPagePDFTest, EveryCanvasIsAPageWithItsOutlineEntry) {
    // A jump to the next canvas from the last one goes to the first, once.
    portfolio->models()[2]->graphics().front()->setLink(Link::linkWithDocumentJump(DocumentJump::nextModelJump()),
                                                        nullptr);
    auto job = ZDMultiPagePDF::forModels(portfolio.get(), portfolio->models(), *portfolio->exportSettings(), false,
                                         true, 1.0, false);
    auto data = job->data();
    ASSERT_TRUE(data);
    Read pdf(*data);
    ASSERT_EQ(pdf.pages.size(), 3u);
    // The boxes start at the origin, so the upper right corner is the canvas size. Width is taken
    // from one box and height from the other, which covers both on the 400 by 500 page.
    EXPECT_DOUBLE_EQ(pdf.box(1, "/MediaBox").urx, 400);
    EXPECT_DOUBLE_EQ(pdf.box(1, "/CropBox").ury, 500);
    // Outline entries form a linked list: /First gives the head and /Next the following one. The
    // ASSERT in the loop stops the walk if the list ends early.
    QPDFObjectHandle entry = pdf.pdf.getRoot().getKey("/Outlines").getKey("/First");
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(entry.isDictionary()) << i;
        EXPECT_EQ(entry.getKey("/Title").getUTF8Value(), "Sheet " + std::to_string(i + 1));
        QPDFObjectHandle dest = entry.getKey("/Dest");
        EXPECT_EQ(pdf.pageOf(dest.getArrayItem(0)), i);
        // The destination's height must be the upper edge of its own page, 200, 500 and 100 in
        // turn, so an entry opens at the top of its canvas.
        EXPECT_DOUBLE_EQ(dest.getArrayItem(3).getNumericValue(), pdf.box(std::size_t(i), "/MediaBox").ury);
        entry = entry.getKey("/Next");
    }
    QPDFObjectHandle annots = pdf.pages[2].getObjectHandle().getKey("/Annots");
    ASSERT_TRUE(annots.isArray());
    ASSERT_EQ(annots.getArrayNItems(), 1);
    EXPECT_EQ(pdf.pageOf(annots.getArrayItem(0).getKey("/Dest").getArrayItem(0)), 0);
}

TEST_F(MultiPagePDFTest, PagesHaveTheirAreaAtTheirScaleAndEmptyOnesAreLeftOut) {
    std::vector<ExportImageSpecifier> pages(3);
    for (int i = 0; i < 3; ++i) pages[i].model = portfolio->models()[i];
    pages[0].clippingBounds = {0, 0, 200, 100};
    pages[0].scale = 0.5;
    // Zero width is enough to drop the page, although its height is 40.
    pages[1].clippingBounds = {0, 0, 0, 40};  // nothing to draw
    pages[2].clippingBounds = {0, 0, 100, 100};
    pages[2].scale = 0.5;
    ZDMultiPagePDF job(portfolio.get(), pages, portfolio->exportSettings());
    // The count already leaves the empty page out before any data is made.
    EXPECT_EQ(job.pageCount(), 2u);
    auto data = job.data();
    ASSERT_TRUE(data);
    Read pdf(*data);
    ASSERT_EQ(pdf.pages.size(), 2u);
    // Area times scale: 200 by 100 at 0.5 gives a page of 100 by 50.
    EXPECT_DOUBLE_EQ(pdf.box(0, "/MediaBox").urx, 100);
    EXPECT_DOUBLE_EQ(pdf.box(0, "/MediaBox").ury, 50);
    QPDFObjectHandle outlines = pdf.pdf.getRoot().getKey("/Outlines");
    EXPECT_EQ(outlines.getKey("/Count").getIntValue(), 2);
    // The outline skips the empty canvas along with its page, and the third canvas keeps its own
    // title instead of moving up to the second.
    EXPECT_EQ(outlines.getKey("/Last").getKey("/Title").getUTF8Value(), "Sheet 3");
}

TEST_F(MultiPagePDFTest, TheLongFormKeepsItsBackgroundAndBorderChoiceOnTheDocument) {
    for (bool includeBackground : {false, true}) {
        SCOPED_TRACE(includeBackground);
        // Both settings start out opposite to the expected result, so the checks pass only if the
        // job's creation or drawing really changes them. They are set again on each turn because
        // the previous turn left them changed.
        portfolio->exportSettings()->setDrawTIFFBackground(!includeBackground);
        portfolio->exportSettings()->setBorderSpace(true);
        auto job = ZDMultiPagePDF::forModels(portfolio.get(), portfolio->models(), *portfolio->exportSettings(), true,
                                             includeBackground, 2.0, true);
        ASSERT_TRUE(job->data());
        EXPECT_EQ(portfolio->exportSettings()->drawTIFFBackground(), includeBackground);
        EXPECT_FALSE(portfolio->exportSettings()->borderSpace());
    }
}

TEST(MultiPagePDF, NoPagesGiveNothing) {
    // With no portfolio, no pages and no settings, the job must still be constructible and answer
    // with an empty result, not with a document of zero pages.
    ZDMultiPagePDF job(nullptr, {}, nullptr);
    EXPECT_FALSE(job.data());
}
