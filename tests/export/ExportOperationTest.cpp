// Export operations: where results go, what a failure or a cancellation
// keeps, and moving a finished export into place.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "DravelShapes/ZDExportSettings.h"
#include "export/ExportHelper.h"
#include "export/ExportOperation.h"

namespace fs = std::filesystem;

namespace {

fnd::Bytes bytesOf(const std::string& s) { return fnd::Bytes(s.begin(), s.end()); }

// A file that is missing or cannot be opened reads as an empty string, so comparing with non-empty
// text also proves that the file exists.
std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stream is a temporary, so it is flushed and closed at the end of the statement, before an
// operation looks at the file. The parent folder must already exist, because a failed write is not
// reported here.
void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// Gives a test its own empty folder. Comparing the complete result of entries() with an expected
// list catches missing results and stray temporaries in one check.
class ExportOperationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side apart. Tests within one process
        // share the path, so SetUp clears it before creating it.
        folder = fs::temp_directory_path() / ("zd-operation-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    // Nothing but the named entries in the folder (no temporary left behind).
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        // A directory iterator gives no fixed order; sorting lets tests compare against a literal
        // list, which must itself be written in sorted order.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Builds the callback that makes the files of one item: the item's index picks its list of
    // names, and a file's contents are its own name, so a test can tell which file ended up where.
    // The lists are captured by value because the callback runs after this function has returned.
    // There must be a list for each index the operation asks for.
    static MultiFileExportOperation::IndividualExport files(std::vector<std::vector<std::string>> perItem) {
        return [perItem](const ExportImageSpecifier&, std::size_t index, const ExportOperation&) -> ExportItemResult {
            // An empty optional means the item produced nothing. That is a different outcome from
            // an fnd::Error, which ends up in exportError().
            if (perItem[index].empty()) return std::optional<std::vector<ExportFileWrapper>>();
            std::vector<ExportFileWrapper> out;
            for (const std::string& name : perItem[index]) out.push_back(ExportFileWrapper::regularFile(bytesOf(name), name));
            return std::optional(out);
        };
    }
    // Default specifiers are enough, because the callbacks in these tests look at the index and
    // ignore the specifier.
    static std::vector<ExportImageSpecifier> items(std::size_t n) { return std::vector<ExportImageSpecifier>(n); }
    fs::path folder;
};

// No file name is passed: a single file is written under the name in the operation's url.
ExportBlockResult fileWith(const std::string& text) { return std::optional(ExportFileWrapper::regularFile(bytesOf(text))); }

}  // namespace

// setUrl is not called on either operation. Both callbacks would deliver files, so the empty
// folder comes from the missing destination and not from missing content.
TEST_F(ExportOperationTest, NoDestinationWritesAndRecordsNothing) {
    SingleFileExportOperation single([](const ExportOperation&) { return fileWith("x"); });
    single.main();
    MultiFileExportOperation multi(items(2), files({{"a.png"}, {"b.png"}}));
    multi.main();
    // The casts give both pointers one type, which the braced list needs to deduce its element
    // type.
    for (ExportOperation* op : {static_cast<ExportOperation*>(&single), static_cast<ExportOperation*>(&multi)}) {
        EXPECT_TRUE(op->exportURLs().empty());
        EXPECT_FALSE(op->exportError());
    }
    EXPECT_TRUE(entries().empty());
}

TEST_F(ExportOperationTest, ASingleFileReplacesTheDestination) {
    put(folder / "a.vdx", "old");
    SingleFileExportOperation op([](const ExportOperation&) { return fileWith("new"); });
    op.setUrl((folder / "a.vdx").string());
    op.main();
    EXPECT_EQ(contents(folder / "a.vdx"), "new");
    EXPECT_EQ(op.exportURLs(), std::vector<std::string>{(folder / "a.vdx").string()});
    // The replaced file is the sole entry, so whatever was used on the way to writing it has been
    // removed.
    EXPECT_EQ(entries(), std::vector<std::string>{"a.vdx"});
}

TEST_F(ExportOperationTest, AFailureOrNothingKeepsTheOldDestination) {
    put(folder / "a.vdx", "old");
    // The callback succeeds but delivers no file. The old contents stay and no error is recorded.
    SingleFileExportOperation nothing([](const ExportOperation&) -> ExportBlockResult { return std::optional<ExportFileWrapper>(); });
    nothing.setUrl((folder / "a.vdx").string());
    nothing.main();
    EXPECT_EQ(contents(folder / "a.vdx"), "old");
    EXPECT_FALSE(nothing.exportError());

    SingleFileExportOperation failing([](const ExportOperation&) -> ExportBlockResult { return fnd::Error("T", 7, "broken"); });
    failing.setUrl((folder / "a.vdx").string());
    failing.main();
    EXPECT_EQ(contents(folder / "a.vdx"), "old");
    // Asserted, not just expected, because the next line dereferences the optional error.
    ASSERT_TRUE(failing.exportError());
    EXPECT_EQ(failing.exportError()->code, 7);

    // A destination that cannot be written (its folder is a file).
    put(folder / "file", "x");
    // The callback itself succeeds here, so the error can come only from writing: "file" is a
    // regular file and no path can exist beneath it.
    SingleFileExportOperation unwritable([](const ExportOperation&) { return fileWith("new"); });
    unwritable.setUrl((folder / "file" / "a.vdx").string());
    unwritable.main();
    EXPECT_TRUE(unwritable.exportError());
    EXPECT_TRUE(unwritable.exportURLs().empty());
    EXPECT_EQ(entries(), (std::vector<std::string>{"a.vdx", "file"}));
}

TEST_F(ExportOperationTest, ACancelledOperationLeavesTheOldFile) {
    put(folder / "a.png", "old");
    std::shared_ptr<SingleFileExportOperation> op;
    // The lambda is built while op is still null and reads it when main() runs, after the
    // assignment, so it must capture by reference. Capturing a copy would keep the null pointer.
    op = std::make_shared<SingleFileExportOperation>([&op](const ExportOperation&) {
        op->cancel();  // cancelled while the file is being made
        // The callback still returns a complete file after the cancel, so the operation has to
        // check for cancellation after the callback and before it replaces the destination.
        return fileWith("new");
    });
    op->setUrl((folder / "a.png").string());
    op->main();
    EXPECT_EQ(contents(folder / "a.png"), "old");
    EXPECT_TRUE(op->exportURLs().empty());
    EXPECT_FALSE(op->exportError());

    // Cancelled between the items of a folder: no folder.
    std::shared_ptr<MultiFileExportOperation> multi;
    multi = std::make_shared<MultiFileExportOperation>(
        items(3), [&multi](const ExportImageSpecifier&, std::size_t i, const ExportOperation&) -> ExportItemResult {
            // Item 0 has already been made when item 1 cancels, so this also shows that finished
            // items are not delivered on their own.
            if (i == 1) multi->cancel();
            return std::optional(std::vector{ExportFileWrapper::regularFile(bytesOf("p"), std::to_string(i) + ".png")});
        });
    multi->setUrl((folder / "set.png").string());
    multi->setType(ExportTypePNG);
    multi->main();
    EXPECT_EQ(entries(), std::vector<std::string>{"a.png"});
}

TEST_F(ExportOperationTest, OneItemTakesThePlaceOfTheDestination) {
    put(folder / "Plan.png", "old");
    // One item with one file is written at the destination itself. Its own name is dropped and
    // survives only as the contents, which is what the check below reads.
    MultiFileExportOperation op(items(1), files({{"whatever.png"}}));
    op.setUrl((folder / "Plan.png").string());
    op.setType(ExportTypePNG);
    op.main();
    EXPECT_EQ(contents(folder / "Plan.png"), "whatever.png");
    EXPECT_EQ(op.exportURLs(), std::vector<std::string>{(folder / "Plan.png").string()});
    EXPECT_EQ(entries(), std::vector<std::string>{"Plan.png"});
}

TEST_F(ExportOperationTest, SeveralFilesGoIntoAFolderWithoutTheExtension) {
    // A single item is enough to get a folder when it delivers two files: the number of files
    // counts, not the number of items.
    MultiFileExportOperation op(items(1), files({{"map.png", "map.html"}}));
    op.setUrl((folder / "map.html").string());
    op.setType(ExportTypeHTML);
    op.main();
    // The operation changes its own url to the folder, from "map.html" to "map", so callers must
    // read url() after the run to find the result.
    EXPECT_EQ(*op.url(), (folder / "map").string());
    EXPECT_EQ(contents(folder / "map" / "map.png"), "map.png");
    EXPECT_EQ(contents(folder / "map" / "map.html"), "map.html");
    EXPECT_EQ(op.exportURLs().size(), 2u);
    EXPECT_EQ(entries(), std::vector<std::string>{"map"});
}

TEST_F(ExportOperationTest, EqualNamesInAFolderAreAllWritten) {
    MultiFileExportOperation op(items(2), files({{"Canvas.png"}, {"Canvas.png"}}));
    op.setUrl((folder / "out.png").string());
    op.setType(ExportTypePNG);
    op.main();
    EXPECT_TRUE(fs::exists(folder / "out" / "Canvas.png"));
    // The second file of the same name gets a number before its extension, so neither overwrites
    // the other.
    EXPECT_TRUE(fs::exists(folder / "out" / "Canvas 2.png"));
    EXPECT_EQ(op.exportURLs().size(), 2u);
}

TEST_F(ExportOperationTest, LongNamesInAFolderAreCut) {
    // With ".png" the names are 252 and 253 characters long. The first is kept whole, while the
    // second is cut to 246 + 4 = 250, so a shortened name ends up shorter than the longest name
    // that is left alone.
    const std::string keep(248, 'k'), cut(249, 'c');
    MultiFileExportOperation op(items(2), files({{keep + ".png"}, {cut + ".png"}}));
    op.setUrl((folder / "out.png").string());
    op.setType(ExportTypePNG);
    op.main();
    EXPECT_TRUE(fs::exists(folder / "out" / (keep + ".png")));
    EXPECT_TRUE(fs::exists(folder / "out" / (std::string(246, 'c') + ".png")));
}

TEST_F(ExportOperationTest, AFolderOfNothingIsNotLeftBehind) {
    // With 0 items the callback has nothing to run for; with 2 items it runs and delivers nothing
    // for either. Both must end without a folder and without an error.
    for (std::size_t n : {0u, 2u}) {
        MultiFileExportOperation op(items(n), files({{}, {}}));
        op.setUrl((folder / "out.png").string());
        op.setType(ExportTypePNG);
        op.main();
        EXPECT_TRUE(op.exportURLs().empty());
        EXPECT_FALSE(op.exportError());
        EXPECT_TRUE(entries().empty()) << n;
    }
}

TEST_F(ExportOperationTest, AnItemThatFailsKeepsTheOldFolder) {
    fs::create_directories(folder / "out");
    put(folder / "out" / "old.png", "old");
    MultiFileExportOperation op(items(2), [](const ExportImageSpecifier&, std::size_t i, const ExportOperation&) -> ExportItemResult {
        // Item 0 has succeeded by now. Its a.png must not reach the existing "out" folder, since a
        // set is delivered whole or not at all.
        if (i == 1) return fnd::Error("T", 3, "no picture");
        return std::optional(std::vector{ExportFileWrapper::regularFile(bytesOf("p"), "a.png")});
    });
    op.setUrl((folder / "out.png").string());
    op.setType(ExportTypePNG);
    op.main();
    ASSERT_TRUE(op.exportError());
    EXPECT_EQ(op.exportError()->code, 3);
    EXPECT_EQ(contents(folder / "out" / "old.png"), "old");
    EXPECT_FALSE(fs::exists(folder / "out" / "a.png"));
}

TEST_F(ExportOperationTest, TheEmptyOperationSaysSoOnlyWhenQueued) {
    EmptyOperation op;
    op.setUrl((folder / "x.png").string());
    testing::internal::CaptureStdout();
    // The work method called directly prints nothing; the message comes with main(). Reading the
    // captured output ends the capture, so it is started again before main().
    op.exportMainOperation();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    op.main();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "CHOSEN EXPORT CONFIGURATION NOT YET IMPLEMENTED.  Expect no output.\n");
    EXPECT_TRUE(op.exportURLs().empty());
    EXPECT_FALSE(op.exportError());
}

TEST_F(ExportOperationTest, MovingReplacesFilesAndFoldersAndKeepsTheOldOnFailure) {
    // A file over a file.
    put(folder / "export.png", "new");
    put(folder / "dest.png", "old");
    ASSERT_TRUE(ExportHelper::moveExport((folder / "export.png").string(), (folder / "dest.png").string()).ok());
    EXPECT_EQ(contents(folder / "dest.png"), "new");
    EXPECT_FALSE(fs::exists(folder / "export.png"));
    // A folder over a folder.
    fs::create_directories(folder / "set");
    put(folder / "set" / "a.png", "a");
    fs::create_directories(folder / "dest");
    put(folder / "dest" / "stale.png", "stale");
    // The destination folder is replaced, not merged: stale.png, which exists only in the old
    // folder, must be gone.
    ASSERT_TRUE(ExportHelper::moveExport((folder / "set").string(), (folder / "dest").string()).ok());
    EXPECT_TRUE(fs::exists(folder / "dest" / "a.png"));
    EXPECT_FALSE(fs::exists(folder / "dest" / "stale.png"));
    // A destination that cannot be reached keeps the export where it was.
    put(folder / "again.png", "again");
    put(folder / "notafolder", "x");
    testing::internal::CaptureStdout();
    // "notafolder" is a regular file, so the destination's parent can't be a directory. The
    // failure is both returned and printed, which is why the output is captured.
    EXPECT_FALSE(ExportHelper::moveExport((folder / "again.png").string(), (folder / "notafolder" / "d.png").string()).ok());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Error moving document to "), std::string::npos);
    EXPECT_EQ(contents(folder / "again.png"), "again");
    EXPECT_EQ(entries(), (std::vector<std::string>{"again.png", "dest", "dest.png", "notafolder"}));
}

TEST_F(ExportOperationTest, MovingAcrossFileSystemsCopies) {
    const fs::path shm = "/dev/shm";
    // The skip returns from the test at this point, before anything has been created outside the
    // fixture's folder.
    if (!fs::is_directory(shm)) GTEST_SKIP() << "no /dev/shm";
    auto other = exportfiles::makePrivateTemporaryFolder("zd-move-");
    ASSERT_TRUE(other.ok());
    // The export on another file system than its destination.
    const fs::path from = shm / ("zd-export-" + std::to_string(::getpid()));
    fs::create_directories(from);
    put(from / "page.pdf", "pdf");
    put(folder / "page.pdf", "old");
    // A rename cannot cross file systems, so the move has to copy the file and then remove the
    // source. The checks below cover both halves and the replacement of the old destination.
    ASSERT_TRUE(ExportHelper::moveExport((from / "page.pdf").string(), (folder / "page.pdf").string()).ok());
    EXPECT_EQ(contents(folder / "page.pdf"), "pdf");
    EXPECT_FALSE(fs::exists(from / "page.pdf"));
    EXPECT_EQ(entries(), std::vector<std::string>{"page.pdf"});
    // This folder lies outside the fixture's own, so TearDown does not remove it.
    fs::remove_all(from);
    fs::remove_all(*other);
}
