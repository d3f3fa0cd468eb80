// The action pane: each kind of action written as one named step, mixed
// selections, jumps, scripts checked and run, bad input.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

#include "AppleScript/javascript/ZDApplication.h"
#include "AppleScript/javascript/ZDScriptApproval.h"
#include "AppleScript/javascript/ZDJavaScriptPlugIns.h"
#include "AppleScript/javascript/ZDScriptingContext.h"
#include "AppleScript/javascript/ZDScriptingEnvironment.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/NativeFormat.h"
#include "inspectors.subproj/canvas/ZDIAction.h"
#include "inspectors.subproj/controls/ZDActionTextView.h"
#include "kit/Button.h"
#include "kit/Menu.h"
#include "kit/PopUpButton.h"
#include "kit/ScrollView.h"
#include "kit/Slider.h"
#include "kit/Window.h"
#include "kit/Application.h"
#include "support/FakeDocumentWindow.h"
#include "tests/inspectors.subproj/canvas/PropertyPaneSupport.h"

using namespace proptest;

namespace {

// The fixture gives the tests a way to show the action pane for a selection and to build web
// links. What a test edits through the pane is then read back from the graphics' links, the undo
// stack and the list of alerts.
class ActionPaneTest : public PropertyPaneFixture {
protected:
    // Shows the graphics afresh on each call and returns the pane, which the callers use but never
    // delete. A test that needs a second selection calls it again and takes the new pointer.
    ZDIAction* pane(const Graphics& graphics) { return show<ZDIAction>("ZDIAction", graphics); }
    static std::shared_ptr<const Link> web(const std::string& url) { return Link::linkWithURLString(url); }
};

// Runs the same round for each row of a table: two editable graphics and a locked one start with
// links, the row's edit goes through the pane, and one undo must bring the old links back.
TEST_F(ActionPaneTest, EachKindOfActionIsOneNamedStepOnEveryEditableGraphic) {
    // Registered with "beep" before "alpha", the opposite of the order the menu uses, so choosing
    // item 2 below also proves the sorting.
    ZDJavaScriptPlugIns::shared().registerPlugIn("com.example.tools", {{"beep", "1", ""}, {"alpha", "2", ""}});
    // A second layer is needed so that the layers case has an entry 1 to change; a fresh layers
    // link is expected to list both layers.
    auto layer2 = canvas->addLayerAtCombinedIndex(1, nullptr);
    // The file must exist, since a path that cannot be referenced gives an alert instead of a
    // link. The name is a writable array because mkstemp() replaces the X's in place.
    char file[] = "/tmp/zd-action-XXXXXX";
    const int fd = mkstemp(file);
    ASSERT_GE(fd, 0);
    close(fd);
    const struct Case {
        // One row: the action type chosen in the pane, the type of link it must leave on the
        // graphics, the undo name, and the edit that gets there.
        int tag;
        int linkType;  // -1: no link
        const char* undoName;
        std::function<void(ZDIAction&)> edit;
    } cases[] = {
        {ZDIAction::NoAction, -1, "Remove Action", [](ZDIAction& p) { p.selectLinkType(ZDIAction::NoAction); }},
        {ZDIAction::WebAction, Link::URLLink, "Set Link",
         [](ZDIAction& p) {
             // Choosing the type comes first, because the address field writes nothing while the
             // graphic holds another kind of link, such as a file. Calling the field's action
             // stands for the user confirming the address.
             p.selectLinkType(ZDIAction::WebAction);
             p.urlTextField()->setStringValue("https://zorvworks.example/");
             p.urlTextFieldAction();
         }},
        {ZDIAction::ScriptAction, Link::ScriptLink, "Set Script",
         [](ZDIAction& p) {
             p.selectLinkType(ZDIAction::ScriptAction);
             p.sourceTextView()->setString("var n = 1 + 1;");
             // Checking is what stores the script here: a script that compiles becomes the
             // graphics' link without the editor having to lose focus.
             p.checkScript();
         }},
        {ZDIAction::JumpAction, Link::JumpLink, "Set Jump",
         [](ZDIAction& p) {
             // The kind is set before the type, so that switching to Jump finds a kind that needs
             // no target. A graphic jump would leave the links unwritten until a graphic is
             // picked.
             p.jumpTypePopUp()->selectItemWithTag(DocumentJump::PointJump);
             p.selectLinkType(ZDIAction::JumpAction);
         }},
        {ZDIAction::LayersAction, Link::LayersLink, "Set Layers",
         [](ZDIAction& p) {
             p.selectLinkType(ZDIAction::LayersAction);
             // Changes only entry 1, the added layer; the checks below find it by the same index
             // and by its name.
             p.selectLayerActionItemType(1, LayersActionLink::Toggle);
         }},
        {ZDIAction::FileAction, Link::FileLink, "Set Link",
         [&file](ZDIAction& p) {
             p.selectLinkType(ZDIAction::FileAction);
             p.setLinkTargetPath(file);
         }},
        {ZDIAction::PlugInAction, Link::PluginLink, "Set Script",
         [](ZDIAction& p) {
             p.selectLinkType(ZDIAction::PlugInAction);
             // The plug-ins follow the item tagged 0, so the first one is found relative to that
             // item rather than by a fixed index.
             p.choosePlugin(p.pluginPopUp()->indexOfItemWithTag(0) + 1);
             p.chooseAction(2);  // "beep", after the empty item and "alpha"
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // New graphics for each row, so no link or selection from the row before can make this one
        // pass.
        auto a = shape(), b = shape(), locked = shape(true);
        // With nullptr as the second argument, the links set here leave no undo step, and the only
        // one to undo later is the pane's. The locked graphic gets a different address, so a link
        // copied onto it would show.
        locked->setLink(web("http://kept.example/"), nullptr);
        a->setLink(web("http://old.example/"), nullptr);
        b->setLink(web("http://old.example/"), nullptr);
        ZDIAction* p = pane({a, b, locked});
        // The whole edit runs inside one step, even where a row makes several calls. That is why a
        // single undo is enough below.
        step([&] { c.edit(*p); });
        EXPECT_EQ(undo.undoActionName(), c.undoName);
        for (const auto& g : {a, b}) {
            // The graphics start with a link precisely for this row: with none to begin with,
            // removing the action would prove nothing.
            if (c.linkType < 0) {
                EXPECT_EQ(g->link(), nullptr);
            } else {
                ASSERT_NE(g->link(), nullptr);
                EXPECT_EQ(g->link()->linkType(), c.linkType);
            }
        }
        EXPECT_EQ(locked->link()->url(), "http://kept.example/") << "locked graphics keep theirs";
        if (c.tag == ZDIAction::LayersAction) {
            ASSERT_EQ(a->link()->layersActionLink()->entries().size(), 2u);
            EXPECT_EQ(a->link()->layersActionLink()->entries()[1].type, LayersActionLink::Toggle);
            EXPECT_EQ(a->link()->layersActionLink()->entries()[1].layerName, layer2->name());
        }
        if (c.tag == ZDIAction::PlugInAction) {
            EXPECT_EQ(a->link()->javascriptPluginReference(), "com.example.tools");
            EXPECT_EQ(a->link()->javascriptAction(), "beep");
        }
        // Expecting the old address, not merely the absence of the new link, shows that undo
        // restores what was there before.
        undo.undo();
        EXPECT_EQ(a->link()->url(), "http://old.example/") << "one step undoes every graphic";
        EXPECT_EQ(b->link()->url(), "http://old.example/");
    }
    unlink(file);
    // The plug-in list is shared by the whole process, so it is emptied for the tests that follow.
    ZDJavaScriptPlugIns::shared().removeAllPlugIns();
    // Alerts can arrive in a later turn of the loop, so the turns must run before the list is
    // taken as empty. The message reads alerts.front() only when the check fails, so an empty list
    // is never read.
    turns();
    EXPECT_TRUE(alerts.empty()) << alerts.front();
}

// Builds a plug-in folder on disk with a manifest, then checks that the menus show the manifest's
// titles while the link keeps the folder's name and the script's name without its ending.
TEST_F(ActionPaneTest, PlugInsAndActionsShowTheirManifestTitlesAndStoreTheirIdentifiers) {
    char folder[] = "/tmp/zd-plugins-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string plugIn = std::string(folder) + "/com.example.paint";
    ASSERT_EQ(mkdir(plugIn.c_str(), 0700), 0);
    // An ASSERT in this lambda leaves only the lambda, and needs it to return void; the test
    // itself goes on.
    auto write = [&](const std::string& name, const std::string& text) {
        FILE* f = std::fopen((plugIn + "/" + name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    };
    write("paintRed.js", "1");
    write("zap.js", "2");
    // The titles reverse the order of the files: paintRed comes before zap, but "Clear" comes
    // before "Paint It Red". A menu sorted by file name would fail the checks below.
    write("manifest.json", R"({"title": "Paint", "actions": {"paintRed": "Paint It Red", "zap": "Clear"}})");
    ASSERT_EQ(ZDJavaScriptPlugIns::shared().loadPlugInsInFolder(folder), 1);

    auto a = shape();
    a->setLink(Link::linkWithJavascriptPlugin("com.example.paint", "paintRed"), nullptr);
    ZDIAction* p = pane({a});
    kit::PopUpButton* plugIns = p->pluginPopUp();
    kit::PopUpButton* actions = p->actionPopUp();
    // Two items for one plug-in: the item at index 0 stands for no plug-in, so "Paint" is at index
    // 1. The action menu likewise has three items for two actions.
    ASSERT_EQ(plugIns->numberOfItems(), 2u);
    EXPECT_EQ(plugIns->titleOfSelectedItem(), "Paint");
    // Ordered by the names shown, not by the files' names.
    ASSERT_EQ(actions->numberOfItems(), 3u);
    EXPECT_EQ(actions->itemAtIndex(1)->title(), "Clear");
    EXPECT_EQ(actions->itemAtIndex(2)->title(), "Paint It Red");
    EXPECT_EQ(actions->titleOfSelectedItem(), "Paint It Red");

    // Item 1 is "Clear", so the stored action must be its identifier, "zap", and not the title.
    step([&] { p->chooseAction(1); });
    ASSERT_NE(a->link(), nullptr);
    EXPECT_EQ(a->link()->javascriptPluginReference(), "com.example.paint");
    EXPECT_EQ(a->link()->javascriptAction(), "zap");
    // Choosing the plug-in again lists its actions by name, none chosen yet.
    p->choosePlugin(1);
    EXPECT_EQ(actions->numberOfItems(), 3u);
    EXPECT_EQ(actions->indexOfSelectedItem(), 0);
    step([&] { p->chooseAction(2); });
    EXPECT_EQ(a->link()->javascriptAction(), "paintRed");

    ZDJavaScriptPlugIns::shared().removeAllPlugIns();
    std::filesystem::remove_all(folder);
    turns();
    EXPECT_TRUE(alerts.empty()) << alerts.front();
}

// Covers when a selection counts as mixed. The graphics are compared in order, starting from the
// first one that has an action, so the same three graphics are mixed or not depending on where the
// one without a link stands.
TEST_F(ActionPaneTest, DifferentActionsShowMultipleAndTheMixedTab) {
    auto a = shape(), b = shape(), none = shape();
    a->setLink(web("http://a.example/"), nullptr);
    b->setLink(web("http://a.example/"), nullptr);
    const struct {
        Graphics graphics;
        bool mixed;
    } cases[] = {
        {{a, b}, false},
        {{a, b, none}, true},
        {{none, a, b}, false},  // graphics before the first action are passed over
    };
    // In the first row, two links made separately with the same address count as one action. In
    // the second, the graphic without a link comes after the others and makes the selection mixed;
    // in the third it comes first and does not.
    for (const auto& c : cases) {
        ZDIAction* p = pane(c.graphics);
        if (c.mixed) {
            EXPECT_EQ(p->shownTab(), ZDIAction::MixedTab);
            EXPECT_EQ(p->urlTextField()->stringValue(), "(*multiple*)");
            EXPECT_EQ(p->sourceTextView()->string(), "(*multiple*)");
            EXPECT_FALSE(p->followLinkButton()->isEnabled());
            // An index of -1 means that no type is selected, since no single one fits the
            // selection.
            EXPECT_EQ(p->actionTypePopup()->indexOfSelectedItem(), -1);
            // Confirming the mixed text writes nothing.
            p->urlTextFieldAction();
            EXPECT_EQ(none->link(), nullptr);
        } else {
            EXPECT_EQ(p->shownTab(), ZDIAction::AddressTab);
            EXPECT_EQ(p->urlTextField()->stringValue(), "http://a.example/");
            EXPECT_TRUE(p->followLinkButton()->isEnabled());
        }
    }
    // Covers all the rows: neither showing the selections nor confirming the "(*multiple*)" text
    // may leave an undo step.
    EXPECT_FALSE(undo.canUndo());
}

// Some kinds of jump can be written with a target the pane works out itself, others must wait for
// the user to pick one. The table tells which is which.
TEST_F(ActionPaneTest, JumpKindsWriteAtOnceOrOnceTheirTargetIsPicked) {
    canvas->setCanvasSize({400, 200}, nullptr);
    const struct {
        int kind;
        bool writes;
    } cases[] = {{DocumentJump::GraphicJump, false}, {DocumentJump::PointJump, true},
                 {DocumentJump::ZoomRectJump, true}, {DocumentJump::PreviousModelJump, true},
                 {DocumentJump::NextModelJump, true}, {DocumentJump::ModelJump, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        auto g = shape();
        ZDIAction* p = pane({g});
        p->selectLinkType(ZDIAction::JumpAction);
        // Removes whatever choosing the Jump type may have written, so that a link found
        // afterwards can only come from setJumpType().
        g->setLink(nullptr, nullptr);
        p->setJumpType(c.kind);
        if (!c.writes) {
            EXPECT_EQ(g->link(), nullptr);
            continue;
        }
        ASSERT_NE(g->link(), nullptr);
        const DocumentJump& j = *g->link()->documentJump();
        EXPECT_EQ(j.type(), c.kind);
        // The expected targets follow from the canvas size. For 400 by 200, the point is (200,
        // 100) and the zoom rectangle starts at (100, 50) and measures 200 by 100, the middle half
        // each way.
        const draw::Size size = canvas->finiteCanvasRect().size;
        if (c.kind == DocumentJump::PointJump) {
            EXPECT_EQ(j.centerPoint(), (draw::Point{size.width / 2, size.height / 2}));
        }
        if (c.kind == DocumentJump::ZoomRectJump) {
            EXPECT_EQ(j.zoomRect(), (draw::Rect{size.width / 4, size.height / 4, size.width / 2, size.height / 2}));
        }
    }
    // Kind 1 writes once a graphic is picked on the chooser.
    auto g = shape(), target = shape();
    ZDIAction* p = pane({g});
    p->selectLinkType(ZDIAction::JumpAction);
    p->setJumpType(DocumentJump::GraphicJump);
    p->canvasSelectionView()->setSelectedGraphic(target);
    // The pane is told of the pick by a direct call, in place of the chooser's own report of a
    // change. The link is expected only after that.
    p->canvasSelectionDidChange(*p->canvasSelectionView());
    ASSERT_NE(g->link(), nullptr);
    EXPECT_EQ(g->link()->documentJump()->graphic(), target.get());
}

// A pane that refreshes must not tidy up what it cannot show. The jump here has lost its target,
// yet the stored link has to survive both the first display and a further refresh.
TEST_F(ActionPaneTest, ARefreshWritesNothingEvenForAJumpWhoseTargetIsGone) {
    auto g = shape();
    {
        auto target = shape();
        // The target lives only in this inner block: it is deleted from the canvas and the test's
        // own reference ends, so the jump is left pointing at nothing.
        g->setLink(Link::linkWithDocumentJump(DocumentJump::jumpWithSelectedGraphic(target.get(), canvas.get())), nullptr);
        target->deleteGraphicWithUndoManager(nullptr);
    }
    ASSERT_FALSE(g->link()->documentJump()->isValid());
    // Kept to compare by identity: a link rewritten with equal contents would be another object
    // and fail the check below.
    auto before = g->link();
    ZDIAction* p = pane({g});
    p->runUpdate();
    EXPECT_EQ(g->link(), before) << "the stored jump stays";
    EXPECT_EQ(p->shownTab(), ZDIAction::JumpTab);
    EXPECT_EQ(p->jumpTypePopUp()->selectedItem()->tag(), DocumentJump::GraphicJump);
    EXPECT_EQ(p->canvasSelectionView()->graphModel(), nullptr) << "no target shown";
    EXPECT_FALSE(p->followLinkButton()->isEnabled());
    EXPECT_FALSE(undo.canUndo());
}

// A script that does not compile must leave the earlier web link alone, report the error once and
// point at its line.
TEST_F(ActionPaneTest, AFailedCheckSelectsTheErrorLineAndWritesNothing) {
    auto g = shape();
    g->setLink(web("http://kept.example/"), nullptr);
    ZDIAction* p = pane({g});
    p->selectLinkType(ZDIAction::ScriptAction);
    p->sourceTextView()->setString("var a = 1;\nvar b = ;\nvar c = 3;");
    p->checkScript();
    turns();
    ASSERT_EQ(alerts.size(), 1u);
    // Finding the text at position 0 with rfind(…, 0) is a test for how the alert begins.
    EXPECT_EQ(alerts[0].rfind("Script Error | ", 0), 0u) << alerts[0];
    EXPECT_NE(alerts[0].find("line 2"), std::string::npos) << alerts[0];
    // The first line has 10 characters and a line break, so the second starts at 11; "var b = ;"
    // is 9 characters long. The break itself is not selected.
    EXPECT_EQ(p->sourceTextView()->selectedRange().location, 11u) << "the second line is selected";
    EXPECT_EQ(p->sourceTextView()->selectedRange().length, 9u);
    EXPECT_EQ(g->link()->url(), "http://kept.example/");
    EXPECT_FALSE(p->scriptRunButton()->isEnabled());
    EXPECT_FALSE(undo.canUndo());
}

// Checking only compiles. The script throws as soon as it runs, so an alert here would show that
// the check had executed it.
TEST_F(ActionPaneTest, CheckingRunsNothing) {
    auto g = shape();
    ZDIAction* p = pane({g});
    const std::string marker = "/tmp/zd-check-ran";
    std::remove(marker.c_str());
    p->sourceTextView()->setString("throw new Error('ran');");
    p->checkScript();
    turns();
    EXPECT_TRUE(alerts.empty()) << "a script that would throw compiles";
    // No type was chosen in this test: a check that succeeds gives the graphic its script link by
    // itself.
    ASSERT_NE(g->link(), nullptr);
    EXPECT_EQ(g->link()->linkType(), Link::ScriptLink);
    EXPECT_TRUE(p->scriptRunButton()->isEnabled());
}

TEST_F(ActionPaneTest, ScriptsRunWithTheClickedGraphicAndFailuresAreShown) {
    // The creator is set for the whole process and has to be in place before the environment is
    // asked for. The end of the test sets it back to null.
    ZDScriptingEnvironment::setScriptingContextCreator(&ZDScriptingContext::makeContextWithPortfolio);
    auto environment = ZDScriptingEnvironment::environmentForPortfolio(portfolio);
    ASSERT_NE(environment, nullptr);
    auto g = shape();
    g->setLink(Link::linkWithScript("app.clickedGraphic.name = 'clicked';"), nullptr);
    ZDIAction* p = pane({g});
    p->runScript();
    turns();
    EXPECT_TRUE(alerts.empty()) << alerts.front();
    // The name can only have changed if app.clickedGraphic was this graphic while the script ran;
    // the next check shows that it is unset again afterwards.
    EXPECT_EQ(g->graphicName(), "clicked");
    EXPECT_EQ(ZDApplication::shared().clickedGraphic(), nullptr) << "cleared after the run";
    g->setLink(Link::linkWithScript("\nthrow new Error('it failed');"), nullptr);
    // The link was replaced behind the pane's back, so the pane is refreshed before it is asked to
    // run the new script.
    p->runUpdate();
    p->runScript();
    turns();
    // Exactly one alert over both runs, so it belongs to the script that throws.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("it failed"), std::string::npos) << alerts[0];
    ZDScriptingEnvironment::setScriptingContextCreator(nullptr);
}

// Two kinds of bad input: a stored link with a number for its address, and a path whose folder
// does not exist. Neither may lead to a write.
TEST_F(ActionPaneTest, BadInputShowsNoActionAndWritesNothing) {
    // A stored web link whose address is not a string reads as empty.
    fnd::Dictionary plist{{"LinkType", fnd::Value(0)}, {"URL", fnd::Value(42)}};
    auto odd = shape();
    odd->setLink(Link::fromPropertyList(fnd::Value(plist)), nullptr);
    ZDIAction* p = pane({odd});
    EXPECT_EQ(p->shownTab(), ZDIAction::NoneTab);
    // Although the property list does yield a link type, an address that reads as empty makes the
    // pane show no action at all.
    EXPECT_EQ(p->selectedLinkType(), ZDIAction::NoAction);
    EXPECT_FALSE(undo.canUndo()) << "nothing written until the user edits";
    // A file that cannot be referenced: its alert, and no link.
    auto g = shape();
    p = pane({g});
    p->selectLinkType(ZDIAction::FileAction);
    p->setLinkTargetPath("/no/such/folder/file.txt");
    turns();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("file.txt"), std::string::npos) << alerts[0];
    EXPECT_EQ(g->link(), nullptr);
    EXPECT_FALSE(p->followLinkButton()->isEnabled());
}

// Takes one graphic from a file link to a web link and back; each change of type builds the new
// link from the address the old one held.
TEST_F(ActionPaneTest, SwitchingAFileLinkToTheWebTypeRewritesItFromTheFile) {
    char file[] = "/tmp/zd-action-XXXXXX";
    const int fd = mkstemp(file);
    ASSERT_GE(fd, 0);
    close(fd);
    auto g = shape();
    g->setLink(Link::linkWithFileReference(ZDFileReference(file)), nullptr);
    ZDIAction* p = pane({g});
    EXPECT_EQ(p->selectedLinkType(), ZDIAction::FileAction);
    // While a file is linked, the address field only displays, so confirming it must not turn the
    // link into a web link.
    EXPECT_FALSE(p->urlTextField()->isEditable());
    p->urlTextFieldAction();  // typing over a file link writes nothing
    EXPECT_EQ(g->link()->linkType(), Link::FileLink);
    p->selectLinkType(ZDIAction::WebAction);
    ASSERT_EQ(g->link()->linkType(), Link::URLLink);
    EXPECT_EQ(g->link()->url(), std::string("file://") + file);
    // And back: the web link's file address gives the file link.
    p->selectLinkType(ZDIAction::FileAction);
    ASSERT_EQ(g->link()->linkType(), Link::FileLink);
    EXPECT_EQ(g->link()->fileReference().path(), file);
    unlink(file);
}

TEST_F(ActionPaneTest, AnAddressThatDoesNotNormaliseKeepsTheFieldEditing) {
    auto g = shape();
    g->setLink(web("http://kept.example/"), nullptr);
    ZDIAction* p = pane({g});
    p->urlTextField()->setStringValue("");
    EXPECT_FALSE(p->controlTextShouldEndEditing(*p->urlTextField(), nullptr));
    p->urlTextField()->setStringValue("www.example.com");
    EXPECT_TRUE(p->controlTextShouldEndEditing(*p->urlTextField(), nullptr));
    EXPECT_EQ(p->urlTextField()->stringValue(), "http://www.example.com");
    // Accepting the text rewrites the field alone; the graphic keeps its link, because the field's
    // action has not been called.
    EXPECT_EQ(g->link()->url(), "http://kept.example/");
}

// A stored script that is not JavaScript is still shown and may be run, but not checked. The link
// is replaced only after the user really edits the text.
TEST_F(ActionPaneTest, AStoredCompiledScriptShowsItsSourceAndIsKeptUntilEdited) {
    auto g = shape();
    g->setLink(Link::linkWithScript("tell application \"Finder\" to activate"), nullptr);
    auto stored = g->link();
    ZDIAction* p = pane({g});
    EXPECT_EQ(p->shownTab(), ZDIAction::ScriptTab);
    EXPECT_EQ(p->sourceTextView()->string(), "tell application \"Finder\" to activate");
    EXPECT_TRUE(p->scriptRunButton()->isEnabled());
    EXPECT_FALSE(p->scriptCheckButton()->isEnabled());
    // Leaving the editor without typing, or another refresh, writes nothing.
    p->textDidEndEditing(*p->sourceTextView());
    p->runUpdate();
    // Compares the link objects themselves, so even an identical rewrite would be noticed.
    EXPECT_EQ(g->link(), stored);
    EXPECT_FALSE(undo.canUndo());
    // Typing and leaving writes the new source.
    p->sourceTextView()->setString("app.beep();");
    // This call marks the text as edited. Without it, leaving the editor writes nothing, as the
    // first half of the test shows.
    p->textDidChange(*p->sourceTextView());
    step([&] { p->textDidEndEditing(*p->sourceTextView()); });
    // Text stored by leaving the editor becomes a source link, whereas a successful check stores a
    // ScriptLink. Both carry the undo name "Set Script".
    EXPECT_EQ(g->link()->linkType(), Link::ScriptSourceLink);
    EXPECT_EQ(undo.undoActionName(), "Set Script");
}

// During a drag the pane previews the address without storing it. When the drag leaves, the pane
// returns to the tab of the link the graphic still has.
TEST_F(ActionPaneTest, ADraggedAddressShowsUntilTheDragLeaves) {
    auto g = shape();
    g->setLink(Link::linkWithScriptSource("1"), nullptr);
    ZDIAction* p = pane({g});
    ASSERT_EQ(p->shownTab(), ZDIAction::ScriptTab);
    EXPECT_TRUE(p->showDraggedURL("http://dragged.example/"));
    EXPECT_EQ(p->shownTab(), ZDIAction::AddressTab);
    EXPECT_EQ(p->urlTextField()->stringValue(), "http://dragged.example/");
    p->draggingExited(nullptr);
    EXPECT_EQ(p->shownTab(), ZDIAction::ScriptTab);
    EXPECT_EQ(g->link()->scriptSource(), "1");
}

// On the real clock: an endless script action is stopped by the time limit
// and reported, well before the test's own bound.
TEST_F(ActionPaneTest, AnEndlessScriptIsInterruptedAfterTheTimeLimit) {
    // Shortens the limit from its default of ten seconds. The setting is shared, so it is removed
    // at the end.
    fnd::UserDefaults::standardUserDefaults().setDouble("ZDScriptActionTimeLimit", 0.3);
    ZDScriptingEnvironment::setScriptingContextCreator(&ZDScriptingContext::makeContextWithPortfolio);
    ASSERT_NE(ZDScriptingEnvironment::environmentForPortfolio(portfolio), nullptr);
    auto g = shape();
    g->setLink(Link::linkWithScript("while (true) {}"), nullptr);
    ZDIAction* p = pane({g});
    const auto start = std::chrono::steady_clock::now();
    p->runScript();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The bound equals the default limit, so a run that ignored the 0.3 second setting would fail
    // here too.
    EXPECT_LT(seconds, 10.0);
    turns();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].rfind("Script Error | ", 0), 0u) << alerts[0];
    // An interrupted run must clear the clicked graphic just as a finished one does.
    EXPECT_EQ(ZDApplication::shared().clickedGraphic(), nullptr);
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey("ZDScriptActionTimeLimit");
    ZDScriptingEnvironment::setScriptingContextCreator(nullptr);
}

TEST(ScriptActionTimeLimit, IsTenSecondsUnlessSet) {
    // Removes the key first, so the default is read whatever an earlier test left in the settings.
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey("ZDScriptActionTimeLimit");
    EXPECT_EQ(ZDScriptingEnvironment::scriptActionTimeLimit(), 10.0);
}

}  // namespace

namespace {

// On the real event loop and clock: the pane in a window on the offscreen
// desktop; the Check button pressed with a syntax error shows the sheet in
// a later turn, the error's line selected. A hard bound (an alarm) ends a
// run that stalls.
TEST_F(ActionPaneTest, TheChooserShowsTheWholeCanvasAndZoomsAboutThePick) {
    auto g = shape();
    ZDIAction* p = pane({g});
    p->selectLinkType(ZDIAction::JumpAction);
    p->setJumpType(DocumentJump::PointJump);
    CanvasSelectionView* chooser = p->canvasSelectionView();
    kit::ScrollView* scroll = p->canvasSelectionScrollView();
    ASSERT_NE(chooser, nullptr);
    ASSERT_NE(scroll, nullptr);
    ASSERT_EQ(scroll->documentView(), chooser);
    const draw::Size content = scroll->contentSize();
    // At the start the chooser is exactly as large as the scroll view's content, which is the size
    // the zoom factors below are measured against.
    EXPECT_EQ(chooser->frame().size, content);
    EXPECT_TRUE(draw::containsRect(chooser->bounds(), canvas->finiteCanvasRect())) << "the whole canvas shows";
    const draw::Rect whole = canvas->finiteCanvasRect();
    const draw::Point middle{whole.midX(), whole.midY()};
    // A new point jump picks the middle of the canvas, so the zooms have a known point to stay
    // centred on.
    ASSERT_EQ(chooser->selectedPoint(), middle);

    struct Case {
        // The slider holds negative values, and the factor is 100 divided by the value without its
        // sign: -50 gives 2 and -10 gives 10. Past -100 the result would be below 1, so -400 stays
        // at 1.
        double value, factor;
    };
    const Case cases[] = {{-50, 2}, {-25, 4}, {-10, 10}, {-100, 1}, {-400, 1} /* below the range: fits */};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The slider reaches the zoom.
        p->zoomSlider()->setDoubleValue(c.value);
        p->zoomSlider()->sendAction();
        // Zooming enlarges the view's frame while its bounds still cover the canvas, so the scroll
        // view has more to scroll over.
        EXPECT_NEAR(chooser->frame().size.width, content.width * c.factor, 1e-9);
        EXPECT_NEAR(chooser->frame().size.height, content.height * c.factor, 1e-9);
        // Still the whole canvas, larger; the pick in the middle of what shows.
        EXPECT_TRUE(draw::containsRect(chooser->bounds(), canvas->finiteCanvasRect()));
        const draw::Rect v = chooser->visibleRect();
        EXPECT_TRUE(draw::pointInRect(middle, v)) << v.x() << "," << v.y();
        // At factor 1 the chooser just fills the scroll view and there is nothing to scroll, so
        // centring is checked only for larger factors.
        if (c.factor > 1) {
            EXPECT_NEAR(v.midX(), middle.x, 1) << "centred on the pick";
            EXPECT_NEAR(v.midY(), middle.y, 1);
        }
    }
    EXPECT_EQ(chooser->selectedPoint(), middle) << "zooming picks nothing";
    EXPECT_EQ(g->link()->documentJump()->centerPoint(), middle);
}

// Adds the steady clock and the alarm to the pane's fixture, for tests that must see events and
// timers arrive in real time.
class ActionPaneRealLoopTest : public ActionPaneTest {
protected:
    // The base class sets up first and the steady clock is put on the main loop after it, so the
    // base cannot replace it. The alarm signal ends the process if a test hangs for 20 seconds.
    void SetUp() override {
        ActionPaneTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(20);
    }
    void TearDown() override {
        ::alarm(0);
        // The application runs on for the tests after this one: a run that
        // terminated it would dispatch their events no more and stop the
        // workers their layouts need.
        EXPECT_FALSE(kit::Application::shared().hasTerminated());
        // The base class is torn down last, once the alarm is off and the application has been
        // checked.
        ActionPaneTest::TearDown();
    }
    // Turns of the real loop (events, timers, work queued for a turn) until
    // done holds; false when limit seconds pass first.
    static bool turnUntil(const std::function<bool()>& done, double limit) {
        // The limit is in seconds on the loop's clock. The condition is tested before the time, so
        // one that already holds gives true even when no time is left.
        auto& loop = fnd::RunLoop::main();
        const double end = loop.now() + limit;
        while (!done()) {
            if (loop.now() > end) return false;
            kit::Application::shared().processEvents();
            // A short sleep between turns keeps the wait from using a whole processor while
            // nothing happens.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
};

TEST_F(ActionPaneRealLoopTest, CheckShowsTheSheetOnTheWindow) {
    auto g = shape();
    ZDIAction* p = pane({g});
    auto window = std::make_unique<kit::Window>(draw::Rect{100, 100, 320, 600});
    // The window takes over the group's view here, which is why it must be destroyed before the
    // fixture takes the group down.
    window->setContentView(group->takeView());
    window->makeKeyAndOrderFront();
    auto& loop = fnd::RunLoop::main();
    kit::Application& app = kit::Application::shared();
    const double start = loop.now();
    app.processEvents();
    p->selectLinkType(ZDIAction::ScriptAction);
    p->sourceTextView()->setString("var ok = 1;\nvar broken = ;");
    p->scriptCheckButton()->setEnabled(true);
    // Goes through the button rather than calling checkScript(), so the link from the click to the
    // check is tested as well.
    p->scriptCheckButton()->performClick();
    EXPECT_TRUE(alerts.empty()) << "the sheet comes in a later turn";
    EXPECT_TRUE(turnUntil([&] { return !alerts.empty(); }, 15.0)) << "the check's sheet";
    // Turns more, where a second sheet would come.
    const double settled = loop.now() + 0.2;
    // The result is ignored: the condition is only that 0.2 seconds have passed, and the turns
    // themselves are the point.
    turnUntil([&] { return loop.now() > settled; }, 1.0);
    EXPECT_LT(loop.now() - start, 10.0);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].rfind("Script Error | ", 0), 0u) << alerts[0];
    // "var ok = 1;" is 11 characters and the line break one more, so the faulty second line starts
    // at 12.
    EXPECT_EQ(p->sourceTextView()->selectedRange().location, 12u);
    EXPECT_EQ(g->link(), nullptr);
    EXPECT_FALSE(p->scriptRunButton()->isEnabled());
    window->orderOut(nullptr);
    // The window goes first: its views tell the group and the panes.
    window.reset();
}

}  // namespace

namespace {

// Typing a script into the pane and leaving the editor approves it, so its author is not asked
// before it runs.
TEST_F(ActionPaneTest, AScriptTheUserTypesRunsUnaskedInTheirDocument) {
    auto g = shape();
    ZDIAction* p = pane({g});
    const std::string script = "app.clickedGraphic.name = 'typed';";
    // Makes sure the approval found later comes from the typing and was not left over from another
    // test.
    EXPECT_FALSE(ZDScriptApproval::isApproved(script, ""));
    p->sourceTextView()->setString(script);
    p->textDidChange(*p->sourceTextView());
    step([&] { p->textDidEndEditing(*p->sourceTextView()); });
    EXPECT_TRUE(ZDScriptApproval::isApproved(script, ""));
    // Approval is per content: another text is not approved by it.
    EXPECT_FALSE(ZDScriptApproval::isApproved(script + " ", ""));
    // Approvals last for the session, so they are cleared for the tests that follow.
    ZDScriptApproval::resetSession();
}

// Follow Link runs the first graphic's action in the window the graphics
// were shown from, and in none once that window is gone.
TEST_F(ActionPaneTest, FollowLinkAsksTheWindowTheGraphicsWereShownFrom) {
    auto a = shape(), b = shape();
    a->setLink(web("http://first.example/"), nullptr);
    b->setLink(web("http://second.example/"), nullptr);
    ZDIAction* p = pane({a, b});
    // Must simply return, with no window to call.
    p->followLink();  // shown from no window: nothing to ask
    FakeDocumentWindow window;
    // A token for the window's life, separate from the window itself. Dropping it later plays the
    // part of the window closing, although the fake stays in place to record calls.
    auto alive = std::make_shared<bool>(true);
    ZDShownObjectSet s;
    s.setShownWindow(ZDShownWindow(&window, nullptr, alive));
    s.addCanvas(canvas.get());
    s.addGraphics({a, b});
    // Shows the same graphics again, this time with the window they came from; the pane made
    // earlier is the one that then follows the link.
    group->inspectObjects(s);
    p->followLink();
    // Only the first graphic is followed, though both have a link.
    EXPECT_EQ(window.linksFollowed, std::vector<Graphic*>{a.get()});
    alive.reset();
    p->followLink();
    // The count stays at one: after the token is gone, the window is not asked again.
    EXPECT_EQ(window.linksFollowed.size(), 1u);
}

}  // namespace
