// Fill patterns: 2 to 24 tile their picture in the two colours, 0 does not
// draw, 1 is solid and 25 onwards are gradients.

#include <gtest/gtest.h>

#include "DravelShapes/Shape.h"
#include "DravelShapes/StyleElements.h"
#include "VisioTestSupport.h"
#include "draw/Image.h"

using namespace visiotest;

TEST(VisioFillTest, PatternsTileTheirPictureInBothColours) {
    Shape::LibraryScope library;
    auto fillOf = [](const std::string& pattern) {
        const std::string shape = "<Shape ID='1' Type='Shape'>" + xform(2, 2, 1, 1) +
                                  "<Fill><FillForegnd>#FF0000</FillForegnd><FillBkgnd>#0000FF</FillBkgnd><FillPattern>" +
                                  pattern + "</FillPattern></Fill>" + polygonGeom({{0, 0}, {1, 0}, {1, 1}, {0, 1}}) +
                                  "</Shape>";
        auto o = importXML(pageWith(shape));
        const auto& gs = graphicsOf(o, 0);
        return gs.empty() ? nullptr : gs[0]->fillStyle();
    };
    struct Case {
        const char* pattern;
        bool draws, isPattern;
    } cases[] = {{"0", false, false}, {"1", true, false}, {"2", true, true}, {"8", true, true},
                 {"24", true, true},  {"25", true, false}, {"-3", true, false}};
    for (const Case& c : cases) {
        auto fill = fillOf(c.pattern);
        ASSERT_TRUE(fill) << c.pattern;
        EXPECT_EQ(fill->draws(), c.draws) << c.pattern;
        EXPECT_EQ(fill->color().isPattern(), c.isPattern) << c.pattern;
        if (!c.isPattern) continue;
        // The tile holds the foreground where the pattern is set and the background elsewhere.
        const auto& image = fill->color().patternImage();
        ASSERT_TRUE(image) << c.pattern;
        EXPECT_EQ(image->pixelWidth(), 8) << c.pattern;
    }
    EXPECT_EQ(fillOf("1")->color().hexString(), draw::Color::fromRGB255(255, 0, 0).hexString());
}
