// Format ▸ Font ▸ Capitalization's query: how the selected graphics' texts
// are written, decided by the first text that is capitalized or in capitals.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DravelShapes/Group.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TextArea.h"
#include "draw/AttributedString.h"
#include "foundation/Log.h"
#include "foundation/UndoManager.h"
#include "helpers.subproj/FontHelper.h"

namespace {

// An empty string skips setTextContents, so the shape keeps whatever text state the factory gave
// it. Passing nullptr as the undo manager means this setup takes no part in undo.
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
    // The results are codes: 1 for capitals throughout, 4 for capitalized words and 0 when no text
    // decides. The single letter "A" fits both descriptions and must read as 4, not 1. In
    // {"lower", "Title Case", "UPPER"} the first text is passed over, the second gives 4 and the
    // third has no say.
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
        // Letters beyond ASCII are letters, in their own case.
        {{"École"}, 4},
        {{"ÉCOLE"}, 1},
        {{"école"}, 0},
        {{"Café Élan"}, 4},
        {{"CAFé"}, 0},
        {{"Straße"}, 4},
        {{"Λόγος Και"}, 4},
        {{"ΛΟΓΟΣ"}, 1},
        {{"Привет Мир"}, 4},
        {{"ПРИВЕТ"}, 1},
        {{"привет"}, 0},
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
        // Brackets keep empty texts visible in a failure message: {"", "UPPER"} prints as
        // [][UPPER].
        for (const auto& t : c.texts) name += "[" + t + "]";
        EXPECT_EQ(helper.capsTypeForGraphics(shapes(c.texts)), c.expected) << name;
    }
    // A group answers through its members' texts.
    auto group = Group::groupWithGraphics({shapeWithText("lower"), shapeWithText("SHOUT")});
    // "lower" decides nothing, so the 1 can only come from the second member, "SHOUT".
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
        // Fresh shapes for each case keep one command's result from becoming the next one's input.
        auto graphics = shapes({"the quick brown fox"});
        helper.setCapsType(c.set, graphics, nullptr);
        EXPECT_EQ(helper.capsTypeForGraphics(graphics), c.reads) << c.set;
    }
}

// Reads only the first text area the graphic offers. An empty result can mean either no text area
// or an area with no characters.
std::string textOf(const std::shared_ptr<Graphic>& g) {
    std::vector<TextArea*> texts;
    g->addEditableText(texts);
    return texts.empty() ? std::string() : texts.front()->editableContents().string();
}

TEST(FontHelperCaps, CapitalizationChangesEveryAlphabetsLettersAndKeepsWordsWhole) {
    struct Case {
        const char* text;
        int type;
        const char* expected;
    };
    // Types 3 and 4 both raise the first letter of a word, but 3 also lowers the rest while 4
    // leaves it alone: "éLAN" becomes "Élan" under 3 and "ÉLAN" under 4. Case changes may alter
    // the length and need not reverse: "straße" grows to "STRASSE", which lowers to "strasse".
    const Case cases[] = {
        {"café élan", 1, "CAFÉ ÉLAN"},
        {"CAFÉ ÉLAN", 0, "café élan"},
        {"café élan", 3, "Café Élan"},
        {"éLAN crème", 3, "Élan Crème"},
        {"éLAN crème", 4, "ÉLAN Crème"},
        {"naïve façade", 4, "Naïve Façade"},
        {"straße", 1, "STRASSE"},
        {"STRASSE", 0, "strasse"},
        {"ΛΟΓΟΣ", 0, "λογος"},  // the final sigma
        {"λογος", 1, "ΛΟΓΟΣ"},
        {"λογος και", 3, "Λογος Και"},
        {"привет мир", 1, "ПРИВЕТ МИР"},
        {"ПРИВЕТ МИР", 3, "Привет Мир"},
        {"ёлка", 4, "Ёлка"},
        {"don't stop", 3, "Don't Stop"},
        {"3rd time", 3, "3rd Time"},
        {"hello, world!", 3, "Hello, World!"},
        {"the quick brown fox", 1, "THE QUICK BROWN FOX"},
    };
    FontHelper helper;
    for (const Case& c : cases) {
        auto graphics = shapes({c.text});
        helper.setCapsType(c.type, graphics, nullptr);
        EXPECT_EQ(textOf(graphics.front()), c.expected) << c.text << " as " << c.type;
    }
}

TEST(FontHelperCaps, SmallCapitalsRaiseAccentedLowerCaseLetters) {
    FontHelper helper;
    auto graphics = shapes({"Été à Köln"});
    helper.setCapsType(2, graphics, nullptr);
    EXPECT_EQ(textOf(graphics.front()), "ÉTÉ À KÖLN");
}

TEST(FontHelperCaps, AWordSplitAcrossRunsStaysOneWord) {
    // "éL" bold, "an" plain: capitalizing must not start a word at the run's edge.
    auto g = shapeWithText("éLan");
    std::vector<TextArea*> texts;
    g->addEditableText(texts);
    ASSERT_FALSE(texts.empty());
    draw::AttributedString contents = texts.front()->editableContents();
    draw::TextAttributes bold = contents.attributesAtIndex(0);
    // The underline is the attribute that sets the first two characters apart from the rest and so
    // splits the text into runs.
    bold.underlineStyle = draw::UnderlineStyle::Single;
    contents.setAttributes(bold, {0, 2});
    texts.front()->setContents(contents, nullptr);
    // With a single run the checks below would pass without ever crossing a run edge, so the test
    // stops here instead.
    ASSERT_GE(texts.front()->editableContents().runs().size(), 2u);
    FontHelper helper;
    // The "L" in the first run must be lowered and the "a" opening the second must stay lower.
    // Starting a new word at the edge would give "ÉlAn".
    helper.setCapsType(3, {g}, nullptr);
    EXPECT_EQ(textOf(g), "Élan");
    helper.setCapsType(1, {g}, nullptr);
    EXPECT_EQ(textOf(g), "ÉLAN");
}

// A shape that counts how often its texts were asked for.
class CountingShape : public ShapedGraphic {
public:
    void addEditableText(std::vector<TextArea*>& out) const override {
        ++asked;
        ShapedGraphic::addEditableText(out);
    }
    // Mutable because the const addEditableText has to raise it.
    mutable int asked = 0;
};

TEST(FontHelperCaps, ATypeOutsideTheTableReachesEveryGraphicAndNamesNoStep) {
    FontHelper helper;
    for (const int type : {5, 6, 1000, -1}) {
        // Holds the same objects as graphics, but by their derived type, so that the counter can
        // be read afterwards.
        std::vector<std::shared_ptr<CountingShape>> counted;
        FontHelper::Graphics graphics;
        for (const char* text : {"Mixed words", "", "UPPER"}) {
            auto shape = std::make_shared<CountingShape>();
            shape->setBounds({0, 0, 80, 40}, nullptr);
            // The shape with the empty string gets no contents but still joins both lists, so it
            // too must be asked once.
            if (*text) shape->textArea()->setTextContents(text, nullptr);
            counted.push_back(shape);
            graphics.push_back(shape);
        }
        graphics.push_back(Group::groupWithGraphics({shapeWithText("in a group")}));
        fnd::UndoManager um;
        um.setGroupsByEvent(false);
        um.beginUndoGrouping();
        // The empty action gives the open group something to undo, so there is a step to carry the
        // name "Move".
        um.registerUndo(&um, [] {});
        um.setActionName("Move");
        // Taken just before the call, since the count carries over from one type to the next. The
        // difference must be one record for the whole call, not one for each of the four graphics.
        const std::size_t recorded = fnd::backtraceRecordCount();
        helper.setCapsType(type, graphics, &um);
        um.endUndoGrouping();
        EXPECT_EQ(fnd::backtraceRecordCount(), recorded + 1) << type;
        EXPECT_EQ(fnd::lastBacktraceRecord().message, "NOTREACHED") << type;
        // Must run before the textOf calls below, because textOf calls addEditableText itself and
        // would push the counter to 2.
        for (const auto& shape : counted) EXPECT_EQ(shape->asked, 1) << type;
        // Each text keeps what it says, and the step keeps the name it had.
        EXPECT_EQ(textOf(graphics[0]), "Mixed words") << type;
        EXPECT_EQ(textOf(graphics[2]), "UPPER") << type;
        EXPECT_EQ(um.undoActionName(), "Move") << type;
    }
}

}  // namespace
