// Editing sessions of a text area (the text storage, one undo step per
// session, live resizing), caret and selection geometry in canvas space,
// sizes at a maximum width, and text tags resolved for drawing.

#include <gtest/gtest.h>

#include <cmath>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "ModelTestSupport.h"
#include "draw/Context.h"
#include "draw/Targets.h"
#include "draw/TextLayout.h"

namespace {

// Drives a text area through editing sessions and checks what its graphic, its owner and the undo
// manager see of them. A session runs from beginEditing, through changes to the text storage, to
// endEditing or cancelEditing; ending it hands the undo manager at most one step. The caret, size
// and tag tests need no session and query the area directly. The fixture's tests start from one
// rectangle reading "Hello", set up without undo so that the undo stack holds only what a test
// records.
struct TextAreaEditing : UndoFixture {
    TestOwner owner;
    std::shared_ptr<ShapedGraphic> graphic;
    TextArea* text = nullptr;

    void SetUp() override {
        // The graphic joins the owner before it gets its text. The text pointer is borrowed from
        // the graphic and dangles once the graphic is freed.
        graphic = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 20, 120, 60});
        owner.add(graphic);
        graphic->setTextContents("Hello", nullptr);
        text = graphic->textArea();
    }
    // The resolver is static, shared by every text area, and the tests' lambdas capture their own
    // locals by reference. Left in place, it would reach into a finished test's stack.
    void TearDown() override { TextArea::setTagResolver(nullptr); }
};

TEST_F(TextAreaEditing, ASessionOfManyChangesIsOneUndoStep) {
    text->beginEditing();
    ASSERT_TRUE(text->isEditing());
    TextStorage* storage = text->textStorage();
    ASSERT_NE(storage, nullptr);
    // Ranges are {location, length}, so a length of 0 inserts. The text goes from "Hello" to
    // "Hello world" to "Jello world"; that has 11 characters, so the range at 100 is clamped to
    // its end.
    storage->replaceCharacters({5, 0}, " world");
    storage->replaceCharacters({0, 1}, "J");
    storage->replaceCharacters({100, 4}, "!");  // past the end: appended
    // The graphic shows the text as it is typed; nothing is recorded yet.
    EXPECT_EQ(text->contents().string(), "Jello world!");
    EXPECT_EQ(text->layout().attributedString().string(), "Jello world!");
    // The changes so far live in the session alone; the undo manager is first handed over in
    // endEditing.
    EXPECT_FALSE(um.canUndo());

    text->endEditing(&um);
    EXPECT_FALSE(text->isEditing());
    EXPECT_EQ(text->textStorage(), nullptr);
    // The undo manager groups by event here, so the event is ended to close the group before undo
    // is called.
    endEvent();
    EXPECT_EQ(um.undoActionName(), "Typing");
    um.undo();
    EXPECT_EQ(text->contents().string(), "Hello");
    // One undo used up the stack, which shows that the three replacements did not become steps of
    // their own.
    EXPECT_FALSE(um.canUndo());
    um.redo();
    EXPECT_EQ(text->contents().string(), "Jello world!");
}

TEST_F(TextAreaEditing, AnUnchangedSessionRecordsNothing) {
    text->beginEditing();
    // The text passes through "Hi" and comes back. What counts at the end of a session is whether
    // the text differs from the one it began with, not whether anything was typed.
    text->textStorage()->replaceCharacters({0, 5}, "Hi");
    text->textStorage()->replaceCharacters({0, 2}, "Hello");
    text->endEditing(&um);
    endEvent();
    EXPECT_FALSE(um.canUndo());
    EXPECT_EQ(text->contents().string(), "Hello");
}

TEST_F(TextAreaEditing, TypedCharactersTakeTheAttributesAroundThem) {
    draw::AttributedString s("ab");
    s.setFont(draw::Font::withFamily("Courier", 20), {0, 2});
    text->setContents(s, nullptr);
    text->beginEditing();
    text->textStorage()->replaceCharacters({2, 0}, "c");  // at the end: the last character's
    text->textStorage()->replaceCharacters({0, 0}, "x");  // at the start: the first one's
    text->endEditing(&um);
    ASSERT_EQ(text->contents().string(), "xabc");
    // In "xabc" index 0 is the inserted x and index 3 the inserted c; a size other than 20 would
    // mean that they took default attributes instead of their neighbour's.
    EXPECT_EQ(text->contents().attributesAtIndex(0).fontOrDefault().pointSize(), 20);
    EXPECT_EQ(text->contents().attributesAtIndex(3).fontOrDefault().pointSize(), 20);
}

TEST_F(TextAreaEditing, ChangesInOneStorageBracketAreAnnouncedOnce) {
    text->beginEditing();
    // Read after the session has begun, so that an announcement made by beginning it would not be
    // counted.
    const int before = owner.didChanges;
    TextStorage* storage = text->textStorage();
    storage->beginEditing();
    storage->replaceCharacters({0, 0}, "a");
    storage->replaceCharacters({0, 0}, "b");
    // The range covers "ba", the two characters just typed. A change of attributes joins the same
    // bracket as changes of characters.
    storage->setAttributes(draw::AttributedString::defaultAttributes(), {0, 2});
    EXPECT_EQ(owner.didChanges, before);
    storage->endEditing();
    EXPECT_EQ(owner.didChanges, before + 1);
    // Each announcement that a change will come must be matched by one that it did, or the owner
    // would be left waiting in the middle of a change.
    EXPECT_EQ(owner.willChanges, owner.didChanges);
    text->endEditing(&um);
    EXPECT_EQ(text->contents().string(), "baHello");
}

TEST_F(TextAreaEditing, EndingInsideAnOpenBracketStillAnnouncesAndCommits) {
    text->beginEditing();
    // This bracket belongs to the storage, not to the area's session, and the test never closes
    // it. Ending the session has to close it, or the change would be neither announced nor
    // committed.
    text->textStorage()->beginEditing();
    text->textStorage()->replaceCharacters({0, 5}, "Bye");
    text->endEditing(&um);
    EXPECT_EQ(owner.willChanges, owner.didChanges);
    endEvent();
    EXPECT_EQ(text->contents().string(), "Bye");
    um.undo();
    EXPECT_EQ(text->contents().string(), "Hello");
}

TEST_F(TextAreaEditing, CancellingPutsBackTheTextAndRecordsNothing) {
    text->beginEditing();
    text->textStorage()->replaceCharacters({0, 5}, "Gone");
    // Cancelling takes no undo manager: the text from the start of the session is put back
    // directly.
    text->cancelEditing();
    EXPECT_FALSE(text->isEditing());
    EXPECT_EQ(text->contents().string(), "Hello");
    EXPECT_FALSE(um.canUndo());
}

TEST_F(TextAreaEditing, AGraphicThatFitsItsTextGrowsAsTypedAndUndoesToItsSize) {
    graphic->setTextFlow(TextPositionStyle::FlowResizeToFit, nullptr);
    graphic->setAutoWrap(false, nullptr);
    // Fitted once before measuring; otherwise the size to return to would be the 120 by 60 box and
    // not one that fits "Hello".
    graphic->sizeToFitText(nullptr);
    const draw::Rect before = graphic->bounds();
    text->beginEditing();
    text->textStorage()->replaceCharacters({5, 0}, ", a much longer line of text");
    const draw::Rect grown = graphic->bounds();
    // With wrapping off the longer text stays on one line, so the growth shows in the width.
    EXPECT_GT(grown.width(), before.width() + 50);
    EXPECT_FALSE(um.canUndo());
    text->endEditing(&um);
    // The box was already fitted while typing, so committing must not move or resize it again.
    EXPECT_EQ(graphic->bounds(), grown);
    endEvent();
    um.undo();
    EXPECT_EQ(text->contents().string(), "Hello");
    // Text and bounds come back in one undo: the resizing belongs to the typing step, although it
    // happened during the session.
    EXPECT_EQ(graphic->bounds(), before);
    um.redo();
    EXPECT_EQ(graphic->bounds(), grown);
}

// A text whose autosizing follows its text (a text-tool text: no padding,
// wrapping on, 40 x 30): 1 fits width and height to the unwrapped text, 2
// the height at its width, 0 keeps the box. Typing, a bigger font set from
// outside the editor, and Undo all keep it fitted; the top-left stays.
TEST_F(TextAreaEditing, AnAutosizingTextFitsItsBoxToTheTextAsItChanges) {
    // Walks the runs of the source and writes to a copy, so the runs are not altered while being
    // iterated. Attributes other than the font size are kept run by run.
    auto bigger = [](const draw::AttributedString& s, double size) {
        draw::AttributedString out = s;
        for (const auto& run : s.runs()) {
            draw::TextAttributes a = run.attributes;
            a.font = a.fontOrDefault().withSize(size);
            out.setAttributes(a, run.range);
        }
        return out;
    };
    for (const int autosizing : {1, 2, 0}) {
        SCOPED_TRACE(autosizing);
        auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 20, 40, 30});
        owner.add(g);
        // Without padding the box and the text have the same size, so the two can be compared
        // directly below.
        g->setVerticalPadding(0, nullptr);
        g->setPaddingAroundTextInPixels(0, nullptr);
        g->setAutoWrap(true, nullptr);
        g->setTextContents("Hi", nullptr);
        g->setAutosizing(autosizing, nullptr);
        TextArea* t = g->textArea();
        // Taken after autosizing is switched on, so it includes any fitting done by that setting.
        // It is the state that the second undo must reach.
        const draw::Rect start = g->bounds();
        t->beginEditing();
        t->textStorage()->replaceCharacters({2, 0}, " there, a much longer line");
        t->endEditing(&um);
        endEvent();
        const draw::Rect typed = g->bounds();
        // Both sizes come from the same laid out text, measured once without a width limit and
        // once at 40, the width of the box.
        const draw::Size unwrapped = TextArea::sizeRequiredToFit(t->layout(), draw::TextLayout::UnboundedWidth);
        const draw::Size wrapped = TextArea::sizeRequiredToFit(t->layout(), 40);
        EXPECT_EQ(typed.origin, start.origin);
        switch (autosizing) {
        case 1:
            EXPECT_NEAR(typed.width(), unwrapped.width, 0.5);
            EXPECT_NEAR(typed.height(), unwrapped.height, 0.5);
            break;
        case 2:
            EXPECT_EQ(typed.width(), 40);
            EXPECT_NEAR(typed.height(), wrapped.height, 0.5);
            EXPECT_GT(typed.height(), 30);
            break;
        default: EXPECT_EQ(typed, start);
        }
        // Three times the font: the box grows with it, and Undo takes it back.
        t->setContents(bigger(t->contents(), 36), &um);
        endEvent();
        if (autosizing != 0) {
            // The font grows threefold and the check asks for more than twofold, which leaves room
            // for rounding. In mode 2 the width is fixed, so extra line breaks can only add to the
            // height.
            EXPECT_GT(g->bounds().height(), typed.height() * 2);
            if (autosizing == 1) {
                EXPECT_GT(g->bounds().width(), typed.width() * 2);
            }
        } else {
            EXPECT_EQ(g->bounds(), start);
        }
        // The first undo takes back the font and the second the typing; each must restore the box
        // that went with its text.
        um.undo();
        EXPECT_EQ(g->bounds(), typed);
        um.undo();
        EXPECT_EQ(g->bounds(), start);
        // All three rounds share one undo manager. Clearing it drops the redo steps left by the
        // two undos, so the next round starts empty.
        um.removeAllActions();
    }
}

// The typing before the change is recorded first, inside the change's own
// group, so undoing the change goes back past it and no state is lost.
TEST_F(TextAreaEditing, AChangeFromOutsideTheEditorRecordsTheTypingBeforeIt) {
    // Without grouping by event the test decides where groups begin and end, as it must to see
    // which group the typing lands in.
    um.setGroupsByEvent(false);
    text->beginEditing();
    text->textStorage()->replaceCharacters({5, 0}, " there");
    // An inspector sets the colour while the text is edited.
    um.beginUndoGrouping();
    // The session still holds " there" uncommitted. The call records that typing and then the
    // colour, both in the open group, which is why one undo later goes from a red "Hello there"
    // straight to a plain "Hello".
    text->setTextColor(draw::Color::deviceRGB(1, 0, 0), &um);
    um.setActionName("Set Text Color");
    um.endUndoGrouping();
    EXPECT_TRUE(text->isEditing());
    // Typed after the colour change, so it belongs to a second step: the session goes on from the
    // text as it was recorded.
    text->textStorage()->replaceCharacters({0, 0}, ">");
    text->endEditing(&um);
    EXPECT_EQ(text->contents().string(), ">Hello there");
    EXPECT_EQ(um.undoActionName(), "Typing");
    um.undo();
    // Just the ">" is gone; the red and the earlier typing belong to the step below.
    EXPECT_EQ(text->contents().string(), "Hello there");
    EXPECT_EQ(text->contents().attributesAtIndex(0).foregroundColorOrDefault(), draw::Color::deviceRGB(1, 0, 0));
    EXPECT_EQ(um.undoActionName(), "Set Text Color");
    um.undo();
    EXPECT_EQ(text->contents().string(), "Hello");
    EXPECT_NE(text->contents().attributesAtIndex(0).foregroundColorOrDefault(), draw::Color::deviceRGB(1, 0, 0));
    EXPECT_FALSE(um.canUndo());
    // The redo brings back the words and the colour together, since they share a group.
    um.redo();
    EXPECT_EQ(text->contents().string(), "Hello there");
    EXPECT_EQ(text->contents().attributesAtIndex(0).foregroundColorOrDefault(), draw::Color::deviceRGB(1, 0, 0));
}

TEST_F(TextAreaEditing, UndoWhileEditingReplacesTheTextBeingEdited) {
    um.setGroupsByEvent(false);
    um.beginUndoGrouping();
    text->setTextContents("Before", &um);
    um.endUndoGrouping();
    text->beginEditing();
    text->textStorage()->replaceCharacters({0, 0}, "x");
    // The stack holds the change from "Hello" to "Before", while the session shows "xBefore". Undo
    // puts "Hello" in place of both and leaves the session open.
    um.undo();  // the editor did not commit first: the undone text wins
    EXPECT_EQ(text->contents().string(), "Hello");
    EXPECT_TRUE(text->isEditing());
    text->endEditing(&um);
    // The undone text becomes what the session is compared with. Measured against "Before"
    // instead, ending would record a typing step, and a new step would discard the redo checked
    // below.
    EXPECT_EQ(text->contents().string(), "Hello");
    EXPECT_FALSE(um.canUndo());
    EXPECT_TRUE(um.canRedo());
}

TEST_F(TextAreaEditing, ACopyOfTheLayoutOutlivesItsText) {
    text->setTextContents("Kept after the graphic is gone", nullptr);
    // Copied by value on purpose: a reference would dangle once the graphic is freed.
    draw::TextLayout copy = text->layout();
    owner.graphics.clear();
    // The owner's list was cleared directly, so the graphic's link back to its owner is cut by
    // hand before the last pointer goes.
    graphic->setOwner(nullptr);
    graphic.reset();
    text = nullptr;
    EXPECT_EQ(copy.attributedString().string(), "Kept after the graphic is gone");
    EXPECT_GE(copy.lineCount(), 1u);
}

TEST_F(TextAreaEditing, CaretAndSelectionFollowTheGraphicsRotation) {
    text->setTextContents("Hello world", nullptr);
    const draw::TextLayout& layout = text->layout();
    // In the layout's own coordinates; caretBounds and caretPath give the same caret in canvas
    // space.
    const draw::Rect caret = layout.caretRect(3);
    // Unrotated: the mapped caret is the layout's caret moved to where the text is drawn.
    draw::Rect unrotated = text->caretBounds(3);
    draw::Rect used = text->usedTextRect();
    EXPECT_NEAR(unrotated.height(), caret.height(), 1e-6);
    EXPECT_NEAR(unrotated.width(), 0, 1e-6);
    EXPECT_GE(unrotated.minY(), used.minY() - 1e-6);
    EXPECT_LE(unrotated.maxY(), used.maxY() + 1e-6);

    graphic->setRotation(90, nullptr);
    // Fetched after the rotation is set, because the transform includes it.
    const draw::AffineTransform m = text->textTransform();
    draw::BezierPath path = text->caretPath(3);
    ASSERT_EQ(path.elementCount(), 5u);
    // Turned a quarter: the caret lies across, as wide as the line was high.
    draw::Rect rotated = path.bounds();
    // A caret has no width, so after a quarter turn its line height appears as width and its
    // height is 0.
    EXPECT_NEAR(rotated.width(), caret.height(), 1e-6);
    EXPECT_NEAR(rotated.height(), 0, 1e-6);
    // The path starts at the layout's caret origin carried through the text's transform, so both
    // ways of mapping must agree.
    EXPECT_NEAR(path.elementAt(0).points[0].x, m.transformPoint(caret.origin).x, 1e-9);

    // A point in the middle of a selected character maps back to it.
    draw::BezierPath selection = text->selectionPath({6, 1});
    ASSERT_FALSE(selection.isEmpty());
    draw::Point middle = selection.bounds().center();
    std::size_t index = text->characterIndexForPoint(middle);
    // Index 6 is the "w" of "world". Its middle lies between the insertion points 6 and 7, and
    // either may be the nearer one.
    EXPECT_TRUE(index == 6 || index == 7) << index;
    // The centre of a caret lies exactly on its insertion point, so here just one answer is right.
    EXPECT_EQ(text->characterIndexForPoint(text->caretBounds(2).center()), 2u);
}

TEST_F(TextAreaEditing, CaretFollowsTheTextsOwnRotation) {
    text->setTextContents("Hello world", nullptr);
    const double lineHeight = text->layout().caretRect(3).height();
    graphic->setTextRotation(90, nullptr);
    // The graphic itself is not turned, so the effective rotation is the text's own 90 degrees.
    ASSERT_EQ(graphic->effectiveTextRotation(), 90);
    draw::Rect caret = text->caretBounds(3);
    EXPECT_NEAR(caret.width(), lineHeight, 1e-6);
    EXPECT_NEAR(caret.height(), 0, 1e-6);
    // Turned about the text's middle, which stays where it was.
    EXPECT_EQ(text->characterIndexForPoint(text->caretBounds(2).center()), 2u);
}

TEST_F(TextAreaEditing, CaretInEmptyTextHasTheHeightOfALine) {
    text->setTextContents("", nullptr);
    // There is no character to measure, so the caret's height has to come from the font that
    // typing would use.
    draw::Rect caret = text->caretBounds(0);
    EXPECT_GT(caret.height(), 5);
    EXPECT_EQ(text->characterIndexForPoint({0, 0}), 0u);
}

TEST_F(TextAreaEditing, SizeRequiredToFitWrapsAtTheGivenWidth) {
    text->setTextContents("one two three four five six", nullptr);
    draw::TextLayout asWritten = text->layoutIntendedForTokensResolved(false);
    // A limit far wider than the text, so nothing wraps; this is the size that the special widths
    // below must equal.
    draw::Size oneLine = TextArea::sizeRequiredToFit(asWritten, 1000000.0);
    draw::Size narrow = TextArea::sizeRequiredToFit(asWritten, 60);
    // A width of 0 means no limit, and so does NAN; neither may wrap the text at every character.
    EXPECT_EQ(TextArea::sizeRequiredToFit(asWritten, 0), oneLine);
    EXPECT_EQ(TextArea::sizeRequiredToFit(asWritten, NAN), oneLine);
    EXPECT_LE(narrow.width, 60 + 1e-9);
    EXPECT_GT(narrow.height, oneLine.height * 2);
    // The required size is that of the text alone, without any padding of the shape.
    EXPECT_NEAR(oneLine.width, draw::TextLayout::sizeToFit(text->contents()).width, 1e-9);
}

TEST_F(TextAreaEditing, TagsAreResolvedForDrawingButNotWhileEditing) {
    text->setTextContents("Page <%Page%> of <%Pages%>", nullptr);
    int asked = 0;
    std::string page = "3";
    // The value is captured by reference, so assigning to it later changes what the resolver
    // answers. Returning false leaves that tag as written while the others are still replaced.
    TextArea::setTagResolver([&](const TextArea& area, const std::string& name, std::string& value) {
        ++asked;
        EXPECT_EQ(&area, text);
        if (name == "Page") value = page;
        else return false;  // left as written
        return true;
    });
    EXPECT_EQ(text->contentsWithTagsResolved().string(), "Page 3 of <%Pages%>");
    // A layout made before the resolver was set could still show the tag; dropping it makes the
    // next one resolve afresh.
    text->invalidateLayout();
    EXPECT_EQ(text->layout().attributedString().string(), "Page 3 of <%Pages%>");
    EXPECT_EQ(text->displayedContents().string(), "Page 3 of <%Pages%>");
    // The contents keep the tag; the resolved size is used for sizes.
    EXPECT_EQ(text->contents().string(), "Page <%Page%> of <%Pages%>");
    EXPECT_EQ(TextArea::sizeRequiredToFit(text->layoutIntendedForTokensResolved(true), 0),
              draw::TextLayout::sizeToFit(draw::AttributedString("Page 3 of <%Pages%>", text->typingAttributes())));

    // A new value shows at the next drawing.
    page = "12";
    // True means that a value differed and the layout was renewed. The second call finds "12"
    // already shown and reports no change.
    EXPECT_TRUE(text->refreshTags());
    EXPECT_FALSE(text->refreshTags());
    EXPECT_EQ(text->layout().attributedString().string(), "Page 12 of <%Pages%>");

    // While editing, the layout must match the storage character for character, or caret positions
    // and typed ranges would point at the wrong places.
    text->beginEditing();
    EXPECT_EQ(text->layout().attributedString().string(), "Page <%Page%> of <%Pages%>");
    EXPECT_EQ(text->textStorage()->string(), "Page <%Page%> of <%Pages%>");
    text->endEditing(&um);
    // The resolved text returns on its own when the session ends, without another call to
    // refreshTags.
    EXPECT_EQ(text->layout().attributedString().string(), "Page 12 of <%Pages%>");
    EXPECT_GT(asked, 0);
}

TEST_F(TextAreaEditing, TextWithoutTagsNeverAsksTheResolver) {
    text->setTextContents("100% <% not a tag", nullptr);
    int asked = 0;
    // The comma expression counts the call and then claims an answer, so a single wrong question
    // shows in the count. The text has an opener but no closer, which does not make a tag.
    TextArea::setTagResolver([&](const TextArea&, const std::string&, std::string&) { return ++asked, true; });
    auto target = draw::BitmapTarget::create({100, 100});
    ASSERT_TRUE(target);
    text->draw((*target)->context(), ZDDrawingViewProperties{});
    EXPECT_EQ(text->contentsWithTagsResolved(), text->contents());
    EXPECT_EQ(asked, 0);
}

TEST_F(TextAreaEditing, DrawingRefreshesTheValuesOfTags) {
    text->setTextContents("<%Now%>", nullptr);
    std::string now = "A";
    TextArea::setTagResolver([&](const TextArea&, const std::string&, std::string& value) {
        value = now;
        return true;
    });
    auto target = draw::BitmapTarget::create({200, 100});
    ASSERT_TRUE(target);
    text->draw((*target)->context(), ZDDrawingViewProperties{});
    EXPECT_EQ(text->layout().attributedString().string(), "A");
    now = "BBBB";
    // Neither invalidateLayout nor refreshTags is called in between: drawing itself must notice
    // that the value changed and replace the layout showing "A".
    text->draw((*target)->context(), ZDDrawingViewProperties{});
    EXPECT_EQ(text->layout().attributedString().string(), "BBBB");
}

// The program's count of texts holding a tag opener follows every way a
// text gets or loses one: set, typed, undone, copied, freed.
TEST_F(TextAreaEditing, TextsHoldingATagOpenerAreCountedAsTheyChange) {
    // The count spans the whole program, so the tests compare against its value here instead of
    // expecting absolute numbers.
    const std::size_t before = TextArea::areasHoldingTagOpener();
    auto held = [&] { return TextArea::areasHoldingTagOpener() - before; };
    text->setContents(draw::AttributedString("<%Canvas Title%>"), nullptr);
    EXPECT_EQ(held(), 1u);
    text->setTextContents("<%Width%> and <% unclosed", nullptr);
    EXPECT_EQ(held(), 1u) << "one text, counted once";
    {
        // Lives to the end of the inner block; leaving it frees the copy and must lower the count
        // again.
        std::shared_ptr<Graphic> copy = graphic->copy();
        EXPECT_EQ(held(), 2u) << "the copy's text";
    }
    EXPECT_EQ(held(), 1u) << "the copy freed";
    text->setTextContents("plain", nullptr);
    EXPECT_EQ(held(), 0u);
    text->beginEditing();
    // The opener alone is enough to be counted, even though "<%plain" holds no complete tag.
    text->textStorage()->replaceCharacters({0, 0}, "<%");
    text->endEditing(&um);
    endEvent();
    EXPECT_EQ(held(), 1u) << "typed";
    um.undo();
    EXPECT_EQ(held(), 0u) << "undone";
    text->setTextContents("<%Width%>", nullptr);
    um.removeAllActions();  // the redo holds the graphic
    // The undo manager, the fixture and the owner each keep the graphic alive, so all three must
    // let go before its text leaves the count.
    graphic.reset();
    owner.graphics.clear();
    EXPECT_EQ(held(), 0u) << "the graphic freed";
}

TEST(TextAreaTags, TheModelAnswersWhatItKnowsAndTheResolverComesFirst) {
    ZDPortfolio portfolio;
    // Two models, so that the second one's number and the count are both 2. Its graphic has to be
    // on a layer of that model for the tags to find them.
    portfolio.addModelAtIndex(0, nullptr);
    auto second = portfolio.addModelAtIndex(1, nullptr);
    second->setSheetTitle("Plans", nullptr);
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 72.5, 30});
    g->setGraphicName("Box", nullptr);
    second->layers()[0]->addGraphic(g, nullptr);
    g->setTextContents("<%Canvas Number%>/<%Canvas Count%> <%Canvas Title%> <%Graphic Name%> <%Width%> <%File Path%>", nullptr);
    TextArea* text = g->textArea();
    // With no resolver set the model supplies the values it has; the file path is not among them,
    // so its tag stays as written.
    EXPECT_EQ(text->contentsWithTagsResolved().string(), "2/2 Plans Box 72.5 <%File Path%>");
    TextArea::setTagResolver([](const TextArea&, const std::string& name, std::string& value) {
        if (name == "File Path") value = "/tmp/a.dravel";
        else if (name == "Width") value = "1 in";
        else return false;
        return true;
    });
    EXPECT_EQ(text->contentsWithTagsResolved().string(), "2/2 Plans Box 1 in /tmp/a.dravel");
    // This test does not use the fixture, so no TearDown clears the shared resolver for it.
    TextArea::setTagResolver(nullptr);
    EXPECT_FALSE(TextArea::hasTagResolver());
}

}  // namespace
