#include <gtest/gtest.h>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/StyleElements.h"
#include "foundation/UndoManager.h"
#include "DravelShapes/ModelNotifications.h"
#include "StencilTestSupport.h"
#include "helpers.subproj/PasteboardHelper.h"
#include "draw/Targets.h"
#include "kit/DraggingSession.h"
#include "kit/Event.h"
#include "kit/Menu.h"
#include "kit/Pasteboard.h"
#include "ZorvInspector/ZIInspectorWindow.h"
#include "kit/Window.h"
#include "stencils/ZDStencilDetailController.h"
#include "stencils/ZDStencilMetadataPopover.h"
#include "stencils/ZDStencilDetailView.h"
#include "stencils/ZDStencilPaletteLayout.h"

using namespace stenciltest;
using Row = ZDStencilDetailController::Row;

namespace {

// A view that takes every drop of graphics (a canvas stand-in).
class Taker : public kit::View {
public:
    explicit Taker(const draw::Rect& f) : kit::View(f) { registerForDraggedTypes({GraphicsPasteboardType}); }
    kit::DragOperation draggingEntered(kit::DraggingInfo&) override { return kit::DragOperationCopy; }
    kit::DragOperation draggingUpdated(kit::DraggingInfo&) override { return kit::DragOperationCopy; }
    bool performDragOperation(kit::DraggingInfo&) override {
        ++drops;
        return true;
    }
    int drops = 0;
};

class DetailViewTest : public StencilTest {
protected:
    void SetUp() override {
        StencilTest::SetUp();
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(StencilViewModePreference);
        controller.setStencilViewMode(ZDStencilDetailController::StencilWellViewMode);
        window = std::make_unique<kit::Window>(draw::Rect{100, 100, 320, 600}, kit::WindowStyle::Titled);
        auto pane = std::make_unique<ZDStencilDetailPane>(draw::Rect{0, 0, 320, 600}, controller);
        pane_ = pane.get();
        window->setContentView(std::move(pane));
    }
    void load(const std::vector<std::string>& paths) {
        controller.selectStencils(paths);
        ASSERT_TRUE(runUntil([&] { return !controller.isLoading(); }));
    }
    // A point of the window over cell c of row r of the detail view.
    draw::Point pointOfCell(long r, long c) {
        const Row& row = controller.rows()[static_cast<std::size_t>(r)];
        draw::Rect cell = ZDStencilGridRowView::frameOfCell(c);
        const draw::Point local{cell.origin.x + 30, row.y + 30};
        return pane_->detailView().convertPointToView(local, nullptr);
    }
    ZDStencilDetailController controller;
    std::unique_ptr<kit::Window> window;
    ZDStencilDetailPane* pane_ = nullptr;
};

TEST_F(DetailViewTest, AClickSelectsACellAndCopyPutsItOnThePasteboard) {
    auto a = writeStencil(root / "A.dvstencil", {{"One", shapes(3)}});
    load({a});
    ZDStencilDetailView& view = pane_->detailView();
    // rows: header, canvas, one grid row of 3 (a width of 320 gives 4 cells)
    ASSERT_EQ(controller.rows()[2].kind, Row::Grid);
    view.mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, pointOfCell(2, 1), window.get()));
    ASSERT_EQ(controller.selectedGraphics().size(), 1u);
    EXPECT_EQ(controller.selectedGraphics()[0]->graphicName(), "Shape 1");
    // The empty fourth cell selects nothing.
    view.mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, pointOfCell(2, 3), window.get()));
    EXPECT_TRUE(controller.selectedGraphics().empty());
    view.mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, pointOfCell(2, 2), window.get()));
    kit::Pasteboard::general().clearContents();
    view.copy(nullptr);
    EXPECT_FALSE(kit::Pasteboard::general().availableTypeFromArray({GraphicsPasteboardType}).empty());
}

// With nothing selected, the hint is wrapped to the pane's width: in a
// narrow sidebar it reads to its end on a second line, never cut off.
TEST_F(DetailViewTest, TheHintWrapsInANarrowPane) {
    ZDStencilDetailView& view = pane_->detailView();
    ASSERT_TRUE(controller.rows().empty());
    view.setFrame({0, 0, 200, 300});
    draw::BitmapOptions options;
    options.flipped = true;
    auto target = draw::BitmapTarget::create(view.bounds().size, options);
    ASSERT_TRUE(target.ok());
    view.drawRect(view.bounds(), (*target)->context());
    const double scale = (*target)->pixelWidth() / view.bounds().size.width;
    // Ink in a band of the view: pixels far from the background's shade.
    auto inked = [&](double top, double bottom) {
        const draw::Rgba8 ground = (*target)->pixelAt(2, 2);
        for (int y = static_cast<int>(top * scale); y < static_cast<int>(bottom * scale); ++y)
            for (int x = 0; x < (*target)->pixelWidth(); ++x)
                if (std::abs((*target)->pixelAt(x, y).r - ground.r) > 40) return true;
        return false;
    };
    EXPECT_TRUE(inked(12, 28));   // the first line
    EXPECT_TRUE(inked(28, 60));   // the rest of the sentence below it
    EXPECT_FALSE(inked(0, 10));   // nothing above the hint's margin
}

TEST_F(DetailViewTest, DragImagesAreFittedNeverEnlarged) {
    struct Case {
        draw::Size picture, expected;
    } cases[] = {{{300, 100}, {60, 20}}, {{40, 30}, {40, 30}}, {{100, 300}, {20, 60}}, {{0, 10}, {0, 0}}};
    for (const Case& c : cases) EXPECT_EQ(ZDStencilDetailView::dragImageSize(c.picture, 60), c.expected);
}

TEST_F(DetailViewTest, ADropOnAWritableStencilIsSavedAndADropOutsideFeedsRecents) {
    auto a = writeStencil(root / "A.dvstencil", {{"One", shapes(2)}});
    load({a});
    // Graphics from elsewhere dropped on the grid row.
    auto source = makePortfolio({{"Src", {{"Star"}}}});
    kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
    pb.declareTypes({GraphicsPasteboardType}, nullptr);
    PasteboardHelper::pasteboardHelper()->loadGraphics(source->models().front()->graphics(),
                                                       source->models().front().get(), std::nullopt, 1.0, pb);
    EXPECT_EQ(kit::testing::simulateDrop(*window, pointOfCell(2, 0), pb, kit::DragOperationCopy), kit::DragOperationCopy);
    pb.releaseGlobally();
    auto reread = ZDIStencilPresenter::presenterReadingNow(a);
    ASSERT_TRUE(reread->portfolio());
    EXPECT_EQ(reread->portfolio()->models().front()->graphics().size(), 3u);

    // One of the pane's own shapes dragged onto another window's view.
    int outside = 0;
    pane_->detailView().setDropOutsideHandler([&](kit::Pasteboard& p) {
        ++outside;
        EXPECT_FALSE(p.availableTypeFromArray({GraphicsPasteboardType}).empty());
    });
    kit::Window other({500, 100, 300, 300}, kit::WindowStyle::Titled);
    auto taker = std::make_unique<Taker>(draw::Rect{0, 0, 300, 300});
    Taker* t = taker.get();
    other.setContentView(std::move(taker));
    ZDStencilDetailView& view = pane_->detailView();
    const auto down = kit::Event::mouse(kit::EventType::LeftMouseDown, pointOfCell(2, 0), window.get());
    view.mouseDown(down);
    ASSERT_TRUE(view.dragSelectionWithEvent(down));
    ASSERT_NE(kit::currentDraggingSession(), nullptr);
    kit::Pasteboard& drag = kit::currentDraggingSession()->draggingPasteboard();
    EXPECT_EQ(kit::testing::simulateDrop(other, {150, 150}, drag, kit::DragOperationCopy), kit::DragOperationCopy);
    EXPECT_EQ(t->drops, 1);
    EXPECT_EQ(outside, 1);
}

TEST_F(DetailViewTest, AStencilHeaderDragsItsFile) {
    auto a = writeStencil(root / "A.dvstencil", {{"One", shapes(2)}});
    load({a});
    ZDStencilDetailView& view = pane_->detailView();
    const auto down = kit::Event::mouse(kit::EventType::LeftMouseDown, view.convertPointToView({100, 10}, nullptr), window.get());
    ASSERT_TRUE(view.dragStencilOfRow(0, down));
    ASSERT_NE(kit::currentDraggingSession(), nullptr);
    auto data = kit::currentDraggingSession()->draggingPasteboard().dataForType("com.zorvworks.zorvdravel.stencil.URL");
    ASSERT_TRUE(data);
    EXPECT_EQ(*data, a);
    kit::cancelDraggingSession();
}

TEST_F(DetailViewTest, ADropOfThePanesOwnShapeOnItselfIsRefused) {
    auto a = writeStencil(root / "A.dvstencil", {{"One", shapes(2)}});
    load({a});
    ZDStencilDetailView& view = pane_->detailView();
    const auto down = kit::Event::mouse(kit::EventType::LeftMouseDown, pointOfCell(2, 0), window.get());
    view.mouseDown(down);
    ASSERT_TRUE(view.dragSelectionWithEvent(down));
    kit::Pasteboard& drag = kit::currentDraggingSession()->draggingPasteboard();
    EXPECT_EQ(kit::testing::simulateDrop(*window, pointOfCell(2, 1), drag, kit::DragOperationCopy), kit::DragOperationNone);
    EXPECT_EQ(ZDIStencilPresenter::presenterReadingNow(a)->portfolio()->models().front()->graphics().size(), 2u);
}

TEST_F(DetailViewTest, PaletteRowsHoverLinksAndHitOnlyMatches) {
    auto portfolio = makePortfolio({{"One", {{"Router", {0, 0, 60, 60}}, {"Hub", {100, 0, 60, 60}}}}});
    for (const auto& g : portfolio->models().front()->graphics())
        if (g->graphicName() == "Hub") {
            g->setLink(Link::linkWithURLString("https://example.org"), nullptr);
            g->setIsLocked(true, nullptr);
        }
    const std::string path = (root / "P.dvstencil").string();
    ASSERT_TRUE(writePortfolio(*portfolio, path, NativeWriteOptions{}).ok());
    controller.setStencilViewMode(ZDStencilDetailController::StencilPaletteViewMode);
    load({path});
    ASSERT_EQ(controller.rows()[2].kind, Row::Palette);
    ZDStencilDetailView& view = pane_->detailView();
    const Row& palette = controller.rows()[2];
    const draw::Rect content = ZDStencilPaletteLayout::contentRect(*palette.model);
    const draw::Rect b = ZDStencilPaletteLayout::boundsForFrame(content, {view.bounds().size.width, palette.height});
    const double s = view.bounds().size.width / b.size.width;
    auto at = [&](double x, double y) { return draw::Point{(x - b.origin.x) * s, palette.y + (y - b.origin.y) * s}; };
    view.updateLinkTargetAtPoint(at(130, 30));
    ASSERT_TRUE(view.linkTarget());
    EXPECT_EQ(view.linkTarget()->graphicName(), "Hub");
    view.updateLinkTargetAtPoint(at(30, 30));
    EXPECT_FALSE(view.linkTarget());
    // While filtering, the faded shape cannot be picked.
    controller.setFilterString("hub");
    view.mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, view.convertPointToView(at(30, 30), nullptr), window.get()));
    EXPECT_FALSE(view.paletteSelection());
    // (Shift: a plain click on the locked link would follow it instead.)
    kit::Event shiftClick =
        kit::Event::mouse(kit::EventType::LeftMouseDown, view.convertPointToView(at(130, 30), nullptr), window.get());
    shiftClick.modifierFlags = kit::EventModifierFlags::Shift;
    view.mouseDown(shiftClick);
    ASSERT_TRUE(view.paletteSelection());
    EXPECT_EQ(view.paletteSelection()->graphicName(), "Hub");
}

// A click on a shape is offered to the shape handler first (the style
// brush): a shape it takes is selected and starts no drag, and a palette's
// locked link is not followed; a refused shape gets the pane's own click.
TEST_F(DetailViewTest, AClickOnAShapeGoesFirstToTheShapeHandler) {
    std::vector<std::string> offered;
    bool takes = true;
    ZDStencilDetailView::setShapeClickHandler([&](const Graphic& g, const kit::Event&) {
        offered.push_back(g.graphicName());
        return takes;
    });
    struct Reset {
        ~Reset() { ZDStencilDetailView::setShapeClickHandler(nullptr); }
    } reset;
    // Grid cells.
    auto a = writeStencil(root / "A.dvstencil", {{"One", shapes(3)}});
    load({a});
    ZDStencilDetailView& view = pane_->detailView();
    ASSERT_EQ(controller.rows()[2].kind, Row::Grid);
    const draw::Point cell = pointOfCell(2, 1);
    view.mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, cell, window.get()));
    EXPECT_EQ(offered, (std::vector<std::string>{"Shape 1"}));
    ASSERT_EQ(controller.selectedGraphics().size(), 1u);
    EXPECT_EQ(controller.selectedGraphics()[0]->graphicName(), "Shape 1");
    // Taken: a drag from there drags nothing out.
    kit::cancelDraggingSession();
    view.mouseDragged(kit::Event::mouse(kit::EventType::LeftMouseDragged, {cell.x + 20, cell.y - 20}, window.get()));
    EXPECT_EQ(kit::currentDraggingSession(), nullptr);
    kit::cancelDraggingSession();
    // An empty cell offers nothing.
    view.mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, pointOfCell(2, 3), window.get()));
    EXPECT_EQ(offered.size(), 1u);

    // A palette's locked shape with a link: taken, so not followed.
    auto portfolio = makePortfolio({{"One", {{"Router", {0, 0, 60, 60}}, {"Hub", {100, 0, 60, 60}}}}});
    for (const auto& g : portfolio->models().front()->graphics())
        if (g->graphicName() == "Hub") {
            g->setLink(Link::linkWithURLString("https://example.org"), nullptr);
            g->setIsLocked(true, nullptr);
        }
    const std::string path = (root / "P.dvstencil").string();
    ASSERT_TRUE(writePortfolio(*portfolio, path, NativeWriteOptions{}).ok());
    controller.setStencilViewMode(ZDStencilDetailController::StencilPaletteViewMode);
    load({path});
    ASSERT_EQ(controller.rows()[2].kind, Row::Palette);
    const Row& palette = controller.rows()[2];
    const draw::Rect content = ZDStencilPaletteLayout::contentRect(*palette.model);
    const draw::Rect b = ZDStencilPaletteLayout::boundsForFrame(content, {view.bounds().size.width, palette.height});
    const double s = view.bounds().size.width / b.size.width;
    auto at = [&](double x, double y) {
        return view.convertPointToView({(x - b.origin.x) * s, palette.y + (y - b.origin.y) * s}, nullptr);
    };
    view.mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, at(130, 30), window.get()));
    EXPECT_EQ(offered.back(), "Hub");
    ASSERT_TRUE(view.paletteSelection());
    EXPECT_EQ(view.paletteSelection()->graphicName(), "Hub");
    // Refused: the pane selects as it always does.
    takes = false;
    view.mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, at(30, 30), window.get()));
    EXPECT_EQ(offered.back(), "Router");
    ASSERT_TRUE(view.paletteSelection());
    EXPECT_EQ(view.paletteSelection()->graphicName(), "Router");
}

// A stencil's header row offers the browser's actions for that stencil
// through its gear (and a right click); a double click on a canvas header
// opens the stencil in a window of its own, except in an inspector window.
TEST_F(DetailViewTest, StencilHeadersHaveTheirGearAndCanvasHeadersOpenTheStencil) {
    auto a = writeStencil(root / "A.dvstencil", {{"One", shapes(2)}});
    load({a});
    window->orderFront();
    ZDStencilDetailView& view = pane_->detailView();
    ASSERT_EQ(controller.rows()[0].kind, Row::Header);
    ASSERT_EQ(controller.rows()[1].kind, Row::CanvasHeader);
    std::vector<std::string> menusFor, opened;
    view.setStencilMenuProvider([&](const std::string& path) {
        menusFor.push_back(path);
        auto menu = std::make_shared<kit::Menu>("Stencil Actions");
        menu->addItem("Edit Stencil", {});
        return menu;
    });
    view.setOpenStencilHandler([&](const std::string& path) { opened.push_back(path); });
    // Right click on the header: its stencil's menu; elsewhere none.
    const draw::Rect gear = view.headerGearFrame(0);
    EXPECT_GT(gear.origin.x, view.bounds().size.width / 2);
    const draw::Point header = view.convertPointToView({60, controller.rows()[0].y + 10}, nullptr);
    kit::Menu* menu = view.menuForEvent(kit::Event::mouse(kit::EventType::RightMouseDown, header, window.get()));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->itemAt(0)->title(), "Edit Stencil");
    EXPECT_EQ(menusFor, (std::vector<std::string>{a}));
    EXPECT_EQ(view.menuForEvent(kit::Event::mouse(kit::EventType::RightMouseDown, pointOfCell(2, 0), window.get())), nullptr);
    // Double click on the canvas header (not its triangle).
    const draw::Point canvas = view.convertPointToView({80, controller.rows()[1].y + 10}, nullptr);
    view.mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, canvas, window.get(), 0, 1));
    EXPECT_TRUE(opened.empty());
    view.mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, canvas, window.get(), 0, 2));
    EXPECT_EQ(opened, (std::vector<std::string>{a}));
    // A double click on the stencil's own header opens nothing.
    view.mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, header, window.get(), 0, 2));
    EXPECT_EQ(opened.size(), 1u);
    // In an inspector window: nothing.
    ZIInspectorWindow::addInspectorWindow(window.get());
    view.mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, canvas, window.get(), 0, 2));
    ZIInspectorWindow::removeInspectorWindow(window.get());
    EXPECT_EQ(opened.size(), 1u);
    // Without a browser (a stencil tab's pane), headers have no gear menu.
    view.setStencilMenuProvider(nullptr);
    EXPECT_EQ(view.menuForEvent(kit::Event::mouse(kit::EventType::RightMouseDown, header, window.get())), nullptr);
}

// A double click on a palette's shape gives its fill to the document's
// selection, undoably, and opens no metadata popover; with nothing selected
// there nothing changes.
TEST_F(DetailViewTest, DoubleClickingAPaletteShapeGivesItsFillToTheSelection) {
    auto portfolio = makePortfolio({{"One", {{"Red", {0, 0, 60, 60}}, {"Blue", {100, 0, 60, 60}}}}});
    for (const auto& g : portfolio->models().front()->graphics())
        g->setFillStyle(FillStyleElement::fillWithColor(g->graphicName() == "Red" ? draw::Color::redColor()
                                                                                  : draw::Color::blueColor()),
                        nullptr);
    const std::string path = (root / "P.dvstencil").string();
    ASSERT_TRUE(writePortfolio(*portfolio, path, NativeWriteOptions{}).ok());
    controller.setStencilViewMode(ZDStencilDetailController::StencilPaletteViewMode);
    load({path});
    ASSERT_EQ(controller.rows()[2].kind, Row::Palette);
    window->orderFront();
    ZDStencilDetailView& view = pane_->detailView();
    const Row& palette = controller.rows()[2];
    const draw::Rect content = ZDStencilPaletteLayout::contentRect(*palette.model);
    const draw::Rect b = ZDStencilPaletteLayout::boundsForFrame(content, {view.bounds().size.width, palette.height});
    const double s = view.bounds().size.width / b.size.width;
    auto at = [&](double x, double y) {
        return view.convertPointToView({(x - b.origin.x) * s, palette.y + (y - b.origin.y) * s}, nullptr);
    };
    // The document's selection: two plain white shapes, in selection order.
    auto first = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    auto second = ShapedGraphic::graphicWithShapeName("Circle", {20, 0, 10, 10});
    first->setFillStyle(FillStyleElement::defaultFill(), nullptr);
    second->setFillStyle(FillStyleElement::defaultFill(), nullptr);
    fnd::UndoManager undo;
    undo.setGroupsByEvent(false);
    ZDStencilDetailView::StyleTarget target{{first, second}, &undo};
    ZDStencilDetailView::setStyleTargetProvider([&] { return target; });
    struct Reset {
        ~Reset() { ZDStencilDetailView::setStyleTargetProvider(nullptr); }
    } reset;
    auto& shared = ZDStencilMetadataPopover::sharedMetadataPopover();
    shared.close();

    undo.beginUndoGrouping();
    view.mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, at(130, 30), window.get(), 0, 1));
    view.mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, at(130, 30), window.get(), 0, 2));
    undo.endUndoGrouping();
    ASSERT_TRUE(view.paletteSelection());
    EXPECT_EQ(view.paletteSelection()->graphicName(), "Blue");
    ASSERT_TRUE(first->fillStyle() && second->fillStyle());
    EXPECT_EQ(first->fillStyle()->color(), draw::Color::blueColor());
    EXPECT_EQ(second->fillStyle()->color(), draw::Color::blueColor());
    EXPECT_EQ(shared.previouslyPresentedPopover(), nullptr);
    ASSERT_TRUE(undo.canUndo());
    undo.undo();
    EXPECT_EQ(first->fillStyle()->color(), FillStyleElement::defaultFill()->color());
    EXPECT_EQ(second->fillStyle()->color(), FillStyleElement::defaultFill()->color());

    // Nothing selected in the document: nothing to style, no popover either.
    target.graphics.clear();
    view.mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, at(30, 30), window.get(), 0, 2));
    EXPECT_EQ(view.paletteSelection()->graphicName(), "Red");
    EXPECT_EQ(shared.previouslyPresentedPopover(), nullptr);
    EXPECT_FALSE(ZDStencilDetailView::applyStyleOfShape(*view.paletteSelection()));
}

}  // namespace

#include "kit/Popover.h"
#include "stencils/ZDStencilMetadataPopover.h"

namespace {

TEST(StencilMetadataPopover, SizesAndContent) {
    EXPECT_EQ(ZDStencilMetadataPopover::contentSizeForTableWidth(300), (draw::Size{360, 230}));
    EXPECT_EQ(ZDStencilMetadataPopover::contentSizeForTableWidth(150), (draw::Size{240, 230}));
    EXPECT_EQ(ZDStencilMetadataPopover::contentSizeForTableWidth(std::numeric_limits<double>::infinity()),
              (draw::Size{240, 230}));
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    EXPECT_TRUE(ZDStencilMetadataPopover::contentForGraphic(*g).isEmpty());
    g->setNotesString("Rack unit", nullptr);
    g->setUserData(fnd::dict({{"Vendor", fnd::Value("Acme")}, {"Ports", fnd::Value(24LL)}}), nullptr);
    const auto c = ZDStencilMetadataPopover::contentForGraphic(*g);
    EXPECT_EQ(c.notes, "Rack unit");
    ASSERT_EQ(c.data.size(), 2u);
    EXPECT_EQ(c.data[0], (std::pair<std::string, std::string>{"Ports", "24"}));
}

TEST_F(DetailViewTest, DoubleClickingTwoGraphicsLeavesOnePopoverForTheSecond) {
    auto a = writeStencil(root / "A.dvstencil", {{"One", shapes(3)}});
    load({a});
    window->orderFront();
    ZDStencilDetailView& view = pane_->detailView();
    auto& shared = ZDStencilMetadataPopover::sharedMetadataPopover();
    view.mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, pointOfCell(2, 0), window.get(), 0, 2));
    kit::Popover* first = shared.previouslyPresentedPopover();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isShown());
    view.mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, pointOfCell(2, 1), window.get(), 0, 2));
    kit::Popover* second = shared.previouslyPresentedPopover();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isShown());
    EXPECT_EQ(controller.selectedGraphics()[0]->graphicName(), "Shape 1");
    shared.close();
    EXPECT_EQ(shared.previouslyPresentedPopover(), nullptr);
}

}  // namespace
