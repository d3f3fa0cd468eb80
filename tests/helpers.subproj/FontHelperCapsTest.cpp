// Format ▸ Font ▸ Capitalization's query: how the selected graphics' texts
// are written, decided by the first text that is capitalized or in capitals.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DravelShapes/Group.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TextArea.h"
#include "helpers.subproj/FontHelper.h"

namespace {

std::shared_ptr<Graphic> shapeWithText(const std::string& text) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 80, 40});
    if (!text.empty()) g->textArea()->setTextContents(text, nullptr);
    return g;
}

FontHelper::Graphics shapes(const std::vector<std::string>& texts) {
    FontHelper::Graphics out;
    for (const auto& t : texts) out.push_back(shapeWithText(t));
    return out;
}

TEST(FontHelperCaps, TheFirstTextThatIsCapitalizedOrInCapitalsDecides) {
    struct Case {
        std::vector<std::string> texts;
        int expected;
    };
    const Case cases[] = {
        {{"CAPITALS ONLY"}, 1},
        {{"Each Word Capitalised"}, 4},
        {{"lower case"}, 0},
        {{"12345"}, 4},  // digits read as capitalized
        {{"Mixed case words"}, 0},
        {{"mIXED"}, 0},
        {{"A"}, 4},
        {{"HELLO, WORLD!"}, 1},
        {{"Don't Stop"}, 4},
        // A text that decides nothing hands on to the next.
        {{"lower", "UPPER"}, 1},
        {{"lower", "Title Case", "UPPER"}, 4},
        {{"", "UPPER"}, 1},
        {{"UPPER", "Title Case"}, 1},
        {{}, 0},
        {{"", ""}, 0},
    };
    FontHelper helper;
    for (const Case& c : cases) {
        std::string name;
        for (const auto& t : c.texts) name += "[" + t + "]";
        EXPECT_EQ(helper.capsTypeForGraphics(shapes(c.texts)), c.expected) << name;
    }
    // A group answers through its members' texts.
    auto group = Group::groupWithGraphics({shapeWithText("lower"), shapeWithText("SHOUT")});
    EXPECT_EQ(helper.capsTypeForGraphics({group}), 1);
}

TEST(FontHelperCaps, TheQueryReadsWhatTheCapitalizationCommandsWrite) {
    struct Case {
        int set;
        int reads;
    };
    // Lower case reads as 0, capitals as 1, capitalized and start case as 4.
    const Case cases[] = {{0, 0}, {1, 1}, {3, 4}, {4, 4}};
    FontHelper helper;
    for (const Case& c : cases) {
        auto graphics = shapes({"the quick brown fox"});
        helper.setCapsType(c.set, graphics, nullptr);
        EXPECT_EQ(helper.capsTypeForGraphics(graphics), c.reads) << c.set;
    }
}

}  // namespace
