// The shared font manager and its panel: conversion of fonts and attributes,
// the actions the panel sends along the chain, its modes and its visibility.

#include <algorithm>

#include "KitTestEnvironment.h"
#include "kit/Button.h"
#include "kit/ColorWell.h"
#include "kit/FontManager.h"
#include "kit/FontPanel.h"
#include "kit/PopUpButton.h"
#include "kit/TextField.h"
#include "kit/View.h"
#include "kit/Window.h"

using namespace kit;

namespace {

// A view of a document window that takes the panel's changes and limits its modes.
struct FontReceiver : View, FontPanelModeValidation {
    unsigned modes = FontPanelModeMask::Standard;
    // Results are kept for each action in order, so a test can check both the number of changes
    // sent and the last one.
    std::vector<draw::Font> fonts;                 // what convertFont gave for `held`
    std::vector<draw::TextAttributes> attributes;  // what convertAttributes gave for `heldAttributes`
    // Filled before the sender's type is looked at, so an action from an unexpected sender is
    // counted too.
    std::vector<Object*> senders;
    // Bold and 12 points, so that a test can see which traits survive a change of something else.
    // The receiver never stores a converted font back, so each conversion starts from this one.
    draw::Font held = draw::Font::withFamily("Liberation Serif", 12, draw::FontWeightBold);
    draw::TextAttributes heldAttributes;

    // Needed for makeFirstResponder in SetUp: the panel's actions and the question about its modes
    // reach this view through the responder chain.
    bool acceptsFirstResponder() const override { return true; }
    unsigned validModesForFontPanel(FontPanel&) override { return modes; }
    // Maps the action names to the methods below and passes View's own table along, so the actions
    // of the base class still work. The table is built once, at the first call.
    const ActionTable& actionTable() const override {
        static const ActionTable t = ActionTable::of<FontReceiver>(
            View::actionTable(),
            {{"changeFont:", &FontReceiver::changeFont}, {"changeAttributes:", &FontReceiver::changeAttributes}});
        return t;
    }
    // The action carries no font. The receiver hands its own font to the sender, which returns it
    // with the user's change applied.
    void changeFont(Object* sender) {
        senders.push_back(sender);
        if (auto* m = dynamic_cast<FontManager*>(sender)) fonts.push_back(m->convertFont(held));
    }
    // The same exchange as for fonts, but the sender is the attribute converter and not the
    // manager.
    void changeAttributes(Object* sender) {
        senders.push_back(sender);
        if (auto* c = dynamic_cast<FontAttributeConverter*>(sender))
            attributes.push_back(c->convertAttributes(heldAttributes));
    }
};

class FontPanelTest : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        // The manager is shared by the whole process, so a change or selection left by an earlier
        // test would otherwise show up here.
        FontManager::shared().resetForTesting();
        window = std::make_unique<Window>(draw::Rect(100, 100, 400, 300));
        auto r = std::make_unique<FontReceiver>();
        // Kept as a plain pointer because the content view takes ownership in the next step; it is
        // valid as long as the window is.
        receiver = r.get();
        window->contentView()->addSubview(std::move(r));
        window->makeKeyAndOrderFront();
        ASSERT_TRUE(window->makeFirstResponder(receiver));
    }
    void TearDown() override {
        // The manager is reset while the window and its receiver still exist, and the window goes
        // before the base class tears down.
        FontManager::shared().resetForTesting();
        window->close();
        window.reset();
        KitTest::TearDown();
    }
    FontManager& fm() { return FontManager::shared(); }

    std::unique_ptr<Window> window;
    FontReceiver* receiver = nullptr;
};

TEST_F(FontPanelTest, ConvertFontReplacesOnlyWhatTheUserChanged) {
    const draw::Font boldSerif = draw::Font::withFamily("Liberation Serif", 12, draw::FontWeightBold);
    // Without a change, the conversion gives back an equal font.
    EXPECT_EQ(fm().convertFont(boldSerif), boldSerif);  // nothing changed yet

    fm().modifyFontFamily("Liberation Mono");
    draw::Font f = fm().convertFont(boldSerif);
    EXPECT_EQ(f.familyName(), "Liberation Mono");
    EXPECT_EQ(f.pointSize(), 12);
    EXPECT_TRUE(f.isBold());

    // A new change takes the place of the last one and does not add to it: after the size is set,
    // the family is Serif again and not Mono.
    fm().modifyFontSize(30);
    f = fm().convertFont(boldSerif);
    EXPECT_EQ(f.familyName(), "Liberation Serif");
    EXPECT_EQ(f.pointSize(), 30);
    EXPECT_TRUE(f.isBold());

    // A face of another family gives its weight and slant to fonts of other families.
    auto members = draw::Font::availableMembersOfFamily("Liberation Sans");
    // Looks for a slanted face lighter than 600, so that the conversion of a bold font must both
    // add the slant and take away the weight.
    auto italic = std::find_if(members.begin(), members.end(),
                               [](const draw::FontMember& m) { return m.italic && m.weight < 600; });
    ASSERT_NE(italic, members.end());
    fm().modifyFontFace(*italic, "Liberation Sans");
    f = fm().convertFont(boldSerif);
    EXPECT_EQ(f.familyName(), "Liberation Serif");
    EXPECT_TRUE(f.isItalic());
    EXPECT_FALSE(f.isBold());
    // A font of the face's own family gets exactly that face, compared by its PostScript name, and
    // keeps its size of 20.
    f = fm().convertFont(draw::Font::withFamily("Liberation Sans", 20));
    EXPECT_EQ(f.postScriptName(), italic->postScriptName);
    EXPECT_EQ(f.pointSize(), 20);

    // A size that is not positive changes nothing and sends nothing.
    const std::size_t sent = receiver->senders.size();
    // The count was taken just before, since the changes above have already sent actions to the
    // receiver.
    fm().modifyFontSize(0);
    EXPECT_EQ(receiver->senders.size(), sent);
}

TEST_F(FontPanelTest, ConvertAttributesAppliesTheLastEffect) {
    // Starts with a double underline and blue text, so that each case can show what it replaces
    // and what it leaves alone.
    draw::TextAttributes start;
    start.underlineStyle = draw::UnderlineStyle::Double;
    start.foregroundColor = draw::Color::calibratedRGB(0, 0, 1);
    struct Case {
        FontEffectChange change;
        std::function<bool(const draw::TextAttributes&)> holds;
    };
    const draw::Color red = draw::Color::calibratedRGB(1, 0, 0);
    // Turning the underline on makes the double one single, and a strikethrough leaves the
    // underline in place. The colour cases pass false for the on flag and still apply their
    // colour. The document colour goes to the background and must not touch the blue text.
    const std::vector<Case> cases = {
        {{FontEffectChange::Kind::Underline, false, {}}, [](auto& a) { return !a.underlineStyle; }},
        {{FontEffectChange::Kind::Underline, true, {}},
         [](auto& a) { return a.underlineStyle == draw::UnderlineStyle::Single; }},
        {{FontEffectChange::Kind::Strikethrough, true, {}},
         [](auto& a) { return a.strikethroughStyle == draw::UnderlineStyle::Single && a.underlineStyle; }},
        {{FontEffectChange::Kind::TextColor, false, red}, [&](auto& a) { return a.foregroundColor == red; }},
        {{FontEffectChange::Kind::DocumentColor, false, red},
         [&](auto& a) { return a.backgroundColor == red && a.foregroundColor != red; }},
        {{FontEffectChange::Kind::Shadow, true, {}}, [](auto& a) { return a.shadow.has_value(); }},
    };
    for (const auto& c : cases) {
        // A fresh converter for each case keeps the effects from mixing.
        FontAttributeConverter converter;
        converter.setChange(c.change);
        EXPECT_TRUE(c.holds(converter.convertAttributes(start))) << int(c.change.kind) << " " << c.change.on;
    }
    // A converter that was given no change returns the attributes as they were.
    FontAttributeConverter none;
    EXPECT_EQ(none.convertAttributes(start), start);
}

TEST_F(FontPanelTest, PanelSendsAlongTheMainWindowsChainWithTheManagerAndConverterAsSenders) {
    fm().setSelectedFont(draw::Font::withFamily("Liberation Serif", 12), false);
    // Also creates the panel, which is why asking for it with false, meaning without making one,
    // finds it afterwards.
    fm().orderFrontFontPanel(nullptr);
    FontPanel* panel = fm().fontPanel(false);
    ASSERT_NE(panel, nullptr);
    panel->makeKeyWindow();  // the panel may be key; the document window stays main
    EXPECT_TRUE(window->isMainWindow());
    // Because the panel cannot become main, making it key leaves the document window main, and the
    // actions go to the receiver there.
    EXPECT_FALSE(panel->canBecomeMainWindow());
    EXPECT_EQ(panel->level(), WindowLevel::Floating);

    // The panel shows the selected font.
    EXPECT_EQ(panel->familyPopUp().titleOfSelectedItem(), "Liberation Serif");
    EXPECT_EQ(panel->sizeField().stringValue(), "12");

    // Size from the list.
    auto sizes = FontPanel::standardSizes();
    // The position in the list of standard sizes serves as the item's index, so the pop-up must
    // list the sizes in the same order.
    const long index24 = long(std::find(sizes.begin(), sizes.end(), 24.0) - sizes.begin());
    panel->sizePopUp().chooseItemAtIndex(index24);
    ASSERT_EQ(receiver->fonts.size(), 1u);
    EXPECT_EQ(receiver->senders.back(), &fm());
    EXPECT_EQ(receiver->fonts.back().pointSize(), 24);
    EXPECT_TRUE(receiver->fonts.back().isBold());  // the receiver's own face is kept
    EXPECT_EQ(panel->sizeField().stringValue(), "24");

    // Typed size; a bad one beeps and sends nothing.
    panel->sizeField().setStringValue("17.5");
    // Setting the field's text sends nothing by itself; this action reads the field and passes the
    // size on. Sizes with a fraction are accepted.
    panel->sizeEntered(nullptr);
    ASSERT_EQ(receiver->fonts.size(), 2u);
    EXPECT_EQ(receiver->fonts.back().pointSize(), 17.5);
    const int beeps = app->beepCount();
    panel->sizeField().setStringValue("-3");
    // The negative size is dropped with one beep, and the field goes back to 17.5, the last size
    // that was accepted.
    panel->sizeEntered(nullptr);
    EXPECT_EQ(receiver->fonts.size(), 2u);
    EXPECT_EQ(app->beepCount(), beeps + 1);
    EXPECT_EQ(panel->sizeField().stringValue(), "17.5");

    // Family.
    const auto families = FontPanel::familiesOfCollection(0);
    const long mono = long(std::find(families.begin(), families.end(), "Liberation Mono") - families.begin());
    // A family that is not installed would give the index one past the end, which must not be
    // chosen.
    ASSERT_LT(std::size_t(mono), families.size());
    panel->familyPopUp().chooseItemAtIndex(mono);
    // The third font: one from the size list, one typed, and this one. The refused size added
    // none.
    ASSERT_EQ(receiver->fonts.size(), 3u);
    EXPECT_EQ(receiver->fonts.back().familyName(), "Liberation Mono");
    EXPECT_GT(panel->facePopUp().numberOfItems(), 1u);  // the faces of the new family

    // Effects go with the attribute converter.
    panel->underlineButton().performClick();
    ASSERT_EQ(receiver->attributes.size(), 1u);
    EXPECT_EQ(receiver->senders.back(), &fm().attributeConverter());
    EXPECT_EQ(receiver->attributes.back().underlineStyle, draw::UnderlineStyle::Single);
    // The second click switches the button off, and the converter then removes the underline.
    panel->underlineButton().performClick();
    EXPECT_FALSE(receiver->attributes.back().underlineStyle);
    panel->shadowButton().performClick();
    EXPECT_TRUE(receiver->attributes.back().shadow);
    // Answers in place of the colour panel, so the click on the well finishes at once with this
    // green. The handler is set for the class and not for one well, so it is cleared again below.
    ColorWell::setColorPanelHandler([](ColorWell&) { return draw::Color::calibratedRGB(0, 0.5, 0); });
    panel->textColorWell().performClick();
    ColorWell::setColorPanelHandler(nullptr);
    EXPECT_EQ(receiver->attributes.back().foregroundColor, draw::Color::calibratedRGB(0, 0.5, 0));
    // Two clicks on the underline, one on the shadow and one on the colour well, each sending one
    // action.
    EXPECT_EQ(receiver->attributes.size(), 4u);
}

TEST_F(FontPanelTest, ModesComeFromTheChainAndHideWhatIsNotOffered) {
    receiver->modes = 0x1707;
    fm().orderFrontFontPanel(nullptr);
    FontPanel* panel = fm().fontPanel(false);
    // The panel took its mode from the receiver's answer when it was ordered front; the visible
    // parts below follow from it.
    EXPECT_EQ(panel->mode(), 0x1707u);
    EXPECT_FALSE(panel->facePopUp().isHidden());
    EXPECT_FALSE(panel->sizeField().isHidden());
    EXPECT_FALSE(panel->collectionPopUp().isHidden());
    EXPECT_FALSE(panel->underlineButton().isHidden());
    EXPECT_FALSE(panel->strikethroughButton().isHidden());
    EXPECT_FALSE(panel->textColorWell().isHidden());
    EXPECT_FALSE(panel->shadowButton().isHidden());
    EXPECT_TRUE(panel->documentColorWell().isHidden());
    // A part that is not offered sends nothing.
    panel->documentColorChosen(nullptr);
    // The action was called directly, past the hidden control, so the panel itself must check the
    // mode before it sends.
    EXPECT_TRUE(receiver->senders.empty());

    // Size only: face, collection and effects go; nothing overlaps the size row.
    receiver->modes = FontPanelModeMask::Size;
    // Asks the chain again, as a new value in the receiver has no effect on the panel until then.
    fm().updatePanelModes();
    EXPECT_TRUE(panel->facePopUp().isHidden());
    EXPECT_TRUE(panel->underlineButton().isHidden());
    EXPECT_FALSE(panel->sizePopUp().isHidden());
    // With the origin at the bottom, the size row's upper edge must lie under the family pop-up's
    // lower edge.
    EXPECT_LT(panel->sizeField().frame().maxY(), panel->familyPopUp().frame().minY());

    // Without a responder that answers, the standard modes.
    window->makeFirstResponder(nullptr);
    // The receiver is out of the chain now, so its answer of Size no longer counts.
    fm().updatePanelModes();
    EXPECT_EQ(panel->mode(), FontPanelModeMask::Standard);
    EXPECT_FALSE(panel->documentColorWell().isHidden());
}

TEST_F(FontPanelTest, PanelIsMadeOnDemandAndShowsNothingWithoutASelection) {
    // With false the manager only reports an existing panel, and after the reset in SetUp there is
    // none.
    EXPECT_EQ(fm().fontPanel(false), nullptr);
    EXPECT_FALSE(fm().isFontPanelVisible());
    FontPanel* panel = fm().fontPanel(true);
    ASSERT_NE(panel, nullptr);
    // Creating the panel does not show it; that takes orderFrontFontPanel.
    EXPECT_FALSE(fm().isFontPanelVisible());
    fm().orderFrontFontPanel(nullptr);
    EXPECT_TRUE(fm().isFontPanelVisible());
    EXPECT_EQ(fm().fontPanel(true), panel);  // one panel

    draw::TextAttributes a;
    a.strikethroughStyle = draw::UnderlineStyle::Single;
    // The flag says that the selection holds several fonts, which the preview then tells in words
    // in place of one font's sample.
    fm().setSelectedFont(draw::Font::withFamily("DejaVu Sans", 14), true);
    fm().setSelectedAttributes(a, false);
    EXPECT_EQ(panel->strikethroughButton().state(), ControlState::On);
    EXPECT_EQ(panel->underlineButton().state(), ControlState::Off);
    EXPECT_NE(panel->previewField().stringValue().find("Multiple"), std::string::npos);

    // No font and empty attributes stand for no selection: the size is blank, no family is chosen
    // (index -1), and the strikethrough set before is switched off again.
    fm().setSelectedFont(std::nullopt, false);
    fm().setSelectedAttributes({}, false);
    EXPECT_EQ(panel->sizeField().stringValue(), "");
    EXPECT_EQ(panel->familyPopUp().indexOfSelectedItem(), -1);
    EXPECT_EQ(panel->strikethroughButton().state(), ControlState::Off);
    panel->orderOut(nullptr);
    EXPECT_FALSE(fm().isFontPanelVisible());
}

}  // namespace
