// The Layer menu's solo items in a document window, each run on a document
// of its own: they do what Option-clicks on the layer toggles do.
#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/Subgraph.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/layout/ZDOutlineNode.h"
#include "DravelShapes/ZDGraphicDescriptions.h"
#include "DravelShapes/ZDSubgraphGrouping.h"
#include "DravelShapes/ZDTemporaryDisplay.h"
#include "DravelShapes/ZDGuide.h"
#include "canvas/GraphicView.h"
#include "control.subproj/ControlTestSupport.h"
#include "foundation/UserDefaults.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/ScrollView.h"
#include "kit/TextField.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"
#include "sidebar/ZDOutlineTopicCellView.h"
#include "sidebar/ZDSidebarCellViews.h"
#include "sidebar/selection/GraphicMatrix.h"
#include "sidebar/selection/ZDSelectionViewController.h"
#include "sidebar/selection/ZDSidebarBars.h"
#include "DravelShapes/ZDSelection.h"
#include "control.subproj/core/DravelViewModel.h"
#include "draw/Targets.h"

using namespace controltest;

namespace {

// Runs each menu command and its Option-click twin on separate, identically prepared documents and
// compares the layer states they leave. The fixture's helpers reach the sidebar through the window
// controller, bring a layer's row into being and click inside it. A case passes through
// preparation, one of the two routes, a reading of the layers and the closing of the document.
// Both routes share the fixture's doc member, so a run has to finish with its document before the
// next one opens.
class SidebarRowsTest : public ControlTest {
protected:
    ZDCanvasController* cc(DravelWindowController* wc) { return wc->canvasController(); }
    ZDCanvasOutlineView* outline(DravelWindowController* wc) { return cc(wc)->canvasOutlineView(); }
    void turn() { fnd::RunLoop::main().processPending(); }
    ZDListObjectCellView* layerCell(ZDCanvasOutlineView* o, ZDLayer* l) {
        o->tile();
        return dynamic_cast<ZDListObjectCellView*>(o->viewAtColumn(0, o->rowForItem(l), true));
    }
    void clickAt(DravelWindowController* wc, kit::View* v, draw::Rect r, unsigned flags = 0) {
        // The rectangle is in the view's own coordinates and the event wants the window's. A 16 by
        // 16 rectangle at (10, 4) is pressed at (18, 12) before conversion. Both events go
        // straight to the window, not through a queue, so the click has been dispatched on return.
        const draw::Point p = v->convertPointToView({r.midX(), r.midY()}, nullptr);
        wc->window()->sendEvent(kit::Event::mouse(kit::EventType::LeftMouseDown, p, wc->window(), flags));
        wc->window()->sendEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, p, wc->window(), flags));
    }
};

}  // namespace

namespace {

}  // namespace

namespace {

}  // namespace

namespace {

// The layer row's menu items for the solo toggles do what an Alt-click on
// the toggle does, from the same start, and are titled by what they will do.
TEST_F(SidebarRowsTest, TheLayerMenusSoloItemsDoWhatAltClicksOnTheTogglesDo) {
    struct Case {
        ZDListObjectCellView::Toggle toggle;
        std::vector<bool> before;  // the state of each layer: visible, printing or unlocked; layer 0 used
        const char* title;
    };
    // Titles turn on the layers other than layer 0: while one of them is on, the item says Only;
    // when none is, it says All. So {true, false, false} and {false, false, false} both give All.
    const Case cases[] = {
        {ZDListObjectCellView::Visible, {true, true, false}, "Show Only This Layer"},
        {ZDListObjectCellView::Visible, {false, false, false}, "Show All Layers"},
        {ZDListObjectCellView::Printing, {false, true, true}, "Print Only This Layer"},
        {ZDListObjectCellView::Printing, {true, false, false}, "Print All Layers"},
        {ZDListObjectCellView::Locked, {true, false, true}, "Unlock Only This Layer"},
        {ZDListObjectCellView::Locked, {false, false, false}, "Unlock All Layers"},
    };
    auto state = [](ZDListObjectCellView::Toggle t, ZDLayer& l) {
        // Locked is negated so that true means unlocked, the same sense as in the case's before
        // list; otherwise the two lists could not be compared.
        return t == ZDListObjectCellView::Visible ? l.isVisible() : t == ZDListObjectCellView::Printing ? l.isPrintable() : !l.isLocked();
    };
    // A window of one canvas whose three layers start as the case says; answers the states after.
    auto run = [&](const Case& c, bool byMenu) {
        DravelWindowController* wc = open(1);
        wc->window()->display();
        ZDModel* m = doc->canvas(0);
        while (m->combinedLayers().size() < 3) m->addLayerAtCombinedIndex(0, nullptr);
        // States are set once all three layers exist, since an insertion at index 0 would shift
        // the indexes.
        for (std::size_t i = 0; i < 3; ++i) {
            ZDLayer& l = *m->combinedLayers()[i];
            if (c.toggle == ZDListObjectCellView::Visible) l.setIsVisible(c.before[i], nullptr);
            if (c.toggle == ZDListObjectCellView::Printing) l.setIsPrintable(c.before[i], nullptr);
            // {true, false, true} becomes setIsLocked(false), (true), (false): only the middle
            // layer starts locked.
            if (c.toggle == ZDListObjectCellView::Locked) l.setIsLocked(!c.before[i], nullptr);
        }
        ZDCanvasOutlineView* o = outline(wc);
        // The layers were added directly to the model, so the outline is reloaded and the canvas
        // expanded before a layer's row is asked for.
        o->reloadData();
        o->expandItem(m);
        ZDLayer* used = m->combinedLayers()[0].get();
        if (byMenu) {
            auto menu = cc(wc)->menuForRows({o->rowForItem(used)});
            kit::MenuItem* item = nullptr;
            // Looking the item up by title also checks the wording for this starting state.
            for (const auto& i : menu->items())
                if (i->title() == c.title) item = i.get();
            // ASSERT_NE cannot be used in a lambda that returns a value, hence the separate test
            // of item.
            EXPECT_NE(item, nullptr) << c.title;
            if (item) {
                EXPECT_TRUE(cc(wc)->validateMenuItem(*item));
                item->target()->tryToPerform(item->action(), item);
            }
        } else {
            ZDListObjectCellView* cell = layerCell(o, used);
            clickAt(wc, cell, cell->toggleRect(c.toggle), kit::EventModifierFlags::Option);
        }
        std::vector<bool> after;
        for (auto& l : m->combinedLayers()) after.push_back(state(c.toggle, *l));
        // Read while the document, and with it the undo manager, still exists.
        const bool oneStep = doc->undoManager()->canUndo();
        doc->close();
        doc.reset();
        return std::pair{after, oneStep};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const auto byClick = run(c, false);
        const auto byMenu = run(c, true);
        // The click's result is the reference; no expected states are written out.
        EXPECT_EQ(byMenu.first, byClick.first);
        // Without this, two routes that both did nothing would pass as equal.
        EXPECT_NE(byMenu.first, c.before);
        EXPECT_TRUE(byMenu.second) << "an undo step";
    }
}

}  // namespace

namespace {

}  // namespace
