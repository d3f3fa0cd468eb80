/*
 * Exercises string formatting, log capture, backtrace records and scratch files. The log tests put
 * a LogCapture in place first, emit lines, then read them back from the capture. The scratch tests
 * work on one folder shared by the whole process, so the exact names they expect depend on no
 * earlier call having taken them. The last test forks, because removal at exit can only be seen
 * from a process that outlives the one exiting.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <thread>

#include "foundation/Log.h"
#include "foundation/ScratchFiles.h"

namespace fs = std::filesystem;
using namespace fnd;

namespace {

TEST(Log, FormattingAndCapture) {
    EXPECT_EQ(stringWithFormat("%s has %d layers (%.1f%%)", "Canvas 1", 3, 50.0), "Canvas 1 has 3 layers (50.0%)");
    // Long enough that a formatter with a small fixed buffer would cut it; the result must hold
    // all 2,000 characters.
    const std::string longText(2000, 'x');
    EXPECT_EQ(stringWithFormat("<%s>", longText.c_str()), "<" + longText + ">");

    LogCapture outer;
    logf("outer %d", 1);
    {
        // While the inner capture lives it takes the lines alone, so "inner line" must not show up
        // in outer, which resumes once inner is destroyed.
        LogCapture inner;
        logLine("inner line");
        EXPECT_EQ(inner.lines(), std::vector<std::string>{"inner line"});
    }
    logf("outer %d", 2);
    EXPECT_EQ(outer.lines(), (std::vector<std::string>{"outer 1", "outer 2"}));
    EXPECT_EQ(outer.count("outer"), 2u);
    outer.clear();
    EXPECT_TRUE(outer.lines().empty());
}

TEST(Log, LinesFromManyThreadsAreKeptWhole) {
    LogCapture log;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 100; ++i) logf("thread %d line %d", t, i);
        });
    for (auto& th : threads) th.join();
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 400u);
    // Four threads times 100 lines gives 400 distinct texts. A set of 400 shows that none was
    // mixed with another or stored twice.
    std::set<std::string> unique(lines.begin(), lines.end());
    EXPECT_EQ(unique.size(), 400u);
    EXPECT_TRUE(unique.count("thread 3 line 99"));
}

// Kept out of line so that the call has a stack frame of its own.
__attribute__((noinline)) void recordingCaller() { recordBacktrace("something odd", 1, "Caller.cpp:12"); }

TEST(Log, BacktraceIsRecordedLoggedAndReturns) {
    LogCapture log;
    // The count belongs to the process, not to the capture, so the test compares against its
    // starting value.
    const std::size_t before = backtraceRecordCount();
    recordingCaller();
    recordingCaller();
    EXPECT_EQ(backtraceRecordCount(), before + 2);
    const BacktraceRecord r = lastBacktraceRecord();
    EXPECT_EQ(r.message, "something odd");
    EXPECT_EQ(r.location, "Caller.cpp:12");
    ASSERT_FALSE(r.frames.empty());
    ASSERT_EQ(log.lines().size(), 2u);
    const std::string line = log.lines()[0];
    // Searching backwards from position 0 can only match at the start, so this checks the prefix.
    EXPECT_EQ(line.rfind("something odd (Caller.cpp:12)", 0), 0u);
    EXPECT_NE(line.find("Backtrace:"), std::string::npos);
}

TEST(ScratchFiles, UniqueNamesInOnePrivateFolder) {
    auto folder = scratchFolder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(*scratchFolder(), *folder);
    struct stat st;
    ASSERT_EQ(::stat(folder->c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask covers the group and other bits: mode 0700 gives 0, while 0750 would give 050.
    EXPECT_EQ(st.st_mode & 077, 0u);  // private to the user

    auto a = scratchFileName("Export", "pdf");
    auto b = scratchFileName("Export", "pdf");
    auto c = scratchFileName("a/b");
    ASSERT_TRUE(a && b && c);
    EXPECT_NE(*a, *b);
    EXPECT_EQ(fs::path(*a).parent_path(), fs::path(*folder));
    EXPECT_EQ(fs::path(*a).filename(), "Export.pdf");
    EXPECT_EQ(fs::path(*b).filename(), "Export-2.pdf");
    EXPECT_EQ(fs::path(*c).parent_path(), fs::path(*folder));
    // Nothing here wrote to the name, so handing it out must already have created the file.
    EXPECT_TRUE(fs::exists(*a));
}

TEST(ScratchFiles, FolderIsRemovedAtExit) {
    // A forked child makes its own scratch folder and exits; the folder is gone.
    ASSERT_TRUE(scratchFolder());
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // The parent made its folder before the fork, so the child starts with a copy of that state
    // and must still end up with a different folder.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(fds[0]);
        auto name = scratchFileName("child", "txt");
        const std::string folder = name ? *scratchFolder() : std::string();
        // Leaves with its own status, 2, and without running exit handlers.
        if (::write(fds[1], folder.data(), folder.size()) < 0) std::_Exit(2);
        ::close(fds[1]);
        std::exit(name ? 0 : 1);  // runs the exit handlers
    }
    ::close(fds[1]);
    std::string childFolder;
    char buf[512];
    // Reading ends only when no write end is open, which is why the parent closes its own copy
    // first; otherwise this loop would block for good.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) childFolder.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    // Once the child is reaped its exit handlers have finished, so the check for its folder does
    // not race with the removal.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_FALSE(childFolder.empty());
    EXPECT_NE(childFolder, *scratchFolder());
    EXPECT_FALSE(fs::exists(childFolder));
    EXPECT_TRUE(fs::exists(*scratchFolder()));  // the parent's folder stays
}

}  // namespace
