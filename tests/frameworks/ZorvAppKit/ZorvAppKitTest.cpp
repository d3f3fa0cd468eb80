// ZorvAppKit: window cascading, the toolbar window controller's
// configuration, the hysteresis tracking loop, coalesced flags-changed
// notifications, before-display blocks and colour palettes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>

#include "ZorvAppKit/ZABeforeAnyDisplay.h"
#include "ZorvAppKit/ZAColorPalette.h"
#include "ZorvAppKit/ZAFlagsChangedQueuedNotification.h"
#include "ZorvAppKit/ZAFlippedView.h"
#include "ZorvAppKit/ZAMouseTipWindow.h"
#include "ZorvAppKit/ZAPassphrasePrompt.h"
#include "ZorvAppKit/ZATrackingLoop.h"
#include "ZorvAppKit/ZAToolbarItem.h"
#include "ZorvAppKit/ZAToolbarWindowController.h"
#include "ZorvAppKit/ZAWindowCascade.h"
#include "foundation/NotificationCenter.h"
#include "foundation/PropertyList.h"
#include "foundation/RunLoop.h"
#include "foundation/UserDefaults.h"
#include "foundation/Bundle.h"
#include "draw/AttributedString.h"
#include "draw/Image.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/ImageView.h"
#include "kit/Workspace.h"
#include "kit/SecureTextField.h"
#include "kit/TestHooks.h"
#include "kit/Window.h"

using draw::Point;
using draw::Rect;

namespace {

// mkdtemp replaces the trailing XXXXXX in the buffer it is given, so the path is built in a string
// of its own and handed over through data(). The folder exists on return, and whoever called must
// remove it. When no folder could be made the result is an empty string.
std::string makeTempFolder() {
    std::string t = (std::filesystem::temp_directory_path() / "zorvappkit-XXXXXX").string();
    return mkdtemp(t.data()) ? t : std::string();
}

// The application and the main run loop are shared by the whole process, so the fixture empties
// the event queue on both sides of a test and drops queued run loop work at the end. Without that,
// one test's leftovers could reach the next.
struct AppKit : ::testing::Test {
    void SetUp() override {
        // The run loop reads its time from this clock, which starts at 1000 for each test, so
        // delays and periods do not depend on real waiting.
        clock = std::make_shared<fnd::ManualClock>(1000.0);
        fnd::RunLoop::main().setClock(clock);
        app = &kit::Application::shared();
        app->discardEventsMatchingMask(kit::EventMasks::Any);
    }
    void TearDown() override {
        app->discardEventsMatchingMask(kit::EventMasks::Any);
        // Work still queued may refer to locals of the test that has just ended, so it must not
        // run later.
        fnd::RunLoop::main().removeAllPending();
    }
    std::shared_ptr<fnd::ManualClock> clock;
    kit::Application* app = nullptr;
};

}  // namespace

// Frames have their origin at the bottom left with y growing upwards, so a step of the cascade is
// 21 to the right and minus 21 in y.
TEST_F(AppKit, CascadeMovesClearOfOtherWindowsAndStaysOnScreen) {
    ZAWindowCascade cascade;
    cascade.setScreenFrame(Rect(0, 0, 1000, 800));
    Rect start(100, 300, 400, 400);  // top at 700
    // Nothing to avoid: the starting frame itself.
    EXPECT_EQ(cascade.nextWindowFrameFromStartingFrame(start, std::vector<Rect>{}), start);
    // Two windows at the start and one step down: the next free step.
    std::vector<Rect> taken = {start, draw::offsetRect(start, 21, -21)};
    // The places (100, 300) and (121, 279) are taken, which leaves the second step, (142, 258).
    Rect next = cascade.nextWindowFrameFromStartingFrame(start, taken);
    EXPECT_EQ(next, draw::offsetRect(start, 42, -42));
    // A data source adds frames to avoid.
    struct Source : ZAWindowCascadeDataSource {
        std::vector<Rect> frames;
        std::vector<Rect> windowFramesToAvoidForWindowCascade(ZAWindowCascade&) override { return frames; }
    } source;
    // The source claims exactly the place that was free a moment ago, so the answer must move one
    // step further, to (163, 237). This shows that its frames are added to those in taken and do
    // not replace them.
    source.frames = {draw::offsetRect(start, 42, -42)};
    cascade.addDataSource(&source);
    EXPECT_EQ(cascade.nextWindowFrameFromStartingFrame(start, taken), draw::offsetRect(start, 63, -63));
    // The source is taken off again so that the requests below avoid only the frames they name
    // themselves.
    cascade.removeDataSource(&source);
    // Near the bottom of the screen the cascade restarts at the top, one column on.
    Rect low(100, 5, 400, 400);
    // The frame's bottom is at 5, so one more step down would put it at -16, below the screen's
    // lower edge at 0. The next place therefore has its top at 800.
    Rect r = cascade.nextWindowFrameFromStartingFrame(low, std::vector<Rect>{low});
    EXPECT_GE(r.minY(), 0);
    EXPECT_LE(r.maxX(), 1000);
    EXPECT_DOUBLE_EQ(r.maxY(), 800);
    // A frame off screen comes back on.
    Rect off = cascade.nextWindowFrameFromStartingFrame(Rect(900, 700, 400, 400), std::vector<Rect>{});
    // The frame asked for reaches 1300 across and 1100 up on a screen of 1000 by 800. Its size of
    // 400 by 400 fits, so moving it is enough to bring all of it inside.
    EXPECT_TRUE(draw::containsRect(Rect(0, 0, 1000, 800), off));
    // Panels are avoided whole once asked for.
    ZAWindowCascade::setColorPanelFrameProvider([] { return std::optional<Rect>(Rect(0, 500, 250, 300)); });
    cascade.avoidColorPanel();
    // The starting frame covers 100 to 500 across and 300 to 700 up, which overlaps the panel's 0
    // to 250 and 500 to 800. With no other windows given, only the panel can push the result away.
    Rect clear = cascade.nextWindowFrameFromStartingFrame(start, std::vector<Rect>{});
    EXPECT_FALSE(draw::intersectsRect(clear, Rect(0, 500, 250, 300)));
    // The provider belongs to the class and not to this cascade, so it is cleared before other
    // tests can see the pretend panel.
    ZAWindowCascade::setColorPanelFrameProvider(nullptr);
}

namespace {

// A target for the toolbar item's action that counts how often it was called.
struct Responds : kit::Responder {
    int count = 0;
    const kit::ActionTable& actionTable() const override {
        // The table names the base class's table as its parent and adds one selector to it. Being
        // static, it is built on the first call and shared by all instances.
        static const kit::ActionTable t = kit::ActionTable::of<Responds>(kit::Responder::actionTable(), {{"runShapes:", &Responds::run}});
        return t;
    }
    void run(kit::Object*) { ++count; }
};

// A controller whose toolbar configuration is looked up by name and whose items come from a
// factory that counts them.
struct DocumentWindowController : ZAToolbarWindowController {
    std::string toolbarConfigurationName() const override { return name; }
    std::string name = "TestDocument";
    int made = 0;
    ToolbarItemFactory toolbarItemClass() const override {
        // The override is const but the factory has to raise the count, hence the cast. The
        // factory keeps a bare pointer to the controller, so it must not be called after the
        // controller is gone.
        auto* self = const_cast<DocumentWindowController*>(this);
        return [self](const std::string& id) {
            ++self->made;
            return std::make_shared<ZAToolbarItem>(id);
        };
    }
};

}  // namespace

TEST_F(AppKit, ToolbarWindowControllerBuildsItsToolbarFromTheConfiguration) {
    fnd::Value items;
    items.set("Run", fnd::Value().set("label", "Run").set("action", "runShapes:").set("tag", 4));
    items.set("Hidden", fnd::Value().set("label", "Hidden"));
    fnd::Value config;
    // "Hidden" is left out here but listed among the defaults below, and it has an entry under
    // items, so only this list can keep it off the toolbar.
    config.set("allowedItemIdentifiers", fnd::Array{fnd::Value("Run"), fnd::Value(kit::ToolbarSpaceItemIdentifier)});
    config.set("defaultItemIdentifiers",
               fnd::Array{fnd::Value("Run"), fnd::Value(kit::ToolbarSpaceItemIdentifier), fnd::Value("Hidden")});
    config.set("items", items);
    config.set("displayMode", "labelOnly");
    // Registered under the name the controller returns, and before its window is asked for, so
    // that the configuration is there when the toolbar is built.
    ZAToolbarWindowController::registerToolbarConfiguration("TestDocument", config);

    DocumentWindowController wc;
    kit::Window* w = wc.window();
    ASSERT_NE(w, nullptr);
    kit::Toolbar* tb = kit::windowToolbar(*w);
    ASSERT_EQ(tb, wc.toolbar());
    EXPECT_EQ(tb->identifier(), "TestDocument");
    EXPECT_EQ(tb->displayMode(), kit::ToolbarDisplayMode::LabelOnly);
    // "Hidden" is a default identifier but not allowed: not made.
    ASSERT_EQ(tb->items().size(), 2u);
    // The cast succeeds only for an item of the factory's type, not for a plain toolbar item.
    auto* run = dynamic_cast<ZAToolbarItem*>(tb->items()[0].get());
    ASSERT_NE(run, nullptr);
    // The toolbar holds two items but the factory was called once: the space does not come from
    // it.
    EXPECT_EQ(wc.made, 1);
    EXPECT_EQ(run->label(), "Run");
    EXPECT_EQ(run->action(), kit::Selector("runShapes:"));
    EXPECT_EQ(run->tag(), 4);
    // The item knows only the selector from the configuration. The target's action table turns
    // "runShapes:" into the call that raises count.
    Responds target;
    run->setTarget(&target);
    EXPECT_TRUE(run->performAction());
    EXPECT_EQ(target.count, 1);

    // A configuration file in the bundle's resources under "<name>.toolbar.plist".
    std::string folder = makeTempFolder();
    std::filesystem::create_directories(folder + "/resources");
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before it is read below.
    std::ofstream(folder + "/resources/FromFile.toolbar.plist") << fnd::writeXMLPropertyList(config).value();
    // The main bundle is shared by the process. Its path is kept, or an empty string if there is
    // none, and put back right after the read, before any check.
    std::string oldBundle = fnd::Bundle::mainBundle() ? fnd::Bundle::mainBundle()->bundlePath() : std::string();
    fnd::Bundle::setMainBundlePath(folder);
    fnd::Value read = ZAToolbarWindowController::toolbarConfigurationNamed("FromFile");
    fnd::Bundle::setMainBundlePath(oldBundle);
    EXPECT_EQ(read, config);
    std::filesystem::remove_all(folder);
    // An unknown name gives a null value and not an error.
    EXPECT_TRUE(ZAToolbarWindowController::toolbarConfigurationNamed("NoSuchToolbar").isNull());
}

TEST_F(AppKit, TrackingLoopHysteresisAndFlippedView) {
    kit::Window window(Rect(100, 100, 300, 300));
    auto* v = window.contentView()->addSubview(std::make_unique<ZAFlippedView>(Rect(0, 0, 300, 300)));
    EXPECT_TRUE(v->isFlipped());
    // Queues the drags and the release first, because trackMouse takes events until the mouse goes
    // up and does not return before that. The press is handed over directly and sets the point
    // that movement is measured from. Returns whether the pointer counted as moved, with the
    // points reported.
    auto track = [&](std::vector<Point> drags) {
        for (auto p : drags) app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, p, &window));
        app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, drags.empty() ? Point(50, 50) : drags.back(), &window));
        std::vector<Point> seen;
        auto down = kit::Event::mouse(kit::EventType::LeftMouseDown, {50, 50}, &window);
        bool moved = ZATrackingLoop::trackMouse(*v, down, 3, [&](const kit::Event&, Point p) { seen.push_back(p); });
        return std::make_pair(moved, seen);
    };
    // The points lie about 1.4 and 2 from the press at (50, 50), both within the hysteresis of 3,
    // so nothing is reported, not even the release.
    auto [movedSmall, seenSmall] = track({{51, 51}, {52, 50}});
    EXPECT_FALSE(movedSmall);
    EXPECT_TRUE(seenSmall.empty());
    // The first point is still within 3 and is swallowed. The points at 60 and 70 are reported,
    // then the release at 70, which makes three.
    auto [moved, seen] = track({{51, 51}, {60, 50}, {70, 50}});
    EXPECT_TRUE(moved);
    ASSERT_EQ(seen.size(), 3u);  // from the first drag past the hysteresis, and the release
    // The event has y 50 from the bottom of the window, and the view is 300 high and fills it, so
    // counted from the top y is 300 - 50 = 250.
    EXPECT_DOUBLE_EQ(seen[0].y, 250);  // flipped view: y from the top
}

TEST_F(AppKit, TrackingLoopReleaseHandlerAndPeriodicDragsWhileThePointerRests) {
    kit::Window window(Rect(100, 100, 300, 300));
    auto* v = window.contentView()->addSubview(std::make_unique<ZAFlippedView>(Rect(0, 0, 300, 300)));
    auto down = kit::Event::mouse(kit::EventType::LeftMouseDown, {50, 50}, &window);
    // A click: the release handler alone, told nothing moved.
    app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, {51, 50}, &window));
    int drags = 0, ups = 0;
    // Starts as true so that the false expected below can only have come from the release handler.
    bool upMoved = true;
    ZATrackingLoop::trackMouse(
        *v, down, 3, [&](const kit::Event&, Point) { ++drags; },
        [&](const kit::Event&, Point, bool moved) {
            ++ups;
            upMoved = moved;
        });
    EXPECT_EQ(drags, 0);
    EXPECT_EQ(ups, 1);
    EXPECT_FALSE(upMoved);
    // A drag that rests: periodic events keep reporting the last position
    // until the release, which the idle hook posts after some of them.
    app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, {80, 50}, &window));
    std::vector<Point> seen;
    int idle = 0;
    // The first three calls return false, which lets periodic events arrive while the pointer
    // rests. The fourth posts the release that ends the tracking, then removes the handler so that
    // no second release is posted.
    app->setIdleHandler([&] {
        if (++idle < 4) return false;  // the clock runs on to the next periodic event
        app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, {80, 50}, &window));
        app->setIdleHandler(nullptr);
        return true;
    });
    Point released;
    ZATrackingLoop::trackMouse(
        *v, down, 3, [&](const kit::Event&, Point p) { seen.push_back(p); },
        [&](const kit::Event&, Point p, bool moved) {
            released = p;
            upMoved = moved;
        },
        0.1);
    app->setIdleHandler(nullptr);
    // A lower bound, since the exact number of periodic events depends on how the loop takes turns
    // with the idle handler.
    EXPECT_GE(seen.size(), 3u);  // the drag and the periodic events after it
    for (Point p : seen) EXPECT_DOUBLE_EQ(p.x, 80);
    EXPECT_TRUE(upMoved);
    EXPECT_DOUBLE_EQ(released.x, 80);
    // Periodic events stopped with the release.
    app->discardEventsMatchingMask(kit::EventMasks::Any);
    // Looks one second ahead, ten times the period of 0.1, so a periodic source still running
    // would show up here.
    EXPECT_FALSE(app->nextEventMatchingMask(kit::EventMasks::Periodic, fnd::RunLoop::main().now() + 1.0,
                                            fnd::EventTrackingRunLoopMode, false));
}

TEST_F(AppKit, FlagsChangedIsCoalescedPerTurnAndBeforeDisplayRunsOnce) {
    std::vector<long long> flags;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        ZAFlagsChangedQueuedNotificationName, nullptr,
        [&](const fnd::Notification& n) { flags.push_back(n.info("ModifierFlags").integerValue()); });
    // Two changes within one turn give one notification, which carries the later state, Shift with
    // Option. Nothing is delivered until events are processed.
    ZAFlagsChangedQueuedNotification::flagsChanged(kit::EventModifierFlags::Shift);
    ZAFlagsChangedQueuedNotification::flagsChanged(kit::EventModifierFlags::Shift | kit::EventModifierFlags::Option);
    EXPECT_TRUE(flags.empty());
    EXPECT_TRUE(ZAFlagsChangedQueuedNotification::isPending());
    app->processEvents();
    EXPECT_EQ(flags, (std::vector<long long>{kit::EventModifierFlags::Shift | kit::EventModifierFlags::Option}));
    // A change in a later turn is not merged with the earlier one, so a second notification
    // follows, here for all keys released.
    ZAFlagsChangedQueuedNotification::flagsChanged(0u);
    app->processEvents();
    EXPECT_EQ(flags.size(), 2u);

    int runs = 0;
    ZAWindow::beforeAnyDisplayIfNeededPerformBlock([&] { ++runs; });
    EXPECT_EQ(runs, 0);
    // The first pass runs the block and forgets it, so the second finds nothing to run.
    fnd::RunLoop::main().runBeforeDisplayBlocks();
    fnd::RunLoop::main().runBeforeDisplayBlocks();
    EXPECT_EQ(runs, 1);
}

// A colour is either "#" with six or eight hex digits, or an array of components from 0 to 1. The
// table pairs accepted forms with near misses: no "#", a digit that is not hex, the short
// three-digit form, a component of 2.0 and a bare number.
TEST_F(AppKit, ColorPalettesFromPropertyLists) {
    struct Case {
        fnd::Value v;
        bool ok;
    } cases[] = {{fnd::Value("#ff8000"), true},  {fnd::Value("#ff800080"), true}, {fnd::Value("ff8000"), false},
                 {fnd::Value("#ff80zz"), false}, {fnd::Value("#fff"), false},
                 {fnd::Value(fnd::Array{fnd::Value(1.0), fnd::Value(0.5), fnd::Value(0)}), true},
                 {fnd::Value(fnd::Array{fnd::Value(2.0), fnd::Value(0.5), fnd::Value(0)}), false},
                 {fnd::Value(3), false}};
    for (auto& c : cases) EXPECT_EQ(ZAColorPalette::colorFromPropertyList(c.v).has_value(), c.ok) << c.v.debugDescription();
    auto orange = ZAColorPalette::colorFromPropertyList(fnd::Value("#ff8000"));
    // The hex pair 80 is 128, so green is 128 / 255 and not exactly one half.
    EXPECT_TRUE(orange->isSimilarTo(draw::Color::calibratedRGB(1, 128.0 / 255, 0)));

    std::string folder = makeTempFolder();
    std::string good = folder + "/good.plist", bad = folder + "/bad.plist";
    fnd::Value dict;
    dict.set("selection", "#3366ff");
    // The fourth component is the alpha, read back below as 0.5.
    dict.set("guide", fnd::Array{fnd::Value(0), fnd::Value(0), fnd::Value(1), fnd::Value(0.5)});
    std::ofstream(good) << fnd::writeXMLPropertyList(dict).value();
    // The second file differs from the first by this one entry. A single bad colour makes the
    // whole palette fail, and the error text names its key.
    dict.set("broken", "#12");
    std::ofstream(bad) << fnd::writeXMLPropertyList(dict).value();
    auto p = ZAColorPalette::paletteWithContentsOfFile(good, "Canvas");
    ASSERT_TRUE(p.ok());
    EXPECT_DOUBLE_EQ(p.value()->colorForKey("guide")->alpha(), 0.5);
    EXPECT_FALSE(p.value()->colorForKey("missing").has_value());
    auto b = ZAColorPalette::paletteWithContentsOfFile(bad, "Broken");
    ASSERT_FALSE(b.ok());
    EXPECT_NE(b.error().localizedDescription.find("broken"), std::string::npos);
    std::filesystem::remove_all(folder);
    ZAColorPalette::registerPalette(p.value());
    EXPECT_EQ(ZAColorPalette::paletteNamed("Canvas"), p.value());
}

// The tip appears to the right of the point and below it. With y growing upwards, below means that
// its top edge is under 300.
TEST_F(AppKit, MouseTipWindowShowsNearThePointerAndHides) {
    auto& tip = ZAMouseTipWindow::sharedMouseTipWindow();
    tip.showTextAtPoint("12 x 34", {300, 300});
    EXPECT_TRUE(tip.isVisible());
    EXPECT_EQ(tip.text(), "12 x 34");
    EXPECT_GT(tip.frame().minX(), 300);
    EXPECT_LT(tip.frame().maxY(), 300);
    tip.hide();
    EXPECT_FALSE(tip.isVisible());
}

// With "Show mouse tips" off no tip shows: not a drag's size, nor a titled
// or attributed tip; turned on again they show as before.
TEST_F(AppKit, MouseTipsStayHiddenWhileTheyAreTurnedOff) {
    auto& tip = ZAMouseTipWindow::sharedMouseTipWindow();
    fnd::UserDefaults& defaults = fnd::UserDefaults::standardUserDefaults();
    const Rect active(300, 300, 10, 10);
    const struct {
        const char* what;
        // Each way of showing a tip is kept as a function because it is run twice, once with the
        // setting off and once with it on.
        std::function<void()> show;
    } cases[] = {
        {"a tip at a point", [&] { tip.showTextAtPoint("12 x 34", {300, 300}); }},
        {"a tip at the pointer", [&] { tip.showText("w: 12"); }},
        {"an updated tip", [&] { tip.updateText("w: 13"); }},
        {"a titled tip", [&] { tip.showMouseTipWithTitle("x: 1", active, 0, draw::RectEdge::MinY, 0); }},
        {"an attributed tip",
         [&] { tip.showMouseTipWithAttributedTitle(draw::AttributedString("Owner"), active, 0, draw::RectEdge::MinY, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Hidden beforehand, so that a tip left over from the previous case cannot be mistaken for
        // one shown by this call.
        tip.hide();
        defaults.setBool("ZADisplayMouseTips", false);
        c.show();
        EXPECT_FALSE(tip.isVisible());
        defaults.setBool("ZADisplayMouseTips", true);
        // Gives the updating case a visible tip to change, as it would have in use.
        tip.showTextAtPoint("12 x 34", {300, 300});
        c.show();
        EXPECT_TRUE(tip.isVisible());
        tip.hide();
    }
    // Removes the key and does not merely set it to true, so later tests find no stored value.
    defaults.removeObjectForKey("ZADisplayMouseTips");
}

// The password prompt: its title and hint in the alert, a field that hides
// what is typed, OK giving the typed password and Cancel (Escape) nothing.
TEST_F(AppKit, PassphrasePromptGivesTheTypedPasswordOnlyWhenConfirmed) {
    // Both cases type the same password and set the same hint. The button decides whether
    // password() returns it, and the ShowsHint option decides whether the hint reaches the alert.
    const struct {
        const char* what;
        unsigned options;
        const char* button;
        long answer;
        const char* password;
        const char* informative;
    } cases[] = {
        {"confirmed", 0, "OK", ZAPassphrasePrompt::Confirmed, "s3cret", ""},
        {"cancelled", ZAPassphrasePrompt::ShowsHint, "Cancel", ZAPassphrasePrompt::Cancelled, "", "Hint: the cat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZAPassphrasePrompt prompt(c.options);
        prompt.setTitle("The document \"Plan.tyline\" requires a password to open.");
        prompt.setHint("the cat");
        std::vector<std::string> seen;
        // Answers the alert in place of a user while runModal is under way: it notes the texts,
        // types into the field and picks the button by its title. The texts are compared only
        // after the prompt has returned.
        kit::testing::setAlertResponder([&](const kit::Alert& alert) {
            seen = {alert.messageText(), alert.informativeText()};
            kit::SecureTextField* field = prompt.passwordField();
            EXPECT_TRUE(field->hidesText());
            field->beginEditing();
            field->replaceEditedText("s3cret");
            field->endEditing();
            return alert.responseForTitle(c.button);
        });
        EXPECT_EQ(prompt.runModal(), c.answer);
        // The responder refers to the prompt and to seen, which end with this round of the loop,
        // so it is removed first.
        kit::testing::setAlertResponder(nullptr);
        EXPECT_EQ(prompt.password(), c.password);
        EXPECT_EQ(seen, (std::vector<std::string>{"The document \"Plan.tyline\" requires a password to open.",
                                                  c.informative}));
    }
}

// A file the icon theme has no picture for still gets an icon in the prompt:
// the program's own, found among the icons it ships.
TEST_F(AppKit, PassphrasePromptShowsTheApplicationIconWhenTheFileHasNone) {
    const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "Plan.zq-no-such-type";
    std::ofstream(file) << "\x01\x02\x03";
    // A precondition of the test: if the theme had a picture for this file, the fallback to the
    // program's icon would not be reached.
    ASSERT_EQ(kit::Workspace::iconForFile(file.string(), 32), nullptr) << "the theme has an icon for this file";
    ZAPassphrasePrompt prompt;
    ASSERT_NE(prompt.iconView(), nullptr);
    prompt.setIconFile(file.string());
    auto shown = prompt.iconView()->image();
    ASSERT_NE(shown, nullptr);
    EXPECT_GT(shown->pixelWidth(), 0);
    EXPECT_GT(shown->pixelHeight(), 0);
    std::filesystem::remove(file);
}

// Rows of dark pixels in the drawn tip, counted as runs: one per line of text.
int linesOfInk(const draw::Image& shot) {
    int lines = 0;
    bool inLine = false;
    for (int y = 0; y < shot.pixelHeight(); ++y) {
        bool ink = false;
        for (int x = 0; x < shot.pixelWidth() && !ink; ++x) {
            const draw::Rgba8 c = shot.colorAt(x, y);
            // Only nearly opaque pixels with all three channels dark count, which leaves out the
            // background and the pale edges of smoothed letters. The text must therefore be dark
            // on a light tip.
            ink = c.a > 200 && c.r < 110 && c.g < 110 && c.b < 110;
        }
        // A line is counted where ink follows a blank row, so rows of blank, ink, ink, blank, ink
        // give 2. The gap in a colon does not split a line as long as a taller character beside it
        // has ink in those rows.
        if (ink && !inLine) ++lines;
        inLine = ink;
    }
    return lines;
}

TEST_F(AppKit, MouseTipWindowShowsEachLineOfItsTextOnALineOfItsOwn) {
    auto& tip = ZAMouseTipWindow::sharedMouseTipWindow();
    tip.setStyle(0);
    struct Case {
        const char* name;
        // The longest line is also shown by itself, to give the width and the one-line height that
        // the full text is measured against.
        std::string text, longestLine;
        int lines;
    } cases[] = {
        {"one line", "x: 12.5 cm", "x: 12.5 cm", 1},
        {"a size while creating", "w: 2.78 in\nh: 1.39 in", "w: 2.78 in", 2},
        {"a size with percentages", "w: 3.61 in (130%)\nh: 1.39 in (100%)", "w: 3.61 in (130%)", 2},
        {"three lines", "rows: 3\ncols: 4\n(12)", "rows: 3", 3},
    };
    // The three ways a plain tip is shown.
    const std::pair<const char*, std::function<void(const std::string&)>> ways[] = {
        {"at a point", [&](const std::string& t) { tip.showTextAtPoint(t, {300, 300}); }},
        {"updated", [&](const std::string& t) {
             // Starts from a much narrower tip, so the update has to resize the window as well as
             // change its text.
             tip.showTextAtPoint("0", {300, 300});
             tip.updateText(t);
         }},
        {"titled", [&](const std::string& t) { tip.showMouseTipWithTitle(t, {300, 300, 200, 100}, 0, draw::RectEdge::MinY, 0); }},
    };
    for (const auto& [way, show] : ways) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(way) + ": " + c.name);
            show(c.longestLine);
            // Copied before the next call, which changes the frame of the same shared window.
            const draw::Size alone = tip.frame().size;
            show(c.text);
            ASSERT_TRUE(tip.isVisible());
            EXPECT_EQ(tip.text(), c.text);
            auto shot = tip.snapshot();
            ASSERT_TRUE(shot);
            EXPECT_EQ(linesOfInk(*shot), c.lines);
            // As wide as its longest line, and taller by a line (at least
            // half the height of a tip of one line) for each further line.
            EXPECT_NEAR(tip.frame().size.width, alone.width, 1);
            // With a one-line height of 20 the least heights are 20, 30 and 40 for one, two and
            // three lines. Multiplying before dividing keeps the half for two lines.
            EXPECT_GE(tip.frame().size.height, alone.height * (c.lines + 1) / 2) << alone.height;
        }
    }
    tip.hide();
}
