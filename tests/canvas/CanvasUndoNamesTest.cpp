// The names the canvas gives its undo steps (guides, the ruler origin, the
// label nudge, True Size Zoom, the text editor's spacing steps, the grid,
// page-break and ruler switches) are in the
// shipped undo-name table, so a translation of the table names them too.
#include <gtest/gtest.h>

#include "foundation/Bundle.h"
#include "foundation/Strings.h"

namespace {

TEST(CanvasUndoNames, EveryStepNameOfTheCanvasIsInTheShippedTable) {
    fnd::Bundle::setMainBundlePath(ZD_SOURCE_DIR);
    fnd::flushStringTables();
    const char* const absent = "(not in the table)";
    for (const char* name : {"Add Guide", "Move Guide", "Delete Guide", "Move Origin", "Reset Origin", "Nudge",
                             "True Size Zoom", "Tighten Line Spacing", "Loosen Line Spacing", "Line Spacing",
                             "Tighten Kerning", "Loosen Kerning", "Delete", "Rotation", "Show Grid Change",
                             "Show Page Breaks Change", "Show Rulers Change", "Show Magnets Change", "Show Links Change",
                             "Show Notes Change", "Show Canvas Origin Change", "Show Movement Handles Change",
                             "Show Extras Change"}) {
        SCOPED_TRACE(name);
        const std::string shown = fnd::localizedString(name, "UndoStrings", nullptr, absent);
        EXPECT_NE(shown, absent) << "no entry in UndoStrings.strings";
        EXPECT_EQ(shown, name) << "the English table names the step as it is";
    }
    fnd::flushStringTables();
    fnd::Bundle::setMainBundlePath("");
}

}  // namespace
