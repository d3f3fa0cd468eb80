// The canvas view's pasteboard commands: copy and paste with the cascade,
// paste in place, duplicate rows, cut, pastes between documents, canvases
// and layers first, and the paste of images, files and text.

#include "OtherCanvasDocument.h"
#include "gadgets.subproj/ToolCanvasHost.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <unistd.h>
#include <fstream>

#include "DravelShapes/DrawingViewProperties.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ImageFill.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/PropertyListContext.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/layout/OutlineStyler.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/ZDSelection.h"
#include "DravelShapes/ZDSpatialIndex.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDragging.h"
#include "draw/ImageEncoders.h"
#include "draw/Targets.h"
#include "foundation/Files.h"
#include "foundation/PropertyList.h"
#include "foundation/UndoManager.h"
#include "helpers.subproj/GraphicViewPasteboard.h"
#include "helpers.subproj/PasteboardHelper.h"
#include "kit/Alert.h"
#include "kit/Application.h"
#include "kit/Button.h"
#include "kit/Event.h"
#include "kit/OpenPanel.h"
#include "kit/LiveLink.h"
#include "kit/Pasteboard.h"
#include "kit/TestHooks.h"
#include "kit/Window.h"

namespace {

using canvashost::ToolCanvasHostTest;
using helperstest::OtherCanvasDocument;
namespace gvp = GraphicViewPasteboard;
namespace fs = std::filesystem;

// Paints nothing but a plain background, w by h, and returns the encoded file as a string, because
// both the pasteboard's setData and the file streams in these tests take it in that form. The size
// matters to the callers: a paste of pngBytes(20, 10) is expected to give a graphic of 20 by 10.
std::string pngBytes(double w, double h) {
    draw::BitmapOptions options;
    options.background = draw::Color::calibratedRGB(0.2, 0.6, 0.9, 1);
    auto bitmap = draw::BitmapTarget::create({w, h}, options);
    auto bytes = draw::encodeImage((*bitmap)->pixels(), draw::ImageFormat::PNG);
    return std::string(bytes->begin(), bytes->end());
}

// Runs the pasteboard commands on the host's canvas view through their selectors, as a menu would,
// then looks at the selection, the canvas and the undo manager for the result. The general
// pasteboard is shared by the whole process, so every test starts by emptying it and fills it
// either with a copy command or by hand.
class PasteboardCommandsTest : public ToolCanvasHostTest {
protected:
    // The base class has to go first, since gv and canvas come from it. The commands are
    // registered before a test can send their selectors, and view and um are set here for perform
    // and selectedOne to use.
    void SetUp() override {
        ToolCanvasHostTest::SetUp();
        gvp::registerCommands();
        view = gv;
        // The tests add boxes straight to canvas and then look there for what the view pasted, so
        // the view must be showing this very model.
        ASSERT_EQ(view->graphModel(), canvas);
        um = view->undoManager();
        ASSERT_NE(um, nullptr);
        // With grouping by event off, an undo step is just what lies between beginUndoGrouping and
        // endUndoGrouping. That lets a test say that one undo takes back one command, without a
        // turn of the event loop in between.
        um->setGroupsByEvent(false);
        kit::Pasteboard::general().clearContents();
    }
    // Performs an action on the canvas view as one undo group.
    void perform(const char* action, GraphicView* on = nullptr) {
        // The undo manager is taken from the view that gets the action, not from um. With a second
        // document's view the group therefore opens on the document that is about to change.
        GraphicView* v = on ? on : view;
        fnd::UndoManager* u = v->undoManager();
        u->beginUndoGrouping();
        // An expectation rather than an assertion: a command that isn't handled is reported, but
        // the function goes on to close its group, so the undo manager isn't left with an open one
        // for the rest of the test.
        EXPECT_TRUE(v->tryToPerform(kit::Selector(action), nullptr)) << action;
        u->endUndoGrouping();
    }
    // Gives null unless exactly one graphic is selected. A null check after a paste or a Duplicate
    // therefore also proves that the command selected its result, and that the original is no
    // longer selected beside it.
    std::shared_ptr<Graphic> selectedOne() const {
        auto& s = view->selection()->orderedSelectedGraphics();
        return s.size() == 1 ? s.front() : nullptr;
    }

    // Both pointers are borrowed from the host and are set anew for each test. They belong to the
    // first document, so a test with a second document must ask that one's view for its own undo
    // manager.
    GraphicView* view = nullptr;
    fnd::UndoManager* um = nullptr;
};

// One copy feeds all three pastes. The original still lies at the copied place on the same layer,
// so the first paste already steps away from it: with spacing s the pastes land at 100 + s, 100 +
// 2s and 100 + 3s on both axes.
TEST_F(PasteboardCommandsTest, ThreePastesCascadeByTheGridSpacingEachOneUndoStep) {
    auto box = canvashost::addBox(canvas, 100, 100);
    view->selection()->clearAndSelectGraphic(box);
    perform("copy:");
    const double s = canvas->gridInfo().gridSpacing;
    for (int i = 1; i <= 3; ++i) {
        perform("paste:");
        auto pasted = selectedOne();
        ASSERT_NE(pasted, nullptr) << i;
        EXPECT_NE(pasted, box);
        EXPECT_EQ(pasted->geometricBounds().origin, (draw::Point{100 + i * s, 100 + i * s})) << i;
        EXPECT_FALSE(pasted->isLocked());
        // A pasted graphic gets an identity of its own. Two graphics with one ID on the same
        // canvas could not be told apart by it.
        EXPECT_NE(pasted->uniqueID(), box->uniqueID());
        EXPECT_EQ(um->undoActionName(), "Paste");
    }
    // The box and three pastes make 4. A single undo must leave 3 and not 1, which shows that the
    // pastes weren't merged into one step.
    EXPECT_EQ(canvas->graphics().size(), 4u);
    um->undo();
    EXPECT_EQ(canvas->graphics().size(), 3u);
}

// Copy promises the image types without making them. The counter in the renderer shows when the
// work is really done: 0 after the copy, 1 once PNG is asked for, and still 1 when it is asked for
// again.
TEST_F(PasteboardCommandsTest, CopyPutsTheGraphicsAndLiveLinkAtOnceAndImagesOnlyWhenAsked) {
    int renders = 0;
    // The renderer is set for the whole module and holds a reference to a local counter, so it has
    // to be taken out again before this test returns. The string it gives back carries the export
    // type and the number of graphics, which lets the check below see the request it came from.
    gvp::setImageRenderer([&renders](const gvp::RenderRequest& r) -> std::optional<std::string> {
        ++renders;
        return "rendered:" + std::to_string(r.exportType) + ":" + std::to_string(r.graphics.size());
    });
    auto box = canvashost::addBox(canvas, 10, 10);
    view->selection()->clearAndSelectGraphic(box);
    perform("copy:");
    kit::Pasteboard& pb = kit::Pasteboard::general();
    // The four types in their order, then the live-link data; other
    // programs' formats (SVG, EPS) only through Copy As.
    EXPECT_EQ(pb.types(), (std::vector<std::string>{GraphicsPasteboardType, kit::PasteboardTypePDF, kit::PasteboardTypePNG,
                                                    kit::PasteboardTypeTIFF, kit::LiveLinkPasteboardType}));
    EXPECT_EQ(renders, 0);
    // Asking for the data is what triggers the render. The answer reads as export type 0 for PNG
    // and 1 graphic, so the promise kept the selection as it was copied.
    EXPECT_EQ(pb.dataForType(kit::PasteboardTypePNG), std::optional<std::string>("rendered:0:1"));
    EXPECT_EQ(renders, 1);
    (void)pb.dataForType(kit::PasteboardTypePNG);
    EXPECT_EQ(renders, 1);  // kept
    // SVG was not among the declared types, so the answer is empty and the renderer isn't called
    // for it.
    EXPECT_EQ(pb.dataForType(kit::PasteboardTypeSVG), std::nullopt);
    EXPECT_EQ(renders, 1);
    // Takes out the renderer that refers to the counter, before the counter goes out of scope.
    gvp::setImageRenderer({});
}

// Unlike plain Copy, each Copy As command renders within the command itself, and puts its own type
// and the live link on the pasteboard but not the native graphics type.
TEST_F(PasteboardCommandsTest, CopyAsRendersTheOneTypeNowAndSVGIsAlsoText) {
    std::vector<gvp::RenderRequest> seen;
    gvp::setImageRenderer([&seen](const gvp::RenderRequest& r) -> std::optional<std::string> {
        seen.push_back(r);
        // Export type 11 is the one the SVG row expects. It gets a text of its own, so the string
        // check at the end can tell the SVG result from the bytes of the other formats.
        return r.exportType == 11 ? std::string("<svg></svg>") : std::string("bytes");
    });
    // The canvas has a yellow background for every row of the table, yet only the TIFF row expects
    // the request to ask for it.
    canvas->setBackgroundColor(draw::Color::calibratedRGB(1, 1, 0, 1), nullptr);
    view->selection()->clearAndSelectGraphic(canvashost::addBox(canvas, 10, 10));
    struct Case {
        const char* action;
        const char* type;
        int exportType;
        bool background;
    };
    for (const Case& c : {Case{"copyAsPNG:", kit::PasteboardTypePNG, 0, false},
                          Case{"copyAsTIFF:", kit::PasteboardTypeTIFF, 4, true},
                          Case{"copyAsPDF:", kit::PasteboardTypePDF, 8, false},
                          Case{"copyAsEPS:", kit::PasteboardTypeEPS, 9, false},
                          Case{"copyAsSVG:", kit::PasteboardTypeSVG, 11, false}}) {
        // The list is emptied for each row, so a size of 1 afterwards means that this command
        // rendered once, with no one having asked the pasteboard for data yet.
        seen.clear();
        perform(c.action);
        ASSERT_EQ(seen.size(), 1u) << c.action;
        EXPECT_EQ(seen[0].exportType, c.exportType) << c.action;
        EXPECT_EQ(seen[0].drawBackground, c.background) << c.action;
        kit::Pasteboard& pb = kit::Pasteboard::general();
        EXPECT_TRUE(pb.dataForType(c.type)) << c.action;
        // Without the native type, a later paste can't find editable graphics here and has to use
        // the image or the text.
        EXPECT_TRUE(pb.availableTypeFromArray({GraphicsPasteboardType}).empty()) << c.action;
        EXPECT_FALSE(pb.availableTypeFromArray({kit::LiveLinkPasteboardType}).empty()) << c.action;
    }
    // This relies on SVG being the last row of the table: the pasteboard still holds what that row
    // wrote. The same markup must be readable as a plain string, for programs such as text editors
    // that don't ask for the SVG type.
    EXPECT_EQ(kit::Pasteboard::general().stringForType(), std::optional<std::string>("<svg></svg>"));
    gvp::setImageRenderer({});
}

// With nothing selected, a copy must not clear what the user put on the pasteboard earlier. The
// change count proves more than the string does: it would also move if the same contents were
// written again.
TEST_F(PasteboardCommandsTest, NothingSelectedLeavesThePasteboardAlone) {
    kit::Pasteboard& pb = kit::Pasteboard::general();
    pb.declareTypes({kit::PasteboardTypeString}, nullptr);
    pb.setString("kept");
    const long count = pb.changeCount();
    // Sent directly and not through perform, which expects the action to be handled. Whether the
    // view accepts or declines it without a selection is left open here.
    view->tryToPerform(kit::Selector("copy:"), nullptr);
    view->tryToPerform(kit::Selector("copyAsPNG:"), nullptr);
    EXPECT_EQ(pb.changeCount(), count);
    EXPECT_EQ(pb.stringForType(), std::optional<std::string>("kept"));
}

// The cascade avoids covering the original, and on another layer there is nothing to avoid. The
// first paste therefore lands at exactly (60, 40), and the second, which would cover the first,
// moves on by one grid step.
TEST_F(PasteboardCommandsTest, PasteOnAnotherLayerLandsInPlaceThenCascades) {
    auto box = canvashost::addBox(canvas, 60, 40);
    view->selection()->clearAndSelectGraphic(box);
    perform("copy:");
    auto other = canvas->addLayerAtCombinedIndex(0, nullptr);
    // The paste goes to the active layer, not to the layer the box was copied from, as the check
    // of layer() below shows.
    view->setActiveLayer(other.get());
    perform("paste:");
    auto first = selectedOne();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->geometricBounds().origin, (draw::Point{60, 40}));
    EXPECT_EQ(first->layer(), other.get());
    perform("paste:");
    const double s = canvas->gridInfo().gridSpacing;
    EXPECT_EQ(selectedOne()->geometricBounds().origin, (draw::Point{60 + s, 40 + s}));
}

TEST_F(PasteboardCommandsTest, PasteInPlaceKeepsTheCopiedPlace) {
    auto box = canvashost::addBox(canvas, 33, 44);
    view->selection()->clearAndSelectGraphic(box);
    perform("copy:");
    perform("pasteInPlace:");
    // A second time on purpose: two pastes in place both land on (33, 44), one over the other,
    // where plain Paste would have moved each by a grid step. The box and two pastes make 3
    // graphics.
    perform("pasteInPlace:");
    EXPECT_EQ(selectedOne()->geometricBounds().origin, (draw::Point{33, 44}));
    EXPECT_EQ(canvas->graphics().size(), 3u);
}

TEST_F(PasteboardCommandsTest, PasteAfterAClickCentresOnTheClick) {
    auto box = canvashost::addBox(canvas, 10, 10);  // 50 x 40
    view->selection()->clearAndSelectGraphic(box);
    perform("copy:");
    // Records a click at (200, 150) without sending mouse events, so the test doesn't depend on
    // hit testing or on the current tool.
    view->dragging().saveMouseClickPoint({200, 150});
    perform("paste:");
    // The box is 50 by 40, so centring it on the click puts its origin at 200 - 25 = 175 and 150 -
    // 20 = 130. The paste then uses the click up, and the flag is false afterwards.
    EXPECT_EQ(selectedOne()->geometricBounds().origin, (draw::Point{175, 130}));
    EXPECT_FALSE(view->dragging().pasteState().maybeUseLastMouseClickForPaste);
}

// A canvas that styles itself automatically gives what is pasted the look
// of its diagram style: here a circle with a 5-point stroke for every topic.
// Paste as Plain Text, and a canvas without automatic styling, keep the
// copied look.
TEST_F(PasteboardCommandsTest, PasteIntoAnAutomaticallyStyledCanvasTakesTheStyle) {
    // A small portfolio of its own serves as the diagram style. It is written to a file because
    // the canvas refers to its style by URL, and its one graphic is the prototype for the look of
    // a topic.
    ZDPortfolio style;
    auto styleCanvas = style.addModelAtIndex(0, nullptr);
    // Both traits differ from those of the box that gets pasted, a Rectangle whose stroke isn't 5
    // wide. Either one shows whether the style was applied.
    auto prototype = ShapedGraphic::graphicWithShapeName("Circle", {0, 0, 50, 50});
    prototype->setStrokeStyle(prototype->strokeStyle()->styleWithLineWidth(5), nullptr);
    styleCanvas->layers()[0]->addGraphic(prototype, nullptr);
    // The process ID in the name keeps test processes that run at the same time from writing each
    // other's style file.
    const std::string file = ::testing::TempDir() + "/paste-auto-style-" + std::to_string(::getpid()) + ".dvtemplate";
    ASSERT_TRUE(writePortfolio(style, file, NativeWriteOptions{}).ok());
    // The styler keeps styles it has read, so the cache is emptied before the new file is used,
    // and once more at the end when the file is gone.
    OutlineStyler::clearCache();

    auto box = canvashost::addBox(canvas, 10, 10);
    view->selection()->clearAndSelectGraphic(box);
    perform("copy:");
    // Set after the copy, so the pasteboard holds the box with its own look and any change of look
    // has to come from the paste.
    canvas->setOutlineStyleURL("file://" + file, nullptr);
    const struct {
        const char* action;
        bool autoStyle;
        bool styled;
    } cases[] = {{"paste:", true, true},
                 {"pasteInPlace:", true, true},
                 {"pasteAsPlainText:", true, false},
                 {"paste:", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + (c.autoStyle ? " with automatic styling" : " without"));
        // Reads the whole layout info, changes the one flag and writes it back, so the canvas's
        // other layout settings stay as they are from row to row.
        LayoutInfo info = canvas->layoutInfo();
        info.autoStyle = c.autoStyle;
        canvas->setLayoutInfo(info, nullptr);
        perform(c.action);
        auto pasted = std::dynamic_pointer_cast<ShapedGraphic>(selectedOne());
        ASSERT_NE(pasted, nullptr);
        ASSERT_NE(pasted, box);
        ASSERT_TRUE(pasted->shape());
        EXPECT_EQ(pasted->shape()->shapeName(), c.styled ? "Circle" : "Rectangle");
        // Compares two truth values, so it works both ways: a styled paste must have the 5-point
        // stroke and an unstyled one must not.
        EXPECT_EQ(pasted->strokeStyle()->lineWidth() == 5, c.styled);
        EXPECT_EQ(um->undoActionName(), "Paste");
        // Also clears the way for the next row, which expects to start from the box alone. The
        // pasteboard isn't touched by the undo, so the same copy serves all four rows.
        um->undo();
        EXPECT_EQ(canvas->graphics().size(), 1u) << "the paste is one undo step";
        // The graphic that was there keeps its own look once the paste is undone.
        auto kept = std::dynamic_pointer_cast<ShapedGraphic>(box);
        ASSERT_TRUE(kept && kept->shape());
        EXPECT_EQ(kept->shape()->shapeName(), "Rectangle");
        EXPECT_NE(kept->strokeStyle()->lineWidth(), 5);
    }
    std::remove(file.c_str());
    OutlineStyler::clearCache();
}

// The first Duplicate never places the copy past the view's right or bottom
// edge: it starts again at zero on that axis.
TEST_F(PasteboardCommandsTest, TheFirstDuplicateAtTheRightOrBottomEdgeStartsAgainAtZero) {
    // A fixed grid of 10 makes every first Duplicate step by 10 on both axes, which the expected
    // places in the table count on.
    GridInfo grid = canvas->gridInfo();
    grid.snapsToGrid = true;
    grid.gridSpacing = 10;
    canvas->setGridInfo(grid, nullptr);
    // The zoom is set before the bounds are read, since the right and bottom edges worked out from
    // them are used as canvas coordinates.
    view->setZoom(1.0);
    const draw::Rect b = view->bounds();
    const double right = b.origin.x + b.size.width, bottom = b.origin.y + b.size.height;
    const struct {
        const char* name;
        draw::Point at, expected;
    } cases[] = {{"near the right edge", {right - 5, 100}, {0, 110}},
                 {"near the bottom edge", {100, bottom - 5}, {110, 0}},
                 {"near both", {right - 5, bottom - 5}, {0, 0}},
                 {"just clear of the right edge", {right - 11, 100}, {right - 1, 110}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The pointers are gathered in a list of their own first, because removing graphics
        // changes the very list that is being walked.
        std::vector<Graphic*> old;
        for (const auto& g : canvas->graphics()) old.push_back(g.get());
        canvas->removeGraphics(old, nullptr);
        auto box = canvashost::addBox(canvas, 0, 0);
        // Moves by the difference between the wanted and the present origin, so the box ends up at
        // the case's place wherever addBox put it.
        box->moveBy(c.at.x - box->geometricBounds().origin.x, c.at.y - box->geometricBounds().origin.y, nullptr);
        view->selection()->clearAndSelectGraphic(box);
        perform("duplicate:");
        auto copy = selectedOne();
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(copy, box);
        // Compared with a tiny tolerance because the place is reached through subtractions and
        // additions of fractions of the view's size, which may round.
        EXPECT_NEAR(copy->geometricBounds().origin.x, c.expected.x, 1e-9);
        EXPECT_NEAR(copy->geometricBounds().origin.y, c.expected.y, 1e-9);
        // The next press of a new selection starts its own cascade.
        view->selection()->clearAndSelectGraphic(box);
    }
}

// The second Duplicate of a row steps by the first's offset plus how far the
// user nudged the copy with the arrow keys in between.
TEST_F(PasteboardCommandsTest, DuplicateRowsStepByTheGridThenByTheNudgedStep) {
    const struct {
        const char* name;
        bool snaps;
        double spacing;
        unsigned flags;  // held with the arrow key
        double nudged;   // three presses of Right
    } cases[] = {{"snapping grid", true, 10, 0, 30},
                 {"free grid, Shift steps by the grid", false, 18, kit::EventModifierFlags::Shift, 54},
                 {"free grid, plain steps by a pixel", false, 18, 0, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Graphic*> old;
        for (const auto& g : canvas->graphics()) old.push_back(g.get());
        canvas->removeGraphics(old, nullptr);
        GridInfo grid = canvas->gridInfo();
        grid.snapsToGrid = c.snaps;
        grid.gridSpacing = c.spacing;
        canvas->setGridInfo(grid, nullptr);
        view->setZoom(1.0);
        auto box = canvashost::addBox(canvas, 100, 100);
        view->selection()->clearAndSelectGraphic(box);
        perform("duplicate:");
        auto first = selectedOne();
        ASSERT_NE(first, nullptr);
        // The first Duplicate knows no earlier step, so it moves by one grid spacing on both axes,
        // even where the grid doesn't snap.
        EXPECT_EQ(first->geometricBounds().origin, (draw::Point{100 + c.spacing, 100 + c.spacing}));
        EXPECT_EQ(first->layer(), box->layer());
        EXPECT_EQ(um->undoActionName(), "Duplicate");
        // The user nudges the copy to the right with the arrow key.
        ASSERT_TRUE(window()->makeFirstResponder(view));
        // Arrow keys arrive as characters, so the function key's code point is turned into a UTF-8
        // string and used both as the key's characters and as its characters without modifiers.
        const std::string right = kit::utf8FromCodePoint(kit::FunctionKey::RightArrow);
        // All the presses share one undo group, since grouping by event is off and nothing else
        // would open one for them.
        um->beginUndoGrouping();
        for (int i = 0; i < 3; ++i) {
            const unsigned flags = c.flags | kit::EventModifierFlags::Function;
            // Sent, not queued: an earlier test's real loop may have ended
            // the application's queue for this process.
            app->sendEvent(kit::Event::key(kit::EventType::KeyDown, right, right, flags, 0, false, window()));
            app->sendEvent(kit::Event::key(kit::EventType::KeyUp, right, right, flags, 0, false, window()));
        }
        // Ends the run of nudges while the group is still open and before the next Duplicate
        // measures how far the copy has moved.
        view->endNudgeRun();
        um->endUndoGrouping();
        ASSERT_EQ(first->geometricBounds().origin, (draw::Point{100 + c.spacing + c.nudged, 100 + c.spacing}));
        perform("duplicate:");
        auto second = selectedOne();
        ASSERT_NE(second, nullptr);
        // In the first row the copy stepped by 10 and was nudged by 30, so the second copy lies 40
        // to the right of the first and 10 below it. The nudges went sideways only, so the
        // vertical step stays at the grid spacing.
        EXPECT_EQ(second->geometricBounds().origin - first->geometricBounds().origin,
                  (draw::Point{c.spacing + c.nudged, c.spacing}));
        // Another selection starts a new row.
        view->selection()->clearAndSelectGraphic(box);
        // Selecting something else resets the row: no duplicates counted, and the step back at the
        // grid spacing without the nudge. Otherwise the next Duplicate of an unrelated graphic
        // would jump by the old row's distance.
        EXPECT_EQ(view->dragging().pasteState().duplicateChangeCount, 0u);
        EXPECT_EQ(view->dragging().pasteState().duplicateCascadeDelta, (draw::Point{c.spacing, c.spacing}));
        // Three graphics are on the canvas here: the box and two copies. The undo takes back the
        // second Duplicate alone, and the nudges and the first copy stay.
        um->undo();
        EXPECT_EQ(canvas->graphics().size(), 2u);
        // Empties the history, so that no step of this row is left when the next one removes the
        // graphics and starts afresh.
        um->removeAllActions();
    }
}

// Cut is a copy and a deletion in a single undo step named after the command, so one undo brings
// the box back.
TEST_F(PasteboardCommandsTest, CutCopiesAndDeletesAndUndoBringsItBack) {
    auto box = canvashost::addBox(canvas, 10, 10);
    view->selection()->clearAndSelectGraphic(box);
    perform("cut:");
    EXPECT_TRUE(canvas->graphics().empty());
    EXPECT_EQ(um->undoActionName(), "Cut");
    EXPECT_FALSE(kit::Pasteboard::general().availableTypeFromArray({GraphicsPasteboardType}).empty());
    um->undo();
    EXPECT_EQ(canvas->graphics().size(), 1u);
}

TEST_F(PasteboardCommandsTest, GraphicsWithTheirImagesPasteIntoAnotherDocument) {
    // The bytes are built in a lambda so that begin and end come from the same string. Two calls
    // of pngBytes would give iterators into two different objects.
    auto ref = portfolio.addImageReference(*ImageReference::referenceWithData(
        [] { auto s = pngBytes(8, 4); return fnd::Bytes(s.begin(), s.end()); }(), "png"));
    auto box = canvashost::addBox(canvas, 10, 10);
    std::static_pointer_cast<SolidGraphic>(box)->setImageReference(ref, nullptr);
    view->selection()->clearAndSelectGraphic(box);
    perform("copy:");

    // Takes the first window off the screen before the second document's view is used. The
    // pasteboard is all that links the two documents from here on.
    window()->orderOut();
    OtherCanvasDocument otherDocument;
    GraphicView* other = otherDocument.view;
    // SetUp changed the first document's undo manager only. The second has one of its own, and
    // perform needs it to group in the same way.
    other->undoManager()->setGroupsByEvent(false);
    perform("paste:", other);
    ZDModel* into = other->graphModel();
    ASSERT_EQ(into->graphics().size(), 1u);
    ASSERT_TRUE(into->graphics()[0]->imageFill());
    const auto& pastedRef = into->graphics()[0]->imageFill()->imageReference();
    // The receiving portfolio must end up with exactly one image, and the pasted fill must use
    // that very object. A fill that still pointed at ref would depend on an image held by another
    // document.
    ASSERT_EQ(otherDocument.portfolio.imageReferences().size(), 1u);
    EXPECT_EQ(pastedRef, otherDocument.portfolio.imageReferences().front());
    EXPECT_NE(pastedRef, ref);
    // Not seen here before: lands where it was copied, as it is visible.
    EXPECT_EQ(into->graphics()[0]->geometricBounds().origin, (draw::Point{10, 10}));
}

TEST_F(PasteboardCommandsTest, WhatAPasteMovesIsHitAndDrawnWhereItLands) {
    auto box = canvashost::addBox(canvas, 10, 10);  // 50 x 40
    view->selection()->clearAndSelectGraphic(box);
    perform("copy:");
    window()->orderOut();
    OtherCanvasDocument otherDocument;
    GraphicView* other = otherDocument.view;
    other->undoManager()->setGroupsByEvent(false);
    ZDModel* into = other->graphModel();
    // A click on the empty canvas first (it asks the canvas what is there),
    // then the paste, centred on the click, far from where it was copied.
    EXPECT_EQ(into->graphicAtPoint({300, 250}, 0, false, false, false), nullptr);
    // The click lies far from the copied place at (10, 10), so the paste has to move the graphic
    // after reading it. An index that still knew the old place would be caught by the queries
    // below.
    other->dragging().saveMouseClickPoint({300, 250});
    perform("paste:", other);
    ASSERT_EQ(into->graphics().size(), 1u);
    auto pasted = into->graphics()[0];
    // The box of 50 by 40 centred on the click: 300 - 25 = 275 and 250 - 20 = 230.
    ASSERT_EQ(pasted->geometricBounds().origin, (draw::Point{275, 230}));
    // Deselected, it is still found where it is drawn, and only there.
    other->selection()->clearSelection();
    EXPECT_EQ(into->graphicAtPoint({300, 250}, 0, false, false, false), pasted);
    // The point (30, 30) lies inside the box as it was copied, from 10 to 60 across and 10 to 50
    // down. A hit here would mean that the old place was still on record.
    EXPECT_EQ(into->graphicAtPoint({30, 30}, 0, false, false, false), nullptr);
    // The rectangle spans 270 to 330 and 225 to 275, which holds the pasted box with a margin of 5
    // on each side.
    EXPECT_EQ(into->visibleGraphicsInRect({270, 225, 60, 50}, false).size(), 1u);
}

// The native pasteboard type can hold canvases, layers and graphics at the same time. Canvases win
// over graphics, and layers get their turn once the list of canvases is empty.
TEST_F(PasteboardCommandsTest, CanvasesComeFirstAndLayersAfterAnEmptyCanvasesList) {
    canvashost::addBox(canvas, 10, 10);
    canvas->setSheetTitle("Plan", nullptr);
    kit::Pasteboard& pb = kit::Pasteboard::general();
    pb.declareTypes({GraphicsPasteboardType}, nullptr);
    // The graphics are written first and the canvas is added to the same pasteboard, so both are
    // there when the paste has to choose.
    PasteboardHelper::pasteboardHelper()->loadGraphics(canvas->graphics(), std::nullopt, 1, pb);
    PasteboardHelper::pasteboardHelper()->loadModels({canvas}, pb);
    const auto before = portfolio.models().size();
    perform("paste:");
    ASSERT_EQ(portfolio.models().size(), before + 1);
    EXPECT_EQ(portfolio.models().back()->graphics().size(), 1u);
    EXPECT_EQ(canvas->graphics().size(), 1u);  // the graphics were not pasted
    // The pasted canvas is shown.
    EXPECT_EQ(host.currentModel(), portfolio.models().back().get());
    // Shows the first canvas again before the undo, which takes away the canvas that is on display
    // at this point.
    host.displayModel(canvas);
    um->undo();
    EXPECT_EQ(portfolio.models().size(), before);

    // Layers written after canvases empty the canvases list.
    canvas->layers().front()->setName("Walls", nullptr);
    // Written without declaring the types anew. The canvas from above would still be there if
    // loadLayers didn't clear it, and the paste would then add a canvas instead of a layer.
    PasteboardHelper::pasteboardHelper()->loadLayers({canvas->layers().front().get()}, pb);
    const auto layers = canvas->layers().size();
    perform("paste:");
    EXPECT_EQ(portfolio.models().size(), before);
    ASSERT_EQ(canvas->layers().size(), layers + 1);
    int walls = 0;
    // Tests for names that begin with Walls, so a pasted layer still counts if its name was made
    // different by an ending. Each match adds 1 to the sum.
    for (const auto& l : canvas->layers()) walls += l->name().rfind("Walls", 0) == 0;
    EXPECT_EQ(walls, 2);
    // The copied layer brought its own box along: one graphic before, two now.
    EXPECT_EQ(canvas->graphics().size(), 2u);
    um->undo();
    EXPECT_EQ(canvas->layers().size(), layers);
}

TEST_F(PasteboardCommandsTest, PlainTextBecomesOneTextGraphicAndOutlineOneALineWithoutBullets) {
    kit::Pasteboard& pb = kit::Pasteboard::general();
    pb.declareTypes({kit::PasteboardTypeString}, nullptr);
    // Three kinds of bullet, one of them indented. The bytes in the third line are the UTF-8 form
    // of the round bullet, which takes more than one byte to recognise.
    pb.setString("- first\n  * second\n\xE2\x80\xA2 third");
    perform("pasteAsPlainText:");
    ASSERT_EQ(view->selection()->count(), 1u);
    // As plain text, the bullets, the indent and the line breaks all stay, and the three lines
    // make a single graphic.
    EXPECT_EQ(selectedOne()->textArea()->string(), "- first\n  * second\n\xE2\x80\xA2 third");
    // As wide as its longest line: three lines, not more.
    const draw::Rect b = selectedOne()->geometricBounds();
    // A text squeezed into a narrow column would be many times taller than it is wide. The bound
    // is loose on purpose, so that it doesn't depend on the metrics of a certain font.
    EXPECT_LT(b.size.height, 4 * b.size.width);
    EXPECT_EQ(um->undoActionName(), "Paste");

    // The string is still on the pasteboard, so the same text is pasted again, this time as one
    // graphic for each line and without the leading marks.
    perform("pasteAsOutline:");
    auto& lines = view->selection()->orderedSelectedGraphics();
    ASSERT_EQ(lines.size(), 3u);
    // Handed over last line first.
    EXPECT_EQ(lines[0]->textArea()->string(), "third");
    EXPECT_EQ(lines[1]->textArea()->string(), "second");
    EXPECT_EQ(lines[2]->textArea()->string(), "first");
}

TEST(PasteboardBullets, LeadingBulletsAndWhiteSpaceGo) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A run of marks goes as a whole, so "-*-x-y" becomes "x-y", and the dash inside the text
    // stays. A line of nothing but a mark and white space is returned unchanged, as " - " shows,
    // so stripping doesn't make it an empty text.
    for (const Case& c : {Case{"- a", "a"}, Case{"  * b", "b"}, Case{"\xE2\x80\xA2 c", "c"}, Case{"d", "d"},
                          Case{"", ""}, Case{" - ", " - "}, Case{"-*-x-y", "x-y"}})
        EXPECT_EQ(GraphicViewPasteboard::stripLeadingBulletAndWhitespace(c.in), c.out) << c.in;
}

TEST_F(PasteboardCommandsTest, SVGMarkupWithoutAnImporterAddsNothingAndSaysSo) {
    // An empty function stands for having no importer. The markup arrives as a plain string, and
    // the paste must still recognise it as SVG instead of adding a text graphic full of tags.
    gvp::setSVGImporter({});
    kit::Pasteboard& pb = kit::Pasteboard::general();
    pb.declareTypes({kit::PasteboardTypeString}, nullptr);
    pb.setString("<svg xmlns='http://www.w3.org/2000/svg'><rect width='4' height='4'/></svg>");
    perform("paste:");
    EXPECT_TRUE(canvas->graphics().empty());
    // The refusal is recorded once. An empty canvas alone wouldn't tell a reported problem from a
    // paste that did nothing in silence.
    EXPECT_EQ(gvp::lastProblems().size(), 1u);
}

TEST_F(PasteboardCommandsTest, AnImageOnThePasteboardIsCentredInTheVisibleArea) {
    kit::Pasteboard& pb = kit::Pasteboard::general();
    pb.declareTypes({kit::PasteboardTypePNG}, nullptr);
    pb.setData(pngBytes(20, 10), kit::PasteboardTypePNG);
    perform("paste:");
    auto g = selectedOne();
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->imageFill());
    // One pixel of the image becomes one unit on the canvas.
    EXPECT_EQ(g->geometricBounds().size, (draw::Size{20, 10}));
    const draw::Rect v = view->visibleRect();
    const draw::Rect b = g->geometricBounds();
    // Half the size is added to the origin to get the centre: 10 of the 20 across and 5 of the 10
    // down. A difference of up to one unit is allowed.
    EXPECT_NEAR(b.origin.x + 10, v.origin.x + v.size.width / 2, 1.0);
    EXPECT_NEAR(b.origin.y + 5, v.origin.y + v.size.height / 2, 1.0);
}

TEST_F(PasteboardCommandsTest, TextWithNoClickIsCentredInTheVisibleAreaAndOutlineLinesStack) {
    canvashost::addBox(canvas, 0, 0);  // a shape at the origin the text must not cover
    kit::Pasteboard& pb = kit::Pasteboard::general();
    pb.declareTypes({kit::PasteboardTypeString}, nullptr);
    pb.setString("Hello there");
    perform("pasteAsPlainText:");
    auto g = selectedOne();
    ASSERT_NE(g, nullptr);
    const draw::Rect v = view->visibleRect();
    const draw::Rect b = g->geometricBounds();
    // Snapped to the grid, so within one grid step of the centre.
    const double step = canvas->gridInfo().gridSpacing + 1;
    // The centre of the text is compared and not its origin, since the size depends on the font.
    // The step has 1 added to the grid spacing for rounding.
    EXPECT_NEAR(b.origin.x + b.size.width / 2, v.origin.x + v.size.width / 2, step);
    EXPECT_NEAR(b.origin.y + b.size.height / 2, v.origin.y + v.size.height / 2, step);

    pb.declareTypes({kit::PasteboardTypeString}, nullptr);
    pb.setString("one\ntwo\nthree");
    perform("pasteAsOutline:");
    auto& lines = view->selection()->orderedSelectedGraphics();
    ASSERT_EQ(lines.size(), 3u);
    // First line on top, each below the one before, none overlapping.
    const draw::Rect first = lines[2]->geometricBounds(), second = lines[1]->geometricBounds(),
                     third = lines[0]->geometricBounds();
    // Each line must start at or below the lower edge of the one before it. The 0.01 allows for
    // rounding where two lines touch exactly.
    EXPECT_GE(second.origin.y, first.origin.y + first.size.height - 0.01);
    EXPECT_GE(third.origin.y, second.origin.y + second.size.height - 0.01);
    // The stack is centred as one block. A single line of it may well lie further from the middle
    // than a grid step.
    const draw::Rect all = canvas->boundsForGraphics(lines);
    EXPECT_NEAR(all.origin.y + all.size.height / 2, v.origin.y + v.size.height / 2, step);
}

TEST_F(PasteboardCommandsTest, ImageFilesLieSideBySideAndOtherFilesAreSkippedSilently) {
    const std::string dir = ::testing::TempDir();
    // The junk file has an image's extension too, so the paste has to look at the contents to
    // leave it out.
    const std::string a = dir + "/paste-a.png", b = dir + "/paste-b.png", junk = dir + "/paste-junk.png";
    std::ofstream(a, std::ios::binary) << pngBytes(20, 10);
    std::ofstream(b, std::ios::binary) << pngBytes(30, 10);
    std::ofstream(junk, std::ios::binary) << "not an image";
    kit::Pasteboard& pb = kit::Pasteboard::general();
    pb.declareTypes({kit::PasteboardTypeFileURL}, nullptr);
    // The junk file stands between the two images, so the distance checked below would show a gap
    // if the skipped file still took up room.
    pb.setURLs({"file://" + a, "file://" + junk, "file://" + b}, kit::PasteboardTypeFileURL);
    canvashost::addBox(canvas, 0, 0);  // kept
    perform("paste:");
    auto& pasted = view->selection()->orderedSelectedGraphics();
    ASSERT_EQ(pasted.size(), 2u);
    // The second image starts where the first ends, and the first is 20 wide. The order of the
    // selection is that of the files here.
    EXPECT_EQ(pasted[1]->geometricBounds().origin.x - pasted[0]->geometricBounds().origin.x, 20);
    // The box that was there before and the two images. The file that was skipped left nothing
    // behind, not even an empty graphic.
    EXPECT_EQ(canvas->graphics().size(), 3u);
    EXPECT_TRUE(gvp::lastProblems().empty());
    std::remove(a.c_str());
    std::remove(b.c_str());
    std::remove(junk.c_str());
}

TEST_F(PasteboardCommandsTest, AFileThatIsNoImageAddsNothing) {
    const std::string junk = ::testing::TempDir() + "/paste-only-junk.txt";
    std::ofstream(junk) << "text";
    kit::Pasteboard& pb = kit::Pasteboard::general();
    pb.declareTypes({kit::PasteboardTypeFileURL}, nullptr);
    pb.setURLs({"file://" + junk}, kit::PasteboardTypeFileURL);
    auto box = canvashost::addBox(canvas, 0, 0);
    perform("paste:");
    EXPECT_EQ(canvas->graphics().size(), 1u);
    // Opening and closing a group and adding the box may leave something to undo, so the check
    // forbids only a step that claims to be a Paste.
    EXPECT_FALSE(um->canUndo() && um->undoActionName() == "Paste");
    EXPECT_TRUE(gvp::lastProblems().empty());
    std::remove(junk.c_str());
}

TEST_F(PasteboardCommandsTest, ValidationFollowsSelectionAndPasteboard) {
    // The least that validation needs: an item with a selector and no tag. It makes it possible to
    // ask about each command without building a menu.
    struct Item : kit::UserInterfaceItem {
        kit::Selector sel;
        explicit Item(const char* s) : sel(s) {}
        kit::Selector action() const override { return sel; }
        long tag() const override { return 0; }
    };
    kit::Pasteboard::general().clearContents();
    // With an empty pasteboard and no selection, the copying, duplicating and pasting commands are
    // all disabled.
    EXPECT_FALSE(view->validateUserInterfaceItem(Item("copy:")));
    EXPECT_FALSE(view->validateUserInterfaceItem(Item("duplicate:")));
    EXPECT_FALSE(view->validateUserInterfaceItem(Item("paste:")));
    view->selection()->clearAndSelectGraphic(canvashost::addBox(canvas, 0, 0));
    EXPECT_TRUE(view->validateUserInterfaceItem(Item("copy:")));
    EXPECT_TRUE(view->validateUserInterfaceItem(Item("copyAsPNG:")));
    EXPECT_TRUE(view->validateUserInterfaceItem(Item("duplicate:")));
    perform("copy:");
    // Native graphics are enough to enable all four paste commands, even the two that make text.
    for (const char* a : {"paste:", "pasteInPlace:", "pasteAsOutline:", "pasteAsPlainText:"})
        EXPECT_TRUE(view->validateUserInterfaceItem(Item(a))) << a;
}

}  // namespace

#include "DravelSVG/SVGImporter.h"

namespace {

// The same importer serves both ways in, a string of markup and a file. It is the real SVG
// importer here, so broken input is refused by the parser itself.
TEST_F(PasteboardCommandsTest, SVGMarkupAndSVGFilesPasteAsGraphicsAndBrokenOnesAddNothing) {
    GraphicViewPasteboard::setSVGImporter([](const std::string& data, ZDModel& model, std::vector<std::string>*) {
        SVGImporter importer(&model);
        importer.importData(data);
        return importer.importedGraphics();
    });
    kit::Pasteboard& pb = kit::Pasteboard::general();
    pb.declareTypes({kit::PasteboardTypeString}, nullptr);
    pb.setString("<svg xmlns='http://www.w3.org/2000/svg'><rect width='4' height='4'/><circle cx='9' cy='9' r='2'/></svg>");
    perform("paste:");
    // The rect and the circle become one graphic each, and both are selected after the paste.
    EXPECT_EQ(view->selection()->count(), 2u);
    EXPECT_EQ(canvas->graphics().size(), 2u);

    const std::string broken = ::testing::TempDir() + "/paste-broken.svg";
    // The file breaks off in the middle of a tag, so it isn't well-formed XML.
    std::ofstream(broken) << "<svg xmlns='http://www.w3.org/2000/svg'><rect";
    // Declaring new types drops the markup from before. If it stayed, the second paste could add
    // its two shapes again and hide the failure of the file.
    pb.declareTypes({kit::PasteboardTypeFileURL}, nullptr);
    pb.setURLs({"file://" + broken}, kit::PasteboardTypeFileURL);
    perform("paste:");
    EXPECT_EQ(canvas->graphics().size(), 2u);
    // A broken SVG file is reported, whereas a file that is no image at all is skipped without a
    // word.
    EXPECT_EQ(gvp::lastProblems().size(), 1u);
    std::remove(broken.c_str());
    GraphicViewPasteboard::setSVGImporter({});
}

// A refused SVG paste says why, in the one alert the paste shows.
TEST_F(PasteboardCommandsTest, ARefusedSVGPasteShowsTheImportersReasonInItsOneAlert) {
    GraphicViewPasteboard::setSVGImporter([](const std::string& data, ZDModel& model, std::vector<std::string>* problems) {
        SVGImporter importer(&model);
        importer.importData(data);
        // The caller may pass null when it doesn't want the reasons, so the pointer is checked
        // before the importer's list is copied out.
        if (problems) *problems = importer.problems();
        return importer.importedGraphics();
    });
    std::vector<std::pair<std::string, std::string>> alerts;
    // Notes the texts of each alert and answers with the first button at once, so no alert waits
    // for a user. It refers to local variables and is removed at the end of the test.
    kit::testing::setAlertResponder([&](const kit::Alert& a) {
        alerts.emplace_back(a.messageText(), a.informativeText());
        return long(kit::AlertFirstButtonReturn);
    });
    struct Case {
        const char* what;
        const char* type;
        std::string data;
        const char* reason;
    };
    // Each row is refused for a different reason: the XML is broken, the root isn't SVG, or the
    // drawing is valid but has nothing to import. The last one comes in as plain text, so both
    // ways of pasting markup are covered.
    const Case cases[] = {
        {"not well-formed", kit::PasteboardTypeSVG, "<svg xmlns='http://www.w3.org/2000/svg'><rect", "not well-formed XML"},
        {"not SVG", kit::PasteboardTypeSVG, "<html><body/></html>", "not an SVG drawing"},
        {"nothing to import", kit::PasteboardTypeString, "<svg xmlns='http://www.w3.org/2000/svg'><filter/></svg>",
         "holds nothing that can be imported"},
    };
    kit::Pasteboard& pb = kit::Pasteboard::general();
    for (const Case& c : cases) {
        alerts.clear();
        pb.declareTypes({c.type}, nullptr);
        if (std::string(c.type) == kit::PasteboardTypeString) pb.setString(c.data);
        else pb.setData(c.data, c.type);
        perform("paste:");
        // Every turn the paste queued, so a second alert would be counted too.
        fnd::RunLoop::main().runUntil([] { return false; }, fnd::DefaultRunLoopMode, 1.0, 0.2);
        EXPECT_TRUE(canvas->graphics().empty()) << c.what;
        ASSERT_EQ(alerts.size(), 1u) << c.what;
        EXPECT_EQ(alerts[0].first, "The SVG drawing on the pasteboard could not be read.") << c.what;
        EXPECT_NE(alerts[0].second.find(c.reason), std::string::npos) << c.what << ": " << alerts[0].second;
        // The headline already says that the drawing could not be read. The text under it must
        // give the reason and not say the same thing twice.
        EXPECT_EQ(alerts[0].second.find("could not be read"), std::string::npos) << c.what << ": " << alerts[0].second;
    }
    kit::testing::setAlertResponder(nullptr);
    GraphicViewPasteboard::setSVGImporter({});
}

}  // namespace

#include "foundation/RunLoop.h"
#include "kit/TestHooks.h"

namespace {

TEST_F(PasteboardCommandsTest, PlaceImagePlacesTheChosenFilesAsAPaste) {
    // The space and the percent sign have to survive the way from the panel's path to a file URL
    // and back. A percent sign that wasn't escaped would be taken for the start of an escape.
    const std::string path = ::testing::TempDir() + "/place 100%.png";
    std::ofstream(path, std::ios::binary) << pngBytes(12, 6);
    kit::testing::setOpenPanelResponder(
        [path](const kit::OpenPanel&) -> std::optional<std::vector<std::string>> { return std::vector<std::string>{path}; });
    // The panel answers in a later turn, as a sheet does.
    um->beginUndoGrouping();
    // Not done with perform, which would close its undo group as soon as the command returns. The
    // files arrive in a later turn, so the group stays open until the run loop has brought the
    // graphic in.
    view->tryToPerform(kit::Selector("placeImage:"), nullptr);
    fnd::RunLoop::main().runUntil([this] { return canvas->graphics().size() == 1; }, fnd::DefaultRunLoopMode, 5.0, 2.0);
    um->endUndoGrouping();
    auto g = selectedOne();
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->imageFill());
    EXPECT_EQ(um->undoActionName(), "Paste");
    // An empty answer is what the panel gives when the user cancels. The canvas must then stay at
    // one graphic.
    kit::testing::setOpenPanelResponder(
        [](const kit::OpenPanel&) -> std::optional<std::vector<std::string>> { return std::nullopt; });
    view->tryToPerform(kit::Selector("placeImage:"), nullptr);
    fnd::RunLoop::main().runUntil([] { return false; }, fnd::DefaultRunLoopMode, 1.0, 0.2);
    EXPECT_EQ(canvas->graphics().size(), 1u);
    kit::testing::setOpenPanelResponder(nullptr);
    std::remove(path.c_str());
    // The round trip checks the escaping by itself, with a space, a percent sign and a hash. Left
    // as it is, the hash would start the fragment of a URL and cut the path short.
    EXPECT_EQ(fnd::pathOfFileURL(gvp::fileURLForPath("/a b/100%#.png")), "/a b/100%#.png");
}

// Place Image's dialog starts on a filter that shows every file it takes and
// offers "Embed in document" (the default) and "Link to file" under the
// list: a linked file is kept as a reference to it, an embedded one is not,
// and later pastes embed again.
TEST_F(PasteboardCommandsTest, PlaceImageEmbedsOrLinksAsTheUserChooses) {
    const std::string path = ::testing::TempDir() + "/placed.png";
    std::ofstream(path, std::ios::binary) << pngBytes(12, 6);
    const struct {
        const char* choice;  // the radio the user clicks, none for the default
        // The default comes first, then the link, then embedding by an explicit click. The last
        // row follows the linked one, so a choice that was remembered would show there.
        bool linked;
    } cases[] = {{nullptr, false}, {"Link to file", true}, {"Embed in document", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice ? c.choice : "default");
        std::vector<std::string> titles, filters;
        std::string selectedFilter;
        // The responder plays the user while the panel is up: it notes the filters and the titles
        // of the buttons, clicks the radio that the case asks for, and answers with the file.
        kit::testing::setOpenPanelResponder([&](const kit::OpenPanel& panel) -> std::optional<std::vector<std::string>> {
            const auto shown = kit::testing::panelFileFilters(panel);
            filters = shown.filters;
            selectedFilter = shown.selected;
            if (kit::View* accessory = panel.accessoryView()) {
                kit::Button* link = nullptr;
                for (const auto& v : accessory->subviews())
                    if (auto* b = dynamic_cast<kit::Button*>(v.get())) {
                        titles.push_back(b->title());
                        if (b->title() == "Link to file") link = b;
                        if (c.choice && b->title() == c.choice) b->performClick(nullptr);
                    }
                // Each later case starts from the default again.
                if (!c.choice && link) { EXPECT_EQ(link->state(), kit::ControlState::Off); }
            }
            return std::vector<std::string>{path};
        });
        const std::size_t before = canvas->graphics().size();
        um->beginUndoGrouping();
        view->tryToPerform(kit::Selector("placeImage:"), nullptr);
        // Waits for one graphic more than before, because the graphics of earlier cases stay on
        // the canvas.
        fnd::RunLoop::main().runUntil([&] { return canvas->graphics().size() == before + 1; }, fnd::DefaultRunLoopMode, 5.0, 2.0);
        um->endUndoGrouping();
        EXPECT_EQ(titles, (std::vector<std::string>{"Embed in document", "Link to file"}));
        ASSERT_FALSE(filters.empty());
        // The panel opens on the first filter in its list, and that one has to name all the kinds
        // of file tried below. The user then sees images, drawings and PDFs without changing the
        // filter.
        EXPECT_EQ(selectedFilter, filters.front());
        for (const char* ext : {"*.png", "*.jpg", "*.svg", "*.pdf", "*.tiff"})
            EXPECT_NE(selectedFilter.find(ext), std::string::npos) << selectedFilter;
        auto g = selectedOne();
        ASSERT_NE(g, nullptr);
        ASSERT_TRUE(g->imageFill() && g->imageFill()->imageReference());
        // A linked image knows the path it came from, and an embedded one gives an empty path.
        EXPECT_EQ(g->imageFill()->imageReference()->linkedPath(), c.linked ? path : std::string());
        EXPECT_FALSE(view->dragging().pasteState().pasteImagesAsAliases);
    }
    kit::testing::setOpenPanelResponder(nullptr);
    std::remove(path.c_str());
}

}  // namespace

#include "DravelShapes/Connection.h"
#include "DravelShapes/LineGraphic.h"

namespace {

// Without the scripting library's record writer (a window installs it for
// the whole process), shapes and lines write their plain records.
class CopyAsAppleScript : public ::testing::Test {
protected:
    void SetUp() override { GraphicViewPasteboard::setScriptRecordWriter(nullptr); }
    void TearDown() override { GraphicViewPasteboard::setScriptRecordWriter(nullptr); }
};

// A script can't refer to the shapes by name, so the connections count from the end of the
// graphics. They come after all the make commands: once three have been made, the first is -3, the
// line -2 and the last -1.
TEST_F(CopyAsAppleScript, TwoConnectedShapesOnOneLayer) {
    ZDPortfolio portfolio;
    auto canvas = portfolio.addModelWithUndoManager(nullptr);
    auto a = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 40, 20});
    auto b = ShapedGraphic::graphicWithShapeName("Circle", {100, 0, 20, 20});
    auto line = LineGraphic::lineWithPoints({{40, 10}, {100, 10}});
    canvas->addGraphic(a, nullptr);
    canvas->addGraphic(b, nullptr);
    canvas->addGraphic(line, nullptr);
    // The tail is written as the line's source and the head as its destination.
    line->setTail(a.get(), nullptr);
    line->setHead(b.get(), nullptr);
    // The order of this list is the order of the make commands, and with it the source of the
    // negative numbers in the expected text.
    const std::string script = GraphicViewPasteboard::appleScriptForGraphics({a, line, b});
    const std::string expected =
        "tell application id \"" + PasteboardHelper::applicationBundleIdentifier() + "\"\r"
        "\ttell canvas of front window\r"
        "\t\tmake new shape at end of graphics with properties {name:\"Rectangle\", origin:{0.000000, 0.000000}, size:{40.000000, 20.000000}}\r"
        "\t\tmake new line at end of graphics with properties {point list:{{40.000000, 10.000000}, {100.000000, 10.000000}}}\r"
        "\t\tmake new shape at end of graphics with properties {name:\"Circle\", origin:{100.000000, 0.000000}, size:{20.000000, 20.000000}}\r"
        "\t\tset source of graphic -2 to graphic -3\r"
        "\t\tset destination of graphic -2 to graphic -1\r"
        "\tend tell\r"
        "end tell\r";
    EXPECT_EQ(script, expected);
}

TEST_F(CopyAsAppleScript, GraphicsOnTwoLayersAreWrittenInLayerBlocks) {
    ZDPortfolio portfolio;
    auto canvas = portfolio.addModelWithUndoManager(nullptr);
    // Index 0 puts the new layer above the one the canvas began with, so layers().back() is still
    // the original layer.
    auto upper = canvas->addLayerAtCombinedIndex(0, nullptr);
    upper->setName("Top", nullptr);
    auto a = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    auto b = ShapedGraphic::graphicWithShapeName("Rectangle", {20, 0, 10, 10});
    upper->insertGraphic(a, 0, nullptr);
    canvas->layers().back()->insertGraphic(b, 0, nullptr);
    const std::string script = GraphicViewPasteboard::appleScriptForGraphics({a, b});
    // The bottom layer was given no name here, so the expected text uses whatever name the canvas
    // chose for it.
    const std::string bottom = canvas->layers().back()->name();
    const std::string expected =
        "tell application id \"" + PasteboardHelper::applicationBundleIdentifier() + "\"\r"
        "\ttell canvas of front window\r"
        "\t\ttell make new layer at end of layers with properties {name:\"Top\"}\r"
        "\t\t\tmake new shape at end of graphics with properties {name:\"Rectangle\", origin:{0.000000, 0.000000}, size:{10.000000, 10.000000}}\r"
        "\t\tend tell\r"
        "\t\ttell make new layer at end of layers with properties {name:\"" + bottom + "\"}\r"
        "\t\t\tmake new shape at end of graphics with properties {name:\"Rectangle\", origin:{20.000000, 0.000000}, size:{10.000000, 10.000000}}\r"
        "\t\tend tell\r"
        "\tend tell\r"
        "end tell\r";
    EXPECT_EQ(script, expected);
}

TEST_F(PasteboardCommandsTest, CopyAsAppleScriptPutsTheScriptAloneAsText) {
    view->selection()->clearAndSelectGraphic(canvashost::addBox(canvas, 0, 0));
    perform("copyAsAppleScript:");
    kit::Pasteboard& pb = kit::Pasteboard::general();
    EXPECT_EQ(pb.types(), (std::vector<std::string>{kit::PasteboardTypeString}));
    // A search that may match at position 0 only, so it tests how the text begins and leaves the
    // rest to the tests of the script itself.
    EXPECT_EQ(pb.stringForType()->rfind("tell application id", 0), 0u);
}

}  // namespace

namespace {

// The pasteboard offers the same words in two forms. Paste takes the RTF, and Paste as Plain Text
// takes the words without their style, so the first character is bold in one graphic and not in
// the other.
TEST_F(PasteboardCommandsTest, StyledTextKeepsItsStyleAndPlainTextDropsIt) {
    kit::Pasteboard& pb = kit::Pasteboard::general();
    pb.declareTypes({kit::PasteboardTypeRTF, kit::PasteboardTypeString}, nullptr);
    pb.setData("{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;}\\f0\\fs24 {\\b Bold} words}", kit::PasteboardTypeRTF);
    pb.setString("Bold words");
    perform("paste:");
    auto styled = selectedOne();
    ASSERT_NE(styled, nullptr);
    EXPECT_EQ(styled->textArea()->string(), "Bold words");
    const auto& first = styled->textArea()->contents().attributesAtIndex(0);
    ASSERT_TRUE(first.font);
    EXPECT_TRUE(first.font->isBold());
    perform("pasteAsPlainText:");
    auto plain = selectedOne();
    ASSERT_NE(plain, nullptr);
    const auto& plainFirst = plain->textArea()->contents().attributesAtIndex(0);
    // A text without any font set is as good as one whose font isn't bold, so either passes.
    EXPECT_FALSE(plainFirst.font && plainFirst.font->isBold());
}

}  // namespace

namespace {

TEST_F(PasteboardCommandsTest, HTMLFromABrowserPastesAsStyledText) {
    kit::Pasteboard& pb = kit::Pasteboard::general();
    pb.declareTypes({kit::PasteboardTypeHTML}, nullptr);
    pb.setData("<html><body><p><b>Strong</b> and <i>soft</i></p><script>alert(1)</script></body></html>",
               kit::PasteboardTypeHTML);
    perform("paste:");
    auto g = selectedOne();
    ASSERT_NE(g, nullptr);
    // Only the beginning is compared, since the end of a paragraph may add a line break. The bold
    // and the italic runs must join into one text with none of the tags in it.
    EXPECT_EQ(g->textArea()->string().rfind("Strong and soft", 0), 0u);
    const auto& first = g->textArea()->contents().attributesAtIndex(0);
    ASSERT_TRUE(first.font);
    EXPECT_TRUE(first.font->isBold());
}

}  // namespace

#include "DravelShapes/TableGroup.h"

namespace {

TEST_F(CopyAsAppleScript, ATableWritesItsCellsThenItsShape) {
    std::vector<std::shared_ptr<Graphic>> cells;
    for (int i = 0; i < 6; ++i) cells.push_back(ShapedGraphic::graphicWithShapeName("Rectangle", {i * 10.0, 0, 10, 10}));
    // Two rows of 10 and three columns of 10 fill the bounds of 30 by 20, and the six cells fill
    // the grid exactly.
    auto table = TableGroup::tableWithGraphics(cells, {0, 0, 30, 20}, 2, {10, 10}, 3, {10, 10, 10});
    ASSERT_NE(table, nullptr);
    const std::string text = GraphicViewPasteboard::appleScriptMakeCommand(*table, "end of graphics", 1);
    // Once the cells are made they are the last six graphics, so the table gathers -6 through -1
    // and gives its shape as rows, then columns. The single tab comes from the indent of 1 that
    // was passed in.
    const std::string last = "\tassemble graphics -6 through -1 table shape { 2, 3 }\r";
    ASSERT_GE(text.size(), last.size());
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
    // Each command ends with a carriage return: six make commands for the cells and one that
    // assembles them.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 7);
}

}  // namespace

namespace {

// The graphics drawn one after another on a white page of the canvas's
// size, as the canvas's window at 100 % would show them.
std::vector<std::uint8_t> pictureOf(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    draw::BitmapOptions o;
    // Flipped, so that y grows downwards as it does on the canvas.
    o.flipped = true;
    o.background = draw::Color::whiteColor();
    auto t = draw::BitmapTarget::create({400, 300}, o);
    EXPECT_TRUE(t.ok());
    // An empty picture equals another empty one, but the expectation above has already failed the
    // test by then.
    if (!t.ok()) return {};
    ZDDrawingViewProperties props;
    // The graphics are drawn in the order of the list and without the canvas, so a picture holds
    // just the graphics passed in. Whatever lies outside 400 by 300 isn't compared.
    for (const auto& g : graphics) g->drawWithViewSettings((*t)->context(), props);
    const draw::BitmapView p = (*t)->pixels();
    std::vector<std::uint8_t> bytes;
    // Copies four bytes for each pixel of a row and leaves out the padding up to the stride. The
    // padding isn't part of the picture and could make two equal pictures differ.
    for (int y = 0; y < p.height; ++y)
        bytes.insert(bytes.end(), p.data + static_cast<std::size_t>(y) * p.stride,
                     p.data + static_cast<std::size_t>(y) * p.stride + static_cast<std::size_t>(p.width) * 4);
    return bytes;
}

// Lets each graphic add its own text areas, so the texts inside groups and tables are found too.
// The pointers belong to the graphics and are good only as long as those live.
std::vector<TextArea*> textsOf(const std::vector<std::shared_ptr<Graphic>>& graphics) {
    std::vector<TextArea*> areas;
    for (const auto& g : graphics) g->addEditableText(areas);
    return areas;
}

std::shared_ptr<ShapedGraphic> textBox(draw::Rect bounds, const char* text) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", bounds);
    g->setTextContents(text, nullptr);
    return g;
}

}  // namespace

// A Duplicate's copies show their originals' texts without laying them out
// again; each draws what it draws laid out from cold, and an edit of either
// text after the copy leaves the other's picture as it was.
TEST_F(PasteboardCommandsTest, DuplicatedTextsDrawAsLaidOutFromColdAndStayApartAfterAnEdit) {
    using Make = std::function<std::vector<std::shared_ptr<Graphic>>()>;
    // The cases hold functions and not graphics, since each drawing is edited and has to be made
    // afresh for the next pass.
    const struct {
        const char* name;
        Make make;
    } cases[] = {
        {"one line", [] { return std::vector<std::shared_ptr<Graphic>>{textBox({20, 20, 120, 40}, "Hello world")}; }},
        {"wrapped paragraphs in two fonts",
         [] {
             auto g = textBox({20, 20, 90, 120}, "");
             draw::AttributedString s("First paragraph wraps over lines\nsecond one in bold type");
             draw::TextAttributes bold = s.attributesAtIndex(0);
             bold.font = bold.fontOrDefault().withSize(15);
             // The first paragraph has 32 characters and a line break, so the second starts at 33
             // and is 23 long. It gets the same face at size 15, which gives the layout two line
             // heights.
             s.setAttributes(bold, {33, 23});
             g->textArea()->setContents(s, nullptr);
             return std::vector<std::shared_ptr<Graphic>>{g};
         }},
        {"clipped to a small shape",
         [] {
             auto g = ShapedGraphic::graphicWithShapeName("Circle", {20, 20, 50, 30});
             g->setTextContents("A text much longer than its circle can show", nullptr);
             return std::vector<std::shared_ptr<Graphic>>{g};
         }},
        {"a word wider than the shape",
         [] { return std::vector<std::shared_ptr<Graphic>>{textBox({20, 20, 60, 60}, "Pneumonoultramicroscopic words")}; }},
        {"rotated",
         [] {
             auto g = textBox({60, 60, 100, 50}, "Turned text");
             g->setRotation(30, nullptr);
             return std::vector<std::shared_ptr<Graphic>>{g};
         }},
        {"two of the same text",
         [] {
             return std::vector<std::shared_ptr<Graphic>>{textBox({20, 20, 80, 40}, "Same"),
                                                          textBox({120, 20, 80, 40}, "Same")};
         }},
        {"a line label",
         [] {
             auto line = LineGraphic::lineWithPoints({{20, 150}, {300, 150}});
             auto label = textBox({0, 0, 60, 20}, "Label");
             // The line goes first and the label last. The loop below relies on this when it looks
             // for a line at the front and ties the last graphic to it.
             return std::vector<std::shared_ptr<Graphic>>{line, label};
         }},
        {"a group",
         [] {
             return std::vector<std::shared_ptr<Graphic>>{Group::groupWithGraphics(
                 {textBox({20, 20, 80, 40}, "Grouped one"), textBox({20, 80, 80, 40}, "Grouped two")})};
         }},
        {"a table",
         [] {
             return std::vector<std::shared_ptr<Graphic>>{TableGroup::tableWithGraphics(
                 {textBox({0, 0, 1, 1}, "Cell one"), textBox({0, 0, 1, 1}, "Cell two wraps")}, {20, 20, 160, 40}, 1,
                 {40}, 2, {80, 80})};
         }},
    };
    for (const auto& c : cases) {
        // Each drawing is tried in both directions, because sharing between a copy and its
        // original could go wrong from either side.
        for (const bool editOriginals : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (editOriginals ? ", originals edited" : ", copies edited"));
            std::vector<Graphic*> old;
            for (const auto& g : canvas->graphics()) old.push_back(g.get());
            canvas->removeGraphics(old, nullptr);
            view->setZoom(1.0);
            const auto originals = c.make();
            for (const auto& g : originals) canvas->addGraphic(g, nullptr);
            if (auto* line = dynamic_cast<LineGraphic*>(originals.front().get())) {
                // The label can be tied to the line only now that both are on the canvas. Without
                // the connection it would be an ordinary text box, so the assertion makes sure
                // that the case tests what it says.
                auto connection = line->createConnectionAtPoint({150, 150}, -1);
                originals.back()->setLabelConnection(connection, nullptr);
                ASSERT_TRUE(originals.back()->isLineLabel());
            }
            // The originals are laid out first, because a copy can take over only a layout that
            // exists.
            for (TextArea* t : textsOf(originals)) (void)t->layout();
            view->selection()->clearAndSelectGraphics(originals);
            perform("duplicate:");
            const auto copies = view->selection()->orderedSelectedGraphics();
            ASSERT_EQ(copies.size(), originals.size());
            ASSERT_EQ(textsOf(copies).size(), textsOf(originals).size());
            // Asked before anything draws the copies, as drawing would lay them out and hide a
            // layout that had not been taken over.
            for (TextArea* t : textsOf(copies)) EXPECT_TRUE(t->hasLayout()) << "taken from the original";
            const auto copiesDrawn = pictureOf(copies), originalsDrawn = pictureOf(originals);

            const auto& edited = editOriginals ? originals : copies;
            const auto& other = editOriginals ? copies : originals;
            for (TextArea* t : textsOf(edited)) {
                // Text, colour and font are all changed, so whatever a copy may share with its
                // original in its contents or in its layout gets disturbed.
                t->setTextContents("Something else entirely, over more lines", nullptr);
                t->setTextColor(draw::Color::calibratedRGB(0.9, 0.1, 0.1), nullptr);
                t->setFont(t->typingAttributes().fontOrDefault().withSize(17), nullptr);
            }
            EXPECT_TRUE(pictureOf(other) == (editOriginals ? copiesDrawn : originalsDrawn));
            for (TextArea* t : textsOf(other))
                EXPECT_TRUE(t->layout().attributedString() == t->displayedContents()) << "its own text laid out";
            // Guards the test itself: if the edit didn't show in the edited picture, the unchanged
            // picture of the other side would prove nothing.
            EXPECT_FALSE(pictureOf(edited) == (editOriginals ? originalsDrawn : copiesDrawn));

            // Throws away the shared layout and draws again, so the text is laid out from its own
            // contents. The picture must be the same as the one drawn with the layout that was
            // taken over.
            for (TextArea* t : textsOf(other)) t->invalidateLayout();
            EXPECT_TRUE(pictureOf(other) == (editOriginals ? copiesDrawn : originalsDrawn)) << "as laid out from cold";
        }
    }
}

// After Duplicate each copy is a graphic of its own: an edit of a copy leaves
// its original as it was, and an edit of the original leaves the copy, for
// each part a copy may share with its original (styles, texts and their
// layouts, points, a group's members); and the drawing saved then reads back
// as it is.
TEST_F(PasteboardCommandsTest, AnEditOfACopyOrItsOriginalLeavesTheOtherAsItWasAndTheDrawingSavesAsItIs) {
    // Writes a graphic's whole property list as text, so two graphics or two states of one can be
    // compared in a single step, and a failure shows what differs.
    auto listOf = [](const Graphic& g) {
        PropertyListExportContext context(nullptr, true, true);
        return *fnd::writeXMLPropertyList(g.propertyListRepresentation(&context));
    };
    // The drawing duplicated: a shape with a text, a fill and a stroke of its
    // own, a line of three points, and a group of two shapes with texts.
    enum { Shape, Line, Group_ };
    // The three helpers find the parts of a drawing by their place in the list. They work on
    // originals and copies alike, as long as both come in the order shape, line, group.
    auto shapeOf = [](const std::vector<std::shared_ptr<Graphic>>& set) {
        return std::dynamic_pointer_cast<ShapedGraphic>(set[Shape]);
    };
    auto lineOf = [](const std::vector<std::shared_ptr<Graphic>>& set) {
        return std::dynamic_pointer_cast<LineGraphic>(set[Line]);
    };
    auto memberOf = [](const std::vector<std::shared_ptr<Graphic>>& set, std::size_t i) {
        return std::dynamic_pointer_cast<SolidGraphic>(std::dynamic_pointer_cast<Group>(set[Group_])->graphics().at(i));
    };
    using Edit = std::function<void(const std::vector<std::shared_ptr<Graphic>>&)>;
    const draw::Color blue = draw::Color::calibratedRGB(0, 0, 1, 1);
    const struct {
        const char* name;
        Edit edit;
    } edits[] = {
        {"a shape's fill", [&](const auto& set) { shapeOf(set)->setFillStyle(FillStyleElement::fillWithColor(blue), nullptr); }},
        {"a shape's text", [&](const auto& set) { shapeOf(set)->setTextContents("Another text, over two lines", nullptr); }},
        {"a shape's text attributes",
         [&](const auto& set) {
             draw::AttributedString t = shapeOf(set)->textArea()->contents();
             draw::TextAttributes coloured;
             coloured.foregroundColor = blue;
             // Colours the first three characters only, so the text ends up with two runs where it
             // had one.
             t.addAttributes(coloured, {0, 3});
             shapeOf(set)->textArea()->setContents(t, nullptr);
         }},
        {"a shape's stroke",
         [&](const auto& set) {
             shapeOf(set)->setStrokeStyle(shapeOf(set)->strokeStyle()->styleWithLinePattern(2), nullptr);
         }},
        {"a line's point", [&](const auto& set) { lineOf(set)->setPoint({222, 333}, 1, nullptr); }},
        {"a line's stroke",
         [&](const auto& set) {
             lineOf(set)->setStrokeStyle(lineOf(set)->strokeStyle()->styleWithLineWidth(6)->styleWithColor(blue),
                                         nullptr);
         }},
        {"a group member's fill",
         [&](const auto& set) { memberOf(set, 0)->setFillStyle(FillStyleElement::fillWithColor(blue), nullptr); }},
        {"a group member's text", [&](const auto& set) { memberOf(set, 1)->setTextContents("Member edited", nullptr); }},
        {"a group member moved", [&](const auto& set) { memberOf(set, 1)->moveBy(5, 7, nullptr); }},
    };
    const fs::path dir = fs::temp_directory_path() / ("zd-duplicate-apart-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const auto& e : edits) {
        for (const bool editOriginal : {false, true}) {
            SCOPED_TRACE(std::string(e.name) + (editOriginal ? ", the original edited" : ", the copy edited"));
            std::vector<Graphic*> old;
            for (const auto& g : canvas->graphics()) old.push_back(g.get());
            canvas->removeGraphics(old, nullptr);
            auto shape = textBox({20, 20, 120, 50}, "A shape's text");
            shape->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(1, 0, 0, 1)), nullptr);
            shape->setStrokeStyle(shape->strokeStyle()->styleWithLineWidth(3), nullptr);
            auto line = LineGraphic::lineWithPoints({{30, 200}, {120, 260}, {260, 210}});
            auto group = Group::groupWithGraphics(
                {textBox({300, 20, 80, 40}, "Grouped one"), textBox({300, 80, 80, 40}, "Grouped two")});
            const std::vector<std::shared_ptr<Graphic>> originals{shape, line, group};
            // Added backmost first, so the canvas order is the list's.
            for (auto it = originals.rbegin(); it != originals.rend(); ++it) canvas->addGraphic(*it, nullptr);
            for (TextArea* t : textsOf(originals)) (void)t->layout();
            view->selection()->clearAndSelectGraphics(originals);
            perform("duplicate:");
            auto copies = view->selection()->orderedSelectedGraphics();
            ASSERT_EQ(copies.size(), originals.size());
            // The selection's order is the canvas's: the same kinds, in the same order.
            for (std::size_t i = 0; i < copies.size(); ++i)
                ASSERT_STREQ(copies[i]->className(), originals[i]->className());

            const auto& edited = editOriginal ? originals : copies;
            const auto& other = editOriginal ? copies : originals;
            std::vector<std::string> otherBefore, editedBefore;
            // The states are noted after the Duplicate and before the edit, so the differences
            // found later come from the edit alone.
            for (const auto& g : other) otherBefore.push_back(listOf(*g));
            for (const auto& g : edited) editedBefore.push_back(listOf(*g));
            const auto otherDrawn = pictureOf(other);
            e.edit(edited);
            // An edit that did nothing would let all the later checks pass without meaning. At
            // least one of the edited graphics must read differently from before.
            bool changed = false;
            for (std::size_t i = 0; i < edited.size(); ++i) changed = changed || listOf(*edited[i]) != editedBefore[i];
            EXPECT_TRUE(changed) << "the edit changes what it edits";
            for (std::size_t i = 0; i < other.size(); ++i) EXPECT_EQ(listOf(*other[i]), otherBefore[i]) << i;
            EXPECT_TRUE(pictureOf(other) == otherDrawn) << "the other drawn as before";

            // Saved and read back: every graphic as it is on the canvas.
            const fs::path file = dir / "apart.dravel";
            // Saves originals and copies together, six graphics in all. Parts that are still
            // shared between them must be written so that each graphic reads back with its own
            // state.
            ASSERT_TRUE(writePortfolio(portfolio, file.string(), NativeWriteOptions{}).ok());
            ZDPortfolio reread;
            ASSERT_TRUE(readPortfolio(reread, file.string()).ok());
            ASSERT_FALSE(reread.models().empty());
            const auto& back = reread.models()[0]->graphics();
            const auto& live = canvas->graphics();
            ASSERT_EQ(back.size(), live.size());
            for (std::size_t i = 0; i < live.size(); ++i) EXPECT_EQ(listOf(*back[i]), listOf(*live[i])) << "graphic " << i;
        }
    }
    fs::remove_all(dir);
}

// A Duplicate's copies go into the canvas index in idle turns after the
// first pass that shows them; whatever asks the canvas before then (a click,
// a rubber band, a key, Select All, a save, an undo or redo, a second
// Duplicate, a query by place, the next pass) sees the whole result: the
// same as when the copies went into the index with the command.
TEST_F(PasteboardCommandsTest, WhatAsksRightAfterADuplicateSeesEveryCopyAsIfIndexedAtOnce) {
    // Every question is put to two equal drawings, one with the copies still waiting to be indexed
    // and one with them indexed at once, and the outcomes have to match.
    const double s = canvas->gridInfo().gridSpacing;
    ASSERT_GT(s, 0);
    constexpr double kW = 50, kH = 40;
    // A gap of three grid steps leaves room for a copy, which lies one step away, to stick out
    // from its original without reaching the next cell.
    const double gap = 3 * s;
    auto at = [&](int column, int row) { return draw::Point{20 + column * (kW + gap), 20 + row * (kH + gap)}; };
    // A grid of texts and a line, in the index, all selected and shown.
    auto makeDrawing = [&] {
        std::vector<Graphic*> old;
        for (const auto& g : canvas->graphics()) old.push_back(g.get());
        canvas->removeGraphics(old, nullptr);
        // Clears the history, so an undo asked for later has only the Duplicate to take back.
        um->removeAllActions();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) {
                const draw::Point p = at(c, r);
                canvas->addGraphic(textBox({p.x, p.y, kW, kH}, "Cell"), nullptr);
            }
        // Twelve texts and this line make the 13 graphics that the loop below expects to be
        // selected after the Duplicate.
        canvas->addGraphic(LineGraphic::lineWithPoints({at(0, 3), at(3, 3)}), nullptr);
        for (TextArea* t : textsOf(canvas->graphics())) (void)t->layout();
        (void)canvas->spatialIndex().count();  // built
        view->selection()->clearAndSelectGraphics(canvas->graphics());
        view->setNeedsDisplay(true);
        display();
    };
    // The canvas as every way of asking sees it: each graphic's place and
    // whether it is selected, and the graphics met by rectangles over it,
    // which must be what the full scan meets.
    auto outcome = [&] {
        std::ostringstream out;
        const auto& list = canvas->graphics();
        // The graphics are other objects in each run, so their addresses can't be compared. Their
        // positions in the canvas's list can.
        std::map<const Graphic*, std::size_t> position;
        for (std::size_t i = 0; i < list.size(); ++i) position[list[i].get()] = i;
        for (const auto& g : list) {
            const draw::Rect f = g->frame();
            out << f.origin.x << ',' << f.origin.y << (view->selection()->graphicIsSelected(g.get()) ? "*" : "") << ' ';
        }
        out << '|';
        // Four places: a wide area over the drawing, one cell, a corner where a copy sticks out
        // past its original, and the beginning of the line.
        for (const draw::Rect r : {draw::Rect{0, 0, 600, 400}, draw::Rect{at(1, 1), {kW, kH}},
                                   draw::Rect{at(2, 0).x + kW + 1, at(2, 0).y + kH + 1, s, s}, draw::Rect{at(0, 3), {1, 1}}}) {
            auto met = canvas->visibleGraphicsInRect(r, false);
            // Turns the index off for one query and on again right after it. The switch is shared
            // by all indexes, so leaving it off would turn the rest of the test into a comparison
            // of two full scans.
            ZDSpatialIndex::setUsesIndex(false);
            auto scanned = canvas->visibleGraphicsInRect(r, false);
            ZDSpatialIndex::setUsesIndex(true);
            EXPECT_EQ(met, scanned) << "the index meets what the full scan meets";
            for (const auto& g : met) out << position[g.get()] << ' ';
            out << '/';
        }
        return out.str();
    };
    // A point on the copy of the graphic at (2, 0) alone, and the band's corners
    // around it and its original.
    const draw::Point onCopy{at(2, 0).x + kW + s / 2, at(2, 0).y + kH + s / 2};
    const fs::path file = fs::temp_directory_path() / ("zd-duplicate-waits-" + std::to_string(::getpid()) + ".dravel");
    const struct {
        const char* what;
        std::function<void()> ask;
    } asks[] = {
        {"a click on a copy", [&] { click(onCopy); }},
        {"a rubber band", [&] { dragPath({at(2, 0).x - 5, 5}, {{onCopy.x + s, onCopy.y + s}}); }},
        {"a key (→)", [&] { key(kit::FunctionKey::RightArrow); }},
        {"Select All", [&] { perform("selectAll:"); }},
        {"a save, read back",
         [&] {
             ASSERT_TRUE(writePortfolio(portfolio, file.string(), NativeWriteOptions{}).ok());
             ZDPortfolio reread;
             ASSERT_TRUE(readPortfolio(reread, file.string()).ok());
             ASSERT_FALSE(reread.models().empty());
             EXPECT_EQ(reread.models()[0]->graphics().size(), canvas->graphics().size());
         }},
        {"undo", [&] { um->undo(); }},
        {"undo, redo", [&] {
             um->undo();
             um->redo();
         }},
        {"a second Duplicate", [&] { perform("duplicate:"); }},
        {"a query by place", [&] { (void)canvas->graphicAtPoint(onCopy, 0, false, false, false); }},
        {"the next pass", [&] {
             view->setNeedsDisplay(true);
             display();
         }},
        {"a copy changed", [&] { view->selection()->orderedSelectedGraphics().front()->moveBy(0, 2 * kH, nullptr); }},
        {"idle turns", [&] {
             // Ends a few turns so that the idle work can run, then checks that no copy is still
             // waiting without anyone having asked for it.
             for (int i = 0; i < 4; ++i) endTurn();
             EXPECT_FALSE(canvas->spatialIndex().hasWaitingGraphics()) << "added in idle turns";
         }},
    };
    for (const auto& a : asks) {
        SCOPED_TRACE(a.what);
        std::string seen[2];
        for (const bool atOnce : {false, true}) {
            makeDrawing();
            perform("duplicate:");
            ASSERT_EQ(view->selection()->count(), 13u);
            // If the copies were indexed already, the two runs would be the same and the
            // comparison would prove nothing.
            ASSERT_EQ(canvas->spatialIndex().hasWaitingGraphics(), true) << "the copies wait";
            // The run to compare with: the waiting copies go into the index before the question is
            // put.
            if (atOnce) canvas->spatialIndex().addWaitingGraphics();
            a.ask();
            // The flag serves as the index, 0 for the run with waiting copies and 1 for the run
            // indexed at once.
            seen[atOnce] = outcome();
        }
        EXPECT_EQ(seen[false], seen[true]);
        // At least one graphic must be marked as selected, so two runs that both lost the
        // selection don't pass as equal.
        EXPECT_NE(seen[false].find('*'), std::string::npos);
    }
    fs::remove(file);
}
