/*
 * Checks which files the stencil library lists from its folders, and how the source list and a
 * floating window present them. The fixture builds a small tree of shipped and user stencils on
 * disk and hands its paths to the library; the tests then ask for the installed stencils, or open
 * a browser that reads the same folders. The folder list, the main bundle path and XDG_DATA_HOME
 * are shared by the whole process, so whatever a test changes is reset before the next one runs.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>

#include "foundation/Bundle.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Window.h"
#include "stencils/ZDFloatingStencilWindowController.h"
#include "stencils/ZDIAllStencils.h"
#include "stencils/ZDStencilLibrary.h"
#include "stencils/ZDStencilDetailController.h"
#include "stencils/ZDStencilNavigationController.h"
#include "stencils/ZDStencilSourceListView.h"

namespace fs = std::filesystem;

namespace {

class StencilLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        // The process id keeps test processes running side by side out of each other's tree;
        // remove_all then clears what an earlier process with the same id may have left.
        root = fs::temp_directory_path() / ("zd-stencils-" + std::to_string(::getpid()));
        fs::remove_all(root);
        shipped = root / "InternalStencils";
        user = root / "Stencils";
        fs::create_directories(shipped);
        fs::create_directories(user / "Network" / "Racks.dvstencil");  // a package in a group folder
        touch(shipped / "Basic Shapes.dvstencil");
        touch(shipped / "flowchart.dvstencil");
        touch(user / "Basic Shapes.dvstencil");  // the installed copy of a shipped one
        touch(user / "Arrows.dvstencil");
        touch(user / "notes.txt");
        touch(user / "Network" / "Racks.dvstencil" / "data.plist");  // not a stencil of its own
        // The third folder is never created, so every listing also shows that a missing folder
        // adds nothing and does no harm.
        ZDStencilLibrary::setStencilFolders({shipped.string(), user.string(), (root / "missing").string()});
    }
    void TearDown() override {
        ZDStencilLibrary::setStencilFolders({});
        fs::remove_all(root);
    }
    // The temporary stream closes at the end of the statement, so the file is on disk on return.
    // The parent folder has to exist already, as ofstream creates none.
    static void touch(const fs::path& p) { std::ofstream(p) << "x"; }
    fs::path root, shipped, user;
};

std::vector<std::string> names(const std::vector<ZDStencilItem>& items) {
    std::vector<std::string> out;
    for (auto& i : items) out.push_back(i.name);
    return out;
}

TEST_F(StencilLibraryTest, ListsShippedThenUserStencilsByNameOnceEach) {
    // With the shipped folder not the bundle's, both count as the user's:
    // each folder's stencils are listed by name, case folded.
    auto all = ZDStencilLibrary::installedStencils();
    // The shipped folder gives the first two names and the user folder the other three. Racks
    // appears once although it is a directory inside Network, and notes.txt is left out.
    EXPECT_EQ(names(all), (std::vector<std::string>{"Basic Shapes", "flowchart", "Arrows", "Basic Shapes", "Racks"}));

    // Against the bundle's shipped folder, the user's copy stands for the shipped stencil.
    fnd::Bundle::setMainBundlePath(ZD_SOURCE_DIR);
    // The bundle path is set before this call because internalStencilsFolder() is looked up in the
    // bundle. The fixture's own shipped folder is no longer in the list.
    ZDStencilLibrary::setStencilFolders({ZDStencilLibrary::internalStencilsFolder(), user.string()});
    auto installed = ZDStencilLibrary::installedStencils();
    std::size_t basic = 0;
    for (auto& i : installed)
        if (i.name == "Basic Shapes") {
            ++basic;
            // The entry that remains has to be the user's copy, not the bundle's.
            EXPECT_FALSE(i.isInternal);
        }
    EXPECT_EQ(basic, 1u);
    EXPECT_NE(std::find_if(installed.begin(), installed.end(), [](auto& i) { return i.isInternal; }), installed.end())
        << "the application's own stencils are listed";
    fnd::Bundle::setMainBundlePath("");
}

TEST_F(StencilLibraryTest, VisioStencilsAreListedAndHideNoNativeStencil) {
    for (const char* f : {"Racks.vss", "Cables.VSSX", "Macros.vssm", "Old.vsx", "Drawing.vsd", "Plan.vsdx"})
        touch(user / f);
    // Against the bundle's shipped folder: a Visio file named like a shipped stencil hides nothing.
    fnd::Bundle::setMainBundlePath(ZD_SOURCE_DIR);
    touch(user / "Flowchart.vss");
    ZDStencilLibrary::setStencilFolders({ZDStencilLibrary::internalStencilsFolder(), user.string()});
    std::vector<std::string> files;
    // File names are compared instead of stencil names, since Flowchart.vss and
    // Flowchart.dvstencil differ only in their extension.
    for (const auto& i : ZDStencilLibrary::installedStencils()) files.push_back(fs::path(i.path).filename().string());
    fnd::Bundle::setMainBundlePath("");
    // Cables.VSSX shows that the extension's case does not matter. Flowchart.dvstencil can come
    // only from the bundle, as the user folder has no such file.
    for (const char* f : {"Racks.vss", "Cables.VSSX", "Macros.vssm", "Old.vsx", "Flowchart.vss", "Flowchart.dvstencil"})
        EXPECT_EQ(std::count(files.begin(), files.end(), f), 1) << f;
    for (const char* f : {"Drawing.vsd", "Plan.vsdx"})  // drawings are no stencils
        EXPECT_EQ(std::count(files.begin(), files.end(), f), 0) << f;
}

TEST_F(StencilLibraryTest, UserFolderFollowsXdgDataHome) {
    const char* old = std::getenv("XDG_DATA_HOME");
    // The value is copied before setenv, which may invalidate the pointer getenv returned.
    // Afterwards the pointer serves only to tell a variable that was unset from one that was
    // empty.
    std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", "/tmp/zd-data", 1);
    EXPECT_EQ(ZDStencilLibrary::userStencilsFolder(), "/tmp/zd-data/The Zorv Group/ZorvDravel/Stencils");
    if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");
}

TEST_F(StencilLibraryTest, TheSourceListSelectsTheClickedRowAndNothingBelowTheLast) {
    ZDIAllStencils browser;
    ZDStencilSourceListView* list = browser.sourceListView();
    ASSERT_NE(list, nullptr);
    ZDStencilNavigationController& nav = browser.navigationController();
    long stencilRows = 0;
    // Adds one for a stencil row and nothing for other kinds, so group rows such as Network do not
    // count: two shipped and three user stencils make 5.
    for (const auto& row : nav.rows()) stencilRows += row.item->kind == ZDStencilSourceItem::Stencil;
    ASSERT_EQ(stencilRows, 5);
    // One and a half row heights is the middle of the second row, index 1, well away from either
    // edge.
    const double rowY = 1.5 * ZDStencilNavigationController::RowHeight;
    EXPECT_EQ(list->rowAtPoint({20, rowY}), 1);
    EXPECT_EQ(list->rowAtPoint({20, -2}), -1);
    EXPECT_EQ(list->rowAtPoint({20, 40 * ZDStencilNavigationController::RowHeight}), -1);
    // Selects the last row, whose index cannot survive the removal of the user's stencils below.
    nav.selectRows({static_cast<long>(nav.rows().size()) - 1});
    // A reload that leaves fewer rows drops a selection past the end.
    fs::remove_all(user);
    browser.reloadStencils();
    stencilRows = 0;
    for (const auto& row : nav.rows()) stencilRows += row.item->kind == ZDStencilSourceItem::Stencil;
    // Only Basic Shapes and flowchart from the shipped folder are left.
    EXPECT_EQ(stencilRows, 2);
    EXPECT_TRUE(nav.selectedRows().empty());
}

TEST_F(StencilLibraryTest, AFloatingStencilWindowHangsBelowItsPointAndReopens) {
    ZDFloatingStencilWindowController one((user / "Arrows.dvstencil").string());
    one.setTopLeftBelowPoint({100, 580});  // room below it on the test screen (800 x 600)
    draw::Rect f = one.window()->frame();
    EXPECT_DOUBLE_EQ(f.origin.x, 100);
    // With y growing upwards, origin plus height is the window's top edge: it hangs 10 below the
    // given point, 580 - 10 = 570.
    EXPECT_DOUBLE_EQ(f.origin.y + f.size.height, 570);
    ASSERT_NE(one.stencilBrowser(), nullptr);
    EXPECT_EQ(one.stencilBrowser()->detailController().selectedStencils(),
              std::vector<std::string>{(user / "Arrows.dvstencil").string()});
    EXPECT_EQ(one.window()->title(), "Stencils: Arrows");
    one.showWindow();
    EXPECT_TRUE(one.isVisible());
    one.close();
    EXPECT_FALSE(one.isVisible());
    // Closing hides the window but leaves the controller usable, so the same object can show it
    // again.
    one.showWindow();
    EXPECT_TRUE(one.isVisible());
}

}  // namespace
