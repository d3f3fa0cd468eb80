#include <gtest/gtest.h>

#include "DravelShapes/Graphic.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/StyleElements.h"
#include "foundation/UndoManager.h"
#include "foundation/NotificationCenter.h"
#include "foundation/RunLoop.h"
#include "DravelShapes/ModelNotifications.h"
#include "StencilTestSupport.h"
#include "DravelShapes/ZDLayer.h"
#include "helpers.subproj/GraphicViewPasteboard.h"
#include "helpers.subproj/PasteboardHelper.h"
#include "draw/Targets.h"
#include "draw/TextLayout.h"
#include "kit/DraggingSession.h"
#include "kit/Event.h"
#include "kit/ImageRegistry.h"
#include "kit/Menu.h"
#include "kit/Pasteboard.h"
#include "kit/ScrollView.h"
#include "kit/ViewController.h"
#include "ZorvInspector/ZIInspectorWindow.h"
#include "kit/Window.h"
#include "stencils/ZDStencilDetailController.h"
#include "stencils/ZDStencilDetailOutlineRowView.h"
#include "stencils/ZDStencilMetadataPopover.h"
#include "stencils/ZDStencilDetailView.h"
#include "stencils/ZDStencilPaletteLayout.h"

using namespace stenciltest;
using Row = ZDStencilDetailController::Row;

namespace {

// A view that takes every drop of graphics (a canvas stand-in).
class Taker : public kit::View {
public:
    // A view is offered drops only of the types it registers for, so without this call the methods
    // below would not be reached.
    explicit Taker(const draw::Rect& f) : kit::View(f) { registerForDraggedTypes({GraphicsPasteboardType}); }
    kit::DragOperation draggingEntered(kit::DraggingInfo&) override { return kit::DragOperationCopy; }
    kit::DragOperation draggingUpdated(kit::DraggingInfo&) override { return kit::DragOperationCopy; }
    bool performDragOperation(kit::DraggingInfo&) override {
        // Lets a test tell a drop that was really performed from one that was merely allowed.
        ++drops;
        return true;
    }
    int drops = 0;
};

// Puts a pane 320 points wide, enough for four grid cells, into a window and starts each test in
// the grid mode.
class DetailViewTest : public StencilTest {
protected:
    void SetUp() override {
        StencilTest::SetUp();
        fnd::UserDefaults::standardUserDefaults().removeObjectForKey(StencilViewModePreference);
        // The controller is a member and so exists before SetUp runs; clearing the preference may
        // come too late for it, and the mode is set on it directly as well.
        controller.setStencilViewMode(ZDStencilDetailController::StencilWellViewMode);
        window = std::make_unique<kit::Window>(draw::Rect{100, 100, 320, 600}, kit::WindowStyle::Titled);
        auto pane = std::make_unique<ZDStencilDetailPane>(draw::Rect{0, 0, 320, 600}, controller);
        // Taken before the move: the window owns the pane from then on, and this pointer is valid
        // only while the window keeps it.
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
        // The cell's x comes from its frame within the row, while y starts at the row's own
        // position in the view. 30 points in from both edges lands inside the cell. Converting to
        // a null view gives window coordinates, which mouse events and simulated drops expect. The
        // row must exist, so call this after loading.
        draw::Rect cell = ZDStencilGridRowView::frameOfCell(c);
        const draw::Point local{cell.origin.x + 30, row.y + 30};
        return pane_->detailView().convertPointToView(local, nullptr);
    }
    // Declared before the window, so it is destroyed after it: the pane inside the window works
    // with this controller.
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
    // Emptied first, so that the type found afterwards can only have been put there by copy.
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
        // The factor is limit / longer side and at most 1: 300 x 100 at a limit of 60 is scaled by
        // 0.2 to 60 x 20, while 40 x 30 already fits. A picture with no width gives an empty size
        // instead of a division by zero.
        draw::Size picture, expected;
    } cases[] = {{{300, 100}, {60, 20}}, {{40, 30}, {40, 30}}, {{100, 300}, {20, 60}}, {{0, 10}, {0, 0}}};
    for (const Case& c : cases) EXPECT_EQ(ZDStencilDetailView::dragImageSize(c.picture, 60), c.expected);
}

// A shape that draws nothing (a group without members: empty drawing
// bounds) shows the "Locked" picture in its cell, fitted and centred, while
// the other cells keep their renderings.
TEST_F(DetailViewTest, AGridCellWhoseShapeDrawsNothingShowsTheLockedPicture) {
    auto portfolio = makePortfolio({{"One", shapes(1)}});
    auto empty = std::make_shared<Group>();
    empty->setGraphicName("Nothing", nullptr);
    portfolio->models().front()->addGraphic(empty, 0, nullptr);
    const std::string path = (root / "Empty.dvstencil").string();
    ASSERT_TRUE(writePortfolio(*portfolio, path, NativeWriteOptions{}).ok());
    load({path});
    ZDStencilDetailView& view = pane_->detailView();
    ASSERT_EQ(controller.rows()[2].kind, Row::Grid);
    const auto& graphics = controller.rows()[2].grid->graphics();
    ASSERT_EQ(graphics.size(), 2u);
    ASSERT_EQ(graphics[1]->graphicName(), "Nothing");
    ASSERT_TRUE(ZDModel::integralDrawingBoundsForGraphics({graphics[1]}, true).isEmpty());

    auto locked = kit::ImageRegistry::shared().imageNamed(ZDStencilDetailView::LockedImageName);
    ASSERT_NE(locked, nullptr);
    auto picture = view.gridPictureForGraphic(graphics[1]);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->size(), locked->size());
    auto shape = view.gridPictureForGraphic(graphics[0]);
    ASSERT_NE(shape, nullptr);
    EXPECT_NE(shape->size(), locked->size());

    // Drawn: the lock's dark strokes in the middle of the second cell, nothing at its edges.
    draw::BitmapOptions options;
    options.flipped = true;
    auto target = draw::BitmapTarget::create(view.bounds().size, options);
    ASSERT_TRUE(target.ok());
    view.drawRect(view.bounds(), (*target)->context());
    const double scale = (*target)->pixelWidth() / view.bounds().size.width;
    const Row& row = controller.rows()[2];
    const draw::Rect cell = ZDStencilGridRowView::frameOfCell(1);
    auto darkIn = [&](double x0, double y0, double x1, double y1) {
        int dark = 0;
        for (int y = static_cast<int>(y0 * scale); y < static_cast<int>(y1 * scale); ++y)
            for (int x = static_cast<int>(x0 * scale); x < static_cast<int>(x1 * scale); ++x) {
                const draw::Rgba8 p = (*target)->pixelAt(x, y);
                if (p.r < 120 && p.g < 120 && p.b < 120 && p.a > 200) ++dark;
            }
        return dark;
    };
    const double cx = cell.origin.x + cell.size.width / 2, cy = row.y + cell.size.height / 2;
    const draw::Size s = locked->size();
    EXPECT_GT(darkIn(cx - s.width / 2, cy - s.height / 2, cx + s.width / 2, cy + s.height / 2), 20);
    EXPECT_EQ(darkIn(cell.origin.x, row.y, cell.origin.x + 8, row.y + 8), 0);
    // The cell still holds its shape: a click selects it.
    view.mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, pointOfCell(2, 1), window.get()));
    ASSERT_EQ(controller.selectedGraphics().size(), 1u);
    EXPECT_EQ(controller.selectedGraphics()[0]->graphicName(), "Nothing");
}

TEST_F(DetailViewTest, ADropOnAWritableStencilIsSavedAndADropOutsideFeedsRecents) {
    auto a = writeStencil(root / "A.dvstencil", {{"One", shapes(2)}});
    load({a});
    // Graphics from elsewhere dropped on the grid row.
    auto source = makePortfolio({{"Src", {{"Star"}}}});
    // A pasteboard of its own keeps this drop apart from a drag begun in the pane, which would be
    // refused. It is released by hand after the drop.
    kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
    pb.declareTypes({GraphicsPasteboardType}, nullptr);
    PasteboardHelper::pasteboardHelper()->loadGraphics(source->models().front()->graphics(),
                                                       source->models().front().get(), std::nullopt, 1.0, pb);
    EXPECT_EQ(kit::testing::simulateDrop(*window, pointOfCell(2, 0), pb, kit::DragOperationCopy), kit::DragOperationCopy);
    pb.releaseGlobally();
    auto reread = ZDIStencilPresenter::presenterReadingNow(a);
    ASSERT_TRUE(reread->portfolio());
    // Counted in the file as read again: 2 shapes and the dropped one.
    EXPECT_EQ(reread->portfolio()->models().front()->graphics().size(), 3u);

    // One of the pane's own shapes dragged onto another window's view.
    int outside = 0;
    // Called when a drag from the pane ends on another target. It receives the drag's pasteboard,
    // which must still hold the graphics at that time.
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
    // The drag takes out the current selection, so the click has to come first.
    view.mouseDown(down);
    ASSERT_TRUE(view.dragSelectionWithEvent(down));
    ASSERT_NE(kit::currentDraggingSession(), nullptr);
    kit::Pasteboard& drag = kit::currentDraggingSession()->draggingPasteboard();
    EXPECT_EQ(kit::testing::simulateDrop(other, {150, 150}, drag, kit::DragOperationCopy), kit::DragOperationCopy);
    // One drop must be seen from both sides: once by the view that takes it and once by the
    // handler of the pane it came from.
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
    // The pasteboard data is the plain path of the file, equal to the string the stencil was
    // selected with.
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
    // The pasteboard belongs to the pane's own drag, and that is what makes the drop refused: the
    // same kind of row accepts graphics from elsewhere. The file still holds its 2 shapes.
    EXPECT_EQ(kit::testing::simulateDrop(*window, pointOfCell(2, 1), drag, kit::DragOperationCopy), kit::DragOperationNone);
    EXPECT_EQ(ZDIStencilPresenter::presenterReadingNow(a)->portfolio()->models().front()->graphics().size(), 2u);
}

// A drag of graphics hovering over the pane, from elsewhere.
class HoveringDrag : public kit::DraggingInfo {
public:
    HoveringDrag(kit::Pasteboard& pb, draw::Point at) : at_(at), pb_(pb) {}
    draw::Point draggingLocation() const override { return at_; }
    kit::Pasteboard* draggingPasteboard() const override { return &pb_; }
    kit::DragOperation draggingSourceOperationMask() const override { return kit::DragOperationCopy; }
    kit::View* draggingSource() const override { return nullptr; }
    draw::Point at_;

private:
    kit::Pasteboard& pb_;
};

// The pieces of the drop-target frame around a row's rectangle.
TEST(StencilDetailOutlineRowView, DropTargetPieces) {
    const draw::Rect r{0, 10, 100, 40};
    struct Case {
        long type;
        bool draws;
        draw::Rect piece;
    } cases[] = {{StencilRowDropTargetOutlineNone, false, {}},
                 {StencilRowDropTargetOutlineAll, true, {1.5, 11.5, 97, 37}},
                 {StencilRowDropTargetOutlineTop, true, {1.5, 11.5, 97, 40}},
                 {StencilRowDropTargetOutlineBottom, true, {1.5, 8.5, 97, 40}},
                 {StencilRowDropTargetOutlineSides, true, {1.5, 8.5, 97, 43}},
                 {5, false, {}},
                 {-1, false, {}}};
    for (const Case& c : cases) {
        draw::Rect piece;
        EXPECT_EQ(ZDStencilDetailOutlineRowView::dropTargetPiece(c.type, r, piece), c.draws) << c.type;
        if (c.draws) {
            EXPECT_EQ(piece, c.piece) << c.type;
        }
    }
}

// A drag over a stencil canvas frames the canvas and its rows together:
// the canvas row open at the bottom, its grid or list rows by their sides,
// a palette row closing the frame; a collapsed canvas row alone, closed.
TEST_F(DetailViewTest, TheDropTargetFramesACanvasAndItsRowsTogether) {
    auto a = writeStencil(root / "A.dvstencil", {{"One", shapes(6)}, {"Two", shapes(1)}});
    load({a});
    ZDStencilDetailView& view = pane_->detailView();
    // rows: header, canvas One, two grid rows (4 cells a row), canvas Two, its grid row
    ASSERT_EQ(controller.rows().size(), 6u);
    ASSERT_EQ(controller.rows()[3].kind, Row::Grid);
    auto source = makePortfolio({{"Src", {{"Star"}}}});
    kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
    pb.declareTypes({GraphicsPasteboardType}, nullptr);
    PasteboardHelper::pasteboardHelper()->loadGraphics(source->models().front()->graphics(),
                                                       source->models().front().get(), std::nullopt, 1.0, pb);
    const draw::Rgba8 frameColour{179, 214, 255, 255};  // the selected-control colour
    auto render = [&] {
        draw::BitmapOptions options;
        options.flipped = true;
        auto target = draw::BitmapTarget::create(view.bounds().size, options);
        EXPECT_TRUE(target.ok());
        view.drawRect(view.bounds(), (*target)->context());
        return std::move(*target);
    };
    auto framed = [&](const draw::BitmapTarget& t, double x, double y) {
        const double scale = t.pixelWidth() / view.bounds().size.width;
        const draw::Rgba8 p = t.pixelAt(static_cast<int>(x * scale), static_cast<int>(y * scale));
        return std::abs(p.r - frameColour.r) < 8 && std::abs(p.g - frameColour.g) < 8 && std::abs(p.b - frameColour.b) < 8;
    };
    auto targets = [&] {
        std::vector<long> rows;
        for (long i = 0; i < static_cast<long>(controller.rows().size()); ++i)
            if (view.rowViewAtRow(i) && view.rowViewAtRow(i)->isTargetForDropOperation()) rows.push_back(i);
        return rows;
    };
    auto type = [&](long row) { return controller.dropTargetOutlineType(*view.rowViewAtRow(row)); };

    // Over the second grid row of canvas One; and over the stencil's own row (its first canvas).
    for (long under : {3L, 0L}) {
        HoveringDrag drag(pb, pointOfCell(under, 0));
        EXPECT_EQ(view.draggingUpdated(drag), kit::DragOperationCopy);
        EXPECT_EQ(view.dropTargetRow(), 1) << under;
        EXPECT_EQ(targets(), (std::vector<long>{1, 2, 3})) << under;
    }
    EXPECT_EQ(type(0), StencilRowDropTargetOutlineNone);
    EXPECT_EQ(type(1), StencilRowDropTargetOutlineTop);
    EXPECT_EQ(type(2), StencilRowDropTargetOutlineSides);
    EXPECT_EQ(type(3), StencilRowDropTargetOutlineSides);
    {
        auto t = render();
        const double mid = view.bounds().size.width / 2;
        const Row& canvas = controller.rows()[1];
        const Row& last = controller.rows()[3];
        EXPECT_TRUE(framed(*t, mid, canvas.y + 1.5)) << "the canvas row's top edge";
        EXPECT_TRUE(framed(*t, 1.5, canvas.y + canvas.height / 2)) << "its left edge";
        EXPECT_FALSE(framed(*t, mid, canvas.y + canvas.height - 1.5)) << "open at its bottom";
        EXPECT_TRUE(framed(*t, 1.5, last.y + 2)) << "a grid row's left edge";
        EXPECT_TRUE(framed(*t, view.bounds().size.width - 1.5, last.y + last.height / 2)) << "and right edge";
        EXPECT_FALSE(framed(*t, mid, last.y + 1.5)) << "no top edge on a grid row";
        EXPECT_FALSE(framed(*t, mid, last.y + last.height - 2)) << "no bottom edge on a grid row";
        EXPECT_FALSE(framed(*t, 1.5, controller.rows()[4].y + 10)) << "canvas Two is not framed";
    }
    // Moving to canvas Two moves the whole frame; leaving takes it away.
    {
        HoveringDrag drag(pb, pointOfCell(5, 0));
        view.draggingUpdated(drag);
        EXPECT_EQ(targets(), (std::vector<long>{4, 5}));
        view.draggingExited(&drag);
        EXPECT_TRUE(targets().empty());
        EXPECT_EQ(view.dropTargetRow(), -1);
    }
    // A collapsed canvas: its row alone, with a closed frame.
    controller.setCanvasExpanded(controller.rows()[1].model, false);
    ASSERT_EQ(controller.rows()[2].kind, Row::CanvasHeader);
    {
        const Row& canvas = controller.rows()[1];
        HoveringDrag drag(pb, view.convertPointToView({40, canvas.y + canvas.height / 2}, nullptr));
        view.draggingUpdated(drag);
        EXPECT_EQ(targets(), (std::vector<long>{1}));
        EXPECT_EQ(type(1), StencilRowDropTargetOutlineAll);
        auto t = render();
        EXPECT_TRUE(framed(*t, view.bounds().size.width / 2, canvas.y + canvas.height - 1.5)) << "closed at the bottom";
        view.draggingExited(&drag);
    }
    controller.setCanvasExpanded(controller.rows()[1].model, true);
    // Palette mode: the palette row below the canvas row closes the frame.
    controller.setStencilViewMode(ZDStencilDetailController::StencilPaletteViewMode);
    ASSERT_EQ(controller.rows()[2].kind, Row::Palette);
    {
        const Row& palette = controller.rows()[2];
        HoveringDrag drag(pb, view.convertPointToView({40, palette.y + palette.height / 2}, nullptr));
        view.draggingUpdated(drag);
        EXPECT_EQ(targets(), (std::vector<long>{1, 2}));
        EXPECT_EQ(type(2), StencilRowDropTargetOutlineBottom);
        auto t = render();
        EXPECT_TRUE(framed(*t, view.bounds().size.width / 2, palette.y + palette.height - 1.5)) << "the bottom edge";
        EXPECT_FALSE(framed(*t, view.bounds().size.width / 2, palette.y + 1.5)) << "open at the top";
        view.draggingExited(&drag);
    }
    pb.releaseGlobally();
}

// A selected cell is drawn in the selected-control colour while the pane
// has the keyboard focus in the key window, else in the secondary one.
TEST_F(DetailViewTest, TheSelectionsColourFollowsTheFocus) {
    auto a = writeStencil(root / "A.dvstencil", {{"One", shapes(3)}});
    load({a});
    ZDStencilDetailView& view = pane_->detailView();
    window->makeKeyAndOrderFront();
    view.mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, pointOfCell(2, 1), window.get()));
    ASSERT_EQ(controller.selectedRow(), 2);
    auto cellBorder = [&] {
        draw::BitmapOptions options;
        options.flipped = true;
        auto target = draw::BitmapTarget::create(view.bounds().size, options);
        EXPECT_TRUE(target.ok());
        view.drawRect(view.bounds(), (*target)->context());
        const double scale = (*target)->pixelWidth() / view.bounds().size.width;
        draw::Rect cell = ZDStencilGridRowView::frameOfCell(1);
        cell.origin.y += controller.rows()[2].y;
        return (*target)->pixelAt(static_cast<int>((cell.origin.x + 1.5) * scale),
                                  static_cast<int>((cell.origin.y + cell.size.height / 2) * scale));
    };
    struct Case {
        const char* name;
        std::function<void()> focus;
        bool emphasized;
        draw::Rgba8 colour;
    } cases[] = {{"the pane has the focus", [&] { ASSERT_TRUE(window->makeFirstResponder(&view)); }, true, {179, 214, 255, 255}},
                 {"the focus is elsewhere", [&] { ASSERT_TRUE(window->makeFirstResponder(window.get())); }, false, {219, 219, 219, 255}},
                 {"the focus is back", [&] { ASSERT_TRUE(window->makeFirstResponder(&view)); }, true, {179, 214, 255, 255}}};
    for (const Case& c : cases) {
        c.focus();
        const draw::Rgba8 p = cellBorder();
        ASSERT_TRUE(view.rowViewAtRow(2)) << c.name;
        EXPECT_EQ(view.rowViewAtRow(2)->isEmphasized(), c.emphasized) << c.name;
        EXPECT_TRUE(view.rowViewAtRow(2)->isSelected()) << c.name;
        EXPECT_FALSE(view.rowViewAtRow(1)->isSelected()) << c.name;
        EXPECT_NEAR(p.r, c.colour.r, 8) << c.name;
        EXPECT_NEAR(p.g, c.colour.g, 8) << c.name;
        EXPECT_NEAR(p.b, c.colour.b, 8) << c.name;
    }
    // Grid rows of one canvas show a separator only under the last.
    EXPECT_TRUE(view.rowViewAtRow(2)->drawSeparator());
}

TEST_F(DetailViewTest, PaletteRowsHoverLinksAndHitOnlyMatches) {
    auto portfolio = makePortfolio({{"One", {{"Router", {0, 0, 60, 60}}, {"Hub", {100, 0, 60, 60}}}}});
    for (const auto& g : portfolio->models().front()->graphics())
        if (g->graphicName() == "Hub") {
            // Hub gets a link and a lock, Router neither, so the two shapes tell apart hovering
            // over a link and over a plain shape.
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
    // Maps a model point to the view: subtract the origin of the bounds, multiply by the scale s,
    // then add the row's top. (130, 30) is the middle of Hub and (30, 30) the middle of Router.
    auto at = [&](double x, double y) { return draw::Point{(x - b.origin.x) * s, palette.y + (y - b.origin.y) * s}; };
    // Takes a point in view coordinates, whereas the mouse events below need a further conversion
    // to the window.
    view.updateLinkTargetAtPoint(at(130, 30));
    ASSERT_TRUE(view.linkTarget());
    EXPECT_EQ(view.linkTarget()->graphicName(), "Hub");
    // Moving on to a shape without a link must clear the target, not keep the last one.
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
    // The handler is static, so it applies to detail views in general. It reads takes by
    // reference, which lets the test switch from taking clicks to refusing them without installing
    // it again.
    ZDStencilDetailView::setShapeClickHandler([&](const Graphic& g, const kit::Event&) {
        offered.push_back(g.graphicName());
        return takes;
    });
    // Removes the handler on each way out, including an early return from a failed ASSERT. As it
    // is declared after offered and takes, it runs before they are destroyed.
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
    // A drag of 20 points each way. The session was cleared just before, so a session found now
    // could come only from this move.
    view.mouseDragged(kit::Event::mouse(kit::EventType::LeftMouseDragged, {cell.x + 20, cell.y - 20}, window.get()));
    EXPECT_EQ(kit::currentDraggingSession(), nullptr);
    kit::cancelDraggingSession();
    // An empty cell offers nothing.
    view.mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, pointOfCell(2, 3), window.get()));
    // Still one entry, from the first click: the handler is not called when there is no shape
    // under the pointer.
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
    // Goes all the way to window coordinates, as each point here is used for a mouse event.
    auto at = [&](double x, double y) {
        return view.convertPointToView({(x - b.origin.x) * s, palette.y + (y - b.origin.y) * s}, nullptr);
    };
    // A plain click without Shift, which would follow the locked link if the handler had not taken
    // it.
    view.mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, at(130, 30), window.get()));
    EXPECT_EQ(offered.back(), "Hub");
    ASSERT_TRUE(view.paletteSelection());
    EXPECT_EQ(view.paletteSelection()->graphicName(), "Hub");
    // Refused: the pane selects as it always does.
    takes = false;
    // The handler is asked even though it refuses, and the selection then moves from Hub to Router
    // by the pane's own handling.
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

    // Shapes on a document's canvas: the change is announced as any style
    // change is, within the turn of the double click, so that the inspectors
    // showing the selection follow it.
    auto doc = makePortfolio({{"Doc", {{"A", {0, 0, 10, 10}}, {"B", {20, 0, 10, 10}}}}});
    target.graphics.clear();
    for (const auto& g : doc->models().front()->graphics()) {
        g->setFillStyle(FillStyleElement::defaultFill(), nullptr);
        target.graphics.push_back(g);
    }
    ASSERT_EQ(target.graphics.size(), 2u);
    int styleNotices = 0;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(
        GraphicsDidChangeNotification, doc.get(), [&](const fnd::Notification& n) {
            if (n.info(ChangeCodeKey).integerValue() & GraphicChangeStyle) ++styleNotices;
        });
    bool clicked = false;
    fnd::RunLoop::main().performOnNextTurn([&] {
        view.mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, at(30, 30), window.get(), 0, 1));
        view.mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, at(30, 30), window.get(), 0, 2));
        clicked = true;
    });
    fnd::RunLoop::main().processPending();
    ASSERT_TRUE(clicked);
    EXPECT_EQ(target.graphics[0]->fillStyle()->color(), draw::Color::redColor());
    EXPECT_EQ(styleNotices, 1) << "one style notice for the shapes styled together";
    token = {};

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
    // 240 is the least width, and an infinite table width falls back to it too. The height is 230
    // in each case.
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
    // Ports comes before Vendor although it was given second, and the number is turned into text.
    EXPECT_EQ(c.data[0], (std::pair<std::string, std::string>{"Ports", "24"}));
}

TEST_F(DetailViewTest, DoubleClickingTwoGraphicsLeavesOnePopoverForTheSecond) {
    auto a = writeStencil(root / "A.dvstencil", {{"One", shapes(3)}});
    load({a});
    window->orderFront();
    ZDStencilDetailView& view = pane_->detailView();
    auto& shared = ZDStencilMetadataPopover::sharedMetadataPopover();
    // The last two arguments are the modifier flags, here none, and the click count of 2 that asks
    // for the popover.
    view.mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, pointOfCell(2, 0), window.get(), 0, 2));
    kit::Popover* first = shared.previouslyPresentedPopover();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isShown());
    view.mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, pointOfCell(2, 1), window.get(), 0, 2));
    // Asked for again after the second click, because the shared object now refers to the popover
    // of the second shape. The pointer in first is not used any more.
    kit::Popover* second = shared.previouslyPresentedPopover();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isShown());
    EXPECT_EQ(controller.selectedGraphics()[0]->graphicName(), "Shape 1");
    // The object is shared by the process, so it is closed here; afterwards it no longer remembers
    // a popover.
    shared.close();
    EXPECT_EQ(shared.previouslyPresentedPopover(), nullptr);
}

}  // namespace

// A drop onto a stencil whose layers would hide the shape (hidden, locked or
// not printing) goes onto a new layer at the back, so the shape shows in the
// pane and the stencil's own layer is left as it was.
TEST_F(DetailViewTest, ADropOnAStencilWithoutAnOpenLayerMakesOneAndShows) {
    struct Case {
        const char* name;
        bool visible, locked, printable;
    } cases[] = {{"Hidden", false, false, true}, {"Locked", true, true, true}, {"NotPrinting", true, false, false}};
    auto source = makePortfolio({{"Src", {{"Star"}}}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto portfolio = makePortfolio({{"One", shapes(1)}});
        // Its other layers do not print or are hidden already.
        ZDModel& canvas = *portfolio->models().front();
        const std::size_t layerCount = canvas.layers().size();
        ZDLayer& own = *canvas.layers().front();
        own.setIsVisible(c.visible, nullptr);
        own.setIsLocked(c.locked, nullptr);
        own.setIsPrintable(c.printable, nullptr);
        const std::string path = (root / (std::string(c.name) + ".dvstencil")).string();
        ASSERT_TRUE(writePortfolio(*portfolio, path, NativeWriteOptions{}).ok());
        load({path});
        ASSERT_GE(controller.rows().size(), 2u);
        ASSERT_EQ(controller.rows()[1].kind, Row::CanvasHeader);
        ASSERT_NE(controller.rows()[1].model, nullptr);
        const std::size_t before = controller.filteredGraphics(*controller.rows()[1].model).size();

        kit::Pasteboard& pb = kit::Pasteboard::withUniqueName();
        pb.declareTypes({GraphicsPasteboardType}, nullptr);
        PasteboardHelper::pasteboardHelper()->loadGraphics(source->models().front()->graphics(),
                                                           source->models().front().get(), std::nullopt, 1.0, pb);
        const Row& header = controller.rows()[1];
        const draw::Point at = pane_->detailView().convertPointToView({100, header.y + header.height / 2}, nullptr);
        EXPECT_EQ(kit::testing::simulateDrop(*window, at, pb, kit::DragOperationCopy), kit::DragOperationCopy);
        pb.releaseGlobally();

        // Shown in the pane at once...
        ASSERT_NE(controller.rows()[1].model, nullptr);
        const auto shown = controller.filteredGraphics(*controller.rows()[1].model);
        ASSERT_EQ(shown.size(), before + 1);
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const auto& g) { return g->graphicName() == "Star"; }));
        // ...and in the saved file: a new open layer at the back, the old one untouched.
        auto reread = ZDIStencilPresenter::presenterReadingNow(path);
        ASSERT_TRUE(reread->portfolio());
        const auto layers = reread->portfolio()->models().front()->layers();
        ASSERT_EQ(layers.size(), layerCount + 1);
        EXPECT_TRUE(layers[0]->isVisible());
        EXPECT_FALSE(layers[0]->isLocked());
        EXPECT_TRUE(layers[0]->isPrintable());
        ASSERT_EQ(layers[0]->graphicCount(), 1u);
        EXPECT_EQ(layers[0]->graphics().front()->graphicName(), "Star");
        EXPECT_EQ(layers[1]->graphicCount(), 1u);
        EXPECT_EQ(layers[1]->isVisible(), c.visible);
        EXPECT_EQ(layers[1]->isLocked(), c.locked);
    }
}

// A drag out of the pane and a Copy both carry the graphics and the PDF,
// PNG and TIFF pictures, made only when a receiver asks for them.
TEST_F(DetailViewTest, DragsAndCopiesOutOfThePaneCarryPictures) {
    std::vector<int> rendered;
    GraphicViewPasteboard::setImageRenderer([&](const GraphicViewPasteboard::RenderRequest& r) -> std::optional<std::string> {
        rendered.push_back(r.exportType);
        return r.graphics.empty() ? std::nullopt : std::optional<std::string>(std::string("picture"));
    });
    auto a = writeStencil(root / "A.dvstencil", {{"One", shapes(2)}});
    load({a});
    ZDStencilDetailView& view = pane_->detailView();
    const std::vector<std::string> pictures{kit::PasteboardTypePDF, kit::PasteboardTypePNG, kit::PasteboardTypeTIFF};

    const auto down = kit::Event::mouse(kit::EventType::LeftMouseDown, pointOfCell(2, 0), window.get());
    view.mouseDown(down);
    ASSERT_TRUE(view.dragSelectionWithEvent(down));
    ASSERT_NE(kit::currentDraggingSession(), nullptr);
    kit::Pasteboard& drag = kit::currentDraggingSession()->draggingPasteboard();
    EXPECT_FALSE(drag.availableTypeFromArray({GraphicsPasteboardType}).empty());
    for (const std::string& type : pictures) EXPECT_FALSE(drag.availableTypeFromArray({type}).empty()) << type;
    kit::cancelDraggingSession();

    kit::Pasteboard& pb = kit::Pasteboard::general();
    pb.clearContents();
    rendered.clear();
    view.copy(nullptr);
    EXPECT_FALSE(pb.availableTypeFromArray({GraphicsPasteboardType}).empty());
    for (const std::string& type : pictures) EXPECT_FALSE(pb.availableTypeFromArray({type}).empty()) << type;
    EXPECT_TRUE(rendered.empty());  // nothing rendered until asked
    auto png = pb.dataForType(kit::PasteboardTypePNG);
    ASSERT_TRUE(png);
    EXPECT_EQ(*png, "picture");
    GraphicViewPasteboard::setImageRenderer(nullptr);
}

// A list row's width text is never cut by the height text: at a sidebar's
// width both get the room they need side by side, and where they cannot
// fit the height text takes a line of its own, which the row's height
// allows for.
TEST(StencilListDimensions, TheWidthTextIsNeverCut) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 1234.5, 72});
    const draw::Color black = draw::Color::blackColor();
    const double w = draw::TextLayout::sizeToFit(ZDStencilDetailController::dimensionText(*g, false, black)).width;
    const double h = draw::TextLayout::sizeToFit(ZDStencilDetailController::dimensionText(*g, true, black)).width;
    ASSERT_GT(w, h);
    struct Case {
        double available;
        bool stacked;
    } cases[] = {{w + h + 40, false}, {2 * w + 10, false}, {w + h + 16, false}, {w + h, true}, {w + 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.available);
        const auto at = ZDStencilDetailController::dimensionLayout(*g, c.available);
        EXPECT_EQ(at.stacked, c.stacked);
        EXPECT_GE(at.widthRoom, w);
        EXPECT_GE(at.heightRoom, h);
        if (at.stacked) {
            EXPECT_EQ(at.heightOrigin.x, 0);
            EXPECT_GE(at.heightOrigin.y, 14);
        } else {
            EXPECT_EQ(at.heightOrigin.y, 0);
            EXPECT_GE(at.heightOrigin.x, w + 4);  // after the whole width text
            EXPECT_LE(at.heightOrigin.x + h, c.available);
            EXPECT_GE(at.heightOrigin.x, c.available / 2);
        }
    }
}

// Notes taller than the popover do not hide the custom data below them: the
// popover keeps its size and its text scrolls, with the wheel, down to the
// last row of the table.
TEST_F(DetailViewTest, LongNotesScrollInThePopoverDownToTheCustomData) {
    auto a = writeStencil(root / "A.dvstencil", {{"One", shapes(1)}});
    load({a});
    window->orderFront();
    std::string notes;
    for (int i = 0; i < 30; ++i) notes += "This is a sentence of the shape's long notes, number " + std::to_string(i) + ". ";
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    g->setNotesString(notes, nullptr);
    g->setUserData(fnd::dict({{"Vendor", fnd::Value("Acme")}, {"Ports", fnd::Value(24LL)}, {"Zone", fnd::Value("Last")}}),
                   nullptr);
    const auto content = ZDStencilMetadataPopover::contentForGraphic(*g);
    const draw::Size size = ZDStencilMetadataPopover::contentSizeForTableWidth(ZDStencilMetadataPopover::tableWidth(content));
    EXPECT_EQ(size, (draw::Size{240, 230}));
    const double textHeight = ZDStencilMetadataPopover::textHeightForWidth(content, size.width);
    ASSERT_GT(textHeight, 2 * size.height);
    // Short content fits without scrolling.
    EXPECT_LE(ZDStencilMetadataPopover::textHeightForWidth(ZDStencilMetadataPopover::Content{"Rack unit", {{"Vendor", "Acme"}}},
                                                            size.width),
              size.height);

    auto& shared = ZDStencilMetadataPopover::sharedMetadataPopover();
    shared.showPopoverAtRect({20, 20, 40, 40}, &pane_->detailView(), *g);
    kit::Popover* popover = shared.previouslyPresentedPopover();
    ASSERT_NE(popover, nullptr);
    ASSERT_TRUE(popover->isShown());
    EXPECT_EQ(popover->contentSize(), size);
    auto* scroll = dynamic_cast<kit::ScrollView*>(popover->contentViewController()->view());
    ASSERT_NE(scroll, nullptr);
    ASSERT_NE(scroll->documentView(), nullptr);
    EXPECT_EQ(scroll->documentView()->frame().size.height, textHeight);
    EXPECT_EQ(scroll->documentVisibleRect().origin.y, 0);
    // The wheel scrolls it to the end, where the table's last row is.
    kit::Event wheel = kit::Event::other(kit::EventType::ScrollWheel, 0, 0, 0, popover->popoverWindow());
    wheel.deltaY = wheel.scrollingDeltaY = -1000;
    wheel.locationInWindow = {size.width / 2, size.height / 2};
    scroll->scrollWheel(wheel);
    const draw::Rect visible = scroll->documentVisibleRect();
    EXPECT_GT(visible.origin.y, 0);
    EXPECT_GE(visible.origin.y + visible.size.height, textHeight - 1);
    shared.close();
}

// The palette keeps several selected shapes: Shift and Command clicks add
// and remove, a rubber band selects the shapes it encloses (only search
// matches while searching), a plain click on a member released without a
// drag selects it alone, and a drag takes every selected shape.
TEST_F(DetailViewTest, ThePaletteSelectsSeveralShapesAndDragsThemTogether) {
    auto portfolio = makePortfolio({{"One",
                                     {{"Alpha", {0, 0, 60, 60}},
                                      {"Beta", {100, 0, 60, 60}},
                                      {"Gamma", {200, 0, 60, 60}},
                                      {"Delta", {0, 100, 60, 60}}}}});
    const std::string path = (root / "P.dvstencil").string();
    ASSERT_TRUE(writePortfolio(*portfolio, path, NativeWriteOptions{}).ok());
    controller.setStencilViewMode(ZDStencilDetailController::StencilPaletteViewMode);
    load({path});
    ASSERT_EQ(controller.rows()[2].kind, Row::Palette);
    ZDStencilDetailView& view = pane_->detailView();
    // (Rows are laid out again when the filter changes: looked up each time.)
    auto at = [&](double x, double y) {
        const Row& palette = controller.rows()[2];
        const draw::Rect content = ZDStencilPaletteLayout::contentRect(*palette.model);
        const draw::Rect b = ZDStencilPaletteLayout::boundsForFrame(content, {view.bounds().size.width, palette.height});
        const double s = view.bounds().size.width / b.size.width;
        return view.convertPointToView({(x - b.origin.x) * s, palette.y + (y - b.origin.y) * s}, nullptr);
    };
    auto event = [&](kit::EventType type, draw::Point p, unsigned flags = 0) {
        kit::Event e = kit::Event::mouse(type, p, window.get());
        e.modifierFlags = flags;
        return e;
    };
    auto names = [&] {
        std::vector<std::string> out;
        for (const auto& g : view.paletteSelectedGraphics()) out.push_back(g->graphicName());
        std::sort(out.begin(), out.end());
        return out;
    };
    using Names = std::vector<std::string>;
    const unsigned shift = kit::EventModifierFlags::Shift, command = kit::EventModifierFlags::Command;

    view.mouseDown(event(kit::EventType::LeftMouseDown, at(30, 30)));
    view.mouseUp(event(kit::EventType::LeftMouseUp, at(30, 30)));
    EXPECT_EQ(names(), (Names{"Alpha"}));
    view.mouseDown(event(kit::EventType::LeftMouseDown, at(130, 30), shift));
    view.mouseUp(event(kit::EventType::LeftMouseUp, at(130, 30), shift));
    EXPECT_EQ(names(), (Names{"Alpha", "Beta"}));
    view.mouseDown(event(kit::EventType::LeftMouseDown, at(230, 30), command));
    view.mouseUp(event(kit::EventType::LeftMouseUp, at(230, 30), command));
    EXPECT_EQ(names(), (Names{"Alpha", "Beta", "Gamma"}));
    view.mouseDown(event(kit::EventType::LeftMouseDown, at(30, 30), shift));  // out again
    view.mouseUp(event(kit::EventType::LeftMouseUp, at(30, 30), shift));
    EXPECT_EQ(names(), (Names{"Beta", "Gamma"}));

    // A plain click on a member keeps the selection for a drag, which takes both.
    const auto down = event(kit::EventType::LeftMouseDown, at(130, 30));
    view.mouseDown(down);
    EXPECT_EQ(names(), (Names{"Beta", "Gamma"}));
    ASSERT_TRUE(view.dragSelectionWithEvent(down));
    ASSERT_NE(kit::currentDraggingSession(), nullptr);
    auto scratch = makePortfolio({{"Scratch", {}}});
    auto helper = PasteboardHelper::pasteboardHelper();
    helper->setPlacesGraphics(false);
    helper->unloadFromPasteboard(kit::currentDraggingSession()->draggingPasteboard(), scratch->models().front().get(), false);
    Names dragged;
    for (const auto& g : helper->graphics()) dragged.push_back(g->graphicName());
    std::sort(dragged.begin(), dragged.end());
    EXPECT_EQ(dragged, (Names{"Beta", "Gamma"}));
    kit::cancelDraggingSession();
    // Released without a drag, the click selects that shape alone.
    view.mouseDown(event(kit::EventType::LeftMouseDown, at(230, 30)));
    view.mouseUp(event(kit::EventType::LeftMouseUp, at(230, 30)));
    EXPECT_EQ(names(), (Names{"Gamma"}));

    // A rubber band from empty space selects what it encloses, and draws while dragged.
    view.mouseDown(event(kit::EventType::LeftMouseDown, at(90, 80)));
    EXPECT_TRUE(names().empty());
    view.mouseDragged(event(kit::EventType::LeftMouseDragged, at(270, -5)));
    EXPECT_FALSE(view.paletteBand().isEmpty());
    EXPECT_EQ(names(), (Names{"Beta", "Gamma"}));
    view.mouseUp(event(kit::EventType::LeftMouseUp, at(270, -5)));
    EXPECT_TRUE(view.paletteBand().isEmpty());
    EXPECT_EQ(names(), (Names{"Beta", "Gamma"}));
    // With Shift it adds to the selection.
    view.mouseDown(event(kit::EventType::LeftMouseDown, at(80, 170), shift));
    view.mouseDragged(event(kit::EventType::LeftMouseDragged, at(-5, 90), shift));
    view.mouseUp(event(kit::EventType::LeftMouseUp, at(-5, 90), shift));
    EXPECT_EQ(names(), (Names{"Beta", "Delta", "Gamma"}));
    // While searching, a band over everything selects only the matches.
    controller.setFilterString("beta");
    ASSERT_EQ(controller.rows()[2].kind, Row::Palette);
    view.mouseDown(event(kit::EventType::LeftMouseDown, at(180, 80)));
    view.mouseDragged(event(kit::EventType::LeftMouseDragged, at(-5, -5)));
    view.mouseUp(event(kit::EventType::LeftMouseUp, at(-5, -5)));
    EXPECT_EQ(names(), (Names{"Beta"}));
    // Losing the focus empties it.
    ASSERT_EQ(window->firstResponder(), &view);
    window->makeFirstResponder(nullptr);
    EXPECT_TRUE(view.paletteSelectedGraphics().empty());
    EXPECT_FALSE(view.paletteSelection());
}

// Stencil headers float: scrolled past, a stencil's header stays at the top
// over its rows (and takes the clicks there), is pushed up by the next
// stencil's header, and goes back into its place when scrolled back.
TEST_F(DetailViewTest, StencilHeadersStayInViewWhileTheirRowsScroll) {
    auto a = writeStencil(root / "A.dvstencil", {{"One", shapes(40)}});
    auto b = writeStencil(root / "B.dvstencil", {{"Two", shapes(40)}});
    load({a, b});
    ZDStencilDetailView& view = pane_->detailView();
    const auto& rows = controller.rows();
    long second = -1;
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (rows[i].kind == Row::Header) second = static_cast<long>(i);
    ASSERT_EQ(rows[0].kind, Row::Header);
    ASSERT_GT(second, 0);
    const double secondY = rows[static_cast<std::size_t>(second)].y;
    ASSERT_GT(secondY, 400);
    ASSERT_GT(controller.totalHeight(), secondY + 400);
    EXPECT_EQ(view.pinnedHeader().row, -1);

    // Part-way down the first stencil: its header at the top, taking clicks there.
    view.scrollPoint({0, 200});
    ASSERT_EQ(view.visibleRect().origin.y, 200);
    EXPECT_EQ(view.pinnedHeader().row, 0);
    EXPECT_EQ(view.pinnedHeader().y, 200);
    draw::Point p{100, 210};
    EXPECT_EQ(view.rowAtPoint(p), 0);
    EXPECT_EQ(p.y, rows[0].y + 10);
    draw::Point below{100, 240};
    EXPECT_NE(view.rowAtPoint(below), 0);
    // Drawn there: the header's shade over the shapes' rows.
    draw::BitmapOptions options;
    options.flipped = true;
    auto target = draw::BitmapTarget::create(view.bounds().size, options);
    ASSERT_TRUE(target.ok());
    view.drawRect(view.bounds(), (*target)->context());
    const double scale = (*target)->pixelWidth() / view.bounds().size.width;
    auto shade = [&](double y) { return (*target)->pixelAt(3, static_cast<int>(y * scale)).r; };
    EXPECT_EQ(shade(205), shade(rows[0].y + 5));
    EXPECT_NE(shade(205), shade(245));

    // Just above the second header: pushed up by it.
    view.scrollPoint({0, secondY - 10});
    EXPECT_EQ(view.pinnedHeader().row, 0);
    EXPECT_EQ(view.pinnedHeader().y, secondY - rows[0].height);
    // Past it: the second stencil's header is the one at the top.
    view.scrollPoint({0, secondY + 100});
    EXPECT_EQ(view.pinnedHeader().row, second);
    EXPECT_EQ(view.pinnedHeader().y, secondY + 100);
    // Back at the top, every header is in its place.
    view.scrollPoint({0, 0});
    EXPECT_EQ(view.pinnedHeader().row, -1);
}
