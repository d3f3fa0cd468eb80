// The mode controller and the tools reach their document window only
// through what its owner hands in: the mode controller is given the window,
// the tools find it on the canvas view they work in. Here a view of its own,
// in a window of its own, is handed a fake document window.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelShapes/layout/ZDOutlineNode.h"
#include "canvas/GraphicView.h"
#include "gadgets.subproj/ZDArtboardTool.h"
#include "gadgets.subproj/ZDBezierPointsTool.h"
#include "gadgets.subproj/ZDDiagramTool.h"
#include "gadgets.subproj/ZDModeController.h"
#include "gadgets.subproj/ZDStyleTool.h"
#include "gadgets.subproj/ZDTool.h"
#include "kit/Application.h"
#include "kit/Event.h"
#include "kit/ScrollView.h"
#include "support/FakeDocumentWindow.h"

namespace {

int count(const std::vector<std::string>& calls, const std::string& call) {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

class ModeControllerDocumentWindow : public ::testing::Test {
protected:
    void SetUp() override {
        kit::Application::shared();
        portfolio.addModelAtIndex(0, nullptr);
        host.model.setPortfolio(&portfolio);
        host.model.setCurrentModel(portfolio.models()[0]);
        auto* scroll =
            host.window()->contentView()->addSubview(std::make_unique<ZoomScrollView>(draw::Rect{0, 0, 600, 400}));
        auto owned = std::make_unique<GraphicView>();
        gv = owned.get();
        scroll->setDocumentView(std::move(owned));
        gv->setDocumentWindow(&host, nullptr);
        gv->setViewModel(&host.model);
        host.canvasView = gv;
    }
    kit::Event press() {
        return kit::Event::mouse(kit::EventType::LeftMouseDown, {50, 50}, host.window(), 0, 1);
    }

    ZDPortfolio portfolio;
    FakeDocumentWindow host;
    GraphicView* gv = nullptr;
};

struct Presser : ZDTool {
    Presser() : ZDTool("Presser") {}
    bool mouseDown(const kit::Event&, GraphicView& view) override {
        pressedIn = &view;
        return true;
    }
    GraphicView* pressedIn = nullptr;
};

TEST_F(ModeControllerDocumentWindow, APressClosesTheGivenWindowsPopoverBeforeTheToolRuns) {
    ZDModeController modes(&host);
    auto* presser = static_cast<Presser*>(modes.addTool(std::make_unique<Presser>()));
    modes.setCurrentTool(presser, true);
    host.calls.clear();
    EXPECT_TRUE(modes.mouseDown(press(), *gv));
    EXPECT_EQ(presser->pressedIn, gv);
    EXPECT_EQ(count(host.calls, "closePopover"), 1);

    // Let go of its window (at the end of the program), it still hands the
    // press to its tool and asks no window.
    modes.setController(nullptr);
    host.calls.clear();
    presser->pressedIn = nullptr;
    EXPECT_TRUE(modes.mouseDown(press(), *gv));
    EXPECT_EQ(presser->pressedIn, gv);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(ModeControllerDocumentWindow, ToolsThatFollowThePointerAskTheViewsWindowForTheCursor) {
    ZDArtboardTool artboard;
    ZDBezierPointsTool points;
    ZDTool* tools[] = {&artboard, &points};
    const kit::Event moved = kit::Event::mouse(kit::EventType::MouseMoved, {60, 60}, host.window(), 0, 0);
    for (ZDTool* tool : tools) {
        host.modes->calls.clear();
        tool->mouseMoved(moved, *gv);
        EXPECT_EQ(count(host.modes->calls, "setCurrentCursor"), 1) << tool->label();

        // A view out of its window asks nothing.
        gv->setDocumentWindow(nullptr, nullptr);
        host.modes->calls.clear();
        tool->mouseMoved(moved, *gv);
        EXPECT_TRUE(host.modes->calls.empty()) << tool->label();
        gv->setDocumentWindow(&host, nullptr);
    }
}

// The diagramming tool adds its topic through the canvas sidebar of the
// view's window: it hands the sidebar the anchor's node (the outline's root
// with Command) and the relation the modifiers choose, places the topic the
// sidebar made at the click, joins further anchors to it and selects it.
// Without a sidebar nothing is made.
TEST_F(ModeControllerDocumentWindow, TheDiagramToolAddsItsTopicThroughTheViewsWindowsSidebar) {
    ZDModel* canvas = portfolio.models()[0].get();
    auto box = [&](double x, double y) {
        std::shared_ptr<Graphic> g = ShapedGraphic::graphicWithShapeName("Rectangle", {x, y, 60, 30});
        canvas->addGraphic(g, nullptr);
        return g;
    };
    auto a = box(50, 50), b = box(200, 50);
    auto root = std::make_shared<ZDOutlineNode>();
    host.sidebar.outline = std::make_shared<ZDOutlineTree>(root);
    auto aNode = host.sidebar.outline->insertChild(*root, 0).first;
    aNode->setGraphic(a);
    ZDSelection* sel = gv->selection();
    ASSERT_NE(sel, nullptr);
    auto lineJoins = [&](const Graphic* tail, const Graphic* head) {
        for (Graphic* g : canvas->allGraphics())
            if (auto* l = dynamic_cast<LineGraphic*>(g); l && l->tailGraphic() == tail && l->headGraphic() == head)
                return true;
        return false;
    };
    ZDDiagramTool tool;
    struct Case {
        const char* name;
        unsigned flags;
        int relation;
        ZDOutlineNode* node;
        bool fromB, toB;  // the line joining the second anchor and the new topic
    };
    namespace F = kit::EventModifierFlags;
    const Case cases[] = {
        {"child of the first anchor, joined from the second", 0, 0, aNode.get(), true, false},
        {"parent of the first anchor, joined to the second", F::Shift, 2, aNode.get(), false, true},
        {"sibling", F::Option, 1, aNode.get(), false, false},
        {"Command: a topic of the outline's root", F::Command, 0, root.get(), false, false},
    };
    for (const Case& c : cases) {
        auto made = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 40, 20});
        canvas->addGraphic(made, nullptr);
        host.sidebar.made = {made};
        host.sidebar.relationships.clear();
        sel->clearSelection();
        sel->selectGraphics({a, b});
        const draw::Point at{300, 250};
        EXPECT_EQ(tool.growAtPoint(at, c.flags, *gv), made) << c.name;
        ASSERT_EQ(host.sidebar.relationships.size(), 1u) << c.name;
        EXPECT_EQ(host.sidebar.relationships[0].relationship, c.relation) << c.name;
        EXPECT_EQ(host.sidebar.relationships[0].nodes, std::vector<ZDOutlineNode*>{c.node}) << c.name;
        const draw::Rect r = made->geometricBounds();
        EXPECT_NEAR(r.origin.x + r.width() / 2, at.x, 10) << c.name;
        EXPECT_NEAR(r.origin.y + r.height() / 2, at.y, 10) << c.name;
        EXPECT_EQ(lineJoins(b.get(), made.get()), c.fromB) << c.name;
        EXPECT_EQ(lineJoins(made.get(), b.get()), c.toB) << c.name;
        EXPECT_EQ(sel->selectedGraphics(), std::vector<std::shared_ptr<Graphic>>{made}) << c.name;
    }

    // A window without a sidebar: nothing is asked and nothing made.
    host.hasSidebar = false;
    host.sidebar.relationships.clear();
    EXPECT_EQ(tool.growAtPoint({300, 250}, 0, *gv), nullptr);
    EXPECT_TRUE(host.sidebar.relationships.empty());
}

// A stencil's shape is picked up by the style brush only when it is the
// current tool of the window the caller hands.
TEST_F(ModeControllerDocumentWindow, AStencilShapePicksUpOnlyWhileTheHandedWindowsToolIsTheBrush) {
    ZDStyleTool brush;
    ZDArtboardTool other;
    auto shape = std::dynamic_pointer_cast<SolidGraphic>(ShapedGraphic::graphicWithShapeName("Circle", {0, 0, 40, 40}));
    ASSERT_TRUE(shape);
    shape->setFillStyle(FillStyleElement::fillWithColor(draw::Color::blueColor()), nullptr);
    auto pickedFill = [&] {
        auto plain = std::dynamic_pointer_cast<SolidGraphic>(ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 9, 9}));
        plain->applyStyle(brush.pickedStyle(), nullptr);
        return plain->fillStyle() ? plain->fillStyle()->color() : draw::Color::clearColor();
    };
    auto red = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 9, 9});
    red->setFillStyle(FillStyleElement::fillWithColor(draw::Color::redColor()), nullptr);
    brush.pickStyleFromGraphic(*red);
    ASSERT_EQ(pickedFill(), draw::Color::redColor());
    host.modes->current = &other;
    EXPECT_FALSE(ZDStyleTool::pickUpFromStencilShape(*shape, host));
    EXPECT_EQ(pickedFill(), draw::Color::redColor());
    host.modes->current = &brush;
    EXPECT_TRUE(ZDStyleTool::pickUpFromStencilShape(*shape, host));
    EXPECT_EQ(pickedFill(), draw::Color::blueColor());
}

}  // namespace
