// The sidebar header's view-type tab buttons on the real event loop: a click
// as the window system delivers it switches the sidebar to the button's
// view type and leaves exactly that button on, also a click on the button
// already on. The stencil tab shows only while the stencils live in the
// sidebar, and follows the preference while the window is open. An alarm
// bounds a run that stalls.
#include <unistd.h>

#include <array>
#include <vector>

#include "ControlTestSupport.h"
#include "foundation/UserDefaults.h"
#include "kit/Button.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/QtInputTesting.h"
#include "kit/TextField.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"
#include "support/RealLoopSteps.h"

namespace {

constexpr const char* StencilsKey = "StencilBrowserDisplayPreference";

class SidebarTabButtonsRealLoopTest : public controltest::ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(30);
    }
    void TearDown() override {
        ::alarm(0);
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(StencilsKey);
        ControlTest::TearDown();
    }
    // The middle of a button, in its window's base coordinates.
    static draw::Point middle(kit::Button* b) {
        const draw::Rect r = b->bounds();
        return b->convertPointToView({r.midX(), r.midY()}, nullptr);
    }
    static draw::Point middleOf(kit::View* v) {
        const draw::Rect r = v->bounds();
        return v->convertPointToView({r.midX(), r.midY()}, nullptr);
    }
    static std::array<kit::ControlState, 5> states(ZDCanvasController* cc) {
        std::array<kit::ControlState, 5> s{};
        for (int t = 0; t < 5; ++t) s[t] = cc->tabButton(t)->state();
        return s;
    }
    static std::array<kit::ControlState, 5> onlyOn(int type) {
        std::array<kit::ControlState, 5> s{};
        s.fill(kit::ControlState::Off);
        s[type] = kit::ControlState::On;
        return s;
    }
};

TEST_F(SidebarTabButtonsRealLoopTest, EachClickedTabShowsItsViewTypeAndIsTheOnlyOneOn) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    fnd::UserDefaults::standardUserDefaults().setInteger(StencilsKey, 3);
    DravelWindowController* wc = open(2);
    wc->showWindow(nullptr);
    ASSERT_TRUE(wc->isShowingOutlineSidebar());
    ZDCanvasController* cc = wc->canvasController();
    ASSERT_TRUE(cc);
    kit::Window* w = wc->window();
    // Each button with its view type as tag, named for it, and its action.
    const char* names[5] = {"Layers", "Guides", "Outline", "Selection", "Stencils"};
    kit::Button* buttons[5] = {cc->layersTabButton(), cc->guidesTabButton(), cc->outlineTabButton(),
                               cc->selectionTabButton(), cc->stencilTabButton()};
    for (int t = 0; t < 5; ++t) {
        ASSERT_TRUE(buttons[t]) << t;
        EXPECT_EQ(buttons[t]->tag(), t);
        EXPECT_EQ(buttons[t]->action(), kit::Selector("viewTypeAction:"));
        EXPECT_EQ(buttons[t]->accessibilityLabel(), names[t]);
        EXPECT_TRUE(buttons[t]->image()) << names[t];
        EXPECT_FALSE(buttons[t]->isHiddenOrHasHiddenAncestor()) << names[t];
    }

    // Clicks in this order: every type once, then a repeat on the one on, then back.
    const std::vector<int> order = {2, 1, 3, 4, 4, 0, 2};
    std::vector<int> typesSeen;
    std::vector<std::array<kit::ControlState, 5>> statesSeen;
    std::vector<testsupport::RealLoopSteps::Step> run;
    run.push_back([&] { kit::testing::activateFromWindowSystem(*w); });
    for (int type : order) {
        run.push_back([&, type] { kit::testing::sendWindowSystemClick(*w, middle(cc->tabButton(type))); });
        run.push_back([&] {
            typesSeen.push_back(cc->viewType());
            statesSeen.push_back(states(cc));
        });
    }
    EXPECT_TRUE(testsupport::runRealLoopSteps(app, run));
    ASSERT_TRUE(app->hasTerminated());
    ASSERT_EQ(typesSeen, order);
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(statesSeen[i], onlyOn(order[i])) << "click " << i;
}

TEST_F(SidebarTabButtonsRealLoopTest, TheStencilTabFollowsThePreferenceWhileTheWindowIsOpen) {
    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    defaults.setInteger(StencilsKey, 0);
    DravelWindowController* wc = open(1);
    ZDCanvasController* cc = wc->canvasController();
    ASSERT_TRUE(cc);
    EXPECT_TRUE(cc->stencilTabButton()->isHidden());
    cc->setViewType(3);
    // Cases: the new value, and the view type and stencil tab it leaves.
    struct Case {
        long value;
        int viewTypeBefore;
        int viewTypeAfter;
        bool tabHidden;
    };
    const Case cases[] = {
        {3, 3, 4, false},  // into the sidebar while Selection shows: Stencils
        {2, 4, 0, true},   // out of it while Stencils shows: Layers
        {3, 1, 4, false},
        {1, 4, 0, true},
        {3, 4, 4, false},  // set again while Stencils shows: stays
        {0, 1, 1, true},   // out of it while Guides shows: Guides stays
    };
    for (const Case& c : cases) {
        cc->setViewType(c.viewTypeBefore);
        defaults.setInteger(StencilsKey, c.value);
        EXPECT_EQ(cc->viewType(), c.viewTypeAfter) << c.value << " from " << c.viewTypeBefore;
        EXPECT_EQ(cc->stencilTabButton()->isHidden(), c.tabHidden) << c.value << " from " << c.viewTypeBefore;
        EXPECT_EQ(states(cc), onlyOn(c.viewTypeAfter)) << c.value << " from " << c.viewTypeBefore;
    }
}

TEST_F(SidebarTabButtonsRealLoopTest, TypingInTheSidebarSearchFieldSelectsTheMatchingGraphics) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    DravelWindowController* wc = open(2);
    wc->showWindow(nullptr);
    ASSERT_TRUE(wc->isShowingOutlineSidebar());
    ZDCanvasController* cc = wc->canvasController();
    kit::SearchField* field = cc->searchField();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->action(), kit::Selector("searchFieldAction:"));
    EXPECT_FALSE(field->isHiddenOrHasHiddenAncestor());
    auto apple = controltest::addBox(doc->canvas(0), 100, 100, "apple");
    auto pear = controltest::addBox(doc->canvas(0), 200, 100, "pear");
    auto apples = controltest::addBox(doc->canvas(1), 100, 100, "apples");
    kit::Window* w = wc->window();
    std::vector<std::shared_ptr<Graphic>> afterTyping, afterTypingOnOther, afterClearing;
    std::string fieldAfterTyping;
    auto selected = [&](ZDModel* m) { return wc->viewModel()->selectionForModel(m)->selectedGraphics(); };
    EXPECT_TRUE(testsupport::runRealLoopSteps(
        app, {
                 [&] {
                     kit::testing::activateFromWindowSystem(*w);
                     // The first canvas's row chosen: the search looks in it only.
                     cc->canvasOutlineView()->selectItems({doc->canvas(0)}, {});
                 },
                 [&] { kit::testing::sendWindowSystemClick(*w, middleOf(field)); },
                 [&] { kit::qtinput::testing::typeIntoFocusedWidget("app"); },
                 [&] {
                     fieldAfterTyping = field->stringValue();
                     afterTyping = selected(doc->canvas(0));
                     afterTypingOnOther = selected(doc->canvas(1));
                     // Emptied, the field selects nothing.
                     field->setStringValue("");
                     field->performClick(nullptr);
                 },
                 [&] { afterClearing = selected(doc->canvas(0)); },
             }));
    ASSERT_TRUE(app->hasTerminated());
    EXPECT_EQ(fieldAfterTyping, "app");
    EXPECT_EQ(afterTyping, std::vector<std::shared_ptr<Graphic>>{apple});
    EXPECT_TRUE(afterTypingOnOther.empty());
    EXPECT_TRUE(afterClearing.empty());
    (void)pear;
    (void)apples;
}

}  // namespace
