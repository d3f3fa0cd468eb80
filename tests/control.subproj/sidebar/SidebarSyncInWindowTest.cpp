// The sidebar in a document window: its expansion kept in the document's
// window information, the new graphic's row selected after the window's
// pasteboard commands, and a shared layer's row holding its graphic weakly
// while the window's canvas view shows it.
#include "DravelShapes/Group.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ZDPortfolio.h"
#include "canvas/GraphicView.h"
#include "helpers.subproj/GraphicViewPasteboard.h"
#include "control.subproj/ControlTestSupport.h"
#include "kit/Window.h"
#include "sidebar/SidebarLogicProvider.h"
#include "sidebar/ZDCanvasController.h"
#include "ZorvAppKit/ZAOutlineViewExtensions.h"

using namespace controltest;

namespace {

class SidebarSyncTest : public ControlTest {
protected:
    ZDCanvasController* cc(DravelWindowController* wc) { return wc->canvasController(); }
    ZDCanvasOutlineView* outline(DravelWindowController* wc) { return cc(wc)->canvasOutlineView(); }
    void turn() {
        for (int i = 0; i < 3; ++i) fnd::RunLoop::main().processPending();
    }
};

TEST_F(SidebarSyncTest, ASharedLayerRowHoldsItsGraphicWeakly) {
    DravelWindowController* wc = open(1);
    ZDModel* a = doc->canvas(0);
    a->setSheetTitle("Front", nullptr);
    auto master = doc->portfolio.addMasterModelWithUndoManager(nullptr);
    master->setSheetTitle("Back", nullptr);
    std::shared_ptr<Graphic> x = ShapedGraphic::graphicWithShapeName("Rectangle", {5, 5, 10, 10});
    std::shared_ptr<Graphic> y = ShapedGraphic::graphicWithShapeName("Rectangle", {80, 5, 10, 10});
    auto group = Group::groupWithGraphics({x, y});
    master->addGraphic(group, nullptr);
    auto clone = a->addMasterModel(master, 0, nullptr);
    ZDCanvasOutlineView* o = outline(wc);
    turn();
    const SharedLayerGraphic* wrapper = o->sharedLayerGraphicFor(a, clone.get(), group.get());
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->graphic(), group.get());
    EXPECT_EQ(wrapper->layer(), clone.get());
    EXPECT_EQ(wrapper->displayModel(), a);
    // Its row reads the master canvas's graphic.
    EXPECT_TRUE(o->isLiveItem(wrapper));
    EXPECT_EQ(o->graphicOfItem(wrapper), group.get());
    const std::string text = wrapper->debugDescription();
    const std::string from = " from <ZDModel " + std::to_string(master->uniqueID()) + " \"Back\">";
    const std::string on = " displayed on <ZDModel " + std::to_string(a->uniqueID()) + " \"Front\">";
    EXPECT_EQ(text, "<Group " + std::to_string(group->uniqueID()) + ">" + from + on);
    LayersSidebarLogicProvider layers({a});
    EXPECT_EQ(layers.numberOfChildrenOfItem(*o, wrapper), 2);

    // The group deleted and freed: the row reads as having no graphic and no children.
    master->removeGraphics({group.get()}, nullptr);
    group.reset();
    x.reset();
    y.reset();
    EXPECT_EQ(wrapper->graphic(), nullptr);
    EXPECT_EQ(wrapper->debugDescription(), "SharedLayerGraphic has no graphic");
    EXPECT_FALSE(o->isLiveItem(wrapper));
    EXPECT_EQ(layers.numberOfChildrenOfItem(*o, wrapper), 0);
    EXPECT_EQ(wrapper->displayModel(), a);
    // A new graphic (maybe at the freed address) gets a wrapper of its own.
    auto z = addBox(master.get(), 5, 5);
    const SharedLayerGraphic* again = o->sharedLayerGraphicFor(a, clone.get(), z.get());
    EXPECT_EQ(again->graphic(), z.get());
}

}  // namespace

namespace {

TEST_F(SidebarSyncTest, ExpansionIsKeptInTheDocumentsWindowInformation) {
    DravelWindowController* wc = open(2);
    ZDModel* a = doc->canvas(0);
    addBox(a, 1, 1);
    ZDCanvasOutlineView* o = outline(wc);
    turn();
    o->expandItem(a->combinedLayers().front().get());
    o->collapseItem(doc->canvas(1));
    const fnd::Value info = wc->propertyListRepresentation();
    ASSERT_TRUE(info["Sidebar_Expanded"].isArray());
    const std::vector<std::string> keys = cc(wc)->expansionKeys();
    doc->close();

    // Reopened with that information: the same rows are expanded.
    DravelWindowController* again = open(2, info);
    ZDModel* a2 = doc->canvas(0);
    ZDCanvasOutlineView* o2 = outline(again);
    EXPECT_EQ(cc(again)->expansionKeys(), keys);
    EXPECT_TRUE(o2->isItemExpanded(a2));
    EXPECT_TRUE(o2->isItemExpanded(a2->combinedLayers().front().get()));
    EXPECT_FALSE(o2->isItemExpanded(doc->canvas(1)));
}

}  // namespace

namespace {

}  // namespace


// Duplicate, Paste and Cut then Paste in the Layers view: the new graphic is
// selected on the canvas and its row, not its layer's, in the sidebar, though
// the selection's notice comes before the notice that makes the row.
TEST_F(SidebarSyncTest, NewGraphicsRowIsSelectedAfterPasteboardCommands) {
    static bool registered = false;  // the canvas view's pasteboard commands, as at start-up
    if (!registered) GraphicViewPasteboard::registerCommands(DravelWindowController::forwardAction);
    registered = true;
    const std::vector<std::vector<const char*>> cases = {
        {"duplicate:"}, {"copy:", "paste:"}, {"cut:", "paste:"}};
    for (const auto& commands : cases) {
        DravelWindowController* wc = open(1);
        wc->window()->makeKeyAndOrderFront(nullptr);
        wc->window()->makeFirstResponder(wc->graphicView());
        ZDCanvasOutlineView* o = outline(wc);
        ZDModel* a = doc->canvas(0);
        addBox(a, 10, 10, "X");
        auto y = addBox(a, 200, 10, "Y");
        turn();
        o->expandItem(a->combinedLayers().front().get());
        wc->viewModel()->currentSelection()->clearAndSelectGraphics({y});
        turn();
        ASSERT_EQ(o->itemAtRow(o->selectedRow()), y.get());
        for (const char* command : commands) {
            // Inside a turn of the run loop, as a key press runs it: the
            // graphics' notices go out when the turn ends, after the selection's.
            bool sent = false;
            fnd::RunLoop::main().performOnNextTurn(
                [&] { sent = app->sendAction(kit::Selector(command), nullptr, nullptr); });
            turn();
            ASSERT_TRUE(sent) << command;
            display();
            turn();
        }
        auto sel = wc->viewModel()->currentSelection()->selectedGraphics();
        ASSERT_EQ(sel.size(), 1u) << commands.back();
        ASSERT_EQ(o->selectedRowIndexes().size(), 1u) << commands.back();
        EXPECT_EQ(o->itemAtRow(o->selectedRow()), sel[0].get()) << commands.front();
        doc->close();
        doc.reset();
        fnd::RunLoop::main().removeAllPending();
    }
}
