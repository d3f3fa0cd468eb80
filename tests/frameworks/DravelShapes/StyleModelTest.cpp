// The style and text model: every property round-trips through the native
// property lists, lists written before still read with their meaning, and
// the drawing properties change what is drawn.

#include "ModelTestSupport.h"

#include <cmath>
#include <functional>
#include <string>

#include "DravelShapes/Connection.h"
#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/PropertyListContext.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDLayoutFlags.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDModelDrawing.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDPropertyTable.h"
#include "draw/Targets.h"

namespace K = ZDPropertyKey;

namespace {

// Every call starts with a new export context, so nothing gathered for one list carries over into
// the next. The tests rely on this when they compare the lists of two graphics, or of one graphic
// at two moments, with plain equality.
fnd::Value listOf(const Graphic& g) {
    PropertyListExportContext out;
    return g.propertyListRepresentation(&out);
}

// Serves a graphic that can be read by itself. Graphics that refer to each other have to share one
// import context, which is finished once after the last of them is read; the test of older
// connections does that itself.
std::shared_ptr<Graphic> readBack(const fnd::Value& plist) {
    PropertyListImportContext in;
    auto g = Graphic::graphicWithPropertyListRepresentation(plist, &in, true);
    in.finishModelImport();
    return g;
}

// The text matters: the kerning key does not apply to a shape without any, so the text cases could
// not be run on an empty shape.
std::shared_ptr<ShapedGraphic> textShape() {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 80, 50});
    g->setTextContents("Label text", nullptr);
    return g;
}

std::shared_ptr<LineGraphic> plainLine() { return LineGraphic::lineWithPoints({{10, 10}, {90, 60}}); }

std::shared_ptr<Group> twoShapeGroup() {
    return Group::groupWithGraphics({ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 20, 20}),
                                     ShapedGraphic::graphicWithShapeName("Circle", {10, 10, 20, 20})});
}

// The background is needed by the collapsing tests, since the collapsed size shows up as the size
// of the background graphic.
std::shared_ptr<Subgraph> subgraphWithBackground() {
    auto sub = std::make_shared<Subgraph>();
    sub->setGraphics({ShapedGraphic::graphicWithShapeName("Circle", {100, 100, 40, 40}),
                      ShapedGraphic::graphicWithShapeName("Circle", {200, 100, 40, 40})},
                     nullptr);
    sub->setBackgroundGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10}), nullptr);
    return sub;
}

// Gives the colour in property list form, the form in which the keyed colour values are set and
// compared.
fnd::Value rgb(double r, double g, double b) { return colorPropertyList(draw::Color::calibratedRGB(r, g, b, 1)); }

// Numbers are compared as reals, so an integer 7 equals a real 7.0 after a trip through a list,
// with 1e-9 allowed for rounding. Values of other types must be exactly equal.
bool sameValue(const fnd::Value& a, const fnd::Value& b) {
    if ((a.isReal() || a.isInteger()) && (b.isReal() || b.isInteger()))
        return std::fabs(a.realValue() - b.realValue()) < 1e-9;
    return a == b;
}

}  // namespace

// Each case sets one value by key, reads it from the same graphic, writes the graphic, reads the
// list into a new graphic and asks that one for the value again. Last, the copy is written out and
// both lists are compared.
TEST(StyleModel, EveryPropertyRoundTripsThroughTheNativeList) {
    struct Case {
        const char* key;
        fnd::Value value;
        // A function and not a finished graphic, so that every case starts from default settings
        // and no earlier case's value remains in the list.
        std::function<std::shared_ptr<Graphic>()> make;
    };
    auto shape = [] { return std::shared_ptr<Graphic>(textShape()); };
    auto line = [] { return std::shared_ptr<Graphic>(plainLine()); };
    auto group = [] { return std::shared_ptr<Graphic>(twoShapeGroup()); };
    auto sub = [] { return std::shared_ptr<Graphic>(subgraphWithBackground()); };
    // The maker has to suit the key. Hops are tried on a line, merging on a group and collapsing
    // on a subgraph, while stroke types 5 and 6 need a shape: the next test shows 5 being refused
    // by a line.
    const std::vector<Case> cases = {
        // fill filters and blending
        {K::BlurRadius, fnd::Value(7), shape},
        {K::PixelateWidth, fnd::Value(5), shape},
        {K::MagnificationLevel, fnd::Value(3.5), shape},
        {K::BlendMode, fnd::Value(1), shape},
        {K::BlendMode, fnd::Value(15), shape},
        {K::FilterMode, fnd::Value(1), shape},
        {K::FilterMode, fnd::Value(3), shape},
        // shadow levels
        {K::ShadowType, fnd::Value(0), shape},
        {K::ShadowType, fnd::Value(2), shape},
        // stroke kinds
        {K::StrokeType, fnd::Value(0), shape},
        {K::StrokeType, fnd::Value(2), shape},
        {K::StrokeType, fnd::Value(3), line},
        {K::StrokeType, fnd::Value(4), line},
        {K::StrokeType, fnd::Value(5), shape},
        {K::StrokeType, fnd::Value(6), shape},
        {K::StrokeGapColor, rgb(1, 0, 0), shape},
        {K::StrokeGapWidth, fnd::Value(0.25), line},
        {K::StrokeFreeHand, fnd::Value(true), shape},
        {K::StrokePlastic, fnd::Value(true), shape},
        {K::StrokePlasticCurve, fnd::Value(0.8), shape},
        {K::StrokePlasticHighlightAngle, fnd::Value(45.0), shape},
        {K::StrokePlasticHighlightColor, rgb(0, 1, 0), shape},
        // hops
        {K::HopType, fnd::Value(4), line},
        {K::HopType, fnd::Value(100), line},
        {K::HopType, fnd::Value(106), line},
        // text placement
        {K::HorizontalAlignment, fnd::Value(0), shape},
        {K::HorizontalAlignment, fnd::Value(3), shape},
        {K::TextFlow, fnd::Value(3), shape},
        {K::TextFlow, fnd::Value(4), shape},
        {K::AutoWrap, fnd::Value(false), shape},
        {K::TextPaddingLeft, fnd::Value(2.0), shape},
        {K::TextPaddingTop, fnd::Value(7.0), shape},
        {K::TextPaddingRight, fnd::Value(9.0), shape},
        {K::TextPaddingBottom, fnd::Value(1.0), shape},
        {K::TextUseDefaultScale, fnd::Value(false), shape},
        {K::TextOffset, fnd::Value("{0.25, -0.5}"), shape},
        {K::TextScaleFactor, fnd::Value("{0.5, 1.5}"), shape},
        {K::TextRotation, fnd::Value(30.0), shape},
        {K::TextUseRelativeRotation, fnd::Value(false), shape},
        {K::TextKerning, fnd::Value(1.5), shape},
        {K::TextTracking, fnd::Value(125.0), shape},
        {K::TextLineSpacing, fnd::Value(4.0), shape},
        // groups and subgraphs
        {K::DrawMerged, fnd::Value(true), group},
        {K::DrawMergedType, fnd::Value(2), group},
        {K::CollapsedSize, fnd::Value("{100, 50}"), sub},
        {K::Collapsed, fnd::Value(true), sub},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value.debugDescription());
        auto g = c.make();
        // A refused value ends the test at once; without that, the checks below would go on to
        // compare the default with itself or report confusing differences.
        ASSERT_TRUE(setValueForKey(*g, c.value, c.key, nullptr));
        EXPECT_TRUE(sameValue(valueForKey(*g, c.key).value, c.value));
        fnd::Value written = listOf(*g);
        auto copy = readBack(written);
        ASSERT_TRUE(copy);
        EXPECT_TRUE(sameValue(valueForKey(*copy, c.key).value, c.value)) << valueForKey(*copy, c.key).value.debugDescription();
        // Comparing whole lists catches what the single key cannot: another property lost, added
        // or changed while the list was read.
        EXPECT_EQ(listOf(*copy), written);
    }
}

// Two layers answer differently to a bad value. Setting by key returns false and leaves the
// graphic alone, while the style elements accept the call and put a permitted value in its place.
TEST(StyleModel, ValuesOutOfRangeAreRefusedByKeyAndHeldInRangeByTheElements) {
    auto g = textShape();
    auto line = plainLine();
    struct Refused {
        Graphic* graphic;
        const char* key;
        fnd::Value value;
    };
    // Most values lie just past an end of their range: 501 against a largest blur radius of 500,
    // 16 against blend mode 15, 107 against hop type 106. Hop type 5 falls in the hole between 4
    // and 100. Some limits depend on the graphic, as a line refuses shadow type 3 and stroke type
    // 5.
    const std::vector<Refused> refused = {
        {g.get(), K::BlurRadius, fnd::Value(501)},    {g.get(), K::PixelateWidth, fnd::Value(1)},
        {g.get(), K::MagnificationLevel, fnd::Value(0.5)}, {g.get(), K::BlendMode, fnd::Value(16)},
        {g.get(), K::FilterMode, fnd::Value(4)},      {g.get(), K::ShadowType, fnd::Value(4)},
        {line.get(), K::ShadowType, fnd::Value(3)},
        {g.get(), K::StrokeType, fnd::Value(7)},      {line.get(), K::StrokeType, fnd::Value(5)},
        {g.get(), K::StrokeGapWidth, fnd::Value(1.5)}, {line.get(), K::HopType, fnd::Value(5)},
        {line.get(), K::HopType, fnd::Value(107)},    {g.get(), K::HorizontalAlignment, fnd::Value(4)},
        {g.get(), K::TextFlow, fnd::Value(5)},        {g.get(), K::TextPaddingTop, fnd::Value(-1.0)},
        {g.get(), K::TextOffset, fnd::Value("{1.5, 0}")}, {g.get(), K::TextScaleFactor, fnd::Value("{0.1, 1}")},
        {g.get(), K::FitToTextIsPossible, fnd::Value(false)},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(std::string(r.key) + " = " + r.value.debugDescription());
        // The whole list is kept for comparison, so a refused value that still altered some other
        // property would be noticed.
        fnd::Value before = listOf(*r.graphic);
        EXPECT_FALSE(setValueForKey(*r.graphic, r.value, r.key, nullptr));
        EXPECT_EQ(listOf(*r.graphic), before);
    }
    auto fill = FillStyleElement::defaultFill();
    // Too large a value drops to the upper limit and, in the next line, too small a one rises to
    // the lower limit of 2.
    EXPECT_EQ(fill->styleWithBlurRadius(9000)->blurRadius(), 500);
    EXPECT_EQ(fill->styleWithPixelateWidth(0)->pixelateWidth(), 2);
    // Not-a-number compares false with every limit, so ordinary range checks can let it through.
    // It has to end up as a usable factor, here 2.
    EXPECT_EQ(fill->styleWithMagnificationLevel(NAN)->magnificationLevel(), 2);
    EXPECT_EQ(fill->styleWithFilterMode(-1)->filterMode(), 0);
    EXPECT_EQ(StrokeStyleElement::defaultStroke()->styleWithHopType(50)->hopType(), 0);
    // Width and height are held in range separately: 5 comes down to 2 and 0 goes up to 0.2.
    EXPECT_EQ(TextPositionStyle::defaultTextPosition()->styleWithScaleFactor({5, 0})->scaleFactor(), (draw::Size{2, 0.2}));
}

TEST(StyleModel, StrokeKindsAreOneCodeAndSwitchEachOtherOff) {
    auto s = StrokeStyleElement::defaultStroke();
    EXPECT_EQ(s->strokeKind(), StrokeStyleElement::KindSingle);
    // Free hand and plastic are both switched on before the type is set, and for each type from 0
    // to 6 the type set last must decide the kind. The order matters, since the flags act on the
    // same code.
    for (int kind = 0; kind <= 6; ++kind) {
        SCOPED_TRACE(kind);
        auto k = s->styleWithFreeHand(true)->styleWithPlastic(true)->styleWithStrokeType(kind);
        EXPECT_EQ(k->strokeKind(), kind);
    }
    // A double stroke gets a gap when it had none and keeps one it had.
    EXPECT_DOUBLE_EQ(s->styleWithStrokeType(2)->gapWidth(), 0.5);
    EXPECT_DOUBLE_EQ(s->styleWithGapWidth(0.2)->styleWithStrokeType(2)->gapWidth(), 0.2);
    // An unknown type falls back to the single stroke instead of keeping the number.
    EXPECT_EQ(s->styleWithStrokeType(9)->strokeKind(), StrokeStyleElement::KindSingle);
}

TEST(StyleModel, TrackingIsKerningInThousandthsOfTheSize) {
    auto g = textShape();
    // 250 thousandths is a quarter of the font size, so a font of 12 points would give a kerning
    // of 3. The size is read from the shape's typing attributes, which keeps the check independent
    // of the default font.
    ASSERT_TRUE(setValueForKey(*g, fnd::Value(250.0), K::TextTracking, nullptr));
    double size = g->textArea()->typingAttributes().fontOrDefault().pointSize();
    EXPECT_NEAR(valueForKey(*g, K::TextKerning).value.realValue(), size * 0.25, 1e-9);
    ASSERT_TRUE(setValueForKey(*g, fnd::Value(6.0), K::TextLineSpacing, nullptr));
    EXPECT_EQ(g->textArea()->interLineSpacing(), 6.0);
    // A shape without text has no line spacing to report, which differs from having a spacing of
    // 0; likewise its kerning is not applicable.
    EXPECT_FALSE(ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10})->textArea()->interLineSpacing());
    EXPECT_FALSE(valueForKey(*ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10}), K::TextKerning).isApplicable());
}

// Magnets are kept as fractions of the size measured from the centre. In this frame the centre is
// (50, 20), so the magnet (0.5, 0.5) lies at 50 + 0.5 * 100 = 100 and 20 + 0.5 * 40 = 40.
TEST(StyleModel, MagnetsSitAtHalfTheSizeAndConnectionsNameThemFromOne) {
    auto s = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 100, 40});
    s->setNewMagnets(ZDMagneticGraphic::cardinalMagnetsForTag(4), false, false, nullptr);
    EXPECT_EQ(s->magnets().front(), (draw::Point{-0.5, -0.5}));
    auto locations = s->magnetLocations();
    ASSERT_EQ(locations.size(), 4u);
    EXPECT_EQ(locations[2], (draw::Point{100, 40}));
    EXPECT_EQ(s->magnetsWithTag(12)[1], (draw::Point{0.5, 0}));
    // The reverse calculation: (75 - 50) / 100 is 0.25 across, and the point is level with the
    // centre, which gives 0 down.
    EXPECT_EQ(s->relativePositionOfLocation({75, 20}), (draw::Point{0.25, 0}));
    // Starts at a number the call should never give, so the checks below prove that the result was
    // written.
    int info = -5;
    ASSERT_TRUE(s->canConnectAtPoint({100, 40}, info, 1, 0));
    EXPECT_EQ(info, 3);  // the third magnet
    ASSERT_TRUE(s->canConnectAtPoint({50, 20}, info, 1, 0));
    EXPECT_EQ(info, 0);  // no magnet: the outline
    // With -1 no magnet is asked for, and none is taken although the point is exactly on the third
    // one. The target info 0 and the magnet index -1 both say so, as the info is the index plus
    // one.
    auto c = s->createConnectionAtPoint({100, 40}, -1);
    EXPECT_EQ(c->targetInfo(), 0);
    EXPECT_EQ(c->magnetIndex(), -1);
}

TEST(StyleModel, ListsWrittenBeforeReadWithTheirMeaning) {
    // Magnets of -1..1 of the bounds.
    auto s = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 100, 40});
    fnd::Value older = listOf(*s);
    // The older key is added by hand to a list written now. Its coordinates run twice as far as
    // the present ones, so (0, -1) must be read as (0, -0.5) and (1, 1) as (0.5, 0.5).
    older.set("Magnets", fnd::array({"{0, -1}", "{1, 1}"}));
    auto read = readBack(older);
    ASSERT_TRUE(read);
    EXPECT_EQ(static_cast<ZDMagneticGraphic&>(*read).magnets(), (std::vector<draw::Point>{{0, -0.5}, {0.5, 0.5}}));
    // Writing again uses the newer key alone; a list holding both would leave two scales for the
    // same magnets.
    EXPECT_TRUE(listOf(*read).contains("MagnetPoints"));
    EXPECT_FALSE(listOf(*read).contains("Magnets"));

    // Shadow types 1 beneath the layer, 2 beneath the group, 3 with the graphic.
    struct ShadowCase {
        fnd::Value list;
        int level;
    };
    // Older types 2 and 3 both become level 1, older type 1 becomes level 2, and a list with
    // neither key reads as level 2. When the newer key is present it wins over the older one, and
    // a level out of range gives 1.
    const ShadowCase shadows[] = {
        {fnd::dict({{"Element", ShadowElementName}}), 2},
        {fnd::dict({{"Element", ShadowElementName}, {"ShadowType", 0}}), 0},
        {fnd::dict({{"Element", ShadowElementName}, {"ShadowType", 1}}), 2},
        {fnd::dict({{"Element", ShadowElementName}, {"ShadowType", 2}}), 1},
        {fnd::dict({{"Element", ShadowElementName}, {"ShadowType", 3}}), 1},
        {fnd::dict({{"Element", ShadowElementName}, {"ShadowLevel", 2}, {"ShadowType", 3}}), 2},
        {fnd::dict({{"Element", ShadowElementName}, {"ShadowLevel", 9}}), 1},
    };
    for (const auto& c : shadows) {
        SCOPED_TRACE(c.list.debugDescription());
        EXPECT_EQ(ShadowStyleElement::fromPropertyList(c.list)->shadowType(), c.level);
    }
    // The default level is written, so a list without it is known to be older.
    EXPECT_TRUE(ShadowStyleElement::defaultShadow()->propertyListRepresentation().contains("ShadowLevel"));

    // One padding for all four sides.
    auto p = TextPositionStyle::fromPropertyList(fnd::dict({{"Element", TextPositionElementName}, {"Padding", 3.0}}));
    // Besides spreading the one padding over four sides, the reader has to supply defaults for the
    // keys this list lacks: default scale, relative rotation and centred text.
    EXPECT_EQ(p->paddings(), (TextPaddings{3, 3, 3, 3}));
    EXPECT_TRUE(p->useDefaultScale());
    EXPECT_TRUE(p->relativeRotation());
    EXPECT_EQ(p->horizontalAlignment(), TextPositionStyle::AlignCenter);

    // Automatic layout as the flags' bit.
    EXPECT_EQ(LayoutInfo::fromPropertyList(fnd::dict({{"Engine", "dot"}, {"Flags", 1}})).autoLayout(), 2);
    // Only the lowest bit counts. Flags of 4 leave it clear, so the layout stays manual, while 1
    // is read as the value 2.
    EXPECT_EQ(LayoutInfo::fromPropertyList(fnd::dict({{"Engine", "dot"}, {"Flags", 4}})).autoLayout(), 0);
    // Written today, the setting has its own key and has to come back equal, without help from the
    // older flags.
    LayoutInfo on;
    on.setAutoLayout(2);
    EXPECT_EQ(on.propertyListRepresentation()["AutoLayout"].integerValue(), 2);
    EXPECT_EQ(LayoutInfo::fromPropertyList(on.propertyListRepresentation()), on);
    EXPECT_TRUE(ZDLayoutIsAutomatic(on));
}

// Lists are written in the present form, then rewritten with the older keys and read back, so each
// older number can be compared with the one it must become.
TEST(StyleModel, OlderConnectionsNameMagnetsFromZeroAndLabelsTurnTheOldWay) {
    TestOwner owner;
    auto target = ShapedGraphic::graphicWithShapeName("Rectangle", {200, 0, 100, 100});
    target->setNewMagnets(ZDMagneticGraphic::cardinalMagnetsForTag(3), false, false, nullptr);
    auto line = LineGraphic::lineWithPoints({{0, 50}, {200, 50}});
    auto label = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 20, 10});
    // The order of adding fixes the positions used below: 0 is the target, 1 the line and 2 the
    // label.
    owner.add(target);
    owner.add(line);
    owner.add(label);
    line->setHead(target->createConnectionAtPoint({200, 50}, 4), nullptr);  // magnet 3: the left middle
    label->setLabelConnection(line->createConnectionAtPoint({100, 50}, 0), nullptr);
    label->labelConnection()->setRotationType(Connection::RotationPerpendicular);

    // One context serves all three graphics because the line's head refers to the target and the
    // label's connection to the line; the references have to agree between the lists.
    PropertyListExportContext out;
    std::vector<fnd::Value> lists;
    for (auto& g : owner.graphics) lists.push_back(g->propertyListRepresentation(&out));
    EXPECT_EQ(lists[1]["Head"]["TargetInfo"].integerValue(), 4);
    EXPECT_EQ(lists[2]["LabelConnection"]["Orientation"].integerValue(), 3);

    struct Older {
        long long info;  // the older magnet number (-1: none)
        long long rotation;
        int targetInfo;
        int rotationType;
    };
    // Older magnet numbers count from zero, so 3 becomes 4 and 0 becomes 1, while a list without a
    // number becomes 0, the outline. The older rotation types 0, 1 and 2 become 0, 2 and 5.
    const Older cases[] = {{3, 0, 4, 0}, {0, 1, 1, 2}, {-1, 2, 0, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.info);
        auto head = lists[1]["Head"];
        // The newer key is taken out so that the reader has only the older number to go by. For -1
        // neither key is left in the list.
        head.remove("TargetInfo");
        if (c.info >= 0) head.set("Info", c.info);
        auto lineList = lists[1];
        lineList.set("Head", head);
        auto labelConnection = lists[2]["LabelConnection"];
        labelConnection.remove("Orientation");
        labelConnection.set("RotationType", c.rotation);
        auto labelList = lists[2];
        labelList.set("LabelConnection", labelConnection);
        PropertyListImportContext in;
        TestOwner copies;
        // All three are read through one context and held by the owner before the import is
        // finished. Finishing earlier would come before the line and label that need their
        // connections restored.
        for (const auto& v : {lists[0], lineList, labelList}) copies.add(Graphic::graphicWithPropertyListRepresentation(v, &in, true));
        in.finishModelImport();
        auto* l2 = static_cast<LineGraphic*>(copies.graphics[1].get());
        ASSERT_TRUE(l2->head());
        EXPECT_EQ(l2->head()->targetInfo(), c.targetInfo);
        ASSERT_TRUE(copies.graphics[2]->labelConnection());
        EXPECT_EQ(copies.graphics[2]->labelConnection()->rotationType(), c.rotationType);
    }
}

TEST(StyleModel, LabelRotationTypesTurnTheLabelByTheLine) {
    TestOwner owner;
    // A line at 30 degrees (clockwise on the screen).
    double rad = 30 * M_PI / 180;
    // The line is 200 long, and its end lies at about (173, 100). As y grows downwards, the
    // positive angle turns clockwise.
    auto line = LineGraphic::lineWithPoints({{0, 0}, {200 * std::cos(rad), 200 * std::sin(rad)}});
    auto label = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 20, 10});
    owner.add(line);
    owner.add(label);
    // The label is tied to the middle of the line, position 0.5, so every type below is tried at
    // the same place.
    label->setLabelConnection(line->createConnectionAtPoint(line->getPointForPosition(0.5, 0), 0), nullptr);
    struct Case {
        int type;
        double rotation;
    };
    // Never upside down: 120 would read downwards, so 6 gives 300.
    const Case cases[] = {{0, 0}, {1, 270}, {2, 30}, {3, 120}, {5, 30}, {6, 300}, {7, 210}, {8, 300}, {9, 0}, {10, 0}};
    // One label goes through all the types in turn, so each must set the rotation from the line
    // and not add to what the previous type left. With the line at 30, type 3 gives 30 + 90 = 120
    // and type 7 gives 30 + 180 = 210.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_TRUE(setValueForKey(*label, fnd::Value(c.type), K::LabelRotationType, nullptr));
        EXPECT_NEAR(label->rotation(), c.rotation, 1e-6);
    }
    // By hand: the label keeps the rotation it was given.
    label->setRotation(17, nullptr);
    ASSERT_TRUE(setValueForKey(*label, fnd::Value(4), K::LabelRotationType, nullptr));
    EXPECT_NEAR(label->rotation(), 17, 1e-6);
    // 10 is the last type there is.
    EXPECT_FALSE(setValueForKey(*label, fnd::Value(11), K::LabelRotationType, nullptr));
    // Beside the line: the label's edge, not its centre, is the offset away.
    ASSERT_TRUE(setValueForKey(*label, fnd::Value(9), K::LabelRotationType, nullptr));
    ASSERT_TRUE(setValueForKey(*label, fnd::Value(0.0), K::LabelOffset, nullptr));
    // The label is 20 by 10, so if its edge touches the line its centre is at least half the
    // smaller side, 5, away. A label centred on the line would be at distance 0.
    EXPECT_GT(draw::distance(label->center(), line->getPointForPosition(0.5, 0)), 5);
    // Type 10: the text follows the line and cannot make the shape fit it.
    ASSERT_TRUE(setValueForKey(*label, fnd::Value(10), K::LabelRotationType, nullptr));
    EXPECT_TRUE(label->followsPath());
    EXPECT_FALSE(label->textArea()->fitToTextIsPossible());
    EXPECT_FALSE(setValueForKey(*label, fnd::Value(2), K::TextFlow, nullptr));
    // Leaving type 10 must undo both effects: the text no longer follows the line, and fitting the
    // shape to the text becomes possible again.
    ASSERT_TRUE(setValueForKey(*label, fnd::Value(2), K::LabelRotationType, nullptr));
    EXPECT_FALSE(label->followsPath());
    EXPECT_TRUE(label->fitToTextIsPossible());
}

TEST(StyleModel, StoredImageSizeAndCollapsedSizeAreWrittenAndRead) {
    ImageReference ref;
    ref.setStoredSize({120, 80});
    auto back = ImageReference::fromPropertyList(ref.propertyListRepresentation());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->storedSize(), (draw::Size{120, 80}));
    ref.setStoredSize({-1, 5});  // not a size: kept as it was
    EXPECT_EQ(ref.storedSize(), (draw::Size{120, 80}));
    fnd::Value damaged = ref.propertyListRepresentation();
    // A size that cannot be used does not spoil the whole reference. It still reads, with the
    // stored size that a new reference has.
    damaged.set("StoredSize", "{nan, 4}");
    EXPECT_EQ(ImageReference::fromPropertyList(damaged)->storedSize(), ImageReference().storedSize());

    auto sub = subgraphWithBackground();
    fnd::UndoManager um;
    // While the subgraph is open the size is only remembered; collapsing then gives it to the
    // background.
    sub->setCollapsedSize({90, 30}, &um);
    sub->collapseWithUndoManager(nullptr);
    EXPECT_EQ(sub->backgroundGraphic()->geometricBounds().size, (draw::Size{90, 30}));
    sub->setCollapsedSize({60, 20}, nullptr);  // collapsed: takes the size at once
    EXPECT_EQ(sub->backgroundGraphic()->geometricBounds().size, (draw::Size{60, 20}));
    auto copy = std::static_pointer_cast<Subgraph>(readBack(listOf(*sub)));
    EXPECT_TRUE(copy->isCollapsed());
    EXPECT_EQ(copy->collapsedSize(), (draw::Size{60, 20}));
    // Lists written before: a collapsed subgraph's size is its background's.
    fnd::Value older = listOf(*sub);
    older.remove("CollapsedSize");
    // With the key removed, the size has to come from the background graphic in the list, which
    // was last made 60 by 20.
    EXPECT_EQ(std::static_pointer_cast<Subgraph>(readBack(older))->collapsedSize(), (draw::Size{60, 20}));
}

TEST(StyleModel, MoveGraphicGoesAcrossLayersByTheIndexBeforeRemoval) {
    auto portfolio = ZDPortfolio::newPortfolio();
    ASSERT_EQ(portfolio->models().size(), 1u);
    ZDModel* m = portfolio->models()[0].get();
    EXPECT_EQ(portfolio->activeModel(), m);
    ASSERT_EQ(m->layers().size(), 1u);
    ZDLayer* front = m->layers()[0].get();
    // Index 1 puts the new layer behind the first. The model keeps the layers, and the plain
    // pointers here are only borrowed from it, so the portfolio must outlive them.
    ZDLayer* back = m->addLayerAtCombinedIndex(1, nullptr).get();
    ASSERT_TRUE(back);
    auto f1 = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    auto f2 = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    auto b1 = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    auto b2 = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    front->addGraphics({f1, f2}, nullptr);
    back->addGraphics({b1, b2}, nullptr);
    // The model's list runs through the layers from front to back, so a combined index of 2 is
    // already the first graphic of the back layer.
    ASSERT_EQ(m->graphics(), (std::vector<std::shared_ptr<Graphic>>{f1, f2, b1, b2}));

    fnd::UndoManager um;
    // f1 goes in front of b2 (index 3, counted while f1 is still at 0).
    m->moveGraphic(*f1, 3, back, &um);
    // Once f1 is taken out, b2 has moved from index 3 to 2. The given index is the one from
    // before, so the insertion has to allow for the removal or f1 would land behind b2.
    EXPECT_EQ(m->graphics(), (std::vector<std::shared_ptr<Graphic>>{f2, b1, f1, b2}));
    EXPECT_EQ(f1->layer(), back);
    // One undo has to restore both the place in the list and the layer.
    um.undo();
    EXPECT_EQ(m->graphics(), (std::vector<std::shared_ptr<Graphic>>{f1, f2, b1, b2}));
    EXPECT_EQ(f1->layer(), front);
    // Within a layer, one place back is the position plus two.
    m->moveGraphic(*f1, front->graphicIndex() + 0 + 2, front, &um);
    // With f1 at 0, index 1 would mean its own present place in front of f2, so 2 is the smallest
    // index that moves it.
    EXPECT_EQ(m->graphics(), (std::vector<std::shared_ptr<Graphic>>{f2, f1, b1, b2}));
    // Past the end of the layer: its back.
    m->moveGraphic(*b1, 99, front, &um);
    EXPECT_EQ(m->graphics(), (std::vector<std::shared_ptr<Graphic>>{f2, f1, b1, b2}));
    // The combined order is the same as before the move, because the last place of the front layer
    // borders on the first of the back one. The layer is what tells that b1 has moved.
    EXPECT_EQ(b1->layer(), front);
}

// The canvas takes the same kind of keyed access as a graphic, and a value set this way has to
// reach the layout info and be undone from there.
TEST(StyleModel, CanvasAutomaticLayoutByKey) {
    auto portfolio = ZDPortfolio::newPortfolio();
    ZDModel& m = *portfolio->models()[0];
    fnd::UndoManager um;
    EXPECT_EQ(valueForKey(m, K::AutoLayout).value.integerValue(), 0);
    ASSERT_TRUE(setValueForKey(m, fnd::Value(2), K::AutoLayout, &um));
    EXPECT_EQ(m.layoutInfo().autoLayout(), 2);
    EXPECT_TRUE(ZDLayoutIsAutomatic(m.layoutInfo()));
    um.undo();
    EXPECT_EQ(m.layoutInfo().autoLayout(), 0);
}

// ---- drawing -----------------------------------------------------------------------------------

namespace {

struct Rendered {
    std::unique_ptr<draw::BitmapTarget> target;
    // Adds half a point so that the sample lies in the middle of the pixel and not on the border
    // between two.
    draw::Rgba8 at(double x, double y) const { return target->colorAtPoint({x + 0.5, y + 0.5}); }
};

// Draws the graphics (front first) as one layer of a canvas, at 1 pixel per point.
Rendered render(const std::vector<std::shared_ptr<Graphic>>& graphics, draw::Size size = {140, 120}) {
    // The canvas lives only as long as this call; the pixels leave in the returned bitmap.
    auto portfolio = ZDPortfolio::newPortfolio();
    ZDModel& m = *portfolio->models()[0];
    m.layers()[0]->addGraphics(graphics, nullptr);
    draw::BitmapOptions o;
    // With the target flipped, y grows downwards as in the graphics' own frames, so a smaller y is
    // higher up in every check below.
    o.flipped = true;
    o.background = draw::Color::whiteColor();
    auto t = draw::BitmapTarget::create(size, o);
    // A non-fatal check, as the fatal kind in Google Test only works in functions that return
    // nothing.
    EXPECT_TRUE(t.ok());
    ZDDrawingViewProperties props;
    ZDModelDrawingOptions options;
    // Grid lines would count as ink in the checks for white pixels.
    options.drawGrid = false;
    drawModel(m, (*t)->context(), props, options);
    // The graphics are taken out before the canvas goes away, since several tests change the same
    // graphics and draw them again on another canvas.
    m.layers()[0]->removeGraphics([&] {
        std::vector<Graphic*> all;
        for (auto& g : graphics) all.push_back(g.get());
        return all;
    }(), nullptr);
    return {std::move(*t)};
}

// A pixel counts when its three channel differences add up to more than 30, so slight variations
// are ignored: 10 in each channel does not count, 11 does. The size is taken from the first
// picture, so the second must be at least as large.
int differingPixels(const Rendered& a, const Rendered& b) {
    int n = 0;
    for (int y = 0; y < a.target->pixelHeight(); ++y)
        for (int x = 0; x < a.target->pixelWidth(); ++x) {
            draw::Rgba8 p = a.target->pixelAt(x, y), q = b.target->pixelAt(x, y);
            n += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 30;
        }
    return n;
}

bool isBlack(draw::Rgba8 c) { return c.r < 40 && c.g < 40 && c.b < 40; }
bool isWhite(draw::Rgba8 c) { return c.r > 235 && c.g > 235 && c.b > 235; }
// Looks at the red channel alone, which is enough for pictures in black and white but would also
// accept many colours.
bool isGrey(draw::Rgba8 c) { return c.r > 40 && c.r < 215; }
bool isRed(draw::Rgba8 c) { return c.r > 200 && c.g < 60 && c.b < 60; }
bool isBlue(draw::Rgba8 c) { return c.b > 200 && c.r < 60 && c.g < 60; }

// Has no outline, so every pixel it paints is the fill colour and its edges lie exactly on the
// given frame.
std::shared_ptr<ShapedGraphic> box(draw::Rect r, draw::Color fill) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", r);
    g->setFillStyle(FillStyleElement::fillWithColor(fill), nullptr);
    g->setStrokeStyleDraws(false, nullptr);
    return g;
}

// A clear shape over a backdrop, filtering what lies beneath it.
std::shared_ptr<ShapedGraphic> filtering(int mode, draw::Rect r = {30, 20, 60, 60}) {
    // The fill is fully transparent and adds no colour, so whatever changes inside the frame is
    // the filter's work.
    auto g = box(r, draw::Color::whiteColor().withAlpha(0));
    // All three amounts are set whatever the mode, and the mode decides which one takes effect.
    // Mode 0 thus gives a comparison picture from an otherwise equal shape.
    auto f = g->fillStyle()->styleWithFilterMode(mode)->styleWithBlurRadius(8)->styleWithPixelateWidth(10)->styleWithMagnificationLevel(2);
    g->setFillStyle(f, nullptr);
    return g;
}

}  // namespace

TEST(StyleModelDrawing, BlurSoftensTheBackdropInsideTheShapeOnly) {
    // The backdrop's edge at x = 60 runs through the middle of the filtering shape, which covers x
    // 30 to 90 and y 20 to 80. Samples are taken three points to either side, at y = 50 inside the
    // shape and at y = 10 above it.
    auto dark = box({0, 0, 60, 120}, draw::Color::blackColor());
    auto plain = render({filtering(0), dark});
    auto blurred = render({filtering(FillStyleElement::FilterBlur), dark});
    EXPECT_TRUE(isBlack(plain.at(57, 50)));
    EXPECT_TRUE(isWhite(plain.at(63, 50)));
    EXPECT_TRUE(isGrey(blurred.at(57, 50))) << "the dark edge spreads";
    EXPECT_TRUE(isGrey(blurred.at(63, 50)));
    EXPECT_TRUE(isBlack(blurred.at(57, 10))) << "outside the shape the backdrop stays sharp";
    EXPECT_TRUE(isWhite(blurred.at(63, 10)));
}

TEST(StyleModelDrawing, PixelateMakesSquaresOfTheBackdrop) {
    // Stripes two points wide, four apart.
    std::vector<std::shared_ptr<Graphic>> graphics{filtering(0)};
    // Black covers x 0 and 1, 4 and 5, and so on, all behind the filtering shape, which stays
    // first in the list.
    for (int x = 0; x < 140; x += 4) graphics.push_back(box({double(x), 0, 2, 120}, draw::Color::blackColor()));
    auto plain = render(graphics);
    // Only the first entry is exchanged, so both pictures have the very same stripes behind them.
    graphics[0] = filtering(FillStyleElement::FilterPixelate);
    auto squares = render(graphics);
    // The difference between the lightest and the darkest red value along the row y = 50; 0 means
    // that the stretch is one even tone.
    auto spread = [](const Rendered& r, int from, int to) {
        int lo = 255, hi = 0;
        for (int x = from; x < to; ++x) lo = std::min<int>(lo, r.at(x, 50).r), hi = std::max<int>(hi, r.at(x, 50).r);
        return hi - lo;
    };
    EXPECT_GT(spread(plain, 40, 50), 150);
    // Within one square (the squares start at the shape's left edge, 30)
    // every pixel has the square's mean.
    EXPECT_EQ(spread(squares, 40, 50), 0);
    // The square from 40 to 50 holds six black columns and four white ones, so its mean is about
    // 0.4 * 255 = 102.
    EXPECT_TRUE(isGrey(squares.at(45, 50)));
    EXPECT_GT(spread(squares, 0, 10), 150) << "outside the shape the stripes stay";
}

TEST(StyleModelDrawing, MagnifyEnlargesTheBackdropAboutTheCentre) {
    // The dot covers x 70 to 74 and y 50 to 54. Doubled about (60, 50) it covers x 80 to 88 and y
    // 50 to 58.
    auto dot = box({70, 50, 4, 4}, draw::Color::blackColor());
    auto plain = render({filtering(0), dot});
    auto magnified = render({filtering(FillStyleElement::FilterMagnify), dot});
    // The shape's centre is (60, 50): (72, 52) moves to (84, 54).
    EXPECT_TRUE(isBlack(plain.at(72, 52)));
    EXPECT_TRUE(isWhite(plain.at(84, 54)));
    EXPECT_TRUE(isBlack(magnified.at(84, 54)));
    // The dot's old place has to be free of it, as the enlarged backdrop replaces the original one
    // and is not drawn over it.
    EXPECT_TRUE(isWhite(magnified.at(72, 50)) || isWhite(magnified.at(71, 51)));
}

TEST(StyleModelDrawing, BlendModeCombinesTheFillWithTheBackdrop) {
    auto red = box({0, 0, 140, 120}, draw::Color::calibratedRGB(1, 0, 0));
    auto blue = box({30, 20, 60, 60}, draw::Color::calibratedRGB(0, 0, 1));
    auto normal = render({blue, red});
    EXPECT_TRUE(isBlue(normal.at(60, 50)));
    // The same blue box is changed and drawn again; the earlier picture keeps its pixels because
    // it has its own bitmap.
    blue->setFillStyle(blue->fillStyle()->styleWithBlendMode(1), nullptr);  // multiply
    auto multiplied = render({blue, red});
    // Multiplying channel by channel, red (1, 0, 0) and blue (0, 0, 1) have no channel in common,
    // which leaves black.
    EXPECT_TRUE(isBlack(multiplied.at(60, 50)));
    EXPECT_TRUE(isRed(multiplied.at(10, 10)));
    blue->setFillStyle(blue->fillStyle()->styleWithBlendMode(2), nullptr);  // screen
    // Screen gives 1 - (1 - a)(1 - b) for each channel, so red and blue both stay full and green
    // stays 0.
    auto screened = render({blue, red});
    auto c = screened.at(60, 50);
    EXPECT_TRUE(c.r > 200 && c.b > 200 && c.g < 60) << "red screened with blue is magenta";
}

TEST(StyleModelDrawing, ShadowLevelTwoLiesBeneathEveryGraphicOfTheLayer) {
    auto make = [](int level) {
        // The front box covers 10 to 60 both ways and its shadow, moved by 20, covers 30 to 80.
        // With no fuzziness the shadow has hard edges, so single pixels can be tested.
        auto front = box({10, 10, 50, 50}, draw::Color::calibratedRGB(0, 0, 1));
        front->setShadowStyle(ShadowStyleElement::defaultShadow()
                                  ->styleWithShadowVector({20, 20})
                                  ->styleWithFuzziness(0)
                                  ->styleWithColor(draw::Color::blackColor())
                                  ->styleWithShadowType(level),
                              nullptr);
        // White, so that the black shadow falling on it can be told from the box covering the
        // shadow.
        auto back = box({40, 40, 50, 50}, draw::Color::whiteColor());
        back->setStrokeStyleDraws(true, nullptr);
        return render({front, back});
    };
    auto own = make(1), layer = make(2), none = make(0);
    // (65, 65): under the front's shadow, on the back shape, not under the front.
    EXPECT_TRUE(isBlack(own.at(65, 65))) << "level 1: the shadow falls on the back shape";
    EXPECT_TRUE(isWhite(layer.at(65, 65))) << "level 2: the back shape covers it";
    EXPECT_TRUE(isWhite(none.at(65, 65)));
    // (35, 75): under the shadow and no shape: dark at both levels.
    EXPECT_TRUE(isBlack(own.at(35, 75)));
    EXPECT_TRUE(isBlack(layer.at(35, 75)));
    EXPECT_TRUE(isWhite(none.at(35, 75)));
}

TEST(StyleModelDrawing, EachHopTypeDrawsItsOwnCrossing) {
    // The vertical line is the one with the hop, and it crosses the other at (70, 60). The last
    // argument decides which of them is in front.
    auto make = [](int hop, bool hopperInFront) {
        auto across = LineGraphic::lineWithPoints({{10, 60}, {130, 60}});
        auto down = LineGraphic::lineWithPoints({{70, 10}, {70, 110}});
        auto s = StrokeStyleElement::defaultStroke()->styleWithLineWidth(2);
        across->setStrokeStyle(s, nullptr);
        down->setStrokeStyle(s->styleWithHopType(hop), nullptr);
        return hopperInFront ? render({down, across}) : render({across, down});
    };
    const int types[] = {0, 1, 2, 3, 4, 104, 105, 106};
    std::vector<Rendered> drawn;
    for (int t : types) drawn.push_back(make(t, true));
    // Every pair is compared, 28 for the eight types, so no two types may draw the same crossing.
    for (std::size_t i = 0; i < drawn.size(); ++i)
        for (std::size_t j = i + 1; j < drawn.size(); ++j)
            EXPECT_GT(differingPixels(drawn[i], drawn[j]), 5) << types[i] << " against " << types[j];
    // A gap: the line stops at the crossing.
    EXPECT_TRUE(isBlack(drawn[0].at(70, 57)));
    // The indexes here are places in the table of types. Index 3 happens to be hop type 3, but
    // index 5 is type 104.
    EXPECT_TRUE(isWhite(drawn[3].at(70, 57)));
    // Behind the line it crosses, types 1 to 4 do not hop; 100 to 103 do.
    EXPECT_EQ(differingPixels(make(0, false), make(1, false)), 0);
    EXPECT_GT(differingPixels(make(0, false), make(100, false)), 5);
    // Type 100 behind the other line has to look exactly like type 1 in front of it. Both lines
    // have the same colour and width, so the stacking order itself leaves no trace.
    EXPECT_EQ(differingPixels(make(100, false), make(1, true)), 0);
}

TEST(StyleModelDrawing, StrokeKindsDrawTheirOwnWay) {
    auto make = [](std::shared_ptr<const StrokeStyleElement> s) {
        auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {30, 30, 60, 60});
        // Without a fill the inside shows the white background, so ink there can only come from
        // the stroke.
        g->setFillStyleDraws(false, nullptr);
        g->setStrokeStyle(s, nullptr);
        return render({g});
    };
    // On the left edge at x = 30 a centred stroke of 6 covers 27 to 33, an inside one 30 to 36 and
    // an outside one 24 to 30. The samples at 25, 26, 34 and 35 tell these apart. The red gap
    // colour must not show in the single stroke.
    auto base = StrokeStyleElement::defaultStroke()->styleWithLineWidth(6)->styleWithGapColor(draw::Color::calibratedRGB(1, 0, 0));
    auto single = make(base);
    auto inside = make(base->styleWithStrokeType(5));
    auto outside = make(base->styleWithStrokeType(6));
    auto twin = make(base->styleWithStrokeType(2));
    auto hand = make(base->styleWithStrokeType(3));
    auto plastic = make(base->styleWithStrokeType(4)->styleWithPlasticHighlightColor(draw::Color::whiteColor()));
    EXPECT_TRUE(isBlack(single.at(30, 60)));
    EXPECT_TRUE(isWhite(single.at(25, 60)));
    EXPECT_TRUE(isWhite(single.at(35, 60)));
    EXPECT_TRUE(isBlack(inside.at(35, 60))) << "inside the outline";
    EXPECT_TRUE(isWhite(inside.at(26, 60)));
    EXPECT_TRUE(isBlack(outside.at(25, 60))) << "outside the outline";
    EXPECT_TRUE(isWhite(outside.at(34, 60)));
    EXPECT_TRUE(isRed(twin.at(30, 60))) << "the gap colour along the middle";
    // Near the edge of the centred stroke the line's own colour returns, so the gap takes only the
    // middle.
    EXPECT_TRUE(isBlack(twin.at(32, 60)));
    // The free-hand and plastic strokes have no pixel that is fixed in advance, so they only have
    // to differ clearly from the plain stroke.
    EXPECT_GT(differingPixels(single, hand), 20);
    EXPECT_GT(differingPixels(single, plastic), 20);
}

TEST(StyleModelDrawing, TextAlongTheOutlineAndAlongALine) {
    auto shape = ShapedGraphic::graphicWithShapeName("Circle", {30, 30, 80, 60});
    shape->setTextContents("Around the outline", nullptr);
    auto flat = render({shape});
    shape->setTextFlow(TextPositionStyle::FlowOnCurve, nullptr);
    auto along = render({shape});
    EXPECT_GT(differingPixels(flat, along), 30);
    // Centred on the top of the outline, the text reaches above the shape.
    int above = 0;
    for (int x = 30; x < 110; ++x)
        for (int y = 20; y < 29; ++y) above += !isWhite(along.at(x, y));
    // The band covers rows 20 to 28. The shape begins at 30, and row 29 is left out for the
    // outline's stroke, so what is counted is text.
    EXPECT_GT(above, 5);
    // The same band is empty when the text is set flat, which rules out the shape itself as the
    // source of the ink.
    for (int x = 30; x < 110; ++x)
        for (int y = 20; y < 29; ++y) EXPECT_TRUE(isWhite(flat.at(x, y)));

    auto line = LineGraphic::lineWithPoints({{10, 100}, {70, 20}, {130, 100}});
    auto label = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 40, 14});
    // With neither fill nor stroke, the label shows nothing but its text, and the two pictures can
    // only differ in how that is set.
    label->setFillStyleDraws(false, nullptr);
    label->setStrokeStyleDraws(false, nullptr);
    label->setTextContents("Along the line", nullptr);
    TestOwner owner;
    auto upright = render({label, line});
    (void)owner;
    // The label and its line have to be on the same canvas while they are connected and drawn, and
    // the label must be placed after its type is set. Each call ends by disconnecting and removing
    // both, so the next type starts from the same state.
    auto withLabel = [&](int type) {
        auto portfolio = ZDPortfolio::newPortfolio();
        ZDModel& m = *portfolio->models()[0];
        m.layers()[0]->addGraphics({label, line}, nullptr);
        label->setLabelConnection(line->createConnectionAtPoint(line->getPointForPosition(0.5, 0), 0), nullptr);
        label->labelConnection()->setRotationType(type);
        // The type was set directly on the connection, so the label is placed explicitly before
        // drawing.
        label->placeOnLabelConnection(nullptr);
        draw::BitmapOptions o;
        o.flipped = true;
        o.background = draw::Color::whiteColor();
        auto t = draw::BitmapTarget::create({140, 120}, o);
        drawModel(m, (*t)->context(), ZDDrawingViewProperties{}, ZDModelDrawingOptions{});
        label->setLabelConnection(nullptr, nullptr);
        m.layers()[0]->removeGraphics({label.get(), line.get()}, nullptr);
        return Rendered{std::move(*t)};
    };
    auto horizontal = withLabel(0);
    auto following = withLabel(10);
    EXPECT_GT(differingPixels(horizontal, following), 30);
}

TEST(StyleModelDrawing, TextPlacementPropertiesMoveTheText) {
    auto make = [](const std::function<void(ShapedGraphic&)>& change) {
        auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 120, 80});
        // The outline would be the leftmost ink and the tallest, hiding the text that the
        // measurements below are about.
        g->setStrokeStyleDraws(false, nullptr);
        g->setTextContents("Text", nullptr);
        change(*g);
        return render({g});
    };
    // The leftmost dark pixel of the text.
    auto leftmost = [](const Rendered& r) {
        // Goes column by column, so the first pixel that is not white has the smallest x. 999
        // stands for no ink at all.
        for (int x = 0; x < 140; ++x)
            for (int y = 0; y < 120; ++y)
                if (!isWhite(r.at(x, y))) return x;
        return 999;
    };
    auto centred = make([](ShapedGraphic&) {});
    auto left = make([](ShapedGraphic& g) { g.setHorizontalAlignment(TextPositionStyle::AlignLeft, nullptr); });
    // Repeats the left alignment so that this picture differs from the previous one in its
    // paddings alone.
    auto padded = make([](ShapedGraphic& g) {
        g.setHorizontalAlignment(TextPositionStyle::AlignLeft, nullptr);
        g.setTextPaddings({30, 5, 5, 5}, nullptr);
    });
    auto offset = make([](ShapedGraphic& g) {
        g.setTextUseDefaultTextScaleAndOffset(false, nullptr);
        g.setTextOffsetProportionalToGraphicCenter({0.5, 0}, nullptr);
    });
    EXPECT_LT(leftmost(left), leftmost(centred));
    // The text moves by the change in the left padding: 30 against the default 5 is 25, with 3
    // pixels allowed for the edges of the letters.
    EXPECT_NEAR(leftmost(padded) - leftmost(left), 25, 3);
    // An offset of 0.5 moves the text half the way from the centre to the side: the box is 120
    // wide, so half of 60 is 30.
    EXPECT_NEAR(leftmost(offset) - leftmost(centred), 30, 3);
    // Text set from the page stays level while the graphic turns.
    auto turned = make([](ShapedGraphic& g) { g.setRotation(30, nullptr); });
    auto level = make([](ShapedGraphic& g) {
        g.setRotation(30, nullptr);
        g.setTextUseRelativeRotation(false, nullptr);
    });
    auto unturned = make([](ShapedGraphic&) {});
    // How tall the text's ink is: turned text stands taller than level text.
    auto inkHeight = [](const Rendered& r) {
        // These starting values are beyond the picture at both ends, so the first inked pixel
        // replaces both.
        int top = 999, bottom = -1;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 140; ++x)
                if (!isWhite(r.at(x, y))) top = std::min(top, y), bottom = std::max(bottom, y);
        return bottom - top;
    };
    EXPECT_GT(differingPixels(turned, level), 20);
    // A height near that of the unturned text shows that the text was really kept level, where the
    // pixel count above only shows that something changed.
    EXPECT_NEAR(inkHeight(level), inkHeight(unturned), 2) << "level from the page";
    EXPECT_GT(inkHeight(turned), inkHeight(unturned) + 4);
}

TEST(StyleModelDrawing, AMergedGroupDrawsOneOutline) {
    auto make = [](bool merged) {
        auto a = ShapedGraphic::graphicWithShapeName("Rectangle", {20, 20, 40, 40});
        // Only the front rectangle gets a colour. The back one keeps its default fill, which draws
        // white, so blue in its area can only have come from the merging.
        a->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0, 0, 1)), nullptr);
        auto b = ShapedGraphic::graphicWithShapeName("Rectangle", {40, 40, 40, 40});
        auto group = Group::groupWithGraphics({a, b});
        group->setDrawMerged(merged, nullptr);
        return render({group});
    };
    auto apart = make(false), merged = make(true);
    // The front rectangle's right edge runs across the back one's inside.
    EXPECT_FALSE(isWhite(apart.at(60, 50)));
    EXPECT_TRUE(isBlue(merged.at(60, 50))) << "no edge inside the union";
    // (80, 60) is on the back rectangle's right edge and, below, (20, 30) is on the front one's
    // left edge. Both belong to the outline of the union and must still be drawn.
    EXPECT_FALSE(isWhite(merged.at(80, 60))) << "the outline of the union";
    EXPECT_FALSE(isWhite(merged.at(20, 30)));
    // In the frontmost member's fill throughout.
    EXPECT_TRUE(isWhite(apart.at(70, 70)));
    // This point lies in the back rectangle only, so it shows whose fill the union takes.
    EXPECT_TRUE(isBlue(merged.at(70, 70)));
}

TEST(StyleModelDrawing, TextWrappedInsideTheOutlineKeepsToTheShape) {
    auto heart = ShapedGraphic::graphicWithShapeName("Heart", {20, 10, 100, 100});
    heart->setStrokeStyleDraws(false, nullptr);
    heart->setTextContents("Words inside", nullptr);
    // Without wrapping to the shape, the text is placed in the ordinary text rectangle, so the
    // later difference is due to the flow.
    EXPECT_EQ(heart->placedTextRect(), heart->textRect());
    auto clipped = render({heart});
    heart->setTextFlow(TextPositionStyle::FlowWrapToShape, nullptr);
    // The largest box of the bounds' proportions about their centre inside the outline.
    draw::Rect inside = heart->placedTextRect();
    EXPECT_NE(inside, heart->textRect());
    // The bounds start at (20, 10) and are 100 each way, so their centre is (70, 60), and the
    // smaller box has to keep it.
    EXPECT_NEAR(inside.midX(), 70, 1e-6);
    EXPECT_NEAR(inside.midY(), 60, 1e-6);
    draw::BezierPath outline = heart->solidPath();
    // All four corners are tested, because on an outline with a notch and a point some corners can
    // be outside while the others are inside.
    for (draw::Point p : {inside.origin, draw::Point{inside.maxX(), inside.minY()}, draw::Point{inside.minX(), inside.maxY()},
                          draw::Point{inside.maxX(), inside.maxY()}})
        EXPECT_TRUE(outline.containsPoint(p)) << p.x << ", " << p.y;
    auto wrapped = render({heart});
    EXPECT_GT(differingPixels(clipped, wrapped), 30);
    // A rectangle's inside is its whole box.
    auto rect = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 50, 20});
    rect->setTextFlow(TextPositionStyle::FlowWrapToShape, nullptr);
    EXPECT_EQ(rect->placedTextRect(), rect->geometricBounds());
    // Wrapping inside the outline still lets the shape fit its text, unlike a label whose text
    // follows a line.
    EXPECT_TRUE(valueForKey(*rect, K::FitToTextIsPossible).value.boolValue());
}
