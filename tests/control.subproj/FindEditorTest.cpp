// Find, replace and spelling with the canvas view's text editor: a match
// opens its text in the editor, Replace works on the editor's selection,
// Replace All lets the editor replace in its own text, and the editor hands
// Find Next Misspelling to the window.

#include "ControlTestSupport.h"
#include "ZorvAppKit/ZAFindPattern.h"
#include "canvas/GraphTextView.h"
#include "canvas/GraphicView.h"
#include "kit/SpellChecker.h"
#include "control.subproj/ZDWindowFind.h"

using namespace controltest;

namespace {

using FindEditorTest = ControlTest;

// Runs find, replace and spelling commands on small text boxes and checks the editor's selection,
// the texts and the undo state afterwards. A find opens an editor on the matching text, and
// Replace then works on that editor's selection, so the find has to come first. The view is asked
// for its editor again after a command that may have moved on to another text. Ranges are written
// as a start and a length.
std::string textOf(const std::shared_ptr<Graphic>& g) { return g->textArea()->contents().string(); }

TEST_F(FindEditorTest, AFoundMatchIsSelectedInTheEditorAndReplacedThere) {
    DravelWindowController* wc = open(1);
    auto g1 = addBox(doc->canvas(0), 0, 0, "one plum, two plums");
    GraphicView* gv = wc->graphicView();
    ASSERT_NE(gv, nullptr);
    EXPECT_FALSE(wc->finder().selectedString());  // no editor yet

    ZAFindPattern plum("plum");
    ASSERT_TRUE(wc->findPattern(plum, false, false));
    GraphTextView* editor = gv->editorView();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->delegate(), g1->textArea());
    EXPECT_EQ(gv->editingGraphic(), g1.get());
    // "one " takes offsets 0 to 3, so the match starts at 4.
    EXPECT_EQ(editor->selectedRange(), (draw::Range{4, 4}));
    EXPECT_EQ(editor->findIndicatorRange(), (draw::Range{4, 4}));
    EXPECT_EQ(wc->finder().selectedString(), "plum");

    wc->finder().replaceSelectionWithString("pear");
    EXPECT_EQ(textOf(g1), "one pear, two plums");
    EXPECT_EQ(doc->undoManager()->undoActionName(), "Replace");
    // The next find goes on after the replacement.
    ASSERT_TRUE(wc->findPattern(plum, false, false));
    // "pear" is as long as "plum", so the second match is still at 14: ten characters up to the
    // space after the comma, then "two ".
    EXPECT_EQ(gv->editorView()->selectedRange(), (draw::Range{14, 4}));
    // This pattern occurs nowhere in the text: what gets replaced is the selected "plum", and the
    // "s" after it stays, giving "figs".
    ZAFindPattern unused("x");
    EXPECT_TRUE(wc->replaceSelection(unused, "fig"));
    EXPECT_EQ(textOf(g1), "one pear, two figs");

    // Backward from the middle: the part before the selection first.
    ZAFindPattern o("o");
    gv->editorView()->setSelectedRange({10, 3});  // "two"
    // The selected "two" has an "o" of its own at 12. Landing on 0 shows that the selection is
    // left out of the first pass.
    ASSERT_TRUE(wc->findPattern(o, true, false));
    EXPECT_EQ(gv->editorView()->selectedRange(), (draw::Range{0, 1}));  // "one"
    // Then round into the part from the selection's start to the end.
    ASSERT_TRUE(wc->findPattern(o, true, false));
    // Nothing lies before offset 0, so the search goes round and runs back from the end. It meets
    // the "o" at 12 before the one at 0.
    EXPECT_EQ(gv->editorView()->selectedRange(), (draw::Range{12, 1}));  // "two"

    gv->endEditing();
    EXPECT_EQ(gv->editorView(), nullptr);
    wc->finder().replaceSelectionWithString("ignored");  // without an editor: nothing
    EXPECT_EQ(textOf(g1), "one pear, two figs");
}

TEST_F(FindEditorTest, ReplaceInAReadOnlyDocumentDoesNothing) {
    DravelWindowController* wc = open(1, {}, true);
    auto g1 = addBox(doc->canvas(0), 0, 0, "plum");
    ZAFindPattern plum("plum");
    ASSERT_TRUE(wc->findPattern(plum, false, false));  // finding never changes text
    // The match was found, yet the finder offers no selected string, unlike in an editable
    // document.
    EXPECT_FALSE(wc->finder().selectedString());
    EXPECT_FALSE(wc->finder().isSelectedTextEditable());
    wc->finder().replaceSelectionWithString("pear");
    EXPECT_FALSE(wc->replaceAllPattern(plum, "pear"));
    EXPECT_EQ(textOf(g1), "plum");
}

TEST_F(FindEditorTest, ReplaceAllLetsTheEditorReplaceItsOwnTextInTheSameUndoStep) {
    DravelWindowController* wc = open(1);
    auto g1 = addBox(doc->canvas(0), 0, 0, "cat and cat");
    auto g2 = addBox(doc->canvas(0), 100, 0, "a cat");
    // Only the first box is open in the editor; the second has its text replaced without one.
    ASSERT_NE(wc->graphicView()->startEditingText(g1->textArea()), nullptr);
    ZAFindPattern cat("cat");
    EXPECT_TRUE(wc->replaceAllPattern(cat, "dog"));
    EXPECT_EQ(textOf(g1), "dog and dog");
    EXPECT_EQ(textOf(g2), "a dog");
    EXPECT_EQ(doc->undoManager()->undoActionName(), "Replace All");
    // A single undo has to restore both boxes, the edited one and the other.
    doc->undoManager()->undo();
    EXPECT_EQ(textOf(g1), "cat and cat");
    EXPECT_EQ(textOf(g2), "a cat");
    // Nothing to replace: no change and no step to undo.
    ZAFindPattern none("zebra");
    EXPECT_FALSE(wc->replaceAllPattern(none, "x"));
    // The undo above emptied the stack, so even an empty step left by the failed replace would
    // show here.
    EXPECT_FALSE(doc->undoManager()->canUndo());
}

TEST_F(FindEditorTest, ReplaceAllInTheSelectionSkipsLockedAndHiddenLayersAndUnselectedShapes) {
    DravelWindowController* wc = open(1);
    ZDModel* canvas = doc->canvas(0);
    auto onTop = addBox(canvas, 0, 0, "red");
    auto unselected = addBox(canvas, 100, 0, "red");
    auto hiddenLayer = canvas->addLayerAtCombinedIndex(1, nullptr);
    auto lockedLayer = canvas->addLayerAtCombinedIndex(2, nullptr);
    auto hidden = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 100, 50, 40});
    hidden->textArea()->setTextContents("red", nullptr);
    auto locked = ShapedGraphic::graphicWithShapeName("Rectangle", {100, 100, 50, 40});
    locked->textArea()->setTextContents("red", nullptr);
    // Looked up once both layers are in, so a layer that shifted on insertion cannot send a box to
    // the wrong one.
    auto indexOf = [&](const std::shared_ptr<ZDLayer>& l) { return std::size_t(canvas->indexOfLayer(l.get())); };
    canvas->addGraphic(hidden, indexOf(hiddenLayer), nullptr);
    canvas->addGraphic(locked, indexOf(lockedLayer), nullptr);
    hiddenLayer->setIsVisible(false, nullptr);
    lockedLayer->setIsLocked(true, nullptr);
    // The boxes on the hidden and locked layers are selected too, so only the state of their
    // layers can keep them unchanged.
    wc->viewModel()->currentSelection()->clearAndSelectGraphics({onTop, hidden, locked});
    ZAFindPattern red("red");
    EXPECT_TRUE(wc->finder().replaceAllPatternInCurrentSelection(red, "blue"));
    EXPECT_EQ(textOf(onTop), "blue");
    EXPECT_EQ(textOf(unselected), "red");
    EXPECT_EQ(textOf(hidden), "red");
    EXPECT_EQ(textOf(locked), "red");
    EXPECT_EQ(doc->undoManager()->undoActionName(), "Replace All");
}

TEST_F(FindEditorTest, TheEditorPassesFindNextMisspellingToTheWindow) {
    kit::SpellChecker& checker = kit::SpellChecker::shared();
    if (!checker.isAvailable()) GTEST_SKIP() << "no English dictionary installed";
    DravelWindowController* wc = open(1);
    auto g1 = addBox(doc->canvas(0), 0, 0, "wrod one and tpyo two");
    auto g2 = addBox(doc->canvas(0), 100, 0, "mispeled");
    GraphTextView* editor = wc->graphicView()->startEditingText(g1->textArea());
    ASSERT_NE(editor, nullptr);
    // Starting at 5 leaves "wrod" behind the insertion point, so it is the last word the walk
    // reaches. "tpyo" at 13 comes first.
    editor->setSelectedRange({5, 0});  // after "wrod"
    EXPECT_TRUE(editor->respondsTo(kit::Selector("checkSpelling:")));
    // Sent by selector, as a menu command would be; the later calls use the method directly.
    ASSERT_TRUE(editor->tryToPerform(kit::Selector("checkSpelling:"), nullptr));
    EXPECT_EQ(checker.spellingPanelWord(), "tpyo");
    GraphTextView* now = wc->graphicView()->editorView();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->delegate(), g1->textArea());
    EXPECT_EQ(now->selectedRange(), (draw::Range{13, 4}));
    EXPECT_FALSE(now->findIndicatorRange());  // no find indicator for spelling
    // On to the next text, then round to the word before the first start.
    now->checkSpelling(nullptr);
    EXPECT_EQ(checker.spellingPanelWord(), "mispeled");
    EXPECT_EQ(wc->graphicView()->editorView()->delegate(), g2->textArea());
    wc->graphicView()->editorView()->checkSpelling(nullptr);
    EXPECT_EQ(checker.spellingPanelWord(), "wrod");
}

}  // namespace

namespace {

TEST_F(FindEditorTest, AnEditedTextMissingFromTheWalkEndsTheCommand) {
    kit::SpellChecker& checker = kit::SpellChecker::shared();
    if (!checker.isAvailable()) GTEST_SKIP() << "no English dictionary installed";
    DravelWindowController* wc = open(1);
    auto locked = addBox(doc->canvas(0), 0, 0, "wrod");
    auto other = addBox(doc->canvas(0), 100, 0, "tpyo");
    locked->setIsLocked(true, nullptr);  // not among the editable texts
    ASSERT_NE(wc->graphicView()->startEditingText(locked->textArea()), nullptr);
    // A marker word: had the command gone on to the other box, "tpyo" would have taken its place
    // in the panel.
    checker.updateSpellingPanelWithMisspelledWord("untouched");
    wc->checkSpelling(nullptr);
    EXPECT_EQ(checker.spellingPanelWord(), "untouched");
    EXPECT_EQ(wc->graphicView()->editorView()->delegate(), locked->textArea());
    (void)other;
}

}  // namespace

namespace {

TEST_F(FindEditorTest, AnEditorWhoseTextWentAwayIsClosedBeforeTheWalk) {
    DravelWindowController* wc = open(2);
    auto kept = addBox(doc->canvas(0), 0, 0, "a plum");
    auto gone = addBox(doc->canvas(1), 0, 0, "a plum too");
    GraphTextView* editor = wc->graphicView()->startEditingText(gone->textArea());
    ASSERT_NE(editor, nullptr);
    doc->canvas(1)->removeGraphics({gone.get()}, nullptr);  // not the shown canvas: no notice reaches the window
    // The test's own reference has to go as well before the text can disappear; the editor is then
    // left open without a delegate.
    gone.reset();
    EXPECT_EQ(editor->delegate(), nullptr);
    EXPECT_EQ(wc->graphicView()->editingGraphic(), nullptr);
    ZAFindPattern plum("plum");
    // With no edited text to start from, the find still succeeds and opens the box on the first
    // canvas.
    ASSERT_TRUE(wc->findPattern(plum, false, false));
    ASSERT_NE(wc->graphicView()->editorView(), nullptr);
    EXPECT_EQ(wc->graphicView()->editorView()->delegate(), kept->textArea());
}

}  // namespace
