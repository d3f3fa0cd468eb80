// The stencil scrubber of the canvas strip: the Recents stencil's graphics
// as 30-point items in the canvas's order, the log lines of a missing
// stencil, the insertion of a touched item, and the reload when the file
// changes.

#include "tests/control.subproj/ControlTestSupport.h"
#include "tests/stencils/StencilTestSupport.h"

#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "draw/Image.h"
#include "foundation/Log.h"
#include "helpers.subproj/GraphicViewTouchBar.h"
#include "helpers.subproj/TouchBarScrubber.h"
#include "kit/ImageView.h"
#include "kit/TouchBarItems.h"
#include "stencils/StencilPickerScrubberController.h"
#include "stencils/ZDIStencilPresenter.h"
#include "stencils/ZDStencilLibrary.h"
#include "stencils/ZDStencilResources.h"

namespace {

using namespace stenciltest;

class ScrubberTest : public controltest::ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        root = fs::temp_directory_path() / ("zd-scrubber-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        user = root / "Stencils";
        fs::create_directories(root / "Shipped");
        fs::create_directories(user);
        ZDStencilLibrary::setStencilFolders({(root / "Shipped").string(), user.string()});
        ZDStencilResources::shared().updateFolders();
        TouchBarScrubberController::setMaker([] { return std::make_unique<StencilPickerScrubberController>(); });
    }
    void TearDown() override {
        bar.reset();
        TouchBarScrubberController::setMaker(nullptr);
        ZDStencilLibrary::setStencilFolders({});
        ZDStencilResources::shared().updateFolders();
        ControlTest::TearDown();
        fs::remove_all(root);
    }
    // The stencil item's scrubber as the strip makes it.
    TouchBarScrubber* makeScrubber() {
        wc = open();
        view = wc->graphicView();
        bar = std::make_unique<GraphicViewTouchBar>(*view);
        bar->updateTouchBarForSelectionChange();
        auto stencil = bar->touchBarMakeItemForIdentifier(*bar->currentTouchBar(), ChooseStencilTouchBarItemIdentifier);
        EXPECT_TRUE(stencil);
        auto* item = bar->cachedItem(ChooseStencilSliderTouchBarItemIdentifier);
        return item ? dynamic_cast<TouchBarScrubber*>(item->view()) : nullptr;
    }
    StencilPickerScrubberController* controller() {
        return dynamic_cast<StencilPickerScrubberController*>(bar->scrubberController());
    }
    fs::path root, user;
    DravelWindowController* wc = nullptr;
    GraphicView* view = nullptr;
    std::unique_ptr<GraphicViewTouchBar> bar;
};

TEST_F(ScrubberTest, WithoutARecentsStencilTheScrubberIsEmptyAndEachRequestLogsOnce) {
    fnd::LogCapture log;
    TouchBarScrubber* scrubber = makeScrubber();
    ASSERT_NE(scrubber, nullptr);
    ASSERT_NE(controller(), nullptr);
    const std::size_t afterMaking = log.count("Error loading Recents stencil at");
    // The controller's first request, made with the item, logs nothing; the
    // scrubber's first count of its items is an item request and logs once.
    EXPECT_EQ(afterMaking, 1u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(controller()->numberOfItemsForScrubber(*scrubber), 0);
    EXPECT_EQ(log.count("Error loading Recents stencil at"), afterMaking + 3);
    controller()->loadItems();
    EXPECT_EQ(log.count("Error loading Recents stencil at"), afterMaking + 3);
    EXPECT_EQ(scrubber->numberOfItems(), 0);
}

// A Recents stencil that turns up after a request that did not find it is
// found when the popover shows again, without a relaunch.
TEST_F(ScrubberTest, ARecentsStencilMadeAfterAFailedRequestIsFoundWhenThePopoverShowsAgain) {
    TouchBarScrubber* scrubber = makeScrubber();
    ASSERT_NE(scrubber, nullptr);
    ASSERT_NE(controller(), nullptr);
    auto* popover = dynamic_cast<kit::PopoverTouchBarItem*>(bar->cachedItem(ChooseStencilTouchBarItemIdentifier));
    ASSERT_NE(popover, nullptr);
    popover->showPopover(nullptr);
    EXPECT_EQ(scrubber->numberOfItems(), 0);
    popover->dismissPopover(nullptr);

    writeStencil(user / StencilPickerScrubberController::recentsFilename(), {{"Recents", {{"One"}, {"Two"}}}});
    fnd::LogCapture log;
    popover->showPopover(nullptr);
    EXPECT_TRUE(runUntil([&] { return scrubber->numberOfItems() == 2; }));
    EXPECT_EQ(log.count("Error loading Recents stencil at"), 0u);
    EXPECT_NE(controller()->recentsStencilPresenter(), nullptr);
    popover->dismissPopover(nullptr);
}

TEST_F(ScrubberTest, ItemsAreTheFirstCanvasGraphicsThirtyPointsHighAndATouchInsertsACopy) {
    writeStencil(user / StencilPickerScrubberController::recentsFilename(),
                 {{"Recents", {{"Tall", {0, 0, 40, 60}}, {"Short", {60, 0, 30, 15}}, {"Flat", {100, 0, 80, 0}}}},
                  {"Second", {{"Other"}}}});
    ZDStencilResources::shared().updateFolders();
    TouchBarScrubber* scrubber = makeScrubber();
    ASSERT_NE(scrubber, nullptr);
    ASSERT_TRUE(runUntil([&] { return scrubber->numberOfItems() == 3; }));
    const auto graphics = controller()->recentsGraphics(true);
    ASSERT_EQ(graphics.size(), 3u);
    // The canvas's order: the last one added lies in front and comes first.
    EXPECT_EQ(graphics[0]->graphicName(), "Flat");
    EXPECT_EQ(graphics[1]->graphicName(), "Short");
    EXPECT_EQ(graphics[2]->graphicName(), "Tall");
    // Drawn 30 points high at backing scale 2, whatever the graphic's height.
    for (int i = 1; i < 3; ++i) {
        auto image = controller()->_imageForGraphic(graphics[std::size_t(i)]);
        ASSERT_TRUE(image) << i;
        const double drawn = ZDModel::integralDrawingBoundsForGraphics({graphics[std::size_t(i)]}).size.height;
        EXPECT_NEAR(image->pixelHeight(), 60, 1.0) << i << " of height " << drawn;
    }
    auto* flatItem = dynamic_cast<kit::ImageView*>(scrubber->itemViewAtIndex(0));
    ASSERT_NE(flatItem, nullptr);
    if (ZDModel::integralDrawingBoundsForGraphics({graphics[0]}).size.height <= 0) { EXPECT_FALSE(flatItem->image()); }
    EXPECT_TRUE(dynamic_cast<kit::ImageView*>(scrubber->itemViewAtIndex(1))->image());

    // Touching the second inserts a copy in the middle of the visible area,
    // selects only it and closes the popover.
    auto* popover = dynamic_cast<kit::PopoverTouchBarItem*>(bar->cachedItem(ChooseStencilTouchBarItemIdentifier));
    ASSERT_NE(popover, nullptr);
    popover->showPopover(nullptr);
    ZDModel* canvas = view->graphModel();
    const std::size_t before = canvas->graphics().size();
    scrubber->selectItemAtIndex(1);
    ASSERT_EQ(canvas->graphics().size(), before + 1);
    const auto& selected = view->selection()->orderedSelectedGraphics();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected.front()->graphicName(), "Short");
    EXPECT_NE(selected.front().get(), graphics[1].get());
    const draw::Rect visible = view->visibleRect();
    EXPECT_NEAR(selected.front()->center().x, visible.origin.x + visible.size.width / 2, 0.51);
    EXPECT_FALSE(popover->isPopoverShown());
    EXPECT_EQ(scrubber->selectedIndex(), -1);
}

TEST_F(ScrubberTest, AChangeOfTheStencilFileReloadsTheScrubber) {
    const std::string path = writeStencil(user / StencilPickerScrubberController::recentsFilename(),
                                          {{"Recents", {{"One"}}}});
    ZDStencilResources::shared().updateFolders();
    TouchBarScrubber* scrubber = makeScrubber();
    ASSERT_NE(scrubber, nullptr);
    ASSERT_TRUE(runUntil([&] { return scrubber->numberOfItems() == 1; }));
    writeStencil(path, {{"Recents", {{"One"}, {"Two", {50, 0, 40, 30}}}}});
    ZDIStencilPresenter::fileChanged(0, path, {});
    EXPECT_TRUE(runUntil([&] { return scrubber->numberOfItems() == 2; }));
}

}  // namespace
