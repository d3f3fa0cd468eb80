// The print queries of a canvas: printable layers, page counts, rotation.

#include <gtest/gtest.h>

#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPrintPages.h"

// The count is across times down, 3 x 2 = 6, but 1 when the canvas is not measured in pages or is
// printed on one page. Zero pages across count as one, so 0 x 2 gives 2.
TEST(PrintPages, PageCountsFollowTheCanvasSize) {
    struct Case {
        bool inPages, onOnePage;
        int across, down, pages;
    } cases[] = {
        {true, false, 3, 2, 6}, {true, true, 3, 2, 1}, {false, false, 3, 2, 1},
        {true, false, 0, 2, 2}, {true, false, 1, 1, 1},
    };
    for (const Case& c : cases) {
        auto m = ZDModel::makeModel();
        m->setCanvasSizeIsMeasuredInPages(c.inPages, nullptr);
        m->setHorizontalPages(c.across, c.down, nullptr);
        m->setPrintCanvasOnOnePage(c.onOnePage, nullptr);
        EXPECT_EQ(ZDPrintingPages(*m), c.pages) << c.across << "x" << c.down << " " << c.inPages << c.onOnePage;
    }
}

TEST(PrintPages, PrintableLayersAndRotation) {
    auto m = ZDModel::makeModel();
    EXPECT_TRUE(ZDHasPrintableLayer(*m));
    // One printable layer is enough for a yes, so each combined layer has to be switched off.
    for (const auto& layer : m->combinedLayers()) layer->setIsPrintable(false, nullptr);
    EXPECT_FALSE(ZDHasPrintableLayer(*m));
    EXPECT_FALSE(ZDOrientationRotatedFromPaper(*m, false));
    EXPECT_TRUE(ZDOrientationRotatedFromPaper(*m, true));
    // Orientation 1 turns both answers round: what matched the paper before now counts as rotated.
    m->setPageOrientation(1, nullptr);
    EXPECT_TRUE(ZDOrientationRotatedFromPaper(*m, false));
    EXPECT_FALSE(ZDOrientationRotatedFromPaper(*m, true));
}
