// Graphics, shapes, lines and canvases through their script properties and commands.

#include "AppleScript/ZDScriptBridge.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/TextArea.h"
#include "ScriptBridgeTestSupport.h"

namespace {

using kit::JSValue;

TEST_F(ScriptBridgeTest, EachPropertyIsReadWrittenAndUndone) {
    // Values are compared as text, because String() joins a list with commas. A colour written
    // with three parts comes back with an alpha of 1, so [0, 0, 1] reads "0,0,1,1". A record turns
    // into "[object Object]", so the userData row shows that a record came back but not what is in
    // it.
    const struct {
        const char* property;
        const char* value;
        const char* readBack;  // the property's value after the write, joined
    } cases[] = {
        {"origin", "[40, 60]", "40,60"},
        {"size", "[30, 20]", "30,20"},
        {"centerPoint", "[100, 100]", "100,100"},
        {"allowsConnections", "false", "false"},
        {"locked", "true", "true"},
        {"horizontallyFlipped", "true", "true"},
        {"verticallyFlipped", "true", "true"},
        {"drawsStroke", "false", "false"},
        {"strokeColor", "[0, 0, 1]", "0,0,1,1"},
        {"thickness", "4", "4"},
        {"doubleStroke", "true", "true"},
        {"cornerRadius", "6", "6"},
        {"strokePattern", "2", "2"},
        {"shadow", "true", "true"},
        {"shadowColor", "[1, 0, 0, 0.5]", "1,0,0,0.5"},
        {"shadowVector", "[4, 5]", "4,5"},
        {"shadowFuzziness", "7", "7"},
        {"shadowBeneath", "true", "true"},
        {"name", "'Box'", "Box"},
        {"url", "'https://example.com'", "https://example.com"},
        {"script", "'1 + 1'", "1 + 1"},
        {"tag", "'t'", "t"},
        {"notes", "'a note'", "a note"},
        {"userData", "{k: 'v'}", "[object Object]"},
        {"shapeName", "'Circle'", "Circle"},
        {"text", "'Hello'", "Hello"},
        {"textColor", "[0, 1, 0]", "0,1,0,1"},
        {"textSize", "20", "20"},
        {"drawsFill", "false", "false"},
        {"fillColor", "[1, 1, 0]", "1,1,0,1"},
        {"gradientColor", "[0, 0, 0]", "0,0,0,1"},
        {"gradientAngle", "45", "45"},
    };
    for (const auto& c : cases) {
        // The starting value is read from the graphic and not listed in the table, so the rows do
        // not depend on the defaults of a new shape.
        const std::string before = run(std::string("String(a.") + c.property + ")").toString();
        run(std::string("a.") + c.property + " = " + c.value);
        EXPECT_EQ(run(std::string("String(a.") + c.property + ")"), JSValue(c.readBack)) << c.property;
        // The order matters: write, settle(), and then look at the undo manager.
        settle();
        // Ends the test if nothing was registered, since the undo below would have no step to take
        // back.
        ASSERT_TRUE(um.canUndo()) << c.property;
        EXPECT_EQ(um.undoActionName(), "Run Script") << c.property;
        // One undo must bring back the old value. It also returns the graphic to its starting
        // state, so a row is not affected by the ones before it.
        um.undo();
        EXPECT_EQ(run(std::string("String(a.") + c.property + ")"), JSValue(before)) << c.property;
    }
}

TEST_F(ScriptBridgeTest, ReadOnlyPropertiesRefuseWrites) {
    EXPECT_EQ(failure("a.id = 4"), "6|The property \"id\" of Shape is read-only.");
    EXPECT_EQ(failure("a.lines = []"), "6|The property \"lines\" of Shape is read-only.");
}

TEST_F(ScriptBridgeTest, AGroupMemberReadsItsGroupsLockAndIgnoresItsOwn) {
    auto group = Group::groupGraphics({a, b}, nullptr);
    ASSERT_NE(group, nullptr);
    group->setIsLocked(true, nullptr);
    kit::JSValue member = context->scriptObjectForGraphic(a);
    context->engine().setGlobal("member", member);
    // Nothing has locked a itself at this point; the true comes from the group around it.
    EXPECT_EQ(run("member.locked"), JSValue(true));
    // The write raises no error even though it cannot unlock the member: a's own flag is false
    // afterwards, and the script still reads the group's true.
    run("member.locked = false");
    EXPECT_FALSE(a->isLocked());
    EXPECT_EQ(run("member.locked"), JSValue(true));
}

TEST_F(ScriptBridgeTest, ConnectMakesLinesOnlyWithinTheCanvas) {
    // A target on another canvas is no error for connect: it answers null and the canvas keeps its
    // two graphics, a and b.
    EXPECT_EQ(run("a.connect(far)"), JSValue::null());
    EXPECT_EQ(first->graphics().size(), 2u);
    auto c2 = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 200, 10, 10});
    first->addGraphic(c2, nullptr);
    context->engine().setGlobal("c2", context->scriptObjectForGraphic(c2));
    // With a list, targets on other canvases are skipped and the others keep their order. Of b,
    // far and c2 the middle one drops out, so made[0] ends at b and made[1] at c2. The record of
    // properties applies to the new lines.
    EXPECT_EQ(run("var made = a.connect([b, far, c2], {thickness: 3}); made.length"), JSValue(2));
    EXPECT_EQ(run("made[0].source === a && made[0].destination === b && made[1].destination === c2"),
              JSValue(true));
    EXPECT_EQ(run("made[0].thickness"), JSValue(3));
    EXPECT_EQ(run("a.outgoingLines.length + ' ' + b.incomingLines.length + ' ' + a.lines.length"), JSValue("2 1 2"));
    // A bad target changes nothing.
    EXPECT_EQ(failure("a.connect([b, 7])"), "6|Attempted to set to to a value of type number (must be Graphic)");
    // The five are a, b, c2 and the two lines made earlier. In the failing call b stands before
    // the bad 7, yet no third line to b is left behind.
    EXPECT_EQ(first->graphics().size(), 5u);
}

TEST_F(ScriptBridgeTest, SlideAndFlipMoveAndMirror) {
    run("a.slide([10, 0])");
    // The shape starts at 10, 20 with a size of 100 by 50, so sliding by 10, 0 changes x to 20 and
    // nothing else.
    EXPECT_EQ(a->geometricBounds(), draw::Rect(20, 20, 100, 50));
    // A flip toggles the state instead of setting it, so two in a row cancel out.
    run("a.flip('horizontal'); a.flip('horizontal')");
    EXPECT_EQ(run("a.horizontallyFlipped"), JSValue(false));
    // The command takes this code as well as a word such as 'horizontal'; here it turns the shape
    // over vertically.
    run("a.flip('ZDO1')");
    EXPECT_EQ(run("a.verticallyFlipped"), JSValue(true));
    // A value of the wrong type gives error 6, and a missing one gives 5. Both messages name the
    // parameter "by", although the script passes it by position.
    EXPECT_EQ(failure("a.slide('far')"), "6|Attempted to set by to a value of type text (must be point)");
    EXPECT_EQ(failure("a.slide()"), "5|No value provided for 'by'");
}

TEST_F(ScriptBridgeTest, ErrorsCarryTheirContext) {
    // For a failing property write, member is the property and className is the class that owns
    // it.
    EXPECT_EQ(run("try { a.origin = 5 } catch (e) { [e.number, e.className, e.member].join('/') }"),
              JSValue("6/Shape/origin"));
    // For a failing command, member is the command, and the bad value is given both by parameter
    // name and by position, counted from 0.
    EXPECT_EQ(run("try { a.slide(5) } catch (e) { [e.number, e.member, e.argument, e.argumentIndex].join('/') }"),
              JSValue("6/slide/by/0"));
    EXPECT_EQ(run("try { a.shapeName = 'Nothing' } catch (e) { e.number + ' ' + e.message }"),
              JSValue("3 No shape named Nothing"));
}

TEST_F(ScriptBridgeTest, CanvasesMakeShapesAndLines) {
    run("var s = c.makeShape({shapeName: 'Circle', origin: [5, 5], size: [40, 40], text: 'new', fillColor: 'red'});"
        "var l = c.makeLine({source: s, destination: b, headType: 'FilledArrow'});");
    // The four are a, b, the new circle and the line. The line end "source: s" works because both
    // statements share one script and s is already a graphic of the canvas.
    ASSERT_EQ(first->graphics().size(), 4u);
    // Lines are counted apart from shapes: a, b and s make three shapes, and l is the one line.
    EXPECT_EQ(run("[s.shapeName, s.origin, s.size, s.text, c.shapes.length, c.lines.length].join(' ')"),
              JSValue("Circle 5,5 40,40 new 3 1"));
    EXPECT_EQ(run("l.source === s && l.destination === b"), JSValue(true));
    // Strict equality holds because looking up the same graphic again gives the same script
    // object, not a second wrapper.
    EXPECT_EQ(run("c.graphicWithID(s.id) === s"), JSValue(true));
    // An unknown shape or a line without both ends makes nothing.
    EXPECT_EQ(failure("c.makeShape({shapeName: 'Nothing'})"), "3|No shape named Nothing");
    EXPECT_EQ(failure("c.makeLine({source: s})"), "5|No value provided for 'destination'");
    // makeLine raises an error when the ends are on different canvases, whereas connect quietly
    // answers null for the same case.
    EXPECT_EQ(failure("c.makeLine({source: s, destination: far})"), "3|A line joins graphics of its own canvas.");
    EXPECT_EQ(first->graphics().size(), 4u);
    run("s.delete()");
    // A script variable can outlive its graphic. Using it then raises -1728 instead of reaching a
    // deleted graphic.
    EXPECT_EQ(failure("s.text"), "-1728|The Shape no longer exists.");
    // The whole of each run is one undo step.
    undoAll();
    // Undoing everything leaves a and b, the two graphics the canvas began with.
    EXPECT_EQ(first->graphics().size(), 2u);
}

TEST_F(ScriptBridgeTest, AReadOnlyDocumentRefusesChanges) {
    portfolio->setReadOnly(true);
    EXPECT_EQ(failure("a.text = 'no'"), "6|The document is read-only.");
    EXPECT_EQ(failure("c.makeShape({})"), "6|The document is read-only.");
    // Refusing makeShape has to come before anything is added, so the canvas still has just a and
    // b.
    EXPECT_EQ(first->graphics().size(), 2u);
}

TEST_F(ScriptBridgeTest, TheCanvasTakesItsLayoutSettings) {
    run("c.automaticLayout = true");
    EXPECT_EQ(first->layoutInfo().autoLayout(), LayoutInfo::AutoLayoutOn);
    undoAll();
    EXPECT_EQ(first->layoutInfo().autoLayout(), LayoutInfo::AutoLayoutOff);
    // The graphic far belongs to the second canvas, and layout raises an error for it where
    // connect would skip it.
    EXPECT_EQ(failure("c.layout([far])"), "3|Only graphics of the canvas can be laid out.");
}

}  // namespace

namespace {

TEST_F(ScriptBridgeTest, ShapeParametersMakeTheShapeOfTheirKind) {
    // Writing a parameter first turns the rectangle into the shape that has it; parameters not
    // written take defaults, here 5 points for a star and 0 to 270 degrees for a wedge. Angles are
    // brought into one turn, so -90 becomes 270 and -30 becomes 330. Sizes out of range are
    // clamped: an arrow width of -2 reads 0 and a shaft height of 4 reads 1.
    const struct {
        const char* write;
        const char* read;
        const char* expected;
    } cases[] = {
        {"a.starPoints = 7", "[a.shapeName, a.starPoints]", "AdjustableStar,7"},
        {"a.innerRadius = 0.3", "[a.shapeName, a.innerRadius, a.starPoints]", "AdjustableStar,0.3,5"},
        {"a.startAngle = -90", "[a.shapeName, a.startAngle, a.endAngle]", "AdjustableWedge,270,270"},
        {"a.endAngle = -30", "[a.shapeName, a.startAngle, a.endAngle]", "AdjustableWedge,0,330"},
        {"a.arrowWidth = -2", "[a.shapeName, a.arrowWidth]", "AdjustableArrow,0"},
        {"a.shaftHeight = 4", "[a.shapeName, a.shaftHeight]", "AdjustableArrow,1"},
    };
    for (const auto& c : cases) {
        run(std::string(c.write));
        EXPECT_EQ(run(std::string(c.read) + ".join()"), JSValue(c.expected)) << c.write;
        // Changing the kind of shape must not move or resize the graphic.
        EXPECT_EQ(a->geometricBounds(), draw::Rect(10, 20, 100, 50)) << c.write;
        // Goes back to the rectangle, so that the next row again starts from a shape without these
        // parameters.
        undoAll();
        EXPECT_EQ(run("a.shapeName"), JSValue("Rectangle")) << c.write;
    }
    // Other shapes answer 0 and no points.
    EXPECT_EQ(run("[a.starPoints, a.startAngle, a.arrowWidth, a.bezierPoints].join()"), JSValue("0,0,0,"));
}

TEST_F(ScriptBridgeTest, BezierPointListsComeInTriples) {
    // The counts cover both halves of the rule. 0 and 3 are multiples of three but fall short of
    // six points, while 5 and 7 do not divide into triples.
    for (int n : {0, 3, 5, 7}) {
        std::string list = "[";
        // Builds points such as [0, 5], [10, 5], [20, 5], with a comma before each one but the
        // first.
        for (int i = 0; i < n; ++i) list += std::string(i ? "," : "") + "[" + std::to_string(i * 10) + ", 5]";
        list += "]";
        EXPECT_EQ(failure("a.bezierPoints = " + list),
                  "-10024|Points must be in multiples of three (end point plus two bezier control points), and there "
                  "must be at least 6 points.")
            << n;
        // The list is refused before the shape changes, so no half-made Bezier is left.
        EXPECT_EQ(run("a.shapeName"), JSValue("Rectangle")) << n;
    }
    // Six points are the smallest list accepted, two groups of three.
    run("a.bezierPoints = [[0, 0], [30, 0], [60, 0], [90, 0], [90, 60], [0, 60]]");
    EXPECT_EQ(run("a.shapeName"), JSValue("Bezier"));
    EXPECT_EQ(run("a.bezierPoints.length"), JSValue(6));
    // Index 3 is the first point of the second triple; it comes back with the coordinates that
    // were written.
    EXPECT_EQ(run("a.bezierPoints[3].join()"), JSValue("90,0"));
    undoAll();
    EXPECT_EQ(run("a.shapeName"), JSValue("Rectangle"));
}

}  // namespace

namespace {

// Gives the assemble tests a row of six shapes on the first canvas, in the script variable six,
// with an empty undo history.
class AssembleTest : public ScriptBridgeTest {
protected:
    void SetUp() override {
        ScriptBridgeTest::SetUp();
        // The shapes start at x = 0, 50, 100 and so on up to 250, each 40 wide, so they lie side
        // by side with gaps of 10.
        run("var six = []; for (var i = 0; i < 6; i++) six.push(c.makeShape({origin: [i * 50, 300], size: [40, 20]}));");
        settle();
        // Without this, undoAll() in the tests would also take back the six shapes themselves.
        // settle() comes first so that the step which made them is cleared too.
        um.removeAllActions();
    }
};

TEST_F(AssembleTest, TableShapesMustMatchTheGraphics) {
    // The list gives rows, then columns. If columns are left out they follow from the count: [2]
    // with six graphics makes 2 rows of 3. [4] does not divide six evenly, so both numbers are
    // asked for, and [7] is more than there are graphics. The mismatch message puts columns first,
    // so [2, 4] is reported as "4 by 2".
    const struct {
        const char* shape;
        const char* outcome;
    } cases[] = {
        {"[2]", "Table 2 3"},
        {"[3, 2]", "Table 3 2"},
        {"[4]", "6|Must fully specify table shape"},
        {"[2, 4]", "6|Table shape (4 by 2) must match the number of graphics (6)"},
        {"[7]", "6|Table shape exceeds number of graphics"},
        {"[0, 6]", "6|Table shape argument must be a list of positive numbers"},
        {"[1, 2, 3]", "6|Table shape argument must be a list of 1 or 2 numbers {rows, columns}"},
        {"true", "6|Must fully specify table shape"},
    };
    for (const auto& c : cases) {
        const std::size_t before = first->graphics().size();
        std::string f = failure(std::string("var t = c.assemble(six, {tableShape: ") + c.shape + "})");
        // Folds success and failure into one string for the table. When failure() answers "no
        // error" the script has already run, so t holds the new table and its rows and columns can
        // be read.
        std::string outcome = f == "no error" ? run("[t.className == 'TableGroup' ? 'Table' : t.className, t.rows, t.columns].join(' ')").toString() : f;
        EXPECT_EQ(outcome, c.outcome) << c.shape;
        if (f == "no error") {
            // Six graphics of the canvas become one table, so the count drops by 5.
            EXPECT_EQ(first->graphics().size(), before - 5) << c.shape;
            undoAll();
        }
        // Holds for both kinds of row: a table has been undone by now, and a refused shape must
        // not have changed the canvas at all.
        EXPECT_EQ(first->graphics().size(), before) << c.shape;
    }
}

TEST_F(AssembleTest, GroupsAndSubgraphs) {
    // A single graphic is handed back as it is, without a group around it.
    EXPECT_EQ(run("c.assemble([six[0]]) === six[0]"), JSValue(true));
    EXPECT_EQ(run("var g = c.assemble([six[0], six[1]]); [g.className, g.graphics.length].join()"), JSValue("Group,2"));
    undoAll();
    EXPECT_EQ(run("c.assemble([six[2], six[3]], {subgraph: true}).className"), JSValue("Subgraph"));
    // The graphic far is a real one, but on another canvas, and gets the same error as something
    // that is no graphic. Items are counted from 1 in the message.
    EXPECT_EQ(failure("c.assemble([six[4], far])"), "-10001|Item 2 is not a graphic");
    // The graphics come as a list, of graphics only, even when there is one.
    EXPECT_EQ(failure("c.assemble([six[4], 3])"), "-10001|Item 2 is not a graphic");
    EXPECT_EQ(failure("c.assemble([six[4], six[5], c])"), "-10001|Item 3 is not a graphic");
    EXPECT_EQ(failure("c.assemble(six[4])"), "-10001|Direct parameter must be a list");
    EXPECT_EQ(failure("c.layout(six[4])"), "-10001|Direct parameter must be a list");
}

}  // namespace

namespace {

TEST_F(ScriptBridgeTest, RankGroupsLayersAndReplace) {
    // Rank groups: a number, the maximum (-1) or minimum (-2), or none.
    const struct {
        const char* value;
        const char* read;
    } ranks[] = {{"5", "5"}, {"-1", "-1"}, {"-2", "-2"}, {"-3", "null"}, {"null", "null"}, {"-7", "null"}};
    for (const auto& r : ranks) {
        run(std::string("a.rankGroup = ") + r.value);
        // String() lets a number and null be compared in the same way; the ranks below -2 in the
        // table all read back as null.
        EXPECT_EQ(run("String(a.rankGroup)"), JSValue(r.read)) << r.value;
    }
    run("a.rankGroup = 5");
    undoAll();
    // The undo goes back past the 5 and all the writes of the loop, to a graphic without a rank.
    EXPECT_EQ(run("a.rankGroup"), JSValue::null());

    // Layers: a layer of the same canvas moves the graphic; another canvas's is ignored.
    first->addLayerAtCombinedIndex(1, nullptr);
    EXPECT_EQ(run("c.layers.length"), JSValue(2));
    run("a.layer = c.layers[1]");
    EXPECT_EQ(a->layer(), first->layers()[1].get());
    // Assigning the other canvas's layer raises no error, so the check that follows is what shows
    // that a has not moved.
    run("a.layer = document.canvases[1].layers[0]");
    EXPECT_EQ(a->layer(), first->layers()[1].get());
    run("c.layers[1].name = 'Top'; c.layers[1].locked = true");
    EXPECT_EQ(first->layers()[1]->name(), "Top");
    EXPECT_TRUE(first->layers()[1]->isLocked());
    EXPECT_EQ(run("c.layers[1].graphics[0] === a"), JSValue(true));

    // Replace changes each occurrence, undoably.
    a->setTextContents("one two one", nullptr);
    // The result is the number of replacements, 2 here since "one" occurs twice; text that is not
    // found gives 0 and no error.
    EXPECT_EQ(run("a.replace('one', '1')"), JSValue(2));
    EXPECT_EQ(a->textArea()->string(), "1 two 1");
    EXPECT_EQ(run("a.replace('three', '3')"), JSValue(0));
    // The starting text was set directly on the graphic and not by a script, so undoing stops at
    // "one two one" and does not empty it.
    undoAll();
    EXPECT_EQ(a->textArea()->string(), "one two one");
}

}  // namespace

#include "kit/Workspace.h"

namespace {

TEST_F(ScriptBridgeTest, OpenLocationTakesOnlyAddresses) {
    std::vector<std::string> opened;
    // Notes the addresses handed to the workspace, so the test can tell which strings got through.
    kit::testing::setWorkspaceRecorder([&](const std::string& op, const std::vector<std::string>& args) {
        if (op == "openURL" && !args.empty()) opened.push_back(args[0]);
    });
    run("app.openLocation('https://example.com/a?b=1')");
    // Each string fails in its own way: no scheme at all, nothing to parse, nothing before the
    // colon, a scheme that begins with a digit, and a scheme with nothing after it.
    for (const char* bad : {"not a url", "", "://x", "1http://x", "mailto:"})
        EXPECT_EQ(failure(std::string("app.openLocation('") + bad + "')"),
                  std::string("6|Cannot build a URL from the string \"") + bad + "\"")
            << bad;
    // The recorder refers to the local vector opened, so it must be removed before the test
    // returns.
    kit::testing::setWorkspaceRecorder(nullptr);
    // One entry in the list also shows that none of the bad strings reached the workspace.
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/a?b=1"});
}

}  // namespace

namespace {

TEST_F(ScriptBridgeTest, CanvasesOfOtherDocumentsAreCopiedOwnOnesMoved) {
    // The titles make the order of the canvases visible to the script, so a move can be told from
    // a copy.
    first->setSheetTitle("First", nullptr);
    second->setSheetTitle("Second", nullptr);
    // An own canvas moves.
    run("document.insertCanvas(document.canvases[1], 0)");
    EXPECT_EQ(run("document.canvases.map(function (c) { return c.name; }).join()"), JSValue("Second,First"));
    // Another document's is copied; that document keeps it.
    auto other = std::make_shared<ZDPortfolio>();
    auto theirs = other->addModelWithUndoManager(nullptr);
    theirs->setSheetTitle("Theirs", nullptr);
    theirs->addGraphic(ShapedGraphic::graphicWithShapeName("Circle", {0, 0, 30, 30}), nullptr);
    // Scripts reach the other open documents through app.documents.
    ZDScriptBridge::setDocumentsProvider([&] { return std::vector<std::shared_ptr<ZDPortfolio>>{portfolio, other}; });
    run("var copy = document.insertCanvas(app.documents[1].canvases[0])");
    // The provider refers to the local variable other, so it cannot stay registered after the
    // test. The canvas that was copied is already part of this document and does not need it.
    ZDScriptBridge::setDocumentsProvider(nullptr);
    ASSERT_EQ(portfolio->models().size(), 3u);
    EXPECT_EQ(run("[copy.name, copy.graphics.length, copy.document === document].join()"), JSValue("Theirs,1,true"));
    EXPECT_EQ(other->models().size(), 1u);
    EXPECT_EQ(other->models()[0], theirs);
    EXPECT_EQ(theirs->graphics().size(), 1u);
    undoAll();
    // Both the move and the copy are undone here, which leaves the two canvases of the fixture.
    EXPECT_EQ(portfolio->models().size(), 2u);
    EXPECT_EQ(failure("document.insertCanvas(document.canvases[0], 9)"), "3|The index must be from 0 to 2.");
    // The last canvas cannot be deleted; others can, undoably.
    run("document.canvases[1].delete()");
    EXPECT_EQ(portfolio->models().size(), 1u);
    EXPECT_EQ(failure("document.canvases[0].delete()"), "-10024|A document keeps at least one canvas.");
    undoAll();
    EXPECT_EQ(portfolio->models().size(), 2u);
}

}  // namespace

namespace {

TEST_F(ScriptBridgeTest, LineEndsChooseTheirMagnets) {
    // A single target gives the line itself, while a list of targets gives a list of lines.
    run("var l = a.connect(b)");
    // Closes the step that made the line, so that the one undo further down takes back the two
    // magnets and leaves the line in place.
    settle();
    EXPECT_EQ(run("[l.headMagnet, l.tailMagnet].join()"), JSValue("0,0"));
    run("l.headMagnet = 2; l.tailMagnet = 1");
    // Choosing a magnet changes where a line attaches, not what it joins, so both ends must still
    // have their graphics.
    EXPECT_EQ(run("[l.headMagnet, l.tailMagnet, l.destination === b, l.source === a].join()"), JSValue("2,1,true,true"));
    settle();
    um.undo();
    EXPECT_EQ(run("[l.headMagnet, l.tailMagnet].join()"), JSValue("0,0"));
    // A free end has no magnet to choose.
    run("l.destination = null; l.headMagnet = 3");
    // The head is the destination's end. With no destination, writing 3 raises no error but the
    // magnet stays at 0.
    EXPECT_EQ(run("l.headMagnet"), JSValue(0));
}

}  // namespace

#include "DravelShapes/ZDExportSettings.h"

namespace {

TEST_F(ScriptBridgeTest, ExportSettingsAreNewDefaultsOnEveryReadAndTakeTheirProperties) {
    run("var s = document.exportSettings; s.area = 'entire document'; s.scale = 2; s.origin = [5, 6]; s.size = [70, 80]");
    EXPECT_EQ(run("[s.area, s.scale, s.origin, s.size].join(' ')"), JSValue("entire document 2 5,6 70,80"));
    // The area can also be written as a code, and it reads back as the word.
    EXPECT_EQ(run("s.area = 'ZDe0'; s.area"), JSValue("selection"));
    // The same bad value gives error 3 here and error 6 in the properties record of the export
    // command.
    EXPECT_EQ(failure("s.scale = 0"), "3|The export settings cannot take that scale.");
    // Just the error number is checked, so the wording of the message is free to change.
    EXPECT_EQ(failure("s.area = 'everywhere'").substr(0, 2), "6|");
    // Another read is a new object with the defaults; the document's own settings never change.
    const ZDExportSettings defaults;
    EXPECT_EQ(run("var t = document.exportSettings; t !== s && t.scale === 1 && t.area === document.exportSettings.area"),
              JSValue(true));
    EXPECT_EQ(run("t.origin.join() + ' ' + s.origin.join()"), JSValue("0,0 5,6"));
    ASSERT_NE(portfolio->exportSettings(), nullptr);
    EXPECT_EQ(portfolio->exportSettings()->exportAreaType(), defaults.exportAreaType());
    EXPECT_EQ(portfolio->exportSettings()->exportRegion(), defaults.exportRegion());
    EXPECT_EQ(portfolio->exportSettings()->exportSizePairs(), defaults.exportSizePairs());
    // Nothing to undo: the document did not change.
    settle();
    // Four properties of s were written above, but s belongs to the script alone, so no undo step
    // may appear.
    EXPECT_FALSE(um.canUndo());
    // The object lives as long as the script holds it.
    EXPECT_EQ(run("s.scale"), JSValue(2));
}

}  // namespace

namespace {

TEST_F(ScriptBridgeTest, ReplaceReachesEveryCanvasAndSharedCanvas) {
    a->setTextContents("draft plan", nullptr);
    far->setTextContents("draft", nullptr);
    auto master = portfolio->addMasterModelWithUndoManager(nullptr);
    auto shared = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    shared->setTextContents("a draft", nullptr);
    // No canvas is told to show this shared canvas; belonging to the document is enough for
    // replace to reach it.
    master->addGraphic(shared, nullptr);
    // The count is the sum over the document: one "draft" each in a, in far and in the shared
    // canvas's shape.
    EXPECT_EQ(run("document.replace('draft', 'final')"), JSValue(3));
    EXPECT_EQ(a->textArea()->string(), "final plan");
    EXPECT_EQ(far->textArea()->string(), "final");
    EXPECT_EQ(shared->textArea()->string(), "a final");
    undoAll();
    EXPECT_EQ(shared->textArea()->string(), "a draft");
    EXPECT_EQ(a->textArea()->string(), "draft plan");
}

}  // namespace
