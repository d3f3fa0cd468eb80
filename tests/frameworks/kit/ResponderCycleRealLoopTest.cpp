// Responders that pass an event round in a circle, on the real event loop
// and clock: a key that comes back to a responder already passing it on
// ends there with a beep, once, and the loop goes on. An alarm bounds a run
// that spins.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "KitTestEnvironment.h"
#include "foundation/RunLoop.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/View.h"
#include "kit/Window.h"
#include "support/RealLoopSteps.h"

using namespace kit;
using draw::Rect;

namespace {

// Takes the focus and counts the keys that reach it.
struct FocusView : View {
    using View::View;
    bool acceptsFirstResponder() const override { return true; }
    void keyDown(const Event& e) override {
        ++keys;
        View::keyDown(e);
    }
    void keyUp(const Event& e) override {
        ++keys;
        View::keyUp(e);
    }
    int keys = 0;
};

// Hands every key to another responder, as a view that sends its keys to
// one of its subviews does.
struct Handing : Responder {
    void keyDown(const Event& e) override {
        ++keys;
        if (to) to->keyDown(e);
    }
    Responder* to = nullptr;
    int keys = 0;
};

class ResponderCycleRealLoop : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(20);
        window = std::make_unique<Window>(Rect(100, 100, 300, 200));
        view = window->contentView()->addSubview(std::make_unique<FocusView>(Rect(20, 20, 100, 100)));
        window->makeKeyAndOrderFront();
        window->makeFirstResponder(view);
    }
    void TearDown() override {
        window.reset();
        ::alarm(0);
        KitTest::TearDown();
    }
    void post(EventType type, const std::string& characters) {
        app->postEvent(Event::key(type, characters, characters, 0, 0, false, window.get()));
    }

    std::unique_ptr<Window> window;
    FocusView* view = nullptr;
};

TEST_F(ResponderCycleRealLoop, AKeyPassedRoundInACircleEndsWithOneBeep) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    // Two responders linked to each other behind the view: the view's keys
    // go round view -> a -> b -> a ...
    Responder a, b;
    view->setNextResponder(&a);
    a.setNextResponder(&b);
    b.setNextResponder(&a);
    // A responder that hands the keys back down to the view it stands over:
    // view -> handing -> view ...
    FocusView* inner = window->contentView()->addSubview(std::make_unique<FocusView>(Rect(150, 20, 100, 100)));
    Handing handing;
    handing.to = inner;
    inner->setNextResponder(&handing);

    const std::vector<std::string> keys = {"\x1b", "a", utf8FromCodePoint(FunctionKey::DownArrow)};
    int beeps = 0, viewKeys = 0, innerKeys = 0, handed = 0, checked = 0;
    std::vector<testsupport::RealLoopSteps::Step> steps;
    for (FocusView* focus : {view, inner})
        for (EventType type : {EventType::KeyDown, EventType::KeyUp})
            for (const std::string& k : keys) {
                steps.push_back([&, focus, type, k] {
                    window->makeFirstResponder(focus);
                    beeps = app->beepCount();
                    viewKeys = view->keys;
                    innerKeys = inner->keys;
                    handed = handing.keys;
                    post(type, k);
                });
                steps.push_back([&, focus, type, k] {
                    SCOPED_TRACE((focus == view ? "linked circle, " : "handed down, ") +
                                 std::string(type == EventType::KeyDown ? "key down " : "key up ") +
                                 std::to_string(int(k[0])));
                    ++checked;
                    if (type == EventType::KeyDown) { EXPECT_EQ(app->beepCount(), beeps + 1) << "one beep"; }
                    else EXPECT_EQ(app->beepCount(), beeps) << "a key up ends without a beep";
                    if (focus == view) {
                        EXPECT_EQ(view->keys, viewKeys + 1) << "the view had the key once";
                    } else if (type == EventType::KeyDown) {
                        // Down once from the window, once more from the
                        // responder above it: the round ends there.
                        EXPECT_EQ(inner->keys, innerKeys + 2);
                        EXPECT_EQ(handing.keys, handed + 1);
                    } else {
                        EXPECT_EQ(inner->keys, innerKeys + 1);
                    }
                });
            }
    const int expected = int(steps.size() / 2);
    testsupport::runRealLoopSteps(app, std::move(steps));
    EXPECT_TRUE(app->hasTerminated());
    EXPECT_EQ(checked, expected) << "every key was sent and checked";
    view->setNextResponder(nullptr);
    inner->setNextResponder(nullptr);
}

// Answers one action, to show that a chain with a circle behind it still
// reaches what comes before the circle.
struct Answering : Responder {
    const ActionTable& actionTable() const override {
        static const ActionTable table = [] {
            ActionTable t;
            t.add("answer:", [](Responder& r, Object*) { ++static_cast<Answering&>(r).answered; });
            return t;
        }();
        return table;
    }
    int answered = 0;
};

TEST_F(ResponderCycleRealLoop, AnActionSentAlongAChainThatCirclesEnds) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    // The view's chain goes view -> answering -> a -> b -> a ... and never
    // reaches the window: an action nobody answers (Escape's
    // cancelOperation:, a menu item's action) must end, not walk for ever.
    Answering answering;
    Responder a, b;
    view->setNextResponder(&answering);
    answering.setNextResponder(&a);
    a.setNextResponder(&b);
    b.setNextResponder(&a);
    int beeps = 0, checked = 0;
    std::vector<testsupport::RealLoopSteps::Step> steps;
    steps.push_back([&] {
        beeps = app->beepCount();
        EXPECT_FALSE(view->tryToPerform("noSuchAction:", nullptr));
        EXPECT_EQ(app->beepCount(), beeps + 1) << "the circle ends with a beep";
        EXPECT_TRUE(view->tryToPerform("answer:", nullptr));
        EXPECT_EQ(answering.answered, 1);
        // Through the application, as a menu item or its key sends it.
        EXPECT_FALSE(app->sendAction("noSuchAction:", nullptr, nullptr));
        EXPECT_TRUE(app->sendAction("answer:", nullptr, nullptr));
        EXPECT_EQ(answering.answered, 2);
        ++checked;
        beeps = app->beepCount();
        post(EventType::KeyDown, "\x1b");  // Escape: cancelOperation: down the chain
    });
    steps.push_back([&] {
        EXPECT_GE(app->beepCount(), beeps + 1) << "Escape with no one to cancel beeps";
        ++checked;
    });
    testsupport::runRealLoopSteps(app, std::move(steps));
    EXPECT_TRUE(app->hasTerminated());
    EXPECT_EQ(checked, 2) << "every step ran";
    view->setNextResponder(nullptr);
}

}  // namespace
