// The font pane in a window on the real event loop and clock: a size typed
// in the pane is one undo step that the loop's turn closes, and undoing it
// shows the old size again. A hard bound (an alarm signal) ends a run that stalls.
#include <unistd.h>

#include "inspectors.subproj/object/ZDTypeInspectors.h"
#include "kit/ComboBox.h"
#include "kit/Window.h"
#include "support/RealLoopSteps.h"
#include "tests/inspectors.subproj/object/RealLoopOncePerProcess.h"
#include "tests/inspectors.subproj/object/TypePaneTestSupport.h"

using namespace typetest;

namespace {

class TypePaneRealLoopTest : public TypePaneTest {
protected:
    void SetUp() override {
        TypePaneTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(20);
    }
    void TearDown() override {
        ::alarm(0);
        TypePaneTest::TearDown();
    }
};

TEST_F(TypePaneRealLoopTest, ATypedSizeIsOneStepClosedByTheLoopAndUndoShowsTheOldSize) {
    if (testsupport::ranAloneInNewProcess()) return;
    auto a = textShape("real", helvetica(12)), b = textShape("loop", helvetica(12));
    ZDITypeFont* p = pane<ZDITypeFont>("ZDITypeFont", "TypeCharacterInspector", {a, b});
    ASSERT_NE(p, nullptr);
    auto window = std::make_unique<kit::Window>(draw::Rect{100, 100, 320, 400});
    window->contentView()->addSubview(group_->takeView());
    window->makeKeyAndOrderFront(nullptr);
    auto& loop = fnd::RunLoop::main();
    const double start = loop.now();
    std::string undoName;
    double sizeAfterChange = 0, sizeAfterUndo = 0;
    std::string shownAfterUndo;
    testsupport::runRealLoopSteps(app, {
        [&] {
            p->fontSizeTextField->setStringValue("24");
            p->fontSizeTextField->sendAction();
        },
        [&] {
            undoName = undo.undoActionName();
            sizeAfterChange = b->textArea()->contents().attributesAtIndex(0).fontOrDefault().pointSize();
            undo.undo();
        },
        [&] {
            sizeAfterUndo = a->textArea()->contents().attributesAtIndex(0).fontOrDefault().pointSize();
            p->runUpdate();
            shownAfterUndo = p->fontSizeTextField->stringValue();
        },
    });
    ASSERT_TRUE(app->hasTerminated());
    EXPECT_LT(loop.now() - start, 10.0);
    EXPECT_EQ(undoName, "Set Font Size");
    EXPECT_EQ(sizeAfterChange, 24);
    EXPECT_EQ(sizeAfterUndo, 12);
    EXPECT_EQ(shownAfterUndo, "12");
    EXPECT_FALSE(undo.canUndo()) << "one step for both graphics";
    // The window's views go before the panes they show.
    group_->giveBackView(window->contentView()->subviews().back()->removeFromSuperview());
    window.reset();
}

}  // namespace
