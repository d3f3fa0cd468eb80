/*
 * Checks how the detail controller turns selected stencil files into one flat list of rows, and
 * how filters, widths, keys, drops and file changes alter that list. Tests write stencils below a
 * root folder, load them and turn the main run loop until reading has finished, since rows are
 * complete only then. Row numbers in the assertions follow one layout: a header for the stencil,
 * then a header for each listed canvas followed by its shapes, four to a grid row at 320 points.
 * Grid rows, the search rule and the palette layout are also tested on their own, without files.
 * User defaults, the foreign stencil reader and the stencil folders are shared state, so tests
 * reset what they depend on.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "DravelShapes/Graphic.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "DravelScale/ZDScale.h"
#include "draw/Font.h"
#include "draw/TextLayout.h"
#include <map>
#include "StencilTestSupport.h"
#include "stencils/ZDIStencilPresenter.h"
#include "stencils/ZDAbstractStencilView.h"
#include "stencils/ZDStencilDetailController.h"
#include "stencils/ZDStencilGridRowView.h"
#include "stencils/ZDStencilPaletteLayout.h"
#include "stencils/ZDStencilLibrary.h"

using namespace stenciltest;
using Row = ZDStencilDetailController::Row;

namespace {

// Gives each test default view settings and helpers that reduce the controller's rows to lists
// that are easy to compare.
class DetailTest : public StencilTest {
protected:
    void SetUp() override {
        StencilTest::SetUp();
        // These settings are in the shared user defaults, where an earlier test may have changed
        // them. They are removed before a controller is made, so it starts in grid mode, in normal
        // order and without non-printing shapes.
        defaults.removeObjectForKey(StencilViewModePreference);
        defaults.removeObjectForKey(StencilListReversedOrderPreference);
        defaults.removeObjectForKey(ZDStencilListViewShowNonPrintingPreference);
    }
    // Returns a controller whose stencils have finished reading. The width is set before the
    // selection so that the first rows are already tiled for it. The wait uses EXPECT because
    // ASSERT cannot be used in a function that returns a value, so a timeout is recorded and the
    // caller still gets a controller.
    std::unique_ptr<ZDStencilDetailController> loaded(const std::vector<std::string>& paths, double width = 320) {
        auto c = std::make_unique<ZDStencilDetailController>(&defaults);
        c->setWidth(width);
        c->selectStencils(paths);
        EXPECT_TRUE(runUntil([&] { return !c->isLoading(); }));
        return c;
    }
    static std::vector<Row::Kind> kinds(const ZDStencilDetailController& c) {
        std::vector<Row::Kind> out;
        for (const Row& r : c.rows()) out.push_back(r.kind);
        return out;
    }
    // Lists the number of shapes in each grid row from top to bottom, so 10 shapes at 320 points
    // read as 4, 4, 2. Other kinds are skipped before the grid pointer is used.
    static std::vector<std::size_t> gridCounts(const ZDStencilDetailController& c) {
        std::vector<std::size_t> out;
        for (const Row& r : c.rows())
            if (r.kind == Row::Grid) out.push_back(r.grid->graphics().size());
        return out;
    }
    fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
};

// The widths probe the steps between cell counts. The results fit 16 points of margin and 76
// points a cell: (168 - 16) / 76 is 2, 167 still gives 1, and 320 gives 4. Narrow, zero and
// negative widths are raised to one cell.
TEST(StencilGridRow, CellsPerRowAndRowsForGraphics) {
    struct Case {
        double width;
        long cells;
    } cases[] = {{91, 1}, {92, 1}, {167, 1}, {168, 2}, {320, 4}, {10, 1}, {-50, 1}, {0, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(ZDStencilGridRowView::numberGraphicsInRowWithWidth(c.width), c.cells) << c.width;
    // Rows are rounded up: 10 shapes in rows of 4 take 3 rows, the last with 2.
    EXPECT_EQ(ZDStencilGridRowView::numberRowsWithGraphics(10, 320), 3);
    EXPECT_EQ(ZDStencilGridRowView::numberRowsWithGraphics(0, 320), 0);
    EXPECT_EQ(ZDStencilGridRowView::numberRowsWithGraphics(3, 40), 3);  // one a row, never a division by zero
}

TEST(StencilGridRow, TilingSelectionAndMoves) {
    ZDStencilGridRowView row;
    // The result tells whether the number of cells changed, not whether the width did. That is why
    // going from 320 to 330 returns false.
    EXPECT_TRUE(row.tileImageViewsWithWidth(168));
    EXPECT_TRUE(row.tileImageViewsWithWidth(320));  // 2 -> 4 cells
    EXPECT_FALSE(row.tileImageViewsWithWidth(330));  // still 4
    EXPECT_EQ(row.numberGraphicImageViews(), 4);
    auto a = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    auto b = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    auto c = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    // Three shapes in four cells leave cell 3 empty, which separates the checks for a cell that
    // exists from those for a cell that can be selected.
    row.setGraphics({a, b, c});
    EXPECT_FALSE(row.validGraphicSelectionWithIndex(3));  // the empty fourth cell
    EXPECT_FALSE(row.validGraphicSelectionWithIndex(-1));
    // The point lies within the frame of cell 3, but hit testing answers -1 because no shape fills
    // it.
    EXPECT_EQ(row.cellAtPoint({ZDStencilGridRowView::frameOfCell(3).origin.x + 5, 10}), -1);
    EXPECT_EQ(row.cellAtPoint({ZDStencilGridRowView::frameOfCell(1).origin.x + 5, 10}), 1);
    EXPECT_TRUE(row.selectNextGraphic());  // from none to the first
    EXPECT_EQ(row.selectedGraphicIndex(), 0);
    row.setSelectedGraphicIndex(2);
    // A refused move leaves the selection where it was and does not wrap around. The false result
    // is what lets a caller carry on into the neighbouring row.
    EXPECT_FALSE(row.selectNextGraphic());  // the last filled cell
    EXPECT_EQ(row.selectedGraphicIndex(), 2);
    EXPECT_EQ(row.selectedGraphics(), std::vector<std::shared_ptr<Graphic>>{c});
    row.setSelectedGraphicIndex(0);
    EXPECT_FALSE(row.selectPreviousGraphic());
}

TEST(StencilSearchRule, MatchesTitleNameTextNotesAndUserDataOnce) {
    auto portfolio = makePortfolio({{"Network Gear", {{"Router"}, {"Switch"}}}});
    ZDModel& m = *portfolio->models().front();
    auto g = m.graphics();
    ASSERT_EQ(g.size(), 2u);
    // The order of the model's shapes is not relied on. The notes and user data below go to g[1],
    // which must be the Switch for the counts to hold.
    if (g[0]->graphicName() != "Router") std::swap(g[0], g[1]);
    // The canvas title names all of it.
    EXPECT_EQ(ZDAbstractStencilView::filterGraphics(g, "network", &m).size(), 2u);
    // Upper case on purpose: the search ignores case.
    EXPECT_EQ(ZDAbstractStencilView::filterGraphics(g, "ROUTER", &m).size(), 1u);
    g[1]->setNotesString("a core switch with fans", nullptr);
    g[1]->setUserData(fnd::dict({{"Vendor", fnd::Value("Acme")}}), nullptr);
    EXPECT_EQ(ZDAbstractStencilView::filterGraphics(g, "switch", &m).size(), 1u);  // name and notes: once
    EXPECT_EQ(ZDAbstractStencilView::filterGraphics(g, "fans", &m).size(), 1u);
    // Part of a user data key is enough for a match, and the next line shows that values are
    // searched as well.
    EXPECT_EQ(ZDAbstractStencilView::filterGraphics(g, "vend", &m).size(), 1u);
    EXPECT_EQ(ZDAbstractStencilView::filterGraphics(g, "acme", &m).size(), 1u);
    EXPECT_TRUE(ZDAbstractStencilView::filterGraphics(g, "printer", &m).empty());
}

TEST_F(DetailTest, PlaceholdersTurnIntoHeadersWithCanvasesAndGridRows) {
    auto a = writeStencil(root / "Alpha.dvstencil", {{"One", shapes(10)}, {"Two", shapes(2)}});
    auto b = writeStencil(root / "Beta.dvstencil", {{"Only", shapes(1)}});
    // The controller is made here instead of through loaded(), which would run the loop until the
    // placeholders were gone.
    ZDStencilDetailController c(&defaults);
    c.setWidth(320);
    c.selectStencils({a, b});
    // No run loop has turned yet, so there is one placeholder for each selected file.
    ASSERT_EQ(c.rows().size(), 2u);
    EXPECT_EQ(c.rows()[0].kind, Row::Placeholder);
    EXPECT_EQ(c.rows()[0].title, "Alpha.dvstencil");  // with the extension while loading
    ASSERT_TRUE(runUntil([&] { return !c.isLoading(); }));
    // Alpha gives rows 0 to 6: its header, a canvas of 10 shapes in three grid rows, and a canvas
    // of 2 shapes in one. Beta gives rows 7 to 9.
    EXPECT_EQ(kinds(c), (std::vector<Row::Kind>{Row::Header, Row::CanvasHeader, Row::Grid, Row::Grid, Row::Grid,
                                                Row::CanvasHeader, Row::Grid, Row::Header, Row::CanvasHeader,
                                                Row::Grid}));
    EXPECT_EQ(c.rows()[0].title, "Alpha");
    // 10 shapes at 320 points: 4, 4 and 2; only the last row of a canvas draws its separator.
    EXPECT_EQ(gridCounts(c), (std::vector<std::size_t>{4, 4, 2, 2, 1}));
    EXPECT_FALSE(c.rows()[2].drawSeparator);
    EXPECT_TRUE(c.rows()[4].drawSeparator);
    EXPECT_EQ(c.stencilURLs().size(), 2u);
    EXPECT_DOUBLE_EQ(c.rows()[2].height, ZDStencilGridRowView::StencilGridRowViewItemSize);
}

TEST_F(DetailTest, UnreadableAndVisioStencilsShowTheirHeaderWithoutCanvases) {
    // The temporary streams are destroyed at the end of their statements, so both files are closed
    // and on disk before the controller reads them.
    std::ofstream(root / "Broken.dvstencil") << "not a stencil";
    std::ofstream(root / "Racks.vss") << "binary";
    auto c = loaded({(root / "Broken.dvstencil").string(), (root / "Racks.vss").string()});
    EXPECT_EQ(kinds(*c), (std::vector<Row::Kind>{Row::Header, Row::Header}));
    EXPECT_EQ(c->rows()[1].title, "Racks");
    // The assertion comes first because the presenter must have kept its error; a header without
    // canvases then also has to refuse drops.
    ASSERT_TRUE(c->stencilPresenters()[0]->error().has_value());
    EXPECT_FALSE(c->canAcceptDropOnRow(0));
}

// A stencil that cannot be read is logged with its path.
TEST_F(DetailTest, AnUnreadableStencilIsLoggedWithItsPath) {
    const std::string broken = (root / "Broken.dvstencil").string();
    std::ofstream(broken) << "not a stencil";
    // Capturing starts before the read. presenterReadingNow reads within the call, so the message
    // can be counted straight away without turning the run loop.
    fnd::LogCapture log;
    auto presenter = ZDIStencilPresenter::presenterReadingNow(broken);
    ASSERT_TRUE(presenter->error().has_value());
    EXPECT_EQ(log.count("Error reading stencil from " + broken), 1u);
}

TEST_F(DetailTest, VisioStencilsReadThroughTheirPlugInShowTheirShapes) {
    // A stand-in for the plug-in: asked on the main thread, read on the worker.
    const auto mainThread = std::this_thread::get_id();
    // Atomic because the worker increments it while the main thread may be running. The list of
    // asked paths needs no such care, as it is touched on the main thread alone.
    std::atomic<int> workerReads{0};
    std::vector<std::string> asked;
    // Reading takes two steps: this function is called on the main thread with a path and returns
    // a second function, which does the reading on the worker. What the second step needs from the
    // path is worked out here and captured by value.
    ZDIStencilPresenter::setForeignStencilReader([&](const std::string& path) -> ZDIStencilPresenter::ContentsRead {
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        asked.push_back(fs::path(path).filename().string());
        const std::string name = fs::path(path).stem().string();
        return [&workerReads, mainThread, name]() -> fnd::Result<std::shared_ptr<ZDPortfolio>> {
            // Counted before the outcome is chosen, so reads that fail, throw or answer nothing
            // count too.
            if (std::this_thread::get_id() != mainThread) ++workerReads;
            // The three failures differ in form: a returned error, an exception and a null
            // portfolio without an error. All of them have to end as an error on the presenter,
            // and the exception must not escape the worker.
            if (name == "Refused") return fnd::Error("VisioTest", 4, "Could not parse Visio document");
            if (name == "Throws") throw std::runtime_error("style sheet 0 missing");
            if (name == "Empty") return std::shared_ptr<ZDPortfolio>();  // answered nothing
            return makePortfolio({{"Masters", {{"Rack"}, {"Server"}}}});
        };
    });
    for (const char* f : {"Racks.vss", "Refused.vssx", "Throws.vsx", "Empty.vssm"}) std::ofstream(root / f) << "x";
    auto c = loaded({(root / "Racks.vss").string(), (root / "Refused.vssx").string(), (root / "Throws.vsx").string(),
                     (root / "Empty.vssm").string()});
    // Taken out as soon as loading is done and before the first ASSERT, which could leave the test
    // early. The reader refers to locals of this test and is stored statically.
    ZDIStencilPresenter::setForeignStencilReader(nullptr);
    EXPECT_EQ(asked, (std::vector<std::string>{"Racks.vss", "Refused.vssx", "Throws.vsx", "Empty.vssm"}));
    EXPECT_EQ(workerReads.load(), 4);
    // The one read shows its canvas and shapes; the others their header only, with the error kept.
    EXPECT_EQ(kinds(*c), (std::vector<Row::Kind>{Row::Header, Row::CanvasHeader, Row::Grid, Row::Header, Row::Header,
                                                 Row::Header}));
    EXPECT_EQ(gridCounts(*c), (std::vector<std::size_t>{2}));
    const auto& presenters = c->stencilPresenters();
    ASSERT_EQ(presenters.size(), 4u);
    EXPECT_TRUE(presenters[0]->portfolio());
    EXPECT_FALSE(presenters[0]->isWritable());  // never written back as Visio
    EXPECT_FALSE(c->canAcceptDropOnRow(0));
    // Presenter 0 read its file; the other three must have an error and no portfolio, including
    // the one whose reader returned null without an error.
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_FALSE(presenters[i]->portfolio()) << i;
        EXPECT_TRUE(presenters[i]->error().has_value()) << i;
    }
}

TEST_F(DetailTest, FilterPerModeListsMatchingCanvases) {
    auto a = writeStencil(root / "A.dvstencil", {{"One", {{"Router"}, {"Hub"}}}, {"Two", {{"Desk"}}}});
    auto c = loaded({a});
    // Only Router in canvas One matches. The three modes then treat canvas Two differently: grid
    // keeps its header, list leaves it out, and palette keeps both its header and its palette row.
    c->setFilterString("router");
    // Grid: every canvas is listed, the other without grid rows.
    EXPECT_EQ(kinds(*c), (std::vector<Row::Kind>{Row::Header, Row::CanvasHeader, Row::Grid, Row::CanvasHeader}));
    c->setStencilViewMode(ZDStencilDetailController::StencilListViewMode);
    EXPECT_EQ(kinds(*c), (std::vector<Row::Kind>{Row::Header, Row::CanvasHeader, Row::ListGraphic}));
    // The mode is stored as a word in the user defaults, so changing this string would lose the
    // mode that users have saved.
    EXPECT_EQ(defaults.stringForKey(StencilViewModePreference), "list");
    c->setStencilViewMode(ZDStencilDetailController::StencilPaletteViewMode);
    EXPECT_EQ(kinds(*c), (std::vector<Row::Kind>{Row::Header, Row::CanvasHeader, Row::Palette, Row::CanvasHeader,
                                                 Row::Palette}));
    c->setFilterString("");
    c->setStencilViewMode(ZDStencilDetailController::StencilListViewMode);
    // Without a filter the list has one stencil header, two canvas headers and three shapes: 1 + 2
    // + 3 = 6.
    EXPECT_EQ(kinds(*c).size(), 6u);
}

TEST_F(DetailTest, NonPrintingAndHiddenLayersAndReversedOrder) {
    auto a = writeStencil(root / "A.dvstencil", {{"One", {{"Front", {0, 0, 10, 10}, 0},
                                                          {"Draft", {0, 0, 10, 10}, 1},
                                                          {"Hidden", {0, 0, 10, 10}, 2},
                                                          {"Back", {0, 0, 10, 10}, 0}}}});
    auto c = loaded({a});
    // Collects shape names in display order across the grid rows. Header rows have no grid and are
    // passed over.
    auto names = [&] {
        std::vector<std::string> out;
        for (const Row& r : c->rows())
            if (r.grid)
                for (auto& g : r.grid->graphics()) out.push_back(g->graphicName());
        return out;
    };
    const auto plain = names();
    ASSERT_EQ(plain.size(), 2u);  // neither the non-printing nor the hidden one
    c->setShowsNonPrintingGraphics(true);
    EXPECT_EQ(names().size(), 3u);  // hidden layers stay out
    c->toggleGraphicSortOrder();
    auto reversed = names();
    EXPECT_EQ(reversed.size(), 3u);
    c->toggleGraphicSortOrder();
    // Toggling back gives the normal order with the same three shapes. The earlier list in plain
    // cannot serve for the comparison, since it was taken before the non-printing shape was shown
    // and has two names.
    auto back = names();
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(reversed, back);
    // Two toggles cancel out in the stored preference as well as in the rows.
    EXPECT_FALSE(defaults.boolForKey(StencilListReversedOrderPreference));
}

TEST_F(DetailTest, WidthChangesAreCoalescedAndReTile) {
    auto a = writeStencil(root / "A.dvstencil", {{"One", shapes(10)}});
    auto c = loaded({a}, 320);
    // Loading has already rebuilt the rows, so the test compares against this count and not
    // against zero.
    const int before = c->rebuildCount();
    c->setWidth(250);
    // Time is moved by hand, and a run loop turn with no waiting then fires whatever has come due.
    // Without that turn a due timer would stay unnoticed.
    clock->advance(0.05);
    fnd::RunLoop::main().runOnce(fnd::DefaultRunLoopMode, std::nullopt, 0);
    // The second change restarts the wait. At the next check 0.10 seconds have passed since the
    // first change but 0.05 since this one, so no rebuild may have happened.
    c->setWidth(168);
    clock->advance(0.05);
    fnd::RunLoop::main().runOnce(fnd::DefaultRunLoopMode, std::nullopt, 0);
    EXPECT_EQ(c->rebuildCount(), before);  // still changing
    // Now 0.11 seconds have passed since the last change, and the two changes together cause one
    // rebuild.
    clock->advance(0.06);
    fnd::RunLoop::main().runOnce(fnd::DefaultRunLoopMode, std::nullopt, 0);
    EXPECT_EQ(c->rebuildCount(), before + 1);
    // The rows follow the last width: 168 points hold two cells, so 10 shapes make five rows.
    EXPECT_EQ(gridCounts(*c), (std::vector<std::size_t>{2, 2, 2, 2, 2}));
}

TEST_F(DetailTest, ArrowKeysMoveThroughAndAcrossGridRows) {
    auto a = writeStencil(root / "A.dvstencil", {{"One", shapes(10)}});
    auto c = loaded({a}, 320);
    // rows: 0 header, 1 canvas, 2..4 grid rows of 4, 4, 2
    c->selectGraphicAt(2, 3);
    EXPECT_TRUE(c->moveSelectionRight());  // on to the next row's first cell
    EXPECT_EQ(c->selectedRow(), 3);
    EXPECT_EQ(c->selectedCell(), 0);
    EXPECT_TRUE(c->moveSelectionLeft());  // back to the last cell above
    EXPECT_EQ(c->selectedRow(), 2);
    EXPECT_EQ(c->selectedCell(), 3);
    EXPECT_TRUE(c->moveSelectionDown());
    EXPECT_EQ(c->selectedRow(), 3);
    // Moving down keeps the column. Cell 3 has nothing below it in a row of two, so the move is
    // refused instead of jumping to the nearest shape.
    EXPECT_FALSE(c->moveSelectionDown());  // the third row has no fourth graphic
    EXPECT_EQ(c->selectedRow(), 3);
    c->selectGraphicAt(4, 1);
    EXPECT_FALSE(c->moveSelectionRight());  // the last graphic
    EXPECT_TRUE(c->moveSelectionUp());
    EXPECT_EQ(c->selectedRow(), 3);
    EXPECT_EQ(c->selectedCell(), 1);
    ASSERT_EQ(c->selectedGraphics().size(), 1u);
    // Row 3 is the second grid row, so its cell 1 has index 4 + 1 = 5 within the canvas, counted
    // from 0.
    EXPECT_EQ(c->selectedGraphics()[0]->graphicName(), "Shape 5");
}

TEST_F(DetailTest, DropsIntoAWritableStencilAreSavedAsOneUndoStep) {
    auto a = writeStencil(root / "A.dvstencil", {{"One", shapes(2)}});
    auto c = loaded({a});
    auto presenter = c->stencilPresenters().front();
    // Row 1 is the canvas header; a drop there goes to that canvas.
    ASSERT_TRUE(c->canAcceptDropOnRow(1));
    auto x = ShapedGraphic::graphicWithShapeName("Circle", {0, 0, 20, 20});
    auto y = ShapedGraphic::graphicWithShapeName("Circle", {0, 0, 20, 20});
    ASSERT_TRUE(c->addGraphicsToRow(1, {x, y}).ok());
    EXPECT_EQ(presenter->undoManager().undoActionName(), "Dropped Graphic");
    // A fresh presenter reads the file again, which proves that the drop reached the disk and not
    // just the model in memory.
    auto reread = ZDIStencilPresenter::presenterReadingNow(a);
    ASSERT_TRUE(reread->portfolio());
    EXPECT_EQ(reread->portfolio()->models().front()->graphics().size(), 4u);
    // The 2 old and 2 dropped shapes fill one grid row at the default 320 points.
    EXPECT_EQ(gridCounts(*c), (std::vector<std::size_t>{4}));
}

TEST_F(DetailTest, AFailedSaveAfterADropIsReportedAndTheShapesStay) {
    auto dir = root / "sub";
    fs::create_directories(dir);
    auto a = writeStencil(dir / "A.dvstencil", {{"One", shapes(2)}});
    auto c = loaded({a});
    // Checked while the folder still exists, so that the later failure comes from the save and not
    // from a refused drop.
    ASSERT_TRUE(c->canAcceptDropOnRow(1));
    // The folder goes away while the stencil is shown: a file takes its place.
    fs::remove_all(dir);
    // With a plain file under the folder's name, the stencil's path has no directory to be written
    // into, and the folder cannot simply be created again.
    std::ofstream(dir) << "x";
    auto x = ShapedGraphic::graphicWithShapeName("Circle", {0, 0, 20, 20});
    fnd::Status s = c->addGraphicsToRow(1, {x});
    EXPECT_FALSE(s.ok());
    // The failed save does not roll back the drop: the model holds 2 + 1 shapes, and the rows
    // below show them too.
    EXPECT_EQ(c->stencilPresenters().front()->portfolio()->models().front()->graphics().size(), 3u);
    EXPECT_EQ(gridCounts(*c), (std::vector<std::size_t>{3}));
}

TEST_F(DetailTest, ShippedStencilsTakeNoDrops) {
    auto c = loaded({(fs::path(ZD_SOURCE_DIR) / "resources/InternalStencils/Basic Shapes.dvstencil").string()});
    // With the source tree as the main bundle, the loaded stencil lies inside the bundle, which is
    // what makes it a shipped one.
    fnd::Bundle::setMainBundlePath(ZD_SOURCE_DIR);
    ASSERT_FALSE(c->rows().empty());
    EXPECT_FALSE(c->canAcceptDropOnRow(1));
}

TEST(StencilPaletteLayout, HeightsAndCentring) {
    // Content wider than the row shrinks in proportion: 400 by 300 at a width of 200 is halved to
    // a height of 150. Narrower content is not enlarged, so 100 by 300 keeps 300, and the last
    // argument is a least height, which lifts 30 to 50.
    EXPECT_EQ(ZDStencilPaletteLayout::heightForContent({0, 0, 400, 300}, 200, 0), 150);
    EXPECT_EQ(ZDStencilPaletteLayout::heightForContent({0, 0, 100, 300}, 200, 0), 300);
    EXPECT_EQ(ZDStencilPaletteLayout::heightForContent({0, 0, 100, 30}, 200, 50), 50);
    // The content is 100 wide in a view of 200, so the bounds start at (100 - 200) / 2 = -50 to
    // centre it.
    const draw::Rect b = ZDStencilPaletteLayout::boundsForFrame({0, 0, 100, 300}, {200, 300});
    EXPECT_EQ(b.origin.x, -50);  // 50 points free on each side
    // At half scale the content fills the view exactly, so the bounds equal the content frame with
    // no offset.
    EXPECT_EQ(ZDStencilPaletteLayout::boundsForFrame({0, 0, 400, 300}, {200, 150}), (draw::Rect{0, 0, 400, 300}));
}

TEST(StencilPaletteLayout, FadedShapesCannotBeHit) {
    auto portfolio = makePortfolio({{"One", {{"Router", {0, 0, 40, 40}}, {"Hub", {100, 0, 40, 40}}}}});
    ZDModel& m = *portfolio->models().front();
    auto hittable = ZDAbstractStencilView::filterGraphics(m.graphics(), "router", &m);
    // The point is inside Hub, which spans 100 to 140 across, but Hub did not match the filter.
    // Hit testing considers the shapes in the list it is given, not the whole canvas.
    EXPECT_TRUE(ZDStencilPaletteLayout::graphicUnderPoint(m, {120, 20}, hittable, 0) == nullptr);
    auto hit = ZDStencilPaletteLayout::graphicUnderPoint(m, {20, 20}, hittable, 0);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->graphicName(), "Router");
}

}  // namespace

namespace {

// Adds the temporary root to the stencil folders, so that changes made to files there while a
// stencil is shown reach the controller. The folder list is static and is emptied again in
// TearDown, before the base class cleans up.
class PresenterFileTest : public DetailTest {
protected:
    void SetUp() override {
        DetailTest::SetUp();
        ZDStencilLibrary::setStencilFolders({(root / "shipped").string(), root.string()});
    }
    void TearDown() override {
        ZDStencilLibrary::setStencilFolders({});
        DetailTest::TearDown();
    }
};

TEST_F(PresenterFileTest, ADeletedStencilKeepsItsHeaderWithoutCanvases) {
    auto a = writeStencil(root / "A.dvstencil", {{"One", shapes(3)}});
    auto c = loaded({a});
    // Header, canvas header and one grid row. The wait below is for this to shrink to the header
    // alone.
    ASSERT_EQ(kinds(*c).size(), 3u);
    fs::remove(a);
    // The deletion is noticed through the run loop, so the test has to wait for it instead of
    // looking at once.
    ASSERT_TRUE(runUntil([&] { return c->rows().size() == 1; }));
    EXPECT_EQ(c->rows()[0].kind, Row::Header);
    EXPECT_EQ(c->rows()[0].title, "A");
    // The row outlives its file: the header still shows the title, but there is no longer a URL
    // behind it.
    EXPECT_TRUE(c->stencilURLs().empty());
}

TEST_F(PresenterFileTest, ARenameIsFollowedAndAMoveOutIsADeletion) {
    auto a = writeStencil(root / "A.dvstencil", {{"One", shapes(3)}});
    fs::create_directories(root / "elsewhere-not-watched");
    auto c = loaded({a});
    const std::string renamed = (root / "B.dvstencil").string();
    fs::rename(a, renamed);
    // The list can be empty while the change is being handled, so its size is tested before the
    // first element is read.
    ASSERT_TRUE(runUntil([&] { return !c->stencilURLs().empty() && c->stencilURLs()[0] == renamed; }));
    EXPECT_EQ(c->rows()[0].title, "B");
    // Following a rename keeps the canvas and its shapes; it is not treated as a deletion and a
    // new file.
    EXPECT_EQ(kinds(*c).size(), 3u);
    // Out of the watched folders: gone.
    fs::rename(renamed, fs::temp_directory_path() / ("zd-moved-out-" + std::to_string(::getpid()) + ".dvstencil"));
    ASSERT_TRUE(runUntil([&] { return c->rows().size() == 1; }));
    fs::remove(fs::temp_directory_path() / ("zd-moved-out-" + std::to_string(::getpid()) + ".dvstencil"));
}

TEST_F(PresenterFileTest, AnotherProgramsWriteIsReadAgainOurOwnSaveIsNot) {
    auto a = writeStencil(root / "A.dvstencil", {{"One", shapes(3)}});
    auto c = loaded({a});
    // Our own save (a drop) changes the rows once, and no read follows.
    auto x = ShapedGraphic::graphicWithShapeName("Circle", {0, 0, 20, 20});
    // The save this causes also changes the watched file, and the controller has to recognise that
    // change as its own.
    ASSERT_TRUE(c->addGraphicsToRow(1, {x}).ok());
    const int afterSave = c->rebuildCount();
    // Nothing is expected to happen, so there is no condition to wait for. The loop runs for 300
    // milliseconds of real time to give an unwanted read the chance to show itself as another
    // rebuild.
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(300))
        fnd::RunLoop::main().runOnce(fnd::DefaultRunLoopMode, std::nullopt, 0.02);
    EXPECT_EQ(c->rebuildCount(), afterSave);
    EXPECT_FALSE(c->isLoading());
    // Another program writes it: read again, with its shapes.
    writeStencil(root / "A.dvstencil", {{"One", shapes(6)}});
    ASSERT_TRUE(runUntil([&] {
        // The order of the conditions matters: the presenter is looked up once the list is known
        // to hold one, and the models once a portfolio is there. Waiting for 6 shapes tells the
        // new contents from the 4 left by the drop.
        return !c->isLoading() && c->stencilPresenters().size() == 1 &&
               c->stencilPresenters()[0]->portfolio() &&
               c->stencilPresenters()[0]->portfolio()->models().front()->graphics().size() == 6;
    }));
}

// A rewrite that cannot be read (half written, or spoilt) is logged and
// leaves the canvases read before; the next good one replaces them.
TEST_F(PresenterFileTest, ARereadThatFailsKeepsTheCanvasesReadBefore) {
    auto a = writeStencil(root / "A.dvstencil", {{"One", shapes(3)}});
    auto c = loaded({a});
    ASSERT_EQ(kinds(*c), (std::vector<Row::Kind>{Row::Header, Row::CanvasHeader, Row::Grid}));
    // Held so that the test can show later that the same presenter carries on through the failed
    // read and the good one.
    auto presenter = c->stencilPresenters().at(0);
    // Capturing must begin before the file is spoilt, or the message could be missed.
    fnd::LogCapture log;
    std::ofstream(a, std::ios::trunc) << "not a stencil any more";
    // At least one message, not exactly one: truncating and writing may be noticed as separate
    // changes. Loading must also have ended, or the checks below would look at a state in between.
    ASSERT_TRUE(runUntil([&] { return log.count("Error reading stencil from " + a) >= 1 && !c->isLoading(); }));
    ASSERT_EQ(c->stencilPresenters().size(), 1u);
    EXPECT_EQ(c->stencilPresenters()[0], presenter);
    ASSERT_TRUE(presenter->portfolio());
    EXPECT_EQ(presenter->portfolio()->models().front()->graphics().size(), 3u);
    // The failure goes to the log alone. The presenter still has usable contents, so it does not
    // take on an error.
    EXPECT_FALSE(presenter->error().has_value());
    EXPECT_EQ(kinds(*c), (std::vector<Row::Kind>{Row::Header, Row::CanvasHeader, Row::Grid}));
    EXPECT_EQ(gridCounts(*c), (std::vector<std::size_t>{3}));
    writeStencil(root / "A.dvstencil", {{"One", shapes(5)}});
    // Five shapes tile as 4 and 1, so this wait cannot be met by the old row of three.
    ASSERT_TRUE(runUntil([&] { return gridCounts(*c) == std::vector<std::size_t>{4, 1}; }));
    EXPECT_EQ(presenter->portfolio()->models().front()->graphics().size(), 5u);
}

}  // namespace

namespace {

// A list row's dimensions are in its canvas's ruler units, labelled "w:"
// and "h:"; its custom data takes a line a key, and the row grows with it.
TEST_F(DetailTest, ListRowsShowRulerDimensionsAndALineForEachDataKey) {
    // Heights and texts depend on these five settings, so the test starts from their defaults and
    // not from what an earlier test stored.
    for (const char* k : {ZDStencilListViewCompactPreference, ZDStencilListViewShowNotesPreference,
                          ZDStencilListViewShowMetadataPreference, ZDStencilListViewShowNamePreference,
                          ZDStencilListViewShowDimensionsPreference})
        defaults.removeObjectForKey(k);
    auto portfolio = makePortfolio({{"One", {{"Plain", {0, 0, 72, 36}}, {"One key"}, {"Six keys"}}}});
    // The user data is set before the portfolio is written, because the controller reads its own
    // copy from the file.
    for (const auto& g : portfolio->models().front()->graphics()) {
        if (g->graphicName() == "One key") g->setUserData(fnd::dict({{"Vendor", fnd::Value("Acme")}}), nullptr);
        if (g->graphicName() == "Six keys")
            g->setUserData(fnd::dict({{"A", fnd::Value("1")}, {"B", fnd::Value("2")}, {"C", fnd::Value("3")},
                                      {"D", fnd::Value("4")}, {"E", fnd::Value("5")}, {"F", fnd::Value("6")}}),
                           nullptr);
    }
    const std::string path = (root / "D.dvstencil").string();
    ASSERT_TRUE(writePortfolio(*portfolio, path, NativeWriteOptions{}).ok());
    auto c = loaded({path});
    c->setStencilViewMode(ZDStencilDetailController::StencilListViewMode);
    // Compact rows have a fixed height; switching that off makes the height follow the text.
    c->setListPreference(ZDStencilListViewCompactPreference, false);
    std::map<std::string, double> height;
    // Points to the shape loaded by the controller, whose canvas supplies the ruler below. The
    // controller must stay alive while the pointer is used.
    const Graphic* plain = nullptr;
    for (const Row& r : c->rows())
        if (r.kind == Row::ListGraphic) {
            height[r.graphic->graphicName()] = r.height;
            if (r.graphic->graphicName() == "Plain") plain = r.graphic.get();
        }
    ASSERT_NE(plain, nullptr);
    // Neither notes nor data: the least height.
    EXPECT_EQ(height["Plain"], 100);
    EXPECT_EQ(height["One key"], 100);
    // Six lines of data, below the name and the dimensions (and, without
    // notes, below the notes' empty line): taller, by about a line a key.
    draw::TextAttributes small;
    small.font = draw::Font::systemFont(11);
    // One line is measured in the 11 point system font, with a width of 1000 so that it cannot
    // wrap. Measuring keeps the expected height independent of a particular font's metrics.
    const double line = draw::TextLayout(draw::AttributedString("A: 1", small), 1000).usedSize().height;
    EXPECT_GT(height["Six keys"], 100);
    // Seven lines are the empty line left for the missing notes plus the six keys. The tolerance
    // of 2 allows for rounding.
    EXPECT_NEAR(height["Six keys"], 7 * line + 29 + 20, 2);
    // This shape comes from the portfolio in memory, not from the controller. The text functions
    // work from the shape they are given, so either copy gives the same text.
    const Graphic* six = nullptr;
    for (const auto& g : portfolio->models().front()->graphics())
        if (g->graphicName() == "Six keys") six = g.get();
    ASSERT_NE(six, nullptr);
    // The leading line break is the empty notes line. metadataText, checked next, builds the data
    // alone and has no such break.
    EXPECT_EQ(c->listNotesText(*six, draw::Color::blackColor()).string(), "\nA: 1\nB: 2\nC: 3\nD: 4\nE: 5\nF: 6");
    const std::string data = ZDStencilDetailController::metadataText(*six, draw::Color::blackColor()).string();
    EXPECT_EQ(data, "A: 1\nB: 2\nC: 3\nD: 4\nE: 5\nF: 6");
    // Dimensions in the ruler's units (inches here), each with its label.
    const auto& scale = plain->model()->displayScale();
    ASSERT_TRUE(scale);
    // The flag chooses the side: false gives the width of 72 points, true the height of 36. The
    // expected text goes through the canvas's own scale, so it follows the ruler's unit and number
    // format.
    EXPECT_EQ(ZDStencilDetailController::dimensionText(*plain, false, draw::Color::blackColor()).string(),
              "w: " + scale->unitStringForValue(72, true));
    EXPECT_EQ(ZDStencilDetailController::dimensionText(*plain, true, draw::Color::blackColor()).string(),
              "h: " + scale->unitStringForValue(36, true));
    // Makes sure the comparison above was not met by plain points.
    EXPECT_EQ(scale->unitStringForValue(72, true).find("pt"), std::string::npos);
    // The setting was written to the shared defaults; compact is the default, so this puts it
    // back.
    c->setListPreference(ZDStencilListViewCompactPreference, true);
}

TEST_F(DetailTest, ListRowsAreCompactOrAsTallAsTheirText) {
    for (const char* k : {ZDStencilListViewCompactPreference, ZDStencilListViewShowNotesPreference}) defaults.removeObjectForKey(k);
    auto portfolio = makePortfolio({{"One", {{"Short"}, {"Long"}}}});
    std::string notes;
    // Forty repeats of 29 characters give 1160 characters, far more than fits into a row of the
    // least height.
    for (int i = 0; i < 40; ++i) notes += "a long note about this shape ";
    for (const auto& g : portfolio->models().front()->graphics())
        if (g->graphicName() == "Long") g->setNotesString(notes, nullptr);
    const std::string path = (root / "L.dvstencil").string();
    ASSERT_TRUE(writePortfolio(*portfolio, path, NativeWriteOptions{}).ok());
    auto c = loaded({path});
    c->setStencilViewMode(ZDStencilDetailController::StencilListViewMode);
    // Reads the heights afresh at each call, because changing a list preference alters the rows.
    auto heights = [&] {
        std::vector<double> out;
        for (const Row& r : c->rows())
            if (r.kind == Row::ListGraphic) out.push_back(r.height);
        return out;
    };
    EXPECT_EQ(heights(), (std::vector<double>{100, 100}));  // compact by default
    c->setListPreference(ZDStencilListViewCompactPreference, false);
    auto tall = heights();
    ASSERT_EQ(tall.size(), 2u);
    // The smaller height belongs to Short and the larger to Long. Taking minimum and maximum
    // avoids depending on the order of the two rows.
    EXPECT_EQ(std::min(tall[0], tall[1]), 100);
    EXPECT_GT(std::max(tall[0], tall[1]), 100);
    // Compact stays off here, so the return to 100 comes from leaving out the notes.
    c->setListPreference(ZDStencilListViewShowNotesPreference, false);  // without notes: back to 100
    EXPECT_EQ(heights(), (std::vector<double>{100, 100}));
    // Both settings were changed in the shared defaults and are removed so that later tests see
    // the default values.
    for (const char* k : {ZDStencilListViewCompactPreference, ZDStencilListViewShowNotesPreference}) defaults.removeObjectForKey(k);
}

}  // namespace
