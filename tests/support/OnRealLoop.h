#pragma once
// A fixture on the application's real event loop: the run loop keeps real
// time, and an alarm ends a test that hangs.

#include <unistd.h>

#include <memory>

#include "foundation/RunLoop.h"

namespace testsupport {

template <class Fixture, unsigned AlarmSeconds = 20>
class OnRealLoop : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(AlarmSeconds);
    }
    void TearDown() override {
        ::alarm(0);
        Fixture::TearDown();
    }
};

}  // namespace testsupport
