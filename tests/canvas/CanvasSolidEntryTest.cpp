// A solid graphic clicked and turned: a label turned by hand keeps its
// angle (rotation type 4, undone with the turn); a double click on an image
// with live-link data edits it in its source application whatever the
// modifiers, also inside closed groups; a Shift double click on a plain
// graphic opens no text.

#include "support/CanvasHost.h"

#include "DravelShapes/Connection.h"
#include "DravelShapes/Group.h"
#include "DravelShapes/ImageFill.h"
#include "DravelShapes/ImageReference.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDSelection.h"
#include "foundation/UndoManager.h"

using namespace canvashost;

namespace {

using SolidEntry = WindowAreaCanvasHostTest;

TEST_F(SolidEntry, ALabelTurnedByHandKeepsItsAngle) {
    auto line = LineGraphic::lineWithPoints({{100, 400}, {500, 400}});
    canvas->addGraphic(line, nullptr);
    auto label = line->createLabel(nullptr);
    ASSERT_TRUE(label);
    label->setBounds({280, 390, 40, 20}, nullptr);
    sel->clearAndSelectGraphic(label);
    endTurn();
    undo->removeAllActions();
    // Type 4 must not be set beforehand, or the check after the turn would prove nothing. The type
    // found here is kept so that the undo can be compared with it.
    ASSERT_NE(label->labelConnection()->rotationType(), 4);
    const int before = label->labelConnection()->rotationType();
    const draw::Point k = label->pointForKnob(6);
    // With Command held, this knob drag turns the label and does not resize it, as the step name
    // Rotation confirms.
    dragPath(k, {{k.x, k.y + 20}, {k.x - 5, k.y + 40}}, kit::EventModifierFlags::Command);
    ASSERT_NE(label->rotation(), 0);
    EXPECT_EQ(label->labelConnection()->rotationType(), 4);
    EXPECT_EQ(undo->undoActionName(), "Rotation");
    undo->undo();
    EXPECT_EQ(label->labelConnection()->rotationType(), before);
}

TEST_F(SolidEntry, ADoubleClickOnALiveLinkedImageEditsItWhateverTheModifiers) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {100, 100, 100, 80});
    // 4 by 4 pixels of 4 bytes make 64 bytes, with 16 to a row.
    std::vector<std::uint8_t> pixels(4 * 4 * 4, 0xff);
    auto image = draw::Image::fromBitmap(4, 4, 16, pixels.data());
    ASSERT_TRUE(image.ok());
    auto ref = ImageReference::referenceWithImage(image.value());
    fnd::Dictionary link;
    link["bundleId"] = fnd::Value(std::string("org.example.painter"));
    ref->setLinkBackProperties(fnd::Value(link));
    g->setImageFill(std::make_shared<ImageFill>(ref), nullptr);
    canvas->addGraphic(g, nullptr);
    endTurn();
    int edits = 0;
    // The editor is set on the class, not on gv, and the lambda refers to edits and ref in this
    // function. It has to be removed before they go out of scope, which the null call after the
    // loop does. Counting only r == ref shows that the image's own reference was handed over.
    GraphicView::setLinkBackEditor([&](kit::Document*, ZDModel&, const std::shared_ptr<ImageReference>& r) {
        edits += r == ref;
        return true;
    });
    // Each round is a full double click, plain first and then with Shift, so edits ends at 2, one
    // for each round.
    for (unsigned flags : {0u, unsigned(kit::EventModifierFlags::Shift)}) {
        click({150, 140}, flags, 1);
        click({150, 140}, flags, 2);
        endTurn();
    }
    GraphicView::setLinkBackEditor(nullptr);
    EXPECT_EQ(edits, 2);
    EXPECT_EQ(gv->editingGraphic(), nullptr);
}

// The double click on a closed group is the one of the member under it, down
// through nested groups: the live-linked image opens in its source, a plain
// member opens its text, and a spot that no member covers does nothing.
TEST_F(SolidEntry, AGroupHandsTheDoubleClickToTheMemberUnderIt) {
    auto linked = ShapedGraphic::graphicWithShapeName("Rectangle", {100, 100, 100, 80});
    std::vector<std::uint8_t> pixels(4 * 4 * 4, 0xff);
    auto image = draw::Image::fromBitmap(4, 4, 16, pixels.data());
    ASSERT_TRUE(image.ok());
    auto ref = ImageReference::referenceWithImage(image.value());
    fnd::Dictionary link;
    link["bundleId"] = fnd::Value(std::string("org.example.painter"));
    ref->setLinkBackProperties(fnd::Value(link));
    linked->setImageFill(std::make_shared<ImageFill>(ref), nullptr);
    auto plain = ShapedGraphic::graphicWithShapeName("Rectangle", {300, 100, 100, 80});
    auto far = ShapedGraphic::graphicWithShapeName("Rectangle", {100, 300, 300, 80});
    auto inner = Group::groupWithGraphics({linked, plain});
    auto outer = Group::groupWithGraphics({inner, far});
    canvas->addGraphic(outer, nullptr);
    endTurn();
    int edits = 0;
    GraphicView::setLinkBackEditor([&](kit::Document*, ZDModel&, const std::shared_ptr<ImageReference>& r) {
        edits += r == ref;
        return true;
    });
    auto doubleClick = [&](draw::Point p) {
        click(p, 0, 1);
        click(p, 0, 2);
        endTurn();
    };
    doubleClick({150, 140});
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(gv->editingGraphic(), nullptr);
    doubleClick({203, 140});  // near the image, but no member within one point
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(gv->editingGraphic(), nullptr);
    GraphicView::setLinkBackEditor(nullptr);
    doubleClick({350, 140});
    EXPECT_EQ(gv->editingGraphic(), plain.get());
    EXPECT_EQ(edits, 1);
}

TEST_F(SolidEntry, AShiftDoubleClickOnAPlainShapeOpensNoText) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", {100, 100, 100, 80});
    canvas->addGraphic(g, nullptr);
    sel->clearAndSelectGraphic(g);
    endTurn();
    click({150, 140}, kit::EventModifierFlags::Shift, 1);
    click({150, 140}, kit::EventModifierFlags::Shift, 2);
    endTurn();
    EXPECT_EQ(gv->editingGraphic(), nullptr);
    // Same graphic and same spot without Shift: this shows that the earlier null came from the
    // modifier and not from clicks that missed.
    click({150, 140}, 0, 1);
    click({150, 140}, 0, 2);
    endTurn();
    EXPECT_EQ(gv->editingGraphic(), g.get());  // without Shift the text opens
}

}  // namespace
