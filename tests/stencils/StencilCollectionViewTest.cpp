/*
 * Checks the height a collection view needs at a given width, then drives one view, hosted in a
 * window, through filtering, ordering, selecting and dragging. The second test is one sequence on
 * shared state, so the reloads decide which items the later indexes and frames refer to. Mouse
 * events carry window coordinates, and the drag is read back through the global dragging session.
 */
#include <gtest/gtest.h>

#include "DravelShapes/Graphic.h"
#include "StencilTestSupport.h"
#include "kit/DraggingSession.h"
#include "kit/Event.h"
#include "kit/Pasteboard.h"
#include "kit/Window.h"
#include "stencils/ZDStencilCollectionView.h"
#include "stencils/ZDStencilDetailController.h"

using namespace stenciltest;

namespace {

TEST(StencilCollectionView, HeightForAWidth) {
    // At 320 points, 10 items take four rows of three columns: 83 * 4 + 8 = 340. A width of 40
    // still gets one column, and an empty list gives 75 rather than 8.
    struct Case {
        double width;
        std::size_t items;
        double height;
    } cases[] = {{320, 0, 75}, {320, 10, 83 * 4 + 8}, {83, 3, 83 * 3 + 8}, {40, 2, 83 * 2 + 8}, {1000, 2, 83 + 8}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ZDStencilCollectionView::heightWithWidth(c.width, c.items), c.height) << c.width << " " << c.items;
}

class CollectionTest : public StencilTest {};

TEST_F(CollectionTest, FilteringOrderSelectionAndDrags) {
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey(ZDStencilListViewShowNonPrintingPreference);
    // The last number picks the layer: 0 for a plain one, 1 for a non-printing one, 2 for a hidden
    // one.
    auto portfolio = makePortfolio({{"One", {{"Router", {0, 0, 10, 10}, 0},
                                             {"Hub", {0, 0, 10, 10}, 0},
                                             {"Draft", {0, 0, 10, 10}, 1},
                                             {"Hidden", {0, 0, 10, 10}, 2}}}});
    ZDModel* model = portfolio->models().front().get();
    kit::Window window({100, 100, 320, 300}, kit::WindowStyle::Titled);
    auto holder = std::make_unique<kit::View>(draw::Rect{0, 0, 320, 300});
    auto view = std::make_unique<ZDStencilCollectionView>(draw::Rect{0, 0, 320, 300});
    ZDStencilCollectionView* c = view.get();
    holder->addSubview(std::move(view));
    window.setContentView(std::move(holder));
    c->reloadWithModel(model, "");
    auto names = [&] {
        std::vector<std::string> out;
        for (auto& g : c->filteredGraphics()) out.push_back(g->graphicName());
        return out;
    };
    EXPECT_EQ(names().size(), 2u);  // not the non-printing nor the hidden one
    const auto order = names();
    c->setShouldReverseZOrder(true);
    auto reversed = names();
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(reversed, order);
    c->setShouldReverseZOrder(false);
    c->reloadWithModel(model, "hub");
    EXPECT_EQ(names(), std::vector<std::string>{"Hub"});
    c->reloadWithModel(nullptr, "");  // no canvas: the items stay
    // Lifts the "hub" filter, so that items 0 and 1 both exist for the frames taken next.
    c->reloadWithModel(model, "");
    const draw::Rect f0 = c->frameOfItem(0), f1 = c->frameOfItem(1);
    auto at = [&](const draw::Rect& f, unsigned flags = 0) {
        return kit::Event::mouse(kit::EventType::LeftMouseDown,
                                 c->convertPointToView({f.origin.x + 10, f.origin.y + 10}, nullptr), &window, flags);
    };
    c->mouseDown(at(f0));
    c->mouseDown(at(f1, kit::EventModifierFlags::Shift));
    EXPECT_EQ(c->selectedGraphics().size(), 2u);
    // One index out of range empties the whole selection; the valid 0 is not kept on its own.
    c->selectItems({0, 7});
    EXPECT_TRUE(c->selectedGraphics().empty());  // an index past the list
    c->selectItems({1});
    ASSERT_TRUE(c->writeSelectionToDrag(at(f1)));
    ASSERT_NE(kit::currentDraggingSession(), nullptr);
    EXPECT_TRUE(kit::currentDraggingSession()->draggingPasteboard().dataForType("com.zorvworks.zorvdravel.graphics"));
    kit::cancelDraggingSession();
}

}  // namespace
