/*
 * Runs Workspace's trash, mail and open calls and checks what they leave on disk or report. The
 * fixture gives each test a fresh directory and points XDG_DATA_HOME into it before the test body
 * runs, so trashed files land under data/Trash there. Mail, open and reveal calls are observed
 * through a recorder callback that receives the operation's name and its arguments.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "KitTestEnvironment.h"
#include "kit/Workspace.h"

namespace fs = std::filesystem;
using namespace kit;

namespace {

class WorkspaceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at once apart; the removal below clears
        // leftovers of an earlier run under the same id.
        root = fs::temp_directory_path() / ("kitws-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "data");
        fs::create_directories(root / "work");
        const char* old = std::getenv("XDG_DATA_HOME");
        // Copied, as the setenv below may invalidate getenv's pointer. An empty optional means the
        // variable was unset, which TearDown tells apart from set but empty.
        if (old) oldData = old;
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    }
    void TearDown() override {
        // The mail test's recorder holds a reference to a local of that test, so it must not stay
        // installed for the next one.
        kit::testing::setWorkspaceRecorder(nullptr);
        if (oldData) setenv("XDG_DATA_HOME", oldData->c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
        fs::remove_all(root);
    }
    fs::path root;
    std::optional<std::string> oldData;
};

// Gives an empty string for a file that can't be opened, so a match with known text also proves
// the file is there.
std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

TEST_F(WorkspaceFixture, TrashMovesFilesWithInfoAndUniqueNames) {
    std::ofstream(root / "work" / "a drawing.dravel") << "one";
    fs::create_directories(root / "other");
    std::ofstream(root / "other" / "a drawing.dravel") << "two";
    fs::create_directories(root / "work" / "pkg.dravel");
    auto r = Workspace::shared().recycleURLs(
        {(root / "work" / "a drawing.dravel").string(), (root / "other" / "a drawing.dravel").string(),
         (root / "work" / "pkg.dravel").string()});
    ASSERT_TRUE(r) << r.error().message();
    const fs::path trash = root / "data" / "Trash";
    ASSERT_EQ(r->size(), 3u);
    EXPECT_EQ((*r)[0], (trash / "files" / "a drawing.dravel").string());
    EXPECT_EQ((*r)[1], (trash / "files" / "a drawing 2.dravel").string());
    EXPECT_FALSE(fs::exists(root / "work" / "a drawing.dravel"));
    EXPECT_EQ(slurp(trash / "files" / "a drawing 2.dravel"), "two");
    EXPECT_TRUE(fs::is_directory(trash / "files" / "pkg.dravel"));
    std::string info = slurp(trash / "info" / "a drawing 2.dravel.trashinfo");
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u) << info;
    // The info file is named after the file in the trash, while Path holds the original name. The
    // space becomes %20 and slashes stay; root is compared as it stands, so it must need no
    // escaping.
    EXPECT_NE(info.find("Path=" + (root / "other").string() + "/a%20drawing.dravel\n"), std::string::npos) << info;
    EXPECT_NE(info.find("\nDeletionDate=20"), std::string::npos) << info;

    // A missing file fails and leaves no info file behind.
    auto missing = Workspace::shared().recycleURLs({(root / "work" / "nothing").string()});
    EXPECT_FALSE(missing);
    EXPECT_FALSE(fs::exists(trash / "info" / "nothing.trashinfo"));
}

TEST_F(WorkspaceFixture, MailIsAnArgumentListAndCallsAreRecorded) {
    std::vector<std::pair<std::string, std::vector<std::string>>> calls;
    kit::testing::setWorkspaceRecorder([&](const std::string& op, const std::vector<std::string>& args) { calls.emplace_back(op, args); });
    const std::string nasty = "Hi; rm -rf ~ $(reboot) \"quoted\"";
    // The subject must arrive as one unchanged argument, quotes and semicolons included. The
    // recipient that begins with a dash is absent from the expected list, where it would read as
    // an option.
    EXPECT_TRUE(Workspace::shared().composeMail({"a@example.com", "--attach=/etc/passwd", "b@example.com"}, nasty,
                                                "Line 1\nLine 2", {"/tmp/my file.pdf"}));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, "composeMail");
    EXPECT_EQ(calls[0].second, (std::vector<std::string>{"xdg-email", "--utf8", "--subject", nasty, "--body", "Line 1\nLine 2",
                                                          "--attach", "/tmp/my file.pdf", "a@example.com", "b@example.com"}));
    Workspace::shared().openURL("https://example.com/x");
    Workspace::shared().openFile("/tmp/a.pdf");
    Workspace::shared().activateFileViewerSelectingURLs({"/tmp/a.pdf"});
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[1], (std::pair<std::string, std::vector<std::string>>{"openURL", {"https://example.com/x"}}));
    EXPECT_EQ(calls[2].first, "openFile");
    EXPECT_EQ(calls[3].first, "reveal");
}

TEST_F(WorkspaceFixture, TrashTakesFilesAndPackagesFromAnotherFileSystem) {
    // /dev/shm is a memory file system: another device than the trash's.
    const fs::path other = fs::path("/dev/shm") / ("kitws-other-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::create_directories(other, ec);
    struct stat a {}, b {};
    // A rename can't cross file systems, so with equal st_dev values this test would not reach the
    // case it is for. The checks short-circuit: a and b are compared only after both stat calls
    // have filled them.
    if (ec || ::stat(other.c_str(), &a) != 0 || ::stat((root / "data").c_str(), &b) != 0 || a.st_dev == b.st_dev) {
        fs::remove_all(other, ec);
        GTEST_SKIP() << "no second file system here";
    }
    std::ofstream(other / "flat.dravel") << "flat";
    fs::create_directories(other / "pkg.dravel" / "Images");
    std::ofstream(other / "pkg.dravel" / "data.plist") << "plist";
    std::ofstream(other / "pkg.dravel" / "Images" / "one.png") << "png";
    auto r = Workspace::shared().recycleURLs({(other / "flat.dravel").string(), (other / "pkg.dravel").string()});
    ASSERT_TRUE(r) << r.error().message();
    const fs::path trash = root / "data" / "Trash";
    EXPECT_FALSE(fs::exists(other / "flat.dravel"));
    EXPECT_FALSE(fs::exists(other / "pkg.dravel"));
    EXPECT_EQ(slurp(trash / "files" / "flat.dravel"), "flat");
    EXPECT_EQ(slurp(trash / "files" / "pkg.dravel" / "Images" / "one.png"), "png");
    EXPECT_TRUE(fs::exists(trash / "info" / "pkg.dravel.trashinfo"));
    fs::remove_all(other, ec);
}
