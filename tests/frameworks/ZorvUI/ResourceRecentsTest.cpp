// The Recents group of the resource browser (most recent first, a limit,
// gone files left out, the delegate's recent documents after the chosen
// ones), and the diagram style chooser shown as a sheet.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "DravelShapes/ZDModel.h"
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

// Stands in for the application behind the resource manager and the browser. Some fields are
// inputs that a test may change after the manager is built; opened and applied are logs, filled in
// call order, that the test compares afterwards.
struct Delegate : ZUIResourceBrowserDelegate {
    fs::path user;
    bool documentsInRecents = false;
    // styleOnly holds file names without folder or extension: "Org Chart" lets Templates/Org/Org
    // Chart.dvtemplate through. recentDocuments holds full paths.
    std::vector<std::string> recentDocuments, opened, styleOnly;
    std::vector<std::pair<std::string, ZDModel*>> applied;
    // A type other than template and stencil gets an empty list, so no file type belongs to it.
    std::vector<std::string> UTIsForResourceType(int type) const override {
        if (type == ZUIResourceTypeTemplate) return {fnd::TypeTemplate};
        if (type == ZUIResourceTypeStencil) return {fnd::TypeStencil};
        return {};
    }
    // Every type but the template gets the Stencils folder. The folder may be missing on disk,
    // since it first appears when a test puts a file in it.
    std::string URLForResourceType(int type) const override {
        return type == ZUIResourceTypeTemplate ? (user / "Templates").string() : (user / "Stencils").string();
    }
    bool wantsDocumentsInRecentsInsteadOfOther() const override { return documentsInRecents; }
    std::vector<std::string> recentDocumentURLs() const override { return recentDocuments; }
    void newDocumentFromTemplate(const std::string& url) override { opened.push_back(url); }
    void applyTemplate(const std::string& url, ZDModel* model) override { applied.emplace_back(url, model); }
    // Only the templates named in styleOnly are diagram styles.
    std::vector<ZUIResourceGroup> filterTemplateStyleResources(const std::vector<ZUIResourceGroup>& groups) override {
        // Builds new groups rather than editing the ones passed in, which are const. Order is kept
        // both among the groups and inside each one.
        std::vector<ZUIResourceGroup> out;
        for (const auto& g : groups) {
            ZUIResourceGroup kept{g.name, {}};
            for (const auto& u : g.urls)
                if (std::find(styleOnly.begin(), styleOnly.end(), fs::path(u).stem().string()) != styleOnly.end())
                    kept.urls.push_back(u);
            // A group that lost all its files is dropped, so the chooser shows no title without
            // cells. With Plain at the top and Org Chart and Tree under Org, a styleOnly of the
            // last two leaves the group Org alone.
            if (!kept.urls.empty()) out.push_back(kept);
        }
        return out;
    }
};

// "T0", "T1", ...
std::string numbered(int i) {
    std::string name = "T";
    name += std::to_string(i);
    return name;
}

// Makes a file that exists and has the right extension, which is all these tests need; its content
// is no real template.
void touch(const fs::path& p) {
    // The folders come first because an ofstream does not create them. The stream in the next line
    // is a temporary, so the file is closed and on disk before the function returns.
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
}

// Gives each test a temporary root of its own with a user folder, for the delegate, and a bundle
// folder that stays empty. What a test wants listed it has to touch under the user folder.
class ResourceRecents : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        // mkdtemp writes the final name over the X characters, so it needs a writable string of
        // our own and not a literal.
        std::string tmpl = (fs::temp_directory_path() / "zdrecents-XXXXXX").string();
        root = ::mkdtemp(tmpl.data());
        // Set before the manager is made, so that the delegate already answers with the right
        // folders whenever it is asked.
        delegate.user = root / "user";
        fs::create_directories(root / "bundle");
        bundle = fnd::Bundle::bundleWithPath((root / "bundle").string());
        manager = std::make_unique<ZUIResourceManager>(delegate, bundle);
        manager->setUserDefaults(&defaults);
    }
    void TearDown() override { fs::remove_all(root); }
    // Only builds the path and makes no file. It joins the folder the same way as the delegate
    // does, because the tests compare paths as plain strings.
    std::string templ(const std::string& name) const { return (delegate.user / "Templates" / (name + ".dvtemplate")).string(); }
    fs::path root;
    Delegate delegate;
    std::shared_ptr<fnd::Bundle> bundle;
    // Shared by the manager and the browsers of one test, so what one of them stores can be read
    // by another, or by a second manager.
    fnd::UserDefaults defaults{""};
    // Declared last so that it is destroyed first, while the delegate, the bundle and the defaults
    // handed to it still exist.
    std::unique_ptr<ZUIResourceManager> manager;
};

// Goes through the browser for the order of use, then notes resources on the manager directly to
// get past the limit.
TEST_F(ResourceRecents, ChosenTemplatesComeFirstMostRecentFirstWithinTheLimit) {
    // T0 to T11 make twelve files, two more than the recents can hold.
    for (int i = 0; i < 12; ++i) touch(templ(numbered(i)));
    ZUIResourceBrowserController browser(*manager, defaults);
    browser.setResourceType(ZUIResourceTypeTemplate);
    EXPECT_EQ(browser.groups().front().name, "Templates");  // nothing used yet: no Recents group

    // Uses a template as a user would. The type is set again before the groups are read, so the
    // checks do not depend on chooseSelection refreshing the list. ASSERT_TRUE leaves just the
    // lambda, which works because the lambda returns void.
    auto choose = [&](const std::string& name) {
        ASSERT_TRUE(browser.selectItemWithURL(templ(name)));
        browser.chooseSelection();
        browser.setResourceType(ZUIResourceTypeTemplate);
    };
    choose("T3");
    choose("T7");
    choose("T3");  // used again: moves to the front, listed once
    ASSERT_EQ(browser.groups().front().name, ZUIResourceManager::RecentsGroupName);
    EXPECT_EQ(browser.groups().front().urls, (std::vector<std::string>{templ("T3"), templ("T7")}));
    // The delegate is told of every choice, so T3 stands here twice although the recents list it
    // once.
    EXPECT_EQ(delegate.opened, (std::vector<std::string>{templ("T3"), templ("T7"), templ("T3")}));
    // The recents are kept in the user defaults and survive a new manager.
    ZUIResourceManager again(delegate, bundle);
    again.setUserDefaults(&defaults);
    EXPECT_EQ(again.recentResourcesForResourceType(ZUIResourceTypeTemplate), (std::vector<std::string>{templ("T3"), templ("T7")}));
    // Recents are kept apart by type: choosing templates leaves the stencil list empty.
    EXPECT_TRUE(again.recentResourcesForResourceType(ZUIResourceTypeStencil).empty());

    // Noting T0 to T11 in turn puts T11 in front. T3 and T7 are already listed and move instead of
    // being doubled, and T0 and T1 fall off the end, so the ten left run from T11 down to T2.
    for (int i = 0; i < 12; ++i) manager->noteRecentResource(templ(numbered(i)), ZUIResourceTypeTemplate);
    auto recents = manager->recentResourcesForResourceType(ZUIResourceTypeTemplate);
    // Has to stop the test on failure, since front() and back() below need a list that is not
    // empty.
    ASSERT_EQ(recents.size(), ZUIResourceManager::RecentResourcesLimit);
    EXPECT_EQ(recents.front(), templ("T11"));
    EXPECT_EQ(recents.back(), templ("T2"));
    // A deleted file drops out of the list shown.
    fs::remove(templ("T11"));
    recents = manager->recentResourcesForResourceType(ZUIResourceTypeTemplate);
    EXPECT_EQ(recents.front(), templ("T10"));
    // Nine are left, not ten: T1 was pushed out for good earlier and does not come back to fill
    // the gap.
    EXPECT_EQ(recents.size(), ZUIResourceManager::RecentResourcesLimit - 1);
}

// Checks which of the delegate's documents may join the recents, and where they go.
TEST_F(ResourceRecents, RecentDocumentsOfTheTypeFollowWhenTheDelegateWantsThem) {
    // All four files really exist, so one that is left out below is left out for its type or as a
    // duplicate, not because it is gone.
    touch(templ("Used"));
    touch(templ("Edited"));
    touch(delegate.user / "Stencils/Shapes.dvstencil");
    touch(root / "elsewhere/Drawing.dravel");
    manager->noteRecentResource(templ("Used"), ZUIResourceTypeTemplate);
    delegate.recentDocuments = {(root / "elsewhere/Drawing.dravel").string(), templ("Edited"),
                                (delegate.user / "Stencils/Shapes.dvstencil").string(), templ("Used")};
    // The switch is still off here, so the delegate's documents do not show although they are
    // already set.
    EXPECT_EQ(manager->recentResourcesForResourceType(ZUIResourceTypeTemplate), (std::vector<std::string>{templ("Used")}));
    delegate.documentsInRecents = true;
    // Of the four documents, Drawing.dravel is of neither type, Shapes.dvstencil is a stencil and
    // Used is listed already. That leaves Edited, which goes after the chosen one even though the
    // delegate names it before Used.
    EXPECT_EQ(manager->recentResourcesForResourceType(ZUIResourceTypeTemplate),
              (std::vector<std::string>{templ("Used"), templ("Edited")}));
    // No stencil was ever noted, so the single entry is Shapes.dvstencil, taken from the
    // delegate's documents.
    EXPECT_EQ(manager->recentResourcesForResourceType(ZUIResourceTypeStencil).size(), 1u);
}

// Follows the chooser through its whole life: made for three models, shown as a sheet, used once
// and closed by the choice.
TEST_F(ResourceRecents, StyleChooserListsStylesAppliesToItsCanvasesAndEndsItsSheet) {
    touch(templ("Plain"));
    touch(delegate.user / "Templates/Org/Org Chart.dvtemplate");
    touch(delegate.user / "Templates/Org/Tree.dvtemplate");
    delegate.styleOnly = {"Org Chart", "Tree"};
    auto a = ZDModel::makeModel(), b = ZDModel::makeModel(), gone = ZDModel::makeModel();
    // The key holds the name of a group. It is stored before the chooser is made, so that the
    // chooser can open on that folder.
    defaults.setString("StyleBrowser:LastFolder", "Org");
    auto chooser = ZUIResourceBrowserController::initAsTemplateStyleChooserForModels(
        *manager, defaults, {a, gone, b}, "StyleBrowser:LastFolder", "StyleBrowser");
    gone.reset();  // a canvas deleted while the chooser is up is skipped
    EXPECT_EQ(chooser->mode(), ZUIResourceBrowserController::Mode::TemplateStyleChooser);
    // The order of the list passed in is kept, a before b, and the calls to applyTemplate below
    // follow it.
    EXPECT_EQ(chooser->models(), (std::vector<ZDModel*>{a.get(), b.get()}));

    kit::Window parent(draw::Rect(0, 0, 900, 700), kit::WindowStyle::Titled);
    // A counter rather than a flag, so that a handler called twice would be noticed.
    int ended = 0;
    chooser->beginSheetModalForWindow(parent, [&] { ++ended; });
    EXPECT_EQ(parent.attachedSheet(), &chooser->window());
    // Only the styles are listed; the last folder's first style is selected.
    ASSERT_EQ(chooser->groups().size(), 1u);
    EXPECT_EQ(chooser->groups()[0].name, "Org");
    ASSERT_NE(chooser->selectedItem(), nullptr);
    // Picks Tree by its path instead of relying on the selection the sheet opened with.
    ASSERT_TRUE(chooser->selectItemWithURL((delegate.user / "Templates/Org/Tree.dvtemplate").string()));
    chooser->chooseSelection();
    const std::string tree = (delegate.user / "Templates/Org/Tree.dvtemplate").string();
    // One choice gives one call for each model still alive, all with the same path.
    EXPECT_EQ(delegate.applied, (std::vector<std::pair<std::string, ZDModel*>>{{tree, a.get()}, {tree, b.get()}}));
    EXPECT_TRUE(delegate.opened.empty());  // a style makes no new document
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(parent.attachedSheet(), nullptr);
    // A style counts as a used template too, so the choice lands in the same recents as in the
    // plain browser.
    EXPECT_EQ(manager->recentResourcesForResourceType(ZUIResourceTypeTemplate), (std::vector<std::string>{tree}));
    EXPECT_EQ(defaults.stringForKey("StyleBrowser:LastFolder"), "Org");
}

// Checks that folds are written to the defaults under the key given last, and read back by the
// next chooser. The model list is empty because folding needs no canvas.
TEST_F(ResourceRecents, FoldedGroupsAreKeptUnderTheExpansionKey) {
    touch(delegate.user / "Templates/Org/Org Chart.dvtemplate");
    touch(delegate.user / "Templates/Flow/Process.dvtemplate");
    delegate.styleOnly = {"Org Chart", "Process"};
    auto chooser = ZUIResourceBrowserController::initAsTemplateStyleChooserForModels(*manager, defaults, {},
                                                                                     "StyleBrowser:LastFolder", "StyleBrowser");
    // No sheet is opened in this test, so the type is set by hand before the groups are looked at.
    chooser->setResourceType(ZUIResourceTypeTemplate);
    EXPECT_TRUE(chooser->isGroupExpanded("Org"));
    chooser->setGroupExpanded("Org", false);
    EXPECT_FALSE(chooser->isGroupExpanded("Org"));
    EXPECT_TRUE(chooser->isGroupExpanded("Flow"));
    // The stored list names the folded groups: Org makes one entry, and Flow, which is open, makes
    // none.
    ASSERT_EQ(defaults.arrayForKey("StyleBrowser").size(), 1u);
    // A later chooser with the same key starts with the group folded.
    auto later = ZUIResourceBrowserController::initAsTemplateStyleChooserForModels(*manager, defaults, {}, "", "StyleBrowser");
    EXPECT_FALSE(later->isGroupExpanded("Org"));
    later->setGroupExpanded("Org", true);
    // Unfolding takes the name out again, which leaves the list empty.
    EXPECT_TRUE(defaults.arrayForKey("StyleBrowser").empty());
    // A browser without a key keeps its folds to itself.
    ZUIResourceBrowserController browser(*manager, defaults);
    browser.setGroupExpanded("Flow", false);
    EXPECT_FALSE(browser.isGroupExpanded("Flow"));
    EXPECT_TRUE(defaults.arrayForKey("StyleBrowser").empty());
}

// Drives the grid alone, without a browser, with two sections laid over three cells.
TEST_F(ResourceRecents, ClickingASectionTitleFoldsItsCellsAway) {
    kit::Window window(draw::Rect(0, 0, 600, 400));
    // The window's content view takes ownership; the raw pointer is good for as long as the window
    // lives.
    auto* grid = window.contentView()->addSubview(std::make_unique<ZUIResourceGridView>(draw::Rect(0, 0, 600, 400)));
    std::vector<ZUIResourceGridView::Cell> cells(3);
    // Sections refer to cells by index: First shows cells 0 and 1, Second shows cell 2.
    grid->setContents({{"First", {0, 1}}, {"Second", {2}}}, cells);
    const draw::Rect before = grid->rectForItem(2);
    std::vector<std::size_t> toggled;
    // The grid reports the section that was clicked, and this handler does the folding. Without
    // the call to setSectionCollapsed the click would be logged but the cells would stay.
    grid->setSectionToggleHandler([&](std::size_t s) {
        toggled.push_back(s);
        grid->setSectionCollapsed(s, !grid->isSectionCollapsed(s));
    });
    // Clicks the first section's title. That title stands above its cells and stays put when they
    // fold, so the same point serves to open the section again.
    auto clickTitle = [&] {
        const draw::Point title = grid->convertPointToView({40, ZUIResourceGridView::Margin / 2 + 10}, nullptr);
        grid->mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, title, &window));
    };
    clickTitle();
    EXPECT_EQ(toggled, (std::vector<std::size_t>{0}));
    EXPECT_EQ(grid->rectForItem(0).size.width, 0);  // folded: no cell
    // Hit testing has to follow the new layout: the middle of cell 2 is asked for where the cell
    // is now, not where it was.
    EXPECT_EQ(grid->itemAtPoint({grid->rectForItem(2).midX(), grid->rectForItem(2).midY()}), 2);
    EXPECT_LT(grid->rectForItem(2).origin.y, before.origin.y);  // the next section moves up
    clickTitle();
    EXPECT_EQ(toggled, (std::vector<std::size_t>{0, 0}));
    // Opening the section brings back exactly the rectangle measured before the first click.
    EXPECT_EQ(grid->rectForItem(2), before);
}

}  // namespace
