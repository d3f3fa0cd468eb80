// The Style Tray on the real event loop, fed as in the program: graphics
// selected in a document window's own selection reach it through the
// application's inspectable graphics, and each kind of graphic shows the
// chits of its kind, in the tray's order (all styles first, then fill,
// stroke, image, shadow, shape, font, text placement, line type,
// arrowheads). An alarm bounds a run that stalls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "OneDocumentApp.h"
#include "DravelShapes/LineEnd.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "app/DravelAppDelegate.h"
#include "app/ZDApplicationController.h"
#include "app/ZDDravelDocument.h"
#include "app/ZDMainMenu.h"
#include "control.subproj/core/DravelViewModel.h"
#include "control.subproj/DravelWindowController.h"
#include "foundation/FileTypes.h"
#include "foundation/OperationQueue.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "inspectors.subproj/ZDStyleWidgetController.h"
#include "inspectors.subproj/controls/ZDStyleMatrix.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/DocumentController.h"
#include "kit/Menu.h"
#include "kit/TestHooks.h"
#include "kit/Window.h"

namespace {

// The chits' codes.
enum : unsigned {
    Fill = 1,
    Stroke = 2,
    Shadow = 4,
    Font = 8,
    Image = 16,
    ShapeChit = 32,
    LineType = 64,
    Arrowheads = 128,
    TextPlacement = 256,
    AllStyles = 0xFFFFFF,
};

class StyleTrayRealLoopTest : public apptest::OneDocumentApp {
protected:
    void SetUp() override {
        startWithOneDocument(40);
        wc = DravelWindowController::fromWindowController(doc->windowControllers().front().get());
        ASSERT_NE(wc, nullptr);
    }
    void TearDown() override {
        ZDStyleWidgetController& tray = ZDStyleWidgetController::shared();
        if (tray.isShowing()) tray.toggleStyleTray(nullptr);
        ZDStyleWidgetController::cellStyleOperationQueue().waitUntilAllOperationsAreFinished();
        stop();
    }
    // The codes on the tray: the all-styles chit first, then the row's, without the empty ones.
    static std::vector<unsigned> shown() {
        ZDStyleWidgetController& tray = ZDStyleWidgetController::shared();
        std::vector<unsigned> out;
        if (auto* all = tray.allStylesMatrixView()->chitAtRow(0, 0)) out.push_back(all->cellStyle());
        ZDStyleMatrix* row = tray.stylesMatrixView();
        for (int i = 0; i < int(row->chitCount()); ++i)
            if (auto* c = row->chitAtRow(0, i)) out.push_back(c->cellStyle());
        out.erase(std::remove(out.begin(), out.end(), 0u), out.end());
        return out;
    }
    // Runs the real loop until the tray shows `want` (at most five seconds of its clock).
    bool shows(const std::vector<unsigned>& want) {
        auto& loop = fnd::RunLoop::main();
        const double until = loop.now() + 5;
        while (loop.now() < until) {
            if (shown() == want) return true;
            app->runFor(0.02);
        }
        return shown() == want;
    }

    DravelWindowController* wc = nullptr;
};

TEST_F(StyleTrayRealLoopTest, EachKindOfGraphicSelectedInTheWindowShowsItsChits) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    ZDModel* canvas = wc->viewModel()->currentModel().get();
    ASSERT_NE(canvas, nullptr);
    auto rectangle = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 100, 60});
    auto ellipse = ShapedGraphic::graphicWithShapeName("Circle", {150, 10, 100, 60});
    auto text = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 100, 100, 30});
    text->setFillStyle(text->fillStyle()->styleWithDraws(false), nullptr);
    text->setStrokeStyleDraws(false, nullptr);
    text->setTextContents("Hello", nullptr);
    auto line = LineGraphic::lineWithPoints({{10, 200}, {200, 260}});
    line->setStrokeStyle(StrokeStyleElement::defaultStroke()->styleWithHeadArrow(LineEnd::lineEndForType(1)), nullptr);
    for (const std::shared_ptr<Graphic>& g : std::vector<std::shared_ptr<Graphic>>{rectangle, ellipse, text, line})
        canvas->addGraphic(g, nullptr);
    const struct {
        const char* kind;
        std::shared_ptr<Graphic> graphic;
        std::vector<unsigned> chits;
    } cases[] = {
        // A new shape has a font of its own (for text typed into it): it shows the font chit too.
        {"a rectangle", rectangle, {AllStyles, Fill, Stroke, Image, Shadow, ShapeChit, Font, TextPlacement}},
        {"an ellipse", ellipse, {AllStyles, Fill, Stroke, Image, Shadow, ShapeChit, Font, TextPlacement}},
        {"a text object", text, {AllStyles, Fill, Stroke, Image, Shadow, ShapeChit, Font, TextPlacement}},
        {"a line", line, {AllStyles, Stroke, Shadow, LineType, Arrowheads}},
    };
    // The tray is opened from the Window menu before anything is selected.
    kit::MenuItem* item = apptest::findMenuItem(*bar, "Style Tray");
    ASSERT_NE(item, nullptr);
    kit::Menu* menu = item->menu();
    ASSERT_NE(menu, nullptr);
    menu->performActionForItemAt(std::size_t(menu->indexOfItem(item)));
    ZDStyleWidgetController& tray = ZDStyleWidgetController::shared();
    ASSERT_TRUE(tray.panel().isVisible());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // Selected in the window, as a click selects it.
        wc->viewModel()->currentSelection()->clearAndSelectGraphic(c.graphic);
        ASSERT_EQ(DravelAppDelegate::inspectableGraphics(), DravelAppDelegate::Graphics{c.graphic});
        EXPECT_TRUE(shows(c.chits)) << "shows " << ::testing::PrintToString(shown());
    }
}

}  // namespace
