/*
 * Checks how the application delegate launches, picks a template, opens untitled documents, builds
 * the Insert menu and finds shape files. Real files in a temporary home stand for the bundle and
 * the user's folders, and a subclass counts requests for windows instead of opening them. A test
 * sets preferences, the subclass's answers or files, calls the delegate and compares counters,
 * paths or logs. The launch tests send the callbacks in a fixed order: will finish, windows
 * restored, did finish; isFinishingLaunch() turns true in the first and is false after the last.
 */
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "app/DravelAppDelegate.h"
#include "app/ZDResourceInstaller.h"
#include "foundation/Bundle.h"
#include "foundation/Log.h"
#include "foundation/UserDefaults.h"
#include "app/ZDDravelDocument.h"
#include "foundation/FileTypes.h"
#include "kit/Application.h"
#include "kit/Document.h"
#include "kit/DocumentController.h"
#include "kit/Menu.h"
#include "kit/Window.h"

namespace fs = std::filesystem;
using apptest::readFile;
using apptest::writeFile;

namespace {

// The controller with the rest of the application replaced by recorded answers.
class RecordingDelegate : public DravelAppDelegate {
public:
    using DravelAppDelegate::DravelAppDelegate;

    // The starting values of these three describe an application in which nothing stands in the
    // way of an untitled document, so a test sets just the obstacle it is about.
    bool modal = false;
    unsigned presentation = 0;
    bool topmost = false;
    std::vector<std::string> newDocuments;
    int resourceBrowsers = 0;
    int messageOfTheDayChecks = 0;
    int pasteboardClears = 0, windowsClosed = 0;
    bool finishingDuringInstall = true;
    // Unset, the base class's own answer about the process.
    std::optional<bool> hostsUnitTests = false;

protected:
    // The default of false keeps the untitled rule working inside a test process, where a true
    // answer would stop it. The qualified call asks the base class; without the qualification the
    // override would call itself.
    bool processHostsUnitTests() const override {
        return hostsUnitTests ? *hostsUnitTests : DravelAppDelegate::processHostsUnitTests();
    }
    bool hasModalWindow() const override { return modal; }
    unsigned presentationOptions() const override { return presentation; }
    bool hasTopmostDocument() const override { return topmost; }
    void newDocumentFromTemplate(const std::string& t) override { newDocuments.push_back(t); }
    void newResourceBrowser() override { ++resourceBrowsers; }
    // Counts the requests, because launch can ask more than once: twice in a normal launch and
    // once when documents are being opened.
    bool checkMessageOfTheDay() override {
        ++messageOfTheDayChecks;
        return false;
    }
    void clearGraphicsPasteboards() override { ++pasteboardClears; }
    void closeDocumentWindows() override { ++windowsClosed; }
};

// The delegate is declared last, so it is destroyed before the defaults and the bundle it was
// built on, and the temporary home goes after all of them.
class AppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override {
        bundleDir = home.root() / "Bundle";
        // The files are written before the bundle and the delegate are made, so both find them
        // from the start. They hold one template and one stencil with different contents, which
        // lets a test recognise each copy.
        writeFile(bundleDir / "Templates/UX and UI/Blank.dvtemplate", "blank");
        writeFile(bundleDir / "InternalStencils/Basic.dvstencil", "basic");
        bundle = fnd::Bundle::bundleWithPath(bundleDir.string());
        fnd::Dictionary d;
        // Registered values apply as long as a test sets none of its own, so a later setBool()
        // overrides them.
        d[OpenUntitledKey] = fnd::Value(true);
        d[UseDocumentTemplateKey] = fnd::Value(true);
        defaults.registerDefaults(d);
        delegate = std::make_unique<RecordingDelegate>(defaults, bundle, templates().string(), stencils().string(),
                                                       (home.root() / "old").string());
    }
    // The fixture creates neither of these two folders. If they exist, an installation has made
    // them.
    fs::path templates() const { return home.data() / "ZD/Templates"; }
    fs::path stencils() const { return home.data() / "ZD/Stencils"; }
    std::string bundleBlank() const { return (bundleDir / "Templates/UX and UI/Blank.dvtemplate").string(); }

    apptest::TempHome home;
    fs::path bundleDir;
    std::shared_ptr<fnd::Bundle> bundle;
    fnd::UserDefaults defaults{""};
    std::unique_ptr<RecordingDelegate> delegate;
};

// The name must match to the letter: inches in lower case and Centimeters with a trailing space
// are both refused. Each case gets its own defaults, as a registration would otherwise be seen by
// the cases after it.
TEST(UnitsDefault, OnlyInchesAndCentimetersAreRegistered) {
    const struct {
        const char* system;
        bool registers;
    } cases[] = {{"Inches", true}, {"Centimeters", true}, {"inches", false},
                 {"Points", false}, {"", false},          {"Centimeters ", false}};
    for (const auto& c : cases) {
        fnd::UserDefaults defaults("");
        DravelAppDelegate::registerUnitsDefault(defaults, c.system);
        if (c.registers) {
            EXPECT_EQ(defaults.registeredDefault(UnitsKey), fnd::Value(c.system)) << c.system;
        } else {
            EXPECT_TRUE(defaults.registeredDefault(UnitsKey).isNull()) << c.system;
        }
    }
}

TEST_F(AppDelegateTest, LaunchInstallsResourcesAndOpensAnUntitledDocumentFromTheFallback) {
    auto& app = kit::Application::shared();
    delegate->applicationWillFinishLaunching(app);
    EXPECT_TRUE(delegate->isFinishingLaunch());
    EXPECT_FALSE(fs::exists(stencils()));  // nothing installed in the first half
    delegate->applicationDidFinishRestoringWindows(app);
    delegate->applicationDidFinishLaunching(app);
    EXPECT_FALSE(delegate->isFinishingLaunch());

    EXPECT_EQ(readFile(stencils() / "Basic.dvstencil"), "basic");
    EXPECT_EQ(readFile(templates() / "UX and UI/Blank.dvtemplate"), "blank");
    // The assertion also rules out two documents, which would mean that the restore and the end of
    // the launch had each opened one.
    ASSERT_EQ(delegate->newDocuments.size(), 1u);
    // The restore asks for the message of the day besides the base's own launch step.
    EXPECT_EQ(delegate->messageOfTheDayChecks, 2);
    // The launch has already opened a document, so the application must not ask for a second one.
    EXPECT_FALSE(delegate->applicationShouldOpenUntitledFile(app));
}

TEST_F(AppDelegateTest, LaunchToOpenDocumentsOpensNoUntitledDocumentAndSkipsTheMessageOfTheDay) {
    auto& app = kit::Application::shared();
    // Set before the first callback, so that the whole launch knows documents are on their way.
    delegate->setLaunchOpensDocuments(true);
    delegate->applicationWillFinishLaunching(app);
    delegate->applicationDidFinishRestoringWindows(app);
    delegate->applicationDidFinishLaunching(app);
    EXPECT_TRUE(delegate->newDocuments.empty());
    EXPECT_EQ(delegate->resourceBrowsers, 0);
    // Only the base's launch step asks; the restore does not.
    EXPECT_EQ(delegate->messageOfTheDayChecks, 1);
}

TEST_F(AppDelegateTest, UntitledDocumentRule) {
    // The first row opens a document and the others vary one input each. The options 1 | 2 make 3
    // and still open one, so it is the full-screen option that blocks, not any value other than
    // zero. With the template preference off, the resource browser appears instead of a document.
    struct Case {
        const char* name;
        bool openUntitled, modal, topmost, useTemplate;
        unsigned presentation;
        int documents, browsers;
    } cases[] = {
        {"opens from the template", true, false, false, true, 0, 1, 0},
        {"OpenUntitledKey off", false, false, false, true, 0, 0, 0},
        {"modal window", true, true, false, true, 0, 0, 0},
        {"full screen", true, false, false, true, PresentationOptionFullScreen, 0, 0},
        {"other presentation options", true, false, false, true, 1 | 2, 1, 0},
        {"a document is open", true, false, true, true, 0, 0, 0},
        {"template preference off", true, false, false, false, 0, 0, 1},
    };
    for (const auto& c : cases) {
        // All inputs are set and both counters cleared in each round, so no row depends on the one
        // before it.
        defaults.setBool(OpenUntitledKey, c.openUntitled);
        defaults.setBool(UseDocumentTemplateKey, c.useTemplate);
        delegate->modal = c.modal;
        delegate->topmost = c.topmost;
        delegate->presentation = c.presentation;
        delegate->newDocuments.clear();
        delegate->resourceBrowsers = 0;
        delegate->openUntitledDocumentIfNoDocumentOpen();
        EXPECT_EQ(static_cast<int>(delegate->newDocuments.size()), c.documents) << c.name;
        EXPECT_EQ(delegate->resourceBrowsers, c.browsers) << c.name;
    }
}

TEST_F(AppDelegateTest, UnderUnitTestsTheRuleOpensNothing) {
    // The base class answers the process's own state; ./test runs under ZD_RUNNING_TESTS.
    ::setenv("ZD_RUNNING_TESTS", "1", 1);
    // Without a value the recorder passes the question to the base class, which sees the variable
    // set above.
    delegate->hostsUnitTests.reset();
    // Everything else asks for a window: from the template, or the browser.
    for (bool useTemplate : {true, false}) {
        defaults.setBool(UseDocumentTemplateKey, useTemplate);
        delegate->openUntitledDocumentIfNoDocumentOpen();
    }
    EXPECT_TRUE(delegate->newDocuments.empty());
    EXPECT_EQ(delegate->resourceBrowsers, 0);
    // Without any template either, nothing is reached that should not be.
    fs::remove(bundleBlank());
    defaults.setBool(UseDocumentTemplateKey, true);
    // With the template gone, this call would record a backtrace if the rule got as far as looking
    // for one. An unchanged count shows that it stops before that.
    const auto before = fnd::backtraceRecordCount();
    delegate->openUntitledDocumentIfNoDocumentOpen();
    EXPECT_EQ(fnd::backtraceRecordCount(), before);
}

TEST_F(AppDelegateTest, NoTemplateAtAllRecordsABacktraceAndOpensNothing) {
    // No default is set and nothing has been installed, so the bundle's Blank is the last template
    // left. Removing it makes every step of the fallback fail.
    fs::remove(bundleBlank());
    const auto before = fnd::backtraceRecordCount();
    // The capture has to exist before the call whose message it is to hold.
    fnd::LogCapture log;
    delegate->openUntitledDocumentIfNoDocumentOpen();
    EXPECT_TRUE(delegate->newDocuments.empty());
    EXPECT_EQ(fnd::backtraceRecordCount(), before + 1);
    EXPECT_TRUE(log.contains("NOTREACHED"));
}

TEST_F(AppDelegateTest, ReopenAppliesTheRuleOnlyWithoutVisibleWindows) {
    auto& app = kit::Application::shared();
    // The answer is true both times; what the window flag decides is whether the untitled rule
    // runs.
    EXPECT_TRUE(delegate->applicationShouldHandleReopen(app, true));
    EXPECT_TRUE(delegate->newDocuments.empty());
    EXPECT_TRUE(delegate->applicationShouldHandleReopen(app, false));
    EXPECT_EQ(delegate->newDocuments.size(), 1u);
}

TEST_F(AppDelegateTest, OneSharedControllerAndTheExceptionMask) {
    EXPECT_EQ(DravelAppDelegate::sharedController(), delegate.get());
    // The first controller stays the shared one; building a second does not take its place.
    DravelAppDelegate second(defaults, bundle, templates().string(), stencils().string(), "");
    EXPECT_EQ(DravelAppDelegate::sharedController(), delegate.get());
    // The base mask is read from a plain ZUIController rather than written out, so the test states
    // just what this class adds to it.
    EXPECT_EQ(delegate->exceptionHandlingMask(), ZUIController().exceptionHandlingMask() | 256);
}

TEST_F(AppDelegateTest, OneInspectorRegistryForEveryWindow) {
    kit::Window a({0, 0, 100, 100}), b({10, 10, 100, 100});
    // Checked first, because the comparisons below would also hold if every answer were null.
    EXPECT_NE(delegate->inspectorRegistryForWindow(&a), nullptr);
    EXPECT_EQ(delegate->inspectorRegistryForWindow(&a), delegate->inspectorRegistryForWindow(&b));
    EXPECT_EQ(delegate->inspectorRegistryForWindow(nullptr), delegate->inspectorRegistryForWindow(&a));
}

// Becoming active asks every open document, once, to look at its file; a
// document of the program answers no by default.
TEST_F(AppDelegateTest, BecomingActiveAsksEveryOpenDocumentToCheckItsFile) {
    struct Counting : kit::Document {
        int checks = 0;
        bool checkForExternalFileUpdates() override {
            ++checks;
            return true;
        }
    };
    auto& app = kit::Application::shared();
    // The application is shared and the delegate dies with the fixture, so the earlier delegate is
    // kept and put back at the end.
    kit::ApplicationDelegate* before = app.delegate();
    app.setDelegate(delegate.get());
    // Activating an application that is already active does nothing, so it has to be made inactive
    // first for the first call to count.
    app.deactivate();
    auto& documents = kit::DocumentController::shared();
    auto a = std::make_shared<Counting>(), b = std::make_shared<Counting>();
    documents.addDocument(a);
    documents.addDocument(b);
    app.activate();
    EXPECT_EQ(a->checks, 1);
    EXPECT_EQ(b->checks, 1);
    app.activate();  // already active: nothing more
    EXPECT_EQ(a->checks, 1);
    app.deactivate();
    app.activate();
    EXPECT_EQ(b->checks, 2);
    // The document controller is shared as well; documents left in it would be asked again in
    // later tests.
    documents.removeDocument(a.get());
    documents.removeDocument(b.get());
    app.setDelegate(before);
    EXPECT_FALSE(ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel)->checkForExternalFileUpdates());
}

TEST_F(AppDelegateTest, QuitClearsGraphicsPasteboardsAndClosesWindows) {
    delegate->applicationWillTerminate(kit::Application::shared());
    EXPECT_EQ(delegate->pasteboardClears, 1);
    EXPECT_EQ(delegate->windowsClosed, 1);
}

TEST_F(AppDelegateTest, TemplateFallbackChain) {
    // No default, no user Blank: the bundle's Blank, which does not become the default.
    EXPECT_EQ(delegate->defaultTemplateWithFallbackIfMissing(true), bundleBlank());
    // Falling back to the bundle's Blank has stored nothing, so without the fallback there is
    // still no template to answer.
    EXPECT_EQ(delegate->defaultTemplateURL(), "");
    EXPECT_EQ(delegate->defaultTemplateWithFallbackIfMissing(false), "");

    // A default whose file exists is answered either way.
    const fs::path chosen = home.root() / "Chosen.dvtemplate";
    writeFile(chosen, "chosen");
    delegate->setDefaultTemplateURL(chosen.string());
    EXPECT_EQ(delegate->defaultTemplateWithFallbackIfMissing(true), chosen.string());

    // Deleted: without fallback the stored URL still; with it the fallback.
    fs::remove(chosen);
    EXPECT_EQ(delegate->defaultTemplate(), chosen.string());
    EXPECT_EQ(delegate->defaultTemplateWithFallbackIfMissing(true), bundleBlank());

    // The user's installed Blank wins over the bundle's and becomes the default.
    delegate->installer().restoreAllSampleDocuments();
    const std::string userBlank = (templates() / "UX and UI/Blank.dvtemplate").string();
    EXPECT_EQ(delegate->defaultTemplateWithFallbackIfMissing(true), userBlank);
    // The lookup just above stored this path. The order of the two checks matters, since reading
    // the default first would not find it there.
    EXPECT_EQ(delegate->defaultTemplateURL(), userBlank);
}

// While the old flag exists it wins over the new number, and reading it removes it. True becomes
// 1; with the flag gone, the stored 3 is answered. When the flag is set again as false, the answer
// is 0 although 3 was stored.
TEST_F(AppDelegateTest, StencilDisplayPreferenceConvertsTheOldFlagOnce) {
    defaults.setBool("PreferFloatingStencils", true);
    EXPECT_EQ(delegate->stencilDisplayPreference(), 1);
    EXPECT_TRUE(defaults.objectForKey("PreferFloatingStencils").isNull());
    defaults.setInteger(StencilBrowserDisplayPreference, 3);
    EXPECT_EQ(delegate->stencilDisplayPreference(), 3);
    defaults.setBool("PreferFloatingStencils", false);
    EXPECT_EQ(delegate->stencilDisplayPreference(), 0);
}

TEST_F(AppDelegateTest, WillDisplayStencilsNeedsBothKeys) {
    EXPECT_FALSE(delegate->willDisplayStencils());
    defaults.setBool("IsPaletteVisible", true);
    EXPECT_FALSE(delegate->willDisplayStencils());
    defaults.setBool("DravelRememberPalettes", true);
    EXPECT_TRUE(delegate->willDisplayStencils());
}

// Reduces a menu to its titles with a dash for each separator, so that a whole menu can be
// compared at once.
std::vector<std::string> menuShape(const kit::Menu& menu) {
    std::vector<std::string> out;
    for (const auto& item : menu.items()) out.push_back(item->isSeparatorItem() ? "-" : item->title());
    return out;
}

// From 20 to 150 is a step of 130 and gets a separator, while 10 to 110 is exactly 100 and gets
// none. The count starts from 0, so a first tag of 101 has a separator before it. A tag of 0 adds
// no item and does not reset the count: 150 is compared with 101, not with 0, and follows
// directly.
TEST(InsertMenu, SeparatorsBetweenGroupsMoreThan100Apart) {
    const struct {
        std::vector<ZDTextTagItem> tags;
        std::vector<std::string> shape;
    } cases[] = {
        {{{"a", 10}, {"b", 20}, {"c", 150}, {"d", 160}}, {"a", "b", "-", "c", "d"}},
        {{{"a", 10}, {"b", 110}}, {"a", "b"}},
        {{{"first", 101}, {"zero", 0}, {"next", 150}}, {"-", "first", "next"}},
    };
    for (const auto& c : cases) {
        kit::Menu menu("Insert");
        DravelAppDelegate::setupInsertMenu(menu, c.tags);
        EXPECT_EQ(menuShape(menu), c.shape);
    }
    kit::Menu menu("Insert");
    DravelAppDelegate::setupInsertMenu(menu, {{"Page Number", 10}});
    const auto& item = *menu.items().front();
    EXPECT_EQ(item.action(), kit::Selector("insertTextTag:"));
    EXPECT_EQ(item.keyEquivalent(), "");
    // The pointer form of any_cast gives null for another type instead of throwing, so the
    // assertion can report it. The type must match exactly: the item carries a TextTagDefinition,
    // not the ZDTextTagItem passed in.
    const auto* tag = std::any_cast<TextTagDefinition>(&item.representedObject());
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->name, "Page Number");
}

// Loud is left out because the extension is compared with its case, and Deep because subfolders
// are not searched. Mine is written before Bad but loaded after it, so a folder's files are taken
// by name. The tilde leads to the temporary home, and the folder that does not exist is passed
// over.
TEST_F(AppDelegateTest, ShapeFilesFromTheBundleThenTheSearchPathsInOrder) {
    writeFile(bundleDir / "Basic.dravelshapes", "");
    writeFile(bundleDir / "Loud.DRAVELSHAPES", "");
    writeFile(home.root() / "home/Shapes/Mine.dravelshapes", "");
    writeFile(home.root() / "home/Shapes/Sub/Deep.dravelshapes", "");
    writeFile(home.root() / "home/Shapes/Bad.dravelshapes", "");
    fnd::Array paths;
    paths.push_back(fnd::Value("~/Shapes"));
    paths.push_back(fnd::Value("/no/such/folder"));
    defaults.setObject("ShapeSearchPaths", fnd::Value(paths));

    std::vector<std::string> loaded;
    // Refuses one file to show that a failure is logged and the files after it are still loaded.
    // The loader is static and refers to the local list, so it is removed once the shapes are
    // loaded.
    DravelAppDelegate::setShapeFileLoader([&](const std::string& p) {
        loaded.push_back(fs::path(p).filename().string());
        return fs::path(p).filename() != "Bad.dravelshapes";
    });
    fnd::LogCapture log;
    delegate->loadAllShapes();
    DravelAppDelegate::setShapeFileLoader(nullptr);

    EXPECT_EQ(loaded, (std::vector<std::string>{"Basic.dravelshapes", "Bad.dravelshapes", "Mine.dravelshapes"}));
    EXPECT_TRUE(log.contains("Invalid shape file - " + (home.root() / "home/Shapes/Bad.dravelshapes").string()));
}

}  // namespace
