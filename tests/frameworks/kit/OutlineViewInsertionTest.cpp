// Rows inserted into an outline open from no height on the run loop's clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/RunLoop.h"
#include "kit/OutlineView.h"

namespace {

// Drives an outline over a flat list of strings with a hand-advanced clock and checks an inserted
// row's height at chosen moments. Names is both data source and delegate: an item is the address
// of a string in rows, a null item is the root, and rows are 30 high. For each insertion rows
// changes first, then insertItems gets the new index.
class Names : public kit::OutlineViewDataSource, public kit::OutlineViewDelegate {
public:
    std::vector<std::string> rows = {"a", "b"};
    long numberOfChildrenOfItem(kit::OutlineView&, kit::OutlineItem item) override {
        return item ? 0 : static_cast<long>(rows.size());
    }
    kit::OutlineItem childOfItem(kit::OutlineView&, long index, kit::OutlineItem) override {
        return &rows[static_cast<std::size_t>(index)];
    }
    double heightOfRowByItem(kit::OutlineView&, kit::OutlineItem) override { return 30; }
};

TEST(OutlineViewInsertion, NewRowsOpenOverTheAnimationOnTheClock) {
    auto clock = std::make_shared<fnd::ManualClock>(500.0);
    fnd::RunLoop::main().setClock(clock);
    Names names;
    names.rows.reserve(8);  // the items are the strings' addresses: keep them in place
    auto o = std::make_unique<kit::OutlineView>();
    o->addTableColumn({"name", "Name", 100, false});
    o->setDataSource(&names);
    o->setDelegate(&names);
    o->reloadData();
    // This shifts "b" into the third slot, so the address that stood for "b" now holds "new":
    // items identify slots, not strings.
    names.rows.insert(names.rows.begin() + 1, "new");
    o->insertItems({1}, nullptr, true);
    ASSERT_EQ(o->numberOfRows(), 3);
    EXPECT_TRUE(o->isAnimatingInsertion());
    EXPECT_LE(o->rectOfRow(1).size.height, 1.0);
    struct Step {
        double after;
        // Bounds on the new row's height: about half of 30 at 0.1, exactly 30 at 0.2.
        double low, high;
    } steps[] = {{0.05, 6, 9}, {0.1, 14, 16}, {0.2, 30, 30}};
    for (const Step& s : steps) {
        // The times count from the start at 500, but advance takes a difference: going from 0.05
        // to 0.1 moves the clock by 0.05.
        clock->advance(s.after - (clock->now() - 500.0));
        fnd::RunLoop::main().processPending();
        EXPECT_GE(o->rectOfRow(1).size.height, s.low) << s.after;
        EXPECT_LE(o->rectOfRow(1).size.height, s.high) << s.after;
        EXPECT_EQ(o->rectOfRow(2).origin.y, 30 + o->rectOfRow(1).size.height);  // the rows below follow
    }
    EXPECT_FALSE(o->isAnimatingInsertion());
    // Without animation the row has its height at once; going away mid-animation is safe.
    names.rows.push_back("last");
    o->insertItems({3}, nullptr, false);
    EXPECT_EQ(o->rectOfRow(3).size.height, 30);
    names.rows.insert(names.rows.begin(), "first");
    o->insertItems({0}, nullptr, true);
    o.reset();
    clock->advance(0.1);
    fnd::RunLoop::main().processPending();
    // The main run loop outlives this test, so the manual clock must not stay installed.
    fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
}

}  // namespace
