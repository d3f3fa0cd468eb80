// Events still queued for a window when it closes, on the real event loop
// and clock: a document window lives on for a turn after its document
// closed, and nothing of the queue, nor an event a nested loop hands on,
// reaches its views then. Shown again, it takes its events again. The
// controller of a window closed during a modal session (a quit's save
// question) goes before the application ends. An alarm bounds a run that
// stalls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "KitTestEnvironment.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/Document.h"
#include "kit/Event.h"
#include "kit/View.h"
#include "kit/Window.h"
#include "kit/WindowController.h"
#include "support/RealLoopSteps.h"

using namespace kit;
using draw::Rect;

namespace {

// Logs the presses and keys that reach it.
class LoggingView : public View {
public:
    LoggingView(Rect frame, std::string name, std::vector<std::string>& log)
        : View(frame), name_(std::move(name)), log_(log) {}
    bool acceptsFirstMouse(const Event*) const override { return true; }
    bool acceptsFirstResponder() const override { return true; }
    void mouseDown(const Event&) override { log_.push_back(name_ + " press"); }
    void keyDown(const Event&) override { log_.push_back(name_ + " key"); }

private:
    std::string name_;
    std::vector<std::string>& log_;
};

class ClosedWindowEventsRealLoop : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(20);
    }
    void TearDown() override {
        ::alarm(0);
        KitTest::TearDown();
    }
    std::unique_ptr<Window> makeWindow(Rect frame, const std::string& name) {
        auto w = std::make_unique<Window>(frame);
        auto* v = w->contentView()->addSubview(std::make_unique<LoggingView>(Rect(0, 0, 300, 200), name, log));
        w->makeKeyAndOrderFront();
        w->makeFirstResponder(v);
        return w;
    }
    void press(Window* w) { app->postEvent(Event::mouse(EventType::LeftMouseDown, {10, 10}, w)); }
    void key(Window* w) { app->postEvent(Event::key(EventType::KeyDown, "a", "a", 0, 0, false, w)); }

    std::vector<std::string> log;
};

TEST_F(ClosedWindowEventsRealLoop, NothingQueuedReachesAWindowClosedBeforeItsTurn) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    auto a = makeWindow(Rect(100, 100, 300, 200), "A");
    auto b = makeWindow(Rect(500, 100, 300, 200), "B");
    std::vector<std::string> seen;
    testsupport::runRealLoopSteps(
        app, {[&] {
                  // B's press and key are queued; B closes before their turn
                  // and is released only later, as a document's window is.
                  press(b.get());
                  key(b.get());
                  press(a.get());
                  b->close();
              },
              [&] {
                  seen = log;
                  log.clear();
                  // A nested loop that took an event of B hands it on.
                  app->sendEvent(Event::mouse(EventType::LeftMouseDown, {10, 10}, b.get()));
              },
              [&] {
                  EXPECT_TRUE(log.empty());
                  // Shown again, B takes its events.
                  b->makeKeyAndOrderFront();
                  press(b.get());
                  key(b.get());
              },
              [&] { EXPECT_EQ(log, (std::vector<std::string>{"B press", "B key"})); }});
    EXPECT_TRUE(app->hasTerminated());
    EXPECT_EQ(seen, std::vector<std::string>{"A press"});
}

class PlainDocument : public Document {
public:
    fnd::Result<std::string> dataOfType(const std::string&) override { return std::string(); }
};

// Says when it goes.
class WatchedController : public WindowController {
public:
    WatchedController(std::unique_ptr<Window> w, bool& released) : WindowController(std::move(w)), released_(released) {}
    ~WatchedController() override { released_ = true; }

private:
    bool& released_;
};

TEST_F(ClosedWindowEventsRealLoop, AControllerLetGoInAModalSessionGoesBeforeTheApplicationEnds) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    bool released = false, answered = false;
    auto doc = std::make_shared<PlainDocument>();
    doc->addWindowController(
        std::make_unique<WatchedController>(std::make_unique<Window>(Rect(100, 100, 300, 200)), released));
    doc->showWindows();
    Window question(Rect(200, 200, 200, 100));
    testsupport::runRealLoopSteps(app, {[&] {
        // A quit's question: answered, the document closes; then the
        // application ends, in the same turn.
        fnd::RunLoop::main().scheduleTimer(
            0.2, false,
            [&](fnd::Timer&) {
                doc->close();
                answered = true;
                app->stopModal();
                // The session looks at its state with its next event.
                app->postEvent(Event::mouse(EventType::MouseMoved, {10, 10}, &question));
            },
            fnd::CommonModes);
        app->runModalForWindow(&question);
        question.orderOut();
        app->terminate(nullptr);
    }});
    EXPECT_TRUE(answered);
    EXPECT_TRUE(released) << "the closed window's controller went by the application's end";
}

}  // namespace
