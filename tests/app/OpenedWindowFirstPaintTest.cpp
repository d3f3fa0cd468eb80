// Every way a drawing is opened: its window's first pass is painted on the
// screen before the sidebar's rows copy the canvas for their pictures, and
// the pictures still come. On the real event loop; run on a real X server
// too (app.OpenedWindowFirstPaintOnX), where the window manager maps a new
// window when it is ready, often some turns after its first display pass.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "app/ZDDocumentController.h"
#include "app/ZDDravelDocument.h"
#include "control.subproj/DravelWindowController.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/Menu.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/OpenPanel.h"
#include "kit/TestHooks.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"
#include "sidebar/ZDSidebarImages.h"

namespace fs = std::filesystem;

namespace {

class OpenedWindowFirstPaint : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        DravelWindowController::registerStoryboardController();
        DravelWindowController::setScreenFramesForTesting({});
        controller.clearRecentDocuments(nullptr);
    }
    void TearDown() override {
        kit::testing::setOpenPanelResponder(nullptr);
        controller.clearRecentDocuments(nullptr);
        closeAll();
    }
    void closeAll() {
        for (auto& d : std::vector<std::shared_ptr<kit::Document>>(controller.documents())) {
            d->close();
            controller.removeDocument(d.get());  // this controller is not the shared one
        }
        kit::Application::shared().processEvents();
    }
    fs::path writeDrawing(const std::string& name) {
        const fs::path path = home.root() / name;
        ZDPortfolio p;
        auto canvas = p.addModelWithUndoManager(nullptr);
        for (int i = 0; i < 40; ++i) {
            auto g = ShapedGraphic::graphicWithShapeName(i % 2 ? "Circle" : "Rectangle",
                                                         {20.0 + 60 * (i % 8), 20.0 + 50 * (i / 8), 44, 36});
            g->setTextContents("Shape " + std::to_string(i), nullptr);
            canvas->addGraphic(g, nullptr);
        }
        EXPECT_TRUE(writePortfolio(p, path.string(), NativeWriteOptions{}));
        return path;
    }
    DravelWindowController* windowControllerOf(const fs::path& path) {
        auto* doc = dynamic_cast<ZDDravelDocument*>(controller.documentForURL(path.string()));
        return doc ? doc->frontDravelWindowController() : nullptr;
    }
    // Runs the real loop for up to seconds, until done answers true.
    static bool runUntil(const std::function<bool()>& done, double seconds) {
        kit::Application& app = kit::Application::shared();
        const double end = fnd::RunLoop::main().now() + seconds;
        while (!done()) {
            if (fnd::RunLoop::main().now() > end) return false;
            app.runFor(0.01);
        }
        return true;
    }

    apptest::TempHome home;
    ZDDocumentController controller;
};

struct OpenPath {
    const char* name;
    bool anotherWindowFirst;  // a drawing's window is on the screen before
    // Opens path the way the user does.
    std::function<void(ZDDocumentController&, const fs::path&)> open;
};

void openAsTheDesktopAsks(ZDDocumentController& c, const fs::path& path) {
    c.openDocumentWithContentsOfURL(path.string(), true, {});
}

const OpenPath kPaths[] = {
    {"at launch, no other window", false, openAsTheDesktopAsks},
    {"a second launch's hand-over, another drawing open", true, openAsTheDesktopAsks},
    {"File > Open, the panel's choice", true,
     [](ZDDocumentController& c, const fs::path& path) {
         kit::testing::setOpenPanelResponder(
             [path](const kit::OpenPanel&) { return std::optional<std::vector<std::string>>({path.string()}); });
         c.tryToPerform("openDocument:", nullptr);
     }},
    {"a hand-over while the Open panel is up", true,
     [](ZDDocumentController& c, const fs::path& path) {
         kit::testing::setOpenPanelResponder([&c, path](const kit::OpenPanel&) {
             c.openDocumentWithContentsOfURL(path.string(), true, {});
             // The panel stays up a while, its own loop running, then is cancelled.
             const double end = fnd::RunLoop::main().now() + 1.5;
             while (fnd::RunLoop::main().now() < end) kit::Application::shared().runFor(0.01);
             return std::optional<std::vector<std::string>>();
         });
         c.tryToPerform("openDocument:", nullptr);
     }},
    {"File > Open Recent", true,
     [](ZDDocumentController& c, const fs::path& path) {
         kit::MenuItem item("Opened", kit::Selector("openRecentDocument:"));
         item.setRepresentedObject(path.string());
         c.tryToPerform("openRecentDocument:", &item);
     }},
};

TEST_F(OpenedWindowFirstPaint, EveryOpenPaintsTheWindowBeforeTheSidebarCopiesTheCanvas) {
    for (const OpenPath& way : kPaths) {
        SCOPED_TRACE(way.name);
        const fs::path front = writeDrawing("Front.dravel"), opened = writeDrawing("Opened.dravel");
        if (way.anotherWindowFirst) {
            openAsTheDesktopAsks(controller, front);
            DravelWindowController* first = windowControllerOf(front);
            ASSERT_TRUE(first && first->window());
            ZDSidebarImageRenderer& images = first->canvasController()->imageRenderer();
            ASSERT_TRUE(runUntil([&] { return images.imagesDelivered() > 0; }, 10)) << "the first drawing settles";
        }
        // The snapshots the opened window's sidebar had taken when its
        // content was first painted (-1: never painted).
        long takenAtFirstPaint = -1;
        kit::testing::watchEveryContentPaint(
            [&](const kit::Window& w) {
                DravelWindowController* wc = windowControllerOf(opened);
                if (takenAtFirstPaint >= 0 || !wc || wc->window() != &w) return;
                takenAtFirstPaint = wc->canvasController()->imageRenderer().drawingsStarted();
            },
            [&] {
                way.open(controller, opened);
                runUntil([&] { return takenAtFirstPaint >= 0; }, 10);
            });
        DravelWindowController* wc = windowControllerOf(opened);
        ASSERT_TRUE(wc && wc->window() && wc->window()->isVisible()) << "the drawing's window is shown";
        ASSERT_GE(takenAtFirstPaint, 0) << "the window's content was never painted";
        EXPECT_EQ(takenAtFirstPaint, 0) << "the sidebar copied the canvas before the window's first pixels";
        ZDSidebarImageRenderer& images = wc->canvasController()->imageRenderer();
        EXPECT_TRUE(runUntil([&] { return images.imagesDelivered() >= 2; }, 10))
            << "the canvas row's and the layer row's pictures come after it";
        closeAll();
    }
}

}  // namespace
