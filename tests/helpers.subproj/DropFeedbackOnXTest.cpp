// Graphics dragged from another window onto the canvas through a real drag
// on an X server (xdotool moves the pointer, Qt runs the drag): while the
// pointer rests over the canvas the view shows its own half-transparent
// picture where the graphics will land, in place of the drag's picture, and
// the graphics land exactly under the picture the drag showed. Runs through
// drop_feedback_on_x.sh (xcb platform); elsewhere, or without xdotool and
// ImageMagick's import, it is skipped.

#include "gadgets.subproj/ToolCanvasHost.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "DravelShapes/ImageFill.h"
#include "DravelShapes/ShapedGraphic.h"
#include "canvas/GraphicView.h"
#include "draw/Image.h"
#include "draw/ImageEncoders.h"
#include "draw/Targets.h"
#include "foundation/UndoManager.h"
#include "foundation/Value.h"
#include "helpers.subproj/GraphicViewPasteboard.h"
#include "helpers.subproj/PasteboardHelper.h"
#include "kit/DraggingSession.h"
#include "kit/Event.h"
#include "kit/Pasteboard.h"
#include "kit/Screen.h"
#include "kit/View.h"
#include "kit/Window.h"
#include "tests/helpers.subproj/DirectSaveSource.h"

namespace {

namespace gvp = GraphicViewPasteboard;
using draw::Point;
using draw::Rect;

std::string shell(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
        ::pclose(p);
    }
    return out;
}

std::string redPNG(double w, double h) {
    draw::BitmapOptions options;
    options.background = draw::Color::calibratedRGB(1, 0, 0, 1);
    auto bitmap = draw::BitmapTarget::create({w, h}, options);
    auto bytes = draw::encodeImage((*bitmap)->pixels(), draw::ImageFormat::PNG);
    return std::string(bytes->begin(), bytes->end());
}

// A window that starts a drag of one graphic when pressed: its picture is a
// red block over the graphic's drawing bounds, where the view shows it.
class GraphicSource : public kit::View, public kit::DraggingSource {
public:
    GraphicSource(const Rect& frame, std::vector<std::pair<std::string, std::string>> data, Rect pictureFrame)
        : View(frame), data_(std::move(data)), pictureFrame_(pictureFrame) {}
    void mouseDown(const kit::Event& press) override {
        kit::DraggingItem item;
        item.pasteboardData = data_;
        item.draggingFrame = pictureFrame_;
        auto png = redPNG(pictureFrame_.width(), pictureFrame_.height());
        auto image = draw::Image::fromData(fnd::Bytes(png.begin(), png.end()));
        if (image) item.image = *image;
        kit::beginDraggingSession(*this, {std::move(item)}, press, this);
    }
    kit::DragOperation sourceOperationMaskForDraggingContext(kit::DraggingSession&, kit::DraggingContext) override {
        return kit::DragOperationCopy;
    }

private:
    std::vector<std::pair<std::string, std::string>> data_;
    Rect pictureFrame_;
};

class DropFeedbackOnX : public canvashost::ToolCanvasHostTest {
protected:
    void SetUp() override {
        ToolCanvasHostTest::SetUp();
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        if (!platform || std::string(platform) != "xcb" || !std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs a real X server";
        if (shell("command -v xdotool").empty() || shell("command -v import").empty())
            GTEST_SKIP() << "needs xdotool and ImageMagick's import";
        fnd::RunLoop::main().setClock(std::make_shared<fnd::SteadyClock>());
        gvp::registerCommands();
    }
    void TearDown() override {
        gvp::setImageRenderer({});
        ToolCanvasHostTest::TearDown();
    }
    // The canvas window at that frame, its canvas view filling it and taking
    // drops, as the window's view controller sets it up.
    kit::Window* canvasWindowAt(const Rect& frame) {
        window()->setFrame(frame, true);
        scroll->setFrame(window()->contentView()->bounds());
        gv->registerForDragTypes();
        return window();
    }
    // Runs the loop for that long of its clock: the pointer and the drag act meanwhile.
    void settle(double seconds) {
        auto& loop = fnd::RunLoop::main();
        const double until = loop.now() + seconds;
        while (loop.now() < until) app->runFor(0.05);
    }
    // A screen rectangle (kit's, bottom-left origin) as X pixels from the top left.
    static Rect onX(const Rect& r, double screenHeight) {
        return {r.minX(), screenHeight - r.maxY(), r.width(), r.height()};
    }
};

TEST_F(DropFeedbackOnX, TheCanvasShowsWhereDraggedGraphicsLandAndTheyLandUnderTheDragsPicture) {
    // The destination: a window with its canvas.
    kit::Window* docWindow = canvasWindowAt(Rect(500, 100, 700, 600));
    docWindow->makeKeyAndOrderFront();
    GraphicView* view = gv;
    view->undoManager()->setGroupsByEvent(false);

    // The dragged circle and what a drag of it carries.
    ZDPortfolio other;
    auto from = other.addModelWithUndoManager(nullptr);
    auto circle = ShapedGraphic::graphicWithShapeName("Circle", {0, 0, 120, 80});
    from->addGraphic(circle, nullptr);
    const Rect D = ZDModel::integralDrawingBoundsForGraphics({circle});
    kit::Pasteboard& carrier = kit::Pasteboard::withUniqueName();
    PasteboardHelper::pasteboardHelper()->loadGraphics({circle}, std::nullopt, 1.0, carrier);
    std::vector<std::pair<std::string, std::string>> data;
    for (const auto& type : carrier.types())
        if (auto bytes = carrier.dataForType(type)) data.emplace_back(type, *bytes);
    carrier.releaseGlobally();
    ASSERT_FALSE(data.empty());
    // The canvas's own picture of dragged graphics: red, drawn half transparent.
    gvp::setImageRenderer([D](const gvp::RenderRequest&) -> std::optional<std::string> {
        return redPNG(D.width(), D.height());
    });

    // The source window, left of the document; its picture at (40, 40) in it.
    const Rect pictureFrame{40, 40, D.width(), D.height()};
    kit::Window source(Rect(50, 300, 300, 300), kit::WindowStyle::Standard);
    source.setTitle("Drag source");
    source.setContentView(std::make_unique<GraphicSource>(Rect(0, 0, 300, 300), data, pictureFrame));
    source.makeKeyAndOrderFront(nullptr);
    // The window manager may still be placing either window on a loaded
    // machine: wait until both frames hold still before aiming at them.
    Rect lastDoc = docWindow->frame(), lastSource = source.frame();
    for (int i = 0; i < 15; ++i) {
        settle(0.4);
        if (docWindow->frame() == lastDoc && source.frame() == lastSource) break;
        lastDoc = docWindow->frame();
        lastSource = source.frame();
    }

    const double screenHeight = source.screen().frame().height();
    // Pressed 15 points in from the picture's left edge and 20 below its top:
    // far from its centre, so a landing centred on the pointer shows.
    const Point pressInWindow{pictureFrame.minX() + 15, pictureFrame.maxY() - 20};
    const Point press = source.convertPointToScreen(pressInWindow);
    const Rect canvasOnScreen = docWindow->convertRectToScreen(view->convertRectToView(view->visibleRect(), nullptr));
    const Point drop{canvasOnScreen.minX() + 250, canvasOnScreen.maxY() - 200};
    const std::string shot = ::testing::TempDir() + "/drop-feedback-on-x.png";
    std::filesystem::remove(shot);
    auto at = [&](Point p) {
        return std::to_string(int(std::lround(p.x))) + " " + std::to_string(int(std::lround(screenHeight - p.y)));
    };
    // The picture rests over the canvas while the screen is taken, then the button goes up there.
    shell("(xdotool mousemove " + at(press) + " sleep 0.3 mousedown 1 sleep 0.3 mousemove " +
          at({press.x + 20, press.y - 10}) + " sleep 0.2 mousemove " + at({drop.x - 60, drop.y + 20}) +
          " sleep 0.2 mousemove " + at({drop.x - 1, drop.y}) + " sleep 0.2 mousemove " + at(drop) +
          " sleep 0.8; import -window root " + shot + "; sleep 0.2; xdotool mouseup 1) >/dev/null 2>&1 &");
    settle(4.0);

    ASSERT_EQ(canvas->graphics().size(), 1u) << "the circle was dropped";
    const std::shared_ptr<Graphic> landed = canvas->graphics().front();
    const Rect landedOnScreen = docWindow->convertRectToScreen(
        view->convertRectToView(ZDModel::integralDrawingBoundsForGraphics({landed}), nullptr));
    // Where the drag's picture was: the pointer keeps its place in it.
    const Rect pictureOnScreen{drop.x - (pressInWindow.x - pictureFrame.minX()),
                               drop.y - (pressInWindow.y - pictureFrame.minY()), D.width(), D.height()};
    EXPECT_NEAR(landedOnScreen.minX(), pictureOnScreen.minX(), 1.5);
    EXPECT_NEAR(landedOnScreen.minY(), pictureOnScreen.minY(), 1.5);

    // The screen while the pointer rested: inside the landing place the
    // canvas's half-transparent red, not the source window's opaque red
    // picture (which the drag shows elsewhere), not white.
    std::ifstream in(shot, std::ios::binary);
    ASSERT_TRUE(in.good()) << "no screenshot was taken";
    const std::string png{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto image = draw::Image::fromData(fnd::Bytes(png.begin(), png.end()));
    ASSERT_TRUE(image && *image);
    auto bitmap = (*image)->rasterize(1.0);
    ASSERT_TRUE(bitmap && *bitmap);
    const draw::BitmapView px = (**bitmap).bitmap();
    const Rect r = onX(landedOnScreen, screenHeight);
    // Three points inside the landing rectangle, away from its outline.
    for (const Point p : {Point{r.midX(), r.midY()}, Point{r.minX() + 12, r.minY() + 12},
                          Point{r.maxX() - 12, r.maxY() - 12}}) {
        SCOPED_TRACE(std::to_string(int(p.x)) + ", " + std::to_string(int(p.y)));
        const int x = int(p.x), y = int(p.y);
        ASSERT_TRUE(x >= 0 && y >= 0 && x < px.width && y < px.height);
        const std::uint32_t argb = *reinterpret_cast<const std::uint32_t*>(px.data + y * px.stride + x * 4);
        const int red = (argb >> 16) & 0xff, green = (argb >> 8) & 0xff, blue = argb & 0xff;
        EXPECT_GT(red, 200);
        EXPECT_GT(green, 80) << "opaque red: the source's own picture covers the canvas";
        EXPECT_LT(green, 180) << "no picture of the graphics where they land";
        EXPECT_NEAR(green, blue, 30);
    }
}

// Another program drags an image it promises (as a browser does) onto the
// canvas: the canvas names a file in a private folder of its own, the source
// writes it there, and the image lands where it was dropped.
TEST_F(DropFeedbackOnX, AnImageAnotherProgramPromisesIsWrittenWhereTheCanvasAsksAndLands) {
    kit::Window* docWindow = canvasWindowAt(Rect(300, 100, 700, 600));
    docWindow->makeKeyAndOrderFront();
    GraphicView* view = gv;
    view->undoManager()->setGroupsByEvent(false);
    settle(1.5);

    const double screenHeight = docWindow->screen().frame().height();
    const Rect canvasOnScreen = docWindow->convertRectToScreen(view->convertRectToView(view->visibleRect(), nullptr));
    const Point drop{canvasOnScreen.minX() + 200, canvasOnScreen.maxY() - 150};
    const std::string png = redPNG(60, 40);
    DirectSaveDrop result;
    bool done = false;
    std::thread source([&] {
        result = dropPromisedFile(std::getenv("DISPLAY"), int(std::lround(drop.x)),
                                  int(std::lround(screenHeight - drop.y)), "promised.png", png, 10.0);
        done = true;
    });
    auto& loop = fnd::RunLoop::main();
    const double until = loop.now() + 12.0;
    while (!done && loop.now() < until) app->runFor(0.05);
    source.join();
    gvp::waitUntilDroppedFilesAreRead();
    settle(0.3);

    EXPECT_TRUE(result.entered) << "the canvas takes a promised image";
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(result.askedFor.rfind("file://", 0), 0u) << result.askedFor;
    EXPECT_NE(result.askedFor.find("ZorvDravel%20dropped%20files"), std::string::npos) << result.askedFor;
    ASSERT_FALSE(result.writtenPath.empty()) << "the source was asked for the file";
    EXPECT_EQ(std::filesystem::path(result.writtenPath).filename(), "promised.png");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(result.writtenPath).parent_path()))
        << "the folder goes once the file is read";
    ASSERT_EQ(canvas->graphics().size(), 1u);
    const auto& g = canvas->graphics().front();
    ASSERT_TRUE(g->imageFill());
    EXPECT_EQ(view->undoManager()->undoActionName(), "Dropped Image");
    // Centred near the drop: half its height up and left of it, on the grid.
    const Point at = view->convertPointFromView(docWindow->convertPointFromScreen(drop), nullptr);
    const double grid = canvas->gridInfo().gridSpacing;
    EXPECT_NEAR(g->geometricBounds().minX(), at.x - 20, grid);
    EXPECT_NEAR(g->geometricBounds().minY(), at.y - 20, grid);
    shell("import -window root " + ::testing::TempDir() + "/promised-drop-on-x.png");
}

}  // namespace
