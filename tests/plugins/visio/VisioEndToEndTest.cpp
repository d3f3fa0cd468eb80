// One hand-written drawing of two pages, a background, a master, a glued
// connector with a label, a group, text and a picture, read end to end.

#include <gtest/gtest.h>

#include "DravelShapes/Connection.h"
#include "DravelShapes/LineEnd.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDMagneticGraphic.h"
#include "VisioTestSupport.h"

using namespace visiotest;

namespace {

const Graphic* withText(const std::vector<std::shared_ptr<Graphic>>& graphics, const std::string& text) {
    for (const auto& g : graphics)
        if (textOf(*g) == text) return g.get();
    return nullptr;
}

template <class T>
std::vector<T*> ofClass(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    std::vector<T*> out;
    for (const auto& g : graphics)
        if (auto* t = dynamic_cast<T*>(g.get())) out.push_back(t);
    return out;
}

}  // namespace

TEST(VisioEndToEndTest, FlowchartOpensLikeItsSource) {
    auto o = importFixture("flowchart.vdx");
    ASSERT_FALSE(o.parseError) << o.parseError->message();
    ASSERT_TRUE(o.portfolio);
    const auto& models = o.portfolio->models();
    ASSERT_EQ(models.size(), 2u);
    ASSERT_EQ(o.portfolio->masterModels().size(), 1u);
    const auto& background = o.portfolio->masterModels()[0];
    EXPECT_EQ(background->sheetTitle(), "Background");
    EXPECT_EQ(models[0]->sheetTitle(), "Flow");
    EXPECT_EQ(models[1]->sheetTitle(), "Pictures");

    // Both pages show the background; its header text is on it.
    for (const auto& m : models) {
        bool shows = false;
        for (const auto& layer : m->sharedLayers()) shows |= layer->masterModel() == background;
        EXPECT_TRUE(shows) << m->sheetTitle();
    }
    EXPECT_NE(withText(background->graphics(), "Company header"), nullptr);

    // Page counts: letter portrait is one page; 17 by 11 inches two across.
    EXPECT_EQ(models[0]->horizontalPages(), 1);
    EXPECT_EQ(models[0]->verticalPages(), 1);
    EXPECT_EQ(models[1]->horizontalPages(), 2);
    EXPECT_EQ(models[1]->verticalPages(), 1);
    EXPECT_DOUBLE_EQ(models[0]->gridInfo().gridSpacing, 18);

    const auto& flow = models[0]->graphics();
    ASSERT_EQ(flow.size(), 5u);  // start, end, connector, its label, the group
    const auto* start = dynamic_cast<const ShapedGraphic*>(withText(flow, "Start"));
    const auto* end = dynamic_cast<const ShapedGraphic*>(withText(flow, "End"));
    ASSERT_TRUE(start && end);
    // The master's rectangle, stretched to the instance's 2 by 1.5 inches, with the master's fill.
    EXPECT_EQ(start->shape()->shapeName(), "Rectangle");
    EXPECT_NEAR(start->bounds().size.width, 144, 1e-6);
    EXPECT_NEAR(start->bounds().size.height, 108, 1e-6);
    EXPECT_NEAR(start->bounds().center().x, 144, 1e-6);
    EXPECT_NEAR(start->bounds().center().y, 792 - 576, 1e-6);
    EXPECT_EQ(start->fillStyle()->color().hexString(), draw::Color::fromRGB255(0x33, 0x66, 0x99).hexString());
    // The master's connection points become magnets (top middle, bottom middle).
    ASSERT_EQ(start->magnets().size(), 2u);
    EXPECT_NEAR(start->magnets()[0].y, -0.5, 1e-9);
    EXPECT_NEAR(start->magnets()[1].y, 0.5, 1e-9);
    // The start text's own character row: DejaVu Sans, 18 points, bold, red.
    const auto attrs = start->textArea()->contents().attributesAtIndex(0);
    ASSERT_TRUE(attrs.font);
    EXPECT_EQ(attrs.font->familyName(), "DejaVu Sans");
    EXPECT_DOUBLE_EQ(attrs.font->pointSize(), 18);
    EXPECT_GE(attrs.font->weight(), draw::FontWeightBold);
    EXPECT_EQ(attrs.foregroundColor->hexString(), draw::Color::fromRGB255(255, 0, 0).hexString());

    // The connector: glued from the start's bottom magnet to the end's top
    // magnet, blue from its style sheet, with a filled arrow at its head.
    auto lines = ofClass<LineGraphic>(flow);
    ASSERT_EQ(lines.size(), 1u);
    const LineGraphic* line = lines[0];
    EXPECT_EQ(line->tailGraphic(), start);
    EXPECT_EQ(line->headGraphic(), end);
    ASSERT_TRUE(line->tail() && line->head());
    EXPECT_EQ(line->tail()->magnetIndex(), 1);
    EXPECT_EQ(line->head()->magnetIndex(), 0);
    EXPECT_EQ(line->strokeStyle()->color().hexString(), draw::Color::fromRGB255(0, 0, 255).hexString());
    EXPECT_NEAR(line->strokeStyle()->lineWidth(), 1.44, 1e-9);
    ASSERT_TRUE(line->strokeStyle()->headArrow());
    EXPECT_EQ(line->strokeStyle()->headArrow()->lineEndName(), "FilledArrow");
    EXPECT_NE(withText(flow, "yes"), nullptr);

    // The group of a square and a circle.
    auto groups = ofClass<Group>(flow);
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0]->graphics().size(), 2u);
    std::vector<std::string> names;
    for (const auto& g : groups[0]->graphics())
        names.push_back(static_cast<const ShapedGraphic&>(*g).shape()->shapeName());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Circle", "Rectangle"}));
    EXPECT_NEAR(groups[0]->bounds().size.width, 144, 1e-6);
    EXPECT_NEAR(groups[0]->bounds().center().x, 432, 1e-6);

    // The pictures page: the bitmap as an image fill, the quadrilateral as a
    // polygon with two paragraphs of text.
    const auto& pictures = models[1]->graphics();
    ASSERT_EQ(pictures.size(), 2u);
    const Graphic* picture = nullptr;
    for (const auto& g : pictures)
        if (g->imageFill()) picture = g.get();
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(o.imageReadError);
    const auto* quad = dynamic_cast<const ShapedGraphic*>(withText(pictures, "Quad\nsecond line"));
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->shape()->shapeName(), "Bezier");
}
