// Menu and tool shortcuts: the tree built from a menu (upper-case keys give
// Shift, submenus without commands left out), identifiers in English,
// availability of hidden items, the modifier warning, tools' hot keys, and
// a recorded key reaching the application's real menu bar.

#include "Preferences/MenuKeyboardShortcut.h"

#include "Preferences/KeyboardShortcutContext.h"
#include "Preferences/KeyboardShortcutsController.h"
#include "Preferences/ShortcutTestSupport.h"
#include "app/AppTestSupport.h"
#include "app/DravelAppDelegate.h"
#include "app/ZDMainMenu.h"
#include "foundation/Bundle.h"
#include "foundation/NotificationCenter.h"
#include "kit/Event.h"
#include "kit/Menu.h"

using namespace shortcuttest;
using kit::EventModifierFlags::Command;
using kit::EventModifierFlags::Option;
using kit::EventModifierFlags::Shift;

namespace {

// Each test makes its shortcuts as locals, so they are destroyed before the context they were
// given, which lives as long as the fixture.
class MenuShortcutTest : public ShortcutTest {
protected:
    // The application object is shared between tests, so a menu bar installed by one test has to
    // be taken off again or the next test would start with it.
    void TearDown() override {
        kit::Application::shared().setMainMenu(nullptr);
        ShortcutTest::TearDown();
    }
    // Searches depth first and returns the first leaf with that name, or null. A group such as
    // "More" has no shortcut of its own, so its name never matches and only its children are
    // searched. The cast is unchecked, so pass only trees built from menus. The tree keeps
    // ownership of the result.
    MenuKeyboardShortcut* leaf(const KeyboardShortcutTree& nodes, const std::string& name) {
        for (const auto& n : nodes) {
            if (n.shortcut && n.name == name) return static_cast<MenuKeyboardShortcut*>(n.shortcut.get());
            if (auto* s = leaf(n.children, name)) return s;
        }
        return nullptr;
    }
    KeyboardShortcutContext context;
};

TEST_F(MenuShortcutTest, TreeFromAMenu) {
    auto bar = std::make_shared<kit::Menu>("Main Menu");
    auto file = std::make_shared<kit::Menu>("Datei");
    kit::MenuItem* fileItem = bar->addItem("Datei", {});
    // The two titles serve different ends: "Datei" stays the name shown in the tree, while "File"
    // goes into the identifier. "Export" below sets no untranslated title, so its identifier falls
    // back on the plain title.
    fileItem->setUntranslatedTitle("File");
    fileItem->setSubmenu(file);
    kit::MenuItem* save = file->addItem("Sichern", kit::Selector("saveDocument:"), "s");
    save->setUntranslatedTitle("Save");
    file->addItem("Export", kit::Selector("export:"), "E");
    file->addSeparator();
    file->addItem("No Action", {});
    // This item has an action, yet it is left out of the tree because it carries a represented
    // object.
    file->addItem("Represented", kit::Selector("pick:"))->setRepresentedObject(std::string("x"));
    // A submenu whose items are none of them commands gives no group.
    auto empty = std::make_shared<kit::Menu>("Empty");
    file->addItem("Empty", {})->setSubmenu(empty);
    empty->addItem("Header", {});
    empty->addItem("Picked", kit::Selector("pick:"))->setRepresentedObject(1);
    auto more = std::make_shared<kit::Menu>("More");
    file->addItem("More", {})->setSubmenu(more);
    more->addItem("Deep", kit::Selector("deep:"), "d")->setKeyEquivalentModifierMask(Command | Option);

    KeyboardShortcutTree tree = MenuKeyboardShortcut::shortcutsForMenu(*bar, &context);
    ASSERT_EQ(tree.size(), 1u);
    EXPECT_EQ(tree[0].name, "Datei");
    // The File menu has seven entries. The separator, the item without an action, the represented
    // item and the "Empty" submenu drop out, which leaves three.
    ASSERT_EQ(tree[0].children.size(), 3u);  // Sichern, Export, More
    EXPECT_EQ(tree[0].children[2].name, "More");
    EXPECT_FALSE(tree[0].children[2].isLeaf());

    // "Sichern" and "Export" were added without a modifier mask and get Command by default. "Deep"
    // shows that an explicit mask is used as given, and that its identifier gains one step for
    // each enclosing menu.
    struct Case {
        const char* name;
        const char* identifier;
        const char* factory;
    } cases[] = {
        {"Sichern", "File \u25B8 Save", "\u2318S"},
        {"Export", "File \u25B8 Export", "\u21E7\u2318E"},  // an upper-case key implies Shift
        {"Deep", "File \u25B8 More \u25B8 Deep", "\u2325\u2318D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MenuKeyboardShortcut* s = leaf(tree, c.name);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->archiveIdentifier(), c.identifier);
        EXPECT_EQ(s->factoryShortcutString(), c.factory);
        EXPECT_FALSE(s->hasCustomSettings());
        // Comparing pointers shows that building the tree also registered this very shortcut in
        // the context under its identifier.
        EXPECT_EQ(context.shortcutForArchiveIdentifier(c.identifier), s);
    }
}

TEST_F(MenuShortcutTest, AvailabilityFollowsHiddenItemsAndTheMenuBar) {
    auto bar = std::make_shared<kit::Menu>("Main Menu");
    auto view = std::make_shared<kit::Menu>("View");
    bar->addItem("View", {})->setSubmenu(view);
    view->addItem("Shown", kit::Selector("shown:"));
    // Hidden items still get a leaf in the tree. Only their availability differs, which is why the
    // lookups below find them.
    view->addItem("Hidden", kit::Selector("hidden:"))->setHidden(true);
    auto inner = std::make_shared<kit::Menu>("Inner");
    kit::MenuItem* innerItem = view->addItem("Inner", {});
    innerItem->setSubmenu(inner);
    inner->addItem("Inside", kit::Selector("inside:"));
    // "Inside" is not hidden itself. It becomes unavailable only because the item that opens its
    // submenu is, so the check has to look at the enclosing items too.
    innerItem->setHidden(true);
    KeyboardShortcutTree tree = MenuKeyboardShortcut::shortcutsForMenu(*bar, &context);

    // Not the application's menu bar: nothing is available.
    EXPECT_FALSE(leaf(tree, "Shown")->isAvailable());
    // The tree is not rebuilt here. The answer for "Shown" changes because availability is worked
    // out when asked, not stored when the tree is made.
    kit::Application::shared().setMainMenu(bar);
    EXPECT_TRUE(leaf(tree, "Shown")->isAvailable());
    EXPECT_FALSE(leaf(tree, "Hidden")->isAvailable());
    EXPECT_FALSE(leaf(tree, "Inside")->isAvailable());
    EXPECT_NE(leaf(tree, "Hidden")->textColor(), leaf(tree, "Shown")->textColor());
}

// These shortcuts are made by hand with no menu item behind them, so the name and the context must
// be set before use.
TEST_F(MenuShortcutTest, ModifierWarningForAKeyWithoutCommandKeys) {
    MenuKeyboardShortcut s;
    s.setName("Item");
    s.setShortcutContext(&context);
    struct Case {
        const char* stored;
        // Shift alone does not count as a modifier here: "K" and Shift-K both warn, while Command
        // or Option is enough to prevent it. Function keys are exempt with or without Shift, and
        // an empty string has no key to warn about.
        bool warns;
    } cases[] = {{"K", true}, {"\u21E7K", true}, {"\u2318K", false}, {"\u2325K", false},
                 {"F5", false}, {"\u21E7F5", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        s.setArchiveString(c.stored);
        EXPECT_EQ(!s.localizedWarning().empty(), c.warns);
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // displayed string begins with the warning mark exactly when a warning is due.
        EXPECT_EQ(s.shortcutString().rfind(KeyboardShortcut::WarningMark, 0) == 0, c.warns);
    }
    // With a conflict too, the conflict list follows the modifier warning.
    MenuKeyboardShortcut other;
    other.setName("Other");
    other.setShortcutContext(&context);
    // The loop left this shortcut empty, so the key is set again. Both shortcuts then hold "K" in
    // the same context, which makes the conflict.
    s.setArchiveString("K");
    s.save();
    other.setArchiveString("K");
    other.save();
    const std::string w = s.localizedWarning();
    EXPECT_EQ(w.rfind("\u26A0\uFE0F This menu shortcut does not have any modifier keys", 0), 0u);
    EXPECT_NE(w.find("\n\n\u26A0\uFE0F The following items share this keyboard shortcut:"), std::string::npos);
}

TEST_F(MenuShortcutTest, ToolHotKeys) {
    auto list = tools({"Text", "Mystery"});
    auto shortcuts = ToolKeyboardShortcut::shortcutsForTools(list, &context);
    ASSERT_EQ(shortcuts.size(), 2u);
    // The tools have their keys before anything is saved: building the shortcuts applies the
    // factory key, and a tool without one gets 0.
    EXPECT_EQ(list[0]->hotKey(), U't');
    EXPECT_EQ(list[1]->hotKey(), 0u);
    // The observer is added after the shortcuts are built, so the count covers only the saves and
    // the revert below.
    int posted = 0;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        KeyboardShortcutsChangedNotification, nullptr, [&](const fnd::Notification&) { ++posted; });
    struct Case {
        const char* stored;
        // The key is stored without modifiers and in lower case, so Command-Option-Q gives 'q'.
        // Lower-casing reaches beyond ASCII, as the accented letter shows, and an empty string
        // clears the key to 0.
        char32_t hotKey;
    } cases[] = {{"%", U'%'}, {"\u2318\u2325Q", U'q'}, {"", 0}, {"\u00C9", U'\u00E9'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        shortcuts[0]->setArchiveString(c.stored);
        shortcuts[0]->save();
        EXPECT_EQ(list[0]->hotKey(), c.hotKey);
        EXPECT_EQ(shortcuts[0]->keyFlags(), 0u);  // modifiers never reach tools
    }
    // One notification for each of the four saves, including the one that clears the key.
    EXPECT_EQ(posted, 4);
    EXPECT_EQ(shortcuts[0]->archiveIdentifier(), "Text");
    // A revert puts the saved key back on the tool and says so, so the
    // palettes' tool tips follow it as they follow a save.
    shortcuts[0]->setArchiveString("%");
    shortcuts[0]->save();
    shortcuts[0]->setArchiveString("j");
    shortcuts[0]->revert();
    EXPECT_EQ(list[0]->hotKey(), U'%');
    EXPECT_EQ(shortcuts[0]->archiveString(), "%");
    // The save makes five and the revert six. Setting "j" without saving posts nothing.
    EXPECT_EQ(posted, 6);
}

// The application's own menu bar: a key recorded for File ▸ Save As… becomes
// the item's key equivalent, and the identifiers are the English paths.
class RealMenuBarTest : public ShortcutTest {
protected:
    // The order matters: the delegate needs the bundle and the temporary paths, and the menu bar
    // is made from the delegate.
    void SetUp() override {
        ShortcutTest::SetUp();
        bundle = fnd::Bundle::bundleWithPath((home.root() / "Bundle").string());
        delegate = std::make_unique<DravelAppDelegate>(appDefaults, bundle, (home.root() / "t").string(),
                                                       (home.root() / "s").string(), "");
        bar = ZDMakeMainMenu(*delegate);
        kit::Application::shared().setMainMenu(bar);
    }
    // Takes things down in reverse. The controller was given a plain pointer to the menu bar and a
    // reference to the base fixture's preferences, so it goes first, before either of them.
    void TearDown() override {
        controller.reset();
        kit::Application::shared().setMainMenu(nullptr);
        bar.reset();
        delegate.reset();
        ShortcutTest::TearDown();
    }
    apptest::TempHome home;
    fnd::UserDefaults appDefaults{""};
    std::shared_ptr<fnd::Bundle> bundle;
    std::unique_ptr<DravelAppDelegate> delegate;
    std::shared_ptr<kit::Menu> bar;
    std::vector<std::shared_ptr<ZDTool>> toolList = tools({"Selection"});
    std::unique_ptr<KeyboardShortcutsController> controller;
};

TEST_F(RealMenuBarTest, RecordingAKeyForSaveAsChangesTheMenuItem) {
    controller = std::make_unique<KeyboardShortcutsController>(*prefs, bar.get(), toolList);
    MenuKeyboardShortcut* saveAs = controller->menuShortcutWithIdentifier("File \u25B8 Save As\u2026");
    ASSERT_NE(saveAs, nullptr);
    EXPECT_EQ(saveAs->factoryShortcutString(), "\u21E7\u2318S");
    EXPECT_TRUE(saveAs->isAvailable());
    EXPECT_NE(controller->menuShortcutWithIdentifier("ZorvDravel \u25B8 Preferences\u2026"), nullptr);

    kit::ShortcutRecorderValue recorded;
    recorded.keyCode = 1;  // S
    recorded.modifierFlags = Command | Option;
    recorded.charactersIgnoringModifiers = "s";
    saveAs->setShortcutRecorderSettings(recorded);
    saveAs->save();
    EXPECT_EQ(saveAs->menuItem()->keyEquivalent(), "s");
    // Saving replaces the whole mask: the factory Shift-Command becomes Option-Command with no
    // Shift left over.
    EXPECT_EQ(saveAs->menuItem()->keyEquivalentModifierMask(), Command | Option);
    // The key now performs Save As… through the menu bar (and no longer Shift).
    const auto e = kit::Event::key(kit::EventType::KeyDown, "s", "s", Command | Option, 47);
    EXPECT_TRUE(kit::Application::shared().mainMenu()->performKeyEquivalent(e));
    runTurns();
    // Customised menu keys are stored under "menu" by identifier. The stored string shows the
    // letter as a capital, while the menu item holds a lower-case "s".
    EXPECT_EQ(defaults->objectForKey("CustomShortcuts-v2")["menu"]["File \u25B8 Save As\u2026"].stringValue(),
              "\u2325\u2318S");
    // A shifted punctuation key records with Shift: the item matches what the key types.
    recorded.keyCode = 23;
    recorded.modifierFlags = Command | Shift;
    recorded.charactersIgnoringModifiers = "5";
    saveAs->setShortcutRecorderSettings(recorded);
    saveAs->save();
    // The recorder reports "5" with Shift held, and the item ends up with "%". Shift stays in the
    // mask as well.
    EXPECT_EQ(saveAs->menuItem()->keyEquivalent(), "%");
    EXPECT_EQ(saveAs->menuItem()->keyEquivalentModifierMask(), Command | Shift);
}

}  // namespace

namespace {

// A menu that rebuilds its items each time it opens (a window list).
struct RebuildingMenu : kit::MenuDelegate {
    // Each update discards the old items and numbers the new one, so after the second update the
    // menu holds only "Window 2".
    void menuNeedsUpdate(kit::Menu& menu) override {
        menu.removeAllItems();
        menu.addItem("Window " + std::to_string(++count), kit::Selector("orderFrontWindow:"));
    }
    int count = 0;
};

TEST_F(MenuShortcutTest, ItemsAMenuDropsLeaveTheirShortcutsHarmless) {
    auto bar = std::make_shared<kit::Menu>("Main Menu");
    auto windows = std::make_shared<kit::Menu>("Window");
    bar->addItem("Window", {})->setSubmenu(windows);
    RebuildingMenu rebuild;
    windows->setDelegate(&rebuild);
    KeyboardShortcutTree tree = MenuKeyboardShortcut::shortcutsForMenu(*bar, &context);
    // The menu starts empty and the test has not updated it yet, so finding "Window 1" shows that
    // building the tree asks the delegate to fill the menu first.
    MenuKeyboardShortcut* s = leaf(tree, "Window 1");
    ASSERT_NE(s, nullptr);
    EXPECT_NE(s->menuItem(), nullptr);
    windows->update();  // the item is gone
    // The delegate is declared after the menus and so is destroyed before them. Detaching it keeps
    // the menu from holding a pointer to a dead object.
    windows->setDelegate(nullptr);
    // The tree still owns the shortcut, but its link to the removed item now reads as null, so
    // callers must check it before use.
    EXPECT_EQ(s->menuItem(), nullptr);
    EXPECT_FALSE(s->isAvailable());
    s->setArchiveString("\u2318K");
    s->save();  // nothing to apply, nothing breaks
    // The new key is still kept as the saved value even though no menu item is there to receive
    // it.
    EXPECT_EQ(s->savedShortcutString(), "\u2318K");
}

}  // namespace
