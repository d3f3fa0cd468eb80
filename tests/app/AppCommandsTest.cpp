/*
 * Sends the text, font, style and magnet commands of DravelAppDelegate to a controller and checks
 * the graphics, the undo stack and the pasteboards afterwards. The controller finds its targets
 * through a static provider that the fixture installs, so a test chooses them by assigning the
 * inspectable list before it validates or sends a command. Whether a command is offered is asked
 * with menu items built on the spot. A command leaves its automatic undo group open, so the group
 * has to be closed before its name is read or the command is undone. The pasteboards, the
 * providers and the font manager are shared by the process and are cleared or reset around their
 * use.
 */
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "app/DravelAppDelegate.h"
#include "draw/AttributedString.h"
#include "draw/Color.h"
#include "draw/Font.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "kit/Application.h"
#include "kit/ColorWell.h"
#include "kit/FontManager.h"
#include "kit/Menu.h"
#include "kit/Pasteboard.h"

namespace {

using Graphics = DravelAppDelegate::Graphics;

// Holds a canvas with three rectangles, a controller and the undo manager that records the
// changes. The controller knows nothing of the canvas: the inspectable list is the link between
// them, and it starts empty in each test.
class AppCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        // The undo manager is set before the canvas is made and filled, so the graphics belong to
        // a portfolio that already records into it.
        portfolio.setUndoManager(&undo);
        canvas = portfolio.addModelWithUndoManager(nullptr);
        for (int i = 0; i < 3; ++i) {
            // The left edges are 10, 50 and 90 with a width of 30, so neighbours lie 10 apart and
            // do not overlap.
            auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {10.0 + 40 * i, 10, 30, 30});
            canvas->addGraphic(g, nullptr);
            graphics.push_back(g);
        }
        // The lambda reads the member at each call, so a test can assign a new list at any time
        // without installing the provider again.
        DravelAppDelegate::setInspectableGraphicsProvider([this] { return inspectable; });
        // Both pasteboards outlive a test. A style, font or magnet list left by an earlier one
        // would enable the paste items that the tests expect to be off at first.
        kit::Pasteboard::general().clearContents();
        kit::Pasteboard::withName(kit::PasteboardNameFont).clearContents();
        // Drops whatever building the canvas recorded, so that undo names and canUndo() speak of
        // the test's own actions.
        undo.removeAllActions();
    }
    // The provider is static and holds this fixture's address, so it must go before the fixture
    // does.
    void TearDown() override { DravelAppDelegate::setInspectableGraphicsProvider(nullptr); }

    // The cast is unchecked. It holds because SetUp fills the list with nothing but shaped
    // graphics; the index must be 0, 1 or 2.
    ShapedGraphic& g(int i) { return static_cast<ShapedGraphic&>(*graphics[i]); }
    // Ends the command's undo step and answers its name.
    std::string step() {
        // The command's group is still open at this point. An empty name in the answer means that
        // no named step was recorded.
        undo.endAutomaticGroupIfOpen();
        return undo.undoActionName();
    }
    // Validation may also change an item's title or state, which is lost here with the temporary
    // item. A test that looks at those builds its own item and keeps it.
    bool enabled(const char* action, long tag = 0) {
        kit::MenuItem item("Item", kit::Selector(action));
        item.setTag(tag);
        return controller.validateMenuItem(item);
    }

    // The order of these members matters. The controller is built from the paths of the temporary
    // home and from the defaults, so both come before it. The portfolio is given the address of
    // the undo manager, so it comes after it and is destroyed first.
    apptest::TempHome home;
    fnd::UserDefaults defaults{""};
    DravelAppDelegate controller{defaults, nullptr, (home.root() / "t").string(), (home.root() / "s").string(), ""};
    fnd::UndoManager undo;
    ZDPortfolio portfolio;
    std::shared_ptr<ZDModel> canvas;
    Graphics graphics;
    Graphics inspectable;
};

// An empty list turns off the commands that need a graphic. The others stay on, even an action
// name such as someOtherAction: that stands for no particular command.
TEST_F(AppCommandsTest, ValidationWithoutAnythingInspectable) {
    for (const char* a : {"underline:", "bold:", "italicize:", "outline:", "strikeThrough:", "lowercase:", "allCaps:",
                          "smallCaps:", "titleCase:", "startCase:", "copyFont:", "pasteFont:", "copyMagnets:", "pasteMagnets:", "deleteMagnets:",
                          "copyGraphicStyle:", "pasteGraphicStyle:"})
        EXPECT_FALSE(enabled(a)) << a;
    for (const char* a : {"toggleContinuousSpellChecking:", "toggleGrammarChecking:", "showAboutPanel:",
                          "changeStencilDisplayPreference:", "someOtherAction:"})
        EXPECT_TRUE(enabled(a)) << a;
    kit::MenuItem window("Window", kit::Selector("newEditorWindow:"));
    // The title is set although the item is refused, so a disabled item still shows the right
    // words.
    EXPECT_FALSE(controller.validateMenuItem(window));
    EXPECT_EQ(window.title(), "New Window on Document");

    defaults.setBool("ContinuallyCheckSpelling", true);
    kit::MenuItem spelling("Spelling", kit::Selector("toggleContinuousSpellChecking:"));
    controller.validateMenuItem(spelling);
    EXPECT_EQ(spelling.state(), kit::ControlState::On);

    // The check mark goes to the item whose tag equals the stored number. With 2 stored, tag 2 is
    // marked; the same item with tag 1 loses its mark again, so validation clears as well as sets.
    defaults.setInteger(StencilBrowserDisplayPreference, 2);
    kit::MenuItem mode("Mode", kit::Selector("changeStencilDisplayPreference:"));
    mode.setTag(2);
    controller.validateMenuItem(mode);
    EXPECT_EQ(mode.state(), kit::ControlState::On);
    mode.setTag(1);
    controller.validateMenuItem(mode);
    EXPECT_EQ(mode.state(), kit::ControlState::Off);
    // An unsaved stencil or no document: nothing to submit.
    EXPECT_FALSE(enabled("submitToKessavale:"));
}

// With something inspectable the Capitalization items are all on and none
// carries a check mark, whatever the text's case.
TEST_F(AppCommandsTest, CapitalizationItemsAreOnWithoutACheckMark) {
    g(0).setTextContents("HELLO", nullptr);
    inspectable = {graphics[0]};
    for (const char* a : {"lowercase:", "allCaps:", "smallCaps:", "titleCase:", "startCase:"}) {
        kit::MenuItem item("Item", kit::Selector(a));
        // One item starts as on and the other as off, and both must keep their state. Either one
        // alone would also pass if validation set a fixed state.
        item.setState(kit::ControlState::On);
        EXPECT_TRUE(controller.validateMenuItem(item)) << a;
        EXPECT_EQ(item.state(), kit::ControlState::On) << a << ": validation leaves the state alone";
        kit::MenuItem fresh("Item", kit::Selector(a));
        EXPECT_TRUE(controller.validateMenuItem(fresh)) << a;
        EXPECT_EQ(fresh.state(), kit::ControlState::Off) << a;
    }
}

TEST_F(AppCommandsTest, CopyStyleNeedsExactlyOneAndPasteSkipsLockedGraphics) {
    // A style is copied from one source, so with two graphics there is no telling which is meant
    // and the item is off.
    inspectable = {graphics[0], graphics[1]};
    EXPECT_FALSE(enabled("copyGraphicStyle:"));
    inspectable = {graphics[0]};
    EXPECT_TRUE(enabled("copyGraphicStyle:"));
    // The graphic could take a style, but the pasteboard was cleared in SetUp and holds none yet.
    EXPECT_FALSE(enabled("pasteGraphicStyle:"));

    const auto red = draw::Color::calibratedRGB(1, 0, 0, 1);
    g(0).setFillStyle(FillStyleElement::fillWithColor(red), nullptr);
    controller.copyGraphicStyle(nullptr);
    EXPECT_TRUE(enabled("pasteGraphicStyle:"));

    g(2).setIsLocked(true, nullptr);
    inspectable = {graphics[1], graphics[2]};
    // Cleared after the locking above, so that the step named below can come from the paste alone.
    undo.removeAllActions();
    controller.pasteGraphicStyle(nullptr);
    EXPECT_EQ(step(), "Paste Style");
    EXPECT_EQ(g(1).fillStyle()->color(), red);
    EXPECT_NE(g(2).fillStyle()->color(), red);
    // Works on the whole paste because step() has already closed the group.
    undo.undo();
    EXPECT_NE(g(1).fillStyle()->color(), red);

    // Only locked graphics: nothing changes and no step is named.
    inspectable = {graphics[2]};
    undo.removeAllActions();
    controller.pasteGraphicStyle(nullptr);
    EXPECT_EQ(step(), "");
}

TEST_F(AppCommandsTest, MagnetsTravelAsTextAndPasteIsUndoable) {
    // The source has two magnets, one target has a different one and the other target has none.
    // The paste must replace and not add: the second graphic ends with two magnets, not three.
    g(0).setMagnetPositions({{-1, 0}, {1, 0}}, nullptr);
    g(1).setMagnetPositions({{0, 1}}, nullptr);
    inspectable = {graphics[0]};
    EXPECT_TRUE(enabled("copyMagnets:"));
    EXPECT_FALSE(enabled("pasteMagnets:"));
    controller.copyMagnets(nullptr);
    auto text = kit::Pasteboard::general().dataForType(DravelAppDelegate::GraphicMagnetType);
    ASSERT_TRUE(text);
    // The data is searched as plain text, since the format is a readable property list with this
    // key.
    EXPECT_NE(text->find("magnets"), std::string::npos);

    inspectable = {graphics[1], graphics[2]};
    EXPECT_TRUE(enabled("pasteMagnets:"));
    controller.pasteMagnets(nullptr);
    EXPECT_EQ(step(), "Paste Magnets");
    const std::vector<draw::Point> expected = {{-1, 0}, {1, 0}};
    EXPECT_EQ(g(1).magnetPositions(), expected);
    EXPECT_EQ(g(2).magnetPositions(), expected);
    undo.undo();
    EXPECT_EQ(g(1).magnetPositions(), (std::vector<draw::Point>{{0, 1}}));

    // A graphic without magnets copies an empty list, whose paste removes them.
    g(0).setMagnetPositions({}, nullptr);
    inspectable = {graphics[0]};
    // An empty list on the pasteboard is not the same as no list. The first clears the target's
    // magnets, while the second leaves the paste item off.
    controller.copyMagnets(nullptr);
    inspectable = {graphics[1]};
    controller.pasteMagnets(nullptr);
    EXPECT_TRUE(g(1).magnetPositions().empty());

    // Text that is not a magnet list pastes nothing.
    g(1).setMagnetPositions({{0, 1}}, nullptr);
    kit::Pasteboard::general().declareTypes({DravelAppDelegate::GraphicMagnetType}, nullptr);
    // The key is right but its entry is no point, so the text gets as far as the list and fails
    // there. The graphic keeps its one magnet instead of losing it to an empty result.
    kit::Pasteboard::general().setData("{ magnets = (\"no point\"); }", DravelAppDelegate::GraphicMagnetType);
    controller.pasteMagnets(nullptr);
    EXPECT_EQ(g(1).magnetPositions().size(), 1u);

    controller.deleteMagnets(nullptr);
    EXPECT_EQ(step(), "Delete Magnets");
    EXPECT_TRUE(g(1).magnetPositions().empty());
}

// A read-only document's magnets are not offered: the three magnet items are
// off and, sent anyway, change neither the graphics nor the pasteboard.
TEST_F(AppCommandsTest, MagnetCommandsLeaveAReadOnlyDocumentAlone) {
    g(0).setMagnetPositions({{-1, 0}, {1, 0}}, nullptr);
    inspectable = {graphics[0]};
    controller.copyMagnets(nullptr);  // something to paste
    bool readOnly = true;
    // The flag is captured by reference and can be flipped without installing the provider again.
    // As it is a local variable and TearDown resets just the other provider, this one is removed
    // at the end of the test.
    DravelAppDelegate::setInspectableGraphicsReadOnlyProvider([&readOnly] { return readOnly; });
    for (const char* action : {"pasteMagnets:", "deleteMagnets:"}) EXPECT_FALSE(enabled(action)) << action;
    // Copying changes nothing, so it stays available.
    EXPECT_TRUE(enabled("copyMagnets:"));
    // Emptied first, so the type found below can only have been written by a copy made while the
    // document is read-only.
    kit::Pasteboard::general().clearContents();
    controller.copyMagnets(nullptr);
    EXPECT_FALSE(kit::Pasteboard::general().availableTypeFromArray({std::string(DravelAppDelegate::GraphicMagnetType)}).empty());
    controller.deleteMagnets(nullptr);
    EXPECT_EQ(g(0).magnetPositions().size(), 2u);
    // Writable again, the same graphic offers all three.
    readOnly = false;
    controller.copyMagnets(nullptr);
    for (const char* action : {"copyMagnets:", "pasteMagnets:", "deleteMagnets:"}) EXPECT_TRUE(enabled(action)) << action;
    readOnly = true;
    controller.pasteMagnets(nullptr);
    controller.deleteMagnets(nullptr);
    // Pasting the copied list back would also leave two magnets, so the count speaks for the
    // delete and the empty step name below for the paste.
    EXPECT_EQ(g(0).magnetPositions().size(), 2u);
    EXPECT_EQ(step(), "");

    // Every other command that changes the inspected graphics: a style, a
    // font and magnets wait on the pasteboards, yet each command is off in
    // the menu and, sent anyway, leaves the graphics and the undo stack alone.
    g(0).setTextContents("hello world", nullptr);
    g(0).textArea()->setFont(draw::Font::withFamily("Courier", 18), nullptr);
    g(0).setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(1, 0, 0, 1)), nullptr);
    // Mixed case gives each of the case commands something to change: lowercase: has TEXT to work
    // on and allCaps: has second.
    g(1).setTextContents("second TEXT", nullptr);
    readOnly = false;
    controller.copyGraphicStyle(nullptr);
    controller.copyFont(nullptr);
    inspectable = {graphics[1]};
    kit::FontManager& fonts = kit::FontManager::shared();
    // The font manager is shared, so changes left in it from elsewhere are dropped before this
    // test adds its own.
    fonts.resetForTesting();
    // The font panel's messages take their change from the sender. The manager carries the size
    // 30, its converter the underline and the well the colour, so that each message has something
    // to apply.
    fonts.modifyFontSize(30);
    fonts.attributeConverter().setChange({kit::FontEffectChange::Kind::Underline, true, {}});
    kit::ColorWell well({}, draw::Color::calibratedRGB(0, 0.6, 0));
    const struct {
        const char* action;
        kit::Object* sender;
        bool validated;  // an item of the menus (the font panel's messages are not)
        // Set for turnOffKerning: alone. The next case, useStandardKerning:, then starts from a
        // text whose kerning is off and has something to change.
        bool kept = false;  // not undone: the next case undoes it in its own way
    } cases[] = {
        {"pasteGraphicStyle:", nullptr, true},   {"pasteFont:", nullptr, true},
        {"bold:", nullptr, true},                {"italicize:", nullptr, true},
        {"underline:", nullptr, true},           {"outline:", nullptr, true},
        {"strikeThrough:", nullptr, true},       {"increaseFontSize:", nullptr, true},
        {"decreaseFontSize:", nullptr, true},    {"loosenKerning:", nullptr, true},
        {"tightenKerning:", nullptr, true},      {"turnOffKerning:", nullptr, true, true},
        {"useStandardKerning:", nullptr, true},  {"lowercase:", nullptr, true},
        {"allCaps:", nullptr, true},             {"smallCaps:", nullptr, true},
        {"titleCase:", nullptr, true},           {"startCase:", nullptr, true},
        {"changeFont:", &fonts, false},          {"changeAttributes:", &fonts.attributeConverter(), false},
        {"changeFontColor:", &well, false},
    };
    // Writable, each one changes the second graphic (so the cases are real).
    for (const auto& c : cases) {
        if (c.validated) {
            EXPECT_TRUE(enabled(c.action)) << c.action;
        }
        // Clearing per case makes canUndo() speak of this command alone. It also drops the undo
        // action of a kept case, whose change therefore stays in the graphic.
        undo.removeAllActions();
        // Sends the command by its selector without asking validation, which is how the second
        // pass reaches commands whose menu items are off.
        EXPECT_TRUE(controller.tryToPerform(kit::Selector(c.action), c.sender)) << c.action;
        undo.endAutomaticGroupIfOpen();
        EXPECT_TRUE(undo.canUndo()) << c.action;
        if (!c.kept) undo.undo();
    }
    readOnly = true;
    // The whole property list is compared, so a change to any stored attribute shows, not just the
    // one a command is meant for. The graphic is back as it was before the first pass, except that
    // its kerning is still off.
    const fnd::Value before = g(1).propertyListRepresentation(nullptr);
    undo.removeAllActions();
    for (const auto& c : cases) {
        if (c.validated) {
            EXPECT_FALSE(enabled(c.action)) << c.action;
        }
        // The answer is not checked: a read-only document may refuse the command or ignore it, as
        // long as the graphic stays the same.
        controller.tryToPerform(kit::Selector(c.action), c.sender);
        EXPECT_EQ(g(1).propertyListRepresentation(nullptr), before) << c.action;
    }
    // Closed once for the whole pass, so an action recorded by any of the commands would show
    // here.
    undo.endAutomaticGroupIfOpen();
    EXPECT_FALSE(undo.canUndo());
    // Copying changes nothing: it stays available.
    for (const char* action : {"copyGraphicStyle:", "copyFont:", "copyMagnets:"}) EXPECT_TRUE(enabled(action)) << action;
    fonts.resetForTesting();
    DravelAppDelegate::setInspectableGraphicsReadOnlyProvider(nullptr);
}

TEST_F(AppCommandsTest, FontsTravelOnTheFontPasteboard) {
    auto& fonts = kit::Pasteboard::withName(kit::PasteboardNameFont);
    inspectable = {graphics[0]};
    // The change count shows whether the copy touched the pasteboard at all. Missing data would
    // not tell an untouched pasteboard from one that was merely emptied.
    const long before = fonts.changeCount();
    controller.copyFont(nullptr);  // no text: nothing copied
    EXPECT_EQ(fonts.changeCount(), before);

    g(0).setTextContents("Hi", nullptr);
    g(0).textArea()->setFont(draw::Font::withFamily("Courier", 18), nullptr);
    g(1).setTextContents("There", nullptr);
    controller.copyFont(nullptr);
    ASSERT_TRUE(fonts.dataForType(kit::PasteboardTypeRTF));

    inspectable = {graphics[1]};
    undo.removeAllActions();
    controller.pasteFont(nullptr);
    EXPECT_EQ(step(), "Paste Font");
    // The font is read from the first character, which is enough because the paste applies to the
    // whole text.
    auto font = g(1).textArea()->contents().attributesAtIndex(0).fontOrDefault();
    EXPECT_EQ(font.familyName(), "Courier");
    EXPECT_DOUBLE_EQ(font.pointSize(), 18);

    // A first text that names no font is passed over for the next one that does.
    fonts.clearContents();
    // Default attributes leave the font unset, and the next line makes sure of it. If this text
    // had a font, the copy would stop there and the case would prove nothing.
    g(0).textArea()->setContents(draw::AttributedString("plain", draw::TextAttributes{}), nullptr);
    ASSERT_FALSE(g(0).textArea()->contents().attributesAtIndex(0).font);
    // The size 24 differs from the 18 used above, so the result cannot be a leftover of the first
    // copy.
    g(1).textArea()->setFont(draw::Font::withFamily("Courier", 24), nullptr);
    inspectable = {graphics[0], graphics[1]};
    controller.copyFont(nullptr);
    ASSERT_TRUE(fonts.dataForType(kit::PasteboardTypeRTF)) << "the second text's font is copied";
    g(2).setTextContents("Third", nullptr);
    inspectable = {graphics[2]};
    controller.pasteFont(nullptr);
    font = g(2).textArea()->contents().attributesAtIndex(0).fontOrDefault();
    EXPECT_EQ(font.familyName(), "Courier");
    EXPECT_DOUBLE_EQ(font.pointSize(), 24);
}

// The commands run one after the other on the same two texts, and each starts from what the one
// before it left behind.
TEST_F(AppCommandsTest, TextFormattingCommandsWithTheirUndoNames) {
    g(0).setTextContents("hello world", nullptr);
    g(1).setTextContents("second text", nullptr);
    inspectable = {graphics[0], graphics[1]};

    kit::MenuItem underline("Underline", kit::Selector("underline:"));
    EXPECT_TRUE(controller.validateMenuItem(underline));
    EXPECT_EQ(underline.state(), kit::ControlState::Off);
    undo.removeAllActions();
    controller.underline(&underline);
    EXPECT_EQ(step(), "Set Underline");
    // Validation puts the mark on the item and the command reads it from its sender. Without this
    // call the item would still be off and the next command would set the underline again.
    controller.validateMenuItem(underline);
    EXPECT_EQ(underline.state(), kit::ControlState::On);
    // From an item shown as on, the underline goes from every graphic.
    controller.underline(&underline);
    controller.validateMenuItem(underline);
    EXPECT_EQ(underline.state(), kit::ControlState::Off);

    // The order of the rows matters. The second lowercase row turns Hello World back to small
    // letters, so that titleCase has something to change. Title case and start case give the same
    // result for these words and are told apart by their undo names. A null text means that just
    // the name is checked.
    const struct {
        void (DravelAppDelegate::*command)(kit::Object*);
        const char* undoName;
        const char* text;
    } cases[] = {
        {&DravelAppDelegate::allCaps, "Make Upper Case", "HELLO WORLD"},
        {&DravelAppDelegate::lowercase, "Make Lower Case", "hello world"},
        {&DravelAppDelegate::startCase, "Set Start Case", "Hello World"},
        {&DravelAppDelegate::lowercase, "Make Lower Case", "hello world"},
        {&DravelAppDelegate::titleCase, "Capitalize", "Hello World"},
        {&DravelAppDelegate::bold, "Set Bold", nullptr},
        {&DravelAppDelegate::italicize, "Set Italicize", nullptr},
        {&DravelAppDelegate::outline, "Set Outline", nullptr},
        {&DravelAppDelegate::strikeThrough, "Set StrikeThrough", nullptr},
        {&DravelAppDelegate::increaseFontSize, "Increase Font Size", nullptr},
        {&DravelAppDelegate::loosenKerning, "Loosen Kerning", nullptr},
        {&DravelAppDelegate::turnOffKerning, "Turn Off Kerning", nullptr},
    };
    // There is no sender and so no check mark to go by: bold is switched on here, which the menu
    // item further down confirms.
    for (const auto& c : cases) {
        undo.removeAllActions();
        (controller.*c.command)(nullptr);
        EXPECT_EQ(step(), c.undoName);
        if (c.text) {
            EXPECT_EQ(g(0).textArea()->string(), c.text) << c.undoName;
        }
    }
    // The second graphic went through every row too; the last one that changes letters is
    // titleCase.
    EXPECT_EQ(g(1).textArea()->string(), "Second Text");
    kit::MenuItem boldItem("Bold", kit::Selector("bold:"));
    controller.validateMenuItem(boldItem);
    EXPECT_EQ(boldItem.state(), kit::ControlState::On);
    EXPECT_GT(g(0).textArea()->contents().attributesAtIndex(0).fontOrDefault().pointSize(), 12);

    // Undo of one command takes back all the graphics at once.
    undo.removeAllActions();
    controller.allCaps(nullptr);
    step();
    undo.undo();
    EXPECT_EQ(g(0).textArea()->string(), "Hello World");
    EXPECT_EQ(g(1).textArea()->string(), "Second Text");

    // Small capitals: the lower-case letters become capitals, undone as one step.
    undo.removeAllActions();
    controller.smallCaps(nullptr);
    EXPECT_EQ(step(), "Set Small Caps");
    EXPECT_EQ(g(0).textArea()->string(), "HELLO WORLD");
    undo.undo();
    EXPECT_EQ(g(0).textArea()->string(), "Hello World");

    // Nothing inspectable: nothing changes and no step is recorded.
    inspectable.clear();
    undo.removeAllActions();
    controller.allCaps(nullptr);
    EXPECT_FALSE(undo.canUndo());
}

}  // namespace
