// The resource manager's groups (packages are one resource, hidden files
// and other types are left out), the browser's selection rules and its grid.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ZorvUI/ZUIResourceBrowser.h"
#include "ZorvUI/ZUIResourceGridView.h"
#include "foundation/Bundle.h"
#include "foundation/FileTypes.h"
#include "foundation/UserDefaults.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Window.h"

namespace fs = std::filesystem;

namespace {

// Supplies folders, types and shown names to the manager, and records the templates that are
// opened so the tests can check them.
struct Delegate : ZUIResourceBrowserDelegate {
    fs::path user;
    bool multiple = false;
    std::vector<std::string> opened;
    std::vector<std::string> UTIsForResourceType(int type) const override {
        if (type == ZUIResourceTypeTemplate) return {fnd::TypeTemplate, fnd::TypeTemplatePackage};
        if (type == ZUIResourceTypeStencil) return {fnd::TypeStencil};
        return {};
    }
    std::string URLForResourceType(int type) const override {
        return type == ZUIResourceTypeTemplate ? (user / "Templates").string() : (user / "Stencils").string();
    }
    std::string localizedNameForResource(const std::string& name, int) const override {
        // One resource gets a shown name that differs from its file name, which lets the title
        // lookup be tried with both.
        return name == "Blank" ? "Empty" : name;
    }
    bool allowMultiselection() const override { return multiple; }
    void newDocumentFromTemplate(const std::string& url) override { opened.push_back(url); }
};

void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

class ResourceBrowser : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        std::string tmpl = (fs::temp_directory_path() / "zdui-XXXXXX").string();
        root = ::mkdtemp(tmpl.data());
        delegate.user = root / "user";
        fs::create_directories(root / "bundle");
        bundle = fnd::Bundle::bundleWithPath((root / "bundle").string());
        // A fatal failure in SetUp makes the framework skip the test body, so the tests can rely
        // on the bundle. TearDown still runs and removes the folder.
        ASSERT_NE(bundle, nullptr);
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
    Delegate delegate;
    std::shared_ptr<fnd::Bundle> bundle;
    fnd::UserDefaults defaults{""};
};

TEST_F(ResourceBrowser, PackagesAreOneResourceAndOtherFilesAreLeftOut) {
    touch(delegate.user / "Templates/Blank.dvtemplate");
    touch(delegate.user / "Templates/.hidden.dvtemplate");
    touch(delegate.user / "Templates/notes.txt");
    // Touching a file inside it makes "Report.dvtemplate" a folder, and thus a template package.
    touch(delegate.user / "Templates/Work/Report.dvtemplate/data.plist");
    touch(delegate.user / "Templates/Work/Plan.dvstencil");  // a stencil is no template
    ZUIResourceManager manager(delegate, bundle);
    const auto& groups = manager.groupsForResourceType(ZUIResourceTypeTemplate);
    // Files directly in the user's folder form the first group, and the subfolder "Work" forms a
    // group of its own, named after it.
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].name, "Templates");
    EXPECT_EQ(groups[0].urls, (std::vector<std::string>{(delegate.user / "Templates/Blank.dvtemplate").string()}));
    EXPECT_EQ(groups[1].name, "Work");
    ASSERT_EQ(groups[1].urls.size(), 1u);
    EXPECT_EQ(fs::path(groups[1].urls[0]).filename(), "Report.dvtemplate");
    // The type follows from the file and not from its place: this stencil lies among the
    // templates.
    EXPECT_EQ(manager.resourceTypeOfURL((delegate.user / "Templates/Work/Plan.dvstencil").string()), ZUIResourceTypeStencil);
    // The shown name answers a title as well as the file's.
    EXPECT_EQ(manager.templateWithTitle("Empty"), groups[0].urls[0]);
    EXPECT_EQ(manager.templateWithTitle("Blank"), groups[0].urls[0]);

    // Read again only when asked.
    touch(delegate.user / "Templates/Later.dvtemplate");
    // The new file is on disk but the count is still 1, because the groups are kept from the first
    // reading until updateFolders is called.
    EXPECT_EQ(manager.groupsForResourceType(ZUIResourceTypeTemplate)[0].urls.size(), 1u);
    manager.updateFolders();
    EXPECT_EQ(manager.groupsForResourceType(ZUIResourceTypeTemplate)[0].urls.size(), 2u);
}

TEST_F(ResourceBrowser, SelectionIsSingleUnlessTheDelegateAllowsMore) {
    touch(delegate.user / "Templates/A.dvtemplate");
    touch(delegate.user / "Templates/B.dvtemplate");
    ZUIResourceManager manager(delegate, bundle);
    ZUIResourceBrowserController browser(manager, defaults);
    browser.setResourceType(ZUIResourceTypeTemplate);
    ASSERT_EQ(browser.items().size(), 2u);
    browser.selectItemAt(0);
    // The second argument asks to extend the selection. As the delegate does not allow that, item
    // 1 replaces item 0.
    browser.selectItemAt(1, true);
    EXPECT_EQ(browser.selection(), (std::vector<std::size_t>{1}));
    // The delegate is asked at the time of each selection, so the change takes effect on a browser
    // that already exists.
    delegate.multiple = true;
    browser.selectItemAt(0, true);
    // The selection keeps the order in which the items were chosen, not their order in the list.
    EXPECT_EQ(browser.selection(), (std::vector<std::size_t>{1, 0}));
    // Every selected template opens.
    browser.chooseSelection();
    EXPECT_EQ(delegate.opened.size(), 2u);
    // Each selected item was described once, with an empty description by default.
    EXPECT_TRUE(browser.items()[0].extraValues.isDictionary());
    EXPECT_TRUE(browser.informationLines().empty());
}

TEST_F(ResourceBrowser, GridLaysCellsOutInRowsUnderTheirSectionAndClicksSelectOrOpen) {
    kit::Window window(draw::Rect(0, 0, 600, 400));
    // The window's view takes ownership of the grid and hands back a plain pointer, which is good
    // only as long as the window lives.
    auto* grid = window.contentView()->addSubview(std::make_unique<ZUIResourceGridView>(draw::Rect(0, 0, 600, 400)));
    std::vector<ZUIResourceGridView::Cell> cells(6);
    // Sections refer to cells by index, and these indexes are what the handlers and itemAtPoint
    // report. Index 5 is alone in the second section.
    grid->setContents({{"First", {0, 1, 2, 3, 4}}, {"Second", {5}}}, cells);
    // 600 points hold four cells a row: the fifth starts the next row.
    const draw::Rect a = grid->rectForItem(0), d = grid->rectForItem(3), e = grid->rectForItem(4), f = grid->rectForItem(5);
    EXPECT_EQ(d.origin.y, a.origin.y);
    EXPECT_GT(d.origin.x, a.origin.x);
    EXPECT_GT(e.origin.y, a.origin.y);
    EXPECT_EQ(e.origin.x, a.origin.x);
    EXPECT_GT(f.origin.y, e.origin.y) << "the next section starts below";
    EXPECT_EQ(grid->itemAtPoint({a.midX(), a.midY()}), 0);
    // A point near the top right corner lies on no cell, which is reported as -1 and not as the
    // nearest item.
    EXPECT_EQ(grid->itemAtPoint({590, 2}), -1);

    std::vector<std::pair<std::size_t, bool>> selected;
    std::vector<std::size_t> opened;
    grid->setSelectionHandler([&](std::size_t i, bool extend) { selected.emplace_back(i, extend); });
    grid->setOpenHandler([&](std::size_t i) { opened.push_back(i); });
    // A null view means window coordinates, which mouse events carry. The grid converts them back
    // to find item 3.
    const draw::Point inWindow = grid->convertPointToView({d.midX(), d.midY()}, nullptr);
    grid->mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, inWindow, &window));
    grid->mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, inWindow, &window, kit::EventModifierFlags::Shift));
    // The last two arguments are no modifier keys and a click count of 2. The second click of a
    // double click opens the item and does not select it again, so only the two earlier clicks are
    // in the selected list.
    grid->mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, inWindow, &window, 0, 2));
    EXPECT_EQ(selected, (std::vector<std::pair<std::size_t, bool>>{{3, false}, {3, true}}));
    EXPECT_EQ(opened, (std::vector<std::size_t>{3}));
}

}  // namespace
