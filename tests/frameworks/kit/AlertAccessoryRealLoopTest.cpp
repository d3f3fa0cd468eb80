// The controls of an alert's accessory view on Qt's real event loop, with the
// alert shown as the desktop's message box over its window: a click goes into
// a text field that then takes what is typed, a slider follows a press and a
// drag, a pop-up opens its menu, and from the keyboard Tab reaches the slider,
// whose arrows move it, and Space opens the pop-up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <optional>

#include "KitTestEnvironment.h"
#include "foundation/RunLoop.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/DialogSupport.h"
#include "kit/PopUpButton.h"
#include "kit/Slider.h"
#include "kit/TestHooks.h"
#include "kit/TextField.h"
#include "kit/View.h"
#include "kit/Window.h"
#include "support/AccessibilityAudit.h"
#include "support/RealLoopSteps.h"

using namespace kit;
using draw::Rect;

namespace {

struct Changes : Responder {
    int count = 0;
    const ActionTable& actionTable() const override {
        static const ActionTable t = ActionTable::of<Changes>(Responder::actionTable(), {{"changed:", &Changes::changed}});
        return t;
    }
    void changed(Object*) { ++count; }
};

class AlertAccessoryRealLoop : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        kit::testing::setShowsAlertBoxes(true);
        ::alarm(30);
    }
    void TearDown() override {
        ::alarm(0);
        kit::testing::setShowsAlertBoxes(false);
        PopUpButton::setChoiceHandler(nullptr);
        KitTest::TearDown();
    }
};

TEST_F(AlertAccessoryRealLoop, ItsControlsAnswerTheMouseAndTheKeyboard) {
    if (Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    auto window = std::make_unique<Window>(Rect(100, 100, 480, 320));
    window->makeKeyAndOrderFront();

    auto accessory = std::make_unique<View>(Rect(0, 0, 300, 120));  // unflipped: y up
    auto* name = accessory->addSubview(std::make_unique<TextField>(Rect(10, 92, 200, 22), "Proposed"));
    auto* note = accessory->addSubview(std::make_unique<TextField>(Rect(10, 62, 200, 22), ""));
    auto* popUp = accessory->addSubview(std::make_unique<PopUpButton>(Rect(10, 32, 150, 24)));
    popUp->addItemsWithTitles({"One", "Two", "Three"});
    auto* slider = accessory->addSubview(std::make_unique<Slider>(Rect(10, 4, 210, 22), 0, 0, 100));
    Changes sliderActions;
    slider->setTarget(&sliderActions);
    slider->setAction(Selector("changed:"));
    std::vector<long> choices{2, 1};  // what the pop-up's menu answers, in turn
    int menus = 0;
    PopUpButton::setChoiceHandler([&](PopUpButton& b) -> long {
        if (&b != popUp || menus >= int(choices.size())) return -1;
        return choices[std::size_t(menus++)];
    });

    Alert alert;
    alert.setMessageText("Name the thing");
    alert.addButtonWithTitle("Save");
    alert.addButtonWithTitle("Cancel");
    alert.setAccessoryView(std::move(accessory));
    std::optional<ModalResponse> response;
    double afterDrag = -1, afterArrows = -1;

    testsupport::runRealLoopSteps(
        app, {[&] { alert.beginSheetModalForWindow(window.get(), [&](ModalResponse r) { response = r; }); },
              [&] {
                  ASSERT_EQ(kit::testing::shownAlertBoxes().size(), 1u);
                  // The first field starts with the keys; a click goes into the second.
                  EXPECT_TRUE(dialogs::dragInShownAlert(*note, {40, 11}, {40, 11}));
              },
              [&] {
                  EXPECT_TRUE(dialogs::hasFocusInShownAlert(*note)) << "the click did not go into the field";
                  EXPECT_TRUE(dialogs::typeIntoShownAlert("Mine"));
              },
              [&] {
                  EXPECT_EQ(note->stringValue(), "Mine");
                  EXPECT_EQ(name->stringValue(), "Proposed");
                  // A press near the slider's left end, dragged to three quarters.
                  EXPECT_TRUE(dialogs::dragInShownAlert(*slider, {15, 11}, {155, 11}));
              },
              [&] {
                  afterDrag = slider->doubleValue();
                  EXPECT_TRUE(dialogs::dragInShownAlert(*popUp, {40, 12}, {40, 12}));
              },
              [&] {
                  EXPECT_EQ(popUp->indexOfSelectedItem(), 2);
                  // From the note field, Tab goes to the pop-up, then to the slider.
                  EXPECT_TRUE(dialogs::dragInShownAlert(*note, {40, 11}, {40, 11}));
              },
              [&] { EXPECT_TRUE(dialogs::typeIntoShownAlert("\t")); },
              [&] {
                  EXPECT_TRUE(dialogs::hasFocusInShownAlert(*popUp)) << "Tab did not reach the pop-up";
                  EXPECT_TRUE(dialogs::typeIntoShownAlert(" "));  // opens its menu: the second item
              },
              [&] {
                  EXPECT_EQ(popUp->indexOfSelectedItem(), 1);
                  EXPECT_TRUE(dialogs::typeIntoShownAlert("\t"));
              },
              [&] {
                  EXPECT_TRUE(dialogs::hasFocusInShownAlert(*slider)) << "Tab did not reach the slider";
                  EXPECT_TRUE(dialogs::typeArrowIntoShownAlert(false));
                  EXPECT_TRUE(dialogs::typeArrowIntoShownAlert(false));
              },
              [&] {
                  afterArrows = slider->doubleValue();
                  EXPECT_TRUE(kit::testing::pressShownAlertButton("Save"));
              },
              [&] {}});

    ASSERT_TRUE(response);
    EXPECT_EQ(*response, AlertFirstButtonReturn);
    EXPECT_NEAR(afterDrag, 75, 3) << "the slider did not follow the drag";
    EXPECT_GT(sliderActions.count, 1);
    EXPECT_EQ(menus, 2);
    EXPECT_LT(afterArrows, afterDrag) << "the arrow keys did not move the slider";
    EXPECT_EQ(note->stringValue(), "Mine");
}

}  // namespace

namespace {

// What a screen reader finds in a shown alert whose accessory lays out its
// fields beside their labels: each field goes by the label on its left, as
// it does in a window.
TEST_F(AlertAccessoryRealLoop, ItsFieldsAreNamedByTheLabelsBesideThem) {
    if (Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    auto window = std::make_unique<Window>(Rect(100, 100, 480, 320));
    window->makeKeyAndOrderFront();

    auto accessory = std::make_unique<View>(Rect(0, 0, 320, 60));
    accessory->addSubview(TextField::labelWithString({0, 34, 200, 22}, "Most files and folders:"));
    accessory->addSubview(TextField::labelWithString({0, 4, 200, 22}, "Most levels:"));
    auto* files = accessory->addSubview(std::make_unique<TextField>(Rect(210, 34, 100, 24), "500"));
    auto* depth = accessory->addSubview(std::make_unique<TextField>(Rect(210, 4, 100, 24), "8"));

    Alert alert;
    alert.setMessageText("Draw the folder as a tree");
    alert.addButtonWithTitle("Import");
    alert.addButtonWithTitle("Cancel");
    alert.setAccessoryView(std::move(accessory));
    std::optional<ModalResponse> response;
    std::set<std::string> found;
    std::string filesName, depthName;

    testsupport::runRealLoopSteps(
        app, {[&] { alert.beginSheetModalForWindow(window.get(), [&](ModalResponse r) { response = r; }); },
              [&] {
                  ASSERT_EQ(kit::testing::shownAlertBoxes().size(), 1u);
                  for (testsupport::ax::ObjectId top : testsupport::ax::topLevelObjects())
                      testsupport::auditObjects(top, "top", found);
                  filesName = testsupport::ax::name(testsupport::ax::viewObject(*files));
                  depthName = testsupport::ax::name(testsupport::ax::viewObject(*depth));
                  EXPECT_TRUE(kit::testing::pressShownAlertButton("Cancel"));
              },
              [&] {}});

    ASSERT_TRUE(response);
    EXPECT_EQ(filesName, "Most files and folders");
    EXPECT_EQ(depthName, "Most levels");
    EXPECT_TRUE(found.empty()) << testsupport::joined(found);
}

}  // namespace
