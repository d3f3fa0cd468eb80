#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "DravelShapes/Graphic.h"
#include "StencilTestSupport.h"
#include "foundation/NotificationCenter.h"
#include "kit/DraggingSession.h"
#include "kit/Event.h"
#include "kit/Pasteboard.h"
#include "foundation/RunLoop.h"
#include "kit/Window.h"
#include "draw/Targets.h"
#include "helpers.subproj/GraphicViewPasteboard.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ShapedGraphic.h"
#include "stencils/ZDStencilWellView.h"

using namespace stenciltest;

namespace {

// A test window holding a well (no Part places the well in the browser).
class WellTest : public StencilTest {
protected:
    void build(int count, double width) {
        portfolio = makePortfolio({{"Well", shapes(count)}});
        window = std::make_unique<kit::Window>(draw::Rect{100, 100, width, 400}, kit::WindowStyle::Titled);
        auto holder = std::make_unique<kit::View>(draw::Rect{0, 0, width, 400});
        auto well = std::make_unique<ZDStencilWellView>(draw::Rect{0, 0, width, 70});
        // Kept before ownership moves to the holder; the pointer is good only until the next build
        // replaces the window.
        well_ = well.get();
        well_->setModel(portfolio->models().front().get());
        // The height depends on the number of graphics, so the model must be set first. Ten
        // graphics at width 250 give 280, hence y = 120 and a far edge at 400, the holder's
        // height.
        const double h = well_->heightForWidth(width);
        well_->setFrame({0, 400 - h, width, h});
        holder->addSubview(std::move(well));
        window->setContentView(std::move(holder));
    }
    kit::Event click(long index, unsigned flags = 0, int count = 1) {
        const draw::Rect cell = well_->cellFrameAtIndex(index);
        // Rows are 70 high, so 35 is the middle of the cell.
        const draw::Point p{cell.origin.x + cell.size.width / 2, cell.origin.y + 35};
        return kit::Event::mouse(kit::EventType::LeftMouseDown, well_->convertPointToView(p, nullptr), window.get(), flags, count);
    }
    // Declared before the window so that it is destroyed after it: the well was given a raw
    // pointer to one of its models.
    std::shared_ptr<ZDPortfolio> portfolio;
    std::unique_ptr<kit::Window> window;
    ZDStencilWellView* well_ = nullptr;
};

TEST_F(WellTest, LayoutAt250With10Graphics) {
    build(10, 250);
    // 250 / 3 gives the 83.33 cell width; ten graphics fill rows of 3, 3, 3 and 1, and 4 rows of
    // 70 make 280.
    EXPECT_EQ(well_->numberOfColumns(), 3);
    EXPECT_EQ(well_->numberOfRows(), 4);
    EXPECT_DOUBLE_EQ(well_->heightForWidth(250), 280);
    EXPECT_NEAR(well_->cellFrameAtIndex(1).size.width, 83.33, 0.01);
    const draw::Rect area = well_->imageFrameForCellFrame(well_->cellFrameAtIndex(0));
    EXPECT_DOUBLE_EQ(area.size.width, 73);
    EXPECT_DOUBLE_EQ(area.size.height, 66);
    EXPECT_NEAR(area.origin.x + area.size.width / 2, 83.33 / 2, 0.01);
    const auto lines = well_->gridLineRects();
    ASSERT_EQ(lines.size(), 3u + 3u);  // 3 vertical, 3 horizontal
    EXPECT_DOUBLE_EQ(lines[0].size.height, 280);  // right of column 1: full height
    // The last row holds only the tenth graphic, so these lines stop after 3 rows of 70.
    EXPECT_DOUBLE_EQ(lines[1].size.height, 210);  // right of columns 2 and 3: one row short
    EXPECT_DOUBLE_EQ(lines[2].size.height, 210);
    // 3 columns by 4 rows are indexes 0 to 11, so 12 is the first one past the grid.
    EXPECT_EQ(well_->cellFrameAtIndex(12), draw::Rect{});  // outside the layout
}

TEST_F(WellTest, WideWellsAndEmptyOnes) {
    build(2, 1000);
    // Columns do not outnumber the graphics: two share the whole width, 500 each.
    EXPECT_EQ(well_->numberOfColumns(), 2);
    EXPECT_DOUBLE_EQ(well_->cellFrameAtIndex(0).size.width, 500);
    EXPECT_DOUBLE_EQ(well_->heightForWidth(1000), 70);
    EXPECT_EQ(well_->gridLineRects().size(), 2u);  // no horizontal lines
    well_->setSearchString("nothing matches this");
    EXPECT_DOUBLE_EQ(well_->heightForWidth(1000), 1);
    EXPECT_TRUE(well_->isHidden());
    // A model without graphics is also 1 high but stays visible, unlike a well emptied by its
    // search.
    build(0, 300);
    EXPECT_DOUBLE_EQ(well_->heightForWidth(300), 1);
    EXPECT_FALSE(well_->isHidden());
}

TEST_F(WellTest, SelectionRulesAndNotices) {
    build(4, 400);
    int notices = 0;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        StencilSelectionDidChangeNotification, well_, [&](const fnd::Notification&) { ++notices; });
    const auto shown = well_->filteredGraphics();
    well_->mouseDown(click(0));
    EXPECT_EQ(well_->selection(), std::vector<std::shared_ptr<Graphic>>{shown[0]});
    well_->mouseDown(click(2, kit::EventModifierFlags::Shift));  // an unselected one goes first
    EXPECT_EQ(well_->selection(), (std::vector<std::shared_ptr<Graphic>>{shown[2], shown[0]}));
    well_->mouseDown(click(0, kit::EventModifierFlags::Shift));  // a selected one is removed
    EXPECT_EQ(well_->selection(), std::vector<std::shared_ptr<Graphic>>{shown[2]});
    // Compared with a running count because the clicks above may already have raised notices.
    const int before = notices;
    well_->setSelectedGraphics({shown[2]});  // the same again: no notice
    EXPECT_EQ(notices, before);
    EXPECT_EQ(well_->frameForGraphic(*shown[2]), well_->cellFrameAtIndex(2));
}

TEST_F(WellTest, DoubleClicksAndDragImages) {
    build(6, 400);
    well_->mouseDown(click(1, 0, 2));  // one selected: the popover, no drag
    EXPECT_EQ(well_->dragCount(), 0);
    well_->mouseDown(click(3, kit::EventModifierFlags::Shift));
    well_->mouseDown(click(3, kit::EventModifierFlags::Shift, 2));  // toggled off again
    well_->mouseDown(click(4, kit::EventModifierFlags::Command));
    ASSERT_EQ(well_->selection().size(), 2u);
    // Takes 4 out of the selection, and the next click puts it back, leaving 1 and 4 selected for
    // the plain double click.
    well_->mouseDown(click(4, kit::EventModifierFlags::Command, 2));
    well_->mouseDown(click(4, kit::EventModifierFlags::Command));
    well_->mouseDown(click(1, 0, 2));  // two selected: a double click drags
    // The count covers the whole test, so 1 also means the double clicks with modifiers started no
    // drag.
    EXPECT_EQ(well_->dragCount(), 1);
    kit::cancelDraggingSession();
    // The sizes fit cells of 77 by 70: five images take 4 columns and 2 rows, two take a single
    // row.
    EXPECT_EQ(ZDStencilWellView::dragImageSize(5), (draw::Size{308, 140}));
    EXPECT_EQ(ZDStencilWellView::dragImageSize(2), (draw::Size{154, 70}));
}

// The row around a well asks for the first selected cell; the well fills
// selected cells itself only when told to.
TEST_F(WellTest, TheFirstSelectedFrameAndCellBackgrounds) {
    build(5, 400);  // 5 columns, 1 row
    const auto shown = well_->filteredGraphics();
    EXPECT_EQ(well_->firstSelectedGraphicFrame(), draw::Rect{});
    well_->setSelectedGraphics({shown[3], shown[1]});
    EXPECT_EQ(well_->firstSelectedGraphicFrame(), well_->cellFrameAtIndex(3));
    EXPECT_FALSE(well_->drawSelectionWithCellBackground());
    auto cornerOfCell = [&](long index) {
        draw::BitmapOptions options;
        options.flipped = true;
        auto target = draw::BitmapTarget::create(well_->bounds().size, options);
        EXPECT_TRUE(target.ok());
        well_->drawRect(well_->bounds(), (*target)->context());
        const draw::Rect cell = well_->cellFrameAtIndex(index);
        return (*target)->pixelAt(static_cast<int>(cell.origin.x + 2), static_cast<int>(cell.origin.y + 2));
    };
    const draw::Rgba8 unselected = cornerOfCell(2);
    EXPECT_EQ(cornerOfCell(3), unselected) << "the row draws the selection";
    well_->setDrawSelectionWithCellBackground(true);
    const draw::Rgba8 filled = cornerOfCell(3);
    EXPECT_NE(filled, unselected);
    EXPECT_EQ(cornerOfCell(1), filled);
    EXPECT_EQ(cornerOfCell(2), unselected);
    // Half the alternate selected colour over the ground.
    const draw::Color alt = draw::Color::alternateSelectedControlColor();
    EXPECT_NEAR(filled.b, (unselected.b + alt.blue() * 255) / 2, 6);
    // A selected graphic no longer shown has no frame.
    well_->setSearchString("no such shape");
    well_->heightForWidth(400);
    EXPECT_EQ(well_->firstSelectedGraphicFrame(), draw::Rect{});
}

TEST_F(WellTest, AddedGraphicsAddRows) {
    build(5, 400);
    ASSERT_EQ(well_->numberOfRows(), 1);
    ASSERT_EQ(well_->numberOfColumns(), 5);
    ZDModel* model = portfolio->models().front().get();
    well_->updateForAddedGraphics({});
    EXPECT_EQ(well_->numberOfRows(), 1) << "nothing added";
    std::vector<std::shared_ptr<Graphic>> added;
    for (int i = 0; i < 3; ++i) {
        auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 40, 30});
        model->addGraphic(g, 0, nullptr);
        added.push_back(g);
    }
    well_->updateForAddedGraphics(added);
    EXPECT_EQ(well_->numberOfRows(), 2);
    EXPECT_EQ(well_->numberOfColumns(), 5);
    EXPECT_EQ(well_->cellFrameAtIndex(7).origin.y, ZDStencilWellView::WellHeight);
    // A well never laid out has no columns to divide by.
    ZDStencilWellView fresh({0, 0, 300, 70});
    fresh.setModel(model);
    fresh.updateForAddedGraphics(added);
    EXPECT_EQ(fresh.numberOfRows(), 0);
    fresh.updateDisplayForGraphics(added);
}

// What a test reads of the drag in progress; then the drag is cancelled.
struct DragRead {
    bool armed = true;
    std::optional<kit::DraggingItem> item;
    size_t count = 0;
};
void readAndCancelWhenDragging(const std::shared_ptr<DragRead>& read) {
    if (!read->armed) return;
    kit::DraggingSession* session = kit::currentDraggingSession();
    if (!session) {  // not begun yet: again on the next pass
        fnd::RunLoop::main().performOnNextTurn([read] { readAndCancelWhenDragging(read); });
        return;
    }
    read->armed = false;
    read->count = session->draggingItems().size();
    if (read->count) read->item = session->draggingItems().front();
    kit::cancelDraggingSession();
}

// A drag carries the graphics, pictures of them for other programs and an
// image of up to 4 columns of their thumbnails.
TEST_F(WellTest, ADragCarriesPicturesAndAnImageOfTheSelection) {
    std::vector<int> rendered;
    GraphicViewPasteboard::setImageRenderer([&](const GraphicViewPasteboard::RenderRequest& r) -> std::optional<std::string> {
        rendered.push_back(r.exportType);
        return r.graphics.empty() ? std::nullopt : std::optional<std::string>(std::string("picture"));
    });
    build(6, 400);
    const auto shown = well_->filteredGraphics();
    well_->setSelectedGraphics({shown[4], shown[0], shown[1], shown[2], shown[3]});
    window->makeKeyAndOrderFront();
    // On a display the drag runs its own loop until the pointer is let go:
    // the session is read from inside it and cancelled, which ends that loop.
    // Offscreen it stays open after the call, and is read and cancelled then.
    auto read = std::make_shared<DragRead>();
    fnd::RunLoop::main().performOnNextTurn([read] { readAndCancelWhenDragging(read); });
    ASSERT_TRUE(well_->dragFromEvent(click(4)));
    readAndCancelWhenDragging(read);
    read->armed = false;
    const std::optional<kit::DraggingItem>& item = read->item;
    const size_t itemCount = read->count;
    EXPECT_FALSE(kit::currentDraggingSession());
    ASSERT_TRUE(item);
    ASSERT_EQ(itemCount, 1u);
    ASSERT_TRUE(item->image);
    EXPECT_EQ(item->image->size(), (draw::Size{308, 140}));
    EXPECT_EQ(item->draggingFrame.size, (draw::Size{308, 140}));
    EXPECT_EQ(item->draggingFrame.origin, well_->imageFrameForCellFrame(well_->cellFrameAtIndex(4)).origin);
    std::vector<std::string> types;
    for (const auto& [type, data] : item->pasteboardData) types.push_back(type);
    for (const char* type : {GraphicsPasteboardType, kit::PasteboardTypePDF, kit::PasteboardTypePNG, kit::PasteboardTypeTIFF})
        EXPECT_NE(std::find(types.begin(), types.end(), type), types.end()) << type;
    EXPECT_FALSE(rendered.empty());
    GraphicViewPasteboard::setImageRenderer(nullptr);
}

}  // namespace
