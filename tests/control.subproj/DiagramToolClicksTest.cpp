// The diagramming tool growing the canvas's outline through the window's
// sidebar controller: the topic grown from, the extra lines from further
// selected graphics, placing, and one undo step each.

#include "tests/control.subproj/canvas/CanvasInteractionSupport.h"

#include <cmath>

#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelShapes/layout/ZDOutlineNode.h"
#include "foundation/UndoManager.h"
#include "gadgets.subproj/ZDDiagramTool.h"
#include "sidebar/ZDCanvasController.h"
#include "sidebar/ZDOutliningSidebarLogicProvider.h"

using namespace controltest;
using namespace interactiontest;

namespace {

namespace F = kit::EventModifierFlags;
using R = ZDDiagramTool::Relation;
using C = ZDDiagramTool::CursorKind;

class DiagramToolClicks : public InteractionTest {
protected:
    void SetUp() override {
        InteractionTest::SetUp();
        modes()->switchToTool(modes()->toolWithLabel("Diagramming"), true);
        ASSERT_EQ(toolLabel(), "Diagramming");
        cc = wc->canvasController();
        ASSERT_NE(cc, nullptr);
        ASSERT_EQ(ZDDiagramTool::canvasControllerForGraphicView(*gv), cc);
    }
    // The graphic of the topic above g's in the sidebar's outline (null for a top-level topic).
    Graphic* outlineParent(const Graphic* g) {
        auto tree = cc->outliningLogicProvider().outlineForModel(*canvas);
        ZDOutlineNode* node = tree->rootNode()->descendantNodeForGraphic(g);
        EXPECT_NE(node, nullptr);
        return node && node->parentNode() ? node->parentNode()->graphic().get() : nullptr;
    }
    bool lineBetween(const Graphic* tail, const Graphic* head) {
        for (Graphic* g : canvas->allGraphics())
            if (auto* l = dynamic_cast<LineGraphic*>(g); l && l->tailGraphic() == tail && l->headGraphic() == head)
                return true;
        return false;
    }
    std::size_t lineCount() {
        std::size_t n = 0;
        for (Graphic* g : canvas->allGraphics()) n += dynamic_cast<LineGraphic*>(g) != nullptr;
        return n;
    }
    std::shared_ptr<Graphic> selectedOne() {
        const auto& s = sel->selectedGraphics();
        return s.size() == 1 ? s.front() : nullptr;
    }
    ZDCanvasController* cc = nullptr;
};

TEST_F(DiagramToolClicks, EachClickAddsTheRelatedTopicAsOneUndoStep) {
    auto a = addBox(canvas, 100, 100);
    auto b = addBox(canvas, 300, 100);
    auto a1 = addBox(canvas, 100, 250);
    canvas->addGraphic(LineGraphic::lineWithPoints({{125, 120}, {125, 270}}), nullptr);
    for (Graphic* g : canvas->allGraphics())
        if (auto* l = dynamic_cast<LineGraphic*>(g)) l->setTail(a.get(), nullptr), l->setHead(a1.get(), nullptr);
    ASSERT_EQ(outlineParent(a1.get()), a.get());
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<Graphic>> selected;
        unsigned flags;
        Graphic* parent;  // the new topic's parent in the outline
        std::size_t newLines;
    };
    const Case cases[] = {
        {"nothing selected: a top-level topic", {}, 0, nullptr, 0},
        {"child", {a}, 0, a.get(), 1},
        {"sibling", {a1}, F::Option, a.get(), 1},
        {"Command ignores the selection", {a1}, F::Command, nullptr, 0},
        {"Command-Option adds a child", {a1}, F::Command | F::Option, nullptr, 0},
        {"child of the first, joined to the second", {a, b}, 0, a.get(), 2},
    };
    int i = 0;
    for (const Case& c : cases) {
        // Each on empty canvas, away from the topics made before.
        const draw::Point at{250.0 + 120 * (i % 3), 400.0 + 100 * (i / 3)};
        ASSERT_TRUE(draw::pointInRect(at, gv->visibleRect())) << at.x << "," << at.y;
        ++i;
        sel->clearSelection();
        sel->selectGraphics(c.selected);
        const std::size_t before = canvas->allGraphics().size(), linesBefore = lineCount();
        undo->removeAllActions();
        click(at, c.flags);
        auto made = selectedOne();
        ASSERT_TRUE(made) << c.name;
        EXPECT_NE(made, a) << c.name;
        // (Joined to two, the new topic's place in the outline is the outline's choice.)
        if (c.selected.size() < 2) {
            EXPECT_EQ(outlineParent(made.get()), c.parent) << c.name;
        }
        EXPECT_EQ(lineCount(), linesBefore + c.newLines) << c.name;
        if (c.parent) {
            EXPECT_TRUE(lineBetween(c.parent, made.get())) << c.name;
        }
        if (c.selected.size() > 1) {
            EXPECT_TRUE(lineBetween(c.selected[1].get(), made.get())) << c.name;
        }
        // Centred on the click, rounded down, snapped.
        const draw::Rect r = made->geometricBounds();
        EXPECT_EQ(r.origin, gv->nearestInterestingPoint({std::floor(at.x - r.width() / 2), std::floor(at.y - r.height() / 2)}))
            << c.name;
        // One step: undo takes the topic and all its lines, redo brings them back.
        EXPECT_EQ(undo->undoActionName(), "Create") << c.name;
        const std::size_t after = canvas->allGraphics().size();
        undo->undo();
        EXPECT_EQ(canvas->allGraphics().size(), before) << c.name;
        EXPECT_FALSE(undo->canUndo()) << c.name;
        undo->redo();
        EXPECT_EQ(canvas->allGraphics().size(), after) << c.name;
        EXPECT_EQ(made->geometricBounds(), r) << c.name;
    }
}

TEST_F(DiagramToolClicks, TheToolTipCarriesTheHotKey) {
    const std::string tip = modes()->currentTool()->toolTip();
    EXPECT_EQ(tip.rfind("Diagram", 0), 0u) << tip;
    EXPECT_NE(tip.find(modes()->currentTool()->parentheticalHotKeyString() +
                       ": Create connected graphics in the current Diagram Style"),
              std::string::npos)
        << tip;
    EXPECT_EQ(tip.find("%@"), std::string::npos) << tip;
}

TEST_F(DiagramToolClicks, ParentsAndSpousesGoWhereTheOutlineSays) {
    auto a = addBox(canvas, 100, 100);
    auto b = addBox(canvas, 300, 100);
    sel->selectGraphics({a, b});
    click({300, 400}, F::Shift);
    auto parent = selectedOne();
    ASSERT_TRUE(parent);
    EXPECT_EQ(outlineParent(a.get()), parent.get());
    EXPECT_TRUE(lineBetween(parent.get(), a.get()));
    EXPECT_TRUE(lineBetween(parent.get(), b.get()));  // the second anchor joined by a line
    // A spouse comes from the outline alone: its line from the topic, none
    // from a second selected graphic.
    sel->clearSelection();
    sel->selectGraphics({a, b});
    const std::size_t before = canvas->allGraphics().size();
    click({500, 400}, F::Option | F::Shift);
    auto spouse = selectedOne();
    ASSERT_TRUE(spouse);
    EXPECT_NE(spouse, a);
    EXPECT_EQ(canvas->allGraphics().size(), before + 2);
    EXPECT_TRUE(lineBetween(a.get(), spouse.get()));
    EXPECT_FALSE(lineBetween(b.get(), spouse.get()));
}

TEST_F(DiagramToolClicks, LockedGraphicsNeitherStopCreationNorAnchorIt) {
    auto a = addBox(canvas, 100, 100);
    auto locked = addBox(canvas, 300, 300);
    locked->setIsLocked(true, nullptr);
    sel->selectGraphics({locked});
    const std::size_t before = canvas->allGraphics().size();
    click({325, 320});  // on the locked graphic
    auto made = selectedOne();
    ASSERT_TRUE(made);
    EXPECT_NE(made, locked);
    EXPECT_EQ(canvas->allGraphics().size(), before + 1);  // a top-level topic, no line
    EXPECT_EQ(outlineParent(made.get()), nullptr);
    // A click on an unlocked graphic only selects it.
    click({120, 120});
    EXPECT_EQ(selectedOne(), a);
    EXPECT_EQ(canvas->allGraphics().size(), before + 1);
    // A locked graphic in front is what the click meets, not the one behind.
    auto front = addBox(canvas, 110, 110);
    front->setIsLocked(true, nullptr);
    sel->clearSelection();
    click({130, 130});
    ASSERT_TRUE(selectedOne());
    EXPECT_NE(selectedOne(), a);
    EXPECT_NE(selectedOne(), front);
    EXPECT_EQ(canvas->allGraphics().size(), before + 3);
}

TEST_F(DiagramToolClicks, TheNewGraphicFollowsThePointerUntilRelease) {
    auto a = addBox(canvas, 100, 100);
    sel->selectGraphics({a});
    dragPath({300, 300}, {{340, 320}, {400, 360}});
    auto made = selectedOne();
    ASSERT_TRUE(made);
    EXPECT_EQ(outlineParent(made.get()), a.get());
    const draw::Point c = made->geometricBounds().center();
    EXPECT_NEAR(c.x, 400, 2);
    EXPECT_NEAR(c.y, 360, 2);
}


TEST_F(DiagramToolClicks, NewTopicsGoOntoAVisibleLayerAndChainBelowEachOther) {
    // The bottom layer holds a topic and is hidden; the layer in front of it
    // is the active one.
    ZDLayer* bottom = canvas->activeLayer();
    ASSERT_NE(bottom, nullptr);
    auto hiddenTopic = addBox(canvas, 100, 100);
    ASSERT_EQ(hiddenTopic->layer(), bottom);
    ZDLayer* front = canvas->addLayerAtCombinedIndex(0, nullptr).get();
    ASSERT_NE(front, bottom);
    canvas->setActiveLayer(front);
    bottom->setIsVisible(false, nullptr);
    sel->clearSelection();

    const std::size_t linesBefore = lineCount();
    std::shared_ptr<Graphic> previous;
    const draw::Point clicks[] = {{300, 200}, {300, 320}, {300, 440}};
    for (const draw::Point& at : clicks) {
        click(at);
        auto made = selectedOne();
        ASSERT_TRUE(made) << at.y;
        ASSERT_NE(made->layer(), nullptr) << at.y;
        EXPECT_TRUE(made->layer()->isVisible()) << at.y;
        EXPECT_NE(made->layer(), bottom) << at.y;
        if (previous) {
            // The topic made before is an anchor: the clicks grow a chain.
            EXPECT_EQ(outlineParent(made.get()), previous.get()) << at.y;
            EXPECT_TRUE(lineBetween(previous.get(), made.get())) << at.y;
        }
        previous = made;
    }
    EXPECT_EQ(lineCount(), linesBefore + 2);
    EXPECT_EQ(hiddenTopic->layer(), bottom);
}

}  // namespace
