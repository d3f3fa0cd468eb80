#pragma once
// The application's event loop runs once per process: its end stops the
// workers and the desktop windows for good. A real-loop test that finds the
// loop already ended (an earlier test of the same binary ran it) runs itself
// alone in a new process of this binary and takes that run's result.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "kit/Application.h"

extern char** environ;

namespace testsupport {

// True when the loop had ended and the test ran in a process of its own
// (its outcome already recorded); the caller then returns.
inline bool ranAloneInNewProcess() {
    if (!kit::Application::shared().hasTerminated()) return false;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        ADD_FAILURE() << "the loop has ended and this binary cannot be found to run the test alone";
        return true;
    }
    self[n] = '\0';
    char* argv[] = {self, const_cast<char*>(filter.c_str()), nullptr};
    pid_t child = 0;
    if (::posix_spawn(&child, self, nullptr, nullptr, argv, environ) != 0) {
        ADD_FAILURE() << "could not start " << self;
        return true;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the test run alone failed: " << filter;
    return true;
}

}  // namespace testsupport
