// The align and distribute commands: each hands the selection, the canvas
// and the undo manager to a new align helper with its fixed codes.
#include "DravelShapes/ZDModel.h"
#include "canvas/GraphicView.h"
#include "foundation/UndoManager.h"
#include "helpers.subproj/AlignHelper.h"
#include "helpers.subproj/TextAlignHelper.h"
#include "helpers.subproj/GraphicViewCommandSupport.h"

namespace canvascommands {

namespace {

// One row holds the fixed arguments of a makeColumn or makeRow call; the selection, canvas and
// undo manager are fetched when the command runs.
struct AlignCommand {
    const char* action;
    bool column;
    int alignment;  // -2: the canvas's stored column or row alignment
    // Handed to the helper unchanged: 0 in the align rows, 1 in the distribute and offset rows, 2
    // in the spread rows.
    int spacing;
    bool toPage;
};

// The -1 of the offset and spread rows reaches the helper as it stands; -2 is the one alignment
// value replaced before the call.
constexpr AlignCommand alignCommands[] = {
    {"alignLeftEdges:", true, 0, 0, false},
    {"alignRightEdges:", true, 2, 0, false},
    {"alignVerticalCenters:", true, 1, 0, false},
    {"alignTopEdges:", false, 0, 0, false},
    {"alignBottomEdges:", false, 2, 0, false},
    {"alignHorizontalCenters:", false, 1, 0, false},
    {"distributeColumn:", true, 1, 1, false},
    {"distributeRow:", false, 1, 1, false},
    {"alignColumn:", true, -2, 0, false},
    {"alignRow:", false, -2, 0, false},
    {"alignLeftEdgeToCanvas:", true, 0, 0, true},
    {"alignRightEdgeToCanvas:", true, 2, 0, true},
    {"alignVerticalCentersToCanvas:", true, 1, 0, true},
    {"alignTopEdgeToCanvas:", false, 0, 0, true},
    {"alignBottomEdgeToCanvas:", false, 2, 0, true},
    {"alignHorizontalCentersToCanvas:", false, 1, 0, true},
    {"distributeColumnAlongCanvas:", true, 1, 1, true},
    {"distributeRowAlongCanvas:", false, 1, 1, true},
    {"offsetVertically:", true, -1, 1, false},
    {"offsetHorizontally:", false, -1, 1, false},
    {"spreadColumn:", true, -1, 2, false},
    {"spreadRow:", false, -1, 2, false},
};

}  // namespace

void registerAlignCommands() {
    struct TextCommand {
        const char* action;
        bool horizontal;
        int code;
    };
    // The loop variable ends with each pass while the handler is stored and run later, so the
    // handler captures its own copy of t.
    for (TextCommand t : {TextCommand{"alignLeft:", true, 0}, TextCommand{"alignCenter:", true, 1},
                          TextCommand{"alignRight:", true, 2}, TextCommand{"alignJustified:", true, 3},
                          TextCommand{"alignTop:", false, 0}, TextCommand{"alignMiddle:", false, 1},
                          TextCommand{"alignBottom:", false, 2}})
        GraphicView::registerCommand(t.action, [t](GraphicView& view, kit::Object*) {
            auto helper = TextAlignHelper::textAlignHelper();
            if (t.horizontal) helper->align(t.code, selectedGraphics(view), view.undoManager());
            else helper->place(t.code, selectedGraphics(view), view.undoManager());
        });
    // Middle first, then centred: one step.
    GraphicView::registerCommand("alignMiddleCenter:", [](GraphicView& view, kit::Object*) {
        fnd::UndoManager* um = view.undoManager();
        // place and align each receive the undo manager, so the outer group is what lets a single
        // undo reverse both. The same null test guards begin and end, which keeps the pair
        // balanced.
        if (um) um->beginUndoGrouping();
        TextAlignHelper::textAlignHelper()->place(1, selectedGraphics(view), um);
        TextAlignHelper::textAlignHelper()->align(1, selectedGraphics(view), um);
        if (um) um->endUndoGrouping();
    });
    for (const AlignCommand& c : alignCommands)
        GraphicView::registerCommand(c.action, [c](GraphicView& view, kit::Object*) {
            ZDModel* model = view.graphModel();
            auto helper = AlignHelper::alignHelper();
            int alignment = c.alignment;
            // The stored alignment is read when the command runs, so a later change of the
            // canvas's setting is picked up. For alignRow: with a rowAlignment() of 2 the call
            // becomes makeRow(2, 0, ...); without a canvas the alignment falls back to 0.
            if (alignment == -2) alignment = model ? (c.column ? model->columnAlignment() : model->rowAlignment()) : 0;
            Graphics graphics = selectedGraphics(view);
            if (c.column) helper->makeColumn(alignment, c.spacing, graphics, model, c.toPage, view.undoManager());
            else helper->makeRow(alignment, c.spacing, graphics, model, c.toPage, view.undoManager());
        });
}

}  // namespace canvascommands
