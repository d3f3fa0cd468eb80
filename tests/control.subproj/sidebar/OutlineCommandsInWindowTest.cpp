// The Outline view in a document window: what the window itself does with
// the outline's commands (its Copy and Paste with the focused outline, the
// canvas commands of the context menu, its own menu command on the canvas
// selection, the commands it answers, View > Canvas Outline).
#include <algorithm>
#include <filesystem>
#include <map>

#include "DravelShapes/Connection.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/layout/ZDOutlineNode.h"
#include "canvas/GraphicView.h"
#include "foundation/Bundle.h"
#include "helpers.subproj/GraphicViewPasteboard.h"
#include "helpers.subproj/PasteboardHelper.h"
#include "control.subproj/ControlTestSupport.h"
#include "kit/Application.h"
#include "kit/DraggingSession.h"
#include "kit/Event.h"
#include "kit/Pasteboard.h"
#include "kit/Menu.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"
#include "sidebar/ZDOutlineCommands.h"
#include "sidebar/ZDOutlineDrops.h"
#include "sidebar/ZDSidebarDragAndDrop.h"
#include "sidebar/ZDOutliningSidebarLogicProvider.h"
#include "ZorvAppKit/ZAOutlineViewExtensions.h"
#include "tests/sidebar/OutlineTestSupport.h"

using namespace controltest;

namespace {

using outlinetest::firstDifference;
using outlinetest::textOf;

// Canvas 1: R1 -> A; A -> B, A -> C; R2 alone. Canvas 2: X alone.
class OutlineCommandsTest : public ControlTest, public outlinetest::OutlineDriver {
public:
    void SetUp() override {
        ControlTest::SetUp();
        wc = open(2);
        wc->window()->display();
        m = doc->canvas(0);
        c = addBox(m, 160, 200, "C");
        r2 = addBox(m, 400, 0, "R2");
        b = addBox(m, 0, 200, "B");
        a = addBox(m, 80, 100, "A");
        r1 = addBox(m, 80, 0, "R1");
        join(r1, a);
        join(a, b);
        join(a, c);
        x = addBox(doc->canvas(1), 0, 0, "X");
        doc->undoManager()->removeAllActions();
        cc = wc->canvasController();
        o = cc->canvasOutlineView();
        cc->setViewType(2);
        turn();
        expandAll();
        wc->window()->display();
    }
    ZDCanvasOutlineView* outlineView() override { return o; }
    ZDCanvasController* outlineSidebar() override { return cc; }
    ZDPortfolio& outlinePortfolio() override { return doc->portfolio; }
    fnd::UndoManager* outlineUndoManager() override { return doc->undoManager(); }
    kit::Window* outlineWindow() override { return wc->window(); }
    void join(const std::shared_ptr<Graphic>& tail, const std::shared_ptr<Graphic>& head) {
        outlinetest::join(m, tail.get(), head.get());
    }
    DravelWindowController* wc = nullptr;
    ZDCanvasController* cc = nullptr;
    ZDCanvasOutlineView* o = nullptr;
    ZDModel* m = nullptr;
    std::shared_ptr<Graphic> r1, r2, a, b, c, x;
};

// Copy with topics selected in the focused Outline view takes the lines
// between them along, and leaves a line to a topic not selected behind.
TEST_F(OutlineCommandsTest, CopyingTopicsTakesTheLinesBetweenThem) {
    GraphicViewPasteboard::registerCommands(DravelWindowController::forwardAction);
    wc->window()->makeKeyAndOrderFront(nullptr);
    selectRows({r1, a, b});
    o->forceFirstResponder();
    ASSERT_TRUE(o->hasFocus());
    kit::Pasteboard& pb = kit::Pasteboard::general();
    pb.clearContents();
    ASSERT_TRUE(o->tryToPerform(kit::Selector("copy:"), nullptr));
    auto copied = PasteboardHelper().pasteboardGraphics(pb, *m);
    ASSERT_TRUE(copied);
    std::vector<std::string> shapes;
    int lines = 0;
    for (const auto& g : *copied) {
        if (g->isLineGraphic()) ++lines;
        else shapes.push_back(textOf(g.get()));
    }
    std::sort(shapes.begin(), shapes.end());
    EXPECT_EQ(shapes, (std::vector<std::string>{"A", "B", "R1"}));
    EXPECT_EQ(lines, 2);  // R1 -> A and A -> B, not A -> C
}

// Copy and Copy As are offered for what a copy would take: the topics of
// the focused Outline view with the lines between them.
TEST_F(OutlineCommandsTest, CopyIsOfferedForTopicsSelectedInTheFocusedOutline) {
    GraphicViewPasteboard::registerCommands(DravelWindowController::forwardAction);
    wc->window()->makeKeyAndOrderFront(nullptr);
    selectRows({a, b});
    o->forceFirstResponder();
    ASSERT_TRUE(o->hasFocus());
    GraphicView* gv = wc->graphicView();
    ASSERT_TRUE(gv);
    turn();
    ASSERT_FALSE(GraphicViewPasteboard::graphicsToCopy(*gv).empty());
    for (const char* action : {"copy:", "copyAsPDF:", "copyAsPNG:", "copyAsTIFF:", "copyAsEPS:", "copyAsSVG:",
                               "copyAsAppleScript:"}) {
        SCOPED_TRACE(action);
        kit::MenuItem item(action, action);
        EXPECT_TRUE(gv->validateMenuItem(item));
    }
    // With nothing to copy anywhere, nothing is offered.
    ::setSelectedItems(*o, {});
    wc->setSelection({});
    turn();
    ASSERT_TRUE(GraphicViewPasteboard::graphicsToCopy(*gv).empty());
    kit::MenuItem copy("copy:", "copy:");
    EXPECT_FALSE(gv->validateMenuItem(copy));
}

TEST_F(OutlineCommandsTest, TheContextMenuOffersTheOutlineCommands) {
    selectRows({a});
    auto menu = cc->menuForRows(o->selectedRowIndexes());
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> titles;
    for (auto& item : menu->items())
        if (!item->isSeparatorItem()) titles.push_back(item->title());
    // The outline section in its order: no New Topic while a topic is
    // selected; A is its parent's first child (nothing to indent it under)
    // and its parent is a top-level topic (no aunt).
    const std::vector<std::string> outlineTitles = {"New Topic", "Add Child", "Add Sibling", "Add Aunt", "Add Parent",
                                                    "Add Spouse", "Indent", "Outdent"};
    std::vector<std::string> section;
    for (const auto& t : titles)
        if (std::find(outlineTitles.begin(), outlineTitles.end(), t) != outlineTitles.end()) section.push_back(t);
    EXPECT_EQ(section, (std::vector<std::string>{"Add Child", "Add Sibling", "Add Parent", "Add Spouse", "Outdent"}));
    // The topic's canvas gives the canvas section, in front.
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles.front(), "New Canvas");
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Duplicate Canvas"), titles.end());
    // B, below A: an aunt can be made; the section ends with a separator.
    selectRows({b});
    auto forB = cc->menuForRows(o->selectedRowIndexes());
    std::vector<std::string> bTitles;
    for (auto& item : forB->items())
        if (!item->isSeparatorItem() &&
            std::find(outlineTitles.begin(), outlineTitles.end(), item->title()) != outlineTitles.end())
            bTitles.push_back(item->title());
    EXPECT_EQ(bTitles, (std::vector<std::string>{"Add Child", "Add Sibling", "Add Aunt", "Add Parent", "Add Spouse",
                                                 "Outdent"}));
    // Only the first canvas's row: New Topic, and none of the commands on topics.
    ::setSelectedItems(*o, {m});
    auto forCanvas = cc->menuForRows(o->selectedRowIndexes());
    std::vector<std::string> cTitles;
    for (auto& item : forCanvas->items())
        if (!item->isSeparatorItem() &&
            std::find(outlineTitles.begin(), outlineTitles.end(), item->title()) != outlineTitles.end())
            cTitles.push_back(item->title());
    EXPECT_EQ(cTitles, std::vector<std::string>{"New Topic"});
    selectRows({a});
    // Choosing an item runs the command.
    for (auto& item : menu->items())
        if (item->title() == "Add Child") item->target()->tryToPerform(item->action(), item.get());
    turn();
    if (o->isEditing()) o->endTitleEditing(false);
    EXPECT_EQ(rows(), "Canvas 1(R1(A(B C Topic)) R2) Canvas 2(X)");
}

TEST_F(OutlineCommandsTest, TheCanvasViewHandsTheCommandsToTheSidebar) {
    installOutlineModeCommands(DravelWindowController::forwardAction);
    GraphicView* gv = wc->graphicView();
    ASSERT_NE(gv, nullptr);
    wc->viewModel()->currentSelection()->clearAndSelectGraphic(r2);
    kit::MenuItem item("Add Child", kit::Selector("addChildren:"));
    EXPECT_TRUE(gv->respondsTo(item.action()));
    EXPECT_TRUE(gv->validateMenuItem(item));
    doUndoRedo([&] { gv->perform(kit::Selector("addChildren:"), nullptr); });
    if (o->isEditing()) o->endTitleEditing(false);
    EXPECT_EQ(rows(), "Canvas 1(R1(A(B C)) R2(Topic)) Canvas 2(X)");
    // The window sends them to its canvas view whatever has the focus.
    EXPECT_TRUE(wc->respondsTo(kit::Selector("indentTopics:")));
}

TEST_F(OutlineCommandsTest, ACommandWhileAPassIsPendingTakesItsTopicsFromTheOutlineThePassLeaves) {
    // The topics are taken from the rows' outline; a change then queues a
    // pass that retires that outline before the command runs.
    const std::vector<ZDOutlineNode*> taken = {topic(b)};
    ASSERT_NE(taken.front(), nullptr);
    addBox(m, 300, 300, "D");
    ASSERT_TRUE(cc->isPreparingToReload());
    doUndoRedo([&] { cc->addRelationship(OutliningSidebarLogicProvider::Child, taken); });
    EXPECT_EQ(rows(), "Canvas 1(R1(A(B(Topic) C)) D R2) Canvas 2(X)");
    if (o->isEditing()) o->endTitleEditing(false);
    // The same from the window's menu command, on the canvas selection.
    doc->undoManager()->removeAllActions();
    wc->viewModel()->currentSelection()->clearAndSelectGraphic(c);
    addBox(m, 400, 300, "E");
    ASSERT_TRUE(cc->isPreparingToReload());
    doUndoRedo([&] { wc->perform(kit::Selector("addChild:"), nullptr); });
    EXPECT_EQ(rows(), "Canvas 1(R1(A(B(Topic) C(Topic))) D R2 E) Canvas 2(X)");
}

}  // namespace

namespace {

// Edit ▸ Paste with the Outline view in front: outliner items become topics
// of the canvas shown, as one "Paste" step; without an outline, or outside
// the Outline view, or in a read-only document, no topic is made.
TEST_F(OutlineCommandsTest, PastedOutlinerItemsBecomeTopicsOfTheShownCanvas) {
    ASSERT_TRUE(loadOutlinerPlugin());
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<outline><columns outline-column=\"t\">"
        "<column id=\"t\" type=\"text\"><title><text><p><run><lit>Topic</lit></run></p></text></title></column>"
        "</columns><root><item><values><text><p><run><lit>Plan</lit></run></p></text></values><children>"
        "<item><values><text><p><run><lit>Build</lit></run></p></text></values></item></children></item></root></outline>";
    auto copyItems = [](const std::string& data) {
        kit::Pasteboard& pb = kit::Pasteboard::general();
        pb.declareTypes({ZDOutlinerItemsPboardType}, nullptr);
        pb.setString(data, ZDOutlinerItemsPboardType);
    };
    wc->window()->makeKeyAndOrderFront(nullptr);
    ASSERT_TRUE(wc->window()->makeFirstResponder(o));
    const kit::Selector paste("paste:");
    // The menu item reaches the sidebar, which takes it though the canvas view takes no outliner items.
    auto enabled = [&] {
        kit::MenuItem item("Paste", paste);
        kit::Responder* target = kit::Application::shared().targetForAction(paste);
        return target == o && o->validateMenuItem(item);
    };
    auto pasteNow = [&] { kit::Application::shared().sendAction(paste, nullptr, nullptr); };

    // An outline without a note column: the items' texts are still their topics' texts.
    copyItems(xml);
    EXPECT_TRUE(enabled());
    doUndoRedo(pasteNow, "Paste");
    EXPECT_EQ(rows(), "Canvas 1(Plan(Build) R1(A(B C)) R2) Canvas 2(X)");
    doc->undoManager()->undo();
    turn();

    // Elsewhere the canvas view's own answer decides.
    auto canvasViewAnswer = [&] {
        kit::MenuItem item("Paste", paste);
        return std::optional<bool>(wc->graphicView()->validateMenuItem(item));
    };
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::optional<bool> enabled;  // none: as the canvas view answers
    } cases[] = {
        {"data that holds no outline", [&] { copyItems("not an outline"); }, true},
        {"the Layers view", [&] { copyItems(xml); cc->setViewType(0); }, std::nullopt},
        {"a read-only document", [&] { copyItems(xml); wc->viewModel()->setReadOnly(true); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        turn();
        wc->window()->makeFirstResponder(o);
        EXPECT_EQ(enabled(), c.enabled ? *c.enabled : *canvasViewAnswer());
        const fnd::Value before = plist();
        const bool couldUndo = doc->undoManager()->canUndo();
        pasteNow();
        turn();
        EXPECT_EQ(firstDifference(plist(), before), "");
        EXPECT_EQ(doc->undoManager()->canUndo(), couldUndo);
        cc->setViewType(2);
        wc->viewModel()->setReadOnly(false);
        turn();
    }
}

}  // namespace

// A new document's outline starts from the keyboard: View > Canvas Outline
// gives the outline the keys, and Return there makes a first topic being
// edited; Tab with no topic selected changes nothing.
TEST_F(OutlineCommandsTest, AnEmptyOutlineStartsFromTheKeyboard) {
    doc->close();
    wc = open(1);
    wc->window()->makeKeyAndOrderFront();
    wc->window()->display();
    cc = wc->canvasController();
    o = cc->canvasOutlineView();
    m = doc->canvas(0);
    ASSERT_TRUE(m->graphics().empty());
    wc->window()->makeFirstResponder(wc->graphicView());
    wc->showOutline(nullptr);  // View > Canvas Outline (Ctrl+Alt+2)
    turn();
    EXPECT_EQ(wc->window()->firstResponder(), o);
    ASSERT_EQ(rows(), "Canvas 1(-)");
    const fnd::Value before = plist();
    wc->window()->firstResponder()->keyDown(key("\t"));
    turn();
    EXPECT_TRUE(plist() == before);
    wc->window()->firstResponder()->keyDown(key("\r"));
    turn();
    ASSERT_EQ(m->graphics().size(), 1u);
    EXPECT_TRUE(o->isEditing());
    o->endTitleEditing(false);
    EXPECT_EQ(rows(), "Canvas 1(Topic)");
}
