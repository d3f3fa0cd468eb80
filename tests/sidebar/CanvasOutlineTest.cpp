// The sidebar's outline of canvases and layers on the kit outline view:
// canvases hold their layers as child rows, many canvases open in one pass,
// and Expand All Below is offered only where there is something below.
#include "tests/sidebar/SidebarHost.h"
#include "DravelShapes/Group.h"
#include "kit/Menu.h"
#include "kit/Event.h"
#include "kit/Window.h"
#include "sidebar/ZDCanvasController.h"

using canvashost::addBox;

namespace {

using CanvasOutlineTest = sidebarhost::SidebarHostTest;

TEST_F(CanvasOutlineTest, CanvasesShowTheirLayersAsChildRows) {
    open(2);
    ZDModel* a = canvasAt(0);
    ZDModel* b = canvasAt(1);
    a->addLayerAtCombinedIndex(1, nullptr);
    o->reloadData();
    // Canvas 1, its two layers, Canvas 2, its layer.
    ASSERT_EQ(o->numberOfRows(), 5);
    EXPECT_EQ(o->rowForItem(a), 0);
    EXPECT_EQ(o->rowForItem(b), 3);
    EXPECT_EQ(o->levelForRow(1), 1);
    EXPECT_EQ(o->parentForItem(o->itemAtRow(4)), b);
    EXPECT_TRUE(o->isItemExpanded(a));

    // Layers keep their selection order; each canvas counts once.
    ZDLayer* second = a->combinedLayers().at(1).get();
    ZDLayer* first = a->combinedLayers().at(0).get();
    o->selectItems({}, {second, first});
    EXPECT_EQ(o->selectedLayers(), (std::vector<ZDLayer*>{second, first}));
    EXPECT_EQ(o->selectedCanvases(), std::vector<ZDModel*>{a});
    EXPECT_TRUE(o->hasSelectedLayerRows());
    EXPECT_FALSE(o->hasSelectedCanvasRows());
    o->selectItems({b}, {first});
    EXPECT_EQ(o->selectedCanvases(), (std::vector<ZDModel*>{a, b}));
}

// A document of many canvases (a long PDF opens as one canvas a page)
// builds its outline with every canvas expanded in one pass: the rows are
// laid out a few times in all, never once per canvas.
TEST_F(CanvasOutlineTest, ManyCanvasesAreExpandedInOnePass) {
    open(500);
    ASSERT_EQ(o->numberOfRows(), 1000);
    for (int i : {0, 250, 499}) EXPECT_TRUE(o->isItemExpanded(canvasAt(i)));
    EXPECT_LT(o->numberOfRowHeightsAsked(), 20 * o->numberOfRows());
}

// "Expand All Below" is offered on the rows that have rows below them only:
// a canvas, a layer with graphics, a group; not an empty layer or a graphic.
TEST_F(CanvasOutlineTest, ExpandAllBelowIsOfferedOnlyOnRowsWithChildren) {
    open(1);
    ZDModel* a = canvasAt(0);
    auto group = Group::groupWithGraphics({ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10}),
                                           ShapedGraphic::graphicWithShapeName("Circle", {20, 0, 10, 10})});
    a->addGraphic(group, nullptr);
    auto box = ShapedGraphic::graphicWithShapeName("Rectangle", {40, 0, 10, 10});
    a->addGraphic(box, nullptr);
    a->addLayerAtCombinedIndex(1, nullptr);
    ZDLayer* filled = a->combinedLayers().at(0).get();
    ZDLayer* empty = a->combinedLayers().at(1).get();
    ASSERT_TRUE(empty->graphics().empty());
    o->reloadData();
    o->expandItem(a);
    o->expandItem(filled);
    o->expandItem(group.get());
    const struct {
        const char* row;
        kit::OutlineItem item;
        bool offered;
    } cases[] = {
        {"the canvas", a, true},
        {"a layer with graphics", filled, true},
        {"a group", group.get(), true},
        {"an empty layer", empty, false},
        {"a graphic on its own", box.get(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const long row = o->rowForItem(c.item);
        ASSERT_GE(row, 0);
        auto menu = cc->menuForRows({row}, row);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->itemWithTitle("Expand All Below") != nullptr, c.offered);
    }
}

}  // namespace
