// The fill pane on the real event loop and clock: a colour chosen in the
// shown pane reaches the pane through its target and action and becomes
// one named step; a new kind shown after a model change shows its controls.
// A hard bound (an alarm signal) ends a run that stalls.
#include <unistd.h>

#include "ZorvUI/ZUIColorWellPopUpButton.h"
#include "inspectors.subproj/object/ZDIFill.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/PopUpButton.h"
#include "kit/Window.h"
#include "tests/inspectors.subproj/object/StylePaneTestSupport.h"
#include "support/RealLoopSteps.h"
#include "tests/inspectors.subproj/object/RealLoopOncePerProcess.h"

using namespace stylepanetest;

namespace {

class StylePanesRealLoopTest : public StylePaneTest {
protected:
    void SetUp() override {
        StylePaneTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(20);
    }
    void TearDown() override {
        ::alarm(0);
        StylePaneTest::TearDown();
    }
};

TEST_F(StylePanesRealLoopTest, AColourChosenInTheShownPaneIsOneNamedStep) {
    if (testsupport::ranAloneInNewProcess()) return;
    auto a = shape(), b = shape();
    auto* p = open<ZDIFill>("ZDIFill", {a, b});
    kit::Window window({100, 100, 320, 300});
    window.contentView()->addSubview(p->takeView());
    window.makeKeyAndOrderFront();
    auto& loop = fnd::RunLoop::main();
    const double start = loop.now();
    const draw::Color teal = draw::Color::calibratedRGB(0, 0.75, 0.75);
    bool popUpShown = false, targetIsPane = false;
    testsupport::runRealLoopSteps(app, {
        [&] {
            popUpShown = kit::testing::nativeWidgetState(*p->fillColorPopUp).visible;
            undo.beginUndoGrouping();
            p->fillColorPopUp->setSelectedColor(teal);
            // Through the control's own target and action, as a choice from its menu sends it.
            targetIsPane = p->fillColorPopUp->target() == p;
            p->fillColorPopUp->chooseItemAtIndex(0);
            undo.endUndoGrouping();
        },
        [&] {
            p->fillTypePopUp()->selectItemWithTag(2);
            undo.beginUndoGrouping();
            ASSERT_TRUE(p->fillTypePopUp()->sendAction());
            undo.endUndoGrouping();
            reinspect({a, b});
        },
    });
    ASSERT_TRUE(app->hasTerminated());
    EXPECT_LT(loop.now() - start, 10.0);
    EXPECT_TRUE(popUpShown);
    EXPECT_TRUE(targetIsPane);
    const draw::Color chosen = p->fillColorPopUp->availableColorsAndNames().front().first;
    EXPECT_EQ(a->fillStyle()->color(), chosen);
    EXPECT_EQ(b->fillStyle()->color(), chosen);
    EXPECT_EQ(a->fillStyle()->fillType(), FillStyleElement::LinearGradient);
    EXPECT_EQ(undo.undoActionName(), "Set Fill Type");
    EXPECT_FALSE(p->gradientColorPopUp->isHidden()) << "a blend shows its second colour";
    undo.undo();
    undo.undo();
    EXPECT_EQ(a->fillStyle()->fillType(), FillStyleElement::Solid);
    EXPECT_NE(a->fillStyle()->color(), chosen);
}

}  // namespace
