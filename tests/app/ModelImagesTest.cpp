#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "app/ZDModelImages.h"

namespace {

TEST(ModelImages, CanvasImageFitsItsGraphicsAndCapsTheScale) {
    ZDPortfolio p;
    auto canvas = p.addModelWithUndoManager(nullptr);
    canvas->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {100, 100, 84, 34}), nullptr);
    // Bounds: the graphic's drawing bounds plus 8 points all round.
    auto capped = ZDModelGenerateImage(*canvas, {400, 400}, true, false);
    ASSERT_TRUE(capped.ok());
    auto enlarged = ZDModelGenerateImage(*canvas, {400, 400}, false, false);
    ASSERT_TRUE(enlarged.ok());
    const double width = (*capped)->size().width;
    EXPECT_GE(width, 100);
    EXPECT_LT(width, 110);
    EXPECT_NEAR((*capped)->pixelWidth(), width, 1);      // at most scale 1
    EXPECT_NEAR((*enlarged)->pixelWidth(), 400, 2);      // fitted into the size
}

TEST(ModelImages, StyleCanvasComesFromTheFirstCanvasAndErrorsAreReported) {
    apptest::TempHome home;
    ZDPortfolio p;
    auto canvas = p.addModelWithUndoManager(nullptr);
    canvas->setSheetTitle("Styles", nullptr);
    canvas->addGraphic(ShapedGraphic::graphicWithShapeName("Circle", {0, 0, 20, 20}), nullptr);
    const std::string path = (home.root() / "Style.dvtemplate").string();
    ASSERT_TRUE(writePortfolio(p, path, {NativeFileTypeSingleFile, false}));
    auto model = ZDModelStyleModelForURL(path);
    ASSERT_TRUE(model.ok());
    EXPECT_EQ((*model)->graphics().size(), 1u);
    EXPECT_EQ((*model)->portfolio(), nullptr);
    apptest::writeFile(home.root() / "junk.dvtemplate", "junk");
    EXPECT_FALSE(ZDModelStyleModelForURL((home.root() / "junk.dvtemplate").string()).ok());
}

TEST(ModelImages, IconDictionaryKeepsVisibleGraphicsAndRestoresThemWithNewIdentifiers) {
    ZDPortfolio p;
    auto canvas = p.addModelWithUndoManager(nullptr);
    auto hidden = canvas->addLayerAtCombinedIndex(1, nullptr);
    hidden->setIsVisible(false, nullptr);
    auto first = ShapedGraphic::graphicWithShapeName("Rectangle", {10, 10, 40, 40});
    auto second = ShapedGraphic::graphicWithShapeName("Circle", {80, 10, 40, 40});
    canvas->addGraphic(first, 0, nullptr);
    canvas->addGraphic(ShapedGraphic::graphicWithShapeName("Rectangle", {200, 10, 40, 40}), 1, nullptr);
    canvas->addGraphic(second, 0, nullptr);
    const long firstID = first->uniqueID(), secondID = second->uniqueID();

    const fnd::Value dictionary = ZDModelGraphicsDictionaryForIconDrawing(*canvas, {128, 128});
    ASSERT_EQ(dictionary["GraphicsList"].arrayValue().size(), 2u);  // the hidden layer's graphic is left out

    auto restored = ZDModelRestoreGraphicsFromDictionary(*canvas, dictionary);
    ASSERT_EQ(restored.size(), 2u);
    // In the canvas's order of graphics.
    std::vector<draw::Rect> expected;
    for (const auto& g : canvas->graphics())
        if (g->layer()->isVisible()) expected.push_back(g->geometricBounds());
    for (std::size_t i = 0; i < restored.size(); ++i) {
        EXPECT_EQ(restored[i]->geometricBounds(), expected[i]);
        canvas->addGraphic(restored[i], 0, nullptr);
        EXPECT_NE(restored[i]->uniqueID(), firstID);
        EXPECT_NE(restored[i]->uniqueID(), secondID);
    }
    EXPECT_NE(restored[0]->uniqueID(), restored[1]->uniqueID());

    // A size at which the canvas would be under 5 points draws nothing.
    const draw::Size tiny{canvas->finiteCanvasRect().size.width * 4 / canvas->finiteCanvasRect().size.width, 400};
    EXPECT_TRUE(ZDModelGraphicsDictionaryForIconDrawing(*canvas, tiny)["GraphicsList"].arrayValue().empty());
}

}  // namespace
