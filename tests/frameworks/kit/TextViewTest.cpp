// The text view: key bindings, typing attributes, undo coalescing, the
// clipboard, marked text, mouse selection through the layout, the field
// editor, and one run on Qt's real event loop.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "KitTestEnvironment.h"
#include "draw/Image.h"
#include "draw/RTF.h"
#include "draw/TextLayout.h"
#include "foundation/RunLoop.h"
#include "foundation/UndoManager.h"
#include "kit/Event.h"
#include "kit/Pasteboard.h"
#include "kit/QtInputTesting.h"
#include "kit/Menu.h"
#include "kit/ScrollView.h"
#include "kit/SpellChecker.h"
#include "kit/TextView.h"
#include "kit/TextViewQt.h"
#include "kit/Window.h"

using namespace kit;
using draw::AttributedString;
using draw::Point;
using draw::Range;
using draw::Rect;

namespace {

// A named family and size keep the tests off the default font. Two calls with the same size give
// equal attributes, which the run comparisons below rely on.
draw::TextAttributes dejaVu(double size = 12) {
    draw::TextAttributes a = AttributedString::defaultAttributes();
    a.font = draw::Font::withFamily("DejaVu Sans", size);
    return a;
}

constexpr unsigned kShift = EventModifierFlags::Shift;
// The cases named "ctrl" send the kit's Command flag, so the Control key of the case names is
// Command in the events.
constexpr unsigned kCtrl = EventModifierFlags::Command;

class TextViews : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        window = std::make_unique<Window>(Rect(100, 100, 500, 300));
        window->makeKeyAndOrderFront();
        tv = window->contentView()->addSubview(std::make_unique<TextView>(Rect(10, 10, 400, 200)));
        tv->setTypingAttributes(dejaVu());
        // A pasteboard of its own keeps one test's copies out of another's; the validation test
        // counts on Paste being off until something has been copied.
        tv->setPasteboard(&Pasteboard::withUniqueName());
        // Comes last because key() sends its events to the window, which passes them to the first
        // responder; a test that moves the focus must bring it back before typing here.
        window->makeFirstResponder(tv);
    }
    void TearDown() override {
        // The window owns the text view, so tv points to nothing usable after this.
        window.reset();
        KitTest::TearDown();
    }
    // Replaces the whole text as the program would: the tests below see no undo step and no
    // question to the delegate from it, and the caret ends up after the last character.
    void setText(const std::string& s) { tv->setAttributedString(AttributedString(s, dejaVu())); }
    // A key press as the window gets it from Qt, dispatched in its own turn.
    void key(char32_t c, unsigned mods = 0) {
        std::string chars = utf8FromCodePoint(c);
        // Characters in this private-use range stand for keys without text, such as the arrows,
        // and their events carry the Function flag besides the modifiers asked for.
        if (c >= 0xF700 && c <= 0xF8FF) mods |= EventModifierFlags::Function;
        app->postEvent(Event::key(EventType::KeyDown, chars, chars, mods, 0, false, window.get()));
        app->processEvents();
    }
    // Sends one byte per key press, so it suits ASCII only: a character of several UTF-8 bytes
    // would arrive as several wrong ones.
    void type(const std::string& s) {
        for (char c : s) key(static_cast<unsigned char>(c));
    }
    // Window base coordinates of the caret position before index, a little inside its line.
    Point pointAt(std::size_t index, double dx = 1) {
        // The layout knows nothing of the container's inset, so it is added before converting to
        // the window. A dx of 1 lands just right of the boundary, still nearest to index; a large
        // dx aims past the end of the line.
        Rect r = tv->layout().caretRect(index);
        Point inView(r.x() + tv->textContainerInset().width + dx, r.midY() + tv->textContainerInset().height);
        return tv->convertPointToView(inView, nullptr);
    }
    void click(Point p, int clicks = 1, unsigned mods = 0) {
        // Press and release are both queued before anything runs, so a press that follows the
        // mouse until its release finds the end of the click waiting.
        app->postEvent(Event::mouse(EventType::LeftMouseDown, p, window.get(), mods, clicks));
        app->postEvent(Event::mouse(EventType::LeftMouseUp, p, window.get(), mods, clicks));
        app->processEvents();
    }
    fnd::UndoManager& undo() { return *window->undoManager(); }

    std::unique_ptr<Window> window;
    TextView* tv = nullptr;
};

// ---- key bindings ---------------------------------------------------------------------------

struct KeyCase {
    const char* name;
    // The starting anchor must not lie after the head, which the test asserts. The expected pair
    // may run backwards: Shift-Left from a caret at 5 gives anchor 5 and head 4.
    std::size_t anchor, head;  // the selection before
    char32_t key;
    unsigned modifiers;
    std::size_t expectAnchor, expectHead;
    const char* expectText;  // null: unchanged
};

// "one two three\nfour five\nsix": paragraphs at 0, 14 and 24; length 27.
const char* kText = "one two three\nfour five\nsix";

// Word moves to the right stop at word ends, so from 3 the caret crosses the space and "two" to 7,
// and from 13 it crosses the line break and "four" to 18. Moves to the left stop at word starts,
// as 6 to 4. The same stops bound the Ctrl deletes: Ctrl-Backspace at 7 takes 4 to 7 and leaves
// two spaces.
const KeyCase kKeyCases[] = {
    {"left", 5, 5, FunctionKey::LeftArrow, 0, 4, 4, nullptr},
    {"left collapses a selection", 3, 7, FunctionKey::LeftArrow, 0, 3, 3, nullptr},
    {"right collapses a selection", 3, 7, FunctionKey::RightArrow, 0, 7, 7, nullptr},
    {"left at the start stays", 0, 0, FunctionKey::LeftArrow, 0, 0, 0, nullptr},
    {"shift right extends", 5, 5, FunctionKey::RightArrow, kShift, 5, 6, nullptr},
    {"shift left shrinks back", 5, 6, FunctionKey::LeftArrow, kShift, 5, 5, nullptr},
    {"shift left from a caret", 5, 5, FunctionKey::LeftArrow, kShift, 5, 4, nullptr},
    {"word right to the word's end", 0, 0, FunctionKey::RightArrow, kCtrl, 3, 3, nullptr},
    {"word right over the space", 3, 3, FunctionKey::RightArrow, kCtrl, 7, 7, nullptr},
    {"word right into the next paragraph", 13, 13, FunctionKey::RightArrow, kCtrl, 18, 18, nullptr},
    {"word left to the word's start", 6, 6, FunctionKey::LeftArrow, kCtrl, 4, 4, nullptr},
    {"shift word left extends", 9, 9, FunctionKey::LeftArrow, kCtrl | kShift, 9, 8, nullptr},
    {"home to the line's start", 17, 17, FunctionKey::Home, 0, 14, 14, nullptr},
    {"end before the line break", 15, 15, FunctionKey::End, 0, 23, 23, nullptr},
    {"end of the last line", 24, 24, FunctionKey::End, 0, 27, 27, nullptr},
    {"shift end extends", 15, 15, FunctionKey::End, kShift, 15, 23, nullptr},
    {"ctrl home to the start", 17, 17, FunctionKey::Home, kCtrl, 0, 0, nullptr},
    {"ctrl end to the end", 17, 17, FunctionKey::End, kCtrl, 27, 27, nullptr},
    {"ctrl shift home extends", 17, 17, FunctionKey::Home, kCtrl | kShift, 17, 0, nullptr},
    {"ctrl up to the paragraph's start", 17, 17, FunctionKey::UpArrow, kCtrl, 14, 14, nullptr},
    {"ctrl up at a start to the previous", 14, 14, FunctionKey::UpArrow, kCtrl, 0, 0, nullptr},
    {"ctrl down to the paragraph's end", 15, 15, FunctionKey::DownArrow, kCtrl, 23, 23, nullptr},
    {"ctrl down at an end to the next", 23, 23, FunctionKey::DownArrow, kCtrl, 27, 27, nullptr},
    {"ctrl shift down extends", 15, 15, FunctionKey::DownArrow, kCtrl | kShift, 15, 23, nullptr},
    {"down from the start", 0, 0, FunctionKey::DownArrow, 0, 14, 14, nullptr},
    {"up from the second line", 14, 14, FunctionKey::UpArrow, 0, 0, 0, nullptr},
    {"up on the first line to the start", 5, 5, FunctionKey::UpArrow, 0, 0, 0, nullptr},
    {"down on the last line to the end", 25, 25, FunctionKey::DownArrow, 0, 27, 27, nullptr},
    {"shift down extends", 0, 0, FunctionKey::DownArrow, kShift, 0, 14, nullptr},
    {"page down to the end", 0, 0, FunctionKey::PageDown, 0, 27, 27, nullptr},
    {"page up to the start", 27, 27, FunctionKey::PageUp, 0, 0, 0, nullptr},
    {"shift page up extends", 20, 20, FunctionKey::PageUp, kShift, 20, 0, nullptr},
    {"backspace", 5, 5, 127, 0, 4, 4, "one wo three\nfour five\nsix"},
    {"backspace at the start", 0, 0, 127, 0, 0, 0, nullptr},
    {"backspace joins paragraphs", 14, 14, 127, 0, 13, 13, "one two threefour five\nsix"},
    {"delete", 5, 5, FunctionKey::Delete, 0, 5, 5, "one to three\nfour five\nsix"},
    {"delete at the end", 27, 27, FunctionKey::Delete, 0, 27, 27, nullptr},
    {"backspace deletes the selection", 4, 7, 127, 0, 4, 4, "one  three\nfour five\nsix"},
    {"ctrl backspace deletes the word", 7, 7, 127, kCtrl, 4, 4, "one  three\nfour five\nsix"},
    {"ctrl delete deletes to the word's end", 3, 3, FunctionKey::Delete, kCtrl, 3, 3, "one three\nfour five\nsix"},
    {"return inserts a paragraph break", 3, 3, '\r', 0, 4, 4, "one\n two three\nfour five\nsix"},
    {"return replaces the selection", 3, 8, '\r', 0, 4, 4, "one\nthree\nfour five\nsix"},
    {"tab inserts a tab", 3, 3, '\t', 0, 4, 4, "one\t two three\nfour five\nsix"},
    {"typing replaces the selection", 0, 3, 'X', 0, 1, 1, "X two three\nfour five\nsix"},
    {"ctrl a selects all", 5, 5, 'a', kCtrl, 0, 27, nullptr},
};

class KeyBindings : public TextViews, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyBindings, MoveSelectAndEdit) {
    const KeyCase& c = GetParam();
    setText(kText);
    ASSERT_LE(c.anchor, c.head);  // setSelectedRange puts the anchor first
    tv->setSelectedRange({c.anchor, c.head - c.anchor});
    key(c.key, c.modifiers);
    EXPECT_EQ(tv->string(), c.expectText ? c.expectText : kText);
    // A Range has no direction, so the smaller end comes first: anchor 17 and head 0 become
    // location 0, length 17.
    Range expected{std::min(c.expectAnchor, c.expectHead),
                   std::max(c.expectAnchor, c.expectHead) - std::min(c.expectAnchor, c.expectHead)};
    EXPECT_EQ(tv->selectedRange(), expected);
    // Direction is checked where Shift extends a selection, since the next extension turns on it;
    // the plain range above would look the same either way round.
    if (c.modifiers & kShift) {
        EXPECT_EQ(tv->selectionAnchor(), c.expectAnchor);
        EXPECT_EQ(tv->selectionHead(), c.expectHead);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, KeyBindings, ::testing::ValuesIn(kKeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& i) {
                             std::string n;
                             // Test names may hold only letters, digits and underscores, so spaces
                             // and apostrophes become underscores. Two case names that differ in
                             // nothing but punctuation would therefore clash.
                             for (const char* p = i.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

TEST_F(TextViews, UpAndDownKeepTheColumnAcrossShortLines) {
    // The lines start at 0, 11 and 14. From column 8 the caret is held at the short line's end,
    // 13, and then lands at 14 + 8 = 22. After Left the column is 7, so the last line gives 14 + 7
    // = 21.
    setText("abcdefghij\nab\nabcdefghij");
    tv->setSelectedRange({8, 0});
    key(FunctionKey::DownArrow);
    EXPECT_EQ(tv->selectedRange(), (Range{13, 0}));  // the short line's end
    key(FunctionKey::DownArrow);
    EXPECT_EQ(tv->selectedRange(), (Range{22, 0}));  // back in the column it started
    key(FunctionKey::UpArrow);
    key(FunctionKey::UpArrow);
    EXPECT_EQ(tv->selectedRange(), (Range{8, 0}));
    // A horizontal move forgets the column.
    key(FunctionKey::LeftArrow);
    key(FunctionKey::DownArrow);
    EXPECT_EQ(tv->selectedRange(), (Range{13, 0}));
    key(FunctionKey::DownArrow);
    EXPECT_EQ(tv->selectedRange(), (Range{21, 0}));
}

TEST_F(TextViews, ShiftExtensionPivotsOnTheAnchor) {
    setText(kText);
    // Two steps right put the head at 7. Four steps left carry it back through the anchor to 3, so
    // the selection turns over to cover 3 to 5 while the anchor stays at 5.
    tv->setSelectedRange({5, 0});
    key(FunctionKey::RightArrow, kShift);
    key(FunctionKey::RightArrow, kShift);
    EXPECT_EQ(tv->selectedRange(), (Range{5, 2}));
    for (int i = 0; i < 4; ++i) key(FunctionKey::LeftArrow, kShift);
    EXPECT_EQ(tv->selectedRange(), (Range{3, 2}));
    EXPECT_EQ(tv->selectionAnchor(), 5u);
    EXPECT_EQ(tv->selectionHead(), 3u);
}

// ---- typing and attributes -------------------------------------------------------------------------

TEST_F(TextViews, TypedTextTakesTheTypingAttributes) {
    setText("plain");
    // Differs from the existing text in both size and colour, so the typed letters cannot pass for
    // part of the old run.
    draw::TextAttributes red = dejaVu(18);
    red.foregroundColor = draw::Color::redColor();
    tv->setTypingAttributes(red);
    type("ab");
    ASSERT_EQ(tv->string(), "plainab");
    // Filled with the extent of the run at index 5. The value {5, 2} shows that two separate key
    // presses made one run.
    Range run;
    EXPECT_EQ(tv->attributedString().attributesAtIndex(5, &run), red);
    EXPECT_EQ(run, (Range{5, 2}));
    EXPECT_EQ(tv->attributedString().attributesAtIndex(0), dejaVu());
    // Moving into the plain text takes its attributes again.
    tv->setSelectedRange({2, 0});
    // Moving the caret replaces the typing attributes set earlier with those of the text around
    // it, so a test that wants its own must set them after the selection.
    EXPECT_EQ(tv->typingAttributes(), dejaVu());
    type("x");
    EXPECT_EQ(tv->attributedString().attributesAtIndex(2), dejaVu());
    // At the start the first character's attributes apply.
    tv->setSelectedRange({0, 0});
    EXPECT_EQ(tv->typingAttributes(), dejaVu());
}

// Answers for the delegate and keeps a log of the calls. Refusing an edit and claiming a command
// are separate: the first goes by allow, the second by the command's name.
class RecordingDelegate : public TextViewDelegate {
public:
    // The range is given in the text as it stands before the edit, with the string to replace it:
    // typing at the end of "abc" asks about {3, 0} and "d".
    bool shouldChangeTextInRange(TextView&, Range r, const std::string& s) override {
        asked.push_back({r, s});
        return allow;
    }
    void textDidBeginEditing(TextView&) override { ++began; }
    void textDidChange(TextView&) override { ++changed; }
    void textDidEndEditing(TextView&) override { ++ended; }
    bool doCommandBySelector(TextView&, Selector sel) override {
        commands.push_back(sel.name());
        // True means the delegate has dealt with the command and the view does nothing more. Here
        // that holds for Tab alone, so the other commands still run.
        return sel == Selector("insertTab:");
    }
    bool allow = true;
    std::vector<std::pair<Range, std::string>> asked;
    std::vector<std::string> commands;
    int began = 0, changed = 0, ended = 0;
};

TEST_F(TextViews, DelegateIsAskedAndTold) {
    RecordingDelegate d;
    tv->setDelegate(&d);
    setText("abc");
    type("d");
    EXPECT_EQ(d.began, 1);
    EXPECT_EQ(d.changed, 1);
    ASSERT_EQ(d.asked.size(), 1u);
    EXPECT_EQ(d.asked[0].first, (Range{3, 0}));
    EXPECT_EQ(d.asked[0].second, "d");
    // A refused edit changes nothing.
    d.allow = false;
    key(127);
    // Backspace reached the delegate as a command and went on to ask for the edit. The refusal
    // then stopped both the change and the notice of it, so changed stays at 1.
    EXPECT_EQ(tv->string(), "abcd");
    EXPECT_EQ(d.changed, 1);
    // The delegate takes commands first: Tab is its own here, Left is not.
    key('\t');
    key(FunctionKey::LeftArrow);
    EXPECT_EQ(tv->string(), "abcd");
    EXPECT_EQ(tv->selectedRange(), (Range{3, 0}));
    // Backspace is listed although its edit was refused, since commands come before the question
    // about the text. The typed "d" is not a command and does not appear.
    EXPECT_EQ(d.commands, (std::vector<std::string>{"deleteBackward:", "insertTab:", "moveLeft:"}));
    // Losing the focus ends editing once.
    window->makeFirstResponder(nullptr);
    EXPECT_EQ(d.ended, 1);
    // The delegate is a local and goes before TearDown destroys the window, so the view must let
    // go of it first.
    tv->setDelegate(nullptr);
}

// ---- undo ------------------------------------------------------------------------------------------

TEST_F(TextViews, ConsecutiveTypingIsOneUndoStep) {
    setText("x");
    type("abc");
    EXPECT_EQ(tv->string(), "xabc");
    EXPECT_EQ(undo().undoActionName(), "Typing");
    // Undo goes through a key press rather than a direct call, so this also covers the way from
    // the shortcut to the window's undo manager.
    key('z', kCtrl);
    EXPECT_EQ(tv->string(), "x");
    key('z', kCtrl | kShift);
    EXPECT_EQ(tv->string(), "xabc");
    EXPECT_FALSE(undo().canRedo());
}

TEST_F(TextViews, CaretMovesAndDeletesBreakTheTypingStep) {
    // Four steps arise: "ab", then "c" between the letters, then "de" at the end, then both
    // deletes. The text goes "ab", "acb", "acbde", "acb", and each undo takes one stage back.
    setText("");
    type("ab");
    key(FunctionKey::LeftArrow);
    type("c");          // a new step after the caret moved
    key(FunctionKey::End);
    type("de");
    key(127);
    key(127);           // the deletes are one step of their own
    EXPECT_EQ(tv->string(), "acb");
    key('z', kCtrl);
    EXPECT_EQ(tv->string(), "acbde");
    key('z', kCtrl);
    EXPECT_EQ(tv->string(), "acb");
    key('z', kCtrl);
    EXPECT_EQ(tv->string(), "ab");
    key('z', kCtrl);
    EXPECT_EQ(tv->string(), "");
    EXPECT_FALSE(undo().canUndo());
    // Redo walks forward through the same steps.
    for (int i = 0; i < 4; ++i) key('z', kCtrl | kShift);
    // Four redos replay the deletes too, so the text ends at "acb" and not at "acbde".
    EXPECT_EQ(tv->string(), "acb");
}

TEST_F(TextViews, ForwardDeletesCoalesceAndRestoreInPlace) {
    setText("abcdef");
    // With the caret at 1, three deletes remove b, c and d without moving it. One undo puts the
    // three back together and selects them, which is the range {1, 3}.
    tv->setSelectedRange({1, 0});
    key(FunctionKey::Delete);
    key(FunctionKey::Delete);
    key(FunctionKey::Delete);
    EXPECT_EQ(tv->string(), "aef");
    key('z', kCtrl);
    EXPECT_EQ(tv->string(), "abcdef");
    EXPECT_EQ(tv->selectedRange(), (Range{1, 3}));
    EXPECT_FALSE(undo().canUndo());
}

TEST_F(TextViews, PasteAndCutAreStepsOfTheirOwn) {
    setText("hello world");
    tv->setSelectedRange({0, 5});
    key('c', kCtrl);
    // Copying left no step, so the stack will hold "!", Paste, "?" and Cut. The paste between them
    // keeps the two typed characters from joining into one step.
    tv->setSelectedRange({11, 0});
    type("!");
    key('v', kCtrl);
    type("?");
    EXPECT_EQ(tv->string(), "hello world!hello?");
    tv->setSelectedRange({0, 6});
    key('x', kCtrl);
    EXPECT_EQ(tv->string(), "world!hello?");
    EXPECT_EQ(undo().undoActionName(), "Cut");
    key('z', kCtrl);
    EXPECT_EQ(tv->string(), "hello world!hello?");
    // This takes back the "?" alone; the name of the next step then shows that the paste is on
    // top.
    key('z', kCtrl);
    EXPECT_EQ(tv->string(), "hello world!hello");
    EXPECT_EQ(undo().undoActionName(), "Paste");
    key('z', kCtrl);
    EXPECT_EQ(tv->string(), "hello world!");
    key('z', kCtrl);
    EXPECT_EQ(tv->string(), "hello world");
}

// ---- clipboard ---------------------------------------------------------------------------------------

TEST_F(TextViews, CopyWritesRichAndPlainTextAndPastePrefersRich) {
    AttributedString s("big small", dejaVu());
    draw::TextAttributes big = dejaVu(24);
    big.foregroundColor = draw::Color::blueColor();
    // "big" gets 24 points and blue, the rest stays at 12, so one paste can show whether both runs
    // came through.
    s.setAttributes(big, {0, 3});
    tv->setAttributedString(s);
    tv->setSelectedRange({0, 9});
    auto* board = &Pasteboard::withUniqueName();
    tv->setPasteboard(board);
    key('c', kCtrl);
    EXPECT_EQ(board->stringForType(PasteboardTypeString), "big small");
    auto rtf = board->dataForType(PasteboardTypeRTF);
    // Stops the test here when there is no rich text, because the next line reads through the
    // pointer.
    ASSERT_TRUE(rtf);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and not the rest of the RTF.
    EXPECT_EQ(rtf->rfind("{\\rtf", 0), 0u);

    // Into another view: the rich text keeps its runs.
    auto* other = window->contentView()->addSubview(std::make_unique<TextView>(Rect(10, 220, 400, 60)));
    other->setPasteboard(board);
    // Keys go to the first responder, so each change between the two views below needs this call
    // before the next copy or paste.
    window->makeFirstResponder(other);
    key('v', kCtrl);
    ASSERT_EQ(other->string(), "big small");
    const draw::TextAttributes& pasted = other->attributedString().attributesAtIndex(1);
    EXPECT_EQ(pasted.fontOrDefault().pointSize(), 24);
    EXPECT_EQ(pasted.foregroundColorOrDefault(), draw::Color::blueColor());
    EXPECT_EQ(other->attributedString().attributesAtIndex(5).fontOrDefault().pointSize(), 12);

    // Plain text alone takes the typing attributes.
    board->declareTypes({PasteboardTypeString}, nullptr);
    board->setString("plain\ntext");
    other->setSelectedRange({0, 9});
    draw::TextAttributes typing = dejaVu(9);
    // Must come after the selection, which would otherwise replace these attributes with those of
    // the selected text.
    other->setTypingAttributes(typing);
    key('v', kCtrl);
    EXPECT_EQ(other->string(), "plain\ntext");
    // Index 7 lies in "text", after the line break at 5, so the second pasted line is seen to take
    // the attributes as well.
    EXPECT_EQ(other->attributedString().attributesAtIndex(7), typing);
    // Paste as plain text ignores the rich form.
    tv->setSelectedRange({0, 3});
    window->makeFirstResponder(tv);
    // Puts both forms of "big" back on the board. The paste below then has 24-point blue text to
    // ignore, and 9 points shows that it did.
    key('c', kCtrl);
    window->makeFirstResponder(other);
    other->setSelectedRange({0, 0});
    other->setTypingAttributes(typing);
    key('v', kCtrl | kShift);
    EXPECT_EQ(other->string(), "bigplain\ntext");
    EXPECT_EQ(other->attributedString().attributesAtIndex(0), typing);
}

TEST_F(TextViews, ValidationFollowsTheSelectionAndPasteboard) {
    // The least that validation needs: an action to ask about. The tag is part of the interface
    // and stays 0.
    struct Item : UserInterfaceItem {
        explicit Item(const char* s) : sel(s) {}
        Selector action() const override { return sel; }
        long tag() const override { return 0; }
        Selector sel;
    };
    setText("abc");
    tv->setSelectedRange({1, 0});
    EXPECT_FALSE(tv->validateUserInterfaceItem(Item("copy:")));
    EXPECT_FALSE(tv->validateUserInterfaceItem(Item("paste:")));
    tv->setSelectedRange({0, 2});
    EXPECT_TRUE(tv->validateUserInterfaceItem(Item("copy:")));
    tv->copy(nullptr);
    EXPECT_TRUE(tv->validateUserInterfaceItem(Item("paste:")));
    // Cut needs to change the text and Copy does not, so only the first goes off in a view that
    // cannot be edited; typed keys are then ignored too.
    tv->setEditable(false);
    EXPECT_FALSE(tv->validateUserInterfaceItem(Item("cut:")));
    EXPECT_TRUE(tv->validateUserInterfaceItem(Item("copy:")));
    type("x");
    EXPECT_EQ(tv->string(), "abc");
}

// ---- marked text -------------------------------------------------------------------------------------

TEST_F(TextViews, MarkedTextReplacesTheSelectionUntilCommitted) {
    setText("ab cd");
    tv->setSelectedRange({3, 2});
    // The second argument is the selection within the marked text, not within the whole. With the
    // marked text at 3, {2, 0} puts the caret at 3 + 2 = 5.
    tv->setMarkedText("ni", {2, 0});
    EXPECT_TRUE(tv->hasMarkedText());
    EXPECT_EQ(tv->markedRange(), (Range{3, 2}));
    EXPECT_EQ(tv->string(), "ab ni");
    EXPECT_EQ(tv->selectedRange(), (Range{5, 0}));
    // The second call replaces the first marked text instead of adding to it. The three escaped
    // bytes are one UTF-8 character and one UTF-16 unit, so the marked range shrinks from length 2
    // to 1.
    tv->setMarkedText("\xE4\xBD\xA0", {0, 1});  // the input method's candidate, selected
    EXPECT_EQ(tv->markedRange(), (Range{3, 1}));
    EXPECT_EQ(tv->selectedRange(), (Range{3, 1}));
    // Text inserted during a composition takes the place of the marked range. Two characters from
    // 3 leave the caret at 5.
    tv->insertText("\xE4\xBD\xA0\xE5\xA5\xBD");
    EXPECT_FALSE(tv->hasMarkedText());
    EXPECT_EQ(tv->markedRange().location, Range::NotFound);
    EXPECT_EQ(tv->string(), "ab \xE4\xBD\xA0\xE5\xA5\xBD");
    EXPECT_EQ(tv->selectedRange(), (Range{5, 0}));
    // Undo goes back to the text before the composition.
    tv->undo(nullptr);
    // The replaced "cd" comes back, not "ni" or the candidate: the steps inside the composition
    // are not undone one by one.
    EXPECT_EQ(tv->string(), "ab cd");
}

TEST_F(TextViews, AbandonedAndUnmarkedCompositions) {
    setText("xyz");
    tv->setSelectedRange({1, 1});
    tv->setMarkedText("ka", {2, 0});
    // Empty marked text abandons the composition. The "y" it had replaced returns, selected as
    // before, as if nothing had been composed.
    tv->setMarkedText("", {0, 0});
    EXPECT_FALSE(tv->hasMarkedText());
    EXPECT_EQ(tv->string(), "xyz");
    EXPECT_EQ(tv->selectedRange(), (Range{1, 1}));
    // Unmarking keeps the composed text as typed text.
    tv->setMarkedText("ka", {2, 0});
    tv->unmarkText();
    EXPECT_FALSE(tv->hasMarkedText());
    // The selected "y" was replaced by "ka", and unmarking keeps that, so the caret stands after
    // it at 1 + 2 = 3.
    EXPECT_EQ(tv->string(), "xkaz");
    EXPECT_EQ(tv->selectedRange(), (Range{3, 0}));
    // A caret move commits a composition in progress.
    tv->setMarkedText("q", {1, 0});
    key(FunctionKey::LeftArrow);
    EXPECT_FALSE(tv->hasMarkedText());
    // The "q" went in at 3 and stays there as ordinary text, although no commit was sent before
    // the caret moved.
    EXPECT_EQ(tv->string(), "xkaqz");
}

// ---- mouse ------------------------------------------------------------------------------------------

TEST_F(TextViews, ClicksMapThroughTheLayout) {
    setText(kText);
    click(pointAt(5));
    EXPECT_EQ(tv->selectedRange(), (Range{5, 0}));
    click(pointAt(16));
    EXPECT_EQ(tv->selectedRange(), (Range{16, 0}));
    // Past a line's end: before its line break.
    click(pointAt(13, 80));
    // Index 13 is the position of the first line's break. A click 80 units to the right of it must
    // not land at 14, which is on the next line.
    EXPECT_EQ(tv->selectedRange(), (Range{13, 0}));
    // Shift-click extends from the anchor.
    click(pointAt(2));
    click(pointAt(10), 1, kShift);
    // The plain click at 2 set the anchor, and Shift-click moves just the head, to 10: length 8.
    EXPECT_EQ(tv->selectedRange(), (Range{2, 8}));
    EXPECT_EQ(tv->selectionAnchor(), 2u);
}

TEST_F(TextViews, DoubleAndTripleClicksSelectWordsAndParagraphs) {
    setText(kText);
    click(pointAt(5), 2);
    // "two" runs from 4 to 7, without the space after it.
    EXPECT_EQ(tv->selectedRange(), (Range{4, 3}));
    click(pointAt(16), 3);
    // The paragraph "four five" is nine characters from 14, and its line break makes ten.
    EXPECT_EQ(tv->selectedRange(), (Range{14, 10}));  // with its line break
}

TEST_F(TextViews, DragSelectsAndWordDragsGrowByWords) {
    setText(kText);
    app->postEvent(Event::mouse(EventType::LeftMouseDown, pointAt(1), window.get(), 0, 1));
    app->postEvent(Event::mouse(EventType::LeftMouseDragged, pointAt(6), window.get(), 0, 1));
    app->postEvent(Event::mouse(EventType::LeftMouseDragged, pointAt(16), window.get(), 0, 1));
    app->postEvent(Event::mouse(EventType::LeftMouseUp, pointAt(16), window.get(), 0, 1));
    app->processEvents();
    // The later drag replaces the earlier one's end: from 1 to 6 and then on to 16, across the
    // line break, which gives length 15.
    EXPECT_EQ(tv->selectedRange(), (Range{1, 15}));
    // Backwards past the start.
    app->postEvent(Event::mouse(EventType::LeftMouseDown, pointAt(9), window.get(), 0, 1));
    app->postEvent(Event::mouse(EventType::LeftMouseDragged, pointAt(2), window.get(), 0, 1));
    app->processEvents();
    // The drag starts at 9 and ends at 2, so the range begins at the head while the anchor stays
    // where the button went down.
    EXPECT_EQ(tv->selectedRange(), (Range{2, 7}));
    EXPECT_EQ(tv->selectionAnchor(), 9u);
    // A double-click drag keeps whole words.
    app->postEvent(Event::mouse(EventType::LeftMouseDown, pointAt(5), window.get(), 0, 2));
    app->postEvent(Event::mouse(EventType::LeftMouseDragged, pointAt(10), window.get(), 0, 2));
    app->postEvent(Event::mouse(EventType::LeftMouseUp, pointAt(10), window.get(), 0, 2));
    app->processEvents();
    // The press selects "two", 4 to 7, and the drag to 10 lies inside "three", 8 to 13. Whole
    // words from 4 to 13 give length 9.
    EXPECT_EQ(tv->selectedRange(), (Range{4, 9}));
}

// ---- caret --------------------------------------------------------------------------------------------

TEST_F(TextViews, CaretBlinksOnTheRunLoopClockAndRestartsOnTyping) {
    setText("abc");
    EXPECT_TRUE(tv->isCaretVisible());
    // The extra hundredth takes the clock just past the first blink. The later runs add one full
    // interval each, so they too end just after a change and not on it.
    app->runFor(TextView::CaretBlinkInterval + 0.01);
    EXPECT_FALSE(tv->isCaretVisible());
    app->runFor(TextView::CaretBlinkInterval);
    EXPECT_TRUE(tv->isCaretVisible());
    app->runFor(TextView::CaretBlinkInterval);
    EXPECT_FALSE(tv->isCaretVisible());
    type("d");
    // Typing brings the caret back at once, without waiting out the dark half of its blink.
    EXPECT_TRUE(tv->isCaretVisible());
    // Without the focus there is no caret and no timer.
    window->makeFirstResponder(nullptr);
    EXPECT_FALSE(tv->isCaretVisible());
    app->runFor(2);
    EXPECT_FALSE(tv->isCaretVisible());
    // Asks the main run loop for the next timer of any kind, so a timer left running by something
    // else would fail this as well.
    EXPECT_FALSE(fnd::RunLoop::main().nextFireDate().has_value());
}

TEST_F(TextViews, DrawsTheSelectionCaretAndMarkedText) {
    setText("Wide text");
    // A pixel of the window at a point of the text view (window content is 500 x 300).
    auto pixel = [&](Point inView) {
        // Takes a new picture of the whole window for each pixel, so each check sees the state at
        // that moment.
        auto shot = window->snapshot();
        Point w = tv->convertPointToView(inView, nullptr);
        // The window's y grows upwards and the image's downwards, so y is turned over by the
        // content height of 300.
        return shot->bitmap().colorAt(int(w.x), int(300 - w.y));
    };
    auto offset = [&](const Rect& r) {
        // The layout's rectangles leave out the container's inset, while pixel() expects
        // coordinates of the view.
        return Rect(r.x() + tv->textContainerInset().width, r.y() + tv->textContainerInset().height, r.width(), r.height());
    };
    tv->setSelectedRange({0, 4});
    Rect sel = offset(tv->layout().selectionRects({0, 4}).front());
    draw::Rgba8 highlight = pixel(Point(sel.x() + 1, sel.y() + 1));
    // The bounds describe a light blue rather than one exact shade: full blue, with red between
    // 150 and 200.
    EXPECT_EQ(highlight.b, 255);
    EXPECT_GT(highlight.r, 150);
    EXPECT_LT(highlight.r, 200);
    EXPECT_EQ(pixel(Point(sel.maxX() + 20, sel.y() + 1)), (draw::Rgba8{255, 255, 255, 255}));

    // The caret: drawn while the blink shows it, gone in the other half.
    tv->setSelectedRange({9, 0});
    Rect caret = tv->caretRectInView();
    // Half a unit past the whole number aims at the middle of the pixel column that holds the
    // caret's left edge, so a caret at a fractional x is still hit.
    Point onCaret(std::floor(caret.x()) + 0.5, caret.midY());
    EXPECT_LT(pixel(onCaret).r, 80);
    app->runFor(TextView::CaretBlinkInterval + 0.01);
    EXPECT_EQ(pixel(onCaret), (draw::Rgba8{255, 255, 255, 255}));

    // Marked text is underlined.
    tv->setSelectedRange({4, 0});
    tv->setMarkedText("mm", {2, 0});
    Rect marked = offset(tv->layout().selectionRects(tv->markedRange()).front());
    // Samples just above the bottom edge of the marked text, where the underline runs.
    EXPECT_LT(pixel(Point(marked.midX(), marked.maxY() - 1.5)).r, 80);
    // The rectangle the input method gets is the caret's, in window coordinates.
    EXPECT_EQ(tv->firstRectForCharacterRange({6, 0}), tv->convertRectToView(tv->caretRectInView(), nullptr));
}

// ---- the field editor -------------------------------------------------------------------------------

class Client : public View {
public:
    using View::View;
    // Lets the client take the focus back when a key ends the editing, which the test for the end
    // reasons checks.
    bool acceptsFirstResponder() const override { return true; }
};

// Keeps what the field editor reports at the end of editing. The count shows whether it reported
// at all, and that it did so just once.
struct Ending : FieldEditorDelegate {
    void fieldEditorDidEndEditing(TextView& fe, const AttributedString& text, TextMovement reason) override {
        ++count;
        this->text = text.string();
        this->reason = reason;
        // Read inside the callback to fix the order: the field editor must already have left its
        // client when the report comes. The field starts as true, so a report that did not come
        // fails the check as well.
        stillInClient = fe.superview() != nullptr;
    }
    int count = 0;
    std::string text;
    TextMovement reason = TextMovement::Other;
    bool stillInClient = true;
};

struct EndCase {
    const char* name;
    char32_t key;
    // A key of 0 stands for no key press: the test then moves the focus to the other text view.
    unsigned modifiers;
    TextMovement reason;
};

class FieldEditorEnds : public TextViews, public ::testing::WithParamInterface<EndCase> {};

TEST_P(FieldEditorEnds, ReportTheReasonAndTheText) {
    const EndCase& c = GetParam();
    auto* client = window->contentView()->addSubview(std::make_unique<Client>(Rect(20, 230, 200, 40)));
    Ending ending;
    // The window lends out its one field editor and puts it inside the client with the text
    // selected, so the typing below replaces "name" instead of adding to it.
    TextView* fe = window->editWithFieldEditor(client, Rect(5, 5, 150, 20), AttributedString("name", dejaVu()), &ending);
    ASSERT_TRUE(fe);
    // With false the window answers with the field editor it has; later it gives null once that
    // one has been destroyed.
    EXPECT_EQ(fe, window->fieldEditor(false));
    EXPECT_TRUE(fe->isFieldEditor());
    EXPECT_EQ(window->firstResponder(), fe);
    EXPECT_EQ(fe->superview(), client);
    EXPECT_EQ(fe->selectedRange(), (Range{0, 4}));
    type("ab");
    if (c.key) key(c.key, c.modifiers);
    else window->makeFirstResponder(tv);  // the focus moves away
    EXPECT_EQ(ending.count, 1);
    EXPECT_EQ(ending.text, "ab");
    EXPECT_EQ(ending.reason, c.reason);
    EXPECT_FALSE(ending.stillInClient);
    EXPECT_EQ(fe->superview(), nullptr);
    EXPECT_FALSE(fe->isEditingField());
    // A key that ends the editing gives the focus back to the client. When the focus itself was
    // moved, it stays where it went.
    if (c.key) { EXPECT_EQ(window->firstResponder(), client); }
    else EXPECT_EQ(window->firstResponder(), tv);
    // Its edits leave the window's undo stack with it.
    EXPECT_FALSE(undo().canUndo());
    // The same field editor serves the next cell.
    EXPECT_EQ(window->editWithFieldEditor(client, Rect(0, 0, 50, 20), AttributedString("x"), &ending), fe);
}

// Two rows end in Backtab, since the move backwards can come as Tab with Shift or as a character
// of its own.
const EndCase kEndCases[] = {
    {"Return", '\r', 0, TextMovement::Return},
    {"Tab", '\t', 0, TextMovement::Tab},
    {"ShiftTab", '\t', kShift, TextMovement::Backtab},
    {"BackTab", 25, 0, TextMovement::Backtab},
    {"Escape", 27, 0, TextMovement::Cancel},
    {"FocusLost", 0, 0, TextMovement::Other},
};

INSTANTIATE_TEST_SUITE_P(Reasons, FieldEditorEnds, ::testing::ValuesIn(kEndCases),
                         [](const ::testing::TestParamInfo<EndCase>& i) { return std::string(i.param.name); });

TEST_F(TextViews, FieldEditorKeepsOneLine) {
    auto* client = window->contentView()->addSubview(std::make_unique<Client>(Rect(20, 230, 100, 40)));
    Ending ending;
    TextView* fe = window->editWithFieldEditor(client, Rect(0, 0, 60, 20), AttributedString("a", dejaVu()), &ending);
    ASSERT_TRUE(fe);
    Pasteboard& board = Pasteboard::withUniqueName();
    board.declareTypes({PasteboardTypeString}, nullptr);
    board.setString("two\nlines\r\nhere");
    fe->setPasteboard(&board);
    key('v', kCtrl);
    // The initial "a" was selected, so the paste replaces it. Each break becomes one space, and
    // "\r\n" counts as a single break, which gives 14 characters.
    EXPECT_EQ(fe->string(), "two lines here");
    EXPECT_EQ(fe->layout().lineCount(), 1u);
    // Up and Down go to the ends of the one line.
    key(FunctionKey::UpArrow);
    EXPECT_EQ(fe->selectedRange(), (Range{0, 0}));
    key(FunctionKey::DownArrow, kShift);
    // Down has no next line to go to, so with Shift it extends from the caret at 0 to the end of
    // the text at 14.
    EXPECT_EQ(fe->selectedRange(), (Range{0, 14}));
    // A line longer than the field scrolls so that the caret stays inside.
    key(FunctionKey::End);
    type(" and a good deal more text than fits");
    Rect caret = fe->caretRectInView();
    // The full text is far wider than the 60 units of the field, so the caret can be within the
    // bounds only if the line has scrolled.
    EXPECT_GT(caret.x(), 0);
    EXPECT_LE(caret.maxX(), fe->bounds().width());
    key(FunctionKey::Home);
    EXPECT_LT(fe->caretRectInView().x(), 5);
    // Escape gives the text back as it is; the client decides to drop it.
    key(27);
    EXPECT_EQ(ending.reason, TextMovement::Cancel);
    // The report carries the edited text even for Cancel, so a client that wants the old value
    // must look at the reason and keep that value itself.
    EXPECT_EQ(ending.text, "two lines here and a good deal more text than fits");
}

TEST_F(TextViews, FieldEditorSurvivesItsClientGoing) {
    auto* client = window->contentView()->addSubview(std::make_unique<Client>(Rect(20, 230, 100, 40)));
    Ending ending;
    TextView* fe = window->editWithFieldEditor(client, Rect(0, 0, 60, 20), AttributedString("a"), &ending);
    ASSERT_TRUE(fe);
    type("bc");
    // removeFromSuperview hands over the ownership, and reset destroys the client with the field
    // editor inside it, in the middle of the editing.
    client->removeFromSuperview().reset();  // the client and the field editor in it go
    EXPECT_EQ(window->fieldEditor(false), nullptr);
    // No end is reported when the client is destroyed, so its delegate cannot wait for one. The
    // typed edits are off the undo stack all the same.
    EXPECT_EQ(ending.count, 0);
    EXPECT_FALSE(undo().canUndo());
    auto* again = window->contentView()->addSubview(std::make_unique<Client>(Rect(20, 230, 100, 40)));
    // The window has forgotten the destroyed field editor and makes a new one, which then works to
    // a normal end.
    TextView* fresh = window->editWithFieldEditor(again, Rect(0, 0, 60, 20), AttributedString("z"), &ending);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(window->fieldEditor(false), fresh);
    key('\r');
    EXPECT_EQ(ending.text, "z");
    // A client outside this window is refused.
    Client loose(Rect(0, 0, 10, 10));
    EXPECT_EQ(window->editWithFieldEditor(&loose, Rect(0, 0, 5, 5), AttributedString("q"), &ending), nullptr);
}

TEST_F(TextViews, FieldEditorEndsWhenItsWindowCloses) {
    auto* client = window->contentView()->addSubview(std::make_unique<Client>(Rect(20, 230, 100, 40)));
    Ending ending;
    ASSERT_TRUE(window->editWithFieldEditor(client, Rect(0, 0, 60, 20), AttributedString("a"), &ending));
    type("b");
    // The editing is still going on here. As with the client's destruction, the delegate hears
    // nothing.
    window.reset();  // no crash: the field editor goes with the view tree
    EXPECT_EQ(ending.count, 0);
}

// ---- the real event loop -----------------------------------------------------------------------------

TEST(TextViewQt, RealKeysAndAnInputMethodReachTheFirstResponder) {
    auto& loop = fnd::RunLoop::main();
    // This test stands outside the fixture and runs on real time, since it waits for a real blink;
    // the shared run loop gets a steady clock for that.
    loop.setClock(std::make_shared<fnd::SteadyClock>());
    Application& app = Application::shared();
    app.discardEventsMatchingMask(EventMasks::Any);
    {
        // The inner block destroys the window and its view before the leftover events and pending
        // work are cleared below.
        Window window(Rect(100, 100, 400, 200));
        window.makeKeyAndOrderFront();
        auto* tv = window.contentView()->addSubview(std::make_unique<TextView>(Rect(10, 10, 300, 100)));
        tv->setTypingAttributes(dejaVu());
        window.makeFirstResponder(tv);
        app.processEvents();
        using namespace qtinput::testing;
        for (char c : std::string("hi")) {
            sendKey(window, QtKey::Character, true, 0, std::string(1, c), c);
            sendKey(window, QtKey::Character, false, 0, std::string(1, c), c);
        }
        sendKey(window, QtKey::Left, true, QtModifier::Shift);
        app.processEvents();
        EXPECT_EQ(tv->string(), "hi");
        EXPECT_EQ(tv->selectedRange(), (Range{1, 1}));
        // Drops the selection of "i" made by Shift-Left. Without this the composition would
        // replace that letter instead of following "hi".
        sendKey(window, QtKey::End, true, 0);
        app.processEvents();

        // A composition: preedit, then the committed text.
        textinput::testing::sendInputMethod(window, "ka", 2, "");
        EXPECT_TRUE(tv->hasMarkedText());
        EXPECT_EQ(tv->string(), "hika");
        auto state = textinput::testing::queryInputMethod(window);
        EXPECT_TRUE(state.enabled);
        EXPECT_EQ(state.surroundingText, "hika");
        // Counts from the start of the surrounding text: "hi" and the two composed letters put the
        // caret at 4.
        EXPECT_EQ(state.cursorPosition, 4);
        // The caret in Qt's widget coordinates (top-left origin, content 200 high).
        Rect caret = tv->firstRectForCharacterRange({4, 0});
        EXPECT_NEAR(state.cursorRectangle.x(), caret.x(), 1);
        // Qt measures from the top and the window from the bottom, so the caret's upper edge
        // becomes 200 - maxY. One unit of tolerance allows for whole-number rectangles.
        EXPECT_NEAR(state.cursorRectangle.y(), 200 - caret.maxY(), 1);
        EXPECT_GT(state.cursorRectangle.height(), 5);
        textinput::testing::sendInputMethod(window, "", 0, "\xE3\x81\x8B");
        EXPECT_FALSE(tv->hasMarkedText());
        EXPECT_EQ(tv->string(), "hi\xE3\x81\x8B");
        // The three committed bytes are one character, so the position is 2 + 1 = 3.
        EXPECT_EQ(textinput::testing::queryInputMethod(window).cursorPosition, 3);

        // The caret blinks on real time, within a bounded wait.
        bool was = tv->isCaretVisible();
        // Returns as soon as the caret changes, or false after three seconds, so a caret that
        // stopped blinking fails the test instead of hanging it.
        bool toggled = loop.runUntil([&] { return tv->isCaretVisible() != was; }, fnd::DefaultRunLoopMode, 3.0);
        EXPECT_TRUE(toggled);
        window.makeFirstResponder(nullptr);
    }
    app.discardEventsMatchingMask(EventMasks::Any);
    // The run loop and the application are shared by the whole process, so whatever is still
    // queued would otherwise run in a later test.
    loop.removeAllPending();
}

}  // namespace

namespace {

// A text view low in a tall scrolled panel (an inspector pane's notes): text
// the program sets leaves the panel where the user scrolled it; typing in the
// text view brings its caret into view.
TEST_F(TextViews, TextSetByTheProgramLeavesTheEnclosingScrollAlone) {
    auto* scroll = window->contentView()->addSubview(std::make_unique<ScrollView>(Rect(0, 0, 300, 200)));
    scroll->setHasVerticalScroller(true);
    scroll->setDocumentView(std::make_unique<View>(Rect(0, 0, 300, 1000)));
    // The notes cover 20 to 80 of a document 1000 high. The visible part is 200 high, so after
    // scrolling to 500 it is far away from them.
    auto* notes = scroll->documentView()->addSubview(std::make_unique<TextView>(Rect(10, 20, 280, 60)));
    notes->setTypingAttributes(dejaVu());
    ClipView* clip = scroll->contentView();
    const double kept = clip->documentVisibleRect().origin.y;
    clip->scrollToPoint({0, 500});
    // Read back rather than taken as 500, so the checks compare with the place the panel really
    // reached.
    const double scrolled = clip->bounds().origin.y;
    // If the panel had not moved, the checks below would pass without showing anything, so the
    // test stops here.
    ASSERT_NE(scrolled, kept) << "the panel scrolled away from the notes";
    window->makeFirstResponder(tv);  // another view is being edited
    for (const char* text : {"Notes of the canvas", "", "Two\nlines"}) {
        notes->setString(text);
        EXPECT_EQ(clip->bounds().origin.y, scrolled) << text;
    }
    notes->setAttributedString(AttributedString("Rich notes", dejaVu()));
    EXPECT_EQ(clip->bounds().origin.y, scrolled) << "attributed text";
    // Leaving the panel where it is does not mean leaving the caret: it still moves to the end of
    // the new text, out of sight.
    EXPECT_EQ(notes->selectedRange().location, notes->string().size()) << "the caret still goes to the end";

    window->makeFirstResponder(notes);
    key('x');
    EXPECT_NE(clip->bounds().origin.y, scrolled) << "typing shows the caret";
    EXPECT_TRUE(draw::intersectsRect(clip->bounds(), notes->frame())) << "the notes are in sight";
}

}  // namespace

namespace {
// Plays the document: the window asks it for the undo manager, and after the manager is reset it
// answers null.
struct UndoOwner : kit::WindowDelegate {
    std::unique_ptr<fnd::UndoManager> manager = std::make_unique<fnd::UndoManager>();
    fnd::UndoManager* windowWillReturnUndoManager(kit::Window&) override { return manager.get(); }
};
}  // namespace

// The manager the edits went to belongs to someone else (a document): while
// it lives, a view leaving the window takes its edits off it; once its owner
// has destroyed it, the view leaving later does not touch it.
TEST_F(TextViews, EditsLeaveTheirUndoManagerOnlyWhileItLives) {
    UndoOwner owner;
    // Comes before the first edit, so that the typing registers with the owner's manager.
    window->setDelegate(&owner);
    setText("abc");
    type("d");
    app->processEvents();
    ASSERT_TRUE(owner.manager->canUndo());
    // Holds the view, so it outlives the removal and can be put back. Leaving the window is enough
    // to take its edits off the stack.
    auto kept = tv->removeFromSuperview();
    EXPECT_FALSE(owner.manager->canUndo()) << "the view's edits left the stack with it";

    tv = static_cast<TextView*>(window->contentView()->addSubview(std::move(kept)));
    // The view lost the focus when it was removed, so it has to get it back before the next key
    // can reach it.
    window->makeFirstResponder(tv);
    type("e");
    app->processEvents();
    ASSERT_TRUE(owner.manager->canUndo());
    owner.manager.reset();  // the document goes first, as at quit
    // The view had an edit on record with the manager just destroyed. Leaving the window now must
    // not follow an old pointer to it.
    auto gone = tv->removeFromSuperview();  // then its window's views
    tv = nullptr;
    // The owner is a local and goes before the fixture's window, so the window must drop it first.
    window->setDelegate(nullptr);
}

// ---- spelling while typing ----------------------------------------------------------------

class TextViewSpelling : public TextViews {
protected:
    // The spelling switch and the pop-up handler are static and shared by all text views, so a
    // test that left them set would change the ones after it.
    void TearDown() override {
        TextView::setContinuousSpellCheckingEnabled(false);
        Menu::setPopUpHandler(nullptr);
        TextViews::TearDown();
    }
    // Right-clicks the character at index; answers the titles of the menu
    // that popped up (none: no menu of the text view) and chooses the item
    // titled choose, if any.
    std::vector<std::string> rightClick(std::size_t index, const std::string& choose = {}) {
        std::vector<std::string> titles;
        // Stands in for the menu on screen: it collects the titles and answers with the index of
        // the chosen item, or -1 for none. It refers to locals of this call, so it serves only the
        // click processed before the return.
        Menu::setPopUpHandler([&](Menu& m) -> long {
            long chosen = -1;
            for (std::size_t i = 0; i < m.numberOfItems(); ++i) {
                titles.push_back(m.itemAt(i)->title());
                if (!choose.empty() && m.itemAt(i)->title() == choose) chosen = static_cast<long>(i);
            }
            return chosen;
        });
        app->postEvent(Event::mouse(EventType::RightMouseDown, pointAt(index, 2), window.get()));
        app->processEvents();
        return titles;
    }
};

TEST_F(TextViewSpelling, MisspelledWordsAreMarkedWhileTheSwitchIsOn) {
    // The expected marks depend on a dictionary, so without one the test fails here with the
    // reason instead of further down with puzzling ranges.
    ASSERT_TRUE(SpellChecker::shared().isAvailable()) << "no English dictionary installed";
    setText("I wrote helo to the wrold");
    EXPECT_TRUE(tv->misspelledRanges().empty()) << "off until switched on";
    TextView::setContinuousSpellCheckingEnabled(true);
    // "helo" starts at 8 and "wrold" at 20. The marks appear for text that was there before the
    // switch went on, without an edit.
    EXPECT_EQ((std::vector<Range>{{8, 4}, {20, 5}}), tv->misspelledRanges());
    // The word being typed waits until typing leaves it; then it is marked.
    tv->setSelectedRange({25, 0});
    // Adds a space at 25 and the word from 26 to 32. The caret still touches its end, so it is not
    // marked until the next space.
    type(" anothr");
    EXPECT_EQ((std::vector<Range>{{8, 4}, {20, 5}}), tv->misspelledRanges());
    type(" ");
    EXPECT_EQ((std::vector<Range>{{8, 4}, {20, 5}, {26, 6}}), tv->misspelledRanges());
    // Field editors are not checked; switching off clears every mark.
    tv->setFieldEditor(true);
    EXPECT_TRUE(tv->misspelledRanges().empty());
    tv->setFieldEditor(false);
    TextView::setContinuousSpellCheckingEnabled(false);
    EXPECT_TRUE(tv->misspelledRanges().empty());
}

TEST_F(TextViewSpelling, TheContextMenuOffersGuessesAndIgnoreSpelling) {
    ASSERT_TRUE(SpellChecker::shared().isAvailable()) << "no English dictionary installed";
    TextView::setContinuousSpellCheckingEnabled(true);
    setText("I wrote helo to the wrold");
    // A correct word gets no spelling menu.
    EXPECT_TRUE(rightClick(3).empty());
    std::vector<std::string> titles = rightClick(9, "hello");
    ASSERT_FALSE(titles.empty());
    EXPECT_NE(std::find(titles.begin(), titles.end(), "hello"), titles.end());
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Ignore Spelling"), titles.end());
    EXPECT_EQ("I wrote hello to the wrold", tv->string());
    // "hello" is one letter longer than "helo", so the remaining mark moves from 20 to 21.
    EXPECT_EQ((std::vector<Range>{{21, 5}}), tv->misspelledRanges());
    // The replacement is one undo step.
    undo().undo();
    EXPECT_EQ("I wrote helo to the wrold", tv->string());
    // After the undo "wrold" is back at 20 to 25, so 22 lies inside it. Ignoring it takes its mark
    // away and leaves the one on "helo".
    rightClick(22, "Ignore Spelling");
    EXPECT_EQ((std::vector<Range>{{8, 4}}), tv->misspelledRanges());
    // Switched off, a right-click no longer offers guesses.
    TextView::setContinuousSpellCheckingEnabled(false);
    EXPECT_TRUE(rightClick(9).empty());
}

TEST_F(TextViewSpelling, QuotedWordsAreMarkedWithoutTheirQuotes) {
    ASSERT_TRUE(SpellChecker::shared().isAvailable()) << "no English dictionary installed";
    TextView::setContinuousSpellCheckingEnabled(true);
    // Only helo is marked: 4 UTF-16 units from 8, without the quotes.
    setText("I said \u201chelo\u201d \u2014 \u201cfine\u201d");
    EXPECT_EQ((std::vector<Range>{{8, 4}}), tv->misspelledRanges());
    EXPECT_TRUE(rightClick(14).empty()) << "the dash is no word";
    EXPECT_TRUE(rightClick(18).empty()) << "fine is spelled right";
    // A guess replaces the word and leaves the quotes around it.
    ASSERT_FALSE(rightClick(9, "hello").empty());
    EXPECT_EQ("I said \u201chello\u201d \u2014 \u201cfine\u201d", tv->string());
    EXPECT_TRUE(tv->misspelledRanges().empty());
    TextView::setContinuousSpellCheckingEnabled(false);
}

// ---- substitutions while typing ---------------------------------------------------------------

TEST_F(TextViews, SmartQuotesAndDashesReplaceWhatIsTypedWhileSwitchedOn) {
    // Both switches are static, so the destructor turns them off on whichever way the test ends.
    struct Restore {
        ~Restore() {
            TextView::setAutomaticQuoteSubstitutionEnabled(false);
            TextView::setAutomaticDashSubstitutionEnabled(false);
        }
    } restore;
    // Covers the places where the choice differs: a quote at the start or after a space or bracket
    // opens, one after a letter closes, and the one inside "it's" is an apostrophe, drawn like a
    // closing quote.
    const std::string typed = "\"Hi\" it's (a 'b') x--y";
    struct Case {
        bool quotes, dashes;
        const char* expected;
    } cases[] = {
        {false, false, "\"Hi\" it's (a 'b') x--y"},
        {true, false, "\u201CHi\u201D it\u2019s (a \u2018b\u2019) x--y"},
        {false, true, "\"Hi\" it's (a 'b') x\u2014y"},
        {true, true, "\u201CHi\u201D it\u2019s (a \u2018b\u2019) x\u2014y"},
    };
    for (const Case& c : cases) {
        TextView::setAutomaticQuoteSubstitutionEnabled(c.quotes);
        TextView::setAutomaticDashSubstitutionEnabled(c.dashes);
        setText("");
        // Clears the steps of the previous round, so the single undo below can concern only this
        // round's typing.
        undo().removeAllActions();
        type(typed);
        EXPECT_EQ(c.expected, tv->string()) << c.quotes << c.dashes;
        // All of it is one typing step.
        undo().undo();
        // Undo goes straight to the empty text, so a substitution neither ends the typing step nor
        // adds one of its own.
        EXPECT_EQ("", tv->string()) << c.quotes << c.dashes;
    }
    // Pasted text and field editors keep their straight quotes.
    tv->setString("");
    Pasteboard& pb = Pasteboard::withUniqueName();
    tv->setPasteboard(&pb);
    pb.declareTypes({PasteboardTypeString}, nullptr);
    pb.setString("\"a\"--");
    // Pasting goes past the substitutions although both switches are still on from the last round.
    tv->paste(nullptr);
    EXPECT_EQ("\"a\"--", tv->string());
    tv->setString("");
    // The same view now acts as a field editor, which shows that its role, and not the switch,
    // keeps the quotes straight.
    tv->setFieldEditor(true);
    type("\"a\"");
    EXPECT_EQ("\"a\"", tv->string());
}
