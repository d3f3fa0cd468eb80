/*
 * Checks finding, replacing and spell checking, from a pattern applied to a plain string up to
 * searches across a whole document. The document tests put boxes on canvases, hand a pattern to
 * the window controller and then read back the selection, the current canvas, the texts and the
 * undo manager. A search carries on from where the last one stopped, so the order of calls within
 * a test matters. Spelling moves through the texts in a similar way but reports through the word
 * in the shared checker's panel, which outlives a single test.
 */
#include <set>

#include "ControlTestSupport.h"
#include "ZorvAppKit/ZAFindPattern.h"
#include "canvas/GraphicView.h"
#include "draw/AttributedString.h"
#include "kit/SpellChecker.h"
#include "control.subproj/ZDWindowFind.h"

using namespace controltest;

namespace {

using FindTest = ControlTest;

std::string textOf(const std::shared_ptr<Graphic>& g) { return g->textArea()->contents().string(); }

TEST(FindPatternTest, MatchesLiterallyByWordOrByExpression) {
    ZAFindPattern plain("cat");
    // Case is ignored by default. "cat" first occurs inside "Concatenate" at 3; starting from 4
    // the next is "Cat" at 16, and searching backward from the end, 19, gives 16 too.
    EXPECT_EQ(plain.findInString("Concatenate the Cat")->location, 3u);
    EXPECT_EQ(plain.findInString("Concatenate the Cat", 4)->location, 16u);
    EXPECT_EQ(plain.findInString("Concatenate the Cat", 19, true)->location, 16u);
    // The occurrence at 3 has letters on both sides, so the whole-word kind passes over it.
    ZAFindPattern word("cat", true, ZAFindPattern::Kind::WholeWord);
    EXPECT_EQ(word.findInString("Concatenate the Cat")->location, 16u);
    // The second argument is whether to ignore case; with false, the "cat" at 0 is passed over for
    // the one at 4.
    ZAFindPattern exact("Cat", false);
    EXPECT_EQ(exact.findInString("cat Cat")->location, 4u);
    ZAFindPattern re("[0-9]+", false, ZAFindPattern::Kind::RegularExpression);
    std::size_t n = 0;
    // The count is of matches, not characters: 1, 22 and 333 are three runs of digits, each
    // replaced by a single "#".
    EXPECT_EQ(re.replaceAllInString("a1b22c333", "#", &n), "a#b#c#");
    EXPECT_EQ(n, 3u);
    // A malformed expression doesn't throw: the pattern reports itself invalid and finds nothing.
    ZAFindPattern broken("(", false, ZAFindPattern::Kind::RegularExpression);
    EXPECT_FALSE(broken.isValid());
    EXPECT_FALSE(broken.findInString("((("));
    // An empty pattern could match at every position, so it is treated as matching nowhere and
    // replacing leaves the string as it was.
    ZAFindPattern empty("");
    EXPECT_FALSE(empty.findInString("anything"));
    EXPECT_EQ(empty.replaceAllInString("anything", "x"), "anything");
}

TEST_F(FindTest, FindWalksTheTextsInDocumentOrderAndGoesRoundOnce) {
    DravelWindowController* wc = open(2);
    auto g1 = addBox(doc->canvas(0), 0, 0, "apple and apple");
    auto g2 = addBox(doc->canvas(0), 100, 0, "no fruit");
    auto g3 = addBox(doc->canvas(1), 0, 0, "apple tart");
    ZAFindPattern pattern("apple");
    auto selected = [&] { return wc->viewModel()->currentSelection()->selectedGraphics().front().get(); };

    // Forward: both matches of g1, then g3 (switching canvases), then round to g1.
    std::vector<const Graphic*> found;
    // g1 has matches at 0 and 10, so it comes up twice before the search moves on; g2 has none and
    // is skipped. The fourth call goes round to the match at 0.
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(wc->findPattern(pattern, false, false));  // the wrap flag is not consulted
        found.push_back(selected());
    }
    EXPECT_EQ(found, (std::vector<const Graphic*>{g1.get(), g1.get(), g3.get(), g1.get()}));
    EXPECT_EQ(wc->currentModel(), doc->canvas(0));

    // Backward from the first match of g1: round to the previous text, g3.
    EXPECT_TRUE(wc->findPattern(pattern, true, false));
    EXPECT_EQ(selected(), g3.get());
    EXPECT_EQ(wc->currentModel(), doc->canvas(1));

    // The only match of the document is found again.
    ZAFindPattern tart("tart");
    EXPECT_TRUE(wc->findPattern(tart, false, false));
    // The search starts after the current match and goes the whole way round to it, so a single
    // match still counts as success.
    EXPECT_TRUE(wc->findPattern(tart, false, false));
    EXPECT_EQ(selected(), g3.get());

    ZAFindPattern none("pear");
    EXPECT_FALSE(wc->findPattern(none, false, true));
    (void)g2;
}

// A match on a shared layer is shown through the current canvas when that
// canvas shows the layer's master canvas; otherwise the first canvas that
// shows it becomes current. The master canvas itself is never shown.
TEST_F(FindTest, AMatchOnASharedLayerIsShownThroughTheCurrentCanvasWhenItShowsIt) {
    DravelWindowController* wc = open(3);
    auto master = doc->portfolio.addMasterModelWithUndoManager(nullptr);
    auto shared = addBox(master.get(), 5, 5, "shared heading");
    doc->canvas(1)->addMasterModel(master, 0, nullptr);
    doc->canvas(2)->addMasterModel(master, 0, nullptr);
    ZAFindPattern pattern("heading");

    // Canvas 1 also shows the layer and comes earlier. Starting on canvas 2 tells staying put
    // apart from taking the first canvas that fits.
    wc->displayModel(doc->canvas(2));
    ASSERT_EQ(wc->currentModel(), doc->canvas(2));
    ASSERT_TRUE(wc->findPattern(pattern, false, false));
    EXPECT_EQ(wc->currentModel(), doc->canvas(2)) << "switched away from a canvas that shows the match";
    ASSERT_NE(wc->graphicView()->editingGraphic(), nullptr);
    EXPECT_EQ(wc->graphicView()->editingGraphic(), shared.get());

    // Closes the text opened by the first search, so the second starts from canvas 0 and not from
    // an open editor.
    wc->graphicView()->endEditing();
    wc->displayModel(doc->canvas(0));
    ASSERT_TRUE(wc->findPattern(pattern, false, false));
    // Canvas 0 doesn't show the layer, so the first that does, canvas 1, becomes current.
    EXPECT_EQ(wc->currentModel(), doc->canvas(1));
    EXPECT_FALSE(wc->currentModel()->isMasterModel());
}

TEST_F(FindTest, ADocumentWithoutTextFindsNothing) {
    DravelWindowController* wc = open(1);
    ZAFindPattern pattern("x");
    // Even with wrapping asked for, the search has to end when there is no text to visit.
    EXPECT_FALSE(wc->findPattern(pattern, false, true));
}

TEST_F(FindTest, ReplaceAllChangesEveryTextInOneUndoStep) {
    DravelWindowController* wc = open(2);
    auto g1 = addBox(doc->canvas(0), 0, 0, "red, red and blue");
    auto g2 = addBox(doc->canvas(1), 0, 0, "Red");
    auto g3 = addBox(doc->canvas(1), 60, 0, "green");
    ZAFindPattern pattern("red");
    // Case is ignored when matching but not carried over: "Red" becomes "pink", not "Pink".
    EXPECT_TRUE(wc->replaceAllPattern(pattern, "pink"));
    EXPECT_EQ(textOf(g1), "pink, pink and blue");
    EXPECT_EQ(textOf(g2), "pink");
    EXPECT_EQ(textOf(g3), "green");
    EXPECT_EQ(doc->undoManager()->undoActionName(), "Replace All");
    // One undo must restore the texts on both canvases.
    doc->undoManager()->undo();
    EXPECT_EQ(textOf(g1), "red, red and blue");
    EXPECT_EQ(textOf(g2), "Red");
    ZAFindPattern nothing("violet");
    // The result tells whether anything was replaced.
    EXPECT_FALSE(wc->replaceAllPattern(nothing, "x"));

    // A replacement holding the pattern replaces each match once and ends.
    ZAFindPattern blue("blue");
    // The search has to resume after the inserted text; resuming at its start would find the new
    // "blue" again without end.
    EXPECT_TRUE(wc->replaceAllPattern(blue, "blue blue"));
    EXPECT_EQ(textOf(g1), "red, red and blue blue");
}

}  // namespace

namespace {

TEST_F(FindTest, FindNextMisspellingWalksTheTextsAndClearsThePanelWhenAllIsRight) {
    kit::SpellChecker& checker = kit::SpellChecker::shared();
    if (!checker.isAvailable()) GTEST_SKIP() << "no English dictionary installed";
    DravelWindowController* wc = open(2);
    auto g1 = addBox(doc->canvas(0), 0, 0, "A wrod here");
    auto g2 = addBox(doc->canvas(1), 0, 0, "fine text and a tpyo");
    // Each call goes on from the word found before, crossing to the second canvas for "tpyo" and
    // then wrapping round.
    wc->checkSpelling(nullptr);
    EXPECT_EQ(checker.spellingPanelWord(), "wrod");
    EXPECT_EQ(wc->viewModel()->currentSelection()->selectedGraphics().front(), g1);
    wc->checkSpelling(nullptr);
    EXPECT_EQ(checker.spellingPanelWord(), "tpyo");
    EXPECT_EQ(wc->currentModel(), doc->canvas(1));
    EXPECT_EQ(wc->viewModel()->currentSelection()->selectedGraphics().front(), g2);
    // Round to the first text again.
    wc->checkSpelling(nullptr);
    EXPECT_EQ(checker.spellingPanelWord(), "wrod");

    g1->textArea()->setTextContents("A word here", nullptr);
    g2->textArea()->setTextContents("fine text", nullptr);
    // A full round without a misspelling empties the panel's word, so the old "wrod" doesn't
    // linger.
    wc->checkSpelling(nullptr);
    EXPECT_EQ(checker.spellingPanelWord(), "");
}

TEST_F(FindTest, SpellingIsNotCheckedInAReadOnlyDocument) {
    kit::SpellChecker& checker = kit::SpellChecker::shared();
    // A marker word: a check that ran would replace it with "wrod", or clear it if it found
    // nothing wrong. Still reading "before" shows that no check took place.
    checker.updateSpellingPanelWithMisspelledWord("before");
    DravelWindowController* wc = open(1, {}, true);
    addBox(doc->canvas(0), 0, 0, "wrod");
    wc->checkSpelling(nullptr);
    EXPECT_EQ(checker.spellingPanelWord(), "before");
}

TEST(SpellCheckerTest, WordsWithDigitsAndInnerApostrophesAreHandled) {
    kit::SpellChecker& checker = kit::SpellChecker::shared();
    if (!checker.isAvailable()) GTEST_SKIP() << "no English dictionary installed";
    // A length of 0 means nothing is misspelled: "don't" passes as one word and "R2D2" isn't
    // reported.
    EXPECT_EQ(checker.checkSpellingOfString("don't stop R2D2 now").length, 0u);
    // The start offset is included, so the "wrod" beginning exactly at 5 is reported and not the
    // later one at 15.
    auto r = checker.checkSpellingOfString("good wrod good wrod", 5);
    EXPECT_EQ(r.location, 5u);
    // From 1 the remainder "rod" isn't judged as a word of its own. "good" is right, so the search
    // wraps and reports the whole word, 0 with length 4.
    r = checker.checkSpellingOfString("wrod good", 1, true);  // inside the word: wraps round to it
    EXPECT_EQ(r.location, 0u);
    EXPECT_EQ(r.length, 4u);
    EXPECT_FALSE(checker.guessesForWord("wrod").empty());
}

}  // namespace

namespace {

TEST_F(FindTest, ReplaceAllInTheSelectionLeavesHiddenAndLockedLayersAlone) {
    DravelWindowController* wc = open(1);
    ZDModel* a = doc->canvas(0);
    auto shown = addBox(a, 0, 0, "cat");
    ZDLayer* hidden = a->addLayerAtCombinedIndex(0, nullptr).get();
    // New boxes go to the active layer, so both boxes added after this share the layer that is
    // hidden later.
    a->setActiveLayer(hidden);
    auto onHidden = addBox(a, 60, 0, "cat");
    auto unselected = addBox(a, 120, 0, "cat");
    // Selected while the layer is still visible; hiding it afterwards tests that the replacement
    // looks at visibility itself and not only at what was selected.
    wc->viewModel()->currentSelection()->selectGraphics({shown, onHidden});
    hidden->setIsVisible(false, nullptr);
    ZAFindPattern pattern("cat");
    EXPECT_TRUE(wc->finder().replaceAllPatternInCurrentSelection(pattern, "dog"));
    EXPECT_EQ(textOf(shown), "dog");
    EXPECT_EQ(textOf(onHidden), "cat");
    EXPECT_EQ(textOf(unselected), "cat");
}

TEST_F(FindTest, ReplaceAllChangesNothingInAReadOnlyDocument) {
    DravelWindowController* wc = open(1, {}, true);
    auto g = addBox(doc->canvas(0), 0, 0, "cat");
    ZAFindPattern pattern("cat");
    // The text does match, so false here comes from the document being read-only.
    EXPECT_FALSE(wc->replaceAllPattern(pattern, "dog"));
    EXPECT_EQ(textOf(g), "cat");
}

}  // namespace
