// The outline style menu: groups in the resource manager's order, only
// templates whose first canvas lays itself out, unreadable or empty ones
// left out, the menu emptied first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ZorvUI/ZUIResourceBrowser.h"
#include "kit/Menu.h"
#include "sidebar/ZDOutlineStyleMenu.h"

namespace {

namespace fs = std::filesystem;

// The tests write real template files into a temporary directory, pass their paths in groups to
// the menu builder and inspect the submenus it makes. The directory name contains the process id,
// so test processes running side by side do not share files. It is emptied before and after each
// test.
class OutlineStyleMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("outline-styles-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // A template with `canvases` canvases, the first laid out automatically or not.
    std::string write(const std::string& name, bool autoLayout, int canvases = 1) {
        ZDPortfolio p;
        for (int i = 0; i < canvases; ++i) p.addModelAtIndex(0, nullptr);
        // A template without canvases has no front canvas to set up, so autoLayout has no effect
        // when canvases is 0.
        if (canvases > 0) {
            // The layout info is changed in a local copy, which must be set on the canvas again
            // before the file is written.
            LayoutInfo info = p.models().front()->layoutInfo();
            info.setAutoLayout(autoLayout ? LayoutInfo::AutoLayoutOn : LayoutInfo::AutoLayoutOff);
            p.models().front()->setLayoutInfo(info, nullptr);
        }
        const std::string path = (dir / name).string();
        EXPECT_TRUE(writePortfolio(p, path, NativeWriteOptions{}).ok());
        return path;
    }
    fs::path dir;
};

TEST_F(OutlineStyleMenuTest, GroupsListTheirOutlineStylesInOrder) {
    const std::string tree = write("Tree.dvtemplate", true);
    const std::string plain = write("Plain.dvtemplate", false);
    const std::string org = write("Org Chart.dvtemplate", true);
    const std::string broken = (dir / "Broken.dvtemplate").string();
    std::ofstream(broken) << "not a document";
    const std::string empty = write("Empty.dvtemplate", true, 0);
    // Paths may come as file URLs or as plain paths. The second group holds one template without
    // automatic layout, one unreadable file, one without canvases and one that does not exist, so
    // nothing of it is left.
    const std::vector<ZUIResourceGroup> groups = {
        {"Basic", {"file://" + tree, plain, org}},
        {"Nothing here", {plain, broken, empty, (dir / "Missing.dvtemplate").string()}},
        {"More", {tree}},
    };
    kit::Menu menu;
    menu.addItem("stale", kit::Selector(), "");
    kit::Responder target;
    const kit::Selector action("chooseStyle:");
    ZDBuildOutlineStyleMenu(menu, &target, action, groups);
    // Three groups give two items, since a group without usable styles gets no submenu, and the
    // stale item is gone.
    ASSERT_EQ(menu.numberOfItems(), 2u);
    EXPECT_EQ(menu.itemAt(0)->title(), "Basic");
    EXPECT_EQ(menu.itemAt(1)->title(), "More");
    kit::Menu* basic = menu.itemAt(0)->submenu();
    ASSERT_NE(basic, nullptr);
    EXPECT_EQ(basic->title(), "Basic");
    ASSERT_EQ(basic->numberOfItems(), 2u);
    // Titles are the file names without their extension.
    EXPECT_EQ(basic->itemAt(0)->title(), "Tree");
    EXPECT_EQ(basic->itemAt(1)->title(), "Org Chart");
    const kit::MenuItem* item = basic->itemAt(1);
    EXPECT_EQ(item->action(), action);
    EXPECT_EQ(item->target(), &target);
    // The pointer form of any_cast gives null when another type is stored, so a wrong type fails
    // the assertion below instead of throwing.
    const auto* style = std::any_cast<ZDOutlineStyle>(&item->representedObject());
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->path, org);
    ASSERT_TRUE(style->document);
    EXPECT_EQ(style->document->models().size(), 1u);

    // Without any style the menu is still emptied.
    ZDBuildOutlineStyleMenu(menu, &target, action, {{"Basic", {plain}}});
    EXPECT_EQ(menu.numberOfItems(), 0u);
}

}  // namespace
