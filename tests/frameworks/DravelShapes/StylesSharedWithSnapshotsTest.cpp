// Render snapshots' graphics hold the live graphics' own style elements
// (fill, stroke, shadow, font, text position) where they read equal ones,
// and draw what they draw with their own, byte for byte.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineEnd.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModelDrawing.h"
#include "DravelShapes/ZDRenderSnapshot.h"
#include "SnapshotDrawingSupport.h"
#include "ZDModelTestSupport.h"
#include "draw/Targets.h"
#include "foundation/RunLoop.h"

namespace {

using Graphics = std::vector<std::shared_ptr<Graphic>>;

std::shared_ptr<const FillStyleElement> fillOf(draw::Color c) { return FillStyleElement::fillWithColor(c); }

std::shared_ptr<const StrokeStyleElement> strokeOf(draw::Color c, double width) {
    return StrokeStyleElement::defaultStroke()->styleWithColor(c)->styleWithLineWidth(width);
}

std::shared_ptr<ShapedGraphic> filled(const char* shape, draw::Rect r, draw::Color c, const char* text = nullptr) {
    auto g = zdtest::shape(shape, r, text);
    g->setFillStyle(fillOf(c), nullptr);
    g->setStrokeStyle(strokeOf(draw::Color::calibratedRGB(0.1, 0.2, 0.3), 2), nullptr);
    return g;
}

// Which of a graphic's elements (Graphic::HeldStyles, in that order).
enum Kind { Stroke, Fill, Shadow, Font, TextPosition, Kinds };

std::shared_ptr<const StyleElement> element(const Graphic::HeldStyles& h, int kind) {
    switch (kind) {
    case Stroke: return h.stroke;
    case Fill: return h.fill;
    case Shadow: return h.shadow;
    case Font: return h.font;
    default: return h.textPosition;
    }
}

// The elements of a graphic and its members, the graphic first.
void collect(const Graphic& g, std::vector<Graphic::HeldStyles>& out) {
    out.push_back(g.heldStyles());
    if (g.isGroup())
        for (const auto& inside : static_cast<const Group&>(g).graphics()) collect(*inside, out);
}

struct Case {
    const char* name;
    std::function<Graphics()> make;
    // The kinds whose elements the built graphics keep as their own (their
    // values are not all the live one's), in every graphic of the case.
    std::vector<int> own = {};
};

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"a fill", [] { return Graphics{filled("Rectangle", {20, 20, 100, 60}, draw::Color::calibratedRGB(0.9, 0.4, 0.1))}; }},
        {"a gradient fill",
         [] {
             auto g = zdtest::shape("Circle", {20, 20, 120, 90});
             g->setFillStyle(fillOf(draw::Color::calibratedRGB(0.2, 0.5, 0.9))
                                 ->styleWithFillType(FillStyleElement::RadialGradient)
                                 ->styleWithGradientColor(draw::Color::calibratedRGB(1, 1, 0.6))
                                 ->styleWithTripleBlend(true)
                                 ->styleWithMiddleColor(draw::Color::calibratedRGB(0.9, 0.1, 0.4))
                                 ->styleWithGradientCenter({0.3, -0.2}),
                             nullptr);
             return Graphics{g};
         }},
        {"a stroke with dashes and arrowheads",
         [] {
             auto line = LineGraphic::lineWithPoints({{20, 30}, {120, 110}, {230, 40}});
             line->setStrokeStyle(strokeOf(draw::Color::calibratedRGB(0.7, 0.1, 0.2), 3)
                                      ->styleWithLinePattern(2)
                                      ->styleWithHeadArrow(LineEnd::lineEndForType(2))
                                      ->styleWithTailArrow(LineEnd::lineEndForType(5))
                                      ->styleWithHeadScale(1.5),
                                  nullptr);
             auto box = filled("Rectangle", {150, 90, 80, 50}, draw::Color::calibratedRGB(0.8, 0.9, 0.8));
             box->setStrokeStyle(strokeOf(draw::Color::blackColor(), 2)->styleWithLinePattern(3)->styleWithCornerRadius(6),
                                 nullptr);
             return Graphics{box, line};
         }},
        {"a shadow",
         [] {
             auto g = filled("Rectangle", {30, 30, 110, 70}, draw::Color::calibratedRGB(0.4, 0.8, 0.5));
             g->setShadowStyle(ShadowStyleElement::defaultShadow()
                                   ->styleWithColor(draw::Color::calibratedRGB(0.1, 0, 0.3, 0.6))
                                   ->styleWithShadowVector({5, 6})
                                   ->styleWithFuzziness(4),
                               nullptr);
             return Graphics{g};
         }},
        {"a text with its own style",
         [] {
             auto g = filled("Rectangle", {20, 20, 200, 90}, draw::Color::calibratedRGB(1, 0.95, 0.8),
                             "A text set in its own font");
             g->setFontStyle(std::make_shared<const FontStyleElement>(draw::Font::withNameOrFallback("Times-Roman", 17),
                                                                      draw::Color::calibratedRGB(0.6, 0.1, 0.1)),
                             nullptr);
             g->setTextPositionStyle(
                 TextPositionStyle::defaultTextPosition()->styleWithTextPlacement(TextPositionStyle::PlacementTop)->styleWithPadding(9),
                 nullptr);
             return Graphics{g};
         }},
        {"a group's members",
         [] {
             return Graphics{Group::groupWithGraphics(
                 {filled("Rectangle", {20, 20, 100, 40}, draw::Color::calibratedRGB(0.3, 0.3, 0.9), "member"),
                  filled("Circle", {140, 20, 60, 60}, draw::Color::calibratedRGB(0.9, 0.3, 0.3))})};
         }},
        {"a table's cells",
         [] {
             auto table = TableGroup::tableWithGraphics(
                 {filled("Rectangle", {0, 0, 10, 10}, draw::Color::calibratedRGB(0.9, 0.9, 0.5), "one"),
                  filled("Rectangle", {0, 0, 10, 10}, draw::Color::calibratedRGB(0.5, 0.9, 0.9), "two"),
                  filled("Rectangle", {0, 0, 10, 10}, draw::Color::calibratedRGB(0.9, 0.5, 0.9), "three"),
                  filled("Rectangle", {0, 0, 10, 10}, draw::Color::calibratedRGB(0.6, 0.6, 0.6), "four")},
                 {20, 20, 200, 80}, 2, {40, 40}, 2, {100, 100});
             return Graphics{table};
         }},
        {"a line",
         [] {
             auto line = LineGraphic::lineWithPoints({{20, 80}, {240, 60}});
             line->setStrokeStyle(strokeOf(draw::Color::calibratedRGB(0.2, 0.6, 0.2), 4), nullptr);
             return Graphics{line};
         }},
        // A colour of device RGB is written as the program's own RGB: the
        // fill read from the list is another colour, and stays the built
        // graphic's own; so does a pattern's tile, read as an image of its own.
        {"a fill of a device colour",
         [] { return Graphics{filled("Rectangle", {20, 20, 100, 60}, draw::Color::deviceRGB(0.25, 0.5, 0.75))}; },
         {Fill}},
        {"a fill of a pattern colour",
         [] {
             auto tile = draw::Image::fromData(zdtest::makePNG(8, 8, 200, 120, 40));
             EXPECT_TRUE(tile.ok());
             return Graphics{filled("Rectangle", {20, 20, 100, 60}, draw::Color::patternWithImage(tile.value()))};
         },
         {Fill}},
    };
    return all;
}

// A canvas holding the case's graphics; serial: a mark of its own, so that
// no snapshot of another canvas takes over graphics built for this one.
struct Canvas {
    ZDPortfolio portfolio;
    std::shared_ptr<ZDModel> model;
    Graphics graphics;
    Canvas(const Case& c, int serial) {
        portfolio.disallowNotifications();
        model = portfolio.addModelAtIndex(0, nullptr);
        graphics = c.make();
        graphics.push_back(ShapedGraphic::graphicWithShapeName("Rectangle", {2.0 + serial, 150, 4, 4}));
        model->layers()[0]->addGraphics(graphics, nullptr);
        portfolio.allowNotifications();
    }
};

// Gives every graphic and member new elements: a fill, stroke, shadow,
// font and text position of other values.
void restyle(Graphic& g) {
    g.setStrokeStyle(strokeOf(draw::Color::calibratedRGB(0, 0.8, 0.8), 7), nullptr);
    if (auto* solid = dynamic_cast<SolidGraphic*>(&g)) {
        solid->setFillStyle(fillOf(draw::Color::calibratedRGB(0.1, 0.1, 0.1)), nullptr);
        solid->setShadowStyle(ShadowStyleElement::defaultShadow()->styleWithShadowVector({-9, -9}), nullptr);
        solid->setFontStyle(std::make_shared<const FontStyleElement>(draw::Font::withNameOrFallback("Courier", 25),
                                                                     draw::Color::calibratedRGB(0, 0, 1)),
                            nullptr);
        solid->setTextPositionStyle(TextPositionStyle::defaultTextPosition()->styleWithPadding(1), nullptr);
    }
    if (g.isGroup())
        for (const auto& inside : static_cast<Group&>(g).graphics()) restyle(*inside);
}

constexpr draw::Size kSize{260, 160};

std::unique_ptr<draw::BitmapTarget> bitmap(double scale) { return zdtest::whiteBitmap(kSize, scale); }

std::unique_ptr<draw::BitmapTarget> pictureOnWorker(const ZDRenderSnapshot& s, double scale) {
    std::unique_ptr<draw::BitmapTarget> picture;
    std::thread([&] {
        picture = bitmap(scale);
        s.draw(picture->context(), zdtest::pageProperties(scale));
    }).join();
    return picture;
}

std::string pdfOnWorker(const ZDRenderSnapshot& s, const std::string& name) {
    return zdtest::pdfWrittenOnWorker(::testing::TempDir() + name + ".pdf", kSize,
                                      [&](draw::Context& page) { s.draw(page, zdtest::pageProperties(1)); });
}

// The element every new graphic starts with, which a graphic read from a
// list without that element holds too.
std::shared_ptr<const StyleElement> startingElement(int kind) {
    switch (kind) {
    case Stroke: return StrokeStyleElement::defaultStroke();
    case Fill: return FillStyleElement::defaultFill();
    case Shadow: return nullptr;
    case Font: return FontStyleElement::defaultFontStyle();
    default: return TextPositionStyle::defaultTextPosition();
    }
}

// Whether the snapshot's built graphics hold the elements taken (those of
// `taken`, graphic by graphic and member by member), where the case does
// not expect their own (allOwn: none); where it does, that they hold
// elements of their own. Answers how many they hold of those taken.
std::size_t expectHoldsTaken(const ZDRenderSnapshot& s, const std::vector<Graphic::HeldStyles>& taken, const Case& c,
                             bool allOwn = false) {
    std::vector<Graphic::HeldStyles> built;
    s.visitBuiltGraphics([&](const Graphic& g) { collect(g, built); });
    EXPECT_EQ(built.size(), taken.size());
    std::size_t held = 0;
    for (std::size_t i = 0; i < std::min(built.size(), taken.size()); ++i)
        for (int kind = 0; kind < Kinds; ++kind) {
            const auto theirs = element(taken[i], kind);
            const auto ours = element(built[i], kind);
            if (!theirs) continue;
            SCOPED_TRACE(testing::Message() << "graphic " << i << ", element " << kind);
            if (!ours) {
                ADD_FAILURE() << "no element";
                continue;
            }
            EXPECT_EQ(ours->elementName(), std::string(theirs->elementName()));
            // A graphic of the case keeps its own of the kinds the case
            // names; one that starts with the element (the mark) takes it.
            const bool own = allOwn || (std::find(c.own.begin(), c.own.end(), kind) != c.own.end() &&
                                        theirs != startingElement(kind));
            if (own) EXPECT_NE(ours, theirs);
            else EXPECT_EQ(ours, theirs);
            held += ours == theirs;
        }
    return held;
}

struct StylesSharedWithSnapshotsTest : ::testing::Test {
    void SetUp() override { fnd::RunLoop::main(); }
};

}  // namespace

// Each built graphic holds the very elements the live graphic held when the
// snapshot was taken, not the live graphic's new ones after an edit, and the
// snapshot draws what a snapshot that shares nothing draws (an export's of
// the same graphics, taken at the same time): the same pixels at 1 and 2
// device pixels a point, the same PDF, and the canvas as shown when taken.
TEST_F(StylesSharedWithSnapshotsTest, BuiltGraphicsHoldTheLiveElementsAndDrawTheSame) {
    std::vector<std::unique_ptr<Canvas>> canvases;
    int serial = 3000;
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        Canvas& live = *canvases.emplace_back(std::make_unique<Canvas>(c, ++serial));
        std::vector<Graphic::HeldStyles> taken;
        for (const auto& g : live.graphics) collect(*g, taken);
        std::vector<Graphic::HeldStyles> takenOfModel;
        // A layer keeps its graphics front first; they are drawn back first.
        const auto& inLayer = live.model->layers()[0]->graphics();
        for (auto it = inLayer.rbegin(); it != inLayer.rend(); ++it) collect(**it, takenOfModel);

        auto shown1 = bitmap(1), shown2 = bitmap(2);
        drawModel(*live.model, shown1->context(), zdtest::pageProperties(1));
        drawModel(*live.model, shown2->context(), zdtest::pageProperties(2));
        auto ofModel = ZDRenderSnapshot::snapshotOfModel(*live.model);
        auto ofGraphics = ZDRenderSnapshot::snapshotOfGraphics(live.graphics);
        // Taken while the first is held: the lists are the first one's, not
        // new to it, so its graphics keep their own elements.
        auto again = ZDRenderSnapshot::snapshotOfGraphics(live.graphics);
        // Shares nothing: built as drawn and let go.
        auto exported = ZDRenderSnapshot::snapshotOfGraphicsForExport(live.graphics);
        for (const auto& g : live.graphics) restyle(*g);

        const auto modelDrawn1 = pictureOnWorker(*ofModel, 1);
        const auto graphicsDrawn2 = pictureOnWorker(*ofGraphics, 2);
        const std::string graphicsPdf = pdfOnWorker(*ofGraphics, "graphics");
        const auto againDrawn2 = pictureOnWorker(*again, 2);
        const auto exportDrawn2 = pictureOnWorker(*exported, 2);
        const std::string exportPdf = pdfOnWorker(*exported, "export");

        {
            SCOPED_TRACE("graphics");
            EXPECT_GT(expectHoldsTaken(*ofGraphics, taken, c), 0u);
        }
        {
            SCOPED_TRACE("again");
            expectHoldsTaken(*again, taken, c, true);
        }
        {
            SCOPED_TRACE("model");
            expectHoldsTaken(*ofModel, takenOfModel, c);
        }
        std::size_t exportedBuilt = 0;
        exported->visitBuiltGraphics([&](const Graphic&) { ++exportedBuilt; });
        EXPECT_EQ(exportedBuilt, 0u);

        EXPECT_TRUE(zdtest::samePixels(*modelDrawn1, *shown1));
        EXPECT_TRUE(zdtest::samePixels(*graphicsDrawn2, *exportDrawn2));
        EXPECT_TRUE(zdtest::samePixels(*againDrawn2, *exportDrawn2));
        EXPECT_FALSE(exportPdf.empty());
        EXPECT_TRUE(graphicsPdf == exportPdf);
        // The live canvas draws its new styles; the snapshots as taken.
        auto edited = bitmap(1);
        drawModel(*live.model, edited->context(), zdtest::pageProperties(1));
        EXPECT_FALSE(zdtest::samePixels(*edited, *modelDrawn1));
        // Drawn again, at 2 device pixels a point: as shown at 2.
        EXPECT_TRUE(zdtest::samePixels(*pictureOnWorker(*ofModel, 2), *shown2));
    }
}

namespace {

using FS = FillStyleElement;
std::shared_ptr<const FS> heldFill() {
    return FS::fillWithColor(draw::Color::calibratedRGB(0.2, 0.4, 0.6))
        ->styleWithFillType(FS::LinearGradient)
        ->styleWithGradientAngle(30);
}
std::shared_ptr<const StrokeStyleElement> heldStroke() {
    return StrokeStyleElement::defaultStroke()->styleWithLineWidth(3)->styleWithLinePattern(2);
}
std::shared_ptr<const ShadowStyleElement> heldShadow() {
    return ShadowStyleElement::defaultShadow()->styleWithFuzziness(4)->styleWithShadowVector({3, 4});
}
std::shared_ptr<const FontStyleElement> heldFont() {
    return std::make_shared<const FontStyleElement>(draw::Font::withNameOrFallback("Helvetica", 14),
                                                    draw::Color::blackColor());
}
std::shared_ptr<const TextPositionStyle> heldTextPosition() {
    return TextPositionStyle::defaultTextPosition()->styleWithPadding(7);
}

}  // namespace

// A graphic takes an offered element only where it holds every value of
// its own: an element read back from its own list is taken, one that
// differs in any one value is not (the graphic would draw it otherwise),
// and nothing else the graphic holds changes.
TEST_F(StylesSharedWithSnapshotsTest, AGraphicTakesAnOfferedElementOnlyWhereEveryValueIsTheSame) {
    using TP = TextPositionStyle;
    const struct Row {
        const char* name;
        int kind;
        std::function<std::shared_ptr<const StyleElement>()> offered;
        bool taken;
    } rows[] = {
        {"fill read back", Fill, [] { return FS::fromPropertyList(heldFill()->propertyListRepresentation()); }, true},
        {"fill angle", Fill, [] { return heldFill()->styleWithGradientAngle(31); }, false},
        {"fill angle by a hair", Fill, [] { return heldFill()->styleWithGradientAngle(30.000000000001); }, false},
        {"fill centre", Fill, [] { return heldFill()->styleWithGradientCenter({0, 0.1}); }, false},
        {"fill not drawn", Fill, [] { return heldFill()->styleWithDraws(false); }, false},
        {"fill blend", Fill, [] { return heldFill()->styleWithBlendMode(3); }, false},
        {"fill alpha", Fill, [] { return heldFill()->styleWithColor(draw::Color::calibratedRGB(0.2, 0.4, 0.6, 0.99)); }, false},
        {"fill device colour", Fill, [] { return heldFill()->styleWithColor(draw::Color::deviceRGB(0.2, 0.4, 0.6)); }, false},
        {"fill middle", Fill, [] { return heldFill()->styleWithMiddleFraction(0.4); }, false},
        {"stroke read back", Stroke,
         [] { return StrokeStyleElement::fromPropertyList(heldStroke()->propertyListRepresentation()); }, true},
        {"stroke dash", Stroke, [] { return heldStroke()->styleWithLinePattern(3); }, false},
        {"stroke width", Stroke, [] { return heldStroke()->styleWithLineWidth(3.0001); }, false},
        {"stroke cap", Stroke, [] { return heldStroke()->styleWithLineCap(draw::LineCapStyle::Round); }, false},
        {"stroke head", Stroke, [] { return heldStroke()->styleWithHeadArrow(LineEnd::lineEndForType(2)); }, false},
        {"stroke head scale", Stroke, [] { return heldStroke()->styleWithHeadScale(1.1); }, false},
        {"stroke corner", Stroke, [] { return heldStroke()->styleWithCornerRadius(2); }, false},
        {"stroke hop", Stroke, [] { return heldStroke()->styleWithHopType(2); }, false},
        {"stroke never thinner", Stroke, [] { return heldStroke()->styleWithNeverThinnerThanOnePoint(true); }, false},
        {"stroke outline position", Stroke, [] { return heldStroke()->styleWithOutlinePosition(5); }, false},
        {"shadow read back", Shadow,
         [] { return ShadowStyleElement::fromPropertyList(heldShadow()->propertyListRepresentation()); }, true},
        {"shadow blur", Shadow, [] { return heldShadow()->styleWithFuzziness(4.5); }, false},
        {"shadow offset", Shadow, [] { return heldShadow()->styleWithShadowVector({3, 4.01}); }, false},
        {"shadow level", Shadow, [] { return heldShadow()->styleWithShadowType(2); }, false},
        {"shadow not drawn", Shadow, [] { return heldShadow()->styleWithDraws(false); }, false},
        {"shadow colour", Shadow,
         [] { return heldShadow()->styleWithColor(draw::Color::blackColor().withAlpha(0.34)); }, false},
        {"font read back", Font, [] { return FontStyleElement::fromPropertyList(heldFont()->propertyListRepresentation()); },
         true},
        {"font weight", Font,
         [] { return heldFont()->styleWithFont(draw::Font::withNameOrFallback("Helvetica-Bold", 14)); }, false},
        {"font size", Font, [] { return heldFont()->styleWithFont(draw::Font::withNameOrFallback("Helvetica", 14.5)); },
         false},
        {"font italic", Font,
         [] { return heldFont()->styleWithFont(draw::Font::withNameOrFallback("Helvetica-Oblique", 14)); }, false},
        {"font colour", Font, [] { return heldFont()->styleWithTextColor(draw::Color::calibratedRGB(0, 0, 0.01)); }, false},
        {"text position read back", TextPosition,
         [] { return TP::fromPropertyList(heldTextPosition()->propertyListRepresentation()); }, true},
        {"text position one inset", TextPosition,
         [] { return heldTextPosition()->styleWithPaddings(TextPaddings{7, 7, 7, 7.5}); }, false},
        {"text position placement", TextPosition, [] { return heldTextPosition()->styleWithTextPlacement(0); }, false},
        {"text position alignment", TextPosition, [] { return heldTextPosition()->styleWithHorizontalAlignment(2); },
         false},
        {"text position wrap", TextPosition, [] { return heldTextPosition()->styleWithAutoWrap(false); }, false},
        {"text position flow", TextPosition, [] { return heldTextPosition()->styleWithTextFlow(0); }, false},
        {"text position rotation", TextPosition, [] { return heldTextPosition()->styleWithTextRotation(0.5); }, false},
        {"text position scale", TextPosition, [] { return heldTextPosition()->styleWithTextScale(1.01); }, false},
        {"text position offset", TextPosition,
         [] { return heldTextPosition()->styleWithUseDefaultScale(false)->styleWithOffsetFromCenter({0.1, 0}); }, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto g = zdtest::shape("Rectangle", {0, 0, 50, 50}, "x");
        g->setFillStyle(heldFill(), nullptr);
        g->setStrokeStyle(heldStroke(), nullptr);
        g->setShadowStyle(heldShadow(), nullptr);
        g->setFontStyle(heldFont(), nullptr);
        g->setTextPositionStyle(heldTextPosition(), nullptr);
        const Graphic::HeldStyles before = g->heldStyles();
        const std::shared_ptr<const StyleElement> offered = r.offered();
        ASSERT_TRUE(offered);
        ASSERT_NE(offered, element(before, r.kind));
        Graphic::HeldStyles offer;
        switch (r.kind) {
        case Stroke: offer.stroke = std::static_pointer_cast<const StrokeStyleElement>(offered); break;
        case Fill: offer.fill = std::static_pointer_cast<const FillStyleElement>(offered); break;
        case Shadow: offer.shadow = std::static_pointer_cast<const ShadowStyleElement>(offered); break;
        case Font: offer.font = std::static_pointer_cast<const FontStyleElement>(offered); break;
        default: offer.textPosition = std::static_pointer_cast<const TextPositionStyle>(offered); break;
        }
        EXPECT_EQ(g->adoptEqualStyles(offer), r.taken ? 1 : 0);
        const Graphic::HeldStyles after = g->heldStyles();
        for (int kind = 0; kind < Kinds; ++kind) {
            SCOPED_TRACE(kind);
            if (kind == r.kind && r.taken) EXPECT_EQ(element(after, kind), offered);
            else EXPECT_EQ(element(after, kind), element(before, kind));
        }
    }
}
