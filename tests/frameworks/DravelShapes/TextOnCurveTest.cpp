/*
 * Checks text that runs along a shape's outline: where it sits by default, how a dragged location
 * snaps to the outline, and how moves, rotation, undo and saving treat it. The tests share one
 * rectangle from textOnCurveShape, and the saving test sends it through XML with roundTrip. The
 * place is an optional position on the shape; while it is unset, the location falls back to the
 * middle of the top edge. Locations are read in the shape's unrotated coordinates, so a rotated
 * shape's transform must be applied before they are compared with canvas points.
 */
#include "ModelTestSupport.h"

#include "DravelShapes/PropertyListContext.h"
#include "DravelShapes/StyleElements.h"
#include "foundation/PropertyList.h"

namespace {

// A 100 x 60 rectangle at (10, 20) whose text runs along its outline.
std::shared_ptr<ShapedGraphic> textOnCurveShape() {
    // The edges lie at x = 10 and 110 and at y = 20 and 80; the expected points in the tests
    // follow from these.
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 20, 100, 60});
    g->setTextContents("Along", nullptr);
    g->setTextFlow(TextPositionStyle::FlowOnCurve, nullptr);
    return g;
}

// Goes through XML text and back, so values must survive formatting and parsing too. The checks
// are EXPECT because ASSERT macros return without a value and do not compile in a function that
// returns one.
std::shared_ptr<Graphic> roundTrip(const Graphic& g) {
    PropertyListExportContext out;
    auto xml = fnd::writeXMLPropertyList(g.propertyListRepresentation(&out));
    EXPECT_TRUE(xml.ok());
    auto parsed = fnd::readPropertyList(*xml);
    EXPECT_TRUE(parsed.ok());
    PropertyListImportContext in;
    return Graphic::graphicWithPropertyListRepresentation(*parsed, &in, true);
}

}  // namespace

TEST(TextOnCurve, WithoutAPlaceTheTextSitsAtTheTopMiddle) {
    auto g = textOnCurveShape();
    EXPECT_FALSE(g->textOnCurvePosition());
    const draw::Point l = g->textOnCurveLocation();
    // The top edge runs from x = 10 to 110, so its middle is 10 + 100 / 2 = 60, at y = 20.
    EXPECT_NEAR(l.x, 60, 1e-6);
    EXPECT_NEAR(l.y, 20, 1e-6);
    EXPECT_TRUE(g->isTextOnCurveHitAtPoint({60, 21}));
    EXPECT_FALSE(g->isTextOnCurveHitAtPoint({60, 79}));  // the bottom edge, far from the text
    EXPECT_FALSE(g->isTextOnCurveHitAtPoint({60, 50}));  // the middle of the box
}

TEST(TextOnCurve, ALocationPutsTheTextAtTheNearestOutlinePoint) {
    auto g = textOnCurveShape();
    // A point right of the right edge lands on that edge.
    const draw::Point snapped = g->constrainedLocationForPossibleTextOnCurveLocation({140, 50});
    EXPECT_NEAR(snapped.x, 110, 1e-6);
    EXPECT_NEAR(snapped.y, 50, 1e-6);
    g->setTextOnCurveLocation(snapped, nullptr);
    ASSERT_TRUE(g->textOnCurvePosition());
    const draw::Point l = g->textOnCurveLocation();
    EXPECT_NEAR(l.x, 110, 1e-6);
    EXPECT_NEAR(l.y, 50, 1e-6);
    // The text is hit where it now is and no longer at the top.
    EXPECT_EQ(g->textAreaAtPoint({109, 50}), g->textArea());
    // One pixel inside the top edge was a hit while the text sat there by default.
    EXPECT_EQ(g->textAreaAtPoint({60, 21}), nullptr);
}

TEST(TextOnCurve, TheLocationFollowsMovesAndRotation) {
    auto g = textOnCurveShape();
    g->setTextOnCurveLocation({110, 50}, nullptr);
    // The stored place is relative to the shape, so the move carries it along: (110, 50) becomes
    // (115, 57).
    g->moveBy(5, 7, nullptr);
    EXPECT_NEAR(g->textOnCurveLocation().x, 115, 1e-6);
    EXPECT_NEAR(g->textOnCurveLocation().y, 57, 1e-6);
    // Turned by 90 degrees the right edge lies at the bottom; the canvas point
    // snaps onto the turned outline and the hit test follows the turn.
    g->setRotation(90, nullptr);
    const draw::Point onOutline = g->transform().transformPoint(g->textOnCurveLocation());
    EXPECT_TRUE(g->isTextOnCurveHitAtPoint(onOutline));
    // The edge now runs horizontally, so the 3 sideways is kept and the 30 below the outline is
    // dropped. The result is in canvas coordinates, unlike textOnCurveLocation.
    const draw::Point c = g->constrainedLocationForPossibleTextOnCurveLocation({onOutline.x + 3, onOutline.y + 30});
    EXPECT_NEAR(c.x, onOutline.x + 3, 1e-6);
    EXPECT_NEAR(c.y, onOutline.y, 1e-6);
}

TEST_F(UndoFixture, TextOnCurveLocationIsUndoable) {
    auto g = textOnCurveShape();
    um.beginUndoGrouping();
    g->setTextOnCurveLocation({10, 50}, &um);
    um.endUndoGrouping();
    ASSERT_TRUE(g->textOnCurvePosition());
    um.undo();
    // Undo must bring back the unset state, not a stored position that happens to equal the
    // default place.
    EXPECT_FALSE(g->textOnCurvePosition());
    um.redo();
    ASSERT_TRUE(g->textOnCurvePosition());
    EXPECT_NEAR(g->textOnCurveLocation().x, 10, 1e-6);
}

TEST(TextOnCurve, ThePlaceIsSavedAndReadBack) {
    auto g = textOnCurveShape();
    g->setTextOnCurveLocation({110, 50}, nullptr);
    auto read = std::dynamic_pointer_cast<ShapedGraphic>(roundTrip(*g));
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->textOnCurvePosition());
    EXPECT_NEAR(*read->textOnCurvePosition(), *g->textOnCurvePosition(), 1e-12);
    EXPECT_NEAR(read->textOnCurveLocation().x, 110, 1e-6);
}

TEST(TextOnCurve, OlderAndBrokenFilesCentreAtTheTop) {
    auto g = textOnCurveShape();
    PropertyListExportContext out;
    fnd::Value plist = g->propertyListRepresentation(&out);
    EXPECT_FALSE(plist.contains("TextOnCurvePosition"));  // nothing written when never placed
    // A string, a number above 1 and a negative number are each read as no place at all, not
    // clamped to the nearest end, and the graphic itself must still load.
    for (const fnd::Value& bad : {fnd::Value("top"), fnd::Value(1.5), fnd::Value(-0.1)}) {
        fnd::Value v = plist;
        v.set("TextOnCurvePosition", bad);
        PropertyListImportContext in;
        auto read = std::dynamic_pointer_cast<SolidGraphic>(Graphic::graphicWithPropertyListRepresentation(v, &in, true));
        ASSERT_TRUE(read);
        EXPECT_FALSE(read->textOnCurvePosition()) << bad.debugDescription();
    }
}
