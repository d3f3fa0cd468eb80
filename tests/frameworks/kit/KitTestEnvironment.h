/*
 * Brings the run loop and application, which are shared by the whole process and outlive a
 * fixture, to a known state around each test. A subclass overriding SetUp or TearDown must call
 * the base version too.
 */
#pragma once
// Shared set-up of the kit tests: a manual run-loop clock and a clean queue.

#include <gtest/gtest.h>

#include <memory>

#include "foundation/RunLoop.h"
#include "kit/Application.h"

namespace kittest {

class KitTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_shared<fnd::ManualClock>(1000.0);
        fnd::RunLoop::main().setClock(clock);
        app = &kit::Application::shared();
        app->discardEventsMatchingMask(kit::EventMasks::Any);
        app->stopPeriodicEvents();
        app->setIdleHandler(nullptr);
    }
    void TearDown() override {
        app->stopPeriodicEvents();
        app->setIdleHandler(nullptr);
        app->discardEventsMatchingMask(kit::EventMasks::Any);
        // A timer left pending could fire in a later test, after the locals it captured are gone.
        fnd::RunLoop::main().removeAllPending();
    }
    std::shared_ptr<fnd::ManualClock> clock;
    kit::Application* app = nullptr;
};

}  // namespace kittest
