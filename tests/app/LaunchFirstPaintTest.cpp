// A large drawing opened with its window: the first display pass, drawn
// while the texts laid out ahead on worker threads are still being handed
// over (only those the pass shows are given before it, the others a few
// turns after its pixels), shows exactly what the canvas shows once
// everything has settled and the window is drawn again whole.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "app/ZDDocumentController.h"
#include "app/ZDDravelDocument.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewGraphicPictures.h"
#include "control.subproj/DravelWindowController.h"
#include "foundation/FileTypes.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/Window.h"
#include "kit/WindowPixelsTesting.h"
#include "support/RealLoopSteps.h"

namespace fs = std::filesystem;

namespace {

class LaunchFirstPaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        DravelWindowController::registerStoryboardController();
        DravelWindowController::setScreenFramesForTesting({});
    }
    void TearDown() override {
        graphicpictures::Pictures::setEnabled(true);
        for (auto& d : std::vector<std::shared_ptr<kit::Document>>(controller.documents())) d->close();
        kit::Application::shared().processEvents();
    }
    // The drawing of writeDrawing written and opened, read and shown within
    // the call (its answer comes a turn later), as at launch.
    struct Shown {
        kit::Window* window = nullptr;
        GraphicView* view = nullptr;
        ZDModel* canvas = nullptr;
    };
    Shown openDrawing(int columns, int rows, int extraWords = 0);
    apptest::TempHome home;
    ZDDocumentController controller;
};

// Rows of labelled shapes, more of them than the window shows and more texts
// than are worth laying out ahead; some texts wrap, some hold a word wider
// than their shape, some reach past it.
void writeDrawing(const fs::path& path, int columns, int rows, int extraWords = 0) {
    ZDPortfolio p;
    auto canvas = p.addModelWithUndoManager(nullptr);
    const char* shapes[] = {"Rectangle", "Circle", "RoundRect"};
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const int i = r * columns + c;
            auto g = ShapedGraphic::graphicWithShapeName(shapes[i % 3], {12.0 + 38 * c, 12.0 + 34 * r, 34, 28});
            std::string text = "Item " + std::to_string(i);
            if (i % 7 == 3) text += " with words that wrap";
            if (i % 11 == 5) text = "Unbreakablewordwiderthanitsshape";
            if (i % 13 == 8) text += "\nsecond line\nthird line\nfourth line";
            for (int w = 0; w < extraWords; ++w) text += w % 5 ? " word" : " longer";
            g->setTextContents(text, nullptr);
            canvas->addGraphic(g, nullptr);
        }
    ASSERT_TRUE(writePortfolio(p, path.string(), NativeWriteOptions{}));
}

LaunchFirstPaintTest::Shown LaunchFirstPaintTest::openDrawing(int columns, int rows, int extraWords) {
    const fs::path path = home.root() / "Large.dravel";
    writeDrawing(path, columns, rows, extraWords);
    controller.openDocumentWithContentsOfURL(path.string(), true, {});
    if (controller.documents().size() != 1) return {};
    auto* dravel = dynamic_cast<ZDDravelDocument*>(controller.documents().front().get());
    DravelWindowController* wc = dravel ? dravel->frontDravelWindowController() : nullptr;
    if (!wc || !wc->window() || !wc->graphicView()) return {};
    return {wc->window(), wc->graphicView(), dravel->portfolio()->models().front().get()};
}

TEST_F(LaunchFirstPaintTest, TheFirstPassShowsWhatTheSettledCanvasShows) {
    const Shown opened = openDrawing(60, 40);
    ASSERT_TRUE(opened.window);
    kit::Window& window = *opened.window;
    GraphicView& view = *opened.view;
    ZDModel& canvas = *opened.canvas;

    // The first pass as the run loop makes it: what is due before the next
    // display (the shown texts' layouts given), then the window's display.
    kit::testing::DisplayLog log(window);
    fnd::RunLoop::main().runBeforeDisplayBlocks();
    window.displayIfNeeded();
    // The open showed the window's first pass; what was due before the next
    // display redraws nothing more unless it changed something shown.
    ASSERT_LE(log.take().size(), 1u) << "at most one pass after the window's first";
    const std::vector<std::uint32_t> first = kit::testing::backingStorePixels(window);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(kit::testing::planePixelsDifferingFromFreshDrawing(window, false), 0);

    // The texts the pass did not show were laid out ahead and are given
    // later, not laid out by the pass: the launch's way was taken.
    const draw::Rect shown = view.visibleRect();
    std::vector<const TextArea*> unshown;
    for (const auto& g : canvas.graphics())
        if (!draw::intersectsRect(g->drawingBounds(), shown) && g->textArea()) unshown.push_back(g->textArea());
    ASSERT_FALSE(unshown.empty()) << "the drawing reaches past the window";
    std::size_t laidOutEarly = 0;
    for (const TextArea* a : unshown) laidOutEarly += a->hasLayout();
    EXPECT_EQ(laidOutEarly, 0u) << "the texts the first pass does not show are handed over after it";

    // Everything settles: the later turns give the other layouts.
    for (int i = 0; i < 6; ++i) kit::Application::shared().processEvents();
    std::size_t given = 0;
    for (const TextArea* a : unshown) given += a->hasLayout();
    EXPECT_GT(given, 0u) << "the layouts made ahead for the unshown texts are given after the pass";

    // The canvas drawn again whole, every graphic from scratch (no kept
    // pictures, whose rounding differs by a level here and there), shows
    // exactly what the first pass showed.
    graphicpictures::Pictures::setEnabled(false);
    view.setNeedsDisplay(true);
    window.displayIfNeeded();
    const std::vector<std::uint32_t> settled = kit::testing::backingStorePixels(window);
    ASSERT_EQ(settled.size(), first.size());
    const std::size_t w = std::size_t(window.contentView()->bounds().size.width * window.backingScaleFactor());
    ASSERT_GT(w, 0u);
    const std::size_t h = first.size() / w;
    // The canvas's part of the window, in rows from the top.
    const double scale = window.backingScaleFactor();
    const draw::Rect inWindow = view.convertRectToView(view.visibleRect(), nullptr);
    const std::size_t x0 = std::size_t(inWindow.minX() * scale), x1 = std::min(w, std::size_t(inWindow.maxX() * scale));
    const double top = window.contentView()->bounds().size.height;
    const std::size_t y0 = std::size_t(std::max(0.0, (top - inWindow.maxY()) * scale));
    const std::size_t y1 = std::min(h, std::size_t((top - inWindow.minY()) * scale));
    ASSERT_TRUE(x1 > x0 + 100 && y1 > y0 + 100) << "the canvas shows in the window";
    std::size_t differing = 0;
    for (std::size_t y = y0; y < y1; ++y)
        for (std::size_t x = x0; x < x1; ++x) differing += first[y * w + x] != settled[y * w + x];
    EXPECT_EQ(differing, 0u) << "pixels of the first pass unlike the settled canvas drawn whole";
}

// A first Zoom Out after the launch shows more of the canvas than the window
// did: its texts were laid out ahead too, so the zoom's pass lays out none.
TEST_F(LaunchFirstPaintTest, AFirstZoomOutFindsItsTextsLaidOutAhead) {
    // Wider than any screen at actual size, within its size at 75 %.
    const Shown opened = openDrawing(64, 30);
    ASSERT_TRUE(opened.window);
    GraphicView& view = *opened.view;

    // The window's first pass, then the program left idle: what the workers
    // had not begun by the pass is laid out in the idle turns after it.
    fnd::RunLoop::main().runBeforeDisplayBlocks();
    opened.window->displayIfNeeded();
    for (int i = 0; i < 200; ++i) kit::Application::shared().processEvents();
    ASSERT_DOUBLE_EQ(view.zoom(), 1.0);
    const draw::Rect before = view.visibleRect();

    view.zoomOut(nullptr);
    ASSERT_LT(view.zoom(), 1.0);
    const draw::Rect after = view.visibleRect();
    std::size_t newlyShown = 0, notLaidOut = 0;
    for (const auto& g : opened.canvas->graphics()) {
        if (!g->textArea() || !draw::intersectsRect(g->frame(), after) || draw::intersectsRect(g->frame(), before)) continue;
        ++newlyShown;
        notLaidOut += !g->textArea()->hasLayout();
    }
    ASSERT_GT(newlyShown, 100u) << "the zoom out shows texts the window did not";
    EXPECT_EQ(notLaidOut, 0u) << "of " << newlyShown << " texts the zoom out shows first";
    // Its pass draws them with those layouts, as a full redraw does.
    opened.window->displayIfNeeded();
    EXPECT_EQ(kit::testing::planePixelsDifferingFromFreshDrawing(*opened.window, false), 0);
}

// A drawing saved with its window elsewhere than the canvas's top left at
// actual size (scrolled, zoomed in or out, on another canvas) opens there
// again: the texts laid out ahead are that part's. Every text the window's
// first pass shows has its layout before the pass (given by the workers, or
// laid out then for those no worker began: none is left to the pass), none
// far from it was laid out ahead, and a first Zoom Out from there finds its
// texts laid out.
TEST_F(LaunchFirstPaintTest, TheTextsLaidOutAheadAreThoseWhereTheSavedWindowOpens) {
    // A screen of its own size, so that the canvases stay small.
    DravelWindowController::setScreenFramesForTesting({{0, 0, 1000, 700}});
    struct Case {
        const char* name;
        double zoom;
        draw::Point scroll;  // the view's top left, in the canvas
        bool otherCanvas;    // a small canvas before the one shown
        bool farTexts;       // texts far from the window's part to look at
    };
    const Case cases[] = {
        {"top left at actual size", 1.0, {0, 0}, false, true},
        {"scrolled", 1.0, {1500, 1100}, false, true},
        {"zoomed in", 1.5, {1400, 1200}, false, true},
        {"zoomed out", 0.5, {1300, 900}, false, false},
        {"another canvas", 1.0, {1500, 1100}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Small labelled shapes over 2,400 x 2,000 points, the shown canvas.
        const fs::path path = home.root() / (std::string(c.name) + ".dravel");
        {
            ZDPortfolio p;
            auto grid = [](ZDModel& canvas, int columns, int rows) {
                for (int r = 0; r < rows; ++r)
                    for (int col = 0; col < columns; ++col) {
                        auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {4.0 + 24 * col, 4.0 + 18 * r, 18, 12});
                        g->setTextContents(std::to_string(r * columns + col), nullptr);
                        canvas.addGraphic(g, nullptr);
                    }
            };
            if (c.otherCanvas) grid(*p.addModelWithUndoManager(nullptr), 30, 30);
            auto shown = p.addModelWithUndoManager(nullptr);
            grid(*shown, 100, 111);
            p.setActiveModel(shown.get());
            ASSERT_TRUE(writePortfolio(p, path.string(), NativeWriteOptions{}));
        }
        // Opened, zoomed and scrolled, saved, closed.
        draw::Rect saved;
        {
            controller.openDocumentWithContentsOfURL(path.string(), true, {});
            ASSERT_EQ(controller.documents().size(), 1u);
            auto* dravel = dynamic_cast<ZDDravelDocument*>(controller.documents().front().get());
            ASSERT_NE(dravel, nullptr);
            DravelWindowController* wc = dravel->frontDravelWindowController();
            ASSERT_TRUE(wc && wc->graphicView());
            GraphicView& view = *wc->graphicView();
            for (int i = 0; i < 4; ++i) {
                fnd::RunLoop::main().runBeforeDisplayBlocks();
                wc->window()->displayIfNeeded();
                kit::Application::shared().processEvents();
            }
            view.setZoom(c.zoom);
            kit::Application::shared().processEvents();
            view.scrollPoint(c.scroll);
            kit::Application::shared().processEvents();
            wc->window()->displayIfNeeded();
            saved = view.visibleRect();
            ASSERT_DOUBLE_EQ(view.zoomLevel(), c.zoom);
            if (c.scroll.x > 0) ASSERT_GT(saved.minX(), 1000.0) << "the window scrolled away from the top left";
            ASSERT_TRUE(dravel->writeSafelyToURL(path.string(), fnd::TypeDravel, kit::SaveOperation::Save));
            dravel->close();
            controller.removeDocument(dravel);
            for (int i = 0; i < 4; ++i) kit::Application::shared().processEvents();
            ASSERT_TRUE(controller.documents().empty());
        }

        controller.openDocumentWithContentsOfURL(path.string(), true, {});
        ASSERT_EQ(controller.documents().size(), 1u);
        auto* dravel = dynamic_cast<ZDDravelDocument*>(controller.documents().front().get());
        DravelWindowController* wc = dravel ? dravel->frontDravelWindowController() : nullptr;
        ASSERT_TRUE(wc && wc->graphicView() && wc->window());
        GraphicView& view = *wc->graphicView();
        ZDModel& canvas = *dravel->portfolio()->models().back();
        ASSERT_EQ(view.graphModel(), &canvas);

        // The window's first pass (made as it was shown): the window is where
        // it was saved, and every text it shows was given its layout made
        // ahead as the pass began.
        fnd::RunLoop::main().runBeforeDisplayBlocks();
        wc->window()->displayIfNeeded();
        EXPECT_DOUBLE_EQ(view.zoomLevel(), c.zoom);
        const draw::Rect first = view.visibleRect();
        EXPECT_NEAR(first.minX(), saved.minX(), 0.01);
        EXPECT_NEAR(first.minY(), saved.minY(), 0.01);
        EXPECT_NEAR(first.width(), saved.width(), 0.01);
        EXPECT_NEAR(first.height(), saved.height(), 0.01);
        std::size_t shown = 0;
        for (const auto& g : canvas.graphics()) shown += g->textArea() && draw::intersectsRect(g->drawingBounds(), first);
        ASSERT_GT(shown, 100u);
        EXPECT_EQ(dravel->textsGivenAtFirstDisplay(), shown) << "texts the first pass shows given as it began";

        // The turns after it until the texts left are laid out.
        for (int i = 0; i < 2000 && dravel->textsLeftToLayOutAhead() > 0; ++i) kit::Application::shared().processEvents();
        for (int i = 0; i < 6; ++i) kit::Application::shared().processEvents();
        ASSERT_EQ(dravel->textsLeftToLayOutAhead(), 0u);

        // Far from the window's part (by the screen's size on every side),
        // and on the other canvas, no text was laid out ahead.
        const draw::Rect around = draw::insetRect(first, -1000, -700);
        std::size_t far = 0, farLaidOut = 0;
        for (const auto& m : dravel->portfolio()->models())
            for (const auto& g : m->graphics()) {
                if (!g->textArea() || (m.get() == &canvas && draw::intersectsRect(g->drawingBounds(), around))) continue;
                ++far;
                farLaidOut += g->textArea()->hasLayout();
            }
        if (c.farTexts) ASSERT_GT(far, 100u);
        EXPECT_EQ(farLaidOut, 0u) << "of " << far << " texts far from the window";

        // A first Zoom Out finds the texts it adds laid out.
        view.zoomOut(nullptr);
        ASSERT_LT(view.zoomLevel(), c.zoom);
        const draw::Rect after = view.visibleRect();
        std::size_t added = 0, notLaidOut = 0;
        for (const auto& g : canvas.graphics()) {
            if (!g->textArea() || !draw::intersectsRect(g->frame(), after) || draw::intersectsRect(g->frame(), first))
                continue;
            ++added;
            notLaidOut += !g->textArea()->hasLayout();
        }
        ASSERT_GT(added, 100u);
        EXPECT_EQ(notLaidOut, 0u) << "of " << added << " texts the zoom out shows first";
        wc->window()->displayIfNeeded();
        EXPECT_EQ(kit::testing::planePixelsDifferingFromFreshDrawing(*wc->window(), false), 0);

        dravel->close();
        controller.removeDocument(dravel);
        for (int i = 0; i < 4; ++i) kit::Application::shared().processEvents();
    }
    DravelWindowController::setScreenFramesForTesting({});
}

// Everything deleted right after the launch, while the idle turns still lay
// out texts ahead, then the delete undone and the drawing closed, all on the
// real run loop: no text is laid out ahead while its graphic is deleted, the
// canvas after the undo shows what a fresh drawing of it shows, and the
// program goes on to its end.
TEST_F(LaunchFirstPaintTest, ADeleteOfEverythingWhileTextsAreLaidOutAheadThenUndoAndClose) {
    kit::Application& app = kit::Application::shared();
    if (app.hasTerminated()) GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
    // Long texts, so that the idle turns take a while over them.
    const Shown opened = openDrawing(64, 30, 60);
    ASSERT_TRUE(opened.window);
    auto* document = dynamic_cast<ZDDravelDocument*>(controller.documents().front().get());
    ASSERT_NE(document, nullptr);
    ZDModel& canvas = *opened.canvas;
    const std::size_t graphics = canvas.graphics().size();
    opened.window->makeKeyAndOrderFront(nullptr);
    // The areas without a layout when everything is deleted.
    std::vector<std::shared_ptr<Graphic>> deleted;
    std::size_t leftAtDelete = 0;
    auto send = [&](const char* action) { return app.sendAction(kit::Selector(action), nullptr, nullptr); };
    std::vector<testsupport::RealLoopSteps::Step> steps;
    steps.push_back(testsupport::RealLoopSteps::until(
        [&] { return opened.window->hasPutDisplayOnScreen(); },
        "the window's first pass on the screen", [&] {
            leftAtDelete = document->textsLeftToLayOutAhead();
            for (const auto& g : canvas.graphics())
                if (g->textArea() && !g->textArea()->hasLayout()) deleted.push_back(g);
            ASSERT_TRUE(send("selectAll:"));
            ASSERT_TRUE(send("delete:"));
            EXPECT_TRUE(canvas.graphics().empty());
        }));
    steps.push_back(testsupport::RealLoopSteps::until(
        [&] { return document->textsLeftToLayOutAhead() == 0; }, "the idle turns through the texts left", [&] {
            std::size_t laidOut = 0;
            for (const auto& g : deleted) laidOut += g->textArea()->hasLayout();
            EXPECT_EQ(laidOut, 0u) << "of " << deleted.size() << " deleted texts without a layout";
            ASSERT_TRUE(send("undo:"));
            EXPECT_EQ(canvas.graphics().size(), graphics);
        }));
    steps.push_back([&] {
        opened.window->displayIfNeeded();
        // Within the rounding of the graphics' pictures made meanwhile.
        EXPECT_EQ(kit::testing::planePixelsDifferingFromFreshDrawing(*opened.window, false, 2), 0);
        document->close();
        EXPECT_TRUE(document->windowControllers().empty());
    });
    // Turns after the close: the steps left for the closed drawing end.
    steps.push_back([] {});
    EXPECT_TRUE(testsupport::runRealLoopSteps(&app, steps, 0.01));
    EXPECT_GT(leftAtDelete, 0u) << "the idle turns had texts left to lay out when everything was deleted";
}

}  // namespace
