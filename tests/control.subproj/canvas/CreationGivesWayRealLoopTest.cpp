// A line or connected shape dragged out and released over empty canvas
// waits for the click that places its end, and the pen's shape for the
// click that places its next anchor. A click meant for something else
// gives the drawing up: one on the inspector's tabs, a sidebar row or a ruler
// (the canvas's window, beside its visible part), or in another window
// (with the desktop's activation of that window before it, or without).
// Nothing is made and nothing is left to undo, and the click then does
// what it does there. The desktop turning to another program gives the
// drawing up the same way, leaving the tool as Escape does. A click inside
// the visible canvas still places the end, and Escape still gives the
// drawing up. On the real event loop, the clicks as the window system
// delivers them; an alarm bounds a stall.

#include "CanvasInteractionSupport.h"

#include <unistd.h>

#include <algorithm>

#include "DravelShapes/ConnectedGraphic.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "ZorvInspector/ZIMatrix.h"
#include "control.subproj/GraphicViewController.h"
#include "gadgets.subproj/ZDGraphicTools.h"
#include "gadgets.subproj/ZDRulerView.h"
#include "inspectors.subproj/ZDInspectorViewController.h"
#include "inspectors.subproj/framework/ZDTabbedInspectorView.h"
#include "kit/NativeWidgetTesting.h"
#include "kit/RulerView.h"
#include "kit/ScrollView.h"
#include "sidebar/ZDCanvasController.h"
#include "support/RealLoopSteps.h"

using namespace interactiontest;

namespace {

using Steps = testsupport::RealLoopSteps;

enum class Way { InspectorTab, SidebarRow, Ruler, AnotherWindowActivatedFirst, AnotherWindow, AnotherProgram, InsideCanvas, Escape };

struct WayCase {
    Way way;
    const char* name;
    bool makesIt;  // the end placed: one new graphic, its creation to undo
};

const WayCase ways[] = {
    {Way::InspectorTab, "a click on an inspector tab", false},
    {Way::SidebarRow, "a click on a sidebar row", false},
    {Way::Ruler, "a drag from a ruler", false},
    {Way::AnotherWindowActivatedFirst, "a click in another window the desktop activated for it", false},
    {Way::AnotherWindow, "a click in another window", false},
    {Way::AnotherProgram, "the desktop turning to another program", false},
    {Way::InsideCanvas, "a click inside the visible canvas", true},
    {Way::Escape, "Escape", false},
};

class CreationGivesWay : public InteractionTest {
protected:
    void SetUp() override {
        InteractionTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(90);
        wc->setIsShowingInspectorSidebar(true);
        ZDRulerView::install();  // the program's rulers, whose marks start guides
        wc->graphicViewController()->setRulersShouldBeVisible(true);
        second = attach();
        second->showWindow(nullptr);
        display();
        wc->window()->display();
    }
    void TearDown() override {
        ::alarm(0);
        InteractionTest::TearDown();
        GraphicView::setRulerViewMaker({});
    }
    static draw::Point middleOf(const kit::View& v, draw::Rect r) {
        return v.convertPointToView({r.midX(), r.midY()}, nullptr);
    }
    draw::Point tabPoint(int column) const {
        ZIMatrix* m = wc->inspectorViewController()->tabbedInspectorView()->buttonMatrix();
        return middleOf(*m, m->cellFrameAtRow(0, column));
    }
    long layerRow() const {
        return wc->canvasController()->canvasOutlineView()->rowForItem(canvas->layers().front().get());
    }
    draw::Point layerRowPoint() const {
        ZDCanvasOutlineView* o = wc->canvasController()->canvasOutlineView();
        return middleOf(*o, o->rectOfRow(layerRow()));
    }
    std::vector<std::string> selectedTabs() const { return wc->inspectorViewController()->selectedTabIdentifiers(); }
    const std::vector<std::string>& tabs() const {
        return wc->inspectorViewController()->loadedTabbedInspector()->tabIdentifiers();
    }
    std::size_t graphicCount() const {
        std::size_t n = 0;
        for (const auto& l : canvas->layers()) n += l->graphics().size();
        return n;
    }
    // The press beside the canvas, or its alternative, as the user gives it.
    void giveWay(Way way, draw::Point inside) {
        kit::Window& w = *wc->window();
        switch (way) {
        case Way::InspectorTab: kit::testing::sendWindowSystemClick(w, tabPoint(1)); break;
        case Way::SidebarRow: kit::testing::sendWindowSystemClick(w, layerRowPoint()); break;
        case Way::Ruler: {
            // Pressed on the ruler's marks just above the canvas and dragged
            // down into it: a guide.
            const draw::Point top = win({gv->visibleRect().midX(), gv->visibleRect().minY()});
            const draw::Point on{top.x, top.y + 4};
            postAtWindow(kit::EventType::LeftMouseDown, on);
            postAtWindow(kit::EventType::LeftMouseDragged, win(guideAt()));
            postAtWindow(kit::EventType::LeftMouseUp, win(guideAt()));
            break;
        }
        case Way::AnotherWindowActivatedFirst:
            kit::testing::activateFromWindowSystem(*second->window());
            [[fallthrough]];
        case Way::AnotherWindow: {
            GraphicView* other = second->graphicView();
            kit::testing::sendWindowSystemClick(*second->window(), middleOf(*other, other->visibleRect()));
            break;
        }
        case Way::AnotherProgram: app->deactivate(); break;  // as kit does at the desktop's notice
        case Way::InsideCanvas: kit::testing::sendWindowSystemClick(w, win(inside)); break;
        case Way::Escape:
            app->postEvent(kit::Event::key(kit::EventType::KeyDown, "\x1b", "\x1b", 0, 53, false, &w));
            app->postEvent(kit::Event::key(kit::EventType::KeyUp, "\x1b", "\x1b", 0, 53, false, &w));
            break;
        }
    }
    // Where the ruler's guide is dragged to: low in the visible canvas.
    draw::Point guideAt() const {
        const draw::Rect v = gv->visibleRect();
        return {v.midX(), v.minY() + v.height() * 0.8};
    }
    // What the way's press did where it went.
    bool didItsOwnAction(Way way) const {
        switch (way) {
        case Way::InspectorTab: return selectedTabs() == std::vector<std::string>{tabs()[1]};
        case Way::SidebarRow: return wc->canvasController()->canvasOutlineView()->selectedRowIndexes().count(layerRow()) == 1;
        case Way::Ruler: return canvas->horizontalGuides().size() + canvas->verticalGuides().size() == 1;
        case Way::AnotherWindowActivatedFirst:
        case Way::AnotherWindow: return second->window()->isKeyWindow();
        case Way::AnotherProgram: return !app->isActive();
        case Way::InsideCanvas:
        case Way::Escape: return true;
        }
        return false;
    }
    // Back to where each case starts: the first window key with its canvas
    // focused, the first tab, no guide, nothing to undo, the tool.
    void reset(const std::shared_ptr<Graphic>& linePrototype, const char* toolLabel) {
        app->activate();
        kit::testing::activateFromWindowSystem(*wc->window());
        wc->window()->makeKeyAndOrderFront();
        wc->window()->makeFirstResponder(gv);
        wc->inspectorViewController()->setSelectedTabIdentifiers({tabs()[0]});
        while (!canvas->horizontalGuides().empty()) canvas->removeHorizontalGuide(canvas->horizontalGuides().front(), nullptr);
        while (!canvas->verticalGuides().empty()) canvas->removeVerticalGuide(canvas->verticalGuides().front(), nullptr);
        sel->clearSelection();
        dynamic_cast<ZDGraphicTool*>(modes()->toolWithLabel("Line"))->setPrototype(linePrototype);
        modes()->switchToTool(modes()->toolWithLabel(toolLabel), false);
        undo->removeAllActions();
    }

    DravelWindowController* second = nullptr;
};

struct Seen {
    std::size_t made = 0;
    bool canUndo = false;
    std::string undoName;
    bool ownAction = false;
    bool toolLoopOver = false;
    std::string tool;  // the current tool afterwards
};

TEST_F(CreationGivesWay, AClickBesideTheCanvasOrInAnotherWindowGivesUpTheDrawingAndDoesItsOwnAction) {
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    ASSERT_GE(tabs().size(), 2u);
    ASSERT_TRUE(gv->enclosingScrollView()->horizontalRulerView());
    ASSERT_GE(layerRow(), 0);
    const draw::Rect v = gv->visibleRect();
    const draw::Point a{v.minX() + 40, v.minY() + 40}, b{v.minX() + 120, v.minY() + 60}, bendAt{v.minX() + 100, v.minY() + 120},
        inside{v.minX() + 160, v.minY() + 140};
    auto* lineTool = dynamic_cast<ZDGraphicTool*>(modes()->toolWithLabel("Line"));
    ASSERT_TRUE(lineTool);
    ASSERT_TRUE(modes()->toolWithLabel("Pen"));
    const std::shared_ptr<Graphic> line = lineTool->prototype();
    auto connected = std::make_shared<ConnectedGraphic>();
    connected->setThickness(12, nullptr);
    auto bezier = LineGraphic::lineWithPoints({{0, 0}, {72, 0}});
    bezier->setLineType(3, nullptr);
    struct Drawing {
        const char* name;
        const char* tool;
        std::shared_ptr<Graphic> linePrototype;  // for the line tool
        bool bend = false;                       // an Option-click bends the line first
    };
    // The pen's anchors go click by click, a click inside the canvas adding
    // one: two placed, the third following the pointer.
    const Drawing drawings[] = {{"line", "Line", line},
                                {"Bézier line bent by an Option-click", "Line", bezier, true},
                                {"connected shape", "Line", connected},
                                {"pen shape", "Pen", nullptr}};
    struct Run {
        std::string what;
        const Drawing* drawing;
        WayCase way;
        Seen seen;
    };
    std::vector<Run> runs;
    for (const Drawing& d : drawings)
        for (const WayCase& c : ways)
            if (d.linePrototype || c.way != Way::InsideCanvas) runs.push_back({std::string(d.name) + ", " + c.name, &d, c, {}});
    std::vector<Steps::Step> steps;
    std::size_t before = 0;
    for (Run& r : runs) {
        const Drawing& d = *r.drawing;
        const Way way = r.way.way;
        Seen* s = &r.seen;
        steps.push_back([&] {
            reset(d.linePrototype ? d.linePrototype : line, d.tool);
            before = graphicCount();
            // No drags: the connected shape's loop leaves them queued and
            // follows the pointer on its periodic events.
            post(kit::EventType::LeftMouseDown, a);
            if (d.linePrototype) {
                post(kit::EventType::LeftMouseUp, b);
                if (d.bend) {
                    post(kit::EventType::LeftMouseDown, bendAt, kit::EventModifierFlags::Option);
                    post(kit::EventType::LeftMouseUp, bendAt, kit::EventModifierFlags::Option);
                }
            } else {
                post(kit::EventType::LeftMouseUp, a);
                post(kit::EventType::LeftMouseDown, b);
                post(kit::EventType::LeftMouseUp, b);
            }
        });
        steps.push_back(Steps::until(
            [&] { return gv->directEditing().creatingGraphic() != nullptr && app->queuedEventCount() == 0; },
            "the drawing waiting for its next click", [&, way] { giveWay(way, inside); }));
        steps.push_back(Steps::until(
            [&, way] { return gv->directEditing().creatingGraphic() == nullptr && didItsOwnAction(way); },
            "the drawing over and the press's own action done", [&, s, way] {
                s->made = graphicCount() - before;
                s->canUndo = undo->canUndo();
                s->undoName = undo->canUndo() ? undo->undoActionName() : "";
                s->ownAction = didItsOwnAction(way);
                s->toolLoopOver = true;
                s->tool = toolLabel();
            }));
    }
    const bool ran = testsupport::runRealLoopSteps(app, steps, 0.05, {std::string(fnd::CommonModes)});
    EXPECT_TRUE(ran);
    ASSERT_TRUE(app->hasTerminated());
    auto escapeRun = [&](const Drawing* d) -> const Run& {
        return *std::find_if(runs.begin(), runs.end(), [&](const Run& r) { return r.drawing == d && r.way.way == Way::Escape; });
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.what);
        const Seen& s = r.seen;
        if (r.way.way == Way::AnotherProgram) {
            EXPECT_EQ(s.tool, escapeRun(r.drawing).seen.tool) << "the tool as after Escape";
        }
        EXPECT_TRUE(s.toolLoopOver);
        EXPECT_TRUE(s.ownAction);
        if (r.way.makesIt) {
            EXPECT_EQ(s.made, 1u);
            EXPECT_EQ(s.undoName, "Create");
        } else {
            EXPECT_EQ(s.made, 0u) << "nothing is made";
            // The ruler's guide is the only thing to undo there.
            if (r.way.way == Way::Ruler) EXPECT_NE(s.undoName, "Create");
            else EXPECT_FALSE(s.canUndo) << s.undoName;
        }
    }
}

}  // namespace
