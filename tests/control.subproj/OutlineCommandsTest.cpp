// The window's outline commands (Format > Outline): new topics related to the
// selection, which becomes the new topics, indent and outdent, each one undo
// step, enabled only with a topic selected in an editable document; turning
// automatic styling on styles the canvas at once. On the real event loop: a
// child added to a canvas that lays itself out is laid out by the Graphviz
// worker, and the layout's slide reaches the animation hook.

#include <unistd.h>

#include <filesystem>

#include "ControlTestSupport.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/NativeFormat.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ZDModelManipulation.h"
#include "DravelShapes/layout/LayoutManager.h"
#include "DravelShapes/layout/LayoutSettings.h"
#include "DravelShapes/layout/OutlineStyler.h"
#include "DravelShapes/layout/ZDOutlineEditing.h"
#include "DravelShapes/layout/ZDOutlineNode.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "kit/Menu.h"
#include "control.subproj/ZDWindowLayoutCommands.h"

using namespace controltest;

namespace {

// Builds a two-topic outline in a fresh document and reads the canvas back as a nested string, so
// a test can compare the tree's shape in one line. openOutline must run first: it sets the canvas
// and the graphics that outline and the tests use, and a test that closes its document has to call
// it again.
class OutlineCommandsTest : public ControlTest {
protected:
    // R -> A on the first canvas; A selected.
    DravelWindowController* openOutline() {
        DravelWindowController* wc = open(1);
        m = doc->canvas(0);
        r = addBox(m, 100, 0, "R");
        a = addBox(m, 100, 100, "A");
        auto line = LineGraphic::lineWithPoints({r->center(), a->center()});
        m->addGraphic(line, nullptr);
        // The end points only place the line; attaching its tail to R and its head to A makes the
        // connection that the outline is read from.
        line->setTail(r.get(), nullptr);
        line->setHead(a.get(), nullptr);
        // Building the graph goes through the same undo manager, so its steps are dropped here.
        // Tests can then take canUndo as a statement about their own command alone.
        doc->undoManager()->removeAllActions();
        wc->setSelection({a});
        return wc;
    }
    std::string outline() {
        auto root = std::make_shared<ZDOutlineNode>();
        // The outline is derived from the graphics and their connections at each call. The root is
        // a node without a graphic that only holds the top-level topics.
        root->setChildren(LayoutManager::outlineForGraphics(m->graphics(), *m, true));
        return describe(*root);
    }
    // Writes a node's text, then its children in parentheses, depth first. A leaf gets no
    // parentheses, so R with the children A and B gives "R(A B)". A node without a graphic is
    // "root", and a graphic without text is "?".
    static std::string describe(const ZDOutlineNode& n) {
        std::string s;
        if (n.graphic()) {
            const TextArea* t = ZDOutlineEditing::firstTextAreaWithContents(*n.graphic());
            s = t ? t->string() : "?";
        } else {
            s = "root";
        }
        if (n.children().empty()) return s;
        s += "(";
        for (std::size_t i = 0; i < n.children().size(); ++i) s += (i ? " " : "") + describe(*n.children()[i]);
        return s + ")";
    }
    bool enabled(DravelWindowController* wc, const char* action) {
        kit::MenuItem item("item", action);
        return wc->validateMenuItem(item);
    }
    ZDModel* m = nullptr;
    std::shared_ptr<Graphic> r, a;
};

TEST_F(OutlineCommandsTest, EachCommandMakesItsTopicSelectsItAndUndoesInOneStep) {
    struct Case {
        const char* action;
        const char* expected;
    };
    // Every case starts from root(R(A)) with A selected. A new parent takes A away from R and
    // stands at the top level beside it, hence "R Topic(A)". A spouse reads the same as a child in
    // this outline, and an aunt lands beside R.
    const Case cases[] = {
        {"addChild:", "root(R(A(Topic)))"},
        {"addSibling:", "root(R(A Topic))"},
        {"addParent:", "root(R Topic(A))"},
        {"addSpouse:", "root(R(A(Topic)))"},
        {"addAunt:", "root(R(A) Topic)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        DravelWindowController* wc = openOutline();
        // The whole portfolio is compared after the undo, not just the outline, so a stray graphic
        // or a changed attribute left behind shows up too.
        const fnd::Value before = doc->portfolio.propertyListRepresentation();
        ASSERT_TRUE(enabled(wc, c.action));
        kit::MenuItem item("item", c.action);
        wc->perform(kit::Selector(c.action), &item);
        // The command's changes gather in an automatic undo group. It is closed by hand so that
        // the undo below takes back one finished step.
        doc->undoManager()->endAutomaticGroupIfOpen();
        EXPECT_EQ(outline(), c.expected);
        ASSERT_EQ(wc->selection().size(), 1u);
        EXPECT_NE(wc->selection()[0], a);
        EXPECT_EQ(wc->selection()[0]->model(), m);
        doc->undoManager()->undo();
        EXPECT_TRUE(before == doc->portfolio.propertyListRepresentation());
        // The stack was empty before the command, so nothing left to undo after a single undo
        // proves that the command was one step.
        EXPECT_FALSE(doc->undoManager()->canUndo());
        doc->close();
        doc.reset();
    }
}

TEST_F(OutlineCommandsTest, IndentAndOutdentFromTheMenu) {
    DravelWindowController* wc = openOutline();
    // A second child B of R, right of A.
    auto b = addBox(m, 200, 100, "B");
    auto line = LineGraphic::lineWithPoints({r->center(), b->center()});
    m->addGraphic(line, nullptr);
    line->setTail(r.get(), nullptr);
    line->setHead(b.get(), nullptr);
    ASSERT_EQ(outline(), "root(R(A B))");
    wc->setSelection({b});
    kit::MenuItem indent("Indent", "indentItem:"), outdent("Outdent", "outdentItem:");
    wc->perform(kit::Selector("indentItem:"), &indent);
    // Closing the group between the two commands keeps them apart. In one group, the last undo
    // would take back both and give root(R(A B)) instead of root(R(A(B))).
    doc->undoManager()->endAutomaticGroupIfOpen();
    // Indenting puts B under A, the sibling before it; outdenting brings it back beside A.
    EXPECT_EQ(outline(), "root(R(A(B)))");
    wc->perform(kit::Selector("outdentItem:"), &outdent);
    doc->undoManager()->endAutomaticGroupIfOpen();
    EXPECT_EQ(outline(), "root(R(A B))");
    doc->undoManager()->undo();
    EXPECT_EQ(outline(), "root(R(A(B)))");
}

TEST_F(OutlineCommandsTest, CommandsNeedATopicSelectedInAnEditableDocument) {
    DravelWindowController* wc = openOutline();
    for (const char* action : {"addChild:", "addSibling:", "addParent:", "addSpouse:", "addAunt:", "indentItem:", "outdentItem:"}) {
        SCOPED_TRACE(action);
        wc->setSelection({a});
        EXPECT_TRUE(enabled(wc, action));
        wc->setSelection({});
        EXPECT_FALSE(enabled(wc, action));
        // A line alone is no topic.
        std::shared_ptr<Graphic> line;
        // openOutline adds exactly one line, so the search finds that connection.
        for (const auto& g : m->graphics())
            if (g->isLineGraphic()) line = g;
        wc->setSelection({line});
        EXPECT_FALSE(enabled(wc, action));
        // A is selected again first, so that the read-only flag is the only thing that can disable
        // the command.
        wc->setSelection({a});
        doc->portfolio.setReadOnly(true);
        EXPECT_FALSE(enabled(wc, action));
        doc->portfolio.setReadOnly(false);
    }
    // Nothing selected: the command does nothing.
    wc->setSelection({});
    // perform skips validation, so the command itself has to cope with an empty selection and
    // record nothing.
    wc->perform(kit::Selector("addChild:"), nullptr);
    EXPECT_FALSE(doc->undoManager()->canUndo());
}

TEST_F(OutlineCommandsTest, TurningAutomaticStylingOnStylesTheCanvasInTheSameStep) {
    namespace fs = std::filesystem;
    // A style whose topics are circles.
    ZDPortfolio style;
    auto styleCanvas = style.addModelAtIndex(0, nullptr);
    styleCanvas->addGraphic(ShapedGraphic::graphicWithShapeName("Circle", {0, 0, 40, 40}), nullptr);
    // The process id in the name keeps test processes that run side by side out of each other's
    // folder.
    fs::path dir = fs::temp_directory_path() / ("zd-outline-cmd-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path file = dir / "Circles.dvtemplate";
    ASSERT_TRUE(writePortfolio(style, file.string(), NativeWriteOptions{}).ok());

    DravelWindowController* wc = openOutline();
    m->setOutlineStyleURL("file://" + file.string(), nullptr);
    // The styler caches styles. Clearing it here makes it read the file just written, and clearing
    // it at the end drops a style whose file is gone.
    OutlineStyler::clearCache();
    doc->undoManager()->removeAllActions();
    // Taken after the style URL is set, so the undo must return to a canvas that has the style but
    // not yet automatic styling.
    const fnd::Value before = doc->portfolio.propertyListRepresentation();
    wc->perform(kit::Selector("toggleAutostyling:"), nullptr);
    doc->undoManager()->endAutomaticGroupIfOpen();
    EXPECT_TRUE(m->layoutInfo().autoStyle);
    EXPECT_EQ(static_cast<ShapedGraphic&>(*r).shape()->shapeName(), "Circle");
    doc->undoManager()->undo();
    EXPECT_TRUE(before == doc->portfolio.propertyListRepresentation());
    fs::remove_all(dir);
    OutlineStyler::clearCache();
}

// The real event loop and clock, bounded by an alarm.
class OutlineCommandsRealLoopTest : public OutlineCommandsTest {
protected:
    void SetUp() override {
        OutlineCommandsTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ZDWindowLayoutCommands::setAutomaticLayoutStarter(nullptr);
        // A delay of 0.05 seconds lets the layouts start well within the 15 seconds a test allows
        // itself.
        fnd::UserDefaults::standardUserDefaults().setDouble("LMGraphVizLayoutDelay", 0.05);
        ::alarm(30);
    }
    void TearDown() override {
        ::alarm(0);
        // The hooks capture locals of the test body by reference, so the hook goes before the rest
        // of the teardown can move anything.
        LayoutManager::setMoveAnimationHook(nullptr);
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey("LMGraphVizLayoutDelay");
        OutlineCommandsTest::TearDown();
    }
};

TEST_F(OutlineCommandsRealLoopTest, AChildAddedToASelfLayingOutCanvasIsLaidOutAndSlides) {
    DravelWindowController* wc = openOutline();
    wc->displayModel(m);
    LayoutSettings(*m).setAutoLayout(LayoutInfo::AutoLayoutOn, nullptr);
    auto manager = LayoutManager::layoutManagerForModel(*m);
    // The preference is a user default other tests change in the same scratch home.
    LayoutManager::setAnimationType(1);
    std::size_t slid = 0;
    LayoutManager::setMoveAnimationHook([&](ZDModel& model, const LayoutManager::MovedFrames& frames) {
        // The hook hears about moves on any canvas, so only those of this one are counted.
        if (&model == m) slid += frames.size();
    });
    auto& loop = fnd::RunLoop::main();
    // Each step waits for the layouts before it to be applied and idle:
    // the canvas's first layout, then Add Child from the menu, then its layout.
    int step = 0;
    unsigned long appliedBefore = 0;
    // Both conditions are needed: during the delay before a layout starts, none is in flight yet
    // but one is pending.
    auto idle = [&] { return LayoutManager::layoutsInFlight() == 0 && !wc->layoutCommands().hasPendingAutomaticLayout(); };
    // Polls every 0.05 seconds. Step 0 waits for the first layout, then notes the count and sends
    // the command; step 1 waits for a higher count and ends the loop.
    loop.scheduleTimer(0.05, true, [&](fnd::Timer& t) {
        if (step == 0 && manager->layoutsApplied() >= 1 && idle()) {
            appliedBefore = manager->layoutsApplied();
            // Frames moved by the first layout are forgotten, so the later check speaks only of
            // the child's layout.
            slid = 0;
            kit::MenuItem item("Add Child", "addChild:");
            if (wc->validateMenuItem(item)) wc->perform(kit::Selector("addChild:"), &item);
            step = 1;
        } else if (step == 1 && manager->layoutsApplied() > appliedBefore && idle()) {
            t.invalidate();
            app->terminate(nullptr);
        }
    });
    // Ends the loop before the 30 second alarm would kill the process, so a stall is reported with
    // the manager's status.
    loop.scheduleTimer(15, false, [&](fnd::Timer&) { app->terminate(nullptr); });
    app->run({});
    ASSERT_TRUE(app->hasTerminated());
    ASSERT_EQ(step, 1) << manager->status();
    // Step 1 is also reached when the second layout never arrives, so the count has to be checked
    // as well.
    ASSERT_GT(manager->layoutsApplied(), appliedBefore) << manager->status();
    EXPECT_EQ(outline(), "root(R(A(Topic)))");
    EXPECT_GT(slid, 0u);
    // The child sits below A (top to bottom), apart from it.
    ASSERT_EQ(wc->selection().size(), 1u);
    EXPECT_GT(wc->selection()[0]->geometricBounds().origin.y, a->geometricBounds().origin.y + 40);
    // The layout is its own undo step after the new topic's.
    doc->undoManager()->undo();
    // A layout only moves graphics, so undoing it leaves the outline as it was; the second undo
    // removes the topic.
    EXPECT_EQ(outline(), "root(R(A(Topic)))");
    doc->undoManager()->undo();
    EXPECT_EQ(outline(), "root(R(A))");
}


TEST_F(OutlineCommandsRealLoopTest, WithAnimateLayoutOffASiblingsLayoutJumpsWithoutASlide) {
    DravelWindowController* wc = openOutline();
    wc->displayModel(m);
    kit::MenuItem animate("Animate Layout", "toggleLayoutAnimation:");
    // Dropping the stored preference makes the toggle start from the default, from which one
    // toggle leads to 0, no animation.
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey(LayoutAnimationTypePreferenceKey);
    ASSERT_TRUE(wc->tryToPerform("toggleLayoutAnimation:", &animate));
    ASSERT_EQ(LayoutManager::animationType(), 0);
    LayoutSettings(*m).setAutoLayout(LayoutInfo::AutoLayoutOn, nullptr);
    auto manager = LayoutManager::layoutManagerForModel(*m);
    int slides = 0;
    LayoutManager::setMoveAnimationHook([&](ZDModel&, const LayoutManager::MovedFrames&) { ++slides; });
    auto& loop = fnd::RunLoop::main();
    int step = 0;
    unsigned long appliedBefore = 0;
    auto idle = [&] { return LayoutManager::layoutsInFlight() == 0 && !wc->layoutCommands().hasPendingAutomaticLayout(); };
    loop.scheduleTimer(0.05, true, [&](fnd::Timer& t) {
        if (step == 0 && manager->layoutsApplied() >= 1 && idle()) {
            appliedBefore = manager->layoutsApplied();
            kit::MenuItem item("Add Sibling", "addSibling:");
            if (wc->validateMenuItem(item)) wc->perform(kit::Selector("addSibling:"), &item);
            step = 1;
        } else if (step == 1 && manager->layoutsApplied() > appliedBefore && idle()) {
            t.invalidate();
            app->terminate(nullptr);
        }
    });
    loop.scheduleTimer(15, false, [&](fnd::Timer&) { app->terminate(nullptr); });
    app->run({});
    // Cleared before the assertions, since a failed ASSERT would return and leave the preference
    // set for other tests.
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey(LayoutAnimationTypePreferenceKey);
    ASSERT_TRUE(app->hasTerminated());
    ASSERT_EQ(step, 1) << manager->status();
    EXPECT_EQ(outline(), "root(R(A Topic))");
    // The step check above shows that layouts did run, so zero calls means they were applied
    // without a slide.
    EXPECT_EQ(slides, 0);
    // Siblings side by side on one rank under their parent, apart.
    ASSERT_EQ(wc->selection().size(), 1u);
    const draw::Point sibling = wc->selection()[0]->center();
    EXPECT_NEAR(sibling.y, a->center().y, 1);
    EXPECT_GT(std::abs(sibling.x - a->center().x), 50);
}

}  // namespace
