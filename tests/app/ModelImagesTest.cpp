#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "DravelShapes/NativeFormatDocument.h"
#include "DravelShapes/ShapedGraphic.h"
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

}  // namespace
