// The magnet tool's choice of the graphic under a point.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "DravelShapes/ShapedGraphic.h"
#include "gadgets.subproj/ZDMagnetTool.h"

namespace {

// The magnet tool's hit test: an exact hit wins at once (a later graphic's
// over an earlier tolerant one); among tolerant hits only the last wins.
TEST(MagnetHitTest, AnExactHitWinsAndAmongNearHitsTheLastOne) {
    auto box = [](double x, double y, double w, double h) {
        return std::shared_ptr<Graphic>(ShapedGraphic::graphicWithShapeName("Rectangle", {x, y, w, h}));
    };
    auto a = box(100, 100, 50, 40);
    auto inside = box(60, 100, 40, 40);   // reaches x = 100: holds (98, 120)
    auto beside = box(40, 100, 56, 40);   // ends at x = 96: near (98, 120)
    auto over = box(110, 110, 20, 20);    // inside a, holds (120, 120)
    struct Case {
        const char* name;
        draw::Point p;
        std::vector<Graphic*> list;
        Graphic* expected;
    };
    const Case cases[] = {
        {"inside two: the first", {120, 120}, {a.get(), over.get()}, a.get()},
        {"inside two, the other order", {120, 120}, {over.get(), a.get()}, over.get()},
        {"a later exact hit beats an earlier near one", {98, 120}, {a.get(), inside.get()}, inside.get()},
        {"an earlier exact hit beats a later near one", {98, 120}, {inside.get(), a.get()}, inside.get()},
        {"near two: the last", {98, 120}, {beside.get(), a.get()}, a.get()},
        {"near two, the other order", {98, 120}, {a.get(), beside.get()}, beside.get()},
        {"out of reach of all", {300, 300}, {a.get(), inside.get(), beside.get()}, nullptr},
    };
    for (const Case& c : cases) {
        int info = -1;
        EXPECT_EQ(ZDMagnetTool::connectionUnderPoint(c.p, c.list, info, 1.0), c.expected) << c.name;
        EXPECT_EQ(info, 0) << c.name;
    }
}

}  // namespace
