// A click into empty canvas places the next paste there only while the
// canvas keeps the keyboard, on the real event loop with clicks as the window
// system delivers them. A click on a graphic keeps the spot; after the
// stencil browser's search field had the keys, a paste cascades from the
// copied graphic instead. An alarm bounds a run that stalls.
#include <cmath>
#include <vector>

#include "ControlTestSupport.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDragging.h"
#include "foundation/UndoManager.h"
#include "helpers.subproj/GraphicViewPasteboard.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/QtInputTesting.h"
#include "kit/Pasteboard.h"
#include "kit/TextField.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"
#include "stencils/ZDIAllStencils.h"
#include "support/RealLoopSteps.h"

namespace {

namespace qi = kit::qtinput::testing;

class PasteClickFocusRealLoopTest : public controltest::RealLoopControlTest {};

TEST_F(PasteClickFocusRealLoopTest, TheClickPlacesAPasteOnlyWhileTheCanvasKeepsTheKeyboard) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    GraphicViewPasteboard::registerCommands(DravelWindowController::forwardAction);
    DravelWindowController* wc = open(1);
    wc->showWindow(nullptr);
    wc->setIsShowingInspectorSidebar(false);
    wc->showStencilsInOutlineSidebar();
    kit::Window* window = wc->window();
    GraphicView* gv = wc->graphicView();
    ZDIAllStencils* stencils = wc->canvasController()->stencilBrowser();
    ASSERT_TRUE(gv && stencils);
    kit::TextField* search = stencils->stencilSearchField();
    ASSERT_NE(search, nullptr);
    ZDModel* canvas = doc->canvas(0);
    auto box = controltest::addBox(canvas, 100, 100);  // 50 x 40
    gv->undoManager()->setGroupsByEvent(false);
    kit::Pasteboard::general().clearContents();
    const double spacing = canvas->gridInfo().gridSpacing;
    draw::Point click;  // empty canvas, in the view's points
    auto inWindow = [&](draw::Point p) { return gv->convertPointToView(p, nullptr); };

    struct Case {
        const char* name;
        bool focusElsewhere;  // the search field takes the keys between click and paste
        draw::Point expectedOrigin;
        draw::Point seenOrigin;
        bool clickPending = false;
    };
    std::vector<Case> cases = {{"the search field had the keys", true, {100 + spacing, 100 + spacing}, {}},
                               {"the canvas keeps the keys", false, {}, {}}};
    std::vector<testsupport::RealLoopSteps::Step> steps;
    steps.push_back([&] {
        kit::testing::activateFromWindowSystem(*window);
        // Empty canvas well away from the box, inside what the window shows.
        const draw::Rect v = gv->visibleRect();
        click = {std::round(v.minX() + v.width() * 0.7), std::round(v.minY() + v.height() * 0.6)};
        cases[1].expectedOrigin = {click.x - 25, click.y - 20};
        window->makeFirstResponder(gv);
        gv->selection()->clearAndSelectGraphic(box);
        EXPECT_TRUE(gv->tryToPerform(kit::Selector("copy:"), nullptr));
    });
    for (Case& c : cases) {
        steps.push_back([&] { kit::testing::sendWindowSystemClick(*window, inWindow(click)); });
        steps.push_back([&] {
            ASSERT_EQ(window->firstResponder(), gv);
            ASSERT_TRUE(gv->dragging().pasteState().maybeUseLastMouseClickForPaste) << c.name;
            if (c.focusElsewhere) {
                EXPECT_TRUE(qi::clickNativeWidgetAsTheDesktop(*search));
            }
        });
        steps.push_back([&] {
            if (c.focusElsewhere) {
                EXPECT_NE(window->firstResponder(), gv) << "the search field has the keys";
            }
            // Back on the canvas with a click on the copied graphic.
            kit::testing::sendWindowSystemClick(*window, inWindow({box->geometricBounds().midX(),
                                                                   box->geometricBounds().midY()}));
        });
        steps.push_back([&] {
            EXPECT_EQ(window->firstResponder(), gv) << c.name;
            c.clickPending = gv->dragging().pasteState().maybeUseLastMouseClickForPaste;
            fnd::UndoManager* um = gv->undoManager();
            um->beginUndoGrouping();
            EXPECT_TRUE(gv->tryToPerform(kit::Selector("paste:"), nullptr));
            um->endUndoGrouping();
            const auto& selected = gv->selection()->orderedSelectedGraphics();
            ASSERT_EQ(selected.size(), 1u);
            ASSERT_NE(selected.front(), box);
            c.seenOrigin = selected.front()->geometricBounds().origin;
            um->undo();
        });
    }
    testsupport::runRealLoopSteps(app, std::move(steps));
    EXPECT_TRUE(app->hasTerminated());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.clickPending, !c.focusElsewhere);
        EXPECT_EQ(c.seenOrigin, c.expectedOrigin);
    }
}

}  // namespace
