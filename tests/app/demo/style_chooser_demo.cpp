// A document window with the diagram style chooser open over it, listing the
// shipped templates, for looking at it on a display:
// style_chooser_demo [--quit-after seconds]
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "app/DravelAppDelegate.h"
#include "control.subproj/DravelWindowController.h"
#include "control.subproj/core/ZDWindowDocument.h"
#include "foundation/Bundle.h"
#include "foundation/RunLoop.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "kit/Application.h"
#include "kit/Document.h"
#include "kit/Storyboard.h"
#include "kit/Window.h"

namespace fs = std::filesystem;

namespace {

// Opens a document window holding three labelled rectangles, brings up the diagram style chooser
// on it, and quits by a timer. The document builds its one sheet in its constructor, so a current
// model exists before a window asks for it. main creates the app delegate over scratch folders and
// registers it as the source of the resource manager before a window controller is instantiated.
// The document then takes ownership of that controller, and main keeps a plain pointer to drive
// it.
class DemoDocument : public kit::Document, public ZDWindowDocument {
public:
    DemoDocument() {
        portfolio.setUndoManager(undoManager());
        portfolio.addModelAtIndex(0, nullptr)->setSheetTitle("Organisation", nullptr);
        const char* texts[] = {"Board", "Sales", "Research"};
        for (int i = 0; i < 3; ++i) {
            // The boxes start at x 80, 240 and 400; at 120 wide, that leaves gaps of 40.
            auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {80.0 + i * 160, 120, 120, 60});
            if (g->textArea()) g->textArea()->setTextContents(texts[i], nullptr);
            portfolio.models()[0]->addGraphic(g, nullptr);
        }
        undoManager()->removeAllActions();
    }
    // The interface's method is const yet hands out a mutable portfolio, hence the cast.
    ZDPortfolio* windowPortfolio() const override { return const_cast<ZDPortfolio*>(&portfolio); }
    std::shared_ptr<ZDModel> windowCurrentModel() const override { return portfolio.models().front(); }
    fnd::Value windowInfo() const override { return {}; }
    void setWindowInfo(const fnd::Value&) override {}
    bool windowReadOnly() const override { return false; }

    ZDPortfolio portfolio;
};

}  // namespace

int main(int argc, char** argv) {
    double quitAfter = 5;
    // Stopping at i + 1 < argc keeps argv[i + 1] a real argument; a flag given last is ignored and
    // the five seconds stay.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--quit-after") == 0) quitAfter = std::atof(argv[i + 1]);
    kit::Application& app = kit::Application::shared();
    // The shipped templates, and empty user folders of a scratch home.
    const fs::path scratch = fs::temp_directory_path() / ("style-chooser-demo-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    fnd::UserDefaults defaults{""};
    auto bundle = fnd::Bundle::bundleWithPath((fs::path(ZD_SOURCE_DIR) / "resources").string());
    DravelAppDelegate controller(defaults, bundle, (scratch / "Templates").string(), (scratch / "Stencils").string(), "");
    // The lambda holds controller by reference, so controller has to outlive the windows that ask
    // for it.
    DravelWindowController::setResourceManagerSource([&] { return &controller.resourceManager(); });

    DravelWindowController::registerStoryboardController();
    auto doc = std::make_shared<DemoDocument>();
    auto wc = kit::Storyboard::instantiate<DravelWindowController>(DravelWindowController::StoryboardName,
                                                                   DravelWindowController::StoryboardIdentifier);
    // Taken before the move below, which leaves wc empty.
    DravelWindowController* window = wc.get();
    doc->addWindowController(std::move(wc));
    window->showWindow(nullptr);
    window->window()->makeKeyAndOrderFront();
    window->pickDiagramStyle(nullptr);
    fnd::RunLoop::main().scheduleTimer(quitAfter, false, [&](fnd::Timer&) { app.terminate(nullptr); });
    const int status = app.run();
    fs::remove_all(scratch);
    return status;
}
