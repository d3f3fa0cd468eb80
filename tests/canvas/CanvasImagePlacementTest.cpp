// Moving the image inside a mask (Shift keeps one axis with a 50-point lead,
// offsets clamped) and resizing its box by one of eight knobs (1-point
// minimum, Shift keeping proportions, Option about the centre), as steps and
// through the press on a crop being edited, flipped graphics included.

#include "support/CanvasHost.h"

#include "DravelShapes/ImageFill.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/SolidGraphic.h"
#include "canvas/GraphicViewInteraction.h"
#include "draw/Targets.h"

using namespace canvashost;
using namespace canvasinteraction;

namespace {

const draw::Rect kBounds{100, 100, 100, 80};
const draw::Rect kImage{120, 120, 60, 40};  // 60 x 40, centred in kBounds

TEST(ImageMoveSteps, ShiftKeepsOneAxisAndTheLastAxisLeadsByFifty) {
    struct Case {
        std::vector<draw::Point> path;  // pointer positions relative to the press
        bool horizontal;                // the axis kept at the last one
    } cases[] = {
        {{{10, 5}}, true},
        {{{5, 5}}, false},  // a tie goes to the vertical
        {{{10, 5}, {10, 59}}, true},
        {{{10, 5}, {10, 60}}, false},  // 50 more than the horizontal: now vertical
        {{{5, 10}, {60, 10}}, false},  // exactly 50 more is not enough back
        {{{5, 10}, {61, 10}}, true},
    };
    for (const auto& c : cases) {
        ImageMoveBias bias;
        const draw::Point from{150, 140};
        draw::Point o;
        for (draw::Point d : c.path) o = imageMoveOffset(kImage, kBounds, false, from, {from.x + d.x, from.y + d.y}, true, bias);
        const draw::Point last = c.path.back();
        // One copy travels (60 + 100) / 2 across and (40 + 80) / 2 up and down.
        const draw::Point expected = c.horizontal ? draw::Point{last.x / 80, 0} : draw::Point{0, -last.y / 60};
        EXPECT_TRUE(draw::nearlyEqual(o, expected, 1e-12)) << c.path.size() << " " << last.x << "," << last.y;
    }
}

TEST(ImageMoveSteps, AFarDragStaysWithinTheUnitRangeAndATiledImageTravelsLess) {
    ImageMoveBias bias;
    EXPECT_EQ(imageMoveOffset(kImage, kBounds, false, {0, 0}, {5000, -5000}, false, bias), (draw::Point{1, 1}));
    EXPECT_EQ(imageMoveOffset(kImage, kBounds, false, {0, 0}, {-5000, 5000}, false, bias), (draw::Point{-1, -1}));
    // Tiled: (100 - 60) / 2 across.
    EXPECT_TRUE(draw::nearlyEqual(imageMoveOffset(kImage, kBounds, true, {0, 0}, {10, 0}, false, bias), draw::Point{0.5, 0}));
}

TEST(ImageResizeSteps, EdgesCornersShiftAndOption) {
    ImageResizeStart st;
    st.natural = {60, 40};
    st.bounds = kBounds;
    struct Case {
        int knob;  // in the image frame, y up
        draw::Point delta;
        bool shift, option;
        draw::Size scale;
        draw::Point offset;
    } cases[] = {
        // The left edge past the right one: 1 point wide; the right edge stays.
        {2, {100, 0}, false, false, {1.0 / 60, 1}, {29.5 / 50.5, 0}},
        // The right edge past the left one: 1 as well.
        {6, {-100, 0}, false, false, {1.0 / 60, 1}, {-29.5 / 50.5, 0}},
        // Shift with the bottom edge drives x from y; with the left edge y from x.
        {8, {0, 20}, true, false, {0.5, 0.5}, {0, 10.0 / 50}},
        {2, {30, 0}, true, false, {0.5, 0.5}, {15.0 / 65, 0}},
        // Option: about the centre, the offset kept; never under 1 point.
        {6, {10, 0}, false, true, {80.0 / 60, 1}, {0, 0}},
        {6, {-50, 0}, false, true, {1.0 / 60, 1}, {0, 0}},
        {1, {40, 30}, false, true, {1.0 / 60, 1.0 / 40}, {0, 0}},
        // Shift with a corner keeps the proportions along the diagonal.
        {5, {30, 0}, true, false, {1, 1}, {0, 0}},
        {5, {0, 20}, true, false, {1.5, 1.5}, {15.0 / 95, 10.0 / 70}},
        {3, {0, 20}, true, false, {1.5, 1.5}, {-15.0 / 95, 10.0 / 70}},
        // A top-right corner into the box: the bottom-left stays.
        {5, {-30, -20}, false, false, {0.5, 0.5}, {-15.0 / 65, -10.0 / 50}},
    };
    for (const auto& c : cases) {
        st.knob = c.knob;
        const auto r = imageResizeStep(st, c.delta, c.shift, c.option);
        EXPECT_TRUE(draw::nearlyEqual(r.scale, c.scale, 1e-12)) << c.knob << " " << c.delta.x << "," << c.delta.y;
        EXPECT_TRUE(draw::nearlyEqual(r.offset, c.offset, 1e-12)) << c.knob << " " << c.delta.x << "," << c.delta.y;
    }
}

TEST(ImageResizeSteps, ATiledImageAsWideAsTheGraphicKeepsItsOffset) {
    ImageResizeStart st;
    st.natural = {60, 40};
    st.bounds = kBounds;
    st.tiled = true;
    st.offset = {0.3, 0};
    st.knob = 6;
    const auto r = imageResizeStep(st, {40, 0}, false, false);  // 100 wide, the graphic's width
    EXPECT_DOUBLE_EQ(r.scale.width, 100.0 / 60);
    EXPECT_DOUBLE_EQ(r.offset.x, 0.3);
}

TEST(ImageResizeSteps, ViewKnobsMirrorIntoTheImageFrame) {
    const int expected[9] = {0, 3, 2, 1, 8, 7, 6, 5, 4};
    for (int k = 0; k <= 8; ++k) EXPECT_EQ(imageFrameKnob(k), expected[k]) << k;
    EXPECT_EQ(imageFrameKnob(9), 0);
}

draw::Image::Ptr image60x40() {
    auto bitmap = draw::BitmapTarget::create({60, 40});
    EXPECT_TRUE(bitmap);
    return *(*bitmap)->makeImage();
}

class ImagePlacement : public WindowAreaCanvasHostTest {
protected:
    void SetUp() override {
        WindowAreaCanvasHostTest::SetUp();
        box = addBox(canvas, 100, 100);
        box->setBounds(kBounds, nullptr);
        solid = static_cast<SolidGraphic*>(box.get());
        solid->setImageFill(std::make_shared<ImageFill>(ImageReference::referenceWithImage(image60x40()), ImageFill::Natural), nullptr);
        sel->clearAndSelectGraphic(box);
        endTurn();
        undo->removeAllActions();
        gv->editCropping(nullptr);
    }
    // The image's centre where it is drawn on the canvas.
    draw::Point shownCentre() const {
        return box->transform().transformPoint(solid->imageFill()->imageRectInBounds(box->geometricBounds()).center());
    }
    std::shared_ptr<Graphic> box;
    SolidGraphic* solid = nullptr;
};

TEST_F(ImagePlacement, AFlippedGraphicsImageFollowsThePointer) {
    solid->setFlippedHorizontally(true, nullptr);
    solid->setFlippedVertically(true, nullptr);
    endTurn();
    undo->removeAllActions();
    const draw::Point before = shownCentre();
    dragPath({150, 140}, {{160, 140}, {170, 150}});
    EXPECT_TRUE(draw::nearlyEqual(shownCentre(), draw::Point{before.x + 20, before.y + 10}, 1e-9));
    EXPECT_EQ(box->geometricBounds(), kBounds);
    EXPECT_EQ(undo->undoActionName(), "Move Image");
    undo->undo();
    EXPECT_TRUE(draw::nearlyEqual(shownCentre(), before, 1e-9));
}

TEST_F(ImagePlacement, AnEdgeKnobWidensTheBoxWithTheOppositeEdgeStayingAndUndoRedoIsOneStep) {
    const draw::Rect image = solid->imageFill()->imageRectInBounds(kBounds);
    dragPath({image.maxX(), image.midY()}, {{image.maxX() + 15, image.midY() + 30}, {image.maxX() + 30, image.midY() + 30}});
    const draw::Rect now = solid->imageFill()->imageRectInBounds(kBounds);
    EXPECT_NEAR(now.x(), image.x(), 1e-9);
    EXPECT_NEAR(now.width(), 90, 1e-9);
    EXPECT_NEAR(now.height(), 40, 1e-9);  // a side knob leaves the height
    EXPECT_EQ(undo->undoActionName(), "Scale Image");
    const auto after = solid->imageFill();
    undo->undo();
    EXPECT_EQ(solid->imageFill()->imageRectInBounds(kBounds), image);
    EXPECT_FALSE(undo->canUndo());
    undo->redo();
    EXPECT_TRUE(solid->imageFill()->isEqualToImageFill(*after));
}

TEST_F(ImagePlacement, APressThatMovesNothingLeavesNoStep) {
    click({150, 140});
    EXPECT_FALSE(undo->canUndo());
    EXPECT_FALSE(solid->imageFill()->hasFractionalOffset());
}

TEST_F(ImagePlacement, ARotatedGraphicsImageMovesAlongThePointer) {
    solid->setRotation(90, nullptr);
    endTurn();
    undo->removeAllActions();
    const draw::Point before = shownCentre();
    dragPath({150, 140}, {{155, 140}, {160, 140}});
    EXPECT_TRUE(draw::nearlyEqual(shownCentre(), draw::Point{before.x + 10, before.y}, 1e-9));
}

}  // namespace
