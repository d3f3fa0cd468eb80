// The print panel's copies and page range (honoured in what is submitted),
// and the page set-up panel answered by the test hooks.

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "KitTestEnvironment.h"
#include "draw/Context.h"
#include "kit/PageLayout.h"
#include "kit/PrintInfo.h"
#include "kit/PrintOperation.h"
#include "kit/TestHooks.h"

using namespace kit;

namespace {

// Pages of different widths, so the submitted PDF tells which pages it holds.
class WidthPages : public PrintPagesProvider {
public:
    explicit WidthPages(int count) : count_(count) {}
    int numberOfPages(const PrintInfo&) override { return count_; }
    // Index 0 is 100 wide and index 4 is 104, so no two pages share a size.
    draw::Size pageSize(int index, const PrintInfo&) override { return {100.0 + index, 200}; }
    // Keeps the indices in drawing order, which lets a test compare both the selection and the
    // sequence.
    void drawPage(int index, draw::Context&, const PrintInfo&) override { drawn.push_back(index); }
    std::vector<int> drawn;

private:
    int count_;
};

class PrintPanels : public kittest::KitTest {
protected:
    // The hooks outlive a single test, and many of the lambdas capture test locals by reference.
    // Clearing them here keeps a later test from calling into a stack frame that is gone.
    void TearDown() override {
        kit::testing::setPrintPanelResponder(nullptr);
        kit::testing::setPrintSubmitter(nullptr);
        kit::testing::setPageLayoutResponder(nullptr);
        KitTest::TearDown();
    }
};

}  // namespace

TEST_F(PrintPanels, TheChosenRangeAndCopiesAreWhatIsSubmitted) {
    struct Case {
        PrintPanelChoice choice;
        // The panel counts pages from 1 and the provider from 0, so a choice of 2 to 4 is expected
        // here as 1, 2, 3.
        std::vector<int> pages;  // drawn, numbered from 0
    };
    // The output file is left unset, so these jobs go to the submitter and not to a file.
    auto pick = [](std::string printer, int copies, bool all, int first, int last) {
        PrintPanelChoice c;
        c.printer = std::move(printer);
        c.copies = copies;
        c.allPages = all;
        c.firstPage = first;
        c.lastPage = last;
        return c;
    };
    const std::vector<Case> cases = {
        {pick("", 1, true, 1, 1), {0, 1, 2, 3, 4}},
        {pick("office", 3, false, 2, 4), {1, 2, 3}},
        {pick("", 2, false, 5, 5), {4}},
        {pick("", 1, false, 4, 99), {3, 4}},  // a range past the end stops at the last page
        {pick("", 1, false, 0, 1), {0}},      // a first page below 1 counts as 1
    };
    for (const Case& c : cases) {
        // A new provider for each case, since the drawn list would otherwise carry over.
        auto provider = std::make_shared<WidthPages>(5);
        PrintOperation op(provider, PrintInfo());
        kit::testing::setPrintPanelResponder([&](const PrintOperation&) { return std::optional<PrintPanelChoice>(c.choice); });
        std::vector<std::string> args;
        // Takes the place of the print command: it keeps the arguments for the checks below, and
        // the empty status it returns counts as success.
        kit::testing::setPrintSubmitter([&](const std::vector<std::string>& a, const fnd::Bytes& pdf) -> fnd::Status {
            args = a;
            EXPECT_FALSE(pdf.empty());
            return {};
        });
        ASSERT_TRUE(op.run().ok());
        EXPECT_EQ(provider->drawn, c.pages);
        ASSERT_GE(args.size(), 3u);
        const auto n = std::find(args.begin(), args.end(), "-n");
        // Stops the test if the option is absent, because the next line reads the element after
        // it.
        ASSERT_NE(n, args.end());
        EXPECT_EQ(*(n + 1), std::to_string(c.choice.copies));
        // The answer must also be written back to the operation's own print info, not just used
        // for the job.
        EXPECT_EQ(op.printInfo().printsAllPages(), c.choice.allPages);
        if (!c.choice.printer.empty()) {
            EXPECT_NE(std::find(args.begin(), args.end(), c.choice.printer), args.end());
        }
    }
}

// Pages 4 to 6 are asked of a three-page document. Unlike a range that merely runs past the end,
// this one has no page left once it is cut to the document.
TEST_F(PrintPanels, ARangeWithNoPageIsAnErrorAndNothingIsSubmitted) {
    auto provider = std::make_shared<WidthPages>(3);
    PrintOperation op(provider, PrintInfo());
    kit::testing::setPrintPanelResponder(
        [](const PrintOperation&) { return std::optional<PrintPanelChoice>(PrintPanelChoice{"", 1, false, 4, 6, ""}); });
    int submitted = 0;
    kit::testing::setPrintSubmitter([&](const std::vector<std::string>&, const fnd::Bytes&) -> fnd::Status {
        ++submitted;
        return {};
    });
    fnd::Status st = op.run();
    ASSERT_FALSE(st.ok());
    // A caller can tell this failure from the user pressing Cancel.
    EXPECT_FALSE(st.error().isUserCancelled());
    EXPECT_EQ(submitted, 0);
    // The range is rejected before any page is drawn.
    EXPECT_TRUE(provider->drawn.empty());
}

TEST_F(PrintPanels, PrintInfoKeepsPaperScaleAndRange) {
    PrintInfo info;
    EXPECT_EQ(info.paperName(), "US Letter");
    EXPECT_TRUE(info.setPaperName("A4"));
    EXPECT_EQ(info.paperName(), "A4");
    info.setOrientation(PrintOrientation::Landscape);
    EXPECT_EQ(info.paperName(), "A4");  // either way round
    EXPECT_FALSE(info.setPaperName("Napkin"));
    // The name follows the size: a square of 300 points matches no known paper, so it reads as
    // empty.
    info.setPaperSize({300, 300});
    EXPECT_EQ(info.paperName(), "");

    EXPECT_DOUBLE_EQ(info.scale(), 1.0);
    info.setScale(0);
    // Zero is raised to a small positive minimum, so the scale does not become zero.
    EXPECT_DOUBLE_EQ(info.scale(), 0.01);
    info.setScale(2.5);
    EXPECT_DOUBLE_EQ(info.scale(), 2.5);

    EXPECT_TRUE(info.printsAllPages());
    info.setPageRange(5, 2);
    EXPECT_FALSE(info.printsAllPages());
    EXPECT_EQ(info.firstPage(), 5);
    // A last page below the first is raised to it: 5 to 2 becomes the single page 5.
    EXPECT_EQ(info.lastPage(), 5);
    info.setPrintsAllPages();
    EXPECT_TRUE(info.printsAllPages());
}

TEST_F(PrintPanels, PageSetupStoresTheAnsweredChoiceAndCancelLeavesTheInfo) {
    PrintInfo info;
    std::optional<PageLayoutChoice> seen;
    kit::testing::setPageLayoutResponder([&](const PrintInfo& shown) -> std::optional<PageLayoutChoice> {
        // Records what the panel was given before it answers, to show that it starts from the
        // caller's info.
        seen = PageLayoutChoice::of(shown);
        PageLayoutChoice c;
        // The index depends on the order of the paper table; the name check after the run would
        // catch a change in it.
        c.paperSize = PrintInfo::papers()[4].size;  // A4
        c.orientation = PrintOrientation::Landscape;
        c.topMargin = 36;
        c.leftMargin = 20;
        c.bottomMargin = -5;  // raised to zero
        c.rightMargin = 20;
        c.scale = 0.5;
        return c;
    });
    EXPECT_EQ(PageLayout::runModalWithPrintInfo(info), ModalResponseOK);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->paperSize, draw::Size(612, 792));
    EXPECT_EQ(info.paperName(), "A4");
    EXPECT_EQ(info.orientation(), PrintOrientation::Landscape);
    // In landscape the paper size is reported already turned, with the width as the longer side.
    EXPECT_GT(info.paperSize().width, info.paperSize().height);
    EXPECT_DOUBLE_EQ(info.topMargin(), 36);
    EXPECT_DOUBLE_EQ(info.bottomMargin(), 0);
    EXPECT_DOUBLE_EQ(info.scale(), 0.5);

    // An empty optional stands for Cancel, so the values accepted above must survive.
    kit::testing::setPageLayoutResponder([](const PrintInfo&) { return std::optional<PageLayoutChoice>(); });
    EXPECT_EQ(PageLayout::runModalWithPrintInfo(info), ModalResponseCancel);
    EXPECT_EQ(info.paperName(), "A4");

    // Nobody answers under tests: reported and cancelled.
    kit::testing::setPageLayoutResponder(nullptr);
    // The counter is compared with its earlier value, because it may already hold dialogs from
    // before.
    const int before = kit::testing::unansweredDialogCount();
    EXPECT_EQ(PageLayout::runModalWithPrintInfo(info), ModalResponseCancel);
    EXPECT_EQ(kit::testing::unansweredDialogCount(), before + 1);
    EXPECT_DOUBLE_EQ(info.scale(), 0.5);
}

TEST_F(PrintPanels, PrintToFileWritesThePDFWithoutAPrintingSystem) {
    // The process id keeps test processes running at the same time out of each other's folder.
    const std::string folder = std::filesystem::temp_directory_path() / ("zd-printfile-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string out = folder + "/Printed.pdf";
    auto provider = std::make_shared<WidthPages>(3);
    PrintOperation op(provider, PrintInfo());
    PrintPanelChoice choice;
    choice.allPages = false;
    choice.firstPage = 2;
    choice.lastPage = 3;
    // Naming an output file is what sends the job to disk; the submitter set below fails the test
    // if it is called.
    choice.outputFile = out;
    kit::testing::setPrintPanelResponder([&](const PrintOperation&) { return std::optional<PrintPanelChoice>(choice); });
    kit::testing::setPrintSubmitter([](const std::vector<std::string>&, const fnd::Bytes&) -> fnd::Status {
        ADD_FAILURE() << "nothing goes to a printer";
        return {};
    });
    // No lp on the path: printing to a file still works.
    const char* oldPath = std::getenv("PATH");
    // Copied into a string because the pointer from getenv may no longer be valid after setenv.
    const std::string savedPath = oldPath ? oldPath : "";
    ::setenv("PATH", folder.c_str(), 1);
    // The path is changed for this call alone and restored before the assertions, since a failing
    // ASSERT returns at once and would leave it changed.
    fnd::Status st = op.run();
    ::setenv("PATH", savedPath.c_str(), 1);
    ASSERT_TRUE(st.ok()) << st.error().message();
    EXPECT_EQ(provider->drawn, (std::vector<int>{1, 2}));
    std::ifstream in(out, std::ios::binary);
    std::string head(5, '\0');
    in.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
    // Only the file itself is left in the folder.
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(folder)) (void)e, ++entries;
    EXPECT_EQ(entries, 1);
    std::filesystem::remove_all(folder);
}

TEST_F(PrintPanels, PrintingToAPrinterWithoutLpSaysHowToInstallCUPS) {
    auto provider = std::make_shared<WidthPages>(1);
    PrintOperation op(provider, PrintInfo());
    // A default choice names no output file, so the job is meant for a printer. No submitter is
    // set either, so the run has to look for the real command.
    kit::testing::setPrintPanelResponder([](const PrintOperation&) { return std::optional<PrintPanelChoice>(PrintPanelChoice{}); });
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    ::setenv("PATH", "/nonexistent-zd-path", 1);
    fnd::Status st = op.run();
    ::setenv("PATH", savedPath.c_str(), 1);
    ASSERT_FALSE(st.ok());
    // The reason must offer both ways forward: installing the printing system, or printing to a
    // file.
    EXPECT_NE(st.error().failureReason.find("install CUPS"), std::string::npos) << st.error().failureReason;
    EXPECT_NE(st.error().failureReason.find("Print to File"), std::string::npos);
}
