#pragma once
// Shared set-up of the shortcut tests: defaults in memory, the US layout,
// the manual clock, and tools made by label.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ZorvFoundation/ZFPreference.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "gadgets.subproj/ZDTool.h"
#include "kit/Application.h"
#include "kit/KeyboardLayout.h"

namespace shortcuttest {

class TestTool : public ZDTool {
public:
    explicit TestTool(std::string label) : ZDTool(std::move(label)) {}
};

inline std::vector<std::shared_ptr<ZDTool>> tools(std::initializer_list<const char*> labels) {
    std::vector<std::shared_ptr<ZDTool>> out;
    for (const char* l : labels) out.push_back(std::make_shared<TestTool>(l));
    return out;
}

class ShortcutTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_shared<fnd::ManualClock>(1000.0);
        fnd::RunLoop::main().setClock(clock);
        ASSERT_TRUE(kit::KeyboardLayout::setCurrentLayout("us"));
        defaults = std::make_unique<fnd::UserDefaults>("");
        prefs = std::make_unique<ZFPreferenceWrapper>(*defaults);
    }
    void TearDown() override {
        fnd::RunLoop::main().removeAllPending();
        kit::KeyboardLayout::setCurrentLayout("");
    }
    // Runs the queued next-turn work (the coalesced saves).
    void runTurns() {
        for (int i = 0; i < 5; ++i) fnd::RunLoop::main().processPending();
    }
    std::shared_ptr<fnd::ManualClock> clock;
    std::unique_ptr<fnd::UserDefaults> defaults;
    std::unique_ptr<ZFPreferenceWrapper> prefs;
};

}  // namespace shortcuttest
