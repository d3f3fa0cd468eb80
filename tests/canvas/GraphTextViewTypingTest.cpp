// Typing in the canvas's text editor: keys change the edited text at once,
// and the whole of what was typed is one undo step when editing ends.

#include "support/CanvasHost.h"

#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphTextView.h"
#include "canvas/GraphicView.h"
#include "foundation/RunLoop.h"
#include "kit/Menu.h"
#include "kit/Event.h"
#include "kit/Window.h"

namespace {

using canvashost::CanvasHostTest;

class GraphTextViewTyping : public CanvasHostTest {
protected:
    void SetUp() override {
        CanvasHostTest::SetUp();
        box = canvashost::addBox(canvas, 20, 20, "Hello");
        undo->removeAllActions();
    }
    void type(const std::string& characters) {
        window()->sendEvent(kit::Event::key(kit::EventType::KeyDown, characters, characters, 0, 0, false, window()));
    }
    std::shared_ptr<Graphic> box;
};

TEST_F(GraphTextViewTyping, KeysEditTheTextAndEndingEditingIsOneUndoStep) {
    GraphTextView* editor = gv->startEditingText(box->textArea());
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(window()->firstResponder(), editor);
    EXPECT_TRUE(box->textArea()->isEditing());
    editor->setSelectedRange({5, 0});
    type("!");
    type("!");
    type("\x7f");  // Backspace
    type("?");
    editor->setSelectedRange({0, 1});
    type("J");
    EXPECT_EQ(box->textArea()->string(), "Jello!?");
    EXPECT_EQ(editor->selectedRange().location, 1u);
    type("\r");
    EXPECT_EQ(box->textArea()->string(), "J\nello!?");
    EXPECT_EQ(box->textArea()->layout().lineCount(), 2u);
    EXPECT_FALSE(undo->canUndo()) << "nothing is recorded while typing";

    type("\x1b");  // Escape ends editing
    EXPECT_EQ(gv->editorView(), nullptr);
    EXPECT_FALSE(box->textArea()->isEditing());
    ASSERT_TRUE(undo->canUndo());
    EXPECT_EQ(undo->undoActionName(), "Typing");
    undo->undo();
    EXPECT_EQ(box->textArea()->string(), "Hello");
    undo->redo();
    EXPECT_EQ(box->textArea()->string(), "J\nello!?");
}

TEST_F(GraphTextViewTyping, DeletingTheEditedGraphicKeepsTheTypingAsTheStepBefore) {
    viewModel()->currentSelection()->clearAndSelectGraphic(box);
    GraphTextView* editor = gv->editTextArea(box->textArea());
    ASSERT_NE(editor, nullptr);
    type("N");
    type("o");
    const std::size_t count = canvas->graphics().size();
    ASSERT_TRUE(gv->tryToPerform(kit::Selector("delete:"), nullptr));
    EXPECT_EQ(gv->editorView(), nullptr);
    EXPECT_EQ(canvas->graphics().size(), count - 1);
    undo->undo();  // the delete (same event as the typing's commit)
    ASSERT_EQ(canvas->graphics().size(), count);
    EXPECT_EQ(box->textArea()->string(), "Hello");
    undo->redo();
    EXPECT_EQ(canvas->graphics().size(), count - 1);
    EXPECT_EQ(box->textArea()->string(), "No");
}

TEST_F(GraphTextViewTyping, DeletingAtTheEdgesChangesNothing) {
    GraphTextView* editor = gv->startEditingText(box->textArea());
    ASSERT_NE(editor, nullptr);
    editor->setSelectedRange({0, 0});
    type("\x7f");
    editor->setSelectedRange({5, 0});
    ASSERT_TRUE(editor->tryToPerform(kit::Selector("deleteForward:"), nullptr));
    gv->endEditing();
    EXPECT_EQ(box->textArea()->string(), "Hello");
    EXPECT_FALSE(undo->canUndo());
}

TEST_F(GraphTextViewTyping, ReturnOnTheCanvasEditsTheSelectedTextWithAllOfItSelected) {
    viewModel()->currentSelection()->clearAndSelectGraphic(box);
    ASSERT_TRUE(window()->makeFirstResponder(gv));
    type("\r");
    GraphTextView* editor = gv->editorView();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(window()->firstResponder(), editor);
    EXPECT_EQ(editor->selectedRange(), (draw::Range{0, 5}));
    type("B");
    type("y");
    type("e");
    EXPECT_EQ(box->textArea()->string(), "Bye");
    type("\x1b");
    EXPECT_EQ(gv->editorView(), nullptr);
    EXPECT_EQ(undo->undoActionName(), "Typing");
    undo->undo();
    EXPECT_EQ(box->textArea()->string(), "Hello");
}

TEST_F(GraphTextViewTyping, ReturnWithNothingEditableSelectedOpensNoEditor) {
    viewModel()->currentSelection()->clearSelection();
    ASSERT_TRUE(window()->makeFirstResponder(gv));
    type("\r");
    EXPECT_EQ(gv->editorView(), nullptr);
    box->layer()->setIsLocked(true, nullptr);
    viewModel()->currentSelection()->clearAndSelectGraphic(box);
    type("\r");
    EXPECT_EQ(gv->editorView(), nullptr) << "text on a locked layer is not edited";
}

TEST_F(GraphTextViewTyping, AnUndoInTheEditorThatChangesTheSelectionClosesItAfterItsOwnCall) {
    // The document's step being undone selects another graphic: the editor,
    // still inside its undo, must outlive that call and close on the next turn.
    auto other = canvashost::addBox(canvas, 200, 20, "Other");
    auto sel = viewModel()->currentSelection();
    sel->clearAndSelectGraphic(other);
    ASSERT_TRUE(gv->tryToPerform(kit::Selector("delete:"), nullptr));
    fnd::RunLoop::main().processPending();  // the event's undo group closes with the selection it began with
    ASSERT_TRUE(undo->canUndo());
    sel->clearAndSelectGraphic(box);
    GraphTextView* editor = gv->editTextArea(box->textArea());
    ASSERT_NE(editor, nullptr);

    ASSERT_TRUE(editor->tryToPerform(kit::Selector("undo:"), nullptr));
    ASSERT_EQ(sel->count(), 1u);
    ASSERT_EQ(sel->selectedGraphics().back(), other) << "the undone delete selects what it brings back";
    EXPECT_EQ(gv->editorView(), editor) << "not closed from inside its own undo";
    fnd::RunLoop::main().processPending();
    EXPECT_EQ(gv->editorView(), nullptr) << "closed on the next turn, as the selection leaves it out";
    EXPECT_FALSE(box->textArea()->isEditing());
    EXPECT_EQ(box->textArea()->string(), "Hello");
}

TEST_F(GraphTextViewTyping, TextTypedBeforeAnUndoThatLeavesTheEditorCanBeRedone) {
    // The document's step before the editing: the edited shape's own
    // creation (its undo removes the shape from inside the editor's undo),
    // or deleting another shape (its undo changes the selection).
    fnd::UndoManager* um = undo;
    auto sel = viewModel()->currentSelection();
    for (const bool ownCreation : {true, false}) {
        SCOPED_TRACE(ownCreation ? "creation of the edited shape" : "delete of another shape");
        um->removeAllActions();
        std::shared_ptr<Graphic> edited = box;
        std::shared_ptr<Graphic> other;
        if (ownCreation) {
            edited = canvashost::addBox(canvas, 20, 120, "Hello");
            ZDLayer* layer = edited->layer();
            layer->takeOutGraphic(*edited, nullptr);
            layer->addGraphic(edited, um);
            um->setActionName("Create");
        } else {
            other = canvashost::addBox(canvas, 200, 20, "Other");
            sel->clearAndSelectGraphic(other);
            ASSERT_TRUE(gv->tryToPerform(kit::Selector("delete:"), nullptr));
        }
        fnd::RunLoop::main().processPending();
        sel->clearAndSelectGraphic(edited);
        GraphTextView* editor = gv->startEditingText(edited->textArea());
        ASSERT_NE(editor, nullptr);
        editor->setSelectedRange({5, 0});
        type("!");
        type("!");
        ASSERT_EQ(edited->textArea()->string(), "Hello!!");
        // Undo takes back the typing, then the step before, which ends the editing.
        ASSERT_TRUE(editor->tryToPerform(kit::Selector("undo:"), nullptr));
        EXPECT_EQ(edited->textArea()->string(), "Hello");
        ASSERT_TRUE(editor->tryToPerform(kit::Selector("undo:"), nullptr));
        fnd::RunLoop::main().processPending();
        EXPECT_EQ(gv->editorView(), nullptr);
        if (ownCreation) EXPECT_FALSE(edited->layer());
        else EXPECT_TRUE(other->layer());
        // Redo brings back that step, then what was typed.
        ASSERT_TRUE(um->canRedo());
        um->redo();
        if (ownCreation) EXPECT_TRUE(edited->layer());
        else EXPECT_FALSE(other->layer());
        ASSERT_TRUE(um->canRedo()) << "the typing can be redone";
        EXPECT_EQ(um->redoActionName(), "Typing");
        um->redo();
        EXPECT_EQ(edited->textArea()->string(), "Hello!!");
        um->undo();
        EXPECT_EQ(edited->textArea()->string(), "Hello");
    }
}

TEST_F(GraphTextViewTyping, AnUndoOrRedoSentPastTheEditorRecordsTheTypingFirst) {
    // The document's undo manager asked directly (a script, the Edit menu of
    // a window whose focus is elsewhere) while the editor holds typing.
    fnd::UndoManager* um = undo;
    auto sel = viewModel()->currentSelection();
    auto created = canvashost::addBox(canvas, 20, 120, "Hello");
    ZDLayer* layer = created->layer();
    layer->takeOutGraphic(*created, nullptr);
    um->removeAllActions();
    layer->addGraphic(created, um);
    um->setActionName("Create");
    fnd::RunLoop::main().processPending();
    sel->clearAndSelectGraphic(created);
    GraphTextView* editor = gv->startEditingText(created->textArea());
    ASSERT_NE(editor, nullptr);
    editor->setSelectedRange({5, 0});
    type("!");
    type("!");

    um->undo();
    EXPECT_EQ(gv->editorView(), nullptr) << "the editing ended before the undo";
    EXPECT_EQ(created->layer(), layer) << "the undo took back the typing, not the creation";
    EXPECT_EQ(created->textArea()->string(), "Hello");
    EXPECT_EQ(um->undoActionName(), "Create");
    EXPECT_EQ(um->redoActionName(), "Typing");
    um->undo();
    EXPECT_EQ(created->layer(), nullptr);
    um->redo();
    um->redo();
    EXPECT_EQ(created->layer(), layer);
    EXPECT_EQ(created->textArea()->string(), "Hello!!") << "what was typed comes back";

    // Typing while there is something to redo: the redo first records the
    // typing, a new change, which leaves nothing to redo; the typing stays.
    um->undo();
    ASSERT_TRUE(um->canRedo());
    editor = gv->startEditingText(created->textArea());
    ASSERT_NE(editor, nullptr);
    editor->setSelectedRange({5, 0});
    type("?");
    um->redo();
    EXPECT_EQ(gv->editorView(), nullptr);
    EXPECT_EQ(created->textArea()->string(), "Hello?");
    EXPECT_FALSE(um->canRedo());
    EXPECT_EQ(um->undoActionName(), "Typing");
    um->undo();
    EXPECT_EQ(created->textArea()->string(), "Hello");

    // The same through the editor: with typing after the document's undo
    // the editor offers no redo, and a Redo sent to it keeps what was typed.
    ASSERT_TRUE(um->canRedo());
    editor = gv->startEditingText(created->textArea());
    ASSERT_NE(editor, nullptr);
    editor->setSelectedRange({5, 0});
    type("#");
    kit::MenuItem redoItem("Redo", kit::Selector("redo:"), "");
    EXPECT_FALSE(editor->validateMenuItem(redoItem)) << redoItem.title();
    editor->tryToPerform(kit::Selector("redo:"), nullptr);
    EXPECT_EQ(created->textArea()->string(), "Hello#");
    EXPECT_FALSE(um->canRedo());
}

}  // namespace
