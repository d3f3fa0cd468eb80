// A table's group rows and their labels in the light and the dark
// appearance: the row keeps a grey a little off the list's background, and
// the label stays readable on it.
#include <algorithm>
#include <string>
#include <vector>

#include "KitTestEnvironment.h"
#include "draw/Color.h"
#include "draw/Image.h"
#include "kit/SystemColors.h"
#include "kit/TableView.h"
#include "kit/Window.h"

using namespace kit;

namespace {

// Draws a small table in a window, photographs the window and reads single pixels back as
// lightness values, so appearance is judged by thresholds and not by exact colours. The data
// sources feed a long run of wide letters, which puts label strokes on the sampled pixel row. Each
// test changes some state (dark appearance, selection, bold), marks the table and its subviews for
// redrawing, displays, and then samples. The appearance is set through a free function and not on
// the window, so the fixture puts it back to light after each test.
class TableGroupRowDarkTest : public kittest::KitTest {
protected:
    void TearDown() override {
        setDarkAppearance(false);
        kittest::KitTest::TearDown();
    }
};

// Weighted sum of the channels scaled to 0 (black) to 1 (white); alpha is ignored. A grey of 230
// gives 230 / 255, about 0.90.
double lightness(draw::Rgba8 c) { return (0.299 * c.r + 0.587 * c.g + 0.114 * c.b) / 255.0; }

TEST_F(TableGroupRowDarkTest, GroupRowsAndTheirLabelsFollowTheAppearance) {
    // Declared before the window, so it is destroyed after the table that was given its address.
    struct Rows : TableViewDataSource, TableViewDelegate {
        long numberOfRowsInTableView(TableView&) override { return 3; }
        fnd::Value objectValueForTableColumn(TableView&, const TableColumn*, long r) override {
            return fnd::Value(r == 0 ? std::string("MMMMMMMMMMMMMMMMMMMM") : "row");
        }
        bool isGroupRow(TableView&, long r) override { return r == 0; }
    } rows;
    Window window(draw::Rect(0, 0, 300, 120));
    auto* table = window.contentView()->addSubview(std::make_unique<TableView>(draw::Rect(0, 0, 300, 120)));
    table->addTableColumn({"name", "Name", 300, true});
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    table->reloadData();
    window.makeKeyAndOrderFront();
    struct Look {
        double list, group, darkestInk, lightestInk;
    };
    // The list's background below the rows, the group row's ground at its
    // right end (past the label), and the range of the label's pixels.
    auto look = [&] {
        // Marked by hand so that displayIfNeeded has the table and its direct subviews to repaint
        // in the current appearance.
        table->setNeedsDisplay(true);
        for (const auto& v : table->subviews()) v->setNeedsDisplay(true);
        window.displayIfNeeded();
        auto shot = window.snapshot(1);
        EXPECT_TRUE(shot);
        // ASSERT_TRUE cannot be used in a lambda that returns a value. The zeroed Look makes the
        // checks on the light group grey and on the light ink fail.
        if (!shot) return Look{};
        const draw::Rect group = table->convertRectToView(table->rectOfRow(0), nullptr);
        const draw::Rect last = table->convertRectToView(table->rectOfRow(2), nullptr);
        // Snapshot rows run from the top; window coordinates run up from the bottom.
        const int h = int(shot->pixelHeight());
        // Flips the row's middle into snapshot rows: with h = 120, a row at y = 100 and 20 high
        // gives 120 - 110 = 10.
        const int gy = h - int(group.origin.y + group.size.height / 2);
        // The origin is the row's lower edge, so this lands four pixels under the last row; the
        // clamp to h - 1 keeps it inside the image.
        const int below = h - int(last.origin.y) + 4;
        // The ink range starts inverted, at 1 and 0, so the first sample replaces both ends.
        Look l{lightness(shot->colorAt(150, std::min(h - 1, below))), lightness(shot->colorAt(295, gy)), 1, 0};
        for (int x = 2; x < 150; ++x) {
            const double v = lightness(shot->colorAt(x, gy));
            l.darkestInk = std::min(l.darkestInk, v);
            l.lightestInk = std::max(l.lightestInk, v);
        }
        return l;
    };
    const Look light = look();
    EXPECT_NEAR(light.group, 0.90, 0.02) << "the light group grey";
    // The strip holds ground as well as strokes, so the label is found at the dark end here and at
    // the light end in the dark appearance.
    EXPECT_LT(light.darkestInk, 0.4) << "dark label on the light grey";

    setDarkAppearance(true);
    const Look dark = look();
    EXPECT_LT(dark.list, 0.4) << "a dark list";
    EXPECT_LT(dark.group, 0.45) << "the group row is dark too";
    EXPECT_GT(dark.group, dark.list) << "a little raised off the list";
    EXPECT_GT(dark.lightestInk, 0.7) << "a light label on the dark row";

    setDarkAppearance(false);
    // Fails if a grey picked in the dark outlives the switch back.
    const Look back = look();
    EXPECT_NEAR(back.group, light.group, 0.01);
}

}  // namespace

namespace {

// A selected row's text is drawn in white on the selection (plain and bold
// cells alike), where an unselected row's is dark on the list.
TEST_F(TableGroupRowDarkTest, ASelectedRowDrawsItsTextLightOnTheSelection) {
    // Both rows carry the same text and neither is declared a group row, so the selection is what
    // sets them apart.
    struct Rows : TableViewDataSource, TableViewDelegate {
        long numberOfRowsInTableView(TableView&) override { return 2; }
        fnd::Value objectValueForTableColumn(TableView&, const TableColumn*, long) override {
            return fnd::Value(std::string("MMMMMMMMMMMMMMMMMMMM"));
        }
    } rows;
    Window window(draw::Rect(0, 0, 300, 120));
    auto* table = window.contentView()->addSubview(std::make_unique<TableView>(draw::Rect(0, 0, 300, 120)));
    table->addTableColumn({"name", "Name", 300, true});
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    table->reloadData();
    window.makeKeyAndOrderFront();
    table->selectRowIndexes({0}, false);
    for (bool bold : {false, true}) {
        for (long r = 0; r < 2; ++r)
            if (auto* cell = dynamic_cast<TableCellView*>(table->viewAtColumn(0, r, true))) cell->setBold(bold);
        table->setNeedsDisplay(true);
        for (const auto& v : table->subviews()) v->setNeedsDisplay(true);
        window.displayIfNeeded();
        auto shot = window.snapshot(1);
        ASSERT_TRUE(shot);
        const int h = int(shot->pixelHeight());
        auto inkRange = [&](long row) {
            const draw::Rect r = table->convertRectToView(table->rectOfRow(row), nullptr);
            const int y = h - int(r.origin.y + r.size.height / 2);
            double lo = 1, hi = 0;
            for (int x = 2; x < 150; ++x) {
                const double v = lightness(shot->colorAt(x, y));
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            return std::pair{lo, hi};
        };
        const auto [selectedLo, selectedHi] = inkRange(0);
        const auto [otherLo, otherHi] = inkRange(1);
        // In the selected row the text is the lightest sample and the ground the darkest; in the
        // other row the two swap places.
        EXPECT_GT(selectedHi, 0.9) << "white text on the selection, bold " << bold;
        EXPECT_LT(selectedLo, 0.7) << "on the selection colour, bold " << bold;
        EXPECT_LT(otherLo, 0.4) << "dark text on the list, bold " << bold;
        EXPECT_GT(otherHi, 0.9) << "on the light list, bold " << bold;
    }
}

}  // namespace
