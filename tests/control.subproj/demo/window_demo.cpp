// A document of two canvases with a few shapes in its document window, for
// looking at the window on a display: window_demo [--quit-after seconds]
#include <cstdlib>
#include <cstring>
#include <memory>

#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "control.subproj/DravelWindowController.h"
#include "control.subproj/core/DravelViewModel.h"
#include "control.subproj/core/ZDWindowDocument.h"
#include "DravelShapes/ZDSelection.h"
#include "foundation/RunLoop.h"
#include "foundation/UndoManager.h"
#include "kit/Application.h"
#include "kit/Document.h"
#include "kit/Storyboard.h"
#include "kit/Window.h"

namespace {

// Is both the kit document and the source the window asks for its canvases. It holds the portfolio
// by value, so pointers handed out from it last only as long as the document.
class DemoDocument : public kit::Document, public ZDWindowDocument {
public:
    DemoDocument() {
        portfolio.setUndoManager(undoManager());
        for (int i = 0; i < 2; ++i) portfolio.addModelAtIndex(static_cast<std::size_t>(i), nullptr);
        portfolio.models()[0]->setSheetTitle("Overview", nullptr);
        portfolio.models()[1]->setSheetTitle("Details", nullptr);
        const char* names[] = {"Rectangle", "Circle", "Diamond"};
        const char* texts[] = {"Start", "Think", "Decide"};
        for (int i = 0; i < 3; ++i) {
            // The shapes start at x 80, 240 and 400; each is 120 wide, which leaves gaps of 40.
            auto g = ShapedGraphic::graphicWithShapeName(names[i], {80.0 + i * 160, 120, 120, 80});
            if (g->textArea()) g->textArea()->setTextContents(texts[i], nullptr);
            portfolio.models()[0]->addGraphic(g, nullptr);
        }
        // Clears whatever building the canvases left on the undo manager, so the first Undo cannot
        // take the demo's contents apart.
        undoManager()->removeAllActions();
    }
    ZDPortfolio* windowPortfolio() const override { return const_cast<ZDPortfolio*>(&portfolio); }
    // Stays the first canvas whatever the window shows; front() relies on the constructor having
    // added one.
    std::shared_ptr<ZDModel> windowCurrentModel() const override { return portfolio.models().front(); }
    fnd::Value windowInfo() const override { return {}; }
    // Drops what it is given, so windowInfo stays empty.
    void setWindowInfo(const fnd::Value&) override {}
    bool windowReadOnly() const override { return false; }
    std::string displayNameForDemo() const { return "Demo"; }

    ZDPortfolio portfolio;
};

}  // namespace

int main(int argc, char** argv) {
    double quitAfter = 5;
    // A flag in last place has no value after it and is ignored, leaving 5 seconds. If the flag is
    // repeated the last one wins, and text that is no number counts as 0.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--quit-after") == 0) quitAfter = std::atof(argv[i + 1]);
    kit::Application& app = kit::Application::shared();
    // Comes before instantiate, which looks the controller up by its storyboard name and
    // identifier.
    DravelWindowController::registerStoryboardController();
    auto doc = std::make_shared<DemoDocument>();
    auto wc = kit::Storyboard::instantiate<kit::WindowController>(DravelWindowController::StoryboardName,
                                                                  DravelWindowController::StoryboardIdentifier);
    // Taken before the move below, after which wc can no longer be used to reach the controller.
    auto* controller = wc.get();
    doc->addWindowController(std::move(wc));
    // Something selected, so the status bar has a count to show.
    auto* dwc = DravelWindowController::fromWindowController(controller);
    auto& first = doc->portfolio.models()[0]->graphics().front();
    dwc->viewModel()->currentSelection()->selectGraphic(first);
    controller->showWindow(nullptr);
    controller->window()->makeKeyAndOrderFront();
    // Scheduled before run, which holds main until the application ends. The local doc keeps the
    // document alive meanwhile.
    fnd::RunLoop::main().scheduleTimer(quitAfter, false, [&](fnd::Timer&) { app.terminate(nullptr); });
    return app.run();
}
