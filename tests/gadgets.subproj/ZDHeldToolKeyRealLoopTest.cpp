// A tool's hot key held over another tool, on the real event loop and clock,
// with the keys as the platform delivers them: X repeats a held key as a
// release and a press with the same server time, which Qt marks as a repeat
// only some of the time. The held key stays held, and its last release gives
// the tool chosen before back. An alarm bounds a run that stalls.
#include <unistd.h>

#include "tests/canvas/CanvasInteractionSupport.h"

#include "kit/Application.h"
#include "kit/QtInputTesting.h"
#include "support/RealLoopSteps.h"

using namespace controltest;
using namespace interactiontest;

namespace {

class HeldToolKeyRealLoop : public InteractionTest {
protected:
    void SetUp() override {
        InteractionTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(20);
    }
    void TearDown() override {
        ::alarm(0);
        InteractionTest::TearDown();
    }
    static constexpr unsigned SpaceScanCode = 65;
    void space(bool press, unsigned long long time, bool markedRepeat = false) {
        kit::qtinput::testing::sendKeyAt(*wc->window(), kit::qtinput::testing::QtKey::Character, press, " ", ' ', SpaceScanCode, time, markedRepeat);
    }
    // X's repeat: a release and a press at one time.
    void repeat(unsigned long long time, bool marked) {
        space(false, time, marked);
        space(true, time, marked);
    }
};

TEST_F(HeldToolKeyRealLoop, TheHandHeldOverAStickyToolThroughKeyRepeatsGivesTheToolBackSticky) {
    ZDTool* shape = modes()->toolWithLabel("Shape");
    ZDTool* hand = modes()->toolWithLabel("Hand");
    ASSERT_TRUE(shape && hand);
    modes()->switchToTool(shape, true);
    modes()->switchToTool(shape, true);
    ASSERT_EQ(modes()->currentTool(), shape);
    ASSERT_TRUE(modes()->isSticky());
    ZDTool* whileHeld = nullptr;
    ZDTool* after = nullptr;
    bool stickyAfter = false;
    testsupport::runRealLoopSteps(app, {
        [&] { space(true, 1000); },
        [&] {
            whileHeld = modes()->currentTool();
            // Repeats before the drag, some of them unmarked.
            repeat(1660, false);
            repeat(1700, true);
            repeat(1740, false);
        },
        [&] {
            // A pan with the repeats coming during it, then the key let go.
            post(kit::EventType::LeftMouseDown, {300, 300});
            post(kit::EventType::LeftMouseDragged, {310, 305});
            repeat(1780, false);
            repeat(1820, true);
            post(kit::EventType::LeftMouseDragged, {320, 310});
            repeat(1860, false);
            post(kit::EventType::LeftMouseUp, {320, 310});
            repeat(1900, false);
        },
        [&] { space(false, 1950); },
        [&] {
            after = modes()->currentTool();
            stickyAfter = modes()->isSticky();
        },
    });
    ASSERT_TRUE(app->hasTerminated());
    EXPECT_EQ(whileHeld, hand);
    EXPECT_EQ(after, shape) << "current: " << (after ? after->label() : "none");
    EXPECT_TRUE(stickyAfter);
}

// A key let go and pressed again (at another time) is a tap each time: the
// second tap of a tool's key still makes it sticky.
TEST_F(HeldToolKeyRealLoop, TwoTapsOfAToolKeyAreTwoTaps) {
    ZDTool* shape = modes()->toolWithLabel("Shape");
    ASSERT_TRUE(shape);
    modes()->switchToSelectionMode();
    ZDTool* after = nullptr;
    bool stickyAfter = false;
    auto key = [&](bool press, unsigned long long time) {
        kit::qtinput::testing::sendKeyAt(*wc->window(), kit::qtinput::testing::QtKey::Character, press, "s", 's', 39, time);
    };
    testsupport::runRealLoopSteps(app, {
        [&] {
            key(true, 1000);
            key(false, 1080);
            key(true, 1150);
            key(false, 1230);
        },
        [&] {
            after = modes()->currentTool();
            stickyAfter = modes()->isSticky();
        },
    });
    ASSERT_TRUE(app->hasTerminated());
    EXPECT_EQ(after, shape);
    EXPECT_TRUE(stickyAfter);
}

}  // namespace
