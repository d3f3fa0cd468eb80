/*
 * Exercises the stencil browser from its parts up to the whole view: the source list rows and
 * their stored state, the search, the recents, the detail pane, and the browser in a popover or a
 * floating window. Most tests run on a fixture that writes three small stencils into a scratch
 * folder and points the library there, so the titles and counts expected below follow from those
 * files plus the ones a test adds. Work that finishes later is either awaited with runUntil or
 * pushed along by running the main run loop by hand. User defaults, the inspector registry and the
 * appearance belong to the whole process, and the alert and style hooks set here are taken out
 * again by the test that sets them.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "StencilTestSupport.h"
#include "foundation/Bundle.h"
#include "helpers.subproj/PasteboardHelper.h"
#include "kit/Pasteboard.h"
#include "kit/Alert.h"
#include "kit/Event.h"
#include "kit/ImageRegistry.h"
#include "draw/Targets.h"
#include "ZorvLibrary/ZLLibrary.h"
#include "kit/Menu.h"
#include "kit/Application.h"
#include "kit/QtInputTesting.h"
#include "kit/TextField.h"
#include "kit/Window.h"
#include "kit/TestHooks.h"
#include "foundation/NotificationCenter.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "stencils/ZDStencilBarButton.h"
#include "kit/SplitView.h"
#include "stencils/ZDFloatingStencilWindowController.h"
#include "stencils/ZDIAllStencils.h"
#include "stencils/ZDSearchSourceList.h"
#include "stencils/ZDStencilDetailController.h"
#include "stencils/ZDStencilDetailView.h"
#include "stencils/ZDStencilLibrary.h"
#include "stencils/ZDStencilNavigationController.h"
#include "stencils/ZDStencilRecents.h"
#include "stencils/ZDStencilSourceListView.h"
#include "foundation/RunLoop.h"
#include "stencils/ZDStencilResources.h"
#include "stencils/ZDStencilText.h"

using namespace stenciltest;
using Kind = ZDStencilSourceItem::Kind;

namespace {

// The floating stencil windows, made as the application has them made.
ZDFloatingStencilWindows stencilWindows;

// Fixture with Basic in the shipped folder, Arrows in the user folder and Racks in the user
// folder's Network subfolder. Tests add their own files beside these, so changing the three here
// shifts row lists, search hits and counts throughout.
class BrowserTest : public StencilTest {
protected:
    // The base class goes first, because root has to be there before the two folder paths are
    // built from it.
    void SetUp() override {
        StencilTest::SetUp();
        shipped = root / "InternalStencils";
        user = root / "Stencils";
        fs::create_directories(shipped);
        fs::create_directories(user / "Network");
        // A stencil is described by its canvases, each with a name and its shapes: Arrows gets one
        // canvas holding Left and Right, which is why the selection test later finds exactly two
        // cells.
        writeStencil(shipped / "Basic.dvstencil", {{"Basic", {{"Box"}}}});
        writeStencil(user / "Arrows.dvstencil", {{"Arrows", {{"Left"}, {"Right"}}}});
        writeStencil(user / "Network" / "Racks.dvstencil", {{"Racks", {{"Server"}}}});
        // The folders are handed over once their files exist, so the first reload in a test
        // already finds them.
        ZDStencilLibrary::setStencilFolders({shipped.string(), user.string()});
        // The navigation controllers store collapsed folders and the selection in the standard
        // defaults. Without this reset, one test's collapsed Network folder would hide Racks from
        // the next.
        for (const char* k : {ZDStencilNavigationController::CollapsedFoldersKey,
                              ZDStencilNavigationController::SelectedStencilsKey})
            defaults.removeObjectForKey(k);
    }
    // The folder list is static and would outlast the fixture, so it is emptied before the base
    // class does its own teardown.
    void TearDown() override {
        ZDStencilLibrary::setStencilFolders({});
        StencilTest::TearDown();
    }
    // Copies the rows in display order as pairs of kind and title. Entry i stands for row i, so an
    // offset into the result can be used as a row number, and the copy stays valid when the
    // controller reloads.
    static std::vector<std::pair<Kind, std::string>> rows(const ZDStencilNavigationController& nav) {
        std::vector<std::pair<Kind, std::string>> out;
        for (const auto& r : nav.rows()) out.push_back({r.item->kind, r.item->title});
        return out;
    }
    fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
    fs::path shipped, user;
};

// Collapses Network and selects Arrows in one controller, then checks that a second one, sharing
// nothing with the first but the defaults, comes up in the same state.
TEST_F(BrowserTest, SourceListRowsExpansionAndSelectionAreKept) {
    // Declared outside the inner scope because the handlers of both controllers write to it.
    std::vector<std::string> shown;
    {
        ZDStencilNavigationController nav(&defaults);
        nav.setSelectionHandler([&](const auto& stencils, const auto&) { shown = stencils; });
        nav.reload();
        // No Recents yet: the folders come first.
        ASSERT_FALSE(nav.rows().empty());
        EXPECT_EQ(nav.rows().front().item->kind, Kind::Group);
        const auto all = rows(nav);
        const auto network = std::find(all.begin(), all.end(), std::pair<Kind, std::string>{Kind::Group, "Network"});
        // Must stop the test when Network is missing, as the iterator is turned into a row number
        // right after.
        ASSERT_NE(network, all.end());
        nav.setExpanded(network - all.begin(), false);
        // One collapsed folder makes one stored entry; the second controller has just this to go
        // by.
        EXPECT_EQ(defaults.arrayForKey(ZDStencilNavigationController::CollapsedFoldersKey).size(), 1u);
        // Select Arrows.
        for (std::size_t i = 0; i < nav.rows().size(); ++i)
            if (nav.rows()[i].item->title == "Arrows") nav.selectRows({static_cast<long>(i)});
        // The row number of Arrows was looked up after the collapse, since folding Network changes
        // which rows are listed.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(fs::path(shown[0]).filename(), "Arrows.dvstencil");
    }
    // A new source list (the next launch) restores both.
    ZDStencilNavigationController again(&defaults);
    again.setSelectionHandler([&](const auto& stencils, const auto&) { shown = stencils; });
    // Emptied so that the last check proves the reload itself reports the restored selection to
    // the handler, and not that a value was left over from the first controller.
    shown.clear();
    again.reload();
    const auto all = rows(again);
    // Racks lives in Network, so its absence shows that the folder came back collapsed.
    EXPECT_EQ(std::count(all.begin(), all.end(), std::pair<Kind, std::string>{Kind::Stencil, "Racks"}), 0);
    ASSERT_EQ(again.selectedRows().size(), 1u);
    EXPECT_EQ(again.rows()[static_cast<std::size_t>(again.selectedRows()[0])].item->title, "Arrows");
    ASSERT_EQ(shown.size(), 1u);
}

// A stencil file named Recents in the user folder gets a row of its own kind at the top, and is
// left out of the ordinary stencil rows so that it does not appear twice.
TEST_F(BrowserTest, RecentsComesFirstAndIsNotListedInItsFolder) {
    writeStencil(user / "Recents.dvstencil", {{"Recents", {}}});
    ZDStencilNavigationController nav(&defaults);
    nav.reload();
    ASSERT_FALSE(nav.rows().empty());
    EXPECT_EQ(nav.rows().front().item->kind, Kind::Recents);
    const auto all = rows(nav);
    EXPECT_EQ(std::count(all.begin(), all.end(), std::pair<Kind, std::string>{Kind::Stencil, "Recents"}), 0);
    // Selecting the folder shows all its stencils, Recents included.
    std::vector<std::string> shown;
    nav.setSelectionHandler([&](const auto& stencils, const auto&) { shown = stencils; });
    // The user folder is found by its contents: the group whose single child is Arrows. If Recents
    // were listed there too, the group would have two children, nothing would be selected and the
    // check below would fail.
    for (std::size_t i = 0; i < nav.rows().size(); ++i)
        if (nav.rows()[i].item->kind == Kind::Group && nav.rows()[i].item->children.size() == 1 &&
            nav.rows()[i].item->children[0].title == "Arrows")
            nav.selectRows({static_cast<long>(i)});
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](auto& p) { return p.find("Recents") != std::string::npos; }));
}

// The Recents row tells what it is when the pointer rests on it; no other row has a tip.
TEST_F(BrowserTest, TheRecentsRowHasItsToolTip) {
    // The Recents row exists only when its file does, so the file is written before the browser is
    // made.
    writeStencil(user / "Recents.dvstencil", {{"Recents", {}}});
    ZDIAllStencils browser;
    ZDStencilSourceListView* list = browser.sourceListView();
    ASSERT_NE(list, nullptr);
    ZDStencilNavigationController& nav = browser.navigationController();
    ASSERT_FALSE(nav.rows().empty());
    ASSERT_EQ(nav.rows().front().item->kind, Kind::Recents);
    // Rows have one fixed height, so the middle of row i lies at (i + 0.5) * h: 0.5 * h for
    // Recents, 1.5 * h for the row after it.
    const double h = ZDStencilNavigationController::RowHeight;
    EXPECT_EQ(list->toolTipAtPoint({20, 0.5 * h}), "Recently-used objects from stencils");
    // Two points from the right edge, to check that the tip covers the full width of the row and
    // not just its name.
    EXPECT_EQ(list->toolTipAtPoint({list->bounds().size.width - 2, 0.5 * h}), "Recently-used objects from stencils");
    // Starts at 1 to leave out the Recents row, the only one with a tip.
    for (std::size_t i = 1; i < nav.rows().size(); ++i)
        EXPECT_EQ(list->toolTipAtPoint({20, (static_cast<double>(i) + 0.5) * h}), "") << nav.rows()[i].item->title;
}

// Changes of the stencil folders reload the list once, before the next
// display, however many arrive in the turn, and keep the selection.
TEST_F(BrowserTest, FolderChangesReloadOnceBeforeTheNextDisplay) {
    ZDStencilNavigationController nav(&defaults);
    nav.reload();
    for (std::size_t i = 0; i < nav.rows().size(); ++i)
        if (nav.rows()[i].item->title == "Arrows") nav.selectRows({static_cast<long>(i)});
    ASSERT_EQ(nav.selectedRows().size(), 1u);
    int reloads = 0;
    // Installed after the first reload and the selection, so the counter sees only what the
    // notifications bring about.
    nav.setRowsDidChangeHandler([&] { ++reloads; });
    writeStencil(user / "Blocks.dvstencil", {{"Blocks", {{"Brick"}}}});
    // Three notices in one turn stand for a burst of folder changes. They may only schedule a
    // reload: the counter has to stay at 0 and the new stencil out of the rows until the blocks
    // are run.
    for (int i = 0; i < 3; ++i)
        fnd::NotificationCenter::defaultCenter().post(ZDStencilResources::StencilsDidUpdate, nullptr);
    EXPECT_EQ(reloads, 0);
    EXPECT_TRUE(nav.isReloadScheduled());
    auto titles = [&] {
        std::vector<std::string> out;
        for (const auto& r : nav.rows()) out.push_back(r.item->title);
        return out;
    };
    const auto before = titles();
    EXPECT_EQ(std::count(before.begin(), before.end(), "Blocks"), 0);
    // Runs by hand what would otherwise happen just before the next display. The three posts
    // collapse into one reload, so the counter goes from 0 to 1.
    fnd::RunLoop::main().runBeforeDisplayBlocks();
    EXPECT_EQ(reloads, 1);
    EXPECT_FALSE(nav.isReloadScheduled());
    const auto after = titles();
    EXPECT_EQ(std::count(after.begin(), after.end(), "Blocks"), 1);
    ASSERT_EQ(nav.selectedRows().size(), 1u);
    // The selected row is compared by title and not by number, because the added Blocks row may
    // have moved Arrows.
    EXPECT_EQ(nav.rows()[static_cast<std::size_t>(nav.selectedRows()[0])].item->title, "Arrows");
}

// Stencils another program adds to, or removes from, the stencil folders
// (a group folder too) show up in the source list or leave it.
TEST_F(BrowserTest, StencilsAddedOrRemovedOutsideTheProgramShowUp) {
    // Nothing is posted in this test: the changes are made on disk only, so the list has to notice
    // them without being told.
    ZDStencilNavigationController nav(&defaults);
    nav.reload();
    // Counts stencil rows only, so that a group of the same title is not mistaken for the stencil.
    auto has = [&](const std::string& title) {
        return std::any_of(nav.rows().begin(), nav.rows().end(),
                           [&](const auto& r) { return r.item->kind == Kind::Stencil && r.item->title == title; });
    };
    // Waits until the title is present, or absent when shown is false. A noticed change merely
    // schedules a reload, so every poll first runs the blocks that carry it out and then looks at
    // the rows.
    auto shows = [&](const std::string& title, bool shown) {
        return runUntil([&] {
            fnd::RunLoop::main().runBeforeDisplayBlocks();
            return has(title) == shown;
        });
    };
    // Both starting states are required, since waiting for a state that already holds would
    // succeed at once and prove nothing.
    ASSERT_TRUE(has("Arrows"));
    ASSERT_FALSE(has("Blocks"));
    // Copied in (written elsewhere, then moved in, as file managers do).
    writeStencil(root / "Blocks.dvstencil", {{"Blocks", {{"Brick"}}}});
    // The rename makes the finished file appear in the folder in one step, unlike the in-place
    // write further down, so the two ways a file can arrive are both covered.
    fs::rename(root / "Blocks.dvstencil", user / "Blocks.dvstencil");
    EXPECT_TRUE(shows("Blocks", true));
    // Written in place, in a group folder.
    writeStencil(user / "Network" / "Switches.dvstencil", {{"Switches", {{"Core"}}}});
    EXPECT_TRUE(shows("Switches", true));
    // Deleted.
    fs::remove(user / "Arrows.dvstencil");
    EXPECT_TRUE(shows("Arrows", false));
}

// While a search is on, the folder rows give way to a results group at the top and the online
// results at the end.
TEST_F(BrowserTest, SearchingReplacesTheRowsAndCollapsingThenIsNotStored) {
    ZDStencilNavigationController nav(&defaults);
    nav.reload();
    nav.setSearchString("arr");
    EXPECT_EQ(rows(nav).front(), (std::pair<Kind, std::string>{Kind::SearchResults, "Search Results"}));
    EXPECT_EQ(rows(nav).back().first, Kind::OnlineResults);
    // Row 0 is now the search results group. Folding it must leave the stored list of collapsed
    // folders empty, otherwise a search would alter how the folders look afterwards.
    nav.setExpanded(0, false);
    EXPECT_TRUE(defaults.arrayForKey(ZDStencilNavigationController::CollapsedFoldersKey).empty());
    nav.setSearchString("");
    // With the search cleared the folders are back, and a group comes first because this test has
    // no Recents file.
    EXPECT_EQ(rows(nav).front().first, Kind::Group);
}

// Every row kind draws its icon between the arrow's place and its name; the
// search results group draws no disclosure arrow, the online results row
// none while the online search runs.
TEST_F(BrowserTest, EachRowKindDrawsItsIconAndTheSearchGroupHidesItsArrow) {
    // Adds the Recents row, so that the first pass covers that kind next to groups and stencils.
    writeStencil(user / "Recents.dvstencil", {{"Recents", {}}});
    ZDStencilNavigationController nav(&defaults);
    // The view draws from the controller it is given, so nav has to be declared before the list
    // and live longer.
    ZDStencilSourceListView list({0, 0, 300, 400}, nav);
    nav.reload();
    // The list drawn at 1:1.
    auto draw = [&] {
        draw::BitmapOptions options;
        // Flipped, so that y grows downward as in the list and row r starts at r * RowHeight in
        // the picture.
        options.flipped = true;
        auto target = draw::BitmapTarget::create(list.bounds().size, options);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so does not
        // compile in a lambda that returns one.
        EXPECT_TRUE(target.ok());
        list.drawRect(list.bounds(), (*target)->context());
        return std::move(*target);
    };
    // True when at least one colour channel is off by more than the given amount; a difference of
    // exactly that amount still counts as the same.
    auto differs = [](draw::Rgba8 a, draw::Rgba8 b, int by) {
        return std::abs(a.r - b.r) > by || std::abs(a.g - b.g) > by || std::abs(a.b - b.b) > by;
    };
    // The icon's own strokes, from a rendering of it alone.
    auto mask = [&](const std::string& name) {
        auto icon = kit::ImageRegistry::shared().render(name, {16, 16}, 1.0);
        EXPECT_NE(icon, nullptr) << name;
        draw::BitmapOptions options;
        options.flipped = true;
        auto target = draw::BitmapTarget::create({16, 16}, options);
        // An icon that fails to render leaves the mask blank. The mask then has no strokes, and
        // showsIcon answers false instead of accepting an empty square.
        if (icon) (*target)->context().drawImage(*icon, {0, 0, 16, 16});
        return std::move(*target);
    };
    // Whether the row shows that icon: its strokes inked, the rest of its square the row's ground.
    auto showsIcon = [&](const draw::BitmapTarget& shot, long row, const std::string& name) {
        const draw::Rect f = list.iconFrameOfRow(row);
        auto m = mask(name);
        // The row's ground is read 2 pixels in from its top left corner, left of the arrow, whose
        // place starts at 8, so neither arrow nor icon can colour the sample.
        const draw::Rgba8 ground = shot.pixelAt(2, static_cast<int>(row * ZDStencilNavigationController::RowHeight + 2));
        int strokes = 0, inked = 0, stray = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const draw::Rgba8 p = shot.pixelAt(static_cast<int>(f.origin.x) + x, static_cast<int>(f.origin.y) + y);
                // Mask pixels over half opaque have to be inked and fully clear ones have to show
                // the ground. Those in between are the soft edges of the strokes and count for
                // neither side.
                if (m->pixelAt(x, y).a > 128) {
                    ++strokes;
                    if (differs(p, ground, 40)) ++inked;
                } else if (m->pixelAt(x, y).a == 0 && differs(p, ground, 60)) {
                    ++stray;
                }
            }
        // Nine tenths of the strokes must be inked and stray ink may come to one tenth of their
        // number: with 60 strokes, at least 54 inked and at most 6 stray. Needing more than 10
        // strokes rejects a blank mask.
        return strokes > 10 && inked >= strokes * 9 / 10 && stray <= strokes / 10;
    };
    // Ink where a row's disclosure arrow goes.
    auto arrowInked = [&](const draw::BitmapTarget& shot, long row) {
        // Each level of depth moves the arrow 16 points to the right: at depth 0 the columns 8 to
        // 21 are searched, at depth 1 the columns 24 to 37.
        const double x = 8 + nav.rows()[static_cast<std::size_t>(row)].depth * 16;
        const int top = static_cast<int>(row * ZDStencilNavigationController::RowHeight);
        const draw::Rgba8 ground = shot.pixelAt(2, top + 2);
        for (int y = top + 2; y < top + 22; ++y)
            for (int px = static_cast<int>(x); px < static_cast<int>(x + 14); ++px)
                if (differs(shot.pixelAt(px, y), ground, 60)) return true;
        return false;
    };
    // Two kinds share the search icon and two the generic one, so a picture alone does not
    // identify a kind; the icon name and the arrow are checked as well.
    const std::map<Kind, std::string> icons = {{Kind::Recents, "Stencil-RecentTemplate"},
                                               {Kind::Group, "Stencil-FolderTemplate"},
                                               {Kind::Stencil, "Stencil-GenericTemplate"},
                                               {Kind::SearchResults, "Stencil-SearchTemplate"},
                                               {Kind::OnlineResults, "Stencil-SearchTemplate"},
                                               {Kind::OnlineItem, "Stencil-GenericTemplate"}};
    std::set<Kind> seen;
    // Draws the list once in its present state and checks every row against that picture. The
    // checks run three times: on the folders, during the online search, and with its results.
    auto checkRows = [&] {
        auto shot = draw();
        for (long r = 0; r < static_cast<long>(nav.rows().size()); ++r) {
            const ZDStencilSourceItem& item = *nav.rows()[static_cast<std::size_t>(r)].item;
            EXPECT_EQ(ZDStencilSourceListView::iconNameOfItem(item), icons.at(item.kind)) << item.title;
            EXPECT_TRUE(showsIcon(*shot, r, icons.at(item.kind))) << "row " << r << " " << item.title;
            // A wrong icon is told apart: the folder's is not the stencil's.
            if (item.kind == Kind::Stencil) {
                EXPECT_FALSE(showsIcon(*shot, r, "Stencil-FolderTemplate")) << item.title;
            }
            // Groups have an arrow in every state, while the online results row gets one only when
            // the search is over. The rule is checked twice, by what the view says and by what it
            // draws.
            const bool arrow = item.kind == Kind::Group || (item.kind == Kind::OnlineResults && !nav.isOnlineSearchRunning());
            EXPECT_EQ(list.showsDisclosureArrowOfRow(r), arrow) << item.title;
            EXPECT_EQ(arrowInked(*shot, r), arrow) << item.title;
            seen.insert(item.kind);
        }
    };
    ASSERT_EQ(nav.rows().front().item->kind, Kind::Recents);
    checkRows();
    nav.setSearchString("arr");
    // Waits for the local search only; the online search is still running after it, as the next
    // assertion requires.
    ASSERT_TRUE(runUntil([&] { return nav.searchSourceList() && !nav.searchSourceList()->isActive(); }));
    // While the online search runs, then with its results.
    ASSERT_TRUE(nav.isOnlineSearchRunning());
    checkRows();
    // Hands in one online item, which brings the last kind still unseen into the rows for the
    // third pass.
    nav.setOnlineResults({std::make_shared<ZLItem>("k-1", "Gears", std::nullopt, "", "", "gears.dvstencil")}, false);
    checkRows();
    // A kind without an entry in the map would have thrown in the lookup, so equal sizes mean that
    // each kind listed there has really been drawn.
    EXPECT_EQ(seen.size(), icons.size());
    // The search results stay open: a click where their arrow would be selects the row, folding nothing.
    ASSERT_EQ(nav.rows().front().item->kind, Kind::SearchResults);
    // The row count is the evidence that nothing was folded: closing the group would take its rows
    // out of the list.
    const std::size_t before = nav.rows().size();
    // The click lands at x 10, inside the columns 8 to 21 where a row at depth 0 would have its
    // arrow.
    list.mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, list.convertPointToView({10, 12}, nullptr), nullptr));
    EXPECT_EQ(nav.rows().size(), before);
    EXPECT_EQ(nav.selectedRows(), (std::vector<long>{0}));
}

// An online result is kept in the saved selection by its identifier: new
// results of the same items (a later answer of the service) keep it selected.
TEST_F(BrowserTest, ASelectedOnlineResultIsKeptByItsIdentifier) {
    ZDStencilNavigationController nav(&defaults);
    std::vector<std::shared_ptr<ZLItem>> shownOnline;
    nav.setSelectionHandler([&](const auto&, const auto& online) { shownOnline = online; });
    nav.reload();
    nav.setSearchString("arr");
    // Builds new item objects on each call with the same two identifiers, so a selection kept by
    // pointer would be lost at the second call and one kept by identifier is not.
    auto results = [] {
        return std::vector<std::shared_ptr<ZLItem>>{
            std::make_shared<ZLItem>("k-1", "Cogs", std::nullopt, "", "", "cogs.dvstencil"),
            std::make_shared<ZLItem>("k-2", "Gears", std::nullopt, "", "", "gears.dvstencil")};
    };
    nav.setOnlineResults(results(), false);
    // Finds the row of an online item, or -1 when it is not listed. The long suffix there makes
    // both returns agree, as a lambda needs one return type.
    auto rowOf = [&](const std::string& id) {
        for (long r = 0; r < static_cast<long>(nav.rows().size()); ++r) {
            const auto& item = *nav.rows()[static_cast<std::size_t>(r)].item;
            if (item.kind == Kind::OnlineItem && item.onlineItem->itemIdentifier() == id) return r;
        }
        return -1L;
    };
    // Has to hold before the row number is used as an index, because -1 cast to an unsigned type
    // would reach far outside the rows.
    ASSERT_GE(rowOf("k-2"), 0);
    EXPECT_EQ(nav.rows()[static_cast<std::size_t>(rowOf("k-2"))].item->persistentKey(), "k-2");
    nav.selectRows({rowOf("k-2")});
    EXPECT_EQ(nav.selectedStencilsArchive(), (std::vector<std::string>{"k-2"}));
    // The saved selection holds the bare identifier and nothing else about the item.
    const fnd::Array saved = defaults.arrayForKey(ZDStencilNavigationController::SelectedStencilsKey);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].stringValue(), "k-2");
    ASSERT_EQ(shownOnline.size(), 1u);
    // Fresh item objects for the same results: the same one stays selected.
    nav.setOnlineResults(results(), false);
    // The row is looked up again and not remembered, so the check holds wherever the new results
    // put the item.
    EXPECT_EQ(nav.selectedRows(), (std::vector<long>{rowOf("k-2")}));
    EXPECT_EQ(nav.selectedStencilsArchive(), (std::vector<std::string>{"k-2"}));
    // And the key selects its row.
    nav.selectStencilsFromArchive({"k-1"});
    // The other way round: an identifier from an archive moves the selection to k-1, replacing
    // k-2.
    EXPECT_EQ(nav.selectedRows(), (std::vector<long>{rowOf("k-1")}));
    // The online results row itself has no key.
    for (const auto& r : nav.rows())
        if (r.item->kind == Kind::OnlineResults) {
            // The row that heads the online results has an empty key, so it cannot be confused
            // with an item in a saved selection.
            EXPECT_EQ(r.item->persistentKey(), "");
        }
}

// Two ways of searching text: containsFolded ignores case and accents, containsIgnoringCase
// ignores case alone.
TEST(StencilText, FoldsCaseAndDiacritics) {
    // "resume" is found in "Résumé" only with accents folded, since é and e differ by more than
    // case. "Straße" contains "STRASSE" both ways, because folding case turns ß into ss. An empty
    // term is found nowhere.
    struct Case {
        const char* text;
        const char* term;
        bool folded, caseOnly;
    } cases[] = {{"Résumé", "resume", true, false},
                 {"RÉSUMÉ", "résumé", true, true},
                 {"Network", "WORK", true, true},
                 {"Straße", "STRASSE", true, true},
                 {"abc", "", false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(zdstencil::containsFolded(c.text, c.term), c.folded) << c.text << " " << c.term;
        EXPECT_EQ(zdstencil::containsIgnoringCase(c.text, c.term), c.caseOnly) << c.text << " " << c.term;
    }
}

TEST_F(BrowserTest, SearchFindsByNameAndContentEachOnce) {
    // Each added stencil can be found in one way only: this one by its file name, Office by a
    // shape's name, and the shipped one by its file name. Their remaining texts do not hold the
    // term.
    writeStencil(user / "Résumé.dvstencil", {{"Layout", {{"Heading"}}}});
    writeStencil(user / "Office.dvstencil", {{"Desks", {{"Résumé holder"}}}});
    writeStencil(shipped / "Internal Resume Parts.dvstencil", {{"Parts", {{"Cell"}}}});
    ZDSearchSourceList search;
    search.setSearchString("resume");
    EXPECT_TRUE(search.isActive());
    ASSERT_TRUE(runUntil([&] { return !search.isActive(); }));
    ASSERT_TRUE(search.searchResults());
    std::vector<std::string> names;
    for (const auto& u : search.searchResults()->urls) names.push_back(fs::path(u).filename().string());
    // Sorted so that the comparison does not depend on the order in which the matches arrive.
    std::sort(names.begin(), names.end());
    // By name (a shipped one too, outside the content scopes) and by content, each once.
    EXPECT_EQ(names, (std::vector<std::string>{"Internal Resume Parts.dvstencil", "Office.dvstencil",
                                               "Résumé.dvstencil"}));
    // Every stencil's file name holds the extension.
    search.setSearchString("dvstencil");
    ASSERT_TRUE(runUntil([&] { return !search.isActive(); }));
    // The three stencils of the fixture and the three written above make six.
    EXPECT_EQ(search.searchResults()->urls.size(), 6u);
    // Clearing stops and empties without a notice.
    int notices = 0;
    // Listens for this search object's own notices, from here on, so the earlier searches are not
    // counted.
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        ZDResourceSearchResultsDidUpdateNotification, &search, [&](const fnd::Notification&) { ++notices; });
    // The results are gone as soon as the call returns, with no waiting in between.
    search.setSearchString("");
    EXPECT_FALSE(search.searchResults());
    EXPECT_EQ(notices, 0);
}

// Escape typed in the browser's search or filter field clears what was typed
// there, and with it the search or the filter.
TEST_F(BrowserTest, EscapeInTheSearchAndFilterFieldsClearsThem) {
    using kit::qtinput::testing::QtKey;
    auto browser = std::make_shared<ZDIAllStencils>();
    kit::Window window({100, 100, 420, 420}, kit::WindowStyle::Titled);
    // The view moves into the window while the browser object stays here, because the cases below
    // keep asking its controllers for the strings in force.
    std::unique_ptr<kit::View> v = browser->takeView();
    v->setFrame(window.contentView()->bounds());
    window.contentView()->addSubview(std::move(v));
    window.makeKeyAndOrderFront();
    kit::Application::shared().processEvents();
    // Pairs each field with the string its controller is really using. Comparing both shows that
    // typing and clearing reach the search or filter and do not stop at the text in the field.
    struct Case {
        const char* name;
        kit::TextField* field;
        std::function<std::string()> applied;
    } cases[] = {
        {"search", browser->stencilSearchField(), [&] { return browser->navigationController().searchString(); }},
        {"filter", browser->stencilFilterField(), [&] { return browser->detailController().filterString(); }},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.field) << c.name;
        ASSERT_TRUE(window.makeFirstResponder(c.field)) << c.name;
        kit::qtinput::testing::typeIntoNativeWidget(*c.field, "arr");
        kit::Application::shared().processEvents();
        EXPECT_EQ(c.field->stringValue(), "arr") << c.name;
        EXPECT_EQ(c.applied(), "arr") << c.name;
        kit::qtinput::testing::sendKeyToNativeWidget(*c.field, QtKey::Escape, 0);
        kit::Application::shared().processEvents();
        EXPECT_EQ(c.field->stringValue(), "") << c.name;
        EXPECT_EQ(c.applied(), "") << c.name;
        // Escape is used up by the field and must not close the window as well.
        EXPECT_TRUE(window.isVisible()) << c.name;
    }
}

// In a pattern, * stands for any run of characters and ? for exactly one, and the pattern may
// match anywhere in the text.
TEST(StencilText, LikePatternsKeepTheirWildcards) {
    // "r?ter" misses "router" because two letters lie between r and t. "ter*hub" fails because *
    // does not run across the line break, and "r?sum?" shows that an accented letter counts as one
    // character. A lone * matches even an empty text, while an empty pattern matches nothing.
    struct Case {
        const char* text;
        const char* pattern;
        bool matches;
    } cases[] = {{"router\n", "router", true},     {"router\n", "ro*er", true},   {"router\n", "r?uter", true},
                 {"router\n", "r?ter", false},    {"router\n", "rou*x", false},  {"a*b\n", "a*b", true},
                 {"core router\n", "*uter", true}, {"résumé\n", "r?sum?", true}, {"router\nhub\n", "ter*hub", false},
                 {"server rack\n", "serv*ack", true}, {"", "*", true},            {"abc", "", false}};
    for (const Case& c : cases)
        EXPECT_EQ(zdstencil::matchesLikePattern(c.text, c.pattern), c.matches) << c.text << " / " << c.pattern;
}

// A term with wildcards finds the stencils whose content matches the pattern.
TEST_F(BrowserTest, WildcardsInATermKeepTheirMeaningInTheContentSearch) {
    writeStencil(user / "Office.dvstencil", {{"Desks", {{"Core Router"}}}});
    ZDSearchSourceList search;
    // Case is ignored here too: in "Core Router" the * covers "re Rou", between "Co" and "ter".
    search.setSearchString("co*ter");
    ASSERT_TRUE(runUntil([&] { return !search.isActive(); }));
    ASSERT_TRUE(search.searchResults());
    std::vector<std::string> names;
    for (const auto& u : search.searchResults()->urls) names.push_back(fs::path(u).filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"Office.dvstencil"}));
    // The ? stands for the c of "Racks". The search object is used again, so these results must
    // replace those of the first term.
    search.setSearchString("Ra?ks");
    ASSERT_TRUE(runUntil([&] { return !search.isActive(); }));
    names.clear();
    for (const auto& u : search.searchResults()->urls) names.push_back(fs::path(u).filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"Racks.dvstencil"}));
}

// Starts a second search before the first has been waited for. If results of the first still came
// through, Older would be listed, as only its shape is called Widget.
TEST_F(BrowserTest, AnOlderSearchsResultsAreDropped) {
    writeStencil(user / "Older.dvstencil", {{"One", {{"Widget"}}}});
    ZDSearchSourceList search;
    search.setSearchString("widget");
    search.setSearchString("racks");
    ASSERT_TRUE(runUntil([&] { return !search.isActive(); }));
    ASSERT_TRUE(search.searchResults());
    for (const auto& u : search.searchResults()->urls) EXPECT_EQ(fs::path(u).filename(), "Racks.dvstencil");
}

// ---- Recents ----------------------------------------------------------------------------

std::vector<std::shared_ptr<Graphic>> newShapes(int count, const std::string& prefix, double size = 20) {
    std::vector<std::shared_ptr<Graphic>> out;
    for (int i = 0; i < count; ++i) {
        // Every shape is one point wider than the one before, so no two of a batch look alike and
        // the similarity rule does not drop them: a count of 3 at size 20 gives widths of 20, 21
        // and 22, all 20 high.
        auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, size + i, size});
        g->setGraphicName(prefix + std::to_string(i), nullptr);
        out.push_back(g);
    }
    return out;
}

// At most 12 shapes are taken in at a time. A canvas that already holds 12 or more loses as many
// old shapes as it gains.
TEST(StencilRecentsRules, CapTrimAndSimilar) {
    // 0 + 20 keeps 12 of the new ones. 12 + 3 drops three old ones and stays at 12. 11 + 5 is
    // below the limit, so nothing is dropped and 16 remain. 16 + 2 drops just two and stays at 16,
    // so a canvas over 12 is not cut back to 12.
    struct Case {
        int existing, added;
        std::size_t expectAdded, expectTotal;
    } cases[] = {{0, 20, 12, 12}, {12, 3, 3, 12}, {11, 5, 5, 16}, {16, 2, 2, 16}};
    for (const Case& c : cases) {
        auto portfolio = ZDPortfolio::newPortfolio();
        // A reference into the portfolio, which therefore has to stay alive for as long as the
        // canvas is used.
        ZDModel& canvas = *portfolio->models().front();
        for (auto& g : newShapes(c.existing, "old", 100)) canvas.addGraphic(g, nullptr);
        // The old shapes start at width 100 and the new ones at 300, so none of them count as
        // similar and only the limits decide the result.
        EXPECT_EQ(ZDStencilRecents::addGraphics(canvas, newShapes(c.added, "new", 300)), c.expectAdded)
            << c.existing << " + " << c.added;
        EXPECT_EQ(canvas.graphics().size(), c.expectTotal) << c.existing << " + " << c.added;
        // New shapes at the front, the first frontmost; the oldest (at the back) went.
        EXPECT_EQ(canvas.graphics().front()->graphicName(), "new0");
        if (c.existing >= 12) {
            // Old shapes leave in the order they were added: after 12 + 3, old0 to old2 are gone
            // and old3 is at the back.
            const std::string oldest = "old" + std::to_string(c.added - 1);
            for (const auto& g : canvas.graphics()) EXPECT_NE(g->graphicName(), oldest);
            EXPECT_EQ(canvas.graphics().back()->graphicName(), "old" + std::to_string(c.added));
        }
    }
    // Shapes similar to ones already there add nothing.
    auto portfolio = ZDPortfolio::newPortfolio();
    ZDModel& canvas = *portfolio->models().front();
    for (auto& g : newShapes(3, "a")) canvas.addGraphic(g, nullptr);
    // Same sizes and names but new objects, so likeness is judged by the shapes themselves and not
    // by identity.
    EXPECT_EQ(ZDStencilRecents::addGraphics(canvas, newShapes(3, "a")), 0u);
    EXPECT_EQ(canvas.graphics().size(), 3u);
}

TEST_F(BrowserTest, TheFirstRecentsUpdateCopiesTheTemplateAndAPasteboardWithoutGraphicsChangesNothing) {
    // Set before the recents object is made, so that files of the main bundle are looked up in the
    // source tree.
    fnd::Bundle::setMainBundlePath(ZD_SOURCE_DIR);
    ZDStencilRecents recents;
    // A pasteboard of its own keeps the test away from the user's clipboard; it is released by
    // hand at the end.
    kit::Pasteboard& empty = kit::Pasteboard::withUniqueName();
    empty.declareTypes({"public.utf8-plain-text"}, nullptr);
    empty.setData("text", "public.utf8-plain-text");
    EXPECT_FALSE(recents.updateWithGraphicsOnPasteboard(empty));
    // A refused update must not leave a file behind either, or an empty Recents row would turn up
    // in the source list.
    EXPECT_FALSE(fs::exists(user / "Recents.dvstencil"));
    empty.releaseGlobally();

    auto source = makePortfolio({{"Src", {{"Star"}, {"Moon"}}}});
    kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
    pb.declareTypes({GraphicsPasteboardType}, nullptr);
    PasteboardHelper::pasteboardHelper()->loadGraphics(source->models().front()->graphics(),
                                                       source->models().front().get(), std::nullopt, 1.0, pb);
    std::string saved;
    // The handler is given the path of the saved file, which makes it possible to tell a save from
    // an update that had nothing to write.
    recents.setDidSaveHandler([&](const std::string& p) { saved = p; });
    EXPECT_TRUE(recents.updateWithGraphicsOnPasteboard(pb));
    EXPECT_EQ(saved, (user / "Recents.dvstencil").string());
    // Read back from disk, so the count shows what was written. Two shapes went in and two are
    // found, so the copied template adds none of its own.
    auto reread = ZDIStencilPresenter::presenterReadingNow(saved);
    ASSERT_TRUE(reread->portfolio());
    EXPECT_EQ(reread->portfolio()->models().front()->graphics().size(), 2u);
    // The same shapes again: nothing new, no save.
    saved.clear();
    EXPECT_FALSE(recents.updateWithGraphicsOnPasteboard(pb));
    EXPECT_TRUE(saved.empty());
    pb.releaseGlobally();
}

// ---- the browser ------------------------------------------------------------------------

TEST_F(BrowserTest, ConfigurationRoundTripsAndDefaults) {
    ZDIAllStencils browser;
    // The view gets its size first, because the divider's position is limited by the room there
    // is.
    browser.view()->setFrameSize({700, 500});
    const fnd::Value fresh = browser.configuration();
    EXPECT_EQ(fresh["filterString"].stringValue(), "");
    EXPECT_TRUE(fresh["splitterOrientation"].boolValue());
    browser.setFilterString("box");
    // At 700 points wide, 250 lies between the near limit of 180 and the far one of 700 less the
    // divider and 296, so it is kept as given and can be compared exactly.
    browser.setSplitPosition(250);
    const fnd::Value c = browser.configuration();
    ZDIAllStencils other;
    // The same size as the first browser, so the restored divider position faces the same limits.
    other.view()->setFrameSize({700, 500});
    other.loadConfiguration(c);
    EXPECT_EQ(other.detailController().filterString(), "box");
    EXPECT_DOUBLE_EQ(other.splitPosition(), 250);
    // An empty configuration gives the defaults.
    ZDIAllStencils third;
    third.view()->setFrameSize({700, 500});
    third.loadConfiguration(fnd::Value());
    EXPECT_TRUE(third.isSideBySide());
}

TEST_F(BrowserTest, CollapseToggleRemembersThePositionAndNarrowHostsStack) {
    ZDIAllStencils browser;
    browser.view()->setFrameSize({800, 500});
    // A position set by hand, so that getting 260 back after the two toggles cannot be a default.
    browser.setSplitPosition(260);
    browser.toggleSplitViewCollapsed();
    EXPECT_TRUE(browser.isNavigationCollapsed());
    browser.toggleSplitViewCollapsed();
    EXPECT_DOUBLE_EQ(browser.splitPosition(), 260);
    ZDIAllStencils narrow;
    // No orientation is asked for here: a width of 200 alone makes the browser stack its panes.
    narrow.view()->setFrameSize({200, 600});
    EXPECT_FALSE(narrow.isSideBySide());
}

// The bar's collapse toggle hides and shows the source list; its picture
// and the smallest size of a floating window follow the orientation.
TEST_F(BrowserTest, TheCollapseToggleIsOnTheBarAndTheWindowMinimumFollowsTheOrientation) {
    ZDFloatingStencilWindowController floating;
    ZDIAllStencils* browser = floating.stencilBrowser();
    browser->view()->setFrameSize({800, 500});
    ZDStencilBarButton* toggle = browser->collapseButton();
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->isHidden());
    EXPECT_EQ(toggle->imageName(), "HorizontalToggleStencilSidebarTemplate");
    browser->setSplitPosition(250);
    // Goes through the button itself and not the browser's method, to show that the two are
    // connected.
    toggle->performClick();
    EXPECT_TRUE(browser->isNavigationCollapsed());
    toggle->performClick();
    EXPECT_FALSE(browser->isNavigationCollapsed());
    EXPECT_DOUBLE_EQ(browser->splitPosition(), 250);
    EXPECT_EQ(floating.window()->minSize(), (draw::Size{440, 300}));
    // 1 means stacked and 0 side by side. The smallest window changes at once from 440 by 300 to
    // 296 by 440: stacked panes need less width and more height.
    browser->toggleSplitViewOrientation(1);
    EXPECT_EQ(toggle->imageName(), "VerticalToggleStencilSidebarTemplate");
    EXPECT_EQ(floating.window()->minSize(), (draw::Size{296, 440}));
    browser->toggleSplitViewOrientation(0);
    EXPECT_EQ(toggle->imageName(), "HorizontalToggleStencilSidebarTemplate");
    EXPECT_EQ(floating.window()->minSize(), (draw::Size{440, 300}));
}

// A floating window as small as stacked panes allow (440 high) shows both
// panes after switching to stacked: the divider goes to half the split
// view's height, held back so that the detail pane keeps its 180 points.
TEST_F(BrowserTest, SwitchingASmallFloatingBrowserToStackedKeepsBothPanes) {
    // From the smallest height allowed to a roomy one, each with a fresh floating window, so that
    // no earlier divider position plays a part.
    for (double height : {440.0, 500.0, 700.0}) {
        SCOPED_TRACE(height);
        ZDFloatingStencilWindowController floating;
        ZDIAllStencils* browser = floating.stencilBrowser();
        browser->view()->setFrameSize({560, height});
        browser->toggleSplitViewOrientation(1);
        ASSERT_FALSE(browser->isSideBySide());
        kit::SplitView* split = browser->splitView();
        ASSERT_NE(split, nullptr);
        // The split view's own height, since the expected position is worked out from the room the
        // panes share and not from the whole browser.
        const double extent = split->bounds().size.height;
        EXPECT_FALSE(split->isSubviewCollapsed(split->paneAt(1)));
        EXPECT_FALSE(browser->isNavigationCollapsed());
        // Pane 1 is the detail pane and pane 0 the source list. The half point leaves room for
        // rounding of the divider.
        EXPECT_GE(split->thicknessOfPane(1), 180 - 0.5);
        EXPECT_GE(split->thicknessOfPane(0), 60 - 0.5);
        // Half the height, unless that leaves the detail pane too little: with a height of 350 and
        // a divider of 1, half is 175, but 350 - 1 - 180 gives 169, so 169 is expected.
        const double expected = std::min(std::round(extent / 2), extent - split->dividerThickness() - 180);
        EXPECT_NEAR(browser->splitPosition(), expected, 1.0);
    }
}

TEST_F(BrowserTest, MenusOfferTheStencilActionsAndViewOptions) {
    ZDIAllStencils browser;
    auto menu = browser.actionMenu({(user / "Arrows.dvstencil").string()}, false);
    std::vector<std::string> titles;
    for (const auto& item : menu->items()) titles.push_back(item->title());
    // Separators show up as empty titles, so the comparison fixes the grouping of the items as
    // well as their order.
    EXPECT_EQ(titles, (std::vector<std::string>{"Edit Stencil", "Edit a Copy", "Show in File Manager", "",
                                                "Open in New Window", "", "New Stencil", "", "Link Folder…",
                                                "Remove Linked Folder"}));
    // A Visio stencil is not edited in place; with a native one beside it,
    // only the native one is.
    const std::string visio = (user / "Racks.vss").string(), arrows = (user / "Arrows.dvstencil").string();
    // Only Arrows is on disk here. Racks.vss is never written, so a Visio stencil has to be
    // recognised from its path.
    titles.clear();
    auto visioMenu = browser.actionMenu({visio}, false);
    for (const auto& item : visioMenu->items()) titles.push_back(item->title());
    EXPECT_EQ(std::vector<std::string>(titles.begin(), titles.begin() + 4),
              (std::vector<std::string>{"Edit a Copy", "Show in File Manager", "", "Open in New Window"}));
    auto both = browser.actionMenu({visio, arrows}, false);
    EXPECT_EQ(both->items()[0]->title(), "Edit Stencil");
    using Paths = std::vector<std::string>;
    // Each item carries the paths it will act on. Editing in place keeps only the native stencil,
    // while Edit a Copy keeps both in the order given. The cast throws if an item carries some
    // other type.
    EXPECT_EQ(std::any_cast<Paths>(both->items()[0]->representedObject()), (Paths{arrows}));
    EXPECT_EQ(std::any_cast<Paths>(both->items()[1]->representedObject()), (Paths{visio, arrows}));
    auto none = browser.actionMenu({}, false);
    // With no stencil selected there is nothing to edit, so the item stays in the menu but is
    // turned off.
    EXPECT_FALSE(none->items()[0]->isEnabled());
    EXPECT_TRUE(none->items()[5]->isEnabled());  // New Stencil
    auto options = browser.viewOptionsMenu();
    kit::MenuItem* list = nullptr;
    for (const auto& item : options->items())
        if (item->title() == "List") list = item.get();
    ASSERT_NE(list, nullptr);
    // The menu item itself is passed as the sender and the new mode is taken from it, so the real
    // item from the menu is needed here.
    browser.changeStencilViewMode(list);
    EXPECT_EQ(browser.detailController().stencilViewMode(), ZDStencilDetailController::StencilListViewMode);
    ASSERT_NE(browser.gearButton(), nullptr);
    ASSERT_NE(browser.viewOptionsButton(), nullptr);
    EXPECT_NE(browser.viewOptionsButton()->contextMenu(), nullptr);
}

TEST_F(BrowserTest, ADownloadedStencilIsCopiedUnderAFreeName) {
    ZDIAllStencils browser;
    // Has the same file name as a stencil the user already owns, which forces a choice of another
    // name.
    auto downloaded = writeStencil(root / "Arrows.dvstencil", {{"New arrows", {{"Up"}}}});
    auto copy = browser.moveStencilToContainer(downloaded);
    ASSERT_TRUE(copy);
    // The number goes before the extension, so the copy is still recognised as a stencil.
    EXPECT_EQ(fs::path(*copy).filename(), "Arrows 2.dvstencil");
    EXPECT_TRUE(fs::exists(*copy));
    EXPECT_TRUE(fs::exists(user / "Arrows.dvstencil"));  // the user's own stays
    int alerts = 0;
    // Answers the alert in place of a user, so the test does not wait on a dialog, and counts how
    // many were shown.
    kit::testing::setAlertResponder([&](const kit::Alert&) {
        ++alerts;
        return 1000L;
    });
    EXPECT_FALSE(browser.moveStencilToContainer((root / "missing.dvstencil").string()));
    // Taken out before the test ends, because the responder refers to the local counter.
    kit::testing::setAlertResponder(nullptr);
    EXPECT_EQ(alerts, 1);  // the failure is shown
}

}  // namespace

namespace {

// The numbers at which the source list gives way to the detail pane, each tried on both sides of
// its limit.
TEST_F(BrowserTest, SplitRulesAt439And440And476And296) {
    struct Case {
        double width;
        bool collapsedAfterSideBySide;
    } cases[] = {{439, true}, {440, false}};
    for (const Case& c : cases) {
        ZDIAllStencils browser;
        browser.view()->setFrameSize({1000, 600});
        // The panes are stacked while the width shrinks, so that the collapse seen afterwards
        // comes from switching the orientation and not from the resize.
        browser.toggleSplitViewOrientation(1);  // stacked
        ASSERT_FALSE(browser.isSideBySide());
        browser.view()->setFrameSize({c.width, 600});
        browser.toggleSplitViewOrientation(0);
        EXPECT_EQ(browser.isNavigationCollapsed(), c.collapsedAfterSideBySide) << c.width;
        // Half the width, as far as the detail pane's 296 points allow.
        if (!c.collapsedAfterSideBySide) {
            // At 440 with a divider of t, half is 220 but the detail pane leaves only 440 - t -
            // 296 = 144 - t, so the smaller value is expected.
            EXPECT_DOUBLE_EQ(browser.splitPosition(),
                             std::min(c.width / 2, c.width - browser.splitView()->dividerThickness() - 296));
        }
    }
    // Side by side, a split view of at most divider + 476 collapses the navigation pane.
    ZDIAllStencils browser;
    browser.view()->setFrameSize({800, 600});
    kit::SplitView& split = *browser.splitView();
    const double t = split.dividerThickness();
    // 476 is the 180 points of the near limit plus the 296 of the far one. One point more keeps
    // the source list open, and exactly 476 collapses it.
    browser.view()->setFrameSize({t + 477, 600});
    EXPECT_FALSE(browser.isNavigationCollapsed());
    browser.view()->setFrameSize({t + 476, 600});
    EXPECT_TRUE(browser.isNavigationCollapsed());
    // The divider stops 296 points short of the far end, and 180 from the near one.
    browser.view()->setFrameSize({800, 600});
    // A divider dragged to 790 is held at 504 - t, one dragged to 20 is pushed out to 180, and
    // 200.6 is rounded to the whole point 201.
    EXPECT_DOUBLE_EQ(browser.splitViewConstrainMaxCoordinate(split, 790, 0), 800 - t - 296);
    EXPECT_DOUBLE_EQ(browser.splitViewConstrainMinCoordinate(split, 20, 0), 180);
    EXPECT_DOUBLE_EQ(browser.splitViewConstrainSplitPosition(split, 200.6, 0), 201);
}

TEST_F(BrowserTest, DetachingOpensTheFloatingBrowserWithTheSameState) {
    // Starts from 0, so that the 1 found at the end can only come from detaching.
    fnd::UserDefaults::standardUserDefaults().setInteger("StencilBrowserDisplayPreference", 0);
    // The registry is shared, so it is given the file-level object, which outlives the tests, and
    // not a local one. It has to be set before the button is clicked.
    ZDInspectorRegistry::inspectorRegistryForMainWindow()->setStencilWindows(&stencilWindows);
    ZDIAllStencils browser;
    browser.view()->setFrameSize({700, 500});
    browser.setFilterString("arr");
    ASSERT_NE(browser.detachButton(), nullptr);
    browser.detachButton()->performClick(nullptr);  // the button tears the browser off
    ZDInspectorRegistry* registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
    ASSERT_NE(registry->stencilBrowserWindow(), nullptr);
    EXPECT_TRUE(registry->stencilBrowserWindow()->isVisible());
    EXPECT_EQ(registry->stencilBrowserWindow()->stencilBrowser()->detailController().filterString(), "arr");
    EXPECT_EQ(fnd::UserDefaults::standardUserDefaults().integerForKey("StencilBrowserDisplayPreference"), 1);
    // Closes the floating browser again, since the shared registry would otherwise carry it into
    // the next test.
    registry->removeAllFloatingWindows();
}

// The updater is one for all browsers and is told the whole selection whenever it changes, and
// only then.
TEST_F(BrowserTest, TheStyleWidgetFollowsTheShapesSelectedInTheBrowsersDetailPane) {
    std::vector<std::vector<std::string>> told;
    ZDIAllStencils::setStyleWidgetUpdater([&](const std::vector<std::shared_ptr<Graphic>>& graphics, kit::Window*) {
        std::vector<std::string> names;
        for (const auto& g : graphics) names.push_back(g->graphicName());
        told.push_back(names);
    });
    // Two browsers, to show that remembering the last selection in one does not silence the same
    // selection made in the other.
    ZDIAllStencils browser, other;
    for (ZDIAllStencils* b : {&browser, &other}) {
        b->detailController().selectStencils({(user / "Arrows.dvstencil").string()});
        ASSERT_TRUE(runUntil([&] { return !b->detailController().isLoading(); }));
    }
    // Throws away whatever was reported while the stencils were loading, so the final list starts
    // with the first selection.
    told.clear();
    // Where each shape is: grid row and cell.
    ZDStencilDetailController& detail = browser.detailController();
    // Filled side by side with the names, so names[i] belongs to the shape at cells[i]. Both
    // browsers show the same stencil, which makes the pairs good for either.
    std::vector<std::pair<long, long>> cells;
    std::vector<std::string> names;
    for (std::size_t r = 0; r < detail.rows().size(); ++r)
        if (detail.rows()[r].kind == ZDStencilDetailController::Row::Grid)
            for (std::size_t c = 0; c < detail.rows()[r].grid->graphics().size(); ++c) {
                cells.push_back({static_cast<long>(r), static_cast<long>(c)});
                names.push_back(detail.rows()[r].grid->graphics()[c]->graphicName());
            }
    // Left and Right of the Arrows stencil; without both, the indexes below would be out of range.
    ASSERT_EQ(cells.size(), 2u);
    detail.selectGraphicAt(cells[0].first, cells[0].second);
    detail.selectGraphicAt(cells[0].first, cells[0].second);  // the same again: no news
    detail.selectGraphicAt(cells[1].first, cells[1].second);
    // Each browser tells its own selection.
    other.detailController().selectGraphicAt(cells[0].first, cells[0].second);
    detail.clearSelection();
    detail.clearSelection();  // nothing selected already: no news
    // The updater writes to a local list, so it has to be removed before the test returns.
    ZDIAllStencils::setStyleWidgetUpdater(nullptr);
    // Six calls give four reports: the first shape, the second, the first again from the other
    // browser, and an empty list for the clearing.
    EXPECT_EQ(told, (std::vector<std::vector<std::string>>{{names[0]}, {names[1]}, {names[0]}, {}}));
}

TEST_F(BrowserTest, AClickOnThePopoversBarDetachesItUnlessTurnedOff) {
    auto& d = fnd::UserDefaults::standardUserDefaults();
    ZDInspectorRegistry* registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
    registry->setStencilWindows(&stencilWindows);
    // The view is 500 high, so the bar covers y from 470 to 500: a click at 490 is on it and one
    // at 200 is not.
    const struct {
        const char* what;
        int preference;  // -1 unset
        bool inPopover;
        double y;  // of the click, from the view's bottom (the bar is the top 30 points)
        bool detaches;
    } cases[] = {
        {"unset: on", -1, true, 490, true},
        {"turned off", 0, true, 490, false},
        {"turned on", 1, true, 490, true},
        {"not in a popover", 1, false, 490, false},
        {"below the bar", 1, true, 200, false},
    };
    for (const auto& c : cases) {
        // Every case starts without a floating window and with the preference at 0, so a detach in
        // one case cannot pass for one in the next.
        registry->removeAllFloatingWindows();
        d.setInteger("StencilBrowserDisplayPreference", 0);
        // Unset and turned off are different states: a missing key counts as on, so the unset case
        // removes the key and does not store false.
        if (c.preference < 0) d.removeObjectForKey(ZDIAllStencils::StencilsCanDetachWithHeaderClickKey);
        else d.setBool(ZDIAllStencils::StencilsCanDetachWithHeaderClickKey, c.preference == 1);
        ZDIAllStencils browser;
        browser.view()->setFrameSize({700, 500});
        kit::Popover popover;
        if (c.inPopover) browser.setEnclosingPopover(&popover);
        browser.view()->mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, {300, c.y}, nullptr));
        // The registry may have no floating browser at all, so the pointer is tested before the
        // window is asked whether it is visible.
        const bool detached = registry->stencilBrowserWindow() && registry->stencilBrowserWindow()->isVisible();
        EXPECT_EQ(detached, c.detaches) << c.what;
        EXPECT_EQ(d.integerForKey("StencilBrowserDisplayPreference"), c.detaches ? 1 : 0) << c.what;
    }
    // Leaves the key unset again, so that other tests see the default.
    d.removeObjectForKey(ZDIAllStencils::StencilsCanDetachWithHeaderClickKey);
    registry->removeAllFloatingWindows();
}

}  // namespace

#include "kit/SystemColors.h"
#include "kit/Window.h"
#include "stencils/ZDStencilSourceListView.h"

namespace {

// The browser's source list and detail view take their grounds from the
// palette: light in the light appearance, dark in the dark one, and light
// again after.
TEST_F(BrowserTest, TheSourceListAndTheShapesFollowTheAppearance) {
    // Reads pixels from a real window in both appearances, so a ground that ignored the palette or
    // was kept from an earlier drawing would be caught.
    ZDIAllStencils browser;
    kit::Window window(draw::Rect{0, 0, 800, 500});
    window.contentView()->addSubview(browser.takeView());
    browser.view()->setFrameSize({800, 500});
    browser.setSplitPosition(260);
    browser.showStencil((user / "Arrows.dvstencil").string());
    // Lets the work queued by showing the stencil run, so that the detail view has its rows before
    // it is drawn.
    fnd::RunLoop::main().processPending();
    window.makeKeyAndOrderFront();
    ASSERT_FALSE(browser.detailController().rows().empty());
    // The brightness (0-1) at the middle of the lowest tenth of each view,
    // below its rows.
    auto grounds = [&] {
        // Forces a full redraw, as otherwise the window might have nothing marked for drawing and
        // the snapshot would show the old colours.
        window.contentView()->setNeedsDisplay(true);
        window.displayIfNeeded();
        auto shot = window.snapshot(1);
        EXPECT_TRUE(shot);
        std::vector<double> out;
        // A missing snapshot gives back an empty list, and the size checks further down then end
        // the test before anything is indexed.
        if (!shot) return out;
        for (kit::View* v : {static_cast<kit::View*>(browser.sourceListView()), static_cast<kit::View*>(browser.detailView())}) {
            // The visible part of the view, in the window's top-down pixels.
            const draw::Rect visible = v->superview()->convertRectToView(v->superview()->bounds(), nullptr);
            // Window coordinates run upward and pixel rows downward, hence the subtraction. With a
            // visible part from 0 to 400 in a picture 500 high, the sample is at 500 - (0 + 20) =
            // 480, which is 20 pixels above the lower edge.
            const int x = int(visible.midX()), y = int(shot->pixelHeight() - (visible.minY() + visible.size.height * 0.05));
            const draw::Rgba8 c = shot->colorAt(x, y);
            // The weights add up to 1, so white gives 1 and black 0 after the division by 255.
            out.push_back((0.3 * c.r + 0.59 * c.g + 0.11 * c.b) / 255.0);
        }
        return out;
    };
    const auto light = grounds();
    kit::setDarkAppearance(true);
    const auto dark = grounds();
    // Switched back before the first fatal check, so a failing assertion cannot leave the rest of
    // the tests in the dark appearance.
    kit::setDarkAppearance(false);
    const auto again = grounds();
    ASSERT_EQ(light.size(), 2u);
    ASSERT_EQ(dark.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_GT(light[i], 0.85) << i;
        EXPECT_LT(dark[i], 0.3) << i;
        EXPECT_DOUBLE_EQ(again[i], light[i]) << i;
    }
}

}  // namespace

namespace {

// A filter field too narrow for its placeholder shows none (rather than a cut
// one), and the whole placeholder comes back once the field is wide enough.
TEST_F(BrowserTest, TheFilterPlaceholderGoesWhenTheFieldIsTooNarrowForIt) {
    ZDIAllStencils browser;
    kit::TextField* filter = browser.stencilFilterField();
    ASSERT_TRUE(filter);
    // Taken from the new browser before any resize, since the field's own placeholder goes empty
    // once it is too narrow.
    const std::string full = filter->placeholderString();
    ASSERT_FALSE(full.empty());
    // The width the text takes up as a label, plus 15 points around it. This is the limit at which
    // the placeholder should come and go.
    const double needs = kit::TextField::labelWithString({}, full)->fittingSize().width + 15;
    struct Case {
        double width;
        bool shown;
    };
    // Wide comes last as well as first, so that the full text has to return after having been
    // taken away.
    for (const Case& k : {Case{900, true}, Case{200, true}, Case{60, false}, Case{900, true}}) {
        SCOPED_TRACE(k.width);
        browser.view()->setFrameSize({k.width, 500});
        // Makes sure that each browser width really puts the field on the intended side of the
        // limit; if the layout changed, the check of the placeholder would otherwise test nothing.
        ASSERT_EQ(filter->frame().size.width >= needs, k.shown) << filter->frame().size.width << " of " << needs;
        EXPECT_EQ(filter->placeholderString(), k.shown ? full : std::string());
    }
}

// However narrow the browser (the canvas sidebar is about 170 points wide),
// each field keeps a width to type in: the fields go to rows of their own
// above the buttons, and nothing in the bar overlaps or leaves the browser.
TEST_F(BrowserTest, NarrowBrowsersGiveTheFieldsRowsOfTheirOwn) {
    ZDIAllStencils browser;
    // The browser's view; inside this test the name hides the fixture's scratch folder.
    kit::View* root = browser.view();
    kit::TextField* search = browser.stencilSearchField();
    kit::TextField* filter = browser.stencilFilterField();
    ASSERT_TRUE(root && search && filter);
    struct Case {
        double width;
        bool fieldsBesideButtons;
    };
    // Ends at the first width again, to check that the fields move back beside the buttons when
    // there is room.
    for (const Case& k : {Case{900, true}, Case{320, false}, Case{170, false}, Case{900, true}}) {
        SCOPED_TRACE(k.width);
        root->setFrameSize({k.width, 500});
        EXPECT_GE(search->frame().size.width, 100);
        EXPECT_GE(filter->frame().size.width, 100);
        std::vector<draw::Rect> bar{search->frame(), filter->frame()};
        double buttonsY = -1;
        // The buttons are recognised as the visible subviews 22 points high that are neither
        // field. They share one row, so the y of the last one found stands for them all.
        for (const auto& v : root->subviews())
            if (v.get() != search && v.get() != filter && !v->isHidden() && v->frame().size.height == 22) {
                bar.push_back(v->frame());
                buttonsY = v->frame().origin.y;
            }
        // More than the two fields must have been found. Otherwise buttonsY would still be -1 and
        // the comparison after this would say nothing about the buttons.
        ASSERT_GT(bar.size(), 2u) << "the bar's buttons";
        EXPECT_EQ(search->frame().origin.y == buttonsY, k.fieldsBesideButtons);
        for (std::size_t i = 0; i < bar.size(); ++i) {
            EXPECT_TRUE(draw::containsRect(root->bounds(), bar[i])) << i;
            // Starts after i, so each pair is compared once and no frame is compared with itself.
            for (std::size_t j = i + 1; j < bar.size(); ++j)
                EXPECT_FALSE(draw::intersectsRect(bar[i], bar[j])) << i << " and " << j;
        }
        // The panes start below the bar.
        ASSERT_NE(browser.splitView(), nullptr);
        // The y axis points up, so the whole bar has to start at or above the upper edge of the
        // split view.
        for (const auto& r : bar) EXPECT_GE(r.origin.y, browser.splitView()->frame().maxY());
    }
}

}  // namespace
