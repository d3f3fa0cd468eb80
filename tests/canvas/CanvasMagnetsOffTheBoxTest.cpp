// Magnets that lie off their graphic's box (a file or an import may put them
// there; the magnet tool never does) are shown where they are: a change of
// the graphic redraws where they were, and a redraw of only the place one
// lies at draws it, so the window is what a full redraw shows.

#include <functional>

#include "support/CanvasHost.h"

#include "DravelShapes/Group.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/ZDModel.h"
#include "DravelShapes/ZDPortfolio.h"
#include "kit/Window.h"
#include "kit/WindowPixelsTesting.h"

using namespace canvashost;

namespace {

using MagnetsOffTheBox = CanvasHostTest;

TEST_F(MagnetsOffTheBox, ChangesAndRedrawsBesideThemShowWhatAFullRedrawShows) {
    // The shape alone, and as the member of a group within a group (whose
    // magnets are its members').
    for (const bool grouped : {false, true}) {
        SCOPED_TRACE(grouped ? "in a group within a group" : "alone");
        canvas->removeGraphics(canvas->allGraphics(), nullptr);
        auto shape = ShapedGraphic::graphicWithShapeName("Rectangle", {100, 100, 60, 40});
        // One on the top edge, one half a width right of the box, one half a
        // height below it.
        shape->setMagnets({{0, -0.5}, {1, 0}, {0, 1}}, nullptr);
        if (grouped) {
            auto beside = ShapedGraphic::graphicWithShapeName("Circle", {40, 300, 30, 30});
            auto inner = Group::groupWithGraphics({shape, ShapedGraphic::graphicWithShapeName("Rectangle", {100, 20, 20, 20})});
            canvas->addGraphic(Group::groupWithGraphics({inner, beside}), nullptr);
        } else {
            canvas->addGraphic(shape, nullptr);
        }
        // A small shape over the magnet right of the box: its move redraws only there.
        auto cover = ShapedGraphic::graphicWithShapeName("Rectangle", {184, 114, 12, 12});
        canvas->addGraphic(cover, nullptr);
        portfolio.setMagnetsVisible(true, nullptr);
        endTurn();
        display();
        ASSERT_EQ(kit::testing::planePixelsDifferingFromFreshDrawing(*window(), false), 0);

        const struct {
            const char* what;
            std::function<void()> change;
        } steps[] = {
            {"a shape moved off the magnet", [&] { cover->moveBy(0, 150, nullptr); }},
            {"the graphic moved", [&] { shape->moveBy(30, 20, nullptr); }},
            {"its magnets put on its edges", [&] { shape->setMagnets({{0, -0.5}, {0.5, 0}, {0, 0.5}}, nullptr); }},
            {"off the box again", [&] { shape->setMagnets({{-1, 0}, {0, -1}}, nullptr); }},
            {"the graphic removed", [&] { canvas->removeGraphics({shape->greatestAncestor()}, nullptr); }},
        };
        for (const auto& s : steps) {
            SCOPED_TRACE(s.what);
            s.change();
            endTurn();
            display();
            EXPECT_EQ(kit::testing::planePixelsDifferingFromFreshDrawing(*window(), false), 0);
        }
    }
}

}  // namespace
