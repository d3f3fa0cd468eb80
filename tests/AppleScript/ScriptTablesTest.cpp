// Tables' rows, columns and cells, group members by class and name, and the property records scripts write.

#include "AppleScript/ZDScriptBridge.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/TextArea.h"
#include "ScriptBridgeTestSupport.h"

namespace {

using kit::JSValue;

// Gives each test a table of two rows and three columns, made from six shapes holding "cell 0" to
// "cell 5". The script variables six and t stay defined for the tests, and table is the same group
// seen from C++.
class TableSliceTest : public ScriptBridgeTest {
protected:
    void SetUp() override {
        ScriptBridgeTest::SetUp();
        // Each shape is 40 wide and 20 high, the column width and row height that the undo checks
        // return to. The shape list [2] asks for two rows, and six cells then give three columns.
        run("var six = []; for (var i = 0; i < 6; i++) six.push(c.makeShape({origin: [i * 50, 300], size: [40, 20], "
            "text: 'cell ' + i}));"
            "var t = c.assemble(six, {tableShape: [2]});");
        settle();
        // Making the table is struck from the undo history. undoAll() therefore stops at the
        // finished table, and canUndo() is false until a test changes something.
        um.removeAllActions();
        for (const auto& g : first->graphics())
            if (auto tg = std::dynamic_pointer_cast<TableGroup>(g)) table = tg;
        // Later tests use the pointer without asking, so a missing table has to stop the test
        // here.
        ASSERT_NE(table, nullptr);
    }
    std::shared_ptr<TableGroup> table;
};

// Cells are laid out row by row: with three columns, cell i stands in row i / 3 and column i % 3.
// Cell 5 is thus at row 1, column 2, and column 1 holds cells 1 and 4.
TEST_F(TableSliceTest, RowsColumnsAndCellsNameTheirGraphics) {
    EXPECT_EQ(run("t.tableRows.length + ' ' + t.tableColumns.length"), JSValue("2 3"));
    EXPECT_EQ(run("t.tableRows[1].graphics.map(g => g.text).join()"), JSValue("cell 3,cell 4,cell 5"));
    EXPECT_EQ(run("t.tableColumns[1].graphics.map(g => g.text).join()"), JSValue("cell 1,cell 4"));
    EXPECT_EQ(run("var cell = t.cell(1, 2); [cell.row, cell.column, cell.graphics[0].text].join()"), JSValue("1,2,cell 5"));
    // Asking twice gives the same script object, and its table is the very object t, so scripts
    // can compare slices with ===.
    EXPECT_EQ(run("t.tableRows[0] === t.tableRows[0] && t.tableRows[0].table === t"), JSValue(true));
    // A row spans the columns and so has no column of its own to report; a cell has both numbers.
    EXPECT_EQ(run("t.tableRows[0].column === null"), JSValue(true));
    // Both indices count from 0. With two rows and three columns, row 2 and column 3 are the first
    // ones outside.
    EXPECT_EQ(failure("t.cell(2, 0)"), "3|Row index out of range");
    EXPECT_EQ(failure("t.cell(0, 3)"), "3|Column index out of range");
    // A cell has an extent both ways, so one width would not say which is meant. Reading is
    // refused as well as writing.
    EXPECT_EQ(failure("t.cell(0, 0).width"), "3|Use the 'size' attribute for single cells.");
    EXPECT_EQ(failure("t.cell(0, 0).width = 5"), "3|Use the 'size' attribute for single cells.");
}

// The two numbers of a row's size reach different things: 40 becomes the height of that row alone,
// while 200 becomes the width of the whole table.
TEST_F(TableSliceTest, ARowsSizeSetsItsHeightAndTheTablesWidth) {
    run("t.tableRows[0].size = [200, 40]");
    EXPECT_EQ(table->rowHeights()[0], 40);
    EXPECT_EQ(table->geometricBounds().size.width, 200);
    run("t.tableColumns[2].width = 70");
    EXPECT_EQ(run("t.tableColumns[2].width"), JSValue(70));
    settle();
    ASSERT_TRUE(um.canUndo());
    undoAll();
    // Both changes are undone, back to the sizes the fixture's shapes had.
    EXPECT_EQ(table->rowHeights()[0], 20);
    EXPECT_EQ(table->columnWidths()[2], 40);
}

// Sizes, spacings and scales out of range fail with their message and leave
// the document as it was.
TEST_F(TableSliceTest, NumbersOutOfRangeAreRefusedAndChangeNothing) {
    // The limits differ at zero: a table row, an image scale and a canvas need more than 0, while
    // a graphic's size and the major grid spacing refuse only negative numbers. Several pairs hold
    // one good number, such as the 200 in [200, 0], which must not be applied either.
    const struct {
        const char* script;
        const char* error;
    } cases[] = {
        {"t.tableRows[0].size = [200, 0]", "6|A size must be greater than 0."},
        {"t.tableColumns[0].size = [-3, 40]", "6|A size must be greater than 0."},
        {"t.tableColumns[2].width = 0", "6|A width must be greater than 0."},
        {"t.tableRows[1].width = -1", "6|A width must be greater than 0."},
        {"a.size = [5, -1]", "6|A size cannot be negative."},
        {"a.imageScale = 0", "6|An image scale must be greater than 0."},
        {"c.canvasSize = [0, 100]", "6|A canvas size must be greater than 0."},
        {"c.canvasSize = [100, -1]", "6|A canvas size must be greater than 0."},
        {"c.grid.gridSpacing = -4", "6|The grid spacing must be greater than 0."},
        {"c.grid.majorGridSpacing = -1", "6|The major grid spacing cannot be negative."},
    };
    // Taken once before the loop. The cases run one after another on the same document, so a
    // change made by any of them shows in the comparisons at the end.
    const auto rows = table->rowHeights(), columns = table->columnWidths();
    const draw::Rect bounds = a->geometricBounds();
    const draw::Size canvas = first->finiteCanvasRect().size;
    for (const auto& c : cases) {
        EXPECT_EQ(failure(c.script), c.error) << c.script;
        // Settling first lets a step that is still open come to light. The empty history from the
        // fixture makes canUndo() a test of this case alone.
        settle();
        EXPECT_FALSE(um.canUndo()) << c.script;
    }
    EXPECT_EQ(table->rowHeights(), rows);
    EXPECT_EQ(table->columnWidths(), columns);
    EXPECT_EQ(a->geometricBounds(), bounds);
    EXPECT_EQ(first->finiteCanvasRect().size, canvas);
    // Zero is not negative: a graphic may be flat.
    run("a.size = [0, 30]");
    // A width of 0 is kept as given, the value just above the negative ones refused before.
    EXPECT_EQ(a->geometricBounds().size, (draw::Size{0, 30}));
}

// A row can be written as a plain list of graphics or as a record that adds a width. Assigning the
// whole list of rows regroups the same shapes instead of making new ones.
TEST_F(TableSliceTest, RowsSetRebuildTheTable) {
    // Three rows of two from the same cells (and the columns as rows).
    run("t.tableRows = [[six[0], six[1]], [six[2], six[3]], {graphics: [six[4], six[5]], width: 30}]");
    EXPECT_EQ(table->numberOfRows(), 3);
    EXPECT_EQ(table->numberOfColumns(), 2);
    EXPECT_EQ(table->graphicAtRow(2, 1)->textArea()->string(), "cell 5");
    // The width of a slice is measured across it, so for a row it is the row's height: width: 30
    // gives a third row 30 high.
    EXPECT_EQ(table->rowHeights()[2], 30);
    // Two columns of three cells make three rows again, but the cells are now dealt out downwards.
    // Row 0, column 1 is the top of the second column, which is six[3].
    run("t.tableColumns = [[six[0], six[1], six[2]], [six[3], six[4], six[5]]]");
    EXPECT_EQ(table->numberOfRows(), 3);
    EXPECT_EQ(table->graphicAtRow(0, 1)->textArea()->string(), "cell 3");
    undoAll();
    EXPECT_EQ(table->numberOfRows(), 2);
    EXPECT_EQ(table->numberOfColumns(), 3);
    // Both rebuilds are undone. In the two by three table cell 3 opens the second row, a different
    // place from the one checked just above.
    EXPECT_EQ(table->graphicAtRow(1, 0)->textArea()->string(), "cell 3");
}

// The new rows name only four of the six cells. six[2] and six[5] leave the table but not the
// canvas, so the number of all graphics stays the same while the table shrinks to four.
TEST_F(TableSliceTest, CellsLeftOutStayOnTheCanvas) {
    const std::size_t before = first->allGraphics().size();
    run("t.tableRows = [[six[0], six[1]], [six[3], six[4]]]");
    EXPECT_EQ(table->graphics().size(), 4u);
    EXPECT_EQ(first->allGraphics().size(), before);
    EXPECT_EQ(run("six[2].canvas === c && six[5].canvas === c"), JSValue(true));
    undoAll();
    // Undoing takes the two loose shapes back into the table without adding a graphic.
    EXPECT_EQ(table->graphics().size(), 6u);
    EXPECT_EQ(first->allGraphics().size(), before);
}

// The slices are checked before the table is touched: uneven lengths, a graphic used twice, the
// table inside itself, nothing at all, two ways of sizing at once, and an entry that is no
// graphic. The item number in a message counts from 1, so the 4 after six[0] is item 2.
TEST_F(TableSliceTest, BadSlicesLeaveTheTableAsItWas) {
    const struct {
        const char* rows;
        const char* error;
    } cases[] = {
        {"[[six[0], six[1], six[2]], [six[3], six[4]]]", "3|Slices must all be of the same size (3 != 2)"},
        {"[[six[0], six[1]], [six[0], six[2]]]", "3|Attempting to place one graphic into the table twice?"},
        {"[[t]]", "3|This graphic cannot be grouped into this table"},
        {"[]", "3|Cannot have a table with no contents"},
        {"[[]]", "3|Cannot have a table with no contents"},
        {"[{graphics: [six[0]], width: 3, size: [1, 1]}]", "3|Cannot specify both a size and a width for a new slice"},
        {"[[six[0], 4]]", "-10001|Item 2 is not a graphic"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failure(std::string("t.tableRows = ") + c.rows), c.error) << c.rows;
        // Looked at after each case and not once at the end, so that the case which changed the
        // table is the one reported.
        EXPECT_EQ(table->numberOfRows(), 2) << c.rows;
        EXPECT_EQ(table->graphics().size(), 6u) << c.rows;
    }
}

// The connecting line is taken into the group with the two shapes but is counted only among the
// lines. graphicNamed() finds a by its text, "A", and gives null for a name nobody has.
TEST_F(ScriptBridgeTest, GroupMembersByClassAndByText) {
    run("var line = a.connect(b); var g = c.assemble([a, b, line])");
    EXPECT_EQ(run("g.shapes.length + ' ' + g.lines.length"), JSValue("2 1"));
    EXPECT_EQ(run("g.graphicNamed('A') === a"), JSValue(true));
    EXPECT_EQ(run("g.graphicNamed('nobody')"), JSValue::null());
}

// A record holds a property only where it has something to say for that graphic. The plain shape
// leaves out its shadow, star, gradient and image settings; once the script sets some of them, the
// matching entries appear.
TEST_F(ScriptBridgeTest, RecordsLeaveOutWhatTheirHooksSay) {
    const std::string plain = ZDScriptBridge::scriptRecord(*a);
    EXPECT_NE(plain.find("shape name:\"Rectangle\""), std::string::npos) << plain;
    EXPECT_NE(plain.find("origin:{10.000000, 20.000000}, size:{100.000000, 50.000000}"), std::string::npos) << plain;
    EXPECT_NE(plain.find("text:\"A\""), std::string::npos) << plain;
    for (const char* absent : {"shadow color", "center point", "star points", "gradient angle", "gradient center",
                               "image scale", "label line", "character spacing", "layer:", "jump"})
        EXPECT_EQ(plain.find(absent), std::string::npos) << absent << " in " << plain;
    run("a.shadow = true; a.shadowColor = [1, 0, 0]; a.fillColor = [0.5, 0.25, 0, 0.5]; a.fillType = 'linear gradient'; a.starPoints = 5; "
        "a.characterSpacing = 2");
    // An opaque colour is written with three numbers, as the red shadow is, and one with an alpha
    // below 1 with four. Points and colours have six decimals, while single numbers such as the 5
    // star points are written short.
    const std::string styled = ZDScriptBridge::scriptRecord(*a);
    for (const char* present : {"shadow color:{1.000000, 0.000000, 0.000000}", "fill color:{0.500000, 0.250000, 0.000000, 0.500000}", "gradient angle:", "star points:5", "fill type:linear gradient",
                                "character spacing:2"})
        EXPECT_NE(styled.find(present), std::string::npos) << present << " in " << styled;
    // A line writes its points, a Bezier line its control points instead; neither its origin nor its ends.
    run("var line = a.connect(b)");
    // The line was just connected to a and is the only one there, so the front of the list is the
    // line. shared_from_this() turns the plain pointer into a shared one.
    auto line = std::dynamic_pointer_cast<LineGraphic>(a->connectedLinelikeGraphics().front()->shared_from_this());
    ASSERT_NE(line, nullptr);
    std::string record = ZDScriptBridge::scriptRecord(*line);
    EXPECT_NE(record.find("point list:{{"), std::string::npos) << record;
    for (const char* absent : {"origin:", "source", "control point list", "head magnet"})
        EXPECT_EQ(record.find(absent), std::string::npos) << absent << " in " << record;
    run("line.lineType = 'bezier'");
    record = ZDScriptBridge::scriptRecord(*line);
    EXPECT_NE(record.find("control point list:{{"), std::string::npos) << record;
    // "point list:{{" is also the tail of "control point list:{{", so a search for it alone would
    // prove nothing. "control " has 8 characters; finding the first match exactly 8 further on
    // shows that no plain point list comes before it.
    EXPECT_EQ(record.find("point list:{{"), record.find("control point list:{{") + 8) << record;
    // A group writes no properties of its own.
    auto group = Group::groupGraphics({a, b}, nullptr);
    // The group is made in C++, and its record comes out empty although its members have plenty to
    // write.
    EXPECT_EQ(ZDScriptBridge::scriptRecord(*group), "{}");
}

// A jump may lead to another canvas of the same document. The test sets one, offers a canvas from
// a second document, and looks whether the first jump is still in place.
TEST_F(ScriptBridgeTest, JumpsGoOnlyToCanvasesOfTheDocument) {
    run("a.jump = document.canvases[1]");
    // Both pointers are followed in the next line, so the test has to end here if either is
    // missing.
    ASSERT_TRUE(a->link() && a->link()->documentJump());
    EXPECT_EQ(a->link()->documentJump()->model(), second.get());
    EXPECT_EQ(run("a.jump === document.canvases[1]"), JSValue(true));
    auto other = std::make_shared<ZDPortfolio>();
    auto foreign = other->addModelWithUndoManager(nullptr);
    // Makes app.documents list both documents, which is how the script reaches the foreign canvas
    // at index 1.
    ZDScriptBridge::setDocumentsProvider([&] { return std::vector<std::shared_ptr<ZDPortfolio>>{portfolio, other}; });
    run("a.jump = app.documents[1].canvases[0]");
    // The provider holds references to this test's locals and is taken out as soon as it has
    // served. Left in place, it would be called after they are gone.
    ZDScriptBridge::setDocumentsProvider(nullptr);
    EXPECT_EQ(a->link()->documentJump()->model(), second.get());
    run("a.jump = null");
    EXPECT_EQ(run("a.jump"), JSValue::null());
    undoAll();
    // The undo goes back past the first jump, to a shape with no link object at all.
    EXPECT_FALSE(a->link());
}

// User data items are a view of the shape's user data dictionary, each one a key with its value.
// They are listed by name, so b and a come back as a, b.
TEST_F(ScriptBridgeTest, UserDataItemsAreKeysOfTheUserData) {
    EXPECT_EQ(run("a.userDataItems"), JSValue::null());
    run("a.addUserDataItems([{name: 'b', value: '2'}, {name: 'a', value: '1'}])");
    EXPECT_EQ(run("a.userDataItems.map(i => i.name + '=' + i.value).join()"), JSValue("a=1,b=2"));
    // Writing to an item that does not exist yet creates its key, and writing null removes the
    // key. An item for an unknown name can still be asked for, and its value is null.
    run("a.userDataItem('c').value = '3'; a.userDataItem('a').value = null");
    EXPECT_EQ(run("a.userDataItems.map(i => i.name).join() + ' ' + a.userDataItem('zz').value"), JSValue("b,c null"));
    EXPECT_EQ(run("a.userDataItem('b').graphic === a"), JSValue(true));
    // An entry without a value works like null and removes c. With b gone too nothing is left, and
    // the user data becomes null instead of an empty dictionary.
    run("a.removeUserDataItem('b'); a.addUserDataItems([{name: 'c'}])");
    EXPECT_EQ(run("a.userDataItems"), JSValue::null());
    EXPECT_TRUE(a->userData().isNull());
    // A missing name and a value of the wrong kind have different error numbers, 5 and 6.
    EXPECT_EQ(failure("a.addUserDataItems([{value: 'x'}])"), "5|No value provided for 'name'");
    EXPECT_EQ(failure("a.addUserDataItems([{name: 'k', value: 4}])"),
              "6|Attempted to set value to a value of type number (must be text)");
    undoAll();
    // After undoing, an empty dictionary is as good as none, so both are accepted.
    EXPECT_TRUE(a->userData().isNull() || a->userData().dictionaryValue().empty());
}

}  // namespace

#include "DravelShapes/Subgraph.h"

namespace {

// Margins start at 10. A negative one is not an error but becomes 0, so -4 gives 0, while the two
// margins the script leaves alone still read 10.
TEST_F(ScriptBridgeTest, SubgraphsTakeTheirMarginsAndCollapse) {
    run("var s = c.assemble([a, b], {subgraph: true})");
    settle();
    um.removeAllActions();
    run("s.topMargin = 20; s.leftMargin = -4");
    // The subgraph is reached through its member a; the pointer is only borrowed from there.
    auto* sg = dynamic_cast<Subgraph*>(a->group());
    ASSERT_NE(sg, nullptr);
    EXPECT_EQ(sg->margins().top, 20);
    EXPECT_EQ(sg->margins().left, 0);
    EXPECT_EQ(run("s.bottomMargin + ' ' + s.rightMargin"), JSValue("10 10"));
    const std::string record = ZDScriptBridge::scriptRecord(*sg);
    EXPECT_NE(record.find("top margin:20"), std::string::npos) << record;
    // Like a table or a plain group, a subgraph takes its place from its members, and its record
    // gives no origin.
    EXPECT_EQ(record.find("origin"), std::string::npos) << record;
    // Everything is undone here so that the history is empty. Otherwise the check below could not
    // tell a step made by the needless expanding from an older one.
    settle();
    while (um.canUndo()) um.undo();
    run("s.collapsed = false");  // already expanded: no undo step
    settle();
    EXPECT_FALSE(um.canUndo());
    run("s.collapsed = true");
    EXPECT_TRUE(sg->isCollapsed());
    // A collapsed subgraph may or may not have a background graphic; if it has one, it must lie on
    // the same canvas.
    EXPECT_EQ(run("s.background === null || s.background.canvas === c"), JSValue(true));
    undoAll();
    EXPECT_FALSE(sg->isCollapsed());
    // The top margin went back to 10 in the loop above, not in this last undo, which only expands
    // the subgraph.
    EXPECT_EQ(sg->margins().top, 10);
}

}  // namespace
