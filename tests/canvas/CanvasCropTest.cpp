// Crop editing of an image graphic: its state and notification, the press
// that slides the image inside its shape or scales it by a corner (one
// named step each), Return ending it, and the selection it must fit.

#include "support/CanvasHost.h"

#include "DravelShapes/ImageFill.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/SolidGraphic.h"
#include "DravelShapes/TextArea.h"
#include "DravelShapes/ZDLayer.h"
#include "canvas/GraphicViewInteraction.h"
#include "draw/Targets.h"
#include "foundation/NotificationCenter.h"
#include "canvas/GraphicViewDirectEditing.h"


namespace {

draw::Image::Ptr solidImage(double width, double height) {
    draw::BitmapOptions options;
    options.background = draw::Color::calibratedRGB(0.8, 0.2, 0.1, 1);
    auto bitmap = draw::BitmapTarget::create({width, height}, options);
    EXPECT_TRUE(bitmap);
    return *(*bitmap)->makeImage();
}

TEST(CanvasCropSteps, ImageCornersAndTheScaleFollowingThem) {
    const draw::Rect image{100, 100, 40, 20};
    EXPECT_EQ(canvasinteraction::imageKnobOfRect(image, {100, 100}, 1), 1);
    EXPECT_EQ(canvasinteraction::imageKnobOfRect(image, {140, 120}, 1), 5);
    EXPECT_EQ(canvasinteraction::imageKnobOfRect(image, {120, 100}, 1), 0);  // an edge middle is no image knob
    // Corner 5 dragged to (180, 120): twice as wide, the top-left stays.
    EXPECT_DOUBLE_EQ(canvasinteraction::imageScaleForCorner(image, 1, 5, {180, 120}), 2);
    EXPECT_DOUBLE_EQ(canvasinteraction::imageScaleForCorner(image, 0.5, 1, {120, 90}), 0.5 * 1.5);
    EXPECT_DOUBLE_EQ(canvasinteraction::imageScaleForCorner(image, 1, 5, {100, 100}), 0.01);  // never nothing
}

class Crop : public canvashost::CanvasHostTest {
protected:
    void SetUp() override {
        CanvasHostTest::SetUp();
        box = canvashost::addBox(canvas, 100, 100);
        box->setBounds({100, 100, 100, 80}, nullptr);
        solid = static_cast<SolidGraphic*>(box.get());
        auto fill = std::make_shared<ImageFill>(ImageReference::referenceWithImage(solidImage(60, 40)), ImageFill::Natural);
        solid->setImageFill(fill, nullptr);
        sel->clearAndSelectGraphic(box);
        endTurn();
        undo->removeAllActions();
    }
    std::shared_ptr<Graphic> box;
    SolidGraphic* solid = nullptr;
};

TEST_F(Crop, EditCropTogglesForTheOnlySelectedImageAndPostsOncePerChange) {
    int posted = 0;
    auto token = fnd::NotificationCenter::defaultCenter().addObserver(CropEditingStateChangedNotification, nullptr,
                                                                      [&](const fnd::Notification&) { ++posted; });
    EXPECT_TRUE(gv->directEditing().canEditCrop());
    gv->editCropping(nullptr);
    EXPECT_EQ(gv->directEditing().cropEditingGraphic(), solid);
    gv->directEditing().setCropEditingGraphic(solid);  // the same again: nothing
    EXPECT_EQ(posted, 1);
    gv->editCropping(nullptr);
    EXPECT_EQ(gv->directEditing().cropEditingGraphic(), nullptr);
    EXPECT_EQ(posted, 2);
    // Two selected: no crop editing.
    auto other = canvashost::addBox(canvas, 300, 300);
    sel->selectGraphic(other);
    EXPECT_FALSE(gv->directEditing().canEditCrop());
    gv->editCropping(nullptr);
    EXPECT_EQ(gv->directEditing().cropEditingGraphic(), nullptr);
}

TEST_F(Crop, APressOnTheImageSlidesItInsideTheShapeAsOneStepAndReturnEndsIt) {
    gv->editCropping(nullptr);
    const draw::Point at{150, 140};  // the middle: on the image, off the outline
    const draw::Rect image = solid->imageFill()->imageRectInBounds(box->geometricBounds());
    dragPath(at, {{160, 140}, {170, 150}});
    // 20 right and 10 down, kept as a fraction of the image's travel (y up).
    EXPECT_TRUE(draw::nearlyEqual(solid->imageFill()->imageRectInBounds(box->geometricBounds()),
                                  draw::offsetRect(image, 20, 10), 1e-9));
    EXPECT_TRUE(draw::nearlyEqual(solid->imageFill()->fractionalOffset(), draw::Point{20.0 / 80, -10.0 / 60}, 1e-12));
    EXPECT_EQ(box->geometricBounds(), (draw::Rect{100, 100, 100, 80}));  // the shape stays
    EXPECT_EQ(undo->undoActionName(), "Move Image");
    undo->undo();
    EXPECT_EQ(solid->imageFill()->imageOffset(), (draw::Point{0, 0}));
    key(13);
    EXPECT_EQ(gv->directEditing().cropEditingGraphic(), nullptr);
}

TEST_F(Crop, ACornerOfTheImageScalesItAboutTheOppositeCorner) {
    gv->editCropping(nullptr);
    const draw::Rect image = solid->imageFill()->imageRectInBounds(box->geometricBounds());  // 60 x 40 centred
    dragPath({image.maxX(), image.maxY()}, {{image.maxX() + 30, image.maxY() + 20}});
    const draw::Rect now = solid->imageFill()->imageRectInBounds(box->geometricBounds());
    EXPECT_DOUBLE_EQ(solid->imageFill()->computedScale(), 1.5);
    EXPECT_DOUBLE_EQ(now.x(), image.x());
    EXPECT_DOUBLE_EQ(now.y(), image.y());
    EXPECT_EQ(undo->undoActionName(), "Scale Image");
}

TEST_F(Crop, WithoutCropEditingThePressMovesTheShapeAndAnotherSelectionEndsIt) {
    dragPath({150, 140}, {{170, 150}});
    EXPECT_EQ(solid->imageFill()->imageOffset(), (draw::Point{0, 0}));
    EXPECT_NE(box->geometricBounds().origin, (draw::Point{100, 100}));
    gv->editCropping(nullptr);
    auto other = canvashost::addBox(canvas, 400, 400);
    sel->clearAndSelectGraphic(other);
    click(other->frame().center());
    EXPECT_EQ(gv->directEditing().cropEditingGraphic(), nullptr);
}

}  // namespace

namespace {

using TextWalk = canvashost::CanvasHostTest;

TEST_F(TextWalk, TabEditsTheNextTextOfTheCanvasWrappingAndBackTabThePrevious) {
    auto a = canvashost::addBox(canvas, 20, 20, "A");
    auto b = canvashost::addBox(canvas, 120, 20, "B");
    auto c = canvashost::addBox(canvas, 220, 20, "C");
    endTurn();
    const std::vector<TextArea*> texts = gv->editableTextsOfCanvas();
    ASSERT_EQ(texts.size(), 3u);
    key(9);  // Tab on the canvas itself: the first text
    EXPECT_EQ(gv->editingGraphic(), texts[0]->graphic());
    gv->endEditing();
    gv->selectNextText(texts[2]);  // after the last: the first again
    EXPECT_EQ(gv->editingGraphic(), texts[0]->graphic());
    gv->endEditing();
    gv->selectPreviousText(texts[0]);  // before the first: the last
    EXPECT_EQ(gv->editingGraphic(), texts[2]->graphic());
    gv->endEditing();
    key(25);  // back-tab on the canvas: the last
    EXPECT_EQ(gv->editingGraphic(), texts[2]->graphic());
    ASSERT_EQ(sel->count(), 1u);
    EXPECT_EQ(sel->selectedGraphics().front().get(), texts[2]->graphic());
    gv->endEditing();
    // Texts on hidden layers are skipped.
    b->layer()->setIsVisible(false, nullptr);
    EXPECT_TRUE(gv->editableTextsOfCanvas().empty());
    (void)a;
    (void)c;
}

}  // namespace
