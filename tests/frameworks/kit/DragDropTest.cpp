/*
 * Runs simulated drags over a window and compares what the views, the drag source and the session
 * report with what the test expects. The fixture builds one window with two drop targets that
 * accept different types. Some tests drop a bare pasteboard, while others begin a session from a
 * view and drop that session's own pasteboard, so the source's allowed operations and the
 * picture's place come into play. Recorded calls pile up in the views, so a test that runs several
 * drags on one view must clear them or count on from the earlier ones.
 */
#include <cairo.h>

#include "DropTargetSupport.h"
#include "KitTestEnvironment.h"
#include "draw/Image.h"
#include "kit/DraggingSession.h"
#include "kit/Event.h"
#include "kit/Pasteboard.h"
#include "kit/View.h"
#include "kit/Window.h"

using namespace kit;
using draw::Point;
using draw::Rect;

namespace {

using DropView = kittest::RecordingDropView;

// Answers for the dragging side: it gives the same mask whatever the context, and keeps the
// operation the session ended with.
class Source : public DraggingSource {
public:
    DragOperation allowed = DragOperationCopy | DragOperationMove;
    // Empty until the session ends, so a drag still running can be told from one that ended with
    // DragOperationNone.
    std::optional<DragOperation> ended;
    DragOperation sourceOperationMaskForDraggingContext(DraggingSession&, DraggingContext) override { return allowed; }
    void draggingSessionEnded(DraggingSession&, Point, DragOperation op) override { ended = op; }
};

class DragDrop : public kittest::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        window = std::make_unique<Window>(Rect(100, 100, 400, 300));
        // A registered target holding an unregistered child: drops on the child reach the parent.
        target = window->contentView()->addSubview(std::make_unique<DropView>(Rect(200, 0, 200, 300)));
        target->registerForDraggedTypes({PasteboardTypeString});
        child = target->addSubview(std::make_unique<View>(Rect(10, 10, 50, 50)));
        other = window->contentView()->addSubview(std::make_unique<DropView>(Rect(0, 0, 200, 300)));
        other->registerForDraggedTypes({"com.example.other"});
        window->makeKeyAndOrderFront();
    }
    // Owns the views below through its content view; the raw pointers are valid only while the
    // window lives.
    std::unique_ptr<Window> window;
    DropView* target = nullptr;
    DropView* other = nullptr;
    View* child = nullptr;
};

}  // namespace

TEST_F(DragDrop, SimulatedDropReachesTheRegisteredViewThroughEveryStep) {
    Pasteboard& pb = Pasteboard::withUniqueName();
    pb.declareTypes({PasteboardTypeString}, nullptr);
    pb.setString("hello");
    // The child covers x 210 to 260 and y 10 to 60 in the window, so this point is on the child
    // and the drop has to climb to its parent. The source offers copy and move, the view answers
    // copy, and copy is the result.
    DragOperation op = kit::testing::simulateDrop(*window, Point(220, 20), pb, DragOperationCopy | DragOperationMove);
    EXPECT_EQ(op, DragOperationCopy);
    EXPECT_EQ(target->calls, (std::vector<std::string>{"entered", "prepare", "perform", "conclude"}));
    EXPECT_EQ(target->dropped, "hello");
    EXPECT_EQ(target->location, Point(220, 20));
    EXPECT_EQ(target->mask, DragOperationCopy | DragOperationMove);
    EXPECT_EQ(target->source, nullptr);  // not from a drag of this program
    EXPECT_TRUE(other->calls.empty());   // it did not register the string type

    // Over the view that wants another type: nothing takes the drop.
    EXPECT_EQ(kit::testing::simulateDrop(*window, Point(50, 50), pb, DragOperationEvery), DragOperationNone);
    EXPECT_TRUE(other->calls.empty());
}

TEST_F(DragDrop, RefusalsAndOperationsOutsideTheMaskDropNothing) {
    Pasteboard& pb = Pasteboard::withUniqueName();
    pb.declareTypes({PasteboardTypeString}, nullptr);
    pb.setString("x");
    // Move is not in the copy-only mask, so the drag leaves after "entered" and neither prepare
    // nor perform is called.
    target->answer = DragOperationMove;  // not offered by the source
    EXPECT_EQ(kit::testing::simulateDrop(*window, Point(300, 100), pb, DragOperationCopy), DragOperationNone);
    EXPECT_EQ(target->calls, (std::vector<std::string>{"entered", "exited"}));

    target->calls.clear();
    target->answer = DragOperationCopy;
    // The refusal comes only from performDragOperation, after prepare has agreed, so the view is
    // told "exited" in place of "conclude".
    target->refuse = true;
    EXPECT_EQ(kit::testing::simulateDrop(*window, Point(300, 100), pb, DragOperationCopy), DragOperationNone);
    EXPECT_EQ(target->calls, (std::vector<std::string>{"entered", "prepare", "perform", "exited"}));

    target->calls.clear();
    EXPECT_EQ(kit::testing::simulateDragOver(*window, Point(300, 100), pb, DragOperationCopy), DragOperationCopy);
    EXPECT_EQ(target->calls, (std::vector<std::string>{"entered", "updated", "exited"}));
}

TEST_F(DragDrop, SessionFromAViewIsTheDropsSourceAndEndsWithTheOperation) {
    // Declared before the session, which is handed its address, so it is destroyed after the
    // session.
    Source source;
    source.allowed = DragOperationMove;
    target->answer = DragOperationCopy | DragOperationMove;
    DraggingItem item;
    item.pasteboardData = {{PasteboardTypeString, "dragged text"}, {"com.example.other", "o"}};
    item.draggingFrame = Rect(0, 0, 20, 20);
    Event down = Event::mouse(EventType::LeftMouseDragged, Point(30, 30), window.get());
    std::optional<DragOperation> handler;
    auto session = beginDraggingSession(*other, {item}, down, &source);
    session->setEndedHandler([&](DragOperation op) { handler = op; });
    ASSERT_EQ(currentDraggingSession(), session.get());
    Pasteboard& drag = session->draggingPasteboard();
    EXPECT_EQ(drag.name(), PasteboardNameDrag);
    EXPECT_EQ(*drag.stringForType(), "dragged text");

    // The simulated drop offers every operation, the source narrows that to move, and the target's
    // answer of copy or move leaves move. Finishing the drop also ends the session.
    DragOperation op = kit::testing::simulateDrop(*window, Point(250, 250), drag, DragOperationEvery);
    EXPECT_EQ(op, DragOperationMove);  // the source allows only moving
    EXPECT_EQ(target->source, other);
    // The shared pointer keeps the ended session readable, so its number can still be compared.
    EXPECT_EQ(target->sequence, session->draggingSequenceNumber());
    EXPECT_EQ(source.ended, std::optional<DragOperation>(DragOperationMove));
    EXPECT_EQ(handler, std::optional<DragOperation>(DragOperationMove));
    EXPECT_EQ(currentDraggingSession(), nullptr);

    // A cancelled session ends with no operation, once.
    Source s2;
    auto cancelled = beginDraggingSession(*other, {item}, down, &s2);
    cancelDraggingSession();
    cancelDraggingSession();
    EXPECT_EQ(s2.ended, std::optional<DragOperation>(DragOperationNone));
    EXPECT_TRUE(cancelled->hasEnded());
}

namespace {

// Asks, at each step of a drag over it, where the drag's picture is, and
// hides it while the drag is over it.
class PictureWatchingView : public DropView {
public:
    using DropView::DropView;
    std::vector<std::optional<Rect>> frames;
    std::vector<bool> hiddenDuring;
    // The base call is an argument, so it has recorded the step before watch reads the frame and
    // hides the picture.
    DragOperation draggingEntered(DraggingInfo& info) override { return watch(info, DropView::draggingEntered(info)); }
    DragOperation draggingUpdated(DraggingInfo& info) override { return watch(info, DropView::draggingUpdated(info)); }
    void draggingExited(DraggingInfo* info) override {
        // The info may be null on exit, and then there is no drag to show the picture for.
        if (info) setDraggedImageHidden(*info, false);
        DropView::draggingExited(info);
    }
    // Adds a frame but leaves hiddenDuring alone, so the two lists differ in length after a drop.
    bool performDragOperation(DraggingInfo& info) override {
        frames.push_back(draggedImageFrame(info));
        return DropView::performDragOperation(info);
    }

private:
    DragOperation watch(DraggingInfo& info, DragOperation answer) {
        frames.push_back(draggedImageFrame(info));
        setDraggedImageHidden(info, true);
        // The session is tested first because a drag from a bare pasteboard can arrive with none
        // current; false is recorded then.
        hiddenDuring.push_back(currentDraggingSession() && currentDraggingSession()->isDraggedImageHidden());
        return answer;
    }
};

// Makes a blank picture of the given size, or null if the image can't be made. The surface
// reference taken here is released once the image has been built.
std::shared_ptr<const draw::Image> block(int w, int h) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    auto img = draw::Image::fromCairoSurface(s);
    cairo_surface_destroy(s);
    return img ? *img : nullptr;
}

}  // namespace

TEST_F(DragDrop, ADestinationKnowsWhereTheDragsPictureIsAndMayHideIt) {
    // Has the same frame as target and accepts the same type, but was added later, so it lies in
    // front and gets the drag.
    auto* watcher = window->contentView()->addSubview(std::make_unique<PictureWatchingView>(Rect(200, 0, 200, 300)));
    watcher->registerForDraggedTypes({PasteboardTypeString});
    Source source;
    DraggingItem item;
    item.pasteboardData = {{PasteboardTypeString, "dragged"}};
    item.image = block(40, 30);
    item.draggingFrame = Rect(20, 10, 40, 30);  // in other's coordinates, which are the window's
    // Pressed 5 right of the picture's left edge and 10 above its bottom.
    Event down = Event::mouse(EventType::LeftMouseDragged, Point(25, 20), window.get());
    auto session = beginDraggingSession(*other, {item}, down, &source);
    Pasteboard& drag = session->draggingPasteboard();
    EXPECT_EQ(kit::testing::simulateDragOver(*window, Point(300, 100), drag, DragOperationEvery), DragOperationCopy);
    // One frame from entering and one from the update.
    ASSERT_EQ(watcher->frames.size(), 2u);
    // The pointer keeps its place in the picture.
    EXPECT_EQ(watcher->frames[0], std::optional<Rect>(Rect(295, 90, 40, 30)));
    EXPECT_EQ(watcher->hiddenDuring, (std::vector<bool>{true, true}));
    EXPECT_FALSE(session->isDraggedImageHidden()) << "shown again once the drag left the view";

    kit::testing::simulateDrop(*window, Point(250, 200), drag, DragOperationEvery);
    // The drop adds two more, on entering and on performing, so index 3 is the place at the moment
    // of the drop: (250 - 5, 200 - 10).
    ASSERT_EQ(watcher->frames.size(), 4u);
    EXPECT_EQ(watcher->frames[3], std::optional<Rect>(Rect(245, 190, 40, 30)));

    // A drag from another program: its picture is not known.
    Pasteboard& foreign = Pasteboard::withUniqueName();
    foreign.declareTypes({PasteboardTypeString}, nullptr);
    foreign.setString("from elsewhere");
    // The drop before this one ended the session, so no picture is left for this drag to be
    // matched with.
    kit::testing::simulateDrop(*window, Point(250, 200), foreign, DragOperationEvery);
    EXPECT_EQ(watcher->frames.back(), std::nullopt);
}
