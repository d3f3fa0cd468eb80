// Opening and closing panes: 0.15 s linear animations on the main run loop
// (manual clock), the panes below following each step, the report 0.05 s
// after the end; one animation for an Alt- or Shift-click; a pane that
// leaves its group meanwhile; and one run on the real clock, bounded.
#include <gtest/gtest.h>

#include <chrono>

#include "foundation/NotificationCenter.h"
#include "inspectors.subproj/framework/ZDInspectorViews.h"
#include "inspectors.subproj/framework/ZDViewResizeAnimation.h"
#include "kit/Event.h"
#include "tests/inspectors.subproj/PaneTestSupport.h"

using namespace panetest;

namespace {

class PaneAnimationTest : public PaneFixture {
protected:
    std::unique_ptr<ZDContainingInspector> group(std::vector<fnd::Value> panes) {
        auto g = ZDContainingInspector::fromDictionary(groupDictionary("com.zorvworks.ZorvDravel.inspectorGroup.test", panes));
        g->containingView();
        return g;
    }
    static double height(const ZDContainingInspector& g, std::size_t i) { return pane(g, i)->view()->frame().size.height; }
    static double top(const ZDContainingInspector& g, std::size_t i) { return pane(g, i)->view()->frame().origin.y; }
    static double open(const ZDContainingInspector& g, std::size_t i) {
        return pane(g, i)->disclosableView()->expandedSize().height;
    }
    // The group's configuration reports.
    int reports(const ZDContainingInspector& g) {
        if (!token)
            token = fnd::NotificationCenter::defaultCenter().addObserver(
                ContainingInspectorConfigurationDidChangeNotification, &g, [this](const fnd::Notification&) { ++reported; });
        return reported;
    }
    fnd::ObserverToken token;
    int reported = 0;
};

TEST_F(PaneAnimationTest, AClosingPaneShrinksOverAFifteenthOfASecondAndThePanesBelowFollow) {
    useManualClock();
    auto g = group({paneDictionary("A"), paneDictionary("B")});
    const double full = open(*g, 0);
    ASSERT_GT(full, 32);
    reports(*g);
    pane(*g, 0)->toggleExpand(0);
    EXPECT_TRUE(g->isAnimating());
    EXPECT_FALSE(pane(*g, 0)->isExpanded()) << "the state it is going to";
    EXPECT_DOUBLE_EQ(height(*g, 0), full) << "nothing moves before the first frame";
    // Halfway: halfway down, B right below.
    clock->advance(0.075);
    fnd::RunLoop::main().processPending();
    EXPECT_NEAR(height(*g, 0), full - (full - 32) / 2, 1);
    EXPECT_DOUBLE_EQ(top(*g, 1), height(*g, 0));
    EXPECT_TRUE(g->isAnimating());
    clock->advance(0.076);
    fnd::RunLoop::main().processPending();
    EXPECT_FALSE(g->isAnimating());
    EXPECT_DOUBLE_EQ(height(*g, 0), 32);
    EXPECT_DOUBLE_EQ(top(*g, 1), 32);
    // Reported 0.05 s after the end, once.
    EXPECT_EQ(reports(*g), 0);
    runFor(0.1);
    EXPECT_EQ(reports(*g), 1);
    EXPECT_EQ(pane(*g, 0)->configuration()["visible"].stringValue(), "NO");
    // And open again.
    pane(*g, 0)->toggleExpand(0);
    runFor(0.16);
    EXPECT_DOUBLE_EQ(height(*g, 0), full);
    EXPECT_DOUBLE_EQ(top(*g, 1), full);
}

TEST_F(PaneAnimationTest, AltAndShiftClicksMoveEveryPaneInOneAnimation) {
    useManualClock();
    auto g = group({paneDictionary("A"), paneDictionary("B"), paneDictionary("C")});
    const double full = open(*g, 0);
    pane(*g, 1)->toggleExpand(kit::EventModifierFlags::Option);
    clock->advance(0.075);
    fnd::RunLoop::main().processPending();
    // A and C close together while B stays open.
    EXPECT_NEAR(height(*g, 0), (full + 32) / 2, 1);
    EXPECT_NEAR(height(*g, 2), (full + 32) / 2, 1);
    EXPECT_DOUBLE_EQ(height(*g, 1), full);
    EXPECT_DOUBLE_EQ(top(*g, 2), height(*g, 0) + height(*g, 1));
    runFor(0.1);
    EXPECT_EQ((std::vector<double>{height(*g, 0), height(*g, 1), height(*g, 2)}), (std::vector<double>{32, full, 32}));
    // A click during an animation: the running one jumps to its end first.
    pane(*g, 1)->toggleExpand(kit::EventModifierFlags::Shift);
    clock->advance(0.03);
    fnd::RunLoop::main().processPending();
    pane(*g, 0)->toggleExpand(kit::EventModifierFlags::Shift);
    EXPECT_DOUBLE_EQ(height(*g, 1), 32) << "the closing finished at once";
    runFor(0.2);
    EXPECT_EQ((std::vector<double>{height(*g, 0), height(*g, 1), height(*g, 2)}), (std::vector<double>{full, full, full}));
}

TEST_F(PaneAnimationTest, APaneLeavingItsGroupMidwayLetsTheAnimationFinish) {
    useManualClock();
    auto g = group({paneDictionary("A"), paneDictionary("B")});
    pane(*g, 0)->toggleExpand(kit::EventModifierFlags::Shift);
    clock->advance(0.05);
    fnd::RunLoop::main().processPending();
    auto gone = g->removeInspectorWithIdentifier(pane(*g, 0)->identifier());
    ASSERT_TRUE(gone);
    runFor(0.2);
    EXPECT_FALSE(g->isAnimating());
    EXPECT_DOUBLE_EQ(height(*g, 0), 32) << "the pane left behind closed";
    // A group dropped while animating leaves nothing behind on the loop.
    pane(*g, 0)->toggleExpand(0);
    g.reset();
    runFor(0.3);
}

TEST_F(PaneAnimationTest, OnTheRealClockAPaneClosesInAboutAFifteenthOfASecond) {
    auto g = group({paneDictionary("A"), paneDictionary("B")});
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    pane(*g, 0)->toggleExpand(0);
    int steps = 0;
    double last = height(*g, 0);
    // At most 2 s of the real clock.
    fnd::RunLoop::main().runUntil(
        [&] {
            if (height(*g, 0) != last) {
                ++steps;
                last = height(*g, 0);
            }
            return !g->isAnimating();
        },
        fnd::DefaultRunLoopMode, 2.0);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_FALSE(g->isAnimating());
    EXPECT_DOUBLE_EQ(height(*g, 0), 32);
    EXPECT_GE(elapsed, ZDViewResizeAnimation::PaneDuration - 0.01);
    EXPECT_LT(elapsed, 2.0);
    EXPECT_GE(steps, 2) << "it moved in steps, not at once";
}

}  // namespace

#include "kit/Menu.h"

namespace {

// The pane header's context menu runs what the Option- and Shift-clicks on
// the header do: each item and its gesture, from the same start, leave the
// panes in the same states.
TEST_F(PaneAnimationTest, TheHeaderMenuDoesWhatTheModifiedClicksDo) {
    useManualClock();
    struct Case {
        const char* item;
        unsigned gesture;
        std::vector<bool> start;  // A, B, C open; the header used is B's
    };
    const Case cases[] = {
        {"Show Only This Pane", kit::EventModifierFlags::Option, {true, false, true}},
        {"Collapse All Panes", kit::EventModifierFlags::Shift, {true, true, false}},   // on an open header
        {"Expand All Panes", kit::EventModifierFlags::Shift, {false, false, true}},    // on a closed header
    };
    auto states = [](const ZDContainingInspector& g) {
        std::vector<bool> out;
        for (std::size_t i = 0; i < 3; ++i) out.push_back(pane(g, i)->isExpanded());
        return out;
    };
    auto prepare = [&](const Case& c) {
        auto g = group({paneDictionary("A"), paneDictionary("B"), paneDictionary("C")});
        for (std::size_t i = 0; i < 3; ++i)
            if (pane(*g, i)->isExpanded() != c.start[i]) pane(*g, i)->toggleExpand(0);
        runFor(0.3);
        return g;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        auto byGesture = prepare(c);
        pane(*byGesture, 1)->toggleExpand(c.gesture);
        runFor(0.3);

        auto byMenu = prepare(c);
        ZDDisclosableView* header = pane(*byMenu, 1)->disclosableView();
        const draw::Point at = header->convertPointToView({150, 16}, nullptr);
        kit::Menu* menu = header->menuForEvent(kit::Event::mouse(kit::EventType::RightMouseDown, at, nullptr));
        ASSERT_NE(menu, nullptr);
        kit::MenuItem* item = nullptr;
        for (std::size_t i = 0; i < menu->numberOfItems(); ++i)
            if (menu->itemAt(i)->title() == c.item) item = menu->itemAt(i);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->target());
        item->target()->tryToPerform(item->action(), item);
        runFor(0.3);
        EXPECT_EQ(states(*byMenu), states(*byGesture));
        EXPECT_NE(states(*byMenu), c.start) << "the gesture changed something";
    }
    // The body of a pane has no such menu.
    auto g = group({paneDictionary("A")});
    ZDDisclosableView* v = pane(*g, 0)->disclosableView();
    EXPECT_EQ(v->menuForEvent(kit::Event::mouse(kit::EventType::RightMouseDown,
                                                v->convertPointToView({150, v->frame().size.height - 2}, nullptr), nullptr)),
              nullptr);
}

}  // namespace
