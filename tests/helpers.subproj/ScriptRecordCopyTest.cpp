// Copy As AppleScript with the scripting library's record writer installed.

#include <gtest/gtest.h>

#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/Subgraph.h"
#include "helpers.subproj/GraphicViewPasteboard.h"

namespace {

// Installs a record writer for the length of a scope. The writer is shared by the whole process,
// and the one below refers to local variables, so it must be gone before they are. The destructor
// sees to that even when an ASSERT leaves the test early.
struct WriterScope {
    explicit WriterScope(std::function<std::string(const Graphic&)> w) { GraphicViewPasteboard::setScriptRecordWriter(std::move(w)); }
    ~WriterScope() { GraphicViewPasteboard::setScriptRecordWriter(nullptr); }
};

TEST(CopyAsAppleScriptRecords, GraphicsWriteTheirRecordsAndGroupsAPropertiesLineWhenTheirsIsNotEmpty) {
    auto a = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 40, 20});
    auto line = LineGraphic::lineWithPoints({{0, 0}, {10, 10}});
    auto group = Group::groupGraphics({a, line}, nullptr);
    ASSERT_NE(group, nullptr);
    // The writer holds this string by reference, so the later assignment changes the group's
    // record without installing another writer. It is declared before the scope and so outlives
    // it.
    std::string groupRecord = "{}";
    WriterScope scope([&](const Graphic& g) {
        if (&g == group.get()) return groupRecord;
        return std::string(dynamic_cast<const LineGraphic*>(&g) ? "{point list:{}}" : "{fill color:{1, 2, 3}}");
    });
    // The last argument is the depth of indentation: 1 puts one tab before the command and 0 none.
    // Each command ends in a carriage return.
    EXPECT_EQ(GraphicViewPasteboard::appleScriptMakeCommand(*a, "end of graphics", 1),
              "\tmake new shape at end of graphics with properties {fill color:{1, 2, 3}}\r");
    EXPECT_EQ(GraphicViewPasteboard::appleScriptMakeCommand(*line, "end of graphics", 0),
              "make new line at end of graphics with properties {point list:{}}\r");
    const std::string plain = GraphicViewPasteboard::appleScriptMakeCommand(*group, "end of graphics", 2);
    // The members' own commands come first, so the text is compared from the last "assemble" on.
    // The group has two members, which are then the last two graphics made: -2 through -1. An
    // empty record "{}" adds no line after it.
    EXPECT_EQ(plain.substr(plain.rfind("\t\tassemble")), "\t\tassemble graphics -2 through -1\r");
    groupRecord = "{name:\"G\"}";
    const std::string named = GraphicViewPasteboard::appleScriptMakeCommand(*group, "end of graphics", 2);
    // With a record that is not empty, a second line sets the properties of group -1, the group
    // just assembled.
    EXPECT_EQ(named.substr(named.rfind("\t\tassemble")),
              "\t\tassemble graphics -2 through -1\r\t\tset properties of group -1 to {name:\"G\"}\r");
}

}  // namespace

#include "AppleScript/ZDScriptBridge.h"
#include "DravelShapes/ZDPropertyTable.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelShapes/StyleElements.h"
#include "canvas/GraphicView.h"
#include "kit/Pasteboard.h"
#include "kit/Window.h"
#include "gadgets.subproj/ToolCanvasHost.h"

namespace {

// Runs the copy command through a real canvas view and the general pasteboard. Both the pasteboard
// and the record writer are shared by the process, so SetUp empties the one and installs the
// other, and TearDown takes the writer away again.
class CopyAsAppleScriptInAWindowTest : public canvashost::ToolCanvasHostTest {
protected:
    void SetUp() override {
        ToolCanvasHostTest::SetUp();
        GraphicViewPasteboard::registerCommands();
        view = gv;
        kit::Pasteboard::general().clearContents();
        // The writer the program's scripting services install with the
        // first window (once per process: an earlier test may have cleared it).
        GraphicViewPasteboard::setScriptRecordWriter(&ZDScriptBridge::scriptRecord);
    }
    void TearDown() override {
        GraphicViewPasteboard::setScriptRecordWriter(nullptr);
        ToolCanvasHostTest::TearDown();
    }
    GraphicView* view = nullptr;
};

TEST_F(CopyAsAppleScriptInAWindowTest, TheCopiedScriptCarriesTheFullRecord) {
    auto box = canvashost::addBox(view->graphModel(), 0, 0);
    box->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(1, 0, 0, 1)), nullptr);
    view->selection()->clearAndSelectGraphic(box);
    ASSERT_TRUE(view->tryToPerform(kit::Selector("copyAsAppleScript:"), nullptr));
    const auto text = kit::Pasteboard::general().stringForType();
    ASSERT_TRUE(text);
    // The components are written with six decimals, so the red fill (1, 0, 0) has exactly this
    // text.
    EXPECT_NE(text->find("fill color:{1.000000, 0.000000, 0.000000}"), std::string::npos) << *text;
    EXPECT_NE(text->find("shape name:"), std::string::npos) << *text;
}

}  // namespace

#include "AppleScript/ZDScriptBridge.h"
#include "AppleScript/javascript/ZDScriptingContext.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/Connection.h"
#include "AppleScript/javascript/ZDScriptingEnvironment.h"
#include "DravelShapes/LineEnd.h"
#include "DravelShapes/PatternColors.h"
#include "DravelShapes/Shape.h"
#include "inspectors.subproj/controls/ZDPatternColorPicker.h"
#include "inspectors.subproj/framework/ZDInspectorRegistry.h"

namespace {

const draw::Color red = draw::Color::calibratedRGB(1, 0, 0, 1);
const draw::Color blue = draw::Color::calibratedRGB(0, 0, 1, 1);

// Compares the components, alpha included, to within 0.001, since colours that went through a
// script's text or a pattern need not come back bit for bit.
bool near(const draw::Color& a, const draw::Color& b) {
    double r1, g1, b1, a1, r2, g2, b2, a2;
    a.getRGBA(r1, g1, b1, a1);
    b.getRGBA(r2, g2, b2, a2);
    return std::abs(r1 - r2) < 1e-3 && std::abs(g1 - g2) < 1e-3 && std::abs(b1 - b2) < 1e-3 && std::abs(a1 - a2) < 1e-3;
}

// The copy-as scripts with the program's scripting services and pattern
// palette: what they write makes the graphics again as they look.
class CopyAsScriptTest : public CopyAsAppleScriptInAWindowTest {
protected:
    void SetUp() override {
        CopyAsAppleScriptInAWindowTest::SetUp();
        ZDScriptingEnvironment::setScriptingContextCreator(&ZDScriptingContext::makeContextWithPortfolio);
        ZDInspectorRegistry::setUpWorkspaces();
        // As the window's scripting services install them (once a process).
        GraphicViewPasteboard::setScriptRecordWriter(&ZDScriptBridge::scriptRecord);
        GraphicViewPasteboard::setJavaScriptRecordWriter(&ZDScriptBridge::scriptRecordJavaScript);
        // The helpers add graphics to canvas while the copy commands read the view's model; the
        // two must be the same, or the scripts would lack the graphics.
        ASSERT_EQ(canvas, view->graphModel());
    }
    void TearDown() override {
        // These hooks are shared by the process and would reach later tests if left set. They go
        // before the base class clears its own writer and takes down the window.
        GraphicViewPasteboard::setJavaScriptRecordWriter(nullptr);
        ZDScriptingEnvironment::setScriptingContextCreator(nullptr);
        setPatternColorDescriber(nullptr);
        setPatternColorMaker(nullptr);
        CopyAsAppleScriptInAWindowTest::TearDown();
    }
    // Adds a diamond filled with the given row of the pattern palette, red on blue, to the canvas
    // that the member currently points to. The check is an EXPECT because an ASSERT cannot be used
    // in a function that returns a value; without a pattern the shape keeps its default fill.
    std::shared_ptr<ShapedGraphic> diamond(draw::Rect r, long row) {
        auto g = ShapedGraphic::graphicWithShapeName("Diamond", r);
        auto pattern = ZDPatternColorPicker::patternColorAtIndex(row, red, blue);
        EXPECT_TRUE(pattern && pattern->isPattern());
        if (pattern) g->setFillStyle(FillStyleElement::fillWithColor(*pattern), nullptr);
        canvas->addGraphic(g, nullptr);
        return g;
    }
    std::string copied(const char* action) {
        // Emptied first, so that a command that copies nothing gives an empty string and not the
        // text of an earlier copy.
        kit::Pasteboard::general().clearContents();
        EXPECT_TRUE(view->tryToPerform(kit::Selector(action), nullptr)) << action;
        return kit::Pasteboard::general().stringForType().value_or("");
    }
};

TEST_F(CopyAsScriptTest, AppleScriptWritesAPatternFillAsItsPatternAndTwoColours) {
    const struct {
        long row;  // 0: a plain red fill
        const char* fill;
    } cases[] = {{5, "fill pattern:5"}, {17, "fill pattern:17"}, {0, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        std::shared_ptr<ShapedGraphic> g;
        if (c.row) {
            g = diamond({10, 10, 80, 60}, c.row);
        } else {
            g = ShapedGraphic::graphicWithShapeName("Diamond", {10, 10, 80, 60});
            g->setFillStyle(FillStyleElement::fillWithColor(red), nullptr);
            canvas->addGraphic(g, nullptr);
        }
        // The graphics of earlier rows stay on the canvas; selecting only the new one keeps them
        // out of the script.
        view->selection()->clearAndSelectGraphic(g);
        const std::string text = copied("copyAsAppleScript:");
        // A pattern's foreground is written as the fill colour, so red is expected for the
        // patterned rows and the plain one alike. The background, blue, has a key of its own that
        // a plain fill must not write.
        EXPECT_NE(text.find("fill color:{1.000000, 0.000000, 0.000000}"), std::string::npos) << text;
        EXPECT_EQ(text.find("fill color:{0.000000, 0.000000, 0.000000}"), std::string::npos) << text;
        if (c.fill) {
            EXPECT_NE(text.find(c.fill), std::string::npos) << text;
            EXPECT_NE(text.find("pattern background color:{0.000000, 0.000000, 1.000000}"), std::string::npos) << text;
        } else {
            EXPECT_EQ(text.find("fill pattern:"), std::string::npos) << text;
            EXPECT_EQ(text.find("pattern background color:"), std::string::npos) << text;
        }
    }
}

// Copy As JavaScript, run in a document's scripting environment, makes the
// copied graphics again: shapes with their style and pattern fill, a line
// with its arrow head and its ends on the new shapes.
TEST_F(CopyAsScriptTest, JavaScriptRunInTheDocumentMakesTheGraphicsAgainWithStyleEndsAndConnections) {
    auto portfolio = std::make_shared<ZDPortfolio>();
    ZDModel* canvas = portfolio->addModelWithUndoManager(nullptr).get();
    // The local canvas hides the member of the same name. The member is pointed at the new
    // portfolio's canvas too, because diamond adds its shape there and the script runs in that
    // portfolio.
    this->canvas = canvas;
    auto environment = ZDScriptingEnvironment::environmentForPortfolio(portfolio);
    ASSERT_TRUE(environment);
    auto a = diamond({10, 10, 80, 60}, 5);
    a->setStrokeStyle(a->strokeStyle()->styleWithLineWidth(3)->styleWithColor(blue), nullptr);
    auto b = ShapedGraphic::graphicWithShapeName("Circle", {200, 150, 50, 50});
    b->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0, 1, 0, 1)), nullptr);
    canvas->addGraphic(b, nullptr);
    auto line = LineGraphic::lineWithPoints({a->center(), b->center()});
    canvas->addGraphic(line, nullptr);
    line->setTail(a.get(), nullptr);
    line->setHead(b.get(), nullptr);
    line->setHeadArrow(LineEnd::lineEndWithName("FilledArrow"), nullptr);
    // Checks that the named arrow head was found, so that a missing one is not mistaken below for
    // a loss in the script.
    ASSERT_NE(line->strokeStyle()->headArrow(), nullptr);
    // The line stands before b in the list although its head is connected to b, so this covers a
    // connection to a shape that comes later.
    const std::string script = GraphicViewPasteboard::graphicsAsJavascript({a, line, b});
    ASSERT_FALSE(script.empty());

    const std::size_t before = canvas->graphics().size();
    // The result is empty on success and otherwise holds the error, which is printed along with
    // the script.
    const auto failure = environment->runScript(script, "copied");
    ASSERT_FALSE(failure.has_value()) << failure->localizedDescription << "\n" << script;
    ASSERT_EQ(canvas->graphics().size(), before + 3) << script;
    std::shared_ptr<ShapedGraphic> a2, b2;
    std::shared_ptr<LineGraphic> line2;
    for (const auto& g : canvas->graphics()) {
        // The originals are still on the canvas, so they are passed over by identity; what remains
        // are the three new graphics, told apart by class and shape name.
        if (g == a || g == b || g == line) continue;
        if (auto l = std::dynamic_pointer_cast<LineGraphic>(g)) line2 = l;
        else if (auto s = std::dynamic_pointer_cast<ShapedGraphic>(g); s && s->shape())
            (s->shape()->shapeName() == "Diamond" ? a2 : b2) = s;
    }
    ASSERT_TRUE(a2 && b2 && line2) << script;
    EXPECT_EQ(a2->geometricBounds(), a->geometricBounds());
    EXPECT_EQ(b2->geometricBounds(), b->geometricBounds());
    // The pattern fill: the same row in the same two colours.
    const auto pattern = describePatternColor(a2->fillStyle()->color());
    ASSERT_TRUE(pattern) << script;
    EXPECT_EQ(pattern->row, 5);
    EXPECT_TRUE(near(pattern->foreground, red));
    EXPECT_TRUE(near(pattern->background, blue));
    EXPECT_DOUBLE_EQ(a2->strokeStyle()->lineWidth(), 3);
    EXPECT_TRUE(near(b2->fillStyle()->color(), b->fillStyle()->color()));
    // The line: its arrow head and its ends on the new shapes, not the old.
    ASSERT_NE(line2->strokeStyle()->headArrow(), nullptr);
    EXPECT_EQ(line2->strokeStyle()->headArrow()->lineEndName(), "FilledArrow");
    ASSERT_TRUE(line2->tail() && line2->head());
    // The new shapes lie exactly over the old ones, so position could not tell which of them an
    // end is connected to; the targets are compared by address.
    EXPECT_EQ(line2->tail()->targetGraphic(), a2.get());
    EXPECT_EQ(line2->head()->targetGraphic(), b2.get());
}

}  // namespace
