// Damaged values in a file: a Bézier outline with a single point, an empty
// outline or a non-finite coordinate is refused with a log line (the
// graphic reads as a rectangle), and so is a subgraph margin that is not a
// finite number from 0 to 1,000,000 points, which scripts cannot set either;
// sound values read back as they were.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DravelShapes/Shape.h"
#include "DravelShapes/ShapedGraphic.h"
#include "DravelShapes/Subgraph.h"
#include "foundation/Log.h"
#include "foundation/Value.h"

namespace {

// Makes one outline element as the file holds it, the code first and the numbers after it: L with
// 1 and 0 gives an array of three values. Z takes no numbers and gives an array with just the
// code.
fnd::Value element(const char* code, std::vector<double> coordinates) {
    fnd::Array a{fnd::Value(std::string(code))};
    for (double d : coordinates) a.push_back(fnd::Value(d));
    return fnd::Value(a);
}

// Wraps the elements in the smallest dictionary used here for a shape, a name and a path. The path
// is taken by value, so moving it leaves the caller's table intact.
fnd::Value bezierPlist(fnd::Array path) {
    fnd::Dictionary d;
    d["Name"] = fnd::Value(std::string("Bezier"));
    d["Path"] = fnd::Value(std::move(path));
    return fnd::Value(d);
}

TEST(BezierShapeRead, DamagedOutlinesAreRefusedWithALogLine) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        fnd::Array path;
        bool refused;
    };
    // A lone M with nothing after it makes a subpath without a line. One of these condemns the
    // whole outline, even beside a triangle that reads well by itself.
    const Case cases[] = {
        {"one anchor", {element("M", {0, 0}), element("Z", {})}, true},
        {"empty", {}, true},
        {"an empty subpath beside a sound one",
         {element("M", {0, 0}), element("L", {1, 0}), element("L", {1, 1}), element("Z", {}), element("M", {0.5, 0.5})},
         true},
        {"non-finite", {element("M", {0, 0}), element("L", {inf, 0}), element("Z", {})}, true},
        {"a triangle", {element("M", {0, 0}), element("L", {1, 0}), element("L", {1, 1}), element("Z", {})}, false},
    };
    for (const Case& c : cases) {
        fnd::LogCapture log;
        auto shape = Shape::shapeFromPropertyList(bezierPlist(c.path));
        EXPECT_EQ(shape == nullptr, c.refused) << c.what;
        // The capture is new for each case, so a refusal must log exactly one line and a sound
        // outline none.
        EXPECT_EQ(log.lines().size(), c.refused ? 1u : 0u) << c.what;
        if (!c.refused) {
            ASSERT_TRUE(shape) << c.what;
            // Writing and reading once more shows that the accepted outline keeps its form, not
            // merely that something was returned.
            auto again = Shape::shapeFromPropertyList(shape->propertyListRepresentation());
            ASSERT_TRUE(again);
            EXPECT_TRUE(again->isEqualToShape(*shape));
        }
    }
}

TEST(SubgraphRead, NonFiniteOrNegativeMarginsAreRefusedWithALogLine) {
    struct Case {
        double value;
        double reads;
        std::size_t logged;
    };
    // Each row gives the value put in the file, the left margin read and the number of log lines.
    // A refused value reads as 10, which is not the 5 that source had. Both ends of the range, 0
    // and 1000000, are accepted, and 1000000.5 is already too much.
    const Case cases[] = {{std::nan(""), 10, 1}, {std::numeric_limits<double>::infinity(), 10, 1}, {-3, 10, 1},
                          {1e300, 10, 1},   {1000000.5, 10, 1},                               {4, 4, 0},
                          {0, 0, 0},        {1000000, 1000000, 0}};
    for (const Case& c : cases) {
        Subgraph source;
        source.setMargins({5, 6, 7, 8}, nullptr);
        fnd::Value plist = source.propertyListRepresentation(nullptr);
        // Only the first of the four margins is replaced. The top margin must still read as 6,
        // since a bad margin does not spoil its neighbours.
        plist.set("Margins", fnd::Value(fnd::Array{fnd::Value(c.value), fnd::Value(6.0), fnd::Value(7.0), fnd::Value(8.0)}));
        fnd::LogCapture log;
        Subgraph read;
        read.loadPropertyListRepresentation(plist, nullptr, false);
        EXPECT_EQ(read.margins().left, c.reads) << c.value;
        EXPECT_EQ(read.margins().top, 6) << c.value;
        EXPECT_EQ(log.count("subgraph margin"), c.logged) << c.value;
    }
}

TEST(SubgraphMargins, ASetterRefusesWhatAFileCannotHold) {
    const double refused[] = {std::nan(""), -1, 1e300, 1000000.5, std::numeric_limits<double>::infinity()};
    for (double v : refused) {
        Subgraph s;
        s.setMargins({5, 6, 7, 8}, nullptr);
        // A refused value leaves the margin as it was, so top keeps its 6; when reading a file the
        // fallback is 10 instead.
        s.setMargins({5, v, 7, 8}, nullptr);
        EXPECT_EQ(s.margins().top, 6) << v;
    }
    Subgraph s;
    s.setMargins({0, 1000000, 7, 8}, nullptr);
    EXPECT_EQ(s.margins().left, 0);
    EXPECT_EQ(s.margins().top, 1000000);
}

}  // namespace
