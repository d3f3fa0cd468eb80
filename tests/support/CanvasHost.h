#pragma once
// A canvas view of its own for tests of the folders below the document
// window: a portfolio of canvases with an undo manager, the fake document
// window and commands handed to the view, the view in a zooming scroll view
// in the fake's window, shown and focused, and presses, drags and keys
// posted into the application's queue (canvas coordinates in, window
// coordinates out) on a manual run-loop clock. A test that needs the real
// tools hands the view model its own tool modes (useToolModes).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "foundation/RunLoop.h"
#include "foundation/UndoManager.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"
#include "support/FakeDocumentWindow.h"
#include "support/FakeWindowCommands.h"
#include "support/NoticeCounter.h"

namespace canvashost {

inline std::shared_ptr<Graphic> addBox(ZDModel* canvas, double x, double y, const std::string& text = {}) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {x, y, 50, 40});
    if (!text.empty() && g->textArea()) g->textArea()->setTextContents(text, nullptr);
    canvas->addGraphic(g, nullptr);
    return g;
}

// A canvas view in a zooming scroll view of the frame in the fake's window,
// the fake's view model showing the portfolio (from its first canvas) with
// the undo manager; shown and focused when asked.
struct ShownCanvasView {
    ZoomScrollView* scroll = nullptr;
    GraphicView* view = nullptr;
};
inline ShownCanvasView showCanvasView(FakeDocumentWindow& host, ZDPortfolio& portfolio, fnd::UndoManager* undo,
                                      ZDWindowCommands& commands, draw::Rect scrollFrame, bool shown = true) {
    host.undo = undo;
    host.model.setPortfolio(&portfolio);
    host.model.setCurrentModel(portfolio.models()[0]);
    ShownCanvasView made;
    made.scroll = host.window()->contentView()->addSubview(std::make_unique<ZoomScrollView>(scrollFrame));
    auto owned = std::make_unique<GraphicView>();
    made.view = owned.get();
    made.scroll->setDocumentView(std::move(owned));
    made.view->setDocumentWindow(&host, &commands);
    made.view->setViewModel(&host.model);
    made.view->setZoom(1);
    host.canvasView = made.view;
    if (shown) {
        host.window()->makeKeyAndOrderFront(nullptr);
        host.window()->makeFirstResponder(made.view);
    }
    return made;
}

class CanvasHostTest : public ::testing::Test {
protected:
    // The view's size in the window: the canvas area of a document window
    // on the 800 x 600 test screen.
    static constexpr draw::Rect kScrollFrame{0, 0, 600, 400};

    void SetUp() override {
        clock = std::make_shared<fnd::ManualClock>(1000.0);
        fnd::RunLoop::main().setClock(clock);
        app = &kit::Application::shared();
        // The application lives on from test to test: one that a test on
        // the real loop ended would handle no event in the next.
        app->resumeAfterTermination();
        app->discardEventsMatchingMask(kit::EventMasks::Any);
        // The application lives on from test to test and keeps the last
        // event it handled: a test's shift-click would leave Shift looking
        // held to the next one. The keys are let go, as the keyboard reports.
        app->postEvent(kit::Event::other(kit::EventType::FlagsChanged));
        app->processEvents();
        portfolio.setUndoManager(&undoManager);
        for (int i = 0; i < canvasCount(); ++i) {
            auto m = portfolio.addModelAtIndex(static_cast<std::size_t>(i), nullptr);
            m->setSheetTitle("Canvas " + std::to_string(i + 1), nullptr);
        }
        undoManager.removeAllActions();
        const ShownCanvasView shown = showCanvasView(host, portfolio, &undoManager, commands, kScrollFrame);
        scroll = shown.scroll;
        gv = shown.view;
        gv->directEditing().clearResponderFlag();
        canvas = portfolio.models()[0].get();
        sel = gv->selection();
        undo = &undoManager;
        display();
        // What showing the view asked of the window is not the test's.
        host.calls.clear();
        commands.sent.clear();
    }
    void TearDown() override {
        app->stopPeriodicEvents();
        app->setIdleHandler(nullptr);
        app->discardEventsMatchingMask(kit::EventMasks::Any);
        host.window()->orderOut();
        fnd::RunLoop::main().removeAllPending();
    }
    // How many canvases the portfolio starts with (a fixture may ask more).
    virtual int canvasCount() const { return 1; }

    // The view model asks these tool modes from now on (the real tools, say).
    void useToolModes(std::shared_ptr<ZDToolModes> modes) { host.model.setModeController(std::move(modes)); }

    // Runs what waits for the next display (and what that queues in turn).
    void display() {
        for (int i = 0; i < 4 && fnd::RunLoop::main().hasBeforeDisplayBlocks(); ++i)
            fnd::RunLoop::main().runBeforeDisplayBlocks();
    }
    kit::Window* window() const { return const_cast<FakeDocumentWindow&>(host).window(); }
    draw::Point win(draw::Point canvasPoint) const { return gv->convertPointToView(canvasPoint, nullptr); }
    void post(kit::EventType type, draw::Point canvasPoint, unsigned flags = 0, int clicks = 1) {
        app->postEvent(kit::Event::mouse(type, win(canvasPoint), window(), flags, clicks));
    }
    // A press, drags through the points and the release at the last point.
    void dragPath(draw::Point from, std::vector<draw::Point> path, unsigned flags = 0) {
        post(kit::EventType::LeftMouseDown, from, flags);
        draw::Point last = from;
        for (draw::Point p : path) {
            post(kit::EventType::LeftMouseDragged, p, flags);
            last = p;
        }
        post(kit::EventType::LeftMouseUp, last, flags);
        app->processEvents();
    }
    void click(draw::Point at, unsigned flags = 0, int clicks = 1) {
        post(kit::EventType::LeftMouseDown, at, flags, clicks);
        post(kit::EventType::LeftMouseUp, at, flags, clicks);
        app->processEvents();
    }
    void key(char32_t c, unsigned flags = 0, bool repeat = false) {
        const std::string s = kit::utf8FromCodePoint(c);
        if (c >= 0xF700) flags |= kit::EventModifierFlags::Function;
        app->postEvent(kit::Event::key(kit::EventType::KeyDown, s, s, flags, 0, repeat, window()));
        app->postEvent(kit::Event::key(kit::EventType::KeyUp, s, s, flags, 0, false, window()));
        app->processEvents();
    }
    void endTurn() { app->processEvents(); }
    ZDModel* canvasAt(int i) const { return portfolio.models()[static_cast<std::size_t>(i)].get(); }

    std::shared_ptr<fnd::ManualClock> clock;
    kit::Application* app = nullptr;
    fnd::UndoManager undoManager;
    ZDPortfolio portfolio;
    FakeDocumentWindow host;
    FakeWindowCommands commands;
    kit::ScrollView* scroll = nullptr;
    GraphicView* gv = nullptr;
    ZDModel* canvas = nullptr;
    ZDSelection* sel = nullptr;
    fnd::UndoManager* undo = nullptr;

    // A press or release at a point of the window, wherever the view is.
    void postAtWindow(kit::EventType type, draw::Point windowPoint, unsigned flags = 0, int clicks = 1) {
        app->postEvent(kit::Event::mouse(type, windowPoint, window(), flags, clicks));
    }
    // Gives the view a canvas area of this size, the window fitted round it
    // near the screen's corner.
    void setCanvasArea(draw::Size size) {
        window()->setFrame({{2, 2}, size});
        scroll->setFrame({{0, 0}, size});
        display();
    }
    DravelViewModel* viewModel() { return &host.model; }
};

// A host whose view has the canvas area of a document window with its
// inspector pane hidden, as tall as that window stands on the test screen:
// for tests that press and drag further down the canvas.
template <class Host>
class WithDocumentCanvasArea : public Host {
protected:
    static constexpr draw::Size kDocumentCanvasArea{594, 681};
    void SetUp() override {
        Host::SetUp();
        this->setCanvasArea(kDocumentCanvasArea);
    }
};
using WindowAreaCanvasHostTest = WithDocumentCanvasArea<CanvasHostTest>;

// A second window of the host's document: its own fake document window and
// view model showing the same portfolio (the undo manager shared), its own
// canvas view, with the key focus in its window when shown, and both views
// listed as the document's canvas views (first the host's, then this one).
class SecondCanvasWindow {
public:
    SecondCanvasWindow(ZDPortfolio& portfolio, fnd::UndoManager* undo, ZDWindowCommands& commands, GraphicView* first,
                       draw::Rect scrollFrame, bool shown)
        : first_(first) {
        view = showCanvasView(host, portfolio, undo, commands, scrollFrame, shown).view;
        if (shown) view->directEditing().clearResponderFlag();
        for (GraphicView* v : {first, view}) {
            GraphicView::WindowServices services = v->windowServices();
            services.documentCanvasViews = [first = first, second = view] {
                return std::vector<GraphicView*>{first, second};
            };
            v->setWindowServices(services);
        }
    }
    ~SecondCanvasWindow() {
        GraphicView::WindowServices services = first_->windowServices();
        services.documentCanvasViews = nullptr;
        first_->setWindowServices(services);
        host.window()->orderOut();
    }

    SecondCanvasWindow(const SecondCanvasWindow&) = delete;
    SecondCanvasWindow& operator=(const SecondCanvasWindow&) = delete;
    kit::Window* window() { return host.window(); }

    FakeDocumentWindow host;
    GraphicView* view = nullptr;

private:
    GraphicView* first_ = nullptr;
};

using ::NoticeCounter;

}  // namespace canvashost
