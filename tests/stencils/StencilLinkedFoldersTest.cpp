// Linked stencil folders in the browser (rows, gear menu, watching), the
// content search over linked and shipped stencils, and shapes dragged out of
// a pane no browser owns (a stencil tab) reaching Recents.

#include <gtest/gtest.h>

#include <algorithm>

#include "StencilTestSupport.h"
#include "DravelShapes/Graphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "foundation/Bundle.h"
#include "draw/Image.h"
#include "foundation/NotificationCenter.h"
#include "kit/Alert.h"
#include "helpers.subproj/PasteboardHelper.h"
#include "kit/DraggingSession.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/OpenPanel.h"
#include "kit/Pasteboard.h"
#include "kit/SystemColors.h"
#include "kit/TestHooks.h"
#include "kit/Window.h"
#include "stencils/ZDIAllStencils.h"
#include "stencils/ZDIStencilPresenter.h"
#include "stencils/ZDSearchSourceList.h"
#include "stencils/ZDStencilDetailController.h"
#include "stencils/ZDStencilDetailView.h"
#include "stencils/ZDStencilGridRowView.h"
#include "stencils/ZDStencilLibrary.h"
#include "stencils/ZDStencilNavigationController.h"
#include "stencils/ZDStencilBarButton.h"
#include "stencils/ZDStencilResources.h"
#include "stencils/ZDStencilSourceListView.h"

using namespace stenciltest;
using Kind = ZDStencilSourceItem::Kind;

namespace {

class LinkedStencilFolders : public StencilTest {
protected:
    void SetUp() override {
        StencilTest::SetUp();
        shipped = root / "InternalStencils";
        user = root / "Stencils";
        linked = root / "Team Shapes";
        fs::create_directories(shipped);
        fs::create_directories(user);
        fs::create_directories(linked);
        writeStencil(shipped / "Basic.dvstencil", {{"Basic", {{"Box"}}}});
        writeStencil(user / "Arrows.dvstencil", {{"Arrows", {{"Left"}}}});
        writeStencil(linked / "Network.dvstencil", {{"Topology", {{"Router"}}}});
        ZDStencilLibrary::setStencilFolders({shipped.string(), user.string()});
        for (const char* k : {ZDStencilNavigationController::CollapsedFoldersKey,
                              ZDStencilNavigationController::SelectedStencilsKey})
            defaults.removeObjectForKey(k);
        // The linked folders stay in this process (tests run side by side share the standard defaults).
        ZDStencilResources::shared().setUserDefaults(&links);
    }
    void TearDown() override {
        // Unlinked before the folders go (their watches end too).
        for (const std::string& f : ZDStencilResources::shared().bookmarkedResourceLocations())
            ZDStencilResources::shared().unlinkFolder(f);
        ZDStencilResources::shared().setUserDefaults(nullptr);
        kit::testing::setOpenPanelResponder(nullptr);
        kit::testing::setAlertResponder(nullptr);
        ZDStencilLibrary::setStencilFolders({});
        StencilTest::TearDown();
    }
    // The row of the linked folder's group, or -1.
    static long linkedRow(const ZDStencilNavigationController& nav) {
        for (std::size_t i = 0; i < nav.rows().size(); ++i)
            if (nav.rows()[i].item->kind == Kind::Group && nav.rows()[i].item->isLinkedFolder) return static_cast<long>(i);
        return -1;
    }
    static kit::MenuItem* itemTitled(kit::Menu& menu, const std::string& title) {
        for (const auto& item : menu.items())
            if (item->title() == title) return item.get();
        return nullptr;
    }
    fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
    fnd::UserDefaults links{""};
    fs::path shipped, user, linked;
};

TEST_F(LinkedStencilFolders, ALinkedFolderIsListedWithItsOwnIconAndKeyAndCanBeUnlinked) {
    ZDStencilNavigationController nav(&defaults);
    nav.reload();
    EXPECT_EQ(linkedRow(nav), -1);
    int updates = 0;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        ZDStencilResources::StencilsDidUpdate, nullptr, [&](const fnd::Notification&) { ++updates; });
    ASSERT_TRUE(ZDStencilResources::shared().linkFolder(linked.string()));
    EXPECT_EQ(updates, 1);  // the source list reloads on it, before the next display
    fnd::RunLoop::main().runBeforeDisplayBlocks();
    const long row = linkedRow(nav);
    ASSERT_GE(row, 0);
    const ZDStencilSourceItem& item = *nav.rows()[static_cast<std::size_t>(row)].item;
    EXPECT_EQ(item.title, "Team Shapes");
    EXPECT_EQ(item.persistentKey(), linked.string());
    EXPECT_EQ(ZDStencilSourceListView::iconNameOfItem(item), "Stencil-LinkedFolderTemplate");
    ASSERT_EQ(item.children.size(), 1u);
    EXPECT_EQ(item.children[0].path, (linked / "Network.dvstencil").string());
    for (const auto& r : nav.rows()) {
        if (r.item->kind == Kind::Group && !r.item->isLinkedFolder) {
            EXPECT_EQ(ZDStencilSourceListView::iconNameOfItem(*r.item), "Stencil-FolderTemplate");
        }
    }
    // Its stencils count as known (no "move into a stencil folder" question).
    EXPECT_TRUE(ZDStencilResources::shared().isResourceInKnownResourceLocation((linked / "Network.dvstencil").string()));
    // Linking it again is refused with a reason.
    std::string reason;
    EXPECT_FALSE(ZDStencilResources::shared().linkFolder(linked.string(), &reason));
    EXPECT_FALSE(reason.empty());
}

// The Link Folder item's picture is drawn in the menu's text colour: dark on
// a light menu, light on a dark one, in the gear's menu made before the
// switch and in a menu made after it.
TEST_F(LinkedStencilFolders, TheLinkFolderPictureFollowsTheAppearance) {
    struct Reset {
        ~Reset() { kit::setDarkAppearance(false); }
    } reset;
    // The lightest grey among the picture's clearly painted pixels (-1: none).
    auto lightest = [](kit::Menu* menu) {
        int v = -1;
        kit::MenuItem* link = menu ? itemTitled(*menu, "Link Folder…") : nullptr;
        EXPECT_TRUE(link && link->image());
        if (!link || !link->image()) return v;
        const draw::Image& img = *link->image();
        for (int y = 0; y < img.pixelHeight(); ++y)
            for (int x = 0; x < img.pixelWidth(); ++x)
                if (img.colorAt(x, y).a >= 200) v = std::max<int>(v, img.colorAt(x, y).g);
        return v;
    };
    ZDIAllStencils browser;
    browser.view();
    ASSERT_NE(browser.gearButton(), nullptr);
    const int light = lightest(browser.gearButton()->contextMenu());
    ASSERT_GE(light, 0) << "the picture paints something";
    EXPECT_LT(light, 110) << "dark on the light menu";

    kit::setDarkAppearance(true);
    EXPECT_GT(lightest(browser.gearButton()->contextMenu()), 180) << "the gear's menu, once switched";
    EXPECT_GT(lightest(browser.actionMenu({}, false).get()), 180) << "a menu made in the dark";

    kit::setDarkAppearance(false);
    EXPECT_LT(lightest(browser.gearButton()->contextMenu()), 110) << "and back";
}

TEST_F(LinkedStencilFolders, TheGearMenuLinksAFolderChosenInThePanelAndRemovesTheSelectedOne) {
    ZDIAllStencils browser;
    browser.navigationController().reload();
    kit::testing::setOpenPanelResponder([&](const kit::OpenPanel& panel) -> std::optional<std::vector<std::string>> {
        EXPECT_TRUE(panel.canChooseDirectories());
        EXPECT_FALSE(panel.canChooseFiles());
        return std::vector<std::string>{linked.string()};
    });
    auto menu = browser.actionMenu({}, false);
    kit::MenuItem* link = itemTitled(*menu, "Link Folder…");
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->isEnabled());
    EXPECT_NE(link->image(), nullptr);
    kit::MenuItem* unlink = itemTitled(*menu, "Remove Linked Folder");
    ASSERT_NE(unlink, nullptr);
    EXPECT_FALSE(unlink->isEnabled());  // no linked folder selected
    browser.linkStencilFolder(link);
    ASSERT_TRUE(runUntil([&] { return linkedRow(browser.navigationController()) >= 0; }));

    // Selected, the folder can be removed; its files stay.
    browser.navigationController().selectRows({linkedRow(browser.navigationController())});
    menu = browser.actionMenu({}, false);
    unlink = itemTitled(*menu, "Remove Linked Folder");
    ASSERT_NE(unlink, nullptr);
    ASSERT_TRUE(unlink->isEnabled());
    browser.unlinkStencilFolder(unlink);
    fnd::RunLoop::main().runBeforeDisplayBlocks();
    EXPECT_EQ(linkedRow(browser.navigationController()), -1);
    EXPECT_TRUE(fs::exists(linked / "Network.dvstencil"));

    // A folder that cannot be linked is reported, not linked.
    int alerts = 0;
    kit::testing::setAlertResponder([&](const kit::Alert&) {
        ++alerts;
        return kit::AlertFirstButtonReturn;
    });
    ZDIAllStencils::linkStencilFolders({(user).string()});
    EXPECT_TRUE(runUntil([&] { return alerts == 1; }));
    EXPECT_TRUE(ZDStencilResources::shared().bookmarkedResourceLocations().empty());
}

TEST_F(LinkedStencilFolders, ALinkedFolderDeletedOrMovedOnDiskIsFollowed) {
    ZDStencilNavigationController nav(&defaults);
    nav.reload();
    ASSERT_TRUE(ZDStencilResources::shared().linkFolder(linked.string()));
    fnd::RunLoop::main().runBeforeDisplayBlocks();
    ASSERT_GE(linkedRow(nav), 0);
    // Renamed in place: still linked, under the new name.
    fs::rename(linked, root / "Renamed");
    ASSERT_TRUE(runUntil([&] {
        const long r = linkedRow(nav);
        return r >= 0 && nav.rows()[static_cast<std::size_t>(r)].item->title == "Renamed";
    }));
    EXPECT_EQ(ZDStencilResources::shared().bookmarkedResourceLocations(),
              (std::vector<std::string>{(root / "Renamed").string()}));
    // Deleted: its row goes.
    fs::remove_all(root / "Renamed");
    EXPECT_TRUE(runUntil([&] { return linkedRow(nav) == -1; }));
}

TEST_F(LinkedStencilFolders, SearchFindsTheContentsOfLinkedAndShippedStencils) {
    writeStencil(shipped / "Office.dvstencil", {{"Floor Plan", {{"Desk"}}}});
    // The shipped original of the user's Arrows (the installer copied it there).
    writeStencil(shipped / "Arrows.dvstencil", {{"Arrows", {{"Left"}}}});
    ASSERT_TRUE(ZDStencilResources::shared().linkFolder(linked.string()));
    // The user's, the linked, then the application's (here the replaced shipped folder is among them).
    const auto scopes = ZDSearchSourceList::searchScopes();
    ASSERT_GE(scopes.size(), 3u);
    EXPECT_EQ(scopes[0], user.string());
    EXPECT_EQ(scopes[1], linked.string());
    EXPECT_NE(std::find(scopes.begin() + 2, scopes.end(), shipped.string()), scopes.end());
    EXPECT_EQ(std::count(scopes.begin(), scopes.end(), user.string()), 1);
    const struct {
        const char* term;
        const char* found;
    } cases[] = {
        {"router", "Network.dvstencil"},   // a shape's name in a linked folder
        {"topology", "Network.dvstencil"}, // a canvas title there
        {"floor plan", "Office.dvstencil"},  // a shipped stencil's canvas title
        {"desk", "Office.dvstencil"},        // and a shape in it
        {"left", "Arrows.dvstencil"},        // the user's copy of a shipped stencil, listed once
    };
    for (const auto& c : cases) {
        ZDSearchSourceList search;
        search.setSearchString(c.term);
        ASSERT_TRUE(runUntil([&] { return !search.isActive(); })) << c.term;
        ASSERT_TRUE(search.searchResults()) << c.term;
        std::vector<std::string> names;
        for (const auto& u : search.searchResults()->urls) names.push_back(fs::path(u).filename().string());
        EXPECT_EQ(names, (std::vector<std::string>{c.found})) << c.term;
        if (names.size() == 1 && names[0] == "Arrows.dvstencil") {
            EXPECT_EQ(fs::path(search.searchResults()->urls[0]).parent_path(), user) << c.term;
        }
    }
}

// A canvas stand-in taking every drop of graphics.
class Taker : public kit::View {
public:
    explicit Taker(const draw::Rect& f) : kit::View(f) { registerForDraggedTypes({GraphicsPasteboardType}); }
    kit::DragOperation draggingEntered(kit::DraggingInfo&) override { return kit::DragOperationCopy; }
    kit::DragOperation draggingUpdated(kit::DraggingInfo&) override { return kit::DragOperationCopy; }
    bool performDragOperation(kit::DraggingInfo&) override { return true; }
};

TEST_F(LinkedStencilFolders, ShapesDraggedFromAPaneNoBrowserOwnsReachRecents) {
    fnd::Bundle::setMainBundlePath(ZD_SOURCE_DIR);  // the Recents template
    // A detail pane as a stencil tab makes it: no drop-outside handler.
    ZDStencilDetailController controller;
    controller.setStencilViewMode(ZDStencilDetailController::StencilWellViewMode);
    kit::Window window({100, 100, 320, 600}, kit::WindowStyle::Titled);
    auto pane = std::make_unique<ZDStencilDetailPane>(draw::Rect{0, 0, 320, 600}, controller);
    ZDStencilDetailPane* p = pane.get();
    window.setContentView(std::move(pane));
    controller.selectStencils({(user / "Arrows.dvstencil").string()});
    ASSERT_TRUE(runUntil([&] { return !controller.isLoading(); }));
    ASSERT_GE(controller.rows().size(), 3u);
    const auto& row = controller.rows()[2];
    const draw::Rect cell = ZDStencilGridRowView::frameOfCell(0);
    const draw::Point at = p->detailView().convertPointToView({cell.origin.x + 30, row.y + 30}, nullptr);

    kit::Window canvas({500, 100, 300, 300}, kit::WindowStyle::Titled);
    canvas.setContentView(std::make_unique<Taker>(draw::Rect{0, 0, 300, 300}));
    const auto down = kit::Event::mouse(kit::EventType::LeftMouseDown, at, &window);
    p->detailView().mouseDown(down);
    ASSERT_TRUE(p->detailView().dragSelectionWithEvent(down));
    ASSERT_NE(kit::currentDraggingSession(), nullptr);
    kit::Pasteboard& drag = kit::currentDraggingSession()->draggingPasteboard();
    ASSERT_EQ(kit::testing::simulateDrop(canvas, {150, 150}, drag, kit::DragOperationCopy), kit::DragOperationCopy);

    const fs::path recents = user / "Recents.dvstencil";
    ASSERT_TRUE(fs::exists(recents));
    auto reread = ZDIStencilPresenter::presenterReadingNow(recents.string());
    ASSERT_TRUE(reread->portfolio());
    const auto graphics = reread->portfolio()->models().front()->graphics();
    ASSERT_EQ(graphics.size(), 1u);
    EXPECT_EQ(graphics[0]->graphicName(), "Left");
}

}  // namespace
