#pragma once
// Runs the current GoogleTest test again in a child process with some
// environment variables set: Qt reads its platform (screens, QT_SCALE_FACTOR)
// once, when it starts, so a test of another screen needs a process of its
// own. The child runs offscreen unless QT_QPA_PLATFORM is among the variables.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport {

inline constexpr const char* ChildProcessVariable = "ZD_TEST_CHILD_PROCESS";

// True in the child. In the parent: runs the test in a child with the
// variables ("NAME=value"), expects it to pass and answers false.
inline bool inChildProcess(const std::vector<std::string>& variables) {
    if (std::getenv(ChildProcessVariable)) return true;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string s = *e;
        const std::string name = s.substr(0, s.find('=') + 1);
        bool replaced = name == std::string(ChildProcessVariable) + "=" || name == "QT_QPA_PLATFORM=";
        for (auto& v : variables) replaced = replaced || v.rfind(name, 0) == 0;
        if (!replaced) env.push_back(std::move(s));
    }
    env.insert(env.end(), variables.begin(), variables.end());
    env.push_back(std::string(ChildProcessVariable) + "=1");
    bool platform = false;
    for (auto& v : variables) platform = platform || v.rfind("QT_QPA_PLATFORM=", 0) == 0;
    if (!platform) env.push_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()) != 0) {
        ADD_FAILURE() << "could not start the child test process";
        return false;
    }
    // A hard bound: a child that hangs is killed and fails the test.
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the child test process did not end in time";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::string described;
    for (auto& v : variables) described += v + " ";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the test failed with " << described << "(its output is above)";
    return false;
}

// A configuration file for Qt's offscreen platform with one screen of the
// given size in pixels; the variables that start a child on it at scale.
inline std::vector<std::string> offscreenScreenVariables(const std::string& configPath, int width, int height,
                                                         const std::string& scale) {
    if (FILE* f = std::fopen(configPath.c_str(), "w")) {
        std::fprintf(f,
                     "{\"screens\": [{\"name\": \"Screen\", \"x\": 0, \"y\": 0, \"width\": %d, \"height\": %d, "
                     "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}",
                     width, height);
        std::fclose(f);
    }
    return {"QT_QPA_PLATFORM=offscreen:configfile=" + configPath, "QT_SCALE_FACTOR=" + scale};
}

}  // namespace testsupport
