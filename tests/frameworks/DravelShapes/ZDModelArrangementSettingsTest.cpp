// The canvas's gaps and alignments for the arranging commands travel with the
// canvas: saved and read back, kept by a duplicate, defaulted for files
// without them and kept in range for damaged ones.

#include <gtest/gtest.h>

#include <limits>

#include "DravelShapes/ZDModel.h"

namespace {

// Two tests send the four arrangement values through a property list, and one of them also through
// a duplicate, then compare the result with a Settings literal. settingsOf reads a fresh canvas,
// so the defaults are never written out as numbers, and expectSettings checks a canvas field by
// field. Brace lists are in the order column gap, row gap, column alignment, row alignment, and a
// reordered struct would silently change their meaning.
struct Settings {
    double column, row;
    int columnAlignment, rowAlignment;
};

Settings settingsOf(const ZDModel& m) {
    return {m.spaceBetweenObjectsInColumn(), m.spaceBetweenObjectsInRow(), m.columnAlignment(), m.rowAlignment()};
}

void expectSettings(const ZDModel& m, Settings s) {
    EXPECT_DOUBLE_EQ(m.spaceBetweenObjectsInColumn(), s.column);
    EXPECT_DOUBLE_EQ(m.spaceBetweenObjectsInRow(), s.row);
    EXPECT_EQ(m.columnAlignment(), s.columnAlignment);
    EXPECT_EQ(m.rowAlignment(), s.rowAlignment);
}

}  // namespace

TEST(ZDModelArrangementSettings, SavedReadBackAndDuplicated) {
    auto m = ZDModel::create();
    m->setSpaceBetweenObjectsInColumn(7.5, nullptr);
    m->setSpaceBetweenObjectsInRow(31, nullptr);
    m->setColumnAlignment(2, nullptr);
    m->setRowAlignment(1, nullptr);
    fnd::Value plist = m->propertyListRepresentation(nullptr);

    auto read = ZDModel::create();
    ASSERT_TRUE(read->loadPropertyListRepresentation(plist, nullptr, false));
    // The four numbers all differ, so two values swapped on the way through the plist would fail
    // here.
    expectSettings(*read, {7.5, 31, 2, 1});
    expectSettings(*m->duplicate(), {7.5, 31, 2, 1});
}

TEST(ZDModelArrangementSettings, MissingOrDamagedValuesKeepDefaultsAndRange) {
    const Settings defaults = settingsOf(*ZDModel::create());
    struct Case {
        const char* name;
        fnd::Value value;
        Settings expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each case stores one value under its key. Alignments are clamped: 9 reads as 2 and -4 as 0.
    // A gap that is NaN or a string falls back to the default.
    const Case cases[] = {
        {"none", fnd::Value(), defaults},
        {"ColumnAlignment", fnd::Value(9), {defaults.column, defaults.row, 2, defaults.rowAlignment}},
        {"RowAlignment", fnd::Value(-4), {defaults.column, defaults.row, defaults.columnAlignment, 0}},
        {"ColumnSpacing", fnd::Value(nan), defaults},
        {"RowSpacing", fnd::Value("wide"), defaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fnd::Value plist = ZDModel::create()->propertyListRepresentation(nullptr);
        // All four keys go first, so everything but the case's own value is read as missing.
        for (const char* key : {"ColumnSpacing", "RowSpacing", "ColumnAlignment", "RowAlignment"}) plist.remove(key);
        // A null value marks the case that stores nothing; its name is then only a trace label,
        // not a key.
        if (!c.value.isNull()) plist.set(c.name, c.value);
        auto read = ZDModel::create();
        ASSERT_TRUE(read->loadPropertyListRepresentation(plist, nullptr, false));
        expectSettings(*read, c.expected);
    }
}
