// The notes and data pane: shared, other and ghost rows, key renaming,
// one "Set Note" per editing session, names, bad input.
#include <gtest/gtest.h>

#include <algorithm>

#include "draw/Image.h"

#include "kit/Window.h"

#include "inspectors.subproj/canvas/ZDINotes.h"
#include "inspectors.subproj/controls/ZDNotesAddButtonCell.h"
#include "inspectors.subproj/controls/ZDNotesTextView.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/SplitView.h"
#include "tests/inspectors.subproj/canvas/PropertyPaneSupport.h"

using namespace proptest;

namespace {

// Builds user data whose values are all strings, the kind the pane shows. Tests that need other
// kinds build their dictionary by hand.
fnd::Value data(std::initializer_list<std::pair<const char*, const char*>> entries) {
    fnd::Dictionary d;
    for (auto& [k, v] : entries) d[k] = fnd::Value(std::string(v));
    return fnd::Value(d);
}

class NotesPaneTest : public PropertyPaneFixture {
protected:
    ZDINotes* pane(const Graphics& graphics) { return show<ZDINotes>("ZDINotes", graphics); }
    // Reads the table back as the user sees it, key in column 0 and value in column 1. The row
    // count follows the pane's order: shared keys, then the other keys, then the ghost row if
    // there is one. Two shared keys, one other and the ghost make four rows.
    static std::vector<std::pair<std::string, std::string>> rows(const ZDINotes& p) {
        std::vector<std::pair<std::string, std::string>> out;
        const long n = long(p.sortedKeys().size() + p.uncommonSortedKeys().size()) + (p.hasGhostRow() ? 1 : 0);
        for (long r = 0; r < n; ++r) out.emplace_back(p.rowText(r, 0), p.rowText(r, 1));
        return out;
    }
};

TEST_F(NotesPaneTest, SharedKeysComeFirstThenTheOthersThenTheGhostRow) {
    using Rows = std::vector<std::pair<std::string, std::string>>;
    const struct {
        std::vector<fnd::Value> data;
        Rows rows;
        // The number of leading rows that can be edited, which equals the number of shared keys.
        // In the first case "a" and "b" are editable, while "c", which only the second graphic
        // has, and the ghost row are not.
        std::size_t editable;
    } cases[] = {
        {{data({{"a", "x"}, {"b", "y"}}), data({{"a", "x"}, {"b", "z"}, {"c", "w"}})},
         {{"a", "x"}, {"b", "<MIXED VALUES>"}, {"c", "w"}, {"<key>", "<data>"}},
         2},
        // The first graphic has no data: every key is someone else's only.
        {{fnd::Value(), data({{"B", "1"}, {"a", "2"}})}, {{"a", "2"}, {"B", "1"}, {"<key>", "<data>"}}, 0},
        // Keys only some have, with values that differ among them.
        {{data({{"k", "1"}}), data({{"m", "1"}}), data({{"m", "2"}})},
         {{"k", "1"}, {"m", "<MIXED VALUES>"}, {"<key>", "<data>"}},
         0},
    };
    for (const auto& c : cases) {
        Graphics graphics;
        for (const auto& d : c.data) {
            auto g = shape();
            g->setUserData(d, nullptr);
            graphics.push_back(g);
        }
        ZDINotes* p = pane(graphics);
        // The second case also fixes the sort order: "a" comes before "B", so upper and lower case
        // are not sorted apart as a plain byte comparison would do.
        EXPECT_EQ(rows(*p), c.rows);
        for (long r = 0; r < long(c.rows.size()); ++r) EXPECT_EQ(p->isRowEditable(r), r < long(c.editable)) << r;
    }
    // Showing a pane, even over differing data, must leave no undo step behind.
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(NotesPaneTest, RenamingOntoAnyInspectedKeyBeepsAndWritesNothing) {
    auto a = shape(), b = shape();
    a->setUserData(data({{"a", "1"}, {"b", "2"}, {"only", "3"}}), nullptr);
    b->setUserData(data({{"a", "1"}, {"b", "2"}}), nullptr);
    ZDINotes* p = pane({a, b});
    const int beeps = kit::Application::shared().beepCount();
    // "b" is shared by both graphics and "only" belongs to the first one alone. Both count as
    // taken, since renaming "a" to "only" would overwrite the first graphic's "3" although that
    // key is not among the shared ones. Each refusal beeps once, hence two more beeps.
    for (const char* taken : {"b", "only"}) {
        p->setRowText(0, 0, taken);
        EXPECT_EQ(a->userData()["a"].stringValue(), "1") << taken;
    }
    EXPECT_EQ(kit::Application::shared().beepCount(), beeps + 2);
    EXPECT_EQ(a->userData()["only"].stringValue(), "3") << "no value is overwritten unseen";
    EXPECT_FALSE(undo.canUndo());
    // A free name moves the value on every graphic.
    p->setRowText(0, 0, "renamed");
    EXPECT_EQ(a->userData()["renamed"].stringValue(), "1");
    EXPECT_EQ(b->userData()["renamed"].stringValue(), "1");
    EXPECT_FALSE(b->userData().contains("a"));
}

TEST_F(NotesPaneTest, TheMixedPlaceholderConfirmedUnchangedWritesNothing) {
    auto a = shape(), b = shape();
    a->setUserData(data({{"k", "1"}}), nullptr);
    b->setUserData(data({{"k", "2"}}), nullptr);
    ZDINotes* p = pane({a, b});
    // The placeholder is display text, not data. Ending an edit without typing hands it back as if
    // typed, and storing it would replace both "1" and "2" with the placeholder. Any other text is
    // taken as a real value and goes to every graphic.
    p->setRowText(0, 1, "<MIXED VALUES>");
    EXPECT_FALSE(undo.canUndo());
    p->setRowText(0, 1, "same");
    EXPECT_EQ(a->userData()["k"].stringValue(), "same");
    EXPECT_EQ(b->userData()["k"].stringValue(), "same");
}

TEST_F(NotesPaneTest, ANewItemTakesTheFirstFreeNumberAndRemovingMovesTheSelection) {
    auto a = shape(), b = shape();
    b->setUserData(data({{"key 1", "x"}}), nullptr);
    ZDINotes* p = pane({a, b});
    // The number has to be free on every inspected graphic. The first has no data, but the second
    // already uses "key 1", so both get "key 2" and the existing "x" is left alone.
    p->addButtonAction();
    EXPECT_TRUE(a->userData().contains("key 2"));
    EXPECT_TRUE(b->userData().contains("key 2"));
    EXPECT_EQ(b->userData()["key 1"].stringValue(), "x");
    EXPECT_EQ(p->sortedKeys(), (std::vector<std::string>{"key 2"}));
    // Rows are counted in display order, so row 0 is the shared "key 2" and "key 1" follows it.
    // Once "key 2" is gone, "key 1" moves up to row 0, which is why the same index is removed
    // again below.
    EXPECT_TRUE(p->removeRow(0));
    EXPECT_FALSE(b->userData().contains("key 2"));
    // An index past the key rows is refused by returning false, without touching the data.
    EXPECT_FALSE(p->removeRow(5)) << "not a key row";
    EXPECT_TRUE(p->removeRow(0));  // "key 1", which only b had
    EXPECT_FALSE(b->userData().contains("key 1"));
    EXPECT_TRUE(p->metaTable()->selectedRowIndexes().empty()) << "the last row gone: nothing selected";
}

TEST_F(NotesPaneTest, SelectingTheGhostRowAddsAnItem) {
    auto a = shape();
    ZDINotes* p = pane({a});
    // A graphic without data still has one row, the ghost, so here row 0 is the ghost row and
    // selecting it must create the first item.
    ASSERT_EQ(p->metaTable()->numberOfRows(), 1);
    p->metaTable()->selectRowIndexes(kit::IndexSet{0}, false);
    p->selectionDidChange(*p->metaTable());
    EXPECT_TRUE(a->userData().contains("key 1"));
    EXPECT_EQ(p->sortedKeys(), (std::vector<std::string>{"key 1"}));
}

TEST_F(NotesPaneTest, TypingIntoTheNotesOfThreeGraphicsIsOneSetNote) {
    auto a = shape(), b = shape(), c = shape();
    a->setNotesString("one", nullptr);
    // The third graphic is left without a note. An absent note counts as differing from the
    // others, and undo must bring it back as an empty string.
    b->setNotesString("two", nullptr);
    ZDINotes* p = pane({a, b, c});
    EXPECT_EQ(p->notesView()->string(), "<MIXED NOTES>");
    step([&] {
        // Begin and end bracket the editing session. The three changes in between each carry the
        // whole text so far, and they must merge into one undo step instead of one for each
        // keystroke.
        p->notesDidBeginEditing();
        for (const char* typed : {"n", "ne", "new"}) {
            p->notesView()->setString(typed);
            p->notesDidChange();
        }
        p->notesDidEndEditing();
    });
    for (const auto& g : {a, b, c}) EXPECT_EQ(g->notesString(), "new");
    // Equal text is not enough: the addresses are compared, because a shared notes object would
    // let a later edit of one graphic show up in the others.
    EXPECT_NE(&*a->notes(), &*b->notes()) << "each graphic has its own copy";
    EXPECT_EQ(undo.undoActionName(), "Set Note");
    undo.undo();
    EXPECT_EQ(a->notesString(), "one");
    EXPECT_EQ(b->notesString(), "two");
    EXPECT_EQ(c->notesString(), "");
    EXPECT_FALSE(undo.canUndo()) << "one step";
}

TEST_F(NotesPaneTest, NamesShowMixedAndACanvasIsRenamedThroughItsTitle) {
    auto a = shape(), b = shape();
    a->setGraphicName("A", nullptr);
    b->setGraphicName("B", nullptr);
    ZDINotes* p = pane({a, b});
    EXPECT_EQ(p->nameField()->stringValue(), "--");
    // As with mixed values, the "--" is only shown and must not be written as a name when the
    // field is confirmed unchanged.
    p->nameFieldAction();  // the mixed name confirmed
    EXPECT_EQ(a->graphicName(), "A");
    EXPECT_FALSE(undo.canUndo());

    canvas->setSheetTitle("Canvas 1", nullptr);
    auto background = std::make_shared<ShapedGraphic>();
    // The flag is what makes this graphic the canvas's background. The same class is then shown
    // under another inspector name, and there its name field reads and writes the canvas's sheet
    // title instead of the graphic's own name.
    background->setIsCanvasBackgroundGraphic(true);
    layer->addGraphic(background, nullptr);
    ZDINotes* canvasPane = show<ZDINotes>("ZDICanvasData", {background});
    EXPECT_EQ(canvasPane->inspectorType(), ZDDisclosableInspector::CanvasPane);
    EXPECT_EQ(canvasPane->nameField()->stringValue(), "Canvas 1");
    canvasPane->nameField()->setStringValue("Overview");
    step([&] { canvasPane->nameFieldAction(); });
    EXPECT_EQ(canvas->sheetTitle(), "Overview");
    EXPECT_EQ(undo.undoActionName(), "Set Name");
}

TEST_F(NotesPaneTest, ANewCanvasIsNamedAndTakesNotesAndDataBeforeItHasABackground) {
    // This test depends on a canvas that has no background graphic yet, so the pane is shown with
    // an empty list of graphics and has nothing to inspect at first.
    ASSERT_EQ(canvas->canvasBackgroundGraphic(), nullptr);
    canvas->setSheetTitle("Canvas 1", nullptr);
    auto* p = show<ZDINotes>("ZDICanvasData", {});
    EXPECT_FALSE(p->skipIfNotEnabled()) << "a new canvas offers its notes";
    EXPECT_TRUE(p->nameField()->isEnabled());
    EXPECT_EQ(p->nameField()->stringValue(), "Canvas 1");
    EXPECT_TRUE(p->notesView()->isEditable());
    EXPECT_TRUE(p->addButton()->isEnabled());
    EXPECT_EQ(canvas->canvasBackgroundGraphic(), nullptr) << "showing the pane writes nothing";

    // The name is the canvas's: no background is made for it.
    p->nameField()->setStringValue("Overview");
    step([&] { p->nameFieldAction(); });
    EXPECT_EQ(canvas->sheetTitle(), "Overview");
    EXPECT_EQ(undo.undoActionName(), "Set Name");
    EXPECT_EQ(canvas->canvasBackgroundGraphic(), nullptr);
    undo.undo();
    EXPECT_EQ(canvas->sheetTitle(), "Canvas 1");
    EXPECT_FALSE(undo.canUndo());

    // The first note makes the background, in the same step.
    step([&] {
        p->notesDidBeginEditing();
        // The first change has to create the background and the second has to write to that same
        // one. Creation and note share one undo step, so a single undo removes both and leaves
        // nothing more to undo.
        for (const char* typed : {"t", "to do"}) {
            p->notesView()->setString(typed);
            p->notesDidChange();
        }
        p->notesDidEndEditing();
    });
    const auto bg = canvas->canvasBackgroundGraphic();
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->notesString(), "to do");
    EXPECT_EQ(undo.undoActionName(), "Set Note");
    // The pane must switch to the new background by itself, or later typing in the same session
    // would have no graphic to go to.
    ASSERT_EQ(p->inspectedGraphics().size(), 1u) << "the pane inspects the new background";
    undo.undo();
    EXPECT_EQ(canvas->canvasBackgroundGraphic(), nullptr) << "one step takes the note and the background away";
    EXPECT_FALSE(undo.canUndo());

    // So does the first data item, over the canvas as it is now.
    canvas->setCanvasSize({900, 700}, nullptr);
    inspect({});
    step([&] { p->addButtonAction(); });
    ASSERT_NE(canvas->canvasBackgroundGraphic(), nullptr);
    EXPECT_EQ(canvas->canvasBackgroundGraphic()->bounds(), canvas->finiteCanvasRect());
    EXPECT_TRUE(canvas->canvasBackgroundGraphic()->userData().contains("key 1"));
    EXPECT_EQ(p->sortedKeys(), (std::vector<std::string>{"key 1"}));
    undo.undo();
    EXPECT_EQ(canvas->canvasBackgroundGraphic(), nullptr);
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(NotesPaneTest, AReadOnlyCanvasWithoutABackgroundOffersNothing) {
    // The portfolio becomes read-only before the pane is shown, so the first display already takes
    // it into account.
    portfolio->setReadOnly(true);
    auto* p = show<ZDINotes>("ZDICanvasData", {});
    EXPECT_TRUE(p->skipIfNotEnabled());
    EXPECT_FALSE(p->nameField()->isEnabled());
    EXPECT_FALSE(p->notesView()->isEditable());
    // The action is called past the disabled controls. It has to refuse on its own, since
    // otherwise it would create a background in a read-only document.
    p->addButtonAction();
    EXPECT_EQ(canvas->canvasBackgroundGraphic(), nullptr);
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(NotesPaneTest, TheDividerBetweenNotesAndDataStopsAt25And150Points) {
    ZDINotes* p = pane({shape()});
    kit::SplitView* split = p->splitView();
    ASSERT_NE(split, nullptr);
    ASSERT_EQ(split->paneCount(), 2u);
    EXPECT_EQ(split->paneAt(0), p->notesView()) << "the notes above";
    EXPECT_EQ(p->metaTable()->superview(), split->paneAt(1)) << "the data below";
    EXPECT_EQ(split->minPossiblePositionOfDividerAtIndex(0), 25);
    EXPECT_EQ(split->maxPossiblePositionOfDividerAtIndex(0), 150);
    const struct {
        double proposed, position;
    } cases[] = {{5, 25}, {25, 25}, {80, 80}, {150, 150}, {400, 150}};
    for (const auto& c : cases) {
        split->setPosition(c.proposed, 0);
        EXPECT_EQ(split->positionOfDividerAtIndex(0), c.position) << c.proposed;
        EXPECT_EQ(p->notesView()->frame().size.height, c.position) << "the notes view fills its part";
        // Even a position below the minimum must not collapse the notes; they keep their 25
        // points.
        EXPECT_FALSE(split->isSubviewCollapsed(p->notesView()));
    }
    // The table takes what the notes leave.
    EXPECT_GT(p->metaTable()->frame().size.height, split->thicknessOfPane(1) - 30);
}

TEST_F(NotesPaneTest, ANameTypedAndLeftByAClickElsewhereIsKept) {
    auto a = shape();
    ZDINotes* p = pane({a});
    ASSERT_TRUE(p->nameField()->beginEditing());
    // The text is put into the running edit and not into the field's value, so the name reaches
    // the graphic only if committing the edit triggers the field's action.
    p->nameField()->replaceEditedText("Box");
    // Leaving the field (the focus goes elsewhere) ends the editing.
    step([&] { EXPECT_TRUE(p->nameField()->commitEditing()); });
    EXPECT_EQ(a->graphicName(), "Box");
    EXPECT_EQ(undo.undoActionName(), "Set Name");
}

TEST_F(NotesPaneTest, DataOfTheWrongKindShowsAsAbsentAndIsKept) {
    auto a = shape(), b = shape();
    // One dictionary mixes a number with a string. Only the string is a value the pane can show,
    // so "n" takes no row.
    fnd::Dictionary odd{{"n", fnd::Value(42)}, {"s", fnd::Value(std::string("text"))}};
    a->setUserData(fnd::Value(odd), nullptr);
    // Data that is not a dictionary, as a damaged file holds it.
    fnd::Dictionary plist = b->propertyListRepresentation(nullptr).dictionaryValue();
    plist["UserData"] = fnd::Value(std::string("not a dictionary"));
    b->loadPropertyListRepresentation(fnd::Value(plist), nullptr, true);
    ZDINotes* p = pane({b});
    EXPECT_TRUE(p->sortedKeys().empty());
    EXPECT_TRUE(p->uncommonSortedKeys().empty());
    p = pane({a});
    EXPECT_EQ(p->sortedKeys(), (std::vector<std::string>{"s"}));
    p->runUpdate();
    EXPECT_FALSE(undo.canUndo()) << "nothing written until the user edits";
    // Row 0 is "s" here, although "n" sorts before it, because hidden keys are not counted.
    p->setRowText(0, 1, "edited");
    EXPECT_EQ(a->userData()["s"].stringValue(), "edited");
    // An edit has to change one entry of the stored dictionary. Rebuilding the dictionary from the
    // visible rows would silently drop "n".
    EXPECT_EQ(a->userData()["n"].integerValue(), 42) << "what the pane does not show is kept";
}

// The add button under the data table has a light grey frame a point
// outside its edges, behind the button.
TEST_F(NotesPaneTest, TheAddButtonHasALightFrame) {
    ZDINotes* p = pane({shape()});
    kit::Button* add = p->addButton();
    kit::View* frame = p->addButtonFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->superview(), add->superview());
    const draw::Rect b = add->frame();
    EXPECT_EQ(frame->frame(), (draw::Rect{b.origin.x - 1, b.origin.y - 1, b.size.width + 2, b.size.height + 2}));
    // Subviews are drawn in list order, so an earlier position means further back. The list is
    // held by reference, which keeps both iterators in the same container and makes comparing them
    // valid.
    const auto& siblings = add->superview()->subviews();
    auto at = [&](const kit::View* v) {
        return std::find_if(siblings.begin(), siblings.end(), [v](const auto& s) { return s.get() == v; });
    };
    EXPECT_LT(at(frame), at(add)) << "drawn behind the button";
    // Drawn alone: the frame's edge in white 0.7, its inside left clear.
    kit::Window window({0, 0, 40, 30});
    window.contentView()->addSubview(std::make_unique<ZDNotesAddButtonCell>(draw::Rect{5, 5, 28, 20}));
    auto image = window.snapshot(1);
    ASSERT_NE(image, nullptr);
    // At scale 1 a point is a pixel. The given rectangle starts at x 5, so the pixel at x 4 lies
    // in the border one point outside it, and the pixel at 18, 15 is well within it. White 0.7 is
    // about 178 of 255, with 4 allowed either way for rounding.
    const draw::Rgba8 edge = image->colorAt(4, 15), inside = image->colorAt(18, 15);
    EXPECT_NEAR(edge.r, 255 * 0.7, 4);
    EXPECT_NEAR(edge.g, 255 * 0.7, 4);
    EXPECT_NE(inside.r, edge.r);
}

TEST_F(NotesPaneTest, LockedGraphicsLeaveNothingToEdit) {
    // The argument makes the shape locked. With no graphic that may change, the pane must also
    // leave out the ghost row, since that row exists only to add an item.
    auto a = shape(true);
    a->setNotesString("locked", nullptr);
    ZDINotes* p = pane({a});
    EXPECT_FALSE(p->notesView()->isEditable());
    EXPECT_FALSE(p->addButton()->isEnabled());
    EXPECT_FALSE(p->hasGhostRow());
}

}  // namespace

namespace {

// Adds helpers that drive the data table with events, so that these tests go through its own mouse
// and key handling. The helpers for clicks take the row first, while the one that fetches a cell
// takes the column first.
class NotesTableTest : public NotesPaneTest {
protected:
    // The centre of a row, in the table's coordinates and in the window's.
    static draw::Point rowCentre(ZDNotesTable& t, long row, long column = 0) {
        const draw::Rect r = t.frameOfCellAtColumn(column, row);
        return {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2};
    }
    static kit::Event click(ZDNotesTable& t, long row, long column) {
        // Mouse events carry window coordinates, so the cell's centre is converted from the
        // table's own; a null target view stands for the window.
        return kit::Event::mouse(kit::EventType::LeftMouseDown, t.convertPointToView(rowCentre(t, row, column), nullptr),
                                 nullptr);
    }
    static kit::Event key(const std::string& c) { return kit::Event::key(kit::EventType::KeyDown, c, c); }
    static ZDMetaDataCellView* cell(ZDNotesTable& t, long column, long row) {
        // Yields null when the table has no view there or one of another class, so callers check
        // the result before using it.
        return dynamic_cast<ZDMetaDataCellView*>(t.viewAtColumn(column, row, true));
    }
};

TEST_F(NotesTableTest, NotesShowInTheControlTextColourAndAreStoredUnchanged) {
    auto a = shape();
    draw::AttributedString notes("dark ink");
    // The graphic's text is explicitly black, which would be hard to read on a dark background.
    // The view gets a recoloured copy, while the stored runs keep their own colour, whose name is
    // empty.
    notes.setForegroundColor(draw::Color::blackColor(), {0, notes.length()});
    a->setNotes(notes, nullptr);
    ZDINotes* p = pane({a});
    const draw::AttributedString& shown = p->notesView()->attributedString();
    ASSERT_EQ(shown.string(), "dark ink");
    for (const auto& run : shown.runs()) {
        ASSERT_TRUE(run.attributes.foregroundColor.has_value());
        EXPECT_EQ(run.attributes.foregroundColor->name(), "controlTextColor");
    }
    EXPECT_EQ(a->notes()->runs().front().attributes.foregroundColor->name(), "") << "the graphic's notes are not recoloured";
    // A refresh over the same notes leaves the view's text alone.
    p->notesView()->setSelectedRange({2, 3});
    p->runUpdate();
    EXPECT_EQ(p->notesView()->selectedRange().location, 2u);
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(NotesTableTest, RowsAreColouredAndOnlyValueCellsOfKeyRowsCarryAButton) {
    auto a = shape(), b = shape();
    a->setUserData(data({{"a", "x"}, {"c", "1"}}), nullptr);
    b->setUserData(data({{"a", "x"}}), nullptr);
    ZDINotes* p = pane({a, b});
    ZDNotesTable& t = *p->metaTable();
    ASSERT_EQ(t.numberOfRows(), 3);  // a, c (a's only), ghost
    const struct {
        // The rows stand for the three kinds: shared, belonging to one graphic only, and ghost.
        // The second is disabled for editing but still carries a remove button, because such a key
        // can be removed even though it can't be edited.
        long row;
        bool enabled;
        bool secondary;
        bool button;
    } rows[] = {{0, true, false, true}, {1, false, false, true}, {2, false, true, false}};
    for (const auto& r : rows) {
        for (long column : {0L, 1L}) {
            ZDMetaDataCellView* c = cell(t, column, r.row);
            ASSERT_NE(c, nullptr) << r.row;
            EXPECT_EQ(c->isEnabled(), r.enabled) << r.row;
            EXPECT_EQ(c->textColor().name(), r.secondary ? "secondaryLabelColor" : "labelColor") << r.row;
            // Compares both ways, so a button in the key column or on the ghost row fails just as
            // a missing one does.
            EXPECT_EQ(c->removeButton() != nullptr, column == 1 && r.button) << r.row << " " << column;
            if (c->removeButton()) {
                EXPECT_TRUE(c->removeButton()->isHidden()) << "hidden until the mouse is over it";
            }
        }
    }
}

TEST_F(NotesTableTest, OnlyTheRowUnderTheMouseShowsItsButtonAndTheGhostRowNever) {
    auto a = shape();
    a->setUserData(data({{"a", "1"}, {"b", "2"}}), nullptr);
    ZDINotes* p = pane({a});
    ZDNotesTable& t = *p->metaTable();
    // Lays the rows out first, because the mouse positions below are computed from the cell
    // frames.
    t.tile();
    // Collects every row whose remove button is visible, so a button left showing on the previous
    // row is noticed along with the one that should appear.
    auto shown = [&] {
        std::vector<long> out;
        for (long r = 0; r < t.numberOfRows(); ++r)
            if (ZDMetaDataCellView* c = cell(t, 1, r); c && c->removeButton() && !c->removeButton()->isHidden())
                out.push_back(r);
        return out;
    };
    EXPECT_EQ(t.lastRowUnderMouse(), -1);
    t.mouseDidMoveToPoint(rowCentre(t, 1));
    EXPECT_EQ(t.lastRowUnderMouse(), 1);
    EXPECT_EQ(shown(), (std::vector<long>{1}));
    t.mouseDidMoveToPoint(rowCentre(t, 0));
    EXPECT_EQ(shown(), (std::vector<long>{0}));
    t.mouseDidMoveToPoint(rowCentre(t, 2));  // the ghost row
    // The ghost row counts as no row at all: the index goes back to -1, and the button of the row
    // the mouse came from is hidden.
    EXPECT_EQ(t.lastRowUnderMouse(), -1);
    EXPECT_TRUE(shown().empty());
    t.mouseDidMoveToPoint(rowCentre(t, 1));
    t.mouseDidMoveToPoint({-5, -5});  // outside the table
    EXPECT_TRUE(shown().empty());

    // A row's button removes its own row, not the selected one.
    t.selectRowIndexes(kit::IndexSet{0}, false);
    t.mouseDidMoveToPoint(rowCentre(t, 1));
    kit::Button* button = cell(t, 1, 1)->removeButton();
    // The button itself is passed as the sender, and the row is found from it. Row 0 is selected,
    // so an action that used the selection would remove "a" instead of "b".
    p->removeButtonAction(button);
    EXPECT_TRUE(a->userData().contains("a"));
    EXPECT_FALSE(a->userData().contains("b"));
    EXPECT_EQ(t.lastRowUnderMouse(), -1) << "found again after the rows moved";
}

TEST_F(NotesTableTest, ReturnAddsDeleteRemovesAndAClickInTheGhostRowAdds) {
    auto a = shape();
    ZDINotes* p = pane({a});
    ZDNotesTable& t = *p->metaTable();
    t.mouseDown(click(t, 0, 1));  // the ghost row, value column
    EXPECT_EQ(p->sortedKeys(), (std::vector<std::string>{"key 1"}));
    // Return adds an item even though one was just added by the click, and it takes the next free
    // number.
    t.keyDown(key("\r"));
    EXPECT_EQ(p->sortedKeys(), (std::vector<std::string>{"key 1", "key 2"}));
    // The row is selected explicitly before each delete, so the result does not depend on which
    // row adding or removing left selected. With row 0 selected, "key 1" goes and "key 2" moves
    // up.
    t.selectRowIndexes(kit::IndexSet{0}, false);
    t.keyDown(key("\x7f"));
    EXPECT_EQ(p->sortedKeys(), (std::vector<std::string>{"key 2"}));
    std::string forwardDelete;
    // The forward delete key arrives as one private-use character, here in its three UTF-8 bytes.
    // It differs from the "\x7f" of the ordinary delete key, so the table has to recognise both.
    forwardDelete += char(0xEF), forwardDelete += char(0x9C), forwardDelete += char(0xA8);  // U+F728
    t.selectRowIndexes(kit::IndexSet{0}, false);
    t.keyDown(key(forwardDelete));
    EXPECT_TRUE(p->sortedKeys().empty());
    EXPECT_FALSE(a->userData().contains("key 2"));
}

TEST_F(NotesTableTest, AClickSelectsARowAndASecondClickEditsTheClickedCell) {
    auto a = shape();
    a->setUserData(data({{"a", "1"}, {"b", "2"}}), nullptr);
    ZDINotes* p = pane({a});
    ZDNotesTable& t = *p->metaTable();
    // The first click only selects, so a row can be chosen for deletion without opening an editor.
    // The second click on the selected row starts editing in the column that was hit, here the
    // value.
    t.mouseDown(click(t, 1, 1));
    EXPECT_EQ(t.selectedRow(), 1);
    EXPECT_FALSE(t.isEditing());
    t.mouseDown(click(t, 1, 1));
    EXPECT_TRUE(t.isEditing());
    EXPECT_EQ(t.editedRow(), 1);
    EXPECT_EQ(t.editedColumn(), 1);
}

}  // namespace
