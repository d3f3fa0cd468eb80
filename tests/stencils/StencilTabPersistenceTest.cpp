// A stencil tab added to the sidebar's strip is in the settings file as soon
// as the main loop has turned: a program ended by SIGTERM right after keeps
// it. The test runs itself again as a child process (real clock, real main
// loop) that adds the tab and is then killed by SIGTERM; the parent reads the
// child's settings file and loads the tab from it.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "foundation/Bundle.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "inspectors.subproj/framework/ZDContainingInspector.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"
#include "inspectors.subproj/framework/ZDTabbedInspector.h"
#include "kit/Application.h"
#include "stencils/ZDStencilTab.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr const char* ChildVariable = "ZD_STENCIL_TAB_CHILD";

// The stencil panes of a strip (their stencils).
std::vector<std::vector<std::string>> stencilPanes(ZDTabbedInspector& strip) {
    std::vector<std::vector<std::string>> out;
    for (const auto& g : strip.groups())
        for (const auto& p : g->inspectors())
            if (auto* s = dynamic_cast<ZDIStencilInspector*>(p.get())) out.push_back(s->stencils());
    return out;
}

// The child: the application's start (workspace loaded, changes observed),
// a document window's sidebar strip, a stencil dropped beside its tabs; the
// main loop turns for a moment; then SIGTERM, which runs no exit handlers.
[[noreturn]] void runChild(const std::string& stencil) {
    kit::Application::shared();
    fnd::Bundle::setMainBundlePath(ZD_SOURCE_DIR);
    ZDStencilTab::registerStencilInspector();
    ZDInspectorRegistry* registry = ZDInspectorRegistry::inspectorRegistryForMainWindow();
    registry->controllerStartedRunning();
    ZDTabbedInspector strip;
    strip.setEmbedded(true);
    strip.loadConfiguration(registry->workspace().sidebarInspectorConfiguration(), true);
    const bool added = ZDStencilTab::addStencil(strip, stencil, static_cast<int>(strip.tabIdentifiers().size()));
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < until)
        fnd::RunLoop::main().runOnce(fnd::DefaultRunLoopMode, std::nullopt, 0.02);
    if (!added) std::_Exit(3);
    ::raise(SIGTERM);
    std::_Exit(4);  // not reached
}

TEST(StencilTabPersistence, ATabAddedInASessionSurvivesSIGTERM) {
    if (const char* child = std::getenv(ChildVariable)) runChild(child);

    std::string tmpl = (fs::temp_directory_path() / "zdstenciltab-XXXXXX").string();
    const fs::path root = ::mkdtemp(tmpl.data());
    const fs::path config = root / "config";
    fs::create_directories(config);
    const std::string stencil = (root / "My Shapes.dvstencil").string();

    // The child's environment: its own settings folder, the stencil to add.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string s = *e;
        if (s.rfind("XDG_CONFIG_HOME=", 0) != 0 && s.rfind(std::string(ChildVariable) + "=", 0) != 0) env.push_back(s);
    }
    env.push_back("XDG_CONFIG_HOME=" + config.string());
    env.push_back(std::string(ChildVariable) + "=" + stencil);
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=StencilTabPersistence.ATabAddedInASessionSurvivesSIGTERM";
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
    ASSERT_TRUE(ended) << "the child did not end in time";
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    EXPECT_EQ(WTERMSIG(status), SIGTERM);

    // The settings file the child wrote holds the tab; a strip made from it shows the stencil.
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const std::string file = fnd::UserDefaults::standardLocation();
    ASSERT_TRUE(fs::exists(file)) << file;
    fnd::UserDefaults saved(file);
    const fnd::Value workspace = saved.objectForKey(ZIWorkspace::inspectorPreference());
    ASSERT_TRUE(workspace.isDictionary());
    kit::Application::shared();
    fnd::Bundle::setMainBundlePath(ZD_SOURCE_DIR);
    ZDStencilTab::registerStencilInspector();
    ZDTabbedInspector strip;
    strip.setEmbedded(true);
    strip.loadConfiguration(workspace["sidebarInspectorConfiguration"], true);
    EXPECT_EQ(stencilPanes(strip), (std::vector<std::vector<std::string>>{{stencil}}));
    fs::remove_all(root);
}

}  // namespace
