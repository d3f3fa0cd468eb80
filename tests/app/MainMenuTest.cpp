// The menu bar walked in a key document window: every item's action reaches
// a responder that answers it, no two items share a key equivalent, and
// Undo / Redo undo the window's commands from the menu with their names.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include <gtest/gtest.h>
#include <unistd.h>

#include "AppTestSupport.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TextArea.h"
#include "draw/Font.h"
#include "DravelShapes/ZDSelection.h"
#include "control.subproj/core/DravelViewModel.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDMagneticGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "app/DravelAppDelegate.h"
#include "app/ZDApplicationController.h"
#include "app/ZDDocumentController.h"
#include "app/ZDDravelDocument.h"
#include "app/ZDMainMenu.h"
#include "app/ZDPasteboardServices.h"
#include "canvas/GraphTextView.h"
#include "canvas/GraphicView.h"
#include "helpers.subproj/CanvasCommands.h"
#include "control.subproj/DravelWindowController.h"
#include "foundation/FileTypes.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/TestHooks.h"
#include "kit/Window.h"

#include "kit/QtInputTesting.h"
#include "support/RealLoopSteps.h"

namespace {

// The path is built from the item outward: each pass puts the title of the enclosing menu in
// front. The loop ends at the menu that has no supermenu item, so the bar itself adds nothing. An
// item Tighten in Line Spacing, in Text, in Format gives "Format > Text > Line Spacing > Tighten".
std::string path(const kit::MenuItem& item) {
    std::string p = item.title();
    for (const kit::Menu* m = item.menu(); m && m->supermenuItem(); m = m->supermenu())
        p = m->title() + " > " + p;
    return p;
}

// Each test gets a fresh document in a key window and the whole menu bar. Tests look items up with
// find, run them with choose and check the way back with undoAndRedo. All three work on live
// menus, so titles, check marks and built lists are those a user would see at that moment.
class MainMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = &kit::Application::shared();
        DravelWindowController::registerStoryboardController();
        installPasteboardServices();  // as the program's start does
        // The program's own controller: it installs the shared document controller.
        controller = ZDMakeApplicationController();
        // This has to follow ZDMakeApplicationController: set earlier, the defaults would go to
        // the controller that call replaces. The shared controller gets a bare pointer to a
        // fixture member, which is why TearDown puts a new controller in its place.
        kit::DocumentController::shared().setUserDefaults(&defaults);
        app->setDelegate(controller.get());
        // What the program's start-up installs: the canvas view's commands.
        installCanvasCommands();
        bar = ZDMakeMainMenu(*controller);
        app->setMainMenu(bar);
        // An alert raised by a command is answered at once with the second button's code, so no
        // test waits for a click.
        kit::testing::setAlertResponder([](const kit::Alert&) { return long(kit::AlertSecondButtonReturn); });

        doc = ZDDravelDocument::makeEmptyDocument(fnd::TypeDravel);
        kit::DocumentController::shared().addDocument(doc);
        doc->makeWindowControllers();
        // A bare pointer: the document's list holds the window controller, so wc is valid only
        // while the document keeps that window.
        wc = DravelWindowController::fromWindowController(doc->windowControllers().front().get());
        ASSERT_TRUE(wc);
        wc->window()->makeKeyAndOrderFront(nullptr);
        app->processEvents();
        ASSERT_EQ(app->keyWindow(), wc->window());
        // Undo steps left by set-up would otherwise sit below the test's own commands and change
        // what Undo offers.
        doc->undoManager()->removeAllActions();
    }
    void TearDown() override {
        // The document is closed while the menu and delegate are still installed, and the shared
        // document controller is replaced last. The old one points at the fixture's defaults,
        // which die with the fixture.
        kit::testing::setAlertResponder(nullptr);
        if (doc) doc->close();
        doc.reset();
        app->setMainMenu(nullptr);
        app->setDelegate(nullptr);
        app->processEvents();
        kit::DocumentController::setShared(std::make_unique<kit::DocumentController>());
    }

    // Each item of the bar (submenus opened as the user would, so their
    // lists are filled), depth first.
    void walk(kit::Menu& menu, const std::function<void(kit::MenuItem&)>& visit) {
        // The update comes before the list is read, because menus such as Open Recent are filled
        // by it. The list is then copied, so a visit that changes the menu does not disturb the
        // loop. Separators and items that open a submenu are not passed to visit; only the leaves
        // are.
        menu.update();
        auto items = menu.items();
        for (auto& item : items) {
            if (item->isSeparatorItem()) continue;
            if (item->submenu()) walk(*item->submenu(), visit);
            else visit(*item);
        }
    }
    // Returns the first match in walk order, or null. The walk cannot stop early, so the check on
    // found keeps later matches from replacing the first. A negative tag means that any tag will
    // do, which suits commands that have a single item.
    kit::MenuItem* find(const char* action, long tag = -1) {
        kit::MenuItem* found = nullptr;
        walk(*bar, [&](kit::MenuItem& item) {
            if (!found && item.action() == kit::Selector(action) && (tag < 0 || item.tag() == tag)) found = &item;
        });
        return found;
    }
    // Chooses the item as from the open menu: validated first, then sent.
    void choose(const char* action, long tag = -1) {
        // The failing asserts below leave only this helper, not the test that called it, so a test
        // goes on after a command that could not be chosen.
        kit::MenuItem* item = find(action, tag);
        ASSERT_TRUE(item) << action;
        ASSERT_TRUE(kit::Menu::validateItem(*item)) << path(*item) << " is disabled";
        ASSERT_TRUE(item->performAction()) << path(*item);
        // Without this, two commands chosen in a row could share one undo group, and a single Undo
        // would take back both.
        doc->undoManager()->endAutomaticGroupIfOpen();  // the end of the event closes its group
        app->processEvents();
    }
    // The title is read after validation, since that is the step that gives the item its current
    // name, such as "Undo Add Canvas".
    std::string undoTitle() {
        kit::MenuItem* undo = find("undo:");
        kit::Menu::validateItem(*undo);
        return undo->title();
    }
    // Undo from the menu puts back what before() saw; Redo what after() saw.
    void undoAndRedo(const std::string& name, const std::function<std::string()>& state, const std::string& before,
                     const std::string& after) {
        // The command must have run already: the state has to equal after on entry. The helper
        // undoes, checks, redoes and checks again, so it also leaves the document in the after
        // state, and a test can chain its next command from there.
        EXPECT_EQ(state(), after);
        // A command that registers no action name must show the bare word, without a trailing
        // space.
        EXPECT_EQ(undoTitle(), name.empty() ? std::string("Undo") : "Undo " + name);
        choose("undo:");
        EXPECT_EQ(state(), before) << name;
        kit::MenuItem* redo = find("redo:");
        ASSERT_TRUE(kit::Menu::validateItem(*redo));
        EXPECT_EQ(redo->title(), name.empty() ? std::string("Redo") : "Redo " + name);
        choose("redo:");
        EXPECT_EQ(state(), after) << name;
    }
    ZDPortfolio* portfolio() { return doc->portfolio().get(); }
    // Commands only the text editor answers: they reach nobody until text is edited.
    static bool isEditorCommand(const kit::MenuItem& item) {
        return item.action() == kit::Selector("lineSpacingDecrement:") ||
               item.action() == kit::Selector("lineSpacingIncrement:");
    }
    // A box on the first canvas whose text is being edited.
    GraphTextView* editSomeText() {
        // Returns null when the shape has no text area, the window has no canvas view or editing
        // does not start, so callers assert on the result. The undo stack is cleared before
        // editing begins, so that adding the box is not an undo step of the test.
        ZDModel* canvas = portfolio()->models().front().get();
        auto box = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 80, 40});
        if (!box->textArea()) return nullptr;
        box->textArea()->setTextContents("Hello", nullptr);
        canvas->addGraphic(box, nullptr);
        doc->undoManager()->removeAllActions();
        GraphicView* view = wc->graphicView();
        GraphTextView* editor = view ? view->startEditingText(box->textArea()) : nullptr;
        // An empty range at 1 puts the caret between "H" and "ello", with no characters selected.
        if (editor) editor->setSelectedRange({1, 0});
        return editor;
    }

    // Members are built from the top down and destroyed from the bottom up, so the temporary home
    // exists before the defaults and outlives everything below it.
    apptest::TempHome home;
    fnd::UserDefaults defaults{""};
    kit::Application* app = nullptr;
    std::unique_ptr<DravelAppDelegate> controller;
    std::shared_ptr<kit::Menu> bar;
    std::shared_ptr<ZDDravelDocument> doc;
    DravelWindowController* wc = nullptr;
};

TEST_F(MainMenuTest, EveryItemReachesAResponderAndNoKeyIsTakenTwice) {
    // A recent document, so Open Recent lists one.
    const auto recent = home.root() / "Recent.dravel";
    // The content is a mere placeholder: the test only needs the file to be listed and does not
    // open it.
    std::ofstream(recent) << "x";
    kit::DocumentController::shared().noteNewRecentDocumentURL(recent.string());

    // Maps a key and its modifier mask to the path of the item that took it first, so a clash can
    // name both items.
    std::map<std::pair<std::string, unsigned>, std::string> keys;
    std::set<std::string> menus;
    std::vector<kit::MenuItem*> editorOnly;
    int items = 0;
    walk(*bar, [&](kit::MenuItem& item) {
        const std::string where = path(item);
        menus.insert(item.menu()->title());
        if (!item.action()) {
            // Only the title of the layer list is an item without a command.
            EXPECT_FALSE(item.isEnabled()) << where;
            return;
        }
        // Counted before the search for a target, so the editor's commands are included; items
        // without an action are not.
        ++items;
        kit::Responder* target = app->targetForAction(item.action(), item.target(), &item);
        // No text is being edited during this walk, so these commands have no target yet. They are
        // kept and checked at the end, once an editor exists.
        if (!target && isEditorCommand(item)) {
            editorOnly.push_back(&item);
            return;
        }
        // A failed assert returns from the lambda only, so the walk goes on and reports every
        // other item that reaches nobody.
        ASSERT_TRUE(target) << where << " (" << item.action().name() << ") reaches nobody";
        EXPECT_TRUE(target->respondsTo(item.action())) << where;
        if (item.keyEquivalent().empty()) return;
        std::string key = item.keyEquivalent();
        unsigned mask = item.keyEquivalentModifierMask();
        // A capital letter implies Shift, so both spellings are brought to one form before they
        // are compared. "S" with Command becomes "s" with Command and Shift, and so clashes with
        // an item that writes Shift in its mask.
        if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') {
            key[0] = char(key[0] - 'A' + 'a');
            mask |= kit::EventModifierFlags::Shift;
        }
        // If the pair is already present, emplace leaves the entry alone and returns it, so
        // it->second is the earlier owner's path.
        auto [it, fresh] = keys.emplace(std::make_pair(key, mask), where);
        EXPECT_TRUE(fresh) << where << " takes the key of " << it->second;
    });
    // A lower bound, so adding commands does not break the test, while losing a whole menu is
    // likely to.
    EXPECT_GT(items, 120);
    // A title is recorded only when its menu directly holds a visited item, so a menu that is
    // present but empty fails here too.
    for (const char* title : {"ZorvDravel", "File", "Open Recent", "Document Format", "Edit", "Find",
                              "Spelling and Grammar", "View", "Extras", "Format", "Font", "Kern", "Capitalization",
                              "Text", "Canvas", "Layer", "Window", "Help"})
        EXPECT_TRUE(menus.count(title)) << title;
    // The lists the menus build when they open.
    EXPECT_TRUE(find("openRecentDocument:"));
    EXPECT_TRUE(find("moveToCanvas:"));
    kit::MenuItem* listed = find("orderFrontDocumentWindow:");
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->state(), kit::ControlState::On);
    // The text editor's own commands reach it while text is edited.
    EXPECT_EQ(editorOnly.size(), 2u);
    GraphTextView* editor = editSomeText();
    ASSERT_TRUE(editor);
    for (kit::MenuItem* item : editorOnly) {
        // The target has to be the editor itself, not just any responder that knows the command.
        EXPECT_EQ(app->targetForAction(item->action(), item->target(), item), editor) << path(*item);
        EXPECT_TRUE(kit::Menu::validateItem(*item)) << path(*item);
    }
}

TEST_F(MainMenuTest, LineSpacingItemsStepTheEditedTextAndUndoWithTheirNames) {
    kit::MenuItem* tighten = find("lineSpacingDecrement:");
    kit::MenuItem* loosen = find("lineSpacingIncrement:");
    ASSERT_TRUE(tighten && loosen);
    EXPECT_EQ(path(*tighten), "Format > Text > Line Spacing > Tighten");
    EXPECT_EQ(path(*loosen), "Format > Text > Line Spacing > Loosen");
    EXPECT_FALSE(kit::Menu::validateItem(*loosen)) << "nothing is edited";
    GraphTextView* editor = editSomeText();
    ASSERT_TRUE(editor);
    TextArea* text = editor->delegate();
    // Reads the paragraph style at the first character, cut to a whole number so that it can be
    // compared as text.
    auto spacing = [text] {
        return std::to_string(int(text->contents().attributesAtIndex(0).paragraphStyleOrDefault().lineSpacing));
    };
    // Two steps give the undo a non-default value to return to: the spacing is 2, Undo makes it 1
    // and Redo 2 again. Tighten then starts from 2 and gives 1.
    choose("lineSpacingIncrement:");
    choose("lineSpacingIncrement:");
    undoAndRedo("Loosen Line Spacing", spacing, "1", "2");
    choose("lineSpacingDecrement:");
    undoAndRedo("Tighten Line Spacing", spacing, "2", "1");
}

TEST_F(MainMenuTest, StandardKeysSendTheirCommands) {
    // The modifiers column leaves out Command, which the comparison below masks off; it lists only
    // what is held besides it.
    struct Case {
        const char* characters;
        unsigned modifiers;
        const char* action;
    } cases[] = {{"w", 0, "performClose:"},         {"m", 0, "performMiniaturize:"}, {"z", 0, "undo:"},
                 {"z", kit::EventModifierFlags::Shift, "redo:"}, {"s", 0, "saveDocument:"}, {"p", 0, "printDocument:"},
                 {"f", 0, "performFindPanelAction:"}, {"=", 0, "zoomIn:"}, {"0", 0, "zoomTo100Percent:"},
                 // Arrange > Outline > New Topic: an outline starts from the keyboard.
                 {"t", kit::EventModifierFlags::Shift, "newItem:"}};
    for (const Case& c : cases) {
        kit::MenuItem* matched = nullptr;
        walk(*bar, [&](kit::MenuItem& item) {
            // Characters are compared as written, without the folding of capitals used in the
            // clash test, so Redo has to be "z" with Shift in its mask. The first match in menu
            // order counts.
            if (!matched && item.keyEquivalent() == c.characters &&
                (item.keyEquivalentModifierMask() & ~kit::EventModifierFlags::Command) == c.modifiers)
                matched = &item;
        });
        ASSERT_TRUE(matched) << c.characters;
        EXPECT_EQ(matched->action(), kit::Selector(c.action)) << c.characters;
    }
}

TEST_F(MainMenuTest, CtrlPlusZoomsInAsTypedOnTheKeyboard) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    namespace qi = kit::qtinput::testing;
    // The steps run in the real event loop, so the main run loop needs a clock that really
    // advances. The alarm ends the process if the loop hangs for 30 seconds, and alarm(0) cancels
    // it afterwards.
    fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
    ::alarm(30);
    // The same zoom has to work from each way of typing it: "=" alone, plus made with Shift, plus
    // as a key of its own and plus on the keypad.
    const struct {
        const char* name;
        unsigned modifiers;
        const char* text;
        char key;
    } cases[] = {{"Ctrl+=", qi::QtModifier::Ctrl, "=", '='},
                 {"Ctrl++ (Shift+=)", qi::QtModifier::Ctrl | qi::QtModifier::Shift, "+", '+'},
                 {"Ctrl++ (a key of its own)", qi::QtModifier::Ctrl, "+", '+'},
                 {"Ctrl+keypad plus", qi::QtModifier::Ctrl | qi::QtModifier::Keypad, "+", '+'}};
    kit::Window* w = wc->window();
    std::vector<testsupport::RealLoopSteps::Step> steps;
    for (const auto& c : cases) {
        // The steps are only queued here and run later in runRealLoopSteps, so each one carries
        // its own copy of the case.
        steps.push_back([&, c] {
            // Back to 1.0 before each key, or the zoom left by the previous case would satisfy the
            // check even if this key did nothing.
            wc->viewModel()->setZoomLevel(1.0);
            qi::sendKey(*w, qi::QtKey::Character, true, c.modifiers, c.text, c.key);
            qi::sendKey(*w, qi::QtKey::Character, false, c.modifiers, c.text, c.key);
        });
        // The check is a step of its own, so that the loop has a turn to deliver the key before
        // the zoom is read.
        steps.push_back([&, c] { EXPECT_GT(wc->viewModel()->zoomLevel(), 1.0) << c.name; });
    }
    testsupport::runRealLoopSteps(app, steps);
    ::alarm(0);
    // Format > Font > Bigger no longer takes the key.
    kit::MenuItem* bigger = find("increaseFontSize:");
    ASSERT_TRUE(bigger);
    EXPECT_NE(bigger->keyEquivalent(), "+");
}

TEST_F(MainMenuTest, CloseAndMinimizeFromTheMenu) {
    kit::Window* w = wc->window();
    choose("performMiniaturize:");
    EXPECT_TRUE(w->isMiniaturized());
    // The Window menu still lists it and brings it back.
    kit::MenuItem* listed = find("orderFrontDocumentWindow:");
    ASSERT_TRUE(listed);
    ASSERT_TRUE(listed->performAction());
    EXPECT_FALSE(w->isMiniaturized());
    EXPECT_TRUE(w->isVisible());
    // From here on w and wc must not be dereferenced. The fixture's shared pointer keeps the
    // document itself alive, which choose needs for its undo manager after the action.
    choose("performClose:");
    // The document's only window: closing it closes the document (and frees the window).
    const auto& windows = app->windows();
    // The old pointer serves only as an address to look for in the list; nothing is read through
    // it.
    EXPECT_EQ(std::find(windows.begin(), windows.end(), w), windows.end());
    EXPECT_TRUE(doc->windowControllers().empty());
}

TEST_F(MainMenuTest, WindowMenuShowsTheEditedMarkOfTheTitleBar) {
    kit::Window* w = wc->window();
    // Going back to false shows that the mark is also removed. Each find updates the menu again,
    // so the title read is the current one.
    for (bool edited : {false, true, false}) {
        w->setDocumentEdited(edited);
        kit::MenuItem* listed = find("orderFrontDocumentWindow:");
        ASSERT_TRUE(listed);
        EXPECT_EQ(listed->title(), w->title() + (edited ? "*" : "")) << edited;
    }
}

TEST_F(MainMenuTest, CanvasCommandsUndoFromTheMenu) {
    // Joining the titles in order makes an added, removed or moved canvas show up as a different
    // string.
    auto canvases = [this] {
        std::string s;
        for (auto& m : portfolio()->models()) s += m->sheetTitle() + ";";
        return s;
    };
    const std::string one = canvases();
    choose("newWorksheet:");
    const std::string two = canvases();
    // If the command changed nothing, the undo check would compare equal strings and prove little.
    ASSERT_NE(two, one);
    undoAndRedo("Add Canvas", canvases, one, two);
    choose("duplicateWorksheet:");
    // The last argument is evaluated before the helper starts, so it holds the state just after
    // the command and not one read after the undo.
    undoAndRedo("Duplicate Canvas", canvases, two, canvases());
    const std::string three = canvases();
    choose("deleteWorksheet:");
    // The name comes from the undo manager here, so what is tested is that the menu shows the same
    // one. An empty name would reduce that to the bare "Undo", hence the assert.
    ASSERT_FALSE(doc->undoManager()->undoActionName().empty());
    undoAndRedo(doc->undoManager()->undoActionName(), canvases, three, canvases());
}

TEST_F(MainMenuTest, LayerCommandsUndoFromTheMenu) {
    ZDModel* canvas = portfolio()->models().front().get();
    // The suffix lets a change of visibility alone alter the string: "A;B;" becomes "A;B
    // (hidden);".
    auto layers = [canvas] {
        std::string s;
        for (auto& l : canvas->layers()) s += l->name() + (l->isVisible() ? "" : " (hidden)") + ";";
        return s;
    };
    const std::string one = layers();
    choose("newLayer:");
    ASSERT_NE(layers(), one);
    undoAndRedo("New Layer", layers, one, layers());
    const std::string two = layers();
    choose("setLayerVisible:");
    ASSERT_NE(layers(), two);
    undoAndRedo("Layer Change", layers, two, layers());
    const std::string hidden = layers();
    choose("duplicateLayer:");
    ASSERT_FALSE(doc->undoManager()->undoActionName().empty());
    undoAndRedo(doc->undoManager()->undoActionName(), layers, hidden, layers());
}

TEST_F(MainMenuTest, DisplayAndStyleSwitchesUndoFromTheMenu) {
    auto magnets = [this] { return std::string(portfolio()->magnetsVisible() ? "shown" : "hidden"); };
    const std::string before = magnets();
    choose("toggleMagnetsVisible:");
    undoAndRedo("Show Magnets Change", magnets, before, magnets());

    ZDModel* canvas = portfolio()->models().front().get();
    auto styling = [canvas] { return std::string(canvas->layoutInfo().autoStyle ? "on" : "off"); };
    const std::string was = styling();
    choose("toggleAutostyling:");
    // This command sets no action name, so the menu is expected to say just "Undo" and "Redo".
    undoAndRedo("", styling, was, styling());
}

TEST_F(MainMenuTest, TextFormattingOfTheSelectionUndoesFromTheMenu) {
    ZDModel* canvas = portfolio()->models().front().get();
    auto box = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 80, 40});
    ASSERT_TRUE(box->textArea());
    box->textArea()->setTextContents("Hello", nullptr);
    canvas->addGraphic(box, nullptr);
    // The command acts on the selection, so without this the item would have no text to underline.
    wc->viewModel()->currentSelection()->selectGraphic(box);
    doc->undoManager()->removeAllActions();
    // The state is read from the item's check mark and not from the text, so the test also proves
    // that the mark follows Undo and Redo. Validation has to come first, as it refreshes the mark.
    auto underlined = [this] {
        kit::MenuItem* item = find("underline:");
        kit::Menu::validateItem(*item);
        return std::string(item->state() == kit::ControlState::On ? "underlined" : "plain");
    };
    const std::string before = underlined();
    choose("underline:");
    ASSERT_NE(underlined(), before);
    ASSERT_FALSE(doc->undoManager()->undoActionName().empty());
    undoAndRedo(doc->undoManager()->undoActionName(), underlined, before, underlined());
}

TEST_F(MainMenuTest, FormatChangeAndFontPasteUndoFromTheMenu) {
    auto format = [this] { return std::to_string(doc->documentFormatForPreferredFileType()); };
    const std::string before = format();
    choose("changeDocumentFormat:", 4);
    app->processEvents();  // the change lands on the main queue
    // choose closed its group before the queued change ran, so the group opened by that change has
    // to be closed separately.
    doc->undoManager()->endAutomaticGroupIfOpen();
    ASSERT_EQ(format(), "4");
    undoAndRedo(doc->undoManager()->undoActionName(), format, before, "4");

    ZDModel* canvas = portfolio()->models().front().get();
    auto a = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 80, 40});
    auto b = ShapedGraphic::graphicWithShapeName("Rectangle", {100, 10, 80, 40});
    a->textArea()->setTextContents("Source", nullptr);
    b->textArea()->setTextContents("Target", nullptr);
    canvas->addGraphic(a, nullptr);
    canvas->addGraphic(b, nullptr);
    ZDSelection* sel = wc->viewModel()->currentSelection().get();
    // The lambda reads b's text anew on each call, at its first character, and looks only at the
    // family, not the size.
    auto family = [&b] { return b->textArea()->contents().attributesAtIndex(0).fontOrDefault().familyName(); };
    a->textArea()->setFont(draw::Font::userFixedPitchFont(18), nullptr);
    sel->selectGraphic(a);
    choose("copyFont:");
    // The font was copied from a; emptying the selection first makes b the only target of the
    // paste.
    sel->clearSelection();
    sel->selectGraphic(b);
    const std::string was = family();
    // The target must start in another family, or the paste could not be told from doing nothing.
    ASSERT_NE(was, "Courier");
    choose("pasteFont:");
    undoAndRedo("Paste Font", family, was, "Courier");
}

}  // namespace

namespace {

TEST_F(MainMenuTest, ArrangeCommandsFromTheMenuUndoWithTheirNames) {
    ZDModel* canvas = portfolio()->models().front().get();
    auto a = ShapedGraphic::graphicWithShapeName("Rectangle", {100, 0, 50, 40});
    auto b = ShapedGraphic::graphicWithShapeName("Rectangle", {20, 100, 50, 40});
    canvas->addGraphic(a, nullptr);
    canvas->addGraphic(b, nullptr);
    wc->viewModel()->currentSelection()->clearAndSelectGraphics({a, b});
    doc->undoManager()->removeAllActions();
    // The left edges of a and b, in that order and cut to whole numbers, such as "100,20".
    auto lefts = [&] { return std::to_string(int(a->trueFrame().minX())) + "," + std::to_string(int(b->trueFrame().minX())); };
    choose("alignLeftEdges:");
    // Both boxes end on a's edge at 100; b moves from 20, so the command does not simply take the
    // leftmost edge.
    undoAndRedo("Align Column", lefts, "100,20", "100,100");
    choose("group:");
    auto groups = [&] { return std::to_string(canvas->graphics().size()); };
    // The canvas lists the group in place of its two members, so the count falls from 2 to 1 and
    // Undo brings back 2.
    undoAndRedo("Group", groups, "2", "1");
}

// Arrange > Magnets: one item per magnet pattern, each showing its picture,
// checked for the pattern the selected shape has.
TEST_F(MainMenuTest, ArrangeMagnetsSetsTheSelectionsPatternAndShowsEachPicture) {
    ZDModel* canvas = portfolio()->models().front().get();
    auto box = ShapedGraphic::graphicWithShapeName("Rectangle", {100, 0, 50, 40});
    canvas->addGraphic(box, nullptr);
    wc->viewModel()->currentSelection()->clearAndSelectGraphics({box});
    std::vector<long> tags;
    walk(*bar, [&](kit::MenuItem& item) {
        if (item.action() != kit::Selector("magnetPosition:")) return;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(path(item).rfind("Arrange > Magnets > ", 0), 0u) << path(item);
        tags.push_back(item.tag());
        EXPECT_TRUE(kit::Menu::validateItem(item)) << path(item);
        EXPECT_TRUE(item.image()) << path(item);
    });
    // The whole list is compared in menu order, so a missing, extra or moved pattern fails. There
    // are no items for 6 and 7.
    EXPECT_EQ(tags, (std::vector<long>{0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13}));
    choose("magnetPosition:", 4);
    auto* magnetic = dynamic_cast<ZDMagneticGraphic*>(box.get());
    ASSERT_TRUE(magnetic);
    EXPECT_EQ(magnetic->magnets(), ZDMagneticGraphic::cardinalMagnetsForTag(4));
    kit::MenuItem* corners = find("magnetPosition:", 4);
    // Validating the item updates its check mark from the selected shape. Tag 4 has to be on and
    // its neighbour 3 off, which rules out marks that are set on every item.
    kit::Menu::validateItem(*corners);
    EXPECT_EQ(corners->state(), kit::ControlState::On);
    kit::MenuItem* sides = find("magnetPosition:", 3);
    kit::Menu::validateItem(*sides);
    EXPECT_EQ(sides->state(), kit::ControlState::Off);
}

TEST_F(MainMenuTest, FormatOutlineItemsAreTheOutlineViewsCommands) {
    // R -> A on the canvas, A selected.
    ZDModel* canvas = portfolio()->models().front().get();
    // The tree has r as the parent of both a and b. Since b stands to the right of a at the same
    // height, it has an earlier sibling to be indented under.
    auto r = ShapedGraphic::graphicWithShapeName("Rectangle", {100, 0, 50, 40});
    auto a = ShapedGraphic::graphicWithShapeName("Rectangle", {100, 100, 50, 40});
    auto b = ShapedGraphic::graphicWithShapeName("Rectangle", {200, 100, 50, 40});
    for (auto& g : {r, a, b}) canvas->addGraphic(g, nullptr);
    for (auto& head : {a, b}) {
        auto line = LineGraphic::lineWithPoints({r->center(), head->center()});
        canvas->addGraphic(line, nullptr);
        // Tail and head decide the direction of the tree: the tail is the parent and the head the
        // child.
        line->setTail(r.get(), nullptr);
        line->setHead(head.get(), nullptr);
    }
    app->processEvents();
    doc->undoManager()->removeAllActions();
    const std::map<std::string, std::string> items = {
        {"Add Child", "addChildren:"}, {"Add Sibling", "addSiblings:"}, {"Add Parent", "addParents:"},
        {"Add Spouse", "addSpouses:"}, {"Add Aunt", "addAunts:"},       {"Indent", "indentTopics:"},
        {"Outdent", "outdentTopics:"},
    };
    std::map<std::string, std::string> found;
    walk(*bar, [&](kit::MenuItem& item) {
        if (path(item).rfind("Format > Outline > ", 0) == 0) found[item.title()] = item.action().name();
    });
    // Comparing whole maps also catches an item in this submenu that is not in the table, not only
    // a missing or wrongly wired one.
    EXPECT_EQ(found, items);
    // Indent from the menu is the Outline view's step, with its name.
    auto count = [&] { return std::to_string(canvas->graphics().size()); };
    // Which topic B hangs from.
    auto parentOfB = [&] {
        // Looks for the line whose head is b and names the shape at its tail. "?" stands for a
        // parent other than r and a, "none" for no line at all.
        for (auto& g : canvas->graphics())
            if (auto* line = dynamic_cast<LineGraphic*>(g.get()); line && line->headGraphic() == b.get())
                return std::string(line->tailGraphic() == r.get() ? "R" : line->tailGraphic() == a.get() ? "A" : "?");
        return std::string("none");
    };
    wc->viewModel()->currentSelection()->clearAndSelectGraphic(b);
    choose("indentTopics:");
    // Indenting hangs b from its sibling a in place of r; Undo puts it back under r.
    undoAndRedo("Indent", parentOfB, "R", "A");
    choose("addChildren:");
    // Three boxes and two lines make 5, and indenting leaves that number as it was; the new child
    // and its line bring it to 7.
    EXPECT_EQ(count(), "7") << "a topic and its line";
}

}  // namespace
