// The canvas's text editor in place: its caret, selection and clicks fall
// where the canvas laid the text out, at any zoom and turned; Return, Enter
// and Tab follow the user defaults; a composition is one undo step; the
// Kern commands change the spacing of the right characters.

#include "support/CanvasHost.h"

#include <cmath>

#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "canvas/GraphTextView.h"
#include "canvas/GraphicView.h"
#include "canvas/ZDCanvasConstants.h"
#include "draw/TextLayout.h"
#include "foundation/PropertyList.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/Pasteboard.h"
#include "kit/Window.h"

namespace {

using canvashost::CanvasHostTest;

// Drives the canvas's in-place text editor through key events, mouse events and action selectors,
// then compares what the editor reports with the graphic's TextArea, its layout and the undo
// manager. Setup puts a box reading "Hello wide world" on the canvas; a test opens an editor on it
// with startEditingText, and edits show in the TextArea at once. The document's undo manager gets
// the session as one step when endEditing runs, while undo: sent to the editor steps back within
// the session. Commands that must count as separate undo steps need commandTurn between them.
class GraphTextViewEditing : public CanvasHostTest {
protected:
    // The base class has to run first, since canvas and undo come from it.
    void SetUp() override {
        CanvasHostTest::SetUp();
        box = canvashost::addBox(canvas, 40, 60, "Hello wide world");
        // Whatever the setup recorded is dropped, so canUndo() in a test speaks of that test's own
        // changes.
        undo->removeAllActions();
    }
    // The standard defaults are shared by the whole process. Both keys get an empty value here, or
    // one test's choice for Return and Tab would carry over into the next.
    void TearDown() override {
        auto& d = fnd::UserDefaults::standardUserDefaults();
        d.setObject(ReturnInsertsNewlineKey, fnd::Value());
        d.setObject(TabInsertsTabKey, fnd::Value());
        CanvasHostTest::TearDown();
    }
    // The event goes through the window and so reaches its first responder: the canvas view before
    // editing starts, the editor afterwards. The same string serves for both character arguments,
    // whatever flags are held.
    void key(const std::string& characters, unsigned flags = 0) {
        window()->sendEvent(
            kit::Event::key(kit::EventType::KeyDown, characters, characters, flags, 0, false, window()));
    }
    // Ends the turn of the event loop a command was given in, as the
    // application's turn after a menu command ends (the loop turns on
    // work queued for it).
    void commandTurn() {
        fnd::RunLoop::main().performOnNextTurn([] {});
        // The block queued above is empty; it just makes sure that the short run has a turn to
        // finish. Without that, two commands in a row could fall into the same undo step.
        app->runFor(0.01);
    }
    // The window point of a canvas point.
    draw::Point inWindow(draw::Point canvasPoint) const { return gv->convertPointToView(canvasPoint, nullptr); }
    std::shared_ptr<Graphic> box;
};

void expectNear(draw::Point a, draw::Point b, double tolerance, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
}

// One row of the placement test: zoom is a factor, so 0.25 stands for 25 %, and rotation goes to
// setRotation unchanged.
struct Placement {
    double zoom;
    double rotation;
};

// Adding WithParamInterface to the existing fixture gives the test GetParam() while SetUp still
// makes a new box for each row.
class GraphTextViewPlacement : public GraphTextViewEditing, public ::testing::WithParamInterface<Placement> {};

// The caret's leading edge and the selection's rectangles are the text
// area's own, mapped the same way; the caret is one window point wide; a
// click at a character's caret puts the caret there.
TEST_P(GraphTextViewPlacement, CaretSelectionAndClicksFollowTheCanvasLayout) {
    const Placement p = GetParam();
    box->setRotation(p.rotation, nullptr);
    gv->setZoom(p.zoom);
    // Stops if the view took some other zoom, because the checks below would then run at a scale
    // that the row's name does not tell.
    ASSERT_DOUBLE_EQ(gv->zoom(), p.zoom);
    TextArea* text = box->textArea();
    // What the canvas shows before editing.
    const draw::AffineTransform before = text->textTransform();
    GraphTextView* editor = gv->startEditingText(text);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(nearlyEqual(text->textTransform(), before, 1e-9)) << "the text does not move when editing starts";
    // With a single line, the carets and selections below would not show whether positions on a
    // second line are mapped correctly.
    ASSERT_GT(text->layout().lineCount(), 1u) << "the text wraps in the box";

    // In "Hello wide world" these are the start, inside "Hello", after the "w" of "wide", before
    // "world", and the end of the text at 16, which has no character after it.
    for (std::size_t index : {0u, 3u, 7u, 11u, 16u}) {
        // The qualified call runs kit::TextView's own function, even where GraphTextView has one
        // of the same name.
        editor->kit::TextView::setSelectedRange({index, 0});
        const draw::BezierPath ours = editor->caretPathInCanvas();
        const draw::BezierPath theirs = text->caretPath(index);
        ASSERT_EQ(ours.elementCount(), theirs.elementCount());
        const std::string at = "caret " + std::to_string(index);
        // The left edge (first and fourth corners) is the layout's caret line.
        expectNear(ours.elementAt(0).points[0], theirs.elementAt(0).points[0], 1e-6, at);
        expectNear(ours.elementAt(3).points[0], theirs.elementAt(3).points[0], 1e-6, at);
        // One window point wide.
        const draw::Point a = inWindow(ours.elementAt(0).points[0]), b = inWindow(ours.elementAt(1).points[0]);
        // The width is measured after conversion to window points, and as a distance, so that
        // neither zoom nor rotation changes the expected value. On the canvas the same caret is
        // 0.125 wide at zoom 8 and 4 wide at zoom 0.25.
        EXPECT_NEAR(std::hypot(b.x - a.x, b.y - a.y), 1.0, 1e-6) << at;

        // A click just right of the caret line, in the middle of its height, lands there.
        const draw::Point top = theirs.elementAt(0).points[0], bottom = theirs.elementAt(3).points[0];
        // The middle of the caret is taken back into layout coordinates, where text runs along x.
        // The 0.2 added there moves the click along the line at any rotation; added to the canvas
        // x of a turned text, it would also move the click across the line.
        auto inverse = text->textTransform().inverted();
        ASSERT_TRUE(inverse);
        draw::Point layoutMid = inverse->transformPoint({(top.x + bottom.x) / 2, (top.y + bottom.y) / 2});
        layoutMid.x += 0.2;
        const draw::Point click = inWindow(text->textTransform().transformPoint(layoutMid));
        // The events are handed straight to the editor, so the window's hit testing plays no part.
        // Their location is in window points, which is why the click went through inWindow.
        editor->mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, click, window()));
        editor->mouseUp(kit::Event::mouse(kit::EventType::LeftMouseUp, click, window()));
        EXPECT_EQ(editor->kit::TextView::selectedRange(), (draw::Range{index, 0})) << at;
    }

    // The ranges cover "Hello", "lo wide wo" and "wide world", so there are selections that begin
    // or end within a word as well as at its edges.
    for (draw::Range range : {draw::Range{0, 5}, draw::Range{3, 10}, draw::Range{6, 10}}) {
        editor->kit::TextView::setSelectedRange(range);
        const draw::BezierPath ours = editor->selectionPathInCanvas();
        const draw::BezierPath theirs = text->selectionPath(range);
        // The counts must agree before the loop, which uses one index for both paths.
        ASSERT_EQ(ours.elementCount(), theirs.elementCount());
        for (std::size_t i = 0; i < ours.elementCount(); ++i)
            expectNear(ours.elementAt(i).points[0], theirs.elementAt(i).points[0], 1e-6,
                       "selection " + std::to_string(range.location) + "+" + std::to_string(range.length));
    }
    // The editor covers the whole of the text as drawn.
    const draw::Rect covered = editor->frame();
    // The path for the full length covers the text on all its lines. On a turned box its bounds
    // are the upright rectangle around the turned lines, and the editor's frame has to contain
    // that.
    const draw::Rect textArea = text->selectionPath({0, text->contents().length()}).bounds();
    EXPECT_TRUE(draw::containsRect(covered, textArea));
}

INSTANTIATE_TEST_SUITE_P(ZoomsAndTurns, GraphTextViewPlacement,
                         ::testing::Values(Placement{0.25, 0}, Placement{0.5, 0}, Placement{1, 0}, Placement{3, 0},
                                           Placement{8, 0}, Placement{0.25, 30}, Placement{1, -58},
                                           Placement{3, 135}, Placement{8, 30}),
                         [](const ::testing::TestParamInfo<Placement>& info) {
                             // Test names may hold just letters, digits and underscores, so a
                             // minus sign becomes the word "minus" and fractions become whole
                             // numbers. Rounding matters because a product such as 0.58 * 100 can
                             // fall slightly below 58, which a plain cast would cut to 57.
                             auto n = [](double v) {
                                 std::string s = std::to_string(static_cast<long>(std::lround(std::fabs(v) * 100)));
                                 return v < 0 ? "minus" + s : s;
                             };
                             // The rotation is divided by 100 because n multiplies by 100.
                             // Placement{1, -58} gives "zoom100percent_turnedminus58". The names
                             // have to differ from row to row, or the suite can't be registered.
                             return "zoom" + n(info.param.zoom) + "percent_turned" + n(info.param.rotation / 100);
                         });

TEST_F(GraphTextViewEditing, DraggingSelectsFromThePressToThePointer) {
    gv->setZoom(3);
    box->setRotation(20, nullptr);
    TextArea* text = box->textArea();
    GraphTextView* editor = gv->startEditingText(text);
    ASSERT_NE(editor, nullptr);
    // Takes a character index to a window point in three spaces: the caret's rectangle in the
    // layout, the canvas through textTransform, then the window. The 0.2 keeps the point just
    // inside the character after the caret, so it resolves to index and not to a neighbour.
    auto pointAt = [&](std::size_t index) {
        const draw::Rect caret = text->layout().caretRect(index);
        return inWindow(text->textTransform().transformPoint({caret.x() + 0.2, caret.midY()}));
    };
    editor->mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, pointAt(1), window()));
    editor->mouseDragged(kit::Event::mouse(kit::EventType::LeftMouseDragged, pointAt(4), window()));
    editor->mouseUp(kit::Event::mouse(kit::EventType::LeftMouseUp, pointAt(4), window()));
    // From 1 to 4 covers the characters at 1, 2 and 3, "e", "l" and "l". The character under the
    // pointer is left out.
    EXPECT_EQ(editor->kit::TextView::selectedRange(), (draw::Range{1, 3}));
    EXPECT_EQ(editor->selectedString(), "ell");
}

// Return, Enter, Option-Return, Option-Enter with ReturnInsertsNewline on
// and off; Tab, Option-Tab and Control-Tab (the key that reaches the program
// where the window manager takes Alt+Tab) with TabInsertsTab on and off.
struct KeyCase {
    const char* name;
    // "\r" is Return and "\x03" is Enter. The test also looks at this first character to tell the
    // Tab rows from the others.
    const char* key;
    unsigned flags;
    // The user default that is set to the value of "on" before the key is sent.
    const char* defaultKey;
    bool on;
    bool inserts;  // else editing ends
};

// For Return a newline goes in when the default is on, and Option reverses that; Enter gives the
// opposite of Return. So OptionEnterOn reverses twice and inserts, while EnterOn reverses once and
// ends editing. For Tab, either modifier reverses the default once. The Control-Tab rows carry the
// Command flag, which is how that key arrives here.
const KeyCase kKeyTable[] = {
    {"ReturnOn", "\r", 0, ReturnInsertsNewlineKey, true, true},
    {"EnterOn", "\x03", 0, ReturnInsertsNewlineKey, true, false},
    {"OptionReturnOn", "\r", kit::EventModifierFlags::Option, ReturnInsertsNewlineKey, true, false},
    {"OptionEnterOn", "\x03", kit::EventModifierFlags::Option, ReturnInsertsNewlineKey, true, true},
    {"ReturnOff", "\r", 0, ReturnInsertsNewlineKey, false, false},
    {"EnterOff", "\x03", 0, ReturnInsertsNewlineKey, false, true},
    {"OptionReturnOff", "\r", kit::EventModifierFlags::Option, ReturnInsertsNewlineKey, false, true},
    {"OptionEnterOff", "\x03", kit::EventModifierFlags::Option, ReturnInsertsNewlineKey, false, false},
    {"TabOn", "\t", 0, TabInsertsTabKey, true, true},
    {"OptionTabOn", "\t", kit::EventModifierFlags::Option, TabInsertsTabKey, true, false},
    {"TabOff", "\t", 0, TabInsertsTabKey, false, false},
    {"OptionTabOff", "\t", kit::EventModifierFlags::Option, TabInsertsTabKey, false, true},
    {"ControlTabOn", "\t", kit::EventModifierFlags::Command, TabInsertsTabKey, true, false},
    {"ControlTabOff", "\t", kit::EventModifierFlags::Command, TabInsertsTabKey, false, true},
};

TEST_F(GraphTextViewEditing, ReturnEnterAndTabFollowTheTable) {
    auto other = canvashost::addBox(canvas, 200, 60, "Next");
    for (const KeyCase& c : kKeyTable) {
        SCOPED_TRACE(c.name);
        fnd::UserDefaults::standardUserDefaults().setBool(c.defaultKey, c.on);
        // Each row starts again from "ab", since an inserting row leaves "a\nb" or "a\tb" behind.
        // With the caret at 1, the inserted character must appear between the two letters.
        box->textArea()->setTextContents("ab", nullptr);
        GraphTextView* editor = gv->startEditingText(box->textArea());
        ASSERT_NE(editor, nullptr);
        editor->setSelectedRange({1, 0});
        key(c.key, c.flags);
        const bool tab = c.key[0] == '\t';
        if (c.inserts) {
            EXPECT_EQ(gv->editorView(), editor);
            EXPECT_EQ(box->textArea()->string(), tab ? "a\tb" : "a\nb");
            // Closes the editor that an inserting key leaves open, so that the next row starts
            // without one.
            gv->endEditing();
        } else {
            EXPECT_EQ(box->textArea()->string(), "ab");
            EXPECT_FALSE(box->textArea()->isEditing());
            if (tab) {
                // The next graphic's text is edited, and that graphic selected.
                ASSERT_NE(gv->editorView(), nullptr);
                // There are two texts on the canvas, so moving on from the box has to reach the
                // other one. The editor's delegate is the TextArea being edited.
                EXPECT_EQ(gv->editorView()->delegate(), other->textArea());
                EXPECT_TRUE(viewModel()->currentSelection()->graphicIsSelected(other.get()));
                gv->endEditing();
            } else {
                EXPECT_EQ(gv->editorView(), nullptr);
            }
        }
    }
}

// Tab in the editor walks the texts as Tab on the canvas does: a text on a
// hidden layer is passed over.
TEST_F(GraphTextViewEditing, TabInTheEditorPassesOverTextsOnHiddenLayers) {
    // With the default off, a plain Tab moves to the next text and doesn't type a tab character.
    fnd::UserDefaults::standardUserDefaults().setBool(TabInsertsTabKey, false);
    auto other = canvashost::addBox(canvas, 200, 60, "Next");
    std::shared_ptr<ZDLayer> hiddenLayer = canvas->addLayerAtCombinedIndex(0, nullptr);
    auto hidden = std::make_shared<ShapedGraphic>();
    hidden->setBounds({20, 200, 60, 40}, nullptr);
    hidden->setTextContents("Hidden", nullptr);
    hiddenLayer->addGraphic(hidden, nullptr);
    hiddenLayer->setIsVisible(false, nullptr);
    GraphTextView* editor = gv->startEditingText(box->textArea());
    ASSERT_NE(editor, nullptr);
    std::vector<TextArea*> visited;
    // Three Tabs from the box visit the other text, the box, and the other text again, so the walk
    // wraps round. Were the hidden text part of the walk, three steps through three texts would
    // have to land on it.
    for (int i = 0; i < 3; ++i) {
        key("\t", 0);
        ASSERT_NE(gv->editorView(), nullptr);
        visited.push_back(gv->editorView()->delegate());
    }
    EXPECT_EQ(visited, (std::vector<TextArea*>{other->textArea(), box->textArea(), other->textArea()}));
    gv->endEditing();
}

// With the program's own defaults, Tab walks the canvas's texts: the first
// Tab opens the first text with all of it selected, the next one moves on to
// the next text and leaves the first as it was.
TEST_F(GraphTextViewEditing, WithTheProgramsDefaultsTabTwiceMovesOnAndKeepsTheFirstText) {
    // The two values are copied from the property list that ships with the program, so a change of
    // the shipped defaults is tested here too. A missing key stops the test before at() is called
    // for it.
    auto registered = fnd::readPropertyListFile(ZD_SOURCE_DIR "/resources/Defaults.plist");
    ASSERT_TRUE(registered.ok() && registered->isDictionary());
    auto& d = fnd::UserDefaults::standardUserDefaults();
    for (const char* k : {ReturnInsertsNewlineKey, TabInsertsTabKey}) {
        ASSERT_TRUE(registered->dictionaryValue().contains(k)) << k;
        d.setObject(k, registered->dictionaryValue().at(k));
    }
    auto other = canvashost::addBox(canvas, 200, 60, "Next");
    // No editor is open yet, so the canvas view must be first responder for the first Tab to reach
    // it.
    window()->makeFirstResponder(gv);
    key("\t");
    ASSERT_NE(gv->editorView(), nullptr);
    TextArea* first = gv->editorView()->delegate();
    // Either text may come first; the test depends just on the second Tab going to the other one.
    ASSERT_TRUE(first == box->textArea() || first == other->textArea());
    const std::string text = first->string();
    key("\t");
    // The first text opens with all of it selected, so a Tab typed into it would have replaced the
    // whole string. An unchanged string shows that the key moved on.
    EXPECT_EQ(first->string(), text);
    EXPECT_FALSE(first->isEditing());
    ASSERT_NE(gv->editorView(), nullptr);
    EXPECT_NE(gv->editorView()->delegate(), first);
    gv->endEditing();
}

// With false passed, both functions answer as the ReturnOn and TabOn rows do, so an absent default
// counts as on. True as the first argument reverses the answer.
TEST_F(GraphTextViewEditing, TheDefaultsAbsentReturnAndTabInsert) {
    EXPECT_TRUE(GraphTextView::newlineInsertsLineBreak(false, false));
    EXPECT_FALSE(GraphTextView::newlineInsertsLineBreak(true, false));
    EXPECT_TRUE(GraphTextView::tabInsertsTab(false));
    EXPECT_FALSE(GraphTextView::tabInsertsTab(true));
}

TEST_F(GraphTextViewEditing, ACompositionShowsInTheGraphicAndIsUndoneAsOneStep) {
    GraphTextView* editor = gv->startEditingText(box->textArea());
    ASSERT_NE(editor, nullptr);
    editor->setSelectedRange({5, 0});
    // Each setMarkedText replaces the marked text of the call before it, so "k", "ka" and the
    // final character stand in turn at index 5 and don't pile up. The range passed places the
    // caret within the marked text, here after it. unmarkText then makes the composition ordinary
    // text.
    editor->setMarkedText("k", {1, 0});
    editor->setMarkedText("ka", {2, 0});
    EXPECT_EQ(box->textArea()->string(), "Helloka wide world") << "the graphic shows the composition";
    editor->setMarkedText("か", {1, 0});
    editor->unmarkText();
    EXPECT_EQ(box->textArea()->string(), "Helloか wide world");
    EXPECT_FALSE(undo->canUndo()) << "the document records the session when it ends";
    // The document has nothing to undo at this point, so this undo comes from the editor's own
    // record of the session.
    ASSERT_TRUE(editor->tryToPerform(kit::Selector("undo:"), nullptr));
    EXPECT_EQ(box->textArea()->string(), "Hello wide world") << "one step takes the whole composition back";
    ASSERT_TRUE(editor->tryToPerform(kit::Selector("redo:"), nullptr));
    EXPECT_EQ(box->textArea()->string(), "Helloか wide world");
    gv->endEditing();
    // Ending the session hands its net change to the document, where one undo brings back the text
    // from before editing.
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_EQ(box->textArea()->string(), "Hello wide world");
}

TEST_F(GraphTextViewEditing, UndoWithNothingTypedGoesToTheDocument) {
    // Passing the undo manager records this change in the document. It is then the one thing left
    // to undo, as nothing is typed in the editor.
    box->textArea()->setTextContents("Before", undo);
    GraphTextView* editor = gv->startEditingText(box->textArea());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->tryToPerform(kit::Selector("undo:"), nullptr));
    EXPECT_EQ(box->textArea()->string(), "Hello wide world");
    EXPECT_EQ(editor->kit::TextView::string(), "Hello wide world") << "the editor takes the text undone";
}

// Kerning ranges: each paragraph of the selection without its last
// character; an insertion point kerns the character before it.
struct KernCase {
    const char* name;
    // Given as location and length; a length of zero is a caret.
    draw::Range selection;
    // The expected ranges in text order, empty when the command has nothing to change. The line
    // spacing test uses the same struct for its paragraph ranges.
    std::vector<draw::Range> ranges;
};

TEST_F(GraphTextViewEditing, KerningRangesLeaveEachParagraphsLastCharacter) {
    // The indexes are a 0, b 1, c 2, newline 3, d 4, e 5, f 6, \r 7, \n 8, g 9, h 10, so the end
    // of the text is 11.
    box->textArea()->setTextContents("abc\ndef\r\ngh", nullptr);
    GraphTextView* editor = gv->startEditingText(box->textArea());
    ASSERT_NE(editor, nullptr);
    // Selecting {1, 7} takes in "bc", a newline, "def" and the \r. Without c and f, what remains
    // is b as {1, 1} and "de" as {4, 2}. A caret at 2 takes the b before it, while a caret at 4
    // has no character before it in its own paragraph and gives no range.
    const KernCase cases[] = {
        {"abc and its newline", {0, 4}, {{0, 2}}},
        {"abc alone", {0, 3}, {{0, 2}}},
        {"across paragraphs", {1, 7}, {{1, 1}, {4, 2}}},  // only the \r of \r\n is selected
        {"a whole \r\n paragraph", {4, 5}, {{4, 3}}},
        {"to the end", {9, 2}, {{9, 1}}},
        {"caret mid word", {2, 0}, {{1, 1}}},
        {"caret at a paragraph start", {4, 0}, {}},
        {"caret before the newline", {3, 0}, {}},
        {"caret at the end", {11, 0}, {}},
        {"caret before the last character", {10, 0}, {}},
    };
    for (const KernCase& c : cases) {
        editor->kit::TextView::setSelectedRange(c.selection);
        EXPECT_EQ(editor->kerningAdjustmentRanges(), c.ranges) << c.name;
    }
}

TEST_F(GraphTextViewEditing, KernCommandsStepTheSpacingAsOneUndoStep) {
    GraphTextView* editor = gv->startEditingText(box->textArea());
    ASSERT_NE(editor, nullptr);
    editor->setSelectedRange({0, 5});  // "Hello": "Hell" kerned
    // Each command in its own turn of the event loop, as a user gives them.
    auto perform = [&](const char* action) {
        const bool done = editor->tryToPerform(kit::Selector(action), nullptr);
        commandTurn();
        return done;
    };
    ASSERT_TRUE(perform("loosenKerning:"));
    ASSERT_TRUE(perform("loosenKerning:"));
    // Two steps of one point each give 2.0 on indexes 0 to 3. Index 4, the "o", must have no
    // kerning value at all, which is different from a value of zero.
    const draw::AttributedString& s = box->textArea()->contents();
    EXPECT_EQ(s.attributesAtIndex(0).kerning, 2.0);
    EXPECT_EQ(s.attributesAtIndex(3).kerning, 2.0);
    EXPECT_FALSE(s.attributesAtIndex(4).kerning.has_value()) << "the paragraph's last character is left";
    EXPECT_EQ(editor->selectedString(), "Hello") << "the selection stays";
    ASSERT_TRUE(perform("tightenKerning:"));
    EXPECT_EQ(box->textArea()->contents().attributesAtIndex(0).kerning, 1.0);
    // Turning kerning off stores an explicit 0, while standard kerning removes the value. The undo
    // below tells the two apart: it brings back the 0 that useStandardKerning: took away.
    ASSERT_TRUE(perform("turnOffKerning:"));
    EXPECT_EQ(box->textArea()->contents().attributesAtIndex(0).kerning, 0.0);
    ASSERT_TRUE(perform("useStandardKerning:"));
    EXPECT_FALSE(box->textArea()->contents().attributesAtIndex(0).kerning.has_value());
    ASSERT_TRUE(perform("undo:"));
    EXPECT_EQ(box->textArea()->contents().attributesAtIndex(0).kerning, 0.0);
    gv->endEditing();
    // The five kerning commands and the undo within the session are one step for the document, so
    // a single undo returns to text with no kerning value.
    undo->undo();
    EXPECT_FALSE(box->textArea()->contents().attributesAtIndex(0).kerning.has_value());
}

// The Format menu's font items while the text is edited: the selected word
// only, checked as the word is, and a second use takes a toggle back off.
TEST_F(GraphTextViewEditing, TheFormatMenusFontItemsChangeTheSelectionOnlyAndShowItsState) {
    using A = draw::TextAttributes;
    const struct {
        const char* action;
        // False for the two size commands: they have no checked state, and a second use would step
        // the size again instead of taking it back.
        bool toggles;
        std::function<bool(const A&)> has;
    } cases[] = {
        {"underline:", true, [](const A& a) { return a.underlineStyle == draw::UnderlineStyle::Single; }},
        {"strikeThrough:", true, [](const A& a) { return a.strikethroughStyle == draw::UnderlineStyle::Single; }},
        {"outline:", true, [](const A& a) { return a.strokeWidth.value_or(0) != 0; }},
        {"bold:", true, [](const A& a) { return a.fontOrDefault().isBold(); }},
        {"italicize:", true, [](const A& a) { return a.fontOrDefault().isItalic(); }},
        {"increaseFontSize:", false, [](const A& a) { return a.fontOrDefault().pointSize() == 13; }},
        {"decreaseFontSize:", false, [](const A& a) { return a.fontOrDefault().pointSize() == 11; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        box->textArea()->setTextContents("Hello wide world", nullptr);
        // The size is fixed at 12 because the two size rows expect exactly 13 and 11 after one
        // step.
        box->textArea()->setFont(draw::Font::withFamily("Liberation Sans", 12), nullptr);
        GraphTextView* editor = gv->startEditingText(box->textArea());
        ASSERT_NE(editor, nullptr);
        editor->setSelectedRange({6, 4});  // "wide"
        kit::MenuItem item("", kit::Selector(c.action));
        // The menu finds its target through the responder chain. This must be the editor and not
        // the canvas view behind it, which would change the graphic's whole text.
        ASSERT_EQ(kit::Application::shared().targetForAction(item.action()), editor);
        // Validation does more than answer whether the item is enabled: it also sets the item's
        // check mark, so it has to be called before each look at state().
        EXPECT_TRUE(editor->validateMenuItem(item));
        EXPECT_EQ(item.state(), kit::ControlState::Off);
        ASSERT_TRUE(editor->tryToPerform(item.action(), &item));
        commandTurn();
        const draw::AttributedString& s = editor->attributedString();
        // "wide" is 6 to 9. The comparison works in both directions: those four characters must
        // have the attribute, and the rest, including the spaces at 5 and 10, must not.
        for (std::size_t i = 0; i < s.length(); ++i) EXPECT_EQ(c.has(s.attributesAtIndex(i)), i >= 6 && i < 10) << i;
        if (c.toggles) {
            EXPECT_TRUE(editor->validateMenuItem(item));
            EXPECT_EQ(item.state(), kit::ControlState::On);
            ASSERT_TRUE(editor->tryToPerform(item.action(), &item));
            for (std::size_t i = 0; i < s.length(); ++i) EXPECT_FALSE(c.has(editor->attributedString().attributesAtIndex(i))) << i;
        }
        gv->endEditing();
    }
}

// Line spacing goes to the whole paragraphs the selection touches.
TEST_F(GraphTextViewEditing, LineSpacingRangesAreTheWholeParagraphsOfTheSelection) {
    // The paragraphs with their line ends are {0, 4}, {4, 5} and {9, 3}; an empty one follows at
    // 12. \r\n counts as one line end of two characters.
    box->textArea()->setTextContents("abc\ndef\r\ngh\n", nullptr);
    GraphTextView* editor = gv->startEditingText(box->textArea());
    ASSERT_NE(editor, nullptr);
    // Neighbouring paragraphs come back as one range: {2, 3} touches the first two and gives {0,
    // 9}, where kerning would give a range for each. A caret at 4 belongs to the paragraph that
    // starts there. The empty paragraph at 12 has no characters and gives no range.
    const KernCase cases[] = {
        {"caret mid paragraph", {1, 0}, {{0, 4}}},
        {"caret at a paragraph start", {4, 0}, {{4, 5}}},
        {"part of one paragraph", {5, 1}, {{4, 5}}},
        {"a paragraph and its newline", {0, 4}, {{0, 4}}},
        {"across paragraphs", {2, 3}, {{0, 9}}},
        {"into the \\r\\n", {7, 1}, {{4, 5}}},
        {"the last paragraph", {10, 0}, {{9, 3}}},
        {"the empty paragraph at the end", {12, 0}, {}},
    };
    for (const KernCase& c : cases) {
        editor->kit::TextView::setSelectedRange(c.selection);
        EXPECT_EQ(editor->rangesForUserParagraphAttributeChange(), c.ranges) << c.name;
    }
}

// Tighten and Loosen step the line spacing of the paragraphs by a point (ten
// with Shift held), with no bound either way; each paragraph keeps the rest
// of its style; each step is one undo step with its name.
TEST_F(GraphTextViewEditing, LineSpacingStepsByAPointOrTenWithShiftWithoutBounds) {
    draw::AttributedString s("one\ntwo\nthree", draw::AttributedString::defaultAttributes());
    draw::ParagraphStyle centred;
    centred.alignment = draw::TextAlignment::Center;
    centred.lineSpacing = 3;
    // "one", "two" and "three" begin at 0, 4 and 8. Just "two" with its newline is centred with a
    // spacing of 3, so a change that spreads to a neighbour or loses the alignment shows up.
    s.setParagraphStyle(centred, {4, 4});
    box->textArea()->setContents(s, nullptr);
    GraphTextView* editor = gv->startEditingText(box->textArea());
    ASSERT_NE(editor, nullptr);
    auto style = [&](std::size_t i) { return box->textArea()->contents().attributesAtIndex(i).paragraphStyleOrDefault(); };
    auto perform = [&](const char* action) {
        const bool done = editor->tryToPerform(kit::Selector(action), nullptr);
        commandTurn();
        return done;
    };
    kit::MenuItem undoItem("Undo", "undo:");
    auto undoTitle = [&] {
        // Validating rewrites the item's title with the name of the step that undo would take
        // back, so it must run before the title is read.
        editor->validateMenuItem(undoItem);
        return undoItem.title();
    };
    editor->setSelectedRange({5, 0});  // in "two"
    ASSERT_TRUE(perform("lineSpacingIncrement:"));
    EXPECT_EQ(style(4).lineSpacing, 4);
    EXPECT_EQ(style(7).lineSpacing, 4) << "the paragraph's newline too";
    EXPECT_EQ(style(4).alignment, draw::TextAlignment::Center);
    EXPECT_EQ(style(0).lineSpacing, 0) << "only the caret's paragraph";
    EXPECT_EQ(style(8).lineSpacing, 0);
    EXPECT_EQ(undoTitle(), "Undo Loosen Line Spacing");
    // Five steps down from 4 pass through zero to -1.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(perform("lineSpacingDecrement:"));
    EXPECT_EQ(style(4).lineSpacing, -1) << "no lower bound";
    EXPECT_EQ(undoTitle(), "Undo Tighten Line Spacing");
    // Shift held: ten points a step.
    kit::Event shift = kit::Event::other(kit::EventType::FlagsChanged, 0, 0, 0, window());
    shift.modifierFlags = kit::EventModifierFlags::Shift;
    // The action is sent without an event, so the held Shift has to be made known through the
    // application first. From -1 one step down gives -11, and four steps up give 29. It stays held
    // until the event with no flags further down.
    app->sendEvent(shift);
    ASSERT_TRUE(perform("lineSpacingDecrement:"));
    EXPECT_EQ(style(4).lineSpacing, -11);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(perform("lineSpacingIncrement:"));
    EXPECT_EQ(style(4).lineSpacing, 29) << "no upper bound";
    app->sendEvent(kit::Event::other(kit::EventType::FlagsChanged, 0, 0, 0, window()));
    ASSERT_TRUE(perform("lineSpacingIncrement:"));
    EXPECT_EQ(style(4).lineSpacing, 30);
    EXPECT_GT(box->textArea()->layout().usedSize().height, 0);
    ASSERT_TRUE(perform("undo:"));
    EXPECT_EQ(style(4).lineSpacing, 29) << "each step is one undo step";
    // Across paragraphs: the first paragraph's spacing plus the step, each
    // keeping its own alignment.
    editor->setSelectedRange({1, 5});
    // The new value is worked out once, from the first paragraph touched: 0 + 1 = 1. "two"
    // therefore drops from 29 to 1 and does not go up to 30.
    ASSERT_TRUE(perform("lineSpacingIncrement:"));
    EXPECT_EQ(style(0).lineSpacing, 1);
    EXPECT_EQ(style(4).lineSpacing, 1);
    EXPECT_EQ(style(0).alignment, draw::TextAlignment::Natural);
    EXPECT_EQ(style(4).alignment, draw::TextAlignment::Center);
    EXPECT_EQ(style(8).lineSpacing, 0);
    // A value set outright goes to the same paragraphs.
    editor->setSelectedRange({9, 0});
    editor->setLineSpacing(7.5);
    EXPECT_EQ(style(8).lineSpacing, 7.5);
    EXPECT_EQ(style(4).lineSpacing, 1);
    gv->endEditing();
    undo->undo();
    // The document goes back to the spacing of 3 from before editing, past all the values set in
    // between.
    EXPECT_EQ(style(4).lineSpacing, 3) << "the session undoes as one step";
    EXPECT_EQ(style(8).lineSpacing, 0);
    EXPECT_EQ(style(0).lineSpacing, 0);
}

TEST_F(GraphTextViewEditing, LineSpacingOfAnEmptyParagraphChangesNothing) {
    box->textArea()->setTextContents("ab\n", nullptr);
    GraphTextView* editor = gv->startEditingText(box->textArea());
    ASSERT_NE(editor, nullptr);
    // Index 3 is after the newline, in a paragraph with no characters that could hold a paragraph
    // style.
    editor->setSelectedRange({3, 0});
    const draw::AttributedString before = box->textArea()->contents();
    editor->tryToPerform(kit::Selector("lineSpacingIncrement:"), nullptr);
    EXPECT_EQ(box->textArea()->contents(), before);
    gv->endEditing();
    // Checked after endEditing, since that is when a session reaches the document: one that
    // changed nothing must leave no step there.
    EXPECT_FALSE(undo->canUndo());
}

TEST_F(GraphTextViewEditing, TheEditorsCaretBlinksOnTheRunLoopClock) {
    GraphTextView* editor = gv->startEditingText(box->textArea());
    ASSERT_NE(editor, nullptr);
    editor->setSelectedRange({2, 0});
    ASSERT_TRUE(editor->isCaretVisible());
    // The extra 0.01 takes the run past the first blink. The second run adds one more interval and
    // ends just as far past the next blink, so each check falls between two changes.
    app->runFor(kit::TextView::CaretBlinkInterval + 0.01);
    EXPECT_FALSE(editor->isCaretVisible());
    app->runFor(kit::TextView::CaretBlinkInterval);
    EXPECT_TRUE(editor->isCaretVisible());
}

TEST_F(GraphTextViewEditing, AMissingFontIsEditedInTheFallbackAndKeepsItsName) {
    draw::AttributedString s = box->textArea()->editableContents();
    draw::TextAttributes a = s.attributesAtIndex(0);
    a.font = draw::Font::withFamily("NoSuchFontFamilyAnywhere", 14);
    s.setAttributes(a, {0, s.length()});
    box->textArea()->setContents(s, nullptr);
    GraphTextView* editor = gv->startEditingText(box->textArea());
    ASSERT_NE(editor, nullptr);
    editor->setSelectedRange({5, 0});
    // The character is typed into text whose font family doesn't exist. At index 5 it must take
    // over the stored family name, not that of the font it is drawn with.
    key("!");
    EXPECT_EQ(box->textArea()->string(), "Hello! wide world");
    EXPECT_EQ(box->textArea()->contents().attributesAtIndex(5).fontOrDefault().familyName(), "NoSuchFontFamilyAnywhere");
    // The caret needs a height from a real font, so this fails if the missing font gives the
    // layout no line height.
    EXPECT_GT(editor->caretPathInCanvas().bounds().height(), 0);
}

}  // namespace

namespace {

// Sub- and superscripts: plain text shrinks to two thirds (12 x 0.666 =
// 7.992 becomes 8) as it leaves the baseline; raised text does not shrink
// again; back on the baseline it takes the first plain run's size.
TEST_F(GraphTextViewEditing, ScriptsShrinkOnceAndComeBackToThePlainSize) {
    draw::AttributedString s("H2O", draw::AttributedString::defaultAttributes());
    draw::TextAttributes a = s.attributesAtIndex(0);
    a.font = a.fontOrDefault().withSize(12);
    s.setAttributes(a, {0, 3});
    box->textArea()->setContents(s, nullptr);
    GraphTextView* editor = gv->startEditingText(box->textArea());
    ASSERT_NE(editor, nullptr);
    auto at = [&](std::size_t i) { return box->textArea()->contents().attributesAtIndex(i); };
    auto perform = [&](const char* action) {
        const bool done = editor->tryToPerform(kit::Selector(action), nullptr);
        commandTurn();
        return done;
    };
    editor->setSelectedRange({1, 1});
    ASSERT_TRUE(perform("subscript:"));
    EXPECT_EQ(at(1).fontOrDefault().pointSize(), 8);
    EXPECT_EQ(at(1).superscript, -1);
    EXPECT_EQ(at(0).fontOrDefault().pointSize(), 12) << "only the selection";
    // The size comes from the first run still on the baseline, here the "H" at 12. It isn't worked
    // out by reversing the reduction.
    ASSERT_TRUE(perform("unscript:"));
    EXPECT_EQ(at(1).fontOrDefault().pointSize(), 12);
    EXPECT_FALSE(at(1).superscript.has_value());
    ASSERT_TRUE(perform("superscript:"));
    ASSERT_TRUE(perform("superscript:"));
    // The first superscript: takes 12 to 8 and the second just raises the level to 2. Shrinking
    // again would give 8 x 0.666 = 5.328, which rounds to 5.
    EXPECT_EQ(at(1).fontOrDefault().pointSize(), 8) << "raised text is not shrunk again";
    EXPECT_EQ(at(1).superscript, 2);
    EXPECT_EQ(editor->selectedString(), "2") << "the selection stays";
    ASSERT_TRUE(perform("undo:"));
    EXPECT_EQ(at(1).superscript, 1) << "each change is one step";
    ASSERT_TRUE(perform("unscript:"));
    EXPECT_EQ(at(1).fontOrDefault().pointSize(), 12);
    // With nothing on the baseline sizes stay as they are.
    editor->kit::TextView::setSelectedRange({0, 3});
    ASSERT_TRUE(perform("superscript:"));
    ASSERT_TRUE(perform("unscript:"));
    // The whole text was raised and went to 8, so no plain run is left to give a size, and
    // unscript: clears the level but keeps 8.
    EXPECT_EQ(at(0).fontOrDefault().pointSize(), 8);
    EXPECT_FALSE(at(0).superscript.has_value());
}

}  // namespace

namespace {

TEST_F(GraphTextViewEditing, OnTheCanvasScriptsChangeTheSelectedGraphicsWholeTextsInOneStep) {
    // No editor is open, so the canvas view handles the command and applies it to the selected
    // graphics. The selection must be made first.
    viewModel()->currentSelection()->clearAndSelectGraphic(box);
    const double size = box->textArea()->contents().attributesAtIndex(0).fontOrDefault().pointSize();
    ASSERT_TRUE(gv->tryToPerform(kit::Selector("superscript:"), nullptr));
    const draw::AttributedString& s = box->textArea()->contents();
    EXPECT_EQ(s.attributesAtIndex(0).superscript, 1);
    EXPECT_EQ(s.attributesAtIndex(s.length() - 1).superscript, 1);
    // The expected size is worked out from the size the box really has, with the same factor and
    // rounding: 12 gives 7.992 and so 8.
    EXPECT_EQ(s.attributesAtIndex(0).fontOrDefault().pointSize(), zdcanvas::roundTiesToEven(size * 0.666));
    EXPECT_EQ(undo->undoActionName(), "Superscript");
    undo->undo();
    EXPECT_FALSE(box->textArea()->contents().attributesAtIndex(0).superscript.has_value());
    // One undo must restore both the baseline and the size, as the command changed them together.
    EXPECT_EQ(box->textArea()->contents().attributesAtIndex(0).fontOrDefault().pointSize(), size);
}

}  // namespace

namespace {

// While the canvas's text is edited, the canvas's own pastes stay with the
// editor: Paste in Place pastes text at the caret as Paste does, Paste as
// Outline is off; neither adds graphics to the canvas behind the editor.
TEST_F(GraphTextViewEditing, TheCanvasPastesStayWithTheTextEditor) {
    auto& app = kit::Application::shared();
    // Graphics on the pasteboard, as after Copy on the canvas, and no text.
    auto& pb = kit::Pasteboard::general();
    pb.clearContents();
    // The string is stored under a type of its own, so the pasteboard is not empty but offers no
    // plain text.
    pb.setString("<graphics/>", "com.zorvworks.test.graphics");
    kit::Menu edit("Edit");
    kit::MenuItem* inPlace = edit.addItem("Paste in Place", kit::Selector("pasteInPlace:"));
    kit::MenuItem* asOutline = edit.addItem("Paste as Outline", kit::Selector("pasteAsOutline:"));

    box->textArea()->setTextContents("Hello", nullptr);
    GraphTextView* editor = gv->startEditingText(box->textArea());
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(window()->firstResponder(), editor);
    const std::size_t graphics = canvas->graphics().size();
    for (kit::Selector sel : {kit::Selector("pasteInPlace:"), kit::Selector("pasteAsOutline:")})
        EXPECT_EQ(app.targetForAction(sel), editor) << sel.name();
    // Updating the menu validates each item with its target, which was just shown to be the
    // editor; the pasteboard's contents decide the state of Paste in Place.
    edit.update();
    EXPECT_FALSE(inPlace->isEnabled()) << "no text to paste";
    EXPECT_FALSE(asOutline->isEnabled());
    // Sent directly, the actions get past the disabled menu items. The editor still has to take
    // them without letting them through to the canvas, so the number of graphics must not change.
    app.sendAction(kit::Selector("pasteInPlace:"), nullptr, nullptr);
    app.sendAction(kit::Selector("pasteAsOutline:"), nullptr, nullptr);
    EXPECT_EQ(canvas->graphics().size(), graphics);

    // With text on the pasteboard, Paste in Place puts it at the caret.
    pb.clearContents();
    pb.setString(" world");
    // Index 5 is the end of "Hello", so the pasted " world" completes the string. Paste as Outline
    // stays off even now that there is text.
    editor->kit::TextView::setSelectedRange({5, 0});
    edit.update();
    EXPECT_TRUE(inPlace->isEnabled());
    EXPECT_FALSE(asOutline->isEnabled());
    ASSERT_TRUE(app.sendAction(kit::Selector("pasteInPlace:"), nullptr, nullptr));
    EXPECT_EQ(editor->kit::TextView::string(), "Hello world");
    EXPECT_EQ(canvas->graphics().size(), graphics);
}

}  // namespace
