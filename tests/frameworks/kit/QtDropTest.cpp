// Drag and drop events from Qt reaching the views of a window, and the drag
// image of a Qt drag.

#include <cairo.h>

#include "DropTargetSupport.h"
#include "KitTestEnvironment.h"
#include "draw/Image.h"
#include "kit/DragQt.h"
#include "kit/DraggingSession.h"
#include "kit/Pasteboard.h"
#include "kit/View.h"
#include "kit/Window.h"

using namespace kit;
using kit::dragqt::testing::DragEventKind;
using kit::dragqt::testing::sendDragEvent;
using draw::Point;
using draw::Rect;

namespace {

using Target = kittest::RecordingDropView;

using Calls = std::vector<std::string>;

class QtDrop : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        window = std::make_unique<Window>(Rect(100, 100, 400, 300));
        target = window->contentView()->addSubview(std::make_unique<Target>(Rect(200, 0, 200, 300)));
        target->registerForDraggedTypes({PasteboardTypeString});
        other = window->contentView()->addSubview(std::make_unique<Target>(Rect(0, 0, 200, 300)));
        other->registerForDraggedTypes({"com.example.other"});
        window->makeKeyAndOrderFront();
        text = {{Pasteboard::mimeTypeForType(PasteboardTypeString), "dropped text"}};
    }
    DragOperation send(DragEventKind k, Point p, DragOperation mask = DragOperationCopy | DragOperationMove) {
        return sendDragEvent(*window, k, p, text, mask);
    }
    std::unique_ptr<Window> window;
    Target* target = nullptr;
    Target* other = nullptr;
    std::vector<std::pair<std::string, std::string>> text;
};

TEST_F(QtDrop, QtDropReachesTheRegisteredViewWithItsData) {
    ASSERT_NE(window->nativeWindow(), nullptr);
    EXPECT_EQ(send(DragEventKind::Enter, Point(300, 250)), DragOperationCopy);
    EXPECT_EQ(send(DragEventKind::Move, Point(310, 240)), DragOperationCopy);
    EXPECT_EQ(target->location, Point(310, 240));  // window base coordinates, y up
    EXPECT_EQ(send(DragEventKind::Drop, Point(320, 230)), DragOperationCopy);
    EXPECT_EQ(target->calls, (Calls{"entered", "updated", "updated", "prepare", "perform", "conclude"}));
    EXPECT_EQ(target->dropped, "dropped text");
    EXPECT_EQ(target->location, Point(320, 230));
    // The drag's own operations were offered to the view (copy includes generic, move private).
    EXPECT_TRUE(target->mask & DragOperationCopy);
    EXPECT_TRUE(target->mask & DragOperationMove);
    EXPECT_FALSE(target->mask & DragOperationLink);
    EXPECT_TRUE(other->calls.empty());
}

TEST_F(QtDrop, MovingBetweenViewsAndLeavingTellsEachDestination) {
    // Over a view that takes other types: entering is still accepted (so later
    // moves arrive), with no operation.
    EXPECT_EQ(send(DragEventKind::Enter, Point(50, 50)), DragOperationNone);
    EXPECT_TRUE(other->calls.empty());
    EXPECT_EQ(send(DragEventKind::Move, Point(250, 50)), DragOperationCopy);
    EXPECT_EQ(send(DragEventKind::Move, Point(150, 50)), DragOperationNone);
    EXPECT_EQ(target->calls, (Calls{"entered", "exited"}));
    EXPECT_EQ(send(DragEventKind::Move, Point(250, 50)), DragOperationCopy);
    send(DragEventKind::Leave, Point());
    EXPECT_EQ(target->calls, (Calls{"entered", "exited", "entered", "exited"}));
    // A drop where nobody takes the data does nothing.
    EXPECT_EQ(send(DragEventKind::Enter, Point(50, 50)), DragOperationNone);
    EXPECT_EQ(send(DragEventKind::Drop, Point(50, 50)), DragOperationNone);
    EXPECT_EQ(target->calls.size(), 4u);
}

TEST_F(QtDrop, OperationsFollowTheSourceMaskAndRefusals) {
    // The view would copy or move; the drag only moves.
    target->answer = DragOperationCopy | DragOperationMove;
    send(DragEventKind::Enter, Point(300, 100), DragOperationMove);
    EXPECT_EQ(send(DragEventKind::Drop, Point(300, 100), DragOperationMove), DragOperationMove);

    // Only copying is allowed and the view wants to move: nothing is dropped.
    target->calls.clear();
    target->answer = DragOperationMove;
    EXPECT_EQ(send(DragEventKind::Enter, Point(300, 100), DragOperationCopy), DragOperationNone);
    EXPECT_EQ(send(DragEventKind::Drop, Point(300, 100), DragOperationCopy), DragOperationNone);
    EXPECT_EQ(target->calls, (Calls{"entered", "exited"}));

    // A view that refuses to perform the drop is told the drag exited.
    target->calls.clear();
    target->answer = DragOperationCopy;
    target->refuse = true;
    send(DragEventKind::Enter, Point(300, 100));
    EXPECT_EQ(send(DragEventKind::Drop, Point(300, 100)), DragOperationNone);
    EXPECT_EQ(target->calls, (Calls{"entered", "prepare", "perform", "exited"}));
}

TEST_F(QtDrop, AViewRemovedDuringTheDragIsNotToldAnyMore) {
    auto* doomed = window->contentView()->addSubview(std::make_unique<Target>(Rect(0, 250, 100, 50)));
    doomed->registerForDraggedTypes({PasteboardTypeString});
    EXPECT_EQ(send(DragEventKind::Enter, Point(50, 270)), DragOperationCopy);
    doomed->removeFromSuperview();  // destroyed
    // The drag goes on to the other target and leaves without touching the removed view.
    EXPECT_EQ(send(DragEventKind::Move, Point(300, 270)), DragOperationCopy);
    send(DragEventKind::Leave, Point());
    EXPECT_EQ(target->calls, (Calls{"entered", "exited"}));
}

std::shared_ptr<const draw::Image> solid(int w, int h, double r, double g, double b) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_paint(cr);
    cairo_destroy(cr);
    auto img = draw::Image::fromCairoSurface(s);
    cairo_surface_destroy(s);
    return img ? *img : nullptr;
}

TEST_F(QtDrop, DragImageCompositesTheItemsAtTheirFrames) {
    View* source = window->contentView()->addSubview(std::make_unique<View>(Rect(10, 20, 300, 200)));
    DraggingItem red, blue, none;
    red.image = solid(10, 10, 1, 0, 0);
    red.draggingFrame = Rect(0, 0, 40, 20);  // the image scaled to the frame
    blue.image = solid(30, 30, 0, 0, 1);
    blue.draggingFrame = Rect(60, 40, 30, 30);
    none.draggingFrame = Rect(500, 500, 10, 10);  // no image: not part of the picture
    Point hotspot;
    auto img = dragqt::dragImage(*source, {red, blue, none}, Point(20, 30), &hotspot);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->pixelWidth(), 90);
    EXPECT_EQ(img->pixelHeight(), 70);
    // Window (20, 30) is 10 right of the picture's left edge (window x 10) and
    // 60 below its top (window y 90).
    EXPECT_EQ(hotspot, Point(10, 60));
    EXPECT_EQ(img->colorAt(5, 65), (draw::Rgba8{255, 0, 0, 255}));   // red, bottom left
    EXPECT_EQ(img->colorAt(39, 51), (draw::Rgba8{255, 0, 0, 255}));
    EXPECT_EQ(img->colorAt(75, 15), (draw::Rgba8{0, 0, 255, 255}));  // blue, top right
    EXPECT_EQ(img->colorAt(50, 10).a, 0);                             // nothing between them
    EXPECT_FALSE(dragqt::dragImage(*source, {none}, Point(), nullptr));
}

}  // namespace
