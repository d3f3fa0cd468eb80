// The tools of the expanded set on a canvas view of its own: zoom (clicks,
// Option-clicks, rectangles), magnets, the style brush, the rubber stamp and
// artboards, each change one undo step.

#include "tests/gadgets.subproj/ToolCanvasHost.h"

#include <algorithm>
#include <functional>

#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDMagneticGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "draw/Image.h"
#include "foundation/Log.h"
#include "foundation/UndoManager.h"
#include "foundation/NotificationCenter.h"
#include "gadgets.subproj/ZDModeController.h"
#include "gadgets.subproj/StickyMatrix.h"
#include "gadgets.subproj/ZDArtboardTool.h"
#include "gadgets.subproj/ZDMagnetTool.h"
#include "tests/gadgets.subproj/PulseTime.h"
#include "gadgets.subproj/ZDRubberStampTool.h"
#include "kit/Pasteboard.h"
#include "gadgets.subproj/ZDStyleTool.h"
#include "gadgets.subproj/ZDToolManager.h"
#include "gadgets.subproj/ZDToolPaletteView.h"
#include "gadgets.subproj/ZDZoomTool.h"
#include "kit/Application.h"
#include "kit/ImageRegistry.h"
#include "kit/Pasteboard.h"
#include "kit/SystemColors.h"
#include "kit/PointerWarp.h"
#include "kit/Menu.h"
#include "kit/Window.h"
#include "support/RealLoopSteps.h"

#include <unistd.h>
#include "kit/ScrollView.h"
#include "kit/NativeWidgetTesting.h"
#include "foundation/UserDefaults.h"
#include "canvas/GraphicViewDirectEditing.h"

using namespace canvashost;

namespace {

namespace F = kit::EventModifierFlags;

int paintedPixels(const draw::Image& img) {
    int n = 0;
    for (int y = 0; y < img.pixelHeight(); ++y)
        for (int x = 0; x < img.pixelWidth(); ++x) n += img.colorAt(x, y).a > 0;
    return n;
}

// The canvas area of a document window on the test screen.
class Tools : public ToolCanvasHostTest {
protected:
    void SetUp() override {
        ToolCanvasHostTest::SetUp();
        setCanvasArea({640, 560});
    }
};

TEST_F(Tools, TheZoomToolDoublesHalvesOrKeepsTheZoomByClickAndFitsADraggedRectangle) {
    ZDModeController* mc = modes();
    mc->switchToTool(mc->toolWithLabel("Zoom"), true);
    ASSERT_EQ(toolLabel(), "Zoom");
    gv->setZoom(1);
    display();
    const draw::Point c = gv->visibleRect().center();
    struct Case {
        unsigned flags;
        double zoom;
    };
    for (const Case& k : {Case{0, 2.0}, Case{F::Option, 1.0}, Case{F::Shift, 1.0}}) {
        click(c, k.flags);
        EXPECT_DOUBLE_EQ(gv->zoom(), k.zoom) << k.flags;
    }
    EXPECT_FALSE(undo->canUndo());  // no change of the document
    // A press moved four window points is still a click.
    gv->setZoom(1);
    display();
    const draw::Point w = win(gv->visibleRect().center());
    postAtWindow(kit::EventType::LeftMouseDown, w);
    postAtWindow(kit::EventType::LeftMouseDragged, {w.x + 2, w.y + 2});
    postAtWindow(kit::EventType::LeftMouseUp, {w.x + 2, w.y + 2});
    app->processEvents();
    EXPECT_DOUBLE_EQ(gv->zoom(), 2.0);
    // A rectangle a quarter of the view's width fills it.
    gv->setZoom(1);
    display();
    const draw::Rect v = gv->visibleRect();
    // The tool reads the pointer at whole window pixels: start on one and drag
    // a whole number of them, so the tool sees exactly the rectangle dragged
    // wherever the canvas sits in its view (the view may be a fractional
    // width once the canvas is centred in it).
    const draw::Point w0 = win({v.x() + 10, v.y() + 10});
    const draw::Point from = gv->convertPointFromView({std::round(w0.x), std::round(w0.y)}, nullptr);
    const double quarter = std::floor(v.width() / 4);
    dragPath(from, {{from.x + quarter / 2, from.y + 5}, {from.x + quarter, from.y + 10}});
    EXPECT_NEAR(gv->zoom(), ZDZoomTool::fittedZoom({0, 0, quarter, 10}, v.size, 1.0), 1e-9);
    EXPECT_NEAR(gv->zoom(), 4.0, 0.02);
    // Dragged back onto the press point: no zoom at all.
    gv->setZoom(1);
    display();
    dragPath(from, {{from.x + 40, from.y + 40}, from});
    EXPECT_DOUBLE_EQ(gv->zoom(), 1.0);
    // The palette button with Shift or Command: 100 % and back to the selection tool.
    gv->setZoom(3);
    EXPECT_TRUE(mc->currentTool()->performToolDoubleClickActionForGraphicView(*gv));
    EXPECT_DOUBLE_EQ(gv->zoom(), 1.0);
}

TEST_F(Tools, AZoomClickKeepsTheClickedPointUnderThePointerOrMovesThePointerThere) {
    modes()->switchToTool(modes()->toolWithLabel("Zoom"), true);
    for (int corner = 0; corner < 3; ++corner) {
        gv->setZoom(1);
        display();
        const draw::Rect v = gv->visibleRect();
        const draw::Point p = corner == 0 ? v.center() : corner == 1 ? draw::Point{v.maxX() - 3, v.maxY() - 3} : draw::Point{v.x() + 3, v.y() + 3};
        kit::clearWarpedPointerLocations();
        const draw::Point pressed = win(p);
        click(p);
        ASSERT_DOUBLE_EQ(gv->zoom(), 2.0);
        const draw::Point now = win(p);  // where the clicked point is shown now
        const double off = std::abs(now.x - pressed.x) + std::abs(now.y - pressed.y);
        if (off <= 1.5) {
            EXPECT_TRUE(kit::warpedPointerLocations().empty());
        } else {
            ASSERT_EQ(kit::warpedPointerLocations().size(), 1u);
            const draw::Point screen = window()->convertPointToScreen(now);
            EXPECT_NEAR(kit::warpedPointerLocations().front().x, screen.x, 1.0);
            EXPECT_NEAR(kit::warpedPointerLocations().front().y, screen.y, 1.0);
        }
    }
}

TEST_F(Tools, TheMagnetToolAddsAndOptionClickRemovesAMagnetEachOneStep) {
    auto a = std::dynamic_pointer_cast<ZDMagneticGraphic>(addBox(canvas, 100, 100));
    ASSERT_TRUE(a);
    const std::size_t before = a->magnetPositions().size();
    modes()->switchToTool(modes()->toolWithLabel("Magnet"), true);
    undo->removeAllActions();
    pulsetime::passDuringNextEvents(*clock);  // the highlight pulses
    click({100.5, 120});  // on the left edge
    ASSERT_EQ(a->magnetPositions().size(), before + 1);
    EXPECT_NEAR(a->magnetLocations().back().x, 100, 1e-6);  // snapped onto the outline
    EXPECT_EQ(undo->undoActionName(), "Add Magnet");
    pulsetime::passDuringNextEvents(*clock);  // the highlight pulses
    click({101, 121}, F::Option);
    EXPECT_EQ(a->magnetPositions().size(), before);
    EXPECT_EQ(undo->undoActionName(), "Delete Magnet");
    undo->undo();
    EXPECT_EQ(a->magnetPositions().size(), before + 1);
    undo->undo();
    EXPECT_EQ(a->magnetPositions().size(), before);
    // Off any shape: nothing.
    pulsetime::passDuringNextEvents(*clock);  // the highlight pulses
    click({500, 500});
    EXPECT_EQ(a->magnetPositions().size(), before);
    EXPECT_EQ(toolLabel(), "Magnet");
}

// A press on a magnet drags it as one "Move Magnet" step; a press on the body
// adds one and drags it; Escape puts the magnets back as they were.
TEST_F(Tools, TheMagnetToolDragsMagnetsAndEscapePutsThemBack) {
    auto a = std::dynamic_pointer_cast<ZDMagneticGraphic>(addBox(canvas, 100, 100));
    ASSERT_TRUE(a);
    modes()->switchToTool(modes()->toolWithLabel("Magnet"), true);
    pulsetime::passDuringNextEvents(*clock);  // the highlight pulses
    click({100.5, 120});  // a magnet on the left edge
    const std::size_t count = a->magnetPositions().size();
    undo->removeAllActions();
    const draw::Rect f = a->frame();
    // Along the left edge, off the quarter lines and far from other magnets.
    const draw::Point to{f.origin.x, f.origin.y + f.size.height * 0.4};
    // Free dragging: Command with smart guides on, none with them off.
    const unsigned free = canvas->portfolio()->smartGuidesEnabled() ? F::Command : 0u;
    pulsetime::passDuringNextEvents(*clock);
    dragPath({100, 120}, {{100, 125}, to}, free);
    ASSERT_EQ(a->magnetPositions().size(), count);
    EXPECT_NEAR(a->magnetLocations().back().y, to.y, 0.5);
    EXPECT_EQ(undo->undoActionName(), "Move Magnet");
    undo->undo();
    EXPECT_NEAR(a->magnetLocations().back().y, 120, 0.5);
    EXPECT_FALSE(undo->canUndo());
    // Escape during the drag: as before the press.
    const std::vector<draw::Point> kept = a->magnetPositions();
    post(kit::EventType::LeftMouseDown, {100, 120});
    post(kit::EventType::LeftMouseDragged, {100, 150});
    app->postEvent(kit::Event::key(kit::EventType::KeyDown, "\x1b", "\x1b", 0, 53, false, window()));
    post(kit::EventType::LeftMouseUp, {100, 150});
    pulsetime::passDuringNextEvents(*clock);
    app->processEvents();
    EXPECT_EQ(a->magnetPositions(), kept);
    // No step of its own: the undone move still waits to be redone.
    EXPECT_FALSE(undo->canUndo());
    EXPECT_EQ(undo->redoActionName(), "Move Magnet");
}

// The real event loop and clock; an alarm bounds a stall.
class ToolsRealLoop : public Tools {
protected:
    void SetUp() override {
        Tools::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(20);
    }
    void TearDown() override {
        ::alarm(0);
        Tools::TearDown();
    }
};

// While a magnet is dragged the highlight's marks show it under the pointer,
// at each step, and none is left where the press was. A mark's white fill
// covers the shape's dark edge: the window's pixels along the edge tell
// whether one is there, against a place on the same edge with no magnet.
TEST_F(ToolsRealLoop, TheDraggedMagnetsMarkFollowsThePointer) {
    auto tall = ShapedGraphic::graphicWithShapeName("Rectangle", {100, 100, 50, 140});
    canvas->addGraphic(tall, nullptr);
    auto a = std::dynamic_pointer_cast<ZDMagneticGraphic>(tall);
    ASSERT_TRUE(a);
    ASSERT_FALSE(canvas->portfolio()->magnetsVisible()) << "the marks are the overlay's";
    modes()->switchToTool(modes()->toolWithLabel("Magnet"), true);
    const unsigned free = canvas->portfolio()->smartGuidesEnabled() ? F::Command : 0u;
    // The dark pixels of the window along the edge, 6 points either side of a canvas point.
    auto darkAlongEdge = [&](draw::Point at) {
        window()->displayIfNeeded();
        auto shot = window()->snapshot(1);
        if (!shot) return -1;
        const draw::Point w = win(at);
        const double h = window()->contentView()->frame().size.height;
        int dark = 0;
        for (int y = int(h - w.y) - 6; y <= int(h - w.y) + 6; ++y) {
            const draw::Rgba8 c = shot->colorAt(int(w.x), y);
            dark += (c.r + c.g + c.b) / 3 < 100;
        }
        return dark;
    };
    const draw::Point press{100, 152}, plain{100, 122};
    const std::vector<draw::Point> steps{{100, 181}, {100, 196}};
    struct Seen {
        int atPointer, atPress, plain;
    };
    std::vector<Seen> seen;
    // The steps run in the drag's loop too: one drag step at a time, each
    // looked at once the magnet is where the pointer took it.
    using Steps = testsupport::RealLoopSteps;
    std::vector<Steps::Step> chain{
        [&] {
            post(kit::EventType::LeftMouseDown, {100.5, press.y}, free);  // a magnet on the left edge
            post(kit::EventType::LeftMouseUp, {100.5, press.y}, free);
        },
        Steps::until([&] { return !gv->directEditing().isMouseDown(); }, "the click over",
                     [&] { post(kit::EventType::LeftMouseDown, press, free); }),
    };
    for (const draw::Point& at : steps) {
        chain.push_back(Steps::until([&] { return gv->directEditing().isMouseDown(); }, "the magnet's drag under way",
                                     [&, at] { post(kit::EventType::LeftMouseDragged, at, free); }));
        chain.push_back(Steps::until([&, at] { return std::abs(a->magnetLocations().back().y - at.y) <= 0.5; },
                                     "the magnet under the pointer", [&, at] {
                                         seen.push_back({darkAlongEdge(at), darkAlongEdge(press), darkAlongEdge(plain)});
                                     }));
    }
    chain.push_back([&] { post(kit::EventType::LeftMouseUp, steps.back(), free); });
    chain.push_back(Steps::until([&] { return !gv->directEditing().isMouseDown(); }, "the drag over"));
    EXPECT_TRUE(testsupport::runRealLoopSteps(app, chain, 0.05, {std::string(fnd::CommonModes)}));
    ASSERT_TRUE(app->hasTerminated());
    EXPECT_NEAR(a->magnetLocations().back().y, steps.back().y, 0.5);
    ASSERT_EQ(seen.size(), steps.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_GT(seen[i].plain, 10) << "the edge shows";
        EXPECT_LT(seen[i].atPointer, seen[i].plain - 2) << "a mark where the magnet is";
        EXPECT_EQ(seen[i].atPress, seen[i].plain) << "none where it was";
    }
}

TEST_F(Tools, TheStyleBrushPicksWithOptionAndBrushesWithAClickAsOneStep) {
    auto red = std::dynamic_pointer_cast<SolidGraphic>(addBox(canvas, 100, 100));
    auto plain = std::dynamic_pointer_cast<SolidGraphic>(addBox(canvas, 300, 100));
    red->setFillStyle(FillStyleElement::fillWithColor(draw::Color::redColor()), nullptr);
    modes()->switchToTool(modes()->toolWithLabel("Style Brush"), true);
    click({120, 120}, F::Option);
    auto* brush = dynamic_cast<ZDStyleTool*>(modes()->currentTool());
    ASSERT_NE(brush, nullptr);
    ASSERT_FALSE(brush->pickedStyle().empty());
    undo->removeAllActions();
    click({320, 120});
    EXPECT_EQ(plain->fillStyle()->color(), draw::Color::redColor());
    EXPECT_EQ(undo->undoActionName(), "Brush");
    undo->undo();
    EXPECT_NE(plain->fillStyle()->color(), draw::Color::redColor());
    EXPECT_FALSE(undo->canUndo());
}

// Whatever was selected before, the graphic a pick-up or an application
// touched is then selected alone, inside its open groups.
TEST_F(Tools, TheStyleBrushLeavesTheGraphicItTouchedAloneSelected) {
    auto red = std::dynamic_pointer_cast<SolidGraphic>(addBox(canvas, 100, 100));
    auto plain = addBox(canvas, 300, 100);
    red->setFillStyle(FillStyleElement::fillWithColor(draw::Color::redColor()), nullptr);
    auto a = ShapedGraphic::graphicWithShapeName("Rectangle", {100, 250, 50, 40});
    auto b = ShapedGraphic::graphicWithShapeName("Rectangle", {200, 250, 50, 40});
    auto group = Group::groupWithGraphics({a, b});
    canvas->addGraphic(group, nullptr);
    modes()->switchToTool(modes()->toolWithLabel("Style Brush"), true);
    auto* brush = dynamic_cast<ZDStyleTool*>(modes()->currentTool());
    ASSERT_NE(brush, nullptr);
    brush->clearContents();
    struct Case {
        const char* what;
        draw::Point at;
        unsigned flags;
        std::shared_ptr<Graphic> expected;
        Group* open;
    };
    const Case cases[] = {
        {"a pick-up", {120, 120}, F::Option, red, nullptr},
        {"an application", {320, 120}, 0, plain, nullptr},
        {"an application to a group's member", {220, 270}, 0, b, group.get()},
        {"a pick-up from a group's member", {120, 270}, F::Option, a, group.get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gv->resetOpenGroups(nullptr);
        sel->clearAndSelectGraphics({plain, group});
        if (c.expected == plain) sel->clearAndSelectGraphics({red, group});
        click(c.at, c.flags);
        ASSERT_EQ(sel->count(), 1u);
        EXPECT_EQ(sel->selectedGraphics().front(), c.expected);
        EXPECT_EQ(gv->openGroup(), c.open);
        EXPECT_EQ(toolLabel(), "Style Brush");
    }
}

// A stencil's shape offered to a window whose current tool is the brush
// always picks up, even with a loaded brush; with another tool current the
// shape is left to the stencils.
TEST_F(Tools, AStencilShapeClickedWithTheStyleBrushAlwaysPicksUp) {
    auto red = std::dynamic_pointer_cast<SolidGraphic>(addBox(canvas, 100, 100));
    red->setFillStyle(FillStyleElement::fillWithColor(draw::Color::redColor()), nullptr);
    auto stencilShape = std::dynamic_pointer_cast<SolidGraphic>(
        ShapedGraphic::graphicWithShapeName("Circle", {0, 0, 40, 40}));
    ASSERT_TRUE(stencilShape);
    stencilShape->setFillStyle(FillStyleElement::fillWithColor(draw::Color::blueColor()), nullptr);
    modes()->switchToTool(modes()->toolWithLabel("Style Brush"), true);
    auto* brush = dynamic_cast<ZDStyleTool*>(modes()->currentTool());
    ASSERT_NE(brush, nullptr);
    auto pickedFill = [&] {
        auto plain = std::dynamic_pointer_cast<SolidGraphic>(ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 9, 9}));
        plain->applyStyle(brush->pickedStyle(), nullptr);
        return plain->fillStyle()->color();
    };
    click({120, 120}, F::Option);
    ASSERT_TRUE(brush->isLoaded());
    ASSERT_EQ(pickedFill(), draw::Color::redColor());
    // Loaded, no Option: a canvas click would brush; a stencil click picks up.
    EXPECT_TRUE(ZDStyleTool::pickUpFromStencilShape(*stencilShape, host));
    EXPECT_EQ(pickedFill(), draw::Color::blueColor());
    // Another tool: the stencils keep the click and the brush its style.
    click({120, 120}, F::Option);
    modes()->switchToSelectionMode();
    EXPECT_FALSE(ZDStyleTool::pickUpFromStencilShape(*stencilShape, host));
    EXPECT_EQ(pickedFill(), draw::Color::redColor());
}

// The brush finds a locked graphic and refuses it with a beep; the hover
// follows what a click would brush, a group's member included.
TEST_F(Tools, TheStyleBrushRefusesALockedGraphicAndHoversWhatAClickBrushes) {
    auto red = std::dynamic_pointer_cast<SolidGraphic>(addBox(canvas, 100, 100));
    auto locked = std::dynamic_pointer_cast<SolidGraphic>(addBox(canvas, 300, 100));
    red->setFillStyle(FillStyleElement::fillWithColor(draw::Color::redColor()), nullptr);
    locked->setIsLocked(true, nullptr);
    modes()->switchToTool(modes()->toolWithLabel("Style Brush"), true);
    auto* brush = dynamic_cast<ZDStyleTool*>(modes()->currentTool());
    ASSERT_NE(brush, nullptr);
    click({120, 120}, F::Option);
    ASSERT_FALSE(brush->pickedStyle().empty());
    const int beeps = kit::Application::shared().beepCount();
    click({320, 120});
    EXPECT_EQ(kit::Application::shared().beepCount(), beeps + 1);
    EXPECT_NE(locked->fillStyle()->color(), draw::Color::redColor());
    // Hovering: the graphic under the pointer, none between graphics.
    brush->mouseMoved(kit::Event::mouse(kit::EventType::MouseMoved, win({120, 120}), window()), *gv);
    EXPECT_EQ(brush->hoverGraphic(), red.get());
    brush->mouseMoved(kit::Event::mouse(kit::EventType::MouseMoved, win({220, 120}), window()), *gv);
    EXPECT_EQ(brush->hoverGraphic(), nullptr);
    EXPECT_EQ(ZDStyleTool::graphicToBrushAtPoint({320, 120}, *gv).get(), locked.get());
}

// The cursor says what a click does: the plain brush (bristles, handle and
// the arrows of picking up) while the brush is empty or Option is held; the
// loaded brush, with a daub of the loaded style at its tip, otherwise. Both
// point with the bristles' tip.
TEST_F(Tools, TheStyleBrushsCursorShowsWhetherAClickPicksUpOrApplies) {
    auto red = std::dynamic_pointer_cast<SolidGraphic>(addBox(canvas, 100, 100));
    red->setFillStyle(FillStyleElement::fillWithColor(draw::Color::redColor()), nullptr);
    modes()->switchToTool(modes()->toolWithLabel("Style Brush"), true);
    auto* brush = dynamic_cast<ZDStyleTool*>(modes()->currentTool());
    ASSERT_NE(brush, nullptr);
    brush->clearContents();
    kit::ScrollView* scroll = gv->enclosingScrollView();
    ASSERT_NE(scroll, nullptr);
    const kit::Cursor plain = ZDStyleTool::plainBrushCursor();
    EXPECT_EQ(plain.hotSpot(), (draw::Point{4, 14}));
    EXPECT_EQ(plain.size(), (draw::Size{16, 16}));
    auto flags = [&](unsigned modifiers) {
        brush->flagsChanged(kit::Event::mouse(kit::EventType::FlagsChanged, win({120, 120}), window(), modifiers), *gv);
        return scroll->documentCursor().value_or(kit::Cursor::arrow());
    };
    const unsigned option = static_cast<unsigned>(kit::EventModifierFlags::Option);
    EXPECT_EQ(brush->cursorForGraphicView(*gv), plain) << "empty";
    EXPECT_EQ(flags(option), plain);
    EXPECT_EQ(flags(0), plain) << "empty, without Option";

    // Loading the brush gives the loaded cursor, with the red daub.
    auto reds = [](const draw::Image& img) {
        int n = 0;
        for (int y = 0; y < img.pixelHeight(); ++y)
            for (int x = 0; x < img.pixelWidth(); ++x) {
                const auto c = img.colorAt(x, y);
                n += c.a > 230 && c.r > 230 && c.g < 50 && c.b < 50;
            }
        return n;
    };
    EXPECT_EQ(reds(*brush->brushImage()), 0) << "an empty brush carries no paint";
    click({120, 120});
    ASSERT_TRUE(brush->isLoaded());
    const kit::Cursor loaded = brush->cursorForGraphicView(*gv);
    EXPECT_NE(loaded, plain);
    EXPECT_EQ(loaded.hotSpot(), (draw::Point{4, 14}));
    EXPECT_EQ(loaded.size(), (draw::Size{18, 18}));
    auto image = brush->brushImage();
    ASSERT_TRUE(image);
    EXPECT_GT(reds(*image), 10) << "the daub shows the loaded red fill";
    EXPECT_EQ(flags(0), loaded);
    EXPECT_EQ(flags(option), plain) << "Option: a click picks up again";
    EXPECT_EQ(flags(0), loaded);
    // Emptying the brush goes back to the plain one.
    brush->clearContents();
    EXPECT_EQ(brush->cursorForGraphicView(*gv), plain);
    EXPECT_EQ(reds(*brush->brushImage()), 0);
}

// The brush picks up only the kinds its menu leaves on; an empty brush
// picks up on a plain click; the last kind cannot be switched off.
// The cursor on screen follows the brush while the pointer merely moves: a
// pick-up or an emptied brush changes it at the next move, as the window
// routes the move to the tool; off the visible canvas it is the arrow.
TEST_F(Tools, TheStyleBrushsCursorOnScreenFollowsAPickUpAtTheNextMove) {
    auto red = std::dynamic_pointer_cast<SolidGraphic>(addBox(canvas, 100, 100));
    red->setFillStyle(FillStyleElement::fillWithColor(draw::Color::redColor()), nullptr);
    modes()->switchToTool(modes()->toolWithLabel("Style Brush"), true);
    auto* brush = dynamic_cast<ZDStyleTool*>(modes()->currentTool());
    ASSERT_NE(brush, nullptr);
    brush->clearContents();
    kit::ScrollView* scroll = gv->enclosingScrollView();
    ASSERT_NE(scroll, nullptr);
    auto moveTo = [&](draw::Point windowPoint) {
        modes()->mouseMoved(kit::Event::mouse(kit::EventType::MouseMoved, windowPoint, window()));
        const kit::Cursor shown = scroll->documentCursor().value_or(kit::Cursor::arrow());
        EXPECT_EQ(kit::Cursor::current(), shown) << "the document cursor is the one set";
        return shown;
    };
    const kit::Cursor plain = ZDStyleTool::plainBrushCursor();
    EXPECT_EQ(moveTo(win({220, 220})), plain) << "empty";
    click({120, 120});  // picks up the red
    ASSERT_TRUE(brush->isLoaded());
    const kit::Cursor loaded = brush->cursorForGraphicView(*gv);
    ASSERT_NE(loaded, plain);
    EXPECT_EQ(moveTo(win({220, 220})), loaded) << "after the pick-up, a click applies";
    EXPECT_EQ(moveTo(win({230, 230})), loaded);
    brush->clearContents();
    EXPECT_EQ(moveTo(win({220, 220})), plain) << "emptied, a click picks up again";
    // Off the visible canvas (below the scroll view's visible part).
    const draw::Rect visible = gv->visibleRect();
    const draw::Point outside = win({visible.x() - 50, visible.y() - 50});
    ASSERT_FALSE(draw::pointInRect(gv->convertPointFromView(outside, nullptr), visible));
    brush->mouseMoved(kit::Event::mouse(kit::EventType::MouseMoved, outside, window()), *gv);
    EXPECT_EQ(scroll->documentCursor().value_or(kit::Cursor::arrow()), kit::Cursor::arrow());
    EXPECT_EQ(kit::Cursor::current(), kit::Cursor::arrow());
}

TEST_F(Tools, TheStyleBrushsMenuChoosesTheKindsItPicksUp) {
    auto red = std::dynamic_pointer_cast<SolidGraphic>(addBox(canvas, 100, 100));
    auto plain = std::dynamic_pointer_cast<SolidGraphic>(addBox(canvas, 300, 100));
    red->setFillStyle(FillStyleElement::fillWithColor(draw::Color::redColor()), nullptr);
    red->setStrokeStyle(red->strokeStyle()->styleWithLineWidth(7), nullptr);
    modes()->switchToTool(modes()->toolWithLabel("Style Brush"), true);
    auto* brush = dynamic_cast<ZDStyleTool*>(modes()->currentTool());
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->allowedStyles(), ZDStyleTool::AllStyles);
    kit::Menu menu;
    brush->popupMenu(menu);
    // Nine kinds, a separator, "No Styles" (all are on; nothing loaded).
    ASSERT_EQ(menu.numberOfItems(), 11);
    const char* titles[] = {"Fill", "Stroke", "Shadow", "Image", "Font", "Shape", "Line Type", "Line Endings", "Text Position"};
    const long tags[] = {1, 2, 4, 16, 8, 32, 64, 128, 256};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(menu.itemAt(i)->title(), titles[i]);
        EXPECT_EQ(menu.itemAt(i)->tag(), tags[i]);
        EXPECT_EQ(menu.itemAt(i)->state(), kit::ControlState::On);
    }
    EXPECT_EQ(menu.itemAt(10)->title(), "No Styles");

    // Only the fill: strokes stay as they are.
    brush->selectNoStyles();
    EXPECT_EQ(brush->allowedStyles(), 0);
    brush->toggleStyleKind(1);
    EXPECT_EQ(brush->allowedStyles(), 1);
    const int beeps = kit::Application::shared().beepCount();
    brush->toggleStyleKind(1);  // the last kind stays on
    EXPECT_EQ(brush->allowedStyles(), 1);
    EXPECT_EQ(kit::Application::shared().beepCount(), beeps + 1);
    EXPECT_FALSE(brush->isLoaded());
    click({120, 120});  // empty: a plain click picks up
    ASSERT_TRUE(brush->isLoaded());
    EXPECT_EQ(brush->pickedStyle().size(), 1u);
    EXPECT_EQ(brush->pickedStyle().count(FillElementName), 1u);
    click({320, 120});
    EXPECT_EQ(plain->fillStyle()->color(), draw::Color::redColor());
    EXPECT_NE(plain->strokeStyle()->lineWidth(), 7);
    // The menu now offers All Styles, No Styles and Clear Contents; a toggle empties the brush.
    brush->popupMenu(menu);
    ASSERT_EQ(menu.numberOfItems(), 13);
    EXPECT_EQ(menu.itemAt(0)->state(), kit::ControlState::On);
    EXPECT_EQ(menu.itemAt(1)->state(), kit::ControlState::Off);
    EXPECT_EQ(menu.itemAt(10)->title(), "All Styles");
    EXPECT_EQ(menu.itemAt(12)->title(), "Clear Contents");
    menu.itemAt(1)->target()->tryToPerform(menu.itemAt(1)->action(), menu.itemAt(1));
    EXPECT_EQ(brush->allowedStyles(), 3);
    EXPECT_FALSE(brush->isLoaded());
    // A click on nothing beeps.
    const int before = kit::Application::shared().beepCount();
    click({200, 400});
    EXPECT_EQ(kit::Application::shared().beepCount(), before + 1);
    brush->selectAllStyles();
}

TEST_F(Tools, TheRubberStampsMenuClearsItOnlyWhenLoaded) {
    auto a = addBox(canvas, 100, 100);
    modes()->switchToTool(modes()->toolWithLabel("Rubber Stamp"), true);
    auto* stamp = dynamic_cast<ZDRubberStampTool*>(modes()->currentTool());
    ASSERT_NE(stamp, nullptr);
    ASSERT_TRUE(stamp->hasPopup());
    kit::Menu menu;
    stamp->popupMenu(menu);
    ASSERT_EQ(menu.numberOfItems(), 1);
    EXPECT_EQ(menu.itemAt(0)->title(), "Clear Contents");
    EXPECT_FALSE(menu.itemAt(0)->isEnabled());
    click({120, 120}, F::Option);
    ASSERT_FALSE(stamp->stampGraphics().empty());
    stamp->popupMenu(menu);
    ASSERT_EQ(menu.numberOfItems(), 1);
    EXPECT_TRUE(menu.itemAt(0)->isEnabled());
    menu.itemAt(0)->target()->tryToPerform(menu.itemAt(0)->action(), menu.itemAt(0));
    EXPECT_TRUE(stamp->stampGraphics().empty());
    (void)a;
}

// Picking up takes the one graphic clicked, selected with others or not,
// and tells the tool's observers; the stamp cursor points with the stamp's foot.
TEST_F(Tools, TheRubberStampPicksUpTheGraphicClickedAndSaysSo) {
    EXPECT_EQ(ZDRubberStampTool::stampCursor().hotSpot(), (draw::Point{7, 14}));
    EXPECT_EQ(ZDRubberStampTool::stampPickupCursor().hotSpot(), (draw::Point{7, 14}));
    auto a = addBox(canvas, 100, 100);
    auto b = addBox(canvas, 300, 100);
    modes()->switchToTool(modes()->toolWithLabel("Rubber Stamp"), true);
    auto* stamp = dynamic_cast<ZDRubberStampTool*>(modes()->currentTool());
    ASSERT_NE(stamp, nullptr);
    stamp->clearContents();
    sel->clearAndSelectGraphics({a, b});
    int told = 0;
    auto observer = fnd::NotificationCenter::defaultCenter().addObserver(
        ToolPreferencesDidChangeNotification, stamp, [&](const fnd::Notification&) { ++told; });
    click({120, 120}, F::Option);
    ASSERT_EQ(stamp->stampGraphics().size(), 1u);
    EXPECT_EQ(stamp->stampGraphics().front()->frame(), a->frame());
    EXPECT_EQ(told, 1);
    stamp->clearContents();  // the tool is shared: the next test starts empty
}

TEST_F(Tools, TheRubberStampPicksUpWithOptionAndStampsCentredCopiesOneStepEach) {
    auto a = addBox(canvas, 100, 100);
    modes()->switchToTool(modes()->toolWithLabel("Rubber Stamp"), true);
    const std::size_t before = canvas->allGraphics().size();
    click({500, 500});  // nothing picked up yet: nothing stamped
    EXPECT_EQ(canvas->allGraphics().size(), before);
    click({120, 120}, F::Option);
    // Loaded, the stamp drags a picture of what it holds, at the pointer.
    auto* tool = dynamic_cast<ZDRubberStampTool*>(modes()->currentTool());
    ASSERT_NE(tool, nullptr);
    auto picture = tool->draggedImage();
    ASSERT_NE(picture, nullptr);
    EXPECT_GT(paintedPixels(*picture), 0);
    EXPECT_EQ(tool->draggedImageLocation(), tool->draggingLocation());
    undo->removeAllActions();
    for (draw::Point at : {draw::Point{400, 300}, draw::Point{250, 400}}) {
        tool->mouseMoved(kit::Event::mouse(kit::EventType::MouseMoved, win(at), window()), *gv);
        click(at);
        ASSERT_EQ(sel->count(), 1u);
        EXPECT_EQ(sel->selectedGraphics().front()->frame().center(), at);
        EXPECT_EQ(undo->undoActionName(), "Stamp");
    }
    EXPECT_EQ(canvas->allGraphics().size(), before + 2);
    undo->undo();
    EXPECT_EQ(canvas->allGraphics().size(), before + 1);
    EXPECT_EQ(toolLabel(), "Rubber Stamp");
    EXPECT_EQ(a->layer() != nullptr, true);
}

// The copy goes where the last mouse-moved event left the pointer, where the
// preview showed it, not where the press lands: a press that comes with no
// move before it (the pointer jumped, or the desktop sent the press alone)
// stamps at the previewed place. Only mouse-moved events move that place.
TEST_F(Tools, TheRubberStampStampsWhereThePointerLastMovedNotAtThePress) {
    addBox(canvas, 100, 100);
    modes()->switchToTool(modes()->toolWithLabel("Rubber Stamp"), true);
    auto* stamp = dynamic_cast<ZDRubberStampTool*>(modes()->currentTool());
    ASSERT_NE(stamp, nullptr);
    click({120, 120}, F::Option);
    ASSERT_EQ(stamp->stampGraphics().size(), 1u);
    undo->removeAllActions();
    struct Case {
        draw::Point movedTo, pressedAt;
    };
    for (const Case& c : {Case{{300, 250}, {420, 330}}, Case{{260, 380}, {260, 380}}, Case{{350, 200}, {150, 400}}}) {
        // Through the window, as the run loop hands a mouse-moved event on.
        modes()->mouseMoved(kit::Event::mouse(kit::EventType::MouseMoved, win(c.movedTo), window()), *gv);
        EXPECT_EQ(stamp->stampLocation(), win(c.movedTo));
        const std::size_t before = canvas->allGraphics().size();
        click(c.pressedAt);
        ASSERT_EQ(canvas->allGraphics().size(), before + 1) << c.movedTo.x;
        ASSERT_EQ(sel->count(), 1u);
        EXPECT_EQ(sel->selectedGraphics().front()->frame().center(), c.movedTo) << c.movedTo.x;
        EXPECT_EQ(stamp->stampLocation(), win(c.movedTo));  // the press moved nothing
        EXPECT_EQ(undo->undoActionName(), "Stamp");
    }
    stamp->clearContents();
}

// An empty stamp picks up with a plain click, as with Option; a click on
// nothing or on a locked graphic beeps and leaves the stamp as it was.
TEST_F(Tools, AnEmptyRubberStampPicksUpWithAClickAndBeepsAtNothingOrALockedGraphic) {
    // The click on nothing is at (500, 300), inside the canvas the small test screen shows.
    auto a = addBox(canvas, 100, 100);
    auto locked = addBox(canvas, 300, 100);
    locked->setIsLocked(true, nullptr);
    modes()->switchToTool(modes()->toolWithLabel("Rubber Stamp"), true);
    auto* stamp = dynamic_cast<ZDRubberStampTool*>(modes()->currentTool());
    ASSERT_NE(stamp, nullptr);
    kit::Application& application = kit::Application::shared();
    const std::size_t before = canvas->allGraphics().size();
    for (draw::Point at : {draw::Point{500, 300}, draw::Point{320, 120}}) {
        const int beeps = application.beepCount();
        click(at);
        EXPECT_EQ(application.beepCount(), beeps + 1) << at.x;
        EXPECT_TRUE(stamp->stampGraphics().empty()) << at.x;
    }
    click({120, 120});
    ASSERT_EQ(stamp->stampGraphics().size(), 1u);
    EXPECT_EQ(canvas->allGraphics().size(), before);  // picked up, not stamped
    click({400, 400});  // loaded: the click stamps
    EXPECT_EQ(canvas->allGraphics().size(), before + 1);
    // A locked graphic under an Option-click beeps too.
    const int beeps = application.beepCount();
    click({320, 120}, F::Option);
    EXPECT_EQ(application.beepCount(), beeps + 1);
    ASSERT_EQ(stamp->stampGraphics().size(), 1u);
    EXPECT_EQ(stamp->stampGraphics().front()->frame(), a->frame());
    // A locked graphic in front of another is what the click meets: it
    // beeps, and the one behind is not picked up in its place.
    auto behind = addBox(canvas, 100, 250);
    auto front = addBox(canvas, 110, 260);
    front->setIsLocked(true, nullptr);
    const int before2 = application.beepCount();
    click({130, 280}, F::Option);
    EXPECT_EQ(application.beepCount(), before2 + 1);
    ASSERT_EQ(stamp->stampGraphics().size(), 1u);
    EXPECT_EQ(stamp->stampGraphics().front()->frame(), a->frame());
    (void)behind;
}

TEST_F(Tools, TheFirstArtboardMakesAnArtboardLayerAndItsBorderMovesIt) {
    ASSERT_TRUE(canvas->artboardLayers().empty());
    modes()->switchToTool(modes()->toolWithLabel("Artboard"), true);
    undo->removeAllActions();
    dragPath({100, 100}, {{200, 150}, {300, 200}});
    ASSERT_EQ(canvas->artboardLayers().size(), 1u);
    ZDLayer* layer = canvas->artboardLayers().front().get();
    EXPECT_EQ(layer->name(), "Artboard Layer 1");
    ASSERT_EQ(sel->count(), 1u);
    auto board = sel->selectedGraphics().front();
    EXPECT_EQ(board->layer(), layer);
    EXPECT_EQ(board->geometricBounds(), (draw::Rect{100, 100, 200, 100}));
    EXPECT_EQ(undo->undoActionName(), "Create");
    // A press on its border drags it, whole.
    dragPath({100.5, 125}, {{120, 135}, {130, 145}});
    EXPECT_NE(board->geometricBounds().origin, (draw::Point{100, 100}));
    EXPECT_EQ(board->geometricBounds().size, (draw::Size{200, 100}));
    EXPECT_EQ(layer->graphics().size(), 1u);
    // Inside, away from the border: a new artboard on the same layer.
    dragPath({170, 150}, {{190, 170}, {200, 180}});
    EXPECT_EQ(canvas->artboardLayers().size(), 1u);
    EXPECT_EQ(layer->graphics().size(), 2u);
}

}  // namespace
