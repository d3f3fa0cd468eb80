// Font conversions, text colour, kerning and line spacing of graphics'
// text: undoable, reaching groups' members and the font new text gets,
// taken by an editing session, and kept through a write and read.
#include "DravelShapes/PropertyListContext.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextFormatting.h"
#include "ModelTestSupport.h"

#include <cmath>
#include "draw/AttributedString.h"
#include "draw/Font.h"

namespace {

// Shapes are built with a null undo manager, so um starts each test without setup entries and
// holds just what the tested call registers.
struct TextFormattingTest : UndoFixture {
    std::shared_ptr<ShapedGraphic> text(const std::string& s, const draw::Font& font) {
        // A bare ShapedGraphic gets its bounds first and then one run of text in the given font.
        // BadSizesAndEmptyNamesChangeNothing relies on both calls taking nullptr: with um here,
        // its canUndo() check would fail on the setup alone.
        auto g = std::make_shared<ShapedGraphic>();
        g->setBounds({0, 0, 120, 40}, nullptr);
        draw::TextAttributes a;
        a.font = font;
        g->textArea()->setContents(draw::AttributedString(s, a), nullptr);
        return g;
    }
    static draw::Font fontAt(const Graphic& g, std::size_t i) {
        // Reads the committed contents of the text area, not the storage of a running editing
        // session, so during beginEditing and endEditing the two can differ.
        return g.textArea()->contents().attributesAtIndex(i).fontOrDefault();
    }
};

TEST_F(TextFormattingTest, ConversionsReachEveryRunAndTheFontStyleAndUndo) {
    auto g = text("ab", draw::Font::withFamily("Helvetica", 12));
    draw::AttributedString s = g->textArea()->contents();
    draw::TextAttributes bold = s.attributesAtIndex(1);
    // The second run differs from the first in size and weight, so a conversion that copied the
    // first run's font over the whole text would be caught. The range {1, 1} starts at index 1 and
    // is one character long, which leaves "a" in plain 12 point.
    bold.font = draw::Font::withFamily("Helvetica", 18, draw::FontWeightBold);
    s.setAttributes(bold, {1, 1});
    g->textArea()->setContents(s, nullptr);
    struct Case {
        const char* name;
        std::function<void(Graphic&, fnd::UndoManager*)> change;
        // A conversion may change just the trait it is named for: after the family change the
        // second run must still be bold and 18 point, and after the size change to 30 it must
        // still be bold.
        std::function<bool(const draw::Font&, const draw::Font&)> check;  // first run, second run
    } cases[] = {
        {"family", [](Graphic& x, fnd::UndoManager* um) { TextFormatting::convertContainedFontsToFontFamily(x, "Nimbus Roman", um); },
         [](const draw::Font& a, const draw::Font& b) {
             return a.familyName() == "Nimbus Roman" && b.familyName() == "Nimbus Roman" && b.isBold() && b.pointSize() == 18;
         }},
        {"size", [](Graphic& x, fnd::UndoManager* um) { TextFormatting::convertContainedFontsToFontSize(x, 30, um); },
         [](const draw::Font& a, const draw::Font& b) { return a.pointSize() == 30 && b.pointSize() == 30 && b.isBold(); }},
    };
    for (const Case& c : cases) {
        // The group gathers all that the conversion registers, for both runs and the font style,
        // so that the single undo below takes everything back. That undo also returns the shape to
        // its starting fonts before the next case runs on it.
        um.beginUndoGrouping();
        c.change(*g, &um);
        um.endUndoGrouping();
        EXPECT_TRUE(c.check(fontAt(*g, 0), fontAt(*g, 1))) << c.name;
        ASSERT_TRUE(g->fontStyle()) << c.name;
        um.undo();
        EXPECT_EQ(fontAt(*g, 0), draw::Font::withFamily("Helvetica", 12)) << c.name;
        EXPECT_TRUE(fontAt(*g, 1).isBold()) << c.name;
    }
}

TEST_F(TextFormattingTest, BadSizesAndEmptyNamesChangeNothing) {
    auto g = text("a", draw::Font::withFamily("Helvetica", 12));
    // Zero, negative, NaN and infinite sizes must be dropped before anything is registered, since
    // the test checks the undo stack as well as the resulting font size.
    for (double size : {0.0, -3.0, std::nan(""), double(INFINITY)}) TextFormatting::convertContainedFontsToFontSize(*g, size, &um);
    TextFormatting::convertContainedFontsToFontFamily(*g, "", &um);
    TextFormatting::convertContainedFontsToFontFace(*g, "", &um);
    TextFormatting::setTracking(*g->textArea(), std::nan(""), &um);
    EXPECT_FALSE(um.canUndo());
    EXPECT_EQ(fontAt(*g, 0).pointSize(), 12);
}

TEST_F(TextFormattingTest, AGroupConvertsItsMembers) {
    auto a = text("a", draw::Font::withFamily("Helvetica", 12)), b = text("b", draw::Font::withFamily("Helvetica", 14));
    auto group = Group::groupWithGraphics({a, b});
    TextFormatting::changeTextColor(*group, draw::Color::deviceRGB(0, 0, 1), nullptr);
    for (auto& g : {a, b}) {
        // The colour is checked in two places: on the existing characters and, below, in the font
        // style that new text takes.
        EXPECT_EQ(g->textArea()->contents().attributesAtIndex(0).foregroundColorOrDefault(), draw::Color::deviceRGB(0, 0, 1));
        EXPECT_EQ(g->fontStyle()->textColor(), draw::Color::deviceRGB(0, 0, 1));
    }
}

TEST_F(TextFormattingTest, TextBeingEditedTakesTheChangeIntoItsSession) {
    auto g = text("edit me", draw::Font::withFamily("Helvetica", 12));
    TextArea* t = g->textArea();
    t->beginEditing();
    // With a session open the change goes to the session's text storage, which is why the next
    // checks read textStorage() and not fontAt().
    TextFormatting::convertContainedFontsToFontSize(*g, 24, &um);
    TextFormatting::changeTextColor(*g, draw::Color::deviceRGB(1, 0, 0), &um);
    EXPECT_EQ(t->textStorage()->attributedString().attributesAtIndex(0).fontOrDefault().pointSize(), 24);
    EXPECT_EQ(t->textStorage()->attributedString().attributesAtIndex(0).foregroundColorOrDefault(), draw::Color::deviceRGB(1, 0, 0));
    // Ending the session is what writes the edited text to the graphic and registers the undo. One
    // undo then goes from 24 back to 12, the size from before beginEditing.
    um.beginUndoGrouping();
    t->endEditing(&um);
    um.endUndoGrouping();
    EXPECT_EQ(fontAt(*g, 0).pointSize(), 24);
    um.undo();
    EXPECT_EQ(fontAt(*g, 0).pointSize(), 12) << "the session's change undoes with it";
}

TEST_F(TextFormattingTest, KerningSpacingAndAFamilyNotInstalledSurviveAWriteAndRead) {
    auto g = text("kerned", draw::Font::withFamily("Zorvian Grotesk", 13));
    TextFormatting::setTracking(*g->textArea(), 1.5, nullptr);
    TextFormatting::setInterLineSpacing(*g->textArea(), 6, nullptr);
    // Changing the size after the tracking and line spacing are set also shows that a font
    // conversion leaves both alone, as 1.5 and 6 are expected after the read.
    TextFormatting::convertContainedFontsToFontSize(*g, 15, nullptr);
    PropertyListExportContext out;
    const fnd::Value plist = g->propertyListRepresentation(&out);
    PropertyListImportContext in;
    auto read = Graphic::graphicWithPropertyListRepresentation(plist, &in, true);
    ASSERT_TRUE(read);
    // The same import context serves both steps: the graphic is created from the property list,
    // then restored from the archive, and its text is examined after that.
    read->restoreFromArchiveWithContext(&in);
    const draw::TextAttributes a = read->textArea()->contents().attributesAtIndex(0);
    EXPECT_EQ(a.kerning, std::optional<double>(1.5));
    EXPECT_EQ(read->textArea()->interLineSpacing(), std::optional<double>(6));
    EXPECT_EQ(a.fontOrDefault().familyName(), "Zorvian Grotesk") << "the stored name is kept";
    EXPECT_EQ(a.fontOrDefault().pointSize(), 15);
    // Kerning has three states: a number such as 1.5, an explicit 0.0 for off, and no value for
    // the font's standard kerning. Off and standard must stay distinct, so the check is on the
    // optional and not on a number with a default.
    TextFormatting::turnOffKerning(*read->textArea(), nullptr);
    EXPECT_EQ(read->textArea()->contents().attributesAtIndex(0).kerning, std::optional<double>(0.0));
    TextFormatting::useStandardKerning(*read->textArea(), nullptr);
    EXPECT_FALSE(read->textArea()->contents().attributesAtIndex(0).kerning.has_value());
}

}  // namespace
