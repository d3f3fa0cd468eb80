#include <gtest/gtest.h>

#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDMagneticGraphic.h"
#include "VisioTestSupport.h"

using namespace visiotest;

TEST(VisioEndToEndTest, FlowchartOpensLikeItsSource) {
    auto o = importFixture("flowchart.vdx");
    ASSERT_FALSE(o.parseError) << o.parseError->message();
    ASSERT_TRUE(o.portfolio);
    const auto& models = o.portfolio->models();
    ASSERT_EQ(models.size(), 2u);
    ASSERT_EQ(o.portfolio->masterModels().size(), 1u);
    EXPECT_EQ(models[0]->sheetTitle(), "Flow");
    EXPECT_EQ(models[1]->sheetTitle(), "Pictures");
    for (const auto& g : graphicsOf(o, 0)) std::fprintf(stderr, "%s %s '%s'\n", g->className(), "", textOf(*g).c_str());
}
