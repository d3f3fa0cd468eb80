// A line label's Center on Current Segment and a linked image's entries in
// the canvas context menu: where the label goes (the end of the line goes
// to the last segment), and Open, Show in File Manager and Embed in
// Document on the image's file, the embedding undone and redone.

#include "CanvasCommandsTestSupport.h"

#include "DravelShapes/Connection.h"
#include "DravelShapes/ImageFill.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/ZDLinePositions.h"
#include "helpers.subproj/GraphicViewCommandSupport.h"
#include "kit/Event.h"
#include "kit/Window.h"
#include "kit/Workspace.h"

namespace {

using helperstest::CanvasCommandsTest;

kit::Event clickOn(GraphicView* gv, draw::Point canvasPoint) {
    return kit::Event::mouse(kit::EventType::RightMouseDown, gv->convertPointToView(canvasPoint, nullptr), gv->window(), 0, 1);
}

kit::Menu* submenuOf(kit::Menu& menu, const std::string& title) {
    for (const auto& item : menu.items())
        if (item->title() == title) return item->submenu();
    return nullptr;
}

kit::MenuItem* itemOf(kit::Menu& menu, const std::string& title) {
    for (const auto& item : menu.items())
        if (item->title() == title) return item.get();
    return nullptr;
}

TEST(LabelSegmentPositions, SegmentPositionsAndTheMiddleOfASegment) {
    // Three segments of lengths 10, 30 and 60.
    draw::BezierPath p;
    p.moveTo({0, 0});
    p.lineTo({10, 0});
    p.lineTo({40, 0});
    p.lineTo({100, 0});
    const double third = 1.0 / 3;
    struct Case {
        double position, segmentPosition, middle;
    };
    const Case cases[] = {
        {0, 0, 0.05},              // the first segment's middle is at 5 of 100
        {0.1, third, 0.25},        // the end of the first segment starts the second
        {0.25, 0.5, 0.25},
        {0.4, 2 * third, 0.7},     // the start of the last
        {1, 1, 0.7},               // the very end: the last segment
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(linepositions::segmentPositionForPosition(p, c.position), c.segmentPosition, 1e-9) << c.position;
        EXPECT_NEAR(linepositions::positionForSegmentPosition(p, c.segmentPosition), c.position, 1e-9) << c.position;
        EXPECT_NEAR(linepositions::middleOfSegmentAt(p, c.position), c.middle, 1e-9) << c.position;
    }
    // One segment: the middle of the line.
    draw::BezierPath one;
    one.moveTo({0, 0});
    one.lineTo({50, 0});
    EXPECT_NEAR(linepositions::middleOfSegmentAt(one, 0.9), 0.5, 1e-9);
    // Nothing to measure: the position stays.
    EXPECT_EQ(linepositions::segmentPositionForPosition(draw::BezierPath(), 0.3), 0.3);
    EXPECT_EQ(linepositions::middleOfSegmentAt(draw::BezierPath(), 0.3), 0.5);
}

TEST_F(CanvasCommandsTest, CenterOnCurrentSegmentPutsALabelInTheMiddleOfItsSegmentOnTheLine) {
    openCanvas();
    auto l = LineGraphic::lineWithPoints({{0, 300}, {100, 300}, {400, 300}});
    canvas->addGraphic(l, nullptr);
    auto label = l->createLabel(nullptr);
    auto c = label->labelConnection()->copy();
    c->setPosition(0.8);
    c->setOffset(6);
    label->setLabelConnection(c, nullptr);
    label->computeLabelLocation();
    settle();
    auto menu = canvascommands::contextMenuForEvent(*gv, clickOn(gv, label->center()));
    ASSERT_TRUE(menu);
    kit::Menu* position = submenuOf(*menu, "Label Position");
    ASSERT_TRUE(position);
    kit::MenuItem* segment = itemOf(*position, "Center on Current Segment");
    ASSERT_TRUE(segment);
    gv->perform(segment->action(), segment);
    um->endAutomaticGroupIfOpen();
    // The second segment runs from 100 to 400 of 400: its middle is at 250.
    EXPECT_NEAR(label->labelConnection()->position(), 250.0 / 400, 1e-9);
    EXPECT_EQ(label->labelConnection()->offset(), 0);
    EXPECT_EQ(um->undoActionName(), "Label Position");
    um->undo();
    EXPECT_EQ(label->labelConnection()->position(), 0.8);
    EXPECT_EQ(label->labelConnection()->offset(), 6);
    // No linked image: no Linked Image entry.
    EXPECT_FALSE(submenuOf(*menu, "Linked Image"));
}

TEST_F(CanvasCommandsTest, ALinkedImageOpensShowsItsFileAndIsEmbeddedAsOneUndoableStep) {
    openCanvas();
    auto g = std::dynamic_pointer_cast<SolidGraphic>(box(100, 100, 80, 60));
    ASSERT_TRUE(g);
    std::vector<std::uint8_t> pixels(4 * 4 * 4, 0xff);
    auto image = draw::Image::fromBitmap(4, 4, 16, pixels.data());
    ASSERT_TRUE(image.ok());
    auto ref = ImageReference::referenceWithImage(image.value());
    ref->setLinkedPath("/tmp/picture.png");
    g->setImageFill(std::make_shared<ImageFill>(ref), nullptr);
    settle();
    std::vector<std::pair<std::string, std::vector<std::string>>> calls;
    kit::testing::setWorkspaceRecorder([&](const std::string& op, const std::vector<std::string>& args) {
        calls.push_back({op, args});
    });
    auto menu = canvascommands::contextMenuForEvent(*gv, clickOn(gv, g->center()));
    ASSERT_TRUE(menu);
    kit::Menu* linked = submenuOf(*menu, "Linked Image");
    ASSERT_TRUE(linked);
    ASSERT_EQ(linked->numberOfItems(), 3u);
    EXPECT_EQ(linked->itemAt(0)->title(), "Open");
    EXPECT_EQ(linked->itemAt(1)->title(), "Show in File Manager");
    EXPECT_EQ(linked->itemAt(2)->title(), "Embed in Document");
    gv->perform(linked->itemAt(0)->action(), linked->itemAt(0));
    gv->perform(linked->itemAt(1)->action(), linked->itemAt(1));
    kit::testing::setWorkspaceRecorder(nullptr);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].first, "openFile");
    EXPECT_EQ(calls[1].first, "reveal");
    EXPECT_FALSE(um->canUndo());  // opening and showing change nothing
    gv->perform(linked->itemAt(2)->action(), linked->itemAt(2));
    um->endAutomaticGroupIfOpen();
    EXPECT_EQ(ref->linkedPath(), "");
    EXPECT_EQ(um->undoActionName(), "Image Embed");
    um->undo();
    EXPECT_EQ(ref->linkedPath(), "/tmp/picture.png");
    um->redo();
    EXPECT_EQ(ref->linkedPath(), "");
    // Embedded, the graphic has no Linked Image entry any more.
    menu = canvascommands::contextMenuForEvent(*gv, clickOn(gv, g->center()));
    EXPECT_FALSE(submenuOf(*menu, "Linked Image"));
}

}  // namespace
