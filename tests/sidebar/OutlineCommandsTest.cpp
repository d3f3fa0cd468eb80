// The Outline view of a canvas sidebar of its own: topics as rows, the
// outline's commands from the sidebar, its keys and the canvas view, each one
// undo step that puts the document back exactly and redoes it.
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
#include "tests/sidebar/SidebarHost.h"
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

using canvashost::addBox;

namespace {

using outlinetest::firstDifference;
using outlinetest::textOf;

// Canvas 1: R1 -> A; A -> B, A -> C; R2 alone. Canvas 2: X alone.
class OutlineCommandsTest : public sidebarhost::SidebarHostTest, public outlinetest::OutlineDriver {
public:
    using outlinetest::OutlineDriver::key;
    using outlinetest::OutlineDriver::turn;

    void SetUp() override {
        SidebarHostTest::SetUp();
        open(2);
        window()->display();
        m = canvasAt(0);
        c = addBox(m, 160, 200, "C");
        r2 = addBox(m, 400, 0, "R2");
        b = addBox(m, 0, 200, "B");
        a = addBox(m, 80, 100, "A");
        r1 = addBox(m, 80, 0, "R1");
        join(r1, a);
        join(a, b);
        join(a, c);
        x = addBox(canvasAt(1), 0, 0, "X");
        undo->removeAllActions();
        cc->setViewType(2);
        turn();
        expandAll();
        window()->display();
    }
    ZDCanvasOutlineView* outlineView() override { return o; }
    ZDCanvasController* outlineSidebar() override { return cc; }
    ZDPortfolio& outlinePortfolio() override { return portfolio; }
    fnd::UndoManager* outlineUndoManager() override { return undo; }
    kit::Window* outlineWindow() override { return window(); }
    void join(const std::shared_ptr<Graphic>& tail, const std::shared_ptr<Graphic>& head) {
        outlinetest::join(m, tail.get(), head.get());
    }
    ZDModel* m = nullptr;
    std::shared_ptr<Graphic> r1, r2, a, b, c, x;
};

TEST_F(OutlineCommandsTest, RowsShowEveryCanvasAsAnOutlineOfTopics) {
    EXPECT_EQ(rows(), "Canvas 1(R1(A(B C)) R2) Canvas 2(X)");
    // A canvas without topics shows its placeholder.
    canvasAt(1)->removeGraphics({x.get()}, nullptr);
    turn();
    EXPECT_EQ(rows(), "Canvas 1(R1(A(B C)) R2) Canvas 2(-)");
    // Selecting topic rows selects their shapes.
    selectRows({b, c});
    const auto& selected = (&host.model)->currentSelection()->selectedGraphics();
    EXPECT_EQ(selected.size(), 2u);
    EXPECT_TRUE((&host.model)->currentSelection()->graphicIsSelected(b.get()));
    // And the canvas selection selects their rows.
    (&host.model)->currentSelection()->clearAndSelectGraphic(r2);
    turn();
    ASSERT_EQ(o->selectedRowIndexes().size(), 1u);
    EXPECT_EQ(o->graphicOfItem(o->itemAtRow(*o->selectedRowIndexes().begin())), r2.get());
}

TEST_F(OutlineCommandsTest, RelatedTopicsAreMadeAndUndoneAsOneStep) {
    struct Case {
        const char* what;
        void (ZDCanvasController::*command)(kit::Object*);
        std::shared_ptr<Graphic> OutlineCommandsTest::*of;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"a child", &ZDCanvasController::addChildren, &OutlineCommandsTest::a,
         "Canvas 1(R1(A(B C Topic)) R2) Canvas 2(X)"},
        {"a sibling", &ZDCanvasController::addSiblings, &OutlineCommandsTest::b,
         "Canvas 1(R1(A(B Topic C)) R2) Canvas 2(X)"},
        {"a top-level sibling", &ZDCanvasController::addSiblings, &OutlineCommandsTest::r2,
         "Canvas 1(R1(A(B C)) R2 Topic) Canvas 2(X)"},
        {"a parent", &ZDCanvasController::addParents, &OutlineCommandsTest::r2,
         "Canvas 1(R1(A(B C)) Topic(R2)) Canvas 2(X)"},
        {"a spouse", &ZDCanvasController::addSpouses, &OutlineCommandsTest::b,
         "Canvas 1(R1(A(B(Topic) C)) R2) Canvas 2(X)"},
        {"an aunt", &ZDCanvasController::addAunts, &OutlineCommandsTest::b,
         "Canvas 1(R1(A(B C) Topic) R2) Canvas 2(X)"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        selectRows({this->*k.of});
        ZDCanvasController* controller = cc;
        auto command = k.command;
        doUndoRedo([controller, command] { (controller->*command)(nullptr); });
        EXPECT_EQ(rows(), k.expected);
        // The one new topic is selected on the canvas, its row being edited.
        auto sel = (&host.model)->currentSelection();
        ASSERT_EQ(sel->selectedGraphics().size(), 1u);
        const std::shared_ptr<Graphic> made = sel->selectedGraphics().front();
        EXPECT_EQ(textOf(made.get()), "Topic");
        EXPECT_EQ(made->geometricBounds().size, (draw::Size{100, 50}));
        if (o->isEditing()) o->endTitleEditing(false);
        undo->undo();
        turn();
        EXPECT_EQ(rows(), "Canvas 1(R1(A(B C)) R2) Canvas 2(X)");
        undo->removeAllActions();
    }
}

TEST_F(OutlineCommandsTest, AnAuntOfATopLevelTopicIsNotMade) {
    selectRows({r1});
    const fnd::Value before = plist();
    EXPECT_TRUE(cc->addRelationship(OutliningSidebarLogicProvider::Aunt, {topic(r1)}).empty());
    EXPECT_TRUE(plist() == before);
    EXPECT_FALSE(undo->canUndo());
    EXPECT_FALSE(cc->validateOutlineCommand("addAunts:"));
    // The last selected topic decides: its grandparent must be a topic.
    struct Case {
        std::vector<std::shared_ptr<Graphic>> selected;
        bool valid;
    };
    const Case cases[] = {{{a}, false}, {{b}, true}, {{a, b}, true}, {{b, r2}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected.size());
        selectRows(c.selected);
        EXPECT_EQ(cc->validateOutlineCommand("addAunts:"), c.valid);
    }
}

TEST_F(OutlineCommandsTest, TopicsOnTwoCanvasesAreOneStep) {
    doUndoRedo([&] { cc->addRelationship(OutliningSidebarLogicProvider::Child, {topic(r2), topic(x)}); });
    EXPECT_EQ(rows(), "Canvas 1(R1(A(B C)) R2(Topic)) Canvas 2(X(Topic))");
}

// A topic made between two siblings lies beside the one before it, and the
// siblings after it (with what hangs from them) make room: no two topics end
// up on one spot, and the rows keep their order.
TEST_F(OutlineCommandsTest, ATopicMadeBetweenSiblingsCoversNone) {
    auto d = addBox(m, 200, 100, "D");
    auto e = addBox(m, 300, 200, "E");
    join(r1, d);
    join(d, e);
    undo->removeAllActions();
    turn();
    expandAll();
    ASSERT_EQ(rows(), "Canvas 1(R1(A(B C) D(E)) R2) Canvas 2(X)");
    struct Case {
        const char* what;
        void (ZDCanvasController::*command)(kit::Object*);
        std::shared_ptr<Graphic> OutlineCommandsTest::*of;
        const char* expected;
    };
    const Case cases[] = {
        {"a sibling", &ZDCanvasController::addSiblings, &OutlineCommandsTest::b,
         "Canvas 1(R1(A(B Topic C) D(E)) R2) Canvas 2(X)"},
        {"an aunt", &ZDCanvasController::addAunts, &OutlineCommandsTest::b,
         "Canvas 1(R1(A(B C) Topic D(E)) R2) Canvas 2(X)"},
    };
    auto overlaps = [&] {
        std::vector<std::pair<Graphic*, draw::Rect>> topics;
        for (const auto& g : m->graphics())
            if (dynamic_cast<ShapedGraphic*>(g.get())) topics.emplace_back(g.get(), g->frame());
        std::string out;
        for (std::size_t i = 0; i < topics.size(); ++i)
            for (std::size_t j = i + 1; j < topics.size(); ++j) {
                const draw::Rect& p = topics[i].second;
                const draw::Rect& q = topics[j].second;
                if (p.minX() < q.maxX() && q.minX() < p.maxX() && p.minY() < q.maxY() && q.minY() < p.maxY())
                    out += textOf(topics[i].first) + " on " + textOf(topics[j].first) + "; ";
            }
        return out;
    };
    ASSERT_EQ(overlaps(), "");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        selectRows({this->*k.of});
        ZDCanvasController* controller = cc;
        auto command = k.command;
        doUndoRedo([controller, command] { (controller->*command)(nullptr); });
        if (o->isEditing()) o->endTitleEditing(false);
        turn();
        EXPECT_EQ(rows(), k.expected);
        EXPECT_EQ(overlaps(), "");
        // Undo puts every topic back where it was.
        undo->undo();
        turn();
        EXPECT_EQ(rows(), "Canvas 1(R1(A(B C) D(E)) R2) Canvas 2(X)");
        EXPECT_EQ(d->frame().origin, (draw::Point{200, 100}));
        EXPECT_EQ(e->frame().origin, (draw::Point{300, 200}));
        EXPECT_EQ(c->frame().origin, (draw::Point{160, 200}));
        undo->removeAllActions();
    }
}

TEST_F(OutlineCommandsTest, NewTopicGoesAfterOrBeforeTheSelection) {
    selectRows({b});
    doUndoRedo([&] { cc->newItem(nullptr); });
    EXPECT_EQ(rows(), "Canvas 1(R1(A(B Topic C)) R2) Canvas 2(X)");
    if (o->isEditing()) o->endTitleEditing(false);
    undo->removeAllActions();
    // Rows read again from the canvas show siblings in their order of places:
    // a topic made before the first child lies before it, and one made before
    // a later child lies before that child too.
    struct Before {
        std::shared_ptr<Graphic> OutlineCommandsTest::*of;
        const char* expected;
    };
    for (const Before& k : {Before{&OutlineCommandsTest::b, "Canvas 1(R1(A(Topic B Topic C)) R2) Canvas 2(X)"},
                            Before{&OutlineCommandsTest::c, "Canvas 1(R1(A(Topic B Topic Topic C)) R2) Canvas 2(X)"}}) {
        SCOPED_TRACE(textOf((this->*k.of).get()));
        selectRows({this->*k.of});
        doUndoRedo([&] { cc->newItemBeforeSelection(nullptr); });
        EXPECT_EQ(rows(), k.expected);
        // The new topic is the one selected, right before the topic it was made before.
        ASSERT_EQ(o->selectedRowIndexes().size(), 1u);
        const long row = *o->selectedRowIndexes().begin();
        EXPECT_EQ(textOf(o->graphicOfItem(o->itemAtRow(row))), "Topic");
        EXPECT_EQ(o->graphicOfItem(o->itemAtRow(row + 1)), (this->*k.of).get());
        if (o->isEditing()) o->endTitleEditing(false);
        undo->removeAllActions();
    }
    // With nothing selected: at the end of the current canvas's top level.
    ::setSelectedItems(*o, {});
    (&host.model)->currentSelection()->clearAndSelectGraphics({});
    cc->newItem(nullptr);
    turn();
    EXPECT_EQ(rows(), "Canvas 1(R1(A(Topic B Topic Topic C)) R2 Topic) Canvas 2(X)");
}

TEST_F(OutlineCommandsTest, IndentAndOutdentMoveTopicsWithTheirChildren) {
    selectRows({c});
    doUndoRedo([&] { cc->insertTabAndEdit(false); }, "Indent");
    EXPECT_EQ(rows(), "Canvas 1(R1(A(B(C))) R2) Canvas 2(X)");
    undo->removeAllActions();
    // Outdenting B puts it beside A, under R1.
    selectRows({b});
    doUndoRedo([&] { cc->insertBacktabAndEdit(false); }, "Outdent");
    // Siblings come in the canvas's order of places (left to right here).
    EXPECT_EQ(rows(), "Canvas 1(R1(B(C) A) R2) Canvas 2(X)");
}

TEST_F(OutlineCommandsTest, MovedTopicsStaySelected) {
    selectRows({c});
    cc->insertTabAndEdit(false);
    turn();
    auto selectedTopics = [&] {
        std::vector<Graphic*> out;
        for (long row : o->selectedRowIndexes()) out.push_back(o->graphicOfItem(o->itemAtRow(row)));
        return out;
    };
    EXPECT_EQ(selectedTopics(), (std::vector<Graphic*>{c.get()}));
    cc->insertBacktabAndEdit(false);
    turn();
    EXPECT_EQ(selectedTopics(), (std::vector<Graphic*>{c.get()}));
}

TEST_F(OutlineCommandsTest, TopicsOfOneParentIndentUnderOneSibling) {
    // A's children B, C, D, E (left to right): indenting the second and the
    // fourth makes both children of the first, in their order.
    auto d = addBox(m, 300, 200, "D");
    auto e = addBox(m, 400, 200, "E");
    join(a, d);
    join(a, e);
    turn();
    undo->removeAllActions();
    ASSERT_EQ(rows(), "Canvas 1(R1(A(B C D E)) R2) Canvas 2(X)");
    selectRows({c, e});
    doUndoRedo([&] { cc->insertTabAndEdit(false); }, "Indent");
    EXPECT_EQ(rows(), "Canvas 1(R1(A(B(C E) D)) R2) Canvas 2(X)");
    undo->removeAllActions();
    // Outdenting B and D together: both go to R1 beside A (siblings in their order of places).
    selectRows({b, d});
    doUndoRedo([&] { cc->insertBacktabAndEdit(false); }, "Outdent");
    EXPECT_EQ(rows(), "Canvas 1(R1(B(C E) A D) R2) Canvas 2(X)");
}

TEST_F(OutlineCommandsTest, EveryCanvasAnswersTheDocumentsUndoManager) {
    // The snapshots of a move and the move itself are recorded in one place.
    for (ZDModel* canvas : o->canvases()) EXPECT_EQ(canvas->undoManager(), undo);
}

TEST_F(OutlineCommandsTest, OutdentAdoptsTheLaterSiblings) {
    // B leaves A for R1 and takes its later sibling C with it.
    selectRows({b});
    doUndoRedo([&] { cc->insertBacktabAndEdit(false); }, "Outdent");
    // Siblings come in the canvas's order of places (left to right here).
    EXPECT_EQ(rows(), "Canvas 1(R1(B(C) A) R2) Canvas 2(X)");
}

TEST_F(OutlineCommandsTest, TopicsThatCannotMoveStay) {
    struct Case {
        const char* what;
        std::shared_ptr<Graphic> OutlineCommandsTest::*topic;
        bool indent;
    };
    for (const Case& k : {Case{"a first child is not indented", &OutlineCommandsTest::b, true},
                          Case{"a top-level topic is not outdented", &OutlineCommandsTest::r1, false},
                          Case{"the first top-level topic is not indented", &OutlineCommandsTest::r1, true}}) {
        SCOPED_TRACE(k.what);
        selectRows({this->*k.topic});
        const fnd::Value before = plist();
        if (k.indent) cc->insertTabAndEdit(false);
        else cc->insertBacktabAndEdit(false);
        turn();
        EXPECT_TRUE(plist() == before);
        EXPECT_EQ(rows(), "Canvas 1(R1(A(B C)) R2) Canvas 2(X)");
    }
}

TEST_F(OutlineCommandsTest, TheOutlinesKeysAddIndentAndOutdent) {
    selectRows({c});
    o->keyDown(key("\t"));
    turn();
    EXPECT_EQ(rows(), "Canvas 1(R1(A(B(C))) R2) Canvas 2(X)");
    selectRows({c});
    o->keyDown(key("\t", kit::EventModifierFlags::Shift));
    turn();
    EXPECT_EQ(rows(), "Canvas 1(R1(A(B C)) R2) Canvas 2(X)");
    selectRows({r2});
    o->keyDown(key("\r"));
    turn();
    EXPECT_TRUE(o->isEditing());
    o->endTitleEditing(false);
    EXPECT_EQ(rows(), "Canvas 1(R1(A(B C)) R2 Topic) Canvas 2(X)");
    selectRows({r2});
    o->keyDown(key("\r", kit::EventModifierFlags::Shift));
    turn();
    if (o->isEditing()) o->endTitleEditing(false);
    EXPECT_EQ(rows(), "Canvas 1(R1(A(B C)) Topic R2 Topic) Canvas 2(X)");
    // Ctrl-Return renames the selected topic and adds none.
    selectRows({r2});
    o->keyDown(key("\r", kit::EventModifierFlags::Command));
    turn();
    EXPECT_TRUE(o->isEditing());
    EXPECT_EQ(o->editedRow(), o->rowForItem(topic(r2)));
    o->endTitleEditing(false);
    EXPECT_EQ(rows(), "Canvas 1(R1(A(B C)) Topic R2 Topic) Canvas 2(X)");
}

TEST_F(OutlineCommandsTest, EditingATopicRowSetsItsText) {
    selectRows({b});
    const long row = o->rowForItem(topic(b));
    ASSERT_GE(row, 0);
    o->commitName(o->itemAtRow(row), "Bee");
    EXPECT_EQ(textOf(b.get()), "Bee");
    undo->undo();
    EXPECT_EQ(textOf(b.get()), "B");
}

TEST_F(OutlineCommandsTest, AReadOnlyDocumentChangesNothing) {
    (&host.model)->setReadOnly(true);
    selectRows({a});
    const fnd::Value before = plist();
    EXPECT_FALSE(cc->validateOutlineCommand("addChildren:"));
    cc->addChildren(nullptr);
    cc->newItem(nullptr);
    cc->insertTabAndEdit(false);
    cc->insertBacktabAndEdit(false);
    turn();
    EXPECT_TRUE(plist() == before);
}

TEST_F(OutlineCommandsTest, TheTargetOfADropShowsItsNewChild) {
    drop({b}, rowOf(r2));
    // R2's row is open, B's row selected with its shape.
    kit::OutlineItem r2Row = nullptr, bRow = nullptr;
    for (long row = 0; row < o->numberOfRows(); ++row) {
        Graphic* g = o->graphicOfItem(o->itemAtRow(row));
        if (g == r2.get()) r2Row = o->itemAtRow(row);
        if (g == b.get()) bRow = o->itemAtRow(row);
    }
    ASSERT_NE(r2Row, nullptr);
    EXPECT_TRUE(o->isItemExpanded(r2Row));
    ASSERT_NE(bRow, nullptr);
    EXPECT_TRUE(o->isRowSelected(o->rowForItem(bRow)));
    EXPECT_TRUE((&host.model)->currentSelection()->graphicIsSelected(b.get()));
}

// A selected topic whose row moves (undoing a drop puts it back in its old
// place) stays selected: the pass does not select the row number it had,
// which now shows another topic.
TEST_F(OutlineCommandsTest, ASelectedTopicThatChangesRowsStaysSelected) {
    auto sel = (&host.model)->currentSelection();
    sel->clearAndSelectGraphics({b});
    turn();
    ASSERT_EQ(rows(), "Canvas 1(R1(A(B C)) R2) Canvas 2(X)");
    ASSERT_EQ(o->graphicOfItem(o->itemAtRow(o->selectedRow())), b.get());
    // B leaves A for R1, taking a row above A's.
    for (Graphic* l : b->connectedLinelikeGraphics()) m->removeGraphics({l}, nullptr);
    join(r1, b);
    turn();
    ASSERT_EQ(rows(), "Canvas 1(R1(B A(C)) R2) Canvas 2(X)");
    ASSERT_TRUE(sel->graphicIsSelected(b.get()));
    ASSERT_EQ(o->selectedRowIndexes().size(), 1u);
    EXPECT_EQ(textOf(o->graphicOfItem(o->itemAtRow(o->selectedRow()))), "B");
}

// A topic selected on the canvas while its row is hidden in a collapsed one:
// the sidebar selects the current canvas's row, never nothing.
TEST_F(OutlineCommandsTest, ATopicHiddenInACollapsedRowSelectsTheCanvasRow) {
    auto sel = (&host.model)->currentSelection();
    sel->clearAndSelectGraphics({c});
    turn();
    ASSERT_EQ(o->graphicOfItem(o->itemAtRow(o->selectedRow())), c.get());
    o->collapseItem(rowOf(a));
    o->collapseItem(o->itemAtRow(o->rowForItem(m) + 1));  // R1
    sel->clearAndSelectGraphics({b});
    turn();
    ASSERT_EQ(o->selectedRowIndexes().size(), 1u);
    EXPECT_EQ(o->itemAtRow(o->selectedRow()), static_cast<kit::OutlineItem>(m));
}

TEST_F(OutlineCommandsTest, ATopicDroppedOnAnotherMovesWithItsSubtree) {
    kit::DragOperation op = kit::DragOperationNone;
    doUndoRedo([&] { op = drop({a}, rowOf(r2)); });
    EXPECT_EQ(op, kit::DragOperationMove);
    EXPECT_EQ(rows(), "Canvas 1(R1 R2(A(B C))) Canvas 2(X)");
    // The old parent's line went, the new parent's came: one line into A, from R2.
    int intoA = 0;
    for (Graphic* l : a->connectedLinelikeGraphics())
        if (l->model() && static_cast<LineGraphic*>(l)->headGraphic() == a.get()) {
            ++intoA;
            EXPECT_EQ(static_cast<LineGraphic*>(l)->tailGraphic(), r2.get());
        }
    EXPECT_EQ(intoA, 1);
}

TEST_F(OutlineCommandsTest, ATopicDroppedOnACanvasGoesToItsTopLevel) {
    doUndoRedo([&] { drop({b}, m); });
    EXPECT_EQ(rows(), "Canvas 1(B R1(A(C)) R2) Canvas 2(X)");
}

TEST_F(OutlineCommandsTest, ATopicMovedToAnotherCanvasLeavesItsOwn) {
    const std::size_t before = m->allGraphics().size();
    doUndoRedo([&] { drop({a}, rowOf(x)); });
    // A, B, C and their lines (R1's to A too, which would lead nowhere) left canvas 1; copies hang from X.
    EXPECT_EQ(m->allGraphics().size(), before - 6);
    EXPECT_EQ(a->model(), nullptr);
    EXPECT_EQ(rows().substr(0, std::string("Canvas 1(R1 R2)").size()), "Canvas 1(R1 R2)");
    EXPECT_NE(rows().find("Canvas 2(X(A(B C)))"), std::string::npos) << rows();
}

TEST_F(OutlineCommandsTest, DropsThatCannotBeAreRefused) {
    // A second layer, locked, with a topic of its own.
    std::shared_ptr<ZDLayer> locked = m->addLayerAtCombinedIndex(0, nullptr);
    std::shared_ptr<Graphic> l = ShapedGraphic::graphicWithShapeName("Rectangle", {600, 0, 50, 40});
    static_cast<ShapedGraphic*>(l.get())->textArea()->setTextContents("L", nullptr);
    locked->addGraphic(l, nullptr);
    locked->setIsLocked(true, nullptr);
    turn();
    undo->removeAllActions();
    const fnd::Value before = plist();
    struct Case {
        const char* what;
        std::vector<std::shared_ptr<Graphic>> dragged;
        std::shared_ptr<Graphic> onto;
    };
    for (const Case& k : {Case{"onto itself", {a}, a}, Case{"into its own subtree", {a}, b},
                          Case{"onto a topic of a locked layer", {r2}, l}}) {
        SCOPED_TRACE(k.what);
        ASSERT_NE(rowOf(k.onto), nullptr);
        EXPECT_EQ(drop(k.dragged, rowOf(k.onto)), kit::DragOperationNone);
        EXPECT_TRUE(plist() == before);
    }
}

TEST_F(OutlineCommandsTest, ABadOrStaleDragIsRefused) {
    window()->display();
    const draw::Rect r = o->rectOfRow(o->rowForItem(rowOf(r2)));
    const draw::Point at = o->convertPointToView({r.midX(), r.midY()}, nullptr);
    const fnd::Value before = plist();
    // Data of the outline drag type that this process did not write.
    kit::Pasteboard& forged = kit::Pasteboard::withUniqueName();
    forged.declareTypes({ZDPrivateOutlineDragPboardType}, nullptr);
    forged.setString("outline drag 999999", ZDPrivateOutlineDragPboardType);
    EXPECT_EQ(kit::testing::simulateDrop(*window(), at, forged, kit::DragOperationEvery), kit::DragOperationNone);
    // Plain graphic rows (the Layers view's drag) are refused in the Outline view.
    kit::Pasteboard& graphics = kit::Pasteboard::withUniqueName();
    ASSERT_TRUE(SidebarDragHelper::writeItems({SidebarDragRow(static_cast<Graphic*>(b.get()))}, graphics));
    EXPECT_EQ(kit::testing::simulateDrop(*window(), at, graphics, kit::DragOperationEvery), kit::DragOperationNone);
    // A dragged topic deleted since the drag began is left out: nothing is left to drop.
    kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
    ASSERT_TRUE(cc->writeItems({rowOf(c)}, pb));
    m->removeGraphics({c.get()}, nullptr);
    c.reset();
    EXPECT_EQ(kit::testing::simulateDrop(*window(), at, pb, kit::DragOperationEvery), kit::DragOperationNone);
    (void)before;
}

TEST_F(OutlineCommandsTest, WithoutTheMoveOperationTopicsAreCopied) {
    kit::DragOperation op = kit::DragOperationNone;
    doUndoRedo([&] { op = drop({b}, rowOf(r2), kit::DragOperationCopy); });
    EXPECT_EQ(op, kit::DragOperationCopy);
    EXPECT_EQ(rows(), "Canvas 1(R1(A(B C)) R2(B)) Canvas 2(X)");
    // The copy is selected after the reload.
    auto sel = (&host.model)->currentSelection();
    ASSERT_EQ(sel->selectedGraphics().size(), 1u);
    EXPECT_NE(sel->selectedGraphics().front(), b);
    EXPECT_EQ(textOf(sel->selectedGraphics().front().get()), "B");
}

TEST_F(OutlineCommandsTest, CanvasRowsReorderInTheOutlineViewToo) {
    ZDModel* second = canvasAt(1);
    window()->display();
    kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
    ASSERT_TRUE(cc->writeItems({second}, pb));
    const draw::Rect r = o->rectOfRow(o->rowForItem(m));
    // Onto the first canvas's row (between canvas rows the Outline view takes nothing).
    const draw::Point at = o->convertPointToView({r.midX(), r.midY()}, nullptr);
    doUndoRedo([&] { kit::testing::simulateDrop(*window(), at, pb, kit::DragOperationEvery); }, "Move Canvas");
    EXPECT_EQ(o->canvases(), (std::vector<ZDModel*>{second, m}));
    EXPECT_EQ(rows(), "Canvas 2(X) Canvas 1(R1(A(B C)) R2)");
}

TEST_F(OutlineCommandsTest, AReadOnlyDocumentRefusesEveryDrop) {
    kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
    ASSERT_TRUE(cc->writeItems({rowOf(a)}, pb));
    (&host.model)->setReadOnly(true);
    window()->display();
    const draw::Rect r = o->rectOfRow(o->rowForItem(rowOf(r2)));
    const fnd::Value before = plist();
    EXPECT_EQ(kit::testing::simulateDrop(*window(), o->convertPointToView({r.midX(), r.midY()}, nullptr), pb,
                                         kit::DragOperationEvery),
              kit::DragOperationNone);
    EXPECT_TRUE(plist() == before);
}

TEST_F(OutlineCommandsTest, OutlinerItemsDroppedOnATopicGoOntoItsCanvas) {
    ASSERT_TRUE(loadOutlinerPlugin());
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<outline><columns outline-column=\"t\">"
        "<column id=\"t\" type=\"text\"><title><text><p><run><lit>Topic</lit></run></p></text></title></column>"
        "<column id=\"n\" type=\"text\" is-note-column=\"yes\"><title><text><p><run><lit>Notes</lit></run></p></text></title></column>"
        "</columns><root><item><values><text><p><run><lit>Plan</lit></run></p></text></values><children>"
        "<item><values><text><p><run><lit>Build</lit></run></p></text></values></item></children></item></root></outline>";
    window()->display();
    const draw::Rect r = o->rectOfRow(o->rowForItem(rowOf(x)));
    const draw::Point at = o->convertPointToView({r.midX(), r.midY()}, nullptr);
    auto dropItems = [&](const std::string& data) {
        kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
        pb.declareTypes({ZDOutlinerItemsPboardType}, nullptr);
        pb.setString(data, ZDOutlinerItemsPboardType);
        const auto op = kit::testing::simulateDrop(*window(), at, pb, kit::DragOperationEvery);
        turn();
        return op;
    };
    kit::DragOperation op = kit::DragOperationNone;
    doUndoRedo([&] { op = dropItems(xml); });
    EXPECT_EQ(op, kit::DragOperationCopy);
    EXPECT_EQ(rows(), "Canvas 1(R1(A(B C)) R2) Canvas 2(Plan(Build) X)");
    // Data that holds no outline adds nothing.
    const fnd::Value before = plist();
    dropItems("not an outline");
    EXPECT_TRUE(plist() == before);
}

TEST_F(OutlineCommandsTest, GraphicsDroppedOnATopicBecomeItsChildrenJoinedByLines) {
    // From another document: a shape and a line; only the shape is joined to the topic.
    auto other = std::make_shared<sidebarhost::Canvases>(1);
    auto shape = addBox(other->canvas(0), 300, 300, "N");
    auto loose = LineGraphic::lineWithPoints({{0, 0}, {40, 40}});
    other->canvas(0)->addGraphic(loose, nullptr);
    auto linesFrom = [&](Graphic* tail) {
        std::vector<LineGraphic*> out;
        for (auto& g : m->graphics())
            if (auto* line = dynamic_cast<LineGraphic*>(g.get()); line && line->tail() && line->tail()->targetGraphic() == tail)
                out.push_back(line);
        return out;
    };
    const std::size_t linesBefore = linesFrom(a.get()).size();
    const std::size_t graphicsBefore = m->graphics().size();
    window()->display();
    const draw::Rect r = o->rectOfRow(o->rowForItem(rowOf(a)));
    const draw::Point at = o->convertPointToView({r.midX(), r.midY()}, nullptr);
    kit::DragOperation op = kit::DragOperationNone;
    doUndoRedo([&] {
        kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
        PasteboardHelper::pasteboardHelper()->loadGraphics({shape, loose}, std::nullopt, 1, pb);
        op = kit::testing::simulateDrop(*window(), at, pb, kit::DragOperationEvery);
        turn();
    });
    EXPECT_EQ(op, kit::DragOperationCopy);
    // The shape and the line copied, and one line from the topic to the shape.
    EXPECT_EQ(m->graphics().size(), graphicsBefore + 3);
    const auto joined = linesFrom(a.get());
    ASSERT_EQ(joined.size(), linesBefore + 1);
    Graphic* child = nullptr;
    for (LineGraphic* line : joined)
        if (Graphic* head = line->head() ? line->head()->targetGraphic() : nullptr; head != b.get() && head != c.get())
            child = head;
    ASSERT_TRUE(child);
    EXPECT_EQ(textOf(child), "N");
    EXPECT_EQ(child->layer(), a->layer());
    EXPECT_EQ(rows(), "Canvas 1(R1(A(B C N)) R2) Canvas 2(X)");
}

TEST_F(OutlineCommandsTest, EscapeRenamesTheFirstSelectedTopicAndWithoutOneDoesNothing) {
    selectRows({c, b});
    o->keyDown(key("\x1b"));
    ASSERT_TRUE(o->isEditing());
    EXPECT_EQ(o->editedRow(), o->rowForItem(rowOf(b))) << "the first selected row";
    o->endTitleEditing(false);
    // Canvas rows hold no topic: nothing is renamed.
    o->selectItems({m}, {});
    o->keyDown(key("\x1b"));
    EXPECT_FALSE(o->isEditing());
    EXPECT_EQ(o->selectedCanvases(), std::vector<ZDModel*>{m});
}

TEST_F(OutlineCommandsTest, DeleteKeysDeleteTheSelectedTopicsWithTheirLines) {
    auto lines = [&] {
        std::size_t n = 0;
        for (auto& g : m->graphics())
            if (dynamic_cast<LineGraphic*>(g.get())) ++n;
        return n;
    };
    auto selectedOnCanvas = [&]() -> Graphic* {
        auto& list = (&host.model)->currentSelection()->selectedGraphics();
        return list.size() == 1 ? list.front().get() : nullptr;
    };
    struct Case {
        const char* what;
        std::vector<std::shared_ptr<Graphic>> topics;
        const char* key;
        const char* expected;
        std::size_t linesLeft;
        std::shared_ptr<Graphic> selectedAfter;  // the nearest surviving sibling, else the parent
    };
    const std::vector<Case> cases = {
        {"a first child: its next sibling", {b}, "\x7f", "Canvas 1(R1(A(C)) R2) Canvas 2(X)", 2, c},
        {"a last child: its previous sibling", {c}, "\xef\x9c\xa8", "Canvas 1(R1(A(B)) R2) Canvas 2(X)", 2, b},
        {"every child: the parent", {b, c}, "\x7f", "Canvas 1(R1(A) R2) Canvas 2(X)", 1, a},
        {"a topic with children: they go to the top level", {a}, "\x7f", "Canvas 1(B R1 C R2) Canvas 2(X)", 0, r1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        selectRows(k.topics);
        o->forceFirstResponder();
        ASSERT_EQ(lines(), 3u);
        Graphic* selected = nullptr;
        Graphic* selectedRow = nullptr;
        doUndoRedo([&] {
            const std::string s = k.key;
            window()->sendEvent(kit::Event::key(kit::EventType::KeyDown, s, s, 0, 0, false, window()));
            turn();
            selected = selectedOnCanvas();
            if (o->selectedRowIndexes().size() == 1) selectedRow = o->graphicOfItem(o->itemAtRow(*o->selectedRowIndexes().begin()));
        }, "Delete Graphic");
        EXPECT_EQ(selected, k.selectedAfter.get());
        EXPECT_EQ(selectedRow, k.selectedAfter.get()) << "and its row";
        EXPECT_EQ(rows(), k.expected);
        EXPECT_EQ(lines(), k.linesLeft) << "the lines that joined the topics go with them";
        for (auto& t : k.topics) EXPECT_EQ(t->model(), nullptr);
        undo->undo();
        turn();
        EXPECT_EQ(rows(), "Canvas 1(R1(A(B C)) R2) Canvas 2(X)");
        EXPECT_EQ(lines(), 3u);
        undo->removeAllActions();
    }
}

TEST_F(OutlineCommandsTest, DeleteInAReadOnlyDocumentChangesNothing) {
    selectRows({b});
    (&host.model)->setReadOnly(true);
    const fnd::Value before = plist();
    EXPECT_TRUE(cc->deleteSelection());
    turn();
    EXPECT_TRUE(plist() == before);
    EXPECT_FALSE(undo->canUndo());
}

}  // namespace


// Undo and Redo of each outline command, sent to the document window as the
// Edit menu sends them: the rows show the canvas's outline as it now is, and
// the next command works on that outline, not on the one the rows last showed.
TEST_F(OutlineCommandsTest, RowsFollowUndoAndRedoAndTheNextCommandWorksOnThem) {
    using Test = OutlineCommandsTest;
    struct Case {
        const char* name;
        std::shared_ptr<Graphic> Test::*topic;
        std::function<void(Test&)> command;
    };
    const std::vector<Case> cases = {
        {"Indent", &Test::c, [](Test& t) { t.cc->insertTabAndEdit(false); }},
        {"Outdent", &Test::b, [](Test& t) { t.cc->insertBacktabAndEdit(false); }},
        {"Add Child", &Test::a, [](Test& t) { t.cc->addChildren(nullptr); }},
        {"Add Sibling", &Test::b, [](Test& t) { t.cc->addSiblings(nullptr); }},
        {"Add Parent", &Test::b, [](Test& t) { t.cc->addParents(nullptr); }},
        {"row drop", &Test::c, [](Test& t) { t.drop({t.c}, t.rowOf(t.r2)); }},
    };
    auto send = [&](const char* action) {
        EXPECT_TRUE(kit::Application::shared().sendAction(kit::Selector(action), window(), nullptr)) << action;
        turn();
        if (o->isEditing()) o->endEditing(false);
        turn();
    };
    auto lineCount = [&] {
        int n = 0;
        for (const auto& g : m->graphics()) n += g->isLineGraphic() ? 1 : 0;
        return n;
    };
    // Every topic has at most one line coming in: the canvas is still a tree.
    auto incomingOk = [&] {
        std::map<Graphic*, int> into;
        for (const auto& g : m->graphics())
            if (g->isLineGraphic())
                if (Graphic* h = static_cast<LineGraphic*>(g.get())->headGraphic()) ++into[h];
        for (auto& [g, n] : into)
            if (n > 1) return textOf(g) + " has " + std::to_string(n) + " lines in";
        return std::string();
    };
    const std::string start = rows();
    ASSERT_EQ(start, "Canvas 1(R1(A(B C)) R2) Canvas 2(X)");
    // What outdenting C gives on the starting document, from a fresh outline.
    selectRows({c});
    cc->insertBacktabAndEdit(false);
    turn();
    const std::string outdented = rows();
    const int outdentedLines = lineCount();
    ASSERT_NE(outdented, start);
    send("undo:");
    ASSERT_EQ(rows(), start);
    undo->removeAllActions();

    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        window()->makeKeyAndOrderFront();
        selectRows({this->*k.topic});
        k.command(*this);
        turn();
        if (o->isEditing()) o->endEditing(false);
        // A later change of the canvas (the new topic's name typed) brings
        // the sidebar's pass in step with it before the Undo.
        m->postModelChangeNotification();
        turn();
        const std::string done = rows();
        EXPECT_NE(done, start);
        send("undo:");
        EXPECT_EQ(rows(), start) << "after Undo";
        send("redo:");
        EXPECT_EQ(rows(), done) << "after Redo";
        send("undo:");
        EXPECT_EQ(rows(), start) << "after the second Undo";
        // The next command takes its topics from the outline as it now is.
        selectRows({c});
        cc->insertBacktabAndEdit(false);
        turn();
        EXPECT_EQ(rows(), outdented);
        EXPECT_EQ(lineCount(), outdentedLines);
        EXPECT_EQ(incomingOk(), "");
        send("undo:");
        EXPECT_EQ(rows(), start);
        undo->removeAllActions();
    }
}

// Undo and Redo of an indent or outdent show the moved topic's row selected,
// opening the row it went into as the command itself did, never the
// canvas's row standing in for a topic hidden in a collapsed one: C indented
// under B lands in a row that was a leaf, and C outdented from there again
// goes back into a row that is a leaf again.
TEST_F(OutlineCommandsTest, UndoAndRedoOfAMoveShowTheMovedTopicsRow) {
    auto send = [&](const char* action) {
        ASSERT_TRUE(kit::Application::shared().sendAction(kit::Selector(action), window(), nullptr)) << action;
        turn();
    };
    auto selectedTopic = [&]() -> Graphic* {
        if (o->selectedRowIndexes().size() != 1) return nullptr;
        return o->graphicOfItem(o->itemAtRow(o->selectedRow()));
    };
    for (const bool indent : {true, false}) {
        const char* name = indent ? "Indent" : "Outdent";
        SCOPED_TRACE(name);
        selectRows({c});
        if (!indent) {
            cc->insertTabAndEdit(false);
            turn();
            ASSERT_EQ(rows(), "Canvas 1(R1(A(B(C))) R2) Canvas 2(X)");
            undo->removeAllActions();
            cc->insertBacktabAndEdit(false);
        } else {
            cc->insertTabAndEdit(false);
        }
        turn();
        ASSERT_EQ(undo->undoActionName(), name);
        ASSERT_EQ(selectedTopic(), c.get());
        for (const char* action : {"undo:", "redo:", "undo:", "redo:"}) {
            send(action);
            EXPECT_EQ(selectedTopic(), c.get()) << "after " << action;
            EXPECT_EQ((&host.model)->currentSelection()->orderedSelectedGraphics(),
                      (std::vector<std::shared_ptr<Graphic>>{c}))
                << action;
        }
        send("undo:");
        undo->removeAllActions();
        if (!indent) continue;
        ASSERT_EQ(rows(), "Canvas 1(R1(A(B C)) R2) Canvas 2(X)");
    }
}

// The same for a row dropped onto another topic: the rows it goes into open
// and its row is selected after each Undo and Redo.
TEST_F(OutlineCommandsTest, UndoAndRedoOfARowDropShowTheDroppedTopicsRow) {
    auto send = [&](const char* action) {
        ASSERT_TRUE(kit::Application::shared().sendAction(kit::Selector(action), window(), nullptr)) << action;
        turn();
    };
    auto selectedTopic = [&]() -> Graphic* {
        if (o->selectedRowIndexes().size() != 1) return nullptr;
        return o->graphicOfItem(o->itemAtRow(o->selectedRow()));
    };
    selectRows({c});
    ASSERT_EQ(drop({c}, rowOf(r2)), kit::DragOperationMove);
    ASSERT_EQ(rows(), "Canvas 1(R1(A(B)) R2(C)) Canvas 2(X)");
    ASSERT_EQ(selectedTopic(), c.get());
    const std::map<const char*, const char*> expected = {{"undo:", "Canvas 1(R1(A(B C)) R2) Canvas 2(X)"},
                                                         {"redo:", "Canvas 1(R1(A(B)) R2(C)) Canvas 2(X)"}};
    for (const char* action : {"undo:", "redo:", "undo:", "redo:"}) {
        send(action);
        EXPECT_EQ(rows(), expected.at(action)) << action;
        EXPECT_EQ(selectedTopic(), c.get()) << "after " << action;
        EXPECT_GE(o->rowForItem(topic(c)), 0) << "C's row is shown after " << action;
    }
}

// A topic just made and indented: Undo puts its line back on its first
// parent, and the rows, Redo and the next command follow the canvas.
TEST_F(OutlineCommandsTest, UndoingTheIndentOfANewTopicShowsItUnderItsFirstParent) {
    auto send = [&](const char* action) {
        ASSERT_TRUE(kit::Application::shared().sendAction(kit::Selector(action), window(), nullptr)) << action;
        turn();
    };
    selectRows({a});
    cc->addChildren(nullptr);
    turn();
    ASSERT_TRUE(o->isEditing());
    o->endEditing(false);
    turn();
    const std::string made = "Canvas 1(R1(A(B C Topic)) R2) Canvas 2(X)";
    ASSERT_EQ(rows(), made);
    std::shared_ptr<Graphic> t;
    for (const auto& g : m->graphics())
        if (!g->isLineGraphic() && textOf(g.get()) == "Topic") t = g;
    ASSERT_TRUE(t);
    const std::size_t graphics = m->graphics().size();
    cc->insertTabAndEdit(false);
    turn();
    const std::string indented = "Canvas 1(R1(A(B C(Topic))) R2) Canvas 2(X)";
    ASSERT_EQ(rows(), indented);
    ASSERT_EQ(undo->undoActionName(), "Indent");
    send("undo:");
    EXPECT_EQ(rows(), made);
    send("redo:");
    EXPECT_EQ(rows(), indented);
    send("undo:");
    EXPECT_EQ(rows(), made);
    // Outdenting the topic now takes it from A, where the canvas has it: one
    // line into it, from R1, and no line more on the canvas.
    selectRows({t});
    cc->insertBacktabAndEdit(false);
    turn();
    EXPECT_EQ(m->graphics().size(), graphics);
    std::vector<Graphic*> into;
    for (Graphic* l : t->connectedLinelikeGraphics())
        if (l->model() && static_cast<LineGraphic*>(l)->headGraphic() == t.get())
            into.push_back(static_cast<LineGraphic*>(l)->tailGraphic());
    EXPECT_EQ(into, (std::vector<Graphic*>{r1.get()}));
}
