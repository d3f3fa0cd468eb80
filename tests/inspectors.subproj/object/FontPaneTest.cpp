/*
 * Puts text graphics in front of the font pane, works its controls and reads the result back from
 * the text, the undo manager and the shared font record. A test makes its graphics, gets the pane
 * from fontPane, sets a control's value and then calls the matching action, mostly inside step so
 * that the change forms one undo group. ZDFontManager keeps static state that outlasts a pane, so
 * tests that read it first reset it or give it known values.
 */
#include <algorithm>
// The font pane: what it shows for text in one or several fonts, kerning,
// the missing-font case, and its changes (one named step over the unlocked
// graphics; a tool prototype without a name; bad sizes refused).
#include "DravelShapes/Group.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "ZorvUI/ZUIColorWellPopUpButton.h"
#include "ZorvUI/ZUIFontPopUpButton.h"
#include "inspectors.subproj/controls/ZDTextField.h"
#include "inspectors.subproj/object/ZDTypeInspectors.h"
#include "kit/Button.h"
#include "kit/ComboBox.h"
#include "kit/Menu.h"
#include "kit/PopUpButton.h"
#include "tests/inspectors.subproj/object/TypePaneTestSupport.h"

using namespace typetest;

namespace {

// Adds to the type pane fixture a way to get the font pane and two readers, one for the font in a
// text and one for the families the pane shows.
class FontPaneTest : public TypePaneTest {
protected:
    ZDITypeFont* fontPane(const Graphics& graphics) {
        return pane<ZDITypeFont>("ZDITypeFont", "TypeCharacterInspector", graphics);
    }
    // Reads the first character only, so the text must not be empty. A run that names no font
    // answers with the default font.
    static draw::Font fontOf(const Graphic& g) { return g.textArea()->contents().attributesAtIndex(0).fontOrDefault(); }
    // One name when the selection agrees on a family, and an empty list when it does not.
    static std::vector<std::string> families(const ZDITypeFont& p) { return p.fontFamilyPopUp->selectedFontFamilyNames(); }
};

TEST_F(FontPaneTest, OneFamilyInTwoSizesShowsTheFamilyAndMixedSize) {
    auto a = textShape("one", helvetica(12)), b = textShape("two", helvetica(18));
    ZDITypeFont* p = fontPane({a, b});
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(families(*p), std::vector<std::string>{"Helvetica"});
    EXPECT_TRUE(p->fontFacePopUp->isEnabled());
    EXPECT_GT(p->fontFacePopUp->numberOfItems(), 1u) << "Helvetica's faces (from its URW substitute)";
    EXPECT_EQ(p->fontFacePopUp->titleOfSelectedItem(), "Regular") << "the face of the text's font";
    // The sizes 12 and 18 disagree, so the field shows the mixed mark, while the family and face,
    // on which both texts agree, are still shown.
    EXPECT_EQ(p->fontSizeTextField->stringValue(), "--");
    // Differing sizes do not stop the pane from answering a font.
    ASSERT_TRUE(p->selectedFont().has_value()) << "the font found is the one the font commands convert";
    EXPECT_EQ(p->selectedFont()->familyName(), "Helvetica");
}

TEST_F(FontPaneTest, APlainTextGraphicAloneOrInAGroupIsInspectedAndChanged) {
    // A text graphic is a solid graphic that is no shape.
    auto plainText = [&](const std::string& text, double size) {
        auto g = std::make_shared<SolidGraphic>();
        g->setBounds({0, 0, 120, 30}, nullptr);
        draw::TextAttributes a;
        a.font = helvetica(size);
        g->textArea()->setContents(draw::AttributedString(text, a), nullptr);
        return g;
    };
    // The second pass wraps a new text graphic in a group and selects the group, so the pane has
    // to look inside it.
    for (bool grouped : {false, true}) {
        auto t = plainText("A text graphic", 14);
        std::shared_ptr<Graphic> shown = t;
        if (grouped) shown = Group::groupWithGraphics({t});
        layer->addGraphic(shown, nullptr);
        ZDITypeFont* p = fontPane({shown});
        ASSERT_NE(p, nullptr);
        // In both passes the inspected graphic is the text graphic itself, not the group around
        // it, and it is not counted among the shapes.
        EXPECT_EQ(group_->solidTextGraphics(), Graphics{t}) << grouped;
        EXPECT_EQ(group_->selectedGraphics(), Graphics{t}) << grouped;
        EXPECT_TRUE(group_->shapedGraphics().empty()) << grouped;
        EXPECT_EQ(p->inspectingSolidGraphics(), Graphics{t}) << grouped;
        EXPECT_TRUE(p->fontSizeTextField->isEnabled()) << grouped;
        EXPECT_EQ(p->fontSizeTextField->stringValue(), "14") << grouped;
        EXPECT_EQ(families(*p), std::vector<std::string>{"Helvetica"}) << grouped;
        // Takes the size from 14 to 30 through the field, and one undo brings 14 back.
        step([&] {
            p->fontSizeTextField->setStringValue("30");
            p->fontSizeAction(p->fontSizeTextField);
        });
        EXPECT_EQ(fontOf(*t).pointSize(), 30) << grouped;
        EXPECT_EQ(undo.undoActionName(), "Set Font Size") << grouped;
        undo.undo();
        EXPECT_EQ(fontOf(*t).pointSize(), 14) << grouped;
        // Clears the undone step too, so the second pass begins with an empty manager.
        undo.removeAllActions();
    }
}

TEST_F(FontPaneTest, TwoFamiliesShowNoFamilyAndNoFace) {
    auto a = textShape("one", helvetica(12)), b = textShape("two", draw::Font::withFamily("Nimbus Roman", 12));
    ZDITypeFont* p = fontPane({a, b});
    EXPECT_TRUE(families(*p).empty());
    // An index of -1 means that no item is selected.
    EXPECT_EQ(p->fontFamilyPopUp->indexOfSelectedItem(), -1);
    // Faces belong to one family, so with two families there is no list of faces to offer. The
    // size, 12 in both texts, is still shown.
    EXPECT_FALSE(p->fontFacePopUp->isEnabled());
    EXPECT_EQ(p->fontFacePopUp->titleOfSelectedItem(), "");
    EXPECT_EQ(p->fontSizeTextField->stringValue(), "12");
}

TEST_F(FontPaneTest, AnEmptyTextShowsTheDefaultFontAndNoKerning) {
    // The Helvetica given here has no character to sit on, so the pane is expected to show the
    // default font instead.
    auto a = textShape("", helvetica(12));
    ZDITypeFont* p = fontPane({a});
    const draw::Font def = fontFromFontInfo(defaultFontInfo());
    EXPECT_EQ(families(*p), std::vector<std::string>{def.familyName()});
    // The cast drops any fraction, so this comparison is for a default size in whole points.
    EXPECT_EQ(p->fontSizeTextField->stringValue(), std::to_string(int(def.pointSize())));
    EXPECT_FALSE(p->characterKerningCheckbox->isEnabled());
    EXPECT_EQ(p->characterKerningCheckbox->state(), kit::ControlState::Off);
    EXPECT_FALSE(p->characterSpacingTextField->isEnabled());
}

TEST_F(FontPaneTest, NothingSelectedDisablesEveryControl) {
    ZDITypeFont* p = fontPane({});
    // The element type is spelled out because the controls are of different classes and the list
    // could not deduce a common one.
    for (kit::Control* c : std::initializer_list<kit::Control*>{
             p->fontColorWell, p->fontFamilyPopUp, p->fontFacePopUp, p->fontSizeTextField, p->fontPanelButton,
             p->characterKerningCheckbox, p->characterSpacingTextField, p->interLineSpacingTextField})
        EXPECT_FALSE(c->isEnabled());
    EXPECT_TRUE(p->selectedTextAreas().empty());
    // With no graphics to work on, the pane answers that an action should be skipped.
    EXPECT_TRUE(p->skipIfNotEnabled());
}

TEST_F(FontPaneTest, KerningMixesSetTheCheckBoxAndTheSpacingField) {
    // No kerning value means the font's standard kerning, 0 means kerning turned off and another
    // number is a spacing. The box is On when all texts are standard, Mixed when standard stands
    // beside an explicit value, and Off when all are explicit. The field is disabled only when all
    // are standard, and shows "--" when the values differ, as for 2.5 and 1.0.
    struct Case {
        const char* name;
        std::vector<std::optional<double>> kerns;  // one shape per entry
        kit::ControlState state;
        bool fieldEnabled;
        std::string field;
    } cases[] = {
        {"standard only", {std::nullopt, std::nullopt}, kit::ControlState::On, false, "0"},
        {"off only", {0.0, 0.0}, kit::ControlState::Off, true, "0"},
        {"standard and off", {std::nullopt, 0.0}, kit::ControlState::Mixed, true, "--"},
        {"one spacing", {2.5}, kit::ControlState::Off, true, "2.5"},
        {"two spacings", {2.5, 1.0}, kit::ControlState::Off, true, "--"},
    };
    for (const Case& c : cases) {
        Graphics graphics;
        for (const auto& k : c.kerns) {
            auto g = textShape("kern", helvetica(12));
            // This is a copy: the changed kerning reaches the shape only through setContents
            // below.
            draw::AttributedString s = g->textArea()->contents();
            draw::TextAttributes a = s.attributesAtIndex(0);
            a.kerning = k;
            // Covers the whole text, 0 to 4 for "kern", so that a shape holds a single kerning
            // value.
            s.setAttributes(a, {0, s.length()});
            g->textArea()->setContents(s, nullptr);
            graphics.push_back(g);
        }
        ZDITypeFont* p = fontPane(graphics);
        EXPECT_EQ(p->characterKerningCheckbox->state(), c.state) << c.name;
        EXPECT_EQ(p->characterSpacingTextField->isEnabled(), c.fieldEnabled) << c.name;
        EXPECT_EQ(p->characterSpacingTextField->stringValue(), c.field) << c.name;
    }
}

TEST_F(FontPaneTest, TurningKerningOffRecordsItAndIsOneNamedStep) {
    auto a = textShape("kern", helvetica(12));
    ZDITypeFont* p = fontPane({a});
    p->characterKerningCheckbox->setState(kit::ControlState::Off);
    // Turning kerning off writes an explicit 0 into the text. Having no value would mean standard
    // kerning, which is what turning it on restores further down.
    step([&] { p->characterKerningAction(p->characterKerningCheckbox); });
    EXPECT_EQ(undo.undoActionName(), "Disable Kerning");
    EXPECT_EQ(a->textArea()->contents().attributesAtIndex(0).kerning, std::optional<double>(0.0));
    EXPECT_EQ(ZDFontManager::kerningStates(), std::set<int>{0});
    // Clears the 0 just recorded, so that an empty record after the next action shows that turning
    // kerning on adds nothing.
    ZDFontManager::reset();
    p->characterKerningCheckbox->setState(kit::ControlState::On);
    step([&] { p->characterKerningAction(p->characterKerningCheckbox); });
    EXPECT_EQ(undo.undoActionName(), "Enable Kerning");
    EXPECT_FALSE(a->textArea()->contents().attributesAtIndex(0).kerning.has_value());
    EXPECT_TRUE(ZDFontManager::kerningStates().empty()) << "turning kerning on records nothing";
    // The box has to allow the mixed state before it can be put into it.
    p->characterKerningCheckbox->setAllowsMixedState(true);
    p->characterKerningCheckbox->setState(kit::ControlState::Mixed);
    // Read before the undos, to show that there were steps to take back.
    const bool couldUndo = undo.canUndo();
    // Two undos take back the Enable and Disable steps. The stack is then empty, so a step made by
    // the mixed state would show.
    undo.undo();
    undo.undo();
    step([&] { p->characterKerningAction(p->characterKerningCheckbox); });
    EXPECT_TRUE(couldUndo);
    EXPECT_FALSE(undo.canUndo()) << "the mixed state changes nothing";
}

TEST_F(FontPaneTest, AFamilyThatIsNotInstalledShowsItsNameAndIsKept) {
    auto a = textShape("odd", draw::Font::withFamily("Zorvian Grotesk", 14));
    ZDITypeFont* p = fontPane({a});
    EXPECT_EQ(families(*p), std::vector<std::string>{"Zorvian Grotesk"});
    EXPECT_EQ(p->fontFamilyPopUp->titleOfSelectedItem(), "Zorvian Grotesk") << "listed among the canvas fonts";
    // A size change keeps the family the text names.
    p->fontSizeTextField->setStringValue("20");
    // The size is changed on the font the text names, not on whatever font stands in for it on
    // screen.
    step([&] { p->fontSizeAction(p->fontSizeTextField); });
    EXPECT_EQ(fontOf(*a).familyName(), "Zorvian Grotesk");
    EXPECT_EQ(fontOf(*a).pointSize(), 20);
}

TEST_F(FontPaneTest, AMissingFamilyOffNoCanvasIsListedFirst) {
    // Added to no layer, so there are no canvas fonts to list and the missing family has to get an
    // item of its own: item 0, with a separator after it. In the test above the same family is
    // found among the canvas fonts.
    auto prototype = std::make_shared<ShapedGraphic>();
    prototype->setBounds({0, 0, 50, 50}, nullptr);
    draw::TextAttributes attrs;
    attrs.font = draw::Font::withFamily("Zorvian Grotesk", 12);
    prototype->textArea()->setContents(draw::AttributedString("T", attrs), nullptr);
    ZDITypeFont* p = fontPane({prototype});
    EXPECT_EQ(p->fontFamilyPopUp->indexOfSelectedItem(), 0);
    EXPECT_EQ(p->fontFamilyPopUp->titleOfSelectedItem(), "Zorvian Grotesk");
    EXPECT_TRUE(p->fontFamilyPopUp->itemAtIndex(1)->isSeparatorItem());
}

TEST_F(FontPaneTest, TheFontPopUpListsTheCanvasFontsFirst) {
    auto a = textShape("one", draw::Font::withFamily("Nimbus Roman", 12));
    textShape("two", draw::Font::withFamily("DejaVu Sans", 12));  // not selected, on the canvas
    ZDITypeFont* p = fontPane({a});
    // The menu is built afresh, so the items read below reflect both texts now on the canvas.
    p->fontFamilyPopUp->rebuildMenu();
    kit::PopUpButton& popUp = *p->fontFamilyPopUp;
    // Four items at least: the disabled heading, the two canvas fonts and the separator.
    ASSERT_GE(popUp.numberOfItems(), 4u);
    EXPECT_EQ(popUp.itemAtIndex(0)->title(), "Canvas Fonts");
    EXPECT_FALSE(popUp.itemAtIndex(0)->isEnabled());
    // Added second but listed first: the fonts are in name order here, not in the order of the
    // shapes.
    EXPECT_EQ(popUp.itemAtIndex(1)->title(), "DejaVu Sans");
    EXPECT_EQ(popUp.itemAtIndex(2)->title(), "Nimbus Roman");
    EXPECT_TRUE(popUp.itemAtIndex(3)->isSeparatorItem());
    EXPECT_EQ(popUp.titleOfSelectedItem(), "Nimbus Roman");
}

// Each change is one named step over the unlocked graphics; undo restores all.
TEST_F(FontPaneTest, FamilySizeAndColorAreNamedStepsThatLeaveLockedGraphicsAlone) {
    // Each row must be false for Helvetica at 12 points, the text the shapes start with, since the
    // same test is used for the locked shape and again after undo.
    struct Case {
        const char* undoName;
        std::function<void(ZDITypeFont&)> act;
        std::function<bool(const Graphic&)> changed;
    } cases[] = {
        {"Set Font",
         [](ZDITypeFont& p) { p.fontFamilyPopUp->chooseItemAtIndex(p.fontFamilyPopUp->menu()->indexOfItem(p.fontFamilyPopUp->menu()->itemWithTitle("Nimbus Roman"))); },
         [](const Graphic& g) { return fontOf(g).familyName() == "Nimbus Roman"; }},
        {"Set Font",
         [](ZDITypeFont& p) {
             // Picks the last face, on the footing that the pop-up lists faces in the order of
             // availableMembersOfFamily. It has to differ from the face the text starts with, or
             // the row could not tell a change.
             const auto faces = draw::Font::availableMembersOfFamily("Helvetica");
             p.fontFacePopUp->selectItemAtIndex(long(faces.size()) - 1);
             // Selecting the item is followed here by the action, while the family row above uses
             // chooseItemAtIndex and makes no separate action call.
             p.fontFacePopUpAction(p.fontFacePopUp);
         },
         [](const Graphic& g) { return fontOf(g).postScriptName() == draw::Font::availableMembersOfFamily("Helvetica").back().postScriptName; }},
        {"Set Font Size",
         [](ZDITypeFont& p) {
             p.fontSizeTextField->setStringValue("36");
             p.fontSizeAction(p.fontSizeTextField);
         },
         [](const Graphic& g) { return fontOf(g).pointSize() == 36; }},
        {"Set Font Size",
         [](ZDITypeFont& p) { p.fontSizeTextField->selectItemAtIndex(13); },  // "144" from the list
         [](const Graphic& g) { return fontOf(g).pointSize() == 144; }},
        {"Set Font Color",
         [](ZDITypeFont& p) {
             p.fontColorWell->setSelectedColor(draw::Color::deviceRGB(1, 0, 0));
             p.fontColorWellAction(p.fontColorWell);
         },
         [](const Graphic& g) {
             return g.textArea()->contents().attributesAtIndex(0).foregroundColorOrDefault() == draw::Color::deviceRGB(1, 0, 0);
         }},
    };
    for (const Case& c : cases) {
        // The locked shape sits between the two unlocked ones in the selection, so the change has
        // to pass over it and go on to the last.
        auto a = textShape("a", helvetica(12)), locked = textShape("l", helvetica(12), true), b = textShape("b", helvetica(12));
        ZDITypeFont* p = fontPane({a, locked, b});
        step([&] { c.act(*p); });
        EXPECT_EQ(undo.undoActionName(), c.undoName);
        EXPECT_TRUE(c.changed(*a)) << c.undoName;
        EXPECT_TRUE(c.changed(*b)) << c.undoName;
        EXPECT_FALSE(c.changed(*locked)) << c.undoName;
        // A single undo has to restore both shapes and leave the stack empty, which also gives the
        // next row a clean count.
        undo.undo();
        EXPECT_FALSE(c.changed(*a)) << c.undoName;
        EXPECT_FALSE(c.changed(*b)) << c.undoName;
        EXPECT_FALSE(undo.canUndo()) << c.undoName << ": one step";
    }
}

TEST_F(FontPaneTest, ATextSizeChangeAlsoSetsTheFontNewTextGets) {
    auto a = textShape("a", helvetica(12));
    ZDITypeFont* p = fontPane({a});
    p->fontSizeTextField->setStringValue("30");
    step([&] { p->fontSizeAction(p->fontSizeTextField); });
    // The size is written to the shape's font style as well as to the characters already in its
    // text.
    ASSERT_TRUE(a->fontStyle());
    EXPECT_EQ(a->fontStyle()->font().pointSize(), 30);
}

TEST_F(FontPaneTest, AToolPrototypeChangesWithoutAnUndoName) {
    auto prototype = std::make_shared<ShapedGraphic>();  // on no canvas: no undo manager
    prototype->setBounds({0, 0, 50, 50}, nullptr);
    draw::TextAttributes attrs;
    attrs.font = helvetica(12);
    prototype->textArea()->setContents(draw::AttributedString("T", attrs), nullptr);
    ZDITypeFont* p = fontPane({prototype});
    p->fontSizeTextField->setStringValue("48");
    // Called without step: the prototype has no undo manager, so the change must work without one
    // and leave the fixture's manager empty.
    p->fontSizeAction(p->fontSizeTextField);
    EXPECT_EQ(fontOf(*prototype).pointSize(), 48);
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(FontPaneTest, BadSizesBeepAndWriteNothing) {
    auto a = textShape("a", helvetica(12));
    ZDITypeFont* p = fontPane({a});
    // Text that is no plain number, zero, a negative size and a size as large as 5000 are refused
    // with a beep. The mixed mark and an empty field count as nothing entered, so they are passed
    // over in silence.
    struct Case {
        const char* text;
        bool beeps;
    } cases[] = {{"abc", true}, {"0", true}, {"-4", true}, {"5000", true}, {"12pt", true}, {"--", false}, {"", false}};
    for (const Case& c : cases) {
        // The count runs on over the rows, so each row is compared with the value just before its
        // own action.
        const int beeps = app->beepCount();
        p->fontSizeTextField->setStringValue(c.text);
        step([&] { p->fontSizeAction(p->fontSizeTextField); });
        EXPECT_EQ(app->beepCount(), beeps + (c.beeps ? 1 : 0)) << c.text;
        EXPECT_EQ(fontOf(*a).pointSize(), 12) << c.text;
        // The step opens and closes an undo group even for a refused size; an empty group must
        // leave nothing to undo.
        EXPECT_FALSE(undo.canUndo()) << c.text;
    }
    // The spacing fields show "--" for differing values too, so committing it must leave those
    // values alone.
    for (const char* mixed : {"--"}) {
        p->characterSpacingTextField->setStringValue(mixed);
        step([&] { p->characterSpacingAction(p->characterSpacingTextField); });
        p->interLineSpacingTextField->setStringValue(mixed);
        step([&] { p->interLineSpacingAction(p->interLineSpacingTextField); });
        EXPECT_FALSE(undo.canUndo()) << "\"--\" committed adds no step";
    }
}

TEST_F(FontPaneTest, SpacingActionsAreNamedAndRecordTheLineSpacing) {
    auto a = textShape("a", helvetica(12)), b = textShape("b", helvetica(12));
    ZDITypeFont* p = fontPane({a, b});
    p->characterSpacingTextField->setStringValue("1.5");
    step([&] { p->characterSpacingAction(p->characterSpacingTextField); });
    EXPECT_EQ(undo.undoActionName(), "Set Character Spacing");
    // The kerning is read from the second shape and the line spacing below from the first, though
    // each action was given both.
    EXPECT_EQ(b->textArea()->contents().attributesAtIndex(0).kerning, std::optional<double>(1.5));
    // Fills the shared record with 2 as a multiple. The action then has to replace the amount with
    // 4 and leave the multiple flag as it was.
    ZDFontManager::setInterLineSpacing(2, true);
    p->interLineSpacingTextField->setStringValue("4");
    step([&] { p->interLineSpacingAction(p->interLineSpacingTextField); });
    EXPECT_EQ(undo.undoActionName(), "Set Inter-Line Spacing");
    EXPECT_EQ(a->textArea()->interLineSpacing(), std::optional<double>(4));
    EXPECT_EQ(ZDFontManager::interLineSpacing(), 4);
    EXPECT_TRUE(ZDFontManager::isInterLineSpacingMultiple()) << "the multiplicity read before the change";
}

TEST_F(FontPaneTest, ConvertFontUsesTheFaceOrSizeBeingSetElseTheSelectedFamily) {
    auto a = textShape("a", draw::Font::withFamily("Nimbus Roman", 12));
    ZDITypeFont* p = fontPane({a});
    // No face or size is being set at this point, so the selection gives the family and the
    // argument gives the size: Helvetica at 20 becomes Nimbus Roman at 20.
    const draw::Font converted = p->convertFont(helvetica(20));
    EXPECT_EQ(converted.familyName(), "Nimbus Roman");
    EXPECT_EQ(converted.pointSize(), 20);
}


TEST_F(FontPaneTest, TheCanvasFontsAreListedByFaceAndChoosingOneSetsFamilyAndFace) {
    auto a = textShape("one", draw::Font::withFamily("Nimbus Roman", 12));
    auto bold = draw::Font::withFamily("Nimbus Roman", 12).withWeight(draw::FontWeightBold);
    // The rest of the test needs an installed bold face, so it stops here if the weight did not
    // take.
    ASSERT_TRUE(bold.isBold());
    textShape("two", bold);  // on the canvas, not selected
    // A run without a font ends that text: what follows it is not listed.
    auto odd = std::make_shared<ShapedGraphic>();
    odd->setBounds({0, 200, 80, 40}, nullptr);
    // Builds three runs: "x" with the default attributes, "y" with no font, and "z" in DejaVu
    // Sans, which is the one that must stay off the list.
    draw::AttributedString text("x", draw::AttributedString::defaultAttributes());
    text.append(draw::AttributedString("y", draw::TextAttributes{}));
    draw::TextAttributes late = draw::AttributedString::defaultAttributes();
    late.font = draw::Font::withFamily("DejaVu Sans", 12);
    text.append(draw::AttributedString("z", late));
    odd->textArea()->setContents(text, nullptr);
    // Index 1 is "y". It is read back from the shape, because the missing font has to survive
    // setContents for the check on DejaVu Sans to mean anything.
    const bool fontless = !odd->textArea()->contents().attributesAtIndex(1).font.has_value();
    layer->addGraphic(odd, nullptr);

    ZDITypeFont* p = fontPane({a});
    std::vector<std::string> titles;
    for (const auto& d : p->documentFontDescriptors()) titles.push_back(d.title());
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Nimbus Roman"), titles.end());
    // The plain face is listed by its family name alone, the bold one by family and face name.
    const std::string boldTitle = "Nimbus Roman " + bold.faceName();
    EXPECT_NE(std::find(titles.begin(), titles.end(), boldTitle), titles.end());
    ASSERT_TRUE(fontless) << "the text keeps its run without a font";
    EXPECT_EQ(std::find(titles.begin(), titles.end(), "DejaVu Sans"), titles.end());

    p->fontFamilyPopUp->rebuildMenu();
    kit::Menu& menu = *p->fontFamilyPopUp->menu();
    EXPECT_EQ(p->fontFamilyPopUp->itemAtIndex(0)->title(), "Canvas Fonts");
    kit::MenuItem* item = menu.itemWithTitle(boldTitle);
    ASSERT_NE(item, nullptr);
    // The tag marks an item as one of the canvas's fonts, which stands for a face and not just for
    // a family.
    EXPECT_EQ(item->tag(), ZUIFontPopUpButton::DocumentFontTag);
    // The selected text starts in the plain face of the same family, so only the change to bold
    // shows that the item was applied.
    step([&] { p->fontFamilyPopUp->chooseItemAtIndex(menu.indexOfItem(item)); });
    EXPECT_EQ(fontOf(*a).familyName(), "Nimbus Roman");
    EXPECT_TRUE(fontOf(*a).isBold()) << "the face comes with the family";
    EXPECT_EQ(undo.undoActionName(), "Set Font");
}

// The text colour pop-up offers the pane base's accent colours.
TEST_F(FontPaneTest, TheTextColourPopUpOffersTheAccentColours) {
    auto* p = fontPane({textShape("a", helvetica(12))});
    ASSERT_NE(p->fontColorWell, nullptr);
    EXPECT_EQ(p->fontColorWell->availableColorsAndNames(), ZDDisclosableInspector::accentColorsAndNames());
    // Plain text is black in grey: the pop-up names it as the accent it looks like.
    const auto black = ZDDisclosableInspector::accentColorsAndNames().front();
    // The well holds the accent's own colour value, which lets the pop-up find its item and show
    // the accent's name.
    EXPECT_EQ(p->fontColorWell->selectedColor(), black.first);
    EXPECT_EQ(p->fontColorWell->titleOfSelectedItem(), black.second);
}

}  // namespace
