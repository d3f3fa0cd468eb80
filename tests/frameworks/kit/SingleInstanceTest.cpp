#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <thread>

#include "KitTestEnvironment.h"
#include "kit/QtBridge.h"
#include "kit/SingleInstance.h"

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
