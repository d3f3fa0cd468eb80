// A colour's XML form and colour similarity.

#include <gtest/gtest.h>

#include "ZorvAppKit/ZAColorXML.h"
#include "ZorvFoundation/ZFXMLDocument.h"
#include "draw/Color.h"

// Writes colours into an XML document and searches its bytes for the expected element, then
// compares pairs of colours with a tolerance. Gray colours come out as a single w attribute, and
// the a attribute appears only in the case with partial alpha.
TEST(ColorXML, ComponentsAsAttributes) {
    struct Case {
        draw::Color color;
        std::string xml;
    } cases[] = {
        {draw::Color::calibratedRGB(1, 0, 0.5), "<color r=\"1\" g=\"0\" b=\"0.5\"/>"},
        {draw::Color::calibratedRGB(0.2, 0.4, 0.6, 0.25), "<color r=\"0.2\" g=\"0.4\" b=\"0.6\" a=\"0.25\"/>"},
        {draw::Color::calibratedGray(0.5), "<color w=\"0.5\"/>"},
        {draw::Color::whiteColor(), "<color w=\"1\"/>"},
    };
    for (const Case& c : cases) {
        ZFXMLDocument d("v");
        ZAAppendColorXML(c.color, d);
        auto data = d.xmlData();
        ASSERT_TRUE(data.ok());
        const std::string s(data->begin(), data->end());
        // Only the element itself is compared, so the text around it in the document does not
        // matter.
        EXPECT_NE(s.find(c.xml), std::string::npos) << s;
    }
}

TEST(ColorXML, SimilarColoursDifferByAtMostOneLevel) {
    EXPECT_TRUE(ZAIsSimilarToColor(draw::Color::whiteColor(), draw::Color::calibratedRGB(1, 1, 1, 1)));
    // The red components differ by 0.5/255, half of an 8-bit level. In the next check 0.01 is
    // about 2.55 levels, which is too far.
    EXPECT_TRUE(ZAIsSimilarToColor(draw::Color::calibratedRGB(0.5, 0.5, 0.5), draw::Color::calibratedRGB(0.5 + 0.5 / 255, 0.5, 0.5)));
    EXPECT_FALSE(ZAIsSimilarToColor(draw::Color::calibratedRGB(0.5, 0.5, 0.5), draw::Color::calibratedRGB(0.51, 0.5, 0.5)));
    EXPECT_FALSE(ZAIsSimilarToColor(draw::Color::blackColor(), draw::Color::whiteColor()));
    EXPECT_FALSE(ZAIsSimilarToColor(draw::Color::whiteColor(), draw::Color::whiteColor().withAlpha(0.5)));
}
