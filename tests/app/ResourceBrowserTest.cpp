// The application controller as the resource browser's delegate, the
// resource manager's groups, the browser's choices, New, and the help pages.

#include <gtest/gtest.h>

#include <filesystem>

#include "AppTestSupport.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDLayoutFlags.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "app/DravelAppDelegate.h"
#include "app/ZDPageWindows.h"
#include "app/ZDResourceInstaller.h"
#include "foundation/Bundle.h"
#include "kit/PageWindow.h"
#include "kit/PopUpButton.h"
#include "kit/TextField.h"
#include "foundation/FileTypes.h"
#include "foundation/UserDefaults.h"
#include "kit/Window.h"
#include "kit/Workspace.h"

namespace fs = std::filesystem;
using apptest::writeFile;

namespace {

// Tests how templates and stencils are found, described, chosen and restored through the
// application delegate. BrowsingDelegate records the calls that would open a document, a stencil
// or a browser, so a choice can be followed to its end without opening anything. The fixture lays
// out a small shipped bundle and names separate user folders inside a temporary home. Tests put
// files into those folders, select them by path in the browser or the chooser, and then check the
// records, the defaults or the files on disk. The delegate, its resource manager and the browsers
// work on the same defaults and folders, so a choice made in one shows in the others.
class BrowsingDelegate : public DravelAppDelegate {
public:
    using DravelAppDelegate::DravelAppDelegate;
    using DravelAppDelegate::showHelpPage;
    std::vector<std::string> newDocuments, stencils;
    int browsers = 0;
    // Keeps the path in call order, so a test can check both that a document was started and from
    // which template.
    void newDocumentFromTemplate(const std::string& t) override { newDocuments.push_back(t); }

protected:
    void newResourceBrowser() override { ++browsers; }
    void showIndividualStencil(const std::string& url, draw::Point) override { stencils.push_back(url); }
    // Answers true whatever has the desktop's focus, so the results do not depend on how the tests
    // are run.
    bool isApplicationActive() const override { return true; }
};

// A one-canvas template written with the model's own code.
void writeTemplate(const fs::path& path, bool autosizes, bool automaticLayout, bool snaps, const char* notes) {
    ZDPortfolio portfolio;
    auto model = portfolio.addModelAtIndex(0, nullptr);
    model->setCanvasSizeIsMeasuredInPages(false, nullptr);
    model->setCanvasSize({576, 432}, nullptr);
    // With the two flags the canvas grows to the right and downwards; with 0 it keeps the size set
    // above.
    model->setAutosizingBehavior(autosizes ? ZDAutosizeRight | ZDAutosizeDown : 0, nullptr);
    // The layout is fetched, changed and set back as a whole, so its other fields keep their
    // values; the grid below is handled the same way.
    LayoutInfo layout = model->layoutInfo();
    layout.flags = automaticLayout ? ZDLayoutFlagAutomatic : 0;
    model->setLayoutInfo(layout, nullptr);
    GridInfo grid = model->gridInfo();
    grid.snapsToGrid = snaps;
    model->setGridInfo(grid, nullptr);
    model->layers().back()->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 100, 60}), nullptr);
    // The notes live on a background graphic, so an empty string leaves the canvas without one.
    // The pointer itself must not be null.
    if (*notes) {
        auto background = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 576, 432});
        background->setNotesString(notes, nullptr);
        model->setCanvasBackgroundGraphic(background, nullptr);
    }
    fs::create_directories(path.parent_path());
    // A failed ASSERT leaves just this helper, and the calling test carries on without the file.
    ASSERT_TRUE(writePortfolio(portfolio, path.string(), {}).ok());
}

class ResourceBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        bundleDir = home.root() / "Bundle";
        // These files hold plain words, which is enough for listing, copying and comparing. Tests
        // that need a readable canvas write one with writeTemplate.
        writeFile(bundleDir / "Templates/UX and UI/Blank.dvtemplate", "shipped blank");
        writeFile(bundleDir / "Templates/Diagrams/Flow.dvtemplate", "flow");
        writeFile(bundleDir / "InternalStencils/Basic.dvstencil", "basic");
        writeFile(bundleDir / "Help/index.html", "<h1>Help</h1>");
        writeFile(bundleDir / "Help/Welcome/index.html", "<h1>Welcome</h1>");
        writeFile(bundleDir / "Help/About Us.html", "<h1>About</h1>");
        bundle = fnd::Bundle::bundleWithPath(bundleDir.string());
        // Comes last because it needs the finished bundle. The two user folders are given as paths
        // and are not created here.
        delegate = std::make_unique<BrowsingDelegate>(defaults, bundle, templates().string(), stencils().string(), "");
    }
    fs::path templates() const { return home.data() / "ZD/Templates"; }
    fs::path stencils() const { return home.data() / "ZD/Stencils"; }

    // Members are destroyed in reverse order, so the delegate goes first and the home, with the
    // files in it, goes last.
    apptest::TempHome home;
    fs::path bundleDir;
    std::shared_ptr<fnd::Bundle> bundle;
    fnd::UserDefaults defaults{""};
    std::unique_ptr<BrowsingDelegate> delegate;
};

TEST_F(ResourceBrowserTest, TypesFoldersAndFixedAnswers) {
    using V = std::vector<std::string>;
    EXPECT_EQ(delegate->UTIsForResourceType(ZUIResourceTypeTemplate),
              (V{fnd::TypeTemplate, fnd::TypeTemplatePackage, fnd::TypeDiagramStyle, fnd::TypeDiagramStylePackage,
                 fnd::TypeVisioTemplate, "com.zorvworks.foreign-types.ms-visio.xml.template"}));
    // The native types are the first part of a longer list: two for stencils here, against the
    // four checked on the next line.
    EXPECT_EQ(delegate->nativeUTIsForResourceType(ZUIResourceTypeStencil), (V{fnd::TypeStencil, fnd::TypeStencilPackage}));
    EXPECT_EQ(delegate->UTIsForResourceType(ZUIResourceTypeStencil).size(), 4u);
    // A number that is no resource type gives an empty answer, here and for the folder below,
    // rather than an error.
    EXPECT_TRUE(delegate->UTIsForResourceType(3).empty());
    EXPECT_EQ(delegate->URLForResourceType(ZUIResourceTypeTemplate), templates().string());
    EXPECT_EQ(delegate->URLForResourceType(ZUIResourceTypeStencil), stencils().string());
    EXPECT_EQ(delegate->URLForResourceType(0), "");
    EXPECT_EQ(delegate->applicationStencilsName(), "InternalStencils");
    EXPECT_TRUE(delegate->allowMultiselection());
    EXPECT_FALSE(delegate->supportsClearStyle());

    EXPECT_TRUE(delegate->utiConformsToTemplateUTI(fnd::TypeTemplate));
    EXPECT_TRUE(delegate->utiConformsToTemplateUTI(fnd::TypeTemplatePackage));
    EXPECT_FALSE(delegate->utiConformsToTemplateUTI(fnd::TypeStencil));
    EXPECT_FALSE(delegate->utiConformsToTemplateUTI("org.example.unknown"));
    // Neither file exists, so the answer comes from the path alone: the stencil's ending is
    // accepted, while the template's and an empty path are not.
    EXPECT_TRUE(delegate->supportsUploadingResourceAtURL("/x/Mine.dvstencil"));
    EXPECT_FALSE(delegate->supportsUploadingResourceAtURL("/x/Mine.dvtemplate"));
    EXPECT_FALSE(delegate->supportsUploadingResourceAtURL(""));
    // Without a string table the name stands as it is.
    EXPECT_EQ(delegate->localizedNameForResource("Blank", ZUIResourceTypeTemplate), "Blank");
    EXPECT_EQ(delegate->localizedNameForResource("Blank", 7), "Blank");
}

TEST_F(ResourceBrowserTest, GroupsAreFoldersAndTheUsersCopyHidesTheShippedOne) {
    // The user's files are written before the manager is asked for its groups, so that they are
    // there when it reads the folders.
    writeFile(templates() / "Mine.dvtemplate", "mine");
    writeFile(templates() / "UX and UI/Blank.dvtemplate", "user blank");
    writeFile(templates() / "UX and UI/readme.txt", "not a template");
    writeFile(templates() / "Deep/Deeper/Hidden.dvtemplate", "below the groups");
    ZUIResourceManager& manager = delegate->resourceManager();
    const auto& groups = manager.groupsForResourceType(ZUIResourceTypeTemplate);
    // A file directly in the folder goes into the group Templates, and a subfolder makes a group
    // of its own. The text file is no template, and Deep has nothing at its own level, so neither
    // shows up. The user's groups come before the shipped Diagrams.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0], (ZUIResourceGroup{"Templates", {(templates() / "Mine.dvtemplate").string()}}));
    // The shipped file has the same folder and name, so the user's copy stands in its place and
    // the group has one entry, not two.
    EXPECT_EQ(groups[1], (ZUIResourceGroup{"UX and UI", {(templates() / "UX and UI/Blank.dvtemplate").string()}}));
    EXPECT_EQ(groups[2], (ZUIResourceGroup{"Diagrams", {(bundleDir / "Templates/Diagrams/Flow.dvtemplate").string()}}));
    const auto& stencilGroups = manager.groupsForResourceType(ZUIResourceTypeStencil);
    ASSERT_EQ(stencilGroups.size(), 1u);
    EXPECT_EQ(stencilGroups[0].urls, (std::vector<std::string>{(bundleDir / "InternalStencils/Basic.dvstencil").string()}));

    EXPECT_TRUE(manager.isResourceInKnownResourceLocation((templates() / "Mine.dvtemplate").string()));
    EXPECT_TRUE(manager.isResourceInKnownResourceLocation((bundleDir / "InternalStencils/Basic.dvstencil").string()));
    // What counts is where the path lies: the user's and the shipped folders are known, and the
    // rest of the home is not.
    EXPECT_FALSE(manager.isResourceInKnownResourceLocation((home.root() / "Elsewhere.dvtemplate").string()));
    // Only the user's templates answer a title.
    EXPECT_EQ(manager.templateWithTitle("Flow"), "");
    // The title is the file name without its ending, and the file is found inside a subfolder as
    // well.
    EXPECT_EQ(manager.templateWithTitle("Blank"), (templates() / "UX and UI/Blank.dvtemplate").string());
}

TEST_F(ResourceBrowserTest, InformationPaneDescribesTheFirstCanvas) {
    const fs::path fixed = templates() / "Fixed.dvtemplate", grows = templates() / "Grows.dvtemplate";
    // The two templates are opposites: this one has a fixed size, automatic layout, a snapping
    // grid and notes, and the other has none of these.
    writeTemplate(fixed, false, true, true, "First line\nsecond line");
    writeTemplate(grows, true, false, false, "");

    ZUIResourceBrowserItem item;
    delegate->inspectForResource(item, fixed.string());
    EXPECT_EQ(item.extraValues[ZUIResourceBrowserItemAutolayout].stringValue(), "On");
    EXPECT_EQ(item.extraValues[ZUIResourceBrowserItemSnapToGrid].stringValue(), "On");
    // 576 by 432 points in inches, without the unit's abbreviation.
    EXPECT_EQ(item.extraValues[ZUIResourceBrowserItemSize].stringValue(), "8 x 6");
    EXPECT_FALSE(item.extraValues[ZUIResourceBrowserItemUnits].stringValue().empty());
    // The line break in the notes has become a space, so the pane shows them on one line.
    EXPECT_EQ(item.extraValues[ZUIResourceBrowserItemNotes].stringValue(), "First line second line");

    ZUIResourceBrowserItem other;
    delegate->inspectForResource(other, grows.string());
    // A canvas that grows with its content has no size worth showing, so the word stands in place
    // of the numbers.
    EXPECT_EQ(other.extraValues[ZUIResourceBrowserItemSize].stringValue(), "Auto");
    EXPECT_EQ(other.extraValues[ZUIResourceBrowserItemAutolayout].stringValue(), "Off");
    // Without notes the value is missing altogether, which is not the same as an empty string.
    EXPECT_TRUE(other.extraValues[ZUIResourceBrowserItemNotes].isNull());

    // Not one of the described types, or no URL: the item is left alone.
    ZUIResourceBrowserItem untouched;
    delegate->inspectForResource(untouched, (home.root() / "picture.png").string());
    delegate->inspectForResource(untouched, "");
    // The container itself was never filled in, so nothing was added for either call.
    EXPECT_TRUE(untouched.extraValues.isNull());

    // Only templates with automatic layout serve as diagram styles; groups left empty go.
    const auto styles = delegate->filterTemplateStyleResources(
        {{"Mine", {fixed.string(), grows.string()}}, {"None", {grows.string()}}});
    EXPECT_EQ(styles, (std::vector<ZUIResourceGroup>{{"Mine", {fixed.string()}}}));
}

TEST_F(ResourceBrowserTest, ChooserMakesTheChoiceTheDefaultAndStartsADocument) {
    // Real templates are written over the fixture's layout because the information lines checked
    // below are read from the file.
    writeTemplate(templates() / "UX and UI/Blank.dvtemplate", false, false, false, "");
    writeTemplate(templates() / "Diagrams/Flow.dvtemplate", false, true, false, "");
    ZUIResourceBrowserController& chooser = delegate->templateChooser();
    EXPECT_EQ(chooser.mode(), ZUIResourceBrowserController::Mode::DefaultTemplateChooser);
    chooser.showWindow();
    EXPECT_TRUE(chooser.window().isVisible());
    ASSERT_FALSE(chooser.items().empty());
    EXPECT_EQ(chooser.selection(), (std::vector<std::size_t>{0}));  // no default yet: the first
    // Stops the test when the item is not listed; going on would choose whatever was selected
    // before.
    ASSERT_TRUE(chooser.selectItemWithURL((templates() / "Diagrams/Flow.dvtemplate").string()));
    EXPECT_FALSE(chooser.informationLines().empty());
    // One call does three things here: it closes the window, stores the default template and
    // starts a document from it.
    chooser.chooseSelection();
    EXPECT_FALSE(chooser.window().isVisible());
    EXPECT_EQ(delegate->defaultTemplateURL(), (templates() / "Diagrams/Flow.dvtemplate").string());
    EXPECT_EQ(delegate->newDocuments, (std::vector<std::string>{(templates() / "Diagrams/Flow.dvtemplate").string()}));
    // Shown again, the default template is selected; stencils cannot be chosen here.
    chooser.setResourceType(ZUIResourceTypeStencil);
    // The chooser is for templates alone, so the request for stencils just before leaves its type
    // unchanged.
    EXPECT_EQ(chooser.resourceType(), ZUIResourceTypeTemplate);
    chooser.showWindow();
    ASSERT_NE(chooser.selectedItem(), nullptr);
    EXPECT_EQ(chooser.selectedItem()->url, (templates() / "Diagrams/Flow.dvtemplate").string());
    chooser.close();
}

// Shown as a sheet (the preferences' Choose…), the chooser only sets the
// default template: no document starts, and the sheet ends.
TEST_F(ResourceBrowserTest, ChooserAsASheetSetsTheDefaultWithoutStartingADocument) {
    writeTemplate(templates() / "Diagrams/Flow.dvtemplate", false, true, false, "");
    kit::Window parent(draw::Rect(200, 200, 600, 400));
    parent.makeKeyAndOrderFront();
    // This chooser is separate from the delegate's own but works on the same defaults, which is
    // why the delegate sees the new default template further down.
    auto chooser = ZUIResourceBrowserController::initAsDefaultTemplateChooserUsingDelegate(delegate->resourceManager(),
                                                                                          defaults);
    bool ended = false;
    // The callback writes to a local variable, and it has to run before chooseSelection returns,
    // since the flag is checked without processing any events.
    chooser->beginSheetModalForWindow(parent, [&] { ended = true; });
    EXPECT_EQ(parent.attachedSheet(), &chooser->window());
    ASSERT_TRUE(chooser->selectItemWithURL((templates() / "Diagrams/Flow.dvtemplate").string()));
    chooser->chooseSelection();
    EXPECT_TRUE(ended);
    EXPECT_EQ(parent.attachedSheet(), nullptr);
    EXPECT_EQ(delegate->defaultTemplateURL(), (templates() / "Diagrams/Flow.dvtemplate").string());
    EXPECT_TRUE(delegate->newDocuments.empty());
}

TEST_F(ResourceBrowserTest, BrowserOpensTemplatesAsDocumentsAndStencilsAsFloatingStencils) {
    // Written before the browser is first asked for, so that the stencil is among its items.
    writeFile(stencils() / "Mine.dvstencil", "mine");
    ZUIResourceBrowserController& browser = delegate->resourceBrowser();
    browser.showWindow();
    browser.setResourceType(ZUIResourceTypeStencil);
    ASSERT_TRUE(browser.selectItemWithURL((stencils() / "Mine.dvstencil").string()));
    // The resource type decides where a choice goes: a stencil reaches showIndividualStencil and
    // starts no document.
    browser.chooseSelection();
    EXPECT_EQ(delegate->stencils, (std::vector<std::string>{(stencils() / "Mine.dvstencil").string()}));
    EXPECT_TRUE(delegate->newDocuments.empty());

    browser.showWindow();
    browser.setResourceType(ZUIResourceTypeTemplate);
    ASSERT_TRUE(browser.selectItemWithURL((bundleDir / "Templates/Diagrams/Flow.dvtemplate").string()));
    // Turns on the use of a default template and makes the current selection that template, both
    // before anything is chosen.
    browser.setUsesSelectionForNewDocuments(true);
    EXPECT_TRUE(defaults.boolForKey(UseDocumentTemplateKey));
    EXPECT_EQ(delegate->defaultTemplateURL(), (bundleDir / "Templates/Diagrams/Flow.dvtemplate").string());
    browser.chooseSelection();
    EXPECT_EQ(delegate->newDocuments, (std::vector<std::string>{(bundleDir / "Templates/Diagrams/Flow.dvtemplate").string()}));
}

// The shipped samples come back from the browser's Restore Samples,
// however current the installed version says they are.
TEST_F(ResourceBrowserTest, RestoreSamplesInstallsTheShippedResourcesAgain) {
    // Nothing has been installed yet in the new home, so this first call copies the samples into
    // the user's folders.
    delegate->installer().restoreAllSampleDocumentsValidatingInstalledVersion(true);  // as at launch
    const fs::path basic = stencils() / "Basic.dvstencil", flow = templates() / "Diagrams/Flow.dvtemplate";
    ASSERT_TRUE(fs::exists(basic));
    ASSERT_TRUE(fs::exists(flow));
    fs::remove(basic);
    fs::remove(flow);
    delegate->installer().restoreAllSampleDocumentsValidatingInstalledVersion(true);  // the next launch: current
    // The recorded version is current, so the deleted samples stay away. The menu below therefore
    // has to restore without asking about the version.
    ASSERT_FALSE(fs::exists(basic));

    ZUIResourceBrowserController& browser = delegate->resourceBrowser();
    browser.showWindow();
    browser.setResourceType(ZUIResourceTypeStencil);
    // The deleted stencil is not listed, which makes the successful selection after the restore
    // meaningful.
    EXPECT_FALSE(browser.selectItemWithURL(basic.string()));
    kit::PopUpButton* restore = browser.restoreSamplesButton();
    ASSERT_TRUE(restore);
    ASSERT_TRUE(restore->pullsDown());
    EXPECT_EQ(restore->title(), "Restore Samples");
    // Finds an entry by its title, so the test does not depend on the order in the menu. Both
    // returns are long, as one deduced return type requires; -1 means that no entry has the title.
    auto indexOf = [&](const std::string& title) {
        for (std::size_t i = 0; i < restore->numberOfItems(); ++i)
            if (restore->itemAtIndex(long(i))->title() == title) return long(i);
        return -1L;
    };
    restore->chooseItemAtIndex(indexOf("Restore Sample Stencils"));
    EXPECT_EQ(apptest::readFile(basic), "basic");
    EXPECT_FALSE(fs::exists(flow));  // only the kind asked for
    EXPECT_TRUE(browser.selectItemWithURL(basic.string()));  // and the browser shows it at once

    // Removed again to show the other direction: restoring the templates must not bring the
    // stencil back.
    fs::remove(basic);
    restore->chooseItemAtIndex(indexOf("Restore Sample Templates"));
    EXPECT_EQ(apptest::readFile(flow), "flow");
    EXPECT_FALSE(fs::exists(basic));
    fs::remove(flow);
    // Both files are missing at this point, so one command has to bring back both kinds.
    restore->chooseItemAtIndex(indexOf("Restore All Samples"));
    EXPECT_TRUE(fs::exists(basic));
    EXPECT_TRUE(fs::exists(flow));
    browser.close();
}

// The information pane shows a resource's subject and description and
// writes the user's edits into the file.
TEST_F(ResourceBrowserTest, SubjectAndDescriptionAreShownAndEditedInTheInformationPane) {
    const fs::path mine = stencils() / "Racks.dvstencil";
    {
        // The portfolio gets a subject and no description, so the pane has one filled and one
        // empty field to show.
        ZDPortfolio portfolio;
        portfolio.addModelWithUndoManager(nullptr);
        fnd::Dictionary data;
        data["kMDItemSubject"] = fnd::Value("Networks");
        portfolio.setUserData(fnd::Value(data), nullptr);
        fs::create_directories(mine.parent_path());
        ASSERT_TRUE(writePortfolio(portfolio, mine.string(), {}).ok());
    }
    writeFile(stencils() / "Visio.vssx", "not ours");
    // Reads the file anew on each call, so the checks see what was saved and not what the browser
    // holds in memory. The lambda returns a copy, which is needed because the portfolio ends with
    // the call.
    auto onDisk = [&] {
        ZDPortfolio read;
        EXPECT_TRUE(readPortfolio(read, mine.string()).ok());
        return read.userData();
    };

    ZUIResourceBrowserController& browser = delegate->resourceBrowser();
    browser.showWindow();
    browser.setResourceType(ZUIResourceTypeStencil);
    kit::TextField* subject = browser.subjectField();
    kit::TextField* description = browser.descriptionField();
    ASSERT_TRUE(subject && description);
    ASSERT_TRUE(browser.selectItemWithURL(mine.string()));
    EXPECT_TRUE(subject->isEnabled());
    EXPECT_EQ(subject->stringValue(), "Networks");
    EXPECT_EQ(description->stringValue(), "");

    description->setStringValue("Racks and patch panels");
    // Setting the text alone does not save it; sending the action stands for the user finishing
    // the edit.
    description->sendAction();
    // Saving the description must leave the other key as it was.
    EXPECT_EQ(onDisk()["kMDItemSubject"].stringValue(), "Networks");
    EXPECT_EQ(onDisk()["kMDItemDescription"].stringValue(), "Racks and patch panels");
    subject->setStringValue("");  // an emptied field removes its key
    subject->sendAction();
    EXPECT_FALSE(onDisk().contains("kMDItemSubject"));
    EXPECT_EQ(onDisk()["kMDItemDescription"].stringValue(), "Racks and patch panels");

    // A resource without any metadata yet gets its first.
    const fs::path plain = stencils() / "Plain.dvstencil";
    {
        ZDPortfolio portfolio;
        portfolio.addModelWithUndoManager(nullptr);
        ASSERT_TRUE(writePortfolio(portfolio, plain.string(), {}).ok());
    }
    // The file was added while the browser was already showing stencils. The manager rereads its
    // folders first, and then switching the type away and back makes the browser fetch its items
    // again.
    delegate->resourceManager().updateFolders();
    browser.setResourceType(ZUIResourceTypeTemplate);
    browser.setResourceType(ZUIResourceTypeStencil);
    ASSERT_TRUE(browser.selectItemWithURL(plain.string()));
    // Missing metadata does not lock the field; it is empty but can be edited.
    EXPECT_TRUE(subject->isEnabled());
    EXPECT_EQ(subject->stringValue(), "");
    subject->setStringValue("Plain shapes");
    subject->sendAction();
    {
        ZDPortfolio read;
        ASSERT_TRUE(readPortfolio(read, plain.string()).ok());
        EXPECT_EQ(read.userData()["kMDItemSubject"].stringValue(), "Plain shapes");
    }

    // A file of another program offers nothing to edit.
    if (browser.selectItemWithURL((stencils() / "Visio.vssx").string())) {
        // Checked when the browser lists the file at all; then the fields must be closed to
        // editing and empty.
        EXPECT_FALSE(subject->isEnabled());
        EXPECT_EQ(description->stringValue(), "");
    }
    browser.close();
}

TEST_F(ResourceBrowserTest, NewStartsFromTheDefaultTemplateOrShowsTheBrowser) {
    // With the default template switched off, New asks for the browser and starts no document.
    defaults.setBool(UseDocumentTemplateKey, false);
    delegate->newDravelDocument(nullptr);
    EXPECT_EQ(delegate->browsers, 1);
    EXPECT_TRUE(delegate->newDocuments.empty());

    defaults.setBool(UseDocumentTemplateKey, true);
    delegate->newDravelDocument(nullptr);  // no default: the fallback
    // No default has been chosen and the user's folder is empty, so the shipped Blank template is
    // used.
    EXPECT_EQ(delegate->newDocuments, (std::vector<std::string>{(bundleDir / "Templates/UX and UI/Blank.dvtemplate").string()}));
    // The count still stands at one from the first part, so the second New did not ask for the
    // browser.
    EXPECT_EQ(delegate->browsers, 1);
}

TEST_F(ResourceBrowserTest, HelpPagesShowInThePageWindowAndOnlyFromTheHelpFolder) {
    std::vector<std::vector<std::string>> opened;
    // Collects the requests to open an address outside the application. The hook refers to a local
    // list, so it has to be cleared before the test ends.
    kit::testing::setWorkspaceRecorder([&](const std::string& op, const std::vector<std::string>& args) {
        if (op == "openURL") opened.push_back(args);
    });
    // The window belongs to its name, so this reference shows whatever the delegate puts into the
    // Help window later.
    kit::PageWindow& help = ZDPageWindow("Help");
    delegate->showHelp(nullptr);
    EXPECT_EQ(help.currentPage(), (bundleDir / "Help/index.html").string());
    delegate->showHelpPage("About Us.html");
    EXPECT_EQ(help.currentPage(), (bundleDir / "Help/About Us.html").string());
    delegate->openWelcomeDocument(nullptr);
    EXPECT_EQ(ZDPageWindow("Welcome").currentPage(), (bundleDir / "Help/Welcome/index.html").string());
    // Not pages of the help: the help window says so and shows nothing of them.
    for (const char* page : {"../Templates/Diagrams/Flow.dvtemplate", "/etc/passwd", "missing.html", "Welcome/../index.html"}) {
        // Goes to a real page first, so that the empty page found afterwards comes from the
        // refusal and not from the round before.
        delegate->showHelpPage("index.html");
        // The last path of the list leads back to a page that exists, and it is refused all the
        // same; a page has to be named without any step upwards.
        delegate->showHelpPage(page);
        EXPECT_EQ(help.currentPage(), "") << page;
        EXPECT_NE(help.shownText().find("is not part of the ZorvDravel Help"), std::string::npos) << page;
    }
    kit::testing::setWorkspaceRecorder(nullptr);
    // Nothing needed the desktop's browser.
    EXPECT_TRUE(opened.empty());
}

// Uses the resources of the source tree instead of the fixture's small bundle, since the question
// is whether the real pages are there.
TEST(ShippedHelp, EveryHelpMenuPageIsShipped) {
    auto bundle = fnd::Bundle::bundleWithPath((fs::path(ZD_SOURCE_DIR) / "resources").string());
    fnd::UserDefaults defaults{""};
    // Looking up pages needs just the bundle, so the folder arguments are left empty.
    DravelAppDelegate controller(defaults, bundle, "", "", "");
    for (const char* page : {"index.html", "AboutPanel.html", "Welcome/index.html", "templates.html", "notes.html"})
        EXPECT_FALSE(controller.helpPagePath(page).empty()) << page;
}

}  // namespace
