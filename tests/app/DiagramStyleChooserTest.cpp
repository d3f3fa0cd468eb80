// The application behind the document window's diagram style chooser (only
// templates with automatic layout are listed; the chosen one becomes the
// current canvas's style in one undo step and leads the Recents), and the
// help button of the application's alerts.

#include <filesystem>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDLayoutFlags.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "app/DravelAppDelegate.h"
#include "app/ZDPageWindows.h"
#include "kit/PageWindow.h"
#include "app/ZDDravelDocument.h"
#include "app/ZDMainMenu.h"
#include "control.subproj/DravelWindowController.h"
#include "foundation/Bundle.h"
#include "foundation/FileTypes.h"
#include "foundation/RunLoop.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/Menu.h"
#include "kit/TestHooks.h"
#include "kit/Window.h"
#include "kit/Workspace.h"

namespace fs = std::filesystem;
using apptest::writeFile;

namespace {

// Notes each requested page and then lets the real delegate show it, so a test can check both the
// request and the help window that results.
class HelpRecordingDelegate : public DravelAppDelegate {
public:
    using DravelAppDelegate::DravelAppDelegate;
    std::vector<std::string> pages;

protected:
    void showHelpPage(const std::string& page) override {
        pages.push_back(page);
        DravelAppDelegate::showHelpPage(page);
    }
};

// Writes a one-canvas template with a single rectangle. The ASSERT inside returns from this helper
// only: after a failed write the calling test carries on, with the failure recorded.
void writeStyle(const fs::path& path, bool automaticLayout) {
    ZDPortfolio portfolio;
    auto model = portfolio.addModelAtIndex(0, nullptr);
    // The layout is changed in a copy and set back, which keeps the model's other layout values.
    // The flags are replaced as a whole, so passing false leaves none of them set.
    LayoutInfo layout = model->layoutInfo();
    layout.flags = automaticLayout ? ZDLayoutFlagAutomatic : 0;
    model->setLayoutInfo(layout, nullptr);
    model->layers().back()->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 100, 60}), nullptr);
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(writePortfolio(portfolio, path.string(), {}).ok());
}

// Gives each test its own home folder, help pages and application delegate. Members are destroyed
// in reverse order, so the document goes before the delegate, and the delegate before the defaults
// and bundle it was built with; keep that order when adding members.
class DiagramStyleChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        DravelWindowController::registerStoryboardController();
        bundleDir = home.root() / "Bundle";
        // These two are the only help pages in the bundle, so an anchor that matches neither has
        // to end at the index.
        writeFile(bundleDir / "Help/index.html", "<h1>Help</h1>");
        writeFile(bundleDir / "Help/templates.html", "<h1>Templates</h1>");
        bundle = fnd::Bundle::bundleWithPath(bundleDir.string());
        delegate = std::make_unique<HelpRecordingDelegate>(defaults, bundle, templates().string(),
                                                           (home.data() / "ZD/Stencils").string(), "");
        // The window controllers find their templates through this source. It captures the
        // fixture, so TearDown must clear it before the fixture is destroyed.
        DravelWindowController::setResourceManagerSource([this] { return &delegate->resourceManager(); });
    }
    void TearDown() override {
        // These hooks are global and may hold references to this fixture or to a test's local
        // variables. Clearing them here also covers a test that an ASSERT ended early.
        DravelWindowController::setResourceManagerSource(nullptr);
        kit::Alert::setHelpAnchorHandler(nullptr);
        kit::testing::setAlertResponder(nullptr);
        kit::testing::setWorkspaceRecorder(nullptr);
        // The help test opens no document, hence the check. Closing comes before the run loop is
        // emptied, so that work queued by the close is dropped too and does not run during a later
        // test.
        if (doc) doc->close();
        fnd::RunLoop::main().removeAllPending();
    }
    fs::path templates() const { return home.data() / "ZD/Templates"; }

    apptest::TempHome home;
    fs::path bundleDir;
    std::shared_ptr<fnd::Bundle> bundle;
    fnd::UserDefaults defaults{""};
    std::unique_ptr<HelpRecordingDelegate> delegate;
    std::shared_ptr<ZDDravelDocument> doc;
};

TEST_F(DiagramStyleChooserTest, PickedStyleBecomesTheCurrentCanvasStyleInOneUndoStepAndLeadsTheRecents) {
    // The subfolder matters: the chooser names its groups after folders, so this file is expected
    // under the group Org.
    const fs::path org = templates() / "Org/Org Chart.dvtemplate";
    writeStyle(org, true);
    writeStyle(templates() / "Plain.dvtemplate", false);  // no automatic layout: no style

    doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
    // A second canvas lets the test tell the current canvas from the first one; the style must
    // reach only the one on display.
    doc->portfolio()->addModelWithUndoManager(nullptr);
    doc->makeWindowControllers();
    doc->showWindows();
    kit::Application::shared().processEvents();
    DravelWindowController* wc = doc->frontDravelWindowController();
    ASSERT_NE(wc, nullptr);
    ZDModel* second = doc->portfolio()->models()[1].get();
    wc->displayModel(second);
    // Starts from an empty undo stack, so that whatever can be undone later comes from choosing
    // the style.
    doc->undoManager()->removeAllActions();

    wc->pickDiagramStyle(nullptr);
    ZUIResourceBrowserController* chooser = wc->diagramStyleBrowser();
    ASSERT_NE(chooser, nullptr);
    // One group means two things: Plain was left out for its lack of automatic layout, and there
    // is no Recents group while nothing has been chosen yet.
    ASSERT_EQ(chooser->groups().size(), 1u);
    EXPECT_EQ(chooser->groups()[0].name, "Org");
    EXPECT_EQ(chooser->groups()[0].urls, (std::vector<std::string>{org.string()}));
    // The chooser opens with an item already selected, so the choice below needs no click first.
    ASSERT_NE(chooser->selectedItem(), nullptr);
    chooser->chooseSelection();
    // Choosing also ends the chooser. The local pointer must not be used after this until it is
    // fetched again for the second round.
    EXPECT_EQ(wc->diagramStyleBrowser(), nullptr);
    EXPECT_EQ(second->outlineStyleURL(), org.string());
    EXPECT_TRUE(doc->portfolio()->models()[0]->outlineStyleURL().empty());
    fnd::RunLoop::main().runOnce();

    ASSERT_TRUE(doc->undoManager()->canUndo());
    doc->undoManager()->undo();
    EXPECT_TRUE(second->outlineStyleURL().empty());
    // A single undo emptied the stack, which shows that the choice was recorded as one step.
    EXPECT_FALSE(doc->undoManager()->canUndo());

    // The Format menu's items reach the window and show the canvas's automatic styling.
    auto bar = ZDMakeMainMenu(*delegate);
    // The item is looked up by its action, so a reworded title does not break the test. The
    // pointer is borrowed from the menu bar, which has to stay alive while it is used.
    kit::MenuItem* autoStyling = nullptr;
    bool pickItem = false;
    for (const auto& top : bar->items())
        if (top->submenu() && top->submenu()->title() == "Format")
            for (const auto& item : top->submenu()->items()) {
                if (item->action() == kit::Selector("toggleAutostyling:")) autoStyling = item.get();
                if (item->action() == kit::Selector("pickDiagramStyle:")) pickItem = true;
            }
    EXPECT_TRUE(pickItem);
    ASSERT_NE(autoStyling, nullptr);
    wc->perform(autoStyling->action(), autoStyling);
    EXPECT_TRUE(second->layoutInfo().autoStyle);
    // The item's state is read only after validation, so that it reflects the canvas by then.
    EXPECT_TRUE(wc->validateMenuItem(*autoStyling));
    EXPECT_EQ(autoStyling->state(), kit::ControlState::On);

    // The next chooser lists the style first, among the Recents, and opens on the folder last chosen from.
    wc->pickDiagramStyle(nullptr);
    chooser = wc->diagramStyleBrowser();
    ASSERT_NE(chooser, nullptr);
    // The undo above took the style off the canvas but not out of the Recents. The same file is
    // now listed twice, once under Recents and once under Org.
    ASSERT_EQ(chooser->groups().size(), 2u);
    EXPECT_EQ(chooser->groups()[0].name, ZUIResourceManager::RecentsGroupName);
    EXPECT_EQ(chooser->groups()[0].urls, (std::vector<std::string>{org.string()}));
    ASSERT_NE(chooser->selectedItem(), nullptr);
    // Recents is the first group, yet the selection lies in Org, because the folder of the last
    // choice decides where the chooser opens.
    EXPECT_EQ(chooser->selectedItem()->group, "Org");
    EXPECT_EQ(defaults.stringForKey("StyleBrowser:LastFolder"), "Org");
    chooser->close();
}

TEST_F(DiagramStyleChooserTest, AlertHelpButtonOpensThePageItsAnchorNames) {
    std::vector<std::string> opened;
    // Records what would have been handed to the desktop. The list is expected to stay empty,
    // since help pages open inside the program.
    kit::testing::setWorkspaceRecorder([&](const std::string& op, const std::vector<std::string>& args) {
        if (op == "openURL" && !args.empty()) opened.push_back(args[0]);
    });
    HelpRecordingDelegate* app = delegate.get();
    kit::Alert::setHelpAnchorHandler([app](const std::string& anchor) { app->showHelpAnchor(anchor); });
    // Plays the user while the alert runs: it presses Help first and then the first button, which
    // lets runModal return.
    kit::testing::setAlertResponder([](const kit::Alert& a) {
        kit::testing::pressAlertHelpButton(a);
        return long(kit::AlertFirstButtonReturn);
    });
    struct Case {
        const char* anchor;
        const char* page;
    };
    // An anchor works with or without its extension. An empty or unknown one gives the index, and
    // so does one with folders in it: "../Help/templates" would lead back to an existing page, but
    // an anchor is taken as a page name and not as a path.
    for (const Case& c : {Case{"templates", "templates.html"}, Case{"templates.html", "templates.html"},
                          Case{"", "index.html"}, Case{"missing", "index.html"}, Case{"../Help/templates", "index.html"}}) {
        SCOPED_TRACE(c.anchor);
        delegate->pages.clear();
        opened.clear();
        kit::Alert alert;
        alert.setMessageText("The template could not be read.");
        alert.setShowsHelp(true);
        alert.setHelpAnchor(c.anchor);
        alert.setDelegate(delegate.get());  // answers no: the anchor's page opens
        EXPECT_EQ(alert.runModal(), kit::AlertFirstButtonReturn);
        // The list was cleared at the start of the round, so this also checks that one press asks
        // for one page and no more.
        EXPECT_EQ(delegate->pages, (std::vector<std::string>{c.page}));
        // The page shows in the program's help window; the desktop is not asked.
        EXPECT_EQ(ZDPageWindow("Help").currentPage(), (bundleDir / "Help" / c.page).string());
        EXPECT_TRUE(opened.empty());
    }
}

}  // namespace
