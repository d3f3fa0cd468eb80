/*
 * Checks that graphics copied from one canvas to another, through a property list or a named
 * pasteboard, arrive as new objects with the same bounds. The source and target canvases share one
 * portfolio.
 */
#include <gtest/gtest.h>

#include "DravelShapes/ModelNotifications.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "app/ZDModelPasteboard.h"
#include "kit/Application.h"
#include "kit/Pasteboard.h"

namespace {

TEST(ModelPasteboard, GraphicsTravelThroughThePropertyListAndThePasteboardAsNewGraphics) {
    kit::Application::shared();
    ZDPortfolio p;
    auto source = p.addModelWithUndoManager(nullptr);
    auto target = p.addModelWithUndoManager(nullptr);
    auto a = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 30, 20});
    auto b = ShapedGraphic::graphicWithShapeName("Circle", {60, 10, 40, 40});
    source->addGraphic(a, nullptr);
    source->addGraphic(b, nullptr);

    const fnd::Value plist = ZDModelPropertyListForGraphics(*source, {a, b});
    auto made = ZDModelUnloadFromPropertyList(*target, plist);
    // Stops the test before made is indexed; the results are expected in the order in which the
    // graphics were passed.
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->geometricBounds(), a->geometricBounds());
    EXPECT_EQ(made[1]->geometricBounds(), b->geometricBounds());
    // Equal bounds alone would also hold for the original, so the pointers must differ too.
    EXPECT_NE(made[0].get(), a.get());
    EXPECT_EQ(target->graphics().size(), 2u);  // placed on the canvas, without undo

    kit::Pasteboard& board = kit::Pasteboard::withName("ModelPasteboardTest");
    ZDModelLoadGraphicsOntoPasteboard({b}, board);
    EXPECT_EQ(board.availableTypeFromArray({GraphicsPasteboardType}), GraphicsPasteboardType);
    auto pasted = ZDModelUnloadGraphicsFromPasteboard(*target, board);
    // Only b was loaded, so a must not come along.
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_EQ(pasted[0]->geometricBounds(), b->geometricBounds());
    board.releaseGlobally();
}

}  // namespace
