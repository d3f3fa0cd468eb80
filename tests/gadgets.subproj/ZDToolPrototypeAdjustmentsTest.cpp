// What the pen and text tools put into their prototypes: the pen's stored and
// taken styles get the default curve and no text, and its styles are matched
// without their outlines; the text tool's prototypes size by their text and
// use the default text scale and offset, an inspector's edit of either put
// back before the list is stored.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "gadgets.subproj/ZDFavoriteStyles.h"
#include "gadgets.subproj/ZDGraphicTools.h"
#include "gadgets.subproj/ZDModeController.h"
#include "gadgets.subproj/ZDPenShape.h"
#include "gadgets.subproj/ZDPenTool.h"

namespace fs = std::filesystem;

namespace {

// Replaces the rectangle's outline with one built from the points and gives each curve the same
// frame, so two results with equal fill and text differ in their outline alone. The style matching
// tests depend on that.
std::shared_ptr<ShapedGraphic> curve(const ZDSubpathPoints& points, draw::Color fill, const char* text) {
    auto g = std::dynamic_pointer_cast<ShapedGraphic>(ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10}));
    draw::Rect bounds;
    // The call also reports the points' own bounds, which go unused: the frame on the next line is
    // fixed whatever the points span.
    auto shape = penshape::bezierShapeWithScaledPoints(points, &bounds);
    g->setShape(shape, {50, 60, 120, 90}, nullptr);
    g->setFillStyle(FillStyleElement::fillWithColor(fill), nullptr);
    g->setTextContents(text, nullptr);
    return g;
}

// Three points for each corner: the corner twice, then the next corner. The first triple is (0,0),
// (0,0), (10,0), and the last ends back at (0,0).
const ZDSubpathPoints kTriangle = {{0, 0}, {0, 0}, {10, 0}, {10, 0}, {10, 0}, {5, 8}, {5, 8}, {5, 8}, {0, 0}};

// Builds the expected curve through the same penshape call instead of listing its points, so a
// changed default needs no edit here. A graphic of another class gives false, and the bounds must
// match as well as the outline.
bool hasDefaultCurve(const Graphic& g) {
    const auto* shaped = dynamic_cast<const ShapedGraphic*>(&g);
    if (!shaped) return false;
    // The name and the one by one frame are only a starting point: setDefaultShape sets the
    // outline that is compared, and the bounds are checked against the constant, not against this
    // graphic.
    auto reference = std::dynamic_pointer_cast<ShapedGraphic>(ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 1, 1}));
    penshape::setDefaultShape(*reference);
    return shaped->shape()->isEqualToShape(*reference->shape()) && shaped->geometricBounds() == penshape::kDefaultBounds;
}

// The tools keep their prototypes in the process-wide user defaults, so the fixture clears the
// keys before and after each test and gives the favourite styles a fresh folder. Without this, one
// test's stored list would be the next one's starting state.
class ToolPrototypes : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name into this buffer, so it has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/zd-tool-prototypes-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        fnd::UserDefaults::standardUserDefaults().setString(favoritestyles::DirectoryDefaultsKey, root.string());
        clearKeys();
    }
    void TearDown() override {
        clearKeys();
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(favoritestyles::DirectoryDefaultsKey);
        // The error_code overload reports a failed removal here instead of throwing out of the
        // tear-down; the result is ignored.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // Removes keys such as "Dravel Tool Pen Prototypes" and "Dravel Tool Pen Selection". A test
    // that stores through a tool with another label has to add that label to the loop.
    static void clearKeys() {
        auto& d = fnd::UserDefaults::standardUserDefaults();
        for (const char* label : {"Pen", "Text"}) {
            d.removeObjectForKey(std::string("Dravel Tool ") + label + " Prototypes");
            d.removeObjectForKey(std::string("Dravel Tool ") + label + " Selection");
        }
    }
    fs::path root;
};

// Writes two filled, lettered triangles straight into the defaults, as if stored earlier, and lets
// a new pen read them. The outline and text must go while the fill stays.
TEST_F(ToolPrototypes, StoredPenStylesLoadWithTheDefaultCurveAndNoText) {
    auto red = curve(kTriangle, draw::Color::redColor(), "Hello");
    auto blue = curve(kTriangle, draw::Color::blueColor(), "World");
    // Used only for its key. The tool under test is made after the list is stored, so it finds the
    // list whether it loads at construction or on first use.
    ZDPenTool probe;
    fnd::UserDefaults::standardUserDefaults().setObject(
        probe.prototypesDefaultsKey(),
        fnd::Value(fnd::Array{red->propertyListRepresentation(nullptr), blue->propertyListRepresentation(nullptr)}));
    ZDPenTool pen;
    const auto list = pen.prototypes();
    // Has to be fatal: the loop indexes the two expected fills by the list's size.
    ASSERT_EQ(list.size(), 2u);
    const draw::Color fills[] = {draw::Color::redColor(), draw::Color::blueColor()};
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(hasDefaultCurve(*list[i]));
        ASSERT_NE(list[i]->textArea(), nullptr);
        EXPECT_TRUE(list[i]->textArea()->isEmpty());
        // The style itself is kept.
        EXPECT_EQ(dynamic_cast<SolidGraphic&>(*list[i]).fillStyle()->color(), fills[i]);
    }
    // A canvas curve taken as a favourite is a style in the same way.
    pen.addPrototypeFromGraphic(*curve(kTriangle, draw::Color::greenColor(), "Text"), 5);
    // One of the two stored styles already counted as a favourite and the other is the current
    // prototype, so one addition makes two. The index 5 lies past the end of the list and the
    // style is still added.
    ASSERT_EQ(pen.favorites().size(), 2u);
    EXPECT_TRUE(hasDefaultCurve(*pen.favorites().back()));
    EXPECT_TRUE(pen.favorites().back()->textArea()->isEmpty());
}

// Runs the same question through two tools: the pen must ignore the outline, the shape tool must
// not.
TEST_F(ToolPrototypes, APenStyleIsRepresentedWhateverItsCurveAShapeStyleOnlyWithItsOutline) {
    ZDPenTool pen;
    // The pen swaps in its default curve on the way in, so no match below can rest on the
    // favourite having kept the triangle.
    pen.addPrototypeFromGraphic(*curve(kTriangle, draw::Color::redColor(), ""), 1);
    ASSERT_EQ(pen.favorites().size(), 1u);
    // Four corners in the same pattern as the triangle. As curve() fixes the frame, the outline is
    // all that separates a red square from a red triangle.
    const ZDSubpathPoints square = {{0, 0}, {0, 0}, {10, 0}, {10, 0}, {10, 0}, {10, 10},
                                    {10, 10}, {10, 10}, {0, 10}, {0, 10}, {0, 10}, {0, 0}};
    struct Case {
        const char* name;
        std::shared_ptr<ShapedGraphic> graphic;
        bool represented;
    };
    // The last case differs in its fill, so a comparison that accepted everything would fail here.
    const Case cases[] = {
        {"the favourite's style on another curve", curve(square, draw::Color::redColor(), ""), true},
        {"the favourite's style on its own curve", curve(kTriangle, draw::Color::redColor(), ""), true},
        {"another fill", curve(square, draw::Color::blueColor(), ""), false},
    };
    for (const Case& c : cases) {
        // The two methods must agree. The second returns the graphics without a match, so with one
        // graphic passed in, its result is empty exactly when that graphic is represented.
        EXPECT_EQ(pen.styleOfGraphicIsRepresentedByGraphics(*c.graphic, pen.favorites()), c.represented) << c.name;
        EXPECT_EQ(pen.uniqueGraphicsUnrepresentedByFavorites({c.graphic}).empty(), c.represented) << c.name;
    }
    // Other tools compare the outline too.
    ZDShapeTool shapes;
    // Handed over directly, not added through a tool, so this graphic keeps its triangle and the
    // outline can decide the two results below.
    std::vector<std::shared_ptr<Graphic>> favourite{curve(kTriangle, draw::Color::redColor(), "")};
    EXPECT_FALSE(shapes.styleOfGraphicIsRepresentedByGraphics(*curve(square, draw::Color::redColor(), ""), favourite));
    EXPECT_TRUE(shapes.styleOfGraphicIsRepresentedByGraphics(*curve(kTriangle, draw::Color::redColor(), ""), favourite));
}

// Edits the tool's live prototype as an inspector would, and checks that each edit is announced
// once with the tool's own sizing and scale already back in place.
TEST_F(ToolPrototypes, AnEditOfTheTextPrototypesSizingOrTextScaleIsPutBackBeforeItIsStored) {
    ZDTextTool tool;
    tool.setInspectTool(true);
    // This is the tool's own object, not a copy: the edits are made on it and the restored values
    // are read from it again.
    auto current = std::dynamic_pointer_cast<SolidGraphic>(tool.inspectableGraphics().at(0));
    ASSERT_TRUE(current);
    EXPECT_EQ(current->autosizing(), 1);
    // The callback writes to this local, which is declared ahead of the observer and so outlives
    // it.
    int announced = 0;
    auto observer = fnd::NotificationCenter::defaultCenter().addObserver(
        ToolPreferencesDidChangeNotification, &tool, [&](const fnd::Notification&) { ++announced; });
    struct Edit {
        const char* name;
        std::function<void(SolidGraphic&)> apply;
    };
    const Edit edits[] = {
        {"text scale", [](SolidGraphic& g) {
             // Each styleWith call returns a style, so the changes chain and reach the graphic in
             // one set call, which makes them one edit and one announcement.
             g.setTextPositionStyle(g.textPositionStyle()->styleWithUseDefaultScale(false)->styleWithScaleFactor({0.5, 0.5}),
                                    nullptr);
         }},
        {"text offset", [](SolidGraphic& g) {
             g.setTextPositionStyle(g.textPositionStyle()->styleWithUseDefaultScale(false)->styleWithOffsetFromCenter({0.3, 0}),
                                    nullptr);
         }},
        {"autosizing", [](SolidGraphic& g) { g.setAutosizing(0, nullptr); }},
        {"autosizing by height", [](SolidGraphic& g) { g.setAutosizing(2, nullptr); }},
    };
    // The edits share one graphic, so each round starts from what the last one put back, and a
    // value left behind would show up in the next.
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        const int before = announced;
        edit.apply(*current);
        // Putting the values back must not count as a second edit, hence exactly one more than
        // before and not at least one.
        EXPECT_EQ(announced, before + 1);  // stored once
        EXPECT_EQ(current->autosizing(), 1);
        EXPECT_TRUE(current->textUseDefaultScale());
        EXPECT_EQ(current->textScaleFactor(), (draw::Size{1, 1}));
        EXPECT_EQ(current->textOffsetProportionalToGraphicCenter(), (draw::Point{0, 0}));
    }
    // Another edit is stored as made, and read back with the tool's sizing.
    current->setFillStyle(FillStyleElement::fillWithColor(draw::Color::blueColor()), nullptr);
    // A second tool, made after the edit, can only learn of the blue fill through the defaults.
    ZDTextTool next;
    auto read = std::dynamic_pointer_cast<SolidGraphic>(next.prototype());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->fillStyle()->color(), draw::Color::blueColor());
    EXPECT_EQ(read->autosizing(), 1);
    EXPECT_TRUE(read->textUseDefaultScale());
}

// Covers the two ways a style reaches the text tool, from the stored list and from a canvas
// graphic, with one graphic whose scale of 0.4 must not survive either.
TEST_F(ToolPrototypes, TextStylesStoredOrTakenWithOtherSizingGetTheTextToolsOwn) {
    auto scaled = std::dynamic_pointer_cast<SolidGraphic>(ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 80, 20}));
    scaled->setTextPositionStyle(scaled->textPositionStyle()->styleWithUseDefaultScale(false)->styleWithScaleFactor({0.4, 0.4}),
                                 nullptr);
    scaled->setTextContents("Note", nullptr);
    ZDTextTool probe;
    fnd::UserDefaults::standardUserDefaults().setObject(probe.prototypesDefaultsKey(),
                                                        fnd::Value(fnd::Array{scaled->propertyListRepresentation(nullptr)}));
    ZDTextTool tool;
    // Braced elements are evaluated left to right, so the stored prototype is fetched before the
    // second call loads another. The list holds shared pointers, which keep both alive through the
    // loop.
    for (const std::shared_ptr<Graphic>& g : {tool.prototype(), tool.loadPrototypeFromGraphic(*scaled)}) {
        auto* solid = dynamic_cast<SolidGraphic*>(g.get());
        ASSERT_NE(solid, nullptr);
        EXPECT_EQ(solid->autosizing(), 1);
        EXPECT_TRUE(solid->textUseDefaultScale());
        EXPECT_EQ(solid->textScaleFactor(), (draw::Size{1, 1}));
    }
    // The canvas graphic itself is left as it is.
    EXPECT_EQ(scaled->autosizing(), 0);
    // The tool has to adjust a copy: the source still has its own scale setting after being
    // loaded.
    EXPECT_FALSE(scaled->textUseDefaultScale());
}

}  // namespace
