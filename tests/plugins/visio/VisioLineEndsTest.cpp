// Arrowheads of imported lines: Visio's arrow indexes name the model's ends,
// its arrow sizes scale them by the line's width, and unknown indexes are
// logged. Shadows: the oblique kind is drawn as a simple one.

#include <string>

#include <gtest/gtest.h>

#include "DravelShapes/LineEnd.h"
#include "DravelShapes/Shape.h"
#include "DravelShapes/StyleElements.h"
#include "VisioTestSupport.h"
#include "foundation/Log.h"

using namespace visiotest;

namespace {

// One line on a page, with the given Line cells.
DPVisioXMLImporter::Outcome lineWith(const std::string& lineCells) {
    return importXML(pageWith("<Shape ID='1' Type='Shape'>" + xform(2, 2, 2, 0) +
                              "<XForm1D><BeginX>1</BeginX><BeginY>2</BeginY><EndX>3</EndX><EndY>2</EndY></XForm1D>"
                              "<Line>" + lineCells + "</Line><Geom><NoFill>1</NoFill><MoveTo><X>0</X><Y>0</Y></MoveTo>"
                              "<LineTo><X>2</X><Y>0</Y></LineTo></Geom></Shape>"));
}

// The arrow scale the sizing rule gives: the size's base plus the width, a
// quarter of that in arrow units of a fresh end of that width.
double expectedScale(double base, double width) {
    LineEnd fresh("", 0, draw::BezierPath(), false, 0);
    fresh.setLineWidth(width, 0);
    return static_cast<float>((base + width) * 0.25 / fresh.scale());
}

}  // namespace

TEST(VisioLineEndsTest, ArrowIndexesAndSizesGiveTheEndsAndTheirScales) {
    struct Case {
        const char* cells;
        const char* tail;  // end name, "" for none
        const char* head;
        double tailScale, headScale;
    } cases[] = {
        // Weight 1 point; size 2 (medium) has base 2.5.
        {"<LineWeight>0.0138889</LineWeight><BeginArrow>1</BeginArrow><EndArrow>4</EndArrow><EndArrowSize>2</EndArrowSize>",
         "StickArrow", "FilledArrow", expectedScale(2.5, 1), expectedScale(2.5, 1)},
        // Sizes 0 and 6, the table's two ends; a size past it keeps scale 1.
        {"<LineWeight>0.0138889</LineWeight><BeginArrow>22</BeginArrow><BeginArrowSize>0</BeginArrowSize>"
         "<EndArrow>5</EndArrow><EndArrowSize>6</EndArrowSize>",
         "Diamond", "SharpArrow", expectedScale(1.0, 1), expectedScale(23.0, 1)},
        {"<LineWeight>0.0138889</LineWeight><BeginArrow>2</BeginArrow><BeginArrowSize>7</BeginArrowSize>"
         "<EndArrow>2</EndArrow><EndArrowSize>-1</EndArrowSize>",
         "FilledArrow", "FilledArrow", 1.0, 1.0},
        // A thicker line (3 points) gives a smaller scale for the same size.
        {"<LineWeight>0.0416667</LineWeight><EndArrow>13</EndArrow><EndArrowSize>4</EndArrowSize>", "", "FilledArrow",
         1.0, expectedScale(4.5, 3)},
        // 23 shows no arrowhead; 46 is past the table.
        {"<BeginArrow>23</BeginArrow><EndArrow>46</EndArrow><EndArrowSize>6</EndArrowSize>", "", "", 1.0, 1.0},
    };
    for (const Case& c : cases) {
        auto o = lineWith(c.cells);
        const auto& gs = graphicsOf(o, 0);
        ASSERT_EQ(gs.size(), 1u) << c.cells;
        ASSERT_TRUE(gs[0]->isLineGraphic()) << c.cells;
        const auto stroke = gs[0]->strokeStyle();
        ASSERT_TRUE(stroke) << c.cells;
        const auto name = [](const std::shared_ptr<const LineEnd>& end) {
            return end && end->type() != 0 ? end->lineEndName() : std::string();
        };
        EXPECT_EQ(name(stroke->tailArrow()), c.tail) << c.cells;
        EXPECT_EQ(name(stroke->headArrow()), c.head) << c.cells;
        EXPECT_NEAR(stroke->tailScale(), c.tailScale, 1e-6) << c.cells;
        EXPECT_NEAR(stroke->headScale(), c.headScale, 1e-6) << c.cells;
    }
    // The medium size on a 1-point line: (2.5 + 1) / 4 in units of (1 + 1).
    EXPECT_NEAR(expectedScale(2.5, 1), 0.4375, 1e-6);
}

TEST(VisioLineEndsTest, UnknownArrowsAndObliqueShadowsAreLogged) {
    {
        fnd::LogCapture capture;
        auto o = lineWith("<BeginArrow>45</BeginArrow><EndArrow>46</EndArrow>");
        ASSERT_EQ(graphicsOf(o, 0).size(), 1u);
        EXPECT_TRUE(capture.contains("Bogus number: 46"));
        EXPECT_FALSE(capture.contains("Bogus number: 45"));
    }
    // An oblique shadow (type 2) is drawn as a simple one at its own offset.
    fnd::LogCapture capture;
    auto o = importXML(pageWith("<Shape ID='1' Type='Shape'>" + xform(2, 2, 1, 1) +
                                "<Fill><ShdwPattern>1</ShdwPattern><ShapeShdwType>2</ShapeShdwType>"
                                "<ShapeShdwOffsetX>0.125</ShapeShdwOffsetX><ShapeShdwOffsetY>0.125</ShapeShdwOffsetY></Fill>" +
                                polygonGeom({{0, 0}, {1, 0}, {1, 1}, {0, 1}}) + "</Shape>"));
    const auto& gs = graphicsOf(o, 0);
    ASSERT_EQ(gs.size(), 1u);
    EXPECT_TRUE(capture.contains("Unsupported oblique shadow type, converting to simple."));
    const auto shadow = gs[0]->shadowStyle();
    ASSERT_TRUE(shadow);
    EXPECT_TRUE(shadow->draws());
    EXPECT_NEAR(shadow->shadowVector().x, 9, 1e-6);
    EXPECT_NEAR(shadow->shadowVector().y, -9, 1e-6);
}

TEST(VisioLineEndsTest, LinePatternsCapsAndJoinsFollowTheirCells) {
    Shape::LibraryScope library;
    using draw::LineCapStyle;
    using draw::LineJoinStyle;
    struct Case {
        const char* cells;
        int pattern;
        LineCapStyle cap;
        LineJoinStyle join;
    } cases[] = {
        // Visio's round cap (0, the default) rounds the joins; any other is butt and mitred.
        {"", 0, LineCapStyle::Round, LineJoinStyle::Round},
        {"<LineCap>1</LineCap>", 0, LineCapStyle::Butt, LineJoinStyle::Miter},
        {"<LineCap>2</LineCap>", 0, LineCapStyle::Butt, LineJoinStyle::Miter},
        // Patterns: 1 solid, 2 to 8 two up, 9 the model's 1, 10 to 23 one up (an
        // open outline with pattern 0 is no line: VisioShapeImportTest).
        {"<LinePattern>1</LinePattern>", 0, LineCapStyle::Round, LineJoinStyle::Round},
        {"<LinePattern>2</LinePattern>", 4, LineCapStyle::Round, LineJoinStyle::Round},
        {"<LinePattern>8</LinePattern>", 10, LineCapStyle::Round, LineJoinStyle::Round},
        {"<LinePattern>9</LinePattern>", 1, LineCapStyle::Round, LineJoinStyle::Round},
        {"<LinePattern>10</LinePattern><LineCap>1</LineCap>", 11, LineCapStyle::Butt, LineJoinStyle::Miter},
        {"<LinePattern>23</LinePattern>", 24, LineCapStyle::Round, LineJoinStyle::Round},
    };
    for (const Case& c : cases) {
        auto o = lineWith(c.cells);
        const auto& gs = graphicsOf(o, 0);
        ASSERT_EQ(gs.size(), 1u) << c.cells;
        const auto stroke = gs[0]->strokeStyle();
        ASSERT_TRUE(stroke) << c.cells;
        EXPECT_TRUE(stroke->draws()) << c.cells;
        EXPECT_EQ(stroke->linePattern(), c.pattern) << c.cells;
        EXPECT_EQ(stroke->lineCap(), c.cap) << c.cells;
        EXPECT_EQ(stroke->lineJoin(), c.join) << c.cells;
    }
}

TEST(VisioLineEndsTest, RoundingIsMeasuredAtThePagesScale) {
    Shape::LibraryScope library;
    // A rounding of 0.125 inch (9 points) on a box and on a line, on pages
    // drawn at 1:1 and at 1:2.
    const std::string rounding = "<Line><Rounding>0.125</Rounding></Line>";
    const std::string shapes =
        "<Shape ID='1' Type='Shape'>" + xform(2, 2, 4, 4) + rounding +
        polygonGeom({{0, 0}, {4, 0}, {4, 4}, {0, 4}}) + "</Shape><Shape ID='2' Type='Shape'>" + xform(6, 2, 2, 0) +
        "<XForm1D><BeginX>5</BeginX><BeginY>2</BeginY><EndX>7</EndX><EndY>2</EndY></XForm1D>" + rounding +
        "<Geom><NoFill>1</NoFill><MoveTo><X>0</X><Y>0</Y></MoveTo><LineTo><X>2</X><Y>0</Y></LineTo></Geom></Shape>";
    for (const auto& [scale, radius] : {std::pair{"1", 9.0}, std::pair{"2", 4.5}}) {
        auto o = importXML(pageWith(shapes, std::string("<PageSheet><PageProps><DrawingScale>") + scale +
                                                "</DrawingScale><PageScale>1</PageScale></PageProps></PageSheet>"));
        const auto& gs = graphicsOf(o, 0);
        ASSERT_EQ(gs.size(), 2u) << scale;
        for (const auto& g : gs) {
            ASSERT_TRUE(g->strokeStyle());
            EXPECT_NEAR(g->strokeStyle()->cornerRadius(), radius, 1e-5) << scale << (g->isLineGraphic() ? " line" : " box");
        }
    }
}
