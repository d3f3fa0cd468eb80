// The click-through-unfilled setting decides whether the unfilled inside of
// a shape takes a click in the canvas view's hit test.

#include <gtest/gtest.h>

#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/StyleElements.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDPreferenceKeys.h"
#include "canvas/GraphicView.h"
#include "foundation/UserDefaults.h"

namespace {

TEST(ClickThroughUnfilled, TheSettingLetsClicksPassThroughHollowShapes) {
    ZDPortfolio portfolio;
    auto model = portfolio.addModelAtIndex(0, nullptr);
    GraphicView view{{0, 0, 600, 600}};
    view.setGraphModel(model.get());
    auto behind = ShapedGraphic::graphicWithShapeName("Rectangle", {0, 0, 400, 400});
    auto hollow = ShapedGraphic::graphicWithShapeName("Rectangle", {100, 100, 200, 200});
    hollow->setFillStyleDraws(false, nullptr);
    model->layers().back()->addGraphic(behind, nullptr);
    model->layers().back()->addGraphic(hollow, nullptr);  // in front

    auto& defaults = fnd::UserDefaults::standardUserDefaults();
    defaults.removeObjectForKey(ZDClickThroughUnfilledPreferenceKey);
    EXPECT_EQ(view.graphicUnderPoint({200, 200}, 0).get(), hollow.get()) << "off when absent";
    defaults.setBool(ZDClickThroughUnfilledPreferenceKey, true);
    EXPECT_EQ(view.graphicUnderPoint({200, 200}, 0).get(), behind.get());
    // The outline still takes the click.
    EXPECT_EQ(view.graphicUnderPoint({100, 200}, 0).get(), hollow.get());
    defaults.removeObjectForKey(ZDClickThroughUnfilledPreferenceKey);
}

}  // namespace
