// Key state on Qt's real event loop: with two windows on screen the key
// window settles. Making a window key asks the window system to activate it
// once, and the window system's notice of that activation (which may come
// late, after the next request) must not make kit ask again: otherwise two
// windows hand the key state back and forth without end.
//
// Under the offscreen platform this runs with every ctest run; the same test
// runs on a real X server (Xvfb, no window manager) through
// key_window_settles_on_x.sh, which skips when no X server can be started.

#include <memory>
#include <string>
#include <vector>

#include "KitTestEnvironment.h"
#include "support/RealLoopSteps.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/KeyboardTesting.h"
#include "kit/QtBridge.h"
#include "kit/TestHooks.h"
#include "kit/TextField.h"
#include "kit/Window.h"

using namespace kit;

namespace {

constexpr double Bound = 8.0;  // seconds of real time before the test gives up
constexpr int GuardSlot = 9;   // the run-loop driver uses slot 0

class KeyWindowSettle : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        auto& nc = fnd::NotificationCenter::defaultCenter();
        observers.push_back(nc.addObserver(WindowDidBecomeKeyNotification, nullptr, [this](const fnd::Notification& n) {
            becameKey.push_back({static_cast<const Window*>(n.object), fnd::RunLoop::main().now()});
        }));
    }
    void TearDown() override {
        observers.clear();
        qtbridge::scheduleTimer(GuardSlot, 3600, [] {});
        KitTest::TearDown();
    }
    int keyChangesSince(double t) const {
        int n = 0;
        for (const auto& k : becameKey)
            if (k.at >= t) ++n;
        return n;
    }
    // The windows that became key, in order (the first twenty).
    std::string history() const {
        std::string s = std::to_string(becameKey.size()) + " key changes:";
        for (std::size_t i = 0; i < becameKey.size() && i < 20; ++i)
            s += " window " + std::to_string(becameKey[i].window->windowNumber());
        return becameKey.size() > 20 ? s + " ..." : s;
    }

    struct KeyChange {
        const Window* window;
        double at;
    };
    std::vector<KeyChange> becameKey;
    std::vector<fnd::ObserverToken> observers;
};

TEST_F(KeyWindowSettle, TheSecondWindowBecomesKeyOnceAndStays) {
    auto& loop = fnd::RunLoop::main();
    Window first(draw::Rect(100, 300, 400, 300), WindowStyle::Standard);
    Window second(draw::Rect(200, 200, 400, 300), WindowStyle::Standard);
    first.setTitle("First");
    second.setTitle("Second");
    bool timedOut = false;
    double openedSecond = 0;
    int changesWithTheFirstAlone = 0;

    loop.scheduleTimer(0.010, false, [&](fnd::Timer&) { first.makeKeyAndOrderFront(nullptr); });
    loop.scheduleTimer(0.600, false, [&](fnd::Timer&) {
        changesWithTheFirstAlone = keyChangesSince(0);
        openedSecond = loop.now();
        second.makeKeyAndOrderFront(nullptr);
    });
    // Two seconds after the second window opened: the window system's notices
    // have long arrived; a fight would have swapped key state many times.
    loop.scheduleTimer(2.600, false, [&](fnd::Timer&) { app->terminate(nullptr); });
    qtbridge::scheduleTimer(GuardSlot, Bound, [&] {
        timedOut = true;
        qtbridge::quitQt();
    });

    app->run({});

    ASSERT_FALSE(timedOut) << "the program did not end: " << history();
    EXPECT_LE(changesWithTheFirstAlone, 1) << history();
    EXPECT_GE(keyChangesSince(openedSecond), 1) << history();
    EXPECT_LE(keyChangesSince(openedSecond), 2) << history();
    EXPECT_EQ(app->keyWindow(), &second) << history();
    EXPECT_TRUE(second.isKeyWindow());
    EXPECT_FALSE(first.isKeyWindow());
}

// Both windows open in one turn: the window system's notice that the first
// was activated arrives after kit already asked for the second.
TEST_F(KeyWindowSettle, TwoWindowsOpenedTogetherSettleOnTheLastOne) {
    auto& loop = fnd::RunLoop::main();
    Window first(draw::Rect(100, 300, 400, 300), WindowStyle::Standard);
    Window second(draw::Rect(200, 200, 400, 300), WindowStyle::Standard);
    bool timedOut = false;
    double opened = 0, settledBy = 0;
    int changesAtOneSecond = 0;

    loop.scheduleTimer(0.010, false, [&](fnd::Timer&) {
        opened = loop.now();
        first.makeKeyAndOrderFront(nullptr);
        second.makeKeyAndOrderFront(nullptr);
    });
    loop.scheduleTimer(1.0, false, [&](fnd::Timer&) {
        settledBy = loop.now();
        changesAtOneSecond = keyChangesSince(opened);
    });
    loop.scheduleTimer(2.5, false, [&](fnd::Timer&) { app->terminate(nullptr); });
    qtbridge::scheduleTimer(GuardSlot, Bound, [&] {
        timedOut = true;
        qtbridge::quitQt();
    });

    app->run({});

    ASSERT_FALSE(timedOut) << "the program did not end: " << history();
    EXPECT_LE(keyChangesSince(opened), 2) << history();
    EXPECT_EQ(keyChangesSince(settledBy), 0) << "still changing after a second: " << history();
    EXPECT_EQ(changesAtOneSecond, keyChangesSince(opened));
    EXPECT_EQ(app->keyWindow(), &second) << history();
}

// The desktop activates the other window (the user clicked it): kit follows
// once and does not ask back.
TEST_F(KeyWindowSettle, AWindowTheDesktopActivatesBecomesKeyOnce) {
    auto& loop = fnd::RunLoop::main();
    Window first(draw::Rect(100, 300, 400, 300), WindowStyle::Standard);
    Window second(draw::Rect(200, 200, 400, 300), WindowStyle::Standard);
    bool timedOut = false;
    double clicked = 0;

    loop.scheduleTimer(0.010, false, [&](fnd::Timer&) {
        first.makeKeyAndOrderFront(nullptr);
        second.makeKeyAndOrderFront(nullptr);
    });
    // Long after the echoes of kit's own requests.
    loop.scheduleTimer(1.5, false, [&](fnd::Timer&) {
        EXPECT_EQ(app->keyWindow(), &second) << history();
        clicked = loop.now();
        qtbridge::testing::activateAsTheDesktop(first.nativeWindow());
    });
    loop.scheduleTimer(3.0, false, [&](fnd::Timer&) { app->terminate(nullptr); });
    qtbridge::scheduleTimer(GuardSlot, Bound, [&] {
        timedOut = true;
        qtbridge::quitQt();
    });

    app->run({});

    ASSERT_FALSE(timedOut) << "the program did not end: " << history();
    EXPECT_EQ(keyChangesSince(clicked), 1) << history();
    EXPECT_EQ(app->keyWindow(), &first) << history();
}

// The desktop activates a window while a sheet is up on it (the user clicked
// the window): the sheet keeps the keys, and nothing swaps back and forth.
TEST_F(KeyWindowSettle, ActivatingAWindowWithASheetGivesTheSheetTheKeys) {
    auto& loop = fnd::RunLoop::main();
    Window parent(draw::Rect(100, 300, 500, 400), WindowStyle::Standard);
    Window sheet(draw::Rect(0, 0, 300, 120), WindowStyle::Titled);
    TextField* field = sheet.contentView()->addSubview(std::make_unique<TextField>(draw::Rect(20, 60, 200, 22)));
    sheet.setInitialFirstResponder(field);
    bool timedOut = false;
    double clicked = 0;
    bool fieldHadFocus = false, fieldHadFocusBefore = false;

    loop.scheduleTimer(0.010, false, [&](fnd::Timer&) {
        parent.makeKeyAndOrderFront(nullptr);
        parent.beginSheet(&sheet, [](ModalResponse) {});
    });
    loop.scheduleTimer(1.5, false, [&](fnd::Timer&) {
        EXPECT_EQ(app->keyWindow(), &sheet) << history();
        fieldHadFocusBefore = keyboard::testing::hasQtFocus(sheet, field);
        clicked = loop.now();
        qtbridge::testing::activateAsTheDesktop(parent.nativeWindow());
    });
    loop.scheduleTimer(3.0, false, [&](fnd::Timer&) {
        fieldHadFocus = keyboard::testing::hasQtFocus(sheet, field);
        app->terminate(nullptr);
    });
    qtbridge::scheduleTimer(GuardSlot, Bound, [&] {
        timedOut = true;
        qtbridge::quitQt();
    });

    app->run({});

    ASSERT_FALSE(timedOut) << "the program did not end: " << history();
    EXPECT_EQ(app->keyWindow(), &sheet) << history();
    EXPECT_TRUE(sheet.isKeyWindow());
    EXPECT_FALSE(parent.isKeyWindow());
    EXPECT_TRUE(parent.isMainWindow());
    // The field keeps the keyboard focus it had before the click. (Under
    // openbox this bare sheet window never gets the desktop's focus for its
    // field, before the click or after; kit's key window is checked above.)
    EXPECT_EQ(fieldHadFocus, fieldHadFocusBefore);
    EXPECT_LE(keyChangesSince(clicked), 1) << history();
    parent.endSheet(&sheet);
}

// The same with an alert shown as the desktop's message box over the window.
TEST_F(KeyWindowSettle, ActivatingAWindowWithAnAlertSheetGivesTheAlertTheKeys) {
    auto& loop = fnd::RunLoop::main();
    kit::testing::setShowsAlertBoxes(true);
    Window parent(draw::Rect(100, 300, 500, 400), WindowStyle::Standard);
    Alert alert;
    alert.setMessageText("Print anyway?");
    alert.addButtonWithTitle("Print");
    alert.addButtonWithTitle("Cancel");
    // Each step waits for the state it reads: on a loaded machine (or in
    // the sanitizer build) the box takes its time to be shown and activated.
    bool activeAfter = false;
    double activated = 0;
    testsupport::runRealLoopSteps(app, {
        [&] {
            parent.makeKeyAndOrderFront(nullptr);
            alert.beginSheetModalForWindow(&parent, [](ModalResponse) {});
        },
        testsupport::RealLoopSteps::until(
            [] { return kit::testing::isShownAlertBoxActive("Print anyway?"); },
            "the alert box shown and active", [&] { activated = loop.now(); }),
        // The user clicks the window a moment later, not while the window
        // system's notices of the box's own activation are still coming.
        testsupport::RealLoopSteps::until(
            [&] { return loop.now() - activated > 1.0; }, "1 s after the box became active",
            [&] {
                activated = loop.now();
                qtbridge::testing::activateAsTheDesktop(parent.nativeWindow());
            }),
        // The window system hands the activation to the box again; give
        // it the time a late notice takes before reading the state.
        testsupport::RealLoopSteps::until(
            [&] { return loop.now() - activated > 1.5; }, "1.5 s after the window was activated",
            [&] {
                activeAfter = kit::testing::isShownAlertBoxActive("Print anyway?");
                kit::testing::pressShownAlertButton("Cancel");
            }),
    });
    kit::testing::setShowsAlertBoxes(false);

    EXPECT_TRUE(app->hasTerminated()) << history();
    EXPECT_TRUE(activeAfter) << "the window kept the keys under its alert";
}

// Two alerts asked for one window (Quit's question whether to save, then a
// field's complaint as the question takes the focus from it): the second
// waits until the first is answered, so the first keeps the keys and takes
// the click; one still waiting when its window goes is never shown.
TEST_F(KeyWindowSettle, ASecondAlertOnAWindowWaitsUntilTheFirstIsAnswered) {
    auto& loop = fnd::RunLoop::main();
    kit::testing::setShowsAlertBoxes(true);
    Window parent(draw::Rect(100, 300, 500, 400), WindowStyle::Standard);
    Alert question, complaint, last;
    question.setMessageText("Save the changes?");
    question.addButtonWithTitle("Save");
    question.addButtonWithTitle("Cancel");
    question.addButtonWithTitle("Don't Save");
    complaint.setMessageText("Zoom is out of range");
    complaint.addButtonWithTitle("OK");
    last.setMessageText("One more thing");
    last.addButtonWithTitle("Fine");
    std::vector<ModalResponse> answers;
    std::vector<std::string> shownFirst, shownSecond, shownLast;
    bool firstActive = false;
    double activated = 0;
    testsupport::runRealLoopSteps(app, {
        [&] {
            parent.makeKeyAndOrderFront(nullptr);
            question.beginSheetModalForWindow(&parent, [&](ModalResponse r) { answers.push_back(r); });
            complaint.beginSheetModalForWindow(&parent, [&](ModalResponse r) { answers.push_back(r); });
        },
        testsupport::RealLoopSteps::until(
            [] { return kit::testing::isShownAlertBoxActive("Save the changes?"); },
            "the question shown and active", [&] { activated = loop.now(); }),
        // Long enough for the window system's late notices to have come.
        testsupport::RealLoopSteps::until(
            [&] { return loop.now() - activated > 1.5; }, "1.5 s after the question became active",
            [&] {
                shownFirst = kit::testing::shownAlertBoxes();
                firstActive = kit::testing::isShownAlertBoxActive("Save the changes?");
                kit::testing::pressShownAlertButton("Don't Save");
            }),
        testsupport::RealLoopSteps::until(
            [] { return kit::testing::isShownAlertBoxActive("Zoom is out of range"); },
            "the complaint shown and active once the question was answered",
            [&] {
                shownSecond = kit::testing::shownAlertBoxes();
                last.beginSheetModalForWindow(&parent, [&](ModalResponse r) { answers.push_back(r); });
                kit::testing::pressShownAlertButton("OK");
                parent.orderOut(nullptr);
            }),
        testsupport::RealLoopSteps::until([&] { return answers.size() == 3; }, "the last alert given up",
                                          [&] { shownLast = kit::testing::shownAlertBoxes(); }),
    });
    kit::testing::setShowsAlertBoxes(false);

    EXPECT_TRUE(app->hasTerminated()) << history();
    EXPECT_EQ(shownFirst, std::vector<std::string>{"Save the changes?"});
    EXPECT_TRUE(firstActive) << "the question lost the keys while the complaint waited";
    EXPECT_EQ(shownSecond, std::vector<std::string>{"Zoom is out of range"});
    EXPECT_EQ(answers, (std::vector<ModalResponse>{AlertThirdButtonReturn, AlertFirstButtonReturn, ModalResponseAbort}));
    EXPECT_TRUE(shownLast.empty()) << "an alert was shown over a window that had gone";
}

}  // namespace
