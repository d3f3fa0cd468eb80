// Attributed mouse tips (several lines, placed outside their rectangle,
// shown after a delay on the run loop's clock) and two-column tables.

#include <gtest/gtest.h>

#include "ZorvAppKit/ZAAttributedTable.h"
#include "ZorvAppKit/ZAMouseTipWindow.h"
#include "draw/AttributedString.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/Screen.h"

namespace {

TEST(AttributedTable, LeftKeysStartAtTheIndentAndValuesStayOnTheirLine) {
    fnd::Value d;
    d.set("b", fnd::Value(2));
    d.set("a", fnd::Value("one\ntwo"));
    const draw::AttributedString table = ZATableFromDict(d, {}, {}, 12);
    EXPECT_EQ(table.string(), "a\tone two\nb\t2");
    const draw::ParagraphStyle& style = table.attributesAtIndex(0).paragraphStyleOrDefault();
    ASSERT_EQ(style.tabStops.size(), 1u);
    EXPECT_EQ(style.tabStops[0].type, draw::TabStopType::Left);
    EXPECT_EQ(style.firstLineHeadIndent, 12);
    EXPECT_EQ(style.headIndent, style.tabStops[0].location) << "wrapped values keep to their column";
    EXPECT_TRUE(ZATableFromDict(fnd::Value("not a dictionary"), {}, {}, 0).empty());
}

TEST(AttributedTip, ShownBelowItsRectangleAfterTheDelayAndHiddenByItsOwner) {
    kit::Application::shared();
    auto clock = std::make_shared<fnd::ManualClock>(500.0);
    fnd::RunLoop::main().setClock(clock);
    ZAMouseTipWindow& tip = ZAMouseTipWindow::sharedMouseTipWindow();
    tip.hide();
    const draw::Rect screen = kit::Screen::mainScreenVisibleFrame();
    const draw::Rect active(screen.minX() + 20, screen.maxY() - 60, 10, 10);
    int owner = 0;
    tip.setOwner(&owner);
    tip.showMouseTipWithAttributedTitle(draw::AttributedString("one\ntwo\nthree"), active, 300, draw::RectEdge::MinY, 0.5);
    EXPECT_FALSE(tip.isVisible()) << "waits for the delay";
    clock->advance(0.6);
    fnd::RunLoop::main().processPending();
    ASSERT_TRUE(tip.isVisible());
    EXPECT_EQ(tip.attributedTitleLineCount(), 3u);
    EXPECT_EQ(tip.text(), "one\ntwo\nthree");
    EXPECT_LE(tip.frame().maxY(), active.minY());
    EXPECT_LE(tip.frame().size.width, 300);

    // A plain tip replaces it; a hide by someone else leaves it.
    tip.showTextAtPoint("12 pt", {screen.minX() + 100, screen.maxY() - 100});
    EXPECT_EQ(tip.text(), "12 pt");
    tip.hideMouseTipForOwner(nullptr);
    EXPECT_TRUE(tip.isVisible());
    tip.hideMouseTipForOwner(&owner);
    EXPECT_FALSE(tip.isVisible());
    tip.setOwner(nullptr);
    // The desktop's own notices of the window's moves are taken now, not in a later test.
    kit::Application::shared().processEvents();
    fnd::RunLoop::main().removeAllPending();
}

}  // namespace
