// The font panel's changes reach the inspectable graphics through the
// application controller, as one undo step with its name; the panel's modes
// and the Show Fonts item.

#include <gtest/gtest.h>

#include <algorithm>

#include "AppTestSupport.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "app/DravelAppDelegate.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/ColorWell.h"
#include "kit/FontManager.h"
#include "kit/FontPanel.h"
#include "kit/Menu.h"
#include "kit/PopUpButton.h"
#include "kit/TextField.h"

namespace {

// Two rectangles with text on one canvas, and a controller installed as the application's
// delegate. The selection starts empty; a test fills inspectable, and the provider reads it at the
// time of each change.
class AppFontPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = &kit::Application::shared();
        // The font manager is shared by the whole process, so a panel left by another test is
        // dropped here, and this test's own in TearDown.
        kit::FontManager::shared().resetForTesting();
        portfolio.setUndoManager(&undo);
        canvas = portfolio.addModelWithUndoManager(nullptr);
        for (int i = 0; i < 2; ++i) {
            // The second rectangle starts at 10 + 40 = 50, clear of the first, which ends at 40.
            auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {10.0 + 40 * i, 10, 30, 30});
            g->textArea()->setTextContents(i == 0 ? "first" : "second", nullptr);
            canvas->addGraphic(g, nullptr);
            graphics.push_back(g);
        }
        // Bold text in the first shape: a size change keeps it.
        graphics[0]->textArea()->setFont(draw::Font::withFamily("Liberation Serif", 12, draw::FontWeightBold), nullptr);
        DravelAppDelegate::setInspectableGraphicsProvider([this] { return inspectable; });
        previousDelegate = app->delegate();
        app->setDelegate(&controller);  // the end of the responder chain
        // Building the shapes may have left undo steps. Clearing them lets a test read canUndo as
        // a statement about its own changes alone.
        undo.removeAllActions();
    }
    void TearDown() override {
        // The application holds a plain pointer to the controller and the provider captures this
        // fixture, so both are taken back before the members are destroyed.
        app->setDelegate(previousDelegate);
        DravelAppDelegate::setInspectableGraphicsProvider(nullptr);
        kit::FontManager::shared().resetForTesting();
    }
    kit::FontManager& fm() { return kit::FontManager::shared(); }
    // Closes the open automatic group first, so the changes made so far form one finished step
    // whose name can be read. The next change then starts a step of its own.
    std::string step() {
        undo.endAutomaticGroupIfOpen();
        return undo.undoActionName();
    }
    // Looks at the first character only, which is enough while the tests change a shape's whole
    // text.
    draw::Font fontOf(int i) const { return graphics[i]->textArea()->contents().attributesAtIndex(0).fontOrDefault(); }
    // The action has to run first: the panel is fetched with false and dereferenced at once, so it
    // must exist by then.
    kit::FontPanel& panel() {
        controller.showFontPanelAction(nullptr);
        return *fm().fontPanel(false);
    }

    kit::Application* app = nullptr;
    kit::ApplicationDelegate* previousDelegate = nullptr;
    apptest::TempHome home;
    fnd::UserDefaults defaults{""};
    // Built from the home and defaults declared above it, so it must stay below them. There is no
    // bundle, as nothing is installed in these tests.
    DravelAppDelegate controller{defaults, nullptr, (home.root() / "t").string(), (home.root() / "s").string(), ""};
    fnd::UndoManager undo;
    ZDPortfolio portfolio;
    std::shared_ptr<ZDModel> canvas;
    DravelAppDelegate::Graphics graphics;
    DravelAppDelegate::Graphics inspectable;
};

TEST_F(AppFontPanelTest, ASizeFromThePanelReachesTheSelectionAsOneNamedUndoStep) {
    inspectable = graphics;
    kit::FontPanel& p = panel();
    const auto& sizes = kit::FontPanel::standardSizes();
    // The row is looked up from the list of sizes, so the test depends on 24 being offered but not
    // on its position.
    p.sizePopUp().chooseItemAtIndex(long(std::find(sizes.begin(), sizes.end(), 24.0) - sizes.begin()));
    EXPECT_EQ(step(), "Set Font");
    EXPECT_EQ(fontOf(0).pointSize(), 24);
    // The size is applied to each shape's own font: the bold weight and family set in SetUp
    // survive, where one font copied to both shapes would lose them.
    EXPECT_TRUE(fontOf(0).isBold());
    EXPECT_EQ(fontOf(0).familyName(), "Liberation Serif");
    EXPECT_EQ(fontOf(1).pointSize(), 24);
    // New text in the shapes gets the size too.
    auto* solid = dynamic_cast<SolidGraphic*>(graphics[1].get());
    ASSERT_TRUE(solid && solid->fontStyle());
    EXPECT_EQ(solid->fontStyle()->font().pointSize(), 24);

    undo.undo();  // one step undoes both shapes
    EXPECT_EQ(fontOf(0).pointSize(), 12);
    EXPECT_EQ(fontOf(1).pointSize(), 12);
    // Nothing is left after a single undo, so the two shapes and their styles were changed in the
    // same group.
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(AppFontPanelTest, EffectsAndTextColourReachTheSelection) {
    // Only the second shape is inspectable, so the first serves as the control that must stay
    // without an underline.
    inspectable = {graphics[1]};
    kit::FontPanel& p = panel();
    p.underlineButton().performClick();
    EXPECT_EQ(step(), "Set Font");
    EXPECT_EQ(graphics[1]->textArea()->contents().attributesAtIndex(0).underlineStyle, draw::UnderlineStyle::Single);
    EXPECT_FALSE(graphics[0]->textArea()->contents().attributesAtIndex(0).underlineStyle);  // not selected

    const draw::Color green = draw::Color::calibratedRGB(0, 0.6, 0);
    kit::ColorWell well({}, green);
    well.setAction(kit::Selector("changeFontColor:"));
    // With no target given, the action travels the responder chain to the controller, which takes
    // the colour from the sending well.
    ASSERT_TRUE(app->sendAction(kit::Selector("changeFontColor:"), nullptr, &well));
    EXPECT_EQ(step(), "Set Text Color");
    EXPECT_EQ(graphics[1]->textArea()->contents().attributesAtIndex(0).foregroundColor, green);
}

TEST_F(AppFontPanelTest, NothingInspectableChangesNothing) {
    kit::FontPanel& p = panel();
    p.sizeField().setStringValue("30");
    p.sizeEntered(nullptr);
    p.strikethroughButton().performClick();
    // A change still waiting in an open group would be missed, so the group is closed before
    // asking whether there is anything to undo.
    undo.endAutomaticGroupIfOpen();
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(fontOf(1).pointSize(), 12);
}

TEST_F(AppFontPanelTest, ThePanelOffersTheApplicationsModesAndShowFontsShowsItsState) {
    // Validation writes the item's state as well as answering, so the item is validated again
    // after each change to the panel.
    kit::MenuItem item("Show Fonts", kit::Selector("showFontPanelAction:"));
    EXPECT_TRUE(controller.validateMenuItem(item));
    EXPECT_EQ(item.state(), kit::ControlState::Off);
    kit::FontPanel& p = panel();
    EXPECT_EQ(p.mode(), 0x1707u);
    EXPECT_TRUE(p.documentColorWell().isHidden());
    EXPECT_FALSE(p.shadowButton().isHidden());
    EXPECT_TRUE(controller.validateMenuItem(item));
    EXPECT_EQ(item.state(), kit::ControlState::On);
    p.orderOut(nullptr);
    EXPECT_TRUE(controller.validateMenuItem(item));
    EXPECT_EQ(item.state(), kit::ControlState::Off);
}

TEST_F(AppFontPanelTest, ThePanelsFrameIsKeptUnderItsNameAcrossSessions) {
    // Must be in place before the panel is made, and is set back to null at the end because it
    // points at a member of this fixture.
    kit::Window::setFrameAutosaveDefaults(&defaults);
    kit::FontPanel& p = panel();
    EXPECT_EQ(p.frameAutosaveName(), "ZDFontPanel");
    // Keeps the panel's own size and moves just its origin.
    const draw::Rect moved(120, 140, p.frame().size.width, p.frame().size.height);
    p.setFrame(moved);
    EXPECT_FALSE(defaults.stringForKey("ZWindow Frame ZDFontPanel").empty());
    // A new session's panel opens there.
    kit::FontManager::shared().resetForTesting();
    // The reset dropped the first panel, so p is not used from here on; the new panel can know the
    // position only from the saved defaults.
    kit::FontPanel& again = panel();
    EXPECT_EQ(again.frame(), moved);
    kit::Window::setFrameAutosaveDefaults(nullptr);
}

}  // namespace
