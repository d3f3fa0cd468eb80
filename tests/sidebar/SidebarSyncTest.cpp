// The sidebar following the model (one reload pass per turn of the run
// loop, only for its own document, deferred while it is in no window) and
// the selection kept in step between rows and canvas.
#include "DravelShapes/Group.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDPortfolio.h"
#include "canvas/GraphicView.h"
#include "helpers.subproj/GraphicViewPasteboard.h"
#include "tests/sidebar/SidebarHost.h"
#include "kit/Window.h"
#include "sidebar/SidebarLogicProvider.h"
#include "sidebar/ZDCanvasController.h"
#include "ZorvAppKit/ZAOutlineViewExtensions.h"

using canvashost::addBox;

namespace {

class SidebarSyncTest : public sidebarhost::SidebarHostTest {
protected:
    void turn() {
        for (int i = 0; i < 3; ++i) fnd::RunLoop::main().processPending();
    }
};

TEST_F(SidebarSyncTest, ManyChangesInOneTurnMakeOnePass) {
    open(3);
    ZDCanvasController* c = cc;
    turn();
    const long passes = c->reloadPasses();
    addBox(canvasAt(0), 10, 10);
    addBox(canvasAt(1), 10, 10);
    addBox(canvasAt(0), 20, 20);
    EXPECT_TRUE(c->isPreparingToReload());
    EXPECT_EQ(c->reloadPasses(), passes);  // nothing before the turn ends
    turn();
    EXPECT_EQ(c->reloadPasses(), passes + 1);
    EXPECT_FALSE(c->isPreparingToReload());
    // The new graphics have rows once their layers open.
    o->expandItem(canvasAt(0)->combinedLayers().front().get());
    EXPECT_EQ(o->childrenOfItem(canvasAt(0)->combinedLayers().front().get()).size(), 2u);
    turn();
    EXPECT_EQ(c->reloadPasses(), passes + 1);
}

TEST_F(SidebarSyncTest, NoticesAboutAnotherDocumentNeverReloadThisSidebar) {
    open(1);
    ZDCanvasController* c = cc;
    turn();
    const long passes = c->reloadPasses();
    sidebarhost::Canvases other(2);
    addBox(other.canvas(0), 1, 1);
    other.canvas(1)->addLayerAtCombinedIndex(0, nullptr);
    fnd::NotificationCenter::defaultCenter().post(DocumentDidChangeNotification, &other.portfolio);
    fnd::NotificationCenter::defaultCenter().post(ModelRemovedGraphicsNotification, other.canvas(0));
    EXPECT_FALSE(c->isPreparingToReload());
    turn();
    EXPECT_EQ(c->reloadPasses(), passes);
}

TEST_F(SidebarSyncTest, APassDueOutOfAWindowRunsWhenBackInOne) {
    open(1);
    ZDCanvasController* c = cc;
    turn();
    const long passes = c->reloadPasses();
    kit::View* parent = o->superview();
    std::unique_ptr<kit::View> held = o->removeFromSuperview();
    addBox(canvasAt(0), 10, 10);
    turn();
    EXPECT_EQ(c->reloadPasses(), passes);
    EXPECT_TRUE(c->isPreparingToReload());
    parent->addSubview(std::move(held));
    turn();
    EXPECT_EQ(c->reloadPasses(), passes + 1);
    EXPECT_FALSE(c->isPreparingToReload());
}

TEST_F(SidebarSyncTest, ASelectionChangeDuringAPendingPassShowsAtItsEnd) {
    open(1);
    ZDCanvasController* c = cc;
    ZDModel* a = canvasAt(0);
    ZDLayer* layer = a->combinedLayers().front().get();
    turn();
    o->expandItem(layer);
    auto box = addBox(a, 10, 10);
    EXPECT_TRUE(c->isPreparingToReload());
    (&host.model)->currentSelection()->selectGraphic(box);
    EXPECT_TRUE(c->isPreparingToReloadSelection());
    EXPECT_TRUE(o->selectedRowIndexes().empty() || o->itemAtRow(o->selectedRow()) != box.get());
    turn();
    EXPECT_FALSE(c->isPreparingToReloadSelection());
    EXPECT_EQ(o->itemAtRow(o->selectedRow()), box.get());
}

TEST_F(SidebarSyncTest, RowsToCanvas) {
    open(2);
    ZDModel* a = canvasAt(0);
    ZDModel* b = canvasAt(1);
    auto a1 = addBox(a, 10, 10);
    auto b1 = addBox(b, 10, 10);
    auto b2 = addBox(b, 100, 10);
    b->addLayerAtCombinedIndex(1, nullptr);
    ZDLayer* bTop = b->combinedLayers()[0].get();
    ZDLayer* bOther = b->combinedLayers()[1].get();
    turn();
    o->expandItem(a->combinedLayers().front().get());
    o->expandItem(bTop);
    (&host.model)->currentSelection()->selectGraphic(a1);

    // Graphic rows of another canvas: it becomes current, their layer active, exactly they selected.
    setSelectedItems(*o, {b1.get(), b2.get()});
    EXPECT_EQ(host.currentModel(), b);
    EXPECT_EQ(b->activeLayer(), bTop);
    auto sel = (&host.model)->currentSelection();
    ASSERT_EQ(sel->model(), b);
    EXPECT_EQ(sel->count(), 2u);
    EXPECT_TRUE(sel->graphicIsSelected(b1.get()) && sel->graphicIsSelected(b2.get()));

    // A layer row leaves the canvas selection untouched and makes the layer active.
    setSelectedItem(*o, bOther);
    EXPECT_EQ(b->activeLayer(), bOther);
    EXPECT_EQ((&host.model)->currentSelection()->count(), 2u);

    // Rows of two canvases change nothing on the canvas.
    setSelectedItems(*o, {a->combinedLayers().front().get(), bTop});
    EXPECT_EQ(host.currentModel(), b);
    EXPECT_EQ(b->activeLayer(), bOther);

    // A canvas row makes its canvas current; its selection then shows in the rows.
    setSelectedItem(*o, a);
    EXPECT_EQ(host.currentModel(), a);
    EXPECT_EQ(o->itemAtRow(o->selectedRow()), a1.get());
}

TEST_F(SidebarSyncTest, CanvasToRows) {
    open(2);
    ZDModel* a = canvasAt(0);
    auto x = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    auto y = ShapedGraphic::graphicWithShapeName("Rectangle", {20, 0, 10, 10});
    auto group = Group::groupWithGraphics({x, y});
    a->addGraphic(group, nullptr);
    auto loose = addBox(a, 200, 200);
    ZDLayer* layer = a->combinedLayers().front().get();
    turn();
    auto sel = (&host.model)->currentSelection();
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::vector<std::shared_ptr<Graphic>> selected;
        std::vector<kit::OutlineItem> rows;
    };
    const std::vector<Case> cases = {
        // The layer is collapsed: the graphic has no row, its layer's row stands in.
        {"collapsed layer", [&] { o->collapseItem(layer); }, {loose}, {layer}},
        {"its own row", [&] { o->expandItem(layer); }, {loose}, {loose.get()}},
        // A member of a collapsed group whose row shows: the group opens.
        {"collapsed group", [&] { o->collapseItem(group.get()); }, {x}, {x.get()}},
        // A member of a group without a row: the layer's row.
        {"group without a row", [&] { o->collapseItem(layer); }, {y}, {layer}},
    };
    for (const Case& c : cases) {
        c.prepare();
        sel->clearAndSelectGraphics(c.selected);
        EXPECT_EQ(selectedItems(*o), c.rows) << c.what;
        if (std::string(c.what) == "collapsed group") {
            EXPECT_TRUE(o->isItemExpanded(group.get()));
        }
    }

    // Deselecting everything moves the row selection from graphic rows up to their layer.
    o->expandItem(layer);
    o->expandItem(group.get());
    sel->clearAndSelectGraphics({x});
    ASSERT_EQ(selectedItems(*o), std::vector<kit::OutlineItem>{x.get()});
    sel->clearSelection();
    EXPECT_EQ(selectedItems(*o), std::vector<kit::OutlineItem>{layer});
    // Nothing selected and nothing to move up: the rows stay.
    sel->clearSelection();
    EXPECT_EQ(selectedItems(*o), std::vector<kit::OutlineItem>{layer});
}

TEST_F(SidebarSyncTest, GraphicsOnASharedLayerSelectTheirWrapperRow) {
    open(1);
    ZDModel* a = canvasAt(0);
    auto master = portfolio.addMasterModelWithUndoManager(nullptr);
    auto box = addBox(master.get(), 5, 5);
    auto clone = a->addMasterModel(master, 0, nullptr);
    turn();
    o->reloadData();
    ASSERT_GE(o->rowForItem(clone.get()), 0);
    o->expandItem(clone.get());
    const SharedLayerGraphic* wrapper = o->sharedLayerGraphicForGraphic(box.get(), a);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(o->kindOfItem(wrapper), ZDSidebarItemKind::SharedLayerGraphic);
    EXPECT_EQ(o->canvasOfItem(wrapper), a);
    // Selecting the wrapper row selects the master graphic.
    setSelectedItem(*o, wrapper);
    EXPECT_EQ(a->activeLayer(), clone.get());
}

TEST_F(SidebarSyncTest, ExpansionSurvivesViewSwitchesAndReloads) {
    open(2);
    ZDModel* a = canvasAt(0);
    ZDModel* b = canvasAt(1);
    addBox(a, 1, 1);
    ZDCanvasController* c = cc;
    turn();
    ZDLayer* layer = a->combinedLayers().front().get();
    o->expandItem(layer);
    o->collapseItem(b);
    const auto keys = c->expansionKeys();
    c->setViewType(1);
    c->setViewType(0);
    EXPECT_TRUE(o->isItemExpanded(a));
    EXPECT_TRUE(o->isItemExpanded(layer));
    EXPECT_FALSE(o->isItemExpanded(b));
    EXPECT_EQ(c->expansionKeys(), keys);
    addBox(a, 50, 50);
    turn();
    EXPECT_TRUE(o->isItemExpanded(layer));
    EXPECT_EQ(c->expansionKeys(), keys);
}

}  // namespace

namespace {

// A layer's row is known by its name: a layer deleted above it while
// another view type shows leaves this one open when the Layers view comes
// back, and the layer that took its place stays closed. Of two layers of
// one name, the first opens; window information of the earlier form (a
// layer by its place) still opens its layer.
TEST_F(SidebarSyncTest, AnExpandedLayerIsKnownByItsName) {
    open(1);
    ZDModel* a = canvasAt(0);
    ZDCanvasController* c = cc;
    a->addLayerAtCombinedIndex(1, nullptr);
    a->addLayerAtCombinedIndex(2, nullptr);
    turn();
    ASSERT_EQ(a->combinedLayers().size(), 3u);
    ZDLayer* first = a->combinedLayers()[0].get();
    ZDLayer* second = a->combinedLayers()[1].get();
    ZDLayer* third = a->combinedLayers()[2].get();
    for (ZDLayer* l : {first, second, third}) a->moveGraphicsToLayer({addBox(a, 1, 1).get()}, l, nullptr);
    turn();
    o->expandItem(a);
    o->expandItem(second);
    o->collapseItem(third);
    c->setViewType(1);
    a->removeLayer(first, nullptr);
    turn();
    c->setViewType(0);
    EXPECT_TRUE(o->isItemExpanded(second)) << "still open";
    EXPECT_FALSE(o->isItemExpanded(third)) << "in the second place now, and closed";

    // Two layers of one name: only the first opens.
    third->setName(second->name(), nullptr);
    c->restoreExpansionKeys({"c" + std::to_string(a->uniqueID()), "n" + std::to_string(a->uniqueID()) + ":" + second->name()});
    EXPECT_TRUE(o->isItemExpanded(second));
    EXPECT_FALSE(o->isItemExpanded(third));
    // A key of the earlier form: the layer at that place.
    o->collapseItem(second);
    c->restoreExpansionKeys({"c" + std::to_string(a->uniqueID()), "l" + std::to_string(a->uniqueID()) + ":1"});
    EXPECT_FALSE(o->isItemExpanded(second));
    EXPECT_TRUE(o->isItemExpanded(third));
}

}  // namespace

namespace {

TEST_F(SidebarSyncTest, ARemovedGraphicsRowIsNotReadBeforeThePass) {
    open(1);
    window()->display();
    ZDModel* a = canvasAt(0);
    auto box = addBox(a, 10, 10);
    auto x = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    auto group = Group::groupWithGraphics({x});
    a->addGraphic(group, nullptr);
    turn();
    o->expandItem(a->combinedLayers().front().get());
    o->expandItem(group.get());
    ASSERT_GE(o->rowForItem(x.get()), 0);
    a->removeGraphics({box.get(), group.get()}, nullptr);
    // The rows are still there until the pass; neither they nor the group's members are read.
    EXPECT_GE(o->rowForItem(box.get()), 0);
    EXPECT_FALSE(o->isLiveItem(box.get()));
    EXPECT_FALSE(o->isLiveItem(x.get()));
    window()->display();
    turn();
    EXPECT_LT(o->rowForItem(box.get()), 0);
    EXPECT_LT(o->rowForItem(x.get()), 0);
}

}  // namespace

// A topic added and selected inside one bracket of graphic changes (as a
// paste makes it) has no row when its selection arrives: the pass that
// makes its row selects it, in place of the canvas row.
TEST_F(SidebarSyncTest, ATopicSelectedBeforeItsRowIsMadeIsSelectedByThePass) {
    open(1);
    ZDCanvasController* c = cc;
    ZDModel* a = canvasAt(0);
    addBox(a, 10, 10, "R");
    c->setViewType(2);
    turn();
    ZDPortfolio* p = a->portfolio();
    p->setIsAccumulatingGraphicChanges(true);
    auto box = addBox(a, 200, 10, "Pasted");
    (&host.model)->currentSelection()->clearAndSelectGraphics({box});
    p->setIsAccumulatingGraphicChanges(false);
    turn();
    ASSERT_EQ(o->selectedRowIndexes().size(), 1u);
    kit::OutlineItem item = o->itemAtRow(o->selectedRow());
    EXPECT_EQ(o->kindOfItem(item), ZDSidebarItemKind::Topic);
    EXPECT_EQ(o->graphicOfItem(item), box.get());
}


// Edit > Paste in the Outline view: the pasted topic is selected on the
// canvas and its new row in the sidebar.
TEST_F(SidebarSyncTest, PastedTopicsRowIsSelected) {
    open(1);
    ZDModel* a = canvasAt(0);
    addBox(a, 10, 10, "X");
    auto y = addBox(a, 200, 10, "Y");
    cc->setViewType(2);
    turn();
    static bool registered = false;  // the canvas view's pasteboard commands, as at start-up
    if (!registered) GraphicViewPasteboard::registerCommands();  // sent to the views here, no window forwards them
    registered = true;
    for (int i = 0; i < 2; ++i) {
        (&host.model)->currentSelection()->clearAndSelectGraphics({y});
        turn();
        ASSERT_TRUE(gv->tryToPerform(kit::Selector("copy:"), nullptr));
        o->pasteRows(nullptr);
        turn();
        auto sel = (&host.model)->currentSelection()->selectedGraphics();
        ASSERT_EQ(sel.size(), 1u);
        ASSERT_NE(sel[0], y);
        ASSERT_EQ(o->selectedRowIndexes().size(), 1u) << i;
        EXPECT_EQ(o->graphicOfItem(o->itemAtRow(o->selectedRow())), sel[0].get()) << i;
    }
}
