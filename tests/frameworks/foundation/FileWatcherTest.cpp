/*
 * Runs a file watcher against real files in a temporary directory and checks which changes it
 * reports, then checks that a coordinated write is announced to the right presenters. The
 * watcher's handler appends to the fixture's reports while the main run loop runs, so a test
 * changes the disk, calls waitFor until enough reports are in, and calls settle where a further
 * report would be wrong. The move tests run twice, once for each way of reading the kernel's
 * queue.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include "foundation/FileWatcher.h"
#include "foundation/RunLoop.h"

namespace fs = std::filesystem;
using Change = fnd::FileWatcher::Change;

namespace {

// The tests look at newPath only for Change::Moved; for a move out of the watched folders, path
// holds the last known place.
struct Report {
    Change change;
    std::string path, newPath;
};

class FileWatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A parameterised test's name contains a slash, which puts root one level deeper;
        // create_directories makes the level above as well.
        root = fs::temp_directory_path() / ("zd-watch-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "a");
        fs::create_directories(root / "b");
        // No test watches this folder, so a file moved here leaves the watcher's sight.
        fs::create_directories(root / "outside");
        file = (root / "a" / "One.dvstencil").string();
        std::ofstream(file) << "one";
    }
    void TearDown() override { fs::remove_all(root); }
    // Runs the main loop until count reports came (at most 5 s of real time).
    bool waitFor(std::size_t count) {
        const auto start = std::chrono::steady_clock::now();
        // More reports than asked for also satisfy this, so a test that needs an exact number
        // settles and then checks the size.
        while (reports.size() < count) {
            fnd::RunLoop::main().runOnce(fnd::DefaultRunLoopMode, std::nullopt, 0.05);
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(5)) return false;
        }
        return true;
    }
    // Gives late reports a moment (bounded) to arrive.
    void settle() {
        // The loop runs for the full 200 ms even if reports come early, as it has to show that
        // nothing more follows.
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(200))
            fnd::RunLoop::main().runOnce(fnd::DefaultRunLoopMode, std::nullopt, 0.02);
    }
    fnd::FileWatcher::Handler handler() {
        // The closure holds the fixture's address, so a watcher must not outlive the fixture; the
        // tests keep theirs as locals of the test body.
        return [this](Change c, const std::string& p, const std::string& to) { reports.push_back({c, p, to}); };
    }
    fs::path root;
    std::string file;
    std::vector<Report> reports;
};

// The moves' cases, with the kernel's queue read whole and read one event at
// a time (as a busy machine may hand it over: a move's two halves apart).
class FileWatcherMoves : public FileWatcherTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        FileWatcherTest::SetUp();
        fnd::FileWatcher::readOneEventAtATimeForTesting(GetParam());
    }
    void TearDown() override {
        // The switch is set through a static function and would outlast this fixture, so it is put
        // back for the tests that follow.
        fnd::FileWatcher::readOneEventAtATimeForTesting(false);
        FileWatcherTest::TearDown();
    }
};

INSTANTIATE_TEST_SUITE_P(Reads, FileWatcherMoves, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OneEventARead" : "WholeQueue"; });

TEST_F(FileWatcherTest, ATouchReportsNothingAWriteReportsTheContents) {
    fnd::FileWatcher w(handler());
    ASSERT_TRUE(w.watch(file));
    fs::last_write_time(file, fs::file_time_type::clock::now());  // a touch
    settle();
    EXPECT_TRUE(reports.empty());
    std::ofstream(file) << "changed";
    ASSERT_TRUE(waitFor(1));
    EXPECT_EQ(reports[0].change, Change::Contents);
    EXPECT_EQ(reports[0].path, file);
}

TEST_P(FileWatcherMoves, AnAtomicReplacementIsAChangeAndStaysWatched) {
    fnd::FileWatcher w(handler());
    ASSERT_TRUE(w.watch(file));
    // The second round matters: the first rename puts a different file at the path, and a watch
    // bound to the original file would miss the next replacement.
    for (int i = 0; i < 2; ++i) {
        const std::string temp = file + ".tmp";
        std::ofstream(temp) << "new " << i;
        fs::rename(temp, file);
        ASSERT_TRUE(waitFor(static_cast<std::size_t>(i + 1)));
        EXPECT_EQ(reports.back().change, Change::Contents);
    }
    EXPECT_TRUE(w.isWatching(file));
}

TEST_P(FileWatcherMoves, AnExchangedFileIsAChangeNotAMove) {
    fnd::FileWatcher w(handler());
    ASSERT_TRUE(w.watch(file));
    const std::string temp = file + ".new";
    std::ofstream(temp) << "new";
    // The exchange swaps both names in one step, so the watched file moves away while another
    // takes its path. Taken alone, the first half would look like a move to the temporary name.
    ASSERT_EQ(::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, file.c_str(), RENAME_EXCHANGE), 0);
    // This deletes the original file under its new name, which must not be reported as a deletion
    // of the watched path.
    fs::remove(temp);
    ASSERT_TRUE(waitFor(1));
    settle();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].change, Change::Contents);
    EXPECT_TRUE(w.isWatching(file));
}

TEST_P(FileWatcherMoves, RenamesAndMovesBetweenWatchedFoldersAreMovesAMoveOutIsADeletion) {
    fnd::FileWatcher w(handler());
    ASSERT_TRUE(w.watch(file));
    // Other.dvstencil does not exist, yet the watch succeeds: the folder has to be there, not the
    // file.
    ASSERT_TRUE(w.watch((root / "b" / "Other.dvstencil").string()));  // so b is watched
    const std::string renamed = (root / "a" / "Renamed.dvstencil").string();
    fs::rename(file, renamed);
    ASSERT_TRUE(waitFor(1));
    EXPECT_EQ(reports[0].change, Change::Moved);
    EXPECT_EQ(reports[0].newPath, renamed);
    EXPECT_TRUE(w.isWatching(renamed));
    const std::string moved = (root / "b" / "Renamed.dvstencil").string();
    // This starts from the new name, so it is reported only if the watch followed the file through
    // the first rename.
    fs::rename(renamed, moved);
    ASSERT_TRUE(waitFor(2));
    EXPECT_EQ(reports[1].change, Change::Moved);
    EXPECT_EQ(reports[1].newPath, moved);
    fs::rename(moved, root / "outside" / "Gone.dvstencil");
    ASSERT_TRUE(waitFor(3));
    EXPECT_EQ(reports[2].change, Change::Deleted);
    EXPECT_EQ(reports[2].path, moved);
    settle();
    EXPECT_EQ(reports.size(), 3u);
}

TEST_F(FileWatcherTest, ADeletionIsReportedOnce) {
    fnd::FileWatcher w(handler());
    ASSERT_TRUE(w.watch(file));
    fs::remove(file);
    ASSERT_TRUE(waitFor(1));
    EXPECT_EQ(reports[0].change, Change::Deleted);
    settle();
    EXPECT_EQ(reports.size(), 1u);
    // A deletion ends the watch, whereas a replacement or a move keeps it.
    EXPECT_FALSE(w.isWatching(file));
}

TEST_F(FileWatcherTest, AnUnwatchableFolderAnswersFalse) {
    fnd::FileWatcher w(handler());
    EXPECT_FALSE(w.watch((root / "missing" / "x.dvstencil").string()));
}

TEST(FileCoordinator, TheWriterIsNotToldOfItsOwnWriteTheOthersAre) {
    // The coordinator is shared and outlives the test, while the presenters capture the local told
    // by reference, so they are removed at the end.
    auto& c = fnd::FileCoordinator::shared();
    std::vector<std::string> told;
    const long writer = c.addPresenter("/tmp/zd-coord/x.dvstencil", [&](const std::string&) { told.push_back("writer"); });
    const long other = c.addPresenter("/tmp/zd-coord/x.dvstencil", [&](const std::string&) { told.push_back("other"); });
    const long elsewhere = c.addPresenter("/tmp/zd-coord/y.dvstencil", [&](const std::string&) { told.push_back("y"); });
    // The writer is left out by its id and the presenter of y by its path, which leaves "other".
    // The paths are only keys here, as the write closure touches no file.
    EXPECT_TRUE(c.coordinateWrite("/tmp/zd-coord/x.dvstencil", writer, [] { return true; }));
    EXPECT_EQ(told, std::vector<std::string>{"other"});
    EXPECT_TRUE(c.takeOwnWrite("/tmp/zd-coord/x.dvstencil", writer));
    EXPECT_FALSE(c.takeOwnWrite("/tmp/zd-coord/x.dvstencil", writer));  // once
    // A failed write tells nobody and leaves no mark.
    told.clear();
    EXPECT_FALSE(c.coordinateWrite("/tmp/zd-coord/x.dvstencil", writer, [] { return false; }));
    EXPECT_TRUE(told.empty());
    EXPECT_FALSE(c.takeOwnWrite("/tmp/zd-coord/x.dvstencil", writer));
    for (long id : {writer, other, elsewhere}) c.removePresenter(id);
}

}  // namespace
