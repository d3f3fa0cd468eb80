// The canvas view's hit test asks the canvas's spatial index for candidates:
// for a random scene (fixed seed) of shapes with and without text, rotated
// shapes, lines, nested groups, locked graphics, a locked layer, an artboard
// layer and a shared layer, every option combination at many points answers
// what the full scan answers, before and after the scene changes.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DravelShapes/Group.h"
#include "DravelShapes/LineGraphic.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDLayer.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "DravelShapes/ZDSpatialIndex.h"
#include "IndexedSceneSupport.h"
#include "canvas/GraphicView.h"

namespace {

using canvastest::IndexSwitch;
using canvastest::Random;

// Everything is drawn from the one generator in sequence, so adding, removing or reordering a draw
// here changes the rest of the scene the seed produces. About a quarter of the results are lines,
// and some of those are exactly horizontal, which gives the index bounds without height between
// the end points.
std::shared_ptr<Graphic> randomGraphic(Random& r) {
    if (r.chance(25)) {
        draw::Point a{r.uniform(0, 500), r.uniform(0, 500)};
        return LineGraphic::lineWithPoints({a, {a.x + r.uniform(-80, 80), a.y + (r.chance(30) ? 0 : r.uniform(-80, 80))}});
    }
    auto g = ShapedGraphic::graphicWithShapeName(r.chance(50) ? "Rectangle" : "Circle",
                                                 {r.uniform(0, 500), r.uniform(0, 500), r.uniform(1, 90), r.uniform(1, 90)});
    if (r.chance(30)) g->setRotation(r.uniform(0, 360), nullptr);
    if (r.chance(25)) g->setTextContents("Label text", nullptr);
    if (r.chance(20)) g->setFillStyleDraws(false, nullptr);
    if (r.chance(10)) g->setIsLocked(true, nullptr);
    return g;
}

}  // namespace

TEST(GraphicViewIndexedHit, EveryOptionAnswersWhatTheFullScanAnswers) {
    Random r(4242);
    ZDPortfolio portfolio;
    auto model = portfolio.addModelAtIndex(0, nullptr);
    auto master = portfolio.addMasterModelWithUndoManager(nullptr);
    for (int i = 0; i < 20; ++i) master->layers()[0]->addGraphic(randomGraphic(r), nullptr);
    model->addLayerAtCombinedIndex(0, nullptr);
    model->addLayerAtCombinedIndex(0, nullptr);
    model->addMasterModel(master, 1, nullptr);
    auto own = model->layers();
    own[1]->setIsLocked(true, nullptr);
    own[2]->setIsArtboardLayer(true, nullptr);
    for (int i = 0; i < 120; ++i) own[r.below(own.size())]->addGraphic(randomGraphic(r), nullptr);
    for (int k = 0; k < 6; ++k) {
        auto list = own[0]->graphics();
        if (list.size() < 4) break;
        // The offset added to a runs from 1 to size - 1, so b can never equal a. With 5 graphics,
        // a = 3 and a draw of 2, b is (3 + 1 + 2) % 5 = 1.
        const std::size_t a = r.below(list.size()), b = (a + 1 + r.below(list.size() - 1)) % list.size();
        auto group = Group::groupGraphics({list[a], list[b]});
        // Odd rounds wrap the new group in a second one to get nesting. The check against back()
        // keeps a group from being paired with itself.
        if (group && k % 2 && own[0]->graphics().back() != group) Group::groupGraphics({group, own[0]->graphics().back()});
    }
    GraphicView view{{0, 0, 600, 600}};
    view.setGraphModel(model.get());

    int hits = 0;
    auto compare = [&](const std::string& when) {
        for (int q = 0; q < 80; ++q) {
            draw::Point p{r.uniform(-10, 600), r.uniform(-10, 600)};
            if (r.chance(50)) {
                // On or just beside a graphic.
                const auto& list = model->graphics();
                draw::Rect d = list[r.below(list.size())]->drawingBounds();
                p = {r.uniform(d.minX() - 4, d.maxX() + 4), r.uniform(d.minY() - 4, d.maxY() + 4)};
            }
            // 128 is 2 to the power 7, so the loop runs through every combination of the seven
            // lowest option bits at each point.
            for (unsigned options = 0; options < 128; ++options) {
                std::shared_ptr<Graphic> scanned, indexed;
                {
                    // Each switch lives in its own block, so it is destroyed before the next query
                    // sets the other mode. The view and the point stay the same for both.
                    IndexSwitch off(false);
                    scanned = view.graphicUnderPoint(p, options);
                }
                {
                    IndexSwitch on(true);
                    indexed = view.graphicUnderPoint(p, options);
                }
                ASSERT_EQ(indexed.get(), scanned.get()) << when << " at " << p.x << "," << p.y << " options " << options;
                hits += scanned != nullptr;
            }
        }
    };
    compare("as built");
    // A failed ASSERT inside the lambda returns only from the lambda, so the test has to stop
    // itself here.
    if (HasFatalFailure()) return;
    // The view is kept while graphics move and arrive, so the second comparison fails if the index
    // still answers from the old scene.
    for (int i = 0; i < 30; ++i) {
        auto list = model->graphics();
        auto g = list[r.below(list.size())];
        if (r.chance(50))
            g->moveBy(r.uniform(-200, 200), r.uniform(-200, 200), nullptr);
        else
            own[r.below(own.size())]->insertGraphic(randomGraphic(r), r.below(4), nullptr);
    }
    compare("after moves and adds");
    // The two rounds make 2 * 80 * 128 = 20480 comparisons. Requiring over 2000 hits shows that
    // the agreement is not just null matching null.
    EXPECT_GT(hits, 2000);
}
