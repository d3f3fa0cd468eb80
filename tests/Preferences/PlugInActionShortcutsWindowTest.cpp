// The Plug-In Action Shortcuts window: recording, ending and clearing a
// row's shortcut through the window's own events, Escape closing the window,
// and the Automation menu putting the stored shortcut on the action's item,
// also after the defaults are read again as at a restart.

#include "Preferences/ZDPlugInActionShortcutsWindowController.h"

#include <any>
#include <filesystem>

#include "AppleScript/javascript/ZDAutomationMenu.h"
#include "AppleScript/javascript/ZDJavaScriptPlugIns.h"
#include "Preferences/KeyCatcherEditor.h"
#include "ShortcutTestSupport.h"
#include "foundation/UserDefaults.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/TestHooks.h"
#include "kit/Menu.h"
#include "kit/View.h"
#include "kit/Window.h"
#include "kit/WindowPixelsTesting.h"
#include "draw/Image.h"

using namespace shortcuttest;
using kit::EventModifierFlags::Command;
using kit::EventModifierFlags::Shift;

namespace {

// Drives the shortcuts window with key and mouse events and then checks the row's label, the
// shortcut in the defaults store and, in the last test, the item in the Automation menu. The
// fixture registers one plug-in with two actions, then opens the window on a defaults file of the
// test's own, which can be written out and read again by its path. Input goes through click,
// clickAt and key, which run the pending turns before they return, so checks can follow at once.
// The plug-in registry, the main menu and the alert responder outlive a test, so whoever sets them
// also clears them.
const std::string kPlugIn = "com.example.tidy", kFirst = "alignAll", kSecond = "countShapes";

class PlugInShortcutsWindowTest : public ShortcutTest {
public:
    // The plug-in is registered before the controller is built, since the window's rows stand for
    // the registered actions. The closing assertion lets the tests use rows()[0] for alignAll and
    // rows()[1] for countShapes without checking the size again.
    void SetUp() override {
        ShortcutTest::SetUp();
        KeyCatcherEditor::setupShortcutEditor();
        // Plug-ins left in the shared registry by another test would add rows and break the count
        // of two.
        ZDJavaScriptPlugIns::shared().removeAllPlugIns();
        ZDJavaScriptPlugIns::shared().registerPlugIn(kPlugIn, {{kFirst, "return 1;", ""}, {kSecond, "return 2;", ""}});
        ZDJavaScriptPlugIns::shared().setPlugInTitle(kPlugIn, "Tidy Up");
        // The run's seed and the test's name go into the directory's name, so two tests of one run
        // don't share a defaults file.
        dir = std::filesystem::temp_directory_path() /
              ("zd-plugin-shortcuts-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        path = (dir / "defaults.plist").string();
        store = std::make_unique<fnd::UserDefaults>(path);
        wc = std::make_unique<ZDPlugInActionShortcutsWindowController>(store.get());
        wc->showWindow(nullptr);
        ASSERT_EQ(wc->rows().size(), 2u);
    }
    // Takes things down in the reverse order of SetUp. The controller got a plain pointer to the
    // store, so it goes first, and the store goes before the directory that holds its file.
    void TearDown() override {
        wc.reset();
        store.reset();
        ZDJavaScriptPlugIns::shared().removeAllPlugIns();
        std::filesystem::remove_all(dir);
        ShortcutTest::TearDown();
    }
    kit::Window& window() { return *wc->window(); }
    // Sends a key-down without a key-up; flags of 0 mean a bare key. The pending turns run
    // afterwards, so work the window puts off is done before the caller looks.
    void key(const std::string& chars, unsigned flags = 0) {
        window().sendEvent(kit::Event::key(kit::EventType::KeyDown, chars, chars, flags, 0, false, &window()));
        runTurns();
    }
    void clickAt(draw::Point p) {
        window().sendEvent(kit::Event::mouse(kit::EventType::LeftMouseDown, p, &window()));
        window().sendEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, p, &window()));
        runTurns();
    }
    // Converting to a null view gives window coordinates, which is what clickAt puts into its
    // mouse events.
    draw::Point centreOf(const kit::View& v) {
        const draw::Rect b = v.bounds();
        return v.convertPointToView(draw::Point(b.midX(), b.midY()), nullptr);
    }
    void click(int row) { clickAt(centreOf(*wc->rows()[row].cell)); }
    // Reads the store and not the window, so a label that changed without being saved is caught.
    // The result is empty while the action has no shortcut.
    std::optional<ZDStoredPlugInActionShortcut> stored(const std::string& action) {
        return ZDPlugInActionShortcut(*store, kPlugIn, action);
    }
    std::filesystem::path dir;
    std::string path;
    // Declared before wc because members are destroyed in reverse order: the controller is gone
    // before the store it points to, even if TearDown didn't get that far.
    std::unique_ptr<fnd::UserDefaults> store;
    std::unique_ptr<ZDPlugInActionShortcutsWindowController> wc;
};

TEST_F(PlugInShortcutsWindowTest, RowsShowTheEditorsLabelAndAClickRecordsInTheCell) {
    // This reference is used again after the recording, so the test also relies on a recording
    // leaving the rows in place.
    const auto& row = wc->rows()[0];
    EXPECT_EQ(wc->cellText(row), "assign shortcut");
    click(0);
    ASSERT_EQ(wc->editingCell(), row.cell);
    EXPECT_FALSE(row.cell->subviews().empty());  // the recorder sits in the cell
    // One key with its modifiers ends the recording by itself; no Return follows. Command is
    // written as Ctrl in the label, so the result reads Ctrl+Shift+K.
    key("k", Command | Shift);
    EXPECT_EQ(wc->editingCell(), nullptr);
    EXPECT_TRUE(row.cell->subviews().empty());
    EXPECT_EQ(wc->cellText(row), "Ctrl+Shift+K");
    ASSERT_TRUE(stored(kFirst));
    EXPECT_EQ(stored(kFirst)->flags, Command | Shift);
    EXPECT_FALSE(stored(kSecond));
    // The focus is back on the row: Escape now closes the window.
    EXPECT_EQ(window().firstResponder(), row.cell);
    EXPECT_TRUE(window().isVisible());
    // The same key sent during a recording would just end it and leave the window open, as the
    // next test shows; what it does depends on who has the focus.
    key("\x1b");
    EXPECT_FALSE(window().isVisible());
}

// Each case starts from a recorded Ctrl+Shift+K on the first row.
TEST_F(PlugInShortcutsWindowTest, EndingAndClearingARecording) {
    // The lambdas get the fixture as an argument and capture nothing. The label is the first
    // row's; the second row must read "assign shortcut" after each case.
    struct Case {
        const char* name;
        std::function<void(PlugInShortcutsWindowTest&)> act;
        const char* label;  // the first row's label afterwards
    } cases[] = {
        {"Return ends without recording itself", [](PlugInShortcutsWindowTest& t) { t.click(0); t.key("\r"); },
         "Ctrl+Shift+K"},
        {"Escape ends and keeps the shortcut", [](PlugInShortcutsWindowTest& t) { t.click(0); t.key("\x1b"); },
         "Ctrl+Shift+K"},
        {"a click on another row's title ends", [](PlugInShortcutsWindowTest& t) {
             t.click(0);
             // Just the height comes from the second row's cell. At x = 40 the click falls on the
             // title beside it, so it ends the first row's recording without starting one on the
             // second.
             const draw::Point p = t.centreOf(*t.wc->rows()[1].cell);
             t.clickAt(draw::Point(40, p.y));
         }, "Ctrl+Shift+K"},
        {"Backspace while recording clears", [](PlugInShortcutsWindowTest& t) { t.click(0); t.key("\x7f"); },
         "assign shortcut"},
        {"an F-key alone replaces it", [](PlugInShortcutsWindowTest& t) {
             t.click(0);
             // The function key codes follow one another, so F1 + 4 is F5. It is accepted with no
             // modifier, unlike a letter key in this test, which is sent with Command and Shift.
             t.key(kit::utf8FromCodePoint(kit::FunctionKey::F1 + 4));
         }, "F5"},
        {"Delete on the focused row clears", [](PlugInShortcutsWindowTest& t) {
             // The focus is set directly because a click on the cell would start a recording, and
             // the key would then go to the recorder and not to the row.
             t.window().makeFirstResponder(t.wc->rows()[0].cell);
             t.key(kit::utf8FromCodePoint(kit::FunctionKey::Delete));
         }, "assign shortcut"},
        {"Backspace on the focused row clears", [](PlugInShortcutsWindowTest& t) {
             t.window().makeFirstResponder(t.wc->rows()[0].cell);
             // This is code 8, while the recording case above sends 0x7f; between them both codes
             // for Backspace are covered.
             t.key("\b");
         }, "assign shortcut"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wc->showWindow(nullptr);
        // Recorded anew in each round, since the case before may have cleared or replaced the
        // shortcut: after the F-key case the row holds F5 and has to become Ctrl+Shift+K again.
        click(0);
        key("k", Command | Shift);
        ASSERT_EQ(wc->cellText(wc->rows()[0]), "Ctrl+Shift+K");
        c.act(*this);
        EXPECT_EQ(wc->editingCell(), nullptr);
        EXPECT_EQ(wc->cellText(wc->rows()[0]), c.label);
        EXPECT_EQ(wc->cellText(wc->rows()[1]), "assign shortcut");
        EXPECT_TRUE(window().isVisible());  // Escape while recording leaves the window open
    }
}

// A key the main menu or another action already answers is refused with a
// message naming its holder; the row keeps what it had.
TEST_F(PlugInShortcutsWindowTest, AKeyTakenByAMenuCommandOrAnotherActionIsRefused) {
    auto bar = std::make_shared<kit::Menu>("Main Menu");
    auto file = std::make_shared<kit::Menu>("File");
    bar->addItem("File", {})->setSubmenu(file);
    // No modifier mask is given, yet "s" answers Ctrl+S and the capital "S" below answers
    // Ctrl+Shift+S: the case of the letter carries the Shift, and the check for a taken key must
    // allow for that.
    file->addItem("Save", kit::Selector("saveDocument:"), "s");
    file->addItem("Save As\u2026", kit::Selector("saveDocumentAs:"), "S");
    kit::Application::shared().setMainMenu(bar);
    std::vector<std::string> messages;
    // Stands in for the user pressing the alert's first button. It captures messages by reference,
    // so it has to be removed before that vector goes out of scope.
    kit::testing::setAlertResponder([&](const kit::Alert& a) {
        messages.push_back(a.messageText() + " " + a.informativeText());
        return kit::AlertFirstButtonReturn;
    });
    // The order matters: the third case gives Ctrl+K to alignAll, and the fourth needs it taken to
    // be refused for countShapes.
    struct Case {
        int row;
        const char* key;
        unsigned flags;
        const char* message;  // empty: taken
    } cases[] = {
        {0, "s", Command, "Ctrl+S is already the shortcut of File \u25B8 Save. Choose another shortcut for alignAll."},
        {0, "s", Command | Shift, "Ctrl+Shift+S is already the shortcut of File \u25B8 Save As\u2026. Choose another shortcut for alignAll."},
        {0, "k", Command, ""},
        {1, "k", Command, "Ctrl+K is already the shortcut of Tidy Up \u25B8 alignAll. Choose another shortcut for countShapes."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        messages.clear();
        const std::string before = wc->cellText(wc->rows()[c.row]);
        click(c.row);
        key(c.key, c.flags);
        // The message may appear in a later turn than the key. These rounds let it reach the
        // responder, and for the accepted key they give a wrong message the chance to show up.
        for (int i = 0; i < 5; ++i) kit::Application::shared().processEvents();
        runTurns();
        EXPECT_EQ(wc->editingCell(), nullptr);
        // Looks at the first character, so an empty message means the key was accepted.
        if (*c.message) {
            EXPECT_EQ(messages, std::vector<std::string>{c.message});
            EXPECT_EQ(wc->cellText(wc->rows()[c.row]), before);
        } else {
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(wc->cellText(wc->rows()[c.row]), "Ctrl+K");
        }
    }
    kit::testing::setAlertResponder(nullptr);
    kit::Application::shared().setMainMenu(nullptr);
}

// The recorder's focus ring reaches past the cell, beyond the list's right
// edge: however the recording ends, the window shows no piece of it after.
TEST_F(PlugInShortcutsWindowTest, NoPieceOfTheRecordersFocusRingStaysOnScreen) {
    struct Case {
        const char* name;
        std::function<void(PlugInShortcutsWindowTest&)> end;
    } cases[] = {
        {"a shortcut typed", [](PlugInShortcutsWindowTest& t) { t.key("k", Command | Shift); }},
        {"an F-key alone", [](PlugInShortcutsWindowTest& t) { t.key(kit::utf8FromCodePoint(kit::FunctionKey::F1 + 6)); }},
        {"Return", [](PlugInShortcutsWindowTest& t) { t.key("\r"); }},
        {"Escape", [](PlugInShortcutsWindowTest& t) { t.key("\x1b"); }},
        {"Backspace", [](PlugInShortcutsWindowTest& t) { t.key("\x7f"); }},
        {"a click outside", [](PlugInShortcutsWindowTest& t) { t.clickAt(draw::Point(40, 10)); }},
    };
    window().makeKeyAndOrderFront(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window().display();
        click(0);
        ASSERT_NE(wc->editingCell(), nullptr);
        window().displayIfNeeded();
        // A count of 0 while the ring is showing means the window matched a fresh drawing before
        // the recording ended, so a difference found afterwards comes from the ending.
        ASSERT_EQ(0, kit::testing::pixelsDifferingFromFreshRender(window()));
        // The ring shows right of the cell while recording.
        const draw::Rect cell = wc->rows()[0].cell->convertRectToView(wc->rows()[0].cell->bounds(), nullptr);
        // At scale 1 a pixel is a point, so view coordinates serve as pixel positions below.
        auto shot = window().snapshot(1);
        ASSERT_TRUE(shot);
        const auto bitmap = shot->bitmap();
        // One pixel past the cell's right edge, at its middle height. The view counts y from the
        // bottom and the bitmap from the top: with content 300 high and the cell's middle at 250,
        // the row is 50.
        const int x = int(cell.maxX()) + 1, y = int(window().contentView()->bounds().size.height - cell.midY());
        const std::uint32_t ring = bitmap.premultipliedAt(x, y);
        // The low byte is blue and the third one red. Grey or white has the two nearly equal, so a
        // lead of more than 40 marks the ring's colour.
        EXPECT_GT(int(ring & 0xff), int((ring >> 16) & 0xff) + 40) << "no blue ring at " << x << "," << y;
        c.end(*this);
        ASSERT_EQ(wc->editingCell(), nullptr);
        // Draws just what was marked as needing it, unlike display() at the top of the loop. A
        // part of the ring outside the cell that nobody marked would stay in the window and be
        // counted below.
        window().displayIfNeeded();
        EXPECT_EQ(0, kit::testing::pixelsDifferingFromFreshRender(window()));
    }
}

TEST_F(PlugInShortcutsWindowTest, TheAutomationMenuInstallsTheShortcutAtOnceAndAfterARestart) {
    auto menu = ZDMakeAutomationMenu("Automation");
    ASSERT_GE(menu->items().size(), 3u);
    EXPECT_EQ(menu->items()[1]->action(), kit::Selector("stopScriptConsoleEntry:"));
    EXPECT_EQ(menu->items()[2]->action(), kit::Selector("showPlugInActionShortcuts:"));
    EXPECT_EQ(menu->items()[2]->title(), "Plug-In Action Shortcuts\u2026");

    // Finds an action's item in the submenus by its represented object, a pair whose second string
    // is the action. The pointer form of any_cast gives null for an item that holds something
    // else, so such items are passed over. The menu keeps ownership of the result.
    auto actionItem = [&](kit::Menu& m, const std::string& action) -> kit::MenuItem* {
        for (const auto& item : m.items())
            if (item->submenu())
                for (const auto& sub : item->submenu()->items())
                    if (auto* p = std::any_cast<std::pair<std::string, std::string>>(&sub->representedObject());
                        p && p->second == action)
                        return sub.get();
        return nullptr;
    };

    click(1);
    key("k", Command | Shift);
    // The menu is brought up to date by this call, which reads the shortcuts from the store; the
    // test doesn't expect the window to change it.
    ZDUpdateAutomationMenu(*menu, store.get());
    kit::MenuItem* item = actionItem(*menu, kSecond);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->keyEquivalent(), "k");
    EXPECT_EQ(item->keyEquivalentModifierMask(), Command | Shift);
    ASSERT_NE(actionItem(*menu, kFirst), nullptr);
    EXPECT_EQ(actionItem(*menu, kFirst)->keyEquivalent(), "");

    // A restart: the defaults are read again from their file.
    ASSERT_TRUE(store->synchronize().ok());
    // The controller goes before its store is replaced. The new store is built before the old one
    // is destroyed, so the values must already be in the file, which is why synchronize() comes
    // first.
    wc.reset();
    store = std::make_unique<fnd::UserDefaults>(path);
    auto relaunched = ZDMakeAutomationMenu("Automation");
    ZDUpdateAutomationMenu(*relaunched, store.get());
    item = actionItem(*relaunched, kSecond);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->keyEquivalent(), "k");
    EXPECT_EQ(item->keyEquivalentModifierMask(), Command | Shift);

    // Cleared in the window: the next rebuild takes the key equivalent off.
    wc = std::make_unique<ZDPlugInActionShortcutsWindowController>(store.get());
    wc->showWindow(nullptr);
    wc->window()->makeFirstResponder(wc->rows()[1].cell);
    key("\b");
    // The same menu is updated again, so the key has to be taken off an action that had one. The
    // item is looked up anew because an update may replace the items.
    ZDUpdateAutomationMenu(*relaunched, store.get());
    EXPECT_EQ(actionItem(*relaunched, kSecond)->keyEquivalent(), "");
}

}  // namespace
