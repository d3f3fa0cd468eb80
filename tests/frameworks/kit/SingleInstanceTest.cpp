#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <filesystem>
#include <thread>

#include "KitTestEnvironment.h"
#include "kit/QtBridge.h"
#include "kit/SingleInstance.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"

extern char** environ;

using namespace kit;

namespace {

// Runs the main thread's Qt events until done, for at most a bounded number of rounds.
template <class F>
void pumpUntil(F done) {
    for (int i = 0; i < 2000 && !done(); ++i) qtbridge::waitForQtEvents(0.005);
}

}  // namespace

TEST(SingleInstance, SecondLaunchHandsItsFilesAndURLsToTheFirst) {
    Application::shared();  // Qt's application object
    const std::string id = "com.zorvworks.zorvdravel.test-" + std::to_string(::getpid());
    std::vector<std::vector<std::string>> got;
    SingleInstanceServer server(id, [&](std::vector<std::string> args) { got.push_back(std::move(args)); });
    ASSERT_TRUE(server.listen());
    // A second primary cannot listen while the first runs.
    SingleInstanceServer rival(id, nullptr);
    const bool rivalListened = rival.listen();
    EXPECT_FALSE(rivalListened);

    const std::vector<std::string> args = argumentsForHandOver(
        {"--some-option", "relative/file.dravel", "/abs/Ünïcode drawing.dravel", "zorvdravel://open?x=1", "--new-window",
         "--open"});
    // Other options stay behind; the launcher's actions go over.
    ASSERT_EQ(args.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(args.end() - 2, args.end()), (std::vector<std::string>{"--new-window", "--open"}));
    EXPECT_EQ(args[0].front(), '/');  // made absolute for the other process
    bool sent = false;
    std::thread client([&] { sent = sendArgumentsToRunningInstance(id, args); });
    pumpUntil([&] { return !got.empty(); });
    client.join();
    EXPECT_TRUE(sent);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], args);
}

TEST(SingleInstance, NoInstanceMeansTheLaunchIsNotHandedOver) {
    Application::shared();
    const std::string id = "com.zorvworks.zorvdravel.none-" + std::to_string(::getpid());
    EXPECT_FALSE(sendArgumentsToRunningInstance(id, {"/a.dravel"}, 200));
    // After the first instance quits, the next launch becomes the instance.
    {
        SingleInstanceServer first(id, nullptr);
        ASSERT_TRUE(first.listen());
    }
    SingleInstanceServer next(id, nullptr);
    EXPECT_TRUE(next.listen());
}

TEST(SingleInstance, WithoutARuntimeFolderTheSocketFolderIsPrivateOrRefused) {
    Application::shared();
    std::string tmpl = (std::filesystem::temp_directory_path() / "zd-single-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const std::string saved = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    const std::optional<std::string> savedTmp =
        std::getenv("TMPDIR") ? std::optional<std::string>(std::getenv("TMPDIR")) : std::nullopt;
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", tmpl.c_str(), 1);
    const std::string folder = tmpl + "/zorvdravel-" + std::to_string(::getuid());
    const std::string id = "com.zorvworks.zorvdravel.private-" + std::to_string(::getpid());

    // Made by us: private to this user.
    EXPECT_EQ(singleInstanceSocketPath(id), folder + "/" + id + ".instance");
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // One others may enter (as another user's would be) is refused: no
    // socket, each launch runs on its own.
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(singleInstanceSocketPath(id), "");
    SingleInstanceServer server(id, nullptr);
    EXPECT_FALSE(server.listen());
    EXPECT_FALSE(sendArgumentsToRunningInstance(id, {"/a.dravel"}, 100));

    // A symbolic link in its place is refused too.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directory(tmpl + "/elsewhere");
    ::chmod((tmpl + "/elsewhere").c_str(), 0700);
    std::filesystem::create_directory_symlink(tmpl + "/elsewhere", folder);
    EXPECT_EQ(singleInstanceSocketPath(id), "");

    std::filesystem::remove_all(tmpl);
    if (!saved.empty()) ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    if (savedTmp) ::setenv("TMPDIR", savedTmp->c_str(), 1);
    else ::unsetenv("TMPDIR");
}

// One instance per user, display and settings folder: launches on another
// display (Wayland's name first, else X's) or with other settings get
// another name, launches beside each other the same one.
TEST(SingleInstance, TheInstanceNameIsKeyedByDisplayAndSettingsFolder) {
    auto saved = [](const char* n) { return std::getenv(n) ? std::optional<std::string>(std::getenv(n)) : std::nullopt; };
    const auto wayland = saved("WAYLAND_DISPLAY"), x = saved("DISPLAY");
    auto nameWith = [](const char* waylandDisplay, const char* xDisplay, const char* settings) {
        if (waylandDisplay) ::setenv("WAYLAND_DISPLAY", waylandDisplay, 1);
        else ::unsetenv("WAYLAND_DISPLAY");
        if (xDisplay) ::setenv("DISPLAY", xDisplay, 1);
        else ::unsetenv("DISPLAY");
        return singleInstanceName("com.zorvworks.zorvdravel", settings);
    };
    const std::string base = nameWith(nullptr, ":0", "/home/u/.config/zorvdravel");
    EXPECT_EQ(base.rfind("com.zorvworks.zorvdravel.", 0), 0u) << base;
    EXPECT_EQ(nameWith(nullptr, ":0", "/home/u/.config/zorvdravel"), base);
    const struct {
        const char* wayland;
        const char* x;
        const char* settings;
    } others[] = {
        {nullptr, ":1", "/home/u/.config/zorvdravel"},
        {nullptr, ":0", "/tmp/other-settings/zorvdravel"},
        {"wayland-0", ":0", "/home/u/.config/zorvdravel"},
        {nullptr, nullptr, "/home/u/.config/zorvdravel"},
    };
    std::vector<std::string> names{base};
    for (const auto& o : others) {
        const std::string n = nameWith(o.wayland, o.x, o.settings);
        SCOPED_TRACE(n);
        EXPECT_EQ(std::count(names.begin(), names.end(), n), 0);
        names.push_back(n);
    }
    // Wayland's name decides, whatever X's is.
    EXPECT_EQ(nameWith("wayland-0", ":7", "/s"), nameWith("wayland-0", ":0", "/s"));
    // A long display name still makes a short socket name.
    EXPECT_LT(nameWith(std::string(300, 'w').c_str(), nullptr, "/s").size(), 64u);

    if (wayland) ::setenv("WAYLAND_DISPLAY", wayland->c_str(), 1);
    else ::unsetenv("WAYLAND_DISPLAY");
    if (x) ::setenv("DISPLAY", x->c_str(), 1);
    else ::unsetenv("DISPLAY");
}

namespace {

constexpr const char* QuittingChildVariable = "ZD_SINGLE_INSTANCE_QUITTING_CHILD";

// Whether something accepts connections on the socket at path (the kernel
// accepts them for a listening socket even while its owner is busy).
bool accepts(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// The child: becomes the instance, then quits. While the application tells
// that it will terminate, a launch must find no instance there; one handed
// over now would go to a program that never shows it. Exit codes: 0 fine,
// 3 not the instance, 4 no socket while running, 5 still taking launches,
// 6 never told of the end.
[[noreturn]] void runQuittingChild() {
    Application& app = Application::shared();
    if (!app.becomeSingleInstance({})) std::_Exit(3);
    const std::string settings = std::filesystem::path(fnd::UserDefaults::standardLocation()).parent_path().string();
    const std::string path = singleInstanceSocketPath(singleInstanceName(app.identifier(), settings));
    if (!accepts(path)) std::_Exit(4);
    int code = 6;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        ApplicationWillTerminateNotification, nullptr, [&](const fnd::Notification&) { code = accepts(path) ? 5 : 0; });
    app.terminate(nullptr);
    std::_Exit(code);
}

}  // namespace

// A program that has decided to end takes no more launches: the next launch
// becomes the instance and shows its own window.
TEST(SingleInstance, AnInstanceThatIsQuittingTakesNoMoreLaunches) {
    if (std::getenv(QuittingChildVariable)) runQuittingChild();
    std::string tmpl = (std::filesystem::temp_directory_path() / "zd-quitting-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const std::string root = tmpl;
    for (const char* d : {"runtime", "config"}) std::filesystem::create_directories(root + "/" + d);
    std::filesystem::permissions(root + "/runtime", std::filesystem::perms::owner_all);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("XDG_RUNTIME_DIR=", 0) != 0 && v.rfind("XDG_CONFIG_HOME=", 0) != 0) env.push_back(v);
    }
    env.push_back("XDG_RUNTIME_DIR=" + root + "/runtime");
    env.push_back("XDG_CONFIG_HOME=" + root + "/config");
    env.push_back(std::string(QuittingChildVariable) + "=1");
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=SingleInstance.AnInstanceThatIsQuittingTakesNoMoreLaunches";
    char* argv[] = {const_cast<char*>(self.c_str()), filter.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    // At most 30 s: a child that hangs is killed and the test fails.
    int status = 0;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(pid, &status, WNOHANG) == pid) ended = true;
        else std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    std::filesystem::remove_all(root);
    ASSERT_TRUE(ended) << "the child did not end in time";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3 not the instance, 4 no socket, 5 still taking launches, 6 not told";
}
