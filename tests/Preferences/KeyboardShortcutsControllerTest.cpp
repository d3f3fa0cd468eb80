// The controller: the tree (TOOLS then MENUS), conflicts per context, the
// first of two equal identifiers, applying sets and the empty dictionary,
// the old array form read at start and saved in the new form, one write
// for many changes, the save at termination and an exit with the shared
// controller made.

#include "Preferences/KeyboardShortcutsController.h"

#include "ShortcutTestSupport.h"
#include "foundation/NotificationCenter.h"
#include "kit/Event.h"
#include "kit/Menu.h"

using namespace shortcuttest;
using kit::EventModifierFlags::Command;

namespace {

// The counts in the tests below come from this menu bar. File holds five commands and Edit holds
// Undo plus sixty keyless items, which makes 5 + 61 menu shortcuts. Adding a command here changes
// the total that TreeHasToolsThenMenus expects, and fewer than fifty "Item " entries would stop
// FiftyChangesInOneTurnWriteOnce.
std::shared_ptr<kit::Menu> makeMenuBar() {
    auto bar = std::make_shared<kit::Menu>("Main Menu");
    auto file = std::make_shared<kit::Menu>("File");
    bar->addItem("File", {})->setSubmenu(file);
    file->addItem("New", kit::Selector("newDocument:"), "n");
    file->addItem("Save", kit::Selector("saveDocument:"), "s");
    file->addItem("Close", kit::Selector("performClose:"), "w");
    // The same path twice: only the first keeps the identifier.
    file->addItem("Twin", kit::Selector("twinOne:"));
    // The two selectors differ, so the clash of identifiers comes from the menu path alone and not
    // from the action.
    file->addItem("Twin", kit::Selector("twinTwo:"));
    auto edit = std::make_shared<kit::Menu>("Edit");
    bar->addItem("Edit", {})->setSubmenu(edit);
    edit->addItem("Undo", kit::Selector("undo:"), "z");
    for (int i = 0; i < 60; ++i) edit->addItem("Item " + std::to_string(i), kit::Selector("item:"));
    return bar;
}

class ControllerTest : public ShortcutTest {
protected:
    // Acts as a launch of the application. A second call in one test is a restart: the preferences
    // and the tools live on, while the menu bar is new and has its factory keys again. The old
    // controller goes first because it was given a raw pointer to the old bar, which the next line
    // releases.
    void make() {
        controller.reset();
        bar = makeMenuBar();
        controller = std::make_unique<KeyboardShortcutsController>(
            *prefs, bar.get(), toolList);
    }
    // Declared before the controller so that it outlives it: members are destroyed in reverse
    // order, and the controller got this menu as a raw pointer.
    std::shared_ptr<kit::Menu> bar;
    std::vector<std::shared_ptr<ZDTool>> toolList = tools({"Selection", "Shape", "Hand", "Custom"});
    std::unique_ptr<KeyboardShortcutsController> controller;
};

TEST_F(ControllerTest, TreeHasToolsThenMenus) {
    make();
    const auto& tree = controller->shortcuts();
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[0].name, "TOOLS");
    EXPECT_EQ(tree[0].children.size(), 4u);
    EXPECT_EQ(tree[1].name, "MENUS");
    ASSERT_EQ(tree[1].children.size(), 2u);
    EXPECT_EQ(tree[1].children[0].name, "File");
    // An empty predicate matches every shortcut, and group nodes are not counted: 4 tools + 5 in
    // File + 61 in Edit = 70.
    EXPECT_EQ(controller->shortcutsMatchingPredicate({}).size(), 4u + 5u + 61u);
    // Tools get their factory hot keys, an unknown label none.
    EXPECT_EQ(toolList[0]->hotKey(), U'v');
    EXPECT_EQ(toolList[2]->hotKey(), U' ');
    EXPECT_EQ(toolList[3]->hotKey(), 0u);
}

TEST_F(ControllerTest, ConflictsArePerContext) {
    make();
    // A tool key and a menu key alike: no conflict across contexts.
    auto* save = controller->menuShortcutWithIdentifier("File \u25B8 Save");
    ASSERT_NE(save, nullptr);
    // V is the factory key of the Selection tool, so the tools and the menus now hold the same
    // key.
    save->setArchiveString("V");
    save->save();
    EXPECT_FALSE(controller->conflictExists());
    // Two menu items with one key conflict.
    auto* close = controller->menuShortcutWithIdentifier("File \u25B8 Close");
    close->setArchiveString("V");
    close->save();
    EXPECT_TRUE(controller->conflictExists());
    EXPECT_TRUE(save->hasConflictsInContext());
    // Close goes back to its factory key at once; neither save() nor a turn of the run loop is
    // needed before the conflict is gone.
    close->resetToFactorySettings();
    EXPECT_FALSE(controller->conflictExists());
}

TEST_F(ControllerTest, OnlyTheFirstOfTwoEqualIdentifiersIsStored) {
    make();
    auto twins = controller->shortcutsMatchingPredicate([](const KeyboardShortcut& s) { return s.name() == "Twin"; });
    ASSERT_EQ(twins.size(), 2u);
    EXPECT_EQ(controller->menuContext().shortcutForArchiveIdentifier("File \u25B8 Twin"), twins[0]);
    twins[1]->setArchiveString("\u2318T");
    twins[1]->save();
    // The second twin does not own the identifier, so its key is left out. Stored under that path,
    // it would be given to the first twin when the set is next applied.
    EXPECT_TRUE(controller->archivedShortcutsDictionary()["menu"].empty());
    twins[0]->setArchiveString("\u2318T");
    twins[0]->save();
    EXPECT_EQ(controller->archivedShortcutsDictionary()["menu"]["File \u25B8 Twin"].stringValue(), "\u2318T");
}

TEST_F(ControllerTest, ASetThenTheEmptyDictionaryRestoresFactorySettings) {
    make();
    // An entry may be a string such as ⌥⌘S or the value that settings() builds from a key and its
    // modifiers; this set mixes both forms and adds one path that no menu item has.
    fnd::Value set(fnd::Dictionary{
        {"menu", fnd::Value(fnd::Dictionary{{"File \u25B8 Save", fnd::Value("\u2325\u2318S")},
                                            {"No \u25B8 Such", fnd::Value("\u2318Q")},
                                            {"Edit \u25B8 Undo", fnd::Value(KeyboardShortcut::settings("Y", Command))}})},
        {"tools", fnd::Value(fnd::Dictionary{{"Shape", fnd::Value("O")}})}});
    controller->setArchivedShortcutsDictionary(set);
    auto* save = controller->menuShortcutWithIdentifier("File \u25B8 Save");
    EXPECT_EQ(save->savedShortcutString(), "\u2325\u2318S");
    // The stored string is split on its way to the menu item: ⌥⌘S becomes the lower-case key "s"
    // plus a mask of Command and Option.
    EXPECT_EQ(save->menuItem()->keyEquivalent(), "s");
    EXPECT_EQ(save->menuItem()->keyEquivalentModifierMask(), Command | kit::EventModifierFlags::Option);
    EXPECT_EQ(controller->menuShortcutWithIdentifier("Edit \u25B8 Undo")->menuItem()->keyEquivalent(), "y");
    EXPECT_EQ(toolList[1]->hotKey(), U'o');
    // Unknown identifiers are dropped from what is stored.
    fnd::Value stored = controller->archivedShortcutsDictionary();
    // Three menu entries went in and two remain, Save and Undo.
    EXPECT_EQ(stored["menu"].size(), 2u);
    EXPECT_FALSE(stored["menu"].contains("No \u25B8 Such"));

    // An empty set is not a request to do nothing: a shortcut that a set does not mention returns
    // to its factory key, so Save goes from ⌥⌘S to ⌘S and Shape from o to s.
    controller->setArchivedShortcutsDictionary(fnd::Value(fnd::Dictionary{}));
    EXPECT_EQ(save->savedShortcutString(), "\u2318S");
    EXPECT_EQ(save->menuItem()->keyEquivalentModifierMask(), Command);
    EXPECT_EQ(toolList[1]->hotKey(), U's');
    EXPECT_TRUE(controller->archivedShortcutsDictionary()["menu"].empty());
    EXPECT_TRUE(controller->archivedShortcutsDictionary()["tools"].empty());
}

TEST_F(ControllerTest, TheOldArrayIsReadAtStartAndSavedAsADictionary) {
    // The old form is one flat list of identifiers and keys, with no split between menus and
    // tools. The controller has to find the owner of each identifier, and the saved form then
    // files them under "menu" and "tools".
    fnd::Array old{fnd::Value(fnd::Dictionary{{"id", fnd::Value("File \u25B8 Close")},
                                              {"shortcut", KeyboardShortcut::settings("K", Command)}}),
                   fnd::Value(fnd::Dictionary{{"id", fnd::Value("Selection")},
                                              {"shortcut", KeyboardShortcut::settings("Q", 0)}})};
    defaults->setObject("CustomShortcuts", fnd::Value(old));
    make();
    EXPECT_EQ(controller->menuShortcutWithIdentifier("File \u25B8 Close")->menuItem()->keyEquivalent(), "k");
    EXPECT_EQ(toolList[0]->hotKey(), U'q');
    // The old keys are in force as soon as the controller is made, but the new form is written
    // only when the next turn runs.
    EXPECT_FALSE(defaults->objectForKey("CustomShortcuts-v2").isDictionary());
    runTurns();
    const fnd::Value saved = defaults->objectForKey("CustomShortcuts-v2");
    ASSERT_TRUE(saved.isDictionary());
    EXPECT_EQ(saved["menu"]["File \u25B8 Close"].stringValue(), "\u2318K");
    EXPECT_EQ(saved["tools"]["Selection"].stringValue(), "Q");
    EXPECT_TRUE(defaults->objectForKey("CustomShortcuts").isArray());  // the old key stays as it was
}

TEST_F(ControllerTest, FiftyChangesInOneTurnWriteOnce) {
    make();
    // Lets a save left over from construction run now, so that the counter below sees the fifty
    // changes and nothing else.
    runTurns();
    int writes = 0;
    auto token = ZFPreference::addObserverForPreference(controller->archivePreference(), [&](ZFPreference&) { ++writes; });
    // rfind with position 0 is a starts-with test, so Undo, the File commands and the tools are
    // left out.
    auto items = controller->shortcutsMatchingPredicate(
        [](const KeyboardShortcut& s) { return s.name().rfind("Item ", 0) == 0; });
    // Stops the test here if there are too few items, since the loop indexes up to items[49].
    ASSERT_GE(items.size(), 50u);
    for (std::size_t i = 0; i < 50; ++i) {
        // The letters run from A to Z and start again at i = 26, so many items share a key.
        // Conflicts do not keep a shortcut from being stored: all fifty entries are expected
        // below.
        items[i]->setArchiveString("\u2318\u2325" + std::string(1, char('A' + i % 26)));
        items[i]->save();
    }
    EXPECT_EQ(writes, 0);
    runTurns();
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(defaults->objectForKey("CustomShortcuts-v2")["menu"].size(), 50u);
}

TEST_F(ControllerTest, CustomisingBackToFactoryRemovesTheEntryAndRestartKeepsTheRest) {
    make();
    auto* save = controller->menuShortcutWithIdentifier("File \u25B8 Save");
    auto* fresh = controller->menuShortcutWithIdentifier("File \u25B8 New");
    save->setArchiveString("\u2325\u2318S");
    save->save();
    fresh->setArchiveString("");  // customised to no key
    fresh->save();
    runTurns();
    EXPECT_EQ(defaults->objectForKey("CustomShortcuts-v2")["menu"]["File \u25B8 New"].stringValue(), "");
    // Typing the factory key by hand counts as not customised, just like a reset: the entry is
    // removed instead of being stored as ⌘S.
    save->setArchiveString("\u2318S");
    save->save();
    runTurns();
    EXPECT_FALSE(defaults->objectForKey("CustomShortcuts-v2")["menu"].contains("File \u25B8 Save"));
    // A new controller (the next launch) applies what was stored.
    make();
    EXPECT_EQ(controller->menuShortcutWithIdentifier("File \u25B8 New")->menuItem()->keyEquivalent(), "");
    EXPECT_EQ(controller->menuShortcutWithIdentifier("File \u25B8 Save")->menuItem()->keyEquivalent(), "s");
}

// Quitting right after a change: the save waiting for the next turn is
// written at termination, before the defaults are synchronised.
TEST_F(ControllerTest, AChangeStillWaitingIsSavedWhenTheApplicationTerminates) {
    make();
    runTurns();
    auto* save = controller->menuShortcutWithIdentifier("File \u25B8 Save");
    ASSERT_NE(save, nullptr);
    save->setArchiveString("\u2325\u2318S");
    save->save();
    // The rest of the test means nothing unless the change is still pending, so no turn may run
    // between save() and the notification.
    ASSERT_TRUE(controller->needsSave());
    EXPECT_FALSE(defaults->objectForKey("CustomShortcuts-v2")["menu"].contains("File \u25B8 Save"));
    fnd::NotificationCenter::defaultCenter().post(kit::ApplicationWillTerminateNotification, &kit::Application::shared());
    EXPECT_FALSE(controller->needsSave());
    EXPECT_EQ(defaults->objectForKey("CustomShortcuts-v2")["menu"]["File \u25B8 Save"].stringValue(), "\u2325\u2318S");
}

// The shared controller's shortcuts read other statics when they go: the
// process must end cleanly once it exists, whatever order the statics go in.
void exitWithTheSharedControllerMade() {
    KeyboardShortcutsController& shared = KeyboardShortcutsController::sharedController();
    // std::exit destroys the statics, which is the step under test. The code is 0 only if the
    // controller had shortcuts and the teardown then ended without a crash.
    std::exit(shared.shortcutsMatchingPredicate({}).empty() ? 1 : 0);
}

TEST(SharedKeyboardShortcutsController, TheProcessEndsCleanlyOnceItExists) {
    // The threadsafe style runs the test binary again for the child process, so the child does not
    // inherit the statics that earlier tests have made.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exitWithTheSharedControllerMade(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
