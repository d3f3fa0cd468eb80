// The document window and the shared font panel: what the panel shows for
// the selection, and showing and hiding it.

#include "ControlTestSupport.h"
#include "DravelShapes/StyleElements.h"
#include "canvas/GraphicView.h"
#include "gadgets.subproj/ZDFontManager.h"
#include "helpers.subproj/FontHelper.h"
#include "kit/Button.h"
#include "kit/FontManager.h"
#include "kit/FontPanel.h"
#include "kit/Menu.h"

using namespace controltest;

namespace {

// The font manager is one shared object for the whole process, so a font, a multiple flag or a
// panel left by one test would show up in the next. The fixture therefore resets it on both sides
// of each test, and the reset in TearDown comes before the base class takes its own state down.
class FontPanelUpdateTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        kit::FontManager::shared().resetForTesting();
    }
    void TearDown() override {
        kit::FontManager::shared().resetForTesting();
        ControlTest::TearDown();
    }
    kit::FontManager& fm() { return kit::FontManager::shared(); }
    // Replaces the selection but does not bring the panel up to date; callers follow it with
    // updateFontPanel() or display(), or open the panel afterwards.
    void select(DravelWindowController* wc, const std::vector<std::shared_ptr<Graphic>>& graphics) {
        wc->viewModel()->currentSelection()->clearAndSelectGraphics(graphics);
    }
    // Hands back the graphic it was given, so a box can be made, given its font and stored in one
    // expression.
    static std::shared_ptr<Graphic> withFont(std::shared_ptr<Graphic> g, const draw::Font& f) {
        g->textArea()->setFont(f, nullptr);
        return g;
    }
    // The two fonts differ in family and in size, so one can't pass for the other in a comparison.
    const draw::Font serif = draw::Font::withFamily("Liberation Serif", 14);
    const draw::Font mono = draw::Font::withFamily("Liberation Mono", 10);
};

TEST_F(FontPanelUpdateTest, ThePanelShowsTheFirstFontAndMarksWhatDiffers) {
    DravelWindowController* wc = open(1);
    ZDModel* canvas = doc->canvas(0);
    // Passing true makes the panel if there is none, while false only asks for it and may give
    // null. The panel has to exist first, because updateFontPanel() leaves the font manager alone
    // without one.
    fm().fontPanel(true);

    // Two shapes with different fonts: the first shape's font, multiple.
    auto a = withFont(addBox(canvas, 0, 0, "first"), serif);
    auto b = withFont(addBox(canvas, 100, 0, "second"), mono);
    select(wc, {a, b});
    wc->updateFontPanel();
    EXPECT_EQ(fm().selectedFont(), serif);
    EXPECT_TRUE(fm().isMultiple());
    EXPECT_FALSE(fm().attributesAreMultiple());

    // The same font and a different underline: the font is not multiple, the attributes are.
    b->textArea()->setFont(serif, nullptr);
    draw::AttributedString underlined = a->textArea()->contents();
    // Only the underline is set in the added attributes, so the text keeps its serif font and the
    // font stays the same across both shapes.
    underlined.addAttributes([] {
        draw::TextAttributes u;
        u.underlineStyle = draw::UnderlineStyle::Single;
        return u;
    }(), {0, underlined.length()});
    a->textArea()->setContents(underlined, nullptr);
    wc->updateFontPanel();
    EXPECT_EQ(fm().selectedFont(), serif);
    EXPECT_FALSE(fm().isMultiple());
    EXPECT_TRUE(fm().attributesAreMultiple());
    EXPECT_EQ(fm().selectedAttributes().underlineStyle, draw::UnderlineStyle::Single);  // the first value stays
    // The button follows the first shape's underline and is on although the second shape has none.
    EXPECT_EQ(fm().fontPanel(false)->underlineButton().state(), kit::ControlState::On);

    // Within one text: a second run in another font marks the font multiple.
    draw::AttributedString mixed("ab", [&] {
        draw::TextAttributes t;
        t.font = serif;
        return t;
    }());
    // The range is a start and a length: "a" stays serif and "b" becomes mono.
    mixed.setFont(mono, {1, 1});
    a->textArea()->setContents(mixed, nullptr);
    // With one shape selected, a multiple font can only come from the runs inside its text.
    select(wc, {a});
    wc->updateFontPanel();
    EXPECT_EQ(fm().selectedFont(), serif);
    EXPECT_TRUE(fm().isMultiple());
}

// A panel made while text is selected shows that text's font and effects at
// once, whoever opens it; only the main window's selection feeds it.
TEST_F(FontPanelUpdateTest, APanelMadeForASelectionShowsItsTextsEffects) {
    struct Opener {
        const char* what;
        std::function<void(DravelWindowController*)> open;
    } openers[] = {
        {"the window's Show Fonts", [](DravelWindowController* wc) { wc->toggleFontPanel(nullptr); }},
        {"the font manager, as the type pane's button", [](DravelWindowController*) {
             // This way in bypasses the window controller, so the panel has to find the selected
             // text without the window's own action.
             kit::FontManager::shared().orderFrontFontPanel(nullptr);
         }},
    };
    for (const Opener& o : openers) {
        SCOPED_TRACE(o.what);
        // Each pass must start without a panel; one left from the pass before would fail the null
        // check ahead of the opener.
        fm().resetForTesting();
        DravelWindowController* wc = open(1);
        wc->showWindow(nullptr);
        auto a = withFont(addBox(doc->canvas(0), 0, 0, "marked"), serif);
        draw::AttributedString marked = a->textArea()->contents();
        draw::TextAttributes effects;
        effects.underlineStyle = draw::UnderlineStyle::Single;
        effects.strikethroughStyle = draw::UnderlineStyle::Single;
        effects.shadow = kit::FontAttributeConverter::defaultShadow();
        marked.addAttributes(effects, {0, marked.length()});
        a->textArea()->setContents(marked, nullptr);
        select(wc, {a});
        display();
        // Neither the selection nor the display pass may make the panel, or the opener would
        // merely show one that already exists.
        ASSERT_EQ(fm().fontPanel(false), nullptr);

        o.open(wc);
        kit::FontPanel* panel = fm().fontPanel(false);
        ASSERT_NE(panel, nullptr);
        // There is no updateFontPanel() call in between, so these states must come from opening
        // the panel.
        EXPECT_EQ(panel->underlineButton().state(), kit::ControlState::On);
        EXPECT_EQ(panel->strikethroughButton().state(), kit::ControlState::On);
        EXPECT_EQ(panel->shadowButton().state(), kit::ControlState::On);
        EXPECT_EQ(fm().selectedFont(), serif);
        doc->close();
    }

    // A window behind the main one keeps its selection to itself.
    fm().resetForTesting();
    DravelWindowController* front = open(1);
    auto plain = withFont(addBox(doc->canvas(0), 0, 0, "plain"), mono);
    select(front, {plain});
    front->showWindow(nullptr);
    // The next open() points doc at the new document, so the first one is kept here to be closed
    // at the end.
    auto frontDoc = doc;
    // This window is not shown with showWindow(), which leaves the first one as the main window;
    // the assertion further down confirms it before the panel is opened.
    DravelWindowController* behind = open(1);
    auto underlined = withFont(addBox(doc->canvas(0), 0, 0, "under"), serif);
    draw::AttributedString u = underlined->textArea()->contents();
    draw::TextAttributes line;
    line.underlineStyle = draw::UnderlineStyle::Single;
    u.addAttributes(line, {0, u.length()});
    underlined->textArea()->setContents(u, nullptr);
    select(behind, {underlined});
    display();
    ASSERT_EQ(app->mainWindow(), front->window());
    fm().orderFrontFontPanel(nullptr);
    // The window behind has underlined serif text and the main one plain mono text, so Off and
    // mono together show which selection was read.
    EXPECT_EQ(fm().fontPanel(false)->underlineButton().state(), kit::ControlState::Off);
    EXPECT_EQ(fm().selectedFont(), mono);
    doc->close();
    frontDoc->close();
}

TEST_F(FontPanelUpdateTest, LockedShapesAndShapesWithoutTextAndAnEmptySelection) {
    DravelWindowController* wc = open(1);
    ZDModel* canvas = doc->canvas(0);
    fm().fontPanel(true);

    // A locked and an unlocked shape: only the unlocked shape's text is read.
    auto locked = withFont(addBox(canvas, 0, 0, "locked"), mono);
    // The locked shape comes first and has the other font, so counting it would give mono and a
    // multiple font instead of serif alone.
    locked->setIsLocked(true, nullptr);
    auto open = withFont(addBox(canvas, 100, 0, "open"), serif);
    select(wc, {locked, open});
    wc->updateFontPanel();
    EXPECT_EQ(fm().selectedFont(), serif);
    EXPECT_FALSE(fm().isMultiple());

    // Shapes without text: the first shape's default font, not multiple.
    auto plain1 = addBox(canvas, 0, 100);
    auto plain2 = addBox(canvas, 100, 100);
    auto* solid = dynamic_cast<SolidGraphic*>(plain1.get());
    ASSERT_NE(solid, nullptr);
    // Neither box has text, so the mono shown below can only come from this font style of the
    // first one.
    solid->setFontStyle(std::make_shared<const FontStyleElement>(mono, draw::Color::blackColor()), nullptr);
    select(wc, {plain1, plain2});
    wc->updateFontPanel();
    EXPECT_EQ(fm().selectedFont(), mono);
    EXPECT_FALSE(fm().isMultiple());

    // Only locked graphics, or nothing selected: no font and no attributes.
    select(wc, {locked});
    wc->updateFontPanel();
    EXPECT_FALSE(fm().selectedFont());
    EXPECT_FALSE(fm().isMultiple());
    EXPECT_TRUE(fm().selectedAttributes().empty());
    select(wc, {});
    // The step before already left the font empty. Putting in a font and the multiple flag makes
    // sure that the update itself clears them.
    fm().setSelectedFont(serif, true);
    wc->updateFontPanel();
    EXPECT_FALSE(fm().selectedFont());
}

TEST_F(FontPanelUpdateTest, NothingIsTouchedBeforeThePanelIsMade) {
    DravelWindowController* wc = open(1);
    auto a = withFont(addBox(doc->canvas(0), 0, 0, "text"), serif);
    select(wc, {a});
    // Both values differ from what the selection would give (serif, not multiple), so any write by
    // the update would be noticed.
    fm().setSelectedFont(mono, true);
    wc->updateFontPanel();
    EXPECT_EQ(fm().fontPanel(false), nullptr);
    EXPECT_EQ(fm().selectedFont(), mono);
    EXPECT_TRUE(fm().isMultiple());
}

TEST_F(FontPanelUpdateTest, ToggleFontPanelShowsAndHidesItAndIsAlwaysEnabled) {
    DravelWindowController* wc = open(1);
    kit::MenuItem item("Show Fonts", kit::Selector("toggleFontPanel:"), "");
    EXPECT_TRUE(wc->respondsTo(kit::Selector("toggleFontPanel:")));
    // Checked with nothing selected and no panel made yet, so the command depends on neither.
    EXPECT_TRUE(wc->validateMenuItem(item));
    // The first call makes the panel as well as showing it; the later calls switch its visibility.
    wc->toggleFontPanel(nullptr);
    ASSERT_NE(fm().fontPanel(false), nullptr);
    EXPECT_TRUE(fm().isFontPanelVisible());
    wc->toggleFontPanel(nullptr);
    EXPECT_FALSE(fm().isFontPanelVisible());
    wc->toggleFontPanel(nullptr);
    EXPECT_TRUE(fm().isFontPanelVisible());
}

TEST_F(FontPanelUpdateTest, SelectedFontPostsOnlyForChangesFromOutsideTheInspectors) {
    NotificationCounter posted(ZDFontDidChangeNotification);
    // The last argument marks a change that comes from the inspectors, which keeps the
    // notification back. The font is still taken over, so the same values in the next call are no
    // change.
    ZDFontManager::setSelectedFont(fm(), serif, false, true);
    EXPECT_EQ(posted.count, 0);
    ZDFontManager::setSelectedFont(fm(), serif, false, false);  // nothing changed
    EXPECT_EQ(posted.count, 0);
    // The font is the same as before; the third argument going from false to true is enough to
    // count as a change.
    ZDFontManager::setSelectedFont(fm(), serif, true, false);
    EXPECT_EQ(posted.count, 1);
    EXPECT_EQ(posted.objects.back(), &fm());
    // Going from a font to none is a change too and posts like any other.
    ZDFontManager::setSelectedFont(fm(), std::nullopt, true, false);
    EXPECT_EQ(posted.count, 2);
    EXPECT_FALSE(fm().selectedFont());
}

}  // namespace

namespace {

TEST_F(FontPanelUpdateTest, TheInspectorUpdateBringsThePanelInStepBeforeTheNextDisplay) {
    DravelWindowController* wc = open(1);
    auto a = withFont(addBox(doc->canvas(0), 0, 0, "text"), serif);
    fm().fontPanel(true);
    // Settles the updates left from opening the window, so what follows is caused by the selection
    // alone.
    display();
    select(wc, {a});
    // The test never calls updateFontPanel(); the update that runs with the display pass has to do
    // it, for a new selection and for an emptied one.
    display();
    EXPECT_EQ(fm().selectedFont(), serif);
    select(wc, {});
    display();
    EXPECT_FALSE(fm().selectedFont());
}

}  // namespace

namespace {

// While text is edited the panel shows the editor's text (the caret's
// attributes here), not the selected graphics'.
TEST_F(FontPanelUpdateTest, WhileTextIsEditedThePanelShowsTheEditedText) {
    DravelWindowController* wc = open(1);
    auto a = withFont(addBox(doc->canvas(0), 0, 0, "text"), serif);
    auto b = withFont(addBox(doc->canvas(0), 100, 0, "more"), mono);
    fm().fontPanel(true);
    fm().setSelectedFont(mono, true);
    // Both shapes stay selected with different fonts, which would read as multiple; a single serif
    // font shows that only the edited text was used.
    select(wc, {a, b});
    ASSERT_NE(wc->graphicView()->startEditingText(a->textArea()), nullptr);
    wc->updateFontPanel();
    EXPECT_EQ(fm().selectedFont(), serif);
    EXPECT_FALSE(fm().isMultiple());
    wc->graphicView()->endEditing();
    // Selecting both again keeps this step independent of what ending the edit leaves selected.
    select(wc, {a, b});
    wc->updateFontPanel();
    EXPECT_EQ(fm().selectedFont(), serif);
    EXPECT_TRUE(fm().isMultiple());
}

}  // namespace
