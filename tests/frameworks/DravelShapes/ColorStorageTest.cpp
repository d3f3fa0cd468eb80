// Colour storages, the style collectors with owners, and the middle fraction
// of two-colour blends: what the inspectors write survives a round trip
// through the native property lists and undoes.

#include "ModelTestSupport.h"

#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/PropertyListContext.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDColorStorage.h"
#include "foundation/UndoManager.h"

namespace {

// Export and import each use a context of their own, so the plist is the only thing that carries
// state across. The import is finished after the graphic has been built. The result may be null,
// so a caller checks it before use.
std::shared_ptr<Graphic> roundTrip(const Graphic& g) {
    PropertyListExportContext out;
    fnd::Value plist = g.propertyListRepresentation(&out);
    PropertyListImportContext in;
    auto back = Graphic::graphicWithPropertyListRepresentation(plist, &in, true);
    in.finishModelImport();
    return back;
}

// A grey is spread over the three channels: white 0.25 with alpha 0.5 becomes red, green and blue
// 0.25, and the alpha stays 0.5. Pure red given as device or as calibrated RGB ends up as the same
// storage, so storages can be compared without regard to the space the colour came from.
TEST(ColorStorageTest, AStorageHoldsItsColourInCalibratedRGB) {
    const ZDColorStorage grey(draw::Color::deviceGray(0.25, 0.5));
    EXPECT_EQ(grey.color(), draw::Color::calibratedRGB(0.25, 0.25, 0.25, 0.5));
    EXPECT_EQ(ZDColorStorage(draw::Color::calibratedRGB(1, 0, 0)), ZDColorStorage(draw::Color::deviceRGB(1, 0, 0)));
}

TEST(ColorStorageTest, FillAndStrokeSlotsRoundTripAndUndo) {
    fnd::UndoManager undo;
    // No run loop turns here, so the undo group is opened and closed by hand below. Both setters
    // fall inside it, and the single undo further down takes back the fill and the stroke
    // together.
    undo.setGroupsByEvent(false);
    auto s = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 40, 30});
    const ZDColorStorage red(draw::Color::calibratedRGB(1, 0, 0)), green(draw::Color::calibratedRGB(0, 1, 0)),
        blue(draw::Color::calibratedRGB(0, 0, 1));
    // Each styleWith call hands back a style with the change in it, so the result has to be
    // assigned again or the slot is lost. The triple blend is switched on first because the middle
    // swatch is one of the slots under test.
    auto fill = FillStyleElement::defaultFill()->styleWithFillType(FillStyleElement::LinearGradient)->styleWithTripleBlend(true);
    fill = ZDStorages::styleWithFirstSwatchColorStorage(*fill, red);
    fill = ZDStorages::styleWithMiddleSwatchColorStorage(*fill, green);
    fill = ZDStorages::styleWithLastSwatchColorStorage(*fill, blue);
    undo.beginUndoGrouping();
    s->setFillStyle(fill, &undo);
    auto stroke = StrokeStyleElement::defaultStroke()->styleWithStrokeType(StrokeStyleElement::KindDouble);
    // The inner call sets the line's own colour and the outer one adds the gap colour to that
    // result. Blue and red differ, so slots swapped on the way through the plist would fail below.
    stroke = ZDStorages::styleWithGapColorStorage(*ZDStorages::styleWithColorStorage(*stroke, blue), red);
    s->setStrokeStyle(stroke, &undo);
    undo.endUndoGrouping();

    auto back = roundTrip(*s);
    ASSERT_TRUE(back && back->fillStyle() && back->strokeStyle());
    EXPECT_EQ(ZDStorages::firstSwatchStorage(*back->fillStyle()), red);
    EXPECT_EQ(ZDStorages::middleSwatchStorage(*back->fillStyle()), green);
    EXPECT_EQ(ZDStorages::lastSwatchStorage(*back->fillStyle()), blue);
    EXPECT_EQ(ZDStorages::colorStorage(*back->strokeStyle()), blue);
    EXPECT_EQ(ZDStorages::gapColorStorage(*back->strokeStyle()), red);

    undo.undo();
    // The undo is checked by the absence of red in one fill slot and one stroke slot, which covers
    // both setters without relying on what the earlier styles held.
    EXPECT_NE(ZDStorages::firstSwatchStorage(*s->fillStyle()), red);
    EXPECT_NE(ZDStorages::gapColorStorage(*s->strokeStyle()), red);
}

TEST(ColorStorageTest, PlasticHighlightsAreTheirSlots) {
    const ZDColorStorage blue(draw::Color::calibratedRGB(0, 0, 1));
    auto fill = FillStyleElement::defaultFill()->styleWithFillType(FillStyleElement::Plastic);
    // For a fill the storage is compared with the style's own highlight colour, which shows that
    // the slot and the element's property are one value. The stroke below is read through the slot
    // and again after a plist round trip.
    EXPECT_EQ(ZDStorages::styleWithPlasticHighlightStorage(*fill, blue)->plasticHighlightColor(), blue.color());
    auto stroke = StrokeStyleElement::defaultStroke()->styleWithStrokeType(StrokeStyleElement::KindPlastic);
    auto lit = ZDStorages::styleWithPlasticHighlightStorage(*stroke, blue);
    EXPECT_EQ(ZDStorages::plasticHighlightStorage(*lit), blue);
    auto back = StrokeStyleElement::fromPropertyList(lit->propertyListRepresentation());
    EXPECT_EQ(ZDStorages::plasticHighlightStorage(*back), blue);
}

TEST(ColorStorageTest, ATwoColourBlendKeepsItsMiddleFraction) {
    auto fill = FillStyleElement::defaultFill()->styleWithFillType(FillStyleElement::RadialGradient)->styleWithMiddleFraction(0.25);
    auto back = FillStyleElement::fromPropertyList(fill->propertyListRepresentation());
    EXPECT_EQ(back->middleFraction(), 0.25);
    // The fraction takes part in style equality. If it did not, a blend moved to 0.25 would pass
    // for the plain one and the change could be lost wherever equal styles are treated as the
    // same.
    EXPECT_FALSE(fill->isEqualToStyle(*FillStyleElement::defaultFill()->styleWithFillType(FillStyleElement::RadialGradient)));
    // The blend reaches its halfway colour at the fraction.
    const draw::Gradient g = fill->gradient();
    // Two colours with the fraction off the middle give three stops: the two ends and one at index
    // 1 placed at 0.25. The size is asserted first because the next line indexes into the stops.
    ASSERT_EQ(g.stops().size(), 3u);
    EXPECT_EQ(g.stops()[1].location, 0.25);
    // At the middle the blend is the plain two-stop one.
    EXPECT_EQ(FillStyleElement::defaultFill()->styleWithFillType(FillStyleElement::LinearGradient)->gradient().stops().size(), 2u);
}

// The group is entered and its members are listed with themselves as owners, not the group.
// Collecting from the rectangle and then the group gives fills for the rectangle and circle, and
// strokes for the rectangle, circle and line.
TEST(ColorStorageTest, CollectorsHandOutEachElementWithItsOwner) {
    auto a = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    auto b = ShapedGraphic::graphicWithShapeName("Circle", {20, 0, 10, 10});
    auto l = LineGraphic::lineWithPoints({{0, 0}, {5, 5}});
    auto group = Group::groupWithGraphics({b, l});
    OwnedStyles<FillStyleElement> fills;
    OwnedStyles<StrokeStyleElement> strokes;
    // The casts are needed because the two pointers have different types and a braced list in a
    // range-for must deduce a single one. The collectors append, so one pair of lists gathers the
    // results of both passes.
    for (const Graphic* g : {static_cast<const Graphic*>(a.get()), static_cast<const Graphic*>(group.get())}) {
        addFillStyles(*g, fills);
        addStrokeStyles(*g, strokes);
    }
    // Two fills against three strokes: the line brings a stroke but no fill.
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].second, a.get());
    EXPECT_EQ(fills[1].second, b.get());
    EXPECT_EQ(fills[1].first, b->fillStyle());
    ASSERT_EQ(strokes.size(), 3u);
    EXPECT_EQ(strokes[2].second, l.get()) << "a group's members, in order; the group adds none of its own";
}

}  // namespace

// ---- the shadow inside a shape's outline ----------------------------------------------

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/ZDPropertyTable.h"
#include "draw/Targets.h"

namespace {

TEST(InsideShadowTest, TheInsideLevelRoundTripsAndIsForShapesOnly) {
    auto shadow = ShadowStyleElement::defaultShadow()->styleWithShadowType(ShadowStyleElement::InsideLevel);
    EXPECT_EQ(shadow->shadowType(), 3);
    EXPECT_EQ(ShadowStyleElement::fromPropertyList(shadow->propertyListRepresentation())->shadowType(), 3);
    // Level 3 is accepted and 4 is not: an unknown level falls back to 1 instead of being kept or
    // clamped to the nearest one.
    EXPECT_EQ(ShadowStyleElement::defaultShadow()->styleWithShadowType(4)->shadowType(), 1) << "unknown levels give 1";
    auto s = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    auto l = LineGraphic::lineWithPoints({{0, 0}, {5, 5}});
    // The return value tells whether the graphic took the value. The same key and number succeed
    // on the shape and are refused on the line, since a line has no inside for the shadow to fall
    // into.
    EXPECT_TRUE(setValueForKey(*s, fnd::Value(3), ZDPropertyKey::ShadowType, nullptr));
    EXPECT_EQ(s->shadowStyle()->shadowType(), 3);
    EXPECT_FALSE(setValueForKey(*l, fnd::Value(3), ZDPropertyKey::ShadowType, nullptr));
}

TEST(InsideShadowTest, TheInsideShadowDarkensTheFillAlongTheEdgeItFallsFrom) {
    draw::BitmapOptions o;
    // In flipped coordinates y grows downwards, so the shadow vector {0, 6} used below points down
    // and the box's top edge is the one at y 10.
    o.flipped = true;
    o.background = draw::Color::whiteColor();
    auto target = draw::BitmapTarget::create({80, 60}, o);
    ASSERT_TRUE(target.ok());
    auto& t = **target;
    ZDDrawingViewProperties props;
    props.isScreen = false;
    auto box = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 50, 40});
    // White fill on a white background and no stroke: any dark pixel must then come from the
    // shadow.
    box->setFillStyle(FillStyleElement::fillWithColor(draw::Color::whiteColor()), nullptr);
    box->setStrokeStyleDraws(false, nullptr);
    // With no fuzziness the shadow has a hard border. Moved down by 6 from the top edge at y 10,
    // it should cover roughly y 10 to 16, so the sample at 12 is dark, while 30 and 48 lie beyond
    // the band, and 5 is above the box.
    box->setShadowStyle(ShadowStyleElement::defaultShadow()
                            ->styleWithShadowType(ShadowStyleElement::InsideLevel)
                            ->styleWithShadowVector({0, 6})
                            ->styleWithFuzziness(0)
                            ->styleWithColor(draw::Color::blackColor()),
                        nullptr);
    box->drawWithViewSettings(t.context(), props);
    // Everything drawn is black, white or a grey between them, so the red channel alone is enough
    // to tell shadow from fill.
    auto dark = [&](double x, double y) { return t.colorAtPoint({x, y}).r < 100; };
    EXPECT_TRUE(dark(35, 12)) << "inside, just below the top edge";
    EXPECT_FALSE(dark(35, 30)) << "the middle keeps its fill";
    EXPECT_FALSE(dark(35, 48)) << "nothing falls in from the bottom edge";
    EXPECT_FALSE(dark(35, 5)) << "nothing outside the outline";
}

}  // namespace
