// Drops on the canvas view: the operation offered by content, place and
// modifier keys, and each drop with its undo name.

#include "OtherCanvasDocument.h"
#include "gadgets.subproj/ToolCanvasHost.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "DravelShapes/ImageFill.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ZDLineAdding.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/TableGroup.h"
#include "DravelShapes/Link.h"
#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDSelection.h"
#include "ZorvAppKit/ZAFlagsChangedNotification.h"
#include "canvas/GraphicView.h"
#include "canvas/GraphicViewDirectEditing.h"
#include "canvas/GraphicViewDragging.h"
#include "canvas/OverlayView.h"
#include "draw/ImageEncoders.h"
#include "draw/Targets.h"
#include "foundation/Files.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UndoManager.h"
#include "helpers.subproj/GraphicViewPasteboard.h"
#include "helpers.subproj/PasteboardHelper.h"
#include "kit/DraggingSession.h"
#include "kit/FilePromise.h"
#include "kit/Event.h"
#include "kit/Pasteboard.h"
#include "support/RealLoopSteps.h"
#include "kit/Window.h"

namespace {

using canvashost::ToolCanvasHostTest;
using helperstest::OtherCanvasDocument;
namespace gvp = GraphicViewPasteboard;

// Fills a w by h bitmap with one opaque red and returns it as PNG bytes. The red component is 0.9,
// and 0.9 x 255 is 229.5, so a decoded pixel reads about 230. The half-transparent picture test
// relies on that number.
std::string pngBytes(double w, double h) {
    draw::BitmapOptions options;
    options.background = draw::Color::calibratedRGB(0.9, 0.1, 0.1, 1);
    auto bitmap = draw::BitmapTarget::create({w, h}, options);
    auto bytes = draw::encodeImage((*bitmap)->pixels(), draw::ImageFormat::PNG);
    return std::string(bytes->begin(), bytes->end());
}

// Fixture for drops on one canvas view. A test calls drag() to make a pasteboard, fills it, then
// calls over() or drop(), which read that same pasteboard through pb. The canvas starts with one
// graphic, box, so a count of 1 after a drop means that nothing was added.
class CanvasDropTest : public ToolCanvasHostTest {
protected:
    // The base set-up has to run first, because gv, canvas, scroll and window() are inherited and
    // used from here on.
    void SetUp() override {
        ToolCanvasHostTest::SetUp();
        gvp::registerCommands();
        view = gv;
        // As the window's view controller sets up its canvas view.
        view->registerForDragTypes();
        // The window fits the 800 x 600 test screen: without the inspector
        // pane the canvas area has room for the drop points the tests use.
        window()->setContentSize({800, 600});
        // Size and origin are settled before any point is converted. inWindow() works from the
        // view's current place in the window, so a later layout change would shift the drop
        // points.
        window()->setFrameOrigin({0, 0});
        scroll->setFrameSize({800, 600});
        display();
        um = view->undoManager();
        // With grouping by event off, groups are opened and closed by hand, as drop() does. A test
        // can then undo one drop without an event loop having to close the group.
        um->setGroupsByEvent(false);
        // The box covers x 100 to 150 and y 100 to 140. That makes (120, 120) a point inside it
        // and (400, 300) a point on empty canvas throughout the tests.
        box = canvashost::addBox(canvas, 100, 100);  // 50 x 40
    }
    // The modifier override is set through a free function and would outlive the fixture, so it is
    // lifted here for the next test. The pasteboard is released before the base class takes the
    // window down.
    void TearDown() override {
        gvp::setDropModifiersForTesting(std::nullopt);
        for (const auto& f : files) std::remove(f.c_str());
        if (pb) pb->releaseGlobally();
        ToolCanvasHostTest::TearDown();
    }
    // Starts a new drag: lets go of the previous pasteboard, makes one with a unique name and
    // declares the types without an owner. The caller puts the content in afterwards through the
    // returned reference. That reference, and a HeldDrag built on it, should be done with before
    // the next call, which releases the pasteboard behind it.
    kit::Pasteboard& drag(const std::vector<std::string>& types) {
        if (pb) pb->releaseGlobally();
        pb = &kit::Pasteboard::withUniqueName();
        pb->declareTypes(types, nullptr);
        return *pb;
    }
    // Canvas to window coordinates, which is what the simulated drags and mouse events expect. The
    // result holds for the view's present position and has to be computed again after a layout
    // change.
    draw::Point inWindow(draw::Point canvasPoint) const { return view->convertPointToView(canvasPoint, nullptr); }
    // Hovers without dropping and returns the operation the view answers. The source mask allows
    // every operation, so the answer reflects the view's choice and not a limit set by the source.
    // Needs an earlier drag(), since pb is dereferenced.
    kit::DragOperation over(draw::Point at) {
        return kit::testing::simulateDragOver(*window(), inWindow(at), *pb, kit::DragOperationEvery);
    }
    // Performs the whole drop inside one undo group, so a single undo() takes back everything it
    // did, for instance three images dropped together. Like over(), it needs drag() to have been
    // called.
    kit::DragOperation drop(draw::Point at) {
        um->beginUndoGrouping();
        auto op = kit::testing::simulateDrop(*window(), inWindow(at), *pb, kit::DragOperationEvery);
        um->endUndoGrouping();
        return op;
    }
    // Writes the bytes to the test's temporary folder, notes the path for removal in TearDown and
    // returns the file URL. The stream is a temporary that closes at the end of its statement, so
    // the file is complete before a drop reads it. The path goes into the URL without
    // percent-encoding, so names should hold just characters that a URL takes as they are.
    std::string file(const std::string& name, const std::string& bytes) {
        const std::string path = ::testing::TempDir() + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        files.push_back(path);
        return "file://" + path;
    }
    // The selected graphic if exactly one is selected, otherwise null. A drop selects what it
    // adds, so this is how the tests get hold of a newly placed graphic; null also tells of a drop
    // that left several selected.
    std::shared_ptr<Graphic> selectedOne() const {
        auto& s = view->selection()->orderedSelectedGraphics();
        return s.size() == 1 ? s.front() : nullptr;
    }

    GraphicView* view = nullptr;
    fnd::UndoManager* um = nullptr;
    std::shared_ptr<Graphic> box;
    kit::Pasteboard* pb = nullptr;
    // Plain paths and not URLs, since TearDown hands them to std::remove.
    std::vector<std::string> files;
};

// Runs one hover for each row of the table and compares the operation offered. Nothing is dropped,
// so the rows don't influence one another through the canvas.
TEST_F(CanvasDropTest, TheOperationFollowsContentPlaceAndModifiers) {
    const draw::Point onBox{120, 120}, empty{400, 300};
    // Both keys together make the link gesture. The same pair turns an image file from a copy into
    // a link in the table below.
    const unsigned linkKeys = kit::EventModifierFlags::Control | kit::EventModifierFlags::Shift;
    struct Case {
        const char* what;
        // Puts the content on the pasteboard. It runs after the types are declared, because drag()
        // makes a new pasteboard for each row.
        std::function<void(kit::Pasteboard&)> fill;
        std::vector<std::string> types;
        draw::Point at;
        unsigned modifiers;
        kit::DragOperation expected;
    };
    const std::string png = file("drop-op.png", pngBytes(4, 4));
    const std::string doc = file("drop-op.odt", "words");
    const std::string svg = file("drop-op.svg", "<svg/>");
    auto color = [](kit::Pasteboard& p) { p.setColorComponents({1, 0, 0, 1}); };
    auto url = [](kit::Pasteboard& p) { p.setURLs({"https://example.com/a"}, kit::PasteboardTypeURL); };
    // The inner function keeps its own copy of the URL: it is stored in the table and called long
    // after the argument of fileOf is gone.
    auto fileOf = [](std::string u) { return [u](kit::Pasteboard& p) { p.setURLs({u}, kit::PasteboardTypeFileURL); }; };
    auto text = [](kit::Pasteboard& p) { p.setString("words"); };
    // Place decides as much as content. A URL links a shape it is over but is copied in as a new
    // graphic on empty canvas. A document that is no picture can link a shape, yet has nothing to
    // offer on empty canvas and is refused there.
    const Case cases[] = {
        {"colour on a shape", color, {kit::PasteboardTypeColor}, onBox, 0, kit::DragOperationCopy},
        {"colour on empty canvas", color, {kit::PasteboardTypeColor}, empty, 0, kit::DragOperationNone},
        {"URL on a shape", url, {kit::PasteboardTypeURL}, onBox, 0, kit::DragOperationLink},
        {"URL on empty canvas", url, {kit::PasteboardTypeURL}, empty, 0, kit::DragOperationCopy},
        {"image file", fileOf(png), {kit::PasteboardTypeFileURL}, empty, 0, kit::DragOperationCopy},
        {"image file, link keys", fileOf(png), {kit::PasteboardTypeFileURL}, empty, linkKeys, kit::DragOperationLink},
        {"other file on a shape", fileOf(doc), {kit::PasteboardTypeFileURL}, onBox, 0, kit::DragOperationLink},
        {"other file on empty canvas", fileOf(doc), {kit::PasteboardTypeFileURL}, empty, 0, kit::DragOperationNone},
        {"SVG file", fileOf(svg), {kit::PasteboardTypeFileURL}, empty, 0, kit::DragOperationCopy},
        {"text", text, {kit::PasteboardTypeString}, empty, 0, kit::DragOperationCopy},
    };
    for (const Case& c : cases) {
        kit::Pasteboard& p = drag(c.types);
        c.fill(p);
        // Has to be set before the hover that depends on it. A value of 0 stands for no keys held,
        // which differs from the nullopt used in TearDown.
        gvp::setDropModifiersForTesting(c.modifiers);
        EXPECT_EQ(over(c.at), c.expected) << c.what;
    }
}

// Text over empty canvas is a case that a writable document answers with a copy, so the refusal
// here can be put down to the read-only flag alone.
TEST_F(CanvasDropTest, AReadOnlyDocumentTakesNothing) {
    host.model.setReadOnly(true);
    drag({kit::PasteboardTypeString}).setString("words");
    EXPECT_EQ(over({50, 50}), kit::DragOperationNone);
}

TEST_F(CanvasDropTest, AColourOnAShapeFillsItAndOnEmptyCanvasChangesNothing) {
    drag({kit::PasteboardTypeColor}).setColorComponents({0, 0, 1, 1});
    // On empty canvas there is no shape to take the colour. The same pasteboard then serves the
    // second drop, so place is the one thing that differs between the two.
    drop({400, 300});
    // Fails just when there is a step to undo and it carries this name.
    EXPECT_FALSE(um->canUndo() && um->undoActionName() == "Set Fill Color");
    drop({120, 120});
    ASSERT_TRUE(box->fillStyle());
    EXPECT_TRUE(box->fillStyle()->draws());
    EXPECT_NEAR(box->fillStyle()->color().blue(), 1.0, 1e-6);
    EXPECT_EQ(um->undoActionName(), "Set Fill Color");
    EXPECT_EQ(view->dropTargetGraphic(), nullptr);  // feedback ended
}

// A single image has its top left corner at the drop point, unlike text and graphics, which are
// centred on it. Several images from one drop are stepped down and to the right so that they don't
// cover one another.
TEST_F(CanvasDropTest, AnImageFileBecomesAnImageAtTheDropAndThreeCascade) {
    drag({kit::PasteboardTypeFileURL}).setURLs({file("drop-one.png", pngBytes(20, 10))}, kit::PasteboardTypeFileURL);
    drop({300, 200});
    auto g = selectedOne();
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->imageFill());
    // 20 by 10 pixels become 20 by 10 points, with the origin exactly at the drop.
    EXPECT_EQ(g->geometricBounds(), (draw::Rect{300, 200, 20, 10}));
    EXPECT_EQ(um->undoActionName(), "Dropped Image");

    drag({kit::PasteboardTypeFileURL})
        .setURLs({file("drop-a.png", pngBytes(8, 8)), file("drop-b.png", pngBytes(8, 8)),
                  file("drop-c.png", pngBytes(8, 8))},
                 kit::PasteboardTypeFileURL);
    drop({300, 200});
    // A reference to the selection's own list and not a copy, so it is read before the undo below
    // can change the selection.
    auto& three = view->selection()->orderedSelectedGraphics();
    ASSERT_EQ(three.size(), 3u);
    // The cascade step is the grid spacing s: the origins are (300, 200), (300 + s, 200 + s) and
    // (300 + 2s, 200 + 2s), in the order in which the files were given.
    const double s = canvas->gridInfo().gridSpacing;
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(three[i]->geometricBounds().origin, (draw::Point{300 + s * i, 200 + s * i})) << i;
    EXPECT_EQ(um->undoActionName(), "Dropped Images");
    um->undo();
    // One undo removes the three cascaded images together. The box and the image from the first
    // drop remain.
    EXPECT_EQ(canvas->graphics().size(), 2u);
}

TEST_F(CanvasDropTest, AnImageFileOnAShapeBecomesItsImage) {
    drag({kit::PasteboardTypeFileURL}).setURLs({file("drop-on.png", pngBytes(6, 6))}, kit::PasteboardTypeFileURL);
    drop({120, 120});
    // Still just the box: the picture went into the shape's own fill and no graphic was added.
    EXPECT_EQ(canvas->graphics().size(), 1u);
    ASSERT_TRUE(box->imageFill());
    EXPECT_EQ(um->undoActionName(), "Dropped Image");
}

TEST_F(CanvasDropTest, ANonImageFileOnEmptyCanvasAddsNothingAndSaysSo) {
    // The name ends in .png but the bytes are no picture, so the trouble shows when the file's
    // content is read. It is then recorded as one problem and nothing is placed.
    drag({kit::PasteboardTypeFileURL}).setURLs({file("drop-junk.png", "no image")}, kit::PasteboardTypeFileURL);
    drop({400, 300});
    EXPECT_EQ(canvas->graphics().size(), 1u);
    EXPECT_EQ(gvp::lastProblems().size(), 1u);
}

// Three drops in a row: a bare URL, a URL with a title, and a URL onto a shape. The first two each
// add a text graphic; the third gives the box a link.
TEST_F(CanvasDropTest, URLsBecomeLinkedTextOrLinkTheShape) {
    drag({kit::PasteboardTypeURL}).setURLs({"https://example.com/docs/page"}, kit::PasteboardTypeURL);
    drop({300, 250});
    auto text = selectedOne();
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(text->textArea());
    // Without a title the text shown is the path part of the URL, here "/docs/page" without scheme
    // and host. The full address is what the graphic's link is for.
    EXPECT_EQ(text->textArea()->string(), "/docs/page");
    ASSERT_TRUE(text->link());
    EXPECT_EQ(text->geometricBounds().origin, (draw::Point{300, 250}));
    EXPECT_EQ(um->undoActionName(), "Dropped Link");

    // This type carries the address and the title in one string, parted by a carriage return. The
    // part after it, "Example", becomes the text.
    drag({kit::PasteboardTypeURLWithTitle}).setString("https://example.com/\rExample", kit::PasteboardTypeURLWithTitle);
    drop({300, 350});
    // The box, the first link's text and this one.
    ASSERT_EQ(canvas->graphics().size(), 3u);
    EXPECT_EQ(selectedOne()->textArea()->string(), "Example");

    drag({kit::PasteboardTypeURL}).setURLs({"https://example.com/x"}, kit::PasteboardTypeURL);
    drop({120, 120});
    EXPECT_TRUE(box->link());
}

TEST_F(CanvasDropTest, TextBecomesOneTextGraphicCentredOnTheDrop) {
    drag({kit::PasteboardTypeString}).setString("Dropped words");
    drop({300, 300});
    auto g = selectedOne();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->textArea()->string(), "Dropped words");
    // The size of the text graphic depends on how the words are laid out, so the middle is worked
    // out from the actual bounds and compared with a tolerance of one point.
    const draw::Rect b = g->geometricBounds();
    EXPECT_NEAR(b.origin.x + b.size.width / 2, 300, 1.0);
    EXPECT_NEAR(b.origin.y + b.size.height / 2, 300, 1.0);
    EXPECT_EQ(um->undoActionName(), "Dropped Text");
}

TEST_F(CanvasDropTest, AnImageBecomesAnImageGraphic) {
    // The picture's bytes lie on the pasteboard themselves, with no file behind them.
    drag({kit::PasteboardTypePNG}).setData(pngBytes(10, 10), kit::PasteboardTypePNG);
    drop({300, 300});
    auto g = selectedOne();
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->imageFill());
    EXPECT_EQ(um->undoActionName(), "Dropped Image");
}

// Takes a graphic from a separate portfolio through the pasteboard into this canvas. What arrives
// is a new object with the same size, centred on the pointer.
TEST_F(CanvasDropTest, GraphicsFromElsewhereLandCentredOnTheDrop) {
    ZDPortfolio other;
    auto from = other.addModelWithUndoManager(nullptr);
    auto g = ShapedGraphic::graphicWithShapeName("Circle", {0, 0, 40, 20});
    // The circle belongs to a model of its own, so nothing it shares with this canvas can stand in
    // for what travels on the pasteboard.
    from->addGraphic(g, nullptr);
    kit::Pasteboard& p = drag({GraphicsPasteboardType});
    PasteboardHelper::pasteboardHelper()->loadGraphics({g}, std::nullopt, 1.0, p);
    drop({300, 300});
    auto dropped = selectedOne();
    ASSERT_NE(dropped, nullptr);
    // A copy and not the source object, which still belongs to the other model.
    EXPECT_NE(dropped, g);
    const draw::Rect b = dropped->geometricBounds();
    EXPECT_EQ(b.size, (draw::Size{40, 20}));
    // Half of 40 by 20 is 20 and 10, so an origin of (280, 290) puts the centre at (300, 300).
    EXPECT_NEAR(b.origin.x + 20, 300, 1.0);
    EXPECT_NEAR(b.origin.y + 10, 300, 1.0);
    EXPECT_EQ(um->undoActionName(), "Dropped Graphic");
    um->undo();
    EXPECT_EQ(canvas->graphics().size(), 1u);
}

// The copy has exactly the bounds of its original, with no offset, and sits in the same layer. The
// selection moves from the original to the copy, so what is done next to the selection acts on the
// copy.
TEST_F(CanvasDropTest, DuplicatingInPlaceCopiesOntoTheOriginalsLayers) {
    view->selection()->clearAndSelectGraphic(box);
    auto copies = gvp::duplicateInPlace(*view);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0]->layer(), box->layer());
    EXPECT_EQ(copies[0]->geometricBounds(), box->geometricBounds());
    EXPECT_EQ(selectedOne(), copies[0]);
}

}  // namespace

namespace {

// Adds nothing to the fixture; it gives the tests that drag graphics out of the view a suite name
// of their own.
class DragOutTest : public CanvasDropTest {};

// Pruning at launch keeps the drag files of other running instances: a
// second instance starting must not pull a file from under a drop target.
TEST(DragFiles, PruningRemovesOnlyFilesOfThisAndOfEndedProcesses) {
    // A child that ends at once supplies a process number that surely belonged to a process and no
    // longer does. It leaves through _exit so that it runs neither exit handlers nor the rest of
    // the tests in the copied process.
    const pid_t ended = fork();
    ASSERT_GE(ended, 0);
    if (ended == 0) _exit(0);
    // Waiting also reaps the child. Until then its number would still be taken by the ended
    // process, and a check for whether that process exists could succeed.
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    // The parent started this test and serves as the other running process whose file has to stay.
    const pid_t running = getppid();
    const std::string folder = gvp::dragFilesFolder();
    std::filesystem::create_directories(folder);
    struct Case {
        long pid;
        // The process's own files go as well as those of the ended child; of the three numbers,
        // just the running parent's protects its file.
        bool stays;
    } cases[] = {{static_cast<long>(getpid()), false}, {static_cast<long>(ended), false}, {static_cast<long>(running), true}};
    std::vector<std::string> paths;
    for (const Case& c : cases) {
        // The process number is part of the file name, and that is what ties a file to its owner.
        paths.push_back(folder + "/Drawing-" + std::to_string(c.pid) + "-999.png");
        std::ofstream(paths.back()) << "x";
    }
    // A file whose name holds no process number can't be matched to a running owner and is removed
    // too.
    const std::string stray = folder + "/left-over";
    std::ofstream(stray) << "x";
    gvp::pruneDragFiles();
    for (std::size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(std::filesystem::exists(paths[i]), cases[i].stays) << paths[i];
    EXPECT_FALSE(std::filesystem::exists(stray));
    // Pruning leaves the parent's file in place by design, so the test clears it away itself.
    std::filesystem::remove(paths[2]);
}

TEST_F(DragOutTest, TheSelectionLeavesWithItsListImagesAndAFileAndComesBackAsCopies) {
    // Stands in for the real renderer: one export type is answered with PNG bytes, one with an SVG
    // document, and others get nothing. The setting is global, hence the empty renderer at the end
    // of the test.
    gvp::setImageRenderer([](const gvp::RenderRequest& r) -> std::optional<std::string> {
        if (r.exportType == 0) return pngBytes(50, 40);
        if (r.exportType == 11) return std::string("<svg xmlns='http://www.w3.org/2000/svg'/>");
        return std::nullopt;
    });
    // Nothing is selected yet, so there is nothing to drag and no drag may begin. The same event
    // succeeds once the box is selected.
    EXPECT_FALSE(view->dragging().beginDraggingSelection(
        kit::Event::mouse(kit::EventType::LeftMouseDragged, inWindow({120, 120}), window())));
    view->selection()->clearAndSelectGraphic(box);
    ASSERT_TRUE(view->dragging().beginDraggingSelection(
        kit::Event::mouse(kit::EventType::LeftMouseDragged, inWindow({120, 120}), window())));
    ASSERT_NE(kit::currentDraggingSession(), nullptr);
    kit::Pasteboard& dragged = kit::currentDraggingSession()->draggingPasteboard();
    for (const char* t : {GraphicsPasteboardType, kit::PasteboardTypePNG, kit::PasteboardTypeSVG,
                          kit::PasteboardTypeFileURL})
        EXPECT_FALSE(dragged.availableTypeFromArray({t}).empty()) << t;
    // This local list hides the fixture's member of the same name. It holds URLs from the drag's
    // pasteboard, and the file behind them is removed by pruneDragFiles() below, not by TearDown.
    const auto files = dragged.URLsForType(kit::PasteboardTypeFileURL);
    ASSERT_EQ(files.size(), 1u);
    // rfind with position 0 can match just at the start, so this checks that the URL begins with
    // the drag folder.
    EXPECT_EQ(files[0].rfind("file://" + gvp::dragFilesFolder(), 0), 0u);
    EXPECT_TRUE(std::ifstream(fnd::pathOfFileURL(files[0])).good());
    // While the drag lasts, the view remembers which graphics are being dragged. The list is empty
    // again after the drop.
    EXPECT_EQ(view->dragging().draggingGraphics().size(), 1u);

    // Back into its own view: a copy at the drop place, the original stays.
    um->beginUndoGrouping();
    // Uses the session's own pasteboard and not the fixture's drop(), which would read pb. The
    // undo group is therefore opened and closed by hand around it.
    kit::testing::simulateDrop(*window(), inWindow({300, 300}), dragged, kit::DragOperationCopy);
    um->endUndoGrouping();
    EXPECT_EQ(canvas->graphics().size(), 2u);
    // The drag offers a copy, so the original must not move even when it is dropped on the canvas
    // it came from.
    EXPECT_EQ(box->geometricBounds().origin, (draw::Point{100, 100}));
    auto copy = selectedOne();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, box);
    // Under the drag's picture: the pointer keeps its place in the graphic
    // (pressed 20 points from the box's left edge).
    EXPECT_NEAR(copy->geometricBounds().origin.x, 300 - (120 - 100), 1.0);
    EXPECT_EQ(um->undoActionName(), "Dropped Graphic");
    EXPECT_TRUE(view->dragging().draggingGraphics().empty());
    // The file belongs to this process, so pruning removes it although the process is still
    // running.
    gvp::pruneDragFiles();
    EXPECT_FALSE(std::ifstream(fnd::pathOfFileURL(files[0])).good());
    gvp::setImageRenderer({});
}

// The picture that follows the pointer shows the dragged graphics half
// transparent: an opaque rendering arrives in the drag's item at half its alpha.
TEST_F(DragOutTest, TheDragPictureShowsTheGraphicsHalfTransparent) {
    // Gives an opaque 50 by 40 picture for the one export type, so that transparency found in the
    // drag's item must have been added by the dragging code.
    gvp::setImageRenderer([](const gvp::RenderRequest& r) -> std::optional<std::string> {
        if (r.exportType == 0) return pngBytes(50, 40);
        return std::nullopt;
    });
    view->selection()->clearAndSelectGraphic(box);
    const draw::Point press = inWindow({120, 120});
    ASSERT_TRUE(view->dragging().beginDraggingSelection(kit::Event::mouse(kit::EventType::LeftMouseDragged, press, window())));
    kit::DraggingSession* session = kit::currentDraggingSession();
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(session->draggingItems().size(), 1u);
    const auto& image = session->draggingItems().front().image;
    ASSERT_TRUE(image);
    // Takes the pixel in the middle, away from edges where scaling could blend the colour with the
    // surroundings.
    const draw::Rgba8 item = image->colorAt(image->pixelWidth() / 2, image->pixelHeight() / 2);
    // Half of 255 is 127.5, so 128 with a little room for rounding.
    EXPECT_NEAR(item.a, 128, 2);
    // The colour is read apart from its alpha: red stays near 230, while a value already
    // multiplied by the halved alpha would read about 115.
    EXPECT_NEAR(item.r, 230, 3) << "the colour stays, only its alpha is halved";
    // No drop follows to end this session, so it is cancelled. Otherwise it would still be the
    // current one for later checks.
    kit::cancelDraggingSession();
    gvp::setImageRenderer({});
}

// The source offers copying alone, whatever the context; every destination
// of the program that takes dragged graphics still takes them. When the drag
// ends, the modifier keys are announced with the event that ended it.
TEST_F(DragOutTest, TheSourceOffersOnlyCopyingAndItsEndAnnouncesTheCurrentEvent) {
    // A second document's canvas view beside the fixture's.
    OtherCanvasDocument other;
    // The second view has its own window, model and undo manager, so the checks below go through
    // c.view and not through the fixture's members.
    GraphicView* otherView = other.view;
    const struct {
        const char* name;
        kit::Window* into;
        GraphicView* view;
    } cases[] = {{"back into its own canvas", window(), view}, {"into another document's canvas", other.host.window(), otherView}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The selection is set anew each round, because a drop into the own canvas leaves the copy
        // selected and not the box.
        view->selection()->clearAndSelectGraphic(box);
        ASSERT_TRUE(view->dragging().beginDraggingSelection(
            kit::Event::mouse(kit::EventType::LeftMouseDragged, inWindow({120, 120}), window())));
        kit::DraggingSession* session = kit::currentDraggingSession();
        ASSERT_NE(session, nullptr);
        // Checked before use: the next lines ask the source itself what it offers in each context.
        ASSERT_NE(session->source(), nullptr);
        for (auto context : {kit::DraggingContext::OutsideApplication, kit::DraggingContext::WithinApplication})
            EXPECT_EQ(session->source()->sourceOperationMaskForDraggingContext(*session, context),
                      kit::DragOperationCopy);

        // Into the other window, the drop happens while an event of the
        // application's own is the current one.
        app->discardEventsMatchingMask(kit::EventMasks::Any);
        // Posting an event and then taking it from the queue makes it the application's current
        // event. The announcement at the end of the drag can then be told apart from one that
        // carries some mouse event.
        if (c.into != window()) {
            app->postEvent(kit::Event::other(kit::EventType::ApplicationDefined, 7, 0, 0, c.into));
            ASSERT_TRUE(app->nextEventMatchingMask(kit::EventMasks::Any, 0.0, fnd::DefaultRunLoopMode, true));
            ASSERT_NE(app->currentEvent(), nullptr);
        }
        // Kept as a pointer, because the observer compares identity: the notification has to carry
        // this very event. It may be null when the drop goes into the own window, which is why the
        // observer tests the object before reading its type.
        const kit::Event* current = app->currentEvent();
        int posted = 0;
        std::optional<kit::EventType> typeSeen;
        std::size_t draggingWhilePosted = 0;
        // The callback refers to this round's locals by reference, so it must not be called once
        // the round is over.
        auto token = fnd::NotificationCenter::defaultCenter().addObserver(
            ZAFlagsChangedNotificationName, nullptr, [&](const fnd::Notification& n) {
                ++posted;
                EXPECT_EQ(n.object, current);
                if (n.object) typeSeen = static_cast<const kit::Event*>(n.object)->type;
                // Notes how many graphics the drag still holds at the moment of the announcement.
                // Reading the list after the drop would give 0 whatever the order was.
                draggingWhilePosted = view->dragging().draggingGraphics().size();
            });
        kit::Pasteboard& dragged = session->draggingPasteboard();
        const std::size_t before = c.view->graphModel()->graphics().size();
        fnd::UndoManager* undo = c.view->undoManager();
        // The fixture prepared just its own undo manager. The other document's manager has to be
        // switched to groups opened by hand too, before the group is begun.
        undo->setGroupsByEvent(false);
        undo->beginUndoGrouping();
        // The destination is willing to take every operation, yet the result is a copy, since the
        // source offers nothing else.
        EXPECT_EQ(kit::testing::simulateDrop(*c.into, c.view->convertPointToView({300, 300}, nullptr),
                                             dragged, kit::DragOperationEvery),
                  kit::DragOperationCopy);
        undo->endUndoGrouping();
        EXPECT_EQ(c.view->graphModel()->graphics().size(), before + 1);
        // One announcement for the whole drag, not one for each graphic or each view involved.
        EXPECT_EQ(posted, 1);
        // Just the drop into the other window has a known current event, the one posted above.
        if (c.into != window()) { EXPECT_EQ(typeSeen, kit::EventType::ApplicationDefined); }
        EXPECT_EQ(draggingWhilePosted, 1u) << "announced before the drag's graphics are let go";
        EXPECT_TRUE(view->dragging().draggingGraphics().empty());
        app->discardEventsMatchingMask(kit::EventMasks::Any);
    }
}

// The press that drags a graphic out: Option held at the press, or Option
// going down after it while the pointer is still within the press's dead
// zone (where a window manager that takes Option-presses lets it through).
// Without Option, or with Option only after the pointer left the dead zone,
// the graphic moves instead.
TEST_F(DragOutTest, OptionAtThePressOrBeforeThePointerLeavesTheDeadZoneDragsTheGraphicOut) {
    // Each round posts the events that follow the press, sends the press itself, and then looks at
    // whether a drag session began or the box moved.
    const unsigned option = kit::EventModifierFlags::Option;
    const struct {
        const char* name;
        // Keys held in the press event itself, as distinct from those of the events after it.
        unsigned atPress;
        bool optionAfterPress;  // a modifier change before the first drag
        double firstStep;       // the first drag's distance, in points
        bool dragsOut;
    } cases[] = {{"Option-press", option, false, 1, true},
                 {"Option after the press, in the dead zone", 0, true, 1, true},
                 {"Option after the press, at the press point", 0, true, 0, true},
                 {"no Option", 0, false, 6, false},
                 {"a modifier change without Option", 0, false, 6, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view->selection()->clearSelection();
        // A round in which the graphic moves leaves the box elsewhere. Putting it back keeps the
        // press at (120, 120) inside it, and keeps the comparison with (100, 100) meaningful.
        box->setBounds({100, 100, 50, 40}, nullptr);
        const draw::Point press = inWindow({120, 120});
        kit::Window* w = window();
        app->discardEventsMatchingMask(kit::EventMasks::Any);
        // The case with a modifier change that isn't Option is recognised by the word "without" in
        // its name. The name is therefore part of the set-up: changing that wording would drop the
        // Shift event from the round.
        if (c.optionAfterPress || std::string(c.name).find("without") != std::string::npos) {
            kit::Event flags = kit::Event::other(kit::EventType::FlagsChanged, 0, 0, 0, w);
            flags.modifierFlags = c.optionAfterPress ? option : kit::EventModifierFlags::Shift;
            flags.locationInWindow = press;
            app->postEvent(flags);
        }
        // Option stays held in the later events whether it was down at the press or came after it.
        const unsigned held = c.atPress | (c.optionAfterPress ? option : 0);
        // The events are queued before the press is sent, because mouseDown() follows the pointer
        // by taking them from the queue and does not return until the gesture is decided. A first
        // step of 0 or 1 keeps the pointer in the dead zone; 6 takes it out at once.
        for (double step : {c.firstStep, 20.0})
            app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseDragged, {press.x + step, press.y}, w, held));
        app->postEvent(kit::Event::mouse(kit::EventType::LeftMouseUp, {press.x + 20, press.y}, w, held));
        um->beginUndoGrouping();
        // The press carries atPress alone. In the rounds where Option comes later it is therefore
        // a plain press, and the change shows up in the queued events.
        view->mouseDown(kit::Event::mouse(kit::EventType::LeftMouseDown, press, w, c.atPress));
        um->endUndoGrouping();
        EXPECT_EQ(kit::currentDraggingSession() != nullptr, c.dragsOut);
        if (c.dragsOut) {
            EXPECT_EQ(view->dragging().draggingGraphics(), std::vector<std::shared_ptr<Graphic>>{box});
            EXPECT_EQ(box->geometricBounds().origin, (draw::Point{100, 100})) << "a drag out moves nothing";
            // Ends the session so that the next round's check for a current session starts from
            // none.
            kit::cancelDraggingSession();
        } else {
            EXPECT_NE(box->geometricBounds().origin, (draw::Point{100, 100})) << "the graphic moved";
        }
        // Drops whatever the gesture left in the queue, such as the mouse-up after a drag out, so
        // that it can't reach the next round.
        app->discardEventsMatchingMask(kit::EventMasks::Any);
    }
}

}  // namespace

namespace {

// With Shift the dropped graphic is lined up with the selection along the axis of the larger move.
// The distance is measured from the selected box's origin to where the graphic would land if
// centred.
TEST_F(CanvasDropTest, WithShiftDroppedGraphicsMoveAlongOneAxisFromTheSelection) {
    ZDPortfolio other;
    auto from = other.addModelWithUndoManager(nullptr);
    auto g = ShapedGraphic::graphicWithShapeName("Circle", {0, 0, 40, 20});
    from->addGraphic(g, nullptr);
    view->selection()->clearAndSelectGraphic(box);  // at (100, 100)
    gvp::setDropModifiersForTesting(kit::EventModifierFlags::Shift);
    struct Case {
        draw::Point at;
        draw::Point origin;
    };
    // At (400, 130) the centred origin would be (380, 120), which is 280 across and 20 down from
    // the box. Across wins, and y becomes 100. At (110, 400) it would be (90, 390), which is 10 to
    // the left and 290 down. Down wins, and x becomes 100.
    for (const Case& c : {Case{{400, 130}, {380, 100}}, Case{{110, 400}, {100, 390}}}) {
        kit::Pasteboard& p = drag({GraphicsPasteboardType});
        PasteboardHelper::pasteboardHelper()->loadGraphics({g}, std::nullopt, 1.0, p);
        // The drop before left its own graphic selected, and the axis is measured from the
        // selection, so the box has to be selected again.
        view->selection()->clearAndSelectGraphic(box);
        drop(c.at);
        auto dropped = selectedOne();
        ASSERT_NE(dropped, nullptr);
        EXPECT_EQ(dropped->geometricBounds().origin, c.origin) << c.at.x;
    }
}

}  // namespace

namespace {

TEST_F(CanvasDropTest, AStyleOnAShapeStylesItAndOnEmptyCanvasIsRefused) {
    auto styleSource = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    // Gives the source a green fill. The red component tells it apart from the box's white fill: 0
    // for green, 1 for white.
    styleSource->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0, 1, 0, 1)), nullptr);
    StyleDictionary style;
    addStyle(styleSource->fillStyle(), style);
    kit::Pasteboard& p = drag({GraphicStyleType});
    p.setPropertyList(styleDictionaryPropertyList(style), GraphicStyleType, true);
    // A style needs a graphic to act on, so empty canvas refuses it while the box accepts a copy.
    EXPECT_EQ(over({400, 300}), kit::DragOperationNone);
    EXPECT_EQ(over({120, 120}), kit::DragOperationCopy);
    drop({120, 120});
    const double redBefore = 1.0;  // a new box is filled white
    EXPECT_NEAR(box->fillStyle()->color().red(), 0.0, 1e-6);
    EXPECT_EQ(um->undoActionName(), "Set Style");
    // One undo restores the former fill, which shows that the style was set as a single step.
    um->undo();
    EXPECT_NEAR(box->fillStyle()->color().red(), redBefore, 1e-6);

    // The type promises a property list but the bytes are none. The drop is then recorded as one
    // problem.
    drag({GraphicStyleType}).setData("not a list", GraphicStyleType);
    drop({120, 120});
    EXPECT_EQ(gvp::lastProblems().size(), 1u);
}

}  // namespace

namespace {

// Drag information for a drag held over the view (entered, moved, exited)
// without dropping.
class HeldDrag : public kit::DraggingInfo {
public:
    // Keeps a reference to the pasteboard and not a copy, so the pasteboard has to last as long as
    // this object is used. The point is in window coordinates.
    HeldDrag(kit::Pasteboard& pb, draw::Point windowPoint) : pb_(pb), at_(windowPoint) {}
    draw::Point draggingLocation() const override { return at_; }
    kit::Pasteboard* draggingPasteboard() const override { return &pb_; }
    // Allows every operation, so the view's answer is not narrowed by the source.
    kit::DragOperation draggingSourceOperationMask() const override { return kit::DragOperationEvery; }
    // Null: no view is named as the origin, so the drag looks as if it came from elsewhere.
    kit::View* draggingSource() const override { return nullptr; }
    // Changes the reported location and nothing more. The test has to call draggingUpdated()
    // itself for the view to notice.
    void moveTo(draw::Point windowPoint) { at_ = windowPoint; }

private:
    kit::Pasteboard& pb_;
    draw::Point at_;
};

// One colour, three destinations, chosen by where on the graphic the pointer is. Each row first
// hovers to check target and highlight, then drops and checks that the chosen part changed while
// the others kept their colour.
TEST_F(CanvasDropTest, AColourGoesToTheFillTheStrokeOrTheTextUnderThePoint) {
    auto labelled = canvashost::addBox(canvas, 300, 100, "Hello");
    struct Case {
        std::shared_ptr<Graphic> target;
        draw::Point at;
        std::uint64_t mode;
        const char* undoName;
    };
    // (105, 108) lies well inside the box and means its fill. (100.2, 120) is 0.2 points from the
    // left edge at x 100 and means the stroke. (325, 120) is the middle of the labelled box, which
    // covers 300 to 350 by 100 to 140, where its text stands.
    const Case cases[] = {
        {box, {105, 108}, Graphic::HighlightWhole, "Set Fill Color"},
        {box, {100.2, 120}, Graphic::HighlightStroke, "Set Stroke Color"},
        {labelled, {325, 120}, Graphic::HighlightText, "Set Text Color"},
    };
    const draw::Color blue = draw::Color::calibratedRGB(0, 0, 1, 1);
    for (const Case& c : cases) {
        kit::Pasteboard& p = drag({kit::PasteboardTypeColor});
        // Half transparent on purpose: the colour compared with below has alpha 1, so a drop that
        // kept the pasteboard's alpha would fail.
        p.setColorComponents({0, 0, 1, 0.5});
        HeldDrag info(p, inWindow(c.at));
        view->draggingEntered(info);
        EXPECT_EQ(view->dropTargetGraphic(), c.target) << c.undoName;
        EXPECT_EQ(view->targetHighlightMode(), c.mode) << c.undoName;
        // Leaving has to clear the target, so the drop that follows starts from a view without old
        // feedback.
        view->draggingExited(&info);
        EXPECT_EQ(view->dropTargetGraphic(), nullptr);

        // Both colours are taken before the drop, so that the parts that were not aimed at can be
        // compared with what they had.
        const auto fillBefore = c.target->fillStyle()->color();
        const auto strokeBefore = c.target->strokeStyle()->color();
        drop(c.at);
        EXPECT_EQ(um->undoActionName(), c.undoName);
        // The colour panel does not show opacity: the colour lands opaque.
        EXPECT_EQ(c.target->fillStyle()->color(), c.mode == Graphic::HighlightWhole ? blue : fillBefore) << c.undoName;
        EXPECT_EQ(c.target->strokeStyle()->color(), c.mode == Graphic::HighlightStroke ? blue : strokeBefore)
            << c.undoName;
        // Text colour is an attribute of the characters and not a style of the graphic, so it is
        // read from the first character.
        if (c.mode == Graphic::HighlightText) {
            EXPECT_EQ(c.target->textArea()->contents().attributesAtIndex(0).foregroundColor, blue);
        }
        // Restores the colours for the next row, which may use the same box.
        um->undo();
    }
}

// The same green fill is dropped twice on one cell. As a plain style it colours that cell; with
// the table entry added it colours the four cells.
TEST_F(CanvasDropTest, ATableStyleDroppedOnOneCellStylesTheWholeTable) {
    std::vector<std::shared_ptr<Graphic>> cells;
    for (int i = 0; i < 4; ++i) cells.push_back(ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 40, 20}));
    // Two rows 20 high and two columns 40 wide fill the 80 by 40 bounds. The first cell covers 300
    // to 340 by 300 to 320, and the drop at (310, 310) falls inside it.
    auto table = TableGroup::tableWithGraphics(cells, {300, 300, 80, 40}, 2, {20, 20}, 2, {40, 40});
    ASSERT_NE(table, nullptr);
    canvas->addGraphic(table, nullptr);
    auto styleSource = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 10, 10});
    styleSource->setFillStyle(FillStyleElement::fillWithColor(draw::Color::calibratedRGB(0, 1, 0, 1)), nullptr);
    StyleDictionary style;
    addStyle(styleSource->fillStyle(), style);
    struct Case {
        bool tableStyle;
        int greenCells;
    };
    for (const Case& c : {Case{false, 1}, Case{true, 4}}) {
        fnd::Value plist = styleDictionaryPropertyList(style);
        if (c.tableStyle) {
            // The entry under TableStyleKey is what marks the list as a table's style. The fill is
            // the same in both rounds, so a difference in the result comes from this entry.
            fnd::Value rowsAndColumns = fnd::Value(fnd::Dictionary{});
            rowsAndColumns.set("RowCount", 2LL);
            rowsAndColumns.set("ColumnCount", 2LL);
            plist.set(TableStyleKey, rowsAndColumns);
        }
        drag({GraphicStyleType}).setPropertyList(plist, GraphicStyleType, true);
        drop({310, 310});  // on the first cell
        int green = 0;
        // Counts the green cells. Red is checked as well as green, because a white fill also has
        // its green component at 1.
        for (const auto& cell : table->graphics())
            if (cell->fillStyle() && cell->fillStyle()->color().green() > 0.99 && cell->fillStyle()->color().red() < 0.01)
                ++green;
        EXPECT_EQ(green, c.greenCells) << c.tableStyle;
        EXPECT_EQ(um->undoActionName(), "Set Style");
        // Takes the fill back, so that the second round starts with no green cell and its count is
        // its own.
        um->undo();
    }
}

// Drops reach x 600: the whole width of the test screen is the fixture's canvas.
class DropFeedbackTest : public CanvasDropTest {
protected:
    // Puts a circle on a new drag pasteboard and returns that pasteboard. The circle goes into a
    // model of a separate portfolio first; both are members, so they last as long as the test.
    // Calling it again releases the pasteboard from the call before.
    kit::Pasteboard& dragCircle(draw::Rect bounds) {
        auto g = ShapedGraphic::graphicWithShapeName("Circle", bounds);
        // How far the drawn circle reaches beyond its bounds.
        outset = g->geometricBounds().x() - g->drawingBoundsWithoutShadow().x();
        from = other.addModelWithUndoManager(nullptr);
        from->addGraphic(g, nullptr);
        kit::Pasteboard& p = drag({GraphicsPasteboardType});
        PasteboardHelper::pasteboardHelper()->loadGraphics({g}, std::nullopt, 1.0, p);
        return p;
    }
    // A spacing above 0 turns snapping on with that spacing; 0 turns it off and leaves the spacing
    // as it was. The present settings are read first, so the other grid settings are kept.
    void snapTo(double spacing) {
        GridInfo grid = canvas->gridInfo();
        grid.snapsToGrid = spacing > 0;
        if (spacing > 0) grid.gridSpacing = spacing;
        canvas->setGridInfo(grid, nullptr);
    }
    ZDPortfolio other;
    std::shared_ptr<ZDModel> from;
    // The feedback rectangle encloses the drawing, while the expected places are origins of the
    // geometric bounds. Adding outset to the rectangle's x and y turns one into the other: if the
    // drawing began half a point before the bounds, outset would be 0.5.
    double outset = 0;
};

// Checks that the rectangle shown while hovering and the place where the graphic lands are the
// same. One HeldDrag goes through entering, moving and dropping, so both come from a single drag.
TEST_F(DropFeedbackTest, DraggedGraphicsShowWhereTheyLandAndLandThere) {
    struct Case {
        const char* what;
        // Grid spacing handed to snapTo(); 0 means no snapping.
        double grid;
        unsigned modifiers;
        draw::Point at;
        draw::Point origin;  // of the geometric bounds where it lands
    };
    // A 40 x 20 circle (its drawing a little larger): centred on the pointer,
    // snapped by its origin (a shape snaps its edges), along one axis from
    // the selected box at (100, 100) with Shift.
    const Case cases[] = {
        {"free", 0, 0, {400, 300}, {380, 290}},
        {"grid 25", 25, 0, {407, 311}, {375, 300}},
        {"Shift, mostly across", 0, kit::EventModifierFlags::Shift, {400, 130}, {380, 100}},
        {"Shift, mostly down", 0, kit::EventModifierFlags::Shift, {110, 400}, {100, 390}},
    };
    // In the grid row the centred origin would be (387, 301). The nearest multiples of 25 are 375
    // and 300, which is the expected origin. Without a grid, (400, 300) less half of 40 by 20
    // gives (380, 290).
    for (const Case& c : cases) {
        snapTo(c.grid);
        gvp::setDropModifiersForTesting(c.modifiers);
        view->selection()->clearAndSelectGraphic(box);
        kit::Pasteboard& p = dragCircle({0, 0, 40, 20});
        // The drag enters far from the tested point and then moves there, so the rectangle checked
        // has to come from the update and not from the entry.
        HeldDrag info(p, inWindow({10, 10}));
        view->draggingEntered(info);
        info.moveTo(inWindow(c.at));
        EXPECT_EQ(view->draggingUpdated(info), kit::DragOperationCopy) << c.what;
        ASSERT_TRUE(view->isPreparedToDropGraphics()) << c.what;
        const draw::Rect shown = view->dragging().dropFeedback().rect;
        EXPECT_NEAR(shown.x() + outset, c.origin.x, 1e-6) << c.what;
        EXPECT_NEAR(shown.y() + outset, c.origin.y, 1e-6) << c.what;
        EXPECT_EQ(canvas->graphics().size(), 1u) << "feedback adds nothing";
        // Relies on an empty undo history, which is why each round ends by clearing it.
        EXPECT_FALSE(um->canUndo()) << "feedback records no undo";

        // The fixture's drop() would simulate a drag of its own. Here the drag already hovering is
        // finished by calling perform and conclude directly, within a group opened by hand.
        um->beginUndoGrouping();
        view->performDragOperation(info);
        view->concludeDragOperation(&info);
        um->endUndoGrouping();
        auto dropped = selectedOne();
        ASSERT_NE(dropped, nullptr) << c.what;
        EXPECT_EQ(dropped->geometricBounds().origin, c.origin) << c.what;
        EXPECT_FALSE(view->isPreparedToDropGraphics());
        EXPECT_TRUE(view->dragging().dropFeedback().temporaryGraphics.empty());
        um->undo();
        // The undo leaves a step that could be redone. Clearing the manager gives the next round
        // an empty history for its canUndo() check.
        um->removeAllActions();
    }
}

// The overlay has to follow the view's feedback at each stage: the same rectangle on entering, the
// new one after a move, and none once the drag has left.
TEST_F(DropFeedbackTest, TheOverlayShowsTheDropRectangleUntilTheDragLeaves) {
    OverlayView* overlay = view->overlayView();
    ASSERT_NE(overlay, nullptr);
    kit::Pasteboard& p = dragCircle({0, 0, 40, 20});
    HeldDrag info(p, inWindow({300, 300}));
    view->draggingEntered(info);
    // Asserted before the value is dereferenced on the next line.
    ASSERT_TRUE(overlay->dropFeedbackRect().has_value());
    EXPECT_EQ(*overlay->dropFeedbackRect(), view->dragging().dropFeedback().rect);
    info.moveTo(inWindow({350, 320}));
    view->draggingUpdated(info);
    EXPECT_EQ(*overlay->dropFeedbackRect(), view->dragging().dropFeedback().rect);
    view->draggingExited(&info);
    EXPECT_FALSE(overlay->dropFeedbackRect().has_value());
    EXPECT_TRUE(view->directEditing().activeGuides().empty());
}

// The overlay redraws where the drop rectangle was and where it is now (as
// one area when they overlap), and nothing when it did not move.
TEST_F(DropFeedbackTest, TheOverlayRedrawsTheOldAndNewPlaceOfTheDropRectangle) {
    OverlayView* overlay = view->overlayView();
    ASSERT_NE(overlay, nullptr);
    // Converts a canvas rectangle to the overlay's coordinates and looks for one redraw area that
    // contains it whole. Two areas that cover it just between them don't count.
    auto covered = [&](const draw::Rect& inCanvas) {
        const draw::Rect r = overlay->convertRectFromView(inCanvas, view);
        for (const draw::Rect& d : overlay->dirtyRects())
            if (draw::containsRect(d, r)) return true;
        return false;
    };
    // Starting place for both cases. A move of 4 across and 3 down still overlaps this 40 by 20
    // rectangle, while (400, 300) is clear of it.
    const draw::Rect first{100, 100, 40, 20};
    struct Case {
        const char* what;
        draw::Rect next;
    } cases[] = {{"a step away, overlapping", {104, 103, 40, 20}}, {"far away", {400, 300, 40, 20}}};
    for (const Case& c : cases) {
        overlay->setDropFeedback(first, nullptr);
        // Displaying uses up the redraw areas, so those found later come from the next call alone.
        // The assertion after it makes sure of that.
        window()->displayIfNeeded();
        ASSERT_TRUE(overlay->dirtyRects().empty()) << c.what;
        overlay->setDropFeedback(first, nullptr);
        EXPECT_TRUE(overlay->dirtyRects().empty()) << c.what << ": unchanged redraws nothing";
        overlay->setDropFeedback(c.next, nullptr);
        EXPECT_TRUE(covered(first)) << c.what;
        EXPECT_TRUE(covered(c.next)) << c.what;
        window()->displayIfNeeded();
        // No rectangle means hidden. The place it last had must be redrawn, or its picture would
        // stay on screen.
        overlay->setDropFeedback(std::nullopt, nullptr);
        EXPECT_TRUE(covered(c.next)) << c.what << ": hidden";
        window()->displayIfNeeded();
    }
}

TEST_F(DropFeedbackTest, OneGraphicMeetsTheSmartGuidesOfTheCanvas) {
    // The box's left edge is at x = 100: a circle whose left edge comes
    // within the guides' reach snaps onto it, and the guide is shown.
    kit::Pasteboard& p = dragCircle({0, 0, 40, 20});
    // A circle 40 wide centred on x 122 has its left edge at 102, two points from the box's edge
    // at 100. Snapping moves it to 100.
    HeldDrag info(p, inWindow({122, 300}));  // left edge at 102
    view->draggingEntered(info);
    ASSERT_TRUE(view->isPreparedToDropGraphics());
    EXPECT_NEAR(view->dragging().dropFeedback().rect.x() + outset, 100, 1e-6);
    EXPECT_FALSE(view->directEditing().activeGuides().empty());
    view->draggingExited(&info);
    // The guides belong to the feedback and have to go with it when the drag leaves.
    EXPECT_TRUE(view->directEditing().activeGuides().empty());
}

TEST_F(DropFeedbackTest, ALockedGraphicOrOneInALockedGroupIsNeverTheTarget) {
    drag({kit::PasteboardTypeColor}).setColorComponents({1, 0, 0, 1});
    // Built from pb, which drag() has just set. No further drag() may come before the last use of
    // this object, and the drop below reads the same pasteboard.
    HeldDrag info(*pb, inWindow({120, 120}));
    view->draggingEntered(info);
    EXPECT_EQ(view->dropTargetGraphic(), box);
    view->draggingExited(&info);
    box->setIsLocked(true, nullptr);
    // Over the locked box the view still answers with a copy, unlike on empty canvas, but names no
    // target. The drop that follows therefore records nothing to undo.
    EXPECT_EQ(view->draggingEntered(info), kit::DragOperationCopy);
    EXPECT_EQ(view->dropTargetGraphic(), nullptr);
    view->draggingExited(&info);
    drop({120, 120});
    EXPECT_FALSE(um->canUndo());
}

// Without the scripting library's writer each graphic makes the least of
// itself; the connections among the copied graphics follow.
TEST_F(CanvasDropTest, CopyAsJavaScriptWritesAScriptThatMakesTheGraphicsAgain) {
    // The label holds quotation marks and a line break, which have to come out escaped for the
    // script to be valid.
    auto a = canvashost::addBox(canvas, 0, 0, "Say \"hi\"\n");
    auto line = std::make_shared<LineGraphic>();
    line->setPoints({{50, 20}, {100, 120}}, nullptr);
    canvas->addGraphic(line, nullptr);
    // Once joined to the two boxes, the line runs between their centres, (25, 20) and (125, 120),
    // and is cut at their edges. At 45 degrees it leaves the first at (45, 40) and meets the
    // second at (105, 100), the points seen in the script.
    line->setTail(a.get(), nullptr);
    line->setHead(box.get(), nullptr);
    // The index of each g is the graphic's place in the list given: the line is second, hence
    // g[1]. It is written last all the same, because it names g[0] and g[2], which must exist by
    // then.
    EXPECT_EQ(gvp::graphicsAsJavascript({a, line, box}),
              "var canvas = document.windows.length ? document.windows[0].canvas : document.canvases[0];\n"
              "var g = [];\n"
              "g[0] = canvas.makeShape({shapeName: \"Rectangle\", origin: [0, 0], size: [50, 40], text: \"Say "
              "\\\"hi\\\"\\n\"});\n"
              "g[2] = canvas.makeShape({shapeName: \"Rectangle\", origin: [100, 100], size: [50, 40]});\n"
              "g[1] = canvas.makeLine({source: g[0], destination: g[2], pointList: [[45, 40], [105, 100]]});\n");
    // A line to a graphic that is not copied is made free, its other end then connected.
    EXPECT_EQ(gvp::graphicsAsJavascript({line, box}),
              "var canvas = document.windows.length ? document.windows[0].canvas : document.canvases[0];\n"
              "var g = [];\n"
              "g[0] = canvas.makeLine({pointList: [[45, 40], [105, 100]]});\n"
              "g[1] = canvas.makeShape({shapeName: \"Rectangle\", origin: [100, 100], size: [50, 40]});\n"
              "g[0].destination = g[1];\n");
    // Nothing to copy gives an empty text, without even the lines that open a script.
    EXPECT_EQ(gvp::graphicsAsJavascript({}), "");
    // Without a scripting environment the command does nothing.
    kit::Pasteboard& general = kit::Pasteboard::general();
    // Puts a known text on the general pasteboard, so that the command overwriting or clearing it
    // would show.
    general.declareTypes({kit::PasteboardTypeString}, nullptr);
    general.setString("kept");
    view->selection()->clearAndSelectGraphic(box);
    gvp::copyAsJavaScript(*view);
    EXPECT_EQ(general.stringForType(kit::PasteboardTypeString).value_or(""), "kept");
}

}  // namespace

namespace {

// With Command held, a dropped shape gets lines to or from what was selected, and further keys
// choose the direction or the graphic the lines start at. Shape and lines form one undo step.
TEST_F(DropFeedbackTest, WithCommandTheDroppedShapeIsConnectedToTheSelection) {
    auto second = canvashost::addBox(canvas, 100, 300);
    // This graphic is not selected itself, but its line ends at the selected box. The Option row
    // makes it the start of the new line.
    auto pointing = canvashost::addBox(canvas, 400, 100);  // has a line into the box
    ASSERT_NE(addNewLineFromTail(pointing.get(), box.get(), nullptr, nullptr), nullptr);
    const unsigned command = kit::EventModifierFlags::Command;
    struct Case {
        const char* what;
        unsigned modifiers;
        std::size_t lines;    // new lines
        bool fromNewShape;    // their tails at the dropped shape
        bool fromPointing;    // their tails at the graphic pointing into the selection
    };
    // Two graphics are selected, so Command gives two lines that end at the new shape, and Shift
    // turns them round to start there. With Option the line comes from what already points into
    // the selection. Just the first box has such a line, so there is one.
    const Case cases[] = {
        {"Command", command, 2, false, false},
        {"Command Shift", command | kit::EventModifierFlags::Shift, 2, true, false},
        {"Command Option", command | kit::EventModifierFlags::Option, 1, false, true},
        {"no keys", 0, 0, false, false},
    };
    for (const Case& c : cases) {
        gvp::setDropModifiersForTesting(c.modifiers);
        // The drop leaves the new shape selected and the undo takes it away, so the two boxes are
        // selected afresh for each row.
        view->selection()->clearAndSelectGraphics({box, second});
        const std::size_t before = canvas->graphics().size();
        dragCircle({0, 0, 40, 20});
        drop({600, 500});
        auto dropped = selectedOne();
        ASSERT_NE(dropped, nullptr) << c.what;
        std::size_t lines = 0;
        for (Graphic* l : dropped->connectedLinelikeGraphics()) {
            auto* line = dynamic_cast<LineGraphic*>(l);
            ASSERT_NE(line, nullptr);
            ++lines;
            // Comparing the two truth values checks both sides: the tail is at the new shape in
            // the rows that say so, and is not in the others.
            EXPECT_EQ(line->tailGraphic() == dropped.get(), c.fromNewShape) << c.what;
            EXPECT_EQ(line->tailGraphic() == pointing.get(), c.fromPointing) << c.what;
        }
        EXPECT_EQ(lines, c.lines) << c.what;
        // One shape and its lines, with nothing else added.
        EXPECT_EQ(canvas->graphics().size(), before + 1 + c.lines) << c.what;
        EXPECT_EQ(um->undoActionName(), "Dropped Graphic");
        um->undo();
        EXPECT_EQ(canvas->graphics().size(), before) << c.what;
    }
}

}  // namespace

namespace {

// The feedback on the real event loop and clock: the target's outline
// pulses in the overlay while a colour is over a shape and is gone when the
// drag leaves; the drop rectangle and picture of dragged graphics are drawn
// by the overlay and gone after the drop. An alarm bounds a run that stalls.
class DropFeedbackRealLoopTest : public DropFeedbackTest {
protected:
    // The steady clock makes timers follow real time, so the pulsing can run. The alarm is set
    // last: if 60 seconds pass, its signal ends the process, unless something handles it.
    void SetUp() override {
        DropFeedbackTest::SetUp();
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        ::alarm(60);
    }
    // The alarm is called off first, so that it can't strike during the clean-up or in a later
    // test.
    void TearDown() override {
        ::alarm(0);
        gvp::setImageRenderer({});
        DropFeedbackTest::TearDown();
    }
};

TEST_F(DropFeedbackRealLoopTest, TheOverlayShowsTheTargetAndTheDropRectangleOnlyWhileTheDragLasts) {
    // The real loop runs once a process: its end is the program's end.
    if (kit::Application::shared().hasTerminated())
        GTEST_SKIP() << "the real loop ran in this process already (ctest runs each test on its own)";
    OverlayView* overlay = view->overlayView();
    ASSERT_NE(overlay, nullptr);
    // One fixed picture for whatever is asked, enough for the overlay to have something to draw
    // with the drop rectangle.
    gvp::setImageRenderer([](const gvp::RenderRequest&) -> std::optional<std::string> { return pngBytes(44, 24); });
    kit::Pasteboard& colour = drag({kit::PasteboardTypeColor});
    colour.setColorComponents({1, 0, 0, 1});
    HeldDrag colourDrag(colour, inWindow({120, 120}));
    // The starting values are ones that the checks at the end reject, for instance 99 where 0 is
    // expected. A step that did not run can't pass for a success.
    std::size_t pulsing = 0, afterExit = 99, graphicsAfterDrop = 0;
    bool rectShown = false, rectAfterDrop = true;
    // Made inside a step and not here, because dragCircle() replaces the pasteboard that the
    // colour drag is still using at this point.
    std::unique_ptr<HeldDrag> graphicsDrag;
    using Steps = testsupport::RealLoopSteps;
    // Each step once the state the one before leads to is there: fixed
    // times could come in one pass on a loaded machine, before the window
    // took its frame or the overlay drew.
    const bool ran = testsupport::runRealLoopSteps(
        app,
        {[&] {
             // Where the shape is in the window once the loop has run: the window
             // takes its final frame only after the tool bar's layout is handled.
             colourDrag.moveTo(inWindow({120, 120}));
             view->draggingEntered(colourDrag);
         },
         Steps::until(
             [&] {
                 // Whether the outline is there can be told just after a display pass, so each
                 // look at the condition asks for one first.
                 window()->displayIfNeeded();
                 return overlay->animationLayerCount() > 0;
             },
             "the target's outline in the overlay",
             [&] {
                 pulsing = overlay->animationLayerCount();
                 // The colour drag has to be over before dragCircle() runs, since that releases
                 // its pasteboard.
                 view->draggingExited(&colourDrag);
                 afterExit = overlay->animationLayerCount();
                 graphicsDrag = std::make_unique<HeldDrag>(dragCircle({0, 0, 40, 20}), inWindow({300, 300}));
                 view->draggingEntered(*graphicsDrag);
             }),
         [&] {
             graphicsDrag->moveTo(inWindow({320, 310}));
             view->draggingUpdated(*graphicsDrag);
             window()->displayIfNeeded();  // the overlay draws the rectangle and picture
             // Taken while the drag is still over the view; the drop that follows removes the
             // rectangle.
             rectShown = overlay->dropFeedbackRect().has_value();
             view->performDragOperation(*graphicsDrag);
             view->concludeDragOperation(graphicsDrag.get());
             window()->displayIfNeeded();
             rectAfterDrop = overlay->dropFeedbackRect().has_value();
             graphicsAfterDrop = canvas->graphics().size();
         },
         Steps::until([&] { return overlay->animationLayerCount() == 0; }, "the overlay empty after the drop")});
    ASSERT_TRUE(ran);
    ASSERT_TRUE(app->hasTerminated());
    EXPECT_EQ(pulsing, 1u);
    EXPECT_EQ(afterExit, 0u);
    EXPECT_TRUE(rectShown);
    EXPECT_FALSE(rectAfterDrop);
    // The box and the dropped circle.
    EXPECT_EQ(graphicsAfterDrop, 2u);
    EXPECT_EQ(overlay->animationLayerCount(), 0u);
}

}  // namespace

#include "DravelSVG/SVGImporter.h"

namespace {

TEST_F(CanvasDropTest, FilesDroppedTogetherKeepTheirDrawingsAndWithTheLinkGestureStandForTheirFiles) {
    // Hands the SVG text to the program's importer, working on the given model, and returns the
    // graphics it made. A broken document gives none, and the drop counts that as a problem. The
    // setting is global and is cleared at the end.
    gvp::setSVGImporter([](const std::string& data, ZDModel& model, std::vector<std::string>*) {
        SVGImporter importer(&model);
        importer.importData(data);
        return importer.importedGraphics();
    });
    const std::string png = file("drop-linked.png", pngBytes(8, 8));
    // A drawing with two elements, which become two graphics. Together with the one image that
    // makes the 3 of the first row.
    const std::string svg =
        file("drop-two.svg", "<svg xmlns='http://www.w3.org/2000/svg'><rect width='4' height='4'/><circle cx='9' "
                             "cy='9' r='2'/></svg>");
    // The text breaks off inside a tag and can't be parsed. The image dropped with it is still
    // expected to arrive.
    const std::string broken = file("drop-broken.svg", "<svg xmlns='http://www.w3.org/2000/svg'><rect");
    struct Case {
        const char* what;
        std::vector<std::string> urls;
        unsigned modifiers;
        std::size_t added;
        std::size_t problems;
        bool linked;
    };
    const Case cases[] = {
        {"an image and an SVG", {png, svg}, 0, 3, 0, false},
        {"with a broken SVG", {png, broken}, 0, 1, 1, false},
        {"linked", {png, png}, kit::EventModifierFlags::Control | kit::EventModifierFlags::Shift, 2, 0, true},
        {"one linked", {png}, kit::EventModifierFlags::Control | kit::EventModifierFlags::Shift, 1, 0, true},
    };
    // The last rows drop with the link keys. The first of them names the same file twice, and each
    // mention gives its own graphic.
    for (const Case& c : cases) {
        gvp::setDropModifiersForTesting(c.modifiers);
        const std::size_t before = canvas->graphics().size();
        drag({kit::PasteboardTypeFileURL}).setURLs(c.urls, kit::PasteboardTypeFileURL);
        drop({300, 300});
        EXPECT_EQ(canvas->graphics().size(), before + c.added) << c.what;
        // The list covers the latest drop alone: the row after the broken SVG expects 0 again.
        EXPECT_EQ(gvp::lastProblems().size(), c.problems) << c.what;
        EXPECT_EQ(view->selection()->count(), c.added) << c.what;
        // Shapes from the SVG have no image fill and are passed over. An image either names the
        // file it stands for or has an empty linked path.
        for (const auto& g : view->selection()->orderedSelectedGraphics())
            if (g->imageFill()) {
                EXPECT_EQ(!g->imageFill()->imageReference()->linkedPath().empty(), c.linked) << c.what;
            }
        um->undo();
        EXPECT_EQ(canvas->graphics().size(), before) << c.what;
    }
    gvp::setSVGImporter({});
}

}  // namespace

namespace {

TEST_F(CanvasDropTest, ADropEndsItsAccumulationAndGivesTheKeyboardBackToTheCanvas) {
    // Takes the keyboard away from the canvas first. If the view already had it, the check after
    // the drop would prove nothing.
    window()->makeFirstResponder(nullptr);
    ASSERT_NE(window()->firstResponder(), view);
    drag({kit::PasteboardTypeString}).setString("words");
    drop({300, 300});
    EXPECT_EQ(um->undoActionName(), "Dropped Text");
    EXPECT_EQ(window()->firstResponder(), view);
    // The drop brackets its changes to the portfolio; a bracket left open would keep later changes
    // gathering.
    EXPECT_FALSE(canvas->portfolio()->isAccumulatingGraphicChanges());
}

}  // namespace

#include "kit/Alert.h"
#include "kit/TestHooks.h"

namespace {

// Three steps with one unreadable file: dropped, it leads to one sheet naming it; a good drop then
// adds none; pasted, the same file is passed over in silence.
TEST_F(CanvasDropTest, WhatCouldNotBeReadIsToldInASheetAfterADropButNotForAPastedNonPicture) {
    std::vector<std::string> shown;
    // Answers alerts in place of a user and keeps their texts. It refers to the local list, so it
    // is taken out again before the test returns.
    kit::testing::setAlertResponder([&shown](const kit::Alert& a) {
        shown.push_back(a.informativeText());
        return kit::AlertFirstButtonReturn;
    });
    const std::string junk = file("told-junk.png", "no image");
    drag({kit::PasteboardTypeFileURL}).setURLs({junk}, kit::PasteboardTypeFileURL);
    drop({400, 300});
    // The sheet is shown from the run loop after the drop has returned, so the test runs the loop
    // until the text arrives or the time is up.
    fnd::RunLoop::main().runUntil([&shown] { return !shown.empty(); }, fnd::DefaultRunLoopMode, 1.0, 1.0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("told-junk.png"), std::string::npos) << shown[0];

    // A good drop afterwards says nothing.
    drag({kit::PasteboardTypeString}).setString("words");
    drop({300, 300});
    // The condition can't come true, so the loop runs its full time and a late sheet would have
    // its chance to appear.
    fnd::RunLoop::main().runUntil([] { return false; }, fnd::DefaultRunLoopMode, 0.1, 0.1);
    EXPECT_EQ(shown.size(), 1u);

    kit::Pasteboard& general = kit::Pasteboard::general();
    general.declareTypes({kit::PasteboardTypeFileURL}, nullptr);
    general.setURLs({junk}, kit::PasteboardTypeFileURL);
    // A pasted file that is no picture is passed over without a sheet.
    gvp::paste(*view, false, false);
    // Ends early if a second sheet does show up, and otherwise waits out the time to make sure
    // that none comes.
    fnd::RunLoop::main().runUntil([&shown] { return shown.size() > 1; }, fnd::DefaultRunLoopMode, 0.3, 0.3);
    EXPECT_EQ(shown.size(), 1u);
    kit::testing::setAlertResponder(nullptr);
}

}  // namespace

namespace {

// Images another program promises: written by the source into the folder
// the canvas names when the drop happens, then placed.
class PromisedFileDropTest : public CanvasDropTest {
protected:
    // The writer holds a pointer to this fixture, so it is removed before anything else is taken
    // down.
    void TearDown() override {
        kit::testing::setFilePromiseWriter(nullptr);
        CanvasDropTest::TearDown();
    }
    // A drag from another program that promises a file of that name, dropped at a canvas point.
    void dropPromise(const std::string& name, draw::Point at) {
        // The pasteboard holds just the promised name. The file does not exist until the drop asks
        // for it.
        drag({kit::PasteboardTypeFilePromise}).setString(name, kit::PasteboardTypeFilePromise);
        dropped = drop(at);
        // Reading goes on after the drop has returned. The test first waits for it to end, then
        // runs the loop briefly so that what was read can be placed on the canvas.
        gvp::waitUntilDroppedFilesAreRead();
        fnd::RunLoop::main().runUntil([] { return false; }, fnd::DefaultRunLoopMode, 0.05, 0.05);
    }
    // The source: writes a red picture where it is asked to and notes where.
    void sourceWrites(double w, double h) {
        kit::testing::setFilePromiseWriter([this, w, h](const std::string& path) {
            written.push_back(path);
            const std::filesystem::path folder = std::filesystem::path(path).parent_path();
            // Noted while writing, because the folder is gone by the time the test could look. The
            // mask leaves the permission bits, ready to be compared with owner_all.
            folderMode = std::filesystem::status(folder).permissions() & std::filesystem::perms::all;
            std::ofstream(path, std::ios::binary) << pngBytes(w, h);
            return true;
        });
    }
    // Set by dropPromise(): the operation the view answered, known before the file has been read.
    kit::DragOperation dropped = kit::DragOperationNone;
    std::vector<std::string> written;
    std::filesystem::perms folderMode{};
};

TEST_F(PromisedFileDropTest, APromisedImageOnEmptyCanvasBecomesAnEmbeddedImageCentredOnTheDrop) {
    // Set before the drop, since the file is asked for during it.
    sourceWrites(40, 20);
    dropPromise("photo.png", {260, 200});
    EXPECT_EQ(dropped, kit::DragOperationCopy);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(std::filesystem::path(written[0]).filename(), "photo.png");
    EXPECT_EQ(folderMode, std::filesystem::perms::owner_all) << "a folder only this user can read";
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(written[0]).parent_path())) << "removed once read";
    ASSERT_EQ(canvas->graphics().size(), 2u);
    auto g = selectedOne();
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->imageFill());
    ASSERT_TRUE(g->imageFill()->imageReference());
    // The picture's own data has to be in the document, because the folder it was read from has
    // been removed.
    EXPECT_TRUE(g->imageFill()->imageReference()->originalData()) << "embedded: the file is gone";
    // Half the picture's height up and left of the drop, on the grid.
    const draw::Point o = g->geometricBounds().origin;
    // The picture is 20 high, so half is 10, and an origin near (250, 190) is expected. One grid
    // spacing of room allows for snapping.
    EXPECT_NEAR(o.x, 260 - 10, canvas->gridInfo().gridSpacing);
    EXPECT_NEAR(o.y, 200 - 10, canvas->gridInfo().gridSpacing);
    EXPECT_EQ(um->undoActionName(), "Dropped Image");
    um->undo();
    EXPECT_EQ(canvas->graphics().size(), 1u);
}

TEST_F(PromisedFileDropTest, APromisedImageOnAShapeBecomesItsImage) {
    // The same promise dropped on a shape fills that shape and adds no graphic, as with an
    // ordinary image file.
    sourceWrites(6, 6);
    dropPromise("tile.jpg.png", {120, 120});
    EXPECT_EQ(canvas->graphics().size(), 1u);
    EXPECT_TRUE(box->imageFill());
    EXPECT_EQ(um->undoActionName(), "Dropped Image");
}

// Three promises that test the folder and the outcome: a name that points outside, a file that is
// not delivered, and a name that isn't an image's. Whichever it is, the folder made for a written
// path must be gone afterwards.
TEST_F(PromisedFileDropTest, TheFileStaysInItsFolderAndOneThatNeverCameChangesNothing) {
    struct Case {
        const char* name;
        bool writes;
        const char* lands;  // the file name written; empty: nothing placed
    } cases[] = {
        {"../../outside.png", true, "outside.png"},
        {"never.png", false, ""},
        {"notes.txt", true, ""},  // not an image: left to the drag's other contents
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        written.clear();
        const std::size_t before = canvas->graphics().size();
        const bool writes = c.writes;
        kit::testing::setFilePromiseWriter([this, writes](const std::string& path) {
            written.push_back(path);
            if (writes) std::ofstream(path, std::ios::binary) << pngBytes(8, 8);
            return writes;
        });
        dropPromise(c.name, {260, 200});
        if (std::string(c.lands).empty()) {
            EXPECT_EQ(canvas->graphics().size(), before);
        } else {
            ASSERT_EQ(written.size(), 1u);
            EXPECT_EQ(std::filesystem::path(written[0]).filename(), c.lands);
            EXPECT_NE(written[0].find("ZorvDravel dropped files"), std::string::npos) << written[0];
            EXPECT_EQ(canvas->graphics().size(), before + 1);
        }
        for (const auto& path : written)
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(path).parent_path())) << path;
    }
}

}  // namespace
