// The canvas view's hit test: which graphic answers at a point for each
// option bit, exact hits against near hits, and the zoomed tolerance.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "canvas/GraphicView.h"

namespace {

// Builds a rectangle with its corner and size taken straight from r, so each test can work out by
// arithmetic which points fall inside it. Leaving text null skips setTextContents, and the box
// stays without a label.
std::shared_ptr<ShapedGraphic> box(draw::Rect r, const char* text = nullptr) {
    auto g = ShapedGraphic::graphicWithShapeName("Rectangle", r);
    if (text) g->setTextContents(text, nullptr);
    return g;
}

// A canvas with one layer ("Layer 1", at the back) shown in a canvas view.
struct Scene {
    // The order of these members matters: model is created by calling portfolio, so portfolio has
    // to be constructed first. Destruction runs in reverse, so the view, which was given only a
    // raw pointer to the model, goes before the model and the portfolio.
    ZDPortfolio portfolio;
    std::shared_ptr<ZDModel> model = portfolio.addModelAtIndex(0, nullptr);
    GraphicView view{{0, 0, 600, 600}};
    Scene() { view.setGraphModel(model.get()); }
    ZDLayer& back() { return *model->layers().back(); }
    // Each call adds another layer at index 0, unlike back(), which only looks one up. A test that
    // needs the front layer twice has to keep the reference, as the locked layers case does;
    // calling front() again would give it a new, empty layer.
    ZDLayer& front() { return *model->addLayerAtCombinedIndex(0, nullptr); }
};

// The expected answers are raw pointers that outlive the shared pointers local to build. A case
// therefore has to add its graphics to the scene's layers, which keep them alive until the
// comparison.
struct OptionCase {
    const char* name;
    // Builds the scene; answers the point, the graphic expected without the
    // bit and the one expected with it.
    std::function<void(Scene&, draw::Point&, Graphic*& without, Graphic*& with)> build;
    unsigned bit;
};

const OptionCase optionCases[] = {
    {"master canvas layers",
     [](Scene& s, draw::Point& p, Graphic*& without, Graphic*& with) {
         auto master = s.portfolio.addMasterModelWithUndoManager(nullptr);
         auto g = box({10, 10, 100, 100});
         master->layers()[0]->addGraphic(g, nullptr);
         // The master goes in at index 0 and the canvas's own layer stays empty. Nothing else lies
         // under the point, so without the bit the answer is null rather than some graphic behind.
         s.model->addMasterModel(master, 0, nullptr);
         p = {50, 50};
         without = nullptr;
         with = g.get();
     },
     GraphicView::HitMasterCanvasLayers},
    {"locked layers",
     [](Scene& s, draw::Point& p, Graphic*& without, Graphic*& with) {
         auto behind = box({0, 0, 200, 200});
         s.back().addGraphic(behind, nullptr);
         // The locked layer is a new one in front of the layer holding behind. Both boxes contain
         // (50, 50), so only the lock decides which of them answers.
         ZDLayer& locked = s.front();
         auto g = box({10, 10, 100, 100});
         locked.addGraphic(g, nullptr);
         locked.setIsLocked(true, nullptr);
         p = {50, 50};
         without = behind.get();
         with = g.get();
     },
     GraphicView::HitLockedLayers},
    {"locked graphics",
     [](Scene& s, draw::Point& p, Graphic*& without, Graphic*& with) {
         auto behind = box({0, 0, 200, 200});
         auto g = box({10, 10, 100, 100});
         s.back().addGraphic(behind, nullptr);
         s.back().addGraphic(g, nullptr);
         g->setIsLocked(true, nullptr);
         p = {50, 50};
         without = behind.get();
         with = g.get();
     },
     GraphicView::HitLockedGraphics},
    {"lines only",
     [](Scene& s, draw::Point& p, Graphic*& without, Graphic*& with) {
         auto line = LineGraphic::lineWithPoints({{0, 50}, {200, 50}});
         auto cover = box({10, 10, 100, 100});
         s.back().addGraphic(line, nullptr);
         s.back().addGraphic(cover, nullptr);  // in front of the line
         // The point lies exactly on the line at y 50 and also inside cover, which spans 10 to 110
         // both ways. The front graphic wins by default, and the bit has to look past it.
         p = {50, 50};
         without = cover.get();
         with = line.get();
     },
     GraphicView::HitLinesOnly},
    {"deepest in groups",
     [](Scene& s, draw::Point& p, Graphic*& without, Graphic*& with) {
         auto a = box({10, 10, 40, 40});
         auto b = box({60, 10, 40, 40});
         auto inner = Group::groupWithGraphics({a, b});
         auto c = box({10, 100, 40, 40});
         auto outer = Group::groupWithGraphics({inner, c});
         s.back().addGraphic(outer, nullptr);
         // (80, 30) is inside b, which spans x 60 to 100 and y 10 to 50, and outside a and c. With
         // the bit the answer goes down two levels, through inner to b, while without it the
         // outermost group answers.
         p = {80, 30};
         without = outer.get();
         with = b.get();
     },
     GraphicView::HitDeepestInGroups},
    {"artboard layers only",
     [](Scene& s, draw::Point& p, Graphic*& without, Graphic*& with) {
         auto board = box({0, 0, 200, 200});
         s.back().addGraphic(board, nullptr);
         s.back().setIsArtboardLayer(true, nullptr);
         auto g = box({10, 10, 100, 100});
         s.front().addGraphic(g, nullptr);
         // The point is inside both boxes. Without the bit g answers because its layer is in
         // front; with it g is passed over, since its layer is not an artboard layer.
         p = {50, 50};
         without = g.get();
         with = board.get();
     },
     GraphicView::HitArtboardLayersOnly},
    {"text areas first",
     [](Scene& s, draw::Point& p, Graphic*& without, Graphic*& with) {
         // A locked graphic is skipped, unless its text is under the point.
         auto behind = box({0, 0, 300, 300});
         auto g = box({0, 0, 200, 100}, "WWWWWWWWWWWW");
         s.back().addGraphic(behind, nullptr);
         s.back().addGraphic(g, nullptr);
         g->setIsLocked(true, nullptr);
         // This is the centre of the 200 by 100 box. The long label is there so that text, and not
         // just the frame, lies under this point.
         p = {100, 50};
         without = behind.get();
         with = g.get();
     },
     GraphicView::HitTextAreasFirst},
};

TEST(GraphicViewHit, EachOptionBitChangesTheAnswer) {
    for (const auto& c : optionCases) {
        SCOPED_TRACE(c.name);
        // A fresh scene for each case keeps the graphics and locks of one case from answering in
        // the next. Both queries run on the same scene, so the option bit is the only difference
        // between them.
        Scene s;
        draw::Point p;
        Graphic* without = nullptr;
        Graphic* with = nullptr;
        c.build(s, p, without, with);
        EXPECT_EQ(s.view.graphicUnderPoint(p, 0).get(), without);
        EXPECT_EQ(s.view.graphicUnderPoint(p, c.bit).get(), with);
    }
}

// The three boxes stand 50 units apart, at x 0 to 50, 100 to 150 and 200 to 250, so each point can
// meet only one of them. The mask 7 sets the three lowest option bits at once, and the last point
// shows that it still answers null over empty canvas.
TEST(GraphicViewHit, ToolTipOptionsFindMasterLockedLayerAndLockedGraphics) {
    Scene s;
    auto master = s.portfolio.addMasterModelWithUndoManager(nullptr);
    auto onMaster = box({0, 0, 50, 50});
    master->layers()[0]->addGraphic(onMaster, nullptr);
    s.model->addMasterModel(master, 0, nullptr);
    auto locked = box({100, 0, 50, 50});
    locked->setIsLocked(true, nullptr);
    s.back().addGraphic(locked, nullptr);
    ZDLayer& lockedLayer = s.front();
    auto onLockedLayer = box({200, 0, 50, 50});
    lockedLayer.addGraphic(onLockedLayer, nullptr);
    lockedLayer.setIsLocked(true, nullptr);

    EXPECT_EQ(s.view.graphicUnderPoint({25, 25}, 7), onMaster);
    EXPECT_EQ(s.view.graphicUnderPoint({125, 25}, 7), locked);
    EXPECT_EQ(s.view.graphicUnderPoint({225, 25}, 7), onLockedLayer);
    EXPECT_EQ(s.view.graphicUnderPoint({400, 400}, 7), nullptr);
}

TEST(GraphicViewHit, HiddenLayersAreNeverSearched) {
    Scene s;
    auto g = box({0, 0, 100, 100});
    s.back().addGraphic(g, nullptr);
    s.back().setIsVisible(false, nullptr);
    // 127 sets the seven lowest bits together, so even with all of them on a hidden layer gives no
    // answer.
    EXPECT_EQ(s.view.graphicUnderPoint({50, 50}, 127), nullptr);
}

TEST(GraphicViewHit, ExactHitBehindBeatsNearHitInFront) {
    Scene s;
    auto behind = box({0, 0, 300, 300});
    auto front = box({10, 10, 100, 100});
    s.back().addGraphic(behind, nullptr);
    s.front().addGraphic(front, nullptr);
    // 3 units right of the front box: within its padding, inside the back one.
    EXPECT_EQ(s.view.graphicUnderPoint({113, 50}, 0), behind);
    // Nothing exact: the near hit answers.
    behind->setIsLocked(true, nullptr);
    // With no option bits a locked graphic is skipped, which removes the only exact hit. The front
    // box ends at x 110, so 113 is 3 units away, within the padding of 5.
    EXPECT_EQ(s.view.graphicUnderPoint({113, 50}, 0), front);
}

TEST(GraphicViewHit, TinyGraphicNearHitEndsTheSearch) {
    Scene s;
    auto behind = box({0, 0, 300, 300});
    auto tiny = box({100, 100, 4, 4});
    s.back().addGraphic(behind, nullptr);
    s.front().addGraphic(tiny, nullptr);
    // The tiny box ends at x 104, so 106 misses it by 2 while lying inside behind. For a large
    // front box the exact hit behind would win, as in the test above; for one this small the near
    // hit is final.
    EXPECT_EQ(s.view.graphicUnderPoint({106, 102}, 0), tiny);
}

TEST(GraphicViewHit, PaddingShrinksWhenZoomedIn) {
    Scene s;
    auto g = box({10, 10, 100, 100});
    s.back().addGraphic(g, nullptr);
    EXPECT_DOUBLE_EQ(s.view.hitPadding(), 5);
    EXPECT_EQ(s.view.graphicUnderPoint({113, 50}, 0), g);
    s.view.setZoom(4);
    EXPECT_DOUBLE_EQ(s.view.hitPadding(), 1.25);
    EXPECT_EQ(s.view.graphicUnderPoint({113, 50}, 0), nullptr);
    EXPECT_EQ(s.view.graphicUnderPoint({111, 50}, 0), g);
    s.view.setZoom(0.25);
    // The padding is 5 at zoom 1 and 5 / 4 = 1.25 at zoom 4, where 113 misses by 3 and 111 is
    // still near enough by 1. Dividing by 0.25 would give 20, but the padding stays at 5 when
    // zoomed out.
    EXPECT_DOUBLE_EQ(s.view.hitPadding(), 5);
}

}  // namespace
