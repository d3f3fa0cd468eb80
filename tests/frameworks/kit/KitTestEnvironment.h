#pragma once
// Shared set-up of the kit tests: a manual run-loop clock and a clean queue.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/RunLoop.h"
#include "kit/Application.h"

namespace kittest {

// What a shell command prints on its standard output (the X tests ask
// xdotool and xprop).
inline std::string shell(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
        ::pclose(p);
    }
    return out;
}

// Whether the tests run on a real X server (the xcb platform with a
// display), as the X tests need.
inline bool onRealXServer() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return platform && std::string(platform) == "xcb" && std::getenv("DISPLAY");
}

class KitTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_shared<fnd::ManualClock>(1000.0);
        fnd::RunLoop::main().setClock(clock);
        app = &kit::Application::shared();
        // A test on the real loop before this one may have ended it.
        app->resumeAfterTermination();
        app->discardEventsMatchingMask(kit::EventMasks::Any);
        app->stopPeriodicEvents();
        app->setIdleHandler(nullptr);
    }
    void TearDown() override {
        app->stopPeriodicEvents();
        app->setIdleHandler(nullptr);
        app->discardEventsMatchingMask(kit::EventMasks::Any);
        fnd::RunLoop::main().removeAllPending();
    }
    std::shared_ptr<fnd::ManualClock> clock;
    kit::Application* app = nullptr;
};

}  // namespace kittest
