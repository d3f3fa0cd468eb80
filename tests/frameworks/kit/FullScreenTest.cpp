// Full screen: entered and left by kit, by the desktop (its window manager)
// and by Escape; the delegate hears each transition once. Scroll views'
// corner view and document cursor.

#include <string>
#include <vector>

#include "KitTestEnvironment.h"
#include "foundation/NotificationCenter.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/Screen.h"
#include "kit/QtInputTesting.h"
#include "kit/RulerView.h"
#include "kit/ScrollView.h"
#include "kit/View.h"
#include "kit/Window.h"

using namespace kit;
using draw::Rect;
namespace qt = kit::qtinput::testing;

namespace {

// Drives a native window into and out of full screen and checks what its delegate hears, who gets
// Escape and how much room the content has, then checks a scroll view's corner view and cursor on
// their own. The recorder logs a word per delegate call and adds an exclamation mark when
// isFullScreen() disagrees with the stage: true is right for did-enter and will-exit, false for
// the other two. Comparing the log with kEnter or kExit therefore checks count, order and state at
// once. Tests clear the log just before the step they measure.
struct Recorder : WindowDelegate {
    std::vector<std::string> log;
    void windowWillEnterFullScreen(Window& w) override { log.push_back(w.isFullScreen() ? "will-enter!" : "will-enter"); }
    void windowDidEnterFullScreen(Window& w) override { log.push_back(w.isFullScreen() ? "did-enter" : "did-enter!"); }
    void windowWillExitFullScreen(Window& w) override { log.push_back(w.isFullScreen() ? "will-exit" : "will-exit!"); }
    void windowDidExitFullScreen(Window& w) override { log.push_back(w.isFullScreen() ? "did-exit!" : "did-exit"); }
};

class FullScreenTest : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        window = std::make_unique<Window>(Rect(100, 100, 400, 300));
        window->setDelegate(&recorder);
        window->makeKeyAndOrderFront();
        // Drops whatever ordering the window front may have queued, so a later processEvents()
        // handles the test's own events.
        app->discardEventsMatchingMask(EventMasks::Any);
        // A fatal failure here makes GoogleTest skip the test body, while TearDown still runs.
        ASSERT_NE(window->nativeWindow(), nullptr);
    }
    void TearDown() override {
        // Detached first, so nothing the window does while it is destroyed reaches the recorder.
        // The window also goes before the base fixture takes down its own state.
        window->setDelegate(nullptr);
        window.reset();
        KitTest::TearDown();
    }
    // Queues a key down for code 27 aimed at the window and runs the queue, so the effect can be
    // checked as soon as this returns. No key up follows.
    void pressEscape() {
        app->postEvent(Event::key(EventType::KeyDown, "\x1b", "\x1b", 0, 53, false, window.get()));
        app->processEvents();
    }
    // Declared before the window, so it is destroyed after it: the window holds a plain pointer to
    // it as delegate.
    Recorder recorder;
    std::unique_ptr<Window> window;
};

const std::vector<std::string> kEnter{"will-enter", "did-enter"};
const std::vector<std::string> kExit{"will-exit", "did-exit"};

TEST_F(FullScreenTest, EveryWayInAndOutTellsTheDelegateOncePerTransition) {
    enum Way { Kit, Desktop, Escape };
    struct Case {
        const char* name;
        Way in, out;
    };
    // The mixed pairs show that a full screen entered one way can be left another way, so the
    // state must be shared and not kept per route.
    const Case cases[] = {
        {"kit in, kit out", Kit, Kit},
        {"desktop in, desktop out", Desktop, Desktop},
        {"kit in, desktop out", Kit, Desktop},
        {"desktop in, Escape out", Desktop, Escape},
        {"kit in, Escape out", Kit, Escape},
    };
    // The same window serves all the cases, so a case that fails to leave full screen also upsets
    // the ones after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.log.clear();
        // Taken while still windowed; leaving must bring this size back. The origin is not
        // compared.
        const Rect before = window->frame();
        if (c.in == Kit) window->toggleFullScreen();
        else qt::setFullScreenByDesktop(*window, true);
        EXPECT_TRUE(window->isFullScreen());
        EXPECT_TRUE(window->styleMask() & WindowStyle::FullScreen);
        EXPECT_EQ(recorder.log, kEnter);

        recorder.log.clear();
        if (c.out == Kit) window->toggleFullScreen();
        else if (c.out == Desktop) qt::setFullScreenByDesktop(*window, false);
        else pressEscape();
        EXPECT_FALSE(window->isFullScreen());
        EXPECT_FALSE(window->styleMask() & WindowStyle::FullScreen);
        EXPECT_EQ(recorder.log, kExit);
        EXPECT_EQ(window->frame().size, before.size);
    }
    // A desktop notice of the state kit is already in changes nothing.
    recorder.log.clear();
    qt::setFullScreenByDesktop(*window, false);
    EXPECT_TRUE(recorder.log.empty());
}

TEST_F(FullScreenTest, EscapeOutsideFullScreenOrTakenByAResponderLeavesTheWindowAlone) {
    pressEscape();
    EXPECT_FALSE(window->isFullScreen());
    EXPECT_TRUE(recorder.log.empty());

    // A responder that takes Escape itself keeps it from the window.
    struct Canceller : View {
        using View::View;
        int cancels = 0;
        bool acceptsFirstResponder() const override { return true; }
        // Code 27 stops here and is counted; other keys go on to View's own handling.
        void keyDown(const Event& e) override {
            if (e.firstCharacterIgnoringModifiers() == 27) ++cancels;
            else View::keyDown(e);
        }
    };
    // The view tree takes ownership; the returned pointer keeps the Canceller type, which the
    // check of its counter needs.
    auto* v = window->contentView()->addSubview(std::make_unique<Canceller>(Rect(0, 0, 50, 50)));
    window->makeFirstResponder(v);
    window->toggleFullScreen();
    // Entering has just logged its two calls; without this the empty-log check below would fail.
    recorder.log.clear();
    pressEscape();
    EXPECT_TRUE(window->isFullScreen());
    EXPECT_EQ(v->cancels, 1);
    EXPECT_TRUE(recorder.log.empty());
    // Leaves full screen again, so TearDown destroys a windowed window.
    window->toggleFullScreen();
}

TEST(ScrollViewCornerTest, TheCornerShowsBetweenTwoShownRulersAndTheDocumentCursorCoversTheClipView) {
    ScrollView sv(Rect(0, 0, 300, 200));
    // The scroll view owns this from the next line on, and the pointer is kept for comparing. It
    // must not be used once the corner view is replaced at the end.
    auto* corner = new View(Rect(0, 0, 1, 1));
    sv.setCornerView(std::unique_ptr<View>(corner));
    EXPECT_EQ(sv.cornerView(), corner);
    EXPECT_TRUE(corner->isHidden());  // no rulers
    sv.setHasHorizontalRuler(true);
    sv.setHasVerticalRuler(true);
    sv.setRulersVisible(true);
    // Copies of the frames, taken while both rulers exist, since the vertical one is switched off
    // below.
    const Rect h = sv.horizontalRulerView()->frame(), v = sv.verticalRulerView()->frame();
    EXPECT_FALSE(corner->isHidden());
    // The corner fills the gap where the rulers meet: as wide as the vertical ruler, as high as
    // the horizontal one, starting at the left edge.
    EXPECT_EQ(corner->frame(), Rect(0, h.minY(), v.size.width, h.size.height));
    sv.setHasVerticalRuler(false);
    EXPECT_TRUE(corner->isHidden());

    EXPECT_FALSE(sv.documentCursor().has_value());
    sv.resetCursorRects();
    EXPECT_TRUE(sv.cursorRects().empty());
    sv.setDocumentCursor(Cursor::pointingHand());
    // Clears the old rectangles first, so the count of one below comes from a single reset.
    sv.discardCursorRects();
    sv.resetCursorRects();
    ASSERT_EQ(sv.cursorRects().size(), 1u);
    EXPECT_EQ(sv.cursorRects()[0].first, sv.contentView()->frame());
    EXPECT_EQ(sv.cursorRects()[0].second, Cursor::pointingHand());

    sv.setCornerView(nullptr);
    EXPECT_EQ(sv.cornerView(), nullptr);
}

}  // namespace

// In full screen the window's menu bar hides, as the desktop's menu bar does
// elsewhere, so the content fills the screen (a presentation shows nothing
// but the canvas); it comes back on leaving, and the menu's keys still work.
TEST_F(FullScreenTest, TheMenuBarHidesInFullScreen) {
    struct Target : Responder {
        int closes = 0;
        void closeIt(Object*) { ++closes; }
        const ActionTable& actionTable() const override {
            // Built once and chained to Responder's table, so the menu can find closeIt: by name
            // and inherited actions still resolve.
            static const ActionTable table = ActionTable::of<Target>(Responder::actionTable(), {{"closeIt:", &Target::closeIt}});
            return table;
        }
    } target;
    auto bar = std::make_shared<Menu>("Main");
    auto file = std::make_shared<Menu>("File");
    file->addItem("Close", "closeIt:", "w")->setTarget(&target);
    bar->addItem("File", {})->setSubmenu(file);
    app->setMainMenu(bar);
    app->processEvents();
    // Measured after the events are processed, with the menu bar in place; leaving full screen
    // must give back this height.
    const double windowed = window->contentView()->frame().size.height;

    window->toggleFullScreen();
    app->processEvents();
    ASSERT_TRUE(window->isFullScreen());
    EXPECT_EQ(window->contentView()->frame().size, window->screen().frame().size);
    // Sent while the bar is hidden: Command-w must still find the Close item and call the target
    // once.
    app->postEvent(Event::key(EventType::KeyDown, "w", "w", EventModifierFlags::Command, 13, false, window.get()));
    app->processEvents();
    EXPECT_EQ(target.closes, 1);

    window->toggleFullScreen();
    app->processEvents();
    EXPECT_DOUBLE_EQ(window->contentView()->frame().size.height, windowed);
    // The menu item refers to a target on this stack frame, so the application lets go of the menu
    // before the test returns.
    app->setMainMenu(nullptr);
}
