// Printing documents: the warning when no layer prints, the canvases and
// pages printed, the submission to the print system and its failures.

#include <poppler.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "DocumentModel.subproj/PrintingView.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDExportSettings.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "app/DravelAppDelegate.h"
#include "app/ZDDravelDocument.h"
#include "app/ZDMainMenu.h"
#include "foundation/Bundle.h"
#include "foundation/UserDefaults.h"
#include "control.subproj/DravelWindowController.h"
#include "foundation/FileTypes.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/Menu.h"
#include "kit/PageLayout.h"
#include "kit/PrintOperation.h"
#include "kit/TestHooks.h"
#include "sidebar/ZDCanvasController.h"

namespace fs = std::filesystem;

namespace {

// Drives a document's print commands with the alert, the print panel and the submission answered
// by hooks, so that what would reach the printer can be examined as data. The fixture builds a
// nine-page document; a print goes from the panel hook to the submit hook, which parses the PDF
// and keeps a Submission for the test to check. LpCommandTest removes the submit hook and lets a
// script named lp, alone on the PATH, take the job instead. The hooks outlive a test object, so
// whoever sets one has to clear it again.
struct Submission {
    std::vector<std::string> arguments;
    // Stays at -1 when the bytes could not be read as a PDF, which keeps that case apart from a
    // document of no pages.
    int pages = -1;
    std::vector<draw::Size> sizes;
};

Submission readSubmission(const std::vector<std::string>& args, const fnd::Bytes& pdf) {
    Submission s;
    s.arguments = args;
    GBytes* bytes = g_bytes_new(pdf.data(), pdf.size());
    PopplerDocument* doc = poppler_document_new_from_bytes(bytes, nullptr, nullptr);
    // The document holds its own reference to the bytes, so this one can go before the null check
    // and the early return has nothing left to release.
    g_bytes_unref(bytes);
    if (!doc) return s;
    s.pages = poppler_document_get_n_pages(doc);
    for (int i = 0; i < s.pages; ++i) {
        // poppler hands out a new reference for the page, which the unref at the end of the pass
        // gives back.
        PopplerPage* p = poppler_document_get_page(doc, i);
        double w = 0, h = 0;
        poppler_page_get_size(p, &w, &h);
        s.sizes.push_back({w, h});
        g_object_unref(p);
    }
    g_object_unref(doc);
    return s;
}

class PrintingTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        DravelWindowController::registerStoryboardController();
        doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
        // Three canvases of one, two and six pages.
        const int pages[][2] = {{1, 1}, {2, 1}, {3, 2}};
        // A new document may already have a canvas, so one is added just when index i is missing.
        // The page counts are 1x1, 2x1 and 3x2, nine in all, and they differ so that a page total
        // tells which canvases were printed.
        for (std::size_t i = 0; i < 3; ++i) {
            if (doc->portfolio()->models().size() <= i) doc->portfolio()->addModelWithUndoManager(nullptr);
            auto& c = doc->portfolio()->models()[i];
            c->setCanvasSizeIsMeasuredInPages(true, nullptr);
            c->setPageSize({612, 792}, nullptr);
            c->setHorizontalPages(pages[i][0], pages[i][1], nullptr);
        }
        // Joins the alert's texts into one string that a test can compare whole. The check box is
        // set before the answer is returned, so the code that acts on the answer finds it in the
        // wanted state.
        kit::testing::setAlertResponder([this](const kit::Alert& alert) {
            alerts.push_back(alert.messageText() + " | " + alert.informativeText() + " | " +
                             alert.buttonTitles().front() + " | " + alert.suppressionButtonTitle());
            kit::testing::setAlertSuppressionState(alert, includeNonPrinting);
            return alertAnswer;
        });
        // The printer and the two copies chosen here come back after -d and -n in the arguments.
        // All pages are chosen, so the range 1 to 1 that follows does not cut the print short.
        kit::testing::setPrintPanelResponder([this](const kit::PrintOperation&) -> std::optional<kit::PrintPanelChoice> {
            ++panels;
            return kit::PrintPanelChoice{"Office Laser", 2, true, 1, 1, ""};
        });
        // The last argument is the path of the scratch file. It must exist while the print is
        // submitted, and it is remembered so that a test can check that it is gone afterwards.
        kit::testing::setPrintSubmitter([this](const std::vector<std::string>& args, const fnd::Bytes& pdf) {
            submissions.push_back(readSubmission(args, pdf));
            scratch = args.back();
            EXPECT_TRUE(fs::exists(scratch));
            return submitResult;
        });
    }
    // The hooks capture this, so they must be cleared before the fixture is destroyed; a later
    // print would otherwise call into a dead object.
    void TearDown() override {
        kit::testing::setAlertResponder(nullptr);
        kit::testing::setPrintPanelResponder(nullptr);
        kit::testing::setPrintSubmitter(nullptr);
    }
    ZDModel* canvas(std::size_t i) const { return doc->portfolio()->models()[i].get(); }
    void noLayerPrints(ZDModel* c) {
        for (const auto& layer : c->combinedLayers()) layer->setIsPrintable(false, nullptr);
    }
    // Gives null when the document made no window controller or the first one is of another kind,
    // so callers must check the result. The window is asked for before the controller is handed
    // out, and the answer is dropped.
    DravelWindowController* openWindow() {
        doc->makeWindowControllers();
        if (doc->windowControllers().empty()) return nullptr;
        auto* wc = DravelWindowController::fromWindowController(doc->windowControllers().front().get());
        if (wc) wc->window();
        return wc;
    }
    // Sends the action by name, as a menu item would. Events are run twice so that work queued
    // during the first pass is also done before the test looks at the results.
    void perform(const char* action) {
        EXPECT_TRUE(doc->tryToPerform(action, nullptr));
        kit::Application::shared().processEvents();
        kit::Application::shared().processEvents();
    }

    // Declared before the document, so the temporary home is there when the document is made and
    // is removed after it.
    apptest::TempHome home;
    std::shared_ptr<ZDDravelDocument> doc;
    std::vector<std::string> alerts;
    // The first button is the one that goes ahead with the print; tests set the second one to
    // cancel.
    long alertAnswer = kit::AlertFirstButtonReturn;
    bool includeNonPrinting = false;
    int panels = 0;
    std::vector<Submission> submissions;
    std::string scratch;
    // As constructed it stands for success; a test assigns an error to make the submission fail.
    fnd::Status submitResult;
};

TEST_F(PrintingTest, PrintingAllCanvasesSubmitsEveryPage) {
    perform("printDocument:");
    EXPECT_TRUE(alerts.empty());
    ASSERT_EQ(submissions.size(), 1u);
    const Submission& s = submissions[0];
    EXPECT_EQ(s.pages, 9);
    for (const auto& size : s.sizes) EXPECT_EQ(size, draw::Size(612, 792));
    // The queue shows the document's name; the paper goes as CUPS names it.
    ASSERT_EQ(s.arguments.size(), 10u);
    // The tenth argument is left out of the comparison because the scratch path cannot be known
    // beforehand.
    EXPECT_EQ(std::vector<std::string>(s.arguments.begin(), s.arguments.end() - 1),
              (std::vector<std::string>{"lp", "-d", "Office Laser", "-n", "2", "-t", doc->displayName(), "-o",
                                        "media=Letter"}));
    EXPECT_FALSE(fs::exists(scratch));  // the scratch file is gone afterwards
    EXPECT_TRUE(doc->lastPrintStatus().ok());
}

TEST_F(PrintingTest, SelectedCanvasesPrintOnlyTheirPagesAndTitleTheCommand) {
    DravelWindowController* wc = openWindow();
    ASSERT_NE(wc, nullptr);
    auto* outline = wc->canvasController()->canvasOutlineView();
    kit::MenuItem item("Print", kit::Selector("printCanvases:"));

    outline->selectItems({canvas(1)}, {});
    // Validating also sets the item's title, so the call has to come before the title is read.
    EXPECT_TRUE(doc->validateMenuItem(item));
    EXPECT_EQ(item.title(), "Print this Canvas\u2026");
    outline->selectItems({canvas(0), canvas(1), canvas(2)}, {});
    EXPECT_TRUE(doc->validateMenuItem(item));
    EXPECT_EQ(item.title(), "Print Canvases");

    outline->selectItems({canvas(1), canvas(2)}, {});
    perform("printCanvases:");
    ASSERT_EQ(submissions.size(), 1u);
    // Canvases 1 and 2 have two and six pages, which makes eight; the single page of canvas 0 is
    // left out.
    EXPECT_EQ(submissions[0].pages, 8);
    EXPECT_TRUE(doc->printingCanvases().empty());  // consumed by the print

    // Print (all) after a print of some prints every canvas again.
    perform("printDocument:");
    ASSERT_EQ(submissions.size(), 2u);
    // A selection left over from the first print would give eight pages here instead of nine.
    EXPECT_EQ(submissions[1].pages, 9);
}

TEST_F(PrintingTest, NoPrintingLayersWarnBeforePrintOrExport) {
    // Only the unselected canvas prints: printing the selection warns, exporting does not.
    noLayerPrints(canvas(1));
    noLayerPrints(canvas(2));
    doc->setPrintingCanvases({canvas(1), canvas(2)});
    int ran = 0;
    // True asks on behalf of an export, which looks at the whole document. Canvas 0 still prints,
    // so the callback runs at once, before any events are processed.
    doc->checkForNoPrintingLayers(true, [&] { ++ran; });
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(alerts.empty());

    alertAnswer = kit::AlertSecondButtonReturn;
    doc->checkForNoPrintingLayers(false, [&] { ++ran; });
    // Lets an alert that waits in the event queue be shown and answered before the counts are
    // checked.
    kit::Application::shared().processEvents();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], "All layers are set to not print. | The printed document will be empty. | Print | "
                         "Include non-printing layers.");
    EXPECT_EQ(ran, 1);  // Cancel does nothing

    doc->setPrintingCanvases({});
    // With the selection emptied and the last canvas switched off, no layer of the document
    // prints, so the export warns as well.
    noLayerPrints(canvas(0));
    doc->checkForNoPrintingLayers(true, [&] { ++ran; });
    kit::Application::shared().processEvents();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1], "All layers are set to not print. | The exported document will be empty. | Export | "
                         "Include non-printing layers.");
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(doc->portfolio()->exportSettings()->exportNonPrintingLayers());
}

TEST_F(PrintingTest, PrintingWithTheCheckBoxOnDrawsNonPrintingLayers) {
    for (std::size_t i = 0; i < 3; ++i) noLayerPrints(canvas(i));

    alertAnswer = kit::AlertSecondButtonReturn;  // Cancel: nothing printed
    perform("printDocument:");
    EXPECT_TRUE(submissions.empty());

    alertAnswer = kit::AlertFirstButtonReturn;
    // Going ahead with the box ticked stores the choice in the portfolio's export settings, and
    // the operation made below takes it from there.
    includeNonPrinting = true;
    perform("printDocument:");
    EXPECT_TRUE(doc->portfolio()->exportSettings()->exportNonPrintingLayers());
    ASSERT_FALSE(submissions.empty());
    fnd::Error error;
    // The operation is built but not run, so that its view and settings can be inspected. The
    // three copies from the dictionary apply to this operation alone.
    auto op = doc->printOperationWithSettings(fnd::Value(fnd::Dictionary{{"copies", fnd::Value(3)}}), &error);
    auto* view = dynamic_cast<PrintingView*>(&op->provider());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isPrinting());
    EXPECT_TRUE(view->ignorePrintableSetting());
    EXPECT_EQ(op->printInfo().copies(), 3);
    EXPECT_EQ(doc->printInfo().copies(), 1);  // the document's print info is left as it was
}

TEST_F(PrintingTest, AFailingPrintIsReported) {
    // The failure must show in two places, the document's last print status and an alert, and the
    // scratch file must be removed on this path too.
    submitResult = fnd::Error("PrintErrorDomain", 3, "The document could not be printed.", "lp: printer stopped");
    perform("printDocument:");
    ASSERT_FALSE(doc->lastPrintStatus().ok());
    ASSERT_FALSE(alerts.empty());
    EXPECT_NE(alerts.back().find("The document could not be printed."), std::string::npos);
    EXPECT_FALSE(fs::exists(scratch));
}

// The real submission: `lp` found on the PATH, run with the argument list,
// failing, or missing.
class LpCommandTest : public PrintingTest {
protected:
    void SetUp() override {
        PrintingTest::SetUp();
        // The base class has just installed the submit hook; clearing it makes the print launch lp
        // itself, while the panel hook stays in place.
        kit::testing::setPrintSubmitter(nullptr);
        bin = home.root() / "bin";
        fs::create_directories(bin);
        // The value is copied into savedPath before PATH is changed, because setenv may invalidate
        // the pointer that getenv returned.
        const char* old = std::getenv("PATH");
        savedPath = old ? old : "";
        ::setenv("PATH", bin.c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", savedPath.c_str(), 1);
        PrintingTest::TearDown();
    }
    // The stream is a temporary that closes at the end of its statement, so the script is complete
    // before it is made executable. With bin alone on the PATH, the body has to manage with the
    // shell's built-in commands.
    void writeLp(const std::string& body) {
        const fs::path lp = bin / "lp";
        std::ofstream(lp) << "#!/bin/sh\n" << body;
        ::chmod(lp.c_str(), 0755);
    }
    fs::path bin;
    std::string savedPath;
};

TEST_F(LpCommandTest, LpReceivesTheArgumentsAndTheFile) {
    const fs::path log = home.root() / "lp.log";
    // Logs one argument per line, then the first line of the file named by the last argument. With
    // ten arguments the eval line becomes last=${10}, which picks the tenth.
    writeLp("for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + log.string() + "'\n"
            "eval last=\\${$#}\n"
            "[ -s \"$last\" ] && IFS= read -r line < \"$last\" && echo \"$line\" >> '" + log.string() + "'\n");
    fnd::Error error;
    auto op = doc->printOperationWithSettings(fnd::Value(fnd::Dictionary{}), &error);
    ASSERT_TRUE(op->run().ok());
    const std::string text = apptest::readFile(log);
    // Cuts the log at the first slash, where the scratch path begins; this holds as long as the
    // document's name has no slash.
    EXPECT_EQ(text.substr(0, text.find("/")),
              "-d\nOffice Laser\n-n\n2\n-t\n" + doc->displayName() + "\n-o\nmedia=Letter\n");
    // The PDF header in the log shows that the file was there and filled while lp was running.
    EXPECT_NE(text.find("%PDF-"), std::string::npos);
}

TEST_F(LpCommandTest, FailingOrMissingLpIsAnError) {
    writeLp("echo 'lp: The printer or class does not exist.' >&2\nexit 1\n");
    fnd::Error error;
    fnd::Status failed = doc->printOperationWithSettings(fnd::Value(fnd::Dictionary{}), &error)->run();
    ASSERT_FALSE(failed.ok());
    // What lp wrote to its error output becomes the failure reason, without the line break at the
    // end.
    EXPECT_EQ(failed.error().failureReason, "lp: The printer or class does not exist.");

    fs::remove(bin / "lp");
    fnd::Status missing = doc->printOperationWithSettings(fnd::Value(fnd::Dictionary{}), &error)->run();
    ASSERT_FALSE(missing.ok());
    // A command that is not found must count as a real failure, not as a print the user cancelled.
    EXPECT_FALSE(missing.error().isUserCancelled());
    EXPECT_NE(missing.error().message().find("lp"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(PrintingTest, PageSetupChoiceIsTheDocumentsAndTheChosenRangePrints) {
    // File > Page Setup: A4 landscape at half size, answered by the hook.
    kit::testing::setPageLayoutResponder([](const kit::PrintInfo& shown) -> std::optional<kit::PageLayoutChoice> {
        // Starts from the settings shown and changes three of them. The paper size is given
        // upright and the orientation turns it, so the printed pages measure 841.89 by 595.28.
        kit::PageLayoutChoice c = kit::PageLayoutChoice::of(shown);
        c.paperSize = {595.28, 841.89};
        c.orientation = kit::PrintOrientation::Landscape;
        c.scale = 0.5;
        return c;
    });
    perform("runPageLayout:");
    // TearDown does not clear this hook, so the test does it as soon as the page setup is done.
    kit::testing::setPageLayoutResponder(nullptr);
    EXPECT_EQ(doc->printInfo().paperName(), "A4");
    EXPECT_EQ(doc->printInfo().orientation(), kit::PrintOrientation::Landscape);
    EXPECT_DOUBLE_EQ(doc->printInfo().scale(), 0.5);

    // The print panel picks pages 2 to 4 of the nine, two copies.
    kit::testing::setPrintPanelResponder([this](const kit::PrintOperation& op) -> std::optional<kit::PrintPanelChoice> {
        ++panels;
        EXPECT_EQ(op.printInfo().paperName(), "A4");  // the print uses the document's page set-up
        kit::PrintPanelChoice c;
        c.copies = 2;
        // The first and last page count just when this is false; 2 to 4 includes both ends and
        // gives three pages.
        c.allPages = false;
        c.firstPage = 2;
        c.lastPage = 4;
        return c;
    });
    perform("printDocument:");
    ASSERT_EQ(submissions.size(), 1u);
    EXPECT_EQ(submissions[0].pages, 3);
    for (const auto& size : submissions[0].sizes) {
        EXPECT_NEAR(size.width, 841.89, 0.5);
        EXPECT_NEAR(size.height, 595.28, 0.5);
    }
    // The range was this print's: the document's print info still prints every page.
    EXPECT_TRUE(doc->printInfo().printsAllPages());
}

TEST_F(PrintingTest, TheFileMenuOffersPageSetupBeforePrint) {
    apptest::TempHome menuHome;
    auto bundle = fnd::Bundle::bundleWithPath((menuHome.root() / "Bundle").string());
    fnd::UserDefaults defaults("");
    DravelAppDelegate delegate(defaults, bundle, (menuHome.root() / "t").string(), (menuHome.root() / "s").string(), "");
    auto bar = ZDMakeMainMenu(delegate);
    kit::Menu* file = nullptr;
    for (const auto& top : bar->items())
        if (top->submenu() && top->submenu()->title() == "File") file = top->submenu();
    ASSERT_NE(file, nullptr);
    std::vector<std::string> actions;
    // Takes one name per menu item in order, so a position in this list is also the item's
    // position in the menu, as used further down.
    for (const auto& item : file->items()) actions.push_back(item->action().name());
    const auto setup = std::find(actions.begin(), actions.end(), "runPageLayout:");
    ASSERT_NE(setup, actions.end());
    EXPECT_EQ(*(setup + 1), "printDocument:");
    const auto& item = file->items()[std::size_t(setup - actions.begin())];
    EXPECT_EQ(item->title(), "Page Setup\u2026");
    // The command is answered by the document, so the menu item works through the document rather
    // than the delegate.
    EXPECT_TRUE(doc->respondsTo(kit::Selector("runPageLayout:")));
}

}  // namespace
