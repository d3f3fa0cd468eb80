// The tools that go through the canvas commands: the rubber stamp previews
// and drops through the canvas's drag destination, and the context menu
// adds a graphic's style to its tool's favourites.

#include "tests/gadgets.subproj/ToolCanvasHost.h"

#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "foundation/UndoManager.h"
#include "foundation/UserDefaults.h"
#include "gadgets.subproj/ZDGraphicTools.h"
#include "gadgets.subproj/ZDModeController.h"
#include "gadgets.subproj/ZDRubberStampTool.h"
#include "helpers.subproj/GraphicViewCommandSupport.h"
#include "helpers.subproj/GraphicViewPasteboard.h"
#include "kit/Menu.h"
#include "kit/Pasteboard.h"
#include "kit/ScrollView.h"
#include "kit/Window.h"
#include "tests/gadgets.subproj/PulseTime.h"

using namespace canvashost;

namespace {

namespace F = kit::EventModifierFlags;

class Tools : public WindowAreaToolCanvasHostTest {
protected:
    void SetUp() override {
        WindowAreaToolCanvasHostTest::SetUp();
    }
};

// A loaded stamp previews its drop as the pointer moves; Option, leaving
// the visible area or another tool end the preview; the click drops the
// stamp's pasteboard centred on the pointer.
TEST_F(Tools, TheRubberStampPreviewsAndDropsThroughTheCanvasDragDestination) {
    GraphicViewPasteboard::registerCommands();  // the canvas's drag data and drops, as at start-up
    auto a = addBox(canvas, 100, 100);
    modes()->switchToTool(modes()->toolWithLabel("Rubber Stamp"), true);
    auto* stamp = dynamic_cast<ZDRubberStampTool*>(modes()->currentTool());
    ASSERT_NE(stamp, nullptr);
    auto moved = [&](draw::Point at, unsigned flags = 0) {
        stamp->mouseMoved(kit::Event::mouse(kit::EventType::MouseMoved, win(at), window(), flags), *gv);
    };
    moved({300, 300});
    EXPECT_FALSE(gv->isPreparedToDropGraphics());  // nothing picked up
    click({120, 120}, F::Option);
    moved({300, 300});
    EXPECT_EQ(stamp->draggingPasteboard()->availableTypeFromArray({GraphicsPasteboardType}), GraphicsPasteboardType);
    EXPECT_TRUE(gv->isPreparedToDropGraphics());
    moved({300, 300}, F::Option);
    EXPECT_FALSE(gv->isPreparedToDropGraphics());
    moved({320, 310});
    EXPECT_TRUE(gv->isPreparedToDropGraphics());
    const draw::Rect visible = gv->visibleRect();
    moved({visible.maxX() + 50, visible.midY()});
    EXPECT_FALSE(gv->isPreparedToDropGraphics());
    moved({320, 310});
    undo->removeAllActions();
    const std::size_t before = canvas->allGraphics().size();
    click({320, 310});
    EXPECT_EQ(canvas->allGraphics().size(), before + 1);
    EXPECT_FALSE(gv->isPreparedToDropGraphics());
    ASSERT_EQ(sel->count(), 1u);
    EXPECT_NE(sel->selectedGraphics().front(), a);
    EXPECT_EQ(sel->selectedGraphics().front()->frame().center(), (draw::Point{320, 310}));
    EXPECT_EQ(undo->undoActionName(), "Stamp");
    undo->undo();
    EXPECT_EQ(canvas->allGraphics().size(), before);
    // Another tool ends the preview; Clear Contents empties the pasteboard.
    moved({320, 310});
    EXPECT_TRUE(gv->isPreparedToDropGraphics());
    modes()->switchToTool(modes()->toolWithLabel("Selection"), true);
    EXPECT_FALSE(gv->isPreparedToDropGraphics());
    stamp->clearContents();
    EXPECT_TRUE(stamp->draggingPasteboard()->availableTypeFromArray({GraphicsPasteboardType}).empty());
}

// Without a loaded stamp, or with Option down, the graphic a click would
// pick up is highlighted and the pointer is the pick-up cursor; a loaded
// stamp without Option shows the drop preview and the stamp cursor.
// Pressing or releasing Option switches at once.
TEST_F(Tools, TheRubberStampHighlightsWhatItWouldPickUpWithItsPickUpCursor) {
    GraphicViewPasteboard::registerCommands();
    auto a = addBox(canvas, 100, 100);
    modes()->switchToTool(modes()->toolWithLabel("Rubber Stamp"), true);
    auto* stamp = dynamic_cast<ZDRubberStampTool*>(modes()->currentTool());
    ASSERT_NE(stamp, nullptr);
    stamp->clearContents();
    kit::ScrollView* scroll = gv->enclosingScrollView();
    ASSERT_NE(scroll, nullptr);
    const kit::Cursor pickUp = ZDRubberStampTool::stampPickupCursor(), stamping = ZDRubberStampTool::stampCursor();
    EXPECT_NE(pickUp, stamping);
    auto moved = [&](draw::Point at, unsigned flags = 0) {
        stamp->mouseMoved(kit::Event::mouse(kit::EventType::MouseMoved, win(at), window(), flags), *gv);
    };
    const draw::Rect visible = gv->visibleRect();
    const draw::Point onBox{120, 120}, off{300, 300}, outside{visible.maxX() + 50, visible.midY()};
    struct Case {
        const char* name;
        bool loaded;
        draw::Point at;
        unsigned flags;
        bool highlighted, preview;
    };
    const Case cases[] = {
        {"empty, over the box", false, onBox, 0, true, false},
        {"empty, over nothing", false, off, 0, false, false},
        {"empty, over the box again", false, onBox, 0, true, false},
        {"empty, outside the visible canvas", false, outside, 0, false, false},
        {"loaded, over the box", true, onBox, 0, false, true},
        {"loaded with Option, over the box", true, onBox, F::Option, true, false},
        {"loaded with Option, over nothing", true, off, F::Option, false, false},
        {"loaded with Option, back on the box", true, onBox, F::Option, true, false},
        {"loaded with Option, outside", true, outside, F::Option, false, false},
    };
    for (const Case& c : cases) {
        if (c.loaded && stamp->stampGraphics().empty()) {
            // A plain click with an empty stamp picks up; the cursor is the stamp's then.
            pulsetime::passDuringNextEvents(*clock);  // the highlight pulses
            click(onBox);
            ASSERT_EQ(stamp->stampGraphics().size(), 1u);
            ASSERT_TRUE(scroll->documentCursor());
            EXPECT_EQ(*scroll->documentCursor(), stamping) << "picked up without Option";
        }
        moved(c.at, c.flags);
        EXPECT_EQ(gv->hoverTargetGraphic() == a, c.highlighted) << c.name;
        if (c.highlighted) { EXPECT_EQ(gv->targetHighlightMode(), std::uint64_t{ZDTargetHighlightOutline}) << c.name; }
        EXPECT_EQ(gv->isPreparedToDropGraphics(), c.preview) << c.name;
    }
    EXPECT_EQ(stamp->cursorForGraphicView(*gv), stamping) << "loaded, no Option";
    // Option pressed and released over the box, the pointer still.
    moved(onBox);
    ASSERT_TRUE(gv->isPreparedToDropGraphics());
    struct Flags {
        unsigned flags;
        bool highlighted;
        kit::Cursor cursor;
    };
    for (const Flags& f : {Flags{F::Option, true, pickUp}, Flags{0, false, stamping}, Flags{F::Option, true, pickUp}}) {
        pulsetime::passDuringNextEvents(*clock);
        app->postEvent(kit::Event::mouse(kit::EventType::FlagsChanged, win(onBox), window(), f.flags));
        app->processEvents();
        EXPECT_EQ(gv->hoverTargetGraphic() == a, f.highlighted) << f.flags;
        EXPECT_EQ(gv->isPreparedToDropGraphics(), !f.highlighted) << f.flags;
        ASSERT_TRUE(scroll->documentCursor());
        EXPECT_EQ(*scroll->documentCursor(), f.cursor) << f.flags;
    }
    // Leaving the canvas or the tool takes the highlight away.
    stamp->mouseExited(kit::Event::mouse(kit::EventType::MouseExited, win(outside), window(), 0), *gv);
    EXPECT_EQ(gv->hoverTargetGraphic(), nullptr);
    moved(onBox, F::Option);
    ASSERT_EQ(gv->hoverTargetGraphic(), a);
    modes()->switchToTool(modes()->toolWithLabel("Selection"), true);
    EXPECT_EQ(gv->hoverTargetGraphic(), nullptr);
    stamp->clearContents();
}

TEST_F(Tools, TheContextMenuAddsAGraphicsStyleToItsToolsFavouritesOnce) {
    auto a = std::dynamic_pointer_cast<SolidGraphic>(addBox(canvas, 100, 100));
    a->setFillStyle(FillStyleElement::fillWithColor(draw::Color::greenColor()), nullptr);
    auto* shapes = dynamic_cast<ZDGraphicTool*>(modes()->toolWithLabel("Shape"));
    ASSERT_NE(shapes, nullptr);
    const std::size_t before = shapes->favorites().size();
    auto entry = [&]() -> kit::MenuItem* {
        auto menu = canvascommands::contextMenuForEvent(
            *gv, kit::Event::mouse(kit::EventType::RightMouseDown, win({120, 120}), window()));
        return menu ? menu->itemWithTitle("Add to Favorite Shape Styles") : nullptr;
    };
    kit::MenuItem* item = entry();
    ASSERT_NE(item, nullptr);
    gv->copyTargetToToolbar(item);
    ASSERT_EQ(shapes->favorites().size(), before + 1);
    EXPECT_TRUE(shapes->favorites().back()->isSimilarToGraphic(*a, true));
    // Stored as property lists under the tool's key, the current style first.
    const fnd::Value stored = fnd::UserDefaults::standardUserDefaults().objectForKey("Dravel Tool Shape Prototypes");
    ASSERT_TRUE(stored.isArray());
    EXPECT_EQ(stored.arrayValue().size(), before + 2);
    // The same style again: no entry.
    EXPECT_EQ(entry(), nullptr);
    // Read back after a reset, as at the next launch.
    shapes->resetDefaults();
    EXPECT_EQ(shapes->favorites().size(), before + 1);
    shapes->removePrototypeAtIndex(before + 1);
    EXPECT_EQ(shapes->favorites().size(), before);
    EXPECT_NE(entry(), nullptr);
}

}  // namespace
