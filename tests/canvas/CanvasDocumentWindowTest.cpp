// The canvas view reaches its document window only through what the pane
// that makes it hands in: the window's services, its commands, its canvas
// sidebar. Here a view of its own, in a window of its own, is handed fakes.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSelection.h"
#include "canvas/GraphTextView.h"
#include "canvas/GraphicView.h"
#include "canvas/OverlayView.h"
#include "kit/Application.h"
#include "kit/ScrollView.h"
#include "support/CanvasHost.h"

namespace {

using Sent = std::vector<std::string>;

// Drives a canvas view directly and checks what it asked of its window. The fakes record names in
// `commands.sent`, `host.calls` and `host.modes->calls`, and the tests compare whole lists, so a
// wrong order or an extra call fails as well as a missing one. `gv`, `host`, `commands` and
// `scroll` come from the base fixture.
class CanvasDocumentWindow : public canvashost::CanvasHostTest {
protected:
    // The zoom test needs three: two canvases selected in the sidebar and one left out. The other
    // tests use canvas 0 alone.
    int canvasCount() const override { return 3; }
    ZDModel* canvas(int i) const { return canvasAt(i); }
};

TEST_F(CanvasDocumentWindow, ZoomStepsMoveTheCanvasesTheSidebarSelectsElseTheShownOne) {
    DravelViewModel& vm = host.model;
    // Canvases 1 and 2 start at different levels, so a step that set one shared level on the
    // selected canvases, or touched the unselected one, would fail a check below.
    vm.setZoomLevel(4.0, canvas(1));
    vm.setZoomLevel(2.0, canvas(2));
    host.sidebar.selected = {canvas(0), canvas(1)};
    gv->zoomIn(nullptr);
    EXPECT_GT(vm.zoomLevelForModel(canvas(0)), 1.0);
    EXPECT_GT(vm.zoomLevelForModel(canvas(1)), 4.0);
    EXPECT_DOUBLE_EQ(vm.zoomLevelForModel(canvas(2)), 2.0) << "not selected";

    // Nothing selected, or no sidebar at all: the shown canvas alone.
    const double first = vm.zoomLevelForModel(canvas(0)), second = vm.zoomLevelForModel(canvas(1));
    // Canvas 0 steps down in both rounds, so `shown` is read anew each time. `second` was read
    // before the loop, so canvas 1 may not drift over the two rounds together.
    for (bool sidebar : {true, false}) {
        host.sidebar.selected.clear();
        host.hasSidebar = sidebar;
        const double shown = vm.zoomLevelForModel(canvas(0));
        gv->zoomOut(nullptr);
        EXPECT_LT(vm.zoomLevelForModel(canvas(0)), shown) << "sidebar " << sidebar;
        EXPECT_DOUBLE_EQ(vm.zoomLevelForModel(canvas(1)), second) << "sidebar " << sidebar;
    }
    EXPECT_LT(vm.zoomLevelForModel(canvas(0)), first);
}

TEST_F(CanvasDocumentWindow, PresentationKeysPageThroughTheWindowsCommands) {
    gv->moveLeft(nullptr);
    gv->cancelOperation(nullptr);
    EXPECT_TRUE(commands.sent.empty()) << "outside presentation the keys edit";

    gv->setPresentationMode(true);
    gv->moveLeft(nullptr);
    gv->moveRight(nullptr);
    gv->moveDown(nullptr);
    gv->moveUp(nullptr);
    gv->cancelOperation(nullptr);
    // The list follows the calls above: left and right page artboards, down and up page
    // worksheets, and cancel sends `showPresentation`.
    EXPECT_EQ(commands.sent,
              (Sent{"previousArtboard", "nextArtboard", "nextWorksheet", "previousWorksheet", "showPresentation"}));

    // Up with a selection only drops the selection.
    commands.sent.clear();
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 50, 40});
    canvas(0)->addGraphic(g, nullptr);
    // Still in presentation mode: without this selection the same key sent `previousWorksheet`
    // above.
    gv->selection()->selectGraphic(g);
    gv->moveUp(nullptr);
    EXPECT_TRUE(commands.sent.empty());
    EXPECT_TRUE(gv->selection()->isEmpty());
}

TEST_F(CanvasDocumentWindow, RulersShownTellTheInspectorsAndHiddenGoThroughTheWindow) {
    gv->setRulersVisible(true);
    EXPECT_TRUE(scroll->rulersVisible());
    EXPECT_EQ(host.calls, (Sent{"updateInspectorSidebar"}));
    // The fake only records the command, so the rulers stay visible until something acts on it.
    gv->hideRulers(nullptr);
    EXPECT_EQ(commands.sent, (Sent{"toggleRulers"}));
    EXPECT_TRUE(scroll->rulersVisible()) << "the window decides";

    // Without a window to ask, the view hides its rulers itself.
    gv->setDocumentWindow(nullptr, nullptr);
    gv->hideRulers(nullptr);
    // The list was not cleared, so the single entry is the earlier one and shows that no second
    // command was sent.
    EXPECT_EQ(commands.sent, (Sent{"toggleRulers"}));
    EXPECT_FALSE(scroll->rulersVisible());
}

TEST_F(CanvasDocumentWindow, AViewOutOfItsWindowAsksTheWindowNothing) {
    // Both links are checked first, so the nulls below come from the removal.
    ASSERT_EQ(gv->documentWindow(), &host);
    ASSERT_EQ(gv->windowCommands(), &commands);
    // Removing the scroll view takes `gv` out with it. `out` owns the detached views and must live
    // until the checks are done, or `gv` would dangle.
    std::unique_ptr<kit::View> out = gv->enclosingScrollView()->removeFromSuperview();
    EXPECT_EQ(gv->documentWindow(), nullptr);
    EXPECT_EQ(gv->windowCommands(), nullptr);
}

TEST_F(CanvasDocumentWindow, KeysModifiersAndTheMiddleButtonReachTheWindowsToolModes) {
    kit::Window* w = host.window();
    const kit::Event keyDown = kit::Event::key(kit::EventType::KeyDown, "q", "q", 0, 0, false, w);
    const kit::Event keyUp = kit::Event::key(kit::EventType::KeyUp, "q", "q", 0, 0, false, w);
    const kit::Event flags = kit::Event::other(kit::EventType::FlagsChanged);
    kit::Event middle = kit::Event::mouse(kit::EventType::OtherMouseDown, {50, 50}, w, 0, 1);
    // The button is set after the event is made, which is why this event alone is not const.
    middle.buttonNumber = 2;
    host.modes->handlesKeys = true;  // a hot key: the view does nothing more with it
    gv->keyDown(keyDown);
    gv->keyUp(keyUp);
    gv->flagsChanged(flags);
    gv->otherMouseDown(middle);
    EXPECT_EQ(host.modes->calls, (Sent{"keyDown", "keyUp", "flagsChanged", "otherMouseDown"}));
}

TEST_F(CanvasDocumentWindow, PointHandlesFollowTheKindOfTheWindowsCurrentTool) {
    using Kind = ZDToolModes::ToolKind;
    struct Case {
        std::optional<Kind> kind;
        // The two differ for the pen: it shows point handles without being the point editor.
        bool pointEditor, pointHandles;
    };
    OverlayView* overlay = gv->overlayView();
    ASSERT_NE(overlay, nullptr);
    for (const Case& c : {Case{std::nullopt, false, false}, Case{Kind::Selection, false, false},
                          Case{Kind::BezierPoints, true, true}, Case{Kind::Pen, false, true}}) {
        // Nothing tells the view of the change, so both answers must follow the tool current when
        // asked.
        host.modes->currentKind = c.kind;
        // -1 labels the case with no current tool in failure messages.
        const int kind = c.kind ? static_cast<int>(*c.kind) : -1;
        EXPECT_EQ(gv->isPointEditorCurrent(), c.pointEditor) << kind;
        EXPECT_EQ(overlay->isPointEditing(), c.pointHandles) << kind;
    }
    // Out of its window the view asks no tool modes.
    host.modes->currentKind = Kind::BezierPoints;
    // The loop got true for this same tool kind, so false now is due to leaving the window.
    std::unique_ptr<kit::View> out = gv->enclosingScrollView()->removeFromSuperview();
    EXPECT_FALSE(gv->isPointEditorCurrent());
}

TEST_F(CanvasDocumentWindow, AnEmptyTextTakesTheCurrentToolsTypingAttributesAndSpellingIsTheWindows) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {20, 20, 120, 60});
    canvas(0)->addGraphic(g, nullptr);
    draw::TextAttributes typing;
    typing.foregroundColor = draw::Color::redColor();
    // Set before editing starts, since the editor's attributes are read right after it opens.
    host.modes->typingAttributes = typing;
    GraphTextView* editor = gv->startEditingText(std::static_pointer_cast<ShapedGraphic>(g)->textArea());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->typingAttributes().foregroundColor, std::optional<draw::Color>(draw::Color::redColor()));
    // Asked of the text editor, not of the canvas view, yet it must arrive at the window's
    // commands.
    editor->checkSpelling(nullptr);
    EXPECT_EQ(commands.sent, (Sent{"checkSpelling"}));
}

TEST_F(CanvasDocumentWindow, UseAsLineToolStyleHandsTheWindowACopyWithoutItsEnds) {
    std::vector<std::shared_ptr<Graphic>> prototypes;
    GraphicView::WindowServices services;
    // `prototypes` is captured by reference, so this callback is valid only while the test body
    // runs.
    services.useAsLineToolPrototype = [&](std::shared_ptr<Graphic> p) { prototypes.push_back(std::move(p)); };
    gv->setWindowServices(std::move(services));
    auto a = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 40, 40});
    auto b = ShapedGraphic::graphicWithShapeName("Rectangle", {200, 10, 40, 40});
    canvas(0)->addGraphic(a, nullptr);
    canvas(0)->addGraphic(b, nullptr);
    auto line = LineGraphic::lineWithPoints({a->center(), b->center()});
    canvas(0)->addGraphic(line, nullptr);
    // Both ends are attached so that the copy has something to lose.
    line->setTail(a.get(), nullptr);
    line->setHead(b.get(), nullptr);

    gv->setContextMenuGraphic(a);
    gv->useAsLineToolStyle(nullptr);
    EXPECT_TRUE(prototypes.empty()) << "a shape is no line style";
    gv->setContextMenuGraphic(line);
    gv->useAsLineToolStyle(nullptr);
    // Fatal on failure, because the first element is read next.
    ASSERT_EQ(prototypes.size(), 1u);
    auto copy = std::dynamic_pointer_cast<LineGraphic>(prototypes[0]);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get(), line.get());
    EXPECT_EQ(copy->tailGraphic(), nullptr);
    EXPECT_EQ(copy->headGraphic(), nullptr);
    // Dropping the copy's ends must not detach the line on the canvas.
    EXPECT_EQ(line->tailGraphic(), a.get()) << "the original keeps its ends";
    EXPECT_EQ(line->headGraphic(), b.get());
}

}  // namespace
