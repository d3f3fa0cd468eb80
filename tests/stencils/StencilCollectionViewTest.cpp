/*
 * Exercises the view that shows a canvas's shapes as a grid of thumbnails, from its height
 * arithmetic to the contents of a drag. The two fixture tests build a portfolio in memory, put the
 * view into a window and feed it through reloadWithModel, whose filter text and layer rules decide
 * filteredGraphics. Selections, frames and thumbnails are addressed by index into that list, so a
 * reload can change which shape an index means. The preference, the image renderer and the current
 * dragging session are shared beyond a single test, which is why the tests reset them.
 */
#include <gtest/gtest.h>

#include "DravelShapes/Graphic.h"
#include "StencilTestSupport.h"
#include "kit/DraggingSession.h"
#include "kit/Event.h"
#include "kit/Pasteboard.h"
#include "kit/Window.h"
#include "kit/ImageRegistry.h"
#include "kit/Pasteboard.h"
#include "draw/Targets.h"
#include "helpers.subproj/GraphicViewPasteboard.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "stencils/ZDStencilCollectionView.h"
#include "stencils/ZDStencilDetailController.h"

using namespace stenciltest;

namespace {

// The expected heights are rows of 83 points plus 8, and a fixed 75 without items. At 320 points
// three items fit in a row, so ten items need four rows: 83 * 4 + 8 = 340. A view of 40 points is
// narrower than an item but still counts one per row, so two items give 83 * 2 + 8 = 174.
TEST(StencilCollectionView, HeightForAWidth) {
    struct Case {
        double width;
        std::size_t items;
        double height;
    } cases[] = {{320, 0, 75}, {320, 10, 83 * 4 + 8}, {83, 3, 83 * 3 + 8}, {40, 2, 83 * 2 + 8}, {1000, 2, 83 + 8}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ZDStencilCollectionView::heightWithWidth(c.width, c.items), c.height) << c.width << " " << c.items;
}

class CollectionTest : public StencilTest {};

// A shape with nothing to draw (no drawing bounds).
class DrawsNothing : public ShapedGraphic {
public:
    // The empty rectangle is what makes imageForItem fall back to the "Locked" image.
    draw::Rect drawingBounds() const override { return {}; }
};

TEST_F(CollectionTest, FilteringOrderSelectionAndDrags) {
    // The preference lives in the shared user defaults; a value left there could let the
    // non-printing shape through and change the counts below.
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey(ZDStencilListViewShowNonPrintingPreference);
    // The last number places a shape on a kind of layer: 0 is ordinary, 1 non-printing and 2
    // hidden.
    auto portfolio = makePortfolio({{"One", {{"Router", {0, 0, 10, 10}, 0},
                                             {"Hub", {0, 0, 10, 10}, 0},
                                             {"Draft", {0, 0, 10, 10}, 1},
                                             {"Hidden", {0, 0, 10, 10}, 2}}}});
    ZDModel* model = portfolio->models().front().get();
    kit::Window window({100, 100, 320, 300}, kit::WindowStyle::Titled);
    auto holder = std::make_unique<kit::View>(draw::Rect{0, 0, 320, 300});
    auto view = std::make_unique<ZDStencilCollectionView>(draw::Rect{0, 0, 320, 300});
    // The raw pointer is taken before the move. From then on the holder owns the view and the
    // window owns the holder, so it is valid as long as the window keeps its content.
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
    // Loading no model between two filters must not upset the view; the reload after it, with an
    // empty filter, brings back both visible shapes.
    c->reloadWithModel(nullptr, "");  // no canvas: the items stay
    c->reloadWithModel(model, "");
    // The frames are read after that reload because the "hub" filter had left one item, and index
    // 1 needs two.
    const draw::Rect f0 = c->frameOfItem(0), f1 = c->frameOfItem(1);
    // Builds a click 10 points inside an item's corner. The item's frame is in the view's
    // coordinates, so the point is converted before it goes into the window's event.
    auto at = [&](const draw::Rect& f, unsigned flags = 0) {
        return kit::Event::mouse(kit::EventType::LeftMouseDown,
                                 c->convertPointToView({f.origin.x + 10, f.origin.y + 10}, nullptr), &window, flags);
    };
    c->mouseDown(at(f0));
    // Shift adds to the selection made by the plain click; without the flag the count below would
    // not reach two.
    c->mouseDown(at(f1, kit::EventModifierFlags::Shift));
    EXPECT_EQ(c->selectedGraphics().size(), 2u);
    // Index 0 is valid and 7 is not, yet nothing is reported as selected: one index past the list
    // empties the whole result instead of being skipped.
    c->selectItems({0, 7});
    EXPECT_TRUE(c->selectedGraphics().empty());  // an index past the list
    c->selectItems({1});
    ASSERT_TRUE(c->writeSelectionToDrag(at(f1)));
    ASSERT_NE(kit::currentDraggingSession(), nullptr);
    EXPECT_TRUE(kit::currentDraggingSession()->draggingPasteboard().dataForType("com.zorvworks.zorvdravel.graphics"));
    // The session is reached through a global function, so it is ended here to keep it from
    // leaking into the next test.
    kit::cancelDraggingSession();
}

// The border follows the row's emphasis; a drag shows one thumbnail, fitted
// into an item, and carries PDF, PNG and TIFF besides the graphics; a
// graphic that draws nothing shows the "Locked" image.
TEST_F(CollectionTest, HighlightDragPicturesAndTheLockedImage) {
    fnd::UserDefaults::standardUserDefaults().removeObjectForKey(ZDStencilListViewShowNonPrintingPreference);
    std::vector<int> rendered;
    // The renderer is installed statically and captures a local vector by reference, so it has to
    // be taken out again before this function returns.
    GraphicViewPasteboard::setImageRenderer([&](const GraphicViewPasteboard::RenderRequest& r) -> std::optional<std::string> {
        rendered.push_back(r.exportType);
        return std::string("picture");
    });
    auto portfolio = makePortfolio({{"One", {{"Wide", {0, 0, 300, 150}}, {"Small", {0, 0, 10, 10}}, {"Other", {0, 0, 20, 20}}}}});
    ZDModel* model = portfolio->models().front().get();
    kit::Window window({100, 100, 320, 300}, kit::WindowStyle::Titled);
    auto holder = std::make_unique<kit::View>(draw::Rect{0, 0, 320, 300});
    auto view = std::make_unique<ZDStencilCollectionView>(draw::Rect{0, 0, 320, 300});
    ZDStencilCollectionView* c = view.get();
    holder->addSubview(std::move(view));
    window.setContentView(std::move(holder));
    c->reloadWithModel(model, "");
    ASSERT_EQ(c->filteredGraphics().size(), 3u);
    const auto graphics = c->filteredGraphics();
    // The position is looked up by name because the list's order need not be the order in which
    // the shapes were written.
    const long wide = std::find_if(graphics.begin(), graphics.end(), [](auto& g) { return g->graphicName() == "Wide"; }) -
                      graphics.begin();
    c->selectItems({static_cast<std::size_t>(wide)});
    // Draws the view into a bitmap and samples one pixel just inside the left edge of the selected
    // item, half way down, where the highlight border runs. The bitmap is flipped and as large as
    // the view, so item frames serve directly as pixel positions.
    auto borderPixel = [&] {
        draw::BitmapOptions options;
        options.flipped = true;
        auto target = draw::BitmapTarget::create(c->bounds().size, options);
        EXPECT_TRUE(target.ok());
        c->drawRect(c->bounds(), (*target)->context());
        const draw::Rect f = c->frameOfItem(static_cast<std::size_t>(wide));
        return (*target)->pixelAt(static_cast<int>(f.origin.x + 1), static_cast<int>(f.origin.y + f.size.height / 2));
    };
    EXPECT_EQ(c->highlightColor(), draw::Color::selectedControlColor());
    // Kept as the reference: the unemphasized border must differ from it, and turning emphasis
    // back on must restore it exactly.
    const draw::Rgba8 emphasized = borderPixel();
    c->drawSelectionHighlight(false);
    EXPECT_EQ(c->highlightColor(), draw::Color::secondarySelectedControlColor());
    EXPECT_NE(borderPixel(), emphasized);
    c->drawSelectionHighlight(true);
    EXPECT_EQ(borderPixel(), emphasized);

    // Three dragged: one thumbnail of the first, within an item.
    c->selectItems({0, 1, 2});
    const auto first = c->selectedGraphics().front();
    const auto down = kit::Event::mouse(kit::EventType::LeftMouseDown,
                                        c->convertPointToView({c->frameOfItem(0).origin.x + 10, c->frameOfItem(0).origin.y + 10}, nullptr),
                                        &window, 0);
    ASSERT_TRUE(c->writeSelectionToDrag(down));
    auto session = kit::currentDraggingSession();
    ASSERT_TRUE(session);
    ASSERT_EQ(session->draggingItems().size(), 1u);
    const kit::DraggingItem& item = session->draggingItems().front();
    ASSERT_TRUE(item.image);
    const draw::Rect b = ZDModel::integralDrawingBoundsForGraphics({first});
    // The thumbnail keeps its proportions and is scaled by the tighter side. The 1.0 stops
    // enlargement, so a shape smaller than an item is dragged at its own size.
    const double fit = std::min({1.0, ZDStencilCollectionView::ItemSize / b.size.width, ZDStencilCollectionView::ItemSize / b.size.height});
    EXPECT_NEAR(item.draggingFrame.size.width, b.size.width * fit, 1);
    EXPECT_NEAR(item.draggingFrame.size.height, b.size.height * fit, 1);
    std::vector<std::string> types;
    for (const auto& [type, data] : item.pasteboardData) types.push_back(type);
    for (const char* type : {GraphicsPasteboardType, kit::PasteboardTypePDF, kit::PasteboardTypePNG, kit::PasteboardTypeTIFF})
        EXPECT_NE(std::find(types.begin(), types.end(), type), types.end()) << type;
    // Counted from the start of the test: one request for each of PDF, PNG and TIFF, although
    // three shapes are dragged.
    EXPECT_EQ(rendered.size(), 3u);
    kit::cancelDraggingSession();
    GraphicViewPasteboard::setImageRenderer(nullptr);

    // An item past the list has no picture; one that draws nothing the "Locked" image.
    EXPECT_FALSE(c->imageForItem(9, 1.0));
    auto empty = std::make_shared<DrawsNothing>();
    // The name is what the "empty" filter finds below, leaving this shape alone in the list at
    // index 0.
    empty->setGraphicName("Empty", nullptr);
    model->addGraphic(empty, 0, nullptr);
    c->reloadWithModel(model, "empty");
    ASSERT_EQ(c->filteredGraphics().size(), 1u);
    // The expected picture is rendered at half an item's size and at scale 1.0, the scale passed
    // to imageForItem, so that the two can be compared for equality.
    const auto locked = kit::ImageRegistry::shared().render(ZDStencilCollectionView::LockedImageName,
                                                            {ZDStencilCollectionView::ItemSize / 2, ZDStencilCollectionView::ItemSize / 2}, 1.0);
    ASSERT_TRUE(locked) << "the application has a \"Locked\" image";
    EXPECT_EQ(c->imageForItem(0, 1.0), locked);
}

}  // namespace
