// The Keyboard Shortcuts window: forking a built-in set under the user's
// name, renaming (taken and blank names), deleting back to Default, import
// with its name-clash answers and one undo for several files, export, the
// outline's filter (search, conflicts, collapsed groups and scroll), its
// footer row, commands not in the menus in grey, and the conflicts image.

#include "Preferences/KeyboardShortcutsWindowController.h"

#include <cairo.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <utility>

#include "ShortcutTestSupport.h"
#include "Preferences/KeyboardShortcutText.h"
#include "Preferences/MenuKeyboardShortcut.h"
#include "foundation/Bundle.h"
#include "foundation/PropertyList.h"
#include "draw/Context.h"
#include "kit/Alert.h"
#include "kit/Button.h"
#include "kit/ContextButton.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/OpenPanel.h"
#include "kit/PopUpButton.h"
#include "kit/ScrollView.h"
#include "kit/SystemColors.h"
#include "kit/TestHooks.h"
#include "kit/TextField.h"
#include "kit/Window.h"
#include "support/AccessibilityAudit.h"

namespace fs = std::filesystem;
using namespace shortcuttest;
using kit::EventModifierFlags::Command;
using kit::EventModifierFlags::Option;

namespace {

// An identifier is the path of titles down to the command. The same text is the key of the entry
// inside a set's "menu" dictionary.
constexpr const char* kSave = "File \u25B8 Save";

// Three menus of twelve keyless items make the outline long enough to scroll and give each search
// a known number of matches. Save and Close are the two commands that start with a key, and as
// those keys differ no conflict exists when a test begins.
std::shared_ptr<kit::Menu> makeMenuBar() {
    auto bar = std::make_shared<kit::Menu>("Main Menu");
    for (const char* title : {"File", "Edit", "View"}) {
        auto m = std::make_shared<kit::Menu>(title);
        bar->addItem(title, {})->setSubmenu(m);
        for (int i = 0; i < 12; ++i) m->addItem(std::string(title) + " Item " + std::to_string(i), kit::Selector("item:"));
    }
    bar->itemAt(0)->submenu()->addItem("Save", kit::Selector("saveDocument:"), "s");
    bar->itemAt(0)->submenu()->addItem("Close", kit::Selector("performClose:"), "w");
    return bar;
}

// The smallest set that can be applied or written to a file: one menu entry and an empty tools
// group.
fnd::Value setWith(const char* identifier, const char* stored) {
    return fnd::Value(fnd::Dictionary{{"menu", fnd::Value(fnd::Dictionary{{identifier, fnd::Value(stored)}})},
                                      {"tools", fnd::Value(fnd::Dictionary{})}});
}

class ShortcutsWindowTest : public ShortcutTest {
protected:
    // The order matters. The controller's start-up work gets its turn before the window exists, so
    // the window does not meet it as an edit. The user name is fixed because forked sets are named
    // after it; the expected names would otherwise depend on the account that runs the tests.
    void SetUp() override {
        ShortcutTest::SetUp();
        // The process id keeps two test runs on one machine out of each other's files.
        dir = fs::temp_directory_path() / ("zdshortcuts-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        bar = makeMenuBar();
        controller = std::make_unique<KeyboardShortcutsController>(*prefs, bar.get(), toolList);
        runTurns();
        window = std::make_unique<KeyboardShortcutsWindowController>(*controller, *prefs, nullptr);
        window->setUserFullName("Ann Lee");
        ASSERT_NE(window->window(), nullptr);
        window->fillSetChooser();
    }
    // The responders are global and hold lambdas that refer to locals of a finished test, so they
    // are cleared first. The window is built on the controller and both are built on the
    // preferences of the base fixture, which is why they go in this order and before the base
    // TearDown.
    void TearDown() override {
        kit::testing::setAlertResponder(nullptr);
        kit::testing::setSavePanelResponder(nullptr);
        if (window && window->window()) window->window()->orderOut(nullptr);
        window.reset();
        controller.reset();
        // With an error code, remove_all reports a failure instead of throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(dir, ec);
        ShortcutTest::TearDown();
    }
    // Edits the Save shortcut as the window's recorder would, then lets the save run.
    void editSave(const char* stored) {
        KeyboardShortcut* s = controller->menuShortcutWithIdentifier(kSave);
        s->setArchiveString(stored);
        s->save();
        runTurns();
    }
    // The base name of the file becomes the name of the set on import, so writing "Work" twice is
    // how a test brings about a name clash.
    std::string writeSetFile(const std::string& name, const fnd::Value& set) {
        const std::string path = (dir / (name + ".dravel-shortcuts")).string();
        // EXPECT and not ASSERT, because ASSERT can be used only in functions that return void.
        EXPECT_TRUE(fnd::writePropertyListFile(set, path).ok());
        return path;
    }
    // Gives the titles in menu order without separators: custom sets first, then the built-in
    // Default.
    std::vector<std::string> chooserTitles() const {
        std::vector<std::string> out;
        for (const auto& item : window->setChooser()->menu()->items())
            if (!item->isSeparatorItem()) out.push_back(item->title());
        return out;
    }
    // Reads the key from the controller, so a test can tell that a set was really applied and not
    // merely named as active.
    std::string savedSave() { return controller->menuShortcutWithIdentifier(kSave)->savedShortcutString(); }

    fs::path dir;
    std::shared_ptr<kit::Menu> bar;
    std::vector<std::shared_ptr<ZDTool>> toolList = tools({"Selection", "Shape"});
    std::unique_ptr<KeyboardShortcutsController> controller;
    std::unique_ptr<KeyboardShortcutsWindowController> window;
};

// The set's controls stay along the window's top however short the window
// is made (a small scaled screen makes it shorter than it was laid out), and
// the list takes the rest.
TEST_F(ShortcutsWindowTest, TheSetControlsStayAlongTheTopOfAShorterOrTallerWindow) {
    kit::View* content = window->window()->contentView();
    for (double height : {300.0, 380.0, 700.0}) {
        SCOPED_TRACE(height);
        window->window()->setContentSize({640, height});
        const double h = content->frame().size.height;
        ASSERT_NEAR(h, height, 1);
        for (kit::View* v : {static_cast<kit::View*>(window->setChooser()), static_cast<kit::View*>(window->searchField())}) {
            const draw::Rect f = v->frame();
            EXPECT_LE(f.maxY(), h) << "inside the content";
            EXPECT_GE(f.minY(), h - 44) << "along its top";
        }
        EXPECT_LE(window->searchField()->frame().maxX(), content->frame().size.width);
    }
}

TEST_F(ShortcutsWindowTest, EditingUnderDefaultForksASetNamedAfterTheUser) {
    EXPECT_EQ(window->activeSetName(), "Default");
    EXPECT_EQ(chooserTitles(), std::vector<std::string>{"Default"});
    // Default is built in and stays as it is; an edit made while it is active goes to a new custom
    // set, which becomes the active one and opens its name for editing.
    editSave("\u2325\u2318S");
    EXPECT_EQ(window->activeSetName(), "Ann Lee's Default");
    EXPECT_TRUE(window->isActiveSetCustom());
    EXPECT_TRUE(window->isRenamingCustomShortcut());
    EXPECT_EQ(window->renameField()->stringValue(), "Ann Lee's Default");
    EXPECT_EQ(window->customSets()["Ann Lee's Default"]["menu"][kSave].stringValue(), "\u2325\u2318S");
    // With false the text in the rename field is ignored and the set keeps the name it has.
    window->stopRenamingCustomShortcut(false);
    // Further edits change the custom set in place.
    editSave("\u2303\u2318S");
    EXPECT_EQ(window->customSets().size(), 1u);
    EXPECT_EQ(window->customSets()["Ann Lee's Default"]["menu"][kSave].stringValue(), "\u2303\u2318S");
    // Back on Default, the next fork takes the next free name.
    window->selectShortcuts("Default");
    EXPECT_EQ(savedSave(), "\u2318S");
    editSave("\u2325\u2318S");
    // "Ann Lee's Default" is taken by the first fork, so the second gets the suffix 2.
    EXPECT_EQ(window->activeSetName(), "Ann Lee's Default 2");
    EXPECT_EQ(chooserTitles(), (std::vector<std::string>{"Ann Lee's Default", "Ann Lee's Default 2", "Default"}));
}

// The bundle's set files follow Default in the chooser under their own
// titles; a file named like a set there already, or that does not read, is
// left out. A custom set stored under a built-in set's name moves to the
// user's name for it when the window loads; the old keys are read when the
// new ones are missing.
TEST_F(ShortcutsWindowTest, BuiltInSetFilesAndCustomSetsNamedLikeThem) {
    window.reset();
    const fs::path resources = dir / "Bundle" / "Resources";
    fs::create_directories(resources);
    fnd::Value travel = setWith(kSave, "\u2325\u2318S");
    travel.set(KeyboardShortcutsWindowController::LocalizedNameKey, fnd::Value("Voyage"));
    ASSERT_TRUE(fnd::writePropertyListFile(travel, (resources / "Travel.dravel-shortcuts").string()).ok());
    ASSERT_TRUE(fnd::writePropertyListFile(setWith(kSave, "\u2303S"), (resources / "Default.dravel-shortcuts").string()).ok());
    std::ofstream(resources / "Broken.dravel-shortcuts") << "not a property list {";
    auto bundle = fnd::Bundle::bundleWithPath((dir / "Bundle").string());

    // Only the old keys: a custom set named like a built-in one, and active.
    defaults->setObject(KeyboardShortcutsWindowController::OldCustomSetsKey,
                        fnd::Value(fnd::Dictionary{{"Travel", setWith(kSave, "\u2303\u2318T")},
                                                   {"Mine", setWith(kSave, "\u2303\u2318M")}}));
    defaults->setString(KeyboardShortcutsWindowController::OldActiveSetKey, "Mine");
    window = std::make_unique<KeyboardShortcutsWindowController>(*controller, *prefs, bundle, "Ann Lee");
    ASSERT_NE(window->window(), nullptr);
    window->fillSetChooser();
    EXPECT_EQ(window->builtinSetNames(), (std::vector<std::string>{"Default", "Travel"}));
    EXPECT_EQ(window->builtinSet("Default")["menu"].dictionaryValue().size(), 0u) << "the bundle's Default is left out";
    EXPECT_EQ(window->activeSetName(), "Mine");
    const fnd::Dictionary custom = window->customSets();
    EXPECT_EQ(custom.count("Travel"), 0u);
    ASSERT_EQ(custom.count("Ann Lee's Travel"), 1u);
    EXPECT_EQ(custom.at("Ann Lee's Travel")["menu"][kSave].stringValue(), "\u2303\u2318T");
    EXPECT_EQ(custom.count("Mine"), 1u);
    EXPECT_EQ(defaults->objectForKey(KeyboardShortcutsWindowController::CustomSetsKey)["Ann Lee's Travel"]["menu"][kSave]
                  .stringValue(),
              "\u2303\u2318T")
        << "the renamed sets are stored again";
    EXPECT_EQ(chooserTitles(), (std::vector<std::string>{"Ann Lee's Travel", "Mine", "Default", "Voyage"}));
    // Choosing the built-in set applies its shortcuts.
    window->selectShortcuts("Travel");
    EXPECT_EQ(savedSave(), "\u2325\u2318S");
}

TEST_F(ShortcutsWindowTest, RenamingRefusesTakenAndBlankNames) {
    editSave("\u2325\u2318S");
    window->stopRenamingCustomShortcut(false);
    // The rows depend on each other and run in this order. The two refused names leave "Ann Lee's
    // Default" active, the third row renames it to "Mine", and the last renames "Mine" to "Ours",
    // with the spaces around the typed name cut off.
    struct Case {
        const char* typed;
        bool renamed;
        const char* active;
    } cases[] = {
        {"Default", false, "Ann Lee's Default"},  // a built-in name
        {"   ", false, "Ann Lee's Default"},      // blank
        {"Mine", true, "Mine"},
        {"  Ours ", true, "Ours"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(window->renameActiveCustomSet(c.typed), c.renamed);
        EXPECT_EQ(window->activeSetName(), c.active);
    }
    // The rename field: typed name taken on end of editing.
    window->startRenamingCustomShortcut();
    ASSERT_TRUE(window->isRenamingCustomShortcut());
    // Putting text in the field changes no set; the name is taken by the call below, whose
    // argument is true.
    window->renameField()->setStringValue("Final");
    window->stopRenamingCustomShortcut(true);
    EXPECT_EQ(window->activeSetName(), "Final");
    // Renaming moves the set to the new name, so the old one must be gone and not left as a copy.
    EXPECT_EQ(window->customSets().count("Ours"), 0u);
    // "Final" stands before "Default", which shows that custom sets precede the built-in one
    // whatever their spelling.
    EXPECT_EQ(chooserTitles(), (std::vector<std::string>{"Final", "Default"}));
}

// Going to another window while renaming keeps the typed name, and the
// rename field comes back when the user returns to the shortcuts window.
TEST_F(ShortcutsWindowTest, RenamingResumesWhenTheWindowIsKeyAgain) {
    kit::Window other({700, 100, 300, 200}, kit::WindowStyle::Titled | kit::WindowStyle::Closable);
    other.setTitle("Other");
    other.orderFront(nullptr);
    window->window()->makeKeyAndOrderFront(nullptr);
    editSave("\u2325\u2318S");
    ASSERT_TRUE(window->isRenamingCustomShortcut());
    ASSERT_TRUE(window->renameField()->isEditing());
    window->renameField()->insertText("Zed");
    // The field's editing ends as the window resigns key, before the window says so.
    other.makeKeyWindow();
    ASSERT_TRUE(other.isKeyWindow());
    EXPECT_EQ(window->activeSetName(), "Zed");
    EXPECT_FALSE(window->isRenamingCustomShortcut());
    window->window()->makeKeyWindow();
    EXPECT_TRUE(window->isRenamingCustomShortcut());
    EXPECT_FALSE(window->renameField()->isHidden());
    EXPECT_EQ(window->renameField()->stringValue(), "Zed");
    // Ended by the user (Return), it stays ended across the next switch.
    window->stopRenamingCustomShortcut(true);
    other.makeKeyWindow();
    window->window()->makeKeyWindow();
    EXPECT_FALSE(window->isRenamingCustomShortcut());
    other.orderOut(nullptr);
}

TEST_F(ShortcutsWindowTest, DeletingTheActiveSetReturnsToDefaultAndUndoBringsItBack) {
    editSave("\u2325\u2318S");
    window->stopRenamingCustomShortcut(false);
    // The two upper items carry the name of the active set, so their titles change with each
    // rename.
    auto menu = window->gearMenu();
    std::vector<std::string> titles;
    for (const auto& i : menu->items()) titles.push_back(i->isSeparatorItem() ? "-" : i->title());
    EXPECT_EQ(titles, (std::vector<std::string>{"Rename Ann Lee's Default Set", "Delete Ann Lee's Default Set", "-",
                                                "Import Shortcuts\u2026", "Export Shortcuts\u2026"}));
    // The gear button opens the same menu; its Delete item deletes the set.
    long chosen = -1;
    // The handler plays the user: it receives the menu that would open and returns the index of
    // the chosen item. If no title matches, chosen stays at -1 and the check after the click
    // fails.
    kit::Menu::setPopUpHandler([&](kit::Menu& m) {
        for (std::size_t i = 0; i < m.numberOfItems(); ++i)
            if (m.itemAt(i)->title() == "Delete Ann Lee's Default Set") chosen = long(i);
        return chosen;
    });
    window->gearButton()->performClick();
    // The handler refers to a local of this test, so it must not stay installed after the test.
    kit::Menu::setPopUpHandler(nullptr);
    EXPECT_GE(chosen, 0);
    EXPECT_EQ(window->activeSetName(), "Default");
    EXPECT_TRUE(window->customSets().empty());
    EXPECT_EQ(savedSave(), "\u2318S");
    runTurns();  // the reset is saved; Default matches, so nothing forks
    EXPECT_EQ(window->activeSetName(), "Default");
    ASSERT_TRUE(window->undoManager().canUndo());
    // After a deletion the gear menu begins with an item that undoes it.
    EXPECT_EQ(window->gearMenu()->itemAt(0)->title(), "Undo Delete Ann Lee's Default Set");
    window->undoManager().undo();
    EXPECT_EQ(window->activeSetName(), "Ann Lee's Default");
    // Undo brings back the keys along with the name: Save has the set's ⌥⌘S again, not the factory
    // ⌘S.
    EXPECT_EQ(savedSave(), "\u2325\u2318S");
    // The undo leaves no redo behind, so a restored set can be removed again only by a new
    // deletion.
    EXPECT_FALSE(window->undoManager().canRedo());
}

TEST_F(ShortcutsWindowTest, ImportAsksOnANameClash) {
    window->importShortcutsFromURLs({writeSetFile("Work", setWith(kSave, "\u2325\u2318S"))});
    ASSERT_EQ(window->activeSetName(), "Work");
    EXPECT_EQ(savedSave(), "\u2325\u2318S");
    struct Case {
        long answer;
        const char* active;
        std::size_t sets;
    } cases[] = {
        {kit::AlertSecondButtonReturn, "Work", 1},      // Stop
        {kit::AlertThirdButtonReturn, "Work 1", 2},     // Keep Both
        {kit::AlertFirstButtonReturn, "Work", 2},       // Replace
    };
    std::string lastMessage;
    kit::testing::setAlertResponder([&](const kit::Alert& a) {
        lastMessage = a.messageText();
        return long(0);
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.active);
        kit::testing::setAlertResponder([&](const kit::Alert& a) {
            lastMessage = a.messageText();
            EXPECT_EQ(a.titleForResponse(a.escapeButtonResponse()), "Stop");  // Escape stops
            return c.answer;
        });
        window->importShortcutsFromURLs({writeSetFile("Work", setWith(kSave, "\u2303\u2318S"))});
        for (int i = 0; i < 5; ++i) kit::Application::shared().processEvents();
        runTurns();
        EXPECT_EQ(lastMessage, "Keyboard Shortcuts name conflict");
        EXPECT_EQ(window->activeSetName(), c.active);
        EXPECT_EQ(window->customSets().size(), c.sets);
    }
    EXPECT_EQ(window->customSets()["Work"]["menu"][kSave].stringValue(), "\u2303\u2318S");
    // Keep Both again: "Work 1" is taken, so "Work 1 2".
    kit::testing::setAlertResponder([](const kit::Alert&) { return kit::AlertThirdButtonReturn; });
    window->importShortcutsFromURLs({writeSetFile("Work", setWith(kSave, "\u2318K"))});
    for (int i = 0; i < 5; ++i) kit::Application::shared().processEvents();
    runTurns();
    EXPECT_EQ(window->activeSetName(), "Work 1 2");
}

TEST_F(ShortcutsWindowTest, ThreeFilesOneUndoAndOnlyTheLastActive) {
    std::vector<std::string> paths = {writeSetFile("One", setWith(kSave, "\u2325\u2318S")),
                                      writeSetFile("Two", setWith(kSave, "\u2303\u2318S")),
                                      writeSetFile("Three", setWith(kSave, "\u2318K"))};
    // All paths go in one call, which is what makes them one undo step.
    window->importShortcutsFromURLs(paths);
    runTurns();
    EXPECT_EQ(window->customSets().size(), 3u);
    EXPECT_EQ(window->activeSetName(), "Three");
    // Each file gives Save a different key. ⌘K comes from the last path, so the sets before it are
    // stored without staying in force.
    EXPECT_EQ(savedSave(), "\u2318K");
    EXPECT_EQ(window->undoManager().undoActionName(), "Import Shortcuts");
    window->undoManager().undo();
    EXPECT_TRUE(window->customSets().empty());
    EXPECT_EQ(window->activeSetName(), "Default");
    EXPECT_EQ(savedSave(), "\u2318S");
    // One undo has removed three sets and restored the active set and its keys; a leftover step
    // would mean that the files were registered one by one.
    EXPECT_FALSE(window->undoManager().canUndo());
}

// A set file written by hand or by another version: the alternative glyphs
// "@~", an item this menu lacks, and an entry equal to the factory setting.
// Applying it saves the controller's own form, which is no edit: the set is
// stored as read, and the import stays undoable. Choosing such a set later
// forks nothing either.
TEST_F(ShortcutsWindowTest, ASetFileInAnotherFormIsKeptWholeAndItsImportUndoable) {
    fnd::Value odd(fnd::Dictionary{
        {"menu", fnd::Value(fnd::Dictionary{{kSave, fnd::Value("@~S")},
                                            {"File \u25B8 No Such Item", fnd::Value("\u23189")},
                                            {"File \u25B8 Close", fnd::Value("\u2318W")}})},
        {"tools", fnd::Value(fnd::Dictionary{})}});
    window->importShortcutsFromURLs({writeSetFile("Odd", odd)});
    runTurns();
    ASSERT_EQ(window->activeSetName(), "Odd");
    EXPECT_EQ(savedSave(), "\u2325\u2318S");
    EXPECT_EQ(window->customSets()["Odd"]["menu"].dictionaryValue(), odd["menu"].dictionaryValue());
    ASSERT_TRUE(window->undoManager().canUndo());
    EXPECT_EQ(window->undoManager().undoActionName(), "Import Shortcuts");

    window->selectShortcuts("Default");
    runTurns();
    window->selectShortcuts("Odd");
    runTurns();
    EXPECT_EQ(window->customSets().size(), 1u);
    EXPECT_EQ(window->customSets()["Odd"]["menu"].dictionaryValue(), odd["menu"].dictionaryValue());
    ASSERT_TRUE(window->undoManager().canUndo());

    window->undoManager().undo();
    EXPECT_TRUE(window->customSets().empty());
    EXPECT_EQ(window->activeSetName(), "Default");
    EXPECT_EQ(savedSave(), "\u2318S");

    // A real edit after applying such a set still replaces it.
    window->importShortcutsFromURLs({writeSetFile("Odd", odd)});
    runTurns();
    editSave("\u2303\u2318S");
    EXPECT_EQ(window->customSets()["Odd"]["menu"][kSave].stringValue(), "\u2303\u2318S");
    EXPECT_FALSE(window->undoManager().canUndo());
}

TEST_F(ShortcutsWindowTest, UnreadableSetFilesAreReportedAndChangeNothing) {
    const std::string bad = (dir / "Broken.dravel-shortcuts").string();
    { std::ofstream(bad) << "not a property list <<<"; }
    std::string informative;
    kit::testing::setAlertResponder([&](const kit::Alert& a) {
        informative = a.informativeText();
        return kit::AlertFirstButtonReturn;
    });
    fnd::Error error;
    EXPECT_FALSE(window->readFromURL(bad, true, &error));
    // Two kinds of failure in one call: a file that exists but cannot be parsed, and one that does
    // not exist. The alert has to name the missing file.
    window->importShortcutsFromURLs({bad, (dir / "Missing.dravel-shortcuts").string()});
    for (int i = 0; i < 5; ++i) kit::Application::shared().processEvents();
    EXPECT_NE(informative.find("Missing.dravel-shortcuts"), std::string::npos);
    EXPECT_TRUE(window->customSets().empty());
    EXPECT_EQ(window->activeSetName(), "Default");
}

TEST_F(ShortcutsWindowTest, ExportWritesTheActiveSetAndItImportsBack) {
    editSave("\u2325\u2318S");
    window->stopRenamingCustomShortcut(false);
    const std::string path = (dir / "Exported.dravel-shortcuts").string();
    fnd::Error error;
    ASSERT_TRUE(window->writeToURL(path, &error));
    auto read = fnd::readPropertyListFile(path);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value()["menu"][kSave].stringValue(), "\u2325\u2318S");
    // The file carries no name of its own. The set was "Ann Lee's Default" when it was written and
    // comes back as "Exported", after the file.
    EXPECT_FALSE(read.value().contains("localizedName"));
    // A missing folder is not created; writing there fails and returns false.
    EXPECT_FALSE(window->writeToURL((dir / "no-such-dir" / "x.dravel-shortcuts").string(), &error));
    // Going back to Default first puts Save on ⌘S. Without this the last check would pass even if
    // the import applied nothing.
    window->selectShortcuts("Default");
    window->importShortcutsFromURLs({path});
    EXPECT_EQ(window->activeSetName(), "Exported");
    EXPECT_EQ(savedSave(), "\u2325\u2318S");
}

TEST_F(ShortcutsWindowTest, FilteringBySearchAndConflicts) {
    // Without a filter the result is the two top-level groups; with one it is a flat list of the
    // matching shortcuts.
    EXPECT_EQ(window->filteredShortcuts().size(), 2u);  // TOOLS, MENUS
    window->setSearchText("close");
    ASSERT_EQ(window->filteredShortcuts().size(), 1u);
    EXPECT_EQ(window->filteredShortcuts()[0]->name, "Close");
    // The text compared is the displayed one, in which Command appears as Ctrl, and case does not
    // count: stored ⌘S is shown as "Ctrl+S" and matches "ctrl+s".
    window->setSearchText("ctrl+s");  // by the shortcut as shown
    ASSERT_EQ(window->filteredShortcuts().size(), 1u);
    EXPECT_EQ(window->filteredShortcuts()[0]->name, "Save");
    // Conflicts OR search.
    KeyboardShortcut* close = controller->menuShortcutWithIdentifier("File \u25B8 Close");
    KeyboardShortcut* item = controller->menuShortcutWithIdentifier("Edit \u25B8 Edit Item 3");
    // Close is in File and the other command in Edit, yet they conflict: the menus together form
    // one context.
    close->setArchiveString("\u2318J");
    close->save();
    item->setArchiveString("\u2318J");
    item->save();
    runTurns();
    window->setSearchText("save");
    window->setShowingConflicts(true);
    EXPECT_TRUE(window->isShowingConflicts());
    // Save comes in through the search, Close and Edit Item 3 through their shared ⌘J: 1 + 2 = 3.
    // Were both conditions required, the list would be empty.
    EXPECT_EQ(window->filteredShortcuts().size(), 3u);
    window->setSearchText("");
    // These two are the conflicting commands. The same number at the end of the test stands for
    // something else, the TOOLS and MENUS groups of the unfiltered list.
    EXPECT_EQ(window->filteredShortcuts().size(), 2u);
    // The conflict resolved: nothing is in conflict, the toggle no longer filters.
    close->resetToFactorySettings();
    runTurns();
    // The toggle was not switched off by the test; with no conflict left it simply reports false,
    // so the user is not left with an empty list.
    EXPECT_FALSE(window->isShowingConflicts());
    EXPECT_EQ(window->filteredShortcuts().size(), 2u);
}

// A search's rows lose their groups, so each names the menu that holds it;
// a tool is in no menu and keeps its name.
TEST_F(ShortcutsWindowTest, SearchRowsShowTheMenuPath) {
    // Column 0 holds the names and column 1 the shortcuts.
    kit::OutlineView* outline = window->outlineView();
    const kit::TableColumn* name = &outline->tableColumns()[0];
    // Each search is judged by its first match. All three menus have an item 11, and File's comes
    // first because matches keep the order of the tree.
    const std::pair<const char*, const char*> cases[] = {
        {"close", "File \u25B8 Close"}, {"item 11", "File \u25B8 File Item 11"}, {"selection", "Selection"}};
    for (const auto& [search, shown] : cases) {
        SCOPED_TRACE(search);
        window->setSearchText(search);
        ASSERT_GE(window->filteredShortcuts().size(), 1u);
        auto cell = window->viewForTableColumn(*outline, name, window->filteredShortcuts()[0]);
        EXPECT_EQ(dynamic_cast<kit::TableCellView*>(cell.get())->stringValue(), shown);
    }
    // Unfiltered, the groups show the path and a row its title alone.
    window->setSearchText("");
    const KeyboardShortcutNode& file = controller->shortcuts()[1].children[0];
    auto plain = window->viewForTableColumn(*outline, name, &file.children[0]);
    EXPECT_EQ(dynamic_cast<kit::TableCellView*>(plain.get())->stringValue(), file.children[0].name);
}

TEST_F(ShortcutsWindowTest, LeavingAFilterRestoresCollapsedGroupsAndScroll) {
    kit::OutlineView* outline = window->outlineView();
    ASSERT_NE(outline, nullptr);
    // The outline knows its items by the addresses of nodes in the controller's tree, so the same
    // pointers can be used to ask about a group before and after filtering.
    const KeyboardShortcutNode* menus = &controller->shortcuts()[1];
    const KeyboardShortcutNode* edit = &menus->children[1];
    outline->collapseItem(edit);
    EXPECT_FALSE(outline->isItemExpanded(edit));
    // Counted after the collapse, so Edit's twelve commands are not in this number. If leaving the
    // filter expanded Edit again, the count below would be too high.
    const long rowsBefore = outline->numberOfRows();
    kit::ScrollView* scroll = outline->enclosingScrollView();
    scroll->contentView()->scrollToPoint(draw::Point(0, 120));
    // The position is read back instead of assuming 120, because the scroll view decides where it
    // really ends up. The later comparison is with this value.
    const double y = scroll->documentVisibleRect().origin.y;
    EXPECT_GT(y, 0);

    // Titles that contain "item 1" are those of items 1, 10 and 11 in each of three menus, so nine
    // matches and the footer are shown.
    window->setSearchText("item 1");
    EXPECT_GT(outline->numberOfRows(), 1);
    EXPECT_LT(outline->numberOfRows(), rowsBefore);
    EXPECT_DOUBLE_EQ(scroll->documentVisibleRect().origin.y, 0);  // the matches are shown from the top

    window->setSearchText("");
    EXPECT_EQ(outline->numberOfRows(), rowsBefore);
    // Both groups are checked: Edit must still be collapsed and File still open, which rules out
    // expanding or collapsing everything on return.
    EXPECT_FALSE(outline->isItemExpanded(edit));
    EXPECT_TRUE(outline->isItemExpanded(&menus->children[0]));
    EXPECT_DOUBLE_EQ(scroll->documentVisibleRect().origin.y, y);
}

}  // namespace

namespace {

// A key recorded in the row of File ▸ Save changes the menu item and forks the set.
TEST_F(ShortcutsWindowTest, RecordingInARowChangesTheMenuItem) {
    window->showWindow(nullptr);
    window->setSearchText("save");  // the rows of a search are rebuilt as keys change
    KeyboardShortcut* save = controller->menuShortcutWithIdentifier(kSave);
    // Asked for after the search is set, since the search replaces the rows and with them their
    // recorders.
    kit::ShortcutRecorder* recorder = window->recorderForShortcut(save);
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->displayedText(), "Ctrl+S");
    ASSERT_TRUE(recorder->beginRecording());
    recorder->keyDown(kit::Event::key(kit::EventType::KeyDown, "s", "s", Command | Option));
    EXPECT_EQ(save->savedShortcutString(), "\u2325\u2318S");
    // The shortcut was looked up among the menu shortcuts, so the cast only returns it to its real
    // type.
    auto* item = static_cast<MenuKeyboardShortcut*>(save)->menuItem();
    EXPECT_EQ(item->keyEquivalentModifierMask(), Command | Option);
    // The key and the menu item have changed by now, but the fork follows the delayed save and
    // needs this turn.
    runTurns();
    EXPECT_EQ(window->activeSetName(), "Ann Lee's Default");
}

}  // namespace

namespace {

// The darkest grey level (0 black .. 255 white) a cell paints on white.
// The darkest and the lightest green level of a cell drawn on a grey ground.
std::pair<int, int> inkLevels(kit::View& cell, double ground) {
    // The cell is drawn into an image of its own size and the pixels are then searched for the two
    // extremes. The ground counts too: on a ground of 1 the darkest level tells how dark the text
    // is, on a dark ground the lightest level tells how bright it is.
    const int w = int(cell.bounds().size.width), h = int(cell.bounds().size.height);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, ground, ground, ground);
    cairo_paint(cr);
    {
        // The inner block ends the Context before cairo_destroy gives up the cairo_t it draws on.
        draw::Context ctx(cr);
        cell.drawRect(cell.bounds(), ctx);
    }
    cairo_destroy(cr);
    // Cairo requires a flush before the pixels are read directly, because drawing may still be
    // pending.
    cairo_surface_flush(surface);
    // Starting at the opposite ends makes the first pixel set both values.
    std::pair<int, int> levels{255, 0};
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // Rows lie stride bytes apart, which may be more than w * 4, so the row offset must not be
    // computed from the width.
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // RGB24 stores a pixel in four bytes, in the order blue, green, red, unused on a
            // little-endian machine, which puts green at offset 1. One channel is enough to
            // compare light and dark.
            const int g = data[y * stride + x * 4 + 1];  // green
            levels.first = std::min(levels.first, g);
            levels.second = std::max(levels.second, g);
        }
    cairo_surface_destroy(surface);
    return levels;
}

// Drawn on white, so 255 means that the cell painted nothing and lower values mean darker text.
int darkestLevel(kit::View& cell) { return inkLevels(cell, 1).first; }

TEST_F(ShortcutsWindowTest, TheFooterRowComesLastAndRecordsNothing) {
    kit::OutlineView* outline = window->outlineView();
    ASSERT_NE(outline, nullptr);
    // The footer belongs to the window and not to the controller's tree. It is a row of the
    // outline but is not part of filteredShortcuts().
    const KeyboardShortcutNode* footer = window->footerItem();
    for (const char* search : {"", "close", "no such command"}) {
        window->setSearchText(search);
        ASSERT_GT(outline->numberOfRows(), 0) << search;
        EXPECT_EQ(outline->itemAtRow(outline->numberOfRows() - 1), footer) << search;
    }
    // The loop has left "no such command" as the search text, and this check and the next rely on
    // it.
    EXPECT_EQ(outline->numberOfRows(), 1);  // a search that finds nothing: the footer alone
    EXPECT_TRUE(window->filteredShortcuts().empty());
    EXPECT_FALSE(window->shouldSelectItem(*outline, footer));
    EXPECT_FALSE(window->isGroupItem(*outline, footer));
    // No recorder in the footer; its help text is in the name column.
    const kit::TableColumn* name = &outline->tableColumns()[0];
    const kit::TableColumn* shortcut = &outline->tableColumns()[1];
    auto text = window->viewForTableColumn(*outline, name, footer);
    auto* textCell = dynamic_cast<kit::TableCellView*>(text.get());
    ASSERT_NE(textCell, nullptr);
    EXPECT_NE(textCell->stringValue().find("press the new keys"), std::string::npos);
    auto keys = window->viewForTableColumn(*outline, shortcut, footer);
    EXPECT_EQ(dynamic_cast<kit::ShortcutRecorder*>(keys.get()), nullptr);
    EXPECT_NE(dynamic_cast<kit::TableCellView*>(keys.get())->stringValue().find("clears"), std::string::npos);
    // The footer has a shortcut object like other rows, but no recorder, so no key can be recorded
    // for it.
    EXPECT_EQ(window->recorderForShortcut(footer->shortcut.get()), nullptr);
    // The footer's shortcut is in no context: it never conflicts with a real one.
    EXPECT_EQ(footer->shortcut->shortcutContext(), nullptr);
}

TEST_F(ShortcutsWindowTest, CommandsNotInTheMenusAreGrey) {
    kit::OutlineView* outline = window->outlineView();
    const kit::TableColumn* name = &outline->tableColumns()[0];
    const KeyboardShortcutNode& file = controller->shortcuts()[1].children[0];
    const KeyboardShortcutNode* close = nullptr;
    for (const auto& n : file.children)
        if (n.name == "Close") close = &n;
    ASSERT_NE(close, nullptr);
    kit::Application::shared().setMainMenu(bar);  // the menu bar's items are in the menus
    // A guard and not a call at the end of the test, because a failing ASSERT returns early and
    // the application object is shared with later tests.
    struct ResetMenu {
        ~ResetMenu() { kit::Application::shared().setMainMenu(nullptr); }
    } resetMenu;
    auto shown = window->viewForTableColumn(*outline, name, close);
    EXPECT_EQ(dynamic_cast<kit::TableCellView*>(shown.get())->stringValue(), "Close");
    EXPECT_LT(darkestLevel(*shown), 80);
    // Hiding the item is enough to count as not in the menus, though the shortcut and its row
    // remain.
    bar->itemAt(0)->submenu()->itemWithTitle("Close")->setHidden(true);
    auto hidden = window->viewForTableColumn(*outline, name, close);
    EXPECT_EQ(dynamic_cast<kit::TableCellView*>(hidden.get())->stringValue(), "Close");  // no words added
    const int level = darkestLevel(*hidden);
    // The level has to lie between 100 and 200: lighter than the under 80 of a shown command, yet
    // dark enough to read. A cell that painted no text would give 255 and fail the upper limit.
    EXPECT_GT(level, 100);
    EXPECT_LT(level, 200);
}

// On the dark list the command names, the group titles and the footer's help
// are light, in rows made before the switch and in rows made after it; a
// command not in the menus stays dimmer than one that is.
TEST_F(ShortcutsWindowTest, RowTextFollowsTheAppearance) {
    // The appearance is global, so it is put back to light even when an ASSERT ends the test
    // early.
    struct Reset {
        ~Reset() { kit::setDarkAppearance(false); }
    } reset;
    kit::OutlineView* outline = window->outlineView();
    const kit::TableColumn* name = &outline->tableColumns()[0];
    const KeyboardShortcutNode& group = controller->shortcuts()[1];
    const KeyboardShortcutNode& file = group.children[0];
    const KeyboardShortcutNode* close = nullptr;
    for (const auto& n : file.children)
        if (n.name == "Close") close = &n;
    ASSERT_NE(close, nullptr);
    kit::Application::shared().setMainMenu(bar);
    struct ResetMenu {
        ~ResetMenu() { kit::Application::shared().setMainMenu(nullptr); }
    } resetMenu;
    // A near-black ground of level 30. A cell whose text stayed black would give about 30 as its
    // lightest level and fail the limits below.
    const double darkGround = 30.0 / 255;
    auto before = window->viewForTableColumn(*outline, name, close);
    EXPECT_LT(inkLevels(*before, 1).first, 80) << "dark on the light list";

    kit::setDarkAppearance(true);
    // The same cell object is drawn again without being rebuilt, so its colour has to be looked up
    // when it draws and not fixed when it is made.
    EXPECT_GT(inkLevels(*before, darkGround).second, 180) << "a row made before the switch";
    // One of each kind of row: a command, a top-level group, a menu group and the footer.
    for (const KeyboardShortcutNode* item : {close, &group, &file, window->footerItem()}) {
        auto cell = window->viewForTableColumn(*outline, name, item);
        EXPECT_GT(inkLevels(*cell, darkGround).second, 120) << item->name;
    }
    const int shownLevel = inkLevels(*before, darkGround).second;
    bar->itemAt(0)->submenu()->itemWithTitle("Close")->setHidden(true);
    auto hidden = window->viewForTableColumn(*outline, name, close);
    const int hiddenLevel = inkLevels(*hidden, darkGround).second;
    EXPECT_GT(hiddenLevel, 90) << "readable";
    // The gap must exceed 40 levels: if the shown command reaches 200, the one not in the menus
    // has to stay below 160 and, by the check above, over 90.
    EXPECT_LT(hiddenLevel, shownLevel - 40) << "and dimmer";
}

TEST_F(ShortcutsWindowTest, TheConflictsToggleShowsWhetherKeysAreShared) {
    kit::Button* button = window->conflictsButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(window->conflictButtonImageName(), "inactive");
    // Kept to compare by identity. At the end the button must carry this very image object again,
    // so the image has to be kept and not made anew at each change.
    const auto inactive = button->image();
    ASSERT_NE(inactive, nullptr);
    // With no conflict there is nothing to filter by, so the button cannot be pressed.
    EXPECT_FALSE(button->isEnabled());
    KeyboardShortcut* close = controller->menuShortcutWithIdentifier("File \u25B8 Close");
    close->setArchiveString("\u2318S");  // Save's key
    close->save();
    // The button is brought up to date in the turn after the change, both here and after the reset
    // below.
    runTurns();
    EXPECT_EQ(window->conflictButtonImageName(), "active");
    ASSERT_NE(button->image(), nullptr);
    EXPECT_NE(button->image(), inactive);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->title(), "Conflicts");
    close->resetToFactorySettings();
    runTurns();
    EXPECT_EQ(window->conflictButtonImageName(), "inactive");
    EXPECT_EQ(button->image(), inactive);
}

}  // namespace

namespace {

// Finds a tool's shortcut by the address of the tool, not by its name. The cast yields null for
// menu shortcuts, which drops them. Returns null when no shortcut belongs to the tool, so the
// caller has to check.
KeyboardShortcut* toolShortcut(KeyboardShortcutsController& controller, const ZDTool& tool) {
    auto found = controller.shortcutsMatchingPredicate([&tool](const KeyboardShortcut& s) {
        auto* t = dynamic_cast<const ToolKeyboardShortcut*>(&s);
        return t && t->tool() == &tool;
    });
    return found.empty() ? nullptr : found.front();
}

// Rows whose shortcut has a warning show the mark: two tools given one key,
// two menu commands given one key, a menu key without modifiers; rows
// without one do not. A tool row records a key alone.
TEST_F(ShortcutsWindowTest, RowsWithAWarningShowTheMarkToolsAndMenusAlike) {
    window->showWindow(nullptr);
    KeyboardShortcut* selection = toolShortcut(*controller, *toolList[0]);
    KeyboardShortcut* shape = toolShortcut(*controller, *toolList[1]);
    KeyboardShortcut* save = controller->menuShortcutWithIdentifier(kSave);
    KeyboardShortcut* close = controller->menuShortcutWithIdentifier("File \u25B8 Close");
    ASSERT_TRUE(selection && shape && save && close);
    // Asks the window anew at each call, in the order Selection, Shape, Save, Close; the lists
    // expected below use the same order.
    auto marks = [&] {
        return std::vector<bool>{window->showsWarningMarkForShortcut(selection), window->showsWarningMarkForShortcut(shape),
                                 window->showsWarningMarkForShortcut(save), window->showsWarningMarkForShortcut(close)};
    };
    EXPECT_EQ(marks(), (std::vector<bool>{false, false, false, false}));

    // The user records Selection's key in Shape's row: a key alone.
    kit::ShortcutRecorder* recorder = window->recorderForShortcut(shape);
    ASSERT_NE(recorder, nullptr);
    ASSERT_TRUE(recorder->beginRecording());
    // The stored string has the capital letter, while a plain key press delivers the small one, so
    // V has to be sent as v.
    const std::string key = ZDLowercaseString(selection->savedShortcutString());
    recorder->keyDown(kit::Event::key(kit::EventType::KeyDown, key, key, 0));
    runTurns();
    EXPECT_EQ(shape->savedShortcutString(), selection->savedShortcutString()) << "tools take a key alone";
    EXPECT_EQ(toolList[1]->hotKey(), toolList[0]->hotKey());
    // Selection is marked as well, although only Shape was changed: a shared key marks both of its
    // owners.
    EXPECT_EQ(marks(), (std::vector<bool>{true, true, false, false}));

    // Close given Save's key; then Save without modifiers.
    close->setArchiveString(save->savedShortcutString());
    close->save();
    runTurns();
    EXPECT_EQ(marks(), (std::vector<bool>{true, true, true, true}));
    // Close now has a bare W. It no longer shares ⌘S, so Save loses its mark, while Close keeps
    // one for the lack of modifiers. The bare keys of the tools draw no such warning.
    close->setArchiveString("W");
    close->save();
    runTurns();
    EXPECT_EQ(marks(), (std::vector<bool>{true, true, false, true})) << "a menu key without modifiers warns";
    close->setArchiveString("\u2318W");
    close->save();
    // S is Shape's own factory key. Once it gives up Selection's key, both tools lose their marks,
    // as does Close with ⌘W.
    shape->setArchiveString("S");
    shape->save();
    runTurns();
    EXPECT_EQ(marks(), (std::vector<bool>{false, false, false, false}));
}

}  // namespace

namespace {

// What a screen reader finds in the window: each control with a role and a
// name, as it stands, while a set is renamed and while a row records a key.
TEST_F(ShortcutsWindowTest, EveryControlHasARoleAndAName) {
    window->showWindow(nullptr);
    kit::Window& w = *window->window();
    // Collects the findings of one state of the window. Each is prefixed with that state, so the
    // same fault in two states is listed twice, while repeats within one state fall together in
    // the set.
    auto audit = [&](const std::string& when, std::set<std::string>& findings) {
        // Drawing and a turn come first, so that rows and controls changed just before are in
        // place when they are examined.
        w.displayIfNeeded();
        runTurns();
        std::set<std::string> found;
        // Two walks over the same window: one through the objects offered to a screen reader, one
        // through the view tree.
        testsupport::auditObjects(testsupport::ax::windowObject(w), w.title(), found);
        testsupport::auditViews(*w.contentView(), found);
        for (const auto& f : found) findings.insert(when + ": " + f);
    };
    std::set<std::string> findings;
    audit("as it opens", findings);
    window->setSearchText("save");
    audit("searching", findings);
    // Default cannot be renamed, so an edit is needed to get a custom set before the rename field
    // can be examined.
    editSave("^s");  // a set of the user's own, which can be renamed
    window->startRenamingCustomShortcut();
    ASSERT_FALSE(window->renameField()->isHidden());
    audit("renaming", findings);
    // Hides the field directly, so that the next audit sees the recording row without the rename
    // going on beside it.
    window->renameField()->setHidden(true);
    kit::ShortcutRecorder* recorder = window->recorderForShortcut(controller->menuShortcutWithIdentifier(kSave));
    ASSERT_NE(recorder, nullptr);
    // Recording is left running during the audit, because the recorder must have a name in that
    // state too.
    ASSERT_TRUE(recorder->beginRecording());
    audit("recording", findings);
    EXPECT_TRUE(findings.empty()) << findings.size() << " controls a screen reader cannot name:\n"
                                  << testsupport::joined(findings);
}

}  // namespace

namespace {

// The unfiltered rows keep the views they were made with, so each must
// follow its shortcut when the key changes without the row: choosing a set
// in the chooser, Import Shortcuts… from the gear menu, a set file opened
// by a script, Delete Set and its Undo from the gear menu, and a key set
// outside the window (as the Tools pane does).
TEST_F(ShortcutsWindowTest, UnfilteredRowsShowTheKeysInForce) {
    window->showWindow(nullptr);
    KeyboardShortcut* save = controller->menuShortcutWithIdentifier(kSave);
    KeyboardShortcut* shape = toolShortcut(*controller, *toolList[1]);
    ASSERT_TRUE(save && shape);
    auto setFile = [&](const std::string& name, const char* saveKey, const char* shapeKey) {
        fnd::Value set = setWith(kSave, saveKey);
        set.set("tools", fnd::Value(fnd::Dictionary{{shape->archiveIdentifier(), fnd::Value(shapeKey)}}));
        return writeSetFile(name, set);
    };
    const std::string one = setFile("One", "\u2325\u2318S", "Q");
    const std::string two = setFile("Two", "\u2303\u2318S", "K");
    const std::string shapeFactory = kit::shortcutLabel(shape->derivedKeyCode(), shape->derivedKeyFlags());
    // The recorders are those of the rows shown when the window opened.
    kit::ShortcutRecorder* saveRow = window->recorderForShortcut(save);
    kit::ShortcutRecorder* shapeRow = window->recorderForShortcut(shape);
    ASSERT_TRUE(saveRow && shapeRow);
    ASSERT_EQ(saveRow->displayedText(), "Ctrl+S");

    auto chooseFromGear = [&](const std::string& title) {
        bool found = false;
        kit::Menu::setPopUpHandler([&](kit::Menu& m) {
            for (std::size_t i = 0; i < m.numberOfItems(); ++i)
                if (m.itemAt(i)->title() == title) {
                    found = true;
                    return long(i);
                }
            return -1L;
        });
        window->gearButton()->performClick();
        kit::Menu::setPopUpHandler(nullptr);
        EXPECT_TRUE(found) << title;
    };
    auto chooseSet = [&](const std::string& title) {
        kit::PopUpButton* chooser = window->setChooser();
        kit::PopUpButton::setChoiceHandler([&](kit::PopUpButton& b) {
            for (std::size_t i = 0; i < b.numberOfItems(); ++i)
                if (b.itemAtIndex(long(i))->title() == title) return long(i);
            return -1L;
        });
        const draw::Point middle(chooser->bounds().midX(), chooser->bounds().midY());
        chooser->mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, chooser->convertPointToView(middle, nullptr),
                                             window->window()));
        kit::PopUpButton::setChoiceHandler(nullptr);
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* active;
        const char* saveShown;
        std::string shapeShown;
    };
    const Step steps[] = {
        {"Import Shortcuts\u2026",
         [&] {
             kit::testing::setOpenPanelResponder([&](const kit::OpenPanel&) {
                 return std::optional<std::vector<std::string>>(std::vector<std::string>{one});
             });
             chooseFromGear("Import Shortcuts\u2026");
             for (int i = 0; i < 5; ++i) kit::Application::shared().processEvents();  // the sheet
             kit::testing::setOpenPanelResponder(nullptr);
         },
         "One", "Ctrl+Alt+S", "Q"},
        {"a set file opened by a script", [&] { window->importShortcutsFromURLs({two}); }, "Two", "Ctrl+Super+S", "K"},
        {"choosing a set", [&] { chooseSet("One"); }, "One", "Ctrl+Alt+S", "Q"},
        {"Delete Set", [&] { chooseFromGear("Delete One Set"); }, "Default", "Ctrl+S", shapeFactory},
        {"Undo Delete", [&] { chooseFromGear("Undo Delete One Set"); }, "One", "Ctrl+Alt+S", "Q"},
        {"a key set outside the window",
         [&] {
             shape->setCharacters("M");
             shape->setKeyFlags(0);
             shape->save();
         },
         "One", "Ctrl+Alt+S", "M"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        for (int i = 0; i < 5; ++i) kit::Application::shared().processEvents();
        runTurns();
        window->window()->displayIfNeeded();
        ASSERT_EQ(window->activeSetName(), step.active);
        EXPECT_EQ(window->recorderForShortcut(save), saveRow) << "the row was not made again";
        EXPECT_EQ(saveRow->displayedText(), step.saveShown);
        EXPECT_EQ(shapeRow->displayedText(), step.shapeShown);
        EXPECT_EQ(shapeRow->displayedText(), kit::shortcutLabel(shape->derivedKeyCode(), shape->derivedKeyFlags()));
    }
}

}  // namespace
