// The table commands: a table fitted to the selected shapes, a row or a
// column inserted after the current cell's, and a row or column selected.
#include "DravelShapes/ConnectedGraphic.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "helpers.subproj/GraphicViewCommandSupport.h"
#include "helpers.subproj/TableGroupFitter.h"

namespace canvascommands {

namespace {

// The cell worked on: the graphic whose text is edited, else the first selected.
Graphic* currentCell(GraphicView& view) {
    if (Graphic* g = view.editingGraphic()) return g;
    Graphics selected = selectedGraphics(view);
    return selected.empty() ? nullptr : selected.front().get();
}

void makeTable(GraphicView& view) {
    ZDSelection* sel = view.selection();
    if (!sel) return;
    fnd::UndoManager* um = view.undoManager();
    Graphics candidates;
    for (const auto& g : onCanvas(view, sel->orderedSelectedGraphics())) {
        // Only loose shapes can become cells: lines, locked graphics, line labels and members of a
        // group are passed over.
        if (g->isSolidGraphic() && !g->isLocked() && !g->isLineLabel() && !g->group()) candidates.push_back(g);
        // A connected shape lets go of its ends.
        if (auto* connected = dynamic_cast<ConnectedGraphic*>(g.get())) {
            connected->setHead(nullptr, um);
            connected->setTail(nullptr, um);
        }
    }
    Graphics tables;
    // Kept apart from the step's result, which only says whether a table was made; a failed fit
    // has to beep once the step is over.
    bool refused = false;
    asOneStep(view, "Make Table", [&] {
        // With one candidate, that shape alone is made into a table; with none the loop does
        // nothing and the step reports no change. From two on, the fitter must first find an
        // arrangement.
        if (candidates.size() < 2) {
            for (const auto& g : candidates)
                if (auto t = TableGroupFitter::tableWithGraphic(g, um)) tables.push_back(t);
        } else {
            TableGroupFitter fitter(candidates);
            if (!fitter.fit()) refused = true;
            else if (auto t = fitter.bestFitWithUndoManager(um)) tables.push_back(t);
        }
        return !tables.empty();
    });
    if (refused) beep();
    if (!tables.empty()) sel->clearAndSelectGraphics(tables);
}

// Duplicates the current cell's row or column and moves on to the new cell beside it. For a cell
// at row 2, column 1, a new row gives the cell at (3, 1) and a new column the one at (2, 2).
void insertLine(GraphicView& view, bool row) {
    Graphic* cell = currentCell(view);
    auto* table = cell ? dynamic_cast<TableGroup*>(cell->group()) : nullptr;
    int r = 0, c = 0;
    if (!table || !table->rowAndColumnOfGraphic(cell, r, c)) return;
    // Read before the table changes, because it decides afterwards whether text editing or the
    // selection moves to the new cell.
    const bool editing = view.editingGraphic() != nullptr;
    Graphic* fresh = nullptr;
    asOneStep(view, row ? "Insert Row" : "Insert Column", [&] {
        if (row) table->duplicateRow(r, view.undoManager());
        else table->duplicateColumn(c, view.undoManager());
        // Also the test of success: when no cell is found at the next index, the step reports no
        // change and neither editing nor selection moves.
        fresh = row ? table->graphicAtRow(r + 1, c) : table->graphicAtRow(r, c + 1);
        return fresh != nullptr;
    });
    if (!fresh) return;
    if (editing) {
        std::vector<TextArea*> texts;
        fresh->addEditableText(texts);
        if (!texts.empty()) view.editTextArea(texts.front());
    } else if (ZDSelection* sel = view.selection()) {
        // Just the old cell is taken out, so other selected graphics stay selected beside the new
        // one.
        sel->deselectGraphic(cell);
        sel->selectGraphic(fresh->shared_from_this());
    }
}

// Adds the cells of the current row or column to the selection without clearing it first. For a
// row 2 in a table of four columns it goes through (2, 0) to (2, 3), skipping places without a
// graphic.
void selectLine(GraphicView& view, bool row) {
    Graphic* cell = currentCell(view);
    auto* table = cell ? dynamic_cast<TableGroup*>(cell->group()) : nullptr;
    ZDSelection* sel = view.selection();
    int r = 0, c = 0;
    if (!table || !sel || !table->rowAndColumnOfGraphic(cell, r, c)) return;
    // The bracket makes the cells one selection change instead of one for each cell.
    sel->beginSelectionChange();
    for (int i = 0; i < (row ? table->numberOfColumns() : table->numberOfRows()); ++i)
        if (Graphic* g = row ? table->graphicAtRow(r, i) : table->graphicAtRow(i, c)) sel->selectGraphic(g->shared_from_this());
    sel->endSelectionChange();
}

}  // namespace

void registerTableCommands() {
    GraphicView::registerCommand("makeTable:", [](GraphicView& v, kit::Object*) { makeTable(v); });
    GraphicView::registerCommand("insertTableRow:", [](GraphicView& v, kit::Object*) { insertLine(v, true); });
    GraphicView::registerCommand("insertTableColumn:", [](GraphicView& v, kit::Object*) { insertLine(v, false); });
    GraphicView::registerCommand("selectRow:", [](GraphicView& v, kit::Object*) { selectLine(v, true); });
    GraphicView::registerCommand("selectColumn:", [](GraphicView& v, kit::Object*) { selectLine(v, false); });
}

}  // namespace canvascommands
