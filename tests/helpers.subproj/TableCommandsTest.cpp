// Make Table's fitting and the table commands.
#include "CanvasCommandsTestSupport.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/PropertyListContext.h"
#include "DravelShapes/ZDLayer.h"
#include "helpers.subproj/TableGroupFitter.h"

using namespace helperstest;

namespace {

using TableCommandsTest = CanvasCommandsTest;

// Lays out rows x columns graphics, row by row, 80 apart across and 50 down, and shifts them by -2
// to 2 in a fixed pattern, so that runs are repeatable. Row 1, column 2 lands at x = 160 + 13 % 5
// - 2 = 161 and y = 50 + 13 % 5 - 2 = 51. The caller's add makes the graphic at that place and so
// decides its kind and size.
std::vector<std::shared_ptr<Graphic>> roughGrid(TableCommandsTest& t, int rows, int columns,
                                                const std::function<std::shared_ptr<Graphic>(double, double)>& add) {
    std::vector<std::shared_ptr<Graphic>> out;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            out.push_back(add(c * 80.0 + ((r * 7 + c * 3) % 5) - 2, r * 50.0 + ((r * 3 + c * 5) % 5) - 2));
    (void)t;
    return out;
}

TEST_F(TableCommandsTest, TheFitterFindsTheGridOfARoughArrangement) {
    struct Case {
        int rows, columns;
    };
    // A single row and a single column are included because one axis then has just one line to
    // find; 2 x 4 would show rows and columns swapped.
    for (Case c : {Case{3, 3}, Case{1, 3}, Case{3, 1}, Case{2, 4}}) {
        SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.columns));
        TearDown();
        SetUp();
        openCanvas();
        auto graphics = roughGrid(*this, c.rows, c.columns, [&](double x, double y) { return box(x, y, 60, 30); });
        TableGroupFitter fitter(graphics);
        ASSERT_TRUE(fitter.fit());
        const TableGroupFit* best = fitter.bestFit();
        ASSERT_TRUE(best);
        EXPECT_EQ(best->rows, std::size_t(c.rows));
        EXPECT_EQ(best->columns, std::size_t(c.columns));
        // Every graphic in the cell of its place.
        for (std::size_t i = 0; i < best->assignments.size(); ++i) {
            ASSERT_NE(best->assignments[i], TableGroupFit::Empty);
            // An assignment is an index into the fitter's own list of graphics, so it is looked up
            // there and not in the vector passed in.
            const auto& g = fitter.graphics()[std::size_t(best->assignments[i])];
            const draw::Point p = g->center();
            // Cells run row by row, so i / columns is the row and i % columns the column. A 60 x
            // 30 box has its centre 15 below and 30 right of its corner: 15 / 50 = 0.3 and 30 / 80
            // = 0.375 are taken off. The shift of at most 2 adds no more than 0.04, far too little
            // to change the rounding.
            EXPECT_EQ(int(std::lround(p.y / 50.0 - 0.3)), int(i / best->columns));
            EXPECT_EQ(int(std::lround(p.x / 80.0 - 0.375)), int(i % best->columns));
        }
    }
}

TEST_F(TableCommandsTest, StretchIsCappedAndABinOfTwoSlidesToTheUpperMiddle) {
    openCanvas();
    // Stretched to the bin's 500, the narrow box would grow to 250 times its width of 2, hence the
    // uncapped cost of 249.
    auto wide = box(0, 0, 500, 10), narrow = box(0, 100, 2, 10);
    TableGroupFitter fitter({wide, narrow});
    TableGroupFitBin bin;
    bin.addGraphic(0, 0, 500, 500);
    EXPECT_EQ(bin.addGraphic(1, 0, 2, 2), 1);
    // Axis 1 (horizontal): the narrow one costs 100, not 249.
    EXPECT_DOUBLE_EQ(fitter.stretchBadnessOfBin(bin, 1), 100);
    // The middles are 250 and 1. With two in the bin the upper one, 250, is the target, so the
    // wide box stays and the narrow one slides 249.
    EXPECT_DOUBLE_EQ(fitter.slideBadnessOfBin(bin, 1), 249);
    EXPECT_DOUBLE_EQ(bin.slidToPosition, 250);
    // One graphic: it sits at its own middle.
    TableGroupFitBin one;
    one.addGraphic(1, 0, 2, 2);
    EXPECT_DOUBLE_EQ(fitter.slideBadnessOfBin(one, 1), 0);
    EXPECT_DOUBLE_EQ(one.slidToPosition, 1);
    // The last trial of an axis has one bin.
    auto trials = fitter.trialsOnAxis(0);
    ASSERT_FALSE(trials.empty());
    EXPECT_EQ(trials.back().binCount(), 1u);
    // The boxes lie at y = 0 and y = 100, so the trials begin with the two kept apart.
    EXPECT_GE(trials.front().binCount(), 2u);
}

TEST_F(TableCommandsTest, MakeTableFromAGridIsOneStepAndUndoesExactly) {
    openCanvas();
    auto graphics = roughGrid(*this, 3, 3, [&](double x, double y) { return box(x, y, 60, 30); });
    // Making the table may move the shifted boxes into line, so their bounds are kept to show that
    // the undo restores the rough places exactly.
    std::vector<draw::Rect> before;
    for (const auto& g : graphics) before.push_back(g->geometricBounds());
    select(graphics);
    settle();
    EXPECT_EQ(validate("makeTable:"), 1u);
    perform("makeTable:");
    ASSERT_EQ(selection()->count(), 1u);
    auto table = std::dynamic_pointer_cast<TableGroup>(selection()->selectedGraphics().front());
    ASSERT_TRUE(table);
    EXPECT_EQ(table->numberOfRows(), 3);
    EXPECT_EQ(table->numberOfColumns(), 3);
    EXPECT_EQ(canvas->graphics().size(), 1u);
    EXPECT_EQ(um->undoStackDepth(), 1u);
    EXPECT_EQ(um->undoActionName(), "Make Table");
    um->undo();
    ASSERT_EQ(canvas->graphics().size(), 9u);
    for (std::size_t i = 0; i < graphics.size(); ++i) {
        EXPECT_EQ(graphics[i]->geometricBounds(), before[i]);
        EXPECT_EQ(graphics[i]->group(), nullptr);
    }
    um->redo();
    ASSERT_EQ(canvas->graphics().size(), 1u);
    // The redo has to put the same graphics back into the same table object, not into a newly
    // built one, as the pointers are compared.
    for (const auto& g : graphics) EXPECT_EQ(g->group(), table.get());
}

TEST_F(TableCommandsTest, OneShapeIsATableOfOneCell) {
    openCanvas();
    auto a = box(10, 10);
    select({a});
    perform("makeTable:");
    auto table = std::dynamic_pointer_cast<TableGroup>(selection()->selectedGraphics().front());
    ASSERT_TRUE(table);
    EXPECT_EQ(table->numberOfRows() * table->numberOfColumns(), 1);
    // The single cell keeps the shape's place and size: there is nothing to line it up with.
    EXPECT_EQ(a->geometricBounds(), (draw::Rect{10, 10, 50, 40}));
}

TEST_F(TableCommandsTest, InsertingARowWhileTypingContinuesInTheNewCell) {
    openCanvas();
    auto graphics = roughGrid(*this, 3, 3, [&](double x, double y) { return box(x, y, 60, 30); });
    select(graphics);
    perform("makeTable:");
    auto table = std::dynamic_pointer_cast<TableGroup>(selection()->selectedGraphics().front());
    ASSERT_TRUE(table);
    Graphic* cell = table->graphicAtRow(1, 2);
    ASSERT_TRUE(cell && cell->textArea());
    gv->editTextArea(cell->textArea());
    EXPECT_EQ(validate("insertTableRow:"), 1u);
    perform("insertTableRow:");
    EXPECT_EQ(table->numberOfRows(), 4);
    // Typing was in row 1, column 2. The new row comes below it, so editing goes on in row 2 of
    // the same column.
    EXPECT_EQ(gv->editingGraphic(), table->graphicAtRow(2, 2));
    gv->endEditing();
    // Without typing the selection moves to the new column's cell.
    select({cell->shared_from_this()});
    perform("insertTableColumn:");
    EXPECT_EQ(table->numberOfColumns(), 4);
    ASSERT_EQ(selection()->count(), 1u);
    // The new column comes to the right of the cell's column 2, which makes its cell in the same
    // row (1, 3). Select Row then covers four cells, as the row has grown by one.
    EXPECT_EQ(selection()->selectedGraphics().front().get(), table->graphicAtRow(1, 3));
    // Select Row adds the row's cells.
    perform("selectRow:");
    EXPECT_EQ(selection()->count(), 4u);
}

// A file whose Rows x Columns does not match the cells reads as a table with
// no grid: the commands that work on the grid are off for its cells, in a
// typed cell and in a selected one, and sent anyway they change nothing.
TEST_F(TableCommandsTest, ATableReadWithoutItsGridTakesNoGridCommands) {
    openCanvas();
    auto graphics = roughGrid(*this, 2, 2, [&](double x, double y) { return box(x, y, 60, 30); });
    select(graphics);
    perform("makeTable:");
    auto made = std::dynamic_pointer_cast<TableGroup>(selection()->selectedGraphics().front());
    ASSERT_TRUE(made);
    fnd::Value plist = made->propertyListRepresentation(nullptr);
    // Four cells cannot fill a million columns. The import still returns a table, with its cells
    // but a grid of zero, and reports one error instead of failing.
    plist.set("Columns", 1000000);
    PropertyListImportContext context;
    auto table = std::dynamic_pointer_cast<TableGroup>(Graphic::graphicWithPropertyListRepresentation(plist, &context, false));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->numberOfRows() * table->numberOfColumns(), 0);
    EXPECT_EQ(context.errors(), std::vector<std::string>{"A table's rows and columns do not match its cells."});
    // The table read back takes the place of the one it was made from; settle() follows, so that
    // the canUndo() check at the end concerns the commands alone.
    canvas->removeGraphics({made.get()}, nullptr);
    canvas->addGraphic(table, nullptr);
    settle();
    // Taken from the plain list of graphics, since a table without rows and columns has no
    // position to look a cell up by.
    Graphic* cell = table->graphics().front().get();
    ASSERT_TRUE(cell && cell->textArea());
    const char* commands[] = {"insertTableRow:", "insertTableColumn:", "selectRow:", "selectColumn:"};
    select({cell->shared_from_this()});
    for (const char* c : commands) EXPECT_EQ(validate(c), 0u) << c << " with the cell selected";
    gv->editTextArea(cell->textArea());
    for (const char* c : commands) EXPECT_EQ(validate(c), 0u) << c << " while typing in the cell";
    gv->endEditing();
    const std::size_t cells = table->graphics().size();
    select({cell->shared_from_this()});
    // perform sends the command although validation refuses it, so the command itself has to stop
    // at the missing grid, without adding a cell or an undo step.
    perform("insertTableRow:");
    perform("insertTableColumn:");
    EXPECT_EQ(table->graphics().size(), cells);
    EXPECT_FALSE(um->canUndo());
}

}  // namespace
