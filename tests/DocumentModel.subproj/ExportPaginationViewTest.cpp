// The export pagination view: subviews tiled side by side one point past
// each rounded-up right edge, one page per subview at the paper's origin,
// and the empty, tiled one the multi-page PDF gives its fix-up.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "DocumentModel.subproj/ExportPaginationView.h"
#include "DocumentModel.subproj/ZDMultiPagePDF.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"

namespace {

// One case: the subview sizes that go in and the layout that must come out.
struct Tiling {
    std::vector<draw::Size> sizes;
    std::vector<double> xs;     // where each subview lands
    draw::Rect frame;           // the view afterwards
    draw::Size largest;
};

TEST(ExportPaginationView, TilesSubviewsOnePointPastEachRoundedUpEdge) {
    // In the first case the 10.5 wide subview ends at 10.5, rounded up to 11, and one point more
    // puts the next at 12. That one ends at 32, so the view becomes 33 wide. Heights are rounded
    // up too, 40.2 to 41, and with no subviews the frame is empty.
    const std::vector<Tiling> cases = {
        {{{10.5, 7}, {20, 30}}, {0, 12}, {0, 0, 33, 30}, {20, 30}},
        {{{100, 40.2}}, {0}, {0, 0, 101, 41}, {100, 40.2}},
        {{{3, 5}, {3, 9}, {0.25, 2}}, {0, 4, 8}, {0, 0, 10, 9}, {3, 9}},
        {{}, {}, {0, 0, 0, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        ExportPaginationView view({5, 5, 1, 1});
        // The origin (7, 9) is arbitrary and must be replaced by tiling, as must the view's own
        // frame given above.
        for (auto s : c.sizes) view.addSubview(std::make_unique<kit::View>(draw::Rect{7, 9, s.width, s.height}));
        view.tile();
        ASSERT_EQ(view.subviews().size(), c.xs.size());
        for (std::size_t i = 0; i < c.xs.size(); ++i) {
            EXPECT_DOUBLE_EQ(view.subviews()[i]->frame().origin.x, c.xs[i]) << i;
            EXPECT_DOUBLE_EQ(view.subviews()[i]->frame().origin.y, 0) << i;
            // Rounding affects the positions only: a subview 10.5 wide keeps that width.
            EXPECT_DOUBLE_EQ(view.subviews()[i]->frame().size.width, c.sizes[i].width) << i;
        }
        EXPECT_EQ(view.frame(), c.frame);
        EXPECT_DOUBLE_EQ(view.largestViewSize().width, c.largest.width);
        EXPECT_DOUBLE_EQ(view.largestViewSize().height, c.largest.height);
    }
}

TEST(ExportPaginationView, OnePagePerSubviewAtThePapersOriginWithItsTitle) {
    ExportPaginationView view;
    view.addSubview(std::make_unique<kit::View>(draw::Rect{0, 0, 10.5, 7}));
    view.addSubview(std::make_unique<kit::View>(draw::Rect{0, 0, 20, 30}));
    view.tile();
    int first = 0, count = 0;
    // Both arguments are filled in by the call. Pages are numbered from 1.
    EXPECT_TRUE(view.knowsPageRange(first, count));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(view.rectForPage(1), (draw::Rect{0, 0, 10.5, 7}));
    EXPECT_EQ(view.rectForPage(2), (draw::Rect{12, 0, 20, 30}));
    // Page numbers before the first or after the last give an empty rectangle.
    for (int outside : {0, 3, -1}) EXPECT_EQ(view.rectForPage(outside), draw::Rect{}) << outside;
    // The second page's rectangle starts at x = 12 in the view but is still printed at the paper's
    // origin.
    EXPECT_EQ(view.locationOfPrintRect({12, 0, 20, 30}), (draw::Point{0, 0}));
    kit::PrintInfo info;
    EXPECT_EQ(view.numberOfPages(info), 2);
    // Page 1 shows the 10.5 by 7 subview, yet its paper is 20 by 30, the size of the largest one.
    EXPECT_EQ(view.pageSize(1, info), (draw::Size{20, 30}));

    EXPECT_EQ(view.printJobTitle(), ExportPaginationView::defaultPrintJobTitle());
    view.setPrintJobTitle("Floor Plan");
    EXPECT_EQ(view.printJobTitle(), "Floor Plan");
}

TEST(ExportPaginationView, TheMultiPagePDFHandsAnEmptyTiledOneToItsFixup) {
    auto portfolio = std::make_shared<ZDPortfolio>();
    // Makes sure there is a canvas, since front() on an empty list is undefined.
    if (portfolio->models().empty()) portfolio->addModelWithUndoManager(nullptr);
    ASSERT_FALSE(portfolio->models().empty());
    auto& m = portfolio->models().front();
    m->setCanvasSizeIsMeasuredInPages(false, nullptr);
    m->setCanvasSize({300, 200}, nullptr);
    m->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 50, 20}), nullptr);
    ZDExportSettings settings;
    auto pdf = ZDMultiPagePDF::forModels(portfolio.get(), portfolio->models(), settings, false, true, 1.0, false);
    ASSERT_TRUE(pdf);
    // The cast gives null if the view is of another type, which the next line catches.
    const auto* view = dynamic_cast<const ExportPaginationView*>(pdf->paginationView());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->subviews().empty());
    EXPECT_EQ(view->frame(), draw::Rect{});
    EXPECT_TRUE(pdf->data().has_value());
}

}  // namespace
