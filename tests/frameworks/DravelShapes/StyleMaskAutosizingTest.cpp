// Similarity by style kinds (a mask without the shape kind matches shapes of
// other outlines) and a solid graphic's autosizing: kept, stored, undone,
// and read back from files with a bad value or none.

#include <gtest/gtest.h>

#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "draw/Color.h"
#include "foundation/UndoManager.h"

namespace {

// A new graphic comes from each call, so a test can change one without touching another. The
// outline is picked by name and the fill by colour; the frame is the same for all, so position and
// size cannot explain a difference the tests find.
std::shared_ptr<ShapedGraphic> shape(const char* name, draw::Color fill) {
    auto g = std::dynamic_pointer_cast<ShapedGraphic>(ShapedGraphic::graphicWithShapeName(name, {0, 0, 40, 30}));
    g->setFillStyle(FillStyleElement::fillWithColor(fill), nullptr);
    return g;
}

TEST(StyleMask, WithoutTheShapeKindOnlyTheOutlineIsLeftUncompared) {
    // 0xFFFFDF is the low 24 bits with 0x20 cleared, and that cleared bit is what the test treats
    // as the shape kind.
    const long all = Graphic::SimilarAllStyles, noShape = 0xFFFFDF;
    auto redBox = shape("Rectangle", draw::Color::redColor());
    struct Case {
        const char* name;
        std::shared_ptr<ShapedGraphic> other;
        bool similarAll, similarNoShape;
    };
    // Only the second row expects different answers from the two masks. The rows with another fill
    // show that leaving out the outline does not loosen the comparison of the remaining styles.
    const Case cases[] = {
        {"same outline, same style", shape("Rectangle", draw::Color::redColor()), true, true},
        {"other outline, same style", shape("Circle", draw::Color::redColor()), false, true},
        {"same outline, other fill", shape("Rectangle", draw::Color::blueColor()), false, false},
        {"other outline, other fill", shape("Circle", draw::Color::blueColor()), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(redBox->isSimilarToGraphic(*c.other, true, all), c.similarAll) << c.name;
        EXPECT_EQ(redBox->isSimilarToGraphic(*c.other, true, noShape), c.similarNoShape) << c.name;
        // The two-argument form compares every kind.
        EXPECT_EQ(redBox->isSimilarToGraphic(*c.other, true), c.similarAll) << c.name;
    }
    // Groups pass the mask to their members.
    auto a = Group::groupWithGraphics({shape("Rectangle", draw::Color::redColor())});
    // One member on each side differs in outline alone, so the group's answer can only follow the
    // mask if the members are compared with it.
    auto b = Group::groupWithGraphics({shape("Circle", draw::Color::redColor())});
    EXPECT_FALSE(a->isSimilarToGraphic(*b, true, all));
    EXPECT_TRUE(a->isSimilarToGraphic(*b, true, noShape));
    // A shape and a line stay apart whatever the mask.
    auto line = LineGraphic::lineWithPoints({{0, 0}, {10, 0}});
    EXPECT_FALSE(redBox->isSimilarToGraphic(*line, true, noShape));
}

// Each kind of the mask compares only its own aspect: two shapes that differ
// in one aspect are told apart by a mask holding that kind, and by no other.
TEST(StyleMask, EachKindComparesOnlyItsOwnAspect) {
    using Change = void (*)(ShapedGraphic&);
    struct Case {
        const char* name;
        Change change;
        long kind;
    };
    // Every change has to give the second shape a value it did not have before, or the later
    // checks for a difference would fail. The shadow is therefore toggled from its present state
    // instead of being set to a fixed one.
    const Case cases[] = {
        {"fill", [](ShapedGraphic& g) { g.setFillStyle(FillStyleElement::fillWithColor(draw::Color::blueColor()), nullptr); },
         ZDStyleKind::Fill},
        {"stroke", [](ShapedGraphic& g) { g.setStrokeStyle(g.strokeStyle()->styleWithLineWidth(5), nullptr); },
         ZDStyleKind::Stroke},
        {"shadow", [](ShapedGraphic& g) { g.setShadowStyleDraws(!(g.shadowStyle() && g.shadowStyle()->draws()), nullptr); },
         ZDStyleKind::Shadow},
        {"font",
         [](ShapedGraphic& g) { g.setFontStyle(g.fontStyle()->styleWithFont(g.fontStyle()->font().withSize(31)), nullptr); },
         ZDStyleKind::Font},
        {"text placement",
         [](ShapedGraphic& g) {
             // Picks a placement other than the current one: top becomes bottom, and anything else
             // becomes top.
             const int p = g.textPositionStyle()->textPlacement() == TextPositionStyle::PlacementTop
                               ? TextPositionStyle::PlacementBottom
                               : TextPositionStyle::PlacementTop;
             g.setTextPositionStyle(g.textPositionStyle()->styleWithTextPlacement(p), nullptr);
         },
         ZDStyleKind::TextPlacement},
    };
    const long fontAndPlacement = ZDStyleKind::Font | ZDStyleKind::TextPlacement;
    for (const Case& c : cases) {
        auto a = shape("Rectangle", draw::Color::redColor());
        auto b = shape("Rectangle", draw::Color::redColor());
        // The change functions call through these style pointers, so a missing one must end the
        // test here, before a null pointer is used.
        ASSERT_TRUE(a->fontStyle() && a->textPositionStyle() && a->strokeStyle()) << c.name;
        // The pair must start out alike; otherwise a difference found after the change would prove
        // nothing about the change.
        ASSERT_TRUE(a->isSimilarToGraphic(*b, true, Graphic::SimilarAllStyles)) << c.name;
        c.change(*b);
        EXPECT_FALSE(a->isSimilarToGraphic(*b, true, Graphic::SimilarAllStyles)) << c.name;
        EXPECT_FALSE(a->isSimilarToGraphic(*b, true, c.kind)) << c.name;
        // The stroke also carries the line type and the arrowheads.
        const long others = c.kind == ZDStyleKind::Stroke ? ZDStyleKind::Stroke | ZDStyleKind::LineType | ZDStyleKind::Arrows
                                                          : c.kind;
        // Clearing the changed kind's bits from the full mask must make the pair alike again,
        // which shows that no other kind noticed the change.
        EXPECT_TRUE(a->isSimilarToGraphic(*b, true, Graphic::SimilarAllStyles & ~others)) << c.name;
        // A combined mask sees a change when either of its kinds covers it: the font and text
        // placement rows expect false, and fill, stroke and shadow expect true.
        EXPECT_EQ(a->isSimilarToGraphic(*b, true, fontAndPlacement), !(c.kind & fontAndPlacement)) << c.name;
    }
}

TEST(Autosizing, IsStoredUndoneAndReadBackFromOldOrBadFiles) {
    auto g = shape("Rectangle", draw::Color::redColor());
    EXPECT_EQ(g->autosizing(), 0);
    EXPECT_FALSE(g->propertyListRepresentation(nullptr).contains("Autosizing"));  // files stay as they were
    fnd::UndoManager undo;
    g->setAutosizing(1, &undo);
    EXPECT_EQ(g->autosizing(), 1);
    undo.undo();
    EXPECT_EQ(g->autosizing(), 0);
    // The accepted values are 0, 1 and 2. Anything below or above leaves the autosizing at 0.
    for (int refused : {-1, 3, 99}) {
        g->setAutosizing(refused, nullptr);
        EXPECT_EQ(g->autosizing(), 0) << refused;
    }
    // A value other than the default 0 is needed here, because 0 is not written and the lists
    // built from this one start with the key present.
    g->setAutosizing(2, nullptr);
    fnd::Value plist = g->propertyListRepresentation(nullptr);
    EXPECT_EQ(plist["Autosizing"].integerValue(), 2);
    EXPECT_EQ(std::dynamic_pointer_cast<SolidGraphic>(g->copy())->autosizing(), 2);
    struct Stored {
        fnd::Value value;
        int read;
    };
    // Only 1 is a usable stored value. 7 is out of range, the string is no number, and the null
    // entry stands for a list without the key; all three must read as 0 and still produce a
    // graphic.
    const Stored stored[] = {{fnd::Value(1LL), 1}, {fnd::Value(7LL), 0}, {fnd::Value("two"), 0}, {fnd::Value(), 0}};
    for (const Stored& s : stored) {
        fnd::Value entry = plist;
        // Null in the table means that the key is absent, so it is removed here and not stored as
        // a null value.
        if (s.value.isNull()) entry.remove("Autosizing");
        else entry.set("Autosizing", s.value);
        auto read = std::dynamic_pointer_cast<SolidGraphic>(Graphic::graphicWithPropertyListRepresentation(entry, nullptr, false));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->autosizing(), s.read);
    }
}

}  // namespace
