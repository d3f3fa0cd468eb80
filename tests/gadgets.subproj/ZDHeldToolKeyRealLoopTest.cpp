// A tool's hot key held over another tool, on the real event loop and clock,
// with the keys as the platform delivers them: X repeats a held key as a
// release and a press with the same server time, which Qt marks as a repeat
// only some of the time. The held key stays held, and its last release gives
// the tool chosen before back. An alarm bounds a run that stalls.
#include "tests/gadgets.subproj/ToolCanvasHost.h"

#include "kit/Application.h"
#include "kit/QtInputTesting.h"
#include "support/RealLoopSteps.h"

using namespace canvashost;

namespace {

class HeldToolKeyRealLoop : public ToolCanvasRealLoopTest {
protected:
    static constexpr unsigned SpaceScanCode = 65;
    void space(bool press, unsigned long long time, bool markedRepeat = false) {
        kit::qtinput::testing::sendKeyAt(*window(), kit::qtinput::testing::QtKey::Character, press, " ", ' ', SpaceScanCode, time, markedRepeat);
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
        kit::qtinput::testing::sendKeyAt(*window(), kit::qtinput::testing::QtKey::Character, press, "s", 's', 39, time);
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

// The text tool held by its key: a click makes a text and opens it while
// X keeps repeating the key. No repeat reaches the new text, a letter typed
// meanwhile does, and the tool chosen before is back after the click.
class HeldTextToolRealLoop : public HeldToolKeyRealLoop, public ::testing::WithParamInterface<bool> {};

TEST_P(HeldTextToolRealLoop, ItsRepeatsNeverReachTheTextItOpens) {
    const bool fromStickyShape = GetParam();
    ZDTool* shape = modes()->toolWithLabel("Shape");
    ZDTool* text = modes()->toolWithLabel("Text");
    ASSERT_TRUE(shape && text);
    constexpr unsigned TScanCode = 28, XScanCode = 53;
    auto t = [&](bool press, unsigned long long time, bool marked = false) {
        kit::qtinput::testing::sendKeyAt(*window(), kit::qtinput::testing::QtKey::Character, press, "t", 't', TScanCode, time, marked);
    };
    auto tRepeat = [&](unsigned long long time, bool marked) {
        t(false, time, marked);
        t(true, time, marked);
    };
    auto x = [&](bool press, unsigned long long time) {
        kit::qtinput::testing::sendKeyAt(*window(), kit::qtinput::testing::QtKey::Character, press, "x", 'x', XScanCode, time);
    };
    {
        if (fromStickyShape) {
            modes()->switchToTool(shape, true);
            modes()->switchToTool(shape, true);
            ASSERT_TRUE(modes()->isSticky());
        } else {
            modes()->switchToSelectionMode();
        }
        ZDTool* const before = modes()->currentTool();
        const bool stickyBefore = modes()->isSticky();
        const std::size_t count = canvas->graphics().size();
        const unsigned long long base = fromStickyShape ? 10000 : 1000;
        ZDTool* whileHeld = nullptr;
        ZDTool* after = nullptr;
        bool stickyAfter = false;
        std::string typed;
        testsupport::runRealLoopSteps(app, {
            [&] { t(true, base); },
            [&] {
                whileHeld = modes()->currentTool();
                const draw::Point at = fromStickyShape ? draw::Point{500, 200} : draw::Point{300, 200};
                post(kit::EventType::LeftMouseDown, at);
                post(kit::EventType::LeftMouseUp, at);
                tRepeat(base + 660, false);
                tRepeat(base + 700, true);
                x(true, base + 720);
                x(false, base + 730);
                tRepeat(base + 740, false);
                tRepeat(base + 780, true);
                t(false, base + 800);
            },
            [&] {
                after = modes()->currentTool();
                stickyAfter = modes()->isSticky();
                if (Graphic* g = gv->editingGraphic(); g && g->textArea()) typed = g->textArea()->string();
                gv->endEditing();
            },
        });
        ASSERT_TRUE(app->hasTerminated());
        EXPECT_EQ(whileHeld, text);
        EXPECT_EQ(canvas->graphics().size(), count + 1);
        EXPECT_EQ(typed, "x");
        EXPECT_EQ(after, before) << "current: " << (after ? after->label() : "none");
        EXPECT_EQ(stickyAfter, stickyBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(OverTheSelectionToolOrAStickyShapeTool, HeldTextToolRealLoop, ::testing::Bool());

}  // namespace
